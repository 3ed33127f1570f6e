// The section window's menus and bars as a user meets them: the entry
// list's right-click menu, the notebook and tree-view settings menus,
// Toolbar2, and showing, hiding and editing through the tree view and the
// F7 XML editor.
#include "../../support/vkTenRowFixture.h"

#include "vkDisplayInputLock.h"
#include "vkScreenshot.h"

#include "preview/vkPreviewSwitches.h"
#include "commands/vkController.h"
#include "commands/vkInterfaceController.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkGUID.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkCheckout.h"
#include "io/vkKelvoniFile.h"
#include "settings/vkAppProperties.h"
#include "settings/vkShortcuts.h"
#include "panels/WQXMLEditor.h"
#include "services/vkSnapshotStore.h"
#include "services/vkCommandDescMenus.h"
#include "tree/LemmaTree.h"

#include <wx/bmpbuttn.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <dlfcn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>

namespace
{
// One menu row as the user reads it.
struct tsRow
{
    std::wstring sLabel;
    int nID = 0;
    bool bSeparator = false;
    bool bEnabled = true;
    bool bChecked = false;
    // Valid only while the menu lives; aChildren is the submenu's copy.
    wxMenu* pSubmenu = nullptr;
    std::vector<tsRow> aChildren;
};

std::vector<tsRow> tRows(wxMenu* pMenu)
{
    // Submenus are read with their parent.
    std::vector<tsRow> a;
    for (wxMenuItem* p : pMenu->GetMenuItems())
    {
        tsRow r;
        r.sLabel = p->GetItemLabel().ToStdWstring();
        r.nID = p->GetId();
        r.bSeparator = p->IsSeparator();
        r.bEnabled = p->IsEnabled();
        r.bChecked = p->IsCheckable() && p->IsChecked();
        r.pSubmenu = p->GetSubMenu();
        if (r.pSubmenu)
            r.aChildren = tRows(r.pSubmenu);
        a.push_back(r);
    }
    return a;
}

const tsRow* tFind(const std::vector<tsRow>& aRows, const std::wstring& sLabel)
{
    for (const tsRow& r : aRows)
        if (r.sLabel == sLabel)
            return &r;
    return nullptr;
}

std::vector<std::wstring> tLabels(const std::vector<tsRow>& aRows)
{
    std::vector<std::wstring> a;
    for (const tsRow& r : aRows)
        a.push_back(r.bSeparator ? L"-" : r.sLabel);
    return a;
}

// Takes every pop-up menu for the scope instead of showing it.
class tcMenuCatcher
{
public:
    explicit tcMenuCatcher(std::function<void(wxWindow*, wxMenu*)> fn = {}) : m_fn(std::move(fn))
    {
        g_fnShowPopupMenu = [this](wxWindow* pWindow, wxMenu* pMenu) {
            ++m_nShown;
            m_aRows = tRows(pMenu);
            if (m_fn)
                m_fn(pWindow, pMenu);
        };
    }
    ~tcMenuCatcher() { g_fnShowPopupMenu = nullptr; }
    std::function<void(wxWindow*, wxMenu*)> m_fn;
    std::vector<tsRow> m_aRows;
    int m_nShown = 0;
};

// Chooses the item as the toolkit does: a menu event into the window's
// handler chain, which starts at the pushed pop-up handler.
void tChoose(wxWindow* pWindow, int nID)
{
    wxCommandEvent event(wxEVT_MENU, nID);
    event.SetEventObject(pWindow);
    pWindow->GetEventHandler()->ProcessEvent(event);
}

// The handler on the window for the scope, as a pop-up has it.
class tcPushedHandler
{
public:
    tcPushedHandler(wxWindow* pWindow, wxEvtHandler* pHandler) : m_pWindow(pWindow) { pWindow->PushEventHandler(pHandler); }
    ~tcPushedHandler() { m_pWindow->PopEventHandler(false); }
    wxWindow* m_pWindow;
};

// A check-out controller that answers as told.
struct tcAnsweringCheckout : tcCheckoutController
{
    bool bAnswer = true;
    int nCalls = 0;
    bool RequestModify(tcNode* pNode, bool bQuiet, wxWindow* pParent, void* pContext) override
    {
        teChangedStatus e;
        return RequestModify(pNode, e, bQuiet, pParent, pContext);
    }
    bool RequestModify(tcNode*, teChangedStatus& eChanged, bool, wxWindow*, void*) override
    {
        ++nCalls;
        eChanged = CHANGEDSTATUS_NONE;
        return bAnswer;
    }
};

struct tcOpenIO : tcIO
{
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return L"menus"; }
};

