// The style sets dialog over documents of none, one and three style sets:
// the first set made with default styles, clones that copy styles, levels
// and order items, deletes and moves against the current set, and prompts
// that decline changing nothing.
#include "vkStylePagesSupport.h"
#include "vkPressButton.h"

#include "dtdeditor/DlgStyleSets.h"
#include "model/vkMask.h"

#include <wx/button.h>

namespace qdtd
{
namespace
{
// Puts the style sets dialog over a document with a known number of sets, presses its buttons and
// compares the outcome with the document. A test calls MakeSets, then Dialog, then sets the
// answers in prompts before pressing. Names reads the document and Rows the list on screen, so an
// equal pair shows that the list was refreshed after a change. The dialog works on t.doc through a
// pointer, so it has to be destroyed before that document's sets are rebuilt or torn down.
class StyleSetsDialog : public tcDTDDialogTest
{
protected:
    // n sets named "S0", "S1", ...; set 0 has default styles, a numbering
    // level on Sense::Gloss and a hidden order item.
    void MakeSets(int n)
    {
        // Index 0 is deleted until the count is zero, so a test can call MakeSets again on the
        // same document, as the loops below do.
        while (t.doc.GetNumStyleSets() > 0)
            t.doc.DeleteStyleSet(0);
        for (int i = 0; i < n; ++i)
        {
            t.doc.AddStyleSet(new tcStyles(wxString::Format(L"S%d", i).wc_str()));
            // FillStyleSet takes an index into the document, so the set must be added first.
            FillStyleSet(t, i);
        }
        // With n of 0 there is no set 0 to look up.
        if (n > 0)
        {
            tcStyleAttribute* pGloss =
                t.doc.GetStyleSet(0)->FindAttributeStyle(t.pSenseType, t.pSenseType->GetAttribute(0));
            tcAutoNumber level;
            level.eStyle = AUTONUMBER_ROMANU;
            level.bDepth = true;
            // The assignment replaces any levels already there, which lets the clone test expect
            // exactly one.
            pGloss->aAutoNumber = {level};
            // Items count from 0: the entry type's order is Sense, Note, LemmaSign, so item 1 is
            // Note.
            t.doc.GetStyleSet(0)->GetOrder()->GetOrderElement(t.pEntryType)->GetOrderItem(1)->SetVisible(false);
        }
        // Cleared last, so that a later IsDirty reports what the dialog did and not this setup.
        t.doc.ClearDirty();
    }
    CDlgStyleSets* Dialog()
    {
        m_pSets.reset(new CDlgStyleSets(&t.doc, nullptr));
        // Show returns at once, unlike ShowModal, so the test goes on while the dialog is open;
        // the pumped events let it settle first.
        m_pSets->Show();
        qtest::PumpEvents(10);
        return m_pSets.get();
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> a;
        for (int i = 0; i < t.doc.GetNumStyleSets(); ++i)
            a.push_back(wxString(t.doc.GetStyleSet(i)->GetName()).ToStdString());
        return a;
    }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> a;
        for (long i = 0; i < m_pSets->m_pList->GetItemCount(); ++i)
            a.push_back(Text(m_pSets->m_pList, i, 0));
        return a;
    }
    void TearDown() override
    {
        // The dialog holds a pointer to the document, so it goes before the base class tears down.
        m_pSets.reset();
        tcDTDDialogTest::TearDown();
    }
    // Hides and deletes the window on the spot. wxWidgets' own Destroy puts off deleting a
    // top-level window until idle time, when the document could already have changed.
    struct tsWindowDeleter
    {
        void operator()(wxWindow* p) const
        {
            p->Hide();
            delete p;
        }
    };
    std::unique_ptr<CDlgStyleSets, tsWindowDeleter> m_pSets;
    // Answers the dialog's prompts from sText, bTextOK and nAnswer, and records the default texts
    // and messages it was given.
    tcScriptedPrompts prompts;
};

// The expected state of a dialog just opened on nSets sets, before any row is clicked.
struct tsButtons
{
    int nSets;
    bool bAdd, bRename, bDelete, bUp, bDown;
    const char* sAddLabel;
};
}

