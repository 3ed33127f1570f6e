// The Lists page inside the real dialog: the rows of its four lists, the
// commands on lists, items and label sets, and what they do to the values
// the document stores.
#include "vkListsFixture.h"

#include "dtdeditor/DlgDTD_ListFiles.h"

#include "languages/vkSort.h"
#include "model/vkSortMethod.h"
#include "model/vkSchemaEdit.h"
#include "options/DlgSelectSortMethod.h"

#include <wx/stattext.h>

#include <cwchar>
#include <thread>

namespace qdtd
{
using tcListsPage = tcListsPageTest;

// Colour comes from the fixture with the items red, green and blue. Nothing is clicked in this
// test, so every selection it checks is one the page makes by itself when it opens.
TEST_F(tcListsPage, ShowsTheListsAndTheFirstListsItemsAndLabelSets)
{
    // The set is added before Open so that the page finds it on its first fill. The label texts
    // checked below carry the set's name in front of the item text, as in German:red, which tells
    // a label from its item.
    AddLabelSet(pColour, L"German");
    CLists* p = Open();
    ASSERT_NE(nullptr, p);
    EXPECT_EQ("Lists", pDlg->m_pNotebook->GetPageText(1).ToStdString());
    ASSERT_EQ(1, p->m_pListLists->GetItemCount());
    EXPECT_EQ(L"Colour", p->m_pListLists->GetItemText(0, 0).ToStdWstring());
    EXPECT_EQ(std::to_wstring(pColour->GetID()), p->m_pListLists->GetItemText(0, 1).ToStdWstring());
    // m_nList holds a row index, so 0 is the first list; -1 stands for no list, as later tests
    // show.
    EXPECT_EQ(0, p->m_nList);
    EXPECT_EQ((std::vector<std::wstring>{L"red", L"green", L"blue"}), Column(p->m_pListItems, 0));
    EXPECT_EQ(std::to_wstring(ID(1)), p->m_pListItems->GetItemText(1, 1).ToStdWstring());
    // m_aItemRowIDs runs parallel to the item rows: entry 1 is the id of the item shown in row 1.
    // m_aLabelRowIDs does the same for the labels, and both hold item ids.
    EXPECT_EQ((std::vector<unsigned>{ID(0), ID(1), ID(2)}), p->m_aItemRowIDs);
    EXPECT_EQ(L"Items (Colour)", p->m_pHeadingItems->GetLabel().ToStdWstring());
    EXPECT_EQ(L"Label sets (Colour)", p->m_pHeadingLabelSets->GetLabel().ToStdWstring());
    // The label set's row 0 is marked, which selects it and fills the labels
    // with the item texts beside them.
    ASSERT_EQ(0, p->m_nLabelSet);
    EXPECT_EQ(L"Labels (Colour : German)", p->m_pHeadingLabels->GetLabel().ToStdWstring());
    EXPECT_EQ((std::vector<std::wstring>{L"German:red", L"German:green", L"German:blue"}), Column(p->m_pListLabels, 0));
    EXPECT_EQ((std::vector<std::wstring>{L"red", L"green", L"blue"}), Column(p->m_pListLabels, 1));
    EXPECT_EQ((std::vector<unsigned>{ID(0), ID(1), ID(2)}), p->m_aLabelRowIDs);
    ListsScreenshot("dtd_lists_page.png");
}

// Lists and items draw their ids from one counter. If the next id is 4, the list Size gets 4 and
// its first item small gets 5.
TEST_F(tcListsPage, ANewListTakesTheNextIdAndItsFirstItemTheOneAfter)
{
    CLists* p = Open();
    tcPageScript script;
    const unsigned uNext = t.doc.GetDTD()->GetNextListID();
    // The script answers the prompts in order: the first press takes Size as the list's name, the
    // second takes small as the item's text. The second message recorded is therefore the item
    // prompt.
    script.asText = {L"Size", L"small"};
    Press(ID_LISTS_LIST_ADD);
    ASSERT_EQ(2, p->m_pListLists->GetItemCount());
    EXPECT_EQ(L"Size", p->m_pListLists->GetItemText(1, 0).ToStdWstring());
    EXPECT_EQ(std::to_wstring(uNext), p->m_pListLists->GetItemText(1, 1).ToStdWstring());
    EXPECT_EQ(1, p->m_nList);
    EXPECT_TRUE(t.doc.IsDirty());
    Press(ID_LISTS_ITEM_ADD);
    tcAttrList* pSize = t.doc.GetDTD()->GetAttrList(1);
    // Stops the test if the item is not there, because the next line reads the id at index 0.
    ASSERT_EQ(1u, pSize->GetNumItems());
    EXPECT_EQ(uNext + 1, pSize->GetItemID(0));
    // The item prompt names the list and explains several items.
    ASSERT_EQ(2u, script.asMessages.size());
    EXPECT_EQ(L"New item of the list Size: (To add multiple items, use F12 popup and specify one item per line.)",
              script.asMessages[1]);
}

TEST_F(tcListsPage, WithoutASelectedListOnlyAddListWorks)
{
    CLists* p = Open();
    tcPageScript script;
    // The list goes through the model and not through a button, so the page has to learn of it
    // from the DTD's event and give up its selection.
    t.doc.GetDTD()->DeleteList(pColour);
    qtest::PumpEvents(5);
    EXPECT_EQ(-1, p->m_nList);
    EXPECT_EQ(0, p->m_pListItems->GetItemCount());
    for (int nID : {ID_LISTS_LIST_RENAME, ID_LISTS_LIST_REMOVE, ID_LISTS_LIST_UP, ID_LISTS_LIST_DOWN, ID_LISTS_ITEM_ADD,
                    ID_LISTS_ITEM_LOAD, ID_LISTS_ITEM_SAVE, ID_LISTS_ITEM_SORT, ID_LISTS_LABELSET_ADD,
                    ID_LISTS_ITEM_COPY})
    {
        // The answer is set anew for each command. A command that opened a text prompt would use
        // it up, so a size of 1 after the press shows that no prompt came.
        script.asText = {L"x"};
        Press(nID);
        EXPECT_EQ(1u, script.asText.size()) << nID;
    }
    // No message box and no file chooser either, which covers the remove, load and save commands
    // that would not ask for a text.
    EXPECT_TRUE(script.asBoxes.empty());
    EXPECT_TRUE(script.asDefaultFiles.empty());
    // Deleting through the DTD does not mark the document, so a dirty flag here could only come
    // from one of the commands pressed above.
    EXPECT_FALSE(t.doc.IsDirty());
}

TEST_F(tcListsPage, MovingAListAtEitherEndDoesNothingElseItFiresTheOrderEventOnce)
{
    tcDTD& dtd = *t.doc.GetDTD();
    tcAttrList* pSize = new tcAttrList(L"Size");
    // The list needs its id before it joins the DTD. AddAttrListLoad leaves the document unmarked,
    // which the check for a clean document further down relies on.
    pSize->SetID(dtd.AssignListID());
    dtd.AddAttrListLoad(pSize);
    CLists* p = Open();
    // Counting starts after Open, so that just the events of the commands below are counted.
    tcEventCount order(Evt_ListOrderChanged);
    // Open selects row 0, so Up has nowhere to go. Row 1 is then the last of two, so Down has
    // nowhere to go either.
    Press(ID_LISTS_LIST_UP);
    Click(p->m_pListLists, 1);
    Press(ID_LISTS_LIST_DOWN);
    EXPECT_EQ(0, order.n);
    EXPECT_EQ(pColour, dtd.GetAttrList(0));
    EXPECT_FALSE(t.doc.IsDirty());

    // Size is still selected in row 1; it moves to row 0 and the selection goes with it.
    Press(ID_LISTS_LIST_UP);
    EXPECT_EQ(1, order.n);
    EXPECT_EQ(pSize, dtd.GetAttrList(0));
    EXPECT_EQ((std::vector<std::wstring>{L"Size", L"Colour"}), Column(p->m_pListLists, 0));
    EXPECT_EQ(0, Selected(p->m_pListLists));
    EXPECT_EQ(0, p->m_nList);
    ASSERT_EQ(1u, order.aArgs.size());
    // The event carries the page as its sender and the DTD as its subject, so a listener can tell
    // who moved the list.
    EXPECT_EQ(static_cast<void*>(p), order.aArgs[0].first);
    EXPECT_EQ(static_cast<void*>(&dtd), order.aArgs[0].second);
    EXPECT_TRUE(t.doc.IsDirty());
}

TEST_F(tcListsPage, RemovingAListThatAttributesUseResetsTheirValuesAndDetachesIt)
{
    tcDTD& dtd = *t.doc.GetDTD();
    tcAttrList* pSize = new tcAttrList(L"Size");
    pSize->SetID(dtd.AssignListID());
    dtd.AddAttrListLoad(pSize);
    // Apple holds green in the single-value attribute, pear holds red and blue in the multiple
    // one. The two kinds are reset differently, so each needs a stored value here.
    pAppleSense->SetAttributeListID(pOne, ID(1));
    pPearSense->AddAttributeListID(pMany, ID(0));
    pPearSense->AddAttributeListID(pMany, ID(2));
    // Clears the marks left by storing the values. Without it the HasChanged checks below would
    // pass even if the removal marked no entry.
    t.ClearChanged();
    CLists* p = Open();
    tcPageScript script;
    // Answers the confirmation with No first: both lists must still be there.
    script.bYes = false;
    Press(ID_LISTS_LIST_REMOVE);
    EXPECT_EQ(2u, dtd.GetNumLists());

    script.bYes = true;
    Press(ID_LISTS_LIST_REMOVE);
    ASSERT_EQ(1u, dtd.GetNumLists());
    EXPECT_EQ(pSize, dtd.GetAttrList(0));
    EXPECT_EQ(nullptr, pOne->GetList());
    EXPECT_EQ(nullptr, pMany->GetList());
    EXPECT_EQ(nullptr, pSorted->GetList());
    // A reset single value reads as id 0. A reset multiple value keeps its vector, which is merely
    // empty, so the next line may dereference the pointer.
    EXPECT_EQ(0u, pAppleSense->GetAttributeListID(pOne));
    EXPECT_TRUE(pPearSense->GetAttributeListN(pMany)->empty());
    EXPECT_TRUE(t.pApple->HasChanged());
    EXPECT_TRUE(t.pPear->HasChanged());
    // The row at the removed index is selected: the one list left.
    EXPECT_EQ((std::vector<std::wstring>{L"Size"}), Column(p->m_pListLists, 0));
    EXPECT_EQ(0, Selected(p->m_pListLists));
    EXPECT_EQ(0, p->m_nList);
    EXPECT_EQ(L"Items (Size)", p->m_pHeadingItems->GetLabel().ToStdWstring());
    EXPECT_TRUE(t.doc.IsDirty());
}

TEST_F(tcListsPage, AListRemovedElsewhereLeavesNoStaleRows)
{
    AddLabelSet(pColour, L"German");
    CLists* p = Open();
    ASSERT_EQ(3, p->m_pListItems->GetItemCount());
    // The page's own remove command is not used, so the rows of all four controls and the three
    // selection indexes can be cleared only in answer to the model's event.
    t.doc.GetDTD()->DeleteList(pColour);
    pColour = nullptr;
    qtest::PumpEvents(5);
    EXPECT_EQ(0, p->m_pListLists->GetItemCount());
    EXPECT_EQ(0, p->m_pListItems->GetItemCount());
    EXPECT_EQ(0, p->m_pListLabelSets->GetItemCount());
    EXPECT_EQ(0, p->m_pListLabels->GetItemCount());
    EXPECT_EQ(-1, p->m_nList);
    EXPECT_EQ(-1, p->m_nItem);
    EXPECT_EQ(-1, p->m_nLabelSet);
    EXPECT_EQ(nullptr, p->GetSelectedLabelSet());
    EXPECT_EQ(L"Items", p->m_pHeadingItems->GetLabel().ToStdWstring());
}

// Without a label set the labels heading names the list alone, Labels (Hue); with one selected it
// reads like Labels (Colour : German).
TEST_F(tcListsPage, RenamingAListChangesItsRowAndTheHeadings)
{
    CLists* p = Open();
    tcPageScript script;
    script.asText = {L"Hue"};
    Press(ID_LISTS_LIST_RENAME);
    EXPECT_EQ(L"Hue", std::wstring(pColour->GetName()));
    EXPECT_EQ(L"Hue", p->m_pListLists->GetItemText(0, 0).ToStdWstring());
    EXPECT_EQ(L"Items (Hue)", p->m_pHeadingItems->GetLabel().ToStdWstring());
    EXPECT_EQ(L"Labels (Hue)", p->m_pHeadingLabels->GetLabel().ToStdWstring());
}

// --- Items --------------------------------------------------------------------------

TEST_F(tcListsPage, AddedItemsGoBelowTheSelectedRowWithALabelInEverySet)
{
    // A fourth item makes sure that two rows lie below the insertion point, so that an append
    // cannot be mistaken for an insertion.
    pColour->AddListItem(static_cast<int>(t.doc.GetDTD()->AssignListID()), L"black", true);
    tcLabelSet* pGerman = AddLabelSet(pColour, L"German");
    CLists* p = Open();
    tcPageScript script;
    Click(p->m_pListItems, 1);
    ASSERT_EQ(1, p->m_nItem);
    // Each %n separates two items, so this one answer gives a, b and c. Row 1 is selected, so they
    // land at indexes 2, 3 and 4; blue moves from 2 to 5 and black from 3 to 6.
    script.asText = {L"a%nb%nc"};
    Press(ID_LISTS_ITEM_ADD);
    EXPECT_EQ((std::vector<std::wstring>{L"red", L"green", L"a", L"b", L"c", L"blue", L"black"}), Texts(pColour));
    // A new label starts as a copy of its item's text, so a, b and c lack the German prefix that
    // the older labels keep.
    EXPECT_EQ((std::vector<std::wstring>{L"German:red", L"German:green", L"a", L"b", L"c", L"German:blue",
                                         L"German:black"}),
              Labels(pGerman));
    // Labels are matched to items by id and by position. Both orders must agree at every index
    // after an insertion in the middle.
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_EQ(pColour->GetItemID(i), pGerman->GetLabelIDFromIndex(i)) << i;
    EXPECT_EQ(Texts(pColour), Column(p->m_pListItems, 0));
    // The first of the new items becomes the selected one, not the last.
    EXPECT_EQ(2, Selected(p->m_pListItems));
    EXPECT_EQ(2, p->m_nItem);

    // Nothing for an empty text; a trailing break gives a last empty item,
    // and without a selected item the pieces are appended.
    p->m_nItem = -1;
    script.asText = {L""};
    Press(ID_LISTS_ITEM_ADD);
    EXPECT_EQ(7u, pColour->GetNumItems());
    // The index is written directly to put the page in the state without a selected item, whatever
    // row the control shows as marked.
    p->m_nItem = -1;
    // Splits into d and an empty piece, so seven items become nine.
    script.asText = {L"d%n"};
    Press(ID_LISTS_ITEM_ADD);
    ASSERT_EQ(9u, pColour->GetNumItems());
    EXPECT_EQ(L"d", std::wstring(pColour->GetItemText(7)));
    // An empty item may give a null pointer or an empty text; both are accepted here, since a
    // std::wstring must not be built from null.
    EXPECT_EQ(L"", std::wstring(pColour->GetItemText(8) ? pColour->GetItemText(8) : L""));
}

// One run of the removal test. The name becomes the end of the test's name, and the type picks
// which of the fixture's three attributes stores the values.
struct tsRemoveCase
{
    const char* sName;
    teType eType;
};

// The lists fixture is a plain test fixture, so the parameter comes in through WithParamInterface
// as a second base.
class ListItemRemoval : public tcListsPageTest, public ::testing::WithParamInterface<tsRemoveCase>
{
};

// Apple holds red and green, pear blue; green is removed.
TEST_P(ListItemRemoval, DropsTheIdFromStoredValuesAndMarksOnlyThoseEntries)
{
    const tsRemoveCase& c = GetParam();
    tcAttribute* pAttr = c.eType == ATTR_LIST ? pOne : c.eType == ATTR_LISTN ? pMany : pSorted;
    // A single-value attribute holds one id, so in that case apple has just green. The other two
    // types give it red and green, which shows that the remaining id survives.
    if (c.eType == ATTR_LIST)
    {
        pAppleSense->SetAttributeListID(pAttr, ID(1));
        pPearSense->SetAttributeListID(pAttr, ID(2));
    }
    else
    {
        pAppleSense->AddAttributeListID(pAttr, ID(0));
        pAppleSense->AddAttributeListID(pAttr, ID(1));
        pPearSense->AddAttributeListID(pAttr, ID(2));
    }
    tcLabelSet* pGerman = AddLabelSet(pColour, L"German");
    t.ClearChanged();
    const unsigned uGreen = ID(1);
    // The ids are read before the removal because ID looks an item up by position: once green is
    // gone, ID(1) would give blue's id.
    const unsigned uRed = ID(0), uBlue = ID(2);
    CLists* p = Open();
    tcPageScript script;
    Click(p->m_pListItems, 1);
    tcEventCount removed(Evt_ListItemRemoved);
    Press(ID_LISTS_ITEM_REMOVE);
    EXPECT_EQ(1, removed.n);
    EXPECT_EQ((std::vector<std::wstring>{L"red", L"blue"}), Texts(pColour));
    EXPECT_EQ((std::vector<std::wstring>{L"German:red", L"German:blue"}), Labels(pGerman));
    EXPECT_EQ((std::vector<std::wstring>{L"red", L"blue"}), Column(p->m_pListItems, 0));
    // The row index stays where it was, so the selection passes to blue, which moved up into row
    // 1.
    EXPECT_EQ(1, Selected(p->m_pListItems));
    if (c.eType == ATTR_LIST)
    {
        // Apple's one value was green and falls back to 0, the value for no item; pear's blue is
        // untouched.
        EXPECT_EQ(0u, pAppleSense->GetAttributeListID(pAttr));
        EXPECT_EQ(uBlue, pPearSense->GetAttributeListID(pAttr));
    }
    else
    {
        EXPECT_EQ((std::vector<unsigned>{uRed}), *pAppleSense->GetAttributeListN(pAttr));
        EXPECT_EQ((std::vector<unsigned>{uBlue}), *pPearSense->GetAttributeListN(pAttr));
    }
    EXPECT_TRUE(t.pApple->HasChanged());
    // Pear uses the same attribute but did not hold green. A removal that marked every entry with
    // a value from the list would fail here.
    EXPECT_FALSE(t.pPear->HasChanged());
    (void)uGreen;
}

// The last argument names the runs single, multiple and sorted in place of numbers. GoogleTest
// needs these names to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(ByListType, ListItemRemoval,
                         ::testing::Values(tsRemoveCase{"single", ATTR_LIST}, tsRemoveCase{"multiple", ATTR_LISTN},
                                           tsRemoveCase{"sorted", ATTR_LISTNS}),
                         [](const ::testing::TestParamInfo<tsRemoveCase>& info) { return info.param.sName; });