void tShot(const char* sName)
{
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/" + sName).c_str());
}
} // namespace

class tcSectionMenusTest : public tcTagTest
{
protected:
    void SetUp() override
    {
        m_bOldPrompt = tPromptNoUserInteraction();
        m_bOldApp = g_App.GetNoUserInteraction();
        tcTagTest::SetUp();
    }
    void TearDown() override
    {
        g_fnShowPopupMenu = nullptr;
        tcTagTest::TearDown();
        tPromptSetNoUserInteraction(m_bOldPrompt);
        g_App.SetNoUserInteraction(m_bOldApp);
    }
    bool m_bOldPrompt = false;
    bool m_bOldApp = false;
    // apple, bank 1, bank 2 and cherry in the first of two sections.
    CSection* OpenFour(bool bOneSection = false)
    {
        qtest::tcExportFixture& f = Doc();
        if (bOneSection)
        {
            f.pRoot->RemoveChild(f.pSection2);
            delete f.pSection2;
            f.pSection2 = nullptr;
        }
        OpenFrame();
        CSection* p = OpenSection(&f.doc, f.pSection1);
        qtest::PumpEvents(10);
        return p;
    }
    static std::vector<tsRow> RightClick(CSection* p, tcMenuCatcher& catcher)
    {
        wxListEvent event(wxEVT_LIST_ITEM_RIGHT_CLICK, p->m_pEntryList->GetId());
        p->OnEntryListRightClick(event);
        return catcher.m_aRows;
    }
};

TEST_F(tcSectionMenusTest, TheEntryListMenuCountsItsSetsAndOffersAllSectionsOnlyWithTwo)
{
    for (bool bOne : {false, true})
    {
        SCOPED_TRACE(bOne ? "one section" : "two sections");
        CSection* p = OpenFour(bOne);
        Select(p, 0);
        p->Tag(Row(p, 1));
        p->Tag(Row(p, 2));
        tcMenuCatcher catcher;
        const std::vector<tsRow> aRows = RightClick(p, catcher);
        EXPECT_EQ(catcher.m_nShown, 1);
        // The handler is on the window only while the menu is up.
        EXPECT_EQ(p->GetEventHandler(), p);
        const std::vector<std::wstring> asSets = {
            L"Apply action to selected entry(ies) (1)", L"Apply action to tagged entries (2)",
            L"Apply action to filtered entries (~4)", L"Apply action to all entries (4)",
            L"[All sections] Apply action to all entries"};
        for (size_t i = 0; i < asSets.size(); ++i)
        {
            const tsRow* pSet = tFind(aRows, asSets[i]);
            if (bOne && i == 4)
            {
                EXPECT_EQ(pSet, nullptr);
                continue;
            }
            EXPECT_NE(pSet, nullptr) << wxString(asSets[i]);
            if (pSet)
            {
                EXPECT_EQ(pSet->aChildren.size(), 19u);
            }
        }
        // Group A enabled with a current row, the node commands present,
        // the cancel item last.
        ASSERT_FALSE(aRows.empty());
        EXPECT_EQ(aRows[0].nID, 26034);
        EXPECT_TRUE(aRows[0].bEnabled);
        EXPECT_EQ(aRows[1].nID, 26041);
        EXPECT_TRUE(aRows[1].bEnabled);
        EXPECT_NE(tFind(aRows, L"Node Info"), nullptr);
        EXPECT_NE(tFind(aRows, L"Quick-filter: Current entry"), nullptr);
        EXPECT_EQ(aRows.back().nID, wxID_CANCEL);
        CloseSections();
        m_pFixture.reset();
        CloseFrame();
    }
}

TEST_F(tcSectionMenusTest, WithoutASelectedEntryTheTagItemsAreDisabledAndTheNodeCommandsGone)
{
    CSection* p = OpenFour();
    Select(p, -1);
    ASSERT_EQ(p->GetSelectedEntry(), nullptr);
    tcMenuCatcher catcher;
    const std::vector<tsRow> aRows = RightClick(p, catcher);
    ASSERT_GE(aRows.size(), 2u);
    EXPECT_EQ(aRows[0].nID, 26034);
    EXPECT_FALSE(aRows[0].bEnabled);
    EXPECT_FALSE(aRows[1].bEnabled);
    EXPECT_EQ(tFind(aRows, L"Node Info"), nullptr);
    EXPECT_NE(tFind(aRows, L"Apply action to selected entry(ies) (0)"), nullptr);
    EXPECT_NE(tFind(aRows, L"Apply action to tagged entries (0)"), nullptr);
    // Without a term no text-command submenu: the loading items follow the
    // separator after the bulk actions directly.
    const auto asLabels = tLabels(aRows);
    auto it = std::find(asLabels.begin(), asLabels.end(), L"Load all entries (all sections in document)");
    ASSERT_NE(it, asLabels.end());
    EXPECT_EQ(*(it - 1), L"-");
    EXPECT_EQ(*(it - 2), L"[All sections] Apply action to all entries");
}

