// The preview's configuration menu and the section window's small preview
// toggles: terminology display, columns mode, notes, selected entry only,
// printing, re-initialising the preview area and the preview toolbar's
// toggle states; and the wiring of the preview toolbar and edit-in-preview
// into the section window.
#include "section/Section.h"

#include "preview/vkHTMLToolbar.h"
#include "preview/vkHtmlProvider.h"
#include "preview/vkPreviewAreaController.h"
#include "preview/vkPreviewEditController.h"

#include "section/Section_Interface.h"
#include "commands/vkController.h"
#include "commands/vkSectionWindows.h"
#include "preview/vkPreviewSwitches.h"
#include "commands/vkInterfaceController.h"
#include "export/vkFormattedExporterRegistry.h"
#include "io/vkExportOptions.h"
#include "settings/vkOptions.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkPaths.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkReference.h"
#include "settings/vkOptions.h"
#include "services/vkCommandDescMenus.h"
#include "services/vkMenuItems.h"
#include "services/vkUsageLog.h"
#include "services/vkFrameFace.h"
#include "services/vkPrivileges.h"

#include <wx/menu.h>
#include <wx/toolbar.h>


namespace
{
// Menu texts carry mnemonics and shortcut keys; stripping both lets one text serve as title and
// help. "Show &names\tCtrl+N" would become "Show names".
std::wstring tStrippedLoc(const char* sKey)
{
    return wxStripMenuCodes(wxString(ProcessMenuString(tLocText(sKey))), wxStrip_All).ToStdWstring();
}

std::wstring tImagePath(const wchar_t* sFile) { return g_sDataPath.ToStdWstring() + L"/Images/" + sFile; }

// The state is stored as text under "checked", and "OFF" is written out too, so that an unchecked
// item still counts as one with a state. bVariant sets m_bCallNew, which the masked-entries item
// alone asks for. The record comes back by value and can go straight into a list.
tsCommandDesc tCheckRecord(tcInterface* pInterface, const char* sMethod, const wchar_t* sTitle, bool bChecked,
                           bool bVariant = false)
{
    tsCommandDesc d(pInterface, sMethod);
    d.m_sTitle = sTitle;
    d.m_Properties[L"checked"] = bChecked ? L"ON" : L"OFF";
    d.m_bCallNew = bVariant;
    return d;
}

void tAddSeparator(wxMenu* pMenu) { pMenu->AppendSeparator(); }
}

