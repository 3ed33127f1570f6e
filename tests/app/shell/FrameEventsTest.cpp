// The main frame's timers, close handler and dropped files, on a real frame
// with an injected stopwatch clock.
#include "FrameEventsTestSupport.h"

#include "panels/WQXMLEditEvents.h"
#include "preview/vkHtmlProvider.h"
#include "shell/vkCommandLine.h"
#include "selftest/vkStressTestSystem.h"

#include <wx/fileconf.h>

#include <set>

using qframe::FrameFixture;
using qframe::g_nNowMs;

namespace
{
// The number stands right after a fixed prefix, which is how CountdownNumber reads it back from
// the status field.
const wchar_t* kCountdown = L"Backup in %d s";

// Gives a catalogue key another text for one test and puts the old one back,
// so that later tests of the binary read the catalogue's own.
class tcLocStringOverride
{
public:
    // The old text is fetched in the initialiser list, before the body overwrites it; the other
    // way round the destructor would put back the test's own text. The key is kept as a bare
    // pointer, so it has to outlive the object, as a string literal does.
    tcLocStringOverride(const char* sKey, const wchar_t* sText) : m_sKey(sKey), m_sOld(g_LocEngine.FindTranslation(sKey))
    {
        g_LocEngine.SetLocString(sKey, sText);
    }
    ~tcLocStringOverride() { g_LocEngine.SetLocString(m_sKey, m_sOld.c_str()); }

private:
    const char* m_sKey;
    std::wstring m_sOld;
};

// Returns the seconds shown by a countdown text, or -1 for other text. "Backup in 25 s" gives 25,
// as atoi stops at the space; "Backup made" and an empty field give -1.
int CountdownNumber(const std::string& s)
{
    const std::string sPrefix = "Backup in ";
    if (s.compare(0, sPrefix.size(), sPrefix) != 0)
        return -1;
    return std::atoi(s.c_str() + sPrefix.size());
}
}

TEST_F(FrameFixture, BackupCountsDownFrom25To1ThenRunsAndStartsAgainFromZero)
{
    tcLocStringOverride countdown("AUTOBACKUP_COUNTDOWN", kCountdown);
    tcLocStringOverride backupMade("BACKUP_CREATED_SUCCESSFULLY", L"Backup made");
    g_Options.m_nAutomaticBackupInterval = 60;
    OpenDoc();
    const int nStep = CFrameWindow::FrameTimerInterval();

    std::vector<int> aSeen;
    int64_t nStart = g_nNowMs;
    int64_t nBackupAt = -1;
    // The loop is bounded by the injected clock, not by real time, so it ends only because Tick
    // moves g_nNowMs forward.
    while (g_nNowMs - nStart < 60000)
    {
        Tick();
        int n = CountdownNumber(Field(0));
        // Many ticks show the same second, so a number is stored only when it differs from the
        // last one. A number that was skipped, repeated later or out of order would make the list
        // differ from 25 down to 1.
        if (n >= 0 && (aSeen.empty() || aSeen.back() != n))
            aSeen.push_back(n);
        // Only the first sighting counts, since the message stays in the field for many ticks.
        if (Field(0) == "Backup made" && nBackupAt < 0)
            nBackupAt = g_nNowMs - nStart;
    }
    std::vector<int> aExpected;
    for (int n = 25; n >= 1; --n)
        aExpected.push_back(n);
    EXPECT_EQ(aSeen, aExpected);
    EXPECT_EQ(nBackupAt, 60000);
    // The title carries the message too, and the stopwatch starts from 0.
    EXPECT_NE(Title().find("[Backup made]"), std::string::npos) << Title();
    EXPECT_EQ(m_pFrame->m_BackupWatch.GetTime(), 0u);
    // No countdown in the first 35 seconds of the next interval.
    for (int i = 0; i < 35000 / nStep; ++i)
        Tick();
    EXPECT_EQ(CountdownNumber(Field(0)), -1) << Field(0);
    Tick();
    EXPECT_EQ(CountdownNumber(Field(0)), 25) << Field(0);
}

TEST_F(FrameFixture, BackupIntervalOf59SecondsNeverBacksUp)
{
    tcLocStringOverride countdown("AUTOBACKUP_COUNTDOWN", kCountdown);
    tcLocStringOverride backupMade("BACKUP_CREATED_SUCCESSFULLY", L"Backup made");
    // One second under a minute: an interval this short counts as no automatic backup at all, so
    // neither a countdown nor a message may appear.
    g_Options.m_nAutomaticBackupInterval = 59;
    OpenDoc();
    for (int i = 0; i < 2000; ++i)
    {
        Tick();
        ASSERT_EQ(Field(0), "") << "tick " << i;
    }
    EXPECT_TRUE(m_pFrame->m_sTransientStatus.empty());
    // The watch did run through all the ticks, so the field was not empty merely because time
    // stood still.
    EXPECT_GE(m_pFrame->m_BackupWatch.GetTime(), 2000u * CFrameWindow::FrameTimerInterval());
}

