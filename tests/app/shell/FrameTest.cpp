// The main frame itself: construction and destruction, its named
// interfaces, the frame services and the markup-shortcut defaults.
#include "../../support/vkFrameFixture.h"

#include "foundation/vkPaths.h"
#include "io/vkIO.h"
#include "menus/StartPage.h"
#include "preview/vkHtmlProvider.h"
#include "foundation/vkAppContext.h"
#include "scripting/vkInterfaces.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkUser.h"
#include "services/vkFrameCommands.h"

#include <wx/menu.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <chrono>
#include <vector>


// Looks at the frame from outside before, during and after its life, then compares the log of the
// whole run with the expected order of steps.
TEST_F(tcFrameTest, ConstructionAndDestructionRunInTheirOrder)
{
    // These also fail if an earlier test has left its frame behind.
    EXPECT_EQ(tFrameWindow(), nullptr);
    EXPECT_EQ(tFrameFace(), nullptr);
    EXPECT_EQ(tFrameParent(), nullptr);
    CFrameWindow* pFrame = OpenFrame();
    EXPECT_EQ(tFrameWindow(), pFrame);
    // The rest of the program reaches the same frame through its face.
    EXPECT_EQ(tFrameFace(), static_cast<tiFrameFace*>(pFrame));
    // The frame has both the face and wxWindow as bases, and their addresses within one object can
    // differ, so the pointer is cast to each type before it is compared.
    EXPECT_EQ(tFrameParent(), static_cast<wxWindow*>(pFrame));
    EXPECT_EQ(tFrameFace()->GetMRU(), pFrame->m_pMRU);
    EXPECT_EQ(pFrame->GetId(), 500);
    EXPECT_EQ(pFrame->GetName(), "frame");
    EXPECT_EQ(tcInterfaceRegistry::FindNamedInterface("frame"), pFrame->m_pFrameInterface);
    EXPECT_TRUE(pFrame->m_FrameTimer.IsRunning());
    // Without a database or server document and without pending edits
    // these two have nothing to do.
    EXPECT_FALSE(pFrame->m_UserIdleTimer.IsRunning());
    EXPECT_FALSE(pFrame->m_TimerQ.IsRunning());
    EXPECT_EQ(pFrame->m_nTransientStatusMs, -1);
    EXPECT_EQ(pFrame->m_nRecentItems, 12);
    EXPECT_NE(pFrame->m_pMRU, nullptr);
    EXPECT_NE(pFrame->m_pStartPage, nullptr);
    // pFrame must not be used after this; the checks below go through the global accessors and the
    // registry only.
    CloseFrame();
    EXPECT_EQ(tFrameWindow(), nullptr);
    EXPECT_EQ(tFrameFace(), nullptr);
    EXPECT_EQ(tcInterfaceRegistry::FindNamedInterface("frame"), nullptr);
    // Without a frame, posting and the idle loop do nothing.
    tPostUICommand(ID_VIEW_STATUSBAR);
    tFakeIdleProcessMessageLoop(50);

    // The entries from "~CFrameWindow" on belong to the destructor. Timers, tool plug-ins and
    // events are let go before the windows are destroyed, so that none of them can call into a
    // window that is gone.
    tExpectInOrder(Log(), {"InitTime[MRU]:", "InitTime[Menu]:", "Load time CREATE SECTION WINDOWS: ",
                           "InitTime[OnDocumentChanged]:", "InitTime[UpdateTitle]:", "InitTime[StatusBar]:",
                           "InitTime[StartTimer]:", "<Frm:ShowStartPage>", "[Frm:CreateStartPage]",
                           "[Frm:ShowStartPage:Done]", "InitTime[StartPage]:", "<Frm:DragAcceptFiles>",
                           "<Frm:RegisterEvents>", "<Frm:RegisterToolPlugins>", "InitTime[RegisterToolPlugins]:",
                           "<Frm:StartWinTimers>", "InitTime[FRAME_CTOR]:", "<Frm:/CTOR>", "~CFrameWindow",
                           "UnregisterFrameInterface", "StopTimers", "UnregisterToolPlugins", "UnregisterEvents",
                           "DestroyWindows", "CloseDoc", "DeleteMRU"});
}

