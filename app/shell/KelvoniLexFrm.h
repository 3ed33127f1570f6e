// The program's one main window: menus, status bar, timers, the start page
// or the section windows of the open document.
#pragma once

#include "foundation/vkProgressDialog.h"

#include <wx/datetime.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <string>
#include <vector>

class tcDocument;
class tcEntry;
class tcEvent;
class CMRU;
class wxCloseEvent;
class wxDC;
class wxDropFilesEvent;
class wxIdleEvent;
class wxKeyEvent;
class wxMenu;
class wxMenuItem;
class wxPaintEvent;
class wxSizeEvent;
class wxStatusBar;
class wxToolBar;

// ---- minimal frame base (replaced by the full frame unit) -----------------

// The frame's open document; null when none.
extern tcDocument* g_pDoc;
// True while a load-on-demand request makes the current IO load entries.
extern bool g_bLoadAllInProgress;
// Low-power mode: the timers run slower.
extern bool g_bLowPowerMode;

// The frame's own events (p1 sender, p2 null).
extern tcEvent Evt_SpecialTypesChanged;
extern tcEvent Evt_CreateDoc;

class CFrameWindow;
// The main frame; null before it is built and after it is destroyed.
CFrameWindow* tFrameWindow();

// Sets label and help of the menu's item with that id; nothing when absent.
void tSetMenuItemLabelAndHelp(wxMenu* pMenu, int nID, const wchar_t* sLabel, const wchar_t* sHelp);

// CFrameWindow is the program's main window.
class CFrameWindow : public wxFrame
{
public:
    CFrameWindow(const wxString& sTitle, const wxPoint& pos, const wxSize& size);
    ~CFrameWindow() override;

    tcDocument* GetDoc() const;
    // Sets a status field when there is a bar and the field exists.
    void SetStatusTextSafe(const wchar_t* sText, int nField);
    void InitStatusBar();
    void UpdateStatusBar2();
    // Restarts the three timers with the intervals of the power mode.
    void ApplyPowerMode();
    // False when the user cancelled.
    bool TakeCareOfDirtyDocument();
    void AutoBackup();
    bool OpenDocument(const wxString& sDatasource, bool bNoUserInteraction = false, bool bKeepMRU = false);
    void PositionWindows(int nWidth, int nHeight);
    void UpdateSelectedWindow(bool bPaint, wxDC* pDC);
    void UpdateEntryMenuStates();
    void UpdateDatabaseMenuStates();
    void OnDocumentClosing(tcDocument* pDoc);
    void Delete_IO();
    void Delete_Doc(tcDocument* pDoc);
    void TBDestroy();

    wxToolBar* m_pToolbar = nullptr;
    tcStopWatch m_StatusRefreshWatch;
    std::wstring m_sWordCount;
    bool m_bStatusDirty = true;
    tcStopWatch m_PowerCheckWatch;
    wxTimer m_TimerQ;
    wxTimer m_FrameTimer;
    wxTimer m_UserIdleTimer;
    // Paused while a backup runs; milliseconds, on the replaceable clock of
    // tcStopWatch so that the timer's countdown can be tested.
    tcStopWatch m_BackupWatch;
    int m_nBusy = 0;
    std::wstring m_sTransientStatus;
    int m_nTransientStatusMs = -1;
    wxStatusBar* m_pStatusBar = nullptr;
    bool m_bShowStatusBar = true;
    wxMenu* m_pMenuFile = nullptr;
    wxMenu* m_pMenuEdit = nullptr;
    wxMenu* m_pMenuView = nullptr;
    wxMenu* m_pMenuViewHtml = nullptr;
    wxMenu* m_pMenuEntry = nullptr;
    wxMenu* m_pMenuDatabase = nullptr;
    wxMenu* m_pMenuFormat = nullptr;
    wxMenu* m_pMenuTools = nullptr;
    wxMenu* m_pMenuWindow = nullptr;
    wxMenu* m_pMenuHelp = nullptr;
    CMRU* m_pMRU = nullptr;
    void* m_pHighlightedWindow = nullptr;
    wxWindow* m_pStartPage = nullptr;
    bool m_bLoading = false;
    bool m_bCreatingDocument = false;
    std::wstring m_sDatasource;
    std::vector<int> m_aToolIds;
    bool m_bClosing = false;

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
    // One frame-timer tick, as the timer event runs it.
    void FrmTimerTick();
    // One user-idle tick; false when nothing was done for lack of idle time.
    void UIdleTick();
    // The interval of each timer in the current power mode.
    static int FrameTimerInterval();
    static int TimerQInterval();
    static int UserIdleInterval();

    // The native handler registered on every core event the frame follows:
    // fn(event, frame, p1, p2). Off the GUI thread it forwards the call.
    static void CoreEventHandler(tcEvent* pEvent, void* pContext, void* p1, void* p2);
    // The dispatch of one core event; GUI thread only.
    void OnCoreEvent(tcEvent* pEvent, void* p1);

    void UpdateTitle();
    void UpdateStatusBar1();
    void UpdateToolsPluginsMenu();
    void TBCreate();
    void UILangChanged();

    // The window title as UpdateTitle builds it.
    wxString BuildTitle();

    // Hooks into the section windows, filled when they exist; null means
    // "no selected section window".
    struct tsSectionHooks
    {
        // Word count of the current entry of the selected section; -1 unknown.
        int (*pfnWordCount)(CFrameWindow* pFrame) = nullptr;
        // Passes the key to the selected section's Escape handling; false
        // when there is no selected section window.
        bool (*pfnEscapeKey)(CFrameWindow* pFrame, wxKeyEvent& event) = nullptr;
        // The current entry of the selected section; null when none.
        tcEntry* (*pfnCurrentEntry)(CFrameWindow* pFrame) = nullptr;
        // Clears the entry selection of the selected section.
        void (*pfnClearSelection)(CFrameWindow* pFrame) = nullptr;
        // Whether there is a selected section window.
        bool (*pfnHasSelected)(CFrameWindow* pFrame) = nullptr;
    };
    static tsSectionHooks s_SectionHooks;

    // What the user-idle check measures from while no user event was seen:
    // the frame's creation.
    wxDateTime m_FrameCreated = wxDateTime::Now();
    // The document-modified mark of the window.
    bool m_bModifiedMark = false;
    // The separator that follows the tool plug-in items; null when none.
    wxMenuItem* m_pToolPluginSeparator = nullptr;
    // ==== end of frame events block =========================================

private:
    wxDECLARE_EVENT_TABLE();
};
