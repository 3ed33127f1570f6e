// The program's one main window: menu bar, toolbar, status bar, start page
// or section windows, the tab strip, the modeless dialogs and the three
// interface timers; and the services through which the rest of the program
// reaches it. GUI thread only.
#pragma once

#include "foundation/vkGUID.h"
#include "foundation/vkProgressDialog.h"
#include "options/vkMarkupShortcuts.h"
#include "scripting/vkInterfaces.h"
#include "services/vkFrameFace.h"

#include <wx/frame.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

class CFrameWindow;
class CMRU;
class CSection;
class CTabs;
class CWQMainToolbar;
class CWQWindow;
class tcDocument;
class tcEntry;
class tcEvent;
class tcIO;
class tcModuleManager;
class tcNode;
class wxCloseEvent;
struct tsTermbaseSetup;
class wxDC;
class wxDropFilesEvent;
class wxIdleEvent;
class wxKeyEvent;
class wxMenu;
class wxPaintEvent;
class wxSizeEvent;
class wxTimerEvent;
class wxStatusBar;
class wxToolBar;

// tcInterfaceFrame is the frame as the named interface "frame".
class tcInterfaceFrame : public tcInterface
{
public:
    explicit tcInterfaceFrame(CFrameWindow* pFrame) : m_pFrame(pFrame) {}
    // "SetStatusText" (exactly) puts the first argument into status field 0
    // and answers true, also without a status bar or an argument; every
    // other name answers false.
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override;

    // Not owned.
    CFrameWindow* m_pFrame;
};

// tcInterfaceFrameProgressTest lets loading code report progress by name.
class tcInterfaceFrameProgressTest : public tcInterface
{
public:
    explicit tcInterfaceFrameProgressTest(tcProgressDialog* pDialog) : m_pDialog(pDialog) {}
    // "UpdateProgress" with an argument and a dialog moves the dialog to 40
    // with the argument as its message and answers that, false once the
    // program is asked to end; everything else does nothing and answers
    // true, so a load never stops for a report.
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override;

    // Not owned.
    tcProgressDialog* m_pDialog;
};

// Status-bar field widths (-1: takes the rest).
inline constexpr int kStatusFieldWidths[3] = {-1, 90, 300};

// Timer intervals in ms of one power mode.
struct tsTimerIntervals
{
    int nUserIdle;
    int nFrame;
    int nEditEvents;
};
// The intervals for the power mode and whether this is a development run.
tsTimerIntervals tGetTimerIntervals(bool bLowPower, bool bDevelopmentRun);

// What field 2 of the status bar summarises; filled from the current
// document, IO and server by the frame.
struct tsStatusBar2Input
{
    std::wstring sServerStatus;
    bool bHaveDoc = false;
    // Entries in all sections.
    long nEntries = 0;
    // The current IO's registry flags and tag.
    int nIOFlags = 0;
    std::wstring sIOTag;
    // The IO's status values ("numloaded", "numcheckouts").
    std::map<std::wstring, std::wstring> mapStats;
    bool bShowWordCount = true;
    std::wstring sWordCount;
};
// The text of field 2.
std::wstring tBuildStatusBar2Text(const tsStatusBar2Input& in);

// The text of the document server's state; empty when none runs. Filled by
// the server once it exists.
extern std::wstring (*g_pfServerStatusText)();


// The frame, or null before start-up made it and after it was destroyed.
CFrameWindow* tFrameWindow();
// The localisation editor's size for a frame of the given size.
wxSize tLocalisationEditorSize(const wxSize& frameSize);
// The about box's size.
inline constexpr int kAboutBoxWidth = 720;
inline constexpr int kAboutBoxHeight = 500;
// Sets the label and help text of the menu's item with that id, when the
// menu holds one; a null text counts as empty.
void tSetMenuItemLabelAndHelp(wxMenu* pMenu, int nID, const wchar_t* sLabel, const wchar_t* sHelp);

// CFrameWindow is the main window.
class CFrameWindow : public wxFrame, public tiFrameFace
{
public:
    CFrameWindow(const wxString& sTitle, const wxPoint& pos, const wxSize& size);
    ~CFrameWindow() override;