TEST_F(tcListsPage, RemovingTheLastItemSelectsTheNewLastRow)
{
    CLists* p = Open();
    tcPageScript script;
    // Row 2 is the last of three. After the removal there is no row 2 any more, so the selection
    // has to step back to row 1.
    Click(p->m_pListItems, 2);
    Press(ID_LISTS_ITEM_REMOVE);
    EXPECT_EQ((std::vector<std::wstring>{L"red", L"green"}), Column(p->m_pListItems, 0));
    EXPECT_EQ(1, Selected(p->m_pListItems));
    EXPECT_EQ(1, p->m_nItem);
}

TEST_F(tcListsPage, MovingAnItemReSortsStoredSortedValuesAndAnnouncesEachChangedEntryOnce)
{
    // Both hold red and green in list order; a third entry, already marked
    // changed, too. Moving green up puts it first in every sorted value.
    tcEntry* pPlum = t.NewEntry(L"plum");
    t.pLang->InsertEntries({pPlum});
    tcNode* pPlumSense = t.Add(pPlum, ID_SENSE);
    // The ids are stored as red, green, which is the list's order at this point, so the sorted
    // values are correct before the move.
    for (tcNode* pNode : {pAppleSense, pPearSense, pPlumSense})
    {
        pNode->AddAttributeListID(pSorted, ID(0));
        pNode->AddAttributeListID(pSorted, ID(1));
    }
    // The same pair in the unordered attribute serves as a control: moving the item must leave it
    // as it was stored.
    pAppleSense->AddAttributeListID(pMany, ID(0));
    pAppleSense->AddAttributeListID(pMany, ID(1));
    t.ClearChanged();
    // Has to follow ClearChanged, which would otherwise wipe plum's mark too. An entry marked
    // beforehand is what tells an announcement per change of state from one per rewritten value.
    pPlum->SetChanged(true, false);
    // Taken before the move for the same reason as in the removal test: afterwards ID(0) is green
    // and ID(1) is red.
    const unsigned uRed = ID(0), uGreen = ID(1);
    CLists* p = Open();
    Click(p->m_pListItems, 1);
    // Created after the entries are set up, so that neither inserting plum nor marking it is
    // counted.
    tcEventCount entries(Evt_EntryChanged);
    Press(ID_LISTS_ITEM_UP);
    EXPECT_EQ((std::vector<std::wstring>{L"green", L"red", L"blue"}), Texts(pColour));
    EXPECT_EQ(0, Selected(p->m_pListItems));
    for (tcNode* pNode : {pAppleSense, pPearSense, pPlumSense})
        EXPECT_EQ((std::vector<unsigned>{uGreen, uRed}), *pNode->GetAttributeListN(pSorted));
    // The unordered value keeps its order.
    EXPECT_EQ((std::vector<unsigned>{uRed, uGreen}), *pAppleSense->GetAttributeListN(pMany));
    // Three sorted values were rewritten, but plum was already marked, so two events are expected:
    // apple first, then pear. The assertion also guards the two index accesses that follow.
    ASSERT_EQ(2, entries.n);
    EXPECT_EQ(static_cast<void*>(t.pApple), entries.aArgs[0].second);
    EXPECT_EQ(static_cast<void*>(t.pPear), entries.aArgs[1].second);
    EXPECT_TRUE(t.pApple->HasChanged());

    // At the ends nothing moves.
    Press(ID_LISTS_ITEM_UP);
    // Green sits in row 0 after its move, which made the Up press above idle. Blue in row 2 is the
    // last item, so Down is idle as well, and the event count stays at 2.
    Click(p->m_pListItems, 2);
    Press(ID_LISTS_ITEM_DOWN);
    EXPECT_EQ((std::vector<std::wstring>{L"green", L"red", L"blue"}), Texts(pColour));
    EXPECT_EQ(2, entries.n);
}

