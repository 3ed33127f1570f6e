/*
 * Shows the masks of one style set at a time and lets the user add or delete a mask and tick the
 * list items it holds. Control runs downwards: the chosen style set refills the mask rows, the
 * chosen mask row refills the check boxes, and edits go straight into the tcMask objects and are
 * then announced with tMasksChanged. The page keeps two indices, m_nCurStyleSet and m_nCurMask,
 * and looks the objects up again when it needs them. Row numbers double as model indices, so rows
 * and model vectors must change together.
 */
#include "dtdeditor/DlgDTD_Masks.h"

#include "dtdeditor/DlgDTD.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkMask.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "services/vkTextInput.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <algorithm>

namespace
{
// The events the page follows, in the order they are registered.
tcEvent* const s_apMasksEvents[] = {&Evt_StyleSetRenamed, &Evt_StyleSetDeleted, &Evt_StyleSetAdded,
                                    &Evt_ListAdded,       &Evt_ListChanged,     &Evt_ListRemoved,
                                    &Evt_ListItemRemoved, &Evt_ListItemRenamed};

// Selecting in code makes wxListCtrl send the same selected event as a click, so the page's own
// handlers carry the choice on to the dependent controls. A row outside the list, such as -1, is
// ignored.
void MasksSelectRow(wxListCtrl* pList, long nRow)
{
    if (!pList || nRow < 0 || nRow >= pList->GetItemCount())
        return;
    const long nState = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    pList->SetItemState(nRow, nState, nState);
}
} // namespace

wxBEGIN_EVENT_TABLE(CMasks, wxPanel)
    EVT_LIST_ITEM_SELECTED(ID_MASKS_STYLESETS, CMasks::OnListStyleSets)
    EVT_LIST_ITEM_SELECTED(ID_MASKS_MASKS, CMasks::OnListMasks)
    EVT_BUTTON(ID_MASKS_ADD, CMasks::OnAddMask)
    EVT_BUTTON(ID_MASKS_DELETE, CMasks::OnDelMask)
    EVT_CHECKLISTBOX(ID_MASKS_ITEMS, CMasks::OnMaskItemChecked)
wxEND_EVENT_TABLE()

CMasks::CMasks(wxWindow* pParent) : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
    // The page itself is the context that OnEvent casts back. Events that arrive before Init are
    // dropped there because m_pListMasks is still null.
    for (tcEvent* pEvent : s_apMasksEvents)
        pEvent->AddHandler(this, &CMasks::OnEvent);
}

CMasks::~CMasks()
{
    for (int i = static_cast<int>(sizeof(s_apMasksEvents) / sizeof(s_apMasksEvents[0])) - 1; i >= 0; --i)
        s_apMasksEvents[i]->RemoveHandler(this);
}

