#include "server/vkServerLog.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "services/vkLogsFolder.h"

#include <wx/filename.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
const size_t MAX_RECENT_LINES = 1000;
const size_t FORMAT_BUFFER = 32768;

// Lines a failing request keeps at most; more are counted.
const size_t MAX_REQUEST_LINES = 200;

// The file's buffer: a busy server writes it out some sixty lines at a time.
const size_t FILE_BUFFER = 64 * 1024;
// How long the line of a request that went well may wait for the file.
const auto FLUSH_DELAY = std::chrono::milliseconds(100);

// Lines reach the file through its buffer. A line that tells of a failure,
// and every line outside a request, is flushed at once, with its copy in
// the program log; the lines of requests that went well are flushed by the
// flusher thread within FLUSH_DELAY, and their copies in the program log
// reach its file with the next write there or with that flush. So a request
// costs no system call of the logs' own and waits for no other request's
// write.
struct tsServerLogState
{
    std::mutex mutex;
    FILE* pFile = nullptr;
    // The file's size with what its buffer holds.
    uint64_t nFileBytes = 0;
    bool bVisible = false;
    uint64_t nMaxBytes = 0;
    std::deque<std::wstring> aRecent;
    // Bytes in the file's buffer or copies in the program log's queue that
    // the flusher has not yet seen to; set without the mutex, which is
    // taken only to wake the flusher.
    std::atomic<bool> bPending{false};
    // Where the latest copy ends in the program log's queue.
    std::atomic<uint64_t> nLogTicket{0};
    std::condition_variable wake;
    std::thread flusher;
    bool bStopFlusher = false;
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
    // Instead of sReply: the text of a kept reply, or the whole text for
    // fShow to make it.
    std::shared_ptr<const std::wstring> pReply;
    std::wstring sReplyText;
    // Or the reply's bytes, for fShow.
    std::shared_ptr<const std::string> pReplyBytes;
    std::wstring (*fShow)(const std::wstring&) = nullptr;
    std::vector<std::wstring> aLines;
    size_t nDropped = 0;
};

thread_local tsRequestState t_Request;

tsServerLogState& State()
{
    static tsServerLogState* pState = new tsServerLogState;
    return *pState;
}

// "%Y%m%d %H:%M:%S|" now, kept by each thread while the second lasts.
const std::string& Stamp()
{
    thread_local time_t t_tStamp = -1;
    thread_local std::string t_sStamp;
    const time_t t = time(nullptr);
    if (t != t_tStamp)
    {
        struct tm local;
        localtime_r(&t, &local);
        char s[32];
        strftime(s, sizeof s, "%Y%m%d %H:%M:%S|", &local);
        t_sStamp = s;
        t_tStamp = t;
    }
    return t_sStamp;
}

// tsLine is one line as both logs take it, made before the mutex is taken.
struct tsLine
{
    // bCopy: the line goes to the program log too.
    explicit tsLine(std::wstring s, bool bCopy = true) : sWide(std::move(s))
    {
        const std::string sText = tToUTF8(sWide);
        sFile.reserve(Stamp().size() + sText.size() + 1);
        sFile = Stamp();
        sFile += sText;
        sFile += '\n';
        if (bCopy)
            sCopy = "SERVERLOG:" + sText;
    }
    std::wstring sWide;
    // For the program log (empty without bCopy), and for the file with its
    // time.
    std::string sCopy;
    std::string sFile;
};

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

