#include "services/vkLogsFolder.h"

#include "foundation/vkFile.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPlatformLinux.h"

#include <wx/log.h>

std::wstring tGetLogsSubfolder(const std::wstring& sName)
{
    // Error logs already go to this folder; its parents need not exist yet.
    const std::wstring sFolder = tPlatformErrorLogsFolder(g_sAppName.ToStdWstring());
    const std::wstring sPath = sName.empty() ? sFolder : tPathCombineW(sFolder, sName);
    wxLogNull noLog;
    // Error logs and reports name documents and users: only this user may
    // enter the folders.
    tPlatformMakePrivateFolder(sPath, tPlatformLogsFolder(g_sAppName.ToStdWstring()));
    return sPath;
}

bool tIsRunningOutsideAppBundle()
{
#if defined(QUARN_DEVELOPMENT_RUN) && QUARN_DEVELOPMENT_RUN
    return true;
#else
    return false;
#endif
}
