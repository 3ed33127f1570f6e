// Where the program keeps its local caches of database documents.
#pragma once

#include <string>

// The user's local application-data folder (no trailing separator).
std::wstring tLocalAppDataFolder();
// The folder that holds the cache files of database documents: the setting
// /ODBC CachePath, or the local application-data folder when that is empty,
// followed by "/ODBCCache__/".
std::wstring tODBCCacheFolder();
// The base the cache folder is appended to (the setting, or the local
// application-data folder), without a trailing separator.
std::wstring tODBCCacheBase();
