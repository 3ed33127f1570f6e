// The output order page inside the real editor: its own style-set choice,
// moves and visibility written into the model and kept by a native save,
// row colours, and the style-set dialog's changes followed at once.
#include "vkStylePagesSupport.h"
#include "vkPressButton.h"

#include "dtdeditor/DlgDTD_Styles.h"
#include "dtdeditor/DlgStyleSets.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/settings.h>

namespace qdtd
{
namespace
{
// The page belongs to the editor dialog pDlg, so Page(), ShowPage() and Rows() need Open() first.
// Changes to the model made before Open() are what the page finds when it is built.
class OutputOrderPage : public tcDTDDialogTest
{
protected:
    // Three sets with default styles; the second's Entry order is reversed
    // so the sets can be told apart.
    void ThreeSets()
    {
        FillStyleSet(t, 0);
        t.doc.GetStyleSet(0)->SetName(L"First");
        t.doc.AddStyleSet(tCloneStyleSet(t.doc.GetStyleSet(0), L"Second"));
        t.doc.AddStyleSet(tCloneStyleSet(t.doc.GetStyleSet(0), L"Third"));
        tcElementOrderItems* p = t.doc.GetStyleSet(1)->GetOrder()->GetOrderElement(t.pEntryType);
        // Turns Sense, Note, LemmaSign into LemmaSign, Note, Sense. The clones were taken before
        // this, so the first and third sets keep the default order.
        p->SwopItems(0, 2);
        // Each test starts from the first set, and one that wants another has to choose it after
        // this call.
        t.doc.SetCurrentStyleSet(0);
    }
    // Uses EXPECT, since the ASSERT macros return without a value and cannot stand in a function
    // that returns a pointer.
    COutputOrder* Page()
    {
        COutputOrder* p = pDlg->m_pOutputOrder;
        EXPECT_NE(nullptr, p);
        return p;
    }
    void ShowPage() { ShowEditorPage(pDlg, pDlg->m_pOutputOrder); }
    // One string per row with name, visibility and kind, e.g. "Note|y|Element". A hidden item has
    // an empty middle part, as in "LemmaSign||Attribute".
    std::vector<std::string> Rows()
    {
        std::vector<std::string> a;
        wxListCtrl* p = Page()->m_pOrderList;
        for (long i = 0; i < p->GetItemCount(); ++i)
            a.push_back(Text(p, i, 0) + "|" + Text(p, i, 1) + "|" + Text(p, i, 2));
        return a;
    }
};
}

TEST_F(OutputOrderPage, ShowsTheSelectedElementsItemsUnderTheDocumentsCurrentSet)
{
    ThreeSets();
    // Set before Open(), because the page takes its first choice from the document's current set
    // while it is built.
    t.doc.SetCurrentStyleSet(1);
    Open();
    COutputOrder* p = Page();
    ASSERT_EQ(3, p->m_pStyleSetList->GetItemCount());
    EXPECT_EQ("Second", Text(p->m_pStyleSetList, 1, 0));
    EXPECT_EQ(1, p->m_nStyleSet);
    EXPECT_EQ(1, SelectedRow(p->m_pStyleSetList));
    // No element yet: nothing to edit.
    EXPECT_EQ(0, p->m_pOrderList->GetItemCount());
    EXPECT_FALSE(p->m_pBtnMoveUp->IsEnabled());
    EXPECT_FALSE(p->m_pChkVisible->IsEnabled());

    // Row 2 of the element list is the Entry type. LemmaSign in first place shows that the rows
    // come from the second set, whose order is reversed.
    SelectRow(2);
    EXPECT_EQ((std::vector<std::string>{"LemmaSign|y|Attribute", "Note|y|Element", "Sense|y|Element"}), Rows());
    // Choosing an element selects its first item at once, so the visibility switch has a row to
    // act on.
    EXPECT_EQ(0, p->m_nOrderRow);
    EXPECT_TRUE(p->m_pChkVisible->IsEnabled());
    EXPECT_TRUE(p->m_pChkVisible->GetValue());

    // The fixed dictionary and section types show nothing and disable all.
    SelectRow(1);
    EXPECT_EQ(0, p->m_pOrderList->GetItemCount());
    EXPECT_FALSE(p->m_pBtnMoveDown->IsEnabled());
    EXPECT_FALSE(p->m_pChkVisible->IsEnabled());
}

TEST_F(OutputOrderPage, SwitchingThePagesSetKeepsTheRowAndLeavesTheCurrentSet)
{
    ThreeSets();
    Open();
    COutputOrder* p = Page();
    SelectRow(2);
    ClickRow(p->m_pOrderList, 2);
    EXPECT_EQ(2, p->m_nOrderRow);

    // Changes the page's own choice. The document's current set stays 0 and the document stays
    // unmodified, as checked below.
    ClickRow(p->m_pStyleSetList, 1);
    EXPECT_EQ(1, p->m_nStyleSet);
    EXPECT_EQ(t.doc.GetStyleSet(1)->GetOrder(), p->m_pOrder);
    EXPECT_EQ("LemmaSign", Text(p->m_pOrderList, 0, 0));
    // The row index is kept, not the item: row 2 was LemmaSign in the first set and is Sense in
    // the second.
    EXPECT_EQ(2, p->m_nOrderRow);
    EXPECT_EQ(2, SelectedRow(p->m_pOrderList));
    EXPECT_EQ(0, t.doc.GetCurrentStyleSet());
    EXPECT_FALSE(t.doc.IsDirty());

    // A set whose order does not cover the element yet: empty, row gone.
    t.doc.GetStyleSet(2)->GetOrder()->Destroy();
    ClickRow(p->m_pStyleSetList, 2);
    EXPECT_EQ(0, p->m_pOrderList->GetItemCount());
    EXPECT_EQ(-1, p->m_nOrderRow);
    EXPECT_FALSE(p->m_pChkVisible->IsEnabled());
    EXPECT_EQ(0, t.doc.GetCurrentStyleSet());
}

TEST_F(OutputOrderPage, MovesAndVisibilityFireOnceEachAndSurviveANativeSave)
{
    ThreeSets();
    Open();
    COutputOrder* p = Page();
    SelectRow(2);
    // Counting starts after the element is selected, so the numbers below stand for edits alone.
    tcEventCount changed(Evt_OutputOrderChanged);

    // Row 0 cannot go up, the last row cannot go down.
    qtest::PressButton(p, ID_OUTPUTORDER_MOVEUP);
    ClickRow(p->m_pOrderList, 2);
    qtest::PressButton(p, ID_OUTPUTORDER_MOVEDOWN);
    EXPECT_EQ(0, changed.n);
    EXPECT_FALSE(t.doc.IsDirty());

    // LemmaSign goes from row 2 to row 1, giving Sense, LemmaSign, Note. The selection travels
    // with the moved item.
    qtest::PressButton(p, ID_OUTPUTORDER_MOVEUP);
    EXPECT_EQ(1, changed.n);
    // The page passes itself as the sender of the event.
    EXPECT_EQ(p, changed.aArgs.back().first);
    EXPECT_EQ(1, p->m_nOrderRow);
    EXPECT_EQ(1, SelectedRow(p->m_pOrderList));
    EXPECT_EQ("LemmaSign|y|Attribute", Rows()[1]);
    EXPECT_TRUE(t.doc.IsDirty());
    EXPECT_TRUE(t.doc.m_bStylesChanged);

    ClickCheck(p->m_pChkVisible);
    EXPECT_EQ(2, changed.n);
    EXPECT_EQ("LemmaSign||Attribute", Rows()[1]);
    // Sense at row 0 trades places with the hidden LemmaSign, so the order becomes LemmaSign,
    // Sense, Note and the selection ends on row 1.
    ClickRow(p->m_pOrderList, 0);
    qtest::PressButton(p, ID_OUTPUTORDER_MOVEDOWN);
    EXPECT_EQ(3, changed.n);
    EXPECT_EQ(1, p->m_nOrderRow);
    // OrderItems() marks attributes with "A:", elements with "E:" and hidden items with a leading
    // "-".
    const std::vector<std::string> aExpected = {"-A:LemmaSign", "E:Sense", "E:Note"};
    EXPECT_EQ(aExpected, OrderItems(t.doc.GetStyleSet(0)->GetOrder(), t.pEntryType));
    // The other sets are untouched.
    EXPECT_EQ((std::vector<std::string>{"A:LemmaSign", "E:Note", "E:Sense"}),
              OrderItems(t.doc.GetStyleSet(1)->GetOrder(), t.pEntryType));

    tcReloadedDoc reloaded(t.doc);
    ASSERT_GE(reloaded.nSaved, 0);
    ASSERT_GE(reloaded.nLoaded, 0);
    ASSERT_EQ(3, reloaded.doc.GetNumStyleSets());
    // The reloaded document has element objects of its own, so Entry is looked up by ID there;
    // t.pEntryType belongs to the first document.
    tcElement* pEntry = reloaded.doc.GetDTD()->GetElementByID(ID_ENTRY);
    ASSERT_NE(nullptr, pEntry);
    EXPECT_EQ(aExpected, OrderItems(reloaded.doc.GetStyleSet(0)->GetOrder(), pEntry));
}

TEST_F(OutputOrderPage, TogglingTwiceRestoresTheItemAndTheSwitchFollowsTheRow)
{
    ThreeSets();
    // Item 1 is Note. It is hidden before Open(), so the page has to read the state from the model
    // and not assume visible rows.
    t.doc.GetStyleSet(0)->GetOrder()->GetOrderElement(t.pEntryType)->GetOrderItem(1)->SetVisible(false);
    Open();
    COutputOrder* p = Page();
    SelectRow(2);
    ClickRow(p->m_pOrderList, 1);
    EXPECT_FALSE(p->m_pChkVisible->GetValue());
    EXPECT_EQ("", Text(p->m_pOrderList, 1, 1));
    ClickCheck(p->m_pChkVisible);
    EXPECT_EQ("y", Text(p->m_pOrderList, 1, 1));
    ClickCheck(p->m_pChkVisible);
    EXPECT_EQ("", Text(p->m_pOrderList, 1, 1));
    // The cell text alone could be right while the model is not, so the item itself is checked
    // after the second click.
    EXPECT_FALSE(t.doc.GetStyleSet(0)->GetOrder()->GetOrderElement(t.pEntryType)->GetOrderItem(1)->IsVisible());
    ClickRow(p->m_pOrderList, 0);
    EXPECT_TRUE(p->m_pChkVisible->GetValue());
}

TEST_F(OutputOrderPage, ChildRowsAreShadedAndGreyUnderAnElementWithText)
{
    ThreeSets();
    // Note allows text; give it a child item as well.
    t.doc.GetStyleSet(0)->GetOrder()->AddElementOrderChild(t.pNoteType, t.pExampleType, true);
    Open();
    COutputOrder* p = Page();
    wxColour shaded = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    // The expected shade is derived from the system's window colour with the same helper and step,
    // so the test does not depend on one desktop theme.
    tDarkenColour(shaded, 16);

    SelectRow(2);
    // Row 1 is the Note element under Entry: shaded as a child element, but in normal text colour,
    // unlike the child row under Note below.
    EXPECT_EQ(shaded, p->m_pOrderList->GetItemBackgroundColour(1));
    EXPECT_NE(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT), p->m_pOrderList->GetItemTextColour(1));

