// The checks of a whole document that the administration dialog runs:
// nodes without an ID, nodes sharing an ID, wrong homonym numbers and
// cross-references to entries or senses that no longer exist.
#pragma once

#include <string>
#include <vector>

class tcDocument;
class tcNode;

// Every node with an element and ID 0, in pre-order from the root (the
// root included).
void tFindZeroIDs(tcDocument* pDoc, std::vector<tcNode*>& aOut);
// The pairs of nodes that share a non-zero ID: elements 2k and 2k+1; a run
// of three nodes with one ID gives (first, second) and (second, third).
// Equal IDs keep their pre-order, so the answer is the same every time.
void tFindDuplicateIDs(tcDocument* pDoc, std::vector<tcNode*>& aOut);
// The entries whose homonym number breaks the rule of their run of
// neighbours with equal lemma signs (k >= 2 entries: 1 to k; a single
// entry: 0). Nothing for a termbase.
void tFindIncorrectHomonymNumbers(tcDocument* pDoc, std::vector<tcNode*>& aOut);
// Per reference that names a missing entry its references node goes to
// aEntries; per missing sense of a present entry, to aSenses.
void tFindInvalidRefs(tcDocument* pDoc, std::vector<tcNode*>& aEntries, std::vector<tcNode*>& aSenses);

// The duplicate pairs as groups of distinct nodes with one ID, in list
// order.
std::vector<std::vector<tcNode*>> tDuplicateGroups(const std::vector<tcNode*>& aPairs);
// The node of a group that keeps its ID: the root or a section (they are
// never re-numbered), else the one that cross-references resolve to, else
// the first. Every other member gets a new ID.
tcNode* tDuplicateKeeper(const std::vector<tcNode*>& aGroup);
// Whether a node is the root or a section: such nodes have rows of their
// own and are never given a new ID.
bool tIsSkeletonNode(tcNode* pNode);
// A report cell's text: up to 30 characters whole, longer ones cut to 28
// and "...".
std::wstring tAdminCutText(const std::wstring& s);