    // Sets the frame up for the document, or clears it for null or a
    // document without its dictionary object.
    void OnDocumentChanged(tcDocument* pDoc) override;
    // A document is being deleted: forget what the frame holds for it.
    void OnDocumentDeleting(tcDocument* pDoc);
    // OnDocumentClosing, Delete_IO, Delete_Doc; nothing for null.
    void CloseDoc(tcDocument* pDoc);
    void ShowStartPage();
    void HideStartPage();
    // m_sDatasource from the current IO, then the title.
    void UpdateDatasourceName();
    // Removes the main toolbar.
    void TBDestroy();
    // Title, status field 1, index-by attribute and toolbar after a document
    // is gone.
    void ResetDocumentBars();
    // Enables Edit/Restore only when asked and the current IO can restore.
    void EnableRestoreMenuItem(bool bEnable) override;
    // The localisation editor's modeless window; answers bNew until the
    // editor exists.
    int OpenLocalisationEditor(int bNew) override;

    // Modeless dialogs (vkModelessDialogs.cpp). The find dialog of the open
    // document, at its remembered place; the administration and compare
    // dialogs close first. Nothing without a document.
    void OpenFindDialog(bool bReplace) override;
    // Shows the multi-document manager, made on first use, raised and
    // restored.
    void OpenMultiDocumentManager(bool bFocus) override;
    // Closes every modeless dialog of the frame.
    void CloseOpenDialogs() override;
    // Forgets the compare dialog, which is closing by itself.
    void ClearCompareDialog() override;
    // A new help window, centred, that loads the page after it is shown.
    wxWindow* OpenPageWindow(const std::wstring& sAddress, int nWidth, int nHeight) override;

    // Status bar and power mode.
    void InitStatusBar();
    // Sets a field when there is a bar that has it; null counts as empty.
    void SetStatusTextSafe(const wchar_t* sText, int nField);
    void UpdateStatusBar2();
    // Restarts the three timers with the current power mode's intervals.
    void ApplyPowerMode() override;
    // Runs each timer only while it has work: the edit-event timer while
    // edits wait, the user-idle timer while the IO has idle work, the frame
    // timer as FrameTimerDelay says.
    void UpdateTimers() override;
    // The frame timer's next delay in milliseconds, or -1 while nothing
    // needs it: its interval for a while after user activity and during a
    // stress-test run; once a second while watch folders, an IO with idle
    // work (its figures in the status bar) or a transient status message
    // need it; otherwise only when the automatic backup or its countdown is
    // due. Hidden or minimised, only the backup and the watch folders count.
    int FrameTimerDelay() const;
    // A key press or a click: the frame timer ticks at its interval again.
    void NoteUserActivity();

    // The menus, their states, and the section windows with their tabs.
    void InitMenus();
    void UpdateMenuStates(bool bHaveDoc);
    // The menu commands that act on the open document. They stay enabled
    // without one and then tell the user why they do nothing.
    bool NeedsDocument(int nID) const;
    void CreateSectionWindows(tcDocument* pDoc);
    void DeleteTabs();
    void RepositionWindows(const wxSize& size);
    // Asks about unsaved changes of the current document; false when the
    // user cancelled or the changes could not be saved. With nobody to ask
    // the changes go to a recovery copy first; false when it could not be
    // kept.
    bool TakeCareOfDirtyDocument() override;
    // The document's unsaved changes written to a recovery copy (the
    // automatic backup) that the next start offers. sCopy: the copy, or
    // empty when none was written; false, the reason in sWhy, unless it was
    // both written and noted for the next start.
    bool KeepUnsavedForNextStart(std::wstring& sCopy, std::wstring& sWhy);
    // The program's end has dealt with the current document's unsaved
    // changes (kept them, or said why not): the close that follows keeps
    // nothing again.
    void NoteUnsavedKeptForEnd();
    // Writes a copy of the document into the backup folder and shows the
    // result in the transient status text for a minute.
    void AutoBackup();
    // Opens a document given by one name ("user:password?", "tag|", data
    // source). The caller's string is overwritten with 'D's.
    void OpenDocument(std::wstring& sName, bool bSuppressUserInteraction = false, bool bMRU = true) override;
    // File/Open for one IO type.
    void DoFileOpen(const _tGUID& type);
    // Opens a recent-list entry; answers the name.
    std::wstring LoadMRUItem(const std::wstring& sName);
    void MRUAdd(const _tGUID& type, const wchar_t* sName);
    void MRURemove(const _tGUID& type, const wchar_t* sName);
    void UpdateMRUMenu();
    // The IO type a name without a tag opens with.
    static _tGUID ChooseIOTypeForName(const std::wstring& sName);
    // Turns the data source into the one open document; the outcome shows in
    // the application context. Callers ask about unsaved changes first.
    void LoadDatasource(const wchar_t* sDatasource, const _tGUID& type, const std::wstring& sUser,
                        const std::wstring& sPassword, bool bUpdateMRU);
    tcDocument* Create_Doc(const std::wstring& sType);
    void Create_IO(const _tGUID& type);
    // Sets the current document up after loading or creation.
    void OnDocumentLoaded();
    void SaveLoadErrorReport(const std::wstring& sName, tcIO* pIO);
    // Asks for the new termbase first and closes the open document only
    // once the user confirmed it.
    void DoFileNew() override;
    // The new termbase's properties dialog; false on Cancel.
    bool AskNewTermbaseSetup(tsTermbaseSetup& setup);
    void CreateNewTermbase(const tsTermbaseSetup& setup);
    // True when no document is open afterwards.
    bool TryCloseCurrentDocument() override;

