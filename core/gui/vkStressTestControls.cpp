/*
 * Plays a user's part on controls found by id: an action changes the control and, where the
 * toolkit stays silent about changes by program, sends the matching event itself. Button, check
 * box and choice events are queued and handled after DoAction has returned, while the list's
 * activation and the notebook's page change are handled within it. Controls are looked up afresh
 * on each run, but m_pWindow is a bare pointer and must outlive the action.
 */
#include "gui/vkStressTestControls.h"

#include "foundation/vkDebug.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <cstdlib>

// --- Control actions ----------------------------------------------------------

wxWindow* tcAction_wxWidgetsControl::FindControl() const
{
    // Negative ids are wxID_ANY and those the toolkit hands out by itself, so they name no
    // particular control.
    if (!m_pWindow || m_nID < 0)
        return nullptr;
    return m_pWindow->FindWindow(static_cast<long>(m_nID));
}

void tcActionPressButton::DoAction()
{
    if (!m_pWindow || m_nID < 0)
        return;
    // The button itself is not looked up; the event starts at the window and, being a command
    // event, can travel on to its parents.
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
    // SetValue sends no event, so handlers learn of the change from this one, which carries the
    // new state as a click would.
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
    // The empty control was ruled out above, so the remainder is defined: a draw of 17 among 5
    // items picks item 2.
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
    // Processed at once rather than queued, so the handlers run while the row just selected is
    // still the selection.
    pList->GetEventHandler()->ProcessEvent(ev);
}

void tcAction_wxNotebookSelect::DoAction()
{
    tcDebugInfo di("DoAction");
    wxNotebook* pBook = dynamic_cast<wxNotebook*>(FindControl());
    if (!pBook || pBook->GetPageCount() == 0)
        return;
    const unsigned int uCount = static_cast<unsigned int>(pBook->GetPageCount());
    // The remainder keeps a fixed page in range too: page 7 of a book with 5 pages selects page 2.
    const unsigned int uPage =
        (m_nPage < 0 ? static_cast<unsigned int>(std::rand()) : static_cast<unsigned int>(m_nPage)) % uCount;
    // SetSelection, unlike ChangeSelection, sends the page-changing and
    // page-changed events, as a click on the tab would.
    pBook->SetSelection(uPage);
}

// A std::wstring cannot be null, so m_bHaveSet records whether a set was given; DoAction then
// passes null or the set, even an empty one, on as it came.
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
