// The controller's hamburger menu, its settings dialogs and the side-by-side
// question, over a real frame with section windows.
#include "../../support/vkSectionFixture.h"

#include "vkDisplayInputLock.h"
#include "vkScreenshot.h"

#include "services/vkFrameCommands.h"
#include "commands/vkController.h"
#include "commands/vkInterfaceController.h"
#include "commands/vkTagCommands.h"
#include "export/vkHTMLGenerator.h"
#include "foundation/vkGUID.h"
#include "foundation/vkPrompt.h"
#include "model/vkNodeXML.h"
#include "options/vkDlgProperties.h"
#include "settings/vkShortcuts.h"
#include "server/vkDocumentServer.h"
#include "services/vkCommandDescMenus.h"
#include "preview/vkPreviewAreaController.h"
#include "shell/vkAppEvents.h"
#include "services/vkAssertReports.h"
#include "section/vkSectionHandlers.h"

#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdlib>

namespace
{
// A plain copy of one menu entry, so that a test can look at labels, help texts and check marks
// without going back to the wxMenu. Submenu entries sit in aChildren in menu order, so a test can
// address them by index.
struct tsItem
{
    std::wstring sLabel;
    std::wstring sHelp;
    int nID = 0;
    bool bChecked = false;
    // The menu that directly holds the entry; for an entry in a submenu that is the submenu, not
    // the top menu. It is not owned, and it dangles once the wxMenu is destroyed: after that a
    // copy can still be read but no longer passed to tChoose.
    wxMenu* pMenu = nullptr;
    std::vector<tsItem> aChildren;
};

// Walks the menu depth first and calls itself for submenus, so one call on the top menu returns
// the whole tree. Separators are kept as entries, which means that indexes count them too.
std::vector<tsItem> tItems(wxMenu* pMenu)
{
    std::vector<tsItem> a;
    for (wxMenuItem* p : pMenu->GetMenuItems())
    {
        tsItem item;
        item.sLabel = p->IsSeparator() ? L"-" : p->GetItemLabel().ToStdWstring();
        item.sHelp = p->GetHelp().ToStdWstring();
        item.nID = p->GetId();
        // IsCheckable is asked first because wxWidgets may assert when the check state of a plain
        // item is read. A plain item therefore counts as unchecked.
        item.bChecked = p->IsCheckable() && p->IsChecked();
        item.pMenu = pMenu;
        if (p->GetSubMenu())
            item.aChildren = tItems(p->GetSubMenu());
        a.push_back(item);
    }
    return a;
}

// Searches one level only; to look inside a submenu, pass the aChildren of its entry. The first
// match wins, and null means not found. The pointer leads into the caller's vector, which must
// stay alive and unchanged while it is used.
const tsItem* tFind(const std::vector<tsItem>& a, const std::wstring& sLabel)
{
    for (const tsItem& i : a)
        if (i.sLabel == sLabel)
            return &i;
    return nullptr;
}

// Chooses the item as the toolkit does: the event goes to the item's menu.
void tChoose(const tsItem& item)
{
    // The event carries the ID and the menu but no check state. ProcessEvent runs the handlers
    // before it returns, so a test can check the effect on the next line. The wxMenu the copy came
    // from must still exist.
    wxCommandEvent event(wxEVT_MENU, item.nID);
    event.SetEventObject(item.pMenu);
    item.pMenu->ProcessEvent(event);
}

// Stores an integer under /UserInterface whether or not the setting is declared yet. An unknown
// key is added together with its type, a known one only gets the new value. The cast to unsigned
// means that n should not be negative.
void tSetUserInt(const wchar_t* sKey, int n)
{
    tcOptions* p = tGetOptions();
    if (p->FindPropertyIndex(L"/UserInterface", sKey) < 0)
        p->SetProperty(tTYPE_INTEGER, L"/UserInterface", sKey, std::to_wstring(n));
    else
        p->SetInt(L"/UserInterface", sKey, static_cast<unsigned>(n));
}
} // namespace

