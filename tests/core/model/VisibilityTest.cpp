// Masks and output-order switches decide which nodes and attributes a style
// set shows.
#include "model/vkAttrList.h"
#include "model/vkMask.h"
#include "model/vkMasking.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"

#include "../../support/DocTestSupport.h"

#include <gtest/gtest.h>

using namespace qdoc;
using namespace qnode;

namespace
{
// An entry with three senses, each labelled (single list) and tagged
// (multi list); the second sense holds a TE and a text.
struct tcVisibilityDoc : tcTestDoc
{
    // The constructor fills these pointers, and the tests use them as shortcuts into one tree:
    // language, entry, three senses, with te and text below aSense[1].
    tcLanguage* s = nullptr;
    tcEntry* e = nullptr;
    tcNode* aSense[3] = {};
    tcNode* te = nullptr;
    tcText* text = nullptr;
    tcElement* pEntryT = nullptr;
    tcElement* pSenseT = nullptr;
    tcElement* pTET = nullptr;
    // Both sense attributes draw on pLabels, so one mask can match through either of them. No
    // attribute uses pOther, which makes it the list that must match nothing.
    tcAttrList* pLabels = nullptr;
    tcAttrList* pOther = nullptr;
    tcAttribute* pLabel = nullptr;
    tcAttribute* pTags = nullptr;
    tcStyles styles{L"set"};

    tcVisibilityDoc()
    {
        tcDTD& dtd = *doc.GetDTD();
        pEntryT = dtd.GetElementByID(4);
        pSenseT = dtd.GetElementByID(5);
        pTET = dtd.GetElementByID(8);
        // The second sense gets a text below, and the order test looks for the PCDATA item of this
        // element type.
        pSenseT->SetAllowPCDATA(true);
        pLabels = List(dtd, L"Labels");
        pOther = List(dtd, L"Other");
        pLabel = AddAttr(pSenseT, 20, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, pLabels, L"label");
        pTags = AddAttr(pSenseT, 21, ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, pLabels, L"tags");
        pRoot->CreateMonolingual(L"D", L"L", 0, L"", L"");
        s = pRoot->GetLanguage(0);
        e = Entry(L"e");
        s->AddChildLast(e);
        // The loop variable is a reference to the array slot, so the assignment fills aSense while
        // the sense is attached to the entry.
        for (tcNode*& p : aSense)
        {
            p = doc.AllocateElementByID(5, true, false);
            e->AddChildLast(p);
        }
        te = doc.AllocateElementByID(8, true, false);
        aSense[1]->AddChildLast(te);
        text = new tcText(L"t", 1);
        aSense[1]->AddChildLast(text);
    }
    // Builds a list with items 1, 2 and 3 and hands it to the DTD. The ID has to be set before the
    // list is loaded; nothing here deletes the list afterwards.
    static tcAttrList* List(tcDTD& dtd, const wchar_t* sName)
    {
        auto* p = new tcAttrList(sName);
        p->SetID(dtd.AssignListID());
        for (int n : {1, 2, 3})
            p->AddListItem(n, L"item", true);
        dtd.AddAttrListLoad(p);
        return p;
    }
    // Adds one more mask to the style set. Earlier masks stay in force until Destroy is called, so
    // a test that wants a single mask has to clear the others first.
    void Mask(tcAttrList* pList, std::vector<int32_t> aItems)
    {
        auto* m = new tcMask;
        m->m_pList = pList;
        m->m_aItems = std::move(aItems);
        styles.GetMasks()->AddMask(m);
    }
};
}

// Sense 0 carries label 2, sense 2 carries tag 3, and sense 1 carries nothing. A node is masked
// when one of its list attributes holds an item of a mask on the same list. With items 1, 3, 2
// sense 0 matches through 2 and sense 2 through 3, so the items need not be sorted.
TEST(Visibility, MaskTable)
{
    tcVisibilityDoc f;
    f.aSense[0]->SetAttributeListID(f.pLabel, 2);
    f.aSense[2]->AddAttributeListID(f.pTags, 3);
    const struct
    {
        tcAttrList* pList;
        std::vector<int32_t> aItems;
        bool b0, b1, b2;
    } aCases[] = {
        {nullptr, {}, false, false, false},
        {f.pLabels, {2}, true, false, false},        // single list
        {f.pLabels, {3}, false, false, true},        // multi list
        {f.pLabels, {1, 3, 2}, true, false, true},
        {f.pOther, {1, 2, 3}, false, false, false},  // a list the nodes do not use
    };
    for (const auto& c : aCases)
    {
        // Each row must stand alone; without this the masks of earlier rows would go on hiding
        // senses.
        f.styles.GetMasks()->Destroy();
        if (c.pList)
            f.Mask(c.pList, c.aItems);
        EXPECT_EQ(tIsMasked(f.aSense[0], &f.styles), c.b0);
        EXPECT_EQ(tIsMasked(f.aSense[1], &f.styles), c.b1);
        EXPECT_EQ(tIsMasked(f.aSense[2], &f.styles), c.b2);
    }
    // The two null cases differ: a missing node counts as masked, while a missing style set masks
    // nothing.
    EXPECT_TRUE(tIsMasked(nullptr, &f.styles));
    EXPECT_FALSE(tIsMasked(f.aSense[0], nullptr));
    f.styles.GetMasks()->Destroy();
    f.Mask(f.pLabels, {0});
    EXPECT_FALSE(tIsMasked(f.text, &f.styles)); // text is never masked
}

