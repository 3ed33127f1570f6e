#include "dtdeditor/DlgDTD_Styles.h"

#include "dtdeditor/DlgDTD_StylesAdvanced.h"
#include "dtdeditor/DlgDTD_StylesBorders.h"
#include "dtdeditor/DlgDTD_StylesIndents.h"
#include "dtdeditor/DlgStyleSets.h"
#include "foundation/vkPaths.h"
#include "gui/vkUIControlMap.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkValueHelpers.h"
#include "services/vkNativeWidget.h"
#include "services/vkUsageLog.h"

#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include <algorithm>


wxString tLabelNoBreakSpaces(wxString sText)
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

// --- Styles page --------------------------------------------------------------------

tfStylesColourPicker g_fStylesColourPicker = [](wxWindow* pParent, const wxColour& start) {
    return wxGetColourFromUser(pParent, start, wxEmptyString);
};

wxString tPickStyleColour(wxWindow* pParent, const wxString& sStart)
{
    const std::wstring s = sStart.ToStdWstring();
    // Text that is no colour starts the dialog on black.
    const wxColour start = IsValidColourString(s.c_str()) ? HexToColour(sStart.ToStdString()) : wxColour(0, 0, 0);
    const wxColour picked = g_fStylesColourPicker ? g_fStylesColourPicker(pParent, start) : wxColour();
    if (!picked.IsOk())
        return wxString();
    return wxString::Format(L"%02x%02x%02x", picked.Red(), picked.Green(), picked.Blue()).Upper();
}

int tStyleSwitchEntry(int nValue, int nOffset, int nEntries)
{
    if (nValue == STYLE_INHERIT)
        return 0;
    const int n = nValue + nOffset;
    // A value the choice has no entry for (an invert from a script or a
    // style file) must not select past the end.
    return n >= 0 && n < nEntries ? n : 0;
}

int tStyleSwitchValue(int nEntry, int nOffset)
{
    return nEntry <= 0 ? STYLE_INHERIT : nEntry - nOffset;
}

namespace
{
// The page follows these, in this order.
tcEvent* const s_apStylesEvents[] = {&Evt_ElementsReordered,       &Evt_ElementDeleted,
                                     &Evt_ElementAdded,            &Evt_ElementRenamed,
                                     &Evt_ElementAttributeDeleted, &Evt_ElementAttributeRenamed,
                                     &Evt_ElementAttributesChanged, &Evt_ElementChildOrderChanged,
                                     &Evt_StyleSetRenamed,         &Evt_StyleSetDeleted,
                                     &Evt_StyleSetAdded};

wxString StylesElementName(const tcElement* pElement)
{
    const wchar_t* s = pElement ? pElement->GetName() : nullptr;
    return s ? wxString(s) : wxString();
}

int StylesNotebookImage(wxImageList* pImages, const wchar_t* sRelative)
{
    const wxString sPath(tPathCombineW(g_sDataPath.ToStdWstring(), sRelative));
    wxImage image;
    if (!wxFileExists(sPath) || !image.LoadFile(sPath, wxBITMAP_TYPE_PNG))
        return -1;
    if (image.GetWidth() != 16 || image.GetHeight() != 16)
        image.Rescale(16, 16);
    return pImages->Add(wxBitmap(image));
}
} // namespace

