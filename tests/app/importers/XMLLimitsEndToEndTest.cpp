// Hostile XML opened by the real program in every XML importer: entity
// growth, deep nesting and external entities end within time and memory
// bounds measured from outside the process, with a load error in the log.
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
struct tsMeasuredRun
{
    int nExit = -1;
    bool bSignalled = false;
    double dSeconds = 0;
    long nPeakKB = 0;
    std::string sLog;
    // What the run wrote on its output streams (a display that never came
    // shows there).
    std::string sOutput;
};

// Starts build/bin/wqTerm on the document (through the test display
// wrapper) with a fresh home and waits for it; the peak resident size is
// the largest of the processes the run waited for.
tsMeasuredRun RunOn(const std::string& sDocument)
{
    tsMeasuredRun r;
    const std::string sHome = qtest::MakeTempDir("xmllimits-home");
    const std::string sWithXvfb = std::string(QUARN_TEST_DATA_DIR) + "/../../scripts/with-xvfb";
    const std::string sProgram = std::string(QUARN_BIN_DIR) + "/wqTerm";
    // The child must not write out what the parent has buffered.
    std::fflush(stdout);
    std::fflush(stderr);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        setenv("HOME", sHome.c_str(), 1);
        setenv("XDG_STATE_HOME", (sHome + "/state").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (sHome + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (sHome + "/data").c_str(), 1);
        const std::string sOut = sHome + "/stdout.txt";
        if (FILE* f = std::freopen(sOut.c_str(), "w", stdout))
            (void)f;
        dup2(fileno(stdout), 2);
        execl("/bin/bash", "bash", sWithXvfb.c_str(), sProgram.c_str(), "--nouserinteraction", "--autoexit",
              sDocument.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int nStatus = 0;
    rusage usage{};
    wait4(pid, &nStatus, 0, &usage);
    r.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.nPeakKB = usage.ru_maxrss;
    r.bSignalled = WIFSIGNALED(nStatus) || (WIFEXITED(nStatus) && WEXITSTATUS(nStatus) >= 128);
    r.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    r.sLog = qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log");
    r.sOutput = qtest::ReadFile(sHome + "/stdout.txt");
    return r;
}

std::string Repeat(const std::string& s, size_t n)
{
    std::string r;
    r.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i)
        r += s;
    return r;
}

// A 50 kB entity and 20,000 references to it: 1 GB once expanded.
std::string BigEntity() { return "<!ENTITY e \"" + std::string(50000, 'x') + "\">"; }
std::string References() { return Repeat("&e;", 20000); }
// 200,000 nested elements.
std::string Nested(const std::string& sName)
{
    return Repeat("<" + sName + ">", 200000) + "x" + Repeat("</" + sName + ">", 200000);
}

size_t Count(const std::string& s, const std::string& sPart)
{
    size_t n = 0;
    for (size_t p = 0; (p = s.find(sPart, p)) != std::string::npos; p += sPart.size())
        ++n;
    return n;
}
}

