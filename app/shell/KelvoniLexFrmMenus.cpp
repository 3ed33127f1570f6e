// The main frame's menu bar and the updaters of its enabled and ticked
// states. The bar is built once; the updaters only set states.
#include "shell/KelvoniLexFrm.h"

#include "menus/vkMenuFormat.h"
#include "services/vkFrameCommands.h"
#include "services/vkWindowList.h"

#include "commands/vkCommandBindings.h"
#include "commands/vkController.h"
#include "section/vkSectionHandlers.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "foundation/vkLocalisation.h"
#include "importers/ImportInterchange.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"
#include "preview/vkHtmlProvider.h"
#include "services/vkCommandDescMenus.h"
#include "services/vkMRU.h"
#include "services/vkMenuItems.h"
#include "services/vkPrivileges.h"

#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <string>

namespace
{
// The window inside the frame that last had the keyboard focus: while a
// menu is open the toolkit may report no focus at all.
wxWeakRef<wxWindow> g_pLastFocusInFrame;

// The focused text field's undo (or redo); with bAskOnly only whether there
// is one. Each field keeps its own history of the user's edits; the
// entry's way back to its stored version is Restore, a command of its own
// with its own question, never what Undo asks.
bool tUndoInFocusedField(CFrameWindow* pFrame, bool bRedo, bool bAskOnly)
{
    // The remembered window steps in when nothing has the focus or when the focus lies in another
    // top-level window. The weak reference turns null once its window is destroyed, so a field
    // that has been closed is not used.
    wxWindow* pFocus = wxWindow::FindFocus();
    if ((!pFocus || wxGetTopLevelParent(pFocus) != pFrame) && g_pLastFocusInFrame)
        pFocus = g_pLastFocusInFrame.get();
    // A dynamic_cast of null gives null, so with no window at all both casts fail and the answer
    // is false.
    if (auto* pStyled = dynamic_cast<wxStyledTextCtrl*>(pFocus))
    {
        // A read-only field answers no even if it has a history, which greys the menu item too.
        const bool bCan = pStyled->IsEditable() && (bRedo ? pStyled->CanRedo() : pStyled->CanUndo());
        // The menu's update handler passes bAskOnly and runs again and again, so on that path the
        // text must stay unchanged.
        if (bCan && !bAskOnly)
        {
            bRedo ? pStyled->Redo() : pStyled->Undo();
            // The text from its start, not scrolled to an empty stretch.
            pStyled->SetXOffset(0);
            pStyled->EnsureCaretVisible();
        }
        return bCan;
    }
    if (auto* pText = dynamic_cast<wxTextCtrl*>(pFocus))
    {
        // The same rule as for the styled control, without the scrolling afterwards.
        const bool bCan = pText->IsEditable() && (bRedo ? pText->CanRedo() : pText->CanUndo());
        if (bCan && !bAskOnly)
            bRedo ? pText->Redo() : pText->Undo();
        return bCan;
    }
    // Any other kind of control has no undo here, so both menu items are greyed while it has the
    // focus.
    return false;
}

// Each IO family is 128 ids wide; types at a higher registry index get no
// menu items.
constexpr int kIOFamilySize = 128;

// Most callers pass a catalogue key, but some pass the English text itself as the key, with its
// tab and shortcut included.
const wchar_t* T(const char* sKey) { return g_LocEngine.FindTranslation(sKey); }
// The text found is copied into the returned string before the temporary key is destroyed.
std::wstring Help(const char* sKey) { return T((std::string(sKey) + "2").c_str()); }

// An item labelled by the key, its help the key + "2".
void AddKeyItem(wxMenu* pMenu, int nID, const char* sKey, const wchar_t* sIcon = L"")
{
    AppendMenuItem(pMenu, nID, std::wstring(T(sKey)), Help(sKey), std::wstring(sIcon));
}
void AddKeyCheck(wxMenu* pMenu, int nID, const char* sKey, bool bTicked)
{
    AppendCheckItem(pMenu, nID, wxString(T(sKey)), wxString(Help(sKey)));
    // Check looks the item up by its id, so it has to come after the append.
    pMenu->Check(nID, bTicked);
}
// A submenu entry: a normal item with an empty help text.
void AddSubmenu(wxMenu* pMenu, int nID, const wchar_t* sLabel, wxMenu* pSubmenu)
{
    // The item is built by hand because it carries a submenu, so the label is put through
    // ProcessMenuString here. The menu takes over the item, and the item its submenu.
    pMenu->Append(new wxMenuItem(pMenu, nID, wxString(ProcessMenuString(sLabel)), wxString(), wxITEM_NORMAL, pSubmenu));
}

// A setting that is not stored reads as false, so its item starts unticked.
bool Setting(const wchar_t* sPath, const wchar_t* sName) { return tGetOptions()->GetBool(sPath, sName, false); }

// Enables an item that the menu (or one of its submenus) holds.
void EnableIn(wxMenu* pMenu, int nID, bool bEnable)
{
    // wxMenu::Enable expects an id that the menu holds. With this test the updaters can pass ids
    // that were never added, such as those of IO types not registered, and menus that are still
    // null.
    if (pMenu && pMenu->FindItem(nID))
        pMenu->Enable(nID, bEnable);
}

// The About label, from a catalogue text used only as a one-"%s" format.
std::wstring AboutLabel()
{
    return tFormatCatalogueOneS(T("MENU_HELP_ABOUT"), L"&About %s...", g_sAppName.ToStdWstring());
}

// An auto-id item bound on the frame to a method of a named interface; its
// id, or wxID_NONE.
int AddInterfaceItem(wxMenu* pMenu, const wchar_t* sLabel, const wchar_t* sHelp, const std::wstring& sIcon,
                     const char* sInterface, const char* sMethod)
{
    // With wxID_ANY the toolkit picks the id, so it is known only from the item and must be read
    // back for the binding.
    wxMenuItem* pItem = tAppendMenuItem(pMenu, wxID_ANY, sLabel, sHelp, sIcon);
    tcInterface* pInterface = tcInterfaceRegistry::FindNamedInterface(sInterface);
    // Before the command layer has registered its interfaces the item stays
    // unbound; a warning at every start would tell the user nothing.
    if (!pInterface)
        vkLog(L"InitMenus: no interface %S for %S", sInterface, sMethod);
    else if (pItem)
        tFrameBindHelperTestTemp2(pInterface, pItem->GetId(), sMethod, {});
    // Callers put this result straight into m_anDocumentItemIDs, so that list can contain
    // wxID_NONE.
    return pItem ? pItem->GetId() : wxID_NONE;
}
}

