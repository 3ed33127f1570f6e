/*
 * Runs a page with four linked controls: the attribute lists of a DTD, the items of the selected
 * list, its label sets, and the labels of the selected set. Selection flows downwards: choosing a
 * row stores its index in a member, and the controls that depend on it are emptied and filled from
 * the model. Commands take their target from these indices, change the model and then call
 * tDTDStructureHasChanged. Rows added to or removed from the model come back through OnEvent,
 * which updates the controls, so a command often finds its new row already shown. Init has to run
 * before the page can show anything.
 */
#include "dtdeditor/DlgDTD_Lists.h"

#include "dtdeditor/DlgDTD_ListFiles.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSchemaEdit.h"
#include "services/vkTextInput.h"
#include "services/vkUsageLog.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <functional>

namespace
{
// The events the page follows, in the order they are registered.
tcEvent* const s_apListsEvents[] = {&Evt_ListChanged,     &Evt_ListAdded,        &Evt_ListRemoved,
                                    &Evt_LabelSetAdded,   &Evt_LabelSetRemoved,  &Evt_LabelRemoved,
                                    &Evt_ListItemRemoved, &Evt_ListItemRenamed};

wxString ListsLoc(const char* sKey)
{
    return wxString(g_LocEngine.FindTranslation(sKey));
}

// A command's two log lines: the program log and the usage log.
void ListsLogCommand(const char* sName)
{
    vkLog(L"%ls", wxString(sName).wc_str());
    tLogUsage("func", sName);
}

// Through the prompt layer, so that scripted runs and runs without a user
// get their answer (No) too.
bool ListsConfirm(const char* sKey)
{
    // No is the default button, so a hasty Enter changes nothing, and an answer other than wxYES
    // counts as a refusal.
    return tPromptMessageBox(ListsLoc(sKey).ToStdWstring(), ListsLoc("MESSAGETITLE_CONFIRM").ToStdWstring(),
                             wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, wxNO) == wxYES;
}

// Turns a null text from the model into an empty string, so that callers can pass names and item
// texts straight to the controls.
wxString ListsText(const wchar_t* s)
{
    return wxString(s ? s : L"");
}

// A report list whose rows are read from the model when they are drawn, so
// that a list of many thousand items is shown without copying every text
// into the control.
class tcModelRows : public wxListCtrl
{
public:
    using tfText = std::function<wxString(long nRow, long nColumn)>;
    // With wxLC_VIRTUAL the control stores a row count and no texts. Rows therefore come and go
    // through SetItemCount, not through InsertItem, and a changed text needs a repaint only.
    tcModelRows(wxWindow* pParent, int nID, const wxSize& size, tfText fText)
        : wxListCtrl(pParent, nID, wxDefaultPosition, size, wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_VIRTUAL),
          m_fText(std::move(fText))
    {
    }
    wxString OnGetItemText(long nRow, long nColumn) const override { return m_fText(nRow, nColumn); }

private:
    // Called while the control paints, so it has to cope with a row number the model does not have
    // at that moment.
    tfText m_fText;
};

// Shows the rows of the IDs afresh, none selected.
void ListsSetRows(wxListCtrl* pRows, const std::vector<unsigned int>& aIDs)
{
    // Going through zero drops selection state tied to the old row numbers, which could otherwise
    // stay on the new rows. Of the IDs only their number matters here, since the texts come from
    // the callback.
    pRows->SetItemCount(0);
    pRows->SetItemCount(static_cast<long>(aIDs.size()));
    pRows->Refresh();
}
} // namespace

// Selection notices arrive for rows selected in code as well as for clicks. The refills depend on
// this: SelectRow sets the state of a row, and the handler bound here does the rest.
wxBEGIN_EVENT_TABLE(CLists, wxPanel)
    EVT_BUTTON(ID_LISTS_LIST_ADD, CLists::OnAddL)
    EVT_BUTTON(ID_LISTS_LIST_RENAME, CLists::OnRenL)
    EVT_BUTTON(ID_LISTS_LIST_REMOVE, CLists::OnRemL)
    EVT_BUTTON(ID_LISTS_LIST_UP, CLists::OnUpL)
    EVT_BUTTON(ID_LISTS_LIST_DOWN, CLists::OnDnL)
    EVT_BUTTON(ID_LISTS_ITEM_ADD, CLists::OnAddI)
    EVT_BUTTON(ID_LISTS_ITEM_RENAME, CLists::OnRenI)
    EVT_BUTTON(ID_LISTS_ITEM_REMOVE, CLists::OnRemI)
    EVT_BUTTON(ID_LISTS_ITEM_UP, CLists::OnUpI)
    EVT_BUTTON(ID_LISTS_ITEM_DOWN, CLists::OnDnI)
    EVT_BUTTON(ID_LISTS_ITEM_LOAD, CLists::OnLoadI)
    EVT_BUTTON(ID_LISTS_ITEM_SAVE, CLists::OnSaveI)
    EVT_BUTTON(ID_LISTS_ITEM_COPY, CLists::OnCommand)
    EVT_BUTTON(ID_LISTS_ITEM_COPY_IDS, CLists::OnCommand)
    EVT_BUTTON(ID_LISTS_ITEM_SORT, CLists::OnSortI)
    EVT_BUTTON(ID_LISTS_LABELSET_ADD, CLists::OnAddS)
    EVT_BUTTON(ID_LISTS_LABELSET_RENAME, CLists::OnRenS)
    EVT_BUTTON(ID_LISTS_LABELSET_REMOVE, CLists::OnRemS)
    EVT_BUTTON(ID_LISTS_LABEL_RENAME, CLists::OnRenB)
    EVT_BUTTON(ID_LISTS_LABEL_LOAD, CLists::OnCommand)
    EVT_BUTTON(ID_LISTS_LABEL_SAVE, CLists::OnCommand)
    EVT_BUTTON(ID_LISTS_LABEL_COPY, CLists::OnCommand)
    EVT_LIST_ITEM_SELECTED(ID_LISTS_LISTS, CLists::OnLists)
    EVT_LIST_ITEM_SELECTED(ID_LISTS_ITEMS, CLists::OnItems)
    EVT_LIST_ITEM_SELECTED(ID_LISTS_LABELSETS, CLists::OnLabelSets)
    EVT_LIST_ITEM_SELECTED(ID_LISTS_LABELS, CLists::OnLabels)
    EVT_LIST_ITEM_ACTIVATED(ID_LISTS_LABELS, CLists::OnActivateB)
    EVT_LIST_ITEM_ACTIVATED(ID_LISTS_ITEMS, CLists::OnActivateI)
