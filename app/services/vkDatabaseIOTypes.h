// The registry types of the two database data sources: plain, and with a
// local cache. The program's IO table registers them; callers below the
// shell compare against them without reaching the table.
#pragma once

#include "foundation/vkGUID.h"

extern const _tGUID g_ODBCGUID;
extern const _tGUID g_CachedGUID;

// Whether the type is one of the two, registered or not.
bool tIsDatabaseIOType(const _tGUID& type);

class tcDocument;
// Whether the document is given and the current IO object is an "odbc" or
// "cached" source (by type GUID).
bool tIsCurrentIODatabase(tcDocument* pDoc);