TEST_F(FrameFixture, BackupWaitsWhileNoDocumentOrLoadingOrSwitchedOff)
{
    tcLocStringOverride countdown("AUTOBACKUP_COUNTDOWN", kCountdown);
    g_Options.m_nAutomaticBackupInterval = 60;
    // Each row breaks exactly one of the three conditions for a backup and leaves the other two
    // met, so a failing row names the condition that was ignored.
    struct
    {
        const char* sCase;
        bool bDoc;
        bool bLoading;
        bool bOn;
    } aRows[] = {
        {"no document", false, false, true},
        {"loading a data source", true, true, true},
        {"automatic backups off", true, false, false},
    };
    OpenDoc();
    for (const auto& r : aRows)
    {
        g_App.AppSetDoc(r.bDoc ? m_pDoc : nullptr);
        m_pFrame->m_bLoading = r.bLoading;
        g_Options.m_bDoAutomaticBackups = r.bOn;
        // A 60 s interval starts its countdown at 35 s, so after 59 s a number would be showing if
        // the row's condition did not hold it back.
        g_nNowMs += 59000;
        Tick();
        EXPECT_EQ(Field(0), "") << r.sCase;
    }
}

TEST_F(FrameFixture, BackupMessageStaysSixtySecondsInFieldAndTitle)
{
    tcLocStringOverride backupMade("BACKUP_CREATED_SUCCESSFULLY", L"Backup made");
    g_Options.m_nAutomaticBackupInterval = 3600;
    OpenDoc();
    // A single tick that jumps the whole hour is enough to make the backup due; the frame does not
    // need to see the time in between.
    Tick(3600000);
    ASSERT_EQ(Field(0), "Backup made");
    // The tick that made the backup starts the minute. The loop then runs nTicks - 1 ticks, during
    // which the message has to stay, and the one after the loop completes the 60 s and removes it.
    const int nTicks = 60000 / CFrameWindow::FrameTimerInterval();
    for (int i = 1; i < nTicks; ++i)
    {
        Tick();
        ASSERT_EQ(Field(0), "Backup made") << "tick " << i;
    }
    EXPECT_NE(Title().find(" [Backup made]"), std::string::npos) << Title();
    Tick();
    EXPECT_EQ(Field(0), "");
    EXPECT_EQ(Title().find("Backup made"), std::string::npos) << Title();
    // A negative value means that no message is waiting to expire.
    EXPECT_EQ(m_pFrame->m_nTransientStatusMs < 0, true);
}

TEST_F(FrameFixture, CreatingADocumentRestartsTheBackupWatchAndClearsTheMessage)
{
    m_pFrame->m_sTransientStatus = L"old";
    m_pFrame->m_nTransientStatusMs = 5000;
    g_nNowMs += 40000;
    // Checks that the watch had really advanced; otherwise the zero after the event would prove
    // nothing.
    ASSERT_GE(m_pFrame->m_BackupWatch.GetTime(), 40000u);
    // The event is triggered directly with no document, so what changes below is the work of the
    // frame's handler for it.
    Evt_CreateDoc.Trigger(m_pFrame, nullptr);
    EXPECT_EQ(m_pFrame->m_BackupWatch.GetTime(), 0u);
    EXPECT_TRUE(m_pFrame->m_sTransientStatus.empty());
    EXPECT_EQ(m_pFrame->m_nTransientStatusMs, -1);
}

TEST_F(FrameFixture, WordCountOfTheSelectedEntryReachesFieldTwoWhenItChanges)
{
    // Static because a member function of a local class cannot use the automatic variables of the
    // function around it.
    static int s_nWords = 1200;
    struct tcWindow : qtest::tcSectionFaceDouble
    {
        int GetWordCount() const override { return s_nWords; }
    };
    // Outlives the test, as the frame may still ask for it at tear-down.
    static tcWindow s_Window;
    m_pFrame->m_pSelectedSection = &s_Window;
    OpenDoc();
    // A count of -1 means unknown and leaves the field empty, while 0 is a real count and is shown
    // as "Words: 0". In the last row a known count of 55 stays hidden because the option is off.
    struct
    {
        const char* sCase;
        bool bShow;
        int nWords;
        const char* sField;
    } aRows[] = {
        {"count shown", true, 1200, "Words: 1200"},
        {"count changes", true, 7, "Words: 7"},
        {"count unknown", true, -1, ""},
        {"count zero", true, 0, "Words: 0"},
        {"option off", false, 55, ""},
    };
    for (const auto& r : aRows)
    {
        g_Options.m_bShowWordCount = r.bShow;
        s_nWords = r.nWords;
        Tick(10);  // well within the once-a-second refresh: only a change shows
        EXPECT_EQ(Field(2), r.sField) << r.sCase;
    }
}

TEST_F(FrameFixture, PowerCheckEvery20SecondsSwitchesLowPowerOnAndNeverOff)
{
    g_PowerStatus.m_bOnBattery = true;
    // 19 s is short of the 20 s check, so the battery goes unnoticed. The next 1.5 s bring the
    // total to 20.5 s and the check takes place.
    Tick(19000);
    EXPECT_FALSE(g_bLowPowerMode);
    EXPECT_EQ(Title().find("[battery]"), std::string::npos) << Title();
    Tick(1500);
    EXPECT_TRUE(g_bLowPowerMode);
    EXPECT_EQ(m_pFrame->m_FrameTimer.GetInterval(), 250);
    EXPECT_EQ(m_pFrame->m_TimerQ.GetInterval(), 500);
    EXPECT_EQ(m_pFrame->m_UserIdleTimer.GetInterval(), 500);
    EXPECT_NE(Title().find(" [battery]\xF0\x9F\x94\x8B"), std::string::npos) << Title();
    EXPECT_NE(Title().find(" [low power mode]"), std::string::npos) << Title();

    // After the next check the battery mark leaves the title, but the low power mode and its own
    // mark remain: mains power alone does not switch the mode back.
    g_PowerStatus.m_bOnBattery = false;
    Tick(20500);
    EXPECT_TRUE(g_bLowPowerMode);
    EXPECT_EQ(Title().find("[battery]"), std::string::npos) << Title();
    EXPECT_NE(Title().find(" [low power mode]"), std::string::npos) << Title();
}

