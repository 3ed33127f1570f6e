// The Masks page inside the real dialog, in both modes: masks on existing
// and new lists through the list chooser, deleting, ticking items, style-set
// switches, and what the model's visibility test makes of the ticks.
#include "vkListsFixture.h"

#include "model/vkMask.h"
#include "model/vkMasking.h"

#include <wx/button.h>
#include <wx/checklst.h>

namespace qdtd
{
namespace
{
// Builds on the lists fixture for its document, the list Colour and the dialog. The helpers send
// events straight to the page's handlers, so the tests need no real mouse input.
class tcMasksPage : public tcListsPageTest
{
protected:
    // Returns null if the dialog has no Masks page. The mode is handed on to Open; in mode 1 the
    // dialog has no Lists page.
    CMasks* OpenMasks(int nMode = 0)
    {
        Open(nMode);
        CMasks* p = pDlg->m_pMasks;
        if (p)
        {
            // The page is looked up by its pointer, since its tab index need not be the same in
            // both modes.
            for (size_t i = 0; i < pDlg->m_pNotebook->GetPageCount(); ++i)
                if (pDlg->m_pNotebook->GetPage(i) == p)
                    pDlg->m_pNotebook->SetSelection(i);
            qtest::PumpEvents(20);
        }
        return p;
    }
    void PressMasks(int nID)
    {
        // The event goes to the page and not through the button, so it arrives even while the
        // button is disabled. The delete test relies on this.
        wxCommandEvent event(wxEVT_BUTTON, nID);
        pDlg->m_pMasks->GetEventHandler()->ProcessEvent(event);
        qtest::PumpEvents(5);
    }
    // A click on the check box of the row.
    void Tick(unsigned nRow, bool bTicked)
    {
        wxCheckListBox* pItems = pDlg->m_pMasks->m_pCheckListItems;
        // Check changes the box without sending an event, so the event that a user's click would
        // cause is sent by hand afterwards.
        pItems->Check(nRow, bTicked);
        wxCommandEvent event(wxEVT_CHECKLISTBOX, ID_MASKS_ITEMS);
        event.SetInt(static_cast<int>(nRow));
        event.SetEventObject(pItems);
        pItems->GetEventHandler()->ProcessEvent(event);
        qtest::PumpEvents(5);
    }
    // Answers the list chooser with the row (0: a new list).
    void ChooseList(long nRow)
    {
        // Row 0 makes a new list, so the DTD's lists start at row 1: ChooseList(1) picks Colour,
        // ChooseList(2) the list after it.
        tPromptSetDialogDriver([nRow](wxDialog* pDialog) {
            auto* pChooser = dynamic_cast<CDlgSelectList*>(pDialog);
            if (!pChooser)
                return;
            pChooser->m_pList->SetItemState(nRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            pChooser->EndModal(wxID_OK);
        });
    }
    // Masks belong to a style set; nSet is the set's index in the document, which must exist.
    tcMasks* Masks(int nSet) { return t.doc.GetStyleSet(nSet)->GetMasks(); }
    static std::vector<std::wstring> Rows(wxListCtrl* pList) { return Column(pList, 0); }
    static std::vector<bool> Ticks(wxCheckListBox* pItems)
    {
        std::vector<bool> ab;
        for (unsigned i = 0; i < pItems->GetCount(); ++i)
            ab.push_back(pItems->IsChecked(i));
        return ab;
    }
};
}

TEST_F(tcMasksPage, AStyleSetWithoutMasksShowsNothingToEdit)
{
    CMasks* p = OpenMasks();
    ASSERT_NE(nullptr, p);
    EXPECT_EQ((std::vector<std::wstring>{L"Styles"}), Rows(p->m_pListStyleSets));
    EXPECT_EQ(0, Selected(p->m_pListStyleSets));
    EXPECT_EQ(0, p->m_pListMasks->GetItemCount());
    // Delete needs a selected mask, whereas Add needs just a style set and is enabled here.
    EXPECT_FALSE(p->m_pButtonDel->IsEnabled());
    EXPECT_TRUE(p->m_pButtonAdd->IsEnabled());
    EXPECT_FALSE(p->m_pCheckListItems->IsEnabled());
    EXPECT_EQ(0u, p->m_pCheckListItems->GetCount());
}

TEST_F(tcMasksPage, ANewListTakesTheNextIdAndItsMaskRowShowsOnce)
{
    CMasks* p = OpenMasks();
    tcPageScript script;
    const unsigned uNext = t.doc.GetDTD()->GetNextListID();
    // Two dialogs follow one press: the chooser, answered with row 0, and then the name prompt,
    // answered with Status.
    ChooseList(0);
    script.asText = {L"Status"};
    PressMasks(ID_MASKS_ADD);
    tcAttrList* pStatus = t.doc.GetDTD()->FindListByID(uNext);
    ASSERT_NE(nullptr, pStatus);
    EXPECT_EQ(L"Status", std::wstring(pStatus->GetName()));
    // The counter moved by exactly one, so the mask itself used up no id.
    EXPECT_EQ(uNext + 1, t.doc.GetDTD()->GetNextListID());
    ASSERT_EQ(1u, Masks(0)->GetNumMasks());
    EXPECT_EQ(pStatus, Masks(0)->GetMask(0)->m_pList);
    // A new mask holds no item ids, which is the state with nothing ticked.
    EXPECT_TRUE(Masks(0)->GetMask(0)->m_aItems.empty());
    EXPECT_EQ((std::vector<std::wstring>{L"Status"}), Rows(p->m_pListMasks));
    EXPECT_EQ(0, Selected(p->m_pListMasks));
    EXPECT_EQ(0, p->m_nCurMask);
    EXPECT_TRUE(p->m_pButtonDel->IsEnabled());
    EXPECT_TRUE(t.doc.IsDirty());
    // The Lists page saw the new list as well.
    EXPECT_EQ(2, pDlg->m_pLists->m_pListLists->GetItemCount());

    // A cancelled name prompt makes neither list nor mask.
    ChooseList(0);
    // The first press used up the only answer, so this name prompt finds none and counts as
    // cancelled.
    PressMasks(ID_MASKS_ADD);
    EXPECT_EQ(2u, t.doc.GetDTD()->GetNumLists());
    EXPECT_EQ(1u, Masks(0)->GetNumMasks());
}

TEST_F(tcMasksPage, TwoMasksOnOneListEachHaveTheirRowAndTicks)
{
    CMasks* p = OpenMasks();
    tcPageScript script;
    // Row 1 is Colour both times; a list that already has a mask can be chosen again.
    ChooseList(1);
    PressMasks(ID_MASKS_ADD);
    ChooseList(1);
    PressMasks(ID_MASKS_ADD);
    ASSERT_EQ(2u, Masks(0)->GetNumMasks());
    EXPECT_EQ((std::vector<std::wstring>{L"Colour", L"Colour"}), Rows(p->m_pListMasks));
    EXPECT_EQ(1, p->m_nCurMask);
    EXPECT_EQ((std::vector<bool>{false, false, false}), Ticks(p->m_pCheckListItems));
    Tick(2, true);
    // The mask stores the item's id, not the row number 2, and only the selected mask receives it.
    EXPECT_EQ((std::vector<int32_t>{static_cast<int32_t>(ID(2))}), Masks(0)->GetMask(1)->m_aItems);
    EXPECT_TRUE(Masks(0)->GetMask(0)->m_aItems.empty());
    // Going back and forth refills the boxes from each mask, so a tick left over from the other
    // mask would show up here.
    Click(p->m_pListMasks, 0);
    EXPECT_EQ((std::vector<bool>{false, false, false}), Ticks(p->m_pCheckListItems));
    Click(p->m_pListMasks, 1);
    EXPECT_EQ((std::vector<bool>{false, false, true}), Ticks(p->m_pCheckListItems));
    ListsScreenshot("dtd_masks_page.png");
}

TEST_F(tcMasksPage, TicksReachTheVisibilityTestAndAreAnnouncedEveryTime)
{
    // Apple holds green and pear blue, so ticking row 1 must mask apple alone.
    pAppleSense->SetAttributeListID(pOne, ID(1));
    pPearSense->SetAttributeListID(pOne, ID(2));
    CMasks* p = OpenMasks();
    tcPageScript script;
    ChooseList(1);
    PressMasks(ID_MASKS_ADD);
    tcStyles* pStyles = t.doc.GetStyleSet(0);
    // A mask without ticked items hides nothing.
    EXPECT_FALSE(tIsMasked(pAppleSense, pStyles));
    tcEventCount masks(Evt_MasksChanged);
    Tick(1, true);
    EXPECT_TRUE(tIsMasked(pAppleSense, pStyles));
    EXPECT_FALSE(tIsMasked(pPearSense, pStyles));
    // Ticking what the mask holds adds nothing; unticking what it lacks
    // removes nothing; both are announced.
    Tick(1, true);
    EXPECT_EQ(1u, Masks(0)->GetMask(0)->m_aItems.size());
    Tick(0, false);
    EXPECT_EQ(1u, Masks(0)->GetMask(0)->m_aItems.size());
    Tick(1, false);
    EXPECT_TRUE(Masks(0)->GetMask(0)->m_aItems.empty());
    EXPECT_FALSE(tIsMasked(pAppleSense, pStyles));
    // Four calls of Tick give four events, although two of them left the mask as it was.
    EXPECT_EQ(4, masks.n);
    (void)p;
}

TEST_F(tcMasksPage, AfterADeleteDeleteStaysDisabledUntilAnotherRowIsChosen)
{
    CMasks* p = OpenMasks();
    tcPageScript script;
    ChooseList(1);
    PressMasks(ID_MASKS_ADD);
    ChooseList(1);
    PressMasks(ID_MASKS_ADD);
    // Answers the confirmation with No first; both masks stay.
    script.bYes = false;
    PressMasks(ID_MASKS_DELETE);
    EXPECT_EQ(2u, Masks(0)->GetNumMasks());
    script.bYes = true;
    PressMasks(ID_MASKS_DELETE);
    EXPECT_EQ(1u, Masks(0)->GetNumMasks());
    EXPECT_EQ(1, p->m_pListMasks->GetItemCount());
    // One row remains in the list, but it is not selected in place of the deleted one. The -1
    // keeps the next press from acting on it.
    EXPECT_EQ(-1, p->m_nCurMask);
    EXPECT_FALSE(p->m_pButtonDel->IsEnabled());
    EXPECT_FALSE(p->m_pCheckListItems->IsEnabled());
    EXPECT_EQ(0u, p->m_pCheckListItems->GetCount());
    // A second press cannot take the mask the user did not choose.
    PressMasks(ID_MASKS_DELETE);
    EXPECT_EQ(1u, Masks(0)->GetNumMasks());
    // One box for the No and one for the Yes: the third press ended before it asked anything.
    EXPECT_EQ(2u, script.asBoxes.size());
}

TEST_F(tcMasksPage, AListDeletedOnTheListsPageTakesItsMasksAlong)
{
    tcDTD& dtd = *t.doc.GetDTD();
    tcAttrList* pSize = new tcAttrList(L"Size");
    pSize->SetID(dtd.AssignListID());
    pSize->AddListItem(static_cast<int>(dtd.AssignListID()), L"small", true);
    dtd.AddAttrListLoad(pSize);
    CMasks* p = OpenMasks();
    tcPageScript script;
    // Row 1 of the chooser is Colour and row 2 is Size, giving one mask on each list.
    ChooseList(1);
    PressMasks(ID_MASKS_ADD);
    ChooseList(2);
    PressMasks(ID_MASKS_ADD);
    EXPECT_EQ((std::vector<std::wstring>{L"Colour", L"Size"}), Rows(p->m_pListMasks));
    // Remove Colour on the Lists page.
    Click(pDlg->m_pLists->m_pListLists, 0);
    // Sent to the Lists page by hand, because PressMasks addresses the Masks page. The script's
    // default answer lets the removal go ahead.
    wxCommandEvent event(wxEVT_BUTTON, ID_LISTS_LIST_REMOVE);
    pDlg->m_pLists->GetEventHandler()->ProcessEvent(event);
    qtest::PumpEvents(5);
    ASSERT_EQ(1u, Masks(0)->GetNumMasks());
    EXPECT_EQ(pSize, Masks(0)->GetMask(0)->m_pList);
    EXPECT_EQ((std::vector<std::wstring>{L"Size"}), Rows(p->m_pListMasks));
    // Unlike after a delete on this page, the refill selects the first mask left, and its one
    // item, small, is shown.
    EXPECT_EQ(0, p->m_nCurMask);
    EXPECT_EQ(1u, p->m_pCheckListItems->GetCount());
}

TEST_F(tcMasksPage, RenamingAnItemRefillsTheMasksAndSelectsTheFirst)
{
    CMasks* p = OpenMasks();
    tcPageScript script;
    ChooseList(1);
    PressMasks(ID_MASKS_ADD);
    ChooseList(1);
    PressMasks(ID_MASKS_ADD);
    // The second mask is selected before the rename, so the 0 checked afterwards is a real change.
    EXPECT_EQ(1, p->m_nCurMask);
    pColour->RenameListItem(0, L"crimson");
    qtest::PumpEvents(5);
    EXPECT_EQ(0, p->m_nCurMask);
    EXPECT_EQ(L"crimson", p->m_pCheckListItems->GetString(0).ToStdWstring());
}

TEST_F(tcMasksPage, SwitchingStyleSetsShowsThatSetsMasksAndStyleSetEventsReturnToTheCurrentOne)
{
    t.doc.AddStyleSet(new tcStyles(L"Print"));
    tcMask* pMask = new tcMask();
    pMask->m_pList = pColour;
    pMask->m_aItems = {static_cast<int32_t>(ID(0))};
    // The mask is in the model before the dialog opens, with red ticked, so the page has to read
    // it and does not create it.
    Masks(1)->AddMask(pMask);
    CMasks* p = OpenMasks(1);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(nullptr, pDlg->m_pLists);
    EXPECT_EQ((std::vector<std::wstring>{L"Styles", L"Print"}), Rows(p->m_pListStyleSets));
    // The page opens on the first set, Styles, which has no masks, even though Print has one.
    EXPECT_EQ(0, p->m_pListMasks->GetItemCount());
    Click(p->m_pListStyleSets, 1);
    EXPECT_EQ(1, p->m_nCurStyleSet);
    EXPECT_EQ((std::vector<std::wstring>{L"Colour"}), Rows(p->m_pListMasks));
    EXPECT_EQ((std::vector<bool>{true, false, false}), Ticks(p->m_pCheckListItems));
    // The document's own current set is not changed by the page.
    EXPECT_EQ(0, t.doc.GetCurrentStyleSet());
    // The rename takes place in the model. Its event makes the page reload the sets and return to
    // the document's current one, index 0, so Print's mask is no longer shown.
    t.doc.GetStyleSet(1)->RenameStyleSet(L"Paper");
    qtest::PumpEvents(5);
    EXPECT_EQ(0, p->m_nCurStyleSet);
    EXPECT_EQ((std::vector<std::wstring>{L"Styles", L"Paper"}), Rows(p->m_pListStyleSets));
    EXPECT_EQ(0, p->m_pListMasks->GetItemCount());
}

TEST_F(tcMasksPage, WithoutStyleSetsAddDoesNothing)
{
    // Index 0 is deleted each time because the remaining sets move down.
    while (t.doc.GetNumStyleSets() > 0)
        t.doc.DeleteStyleSet(0);
    t.doc.SetCurrentStyleSet(-1);
    CMasks* p = OpenMasks();
    tcPageScript script;
    ChooseList(1);
    // The chooser is set to pick Colour, so a page that opened it and went on would show up as a
    // mask row below.
    PressMasks(ID_MASKS_ADD);
    EXPECT_EQ(0, p->m_pListStyleSets->GetItemCount());
    EXPECT_EQ(0, p->m_pListMasks->GetItemCount());
    EXPECT_FALSE(p->m_pCheckListItems->IsEnabled());
    EXPECT_EQ(1u, t.doc.GetDTD()->GetNumLists());
}
}