TEST(Visibility, MaskedSenseHidesEverythingBelowIt)
{
    tcVisibilityDoc f;
    f.styles.GetOrder()->Init(f.doc.GetDTD()); // every item shown
    f.aSense[1]->SetAttributeListID(f.pLabel, 1);
    // Sense 1 has its label by now but no mask exists yet, so the changes below come from the mask
    // alone.
    EXPECT_TRUE(tIsVisible(f.te, &f.styles, false));
    f.Mask(f.pLabels, {1});
    EXPECT_FALSE(tIsVisible(f.aSense[1], &f.styles, false));
    EXPECT_FALSE(tIsVisible(f.te, &f.styles, false));
    EXPECT_FALSE(tIsVisible(f.text, &f.styles, false));
    // With true as last argument the ancestors are not looked at; with false a masked ancestor
    // hides the node as well.
    EXPECT_TRUE(tIsVisible(f.te, &f.styles, true)); // the node alone passes
    // Hiding works downwards only: the language above the masked sense stays visible.
    EXPECT_TRUE(tIsVisible(f.s, &f.styles, false));
    EXPECT_FALSE(tIsVisible(nullptr, &f.styles, false));
    EXPECT_FALSE(tIsVisible(f.te, nullptr, false));
}

TEST(Visibility, ElementTypeWithoutItemListShowsAllItsChildren)
{
    tcVisibilityDoc f;
    tcOrder* pOrder = f.styles.GetOrder();
    // The order has not been initialised from the DTD here. The visibility query itself adds an
    // item list, so asking about a node can change the style set's order.
    const unsigned uLists = pOrder->GetNumElements();
    EXPECT_TRUE(tIsVisible(f.te, &f.styles, false));
    EXPECT_GT(pOrder->GetNumElements(), uLists); // the look-up made one
}

TEST(Visibility, OrderSwitchesHideNodesAndText)
{
    tcVisibilityDoc f;
    tcOrder* pOrder = f.styles.GetOrder();
    pOrder->Init(f.doc.GetDTD());
    // Visibility is kept per parent type: this is the switch for element 5 inside the entry type,
    // so it acts on all three senses at once.
    tcOrderItem* pSenseItem = pOrder->GetOrderElement(f.pEntryT)->GetElementItem(5);
    ASSERT_NE(pSenseItem, nullptr);
    pSenseItem->SetVisible(false);
    EXPECT_FALSE(tIsVisible(f.aSense[0], &f.styles, false));
    EXPECT_TRUE(tIsVisible(f.te, &f.styles, true)); // a shown node under a hidden parent
    EXPECT_FALSE(tIsVisible(f.te, &f.styles, false));
    pSenseItem->SetVisible(true);
    EXPECT_TRUE(tIsVisible(f.te, &f.styles, false));
    EXPECT_TRUE(tIsVisible(f.text, &f.styles, false));
    tcElementOrderItems* pSenseList = pOrder->GetOrderElement(f.pSenseT);
    // Text has no element type of its own, so its switch is the PCDATA item in the list of the
    // parent's type. A negative index means there is none, hence the check before it is cast to
    // unsigned.
    const int nText = pSenseList->FindIndexPCDATA();
    ASSERT_GE(nText, 0);
    pSenseList->GetOrderItem(static_cast<unsigned>(nText))->SetVisible(false);
    EXPECT_FALSE(tIsVisible(f.text, &f.styles, false));
    // The TE is in the same sense as the hidden text and has its own switch, so it stays visible.
    EXPECT_TRUE(tIsVisible(f.te, &f.styles, false));
    // A detached tree shows nothing but sections and dictionary nodes.
    tcNode* loose = f.doc.AllocateElementByID(5, true, false);
    // The same pair of element types as aSense[1] and te, with the same switches. Only the missing
    // link to a language makes the answer differ.
    tcNode* child = f.doc.AllocateElementByID(8, true, false);
    loose->AddChildLast(child);
    EXPECT_FALSE(tIsVisible(child, &f.styles, false));
    // Only the top node is deleted here, since the child was handed to it.
    delete loose;
}

