// The main frame's window events and timers (close, size, paint, idle, the
// frame, edit-event and user-idle timers, the key hook, dropped files) and
// its reactions to core events: title, status field 1, the tool plug-in
// items of the Tools menu and the menu texts of the interface language.
#include "server/vkServedDocument.h"
#include "server/vkServerLog.h"
#include "shell/KelvoniLexFrm.h"
#include "shell/vkBackup.h"
#include "services/vkSectionFace.h"
#include "menus/StartPage.h"
#include "users/vkDlgLogon.h"

#include "database/vkODBCReconnect.h"

#include "shell/vkAppEvents.h"
#include "services/vkFrameCommands.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkLog.h"
#include "foundation/vkSecretMask.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkPlugins.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"
#include "scripting/vkLuaExecute.h"
#include "services/vkLogsFolder.h"
#include "services/vkMRU.h"
#include "services/vkMenuItems.h"
#include "preview/vkHTMLPopup.h"
#include "preview/vkHtmlProvider.h"
// Pending XML-editor edits.
#include "panels/WQXMLEditEvents.h"
// Update dialog and watch folders
#include "services/vkDlgUpdate.h"
#include "services/vkWatchFolders.h"
#include "selftest/vkStressTestSystem.h"
#include "services/vkImages.h"
#include "shell/vkCommandLine.h"
#include "tools/vkTools.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/thread.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cstdlib>
#include <limits>


namespace
{
// Tool plug-in items: ids from 26115, at most 80, placed from this position
// of the Tools menu on.
constexpr int kFirstToolPluginID = 26115;
constexpr int kMaxToolPlugins = 80;
constexpr size_t kToolPluginPosition = 8;

const wchar_t* tTr(const char* sKey) { return g_LocEngine.FindTranslation(sKey); }

// A catalogue text that carries one "%d" (or "%s") gets the value in its
// place. Catalogues are user files, so they are never used as a printf
// format; "%%" stands for "%", other marks stay as they are.
std::wstring tFillOne(const wchar_t* sFormat, const std::wstring& sValue, wchar_t cConversion)
{
    std::wstring sOut;
    bool bFilled = false;
    for (const wchar_t* p = sFormat ? sFormat : L""; *p; ++p)
    {
        if (p[0] == L'%' && p[1] == L'%')
        {
            sOut += L'%';
            ++p;
        }
        else if (!bFilled && p[0] == L'%' && p[1] == cConversion)
        {
            sOut += sValue;
            bFilled = true;
            ++p;
        }
        else
            sOut += *p;
    }
    return sOut;
}

// Inserts a separator; a position past the end appends it.
wxMenuItem* tInsertMenuSeparator(wxMenu* pMenu, size_t nPosition)
{
    if (nPosition > pMenu->GetMenuItemCount())
        nPosition = pMenu->GetMenuItemCount();
    return pMenu->InsertSeparator(nPosition);
}

// Background work stays blocked for the scope.
class tcBackgroundBlock
{
public:
    tcBackgroundBlock() { g_App.PreventBackgroundProcess(); }
    ~tcBackgroundBlock() { g_App.AllowBackgroundProcess(); }
    tcBackgroundBlock(const tcBackgroundBlock&) = delete;
    tcBackgroundBlock& operator=(const tcBackgroundBlock&) = delete;
};
}

// ---- intervals -------------------------------------------------------------

int CFrameWindow::FrameTimerInterval()
{
    if (g_bLowPowerMode)
        return 250;
    return tIsRunningOutsideAppBundle() ? 50 : 100;
}

int CFrameWindow::TimerQInterval() { return g_bLowPowerMode ? 500 : 100; }
int CFrameWindow::UserIdleInterval() { return g_bLowPowerMode ? 500 : 250; }

namespace
{
// Runs the timer at the interval while it has work. A stopped timer keeps
// the interval of the current mode, so that it starts with it.
void tRunTimerWhile(wxTimer& timer, int nInterval, bool bWork)
{
    if (bWork)
    {
        if (!timer.IsRunning() || timer.GetInterval() != nInterval)
            timer.Start(nInterval);
        return;
    }
    if (timer.GetInterval() != nInterval)
        timer.Start(nInterval);
    timer.Stop();
}
}

void CFrameWindow::UpdateTimers()
{
    tRunTimerWhile(m_TimerQ, TimerQInterval(), tEditEventsPending());
    tcIO* pIO = g_App.GetCurrentIO();
    tRunTimerWhile(m_UserIdleTimer, UserIdleInterval(), pIO && pIO->HasUserIdleWork());

    // A frame timer stopped by a close, or by a test that ticks itself,
    // stays stopped.
    if (m_bClosing || (!m_FrameTimer.IsRunning() && !m_bFrameTimerParked))
        return;
    const int nDelay = FrameTimerDelay();
    if (nDelay < 0)
    {
        m_FrameTimer.Stop();
        m_bFrameTimerParked = true;
        return;
    }
    if (!m_FrameTimer.IsRunning() || m_FrameTimer.GetInterval() != nDelay)
        m_FrameTimer.Start(nDelay);
    m_bFrameTimerParked = false;
}

