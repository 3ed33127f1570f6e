#include "server/vkServerLog.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkThreads.h"
#include "foundation/vkUtils.h"
#include "services/vkLogsFolder.h"

#include <wx/filename.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <cwchar>

namespace
{
const size_t MAX_RECENT_LINES = 1000;
const size_t FORMAT_BUFFER = 32768;

struct tsServerLogState
{
    tcMutex mutex;
    FILE* pFile = nullptr;
    bool bVisible = false;
    std::deque<std::wstring> aRecent;
    wchar_t aBuffer[FORMAT_BUFFER];
};

tsServerLogState& State()
{
    static tsServerLogState* pState = new tsServerLogState;
    return *pState;
}

std::string Stamp()
{
    const time_t t = time(nullptr);
    struct tm local;
    localtime_r(&t, &local);
    char s[32];
    strftime(s, sizeof s, "%Y%m%d %H:%M:%S", &local);
    return s;
}

// "%s" is a wide text and "%S" an 8-bit one in the callers' formats; the C
// library reads "%ls" and "%s".
std::wstring RewriteFormat(const wchar_t* s)
{
    std::wstring out;
    for (; *s; ++s)
    {
        if (*s == L'%' && s[1] == L'%')
        {
            out += L"%%";
            ++s;
        }
        else if (*s == L'%' && s[1] == L's')
        {
            out += L"%ls";
            ++s;
        }
        else if (*s == L'%' && s[1] == L'S')
        {
            out += L"%s";
            ++s;
        }
        else
            out += *s;
    }
    return out;
}
}

std::wstring tServerLogPath()
{
    const std::wstring sExe = wxFileName(g_sAppPathFull).GetFullName().ToStdWstring();
    const std::wstring sName = (sExe.empty() ? std::wstring(L"wqTerm") : sExe) + L"Server.log";
    return tGetLogsSubfolder(L"") + L"/" + sName;
}

void tServerLogStart()
{
    tsServerLogState& st = State();
    tcMutexLocker lock(&st.mutex);
    if (st.pFile)
        return;
    st.pFile = fopen(tToUTF8(tServerLogPath()).c_str(), "ab");
    if (st.pFile)
    {
        fprintf(st.pFile, "%s|Logging started\n", Stamp().c_str());
        fflush(st.pFile);
    }
}

void tServerLogStop()
{
    tsServerLogState& st = State();
    tcMutexLocker lock(&st.mutex);
    if (!st.pFile)
        return;
    fprintf(st.pFile, "%s|Logging stopped\n", Stamp().c_str());
    fclose(st.pFile);
    st.pFile = nullptr;
}

void tServerLog(const wchar_t* sFormat, ...)
{
    if (!sFormat)
        return;
    tsServerLogState& st = State();
    tcMutexLocker lock(&st.mutex);
    const std::wstring sFmt = RewriteFormat(sFormat);
    va_list args;
    va_start(args, sFormat);
    // The process runs in a UTF-8 character locale (set once at start-up),
    // so wide formatting takes every character.
    const int n = vswprintf(st.aBuffer, FORMAT_BUFFER, sFmt.c_str(), args);
    va_end(args);
    if (n < 0)
        st.aBuffer[FORMAT_BUFFER - 1] = 0;
    const std::wstring sLine(st.aBuffer);
    if (st.pFile)
    {
        fprintf(st.pFile, "%s|%s\n", Stamp().c_str(), tToUTF8(sLine).c_str());
        fflush(st.pFile);
    }
    if (st.bVisible)
    {
        st.aRecent.push_back(sLine);
        while (st.aRecent.size() > MAX_RECENT_LINES)
            st.aRecent.pop_front();
    }
    vkLog(L"SERVERLOG:%s", sLine.c_str());
}

void tServerLogSetVisible(bool bVisible)
{
    tsServerLogState& st = State();
    tcMutexLocker lock(&st.mutex);
    st.bVisible = bVisible;
}

bool tServerLogIsVisible()
{
    tsServerLogState& st = State();
    tcMutexLocker lock(&st.mutex);
    return st.bVisible;
}

std::deque<std::wstring> tServerLogTakeRecentLines()
{
    tsServerLogState& st = State();
    tcMutexLocker lock(&st.mutex);
    std::deque<std::wstring> out;
    out.swap(st.aRecent);
    return out;
}
