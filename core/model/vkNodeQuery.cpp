// Node queries and traversals: counting, picking the n-th, visiting and
// collecting nodes among the children or in the subtree. Empty child places
// (left by SetChildAt) are skipped everywhere.
#include "model/vkNode.h"

#include <cstdint>

namespace
{
// Tests of the three ways of selecting nodes.
struct tsByElement
{
    unsigned int uID;
    // The child and traversal form: a node without type counts as ID 0.
    bool operator()(const tcNode* p) const { return p->GetElementTypeID() == uID; }
};
struct tsByElementStrict
{
    unsigned int uID;
    // The subtree-count form: a node without type never matches.
    bool operator()(const tcNode* p) const { return p->GetElement() && p->GetElementTypeID() == uID; }
};
struct tsByClassType
{
    int nClass;
    bool operator()(const tcNode* p) const { return p->GetClassType() == nClass; }
};
struct tsByClassKind
{
    int nClass;
    bool operator()(const tcNode* p) const { return p->IsKindOfClass(nClass); }
};
struct tsAny
{
    bool operator()(const tcNode*) const { return true; }
};

// Looks at direct children only and stops at the first match; the node itself is not tested.
template <typename Match>
bool tHaveChildren(const tcNode* pNode, Match match)
{
    for (const tcNode* p : pNode->GetChildren())
        if (p && match(p))
            return true;
    return false;
}

template <typename Match>
int tCountChildren(const tcNode* pNode, Match match)
{
    int n = 0;
    for (const tcNode* p : pNode->GetChildren())
        if (p && match(p))
            ++n;
    return n;
}

// n counts from 0 among the matching children. With n = 1 and matching children A and B, A reads 1
// and lowers it to 0, then B reads 0 and is returned. The order of the tests matters: n is lowered
// only for a child that is present and matches.
template <typename Match>
tcNode* tNthChild(const tcNode* pNode, int n, Match match)
{
    // A negative n finds nothing here, whereas tNthInSubtree treats it like 0.
    if (n < 0)
        return nullptr;
    for (tcNode* p : pNode->GetChildren())
        if (p && match(p) && n-- == 0)
            return p;
    return nullptr;
}

// Pre-order search that tests the start node too, so the HasDescendants methods built on it also
// answer true for a match on the node they are called on.
template <typename Match>
bool tHasInSubtree(const tcNode* pNode, Match match)
{
    if (match(pNode))
        return true;
    for (const tcNode* p : pNode->GetChildren())
        if (p && tHasInSubtree(p, match))
            return true;
    return false;
}

// The start node is counted as well when it matches; a caller that wants only the nodes below has
// to take it off, as GetNumDescendants does.
template <typename Match>
int tCountInSubtree(const tcNode* pNode, Match match)
{
    int n = match(pNode) ? 1 : 0;
    for (const tcNode* p : pNode->GetChildren())
        if (p)
            n += tCountInSubtree(p, match);
    return n;
}

// The counter is read at each match and then decreased; the match at which
// it read 0 or less is the result.
template <typename Match>
tcNode* tNthInSubtree(tcNode* pNode, int& nCounter, Match match)
{
    // The counter is a reference shared by the whole recursion, so matches passed in one branch
    // still count in the next. Starting at 2, the first three matches read 2, 1 and 0, and the
    // third is returned. The decrement must stay behind match(), or nodes of other types would use
    // up the count.
    if (match(pNode) && nCounter-- <= 0)
        return pNode;
    for (size_t i = 0; i < pNode->GetNumChildren(); ++i)
        if (tcNode* p = pNode->GetChildren()[i])
            if (tcNode* pFound = tNthInSubtree(p, nCounter, match))
                return pFound;
    return nullptr;
}

// Counts up instead of down: the counter is raised at a special node and then compared, so n = 1
// gives the first special node in pre-order, the start node included, and n = 2 the second.
// nCounter must be shared by reference and start at 0.
tcNode* tNthSpecial(tcNode* pNode, const std::vector<tcAttributeDesc>& aDesc, int n, int& nCounter)
{
    if (pNode->IsSpecialType(aDesc))
        ++nCounter;
    if (nCounter == n)
        return pNode;
    for (size_t i = 0; i < pNode->GetNumChildren(); ++i)
        if (tcNode* p = pNode->GetChildren()[i])
            if (tcNode* pFound = tNthSpecial(p, aDesc, n, nCounter))
                return pFound;
    return nullptr;
}

// Pre-order visit of the matching nodes. The number of children is read
// again after each child, so a visitor may append children.
template <typename Match, typename Visit>
bool tVisit(tcNode* pNode, Match match, Visit visit)
{
    // A node that does not match is not shown to the visitor, but its children are still walked.
    // False from the visitor passes up through each level and ends the whole walk, not just this
    // branch.
    if (match(pNode) && !visit(pNode))
        return false;
    for (size_t i = 0; i < pNode->GetNumChildren(); ++i)
        if (tcNode* p = pNode->GetChildren()[i])
            if (!tVisit(p, match, visit))
                return false;
    return true;
}

// Appends in pre-order and leaves what aOut already holds. The visitor always returns true, so the
// walk is never cut short and the result is always true.
template <typename Match>
bool tCollect(tcNode* pNode, Match match, std::vector<tcNode*>& aOut)
{
    return tVisit(pNode, match, [&](tcNode* p) {
        aOut.push_back(p);
        return true;
    });
}
}