int CFrameWindow::FrameTimerDelay() const
{
    if (tIsStressTestBuild() && g_bStressTestsRunning)
        return FrameTimerInterval();
    const bool bHidden = !IsShown() || IsIconized() || m_bIconized;
    if (!bHidden && m_ActivityWatch.GetTime() < uint64_t(kActiveMs))
        return FrameTimerInterval();
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (WatchFolderManager_Watching(pDoc))
        return kQuietFrameInterval;
    if (!bHidden && m_nTransientStatusMs >= 0)
        return kQuietFrameInterval;
    // Database and server documents change the status bar's figures in the
    // background.
    tcIO* pIO = g_App.GetCurrentIO();
    if (!bHidden && pIO && pIO->HasUserIdleWork())
        return kQuietFrameInterval;
    if (!pDoc || !g_Options.m_bDoAutomaticBackups || g_Options.m_nAutomaticBackupInterval <= 59)
        return -1;
    // Next the backup's countdown, or while nobody sees it the backup
    // itself; one that is due and waits for a lock is tried every second.
    const int64_t nDue =
        int64_t(g_Options.m_nAutomaticBackupInterval) * 1000 - int64_t(m_BackupWatch.GetTime());
    const int64_t nWake = nDue - (bHidden ? 0 : kBackupCountdownMs);
    if (nWake <= 0)
        return kQuietFrameInterval;
    return int(std::min<int64_t>(nWake, std::numeric_limits<int>::max()));
}

void CFrameWindow::NoteUserActivity()
{
    m_ActivityWatch.Reset();
    m_ActivityWatch.Resume();
    if (m_bFrameTimerParked || (m_FrameTimer.IsRunning() && m_FrameTimer.GetInterval() != FrameTimerInterval()))
        UpdateTimers();
}

void CFrameWindow::OnIconizeOrShow(wxEvent& event)
{
    // The toolkit reports minimising through this event; the window's own
    // state may follow later, or never without a window manager.
    if (event.GetEventType() == wxEVT_ICONIZE)
        m_bIconized = static_cast<wxIconizeEvent&>(event).IsIconized();
    // Shown again: the user is back.
    if (IsShown() && !m_bIconized)
    {
        m_ActivityWatch.Reset();
        m_ActivityWatch.Resume();
    }
    UpdateTimers();
    event.Skip();
}

// ---- close, size, idle, paint ----------------------------------------------

void CFrameWindow::OnCloseWindow(wxCloseEvent& event)
{
    tcDebugInfo di("OnCloseWindow");
    tcBackgroundProcessingLocker backgroundLock;
    if (g_bLoadAllInProgress)
    {
        vkLog(L"Abandoning OnCloseWindow as we are in the middle of a LoadAll and can't abandon it safely");
        if (event.CanVeto())
            event.Veto();
        return;
    }
    // The page's script turns the event loop while it runs: the windows
    // and the document it works on go once it has ended.
    if (tHTMLScriptRunning())
    {
        vkLog(L"OnCloseWindow: once the page's script has ended");
        const bool bForce = !event.CanVeto();
        tAfterHTMLScripts([bForce] {
            if (CFrameWindow* pFrame = tFrameWindow())
                if (!wxTheApp->IsScheduledForDestruction(pFrame))
                    pFrame->Close(bForce);
        });
        if (event.CanVeto())
            event.Veto();
        return;
    }
    m_FrameTimer.Stop();
    m_bClosing = true;
    tHTMLPopupClose();
    if (!TakeCareOfDirtyDocument())
    {
        vkLog(L"OnCloseWindow: Cancelled");
        m_bClosing = false;
        m_FrameTimer.Start(FrameTimerInterval());
        if (event.CanVeto())
            event.Veto();
        return;
    }
    // Only a close that goes ahead ends a stress run: a cancelled one keeps
    // it going. No tick runs while the frame goes; the summary is logged now.
    if (tIsStressTestBuild() && g_bStressTestsRunning)
        tStressTestsStop();
    {
        tcDebugInfo diClose("CloseDoc");
        if (tcDocument* pDoc = g_App.GetCurrentDoc())
        {
            OnDocumentClosing(pDoc);
            Delete_IO();
            Delete_Doc(pDoc);
        }
    }
    if (m_pMRU && g_pConfig)
        m_pMRU->Save(g_pConfig);
    if (g_pConfig)
    {
        g_pConfig->SetPath("/Window");
        if (!IsMaximized())
        {
            wxPoint pos = GetPosition();
            wxSize size = GetSize();
            g_pConfig->Write("x", pos.x);
            g_pConfig->Write("y", pos.y);
            g_pConfig->Write("width", size.x);
            g_pConfig->Write("height", size.y);
        }
        g_pConfig->Write("maximized", IsMaximized());
        g_pConfig->Write("StatusBar", m_bShowStatusBar);
        g_pConfig->SetPath("/");
        g_pConfig->Flush();
    }
    Destroy();
    // The update-download window closes with the program.
    if (g_pConfig && g_pConfig->ReadBool("/Settings/AutoUpdate", false))
        tCloseUpdateDialog();
}

void CFrameWindow::RepositionWindows(wxSizeEvent& event)
{
    tcDebugInfo di("RepositionWindows");
    int nWidth = 1, nHeight = 1;
    GetClientSize(&nWidth, &nHeight);
    RepositionWindows(wxSize(nWidth, nHeight));
    event.Skip();
}

