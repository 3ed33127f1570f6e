/*
 * Builds the program's main window, routes its menu commands, and tears everything down again in a
 * fixed order. Commands arrive through the event table. TryBefore first stops those that need a
 * document when none is open, and each handler then notes its name and passes the work to the
 * selected section window, the controller or a dialog. OnDocumentChanged is the turning point for
 * views: the constructor calls it with null, and closing the current document comes back to it
 * with null before the document is deleted. Dialog pointers, the status bar and the selected
 * section may be null at any time, so handlers test them before use. The free functions near the
 * top compute sizes, timer intervals and the status text from their arguments alone, without
 * touching the frame.
 */
#include "server/vkDocumentServer.h"
#include "shell/KelvoniLexFrm.h"
#include "services/vkServiceHooks.h"
#include "database/DlgAdmin.h"
#include "compare/vkDlgCompare.h"
#include "users/DlgKelvoniTerm.h"
#include "users/DlgUsers.h"

#include "shell/vkAppEvents.h"
#include "services/vkFrameCommands.h"
#include "statistics/vkStatsCommands.h"
#include "services/vkWindowList.h"
#include "services/vkTerminationSignal.h"
#include "shell/vkWordCountTool.h"
#include "shell/vkMainToolbar.h"
#include "shell/vkHelpCommands.h"
#include "commands/DlgDocumentProperties.h"
#include "importers/ImportRules.h"
#include "shell/vkFrameMenuCommands.h"
#include "services/vkTabs.h"
#include "menus/StartPage.h"
#include "preview/vkHtmlProvider.h"
#include "commands/vkSectionNavigation.h"
#include "commands/vkDocController.h"
#include "dtdeditor/DlgDTD.h"
#include "dtdeditor/DlgDTD_Styles.h"
#include "tree/vkStressTestStack.h"
#include "services/vkPrivileges.h"
#include "services/vkEntryHelpers.h"

#include "export/vkHTMLGenerator.h"
#include "foundation/vkPrompt.h"
#include "services/vkSectionFace.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkMemory.h"
#include "foundation/vkPaths.h"
#include "io/vkIO.h"
#include "section/Section.h"
#include "tree/Edit.h"
#include "tree/LemmaTree.h"
#include "commands/vkController.h"
#include "section/vkSectionHandlers.h"
#include "export/vkExportHTML.h"
#include "options/vkMessageBoxDontShowAgain.h"
#include "services/vkMessageBox.h"
#include "services/vkSectionKeys.h"
#include "services/vkMenuItems.h"
#include "io/vkIORegistry.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkPlugins.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"
#include "options/DlgConfigureSorting.h"
#include "shell/vkDlgAbout.h"
#include "options/vkDlgLocalise.h"
#include "options/vkDlgOptions.h"
#include "services/vkDisplayHelpers.h"
#include "services/vkLoadGuards.h"
#include "services/vkLogsFolder.h"
#include "services/vkMRU.h"
// Tools, extensions and watch folders
#include "tools/vkExtensionsTools.h"
#include "services/vkToolPlugins.h"
#include "tools/vkTools.h"
#include "tools/vkToolsSections.h"

#include "foundation/vkUtils.h"
#include "services/vkUsageLog.h"
#include "shell/vkVersionCheck.h"
#include "search/DlgSearchAndReplace.h"
#include "search/DlgCharacterHelper.h"
#include "search/DlgMultiDocumentManager.h"
#include "search/vkDupFinder.h"
#include "search/vkTextCommands.h"
#include "shell/KelvoniLexApp.h"
#include "services/vkAssertReports.h"
#include "tools/vkErrCheck.h"

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <type_traits>

namespace
{
// Set in the constructor and cleared early in the destructor, so code that runs during the rest of
// the tear-down gets null from tFrameWindow rather than a half-destroyed frame. It does not own
// the frame.
CFrameWindow* s_pFrameWindow = nullptr;

// The program's HTML-engine choice, which the core library reads too.
int s_nHtmlEngineChoice = 2;

// Timed construction step: logs "InitTime[<name>]:%dms" when it ends.
class tcInitTimer
{
public:
    // Keeps the pointer without copying the text, so the name must outlive the timer. The callers
    // here pass string literals.
    explicit tcInitTimer(const wchar_t* sName) : m_sName(sName) { m_Watch.Start(); }
    // The line is written when the scope ends, which is why each construction step sits in a block
    // of its own: the closing brace decides what is measured.
    ~tcInitTimer() { vkLog(L"InitTime[%s]:%dms", m_sName, static_cast<int>(m_Watch.Time())); }

private:
    const wchar_t* m_sName;
    wxStopWatch m_Watch;
};

// The core events the frame follows, in registration order.
tcEvent* const s_apFrameEvents[] = {
    &Evt_SpecialTypesChanged, &Evt_InterfaceLanguageChanged, &Evt_DirtyStateChanged, &Evt_DTDStructureHasChanged,
    &Evt_EntryPreDelete, &Evt_PluginRegistered, &Evt_PluginUnregistered, &Evt_StyleSetDeleted, &Evt_StyleSetAdded,
    &Evt_UserLogon, &Evt_UserLogoff, &Evt_PrivilegesChanged, &Evt_UserManagementStatusChanged, &Evt_CreateDoc,
    &Evt_DocumentLoaded,
};
}

// Null until something installs a function. UpdateStatusBar2 tests it on each call and leaves the
// server part of the text empty without it.
std::wstring (*g_pfServerStatusText)() = nullptr;

// The range entries give one handler a block of consecutive IDs, and the handler subtracts the
// first ID to get a list index. The bases in the handlers (26343, 26599, 26014, 26115) must
// therefore change together with this table. For example, 26345 reaches OnFileIO_Open as index 2.
// Commands without a handler of their own go to OnFrameCommand, which needs a matching case for
// each.
wxBEGIN_EVENT_TABLE(CFrameWindow, wxFrame)
    EVT_MENU(5006, CFrameWindow::OnQuit)
    EVT_MENU(5014, CFrameWindow::OnHelpAbout)
    EVT_MENU(26002, CFrameWindow::OnFileNew)
    EVT_MENU(26003, CFrameWindow::OnFileClose)
    EVT_MENU(26004, CFrameWindow::OnFileSave)
    EVT_MENU(26984, CFrameWindow::OnFrameCommand)
    EVT_MENU_RANGE(26343, 26470, CFrameWindow::OnFileIO_Open)
    EVT_MENU_RANGE(26471, 26598, CFrameWindow::OnFileIO_SaveAs)
    EVT_MENU_RANGE(26599, 26726, CFrameWindow::OnFileIO_Import)
    EVT_MENU_RANGE(26727, 26854, CFrameWindow::OnFileIO_Export)
    EVT_MENU_RANGE(26855, 26982, CFrameWindow::OnFileIO_ExportEntry)
    EVT_MENU(26009, CFrameWindow::OnFileBackup)
    EVT_MENU(26012, CFrameWindow::OnFrameCommand)
    EVT_MENU(26010, CFrameWindow::OnFileCompare)
    EVT_MENU(26011, CFrameWindow::OnFileCompareOutputText)
    EVT_MENU_RANGE(26014, 26029, CFrameWindow::OnFileMRU)
    EVT_MENU(26031, CFrameWindow::OnEditRestore)
    EVT_MENU(26030, CFrameWindow::OnEditFind)
    EVT_MENU(26032, CFrameWindow::OnEditReplace)
    EVT_MENU(26033, CFrameWindow::OnFrameCommand)
    EVT_MENU(26034, CFrameWindow::OnTagEntry)
    EVT_MENU_RANGE(26035, 26045, CFrameWindow::OnFrameCommand)
    EVT_MENU(26046, CFrameWindow::OnShowTagged)
    EVT_MENU(26047, CFrameWindow::OnNextTagged)
    EVT_MENU(26048, CFrameWindow::OnFrameCommand)
    EVT_MENU(26049, CFrameWindow::OnBold)
    EVT_MENU(26050, CFrameWindow::OnItalics)
    EVT_MENU(26051, CFrameWindow::OnUnderline)
    EVT_MENU(26052, CFrameWindow::OnFrameCommand)
    EVT_MENU(26053, CFrameWindow::OnFrameCommand)
    EVT_MENU(26985, CFrameWindow::OnFrameCommand)
    EVT_MENU(26054, CFrameWindow::OnEditCopyLemmaSign)
    EVT_MENU(26055, CFrameWindow::OnEditCopyArticle)
    EVT_MENU(26056, CFrameWindow::OnEditCopyArticleHTML)
    EVT_MENU(26058, CFrameWindow::OnViewToggleLinkedView)
    EVT_MENU(26059, CFrameWindow::OnFrameCommand)
    EVT_MENU(26057, CFrameWindow::OnFrameCommand)
    EVT_MENU(26060, CFrameWindow::OnFrameCommand)
    EVT_MENU(26061, CFrameWindow::OnViewFanouts)
    EVT_MENU(26062, CFrameWindow::OnViewStatusBar)
    EVT_MENU(26063, CFrameWindow::OnViewToggleFullscreen)
    EVT_MENU(26065, CFrameWindow::OnViewHtmlWX)
    EVT_MENU(26066, CFrameWindow::OnViewHtmlWXWebkit)
    EVT_MENU(26067, CFrameWindow::OnViewHtmlIE)
    EVT_MENU(26068, CFrameWindow::OnViewUseColoursInAttributesWindow)
    EVT_MENU(26069, CFrameWindow::OnViewWideToolsWindow)
    EVT_MENU(26070, CFrameWindow::OnViewTreeViewDragAndDrop)
    EVT_MENU(26071, CFrameWindow::OnViewToggleTree)
    EVT_MENU(26072, CFrameWindow::OnViewTreeView)
    EVT_MENU(26073, CFrameWindow::OnFrameCommand)
    EVT_MENU(26074, CFrameWindow::OnViewZoomDefault)
    EVT_MENU(26075, CFrameWindow::OnViewZoomIn)
    EVT_MENU(26076, CFrameWindow::OnViewZoomOut)
    EVT_MENU(26077, CFrameWindow::OnEntryNew)
    EVT_MENU(26078, CFrameWindow::OnEntryDuplicate)
    EVT_MENU(26079, CFrameWindow::OnEntryDelete)
    EVT_MENU(26080, CFrameWindow::OnCmdDeleteTagged)
    EVT_MENU(26081, CFrameWindow::OnEntryToggleIncomplete)
    EVT_MENU(12293, CFrameWindow::OnEntryFirst)
    EVT_MENU(12294, CFrameWindow::OnEntryPrevious)
    EVT_MENU(12295, CFrameWindow::OnEntryNext)
    EVT_MENU(12296, CFrameWindow::OnEntryLast)
    EVT_MENU(26082, CFrameWindow::OnEntryWebSearch)
    EVT_MENU(26083, CFrameWindow::OnEntryImageSearch)
    EVT_MENU(26084, CFrameWindow::OnDictionaryProperties)
    EVT_MENU(26085, CFrameWindow::OnDictionaryCustomiseDTD)
    EVT_MENU(26086, CFrameWindow::OnDictionarySaveDTD)
    EVT_MENU(26087, CFrameWindow::OnDictionaryLock)
    EVT_MENU(26088, CFrameWindow::OnDictionaryUserManagement)
    EVT_MENU(26089, CFrameWindow::OnDictionaryConfigureSorting)
    EVT_MENU(26091, CFrameWindow::OnDictionaryShowStatistics)
    EVT_MENU(26090, CFrameWindow::OnDictionaryShowFullStatistics)
    EVT_MENU(26092, CFrameWindow::OnDictionaryUserStats)
    EVT_MENU(26093, CFrameWindow::OnDictionaryErrorCheck)
    EVT_MENU(26094, CFrameWindow::OnFormatStyles)
    EVT_MENU(26095, CFrameWindow::OnFormatShowWhitespace)
    EVT_MENU(26096, CFrameWindow::OnFormatLoadColourScheme)
    EVT_MENU(26097, CFrameWindow::OnFormatSaveColourScheme)
    EVT_MENU(26099, CFrameWindow::OnFormatHighlightUndefinedTEs)
    EVT_MENU(26100, CFrameWindow::OnFormatHighlightUndefinedEx)
    EVT_MENU(26101, CFrameWindow::OnFormatHighlightDuplicates)
    EVT_MENU(26102, CFrameWindow::OnFormatHighlightSelected)
    EVT_MENU(26103, CFrameWindow::OnFormatClickToSelect)
    EVT_MENU(26104, CFrameWindow::OnFormatPreviewSelectedOnly)
    EVT_MENU(26105, CFrameWindow::OnFormatPreviewSelectedSubtree)
    EVT_MENU(26106, CFrameWindow::OnFormatUnderlineHyperlinks)
    EVT_MENU(26107, CFrameWindow::OnFormatShowAll)
    EVT_MENU(26108, CFrameWindow::OnFormatPreviewAllStyleSets)
    EVT_MENU(26109, CFrameWindow::OnFormatToggleStyleSet)
    EVT_MENU(5022, CFrameWindow::OnToolsOptions)
    EVT_MENU(26114, CFrameWindow::OnToolsOptions)
    EVT_MENU(26110, CFrameWindow::OnToolsCharacterInformation)
    EVT_MENU(26111, CFrameWindow::OnFrameCommand)
    EVT_MENU(26112, CFrameWindow::OnToolsWordCount)
    EVT_MENU(26113, CFrameWindow::OnFrameCommand)
    EVT_MENU(26198, CFrameWindow::OnFrameCommand)
    EVT_MENU(26199, CFrameWindow::OnFrameCommand)
    EVT_MENU(26200, CFrameWindow::OnFrameCommand)
    EVT_MENU_RANGE(26115, 26194, CFrameWindow::OnToolsPlugin)
    EVT_MENU(26195, CFrameWindow::OnToolsToggleRAYT)
    EVT_MENU(26196, CFrameWindow::OnToolsShowRAYTHelp)
    EVT_MENU(26197, CFrameWindow::OnToolsAdministration)
    EVT_MENU(26202, CFrameWindow::OnWindowNext)
    EVT_MENU(26203, CFrameWindow::OnFrameCommand)
    EVT_MENU(26204, CFrameWindow::OnWindowTabbedView)
    EVT_MENU(26207, CFrameWindow::OnFrameCommand)
    EVT_MENU(26201, CFrameWindow::OnFrameCommand)
    EVT_MENU(26205, CFrameWindow::OnWindowSwop)
    EVT_MENU(26206, CFrameWindow::OnWindowExpandedView)
    EVT_MENU(26336, CFrameWindow::OnHelpUserGuide)
    EVT_MENU(26337, CFrameWindow::OnHelpFAQ)
    EVT_MENU(26338, CFrameWindow::OnHelpVideos)
    EVT_MENU(26339, CFrameWindow::OnHelpWeb)
    EVT_MENU(26340, CFrameWindow::OnHelpSupport)
    EVT_MENU(26341, CFrameWindow::OnHelpCheckForUpdates)
    EVT_MENU(26342, CFrameWindow::OnHelpAutoUpdate)