TEST_F(FrameFixture, TimerIntervalsFollowThePowerMode)
{
    g_bLowPowerMode = false;
    m_pFrame->ApplyPowerMode();
    EXPECT_EQ(m_pFrame->m_UserIdleTimer.GetInterval(), 250);
    EXPECT_EQ(m_pFrame->m_TimerQ.GetInterval(), 100);
    EXPECT_EQ(m_pFrame->m_FrameTimer.GetInterval(), CFrameWindow::FrameTimerInterval());
    g_bLowPowerMode = true;
    m_pFrame->ApplyPowerMode();
    EXPECT_EQ(m_pFrame->m_UserIdleTimer.GetInterval(), 500);
    EXPECT_EQ(m_pFrame->m_TimerQ.GetInterval(), 500);
    EXPECT_EQ(m_pFrame->m_FrameTimer.GetInterval(), 250);
    StopTimers();
}

TEST_F(FrameFixture, TogglingLowPowerModeReappliesTheFramesIntervals)
{
    g_bLowPowerMode = false;
    m_pFrame->ApplyPowerMode();
    // The toggle is a free function and the test does not call ApplyPowerMode after it, so the new
    // intervals show that the toggle itself reaches the frame.
    tToggleLowPowerMode();
    EXPECT_EQ(m_pFrame->m_UserIdleTimer.GetInterval(), 500);
    EXPECT_EQ(m_pFrame->m_TimerQ.GetInterval(), 500);
    EXPECT_EQ(m_pFrame->m_FrameTimer.GetInterval(), 250);
    tToggleLowPowerMode();
    EXPECT_FALSE(g_bLowPowerMode);
    EXPECT_EQ(m_pFrame->m_UserIdleTimer.GetInterval(), 250);
    EXPECT_EQ(m_pFrame->m_TimerQ.GetInterval(), 100);
    StopTimers();
}

// Each timer runs only while it has work; an idle frame with nothing due
// does not tick at all.
TEST_F(FrameFixture, TimersRunOnlyWhileTheyHaveWork)
{
    g_bLowPowerMode = false;
    // The frame has to be visible here, because a hidden one with nothing to do has its frame
    // timer stopped, as checked further down.
    m_pFrame->Show();
    m_pFrame->ApplyPowerMode();
    EXPECT_FALSE(m_pFrame->m_TimerQ.IsRunning());
    EXPECT_FALSE(m_pFrame->m_UserIdleTimer.IsRunning());
    ASSERT_TRUE(m_pFrame->m_FrameTimer.IsRunning());
    EXPECT_EQ(m_pFrame->m_FrameTimer.GetInterval(), CFrameWindow::FrameTimerInterval());

    // Quiet for a while: stopped; a key press or click: at its interval
    // again.
    Tick(CFrameWindow::kActiveMs + 1);
    EXPECT_FALSE(m_pFrame->m_FrameTimer.IsRunning());
    // Noting the activity restarts the timer by itself; no call of UpdateTimers is needed in
    // between.
    m_pFrame->NoteUserActivity();
    ASSERT_TRUE(m_pFrame->m_FrameTimer.IsRunning());
    EXPECT_EQ(m_pFrame->m_FrameTimer.GetInterval(), CFrameWindow::FrameTimerInterval());
    Tick(CFrameWindow::kActiveMs + 1);
    EXPECT_FALSE(m_pFrame->m_FrameTimer.IsRunning());

    // Hidden with nothing to do: stopped; shown again: running.
    m_pFrame->Hide();
    m_pFrame->UpdateTimers();
    EXPECT_FALSE(m_pFrame->m_FrameTimer.IsRunning());
    // The frame was quiet before it was hidden and no activity is noted here, so showing it again
    // has to be enough for the timer to run.
    m_pFrame->Show();
    m_pFrame->UpdateTimers();
    EXPECT_TRUE(m_pFrame->m_FrameTimer.IsRunning());

    // Hidden with a document that is backed up automatically: the timer
    // wakes when the backup is due, not before.
    OpenDoc();
    g_Options.m_bDoAutomaticBackups = true;
    g_Options.m_nAutomaticBackupInterval = 60;
    m_pFrame->Hide();
    m_pFrame->UpdateTimers();
    EXPECT_TRUE(m_pFrame->m_FrameTimer.IsRunning());
    // A hidden frame shows no countdown, so the timer sleeps for all that is left of the interval:
    // with 10 s gone it would be 50000 ms. The comparison can be exact because the injected clock
    // stands still between the two reads.
    EXPECT_EQ(m_pFrame->m_FrameTimer.GetInterval(), 60000 - int(m_pFrame->m_BackupWatch.GetTime()));
    g_Options.m_bDoAutomaticBackups = false;
    m_pFrame->UpdateTimers();
    EXPECT_FALSE(m_pFrame->m_FrameTimer.IsRunning());
    m_pFrame->Show();

    // An IO with idle work (databases, servers) gets the user-idle timer
    // for as long as it is current, at the mode's interval.
    struct tcPollingIO : qframe::tcIdleIO
    {
        bool HasUserIdleWork() const override { return true; }
    } io;
    g_App.AppSetIO(&io);
    m_pFrame->UpdateTimers();
    EXPECT_TRUE(m_pFrame->m_UserIdleTimer.IsRunning());
    EXPECT_EQ(m_pFrame->m_UserIdleTimer.GetInterval(), CFrameWindow::UserIdleInterval());
    // The IO lives on the test's stack, so the application has to let go of it before the test
    // returns.
    g_App.AppSetIO(nullptr);
    m_pFrame->UpdateTimers();
    EXPECT_FALSE(m_pFrame->m_UserIdleTimer.IsRunning());

    // A queued edit starts the edit-event timer; it stops once the queue
    // is empty.
    tsXMLEditEvent edit;
    AddEditEvent(edit, 50);
    EXPECT_TRUE(m_pFrame->m_TimerQ.IsRunning());
    // The handler is called directly with an event made by hand, so the result does not depend on
    // a real timer firing in time.
    wxTimerEvent tick(m_pFrame->m_TimerQ);
    m_pFrame->OnTimerQ(tick);
    EXPECT_FALSE(tEditEventsPending());
    EXPECT_FALSE(m_pFrame->m_TimerQ.IsRunning());
    StopTimers();
}

