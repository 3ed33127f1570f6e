// The internal test tools on real windows under the test display: the test
// users of File/New during a run, the per-entry Lua runner, the random
// growth of the current entry, the document benchmarks and the bulk
// export's settings dialog.
#include "../../support/vkSectionFixture.h"
#include "../../support/NodeTestSupport.h"
#include "vkSelfTestSupport.h"
#include "vkScreenshot.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkPaths.h"
#include "model/vkDTD.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"
#include "options/vkDlgProperties.h"
#include "model/vkLuaCurrent.h"
#include "selftest/vkSelfTestTools.h"
#include "tools/vkTools.h"
#include "options/vkFieldEditControl.h"

#include <wx/dialog.h>
#include <wx/filename.h>

#include <cstdlib>
#include <functional>

namespace
{
// SetUp switches user interaction off, so that no box waits for an answer. Tests that need the
// boxes switch it on for a single call and answer through the prompt functions, and TearDown
// returns everything to the quiet state.
class SelfTestToolWindows : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        if (IsSkipped())
            return;
        qself::tResetStressTests();
        tInstallStressTestSystem();
        g_App.SetNoUserInteraction(true);
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            // The answerer and the driver may refer to local variables of the test that has just
            // ended. They are removed first, before closing a document could ask anything.
            tPromptSetAnswerer({});
            tPromptSetDialogDriver({});
            // Only a document that the test itself made, such as the one from File/New, is closed
            // through the frame. The fixture's document is merely let go below. Clearing the dirty
            // mark leaves no changes to ask about.
            if (m_pFrame && g_App.GetCurrentDoc() && g_App.GetCurrentDoc() != &Doc().doc)
            {
                g_App.GetCurrentDoc()->ClearDirty();
                m_pFrame->TryCloseCurrentDocument();
            }
            g_App.AppSetDoc(nullptr);
            qself::tResetStressTests();
            g_App.SetNoUserInteraction(false);
        }
        tcSectionTest::TearDown();
    }
    // The fixture document shown in section windows of the frame, as the
    // frame's own document.
    CSection* ShowFixture()
    {
        qtest::tcExportFixture& f = Doc();
        OpenFrame();
        CSection* p = OpenSection(&f.doc, f.pSection1);
        g_App.AppSetDoc(&f.doc);
        // The application's list gets just the first section, which is the one with a window.
        // Tests that count entries rely on the second one being left out.
        g_App.aSections.resize(1);
        g_App.aSections[0].pLanguage = f.pSection1;
        g_App.nSelectedSection = 0;
        qtest::PumpEvents(50);
        return p;
    }
};
}  // namespace

TEST_F(SelfTestToolWindows, NewDocumentDuringARunGetsTheElevenTestUsers)
{
    CFrameWindow* pFrame = OpenFrame();
    g_bStressTestsRunning = true;
    // The frame's timer would draw random actions of the run meanwhile (a
    // slow machine reaches a tick), such as a dialog with its tester.
    g_nStressTestPause = 1;
    std::srand(7);
    pFrame->DoFileNew();
    qtest::PumpEvents(50);
    // Switched off before the first ASSERT, so that a failure does not leave the run going.
    g_bStressTestsRunning = false;
    g_nStressTestPause = 0;
    tcDocument* pDoc = g_App.GetCurrentDoc();
    ASSERT_NE(pDoc, nullptr);
    tcUserManager* pUsers = pDoc->GetUserManager();
    ASSERT_NE(pUsers, nullptr);
    // Eleven users stand at the positions 0 to 10, so the checks on Bob and Admin cover the first
    // and the last.
    ASSERT_EQ(pUsers->GetNumActiveUsers(), 11u);
    EXPECT_EQ(pUsers->GetActiveUser(0)->m_sName, L"Bob");
    EXPECT_EQ(pUsers->GetActiveUser(10)->m_sName, L"Admin");
    // The frame logs the first active user on, as after the users dialog.
    EXPECT_EQ(pUsers->GetLoggedOnUser(), pUsers->GetActiveUser(0));
    EXPECT_NE(Log().find("tCreateSomeMonkeyUsers"), std::string::npos);
}

