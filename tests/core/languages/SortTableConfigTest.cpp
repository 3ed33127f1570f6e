/*
 * Drives the table sort's configuration dialog with events and scripted answers, then checks its
 * rows, its buttons and the tcSortTable behind them. Some tests show the dialog without a modal
 * loop and work on its panel, while others call ConfigureSortMethod and let a dialog driver act on
 * what it opens. The text answerer, the dialog driver and the no-interaction switch are shared
 * settings, which the fixture resets after each test. Button presses and selections are queued, so
 * the helpers pump events before the state is read.
 */
#include "SortTestSupport.h"

#include "foundation/vkPrompt.h"
#include "languages/vkSortTable.h"
#include "gui/vkSortTableConfig.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/mstream.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

using sorttest::Fill;
using sorttest::Simple;

namespace
{
class SortTableDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
    }
    // The hooks outlive a test body and may hold references to its locals, so they're cleared
    // here; this also runs after a skip in SetUp.
    void TearDown() override
    {
        tPromptSetTextAnswerer(nullptr);
        tPromptSetDialogDriver(nullptr);
        tPromptSetNoUserInteraction(false);
    }
};

// A snapshot of the sort in its saved form; equal bytes before and after mean that no stored
// setting changed.
std::string tBlockOf(tcSortTable& sort)
{
    wxMemoryOutputStream out;
    sort.SaveCfgBlock(&out);
    std::string s(size_t(out.GetLength()), '\0');
    if (!s.empty())
        out.CopyTo(&s[0], s.size());
    return s;
}

// The letter rows as "name=entries" and the selection and button states as
// one text, so a step's expectation is one line.
std::string tState(CSortTableConfig* p)
{
    std::string s;
    for (int i = 0; i < p->m_pListCharacters->GetItemCount(); ++i)
    {
        // The star comes from the list control and the sel number from the panel's own field, so a
        // mismatch between them shows.
        wxString sRow = p->m_pListCharacters->GetItemText(i, 0) + "=" + p->m_pListCharacters->GetItemText(i, 1);
        if (p->m_pListCharacters->GetItemState(i, wxLIST_STATE_SELECTED))
            sRow = "*" + sRow;
        s += sRow.utf8_string() + " ";
    }
    s += "| sel " + std::to_string(p->m_nSelectedLetter) + " |";
    // The order is add, edit, delete, up, down: "1 1 1 0 1" means that only moving up is disabled.
    for (wxButton* b : {p->m_pAdd, p->m_pEdit, p->m_pDel, p->m_pMoveUp, p->m_pMoveDn})
        s += b->IsEnabled() ? " 1" : " 0";
    return s;
}

// Sends the command to the panel instead of clicking, so the handler runs even when its button is
// disabled; the steps where a move must do nothing rely on this. Pumping lets the queued event be
// handled before the return.
void tPress(CSortTableConfig* p, int nId)
{
    wxCommandEvent e(wxEVT_BUTTON, nId);
    e.SetEventObject(p->FindWindow(nId));
    wxPostEvent(p, e);
    qtest::PumpEvents(20);
}

// Posts the selection event as well as setting the row state, so the panel's handler runs even if
// the control sends no event for a change made in code.
void tSelectLetter(CSortTableConfig* p, long nRow)
{
    p->m_pListCharacters->SetItemState(nRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    wxListEvent e(wxEVT_LIST_ITEM_SELECTED, ID_SORTTABLE_CHARACTERS);
    e.m_itemIndex = nRow;
    e.SetEventObject(p->m_pListCharacters);
    wxPostEvent(p, e);
    qtest::PumpEvents(20);
}
}