// What the frame timer waits for: -1 is stopped.
TEST_F(FrameFixture, FrameTimerWakesOnlyForWhatIsDue)
{
    struct tcBusyIO : qframe::tcIdleIO
    {
        bool HasUserIdleWork() const override { return true; }
    } busyIO;
    struct tsRow
    {
        const char* sCase;
        bool bMinimised;
        bool bJustUsed;
        bool bDoc;
        int nBackupInterval;  // seconds; 0: no automatic backups
        // Time since the last use as well as since the last backup, as both watches are restarted
        // before the clock moves.
        int nBackupElapsedMs;
        bool bTransientStatus;
        bool bBusyIO;
        int nDelay;
    };
    const int kFast = CFrameWindow::FrameTimerInterval();
    const int kQuiet = CFrameWindow::kQuietFrameInterval;
    // With a 60 s interval and 10 s gone, a visible frame wakes for the start of the countdown at
    // 35 s, hence 25000. A minimised one shows no countdown and sleeps until the backup itself,
    // hence 50000. At 61 s the backup is overdue, and the delay is the quiet interval rather than
    // a negative number, which would mean stopped.
    const tsRow aRows[] = {
        {"just used", false, true, false, 0, 10000, false, false, kFast},
        {"minimised just after use", true, true, false, 0, 10000, false, false, -1},
        {"quiet, nothing to do", false, false, false, 0, 10000, false, false, -1},
        {"quiet, a status message that expires", false, false, false, 0, 10000, true, false, kQuiet},
        {"minimised, a status message", true, false, false, 0, 10000, true, false, -1},
        {"quiet, an IO with idle work", false, false, true, 0, 10000, false, true, kQuiet},
        {"minimised, an IO with idle work", true, false, true, 0, 10000, false, true, -1},
        {"quiet, backup countdown ahead", false, false, true, 60, 10000, false, false, 25000},
        {"quiet, backup counting down", false, false, true, 60, 40000, false, false, kQuiet},
        {"minimised, backup ahead", true, false, true, 60, 10000, false, false, 50000},
        {"minimised, backup due and waiting", true, false, true, 60, 61000, false, false, kQuiet},
        {"quiet, backup interval under a minute", false, false, true, 59, 10000, false, false, -1},
        {"quiet, backups without a document", false, false, false, 60, 10000, false, false, -1},
    };
    m_pFrame->Show();
    for (const tsRow& r : aRows)
    {
        // Restoring counts as use: the window's state comes first.
        wxIconizeEvent iconize(m_pFrame->GetId(), r.bMinimised);
        iconize.SetEventObject(m_pFrame);
        m_pFrame->HandleWindowEvent(iconize);
        // The document is opened for the first row that needs one. Later rows only attach it to
        // the application or detach it, so the same document serves them all.
        if (r.bDoc && !m_pDoc)
            OpenDoc();
        if (!r.bDoc && m_pDoc)
            g_App.AppSetDoc(nullptr);
        else if (r.bDoc)
            g_App.AppSetDoc(m_pDoc);
        g_App.AppSetIO(r.bBusyIO ? &busyIO : nullptr);
        g_Options.m_bDoAutomaticBackups = r.nBackupInterval > 0;
        g_Options.m_nAutomaticBackupInterval = r.nBackupInterval;
        m_pFrame->m_nTransientStatusMs = r.bTransientStatus ? 60000 : -1;
        // Both watches start from zero before the clock is moved, so nothing is carried over from
        // the row before.
        m_pFrame->m_ActivityWatch.Reset();
        m_pFrame->m_ActivityWatch.Resume();
        m_pFrame->m_BackupWatch.Reset();
        m_pFrame->m_BackupWatch.Resume();
        g_nNowMs += r.nBackupElapsedMs;
        // Restarted after the clock has moved: the activity watch then reads 0, while the backup
        // watch keeps the row's elapsed time.
        if (r.bJustUsed)
        {
            m_pFrame->m_ActivityWatch.Reset();
            m_pFrame->m_ActivityWatch.Resume();
        }
        StopTimers();
        EXPECT_EQ(m_pFrame->FrameTimerDelay(), r.nDelay) << r.sCase;
    }
    // busyIO is a local object and must not stay current after the test.
    g_App.AppSetIO(nullptr);
}