wxEND_EVENT_TABLE()

// ---- frame services ----

CFrameWindow* tFrameWindow()
{
    return s_pFrameWindow;
}

tiFrameFace* tFaceOf(CFrameWindow* pFrame)
{
    // An implicit conversion to the interface base class. The language keeps a null frame null
    // here, whatever the base's position in the object.
    return pFrame;
}

// Takes two thirds of the frame plus 20 in each direction, after raising each side to at least
// 200. A frame of 1200 by 900 gives 820 by 620. One of 100 by 100 counts as 200 by 200 and gives
// 153 by 153, since the division drops the fraction.
wxSize tLocalisationEditorSize(const wxSize& frameSize)
{
    int w = frameSize.x < 200 ? 200 : frameSize.x;
    int h = frameSize.y < 200 ? 200 : frameSize.y;
    return wxSize((w * 2) / 3 + 20, (h * 2) / 3 + 20);
}

void tSetMenuItemLabelAndHelp(wxMenu* pMenu, int nID, const wchar_t* sLabel, const wchar_t* sHelp)
{
    // The toolkit asserts when asked to label an item that is not in the menu, so a missing item
    // is passed over quietly. Menus that lack an item can thus share one list of labels.
    if (!pMenu || !pMenu->FindItem(nID))
        return;
    pMenu->SetLabel(nID, sLabel ? sLabel : L"");
    pMenu->SetHelpString(nID, sHelp ? sHelp : L"");
}

// Intervals in milliseconds for the user-idle, edit-event and frame timers that ApplyPowerMode
// starts. The values are filled in by position, so their order must follow the declaration of
// tsTimerIntervals. Low power overrides the development setting, which shortens just the second
// value, from 100 to 50.
tsTimerIntervals tGetTimerIntervals(bool bLowPower, bool bDevelopmentRun)
{
    if (bLowPower)
        return {500, 250, 500};
    return {250, bDevelopmentRun ? 50 : 100, 100};
}

// Joins up to three parts with " | ": word count, server status, database state. With 500 of 2000
// entries loaded from a "cached" source, 3 checkouts, 120 words and the server text "On", the
// result is "Words: 120 | On | DBCache: 25% (500/2000) Checkouts:3". Empty parts leave no
// separator behind.
std::wstring tBuildStatusBar2Text(const tsStatusBar2Input& in)
{
    std::wstring sText = in.sServerStatus;
    // The test for zero entries also protects the division further down. Without a document, or
    // without the flag 0x100, the database part is left out altogether.
    if (in.bHaveDoc && in.nEntries != 0 && (in.nIOFlags & 0x100))
    {
        std::wstring sDB;
        bool bDatabase = false;
        if (in.sIOTag == L"cached")
        {
            sDB = L"DBCache: ";
            bDatabase = true;
        }
        else if (in.sIOTag == L"odbc")
        {
            sDB = L"NO CACHE. ";
            bDatabase = true;
        }
        if (bDatabase)
        {
            // A missing or non-numeric count becomes 0, so the text then shows 0% instead of
            // failing.
            auto it = in.mapStats.find(L"numloaded");
            long nLoaded = it == in.mapStats.end() ? 0 : std::wcstol(it->second.c_str(), nullptr, 10);
            auto itCo = in.mapStats.find(L"numcheckouts");
            std::wstring sCheckouts = itCo == in.mapStats.end() ? std::wstring() : itCo->second;
            // Multiplying by 100.0 moves the sum into floating point, so large counts cannot
            // overflow. The cast cuts the fraction off: 1999 of 2000 is 99.95 and shows as 99%, so
            // 100% is not shown while an entry is still to be loaded.
            int nPercent = static_cast<int>(nLoaded * 100.0 / in.nEntries);
            sDB += std::to_wstring(nPercent) + L"% (" + std::to_wstring(nLoaded) + L"/" +
                   std::to_wstring(in.nEntries) + L")" + L" Checkouts:" + sCheckouts;
        }
        if (!sDB.empty())
        {
            if (!sText.empty())
                sText += L" | ";
            sText += sDB;
        }
    }
    if (in.bShowWordCount && !in.sWordCount.empty())
    {
        // The word count goes in front of whatever has been gathered so far, unlike the database
        // part, which is appended.
        std::wstring sWords = L"Words: " + in.sWordCount;
        sText = sText.empty() ? sWords : sWords + L" | " + sText;
    }
    return sText;
}

// ---- named interfaces ----

bool tcInterfaceFrame::ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs)
{
    // False means that the method name is not known here. A known call with no arguments or no
    // frame still returns true, although nothing is shown.
    if (sMethod != "SetStatusText")
        return false;
    if (m_pFrame && !asArgs.empty())
        m_pFrame->SetStatusTextSafe(asArgs[0].c_str(), 0);
    return true;
}

bool tcInterfaceFrameProgressTest::ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs)
{
    // The program is asked to end: the read stops as at a cancel.
    if (sMethod == "UpdateProgress" && tTerminationRequested())
        return false;
    // Here the return value means "carry on": the dialog's own answer is handed back, so a refusal
    // from it reaches the caller as false. The bar position stays at 40 and just the text changes.
    // Other method names, and calls without a dialog or text, return true and so do not stop the
    // caller.
    if (sMethod == "UpdateProgress" && !asArgs.empty() && m_pDialog)
        return m_pDialog->Update(40, asArgs[0]);
    return true;
}

// ---- construction and destruction ----

