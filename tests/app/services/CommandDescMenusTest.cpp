/*
 * Checks that trees of command descriptions turn into wxWidgets menus and buttons whose events
 * call a method of an interface or a plain function. Building a menu gives items their IDs and
 * enters the calls in a map inside an event handler. The tests push that handler on a frame, send
 * events through it, and read what the recording interface, the function counter or the frame
 * itself has noted. Handlers live on the stack of the test, so each must be popped before its
 * scope ends. Pop-up menus block their caller and are therefore driven by key presses from a
 * timer, while the minibar tests follow the lifetime of a panel and its handler.
 */
#include "../../support/CommandDescTestSupport.h"

#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "gui/vkUIControlMap.h"
#include "settings/vkOptions.h"
#include "settings/vkShortcuts.h"
#include "services/vkCommandDescMenus.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <memory>

namespace
{
// A command's function is a plain pointer that carries no context, so its calls can only be
// counted in a global. SetUp resets it.
int g_nFunctionCalls = 0;
void tCountCall() { ++g_nFunctionCalls; }

tsCommandDesc tCommand(tcInterface* pInterface, const std::string& sMethod, const std::wstring& sTitle)
{
    tsCommandDesc c(pInterface, sMethod);
    c.m_sTitle = sTitle;
    return c;
}

// One item as read back from a built menu.
struct tsItem
{
    wxItemKind eKind;
    wxString sLabel;
    wxString sHelp;
    bool bChecked;
    bool bBitmap;
    bool bSubmenu;
};

std::vector<tsItem> tReadItems(wxMenu* pMenu)
{
    std::vector<tsItem> a;
    // The checked state is asked only of checkable items, because wxWidgets asserts when a plain
    // item is asked for it.
    for (wxMenuItem* p : pMenu->GetMenuItems())
        a.push_back({p->GetKind(), p->GetItemLabel(), p->GetHelp(), p->IsCheckable() && p->IsChecked(),
                     p->GetBitmap().IsOk(), p->GetSubMenu() != nullptr});
    return a;
}

// A shown frame whose own menu handler records what reaches it past the
// pushed handlers.
class CommandMenus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip ends SetUp and keeps the test body from running, but TearDown still runs, which
        // is why it tests m_pFrame for null.
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "Commands", wxPoint(50, 50), wxSize(400, 300));
        // The frame's own binding comes after any pushed handler, so an ID lands in this list only
        // if no pushed handler took the event.
        m_pFrame->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { m_anReachedFrame.push_back(e.GetId()); });
        m_pFrame->Show();
        g_nFunctionCalls = 0;
    }
    void TearDown() override
    {
        // The switch is global, and one of the tests turns it on.
        tPromptSetNoUserInteraction(false);
        if (m_pFrame)
        {
            // wxWidgets wants all pushed handlers off a window before the window is destroyed. The
            // argument false keeps it from deleting them, since the tests own them.
            while (m_pFrame->GetEventHandler() != m_pFrame)
                m_pFrame->PopEventHandler(false);
            m_pFrame->Destroy();
        }
        // Destroying a frame is deferred to idle time, so the event loop has to run once more for
        // it to happen.
        qtest::PumpEvents(30);
    }
    // Posts to the top of the handler chain, as a real menu choice would arrive, and runs the
    // event loop so that the effect is visible on return.
    void Post(int nID)
    {
        wxCommandEvent event(wxEVT_MENU, nID);
        event.SetEventObject(m_pFrame);
        wxPostEvent(m_pFrame->GetEventHandler(), event);
        qtest::PumpEvents(30);
    }

    wxFrame* m_pFrame = nullptr;
    std::vector<int> m_anReachedFrame;
    tcRecordingInterface m_Interface;
};
}

