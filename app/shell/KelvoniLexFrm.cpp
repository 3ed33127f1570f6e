// Minimal main-frame base: construction, the status bar and the document
// functions the frame's event handlers call. The full frame unit replaces it.
#include "shell/KelvoniLexFrm.h"

#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "languages/vkLocalisation.h"
#include "model/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkPlugins.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"
#include "options/vkConfig.h"
#include "options/vkOptions.h"
#include "services/vkLogsFolder.h"
#include "services/vkMRU.h"

#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

tcDocument* g_pDoc = nullptr;
bool g_bLoadAllInProgress = false;
bool g_bLowPowerMode = false;

tcEvent Evt_SpecialTypesChanged(L"Evt_SpecialTypesChanged");
tcEvent Evt_CreateDoc(L"Evt_CreateDoc");

namespace
{
CFrameWindow* g_pFrame = nullptr;

// The core events the frame follows, in registration order.
tcEvent* const g_apFrameEvents[] = {
    &Evt_SpecialTypesChanged, &Evt_InterfaceLanguageChanged, &Evt_DirtyStateChanged,
    &Evt_DTDStructureHasChanged, &Evt_EntryPreDelete, &Evt_PluginRegistered,
    &Evt_PluginUnregistered, &Evt_StyleSetDeleted, &Evt_StyleSetAdded,
    &Evt_UserLogon, &Evt_UserLogoff, &Evt_PrivilegesChanged,
    &Evt_UserManagementStatusChanged, &Evt_CreateDoc,
};
}

CFrameWindow* tFrameWindow() { return g_pFrame; }

void tSetMenuItemLabelAndHelp(wxMenu* pMenu, int nID, const wchar_t* sLabel, const wchar_t* sHelp)
{
    if (!pMenu || !pMenu->FindItem(nID))
        return;
    pMenu->SetLabel(nID, sLabel ? sLabel : L"");
    pMenu->SetHelpString(nID, sHelp ? sHelp : L"");
}

wxBEGIN_EVENT_TABLE(CFrameWindow, wxFrame)
    EVT_CLOSE(CFrameWindow::OnCloseWindow)
    EVT_SIZE(CFrameWindow::RepositionWindows)
    EVT_IDLE(CFrameWindow::FrmIdle)
    EVT_PAINT(CFrameWindow::OnPaint)
    EVT_TIMER(26983, CFrameWindow::FrmTimer)
    EVT_TIMER(26987, CFrameWindow::OnTimerQ)
    EVT_TIMER(26986, CFrameWindow::UIdle)
    EVT_CHAR_HOOK(CFrameWindow::OnCharHook)
    EVT_DROP_FILES(CFrameWindow::OnDropFiles)
wxEND_EVENT_TABLE()

CFrameWindow::CFrameWindow(const wxString& sTitle, const wxPoint& pos, const wxSize& size)
    : wxFrame(nullptr, 500, sTitle, pos, size, wxDEFAULT_FRAME_STYLE, "frame")
{
    m_StatusRefreshWatch.Resume();
    m_PowerCheckWatch.Resume();
    SetSizer(new wxBoxSizer(wxHORIZONTAL));
    g_pFrame = this;
    if (g_pConfig)
        m_bShowStatusBar = g_pConfig->ReadBool("/Window/StatusBar", true);
    m_pMRU = new CMRU;
    if (g_pConfig)
        m_pMRU->Load(g_pConfig);

    wxMenuBar* pBar = new wxMenuBar;
    wxMenu** apMenus[] = {&m_pMenuFile,   &m_pMenuEdit,  &m_pMenuView,   &m_pMenuEntry, &m_pMenuDatabase,
                          &m_pMenuFormat, &m_pMenuTools, &m_pMenuWindow, &m_pMenuHelp};
    const wchar_t* asTitles[] = {L"&File", L"&Edit", L"&View", L"E&ntry", L"&Database",
                                 L"F&ormat", L"&Tools", L"Tabs", L"&Help"};
    for (size_t i = 0; i < 9; ++i)
    {
        *apMenus[i] = new wxMenu;
        pBar->Append(*apMenus[i], asTitles[i]);
    }
    m_pMenuFile->Append(wxID_EXIT, "&Quit");
    m_pMenuHelp->Append(wxID_ABOUT, "&About");
    SetMenuBar(pBar);

    UpdateTitle();
    if (m_bShowStatusBar)
        InitStatusBar();
    m_BackupWatch.Reset();
    m_BackupWatch.Resume();
    m_nTransientStatusMs = -1;
    DragAcceptFiles(true);
    for (tcEvent* pEvent : g_apFrameEvents)
        pEvent->AddHandler(this, &CFrameWindow::CoreEventHandler);
    UpdateToolsPluginsMenu();

    m_FrameTimer.SetOwner(this, 26983);
    m_UserIdleTimer.SetOwner(this, 26986);
    m_TimerQ.SetOwner(this, 26987);
    ApplyPowerMode();
}

