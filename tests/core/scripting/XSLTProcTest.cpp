/*
 * Runs the XSLT steps against the real xsltproc, or a small shell script in its place, and checks
 * results, warnings and leftover files. The fixture enters the tool in the global table
 * g_ExternalTools, gives each test its own folder and puts the entry back afterwards. The first
 * tests cover the two kinds of step, file to file and text to text. The second fixture exports a
 * small document, which sets off a chain of stylesheets named after the style set; each step reads
 * the file written by the one before and adds "_transformed.xml" to its name.
 */
#include "ScriptTestSupport.h"

#include "foundation/vkExternalTools.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"
#include "io/vkXSLTTransforms.h"
#include "io/vkXSLTProc.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using qscript::CaptureOutput;
using qscript::VisibleWarnings;
using qscript::W;

namespace
{
// True for folders as well as files; any failure of stat counts as not there.
bool Exists(const std::string& s)
{
    struct stat st;
    return stat(s.c_str(), &st) == 0;
}

// Copies the input element by element and adds an attribute step="<tag>"
// to the root element, so a chain leaves its trace.
std::string StepSheet(const std::string& sTag)
{
    // The tag is appended to the step value found in the input, and the new attribute replaces the
    // copied one. Sheet "1" followed by sheet "2" therefore leaves step="12".
    return "<?xml version=\"1.0\"?>\n"
           "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
           "<xsl:template match=\"/*\"><xsl:copy><xsl:copy-of select=\"@*\"/>"
           "<xsl:attribute name=\"step\"><xsl:value-of select=\"@step\"/>" +
           sTag +
           "</xsl:attribute><xsl:copy-of select=\"node()\"/></xsl:copy></xsl:template>\n"
           "</xsl:stylesheet>\n";
}

// Leaves out the XML declaration so that the output can be compared with the input text directly.
const char kIdentity[] =
    "<?xml version=\"1.0\"?>\n"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
    "<xsl:output omit-xml-declaration=\"yes\" encoding=\"UTF-8\"/>\n"
    "<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/></xsl:copy>"
    "</xsl:template>\n"
    "</xsl:stylesheet>\n";

// Sends a message while the transform itself succeeds, so there is error output together with exit
// status 0.
const char kMessage[] =
    "<?xml version=\"1.0\"?>\n"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
    "<xsl:output omit-xml-declaration=\"yes\"/>\n"
    "<xsl:template match=\"/\"><xsl:message>careful now</xsl:message><done/></xsl:template>\n"
    "</xsl:stylesheet>\n";

// Both elements are left open, so the sheet is not well-formed XML and cannot be loaded.
const char kBroken[] = "<?xml version=\"1.0\"?>\n<xsl:stylesheet version=\"1.0\" "
                       "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n<xsl:template match=\"/\">\n";

// The real xsltproc in the table for each test; the table as it was after.
struct XSLT : ::testing::Test
{
    std::wstring sOld;
    // Tells a missing entry from an empty one, since the table can hold the name with an empty
    // path.
    bool bHad = false;
    std::string sDir;
    void SetUp() override
    {
        // Saved before the possible skip, because TearDown runs after a skipped SetUp too. The
        // count is asked first, as reading with [] would create the entry.
        bHad = g_ExternalTools.count(L"xsltproc") > 0;
        if (bHad)
            sOld = g_ExternalTools[L"xsltproc"];
        if (!Exists("/usr/bin/xsltproc"))
            GTEST_SKIP() << "xsltproc is missing (scripts/debian-packages.txt lists it)";
        g_ExternalTools[L"xsltproc"] = L"/usr/bin/xsltproc";
        sDir = qtest::MakeTempDir("xslt");
    }
    void TearDown() override
    {
        if (bHad)
            g_ExternalTools[L"xsltproc"] = sOld;
        else
            g_ExternalTools.erase(L"xsltproc");
    }
    // Writes into the test's own folder and returns the full path, ready to be passed on.
    std::string File(const std::string& sName, const std::string& sText)
    {
        const std::string s = sDir + "/" + sName;
        qtest::WriteFile(s, sText);
        return s;
    }
};
}  // namespace