TEST_F(tcListsPage, RenamingAnItemFiresTheRenameEventAndKeepsTheLabels)
{
    tcLabelSet* pGerman = AddLabelSet(pColour, L"German");
    CLists* p = Open();
    tcPageScript script;
    Click(p->m_pListItems, 1);
    tcEventCount renamed(Evt_ListItemRenamed);
    script.asText = {L"lime"};
    Press(ID_LISTS_ITEM_RENAME);
    ASSERT_EQ(1, renamed.n);
    // The event names the list in its first argument. The second carries the item's id packed into
    // a pointer by tIDArg, so it must not be followed as an address.
    EXPECT_EQ(static_cast<void*>(pColour), renamed.aArgs[0].first);
    EXPECT_EQ(tIDArg(static_cast<intptr_t>(ID(1))), renamed.aArgs[0].second);
    EXPECT_EQ(L"lime", p->m_pListItems->GetItemText(1, 0).ToStdWstring());
    // A label is a text of its own once it exists: renaming its item does not carry over to it.
    EXPECT_EQ(L"German:green", std::wstring(pGerman->GetLabelByIndex(1)));
    EXPECT_TRUE(t.doc.IsDirty());
}

namespace
{
// Sorts backwards, so that a test can tell which method sorted.
class tcBackwardSort : public tcSort
{
public:
    // The arguments are swapped to reverse the order, and the result is cut to -1, 0 or 1. For
    // blue and red, wcscmp compares red with blue and gives a positive number, so Cmp returns 1
    // and blue goes after red.
    int Cmp(const wchar_t* a, const wchar_t* b) override
    {
        const int n = std::wcscmp(b, a);
        return n < 0 ? -1 : n > 0 ? 1 : 0;
    }
};

// Picks the row of the sort-method chooser and presses OK.
void ChooseSortMethod(long nRow)
{
    // The row is captured by value because the driver is called later, when the dialog opens and
    // this function has already returned.
    tPromptSetDialogDriver([nRow](wxDialog* pDialog) {
        auto* pChooser = dynamic_cast<CDlgSelectSortMethod*>(pDialog);
        // The driver may be handed another kind of dialog; that one is left alone.
        if (!pChooser)
            return;
        // The row has to be selected before the dialog ends, since the selection is how the choice
        // reaches the code that opened the chooser.
        pChooser->m_pList->SetItemState(nRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        pChooser->EndModal(wxID_OK);
    });
}
}

TEST_F(tcListsPage, SortingUsesTheChosenMethodAndTheLabelsFollow)
{
    // The document's sort methods fill the chooser. The one added here appears in row 1, below the
    // method that row 0 stands for.
    tcSortMethod* pBackward = new tcSortMethod();
    pBackward->SetName(L"Backward");
    pBackward->SetSort(new tcBackwardSort());
    t.doc.AddSortMethod(pBackward);
    tcLabelSet* pGerman = AddLabelSet(pColour, L"German");
    CLists* p = Open();
    tcPageScript script;
    // Red, green, blue is already in backward order, so this sort changes nothing. That proves row
    // 1 was used, as the method in row 0 would give blue, green, red, and it shows that a sort
    // without effect neither fires the event nor marks the document.
    ChooseSortMethod(1);
    tcEventCount changed(Evt_ListChanged);
    Press(ID_LISTS_ITEM_SORT);
    EXPECT_EQ((std::vector<std::wstring>{L"red", L"green", L"blue"}), Texts(pColour));
    EXPECT_EQ(0, changed.n);
    EXPECT_FALSE(t.doc.IsDirty());

    ChooseSortMethod(0);
    Press(ID_LISTS_ITEM_SORT);
    EXPECT_EQ((std::vector<std::wstring>{L"blue", L"green", L"red"}), Texts(pColour));
    EXPECT_EQ((std::vector<std::wstring>{L"German:blue", L"German:green", L"German:red"}), Labels(pGerman));
    // The texts alone could match by a separate sort of the labels; comparing ids shows that each
    // label moved together with its item.
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(pColour->GetItemID(i), pGerman->GetLabelIDFromIndex(i));
    // One event over both presses: the first sort left the order as it was.
    EXPECT_EQ(1, changed.n);
    EXPECT_EQ(Texts(pColour), Column(p->m_pListItems, 0));
    EXPECT_EQ(0, Selected(p->m_pListItems));
    EXPECT_TRUE(t.doc.IsDirty());
}

TEST_F(tcListsPage, SortingEqualTextsKeepsThemTogether)
{
    tcDTD& dtd = *t.doc.GetDTD();
    tcAttrList* pList = new tcAttrList(L"Letters");
    pList->SetID(dtd.AssignListID());
    // The two items with the text b get different ids, so they are equal to the sort yet remain
    // separate items.
    for (const wchar_t* s : {L"b", L"a", L"b"})
        pList->AddListItem(static_cast<int>(dtd.AssignListID()), s, true);
    dtd.AddAttrListLoad(pList);
    CLists* p = Open();
    Click(p->m_pListLists, 1);
    tcPageScript script;
    ChooseSortMethod(0);
    Press(ID_LISTS_ITEM_SORT);
    // The comparison is by text, so the test does not fix which of the two b items comes first.
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"b"}), Texts(pList));
}

