/*
 * Lets the user narrow a merge, by unticking element types and by ticking list attribute values
 * that a sub-element must carry. The types come from the current document's schema and the
 * attributes from the other document's, which is why ExcludedElements is compared with current
 * types and MeetsConditions is given nodes of the other document. Selecting an attribute row fills
 * the value list, and ticking a value there adds or removes a restriction. CDlgCompare::DoMerge
 * asks for the results.
 */
#include "compare/vkRestrict.h"
#include "compare/vkDlgCompare.h"

#include "foundation/vkLog.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "options/vkFieldList.h"

#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

wxBEGIN_EVENT_TABLE(CRestrict, wxPanel)
    EVT_LIST_ITEM_SELECTED(ID_CMP_RESTRICT_ATTRS, CRestrict::OnListAttr)
    EVT_CHECKLISTBOX(ID_CMP_RESTRICT_VALUES, CRestrict::OnCheckValue)
wxEND_EVENT_TABLE()

CRestrict::CRestrict(tcDocument* pDocCurrent, CDlgCompare* pDialog, wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY), m_pDocCurrent(pDocCurrent), m_pDialog(pDialog)
{
}

// Until this has run the control pointers are not usable, which is why FillAttrList and
// ExcludedElements test them for null. The windows are created with this panel as parent, which
// destroys them with itself.
void CRestrict::CreateControls()
{
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    // Element and attribute rows, no text rows.
    m_pFieldList = new CFieldList(m_pDocCurrent, false, true, false, this, ID_CMP_RESTRICT_FIELDS, false);
    pRow->Add(m_pFieldList, 1, wxEXPAND | wxALL, 2);

    auto* pColumn = new wxBoxSizer(wxVERTICAL);
    auto* pText = new wxStaticText(this, wxID_ANY,
                                   L"Add/replace sub-elements during merge only if the following selected list "
                                   L"attribute values are set on a sub-element in the other database:",
                                   wxDefaultPosition, wxSize(-1, 60));
    pColumn->Add(pText, 0, wxEXPAND | wxALL, 2);
    auto* pLists = new wxBoxSizer(wxHORIZONTAL);
    m_pAttrList = new wxListCtrl(this, ID_CMP_RESTRICT_ATTRS, wxDefaultPosition, wxDefaultSize,
                                 wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    m_pAttrList->InsertColumn(0, wxString());
    m_pValueList = new wxCheckListBox(this, ID_CMP_RESTRICT_VALUES);
    pLists->Add(m_pAttrList, 1, wxEXPAND | wxALL, 2);
    pLists->Add(m_pValueList, 1, wxEXPAND | wxALL, 2);
    pColumn->Add(pLists, 1, wxEXPAND);
    pRow->Add(pColumn, 2, wxEXPAND);
    SetSizer(pRow);
}

void CRestrict::SetOtherDocument(tcDocument* pDoc)
{
    m_pDocOther = pDoc;
    FillAttrList();
}

// m_aAttrRows and the list rows are built in step, so a row index from the list is also an index
// into the vector. The vector is filled even when the controls do not exist yet.
void CRestrict::FillAttrList()
{
    m_aAttrRows.clear();
    m_nSelectedAttr = -1;
    if (m_pAttrList)
        m_pAttrList->DeleteAllItems();
    if (m_pValueList)
        m_pValueList->Clear();
    // Without a document, a schema or a type with ID 4 both lists stay empty.
    tcElement* pEntry = m_pDocOther && m_pDocOther->GetDTD() ? m_pDocOther->GetDTD()->GetElementByID(4) : nullptr;
    if (!pEntry)
        return;
    for (unsigned i = 0; i < pEntry->GetNumChildren(); ++i)
    {
        tcElement* pChild = pEntry->GetChildElement(static_cast<int>(i));
        if (!pChild)
            continue;
        for (unsigned a = 0; a < pChild->GetNumAttributes(); ++a)
        {
            tcAttribute* pAttr = pChild->GetAttribute(static_cast<int>(a));
            // An attribute without a value list has nothing to tick, so it gets no row. Only the
            // direct children of type 4 are looked at, not deeper levels.
            if (pAttr && pAttr->GetList())
                m_aAttrRows.push_back({pChild, pAttr});
        }
    }
    if (!m_pAttrList)
        return;
    for (size_t i = 0; i < m_aAttrRows.size(); ++i)
    {
        const wchar_t* sElem = m_aAttrRows[i].pElement->GetName();
        const wchar_t* sAttr = m_aAttrRows[i].pAttribute->GetName();
        m_pAttrList->InsertItem(static_cast<long>(i), wxString::Format(L"%s::%s", sElem ? sElem : L"", sAttr ? sAttr : L""));
    }
    // Selecting the first row from code raises the selection event as a click does, so OnListAttr
    // runs and the value list is filled at once.
    if (!m_aAttrRows.empty())
        m_pAttrList->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                  wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pAttrList->SetColumnWidth(0, wxLIST_AUTOSIZE);
}

void CRestrict::OnListAttr(wxListEvent& event)
{
    m_nSelectedAttr = static_cast<int>(event.GetIndex());
    vkLog(L"CMP:CRestrict::OnListAttr(%d)", m_nSelectedAttr);
    FillValueList();
}

// Row n of the value list must stand for item n of the attribute's list, since OnCheckValue turns
// the row back into an item ID. An item without text is therefore appended as an empty row and not
// left out.
void CRestrict::FillValueList()
{
    m_pValueList->Clear();
    if (m_nSelectedAttr < 0 || static_cast<size_t>(m_nSelectedAttr) >= m_aAttrRows.size())
        return;
    tcAttrList* pList = m_aAttrRows[static_cast<size_t>(m_nSelectedAttr)].pAttribute->GetList();
    for (unsigned i = 0; pList && i < pList->GetNumItems(); ++i)
    {
        const wchar_t* s = pList->GetItemText(i);
        m_pValueList->Append(s ? s : L"");
    }
}

// A restriction is an attribute together with the ID of one of its list items, so it does not
// depend on the item's text or position.
void CRestrict::OnCheckValue(wxCommandEvent& event)
{
    if (m_nSelectedAttr < 0 || static_cast<size_t>(m_nSelectedAttr) >= m_aAttrRows.size())
        return;
    const int nIndex = event.GetInt();
    tcAttribute* pAttr = m_aAttrRows[static_cast<size_t>(m_nSelectedAttr)].pAttribute;
    tcAttrList* pList = pAttr->GetList();
    const uint32_t nID =
        pList && nIndex >= 0 && static_cast<unsigned>(nIndex) < pList->GetNumItems() ? pList->GetItemID(nIndex) : 0;
    const tsRestriction r{pAttr, nID};
    auto it = std::find(m_aRestrictions.begin(), m_aRestrictions.end(), r);
    // The event arrives after the box has changed, so IsChecked gives the new state. Searching
    // first keeps each restriction in the vector at most once.
    if (m_pValueList->IsChecked(static_cast<unsigned>(nIndex)))
    {
        if (it == m_aRestrictions.end())
            m_aRestrictions.push_back(r);
    }
    else if (it != m_aRestrictions.end())
        m_aRestrictions.erase(it);
}

// The types belong to the current document's schema, so callers compare them with types found
// there. Before the field list exists nothing is excluded.
std::vector<tcElement*> CRestrict::ExcludedElements() const
{
    std::vector<tcElement*> a;
    if (!m_pFieldList)
        return a;
    for (const tsFieldListItem& item : m_pFieldList->m_aItems)
        if (item.nKind == tsFieldListItem::KIND_ELEMENT && !item.bTicked && item.pElement)
            a.push_back(item.pElement);
    return a;
}

// The restrictions are alternatives: with values 3 and 5 ticked for one attribute, a node holding
// 5 passes and one holding 4 does not. With no restriction every node passes; with some, a node
// whose type none of them names fails.
bool CRestrict::MeetsConditions(tcNode* pNode) const
{
    if (m_aRestrictions.empty())
        return true;
    for (const tsRestriction& r : m_aRestrictions)
    {
        // Slots are read by index: a node of another type would be read at
        // the same index and could pass on an unrelated value.
        if (!r.pAttribute || pNode->GetElement() != r.pAttribute->GetOwnerElement())
            continue;
        const teType eType = r.pAttribute->GetType();
        // These types can hold several values at once, so it is enough that the wanted item is
        // among them. A plain list attribute has one ID, which is compared directly.
        if (eType == ATTR_LISTN || eType == ATTR_LISTNS)
        {
            const std::vector<unsigned>* pValues = pNode->GetAttributeListN(r.pAttribute);
            if (pValues && std::find(pValues->begin(), pValues->end(), r.nItemID) != pValues->end())
                return true;
        }
        else if (eType == ATTR_LIST && pNode->GetAttributeListID(r.pAttribute) == r.nItemID)
            return true;
    }
    return false;
}