TEST_F(XSLT, FileStepsTakePathsWithBlanksQuotesAndLeadingDashesUnchanged)
{
    // Blanks, quotes and "$(x)" in the three names would be split or expanded if the command went
    // through a shell unquoted.
    const std::string sSheet = File("my \"sheet\" 1.xslt", StepSheet("A"));
    const std::string sIn = File("in put's.xml", "<root a=\"1\"><x/></root>");
    const std::string sOut = sDir + "/out $(x) \"2\".xml";
    EXPECT_TRUE(tXSLTProcFile(W(sIn), W(sOut), W(sSheet)));
    EXPECT_NE(qtest::ReadFile(sOut).find("<root a=\"1\" step=\"A\"><x/></root>"), std::string::npos);

    // Relative names that start with "-" are files, not options.
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof(buf)), nullptr);
    ASSERT_EQ(chdir(sDir.c_str()), 0);
    File("-in.xml", "<root/>");
    File("-s.xslt", StepSheet("B"));
    // The working folder belongs to the whole process, so the result is kept, the folder is put
    // back, and only then is the result judged.
    const bool bOk = tXSLTProcFile(L"-in.xml", L"-o.xml", L"-s.xslt");
    ASSERT_EQ(chdir(buf), 0);
    EXPECT_TRUE(bOk);
    EXPECT_NE(qtest::ReadFile(sDir + "/-o.xml").find("<root step=\"B\"/>"), std::string::npos);
}

TEST_F(XSLT, AMessageWithExitZeroPassesForFilesButFailsForTexts)
{
    const std::string sSheet = File("msg.xslt", kMessage);
    const std::string sIn = File("in.xml", "<root/>");
    bool bOk = false;
    std::string sLog = CaptureOutput([&] { bOk = tXSLTProcFile(W(sIn), W(sDir + "/out.xml"), W(sSheet)); });
    EXPECT_TRUE(bOk);
    EXPECT_NE(sLog.find("xsltproc ret 0"), std::string::npos);
    EXPECT_EQ(VisibleWarnings(sLog), std::vector<std::string>{"xsltproc error:careful now"});

    // A preset value, so that a failed step that still wrote its result would be noticed.
    std::wstring sOut = L"unchanged";
    // The same sheet and the same exit status, but the text step takes the message as failure and
    // leaves sOut alone.
    sLog = CaptureOutput([&] { bOk = tXSLTProc(L"<root/>", sOut, W(sSheet)); });
    EXPECT_FALSE(bOk);
    EXPECT_EQ(sOut, L"unchanged");
    EXPECT_EQ(VisibleWarnings(sLog),
              (std::vector<std::string>{"xsltproc error:careful now", "xsltproc did not succeed"}));
}

TEST_F(XSLT, ABrokenStylesheetFailsBothWaysWithTheProcessorsMessages)
{
    const std::string sSheet = File("broken.xslt", kBroken);
    const std::string sIn = File("in.xml", "<root/>");
    // Starts as true, so that false afterwards must come from the call.
    bool bOk = true;
    std::string sLog = CaptureOutput([&] { bOk = tXSLTProcFile(W(sIn), W(sDir + "/out.xml"), W(sSheet)); });
    EXPECT_FALSE(bOk);
    std::vector<std::string> a = VisibleWarnings(sLog);
    // Both a[0] and a.back() need entries, and the processor's own message has to come before the
    // closing one.
    ASSERT_GE(a.size(), 2u);
    EXPECT_EQ(a[0].rfind("xsltproc error:", 0), 0u);
    EXPECT_EQ(a.back(), "xsltproc did not succeed");
    EXPECT_EQ(sLog.find("xsltproc ret 0"), std::string::npos);

    std::wstring sOut = L"unchanged";
    EXPECT_FALSE(tXSLTProc(L"<root/>", sOut, W(sSheet)));
    EXPECT_EQ(sOut, L"unchanged");
    // A stylesheet that is not there fails too.
    EXPECT_FALSE(tXSLTProc(L"<root/>", sOut, W(sDir + "/missing.xslt")));
}

