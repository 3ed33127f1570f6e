// Comparison of node subtrees: tcNode::CompareTree walks two trees, the
// virtual CompareNode compares one node with one node. Options and results
// travel in a tsCompareContext that the caller owns; counters and lists
// accumulate over every call made with the same context.
#pragma once

#include <vector>

class tcAttribute;
class tcNode;

enum
{
    DIFF_ONLYLEFT = 0,
    DIFF_ONLYRIGHT = 1,
    DIFF_ATTRIBUTE = 2,
    DIFF_UNDEFINED = 3
};

// One difference, for scripts and merges; points into the compared trees.
struct tcDiff
{
    tcDiff() = default;
    tcDiff(int n, tcNode* pL, tcNode* pR, tcAttribute* pAL, tcAttribute* pAR)
        : nType(n), pNodeL(pL), pNodeR(pR), pAttrL(pAL), pAttrR(pAR)
    {
    }
    int nType = DIFF_UNDEFINED;
    tcNode* pNodeL = nullptr;
    tcNode* pNodeR = nullptr;
    tcAttribute* pAttrL = nullptr;
    tcAttribute* pAttrR = nullptr;
};

// A node, or one attribute of it, that a preview marks.
struct tcCompareHighlight
{
    tcNode* pNode = nullptr;
    tcAttribute* pAttr = nullptr;
    tcNode* pNodeOther = nullptr;
    tcAttribute* pAttrOther = nullptr;
};

struct tsCompareContext
{
    bool bAttrTypesStrict = true;
    bool bCompareAttributesByName = false;
    bool bCompareTimestamps = false;
    bool bCompareRefsByID = false;
    bool bCompareElementTypeIDs = true;
    bool bCompareElementTypesByName = false;
    bool bCompareNodeIDs = false;
    bool bCompareAutoNumbers = true;
    bool bHighlights = false;
    bool bContinueAfterDiff = false;
    bool bCollectDiffs = false;
    int nDiffs = 0;
    int nDiffsChanged = 0;
    int nDiffsOnlyLeft = 0;
    int nDiffsOnlyRight = 0;
    std::vector<tcDiff> aDiffs;
    std::vector<tcCompareHighlight> aHighlightsL;
    std::vector<tcCompareHighlight> aHighlightsR;
};