// Builds the nine menus, fills the id lists that the updaters walk and attaches the finished bar
// at the end. It must run once per frame: the lists are only appended to here, and a second run
// would push another event handler and bind the undo handlers again.
void CFrameWindow::InitMenus()
{
    tcDebugInfo debug("InitMenus");
    vkLog(L"InitMenus");
    // The handler is made first because the window commands further down are created with it. Both
    // members point to this one object, so it must be deleted only once, and wxWidgets wants a
    // pushed handler popped before its window is destroyed.
    m_pMenuEventHandler = new tcEvtHandlerTest;
    m_pCommandHandler = m_pMenuEventHandler;
    PushEventHandler(m_pMenuEventHandler);

    tcIORegistry* pRegistry = g_pIORegistry;
    // A null registry gives a count of 0, so the loops below never touch pRegistry. With 130 types
    // the last two are left out, which keeps one family's ids from running into the next.
    const int nIO = pRegistry ? std::min(pRegistry->GetNumIO(), kIOFamilySize) : 0;
    // One pass over the registry: the items of one family, each id appended
    // to its list.
    auto tPass = [&](int nFlag, auto fnAdd) {
        // The registry index i is also the offset of the item's id, even when types in between are
        // skipped. UpdateMenuStates relies on this to get from an id back to its type.
        for (int i = 0; i < nIO; ++i)
        {
            const _tGUID type = pRegistry->GetIOType(i);
            const int nFlags = pRegistry->GetIOFlags(type);
            // A type can belong to several families: flags of 0x14 match both the 0x10 pass for
            // Open and the 0x4 pass for Save As.
            if (!(nFlags & nFlag))
                continue;
            const wxString sName = EscapeMenuString(pRegistry->GetIOName(type));
            fnAdd(i, type, nFlags, sName.ToStdWstring());
        }
    };

    // ---- File ----
    m_pMenuFile = new wxMenu(wxString(), wxMENU_TEAROFF);
    wxMenu* pFile = m_pMenuFile;
    AddKeyItem(pFile, ID_FILE_NEW, "MENU_FILE_NEW", L"NewDocument.png");
    tPass(0x10, [&](int i, const _tGUID&, int, const std::wstring& sName) {
        // The list is still empty for the first matching type, whatever its index, so the id must
        // be added only after the label and icon are chosen.
        const bool bFirst = m_anOpenIDs.empty();
        // A type whose name already says "Open ..." is not opened twice.
        const bool bSaysOpen = sName.compare(0, 5, L"Open ") == 0;
        // With the fallback formats a type named "X" gives "&Open X..." as the first item and
        // "Open X..." later on, while one named "Open X" gives "Open X..." in both places.
        const std::wstring sLabel = bSaysOpen ? sName + L"..."
                                    : bFirst  ? tFormatCatalogueOneS(T("MENU_FILE_OPEN_FIRST"), L"&Open %s...", sName)
                                              : tFormatCatalogueOneS(T("MENU_FILE_OPEN"), L"Open %s...", sName);
        AppendMenuItem(pFile, ID_IO_OPEN_FIRST + i, sLabel, std::wstring(T("MENU_FILE_OPEN2")),
                       std::wstring(bFirst ? L"OpenDocument.png" : L""));
        m_anOpenIDs.push_back(ID_IO_OPEN_FIRST + i);
    });
    AppendMenuItem(pFile, ID_FILE_MULTIDOC, std::wstring(L"Open for Multi-Document Smart-Search"),
                   std::wstring(L"Open for Multi-Document Smart-Search"), std::wstring(L"MultiDocument.png"));
    m_pMenuRecent = new wxMenu;
    AddSubmenu(pFile, 26013, T("MENU_FILE_RECENT"), m_pMenuRecent);
    UpdateMRUMenu();
    pFile->AppendSeparator();
    AddKeyItem(pFile, ID_FILE_CLOSE, "MENU_FILE_CLOSE");
    AddKeyItem(pFile, ID_FILE_SAVE, "MENU_FILE_SAVE", L"Save.png");
    tPass(0x4, [&](int i, const _tGUID&, int, const std::wstring& sName) {
        // Works as in the Open pass: only the first item uses the format with the mnemonic, so the
        // later ones do not compete for the same letter.
        const bool bFirst = m_anSaveAsIDs.empty();
        const std::wstring sLabel = bFirst
                                        ? tFormatCatalogueOneS(T("MENU_FILE_SAVEAS_FIRST"), L"Save &As %s...", sName)
                                        : tFormatCatalogueOneS(T("MENU_FILE_SAVEAS"), L"Save As %s...", sName);
        AppendMenuItem(pFile, ID_IO_SAVEAS_FIRST + i, sLabel, std::wstring(T("MENU_FILE_SAVEAS2")));
        m_anSaveAsIDs.push_back(ID_IO_SAVEAS_FIRST + i);
    });
    m_pMenuSaveACopy = new wxMenu;
    // These items and those of the Export submenu share the ids from ID_IO_EXPORT_FIRST and the
    // list m_anExportIDs. The updaters tell them apart by looking the id up in m_pMenuSaveACopy.
    tPass(0x2, [&](int i, const _tGUID&, int, const std::wstring& sName) {
        AppendMenuItem(m_pMenuSaveACopy, ID_IO_EXPORT_FIRST + i, sName, std::wstring(T("MENU_FILE_SAVEACOPY2")));
        m_anExportIDs.push_back(ID_IO_EXPORT_FIRST + i);
    });
    const bool bAnySaveACopy = m_pMenuSaveACopy->GetMenuItemCount() > 0;
    AddSubmenu(pFile, 26005, T("MENU_FILE_SAVEACOPY"), m_pMenuSaveACopy);
    pFile->Enable(26005, bAnySaveACopy);
    pFile->AppendSeparator();
    m_pMenuImport = new wxMenu;
    // Written out instead of using tPass because each type is logged before its flags are tested,
    // so the log also names the types that cannot import.
    for (int i = 0; i < nIO; ++i)
    {
        const _tGUID type = pRegistry->GetIOType(i);
        const int nFlags = pRegistry->GetIOFlags(type);
        vkLog(L"Importer: %s", pRegistry->GetIOName(type));
        if (!(nFlags & 0x20))
            continue;
        vkLog(L"Adding to import menu");
        const std::wstring sName = EscapeMenuString(pRegistry->GetIOName(type)).ToStdWstring();
        AppendMenuItem(m_pMenuImport, ID_IO_IMPORT_FIRST + i, sName, sName);
        m_anImportIDs.push_back(ID_IO_IMPORT_FIRST + i);
        // Keyed by the type's tag, not by its menu id. Flags of 0xA0 store true and 0x20 alone
        // stores false; a type without 0x20 gets no entry at all.
        m_mapMergeOnlyImport[pRegistry->GetIOTag(type)] = (nFlags & 0x80) != 0;
    }
    const bool bAnyImport = !m_anImportIDs.empty();
    AddSubmenu(pFile, 26008, T("MENU_FILE_IMPORT"), m_pMenuImport);
    pFile->Enable(26008, bAnyImport);
    m_pMenuExport = new wxMenu;
    tPass(0x8, [&](int i, const _tGUID&, int, const std::wstring& sName) {
        AppendMenuItem(m_pMenuExport, ID_IO_EXPORT_FIRST + i, sName,
                       std::wstring(T("MENU_FILE_EXPORTACOPY_FORMATTED")));
        m_anExportIDs.push_back(ID_IO_EXPORT_FIRST + i);
    });
    AddSubmenu(pFile, 26006, T("MENU_FILE_EXPORT"), m_pMenuExport);
    m_pMenuExportEntry = new wxMenu;
    // Entry export has an id family of its own, so a type at index 2 can export a whole document
    // and a single entry without the two commands sharing an id.
    tPass(0x400, [&](int i, const _tGUID&, int, const std::wstring& sName) {
        AppendMenuItem(m_pMenuExportEntry, ID_IO_EXPORT_ENTRY_FIRST + i, sName, std::wstring(L"Export entry"));
        m_anExportEntryIDs.push_back(ID_IO_EXPORT_ENTRY_FIRST + i);
    });
    AddSubmenu(pFile, 26007, L"Export entry", m_pMenuExportEntry);
    pFile->AppendSeparator();
    AddKeyItem(pFile, ID_FILE_BACKUP, "MENU_FILE_CREATEBACKUP");
    pFile->AppendSeparator();
    AddKeyItem(pFile, ID_FILE_COMPARE, "MENU_FILE_COMPAREMERGE", L"Compare.png");
    AppendMenuItem(pFile, ID_FILE_COMPARE_TEXT, std::wstring(L"Compare/Merge as formatted output text [beta]"),
                   std::wstring(L"Compare/Merge as formatted output text"));
    pFile->AppendSeparator();
    AddKeyItem(pFile, ID_QUIT, "MENU_FILE_EXIT", L"Exit.png");

    // ---- View ----
    m_pMenuView = new wxMenu;
    wxMenu* pView = m_pMenuView;
    AddKeyCheck(pView, 26058, "MENU_VIEW_LINKEDVIEW", g_bLinkedView);
    AppendCheckItem(pView, 26059, T("Bilingual Linked View (TE)"),
                    T("Toggle TE Linked View (in Bilingual View, show entries on other side with Translation "
                      "Equivalent that matches lemma sign of current entry)"));
    pView->Check(26059, g_bLinkedViewTE);
    AddKeyCheck(pView, 26061, "MENU_VIEW_FANOUTS", false);
    {
        const wchar_t* sXML = T("Toggle XML view");
        AppendCheckItem(pView, 26060, sXML, sXML);
    }
    pView->AppendSeparator();
    AddKeyCheck(pView, ID_VIEW_STATUSBAR, "MENU_VIEW_STATUSBAR", m_bShowStatusBar);
    // The Window menu adds this id a second time, so both items send the same command and one
    // handler serves them.
    AppendMenuItem(pView, ID_WINDOW_EXPANDED_VIEW, std::wstring(T("MENU_WINDOW_EXPANDED")),
                   std::wstring(T("MENU_WINDOW_EXPANDED2")), std::wstring(L"SideBySideView.png"));
    AddKeyItem(pView, 26063, "MENU_VIEW_FULLSCREEN", L"Fullscreen.png");
    pView->AppendSeparator();
    m_pMenuHTMLProvider = new wxMenu(wxString(T("MENU_VIEW_HTMLPROVIDER")));
    AppendCheckItem(m_pMenuHTMLProvider, 26065, "wxWidgets [not recommended - last resort or low-power-usage selection]",
                    wxString(T("MENU_VIEW_HTMLPROVIDER_WX")));
    AppendCheckItem(m_pMenuHTMLProvider, 26066, "wxWebView [WebKit] [recommended default]",
                    "wxWebView [WebKit] [recommended default]");
    {
        const wchar_t* sIE = T("MENU_VIEW_HTMLPROVIDER_IE");
        AppendCheckItem(m_pMenuHTMLProvider, 26067, sIE, sIE);
    }
    // A stored 1 runs the web engine too; its own item shows that choice.
    const long nStoredEngine =
        g_pConfig ? g_pConfig->ReadLong(L"/WebLayoutEngine/SelectedBrowserComponent", g_nHTMLProvider) : g_nHTMLProvider;
    // Running engine 2 with a stored 1 ticks 26067, engine 2 with any other stored value ticks
    // 26066, and engine 0 ticks 26065. Without a configuration the stored value equals the running
    // one, so 26067 stays unticked.
    m_pMenuHTMLProvider->Check(26065, g_nHTMLProvider == 0);
    m_pMenuHTMLProvider->Check(26066, g_nHTMLProvider == 2 && nStoredEngine != 1);
    m_pMenuHTMLProvider->Check(26067, g_nHTMLProvider == 2 && nStoredEngine == 1);
    // Built directly and not through AddSubmenu, which would leave the help text empty.
    pView->Append(new wxMenuItem(pView, 26064, wxString(ProcessMenuString(T("MENU_VIEW_HTMLPROVIDER"))),
                                 wxString(Help("MENU_VIEW_HTMLPROVIDER")), wxITEM_NORMAL, m_pMenuHTMLProvider));
    pView->AppendSeparator();
    AddKeyCheck(pView, 26068, "MENU_VIEW_ATTRIBUTECOLOURS", Setting(L"/UserInterface", L"UseColoursInAttributesWindow"));
    AddKeyCheck(pView, 26069, "MENU_VIEW_WIDETOOLSWINDOW", Setting(L"/UserInterface", L"WideToolsWindow"));
    pView->AppendSeparator();
    AddKeyCheck(pView, 26070, "MENU_VIEW_TREEVIEWDRAGANDDROP", Setting(L"/UserInterface", L"TreeViewDragAndDrop"));
    AddKeyItem(pView, 26071, "MENU_VIEW_TOGGLETREEVIEW");
    AddKeyItem(pView, 26072, "MENU_VIEW_TREEVIEW", L"Tree.png");
    pView->AppendSeparator();
    AppendMenuItem(pView, 26073, std::wstring(L"Focus Preview Area\tCtrl+Shift+P"),
                   std::wstring(L"Set focus to Preview Area"));
    pView->AppendSeparator();
    AddKeyItem(pView, 26074, "MENU_VIEW_ZOOMDEFAULT", L"Zoom.png");
    AddKeyItem(pView, 26075, "MENU_VIEW_ZOOMIN", L"ZoomIn.png");
    AddKeyItem(pView, 26076, "MENU_VIEW_ZOOMOUT", L"ZoomOut.png");

    // ---- Edit ----
    m_pMenuEdit = new wxMenu;
    wxMenu* pEdit = m_pMenuEdit;
    // Undo and Redo act in the focused field, with the keys its control
    // already honours; Restore below is the entry's way back to its
    // stored version.
    AddKeyItem(pEdit, wxID_UNDO, "MENU_EDIT_UNDO");
    AddKeyItem(pEdit, wxID_REDO, "MENU_EDIT_REDO");
    // The two ids are neighbours in wxWidgets, so this range covers exactly Undo and Redo, and the
    // event's id tells which one was chosen.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { tUndoInFocusedField(this, event.GetId() == wxID_REDO, false); },
         wxID_UNDO, wxID_REDO);
    // Asks the same function that does the work, so an item is enabled exactly when choosing it
    // would have an effect.
    Bind(wxEVT_UPDATE_UI,
         [this](wxUpdateUIEvent& event) { event.Enable(tUndoInFocusedField(this, event.GetId() == wxID_REDO, true)); },
         wxID_UNDO, wxID_REDO);
    Bind(wxEVT_CHILD_FOCUS, [](wxChildFocusEvent& event) {
        // Child focus events travel up from the control to the frame. Whatever kind of window it
        // is gets remembered; tUndoInFocusedField decides later whether it can undo.
        g_pLastFocusInFrame = event.GetWindow();
        // Without Skip the event would end here and the toolkit's own focus handling would miss
        // it.
        event.Skip();
    });
    AddKeyItem(pEdit, ID_EDIT_RESTORE, "MENU_EDIT_RESTORE", L"Restore.png");
    pEdit->AppendSeparator();
    AddKeyItem(pEdit, ID_EDIT_FIND, "MENU_EDIT_FIND", L"Search.png");
    AddKeyItem(pEdit, ID_EDIT_REPLACE, "MENU_EDIT_SEARCHANDREPLACE");
    AppendMenuItem(pEdit, ID_EDIT_NEXT_FILTER_MATCH, std::wstring(T("Go to next filter match\tCtrl+G")),
                   std::wstring(T("Select next matching filtered node")));
    pEdit->AppendSeparator();
    {
        // This item gets the full path of its icon, while the items added through AppendMenuItem
        // name only the file.
        const std::wstring sIcon = tPathCombineW(g_sDataPath.ToStdWstring(), L"Images/Menu/MultiDocument.png");
        AddInterfaceItem(pEdit, L"Multi-Document Smart-Search", L"", sIcon, "TmpWasFrm", "mdm/open");
    }
    pEdit->AppendSeparator();
    AddKeyItem(pEdit, ID_TAG_ENTRY, "MENU_EDIT_TAG", L"Tag.png");
    {
        const std::wstring sAll = std::wstring(L"[") + T("GENERIC_ALL_SECTIONS") + L"] ";
        const std::wstring sCurrent = std::wstring(L"[") + T("GENERIC_CURRENT_SECTION") + L"] ";
        struct tsTagRow
        {
            const char* sKey;
            const wchar_t* sSuffix;
            const wchar_t* sIcon;
        };
        // The rows are used twice, and their order fixes the command ids: moving a row would make
        // its label send another command.
        const tsTagRow aRows[] = {{"MENU_EDIT_TAG_ALL", L"", L""},
                                  {"MENU_EDIT_TAG_RANGE", L"", L""},
                                  {"MENU_EDIT_TAGS_CLEAR", L"", L"ClearTags.png"},
                                  {"MENU_EDIT_TAGS_INVERT", L"", L""},
                                  {"MENU_EDIT_TAGS_FILTER", L"", L"Filter.png"}};
        // n from 0 to 4 covers all sections and 5 to 9 the current one. For n = 6 the row is 6 % 5
        // = 1, the range command, so the item reads "[current section]" plus that label and sends
        // ID_TAG_COMMAND_FIRST + 6.
        for (int n = 0; n < 10; ++n)
        {
            const tsTagRow& row = aRows[n % 5];
            const bool bCurrent = n >= 5;
            // Only the current-section range command carries its own key.
            const std::wstring sSuffix = (bCurrent && n % 5 == 1) ? L"\tCtrl+Shift+Enter" : L"";
            AppendMenuItem(pEdit, ID_TAG_COMMAND_FIRST + n, (bCurrent ? sCurrent : sAll) + T(row.sKey) + sSuffix,
                           Help(row.sKey), std::wstring(row.sIcon));
        }
    }
    AddKeyCheck(pEdit, ID_SHOW_TAGGED, "MENU_EDIT_SHOW_TAGGED", g_Options.m_bShowTagged);
    AddKeyItem(pEdit, 26047, "MENU_EDIT_NEXT_TAGGED");
    AppendMenuItem(pEdit, 26048, std::wstring(L"View tagged entries"),
                   std::wstring(L"Display all tagged entries to the Preview Area (warning: this can be slow)"));
    pEdit->AppendSeparator();
    AppendMenuItem(pEdit, 26052, std::wstring(L"Paste Examples From wqCorpus\tCtrl+Shift+F7"),
                   std::wstring(T("Paste Examples From wqCorpus")), std::wstring(L"wqCorpus.png"));
    pEdit->AppendSeparator();
    AppendMenuItem(pEdit, 26053, std::wstring(L"Copy entry list"), std::wstring(L"Copy entire entry list to clipboard"));
    // The id is chosen at run time, so it is kept in the list; no constant could name this item
    // later.
    m_anDocumentItemIDs.push_back(AddInterfaceItem(pEdit, L"Copy section names",
                                                   L"Copy all section names for current document to clipboard", L"",
                                                   "MiscCommands", "CopySectionNames"));
    pEdit->AppendSeparator();
    AddKeyItem(pEdit, 26054, "MENU_EDIT_COPYMAINKEY", L"Clipboard.png");
    AddKeyItem(pEdit, 26055, "MENU_EDIT_COPYENTRYTEXT");
    AddKeyItem(pEdit, 26056, "MENU_EDIT_COPYENTRYHTML");
    AppendMenuItem(pEdit, 26057, std::wstring(L"Copy entry &XML"), std::wstring(L"Copy entry XML"));

    // ---- Entry ----
    m_pMenuEntry = new wxMenu;
    wxMenu* pEntry = m_pMenuEntry;
    // UpdateEntryMenuStates enables 26077 to 26083 as one range, so an item that needs a condition
    // of its own should not get an id from it.
    AddKeyItem(pEntry, 26077, "MENU_ENTRY_NEWENTRY", L"NewEntry.png");
    AddKeyItem(pEntry, 26078, "MENU_ENTRY_DUPLICATE");
    AddKeyItem(pEntry, 26079, "MENU_ENTRY_DELETE", L"Dustbin.png");
    AppendMenuItem(pEntry, 26080, std::wstring(T("CMD_DELETE_TAGGED")), std::wstring(T("CMD_DELETE_TAGGED2")));
    pEntry->AppendSeparator();
    AddKeyItem(pEntry, 26081, "MENU_ENTRY_TOGGLEINCOMPLETE");
    pEntry->AppendSeparator();
    AppendMenuItem(pEntry, 12293, std::wstring(T("MENU_ENTRY_FIRST")), std::wstring(), std::wstring(L"First.png"));
    AppendMenuItem(pEntry, 12294, std::wstring(T("MENU_ENTRY_PREVIOUS")), std::wstring(), std::wstring(L"Previous.png"));
    AppendMenuItem(pEntry, 12295, std::wstring(T("MENU_ENTRY_NEXT")), std::wstring(), std::wstring(L"Next.png"));
    AppendMenuItem(pEntry, 12296, std::wstring(T("MENU_ENTRY_LAST")), std::wstring(), std::wstring(L"Last.png"));
    pEntry->AppendSeparator();
    AddKeyItem(pEntry, 26082, "MENU_ENTRY_WEBSEARCH", L"Google.png");
    AddKeyItem(pEntry, 26083, "MENU_ENTRY_IMAGESEARCH");
    pEntry->AppendSeparator();
    AppendMenuItem(pEntry, ID_ENTRY_REVERSE, std::wstring(L"Reverse entry\u2026"), std::wstring());
    AppendMenuItem(pEntry, ID_ENTRY_REVERSE_SECTION, std::wstring(L"Reverse section\u2026"), std::wstring());
    BindReverseCommands();

    // ---- Database ----
    m_pMenuDatabase = new wxMenu;
    wxMenu* pDb = m_pMenuDatabase;
    AddKeyItem(pDb, 26084, "MENU_DATABASE_PROPERTIES");
    AddKeyItem(pDb, 26085, "MENU_DATABASE_DTD", L"EditDtd.png");
    m_anDocumentItemIDs.push_back(
        AddInterfaceItem(pDb, L"Edit sections", L"", L"", "TmpWasFrm", "documenttools.edit_sections"));
    AddKeyItem(pDb, 26086, "MENU_DATABASE_SAVEDTD");
    pDb->AppendSeparator();
    // The tick here is only a start value; UpdateMenuStates and UpdateDatabaseMenuStates set it
    // from the document's lock.
    AddKeyCheck(pDb, 26087, "MENU_DATABASE_LOCK", false);
    pDb->AppendSeparator();
    AddKeyItem(pDb, 26088, "MENU_DATABASE_USERMANAGEMENT", L"Users.png");
    pDb->AppendSeparator();
    AddKeyItem(pDb, 26089, "MENU_DATABASE_SORTING", L"Sort.png");
    pDb->AppendSeparator();
    AddKeyItem(pDb, 26090, "MENU_DATABASE_FULLSTATISTICS", L"Statistics.png");
    AddKeyItem(pDb, 26091, "MENU_DATABASE_ELEMENTSTATISTICS");
    // The Tools menu holds the same id. Enabling works per menu, so UpdateMenuStates has to name
    // 26112 once for each of the two.
    AddKeyItem(pDb, 26112, "MENU_TOOLS_WORDCOUNT");
    AddKeyItem(pDb, 26092, "MENU_DATABASE_USERSTATISTICS", L"UserStatistics.png");
    pDb->AppendSeparator();
    AddKeyItem(pDb, 26093, "MENU_DATABASE_ERRORCHECK", L"ErrorCheck.png");

    // ---- Format ----
    m_pMenuFormat = new wxMenu;
    wxMenu* pFormat = m_pMenuFormat;
    AddKeyItem(pFormat, 26094, "MENU_FORMAT_STYLES", L"Styles.png");
    pFormat->AppendSeparator();
    AddKeyItem(pFormat, 26096, "MENU_FORMAT_COLOURSCHEME");
    AddKeyItem(pFormat, 26097, "MENU_FORMAT_SAVECOLOURSCHEME");
    pFormat->AppendSeparator();
    AddKeyCheck(pFormat, 26102, "MENU_FORMAT_HIGHLIGHTSELECTED", Setting(L"/UserInterface", L"HighlightSelected"));
    AddKeyCheck(pFormat, 26103, "MENU_FORMAT_CLICKTOSELECT", Setting(L"/UserInterface", L"ClickToSelect"));
    AddKeyCheck(pFormat, 26104, "MENU_FORMAT_PREVIEWSELECTEDONLY", Setting(L"/UserInterface", L"PreviewSelectedOnly"));
    AddKeyCheck(pFormat, 26105, "MENU_FORMAT_PREVIEWSELECTEDSUBTREE",
                Setting(L"/UserInterface", L"PreviewSelectedSubtree"));
    AddKeyCheck(pFormat, 26106, "MENU_FORMAT_UNDERLINEHYPERLINKS", Setting(L"/UserInterface", L"UnderlineLinks"));
    pFormat->AppendSeparator();
    AddKeyCheck(pFormat, 26107, "MENU_FORMAT_SHOWALL", g_Options.m_bShowAll);
    pFormat->AppendSeparator();
    AddKeyCheck(pFormat, 26108, "MENU_FORMAT_PREVIEWALLSTYLESETS", Setting(L"/UserInterface", L"PreviewAllStyleSets"));
    AddKeyItem(pFormat, 26109, "MENU_FORMAT_STYLESET");

    // ---- Tools: positions 0 to 8 are fixed; plug-in items follow 8 ----
    m_pMenuTools = new wxMenu;
    wxMenu* pTools = m_pMenuTools;
    const std::wstring sOptions = ProcessMenuString(T("MENU_TOOLS_OPTIONS"));
    // Off macOS the toolkit leaves the standard preferences item where it is,
    // so the second Options item (26114, which macOS needs because it moves
    // the first into its application menu) would show the same twice; its
    // command still opens the options.
    AppendMenuItem(pTools, ID_PREFERENCES, sOptions, Help("MENU_TOOLS_OPTIONS"), std::wstring(L"Options.png"));
    pTools->AppendSeparator();
    AddKeyItem(pTools, 26110, "MENU_TOOLS_CHARACTER", L"Character.png");
    AppendMenuItem(pTools, 26111, std::wstring(L"Shapecatcher (external tool)"),
                   std::wstring(L"Open shapecatcher.com"));
    AddKeyItem(pTools, 26112, "MENU_TOOLS_WORDCOUNT");
    AppendMenuItem(pTools, 26113, std::wstring(T("MENU_TOOLS_WORDCOUNT")) + L" (Tagged)", Help("MENU_TOOLS_WORDCOUNT"));
    pTools->AppendSeparator();
    AddKeyItem(pTools, 26197, "MENU_TOOLS_ADMIN");
    // This separator is position 8, counted from Options at 0. An item added above it would shift
    // the place that the plug-in items go by.
    pTools->AppendSeparator();
    AddKeyCheck(pTools, 26195, "MENU_TOOLS_RAYT", Setting(L"/ReplaceAsYouType", L"EnableRAYT"));
    AddKeyItem(pTools, 26196, "MENU_TOOLS_RAYTHELP");
    UpdateToolsPluginsMenu();

    // ---- Window ----
    m_pMenuWindow = new wxMenu;
    wxMenu* pWindow = m_pMenuWindow;
    AddKeyItem(pWindow, 26202, "MENU_WINDOW_NEXT");
    AddKeyItem(pWindow, 26203, "MENU_WINDOW_PREVIOUS");
    // If the interface is not registered yet, both items are left out, whereas AddInterfaceItem
    // would still add its item and leave it unbound.
    if (tcInterface* pWindowCommands = tcInterfaceRegistry::FindNamedInterface("WindowCommands"))
    {
        std::vector<tsCommandDesc> aCommands;
        const wchar_t* const aRows[][3] = {
            {L"SectionWindowFirst", L"First window", L"Select first section window of a multi-section document"},
            {L"SectionWindowLast", L"Last window", L"Select last section window of a multi-section document"}};
        for (const auto& row : aRows)
        {
            // The name in the first column is the method that the command calls, so it must match
            // a name the interface knows; the other two columns are only shown to the user.
            tsCommandDesc command(pWindowCommands, wxString(row[0]).ToStdString());
            command.m_sTitle = row[1];
            command.m_Properties[L"description"] = row[2];
            command.m_bCallNew = true;
            aCommands.push_back(command);
        }
        // Takes the handler made at the start of this method, which must therefore exist by now.
        tCreateCommandMenuItems2(pWindow, aCommands, m_pMenuEventHandler);
    }
    pWindow->AppendSeparator();
    AppendCheckItem(pWindow, 26204, "Use &tabbed window mode", "Use tabbed window mode");
    pWindow->Check(26204, m_bTabbedMode);
    AddKeyCheck(pWindow, ID_WINDOW_ALWAYS_ON_TOP, "MENU_WINDOW_ALWAYSONTOP", false);
    pWindow->AppendSeparator();
    AddKeyItem(pWindow, 26205, "MENU_WINDOW_SWOP");
    AddKeyItem(pWindow, ID_WINDOW_EXPANDED_VIEW, "MENU_WINDOW_EXPANDED", L"SideBySideView.png");

    // ---- Help ----
    m_pMenuHelp = new wxMenu;
    wxMenu* pHelp = m_pMenuHelp;
    AddKeyItem(pHelp, 26336, "MENU_HELP_USERGUIDE", L"Help.png");
    AddKeyItem(pHelp, 26337, "MENU_HELP_FAQ");
    AddKeyItem(pHelp, 26338, "MENU_HELP_VIDEOS", L"Videos.png");
    pHelp->AppendSeparator();
    AddKeyItem(pHelp, 26339, "MENU_HELP_WEBSITE", L"Website.png");
    AddKeyItem(pHelp, 26340, "MENU_HELP_SUPPORT");
    pHelp->AppendSeparator();
    AddKeyItem(pHelp, 26341, "MENU_HELP_UPDATES");
    bool bAutoUpdate = false;
    if (g_pConfig)
    {
        // SetPath moves the shared configuration object's current path and it is not set back, so
        // later reads by a relative name start from /Settings.
        g_pConfig->SetPath("/Settings");
        bAutoUpdate = g_pConfig->ReadBool("AutoUpdate", false);
    }
    // Decided once, while the menu is built: a change of the setting does not add or remove the
    // item until the menus are built again.
    if (bAutoUpdate)
        AddKeyItem(pHelp, ID_HELP_AUTOUPDATE, "MENU_HELP_AUTOUPDATE");
    pHelp->AppendSeparator();
    // One About item: the command-list copy of it is the macOS application
    // menu's.
    AppendMenuItem(pHelp, ID_HELP_ABOUT, AboutLabel(), Help("MENU_HELP_ABOUT"));

    // ---- the bar ----
    wxMenuBar* pBar = new wxMenuBar;
    // The bar takes ownership of each menu appended, so the m_pMenu members only point at them and
    // must not be deleted. The order on the bar comes from these calls, not from the order of
    // building: View was filled before Edit.
    pBar->Append(m_pMenuFile, T("MENU_FILE"));
    pBar->Append(m_pMenuEdit, T("MENU_EDIT"));
    pBar->Append(m_pMenuView, T("MENU_VIEW"));
    pBar->Append(m_pMenuEntry, T("MENU_ENTRY"));
    pBar->Append(m_pMenuDatabase, T("MENU_DATABASE"));
    pBar->Append(m_pMenuFormat, T("MENU_FORMAT"));
    pBar->Append(m_pMenuTools, T("MENU_TOOLS"));
    pBar->Append(m_pMenuWindow, "Tabs");
    pBar->Append(m_pMenuHelp, T("MENU_HELP"));
    // The frame owns the bar from here on. It is attached only when all its menus are complete.
    SetMenuBar(pBar);
}

