// The tagged nodes of one entry tree: the order in which the user tagged
// them, and a node set that forgets a node as soon as it leaves the document.
#pragma once

#include <memory>
#include <vector>

class tcNode;
class tcNodeSet;

// tcTagSet holds the tagged nodes of one tree. A node is tagged exactly when
// the node set exists and holds it; the list is the tagging order and may
// keep pointers of removed nodes until Compact, which it never follows.
class tcTagSet
{
public:
    tcTagSet();
    ~tcTagSet();
    tcTagSet(const tcTagSet&) = delete;
    tcTagSet& operator=(const tcTagSet&) = delete;

    // Tags the node (once however often); false only for null.
    bool Add(tcNode* pNode);
    // Untags the node; true for any node but null, tagged or not.
    bool Remove(tcNode* pNode);
    // Drops removed and repeated nodes from the list, keeping the order.
    void Compact();

    // Whether the node is tagged.
    bool IsTagged(tcNode* pNode) const;
    // Forgets every tag: empties the list and deletes the node set.
    void Clear();

    // Tagged nodes in tagging order; only those still tagged count.
    std::vector<tcNode*> m_apNodes;
    // Null until the first Add.
    std::unique_ptr<tcNodeSet> m_pNodeSet;
};
