// The folder chooser: a folder typed or browsed for, one of the caller's
// file types, and whether sub-folders are included.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxTextCtrl;

// Window identifiers of the Browse button and the path box.
enum
{
    ID_SELECTDIRECTORY_BROWSE = 19099,
    ID_SELECTDIRECTORY_PATH = 19100
};

// CDlgSelectDirectory is shown modally by its caller, which reads the three
// results after OK. OK can only be pressed while the path names an existing
// folder. The file-type entries have no meaning to the dialog.
class CDlgSelectDirectory : public wxDialog
{
public:
    CDlgSelectDirectory(wxWindow* pParent, const std::vector<std::wstring>& asFileTypes,
                        const std::wstring& sInitialFolder);
    ~CDlgSelectDirectory() override;

    // The text of the path box.
    std::wstring GetPath() const;
    // The text of the chosen file-type entry; empty without entries.
    std::wstring GetFileType() const;
    // Whether sub-folders are included.
    bool IsRecursive() const;

    void OnBrowse(wxCommandEvent& event);
    void OnDirectoryChange(wxCommandEvent& event);

    wxButton* m_pOK = nullptr;
    wxTextCtrl* m_pPath = nullptr;
    wxChoice* m_pFileType = nullptr;
    wxCheckBox* m_pRecursive = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};