TEST(XMLLimitsEndToEnd, HostileFilesEndWithinBoundsWithALoadError)
{
    const std::string sDir = qtest::MakeTempDir("xmllimits");
    const std::string sTMXHead = "<tmx version=\"1.4\"><header srclang=\"en\" datatype=\"plaintext\" segtype=\"sentence\" "
                                 "adminlang=\"en\" creationtool=\"t\" creationtoolversion=\"1\" o-tmf=\"t\"/><body>";
    const std::string sXLIFFHead = "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"><file "
                                   "original=\"a\" source-language=\"en\" datatype=\"plaintext\"><body>";
    const std::string sTBXHead = "<martif type=\"TBX\" xml:lang=\"en\"><text><body><termEntry><langSet xml:lang=\"en\">"
                                 "<tig><term>t</term>";
    const std::string sTBXTail = "</tig></langSet></termEntry></body></text></martif>";
    const std::string sNativeHead = "<Dictionary><Language Name=\"en\"><Lemma LemmaSign=\"a\"><Sense>";
    const std::string sNativeTail = "</Sense></Lemma></Language></Dictionary>";
    const std::string sSRXHead = "<srx version=\"2.0\" xmlns=\"http://www.lisa.org/srx20\"><header segmentsubflows=\"yes\" "
                                 "cascade=\"no\"/><body><languagerules><languagerule languagerulename=\"x\">";
    const std::string sSRXTail = "</languagerule></languagerules></body></srx>";
    struct
    {
        const char* sName;
        // The argument that opens it: a path, or an importer tag, "|" and a path.
        std::string sTag;
        const char* sFile;
        std::string sText;
        const char* sError;
    } aCases[] = {
        {"entity growth in a TMX segment", "", "growth.tmx",
         "<!DOCTYPE tmx [" + BigEntity() + "]>" + sTMXHead + "<tu><tuv xml:lang=\"en\"><seg>" + References() +
             "</seg></tuv></tu></body></tmx>",
         "expands to more than"},
        {"entity growth in an XLIFF attribute", "", "growth.xliff",
         "<!DOCTYPE xliff [" + BigEntity() + "]>" + sXLIFFHead + "<trans-unit id=\"" + References() +
             "\"><source>a</source></trans-unit></body></file></xliff>",
         "MB in the XML parser"},
        {"entity growth in TBX", "", "growth.tbx",
         "<!DOCTYPE martif [" + BigEntity() + "]>" + sTBXHead + "<note>" + References() + "</note>" + sTBXTail,
         "expands to more than"},
        {"entity growth in native XML", "", "growth.xml",
         "<!DOCTYPE Dictionary [" + BigEntity() + "]>" + sNativeHead + References() + sNativeTail,
         "expands to more than"},
        {"deep nesting in TMX", "", "deep.tmx",
         sTMXHead + "<tu><tuv xml:lang=\"en\"><seg>" + Nested("hi") + "</seg></tuv></tu></body></tmx>",
         "nested deeper than"},
        {"deep nesting in XLIFF", "", "deep.xliff",
         sXLIFFHead + "<trans-unit id=\"1\"><source>" + Nested("g") + "</source></trans-unit></body></file></xliff>",
         "nested deeper than"},
        {"deep nesting in TBX", "", "deep.tbx", sTBXHead + "<note>" + Nested("hi") + "</note>" + sTBXTail,
         "nested deeper than"},
        {"deep nesting in SRX", "SRXImporter|", "deep.srx", sSRXHead + Nested("rule") + sSRXTail,
         "nested deeper than"},
        {"deep nesting in native XML", "", "deep.xml", sNativeHead + Nested("Sense") + sNativeTail,
         "nested deeper than"},
        {"deep nesting in generic XML", "xmlgeneric|", "generic.xml", "<root>" + Nested("a") + "</root>",
         "nested deeper than"},
    };

    // The address sanitizer keeps up to 256 MB of freed memory from reuse,
    // so a peak there can lie that much higher without any growth.
#ifdef QUARN_SANITIZED
    const long kPeakMarginKB = (300 + 256) * 1024;
#else
    const long kPeakMarginKB = 300 * 1024;
#endif
    // The program on a harmless file sets the yardstick of this machine now.
    const std::string sPlain = sDir + "/plain.tbx";
    qtest::WriteFile(sPlain, sTBXHead + sTBXTail);
    const tsMeasuredRun base = RunOn(sPlain);
    ASSERT_EQ(base.nExit, 0) << base.sLog;

    for (const auto& c : aCases)
    {
        const std::string sPath = sDir + "/" + c.sFile;
        qtest::WriteFile(sPath, c.sText);
        const tsMeasuredRun r = RunOn(c.sTag + sPath);
        std::printf("%s: %.2f s, peak %ld MB (plain file: %.2f s, %ld MB)\n", c.sName, r.dSeconds, r.nPeakKB / 1024,
                    base.dSeconds, base.nPeakKB / 1024);
        EXPECT_FALSE(r.bSignalled) << c.sName << " exit " << r.nExit;
        // Unbounded, these ran for 30 s to minutes and took gigabytes; the
        // margin grows with the sanitizers' slowdown.
        EXPECT_LT(r.dSeconds, base.dSeconds + 4.0 * qtest::TimeScale()) << c.sName;
        EXPECT_LT(r.nPeakKB, base.nPeakKB + kPeakMarginKB) << c.sName;
        EXPECT_NE(r.sLog.find("AddLoadError: "), std::string::npos)
            << c.sName << " exit " << r.nExit << ": " << r.sOutput.substr(0, 2000);
        EXPECT_NE(r.sLog.find(c.sError), std::string::npos) << c.sName << "\n" << r.sLog.substr(0, 4000);
    }

    // External entities are never read: the first the text uses refuses
    // the file, once however many follow.
    qtest::WriteFile(sDir + "/secret.txt", "TOPSECRET");
    const std::string sExternal = sDir + "/external.tbx";
    qtest::WriteFile(sExternal, "<!DOCTYPE martif [<!ENTITY x SYSTEM \"file://" + sDir + "/secret.txt\">" +
                                    "<!ENTITY y SYSTEM \"http://127.0.0.1:9/y\">]>" + sTBXHead + "<note>" +
                                    Repeat("&x;&y;", 50) + "</note>" + sTBXTail);
    const tsMeasuredRun r = RunOn(sExternal);
    EXPECT_FALSE(r.bSignalled);
    EXPECT_EQ(r.nExit, 1);
    EXPECT_EQ(Count(r.sLog, "AddLoadError: Fatal error"), 1u) << r.sLog;
    EXPECT_NE(r.sLog.find("the text uses the external entity 'x' (SYSTEM \"file://" + sDir + "/secret.txt\")"),
              std::string::npos)
        << r.sLog;
    EXPECT_EQ(r.sLog.find("the external entity 'y'"), std::string::npos) << r.sLog;
    EXPECT_EQ(r.sLog.find("TOPSECRET"), std::string::npos);
}