TEST_F(StyleSetsDialog, ButtonsFollowTheNumberOfSetsAndTheSelectedRow)
{
    const tsButtons aCases[] = {
        {0, true, true, false, false, false, "Clone / Add New"},
        {1, true, true, false, false, false, "Clone"},
        {3, true, true, true, false, true, "Clone"},
    };
    for (const tsButtons& c : aCases)
    {
        SCOPED_TRACE(c.nSets);
        MakeSets(c.nSets);
        CDlgStyleSets* p = Dialog();
        EXPECT_EQ(c.nSets, p->m_pList->GetItemCount());
        // The member is 0 even with no sets, while the list then reports -1, so m_nSelected alone
        // does not prove that a set exists.
        EXPECT_EQ(0, p->m_nSelected);
        EXPECT_EQ(c.nSets > 0 ? 0 : -1, SelectedRow(p->m_pList));
        EXPECT_EQ(c.sAddLabel, p->m_pBtnAdd->GetLabel().ToStdString());
        EXPECT_EQ(c.bAdd, p->m_pBtnAdd->IsEnabled());
        EXPECT_EQ(c.bRename, p->m_pBtnRename->IsEnabled());
        EXPECT_EQ(c.bDelete, p->m_pBtnDelete->IsEnabled());
        EXPECT_EQ(c.bUp, p->m_pBtnMoveUp->IsEnabled());
        EXPECT_EQ(c.bDown, p->m_pBtnMoveDown->IsEnabled());
        // The buttons that need a set, or two, refuse in their handlers too.
        const std::vector<std::string> aBefore = Names();
        // Up is pressed for each count because row 0 cannot move up. Delete and Down are pressed
        // below two sets only, since with three they are enabled and would change the names.
        qtest::PressButton(p, ID_STYLESETS_MOVEUP);
        if (c.nSets < 2)
        {
            qtest::PressButton(p, ID_STYLESETS_DELETE);
            qtest::PressButton(p, ID_STYLESETS_MOVEDOWN);
        }
        EXPECT_EQ(aBefore, Names());
        EXPECT_FALSE(t.doc.IsDirty());
        if (c.nSets == 3)
        {
            // Row 2 is the last of three, so the two move buttons swap their states.
            ClickRow(p->m_pList, 2);
            EXPECT_TRUE(p->m_pBtnMoveUp->IsEnabled());
            EXPECT_FALSE(p->m_pBtnMoveDown->IsEnabled());
        }
        if (c.nSets == 0)
            StyleShot("dtd_style_sets_empty.png");
        // Closed before the next round's MakeSets deletes the sets it shows.
        m_pSets.reset();
    }
}

TEST_F(StyleSetsDialog, TheFirstSetIsDefaultStylesAndBecomesCurrent)
{
    MakeSets(0);
    ASSERT_EQ(-1, t.doc.GetCurrentStyleSet());
    CDlgStyleSets* p = Dialog();
    // The counters are made after the dialog is open, so they count the button press alone.
    tcEventCount added(Evt_StyleSetAdded), styles(Evt_StylesChanged);
    // An empty answer here still yields the name "Default styles", whereas a rename stores an
    // empty answer as it is.
    prompts.sText = L"";
    qtest::PressButton(p, ID_STYLESETS_ADD);
    ASSERT_EQ(1u, prompts.asDefaults.size());
    EXPECT_EQ(L"Default styles", prompts.asDefaults[0]);
    EXPECT_EQ((std::vector<std::string>{"Default styles"}), Names());
    EXPECT_EQ(Names(), Rows());
    EXPECT_EQ(0, t.doc.GetCurrentStyleSet());
    EXPECT_EQ(0, SelectedRow(p->m_pList));
    EXPECT_EQ(1, added.n);
    // The added event carries the dialog first and the new set second; the renamed event carries
    // the set first.
    EXPECT_EQ(p, added.aArgs.back().first);
    EXPECT_EQ(t.doc.GetStyleSet(0), added.aArgs.back().second);
    EXPECT_EQ(1, styles.n);
    EXPECT_TRUE(t.doc.IsDirty());
    // Default styles: one per element type and attribute past the fixed two.
    tcStyles* pSet = t.doc.GetStyleSet(0);
    EXPECT_NE(nullptr, pSet->FindElementStyle(t.pEntryType));
    EXPECT_NE(nullptr, pSet->FindAttributeStyle(t.pSenseType, t.pSenseType->GetAttribute(1)));
    // The dictionary element type gets no style, so code that looks one up must expect null.
    EXPECT_EQ(nullptr, pSet->FindElementStyle(t.pDictType));
    EXPECT_EQ((std::vector<std::string>{"E:Sense", "E:Note", "A:LemmaSign"}),
              OrderItems(pSet->GetOrder(), t.pEntryType));

    // A name given is taken.
    prompts.sText = L"Print";
    qtest::PressButton(p, ID_STYLESETS_ADD);
    EXPECT_EQ((std::vector<std::string>{"Default styles", "Print"}), Names());
}