void CFrameWindow::FrmIdle(wxIdleEvent& event)
{
    tcDebugInfo di("FrmIdle");
    UpdateSelectedWindow(false, nullptr);
    event.Skip();
}

void CFrameWindow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    UpdateSelectedWindow(true, &dc);
    // The next idle event draws the selection again.
    m_pHighlightedWindow = nullptr;
}

// ---- timers ----------------------------------------------------------------

void CFrameWindow::FrmTimer(wxTimerEvent&) { FrmTimerTick(); }

void CFrameWindow::FrmTimerTick()
{
    tcDebugInfo di("FrmTimer");
    // The server's recent lines are taken so that they do not pile up; no
    // view shows them yet.
    tServerLogTakeRecentLines();
    // Checked on the ticks that run anyway: the power state only matters
    // to timers that run.
    if (m_PowerCheckWatch.GetTime() > 20000)
    {
        m_PowerCheckWatch.Reset();
        m_PowerCheckWatch.Resume();
        g_PowerStatus.CheckSystemPowerStatus();
        if (g_PowerStatus.m_bOnBattery && !g_bLowPowerMode)
        {
            g_bLowPowerMode = true;
            ApplyPowerMode();
        }
        UpdateTitle();
    }

    // The stress tester's tick returns at once unless a run is on; none
    // runs while all entries are being loaded.
    if (tIsStressTestBuild() && !g_bLoadAllInProgress)
    {
        StressTestTick();
        if (g_bStressTestsRunning)
            UpdateTitle();
    }
    if (!m_bLoading)
        WatchFolderManager_Update(g_App.GetCurrentDoc(),
                                  m_FrameTimer.GetInterval() > 0 ? m_FrameTimer.GetInterval() : FrameTimerInterval());

    tKeepUnsavedAtIdle(m_bLoading || m_nBusy > 0 || tODBCReconnectRunning());

    tcDocument* pCurrent = g_App.GetCurrentDoc();
    // Held off while a database reconnect waits: its source has no table
    // objects then.
    if (pCurrent && !m_bLoading && g_Options.m_bDoAutomaticBackups && g_Options.m_nAutomaticBackupInterval > 59 &&
        !pCurrent->LockedForWriting() && !tODBCReconnectRunning())
    {
        const int64_t nT = int64_t(g_Options.m_nAutomaticBackupInterval) * 1000;
        const int64_t nE = int64_t(m_BackupWatch.GetTime());
        if (nE >= nT)
        {
            // Restarted from 0 and held while the backup runs, so that its
            // own duration does not count towards the next interval.
            m_BackupWatch.Reset();
            AutoBackup();
            m_BackupWatch.Resume();
        }
        else if (nE > nT - kBackupCountdownMs)
        {
            m_sTransientStatus =
                tFillOne(tTr("AUTOBACKUP_COUNTDOWN"), std::to_wstring((nT - nE) / 1000 + 1), L'd');
            UpdateTitle();
            SetStatusTextSafe(m_sTransientStatus.c_str(), 0);
        }
    }

    if (m_nTransientStatusMs >= 0)
    {
        int nInterval = m_FrameTimer.GetInterval() > 0 ? m_FrameTimer.GetInterval() : FrameTimerInterval();
        m_nTransientStatusMs -= nInterval;
        if (m_nTransientStatusMs < 0)
            m_sTransientStatus.clear();
        SetStatusTextSafe(m_sTransientStatus.c_str(), 0);
        UpdateTitle();
    }

    std::wstring sWords;
    tiSectionFace* pSelected = g_Options.m_bShowWordCount && g_App.GetCurrentDoc() ? GetSelectedSectionFace() : nullptr;
    if (pSelected)
    {
        int nWords = pSelected->GetWordCount();
        if (nWords >= 0)
            sWords = std::to_wstring(nWords);
    }
    if (sWords != m_sWordCount)
    {
        m_sWordCount = sWords;
        m_bStatusDirty = true;
    }

    if (m_bStatusDirty || m_StatusRefreshWatch.GetTime() > 1000)
    {
        m_StatusRefreshWatch.Reset();
        m_StatusRefreshWatch.Resume();
        m_bStatusDirty = false;
        UpdateStatusBar2();
    }
    UpdateTimers();
}

void CFrameWindow::OnTimerQ(wxTimerEvent&)
{
    tcDebugInfo di("OnTimerQ");
    tProcessEditEvents(TimerQInterval());
    if (!tEditEventsPending())
        m_TimerQ.Stop();
}

void CFrameWindow::UIdle(wxTimerEvent&) { UIdleTick(); }

void CFrameWindow::UIdleTick()
{
    tcDebugInfo di("UIdle");
    if (!g_App.CanBackgroundProcess())
        return;
    tcBackgroundBlock block;

    // Before the first user event no activity is recorded; the frame's
    // creation counts as the last activity then, so that idle work does not
    // start at once.
    wxDateTime last = g_App.GetLastActivity();
    if (!last.IsValid())
        last = m_FrameCreated;
    wxLongLong nDiff = (wxDateTime::Now() - last).GetMilliseconds();
    if (nDiff < 0)
        nDiff = -nDiff;
    if (nDiff <= 30000)
        return;

    wxEventLoopBase* pLoop = wxTheApp ? wxTheApp->GetMainLoop() : nullptr;
    if (pLoop && pLoop->IsYielding())
    {
        g_App.SetLastActivity();
        return;
    }
    tcIO* pIO = g_App.GetCurrentIO();
    if (!pIO)
        return;
    if (!pIO->ProcessUserIdle())
    {
        vkLog(L"ProcessUserIdle false");
        // Not forced: this step comes every 250 ms while the user stays
        // away, and a forced clear would rebuild an empty selection each time.
        if (tiSectionFace* pSelected = GetSelectedSectionFace())
            pSelected->SetSelectedEntry(0, false);
    }
}