// Fills the menu without showing it. Items with a fixed number are plain menu commands, while the
// records in aPreview and aAdmin name a method on an interface and are tied to pHandler, which
// therefore has to stay alive while the menu is in use. Check marks are set from the state at this
// moment, so the menu is built anew for each opening.
void CSection::Preview_FillConfigMenu(wxMenu* pMenu, tcEvtHandlerTest* pHandler)
{
    // Without a controller the records get a null interface; the numbered items do not depend on
    // it.
    tcInterface* pController = tController() ? tController()->GetControllerInterface() : nullptr;
    AppendMenuItem(pMenu, 26198, std::wstring(L"Install extensions/spellcheckers"),
                   std::wstring(L"Install extensions/spellcheckers"));
    AppendMenuItem(pMenu, 26199, std::wstring(L"Get extensions/spellcheckers"), std::wstring(L"Get new extensions online"));
    AppendMenuItem(pMenu, 26200, std::wstring(L"Show installed extensions/spellcheckers"),
                   std::wstring(L"Show installed extensions/spellcheckers"));
    tAddSeparator(pMenu);
    AppendMenuItem(pMenu, 12298, std::wstring(L"Display second synonym onwards as a cross-reference"),
                   std::wstring(L"Display second synonym and onwards as a cross-reference instead of full entry"),
                   tImagePath(L"TerminologyReferencesOff.png"), true, tImagePath(L"TerminologyReferencesOn.png"));
    // Check needs an item that exists and is checkable, hence the order: append with the check
    // argument true, then set the mark. The other numbered toggles follow the same pattern.
    pMenu->Check(12298, g_bTermSynonymsAsXRefs);
    // Made with new because the parent menu takes ownership when the submenu is appended, and
    // deletes it along with itself.
    wxMenu* pArrows = new wxMenu;
    pArrows->Append(12300, wxString(L"Default single-line rightwards arrow (\u2192)"));
    pArrows->Append(12301, wxString(L"Rightwards double arrow (\u21d2)"));
    pArrows->Append(12302, wxString(L"Rightwards white arrow (\u21e8)"));
    pArrows->Append(12303, wxString(L"Custom ..."));
    pArrows->AppendSeparator();
    pArrows->Append(5101, wxString(L"Cancel"));
    pMenu->Append(12299, wxString(L"Use synonym auto-references arrow"), pArrows);
    AppendMenuItem(pMenu, 12304, std::wstring(L"Toggle terminology columns display mode"),
                   std::wstring(L"Toggle terminology columns display mode"), tImagePath(L"ColumnsOff.png"), true,
                   tImagePath(L"ColumnsOn.png"));
    // Exporter 1 is the columns display that Preview_TerminologyToggleColumnsMode switches to, so
    // the mark shows whether that mode is active.
    pMenu->Check(12304, g_idCurrentFormattedExporter == 1);
    tAddSeparator(pMenu);
    // The time stamp and user name toggles depend on notebook page 3; the separator is inside the
    // block so that leaving them out does not produce two in a row.
    if (HasNotebookPage(3))
    {
        const std::wstring sTimestamps = tStrippedLoc("FORMAT_SHOW_TIMESTAMPS");
        const std::wstring sUsernames = tStrippedLoc("FORMAT_SHOW_USERNAMES");
        AppendMenuItem(pMenu, 12307, sTimestamps, sTimestamps, std::wstring(), true);
        pMenu->Check(12307, m_FormatSettings.bTimestamps);
        AppendMenuItem(pMenu, 12308, sUsernames, sUsernames, std::wstring(), true);
        pMenu->Check(12308, m_FormatSettings.bUsernames);
        tAddSeparator(pMenu);
    }
    AppendMenuItem(pMenu, 26104, tLocText("MENU_FORMAT_PREVIEWSELECTEDONLY"),
                   tLocText("MENU_FORMAT_PREVIEWSELECTEDONLY2"), std::wstring(), true);
    // Read from the stored options, as UpdateToolbar2Status does for its selected-entry button, so
    // that menu and toolbar agree. The fallback is false here but true for the style-sets item
    // below, so an untouched installation shows one unchecked and the other checked.
    pMenu->Check(26104, tGetOptions()->GetBool(L"/UserInterface", L"PreviewSelectedOnly", false));
    AppendMenuItem(pMenu, 26107, tLocText("MENU_FORMAT_SHOWALL"), tLocText("MENU_FORMAT_SHOWALL2"), std::wstring(),
                   true);
    pMenu->Check(26107, g_Options.m_bShowAll);
    AppendMenuItem(pMenu, 26108, tLocText("MENU_FORMAT_PREVIEWALLSTYLESETS"),
                   tLocText("MENU_FORMAT_PREVIEWALLSTYLESETS2"), std::wstring(), true);
    pMenu->Check(26108, tGetOptions()->GetBool(L"/UserInterface", L"PreviewAllStyleSets", true));
    tAddSeparator(pMenu);
    const std::vector<tsCommandDesc> aPreview = {
        tCheckRecord(pController, "ToggleEditPreviewBothAtOnce", L"Smart-Preview (Edit-in-Preview)",
                     g_bSmartPreview && g_bEditPreview),
        tCheckRecord(m_pInterfaceSection, "ToggleNoPreviewHighlights", L"Disable Preview-Area node highlights",
                     tGetOptions()->GetBool(L"/Preview", L"NoPreviewHighlights", false)),
        tCheckRecord(m_pInterfaceSection, "TogglePreviewXML", L"Preview XML View", g_bPreviewXML),
        tCheckRecord(m_pInterfaceSection, "TogglePreviewXMLTree", L"Preview Tree-XML View", g_bPreviewXMLTree),
        tCheckRecord(pController, "TogglePreviewMaskedEntries",
                     L"Preview/Export masked entries always, even if hidden by styleset mask",
                     SExportOptions::bShowMaskedEntries, true),
    };
    tCreateCommandMenuItems2(pMenu, aPreview, pHandler);
    tAddSeparator(pMenu);
    AppendMenuItem(pMenu, 12305, std::wstring(L"Show x-ref sense numbers always even if all senses referenced"),
                   std::wstring(L"Show x-ref sense numbers always even if all senses referenced"), std::wstring(),
                   true);
    pMenu->Check(12305, g_bShowSenseNumbersIfAllSensesReferenced);
    tAddSeparator(pMenu);
    // Side by side makes sense for exactly two sections; a document with one, or with three, does
    // not get the item.
    if (m_pDoc && m_pDoc->GetNumSections() == 2)
    {
        AppendMenuItem(pMenu, 26206, tLocText("MENU_WINDOW_EXPANDED"), tLocText("MENU_WINDOW_EXPANDED2"),
                       std::wstring(L"SideBySideView.png"));
        tAddSeparator(pMenu);
    }
    AppendMenuItem(pMenu, 12306, std::wstring(L"Preview Area settings ..."), std::wstring(L"Preview Area settings ..."));
    AppendMenuItem(pMenu, 12311, std::wstring(L"Attribute Editing Window (F1/F2) settings ..."),
                   std::wstring(L"Attribute Editing Window (F1/F2) settings ..."), tImagePath(L"F1Config.png"));
    AppendMenuItem(pMenu, 12310, std::wstring(L"Tree View settings ..."), std::wstring(L"Tree View settings ..."),
                   tImagePath(L"TreeConfig.png"));
    // Not const, unlike aPreview, because the superuser records may be added before the menu items
    // are made from it.
    std::vector<tsCommandDesc> aAdmin = {
        tCheckRecord(pController, "ToggleBenchmarkInfo", L"ADMIN: Show Benchmark Info", g_bShowBenchmarkInfo),
        tCheckRecord(pController, "ToggleDebugInfo", L"ADMIN: Show Debug Info", g_bShowDebugInfo),
        tCheckRecord(pController, "ToggleRepairDupIDsOnSave", L"ADMIN: RepairDupIDsOnSave", g_bRepairDupIDsOnSave),
    };
    // The superuser switches change what every user's edits record (time
    // stamps among them): only the holder of the superuser right sees them,
    // or everyone when the document has no user management.
    if (tUserHasPrivilege(200, m_pDoc))
    {
        aAdmin.push_back(tCheckRecord(pController, "ToggleAllowAddChildWithNoChildRelation",
                                      L"SUPERUSER: AllowAddChildWithNoChildRelation",
                                      tsSuperuserSettings::bAllowAddChildWithNoChildRelation));
        aAdmin.push_back(tCheckRecord(pController, "ToggleNoUpdateTimestamps", L"SUPERUSER: Toggle No-Update-Timestamps",
                                      g_bAdminNoUpdateTimestamps));
        // Suspension is a counter and not a switch: nested suspensions of 2 still show as one
        // check mark, which goes away at 0.
        aAdmin.push_back(tCheckRecord(pController, "SuspendEditEvents", L"SUPERUSER: Suspend Edit Events",
                                      tsSuperuserSettings::m_nEditEventsSuspended > 0));
    }
    tCreateCommandMenuItems2(pMenu, aAdmin, pHandler);
    tAddSeparator(pMenu);
    // Printing runs a script in the view, so the item is offered under the same condition that
    // Preview_Print tests.
    if (m_pHtml && m_pHtml->SupportsScripts())
    {
        // Makes sure the key has an entry; a tooltip already there is kept, and a missing one
        // becomes an empty string.
        if (!m_mapToolTips.count(L"preview_area/print"))
            m_mapToolTips[L"preview_area/print"] = std::wstring();
        AppendMenuItem(pMenu, 12309, std::wstring(L"Print Preview Area contents"), m_mapToolTips[L"preview_area/print"],
                       std::wstring(L"Print.png"));
        tAddSeparator(pMenu);
    }
    AppendMenuItem(pMenu, 5101, std::wstring(L"Cancel"), std::wstring());
}