CFrameWindow::CFrameWindow(const wxString& sTitle, const wxPoint& pos, const wxSize& size)
    : wxFrame(nullptr, ID_FRAME_WINDOW, sTitle, pos, size, wxDEFAULT_FRAME_STYLE, "frame")
{
    // Measures the whole constructor. The total is logged as FRAME_CTOR at the end, next to the
    // single steps timed by tcInitTimer.
    wxStopWatch ctorWatch;
    // Step 2: the members start as declared; the watches and timers here.
    m_StatusRefreshWatch.Reset();
    // Owns the in-program browser windows; destroyed with the frame.
    m_pModuleManager = new tcModuleManager;
    m_StatusRefreshWatch.Resume();
    m_PowerCheckWatch.Reset();
    m_PowerCheckWatch.Resume();
    m_BackupWatch.Reset();
    m_BackupWatch.Resume();

    // Step 3.
    g_pnUseHtmlProviderTempWorkaround = &s_nHtmlEngineChoice;
    // Entered by address. The destructor searches for the same address and removes just this
    // entry, so maps added by others stay in place.
    g_apInterfaceCallMaps.push_back(&g_InterfaceCallMap);
    // Step 4.
    SetSizer(new wxBoxSizer(wxHORIZONTAL));
    // Step 5.
    s_pFrameWindow = this;
    tSetFrameFace(this);
    // Step 6.
    m_pFrameInterface = new tcInterfaceFrame(this);
    // The registry refers to this object under the name "frame", while the frame owns it. The
    // destructor therefore takes the name out before it deletes the object.
    tcInterfaceRegistry::RegisterNamedInterface("frame", m_pFrameInterface);
    // The text-command menus and the character tool open over this frame.
    tInstallTextCommandSeams();
    // The multi-document window and the duplicate finder open over it too.
    tInstallMultiDocInterface();
    tInstallDupFinderHooks();
    tInstallErrorCheckSeams();
    tInstallTermbaseLanguageSeams();
    tInstallAdminModeSeam();
    tInstallSectionEditorHook();
    tInstallStylesDialogHook();
    // The section windows' and entry trees' commands are reached before the
    // first one opens.
    tInstallEditItemHook();
    // Steps 7 and 8.
    m_bTabbedMode = tGetOptions()->GetBool(L"/UserInterface", L"TabbedMode", true);
    m_nRecentItems = 12;
    m_bShowStatusBar = true;
    if (g_pConfig)
    {
        // Starts as true and is read with true as the default, so a configuration without the key
        // leaves the status bar on.
        bool b = true;
        g_pConfig->Read("/Window/StatusBar", &b, true);
        m_bShowStatusBar = b;
    }
    // Step 9.
    tEnsureDefaultMarkupShortcuts();
    {
        tcInitTimer t(L"MRU");
        m_pMRU = new CMRU;
        if (g_pConfig)
            m_pMRU->Load(g_pConfig);
    }
    m_bFullScreen = false;
    {
        tcInitTimer t(L"Menu");
        InitMenus();
    }
    {
        tcInitTimer t(L"OnDocumentChanged");
        // Brings the frame into its state without a document: no section windows, and menu states
        // set for "no document". It comes after InitMenus because it ends by updating the menus.
        // The status bar does not exist yet, and the status functions return early while its
        // pointer is null.
        OnDocumentChanged(nullptr);
    }
    {
        tcInitTimer t(L"UpdateTitle");
        UpdateTitle();
    }
    {
        tcInitTimer t(L"StatusBar");
        if (m_bShowStatusBar)
            InitStatusBar();
    }
    {
        tcInitTimer t(L"StartTimer");
        m_BackupWatch.Reset();
    m_BackupWatch.Resume();
        m_nTransientStatusMs = -1;
    }
    vkLog(L"<Frm:ShowStartPage>");
    {
        tcInitTimer t(L"StartPage");
        ShowStartPage();
    }
    vkLog(L"<Frm:DragAcceptFiles>");
    DragAcceptFiles(true);
    vkLog(L"<Frm:RegisterEvents>");
    RegisterCoreEvents(true);
    Bind(wxEVT_CLOSE_WINDOW, &CFrameWindow::OnCloseWindow, this, wxID_ANY);
    // RepositionWindows is overloaded, once for a size event and once for a plain size, so the
    // cast is needed to tell Bind which one is meant.
    Bind(wxEVT_SIZE, static_cast<void (CFrameWindow::*)(wxSizeEvent&)>(&CFrameWindow::RepositionWindows), this, wxID_ANY);
    Bind(wxEVT_IDLE, &CFrameWindow::FrmIdle, this, wxID_ANY);
    Bind(wxEVT_PAINT, &CFrameWindow::OnPaint, this, wxID_ANY);
    // The three timers send the same event type and are told apart by ID alone. Each ID here must
    // match the one given to SetOwner below, or the ticks would go to the wrong handler or to
    // none.
    Bind(wxEVT_TIMER, &CFrameWindow::FrmTimer, this, ID_TIMER_FRAME);
    Bind(wxEVT_TIMER, &CFrameWindow::OnTimerQ, this, ID_TIMER_EDIT_EVENTS);
    Bind(wxEVT_TIMER, &CFrameWindow::UIdle, this, ID_TIMER_USER_IDLE);
    Bind(wxEVT_CHAR_HOOK, &CFrameWindow::OnCharHook, this, wxID_ANY);
    Bind(wxEVT_DROP_FILES, &CFrameWindow::OnDropFiles, this, wxID_ANY);
    Bind(wxEVT_ICONIZE, &CFrameWindow::OnIconizeOrShow, this, wxID_ANY);
    Bind(wxEVT_SHOW, &CFrameWindow::OnIconizeOrShow, this, wxID_ANY);
    vkLog(L"<Frm:RegisterToolPlugins>");
    {
        tcInitTimer t(L"RegisterToolPlugins");
        // Their registration must not rebuild the menu once per tool.
        Evt_PluginRegistered.Suppress();
        tRegisterToolPlugins();
        Evt_PluginRegistered.Allow();
        // One rebuild stands in for the events held back during registration. Without it the menu
        // would not show the tools just registered.
        UpdateToolsPluginsMenu();
    }
    vkLog(L"<Frm:StartWinTimers>");
    m_FrameTimer.SetOwner(this, ID_TIMER_FRAME);
    m_UserIdleTimer.SetOwner(this, ID_TIMER_USER_IDLE);
    m_TimerQ.SetOwner(this, ID_TIMER_EDIT_EVENTS);
    // Starts all three timers. Their owners have to be set first, since a timer's ticks go to its
    // owner under the ID given there.
    ApplyPowerMode();
    vkLog(L"InitTime[FRAME_CTOR]:%dms", static_cast<int>(ctorWatch.Time()));
    vkLog(L"<Frm:/CTOR>");
}

CFrameWindow::~CFrameWindow()
{
    tcDebugInfo debug("~CFrameWindow");
    tcLogIndentHelper indent("~CFrameWindow");
    if (m_pCommandHandler)
    {
        tcDebugInfo debugPop("PopFrmEvtHandler");
        vkLog(L"PopFrmEvtHandler");
        // The toolkit requires a pushed handler to be taken off before its window is destroyed.
        // With false, the call does not delete the handler, so the next line does so exactly once.
        PopEventHandler(false);
        delete m_pCommandHandler;
        m_pCommandHandler = nullptr;
    }
    vkLog(L"UnregisterFrameInterface");
    // The name goes before the object, so that no lookup of "frame" can return a deleted
    // interface.
    tcInterfaceRegistry::UnregisterNamedInterface("frame");
    delete m_pFrameInterface;
    m_pFrameInterface = nullptr;
    s_pFrameWindow = nullptr;
    // The server-state hook installed by InitStatusBar outlives the frame. It looks the frame up
    // through this pointer on each call, so clearing it makes later calls skip the status bar.
    tSetFrameFace(nullptr);
    vkLog(L"StopTimers");
    m_FrameTimer.Stop();
    m_UserIdleTimer.Stop();
    m_TimerQ.Stop();
    m_bClosing = true;
    // Not the frame's toolbar while set aside, so the frame would not
    // delete it.
    delete m_pSpareToolbar;
    m_pSpareToolbar = nullptr;
    vkLog(L"UnregisterToolPlugins");
    // Keeps the frame from reacting once per tool while they are removed. The frame is still a
    // listener at this point, since its handlers come off just below.
    Evt_PluginUnregistered.Suppress();
    tUnregisterToolPlugins();
    Evt_PluginUnregistered.Allow();
    vkLog(L"UnregisterEvents");
    RegisterCoreEvents(false);
    vkLog(L"DestroyWindows");
    // Takes the pointer by reference and clears it, so the code that runs later in this
    // destructor, such as OnDocumentDeleting, finds null and does not destroy a window twice.
    // Top-level windows may live on for a while after Destroy, because the toolkit deletes them
    // when it is next idle.
    auto destroy = [](wxWindow*& p) {
        if (p)
            p->Destroy();
        p = nullptr;
    };
    destroy(m_pStartPage);
    destroy(m_pAdminDialog);
    destroy(m_pHelpWindow);
    if (m_pModuleManager)
    {
        m_pModuleManager->DestroyAll();
        delete m_pModuleManager;
        m_pModuleManager = nullptr;
    }
    destroy(m_pMultiDocManager);
    destroy(m_pCharacterDialog);
    destroy(m_pLocalisationEditor);
    destroy(m_pAboutDialog);
    destroy(m_pCompareDialog);
    destroy(m_pFindDialog);
    {
        tcDebugInfo debugClose("CloseDoc");
        vkLog(L"CloseDoc");
        // By now the core events are unregistered and the dialogs let go, so closing the document
        // no longer calls back into the frame's event handler.
        if (g_App.GetCurrentDoc())
            CloseDoc(g_App.GetCurrentDoc());
    }
    // Registered windows still shown are children of the frame and go with
    // it; none may stay in the list.
    m_pTabs = nullptr;
    // Takes the first window until none is left. The loop ends because each removal shortens the
    // list, so tRemoveWQWindow must not leave an entry in place.
    while (tGetNumWQWindows() > 0)
        tRemoveWQWindow(tGetWQWindow(0));
    m_pHighlightedWindow = nullptr;
    vkLog(L"DeleteMRU");
    m_sDatasource.clear();
    delete m_pMRU;
    m_pMRU = nullptr;
    auto it = std::find(g_apInterfaceCallMaps.begin(), g_apInterfaceCallMaps.end(), &g_InterfaceCallMap);
    if (it != g_apInterfaceCallMaps.end())
        g_apInterfaceCallMaps.erase(it);
    // Cleared just when it still points at this file's variable. If another owner has redirected
    // it meanwhile, that setting is left alone.
    if (g_pnUseHtmlProviderTempWorkaround == &s_nHtmlEngineChoice)
        g_pnUseHtmlProviderTempWorkaround = nullptr;
    // The pages its views showed go with the main window rather than with
    // the process's last destructors, which an end that fails never runs.
    tDeleteTempHTMLPages();
}

void CFrameWindow::RegisterCoreEvents(bool bRegister)
{
    if (bRegister)
    {
        for (tcEvent* p : s_apFrameEvents)
            p->AddHandler(this, &CFrameWindow::FrameCoreEventHandler);
    }
    else
    {
        // Removes the handlers in the reverse order of registration. The index is unsigned, so the
        // test compares before it decrements: with 15 events the body sees 14 down to 0 and never
        // a wrapped value.
        for (size_t i = std::size(s_apFrameEvents); i-- > 0;)
            s_apFrameEvents[i]->RemoveHandler(this);
    }
}

void CFrameWindow::FrameCoreEventHandler(tcEvent* pEvent, void* pContext, void* p1, void* p2)
{
    CoreEventHandler(pEvent, pContext, p1, p2);
}

// ---- document ----

void CFrameWindow::OnDocumentChanged(tcDocument* pDoc)
{
    // Rebuilds everything that depends on the document. With a dictionary, old section windows are
    // destroyed, one record is made per section, and new windows are created from the records.
    // Null, or a document without a dictionary, just removes the windows. Both ways end with
    // menus, title and layout being updated. The order inside the first branch matters, because
    // CreateSectionWindows relies on the records pushed before it.
    tcDebugInfo debug("OnDocumentChanged");
    wxStopWatch watch;
    if (pDoc)
        tServerAttachDocument(pDoc);
    if (tDocumentHasDictionary(pDoc))
    {
        // Windows of an earlier set-up go first, so that none is left over
        // and none writes into the new records as it closes.
        DestroySectionWindows();
        // A document with no sections, or of type XLIFF or TMX, gets a single record without a
        // language. Other types get one record for each section, so two sections give two records.
        // A section that is not a tcLanguage leaves pLanguage null in its record.
        int nSections = pDoc->GetNumSections();
        std::wstring sType = pDoc->GetDocumentType();
        if (nSections == 0 || sType == L"XLIFF" || sType == L"TMX")
            g_App.aSections.push_back(tcSection{});
        else
            for (int i = 0; i < nSections; ++i)
            {
                tcSection section;
                section.pLanguage = dynamic_cast<tcLanguage*>(pDoc->GetSection(i));
                g_App.aSections.push_back(section);
            }
        CreateSectionWindows(pDoc);
        // 1 opens every document in expanded view. 2 does so if the setting stored for this
        // datasource says so, which needs a configuration and a path for the datasource. Other
        // values, among them the default 0, leave the normal view. The command is posted rather
        // than called here, where the set-up of the new windows is not finished.
        int nExpanded = static_cast<int>(tGetOptions()->GetInt(L"/UserInterface", L"ExpandedViewDefault", 0));
        wxString sPath;
        if (nExpanded == 1)
            tPostUICommand(ID_WINDOW_EXPANDED_VIEW);
        else if (nExpanded == 2 && g_pConfig && tGetPerDatasourceConfigPath(sPath) &&
                 g_pConfig->ReadBool(sPath + "/UserInterface/ExpandedView", false))
            tPostUICommand(ID_WINDOW_EXPANDED_VIEW);
    }
    else
    {
        DestroySectionWindows();
        Refresh();
    }
    vkLog(L"Load time CREATE SECTION WINDOWS: %d ms", static_cast<int>(watch.Time()));
    // Depends on the document pointer, not on the dictionary test above, so a document without a
    // dictionary still gets the menu states of an open one.
    UpdateMenuStates(pDoc != nullptr);
    UpdateDatasourceName();
    RepositionWindows(GetClientSize());
}