    // Row 4 is the Note type. Its first row stands for the text content and stays unshaded, and
    // the added Example comes last.
    SelectRow(4);
    ASSERT_EQ(3, p->m_pOrderList->GetItemCount());
    EXPECT_EQ("[ Child Elements and text 'as is' in actual in-document order ]|y|PCDATA", Rows()[0]);
    EXPECT_EQ(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW), p->m_pOrderList->GetItemBackgroundColour(0));
    EXPECT_EQ("Example|y|Element", Rows()[2]);
    EXPECT_EQ(shaded, p->m_pOrderList->GetItemBackgroundColour(2));
    EXPECT_EQ(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT), p->m_pOrderList->GetItemTextColour(2));
    // Bringing the page to the front must not lose the element or its rows, which were filled
    // while another page may have been showing.
    ShowPage();
    EXPECT_EQ(3, p->m_pOrderList->GetItemCount());
    EXPECT_EQ(t.pNoteType, p->m_pElement);
    EXPECT_EQ(4, pDlg->m_nSelectedElement);
    StyleShot("dtd_output_order.png");
}

TEST_F(OutputOrderPage, FollowsSetsAddedRenamedAndDeletedInTheStyleSetsDialog)
{
    ThreeSets();
    Open();
    COutputOrder* p = Page();
    SelectRow(2);
    ClickRow(p->m_pStyleSetList, 1);
    // Answers the name prompts of the style-set dialog with sText, which is set before each press
    // that asks for a name.
    tcScriptedPrompts prompts;
    // Shown without a modal loop beside the editor, so that the page can be checked after each
    // press while the dialog is still open.
    CDlgStyleSets dlg(&t.doc, pDlg);
    dlg.Show();
    qtest::PumpEvents(10);

    // Renamed: same index selected, new name shown.
    ClickRow(dlg.m_pList, 1);
    prompts.sText = L"Renamed";
    qtest::PressButton(&dlg, ID_STYLESETS_RENAME);
    EXPECT_EQ("Renamed", Text(p->m_pStyleSetList, 1, 0));
    EXPECT_EQ(1, p->m_nStyleSet);
    EXPECT_EQ(t.doc.GetStyleSet(1)->GetOrder(), p->m_pOrder);

    // Added: the page lists it and keeps its index.
    prompts.sText = L"Fourth";
    qtest::PressButton(&dlg, ID_STYLESETS_ADD);
    ASSERT_EQ(4, p->m_pStyleSetList->GetItemCount());
    EXPECT_EQ("Fourth", Text(p->m_pStyleSetList, 3, 0));
    EXPECT_EQ(1, p->m_nStyleSet);

    // Deleted the last one while the page shows it: the new last is chosen.
    ClickRow(p->m_pStyleSetList, 3);
    ClickRow(dlg.m_pList, 3);
    qtest::PressButton(&dlg, ID_STYLESETS_DELETE);
    ASSERT_EQ(3, p->m_pStyleSetList->GetItemCount());
    EXPECT_EQ(2, p->m_nStyleSet);
    // m_pOrder pointed into the deleted set, so it has to be fetched again along with the index;
    // otherwise the page would edit freed memory.
    EXPECT_EQ(t.doc.GetStyleSet(2)->GetOrder(), p->m_pOrder);
    EXPECT_EQ(3, p->m_pOrderList->GetItemCount());
    dlg.Hide();
}

