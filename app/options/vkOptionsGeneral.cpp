#include "options/vkOptionsGeneral.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkEvent.h"
#include "settings/vkCatalogs.h"
#include "options/vkDlgOptions.h"
#include "options/vkFieldEditControl.h"
#include "services/vkUsageLog.h"
#include "services/vkFrameFace.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstdlib>

namespace
{
enum
{
    ID_GENERAL_BROWSE_PROJECT = 6399,
    ID_GENERAL_BROWSE_BACKUP = 6400,
    ID_GENERAL_PROJECT = 6401,
    ID_GENERAL_BACKUP = 6402,
    ID_GENERAL_AUTOBACKUP = 6403,
    ID_GENERAL_INTERVAL = 6404,
    ID_GENERAL_LANGUAGE = 6405,
    ID_GENERAL_EDIT_CATALOG = 6406,
    ID_GENERAL_NEW_CATALOG = 6407,
    ID_GENERAL_PARTICIPATE = 6408,
};

const wchar_t* const kParticipateNote =
    L"If enabled, a small amount of anonymous application usage data may be automatically sent to our servers, "
    L"such as performance data. This information will greatly assist us in improving this product.";

// The restart notice shows once per run.
bool g_bLanguageRestartShown = false;

class tcUpdatingScope
{
public:
    explicit tcUpdatingScope(bool& b) : m_b(b) { m_b = true; }
    ~tcUpdatingScope() { m_b = false; }

private:
    bool& m_b;
};
}  // namespace

bool tParseBackupIntervalMinutes(const std::wstring& sText, int& nSeconds)
{
    if (sText.empty())
        return false;
    errno = 0;
    wchar_t* pEnd = nullptr;
    const long n = std::wcstol(sText.c_str(), &pEnd, 10);
    if (errno != 0 || !pEnd || *pEnd != L'\0' || n < 1 || n > 1440)
        return false;
    nSeconds = static_cast<int>(n) * 60;
    return true;
}

wxBEGIN_EVENT_TABLE(COptionsGeneral, wxScrolledWindow)
    EVT_TEXT(ID_GENERAL_PROJECT, COptionsGeneral::OnProjectFolderText)
    EVT_TEXT(ID_GENERAL_BACKUP, COptionsGeneral::OnBackupFolderText)
    EVT_BUTTON(ID_GENERAL_BROWSE_PROJECT, COptionsGeneral::OnBrowseProjectFolder)
    EVT_BUTTON(ID_GENERAL_BROWSE_BACKUP, COptionsGeneral::OnBrowseBackupFolder)
    EVT_CHECKBOX(ID_GENERAL_AUTOBACKUP, COptionsGeneral::OnAutoBackup)
    EVT_TEXT(ID_GENERAL_INTERVAL, COptionsGeneral::OnAutoBackupInterval)
    EVT_CHOICE(ID_GENERAL_LANGUAGE, COptionsGeneral::OnLanguage)
    EVT_BUTTON(ID_GENERAL_EDIT_CATALOG, COptionsGeneral::OnEditCatalog)
    EVT_BUTTON(ID_GENERAL_NEW_CATALOG, COptionsGeneral::OnNewCatalog)
    EVT_CHECKBOX(ID_GENERAL_PARTICIPATE, COptionsGeneral::OnParticipate)
wxEND_EVENT_TABLE()

COptionsGeneral::COptionsGeneral(wxWindow* pParent)
    : wxScrolledWindow(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL)
{
    SetScrollRate(8, 8);
}

