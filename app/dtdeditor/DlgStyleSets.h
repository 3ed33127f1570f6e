// The dialog in which the user clones, creates, renames, deletes and
// reorders the document's style sets. GUI thread only.
#pragma once

#include <wx/dialog.h>

class tcDocument;
class wxButton;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;

enum : int
{
    ID_STYLESETS_LIST = 10599,
    ID_STYLESETS_ADD = 10600,
    ID_STYLESETS_RENAME = 10601,
    ID_STYLESETS_DELETE = 10602,
    ID_STYLESETS_MOVEUP = 10603,
    ID_STYLESETS_MOVEDOWN = 10604,
};

// CDlgStyleSets edits the document's list of style sets in place: every
// change goes into the document and is announced at once, so there is no
// cancel. Row i always shows style set i.
class CDlgStyleSets : public wxDialog
{
public:
    CDlgStyleSets(tcDocument* pDoc, wxWindow* pParent);

    void OnListStyleSets(wxListEvent& event);
    void OnAddStyleSet(wxCommandEvent& event);
    void OnRenStyleSet(wxCommandEvent& event);
    void OnDelStyleSet(wxCommandEvent& event);
    void OnStyleSetMoveU(wxCommandEvent& event);
    void OnStyleSetMoveD(wxCommandEvent& event);
    void UpdateControlStates();

    tcDocument* m_pDoc = nullptr;
    // The row last chosen; 0 when built.
    int m_nSelected = 0;
    wxListCtrl* m_pList = nullptr;
    wxButton* m_pBtnAdd = nullptr;
    wxButton* m_pBtnRename = nullptr;
    wxButton* m_pBtnDelete = nullptr;
    wxButton* m_pBtnMoveUp = nullptr;
    wxButton* m_pBtnMoveDown = nullptr;

private:
    int NumSets() const;
    void SelectRow(int nRow);

    wxDECLARE_EVENT_TABLE();
};