// A damaged copy (cut, or an end tag removed) of a TBX or native XML file
// is not opened: the batch run fails with the load error and the file is
// left as it was, with nothing written beside it.
TEST(XMLLimitsEndToEnd, DamagedFilesAreNotOpenedAndStayAsTheyWere)
{
    const std::string sTBX = qtest::ReadFile(std::string(QUARN_TEST_DATA_DIR) + "/tbx/martif-basic-back.tbx");
    std::string sNative = "<?xml version=\"1.0\"?>\n<Dictionary><Language Name=\"en\">";
    for (int i = 0; i < 50; ++i)
        sNative += "<Lemma LemmaSign=\"w" + std::to_string(i) + "\"><Sense>s</Sense></Lemma>\n";
    sNative += "</Language></Dictionary>\n";
    std::string sTBXNoEnd = sTBX;
    sTBXNoEnd.erase(sTBXNoEnd.find("</langSet>"), 10);
    std::string sNativeNoEnd = sNative;
    sNativeNoEnd.erase(sNativeNoEnd.find("</Lemma>", sNativeNoEnd.size() / 2), 8);
    const std::string sTMX = qtest::ReadFile(std::string(QUARN_TEST_DATA_DIR) + "/interchange/lisa-ExportTest1B.tmx");
    const std::string sXLIFF =
        qtest::ReadFile(std::string(QUARN_TEST_DATA_DIR) + "/interchange/okapi-Manual-12-AltTrans.xlf");
    // The file again after its root: a second root.
    const auto Doubled = [](const std::string& s, const char* sRoot) { return s + s.substr(s.find(sRoot)); };
    const struct
    {
        const char* sFile;
        std::string sText;
    } aCases[] = {
        {"cut.tbx", sTBX.substr(0, sTBX.size() * 6 / 10)},
        {"noend.tbx", sTBXNoEnd},
        {"cut.xml", sNative.substr(0, sNative.size() * 6 / 10)},
        {"noend.xml", sNativeNoEnd},
        {"two.tmx", Doubled(sTMX, "<tmx")},
        {"two.xlf", Doubled(sXLIFF, "<xliff")},
        {"two.tbx", Doubled(sTBX, "<martif")},
    };
    for (const auto& c : aCases)
    {
        const std::string sDir = qtest::MakeTempDir("damaged");
        const std::string sPath = sDir + "/" + c.sFile;
        qtest::WriteFile(sPath, c.sText);
        const tsMeasuredRun r = RunOn(sPath);
        EXPECT_FALSE(r.bSignalled) << c.sFile;
        EXPECT_EQ(r.nExit, 1) << c.sFile;
        EXPECT_NE(r.sLog.find("Fatal error in file"), std::string::npos) << c.sFile << "\n" << r.sLog.substr(0, 3000);
        EXPECT_NE(r.sLog.find("The file could not be read to its end, so it is not opened: saving it would lose "
                              "the rest."),
                  std::string::npos)
            << c.sFile;
        EXPECT_EQ(qtest::ReadFile(sPath), c.sText) << c.sFile;
        EXPECT_EQ(std::system(("test $(ls -A '" + sDir + "' | wc -l) -eq 1").c_str()), 0) << c.sFile;
    }
}