TEST_F(CommandMenus, ATreeBecomesItemsOfEachKind)
{
    const std::string sIcon = qtest::MakeTempDir("icons") + "/Info.png";
    tWritePNG(sIcon, 16);
    std::vector<tsCommandDesc> a;
    a.push_back(tCommand(&m_Interface, "ShowNodeInfo", L"Node Info"));
    a.back().m_Properties[L"description"] = L"Show technical information about node";
    a.back().m_Properties[L"icon"] = wxString::FromUTF8(sIcon).ToStdWstring();
    // It has neither a target nor children, and becomes a separator even though it has a title,
    // which is then dropped.
    tsCommandDesc separator;
    separator.m_sTitle = L"Ignored title";
    a.push_back(separator);
    // The presence of "checked" makes a check item, and its value sets the state: yes and ON count
    // as on, no and 0 as off. The state also shows in the label, as in "[ON] yes".
    for (const wchar_t* sValue : {L"yes", L"ON", L"no", L"0"})
    {
        a.push_back(tCommand(&m_Interface, "Toggle", sValue));
        a.back().m_Properties[L"checked"] = sValue;
    }
    // A command with children becomes a submenu, so its own method is not linked and can't be
    // called.
    tsCommandDesc group = tCommand(&m_Interface, "NeverCalled", L"Group");
    group.m_aChildren.push_back(tCommand(&m_Interface, "Child", L"Child"));
    group.m_aChildren.push_back(tsCommandDesc());
    tsCommandDesc inner;
    inner.m_sTitle = L"Inner";
    inner.m_aChildren.push_back(tCommand(&m_Interface, "Deep", L"Deep"));
    group.m_aChildren.push_back(inner);
    a.push_back(group);
    // An icon that can't be loaded costs a log line and the picture only; the item stays and is
    // linked.
    a.push_back(tCommand(&m_Interface, "Lost", L"Missing icon"));
    a.back().m_Properties[L"icon"] = L"/nonexistent/Lost.png";
    // An empty method gives an item that is shown but has no link, and a warning in the log.
    a.push_back(tCommand(&m_Interface, "", L"Inert"));

    tcEvtHandlerTest handler;
    wxMenu menu;
    const std::string sLog = tCaptureLog([&] { tCreateCommandMenuItems2(&menu, a, &handler); });
    EXPECT_NE(sLog.find("ERROR:WARNING: Image file not found: /nonexistent/Lost.png"), std::string::npos) << sLog;
    EXPECT_EQ(tVisibleWarnings(sLog), std::vector<std::string>{"menu addhandler warning, empty method"});

    const std::vector<tsItem> aItems = tReadItems(&menu);
    // One plain item, one separator, four check items, the group, the item without its icon and
    // the inert one make nine. The children of the group are not counted at this level.
    ASSERT_EQ(aItems.size(), 9u);
    struct
    {
        wxItemKind eKind;
        const char* sLabel;
        const char* sHelp;
        bool bChecked, bBitmap, bSubmenu;
    } aExpected[] = {
        {wxITEM_NORMAL, "Node Info", "Show technical information about node", false, true, false},
        {wxITEM_SEPARATOR, "", "", false, false, false},
        {wxITEM_CHECK, "[ON] yes", "", true, false, false},
        {wxITEM_CHECK, "[ON] ON", "", true, false, false},
        {wxITEM_CHECK, "[OFF] no", "", false, false, false},
        {wxITEM_CHECK, "[OFF] 0", "", false, false, false},
        {wxITEM_NORMAL, "Group ...", "", false, false, true},
        {wxITEM_NORMAL, "Missing icon", "", false, false, false},
        {wxITEM_NORMAL, "Inert", "", false, false, false},
    };
    for (size_t i = 0; i < aItems.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(aItems[i].eKind, aExpected[i].eKind);
        EXPECT_EQ(aItems[i].sLabel, aExpected[i].sLabel);
        EXPECT_EQ(aItems[i].sHelp, aExpected[i].sHelp);
        EXPECT_EQ(aItems[i].bChecked, aExpected[i].bChecked);
        EXPECT_EQ(aItems[i].bBitmap, aExpected[i].bBitmap);
        EXPECT_EQ(aItems[i].bSubmenu, aExpected[i].bSubmenu);
    }
    // Counted from 0: item 0 is Node Info, 1 the separator, 2 to 5 the check items, 6 the group, 7
    // the missing icon and 8 the inert item.
    wxMenu* pGroup = menu.FindItemByPosition(6)->GetSubMenu();
    const std::vector<tsItem> aGroup = tReadItems(pGroup);
    ASSERT_EQ(aGroup.size(), 3u);
    EXPECT_EQ(aGroup[0].sLabel, "Child");
    EXPECT_EQ(aGroup[1].eKind, wxITEM_SEPARATOR);
    EXPECT_EQ(aGroup[2].sLabel, "Inner ...");
    ASSERT_TRUE(aGroup[2].bSubmenu);
    EXPECT_EQ(tReadItems(pGroup->FindItemByPosition(2)->GetSubMenu())[0].sLabel, "Deep");

    // Links: every command item but the inert one; submenus never.
    std::set<std::string> asLinked;
    for (const auto& [nID, call] : handler.m_mapInterfaceCalls)
        asLinked.insert(call.m_sMethod);
    EXPECT_EQ(asLinked, (std::set<std::string>{"ShowNodeInfo", "Toggle", "Child", "Deep", "Lost"}));
    // The set above folds the four Toggle items into one name, so the links are counted as well:
    // four toggles plus ShowNodeInfo, Child, Deep and Lost make eight.
    EXPECT_EQ(handler.m_mapInterfaceCalls.size(), 8u);
    EXPECT_FALSE(handler.m_mapInterfaceCalls.count(menu.FindItemByPosition(6)->GetId()));
    EXPECT_FALSE(handler.m_mapInterfaceCalls.count(menu.FindItemByPosition(8)->GetId()));
}