TEST_F(StyleSetsDialog, ACloneCopiesStylesLevelsAndOrderButNoMasks)
{
    MakeSets(1);
    tcMask* pMask = new tcMask;
    // The source needs a mask, or a count of 0 on the copy would prove nothing.
    t.doc.GetStyleSet(0)->GetMasks()->AddMask(pMask);
    CDlgStyleSets* p = Dialog();
    prompts.sText = L"S0";
    qtest::PressButton(p, ID_STYLESETS_ADD);
    EXPECT_EQ(L"S0", prompts.asDefaults.at(0));
    // The name is taken as entered, even when another set has it.
    EXPECT_EQ((std::vector<std::string>{"S0", "S0"}), Names());
    EXPECT_EQ(1, SelectedRow(p->m_pList));
    // The list selects the new row 1 while the document's current set stays 0: selection and
    // current set are separate.
    EXPECT_EQ(0, t.doc.GetCurrentStyleSet());
    tcStyles* pCopy = t.doc.GetStyleSet(1);
    tcStyles* pSource = t.doc.GetStyleSet(0);
    EXPECT_EQ(pSource->GetNumStyles(), pCopy->GetNumStyles());
    tcStyleAttribute* pGloss = pCopy->FindAttributeStyle(t.pSenseType, t.pSenseType->GetAttribute(0));
    ASSERT_NE(nullptr, pGloss);
    // The copy has a style object of its own, not a pointer shared with the source.
    EXPECT_NE(pSource->FindAttributeStyle(t.pSenseType, t.pSenseType->GetAttribute(0)), pGloss);
    ASSERT_EQ(1u, pGloss->aAutoNumber.size());
    EXPECT_EQ(AUTONUMBER_ROMANU, pGloss->aAutoNumber[0].eStyle);
    EXPECT_TRUE(pGloss->aAutoNumber[0].bDepth);
    EXPECT_EQ((std::vector<std::string>{"E:Sense", "-E:Note", "A:LemmaSign"}),
              OrderItems(pCopy->GetOrder(), t.pEntryType));
    EXPECT_EQ(0u, pCopy->GetMasks()->GetNumMasks());
    EXPECT_EQ(1u, pSource->GetMasks()->GetNumMasks());
}

TEST_F(StyleSetsDialog, NoAndACancelledPromptChangeNothing)
{
    MakeSets(3);
    CDlgStyleSets* p = Dialog();
    ClickRow(p->m_pList, 1);
    tcEventCount added(Evt_StyleSetAdded), renamed(Evt_StyleSetRenamed), deleted(Evt_StyleSetDeleted);
    prompts.bTextOK = false;
    qtest::PressButton(p, ID_STYLESETS_ADD);
    qtest::PressButton(p, ID_STYLESETS_RENAME);
    prompts.nAnswer = wxNO;
    qtest::PressButton(p, ID_STYLESETS_DELETE);
    prompts.nAnswer = wxCANCEL;
    qtest::PressButton(p, ID_STYLESETS_DELETE);
    // The two messages come from the two delete presses; the cancelled add and rename raise none.
    EXPECT_EQ(2u, prompts.asMessages.size());
    EXPECT_EQ((std::vector<std::string>{"S0", "S1", "S2"}), Names());
    EXPECT_EQ(Names(), Rows());
    EXPECT_EQ(0, added.n + renamed.n + deleted.n);
    EXPECT_FALSE(t.doc.IsDirty());

    // Renaming to an empty text is accepted.
    prompts.bTextOK = true;
    prompts.sText = L"";
    qtest::PressButton(p, ID_STYLESETS_RENAME);
    EXPECT_EQ((std::vector<std::string>{"S0", "", "S2"}), Names());
    EXPECT_EQ(1, renamed.n);
    EXPECT_EQ(t.doc.GetStyleSet(1), renamed.aArgs.back().first);
    EXPECT_EQ(Names(), Rows());
}