wxBEGIN_EVENT_TABLE(CStyles, wxPanel)
    EVT_SIZE(CStyles::OnSize)
    EVT_LIST_ITEM_SELECTED(ID_STYLES_STYLESETS, CStyles::OnListStyleSets)
    EVT_BUTTON(ID_STYLES_EDITSTYLESETS, CStyles::OnEditStyleSets)
    EVT_LIST_ITEM_SELECTED(ID_STYLES_LIST, CStyles::OnListStyles)
    EVT_CHOICE(ID_STYLE_FONT, CStyles::OnChoiceFont)
    EVT_CHOICE(ID_STYLE_FONTSIZE, CStyles::OnChoiceFontSize)
    EVT_CHOICE(ID_STYLE_BOLD, CStyles::OnChoiceBold)
    EVT_CHOICE(ID_STYLE_ITALICS, CStyles::OnChoiceItalics)
    EVT_CHOICE(ID_STYLE_UNDERLINE, CStyles::OnChoiceUnderline)
    EVT_CHOICE(ID_STYLE_SUPERSCRIPT, CStyles::OnChoiceSuperscript)
    EVT_CHOICE(ID_STYLE_SUBSCRIPT, CStyles::OnChoiceSubscript)
    EVT_CHOICE(ID_STYLE_SMALLCAPS, CStyles::OnChoiceSmallCaps)
    EVT_CHOICE(ID_STYLE_ALLCAPS, CStyles::OnChoiceAllCaps)
    EVT_BUTTON(ID_STYLE_NUMBERING, CStyles::OnButtonNumbering)
    EVT_TEXT(ID_STYLE_BEFOREI, CStyles::OnTextBeforeI)
    EVT_TEXT(ID_STYLE_AFTERI, CStyles::OnTextAfterI)
    EVT_TEXT(ID_STYLE_BEFOREO, CStyles::OnTextBeforeO)
    EVT_TEXT(ID_STYLE_AFTERO, CStyles::OnTextAfterO)
    EVT_TEXT(ID_STYLE_COLOURF, CStyles::OnTextColourF)
    EVT_TEXT(ID_STYLE_COLOURB, CStyles::OnTextColourB)
    EVT_BUTTON(ID_STYLE_BUTTON_COLOURF, CStyles::OnButtonColourF)
    EVT_BUTTON(ID_STYLE_BUTTON_COLOURB, CStyles::OnButtonColourB)
    EVT_BUTTON(ID_STYLE_CLEAR_COLOURF, CStyles::OnButtonClearColourF)
    EVT_BUTTON(ID_STYLE_CLEAR_COLOURB, CStyles::OnButtonClearColourB)
    EVT_TEXT(ID_STYLE_BEFOREG, CStyles::OnTextBeforeG)
    EVT_TEXT(ID_STYLE_AFTERG, CStyles::OnTextAfterG)
    EVT_TEXT(ID_STYLE_BETWEEN, CStyles::OnTextBetween)
    EVT_BUTTON(ID_STYLES_PREV_SMARTSTYLE, CStyles::OnPreviousSmartStyle)
    EVT_BUTTON(ID_STYLES_NEXT_SMARTSTYLE, CStyles::OnNextSmartStyle)
wxEND_EVENT_TABLE()

CStyles::CStyles(wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE)
{
    for (tcEvent* pEvent : s_apStylesEvents)
        pEvent->AddHandler(this, &CStyles::OnEvent);
}

CStyles::~CStyles()
{
    for (tcEvent* pEvent : s_apStylesEvents)
        pEvent->RemoveHandler(this);
}