wxEND_EVENT_TABLE()

CLists::CLists(wxWindow* pParent) : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
    // The handlers are registered before the controls exist. OnEvent drops what arrives while
    // m_pListLists is still null.
    for (tcEvent* pEvent : s_apListsEvents)
        pEvent->AddHandler(this, &CLists::OnEvent);
}

CLists::~CLists()
{
    // Without the removal an event would call into a destroyed page. The index is signed because
    // the loop counts down past zero, here from 7 to 0; with an unsigned index the test i >= 0
    // would never fail.
    for (int i = static_cast<int>(sizeof(s_apListsEvents) / sizeof(s_apListsEvents[0])) - 1; i >= 0; --i)
        s_apListsEvents[i]->RemoveHandler(this);
}

// Creates the controls, lays them out and fills them. Call it once per page, as each call creates
// a new set of controls. A null document leaves m_pDTD null, and the lists then stay empty.
void CLists::Init(tcDocument* pDoc)
{
    tcDebugInfo debug("CLists::Init");
    m_pDoc = pDoc;
    m_pDTD = pDoc ? pDoc->GetDTD() : nullptr;

    const long nStyle = wxLC_REPORT | wxLC_SINGLE_SEL;
    const wxSize size(220, -1);
    // This control and the one for label sets keep copies of their texts, so a rename has to set
    // the row text by hand. The item and label controls read theirs from the model.
    m_pListLists = new wxListCtrl(this, ID_LISTS_LISTS, wxDefaultPosition, size, nStyle);
    m_pListLists->InsertColumn(0, ListsLoc("DTD_LISTS_LISTS_LIST"), wxLIST_FORMAT_LEFT, 120);
    m_pListLists->InsertColumn(1, ListsLoc("DTD_LISTS_LISTS_INTERNAL_ID"), wxLIST_FORMAT_LEFT, 80);
    // The list is looked up at each call and not captured, so the same callback serves whichever
    // list is selected. A row beyond the model's items gives an empty text, which covers a paint
    // between a removal in the model and the new row count.
    m_pListItems = new tcModelRows(this, ID_LISTS_ITEMS, size, [this](long nRow, long nColumn) {
        tcAttrList* pList = GetSelectedList();
        if (!pList || nRow < 0 || static_cast<unsigned long>(nRow) >= pList->GetNumItems())
            return wxString();
        const unsigned int u = static_cast<unsigned int>(nRow);
        return nColumn == 0 ? ListsText(pList->GetItemText(u)) : wxString::Format("%u", pList->GetItemID(u));
    });
    m_pListItems->InsertColumn(0, ListsLoc("DTD_LISTS_LISTITEMS_ITEM"), wxLIST_FORMAT_LEFT, 120);
    m_pListItems->InsertColumn(1, ListsLoc("DTD_LISTS_LISTITEMS_INTERNAL_ID"), wxLIST_FORMAT_LEFT, 80);
    m_pListLabelSets = new wxListCtrl(this, ID_LISTS_LABELSETS, wxDefaultPosition, size, nStyle);
    m_pListLabelSets->InsertColumn(0, ListsLoc("DTD_LISTS_LABELSETS_LABELSET"), wxLIST_FORMAT_LEFT, 120);
    // One row number indexes both the label set and the list, so the two columns belong together
    // only while the labels stand in the same order as the items.
    m_pListLabels = new tcModelRows(this, ID_LISTS_LABELS, size, [this](long nRow, long nColumn) {
        tcLabelSet* pSet = GetSelectedLabelSet();
        tcAttrList* pList = GetSelectedList();
        if (!pSet || !pList || nRow < 0)
            return wxString();
        const unsigned int u = static_cast<unsigned int>(nRow);
        return nColumn == 0 ? ListsText(pSet->GetLabelByIndex(u)) : ListsText(pList->GetItemText(u));
    });
    m_pListLabels->InsertColumn(0, ListsLoc("DTD_LISTS_LABELS_LABEL"), wxLIST_FORMAT_LEFT, 120);
    m_pListLabels->InsertColumn(1, ListsLoc("DTD_LISTS_LISTITEMS_ITEM"), wxLIST_FORMAT_LEFT, 120);

    wxStaticText* pHeadingLists = new wxStaticText(this, wxID_ANY, ListsLoc("DTD_LISTS_LISTS"));
    m_pHeadingItems = new wxStaticText(this, wxID_ANY, ListsLoc("DTD_LISTS_LISTITEMS"));
    m_pHeadingLabelSets = new wxStaticText(this, wxID_ANY, ListsLoc("DTD_LISTS_LABELSETS"));
    m_pHeadingLabels = new wxStaticText(this, wxID_ANY, ListsLoc("DTD_LISTS_LABELS"));

    // A button has either a translation key or a fixed text. The fixed text wins and is shown as
    // it stands, which is why sKey may be null beside it.
    struct tsButton
    {
        int nID;
        const char* sKey;
        const wchar_t* sFixed;
    };
    // Stacks the buttons from top to bottom in the order given. They are children of the page,
    // which destroys them; m_apButtons merely keeps their pointers.
    auto makeGroup = [this](std::initializer_list<tsButton> aButtons) {
        wxBoxSizer* pGroup = new wxBoxSizer(wxVERTICAL);
        for (const tsButton& b : aButtons)
        {
            wxButton* pButton = new wxButton(this, b.nID, b.sFixed ? wxString(b.sFixed) : ListsLoc(b.sKey));
            m_apButtons.push_back(pButton);
            pGroup->Add(pButton, 0, wxEXPAND | wxALL, 1);
        }
        return pGroup;
    };
    wxBoxSizer* pListButtons = makeGroup({{ID_LISTS_LIST_ADD, "DTD_LISTS_LISTS_ADD", nullptr},
                                          {ID_LISTS_LIST_RENAME, "DTD_LISTS_LISTS_RENAME", nullptr},
                                          {ID_LISTS_LIST_REMOVE, "DTD_LISTS_LISTS_REMOVE", nullptr},
                                          {ID_LISTS_LIST_UP, "DTD_LISTS_LISTITEMS_MOVE_UP", nullptr},
                                          {ID_LISTS_LIST_DOWN, "DTD_LISTS_LISTITEMS_MOVE_DOWN", nullptr}});
    wxBoxSizer* pItemButtons = makeGroup({{ID_LISTS_ITEM_ADD, "DTD_LISTS_LISTITEMS_ADD", nullptr},
                                          {ID_LISTS_ITEM_RENAME, "DTD_LISTS_LISTITEMS_RENAME", nullptr},
                                          {ID_LISTS_ITEM_REMOVE, "DTD_LISTS_LISTITEMS_REMOVE", nullptr},
                                          {ID_LISTS_ITEM_UP, "DTD_LISTS_LISTITEMS_MOVE_UP", nullptr},
                                          {ID_LISTS_ITEM_DOWN, "DTD_LISTS_LISTITEMS_MOVE_DOWN", nullptr},
                                          {ID_LISTS_ITEM_LOAD, "DTD_LISTS_LISTITEMS_LOAD", nullptr},
                                          {ID_LISTS_ITEM_SAVE, "DTD_LISTS_LISTITEMS_SAVE", nullptr},
                                          {ID_LISTS_ITEM_COPY, nullptr, L"Copy"},
                                          {ID_LISTS_ITEM_COPY_IDS, nullptr, L"Copy with IDs"},
                                          {ID_LISTS_ITEM_SORT, "DTD_LISTS_LISTITEMS_SORT", nullptr}});
    wxBoxSizer* pSetButtons = makeGroup({{ID_LISTS_LABELSET_ADD, "DTD_LISTS_LABELSETS_ADD", nullptr},
                                         {ID_LISTS_LABELSET_RENAME, "DTD_LISTS_LABELSETS_RENAME", nullptr},
                                         {ID_LISTS_LABELSET_REMOVE, "DTD_LISTS_LABELSETS_REMOVE", nullptr}});
    wxBoxSizer* pLabelButtons = makeGroup({{ID_LISTS_LABEL_RENAME, "DTD_LISTS_LABELS_RENAME", nullptr},
                                           {ID_LISTS_LABEL_LOAD, "GENERIC_LOAD", nullptr},
                                           {ID_LISTS_LABEL_SAVE, "GENERIC_SAVE", nullptr},
                                           {ID_LISTS_LABEL_COPY, nullptr, L"Copy"}});

    // The grid is filled row by row, so the order of the Add calls is the layout: content,
    // buttons, dividing line, content, buttons. A heading row has empty spacers in the button
    // columns, and leaving one out would shift all later cells. Columns 0 and 3 and rows 1 and 3
    // hold the list controls and take up the spare space.
    wxFlexGridSizer* pGrid = new wxFlexGridSizer(4, 5, 2, 2);
    pGrid->AddGrowableCol(0);
    pGrid->AddGrowableCol(3);
    pGrid->AddGrowableRow(1);
    pGrid->AddGrowableRow(3);
    const int nCell = wxEXPAND | wxLEFT | wxRIGHT;
    auto addLine = [this, pGrid]() {
        pGrid->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 1,
                   wxEXPAND | wxLEFT | wxRIGHT, 4);
    };
    pGrid->Add(pHeadingLists, 1, nCell, 1);
    pGrid->Add(0, 0, 1, nCell, 1);
    addLine();
    pGrid->Add(m_pHeadingLabelSets, 1, nCell, 1);
    pGrid->Add(0, 0, 1, nCell, 1);
    pGrid->Add(m_pListLists, 1, nCell, 1);
    pGrid->Add(pListButtons, 1, nCell, 1);
    addLine();
    pGrid->Add(m_pListLabelSets, 1, nCell, 1);
    pGrid->Add(pSetButtons, 1, nCell, 1);
    pGrid->Add(m_pHeadingItems, 1, nCell, 1);
    pGrid->Add(0, 0, 1, nCell, 1);
    addLine();
    pGrid->Add(m_pHeadingLabels, 1, nCell, 1);
    pGrid->Add(0, 0, 1, nCell, 1);
    pGrid->Add(m_pListItems, 1, nCell, 1);
    pGrid->Add(pItemButtons, 1, nCell, 1);
    addLine();
    pGrid->Add(m_pListLabels, 1, nCell, 1);
    pGrid->Add(pLabelButtons, 1, nCell, 1);
    SetSizer(pGrid);

    // Comes last because the fill selects the first row, and that runs on into the item and label
    // controls and the headings, which must exist by then.
    RefreshListList();
}

