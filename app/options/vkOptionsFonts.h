// The interface-font page of the options dialog: the face and size of each
// interface font item of the working copy.
#pragma once

#include <wx/panel.h>

class wxChoice;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;

// COptionsFonts is page 2 of the options dialog; Init fills it. Every
// change of a face or size sets g_bFontsChanged.
class COptionsFonts : public wxPanel
{
public:
    explicit COptionsFonts(wxWindow* pParent);
    void Init();

    // Ungrouped items first, then each group's heading and its items
    // indented; drops the selection.
    void FillList();
    void UpdateProperties();

    void OnListItemSelected(wxListEvent& event);
    void OnFontFace(wxCommandEvent& event);
    void OnFontSize(wxCommandEvent& event);

    wxChoice* m_pFace = nullptr;
    wxChoice* m_pSize = nullptr;
    // Rows carry the index of their item, -1 for a group heading.
    wxListCtrl* m_pList = nullptr;
    int m_nSelectedRow = -1;
    // The item of the selected row; -1 for none or a heading.
    int m_nSelected = -1;

private:
    wxDECLARE_EVENT_TABLE();
};