// Adds a controller, installed as the global one, to the section fixture. The two no-user flags
// are process-wide and are changed by the tests below, so they are saved and put back around each
// test.
class HamburgerMenu : public tcSectionTest
{
protected:
    void SetUp() override
    {
        // Both flags are read before the base SetUp runs, so TearDown has the values from before
        // the fixture did anything. This also covers a skipped test, because the early return
        // below comes after the saving.
        m_bOldPrompt = tPromptNoUserInteraction();
        m_bOldApp = g_App.GetNoUserInteraction();
        tcSectionTest::SetUp();
        if (IsSkipped())
            return;
        // Reached only when the base fixture did not skip. After a skip m_pController stays null,
        // which TearDown uses to tell that there is nothing to shut down.
        m_pController = new CController;
        m_pController->Init(false);
        tSetController(m_pController);
    }
    void TearDown() override
    {
        // The hooks set by the tests capture local variables by reference, and those are gone by
        // now. Clearing the hook first keeps the rest of the shutdown from calling into them.
        g_fnShowPopupMenu = nullptr;
        // The base class tears down while the controller is still installed, so code that runs
        // then can still reach it.
        tcSectionTest::TearDown();
        if (m_pController)
        {
            // The global pointer is cleared before Done and delete, so that it never leads to a
            // controller that is shutting down or freed.
            tSetController(nullptr);
            m_pController->Done();
            delete m_pController;
        }
        tPromptSetNoUserInteraction(m_bOldPrompt);
        g_App.SetNoUserInteraction(m_bOldApp);
    }
    // The two sections of the export fixture, the first selected.
    void OpenTwo()
    {
        OpenFrame();
        m_pFirst = OpenSection(&Doc().doc, Doc().pSection1);
        m_pSecond = OpenSection(&Doc().doc, Doc().pSection2);
        // Index 0 makes the first opened section the selected one, which the menu needs to offer
        // the two section submenus.
        g_App.nSelectedSection = 0;
        qtest::PumpEvents(5);
    }
    // The caller supplies and keeps both the handler and the menu. They must outlive the choosing
    // of items, since the returned copies point back into the menu.
    std::vector<tsItem> Build(tcEvtHandlerTest& handler, wxMenu& menu)
    {
        m_pController->PopulateHamburgerMenuItems(&menu, &handler);
        return tItems(&menu);
    }

    CController* m_pController = nullptr;
    bool m_bOldPrompt = false;
    bool m_bOldApp = false;
    CSection* m_pFirst = nullptr;
    CSection* m_pSecond = nullptr;
};

TEST_F(HamburgerMenu, ChecksFollowTheSettingsAndDefaultWritesZero)
{
    OpenTwo();
    // The four values are stored before the menu is built because the copies hold the check marks
    // as they were at that moment. A later change to a setting does not show in aItems.
    tSetUserInt(L"MainToolbarIconSize", 24);
    tSetUserInt(L"PreviewToolbarIconSize", 16);
    tSetUserInt(L"Snapshots", 2);
    tSetUserInt(L"AdvancedSearch", 1);
    tcEvtHandlerTest handler;
    wxMenu menu;
    const std::vector<tsItem> aItems = Build(handler, menu);

    const tsItem* pMain = tFind(aItems, L"Main toolbar icon size");
    ASSERT_NE(pMain, nullptr);
    ASSERT_EQ(pMain->aChildren.size(), 3u);
    // A stored 24 is shown as the Default entry being checked, while the preview size 16 further
    // down checks its second entry. The check mark does not say which number is stored: choosing
    // Default below replaces the 24 with 0.
    EXPECT_TRUE(pMain->aChildren[0].bChecked);
    EXPECT_FALSE(pMain->aChildren[1].bChecked);
    EXPECT_FALSE(pMain->aChildren[2].bChecked);
    EXPECT_EQ(pMain->aChildren[0].sHelp, L"Default (auto size based on available width and other factors)");
    const tsItem* pPreview = tFind(aItems, L"Preview toolbars icon size");
    ASSERT_NE(pPreview, nullptr);
    EXPECT_FALSE(pPreview->aChildren[0].bChecked);
    EXPECT_TRUE(pPreview->aChildren[1].bChecked);
    const tsItem* pSnapshots = tFind(aItems, L"Preview Area Snapshots Toolbar");
    ASSERT_NE(pSnapshots, nullptr);
    ASSERT_EQ(pSnapshots->aChildren.size(), 3u);
    // A stored 2 belongs to none of the three entries, so none is checked. Choosing the third one
    // below writes 3.
    for (const tsItem& i : pSnapshots->aChildren)
        EXPECT_FALSE(i.bChecked) << wxString(i.sLabel);
    const tsItem* pSearch = tFind(aItems, L"Preview Area Advanced-Search Toolbar");
    ASSERT_NE(pSearch, nullptr);
    EXPECT_TRUE(pSearch->aChildren[1].bChecked);
    // The selected window's two menus are there.
    const tsItem* pTree = tFind(aItems, L"Tree View Mini-Config Menu");
    ASSERT_NE(pTree, nullptr);
    EXPECT_NE(tFind(pTree->aChildren, L"Expand all Tree View items"), nullptr);
    EXPECT_NE(tFind(aItems, L"Attributes and Tools Menu"), nullptr);

    // "Default" writes 0, not the 24 that was there; the toolbar is made anew.
    tChoose(pMain->aChildren[0]);
    // The fallback 99 tells a stored 0 from a missing setting: a missing one would give 99 and
    // fail.
    EXPECT_EQ(tGetOptions()->GetInt(L"/UserInterface", L"MainToolbarIconSize", 99), 0u);
    tChoose(pSnapshots->aChildren[2]);
    EXPECT_EQ(tGetOptions()->GetInt(L"/UserInterface", L"Snapshots", 99), 3u);
    // Both flags are cleared right before the choice, so a true afterwards can only come from the
    // refresh item and not from opening the sections or from the toolbar changes above.
    m_pFirst->m_bRefreshPreview = false;
    m_pSecond->m_bRefreshPreview = false;
    tChoose(*tFind(aItems, L"Refresh all Preview Area windows"));
    EXPECT_TRUE(m_pFirst->m_bRefreshPreview);
    EXPECT_TRUE(m_pSecond->m_bRefreshPreview);
}