// Uses the row number as the index in the DTD, so the rows of m_pListLists must keep the order of
// the model. Gives null when no row is selected or when the index is past the end, for example
// index 3 after the DTD has shrunk to three lists.
tcAttrList* CLists::GetSelectedList() const
{
    if (!m_pDTD || m_nList < 0 || static_cast<unsigned int>(m_nList) >= m_pDTD->GetNumLists())
        return nullptr;
    return m_pDTD->GetAttrList(m_nList);
}

// A label set is reached through the selected list, so without a list there is no set, whatever
// m_nLabelSet holds.
tcLabelSet* CLists::GetSelectedLabelSet() const
{
    tcAttrList* pList = GetSelectedList();
    if (!pList || m_nLabelSet < 0)
        return nullptr;
    return pList->GetLabelSet(static_cast<unsigned int>(m_nLabelSet));
}

// Selecting a row raises its selection notice, so OnLists, OnItems, OnLabelSets or OnLabels does
// the follow-up work. A row outside the control is ignored, which lets callers pass 0, or the
// count less one, without testing for an empty list first.
void CLists::SelectRow(wxListCtrl* pList, long nRow, bool bScroll)
{
    if (!pList || nRow < 0 || nRow >= pList->GetItemCount())
        return;
    const long nState = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    pList->SetItemState(nRow, nState, nState);
    if (bScroll)
        pList->EnsureVisible(nRow);
}