TEST_F(OutputOrderPage, WithoutStyleSetsNothingIsEditedUntilTheFirstIsAdded)
{
    t.doc.DeleteStyleSet(0);
    ASSERT_EQ(0, t.doc.GetNumStyleSets());
    Open();
    COutputOrder* p = Page();
    SelectRow(2);
    EXPECT_EQ(0, p->m_pStyleSetList->GetItemCount());
    // Without a set there is no order to point to, even though an element is selected.
    EXPECT_EQ(nullptr, p->m_pOrder);
    EXPECT_EQ(0, p->m_pOrderList->GetItemCount());
    EXPECT_FALSE(p->m_pBtnMoveUp->IsEnabled());
    tcEventCount changed(Evt_OutputOrderChanged);
    // The press goes to the handler although there is nothing to move, and no change may be
    // announced.
    qtest::PressButton(p, ID_OUTPUTORDER_MOVEDOWN);
    EXPECT_EQ(0, changed.n);

    tcScriptedPrompts prompts;
    prompts.sText = L"";
    CDlgStyleSets dlg(&t.doc, pDlg);
    qtest::PressButton(&dlg, ID_STYLESETS_ADD);
    ASSERT_EQ(1, p->m_pStyleSetList->GetItemCount());
    EXPECT_EQ("Default styles", Text(p->m_pStyleSetList, 0, 0));
    EXPECT_EQ(0, p->m_nStyleSet);
    // Entry stayed selected all along, so the first set fills its three rows without another click
    // on the element.
    EXPECT_EQ(3, p->m_pOrderList->GetItemCount());
    EXPECT_TRUE(p->m_pBtnMoveUp->IsEnabled());
}