namespace
{
std::string RotatedName(const std::string& sPath, int n) { return sPath + "." + std::to_string(n); }

// Opens the file for appending, with its size; under the mutex.
void OpenFile(tsServerLogState& st, const std::string& sPath)
{
    st.nFileBytes = 0;
    st.pFile = nullptr;
    // Readable by its user only, as the program's log.
    const int fd = ::open(sPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    st.pFile = fdopen(fd, "a");
    if (!st.pFile)
    {
        ::close(fd);
        return;
    }
    setvbuf(st.pFile, nullptr, _IOFBF, FILE_BUFFER);
    struct stat info;
    if (fstat(fileno(st.pFile), &info) == 0)
        st.nFileBytes = static_cast<uint64_t>(info.st_size);
}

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
    OpenFile(st, sPath);
}

// Puts the lines into the file's buffer and the recent lines; under the
// mutex.
void WriteLines(tsServerLogState& st, std::vector<tsLine>& aLines)
{
    for (tsLine& line : aLines)
    {
        if (st.pFile)
        {
            fwrite(line.sFile.data(), 1, line.sFile.size(), st.pFile);
            st.nFileBytes += line.sFile.size();
            if (st.nMaxBytes > 0 && st.nFileBytes >= st.nMaxBytes)
                Rotate(st);
        }
        if (st.bVisible)
        {
            st.aRecent.push_back(std::move(line.sWide));
            while (st.aRecent.size() > MAX_RECENT_LINES)
                st.aRecent.pop_front();
        }
    }
}

// Writes the lines to the server log, and with bCopy to the program log.
// With bNow the files have them on return; else the flusher sees to that
// within FLUSH_DELAY.
void WriteAndDeliver(std::vector<tsLine>& aLines, bool bNow, bool bCopy = true)
{
    tsServerLogState& st = State();
    std::unique_lock<std::mutex> lock(st.mutex);
    WriteLines(st, aLines);
    if (bNow && st.pFile)
        fflush(st.pFile);
    bNow = bNow || !st.flusher.joinable();
    lock.unlock();
    // Outside the mutex: requests that end meanwhile do not wait for this.
    uint64_t nTicket = 0;
    if (bCopy)
        for (const tsLine& line : aLines)
            nTicket = std::max(nTicket, tcLog::LogLineUnwaited(line.sCopy.data(), line.sCopy.size()));
    if (bNow)
    {
        tcLog::WaitWritten(nTicket);
        return;
    }
    uint64_t nSeen = st.nLogTicket.load();
    while (nSeen < nTicket && !st.nLogTicket.compare_exchange_weak(nSeen, nTicket))
    {
    }
    // Only the first line since the last flush wakes the flusher.
    if (st.bPending.exchange(true))
        return;
    lock.lock();
    const bool bGone = !st.flusher.joinable();
    lock.unlock();
    st.wake.notify_one();
    // A stop came meanwhile and may have missed the copies.
    if (bGone)
        tcLog::WaitWritten(nTicket);
}

void Flusher(tsServerLogState& st)
{
    std::unique_lock<std::mutex> lock(st.mutex);
    for (;;)
    {
        st.wake.wait(lock, [&] { return st.bPending.load() || st.bStopFlusher; });
        if (st.bStopFlusher)
            return;
        // A burst of requests is flushed once.
        st.wake.wait_for(lock, FLUSH_DELAY, [&] { return st.bStopFlusher; });
        if (st.pFile)
            fflush(st.pFile);
        st.bPending.store(false);
        const uint64_t nTicket = st.nLogTicket.load();
        lock.unlock();
        tcLog::WaitWritten(nTicket);
        lock.lock();
    }
}
}

void tServerLogStart()
{
    tsServerLogState& st = State();
    std::unique_lock<std::mutex> lock(st.mutex);
    if (st.pFile)
        return;
    OpenFile(st, tToUTF8(tServerLogPath()));
    if (!st.pFile)
        return;
    const std::string s = Stamp() + "Logging started\n";
    fwrite(s.data(), 1, s.size(), st.pFile);
    st.nFileBytes += s.size();
    fflush(st.pFile);
    if (!st.flusher.joinable())
    {
        st.bStopFlusher = false;
        st.flusher = std::thread([&st] { Flusher(st); });
    }
}

void tServerLogStop()
{
    tsServerLogState& st = State();
    std::unique_lock<std::mutex> lock(st.mutex);
    if (st.pFile)
    {
        const std::string s = Stamp() + "Logging stopped\n";
        fwrite(s.data(), 1, s.size(), st.pFile);
        fclose(st.pFile);
        st.pFile = nullptr;
    }
    if (!st.flusher.joinable())
        return;
    st.bStopFlusher = true;
    std::thread flusher = std::move(st.flusher);
    lock.unlock();
    st.wake.notify_one();
    flusher.join();
    st.bPending.store(false);
    tcLog::WaitWritten(st.nLogTicket.load());
}

namespace
{
// Text from the request that goes into a line: printable, and short.
// s cut to nMax characters and appended to out, blanks and control
// characters shown as "_".
void AppendPrintable(std::wstring& out, const std::wstring& s, size_t nMax)
{
    size_t n = 0;
    for (wchar_t c : s)
    {
        if (n++ >= nMax)
        {
            out += L"...";
            break;
        }
        out += (c < 0x20 || c == 0x7F || c == L' ') ? L'_' : c;
    }
}
}