void CFrameWindow::OnDocumentDeleting(tcDocument* pDoc)
{
    tcDebugInfo debug("OnDocumentDeleting");
    tDeleteMarkupShortcuts(pDoc);
    // The search dialog is told to let go of the document before Destroy is called on it, because
    // a top-level window can outlive that call until the toolkit is idle, and by then the document
    // is gone.
    if (auto* pFind = dynamic_cast<CDlgSearchAndReplace*>(m_pFindDialog))
        pFind->ForgetDocument();
    // Walks over the addresses of the members, so that each pointer can be cleared as well as its
    // window destroyed. The next command that needs one of these dialogs then creates a new one
    // for the new document.
    for (wxWindow** pp : {&m_pAdminDialog, &m_pCompareDialog, &m_pFindDialog})
    {
        if (*pp)
            (*pp)->Destroy();
        *pp = nullptr;
    }
    if (pDoc && pDoc == g_App.GetCurrentDoc())
    {
        // The views go first, while the document they show still exists; only then is it deleted.
        // A document that is not the current one has no views here and is left to the caller.
        OnDocumentChanged(nullptr);
        g_App.AppDeleteDoc();
    }
}

void CFrameWindow::CloseDoc(tcDocument* pDoc)
{
    if (!pDoc)
        return;
    // The order is fixed: the closing step runs while both the IO and the document still exist,
    // then the IO goes, and the document last. Null is accepted and does nothing.
    OnDocumentClosing(pDoc);
    Delete_IO();
    Delete_Doc(pDoc);
}

void CFrameWindow::ShowStartPage()
{
    tcDebugInfo debug("ShowStartPage");
    tcLogIndentHelper indent("ShowStartPage");
    // Created on first use and kept. HideStartPage merely hides it, so later calls refresh and
    // show the same window. The static cast below relies on this being the one place that fills
    // m_pStartPage.
    if (!m_pStartPage)
    {
        vkLog(L"[Frm:CreateStartPage]");
        m_pStartPage = new CStartPage(this, wxSize(540, 405));
        vkLog(L"[Frm:CreateStartPage:Done]");
    }
    vkLog(L"[Frm:UpdateStartPage]");
    static_cast<CStartPage*>(m_pStartPage)->RefreshAndCentre();
    vkLog(L"[Frm:ShowStartPage]");
    m_pStartPage->Show();
    vkLog(L"[Frm:ShowStartPage:Done]");
}

void CFrameWindow::HideStartPage()
{
    if (m_pStartPage)
        m_pStartPage->Hide();
}

void CFrameWindow::UpdateDatasourceName()
{
    tcIO* pIO = g_App.GetCurrentIO();
    // Without an IO, as for a document that was never stored, the name becomes empty and the title
    // is still refreshed.
    m_sDatasource = pIO ? pIO->GetDatasource().ToStdWstring() : std::wstring();
    UpdateTitle();
}

void CFrameWindow::ResetDocumentBars()
{
    // Called for a document that is gone, to remove its traces from title and status bar. Field 0
    // is cleared only when its text begins with "Entry list: ", so an unrelated message there
    // survives.
    UpdateDatasourceName();
    SetStatusTextSafe(L"", 1);
    // The entry-list count belonged to the closed document's list.
    if (m_pStatusBar && m_pStatusBar->GetFieldsCount() > 0 &&
        m_pStatusBar->GetStatusText(0).StartsWith(L"Entry list: "))
        SetStatusTextSafe(L"", 0);
    // The closed document's count must not wait for the next status tick,
    // which an idle frame without a document may not have for long.
    m_sWordCount.clear();
    // Set directly: the attribute belonged to the document that is gone, and
    // no list is left to re-index.
    g_pIndexByAttribute = nullptr;
    TBDestroy();
}

bool CFrameWindow::NeedsDocument(int nID) const
{
    // These ranges need a document whatever the menus hold, so an accelerator or a link is caught
    // too. For example, 26080 lies within 26077 to 26083 and gives true without looking at the
    // list.
    if ((nID >= 26077 && nID <= 26083) || (nID >= 12293 && nID <= 12296) || (nID >= 26052 && nID <= 26057) ||
        nID == ID_EDIT_RESTORE)
        return true;
    // The list may hold wxID_NONE, for instance for separators or unused places. Excluding it
    // keeps an event without a real ID from being taken for a document command.
    return nID != wxID_NONE &&
           std::find(m_anDocumentItemIDs.begin(), m_anDocumentItemIDs.end(), nID) != m_anDocumentItemIDs.end();
}

bool CFrameWindow::TryBefore(wxEvent& event)
{
    // The toolkit calls this before the event table and before any pushed handler, so one test
    // covers menus, accelerators and toolbar buttons. Returning true ends the processing: the user
    // sees the message and the command's handler does not run. New commands that need a document
    // have to be known to NeedsDocument.
    if (event.GetEventType() == wxEVT_MENU && !g_App.GetCurrentDoc() && NeedsDocument(event.GetId()))
    {
        vkLog(L"Frm: command %d needs a document", event.GetId());
        tMessageBox(L"No document", nullptr, wxICON_INFORMATION, this);
        return true;
    }
    return wxFrame::TryBefore(event);
}

void CFrameWindow::EnableRestoreMenuItem(bool bEnable)
{
    wxMenuBar* pBar = GetMenuBar();
    if (!pBar || !pBar->FindItem(ID_EDIT_RESTORE))
        return;
    tcIO* pIO = g_App.GetCurrentIO();
    // bEnable is a request, not an order: the item stays grey unless there is an IO, the user may
    // edit entries, and the IO can restore. The IO pointer is tested before it is used.
    pBar->Enable(ID_EDIT_RESTORE, bEnable && pIO && tMayEditEntries(g_App.GetCurrentDoc()) && pIO->CanRestore());
}

int CFrameWindow::OpenLocalisationEditor(int bNew)
{
    NoteHandler("OpenLocalisationEditor");
    const wxSize size = tLocalisationEditorSize(GetSize());
    // An editor that is already open is replaced, not brought to the front, so the new one takes
    // its size from the frame as it is now and its mode from bNew.
    if (m_pLocalisationEditor)
        m_pLocalisationEditor->Destroy();
    m_pLocalisationEditor = nullptr;
    auto* pEditor = new CDlgLocalise(this, bNew != 0, -1, -1, size.x, size.y);
    m_pLocalisationEditor = pEditor;
    return pEditor->Show() ? 1 : 0;
}

// ---- status bar and power mode ----

void CFrameWindow::InitStatusBar()
{
    // Created with one field and then divided into three. Field 0 takes general messages such as
    // those sent through the "frame" interface, and field 2 takes the text built by
    // UpdateStatusBar2.
    m_pStatusBar = CreateStatusBar(1, wxSTB_DEFAULT_STYLE, 0);
    m_pStatusBar->SetFieldsCount(3, kStatusFieldWidths);
    UpdateStatusBar1();
    UpdateStatusBar2();
    // Found again each time: the frame may be gone when the server stops.
    // The previews show the server's status block too.
    tServiceHooks().fServerStateChanged = [] {
        // Captures nothing, so it holds no pointer that could go stale. A missing frame skips the
        // status bar, and the loop over the section windows then runs over whatever windows are
        // still registered.
        tiFrameFace* pFace = tFrameFace();
        if (auto* pFrame = pFace ? dynamic_cast<CFrameWindow*>(pFace->GetFrame()) : nullptr)
            pFrame->UpdateStatusBar2();
        const uint32_t n = tGetNumWQWindowsOfType(WQWINDOW_SECTION);
        for (uint32_t i = 0; i < n; ++i)
            if (CSection* pSection = dynamic_cast<CSection*>(tGetWQWindowOfType(i, WQWINDOW_SECTION)))
                pSection->RefreshPreview();
    };
}

void CFrameWindow::SetStatusTextSafe(const wchar_t* sText, int nField)
{
    // All status text written here goes through this test, so callers need not know whether the
    // bar is shown or how many fields it has. The toolkit would assert on a field out of range.
    // Null text clears the field.
    if (!m_pStatusBar || nField < 0 || nField >= m_pStatusBar->GetFieldsCount())
        return;
    m_pStatusBar->SetStatusText(sText ? sText : L"", nField);
}

void CFrameWindow::UpdateStatusBar2()
{
    tcDebugInfo debug("UpdateStatusBar2");
    if (!m_pStatusBar)
        return;
    // Gathers everything into one plain structure first, and tBuildStatusBar2Text then turns it
    // into text. That keeps the wording free of the document, the IO and the registry.
    tsStatusBar2Input in;
    if (g_pfServerStatusText)
        in.sServerStatus = g_pfServerStatusText();
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tcIO* pIO = g_App.GetCurrentIO();
    if (pDoc)
    {
        in.bHaveDoc = true;
        // Adds up the direct children of each section, so sections with 1200 and 800 entries give
        // 2000. Missing sections are skipped.
        for (int i = 0; i < pDoc->GetNumSections(); ++i)
            if (tcNode* pSection = pDoc->GetSection(i))
                in.nEntries += pSection->GetNumChildren();
        if (pIO && g_pIORegistry)
        {
            _tGUID type = pIO->GetDatasourceType();
            in.nIOFlags = g_pIORegistry->GetIOFlags(type);
            // The tag may be null, and a std::wstring must not be built from a null pointer, so it
            // becomes empty text, which matches neither tag below.
            const wchar_t* sTag = g_pIORegistry->GetIOTag(type);
            in.sIOTag = sTag ? sTag : L"";
            // The same conditions as in tBuildStatusBar2Text: the IO is asked for its figures just
            // when they will be shown. A new tag has to be added in both places, or its figures
            // would be missing or fetched for nothing.
            if (in.nEntries != 0 && (in.nIOFlags & 0x100) && (in.sIOTag == L"cached" || in.sIOTag == L"odbc"))
                pIO->GetStatusInfo(in.mapStats);
        }
    }
    in.bShowWordCount = tGetOptions()->GetBool(L"/UserInterface", L"ShowWordCount", true);
    in.sWordCount = m_sWordCount;
    std::wstring sText = tBuildStatusBar2Text(in);
    SetStatusTextSafe(sText.c_str(), 2);
}

void CFrameWindow::ApplyPowerMode()
{
    tcDebugInfo debug("ApplyPowerMode");
    // Starting a running timer again replaces its interval, so this serves both the first start in
    // the constructor and a later change of mode.
    tsTimerIntervals t = tGetTimerIntervals(g_bLowPowerMode, tIsRunningOutsideAppBundle());
    m_UserIdleTimer.Start(t.nUserIdle);
    m_TimerQ.Start(t.nEditEvents);
    // A change of mode counts as activity: the frame timer starts at the
    // mode's interval and slows down once nothing happens.
    m_ActivityWatch.Reset();
    m_ActivityWatch.Resume();
    m_FrameTimer.Start(t.nFrame);
    m_bFrameTimerParked = false;
    UpdateTimers();
}

