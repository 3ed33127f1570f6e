// The search panel's matches report: every distinct text that a plain or
// regular-expression search finds in the whole document, with how often it
// occurs, written as "count,text" lines to a temporary UTF-8 file that
// opens in the system's viewer. Main thread.
#pragma once

#include <map>
#include <string>

class tcDocument;
class tcNode;
struct tsSearchContext;

// Shows the report; nothing for a null document or search text. A refused
// or cancelled load of all entries ends it silently.
void genAndShowSearchMatches(tcDocument* pDoc, const wchar_t* sSearchText, tsSearchContext* pContext, bool bRegEx);
// Adds the matches of every entry of every section, after loading them all.
void genSearchMatches(tcDocument* pDoc, const wchar_t* sSearchText, tsSearchContext* pContext, bool bRegEx,
                      std::map<std::wstring, int>& aCounts);
// Adds the matches of one entry: with bRegEx those of the pattern in the
// entry's XML (tags and attribute markup included), else the hits of the
// plain text search under the context's options.
void genNodeSearchMatches(const wchar_t* sSearchText, tcNode* pEntry, std::map<std::wstring, int>& aCounts,
                          tsSearchContext* pContext, bool bRegEx);
// The report lines in map order, "%d,%s\n" each, the texts unquoted.
std::string tSearchMatchesReport(const std::map<std::wstring, int>& aCounts);
