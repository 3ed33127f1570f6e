/*
 * Lets the user manage the document's style sets, with a list on the left and the buttons beside
 * it. Each button handler checks m_nSelected against the set count again, changes the document,
 * brings the list row in line and calls tStyleSetsChanged. The row texts for added and moved sets
 * are read back from the document, so the document has to change first. m_nSelected follows the
 * list's selection events, and where no event can be expected the code sets it by hand and then
 * refreshes the buttons.
 */
#include "dtdeditor/DlgStyleSets.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "services/vkTextInput.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

namespace
{
std::wstring SetsLoc(const char* sKey)
{
    return g_LocEngine.FindTranslation(sKey);
}

// A missing document, set or name gives an empty string, so the row is still inserted and later
// rows keep their index.
wxString StyleSetNameAt(tcDocument* pDoc, int n)
{
    tcStyles* p = pDoc ? pDoc->GetStyleSet(n) : nullptr;
    const wchar_t* s = p ? p->GetName() : nullptr;
    return s ? wxString(s) : wxString();
}

// Offered as the name when the first set is created, and used again if the user empties the field
// and confirms.
const wchar_t* const s_sDefaultSetName = L"Default styles";
} // namespace

wxBEGIN_EVENT_TABLE(CDlgStyleSets, wxDialog)
    EVT_LIST_ITEM_SELECTED(ID_STYLESETS_LIST, CDlgStyleSets::OnListStyleSets)
    EVT_BUTTON(ID_STYLESETS_ADD, CDlgStyleSets::OnAddStyleSet)
    EVT_BUTTON(ID_STYLESETS_RENAME, CDlgStyleSets::OnRenStyleSet)
    EVT_BUTTON(ID_STYLESETS_DELETE, CDlgStyleSets::OnDelStyleSet)
    EVT_BUTTON(ID_STYLESETS_MOVEUP, CDlgStyleSets::OnStyleSetMoveU)
    EVT_BUTTON(ID_STYLESETS_MOVEDOWN, CDlgStyleSets::OnStyleSetMoveD)
wxEND_EVENT_TABLE()