TEST_F(tcSectionMenusTest, ABulkActionCarriesItsArgumentsAndAChosenItemRunsItsMethod)
{
    CSection* p = OpenFour();
    Select(p, 0);
    tcEntry* pApple = p->GetSelectedEntry();
    ASSERT_NE(pApple, nullptr);
    tsInterfaceCall found;
    bool bSnapshotAfter = false;
    tcMenuCatcher catcher([&](wxWindow* pWindow, wxMenu* pMenu) {
        auto* pHandler = dynamic_cast<tcEvtHandlerTest*>(pWindow->GetEventHandler());
        ASSERT_NE(pHandler, nullptr);
        // The rows live here: the finds point into them.
        const std::vector<tsRow> aRows = tRows(pMenu);
        const tsRow* pTagged = tFind(aRows, L"Apply action to tagged entries (0)");
        ASSERT_NE(pTagged, nullptr);
        const std::vector<tsRow> aTagged = tRows(pTagged->pSubmenu);
        const tsRow* pItem = tFind(aTagged, L"Create instant full snapshot backup (text+html)");
        ASSERT_NE(pItem, nullptr);
        found = pHandler->m_mapInterfaceCalls[pItem->nID];
        // One item chosen by its id: the snapshot of the selected entry.
        const tsRow* pSnapshot = tFind(aRows, L"Create local entry snapshot now");
        ASSERT_NE(pSnapshot, nullptr);
        tChoose(pWindow, pSnapshot->nID);
        bSnapshotAfter = p->GetSnapshots() && p->GetSnapshots()->Has(pApple->GetID());
    });
    EXPECT_FALSE(p->GetSnapshots() && p->GetSnapshots()->Has(pApple->GetID()));
    RightClick(p, catcher);
    EXPECT_EQ(found.m_sMethod, "ApplyActionToEntries");
    EXPECT_EQ(found.m_pInterface, p->m_pInterfaceSection);
    EXPECT_EQ(found.m_asArgs, (std::vector<std::wstring>{L"ExportInstaSnapshots", L"text,html", L"tagged"}));
    EXPECT_TRUE(bSnapshotAfter);
}

TEST_F(tcSectionMenusTest, TreeFontStepsAndTheirRecords)
{
    struct tsCase
    {
        float fSize;
        const wchar_t* sPrefix;
        float fDecrease;
        float fIncrease;
    };
    const tsCase aCases[] = {
        {0.0f, L"[0.0] ", 8.0f, 10.0f},
        {1.0f, L"[1.0] ", 1.0f, 2.0f},
        {0.5f, L"[0.5] ", 8.0f, 10.0f},
        {12.0f, L"[12.0] ", 11.0f, 13.0f},
    };
    const std::vector<tsUIConfig> aOld = g_Options.m_aUIConfig;
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.fSize);
        const tsTreeFontSizeSteps steps = tTreeFontSizeSteps(c.fSize);
        EXPECT_EQ(steps.sPrefix, c.sPrefix);
        EXPECT_FLOAT_EQ(steps.fDecrease, c.fDecrease);
        EXPECT_FLOAT_EQ(steps.fIncrease, c.fIncrease);
        EXPECT_FLOAT_EQ(steps.fDefault, -1.0f);

        // The records read the stored size of the tree view's font.
        ClearUIItems(g_Options);
        AddUIItem(g_Options, g_guidUIItemTree, L"Tree", L"Tree", L"", c.fSize);
        tsCommandDesc root;
        CSection::PopulateMenuMiniConfigTreeView(root, nullptr, nullptr);
        ASSERT_GE(root.m_aChildren.size(), 3u);
        const std::vector<tsCommandDesc> aLast(root.m_aChildren.end() - 3, root.m_aChildren.end());
        EXPECT_EQ(aLast[0].m_sTitle, std::wstring(c.sPrefix) + L"Tree View font size: Decrease -");
        EXPECT_EQ(aLast[2].m_sTitle, std::wstring(c.sPrefix) + L"Tree View font size: Default (inherit)");
        for (const tsCommandDesc& d : aLast)
        {
            EXPECT_EQ(d.m_sMethod, "OptionsSetFontSize");
            ASSERT_EQ(d.m_aVarArgs.size(), 2u);
            EXPECT_EQ(d.m_aVarArgs[0].GetKind(), tcVariant::KIND_FLOAT);
            EXPECT_EQ(d.m_aVarArgs[1].GetText(), tGUIDToString(g_guidUIItemTree));
        }
        EXPECT_FLOAT_EQ(aLast[0].m_aVarArgs[0].GetFloat(), c.fDecrease);
        EXPECT_FLOAT_EQ(aLast[1].m_aVarArgs[0].GetFloat(), c.fIncrease);
        EXPECT_FLOAT_EQ(aLast[2].m_aVarArgs[0].GetFloat(), -1.0f);
    }
    // Without tree and section only the settings, the three switches'
    // separator pair and the font steps remain.
    tsCommandDesc bare;
    CSection::PopulateMenuMiniConfigTreeView(bare, nullptr, nullptr);
    std::vector<std::wstring> asTitles;
    for (const tsCommandDesc& d : bare.m_aChildren)
        asTitles.push_back(d.m_sTitle.empty() ? L"-" : d.m_sTitle);
    EXPECT_EQ(asTitles.size(), 8u);
    EXPECT_EQ(asTitles[0], L" Tree View local user settings ...");
    EXPECT_EQ(asTitles[3], L"-");
    EXPECT_EQ(asTitles[4], L"-");
    g_Options.m_aUIConfig = aOld;
}