// ---- key hook, dropped files -----------------------------------------------

void CFrameWindow::OnCharHook(wxKeyEvent& event)
{
    if (tiSectionFace* pSelected = GetSelectedSectionFace())
        pSelected->OnEscapeKey(event);
    // The focused control still gets the key.
    event.Skip();
}

void CFrameWindow::OnDropFiles(wxDropFilesEvent& event)
{
    if (event.GetNumberOfFiles() < 1 || !event.GetFiles())
        return;
    tcDebugInfo di("OnDropFiles");
    vkLog(L"OnDropFiles");
    const wxString sPath = event.GetFiles()[0];
    if (wxFileName(sPath).GetExt().Lower() != "lua")
    {
        // Opened as from the start page or the recent list: it is listed too.
        std::wstring sName = sPath.ToStdWstring();
        OpenDocument(sName, false, true);
        return;
    }
    // A dropped script runs with the user's rights; without a user nobody
    // confirmed it, so it is not run.
    if (g_App.GetNoUserInteraction() || tPromptNoUserInteraction())
    {
        vkLog(L"[DropFile]Not running the Lua script without user interaction:%s", sPath.wc_str());
        return;
    }
    std::wstring sQuestion = std::wstring(tTr("GENERIC_CONFIRM_DANGEROUS")) + L"\n\n" + sPath.ToStdWstring();
    int nAnswer = tPromptMessageBox(sQuestion, tTr("MESSAGETITLE_WARNING"),
                                    wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, wxNO);
    if (nAnswer != wxYES)
        return;
    vkLogN(L"[DropFile]LuaExec:%s{", sPath.wc_str());
    wxString sResult;
    tcServedEditLock edit(g_App.GetCurrentDoc(), true);
    tcLuaTopLevelRun topLevel;
    int nResult = tLuaExecuteScriptFromFile(sPath, sResult, "main", 0);
    vkLog(L"}");
    if (nResult == 0 && !sResult.empty())
        vkLogVisibleWarning(L"Script returned: %s", sResult.wc_str());
}

// ---- core events ------------------------------------------------------------

void CFrameWindow::CoreEventHandler(tcEvent* pEvent, void* pContext, void* p1, void*)
{
    CFrameWindow* pFrame = static_cast<CFrameWindow*>(pContext);
    if (!pFrame)
        return;
    if (wxIsMainThread())
    {
        pFrame->OnCoreEvent(pEvent, p1);
        return;
    }
    // Model events may fire on request threads; windows are touched on the
    // GUI thread only, and only while the frame still exists.
    if (!wxTheApp)
        return;
    wxTheApp->CallAfter([pEvent, pFrame, p1]() {
        if (tFrameWindow() == pFrame && !pFrame->m_bClosing)
            pFrame->OnCoreEvent(pEvent, p1);
    });
    wxWakeUpIdle();
}

void CFrameWindow::OnCoreEvent(tcEvent* pEvent, void* p1)
{
    if (pEvent == &Evt_StyleSetDeleted || pEvent == &Evt_StyleSetAdded)
    {
        if (m_pMenuFormat && m_pMenuFormat->FindItem(26109))
            m_pMenuFormat->Enable(26109, g_App.GetCurrentDoc() && g_App.GetCurrentDoc()->GetNumStyleSets() > 1);
    }
    else if (pEvent == &Evt_SpecialTypesChanged)
    {
        TBDestroy();
        TBCreate();
    }
    else if (pEvent == &Evt_DirtyStateChanged)
    {
        // Only the current document is read: another one may be gone by the
        // time a forwarded event arrives.
        if (p1 && p1 == g_App.GetCurrentDoc())
        {
            UpdateTitle();
            m_bModifiedMark = g_App.GetCurrentDoc()->IsDirty();
        }
        else if (!p1)
            m_bModifiedMark = false;
#ifdef __WXOSX__
        OSXSetModified(m_bModifiedMark);
#endif
    }
    else if (pEvent == &Evt_DTDStructureHasChanged)
    {
        if (tcIO* pIO = g_App.GetCurrentIO())
            pIO->ClearRestoreInfo();
        UpdateEntryMenuStates();
        if (!m_bCreatingDocument)
        {
            TBDestroy();
            TBCreate();
        }
    }
    else if (pEvent == &Evt_PluginRegistered || pEvent == &Evt_PluginUnregistered)
        UpdateToolsPluginsMenu();
    else if (pEvent == &Evt_UserLogon || pEvent == &Evt_UserLogoff)
    {
        UpdateStatusBar1();
        // The title says whether the document is read-only for want of one.
        UpdateTitle();
        UpdateDatabaseMenuStates();
    }
    else if (pEvent == &Evt_PrivilegesChanged)
    {
        tcUserManager* pManager = g_App.GetCurrentDoc() ? g_App.GetCurrentDoc()->GetUserManager() : nullptr;
        if (pManager && p1 && p1 == pManager->GetLoggedOnUser())
            UpdateDatabaseMenuStates();
    }
    else if (pEvent == &Evt_UserManagementStatusChanged)
        UpdateDatabaseMenuStates();
    else if (pEvent == &Evt_InterfaceLanguageChanged)
        UILangChanged();
    else if (pEvent == &Evt_CreateDoc)
    {
        m_BackupWatch.Reset();
        m_BackupWatch.Resume();
        m_sTransientStatus.clear();
        m_nTransientStatusMs = -1;
    }
    else if (pEvent == &Evt_DocumentLoaded)
        // The document may bring backups and watch folders: the frame timer
        // wakes for them.
        UpdateTimers();
}