void CLists::InsertListRow(long nRow, tcAttrList* pList)
{
    // The second column is set through the row InsertItem returns, since that is where the control
    // really put the new row.
    const long n = m_pListLists->InsertItem(nRow, ListsText(pList->GetName()));
    m_pListLists->SetItem(n, 1, wxString::Format("%u", pList->GetID()));
}

// --- Refreshes ----------------------------------------------------------------------

void CLists::RefreshListList()
{
    if (!m_pListLists)
        return;
    m_pListLists->DeleteAllItems();
    // The index is reset by hand and the dependent controls are emptied at once, so that nothing
    // is read by an index from the old rows. This also leaves the page blank when there is no DTD.
    m_nList = -1;
    OnListSelected();
    if (!m_pDTD)
        return;
    for (unsigned int i = 0; i < m_pDTD->GetNumLists(); ++i)
        if (tcAttrList* pList = m_pDTD->GetAttrList(static_cast<int>(i)))
            InsertListRow(m_pListLists->GetItemCount(), pList);
    // The notice from this selection reaches OnLists, which sets m_nList to 0 and fills the items,
    // label sets and labels.
    SelectRow(m_pListLists, 0, false);
}

void CLists::OnListSelected()
{
    if (!m_pListItems)
        return;
    // What depends on the list is cleared first, indices included, so that a return further down
    // leaves empty controls and no rows of the previous list. The method also serves model events,
    // after which the item selection starts again at the first row.
    m_aItemRowIDs.clear();
    m_aLabelRowIDs.clear();
    ListsSetRows(m_pListItems, m_aItemRowIDs);
    m_pListLabelSets->DeleteAllItems();
    ListsSetRows(m_pListLabels, m_aLabelRowIDs);
    m_nItem = -1;
    m_nLabelSet = -1;
    m_nLabel = -1;
    if (m_nList < 0)
    {
        UpdateHeadings();
        return;
    }
    tcAttrList* pList = GetSelectedList();
    // As used here, tSoftAssert yields true when the condition fails, so a row with no list behind
    // it leaves the controls empty.
    if (tSoftAssert(pList != nullptr, __FILE__, __LINE__, "pList!=NULL"))
        return;
    UpdateHeadings();
    // Holds the item IDs in row order. RemoveRow needs this copy to turn the ID in a removal event
    // into a row without asking the model.
    m_aItemRowIDs.reserve(pList->GetNumItems());
    for (unsigned int i = 0; i < pList->GetNumItems(); ++i)
        m_aItemRowIDs.push_back(pList->GetItemID(i));
    ListsSetRows(m_pListItems, m_aItemRowIDs);
    SelectRow(m_pListItems, 0, false);
    for (unsigned int i = 0; i < pList->GetNumLabelSets(); ++i)
        m_pListLabelSets->InsertItem(static_cast<long>(i), ListsText(pList->GetLabelSet(i)->GetName()));
    // By now the selection above has set m_nItem to 0 through OnItems, so the labels that this
    // selection brings in are filled with the label of that item highlighted.
    SelectRow(m_pListLabelSets, 0, false);
}