TEST_F(tcSectionMenusTest, TheAttributesMenuShowsSwitchesAndRebuildTimesAndStoresTheChoice)
{
    CSection* p = OpenFour();
    CController controller;
    controller.Init(false);
    tcProperties* pOptions = tGetOptions();
    if (pOptions->FindPropertyIndex(L"/AttrWindow", L"MaxRebuildTime") < 0)
        pOptions->SetProperty(tTYPE_INTEGER, L"/AttrWindow", L"MaxRebuildTime", L"0");
    pOptions->SetInt(L"/AttrWindow", L"MaxRebuildTime", 500);
    for (const wchar_t* sKey : {L"ShowNewBoxes", L"GroupFields"})
        if (pOptions->FindPropertyIndex(L"/AttrWindow", sKey) < 0)
            pOptions->SetProperty(tTYPE_BOOL, L"/AttrWindow", sKey, L"false");
    pOptions->SetBool(L"/AttrWindow", L"ShowNewBoxes", true);
    pOptions->SetBool(L"/AttrWindow", L"GroupFields", false);

    tcEvtHandlerTest handler;
    tcPushedHandler pushed(p, &handler);
    {
        wxMenu menu;
        PopulateAttributesMenu(&menu, &handler, p);
        const std::vector<tsRow> aRows = tRows(&menu);
        // Leading spaces are kept behind the bracket.
        const tsRow* pNew = tFind(aRows, L"[ON]  Show Attributes F1 'New' boxes");
        ASSERT_NE(pNew, nullptr);
        EXPECT_TRUE(pNew->bChecked);
        const tsRow* pGroup = tFind(aRows, L"[OFF]  Attributes F1 Group fields");
        ASSERT_NE(pGroup, nullptr);
        EXPECT_FALSE(pGroup->bChecked);
        EXPECT_NE(tFind(aRows, L"Attributes F1 Show hidden attributes"), nullptr);
        EXPECT_NE(tFind(aRows, std::wstring(L"[") + (g_bXMLEditControl ? L"ON" : L"OFF") +
                                   L"] Use F7 XML edit control"),
                  nullptr);
        int nTimes = 0;
        int nFiftyID = 0;
        for (const tsRow& r : aRows)
            if (r.sLabel.find(L"Set max-rebuild-time") != std::wstring::npos)
            {
                ++nTimes;
                EXPECT_EQ(r.sLabel.rfind(L"[500] Attributes F1", 0), 0u) << wxString(r.sLabel);
                if (r.sLabel == L"[500] Attributes F1 Set max-rebuild-time to 0.05s")
                    nFiftyID = r.nID;
            }
        EXPECT_EQ(nTimes, 9);
        ASSERT_NE(nFiftyID, 0);
        tChoose(p, nFiftyID);
        EXPECT_EQ(pOptions->GetInt(L"/AttrWindow", L"MaxRebuildTime", 0), 50u);
    }
    // Without a section its own item is left out.
    tsCommandDesc root;
    tGenerateAttributesMenuCommands(root, nullptr);
    for (const tsCommandDesc& d : root.m_aChildren)
        EXPECT_NE(d.m_sTitle, L"Attributes F1 Show hidden attributes");
    EXPECT_EQ(root.m_aChildren.size(), 20u);
    controller.Done();
}

