/*
 * Edits an operand comparison in place: each choice or text change is written straight into the
 * configuration handed to Init, and the change listeners are then called. Init builds the controls
 * and has RebuildFieldLists fill both attribute choices together with m_aFieldAttributes, through
 * which OnChoice turns an item number back into an attribute pointer. Those pointers lead into the
 * document's DTD, so OnEvent clears them when the DTD changes and DocumentGone drops them once the
 * document is closed. Until Init has stored a configuration the event handlers return without
 * effect.
 */
#include "search/OperandCompareConfig.h"

#include "filters/vkOperandCompare.h"
#include "foundation/vkAssert.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkHandleMap.h"
#include "model/vkEvent.h"
#include "model/vkStyleSetHelpers.h"
#include "options/vkFieldEditControl.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace
{
// The position in this table is the stored m_nCompareType, so the order must not change: 0 is
// equals and 6 is contains. The twelve entries match the range 0 to 11 that Init and OnChoice
// check; a new operator needs both limits raised.
const wchar_t* const kOperators[] = {L"= (equals)",
                                     L"!= (not equal to)",
                                     L"< (less than)",
                                     L"<= (less than or equal to)",
                                     L"> (greater than)",
                                     L">= (greater than or equal to)",
                                     L"contains",
                                     L"not-contains",
                                     L"is-contained-in",
                                     L"is-not-contained-in",
                                     L"is-empty",
                                     L"is-not-empty"};
} // namespace

COperandCompareConfig::COperandCompareConfig(wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER)
{
    vkLog(L"COperandCompareConfig");
    vkLog(L"[%ls]", tPointerToStringHex(this).c_str());
    // Events can arrive from here on, before Init has run, which is why OnEvent checks for a
    // configuration and a control first.
    g_EvtGroupDTD.AddHandlerAll(this, &COperandCompareConfig::OnEvent);
}

COperandCompareConfig::~COperandCompareConfig()
{
    vkLog(L"~COperandCompareConfig");
    // The group holds this panel's address as the handler's context; left registered, OnEvent
    // would run on a destroyed object.
    g_EvtGroupDTD.RemoveHandlerAll(this);
}

