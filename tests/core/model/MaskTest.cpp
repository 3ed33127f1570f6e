// Visibility masks follow the deletion of their lists and list items.
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkEvent.h"
#include "model/vkElement.h"
#include "model/vkMask.h"
#include "model/vkMasking.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"
#include "model/vkStyle.h"

#include "../../support/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using qnode::NewList;

namespace
{
// Fills the mask's fields directly, without checking that the list has these items. The tests pass
// the result to AddMask and never delete it.
tcMask* NewMask(tcAttrList* pList, std::vector<int32_t> aItems)
{
    auto* p = new tcMask;
    p->m_pList = pList;
    p->m_aItems = std::move(aItems);
    return p;
}
}

TEST(Masks, DeletingAListRemovesEveryMaskOfItAndKeepsTheRestInOrder)
{
    tcDTD dtd;
    tcAttrList* L = NewList(dtd, L"L", {1, 2});
    tcAttrList* M = NewList(dtd, L"M", {3});
    tcMasks masks;
    tcMask* m1 = NewMask(M, {3});
    // A mask without a list belongs to no deleted list, so it has to survive.
    tcMask* m2 = NewMask(nullptr, {});
    masks.AddMask(NewMask(L, {1}));
    masks.AddMask(m1);
    masks.AddMask(NewMask(L, {2}));
    masks.AddMask(m2);
    // The masks stand as L, M, L, none. Removing both L masks leaves M, none; having them apart
    // shows that the removal goes on after the first match and keeps the order.
    dtd.DeleteList(L);
    ASSERT_EQ(masks.GetNumMasks(), 2u);
    EXPECT_EQ(masks.GetMask(0), m1);
    EXPECT_EQ(masks.GetMask(1), m2);
    EXPECT_EQ(masks.GetMask(2), nullptr);
}

TEST(Masks, RemovingAnItemDropsOneOccurrenceFromMasksOfThatListOnly)
{
    tcDTD dtd;
    tcAttrList* L = NewList(dtd, L"L", {7, 8, 7});
    tcAttrList* M = NewList(dtd, L"M", {7});
    tcMasks masks;
    tcMask* pL = NewMask(L, {7, 8, 7});
    tcMask* pM = NewMask(M, {7});
    masks.AddMask(pL);
    masks.AddMask(pM);
    // Position 0 holds ID 7, which the mask {7, 8, 7} has twice. Just the first occurrence goes,
    // leaving {8, 7}. The mask on M also has a 7 but belongs to another list and stays whole.
    L->RemoveListItem(0); // item 7
    EXPECT_EQ(pL->m_aItems, (std::vector<int32_t>{8, 7}));
    EXPECT_EQ(pM->m_aItems, std::vector<int32_t>{7});
    L->RemoveListItem(1); // the other item 7
    EXPECT_EQ(pL->m_aItems, std::vector<int32_t>{8});
    L->RemoveListItem(0); // item 8
    EXPECT_TRUE(pL->m_aItems.empty());
    EXPECT_EQ(masks.GetNumMasks(), 2u); // an empty mask stays
}

TEST(Masks, DestroyedStyleSetNoLongerFollowsTheSchema)
{
    tcDTD dtd;
    tcAttrList* L = NewList(dtd, L"L", {1});
    auto pSet = std::make_unique<tcStyles>(L"S");
    pSet->GetMasks()->AddMask(NewMask(L, {1}));
    // The counts are taken while the set is alive and compared as differences, so handlers
    // registered elsewhere don't matter.
    const unsigned nItemHandlers = Evt_ListItemRemoved.GetNumHandlers();
    const unsigned nListHandlers = Evt_ListToBeRemoved.GetNumHandlers();
    pSet.reset();
    EXPECT_EQ(Evt_ListItemRemoved.GetNumHandlers(), nItemHandlers - 1);
    EXPECT_EQ(Evt_ListToBeRemoved.GetNumHandlers(), nListHandlers - 1);
    L->RemoveListItem(0);
    dtd.DeleteList(L); // would touch freed masks if still registered
}

TEST(Masks, DestroyEmptiesButKeepsFollowing)
{
    tcDTD dtd;
    tcAttrList* L = NewList(dtd, L"L", {1, 2});
    tcMasks masks;
    masks.AddMask(NewMask(L, {1}));
    // Destroy drops the masks but leaves the object registered for the schema's events, so a mask
    // added later still loses item 2 below.
    masks.Destroy();
    EXPECT_EQ(masks.GetNumMasks(), 0u);
    tcMask* p = NewMask(L, {2});
    masks.AddMask(p);
    L->RemoveListItem(1);
    EXPECT_TRUE(p->m_aItems.empty());
}

namespace
{
// The schema is declared before the node and the styles. Members are destroyed in reverse order,
// so both go while the element type and lists they refer to still exist.
struct tsMaskedTree
{
    tsMaskedTree()
    {
        pLabels = NewList(dtd, L"Labels", {1, 2, 3});
        pOther = NewList(dtd, L"Other", {1, 2});
        pSense = new tcElement(&dtd);
        pSense->SetName(L"Sense");
        pSense->SetID(5);
        dtd.AddElementLoad(pSense);
        pSingle = new tcAttribute(pSense);
        pSingle->SetType(ATTR_LIST);
        pSingle->SetList(pLabels);
        pSense->AddAttribute(pSingle);
        pMulti = new tcAttribute(pSense);
        pMulti->SetType(ATTR_LISTN);
        pMulti->SetList(pLabels);
        pSense->AddAttribute(pMulti);
        // Comes last, when the type already has both attributes, so that the node is set up with a
        // place for each.
        node.SetElement(pSense, true);
    }
    tcDTD dtd;
    tcAttrList* pLabels;
    tcAttrList* pOther;
    tcElement* pSense;
    tcAttribute* pSingle;
    tcAttribute* pMulti;
    tcElementNode node;
    tcStyles styles{L"S"};
};
}

TEST(Masks, NodeIsMaskedWhenItsListValueSelectsAMaskedItem)
{
    tsMaskedTree t;
    // A null node counts as masked, while a null style set masks nothing.
    EXPECT_TRUE(tIsMasked(nullptr, &t.styles));
    EXPECT_FALSE(tIsMasked(&t.node, nullptr));
    EXPECT_FALSE(tIsMasked(&t.node, &t.styles)); // no masks

    // Shares the IDs 1 and 2 with Labels, so comparing item IDs without comparing lists would mask
    // the node wrongly.
    t.styles.GetMasks()->AddMask(NewMask(t.pOther, {1, 2})); // another list: never masks
    t.styles.GetMasks()->AddMask(NewMask(t.pLabels, {2}));
    t.node.SetAttributeListID(t.pSingle, 1);
    EXPECT_FALSE(tIsMasked(&t.node, &t.styles));
    t.node.SetAttributeListID(t.pSingle, 2);
    EXPECT_TRUE(tIsMasked(&t.node, &t.styles));

    // Item 3 is in no mask, which leaves the multi-value attribute as the one that decides.
    t.node.SetAttributeListID(t.pSingle, 3);
    t.node.AddAttributeListID(t.pMulti, 1);
    EXPECT_FALSE(tIsMasked(&t.node, &t.styles));
    // The attribute now holds {1, 2}, and one masked item among its values is enough.
    t.node.AddAttributeListID(t.pMulti, 2);
    EXPECT_TRUE(tIsMasked(&t.node, &t.styles));

    tcText text;
    EXPECT_FALSE(tIsMasked(&text, &t.styles));
}