// Minimising stops the frame timer and restoring starts it again; a
// document loaded meanwhile wakes it for its backup.
TEST_F(FrameFixture, FrameTimerStopsWhileMinimisedAndStartsAgainOnRestore)
{
    // The test display has no window manager to minimise the frame: the
    // toolkit's event comes as the manager's change of state would send it.
    auto iconize = [this](bool bIconize) {
        wxIconizeEvent event(m_pFrame->GetId(), bIconize);
        event.SetEventObject(m_pFrame);
        m_pFrame->HandleWindowEvent(event);
    };
    g_bLowPowerMode = false;
    m_pFrame->Show();
    m_pFrame->ApplyPowerMode();
    ASSERT_TRUE(m_pFrame->m_FrameTimer.IsRunning());

    // No call of UpdateTimers follows: the frame's own handler of the event has to stop the timer.
    iconize(true);
    EXPECT_FALSE(m_pFrame->m_FrameTimer.IsRunning());
    // Ticks that were already queued leave it stopped.
    Tick();
    EXPECT_FALSE(m_pFrame->m_FrameTimer.IsRunning());

    g_Options.m_bDoAutomaticBackups = true;
    g_Options.m_nAutomaticBackupInterval = 120;
    OpenDoc();
    m_pFrame->m_BackupWatch.Reset();
    m_pFrame->m_BackupWatch.Resume();
    Evt_DocumentLoaded.Trigger(m_pFrame, m_pDoc);
    ASSERT_TRUE(m_pFrame->m_FrameTimer.IsRunning());
    // The whole 120 s, since the watch has just been restarted and the clock has not moved. The
    // frame is still minimised, so the wake-up is set for the backup and not for the countdown 25
    // s earlier.
    EXPECT_EQ(m_pFrame->m_FrameTimer.GetInterval(), 120000);

    // Restoring counts as use, so the timer returns to its fast interval although the backup is
    // still two minutes away.
    iconize(false);
    ASSERT_TRUE(m_pFrame->m_FrameTimer.IsRunning());
    EXPECT_EQ(m_pFrame->m_FrameTimer.GetInterval(), CFrameWindow::FrameTimerInterval());
    StopTimers();
}

TEST_F(FrameFixture, UserIdleWorkWaitsThirtySecondsFromTheLastActivity)
{
    qframe::tcIdleIO io;
    g_App.AppSetIO(&io);
    static int s_nCleared = 0;
    struct tcWindow : qtest::tcSectionFaceDouble
    {
        // Clearing the selection arrives here as entry 0, not forced; the counter tells how often
        // that happened.
        void SetSelectedEntry(unsigned nEntryID, bool bForce) override
        {
            EXPECT_EQ(nEntryID, 0u);
            EXPECT_FALSE(bForce);
            ++s_nCleared;
        }
    };
    // Outlives the test, as the frame may still ask for it at tear-down.
    static tcWindow s_Window;
    m_pFrame->m_pSelectedSection = &s_Window;

    // No user event yet: the frame's creation counts as the last activity.
    qframe::tcActivityAccess::Unset();
    ASSERT_FALSE(g_App.GetLastActivity().IsValid());
    m_pFrame->UIdleTick();
    EXPECT_EQ(io.m_nCalls, 0);

    // With no user event recorded, a frame created 31 s ago is just past the thirty seconds, and
    // the IO gets its first call.
    m_pFrame->m_FrameCreated = wxDateTime::Now() - wxTimeSpan::Seconds(31);
    m_pFrame->UIdleTick();
    EXPECT_EQ(io.m_nCalls, 1);
    EXPECT_EQ(s_nCleared, 0);

    // Background work blocked: nothing, and the block count is unchanged.
    g_App.PreventBackgroundProcess();
    m_pFrame->UIdleTick();
    EXPECT_EQ(io.m_nCalls, 1);
    g_App.AllowBackgroundProcess();
    // One Allow for the one Prevent is enough to permit background work again, so the tick in
    // between neither added a block nor took one away.
    EXPECT_TRUE(g_App.CanBackgroundProcess());

    // An IO that answers false: logged, and the entry selection is cleared.
    io.m_bAnswer = false;
    m_pFrame->UIdleTick();
    EXPECT_EQ(io.m_nCalls, 2);
    EXPECT_EQ(s_nCleared, 1);
    EXPECT_NE(Log().find("ProcessUserIdle false"), std::string::npos);
    // The tick also leaves background work permitted when the IO has answered false.
    EXPECT_TRUE(g_App.CanBackgroundProcess());

    // A recent user event.
    g_App.SetLastActivity();
    m_pFrame->UIdleTick();
    EXPECT_EQ(io.m_nCalls, 2);

    // No IO.
    g_App.AppSetIO(nullptr);
    g_App.SetLastActivity();
    m_pFrame->m_FrameCreated = wxDateTime::Now() - wxTimeSpan::Seconds(60);
    m_pFrame->UIdleTick();
    EXPECT_EQ(io.m_nCalls, 2);
}