TEST_F(CommandMenus, PostedMenuEventsReachTheInterfaceWithMethodAndArguments)
{
    std::vector<tsCommandDesc> a;
    a.push_back(tCommand(&m_Interface, "ByString", L"String call"));
    a.back().m_asArgs = {L"12345", L"\u00e9"};
    a.push_back(tCommand(&m_Interface, "ByVariant", L"Variant call"));
    // When both argument lists are filled the variant list decides the kind of call, and the
    // strings are not passed on.
    a.back().m_aVarArgs = {tcVariant(int32_t(7)), tcVariant(L"x")};
    a.back().m_asArgs = {L"not used"};
    a.push_back(tCommand(&m_Interface, "ByVariantEmpty", L"Variant, no arguments"));
    // With no arguments nothing else would show which kind of call is wanted, so this flag asks
    // for the variant one.
    a.back().m_bCallNew = true;
    a.push_back(tCommand(&m_Interface, "NotCalled", L"Function first"));
    // A function takes precedence over the interface method of the same command, so "NotCalled"
    // must not be recorded.
    a.back().m_pfnFunction = tCountCall;
    tsCommandDesc function;
    function.m_sTitle = L"Function only";
    function.m_pfnFunction = tCountCall;
    a.push_back(function);

    tcEvtHandlerTest handler;
    m_pFrame->PushEventHandler(&handler);
    wxMenu menu;
    tCreateCommandMenuItems2(&menu, a, &handler);
    for (size_t i = 0; i < a.size(); ++i)
        Post(menu.FindItemByPosition(i)->GetId());
    m_pFrame->PopEventHandler(false);

    // Five posted events split into three interface calls and two function calls.
    ASSERT_EQ(m_Interface.m_aCalls.size(), 3u);
    const auto& c0 = m_Interface.m_aCalls[0];
    EXPECT_EQ(c0.sMethod, "ByString");
    EXPECT_FALSE(c0.bVariant);
    EXPECT_EQ(c0.asArgs, (std::vector<std::wstring>{L"12345", L"\u00e9"}));
    const auto& c1 = m_Interface.m_aCalls[1];
    EXPECT_EQ(c1.sMethod, "ByVariant");
    EXPECT_TRUE(c1.bVariant);
    ASSERT_EQ(c1.aVarArgs.size(), 2u);
    EXPECT_EQ(c1.aVarArgs[0].GetInt(), 7);
    EXPECT_EQ(c1.aVarArgs[1].GetText(), L"x");
    const auto& c2 = m_Interface.m_aCalls[2];
    EXPECT_EQ(c2.sMethod, "ByVariantEmpty");
    EXPECT_TRUE(c2.bVariant);
    EXPECT_TRUE(c2.aVarArgs.empty());
    // One call comes from the command that also names a method, the other from the one with a
    // function only.
    EXPECT_EQ(g_nFunctionCalls, 2);
    // Handled events stop at the handler.
    EXPECT_TRUE(m_anReachedFrame.empty());
}

