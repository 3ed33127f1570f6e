// Assertions, assert handlers and error logs. tAssert reports a broken
// invariant and ends the process; tSoftAssert reports a failed condition and
// lets the caller go on. Both log the failure with the open trace names, tell
// every registered handler and save an error log.
#pragma once

#include <cstdint>

class wxDateTime;
class wxString;

// Reports a broken invariant (source file without extension, line, condition
// text) and ends the process with status -1.
[[noreturn]] void tAssert(const char* sFile, int nLine, const char* sCondition);

// Returns false at once when bCondition holds; otherwise reports the failure
// and returns true, so that callers write `if (tSoftAssert(...)) return;`.
bool tSoftAssert(bool bCondition, const char* sFile, int nLine, const char* sCondition,
                 const wchar_t* sMessage = nullptr);

// tcAssertHandler is told of every failed assertion, on the failing thread.
// The condition of a soft assertion comes with "[Soft]" in front; the report
// id is 32 hexadecimal digits or empty. Notify must return.
class tcAssertHandler
{
public:
    virtual void Notify(const char* sFile, int nLine, const char* sCondition, const wchar_t* sReportId) = 0;

protected:
    ~tcAssertHandler() = default;
};

// tcErrorHandlers keeps the process-wide list of assert handlers; it does not
// own them. Register during start-up, before other threads run.
class tcErrorHandlers
{
public:
    // Appends the handler (the same one may be registered twice).
    static void RegisterAssertHandler(tcAssertHandler* pHandler);
    // Removes the first equal entry, if any.
    static void UnregisterAssertHandler(tcAssertHandler* pHandler);
};

// Saves one error log: a copy of the log file in the error-log folder, named
// "Log <date> <time> (<kind>)[_<report id>].txt", and a ZIP archive of it and
// the open trace names in its "Pending" folder. Null time means now, null
// kind gives "-". Returns the text copy's full path, or "" when nothing was
// saved (folder missing, 21 logs saved already, disk nearly full).
wxString vkSaveErrorLog(wxDateTime* pTime, const wchar_t* sKind, const wchar_t* sReportId);

// tcProcessMemoryInfo is a record of the process's memory use in bytes, read
// from /proc/self/statm (resident set as the working set).
class tcProcessMemoryInfo
{
public:
    tcProcessMemoryInfo();
    static bool CanGetMemUsageInfo();
    // Fills the record; false when the kernel's figures cannot be read.
    bool GetMemUsageInfo();

    uint64_t m_uWorkingSetSize;
    uint64_t m_uPeakWorkingSetSize;
    uint64_t m_uPagefileUsage;
    uint64_t m_uPeakPagefileUsage;
};

// Prepares memory queries; nothing to prepare here, returns true.
bool tInitializeWin32MemInfo();