    // Section windows and tabs.
    void CreateTabs(int nSelected);
    void PositionWindows(int nWidth, int nHeight);
    CSection* GetSelectedSectionWindow() override;
    // Whether View/Full screen is on.
    bool IsFullScreenMode() const override { return m_bFullScreen; }
    tcNode* GetSelectedSection() override;
    tcNode* GetCurrentLanguage();
    CWQWindow* GetSelectedWindow() override;
    CSection* GetSectionWindow(tcNode* pNode) override;
    tiSectionFace* GetSelectedSectionFace() override;
    tiSectionFace* GetSectionFace(tcNode* pNode) override;
    CSection* GetLanguageWindow(tcNode* pLanguage);
    void SetSelectedTabBySectionWindow(CSection* pWindow) override;
    void OnSelectedTabChanged(int nOld, int nNew);
    void OnSectionsChanged() override;
    void UpdateTabTitles() override;
    std::wstring GetTabTitle(int nSection);
    void SwitchFromTabbedViewToSideBySide();
    void SwitchFromSideBySideToTabbed();
    void SetUseTabbedView();
    void ToggleExpandedView();
    void EnsureNotInExpandedView() override;
    // Closes, unregisters and destroys every registered window and the strip.
    void DestroySectionWindows() override;
    // Height of the tab strip for its font, at least 28.
    int TabHeight() const;
    // The section windows' parts: empty until the section window exists.
    void UpdateSelectedWindow(bool bPaint, wxDC* pDC);
    void UpdateEntryMenuStates() override;
    void UpdateDatabaseMenuStates();
    void OnDocumentClosing(tcDocument* pDoc);
    void Delete_IO();
    void Delete_Doc(tcDocument* pDoc);
    // Whether the process ends when this frame closes (the program's own
    // frame; never a frame that tests make). The document closed with the
    // frame then keeps its node tree: the system takes that memory back
    // faster than freeing it node by node.
    static void SetProcessEndsWithFrame(bool b);
    static bool ProcessEndsWithFrame();
    // Closes the frame; false when the close was refused.
    bool CloseApplication() override;

