/*
 * Reads the driver list that unixODBC would use, rewrites it in memory with the log switches at 0,
 * and redirects this process to the rewritten copy through the environment. The text filter and
 * the path builder work only on their arguments; the once-only function at the end joins them and
 * does the file and environment work. An empty string from either helper means there is nothing to
 * use: from the filter it ends the work quietly, from the path builder it counts as a failed
 * write.
 */
#include "database/vkDbDriverLog.h"

#include "foundation/vkFile.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkReplacingFile.h"
#include "foundation/vkUtils.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include <limits.h>
#include <strings.h>
#include <sys/stat.h>

namespace
{
std::string tTrimmed(const std::string& s)
{
    const size_t nFirst = s.find_first_not_of(" \t\r");
    // A blank line must leave here, because substr would throw on npos as its start.
    if (nFirst == std::string::npos)
        return {};
    return s.substr(nFirst, s.find_last_not_of(" \t\r") - nFirst + 1);
}

// The sections the driver reads its switches from: its own names, the
// Unicode and the ANSI build.
bool tIsDriverSection(const std::string& sName)
{
    return strcasecmp(sName.c_str(), "PostgreSQL Unicode") == 0 || strcasecmp(sName.c_str(), "PostgreSQL ANSI") == 0;
}

bool tIsLogSwitch(const std::string& sKey)
{
    return strcasecmp(sKey.c_str(), "CommLog") == 0 || strcasecmp(sKey.c_str(), "Debug") == 0;
}
}

std::string tDbDriverListWithoutLogs(const std::string& sIni)
{
    std::istringstream in(sIni);
    std::string sOut, sLine;
    bool bInDriver = false, bChanged = false;
    while (std::getline(in, sLine))
    {
        const std::string s = tTrimmed(sLine);
        if (!s.empty() && s[0] == '[')
        {
            const size_t nEnd = s.find(']');
            // The bracket is at index 0, so the name is one shorter than nEnd: "[ab]" has nEnd 3
            // and length 2. Without a closing bracket the rest of the line is the name.
            const size_t nLength = nEnd == std::string::npos ? std::string::npos : nEnd - 1;
            bInDriver = tIsDriverSection(tTrimmed(s.substr(1, nLength)));
        }
        else if (bInDriver && !s.empty() && s[0] != '#' && s[0] != ';')
        {
            const size_t nEq = s.find('=');
            const std::string sKey = tTrimmed(s.substr(0, nEq));
            // The driver reads the number at the start of the value.
            if (nEq != std::string::npos && tIsLogSwitch(sKey) && std::atoi(tTrimmed(s.substr(nEq + 1)).c_str()) != 0)
            {
                sOut += sKey + "=0\n";
                bChanged = true;
                continue;
            }
        }
        sOut += sLine + "\n";
    }
    return bChanged ? sOut : std::string();
}

std::string tDbNameBelowFolder(const std::string& sSystemFolder, const std::string& sPath)
{
    // unixODBC joins its system folder and this name with a slash; enough
    // ".." from the folder's real place reach the root.
    char sReal[PATH_MAX];
    if (sPath.empty() || sPath[0] != '/' || sSystemFolder.empty() || sSystemFolder[0] != '/' ||
        !realpath(sSystemFolder.c_str(), sReal))
        return {};
    std::string s;
    // Counts the folder's levels: "/etc" gives one "../", so "/home/a/f" becomes "../home/a/f".
    // The test of p[1] keeps the root folder "/" at none.
    for (const char* p = sReal; *p; ++p)
        if (*p == '/' && p[1])
            s += "../";
    return s + sPath.substr(1);
}

void tDbKeepDriverLogsOff()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        const char* sSysDir = std::getenv("ODBCSYSINI");
        const char* sName = std::getenv("ODBCINSTINI");
        // unixODBC's own defaults on Debian.
        const std::string sFolder = sSysDir && *sSysDir ? sSysDir : "/etc";
        std::ifstream in(sFolder + "/" + (sName && *sName ? sName : "odbcinst.ini"), std::ios::binary);
        if (!in)
            return;
        std::ostringstream ss;
        ss << in.rdbuf();
        const std::string sCopy = tDbDriverListWithoutLogs(ss.str());
        if (sCopy.empty())
            return;
        const std::wstring sPrivate =
            tPlatformUserDataFolder(g_sAppName.empty() ? L"wqTerm" : g_sAppName.ToStdWstring());
        const std::string sFile = tToUTF8(sPrivate) + "/odbcinst.ini";
        const std::string sValue = tDbNameBelowFolder(sFolder, sFile);
        tcReplacingFile file;
        // The order matters: the mode is narrowed before any text is written, and Commit runs only
        // once every earlier step has succeeded.
        const bool bWritten = !sValue.empty() && tPlatformMakePrivateFolder(sPrivate, sPrivate) &&
                              file.Create(sFile, "drivers") && ::fchmod(file.GetFD(), 0600) == 0 &&
                              tWriteAllToFD(file.GetFD(), sCopy.data(), sCopy.size()) && file.Commit();
        if (!bWritten)
        {
            vkLog(L"The PostgreSQL driver's log is on in the system's driver list and could not be turned off: "
                  L"the private copy %s was not written",
                  (sPrivate + L"/odbcinst.ini").c_str());
            return;
        }
        // Set only after the commit, so a failure leaves the environment as it was.
        setenv("ODBCINSTINI", sValue.c_str(), 1);
    });
}