// The counts are compared with those taken before the frame opened, since other code may have
// handlers of its own. A handler left behind would be called for a destroyed frame.
TEST_F(tcFrameTest, FrameFollowsTheCoreEventsWhileItLives)
{
    unsigned nBefore = Evt_CreateDoc.GetNumHandlers();
    unsigned nUserBefore = Evt_UserLogon.GetNumHandlers();
    OpenFrame();
    EXPECT_EQ(Evt_CreateDoc.GetNumHandlers(), nBefore + 1);
    EXPECT_EQ(Evt_UserLogon.GetNumHandlers(), nUserBefore + 1);
    CloseFrame();
    EXPECT_EQ(Evt_CreateDoc.GetNumHandlers(), nBefore);
    EXPECT_EQ(Evt_UserLogon.GetNumHandlers(), nUserBefore);
}

TEST_F(tcFrameTest, MenuBarHasTheNineMenusQuitAndAbout)
{
    CFrameWindow* pFrame = OpenFrame();
    wxMenuBar* pBar = pFrame->GetMenuBar();
    ASSERT_NE(pBar, nullptr);
    // Asserted, because the loop and the two pointer checks below index the bar up to 8.
    ASSERT_EQ(pBar->GetMenuCount(), 9u);
    EXPECT_EQ(pBar->GetMenu(0), pFrame->m_pMenuFile);
    EXPECT_EQ(pBar->GetMenu(8), pFrame->m_pMenuHelp);
    const char* asTitles[] = {"&File", "&Edit", "&View", "E&ntry", "&Database", "F&ormat", "&Tools", "Tabs", "&Help"};
    // The labels are compared with their mnemonic marks, so a changed shortcut letter fails too.
    for (unsigned i = 0; i < 9; ++i)
        EXPECT_EQ(pBar->GetMenuLabel(i), asTitles[i]) << i;
    EXPECT_EQ(pFrame->m_pMenuHelp->FindItem(ID_HELP_ABOUT)->GetItemLabel(), "&About " + g_sAppName + "...");
    EXPECT_NE(pFrame->m_pMenuFile->FindItem(ID_QUIT), nullptr);
    EXPECT_NE(pFrame->m_pMenuHelp->FindItem(ID_HELP_ABOUT), nullptr);
    // Shown above the client area.
    qtest::PumpUntil([&] { return pBar->IsShown(); }, 5000);
    // Checked again because the wait also ends when its five seconds run out.
    EXPECT_TRUE(pBar->IsShown());
    EXPECT_GT(pBar->GetSize().GetHeight(), 0);
}

// The rows run in order on one frame, and the last column is the text in field 0 after the call. A
// refused call must therefore leave "two" from the second row. The name has to match exactly:
// other case or a trailing blank is refused. A call without arguments is accepted but changes
// nothing.
TEST_F(tcFrameTest, SetStatusTextIsTheOneMethodOfTheFrameInterface)
{
    CFrameWindow* pFrame = OpenFrame();
    ASSERT_NE(pFrame->GetStatusBar(), nullptr);
    ASSERT_EQ(pFrame->GetStatusBar()->GetFieldsCount(), 3);
    // Fields 1 and 2 have fixed widths.
    EXPECT_EQ(pFrame->GetStatusBar()->GetStatusWidth(1), 90);
    EXPECT_EQ(pFrame->GetStatusBar()->GetStatusWidth(2), 300);
    struct tsCase
    {
        const char* sMethod;
        std::vector<std::wstring> asArgs;
        bool bResult;
        const char* sField0;
    } aCases[] = {
        {"SetStatusText", {L"hello"}, true, "hello"},
        {"SetStatusText", {L"two", L"args"}, true, "two"},
        {"settatustext", {L"lower"}, false, "two"},
        {"setstatustext", {L"lower"}, false, "two"},
        {"SetStatusText ", {L"blank"}, false, "two"},
        {"SetStatusText", {}, true, "two"},
        {"Other", {L"x"}, false, "two"},
    };
    for (const auto& c : aCases)
    {
        EXPECT_EQ(tcInterfaceRegistry::ICallMethodInNamedInterface("frame", c.sMethod, c.asArgs), c.bResult)
            << c.sMethod;
        EXPECT_EQ(pFrame->GetStatusBar()->GetStatusText(0), c.sField0) << c.sMethod;
    }
}