// A root element nested inside the root is refused at its start tag by
// every importer, naming it, within the bounds of a harmless file: nothing
// is set up again for it, and no inner end tag ends a load that then
// passes for whole.
TEST(XMLLimitsEndToEnd, ARootInsideTheRootIsRefusedAtOnce)
{
    const std::string sDir = qtest::MakeTempDir("nestedroot");
    std::string sConcepts;
    for (int i = 0; i < 52; ++i)
    {
        if (i == 26)
            sConcepts += "<tbx></tbx>\n";
        sConcepts += "<termEntry id=\"c" + std::to_string(i) + "\"><langSet xml:lang=\"en\"><tig><term>t" +
                     std::to_string(i) + "</term></tig></langSet></termEntry>\n";
    }
    const std::string sTMXHead = "<tmx version=\"1.4\"><header srclang=\"en\" datatype=\"plaintext\" "
                                 "segtype=\"sentence\" adminlang=\"en\" creationtool=\"t\" creationtoolversion=\"1\" "
                                 "o-tmf=\"t\"/><body>";
    const std::string sXLIFFHead = "<xliff version=\"1.2\"><file original=\"a\" source-language=\"en\" "
                                   "datatype=\"plaintext\"><body>";
    const std::string sSRXHead = "<srx version=\"2.0\"><header segmentsubflows=\"yes\" cascade=\"no\"/><body>";
    const struct
    {
        const char* sTag;
        const char* sFile;
        std::string sText;
        const char* sError;
    } aCases[] = {
        {"", "nested-martif.tbx", "<martif type=\"TBX\" xml:lang=\"en\">\n" + Repeat("<martif type=\"TBX\">", 400) +
                                      Repeat("</martif>", 400) + "\n<text><body/></text></martif>",
         "the root element 'martif' appears again on line 2"},
        {"", "nested-tbx.tbx", "<tbx type=\"TBX-Basic\" style=\"dca\" xml:lang=\"en\" xmlns=\"urn:iso:std:iso:30042:ed-2\">\n" +
                                   Repeat("<tbx xml:lang=\"en\">", 2101) + Repeat("</tbx>", 2101) +
                                   "\n<text><body/></text></tbx>",
         "the root element 'tbx' appears again on line 2"},
        {"", "inner-tbx.tbx", "<martif type=\"TBX\" xml:lang=\"en\">\n<text><body>\n" + sConcepts + "</body></text></martif>",
         "the root element 'tbx' appears again on line 29"},
        {"", "nested.tmx", sTMXHead + "\n" + Repeat("<tmx>", 500) + Repeat("</tmx>", 500) + "</body></tmx>",
         "the root element 'tmx' appears again on line 2"},
        {"", "nested.xliff", sXLIFFHead + "\n" + Repeat("<xliff>", 500) + Repeat("</xliff>", 500) +
                                 "</body></file></xliff>",
         "the root element 'xliff' appears again on line 2"},
        {"SRXImporter|", "nested.srx", sSRXHead + "\n" + Repeat("<srx>", 500) + Repeat("</srx>", 500) + "</body></srx>",
         "the root element 'srx' appears again on line 2"},
        // The program's own document XML (any other XML opens with an
        // inferred schema, where a name may come again).
        {"", "nested.xml", "<kelvonilexicon><Dictionary><Language Name=\"en\">\n" + Repeat("<Dictionary>", 500) +
                               Repeat("</Dictionary>", 500) + "</Language></Dictionary></kelvonilexicon>",
         "the root element 'Dictionary' appears again on line 2"},
    };
#ifdef QUARN_SANITIZED
    const long kPeakMarginKB = (100 + 256) * 1024;
#else
    const long kPeakMarginKB = 100 * 1024;
#endif
    const std::string sPlain = sDir + "/plain.tbx";
    qtest::WriteFile(sPlain, "<martif type=\"TBX\" xml:lang=\"en\"><text><body><termEntry><langSet xml:lang=\"en\">"
                             "<tig><term>t</term></tig></langSet></termEntry></body></text></martif>");
    const tsMeasuredRun base = RunOn(sPlain);
    ASSERT_EQ(base.nExit, 0) << base.sLog;
    for (const auto& c : aCases)
    {
        const std::string sCaseDir = qtest::MakeTempDir("nestedroot-case");
        const std::string sPath = sCaseDir + "/" + c.sFile;
        qtest::WriteFile(sPath, c.sText);
        const tsMeasuredRun r = RunOn(c.sTag + sPath);
        std::printf("%s: %.2f s, peak %ld MB (plain file: %.2f s, %ld MB)\n", c.sFile, r.dSeconds, r.nPeakKB / 1024,
                    base.dSeconds, base.nPeakKB / 1024);
        EXPECT_FALSE(r.bSignalled) << c.sFile;
        EXPECT_EQ(r.nExit, 1) << c.sFile << "\n" << r.sLog.substr(0, 3000);
        EXPECT_LT(r.dSeconds, base.dSeconds + 2.0 * qtest::TimeScale()) << c.sFile;
        EXPECT_LT(r.nPeakKB, base.nPeakKB + kPeakMarginKB) << c.sFile;
        EXPECT_NE(r.sLog.find(c.sError), std::string::npos) << c.sFile << "\n" << r.sLog.substr(0, 4000);
        EXPECT_EQ(qtest::ReadFile(sPath), c.sText) << c.sFile;
        EXPECT_EQ(std::system(("test $(ls -A '" + sCaseDir + "' | wc -l) -eq 1").c_str()), 0) << c.sFile;
    }
}