TEST_F(HamburgerMenu, TheFourSwitchesFlipAndAreNotSaved)
{
    OpenFrame();
    // These switches are globals shared by the whole test program. Their old values serve both as
    // the expected check marks and for putting them back at the end.
    const bool bAudio = g_bNewHTMLAudioTags;
    const bool bAuto = tcNodeParseSettings::m_bParseAutoCreateElements;
    const bool bAll = tcSettings::bAllSections;
    tcEvtHandlerTest handler;
    wxMenu menu;
    const std::vector<tsItem> aItems = Build(handler, menu);
    // No section window selected: the section submenus are left out.
    EXPECT_EQ(tFind(aItems, L"Tree View Mini-Config Menu"), nullptr);
    EXPECT_EQ(tFind(aItems, L"Attributes and Tools Menu"), nullptr);
    const tsItem* pAudio = tFind(aItems, L"Use new HTML audio tags instead of old Vantor audio embedding");
    ASSERT_NE(pAudio, nullptr);
    EXPECT_EQ(pAudio->bChecked, bAudio);
    tChoose(*pAudio);
    EXPECT_NE(g_bNewHTMLAudioTags, bAudio);
    const tsItem* pParse = tFind(aItems, L"Advanced (XML parse and auto-create settings)");
    ASSERT_NE(pParse, nullptr);
    // The first entry of this submenu is the switch for creating elements while parsing; it is
    // found by position, so a new entry put before it would break the test.
    tChoose(pParse->aChildren[0]);
    EXPECT_NE(tcNodeParseSettings::m_bParseAutoCreateElements, bAuto);
    const tsItem* pAll = tFind(aItems, L"All section windows mode");
    ASSERT_NE(pAll, nullptr);
    EXPECT_EQ(pAll->sHelp, L"Try apply commands like stats filters to all section windows if applicable");
    tChoose(*pAll);
    EXPECT_NE(tcSettings::bAllSections, bAll);
    // The preview items do nothing without a selected window.
    tChoose(*tFind(aItems, L"Preview Area view source HTML"));
    // Having no entry in the settings file is what shows that a flip lasts for this run only.
    // Without a config object the condition is false and the check passes.
    for (const char* sKey : {"/UserInterface/NewHTMLAudioTags", "/App/ParseAutoCreateElements"})
        EXPECT_FALSE(g_pConfig && g_pConfig->HasEntry(sKey)) << sKey;
    g_bNewHTMLAudioTags = bAudio;
    tcNodeParseSettings::m_bParseAutoCreateElements = bAuto;
    tcSettings::bAllSections = bAll;
}

