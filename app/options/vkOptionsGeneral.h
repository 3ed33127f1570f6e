// The general page of the options dialog: folders and automatic backups of
// the working copy, and the interface catalogue, the catalogue editor and
// the usage-log participation, which act at once.
#pragma once

#include <wx/scrolwin.h>

#include <string>

class CTextCtrl;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxTextCtrl;

// The interval field's text as seconds: whole minutes from 1 to 1440 (the
// range loading accepts); false for any other text, which keeps the stored
// interval.
bool tParseBackupIntervalMinutes(const std::wstring& sText, int& nSeconds);

// COptionsGeneral is page 0 of the options dialog; Init fills it. It
// scrolls where the dialog is smaller than its controls need (a small
// screen), rather than squeezing them.
class COptionsGeneral : public wxScrolledWindow
{
public:
    explicit COptionsGeneral(wxWindow* pParent);
    void Init();

    CTextCtrl* m_pProjectFolder = nullptr;
    CTextCtrl* m_pBackupFolder = nullptr;
    wxChoice* m_pLanguage = nullptr;
    wxButton* m_pEditCatalog = nullptr;
    wxButton* m_pNewCatalog = nullptr;
    wxCheckBox* m_pParticipate = nullptr;
    // While set the text handlers ignore their events.
    bool m_bUpdating = false;

    void OnProjectFolderText(wxCommandEvent& event);
    void OnBackupFolderText(wxCommandEvent& event);
    void OnBrowseProjectFolder(wxCommandEvent& event);
    void OnBrowseBackupFolder(wxCommandEvent& event);
    void OnAutoBackup(wxCommandEvent& event);
    void OnAutoBackupInterval(wxCommandEvent& event);
    void OnLanguage(wxCommandEvent& event);
    void OnEditCatalog(wxCommandEvent& event);
    void OnNewCatalog(wxCommandEvent& event);
    void OnParticipate(wxCommandEvent& event);

private:
    void BrowseFolder(std::wstring& sFolder, CTextCtrl* pField);
    void OpenEditorAndClose(bool bNew);

    wxDECLARE_EVENT_TABLE();
};