TEST_F(OutputOrderPage, TheDestructorLeavesNoHandlerBehind)
{
    ThreeSets();
    Open();
    // A plain delete runs the destructors here and now, before the events below are triggered.
    delete pDlg;
    // The pointer is cleared so that nothing later treats the deleted dialog as open.
    pDlg = nullptr;
    // A page still listening would be called on freed memory here.
    Evt_StyleSetAdded.Trigger(nullptr, nullptr);
    Evt_StyleSetRenamed.Trigger(nullptr, nullptr);
    Evt_StyleSetDeleted.Trigger(&t.doc, nullptr);
    Evt_ElementAttributeDeleted.Trigger(nullptr, nullptr);
    Evt_ElementChildRelationsChanged.Trigger(nullptr, nullptr);
    // There is no value to compare: the test passes by reaching this line after all five events.
    SUCCEED();
}
}

namespace qdtd
{
// Runs on the base fixture with the one style set from FillStyleSet(), where LemmaSign is the
// third Entry item.
TEST_F(tcDTDDialogTest, AnAttributeRenamedElsewhereIsRelabelledOnTheOutputOrderPage)
{
    FillStyleSet(t, 0);
    Open();
    SelectRow(2);
    COutputOrder* p = pDlg->m_pOutputOrder;
    ASSERT_NE(nullptr, p);
    ASSERT_EQ("LemmaSign", Text(p->m_pOrderList, 2, 0));
    // Renamed directly on the model and not through the editor, so the new label can reach the
    // list just by the change being announced.
    t.pEntryType->GetAttribute(0)->RenameAttribute(L"Headword");
    EXPECT_EQ("Headword", Text(p->m_pOrderList, 2, 0));
    // A child relation change announced without a sender rebuilds the list.
    t.doc.GetStyleSet(0)->GetOrder()->AddElementOrderChild(t.pEntryType, t.pExampleType, true);
    Evt_ElementChildRelationsChanged.Trigger(nullptr, nullptr);
    EXPECT_EQ(4, p->m_pOrderList->GetItemCount());
}
}
