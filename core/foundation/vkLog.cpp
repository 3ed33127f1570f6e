#include "foundation/vkLog.h"
#include "foundation/vkLogHeld.h"

#include "foundation/vkAssert.h"
#include "foundation/vkBuildInfo.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLibraryWindows.h"
#include "foundation/vkLogDeferral.h"
#include "foundation/vkMemory.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkSecretMask.h"
#include "foundation/vkThreads.h"
#include "foundation/vkUtils.h"

#include <wx/app.h>
#include <wx/string.h>

#include <fcntl.h>
#include <pthread.h>
#include <stdio_ext.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

std::wstring g_sLogFilename;

namespace
{
// Read for null-ness under the log lock alone while a rotation, under the
// file lock, replaces it.
std::atomic<FILE*> g_pLog{nullptr};
// See vkLogBatchRun.
std::atomic<bool> g_bBatchRun{false};
// See vkLogQuietTerminal.
std::atomic<bool> g_bQuietTerminal{false};
constexpr size_t kEarlyEchoKept = 64 * 1024;
std::atomic<uint64_t> g_nLogMaxBytes{kLogDefaultMaxBytes};
// Changed without the lock: a process-wide counter, not one per thread.
std::atomic<int> g_nLogIndent{0};
// Set by vkLogN: the next write to the file continues the line.
bool g_bLogContinues = false;
tcMutexRecursive* g_LogLock = nullptr;

const wchar_t kVisibleWarning[] = L"Visible warning: ";
const wchar_t kError[] = L"ERROR:";

// Formats into the calling thread's buffer behind sLead. Returns the buffer
// (lead included) and the length of the text after the lead, or null when no
// buffer could be made. A text that does not fit is cut at the buffer's end.
wchar_t* tFormat(const wchar_t* sLead, const wchar_t* sFormat, bool bLineEnd, va_list args,
                 size_t& nLen)
{
    // Shared with tStrFormat and its kin, which copy their text out at once.
    tcMemBuffer* pMem = tFormatBuffer();
    if (!pMem)
        return nullptr;
    wchar_t* pBuffer = reinterpret_cast<wchar_t*>(pMem->m_pData);
    std::wstring sAdapted;
    tAdaptWideFormat(sFormat, sAdapted);
    if (bLineEnd)
        sAdapted += L'\n';

    const size_t nLead = std::wcslen(sLead);
    std::wmemcpy(pBuffer, sLead, nLead);
    wchar_t* pText = pBuffer + nLead;
    size_t nRoom = pMem->m_uSize / sizeof(wchar_t) - nLead;

    va_list retry;
    va_copy(retry, args);
    int n = std::vswprintf(pText, nRoom, sAdapted.c_str(), args);
    // A long text gets a bigger buffer, up to the cap, before it is cut.
    while (n < 0 && tGrowFormatBuffer())
    {
        pMem = tFormatBuffer();
        pBuffer = reinterpret_cast<wchar_t*>(pMem->m_pData);
        std::wmemcpy(pBuffer, sLead, nLead);
        pText = pBuffer + nLead;
        nRoom = pMem->m_uSize / sizeof(wchar_t) - nLead;
        va_list again;
        va_copy(again, retry);
        n = std::vswprintf(pText, nRoom, sAdapted.c_str(), again);
        va_end(again);
    }
    if (n < 0)
    {
        // The C library leaves no terminator after a cut or an unconvertible
        // argument; formatting again over zeros ends the text where it stopped.
        std::wmemset(pText, 0, nRoom);
        std::vswprintf(pText, nRoom, sAdapted.c_str(), retry);
        pText[nRoom - 1] = 0;
        n = static_cast<int>(std::wcslen(pText));
        // The slack behind the buffer holds the line end of a cut line.
        if (bLineEnd && (n == 0 || pText[n - 1] != L'\n'))
        {
            pText[n++] = L'\n';
            pText[n] = 0;
        }
    }
    va_end(retry);
    nLen = static_cast<size_t>(n);
    return pBuffer;
}

// Lines reach the file in groups: a write queues its bytes under the log lock,
// in log order, and its caller then waits outside the lock until a write to
// the file has covered them. While one thread writes to the file, the others
// queue, and the next write takes all of theirs, so that a log call still
// returns with its text flushed at the cost of far fewer system calls.
// Lock order: log lock, then m_FileLock, then m_QueueLock.
struct tsLogQueue
{
    std::mutex m_QueueLock;
    // Bytes queued and not yet taken by a write; guarded by m_QueueLock.
    std::string m_sQueued;
    // Bytes ever queued; guarded by m_QueueLock.
    uint64_t m_nQueuedEnd = 0;
    // One writer to the file at a time, so that groups keep their order; it
    // guards m_sWriting, and g_pLog changes only while it is held too.
    std::mutex m_FileLock;
    std::string m_sWriting;
    // Bytes ever written (or given up on a write error).
    std::atomic<uint64_t> m_nWrittenEnd{0};
    // Set while a waiter holds m_FileLock to write.
    std::atomic<bool> m_bWriting{false};
    // The open file's path (UTF-8) and the bytes in it; guarded by
    // m_FileLock. A rotation that could not take the new file's lock ends
    // rotating for that file.
    std::string m_sPath;
    uint64_t m_nFileBytes = 0;
    bool m_bRotates = true;
    // Lines the file could not take (a full disk): when that began and last
    // happened, how many, and why; said once the file takes lines again.
    // The file's last byte ended a line; a cut write leaves it open, and the
    // next write ends it first. Guarded by m_FileLock.
    bool m_bLosing = false;
    std::time_t m_tLostFrom = 0;
    std::time_t m_tLostTo = 0;
    uint64_t m_nLostLines = 0;
    uint64_t m_nLostBytes = 0;
    int m_nLostErrno = 0;
    bool m_bFileMidLine = false;
    // The prefix's date and time for m_tStamp; guarded by the log lock.
    std::time_t m_tStamp = -1;
    std::string m_sStamp;
    // The last whole line (indentation and text), how often in a row it
    // came, and how many of those were only counted; guarded by the log
    // lock.
    std::string m_sLastLine;
    uint64_t m_nSeen = 0;
    uint64_t m_nRepeats = 0;
    // What the echo wrote to standard output before the program said
    // whether the run is a batch run or opened a file (the library starts
    // before main), up to kEarlyEchoKept bytes; guarded by the log lock.
    std::string m_sEarlyEcho;
    bool m_bEarlyEchoOpen = true;
    // Set while m_sEarlyEcho waits unwritten: the library's start-up lines,
    // kept from a terminal until the program says where its lines go.
    bool m_bEarlyEchoWaits = false;
    // Set once the log file could not be opened: the terminal is then the
    // only place a quiet terminal's lines can go.
    bool m_bNoFile = false;
    // A batch run's texts from before its log file opened, the library's
    // start-up lines among them, held for that file (up to kEarlyEchoKept
    // bytes, then standard error takes them); guarded by the log lock.
    std::string m_sHeldForFile;
    // What of it has not been written to standard error already (a batch
    // run's warnings go there at once): what that stream takes if no file opens.
    std::string m_sHeldNotShown;
    bool m_bHolding = false;
};

// Set while a batch run's warning, already on standard error, passes the echo.
thread_local bool t_bShownOnStderr = false;

// See vkLogLibraryStarting.
std::atomic<bool> g_bLibraryStarting{false};


tsLogQueue& tQueue()
{
    // Never destroyed: threads may log while the process exits.
    static tsLogQueue* p = new tsLogQueue;
    return *p;
}

// Opens the file for appending, close-on-exec (a program started from here
// must not hold the lock on), readable by its user only, and takes its
// advisory lock. Null when another
// process holds the lock (bHeld) or the file cannot be opened. A file system
// without such locks gets the file unlocked.
FILE* tOpenLocked(const std::string& sPath, bool& bHeld)
{
    bHeld = false;
    const int nFd = ::open(sPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (nFd < 0)
        return nullptr;
    // The log names documents and users: a file an older run left open to
    // others is closed too. Only a file: a log sent to a device (/dev/null)
    // must leave the device as everyone else needs it.
    struct stat st;
    if (::fstat(nFd, &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(nFd, 0600);
    if (::flock(nFd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
    {
        bHeld = true;
        ::close(nFd);
        return nullptr;
    }
    FILE* pFile = ::fdopen(nFd, "a");
    if (!pFile)
        ::close(nFd);
    return pFile;
}

// "<stem>-<n><extension>" beside the path: "wqTerm.log" gives "wqTerm-2.log".
std::string tNumberedPath(const std::string& sPath, int n)
{
    if (n <= 1)
        return sPath;
    const size_t nSlash = sPath.rfind('/');
    size_t nDot = sPath.rfind('.');
    if (nDot == std::string::npos || (nSlash != std::string::npos && nDot < nSlash) || nDot == nSlash + 1)
        nDot = sPath.size();
    return sPath.substr(0, nDot) + "-" + std::to_string(n) + sPath.substr(nDot);
}

std::string tRotatedPath(const std::string& sPath, int n) { return sPath + "." + std::to_string(n); }

// The file has reached its size: the older files move up by one, the oldest
// goes, and a new file begins under the same name. The caller holds
// m_FileLock; the old file stays locked until the new one is.
void tRotate()
{
    tsLogQueue& q = tQueue();
    const std::string& sPath = q.m_sPath;
    std::remove(tRotatedPath(sPath, kLogKeptFiles).c_str());
    for (int n = kLogKeptFiles - 1; n >= 1; --n)
        std::rename(tRotatedPath(sPath, n).c_str(), tRotatedPath(sPath, n + 1).c_str());
    if (std::rename(sPath.c_str(), tRotatedPath(sPath, 1).c_str()) != 0)
    {
        q.m_bRotates = false;
        return;
    }
    bool bHeld = false;
    FILE* pNew = tOpenLocked(sPath, bHeld);
    if (!pNew)
    {
        // Another copy took the name meanwhile: this one goes on in the
        // renamed file and never moves that copy's file.
        q.m_bRotates = false;
        return;
    }
    FILE* pOld = g_pLog.exchange(pNew);
    std::fclose(pOld);
    q.m_nFileBytes = 0;
    q.m_bFileMidLine = false;
}

// "20261217 09:05:03" for t, local time.
std::string tStampOf(std::time_t t)
{
    std::tm tmLocal{};
    localtime_r(&t, &tmLocal);
    char s[40];
    std::strftime(s, sizeof s, "%Y%m%d %H:%M:%S", &tmLocal);
    return s;
}

// Writes the n bytes at p to the descriptor: the count written; nErrno gets
// why it stopped short.
size_t tWriteAll(int nFd, const char* p, size_t n, int& nErrno)
{
    size_t nDone = 0;
    while (nDone < n)
    {
        const ssize_t k = ::write(nFd, p + nDone, n - nDone);
        if (k > 0)
            nDone += static_cast<size_t>(k);
        else if (k < 0 && errno == EINTR)
            continue;
        else
        {
            nErrno = k < 0 ? errno : ENOSPC;
            break;
        }
    }
    return nDone;
}

// Writes a group of whole lines to the log file; the bytes the file took.
// Lines it cannot take are counted, and the first write that succeeds again
// begins with a line that says what was lost and when, on standard error
// too; a line cut by the failure is ended first, so that no two run together.
// The caller holds m_FileLock.
uint64_t tWriteToFile(const std::string& sLines)
{
    tsLogQueue& q = tQueue();
    FILE* pFile = g_pLog;
    std::fflush(pFile);
    const int nFd = ::fileno(pFile);
    std::string sNote;
    if (q.m_bLosing)
    {
        const std::string sFrom = tStampOf(q.m_tLostFrom), sTo = tStampOf(q.m_tLostTo);
        sNote = (q.m_bFileMidLine ? "\n" : "") + tStampOf(std::time(nullptr)) + "|Log: " +
                std::to_string(q.m_nLostLines) + " lines (" + std::to_string(q.m_nLostBytes) +
                " bytes) from " + sFrom + " to " + sTo + " could not be written (" +
                std::strerror(q.m_nLostErrno) + ") and are lost\n";
    }
    int nErrno = 0;
    uint64_t nWritten = 0;
    if (!sNote.empty())
    {
        const size_t n = tWriteAll(nFd, sNote.data(), sNote.size(), nErrno);
        nWritten += n;
        if (n < sNote.size())
        {
            // Still full: the note waits, and a cut one is ended next time.
            if (n > 0)
                q.m_bFileMidLine = sNote[n - 1] != '\n';
            nErrno = nErrno ? nErrno : ENOSPC;
        }
        else
        {
            q.m_bFileMidLine = false;
            q.m_bLosing = false;
            const std::string sText = "Log file " + q.m_sPath + ": " + sNote.substr(sNote.find("|Log: ") + 6);
            std::fwrite(sText.data(), 1, sText.size(), stderr);
            std::fflush(stderr);
            q.m_nLostLines = q.m_nLostBytes = 0;
        }
    }
    size_t nDone = 0;
    if (!q.m_bLosing)
    {
        nDone = tWriteAll(nFd, sLines.data(), sLines.size(), nErrno);
        nWritten += nDone;
        if (nDone > 0)
            q.m_bFileMidLine = sLines[nDone - 1] != '\n';
    }
    if (nDone < sLines.size())
    {
        const std::time_t tNow = std::time(nullptr);
        if (!q.m_bLosing)
        {
            q.m_bLosing = true;
            q.m_tLostFrom = tNow;
            q.m_nLostErrno = nErrno;
            const std::string sText = "Log file " + q.m_sPath + " could not be written (" + std::strerror(nErrno) +
                                      ") from " + tStampOf(tNow) + "; its lines are lost until it can be again\n";
            std::fwrite(sText.data(), 1, sText.size(), stderr);
            std::fflush(stderr);
        }
        q.m_tLostTo = tNow;
        // A line the file took in part counts as lost: it is ended and the
        // note follows it.
        const size_t nLineStart = nDone ? sLines.rfind('\n', nDone - 1) : std::string::npos;
        const size_t nFrom = nLineStart == std::string::npos ? 0 : nLineStart + 1;
        q.m_nLostBytes += sLines.size() - nFrom;
        q.m_nLostLines += static_cast<uint64_t>(std::count(sLines.begin() + static_cast<std::ptrdiff_t>(nFrom),
                                                           sLines.end(), '\n'));
    }
    return nWritten;
}

// Writes whatever is queued; the caller holds m_FileLock.
void tWriteQueued()
{
    tsLogQueue& q = tQueue();
    uint64_t nEnd = 0;
    {
        std::lock_guard<std::mutex> queue(q.m_QueueLock);
        q.m_sWriting.swap(q.m_sQueued);
        nEnd = q.m_nQueuedEnd;
    }
    if (g_pLog && !q.m_sWriting.empty())
    {
        q.m_nFileBytes += tWriteToFile(q.m_sWriting);
        const uint64_t nMax = g_nLogMaxBytes.load(std::memory_order_relaxed);
        if (nMax > 0 && q.m_nFileBytes >= nMax && q.m_bRotates)
            tRotate();
    }
    // Kept for the next group, with its capacity.
    q.m_sWriting.clear();
    q.m_nWrittenEnd.store(nEnd, std::memory_order_release);
}

// Returns once the queued bytes up to nEnd are in the file. Called without
// the log lock where possible, so that others can queue meanwhile.
void tWaitWritten(uint64_t nEnd)
{
    if (nEnd == 0)
        return;
    tsLogQueue& q = tQueue();
    // A writer is busy for one system call: spin, then yield, a little before
    // sleeping, since waking a sleeper costs more than the write.
    constexpr int kSpins = 256;
    constexpr int kYields = kSpins + 64;
    for (int n = 0; q.m_nWrittenEnd.load(std::memory_order_acquire) < nEnd; ++n)
    {
        if (n >= kYields)
            q.m_FileLock.lock();
        // Waiters read the flag rather than all trying the lock.
        else if (q.m_bWriting.load(std::memory_order_relaxed) || !q.m_FileLock.try_lock())
        {
            if (n < kSpins)
                tCpuPause();
            else
                std::this_thread::yield();
            continue;
        }
        q.m_bWriting.store(true, std::memory_order_relaxed);
        if (q.m_nWrittenEnd.load(std::memory_order_acquire) < nEnd)
            tWriteQueued();
        q.m_bWriting.store(false, std::memory_order_relaxed);
        q.m_FileLock.unlock();
    }
}

// "20261217 09:05:03|" for the current second, kept while the second lasts;
// the caller holds the log lock.
const std::string& tStampNow()
{
    tsLogQueue& q = tQueue();
    const std::time_t t = std::time(nullptr);
    if (t != q.m_tStamp || q.m_sStamp.empty())
    {
        std::tm tmLocal{};
        localtime_r(&t, &tmLocal);
        char sDate[32];
        char sTime[32];
        std::strftime(sDate, sizeof sDate, "%Y%m%d", &tmLocal);
        std::strftime(sTime, sizeof sTime, "%H:%M:%S", &tmLocal);
        q.m_sStamp = std::string(sDate) + ' ' + sTime + '|';
        q.m_tStamp = t;
    }
    return q.m_sStamp;
}

// A line that comes again at once is written this often in a row; further
// copies are only counted.
constexpr uint64_t kRepeatsWritten = 3;

// Every write ends here; the caller holds the log lock. The text and, with
// bLineEnd, a line feed go to the file behind the prefix, and to standard
// output. Past kRepeatsWritten copies in a row, a whole line equal to the
// one before it is only counted in the file (the count follows once another
// line comes); the echo keeps it. Returns where the write's bytes end in the file queue (0 when no
// file is open) for tWaitWritten.
// Queues bytes for the file and returns where they end; the caller holds
// the log lock and has checked that a file is open.
uint64_t tQueueBytes(const std::string* pStamp, int nIndent, const char* pText, size_t nBytes, bool bLineEnd)
{
    tsLogQueue& q = tQueue();
    std::lock_guard<std::mutex> queue(q.m_QueueLock);
    const size_t nBefore = q.m_sQueued.size();
    if (pStamp)
    {
        q.m_sQueued += *pStamp;
        if (nIndent > 0)
            q.m_sQueued.append(2 * static_cast<size_t>(nIndent), ' ');
    }
    q.m_sQueued.append(pText, nBytes);
    if (bLineEnd)
        q.m_sQueued += '\n';
    q.m_nQueuedEnd += q.m_sQueued.size() - nBefore;
    return q.m_nQueuedEnd;
}

// The count of a line that came again and again, once a different line
// follows; the caller holds the log lock.
uint64_t tWriteRepeats()
{
    tsLogQueue& q = tQueue();
    uint64_t nEnd = 0;
    if (q.m_nRepeats > 0)
    {
        const std::string s = "(the line above came " + std::to_string(q.m_nRepeats) + " more times)";
        if (g_pLog)
            nEnd = tQueueBytes(&tStampNow(), 0, s.data(), s.size(), true);
    }
    q.m_nRepeats = 0;
    q.m_nSeen = 0;
    return nEnd;
}

// Ends the holding: what was held goes to pOut as it stands.
void tReleaseHeld(FILE* pOut)
{
    tsLogQueue& q = tQueue();
    q.m_bHolding = false;
    const std::string& sHeld = pOut == stderr ? q.m_sHeldNotShown : q.m_sHeldForFile;
    if (!sHeld.empty())
    {
        std::fwrite(sHeld.data(), 1, sHeld.size(), pOut);
        std::fflush(pOut);
    }
    std::string().swap(q.m_sHeldForFile);
    std::string().swap(q.m_sHeldNotShown);
}

// Holds a text for the file until it opens (and for standard error too,
// when it was not shown there); false when the hold is full.
bool tHoldForFile(const char* pText, size_t nBytes, bool bLineEnd, bool bShown)
{
    tsLogQueue& q = tQueue();
    if (q.m_sHeldForFile.size() + nBytes + 1 > kEarlyEchoKept)
        return false;
    q.m_sHeldForFile.append(pText, nBytes);
    if (bLineEnd)
        q.m_sHeldForFile += '\n';
    if (!bShown)
    {
        q.m_sHeldNotShown.append(pText, nBytes);
        if (bLineEnd)
            q.m_sHeldNotShown += '\n';
    }
    return true;
}

// Whether a logged text is a warning or an error, by how it begins.
bool tIsWarningOrError(const char* pText, size_t nBytes)
{
    for (const char* sLead : {"error", "warning", "visible warning", "fatal"})
    {
        const size_t n = std::strlen(sLead);
        if (nBytes >= n && strncasecmp(pText, sLead, n) == 0)
            return true;
    }
    return false;
}

// Start-up lines kept from a terminal go there now after all: the program
// never said its lines go elsewhere.
void tWriteWaitingEcho()
{
    tsLogQueue& q = tQueue();
    if (!q.m_bEarlyEchoWaits)
        return;
    q.m_bEarlyEchoWaits = false;
    std::fwrite(q.m_sEarlyEcho.data(), 1, q.m_sEarlyEcho.size(), stdout);
    std::fflush(stdout);
}

// The text without prefix to standard output; in a batch run held for the
// file until it opens, to standard error while none is open after that, else
// nowhere; with a quiet terminal only warnings and errors, to standard error.
void tEcho(const char* pText, size_t nBytes, bool bLineEnd)
{
    FILE* pOut = stdout;
    if (g_bQuietTerminal.load(std::memory_order_relaxed) && !g_bBatchRun.load(std::memory_order_relaxed) &&
        !tQueue().m_bNoFile)
    {
        // The rest of a line goes where its start went.
        static int s_nOpenLine = 0; // 1 shown, 2 not shown
        const bool bShown =
            !t_bShownOnStderr && (s_nOpenLine ? s_nOpenLine == 1 : tIsWarningOrError(pText, nBytes));
        const bool bEnds = bLineEnd || (nBytes > 0 && pText[nBytes - 1] == '\n');
        s_nOpenLine = bEnds ? 0 : (bShown ? 1 : 2);
        if (bShown)
        {
            std::fwrite(pText, 1, nBytes, stderr);
            if (bLineEnd)
                std::fputc('\n', stderr);
        }
        // Until the file opens it is held for it.
        if (tQueue().m_bHolding && !g_pLog)
            tHoldForFile(pText, nBytes, bLineEnd, bShown);
        return;
    }
    if (g_bBatchRun.load(std::memory_order_relaxed))
    {
        if (g_pLog)
            return;
        tsLogQueue& q = tQueue();
        if (q.m_bHolding)
        {
            if (tHoldForFile(pText, nBytes, bLineEnd, t_bShownOnStderr))
                return;
            tReleaseHeld(stderr);
            if (t_bShownOnStderr)
                return;
        }
        pOut = stderr;
    }
    tsLogQueue& q = tQueue();
    if (pOut == stdout)
    {
        // A terminal shows a line at once: the library's start-up lines wait
        // until the program says whether its terminal is to see them.
        if (g_bLibraryStarting.load(std::memory_order_relaxed) && q.m_bEarlyEchoOpen &&
            q.m_sEarlyEcho.size() + nBytes + 1 <= kEarlyEchoKept && (q.m_bEarlyEchoWaits || isatty(STDOUT_FILENO)))
        {
            q.m_bEarlyEchoWaits = true;
            q.m_sEarlyEcho.append(pText, nBytes);
            if (bLineEnd)
                q.m_sEarlyEcho += '\n';
            return;
        }
        tWriteWaitingEcho();
    }
    std::fwrite(pText, 1, nBytes, pOut);
    if (bLineEnd)
        std::fputc('\n', pOut);
    if (q.m_bEarlyEchoOpen && pOut == stdout)
    {
        if (q.m_sEarlyEcho.size() + nBytes + 1 > kEarlyEchoKept)
            q.m_bEarlyEchoOpen = false;
        else
        {
            q.m_sEarlyEcho.append(pText, nBytes);
            if (bLineEnd)
                q.m_sEarlyEcho += '\n';
        }
    }
}

uint64_t tWriteText(const char* pText, size_t nBytes, bool bLineEnd = false, int nIndentExtra = 0)
{
    // No URL's password or token reaches the file or the terminal, whoever
    // logs the address.
    std::string sMasked;
    if (pText && nBytes > 3 && memmem(pText, nBytes, "://", 3) && std::memchr(pText, '@', nBytes))
    {
        sMasked = tMaskURLUserInfo(std::string(pText, nBytes));
        pText = sMasked.data();
        nBytes = sMasked.size();
    }
    tsLogQueue& q = tQueue();
    const bool bPrefix = !g_bLogContinues;
    g_bLogContinues = false;
    // A whole line equal to the one before is only counted.
    const bool bWholeLine = bPrefix && (bLineEnd ? std::memchr(pText, '\n', nBytes) == nullptr
                                                 : nBytes > 0 && pText[nBytes - 1] == '\n' &&
                                                       std::memchr(pText, '\n', nBytes - 1) == nullptr);
    const int nIndent = bPrefix ? std::max(0, g_nLogIndent.load() + nIndentExtra) : 0;
    const size_t nPad = nIndent > 0 ? 2 * static_cast<size_t>(nIndent) : 0;
    uint64_t nEnd = 0;
    // Without a file there is nothing to count for.
    if (bWholeLine && g_pLog)
    {
        const size_t nText = bLineEnd ? nBytes : nBytes - 1;
        const bool bSame = !q.m_sLastLine.empty() && q.m_sLastLine.size() == nPad + nText &&
                           q.m_sLastLine.find_first_not_of(' ') >= nPad &&
                           q.m_sLastLine.compare(nPad, nText, pText, nText) == 0;
        if (bSame && ++q.m_nSeen > kRepeatsWritten)
        {
            ++q.m_nRepeats;
            tEcho(pText, nBytes, bLineEnd);
            return 0;
        }
        if (!bSame)
        {
            // A new line: the count of the one before goes first.
            nEnd = tWriteRepeats();
            q.m_nSeen = 1;
            q.m_sLastLine.assign(nPad, ' ');
            q.m_sLastLine.append(pText, nText);
            // An empty line is never taken for a repeat.
            if (nText == 0)
                q.m_sLastLine.clear();
        }
    }
    else
    {
        nEnd = tWriteRepeats();
        q.m_sLastLine.clear();
    }
    if (g_pLog)
        nEnd = std::max(nEnd, tQueueBytes(bPrefix ? &tStampNow() : nullptr, nIndent, pText, nBytes, bLineEnd));
    tEcho(pText, nBytes, bLineEnd);
    return nEnd;
}

// Holds the log lock for one log call; once the lock is released, waits
// until what the call wrote is in the file.
class tcLogWrite
{
public:
    tcLogWrite() : m_pLock(g_LogLock)
    {
        if (m_pLock)
            m_pLock->lock();
    }
    ~tcLogWrite()
    {
        if (m_pLock)
            m_pLock->unlock();
        tWaitWritten(m_nEnd);
    }
    tcLogWrite(const tcLogWrite&) = delete;
    tcLogWrite& operator=(const tcLogWrite&) = delete;

    void Write(const char* pText, size_t nBytes, bool bLineEnd = false)
    {
        if (tcThreadDeferral* pDeferral = tcThreadDeferral::Current())
        {
            pDeferral->AddText(pText, nBytes, bLineEnd, false);
            return;
        }
        m_nEnd = std::max(m_nEnd, tWriteText(pText, nBytes, bLineEnd));
    }

private:
    tcMutexRecursive* m_pLock;
    uint64_t m_nEnd = 0;
};

void tLogFormatted(const wchar_t* sLead, const wchar_t* sFormat, bool bLineEnd, bool bContinue,
                   va_list args)
{
    if (!sFormat)
        return;
    // The format buffer is the thread's own: only the write needs the lock.
    size_t nLen = 0;
    wchar_t* pBuffer = tFormat(sLead, sFormat, bLineEnd, args, nLen);
    if (!pBuffer)
        return;
    std::string s;
    tToUTF8(pBuffer, s);
    tShrinkFormatBuffer();
    if (tcThreadDeferral* pDeferral = tcThreadDeferral::Current())
    {
        pDeferral->AddText(s.data(), s.size(), false, bContinue);
        return;
    }
    tcLogWrite write;
    write.Write(s.data(), s.size());
    if (bContinue)
        g_bLogContinues = true;
}
}

void tLogWriteDeferred(const std::string& sText, bool bPrefix, bool bLineEnd, bool bLeavesOpen, int nIndent)
{
    uint64_t nEnd = 0;
    {
        tcMutexRecursiveLocker lock(g_LogLock);
        // The recorded line's own start decides its prefix, whatever the
        // replaying thread left open.
        g_bLogContinues = !bPrefix;
        nEnd = tWriteText(sText.data(), sText.size(), bLineEnd, nIndent);
        g_bLogContinues = bLeavesOpen;
    }
    tWaitWritten(nEnd);
}

// --- tcLog ------------------------------------------------------------------

void tcLog::Init()
{
    if (!g_LogLock)
        g_LogLock = new tcMutexRecursive;
}

void tcLog::Done()
{
    delete g_LogLock;
    g_LogLock = nullptr;
}

// Log writes no line end and marks no continuation, so the next write's
// prefix would land inside its line: names and other whole lines go through
// LogStr with the line end, the pieces of one line through vkLogN.
void tcLog::Log(const char* sText)
{
    if (!sText || !*sText)
        return;
    tcLogWrite write;
    write.Write(sText, std::strlen(sText));
}

void tcLog::Log(const wchar_t* sText)
{
    if (!sText || !*sText)
        return;
    std::string s;
    tToUTF8(sText, s);
    tcLogWrite write;
    write.Write(s.data(), s.size());
}

void tcLog::Log(const std::string& sText)
{
    if (sText.empty())
        return;
    tcLogWrite write;
    write.Write(sText.data(), sText.size());
}

void tcLog::Log(const std::wstring& sText) { Log(sText.c_str()); }

void tcLog::LogStr(const std::string& sText, bool bAddLineEnd)
{
    if (!bAddLineEnd)
    {
        Log(sText);
        return;
    }
    tcLogWrite write;
    write.Write(sText.data(), sText.size(), true);
}

void tcLog::LogStr(const std::wstring& sText, bool bAddLineEnd)
{
    if (!bAddLineEnd)
    {
        Log(sText);
        return;
    }
    std::string s;
    tToUTF8(sText.c_str(), s);
    tcLogWrite write;
    write.Write(s.data(), s.size(), true);
}

uint64_t tcLog::LogLineUnwaited(const char* pText, size_t nBytes)
{
    if (tcThreadDeferral* pDeferral = tcThreadDeferral::Current())
    {
        pDeferral->AddText(pText, nBytes, true, false);
        return 0;
    }
    tcMutexRecursiveLocker lock(g_LogLock);
    return tWriteText(pText, nBytes, true);
}

void tcLog::WaitWritten(uint64_t nTicket) { tWaitWritten(nTicket); }

// --- formatted lines ------------------------------------------------------

void vkLogInit(const wchar_t* sPath)
{
    if (!g_LogLock)
        tAssert("vkLog", 93, "g_LogLock!=nullptr");
    tcMutexRecursiveLocker lock(g_LogLock);
    if (g_pLog)
        tAssert("vkLog", 95, "!g_pLog");
    tWriteWaitingEcho();
    tQueue().m_bEarlyEchoOpen = false;
    std::string().swap(tQueue().m_sEarlyEcho);
    // The path may be the global itself, which changes below.
    const std::string sWanted = tToUTF8(sPath ? sPath : L"");
    FILE* pLog = nullptr;
    std::string sChosen;
    bool bAllHeld = true;
    int nError = 0;
    // A name held by another running copy is left to it: this copy takes
    // the first numbered name beside it that nobody holds.
    for (int n = 1; n <= kLogMaxCopies && !pLog && !sWanted.empty(); ++n)
    {
        bool bHeld = false;
        sChosen = tNumberedPath(sWanted, n);
        pLog = tOpenLocked(sChosen, bHeld);
        if (!pLog && !bHeld)
        {
            nError = errno;
            bAllHeld = false;
            break;
        }
    }
    // The previous run's lines are kept: once the lock is this process's
    // (a copy still writing to the file never finds it moved under its
    // lines) the file is rotated like a full one and this run starts a new
    // one. A device or a pipe has nothing to keep.
    struct stat st;
    const bool bKeepPrevious = pLog && ::fstat(fileno(pLog), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    if (pLog && sChosen != sWanted)
        g_sLogFilename = tFromUTF8(sChosen);
    {
        std::lock_guard<std::mutex> file(tQueue().m_FileLock);
        g_pLog = pLog;
        tQueue().m_sPath = pLog ? sChosen : std::string();
        tQueue().m_nFileBytes = 0;
        tQueue().m_bRotates = true;
        // Where the rename fails this run appends to the previous lines.
        if (bKeepPrevious)
            tRotate();
        pLog = g_pLog;
        tQueue().m_bNoFile = !pLog;
    }
    // Repeats of a file before count for none of this one.
    tQueue().m_sLastLine.clear();
    tQueue().m_nRepeats = 0;
    tQueue().m_nSeen = 0;
    // A line left open before the log existed must not swallow the prefix
    // of the first line of the file.
    g_bLogContinues = false;
    if (!pLog)
        vkLog(L"The log file %s could not be opened: %S", sPath ? sPath : L"",
              bAllHeld ? "every name is held by another running copy" : std::strerror(nError));
    vkLog(L"Log system started.");
    vkLog(L"Quarn build date/time: %S %S", tGetBuildDate(), tGetBuildTime());
    // A batch run's earlier lines, after the two start lines; without a file
    // they go where the caller looks.
    tsLogQueue& q = tQueue();
    if (!q.m_bHolding)
        return;
    if (!pLog)
    {
        tReleaseHeld(stderr);
        return;
    }
    q.m_bHolding = false;
    std::string sHeld;
    sHeld.swap(q.m_sHeldForFile);
    std::string().swap(q.m_sHeldNotShown);
    tcLogWrite write;
    // Their warnings are on the terminal already.
    t_bShownOnStderr = true;
    size_t nStart = 0;
    while (nStart < sHeld.size())
    {
        size_t nEnd = sHeld.find('\n', nStart);
        const bool bLineEnd = nEnd != std::string::npos;
        if (!bLineEnd)
            nEnd = sHeld.size();
        write.Write(sHeld.data() + nStart, nEnd - nStart, bLineEnd);
        nStart = nEnd + 1;
    }
    t_bShownOnStderr = false;
}

void vkLogBatchRun(bool bBatch)
{
    tcMutexRecursiveLocker lock(g_LogLock);
    g_bBatchRun.store(bBatch, std::memory_order_relaxed);
    // The library's start-up lines still wait in the buffer of standard
    // output when it is a file or a pipe, and nothing else is there: they
    // leave it. Either way they are held for the log file with what follows
    // until it opens.
    tsLogQueue& q = tQueue();
    if (bBatch && !g_pLog)
    {
        q.m_bHolding = true;
        if (q.m_bEarlyEchoOpen && !q.m_sEarlyEcho.empty())
        {
            // Lines a terminal has shown already are not shown again.
            // Lines kept from a terminal were never shown.
            const bool bPurged = q.m_bEarlyEchoWaits || __fpending(stdout) == q.m_sEarlyEcho.size();
            if (bPurged && !q.m_bEarlyEchoWaits)
                __fpurge(stdout);
            q.m_bEarlyEchoWaits = false;
            q.m_sHeldForFile = q.m_sEarlyEcho;
            if (bPurged)
                q.m_sHeldNotShown = q.m_sEarlyEcho;
        }
    }
    else if (!bBatch)
    {
        tWriteWaitingEcho();
        tReleaseHeld(stdout);
    }
    q.m_bEarlyEchoOpen = false;
    q.m_bEarlyEchoWaits = false;
    std::string().swap(q.m_sEarlyEcho);
}

bool vkLogInBatchRun() { return g_bBatchRun.load(std::memory_order_relaxed); }

void vkLogLibraryStarting(bool bStarting) { g_bLibraryStarting.store(bStarting, std::memory_order_relaxed); }

void vkLogQuietTerminal(bool bQuiet)
{
    tcMutexRecursiveLocker lock(g_LogLock);
    g_bQuietTerminal.store(bQuiet, std::memory_order_relaxed);
    if (!bQuiet)
        return;
    // As for a batch run: the library's start-up lines leave the buffer of
    // standard output where they still wait there, and they and what
    // follows are held for the log file until it opens.
    tsLogQueue& q = tQueue();
    if (!g_pLog && !g_bBatchRun.load(std::memory_order_relaxed))
    {
        q.m_bHolding = true;
        if (q.m_bEarlyEchoOpen && !q.m_sEarlyEcho.empty())
        {
            // Lines kept from a terminal were never shown.
            const bool bPurged = q.m_bEarlyEchoWaits || __fpending(stdout) == q.m_sEarlyEcho.size();
            if (bPurged && !q.m_bEarlyEchoWaits)
                __fpurge(stdout);
            q.m_bEarlyEchoWaits = false;
            q.m_sHeldForFile = q.m_sEarlyEcho;
            if (bPurged)
                q.m_sHeldNotShown = q.m_sEarlyEcho;
        }
    }
    q.m_bEarlyEchoOpen = false;
    q.m_bEarlyEchoWaits = false;
    std::string().swap(q.m_sEarlyEcho);
}

bool vkLogIsOpen() { return g_pLog.load() != nullptr; }

void vkLogSetMaxBytes(uint64_t nBytes) { g_nLogMaxBytes.store(nBytes, std::memory_order_relaxed); }

void vkLogDone()
{
    tcMutexRecursiveLocker lock(g_LogLock);
    tWriteWaitingEcho();
    vkLog(L"Log system shutdown.");
    tWriteRepeats();
    std::lock_guard<std::mutex> file(tQueue().m_FileLock);
    // Lines of other threads still queued go before the file closes.
    tWriteQueued();
    if (FILE* pLog = g_pLog.exchange(nullptr))
        std::fclose(pLog);
    tQueue().m_sPath.clear();
}

void vkLog(const wchar_t* sFormat, ...)
{
    va_list args;
    va_start(args, sFormat);
    tLogFormatted(L"", sFormat, true, false, args);
    va_end(args);
}

void vkLogN(const wchar_t* sFormat, ...)
{
    va_list args;
    va_start(args, sFormat);
    tLogFormatted(L"", sFormat, false, true, args);
    va_end(args);
}

void vkLogTimingEnd(const wchar_t* sName, long long nMicroseconds)
{
    vkLog(L"<~%s:%d,%d>", sName, static_cast<int>(nMicroseconds / 1000), static_cast<int>(nMicroseconds % 1000));
}

void vkLogError(const wchar_t* sFormat, ...)
{
    va_list args;
    va_start(args, sFormat);
    tLogFormatted(kError, sFormat, true, false, args);
    va_end(args);
}

void vkLogIndentInc()
{
    if (tcThreadDeferral* pDeferral = tcThreadDeferral::Current())
        pDeferral->IndentInc();
    else
        ++g_nLogIndent;
}

void vkLogIndentDec()
{
    if (tcThreadDeferral* pDeferral = tcThreadDeferral::Current())
    {
        pDeferral->IndentDec();
        return;
    }
    if (g_nLogIndent.fetch_sub(1) <= 0)
        tAssert("vkLog", 85, "g_nLogIndent>=0");
}

// --- visible warnings -------------------------------------------------------

namespace
{
thread_local tcVisibleWarningsHeld* t_pHeldWarnings = nullptr;

// Main thread: shows the log window, with the text added when there is one;
// false when the window has no frame.
bool tShowVisibleWarning(const wxString* pText)
{
    const auto pfnShow = tGetLibraryWindows().pfnShowLogWindow;
    return pfnShow && pfnShow(pText);
}
}

void vkLogVisibleWarning(const wchar_t* sFormat, ...)
{
    const bool bMain = tcThreads::IsMainThread();
    // A process without a running GUI has no window to show, and a batch
    // run shows none; the warning still reaches the log.
    const bool bBatch = g_bBatchRun.load(std::memory_order_relaxed);
    const bool bGui = !bBatch && tGuiRunning() && tGetLibraryWindows().pfnShowLogWindow;
    if (!sFormat)
    {
        if (bMain && bGui)
            tShowVisibleWarning(nullptr);
        return;
    }

    size_t nLen = 0;
    va_list args;
    va_start(args, sFormat);
    wchar_t* pBuffer = tFormat(kVisibleWarning, sFormat, false, args, nLen);
    va_end(args);
    if (!pBuffer)
        return;
    const size_t nLead = std::size(kVisibleWarning) - 1;
    const wxString sText(pBuffer + nLead, nLen);
    // Shown and logged when the recording is replayed, as from its thread.
    if (tcThreadDeferral* pDeferral = tcThreadDeferral::Current())
    {
        const std::wstring sCopy = sText.ToStdWstring();
        pDeferral->AddCall([sCopy] { vkLogVisibleWarningStr(sCopy); });
        return;
    }
    if (tcVisibleWarningsHeld* pHeld = t_pHeldWarnings)
        pHeld->Add(sText.ToStdWstring());
    else if (bGui && bMain && !tShowVisibleWarning(&sText))
        return;
    // Another thread never touches the window: the main thread shows the
    // text when it next handles events.
    else if (bGui && !bMain && wxAppConsole::GetInstance())
        wxAppConsole::GetInstance()->CallAfter([sText] { tShowVisibleWarning(&sText); });
    // The slack behind the buffer has room for the line end.
    pBuffer[nLead + nLen] = L'\n';
    pBuffer[nLead + nLen + 1] = 0;
    std::string s;
    tToUTF8(pBuffer, s);
    tShrinkFormatBuffer();
    // Where the caller of a batch run looks, at once: the echo brings it
    // there only while no file is open and nothing is held for one.
    tcLogWrite write;
    const bool bToStderr = bBatch && (g_pLog || tQueue().m_bHolding);
    if (bToStderr)
    {
        std::fwrite(s.data(), 1, s.size(), stderr);
        std::fflush(stderr);
    }
    t_bShownOnStderr = bToStderr;
    write.Write(s.data(), s.size());
    t_bShownOnStderr = false;
}

tcVisibleWarningsHeld::tcVisibleWarningsHeld() : m_pOuter(t_pHeldWarnings)
{
    t_pHeldWarnings = this;
}

tcVisibleWarningsHeld::~tcVisibleWarningsHeld()
{
    t_pHeldWarnings = m_pOuter;
    if (m_bSaid)
        return;
    if (m_pOuter)
    {
        for (const std::wstring& s : m_asTexts)
            m_pOuter->Add(s);
        return;
    }
    const bool bGui = !g_bBatchRun.load(std::memory_order_relaxed) && tGuiRunning() &&
                      tGetLibraryWindows().pfnShowLogWindow;
    if (!bGui || !tcThreads::IsMainThread())
        return;
    for (const std::wstring& s : m_asTexts)
    {
        const wxString sText(s);
        tShowVisibleWarning(&sText);
    }
}

tcVisibleWarningsHeld* tcVisibleWarningsHeld::Current()
{
    return t_pHeldWarnings;
}

void vkLogVisibleWarningStr(const std::wstring& sText)
{
    if (!sText.empty())
        vkLogVisibleWarning(L"%s", sText.c_str());
}

void vkLogVisibleWarningStr(const std::string& sText)
{
    if (sText.empty())
        return;
    vkLogVisibleWarningStr(tFromUTF8(sText));
}

wxFrame* vkLogWindowFrame()
{
    const auto pfnFrame = tGetLibraryWindows().pfnLogWindowFrame;
    return pfnFrame ? pfnFrame() : nullptr;
}

// --- indentation scopes -----------------------------------------------------

tcLogIndentHelper::tcLogIndentHelper()
{
    vkLog(L"{");
    vkLogIndentInc();
}

tcLogIndentHelper::tcLogIndentHelper(const char* sName)
{
    // The name and the brace share one line.
    if (sName && *sName)
        vkLogN(L"%S", sName);
    vkLog(L"{");
    vkLogIndentInc();
}

tcLogIndentHelper::~tcLogIndentHelper()
{
    vkLogIndentDec();
    vkLog(L"}");
}