// ---- title, status field 1 ---------------------------------------------------

wxString CFrameWindow::BuildTitle()
{
    std::wstring sTitle = g_sAppName.ToStdWstring();
    if (tIsStressTestBuild() && g_bStressTestsRunning)
        sTitle += tStressTestGetStatusLine();
    if (g_App.GetCurrentDoc())
    {
        sTitle += L" - ";
        if (!m_sDatasource.empty())
            sTitle += L"[" + tMaskSecrets(m_sDatasource) + L"]";
        else
            sTitle += std::wstring(L"<") + tTr("DOC_WINDOWTITLE_UNTITLED") + L">";
        if (g_App.GetCurrentDoc()->IsDirty())
            sTitle += std::wstring(L" (*") + tTr("DOC_WINDOWTITLE_UNSAVED_CHANGES") + L")";
        if (tOpenedWithoutLogon(g_App.GetCurrentDoc()))
            sTitle += std::wstring(L" [") + g_sOpenedReadOnly + L"]";
    }
    if (!m_sTransientStatus.empty())
        sTitle += L" [" + m_sTransientStatus + L"]";
    if (g_PowerStatus.m_bOnBattery)
        sTitle += L" [battery]\U0001F50B";
    if (g_PowerStatus.m_bLowBattery)
        sTitle += L" [low battery]\U0001FAAB";
    if (g_bLowPowerMode)
        sTitle += L" [low power mode]";
    return sTitle;
}

void CFrameWindow::UpdateTitle()
{
    wxString sTitle = BuildTitle();
    // No flicker: a title that would not change is not set again.
    if (sTitle != GetTitle())
        SetTitle(sTitle);
}

void CFrameWindow::UpdateStatusBar1()
{
    tcDebugInfo di("UpdateStatusBar1");
    if (!m_pStatusBar)
        return;
    std::wstring sText;
    tcUserManager* pManager = g_App.GetCurrentDoc() ? g_App.GetCurrentDoc()->GetUserManager() : nullptr;
    if (tcUser* pUser = pManager ? pManager->GetLoggedOnUser() : nullptr)
        sText = pUser->m_sName + L" [" + std::to_wstring(pUser->m_nID) + L"] ";
    else if (tOpenedWithoutLogon(g_App.GetCurrentDoc()))
        sText = g_sOpenedReadOnly;
    SetStatusTextSafe(sText.c_str(), 1);
}

// ---- tool plug-ins, toolbar ---------------------------------------------------

void CFrameWindow::UpdateToolsPluginsMenu()
{
    tcDebugInfo di("UpdateToolsPluginsMenu");
    if (!m_pMenuTools)
        return;
    if (!m_anToolIDs.empty())
    {
        for (int nID : m_anToolIDs)
            if (m_pMenuTools->FindItem(nID))
                m_pMenuTools->Destroy(nID);
        m_anToolIDs.clear();
        if (m_pToolPluginSeparator)
            m_pMenuTools->Destroy(m_pToolPluginSeparator);
        m_pToolPluginSeparator = nullptr;
    }
    if (!g_pPluginRegistry || g_pPluginRegistry->GetNumPlugins() == 0)
        return;
    // Shorter Tools menus (before the full menus are built) get the items
    // at their end.
    const size_t nBase = std::min(kToolPluginPosition, m_pMenuTools->GetMenuItemCount());
    int n = 0;
    for (unsigned i = 0; i < g_pPluginRegistry->GetNumPlugins(); ++i)
    {
        const tcPlugin& plugin = g_pPluginRegistry->GetPlugin(i);
        if (n >= kMaxToolPlugins || plugin.nKind != 0)
            continue;
        wxString sPrefix;
        if (n <= 8)
            sPrefix = wxString::Format("&%d. ", n + 1);
        else if (n == 9)
            sPrefix = "&0. ";
        wxString sLabel = sPrefix + EscapeMenuString(plugin.sName.wc_str());
        wxMenuItem* pItem = new wxMenuItem(m_pMenuTools, kFirstToolPluginID + n, sLabel, plugin.sName);
        auto itIcon = g_ToolIcons.find(plugin.fn);
        if (itIcon != g_ToolIcons.end())
        {
            tcDebugInfo diIcon("ToolIcon");
            const wxBitmap bitmap = tLoadPNG(itIcon->second);
            if (bitmap.IsOk() && bitmap.GetWidth() > 0)
                pItem->SetBitmap(bitmap);
        }
        m_pMenuTools->Insert(nBase + size_t(n), pItem);
        m_anToolIDs.push_back(kFirstToolPluginID + n);
        ++n;
    }
    // The full Tools menu already has a separator after position 8, which
    // then follows the plug-in items; a second one would stand right below it.
    const size_t nAfter = nBase + size_t(n);
    const bool bSeparatorFollows =
        nAfter < m_pMenuTools->GetMenuItemCount() && m_pMenuTools->FindItemByPosition(nAfter)->IsSeparator();
    if (n > 0 && !bSeparatorFollows)
        m_pToolPluginSeparator = tInsertMenuSeparator(m_pMenuTools, nAfter);
}