TEST_F(CommandMenus, AnUnlinkedIdentifierOrALinkWithoutTargetTravelsOn)
{
    tcEvtHandlerTest handler;
    m_pFrame->PushEventHandler(&handler);
    const int nLinked = wxWindow::NewControlId();
    const int nNoTarget = wxWindow::NewControlId();
    const int nUnlinked = wxWindow::NewControlId();
    // Three ways to have no usable target follow the working link: an interface call with a null
    // interface, a function call with a null function, and an ID that is not linked at all. An
    // event for any of them has to pass through the handler to the frame.
    LinkIDToInterfaceCall(&handler, &m_Interface, nullptr, nLinked, "Linked", {});
    LinkIDToInterfaceCall2(&handler, nullptr, nullptr, nNoTarget, "NoTarget", {tcVariant(true)});
    LinkIDToFunctionCall(&handler, nullptr, nNoTarget + 1000, nullptr);
    for (int nID : {nLinked, nNoTarget, nUnlinked, nNoTarget + 1000})
        Post(nID);
    m_pFrame->PopEventHandler(false);
    // The frame lists the IDs in the order they were posted, with the linked one absent because
    // the handler consumed it.
    EXPECT_EQ(m_anReachedFrame, (std::vector<int>{nNoTarget, nUnlinked, nNoTarget + 1000}));
    ASSERT_EQ(m_Interface.m_aCalls.size(), 1u);
    EXPECT_EQ(m_Interface.m_aCalls[0].sMethod, "Linked");
    // Gives back the IDs that were reserved by NewControlId. The one made by adding 1000 was never
    // reserved, so it is not in this list.
    for (int nID : {nLinked, nNoTarget, nUnlinked})
        wxWindow::UnreserveControlId(nID);
}

TEST_F(CommandMenus, ALinkMadeAgainReplacesTheFirstAndRunsOnce)
{
    tcEvtHandlerTest handler;
    m_pFrame->PushEventHandler(&handler);
    tcRecordingInterface other;
    const int nID = wxWindow::NewControlId();
    // The two links differ in target, method and kind of call, so each check below can tell which
    // one ran.
    LinkIDToInterfaceCall2(&handler, &m_Interface, nullptr, nID, "First", {tcVariant(L"a")});
    LinkIDToInterfaceCall(&handler, &other, nullptr, nID, "Second", {L"b"});
    Post(nID);
    m_pFrame->PopEventHandler(false);
    EXPECT_TRUE(m_Interface.m_aCalls.empty());
    ASSERT_EQ(other.m_aCalls.size(), 1u);
    EXPECT_EQ(other.m_aCalls[0].sMethod, "Second");
    // The kind of call follows the second link, so the variant argument left over from the first
    // has no effect.
    EXPECT_FALSE(other.m_aCalls[0].bVariant);
    EXPECT_EQ(other.m_aCalls[0].asArgs, std::vector<std::wstring>{L"b"});
    // The variant list of the first link stays in the entry.
    ASSERT_EQ(handler.m_mapInterfaceCalls[nID].m_aVarArgs.size(), 1u);
    wxWindow::UnreserveControlId(nID);
}

