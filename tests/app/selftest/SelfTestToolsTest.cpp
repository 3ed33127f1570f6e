// The internal test tools without windows: the unit tests and word counts,
// the memory and soft-assert tools, the bulk export's names and settings,
// the Lua statistics, the test users, the benchmarks' steps, the link
// parser, and the Tools menu's rows for them.
#include "../../support/NodeTestSupport.h"
#include "vkEnglishCatalogue.h"
#include "vkExportFixture.h"
#include "vkSelfTestSupport.h"
#include "vkTestSupport.h"

#include "corpus/CorpusManager.h"
#include "foundation/vkExternalTools.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"
#include "settings/vkAppProperties.h"
#include "selftest/vkSelfTestTools.h"
#include "services/vkToolPlugins.h"
#include "tools/vkTools.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <cstdlib>
#include <set>

namespace
{
class SelfTestTools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qtest::LoadEnglishCatalogueOnce();
        qself::tResetStressTests();
        g_App.SetNoUserInteraction(true);
    }
    void TearDown() override
    {
        tPromptSetTextAnswerer({});
        g_App.SetNoUserInteraction(false);
        qself::tResetStressTests();
    }
};

std::vector<std::string> tLinesWith(const std::string& sLog, const std::string& sPart)
{
    std::vector<std::string> a;
    size_t nStart = 0;
    while (nStart < sLog.size())
    {
        size_t nEnd = sLog.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = sLog.size();
        const std::string sLine = sLog.substr(nStart, nEnd - nStart);
        if (sLine.find(sPart) != std::string::npos)
            a.push_back(sLine);
        nStart = nEnd + 1;
    }
    return a;
}
}  // namespace

// The library's prefix test is true for an empty prefix; the table expects
// false for a non-empty text, and that one case is reported, not hidden.
TEST_F(SelfTestTools, UnitTestsRunAllSeventySevenCasesAndCountTheSamples)
{
    const std::string sLog = qtest::tCaptureStdout([] { tUnitTests(); });
    EXPECT_NE(sLog.find("TESTS:START"), std::string::npos);
    EXPECT_NE(sLog.find("TESTS:DONE [TOTAL=77 Passed=76 Failed=1]"), std::string::npos) << sLog;
    const std::vector<std::string> aFail = tLinesWith(sLog, "FAIL: ");
    ASSERT_EQ(aFail.size(), 1u);
    EXPECT_NE(aFail[0].find("FAIL: tStrStartsWithC(\"Kelvora\",\"\") => true, expected false"), std::string::npos);
    EXPECT_EQ(tLinesWith(sLog, "PASS: tStrIsTrueHelper(").size(), 65u);
    EXPECT_EQ(tLinesWith(sLog, "PASS: tStrStartsWithC(").size(), 11u);
    EXPECT_NE(sLog.find("PASS: tStrIsTrueHelper(\"(null)\") => false, expected false"), std::string::npos);
    EXPECT_NE(sLog.find("PASS: tStrStartsWithC(\"(null)\",\"(null)\") => false, expected false"), std::string::npos);
    EXPECT_NE(sLog.find("PASS: tStrStartsWithC(\"\",\"\") => true, expected true"), std::string::npos);
    EXPECT_NE(sLog.find("PASS: tStrIsTrueHelper(\"tRuE\") => true, expected true"), std::string::npos);
    // The nine word-count samples come after the totals.
    EXPECT_EQ(tLinesWith(sLog, "WORDCOUNT_TEST:").size(), 9u);
    EXPECT_LT(sLog.find("TESTS:DONE"), sLog.find("WORDCOUNT_TEST:"));
}

TEST_F(SelfTestTools, WordCountShowsTheTotalAndEachWordInOrder)
{
    const struct
    {
        const wchar_t* sText;
        std::vector<std::string> aLines;
    } rows[] = {
        {nullptr, {"WORDCOUNT_TEST: 0 WORD(S) []"}},
        {L"", {"WORDCOUNT_TEST: 0 WORD(S) []"}},
        {L" a b ", {"WORDCOUNT_TEST: 2 WORD(S) [ a b ]", "    [a,1]", "    [b,1]"}},
        {L"b a b", {"WORDCOUNT_TEST: 3 WORD(S) [b a b]", "    [a,1]", "    [b,2]"}},
    };
    for (const auto& row : rows)
    {
        const std::string sLog = qtest::tCaptureStdout([&] { TestCountWords(row.sText); });
        size_t nAt = 0;
        for (const std::string& s : row.aLines)
        {
            nAt = sLog.find(s, nAt);
            ASSERT_NE(nAt, std::string::npos) << s << "\n" << sLog;
        }
        EXPECT_EQ(tLinesWith(sLog, "    [").size(), row.aLines.size() - 1) << sLog;
    }
}