// Appends the name of the selected list in brackets: for a list named Case the headings of items
// and label sets end in " (Case)". Without a selected list they show the plain text.
void CLists::UpdateHeadings()
{
    if (!m_pHeadingItems)
        return;
    tcAttrList* pList = GetSelectedList();
    const wxString sSuffix = pList ? L" (" + ListsText(pList->GetName()) + L")" : wxString();
    m_pHeadingItems->SetLabel(ListsLoc("DTD_LISTS_LISTITEMS") + sSuffix);
    m_pHeadingLabelSets->SetLabel(ListsLoc("DTD_LISTS_LABELSETS") + sSuffix);
    UpdateHeadingLabels();
}

// Names the list and, if one is selected, the label set: list Case with set Short gives " (Case :
// Short)", and without a set " (Case)". It is separate from UpdateHeadings because choosing
// another set changes this heading alone.
void CLists::UpdateHeadingLabels()
{
    if (!m_pHeadingLabels)
        return;
    wxString s = ListsLoc("DTD_LISTS_LABELS");
    if (tcAttrList* pList = GetSelectedList())
    {
        s += L" (" + ListsText(pList->GetName());
        if (tcLabelSet* pSet = GetSelectedLabelSet())
            s += L" : " + ListsText(pSet->GetName());
        s += L")";
    }
    m_pHeadingLabels->SetLabel(s);
}

// Fills the label rows for the selected set and keeps their IDs in row order for RemoveRow. With
// no set, or a set without labels, the control stays empty.
void CLists::RefreshLabelList()
{
    if (!m_pListLabels)
        return;
    m_aLabelRowIDs.clear();
    ListsSetRows(m_pListLabels, m_aLabelRowIDs);
    tcLabelSet* pSet = GetSelectedLabelSet();
    tcAttrList* pList = GetSelectedList();
    if (!pSet || !pList || pSet->GetNumLabels() == 0)
        return;
    m_aLabelRowIDs.reserve(pSet->GetNumLabels());
    for (unsigned int i = 0; i < pSet->GetNumLabels(); ++i)
        m_aLabelRowIDs.push_back(pSet->GetLabelIDFromIndex(i));
    ListsSetRows(m_pListLabels, m_aLabelRowIDs);
    // Highlights the label in the row of the selected item, or the first one if no item is
    // selected. With item row 5 and only three labels SelectRow ignores the request, and no label
    // is highlighted.
    SelectRow(m_pListLabels, m_nItem >= 0 ? m_nItem : 0, true);
}

// --- Selection ----------------------------------------------------------------------

void CLists::OnLists(wxListEvent& event)
{
    m_nList = static_cast<int>(event.GetIndex());
    OnListSelected();
}

void CLists::OnItems(wxListEvent& event)
{
    // RemoveRow changes row states while it renumbers, and those notices do not stand for a choice
    // by the user. Handling them would store a passing row number in m_nItem and move the label
    // selection.
    if (m_bQuietSelection)
        return;
    m_nItem = static_cast<int>(event.GetIndex());
    // The label selection follows the item by row number. It does not work the other way: OnLabels
    // leaves the items alone.
    if (m_nItem >= 0 && GetSelectedLabelSet())
        SelectRow(m_pListLabels, m_nItem, true);
}

void CLists::OnLabelSets(wxListEvent& event)
{
    m_nLabelSet = static_cast<int>(event.GetIndex());
    // RefreshLabelList clears the rows too, but it is not called for a negative index, and the old
    // labels must go in that case as well.
    m_aLabelRowIDs.clear();
    ListsSetRows(m_pListLabels, m_aLabelRowIDs);
    UpdateHeadingLabels();
    if (m_nLabelSet >= 0)
        RefreshLabelList();
}

void CLists::OnLabels(wxListEvent& event)
{
    if (m_bQuietSelection)
        return;
    m_nLabel = static_cast<int>(event.GetIndex());
}