TEST_F(CommandMenus, TheSameTreeBuiltTwiceGetsItsOwnIdentifiersAndBothWork)
{
    std::vector<tsCommandDesc> a{tCommand(&m_Interface, "Twice", L"Twice")};
    tcEvtHandlerTest handler;
    m_pFrame->PushEventHandler(&handler);
    wxMenu first, second;
    // The IDs are made while a menu is built and not kept in the tree, so one tree can serve
    // several menus on the same handler without their links replacing each other.
    tCreateCommandMenuItems2(&first, a, &handler);
    tCreateCommandMenuItems2(&second, a, &handler);
    const int nFirst = first.FindItemByPosition(0)->GetId();
    const int nSecond = second.FindItemByPosition(0)->GetId();
    EXPECT_NE(nFirst, nSecond);
    Post(nFirst);
    Post(nSecond);
    m_pFrame->PopEventHandler(false);
    EXPECT_EQ(m_Interface.m_aCalls.size(), 2u);
}

TEST_F(CommandMenus, ASubmenuWithoutParentIsReturnedAndWithParentIsAppendedUnderItsTitle)
{
    std::vector<tsCommandDesc> a{tCommand(&m_Interface, "One", L"One"), tCommand(&m_Interface, "Two", L"Two")};
    tcEvtHandlerTest handler;
    // Without a parent menu the caller owns the result, hence the unique_ptr. With a parent, as
    // further down, the parent menu deletes the submenu and the plain pointer must not be deleted.
    std::unique_ptr<wxMenu> pAlone(tCreateCommandSubmenu(nullptr, L"Alone", a, &handler));
    ASSERT_NE(pAlone, nullptr);
    EXPECT_EQ(pAlone->GetTitle(), "Alone");
    // Counting from the end finds the first of the two commands even where wxWidgets puts the
    // title of a menu in as items at its top.
    EXPECT_EQ(pAlone->FindItem("One"), pAlone->FindItemByPosition(pAlone->GetMenuItemCount() - 2)->GetId());

    wxMenu parent;
    wxMenu* pChild = tCreateCommandSubmenu(&parent, L"Tools", a, &handler);
    ASSERT_EQ(parent.GetMenuItemCount(), 1u);
    wxMenuItem* pEntry = parent.FindItemByPosition(0);
    // The title is used as given here, whereas a group inside a tree gets " ..." added to its
    // label.
    EXPECT_EQ(pEntry->GetItemLabel(), "Tools");
    EXPECT_EQ(pEntry->GetHelp(), "");
    EXPECT_EQ(pEntry->GetSubMenu(), pChild);
    const std::vector<tsItem> aItems = tReadItems(pChild);
    ASSERT_EQ(aItems.size(), 2u);
    EXPECT_EQ(aItems[0].sLabel, "One");
    EXPECT_EQ(aItems[1].sLabel, "Two");
    // Two menus with two commands each, all linked in the one handler.
    EXPECT_EQ(handler.m_mapInterfaceCalls.size(), 4u);
}

TEST_F(CommandMenus, APopupMenuWithoutWindowOrUserShowsNothing)
{
    std::vector<tsCommandDesc> a{tCommand(&m_Interface, "Pick", L"Pick")};
    // Neither call may open a menu: it would wait for a choice that nobody makes, and the test
    // would hang.
    PopupMenuHelper(nullptr, a, L"Title");
    tPromptSetNoUserInteraction(true);
    PopupMenuHelper(m_pFrame, a, L"Title");
    EXPECT_EQ(m_pFrame->GetEventHandler(), m_pFrame);
    EXPECT_TRUE(m_Interface.m_aCalls.empty());
}

