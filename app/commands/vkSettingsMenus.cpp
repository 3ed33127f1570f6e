// The controller's three settings dialogs (tree view, preview area,
// attribute window), the question whether two windows stand side by side,
// and the hamburger menu of toolbar, preview and interface switches.
#include "commands/vkController.h"

#include "commands/vkSectionWindows.h"
#include "commands/vkInterfaceLaunch.h"
#include "commands/vkTagCommands.h"
#include "export/vkHTMLGenerator.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkAppContext.h"
#include "model/vkNodeXML.h"
#include "options/vkDlgProperties.h"
#include "settings/vkOptions.h"
#include "preview/vkHtmlProvider.h"
#include "preview/vkPreviewAreaController.h"
#include "services/vkSectionFace.h"
#include "server/vkDocumentServer.h"
#include "services/vkCommandDescMenus.h"
#include "services/vkMenuItems.h"
#include "services/vkUsageLog.h"
#include "services/vkFrameFace.h"
#include "services/vkAssertReports.h"
#include "services/vkWindowList.h"

#include <wx/menu.h>

#include <cstdlib>

namespace
{
const char kChatServiceURL[] = "https://chatgpt.com/";

// Shown in each of the three settings dialogs.
const wchar_t kSettingsIntro[] = L"These settings are local to the user on this computer (they are not stored in the "
                                 L"document). Some settings may require re-opening the document.";

// A setting the menu writes, made an integer setting when not declared.
void tWriteUserInt(const wchar_t* sPath, const wchar_t* sKey, int nValue)
{
    // SetInt is used only for a property that exists already; the first write has to declare it
    // with its type, which SetProperty does from the value's text.
    tcOptions* pOptions = tGetOptions();
    if (pOptions->FindPropertyIndex(sPath, sKey) < 0)
        pOptions->SetProperty(tTYPE_INTEGER, sPath, sKey, std::to_wstring(nValue));
    else
        pOptions->SetInt(sPath, sKey, static_cast<unsigned>(nValue));
}

// A setting never written reads as 0, which is why 0 stands for the default choice in the menus
// below.
int tReadUserInt(const wchar_t* sPath, const wchar_t* sKey)
{
    return static_cast<int>(tGetOptions()->GetInt(sPath, sKey, 0));
}

// Null without a frame or a selected section. The preview commands below then do nothing, and the
// hamburger menu leaves out its section submenus.
tiSectionFace* tSelectedSection()
{
    tiFrameFace* pFrame = tFrameFace();
    return pFrame ? pFrame->GetSelectedSectionFace() : nullptr;
}

CHtmlProvider* tSelectedPreview()
{
    tiSectionFace* pSection = tSelectedSection();
    return pSection ? pSection->GetHtml() : nullptr;
}

void tSectionsChanged()
{
    if (tiFrameFace* pFrame = tFrameFace())
        pFrame->OnSectionsChanged();
}

// A user-interface switch of the previews, stored, then shown everywhere.
void tSetPreviewUIInt(const wchar_t* sName, int nValue)
{
    // Stored before the refresh, so that previews rebuilt by it can already read the new value.
    tWriteUserInt(L"/UserInterface", sName, nValue);
    RefreshAllPreviewWindows();
}
// The menu items take plain function pointers without arguments, so each choice needs a small
// function of its own. The numbers must agree with those PopulateHamburgerMenuItems compares for
// its check marks: 0 on, 1 hidden, 3 reduced.
void tSnapshotsOn() { tSetPreviewUIInt(L"Snapshots", 0); }
void tSnapshotsHide() { tSetPreviewUIInt(L"Snapshots", 1); }
void tSnapshotsReduced() { tSetPreviewUIInt(L"Snapshots", 3); }
void tAdvancedSearchOn() { tSetPreviewUIInt(L"AdvancedSearch", 0); }
void tAdvancedSearchHide() { tSetPreviewUIInt(L"AdvancedSearch", 1); }

// The size is stored first, then the toolbar is built anew, and the frame is told last, when the
// new toolbar is in place. 0 means automatic size.
void tSetMainToolbarIconSize(int nSize)
{
    tWriteUserInt(L"/UserInterface", L"MainToolbarIconSize", nSize);
    CController::RecreateMainToolbar();
    tSectionsChanged();
}
void tMainIconsDefault() { tSetMainToolbarIconSize(0); }
void tMainIcons16() { tSetMainToolbarIconSize(16); }
void tMainIcons32() { tSetMainToolbarIconSize(32); }

// Leaves the main toolbar alone; only the frame is told that its sections changed.
void tSetPreviewToolbarIconSize(int nSize)
{
    tWriteUserInt(L"/UserInterface", L"PreviewToolbarIconSize", nSize);
    tSectionsChanged();
}
void tPreviewIconsDefault() { tSetPreviewToolbarIconSize(0); }
void tPreviewIcons16() { tSetPreviewToolbarIconSize(16); }
void tPreviewIcons32() { tSetPreviewToolbarIconSize(32); }

void tPreviewPrint()
{
    if (CHtmlProvider* p = tSelectedPreview())
        p->Print();
}
void tPreviewCopy()
{
    if (CHtmlProvider* p = tSelectedPreview())
        p->Copy();
}
void tPreviewViewSource()
{
    if (CHtmlProvider* p = tSelectedPreview())
        p->ViewSource();
}
void tPreviewDevTools()
{
    if (CHtmlProvider* p = tSelectedPreview())
        p->ShowDevTools();
}

// Flips a global that is not written to the options here; the previews are rebuilt so that they
// follow it at once.
void tToggleAudioTags()
{
    g_bNewHTMLAudioTags = !g_bNewHTMLAudioTags;
    RefreshAllPreviewWindows();
}

// Changes the stored setting only, not g_bLowPowerMode, so the running program keeps its present
// mode. An undeclared setting reads as false, so the first call declares it as true.
void tToggleForceLowPower()
{
    tcOptions* pOptions = tGetOptions();
    const bool bNew = !pOptions->GetBool(L"/App", L"ForceLowPowerMode", false);
    if (pOptions->FindPropertyIndex(L"/App", L"ForceLowPowerMode") < 0)
        pOptions->SetProperty(tTYPE_BOOL, L"/App", L"ForceLowPowerMode", bNew ? L"true" : L"false");
    else
        pOptions->SetBool(L"/App", L"ForceLowPowerMode", bNew);
}

void tOpenChatBrowser() { tOpenBrowser(kChatServiceURL); }
void tStartServerWithDialog() { tStartVantorServer(true); }
void tQuickStartServer() { tStartVantorServer(false); }
void tStopServer() { tStopVantorServer(); }
// Flips a static switch of the XML parser settings. Nothing is parsed again here, so it matters
// for later parses.
void tToggleAutoCreateElements()
{
    tcNodeParseSettings::m_bParseAutoCreateElements = !tcNodeParseSettings::m_bParseAutoCreateElements;
}
void tToggleAllSections() { tcSettings::bAllSections = !tcSettings::bAllSections; }

// The three dialogs differ in these values only.
struct tsSettingsDialog
{
    const char* sName;
    const wchar_t* sTitle;
    const wchar_t* sPath;
    // File name within the Images folder of the program data, or null for a dialog without an
    // icon.
    const wchar_t* sIcon;
    // The section method called on each section window after the dialog closes; it should belong
    // to the same settings path as sPath.
    void (tiSectionFace::*pfnApply)();
};

// Logs the call, shows the property dialog for one settings path and then has the section windows
// apply that path's settings.
void tRunSettingsDialog(const tsSettingsDialog& dialog)
{
    tcDebugInfo debug(dialog.sName);
    vkLog(L"%S", dialog.sName);
    if (tcImprovementProgram* pLog = tGetUsageLog())
        pLog->Log((std::string("func,") + dialog.sName).c_str());
    // Tested after the logging, so an unattended run records the call but never waits in a modal
    // dialog.
    if (tApp()->GetNoUserInteraction())
        return;
    std::wstring sIcon;
    if (dialog.sIcon)
        sIcon = tPathCombineW(tPathCombineW(g_sDataPath.ToStdWstring(), L"/Images/"), dialog.sIcon);
    CDlgProperties* pDialog =
        new CDlgProperties(nullptr, tGetOptions(), dialog.sTitle, dialog.sPath, kSettingsIntro, sIcon);
    pDialog->ShowModal();
    // However it was closed, changed or not: every section window re-reads.
    for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
    {
        CWQWindow* pWindow = tGetWQWindow(i);
        // Other kinds of window share the same list. The type test and the cast both have to
        // succeed before the section method may be called.
        if (pWindow && pWindow->GetWindowType() == 0)
            if (auto* pSection = dynamic_cast<tiSectionFace*>(pWindow))
                (pSection->*dialog.pfnApply)();
    }
    // wxWidgets windows are released with Destroy, not delete; ShowModal only hides the dialog
    // when it ends.
    pDialog->Destroy();
}
} // namespace

