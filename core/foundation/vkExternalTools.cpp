#include "foundation/vkExternalTools.h"

#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkUtils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/string.h>

extern char** environ;

tcExternalToolMap g_ExternalTools;

tcExternalToolMap::tcMap& tcExternalToolMap::Map()
{
    static tcMap s_aTools;
    return s_aTools;
}

namespace
{
// Only regular files count as tools (tFileExists also accepts devices and
// pipes).
bool tIsFile(const std::wstring& sPath)
{
    struct stat st;
    return stat(tToUTF8(sPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads both pipes to their end without letting either fill up.
void tDrain(int fdOut, int fdErr, std::string& sOut, std::string& sErr)
{
    struct pollfd aFds[2] = {{fdOut, POLLIN, 0}, {fdErr, POLLIN, 0}};
    std::string* apText[2] = {&sOut, &sErr};
    int nOpen = 2;
    char buf[65536];
    while (nOpen > 0)
    {
        if (poll(aFds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i)
        {
            if (aFds[i].fd < 0 || !(aFds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t n = read(aFds[i].fd, buf, sizeof(buf));
            if (n > 0)
                apText[i]->append(buf, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
            {
                aFds[i].fd = -1;
                --nOpen;
            }
        }
    }
}
}

std::wstring tAutoSearchForTool(std::wstring sFolders, const std::wstring& sTool, bool bSearchPath)
{
    tcDebugInfo scope("tAutoSearchForTool");
    if (bSearchPath)
    {
        const char* sPath = std::getenv("PATH");
        if (sPath && *sPath)
        {
            std::wstring sEnv = tFromUTF8(sPath);
            tStrReplaceW(sEnv, L":", L";", true);
            sFolders += L";";
            sFolders += sEnv;
        }
    }
    tStrReplaceW(sFolders, L"\r\n", L";", true);
    tStrReplaceW(sFolders, L"\r", L";", true);
    tStrReplaceW(sFolders, L"\n", L";", true);
    std::vector<std::wstring> aFolders;
    tcStrTok::StrTokFast(sFolders.c_str(), aFolders, L';');
    for (const std::wstring& sFolder : aFolders)
    {
        if (sFolder.empty())
            continue;
        // Not tPathCombineW: a folder ending in a backslash is a name here.
        std::wstring sCandidate = sFolder;
        if (sCandidate.back() != L'/')
            sCandidate += L'/';
        sCandidate += sTool;
        if (tIsFile(sCandidate))
            return sCandidate;
    }
    return std::wstring();
}

long tSpawnAndDrain(const std::vector<std::wstring>& asCommand, std::string& sOut, std::string& sErr,
                    std::wstring& sReason)
{
    sReason.clear();
    if (asCommand.empty() || asCommand[0].empty())
    {
        sReason = L"no program given";
        return -1;
    }
    std::vector<std::string> asArgs;
    asArgs.reserve(asCommand.size());
    for (const std::wstring& s : asCommand)
        asArgs.push_back(tToUTF8(s));
    std::vector<char*> apArgv;
    apArgv.reserve(asArgs.size() + 1);
    for (std::string& s : asArgs)
        apArgv.push_back(&s[0]);
    apArgv.push_back(nullptr);

    int aOut[2], aErr[2];
    if (pipe2(aOut, O_CLOEXEC) != 0)
    {
        sReason = tFromUTF8(std::strerror(errno));
        return -1;
    }
    if (pipe2(aErr, O_CLOEXEC) != 0)
    {
        sReason = tFromUTF8(std::strerror(errno));
        close(aOut[0]);
        close(aOut[1]);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, aOut[1], 1);
    posix_spawn_file_actions_adddup2(&actions, aErr[1], 2);
    pid_t pid = 0;
    // A bare name is looked up in PATH; anything with a slash is taken as is.
    int nSpawn = asArgs[0].find('/') == std::string::npos
                     ? posix_spawnp(&pid, apArgv[0], &actions, nullptr, apArgv.data(), environ)
                     : posix_spawn(&pid, apArgv[0], &actions, nullptr, apArgv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(aOut[1]);
    close(aErr[1]);
    if (nSpawn != 0)
    {
        close(aOut[0]);
        close(aErr[0]);
        sReason = tFromUTF8(std::strerror(nSpawn));
        return -1;
    }
    tDrain(aOut[0], aErr[0], sOut, sErr);
    close(aOut[0]);
    close(aErr[0]);
    int nStatus = 0;
    while (waitpid(pid, &nStatus, 0) < 0)
    {
        if (errno != EINTR)
        {
            sReason = tFromUTF8(std::strerror(errno));
            return -1;
        }
    }
    if (WIFEXITED(nStatus))
        return WEXITSTATUS(nStatus);
    if (WIFSIGNALED(nStatus))
        return 128 + WTERMSIG(nStatus);
    return -1;
}

void tAppendOutputLines(const std::string& sBytes, std::vector<std::wstring>& asLines)
{
    size_t nStart = 0;
    while (nStart < sBytes.size())
    {
        size_t nEnd = sBytes.find('\n', nStart);
        size_t nStop = nEnd == std::string::npos ? sBytes.size() : nEnd;
        std::string sLine = sBytes.substr(nStart, nStop - nStart);
        if (!sLine.empty() && sLine.back() == '\r')
            sLine.pop_back();
        asLines.push_back(tFromUTF8(sLine));
        if (nEnd == std::string::npos)
            break;
        nStart = nEnd + 1;
    }
}

long tDoExecHelper(const std::vector<std::wstring>& asCommand, std::vector<std::wstring>& asOutput,
                   std::vector<std::wstring>& asErrors)
{
    tcDebugInfo scope("tDoExecHelper");
    tcLog::LogStr(std::string("tDoExecHelper"), true);
    std::wstring sJoined;
    for (const std::wstring& s : asCommand)
    {
        if (!sJoined.empty())
            sJoined += L' ';
        sJoined += s;
    }
    vkLog(L"EXEC:%s", sJoined.c_str());
    if (asCommand.empty() || asCommand[0].empty())
        return -1;

    std::string sOut, sErr;
    std::wstring sReason;
    const long nExit = tSpawnAndDrain(asCommand, sOut, sErr, sReason);
    if (nExit == -1 && !sReason.empty())
    {
        vkLogError(L"EXEC: cannot start %s: %s", asCommand[0].c_str(), sReason.c_str());
        return -1;
    }
    tAppendOutputLines(sOut, asOutput);
    std::vector<std::wstring> asNewErrors;
    tAppendOutputLines(sErr, asNewErrors);
    if (!asNewErrors.empty())
    {
        vkLog(L"EXEC_ERRORS[%d]:", static_cast<int>(asNewErrors.size()));
        for (const std::wstring& s : asNewErrors)
            vkLog(L"%s", s.c_str());
        asErrors.insert(asErrors.end(), asNewErrors.begin(), asNewErrors.end());
    }
    return nExit;
}

std::wstring tPathAsArgument(const std::wstring& sPath)
{
    if (sPath.empty() || sPath[0] != L'-')
        return sPath;
    char buf[4096];
    if (!getcwd(buf, sizeof(buf)))
        return L"./" + sPath;
    std::wstring sFolder = tFromUTF8(buf);
    if (sFolder.empty() || sFolder.back() != L'/')
        sFolder += L'/';
    return sFolder + sPath;
}

namespace
{
std::mutex g_TempFolderMutex;
std::string g_sTempFolder8;

void tRemoveTempFolderAtExit()
{
    // Only an empty folder goes: another process of this user may still use it.
    if (!g_sTempFolder8.empty())
        rmdir(g_sTempFolder8.c_str());
}

// A folder we made or found that only this user can reach.
bool tIsPrivateFolder(const std::string& s8)
{
    struct stat st;
    if (lstat(s8.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}
}

std::wstring tPrivateTempFolder()
{
    std::lock_guard<std::mutex> lock(g_TempFolderMutex);
    if (!g_sTempFolder8.empty() && tIsPrivateFolder(g_sTempFolder8))
        return tFromUTF8(g_sTempFolder8);
    std::string sApp = tToUTF8(g_sAppName.ToStdWstring());
    if (sApp.empty() || sApp.find('/') != std::string::npos || sApp == "." || sApp == "..")
        sApp = "quarn";
    std::string s8;
    const char* sRuntime = std::getenv("XDG_RUNTIME_DIR");
    if (sRuntime && *sRuntime == '/')
        s8 = std::string(sRuntime) + "/" + sApp;
    else
    {
        const char* sTmp = std::getenv("TMPDIR");
        s8 = std::string(sTmp && *sTmp == '/' ? sTmp : "/tmp") + "/" + sApp + "-" + std::to_string(geteuid());
    }
    if (mkdir(s8.c_str(), 0700) != 0 && errno != EEXIST)
    {
        vkLogError(L"Cannot create the temporary folder %S: %S", s8.c_str(), std::strerror(errno));
        return std::wstring();
    }
    // A folder of ours that others may read (made by hand, say) is closed
    // first; one that is not ours, or a link, is never used.
    struct stat st;
    if (lstat(s8.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) != 0)
        chmod(s8.c_str(), 0700);
    if (!tIsPrivateFolder(s8))
    {
        vkLogError(L"The temporary folder %S is not a private folder of this user", s8.c_str());
        return std::wstring();
    }
    static bool s_bAtExit = false;
    if (!s_bAtExit)
    {
        s_bAtExit = true;
        std::atexit(&tRemoveTempFolderAtExit);
    }
    g_sTempFolder8 = s8;
    return tFromUTF8(s8);
}

int tCreatePrivateTempFile(const std::wstring& sPrefix, const std::wstring& sSuffix, std::wstring& sPath)
{
    sPath.clear();
    const std::wstring sFolder = tPrivateTempFolder();
    if (sFolder.empty())
        return -1;
    const std::string sSuffix8 = tToUTF8(sSuffix);
    std::string sTemplate = tToUTF8(sFolder) + "/" + tToUTF8(sPrefix) + "XXXXXX" + sSuffix8;
    // mkstemps opens with O_CREAT | O_EXCL and mode 0600.
    int fd = mkostemps(&sTemplate[0], static_cast<int>(sSuffix8.size()), O_CLOEXEC);
    if (fd < 0)
    {
        vkLogError(L"Cannot create a temporary file in %s: %S", sFolder.c_str(), std::strerror(errno));
        return -1;
    }
    sPath = tFromUTF8(sTemplate);
    return fd;
}

tcTempFileDeleter::tcTempFileDeleter(const std::wstring& sPath)
{
    m_asFiles.push_back(sPath);
}

void tcTempFileDeleter::AddFile(const std::wstring& sPath)
{
    m_asFiles.push_back(sPath);
}

tcTempFileDeleter::~tcTempFileDeleter()
{
    tcDebugInfo scope("~tcTempFileDeleter");
    for (const std::wstring& sPath : m_asFiles)
    {
        if (sPath.empty() || !tIsFile(sPath))
            continue;
        unlink(tToUTF8(sPath).c_str());
    }
}
