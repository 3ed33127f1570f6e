#include "foundation/vkStressTest.h"

#include "foundation/vkDebug.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <cstdlib>

// --- Action list --------------------------------------------------------------

tcAction::tcAction(unsigned int uID, unsigned int uWeight, const std::string& sName, const std::string& sDescription,
                   tcActionFunc* pAction)
    : m_uID(uID), m_uWeight(uWeight), m_sName(sName), m_sDescription(sDescription), m_pAction(pAction)
{
}

tcAction::~tcAction() { delete m_pAction; }

tcActionList::~tcActionList()
{
    m_aByID.clear();
    m_apActions.clear();
}

void tcActionList::AddAction(unsigned int uID, unsigned int uWeight, const std::string& sName,
                             const std::string& sDescription, tcActionFunc* pAction)
{
    m_apActions.push_back(std::make_unique<tcAction>(uID, uWeight, sName, sDescription, pAction));
    m_aByID[uID] = m_apActions.back().get();
}

tcAction* tcActionList::GetActionByID(unsigned int uID) const
{
    auto it = m_aByID.find(uID);
    return it == m_aByID.end() ? nullptr : it->second;
}

tcAction* tcActionList::GetActionByIndex(unsigned int uIndex) const
{
    return uIndex < m_apActions.size() ? m_apActions[uIndex].get() : nullptr;
}

unsigned int tcActionList::GetTotalWeights() const
{
    unsigned int uTotal = 0;
    for (const auto& p : m_apActions)
        uTotal += p->m_uWeight;
    return uTotal;
}

int tcActionList::GetActionByWeightedIndex(int w) const
{
    unsigned int u = static_cast<unsigned int>(w);
    for (size_t i = 0; i < m_apActions.size(); ++i)
    {
        const unsigned int g = m_apActions[i]->m_uWeight;
        if (g != 0 && u <= g)
            return static_cast<int>(i);
        u -= g;
    }
    return static_cast<int>(m_apActions.size());
}

int tcActionList::GenerateRandomAction() const
{
    const unsigned int uTotal = GetTotalWeights();
    if (m_apActions.empty() || uTotal == 0)
        return -1;
    const unsigned int w = static_cast<unsigned int>(std::rand()) % uTotal + 1;
    return GetActionByWeightedIndex(static_cast<int>(w));
}

// --- Tester -------------------------------------------------------------------

int tcStressTestGenericActionList::Tick() { return DoRandomAction(); }

int tcStressTestGenericActionList::DoRandomAction()
{
    const int nIndex = m_ActionList.GenerateRandomAction();
    const tcAction* pChosen = nIndex < 0 ? nullptr : m_ActionList.GetActionByIndex(static_cast<unsigned int>(nIndex));
    if (!pChosen)
        return m_nTickResult;
    // The map holds the last entry added for each id, so a repeated id
    // performs the later entry's action.
    tcAction* pAction = m_ActionList.GetActionByID(pChosen->m_uID);
    if (pAction && pAction->m_pAction)
        pAction->m_pAction->DoAction();
    return m_nTickResult;
}

// --- Control actions ----------------------------------------------------------

wxWindow* tcAction_wxWidgetsControl::FindControl() const
{
    if (!m_pWindow || m_nID < 0)
        return nullptr;
    return m_pWindow->FindWindow(static_cast<long>(m_nID));
}

void tcActionPressButton::DoAction()
{
    if (!m_pWindow || m_nID < 0)
        return;
    wxCommandEvent ev(wxEVT_BUTTON, m_nID);
    m_pWindow->GetEventHandler()->AddPendingEvent(ev);
}

void tcActionToggleCheckbox::DoAction()
{
    wxCheckBox* pBox = dynamic_cast<wxCheckBox*>(FindControl());
    if (!pBox)
        return;
    const bool bValue = !pBox->GetValue();
    pBox->SetValue(bValue);
    wxCommandEvent ev(wxEVT_CHECKBOX, m_nID);
    ev.SetInt(bValue ? 1 : 0);
    ev.SetEventObject(pBox);
    pBox->GetEventHandler()->AddPendingEvent(ev);
}