TEST_F(tcSectionMenusTest, TheNotebookMenuFollowsWhatTheClickHit)
{
    struct tsCase
    {
        int nPage;
        long nFlags;
        size_t nPages;
        int nOutcome;
    };
    const tsCase aCases[] = {
        {2, wxBK_HITTEST_ONITEM, 7, 2},   {wxNOT_FOUND, wxBK_HITTEST_NOWHERE, 7, -1},
        {7, wxBK_HITTEST_ONITEM, 8, 7},   {7, wxBK_HITTEST_ONITEM, 7, -2},
        {1, wxBK_HITTEST_ONPAGE, 7, -2},  {wxNOT_FOUND, 0, 7, -2},
    };
    for (const tsCase& c : aCases)
        EXPECT_EQ(tNotebookHitOutcome(c.nPage, c.nFlags, c.nPages), c.nOutcome) << c.nPage << " " << c.nFlags;

    CSection* p = OpenFour();
    auto first = [&](int nPage) {
        wxMenu menu;
        tcEvtHandlerTest handler;
        p->BuildNotebookMenu(&menu, &handler, nPage);
        return tRows(&menu);
    };
    const auto aTab = first(2);
    EXPECT_EQ(aTab[0].sLabel, L"Select tab");
    EXPECT_EQ(aTab[0].nID, 11811);
    EXPECT_TRUE(aTab[1].bSeparator);
    const auto aNowhere = first(-1);
    EXPECT_EQ(aNowhere[0].sLabel, L"Attribute Editing Window (F1/F2) settings ...");
    EXPECT_EQ(aNowhere.back().sLabel, L"Cancel");
    EXPECT_EQ(aNowhere.back().nID, wxID_CANCEL);
    EXPECT_TRUE(aNowhere[aNowhere.size() - 2].bSeparator);
    const auto aEighth = first(7);
    EXPECT_TRUE(aEighth[0].bSeparator);
    EXPECT_EQ(aEighth[1].sLabel, L"Attribute Editing Window (F1/F2) settings ...");

    // A real right click on the first tab; "Select tab" there selects it.
    p->m_pNotebook->SetSelection(3);
    tcMenuCatcher catcher([&](wxWindow* pWindow, wxMenu* pMenu) {
        const auto aRows = tRows(pMenu);
        if (!aRows.empty() && aRows[0].sLabel == L"Select tab")
            tChoose(pWindow, aRows[0].nID);
    });
    // A point on the first tab, as the toolkit lays the tabs out.
    wxPoint ptTab(-1, -1);
    for (int y = 1; y < 40 && ptTab.x < 0; y += 2)
        for (int x = 1; x < 120 && ptTab.x < 0; x += 3)
        {
            long nFlags = 0;
            if (p->m_pNotebook->HitTest(wxPoint(x, y), &nFlags) == 0 && (nFlags & wxBK_HITTEST_ONITEM))
                ptTab = wxPoint(x, y);
        }
    ASSERT_GE(ptTab.x, 0) << "no tab found";
    wxMouseEvent click(wxEVT_RIGHT_UP);
    click.SetPosition(ptTab);
    click.SetEventObject(p->m_pNotebook);
    p->m_pNotebook->GetEventHandler()->ProcessEvent(click);
    ASSERT_EQ(catcher.m_nShown, 1);
    ASSERT_FALSE(catcher.m_aRows.empty());
    EXPECT_EQ(catcher.m_aRows[0].nID, 11809);
    EXPECT_EQ(p->m_pNotebook->GetSelection(), 0);
}

TEST_F(tcSectionMenusTest, TheMiniConfigButtonOpensTheTreeMenuAndTogglingTheTreeRestoresIt)
{
    CSection* p = OpenFour();
    Select(p, 0);
    ASSERT_NE(p->m_pTree, nullptr);
    for (int i = 0; i < 2; ++i)
    {
        p->ToggleTreeView();
        qtest::PumpEvents(5);
    }
    ASSERT_NE(p->m_pTree, nullptr);
    ASSERT_NE(p->m_pTreeToolPanel, nullptr);
    EXPECT_TRUE(p->m_pTree->GetRootItem().IsOk());
    EXPECT_NE(p->m_ControlMap.GetControlID(L"treeview_button_miniconfig"), -1);
    // The button calls the menu, which holds the tree's own commands.
    auto* pButton = dynamic_cast<wxBitmapButton*>(p->m_ControlMap.GetControlByName(L"treeview_button_miniconfig"));
    ASSERT_NE(pButton, nullptr);
    tcMenuCatcher catcher;
    wxCommandEvent click(wxEVT_BUTTON, pButton->GetId());
    click.SetEventObject(pButton);
    pButton->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(catcher.m_nShown, 1);
    EXPECT_NE(tFind(catcher.m_aRows, L"Expand all Tree View items"), nullptr);
    EXPECT_NE(tFind(catcher.m_aRows, L"Attributes and Tools Menu ..."), nullptr);
    EXPECT_EQ(catcher.m_aRows.back().sLabel, L"Cancel");

    // Hidden: no tree, no title bar, nothing in the control map.
    p->ToggleTreeView();
    EXPECT_EQ(p->m_pTree, nullptr);
    EXPECT_EQ(p->m_pTreeToolPanel, nullptr);
    EXPECT_EQ(p->m_ControlMap.GetControlID(L"treeview_button_miniconfig"), -1);
    EXPECT_EQ(p->m_ControlMap.GetControlID(L"title_treeview"), -1);
    tcMenuCatcher again;
    p->MiniConfig_TreeView();
    EXPECT_EQ(tFind(again.m_aRows, L"Expand all Tree View items"), nullptr);
}