    // Menu handlers of the command table.
    void OnQuit(wxCommandEvent& event);
    void OnHelpAbout(wxCommandEvent& event);
    void OnFileNew(wxCommandEvent& event);
    void OnFileClose(wxCommandEvent& event);
    void OnFileSave(wxCommandEvent& event);
    void OnFrameCommand(wxCommandEvent& event);
    void OnFileIO_Open(wxCommandEvent& event);
    void OnFileIO_SaveAs(wxCommandEvent& event);
    void OnFileIO_Import(wxCommandEvent& event);
    void OnFileIO_Export(wxCommandEvent& event);
    void OnFileIO_ExportEntry(wxCommandEvent& event);
    void OnFileBackup(wxCommandEvent& event);
    void OnFileCompare(wxCommandEvent& event);
    void OnFileCompareOutputText(wxCommandEvent& event);
    void OnFileMRU(wxCommandEvent& event);
    void OnEditRestore(wxCommandEvent& event);
    void OnEditFind(wxCommandEvent& event);
    void OnEditReplace(wxCommandEvent& event);
    void OnTagEntry(wxCommandEvent& event);
    void OnShowTagged(wxCommandEvent& event);
    void OnNextTagged(wxCommandEvent& event);
    void OnBold(wxCommandEvent& event);
    void OnItalics(wxCommandEvent& event);
    void OnUnderline(wxCommandEvent& event);
    void OnEditCopyLemmaSign(wxCommandEvent& event);
    void OnEditCopyArticle(wxCommandEvent& event);
    void OnEditCopyArticleHTML(wxCommandEvent& event);
    void OnViewToggleLinkedView(wxCommandEvent& event);
    void OnViewFanouts(wxCommandEvent& event);
    void OnViewStatusBar(wxCommandEvent& event);
    void OnViewToggleFullscreen(wxCommandEvent& event);
    void OnViewHtmlWX(wxCommandEvent& event);
    void OnViewHtmlWXWebkit(wxCommandEvent& event);
    void OnViewHtmlIE(wxCommandEvent& event);
    void OnViewUseColoursInAttributesWindow(wxCommandEvent& event);
    void OnViewWideToolsWindow(wxCommandEvent& event);
    void OnViewTreeViewDragAndDrop(wxCommandEvent& event);
    void OnViewToggleTree(wxCommandEvent& event);
    void OnViewTreeView(wxCommandEvent& event);
    void OnViewZoomDefault(wxCommandEvent& event);
    void OnViewZoomIn(wxCommandEvent& event);
    void OnViewZoomOut(wxCommandEvent& event);
    void OnEntryNew(wxCommandEvent& event);
    void OnEntryDuplicate(wxCommandEvent& event);
    // Entry/Reverse entry and Reverse section (KelvoniLexFrmReverse.cpp).
    void BindReverseCommands();
    bool ReverseAvailable();
    void OnEntryReverse(wxCommandEvent& event);
    void OnEntryReverseSection(wxCommandEvent& event);
    void OnEntryDelete(wxCommandEvent& event);
    void OnCmdDeleteTagged(wxCommandEvent& event);
    void OnEntryToggleIncomplete(wxCommandEvent& event);
    void OnEntryFirst(wxCommandEvent& event);
    void OnEntryPrevious(wxCommandEvent& event);
    void OnEntryNext(wxCommandEvent& event);
    void OnEntryLast(wxCommandEvent& event);
    void OnEntryWebSearch(wxCommandEvent& event);
    void OnEntryImageSearch(wxCommandEvent& event);
    void OnDictionaryProperties(wxCommandEvent& event);
    void OnDictionaryCustomiseDTD(wxCommandEvent& event);
    void OnDictionarySaveDTD(wxCommandEvent& event);
    void OnDictionaryLock(wxCommandEvent& event);
    void OnDictionaryUserManagement(wxCommandEvent& event);
    void OnDictionaryConfigureSorting(wxCommandEvent& event);
    void OnDictionaryShowStatistics(wxCommandEvent& event);
    void OnDictionaryShowFullStatistics(wxCommandEvent& event);
    void OnDictionaryUserStats(wxCommandEvent& event);
    void OnDictionaryErrorCheck(wxCommandEvent& event);
    void OnFormatStyles(wxCommandEvent& event);
    void OnFormatShowWhitespace(wxCommandEvent& event);
    void OnFormatLoadColourScheme(wxCommandEvent& event);
    void OnFormatSaveColourScheme(wxCommandEvent& event);
    void OnFormatHighlightUndefinedTEs(wxCommandEvent& event);
    void OnFormatHighlightUndefinedEx(wxCommandEvent& event);
    void OnFormatHighlightDuplicates(wxCommandEvent& event);
    void OnFormatHighlightSelected(wxCommandEvent& event);
    void OnFormatClickToSelect(wxCommandEvent& event);
    void OnFormatPreviewSelectedOnly(wxCommandEvent& event);
    void OnFormatPreviewSelectedSubtree(wxCommandEvent& event);
    void OnFormatUnderlineHyperlinks(wxCommandEvent& event);
    void OnFormatShowAll(wxCommandEvent& event);
    void OnFormatPreviewAllStyleSets(wxCommandEvent& event);
    void OnFormatToggleStyleSet(wxCommandEvent& event);
    void OnToolsOptions(wxCommandEvent& event);
    void OnToolsCharacterInformation(wxCommandEvent& event);
    void OnToolsWordCount(wxCommandEvent& event);
    void OnToolsPlugin(wxCommandEvent& event);
    void OnToolsToggleRAYT(wxCommandEvent& event);
    void OnToolsShowRAYTHelp(wxCommandEvent& event);
    void OnToolsAdministration(wxCommandEvent& event);
    void OnWindowNext(wxCommandEvent& event);
    void OnWindowTabbedView(wxCommandEvent& event);
    void OnWindowSwop(wxCommandEvent& event);
    void OnWindowExpandedView(wxCommandEvent& event);
    void OnHelpUserGuide(wxCommandEvent& event);
    void OnHelpFAQ(wxCommandEvent& event);
    void OnHelpVideos(wxCommandEvent& event);
    void OnHelpWeb(wxCommandEvent& event);
    void OnHelpSupport(wxCommandEvent& event);
    void OnHelpCheckForUpdates(wxCommandEvent& event);
    void OnHelpAutoUpdate(wxCommandEvent& event);

