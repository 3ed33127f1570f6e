// Repairs node IDs that repeat inside one previewed entry, for documents
// whose title matches the preset title of the setting /Preview
// DupIDRepairDocTitle (empty: the check never runs). GUI thread only.
#pragma once

#include <string>
#include <vector>

class tcDocument;
class tcNode;

// Every node of the entry (itself and its descendants) with a non-zero ID
// that another of them also has, each once, in pre-order.
std::vector<tcNode*> tFindDuplicateIDsWithinEntry(tcNode* pEntry);

// The preset title; empty when none is configured or there is no settings
// file.
std::wstring tGetDupIDRepairDocTitle();

// Gives each duplicated node a fresh ID from the document's ID assigner and
// reports every change; sContext names the caller and must not be null.
void tDoEntryRealTimeDuplicateIDCheck(tcDocument* pDoc, tcNode* pEntry, const wchar_t* sContext);
