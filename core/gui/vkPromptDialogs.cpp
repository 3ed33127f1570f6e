// The dialogs of the prompt layer: message boxes, file and folder choosers,
// the choice among texts, and the hook that hands modal dialogs to the
// dialog driver.
#include "gui/vkLibWindows.h"

#include "foundation/vkPrompt.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

namespace
{
// Every modal dialog of the process passes the toolkit's hook, also those
// that the library does not show itself.
class tcDriverHook : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* pDialog) override
    {
        tPromptDriveDialog(pDialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* pDialog) override { tPromptForgetDialog(pDialog); }
};

tcDriverHook& tHook()
{
    static tcDriverHook hook;
    return hook;
}

// SelectItemDialog is the modal dialog of tcSelectItem: one choice control
// and an Ok and a Cancel button.
class SelectItemDialog : public wxDialog
{
public:
    SelectItemDialog()
        : wxDialog(tPromptParentWindow(), wxID_ANY, wxString(L"Select"), wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE)
    {
    }

    void Build(const std::vector<std::string>& asChoices)
    {
        wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
        SetSizer(pSizer);
        wxArrayString asTexts;
        for (const std::string& s : asChoices)
            asTexts.Add(wxString(s.c_str(), wxConvLibc));
        m_pChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, asTexts);
        pSizer->Add(m_pChoice, 0, wxALL | wxEXPAND, 10);
        wxBoxSizer* pButtons = new wxBoxSizer(wxHORIZONTAL);
        pButtons->Add(new wxButton(this, wxID_OK, wxString(L"Ok")), 0, wxALL, 5);
        pButtons->Add(new wxButton(this, wxID_CANCEL, wxString(L"Cancel")), 0, wxALL, 5);
        pSizer->Add(pButtons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
        pSizer->Fit(this);
    }

    int GetSelectedIndex() const { return m_pChoice ? m_pChoice->GetSelection() : -1; }

private:
    wxChoice* m_pChoice = nullptr;
};
}

// A box asked for while a modal dialog is up belongs over that dialog: given
// the main window, the window manager may keep it under the dialog, out of
// the user's reach, and the program looks hung. Without a parent at all it
// may open anywhere, even behind the main window.
wxWindow* tPromptParentWindow()
{
    for (wxWindowList::compatibility_iterator it = wxTopLevelWindows.GetLast(); it; it = it->GetPrevious())
    {
        auto* pDialog = dynamic_cast<wxDialog*>(it->GetData());
        if (pDialog && pDialog->IsModal() && pDialog->IsShown() && !pDialog->IsBeingDeleted())
            return pDialog;
    }
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

int tShowMessageDialog(const std::wstring& sText, const std::wstring& sTitle, long nStyle)
{
    wxMessageDialog dlg(tPromptParentWindow(), wxString(sText), wxString(sTitle), nStyle);
    return dlg.ShowModal();
}

int tShowFileDialog(const tsPromptFileRequest& request, std::vector<std::wstring>& aPaths)
{
    if (request.eKind == tePromptFileKind::Folder)
    {
        wxDirDialog dlg(tPromptParentWindow(), request.sTitle, request.sDefaultFolder,
                        wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER);
        const int nRet = dlg.ShowModal();
        if (nRet == wxID_OK)
            aPaths.push_back(dlg.GetPath().ToStdWstring());
        return nRet;
    }
    long nStyle = wxFD_OPEN;
    if (request.eKind == tePromptFileKind::Save)
        nStyle = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    else if (request.eKind == tePromptFileKind::OpenMulti)
        nStyle = wxFD_OPEN | wxFD_MULTIPLE;
    wxFileDialog dlg(tPromptParentWindow(), request.sTitle, request.sDefaultFolder, request.sDefaultFile,
                     request.sWildcard, nStyle);
    const int nRet = dlg.ShowModal();
    if (nRet != wxID_OK)
        return nRet;
    if (request.eKind == tePromptFileKind::OpenMulti)
    {
        wxArrayString asPaths;
        dlg.GetPaths(asPaths);
        for (const wxString& s : asPaths)
            aPaths.push_back(s.ToStdWstring());
    }
    else
        aPaths.push_back(dlg.GetPath().ToStdWstring());
    return nRet;
}

void tWatchModalDialogs(bool bWatch)
{
    if (bWatch)
        tHook().Register();
    else
        tHook().Unregister();
}

int tShowSelectItemDialog(const std::vector<std::string>& asChoices)
{
    SelectItemDialog dialog;
    dialog.Build(asChoices);
    if (dialog.ShowModal() != wxID_OK)
        return -1;
    return dialog.GetSelectedIndex();
}