TEST_F(SelfTestTools, WasteRamHoldsWhatIsAskedAndNothingForZeroNegativeOrCancel)
{
    // The prompt answers Cancel without a user; the answerer stands in.
    g_App.SetNoUserInteraction(false);
    std::wstring sAnswer;
    bool bAnswer = true;
    std::wstring sPrompt;
    tPromptSetTextAnswerer([&](const std::wstring& sMessage, const std::wstring&, const std::vector<std::wstring>&,
                               std::vector<std::wstring>& asTexts) {
        sPrompt = sMessage;
        EXPECT_EQ(asTexts, std::vector<std::wstring>{L"250"});
        asTexts = {sAnswer};
        return bAnswer;
    });
    const size_t nStart = tWastedRAMBlocks();
    for (const wchar_t* s : {L"0", L"-4", L"x"})
    {
        sAnswer = s;
        tWasteRAM();
        EXPECT_EQ(tWastedRAMBlocks(), nStart) << wxString(s);
    }
    EXPECT_EQ(sPrompt, L"How many MB RAM to waste?");
    bAnswer = false;
    sAnswer = L"3";
    tWasteRAM();
    EXPECT_EQ(tWastedRAMBlocks(), nStart);
    // Every call adds to the same list.
    bAnswer = true;
    tWasteRAM();
    tWasteRAM();
    EXPECT_EQ(tWastedRAMBlocks(), nStart + 6);
}

TEST_F(SelfTestTools, SoftAssertIsRaisedWithoutAskingWhenNoUserIsThere)
{
    const std::string sLog = qtest::tCaptureStdout([] { tTestSoftAssert(); });
    EXPECT_NE(sLog.find("tTestSoftAssert"), std::string::npos);
    EXPECT_NE(sLog.find("nPurposelyTestSoftAssert==0"), std::string::npos) << sLog;
    EXPECT_EQ(sLog.find("MSG:"), std::string::npos) << sLog;
}

