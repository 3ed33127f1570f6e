// The section window's settings menus: the attributes-and-tools records
// (also a submenu of the hamburger menu), the tree view's mini-configuration
// menu with its font-size steps, and the notebook's right-click menu.
#include "section/Section.h"

#include "preview/vkPreviewSwitches.h"
#include "commands/vkController.h"
#include "commands/vkInterfaceController.h"
#include "foundation/vkDebug.h"
#include "foundation/vkGUID.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkLocalisation.h"
#include "settings/vkOptions.h"
#include "settings/vkShortcuts.h"
#include "services/vkMenuItems.h"
#include "services/vkFrameFace.h"
#include "tree/Edit.h"
#include "tree/LemmaTree.h"

#include <wx/menu.h>
#include <wx/notebook.h>

#include <algorithm>
#include <cstdio>

namespace
{
// The global is read each time a menu is built. A null result is passed on into the records as it
// stands, without a test here.
tcInterface* tControllerInterfaceOrNull() { return g_pControllerInterface; }

std::wstring tDataImage(const wchar_t* sFolder, const wchar_t* sFile)
{
    return tPathCombineW(tPathCombineW(g_sDataPath.ToStdWstring(), sFolder), sFile);
}

// A default-made child, with no interface, method or title set here, stands for a separator line.
tsCommandDesc& tAddSeparatorRecord(tsCommandDesc& parent)
{
    parent.m_aChildren.emplace_back();
    return parent.m_aChildren.back();
}

// The record is built at the end of parent's list and returned by reference, so that callers can
// add a check mark, an icon or typed arguments to it. Finish with the reference before adding
// another child to the same parent: growing the list can move the records and leave the reference
// dangling.
tsCommandDesc& tAddCall(tsCommandDesc& parent, tcInterface* pInterface, const char* sMethod,
                        const std::wstring& sTitle, std::vector<std::wstring> asArgs = {})
{
    parent.m_aChildren.emplace_back(pInterface, sMethod);
    tsCommandDesc& record = parent.m_aChildren.back();
    record.m_sTitle = sTitle;
    record.m_asArgs = std::move(asArgs);
    return record;
}

// A setting that was never stored reads as false, so its menu item starts unchecked.
bool tUserBool(const wchar_t* sPath, const wchar_t* sKey) { return tGetOptions()->GetBool(sPath, sKey, false); }

// The record holds a plain function pointer, so the controller is looked up when the item is
// chosen and not when the menu is built. Without a controller the choice does nothing.
void tOpenAttributesWindowSettings()
{
    if (CController* p = tController())
        p->AttributesWindowSettingsDialog();
}

void tOpenTreeViewSettings()
{
    if (CController* p = tController())
        p->TreeViewSettingsDialog();
}

// Posts a command instead of changing g_Options.m_bWideToolsWindow here; that option is what the
// menu's check mark is read from.
void tPostWideToolsWindow() { tPostUICommand(26069); }

// The tree view's entry of the interface fonts as stored (0 when absent):
// the filled-in value of GetUIConfig would hide an unset size.
float tStoredTreeFontSize()
{
    // The first entry with the tree's GUID wins, and later duplicates are not looked at.
    for (const tsUIConfig& item : g_Options.m_aUIConfig)
        if (tGUIDsEqual(item.m_GUID, g_guidUIItemTree))
            return item.m_fSize;
    return 0.0f;
}
} // namespace

// Works out the three sizes the menu offers and the title prefix showing the stored size. A stored
// 12 gives "[12.0] ", 11, 13 and -1. An unset size of 0 gives "[0.0] ", 8, 10 and -1: the prefix
// shows what is stored, while the steps start from 9.
tsTreeFontSizeSteps tTreeFontSizeSteps(float fSize)
{
    tsTreeFontSizeSteps steps;
    char sBuffer[64];
    std::snprintf(sBuffer, sizeof sBuffer, "[%.1f] ", static_cast<double>(fSize));
    steps.sPrefix = wxString::FromUTF8(sBuffer).ToStdWstring();
    // Sizes below 1 count as unset and are replaced by 9, so the first step from an unset size
    // lands near a readable value.
    const float fBase = fSize >= 1.0f ? fSize : 9.0f;
    // The floor of 1 keeps the result inside the range that line above accepts as a real size.
    // From 1.5 the decrease gives 1, not 0.5, which would be taken as unset on the next opening.
    steps.fDecrease = std::max(1.0f, fBase - 1.0f);
    steps.fIncrease = fBase + 1.0f;
    steps.fDefault = -1.0f;
    return steps;
}

