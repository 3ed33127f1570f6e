/*
 * Lets the user edit the letters of a tcSortTable's passes in two linked lists. Rows mirror the
 * data: row i on the left is pass i, row i on the right is letter i of the selected pass. A
 * handler changes the pass first, then the rows it touched, because rows are written from the
 * pass; m_nSelectedTable and m_nSelectedLetter carry the selection between handlers. Selecting a
 * pass refills the letters, selects the first one and so sets the buttons. Letter texts are asked
 * for through the prompt layer, which is handed CTextEntryDialog as its real prompt.
 */
#include "gui/vkSortTableConfig.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkLocalisation.h"
#include "gui/vkLibWindows.h"
#include "languages/vkSortTable.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace
{
// Entries typed one a line; Windows line ends count as plain ones and every
// piece between line feeds is an entry, empty ones too.
std::vector<std::wstring> tSplitEntries(std::wstring s)
{
    // Must come before the split, or each entry typed with Windows line ends would keep a carriage
    // return: "a\r\nb" becomes "a\nb" and then "a" and "b".
    tStrReplaceW(s, L"\r\n", L"\n", true);
    std::vector<std::wstring> as;
    tcStrTok::StrTokFast(s.c_str(), as, L'\n');
    return as;
}

// Asks for a letter and its entries: the prompt layer's answerer in tests,
// the real prompt with a user, nothing without one.
bool tAskLetter(wxWindow* pParent, const wxString& sMessage, const wxString& sCaption,
                const std::vector<wxString>& asLabels, std::vector<std::wstring>& asTexts)
{
    std::vector<std::wstring> asLabelsW;
    for (const wxString& s : asLabels)
        asLabelsW.push_back(s.ToStdWstring());
    // The lambda captures its surroundings by reference, so it may run only while this call lasts.
    // It takes the start texts in asOut and puts the answers back in the same vector.
    return tPromptTextEntry(sMessage.ToStdWstring(), sCaption.ToStdWstring(), asLabelsW, asTexts,
                            [&](std::vector<std::wstring>& asOut) {
                                std::vector<wxString> asIn(asOut.begin(), asOut.end());
                                CTextEntryDialog dlg(pParent, sMessage, sCaption, asLabels, asIn);
                                // A cancelled dialog returns before asOut is written, so the start
                                // texts stay as they were.
                                if (dlg.ShowModal() != wxID_OK)
                                    return false;
                                // The assign gives asOut one element for each field, so the loop
                                // can index both vectors alike.
                                asOut.assign(dlg.m_asText.begin(), dlg.m_asText.end());
                                for (size_t i = 0; i < asOut.size(); ++i)
                                    asOut[i] = dlg.m_asText[i].ToStdWstring();
                                return true;
                            });
}
}

// ---------------------------------------------------------------------------
// CTextEntryDialog

wxIMPLEMENT_DYNAMIC_CLASS(CTextEntryDialog, wxDialog);

// OK goes to OnOK, which must fetch the texts before the dialog closes. Cancel has no entry and
// falls to wxDialog's own handling, which ends the modal loop with wxID_CANCEL.
wxBEGIN_EVENT_TABLE(CTextEntryDialog, wxDialog)
    EVT_BUTTON(wxID_OK, CTextEntryDialog::OnOK)
wxEND_EVENT_TABLE()