// GetStatusBar answers null here, so each of these calls has to cope with a missing bar.
TEST_F(tcFrameTest, WithoutTheStatusBarSettingThereIsNoBarAndUpdatesAreIgnored)
{
    CFrameWindow* pFrame = OpenFrame("[Window]\nStatusBar=0\n");
    EXPECT_FALSE(pFrame->m_bShowStatusBar);
    EXPECT_EQ(pFrame->GetStatusBar(), nullptr);
    pFrame->SetStatusTextSafe(L"x", 0);
    pFrame->SetStatusTextSafe(nullptr, 2);
    pFrame->UpdateStatusBar2();
    // The method is still known without a bar, so the call counts as answered although nothing is
    // shown.
    EXPECT_TRUE(tcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {L"x"}));
    EXPECT_EQ(pFrame->GetStatusBar(), nullptr);
}

// The bar has the fields 0 to 2, so 3 and -1 miss it by one on either side. Field 1 first gets
// "one", and the null text then empties it.
TEST_F(tcFrameTest, StatusFieldsOutsideTheBarAreIgnored)
{
    CFrameWindow* pFrame = OpenFrame();
    pFrame->SetStatusTextSafe(L"one", 1);
    pFrame->SetStatusTextSafe(L"three", 3);
    pFrame->SetStatusTextSafe(L"minus", -1);
    pFrame->SetStatusTextSafe(nullptr, 1);
    EXPECT_EQ(pFrame->GetStatusBar()->GetStatusText(1), "");
}

namespace
{
// Records the reports instead of showing them; answers as told.
class tcRecordingProgress : public tcProgressDialog
{
public:
    // The result goes back to the caller through the interface under test: true to go on, false
    // for a cancelled load.
    bool Update(unsigned uValue, const std::wstring& sMessage) override
    {
        m_auValues.push_back(uValue);
        m_asMessages.push_back(sMessage);
        return m_bAnswer;
    }
    // Both lists grow by one in each call, so equal indexes belong to the same report.
    std::vector<unsigned> m_auValues;
    std::vector<std::wstring> m_asMessages;
    bool m_bAnswer = true;
};
}

TEST_F(tcFrameTest, ProgressReportsMoveTheDialogToTheLoadingMilestone)
{
    tcRecordingProgress progress;
    // Works on the recording dialog through a pointer, so the dialog is declared first and
    // outlives it.
    tcInterfaceFrameProgressTest report(&progress);
    // Only the first argument becomes the message; the second appears nowhere in the record.
    EXPECT_TRUE(report.ICallMethod("UpdateProgress", {L"Reading entries", L"ignored"}));
    progress.m_bAnswer = false;
    // The dialog's refusal is handed on as the result.
    EXPECT_FALSE(report.ICallMethod("UpdateProgress", {L"cancelled"}));
    // Unknown methods, a near name and no argument are not reports.
    EXPECT_TRUE(report.ICallMethod("UpdateProgres", {L"x"}));
    // The dialog still answers false at this point, so a true result shows that it was not asked
    // at all.
    EXPECT_TRUE(report.ICallMethod("updateprogress", {L"x"}));
    EXPECT_TRUE(report.ICallMethod("UpdateProgress", {}));
    // Two of the five calls reached the dialog, both with the same fixed value of 40.
    EXPECT_EQ(progress.m_auValues, (std::vector<unsigned>{40, 40}));
    EXPECT_EQ(progress.m_asMessages, (std::vector<std::wstring>{L"Reading entries", L"cancelled"}));
}

// Without a dialog nobody can cancel, so each call answers true, whatever its method name or
// arguments.
TEST_F(tcFrameTest, ProgressReportsNeverStopALoad)
{
    tcInterfaceFrameProgressTest noDialog(nullptr);
    EXPECT_TRUE(noDialog.ICallMethod("UpdateProgress", {L"loading"}));
    EXPECT_TRUE(noDialog.ICallMethod("UpdateProgress", {}));
    EXPECT_TRUE(noDialog.ICallMethod("Anything", {L"x"}));
}