void COptionsGeneral::Init()
{
    tcDebugInfo debug("Init");
    vkLog(L"Init");
    tcUpdatingScope updating(m_bUpdating);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);

    auto fFolderRow = [&](const char* sLabel, int nFieldID, int nBrowseID, const std::wstring& sFolder) {
        pSizer->Add(new wxStaticText(this, wxID_ANY, tLocText(sLabel)), 0, wxLEFT | wxRIGHT | wxTOP, 5);
        auto* pRow = new wxBoxSizer(wxHORIZONTAL);
        auto* pField = new CTextCtrl(this, nFieldID, sFolder, wxDefaultPosition, wxDefaultSize, 0, false);
        pRow->Add(pField, 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        pRow->Add(new wxButton(this, nBrowseID, tLocText("OPTIONS_FOLDER_BROWSE")), 0, wxALL, 2);
        pSizer->Add(pRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 3);
        return pField;
    };
    m_pProjectFolder = fFolderRow("OPTIONS_PROJECT_FOLDER", ID_GENERAL_PROJECT, ID_GENERAL_BROWSE_PROJECT,
                                  g_EditedOptions.m_sProjectFolder);
    m_pBackupFolder = fFolderRow("OPTIONS_BACKUPS_FOLDER", ID_GENERAL_BACKUP, ID_GENERAL_BROWSE_BACKUP,
                                 g_EditedOptions.m_sBackupFolder);
    pSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);

    auto* pBackup = new wxStaticBoxSizer(wxVERTICAL, this, tLocText("OPTIONS_AUTOBACKUP"));
    auto* pAuto = new wxCheckBox(pBackup->GetStaticBox(), ID_GENERAL_AUTOBACKUP, tLocText("OPTIONS_DO_AUTOBACKUP"));
    pAuto->SetValue(g_EditedOptions.m_bDoAutomaticBackups);
    pBackup->Add(pAuto, 0, wxALL, 3);
    pBackup->Add(new wxStaticText(pBackup->GetStaticBox(), wxID_ANY, tLocText("OPTIONS_AUTOBACKUP_INTERVAL")), 0,
                 wxLEFT | wxRIGHT | wxTOP, 3);
    pBackup->Add(new wxTextCtrl(pBackup->GetStaticBox(), ID_GENERAL_INTERVAL,
                                wxString::Format(L"%d", g_EditedOptions.m_nAutomaticBackupInterval / 60)),
                 0, wxALL, 3);
    pSizer->Add(pBackup, 0, wxEXPAND | wxALL, 5);
    pSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);

    auto* pLanguageBox = new wxStaticBoxSizer(wxHORIZONTAL, this, tLocText("OPTIONS_LANGUAGE"));
    wxWindow* pBox = pLanguageBox->GetStaticBox();
    m_pLanguage = new wxChoice(pBox, ID_GENERAL_LANGUAGE);
    m_pEditCatalog = new wxButton(pBox, ID_GENERAL_EDIT_CATALOG, tLocText("OPTIONS_LANGUAGE_EDIT"));
    m_pNewCatalog = new wxButton(pBox, ID_GENERAL_NEW_CATALOG, tLocText("OPTIONS_LANGUAGE_NEW"));
    pLanguageBox->Add(m_pLanguage, 1, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    pLanguageBox->Add(m_pEditCatalog, 0, wxALL, 3);
    pLanguageBox->Add(m_pNewCatalog, 0, wxALL, 3);
    tLocalisationRefreshCatalogsList();
    int nSelect = wxNOT_FOUND;
    auto fAppend = [&](const wxString& sItem) {
        const int n = m_pLanguage->GetCount();
        m_pLanguage->Append(sItem, reinterpret_cast<void*>(static_cast<intptr_t>(n)));
        if (sItem == g_sCatalogFile)
            nSelect = n;
    };
    for (const wxString& sName : g_aCatalogs)
        fAppend(sName);
    for (const wxString& sPath : g_aUserCatalogs)
        fAppend(sPath);
    if (nSelect != wxNOT_FOUND)
        m_pLanguage->SetSelection(nSelect);
    pSizer->Add(pLanguageBox, 0, wxEXPAND | wxALL, 5);
    pSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);

    auto* pProgram = new wxStaticBoxSizer(wxVERTICAL, this, L"Improvement Program");
    m_pParticipate = new wxCheckBox(pProgram->GetStaticBox(), ID_GENERAL_PARTICIPATE, L"Participate");
    m_pParticipate->SetValue(tGetUsageLog()->IsParticipating());
    pProgram->Add(m_pParticipate, 0, wxALL, 3);
    // Not squeezed below the least height the toolkit draws it with its
    // scroll bars in.
    pProgram->Add(new wxTextCtrl(pProgram->GetStaticBox(), wxID_ANY, kParticipateNote, wxDefaultPosition,
                                 wxSize(-1, 80), wxTE_MULTILINE | wxTE_READONLY | wxSTATIC_BORDER),
                  1, wxEXPAND | wxALL, 3);
    pSizer->Add(pProgram, 1, wxEXPAND | wxALL, 5);

    SetSizer(pSizer);
    FitInside();
    m_pLanguage->SetSize(wxSize(m_pLanguage->GetSize().x, 160));
}