    // The face's reads of the frame's parts.
    wxFrame* GetFrame() override { return this; }
    bool IsTabbedMode() const override { return m_bTabbedMode; }
    CTabs* GetTabs() override { return m_pTabs; }
    wxToolBar* GetMainToolbar() override { return m_pToolbar; }
    wxChoice* GetIndexByChooser() override;
    void OpenCharacterTool(const std::wstring& sText) override;
    CMRU* GetMRU() override { return m_pMRU; }
    tcModuleManager* GetModuleManager() override { return m_pModuleManager; }
    wxWindow* GetFindDialog() override { return m_pFindDialog; }
    wxWindow* GetMultiDocManager() override { return m_pMultiDocManager; }
    wxWindow* GetCompareDialog() override { return m_pCompareDialog; }
    wxWindow* GetCharacterDialog() override { return m_pCharacterDialog; }
    void SetCharacterDialog(wxWindow* pDialog) override { m_pCharacterDialog = pDialog; }

    // While all entries load, logs that the operation is abandoned and
    // answers true: the caller stops without a message.
    static bool RefuseDuringLoadAll(const char* sOperation);

    // The last menu handler that ran and the last id the shared command
    // handler acted on, for fault reports.
    std::string m_sLastHandler;
    int m_nLastMenuCommand = 0;

    // Class-wide no-user-interaction counter (g_nNoUserInteraction).
    static int32_t& NoUserInteractionCounter() { return g_nNoUserInteraction; }