void CLists::OnActivateI(wxListEvent& event)
{
    m_nItem = static_cast<int>(event.GetIndex());
    DoRenameI();
}

void CLists::OnActivateB(wxListEvent& event)
{
    // DoRenameB works on m_nLabel, so the activated row is stored there first.
    m_nLabel = static_cast<int>(event.GetIndex());
    DoRenameB();
}

// Takes one row out of a virtual control and its ID vector, and returns the row selected
// afterwards or -1, which the caller stores as its index. With IDs 10, 20, 30 and row 2 selected,
// removing 20 takes out row 1 and moves the selection to row 1. If row 1 itself was selected, the
// result is -1.
int CLists::RemoveRow(wxListCtrl* pRows, std::vector<unsigned int>& aIDs, unsigned int uID)
{
    auto it = std::find(aIDs.begin(), aIDs.end(), uID);
    // An ID without a row changes nothing; the current selection is returned so that the caller's
    // index keeps its meaning.
    if (it == aIDs.end())
        return static_cast<int>(pRows->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    // The row number is worked out before the erase, which invalidates the iterator.
    const long nRow = static_cast<long>(it - aIDs.begin());
    long nSelected = pRows->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    aIDs.erase(it);
    // As a deleted row of a plain list: its selection goes with it, and a
    // selection below it moves up one row, without a selection notice.
    m_bQuietSelection = true;
    const long nState = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    // The state is cleared while the selected row still exists. If it was the last row, it lies
    // beyond the new count once that is set.
    if (nSelected >= 0)
        pRows->SetItemState(nSelected, 0, nState);
    pRows->SetItemCount(static_cast<long>(aIDs.size()));
    if (nSelected == nRow)
        nSelected = -1;
    else if (nSelected > nRow)
        pRows->SetItemState(--nSelected, nState, nState);
    m_bQuietSelection = false;
    pRows->Refresh();
    return static_cast<int>(nSelected);
}

// --- Model events -------------------------------------------------------------------

void CLists::OnEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2)
{
    // The context is the page given to AddHandler. For the removal and rename of items and the
    // removal of labels, p1 is the owning list or set and p2 is an ID packed into a pointer; for
    // Evt_ListAdded p2 is the list itself.
    CLists* pPage = static_cast<CLists*>(pContext);
    if (!pPage || !pPage->m_pListLists)
        return;
    if (!wxIsMainThread())
    {
        // The arguments may be gone by the time the GUI thread runs; the
        // page is rebuilt from the model instead.
        pPage->CallAfter([pPage]() { pPage->RefreshListList(); });
        return;
    }
    if (pEvent == &Evt_ListAdded)
    {
        tcAttrList* pList = static_cast<tcAttrList*>(p2);
        if (!pList || !pPage->m_pDTD)
            return;
        // The row goes where the DTD has the list, and a negative index means the DTD does not
        // hold it, so no row is added. The position is limited to the end of the control: index 5
        // with three rows inserts at row 3.
        const int nIndex = pPage->m_pDTD->GetListIndex(pList);
        if (nIndex >= 0)
            pPage->InsertListRow(std::min<long>(nIndex, pPage->m_pListLists->GetItemCount()), pList);
    }
    else if (pEvent == &Evt_ListChanged || pEvent == &Evt_LabelSetAdded || pEvent == &Evt_LabelSetRemoved)
        pPage->OnListSelected();
    else if (pEvent == &Evt_ListRemoved)
        pPage->RefreshListList();
    else if (pEvent == &Evt_LabelRemoved)
    {
        // Only the selected set has rows on the page, so removals from other sets are passed over.
        // The pointer serves for comparison and is not followed.
        if (!p1 || p1 != pPage->GetSelectedLabelSet())
            return;
        pPage->m_nLabel = pPage->RemoveRow(pPage->m_pListLabels, pPage->m_aLabelRowIDs,
                                           static_cast<unsigned int>(reinterpret_cast<uintptr_t>(p2)));
    }
    else if (pEvent == &Evt_ListItemRemoved)
    {
        if (!p1 || p1 != pPage->GetSelectedList())
            return;
        pPage->m_nItem = pPage->RemoveRow(pPage->m_pListItems, pPage->m_aItemRowIDs,
                                          static_cast<unsigned int>(reinterpret_cast<uintptr_t>(p2)));
    }
    else if (pEvent == &Evt_ListItemRenamed)
    {
        tcAttrList* pList = pPage->GetSelectedList();
        if (!p1 || p1 != pList)
            return;
        const int nIndex = pList->GetIndexFromID(static_cast<int>(reinterpret_cast<intptr_t>(p2)));
        // The control holds no copy of the text, so repainting the row is enough to show the new
        // name.
        if (nIndex >= 0 && nIndex < pPage->m_pListItems->GetItemCount())
            pPage->m_pListItems->RefreshItem(nIndex);
    }
}

// --- Commands on lists --------------------------------------------------------------