// ---- command handlers ----

bool CFrameWindow::RefuseDuringLoadAll(const char* sOperation)
{
    // True means that the caller must return at once. Nothing is shown to the user; the refusal
    // goes to the log only. Callers hold a tcBackgroundProcessingLocker before asking, so that the
    // answer still holds when they act on it.
    if (!g_bLoadAllInProgress)
        return false;
    vkLog(L"Abandoning %S as we are in the middle of a LoadAll and can't abandon it safely", sOperation);
    return true;
}

void CFrameWindow::NoteHandler(const char* sName, bool bUsageLog)
{
    // Remembers the latest command by name even when it is not written to the usage log. Callers
    // pass false for frequent commands such as next and previous entry, or when the work they call
    // writes its own line.
    m_sLastHandler = sName;
    if (bUsageLog)
        tLogUsage("ui", sName);
}

void CFrameWindow::OnQuit(wxCommandEvent&)
{
    NoteHandler("OnQuit");
    tcDebugInfo debug("OnQuit");
    // Closing can fail, and the program then simply carries on with the frame intact. The log line
    // is the trace of it.
    if (!CloseApplication())
        vkLog(L"OnQuit: Could not exit the application");
}

void CFrameWindow::OnHelpAbout(wxCommandEvent&)
{
    NoteHandler("OnHelpAbout");
    tcDebugInfo debug("OnHelpAbout");
    // An About box still open from before is replaced by a new one. The pointer is overwritten
    // straight after, so it does not keep the destroyed window.
    if (m_pAboutDialog)
        m_pAboutDialog->Destroy();
    m_pAboutDialog = new CDlgAbout(this, kAboutBoxWidth, kAboutBoxHeight);
    m_pAboutDialog->Show();
}

void CFrameWindow::OnEntryPrevious(wxCommandEvent&)
{
    NoteHandler("OnEntryPrevious", false);
    tcDebugInfo debug("EPre");
    if (CSection* pSection = GetSelectedSectionWindow())
        pSection->EntryPrevious();
}

void CFrameWindow::OnEntryNext(wxCommandEvent&)
{
    NoteHandler("OnEntryNext", false);
    tcDebugInfo debug("ENex");
    if (CSection* pSection = GetSelectedSectionWindow())
        pSection->EntryNext();
}

void CFrameWindow::OnViewStatusBar(wxCommandEvent&)
{
    NoteHandler("OnViewStatusBar");
    // The flag states what is wanted and the pointer what exists. Comparing the two means the bar
    // is created or removed just when they differ.
    m_bShowStatusBar = !m_bShowStatusBar;
    if (m_bShowStatusBar && !m_pStatusBar)
        InitStatusBar();
    else if (!m_bShowStatusBar && m_pStatusBar)
    {
        wxStatusBar* pBar = m_pStatusBar;
        // The member is cleared and the bar detached from the frame before it is destroyed, so
        // that neither SetStatusTextSafe nor the frame's layout can reach a bar that is on its way
        // out.
        m_pStatusBar = nullptr;
        SetStatusBar(nullptr);
        pBar->Destroy();
    }
    if (wxMenuBar* pBar = GetMenuBar())
        if (pBar->FindItem(ID_VIEW_STATUSBAR))
            pBar->Check(ID_VIEW_STATUSBAR, m_bShowStatusBar);
    RepositionWindows(GetClientSize());
}

void CFrameWindow::OnFrameCommand(wxCommandEvent& event)
{
    NoteHandler("OnFrameCommand", false);
    const int nID = event.GetId();
    // Both may be null. The command is then still recorded in m_nLastMenuCommand but does nothing
    // more. IDs that match no case leave that member as it was.
    CSection* pSection = GetSelectedSectionWindow();
    CController* pController = tController();
    switch (nID)
    {
    case ID_FILE_MULTIDOC:
        m_nLastMenuCommand = nID;
        tOpenMultiDocSearch();
        break;
    case ID_EDIT_NEXT_FILTER_MATCH:
        m_nLastMenuCommand = nID;
        if (pSection)
            pSection->DoCommand1(0);
        break;
    case 26048:
        m_nLastMenuCommand = nID;
        if (pSection)
            pSection->ViewTagged();
        break;
    case 26052:
        m_nLastMenuCommand = nID;
        if (pSection)
            pSection->DoCommand1(5);
        break;
    case 26053:
        m_nLastMenuCommand = nID;
        if (pSection)
            pSection->DoCommand1(1);
        break;
    case 26057:
        m_nLastMenuCommand = nID;
        if (pSection)
            pSection->DoCommand1(3);
        break;
    case 26059:
        m_nLastMenuCommand = nID;
        if (pController)
        {
            // The controller runs first and the tick is set from the flag afterwards, so the menu
            // shows the state that resulted, whether or not the command changed it. Case 26060
            // works in the same way.
            pController->DoCommand(2);
            CheckMenuItem(nID, g_bLinkedViewTE);
        }
        break;
    case 26060:
        m_nLastMenuCommand = nID;
        if (pController)
        {
            pController->DoCommand(4);
            CheckMenuItem(nID, g_bPreviewXML);
        }
        break;
    case 26073:
        m_nLastMenuCommand = nID;
        if (pSection)
            pSection->DoCommand2(26073);
        break;
    case 26113:
        m_nLastMenuCommand = nID;
        DoWordCountToolTagged();
        break;
    case 26201:
        m_nLastMenuCommand = nID;
        OnSectionsChanged();
        break;
    case ID_DOC_STATUS_UPDATE:
        m_nLastMenuCommand = nID;
        if (pController)
            pController->DoUICommand(nID);
        break;
    case ID_HAMBURGER_MENU:
        m_nLastMenuCommand = nID;
        if (pController)
            pController->PopupHamburgerMenu();
        break;
    case 26111:
        m_nLastMenuCommand = nID;
        tLogUsage("cmd", "Shapecatcher");
        tShellExecuteW(L"https://shapecatcher.com/", L"");
        break;
    case 26198:
        m_nLastMenuCommand = nID;
        Tools_InstallExtensions();
        break;
    case 26199:
        m_nLastMenuCommand = nID;
        Tools_GetExtensions(tGetExtensionsPage());
        break;
    case 26200:
        m_nLastMenuCommand = nID;
        Tools_ShowExtensions();
        break;
    case 26203:
        m_nLastMenuCommand = nID;
        SectionWindowPrevious();
        break;
    case ID_WINDOW_ALWAYS_ON_TOP:
    {
        m_nLastMenuCommand = nID;
        tcDebugInfo debug("AlwaysOnTop");
        vkLog(L"AlwaysOnTop");
        // The present state is read from the window style itself, so there is no separate flag to
        // keep in step. The menu item may be missing, and is ticked just when it is found.
        bool bOnTop = !(GetWindowStyleFlag() & wxSTAY_ON_TOP);
        SetWindowStyleFlag(bOnTop ? (GetWindowStyleFlag() | wxSTAY_ON_TOP) : (GetWindowStyleFlag() & ~wxSTAY_ON_TOP));
        if (m_pMenuWindow && m_pMenuWindow->FindItem(nID))
            m_pMenuWindow->Check(nID, bOnTop);
        break;
    }
    default:
        // Tag commands 26035 to 26044; 26045 is none.
        if (nID >= ID_TAG_COMMAND_FIRST && nID < ID_TAG_COMMAND_LAST)
        {
            // The upper bound is exclusive. ID 26035 gives tag command 0 and 26044 gives 9, while
            // 26045 matches nothing although the event table sends it here.
            m_nLastMenuCommand = nID;
            if (pController)
                pController->DoTagCommand(static_cast<unsigned>(nID - ID_TAG_COMMAND_FIRST));
        }
        break;
    }
}

void CFrameWindow::OnFileNew(wxCommandEvent&)
{
    NoteHandler("OnFileNew");
    tcDebugInfo debug("OnFileNew");
    vkLog(L"FRM:OnFileNew");
    DoFileNew();
}

void CFrameWindow::OnFileClose(wxCommandEvent&)
{
    NoteHandler("OnFileClose");
    // Background work is held before the load-all flag is read, so that
    // none starts one between the check and the close.
    tcBackgroundProcessingLocker lock;
    if (RefuseDuringLoadAll("OnFileClose"))
        return;
    // The lock lasts until the function returns, so background work is held back for the whole
    // close and is released on the early return as well.
    TryCloseCurrentDocument();
}


void CFrameWindow::OnFileIO_Open(wxCommandEvent& event)
{
    NoteHandler("OnFileIO_Open");
    // Index into its list; the handler finds no target beyond the list.
    const int nIndex = event.GetId() - 26343;
    // The table hands over 128 IDs, which can be more than there are registered types, so the
    // index is checked against the registry. It refers to the registry's order at the moment of
    // the click, so the menu has to list the types in that same order.
    if (!g_pIORegistry || nIndex < 0 || nIndex >= g_pIORegistry->GetNumIO())
        return;
    const _tGUID type = g_pIORegistry->GetIOType(nIndex);
    vkLog(L"Frm: OnFileIO_Open: %s", g_pIORegistry->GetIOName(type));
    DoFileOpen(type);
}


void CFrameWindow::OnFileIO_Import(wxCommandEvent& event)
{
    NoteHandler("OnFileIO_Import");
    tcBackgroundProcessingLocker lock;
    if (RefuseDuringLoadAll("OnFileIO_Import"))
        return;
    // Index into its list; the handler finds no target beyond the list.
    const int nIndex = event.GetId() - 26599;
    if (!g_pIORegistry || nIndex < 0 || nIndex >= g_pIORegistry->GetNumIO())
        return;
    const _tGUID type = g_pIORegistry->GetIOType(nIndex);
    const std::wstring sTag = g_pIORegistry->GetIOTag(type);
    // Looking up a tag that is not in the map adds it with false, so an unknown type counts as one
    // that can also be loaded as a document.
    const bool bMergeOnly = m_mapMergeOnlyIO[sTag];
    // A merge-only type without a document merges into a new, empty one.
    bool bCreatedNew = false;
    if (bMergeOnly && !g_App.GetCurrentDoc())
    {
        // The user can cancel the new document. There is then nothing to merge into, and the
        // import ends without a message.
        DoFileNew();
        if (!g_App.GetCurrentDoc())
        {
            vkLog(L"GetDoc() NULL after DoFileNew on a mergonly IO import, probably means the user cancelled?");
            return;
        }
        bCreatedNew = true;
    }
    vkLog(L"Frm: OnFileIO_Import: %s", g_pIORegistry->GetIOName(type));
    // From here there are two ways. With a document, imported data is merged into it; the question
    // is skipped for one created just above, since it holds nothing of the user's yet. Without
    // one, the source is loaded as a document of its own.
    if (g_App.GetCurrentDoc())
    {
        // An import into an open document is a merge: the user's own
        // entries are changed, so ask first.
        if (!bCreatedNew && tPromptMessageBox(g_LocEngine.FindTranslation("DOC_IMPORT_WARNING"),
                                              g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"),
                                              wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION, wxNO) != wxYES)
            return;
        std::wstring sSource;
        if (g_pIORegistry->SelectDatasource(type, sSource) && !sSource.empty())
            MergeDatasource(sSource, type, false);
        return;
    }
    // Reached without a current document. A refusal here ends the import before the user is asked
    // to choose a source.
    if (!TakeCareOfDirtyDocument())
        return;
    std::wstring sSource;
    if (!g_pIORegistry->SelectDatasource(type, sSource))
        return;
    LoadDatasource(sSource.c_str(), type, std::wstring(), std::wstring(), true);
}