TEST_F(tcSectionMenusTest, TheXMLPageIsMadeOnceAndARefusedEditKeepsItsText)
{
    CSection* p = OpenFour();
    CSection* pSecond = OpenSection(&Doc().doc, Doc().pSection2);
    qtest::PumpEvents(5);
    ASSERT_NE(p->XMLEditorPage(), nullptr);
    EXPECT_EQ(p->m_apPanels[6], p->m_pXMLEditor);
    EXPECT_EQ(p->m_pNotebook->GetPageText(6), "XML editor (F7)");
    EXPECT_EQ(p->m_pNotebook->GetPageImage(6), 6);
    const size_t nPages = p->m_pNotebook->GetPageCount();
    WQXMLEditor* pEditor = p->m_pXMLEditor;
    const bool bOld = g_bXMLEditControl;
    vkLogDone();
    m_bLogOpen = false;
    vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
    m_bLogOpen = true;
    tToggleXMLEditControl();
    EXPECT_NE(g_bXMLEditControl, bOld);
    EXPECT_EQ(p->m_pXMLEditor, pEditor);
    EXPECT_EQ(p->m_pNotebook->GetPageCount(), nPages);
    const std::string sLog = Log();
    size_t nDone = 0;
    for (size_t at = sLog.find("SetupXMLEditControl: Done"); at != std::string::npos;
         at = sLog.find("SetupXMLEditControl: Done", at + 1))
    {
        ++nDone;
        // The log writes a line that comes again at once as a count.
        const size_t nNext = sLog.find('\n', at) + 1;
        const size_t nCount = sLog.find("|(the line above came ", nNext);
        if (nCount != std::string::npos && nCount < sLog.find('\n', nNext))
            nDone += std::stoul(sLog.substr(nCount + 22));
    }
    EXPECT_EQ(nDone, 2u);
    EXPECT_EQ(sLog.find("SetupXMLEditControl: Creating tab"), std::string::npos);
    vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
    m_bLogOpen = true;
    tToggleXMLEditControl();
    EXPECT_EQ(g_bXMLEditControl, bOld);
    (void)pSecond;

    // The editor shows the selected entry; a refused gate keeps its text.
    Select(p, 0);
    const wxString sBefore = pEditor->GetText();
    ASSERT_FALSE(sBefore.empty());
    tcOpenIO io;
    io.SetDoc(&Doc().doc);
    tcAnsweringCheckout checkout;
    checkout.bAnswer = false;
    g_App.AppSetIO(&io);
    g_CheckoutControllers[&Doc().doc] = &checkout;
    EXPECT_FALSE(p->OnAttemptEditCallback());
    EXPECT_FALSE(pEditor->AskOverlayCallback(pEditor));
    pEditor->SetFocus();
    pEditor->GotoPos(pEditor->GetTextLength() / 2);
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = 'x';
    key.m_uniChar = 'x';
    pEditor->OnChar(key);
    qtest::PumpEvents(5);
    EXPECT_EQ(pEditor->GetText(), sBefore);
    EXPECT_GE(checkout.nCalls, 2);
    checkout.bAnswer = true;
    EXPECT_TRUE(p->OnAttemptEditCallback());
    g_CheckoutControllers.erase(&Doc().doc);
    g_App.AppSetIO(nullptr);
}

TEST_F(tcSectionMenusTest, LoadImageHelperGivesAnInvalidBitmapForAMissingFile)
{
    EXPECT_FALSE(CSection::LoadImageHelper(L"/nonexistent/none.png").IsOk());
    const std::wstring sIcon =
        wxString::FromUTF8(std::string(QUARN_BIN_DIR) + "/Common/Icons/16/Print.png").ToStdWstring();
    EXPECT_TRUE(CSection::LoadImageHelper(sIcon).IsOk());
}

