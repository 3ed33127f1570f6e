// The stopwatch and the update rate on a clock the test sets, and the real
// progress dialogs under the test display: width, message, Cancel, and no
// window where none may open.
#include "foundation/vkAssert.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"

#include "FoundationTestSupport.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/progdlg.h>
#include <wx/generic/progdlgg.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/frame.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using qfound::tWaitFor;

namespace
{
// The current time in milliseconds, kept global so that a plain function can serve as the clock.
// The fixture does not reset it.
int64_t g_nNow = 0;
int64_t tTestClock() { return g_nNow; }

// The clock hook is shared by all stopwatches, so TearDown takes the test clock out again;
// otherwise later tests would run on time that stands still.
class StopWatchClock : public ::testing::Test
{
protected:
    void SetUp() override { tcStopWatch::SetClock(&tTestClock); }
    void TearDown() override { tcStopWatch::SetClock(nullptr); }
};

// The progress dialogs that are open now.
int tOpenProgressDialogs()
{
    // The toolkit may delete a closed top-level window later and keep it in the list until then,
    // so windows being deleted are left out.
    int n = 0;
    for (wxWindow* p : wxTopLevelWindows)
        if (dynamic_cast<wxGenericProgressDialog*>(p) && !p->IsBeingDeleted())
            ++n;
    return n;
}

// The width the toolkit gives a progress dialog with this message.
int tNaturalWidth(const std::wstring& sMessage)
{
    // Measured on a real dialog, because the width depends on the font and theme in use. The
    // dialog is gone again when the function returns.
    wxGenericProgressDialog dlg(L"Title", sMessage, 100, nullptr, wxPD_CAN_ABORT);
    return dlg.GetSize().x;
}

class ProgressDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
    }
    void TearDown() override
    {
        // Drivers set by the tests capture local variables by reference, and those are gone by
        // now, so no driver may stay installed. This also runs after a test that stopped at a
        // failed ASSERT.
        tPromptSetDialogDriver(nullptr);
        tPromptSetNoUserInteraction(false);
    }
};

// A shown frame as the application's top window for the scope, so that the
// toolkit parents dialogs to it rather than to another open dialog.
class tcTopWindow
{
public:
    tcTopWindow() : m_pFrame(new wxFrame(nullptr, wxID_ANY, L"Main"))
    {
        m_pFrame->Show();
        wxTheApp->SetTopWindow(m_pFrame);
    }
    ~tcTopWindow()
    {
        // The application must let go of the frame before it is deleted, or it would keep a
        // dangling top window. Deleting the frame takes its child dialogs with it.
        wxTheApp->SetTopWindow(nullptr);
        delete m_pFrame;
    }
    wxFrame* m_pFrame;
};

// Listens for as long as it exists, so a test picks what is recorded by where it declares the log.
// Entries join file, number and condition with colons and drop the message.
class tcConditionLog : public tcAssertHandler
{
public:
    tcConditionLog() { tcErrorHandlers::RegisterAssertHandler(this); }
    ~tcConditionLog() { tcErrorHandlers::UnregisterAssertHandler(this); }
    void Notify(const char* sFile, int nLine, const char* sCondition, const wchar_t*) override
    {
        m_aSeen.push_back(std::string(sFile) + ":" + std::to_string(nLine) + ":" + sCondition);
    }
    std::vector<std::string> m_aSeen;
};
}