TEST_F(tcListsPage, BothCopyFormsPutTheItemsOnTheClipboard)
{
    tcDTD& dtd = *t.doc.GetDTD();
    tcAttrList* pList = new tcAttrList(L"Pair");
    pList->SetID(dtd.AssignListID());
    // The ids are fixed numbers here, not assigned ones, so that the clipboard text can be written
    // out in full below.
    pList->AddListItem(3, L"a", true);
    pList->AddListItem(5, L"b", true);
    dtd.AddAttrListLoad(pList);
    AddLabelSet(pList, L"x");
    CLists* p = Open();
    Click(p->m_pListLists, 1);
    Press(ID_LISTS_ITEM_COPY_IDS);
    // One line for each item: its text, a tab, its id and a line feed, which also ends the last
    // line. The plain form drops the tab and the id.
    EXPECT_EQ(L"a\t3\nb\t5\n", tCopyTextFromClipboard());
    Press(ID_LISTS_ITEM_COPY);
    EXPECT_EQ(L"a\nb\n", tCopyTextFromClipboard());
    // Clicking the list also selected its first label set, so the label command has a set to copy
    // without a further click.
    Press(ID_LISTS_LABEL_COPY);
    EXPECT_EQ(L"x:a\nx:b\n", tCopyTextFromClipboard());
}