void CFrameWindow::OnFileCompare(wxCommandEvent&)
{
    NoteHandler("OnFileCompare");
    tcDebugInfo debug("OnFileCompare");
    vkLog(L"FRM:OnFileCompare");
    DoFileCompare(false);
}

void CFrameWindow::OnFileCompareOutputText(wxCommandEvent&)
{
    NoteHandler("OnFileCompareOutputText");
    tcDebugInfo debug("OnFileCompareOutputText");
    vkLog(L"FRM:OnFileCompareOutputText");
    DoFileCompare(true);
}

void CFrameWindow::OnFileMRU(wxCommandEvent& event)
{
    NoteHandler("OnFileMRU");
    // Index into its list; the handler finds no target beyond the list.
    const int nIndex = event.GetId() - 26014;
    vkLog(L"Frm: OnFileMRU: %d", nIndex);
    // The table reserves 16 IDs, from 26014 to 26029, while the list may be shorter or missing.
    // The negative case is tested before the cast to an unsigned type.
    if (!m_pMRU || nIndex < 0 || static_cast<size_t>(nIndex) >= m_pMRU->size())
        return;
    LoadMRUItem(m_pMRU->GetFile(static_cast<unsigned>(nIndex)).ToStdWstring());
}

void CFrameWindow::OnEditRestore(wxCommandEvent&)
{
    NoteHandler("OnEditRestore");
    tcDebugInfo debug("Restore");
    // Entry command wiring: restore from the stored version.
    tcIO* pIO = g_App.GetCurrentIO();
    CSection* pSection = GetSelectedSectionWindow();
    // Tested here although EnableRestoreMenuItem greys the item, because an accelerator can arrive
    // while the menu is out of date, and the selected entry is not part of that menu test.
    if (!pIO || !pIO->CanRestore() || !pSection || !pSection->GetSelectedEntry())
        return;
    vkLog(L"Frm: Restore");
    pSection->LemmaRestore();
}

void CFrameWindow::OnEditFind(wxCommandEvent&)
{
    NoteHandler("OnEditFind");
    tcDebugInfo debug("Find");
    OpenFindDialog(false);
}

void CFrameWindow::OnEditReplace(wxCommandEvent&)
{
    NoteHandler("OnEditReplace");
    tcDebugInfo debug("Replace");
    OpenFindDialog(true);
}

void CFrameWindow::OnTagEntry(wxCommandEvent&)
{
    NoteHandler("OnTagEntry");
    tcDebugInfo debug("Tag");
    CSection* pSection = GetSelectedSectionWindow();
    if (!g_App.GetCurrentDoc() || !pSection)
        return;
    tcNode* pNode = pSection->GetCurrentEntryOrNode();
    if (!pNode)
        return;
    // Works as a switch on the current entry or node: tagged becomes untagged and the reverse. The
    // list rows and the preview both show tags, so both are refreshed afterwards.
    if (pSection->IsTagged(pNode))
        pSection->Untag(pNode);
    else
        pSection->Tag(pNode);
    if (pSection->m_pEntryList && pSection->m_pEntryList->GetItemCount() > 0)
        pSection->RefreshAllListRows();
    pSection->m_bRefreshListRows = false;
    pSection->RefreshPreview();
}

void CFrameWindow::OnShowTagged(wxCommandEvent&)
{
    NoteHandler("OnShowTagged");
    // The order used by most option switches here: change the flag, set the tick from it, save,
    // then send the event. The event comes last because its listeners read the option again and
    // must find the new value.
    g_Options.m_bShowTagged = !g_Options.m_bShowTagged;
    CheckMenuItem(ID_SHOW_TAGGED, g_Options.m_bShowTagged);
    SaveOptions();
    Evt_PreviewOptionChanged.Trigger(this, nullptr);
}

void CFrameWindow::OnNextTagged(wxCommandEvent&)
{
    NoteHandler("OnNextTagged");
    if (CSection* pSection = GetSelectedSectionWindow())
        pSection->SelectNextTagged();
}

void CFrameWindow::OnBold(wxCommandEvent&)
{
    NoteHandler("OnBold");
    if (CSection* pSection = GetSelectedSectionWindow())
        pSection->DoBold();
}

void CFrameWindow::OnItalics(wxCommandEvent&)
{
    NoteHandler("OnItalics");
    if (CSection* pSection = GetSelectedSectionWindow())
        pSection->DoItalics();
}

void CFrameWindow::OnUnderline(wxCommandEvent&)
{
    NoteHandler("OnUnderline");
    if (CSection* pSection = GetSelectedSectionWindow())
        pSection->DoUnderline();
}

void CFrameWindow::OnEditCopyLemmaSign(wxCommandEvent&)
{
    NoteHandler("OnEditCopyLemmaSign");
    tcDebugInfo debug("CopyLS");
    CSection* pSection = GetSelectedSectionWindow();
    if (!pSection || !pSection->GetSelectedEntry())
        return;
    tCopyTextToClipboard(pSection->GetSelectedEntryTerm());
}

void CFrameWindow::OnEditCopyArticle(wxCommandEvent&)
{
    NoteHandler("OnEditCopyArticle");
    tcDebugInfo debug("CopyEntry");
    CSection* pSection = GetSelectedSectionWindow();
    if (!pSection || !pSection->GetSelectedEntry())
        return;
    pSection->CopySelectedArticleToClipboard();
}

void CFrameWindow::OnEditCopyArticleHTML(wxCommandEvent&)
{
    NoteHandler("OnEditCopyArticleHTML");
    tcDebugInfo debug("CopyHTML");
    CSection* pSection = GetSelectedSectionWindow();
    if (!pSection || !pSection->GetSelectedEntry())
        return;
    tCopyTextToClipboard(tEntryHTMLWithoutTimestamps(pSection, pSection->GetSelectedEntry()));
}

void CFrameWindow::OnViewToggleLinkedView(wxCommandEvent&)
{
    NoteHandler("OnViewToggleLinkedView");
    tcDebugInfo debug("Linked");
    // This flag is a global outside g_Options, and unlike the neighbouring switches the handler
    // does not call SaveOptions for it.
    g_bLinkedView = !g_bLinkedView;
    CheckMenuItem(26058, g_bLinkedView);
    Evt_LinkedViewModeChanged.Trigger(this, nullptr);
}

void CFrameWindow::OnViewFanouts(wxCommandEvent&)
{
    NoteHandler("OnViewFanouts");
    tcDebugInfo debug("Fanouts");
    g_Options.m_bViewFanouts = !g_Options.m_bViewFanouts;
    CheckMenuItem(26061, g_Options.m_bViewFanouts);
    SaveOptions();
    Evt_PreviewOptionChanged.Trigger(this, nullptr);
}