TEST_F(HamburgerMenu, BothServerStartItemsAreCheckedWhileTheServerRuns)
{
    OpenFrame();
    // In a socket bind port 0 asks the system for a free port, so a fixed port in use elsewhere
    // does not disturb the test. It is set before the server manager starts.
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"Port", L"0");
    tServerManagerInit();
    // Builds a new menu per call, because check marks are taken when the menu is filled. The menu
    // is gone when the lambda returns, so the copies serve for reading only. If the submenu is
    // missing the result is empty and the size check fails instead of a null pointer being used.
    auto serverItems = [&] {
        tcEvtHandlerTest handler;
        wxMenu menu;
        const std::vector<tsItem> aItems = Build(handler, menu);
        const tsItem* pServer = tFind(aItems, L"[Advanced] Integrated Server");
        return pServer ? pServer->aChildren : std::vector<tsItem>();
    };
    std::vector<tsItem> a = serverItems();
    ASSERT_EQ(a.size(), 3u);
    EXPECT_FALSE(a[0].bChecked);
    EXPECT_FALSE(a[1].bChecked);
    tStartVantorServer(false);
    ASSERT_TRUE(tServerRunning());
    a = serverItems();
    EXPECT_TRUE(a[0].bChecked);
    EXPECT_TRUE(a[1].bChecked);
    EXPECT_EQ(a[2].sLabel, L"Stop server");
    {
        // Choosing needs a living menu, and the copies in a have outlived theirs. The menu is
        // therefore built once more and kept in this block until the stop item has run.
        tcEvtHandlerTest handler;
        wxMenu menu;
        const std::vector<tsItem> aItems = Build(handler, menu);
        tChoose(tFind(aItems, L"[Advanced] Integrated Server")->aChildren[2]);
    }
    EXPECT_FALSE(tServerRunning());
    tServerManagerDone();
}

TEST_F(HamburgerMenu, ThePopupIsBuiltWithItsCancelAndOnlyPushedWhileOpen)
{
    OpenTwo();
    // The hook below stands in for showing the popup. It runs while PopupHamburgerMenu is still at
    // work, the only time at which the pushed handler can be seen.
    int nShown = 0;
    std::wstring sLast;
    bool bPushed = false;
    wxEvtHandler* pBefore = m_pFrame->GetEventHandler();
    g_fnShowPopupMenu = [&](wxWindow* pWindow, wxMenu* pMenu) {
        ++nShown;
        // Two things must hold while the menu is open: the frame's top handler is a
        // tcEvtHandlerTest, and the next one in the chain is the handler that was there before.
        // Together they show that it was pushed on top and replaced nothing.
        bPushed = dynamic_cast<tcEvtHandlerTest*>(pWindow->GetEventHandler()) &&
                  pWindow->GetEventHandler()->GetNextHandler() == pBefore;
        sLast = pMenu->GetMenuItems().back()->GetItemLabel().ToStdWstring();
        EXPECT_EQ(pMenu->GetMenuItems().back()->GetId(), wxID_CANCEL);
    };
    // Through the frame's command, as the toolbar button sends it.
    wxCommandEvent command(wxEVT_MENU, ID_HAMBURGER_MENU);
    m_pFrame->GetEventHandler()->ProcessEvent(command);
    EXPECT_EQ(nShown, 1);
    EXPECT_TRUE(bPushed);
    EXPECT_EQ(sLast, L"Cancel");
    // The handler must be off the frame again after the popup. One left behind would stay in the
    // event chain and be pushed over by the next popup.
    EXPECT_EQ(m_pFrame->GetEventHandler(), pBefore);
    // Without a user nothing is shown.
    g_fnShowPopupMenu = nullptr;
    // The hook is cleared above, so only the no-user flag keeps the call from showing a real menu,
    // which would wait for a click.
    tPromptSetNoUserInteraction(true);
    m_pController->PopupHamburgerMenu();
    EXPECT_EQ(m_pFrame->GetEventHandler(), pBefore);
}