// The rows run in order and build on each other, so a row inserted or moved changes what later
// rows must expect. The first part drives the watch, the second the reporter's update rate.
TEST_F(StopWatchClock, TimesAndUpdateRateFollowTheClock)
{
    enum teOp
    {
        At,      // the clock reads the argument
        Resume,
        Pause,
        Reset,
        Init,    // the progress reporter's Init
        Should,  // ShouldUpdate
    };
    // Lies outside the expected times, which are zero or more, so it can mark a column as
    // unchecked.
    const int64_t kAny = -999;
    struct
    {
        teOp eOp;
        int64_t nArg;
        int64_t nTime;      // the watch's GetTime afterwards, kAny when not checked
        int64_t nLast;      // GetTimeLastSession, likewise
        int nShould;        // Should rows: the answer
        const char* sWhy;
    } const aSteps[] = {
        {At, 1000, 0, 0, 0, "a new watch reads 0 while the clock runs"},
        {Resume, 0, 0, 0, 0, "resumed"},
        {At, 1100, 100, 100, 0, "100 ms of work"},
        {Pause, 0, 100, 100, 0, "paused"},
        {At, 1150, 100, 100, 0, "idle time does not count"},
        {Pause, 0, 100, 100, 0, "a second Pause changes nothing"},
        {Resume, 0, 100, 0, 0, "resumed again"},
        {At, 1250, 200, 100, 0, "another 100 ms"},
        {Resume, 0, 200, 100, 0, "Resume while running changes nothing"},
        {At, 1100, 100, 0, 0, "a clock going back counts as the start"},
        {Pause, 0, 100, kAny, 0, "pausing with the clock back adds nothing"},
        {At, 2000, 100, kAny, 0, "a stopped watch ignores the clock"},
        {Reset, 0, 0, 0, 0, "reset"},

        {At, 5000, kAny, kAny, 0, ""},
        {Init, 0, kAny, kAny, 0, "Init starts the update watch"},
        {Should, 0, kAny, kAny, 0, "never directly after Init"},
        {At, 5080, kAny, kAny, 0, ""},
        {Should, 0, kAny, kAny, 0, "80 ms are too soon"},
        {At, 5081, kAny, kAny, 0, ""},
        {Should, 0, kAny, kAny, 1, "81 ms are enough"},
        {Should, 0, kAny, kAny, 0, "and the watch starts again"},
        {At, 5161, kAny, kAny, 0, ""},
        {Should, 0, kAny, kAny, 0, "80 ms after the last true"},
        {At, 5162, kAny, kAny, 0, ""},
        {Should, 0, kAny, kAny, 1, "81 ms after the last true"},
        {At, 4000, kAny, kAny, 0, ""},
        {Should, 0, kAny, kAny, 0, "a clock going back is no elapsed time"},
        {At, 5243, kAny, kAny, 0, ""},
        {Should, 0, kAny, kAny, 1, "81 ms after the last true again"},
        {At, 5300, kAny, kAny, 0, ""},
        {Init, 0, kAny, kAny, 0, "a second Init starts over"},
        {At, 5380, kAny, kAny, 0, ""},
        {Should, 0, kAny, kAny, 0, "80 ms after Init"},
        {At, 5381, kAny, kAny, 0, ""},
        {Should, 0, kAny, kAny, 1, "81 ms after Init"},
    };
    tcStopWatch watch;
    tcProgress progress;
    EXPECT_TRUE(watch.IsStopped());
    // More than 80 ms must pass between updates. Init at 5000 gives false at 5080 and true at
    // 5081, and that true restarts the count, so the next comes at 5162. The false answer at 4000
    // leaves the start alone, hence true again at 5162 + 81 = 5243.
    for (const auto& s : aSteps)
    {
        SCOPED_TRACE(s.sWhy);
        switch (s.eOp)
        {
        case At: g_nNow = s.nArg; break;
        case Resume: watch.Resume(); break;
        case Pause: watch.Pause(); break;
        case Reset: watch.Reset(); break;
        case Init: progress.Init(L"T", L"M", 10, 0); break;
        // The continue belongs to the loop, not the switch, so these rows skip the watch checks
        // below.
        case Should: EXPECT_EQ(progress.ShouldUpdate(), s.nShould != 0) << "at " << g_nNow; continue;
        }
        if (s.nTime == kAny)
            continue;
        // Finished sessions are added to the running one. The first stores 100 ms; the second
        // starts at 1150 and has 100 more at 1250, which makes 200. With the clock back at 1100,
        // before that start, the running part counts as 0 and 100 remains.
        EXPECT_EQ(watch.GetTime(), uint64_t(s.nTime)) << "at " << g_nNow;
        if (s.nLast != kAny)
        {
            EXPECT_EQ(watch.GetTimeLastSession(), s.nLast) << "at " << g_nNow;
        }
    }
    // The base reporter never reports a cancellation.
    EXPECT_TRUE(progress.Update(5, L"m"));
}