// Shows the menu and waits until it is closed. The handler is declared before the menu, so the
// menu is destroyed first and the handler outlives the items tied to it.
void CSection::Preview_ConfigMenu()
{
    vkLog(L"Preview_ConfigMenu");
    // Tested before the handler is pushed: a popup would wait for a user who is not there, and
    // returning later would leave the handler on the window's stack.
    if (tApp()->GetNoUserInteraction())
        return;
    tcEvtHandlerTest handler;
    PushEventHandler(&handler);
    wxMenu menu;
    Preview_FillConfigMenu(&menu, &handler);
    PopupMenu(&menu);
    // Matches the push above. False leaves the handler alone, as it is a local and must not be
    // deleted.
    PopEventHandler(false);
}

// The switch is global, so the new value is stored and then all preview windows are refreshed, not
// just this section's. The refresh comes last because MakePreviewRecord reads the switch when a
// page is built.
void CSection::Preview_TerminologySynonymsAsXRefs()
{
    vkLog(L"Preview_TerminologySynonymsAsXRefs");
    g_bTermSynonymsAsXRefs = !g_bTermSynonymsAsXRefs;
    tGetOptions()->SetBool(L"/TermDisplay", L"SynonymsAsXRefs", g_bTermSynonymsAsXRefs);
    RefreshAllPreviewWindows();
}