void COperandCompareConfig::Init(tcDocument* pDoc, tcOperandCompare* pConfig)
{
    m_pDocument = pDoc;
    // Taken while the document is alive, since DocumentGone later has to recognise it without
    // touching the pointer.
    m_nDocumentHandle = pDoc ? pDoc->GetHandle() : 0;
    m_pCompareConfig = pConfig;
    if (tSoftAssert(m_pCompareConfig != nullptr, "DlgSearchAndReplace", __LINE__, "m_pCompareConfig!=NULL"))
        return;
    const tsOperandCompareConfig& c = m_pCompareConfig->m_Config;
    wxBoxSizer* pTop = new wxBoxSizer(wxVERTICAL);

    wxStaticBoxSizer* pBox1 = new wxStaticBoxSizer(wxVERTICAL, this, "Value 1");
    m_pChoiceAttr1 = new wxChoice(pBox1->GetStaticBox(), 9380);
    pBox1->Add(m_pChoiceAttr1, 0, wxEXPAND | wxALL, 2);
    pBox1->Add(new wxStaticText(pBox1->GetStaticBox(), wxID_ANY, "Compare results of tQuery expression [beta]:"), 0,
               wxEXPAND | wxALL, 2);
    pBox1->Add(new CTextCtrl(pBox1->GetStaticBox(), 9383, c.m_Operand1.m_sQuery, wxDefaultPosition, wxDefaultSize, 0),
               0, wxEXPAND | wxALL, 2);
    pTop->Add(pBox1, 0, wxEXPAND | wxALL, 2);

    wxChoice* pOperator = new wxChoice(this, 9379);
    for (const wchar_t* s : kOperators)
        pOperator->Append(s);
    if (c.m_nCompareType >= 0 && c.m_nCompareType <= 11)
        pOperator->SetSelection(c.m_nCompareType);
    pTop->Add(pOperator, 0, wxEXPAND | wxALL, 2);

    wxStaticBoxSizer* pBox2 = new wxStaticBoxSizer(wxVERTICAL, this, "Value 2");
    m_pChoiceAttr2 = new wxChoice(pBox2->GetStaticBox(), 9381);
    pBox2->Add(m_pChoiceAttr2, 0, wxEXPAND | wxALL, 2);
    pBox2->Add(new wxStaticText(pBox2->GetStaticBox(), wxID_ANY, "Compare against specific value:"), 0,
               wxEXPAND | wxALL, 2);
    pBox2->Add(new CTextCtrl(pBox2->GetStaticBox(), 9382, c.m_Operand2.m_sValue, wxDefaultPosition, wxDefaultSize, 0),
               0, wxEXPAND | wxALL, 2);
    pBox2->Add(new wxStaticText(pBox2->GetStaticBox(), wxID_ANY, "Compare against results of tQuery expression [beta]:"),
               0, wxEXPAND | wxALL, 2);
    pBox2->Add(new CTextCtrl(pBox2->GetStaticBox(), 9384, c.m_Operand2.m_sQuery, wxDefaultPosition, wxDefaultSize, 0),
               0, wxEXPAND | wxALL, 2);
    pTop->Add(pBox2, 0, wxEXPAND | wxALL, 2);

    // Needs both choices to exist, because null ones are skipped. The handlers are bound after the
    // controls have their initial values, so that setting up the page is not reported as an edit.
    RebuildFieldLists();
    for (int nID : {9379, 9380, 9381})
        Bind(wxEVT_CHOICE, &COperandCompareConfig::OnChoice, this, nID);
    for (int nID : {9382, 9383, 9384})
        Bind(wxEVT_TEXT, &COperandCompareConfig::OnText, this, nID);
    SetSizer(pTop);
}

void COperandCompareConfig::RebuildFieldLists()
{
    vkLog(L"RebuildFieldLists");
    m_aFieldAttributes.clear();
    wxArrayString asLabels;
    asLabels.Add("-");
    m_aFieldAttributes.push_back(nullptr);
    int nSel1 = 0;
    int nSel2 = 0;
    // A schema event of the next document reaches a dialog that outlived
    // its own one until the next idle time.
    DocumentGone();
    tcDTD* pDTD = m_pDocument ? m_pDocument->GetDTD() : nullptr;
    if (pDTD)
    {
        for (unsigned e = 0; e < pDTD->GetNumElements(); ++e)
        {
            tcElement* pElement = pDTD->GetElement(static_cast<int>(e));
            if (!pElement || tIsSpecialElement(pElement->GetID()))
                continue;
            for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
            {
                tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
                if (!pAttr)
                    continue;
                // Labels and attributes are added in step after the "-" at 0, so the size before
                // the push is this attribute's item number: the first one gets 1, the next 2. An
                // operand without an attribute matches nothing here and stays on item 0.
                const int nIndex = static_cast<int>(m_aFieldAttributes.size());
                if (m_pCompareConfig && pAttr == m_pCompareConfig->m_Config.m_Operand1.m_pAttribute)
                    nSel1 = nIndex;
                if (m_pCompareConfig && pAttr == m_pCompareConfig->m_Config.m_Operand2.m_pAttribute)
                    nSel2 = nIndex;
                asLabels.Add(wxString::Format("%s:%s", pElement->GetName(), pAttr->GetName()));
                m_aFieldAttributes.push_back(pAttr);
            }
        }
    }
    for (auto [pChoice, nSel] : {std::pair{m_pChoiceAttr1, nSel1}, std::pair{m_pChoiceAttr2, nSel2}})
    {
        if (!pChoice)
            continue;
        pChoice->Set(asLabels);
        pChoice->SetSelection(nSel);
    }
}