TEST_F(SelfTestToolWindows, NewDocumentOutsideARunGetsNoTestUsers)
{
    // Presses OK on each modal dialog that opens. EndModal is meant for modal dialogs only, so
    // others are left alone.
    tPromptSetDialogDriver([](wxDialog* p) {
        if (p->IsModal())
            p->EndModal(wxID_OK);
    });
    // Interaction is allowed for this one call, so that File/New goes the way it does for a
    // person, with the driver answering.
    g_App.SetNoUserInteraction(false);
    CFrameWindow* pFrame = OpenFrame();
    pFrame->DoFileNew();
    qtest::PumpEvents(50);
    g_App.SetNoUserInteraction(true);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    ASSERT_NE(pDoc, nullptr);
    EXPECT_EQ(pDoc->GetUserManager()->GetNumActiveUsers(), 0u);
    EXPECT_EQ(Log().find("tCreateSomeMonkeyUsers"), std::string::npos);
}

TEST_F(SelfTestToolWindows, LuaEntryRunsTheScriptOncePerListedEntryAndClearsTheCurrentEntry)
{
    const std::string sScript = m_sDir + "/count.lua";
    qtest::WriteFile(sScript, "function main() return 'ran' end\n");
    const std::wstring sPath = wxString::FromUTF8(sScript).ToStdWstring();
    // Without a document, or with an empty path, nothing runs.
    OpenFrame();
    std::string sLog = qtest::tCaptureStdout([&] { tLuaEntry(sPath); });
    EXPECT_EQ(sLog.find("LuaEntryExec["), std::string::npos);
    // The frame without a document is closed, as ShowFixture opens one of its own.
    CloseFrame();

    CSection* p = ShowFixture();
    ASSERT_NE(p, nullptr);
    std::vector<std::wstring> asBoxes;
    // Notes the text of each box and gives the default answer, so nothing waits and the boxes can
    // be counted afterwards.
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int nDefault) {
        asBoxes.push_back(sText);
        return nDefault;
    });
    g_App.SetNoUserInteraction(false);
    tcEntry* pFirst = Doc().pSection1->GetChild(0) ? dynamic_cast<tcEntry*>(Doc().pSection1->GetChild(0)) : nullptr;
    // Set to an entry on purpose. The check for null after the run then shows that the run cleared
    // it.
    gCurrentEntry = pFirst;
    sLog = qtest::tCaptureStdout([&] { tLuaEntry(L""); });
    EXPECT_EQ(sLog.find("LuaEntryExec["), std::string::npos);
    sLog = qtest::tCaptureStdout([&] { tLuaEntry(sPath); });
    g_App.SetNoUserInteraction(true);
    // The expected number of runs is taken from what the window lists and not from a fixed count,
    // so it follows changes to the fixture.
    int nVisible = 0;
    for (tcNode* pNode : Doc().pSection1->GetChildren())
        if (auto* pEntry = dynamic_cast<tcEntry*>(pNode))
            nVisible += p->IsEntryVisible(pEntry) ? 1 : 0;
    // With no entry listed the comparison below would be 0 against 0.
    ASSERT_GT(nVisible, 0);
    // The second section has no window: its entry is not run.
    EXPECT_EQ(qself::tCount(sLog, "LuaEntryExec["), nVisible) << sLog;
    EXPECT_NE(sLog.find("LuaEntryExec[0]"), std::string::npos);
    EXPECT_EQ(gCurrentEntry, nullptr);
    EXPECT_EQ(gCurrentNode, nullptr);
    // The script returns the same text for each entry, yet there must be one box in all.
    EXPECT_EQ(asBoxes, std::vector<std::wstring>{L"ran"});

    // Tools > Lua per-entry runs the chosen script the same way.
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>& aPaths) {
        aPaths = {sPath};
        return true;
    });
    g_App.SetNoUserInteraction(false);
    sLog = qtest::tCaptureStdout([] { Tools_LuaEntry(); });
    g_App.SetNoUserInteraction(true);
    // TearDown does not clear the file answerer, and it refers to a local path, so it is removed
    // here right after its use.
    tPromptSetFileAnswerer({});
    EXPECT_EQ(qself::tCount(sLog, "LuaEntryExec["), nVisible) << sLog;

    // A failing run shows no box.
    qtest::WriteFile(sScript, "function main() error('no') end\n");
    // Emptied so that a box found after the failing run can only come from that run.
    asBoxes.clear();
    g_App.SetNoUserInteraction(false);
    tLuaEntry(sPath);
    g_App.SetNoUserInteraction(true);
    EXPECT_TRUE(asBoxes.empty());
}

