// The entries an entry points to and the entries that point to it through
// cross-reference nodes, and the notification step after a new entry was
// put into its section. Main thread.
#pragma once

#include <set>
#include <vector>

class tcEntry;
class tcNode;

// Empties the list, then appends every entry that a cross-reference node of
// the node's subtree (the node included) points to, each once, in document
// and reference order. Unresolved references are skipped.
void tGetRelatedReferencesOutgoing(tcNode* pNode, std::vector<tcEntry*>& aReferenced);
// Empties both lists, then fills them: the entries that the entry's own
// cross-reference nodes point to, and the entries holding a cross-reference
// node that points to the entry, each once in order of discovery. The sets
// are added to, not emptied: the referenced senses (never the entry itself)
// and the referring cross-reference nodes.
void tGetRelatedReferences(tcEntry* pEntry, std::vector<tcEntry*>& aReferenced, std::vector<tcEntry*>& aReferring,
                           std::set<tcNode*>* pReferencedSenses = nullptr,
                           std::set<tcNode*>* pReferringNodes = nullptr);
// After a new entry was put into its section: marks the current document
// dirty (when asked), renumbers the entry's homonyms and fires
// Evt_LemmaInserted, then Evt_LemmaHomNumChanged for each renumbered entry.
void Helper_OnInsertNewLemma(tcEntry* pEntry, bool bMarkDirty = true);