CTextEntryDialog::CTextEntryDialog(wxWindow* pParent, const wxString& sMessage, const wxString& sCaption,
                                   const std::vector<wxString>& asLabel, const std::vector<wxString>& asText)
    : wxDialog(pParent, wxID_ANY, sCaption), m_asLabel(asLabel), m_asText(asText)
{
    // The loop below counts the labels and reads the text of the same index, so both vectors must
    // have the same length.
    if (m_asLabel.size() != m_asText.size())
        tAssert("vkSortTable", __LINE__, "m_asLabel.size() == m_asText.size()");
    wxBusyCursor busy;
    wxBoxSizer* pTop = new wxBoxSizer(wxVERTICAL);
    pTop->Add(CreateTextSizer(sMessage), 0, wxALL, 10);
    pTop->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    for (size_t i = 0; i < m_asLabel.size(); ++i)
    {
        // Fields get consecutive ids in label order: the first is 10299, the second 10300.
        const int nId = ID_TEXTENTRY_FIRST + int(i);
        pTop->Add(new wxStaticText(this, wxID_ANY, m_asLabel[i]), 0, wxLEFT | wxRIGHT | wxTOP, 10);
        // The second field holds the entries, one a line.
        const bool bMulti = nId == ID_TEXTENTRY_FIRST + 1;
        // The multi-line field starts 400 pixels high and, with proportion 1, takes the spare
        // height when the dialog grows; single-line fields keep their height.
        wxTextCtrl* pText = new wxTextCtrl(this, nId, m_asText[i], wxDefaultPosition,
                                           bMulti ? wxSize(-1, 400) : wxDefaultSize,
                                           bMulti ? wxTE_MULTILINE : 0);
        // Kept in label order, so index i names the same field here, in m_asLabel and in m_asText.
        // The dialog owns the controls as their parent; these pointers are for reading them.
        m_apText.push_back(pText);
        pTop->Add(pText, bMulti ? 1 : 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    }
    pTop->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 10);
    wxBoxSizer* pButtons = new wxBoxSizer(wxHORIZONTAL);
    wxButton* pOK = new wxButton(this, wxID_OK, tLocText("DIALOG_OK"));
    pOK->SetDefault();
    pButtons->Add(pOK, 0, wxRIGHT, 10);
    pButtons->Add(new wxButton(this, wxID_CANCEL, tLocText("DIALOG_CANCEL")));
    pTop->Add(pButtons, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    // Fitting comes before centring, since the centre position depends on the final size.
    SetSizerAndFit(pTop);
    Centre();
}

void CTextEntryDialog::OnOK(wxCommandEvent&)
{
    // The values are copied while the dialog is still modal, so a caller finds them in m_asText
    // once ShowModal returns. After Cancel m_asText still holds the start texts.
    for (size_t i = 0; i < m_apText.size(); ++i)
        m_asText[i] = m_apText[i]->GetValue();
    EndModal(wxID_OK);
}

// ---------------------------------------------------------------------------
// CSortTableConfig

wxBEGIN_EVENT_TABLE(CSortTableConfig, wxPanel)
    EVT_LIST_ITEM_SELECTED(ID_SORTTABLE_TABLES, CSortTableConfig::OnListTables)
    EVT_LIST_ITEM_SELECTED(ID_SORTTABLE_CHARACTERS, CSortTableConfig::OnListCharacters)
    EVT_BUTTON(ID_SORTTABLE_ADD, CSortTableConfig::OnAdd)
    EVT_BUTTON(ID_SORTTABLE_EDIT, CSortTableConfig::OnEdit)
    EVT_BUTTON(ID_SORTTABLE_DELETE, CSortTableConfig::OnDel)
    EVT_BUTTON(ID_SORTTABLE_MOVEUP, CSortTableConfig::OnMoveUp)
    EVT_BUTTON(ID_SORTTABLE_MOVEDN, CSortTableConfig::OnMoveDn)
wxEND_EVENT_TABLE()

CSortTableConfig::CSortTableConfig(wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
    vkLog(L"CSortTableConfig");
}

CSortTableConfig::~CSortTableConfig() { vkLog(L"~CSortTableConfig"); }

// Builds the controls and fills the lists; the constructor leaves the panel empty. Call it once,
// as a second call would create another set of controls. The pointer is kept and edited through,
// not copied, so the sort must outlive the panel's use; null is allowed and gives empty lists.
void CSortTableConfig::Init(tcSortTable* pSort)
{
    m_pSort = pSort;
    m_pListTables = new wxListCtrl(this, ID_SORTTABLE_TABLES, wxDefaultPosition, wxSize(300, 100),
                                   wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pListTables->InsertColumn(0, tLocText("SORTTABLE_PASS"), wxLIST_FORMAT_LEFT, 50);
    m_pListTables->InsertColumn(1, tLocText("SORTTABLE_DESCRIPTION"), wxLIST_FORMAT_LEFT, 450);
    m_pListCharacters = new wxListCtrl(this, ID_SORTTABLE_CHARACTERS, wxDefaultPosition, wxDefaultSize,
                                       wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pListCharacters->InsertColumn(0, tLocText("SORTTABLE_LETTER"), wxLIST_FORMAT_LEFT, 40);
    m_pListCharacters->InsertColumn(1, tLocText("SORTTABLE_CHARACTERS"), wxLIST_FORMAT_LEFT, 360);
    // A double click or Enter on a letter does the same as the Edit button. OnEdit works from
    // m_nSelectedLetter and ignores its event, so a blank one will do.
    m_pListCharacters->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
        wxCommandEvent e;
        OnEdit(e);
    });

    wxBoxSizer* pButtons = new wxBoxSizer(wxVERTICAL);
    // Each call appends below the previous button, so the order of the calls is the order on
    // screen.
    auto tAddButton = [&](int nId, const char* sKey) {
        wxButton* p = new wxButton(this, nId, tLocText(sKey));
        pButtons->Add(p, 0, wxEXPAND | wxBOTTOM, 5);
        return p;
    };
    m_pAdd = tAddButton(ID_SORTTABLE_ADD, "SORTTABLE_ADD");
    m_pEdit = tAddButton(ID_SORTTABLE_EDIT, "SORTTABLE_EDIT");
    m_pDel = tAddButton(ID_SORTTABLE_DELETE, "SORTTABLE_DELETE");
    m_pMoveUp = tAddButton(ID_SORTTABLE_MOVEUP, "SORTTABLE_MOVE_UP");
    m_pMoveDn = tAddButton(ID_SORTTABLE_MOVEDN, "SORTTABLE_MOVE_DOWN");

    wxBoxSizer* pRow = new wxBoxSizer(wxHORIZONTAL);
    pRow->Add(m_pListTables, 0, wxEXPAND | wxALL, 5);
    pRow->Add(m_pListCharacters, 1, wxEXPAND | wxALL, 5);
    pRow->Add(pButtons, 0, wxALL, 5);
    SetSizer(pRow);

    // Without a sort the controls still exist, and the button handlers return at once because they
    // test m_pSort themselves.
    if (!m_pSort)
        return;
    for (size_t i = 0; i < m_pSort->m_aPasses.size(); ++i)
    {
        // The pass number is shown counting from 1, while the row index stays the index into
        // m_aPasses: pass 0 is in row 0 and reads "1".
        const long nRow = m_pListTables->InsertItem(long(i), wxString::Format("%d", int(i + 1)));
        m_pListTables->SetItem(nRow, 1, m_pSort->m_aPasses[i].m_sDescription);
    }
    if (m_pListTables->GetItemCount() > 0)
    {
        // Where the port does send the event, OnListTables has already moved m_nSelectedTable from
        // -1 to 0 when it is tested below, and the letters are not filled twice.
        m_pListTables->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                    wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        // Selecting by program sends no event on every port: run the
        // handler's work here so the letters are there at once.
        if (m_nSelectedTable != 0)
        {
            wxListEvent e;
            e.m_itemIndex = 0;
            OnListTables(e);
        }
    }
    else
        UpdateButtonStates();
}

void CSortTableConfig::OnListTables(wxListEvent& event)
{
    tcDebugInfo debug("OnListTables");
    // Stored first, because UpdateListCharacters picks the pass by this index.
    m_nSelectedTable = int(event.GetIndex());
    UpdateListCharacters();
    // UpdateListCharacters reaches the buttons only by selecting a letter. For a pass without
    // letters this call is what turns Edit, Delete and the moves off.
    UpdateButtonStates();
}

// Writes one row from the letter of the same index in the selected pass, either as a new row or
// over an existing one. Neither index is checked here, so callers must have a valid pass selected
// and must have changed m_aLetters beforehand.
void CSortTableConfig::SetLetterRow(long nRow, bool bInsert)
{
    const tcSortTable::SLetter& letter = m_pSort->m_aPasses[size_t(m_nSelectedTable)].m_aLetters[size_t(nRow)];
    if (bInsert)
        m_pListCharacters->InsertItem(nRow, letter.m_sName);
    else
        m_pListCharacters->SetItem(nRow, 0, letter.m_sName);
    // The commas are for display: entries "e", "E" and "é" show as "e,E,é". OnEdit reads the
    // entries from the pass and not from this text, so an entry that contains a comma is not
    // split.
    m_pListCharacters->SetItem(nRow, 1, tStrJoin(letter.m_asEntries, L","));
}

// Selects a letter row and runs what its selection event does.
void CSortTableConfig::SelectLetterRow(long nRow)
{
    // OnDel passes -1 after removing the last remaining letter; there is no row to select then.
    if (nRow < 0)
        return;
    m_pListCharacters->SetItemState(nRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                    wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // Set by hand because the list may not report a selection made by program. If it does,
    // OnListCharacters stores the same number.
    m_nSelectedLetter = int(nRow);
    UpdateButtonStates();
}

void CSortTableConfig::UpdateListCharacters()
{
    tcDebugInfo debug("UpdateListCharacters");
    // The old index belongs to the letters shown before and must not survive into the new list,
    // least of all when the pass is empty.
    m_nSelectedLetter = -1;
    m_pListCharacters->DeleteAllItems();
    if (!m_pSort || m_nSelectedTable < 0 || size_t(m_nSelectedTable) >= m_pSort->m_aPasses.size())
        return;
    const auto& aLetters = m_pSort->m_aPasses[size_t(m_nSelectedTable)].m_aLetters;
    // Rows are inserted in ascending order, which keeps each row number equal to the letter's
    // index.
    for (size_t i = 0; i < aLetters.size(); ++i)
        SetLetterRow(long(i), true);
    if (!aLetters.empty())
        SelectLetterRow(0);
}

// Follows the user's selection. Deselection is not handled, so after a click on empty space the
// buttons still act on the letter last selected.
void CSortTableConfig::OnListCharacters(wxListEvent& event)
{
    tcDebugInfo debug("OnListCharacters");
    m_nSelectedLetter = int(event.GetIndex());
    UpdateButtonStates();
}

void CSortTableConfig::UpdateButtonStates()
{
    tcDebugInfo debug("UpdateButtonStates");
    // Init creates the lists before the buttons, so a list event could come while there are none.
    // The five buttons are made together, and the first stands for them all.
    if (!m_pAdd)
        return;
    // The count comes from the list and not from the pass, so handlers must bring the rows up to
    // date before they call this.
    const int nLetters = m_pListCharacters ? m_pListCharacters->GetItemCount() : 0;
    m_pAdd->Enable(true);
    m_pEdit->Enable(m_nSelectedLetter >= 0);
    m_pDel->Enable(m_nSelectedLetter >= 0);
    // The first letter cannot go up nor the last one down. With three letters, index 0 enables
    // only the down button, index 1 both, and index 2 only the up button, since 2 < 3 - 1 is
    // false.
    m_pMoveUp->Enable(m_nSelectedLetter > 0);
    m_pMoveDn->Enable(m_nSelectedTable >= 0 && m_nSelectedLetter >= 0 && m_nSelectedLetter < nLetters - 1);
}

void CSortTableConfig::OnAdd(wxCommandEvent&)
{
    tcDebugInfo debug("OnAdd");
    if (!m_pSort || m_nSelectedTable < 0)
        return;
    std::vector<std::wstring> asTexts(2);
    // Nothing is added on Cancel or without a letter name; an empty list of entries is accepted.
    // The size is tested before asTexts[0] is read, as the answer need not come from the dialog
    // with its two fields.
    if (!tAskLetter(this, tLocText("SORTTABLE_ADD_LETTER"), tLocText("SORTTABLE_ADD_LETTER_TITLE"),
                    {wxString(L"Letter, e.g. \"e\":"),
                     wxString(L"Characters that are considered to belong to this letter, e.g. "
                              L"\"EeËëÉé\":")},
                    asTexts) ||
        asTexts.size() < 2 || asTexts[0].empty())
        return;
    auto& pass = m_pSort->m_aPasses[size_t(m_nSelectedTable)];
    // The new letter goes right behind the selected one, or to the end when none is selected: with
    // letter 2 selected it becomes number 3, and with no selection among five letters number 5.
    const unsigned nPosition =
        m_nSelectedLetter >= 0 ? unsigned(m_nSelectedLetter + 1) : unsigned(pass.m_aLetters.size());
    InsertLetter(pass, nPosition, asTexts[0], tSplitEntries(asTexts[1]));
    // The row can be written only after InsertLetter, because SetLetterRow reads the letter at
    // nPosition from the pass.
    SetLetterRow(long(nPosition), true);
    SelectLetterRow(long(nPosition));
}

void CSortTableConfig::OnEdit(wxCommandEvent&)
{
    tcDebugInfo debug("OnEdit");
    if (!m_pSort || m_nSelectedTable < 0 || m_nSelectedLetter < 0)
        return;
    auto& pass = m_pSort->m_aPasses[size_t(m_nSelectedTable)];
    if (size_t(m_nSelectedLetter) >= pass.m_aLetters.size())
        return;
    tcSortTable::SLetter& letter = pass.m_aLetters[size_t(m_nSelectedLetter)];
    // One entry a line, the form that tSplitEntries takes apart again: "e" and "E" are offered as
    // "e\nE".
    std::vector<std::wstring> asTexts{letter.m_sName, tStrJoin(letter.m_asEntries, L"\n")};
    if (!tAskLetter(this, tLocText("SORTTABLE_EDIT_HELP"), tLocText("SORTTABLE_EDIT_TITLE"),
                    {tLocText("SORTTABLE_EDIT_LETTER"), tLocText("SORTTABLE_EDIT_CHARACTERS")}, asTexts) ||
        asTexts.size() < 2 || asTexts[0].empty())
        return;
    letter.m_sName = asTexts[0];
    letter.m_asEntries = tSplitEntries(asTexts[1]);
    // The letter was changed directly and not through a helper as in the other handlers, so the
    // pass's cached info has to be refreshed here.
    pass.UpdateCachedInfo();
    // Overwriting the row instead of replacing it keeps it selected.
    SetLetterRow(m_nSelectedLetter, false);
}

void CSortTableConfig::OnDel(wxCommandEvent&)
{
    tcDebugInfo debug("OnDel");
    if (!m_pSort || m_nSelectedTable < 0 || m_nSelectedLetter < 0)
        return;
    auto& pass = m_pSort->m_aPasses[size_t(m_nSelectedTable)];
    if (size_t(m_nSelectedLetter) >= pass.m_aLetters.size())
        return;
    DeleteLetter(pass, unsigned(m_nSelectedLetter));
    m_pListCharacters->DeleteItem(m_nSelectedLetter);
    // The index now names the letter that moved up into the gap. It steps back only when the last
    // row was deleted: removing index 2 of three letters gives 1, and removing the only letter
    // gives -1.
    if (m_nSelectedLetter >= int(pass.m_aLetters.size()))
        --m_nSelectedLetter;
    SelectLetterRow(m_nSelectedLetter);
    // SelectLetterRow does nothing for -1, so the buttons are updated here for a pass that has
    // become empty.
    UpdateButtonStates();
}

void CSortTableConfig::OnMoveUp(wxCommandEvent&)
{
    tcDebugInfo debug("OnMoveUp");
    if (!m_pSort || m_nSelectedTable < 0 || m_nSelectedLetter <= 0)
        return;
    auto& pass = m_pSort->m_aPasses[size_t(m_nSelectedTable)];
    if (size_t(m_nSelectedLetter) >= pass.m_aLetters.size())
        return;
    const long nRow = m_nSelectedLetter;
    // Swapped in the pass first, so that SetLetterRow below finds the neighbour at its new index.
    SwapLetters(pass, unsigned(nRow), unsigned(nRow - 1));
    // The row above moves below, so the selected row travels with its letter.
    m_pListCharacters->DeleteItem(nRow - 1);
    // With A, B, C and C selected, the pass is now A, C, B. Deleting row 1 leaves A, C with C
    // still selected, and B is inserted as row 2.
    SetLetterRow(nRow, true);
    m_nSelectedLetter = int(nRow - 1);
    m_pListCharacters->EnsureVisible(m_nSelectedLetter);
    // Also brings the neighbour above into view, the one the next move would pass; row 0 has none.
    if (m_nSelectedLetter > 0)
        m_pListCharacters->EnsureVisible(m_nSelectedLetter - 1);
    UpdateButtonStates();
}

void CSortTableConfig::OnMoveDn(wxCommandEvent&)
{
    tcDebugInfo debug("OnMoveDn");
    if (!m_pSort || m_nSelectedTable < 0 || m_nSelectedLetter < 0)
        return;
    auto& pass = m_pSort->m_aPasses[size_t(m_nSelectedTable)];
    // Adding 1 on the left avoids subtracting from an unsigned size, which would wrap around for
    // an empty pass.
    if (size_t(m_nSelectedLetter) + 1 >= pass.m_aLetters.size())
        return;
    const long nRow = m_nSelectedLetter;
    SwapLetters(pass, unsigned(nRow), unsigned(nRow + 1));
    m_pListCharacters->DeleteItem(nRow + 1);
    // The mirror of OnMoveUp: with A, B, C and A selected, row 1 is deleted and B inserted as row
    // 0, which pushes the selected A down to row 1.
    SetLetterRow(nRow, true);
    m_nSelectedLetter = int(nRow + 1);
    m_pListCharacters->EnsureVisible(m_nSelectedLetter);
    UpdateButtonStates();
}

// ---------------------------------------------------------------------------
// CDlgConfigureSortTable

CDlgConfigureSortTable::CDlgConfigureSortTable(wxWindow* pParent, tcSortTable* pSort, const wxSize& size)
    : wxDialog(pParent, wxID_ANY, tLocText("SORTTABLE_TITLE"), wxDefaultPosition, size,
               wxRESIZE_BORDER | wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX),
      m_pSort(pSort)
{
    vkLog(L"CDlgConfigureSortTable");
    wxBoxSizer* pTop = new wxBoxSizer(wxVERTICAL);
    m_pPanel = new CSortTableConfig(this);
    m_pPanel->Init(pSort);
    pTop->Add(m_pPanel, 1, wxEXPAND | wxALL, 5);
    pTop->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    wxBoxSizer* pButtons = new wxBoxSizer(wxHORIZONTAL);
    // Neither button has a handler in this class; wxDialog's own handling of the two standard ids
    // ends the modal loop with the id pressed.
    wxButton* pOK = new wxButton(this, wxID_OK, tLocText("DIALOG_OK"));
    pOK->SetDefault();
    pButtons->Add(pOK, 0, wxRIGHT, 10);
    pButtons->Add(new wxButton(this, wxID_CANCEL, tLocText("DIALOG_CANCEL")));
    pTop->Add(pButtons, 0, wxALIGN_RIGHT | wxALL, 10);
    // Unlike SetSizerAndFit this keeps the size given to the constructor, so Layout has to place
    // the children within it.
    SetSizer(pTop);
    Layout();
    Centre();
}

CDlgConfigureSortTable::~CDlgConfigureSortTable() { vkLog(L"~CDlgConfigureSortTable"); }

// Runs the dialog on the caller's object itself. Edits take effect as they are made and Cancel
// does not undo them; the result just tells whether OK closed the dialog, so a caller that wants
// to drop changes must pass a copy.
bool tEditSortTable(tcSortTable& edited)
{
    // Five sixths of the display each way, so 1920 x 1080 gives 1600 x 900. The multiplication has
    // to come first, as 5 / 6 alone is 0 in whole numbers.
    const wxSize screen = wxGetDisplaySize();
    CDlgConfigureSortTable dlg(tPromptParentWindow(), &edited,
                               wxSize(screen.GetWidth() * 5 / 6, screen.GetHeight() * 5 / 6));
    return dlg.ShowModal() == wxID_OK;
}