// --- Label sets and labels ----------------------------------------------------------

TEST_F(tcListsPage, ANewLabelSetCopiesTheItemsAndRemovalTakesOnlyThatSet)
{
    tcLabelSet* pGerman = AddLabelSet(pColour, L"German");
    CLists* p = Open();
    tcPageScript script;
    script.asText = {L"French"};
    Press(ID_LISTS_LABELSET_ADD);
    ASSERT_EQ(2u, pColour->GetNumLabelSets());
    tcLabelSet* pFrench = pColour->GetLabelSet(1);
    EXPECT_EQ(L"French", std::wstring(pFrench->GetName()));
    // A new set takes the item texts as its labels and the item ids along with them, so it is
    // complete from the start.
    EXPECT_EQ(Texts(pColour), Labels(pFrench));
    EXPECT_EQ(ID(2), pFrench->GetLabelIDFromIndex(2));
    // The new set is selected at once, which is why the rename below applies to French without a
    // click.
    EXPECT_EQ(1, Selected(p->m_pListLabelSets));
    EXPECT_EQ(pFrench, p->GetSelectedLabelSet());

    script.asText = {L"Français"};
    Press(ID_LISTS_LABELSET_RENAME);
    EXPECT_EQ(L"Français", p->m_pListLabelSets->GetItemText(1).ToStdWstring());
    EXPECT_EQ(L"Labels (Colour : Français)", p->m_pHeadingLabels->GetLabel().ToStdWstring());

    // German has to be selected first, or the removal would take the set just renamed.
    Click(p->m_pListLabelSets, 0);
    Press(ID_LISTS_LABELSET_REMOVE);
    ASSERT_EQ(1u, pColour->GetNumLabelSets());
    // The labels tell which set is left: German's would read German:red and so on, while the
    // French ones still equal the item texts.
    EXPECT_EQ(Texts(pColour), Labels(pColour->GetLabelSet(0)));
    EXPECT_EQ(3u, pColour->GetNumItems());
    EXPECT_EQ(0, Selected(p->m_pListLabelSets));
    (void)pGerman;
}

