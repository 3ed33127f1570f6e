// The search-and-replace dialog itself: its settings, modes, layouts, the
// Compare page, Tag all and the random-action tester.
#include "vkSearchFixture.h"

#include "search/OperandCompareConfig.h"
#include "search/vkStressTestDlgReplace.h"
#include "vkScreenshot.h"

#include "model/vkEvent.h"
#include "services/vkSearchMatches.h"
#include "services/vkServiceHooks.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/app.h>

#include <cstdlib>
#include <memory>

namespace
{
// Adds short ways to reach the controls by ID on top of the base fixture. The helpers go through
// m_pDlg, so a dialog has to be open before they are called.
class SearchDialog : public tcSearchTest
{
protected:
    // Gives null when the ID is missing or belongs to another kind of control, so callers must use
    // it only for boxes the current layout has.
    wxCheckBox* Box(int nID) { return dynamic_cast<wxCheckBox*>(m_pDlg->FindWindow(nID)); }
    void ChooseMode(int n)
    {
        // Setting the selection of a wxChoice sends no event, so the event a user's choice would
        // cause is built and sent by hand. Without it the dialog would show the new mode but not
        // switch to it.
        m_pDlg->m_pSearchModeChoice->SetSelection(n);
        wxCommandEvent e(wxEVT_CHOICE, 9312);
        e.SetInt(n);
        e.SetEventObject(m_pDlg->m_pSearchModeChoice);
        m_pDlg->GetEventHandler()->ProcessEvent(e);
    }
    void ShowPage(int n)
    {
        // Unlike the choice control, a notebook sends its page-change events from SetSelection, so
        // the dialog's reaction to the change runs without a made-up event.
        m_pDlg->m_pNotebook->SetSelection(static_cast<size_t>(n));
        qtest::PumpEvents(20);
    }
};

TEST_F(SearchDialog, EmptySettingsGiveTheDefaults)
{
    OpenDialog();
    // With no stored settings these boxes start off, while the two update boxes below start on.
    for (int nID : {9303, 9304, 9302, 9305, 9306, 9307})
        EXPECT_FALSE(Box(nID)->GetValue()) << nID;
    EXPECT_TRUE(Box(9309)->GetValue());
    EXPECT_TRUE(Box(9310)->GetValue());
    EXPECT_EQ(m_pDlg->m_pSearchModeChoice->GetSelection(), 0);
    EXPECT_EQ(m_pDlg->m_pNotebook->GetSelection(), 0);
    // Other tests here use the literal page number 2 for the Compare page, so they depend on this
    // value.
    EXPECT_EQ(m_pDlg->m_nComparePage, 2);
    ASSERT_NE(m_pDlg->FindWindow(9313), nullptr);
    ASSERT_NE(m_pDlg->FindWindow(9314), nullptr);
    if (const char* s = std::getenv("QUARN_SEARCH_SHOT"))
        qtest::SaveScreenshot(s);
}

TEST_F(SearchDialog, CheckBoxesWriteTheirKeysAtOnce)
{
    OpenDialog();
    Check(9303, true);
    EXPECT_TRUE(tGetOptions()->GetBool(L"/Find", L"WholeWordOnly", false));
    // The filter-mode box switches use-filters on with it.
    Check(9306, true);
    // The box stores the number 2, not a flag, and the default of 0 asked for here makes a missing
    // key fail.
    EXPECT_EQ(tGetOptions()->GetInt(L"/Find", L"FilterMode", 0), 2u);
    EXPECT_TRUE(tGetOptions()->GetBool(L"/Find", L"UseFilters", false));
    EXPECT_TRUE(Box(9305)->GetValue());
    Check(9306, false);
    // The default of 9 tells a stored 0 from a missing key. Switching the mode off does not undo
    // the use-filters box that it switched on, so that one stays checked.
    EXPECT_EQ(tGetOptions()->GetInt(L"/Find", L"FilterMode", 9), 0u);
    EXPECT_TRUE(Box(9305)->GetValue());
}

TEST_F(SearchDialog, EverySettingsBoxWritesOnlyItsOwnKey)
{
    struct tsCase
    {
        int nID;
        const wchar_t* sKey;
        bool bDefault;
    };
    // The default of each row is the value the dialog starts with, and the rows are toggled in
    // this order. The filter-mode box 9306 is not listed because it also changes the use-filters
    // key.
    const tsCase aCases[] = {{9302, L"RegularExpression", false}, {9303, L"WholeWordOnly", false},
                             {9304, L"CaseSensitive", false},     {9305, L"UseFilters", false},
                             {9307, L"UseMasks", false},          {9309, L"UpdateTimestamps", true},
                             {9310, L"UpdateModifiedBy", true}};
    OpenDialog();
    for (const tsCase& c : aCases)
    {
        Check(c.nID, !c.bDefault);
        for (const tsCase& other : aCases)
        {
            // The addresses of two rows in one array compare in index order, so rows up to the
            // current one must be toggled and later ones untouched. After the third box, the keys
            // of rows 0 to 2 are inverted and rows 3 to 6 still give their defaults.
            const bool bExpected = &other <= &c ? !other.bDefault : other.bDefault;
            EXPECT_EQ(tGetOptions()->GetBool(L"/Find", other.sKey, other.bDefault), bExpected)
                << "after box " << c.nID << ", key " << wxString(other.sKey);
        }
    }
    // The boxes must reach the live search context and the dialog's own flags as well as the
    // stored settings, or a search would still run with the old values.
    EXPECT_TRUE(m_pDlg->m_SearchContext.m_bUseRegEx);
    EXPECT_TRUE(m_pDlg->m_SearchContext.m_bWholeWord);
    EXPECT_TRUE(m_pDlg->m_SearchContext.m_bCaseSensitive);
    EXPECT_FALSE(m_pDlg->m_bUpdateTimestamps);
    EXPECT_FALSE(m_pDlg->m_bUpdateModifiedBy);
    // The boxes only store: none starts a search or switches the filter buttons.
    EXPECT_TRUE(g_aSearchHighlights.empty());
    // Each box unchecked again writes its key back.
    for (const tsCase& c : aCases)
    {
        Check(c.nID, c.bDefault);
        // The default passed in is the opposite of the expected value, so a key that was deleted
        // instead of written would fail.
        EXPECT_EQ(tGetOptions()->GetBool(L"/Find", c.sKey, !c.bDefault), c.bDefault) << wxString(c.sKey);
    }
}

TEST_F(SearchDialog, StoredCompareModeOpensTheComparePageAndLeavingRestoresTheEnteringMode)
{
    // Stored before the dialog opens, since the start page and mode depend on it. Mode 3 is the
    // compare mode.
    tGetOptions()->SetInt(L"/Find", L"SearchMode", 3);
    OpenDialog();
    EXPECT_EQ(m_pDlg->m_pNotebook->GetSelection(), 2);
    EXPECT_EQ(m_pDlg->m_pSearchModeChoice->GetSelection(), 3);
    EXPECT_FALSE(m_pDlg->FindWindow(9313)->IsEnabled());
    // Choosing another mode while on the Compare page changes the mode and enables Replace again,
    // but leaves the page where it is.
    ChooseMode(0);
    EXPECT_EQ(m_pDlg->m_nSearchMode, 0);
    EXPECT_EQ(m_pDlg->m_pNotebook->GetSelection(), 2);
    EXPECT_TRUE(m_pDlg->FindWindow(9313)->IsEnabled());
    ShowPage(0);
    // Mode 1 is set outside the Compare page so that there is a mode to return to: entering the
    // page switches to 3, and leaving it must give 1 again, not the default 0.
    ChooseMode(1);
    ShowPage(2);
    EXPECT_EQ(m_pDlg->m_nSearchMode, 3);
    ShowPage(0);
    EXPECT_EQ(m_pDlg->m_nSearchMode, 1);
    EXPECT_EQ(m_pDlg->m_pSearchModeChoice->GetSelection(), 1);
    EXPECT_EQ(tGetOptions()->GetInt(L"/Find", L"SearchMode", 0), 1u);
    // Puts the setting back so that a dialog opened by a later test does not start in this mode.
    tGetOptions()->SetInt(L"/Find", L"SearchMode", 0);
}

TEST_F(SearchDialog, XMLDocumentGetsTheFindOnlyLayout)
{
    // The type has to be set before the dialog is built, because it decides which controls are
    // created.
    Doc().doc.GetProperties()->SetString(L"Document", L"Type", "XML");
    OpenDialog(true);
    // Replace mode was asked for when opening, and the document type overrides it. The controls
    // are then absent rather than disabled, so code that looks them up gets null.
    EXPECT_FALSE(m_pDlg->m_bReplaceMode);
    EXPECT_EQ(m_pDlg->m_pReplaceText, nullptr);
    for (int nID : {9300, 9309, 9310, 9313, 9314, 9353})
        EXPECT_EQ(m_pDlg->FindWindow(nID), nullptr) << nID;
    EXPECT_EQ(m_pDlg->GetTitle(), wxString(tLocText("GENERIC_FIND")));
}

TEST_F(SearchDialog, RecentTextsFromTheSettingsSkipEmptyPlaces)
{
    // The empty first place must be skipped without ending the list, so the text stored after it
    // becomes the newest one and fills the find field.
    wxConfigBase::Get()->Write("/Find/Recent0", "");
    wxConfigBase::Get()->Write("/Find/Recent1", "kept");
    OpenDialog();
    ASSERT_FALSE(m_pDlg->m_aRecentFinds.empty());
    EXPECT_EQ(m_pDlg->m_aRecentFinds.front(), L"kept");
    EXPECT_EQ(m_pDlg->m_pFindText->GetValue(), "kept");
    EXPECT_EQ(m_pDlg->m_sFind, L"kept");
}

TEST_F(SearchDialog, TagAllTagsTheMatchesOfEverySectionWindow)
{
    // The matches lie in the first and third sections. The second has a window but no entry, so
    // the command has to carry on past a window without matches.
    tcEntry* p1 = Add(0, L"cat");
    tcEntry* pOther = Add(0, L"dog");
    tcEntry* p3 = Add(2, L"cat");
    CSection* pW1 = OpenSection(&Doc().doc, Section(0));
    OpenSection(&Doc().doc, Section(1));
    CSection* pW3 = OpenSection(&Doc().doc, Section(2));
    OpenDialog();
    SetFind(L"cat");
    Press(9315);
    EXPECT_TRUE(pW1->IsTagged(p1));
    EXPECT_FALSE(pW1->IsTagged(pOther));
    EXPECT_TRUE(pW3->IsTagged(p3));
    // Untag all uses the same search and must reach the same windows; it is checked on entries
    // that were tagged just before.
    Press(9316);
    EXPECT_FALSE(pW1->IsTagged(p1));
    EXPECT_FALSE(pW3->IsTagged(p3));
}

TEST_F(SearchDialog, DTDChangeClearsBothCompareFields)
{
    OpenDialog();
    COperandCompareConfig* pPanel = m_pDlg->m_pCompareConfigPanel;
    wxChoice* p1 = dynamic_cast<wxChoice*>(m_pDlg->FindWindow(9380));
    ASSERT_NE(p1, nullptr);
    // Row 0 is the "-" for no field, so more than two rows are needed for the indexes 1 and 2 used
    // below.
    ASSERT_GT(p1->GetCount(), 2u);
    EXPECT_EQ(p1->GetString(0), "-");
    for (unsigned i = 1; i < p1->GetCount(); ++i)
        EXPECT_FALSE(p1->GetString(i).StartsWith("Dictionary:")) << p1->GetString(i);
    // The operands are set directly, without the controls, and the changed flag is then cleared.
    // What the checks find afterwards is therefore the work of the event alone.
    m_pDlg->m_CompareConfig.m_Config.m_Operand1.m_pAttribute = pPanel->m_aFieldAttributes[1];
    m_pDlg->m_CompareConfig.m_Config.m_Operand2.m_pAttribute = pPanel->m_aFieldAttributes[2];
    m_pDlg->m_bCompareConfigChanged = false;
    Evt_ElementAttributeRenamed.Trigger(nullptr, nullptr);
    EXPECT_EQ(m_pDlg->m_CompareConfig.m_Config.m_Operand1.m_pAttribute, nullptr);
    EXPECT_EQ(m_pDlg->m_CompareConfig.m_Config.m_Operand2.m_pAttribute, nullptr);
    // The choice control has to go back to the "-" row too, or it would show a field that the
    // configuration no longer holds.
    EXPECT_EQ(p1->GetSelection(), 0);
    EXPECT_TRUE(m_pDlg->m_bCompareConfigChanged);
}

TEST_F(SearchDialog, TheFieldsPageListsTextAndAttributeRowsButNoElementRows)
{
    // The search takes no exclusions by element: an element row would be a
    // tick that changes nothing.
    OpenDialog();
    CFieldList* pList = m_pDlg->m_pFieldList;
    ASSERT_NE(pList, nullptr);
    // Row i of the check list and item i of m_aItems describe the same field, and the loop below
    // relies on equal lengths.
    ASSERT_EQ(pList->m_pCheckList->GetCount(), pList->m_aItems.size());
    ASSERT_FALSE(pList->m_aItems.empty());
    EXPECT_EQ(pList->m_aItems[0].nKind, tsFieldListItem::KIND_TEXT);
    EXPECT_EQ(pList->m_aItems[0].pElement, nullptr);
    bool bElementText = false, bAttribute = false;
    for (unsigned i = 0; i < pList->m_pCheckList->GetCount(); ++i)
    {
        const wxString sLabel = pList->m_pCheckList->GetString(i);
        EXPECT_NE(pList->m_aItems[i].nKind, tsFieldListItem::KIND_ELEMENT) << sLabel;
        EXPECT_FALSE(sLabel.StartsWith("  ")) << sLabel;
        EXPECT_TRUE(pList->m_pCheckList->IsChecked(i)) << sLabel;
        // The label tells the kinds of row apart: "->[" marks text inside an element and "::" an
        // attribute. The two flags make sure that both kinds occurred, so the loop cannot pass on
        // a list without them.
        bElementText |= sLabel.Contains("->[");
        bAttribute |= sLabel.Contains("::");
    }
    EXPECT_TRUE(bElementText);
    EXPECT_TRUE(bAttribute);
}

TEST_F(SearchDialog, ComparePanelIgnoresDTDEventsBeforeInit)
{
    // The panel is created on its own and given no document or schema. A schema event reaching it
    // in that state must neither fill the field list nor fail.
    COperandCompareConfig* p = new COperandCompareConfig(m_pFrame);
    Evt_ElementAttributeRenamed.Trigger(nullptr, nullptr);
    EXPECT_TRUE(p->m_aFieldAttributes.empty());
    p->Destroy();
}

TEST_F(SearchDialog, TesterRegistersItsActionsOnce)
{
    for (bool bReplace : {true, false})
    {
        OpenDialog(bReplace);
        tcStressTestDlgReplace tester;
        tester.InitTester(m_pDlg);
        // The second call must add nothing; registering again would double the numbers below.
        tester.InitTester(m_pDlg);
        // Replace mode has one action more, and 9313 is there only in that mode, as the button
        // does not exist in the find-only layout.
        EXPECT_EQ(tester.GetActionList().GetNumActions(), bReplace ? 24u : 23u);
        EXPECT_EQ(tester.GetActionList().GetActionByID(9313) != nullptr, bReplace);
        m_pDlg->Destroy();
        m_pDlg = nullptr;
        // Destroy is delayed for top-level windows, so the events are pumped to remove this dialog
        // before the next round opens its own.
        qtest::PumpEvents(10);
    }
}

TEST_F(SearchDialog, TesterRunsTwoThousandSeededTicks)
{
    for (int i = 0; i < 20; ++i)
        Add(i % 3, i % 2 ? L"cat dog" : L"<b>a</b>");
    OpenDialog();
    // The match lister must not open a viewer from a test.
    auto fnOld = tServiceHooks().StressTests.fRunning;
    tServiceHooks().StressTests.fRunning = []() { return true; };
    // A fixed seed gives the same sequence of actions on each run with the same C library, so a
    // failure can be repeated.
    std::srand(77);
    int nEnded = 0;
    // n is shared with the inner loop, so all testers together stay at about 2000 ticks. The outer
    // step also guarantees progress when a new tester ends on its first tick.
    for (int n = 0; n < 2000; ++n)
    {
        // A random action can hide the dialog, and the next tester needs it visible.
        if (!m_pDlg->IsShown())
            m_pDlg->Show();
        auto* pTester = new tcStressTestDlgReplace();
        pTester->InitTester(m_pDlg);
        m_pDlg->m_pStressTester = pTester;
        int nTicks = 0;
        while (pTester->Tick() >= 0 && n < 2000)
        {
            ++n;
            ++nTicks;
            // Events are let through on every tenth tick, so that queued work runs between actions
            // without slowing down each one.
            if (nTicks % 10 == 0)
                qtest::PumpEvents(0);
        }
        ++nEnded;
        delete pTester;
    }
    qtest::PumpEvents(10);
    // The hook is global and would otherwise keep reporting a running stress test to later tests.
    tServiceHooks().StressTests.fRunning = fnOld;
    EXPECT_GT(nEnded, 0);
}
} // namespace