TEST_F(XSLT, TextsOutsideAsciiRoundTripAsUTF8)
{
    const std::string sSheet = File("id.xslt", kIdentity);
    // Covers characters of two, three and four bytes in UTF-8, the last one beyond U+FFFF.
    const std::wstring sText = L"<root t=\"\u00e4\u00df\u20ac\">\u65e5\u672c \U0001F600</root>";
    std::wstring sOut;
    ASSERT_TRUE(tXSLTProc(sText, sOut, W(sSheet)));
    // xsltproc may end its output with a line break.
    while (!sOut.empty() && (sOut.back() == L'\n' || sOut.back() == L'\r'))
        sOut.pop_back();
    EXPECT_EQ(sOut, sText);
}

TEST_F(XSLT, TextStepsUseExclusivePrivateTemporaryFilesThatAreAlwaysRemoved)
{
    // A stand-in processor records its arguments, the input bytes and the
    // modes, and writes a result with a byte-order mark and a zero byte.
    const std::string sRec = qtest::MakeTempDir("xslt-rec");
    const std::string sFake = sDir + "/fake-xsltproc";
    // The arguments arrive as -o, output, stylesheet, input, so "$2" is the output file and "$4"
    // the input file. The modes are taken before the result is written, which shows that the
    // output file was already there when the processor started.
    qtest::WriteFile(sFake, "#!/bin/sh\n"
                            "printf '%s\\n' \"$@\" > '" + sRec + "/args'\n"
                            "cp \"$4\" '" + sRec + "/input'\n"
                            "stat -c %a \"$4\" \"$2\" \"$(dirname \"$4\")\" > '" + sRec + "/modes'\n"
                            "printf '\\357\\273\\277<r>\\303\\244\\000x</r>' > \"$2\"\n");
    // The script is started by its path and so needs to be executable.
    chmod(sFake.c_str(), 0755);
    g_ExternalTools[L"xsltproc"] = W(sFake);
    std::wstring sOut;
    ASSERT_TRUE(tXSLTProc(L"<a>\u00e4</a>", sOut, L"/sheets/s.xslt"));
    // The byte-order mark and the zero byte are dropped and the bytes C3 A4 become one character.
    EXPECT_EQ(sOut, L"<r>\u00e4x</r>");
    // The input file, in turn, starts with a byte-order mark.
    EXPECT_EQ(qtest::ReadFile(sRec + "/input"), "\xEF\xBB\xBF<a>\xC3\xA4</a>");
    // In the order of the stat call: input file, output file, then the folder that holds the
    // input.
    EXPECT_EQ(qtest::ReadFile(sRec + "/modes"), "600\n600\n700\n");

    std::istringstream args(qtest::ReadFile(sRec + "/args"));
    std::vector<std::string> a;
    for (std::string s; std::getline(args, s);)
        a.push_back(s);
    // Exactly these four, without further options; the indexes below depend on it.
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0], "-o");
    EXPECT_EQ(a[2], "/sheets/s.xslt");
    const std::wstring sFolder = tPrivateTempFolder();
    ASSERT_FALSE(sFolder.empty());
    // a[1] is the output and a[3] the input. Both lay in the private folder and are gone once the
    // call has returned.
    for (const std::string& s : {a[1], a[3]})
    {
        EXPECT_EQ(s.rfind(tToUTF8(sFolder) + "/wqXSLT", 0), 0u) << s;
        EXPECT_FALSE(Exists(s)) << s;
    }

    // Failed runs remove them too.
    qtest::WriteFile(sFake, "#!/bin/sh\nprintf '%s\\n' \"$2\" \"$4\" > '" + sRec + "/args'\nexit 5\n");
    EXPECT_FALSE(tXSLTProc(L"<a/>", sOut, L"/sheets/s.xslt"));
    std::istringstream args2(qtest::ReadFile(sRec + "/args"));
    for (std::string s; std::getline(args2, s);)
        EXPECT_FALSE(Exists(s)) << s;
}