    tcInterfaceFrame* m_pFrameInterface = nullptr;
    wxEvtHandler* m_pCommandHandler = nullptr;
    wxWindow* m_pMultiDocManager = nullptr;
    bool m_bTabbedMode = false;
    bool m_bFullScreen = false;
    wxToolBar* m_pToolbar = nullptr;
    // The last document's toolbar, detached and hidden, for the next one.
    CWQMainToolbar* m_pSpareToolbar = nullptr;
    tcStopWatch m_StatusRefreshWatch;
    std::wstring m_sWordCount;
    bool m_bStatusDirty = true;
    tcStopWatch m_PowerCheckWatch;
    wxTimer m_TimerQ;
    wxTimer m_FrameTimer;
    wxTimer m_UserIdleTimer;
    // Time since the last user activity, on the clock of tcStopWatch.
    tcStopWatch m_ActivityWatch;
    // The frame timer was stopped for want of work; work starts it again.
    bool m_bFrameTimerParked = false;
    // Minimised, as the last iconize event said.
    bool m_bIconized = false;
    // On the replaceable clock of tcStopWatch, so that the backup countdown
    // can be tested.
    tcStopWatch m_BackupWatch;
    int m_nBusy = 0;
    std::wstring m_sTransientStatus;
    int m_nTransientStatusMs = -1;
    // The document whose unsaved changes the end has dealt with; 0: none.
    unsigned long long m_nUnsavedKeptForEnd = 0;
    // Owned by the toolkit frame.
    wxStatusBar* m_pStatusBar = nullptr;
    bool m_bShowStatusBar = true;
    // Menus: not owned (the menu bar owns them).
    wxMenu* m_pMenuFile = nullptr;
    wxMenu* m_pMenuRecent = nullptr;
    wxMenu* m_pMenuEdit = nullptr;
    wxMenu* m_pMenuView = nullptr;
    wxMenu* m_pMenuHTMLProvider = nullptr;
    wxMenu* m_pMenuEntry = nullptr;
    wxMenu* m_pMenuDatabase = nullptr;
    wxMenu* m_pMenuFormat = nullptr;
    wxMenu* m_pHighlightMenu = nullptr;
    wxMenu* m_pMenuTools = nullptr;
    wxMenu* m_pMenuWindow = nullptr;
    wxMenu* m_pMenuHelp = nullptr;
    CMRU* m_pMRU = nullptr;
    int m_nRecentItems = 12;
    // Not owned.
    CWQWindow* m_pHighlightedWindow = nullptr;
    tcModuleManager* m_pModuleManager = nullptr;
    wxWindow* m_pHelpWindow = nullptr;
    wxWindow* m_pCharacterDialog = nullptr;
    wxWindow* m_pLocalisationEditor = nullptr;
    wxWindow* m_pAboutDialog = nullptr;
    wxWindow* m_pAdminDialog = nullptr;
    wxWindow* m_pStartPage = nullptr;
    wxWindow* m_pCompareDialog = nullptr;
    wxWindow* m_pFindDialog = nullptr;
    bool m_bLoading = false;
    bool m_bCreatingDocument = false;
    std::wstring m_sDatasource;
    std::vector<int> m_anOpenIDs;
    std::vector<int> m_anSaveAsIDs;
    std::vector<int> m_anImportIDs;
    // Registry index to IO flag 0x40; IO tag to IO flag 0x80 (merge-only).
    std::map<int, bool> m_mapImporterFlag40;
    std::map<std::wstring, bool> m_mapMergeOnlyIO;
    std::vector<int> m_anExportIDs;
    std::vector<int> m_anExportEntryIDs;
    // Items given an id by the toolkit that act on the open document.
    std::vector<int> m_anDocumentItemIDs;
    std::vector<int> m_anToolIDs;
    bool m_bClosing = false;
    CTabs* m_pTabs = nullptr;
    std::shared_ptr<std::function<void(int, int)>> m_TabListener;

private:
    // The hamburger menu recreates the main toolbar.
    friend class CController;
    // Logs the handler, remembers it as the last one and writes its usage
    // line when it has one.
    void NoteHandler(const char* sName, bool bUsageLog = true);
    // Registers or removes the frame on the core events it follows.
    void RegisterCoreEvents(bool bRegister);
    // The one native handler of those events.
    static void FrameCoreEventHandler(tcEvent* pEvent, void* pContext, void* p1, void* p2);
    // Ahead of every handler of a command that needs a document, bound or
    // in the table: without one, says so instead.
    bool TryBefore(wxEvent& event) override;

    wxDECLARE_EVENT_TABLE();


    // ==== frame events, timers, title, status field 1, tool plug-ins and
    // ==== interface language (KelvoniLexFrmEvents.cpp) ====================
public:
    void OnCloseWindow(wxCloseEvent& event);
    void RepositionWindows(wxSizeEvent& event);
    void FrmIdle(wxIdleEvent& event);
    void OnPaint(wxPaintEvent& event);
    void FrmTimer(wxTimerEvent& event);
    void OnTimerQ(wxTimerEvent& event);
    void UIdle(wxTimerEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);
    void OnIconizeOrShow(wxEvent& event);
    // One frame-timer tick, as the timer event runs it.
    void FrmTimerTick();
    // One user-idle tick; false when nothing was done for lack of idle time.
    void UIdleTick();
    // The interval of each timer in the current power mode.
    static int FrameTimerInterval();
    static int TimerQInterval();
    static int UserIdleInterval();
    // The frame timer's interval while nothing happens.
    static constexpr int kQuietFrameInterval = 1000;
    // How long after user activity the frame timer keeps its interval.
    static constexpr int kActiveMs = 3000;
    // The automatic backup counts down in the status bar for this long.
    static constexpr int kBackupCountdownMs = 25000;

    // The native handler registered on every core event the frame follows:
    // fn(event, frame, p1, p2). Off the GUI thread it forwards the call.
    static void CoreEventHandler(tcEvent* pEvent, void* pContext, void* p1, void* p2);
    // The dispatch of one core event; GUI thread only.
    void OnCoreEvent(tcEvent* pEvent, void* p1);

    void UpdateTitle();
    void UpdateStatusBar1();
    void UpdateToolsPluginsMenu();
    void TBCreate() override;
    void UILangChanged();

    // The window title as UpdateTitle builds it.
    wxString BuildTitle();

