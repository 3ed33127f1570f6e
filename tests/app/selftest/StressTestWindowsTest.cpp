// The section tester and the tick's own actions on real windows, and the
// settings dialog, under the test display.
#include "../../support/vkSectionFixture.h"
#include "vkSelfTestSupport.h"
#include "vkScreenshot.h"
#include "options/vkFieldEditControl.h"
#include "foundation/vkPrompt.h"

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <cstdlib>

namespace
{
class StressTestWindows : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        qself::tResetStressTests();
        // As during a run: message boxes and questions answer their defaults.
        g_App.SetNoUserInteraction(true);
    }
    void TearDown() override
    {
        // Options are stored and would carry over into the next test, so the two values changed by
        // tests here go back first, before tResetStressTests sets up the options and the action
        // list again.
        tGetOptions()->SetProperty(tTYPE_INTEGER, L"/StressTest", L"MaxEntries", L"200000");
        tGetOptions()->SetBool(L"/StressTest/Tests/Filters", L"Enable", true);
        qself::tResetStressTests();
        g_App.SetNoUserInteraction(false);
        tcSectionTest::TearDown();
    }
};
}

TEST_F(StressTestWindows, SectionTesterRegistersItsActionsAndActsOnTheWindow)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    qtest::PumpEvents(50);
    // A fixed seed makes the random choices of the section actions repeatable.
    std::srand(3);
    {
        // Without a document the tester registers no action, and asking it for one must still be
        // harmless.
        tcMonkeySection none(nullptr, p);
        EXPECT_EQ(none.GetActionList().GetNumActions(), 0u);
        none.DoMonkeySectionAction(11);
    }
    tcMonkeySection tester(&f.doc, p);
    ASSERT_EQ(tester.GetActionList().GetNumActions(), 7u);
    EXPECT_EQ(tester.GetActionList().GetActionByIndex(0)->m_uID, 11u);
    EXPECT_EQ(tester.GetActionList().GetActionByIndex(6)->m_sName, "MONKEY_SECTION_BILINGUALREFS");

    const unsigned nBefore = f.pSection1->GetNumChildren();
    tester.DoMonkeySectionAction(12);
    qtest::PumpEvents(20);
    // Action 12 adds exactly one entry and leaves an entry selected.
    EXPECT_EQ(f.pSection1->GetNumChildren(), nBefore + 1);
    EXPECT_NE(p->GetSelectedEntry(), nullptr);

    // At the limit no entry is added; 0 counts as 2.
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/StressTest", L"MaxEntries", L"0");
    const unsigned nNow = f.pSection1->GetNumChildren();
    tester.DoMonkeySectionAction(11);
    tester.DoMonkeySectionAction(12);
    EXPECT_EQ(f.pSection1->GetNumChildren(), nNow);

    // The text typed into the quick search is random, so several rounds are tried; it may be up to
    // 5 characters long.
    for (int i = 0; i < 5; ++i)
    {
        tester.DoMonkeySectionAction(5);
        EXPECT_LE(p->m_pQuickSearch->GetValue().size(), 5u);
    }
    tester.DoMonkeySectionAction(4);
    qtest::PumpEvents(20);

    const unsigned nBeforeDelete = f.pSection1->GetNumChildren();
    tester.DoMonkeySectionAction(8);
    qtest::PumpEvents(20);
    // Action 8 deletes a random number of entries, from 1 to 4. The 4 is added on the left because
    // the counts are unsigned, and a subtraction on the right could wrap below 0.
    EXPECT_LT(f.pSection1->GetNumChildren(), nBeforeDelete);
    EXPECT_GE(f.pSection1->GetNumChildren() + 4, nBeforeDelete);
    // An id the tester does not have does nothing.
    tester.DoMonkeySectionAction(13);
}

