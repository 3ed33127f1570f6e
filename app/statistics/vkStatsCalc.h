// The statistics of a document, a language section or a sub-tree: element
// counts, children per type, attribute values and list items, text, CDATA
// and error nodes, and cross-references. Main thread; the document and its
// schema must not change during a run.
#pragma once

#include "model/vkSpecialType.h"

#include <cstdint>
#include <map>
#include <vector>

class tcAttribute;
class tcElement;
class tcNode;

// tsStatsData is the document-level result of one run. "All" fields cover
// the subject and the other sections.
struct tsStatsData
{
    tsStatsData() = default;
    // Counters 0, every map empty.
    void Clear();

    uint32_t nText = 0;
    uint32_t nTextAll = 0;
    uint32_t nCDATA = 0;
    uint32_t nCDATAAll = 0;
    uint32_t nError = 0;
    uint32_t nErrorAll = 0;
    // Error type to error nodes of that type in the subject.
    std::map<uint32_t, uint32_t> ErrorTypes;
    // Cross-reference type ID to references of that type; seeded with 0
    // for type 0 and every type of the schema.
    std::map<uint32_t, uint32_t> RefTypes;
    // References held by one references node to the number of such nodes.
    std::map<uint32_t, uint32_t> RefCounts;
    // Senses referred to by one reference to the number of references.
    std::map<uint64_t, uint64_t> RefSenses;
    std::map<uint32_t, uint32_t> RefTypesAll;
    std::map<uint32_t, uint32_t> RefCountsAll;
    std::map<uint64_t, uint64_t> RefSensesAll;
};

// tsAttributeStats is what one attribute definition held (full runs only).
struct tsAttributeStats
{
    // Nodes of the element type with a value; nCountAll ends as subject
    // plus other sections.
    uint32_t nCount = 0;
    uint32_t nCountAll = 0;
    // List item ID to uses in the subject, and in the other sections only.
    tcLSMap ItemCounts;
    tcLSMap ItemCountsOther;
    // Multi-lists: number of selected items (0 included) to subject nodes.
    std::map<uint32_t, uint32_t> SelectedCounts;
};

// tsChildStats counts the children of one child type under the nodes of
// one parent type (full runs only).
struct tsChildStats
{
    // k (1 or more) to parent nodes with exactly k such children; after the
    // run both maps hold the same keys, ascending.
    tcLSMap Map;
    tcLSMap MapAll;
    uint32_t nParents = 0;
    uint32_t nParentsAll = 0;
};

// tsElementStats is the result for one element type.
struct tsElementStats
{
    tsElementStats() = default;

    tcElement* pElement = nullptr;
    uint32_t nCount = 0;
    // Subject plus other sections once the run has ended.
    uint32_t nCountAll = 0;
    // One per attribute definition, in the element's order.
    std::vector<tsAttributeStats> aAttr;
    // One per element record, in the order the run built them.
    std::vector<tsChildStats> aChild;
    // Number of children (all kinds) to subject nodes with that many.
    tcLSMap ChildCounts;
    uint32_t nTextChildren = 0;
    uint32_t nCDATAChildren = 0;
    uint32_t nErrorChildren = 0;
};

// Counts the subject (the section, else the sub-tree, else the whole
// document below pRoot) into stats and elements, which the caller passes
// cleared and empty. Adds the subject's node count to *pScopeNodes and sets
// *pDocNodes to the node count of subject plus other sections. Without
// bFull only element, text, CDATA, error and reference counts are made.
void statsCalc(tcNode* pRoot, tcNode* pSubtree, tcNode* pSection, tsStatsData* pStats,
               std::vector<tsElementStats>* pElements, bool bFull, unsigned* pScopeNodes, unsigned* pDocNodes);

// Counts the list items that the node's value of the attribute uses; the
// attribute must have a list.
void statsDLIC(tcLSMap* pCounts, tcNode* pNode, tcAttribute* pAttr);