bool COperandCompareConfig::DocumentGone()
{
    // Compares addresses only and does not dereference m_pDocument, which may already be
    // destroyed. True comes only from the call that notices the loss; afterwards m_pDocument is
    // null and the answer is false.
    if (!m_pDocument || tcDocumentManager::DocumentTracker.FindByHandle(m_nDocumentHandle) == m_pDocument)
        return false;
    m_pDocument = nullptr;
    m_aFieldAttributes.clear();
    if (m_pCompareConfig)
    {
        m_pCompareConfig->m_Config.m_Operand1.m_pAttribute = nullptr;
        m_pCompareConfig->m_Config.m_Operand2.m_pAttribute = nullptr;
    }
    return true;
}

void COperandCompareConfig::OnChoice(wxCommandEvent& event)
{
    if (!m_pCompareConfig || DocumentGone())
        return;
    tsOperandCompareConfig& c = m_pCompareConfig->m_Config;
    const int n = event.GetSelection();
    // wxChoice reports -1 when nothing is selected. Once DocumentGone has emptied the vector, even
    // item 0 is out of range and the pick is ignored.
    const bool bInList = n >= 0 && n < static_cast<int>(m_aFieldAttributes.size());
    switch (event.GetId())
    {
    case 9379:
        if (n < 0 || n > 11)
            return;
        c.m_nCompareType = n;
        break;
    case 9380:
        if (!bInList)
            return;
        c.m_Operand1.m_pAttribute = m_aFieldAttributes[static_cast<size_t>(n)];
        if (c.m_Operand1.m_pAttribute)
            vkLog(L"ATTR1[%ls]", c.m_Operand1.m_pAttribute->GetName());
        break;
    case 9381:
        if (!bInList)
            return;
        c.m_Operand2.m_pAttribute = m_aFieldAttributes[static_cast<size_t>(n)];
        if (c.m_Operand2.m_pAttribute)
            vkLog(L"ATTR2[%ls]", c.m_Operand2.m_pAttribute->GetName());
        break;
    default:
        return;
    }
    NotifyListeners();
}

void COperandCompareConfig::OnText(wxCommandEvent& event)
{
    vkLog(L"[%ls]OnText", tPointerToStringHex(this).c_str());
    if (!m_pCompareConfig)
        return;
    tsOperandCompareConfig& c = m_pCompareConfig->m_Config;
    const std::wstring s = event.GetString().ToStdWstring();
    switch (event.GetId())
    {
    case 9384:
        c.m_Operand2.m_sQuery = s;
        break;
    case 9383:
        c.m_Operand1.m_sQuery = s;
        break;
    case 9382:
        c.m_Operand2.m_sValue = s;
        break;
    default:
        return;
    }
    NotifyListeners();
}

void COperandCompareConfig::OnEvent(tcEvent* pEvent, void* pContext, void*, void*)
{
    COperandCompareConfig* pThis = static_cast<COperandCompareConfig*>(pContext);
    vkLog(L"OnEvent");
    if (!pThis || !g_EvtGroupDTD.IsInGroup(pEvent))
        return;
    // Before Init there are neither controls nor a configuration to clear.
    if (!pThis->m_pCompareConfig || !pThis->m_pChoiceAttr1)
        return;
    // A changed DTD may have replaced its attribute objects, so the old pointers are cleared
    // before anything compares them. As a result the refill finds no match and both choices return
    // to "-", and the listeners learn that the operands have changed.
    pThis->m_pCompareConfig->m_Config.m_Operand1.m_pAttribute = nullptr;
    pThis->m_pCompareConfig->m_Config.m_Operand2.m_pAttribute = nullptr;
    pThis->RebuildFieldLists();
    pThis->NotifyListeners();
}

void COperandCompareConfig::NotifyListeners()
{
    // A listener can be switched off by emptying its function, since empty ones are passed over.
    // Listeners must not call AddChangeListener from inside the call: growing the vector would
    // invalidate this loop.
    for (const tpChangeListener& p : m_aChangeListeners)
        if (p && *p)
            (*p)();
}