TEST_F(SortTableDialog, LetterEditsFollowTheButtonsStepByStep)
{
    tcSortTable sort;
    Fill(sort, {Simple(L"abc"), Simple(L"xy")});
    // Built directly, the dialog edits sort itself, which is why the letters can be read from it
    // at the end.
    CDlgConfigureSortTable dlg(nullptr, &sort, wxSize(800, 500));
    dlg.Show();
    qtest::PumpEvents(50);
    CSortTableConfig* p = dlg.GetPanel();
    ASSERT_EQ(p->m_pListTables->GetItemCount(), 2);
    EXPECT_EQ(p->m_pListTables->GetItemText(1, 0), "2");

    std::vector<std::wstring> asAnswer;
    bool bOK = true;
    std::vector<std::vector<std::wstring>> asAsked;
    tPromptSetTextAnswerer([&](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                               std::vector<std::wstring>& asTexts) {
        // The offered texts are recorded before they're overwritten. asAnswer and bOK are captured
        // by reference, so each step must set them before it presses a button.
        asAsked.push_back(asTexts);
        asTexts = asAnswer;
        return bOK;
    });

    struct tsStep
    {
        const char* sWhy;
        int nButton;  // 0: select the letter row nRow instead
        long nRow;
        std::vector<std::wstring> asAnswer;
        bool bOK;
        std::string sState;
    };
    // Each step starts from the state the one before it left, so their order matters. In the first
    // add, the closing line break leaves an empty third entry, hence "d,D," with a trailing comma;
    // "e" and "E" without a closing break give "e,E".
    const std::vector<tsStep> aSteps = {
        {"opening selects the first pass and letter", -1, 0, {}, true, "*a=a b=b c=c | sel 0 | 1 1 1 0 1"},
        {"select the last letter", 0, 2, {}, true, "a=a b=b *c=c | sel 2 | 1 1 1 1 0"},
        {"add after the last letter appends; Windows line ends split like plain ones",
         ID_SORTTABLE_ADD, 0, {L"d", L"d\r\nD\r\n"}, true, "a=a b=b c=c *d=d,D, | sel 3 | 1 1 1 1 0"},
        {"move up", ID_SORTTABLE_MOVEUP, 0, {}, true, "a=a b=b *d=d,D, c=c | sel 2 | 1 1 1 1 1"},
        {"move down", ID_SORTTABLE_MOVEDN, 0, {}, true, "a=a b=b c=c *d=d,D, | sel 3 | 1 1 1 1 0"},
        {"move down on the last letter does nothing", ID_SORTTABLE_MOVEDN, 0, {}, true,
         "a=a b=b c=c *d=d,D, | sel 3 | 1 1 1 1 0"},
        {"edit renames and replaces the entries", ID_SORTTABLE_EDIT, 0, {L"e", L"e\nE"}, true,
         "a=a b=b c=c *e=e,E | sel 3 | 1 1 1 1 0"},
        {"an empty letter field changes nothing", ID_SORTTABLE_EDIT, 0, {L"", L"q"}, true,
         "a=a b=b c=c *e=e,E | sel 3 | 1 1 1 1 0"},
        {"cancel changes nothing", ID_SORTTABLE_ADD, 0, {L"z", L"z"}, false,
         "a=a b=b c=c *e=e,E | sel 3 | 1 1 1 1 0"},
        {"delete the last letter moves the selection up", ID_SORTTABLE_DELETE, 0, {}, true,
         "a=a b=b *c=c | sel 2 | 1 1 1 1 0"},
        {"select the first letter", 0, 0, {}, true, "*a=a b=b c=c | sel 0 | 1 1 1 0 1"},
        {"move up on the first letter does nothing", ID_SORTTABLE_MOVEUP, 0, {}, true,
         "*a=a b=b c=c | sel 0 | 1 1 1 0 1"},
        {"delete keeps the row, now the next letter", ID_SORTTABLE_DELETE, 0, {}, true,
         "*b=b c=c | sel 0 | 1 1 1 0 1"},
        {"add after a selected letter inserts there", ID_SORTTABLE_ADD, 0, {L"bb", L"bb"}, true,
         "b=b *bb=bb c=c | sel 1 | 1 1 1 1 1"},
    };
    for (const tsStep& s : aSteps)
    {
        asAnswer = s.asAnswer;
        bOK = s.bOK;
        // A negative nButton does neither and just checks the current state.
        if (s.nButton == 0)
            tSelectLetter(p, s.nRow);
        else if (s.nButton > 0)
            tPress(p, s.nButton);
        EXPECT_EQ(tState(p), s.sState) << s.sWhy;
    }
    // The edit prompt opened with the letter and its entries one a line.
    ASSERT_GE(asAsked.size(), 2u);
    // Index 0 is the first Add and index 1 the first Edit, as selecting and moving ask for
    // nothing. The empty third entry is why the text ends in a line break.
    EXPECT_EQ(asAsked[1], (std::vector<std::wstring>{L"d", L"d\nD\n"}));
    // The letters of the pass follow the rows.
    const auto& aLetters = sort.m_aPasses[0].m_aLetters;
    ASSERT_EQ(aLetters.size(), 3u);
    EXPECT_EQ(aLetters[1].m_sName, L"bb");
    dlg.Destroy();
    qtest::PumpEvents(20);
}

TEST_F(SortTableDialog, DeletingTheOnlyLetterDisablesEverythingButAdd)
{
    tcSortTable sort;
    Fill(sort, {Simple(L"a")});
    CDlgConfigureSortTable dlg(nullptr, &sort, wxSize(800, 500));
    dlg.Show();
    qtest::PumpEvents(50);
    CSortTableConfig* p = dlg.GetPanel();
    tPress(p, ID_SORTTABLE_DELETE);
    // With no letter left the selection is -1, and only Add has something to do.
    EXPECT_EQ(tState(p), "| sel -1 | 1 0 0 0 0");
    EXPECT_TRUE(sort.m_aPasses[0].m_aLetters.empty());
    // Add with nothing selected appends to the empty pass.
    tPromptSetTextAnswerer([](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                              std::vector<std::wstring>& asTexts) {
        asTexts = {L"q", L"q"};
        return true;
    });
    tPress(p, ID_SORTTABLE_ADD);
    // A single letter is first and last at once, so both moves are disabled.
    EXPECT_EQ(tState(p), "*q=q | sel 0 | 1 1 1 0 0");
    dlg.Destroy();
    qtest::PumpEvents(20);
}

