/*
 * Checks pointers before two script operations run: deletion spares the program's context, and
 * insertion first takes the record out of the script-owned set.
 */
#include "lua/vkLuaAppContext.h"

#include "foundation/vkLog.h"
#include "lua/vkLuaBindingSupport.h"

#include "export/vkExportFormatted.h"
#include "foundation/vkAppContext.h"

#include <algorithm>

void tLuaDeleteBound(tcAppContext* p)
{
    if (p == static_cast<tcAppContext*>(tApp()))
    {
        vkLogError(L"The program's application context is not deleted");
        return;
    }
    delete p;
}

// Without the cast this overload would call itself forever.
void tLuaDeleteBound(tcVantorAppContext* p) { tLuaDeleteBound(static_cast<tcAppContext*>(p)); }

int tLuaFindEntryInsertPosition(lua_State* L, tcLanguage* pSection, std::vector<tcSortedEntry*>& aEntries,
                                tcSortedEntry* pEntry, tcAttribute* pAttr)
{
    if (!pEntry || std::find(aEntries.begin(), aEntries.end(), nullptr) != aEntries.end())
        return -1;
    // Comes after the null checks, so a -1 result leaves ownership with the script; the error
    // throws, so a refused record never reaches the insertion.
    if (!tLuaTakeScriptOwned(pEntry))
        tLuaBindingError(L, "'FindEntryInsertPosition' refused: the object is not the script's own", nullptr);
    return FindEntryInsertPosition(pSection, aEntries, pEntry, pAttr);
}