void CLists::OnAddL(wxCommandEvent&)
{
    if (!m_pDTD)
        return;
    std::wstring sName;
    if (!vkGetTextFromUser(sName, tLocText("DTD_LISTS_LISTS_NAME"), tLocText("DTD_LISTS_LISTS_NAME_TITLE")))
        return;
    tcAttrList* pList = new tcAttrList(sName.c_str());
    // The ID is assigned before the list joins the DTD, because InsertListRow prints it in the
    // second column when the added event arrives.
    pList->SetID(m_pDTD->AssignListID());
    m_pDTD->AddAttrList(pList);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
    // Counts on the event having inserted the row by now and on the new list being the last one.
    SelectRow(m_pListLists, m_pListLists->GetItemCount() - 1, true);
}

void CLists::OnRenL(wxCommandEvent&)
{
    ListsLogCommand("OnRenL");
    tcAttrList* pList = GetSelectedList();
    if (!pList)
        return;
    vkLog(L"CLists::OnRenL(%ls)", pList->GetName() ? pList->GetName() : L"");
    std::wstring sName;
    if (!vkGetTextFromUser(sName, tLocText("DTD_LISTS_LISTS_RENAME_MSG"), tLocText("DTD_LISTS_LISTS_RENAME_TITLE"),
                           pList->GetName() ? pList->GetName() : L"", this))
        return;
    // Kept from before the change, since events that follow it may reset m_nList.
    const long nRow = m_nList;
    pList->RenameList(sName.c_str());
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
    if (nRow >= 0 && nRow < m_pListLists->GetItemCount())
        m_pListLists->SetItemText(nRow, wxString(sName));
    UpdateHeadings();
}

void CLists::OnRemL(wxCommandEvent&)
{
    ListsLogCommand("OnRemL");
    tcAttrList* pList = GetSelectedList();
    if (!pList)
        return;
    vkLog(L"CLists::OnRemL(%ls)", pList->GetName() ? pList->GetName() : L"");
    if (!ListsConfirm("DTD_LISTS_LISTS_REMOVE_CONFIRM"))
        return;
    // Evt_ListRemoved rebuilds the rows and selects the first, so the old position has to be
    // remembered here for the selection at the end.
    const int nRow = m_nList;
    {
        wxBusyCursor busy;
        tcNode* pRoot = m_pDoc ? static_cast<tcNode*>(m_pDoc->GetDictionary()) : nullptr;
        // Finds the attributes that use the list and detaches them before it is deleted; otherwise
        // they would keep a pointer to a list that is gone. For each such attribute, the values in
        // the dictionary's elements of that type are reset too, and the entries around them are
        // marked as changed. Without a document the attributes are still detached, but there are
        // no values to reset.
        for (unsigned int e = 0; e < m_pDTD->GetNumElements(); ++e)
        {
            tcElement* pElement = m_pDTD->GetElement(static_cast<int>(e));
            if (!pElement)
                continue;
            for (unsigned int a = 0; a < pElement->GetNumAttributes(); ++a)
            {
                tcAttribute* pAttribute = pElement->GetAttribute(static_cast<int>(a));
                if (!pAttribute || pAttribute->GetList() != pList)
                    continue;
                std::vector<tcNode*> apNodes;
                if (pRoot)
                    pRoot->FindDescendantsOfElementType(pElement->GetID(), apNodes);
                for (tcNode* pNode : apNodes)
                {
                    pNode->ResetAttributeValue(pAttribute->GetAttributeIndex());
                    if (tcEntry* pEntry = tEntryOf(pNode))
                        pEntry->SetChanged(true, false);
                }
                pAttribute->SetList(nullptr);
            }
        }
    }
    m_pDTD->DeleteList(pList);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
    UpdateHeadings();
    // Selects the list that moved into the gap, or the new last one. Of four lists, removing row 1
    // selects row 1 again, while removing row 3 leaves three rows and selects row 2.
    const long nCount = m_pListLists->GetItemCount();
    if (nCount > 0)
        SelectRow(m_pListLists, nRow < nCount ? nRow : nCount - 1, true);
}

