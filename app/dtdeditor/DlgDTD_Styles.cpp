#include "dtdeditor/DlgDTD_Styles.h"

#include "dtdeditor/DlgStyleSets.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "languages/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "services/vkUsageLog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/textctrl.h>


wxString tMakeSpacesNonBreaking(wxString sText)
{
    sText.Replace(L" ", wxString(wxUniChar(0xA0)));
    return sText;
}

std::wstring tStripMenuLabel(const std::wstring& sLabel)
{
    std::wstring s = sLabel.substr(0, sLabel.find(L'\t'));
    std::wstring sOut;
    sOut.reserve(s.size());
    for (wchar_t c : s)
        if (c != L'&')
            sOut += c;
    return sOut;
}

void tDarkenColour(wxColour& colour, int nAmount)
{
    const int r = colour.Red(), g = colour.Green(), b = colour.Blue();
    if (r <= nAmount && g <= nAmount && b <= nAmount)
        return;
    auto Less = [nAmount](int n) { return static_cast<unsigned char>(n > nAmount ? n - nAmount : 0); };
    colour.Set(Less(r), Less(g), Less(b), 255);
}

// --- Output order page ------------------------------------------------------------

namespace
{
wxString StylesLoc(const char* sKey)
{
    return wxString(g_LocEngine.FindTranslation(sKey));
}

wxString StyleSetName(tcStyles* pStyles)
{
    const wchar_t* s = pStyles ? pStyles->GetName() : nullptr;
    return s ? wxString(s) : wxString();
}

wxTextCtrl* StylesHelpText(wxWindow* pParent, const char* sKey, int nHeight)
{
    wxTextCtrl* p = new wxTextCtrl(pParent, wxID_ANY, StylesLoc(sKey), wxDefaultPosition, wxSize(-1, nHeight),
                                   wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
    p->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
    return p;
}

void StylesSelectRow(wxListCtrl* pList, long nRow)
{
    const long nState = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    pList->SetItemState(nRow, nState, nState);
}

// The page follows these, in this order.
tcEvent* const s_apOutputOrderEvents[] = {&Evt_StyleSetRenamed, &Evt_StyleSetDeleted, &Evt_StyleSetAdded,
                                          &Evt_ElementAttributeDeleted, &Evt_ElementChildRelationsChanged};
} // namespace

wxBEGIN_EVENT_TABLE(COutputOrder, wxPanel)
    EVT_LIST_ITEM_SELECTED(ID_OUTPUTORDER_STYLESETS, COutputOrder::OnListStyleSets)
    EVT_BUTTON(ID_OUTPUTORDER_EDIT, COutputOrder::OnEditStyleSets)
    EVT_LIST_ITEM_SELECTED(ID_OUTPUTORDER_LIST, COutputOrder::OnListOrder)
    EVT_BUTTON(ID_OUTPUTORDER_MOVEUP, COutputOrder::OnMoveUp)
    EVT_BUTTON(ID_OUTPUTORDER_MOVEDOWN, COutputOrder::OnMoveDown)
    EVT_CHECKBOX(ID_OUTPUTORDER_VISIBLE, COutputOrder::OnVisible)
wxEND_EVENT_TABLE()

COutputOrder::COutputOrder(wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
    for (tcEvent* pEvent : s_apOutputOrderEvents)
        pEvent->AddHandler(this, &COutputOrder::OnEvent);
}

COutputOrder::~COutputOrder()
{
    for (tcEvent* pEvent : s_apOutputOrderEvents)
        pEvent->RemoveHandler(this);
}

void COutputOrder::Init(tcDocument* pDoc)
{
    m_pDoc = pDoc;
    m_nStyleSet = pDoc ? pDoc->GetCurrentStyleSet() : -1;
    tcStyles* pStyles = pDoc && m_nStyleSet >= 0 ? pDoc->GetStyleSet(m_nStyleSet) : nullptr;
    m_pOrder = pStyles ? pStyles->GetOrder() : nullptr;

    wxBoxSizer* pLeft = new wxBoxSizer(wxVERTICAL);
    m_pStyleSetList = new wxListCtrl(this, ID_OUTPUTORDER_STYLESETS, wxDefaultPosition, wxSize(300, 140),
                                     wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pStyleSetList->InsertColumn(0, StylesLoc("STYLESETS_LIST_HEADER"), wxLIST_FORMAT_LEFT, 280);
    m_pBtnEdit = new wxButton(this, ID_OUTPUTORDER_EDIT, StylesLoc("STYLESETS_EDIT"));
    m_pOrderList = new wxListCtrl(this, ID_OUTPUTORDER_LIST, wxDefaultPosition, wxSize(300, -1),
                                  wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pOrderList->InsertColumn(0, StylesLoc("OUTPUTORDER_CHILD"), wxLIST_FORMAT_LEFT, 140);
    m_pOrderList->InsertColumn(1, L"  ", wxLIST_FORMAT_LEFT, 20);
    m_pOrderList->InsertColumn(2, StylesLoc("OUTPUTORDER_TYPE"), wxLIST_FORMAT_LEFT, 140);
    pLeft->Add(m_pStyleSetList, 0, wxEXPAND | wxALL, 1);
    pLeft->Add(m_pBtnEdit, 0, wxEXPAND | wxALL, 1);
    pLeft->Add(m_pOrderList, 1, wxEXPAND | wxALL, 1);

    wxBoxSizer* pRight = new wxBoxSizer(wxVERTICAL);
    m_pBtnMoveUp = new wxButton(this, ID_OUTPUTORDER_MOVEUP, StylesLoc("OUTPUTORDER_MOVE_UP"));
    m_pBtnMoveDown = new wxButton(this, ID_OUTPUTORDER_MOVEDOWN, StylesLoc("OUTPUTORDER_MOVE_DOWN"));
    m_pChkVisible = new wxCheckBox(this, ID_OUTPUTORDER_VISIBLE, StylesLoc("OUTPUTORDER_VISIBLE"));
    m_pChkVisible->Disable();
    pRight->Add(m_pBtnMoveUp, 0, wxEXPAND | wxALL, 1);
    pRight->Add(m_pBtnMoveDown, 0, wxEXPAND | wxALL, 1);
    pRight->Add(StylesHelpText(this, "OUTPUTORDER_HELP", 120), 0, wxEXPAND | wxALL, 1);
    pRight->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    pRight->Add(m_pChkVisible, 0, wxEXPAND | wxALL, 1);
    pRight->Add(StylesHelpText(this, "OUTPUTORDER_HELP_VISIBLE", 100), 0, wxEXPAND | wxALL, 1);

    wxBoxSizer* pMain = new wxBoxSizer(wxHORIZONTAL);
    pMain->Add(pLeft, 0, wxEXPAND | wxLEFT | wxRIGHT, 1);
    pMain->Add(pRight, 1, wxEXPAND | wxALL, 1);
    SetSizer(pMain);

    RefreshStyleSets();
    // Until an element is shown the move and visible controls do nothing.
    RefreshOrder();
}

void COutputOrder::SetElement(tcElement* pElement)
{
    if (pElement == m_pElement)
        return;
    m_pElement = pElement && !tIsSpecialElement(pElement->GetID()) ? pElement : nullptr;
    RefreshOrder();
}

tcElementOrderItems* COutputOrder::Items() const
{
    return m_pOrder && m_pElement ? m_pOrder->GetOrderElement(m_pElement) : nullptr;
}

void COutputOrder::RefreshStyleSets()
{
    if (!m_pStyleSetList)
        return;
    const int nOld = m_nStyleSet;
    m_nStyleSet = -1;
    const int n = m_pDoc ? m_pDoc->GetNumStyleSets() : 0;
    const int nTarget = nOld >= 0 && nOld < n ? nOld : n - 1;
    m_pStyleSetList->DeleteAllItems();
    for (int i = 0; i < n; ++i)
    {
        m_pStyleSetList->InsertItem(i, StyleSetName(m_pDoc->GetStyleSet(i)));
        if (i == nTarget)
        {
            m_nStyleSet = i;
            StylesSelectRow(m_pStyleSetList, i);
        }
    }
    if (n == 0)
    {
        // No set left to select: nothing is edited any more.
        m_pOrder = nullptr;
        RefreshOrder();
    }
}

void COutputOrder::OnListStyleSets(wxListEvent& event)
{
    const int r = static_cast<int>(event.GetIndex());
    m_nStyleSet = r;
    vkLog(L"COutputOrder::OnListStyleSets(%d)", r);
    const int nRow = m_nOrderRow;
    tcStyles* pStyles = m_pDoc && r >= 0 && r < m_pDoc->GetNumStyleSets() ? m_pDoc->GetStyleSet(r) : nullptr;
    m_pOrder = pStyles ? pStyles->GetOrder() : nullptr;
    RefreshOrder();
    if (nRow >= 0 && nRow < m_pOrderList->GetItemCount())
        SelectOrderRow(nRow);
}

void COutputOrder::RefreshOrder()
{
    if (!m_pOrderList)
        return;
    m_pOrderList->DeleteAllItems();
    m_nOrderRow = -1;
    const bool bActive = m_pElement && m_pOrder;
    m_pBtnMoveUp->Enable(bActive);
    m_pBtnMoveDown->Enable(bActive);
    m_pChkVisible->Enable(bActive);
    if (!bActive)
    {
        m_pChkVisible->SetValue(false);
        return;
    }
    tcElementOrderItems* pItems = Items();
    const int n = pItems ? static_cast<int>(pItems->GetNumOrderItems()) : 0;
    for (int i = 0; i < n; ++i)
        InsertOrderRow(i, pItems);
    if (n > 0)
    {
        SelectOrderRow(0);
        return;
    }
    m_pChkVisible->Disable();
    m_pChkVisible->SetValue(false);
}

void COutputOrder::InsertOrderRow(int nRow, tcElementOrderItems* pItems)
{
    tcOrderItem* pItem = pItems ? pItems->GetOrderItem(static_cast<unsigned>(nRow)) : nullptr;
    if (!pItem)
        return;
    wxString sName, sType;
    wxColour back = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    wxColour text;
    switch (pItem->GetType())
    {
    case ORDER_ELEMENT:
    {
        tcElement* pChild = static_cast<tcOrderElement*>(pItem)->GetElement();
        sName = pChild && pChild->GetName() ? pChild->GetName() : L"";
        sType = StylesLoc("OUTPUTORDER_ELEMENT");
        tDarkenColour(back, 16);
        // The data order of a mixed-content element wins over this order.
        if (m_pElement && (m_pElement->GetFlags() & ELEMENTFLAG_PCDATA))
            text = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
        break;
    }
    case ORDER_ATTRIBUTE:
    {
        tcAttribute* pAttribute = static_cast<tcOrderAttribute*>(pItem)->GetAttribute();
        sName = pAttribute && pAttribute->GetName() ? pAttribute->GetName() : L"";
        sType = StylesLoc("OUTPUTORDER_ATTRIBUTE");
        break;
    }
    default:
        sName = L"[ Child Elements and text 'as is' in actual in-document order ]";
        sType = L"PCDATA";
        break;
    }
    m_pOrderList->InsertItem(nRow, sName);
    m_pOrderList->SetItem(nRow, 1, pItem->IsVisible() ? L"y" : L"");
    m_pOrderList->SetItem(nRow, 2, sType);
    if (pItem->GetType() != ORDER_ATTRIBUTE)
        m_pOrderList->SetItemBackgroundColour(nRow, back);
    if (text.IsOk())
        m_pOrderList->SetItemTextColour(nRow, text);
}

void COutputOrder::SelectOrderRow(int nRow)
{
    StylesSelectRow(m_pOrderList, nRow);
    // The toolkit reports no selection for a row that already was selected.
    if (m_nOrderRow != nRow)
    {
        m_nOrderRow = nRow;
        UpdateVisibleSwitch();
    }
}

void COutputOrder::OnListOrder(wxListEvent& event)
{
    m_nOrderRow = static_cast<int>(event.GetIndex());
    UpdateVisibleSwitch();
}

void COutputOrder::UpdateVisibleSwitch()
{
    tcElementOrderItems* pItems = Items();
    const int r = m_nOrderRow;
    if (pItems && r >= 0 && r < static_cast<int>(pItems->GetNumOrderItems()))
    {
        m_pChkVisible->Enable();
        m_pChkVisible->SetValue(pItems->GetOrderItem(static_cast<unsigned>(r))->IsVisible());
        return;
    }
    m_pChkVisible->Disable();
    m_pChkVisible->SetValue(false);
}

void COutputOrder::OrderChanged()
{
    Evt_OutputOrderChanged.Trigger(this, nullptr);
    tStyleSetsChanged(m_pDoc, true, false);
}

void COutputOrder::OnMoveUp(wxCommandEvent&)
{
    tcElementOrderItems* pItems = Items();
    const int r = m_nOrderRow;
    if (!pItems || r <= 0 || r >= static_cast<int>(pItems->GetNumOrderItems()))
        return;
    pItems->SwopItems(static_cast<unsigned>(r - 1), static_cast<unsigned>(r));
    m_nOrderRow = r - 1;
    m_pOrderList->DeleteItem(r - 1);
    InsertOrderRow(r, pItems);
    m_pOrderList->EnsureVisible(r - 1);
    if (r - 1 > 0)
        m_pOrderList->EnsureVisible(r - 2);
    OrderChanged();
}

void COutputOrder::OnMoveDown(wxCommandEvent&)
{
    tcElementOrderItems* pItems = Items();
    const int r = m_nOrderRow;
    if (!pItems || r < 0 || r + 1 >= static_cast<int>(pItems->GetNumOrderItems()))
        return;
    pItems->SwopItems(static_cast<unsigned>(r), static_cast<unsigned>(r + 1));
    m_nOrderRow = r + 1;
    m_pOrderList->DeleteItem(r + 1);
    InsertOrderRow(r, pItems);
    m_pOrderList->EnsureVisible(r + 1);
    OrderChanged();
}

void COutputOrder::OnVisible(wxCommandEvent&)
{
    tcElementOrderItems* pItems = Items();
    const int r = m_nOrderRow;
    if (!pItems || r < 0 || r >= static_cast<int>(pItems->GetNumOrderItems()))
        return;
    tcOrderItem* pItem = pItems->GetOrderItem(static_cast<unsigned>(r));
    pItem->SetVisible(!pItem->IsVisible());
    m_pOrderList->SetItem(r, 1, pItem->IsVisible() ? L"y" : L"");
    OrderChanged();
}

void COutputOrder::OnEditStyleSets(wxCommandEvent&)
{
    tcDebugInfo debug("OnEditStyleSets");
    vkLog(L"OnEditStyleSets");
    tLogUsage("func", "OnEditStyleSets");
    CDlgStyleSets dlg(m_pDoc, this);
    dlg.ShowModal();
}

void COutputOrder::OnEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2)
{
    COutputOrder* pPage = static_cast<COutputOrder*>(pContext);
    if (!pPage)
        return;
    if (pEvent == &Evt_ElementAttributeDeleted || pEvent == &Evt_StyleSetAdded ||
        pEvent == &Evt_StyleSetRenamed || pEvent == &Evt_StyleSetDeleted)
        pPage->RefreshStyleSets();
    else if (pEvent == &Evt_ElementChildRelationsChanged && !p1 && !p2)
        pPage->RefreshOrder();
}
