// Trace scopes: the process-wide record of which functions and operations are
// open at this moment, written into fault reports. Scopes write nothing to
// the log and measure no time.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// While not 0, entering and leaving do nothing. Raised by the main thread
// around work that would open very many scopes.
extern std::atomic<uint32_t> g_uPauseDebugContexts;

// Add one opening of a name (a new name starts at 1); names are not null.
void tDebugContextEnter(const wchar_t* sName);
void tDebugContextEnter(const char* sName);
// Remove one opening; a name that is not open, or a null narrow name, does
// nothing.
void tDebugContextLeave(const wchar_t* sName);
void tDebugContextLeave(const char* sName);

// tcDebugInfo keeps a function name open in the trace for its scope.
class tcDebugInfo
{
public:
    explicit tcDebugInfo(const char* sName);
    ~tcDebugInfo();
    tcDebugInfo(const tcDebugInfo&) = delete;
    tcDebugInfo& operator=(const tcDebugInfo&) = delete;

private:
    // The function name, kept even when a pause skipped the enter.
    std::string m_sName;
};

// tcDebugContext keeps a wide context name open in the trace for its scope.
class tcDebugContext
{
public:
    explicit tcDebugContext(const wchar_t* sName);
    ~tcDebugContext();
    tcDebugContext(const tcDebugContext&) = delete;
    tcDebugContext& operator=(const tcDebugContext&) = delete;

private:
    // The context name, kept even when a pause skipped the enter.
    std::wstring m_sName;
};

// Every open name once, contexts first in name order, then functions in name
// order, joined by commas without spaces; "" when nothing is open.
std::wstring tDebugContextString();