// Adds the records to parent without clearing it, so the same list can fill a popup or a submenu.
// Check marks are worked out now, from the current settings, which means the records must be
// generated again for each opening. A null pSection leaves out the hidden-attributes item and
// nothing else.
void tGenerateAttributesMenuCommands(tsCommandDesc& parent, CSection* pSection)
{
    tcInterface* pController = tControllerInterfaceOrNull();
    parent.m_aChildren.emplace_back();
    tInitFunctionCommand(parent.m_aChildren.back(), L"Attribute Editing Window (F1/F2) settings ...",
                         &tOpenAttributesWindowSettings, tDataImage(L"Images", L"F1Config.png"));
    parent.m_aChildren.emplace_back();
    tInitFunctionCommand(parent.m_aChildren.back(), L"Tree View settings ...", &tOpenTreeViewSettings,
                         tDataImage(L"Images", L"TreeConfig.png"));

    // The path and key in the arguments must match those read by tUserBool, or the check mark
    // would show the state of a different setting than the one the command is given. The same
    // holds for the other ToggleUserSetting items.
    tSetCommandChecked(tAddCall(parent, pController, "ToggleUserSetting", L" Show Attributes F1 'New' boxes",
                                {L"/AttrWindow", L"ShowNewBoxes"}),
                       tUserBool(L"/AttrWindow", L"ShowNewBoxes"));
    tSetCommandChecked(tAddCall(parent, pController, "ToggleUserSetting", L" Attributes F1 Group fields",
                                {L"/AttrWindow", L"GroupFields"}),
                       tUserBool(L"/AttrWindow", L"GroupFields"));
    if (pSection)
        tAddCall(parent, pSection->m_pInterfaceSection, "ShowHiddenAttributes", L"Attributes F1 Show hidden attributes");
    tSetCommandChecked(tAddCall(parent, pController, "ToggleUserSetting", L"Attributes F1 Show heading hierarchy",
                                {L"/AttrWindow", L"ShowHeadingHierarchy"}),
                       tUserBool(L"/AttrWindow", L"ShowHeadingHierarchy"));
    tSetCommandChecked(tAddFunctionCommand(parent, L"Use F7 XML edit control", &tToggleXMLEditControl),
                       g_bXMLEditControl);
    tSetCommandChecked(tAddCall(parent, pController, "ToggleNewEditController", L"Use new edit controller"),
                       g_bUseNewEditController);
    tSetCommandChecked(
        tAddCall(parent, pController, "ToggleUserSetting",
                 L"Tree View always-expand-elements (i.e. disable smart auto-collapse of certain elements)",
                 {L"/TreeView", L"NoIntelliCollapse"}),
        tUserBool(L"/TreeView", L"NoIntelliCollapse"));
    tAddSeparatorRecord(parent);

    // Titles give seconds and arguments give milliseconds as text: 0.05s goes with 50 and 10s with
    // 10000. Change both halves of a row together.
    static const std::pair<const wchar_t*, const wchar_t*> aRebuildTimes[] = {
        {L" Attributes F1 Set max-rebuild-time to 0.05s", L"50"},
        {L" Attributes F1 Set max-rebuild-time to 0.1s", L"100"},
        {L" Attributes F1 Set max-rebuild-time to 0.2s", L"200"},
        {L" Attributes F1 Set max-rebuild-time to 0.5s", L"500"},
        {L" Attributes F1 Set max-rebuild-time to 1s", L"1000"},
        {L" Attributes F1 Set max-rebuild-time to 2s", L"2000"},
        {L" Attributes F1 Set max-rebuild-time to 3s", L"3000"},
        {L" Attributes F1 Set max-rebuild-time to 5s", L"5000"},
        {L" Attributes F1 Set max-rebuild-time to 10s", L"10000"},
    };
    // The stored value is put before each row's title in milliseconds, so 500 makes every row
    // start with "[500]". With nothing stored the rows start with "[0]".
    const std::wstring sCurrent =
        L"[" + std::to_wstring(static_cast<long>(tGetOptions()->GetInt(L"/AttrWindow", L"MaxRebuildTime", 0))) + L"]";
    for (const auto& row : aRebuildTimes)
        tAddCall(parent, pController, "ChangeUserSettingInt", sCurrent + row.first,
                 {L"/AttrWindow", L"MaxRebuildTime", row.second});
    tAddSeparatorRecord(parent);

    // The reference stays valid through the two calls below because nothing more is added to
    // parent after it.
    tsCommandDesc& wide = tAddFunctionCommand(parent, tLocText("MENU_VIEW_WIDETOOLSWINDOW"), &tPostWideToolsWindow);
    tSetCommandChecked(wide, g_Options.m_bWideToolsWindow);
    tSetCommandDescription(wide, tLocText("MENU_VIEW_WIDETOOLSWINDOW2"));
}

