// The section's cache of its cross-reference nodes, and the look-ups that
// answer who refers to an entry or sense and which entries an entry reaches.
#pragma once

#include <string>
#include <utility>
#include <vector>

class tcEntry;
class tcLanguage;
class tcNode;
class tcReferences;

// Dictionary names whose documents search every section for referrers, as
// if their property "AllowRefsToAllSections" in "References" were set.
// Exact, case-sensitive names; empty unless the application fills it.
extern std::vector<std::wstring> g_asRefsToAllSectionsNames;

// Brings the section's m_apRefCache up to date when a flag asks for it or
// bForce is set, under the section's write lock (never call it while this
// thread holds that lock). A full rebuild (m_bRebuildRefCache or bForce)
// also makes every cross-reference node forget its resolved targets.
// Large sections are walked on several threads; the result is the same.
void tRebuildRefCache(tcLanguage* pSection, bool bForce = false);
// The same with at most nWalkers threads (1: on the calling thread only).
void tRebuildRefCacheWith(tcLanguage* pSection, bool bForce, unsigned nWalkers);

// True when the section's referrer index describes its current cache and
// records, so that LemmaFindReferrers answers from it without a scan. The
// index is built by a look-up that finds the records unchanged since the
// previous look-up; it gives exactly what a scan of the cache gives.
bool tReferrerIndexIsCurrent(tcLanguage* pSection);

// For code that attaches or detaches a subtree by the plain child
// operations, which mark no cache: marks the cache of the section holding
// pWhere for recollecting when the subtree (null: unknown) holds a
// cross-reference node.
void tNoteReferencesMoved(tcNode* pWhere, tcNode* pSubtree = nullptr);
// True when the node or one below it is a cross-reference node.
bool tHoldsReferenceNodes(const tcNode* pSubtree);

// Appends every cross-reference node of the searched sections (the entry's
// own, or all of them; see above) that has a record targeting the entry,
// once per such record, in the order of the sections' caches. Compares node
// IDs only.
void LemmaFindReferrers(tcEntry* pEntry, std::vector<tcReferences*>& aOut);
// What LemmaFindReferrers gives, for every entry of the section at once: a
// (target entry ID, cross-reference node) pair for each record of the
// searched sections' nodes, sorted by ID and otherwise in the order
// LemmaFindReferrers gives them. For runs that ask about many entries.
void tFindReferrersByEntry(tcLanguage* pSection, std::vector<std::pair<unsigned, tcReferences*>>& aOut);
// Appends every cross-reference node of the sense's own section that names
// the sense as a target, once per match.
void SenseFindReferrers(tcNode* pSense, std::vector<tcReferences*>& aOut);
// Appends the entries reachable from the entry through cross-references,
// each once, in depth-first order of discovery; entries already in aOut
// count as visited.
void tEntryFindReferred(tcEntry* pEntry, std::vector<tcEntry*>& aOut);
// The same, starting from one cross-reference node.
void tGetReferencedLemmas(tcReferences* pRefs, std::vector<tcEntry*>& aOut);
