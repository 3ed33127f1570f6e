// The status bar's document summary and the timers' power modes.
#include "../../support/vkFrameFixture.h"

#include "../../support/DocTestSupport.h"

#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "foundation/vkAppContext.h"
#include "settings/vkOptions.h"
#include "commands/vkStartupSettings.h"
#include "services/vkLogsFolder.h"
#include "shell/vkAppEvents.h"
#include "services/vkFrameCommands.h"

#include <wx/statusbr.h>

#include <map>
#include <string>

TEST(StatusBar2, SummaryFollowsServerDocumentDatabaseAndWordCount)
{
    using tcStats = std::map<std::wstring, std::wstring>;
    struct tsCase
    {
        const char* sWhat;
        // In order: server text, whether a document is open, entry count, IO flags, IO tag,
        // statistics, whether words are shown, and the word count. The expected texts join the
        // non-empty parts with " | ". The database part needs flag 0x100, a tag of "cached" or
        // "odbc" and at least one entry.
        tsStatusBar2Input in;
        const wchar_t* sExpected;
    } aCases[] = {
        {"cached database, the documented example",
         {L"", true, 1000, 0x100, L"cached", tcStats{{L"numloaded", L"450"}, {L"numcheckouts", L"3"}}, true, L"1200"},
         L"Words: 1200 | DBCache: 45% (450/1000) Checkouts:3"},
        {"plain database with a server",
         {L"Server Running (Port 8080)", true, 3, 0x101, L"odbc",
          tcStats{{L"numloaded", L"1"}, {L"numcheckouts", L"0"}}, true, L""},
         L"Server Running (Port 8080) | NO CACHE. 33% (1/3) Checkouts:0"},
        {"database without entries shows no database text",
         {L"", true, 0, 0x100, L"cached", tcStats{{L"numloaded", L"0"}}, true, L"7"}, L"Words: 7"},
        {"missing statistics count as 0 and as empty text",
         {L"", true, 8, 0x100, L"cached", tcStats{}, false, L"5"}, L"DBCache: 0% (0/8) Checkouts:"},
        {"word count off never shows words",
         {L"Server Running", true, 10, 0x1, L"kelvoni", tcStats{}, false, L"99"}, L"Server Running"},
        {"native file: word count and server only",
         {L"Server Running", true, 10, 0x1, L"kelvoni", tcStats{{L"numloaded", L"4"}}, true, L"99"},
         L"Words: 99 | Server Running"},
        {"check-out type that is no database",
         {L"", true, 10, 0x100, L"served", tcStats{{L"numloaded", L"4"}}, true, L""}, L""},
        {"database flag missing", {L"", true, 10, 0x1, L"cached", tcStats{{L"numloaded", L"4"}}, true, L""}, L""},
        {"no document", {L"", false, 0, 0, L"", tcStats{}, true, L""}, L""},
        {"percent is cut, not rounded",
         {L"", true, 3, 0x100, L"cached", tcStats{{L"numloaded", L"2"}, {L"numcheckouts", L"12"}}, true, L""},
         L"DBCache: 66% (2/3) Checkouts:12"},
    };
    // The streamed description names the failing row, since all rows share this one expectation.
    for (const auto& c : aCases)
        EXPECT_EQ(tBuildStatusBar2Text(c.in), c.sExpected) << c.sWhat;
}

TEST(PowerMode, IntervalsOfBothModesAndADevelopmentRun)
{
    struct tsCase
    {
        bool bLowPower;
        bool bDevelopment;
        // A development run changes only the frame interval, and only in normal mode: 50 instead
        // of 100. In low power both kinds of run expect the same three values.
        int nUserIdle, nFrame, nEdit;
    } aCases[] = {
        {false, false, 250, 100, 100},
        {false, true, 250, 50, 100},
        {true, false, 500, 250, 500},
        {true, true, 500, 250, 500},
    };
    for (const auto& c : aCases)
    {
        tsTimerIntervals t = tGetTimerIntervals(c.bLowPower, c.bDevelopment);
        EXPECT_EQ(t.nUserIdle, c.nUserIdle) << c.bLowPower << c.bDevelopment;
        EXPECT_EQ(t.nFrame, c.nFrame) << c.bLowPower << c.bDevelopment;
        EXPECT_EQ(t.nEditEvents, c.nEdit) << c.bLowPower << c.bDevelopment;
    }
}

TEST_F(tcFrameTest, TimersTakeTheIntervalsOfThePowerMode)
{
    CFrameWindow* pFrame = OpenFrame();
    // Asked of the running program instead of fixed, because the expected frame interval depends
    // on where the test binary runs.
    const bool bDev = tIsRunningOutsideAppBundle();
    // Ends with a second normal pass to show that the timers also return from the low power
    // intervals.
    for (bool bLow : {false, true, false})
    {
        // The mode is passed through this global, so it has to be set before ApplyPowerMode is
        // called.
        g_bLowPowerMode = bLow;
        pFrame->ApplyPowerMode();
        tsTimerIntervals t = tGetTimerIntervals(bLow, bDev);
        EXPECT_EQ(pFrame->m_UserIdleTimer.GetInterval(), t.nUserIdle);
        EXPECT_EQ(pFrame->m_FrameTimer.GetInterval(), t.nFrame);
        EXPECT_EQ(pFrame->m_TimerQ.GetInterval(), t.nEditEvents);
        // Applying a mode must leave the timer repeating and all three ids unchanged, as a new
        // interval alone would not show a timer that now fires once or under another id.
        EXPECT_FALSE(pFrame->m_FrameTimer.IsOneShot());
        EXPECT_EQ(pFrame->m_FrameTimer.GetId(), ID_TIMER_FRAME);
        EXPECT_EQ(pFrame->m_UserIdleTimer.GetId(), ID_TIMER_USER_IDLE);
        EXPECT_EQ(pFrame->m_TimerQ.GetId(), ID_TIMER_EDIT_EVENTS);
    }
    g_bLowPowerMode = false;
}