TEST(PowerStatus, CheckLeavesBothFlagsFalse)
{
    g_PowerStatus.CheckSystemPowerStatus();
    EXPECT_FALSE(g_PowerStatus.m_bOnBattery);
    EXPECT_FALSE(g_PowerStatus.m_bLowBattery);
}

TEST_F(ProgressDialog, NarrowDialogsAreWidenedAndCentredWideOnesKeepTheirWidth)
{
    const std::wstring sShort = L"Saving";
    const std::wstring sLong(160, L'W');
    const int nShortWidth = tNaturalWidth(sShort);
    const int nLongWidth = tNaturalWidth(sLong);
    // These two checks guard the test itself: if a font made the short message wide or the long
    // one narrow, the cases below would no longer tell widening from keeping.
    ASSERT_LT(nShortWidth, 650);
    ASSERT_GE(nLongWidth, 700);

    const wxRect screen = wxDisplay(0u).GetClientArea();
    {
        tcProgressDialog progress;
        progress.Init(L"Title", sShort, 100, PROGRESS_CAN_ABORT);
        wxGenericProgressDialog* pDlg = progress.GetDialog();
        ASSERT_NE(pDlg, nullptr);
        const wxRect r = pDlg->GetRect();
        EXPECT_EQ(r.width, 650);
        // The tolerance of one pixel allows for rounding when the spare space is odd. On an area
        // 1920 wide, the left edge lies (1920 - 650) / 2 = 635 from its start.
        EXPECT_NEAR(r.x, screen.x + (screen.width - r.width) / 2, 1);
        EXPECT_NEAR(r.y, screen.y + (screen.height - r.height) / 2, 1);
        EXPECT_TRUE(pDlg->IsShown());
        // A longer message makes the dialog fit itself again, not narrower.
        EXPECT_TRUE(progress.Update(1, L"Saving the entries of the first section"));
        EXPECT_EQ(pDlg->GetSize().x, 650);
        progress.Done();
        EXPECT_EQ(progress.GetDialog(), nullptr);
    }
    {
        tcProgressDialog progress;
        progress.Init(L"Title", sLong, 100, 0);
        ASSERT_NE(progress.GetDialog(), nullptr);
        EXPECT_EQ(progress.GetDialog()->GetSize().x, nLongWidth);
    }
    {
        // The toolkit's own dialog keeps the toolkit's layout.
        tcProgressDialogWX progress;
        progress.Init(L"Title", sShort, 100, 0);
        ASSERT_NE(progress.GetDialog(), nullptr);
        EXPECT_EQ(progress.GetDialog()->GetSize().x, nShortWidth);
    }
    // Only the first block called Done; the other dialogs were closed when their reporters went
    // out of scope.
    EXPECT_EQ(tOpenProgressDialogs(), 0);
}