// Switches between columns, exporter 1, and the document's default: 2 for a terminology document,
// otherwise 0. In a terminology document 2 goes to 1 and 1 back to 2. Any other current exporter
// goes to the default first, so an ordinary document showing 2 goes to 0 and needs a second call
// to reach columns.
void CSection::Preview_TerminologyToggleColumnsMode()
{
    vkLog(L"Preview_TerminologyToggleColumnsMode");
    const unsigned uDefault = m_bTermDocument ? 2 : 0;
    unsigned uNew = g_idCurrentFormattedExporter == uDefault ? 1 : uDefault;
    // The wanted exporter may not be registered; 0 is then used in its place. Unlike the synonyms
    // switch, the choice is not written to the options here.
    if (!g_FormattedExporterRegistry.IsValidExporterID(uNew))
        uNew = 0;
    g_idCurrentFormattedExporter = uNew;
    RefreshAllPreviewWindows();
}

// The usage entry is written before the tests, so it counts requests, including those that print
// nothing. Printing needs both a user and a view that supports scripts; with a user but no such
// view, a visible warning names the choices.
void CSection::Preview_Print()
{
    vkLog(L"Preview_Print");
    if (tcImprovementProgram* pLog = tGetUsageLog())
        pLog->Log("cmd,PREVIEW_PRINT");
    // The engine's print dialog is modal; without a user nothing prints.
    if (!tPromptMayShowModal())
        vkLog(L"Preview_Print: no user to answer the print dialog; nothing printed");
    else if (m_pHtml && m_pHtml->SupportsScripts())
        m_pHtml->RunScript("window.print();", "Print");
    else
        vkLogVisibleWarning(L"The Preview Area print command requires you to please select either the CEF3 "
                            L"(recommended) or WebKit option from the 'View/Select HTML provider' menu");
}

// Brings the toolbar up to date, drops the preview controller's objects and then refreshes, in
// that order, so that the refresh starts from a cleared controller.
void CSection::ReinitializePreviewArea()
{
    vkLog(L"ReinitializePreviewArea");
    if (m_pPreviewToolbar)
        m_pPreviewToolbar->UpdateEnabledStates();
    // Objects are cleared just for a real section node. With no controller or another kind of node
    // this step is left out and the refresh still runs.
    if (m_pPreviewAreaController && m_pSectionNode && m_pSectionNode->GetClassType() == NODE_SECTION)
        m_pPreviewAreaController->ClearAllObjects();
    RefreshPreview();
}

// Changes this section's format settings and nothing stored, then leaves the follow-up to
// OnFormatSettingsChanged.
void CSection::ToggleNotes()
{
    if (tcImprovementProgram* pLog = tGetUsageLog())
        pLog->Log("ui,ToggleNotes");
    m_FormatSettings.ExportOptions.bNotes = !m_FormatSettings.ExportOptions.bNotes;
    OnFormatSettingsChanged(-1);
}

// Posts the same command as item 26104 in the configuration menu, so that button and menu share
// one route and the option is not flipped twice. As the command is posted, the new state may not
// be visible yet when this returns.
void CSection::ToggleSelectedEntryOnly()
{
    if (tcImprovementProgram* pLog = tGetUsageLog())
        pLog->Log("ui,ToggleSelectedEntryOnly");
    tPostUICommand(26104);
}