// Sets the states across the bar from the caller's bHaveDoc, the user's privileges and the current
// IO. bHaveDoc and the current document come from different sources, so wherever pDoc is used it
// is tested as well.
void CFrameWindow::UpdateMenuStates(bool bHaveDoc)
{
    tcDebugInfo debug("UpdateMenuStates");
    const bool D = bHaveDoc;
    tcDocument* pDoc = g_App.GetCurrentDoc();
    const bool P100 = tUserHasPrivilege(100);
    const bool P200 = tUserHasPrivilege(200);
    const bool E = tMayExport();
    tcIO* pIO = g_App.GetCurrentIO();
    // True if the type of the current IO has flag 0x100; only the lock item 26087 depends on it.
    const bool L = pIO && g_pIORegistry && (g_pIORegistry->GetIOFlags(pIO->GetDatasourceType()) & 0x100);

    EnableIn(m_pMenuFile, ID_FILE_CLOSE, D);
    EnableIn(m_pMenuFile, ID_FILE_SAVE, D);
    // Only the types that can hold the document whole are offered; the
    // others say why in their help text.
    for (int nID : m_anSaveAsIDs)
    {
        // Turns the id back into the registry index: ID_IO_SAVEAS_FIRST + 4 gives 4. The index is
        // compared with the present number of types before it is used.
        const int nIndex = nID - ID_IO_SAVEAS_FIRST;
        const std::wstring sRefusal = D && pDoc && g_pIORegistry && nIndex < g_pIORegistry->GetNumIO()
                                          ? tInterchangeSaveAsRefusal(pDoc, g_pIORegistry->GetIOType(nIndex))
                                          : std::wstring();
        // An empty refusal means that the type can take the document. Without a document the
        // refusal is empty too, so D is still needed to grey the item.
        EnableIn(m_pMenuFile, nID, D && sRefusal.empty());
        if (m_pMenuFile && m_pMenuFile->FindItem(nID))
        {
            // The normal help text is put back once there is no refusal, so the reason given for
            // an earlier document does not linger.
            const wxString sHelp = sRefusal.empty() ? wxString(T("MENU_FILE_SAVEAS2")) : wxString(sRefusal);
            // Writes the text only if it differs, since this method runs repeatedly and the answer
            // is usually the same.
            if (m_pMenuFile->GetHelpString(nID) != sHelp)
                m_pMenuFile->SetHelpString(nID, sHelp);
        }
    }
    // Counts the Export submenu's items alone: two ids for saving a copy and three for export give
    // 3. The count includes greyed items.
    int nExportItems = 0;
    for (int nID : m_anExportIDs)
    {
        if (m_pMenuSaveACopy && m_pMenuSaveACopy->FindItem(nID))
            EnableIn(m_pMenuSaveACopy, nID, D);
        else
        {
            // Export asks for the export right E as well; the items for saving a copy above need
            // only a document.
            EnableIn(m_pMenuExport, nID, D && E);
            ++nExportItems;
        }
    }
    EnableIn(m_pMenuFile, 26005, D);
    // An Export submenu without items stays grey even for a user who may export.
    EnableIn(m_pMenuFile, 26006, D && nExportItems > 0 && E);
    for (int nID : {26009, 26010, 26011})
        EnableIn(m_pMenuFile, nID, D);
    for (int nID = 26032; nID <= 26039; ++nID)
        EnableIn(m_pMenuEdit, nID, D);
    // Ids 26040 to 26044 need at least two sections; a document with a single one leaves them
    // grey.
    const bool bSections = D && pDoc && pDoc->GetNumSections() > 1;
    for (int nID = 26040; nID <= 26044; ++nID)
        EnableIn(m_pMenuEdit, nID, bSections);
    EnableIn(m_pMenuEdit, 26047, D);
    EnableIn(m_pMenuEdit, 26048, D);
    for (int nID : {26060, 26071, 26072})
        EnableIn(m_pMenuView, nID, D);
    EnableIn(m_pMenuDatabase, 26084, D);
    EnableIn(m_pMenuDatabase, 26085, D && P100);
    EnableIn(m_pMenuDatabase, 26087, D && P200 && P100 && L);
    // The tick is set apart from the enabled state, so a user who may not change the lock still
    // sees whether it is held. Without a current IO it is cleared.
    if (m_pMenuDatabase && m_pMenuDatabase->FindItem(26087))
        m_pMenuDatabase->Check(26087, pIO && pIO->CheckDocLock());
    EnableIn(m_pMenuDatabase, 26088, D && P200);
    for (int nID : {26089, 26086, 26091, 26090, 26112, 26092, 26093})
        EnableIn(m_pMenuDatabase, nID, D);
    EnableIn(m_pMenuFormat, 26094, D && P100);
    EnableIn(m_pMenuFormat, 26096, D && P100);
    for (int nID : {26097, 26102, 26108})
        EnableIn(m_pMenuFormat, nID, D);
    // A choice of style set needs at least two, so a document with one leaves the item grey.
    EnableIn(m_pMenuFormat, 26109, D && pDoc && pDoc->GetNumStyleSets() > 1);
    for (int nID : {26197, 26112, 26113})
        EnableIn(m_pMenuTools, nID, D);
    // These ids do not depend on a document and are enabled even when none is open.
    for (int nID : {26202, 26205, 26206})
        EnableIn(m_pMenuWindow, nID, true);
    UpdateEntryMenuStates();
}

