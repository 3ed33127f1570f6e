// Node filters: the node-walking base tcFilterNode with the text-node and
// parent tests, and the leaf filters that test one property of the nodes
// below an entry: missing media files, the section's quick search, the first
// N nodes of each field, mask visibility, and depth, ID and nesting.
#pragma once

#include "model/vkFilter.h"
#include "foundation/vkRegEx.h"
#include "model/vkNode.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcElement;
class tcNode;
class tcStyles;

// Calls fn on the node and on every node below it, in pre-order, skipping
// the empty places a loader may leave; stops as soon as fn returns false.
// False when it stopped. The leaf filters walk with this instead of
// collecting the subtree, so that a pass allocates nothing.
template <typename F>
bool tFilterVisitSubtree(tcNode* pNode, F&& fn)
{
    if (!pNode)
        return true;
    if (!fn(pNode))
        return false;
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild && !tFilterVisitSubtree(pChild, fn))
            return false;
    return true;
}

// Calls the filter's Pass on each child of the node, in order and with the
// same vector, and answers whether any passed. With a vector every child is
// visited, so that it collects the marks of the whole subtree; without one
// the first child that passes answers.
bool tFilterPassChildren(tcFilter* pFilter, tcNode* pNode, std::vector<tsHighlight>* pHighlights);
// The node passes (and is marked) when bMatch; then its children are asked
// as above. Without a vector a match answers at once.
bool tFilterPassNodeOrChildren(tcFilter* pFilter, tcNode* pNode, std::vector<tsHighlight>* pHighlights,
                               bool bMatch);

// tcFilterNode is the base of filters that test each node of a subtree on
// its own: a node for which NodeMatch holds is marked, and the tested node
// passes when any node of its subtree matched.
class tcFilterNode : public tcFilter
{
public:
    tcFilterNode() = default;
    ~tcFilterNode() override = default;

    const _tGUID& GetFilterTypeGUID() const override;
    // With a vector every node of the subtree is visited, so that the vector
    // collects every match; without one the first match answers.
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    // The same walk, counting the matches instead of marking them. A class
    // that overrides Pass overrides this to match.
    bool CountMarks(tcNode* pNode, int& nMarks, std::vector<tsHighlight>& aScratch) override;
    // Whether the node itself matches; the base matches nothing.
    virtual bool NodeMatch(tcNode* pNode);
};

// tcFilterText matches text nodes (not CDATA).
class tcFilterText : public tcFilterNode
{
public:
    tcFilterText() = default;
    ~tcFilterText() override = default;

    const _tGUID& GetFilterTypeGUID() const override;
    std::wstring GetFilterString() override;
    bool NodeMatch(tcNode* pNode) override;
};

// tcFilterHasParent matches nodes whose direct parent is of one element type.
class tcFilterHasParent : public tcFilterNode
{
public:
    explicit tcFilterHasParent(tcElement* pElement) : m_pElement(pElement) {}
    ~tcFilterHasParent() override = default;

    const _tGUID& GetFilterTypeGUID() const override;
    std::wstring GetFilterString() override;
    bool NodeMatch(tcNode* pNode) override;

    // The parent's element type; null matches nothing. Not owned.
    tcElement* m_pElement;
};

// tcFilterMissingFile marks the nodes whose sound, image or video attributes
// name a file that is not in the document's media folder.
class tcFilterMissingFile : public tcFilter
{
public:
    tcFilterMissingFile() = default;
    ~tcFilterMissingFile() override = default;

    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;
};

// tcFilterSearchSection is the quick search of a language section: a text
// (or regular expression) looked for in the attribute values and text of an
// entry, or with m_bExclude the entries that lack it.
class tcFilterSearchSection : public tcFilter
{
public:
    // Empty text, the four options off, no expression, not excluding.
    tcFilterSearchSection();
    ~tcFilterSearchSection() override;
    tcFilterSearchSection(const tcFilterSearchSection&) = delete;
    tcFilterSearchSection& operator=(const tcFilterSearchSection&) = delete;

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    // Compiles the search text when the regular-expression option is on; a
    // text that does not compile switches the option off (plain search).
    void ApplySearchSettings();

    // What is searched for.
    std::wstring m_sSearchText;
    // The search options and lists; its expression is owned by this filter.
    tsSearchContext m_SearchContext;
    // Pass the entries without a hit instead.
    bool m_bExclude;

private:
    // The searcher prepared for the current text and options, made again
    // when they change; with the hit list it is kept between entries so that
    // a section's walk allocates nothing per entry.
    tcTextSearcher& Searcher();

    std::unique_ptr<tcTextSearcher> m_pSearcher;
    std::wstring m_sSearcherText;
    bool m_bSearcherCase = false;
    bool m_bSearcherRegEx = false;
    const tcRegEx* m_pSearcherRegEx = nullptr;
    std::vector<tsSearchResult> m_aHits;
};

// tcFilterNOfEach passes, since its last restart, the first N nodes of each
// element type and the first N nodes that hold a value of each attribute,
// and so the entries that contain them. The counts restart at each first
// child (a section's first entry).
class tcFilterNOfEach : public tcFilter
{
public:
    tcFilterNOfEach() : m_uCount(1) {}
    // N is uCount, or 1 for 0.
    explicit tcFilterNOfEach(unsigned uCount) : m_uCount(uCount ? uCount : 1) {}
    ~tcFilterNOfEach() override = default;

    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    // Sets every element type and attribute of the document's schema (but
    // the two structural types) to N; empty maps without a document.
    void Init(tcDocument* pDoc);
    // The counting walk over the subtree.
    bool FindMatches(tcNode* pNode, std::vector<tsHighlight>* pHighlights);

    std::map<tcElement*, int32_t> m_ElementsLeft;
    std::map<tcAttribute*, int32_t> m_AttributesLeft;
    uint32_t m_uCount;
};

// tcFilterMaskVisible passes the nodes that the document's current style
// set does not mask; a masked entry fails.
class tcFilterMaskVisible : public tcFilter
{
public:
    explicit tcFilterMaskVisible(tcDocument* pDoc) : m_pDocument(pDoc), m_pStyles(nullptr) {}
    ~tcFilterMaskVisible() override = default;

    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    // Caches the document's current style set.
    void FilterBeginEntry();

    tcDocument* m_pDocument;
    // The style set of the last entry seen; null for none.
    tcStyles* m_pStyles;
};

// tcFilterNodeDepth marks the nodes that lie m_uDepth levels below their
// entry.
class tcFilterNodeDepth : public tcFilter
{
public:
    tcFilterNodeDepth(tcDocument* pDoc, unsigned uDepth) : m_pDocument(pDoc), m_uDepth(uDepth) {}
    ~tcFilterNodeDepth() override = default;

    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    tcDocument* m_pDocument;
    uint32_t m_uDepth;
};

// tcFilterNodeID marks the node with one node ID.
class tcFilterNodeID : public tcFilter
{
public:
    explicit tcFilterNodeID(unsigned uID) : m_uID(uID) {}
    ~tcFilterNodeID() override = default;

    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    uint32_t m_uID;
};

// tcFilterNodeNestedDepth marks the nodes that sit inside exactly m_uDepth
// directly enclosing nodes of their own element type.
class tcFilterNodeNestedDepth : public tcFilter
{
public:
    tcFilterNodeNestedDepth(tcDocument* pDoc, unsigned uDepth) : m_pDocument(pDoc), m_uDepth(uDepth) {}
    ~tcFilterNodeNestedDepth() override = default;

    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    tcDocument* m_pDocument;
    uint32_t m_uDepth;
};