TEST_F(XSLT, WithoutTheToolNothingRunsAndBothStepsWarn)
{
    g_ExternalTools.clear();
    bool bOk = true;
    std::wstring sOut = L"unchanged";
    std::string sLog = CaptureOutput([&] {
        // The second step runs just because the first returns false, so the two warnings below
        // also show that both were tried.
        bOk = tXSLTProcFile(L"/x/in.xml", L"/x/out.xml", L"/x/s.xslt") || tXSLTProc(L"<a/>", sOut, L"/x/s.xslt");
    });
    EXPECT_FALSE(bOk);
    EXPECT_EQ(sOut, L"unchanged");
    EXPECT_EQ(VisibleWarnings(sLog),
              (std::vector<std::string>{"No xsltproc helper tool found - add to system path or extensions folder",
                                        "No xsltproc helper tool found - add to system path or extensions folder"}));
    // Looking the tool up left an empty entry.
    EXPECT_EQ(g_ExternalTools.count(L"xsltproc"), 1u);
}

// The transforms after an export ---------------------------------------------

struct XSLTExport : XSLT
{
    qscript::tcTermbase t;
    // Skipping in the base class merely returns from its SetUp, so the state has to be asked here
    // before the document is prepared.
    void SetUp() override
    {
        XSLT::SetUp();
        if (IsSkipped())
            return;
        t.doc.SetCurrentStyleSet(1);  // "Print"
        t.Lemma(L"house");
    }
    std::string Export()
    {
        const std::string sPath = sDir + "/out.xml";
        const std::wstring sPathW = W(sPath);
        // The export starts the transforms itself, so stylesheets must be in sDir before this is
        // called. It is expected to return 0 even if a transform fails or the tool is missing;
        // tests learn of that from the warnings.
        EXPECT_EQ(OutputXML(&t.doc, *t.pRoot, sPathW.c_str(), SExportOptions(), nullptr), 0);
        return sPath;
    }
};

TEST_F(XSLTExport, TheChainRunsPrintThenPrint2AndStopsWhereNumbersEnd)
{
    File("Print.xslt", StepSheet("1"));
    File("Print(2).xslt", StepSheet("2"));
    File("Print(4).xslt", StepSheet("4"));
    File("Default.xslt", StepSheet("D"));
    const std::string sPath = Export();
    // The exported file itself stays as it was; each step writes a new one.
    const std::string sOriginal = qtest::ReadFile(sPath);
    EXPECT_EQ(sOriginal.find("step="), std::string::npos);
    const std::string s1 = sPath + "_transformed.xml", s2 = s1 + "_transformed.xml";
    EXPECT_NE(qtest::ReadFile(s1).find("step=\"1\""), std::string::npos);
    // "12" shows that the second step read the output of the first; run on the original it would
    // have left "2".
    EXPECT_NE(qtest::ReadFile(s2).find("step=\"12\""), std::string::npos);
    // Print(4) is there, but without a Print(3) the chain ends after two steps. Default.xslt is
    // not used either, as its mark "D" appears in neither result.
    EXPECT_FALSE(Exists(s2 + "_transformed.xml"));
}

// After Print the chain looks for number 2, finds none and ends, so there is one result and no
// second.
TEST_F(XSLTExport, Print3WithoutPrint2IsNeverUsed)
{
    File("Print.xslt", StepSheet("1"));
    File("Print(3).xslt", StepSheet("3"));
    const std::string sPath = Export();
    EXPECT_NE(qtest::ReadFile(sPath + "_transformed.xml").find("step=\"1\""), std::string::npos);
    EXPECT_FALSE(Exists(sPath + "_transformed.xml_transformed.xml"));
}

