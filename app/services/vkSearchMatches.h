// The search panel's matches report: every distinct text that a plain or
// regular-expression search finds in the whole document, with how often it
// occurs, written as "count,text" lines to a temporary UTF-8 file that
// opens in the system's viewer; when no viewer takes it, the program shows
// it in a window of its own. Main thread.
#pragma once

#include "model/vkSearchMatchCount.h"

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
