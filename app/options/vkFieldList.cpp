/*
 * Shows a document's schema as rows of ticks and turns those ticks into exclusion lists.
 * RebuildList walks the DTD and fills m_aItems and the visible check list in step, so a row number
 * means the same field in both. User clicks, the two buttons and calls from the owner change both
 * sides and then fire m_EventSelectionChanged. Schema events bring the list back to RebuildList,
 * on the GUI thread. FillInExcludesFromFieldListUI works on the rows alone and needs no window.
 */
#include "options/vkFieldList.h"

#include "foundation/vkLog.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkHandleMap.h"
#include "model/vkStyleSetHelpers.h"
#include "options/vkCheckList.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/thread.h>

#include <set>

namespace
{
// Constructing a std::wstring from a null pointer is undefined, so a missing name becomes an empty
// one.
std::wstring tName(const wchar_t* s) { return s ? s : L""; }

// The lists that exist; created and destroyed on the GUI thread only, so a
// call handed over from another thread checks here that its list is alive.
std::set<CFieldList*>& tLiveLists()
{
    static std::set<CFieldList*> s;
    return s;
}
}

wxBEGIN_EVENT_TABLE(CFieldList, wxPanel)
    EVT_CHECKLISTBOX(ID_FIELDLIST_CHECKLIST, CFieldList::OnList)
    EVT_BUTTON(ID_FIELDLIST_ALL, CFieldList::OnAll)
    EVT_BUTTON(ID_FIELDLIST_NONE, CFieldList::OnNone)
wxEND_EVENT_TABLE()

CFieldList::CFieldList(tcDocument* pDoc, bool bDocumentTextRow, bool bElementRows, bool, wxWindow* pParent, int nID,
                       bool bElementTextRows, const wxPoint& pos, const wxSize& size)
    : wxPanel(pParent, nID, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER), m_pDoc(pDoc),
      m_nDocHandle(pDoc ? pDoc->GetHandle() : 0),
      m_bDocumentTextRow(bDocumentTextRow), m_bElementRows(bElementRows), m_bElementTextRows(bElementTextRows)
{
    wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
    m_pCheckList = new CCheckList(this, ID_FIELDLIST_CHECKLIST);
    // Room for its scroll bars from the start: a hidden page is laid out
    // too, and a list squeezed below them makes the toolkit complain.
    m_pCheckList->SetMinSize(FromDIP(wxSize(160, 90)));
    m_pCheckList->SetSize(m_pCheckList->GetMinSize());
    // Proportion 1 gives the list all the spare height; the buttons below, with 0, keep their own.
    pSizer->Add(m_pCheckList, 1, wxEXPAND);
    pSizer->Add(new wxButton(this, ID_FIELDLIST_ALL, tLocText("SEARCH_FIELDS_ALL")), 0, wxEXPAND);
    pSizer->Add(new wxButton(this, ID_FIELDLIST_NONE, tLocText("SEARCH_FIELDS_NONE")), 0, wxEXPAND);
    SetSizer(pSizer);
    // Made at the least size of its list and buttons: laid out at the
    // toolkit's first size (20 by 20), the buttons could not hold their
    // borders and the toolkit complains on the terminal.
    wxSize first = GetSize();
    // IncTo only enlarges, so a bigger size passed by the caller is kept.
    first.IncTo(pSizer->GetMinSize());
    SetSize(first);
    m_ControlMap.AddWindow(m_pCheckList, L"checklist_fields");
    // The check list must exist by now, since RebuildList returns at once without it. The handler
    // is registered last, when the rows are filled and the list is entered as alive.
    RebuildList();
    tLiveLists().insert(this);
    g_EvtGroupDTD.AddHandlerAll(this, &CFieldList::OnSchemaEvent);
}

CFieldList::~CFieldList()
{
    // No new events reach the list after this; a rebuild already queued from another thread finds
    // the list missing from the live set and does nothing.
    g_EvtGroupDTD.RemoveHandlerAll(this);
    tLiveLists().erase(this);
}