CDlgStyleSets::CDlgStyleSets(tcDocument* pDoc, wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, SetsLoc("STYLESETS_TITLE"), wxDefaultPosition, wxSize(384, 288),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pDoc(pDoc)
{
    tcDebugInfo debug("CDlgStyleSets");
    m_pList = new wxListCtrl(this, ID_STYLESETS_LIST, wxDefaultPosition, wxDefaultSize,
                             wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pList->InsertColumn(0, SetsLoc("STYLESETS_LIST_HEADER"), wxLIST_FORMAT_LEFT, 230);
    wxString sAdd = SetsLoc("STYLESETS_CLONE");
    // With no sets there is nothing to clone, and the same button then creates a default set, so
    // its label names both uses.
    if (NumSets() == 0)
        sAdd += L" / Add New";
    m_pBtnAdd = new wxButton(this, ID_STYLESETS_ADD, sAdd);
    m_pBtnRename = new wxButton(this, ID_STYLESETS_RENAME, SetsLoc("STYLESETS_RENAME"));
    m_pBtnDelete = new wxButton(this, ID_STYLESETS_DELETE, SetsLoc("STYLESETS_DELETE"));
    m_pBtnMoveUp = new wxButton(this, ID_STYLESETS_MOVEUP, SetsLoc("STYLESETS_MOVE_UP"));
    m_pBtnMoveDown = new wxButton(this, ID_STYLESETS_MOVEDOWN, SetsLoc("STYLESETS_MOVE_DOWN"));

    wxBoxSizer* pButtons = new wxBoxSizer(wxVERTICAL);
    for (wxButton* p : {m_pBtnAdd, m_pBtnRename, m_pBtnDelete, m_pBtnMoveUp, m_pBtnMoveDown})
        pButtons->Add(p, 0, wxEXPAND | wxALL, 1);
    wxBoxSizer* pRow = new wxBoxSizer(wxHORIZONTAL);
    pRow->Add(m_pList, 1, wxEXPAND | wxALL, 1);
    pRow->Add(pButtons, 1, wxEXPAND | wxALL, 1);
    wxBoxSizer* pMain = new wxBoxSizer(wxVERTICAL);
    pMain->Add(pRow, 1, wxEXPAND | wxALL, 1);
    wxButton* pClose = new wxButton(this, wxID_OK, SetsLoc("DIALOG_CLOSE"));
    pClose->SetDefault();
    pMain->Add(pClose, 0, wxALIGN_CENTER | wxALL, 1);
    SetSizer(pMain);

    // Stays 0 even if the list is empty. Add is enabled for any index from 0 up, so this is what
    // lets the user create the first set.
    m_nSelected = 0;
    for (int i = 0; i < NumSets(); ++i)
        m_pList->InsertItem(i, StyleSetNameAt(m_pDoc, i));
    UpdateControlStates();
    if (NumSets() > 0)
        SelectRow(0);
}

// Asked from the document on each call and not cached, so the count is right straight after a set
// is added or deleted. Without a document it is 0.
int CDlgStyleSets::NumSets() const
{
    return m_pDoc ? m_pDoc->GetNumStyleSets() : 0;
}

void CDlgStyleSets::SelectRow(int nRow)
{
    const long nState = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    // Has to be read before SetItemState, which would make the answer true in every case.
    const bool bWasSelected = m_pList->GetItemState(nRow, wxLIST_STATE_SELECTED) != 0;
    m_pList->SetItemState(nRow, nState, nState);
    m_pList->EnsureVisible(nRow);
    // The toolkit reports no selection for a row that already was selected.
    if (bWasSelected)
    {
        m_nSelected = nRow;
        UpdateControlStates();
    }
}

void CDlgStyleSets::OnListStyleSets(wxListEvent& event)
{
    tcDebugInfo debug("OnListStyleSets");
    m_nSelected = static_cast<int>(event.GetIndex());
    vkLog(L"CDlgStyleSets::OnListStyleSets(%d)", m_nSelected);
    UpdateControlStates();
}

// Must run after a change of the selection or of the number of sets. With three sets, row 0 can
// only move down and row 2 only up, as 2 < 3 - 1 fails. Delete needs a second set, so that one is
// left.
void CDlgStyleSets::UpdateControlStates()
{
    tcDebugInfo debug("UpdateControlStates");
    const int s = m_nSelected, n = NumSets();
    m_pBtnAdd->Enable(s >= 0);
    m_pBtnRename->Enable(s >= 0);
    m_pBtnDelete->Enable(s >= 0 && n > 1);
    m_pBtnMoveUp->Enable(s > 0);
    m_pBtnMoveDown->Enable(s >= 0 && s < n - 1);
}

// Clones the selected set, or creates a default one if the document has none. Cancelling the name
// prompt ends it before anything has been built or changed.
void CDlgStyleSets::OnAddStyleSet(wxCommandEvent&)
{
    tcDebugInfo debug("OnAddStyleSet");
    // n is taken before the set is added, so further down it is the index of the new last row:
    // with three sets, the new one is at index 3. This relies on AddStyleSet appending.
    const int s = m_nSelected, n = NumSets();
    if (s < 0 || !m_pDoc)
        return;
    tcStyles* pNew = nullptr;
    if (n > 0)
    {
        // A selection beyond the list (kept from a deleted row) clones nothing.
        tcStyles* pSource = s < n ? m_pDoc->GetStyleSet(s) : nullptr;
        if (!pSource)
            return;
        std::wstring sName;
        if (!vkGetTextFromUser(sName, SetsLoc("STYLESETS_ENTER_NAME"), SetsLoc("STYLESETS_ENTER_NAME_TITLE"),
                               StyleSetNameAt(m_pDoc, s).ToStdWstring(), this))
            return;
        pNew = tCloneStyleSet(pSource, wxString(sName));
    }
    else
    {
        std::wstring sName;
        if (!vkGetTextFromUser(sName, SetsLoc("STYLESETS_ENTER_NAME"), SetsLoc("STYLESETS_ENTER_NAME_TITLE"),
                               s_sDefaultSetName, this))
            return;
        // An empty name falls back to the default one. The set is filled before it joins the
        // document, so it is complete when it is announced.
        pNew = new tcStyles(sName.empty() ? s_sDefaultSetName : sName.c_str());
        tCreateDefaultStyles(m_pDoc, pNew);
    }
    if (!pNew)
        return;
    // The set joins the document before the notices go out and before the row is inserted, because
    // StyleSetNameAt reads the row's text from there. The dialog keeps no pointer to it.
    m_pDoc->AddStyleSet(pNew);
    Evt_StyleSetAdded.Trigger(this, pNew);
    tStyleSetsChanged(m_pDoc, true, true);
    m_pList->InsertItem(n, StyleSetNameAt(m_pDoc, n));
    SelectRow(n);
}

void CDlgStyleSets::OnRenStyleSet(wxCommandEvent&)
{
    tcDebugInfo debug("OnRenStyleSet");
    const int s = m_nSelected;
    // The button is enabled for any index from 0 up, so this check is what stops a rename in an
    // empty document, where the index is 0 and the count is 0 too.
    if (s < 0 || s >= NumSets())
        return;
    std::wstring sName;
    if (!vkGetTextFromUser(sName, SetsLoc("STYLESETS_RENAME_ENTER_NAME"), SetsLoc("STYLESETS_RENAME_ENTER_NAME_TITLE"),
                           StyleSetNameAt(m_pDoc, s).ToStdWstring(), this))
        return;
    m_pDoc->GetStyleSet(s)->RenameStyleSet(sName.c_str());
    m_pList->SetItemText(s, sName);
    tStyleSetsChanged(m_pDoc, true, true);
}

void CDlgStyleSets::OnDelStyleSet(wxCommandEvent&)
{
    tcDebugInfo debug("OnDelStyleSet");
    const int s = m_nSelected, n = NumSets();
    if (s < 0 || s >= n || n <= 1)
        return;
    // Any answer but Yes keeps the set, and No is the preselected button.
    if (tPromptMessageBox(SetsLoc("STYLESETS_DELETE_ARE_YOU_SURE"), SetsLoc("MESSAGETITLE_CONFIRM"),
                          wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, wxNO) != wxYES)
        return;
    m_pDoc->DeleteStyleSet(s);
    m_pList->DeleteItem(s);
    // The document decides which set is current after the deletion, and the list follows it. If
    // that index lies outside the list, no row is selected and the buttons are set from the index
    // alone.
    const int nCurrent = m_pDoc->GetCurrentStyleSet();
    m_nSelected = nCurrent;
    if (nCurrent >= 0 && nCurrent < NumSets())
        SelectRow(nCurrent);
    UpdateControlStates();
    tStyleSetsChanged(m_pDoc, true, true);
}

// Leaves the selected row alone and moves its upper neighbour below it, so the selection and focus
// travel along. With A, B, C and B selected, the document becomes B, A, C; row 0 (A) is deleted
// and A is inserted again as row 1. B is now row 0 and still selected.
void CDlgStyleSets::OnStyleSetMoveU(wxCommandEvent&)
{
    tcDebugInfo debug("OnStyleSetMoveU");
    int s = m_nSelected;
    if (s <= 0 || s >= NumSets())
        return;
    m_pDoc->SwopStyleSets(s - 1, s);
    s = s - 1;
    // The selected item only slides to another index, so no selection event can be relied on to
    // update this.
    m_nSelected = s;
    m_pList->DeleteItem(s);
    m_pList->InsertItem(s + 1, StyleSetNameAt(m_pDoc, s + 1));
    m_pList->EnsureVisible(s);
    // Scrolls one row further, so the user can see what the set would pass on the next move.
    if (s > 0)
        m_pList->EnsureVisible(s - 1);
    tStyleSetsChanged(m_pDoc, true, true);
    UpdateControlStates();
}

// The mirror image of OnStyleSetMoveU: the lower neighbour is moved above the selected row. With
// A, B, C and B selected, row 2 (C) is deleted and inserted again as row 1, which gives A, C, B
// with B still selected on row 2.
void CDlgStyleSets::OnStyleSetMoveD(wxCommandEvent&)
{
    tcDebugInfo debug("OnStyleSetMoveD");
    int s = m_nSelected;
    if (s < 0 || s >= NumSets() - 1)
        return;
    m_pDoc->SwopStyleSets(s, s + 1);
    s = s + 1;
    m_nSelected = s;
    m_pList->DeleteItem(s);
    m_pList->InsertItem(s - 1, StyleSetNameAt(m_pDoc, s - 1));
    m_pList->EnsureVisible(s);
    tStyleSetsChanged(m_pDoc, true, true);
    UpdateControlStates();
}