TEST_F(tcListsPage, RenamingALabelChangesOnlyItsRowAndLeavesTheItem)
{
    tcLabelSet* pGerman = AddLabelSet(pColour, L"German");
    CLists* p = Open();
    tcPageScript script;
    // Label rows have a selection of their own, m_nLabel, apart from the one in the items list.
    Click(p->m_pListLabels, 2);
    ASSERT_EQ(2, p->m_nLabel);
    script.asText = {L"blau"};
    Press(ID_LISTS_LABEL_RENAME);
    EXPECT_EQ(L"blau", std::wstring(pGerman->GetLabelByIndex(2)));
    EXPECT_EQ(L"blau", p->m_pListLabels->GetItemText(2, 0).ToStdWstring());
    // Column 1 shows the item beside its label and must not follow the new label text.
    EXPECT_EQ(L"blue", p->m_pListLabels->GetItemText(2, 1).ToStdWstring());
    EXPECT_EQ(L"blue", std::wstring(pColour->GetItemText(2)));
    ASSERT_EQ(1u, script.asMessages.size());
    // The prompt quotes the label's old text, German:blue, and not the item's text.
    EXPECT_EQ(L"New text of the label German:blue:", script.asMessages[0]);
}

// One catalogue text and the result expected from it. Where the text is refused, the result comes
// from the built-in format, which with x gives Rename x:.
struct tsFormatCase
{
    const char* sName;
    const wchar_t* sTranslation;
    const wchar_t* sExpected;
};