void CFieldList::OnSchemaEvent(tcEvent*, void* pContext, void*, void*)
{
    // The method is static, so the list arrives as the context given at registration.
    auto* pList = static_cast<CFieldList*>(pContext);
    if (wxIsMainThread())
    {
        pList->RebuildList();
        return;
    }
    // Schema events may fire on request threads; the list is rebuilt on the
    // GUI thread, and only while it still exists.
    if (!wxTheApp)
        return;
    // The lambda holds a bare pointer that may dangle by the time it runs. The lookup compares
    // only its address, and the list is used only if that is found.
    wxTheApp->CallAfter([pList]() {
        if (tLiveLists().count(pList))
            pList->RebuildList();
    });
    wxWakeUpIdle();
}

void CFieldList::RebuildList()
{
    if (!m_pCheckList)
        return;
    m_aItems.clear();
    std::vector<std::wstring> asLabels;
    const std::wstring sText = tLocText("TEXTNODE");
    // Adds the item and its label together; this pairing is what lets OnList and SetTick use a
    // control row as an index into m_aItems.
    auto fAdd = [&](int nKind, tcElement* pElement, tcAttribute* pAttribute, const std::wstring& sLabel) {
        tsFieldListItem item;
        item.nKind = nKind;
        item.pElement = pElement;
        item.pAttribute = pAttribute;
        m_aItems.push_back(item);
        asLabels.push_back(sLabel);
    };
    if (m_bDocumentTextRow)
        fAdd(tsFieldListItem::KIND_TEXT, nullptr, nullptr, L"[" + sText + L"]");
    // A dialog destroyed at the next idle time outlives its document: a
    // schema event of the next document then finds this list still there.
    if (m_pDoc && tcDocumentManager::DocumentTracker.FindByHandle(m_nDocHandle) != m_pDoc)
        m_pDoc = nullptr;
    // The check above uses the handle saved at construction, so it reads nothing through a pointer
    // to a document that may be gone. With no document or no DTD the count is 0, and at most the
    // whole-text row remains.
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    const unsigned nElements = pDTD ? pDTD->GetNumElements() : 0;
    for (unsigned i = 0; i < nElements; ++i)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
        if (!pElement || tIsSpecialElement(pElement->GetID()))
            continue;
        const std::wstring sElement = tName(pElement->GetName());
        if (m_bElementRows)
            fAdd(tsFieldListItem::KIND_ELEMENT, pElement, nullptr, sElement);
        if (m_bElementTextRows)
            fAdd(tsFieldListItem::KIND_TEXT, pElement, nullptr, sElement + L"->[" + sText + L"]");
        for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
        {
            tcAttribute* pAttribute = pElement->GetAttribute(static_cast<int>(a));
            if (!pAttribute)
                continue;
            // An attribute "pos" of element "Word" with a list named "Tags" gives "Word::pos
            // [Tags]", indented by two spaces when element rows are shown above it.
            std::wstring sLabel = sElement + L"::" + tName(pAttribute->GetName());
            if (pAttribute->GetList())
                sLabel += L"  [" + tName(pAttribute->GetList()->GetName()) + L"]";
            if (m_bElementRows)
                sLabel = L"  " + sLabel;
            fAdd(tsFieldListItem::KIND_ATTRIBUTE, pElement, pAttribute, sLabel);
        }
    }
    m_pCheckList->Set(std::move(asLabels), true);
}

void CFieldList::SetTick(size_t nRow, bool bTick)
{
    // The row must be a valid index into m_aItems; only the control's side is range-checked. No
    // event is fired here, so callers can change several rows and trigger once.
    m_aItems[nRow].bTicked = bTick;
    if (nRow < m_pCheckList->GetCount())
        m_pCheckList->Check(static_cast<unsigned>(nRow), bTick);
}