// The root record is just a holder: its children become the items of pMenu, and the root itself
// gets none. A null pMenu is accepted and ignored.
void PopulateAttributesMenu(wxMenu* pMenu, tcEvtHandlerTest* pHandler, CSection* pSection)
{
    if (!pMenu)
        return;
    tsCommandDesc root;
    tGenerateAttributesMenuCommands(root, pSection);
    tCreateCommandMenuItems2(pMenu, root.m_aChildren, pHandler);
}

// Each pointer switches its own group on: pTree the expand and collapse items, pSection the
// snapshot and rebuild items. The settings, drag-and-drop and font-size items are added in either
// case.
void CSection::PopulateMenuMiniConfigTreeView(tsCommandDesc& parent, tcInterface* pTree, CSection* pSection)
{
    tcInterface* pController = tControllerInterfaceOrNull();
    tsCommandDesc& settings =
        tAddCall(parent, pController, "TreeViewSettingsDialog", L" Tree View local user settings ...");
    tSetCommandIcon(settings, tDataImage(L"Images/Menu", L"Options.png"));
    tSetCommandChecked(tAddCall(parent, pController, "PostUICommand", tLocText("MENU_VIEW_TREEVIEWDRAGANDDROP"),
                                {L"26070"}),
                       g_Options.m_bTreeViewDragAndDrop);
    tSetCommandChecked(
        tAddCall(parent, pController, "ToggleUserSetting",
                 L" Tree View always-expand-elements (i.e. disable smart auto-collapse of certain elements)",
                 {L"/TreeView", L"NoIntelliCollapse"}),
        tUserBool(L"/TreeView", L"NoIntelliCollapse"));
    if (pSection)
    {
        tAddSeparatorRecord(parent);
        tSetCommandIcon(tAddCall(parent, pSection->m_pInterfaceSection, "CreateSnapshotNow",
                                 L"Create local entry snapshot now"),
                        tDataImage(L"Images/Menu", L"Camera.png"));
    }
    tAddSeparatorRecord(parent);
    if (pTree)
    {
        tAddCall(parent, pTree, "ExpandAll", L"Expand all Tree View items");
        tAddCall(parent, pTree, "CollapseAll", L"Collapse all Tree View items");
    }
    if (pSection)
    {
        tAddSeparatorRecord(parent);
        tAddCall(parent, pSection->m_pInterfaceSection, "RebuildTree", L"Refresh/Rebuild the Tree View");
    }
    tAddSeparatorRecord(parent);

    // Uses the stored size and not the effective one, so a tree that inherits its font shows
    // "[0.0]" here.
    const tsTreeFontSizeSteps steps = tTreeFontSizeSteps(tStoredTreeFontSize());
    const std::wstring sGUID = tGUIDToString(g_guidUIItemTree);
    const std::pair<const wchar_t*, float> aSteps[] = {
        {L"Tree View font size: Decrease -", steps.fDecrease},
        {L"Tree View font size: Increase +", steps.fIncrease},
        {L"Tree View font size: Default (inherit)", steps.fDefault},
    };
    for (const auto& step : aSteps)
    {
        tsCommandDesc& record = tAddCall(parent, pController, "OptionsSetFontSize", steps.sPrefix + step.first);
        // The size and the GUID travel as typed variants in m_aVarArgs, so the size stays a
        // number; m_asArgs, which holds text, is left empty for these records.
        record.m_aVarArgs = {tcVariant(step.second), tcVariant(sGUID)};
    }
}

