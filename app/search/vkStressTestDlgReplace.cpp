/*
 * Drives the search-and-replace dialog with random input. InitTester must run first: it stores the
 * dialog and fills the inherited action list, mostly with actions tied to control ids, plus two
 * that call back into the tester to fill the find and replace boxes. Each Tick then draws a random
 * number and closes the dialog, lets go of it or runs one listed action. Tester and dialog point
 * at each other, so whichever way the test ends, the links have to be cut in step.
 */
#include "search/vkStressTestDlgReplace.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "options/vkFieldEditControl.h"
#include "search/DlgSearchAndReplace.h"

#include <wx/event.h>

#include <cstdlib>

const wchar_t* const kStressTextSet = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz<>'\"= &;,.`";
// Holds the characters of kStressTextSet with /, (, ), @ and _ in front; the two query boxes draw
// from it.
const wchar_t* const kStressQuerySet = L"/()@_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz<>'\"= &;,.`";

namespace
{
// Calls one of the tester's own actions.
class tcTesterFunc : public tcActionFunc
{
public:
    tcTesterFunc(tcStressTestDlgReplace* pTester, void (tcStressTestDlgReplace::*fn)()) : m_pTester(pTester), m_fn(fn) {}
    void DoAction() override { (m_pTester->*m_fn)(); }

private:
    // Not owned: the action sits in this same tester's list, so the pointer leads back to the
    // list's holder.
    tcStressTestDlgReplace* m_pTester;
    void (tcStressTestDlgReplace::*m_fn)();
};

// Sets the value as the random-text action does, so that the box sends its
// text-changed event.
void SetRandomText(wxTextCtrl* pText, int nLongest)
{
    if (pText)
        pText->SetValue(tGenRandomJumble(0, nLongest, kStressTextSet));
}
} // namespace

tcStressTestDlgReplace::tcStressTestDlgReplace() { m_StopWatch.Start(); }

tcStressTestDlgReplace::~tcStressTestDlgReplace()
{
    tcDebugInfo debug("~tcStressTestDlgReplace");
    // Keeps the dialog from holding a pointer to a destroyed tester. After a random ending in Tick
    // m_pDlg is already null, and the dialog, which may be gone by then, is left alone.
    if (m_pDlg)
        m_pDlg->m_pStressTester = nullptr;
}