namespace
{
// Notes that a menu opened.
class tcMenuOpenFilter : public wxEventFilter
{
public:
    // Event_Skip lets the event go on to its normal handling, so watching does not change how the
    // menu behaves.
    int FilterEvent(wxEvent& e) override
    {
        if (e.GetEventType() == wxEVT_MENU_OPEN)
            m_bOpened = true;
        return Event_Skip;
    }
    bool m_bOpened = false;
};

// Presses keys once the next pop-up menu is up (the menu's own loop runs
// timers), however long a busy display takes to show it.
void tPressKeysWhenOpen(std::vector<int> anKeys)
{
    // The timer callback holds a second reference, so the filter outlives this function, which
    // returns before any menu is open. wxWidgets keeps only the raw pointer and does not own it.
    auto pFilter = std::make_shared<tcMenuOpenFilter>();
    wxEvtHandler::AddFilter(pFilter.get());
    // After 20 seconds the keys are sent even if no menu was reported, so the polling comes to an
    // end.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    wxTimer* pTimer = new wxTimer;
    pTimer->Bind(wxEVT_TIMER, [pTimer, pFilter, anKeys, tEnd](wxTimerEvent&) {
        if (!pFilter->m_bOpened && std::chrono::steady_clock::now() < tEnd)
            return;
        // Stopped before the keys are sent, so that a later tick can't send them a second time.
        pTimer->Stop();
        // Must happen while the callback still holds the filter, or wxWidgets would keep a pointer
        // to a deleted object.
        wxEvtHandler::RemoveFilter(pFilter.get());
        wxUIActionSimulator sim;
        for (int nKey : anKeys)
        {
            sim.Char(nKey);
            wxMilliSleep(50);
        }
        // The timer can't be deleted here, because this code runs inside its own event and the
        // lambda belongs to it. CallAfter deletes it once the event is finished.
        wxTheApp->CallAfter([pTimer] { delete pTimer; });
    });
    pTimer->Start(20);
}
}

TEST_F(CommandMenus, APopupMenuClosedByEscapeCallsNothingAndLeavesNoHandler)
{
    std::vector<tsCommandDesc> a{tCommand(&m_Interface, "Pick", L"Pick"), tCommand(&m_Interface, "Other", L"Other")};
    tcDisplayInputLock input;
    ASSERT_TRUE(tWaitFor([&] { return m_pFrame->IsShownOnScreen(); }));
    m_pFrame->Raise();
    qtest::PumpEvents(200);
    wxUIActionSimulator().MouseMove(m_pFrame->ClientToScreen(wxPoint(100, 100)));
    qtest::PumpEvents(100);
    // Has to be set up before the menu opens, since PopupMenuHelper returns only when the menu is
    // closed.
    tPressKeysWhenOpen({WXK_ESCAPE});
    PopupMenuHelper(m_pFrame, a, L"Choose");
    // The helper pushes a handler of its own for the time of the menu; the frame must be its own
    // handler again afterwards.
    EXPECT_EQ(m_pFrame->GetEventHandler(), m_pFrame);
    qtest::PumpEvents(100);
    EXPECT_TRUE(m_Interface.m_aCalls.empty());
    EXPECT_TRUE(m_anReachedFrame.empty());

    // A choice made in the menu has been dispatched when the call returns.
    tPressKeysWhenOpen({WXK_DOWN, WXK_DOWN, WXK_RETURN});
    // Down twice moves from no selection to Pick and then to Other, and Return chooses it, which
    // is why Other is the expected method.
    PopupMenuHelper(m_pFrame, a, L"");
    EXPECT_EQ(m_pFrame->GetEventHandler(), m_pFrame);
    qtest::PumpEvents(100);
    ASSERT_FALSE(m_Interface.m_aCalls.empty());
    EXPECT_EQ(m_Interface.m_aCalls.back().sMethod, "Other");
}