TEST_F(StyleSetsDialog, DeletesAndMovesKeepTheCurrentIndexRule)
{
    struct tsCase
    {
        int nCurrent, nDelete;
        // For {2, 0, 1, "S2"}, deleting index 0 shifts S2 from 2 to 1. For {0, 0, 0, "S1"} there
        // is no set before the first, so S1 moves into index 0 and becomes current.
        int nCurrentAfter;
        const char* sCurrentName;
    };
    // Before the current set: the same set stays current; the current set
    // itself: the one before it (or the first).
    const tsCase aCases[] = {{2, 0, 1, "S2"}, {1, 1, 0, "S0"}, {0, 0, 0, "S1"}, {0, 2, 0, "S0"}};
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.nDelete);
        MakeSets(3);
        t.doc.SetCurrentStyleSet(c.nCurrent);
        CDlgStyleSets* p = Dialog();
        ClickRow(p->m_pList, c.nDelete);
        tcEventCount deleted(Evt_StyleSetDeleted);
        // No answer is set in this test, so the default of prompts confirms the deletion.
        qtest::PressButton(p, ID_STYLESETS_DELETE);
        EXPECT_EQ(1, deleted.n);
        EXPECT_EQ(2, t.doc.GetNumStyleSets());
        EXPECT_EQ(c.nCurrentAfter, t.doc.GetCurrentStyleSet());
        // The index cannot tell the cases apart: three of them end at 0, with S0, S1 and S0 as the
        // current set.
        EXPECT_EQ(c.sCurrentName, wxString(t.doc.GetCurrentStyles()->GetName()).ToStdString());
        // The selection goes to the current set, not to the neighbour of the deleted row: with 0
        // current and row 2 deleted, row 0 is selected.
        EXPECT_EQ(c.nCurrentAfter, p->m_nSelected);
        EXPECT_EQ(c.nCurrentAfter, SelectedRow(p->m_pList));
        EXPECT_EQ(Names(), Rows());
        m_pSets.reset();
    }

    MakeSets(3);
    t.doc.SetCurrentStyleSet(1);
    CDlgStyleSets* p = Dialog();
    ClickRow(p->m_pList, 2);
    qtest::PressButton(p, ID_STYLESETS_MOVEUP);
    EXPECT_EQ((std::vector<std::string>{"S0", "S2", "S1"}), Names());
    EXPECT_EQ(Names(), Rows());
    // The selection follows the moved set, so the next press moves S2 again.
    EXPECT_EQ(1, p->m_nSelected);
    EXPECT_EQ(1, SelectedRow(p->m_pList));
    // Moves leave the index, so the set now at index 1 is current.
    EXPECT_EQ(1, t.doc.GetCurrentStyleSet());
    // The first press takes S2 from row 1 to row 0; the second finds it at the top and does
    // nothing.
    qtest::PressButton(p, ID_STYLESETS_MOVEUP);
    qtest::PressButton(p, ID_STYLESETS_MOVEUP);
    EXPECT_EQ((std::vector<std::string>{"S2", "S0", "S1"}), Names());
    EXPECT_EQ(0, p->m_nSelected);
    EXPECT_FALSE(p->m_pBtnMoveUp->IsEnabled());
    // Two presses bring S2 from row 0 to row 2, and the third has no row below to move to.
    qtest::PressButton(p, ID_STYLESETS_MOVEDOWN);
    qtest::PressButton(p, ID_STYLESETS_MOVEDOWN);
    qtest::PressButton(p, ID_STYLESETS_MOVEDOWN);
    EXPECT_EQ((std::vector<std::string>{"S0", "S1", "S2"}), Names());
    EXPECT_EQ(Names(), Rows());
    EXPECT_EQ(2, SelectedRow(p->m_pList));
    EXPECT_FALSE(p->m_pBtnMoveDown->IsEnabled());
    EXPECT_TRUE(t.doc.IsDirty());
    StyleShot("dtd_style_sets.png");
}
}