void CController::TreeViewSettingsDialog()
{
    tRunSettingsDialog({"TreeViewSettingsDialog", L"Tree View settings", L"/TreeView", L"TreeConfig.png",
                        &tiSectionFace::ApplySettingsChange_TreeView});
}

void CController::Preview_SettingsDialog()
{
    tRunSettingsDialog({"Preview_SettingsDialog", L"Preview Area settings", L"/Preview", nullptr,
                        &tiSectionFace::ApplySettingsChange_Preview});
}

void CController::AttributesWindowSettingsDialog()
{
    tRunSettingsDialog({"AttributesWindowSettingsDialog", L"Attribute Editing Window (F1/F2) settings",
                        L"/AttrWindow", L"F1Config.png", &tiSectionFace::ApplySettingsChange_AttributesWindow});
}

// Side by side means exactly two windows and no tab control, since with tabs only the selected
// window is shown. False without a frame.
bool CController::IsTwoSectionSideBySide()
{
    tiFrameFace* pFrame = tFrameFace();
    return pFrame && tGetNumWQWindows() == 2 && !pFrame->GetTabs();
}

// Does nothing without a frame, so the icon size can be changed before there is one.
void CController::RecreateMainToolbar()
{
    if (tiFrameFace* pFrame = tFrameFace())
        pFrame->TBCreate();
}