bool tcNode::HaveChildrenOfElementType(unsigned int uID) const
{
    return tHaveChildren(this, tsByElement{uID});
}

bool tcNode::HaveChildrenOfClassType(int nClass) const
{
    return tHaveChildren(this, tsByClassType{nClass});
}

bool tcNode::HaveChildrenOfClassKind(int nClass) const
{
    return tHaveChildren(this, tsByClassKind{nClass});
}

int tcNode::GetNumChildrenOfElementType(unsigned int uID) const
{
    return tCountChildren(this, tsByElement{uID});
}

int tcNode::GetNumChildrenOfClassType(int nClass) const
{
    return tCountChildren(this, tsByClassType{nClass});
}

int tcNode::GetNumChildrenOfClassKind(int nClass) const
{
    return tCountChildren(this, tsByClassKind{nClass});
}

tcNode* tcNode::GetNthChildOfElementType(unsigned int uID, int n) const
{
    return tNthChild(this, n, tsByElement{uID});
}

tcNode* tcNode::GetNthChildOfClassType(int nClass, int n) const
{
    return tNthChild(this, n, tsByClassType{nClass});
}

tcNode* tcNode::GetNthChildOfClassKind(int nClass, int n) const
{
    return tNthChild(this, n, tsByClassKind{nClass});
}

tcNode* tcNode::FindNodeOfClassType(int nClass) const
{
    // Despite the general name, only direct children are searched; the first match is returned, or
    // null.
    return tNthChild(this, 0, tsByClassType{nClass});
}

bool tcNode::HasDescendantsOfElementType(unsigned int uID) const
{
    // A node without type answers at once, without looking further down.
    if (!GetElement())
        return false;
    if (GetElement()->GetID() == uID)
        return true;
    // The recursion applies the stop above at each level, so a match below a node without type is
    // not seen here, although GetNumDescendantsOfElementType does count it.
    for (const tcNode* p : GetChildren())
        if (p && p->HasDescendantsOfElementType(uID))
            return true;
    return false;
}

bool tcNode::HasDescendantsOfClassType(int nClass) const
{
    return tHasInSubtree(this, tsByClassType{nClass});
}

bool tcNode::HasDescendantsOfClassKind(int nClass) const
{
    return tHasInSubtree(this, tsByClassKind{nClass});
}

int tcNode::GetNumDescendantsOfElementType(unsigned int uID) const
{
    return tCountInSubtree(this, tsByElementStrict{uID});
}

int tcNode::GetNumDescendantsOfClassType(int nClass) const
{
    return tCountInSubtree(this, tsByClassType{nClass});
}

int tcNode::GetNumDescendantsOfClassKind(int nClass) const
{
    return tCountInSubtree(this, tsByClassKind{nClass});
}

int tcNode::GetNumDescendants() const
{
    // tsAny matches the start node too, hence the 1 taken off: a node with two childless children
    // counts 3 and gives 2.
    return tCountInSubtree(this, tsAny{}) - 1;
}

tcNode* tcNode::GetNthDescendantOfElementType(unsigned int uID, int n)
{
    // n is this method's own copy and serves directly as the running counter. 0 or less gives the
    // first match, which can be this node itself.
    return tNthInSubtree(this, n, tsByElementStrict{uID});
}

tcNode* tcNode::GetNthDescendantOfClassType(int nClass, int n)
{
    return tNthInSubtree(this, n, tsByClassType{nClass});
}

tcNode* tcNode::GetNthDescendantOfClassKind(int nClass, int n)
{
    return tNthInSubtree(this, n, tsByClassKind{nClass});
}

tcNode* tcNode::GetNthDescendantOfSpecialType(const std::vector<tcAttributeDesc>& aDesc, int n)
{
    int nCounter = 0;
    return tNthSpecial(this, aDesc, n, nCounter);
}