// The maps are keyed by document pointer, and the null key holds the defaults.
TEST_F(tcFrameTest, MarkupShortcutDefaultsSitUnderTheNullDocument)
{
    OpenFrame();
    ASSERT_TRUE(g_MarkupShortcutMaps.count(nullptr));
    const tsMarkupShortcutMap& map = *g_MarkupShortcutMaps[nullptr];
    EXPECT_EQ(map.size(), 6u);
    struct tsCase
    {
        int nKey;
        const wchar_t* sMarkup;
    } aCases[] = {{66, L"%b"}, {73, L"%i"}, {85, L"%u"}, {2, L"%b"}, {9, L"%i"}, {21, L"%u"}};
    for (const auto& c : aCases)
    {
        tsMarkupShortcut key;
        key.bControl = true;
        key.nKeyCode = c.nKey;
        auto it = map.find(key);
        ASSERT_NE(it, map.end()) << c.nKey;
        // Both halves of the pair, the text before and the text after, are the same markup.
        EXPECT_EQ(it->second.first, c.sMarkup);
        EXPECT_EQ(it->second.second, c.sMarkup);
        // Shift is part of the key, so the same letter with Control and Shift is a different
        // shortcut and has no default.
        key.bShift = true;
        EXPECT_EQ(map.count(key), 0u) << c.nKey;
    }
}

TEST_F(tcFrameTest, DeletingADocumentThatIsNotCurrentLeavesTheFrame)
{
    CFrameWindow* pFrame = OpenFrame();
    // The address is only a key and points to no document. It works as long as OnDocumentDeleting
    // compares and looks up the pointer without reading through it.
    auto* pDocKey = reinterpret_cast<tcDocument*>(0x1000);
    g_MarkupShortcutMaps[pDocKey] = new tsMarkupShortcutMap;
    pFrame->OnDocumentDeleting(pDocKey);
    EXPECT_EQ(g_MarkupShortcutMaps.count(pDocKey), 0u);
    // Only the entry of the deleted document goes; the defaults stay for the others.
    EXPECT_TRUE(g_MarkupShortcutMaps.count(nullptr));
    EXPECT_EQ(tFrameWindow(), pFrame);
}

// The constructor has already made the start page, so this call is the second one. It must show
// the same window again, not build another.
TEST_F(tcFrameTest, SecondStartPageReusesTheFirst)
{
    CFrameWindow* pFrame = OpenFrame();
    wxWindow* pFirst = pFrame->m_pStartPage;
    pFrame->ShowStartPage();
    EXPECT_EQ(pFrame->m_pStartPage, pFirst);
    // Without section windows the page fills the client area inside a
    // 32-pixel border.
    EXPECT_EQ(pFirst->GetSize(), pFrame->GetClientSize() - wxSize(64, 64));
    EXPECT_EQ(pFirst->GetPosition(), wxPoint(32, 32));
    EXPECT_TRUE(pFirst->IsShown());
    pFrame->HideStartPage();
    // Hiding keeps the window, and pFirst stays valid.
    EXPECT_FALSE(pFirst->IsShown());
}

// The start page's view is made once the window is up, not while the frame
// is built; a page hidden by then (a document opened at start) gets it when
// it is shown again.
TEST_F(tcFrameTest, TheStartPageViewFollowsTheShownWindow)
{
    // The frame is built here step by step, without OpenFrame, so that the page can be looked at
    // between the constructor and the first turn of the event loop. The settings file has to be
    // there before the constructor runs.
    tCreateSettingsFile(wxString::FromUTF8(m_sDir + "/wqTerm.conf"));
    struct tsCase
    {
        const char* sName;
        bool bHideFirst;
    } aCases[] = {{"shown", false}, {"hidden before the event loop turns", true}};
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        // Kept in the fixture's member so that CloseFrame can take it down at the end of each
        // round.
        m_pFrame = new tcTestFrame("wqTerm", wxPoint(10, 10), wxSize(780, 585));
        auto* pPage = dynamic_cast<CStartPage*>(m_pFrame->m_pStartPage);
        ASSERT_NE(pPage, nullptr);
        EXPECT_EQ(pPage->m_pHTML, nullptr) << "no view inside the constructor";
        m_pFrame->Show();
        if (c.bHideFirst)
            m_pFrame->HideStartPage();
        // Gives the view its chance to appear. For the hidden page it must not be used, which the
        // next check confirms.
        qtest::PumpEvents(50);
        if (c.bHideFirst)
        {
            EXPECT_EQ(pPage->m_pHTML, nullptr);
            m_pFrame->ShowStartPage();
        }
        // The view comes once the window is drawn, which a busy machine
        // takes its time for.
        qtest::PumpUntil([&] { return pPage->m_pHTML != nullptr; }, 10000);
        // Asserted again, since the wait may have ended by its time limit and the next line reads
        // through the pointer.
        ASSERT_NE(pPage->m_pHTML, nullptr);
        EXPECT_EQ(pPage->m_pHTML->GetWindow()->GetParent(), pPage);
        CloseFrame();
    }
}