// Files that would open with text or terms silently missing fail the batch
// run with a load error naming the cause, and nothing is written: an entity
// the parser does not expand, and a termbase none of whose language sets
// names its language.
TEST(XMLLimitsEndToEnd, FilesThatWouldLoseTextSilentlyFailTheBatchRun)
{
    const std::string sTMXHead = "<tmx version=\"1.4\"><header srclang=\"en\" datatype=\"plaintext\" "
                                 "segtype=\"sentence\" adminlang=\"en\" creationtool=\"t\" creationtoolversion=\"1\" "
                                 "o-tmf=\"t\"/><body>\n";
    const struct
    {
        const char* sFile;
        std::string sText;
        const char* sError;
    } aCases[] = {
        {"nbsp.tmx", "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n" + sTMXHead +
                         "<tu><tuv xml:lang=\"en\"><seg>a&nbsp;b</seg></tuv></tu></body></tmx>",
         "the entity 'nbsp' used on line 3 is not declared in the file"},
        {"nbsp.xlf", "<!DOCTYPE xliff SYSTEM \"xliff.dtd\">\n<xliff version=\"1.2\"><file original=\"a\" "
                     "source-language=\"en\" datatype=\"plaintext\"><body>\n<trans-unit id=\"1\"><source>a&nbsp;b"
                     "</source></trans-unit></body></file></xliff>",
         "the entity 'nbsp' used on line 3 is not declared in the file"},
        {"ext.tbx", "<!DOCTYPE martif [<!ENTITY % ext SYSTEM \"nosuch.ent\"> %ext;]>\n<martif type=\"TBX\"><text><body>"
                    "<termEntry><langSet xml:lang=\"en\"><tig><term>&copy;</term></tig></langSet></termEntry>"
                    "</body></text></martif>",
         "the entity 'copy' used on line 2 is not declared in the file"},
        {"nolang.tbx", "<martif type=\"TBX\"><text><body><termEntry><langSet><tig><term>a</term></tig></langSet>"
                       "</termEntry><termEntry><langSet><tig><term>b</term></tig></langSet></termEntry>"
                       "</body></text></martif>",
         "No language set of the file names its language"},
    };
    for (const auto& c : aCases)
    {
        const std::string sDir = qtest::MakeTempDir("silentloss");
        const std::string sPath = sDir + "/" + c.sFile;
        qtest::WriteFile(sPath, c.sText);
        const tsMeasuredRun r = RunOn(sPath);
        EXPECT_FALSE(r.bSignalled) << c.sFile;
        EXPECT_EQ(r.nExit, 1) << c.sFile << "\n" << r.sLog.substr(0, 3000);
        EXPECT_NE(r.sLog.find(c.sError), std::string::npos) << c.sFile << "\n" << r.sLog.substr(0, 4000);
        EXPECT_EQ(qtest::ReadFile(sPath), c.sText) << c.sFile;
        EXPECT_EQ(std::system(("test $(ls -A '" + sDir + "' | wc -l) -eq 1").c_str()), 0) << c.sFile;
    }
}

// What may follow the root (comments, instructions, white space) is no
// damage: the batch run opens the file and ends well.
TEST(XMLLimitsEndToEnd, ACommentAfterTheRootOpens)
{
    const std::string sTBX = qtest::ReadFile(std::string(QUARN_TEST_DATA_DIR) + "/tbx/martif-basic-back.tbx");
    const std::string sPath = qtest::MakeTempDir("after-root") + "/after.tbx";
    qtest::WriteFile(sPath, sTBX + "<!-- checked -->\n<?done yes?>\n\n");
    const tsMeasuredRun r = RunOn(sPath);
    EXPECT_FALSE(r.bSignalled);
    EXPECT_EQ(r.nExit, 0) << r.sLog.substr(0, 3000);
    EXPECT_EQ(r.sLog.find("Fatal error"), std::string::npos) << r.sLog.substr(0, 3000);
}