    // What the user-idle check measures from while no user event was seen:
    // the frame's creation.
    wxDateTime m_FrameCreated = wxDateTime::Now();
    // The document-modified mark of the window.
    bool m_bModifiedMark = false;
    // The separator that follows the tool plug-in items; null when none.
    wxMenuItem* m_pToolPluginSeparator = nullptr;
    // ==== end of frame events block =========================================

    // Menus and toolbars
public:
    // Enables Window/next, swop and expanded view.
    void UpdateWindowMenuStates();
    // The handler the items built from command records are linked on; it is
    // pushed on the frame and kept in m_pCommandHandler, which the
    // destructor pops and deletes.
    class tcEvtHandlerTest* m_pMenuEventHandler = nullptr;
    // Submenus of File: not owned.
    wxMenu* m_pMenuSaveACopy = nullptr;
    wxMenu* m_pMenuImport = nullptr;
    wxMenu* m_pMenuExport = nullptr;
    wxMenu* m_pMenuExportEntry = nullptr;
    // IO tag to "merge-only importer" (flag 0x80); the one map the import
    // handler reads, under its menu-builder name.
    std::map<std::wstring, bool>& m_mapMergeOnlyImport = m_mapMergeOnlyIO;

    // ==== saving, Save As, merge and export (KelvoniLexFrmSave.cpp) ==========
public:
    // Writes the document back to its data source, or to a native file the
    // user picks; false when refused (busy, LoadAll), cancelled or failed.
    bool Save() override;
    // Saves under a new name with an IO type that can save; an empty name
    // asks for one. True when saved.
    bool SaveAs(const _tGUID& type, const std::wstring& sName);
    // SaveAs in the native format.
    bool DoSaveAs(const std::wstring& sName);
    // Reports a failed save in one box: its first line is the reason (the
    // IO's first save error, else the first warning said during the save,
    // asSaid), the reasons of every entry not stored follow, and the result
    // code (DOC_SAVING_ERROR) comes last.
    // True when it said something.
    bool ShowSaveErrors(int nResult, tcIO* pIO, const std::vector<std::wstring>& asSaid = {});
    // 1 merged, 0 cancelled or refused, negative the IO's failure.
    int MergeDatasource(const std::wstring& sName, const _tGUID& type, bool bNoMRU) override;
    // Export through the options dialog (none for per-entry exporters).
    void DoExport(const _tGUID& type);
    // DoExport for the first IO type of that display name (or tag); false
    // when none matches.
    bool DoExportByIOName(const std::wstring& sName);
    bool DoExportByIOTag(const std::wstring& sTag) override;
    // The backup itself, as AutoBackup describes it; true when it was made.
    bool CreateAutoBackup(bool bWriteLockHeld = false) override;
    // ==== end of saving block ===============================================

    // ==== Edit, View, Dictionary, Format and Tools commands
    // ==== (KelvoniLexFrmCommands.cpp) =========================================
public:
    // Sets the check mark of the menu bar's item when the bar holds it.
    void CheckMenuItem(int nID, bool bCheck);
    // Writes the engine for the next start, checks its item alone and says
    // that a restart is needed.
    void SelectHtmlEngine(int nEngine);
    // Moves the preview zoom to the index, re-renders the previews and shows
    // the percentage in status field 0; nothing when it is already there.
    void SetZoom(int nZoom);
    // Flips the display switch, checks its item (nMenuID 0: none), saves the
    // options when bStore, and re-renders the previews.
    void FlipDisplaySwitch(bool& bFlag, bool bStore, int nMenuID);
    void DoDictionaryProperties();
    void DoDictionarySaveDTD();
    void DoDictionaryLock();
    void DoLoadColourScheme();
    void DoSaveColourScheme();
    // Replaces the help window by the replace-as-you-type reference page.
    void ShowRAYTHelp();
    // The word counts of every section window's tagged entries in the HTML
    // popup; nothing without a document or after a cancel.
    void DoWordCountToolTagged();
    // The (full) statistics page of every section window.
    void ShowStatistics(bool bFull);
    // Replaces the help window by a new one showing the page (a file path
    // or address), placed by the frame's size, each side at least 200.
    void ShowHelp(const std::wstring& sPage) override;
    void ShowTextCommandsMenu(const std::wstring& sTerm) override;
    // File/Compare: checks the lock, the slow-compare case and the load of
    // every entry, lets the user choose the other file and opens the
    // compare dialog in place of an open one.
    void DoFileCompare(bool bOutputText);
    // ==== end of menu commands block ===========================================
};