// The ampersand is replaced, not removed, so "Saving &" ends in two spaces. Ampersands further
// inside stay, doubled or not, and the toolkit variant shows the text unchanged.
TEST_F(ProgressDialog, OnlyATrailingAmpersandBecomesASpace)
{
    struct
    {
        const wchar_t* sMessage;
        const wchar_t* sShown;
        const wchar_t* sShownWX;
    } const aCases[] = {
        {L"Saving &", L"Saving  ", L"Saving &"},
        {L"Black & white", L"Black & white", L"Black & white"},
        {L"&", L" ", L"&"},
        {L"Tom && Jerry&", L"Tom && Jerry ", L"Tom && Jerry&"},
    };
    tcProgressDialog progress;
    tcProgressDialogWX progressWX;
    progress.Init(L"Title", L"Start", 100, 0);
    progressWX.Init(L"Title", L"Start", 100, 0);
    ASSERT_NE(progress.GetDialog(), nullptr);
    ASSERT_NE(progressWX.GetDialog(), nullptr);
    unsigned uValue = 0;
    for (const auto& c : aCases)
    {
        // Rises with each case and stays well below the maximum of 100, so no update counts as the
        // finished state.
        ++uValue;
        EXPECT_TRUE(progress.Update(uValue, c.sMessage));
        EXPECT_TRUE(progressWX.Update(uValue, c.sMessage));
        EXPECT_EQ(progress.GetDialog()->GetMessage().ToStdWstring(), c.sShown);
        EXPECT_EQ(progressWX.GetDialog()->GetMessage().ToStdWstring(), c.sShownWX);
    }
}

TEST_F(ProgressDialog, CancelClickedThroughTheDriverMakesTheNextUpdateFalse)
{
    std::vector<wxDialog*> apDriven;
    // The driver stands in for the user. A failed ASSERT in it leaves only the lambda, so the test
    // goes on and reports the missing click through its later checks.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        apDriven.push_back(pDialog);
        wxWindow* pButton = pDialog->FindWindow(wxID_CANCEL);
        ASSERT_NE(pButton, nullptr);
        // Sent straight to the button's handler, so neither mouse nor focus is needed. As a
        // command event it travels on from the button to the dialog.
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        click.SetEventObject(pButton);
        pButton->GetEventHandler()->ProcessEvent(click);
    });
    for (int nVariant = 0; nVariant < 2; ++nVariant)
    {
        SCOPED_TRACE(nVariant ? "toolkit dialog" : "generic dialog");
        apDriven.clear();
        tcProgressDialog progress;
        tcProgressDialogWX progressWX;
        // Both reporters exist in each pass, but only the chosen one gets Init, which is why a
        // single open dialog is expected below.
        tcProgress& reporter = nVariant ? static_cast<tcProgress&>(progressWX) : progress;
        reporter.Init(L"Copying", L"Copying files", 100, PROGRESS_CAN_ABORT);
        wxDialog* pDialog = nVariant ? static_cast<wxDialog*>(progressWX.GetDialog()) : progress.GetDialog();
        ASSERT_NE(pDialog, nullptr);
        // Events are processed until the driver has been called, so the click has happened before
        // the first Update. Without the wait, Update could still answer true.
        ASSERT_TRUE(tWaitFor([&] { return !apDriven.empty(); }));
        EXPECT_EQ(apDriven.front(), pDialog);
        EXPECT_FALSE(reporter.Update(1, L"file 1"));
        // The reporter stays open until Done.
        EXPECT_EQ(tOpenProgressDialogs(), 1);
        // Cancel is remembered: a caller that misses the first false still gets it from the next
        // call.
        EXPECT_FALSE(reporter.Update(2, L"file 2"));
    }
    EXPECT_EQ(tOpenProgressDialogs(), 0);
}