// Adds one item to the menu and links its id to a plain function through the handler. The handler
// has to outlive the use of the menu, because it is what carries out the choice.
void CController::AppendFunctionMenuItem(wxMenu* pMenu, tcEvtHandlerTest* pHandler, const std::wstring& sLabel,
                                         const std::wstring& sHelp, bool bCheckable, bool bChecked,
                                         void (*pfnFunction)())
{
    if (!pMenu || !pHandler)
        return;
    // wxID_ANY makes wxWidgets pick a free id; it is read back with GetId for the link below.
    wxMenuItem* pItem = new wxMenuItem(pMenu, wxID_ANY, wxString(sLabel), wxString(sHelp),
                                       bCheckable ? wxITEM_CHECK : wxITEM_NORMAL);
    pMenu->Append(pItem);
    // wxWidgets lets an item be checked only once it is in a menu, so this must follow Append.
    if (bCheckable && bChecked)
        pItem->Check(true);
    LinkIDToFunctionCall(pHandler, pMenu, pItem->GetId(), pfnFunction);
}

// Builds the menu from the state at the moment of the call. Check marks are not updated later, so
// the menu has to be built anew for each showing, as PopupHamburgerMenu does.
void CController::PopulateHamburgerMenuItems(wxMenu* pMenu, tcEvtHandlerTest* pHandler)
{
    if (!pMenu || !pHandler)
        return;
    auto add = [pHandler](wxMenu* pTo, const wchar_t* sLabel, const wchar_t* sHelp, bool bCheckable, bool bChecked,
                          void (*pfn)()) { AppendFunctionMenuItem(pTo, pHandler, sLabel, sHelp, bCheckable, bChecked, pfn); };
    // The submenu is attached while still empty and filled afterwards; from then on the parent
    // menu owns it.
    auto submenu = [pMenu](const wchar_t* sLabel) {
        wxMenu* pSub = new wxMenu;
        pMenu->AppendSubMenu(pSub, wxString(sLabel));
        return pSub;
    };
    const wchar_t* const sAutoHelp = L"Default (auto size based on available width and other factors)";

    // The three choices are ordinary check items, not a radio group; one is marked because the
    // value is compared with each. A stored 2 would mark none of them.
    const int nSnapshots = tReadUserInt(L"/UserInterface", L"Snapshots");
    wxMenu* pSnapshots = submenu(L"Preview Area Snapshots Toolbar");
    add(pSnapshots, L"Snapshots Toolbar: On always", L"", true, nSnapshots == 0, &tSnapshotsOn);
    add(pSnapshots, L"Snapshots Toolbar: Hide always", L"", true, nSnapshots == 1, &tSnapshotsHide);
    add(pSnapshots, L"Snapshots Toolbar: Use reduced toolbar", L"", true, nSnapshots == 3, &tSnapshotsReduced);
    const int nSearch = tReadUserInt(L"/UserInterface", L"AdvancedSearch");
    wxMenu* pSearch = submenu(L"Preview Area Advanced-Search Toolbar");
    add(pSearch, L"Advanced-Search Toolbar: On always", L"", true, nSearch == 0, &tAdvancedSearchOn);
    add(pSearch, L"Advanced-Search Toolbar: Hide always", L"", true, nSearch == 1, &tAdvancedSearchHide);
    pMenu->AppendSeparator();

    const int nMain = tReadUserInt(L"/UserInterface", L"MainToolbarIconSize");
    wxMenu* pMain = submenu(L"Main toolbar icon size");
    // Marked for whatever is neither 16 nor 32, so an unset size (0) and an unexpected one such as
    // 24 both show as the default.
    add(pMain, L"Default (auto size)", sAutoHelp, true, nMain != 16 && nMain != 32, &tMainIconsDefault);
    add(pMain, L"16", L"16", true, nMain == 16, &tMainIcons16);
    add(pMain, L"32", L"32", true, nMain == 32, &tMainIcons32);
    const int nPreview = tReadUserInt(L"/UserInterface", L"PreviewToolbarIconSize");
    wxMenu* pPreview = submenu(L"Preview toolbars icon size");
    add(pPreview, L"Default (auto size)", sAutoHelp, true, nPreview != 16 && nPreview != 32, &tPreviewIconsDefault);
    add(pPreview, L"16", L"16", true, nPreview == 16, &tPreviewIcons16);
    add(pPreview, L"32", L"32", true, nPreview == 32, &tPreviewIcons32);
    pMenu->AppendSeparator();

    add(pMenu, L"Refresh all Preview Area windows", L"", false, false, &RefreshAllPreviewWindows);
    add(pMenu, L"Preview Area print", L"", false, false, &tPreviewPrint);
    add(pMenu, L"Preview Area copy", L"", false, false, &tPreviewCopy);
    add(pMenu, L"Preview Area view source HTML", L"", false, false, &tPreviewViewSource);
    add(pMenu, L"Preview Area dev tools", L"", false, false, &tPreviewDevTools);
    pMenu->AppendSeparator();
    add(pMenu, L"Use new HTML audio tags instead of old Vantor audio embedding", L"", true, g_bNewHTMLAudioTags,
        &tToggleAudioTags);
    pMenu->AppendSeparator();
    const wchar_t* const sLowPower = L"Low-power mode (this may help extend battery life if running on battery)";
    // This mark shows the mode in force now; the item after it shows the stored wish for the next
    // start, so the two can differ.
    add(pMenu, sLowPower, sLowPower, true, g_bLowPowerMode, &tToggleLowPowerMode);
    add(pMenu, L"Enable force-low-power-mode-always [application restart required]",
        L"Toggle forcing of low-power mode always when application starts", true,
        tGetOptions()->GetBool(L"/App", L"ForceLowPowerMode", false), &tToggleForceLowPower);
    pMenu->AppendSeparator();

    wxMenu* pAI = submenu(L"AI");
    add(pAI, L"[AI] Open integrated ChatGPT browser window", L"", false, false, &tOpenChatBrowser);
    // Read once for both start items, so a running server marks the two alike, however it was
    // started.
    const bool bServer = tServerRunning();
    wxMenu* pServer = submenu(L"[Advanced] Integrated Server");
    add(pServer, L"Start server", L"", true, bServer, &tStartServerWithDialog);
    add(pServer, L"Quick-Start server", L"", true, bServer, &tQuickStartServer);
    add(pServer, L"Stop server", L"", false, false, &tStopServer);
    wxMenu* pParse = submenu(L"Advanced (XML parse and auto-create settings)");
    add(pParse, L"[Advanced] Auto-create DTD elements in XML parse [DANGEROUS]", L"Advanced", true,
        tcNodeParseSettings::m_bParseAutoCreateElements, &tToggleAutoCreateElements);
    pMenu->AppendSeparator();
    add(pMenu, L"All section windows mode",
        L"Try apply commands like stats filters to all section windows if applicable", true,
        tcSettings::bAllSections, &tToggleAllSections);
    pMenu->AppendSeparator();

    // The selected section window's two menus; none without a document.
    if (tiSectionFace* pSection = tSelectedSection())
    {
        // The section describes its tree view menu as command records, which are turned into menu
        // items here; its attributes menu it fills directly. Both link their commands through the
        // same handler.
        tsCommandDesc tree;
        pSection->PopulateMenuMiniConfigTreeView(tree);
        wxMenu* pTree = submenu(L"Tree View Mini-Config Menu");
        tCreateCommandMenuItems2(pTree, tree.m_aChildren, pHandler);
        wxMenu* pTools = submenu(L"Attributes and Tools Menu");
        pSection->PopulateAttributesMenu(pTools, pHandler);
    }
}

