// Output orders: the default order from a schema, additions, removals and
// the stability of handed-out lists.
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Name, ID and text flag are set before AddElementLoad, so the DTD sees the finished element when
// it is added. Callers get a plain pointer for comparisons and don't delete it.
tcElement* NewElement(tcDTD& dtd, const wchar_t* sName, unsigned uID, bool bText = false)
{
    auto* p = new tcElement(&dtd);
    p->SetName(sName);
    p->SetID(uID);
    p->SetAllowPCDATA(bText);
    dtd.AddElementLoad(p);
    return p;
}

tcAttribute* NewAttribute(tcElement* pOwner, const wchar_t* sName, unsigned uID)
{
    auto* p = new tcAttribute(pOwner);
    p->SetName(sName);
    p->SetID(uID);
    pOwner->AddAttribute(p);
    return p;
}

// The kinds and targets of a list as text, e.g. "A1 A2 E:B E:C T".
std::wstring DescribeOrder(const tcElementOrderItems* pList)
{
    std::wstring s;
    for (unsigned i = 0; i < pList->GetNumOrderItems(); ++i)
    {
        const tcOrderItem* p = pList->GetOrderItem(i);
        if (!s.empty())
            s += L' ';
        // The casts below rest on GetType alone. A kind other than attribute or element reads as
        // "T", so a new item kind would pass for text in these expectations.
        switch (p->GetType())
        {
        case ORDER_ATTRIBUTE:
            s += static_cast<const tcOrderAttribute*>(p)->GetAttribute()->GetName();
            break;
        case ORDER_ELEMENT:
            s += L"E:";
            s += static_cast<const tcOrderElement*>(p)->GetElement()->GetName();
            break;
        default:
            s += L"T";
        }
        if (!p->IsVisible())
            s += L"(h)";
    }
    return s;
}

// The numbers in the tests come from here: element IDs 10 to 12, attribute IDs 20 and 21. E has
// attributes, text and both child types, while B and C have nothing. The order starts without
// lists; tests that want the default order call Init first.
class OrderTest : public ::testing::Test
{
protected:
    OrderTest()
    {
        E = NewElement(dtd, L"E", 10, true);
        B = NewElement(dtd, L"B", 11);
        C = NewElement(dtd, L"C", 12);
        A1 = NewAttribute(E, L"A1", 20);
        A2 = NewAttribute(E, L"A2", 21);
        E->AddChildElement(B, CHILD_ZEROORMORE, 0);
        E->AddChildElement(C, CHILD_ZEROORMORE, 0);
    }
    // Declared before order and so destroyed after it: the lists go while the element types they
    // point to still exist.
    tcDTD dtd;
    tcElement* E;
    tcElement* B;
    tcElement* C;
    tcAttribute* A1;
    tcAttribute* A2;
    tcOrder order;
};
}

TEST_F(OrderTest, InitListsAttributesThenChildrenThenTextPerElementInSchemaOrder)
{
    order.Init(&dtd);
    ASSERT_EQ(order.GetNumElements(), 3u);
    EXPECT_EQ(order.GetOrderElementByIndex(0)->GetElement(), E);
    EXPECT_EQ(DescribeOrder(order.GetOrderElementByIndex(0)), L"A1 A2 E:B E:C T");
    EXPECT_EQ(order.GetOrderElementByIndex(1)->GetElement(), B);
    // B has no attributes, children or text, yet it gets a list; the list is just empty.
    EXPECT_EQ(order.GetOrderElementByIndex(1)->GetNumOrderItems(), 0u);
    EXPECT_EQ(order.GetOrderElementByIndex(3), nullptr);
}

TEST_F(OrderTest, InitGivesTwoItemsForAChildTypeInTwoRelations)
{
    // Two relations between the same pair of types are not merged, so the same child type is
    // listed once per relation.
    B->AddChildElement(C, CHILD_ONE, 0);
    B->AddChildElement(C, CHILD_ZEROORMORE, 0);
    order.Init(&dtd);
    EXPECT_EQ(DescribeOrder(order.GetOrderElementByIndex(1)), L"E:C E:C");
}