void CStyles::Init(tcDocument* pDoc)
{
    Freeze();
    m_pDoc = pDoc;
    m_nCurStyleSet = pDoc ? pDoc->GetCurrentStyleSet() : -1;
    if (pDoc && m_nCurStyleSet >= 0 && m_nCurStyleSet < pDoc->GetNumStyleSets())
        m_pStyleSet = pDoc->GetStyleSet(m_nCurStyleSet);

    wxBoxSizer* pMain = new wxBoxSizer(wxHORIZONTAL);
    wxBoxSizer* pLeft = new wxBoxSizer(wxVERTICAL);
    m_pListStyleSets = new wxListCtrl(this, ID_STYLES_STYLESETS, wxDefaultPosition, wxSize(200, 140),
                                      wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pListStyleSets->InsertColumn(0, StylesLoc("STYLESETS_LIST_HEADER"), wxLIST_FORMAT_LEFT, 190);
    m_pButtonEditStyleSets = new wxButton(this, ID_STYLES_EDITSTYLESETS, StylesLoc("STYLESETS_EDIT"));
    m_pListStyles = new wxListCtrl(this, ID_STYLES_LIST, wxDefaultPosition, wxSize(200, -1),
                                   wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pListStyles->InsertColumn(0, StylesLoc("STYLES_LIST_STYLES"), wxLIST_FORMAT_LEFT, 110);
    m_pListStyles->InsertColumn(1, StylesLoc("STYLES_LIST_TYPE"), wxLIST_FORMAT_LEFT, 120);
    pLeft->Add(m_pListStyleSets, 0, wxEXPAND | wxALL, 1);
    pLeft->Add(m_pButtonEditStyleSets, 0, wxEXPAND | wxALL, 1);
    pLeft->Add(m_pListStyles, 1, wxEXPAND | wxALL, 1);
    pMain->Add(pLeft, 0, wxEXPAND | wxALL, 1);

    wxBoxSizer* pRight = new wxBoxSizer(wxVERTICAL);
    m_pSignpost = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxTE_READONLY | wxBORDER_STATIC);
    tTryAdjustFont(m_pSignpost, true, 2);
    m_pNotebook = new wxNotebook(this, wxID_ANY);
    pRight->Add(m_pSignpost, 0, wxEXPAND);
    pRight->Add(m_pNotebook, 1, wxEXPAND);
    pMain->Add(pRight, 1, wxEXPAND);

    wxImageList* pImages = new wxImageList(16, 16);
    const int nImgStyles = StylesNotebookImage(pImages, L"Images/Menu/Styles.png");
    const int nImgIndents = StylesNotebookImage(pImages, L"Images/Menu/AlignLeft.png");
    const int nImgBorders = StylesNotebookImage(pImages, L"Images/Menu/Border.png");
    const int nImgCode = StylesNotebookImage(pImages, L"Images/Menu/Code.png");
    m_pNotebook->AssignImageList(pImages);

    m_pGeneral = new wxScrolledWindow(m_pNotebook, wxID_ANY);
    m_pGeneral->SetScrollRate(20, 20);
    m_pNotebook->AddPage(m_pGeneral, StylesLoc("STYLES_GENERAL"), true, nImgStyles);
    m_pIndents = new CStylesIndents(m_pNotebook);
    m_pIndents->Init(pDoc, this);
    m_pNotebook->AddPage(m_pIndents, StylesLoc("STYLES_INDENTS"), false, nImgIndents);
    m_pBorders = new CStylesBorders(m_pNotebook);
    m_pBorders->Init(pDoc, this);
    m_pNotebook->AddPage(m_pBorders, StylesLoc("STYLES_BORDERS"), false, nImgBorders);
    m_pAdvanced = new CStylesAdvanced(m_pNotebook);
    m_pAdvanced->Init(pDoc, this);
    m_pNotebook->AddPage(m_pAdvanced, L"Smart-styles [" + StylesLoc("GENERIC_ADVANCED") + L"]", false, nImgCode);

    BuildGeneralTab();
    // Measured before the pages have a size: later, the toolkit counts the
    // size the pages last had in it.
    m_nNotebookLeastWidth = tNativeLeastWidth(m_pNotebook);

    // Laid out at its smallest size until its notebook sizes it: laid out at
    // the default size, the inner notebook would be given less than GTK can
    // draw it in when the dialog first shows.
    SetSizerAndFit(pMain);
    AddAllStyleSets();
    AddAllStyles();
    UpdateEnabledStates();
    Thaw();
}

void CStyles::OnSize(wxSizeEvent& event)
{
    // The lists' own width, and the least they are narrowed to.
    const int nListWidth = 200;
    const int nListLeast = 120;
    int nWidth = nListWidth;
    const int nNotebook = m_nNotebookLeastWidth;
    if (nNotebook > 0)
        // 4: the lists' column and its margins.
        nWidth = std::clamp(GetClientSize().x - nNotebook - 4, nListLeast, nListWidth);
    if (m_pListStyles && m_pListStyles->GetMinSize().x != nWidth)
    {
        m_pListStyleSets->SetMinSize(wxSize(nWidth, m_pListStyleSets->GetMinSize().y));
        m_pListStyles->SetMinSize(wxSize(nWidth, m_pListStyles->GetMinSize().y));
    }
    // The sizer lays the page out at the new widths.
    event.Skip();
}

tcStyle* CStyles::GetStyle(int nRow)
{
    if (nRow < 0 || nRow >= static_cast<int>(m_aRows.size()) || !m_pStyleSet)
        return nullptr;
    const tsRow& row = m_aRows[static_cast<size_t>(nRow)];
    const wxString sElement = row.pElement ? StylesElementName(row.pElement) : wxString(L"(?)");
    if (row.pAttribute)
    {
        if (tcStyleAttribute* p = m_pStyleSet->FindAttributeStyle(row.pElement, row.pAttribute))
            return p;
        const wchar_t* sAttr = row.pAttribute->GetName();
        vkLogVisibleWarning(L"Adding missing attribute style [%s:%s]", sElement.wc_str(), sAttr ? sAttr : L"");
        tcStyleAttribute* p = new tcStyleAttribute;
        p->pElement = row.pElement;
        p->pAttribute = row.pAttribute;
        p->sBetween = L", ";
        m_pStyleSet->AddStyle(p);
        return p;
    }
    if (tcStyleElement* p = m_pStyleSet->FindElementStyle(row.pElement))
        return p;
    vkLogVisibleWarning(L"Adding missing element style [%s]", sElement.wc_str());
    tcStyleElement* p = new tcStyleElement;
    p->pElement = row.pElement;
    p->sBetween = L", ";
    m_pStyleSet->AddStyle(p);
    return p;
}

void CStyles::AddAllStyleSets()
{
    if (!m_pListStyleSets)
        return;
    m_pStyleSet = nullptr;
    const int nTarget0 = m_nCurStyleSet;
    m_nCurStyleSet = -1;
    const int n = m_pDoc ? m_pDoc->GetNumStyleSets() : 0;
    const unsigned uTarget = static_cast<unsigned>(nTarget0) < static_cast<unsigned>(n)
                                 ? static_cast<unsigned>(nTarget0)
                                 : static_cast<unsigned>(n - 1);
    m_pListStyleSets->DeleteAllItems();
    for (int i = 0; i < n; ++i)
    {
        m_pListStyleSets->InsertItem(i, StyleSetName(m_pDoc->GetStyleSet(i)));
        if (static_cast<unsigned>(i) == uTarget)
        {
            StylesSelectRow(m_pListStyleSets, i);
            m_nCurStyleSet = i;
            // The row may already have been selected, which raises nothing.
            if (!m_pStyleSet)
                m_pStyleSet = m_pDoc->GetStyleSet(i);
        }
    }
}

void CStyles::AddAllStyles()
{
    if (!m_pListStyles)
        return;
    m_pListStyles->DeleteAllItems();
    m_nCurStyle = -1;
    m_aRows.clear();
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    if (!pDTD)
        return;
    wxColour back = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    tDarkenColour(back, 16);
    const wxString sElement = StylesLoc("STYLE_ELEMENT");
    const wxString sInteger = StylesLoc("STYLE_ATTRIBUTE_INTEGER");
    const wxString sAttribute = StylesLoc("STYLE_ATTRIBUTE");
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
        if (!pElement || pElement->GetClass() == NODE_DICTIONARY || pElement->GetClass() == NODE_SECTION)
            continue;
        const long nRow = static_cast<long>(m_aRows.size());
        m_pListStyles->InsertItem(nRow, StylesElementName(pElement));
        m_pListStyles->SetItem(nRow, 1, sElement);
        m_pListStyles->SetItemBackgroundColour(nRow, back);
        m_aRows.push_back({pElement, nullptr});
        for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
        {
            tcAttribute* pAttribute = pElement->GetAttribute(static_cast<int>(a));
            if (!pAttribute)
                continue;
            const long nAttrRow = static_cast<long>(m_aRows.size());
            const wchar_t* sName = pAttribute->GetName();
            m_pListStyles->InsertItem(nAttrRow, wxString(L"    ") + (sName ? sName : L""));
            m_pListStyles->SetItem(nAttrRow, 1, pAttribute->GetType() == ATTR_NDATA ? sInteger : sAttribute);
            m_aRows.push_back({pElement, pAttribute});
        }
    }
}