TEST_F(HamburgerMenu, UnderTheStressTestsFiveRandomItemsRunAndNothingShows)
{
    OpenTwo();
    tPromptSetNoUserInteraction(true);
    g_App.SetNoUserInteraction(true);
    int nShown = 0;
    g_fnShowPopupMenu = [&](wxWindow*, wxMenu*) { ++nShown; };
    // With fRunning returning true the controller takes its stress path: it runs items itself, and
    // neither the popup hook nor a real menu may be used.
    tsStressTestHooks hooks;
    hooks.fRunning = [] { return true; };
    tServiceHooks().StressTests = hooks;
    // A fixed seed makes the picks drawn from std::rand the same in each run, so a failure can be
    // repeated.
    std::srand(5);
    // The five random picks may include a server start item, so the port is set first and the
    // server is stopped at the end.
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"Port", L"0");
    const bool bAudio = g_bNewHTMLAudioTags;
    const bool bLowPower = g_bLowPowerMode;
    Log();
    // The result of the Log() call above is dropped; the log is then opened anew under the same
    // name. The next Log() thus returns the lines of the popup call below.
    vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
    m_bLogOpen = true;
    wxEvtHandler* pBefore = m_pFrame->GetEventHandler();
    m_pController->PopupHamburgerMenu();
    // The hooks are put back to empty right after the call, so that nothing later in the test or
    // in TearDown believes a stress run is going on.
    tServiceHooks().StressTests = tsStressTestHooks();
    const std::string sLog = Log();
    EXPECT_EQ(nShown, 0);
    size_t nRuns = 0;
    // Counts the places where the text occurs: each search starts one character after the last
    // hit, and npos ends the loop. One such line is written per item run, so five are expected.
    for (size_t at = sLog.find("HamburgerMenu.ProcessEvent done"); at != std::string::npos;
         at = sLog.find("HamburgerMenu.ProcessEvent done", at + 1))
        ++nRuns;
    EXPECT_EQ(nRuns, 5u);
    EXPECT_NE(sLog.find("HAMBURGERMENU"), std::string::npos);
    EXPECT_EQ(m_pFrame->GetEventHandler(), pBefore);
    g_bNewHTMLAudioTags = bAudio;
    g_bLowPowerMode = bLowPower;
    // Any of the switches may have been flipped by a random pick. These two are set to false
    // instead of to a saved value.
    tcSettings::bAllSections = false;
    tcNodeParseSettings::m_bParseAutoCreateElements = false;
    tStopVantorServer();
}

TEST_F(HamburgerMenu, TwoSideBySideOnlyWithTwoWindowsAndNoTabs)
{
    // Without any section window the answer is false, so the function can be asked before a frame
    // is opened.
    EXPECT_FALSE(CController::IsTwoSectionSideBySide());
    OpenTwo();
    EXPECT_TRUE(CController::IsTwoSectionSideBySide());
    // The preview asks through its hook, which the controller filled.
    ASSERT_NE(g_fIsTwoSectionSideBySide, nullptr);
    EXPECT_TRUE(g_fIsTwoSectionSideBySide());
    m_pFrame->CreateTabs(0);
    // Two windows are still open here. The tabs alone turn the answer to false, and removing them
    // turns it back.
    EXPECT_FALSE(CController::IsTwoSectionSideBySide());
    m_pFrame->DeleteTabs();
    EXPECT_TRUE(CController::IsTwoSectionSideBySide());
    // The third window shows the same section as the first one. It still counts, so windows are
    // counted and not distinct sections.
    CSection* pThird = OpenSection(&Doc().doc, Doc().pSection1);
    EXPECT_FALSE(CController::IsTwoSectionSideBySide());
    CloseSection(pThird);
    EXPECT_TRUE(CController::IsTwoSectionSideBySide());
}

