#include "options/vkDlgSelectDirectory.h"

#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkLocalisation.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

wxBEGIN_EVENT_TABLE(CDlgSelectDirectory, wxDialog)
    EVT_BUTTON(ID_SELECTDIRECTORY_BROWSE, CDlgSelectDirectory::OnBrowse)
    EVT_TEXT(ID_SELECTDIRECTORY_PATH, CDlgSelectDirectory::OnDirectoryChange)
wxEND_EVENT_TABLE()

CDlgSelectDirectory::CDlgSelectDirectory(wxWindow* pParent, const std::vector<std::wstring>& asFileTypes,
                                         const std::wstring& sInitialFolder)
    : wxDialog(pParent, wxID_ANY, tLocText("DLG_CHOOSE_A_FOLDER"), wxDefaultPosition, wxSize(500, 200),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    vkLog(L"CDlgSelectDirectory");
    auto* pLeft = new wxBoxSizer(wxVERTICAL);
    m_pPath = new wxTextCtrl(this, ID_SELECTDIRECTORY_PATH, wxString(), wxDefaultPosition, wxSize(300, -1));
    pLeft->Add(m_pPath, 1, wxEXPAND | wxALL, 2);
    wxArrayString asTypes;
    for (const std::wstring& s : asFileTypes)
        asTypes.Add(s);
    m_pFileType = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, asTypes);
    if (!asTypes.empty())
        m_pFileType->SetSelection(0);
    pLeft->Add(m_pFileType, 0, wxEXPAND | wxLEFT | wxRIGHT, 2);

    auto* pRight = new wxBoxSizer(wxVERTICAL);
    pRight->Add(new wxButton(this, ID_SELECTDIRECTORY_BROWSE, tLocText("FILE_BROWSE")), 0, wxALIGN_CENTRE | wxALL,
                2);
    m_pRecursive = new wxCheckBox(this, wxID_ANY, tLocText("FOLDER_RECURSIVE"));
    m_pRecursive->SetValue(true);
    pRight->Add(m_pRecursive, 0, wxALIGN_CENTRE);

    auto* pTop = new wxBoxSizer(wxHORIZONTAL);
    pTop->Add(pLeft, 1, wxEXPAND);
    pTop->Add(pRight, 0);

    auto* pButtons = new wxBoxSizer(wxHORIZONTAL);
    m_pOK = new wxButton(this, wxID_OK, tLocText("DIALOG_OK"));
    m_pOK->Disable();
    pButtons->Add(m_pOK, 0, wxALIGN_CENTRE | wxALL, 2);
    pButtons->Add(new wxButton(this, wxID_CANCEL, tLocText("DIALOG_CANCEL")), 0, wxALIGN_CENTRE | wxALL, 2);

    auto* pMain = new wxBoxSizer(wxVERTICAL);
    pMain->Add(pTop, 0, wxEXPAND);
    pMain->AddStretchSpacer(1);
    pMain->Add(pButtons, 0, wxALIGN_CENTRE);
    SetSizer(pMain);
    Centre();
    // Runs OnDirectoryChange, which enables OK for an existing folder.
    m_pPath->SetValue(sInitialFolder);
}

CDlgSelectDirectory::~CDlgSelectDirectory() { vkLog(L"~CDlgSelectDirectory"); }

std::wstring CDlgSelectDirectory::GetPath() const { return m_pPath->GetValue().ToStdWstring(); }

std::wstring CDlgSelectDirectory::GetFileType() const { return m_pFileType->GetStringSelection().ToStdWstring(); }

bool CDlgSelectDirectory::IsRecursive() const { return m_pRecursive->GetValue(); }

void CDlgSelectDirectory::OnDirectoryChange(wxCommandEvent&)
{
    vkLog(L"OnDirectoryChange");
    const std::wstring sPath = GetPath();
    m_pOK->Enable(!sPath.empty() && tFolderExists(sPath));
}

void CDlgSelectDirectory::OnBrowse(wxCommandEvent&)
{
    vkLog(L"OnBrowse");
    const std::wstring sChosen = tDlgSelectFolder(GetPath());
    if (!sChosen.empty())
        m_pPath->SetValue(sChosen);
}