TEST_F(SelfTestToolWindows, LuaTestsRunTheConfiguredScriptTenThousandTimes)
{
    const std::string sScript = m_sDir + "/test.lua";
    qtest::WriteFile(sScript, "n = (n or 0) + 1\nfunction main() return '' end\n");
    tLuaTestsScriptPath();
    tGetOptions()->SetString(L"/InternalTests/Lua", L"TestScript", wxString::FromUTF8(sScript));
    CSection* p = ShowFixture();
    // One listed entry keeps the run short.
    p->m_pQuickSearch->SetValue(L"cherry");
    // The filter takes effect while events are handled, so the entries are counted only after
    // this.
    qtest::PumpEvents(100);
    int nVisible = 0;
    for (tcNode* pNode : Doc().pSection1->GetChildren())
        if (auto* pEntry = dynamic_cast<tcEntry*>(pNode))
            nVisible += p->IsEntryVisible(pEntry) ? 1 : 0;
    const std::string sLog = qtest::tCaptureStdout([] { tLuaTests(); });
    // The setting is put back before the checks, so that other tests find the usual path.
    tGetOptions()->SetString(L"/InternalTests/Lua", L"TestScript",
                             tGetUserDocumentsFolder() + L"/wqTest/Test.lua");
    EXPECT_NE(sLog.find("tLuaTests"), std::string::npos);
    // The script runs 10000 times for each listed entry: one entry gives 10000 log lines, and two
    // would give 20000.
    EXPECT_EQ(qself::tCount(sLog, "LuaEntryExec["), 10000 * nVisible);
    EXPECT_NE(sLog.find("LuaEntryExec[3]" + sScript + "{"), std::string::npos);
}

TEST_F(SelfTestToolWindows, RandomGrowthAddsAThousandElementsBelowTheCurrentEntry)
{
    CSection* p = ShowFixture();
    qtest::tcExportFixture& f = Doc();
    tcEntry* pEntry = f.Find(f.pSection1, L"cherry");
    ASSERT_NE(pEntry, nullptr);
    p->SetSelectedEntry(pEntry->GetID(), true);
    qtest::PumpEvents(20);
    // The growth function takes no argument and works on the selected entry, so the test stops if
    // the selection did not take hold.
    ASSERT_EQ(p->GetSelectedEntry(), pEntry);
    std::vector<tcNode*> aBefore;
    pEntry->GetAllDescendants(aBefore);
    std::srand(11);
    tRandomlyAddElementsToCurrentEntry();
    std::vector<tcNode*> aAfter;
    pEntry->GetAllDescendants(aAfter);
    // The function adds exactly 1000 nodes, so a draw of a type that may not be used must be
    // repeated and not counted.
    ASSERT_EQ(aAfter.size(), aBefore.size() + 1000);
    for (tcNode* pNode : aAfter)
    {
        if (!pNode->GetElement())
            continue;
        const unsigned uID = pNode->GetElement()->GetID();
        // The list of descendants holds the entry itself. Its own type has ID 4, one of the three
        // that must not appear below it, so it is passed over.
        if (pNode == pEntry)
            continue;
        EXPECT_NE(uID, 1u);
        EXPECT_NE(uID, 2u);
        EXPECT_NE(uID, 4u);
    }
}

TEST_F(SelfTestToolWindows, RandomGrowthStopsWhenTheSchemaHasNoEligibleElementType)
{
    CSection* p = ShowFixture();
    qtest::tcExportFixture& f = Doc();
    tcEntry* pEntry = f.Find(f.pSection1, L"apple");
    p->SetSelectedEntry(pEntry->GetID(), true);
    qtest::PumpEvents(20);
    // A schema of the two structural types and the entry type only.
    tcDTD* pDTD = f.doc.GetDTD();
    // Every other type takes the entry type's ID for the while.
    std::vector<std::pair<tcElement*, unsigned>> aOthers;
    // The old ID is kept with each type, since all of them are about to share ID 4 and could not
    // be told apart afterwards.
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
        const unsigned uID = pElement->GetID();
        if (uID != 1 && uID != 2 && uID != 4)
            aOthers.emplace_back(pElement, uID);
    }
    ASSERT_FALSE(aOthers.empty());
    for (auto& o : aOthers)
        o.first->SetID(4);
    std::vector<tcNode*> aBefore;
    pEntry->GetAllDescendants(aBefore);
    // The IDs are given back straight after the call and before anything is checked, so the
    // fixture's schema is whole again even if a check fails.
    const std::string sLog = qtest::tCaptureStdout([] { tRandomlyAddElementsToCurrentEntry(); });
    for (auto& o : aOthers)
        o.first->SetID(o.second);
    std::vector<tcNode*> aAfter;
    pEntry->GetAllDescendants(aAfter);
    EXPECT_EQ(aAfter.size(), aBefore.size());
    // The search for a type is limited to 10000 draws. Without a limit a schema like this one
    // would keep it drawing for ever.
    EXPECT_NE(sLog.find("nothing eligible found after 10000 draws"), std::string::npos) << sLog;
}