// Uses no dialog or document, since the formatting is a free function that needs just the
// catalogue.
class ListsCatalogueFormat : public ::testing::TestWithParam<tsFormatCase>
{
};

// A translation is a format only when it has exactly one text conversion.
TEST_P(ListsCatalogueFormat, IsUsedOnlyWhenItsConversionsMatch)
{
    const tsFormatCase& c = GetParam();
    // The catalogue has to be loaded before the lookup below, so that the text kept for later is
    // the real one.
    qtest::LoadEnglishCatalogueOnce();
    const wchar_t* sOld = g_LocEngine.FindTranslation("DTD_LISTS_LABELS_RENAME_MSG");
    // The text is copied into a string because the pointer may not outlast the replacement of the
    // entry it points to.
    const std::wstring sKeep = sOld ? sOld : L"";
    g_LocEngine.SetLocString("DTD_LISTS_LABELS_RENAME_MSG", c.sTranslation);
    // Rename %s: is the fallback. Label %s, 100%% gives Label x, 100%, whereas Label %d would read
    // the text as a number and is passed over for Rename x:.
    EXPECT_EQ(c.sExpected, tListsFormatOneText("DTD_LISTS_LABELS_RENAME_MSG", L"Rename %s:", L"x"));
    // The catalogue is global to the program, so the old text goes back for the tests that run
    // afterwards.
    g_LocEngine.SetLocString("DTD_LISTS_LABELS_RENAME_MSG", sKeep.c_str());
}

// The doubled percent sign is an escape and does not count as a conversion. A wide %ls counts as a
// mismatch although it stands for text, and so does a lone percent sign at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListsCatalogueFormat,
    ::testing::Values(tsFormatCase{"one_text", L"Label %s, 100%%", L"Label x, 100%"},
                      tsFormatCase{"number", L"Label %d", L"Rename x:"},
                      tsFormatCase{"two_texts", L"%s and %s", L"Rename x:"},
                      tsFormatCase{"none", L"Label", L"Rename x:"},
                      tsFormatCase{"wide", L"Label %ls", L"Rename x:"},
                      tsFormatCase{"trailing_percent", L"Label %s %", L"Rename x:"}),
    [](const ::testing::TestParamInfo<tsFormatCase>& info) { return info.param.sName; });
}