TEST_F(ProgressDialog, WorkerThreadsAndRunsWithoutAUserOpenNoWindow)
{
    int nDriven = 0;
    tPromptSetDialogDriver([&](wxDialog*) { ++nDriven; });
    const size_t nWindows = wxTopLevelWindows.GetCount();
    {
        bool bUpdate = false, bUpdateWX = false, bNoDialog = false;
        // The worker only fills the flags; they are read after join, which orders the accesses and
        // keeps the checks on the main thread.
        std::thread([&] {
            tcProgressDialog progress;
            tcProgressDialogWX progressWX;
            progress.Init(L"T", L"M", 10, PROGRESS_APP_MODAL);
            progressWX.Init(L"T", L"M", 10, PROGRESS_APP_MODAL);
            bNoDialog = !progress.GetDialog() && !progressWX.GetDialog();
            bUpdate = progress.Update(3, L"M");
            bUpdateWX = progressWX.Update(3, L"M");
        }).join();
        EXPECT_TRUE(bNoDialog);
        EXPECT_TRUE(bUpdate);
        EXPECT_TRUE(bUpdateWX);
    }
    {
        tPromptSetNoUserInteraction(true);
        EXPECT_FALSE(tPromptMayShowProgress());
        tcProgressDialog progress;
        tcProgressDialogWX progressWX;
        progress.Init(L"T", L"M", 10, 0);
        progressWX.Init(L"T", L"M", 10, 0);
        EXPECT_EQ(progress.GetDialog(), nullptr);
        EXPECT_EQ(progressWX.GetDialog(), nullptr);
        // Without a dialog there is nobody to cancel, so Update answers true even at the maximum
        // value.
        EXPECT_TRUE(progress.Update(10, L"M"));
        EXPECT_TRUE(progressWX.Update(10, L"M"));
    }
    // Gives a window or driver call that was merely queued the time to appear before the counts
    // are compared.
    qtest::PumpEvents(50);
    EXPECT_EQ(wxTopLevelWindows.GetCount(), nWindows);
    EXPECT_EQ(nDriven, 0);
}

TEST_F(ProgressDialog, InitWhileOpenIsASoftAssertionThatClosesTheOldDialog)
{
    // Needed because re-initialising the first reporter closes its dialog. Were the second
    // reporter's dialog a child of that one, it would vanish too and the second condition would
    // not be reported.
    tcTopWindow top;
    tcConditionLog conditions;
    tcProgressDialog progress;
    tcProgressDialogWX progressWX;
    progress.Init(L"T", L"first", 10, 0);
    progressWX.Init(L"T", L"first", 10, 0);
    ASSERT_EQ(tOpenProgressDialogs(), 2);
    progress.Init(L"T", L"second", 10, 0);
    progressWX.Init(L"T", L"second", 10, 0);
    // Each reporter reports once, in the order of the second Init calls. The first calls leave no
    // entry, since no dialog was open then.
    EXPECT_EQ(conditions.m_aSeen, (std::vector<std::string>{"vkProgressDialog:176:[Soft]m_pProgress==NULL",
                                                            "vkProgressDialog:246:[Soft]m_pProgress==NULL"}));
    // The process goes on with one dialog per reporter, showing the new text.
    EXPECT_EQ(tOpenProgressDialogs(), 2);
    ASSERT_NE(progress.GetDialog(), nullptr);
    EXPECT_EQ(progress.GetDialog()->GetMessage(), L"second");
    EXPECT_EQ(progressWX.GetDialog()->GetMessage(), L"second");
    EXPECT_TRUE(progress.Update(1, L"going on"));
}

TEST_F(ProgressDialog, ADialogGoneWithItsParentWindowIsForgotten)
{
    // Declared outside the block so that it outlives the frame and is left with a dialog that
    // someone else has deleted.
    tcProgressDialogWX progress;
    {
        tcTopWindow top;
        progress.Init(L"T", L"M", 10, 0);
        ASSERT_NE(progress.GetDialog(), nullptr);
        EXPECT_EQ(progress.GetDialog()->GetParent(), top.m_pFrame);
    }
    EXPECT_EQ(tOpenProgressDialogs(), 0);
    // A dialog that vanished is not a cancellation, so the work may go on without a window.
    EXPECT_TRUE(progress.Update(1, L"M"));
    EXPECT_EQ(progress.GetDialog(), nullptr);
    // Had the reporter kept its old pointer, the next Init would report the condition for a dialog
    // still open; an empty log shows that it was cleared.
    tcConditionLog conditions;
    progress.Init(L"T", L"again", 10, 0);
    EXPECT_TRUE(conditions.m_aSeen.empty());
    EXPECT_NE(progress.GetDialog(), nullptr);
}