void COptionsGeneral::OnProjectFolderText(wxCommandEvent& event)
{
    if (!m_bUpdating)
        g_EditedOptions.m_sProjectFolder = event.GetString().ToStdWstring();
}

void COptionsGeneral::OnBackupFolderText(wxCommandEvent& event)
{
    if (!m_bUpdating)
        g_EditedOptions.m_sBackupFolder = event.GetString().ToStdWstring();
}

void COptionsGeneral::BrowseFolder(std::wstring& sFolder, CTextCtrl* pField)
{
    if (!tPromptMayAskFile())
        return;
    tsPromptFileRequest request;
    request.eKind = tePromptFileKind::Folder;
    request.sTitle = tLocText("DLG_CHOOSE_A_FOLDER");
    request.sDefaultFolder = sFolder;
    std::vector<std::wstring> aPaths;
    if (tPromptAskFile(request, aPaths) != wxID_OK || aPaths.empty() || aPaths.front().empty())
        return;
    sFolder = aPaths.front();
    tcUpdatingScope updating(m_bUpdating);
    pField->SetValue(sFolder);
}

void COptionsGeneral::OnBrowseProjectFolder(wxCommandEvent&)
{
    BrowseFolder(g_EditedOptions.m_sProjectFolder, m_pProjectFolder);
}

void COptionsGeneral::OnBrowseBackupFolder(wxCommandEvent&)
{
    BrowseFolder(g_EditedOptions.m_sBackupFolder, m_pBackupFolder);
}

void COptionsGeneral::OnAutoBackup(wxCommandEvent& event) { g_EditedOptions.m_bDoAutomaticBackups = event.IsChecked(); }

void COptionsGeneral::OnAutoBackupInterval(wxCommandEvent& event)
{
    if (m_bUpdating)
        return;
    // A text that is no interval loading would accept keeps the last one:
    // 0 seconds would start a backup on every timer tick.
    int nSeconds = 0;
    if (tParseBackupIntervalMinutes(event.GetString().ToStdWstring(), nSeconds))
        g_EditedOptions.m_nAutomaticBackupInterval = nSeconds;
}

void COptionsGeneral::OnLanguage(wxCommandEvent& event)
{
    tcDebugInfo debug("OnLanguage");
    vkLog(L"OnLanguage");
    const int i = event.GetSelection();
    wxString sName;
    if (i >= 0 && static_cast<size_t>(i) < g_aCatalogs.size())
        sName = g_aCatalogs[i];
    else if (i >= 0)
        sName = m_pLanguage->GetString(i);
    vkLog(L"CHOOSE_CATALOG(%d): '%s'", i, sName.wc_str());
    if (sName == g_sCatalogFile)
        return;
    g_sCatalogFile = sName;
    tLocalisationSaveSettings();
    if (!g_bLanguageRestartShown)
    {
        g_bLanguageRestartShown = true;
        if (!g_App.GetNoUserInteraction())
            tPromptMessageBox(tLocText("OPTIONS_CHANGE_MUST_RESTART"), L"", wxOK, wxOK);
    }
    {
        wxBusyCursor busy;
        tLocalisationLoadSettings();
        g_LocEngine.ResetLocStrings();
        if (!g_sCatalogFile.empty() && g_sCatalogFile.CmpNoCase(L"English") != 0)
        {
            const bool bUser = g_aUserCatalogs.count(g_sCatalogFile) != 0;
            const wxString sPath = bUser ? g_sCatalogFile : tPathCombine(g_sCatalogFolder, g_sCatalogFile + L".lang");
            g_LocEngine.LoadLocStrings(sPath.wc_str(), false, false);
        }
    }
    Evt_InterfaceLanguageChanged.Trigger(this, nullptr);
}

void COptionsGeneral::OpenEditorAndClose(bool bNew)
{
    tOpenLocalisationEditor(bNew ? 1 : 0);
    // Ends the dialog as Cancel: the working copy's edits are dropped.
    auto* pDialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(this));
    if (!pDialog)
        return;
    if (pDialog->IsModal())
        pDialog->EndModal(wxID_CANCEL);
    else
        pDialog->Close();
}

void COptionsGeneral::OnEditCatalog(wxCommandEvent&) { OpenEditorAndClose(false); }

void COptionsGeneral::OnNewCatalog(wxCommandEvent&) { OpenEditorAndClose(true); }

void COptionsGeneral::OnParticipate(wxCommandEvent& event) { tGetUsageLog()->SetParticipating(event.IsChecked()); }