TEST_F(FrameFixture, CloseDuringLoadAllIsVetoedAndLogged)
{
    g_bLoadAllInProgress = true;
    // Close(false) sends a close event that may be vetoed; a forced close could not be refused by
    // the handler.
    m_pFrame->Close(false);
    qtest::PumpEvents(30);
    EXPECT_EQ(tFrameWindow(), m_pFrame);
    EXPECT_FALSE(m_pFrame->m_bClosing);
    EXPECT_NE(Log().find("Abandoning OnCloseWindow as we are in the middle of a LoadAll and can't abandon it safely"),
              std::string::npos);
    // The flag is global: left set, it would go on refusing closes after this test.
    g_bLoadAllInProgress = false;
}

// The user's close while a page's script runs (its wait turns the event
// loop, so the click is handled inside it) goes ahead once the script has
// ended, and a document's close is refused then: the document and the
// windows would go from under the script and the code waiting for it.
TEST_F(FrameFixture, ACloseDuringAPagesScriptGoesAheadOnceTheScriptHasEnded)
{
    OpenDoc();
    CHtmlProvider* pPage = CreateHTMLWindow(m_pFrame, nullptr, nullptr, nullptr, 2);
    ASSERT_NE(pPage, nullptr);
    int nLoaded = 0;
    const tcSignal<>::tcIdentity loaded = pPage->m_PageLoaded.Connect([&] { ++nLoaded; });
    pPage->SetPage8("<html><body>page</body></html>");
    ASSERT_TRUE(qtest::PumpUntil([&] { return nLoaded > 0; }, qtest::ScaledMs(15000)));
    bool bAsked = false, bStayedInside = false, bDocumentCloseRefused = false;
    // The call is only queued here. It runs when the event loop next turns, which is inside the
    // wait of RunScript below, so the close is asked for while the script is still busy.
    wxTheApp->CallAfter([&] {
        bAsked = true;
        bDocumentCloseRefused = !m_pFrame->TryCloseCurrentDocument();
        m_pFrame->Close(false);
        // Taken down inside the script and checked after it: neither the refused close of the
        // document nor the close of the window may have changed anything yet.
        bStayedInside = tFrameWindow() == m_pFrame && !m_pFrame->m_bClosing && m_pDoc &&
                        g_App.GetCurrentDoc() == m_pDoc;
    });
    // The script keeps itself busy for 300 ms, which leaves the queued call time to run before it
    // ends.
    pPage->RunScript("var t = Date.now(); while (Date.now() - t < 300) {}", "test");
    ASSERT_TRUE(bAsked) << "the close was not asked during the script";
    EXPECT_TRUE(bDocumentCloseRefused);
    EXPECT_TRUE(bStayedInside);
    EXPECT_EQ(tFrameWindow(), m_pFrame);
    EXPECT_NE(Log().find("OnCloseWindow: once the page's script has ended"), std::string::npos);
    // The postponed close is carried out by a later turn of the event loop, so the test pumps
    // events and deletes pending objects until the frame is gone.
    EXPECT_TRUE(qtest::PumpUntil(
        [&] {
            qframe::tDeletePending();
            return tFrameWindow() == nullptr;
        },
        qtest::ScaledMs(5000)));
    EXPECT_EQ(g_App.GetCurrentDoc(), nullptr);
    DeleteHTMLWindow(pPage);
}

TEST_F(FrameFixture, StressTestsDoNotTickWhileAllEntriesLoad)
{
    // A long wait keeps the tick from acting: it only logs that it ran.
    if (g_aActions.empty())
        tStressTestInitActions();
    g_bStressTestsRunning = true;
    g_nStressTestWaitMs = 1000000000;
    g_bLoadAllInProgress = true;
    Tick();
    EXPECT_EQ(Log().find("StressTestTick["), std::string::npos);
    // The same tick with only this flag changed does log, so the silence before came from the load
    // and not from some other setting.
    g_bLoadAllInProgress = false;
    Tick();
    EXPECT_NE(Log().find("StressTestTick["), std::string::npos);
    g_bStressTestsRunning = false;
    g_nStressTestWaitMs = -1;
}

