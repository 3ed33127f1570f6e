/*
 * Checks who owns what in a tree of filter items, and how node type descriptors are set up and
 * turned into text. A category built with a parent hangs itself below it, conditions are added by
 * AddChild, and deleting an item deletes everything beneath it. The filter a condition points to
 * is not part of that and stays with its creator. Counting subclasses make the deletions visible
 * through one global counter.
 */
#include "FilterTestSupport.h"

#include "filters/vkTreeItem.h"
#include "foundation/vkLocalisation.h"

#include <gtest/gtest.h>

namespace
{
// Shared by both counting types, so a test has to set it to zero before it builds its tree.
int g_nDestroyed = 0;

struct tcCountedCategory : tcTreeItem_Category
{
    using tcTreeItem_Category::tcTreeItem_Category;
    // The override compiles only because the base destructor is virtual. Deleting children through
    // base pointers depends on that.
    ~tcCountedCategory() override { ++g_nDestroyed; }
};

struct tcCountedCondition : tcTreeItem_FilterCondition
{
    ~tcCountedCondition() override { ++g_nDestroyed; }
};
}

TEST(TreeItem, DeletingTheRootDeletesTheSubtreeButNotTheFilters)
{
    g_nDestroyed = 0;
    // Lives on the stack and is shared by both conditions, so a tree that deleted its filters
    // would destroy it wrongly, and twice.
    qfilter::tcStubFilter filter(true);
    auto* pRoot = new tcCountedCategory(nullptr, L"Root", 0);
    auto* pHas = new tcCountedCategory(pRoot, L"Has/is element:", 0);
    auto* pNot = new tcCountedCategory(pRoot, L"Is-not-element:", 1);
    for (tcTreeItem* pUnder : {static_cast<tcTreeItem*>(pHas), static_cast<tcTreeItem*>(pNot)})
    {
        auto* pCond = new tcCountedCondition;
        pCond->Init(7, &filter);
        pUnder->AddChild(pCond);
    }
    // The pointer need not be kept: the constructor attaches the new category to pNot, and the
    // root's deletion reaches it from there.
    new tcCountedCategory(pNot, L"deeper", 0);
    pHas->AddChild(nullptr);

    ASSERT_EQ(pRoot->m_apChildren.size(), 2u);
    EXPECT_EQ(pRoot->GetChild(0), pHas);
    EXPECT_EQ(pRoot->GetChild(1), pNot);
    EXPECT_EQ(pNot->m_uValue, 1u);
    EXPECT_EQ(pNot->m_sName, L"Is-not-element:");
    delete pRoot;
    // The root, two categories, two conditions and the deeper category make 6.
    EXPECT_EQ(g_nDestroyed, 6);
    EXPECT_TRUE(filter.Pass(nullptr, nullptr));
}

TEST(TreeItem, ChildLookUpAndKinds)
{
    tcTreeItem_Category root(nullptr, L"Root", 0);
    EXPECT_EQ(root.GetChild(0), nullptr);
    auto* pCond = new tcTreeItem_FilterCondition;
    root.AddChild(pCond);
    EXPECT_EQ(root.GetChild(0), pCond);
    EXPECT_EQ(root.GetChild(1), nullptr);
    // The largest index must give null like one just past the end, so no arithmetic on the index
    // may wrap around.
    EXPECT_EQ(root.GetChild(~0u), nullptr);

    EXPECT_EQ(root.GetItemType(), 0);
    EXPECT_EQ(pCond->GetItemType(), 1);
    EXPECT_EQ(pCond->m_nConditionID, -1);
    EXPECT_EQ(pCond->m_pFilter, nullptr);
    // Declared after root and therefore destroyed before it. The condition still points at f when
    // root deletes it, which works only while its destructor leaves the filter alone.
    tcFilter f;
    pCond->Init(3, &f);
    EXPECT_EQ(pCond->m_nConditionID, 3);
    EXPECT_EQ(pCond->m_pFilter, &f);

    // A category without a parent is a root of its own.
    tcTreeItem_Category loose(nullptr, L"Lists:", 0);
    EXPECT_EQ(root.m_apChildren.size(), 1u);
    loose.Init(L"User filters:");
    EXPECT_EQ(loose.m_sName, L"User filters:");
    EXPECT_TRUE(loose.m_apChildren.empty());
}

TEST(NodeTypeDescriptor, DisplayTexts)
{
    qfilter::tcFilterFixture f;
    tcElement* pSense = f.pSense1->GetElement();
    tcElement* pEntry = f.pEntry->GetElement();
    // Takes the expected text from the same translations as the code, so the cases hold in any
    // language. A missing translation could match on both sides as "[]", which the last check of
    // this test rules out.
    auto Bracketed = [](const char* sKey) {
        return std::wstring(L"[") + g_LocEngine.FindTranslation(sKey) + L"]";
    };
    // An element's name wins even when the type is -1. Without an element, -1 gives a dash and 0
    // gives an empty text.
    const std::tuple<int, tcElement*, std::wstring> aCases[] = {
        {-1, nullptr, L"-"},
        {13, nullptr, Bracketed("TEXTNODE")},
        {14, nullptr, Bracketed("ErrorNode")},
        {15, nullptr, Bracketed("CDATA")},
        {0, pSense, L"Sense"},
        {0, nullptr, L""},
        {4, pEntry, L"Entry"},
        {-1, pSense, L"Sense"},
    };
    for (const auto& c : aCases)
    {
        tcNodeTypeDescriptor d;
        d.m_nType = std::get<0>(c);
        d.m_pElement = std::get<1>(c);
        EXPECT_EQ(tNodeTypeDescriptorAsString(d), std::get<2>(c)) << d.m_nType;
        EXPECT_EQ(tNodeTypeDescriptorAsString(d.m_nType, d.m_pElement), std::get<2>(c));
    }
    EXPECT_NE(Bracketed("TEXTNODE"), L"[]");
}

TEST(NodeTypeDescriptor, InitFromElementTakesTheElementsClass)
{
    qfilter::tcFilterFixture f;
    tcNodeTypeDescriptor d;
    // Starts from another type, to show that a null element resets it to 0 and does not leave it
    // alone.
    d.m_nType = 13;
    d.InitFromElement(nullptr);
    EXPECT_EQ(d.m_nType, 0);
    EXPECT_EQ(d.m_pElement, nullptr);

    d.InitFromElement(f.pSense1->GetElement());
    EXPECT_EQ(d.m_nType, 0);
    EXPECT_EQ(d.m_pElement, f.pSense1->GetElement());

    tcNodeTypeDescriptor e;
    e.InitFromElement(f.pEntry->GetElement());
    EXPECT_EQ(e.m_nType, NODE_ENTRY);
    EXPECT_NE(d, e);
    tcNodeTypeDescriptor g;
    g.InitFromElement(f.pSense2->GetElement());
    // Two different Sense nodes give equal descriptors, because a descriptor holds the type and
    // element, not the node.
    EXPECT_EQ(d, g);
}
