// The real program in stress-test mode runs the internal test tools named
// on its command line: the unit tests, and the bulk export over two
// generated documents.
#include "../../support/vkEndToEnd.h"
#include "vkExportFixture.h"
#include "vkSelfTestSupport.h"

#include "io/vkKelvoniFile.h"
#include "model/vkStyle.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include <set>
#include <string>

namespace
{
// Puts the lines back together with a newline after each, so that a search can span lines or ask
// for a match at the start of one.
std::string tJoined(const qe2e::tsRun& r)
{
    std::string s;
    for (const std::string& sLine : r.aLines)
        s += sLine + "\n";
    return s;
}

void tSave(tcDocument& doc, const std::string& sPath)
{
    tcKelvoniFile file;
    file.AttachDoc(&doc);
    const std::wstring sTarget = wxString::FromUTF8(sPath).ToStdWstring();
    // A negative result means that saving failed. EXPECT lets the function go on, so the document
    // is detached in that case too. It belongs to the caller.
    EXPECT_GE(file.SaveAs(sTarget.c_str(), nullptr), 0) << sPath;
    file.DetachDoc();
}

// Lists plain files only, without the subfolders. A set makes the comparison independent of the
// order in the folder.
std::set<std::string> tFilesIn(const std::string& sDir)
{
    std::set<std::string> a;
    wxDir dir(wxString::FromUTF8(sDir));
    wxString sName;
    // The first name is asked for only if the folder could be opened. A missing folder therefore
    // gives an empty set.
    for (bool b = dir.IsOpened() && dir.GetFirst(&sName, wxEmptyString, wxDIR_FILES); b; b = dir.GetNext(&sName))
        a.insert(sName.ToStdString(wxConvUTF8));
    return a;
}
}  // namespace

TEST(SelfTestEndToEnd, UnitTestsToolRunsAllCasesFromTheCommandLine)
{
    const qe2e::tsRun r = qe2e::tRunAutoExit("--stresstestenable 1 --tool '[TEST] Unit tests'");
    // The tool reports a failed case in its log only. The program still ends with 0, although one
    // case is expected to fail.
    EXPECT_EQ(r.nExit, 0) << r.sStdout;
    const std::string sLog = tJoined(r);
    const size_t nRun = sLog.find("ArgRunTool:[TEST] Unit tests{");
    ASSERT_NE(nRun, std::string::npos) << sLog;
    // Searched from where the tool started, so that only its own result counts.
    const size_t nDone = sLog.find("TESTS:DONE [TOTAL=77 Passed=76 Failed=1]", nRun);
    EXPECT_NE(nDone, std::string::npos) << sLog.substr(nRun);
    // The one case the library's prefix test answers otherwise.
    EXPECT_EQ(qself::tCount(sLog, "FAIL: "), 1);
    EXPECT_NE(sLog.find("FAIL: tStrStartsWithC(\"Kelvora\",\"\") => true, expected false"), std::string::npos);
    EXPECT_EQ(sLog.find("this tool is not available"), std::string::npos);
}

TEST(SelfTestEndToEnd, UnitTestsToolIsNotOfferedOutsideTheStressTestMode)
{
    const qe2e::tsRun r = qe2e::tRunAutoExit("--tool '[TEST] Unit tests'");
    EXPECT_EQ(r.nExit, 0) << r.sStdout;
    const std::string sLog = tJoined(r);
    // The argument is still read and logged without the stress-test switch, but the tool behind it
    // does not start.
    EXPECT_NE(sLog.find("ArgRunTool:[TEST] Unit tests{"), std::string::npos) << sLog;
    EXPECT_EQ(sLog.find("TESTS:START"), std::string::npos);
}