TEST_F(HamburgerMenu, ASettingsDialogClosedUnchangedStillAppliesToEveryWindow)
{
    tcDisplayInputLock lock;
    OpenTwo();
    // With the no-user flags on, the call would only log and open nothing, as the second half of
    // the test shows.
    tPromptSetNoUserInteraction(false);
    g_App.SetNoUserInteraction(false);
    m_pFirst->m_bRefreshPreview = false;
    m_pSecond->m_bRefreshPreview = false;
    std::wstring sTitle;
    wxTimer timer;
    // Preview_SettingsDialog does not return until its dialog is closed. The timer is therefore
    // started before the call, and it fires inside the dialog's own event loop, where it notes the
    // title and closes it.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* p : wxTopLevelWindows)
            if (auto* pDialog = dynamic_cast<CDlgProperties*>(p))
            {
                sTitle = pDialog->GetTitle().ToStdWstring();
                if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
                    qtest::SaveScreenshot((std::string(sDir) + "/settings-dialog.png").c_str());
                // Closes with OK without touching a property. The two refresh flags checked below
                // must be set all the same.
                pDialog->EndModal(wxID_OK);
            }
    });
    timer.StartOnce(500);
    m_pController->Preview_SettingsDialog();
    EXPECT_EQ(sTitle, L"Preview Area settings");
    EXPECT_TRUE(m_pFirst->m_bRefreshPreview);
    EXPECT_TRUE(m_pSecond->m_bRefreshPreview);

    // Without a user only the log lines.
    tPromptSetNoUserInteraction(true);
    g_App.SetNoUserInteraction(true);
    // Cleared again so that the check after the two calls shows that without a user no settings
    // are applied.
    m_pFirst->m_bRefreshPreview = false;
    Log();
    vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
    m_bLogOpen = true;
    m_pController->TreeViewSettingsDialog();
    m_pController->AttributesWindowSettingsDialog();
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("TreeViewSettingsDialog"), std::string::npos);
    EXPECT_NE(sLog.find("AttributesWindowSettingsDialog"), std::string::npos);
    EXPECT_FALSE(m_pFirst->m_bRefreshPreview);
    // The controller's named method opens the same dialog.
    EXPECT_TRUE(g_pControllerInterface->ICallMethod("TreeViewSettingsDialog", {}));
}