void tcActionRandomChoiceSelect::DoAction()
{
    tcDebugInfo di("DoAction");
    wxChoice* pChoice = dynamic_cast<wxChoice*>(FindControl());
    if (!pChoice || pChoice->GetCount() == 0)
        return;
    const int n = static_cast<int>(static_cast<unsigned int>(std::rand()) % pChoice->GetCount());
    pChoice->SetSelection(n);
    wxCommandEvent ev(wxEVT_CHOICE, m_nID);
    ev.SetInt(n);
    ev.SetString(pChoice->GetString(static_cast<unsigned int>(n)));
    ev.SetEventObject(pChoice);
    pChoice->GetEventHandler()->AddPendingEvent(ev);
}

namespace
{
// Selects and focuses a random row; the list, or null when there was none.
wxListCtrl* SelectRandomRow(wxWindow* pControl)
{
    wxListCtrl* pList = dynamic_cast<wxListCtrl*>(pControl);
    if (!pList || pList->GetItemCount() <= 0)
        return nullptr;
    const long nRow = static_cast<long>(static_cast<unsigned int>(std::rand()) %
                                        static_cast<unsigned int>(pList->GetItemCount()));
    const long nState = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    pList->SetItemState(nRow, nState, nState);
    return pList;
}
}

void tcAction_wxListCtrlRandomSelect::DoAction()
{
    tcDebugInfo di("DoAction");
    SelectRandomRow(FindControl());
}

void tcAction_wxListCtrlDoubleClick::DoAction()
{
    tcDebugInfo di("DoAction");
    wxListCtrl* pList = SelectRandomRow(FindControl());
    if (!pList)
        return;
    wxListEvent ev(wxEVT_LIST_ITEM_ACTIVATED, pList->GetId());
    ev.SetEventObject(pList);
    pList->GetEventHandler()->ProcessEvent(ev);
}

void tcAction_wxNotebookSelect::DoAction()
{
    tcDebugInfo di("DoAction");
    wxNotebook* pBook = dynamic_cast<wxNotebook*>(FindControl());
    if (!pBook || pBook->GetPageCount() == 0)
        return;
    const unsigned int uCount = static_cast<unsigned int>(pBook->GetPageCount());
    const unsigned int uPage =
        (m_nPage < 0 ? static_cast<unsigned int>(std::rand()) : static_cast<unsigned int>(m_nPage)) % uCount;
    // SetSelection, unlike ChangeSelection, sends the page-changing and
    // page-changed events, as a click on the tab would.
    pBook->SetSelection(uPage);
}

tcActionRandomText::tcActionRandomText(wxWindow* pWindow, int nID, int nShortest, int nLongest,
                                       const wchar_t* sCharacterSet)
    : tcAction_wxWidgetsControl(pWindow, nID), m_nShortest(nShortest), m_nLongest(nLongest),
      m_bHaveSet(sCharacterSet != nullptr), m_sCharacterSet(sCharacterSet ? sCharacterSet : L"")
{
}

void tcActionRandomText::DoAction()
{
    tcDebugInfo di("DoAction");
    wxTextCtrl* pText = dynamic_cast<wxTextCtrl*>(FindControl());
    if (!pText)
        return;
    pText->SetValue(
        tGenRandomJumble(m_nShortest, m_nLongest, m_bHaveSet ? m_sCharacterSet.c_str() : nullptr));
}

std::wstring tGenRandomJumble(int nShortest, int nLongest, const wchar_t* sCharacterSet)
{
    if (!sCharacterSet || !*sCharacterSet)
        return std::wstring();
    const std::wstring sSet(sCharacterSet);
    if (nLongest < nShortest)
        nLongest = nShortest;
    // In 64 bits, so that the span of any two ints fits.
    const long long nSpan = static_cast<long long>(nLongest) - nShortest + 1;
    const long long nLength = nShortest + std::rand() % nSpan;
    std::wstring s;
    if (nLength > 0)
        s.reserve(static_cast<size_t>(nLength));
    for (long long i = 0; i < nLength; ++i)
        s += sSet[static_cast<size_t>(std::rand()) % sSet.size()];
    return s;
}