// Copies the current settings to the toolbar's buttons; it changes no setting. Call it after a
// setting has changed by another route, such as the menu, or the button keeps its old look.
void CSection::UpdateToolbar2Status()
{
    vkLog(L"CSection::UpdateToolbar2Status");
    // The cast gives null both for a missing toolbar and for a window of another kind, so one test
    // covers the two cases.
    wxToolBar* pToolbar = dynamic_cast<wxToolBar*>(m_pToolbar2);
    if (!pToolbar)
        return;
    // The names are the keys under which the tools are registered in m_ControlMap; a name that is
    // not found there is passed over by the loop.
    const std::pair<const wchar_t*, bool> aStates[] = {
        {L"preview_area/toggle_show_usernames", m_FormatSettings.bUsernames},
        {L"preview_area/toggle_show_timestamps", m_FormatSettings.bTimestamps},
        {L"preview_area/ToggleNotes", m_FormatSettings.ExportOptions.bNotes},
        {L"preview_area/ToggleSelectedEntryOnly",
         tGetOptions()->GetBool(L"/UserInterface", L"PreviewSelectedOnly", false)},
        {L"preview_area/toggle_multiple_style_sets_columns_view",
         tGetOptions()->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false)},
    };
    for (const auto& state : aStates)
    {
        // Tools take the toolkit's automatic identifiers, which are
        // negative: only -1 means "not registered".
        const int nID = m_ControlMap.GetControlID(state.first);
        // A registered tool may still be absent from this toolbar, so it is looked up before being
        // toggled.
        if (nID != -1 && pToolbar->FindById(nID))
            pToolbar->ToggleTool(nID, state.second);
    }
}

// Wiring of the preview area ----------------------------------------------------------------

void CSection::CreatePreviewToolbar(wxSizer* pSizer)
{
    // The panel is the toolbar's parent and deletes it as a child window, so there is no delete
    // here. The panel and m_pHtml have to be set before this runs, as their present values are
    // handed over.
    m_pPreviewToolbar = new CWQHTMLToolbar(m_pPreviewPanel, m_pHtml);
    pSizer->Add(m_pPreviewToolbar, 0, wxEXPAND | wxALL, 0);
    // The show-tags switch changes how the selected entry is drawn.
    m_pPreviewToolbar->m_ShowTagsChanged.Connect([this] {
        // With nothing selected there is no entry to redraw, and the change shows up when the next
        // page is built.
        if (m_pSelectedEntry)
            PreviewRefreshEntry(m_pSelectedEntry);
    });
}

// Comes after CreatePreviewToolbar; without a toolbar it does nothing. The frame's size is passed
// on, and 800 by 600 stands in when there is no frame.
void CSection::InitPreviewToolbar()
{
    if (!m_pPreviewToolbar)
        return;
    wxSize size(800, 600);
    if (tiFrameFace* pFrame = tFrameFace())
        size = pFrame->GetFrame()->GetSize();
    m_pPreviewToolbar->InitToolbar(static_cast<unsigned>(size.x), static_cast<unsigned>(size.y),
                                   L"PreviewToolbarIconSize");
}

// Joins the edit controller's three events to this window: a selection in the preview moves the
// window's selection, a changed entry updates the lemma list, and a rerender request redraws that
// entry. Nothing here looks for earlier listeners, so a second call on the same controller would
// add them again. The callbacks hold this window's pointer, which must stay valid while they can
// be called.
void CSection::ConnectPreviewEditListeners()
{
    CPreviewEditController* pEdit = m_pPreviewAreaController ? m_pPreviewAreaController->m_pEditController : nullptr;
    // The switch is read when this runs; with edit-in-preview off no listener is added, and
    // turning it on later calls for this method to run again.
    if (!pEdit || !g_bEditPreview)
        return;
    // Passes SetNodeSelection's own result back to the controller, while the other two listeners
    // answer true whatever happens.
    pEdit->m_NodeSelectedListeners.Add([this](tcEntry* pEntry, tcNode* pNode, unsigned uAttr) {
        return SetNodeSelection(pEntry, pNode, uAttr, true, true);
    });
    pEdit->m_EntryChangedListeners.Add([this](tcEntry* pEntry) {
        UpdateLemmaListOnEntryChange(pEntry);
        return true;
    });
    pEdit->m_EntryRerenderListeners.Add([this](tcEntry* pEntry) {
        PreviewRefreshEntry(pEntry);
        return true;
    });
}