namespace qdtd
{
TEST_F(tcListsPage, ItemsRemovedElsewhereTakeTheirRowsAndTheSelectionStaysOnItsItem)
{
    tcLabelSet* pGerman = AddLabelSet(pColour, L"German");
    tcDTD& dtd = *t.doc.GetDTD();
    tcAttrList* pOther = new tcAttrList(L"Other");
    pOther->SetID(dtd.AssignListID());
    pOther->AddListItem(static_cast<int>(dtd.AssignListID()), L"x", true);
    dtd.AddAttrListLoad(pOther);
    CLists* p = Open();
    // Blue is selected among the items and also among the labels, because the two selections are
    // tracked separately and both have to follow it.
    Click(p->m_pListItems, 2);
    Click(p->m_pListLabels, 2);
    const unsigned uBlue = ID(2);
    // Another list's events change no row.
    pOther->RemoveListItem(0);
    qtest::PumpEvents(5);
    EXPECT_EQ(3, p->m_pListItems->GetItemCount());
    EXPECT_EQ(2, p->m_nItem);
    // A row above the selected one goes: the selection stays on blue.
    pColour->RemoveListItem(0);
    qtest::PumpEvents(5);
    EXPECT_EQ((std::vector<std::wstring>{L"green", L"blue"}), Column(p->m_pListItems, 0));
    // ID(0) is read anew and is now green's id, while blue's was saved before its index changed
    // from 2 to 1.
    EXPECT_EQ((std::vector<unsigned>{ID(0), uBlue}), p->m_aItemRowIDs);
    EXPECT_EQ(1, Selected(p->m_pListItems));
    EXPECT_EQ(1, p->m_nItem);
    EXPECT_EQ((std::vector<std::wstring>{L"German:green", L"German:blue"}), Column(p->m_pListLabels, 0));
    EXPECT_EQ(1, p->m_nLabel);
    // The selected row itself goes: nothing is selected.
    pColour->RemoveListItem(1);
    qtest::PumpEvents(5);
    EXPECT_EQ(-1, p->m_nItem);
    EXPECT_EQ(-1, p->m_nLabel);
    EXPECT_EQ(-1, Selected(p->m_pListItems));
    // The set lost a label with each item, from three to one, although no command of the page was
    // used.
    EXPECT_EQ(1u, pGerman->GetNumLabels());
}
}

namespace qdtd
{
TEST_F(tcListsPage, ActivatingARowRenamesItsItemOrItsLabel)
{
    tcLabelSet* pGerman = AddLabelSet(pColour, L"German");
    CLists* p = Open();
    tcPageScript script;
    // Builds by hand the event that a double click or the Enter key would send. The row must be
    // set in m_itemIndex, as no real click has told the control which row is meant.
    auto activate = [&](wxListCtrl* pList, long nRow) {
        wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, pList->GetId());
        event.m_itemIndex = nRow;
        event.SetEventObject(pList);
        pList->GetEventHandler()->ProcessEvent(event);
        qtest::PumpEvents(5);
    };
    // The answers are used in order: navy for the item, marine for the label.
    script.asText = {L"navy", L"marine"};
    activate(p->m_pListItems, 2);
    EXPECT_EQ(L"navy", std::wstring(pColour->GetItemText(2)));
    EXPECT_EQ(L"navy", p->m_pListItems->GetItemText(2, 0).ToStdWstring());
    activate(p->m_pListLabels, 1);
    EXPECT_EQ(L"marine", std::wstring(pGerman->GetLabelByIndex(1)));
    EXPECT_EQ(L"marine", p->m_pListLabels->GetItemText(1, 0).ToStdWstring());
    EXPECT_EQ(L"green", std::wstring(pColour->GetItemText(1)));
}

TEST_F(tcListsPage, AListEventFromAnotherThreadIsShownOnceTheGuiThreadRuns)
{
    CLists* p = Open();
    tcDTD& dtd = *t.doc.GetDTD();
    tcAttrList* pSize = new tcAttrList(L"Size");
    pSize->SetID(dtd.AssignListID());
    // Adding the list this way does not update the open page, so the row can come only from the
    // event triggered below.
    dtd.AddAttrListLoad(pSize);
    // The lambda holds references to locals of the test; joining the thread before the test goes
    // on keeps them valid.
    std::thread worker([&]() { Evt_ListAdded.Trigger(&dtd, pSize); });
    worker.join();
    // The event has been fired, yet the row is missing. wxWidgets controls may be touched only on
    // the main thread, so the page has to defer the update until events are pumped there.
    EXPECT_EQ(1, p->m_pListLists->GetItemCount());
    // Polls with a time limit, so a lost event fails the test and does not hang it.
    EXPECT_TRUE(qtest::PumpUntil([&]() { return p->m_pListLists->GetItemCount() == 2; }, 5000));
    EXPECT_EQ((std::vector<std::wstring>{L"Colour", L"Size"}), Column(p->m_pListLists, 0));
}
}
