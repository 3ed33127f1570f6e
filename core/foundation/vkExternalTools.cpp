#include "foundation/vkExternalTools.h"

#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkUtils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Appends the bytes as lines; a last line without its line end counts too.
void tAppendLines(const std::string& sBytes, std::vector<std::wstring>& asLines)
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

    std::vector<std::string> asArgs;
    for (const std::wstring& s : asCommand)
        asArgs.push_back(tToUTF8(s));
    std::vector<char*> apArgv;
    for (std::string& s : asArgs)
        apArgv.push_back(&s[0]);
    apArgv.push_back(nullptr);

    int aOut[2], aErr[2];
    if (pipe2(aOut, O_CLOEXEC) != 0)
        return -1;
    if (pipe2(aErr, O_CLOEXEC) != 0)
    {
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
        vkLogError(L"EXEC: cannot start %s: %S", asCommand[0].c_str(), std::strerror(nSpawn));
        return -1;
    }
    std::string sOut, sErr;
    tDrain(aOut[0], aErr[0], sOut, sErr);
    close(aOut[0]);
    close(aErr[0]);
    int nStatus = 0;
    while (waitpid(pid, &nStatus, 0) < 0)
    {
        if (errno != EINTR)
            return -1;
    }
    tAppendLines(sOut, asOutput);
    std::vector<std::wstring> asNewErrors;
    tAppendLines(sErr, asNewErrors);
    if (!asNewErrors.empty())
    {
        vkLog(L"EXEC_ERRORS[%d]:", static_cast<int>(asNewErrors.size()));
        for (const std::wstring& s : asNewErrors)
            vkLog(L"%s", s.c_str());
        asErrors.insert(asErrors.end(), asNewErrors.begin(), asNewErrors.end());
    }
    if (WIFEXITED(nStatus))
        return WEXITSTATUS(nStatus);
    if (WIFSIGNALED(nStatus))
        return 128 + WTERMSIG(nStatus);
    return -1;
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
