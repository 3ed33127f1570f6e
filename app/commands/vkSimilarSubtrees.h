// Structural similarity: the shape of a node's subtree, the filter that
// finds entries holding a node of a given shape, and the report that counts
// every shape one element type takes over the document. Main thread only.
#pragma once

#include "model/vkFilter.h"

#include <string>
#include <vector>

class tcDocument;
class tcElement;
class tcNode;

// tsSubtreeShape is the shape of one node and its children; copies are deep.
struct tsSubtreeShape
{
    // 0 for a node with an element type, else its class type (13 text, 14
    // error, 15 CDATA); -1 for an absent node.
    int m_nKind = -1;
    // Not owned; null for nodes without one. Kind 0 without an element type
    // is a wildcard (any kind and type; children still compared).
    tcElement* m_pElement = nullptr;
    std::vector<tsSubtreeShape> m_aChildShapes;
    // Below 1: the children must match one for one, in equal number; N of 1
    // or more: only the first N child shapes are compared.
    int m_nMaxChildren = -1;

    // Kind, then element ID, then child count, then children pairwise.
    bool operator<(const tsSubtreeShape& o) const;
    bool operator==(const tsSubtreeShape& o) const;
};

// Fills the shape from the node and, recursively, its children (each child
// shape with m_nMaxChildren -1). The caller sets the top's m_nMaxChildren.
void tBuildSubtreeShape(tsSubtreeShape& shape, tcNode* pNode);
bool tSubtreeShapeMatches(tcNode* pNode, const tsSubtreeShape& shape);
// Appends the text form: <Sense><Definition>text</Definition></Sense>.
void tSubtreeShapeToText(const tsSubtreeShape& shape, std::wstring& sOut);

// tcFilterSimilar passes entries that hold a node of its shape; each
// outermost matching subtree gets one highlight.
class tcFilterSimilar : public tcFilter
{
public:
    explicit tcFilterSimilar(const tsSubtreeShape& shape) : m_Shape(shape) {}
    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    // "Filter similar".
    std::wstring GetFilterString() override;
    bool RequiresLoadedEntries() override { return true; }

    tsSubtreeShape m_Shape;
};

// The shapes of the last statistics report, in report order.
extern std::vector<tsSubtreeShape> g_aSubtreeShapes;

// The controller methods: "FilterSimilar" (bChild2 false) and
// "FilterSimilarChild2" on the selected section window.
void tFilterSimilar(tcNode* pNode, bool bChild2);
// "SimilarSubtreeStats" and, with bFiltered, "SimilarSubtreeStatsFiltered".
void tSimilarSubtreeStats(tcNode* pNode, bool bFiltered);
// One distinct shape with its count, in map order, as the report counts
// them; the instances are nodes of one element type.
struct tsShapeCount
{
    tsSubtreeShape shape;
    int nCount = 0;
};
std::vector<tsShapeCount> tCountSubtreeShapes(const std::vector<tcNode*>& apInstances);
// The report's links: a filter for shape nIndex (bExcept: for every other
// stored shape) in every section window; nothing for an index outside the
// stored list.
void DoFilterTest(unsigned nIndex, bool bExcept);