void CStyles::SelectAndShowRow(int nRow, tcElement* pElement)
{
    StylesSelectRow(m_pListStyles, nRow);
    // The toolkit reports nothing for a row that already was selected.
    if (m_nCurStyle != nRow)
    {
        wxListEvent event(wxEVT_LIST_ITEM_SELECTED, ID_STYLES_LIST);
        event.m_itemIndex = nRow;
        OnListStyles(event);
    }
    const int nAttributes = pElement ? static_cast<int>(pElement->GetNumAttributes()) : 0;
    const int nLast = std::min(nRow + nAttributes, m_pListStyles->GetItemCount() - 1);
    if (nLast >= 0)
        m_pListStyles->EnsureVisible(nLast);
    m_pListStyles->EnsureVisible(nRow);
}

void CStyles::OnListStyleSets(wxListEvent& event)
{
    tcLog::LogStr("OnListStyleSets", true);
    const int n = static_cast<int>(event.GetIndex());
    m_nCurStyleSet = n;
    tcElement* pElement = nullptr;
    tcAttribute* pAttribute = nullptr;
    tcStyle* pOld = GetStyle(m_nCurStyle);
    if (pOld && pOld->GetType() == STYLE_ELEMENT)
        pElement = static_cast<tcStyleElement*>(pOld)->pElement;
    else if (pOld && pOld->GetType() == STYLE_ATTRIBUTE)
    {
        pElement = static_cast<tcStyleAttribute*>(pOld)->pElement;
        pAttribute = static_cast<tcStyleAttribute*>(pOld)->pAttribute;
    }
    m_pStyleSet = m_pDoc && n >= 0 && n < m_pDoc->GetNumStyleSets() ? m_pDoc->GetStyleSet(n) : nullptr;
    AddAllStyles();
    UpdateEnabledStates();
    if (pOld)
        for (size_t i = 0; i < m_aRows.size(); ++i)
            if (m_aRows[i].pElement == pElement && m_aRows[i].pAttribute == pAttribute)
            {
                SelectAndShowRow(static_cast<int>(i), pElement);
                break;
            }
    UpdateCurrentStyleSignpost();
}