// Toolbar2 ---------------------------------------------------------------------

TEST_F(tcSectionMenusTest, ToolbarIconFoldersFollowTheSettingOrTheMainToolbar)
{
    struct tsCase
    {
        long nSetting;
        int nMainDefault;
        const wchar_t* sFolder;
    };
    const tsCase aCases[] = {{16, 1, L"16"}, {32, 0, L"32"}, {0, 0, L"16"}, {0, 1, L"32"},
                             {0, 2, L"48"},  {24, 1, L"32"}, {24, 0, L"16"}};
    for (const tsCase& c : aCases)
        EXPECT_EQ(tPreviewToolbarIconSizeFolder(c.nSetting, c.nMainDefault), c.sFolder) << c.nSetting;
}

namespace
{
// The tool's centre on the screen, from the toolkit's own tool widget (the
// toolbar widget may sit inside the window's own widget).
bool tToolCentre(wxToolBar* pToolbar, int nPos, wxPoint& pt)
{
    using tfNth = void* (*)(void*, int);
    using tfTranslate = int (*)(void*, void*, int, int, int*, int*);
    using tfSize = int (*)(void*);
    using tfType = unsigned long (*)();
    using tfIsA = int (*)(void*, unsigned long);
    using tfChild = void* (*)(void*);
    auto fNth = reinterpret_cast<tfNth>(dlsym(RTLD_DEFAULT, "gtk_toolbar_get_nth_item"));
    auto fTranslate = reinterpret_cast<tfTranslate>(dlsym(RTLD_DEFAULT, "gtk_widget_translate_coordinates"));
    auto fWidth = reinterpret_cast<tfSize>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
    auto fHeight = reinterpret_cast<tfSize>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_height"));
    auto fToolbarType = reinterpret_cast<tfType>(dlsym(RTLD_DEFAULT, "gtk_toolbar_get_type"));
    auto fBinType = reinterpret_cast<tfType>(dlsym(RTLD_DEFAULT, "gtk_bin_get_type"));
    auto fIsA = reinterpret_cast<tfIsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
    auto fChild = reinterpret_cast<tfChild>(dlsym(RTLD_DEFAULT, "gtk_bin_get_child"));
    void* pOuter = pToolbar->GetHandle();
    if (!fNth || !fTranslate || !fWidth || !fHeight || !fToolbarType || !fBinType || !fIsA || !fChild || !pOuter)
        return false;
    void* pWidget = pOuter;
    for (int i = 0; i < 3 && pWidget && !fIsA(pWidget, fToolbarType()); ++i)
        pWidget = fIsA(pWidget, fBinType()) ? fChild(pWidget) : nullptr;
    if (!pWidget)
        return false;
    void* pItem = fNth(pWidget, nPos);
    int x = 0, y = 0;
    if (!pItem || !fTranslate(pItem, pOuter, 0, 0, &x, &y))
        return false;
    pt = pToolbar->GetScreenPosition() + wxPoint(x + fWidth(pItem) / 2, y + fHeight(pItem) / 2);
    return true;
}
} // namespace

TEST_F(tcSectionMenusTest, ToolbarTwoIsMadeOnceAndTheNotesButtonFollowsTheSetting)
{
    tcDisplayInputLock lock;
    CSection* p = OpenFour();
    Select(p, 0);
    m_pFrame->SetSize(1000, 700);
    p->SetSize(0, 0, 980, 660);
    qtest::PumpEvents(30);
    auto* pToolbar = dynamic_cast<wxToolBar*>(p->m_pToolbar2);
    ASSERT_NE(pToolbar, nullptr);
    // Eight tools and the separator before the document information.
    EXPECT_EQ(pToolbar->GetToolsCount(), 9u);
    p->CreateToolbar2(p->m_pPreviewPanel);
    EXPECT_EQ(p->m_pToolbar2, pToolbar);
    EXPECT_EQ(pToolbar->GetToolsCount(), 9u);
    EXPECT_EQ(p->m_mapToolbarIcons[L"preview_area/print"], L"Print.png");
    const int nNotes = p->m_ControlMap.GetControlID(L"preview_area/ToggleNotes");
    ASSERT_NE(nNotes, -1);
    EXPECT_EQ(pToolbar->GetToolShortHelp(nNotes), tStripMenuCodes(tLocText("EXPORT_SHOW_NOTES")));
    EXPECT_TRUE(pToolbar->FindById(nNotes)->GetNormalBitmap().IsOk()) << g_sDataPath;
    EXPECT_EQ(p->m_EvtHandler.m_mapInterfaceCalls[nNotes].m_sMethod, "ToggleNotes");
    EXPECT_EQ(p->m_EvtHandler.m_mapInterfaceCalls[nNotes].m_pInterface, p->m_pInterfacePreview);

    const bool bStart = p->m_FormatSettings.ExportOptions.bNotes;
    wxPoint pt;
    ASSERT_TRUE(tToolCentre(pToolbar, pToolbar->GetToolPos(nNotes), pt));
    tShot("section-toolbar2.png");
    wxUIActionSimulator sim;
    for (int i = 1; i <= 2; ++i)
    {
        sim.MouseMove(pt);
        qtest::PumpEvents(10);
        sim.MouseClick();
        qtest::PumpEvents(30);
        const bool bExpected = (i % 2 == 1) ? !bStart : bStart;
        EXPECT_EQ(p->m_FormatSettings.ExportOptions.bNotes, bExpected) << "click " << i;
        EXPECT_EQ(pToolbar->GetToolState(nNotes), bExpected) << "click " << i;
    }
}