TEST_F(HamburgerMenu, TheMenuShowsOnTheScreen)
{
    // Runs only when a directory for the picture is given, since it needs a real screen and checks
    // little by itself.
    if (!std::getenv("QUARN_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QUARN_SCREENSHOT_DIR not set";
    tcDisplayInputLock lock;
    OpenTwo();
    tPromptSetNoUserInteraction(false);
    g_App.SetNoUserInteraction(false);
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        qtest::SaveScreenshot((std::string(std::getenv("QUARN_SCREENSHOT_DIR")) + "/hamburger-menu.png").c_str());
        // Escape closes the open menu. Without it PopupHamburgerMenu would keep waiting and the
        // test would not go on.
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    timer.StartOnce(600);
    // A popup shown without a position opens at the mouse pointer, so the pointer is first moved
    // over the frame.
    wxUIActionSimulator().MouseMove(m_pFrame->GetScreenPosition() + wxPoint(300, 60));
    wxEvtHandler* pBefore = m_pFrame->GetEventHandler();
    m_pController->PopupHamburgerMenu();
    EXPECT_EQ(m_pFrame->GetEventHandler(), pBefore);
}

TEST(ControllerFontSize, OptionsSetFontSizeStoresTheSizeOfTheNamedFontOnly)
{
    CController c;
    tcInterface* p = tcInterfaceRegistry::FindNamedInterface("controller");
    ASSERT_NE(p, nullptr);
    // The font table is global. It is saved, emptied and filled with two known entries, so index 0
    // is the default font with size 11 and index 1 the tree font with size 0.
    const std::vector<tsUIConfig> aOld = g_Options.m_aUIConfig;
    ClearUIItems(g_Options);
    AddUIItem(g_Options, g_guidUIItemDefault, L"Default", L"Default", L"", 11);
    AddUIItem(g_Options, g_guidUIItemTree, L"Tree", L"Tree", L"", 0);
    int nEvents = 0;
    // The handler lambda captures nothing, so it reaches the local counter through a static
    // pointer. The address of the counter is also the key under which the handler is added and
    // removed.
    static int* s_pEvents = nullptr;
    s_pEvents = &nEvents;
    Evt_OptionsFontsChanged.AddHandler(&nEvents, [](tcEvent*, void*, void*, void*) { ++*s_pEvents; });
    const std::wstring sTree = tGUIDToString(g_guidUIItemTree);
    struct tsCase
    {
        tcVariant size;
        std::wstring sGUID;
        bool bResult;
        float fStored;
    };
    // The rows build on each other: a refused call must leave the 12.5 from the third row in
    // place. Float and double sizes are taken, also -1; an int32_t is refused, and so are an
    // unknown GUID and a text that is no GUID.
    const tsCase aCases[] = {
        {tcVariant(10.0f), sTree, true, 10.0f},
        {tcVariant(-1.0f), sTree, true, -1.0f},
        {tcVariant(12.5), sTree, true, 12.5f},
        {tcVariant(int32_t(14)), sTree, false, 12.5f},
        {tcVariant(9.0f), L"00000000000000000000000000000000", false, 12.5f},
        {tcVariant(9.0f), L"not a guid", false, 12.5f},
    };
    int nExpectedEvents = 0;
    for (const tsCase& c : aCases)
    {
        EXPECT_EQ(p->ICallMethodNew("OptionsSetFontSize", {c.size, tcVariant(c.sGUID)}).GetBool(), c.bResult)
            << wxString(c.sGUID);
        // Only an accepted size may raise the event, so the six rows give three events.
        nExpectedEvents += c.bResult ? 1 : 0;
        EXPECT_FLOAT_EQ(g_Options.m_aUIConfig[1].m_fSize, c.fStored);
        // The default font must keep its 11 in each row, also when the GUID is not found.
        EXPECT_FLOAT_EQ(g_Options.m_aUIConfig[0].m_fSize, 11.0f);
    }
    EXPECT_EQ(nEvents, nExpectedEvents);
    Evt_OptionsFontsChanged.RemoveHandler(&nEvents);
    g_Options.m_aUIConfig = aOld;
}

TEST_F(HamburgerMenu, ViewSourceShowsTheWebPageAndTheInspectorOpens)
{
    OpenFrame();
    CHtmlProvider* pView = CreateHTMLWindow(m_pFrame, nullptr, nullptr, nullptr, 2);
    ASSERT_NE(pView, nullptr);
    // The wait below runs a script in the page, so a view without scripts could never report that
    // it is ready.
    ASSERT_TRUE(pView->SupportsScripts());
    pView->GetWindow()->SetSize(0, 0, 400, 300);
    pView->SetPage8("<html><head><title>t</title></head><body><p id=\"m\">source-marker</p></body></html>");
    bool bReady = false;
    // The page loads asynchronously. The loop handles events and asks the page for its marker
    // element until the answer is "y", and gives up after 150 rounds.
    for (int i = 0; i < 150 && !bReady; ++i)
    {
        qtest::PumpEvents(20);
        bReady = pView->RunScriptWithResult("document.getElementById('m') ? 'y' : ''") == "y";
    }
    ASSERT_TRUE(bReady);
    pView->ViewSource();
    qtest::PumpEvents(10);
    wxTextCtrl* pSource = nullptr;
    wxFrame* pWindow = nullptr;
    // ViewSource returns no window, so the frame is found by its title among the top-level windows
    // and the text control among its direct children.
    for (wxWindow* p : wxTopLevelWindows)
        if (auto* pFrame = dynamic_cast<wxFrame*>(p); pFrame && pFrame->GetTitle() == "HTML source")
        {
            pWindow = pFrame;
            for (wxWindow* pChild : p->GetChildren())
                if (auto* pText = dynamic_cast<wxTextCtrl*>(pChild))
                    pSource = pText;
        }
    ASSERT_NE(pSource, nullptr);
    EXPECT_NE(pSource->GetValue().Find("source-marker"), wxNOT_FOUND) << pSource->GetValue().Left(300);
    EXPECT_FALSE(pSource->IsEditable());
    // Destroy on a frame may be carried out later from the event loop, so pWindow and pSource must
    // not be used after this.
    pWindow->Destroy();

    Log();
    vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
    m_bLogOpen = true;
    pView->ShowDevTools();
    qtest::PumpEvents(20);
    // The log must not hold the line that says there is no inspector. This is the only sign
    // checked here, as the inspector window itself is not looked for.
    EXPECT_EQ(Log().find("offers no inspector"), std::string::npos);
    vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
    m_bLogOpen = true;
    DeleteHTMLWindow(pView);
    qtest::PumpEvents(10);
}