// The answer may already be true from elsewhere, so the end is compared with the state before and
// not with false. The counter is global, and each increment needs its decrement.
TEST_F(tcFrameTest, NoUserInteractionFollowsTheCounter)
{
    bool bBefore = tNoUserInteraction();
    ++g_nNoUserInteraction;
    EXPECT_TRUE(tNoUserInteraction());
    --g_nNoUserInteraction;
    EXPECT_EQ(tNoUserInteraction(), bBefore);
}

TEST_F(tcFrameTest, FakeIdleLoopRunsTenMillisecondRounds)
{
    OpenFrame();
    using tClock = std::chrono::steady_clock;
    // The quickest of a few tries, so that a busy machine's pause is not
    // taken for a round.
    long long nZero = 1000;
    for (int i = 0; i < 5; ++i)
    {
        auto t0 = tClock::now();
        tFakeIdleProcessMessageLoop(0);
        nZero = std::min<long long>(
            nZero, std::chrono::duration_cast<std::chrono::milliseconds>(tClock::now() - t0).count());
    }
    // A single round would take at least 10 ms, so less than 5 shows that a time of zero runs
    // none.
    EXPECT_LT(nZero, 5);
    auto t0 = tClock::now();
    // 25 ms is not a multiple of the round and is rounded up: after two rounds only 20 ms have
    // passed, so a third one follows and the total is 30.
    tFakeIdleProcessMessageLoop(25);
    auto nThree = std::chrono::duration_cast<std::chrono::milliseconds>(tClock::now() - t0).count();
    // Three rounds of a 10 ms sleep.
    EXPECT_GE(nThree, 30);
    // The upper limit is wide on purpose, as a loaded machine may stretch each sleep.
    EXPECT_LT(nThree, 1000);
}

TEST_F(tcFrameTest, ClampWindowPositionKeepsTheCornerOnScreen)
{
    CFrameWindow* pFrame = OpenFrame();
    // The parent owns the child and destroys it with the frame, so it is not deleted here.
    wxWindow* pChild = new wxWindow(pFrame, wxID_ANY, wxPoint(0, 0), wxSize(30, 20));
    // Each coordinate is raised to 1 on its own if it is smaller: (-20, 300) becomes (1, 300) and
    // (0, -7) becomes (1, 1). Positions from 1 on are left as they are, and the size never
    // changes.
    struct tsCase
    {
        wxPoint in;
        wxPoint out;
    } aCases[] = {
        {{-20, 300}, {1, 300}}, {{5, 0}, {5, 1}}, {{5, 5}, {5, 5}}, {{0, -7}, {1, 1}}, {{1, 1}, {1, 1}},
    };
    for (const auto& c : aCases)
    {
        pChild->Move(c.in);
        tClampWindowPosition(pChild);
        EXPECT_EQ(pChild->GetPosition(), c.out) << c.in.x << "," << c.in.y;
        EXPECT_EQ(pChild->GetSize(), wxSize(30, 20));
    }
    // A null window is accepted and nothing happens.
    tClampWindowPosition(nullptr);
}

TEST(FrameServices, LocalisationEditorSizeFollowsTheFrame)
{
    // The rows fit one rule for width and height alike: take at least 200, then two thirds of it
    // plus 20, cut to a whole number. 900 gives 600 + 20 = 620, 1000 gives 686, 201 gives 154, and
    // 199 counts as 200 and gives 153.
    struct tsCase
    {
        wxSize frame;
        wxSize editor;
    } aCases[] = {
        {{900, 600}, {620, 420}}, {{150, 150}, {153, 153}}, {{200, 200}, {153, 153}},
        {{201, 199}, {154, 153}}, {{0, 1000}, {153, 686}},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tLocalisationEditorSize(c.frame), c.editor) << c.frame.x << "x" << c.frame.y;
    EXPECT_EQ(kAboutBoxWidth, 720);
    EXPECT_EQ(kAboutBoxHeight, 500);
}

TEST(FrameServices, WithoutAFrameTheEditorAnswersItsArgument)
{
    // The answer below holds only without a frame, so one left open by an earlier test stops the
    // test here.
    ASSERT_EQ(tFrameWindow(), nullptr);
    EXPECT_EQ(tOpenLocalisationEditor(1), 1);
    EXPECT_EQ(tOpenLocalisationEditor(0), 0);
}

