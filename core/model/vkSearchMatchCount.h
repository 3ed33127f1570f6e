// How often each distinct text that a plain or regular-expression search
// finds occurs in entries or a whole loaded document, and the "count,text"
// report lines of those counts. Reads the tree only.
#pragma once

#include <map>
#include <string>

class tcDocument;
class tcNode;
struct tsSearchContext;

// Adds the matches of one entry: with bRegEx those of the pattern in the
// entry's XML (tags and attribute markup included), else the hits of the
// plain text search under the context's options.
void genNodeSearchMatches(const wchar_t* sSearchText, tcNode* pEntry, std::map<std::wstring, int>& aCounts,
                          tsSearchContext* pContext, bool bRegEx);
// Adds the matches of every entry of every section as they are in memory;
// the caller has loaded them. An invalid pattern is logged and adds nothing.
void tCountDocumentSearchMatches(tcDocument* pDoc, const wchar_t* sSearchText, tsSearchContext* pContext,
                                 bool bRegEx, std::map<std::wstring, int>& aCounts);
// The report lines in map order, "%d,%s\n" each, the texts unquoted.
std::string tSearchMatchesReport(const std::map<std::wstring, int>& aCounts);