void CMasks::Init(tcDocument* pDoc)
{
    tcDebugInfo debug("CMasks::Init");
    m_pDoc = pDoc;
    m_nCurStyleSet = pDoc ? pDoc->GetCurrentStyleSet() : -1;

    m_pListStyleSets = new wxListCtrl(this, ID_MASKS_STYLESETS, wxDefaultPosition, wxSize(240, 140),
                                      wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pListStyleSets->InsertColumn(0, wxString(g_LocEngine.FindTranslation("STYLESETS_LIST_HEADER")),
                                   wxLIST_FORMAT_LEFT);
    m_pListStyleSets->SetColumnWidth(0, 230);
    m_pListMasks = new wxListCtrl(this, ID_MASKS_MASKS, wxDefaultPosition, wxSize(240, -1),
                                  wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER);
    m_pListMasks->InsertColumn(0, wxString());
    m_pListMasks->SetColumnWidth(0, 140);
    m_pButtonAdd = new wxButton(this, ID_MASKS_ADD, L"Add");
    m_pButtonDel = new wxButton(this, ID_MASKS_DELETE, L"Delete");
    m_pCheckListItems = new wxCheckListBox(this, ID_MASKS_ITEMS);

    wxBoxSizer* pPage = new wxBoxSizer(wxHORIZONTAL);
    wxBoxSizer* pLeft = new wxBoxSizer(wxVERTICAL);
    pLeft->Add(m_pListStyleSets, 0, wxEXPAND | wxALL, 1);
    pLeft->Add(m_pListMasks, 1, wxEXPAND | wxALL, 1);
    pLeft->Add(m_pButtonAdd, 0, wxEXPAND | wxALL, 1);
    pLeft->Add(m_pButtonDel, 0, wxEXPAND | wxALL, 1);
    pPage->Add(pLeft, 0, wxEXPAND | wxTOP | wxBOTTOM, 1);
    wxBoxSizer* pRight = new wxBoxSizer(wxVERTICAL);
    pRight->Add(m_pCheckListItems, 1, wxEXPAND | wxALL, 1);
    pPage->Add(pRight, 1, wxEXPAND | wxALL, 1);
    SetSizer(pPage);

    m_pButtonDel->Disable();
    m_pCheckListItems->Disable();
    UpdateStyleSetList();
}

tcStyles* CMasks::CurrentStyleSet() const
{
    if (!m_pDoc || m_nCurStyleSet < 0 || m_nCurStyleSet >= m_pDoc->GetNumStyleSets())
        return nullptr;
    return m_pDoc->GetStyleSet(m_nCurStyleSet);
}

tcMask* CMasks::CurrentMask() const
{
    tcStyles* pStyles = CurrentStyleSet();
    if (!pStyles || !pStyles->GetMasks() || m_nCurMask < 0)
        return nullptr;
    return pStyles->GetMasks()->GetMask(static_cast<unsigned>(m_nCurMask));
}

// Goes back to the document's current style set, so a different set picked on this page is not
// kept across a refill.
void CMasks::UpdateStyleSetList()
{
    if (!m_pListStyleSets)
        return;
    m_pListStyleSets->DeleteAllItems();
    m_nCurStyleSet = m_pDoc ? m_pDoc->GetCurrentStyleSet() : -1;
    const int nSets = m_pDoc ? m_pDoc->GetNumStyleSets() : 0;
    // The casts catch both ends with one test: -1 becomes 4294967295, which is past the count, and
    // falls back to 0 just as index 3 of 3 sets does.
    if (static_cast<unsigned>(m_nCurStyleSet) >= static_cast<unsigned>(nSets))
        m_nCurStyleSet = 0;
    if (nSets == 0)
    {
        UpdateMaskList();
        return;
    }
    for (int i = 0; i < nSets; ++i)
    {
        tcStyles* pStyles = m_pDoc->GetStyleSet(i);
        const wchar_t* sName = pStyles ? pStyles->GetName() : nullptr;
        m_pListStyleSets->InsertItem(i, wxString(sName ? sName : L""));
    }
    MasksSelectRow(m_pListStyleSets, m_nCurStyleSet);
    // Selecting the row may already have filled the masks through OnListStyleSets. A second run
    // leaves the same rows because UpdateMaskList deletes the old ones first.
    UpdateMaskList();
}

void CMasks::UpdateMaskList()
{
    if (!m_pListMasks)
        return;
    m_pListMasks->DeleteAllItems();
    m_nCurMask = -1;
    m_pCheckListItems->Disable();
    m_pButtonDel->Disable();
    tcStyles* pStyles = CurrentStyleSet();
    if (!pStyles || !pStyles->GetMasks())
        return;
    tcMasks* pMasks = pStyles->GetMasks();
    for (unsigned i = 0; i < pMasks->GetNumMasks(); ++i)
        AddMaskRow(static_cast<int>(i), pMasks->GetMask(i));
    if (m_pListMasks->GetItemCount() > 0)
    {
        // OnListMasks takes over from here: it sets m_nCurMask to 0, enables the controls and
        // fills the check boxes, so UpdateMaskItems is not called directly.
        MasksSelectRow(m_pListMasks, 0);
        return;
    }
    // Without masks m_nCurMask stays -1, so this call just clears the check boxes left from the
    // previous style set.
    UpdateMaskItems();
}

// A mask without a list or a name still gets a blank row, so that row n keeps standing for mask n.
void CMasks::AddMaskRow(int nRow, tcMask* pMask)
{
    const wchar_t* sName = pMask && pMask->m_pList ? pMask->m_pList->GetName() : nullptr;
    m_pListMasks->InsertItem(nRow, wxString(sName ? sName : L""));
}

// Rows are appended in the list's item order, so check box n stands for item n, which
// OnMaskItemChecked relies on.
void CMasks::UpdateMaskItems()
{
    if (!m_pCheckListItems)
        return;
    m_pCheckListItems->Clear();
    tcMask* pMask = CurrentMask();
    if (!pMask || !pMask->m_pList)
        return;
    tcAttrList* pList = pMask->m_pList;
    for (unsigned int i = 0; i < pList->GetNumItems(); ++i)
    {
        const wchar_t* sText = pList->GetItemText(i);
        const int n = m_pCheckListItems->Append(wxString(sText ? sText : L""));
        const int32_t nID = static_cast<int32_t>(pList->GetItemID(i));
        // Ticks are matched by item ID and not by position, so they stay with their items when the
        // list is reordered. With 4 and 9 in m_aItems and a list whose IDs run 9, 2, 4, rows 0 and
        // 2 are ticked. Checking in code sends no check event, so filling the boxes does not write
        // back to the mask.
        if (std::find(pMask->m_aItems.begin(), pMask->m_aItems.end(), nID) != pMask->m_aItems.end())
            m_pCheckListItems->Check(static_cast<unsigned int>(n), true);
    }
}

void CMasks::OnListStyleSets(wxListEvent& event)
{
    m_nCurStyleSet = static_cast<int>(event.GetIndex());
    vkLog(L"CMasks::OnListStyleSets(%d)", m_nCurStyleSet);
    UpdateMaskList();
}

void CMasks::OnListMasks(wxListEvent& event)
{
    m_nCurMask = static_cast<int>(event.GetIndex());
    vkLog(L"CMasks::OnListMasks(%d)", m_nCurMask);
    m_pCheckListItems->Enable(m_nCurMask >= 0);
    m_pButtonDel->Enable(m_nCurMask >= 0);
    UpdateMaskItems();
}

void CMasks::OnAddMask(wxCommandEvent&)
{
    tcStyles* pStyles = CurrentStyleSet();
    if (!pStyles || !pStyles->GetMasks() || !m_pDoc || !m_pDoc->GetDTD())
        return;
    tcDTD* pDTD = m_pDoc->GetDTD();
    CDlgSelectList dlg(m_pDoc, this);
    if (dlg.ShowModal() == wxID_CANCEL)
        return;
    tcAttrList* pList = nullptr;
    if (dlg.m_nSelectedListID != 0)
    {
        pList = pDTD->FindListByID(dlg.m_nSelectedListID);
        if (tSoftAssert(pList != nullptr, __FILE__, __LINE__, "pList"))
            return;
    }
    else
    {
        std::wstring sName;
        if (!vkGetTextFromUser(sName, tLocText("DTD_LISTS_LISTS_NAME"), tLocText("DTD_LISTS_LISTS_NAME_TITLE")))
            return;
        pList = new tcAttrList(sName.c_str());
        pList->SetID(pDTD->AssignListID());
        // Refills the masks list through the page's own listener, before
        // the new mask exists, so its row is added once below.
        pDTD->AddAttrList(pList);
    }
    // The list event may have refilled the page; the style set is looked
    // up again.
    pStyles = CurrentStyleSet();
    if (!pStyles || !pStyles->GetMasks())
        return;
    tcMask* pMask = new tcMask();
    pMask->m_pList = pList;
    tcMasks* pMasks = pStyles->GetMasks();
    pMasks->AddMask(pMask);
    const int nRow = static_cast<int>(pMasks->GetNumMasks()) - 1;
    AddMaskRow(nRow, pMask);
    // Selecting the row runs OnListMasks, which makes the new mask current and shows its items for
    // ticking.
    MasksSelectRow(m_pListMasks, nRow);
    tMasksChanged(m_pDoc, pStyles, true);
}

void CMasks::OnDelMask(wxCommandEvent&)
{
    tcStyles* pStyles = CurrentStyleSet();
    if (!pStyles || !pStyles->GetMasks() || m_nCurMask < 0)
        return;
    tcMasks* pMasks = pStyles->GetMasks();
    if (static_cast<unsigned>(m_nCurMask) >= pMasks->GetNumMasks())
        return;
    if (tPromptMessageBox(tLocText("DTD_MASK_DELETE_ARE_YOU_SURE"), tLocText("MESSAGETITLE_CONFIRM"),
                          wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxNO) != wxYES)
        return;
    // One index serves both the row and the vector. Deleting mask 1 of masks 0 to 2 moves the old
    // mask 2 to position 1 in each, so the two stay in step.
    const int nRow = m_nCurMask;
    if (nRow < m_pListMasks->GetItemCount())
        m_pListMasks->DeleteItem(nRow);
    // m_apMasks holds plain pointers, so erasing the entry alone would leak the mask.
    delete pMasks->m_apMasks[static_cast<size_t>(nRow)];
    pMasks->m_apMasks.erase(pMasks->m_apMasks.begin() + nRow);
    m_pCheckListItems->Clear();
    m_pCheckListItems->Disable();
    m_nCurMask = -1;
    m_pButtonDel->Disable();
    tMasksChanged(m_pDoc, pStyles, true);
}

void CMasks::OnMaskItemChecked(wxCommandEvent& event)
{
    tcStyles* pStyles = CurrentStyleSet();
    tcMask* pMask = CurrentMask();
    if (!pStyles || !pMask)
        return;
    const int nRow = event.GetInt();
    int32_t nID = 0;
    if (pMask->m_pList && nRow >= 0 && static_cast<unsigned int>(nRow) < pMask->m_pList->GetNumItems())
        nID = static_cast<int32_t>(pMask->m_pList->GetItemID(static_cast<unsigned int>(nRow)));
    auto it = std::find(pMask->m_aItems.begin(), pMask->m_aItems.end(), nID);
    // The control has already toggled the box when the event arrives, so its state is the wanted
    // one.
    const bool bTicked = nRow >= 0 && static_cast<unsigned int>(nRow) < m_pCheckListItems->GetCount() &&
                         m_pCheckListItems->IsChecked(static_cast<unsigned int>(nRow));
    // Adding only when absent and erasing only when found keeps an ID from being stored twice.
    // From 4 and 9, ticking 7 gives 4, 9, 7, and unticking 4 then gives 9, 7.
    if (bTicked && it == pMask->m_aItems.end())
        pMask->m_aItems.push_back(nID);
    else if (!bTicked && it != pMask->m_aItems.end())
        pMask->m_aItems.erase(it);
    tMasksChanged(m_pDoc, pStyles, true);
}

// Style set events rebuild the whole page, list events just the masks of the chosen set. Either
// way the first mask, if there is one, ends up selected.
void CMasks::OnEvent(tcEvent* pEvent, void* pContext, void*, void*)
{
    CMasks* pPage = static_cast<CMasks*>(pContext);
    if (!pPage || !pPage->m_pListMasks)
        return;
    const bool bStyleSets =
        pEvent == &Evt_StyleSetAdded || pEvent == &Evt_StyleSetRenamed || pEvent == &Evt_StyleSetDeleted;
    const bool bLists = pEvent == &Evt_ListItemRenamed || pEvent == &Evt_ListItemRemoved ||
                        pEvent == &Evt_ListRemoved || pEvent == &Evt_ListAdded || pEvent == &Evt_ListChanged;
    if (!bStyleSets && !bLists)
        return;
    if (!wxIsMainThread())
    {
        // wxWidgets controls belong to the main thread, so the refill is queued for it. Only the
        // kind of refill is carried along, since the model is read afresh when the call runs.
        pPage->CallAfter([pPage, bStyleSets]() {
            if (bStyleSets)
                pPage->UpdateStyleSetList();
            else
                pPage->UpdateMaskList();
        });
        return;
    }
    if (bStyleSets)
        pPage->UpdateStyleSetList();
    else
        pPage->UpdateMaskList();
}