TEST_F(OrderTest, ListLookUpsFindFirstMatchByID)
{
    order.Init(&dtd);
    tcElementOrderItems* p = order.GetOrderElement(E);
    // The positions follow from "A1 A2 E:B E:C T": attribute 21 is A2 at 1, element 12 is C at 3,
    // and the text item is at 4.
    EXPECT_EQ(p->FindIndexAttribute(21), 1);
    EXPECT_EQ(p->FindIndexElement(12), 3);
    EXPECT_EQ(p->FindIndexPCDATA(), 4);
    EXPECT_EQ(p->GetElementItem(11), p->GetOrderItem(2));
    EXPECT_EQ(p->FindIndexAttribute(99), -1);
    EXPECT_EQ(p->FindIndexElement(99), -1);
    EXPECT_EQ(p->GetElementItem(99), nullptr);
    EXPECT_EQ(p->GetOrderItem(5), nullptr);
    p->SwopItems(0, 4);
    EXPECT_EQ(DescribeOrder(p), L"T A2 E:B E:C A1");
    // Four is the last valid index, so 7 changes nothing; the next call removes the text item that
    // the swap brought to the front.
    p->RemoveOrderItem(7);
    p->RemoveOrderItem(0);
    EXPECT_EQ(DescribeOrder(p), L"A2 E:B E:C A1");
}

TEST_F(OrderTest, ChildItemsAreAddedTwiceAndRemovedByOccurrence)
{
    // Init was not called, so the first addition also creates E's list. Child items are appended
    // without a search for an existing one, which is how B gets in three times.
    order.AddElementOrderChild(E, B, true);
    order.AddElementOrderChild(E, C, true);
    order.AddElementOrderChild(E, B, false);
    order.AddElementOrderChild(E, B, true);
    ASSERT_EQ(order.GetNumElements(), 1u);
    EXPECT_EQ(DescribeOrder(order.GetOrderElement(E)), L"E:B E:C E:B(h) E:B");

    // Occurrences count from 1. B stands at positions 0, 2 and 3, so number 2 is the hidden item
    // at position 2, and the "(h)" disappears.
    order.RemoveElementOrderChild(E, B, 2);
    EXPECT_EQ(DescribeOrder(order.GetOrderElement(E)), L"E:B E:C E:B");
    order.RemoveElementOrderChild(E, B, 5); // fewer than five: nothing
    EXPECT_EQ(DescribeOrder(order.GetOrderElement(E)), L"E:B E:C E:B");
    // Zero removes the first occurrence, at position 0.
    order.RemoveElementOrderChild(E, B, 0);
    EXPECT_EQ(DescribeOrder(order.GetOrderElement(E)), L"E:C E:B");
    order.AddElementOrderChild(E, B, true);
    // Minus one removes all occurrences: both B items go and C stays.
    order.RemoveElementOrderChild(E, B, -1);
    EXPECT_EQ(DescribeOrder(order.GetOrderElement(E)), L"E:C");
    order.RemoveElementOrderChild(B, C, -1); // B has no list: nothing
    EXPECT_EQ(order.GetNumElements(), 1u);
}

TEST_F(OrderTest, ExistingAttributeItemTakesNewVisibilityExistingTextItemKeepsIt)
{
    order.Init(&dtd);
    // Unlike a child, an attribute that is already listed is not appended again: the existing item
    // comes back with the visibility passed in.
    tcOrderAttribute* pA = order.AddElementOrderAttribute(E, A2, false);
    EXPECT_EQ(pA, order.GetOrderElement(E)->GetOrderItem(1));
    EXPECT_FALSE(pA->IsVisible());

    tcOrderPCDATA* pT = order.AddElementOrderPCDATA(E, true);
    pT->SetVisible(false);
    EXPECT_EQ(order.AddElementOrderPCDATA(E, true), pT);
    EXPECT_FALSE(pT->IsVisible());
    EXPECT_EQ(order.GetOrderElement(E)->GetNumOrderItems(), 5u);

    // A missing list is created holding just the new item.
    tcOrderPCDATA* pBT = order.AddElementOrderPCDATA(B, false);
    // Init already gave B an empty list, so the text item goes into that one and no fourth list
    // appears.
    EXPECT_EQ(order.GetOrderElementByIndex(3), nullptr);
    EXPECT_EQ(DescribeOrder(order.GetOrderElement(B)), L"T(h)");
    EXPECT_EQ(order.GetOrderElement(B)->GetOrderItem(0), pBT);
    EXPECT_EQ(order.AddElementOrderPCDATA(nullptr, true), nullptr);
}

