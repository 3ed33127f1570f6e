/*
 * Reads the CachePath setting afresh on each call and falls back to the user data folder when
 * there are no options or the setting is empty.
 */
#include "dbcache/vkCacheFolders.h"

#include "foundation/vkPlatformLinux.h"
#include "settings/vkOptions.h"
#include "foundation/vkPaths.h"

std::wstring tLocalAppDataFolder()
{
    return tPlatformUserDataFolder(g_sAppName.ToStdWstring());
}

std::wstring tODBCCacheBase()
{
    std::wstring sBase;
    if (tcOptions* pOptions = tGetOptions())
        sBase = pOptions->GetStringS(L"/ODBC", L"CachePath", L"");
    if (sBase.empty())
        sBase = tLocalAppDataFolder();
    // The size test keeps a bare "/" intact, while "/data//" becomes "/data".
    while (sBase.size() > 1 && sBase.back() == L'/')
        sBase.pop_back();
    return sBase;
}

std::wstring tODBCCacheFolder()
{
    return tODBCCacheBase() + L"/ODBCCache__/";
}