// ---- interface language --------------------------------------------------------

namespace
{
enum teMenu
{
    eFile,
    eEdit,
    eView,
    eViewHtml,
    eEntry,
    eDatabase,
    eFormat,
    eTools,
    eWindow,
    eHelp,
};

// How a row's label and help text are made.
enum teRowKind
{
    eKey,          // label KEY, help KEY2
    eKeys,         // label and help from two keys
    eLiteralHelpKey, // literal label, help from a key
    eLiterals,     // literal label and help
    eAllSections,  // "[all sections] " + KEY, help KEY2
    eCurSection,   // "[current section] " + KEY, help KEY2
};

struct tsLangRow
{
    teMenu eMenu;
    int nID;
    teRowKind eKind;
    const char* sLabel;
    const char* sHelp;
};

// In the order applied.
const tsLangRow g_aLangRows[] = {
    {eView, 26058, eKey, "MENU_VIEW_LINKEDVIEW", nullptr},
    {eView, 26059, eKeys, "Bilingual Linked View (TE)",
     "Toggle TE Linked View (in Bilingual View, show entries on other side with Translation Equivalent that "
     "matches lemma sign of current entry)"},
    {eView, 26061, eKey, "MENU_VIEW_FANOUTS", nullptr},
    {eView, 26062, eKey, "MENU_VIEW_STATUSBAR", nullptr},
    {eView, 26206, eKey, "MENU_WINDOW_EXPANDED", nullptr},
    {eView, 26063, eKey, "MENU_VIEW_FULLSCREEN", nullptr},
    {eViewHtml, 26065, eLiteralHelpKey, "wxWidgets", "MENU_VIEW_HTMLPROVIDER_WX"},
    {eViewHtml, 26066, eLiteralHelpKey, "wxWebView [WebKit]", "MENU_VIEW_HTMLPROVIDER_WX"},
    {eViewHtml, 26067, eKeys, "MENU_VIEW_HTMLPROVIDER_IE", "MENU_VIEW_HTMLPROVIDER_IE"},
    {eView, 26064, eKey, "MENU_VIEW_HTMLPROVIDER", nullptr},
    {eView, 26060, eKeys, "Toggle XML view", "Toggle XML view"},
    {eView, 26068, eKey, "MENU_VIEW_ATTRIBUTECOLOURS", nullptr},
    {eView, 26069, eKey, "MENU_VIEW_WIDETOOLSWINDOW", nullptr},
    {eView, 26070, eKey, "MENU_VIEW_TREEVIEWDRAGANDDROP", nullptr},
    {eView, 26071, eKey, "MENU_VIEW_TOGGLETREEVIEW", nullptr},
    {eView, 26072, eKey, "MENU_VIEW_TREEVIEW", nullptr},
    {eView, 26074, eKey, "MENU_VIEW_ZOOMDEFAULT", nullptr},
    {eView, 26075, eKey, "MENU_VIEW_ZOOMIN", nullptr},
    {eView, 26076, eKey, "MENU_VIEW_ZOOMOUT", nullptr},
    {eEdit, 26031, eKey, "MENU_EDIT_RESTORE", nullptr},
    {eEdit, 26030, eKey, "MENU_EDIT_FIND", nullptr},
    {eEdit, 26032, eKey, "MENU_EDIT_SEARCHANDREPLACE", nullptr},
    {eEdit, 26033, eKeys, "Next filter match\tCtrl+G", "Select next matching filtered node"},
    {eEdit, 26034, eKey, "MENU_EDIT_TAG", nullptr},
    {eEdit, 26035, eAllSections, "MENU_EDIT_TAG_ALL", nullptr},
    {eEdit, 26036, eAllSections, "MENU_EDIT_TAG_RANGE", nullptr},
    {eEdit, 26037, eAllSections, "MENU_EDIT_TAGS_CLEAR", nullptr},
    {eEdit, 26038, eAllSections, "MENU_EDIT_TAGS_INVERT", nullptr},
    {eEdit, 26039, eAllSections, "MENU_EDIT_TAGS_FILTER", nullptr},
    {eEdit, 26040, eCurSection, "MENU_EDIT_TAG_ALL", nullptr},
    {eEdit, 26041, eCurSection, "MENU_EDIT_TAG_RANGE", nullptr},
    {eEdit, 26042, eCurSection, "MENU_EDIT_TAGS_CLEAR", nullptr},
    {eEdit, 26043, eCurSection, "MENU_EDIT_TAGS_INVERT", nullptr},
    {eEdit, 26044, eCurSection, "MENU_EDIT_TAGS_FILTER", nullptr},
    {eEdit, 26046, eKey, "MENU_EDIT_SHOW_TAGGED", nullptr},
    {eEdit, 26047, eKey, "MENU_EDIT_NEXT_TAGGED", nullptr},
    {eEdit, 26048, eLiterals, "View tagged entries",
     "Display all tagged entries to the Preview Area (warning: this can be slow)"},
    {eEdit, 26052, eLiteralHelpKey, "Paste Examples From wqCorpus\tCtrl+Shift+F7", "Paste Examples From wqCorpus"},
    {eEdit, 26054, eKey, "MENU_EDIT_COPYMAINKEY", nullptr},
    {eEdit, 26055, eKey, "MENU_EDIT_COPYENTRYTEXT", nullptr},
    {eEdit, 26056, eKey, "MENU_EDIT_COPYENTRYHTML", nullptr},
    {eEdit, 26057, eLiterals, "Copy entry XML", "Copy entry XML"},
    {eEntry, 26077, eKey, "MENU_ENTRY_NEWENTRY", nullptr},
    {eEntry, 26078, eKey, "MENU_ENTRY_DUPLICATE", nullptr},
    {eEntry, 26079, eKey, "MENU_ENTRY_DELETE", nullptr},
    {eEntry, 26080, eKey, "CMD_DELETE_TAGGED", nullptr},
    {eEntry, 26081, eKey, "MENU_ENTRY_TOGGLEINCOMPLETE", nullptr},
    {eEntry, 26082, eKey, "MENU_ENTRY_WEBSEARCH", nullptr},
    {eEntry, 26083, eKey, "MENU_ENTRY_IMAGESEARCH", nullptr},
    {eDatabase, 26084, eKey, "MENU_DATABASE_PROPERTIES", nullptr},
    {eDatabase, 26085, eKey, "MENU_DATABASE_DTD", nullptr},
    {eDatabase, 26086, eKey, "MENU_DATABASE_SAVEDTD", nullptr},
    {eDatabase, 26087, eKey, "MENU_DATABASE_LOCK", nullptr},
    {eDatabase, 26088, eKey, "MENU_DATABASE_USERMANAGEMENT", nullptr},
    {eDatabase, 26089, eKey, "MENU_DATABASE_SORTING", nullptr},
    {eDatabase, 26091, eKey, "MENU_DATABASE_ELEMENTSTATISTICS", nullptr},
    {eDatabase, 26090, eKey, "MENU_DATABASE_FULLSTATISTICS", nullptr},
    {eDatabase, 26112, eKey, "MENU_TOOLS_WORDCOUNT", nullptr},
    {eDatabase, 26092, eKey, "MENU_DATABASE_USERSTATISTICS", nullptr},
    {eDatabase, 26093, eKey, "MENU_DATABASE_ERRORCHECK", nullptr},
    {eFormat, 26094, eKey, "MENU_FORMAT_STYLES", nullptr},
    {eFormat, 26096, eKey, "MENU_FORMAT_COLOURSCHEME", nullptr},
    {eFormat, 26097, eKey, "MENU_FORMAT_SAVECOLOURSCHEME", nullptr},
    {eFormat, 26102, eKey, "MENU_FORMAT_HIGHLIGHTSELECTED", nullptr},
    {eFormat, 26103, eKey, "MENU_FORMAT_CLICKTOSELECT", nullptr},
    {eFormat, 26105, eKey, "MENU_FORMAT_PREVIEWSELECTEDSUBTREE", nullptr},
    {eFormat, 26104, eKey, "MENU_FORMAT_PREVIEWSELECTEDONLY", nullptr},
    {eFormat, 26106, eKey, "MENU_FORMAT_UNDERLINEHYPERLINKS", nullptr},
    {eFormat, 26107, eKey, "MENU_FORMAT_SHOWALL", nullptr},
    {eFormat, 26108, eKey, "MENU_FORMAT_PREVIEWALLSTYLESETS", nullptr},
    {eFormat, 26109, eKey, "MENU_FORMAT_STYLESET", nullptr},
};

// The toolkit refuses an empty label: a text the catalogue leaves empty
// keeps the item's label and only changes its help text.
void tSetItemTexts(wxMenu* pMenu, int nID, const wchar_t* sLabel, const wchar_t* sHelp)
{
    if (!pMenu || !pMenu->FindItem(nID))
        return;
    if (sLabel && *sLabel)
        tSetMenuItemLabelAndHelp(pMenu, nID, sLabel, sHelp);
    else
        pMenu->SetHelpString(nID, sHelp ? sHelp : L"");
}

// The rows after the Tools menu's special ones.
const tsLangRow g_aLangRowsTail[] = {
    {eTools, 26110, eKey, "MENU_TOOLS_CHARACTER", nullptr},
    {eTools, 26111, eLiterals, "Shapecatcher (external tool)",
     "Find a Unicode character by drawing its shape (shapecatcher.com, opens in the browser)"},
    {eTools, 26112, eKey, "MENU_TOOLS_WORDCOUNT", nullptr},
    {eTools, 26197, eKey, "MENU_TOOLS_ADMIN", nullptr},
    {eTools, 26195, eKey, "MENU_TOOLS_RAYT", nullptr},
    {eTools, 26196, eKey, "MENU_TOOLS_RAYTHELP", nullptr},
    {eWindow, 26202, eKey, "MENU_WINDOW_NEXT", nullptr},
    {eWindow, 26203, eKey, "MENU_WINDOW_PREVIOUS", nullptr},
    {eWindow, 26204, eLiterals, "Use &tabbed window mode", "Use tabbed window mode"},
    {eWindow, 26207, eKey, "MENU_WINDOW_ALWAYSONTOP", nullptr},
    {eWindow, 26205, eKey, "MENU_WINDOW_SWOP", nullptr},
    {eWindow, 26206, eKey, "MENU_WINDOW_EXPANDED", nullptr},
    {eHelp, 26336, eKey, "MENU_HELP_USERGUIDE", nullptr},
    {eHelp, 26337, eKey, "MENU_HELP_FAQ", nullptr},
    {eHelp, 26338, eKey, "MENU_HELP_VIDEOS", nullptr},
    {eHelp, 26339, eKey, "MENU_HELP_WEBSITE", nullptr},
    {eHelp, 26340, eKey, "MENU_HELP_SUPPORT", nullptr},
    {eHelp, 26341, eKey, "MENU_HELP_UPDATES", nullptr},
};
}