TEST(SelfTestEndToEnd, BulkExportOfTwoDocumentsWithTwoSwitchesGivesTheExactFileNames)
{
    const std::string sHome = qtest::MakeTempDir("bulk-e2e");
    const std::string sIn = sHome + "/in";
    const std::string sOut = sHome + "/out";
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(sIn + "/sub"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    {
        // The inner block ends both fixtures before the program is started on the saved files.
        qtest::tcExportFixture a;
        tSave(a.doc, sIn + "/a.wqdict");
        qtest::tcExportFixture b;
        // A second style set makes the program export this document once for each set, which gives
        // the (1) and (2) in the names. The first document has one set and no number.
        b.doc.AddStyleSet(new tcStyles(L"Second"));
        tSave(b.doc, sIn + "/sub/b.wqdict");
    }
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(sHome + "/config")));
    // The output folder is not there yet: the test makes it.
    qtest::WriteFile(sHome + "/config/wqTerm.conf", "[InternalTests/BulkExport]\nDoTheseExportOptionFlags=65\nDoLua=1\n"
                                                    "InFolder=" + sIn + "\nOutFolder=" + sOut + "/made\n");
    const qe2e::tsRun r = qe2e::tRunAutoExit("--stresstestenable 1 --tool '[TEST] BULK EXPORT'", sHome);
    EXPECT_EQ(r.nExit, 0) << r.sStdout;
    const std::string sLog = tJoined(r);
    ASSERT_NE(sLog.find("tBulkExportTest:Done"), std::string::npos) << sLog;

    std::set<std::string> aExpected;
    const char* asSwitches[] = {"_#00000000#_u-dnexa", "_#00000001#_u~dnexa", "_#00000040#_u-dnexA",
                                "_#00000041#_u~dnexA"};
    // Four combinations, three endings and three pairs of document and style set give 36 names.
    // The two Lua files bring the total to 38.
    for (const char* s : asSwitches)
        for (const char* sExt : {".txt", "_1.html", "_2.html"})
        {
            aExpected.insert(std::string("a.wqdict_") + s + sExt);
            aExpected.insert(std::string("sub_b.wqdict_(1)") + s + sExt);
            aExpected.insert(std::string("sub_b.wqdict_(2)") + s + sExt);
        }
    aExpected.insert("a.wqdict.lua");
    aExpected.insert("sub_b.wqdict.lua");
    // Comparing whole sets means that a surplus file fails the test just as a missing one does.
    EXPECT_EQ(tFilesIn(sOut + "/made"), aExpected);
    // Each file is logged before it is written; the documents in the order
    // found, each closed again.
    EXPECT_EQ(qself::tCount(sLog, "tExportTextFile:" + sOut + "/made/"), 12);
    // Four combinations for three style sets make 12 text exports. Each has two HTML exports
    // beside it, hence 24.
    EXPECT_EQ(qself::tCount(sLog, "tExportHTML:" + sOut + "/made/"), 24);
    EXPECT_NE(sLog.find("tExportTextFile:" + sOut + "/made/a.wqdict__#00000041#_u~dnexA.txt [Flags=65]"),
              std::string::npos);
    EXPECT_EQ(qself::tCount(sLog, "DOFILE:"), 2);
    // The newline ties the match to the start of a line. Without it EXPORT_LUA_DONE: would be
    // counted too.
    EXPECT_EQ(qself::tCount(sLog, "\nDONE:"), 2);
    for (const std::string& sDoc : {sIn + "/a.wqdict", sIn + "/sub/b.wqdict"})
    {
        const size_t nOpen = sLog.find("DOFILE:" + sDoc);
        EXPECT_LT(nOpen, sLog.find("DONE:" + sDoc, nOpen)) << sDoc;
    }
    EXPECT_NE(sLog.find("EXPORT_LUA_DONE:" + sIn + "/sub/b.wqdict"), std::string::npos);
    EXPECT_NE(sLog.find("MEMINFO:WorkingSetSize="), std::string::npos);
    // Neither document has a script: the statistics are the mark alone.
    EXPECT_EQ(qtest::ReadFile(sOut + "/made/a.wqdict.lua"), "\xEF\xBB\xBF");
    const std::string sText = qtest::ReadFile(sOut + "/made/a.wqdict__#00000000#_u-dnexa.txt");
    EXPECT_NE(sText.find("apple"), std::string::npos) << sText;

    // A second run without OverwriteIfExists writes nothing new but logs
    // every step again.
    const std::string sProbe = sOut + "/made/a.wqdict__#00000000#_u-dnexa.txt";
    // The exported text is replaced by a word that no export would write, so a second export over
    // it would show.
    qtest::WriteFile(sProbe, "kept");
    const qe2e::tsRun again = qe2e::tRunAutoExit("--stresstestenable 1 --tool '[TEST] BULK EXPORT'", sHome);
    EXPECT_EQ(again.nExit, 0);
    EXPECT_EQ(qtest::ReadFile(sProbe), "kept");
    EXPECT_EQ(qself::tCount(tJoined(again), "tExportTextFile:" + sOut + "/made/"), 12);
}