TEST_F(StressTestWindows, TickActionsFindNothingWithoutWindowsAndActWithThem)
{
    OpenFrame();
    // No section window: the entry actions do nothing, and nothing divides
    // by a count of 0.
    for (int nId : {3, 13, 9, 10, 14, 25, 26, 74, 4, 11, 19})
        tStressTestPerformAction(nId);
    // The tick passes -1 for an id without a record, and 79 is one past the last id; both must be
    // accepted.
    tStressTestPerformAction(-1);
    tStressTestPerformAction(79);

    qtest::tcExportFixture& f = Doc();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    // tStressTestPerformAction takes an id and no window, so the application's state has to lead
    // it to one: the current document, a section slot that points to pSection1, and that slot as
    // the selected one.
    g_App.AppSetDoc(&f.doc);
    g_App.aSections.resize(1);
    g_App.aSections[0].pLanguage = f.pSection1;
    g_App.nSelectedSection = 0;
    qtest::PumpEvents(50);
    // Action 10 goes to the last entry and 9 to the first. Running them in this order makes the
    // second one really move the selection.
    tStressTestPerformAction(10);
    ASSERT_NE(p->GetSelectedEntry(), nullptr);
    EXPECT_EQ(p->GetSelectedEntry(), f.pSection1->GetChild(static_cast<int>(f.pSection1->GetNumChildren()) - 1));
    tStressTestPerformAction(9);
    EXPECT_EQ(p->GetSelectedEntry(), f.pSection1->GetChild(0));
    const std::string sLog = qtest::tCaptureStdout([] { tStressTestPerformAction(3); });
    EXPECT_NE(sLog.find("MONKEY: SELECT: NumEntries 4"), std::string::npos) << sLog;
    // A window in its XML mode only names a row of its list.
    p->m_bIsLanguage = false;
    const size_t nRows = p->m_apSorted.size();
    const std::string sXml = qtest::tCaptureStdout([] { tStressTestPerformAction(3); });
    // The mode is put back before the checks, since a failed ASSERT leaves the test at once and
    // the actions further down need the language mode.
    p->m_bIsLanguage = true;
    ASSERT_GT(nRows, 0u);
    EXPECT_NE(sXml.find("MONKEY: XMLMODE SELECT: "), std::string::npos) << sXml;
    // The row count taken before the action must appear after the slash, which shows that the row
    // was drawn from the window's own list.
    EXPECT_NE(sXml.find("/" + std::to_string(nRows)), std::string::npos) << sXml;
    EXPECT_EQ(sXml.find("MONKEY: SELECT:"), std::string::npos) << sXml;
    const unsigned nBefore = f.pSection1->GetNumChildren();
    const std::string sDelete = qtest::tCaptureStdout([] { tStressTestPerformAction(13); });
    EXPECT_NE(sDelete.find("MONKEY: DELETE: DONE"), std::string::npos) << sDelete;
    EXPECT_EQ(f.pSection1->GetNumChildren(), nBefore - 1);
    const std::string sSeam = qtest::tCaptureStdout([] { tStressTestPerformAction(21); });
    // Every id up to 78 has an action in this build.
    EXPECT_EQ(sSeam.find("not available in this build"), std::string::npos) << sSeam;
    // The side-panel search, the corpus search and the real-time filter
    // check act on the window without a question.
    const bool bCheck = p->m_bRealtimeFilterCheck;
    tStressTestPerformAction(40);
    // Action 40 flips the check, so the test compares with the earlier value and not with a fixed
    // one.
    EXPECT_NE(p->m_bRealtimeFilterCheck, bCheck);
    tStressTestPerformAction(41);
    tStressTestPerformAction(47);
    qtest::PumpEvents(50);
    tStressTestPerformAction(71);
    // Action 71 does not block: it sets the wait that later ticks hold on, here between 2000 and
    // 119000 ms.
    EXPECT_GE(g_nStressTestWaitMs, 2000);
    EXPECT_LE(g_nStressTestWaitMs, 119000);
    g_App.AppDeleteDoc();
}