void CFrameWindow::UILangChanged()
{
    tcDebugInfo di("UILangChanged");
    g_sAppName = tTr("APPLICATION_NAME");

    if (wxMenuBar* pBar = GetMenuBar())
    {
        const char* asTitles[] = {"MENU_FILE",   "MENU_EDIT",  "MENU_VIEW",   "MENU_ENTRY", "MENU_DATABASE",
                                  "MENU_FORMAT", "MENU_TOOLS", "MENU_WINDOW", "MENU_HELP"};
        for (size_t i = 0; i < 9 && i < pBar->GetMenuCount(); ++i)
            if (*tTr(asTitles[i]))
                pBar->SetMenuLabel(i, tTr(asTitles[i]));
    }

    wxMenu* const apMenus[] = {m_pMenuFile,     m_pMenuEdit,   m_pMenuView,  m_pMenuHTMLProvider, m_pMenuEntry,
                               m_pMenuDatabase, m_pMenuFormat, m_pMenuTools, m_pMenuWindow,   m_pMenuHelp};
    auto tApply = [&](const tsLangRow& row) {
        wxMenu* pMenu = apMenus[row.eMenu];
        std::wstring sLabel, sHelp;
        const std::string sHelpKey = std::string(row.sLabel) + "2";
        switch (row.eKind)
        {
        case eKey:
            sLabel = tTr(row.sLabel);
            sHelp = tTr(sHelpKey.c_str());
            break;
        case eKeys:
            sLabel = tTr(row.sLabel);
            sHelp = tTr(row.sHelp);
            break;
        case eLiteralHelpKey:
            sLabel = wxString(row.sLabel).ToStdWstring();
            sHelp = tTr(row.sHelp);
            break;
        case eLiterals:
            sLabel = wxString(row.sLabel).ToStdWstring();
            sHelp = wxString(row.sHelp).ToStdWstring();
            break;
        case eAllSections:
        case eCurSection:
            sLabel = std::wstring(L"[") + tTr(row.eKind == eAllSections ? "GENERIC_ALL_SECTIONS" : "GENERIC_CURRENT_SECTION") +
                     L"] " + tTr(row.sLabel);
            sHelp = tTr(sHelpKey.c_str());
            break;
        }
        tSetItemTexts(pMenu, row.nID, sLabel.c_str(), sHelp.c_str());
    };
    for (const tsLangRow& row : g_aLangRows)
        tApply(row);

    const std::wstring sOptions = ProcessMenuString(tTr("MENU_TOOLS_OPTIONS"));
    tSetItemTexts(m_pMenuTools, wxID_PREFERENCES, sOptions.c_str(), tTr("MENU_TOOLS_OPTIONS2"));
    tSetItemTexts(m_pMenuTools, 26114, sOptions.c_str(), tTr("MENU_TOOLS_OPTIONS2"));
    for (const tsLangRow& row : g_aLangRowsTail)
    {
        tApply(row);
        if (row.nID == 26112 && row.eMenu == eTools)
        {
            const std::wstring sTagged = std::wstring(tTr("MENU_TOOLS_WORDCOUNT")) + L" (Tagged)";
            tSetItemTexts(m_pMenuTools, 26113, sTagged.c_str(), tTr("MENU_TOOLS_WORDCOUNT2"));
        }
    }
    if (g_pConfig && g_pConfig->ReadBool("/Settings/AutoUpdate", false))
        tSetItemTexts(m_pMenuHelp, 26342, tTr("MENU_HELP_AUTOUPDATE"), tTr("MENU_HELP_AUTOUPDATE2"));
    const std::wstring sAbout = tFillOne(tTr("MENU_HELP_ABOUT"), g_sAppName.ToStdWstring(), L's');
    tSetItemTexts(m_pMenuHelp, wxID_ABOUT, sAbout.c_str(), tTr("MENU_HELP_ABOUT2"));

    UpdateTitle();
    if (m_pStartPage)
        static_cast<CStartPage*>(m_pStartPage)->RefreshAndCentre();
}