TEST_F(FrameFixture, CancelledCloseKeepsTheWindowAndRestartsTheFrameTimer)
{
    // Unsaved changes are what makes the close ask; the answer Cancel then stops it.
    OpenDoc()->SetDirty();
    int nAsked = 0;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) {
        ++nAsked;
        return int(wxCANCEL);
    });
    // The user's click on close: a slow build can take longer than the
    // frame's active time to get here, and the timer would then rightly
    // slow down to the backup's countdown.
    m_pFrame->NoteUserActivity();
    m_pFrame->Close(false);
    qtest::PumpEvents(30);
    EXPECT_EQ(nAsked, 1);
    ASSERT_EQ(tFrameWindow(), m_pFrame);
    EXPECT_FALSE(m_pFrame->m_bClosing);
    EXPECT_TRUE(m_pFrame->m_FrameTimer.IsRunning());
    EXPECT_EQ(m_pFrame->m_FrameTimer.GetInterval(), CFrameWindow::FrameTimerInterval());
    EXPECT_NE(Log().find("OnCloseWindow: Cancelled"), std::string::npos);
    EXPECT_EQ(g_App.GetCurrentDoc(), m_pDoc);
    StopTimers();

    // Backups go on afterwards.
    tcLocStringOverride backupMade("BACKUP_CREATED_SUCCESSFULLY", L"Backup made");
    g_Options.m_nAutomaticBackupInterval = 60;
    // A backup made after the cancelled close shows that the frame does not remain in a
    // half-closed state.
    Tick(60000);
    EXPECT_EQ(Field(0), "Backup made");
}

TEST_F(FrameFixture, AStressRunOutlivesACancelledCloseAndEndsWithOneThatGoesAhead)
{
    if (!tIsStressTestBuild())
        GTEST_SKIP() << "built without the stress tests";
    if (g_aActions.empty())
        tStressTestInitActions();
    const bool bWasEnabled = g_bStressTestsEnabled;
    g_bStressTestsEnabled = true;
    g_bStressTestsRunning = true;
    OpenDoc()->SetDirty();
    // Filled in by the answerer, so it holds the state at the moment of the question: the run must
    // not be stopped before the user has answered.
    bool bRunningWhenAsked = false;
    // Captured by reference, so changing it below changes what the same answerer returns the
    // second time.
    int nAnswer = wxCANCEL;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) {
        bRunningWhenAsked = g_bStressTestsRunning;
        return nAnswer;
    });
    m_pFrame->Close(false);
    qtest::PumpEvents(30);
    ASSERT_EQ(tFrameWindow(), m_pFrame);
    EXPECT_TRUE(bRunningWhenAsked);
    EXPECT_TRUE(g_bStressTestsRunning);

    // Not saved: the close goes ahead and the run ends with it.
    nAnswer = wxNO;
    bRunningWhenAsked = false;
    m_pFrame->Close(false);
    // The closed frame is not destroyed on the spot but left for deletion; this carries it out, so
    // that the window pointer can be checked.
    qframe::tDeletePending();
    EXPECT_TRUE(bRunningWhenAsked);
    EXPECT_EQ(tFrameWindow(), nullptr);
    EXPECT_FALSE(g_bStressTestsRunning);
    g_bStressTestsRunning = false;
    g_bStressTestsEnabled = bWasEnabled;
}

TEST_F(FrameFixture, CloseWritesWindowGeometryAndDestroysTheFrame)
{
    m_pFrame->SetSize(30, 40, 500, 300);
    qtest::PumpEvents(30);
    // Read back from the frame instead of repeating the numbers given to SetSize, as the window
    // system may place or size the window differently.
    const wxPoint pos = m_pFrame->GetPosition();
    const wxSize size = m_pFrame->GetSize();
    m_pFrame->Close(false);
    qframe::tDeletePending();
    EXPECT_EQ(tFrameWindow(), nullptr);
    g_pConfig->SetPath("/Window");
    EXPECT_EQ(g_pConfig->ReadLong("x", -1), pos.x);
    EXPECT_EQ(g_pConfig->ReadLong("y", -1), pos.y);
    EXPECT_EQ(g_pConfig->ReadLong("width", -1), size.x);
    EXPECT_EQ(g_pConfig->ReadLong("height", -1), size.y);
    // Each default is the opposite of the expected value, so a missing key fails the check instead
    // of passing by its default.
    EXPECT_FALSE(g_pConfig->ReadBool("maximized", true));
    EXPECT_TRUE(g_pConfig->ReadBool("StatusBar", false));
    // The current path is state of the shared configuration object; later relative keys would
    // otherwise be looked up under /Window.
    g_pConfig->SetPath("/");
    // Written to the file, not only held in memory.
    EXPECT_NE(qtest::ReadFile(m_sDir + "/settings.ini").find("maximized=0"), std::string::npos);
}

TEST_F(FrameFixture, ClosingAMaximisedFrameKeepsTheStoredRectangle)
{
    // Values no real frame would have, so that any write of the frame's own rectangle on closing
    // shows up.
    g_pConfig->Write("/Window/x", 1);
    g_pConfig->Write("/Window/y", 2);
    g_pConfig->Write("/Window/width", 3);
    g_pConfig->Write("/Window/height", 4);
    m_pFrame->m_bMaximized = true;
    m_pFrame->Close(false);
    qframe::tDeletePending();
    EXPECT_EQ(tFrameWindow(), nullptr);
    EXPECT_EQ(g_pConfig->ReadLong("/Window/x", -1), 1);
    EXPECT_EQ(g_pConfig->ReadLong("/Window/y", -1), 2);
    EXPECT_EQ(g_pConfig->ReadLong("/Window/width", -1), 3);
    EXPECT_EQ(g_pConfig->ReadLong("/Window/height", -1), 4);
    EXPECT_TRUE(g_pConfig->ReadBool("/Window/maximized", false));
}