CFrameWindow::~CFrameWindow()
{
    g_pFrame = nullptr;
    m_FrameTimer.Stop();
    m_UserIdleTimer.Stop();
    m_TimerQ.Stop();
    m_bClosing = true;
    for (size_t i = sizeof(g_apFrameEvents) / sizeof(g_apFrameEvents[0]); i-- > 0;)
        g_apFrameEvents[i]->RemoveHandler(this);
    if (g_pDoc)
    {
        OnDocumentClosing(g_pDoc);
        Delete_IO();
        Delete_Doc(g_pDoc);
    }
    delete m_pMRU;
    m_pMRU = nullptr;
}

tcDocument* CFrameWindow::GetDoc() const { return g_pDoc; }

void CFrameWindow::SetStatusTextSafe(const wchar_t* sText, int nField)
{
    if (!m_pStatusBar || nField < 0 || nField >= m_pStatusBar->GetFieldsCount())
        return;
    m_pStatusBar->SetStatusText(sText ? sText : L"", nField);
}

void CFrameWindow::InitStatusBar()
{
    m_pStatusBar = CreateStatusBar(1, wxSTB_DEFAULT_STYLE, 0);
    const int anWidths[] = {-1, 90, 300};
    m_pStatusBar->SetFieldsCount(3, anWidths);
    UpdateStatusBar1();
    UpdateStatusBar2();
}

void CFrameWindow::UpdateStatusBar2()
{
    if (!m_pStatusBar)
        return;
    std::wstring sText;
    if (g_Options.m_bShowWordCount && !m_sWordCount.empty())
        sText = L"Words: " + m_sWordCount;
    SetStatusTextSafe(sText.c_str(), 2);
}

void CFrameWindow::ApplyPowerMode()
{
    m_UserIdleTimer.Start(UserIdleInterval());
    m_FrameTimer.Start(FrameTimerInterval());
    m_TimerQ.Start(TimerQInterval());
}

bool CFrameWindow::TakeCareOfDirtyDocument()
{
    if (!g_pDoc || !g_pDoc->IsDirty())
        return true;
    int nAnswer = tPromptMessageBox(g_LocEngine.FindTranslation("DOC_UNSAVED_CHANGES"),
                                    g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"),
                                    wxYES_NO | wxCANCEL | wxICON_QUESTION, wxNO);
    return nAnswer != wxCANCEL;
}

void CFrameWindow::AutoBackup()
{
    m_sTransientStatus = g_LocEngine.FindTranslation("BACKUP_CREATED_SUCCESSFULLY");
    m_nTransientStatusMs = 60000;
}

bool CFrameWindow::OpenDocument(const wxString& sDatasource, bool, bool)
{
    vkLog(L"Unknown datasource type (%s)", sDatasource.wc_str());
    return false;
}

void CFrameWindow::PositionWindows(int, int) {}
void CFrameWindow::UpdateSelectedWindow(bool, wxDC*) {}
void CFrameWindow::UpdateEntryMenuStates() {}
void CFrameWindow::UpdateDatabaseMenuStates() {}
void CFrameWindow::OnDocumentClosing(tcDocument*) {}
void CFrameWindow::Delete_IO() { g_App.AppSetIO(nullptr); }

void CFrameWindow::Delete_Doc(tcDocument* pDoc)
{
    m_bCreatingDocument = false;
    if (pDoc == g_pDoc)
        g_pDoc = nullptr;
}

void CFrameWindow::TBDestroy()
{
    if (!m_pToolbar)
        return;
    SetToolBar(nullptr);
    delete m_pToolbar;
    m_pToolbar = nullptr;
}