TEST(Visibility, AttributesShownBySetAndOnNode)
{
    tcVisibilityDoc f;
    tcOrder* pOrder = f.styles.GetOrder();
    // An empty item list: not shown, in both forms.
    pOrder->GetOrderElement(f.pSenseT);
    EXPECT_FALSE(tIsAttributeVisible(f.pLabel, &f.styles));
    EXPECT_FALSE(tIsAttributeVisible(f.aSense[0], f.pLabel, &f.styles, false));
    EXPECT_FALSE(tHasVisibleAttributes(f.aSense[0], &f.styles));
    // The last argument is the visible flag: the label is listed as shown, the tags are listed but
    // hidden. Being in the list is therefore not enough.
    pOrder->AddElementOrderAttribute(f.pSenseT, f.pLabel, true);
    pOrder->AddElementOrderAttribute(f.pSenseT, f.pTags, false);
    EXPECT_TRUE(tIsAttributeVisible(f.pLabel, &f.styles));
    EXPECT_FALSE(tIsAttributeVisible(f.pTags, &f.styles));
    // Sense 0 has no label value at this point, so the answer does not depend on the attribute
    // being filled.
    EXPECT_TRUE(tIsAttributeVisible(f.aSense[0], f.pLabel, &f.styles, false));
    EXPECT_FALSE(tIsAttributeVisible(f.aSense[0], f.pTags, &f.styles, false));
    // One shown attribute is enough, although the tags are hidden.
    EXPECT_TRUE(tHasVisibleAttributes(f.aSense[0], &f.styles));
    // Without a style set the two forms disagree: the attribute alone counts as visible, the
    // attribute on a node does not.
    EXPECT_TRUE(tIsAttributeVisible(f.pLabel, nullptr));
    EXPECT_FALSE(tIsAttributeVisible(nullptr, &f.styles));
    EXPECT_FALSE(tIsAttributeVisible(f.aSense[0], f.pLabel, nullptr, false));
    // A masked node shows no attribute.
    f.aSense[0]->SetAttributeListID(f.pLabel, 2);
    f.Mask(f.pLabels, {2});
    EXPECT_FALSE(tIsAttributeVisible(f.aSense[0], f.pLabel, &f.styles, false));
}

// Only the middle sense is masked. Searches for visible or unmasked siblings have to step over it
// from both sides, and searches for masked ones have to stop at it.
TEST(Visibility, SiblingSearches)
{
    tcVisibilityDoc f;
    f.aSense[1]->SetAttributeListID(f.pLabel, 1);
    f.Mask(f.pLabels, {1});
    EXPECT_EQ(tGetPreviousVisibleSibling(f.aSense[0], &f.styles), nullptr);
    EXPECT_EQ(tGetPreviousVisibleSibling(f.aSense[2], &f.styles), f.aSense[0]);
    EXPECT_EQ(tGetNextVisibleSibling(f.aSense[0], &f.styles), f.aSense[2]);
    EXPECT_EQ(tGetNextMaskedSibling(f.aSense[0], &f.styles), f.aSense[1]);
    EXPECT_EQ(tGetPreviousMaskedSibling(f.aSense[2], &f.styles), f.aSense[1]);
    // The search begins beside the given node, so a masked node does not find itself.
    EXPECT_EQ(tGetPreviousMaskedSibling(f.aSense[1], &f.styles), nullptr);
    EXPECT_EQ(tGetNextUnmaskedSibling(f.aSense[0], &f.styles), f.aSense[2]);
    EXPECT_EQ(tGetPreviousUnmaskedSibling(f.aSense[2], &f.styles), f.aSense[0]);
    EXPECT_EQ(tGetNextUnmaskedSibling(f.aSense[2], &f.styles), nullptr);
    // A missing node or a missing style set ends the search with null.
    EXPECT_EQ(tGetNextVisibleSibling(nullptr, &f.styles), nullptr);
    EXPECT_EQ(tGetPreviousMaskedSibling(f.aSense[2], nullptr), nullptr);
}