TEST_F(SortTableDialog, OKPutsTheEditedCopyInPlaceAndCancelLeavesTheSort)
{
    tcSortTable sort;
    Fill(sort, {Simple(L"ab")});
    ASSERT_EQ(sort.Cmp(L"a", L"b"), -1);
    const std::string sBefore = tBlockOf(sort);

    // The driver moves "a" below "b" and ends the dialog; the live sort must
    // not change while it is open.
    int nEnd = wxID_CANCEL;
    bool bLiveUnchanged = true;
    // nEnd is captured by reference, so one driver serves both the cancelled and the confirmed
    // run.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        auto* pDlg = dynamic_cast<CDlgConfigureSortTable*>(pDialog);
        if (!pDlg)
            return;
        tPress(pDlg->GetPanel(), ID_SORTTABLE_MOVEDN);
        // Compared after the move but before the dialog ends, so an edit made on the live sort
        // would show.
        bLiveUnchanged = tBlockOf(sort) == sBefore;
        pDlg->EndModal(nEnd);
    });
    EXPECT_FALSE(sort.ConfigureSortMethod());
    EXPECT_TRUE(bLiveUnchanged);
    EXPECT_EQ(tBlockOf(sort), sBefore);
    EXPECT_EQ(sort.Cmp(L"a", L"b"), -1);

    nEnd = wxID_OK;
    EXPECT_TRUE(sort.ConfigureSortMethod());
    EXPECT_TRUE(bLiveUnchanged);
    // The confirmed order is b, a, so a now sorts after b.
    EXPECT_EQ(sort.Cmp(L"a", L"b"), 1);
    EXPECT_NE(tBlockOf(sort), sBefore);
}

TEST_F(SortTableDialog, TheRealLetterPromptIsTypedIntoAndConfirmed)
{
    tcSortTable sort;
    Fill(sort, {Simple(L"ab")});
    std::vector<wxString> asPrefilled;
    // The driver is called for two dialogs, one nested in the other: the first branch opens the
    // letter prompt from the configuration dialog, and the code after it fills that prompt in.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        if (auto* pDlg = dynamic_cast<CDlgConfigureSortTable*>(pDialog))
        {
            // Activating a row opens the same prompt as Edit.
            wxListEvent e(wxEVT_LIST_ITEM_ACTIVATED, ID_SORTTABLE_CHARACTERS);
            e.m_itemIndex = 0;
            e.SetEventObject(pDlg->GetPanel()->m_pListCharacters);
            // ProcessEvent handles the event at once and returns after the prompt has closed, so
            // the edit is done before EndModal.
            pDlg->GetPanel()->m_pListCharacters->GetEventHandler()->ProcessEvent(e);
            pDlg->EndModal(wxID_OK);
            return;
        }
        auto* pEntry = dynamic_cast<CTextEntryDialog*>(pDialog);
        ASSERT_NE(pEntry, nullptr);
        auto* pLetter = dynamic_cast<wxTextCtrl*>(pEntry->FindWindow(ID_TEXTENTRY_FIRST));
        // The prompt's fields have consecutive IDs, the letter first and its entries next.
        auto* pChars = dynamic_cast<wxTextCtrl*>(pEntry->FindWindow(ID_TEXTENTRY_FIRST + 1));
        ASSERT_TRUE(pLetter && pChars);
        EXPECT_TRUE(pChars->IsMultiLine());
        asPrefilled = {pLetter->GetValue(), pChars->GetValue()};
        pLetter->SetValue("c");
        pChars->SetValue("c\nC");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(pEntry->FindWindow(wxID_OK));
        pEntry->GetEventHandler()->ProcessEvent(ok);
    });
    EXPECT_TRUE(sort.ConfigureSortMethod());
    EXPECT_EQ(asPrefilled, (std::vector<wxString>{"a", "a"}));
    ASSERT_EQ(sort.m_aPasses[0].m_aLetters.size(), 2u);
    EXPECT_EQ(sort.m_aPasses[0].m_aLetters[0].m_sName, L"c");
    EXPECT_EQ(sort.m_aPasses[0].m_aLetters[0].m_asEntries, (std::vector<std::wstring>{L"c", L"C"}));
    // C was in no entry before; as an entry of the first letter it now sorts before b.
    EXPECT_EQ(sort.Cmp(L"C", L"b"), -1);
}

TEST_F(SortTableDialog, WithoutAUserNothingIsShown)
{
    tcSortTable sort;
    Fill(sort, {Simple(L"ab")});
    int nDriven = 0;
    // Confirms and counts whatever dialog it's given, so a shown one would be seen in the count.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        ++nDriven;
        pDialog->EndModal(wxID_OK);
    });
    tPromptSetNoUserInteraction(true);
    EXPECT_FALSE(sort.ConfigureSortMethod());
    // Gives anything still queued the chance to appear before the count is read.
    qtest::PumpEvents(20);
    EXPECT_EQ(nDriven, 0);
}