void tServerLogSetMaxBytes(uint64_t nBytes)
{
    tsServerLogState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.nMaxBytes = nBytes;
}

void tServerLog(const wchar_t* sFormat, ...)
{
    if (!sFormat)
        return;
    // The thread's own buffer: formatting needs no lock.
    thread_local std::unique_ptr<wchar_t[]> t_aBuffer;
    if (!t_aBuffer)
        t_aBuffer.reset(new wchar_t[FORMAT_BUFFER]);
    const std::wstring sFmt = RewriteFormat(sFormat);
    va_list args;
    va_start(args, sFormat);
    // The process runs in a UTF-8 character locale (set once at start-up),
    // so wide formatting takes every character.
    const int n = vswprintf(t_aBuffer.get(), FORMAT_BUFFER, sFmt.c_str(), args);
    va_end(args);
    if (n < 0)
        t_aBuffer[FORMAT_BUFFER - 1] = 0;
    std::wstring sLine(t_aBuffer.get());
    if (t_Request.bActive)
    {
        if (t_Request.aLines.size() < MAX_REQUEST_LINES)
            t_Request.aLines.push_back(std::move(sLine));
        else
            ++t_Request.nDropped;
        return;
    }
    std::vector<tsLine> aLines;
    aLines.emplace_back(std::move(sLine));
    WriteAndDeliver(aLines, true);
}

void tcServerLogRequest::Begin()
{
    t_Request = tsRequestState();
    t_Request.bActive = true;
}

bool tcServerLogRequest::Active() { return t_Request.bActive; }

void tcServerLogRequest::Drop() { t_Request = tsRequestState(); }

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
    if (!t_Request.bActive)
        return;
    t_Request.sReply = sLogged;
    t_Request.pReply.reset();
    t_Request.pReplyBytes.reset();
    t_Request.fShow = nullptr;
}

void tcServerLogRequest::SetReply(std::shared_ptr<const std::wstring> pLogged)
{
    if (!t_Request.bActive || !pLogged)
        return;
    t_Request.sReply.clear();
    t_Request.pReply = std::move(pLogged);
    t_Request.pReplyBytes.reset();
    t_Request.fShow = nullptr;
}

void tcServerLogRequest::SetReplyText(std::wstring sText, std::wstring (*fShow)(const std::wstring&))
{
    if (!t_Request.bActive || !fShow)
        return;
    t_Request.sReply.clear();
    t_Request.pReply.reset();
    t_Request.sReplyText = std::move(sText);
    t_Request.pReplyBytes.reset();
    t_Request.fShow = fShow;
}

void tcServerLogRequest::SetReplyBytes(std::shared_ptr<const std::string> pBytes,
                                       std::wstring (*fShow)(const std::wstring&))
{
    if (!t_Request.bActive || !fShow || !pBytes)
        return;
    t_Request.sReply.clear();
    t_Request.pReply.reset();
    t_Request.sReplyText.clear();
    t_Request.pReplyBytes = std::move(pBytes);
    t_Request.fShow = fShow;
}

void tcServerLogRequest::SetFailed()
{
    if (t_Request.bActive)
        t_Request.bFailed = true;
}

namespace
{
// As std::to_wstring writes it, without its formatted printing.
void AppendDecimal(std::wstring& s, uint64_t n)
{
    wchar_t aDigits[24];
    size_t k = 0;
    do
    {
        aDigits[k++] = static_cast<wchar_t>(L'0' + n % 10);
        n /= 10;
    } while (n);
    while (k)
        s += aDigits[--k];
}

void AppendDecimal(std::wstring& s, int64_t n)
{
    if (n < 0)
        s += L'-';
    AppendDecimal(s, n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n));
}
}

