// The keyboard-shortcut page of the options dialog: the shortcuts of the
// working copy, their key and text, and the exchange through ".wqkeys"
// files.
#pragma once

#include <wx/panel.h>

#include <string>

class CKeyboardShortcutChooser;
class CTextCtrl;
class COptions;
class wxButton;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;

// The list's text for a shortcut: modifiers, then the key's name ("-" for
// no key, "<n>" for a code without a name).
std::wstring tShortcutKeyName(int nKeyCode, bool bControl, bool bAlt, bool bShift);

// Merges a ".wqkeys" file into the options' shortcuts. Shortcuts whose text
// runs a script ("$LUA$:") are listed to the user and merged only when the
// user agrees; without a user they are left out and logged. False, nothing
// changed, when the file cannot be read.
bool tMergeShortcutFile(COptions& options, const std::wstring& sPath);

// COptionsKeyboard is page 1 of the options dialog; Init fills it.
class COptionsKeyboard : public wxPanel
{
public:
    explicit COptionsKeyboard(wxWindow* pParent);
    void Init();

    // Rebuilds the rows from the working copy; drops the selection.
    void FillList();
    void UpdateProperties();
    std::wstring GetShortcutKeyName(int nIndex) const;

    void OnListItemSelected(wxListEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnLoad(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnShortcutKey(wxCommandEvent& event);
    void OnShortcutText(wxCommandEvent& event);

    wxListCtrl* m_pList = nullptr;
    wxButton* m_pAdd = nullptr;
    wxButton* m_pRemove = nullptr;
    wxButton* m_pLoad = nullptr;
    wxButton* m_pSave = nullptr;
    CKeyboardShortcutChooser* m_pKey = nullptr;
    CTextCtrl* m_pText = nullptr;
    // The selected entry; -1 for none.
    int m_nSelected = -1;

private:
    // Selects, focuses and shows the row; the properties follow.
    void SelectRow(int nRow);
    std::wstring Wildcard() const;

    wxDECLARE_EVENT_TABLE();
};