void CStyles::OnListStyles(wxListEvent& event)
{
    const int n = static_cast<int>(event.GetIndex());
    m_nCurStyle = n >= 0 && n < static_cast<int>(m_aRows.size()) ? n : -1;
    UpdateEnabledStates();
    UpdateCurrentStyleSignpost();
    if (m_nCurStyle < 0)
        return;
    wxWindow* pFocus = wxWindow::FindFocus();
    ShowStyleOnGeneralTab(GetStyle(m_nCurStyle));
    if (pFocus)
        pFocus->SetFocus();
}

void CStyles::UpdateEnabledStates()
{
    if (m_pIndents)
        m_pIndents->StylesChanged();
    if (m_pBorders)
        m_pBorders->StylesChanged();
    if (m_pAdvanced)
        m_pAdvanced->StylesChanged();
    if (m_pListStyles)
        m_pListStyles->Enable(m_pStyleSet != nullptr);
    if (m_pListStyleSets)
        m_pListStyleSets->Enable();
    if (m_pButtonEditStyleSets)
        m_pButtonEditStyleSets->Enable();
    UpdateGeneralEnabledStates();
}

void CStyles::UpdateCurrentStyleSignpost()
{
    if (!m_pSignpost)
        return;
    wxString s = L" ";
    if (m_pStyleSet)
        s += StyleSetName(m_pStyleSet);
    if (m_nCurStyle >= 0 && m_nCurStyle < static_cast<int>(m_aRows.size()))
    {
        const tsRow& row = m_aRows[static_cast<size_t>(m_nCurStyle)];
        if (row.pElement)
            s += L" / " + StylesElementName(row.pElement);
        if (row.pAttribute)
        {
            const wchar_t* sName = row.pAttribute->GetName();
            s += wxString(L"::") + (sName ? sName : L"");
        }
    }
    m_pSignpost->SetValue(s);
}

void CStyles::OnEvent(tcEvent* pEvent, void* pContext, void*, void*)
{
    CStyles* pPage = static_cast<CStyles*>(pContext);
    if (!pPage || !pPage->m_pListStyles)
        return;
    if (pEvent == &Evt_StyleSetDeleted || pEvent == &Evt_StyleSetRenamed || pEvent == &Evt_StyleSetAdded)
        pPage->AddAllStyleSets();
    pPage->AddAllStyles();
    pPage->UpdateEnabledStates();
}

void CStyles::SelectElement(tcElement* pElement)
{
    if (pElement == m_pLastElement)
        return;
    m_pLastElement = pElement;
    if (!pElement)
        return;
    for (size_t i = 0; i < m_aRows.size(); ++i)
        if (m_aRows[i].pElement == pElement && !m_aRows[i].pAttribute)
        {
            SelectAndShowRow(static_cast<int>(i), pElement);
            return;
        }
}

void CStyles::OnPreviousSmartStyle(wxCommandEvent&)
{
    for (int r = m_nCurStyle - 1; r >= 0; --r)
    {
        tcStyle* p = GetStyle(r);
        if (p && p->HasLuaModifier())
        {
            SelectAndShowRow(r, nullptr);
            m_pListStyles->SetFocus();
            return;
        }
    }
}

void CStyles::OnNextSmartStyle(wxCommandEvent&)
{
    for (int r = m_nCurStyle < 0 ? 0 : m_nCurStyle + 1; r < static_cast<int>(m_aRows.size()); ++r)
    {
        tcStyle* p = GetStyle(r);
        if (p && p->HasLuaModifier())
        {
            SelectAndShowRow(r, nullptr);
            m_pListStyles->SetFocus();
            return;
        }
    }
}

void CStyles::OnEditStyleSets(wxCommandEvent&)
{
    tcDebugInfo debug("OnEditStyleSets");
    tLogUsage("func", "OnEditStyleSets");
    CDlgStyleSets dlg(m_pDoc, this);
    dlg.ShowModal();
    UpdateCurrentStyleSignpost();
}