TEST_F(StressTestWindows, SaveErrorsDuringARunEndTheRun)
{
    tInstallStressTestSystem();
    // With 0 workers the run starts without worker threads, so what follows depends on the save
    // report alone. The last line of the test puts -1 back.
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/StressTest", L"Workers", L"0");
    OpenFrame();
    g_bStressTestsEnabled = true;
    // SetUp took the user away; here the user has to be present beforehand, so that the stop has
    // someone to give back.
    g_App.SetNoUserInteraction(false);
    qtest::tCaptureStdout([] { tStressTestsStart(); });
    ASSERT_TRUE(g_bStressTestsRunning);
    // The stop gives the user back, so the report is then shown to them.
    int nShown = 0;
    // Counts the prompts and answers with their default, so that no dialog waits for a click.
    tPromptSetAnswerer([&nShown](const std::wstring&, const std::wstring&, long, int nDefault) {
        ++nShown;
        return nDefault;
    });
    // A clean save leaves the run on; a failed one ends it.
    std::string sLog = qtest::tCaptureStdout([this] { m_pFrame->ShowSaveErrors(0, nullptr); });
    EXPECT_TRUE(g_bStressTestsRunning);
    EXPECT_EQ(sLog.find("MONKEY SAVE ERROR"), std::string::npos) << sLog;
    // A negative result stands for a failed save. The log must show the error as well as the stop
    // of the run.
    sLog = qtest::tCaptureStdout([this] { m_pFrame->ShowSaveErrors(-3, nullptr); });
    EXPECT_FALSE(g_bStressTestsRunning);
    EXPECT_NE(sLog.find("MONKEY SAVE ERROR"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("tStressTestsStop"), std::string::npos) << sLog;
    // One prompt for both calls: the clean save asked nothing.
    EXPECT_EQ(nShown, 1);
    // The answerer refers to the local nShown, so it must be removed before the test returns, or a
    // later prompt would write to a variable that is gone.
    tPromptSetAnswerer({});
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/StressTest", L"Workers", L"-1");
}

TEST_F(StressTestWindows, OptionsDialogCancelStillAppliesTheStoredSettings)
{
    OpenFrame();
    int nPauseWhileOpen = -1;
    bool bSeen = false;
    // tStressTestOptions returns only after its modal dialog has closed, so the code that inspects
    // and closes the dialog is queued beforehand and runs from the dialog's event loop. The
    // captured locals are still alive then.
    wxTheApp->CallAfter([&] {
        qtest::PumpUntil([] {
            for (wxWindow* w : wxTopLevelWindows)
                if (w->GetLabel() == "Stresstest Options" && w->IsShown())
                    return true;
            return false;
        }, 5000);
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* pDlg = dynamic_cast<wxDialog*>(w); pDlg && pDlg->GetTitle() == "Stresstest Options")
            {
                bSeen = true;
                nPauseWhileOpen = g_nStressTestPause;
                qtest::PumpEvents(200);
                // A picture is saved just when the environment variable names a file; a normal run
                // skips it.
                if (const char* sShot = std::getenv("QUARN_SELFTEST_SHOT"))
                    qtest::SaveScreenshot(sShot);
                // A change stored while the dialog is open, then Cancel.
                tGetOptions()->SetBool(L"/StressTest/Tests/Filters", L"Enable", false);
                pDlg->EndModal(wxID_CANCEL);
            }
    });
    tStressTestOptions();
    EXPECT_TRUE(bSeen);
    // The dialog holds the ticks with a pause of 1 while it is open and lifts it on closing, by
    // Cancel too.
    EXPECT_EQ(nPauseWhileOpen, 1);
    EXPECT_EQ(g_nStressTestPause, 0);
    for (const tsStressTestAction& a : g_aActions)
    {
        // Ids 31 to 40 are the actions behind the Filters setting. They are disabled although the
        // dialog was cancelled, because the stored value is read again after it closes.
        if (a.id >= 31 && a.id <= 40)
        {
            EXPECT_TRUE(a.disabled) << a.id;
        }
    }
    // Switching a group off marks its records and removes none: ids 0 to 78 make 79.
    EXPECT_EQ(g_aActions.size(), 79u);
}