void CFieldList::SetField(tcElement* pElement, tcAttribute* pAttribute, bool bTick)
{
    // Both pointers must match. With a null attribute the element row wins over the element's text
    // row because it was added first; without element rows the text row is the one found. Two
    // nulls match the whole-text row, if there is one.
    for (size_t n = 0; n < m_aItems.size(); ++n)
    {
        const tsFieldListItem& item = m_aItems[n];
        if (item.pElement != pElement || item.pAttribute != pAttribute)
            continue;
        SetTick(n, bTick);
        m_EventSelectionChanged.Trigger(this, nullptr);
        return;
    }
}

void CFieldList::CheckField(tcElement* pElement, tcAttribute* pAttribute) { SetField(pElement, pAttribute, true); }

void CFieldList::UncheckField(tcElement* pElement, tcAttribute* pAttribute) { SetField(pElement, pAttribute, false); }

void CFieldList::OnList(wxCommandEvent& event)
{
    vkLog(L"CFieldList::OnList");
    const int nRow = event.GetInt();
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_aItems.size())
        return;
    // The control holds the new state already, so it is copied into the item and not toggled.
    const bool bTicked = m_pCheckList->IsChecked(static_cast<unsigned>(nRow));
    m_aItems[nRow].bTicked = bTicked;
    // Only ticking carries over: unticking an attribute leaves its element row alone, and a click
    // on an element row leaves the attribute rows alone.
    if (m_bElementRows && bTicked && m_aItems[nRow].nKind == tsFieldListItem::KIND_ATTRIBUTE)
    {
        // Ticking an attribute ticks its element again.
        for (int n = nRow - 1; n >= 0; --n)
        {
            if (m_aItems[n].pAttribute)
                continue;
            if (m_aItems[n].pElement == m_aItems[nRow].pElement && !m_aItems[n].bTicked)
                SetTick(static_cast<size_t>(n), true);
            break;
        }
    }
    m_EventSelectionChanged.Trigger(this, nullptr);
}

void CFieldList::SetAll(bool bTick)
{
    // One event follows the whole pass, not one per row, and it fires even when there are no rows.
    for (size_t n = 0; n < m_aItems.size(); ++n)
        SetTick(n, bTick);
    m_EventSelectionChanged.Trigger(this, nullptr);
}

void CFieldList::OnAll(wxCommandEvent&) { SetAll(true); }

void CFieldList::OnNone(wxCommandEvent&) { SetAll(false); }

void FillInExcludesFromFieldListUI(const std::vector<tsFieldListItem>& aItems,
                                   std::vector<tcAttribute*>& apExcludedAttributes, bool* pbIncludeAllText,
                                   std::vector<tcElement*>* pExcludedElements, std::vector<tcElement*>* pTextElements)
{
    // Each row counts by itself: with element E unticked, its attribute a unticked and b ticked, E
    // and a are reported but b is not, although its element is excluded.
    apExcludedAttributes.clear();
    for (const tsFieldListItem& item : aItems)
    {
        switch (item.nKind)
        {
        case tsFieldListItem::KIND_ELEMENT:
            if (pExcludedElements && !item.bTicked)
                pExcludedElements->push_back(item.pElement);
            break;
        case tsFieldListItem::KIND_ATTRIBUTE:
            if (!item.bTicked)
                apExcludedAttributes.push_back(item.pAttribute);
            break;
        case tsFieldListItem::KIND_TEXT:
            // A null element marks the whole-text row. Without such a row *pbIncludeAllText keeps
            // the caller's value, so it should be set beforehand.
            if (!item.pElement)
            {
                if (pbIncludeAllText)
                    *pbIncludeAllText = item.bTicked;
            }
            else if (pTextElements && item.bTicked)
                pTextElements->push_back(item.pElement);
            break;
        default:
            break;
        }
    }
}

void tsSectionSearchResults::Clear()
{
    for (tsSectionSearchEntry& entry : m_aEntries)
        std::vector<tsSearchResult>().swap(entry.aHits);
    m_aEntries.clear();
    // The counters are reset separately because m_nEntries may exceed the number of kept records
    // and cannot be derived from them.
    m_nEntries = 0;
    m_nHits = 0;
    m_AttributeHits.clear();
    m_ElementTextHits.clear();
    m_nTextHits = 0;
    m_sSearchText.clear();
}