tcNode* tcNode::GetNthDescendant(int n)
{
    if (GetNumChildren() == 0)
        return nullptr;
    // Without this, n = -1 would start the counter at 0 and the node itself would be returned.
    if (n < 0)
        n = 0;
    // The counter starts one higher: the node itself is the first in
    // pre-order and is not below itself.
    int nCounter = n + 1;
    // For n = 0 the counter starts at 1: this node reads 1, and the first child present reads 0
    // and is returned.
    return tNthInSubtree(this, nCounter, tsAny{});
}

bool tcNode::IsDescendantOf(const tcNode* pNode) const
{
    if (!pNode)
        return false;
    // Starts at the node itself, so a node counts as its own descendant. Climbing the parents
    // costs only the depth, while FindDescendant asks the same from above and may walk the whole
    // subtree.
    for (const tcNode* p = this; p; p = p->m_pParent)
        if (p == pNode)
            return true;
    return false;
}

bool tcNode::FindDescendant(const tcNode* pNode) const
{
    // Compares addresses only; pNode itself is never read.
    return pNode && tHasInSubtree(this, [pNode](const tcNode* p) { return p == pNode; });
}

tcNode* tcNode::FindDescendantByID(unsigned int uID)
{
    int nCounter = 0;
    // With the counter at 0 the first match in pre-order is returned, this node included.
    return tNthInSubtree(this, nCounter, [uID](const tcNode* p) { return p->GetID() == uID; });
}

tcNode* tcNode::FindDescendantByMemoryAddress(long nAddress)
{
    int nCounter = 0;
    // The number is compared with the address of each node met in the walk and never turned into a
    // pointer, so a stale or made-up value just gives null.
    return tNthInSubtree(this, nCounter, [nAddress](const tcNode* p) {
        return static_cast<long>(reinterpret_cast<intptr_t>(p)) == nAddress;
    });
}

bool tcNode::ForAllNodes(tfNodeVisitor fn, void* pContext)
{
    // This node is visited first. False means that fn stopped the walk; both contexts of the
    // overload below are likewise handed through untouched.
    return tVisit(this, tsAny{}, [&](tcNode* p) { return fn(p, pContext); });
}

bool tcNode::ForAllNodes(tfNodeVisitor2 fn, void* pContext1, void* pContext2)
{
    return tVisit(this, tsAny{}, [&](tcNode* p) { return fn(p, pContext1, pContext2); });
}

bool tcNode::ForAllNodesOfClassType(int nClass, tfNodeVisitor fn, void* pContext)
{
    return tVisit(this, tsByClassType{nClass}, [&](tcNode* p) { return fn(p, pContext); });
}

bool tcNode::ForAllNodesOfClassType(int nClass, tfNodeVisitor2 fn, void* pContext1, void* pContext2)
{
    return tVisit(this, tsByClassType{nClass}, [&](tcNode* p) { return fn(p, pContext1, pContext2); });
}

bool tcNode::ForAllNodesOfClassKind(int nClass, tfNodeVisitor fn, void* pContext)
{
    return tVisit(this, tsByClassKind{nClass}, [&](tcNode* p) { return fn(p, pContext); });
}

bool tcNode::ForAllNodesOfClassKind(int nClass, tfNodeVisitor2 fn, void* pContext1, void* pContext2)
{
    return tVisit(this, tsByClassKind{nClass}, [&](tcNode* p) { return fn(p, pContext1, pContext2); });
}

bool tcNode::ForAllNodesOfElementType(unsigned int uID, tfNodeVisitor fn, void* pContext)
{
    // Uses the lenient element test, so uID 0 also visits nodes without type, which
    // GetNumDescendantsOfElementType leaves out.
    return tVisit(this, tsByElement{uID}, [&](tcNode* p) { return fn(p, pContext); });
}

bool tcNode::ForAllNodesOfElementType(unsigned int uID, tfNodeVisitor2 fn, void* pContext1, void* pContext2)
{
    return tVisit(this, tsByElement{uID}, [&](tcNode* p) { return fn(p, pContext1, pContext2); });
}

bool tcNode::FindDescendantsOfElementType(unsigned int uID, std::vector<tcNode*>& aOut)
{
    return tCollect(this, tsByElement{uID}, aOut);
}

bool tcNode::FindDescendantsOfClassType(int nClass, std::vector<tcNode*>& aOut)
{
    return tCollect(this, tsByClassType{nClass}, aOut);
}

bool tcNode::FindDescendantsOfClassKind(int nClass, std::vector<tcNode*>& aOut)
{
    return tCollect(this, tsByClassKind{nClass}, aOut);
}

void tcNode::GetAllDescendants(std::vector<tcNode*>& aOut)
{
    // This node comes first in the list, so aOut grows by GetNumDescendants() + 1.
    tCollect(this, tsAny{}, aOut);
}