// The missing tool matters just when there is a stylesheet to run; otherwise the export gives no
// warning.
TEST_F(XSLTExport, WithoutAStylesheetNothingHappensEvenWithoutTheTool)
{
    g_ExternalTools.clear();
    std::string sPath;
    const std::string sLog = CaptureOutput([&] { sPath = Export(); });
    EXPECT_TRUE(VisibleWarnings(sLog).empty());
    EXPECT_FALSE(Exists(sPath + "_transformed.xml"));
}

TEST_F(XSLTExport, AStylesheetWithoutTheToolWarnsWithTheExtensionsPage)
{
    File("Print.xslt", StepSheet("1"));
    g_ExternalTools.clear();
    // The address is a program-wide setting that becomes part of the warning, so it is cleared
    // again right after the export.
    tSetExtensionsPageAddress(L"https://example.invalid/extensions/");
    std::string sPath;
    const std::string sLog = CaptureOutput([&] { sPath = Export(); });
    tSetExtensionsPageAddress(L"");
    EXPECT_EQ(VisibleWarnings(sLog),
              std::vector<std::string>{"Found XSLT stylesheet but xsltproc extension is not installed, please "
                                       "install it and try again. See https://example.invalid/extensions/"});
    EXPECT_FALSE(Exists(sPath + "_transformed.xml"));
}

// Step 1 succeeds and its file stays. Step 2 fails on the broken sheet, and Print(3) is not run
// although it exists.
TEST_F(XSLTExport, AFailedStepStopsTheChainAndKeepsWhatWasWritten)
{
    File("Print.xslt", StepSheet("1"));
    File("Print(2).xslt", kBroken);
    File("Print(3).xslt", StepSheet("3"));
    std::string sPath;
    const std::string sLog = CaptureOutput([&] { sPath = Export(); });
    const std::string s1 = sPath + "_transformed.xml", s2 = s1 + "_transformed.xml";
    EXPECT_NE(qtest::ReadFile(s1).find("step=\"1\""), std::string::npos);
    EXPECT_FALSE(Exists(s2 + "_transformed.xml"));
    const std::vector<std::string> a = VisibleWarnings(sLog);
    // Reading the last warning below needs at least one.
    ASSERT_FALSE(a.empty());
    // The number is that of the stylesheet, and the input named is the file that step 1 wrote.
    EXPECT_EQ(a.back(), "XSLTproc transform step (2) failed infile=" + s1 + " outfile=" + s2 +
                            " stylesheet=" + sDir + "/Print(2).xslt");
}

TEST_F(XSLTExport, AGivenFolderAndAStyleSetWithoutANameAreHonoured)
{
    // A folder apart from the one holding the input, so the sheet can be found just through the
    // argument.
    const std::string sSheets = qtest::MakeTempDir("sheets");
    qtest::WriteFile(sSheets + "/Print.xslt", StepSheet("F"));
    const std::string sPath = File("plain.xml", "<root/>");
    tOptionallyDoXSLTTransforms(&t.doc, W(sPath), W(sSheets));
    EXPECT_NE(qtest::ReadFile(sPath + "_transformed.xml").find("step=\"F\""), std::string::npos);

    // Without a name there is no stylesheet to look for, although Print.xslt is still in the
    // folder.
    t.doc.GetStyleSet(1)->SetName(L"");
    const std::string sOther = File("other.xml", "<root/>");
    tOptionallyDoXSLTTransforms(&t.doc, W(sOther), W(sSheets));
    // Without a document the call returns and does nothing; the check below covers both calls.
    tOptionallyDoXSLTTransforms(nullptr, W(sOther), W(sSheets));
    EXPECT_FALSE(Exists(sOther + "_transformed.xml"));
}