void CFrameWindow::OnViewToggleFullscreen(wxCommandEvent&)
{
    NoteHandler("OnViewToggleFullscreen");
    m_bFullScreen = !m_bFullScreen;
    ShowFullScreen(m_bFullScreen, wxFULLSCREEN_ALL);
    if (m_pTabs)
        m_pTabs->Move(0, 0);
    // The notice is left out when no user is there, since nobody could close it and a run without
    // a user would hang.
    if (m_bFullScreen && !tNoUserInteraction() && !tPromptNoUserInteraction())
    {
        tcOptions* pOptions = tGetOptions();
        // The option is declared with its default before the message box uses it, so the box finds
        // a known setting when it looks up whether to appear and when it stores the user's answer.
        pOptions->AddProperty(tTYPE_BOOL, L"/UserInterface", L"DontShowFullscreenWarning", L"0",
                              L"Don't show warning every time");
        tMessageBoxDontShowAgain(pOptions, L"/UserInterface", L"DontShowFullscreenWarning",
                                 ProcessMessageBoxString(tLocText("FULLSCREEN_MESSAGE")),
                                 tLocText("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this, true);
    }
    Evt_PreviewOptionChanged.Trigger(this, nullptr);
}

void CFrameWindow::OnViewHtmlWX(wxCommandEvent&)
{
    NoteHandler("OnViewHtmlWX");
    SelectHtmlEngine(0);
}

void CFrameWindow::OnViewHtmlWXWebkit(wxCommandEvent&)
{
    NoteHandler("OnViewHtmlWXWebkit");
    // The engine numbers do not follow the order of the menu: 26065 selects 0, 26066 selects 2 and
    // 26067 selects 1. s_nHtmlEngineChoice starts at 2, the value chosen here.
    SelectHtmlEngine(2);
}

void CFrameWindow::OnViewHtmlIE(wxCommandEvent&)
{
    NoteHandler("OnViewHtmlIE");
    SelectHtmlEngine(1);
}

void CFrameWindow::OnViewUseColoursInAttributesWindow(wxCommandEvent&)
{
    NoteHandler("OnViewUseColoursInAttributesWindow");
    g_Options.m_bUseColoursInAttributesWindow = !g_Options.m_bUseColoursInAttributesWindow;
    CheckMenuItem(26068, g_Options.m_bUseColoursInAttributesWindow);
    SaveOptions();
    Evt_OptionsFontsChanged.Trigger(this, nullptr);
}

void CFrameWindow::OnViewWideToolsWindow(wxCommandEvent&)
{
    NoteHandler("OnViewWideToolsWindow");
    g_Options.m_bWideToolsWindow = !g_Options.m_bWideToolsWindow;
    CheckMenuItem(26069, g_Options.m_bWideToolsWindow);
    SaveOptions();
    Evt_OptionsLayoutChanged.Trigger(this, nullptr);
}

void CFrameWindow::OnViewTreeViewDragAndDrop(wxCommandEvent&)
{
    NoteHandler("OnViewTreeViewDragAndDrop");
    g_Options.m_bTreeViewDragAndDrop = !g_Options.m_bTreeViewDragAndDrop;
    CheckMenuItem(26070, g_Options.m_bTreeViewDragAndDrop);
    SaveOptions();
}

void CFrameWindow::OnViewToggleTree(wxCommandEvent&)
{
    NoteHandler("OnViewToggleTree");
    // Each section window is asked to switch by itself, with no common target state passed in. The
    // count is taken once, so the list must not change while the loop runs.
    const uint32_t n = tGetNumWQWindowsOfType(WQWINDOW_SECTION);
    for (uint32_t i = 0; i < n; ++i)
        if (CSection* pSection = dynamic_cast<CSection*>(tGetWQWindowOfType(i, WQWINDOW_SECTION)))
            pSection->ToggleTreeView();
}

void CFrameWindow::OnViewTreeView(wxCommandEvent&)
{
    NoteHandler("OnViewTreeView");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    CSection* pSection = GetSelectedSectionWindow();
    if (!pDoc || !pSection || !tController())
        return;
    tController()->DocSignal(pDoc, 26072, pSection->GetSectionNode());
}

void CFrameWindow::OnViewZoomDefault(wxCommandEvent&)
{
    NoteHandler("OnViewZoomDefault");
    SetZoom(g_nZoomDefault);
}

void CFrameWindow::OnViewZoomIn(wxCommandEvent&)
{
    NoteHandler("OnViewZoomIn");
    // At the upper limit the command does nothing, so SetZoom is not asked for a value beyond it.
    // OnViewZoomOut does the same at g_nZoomMin.
    if (g_nZoom < g_nZoomMax)
        SetZoom(g_nZoom + 1);
}

void CFrameWindow::OnViewZoomOut(wxCommandEvent&)
{
    NoteHandler("OnViewZoomOut");
    if (g_nZoom > g_nZoomMin)
        SetZoom(g_nZoom - 1);
}

void CFrameWindow::OnEntryNew(wxCommandEvent&)
{
    NoteHandler("OnEntryNew");
    tcDebugInfo debug("ENew");
    // Entry command wiring.
    if (CSection* pSection = GetSelectedSectionWindow())
        pSection->EntryNew(std::wstring());
}

void CFrameWindow::OnEntryDuplicate(wxCommandEvent&)
{
    NoteHandler("OnEntryDuplicate");
    tcDebugInfo debug("EDup");
    // Entry command wiring.
    if (CSection* pSection = GetSelectedSectionWindow())
        pSection->EntryDuplicate();
}

void CFrameWindow::OnEntryDelete(wxCommandEvent&)
{
    NoteHandler("OnEntryDelete");
    tcDebugInfo debug("EDel");
    // Entry command wiring.
    if (CSection* pSection = GetSelectedSectionWindow())
        pSection->EntryDeleteSelected();
}

void CFrameWindow::OnCmdDeleteTagged(wxCommandEvent&)
{
    NoteHandler("OnCmdDeleteTagged");
    tcDebugInfo debug("DelT");
    // Goes through the controller with the whole document rather than through the selected
    // section, so it works without a section window being selected.
    if (tcDocument* pDoc = g_App.GetCurrentDoc())
        if (CController* pController = tController())
            pController->DeleteTaggedEntries(pDoc);
}

void CFrameWindow::OnEntryToggleIncomplete(wxCommandEvent&)
{
    NoteHandler("OnEntryToggleIncomplete");
    if (CSection* pSection = GetSelectedSectionWindow())
        pSection->LemmaToggleIncomplete();
}

void CFrameWindow::OnEntryFirst(wxCommandEvent&)
{
    NoteHandler("OnEntryFirst");
    tcDebugInfo debug("EFir");
    if (CSection* pSection = GetSelectedSectionWindow())
        pSection->EntryFirst();
}

void CFrameWindow::OnEntryLast(wxCommandEvent&)
{
    NoteHandler("OnEntryLast");
    tcDebugInfo debug("ELas");
    if (CSection* pSection = GetSelectedSectionWindow())
        pSection->EntryLast();
}

void CFrameWindow::OnEntryWebSearch(wxCommandEvent&)
{
    NoteHandler("OnEntryWebSearch");
    if (CSection* pSection = GetSelectedSectionWindow())
        tSectionFace(pSection)->EntryWebSearch();
}

void CFrameWindow::OnEntryImageSearch(wxCommandEvent&)
{
    NoteHandler("OnEntryImageSearch");
    if (CSection* pSection = GetSelectedSectionWindow())
        tSectionFace(pSection)->EntryWebImageSearch();
}

void CFrameWindow::OnDictionaryProperties(wxCommandEvent&)
{
    NoteHandler("OnDictionaryProperties");
    tcDebugInfo debug("Prop");
    DoDictionaryProperties();
}

void CFrameWindow::OnDictionaryCustomiseDTD(wxCommandEvent&)
{
    NoteHandler("OnDictionaryCustomiseDTD");
    tcDebugInfo debug("CustDTD");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    // tSoftAssert returns true when the condition does not hold, so this leaves when there is no
    // document. The checks that follow run from cheap to costly: right, unsaved deletions,
    // database lock, presence of a user, the user's consent, and last the loading of all entries.
    if (tSoftAssert(pDoc != nullptr, "KelvoniLexFrm", __LINE__, "GetDoc()!=NULL"))
        return;
    // The menu item is disabled without the right, but the accelerator, the
    // toolbar and UI_CMD links reach this handler all the same.
    if (!tUserHasPrivilege(100, pDoc))
    {
        vkLog(L"OnDictionaryCustomiseDTD: the current user may not edit the DTD");
        return;
    }
    // The editor rewrites every entry on a structure change; deleted entries
    // not yet saved would not be rewritten.
    const auto fRefuse = [this](const wchar_t* sText) {
        // Without a user to answer a box the reason goes to the log as a visible warning, so a
        // refusal is reported either way.
        if (tPromptMayShowModal())
            tMessageBox(sText, tLocText("MESSAGETITLE_INFO").c_str(), wxOK | wxICON_INFORMATION, this);
        else
            vkLogVisibleWarningStr(sText);
    };
    // Restore leaves the replaced copy among the deleted nodes while the
    // stored copy holds its ID again: that entry was not deleted.
    const auto fDeleted = [pDoc](tcNode* pGone) {
        // Nodes that are not entries count as deleted as they stand; a null pointer does not.
        if (!pGone || !pGone->IsKindOfClass(NODE_ENTRY))
            return pGone != nullptr;
        // An entry counts as deleted unless another live node carries its ID. If entry 57 was
        // restored, the old copy with ID 57 is among the deleted nodes and the stored one with ID
        // 57 is in a section, so the result is false. The pointer comparison keeps a node from
        // matching itself.
        tcDictionary* pRoot = pDoc->GetDictionary();
        for (int i = 0; pRoot && i < pRoot->GetNumSections(); ++i)
            for (tcNode* pLive : pRoot->GetSection(i)->GetChildren())
                if (pLive != pGone && pLive->GetID() == pGone->GetID())
                    return false;
        return true;
    };
    // Stops at the first real deletion. Each test may walk through all loaded entries, so the cost
    // grows with the number of deleted nodes times the number of entries.
    if (std::any_of(pDoc->GetDeleted().begin(), pDoc->GetDeleted().end(), fDeleted))
    {
        fRefuse(L"Sorry, you cannot currently edit the DTD if there are unsaved entry DELETIONS. You'll need to either "
                L"save the changes, or discard the changes by closing and re-opening the database, or saving the "
                L"document under a new name. We are working on a fix for this for future versions of the software.");
        return;
    }
    // A document without an IO has no database to lock, so this check is passed over.
    if (tcIO* pIO = g_App.GetCurrentIO())
        if (!pIO->CheckDocLock())
        {
            fRefuse(L"You must first lock the database before you can edit the DTD.");
            return;
        }
    if (!tPromptMayShowModal())
    {
        // Comes after the refusals above, so that a run without a user still gets the specific
        // reason in the log when one applies.
        vkLog(L"OnDictionaryCustomiseDTD: no user to show the DTD editor to");
        return;
    }
    tcOptions* pOptions = tGetOptions();
    // The setting must be known to the options before the message box reads and stores it. Any
    // answer other than Yes, including closing the box, leaves the DTD untouched.
    tDeclareSetting(*pOptions, SK_UserInterface_DontShowDTDEditorOpenWarning);
    if (tMessageBoxDontShowAgain(pOptions, SK_UserInterface_DontShowDTDEditorOpenWarning.m_sPath,
                                 SK_UserInterface_DontShowDTDEditorOpenWarning.m_sKey,
                                 g_LocEngine.FindTranslation("DTD_EDIT_WARNING"),
                                 g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"),
                                 wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION, this, true) != wxYES)
        return;
    // Some structure changes rewrite every entry: all of them must be here.
    if (tRequestLoadAll(nullptr) != 1)
        tMessageBox(L"WARNING: The 'load all entries' process did not complete (it was either cancelled, or there was "
                    L"an error). If you proceed, some types of DTD changes may result in lost data (though minor DTD "
                    L"changes, e.g. new list items, should be safe). It is recommended you close the dialog and try "
                    L"open it again.",
                    tLocText("MESSAGETITLE_WARNING").c_str(), wxICON_INFORMATION);
    // Reached even when loading stopped early: the message above warns and does not return.
    // OnDictionaryUserStats, by contrast, leaves when its load-all request fails.
    int nWidth = 0, nHeight = 0;
    tStylesDialogSize(GetSize().GetWidth(), GetSize().GetHeight(), nWidth, nHeight);
    CDlgDTD* pDlg = new CDlgDTD(this, pDoc, wxSize(nWidth, nHeight), 0, nullptr);
    tcStressTest_DlgDTD* pTester = nullptr;
    if (tStressTestsRunning())
    {
        pTester = new tcStressTest_DlgDTD(pDlg, 0);
        // ShowModal does not return until the dialog closes, so a running stress test can act on
        // it only through the tester placed on this stack beforehand.
        g_StackModalSubStressTests.push_back(pTester);
    }
    pDlg->ShowModal();
    if (pTester)
    {
        // The tester is popped only if it is still on top, so an entry that belongs to someone
        // else is not removed. It is deleted in any case, and before the dialog that it points to.
        if (!g_StackModalSubStressTests.empty() && g_StackModalSubStressTests.back() == pTester)
            g_StackModalSubStressTests.pop_back();
        delete pTester;
    }
    // Created with new and deleted here, so nothing else may destroy this dialog, neither its own
    // close handling nor the frame's list of dialogs.
    delete pDlg;
}

void CFrameWindow::OnDictionarySaveDTD(wxCommandEvent&)
{
    NoteHandler("OnDictionarySaveDTD");
    DoDictionarySaveDTD();
}

void CFrameWindow::OnDictionaryLock(wxCommandEvent&)
{
    NoteHandler("OnDictionaryLock");
    tcDebugInfo debug("DLock");
    DoDictionaryLock();
}

void CFrameWindow::OnDictionaryUserManagement(wxCommandEvent&)
{
    NoteHandler("OnDictionaryUserManagement");
    tcDebugInfo debug("UserManagement");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        return;
    const wxSize size = tUserDialogSize(GetSize());
    tShowUserManagementDialog(pDoc, this, size.x, size.y);
}

void CFrameWindow::OnDictionaryConfigureSorting(wxCommandEvent&)
{
    NoteHandler("OnDictionaryConfigureSorting");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    // Without a user nobody could close the dialog.
    if (!pDoc || !tPromptMayShowModal())
        return;
    CDlgConfigureSorting dlg(this, pDoc, tConfigureSortingDialogSize(GetSize()));
    dlg.ShowModal();
}

void CFrameWindow::OnDictionaryShowStatistics(wxCommandEvent&)
{
    NoteHandler("OnDictionaryShowStatistics");
    ShowStatistics(false);
}

void CFrameWindow::OnDictionaryShowFullStatistics(wxCommandEvent&)
{
    NoteHandler("OnDictionaryShowFullStatistics");
    ShowStatistics(true);
}

void CFrameWindow::OnDictionaryUserStats(wxCommandEvent&)
{
    NoteHandler("OnDictionaryUserStats");
    tcDebugInfo debug("OnDUserStats");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    // The figures cover the whole document, so all entries must be loaded first. A result of zero
    // or less ends the command without showing incomplete numbers.
    if (!pDoc || tRequestLoadAll() <= 0)
        return;
    const wxSize size = tLargeDialogSize(GetSize());
    tShowUserStatsDialog(pDoc, this, size.x, size.y);
}

void CFrameWindow::OnDictionaryErrorCheck(wxCommandEvent&)
{
    NoteHandler("OnDictionaryErrorCheck");
    // The command writes its usage line before it looks for a document.
    tErrorCheck();
}

void CFrameWindow::OnFormatStyles(wxCommandEvent&)
{
    NoteHandler("OnFormatStyles");
    if (tcDocument* pDoc = g_App.GetCurrentDoc())
        if (tController())
            tController()->DocSignal(pDoc, 26094, nullptr);
}

void CFrameWindow::OnFormatShowWhitespace(wxCommandEvent&)
{
    NoteHandler("OnFormatShowWhitespace");
    tcOptions* pOptions = tGetOptions();
    // The option is declared with its default before it is read, then stored as the opposite of
    // its present value. The first use therefore turns false into true.
    pOptions->AddProperty(tTYPE_BOOL, L"/Preview", L"ShowWhitespace", L"false");
    pOptions->SetBool(L"/Preview", L"ShowWhitespace", !pOptions->GetBool(L"/Preview", L"ShowWhitespace", false));
    Evt_PreviewOptionChanged.Trigger(this, nullptr);
}

void CFrameWindow::OnFormatLoadColourScheme(wxCommandEvent&)
{
    NoteHandler("OnFormatLoadColourScheme");
    DoLoadColourScheme();
}

void CFrameWindow::OnFormatSaveColourScheme(wxCommandEvent&)
{
    NoteHandler("OnFormatSaveColourScheme");
    DoSaveColourScheme();
}

void CFrameWindow::OnFormatHighlightUndefinedTEs(wxCommandEvent&)
{
    NoteHandler("OnFormatHighlightUndefinedTEs");
    FlipDisplaySwitch(g_Options.m_bHighlightUndefinedTEs, true, 0);
}

void CFrameWindow::OnFormatHighlightUndefinedEx(wxCommandEvent&)
{
    NoteHandler("OnFormatHighlightUndefinedEx");
    FlipDisplaySwitch(g_Options.m_bHighlightUndefinedEx, true, 0);
}

void CFrameWindow::OnFormatHighlightDuplicates(wxCommandEvent&)
{
    NoteHandler("OnFormatHighlightDuplicates");
    FlipDisplaySwitch(g_Options.m_bHighlightDuplicates, true, 0);
}

void CFrameWindow::OnFormatHighlightSelected(wxCommandEvent&)
{
    NoteHandler("OnFormatHighlightSelected");
    FlipDisplaySwitch(g_Options.m_bHighlightSelected, true, 26102);
}

void CFrameWindow::OnFormatClickToSelect(wxCommandEvent&)
{
    NoteHandler("OnFormatClickToSelect");
    FlipDisplaySwitch(g_Options.m_bClickToSelect, true, 26103);
}

void CFrameWindow::OnFormatPreviewSelectedOnly(wxCommandEvent&)
{
    NoteHandler("OnFormatPreviewSelectedOnly");
    FlipDisplaySwitch(g_Options.m_bPreviewSelectedOnly, true, 26104);
}

void CFrameWindow::OnFormatPreviewSelectedSubtree(wxCommandEvent&)
{
    NoteHandler("OnFormatPreviewSelectedSubtree");
    FlipDisplaySwitch(g_Options.m_bPreviewSelectedSubtree, true, 26105);
}

void CFrameWindow::OnFormatUnderlineHyperlinks(wxCommandEvent&)
{
    NoteHandler("OnFormatUnderlineHyperlinks");
    FlipDisplaySwitch(g_Options.m_bUnderlineLinks, true, 26106);
}

void CFrameWindow::OnFormatShowAll(wxCommandEvent&)
{
    NoteHandler("OnFormatShowAll");
    FlipDisplaySwitch(g_Options.m_bShowAll, false, 26107);
}

void CFrameWindow::OnFormatPreviewAllStyleSets(wxCommandEvent&)
{
    NoteHandler("OnFormatPreviewAllStyleSets");
    FlipDisplaySwitch(g_Options.m_bPreviewAllStyleSets, true, 26108);
}

void CFrameWindow::OnFormatToggleStyleSet(wxCommandEvent&)
{
    NoteHandler("OnFormatToggleStyleSet");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    // With fewer than two style sets there is nothing to switch to. The return also keeps the
    // modulo below from dividing by zero.
    if (!pDoc || pDoc->GetNumStyleSets() < 2)
        return;
    const unsigned nSets = static_cast<unsigned>(pDoc->GetNumStyleSets());
    // Moves on by one and wraps round: with three sets, 0 becomes 1, 1 becomes 2, and 2 becomes 0.
    // A current index of -1 gives 0, because the unsigned addition wraps.
    pDoc->SetCurrentStyleSet(static_cast<int>((static_cast<unsigned>(pDoc->GetCurrentStyleSet()) + 1) % nSets));
    Evt_StylesChanged.Trigger(this, nullptr);
}

void CFrameWindow::OnToolsOptions(wxCommandEvent&)
{
    NoteHandler("OnToolsOptions");
    // Without a user nobody could end the modal loop: nothing changes.
    if (!tPromptMayShowModal())
        return;
    CDlgOptions dlg(this);
    // The edited options are applied only on OK. Any other way out of the dialog leaves this
    // handler without applying them.
    if (dlg.ShowModal() == wxID_OK)
        tApplyEditedOptions(this);
}

void CFrameWindow::OnToolsCharacterInformation(wxCommandEvent&)
{
    NoteHandler("OnToolsCharacterInformation");
    // The menu opens the tool with no text and just while a controller exists. OpenCharacterTool
    // is the way in for callers that already have a text to show.
    if (tController())
        tOpenCharacterTool(this, std::wstring());
}

void CFrameWindow::OpenCharacterTool(const std::wstring& sText)
{
    tOpenCharacterTool(this, sText);
}

void CFrameWindow::OnToolsWordCount(wxCommandEvent&)
{
    NoteHandler("OnToolsWordCount");
    tRunWordCount(this);
}

void CFrameWindow::OnToolsPlugin(wxCommandEvent& event)
{
    NoteHandler("OnToolsPlugin");
    // Index into its list; the handler finds no target beyond the list.
    const int nIndex = event.GetId() - 26115;
    tcPlugin plugin;
    // The plugin is filled in only when the index has a match, so it must not be read before this
    // test. IDs in the reserved range beyond the registered tools end here.
    if (!tFindCountedToolPlugin(g_pPluginRegistry, nIndex, plugin))
        return;
    // Lasts until the function returns, so the plugin's name is part of the debug context for as
    // long as the plugin runs.
    tcDebugContext context(wxString::Format(L"Plugin(%s)", plugin.sName).wc_str());
    vkLog(L"OnToolsPlugin: Invoking plugin %s", static_cast<const wchar_t*>(plugin.sName.wc_str()));
    g_pPluginRegistry->InvokePlugin(plugin.id, nullptr);
}

void CFrameWindow::OnToolsToggleRAYT(wxCommandEvent&)
{
    NoteHandler("OnToolsToggleRAYT");
    g_Options.m_bEnableRAYT = !g_Options.m_bEnableRAYT;
    if (m_pMenuTools && m_pMenuTools->FindItem(26195))
        m_pMenuTools->Check(26195, g_Options.m_bEnableRAYT);
    SaveOptions();
}

void CFrameWindow::OnToolsShowRAYTHelp(wxCommandEvent&)
{
    NoteHandler("OnToolsShowRAYTHelp");
    ShowRAYTHelp();
}

void CFrameWindow::OnToolsAdministration(wxCommandEvent&)
{
    NoteHandler("OnToolsAdministration");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        return;
    // Created for the current document and then reused. This is sound because OnDocumentDeleting
    // destroys the dialog and clears the pointer, so it does not carry over to another document.
    if (!m_pAdminDialog)
        m_pAdminDialog = new CDlgAdmin(this, pDoc);
    if (m_pAdminDialog)
        m_pAdminDialog->Show();
}

void CFrameWindow::OnWindowNext(wxCommandEvent&)
{
    NoteHandler("OnWindowNext");
    tcDebugInfo debug("OnWindowNext");
    SectionWindowNext();
}

void CFrameWindow::OnWindowTabbedView(wxCommandEvent&)
{
    // SetUseTabbedView writes the usage line.
    NoteHandler("OnWindowTabbedView", false);
    tcDebugInfo debug("OnWindowTabbedView");
    // The tick below is set from m_bTabbedMode after this call. The toolkit flips a check item on
    // a click by itself, and this brings it back in line with the mode really in use.
    SetUseTabbedView();
    if (wxMenuBar* pBar = GetMenuBar())
        if (pBar->FindItem(26204))
            pBar->Check(26204, m_bTabbedMode);
}

void CFrameWindow::OnWindowSwop(wxCommandEvent&)
{
    NoteHandler("OnWindowSwop");
    // Counts every registered window, not just sections. With one window, or with three or more,
    // there is no single pair to exchange and the command does nothing.
    if (tGetNumWQWindows() != 2)
        return;
    // Position follows the order of this list, so exchanging the two entries and laying the
    // windows out again is all that is needed to swap them on screen.
    std::swap(g_apWQWindows[0], g_apWQWindows[1]);
    {
        tcDebugInfo debug("RepositionWindows");
        const wxSize size = GetClientSize();
        PositionWindows(size.x, size.y);
    }
    // The list holds the program's own window interface, so a cast across to the toolkit's class
    // is needed before Refresh. With false, the background is not erased first.
    for (CWQWindow* pWindow : g_apWQWindows)
        if (wxWindow* p = dynamic_cast<wxWindow*>(pWindow))
            p->Refresh(false);
}

void CFrameWindow::OnWindowExpandedView(wxCommandEvent&)
{
    NoteHandler("OnWindowExpandedView", false);
    tcDebugInfo debug("ExpView");
    ToggleExpandedView();
}

void CFrameWindow::OnHelpUserGuide(wxCommandEvent&)
{
    NoteHandler("OnHelpUserGuide");
    tOnUserGuide();
}

void CFrameWindow::OnHelpFAQ(wxCommandEvent&)
{
    NoteHandler("OnHelpFAQ");
    tOnFAQ();
}

void CFrameWindow::OnHelpVideos(wxCommandEvent&)
{
    NoteHandler("OnHelpVideos");
    tOnHelpVideos();
}

void CFrameWindow::OnHelpWeb(wxCommandEvent&)
{
    NoteHandler("OnHelpWeb");
    tOpenMakerPage(tGetMakerPage(L"/"), L"The maker's web site");
}

void CFrameWindow::OnHelpSupport(wxCommandEvent&)
{
    NoteHandler("OnHelpSupport");
    tOnSupport();
}

void CFrameWindow::OnHelpCheckForUpdates(wxCommandEvent&)
{
    NoteHandler("OnHelpCheckForUpdates");
    // The maker's page answers in the browser.
    const std::wstring sPage = tGetMakerPage(L"/app/checkver.php");
    // An empty page address is passed on as it is. Adding the version parameters to it would make
    // a non-empty text that no longer shows that there is no page.
    tOpenMakerPage(sPage.empty() ? sPage
                                 : tBuildUpdateCheckPageURL(sPage, tGetUpdateCheckProductTag(g_nMajorVersion),
                                                            g_sVersionText),
                   L"The update check");
}

void CFrameWindow::OnHelpAutoUpdate(wxCommandEvent&)
{
    NoteHandler("OnHelpAutoUpdate", false);
}