TEST_F(SelfTestTools, BulkExportNamesCarryTheStyleSetAndTheSwitchLetters)
{
    const struct
    {
        int nSet;
        int nSets;
        unsigned nFlags;
        const wchar_t* sName;
    } rows[] = {
        {0, 1, 0, L"doc.wqdict__#00000000#_u-dnexa"},
        {0, 1, 127, L"doc.wqdict__#0000007f#_U~DNEXA"},
        {0, 1, 65, L"doc.wqdict__#00000041#_u~dnexA"},
        {0, 1, 8, L"doc.wqdict__#00000008#_U-dnexa"},
        {1, 3, 2, L"doc.wqdict_(2)_#00000002#_u-Dnexa"},
        {2, 3, 48, L"doc.wqdict_(3)_#00000030#_u-dnEXa"},
        {0, 2, 4, L"doc.wqdict_(1)_#00000004#_u-dNexa"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(tBulkExportOutputName(L"doc.wqdict", row.nSet, row.nSets, row.nFlags), row.sName);
}

TEST_F(SelfTestTools, BulkExportSettingsDefaultBelowTheDocumentsFolderAndKeepStoredValues)
{
    tcOptions* p = tGetOptions();
    p->SetProperty(tTYPE_INTEGER, L"/InternalTests/BulkExport", L"DoTheseExportOptionFlags", L"65");
    tBulkExportDeclareSettings();
    EXPECT_EQ(p->GetInt(L"/InternalTests/BulkExport", L"DoTheseExportOptionFlags", 0), 65u);
    EXPECT_TRUE(p->GetBool(L"/InternalTests/BulkExport", L"DoHTML", false));
    EXPECT_TRUE(p->GetBool(L"/InternalTests/BulkExport", L"DoText", false));
    EXPECT_FALSE(p->GetBool(L"/InternalTests/BulkExport", L"DoLua", true));
    EXPECT_FALSE(p->GetBool(L"/InternalTests/BulkExport", L"OverwriteIfExists", true));
    const std::wstring sDocs = tGetUserDocumentsFolder();
    for (const wchar_t* sName : {L"InFolder", L"OutFolder"})
    {
        const int n = p->FindPropertyIndex(L"/InternalTests/BulkExport", sName);
        ASSERT_GE(n, 0);
        const tcProperty prop = p->GetProperty(static_cast<unsigned>(n));
        EXPECT_EQ(prop.m_Var.m_eMetatype, tMETATYPE_FOLDER);
        const std::wstring sValue = p->GetPropertyValue(static_cast<unsigned>(n));
        EXPECT_EQ(sValue.compare(0, sDocs.size(), sDocs), 0) << wxString(sValue);
        EXPECT_EQ(sValue.back(), L'/');
        EXPECT_EQ(sValue.find(L'\\'), std::wstring::npos);
    }
    EXPECT_EQ(p->GetString(L"/InternalTests/BulkExport", L"OutFolder", L""), sDocs + L"/wqTest/OUT/");
    const std::wstring sLua = tLuaTestsScriptPath();
    EXPECT_EQ(sLua, sDocs + L"/wqTest/Test.lua");
    p->SetProperty(tTYPE_INTEGER, L"/InternalTests/BulkExport", L"DoTheseExportOptionFlags", L"2147483647");
}

TEST_F(SelfTestTools, BulkExportMakesTheOutputFolderAndStopsWhenTheInputFolderIsMissing)
{
    const std::string sDir = qtest::MakeTempDir("bulk-missing");
    tcOptions* p = tGetOptions();
    tBulkExportDeclareSettings();
    // Given without the trailing separator, which the test adds.
    p->SetString(L"/InternalTests/BulkExport", L"InFolder", wxString::FromUTF8(sDir + "/nothere"));
    p->SetString(L"/InternalTests/BulkExport", L"OutFolder", wxString::FromUTF8(sDir + "/out/deeper"));
    const std::string sLog = qtest::tCaptureStdout([] { tBulkExportTest(); });
    qself::tResetBulkExportFolders();
    EXPECT_NE(sLog.find("tBulkExportTest"), std::string::npos);
    EXPECT_NE(sLog.find("'In' folder not present [" + sDir + "/nothere/]"), std::string::npos) << sLog;
    EXPECT_TRUE(wxFileName::DirExists(wxString::FromUTF8(sDir + "/out/deeper")));
    EXPECT_EQ(sLog.find("DOFILE:"), std::string::npos);
}

TEST_F(SelfTestTools, LuaStatisticsWriteStyleAttributeAndPropertyScripts)
{
    qtest::tcExportFixture f;
    tcStyle* pEntryStyle = f.pStyles->FindElementStyle(f.pEntryElement);
    ASSERT_NE(pEntryStyle, nullptr);
    pEntryStyle->SetLuaModifier(L"return 1");
    tcStyle* pLemmaStyle = f.pStyles->FindAttributeStyle(f.pEntryElement, f.pLemma);
    ASSERT_NE(pLemmaStyle, nullptr);
    pLemmaStyle->SetLuaModifier(L"x = \u00e9");
    qnode::AddAttr(f.pEntryElement, 70, ATTR_LUASCRIPT, ATTRDEF_FIXED, L"fixed()", nullptr, L"Hook");
    qnode::AddAttr(f.pSenseElement, 71, ATTR_LUASCRIPT, ATTRDEF_IMPLIED, L"ignored()", nullptr, L"Empty");
    tcProperties* pProps = f.doc.GetProperties();
    ASSERT_NE(pProps, nullptr);
    pProps->SetProperty(tTYPE_STRING, L"Lua", L"OnDocumentOpen", L"opened()");
    pProps->SetProperty(tTYPE_STRING, L"Lua", L"OnReverse", L"");
    pProps->SetProperty(tTYPE_STRING, L"Lua", L"ExpandTilde", L"tilde()");

    const std::string sDir = qtest::MakeTempDir("luastats");
    const std::string sFile = sDir + "/stats.lua";
    std::string sLog;
    sLog = qtest::tCaptureStdout([&] {
        FILE* pFile = tCreateUTF8TextFile(wxString::FromUTF8(sFile), false);
        ASSERT_NE(pFile, nullptr);
        tExportLuaStatistics_Text(&f.doc, pFile);
        tCloseTextFile(pFile);
    });
    const std::string sEntry = tToUTF8(f.pEntryElement->GetName());
    const std::string sSense = tToUTF8(f.pSenseElement->GetName());
    const std::string sLemma = tToUTF8(f.pLemma->GetName());
    const std::string sExpected = "\xEF\xBB\xBF"
                                  "-- StylesName: Fixture styles\n-- Owner: " + sEntry + "\nreturn 1\n\n\n"
                                  "-- StylesName: Fixture styles\n-- Owner: " + sEntry + "::" + sLemma +
                                  "\nx = \xC3\xA9\n\n\n"
                                  "-- Owner: " + sEntry + "::Hook\n-- DefType: Fixed\nfixed()\n\n\n"
                                  "-- Owner: " + sSense + "::Empty\n-- DefType: Optional\n\n\n\n"
                                  "-- Path: Lua Name: OnDocumentOpen\n\nopened()\n\n\n"
                                  "-- Path: Lua Name: ExpandTilde\n\ntilde()\n\n\n";
    EXPECT_EQ(qtest::ReadFile(sFile), sExpected);
    size_t nAt = 0;
    for (const char* s : {"STATS_LUA:Attributes", "STATS_LUA:DocProperties", "STATS_LUA:Done"})
    {
        nAt = sLog.find(s, nAt);
        EXPECT_NE(nAt, std::string::npos) << s;
    }
}

TEST_F(SelfTestTools, TestUsersAreElevenInOrderWithConfiguredPasswordsAndComeAgainUnderNewIds)
{
    tSelfTestDeclareUserPasswords();
    tGetOptions()->SetString(L"/StressTest/TestUsers", L"Password_c", L"sea");
    tCreateSomeMonkeyUsers(nullptr);
    qtest::tcExportFixture f;
    tcUserManager* pUsers = f.doc.GetUserManager();
    ASSERT_NE(pUsers, nullptr);
    std::srand(1);
    std::vector<std::pair<void*, void*>> aAdded;
    struct tsRecord
    {
        static void Fn(tcEvent*, void* pContext, void* p1, void* p2)
        {
            static_cast<std::vector<std::pair<void*, void*>>*>(pContext)->emplace_back(p1, p2);
        }
    };
    Evt_UserAdded.AddHandler(&aAdded, &tsRecord::Fn);
    const std::string sLog = qtest::tCaptureStdout([&] { tCreateSomeMonkeyUsers(&f.doc); });
    Evt_UserAdded.RemoveHandler(&aAdded);
    ASSERT_EQ(aAdded.size(), 11u);
    EXPECT_NE(sLog.find("tCreateSomeMonkeyUsers"), std::string::npos);
    ASSERT_EQ(pUsers->GetNumActiveUsers(), 11u);
    const wchar_t* asNames[] = {L"Bob", L"Alice", L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h", L"Admin"};
    const wchar_t* asFull[] = {L"Monkey Bob", L"Monkey Alice", L"User", L"User", L"User", L"User",
                               L"User",       L"User",         L"User", L"User", L"User"};
    std::set<unsigned> setIds;
    for (unsigned i = 0; i < 11; ++i)
    {
        tcUser* pUser = pUsers->GetActiveUser(i);
        EXPECT_EQ(pUser->m_sName, asNames[i]);
        EXPECT_EQ(pUser->m_sFullname, asFull[i]);
        setIds.insert(pUser->m_nID);
        EXPECT_EQ(aAdded[i].second, pUser);
    }
    EXPECT_NE(pUsers->Authenticate(L"c", L"sea"), nullptr);
    EXPECT_EQ(pUsers->Authenticate(L"c", L""), nullptr);
    EXPECT_NE(pUsers->Authenticate(L"Bob", L""), nullptr);
    EXPECT_NE(pUsers->Authenticate(L"Admin", L""), nullptr);

    tCreateSomeMonkeyUsers(&f.doc);
    ASSERT_EQ(pUsers->GetNumActiveUsers(), 22u);
    for (unsigned i = 11; i < 22; ++i)
        setIds.insert(pUsers->GetActiveUser(i)->m_nID);
    EXPECT_EQ(setIds.size(), 22u);
    tGetOptions()->SetString(L"/StressTest/TestUsers", L"Password_c", L"");
}

TEST_F(SelfTestTools, TestUsersSwitchUserManagementOnForAboutHalfOfTheDocuments)
{
    std::srand(99);
    int nOn = 0;
    for (int i = 0; i < 40; ++i)
    {
        qtest::tcExportFixture f;
        ASSERT_FALSE(f.doc.GetUserManager()->IsEnabled());
        tCreateSomeMonkeyUsers(&f.doc);
        const bool bOn = f.doc.GetUserManager()->IsEnabled();
        nOn += bOn ? 1 : 0;
        // The entry type gets its user stamps exactly when management is on.
        bool bStamps = false;
        for (unsigned a = 0; a < f.pEntryElement->GetNumAttributes(); ++a)
            bStamps = bStamps || f.pEntryElement->GetAttribute(static_cast<int>(a))->GetDefaultType() ==
                                     ATTRDEF_USERCREATED;
        EXPECT_EQ(bStamps, bOn);
    }
    EXPECT_GT(nOn, 8);
    EXPECT_LT(nOn, 32);
}

TEST_F(SelfTestTools, ExportBenchmarkStepWritesEachStyleSetIntoThePrivateFolderAndKeepsTheCurrentSet)
{
    qtest::tcExportFixture f;
    f.doc.AddStyleSet(new tcStyles(L"Second"));
    f.doc.SetCurrentStyleSet(0);
    const std::wstring sFolder = tBenchmarkExportFolder();
    ASSERT_FALSE(sFolder.empty());
    EXPECT_EQ(sFolder, tPrivateTempFolder());
    for (int i = 1; i <= 2; ++i)
        wxRemoveFile(tPathCombineW(sFolder, L"delmeExportBenchmarkTest_" + std::to_wstring(i) + L".txt"));
    tBenchmarkExportText(&f.doc);
    EXPECT_EQ(f.doc.GetCurrentStyleSet(), 0);
    for (int i = 1; i <= 2; ++i)
    {
        const std::wstring sFile = tPathCombineW(sFolder, L"delmeExportBenchmarkTest_" + std::to_wstring(i) + L".txt");
        EXPECT_TRUE(wxFileName::FileExists(sFile)) << wxString(sFile);
        wxRemoveFile(sFile);
    }
    // No style set: nothing written, nothing changed.
    qtest::tcExportFixture g;
    while (g.doc.GetNumStyleSets() > 0)
        g.doc.DeleteStyleSet(0);
    tBenchmarkExportText(&g.doc);
    EXPECT_FALSE(wxFileName::FileExists(tPathCombineW(sFolder, L"delmeExportBenchmarkTest_1.txt")));
    tBenchmarkExportText(nullptr);
    ASSERT_EQ(tDocumentBenchmarks().size(), 2u);
    EXPECT_EQ(std::wstring(tDocumentBenchmarks()[0].sName), L"Export document to text file");
    EXPECT_EQ(tDocumentBenchmarks()[0].nCalls, 10);
    EXPECT_EQ(tDocumentBenchmarks()[1].nCalls, 100);
}

TEST_F(SelfTestTools, NewDeleteBenchmarkShowsEveryRunAndTheAverage)
{
    const std::string sLog = qtest::tCaptureStdout([] { tBenchmark_SystemRun(3, 1000); });
    EXPECT_EQ(tLinesWith(sLog, "tBenchmark_System: ").size(), 4u) << sLog;
    EXPECT_NE(sLog.find("tBenchmark_System: Average: "), std::string::npos);
    EXPECT_NE(sLog.find("InnerLoops:1000)"), std::string::npos);
}

TEST_F(SelfTestTools, DocumentBenchmarksDoNothingWithoutADocument)
{
    g_App.AppSetDoc(nullptr);
    const std::string sLog = qtest::tCaptureStdout([] { tBenchmark_DocumentBenchmarks(); });
    EXPECT_NE(sLog.find("tBenchmark_DocumentBenchmarks"), std::string::npos);
    EXPECT_EQ(sLog.find("BENCHMARK:"), std::string::npos);
    EXPECT_TRUE(g_App.GetNoUserInteraction());
}

TEST_F(SelfTestTools, ToolRowsOfTheTestsAreStressTestOnlyAndReachTheirTools)
{
    const char* asLabels[] = {"[TEST] BULK EXPORT",
                              "[TEST] LUA",
                              "[TEST] Waste RAM",
                              "[TEST] Purposely soft-assert",
                              "[TEST] Unit tests",
                              "[TEST] Randomly add elements to the current entry",
                              "[BENCHMARK] Document benchmarks (force re-parse, export text etc.)",
                              "[BENCHMARK] New/delete"};
    tsToolConditions off;
    tsToolConditions on;
    on.bStressTest = true;
    for (const char* sLabel : asLabels)
    {
        const std::wstring s = wxString::FromUTF8(sLabel).ToStdWstring();
        const tsToolRow* pRow = nullptr;
        for (const tsToolRow& row : tToolRows())
            if (tToolRowTitle(row) == s)
                pRow = &row;
        ASSERT_NE(pRow, nullptr) << sLabel;
        EXPECT_FALSE(tToolRowApplies(*pRow, off)) << sLabel;
        EXPECT_TRUE(tToolRowApplies(*pRow, on)) << sLabel;
    }
    // The Unit tests row reaches the unit tests.
    for (const tsToolRow& row : tToolRows())
        if (tToolRowTitle(row) == L"[TEST] Unit tests")
        {
            const std::string sLog = qtest::tCaptureStdout([&] { row.fn(); });
            EXPECT_NE(sLog.find("TESTS:DONE [TOTAL=77 "), std::string::npos) << sLog;
            EXPECT_EQ(sLog.find("not available"), std::string::npos);
        }
}

// The parser the application tester and the crawler find links with.
namespace
{
class tcCountingLinkParser : public tcLinkParser
{
};

void tFeed(tcHTMLParser& parser, const std::wstring& sPage)
{
    parser.Reset();
    parser.Parse(sPage.c_str(), static_cast<unsigned>(sPage.size()));
    parser.Finish();
}
}  // namespace

TEST(SelfTestLinkParser, BaseParserReportsNothingAndKeepsOnlyItsBuffer)
{
    tcHTMLParser parser;
    tFeed(parser, L"<html><!-- c --><title>T</title><a href=\"x\">x</a>text</html>");
    EXPECT_EQ(parser.m_nState, 0);
    EXPECT_TRUE(parser.m_sBuffer.empty());
    // A page cut inside a tag leaves only the buffer.
    parser.Reset();
    const std::wstring sCut = L"<p>ab<a hre";
    parser.Parse(sCut.c_str(), static_cast<unsigned>(sCut.size()));
    EXPECT_EQ(parser.m_nState, 1);
    EXPECT_EQ(parser.m_sBuffer, L"a hre");
}

TEST(SelfTestLinkParser, PreviewPageFixturesGiveDistinctLinksImagesAndMeta)
{
    const struct
    {
        const wchar_t* sPage;
        std::vector<std::wstring> aLinks;
        std::vector<std::wstring> aImages;
        const wchar_t* sTitle;
    } rows[] = {
        {L"<html><head><title>apple</title></head><body><a href=\"vantor://SELECT?id=12?wqt=00ff\">apple</a> "
         L"<a href='vantor://SELECT?id=12?wqt=00ff'>again</a><a href=#top>top</a></body></html>",
         {L"vantor://SELECT?id=12?wqt=00ff", L"#top"},
         {},
         L"apple"},
        {L"<p><img src=\"a.png\"><IMG SRC=\"b.png\" alt=\"b\"><a name=\"anchor\">no href</a>", {}, {L"a.png", L"b.png"},
         L""},
        {L"<!-- <a href=\"hidden.html\">--><a  href = \"shown.html\" >s</a>", {L"shown.html"}, {}, L""},
        {L"", {}, {}, L""},
    };
    for (const auto& row : rows)
    {
        tcLinkParser parser;
        tFeed(parser, row.sPage);
        EXPECT_EQ(parser.m_asLinks, row.aLinks) << wxString(row.sPage);
        EXPECT_EQ(parser.m_asImages, row.aImages) << wxString(row.sPage);
        EXPECT_EQ(parser.GetMetaTagValue(L"title"), row.sTitle) << wxString(row.sPage);
        EXPECT_TRUE(parser.m_sPendingKey.empty() || std::wstring(row.sTitle).empty());
    }
    // Never fed: empty lists and map, destroyed cleanly (also through the
    // base).
    std::unique_ptr<tcHTMLParser> p(new tcCountingLinkParser);
    EXPECT_TRUE(static_cast<tcLinkParser*>(p.get())->m_asLinks.empty());
    EXPECT_TRUE(static_cast<tcLinkParser*>(p.get())->m_mapMetaTags.empty());
    p.reset();
}