namespace
{
// Returns the first search dialog that is not on its way out, or null. A destroyed top-level
// window stays in the wxWidgets list until its delayed deletion, so both the deletion flag and the
// pending list have to be checked.
CDlgSearchAndReplace* FindOpenSearchDialog()
{
    for (wxWindow* p : wxTopLevelWindows)
        if (auto* pDlg = dynamic_cast<CDlgSearchAndReplace*>(p))
            if (!pDlg->IsBeingDeleted() && !wxPendingDelete.Member(pDlg))
                return pDlg;
    return nullptr;
}

TEST_F(SearchDialog, EditMenuOpensOneDialogAtATime)
{
    wxCommandEvent replace(wxEVT_MENU, 26032);
    m_pFrame->GetEventHandler()->ProcessEvent(replace);
    qtest::PumpEvents(20);
    CDlgSearchAndReplace* pFirst = FindOpenSearchDialog();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_TRUE(pFirst->m_bReplaceMode);
    EXPECT_TRUE(pFirst->IsShown());
    // The find command is sent while the replace dialog is still open. The first dialog has to
    // give way, which the mode of the one found next shows.
    wxCommandEvent find(wxEVT_MENU, 26030);
    m_pFrame->GetEventHandler()->ProcessEvent(find);
    qtest::PumpEvents(20);
    CDlgSearchAndReplace* pSecond = FindOpenSearchDialog();
    ASSERT_NE(pSecond, nullptr);
    EXPECT_FALSE(pSecond->m_bReplaceMode);
    int nOpen = 0;
    // Counts again through the whole list, because the lookup above stops at the first dialog and
    // would not notice a second.
    for (wxWindow* p : wxTopLevelWindows)
        if (dynamic_cast<CDlgSearchAndReplace*>(p) && !p->IsBeingDeleted() && !wxPendingDelete.Member(p))
            ++nOpen;
    EXPECT_EQ(nOpen, 1);
}
// A press or choice queued while the document closed comes after it went,
// possibly to a dialog the frame no longer holds: nothing is searched,
// tagged, filtered or compared, and the dialog lets go of the document.
TEST_F(SearchDialog, PressesAfterTheDocumentWentTouchNothing)
{
    qtest::tsExportFixtureOptions o;
    // The document belongs to a fixture of its own, apart from the one the frame uses, so it can
    // be destroyed in the middle of the test while the frame and dialog live on.
    auto pGone = std::make_unique<qtest::tcExportFixture>(o);
    pGone->AddEntry(pGone->pSection1, L"apple");
    m_pDlg = new CDlgSearchAndReplace(m_pFrame, &pGone->doc, true, wxDefaultPosition, wxSize(580, 450));
    m_pDlg->Show();
    qtest::PumpEvents(20);
    SetFind(L"apple");
    COperandCompareConfig* pPanel = m_pDlg->m_pCompareConfigPanel;
    // Checked while the document still exists, so that the choice of row 1 below would have named
    // a real attribute before.
    ASSERT_GT(pPanel->m_aFieldAttributes.size(), 1u);
    // From here on, pointers the dialog took from the document or its schema would be dangling.
    pGone.reset();
    // A field chosen on the Compare page names no attribute of the schema
    // that went with the document.
    wxCommandEvent choice(wxEVT_CHOICE, 9380);
    // The panel must answer with no attribute and an empty field list, not with the pointer that
    // used to stand at index 1.
    choice.SetInt(1);
    pPanel->GetEventHandler()->ProcessEvent(choice);
    EXPECT_EQ(m_pDlg->m_CompareConfig.m_Config.m_Operand1.m_pAttribute, nullptr);
    EXPECT_TRUE(pPanel->m_aFieldAttributes.empty());
    // Find next, Replace, Replace all, Tag, Untag, Reveal, Hide, Matches.
    for (int nID : {9311, 9313, 9314, 9315, 9316, 9317, 9318, 9319})
    {
        Press(nID);
        // Checked after each press, so that no button can bring the document pointer back for the
        // next one to use.
        EXPECT_EQ(m_pDlg->m_pDocument, nullptr) << nID;
    }
    EXPECT_EQ(m_pDlg->m_pMatchEntry, nullptr);
}
} // namespace
