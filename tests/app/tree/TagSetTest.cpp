/*
 * Checks how a tag set keeps order and membership as nodes are tagged, untagged and deleted.
 * m_apNodes holds the tagging order, while IsTagged decides whether a node still counts. After a
 * deletion the two can disagree until Compact runs, so code walking the list filters it as Tagged
 * does.
 */
#include "vkTreeFixture.h"

#include "model/vkNodeSet.h"
#include "tree/vkTagSet.h"

#include <vector>

using namespace qtree;

namespace
{
// The tagged nodes in order, as the move commands walk them.
std::vector<tcNode*> Tagged(const tcTagSet& tags)
{
    std::vector<tcNode*> a;
    for (tcNode* p : tags.m_apNodes)
        if (tags.IsTagged(p))
            a.push_back(p);
    return a;
}
}

TEST(TagSet, KeepsTaggingOrderAcrossRemovals)
{
    tcTreeDoc t;
    tcNode* a = t.Add(t.pEntry, ID_NOTE);
    tcNode* b = t.Add(t.pEntry, ID_NOTE);
    tcNode* c = t.Add(t.pEntry, ID_NOTE);
    tcTagSet tags;
    EXPECT_TRUE(tags.Add(a));
    // Tagging twice succeeds without adding a second slot.
    EXPECT_TRUE(tags.Add(a));
    EXPECT_EQ(std::vector<tcNode*>({a}), tags.m_apNodes);
    tags.Add(b);
    tags.Add(c);
    EXPECT_TRUE(tags.Remove(b));
    EXPECT_FALSE(tags.IsTagged(b));
    EXPECT_EQ(std::vector<tcNode*>({a, c}), Tagged(tags));
    tags.Add(b);
    // A node tagged again goes to the end instead of regaining its old place between a and c.
    EXPECT_EQ(std::vector<tcNode*>({a, c, b}), Tagged(tags));
    // Untagging a node never tagged changes nothing and still succeeds.
    tcNode* d = t.Add(t.pEntry, ID_NOTE);
    EXPECT_TRUE(tags.Remove(d));
    EXPECT_EQ(std::vector<tcNode*>({a, c, b}), tags.m_apNodes);
    EXPECT_FALSE(tags.Add(nullptr));
    EXPECT_FALSE(tags.Remove(nullptr));
    EXPECT_EQ(3u, tags.m_apNodes.size());
}

TEST(TagSet, DeletedNodesAndChildrenOfDeletedParentsLeaveOnCompact)
{
    tcTreeDoc t;
    tcNode* a = t.Add(t.pEntry, ID_NOTE);
    tcNode* pParent = t.Add(t.pEntry, ID_SENSE);
    tcNode* pChild = t.Add(pParent, ID_NOTE);
    tcNode* b = t.Add(t.pEntry, ID_NOTE);
    tcNode* c = t.Add(t.pEntry, ID_NOTE);
    tcTagSet tags;
    for (tcNode* p : {a, pChild, b, c})
        tags.Add(p);
    // Deleting commands take the node out of its tree, then destroy it.
    b->RemoveNode();
    delete b;
    EXPECT_FALSE(tags.IsTagged(b));
    pParent->RemoveNode();
    delete pParent;
    EXPECT_FALSE(tags.IsTagged(pChild));
    // The slots of b and pChild remain, although neither is tagged any more; Compact then cuts the
    // list from four to two.
    EXPECT_EQ(4u, tags.m_apNodes.size());
    tags.Compact();
    EXPECT_EQ(std::vector<tcNode*>({a, c}), tags.m_apNodes);
}

TEST(TagSet, CompactOnAnUnusedSetMakesNoNodeSet)
{
    tcTagSet tags;
    tags.Compact();
    EXPECT_TRUE(tags.m_apNodes.empty());
    // Compact must not allocate the node set when nothing was ever tagged.
    EXPECT_EQ(nullptr, tags.m_pNodeSet);
}
