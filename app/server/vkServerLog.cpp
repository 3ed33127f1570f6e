#include "server/vkServerLog.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkThreads.h"
#include "foundation/vkUtils.h"
#include "services/vkLogsFolder.h"

#include <wx/filename.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <vector>

namespace
{
const size_t MAX_RECENT_LINES = 1000;
const size_t FORMAT_BUFFER = 32768;

// Lines a failing request keeps at most; more are counted.
const size_t MAX_REQUEST_LINES = 200;

struct tsServerLogState
{
    tcMutex mutex;
    FILE* pFile = nullptr;
    bool bVisible = false;
    uint64_t nMaxBytes = 0;
    std::deque<std::wstring> aRecent;
    wchar_t aBuffer[FORMAT_BUFFER];
};

// The request the thread serves: what its line will say and the lines its
// handlers wrote.
struct tsRequestState
{
    bool bActive = false;
    bool bFailed = false;
    std::wstring sMethod;
    std::wstring sUser;
    std::wstring sReply;
    std::vector<std::wstring> aLines;
    size_t nDropped = 0;
};

thread_local tsRequestState t_Request;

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

namespace
{
std::string RotatedName(const std::string& sPath, int n) { return sPath + "." + std::to_string(n); }

// The file has grown past its size: the older files move up by one, the
// oldest goes, and a new file begins. Under the mutex.
void Rotate(tsServerLogState& st)
{
    const std::string sPath = tToUTF8(tServerLogPath());
    fclose(st.pFile);
    st.pFile = nullptr;
    std::remove(RotatedName(sPath, kServerLogKeptFiles).c_str());
    for (int n = kServerLogKeptFiles - 1; n >= 1; --n)
        std::rename(RotatedName(sPath, n).c_str(), RotatedName(sPath, n + 1).c_str());
    std::rename(sPath.c_str(), RotatedName(sPath, 1).c_str());
    st.pFile = fopen(sPath.c_str(), "ab");
}

// Writes one finished line everywhere it goes; under the mutex.
void WriteLine(tsServerLogState& st, const std::wstring& sLine)
{
    if (st.pFile)
    {
        fprintf(st.pFile, "%s|%s\n", Stamp().c_str(), tToUTF8(sLine).c_str());
        fflush(st.pFile);
        const long nSize = ftell(st.pFile);
        if (st.nMaxBytes > 0 && nSize > 0 && static_cast<uint64_t>(nSize) >= st.nMaxBytes)
            Rotate(st);
    }
    if (st.bVisible)
    {
        st.aRecent.push_back(sLine);
        while (st.aRecent.size() > MAX_RECENT_LINES)
            st.aRecent.pop_front();
    }
    vkLog(L"SERVERLOG:%s", sLine.c_str());
}

// Text from the request that goes into a line: printable, and short.
std::wstring Printable(const std::wstring& s, size_t nMax)
{
    std::wstring out;
    for (wchar_t c : s)
    {
        if (out.size() >= nMax)
        {
            out += L"...";
            break;
        }
        out += (c < 0x20 || c == 0x7F || c == L' ') ? L'_' : c;
    }
    return out;
}
}

void tServerLogSetMaxBytes(uint64_t nBytes)
{
    tsServerLogState& st = State();
    tcMutexLocker lock(&st.mutex);
    st.nMaxBytes = nBytes;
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
    std::wstring sLine(st.aBuffer);
    if (t_Request.bActive)
    {
        if (t_Request.aLines.size() < MAX_REQUEST_LINES)
            t_Request.aLines.push_back(std::move(sLine));
        else
            ++t_Request.nDropped;
        return;
    }
    WriteLine(st, sLine);
}

void tcServerLogRequest::Begin()
{
    t_Request = tsRequestState();
    t_Request.bActive = true;
}

bool tcServerLogRequest::Active() { return t_Request.bActive; }

void tcServerLogRequest::SetMethod(const std::wstring& sName)
{
    if (t_Request.bActive)
        t_Request.sMethod = sName;
}

void tcServerLogRequest::SetUser(const std::wstring& sName)
{
    if (t_Request.bActive)
        t_Request.sUser = sName;
}

void tcServerLogRequest::SetReply(const std::wstring& sLogged)
{
    if (t_Request.bActive)
        t_Request.sReply = sLogged;
}

void tcServerLogRequest::SetFailed()
{
    if (t_Request.bActive)
        t_Request.bFailed = true;
}

std::wstring tServerLogPathOf(const std::string& sTarget)
{
    if (sTarget.empty())
        return L"-";
    // A path segment is shown when it reads as a name; any other text may
    // be parameters (a mistyped call carries a password as well), so only
    // its length is.
    auto Segment = [&](size_t nStart) {
        const size_t nEnd = std::min(sTarget.find_first_of("/?#", nStart), sTarget.size());
        bool bName = nEnd - nStart <= 64;
        for (size_t i = nStart; i < nEnd && bName; ++i)
        {
            const char c = sTarget[i];
            bName = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == '~' ||
                    c == ':';
        }
        std::wstring s = bName ? tFromUTF8(sTarget.substr(nStart, nEnd - nStart))
                               : L"(" + std::to_wstring(nEnd - nStart) + L" bytes)";
        if (nEnd < sTarget.size() && sTarget[nEnd] == '/')
            s += L'/';
        return std::make_pair(s, nEnd);
    };
    for (const char* sPrefix : {"/jsonrpc/", "/api/"})
    {
        const std::string sp(sPrefix);
        if (sTarget.compare(0, sp.size(), sp) == 0)
            return tFromUTF8(sp) + Segment(sp.size()).first;
    }
    if (sTarget[0] != '/')
        return L"(" + std::to_wstring(sTarget.size()) + L" bytes)";
    return L"/" + Segment(1).first;
}

void tcServerLogRequest::End(const std::string& sVerb, const std::string& sTarget, int nStatus, uint64_t nBytes,
                             int64_t nMicroseconds)
{
    tsRequestState request;
    std::swap(request, t_Request);
    t_Request = tsRequestState();
    const bool bFailed = request.bFailed || nStatus >= 400;
    std::wstring sLine = L"REQUEST " + (sVerb.empty() ? std::wstring(L"-") : Printable(tFromUTF8(sVerb), 16)) +
                         L" " + tServerLogPathOf(sTarget);
    if (!request.sMethod.empty())
        sLine += L" method=" + Printable(request.sMethod, 64);
    sLine += L" status=" + std::to_wstring(nStatus) + L" bytes=" + std::to_wstring(nBytes) + L" time=" +
             std::to_wstring(nMicroseconds) + L"us";
    if (!request.sUser.empty())
        sLine += L" user=" + Printable(request.sUser, 64);
    if (bFailed)
        sLine += L" FAILED";
    tsServerLogState& st = State();
    tcMutexLocker lock(&st.mutex);
    WriteLine(st, sLine);
    if (!bFailed)
        return;
    for (const std::wstring& s : request.aLines)
        WriteLine(st, L"  " + s);
    if (request.nDropped)
        WriteLine(st, L"  (" + std::to_wstring(request.nDropped) + L" more lines)");
    if (!request.sReply.empty())
        WriteLine(st, L"  RETURN:" + request.sReply);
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
