// The checked forms of the application-context and sorted-entry bindings:
// a script may delete a context it made, never the program's own one, which
// lives as long as the process; a sorted list takes no null record.
// Included by the generated unit (through lua/vkLuaAPITypes.h).
#pragma once

#include "lua/vkLuaEntries.h"

#include <vector>

class tcAppContext;
class tcAttribute;
class tcLanguage;
class tcSortedEntry;
class tcVantorAppContext;

struct lua_State;

// The list takes the record: only one the script made with new, which the
// list's owner deletes from then on. -1 and no change for a null record or
// a list holding a null record.
int tLuaFindEntryInsertPosition(lua_State* L, tcLanguage* pSection, std::vector<tcSortedEntry*>& aEntries, tcSortedEntry* pEntry,
                                tcAttribute* pAttr);

void tLuaDeleteBound(tcAppContext* p);
void tLuaDeleteBound(tcVantorAppContext* p);