TEST_F(CommandMenus, TheMinibarButtonCallsTheMethodAndCleanupLeavesNothing)
{
    CMinibar bar;
    bar.InitMinibar(m_pFrame, L"Entry 12", &m_Interface, "ShowMiniConfig");
    ASSERT_TRUE(bar.m_pPanel);
    wxPanel* pPanel = bar.m_pPanel;
    EXPECT_EQ(pPanel->GetParent(), m_pFrame);
    // The minibar's handler sits on the panel and not on the frame, so the frame's handler chain
    // is untouched.
    EXPECT_EQ(pPanel->GetEventHandler(), bar.m_pHandler);
    auto* pButton = dynamic_cast<wxBitmapButton*>(bar.m_pControlMap->GetControlByName(L"button_miniconfig"));
    ASSERT_NE(pButton, nullptr);
    EXPECT_TRUE(pButton->GetBitmapLabel().IsOk());
    auto* pHeading = dynamic_cast<wxStaticText*>(bar.m_pControlMap->GetControlByName(L"heading"));
    ASSERT_EQ(pHeading, bar.m_pHeading);
    EXPECT_EQ(pHeading->GetLabel(), "Entry 12");
    EXPECT_EQ(pHeading->GetFont().GetPointSize(), 8);

    // The click is made as an event and not with the mouse, so the test does not depend on where
    // the button is on the screen.
    wxCommandEvent click(wxEVT_BUTTON, pButton->GetId());
    click.SetEventObject(pButton);
    wxPostEvent(pButton->GetEventHandler(), click);
    qtest::PumpEvents(50);
    ASSERT_EQ(m_Interface.m_aCalls.size(), 1u);
    EXPECT_EQ(m_Interface.m_aCalls[0].sMethod, "ShowMiniConfig");
    EXPECT_FALSE(m_Interface.m_aCalls[0].bVariant);
    EXPECT_TRUE(m_Interface.m_aCalls[0].asArgs.empty());

    // A weak reference turns null when the window is deleted. It is checked without running the
    // event loop, so the panel must be gone when CleanupMinibar returns.
    wxWeakRef<wxPanel> pGone = pPanel;
    bar.CleanupMinibar();
    EXPECT_FALSE(pGone);
    EXPECT_FALSE(bar.m_pPanel);
    EXPECT_EQ(bar.m_pHandler, nullptr);
    // The control map itself outlives the cleanup, but the names of the minibar's controls must be
    // out of it, and an unknown name gives -1.
    EXPECT_EQ(bar.m_pControlMap->GetControlID(L"button_miniconfig"), -1);
    EXPECT_EQ(bar.m_pControlMap->GetControlID(L"heading"), -1);
    // A second cleanup finds nothing left to remove and must not fail.
    bar.CleanupMinibar();
    // Built again on the same object.
    bar.InitMinibar(m_pFrame, L"Again", &m_Interface, "ShowMiniConfig");
    EXPECT_TRUE(bar.m_pPanel);
}