void CLists::OnUpL(wxCommandEvent&)
{
    ListsLogCommand("OnUpL");
    if (!GetSelectedList() || m_nList <= 0)
        return;
    // The target is worked out first, because RefreshListList sets m_nList back to the first row.
    const int nTo = m_nList - 1;
    m_pDTD->SwopLists(m_nList, nTo);
    // The page does not follow Evt_ListOrderChanged, so it rebuilds its rows itself and then
    // selects the moved list in its new place.
    RefreshListList();
    SelectRow(m_pListLists, nTo, true);
    Evt_ListOrderChanged.Trigger(this, m_pDTD);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void CLists::OnDnL(wxCommandEvent&)
{
    ListsLogCommand("OnDnL");
    // The last list cannot move down: with three lists, row 2 fails the test against 3 - 1. The
    // count is cast before the subtraction to keep the comparison signed.
    if (!GetSelectedList() || m_nList >= static_cast<int>(m_pDTD->GetNumLists()) - 1)
        return;
    const int nTo = m_nList + 1;
    m_pDTD->SwopLists(m_nList, nTo);
    RefreshListList();
    SelectRow(m_pListLists, nTo, true);
    Evt_ListOrderChanged.Trigger(this, m_pDTD);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

// --- Commands on label sets and labels ---------------------------------------------

void CLists::OnAddS(wxCommandEvent&)
{
    ListsLogCommand("OnAddS");
    tcAttrList* pList = GetSelectedList();
    if (!pList)
        return;
    std::wstring sName;
    if (!vkGetTextFromUser(sName, tLocText("DTD_LISTS_LABELSETS_NAME"), tLocText("DTD_LISTS_LABELSETS_NAME_TITLE")))
        return;
    tcLabelSet* pSet = new tcLabelSet();
    pSet->SetName(sName.c_str());
    // The new set starts with one label per item, carrying the item's ID and text, in item order.
    // The label control needs that order to show a label beside its item and to follow the item
    // selection.
    for (unsigned int i = 0; i < pList->GetNumItems(); ++i)
        pSet->AddLabel(pList->GetItemID(i), pList->GetItemText(i));
    pList->AddLabelSet(pSet);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
    // The added event rebuilds the page with the first set selected; this moves the selection on
    // to the new set, taken to be the last row.
    SelectRow(m_pListLabelSets, m_pListLabelSets->GetItemCount() - 1, false);
}

void CLists::OnRenS(wxCommandEvent&)
{
    ListsLogCommand("OnRenS");
    tcLabelSet* pSet = GetSelectedLabelSet();
    if (!pSet)
        return;
    std::wstring sName;
    if (!vkGetTextFromUser(sName, tLocText("DTD_LISTS_LABELSETS_RENAME_MSG"),
                           tLocText("DTD_LISTS_LABELSETS_RENAME_TITLE"), pSet->GetName() ? pSet->GetName() : L"",
                           this))
        return;
    pSet->RenameLabelSet(sName.c_str());
    // This control has its own copy of the name, so the row text is replaced by hand; m_nLabelSet
    // serves as row and as index in the list.
    if (m_nLabelSet < m_pListLabelSets->GetItemCount())
        m_pListLabelSets->SetItemText(m_nLabelSet, wxString(sName));
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
    UpdateHeadingLabels();
}

void CLists::OnRemS(wxCommandEvent&)
{
    ListsLogCommand("OnRemS");
    tcLabelSet* pSet = GetSelectedLabelSet();
    if (!pSet)
        return;
    if (!ListsConfirm("DTD_LISTS_LABELSETS_REMOVE_CONFIRM"))
        return;
    // The removed event runs OnListSelected, which resets m_nLabelSet, so the position is kept for
    // choosing a neighbour afterwards.
    const int nRow = m_nLabelSet;
    // The list cannot be null here, since the label set was reached through it above.
    GetSelectedList()->DeleteLabelSet(nRow);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
    const long nCount = m_pListLabelSets->GetItemCount();
    if (nCount > 0)
        SelectRow(m_pListLabelSets, nRow < nCount ? nRow : nCount - 1, true);
}

void CLists::OnRenB(wxCommandEvent&)
{
    ListsLogCommand("OnRenB");
    DoRenameB();
}

// Shared by the rename button and by activating a row. Without a selected set and label it does
// nothing.
void CLists::DoRenameB()
{
    ListsLogCommand("DoRenameB");
    tcLabelSet* pSet = GetSelectedLabelSet();
    if (!pSet || m_nLabel < 0)
        return;
    if (static_cast<unsigned int>(m_nLabel) >= pSet->GetNumLabels())
        tAssert(__FILE__, __LINE__, "m_nLabel < GetSelectedLabelSet()->GetNumLabels()");
    const unsigned int uIndex = static_cast<unsigned int>(m_nLabel);
    const std::wstring sOld = pSet->GetLabelByIndex(uIndex) ? pSet->GetLabelByIndex(uIndex) : L"";
    const std::wstring sMessage = tListsFormatOneText("DTD_LISTS_LABELS_RENAME_MSG", L"New text of the label %s:", sOld);
    std::wstring sNew;
    if (!vkGetTextFromUser(sNew, sMessage, tLocText("DTD_LISTS_LABELS_RENAME_TITLE"), sOld, this))
        return;
    // Labels are renamed by ID and not by position, so the row is first translated through the
    // set.
    pSet->RenameLabel(pSet->GetLabelIDFromIndex(uIndex), sNew.c_str());
    if (m_nLabel < m_pListLabels->GetItemCount())
        m_pListLabels->RefreshItem(m_nLabel);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void CLists::OnCommand(wxCommandEvent& event)
{
    vkLog(L"OnCommand");
    // The button's ID tells the commands apart. Both item copies share one method, with the flag
    // set for the variant with IDs, and an ID not listed here is ignored.
    switch (event.GetId())
    {
    case ID_LISTS_ITEM_COPY: DoCopyI(false); break;
    case ID_LISTS_ITEM_COPY_IDS: DoCopyI(true); break;
    case ID_LISTS_LABEL_LOAD: DoLoadB(); break;
    case ID_LISTS_LABEL_SAVE: DoSaveB(); break;
    case ID_LISTS_LABEL_COPY: DoCopyB(); break;
    default: break;
    }
}