// Refreshes only the items that hang on privileges, the export right or the lock, without the walk
// through the Save As types. It takes no argument and decides from the current document itself
// whether there is one.
void CFrameWindow::UpdateDatabaseMenuStates()
{
    tcDebugInfo debug("UpdateDatabaseMenuStates");
    const bool D = g_App.GetCurrentDoc() != nullptr;
    const bool P100 = tUserHasPrivilege(100);
    const bool P200 = tUserHasPrivilege(200);
    const bool E = tMayExport();
    tcIO* pIO = g_App.GetCurrentIO();
    const bool L = pIO && g_pIORegistry && (g_pIORegistry->GetIOFlags(pIO->GetDatasourceType()) & 0x100);

    EnableIn(m_pMenuDatabase, 26085, D && P100);
    EnableIn(m_pMenuDatabase, 26087, P100 && L && D);
    if (m_pMenuDatabase && m_pMenuDatabase->FindItem(26087))
        m_pMenuDatabase->Check(26087, pIO && pIO->CheckDocLock());
    EnableIn(m_pMenuDatabase, 26088, P200 && D);
    int nExportItems = 0;
    for (int nID : m_anExportIDs)
    {
        // The items for saving a copy do not depend on the export right, so they keep the state
        // that UpdateMenuStates gave them.
        if (m_pMenuSaveACopy && m_pMenuSaveACopy->FindItem(nID))
            continue;
        EnableIn(m_pMenuExport, nID, D && E);
        ++nExportItems;
    }
    // The count is taken anew in this method, since nothing keeps it between calls.
    EnableIn(m_pMenuFile, 26006, D && nExportItems > 0 && E);
    EnableIn(m_pMenuFormat, 26094, D && P100);
    EnableIn(m_pMenuFormat, 26096, D && P100);
}

// Also the last step of UpdateMenuStates. Apart from the two Reverse items everything here is
// enabled without a condition, so an enabled item does not mean that an entry is selected.
void CFrameWindow::UpdateEntryMenuStates()
{
    for (int nID = 26077; nID <= 26083; ++nID)
        EnableIn(m_pMenuEntry, nID, true);
    // Asked once for both Reverse items, so they are always enabled or greyed together.
    const bool bReverse = ReverseAvailable();
    EnableIn(m_pMenuEntry, ID_ENTRY_REVERSE, bReverse);
    EnableIn(m_pMenuEntry, ID_ENTRY_REVERSE_SECTION, bReverse);
    EnableIn(m_pMenuEdit, ID_EDIT_RESTORE, true);
}

// Repeats the window part of UpdateMenuStates for callers that need nothing else. The ids are
// enabled without a condition, and EnableIn passes over one that the menu does not hold.
void CFrameWindow::UpdateWindowMenuStates()
{
    for (int nID : {26202, 26205, 26206})
        EnableIn(m_pMenuWindow, nID, true);
}