TEST_F(OrderTest, GetOrderElementAppendsAnEmptyListOnceAndLogsOnce)
{
    testing::internal::CaptureStdout();
    tcElementOrderItems* p = order.GetOrderElement(C);
    tcElementOrderItems* q = order.GetOrderElement(C);
    const std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(p, q);
    EXPECT_EQ(order.GetNumElements(), 1u);
    const std::string sLine = "tcOrder::GetOrderElement(C): Adding new tcElementOrderItems";
    const size_t n = sOut.find(sLine);
    EXPECT_NE(n, std::string::npos);
    // Starting one character past the first hit finds a second copy of the line, which would mean
    // that the second call had added a list too.
    EXPECT_EQ(sOut.find(sLine, n + 1), std::string::npos);
    EXPECT_EQ(order.GetOrderElement(nullptr), nullptr);
    EXPECT_EQ(order.GetNumElements(), 1u);
}

TEST_F(OrderTest, RemoveElementCompletelyDropsItsItemsEverywhereAndItsList)
{
    // With this relation B is listed under both E and C, so its removal has to go through more
    // than one list.
    C->AddChildElement(B, CHILD_ONE, 0);
    order.Init(&dtd);
    order.RemoveElementCompletely(B);
    ASSERT_EQ(order.GetNumElements(), 2u);
    EXPECT_EQ(DescribeOrder(order.GetOrderElement(E)), L"A1 A2 E:C T");
    EXPECT_EQ(order.GetOrderElementByIndex(1)->GetElement(), C);
    EXPECT_EQ(order.GetOrderElementByIndex(1)->GetNumOrderItems(), 0u);
}

TEST_F(OrderTest, RemoveAttributeCompletelyRemovesOnlyTheFirstItem)
{
    order.Init(&dtd);
    // AddOrderItem appends without checking for an existing item, which gives the list "A1 A2 E:B
    // E:C T A1" with A1 at both ends.
    order.GetOrderElement(E)->AddOrderItem(new tcOrderAttribute(A1));
    order.RemoveAttributeCompletely(A1);
    EXPECT_EQ(DescribeOrder(order.GetOrderElement(E)), L"A2 E:B E:C T A1");
    order.RemoveElementOrderPCDATA(E);
    EXPECT_EQ(DescribeOrder(order.GetOrderElement(E)), L"A2 E:B E:C A1");
    order.RemoveElementOrderPCDATA(E);
    EXPECT_EQ(order.GetOrderElement(E)->GetNumOrderItems(), 4u);
}

TEST_F(OrderTest, DestroyEmptiesAndTheOrderStaysUsable)
{
    order.Init(&dtd);
    order.RemoveOrderElement(0);
    EXPECT_EQ(order.GetOrderElementByIndex(0)->GetElement(), B);
    order.Destroy();
    EXPECT_EQ(order.GetNumElements(), 0u);
    // Three lists and not more: Init after Destroy starts from nothing.
    order.Init(&dtd);
    EXPECT_EQ(order.GetNumElements(), 3u);
}

TEST_F(OrderTest, HandedOutListsStayValidWhileTheOrderGrowsPastThousands)
{
    // The pointer is taken before the growth and compared after it, so lists must not move in
    // memory when the order makes room for more.
    tcElementOrderItems* pFirst = order.GetOrderElement(E);
    order.AddElementOrderChild(E, B, false);
    tcDTD other;
    for (unsigned i = 0; i < 5000; ++i)
        order.AddElementOrderPCDATA(NewElement(other, L"X", 100 + i), true);
    EXPECT_EQ(order.GetNumElements(), 5001u);
    EXPECT_EQ(pFirst, order.GetOrderElement(E));
    EXPECT_EQ(pFirst->GetElement(), E);
    EXPECT_EQ(DescribeOrder(pFirst), L"E:B(h)");
}