TEST_F(tcFrameTest, FieldTwoShowsTheWordCountWithoutADocument)
{
    CFrameWindow* pFrame = OpenFrame("[UserInterface]\nShowWordCount=1\n");
    pFrame->m_sWordCount = L"42";
    pFrame->UpdateStatusBar2();
    EXPECT_EQ(pFrame->GetStatusBar()->GetStatusText(2), "Words: 42");
    // With the option still on, an empty count has to clear the field, not leave the old number or
    // a bare "Words: " label.
    pFrame->m_sWordCount.clear();
    pFrame->UpdateStatusBar2();
    EXPECT_EQ(pFrame->GetStatusBar()->GetStatusText(2), "");
}

namespace
{
// An IO that reports fixed status values.
class CFakeStatusIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return "fake"; }
    // Hands out whatever the test put into the public m_Stats, so the numbers in the status text
    // are known beforehand.
    void GetStatusInfo(tcIOStatusInfo& info) override { info = m_Stats; }
    tcIOStatusInfo m_Stats;
};
}

TEST_F(tcFrameTest, FieldTwoReadsTheCurrentDocumentAndIO)
{
    CFrameWindow* pFrame = OpenFrame("[UserInterface]\nShowWordCount=1\n");
    tDeclareStartupSettings(*tGetOptions());
    qdoc::tcTestDoc d(false);
    tcNode* pSection = d.doc.AllocateElementByID(2, true, false);
    d.pRoot->AddChildLast(pSection);
    tcIORegistry registry;
    // The global pointer is swapped for a local registry, so the types registered below never
    // enter the program's own one. The old pointer has to be back before the local registry goes
    // out of scope.
    tcIORegistry* pOldRegistry = g_pIORegistry;
    g_pIORegistry = &registry;
    struct tsType
    {
        unsigned char nByte;
        int nFlags;
        // The first two types carry the database flag 0x100 and differ by tag, which selects
        // "DBCache:" or "NO CACHE.". The third lacks the flag, so its row expects the word count
        // alone.
        const wchar_t* sTag;
    } aTypes[] = {{1, 0x100, L"cached"}, {2, 0x100, L"odbc"}, {3, 0x1 | 0x10, L"kelvoni"}};
    for (const auto& t : aTypes)
    {
        _tGUID guid{};
        // The first byte is all that tells the types apart; the cases below build the same GUID
        // from nType to select one.
        guid.m_aBytes[0] = t.nByte;
        registry.RegisterIO(guid, t.nFlags, t.sTag, t.sTag, [] { return static_cast<tcIO*>(new CFakeStatusIO); },
                            [](std::wstring&) { return false; });
    }
    CFakeStatusIO io;
    io.m_Stats = {{L"numloaded", L"1"}, {L"numcheckouts", L"2"}};
    // Document and IO are set as the application's current ones because UpdateStatusBar2 takes no
    // arguments.
    g_App.AppSetDoc(&d.doc);
    g_App.AppSetIO(&io);
    pFrame->m_sWordCount = L"12";
    struct tsCase
    {
        unsigned char nType;
        // The total of entries the document should hold for this row, not a number to add. With
        // numloaded at 1, four entries give 1 * 100 / 4 = 25%.
        int nEntries;
        const char* sExpected;
    } aCases[] = {
        {1, 0, "Words: 12"},
        {1, 4, "Words: 12 | DBCache: 25% (1/4) Checkouts:2"},
        {2, 4, "Words: 12 | NO CACHE. 25% (1/4) Checkouts:2"},
        {3, 4, "Words: 12"},
    };
    // Counts over all rows, so entries are only ever added: the second row adds four and the later
    // ones none. A row with a smaller nEntries than the one before it would still see the larger
    // document.
    int nAdded = 0;
    for (const auto& c : aCases)
    {
        for (; nAdded < c.nEntries; ++nAdded)
            pSection->AddChildLast(d.Entry(L"a"));
        _tGUID guid{};
        guid.m_aBytes[0] = c.nType;
        // The same IO object changes its type from row to row while its statistics stay, so any
        // difference in the text comes from the type or the entry count.
        io.SetDatasourceType(guid);
        pFrame->UpdateStatusBar2();
        // The cast makes the type print as a number; an unsigned char would be streamed as a
        // character.
        EXPECT_EQ(pFrame->GetStatusBar()->GetStatusText(2), c.sExpected) << int(c.nType) << "/" << c.nEntries;
    }
    // The application must let go of io and the document before these locals are destroyed at the
    // end of the test.
    g_App.AppSetIO(nullptr);
    g_App.AppSetDoc(nullptr);
    g_pIORegistry = pOldRegistry;
}