namespace
{
void tAppendServerLogPath(std::wstring& s, const std::string& sTarget)
{
    if (sTarget.empty())
    {
        s += L'-';
        return;
    }
    auto Bytes = [&](size_t n) {
        s += L'(';
        AppendDecimal(s, static_cast<uint64_t>(n));
        s += L" bytes)";
    };
    // A path segment is shown when it reads as a name; any other text may
    // be parameters (a mistyped call carries a password as well), so only
    // its length is.
    auto Segment = [&](size_t nStart) {
        const size_t nEnd = std::min(sTarget.find_first_of("/?#", nStart), sTarget.size());
        bool bName = nEnd - nStart <= 64;
        bool bPlain = true;
        for (size_t i = nStart; i < nEnd && bName; ++i)
        {
            const char c = sTarget[i];
            bName = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == '~' ||
                    c == ':';
            bPlain = bPlain && static_cast<unsigned char>(c) < 0x80;
        }
        if (!bName)
            Bytes(nEnd - nStart);
        else if (bPlain)
            for (size_t i = nStart; i < nEnd; ++i)
                s += static_cast<wchar_t>(sTarget[i]);
        else
            s += tFromUTF8(sTarget.substr(nStart, nEnd - nStart));
        if (nEnd < sTarget.size() && sTarget[nEnd] == '/')
            s += L'/';
    };
    for (const char* sPrefix : {"/jsonrpc/", "/api/"})
    {
        const size_t nPrefix = std::strlen(sPrefix);
        if (sTarget.compare(0, nPrefix, sPrefix) == 0)
        {
            for (size_t i = 0; i < nPrefix; ++i)
                s += static_cast<wchar_t>(sPrefix[i]);
            Segment(nPrefix);
            return;
        }
    }
    if (sTarget[0] != '/')
    {
        Bytes(sTarget.size());
        return;
    }
    s += L'/';
    Segment(1);
}
}

std::wstring tServerLogPathOf(const std::string& sTarget)
{
    std::wstring s;
    tAppendServerLogPath(s, sTarget);
    return s;
}

void tcServerLogRequest::End(const std::string& sVerb, const std::string& sTarget, int nStatus, uint64_t nBytes,
                             int64_t nMicroseconds)
{
    tsRequestState request;
    std::swap(request, t_Request);
    t_Request = tsRequestState();
    const bool bFailed = request.bFailed || nStatus >= 400;
    // Built in place: every request writes one.
    std::wstring sLine;
    sLine.reserve(128);
    sLine += L"REQUEST ";
    if (sVerb.empty())
        sLine += L'-';
    else
        AppendPrintable(sLine, tFromUTF8(sVerb), 16);
    sLine += L' ';
    tAppendServerLogPath(sLine, sTarget);
    if (!request.sMethod.empty())
    {
        sLine += L" method=";
        AppendPrintable(sLine, request.sMethod, 64);
    }
    sLine += L" status=";
    AppendDecimal(sLine, static_cast<int64_t>(nStatus));
    sLine += L" bytes=";
    AppendDecimal(sLine, nBytes);
    sLine += L" time=";
    AppendDecimal(sLine, nMicroseconds);
    sLine += L"us";
    if (!request.sUser.empty())
    {
        sLine += L" user=";
        AppendPrintable(sLine, request.sUser, 64);
    }
    if (bFailed)
        sLine += L" FAILED";
    std::vector<tsLine> aLines;
    aLines.reserve(bFailed ? request.aLines.size() + 3 : 1);
    aLines.emplace_back(std::move(sLine), false);
    if (bFailed)
    {
        for (const std::wstring& s : request.aLines)
            aLines.emplace_back(L"  " + s, false);
        if (request.nDropped)
            aLines.emplace_back(L"  (" + std::to_wstring(request.nDropped) + L" more lines)", false);
        if (request.fShow)
            request.sReply = request.fShow(request.pReplyBytes ? tFromUTF8(*request.pReplyBytes) : request.sReplyText);
        const std::wstring& sReply = request.pReply ? *request.pReply : request.sReply;
        if (!sReply.empty())
            aLines.emplace_back(L"  RETURN:" + sReply, false);
    }
    // Only in the server log, which is rotated: a program log that took
    // every request grew without end under load. A failure is in the file
    // before the next request.
    WriteAndDeliver(aLines, bFailed, false);
}

void tServerLogSetVisible(bool bVisible)
{
    tsServerLogState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.bVisible = bVisible;
}

bool tServerLogIsVisible()
{
    tsServerLogState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.bVisible;
}

std::deque<std::wstring> tServerLogTakeRecentLines()
{
    tsServerLogState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    std::deque<std::wstring> out;
    out.swap(st.aRecent);
    return out;
}