namespace
{
// Sends the drop event straight to the frame. The handlers run inside ProcessWindowEvent, so their
// results can be checked as soon as this returns.
void Drop(CFrameWindow* pFrame, const std::vector<std::string>& aFiles)
{
    wxString* asFiles = new wxString[aFiles.size()];
    for (size_t i = 0; i < aFiles.size(); ++i)
        asFiles[i] = wxString::FromUTF8(aFiles[i]);
    // The event owns the array.
    wxDropFilesEvent event(wxEVT_DROP_FILES, int(aFiles.size()), asFiles);
    event.SetEventObject(pFrame);
    pFrame->ProcessWindowEvent(event);
}
}

TEST_F(FrameFixture, ThreeDroppedFilesOpenOnlyTheFirst)
{
    // The first file cannot be read: its error is logged, not shown.
    tPromptSetNoUserInteraction(true);
    // None of these files is written first. An attempt to open one leaves its name in the log,
    // which is how the test tells the first file from the two that are ignored.
    Drop(m_pFrame, {m_sDir + "/first.xyz", m_sDir + "/second.xyz", m_sDir + "/third.xyz"});
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("OnDropFiles"), std::string::npos);
    EXPECT_NE(sLog.find("first.xyz"), std::string::npos) << sLog;
    EXPECT_EQ(sLog.find("second.xyz"), std::string::npos) << sLog;
    EXPECT_EQ(sLog.find("third.xyz"), std::string::npos) << sLog;
}

TEST_F(FrameFixture, DroppedScriptInCapitalsAsksBeforeItRuns)
{
    g_LocEngine.SetLocString("GENERIC_CONFIRM_DANGEROUS", L"Dangerous?");
    g_LocEngine.SetLocString("MESSAGETITLE_WARNING", L"Warning");
    const std::string sScript = m_sDir + "/tool.LUA";
    const std::string sMarker = m_sDir + "/ran.txt";
    // The script leaves a marker file when it runs, so its execution is seen from its effect and
    // not only from the log. The value returned by main shows up in the log as well.
    qtest::WriteFile(sScript, "function main() local f = io.open('" + sMarker +
                                  "', 'w') f:write('x') f:close() return 'done' end\n");
    std::wstring sText, sTitle;
    long nStyle = 0;
    int nAnswer = wxNO;
    tPromptSetAnswerer([&](const std::wstring& t, const std::wstring& ti, long s, int) {
        sText = t;
        sTitle = ti;
        nStyle = s;
        return nAnswer;
    });
    Drop(m_pFrame, {sScript});
    EXPECT_EQ(sText, L"Dangerous?\n\n" + tFromUTF8(sScript));
    EXPECT_EQ(sTitle, L"Warning");
    // No is the preselected button, so pressing Enter without reading does not run the script.
    EXPECT_TRUE(nStyle & wxNO_DEFAULT);
    EXPECT_TRUE(qtest::ReadFile(sMarker).empty());
    EXPECT_EQ(Log().find("[DropFile]LuaExec:"), std::string::npos);

    // The same file and the same answerer, now with Yes: only the answer decides whether the
    // script runs.
    nAnswer = wxYES;
    Drop(m_pFrame, {sScript});
    EXPECT_EQ(qtest::ReadFile(sMarker), "x");
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("[DropFile]LuaExec:" + sScript + "{}"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("Script returned: done"), std::string::npos) << sLog;
}

TEST_F(FrameFixture, DroppedScriptIsNotRunWithoutUserInteraction)
{
    const std::string sScript = m_sDir + "/tool.lua";
    const std::string sMarker = m_sDir + "/ran.txt";
    // The marker is written at the top level and not in a main function, so merely loading the
    // script would already leave it behind.
    qtest::WriteFile(sScript, "local f = io.open('" + sMarker + "', 'w') f:write('x') f:close()\n");
    int nAsked = 0;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) {
        ++nAsked;
        // The answer would be Yes, so if the question were asked at all the script would run; the
        // count of 0 shows that it is not asked.
        return int(wxYES);
    });
    tPromptSetNoUserInteraction(true);
    Drop(m_pFrame, {sScript});
    EXPECT_EQ(nAsked, 0);
    EXPECT_TRUE(qtest::ReadFile(sMarker).empty());
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("[DropFile]Not running the Lua script without user interaction:" + sScript),
              std::string::npos)
        << sLog;
    EXPECT_EQ(sLog.find("LuaExec"), std::string::npos);
}

TEST_F(FrameFixture, KeyHookPassesTheKeyOnToTheFocusedControl)
{
    static int s_nSeen = 0;
    struct tcWindow : qtest::tcSectionFaceDouble
    {
        bool OnEscapeKey(wxKeyEvent&) override
        {
            ++s_nSeen;
            return true;
        }
    };
    // Outlives the test, as the frame may still ask for it at tear-down.
    static tcWindow s_Window;
    m_pFrame->m_pSelectedSection = &s_Window;
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = WXK_ESCAPE;
    event.SetEventObject(m_pFrame);
    m_pFrame->OnCharHook(event);
    EXPECT_EQ(s_nSeen, 1);
    // The window reported the Escape key as handled, yet the event is still skipped, and skipping
    // is what lets wxWidgets pass a hooked key on to the focused control.
    EXPECT_TRUE(event.GetSkipped());
}