// A look at the menu a user gets: shown for real, photographed, closed.
TEST_F(tcSectionMenusTest, TheContextMenuShowsOnTheScreen)
{
    if (!std::getenv("QUARN_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QUARN_SCREENSHOT_DIR not set";
    tcDisplayInputLock lock;
    CSection* p = OpenFour();
    Select(p, 0);
    tPromptSetNoUserInteraction(false);
    g_App.SetNoUserInteraction(false);
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        tShot("section-contextmenu.png");
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    timer.StartOnce(600);
    wxUIActionSimulator().MouseMove(p->m_pEntryList->GetScreenPosition() + wxPoint(40, 20));
    wxListEvent event(wxEVT_LIST_ITEM_RIGHT_CLICK, p->m_pEntryList->GetId());
    p->OnEntryListRightClick(event);
    EXPECT_EQ(p->GetEventHandler(), p);
}

// The real program on a two-section document: each window built (a tab not
// selected is built only when shown, and a run that exits after its start-up
// builds only the windows a script reaches) makes its XML page and its
// Toolbar2 once, and every window goes again cleanly.
TEST(SectionMenusEndToEnd, TheProgramMakesTheXMLPageAndToolbarTwoInEveryWindow)
{
    const std::string sHome = qtest::MakeTempDir("menus-e2e");
    const std::string sDoc = sHome + "/two.wqdict";
    {
        qtest::tcExportFixture f;
        tcKelvoniFile file;
        file.AttachDoc(&f.doc);
        ASSERT_GE(file.SaveAs(wxString::FromUTF8(sDoc).wc_str(), nullptr), 0);
        file.DetachDoc();
    }
    const std::string sWithXvfb = std::string(QUARN_TEST_DATA_DIR) + "/../../scripts/with-xvfb";
    const std::string sCmd = "env HOME='" + sHome + "' XDG_STATE_HOME='" + sHome + "/state' XDG_CONFIG_HOME='" +
                             sHome + "/config' XDG_DATA_HOME='" + sHome + "/data' timeout " +
                             std::to_string(qtest::BoundMs(90000) / 1000) + " bash '" + sWithXvfb +
                             "' '" + std::string(QUARN_BIN_DIR) + "/wqTerm' --nouserinteraction --autoexit "
                             "--runluascript '" + sHome + "/reach.lua' '" + sDoc + "' > '" + sHome + "/stdout.txt' 2>&1";
    qtest::WriteFile(sHome + "/reach.lua",
                     "local w = tFrameWindow():GetLanguageWindow(tFrameWindow():GetSelectedSection())\n"
                     "tLuaLog('REACHED ' .. tostring(w:GetLemmaListEntry(0):GetID()))\n");
    const int nStatus = std::system(sCmd.c_str());
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(WEXITSTATUS(nStatus), 0);
    const std::string sLog = qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log");
    auto count = [&sLog](const std::string& s) {
        size_t n = 0;
        for (size_t at = sLog.find(s); at != std::string::npos; at = sLog.find(s, at + 1))
            ++n;
        return n;
    };
    EXPECT_GE(count("Section window opened"), 2u);
    EXPECT_EQ(count("REACHED "), 1u);
    EXPECT_GE(count("Section window built"), 1u);
    EXPECT_EQ(count("SetupXMLEditControl: Creating tab"), count("Section window built"));
    EXPECT_EQ(count("Toolbar2:Create:Done"), count("Section window built"));
    EXPECT_EQ(count("DelToolbar2"), count("Section window opened"));
}
