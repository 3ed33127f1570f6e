#include "services/vkDatabaseIOTypes.h"

#include "foundation/vkAppContext.h"
#include "io/vkIO.h"

// The program's GUID family (see the IO table); fixed per build, nothing
// stores them.
const _tGUID g_ODBCGUID = {{0x5B, 0x3E, 0x71, 0x0C, 0x2D, 0x94, 0x4A, 0x61, 0x8E, 0x07, 0xC4, 0x19, 0xA2, 0x6F, 0x30, 0x02}};
const _tGUID g_CachedGUID = {{0x5B, 0x3E, 0x71, 0x0C, 0x2D, 0x94, 0x4A, 0x61, 0x8E, 0x07, 0xC4, 0x19, 0xA2, 0x6F, 0x30, 0x03}};

bool tIsDatabaseIOType(const _tGUID& type)
{
    return tGUIDsEqual(g_ODBCGUID, type) || tGUIDsEqual(g_CachedGUID, type);
}

bool tIsCurrentIODatabase(tcDocument* pDoc)
{
    if (!pDoc || !tApp())
        return false;
    tcIO* pIO = tApp()->GetCurrentIO();
    if (!pIO)
        return false;
    return tIsDatabaseIOType(pIO->GetDatasourceType());
}