TEST_F(SelfTestToolWindows, DocumentBenchmarksReportTenRunsOfEachStepAndKeepTheStyleSet)
{
    ShowFixture();
    qtest::tcExportFixture& f = Doc();
    f.doc.AddStyleSet(new tcStyles(L"Second"));
    // Starts from a known set, so that finding 0 again after the run shows that the benchmark left
    // the choice as it was.
    f.doc.SetCurrentStyleSet(0);
    // Switched on before the run, so the check that it is still on shows that the benchmark does
    // not leave interaction switched off.
    g_App.SetNoUserInteraction(false);
    const std::string sLog = qtest::tCaptureStdout([] { tBenchmark_DocumentBenchmarks(); });
    EXPECT_FALSE(g_App.GetNoUserInteraction());
    g_App.SetNoUserInteraction(true);
    EXPECT_NE(sLog.find("BENCHMARK: Export document to text file"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("BENCHMARK: Reparse all text nodes"), std::string::npos);
    // Ten runs and the line with the average begin with the same words, which makes eleven
    // matches.
    EXPECT_EQ(qself::tCount(sLog, "Benchmark (Export document to text file): "), 11);
    EXPECT_EQ(qself::tCount(sLog, "Benchmark (Reparse all text nodes): "), 11);
    EXPECT_NE(sLog.find("Benchmark (Reparse all text nodes): Average: "), std::string::npos);
    EXPECT_EQ(f.doc.GetCurrentStyleSet(), 0);
    EXPECT_TRUE(wxFileName::FileExists(tPathCombineW(tBenchmarkExportFolder(), L"delmeExportBenchmarkTest_2.txt")));
}

TEST_F(SelfTestToolWindows, BulkExportShowsItsSettingsAndRefusesWhileADocumentIsOpen)
{
    ShowFixture();
    std::string sLog = qtest::tCaptureStdout([] { tBulkExportTest(); });
    EXPECT_NE(sLog.find("Please close open document first"), std::string::npos) << sLog;
    EXPECT_EQ(sLog.find("DOFILE:"), std::string::npos);
    // Only the application lets go of the document. It still belongs to the fixture, and for the
    // tool no document is open any more.
    g_App.AppSetDoc(nullptr);

    // With a user: the settings dialog of the test's path comes first.
    const std::string sIn = m_sDir + "/in";
    // The settings are declared before two of them are given values of the test.
    tBulkExportDeclareSettings();
    tGetOptions()->SetString(L"/InternalTests/BulkExport", L"InFolder", wxString::FromUTF8(sIn));
    tGetOptions()->SetString(L"/InternalTests/BulkExport", L"OutFolder", wxString::FromUTF8(m_sDir + "/out"));
    std::wstring sTitle;
    const char* sShot = std::getenv("QUARN_SCREENSHOT_DIR");
    // Keeps the dialog's title for the check below, takes a picture if a folder for it is named,
    // and closes the dialog with OK so that the run goes on.
    tPromptSetDialogDriver([&](wxDialog* p) {
        sTitle = p->GetTitle().ToStdWstring();
        if (sShot)
        {
            qtest::PumpEvents(200);
            qtest::SaveScreenshot((std::string(sShot) + "/bulkexport-options.png").c_str());
        }
        p->EndModal(wxID_OK);
    });
    g_App.SetNoUserInteraction(false);
    sLog = qtest::tCaptureStdout([] { tBulkExportTest(); });
    g_App.SetNoUserInteraction(true);
    EXPECT_EQ(sTitle, L"OPTIONS");
    // The input folder does not exist; the output folder was made.
    EXPECT_NE(sLog.find("'In' folder not present [" + sIn + "/]"), std::string::npos) << sLog;
    EXPECT_TRUE(wxFileName::DirExists(wxString::FromUTF8(m_sDir + "/out")));
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(sIn)));
    qtest::WriteFile(sIn + "/readme.txt", "not a document");
    // Interaction is off again, so this run shows no settings dialog. The folder now exists but
    // holds only a text file, which does not count as input.
    sLog = qtest::tCaptureStdout([] { tBulkExportTest(); });
    EXPECT_NE(sLog.find("No input files in the test folder (" + sIn + "/)"), std::string::npos) << sLog;
    // Both folders lie in this test's temporary directory, so the settings are reset for the tests
    // that follow.
    qself::tResetBulkExportFolders();
}
