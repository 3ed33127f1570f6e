// The text search of a node tree: walks a subtree in document order and hands
// each searched text (text nodes and attribute values) to a tcTextSearcher
// under the options of a tsSearchContext (foundation/vkRegEx.h).
#pragma once

#include "foundation/vkRegEx.h"

#include <vector>

class tcNode;

// Appends the hits of pPattern at and below pRoot to results (never cleared)
// and returns true when results holds any hit at the end, or when the search
// stopped at a first hit (m_bFindAll false). False for a null or empty
// pattern or a null root. In regular-expression mode the pattern must still be
// non-empty, but the context's expression is what is searched for.
//
// Text nodes are searched under m_bSearchAllText or when their parent's
// element type is in m_vTextElements; attribute values by type: CDATA as
// stored, NDATA as its decimal number, list types (with m_bSearchListValues)
// as their display texts, multi-item lists joined by ",", script attributes
// (unless fixed) as what their script returns. With a resume point, nothing
// is searched until the walk reaches the start node's text or its start
// attribute, and that text from m_nStartPos on.
//
// The tree must not change during the walk.
bool tSearch(const wchar_t* pPattern, tcNode* pRoot, std::vector<tsSearchResult>& results,
             tsSearchContext& context);
// The same with a searcher that the caller made for pPattern and this
// context and keeps between searches: a filter that searches every entry of a
// section prepares the pattern once and reuses the searcher's buffers. Opens
// no debug scope (its bookkeeping would cost more than a small entry's walk).
bool tSearch(const wchar_t* pPattern, tcTextSearcher& searcher, tcNode* pRoot,
             std::vector<tsSearchResult>& results, tsSearchContext& context);
// The same walk for a caller off the document's own thread, which may read
// what the tree stores but must not compute a value: false, with results
// incomplete, when the walk met a value it would have had to compute (a
// script attribute's result, a list's display texts); the caller then
// searches that root again with tSearch on the document's thread.
bool tSearchStoredValues(const wchar_t* pPattern, tcTextSearcher& searcher, tcNode* pRoot,
                         std::vector<tsSearchResult>& results, tsSearchContext& context);