void tcStressTestDlgReplace::InitTester(CDlgSearchAndReplace* pDlg)
{
    vkLog(L"InitTester");
    // A filled list marks the tester as set up, so a later call changes nothing, not even m_pDlg
    // when it brings another dialog.
    if (m_ActionList.GetNumActions() > 0)
        return;
    m_pDlg = pDlg;
    if (!m_pDlg)
        tAssert("DlgSearchAndReplace", __LINE__, "m_pDlg!=NULL");
    tcActionList& a = m_ActionList;
    const char* const kToggle = "tcActionToggleCheckbox";
    const char* const kPress = "tcActionPressButton";
    a.AddAction(9303, 1, "WholeWordOnly", kToggle, new tcActionToggleCheckbox(pDlg, 9303));
    a.AddAction(9304, 1, "CaseSensitive", kToggle, new tcActionToggleCheckbox(pDlg, 9304));
    a.AddAction(9305, 1, "UseFilters", kToggle, new tcActionToggleCheckbox(pDlg, 9305));
    a.AddAction(9306, 1, "Check_UseFilterModeElement", kToggle, new tcActionToggleCheckbox(pDlg, 9306));
    a.AddAction(9307, 1, "Check_UseMasks", kToggle, new tcActionToggleCheckbox(pDlg, 9307));
    a.AddAction(9302, 1, "REGEX", kToggle, new tcActionToggleCheckbox(pDlg, 9302));
    a.AddAction(9309, 1, "UpdateTimestamps", kToggle, new tcActionToggleCheckbox(pDlg, 9309));
    a.AddAction(9310, 1, "UpdateModifiedBy", kToggle, new tcActionToggleCheckbox(pDlg, 9310));
    a.AddAction(9311, 5, "Button_Find", kPress, new tcActionPressButton(pDlg, 9311));
    a.AddAction(1000000, 3, "1000000", "tcStressTestDlgReplace::TextFind",
                new tcTesterFunc(this, &tcStressTestDlgReplace::TextFind));
    a.AddAction(1000001, 3, "1000001", "tcStressTestDlgReplace::TextReplace",
                new tcTesterFunc(this, &tcStressTestDlgReplace::TextReplace));
    // The mode is read once, here: a dialog that is not in replace mode at this moment gets no
    // Replace action for the whole test.
    if (pDlg->m_bReplaceMode)
        a.AddAction(9313, 8, "Button_Replace", kPress, new tcActionPressButton(pDlg, 9313));
    a.AddAction(9312, 2, "Choice_SearchMode", "Choice_SearchMode", new tcActionRandomChoiceSelect(pDlg, 9312));
    a.AddAction(9380, 1, "tCHOICE_ATTR1", "tCHOICE_ATTR1", new tcActionRandomChoiceSelect(pDlg, 9380));
    a.AddAction(9379, 1, "tCHOICE_OPERATION", "tCHOICE_OPERATION", new tcActionRandomChoiceSelect(pDlg, 9379));
    a.AddAction(9381, 1, "tCHOICE_ATTR2", "tCHOICE_ATTR2", new tcActionRandomChoiceSelect(pDlg, 9381));
    a.AddAction(9382, 1, "tTEXT_TEXT", "tTEXT_TEXT", new tcActionRandomText(pDlg, 9382, 0, 5, kStressTextSet));
    a.AddAction(9383, 1, "tTEXT_QUERY1", "tTEXT_QUERY1", new tcActionRandomText(pDlg, 9383, 0, 9, kStressQuerySet));
    a.AddAction(9384, 1, "tTEXT_QUERY2", "tTEXT_QUERY2", new tcActionRandomText(pDlg, 9384, 0, 9, kStressQuerySet));
    a.AddAction(9315, 1, "Button_Tag", kPress, new tcActionPressButton(pDlg, 9315));
    a.AddAction(9316, 1, "Button_Untag", kPress, new tcActionPressButton(pDlg, 9316));
    a.AddAction(9317, 1, "Button_FilterReveal", kPress, new tcActionPressButton(pDlg, 9317));
    a.AddAction(9318, 1, "Button_FilterHide", kPress, new tcActionPressButton(pDlg, 9318));
    a.AddAction(9319, 1, "tuiCMD_MATCHES", "tuiCMD_MATCHES", new tcActionPressButton(pDlg, 9319));
    // Restarts the watch begun in the constructor, so that the run time counts from the end of the
    // set-up.
    m_StopWatch.Start();
}

void tcStressTestDlgReplace::TextFind()
{
    if (m_pDlg)
        SetRandomText(m_pDlg->m_pFindText, 3);
}

void tcStressTestDlgReplace::TextReplace()
{
    if (m_pDlg)
        SetRandomText(m_pDlg->m_pReplaceText, 100);
}

int tcStressTestDlgReplace::Tick()
{
    vkLog(L"Tick");
    // With the default of 30000 the test stops itself after 30 seconds. The links stay in place in
    // this case and the destructor cuts the dialog's.
    if (!m_pDlg || m_StopWatch.Time() >= m_nRunTimeMs)
        return -1;
    // The draw lies in 0 to 999: 0 to 3 closes the dialog, 4 to 14 leaves it open and ends the
    // test, and the other 985 values run an action.
    const int r = std::rand() % 1000;
    if (r <= 3)
    {
        CDlgSearchAndReplace* pDlg = m_pDlg;
        // Cut before the cancel event is sent, so that the dialog no longer knows the tester while
        // it handles its own closing.
        pDlg->m_pStressTester = nullptr;
        wxCommandEvent event(wxEVT_MENU, wxID_CANCEL);
        pDlg->GetEventHandler()->ProcessEvent(event);
        m_pDlg = nullptr;
        m_nTickResult = -1;
        return -1;
    }
    if (r <= 14)
    {
        // The dialog stays open here; both links go, so neither side can reach the other
        // afterwards.
        m_pDlg->m_pStressTester = nullptr;
        m_pDlg = nullptr;
        return -1;
    }
    return DoRandomAction();
}