// Builds the menu, shows it at the frame and takes it down again. Under stress tests it fires
// random items instead of waiting for a user.
void CController::PopupHamburgerMenu()
{
    tcDebugInfo debug("PopupHamburgerMenu");
    vkLog(L"HAMBURGERMENU");
    tiFrameFace* pFrame = tFrameFace();
    // Lives on the stack, so it must be taken off the frame before this function returns.
    tcEvtHandlerTest handler;
    if (pFrame)
        pFrame->GetFrame()->PushEventHandler(&handler);
    {
        // The inner block destroys the menu while its handler still exists and is still on the
        // frame. The braces matter too: with parentheses the line would declare a function.
        wxMenu menu{wxString()};
        menu.AppendSeparator();
        PopulateHamburgerMenuItems(&menu, &handler);
        menu.AppendSeparator();
        AppendMenuItem(&menu, wxID_CANCEL, std::wstring(L"Cancel"), std::wstring());
        if (tStressTestsRunning())
        {
            std::vector<int> anIDs;
            // Collects the ids that can be picked. The loop tests for an empty list, since the
            // remainder below would otherwise divide by zero.
            GetCommandListFromMenuIDs(&menu, anIDs);
            for (int i = 0; i < 5 && !anIDs.empty(); ++i)
            {
                // Up to five draws, and the same item may come up more than once. With 40 ids the
                // remainder gives an index from 0 to 39.
                const int nID = anIDs[static_cast<size_t>(std::rand()) % anIDs.size()];
                vkLog(L"HamburgerMenu.ProcessEvent");
                wxCommandEvent event(wxEVT_MENU, nID);
                event.SetEventObject(&menu);
                // Items of the command-record submenus are linked on the
                // handler; it hears what the menu does not take.
                if (!menu.ProcessEvent(event))
                    handler.ProcessEvent(event);
                vkLog(L"HamburgerMenu.ProcessEvent done");
            }
        }
        else if (pFrame && (g_fnShowPopupMenu || !tNoUserInteraction()))
            tShowPopupMenu(pFrame->GetFrame(), &menu);
    }
    // False keeps wxWidgets from deleting the handler, which is a local variable. The condition is
    // the same as at the push, so the calls stay paired.
    if (pFrame)
        pFrame->GetFrame()->PopEventHandler(false);
}

void tInstallSettingsMenuRoutes()
{
    // Lets code that knows only this function pointer ask the question without the controller
    // class.
    g_fIsTwoSectionSideBySide = &CController::IsTwoSectionSideBySide;
}
