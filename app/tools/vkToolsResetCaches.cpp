// Clearing the local caches of database documents, and the stress-test
// entries of the Tools menu.
#include "tools/vkToolsUtilities.h"
#include "tools/vkTools.h"

#include "dbcache/vkCacheFolders.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "services/vkServiceHooks.h"

#include <wx/msgdlg.h>
#include <wx/string.h>

namespace
{
// The folder with everything in it; bLogError adds the error line before
// the visible warning.
void tResetCacheFolder(const std::wstring& sBase, const wchar_t* sName, bool bLogError)
{
    // The name is closed with a slash, so base /a and name ODBCCache__ give /a/ODBCCache__/, and
    // the existence tests, the removal and the messages share that one spelling.
    const std::wstring sFolder = sBase + L"/" + sName + L"/";
    vkLog(L"RESETCACHES: Removing cache folder: %s", sFolder.c_str());
    if (!tFolderExists(sFolder))
        return;
    vkLog(L"RESETCACHES: Folder exists");
    // Success needs both a good result from tRmDir and a folder that is really gone. A removal
    // that reports success but leaves the folder behind still ends in the warning.
    if (tRmDir(wxString(sFolder), true) && !tFolderExists(sFolder))
        return;
    if (bLogError)
        vkLogError(L"RESETCACHES: Error removing cache folder: %s", sFolder.c_str());
    vkLogVisibleWarning(L"Error removing cache folder (%s)", sFolder.c_str());
}
}  // namespace

// Works in three stages: refuse while a document is open, ask, then try up to three folders. The
// removals are independent, so a failure in one is reported and the next is still tried.
void Tools_ResetCaches()
{
    tcDebugInfo debug("Tools_ResetCaches");
    vkLog(L"Tools_ResetCaches");
    if (g_App.GetCurrentDoc())
    {
        // Cached entries of an open document may be in use.
        if (!tPromptNoUserInteraction())
            tPromptMessageBox(L"Please save your changes and close the document before proceeding.",
                              tLocText("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, wxOK);
        return;
    }
    // Without a user the question is skipped and the reset goes ahead. With one, No is the
    // preselected button and any answer other than Yes leaves the caches alone.
    if (!tPromptNoUserInteraction() &&
        tPromptMessageBox(
            L"Are you sure you want to reset your local ODBC cache?\n\nThis clears local cached copies of entries, so "
            L"the first time you open the database again may be slower as entries must re-load into local cache. "
            L"This may sometimes help resolve problems opening the database, especially if there was an unclean "
            L"application exit while you were working, which could cause the cache to be in an inconsistent state - "
            L"that would be a typical situation you might need to reset your cache. This does not affect the server "
            L"or other computers.",
            tLocText("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxNO) != wxYES)
        return;
    const std::wstring sLocal = tLocalAppDataFolder();
    if (!sLocal.empty() && tFolderExists(sLocal))
    {
        // The first name is that of caches left by older versions.
        tResetCacheFolder(sLocal, L"_ODBCCache_", false);
        tResetCacheFolder(sLocal, L"ODBCCache__", false);
    }
    // This base is looked up separately from the local data folder. Should both name the same
    // place, the folder is already gone by now and tResetCacheFolder returns at its first
    // existence test.
    const std::wstring sBase = tODBCCacheBase();
    if (!sBase.empty() && tFolderExists(sBase))
        tResetCacheFolder(sBase, L"ODBCCache__", true);
    vkLog(L"RESETCACHES: DONE");
}

void Tools_StartStressTests()
{
    // The hook is tested before the call because it may be unset, in which case the menu entry
    // only writes a log line.
    if (tServiceHooks().StressTests.fStart)
        tServiceHooks().StressTests.fStart();
    else
        vkLog(L"tStressTestsStart: this build has no stress-test system");
}

void Tools_StopStressTests()
{
    if (tServiceHooks().StressTests.fStop)
        tServiceHooks().StressTests.fStop();
    else
        vkLog(L"tStressTestsStop: this build has no stress-test system");
}

void Tools_EditStressTestConfig()
{
    tcDebugInfo debug("Tools_EditStressTestConfig");
    const std::wstring sPath = tPathCombineW(g_sAppPath.ToStdWstring(), L"Monkey.txt");
    // When Monkey.txt is not in the program's folder, nothing is opened and no message appears.
    if (tFileExists(sPath))
        tShellExecuteW(sPath, L"");
}