// Puts the tree items at the top level and the attributes records in a submenu below them, then
// shows the popup on this window.
void CSection::MiniConfig_TreeView()
{
    tcDebugInfo debug("MiniConfig_TreeView");
    vkLog(L"MiniConfig_TreeView");
    tsCommandDesc root;
    PopulateMenuMiniConfigTreeView(root, m_pTree, this);
    tAddSeparatorRecord(root);
    // This record becomes a submenu by having children. Its reference points into
    // root.m_aChildren, so the submenu must be filled before the next separator is added to root.
    tsCommandDesc& tools = root.m_aChildren.emplace_back();
    tools.m_sTitle = L"Attributes and Tools Menu";
    tGenerateAttributesMenuCommands(tools, this);
    tAddSeparatorRecord(root);
    // "nil" on no interface: a choice that does nothing.
    tAddCall(root, nullptr, "nil", L"Cancel");
    PopupMenuHelper(this, root.m_aChildren, std::wstring());
}

// Turns a hit test into a page index, -1 for empty tab-strip space, or -2 for no menu at all. With
// 7 pages, page 2 hit on its label gives 2, a miss flagged NOWHERE with page -1 gives -1, and a
// hit flagged as the page body gives -2.
int tNotebookHitOutcome(int nPage, long nFlags, size_t nPages)
{
    const bool bValidPage = nPage >= 0 && static_cast<size_t>(nPage) < nPages;
    // ONITEM combines the icon and label bits, so a hit on either part of the tab is enough.
    if (bValidPage && (nFlags & wxBK_HITTEST_ONITEM))
        return nPage;
    if (nFlags & wxBK_HITTEST_NOWHERE)
        return bValidPage ? nPage : -1;
    return -2;
}

// A page of -1 leaves out the tab item but still gives the attributes records and Cancel.
void CSection::BuildNotebookMenu(wxMenu* pMenu, tcEvtHandlerTest* pHandler, int nPage)
{
    if (nPage >= 0)
    {
        // The command identifiers run on from ID_SECTION_PAGE_F1 for pages 0 to 6; a higher page
        // gets no select item, as adding its index would go beyond that run.
        if (nPage <= 6)
            AppendMenuItem(pMenu, ID_SECTION_PAGE_F1 + nPage, std::wstring(L"Select tab"),
                           std::wstring(L"Select this tab"));
        pMenu->AppendSeparator();
    }
    ::PopulateAttributesMenu(pMenu, pHandler, this);
    pMenu->AppendSeparator();
    AppendMenuItem(pMenu, wxID_CANCEL, std::wstring(L"Cancel"), std::wstring());
}

void CSection::OnNotebookRightClick(wxMouseEvent& event)
{
    tcDebugInfo debug("OnNotebookRightClick");
    // Skipped before any return, so the notebook's own right-click handling goes on whether or not
    // a menu is shown.
    event.Skip();
    if (!m_pNotebook)
        return;
    long nFlags = 0;
    const int nHit = m_pNotebook->HitTest(event.GetPosition(), &nFlags);
    const int nPage = tNotebookHitOutcome(nHit, nFlags, m_pNotebook->GetPageCount());
    if (nPage == -2)
        return;
    tcEvtHandlerTest handler;
    // The handler must be on this window's stack while the popup is open, so that the chosen
    // item's event can reach it. From here to PopEventHandler there must be no early return, or
    // the window would keep a pointer to a dead local.
    PushEventHandler(&handler);
    {
        wxMenu menu;
        BuildNotebookMenu(&menu, &handler, nPage);
        tShowPopupMenu(this, &menu);
    }
    // False keeps wxWidgets from deleting the handler, which lives on the stack.
    PopEventHandler(false);
}

void CSection::PopulateMenuMiniConfigTreeView(tsCommandDesc& parent)
{
    PopulateMenuMiniConfigTreeView(parent, m_pTree, this);
}