TEST_F(CommandMenus, TheMinibarTakesItsImageFileAndTheInterfaceFont)
{
    // The data path and the interface fonts are global, so both are saved here and put back at the
    // end.
    const wxString sOldAppData = g_sAppDataPath;
    const std::string sUser = qtest::MakeTempDir("appdata");
    g_sAppDataPath = wxString::FromUTF8(sUser);
    wxFileName::Mkdir(wxString::FromUTF8(sUser + "/Images/Toolbar"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // The 13 pixels serve as a mark: the button shows a 13 by 13 bitmap only if this file was
    // loaded.
    tWritePNG(sUser + "/Images/Toolbar/MiniConfig.png", 13);
    const std::vector<tsUIConfig> aOldFonts = g_Options.m_aUIConfig;
    ClearUIItems(g_Options);
    // With the list cleared first, this is the only item the minibar can take its font from. Its
    // 11 points differ from the 8 expected below, which shows that only the face is taken over.
    AddUIItem(g_Options, g_guidUIItemDefault, L"Default", L"Default", L"DejaVu Serif", 11);
    {
        // The inner scope ends the minibar while the changed path and fonts are still in force.
        CMinibar bar;
        bar.InitMinibar(m_pFrame, L"Heading", &m_Interface, "ShowMiniConfig");
        auto* pButton = dynamic_cast<wxBitmapButton*>(bar.m_pControlMap->GetControlByName(L"button_miniconfig"));
        ASSERT_NE(pButton, nullptr);
        EXPECT_EQ(pButton->GetBitmapLabel().GetSize(), wxSize(13, 13));
        // The face of the default item, at 8 points whatever its size.
        EXPECT_EQ(bar.m_pHeading->GetFont().GetFaceName(), "DejaVu Serif");
        EXPECT_EQ(bar.m_pHeading->GetFont().GetPointSize(), 8);
    }
    g_Options.m_aUIConfig = aOldFonts;
    g_sAppDataPath = sOldAppData;
}

TEST_F(CommandMenus, AParentDestroyedFirstTakesThePanelAndItsHandlerCleanly)
{
    wxFrame* pOwner = new wxFrame(nullptr, wxID_ANY, "Owner");
    {
        CMinibar bar;
        bar.InitMinibar(pOwner, L"Heading", &m_Interface, "ShowMiniConfig");
        ASSERT_TRUE(bar.m_pPanel);
        // A direct delete takes the child panel along at once, where Destroy would wait for idle
        // time. The minibar is still alive and must notice that its panel and handler are gone.
        delete pOwner;
        EXPECT_FALSE(bar.m_pPanel);
        // The minibar's destructor runs right after this, with no panel left, and must not touch
        // the deleted one.
        EXPECT_EQ(bar.m_pHandler, nullptr);
    }
    // Events still waiting for the deleted windows would show up here.
    qtest::PumpEvents(30);
    if (wxTheApp)
        wxTheApp->ProcessIdle();
}

TEST_F(CommandMenus, AButtonOfTheHandlersWindowCallsWithItsArgumentsAndANullWindowBindsNothing)
{
    wxPanel* pPanel = new wxPanel(m_pFrame);
    wxButton* pButton = new wxButton(pPanel, wxID_ANY, "Go");
    // The handler is given the window whose buttons it serves, and AddHandlerButton2 binds the
    // button event there. It is not pushed on the window, so there is nothing to pop.
    tcEvtHandlerTest2 handler(pPanel);
    AddHandlerButton2(&handler, &m_Interface, pButton->GetId(), "Go", {L"x", L"y"});
    wxCommandEvent click(wxEVT_BUTTON, pButton->GetId());
    click.SetEventObject(pButton);
    // ProcessEvent runs the handlers before it returns, so no event loop is needed before the
    // check.
    pButton->GetEventHandler()->ProcessEvent(click);
    ASSERT_EQ(m_Interface.m_aCalls.size(), 1u);
    EXPECT_EQ(m_Interface.m_aCalls[0].sMethod, "Go");
    EXPECT_EQ(m_Interface.m_aCalls[0].asArgs, (std::vector<std::wstring>{L"x", L"y"}));

    tcEvtHandlerTest2 unbound(nullptr);
    const int nID = wxWindow::NewControlId();
    AddHandlerButton2(&unbound, &m_Interface, nID, "Later", {L"z"});
    // Without a window the call is still entered in the map, but no event is bound to it.
    ASSERT_EQ(unbound.m_mapInterfaceCalls.count(nID), 1u);
    EXPECT_EQ(unbound.m_mapInterfaceCalls[nID].m_sMethod, "Later");
    EXPECT_FALSE(unbound.m_mapInterfaceCalls[nID].m_bVariant);
    wxCommandEvent other(wxEVT_BUTTON, nID);
    unbound.ProcessEvent(other);
    // Still the one call from the first button, so the event for the entry without a binding
    // reached nothing.
    EXPECT_EQ(m_Interface.m_aCalls.size(), 1u);
    wxWindow::UnreserveControlId(nID);
    // A child window is deleted at once by Destroy, so the panel and its button are gone before
    // the handlers leave the stack.
    pPanel->Destroy();
}