namespace
{
// An IO whose ability to restore can be switched, so that one object serves all rows of the test
// below.
class tcRestoreIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return "restore"; }
    bool CanRestore() override { return m_bCanRestore; }
    bool m_bCanRestore = false;
};
}

TEST_F(tcFrameTest, RestoreItemNeedsTheRequestAnIOItsRestoreAndTheEditRight)
{
    CFrameWindow* pFrame = OpenFrame();
    // The item is added here so that there is one with this id to enable and to query.
    pFrame->m_pMenuEdit->Append(ID_EDIT_RESTORE, "Restore");
    tcRestoreIO io;
    tcDocument doc;
    doc.CreateDoc(L"Vantor");
    tcUserManager* pUsers = doc.GetUserManager();
    tcUser* pReader = pUsers->AddUser(L"r", L"pw", L"R", L"", nullptr);
    // The reader lacks the right to edit entries, which is the one the restore item depends on.
    pReader->RemovePrivilege(PRIVILEGE_EDIT_ENTRIES);
    // The first row meets every condition and is the only one enabled. Each further row drops one:
    // an IO that can restore, the IO itself, the request, and the edit right.
    struct tsCase
    {
        bool bIO;
        bool bCanRestore;
        bool bAsk;
        bool bReader;
        bool bEnabled;
    } aCases[] = {
        {true, true, true, false, true},   {true, false, true, false, false}, {false, true, true, false, false},
        {true, true, false, false, false}, {true, true, true, true, false},
    };
    g_App.AppSetDoc(&doc);
    for (const auto& c : aCases)
    {
        io.m_bCanRestore = c.bCanRestore;
        g_App.AppSetIO(c.bIO ? &io : nullptr);
        // User management is on only for the reader's row; in the others no user's rights stand in
        // the way.
        pUsers->SetEnabled(c.bReader);
        if (c.bReader)
            pUsers->ForceLogon(pReader);
        // Asks for the opposite first, so that the state checked comes from the second call and is
        // not left over from this or the previous row.
        pFrame->EnableRestoreMenuItem(!c.bAsk);
        pFrame->EnableRestoreMenuItem(c.bAsk);
        EXPECT_EQ(pFrame->GetMenuBar()->IsEnabled(ID_EDIT_RESTORE), c.bEnabled)
            << c.bIO << c.bCanRestore << c.bAsk << c.bReader;
    }
    // The document and the IO are local to this test while the application is global. The logon is
    // undone and both pointers are cleared before the objects go out of scope.
    pUsers->SetEnabled(false);
    pUsers->m_pUser = nullptr;
    g_App.AppSetIO(nullptr);
    g_App.AppSetDoc(nullptr);
}

TEST_F(tcFrameTest, MenuItemLabelAndHelpChangeOnlyAnExistingItem)
{
    CFrameWindow* pFrame = OpenFrame();
    wxMenu* pMenu = pFrame->m_pMenuFile;
    // Not a stock id: the toolkit gives stock items a help text of its own.
    pMenu->Append(ID_FILE_NEW, "&New", "New document");
    // Label and help are replaced together; the item keeps its id and place.
    tSetMenuItemLabelAndHelp(pMenu, ID_FILE_NEW, L"&Fresh", L"Starts afresh");
    EXPECT_EQ(pMenu->GetLabel(ID_FILE_NEW), "&Fresh");
    EXPECT_EQ(pMenu->GetHelpString(ID_FILE_NEW), "Starts afresh");
    // A null help text empties the help and does not leave the old one standing.
    tSetMenuItemLabelAndHelp(pMenu, ID_FILE_NEW, L"&New", nullptr);
    EXPECT_EQ(pMenu->GetLabel(ID_FILE_NEW), "&New");
    EXPECT_EQ(pMenu->GetHelpString(ID_FILE_NEW), "");
    const size_t nItems = pMenu->GetMenuItemCount();
    // An id that is not in the menu and a null menu are both passed over; the unchanged count
    // shows that no item was added for them.
    tSetMenuItemLabelAndHelp(pMenu, 26999, L"none", L"none");
    tSetMenuItemLabelAndHelp(nullptr, ID_FILE_NEW, L"none", L"none");
    EXPECT_EQ(pMenu->GetMenuItemCount(), nItems);
    EXPECT_EQ(pMenu->FindItem(26999), nullptr);
}
