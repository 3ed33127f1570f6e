// Trace scopes: the process-wide record of which functions and operations are
// open, written into fault reports.
#pragma once

#include <string>

// tcDebugInfo keeps a function name open in the trace for its scope.
class tcDebugInfo
{
public:
    explicit tcDebugInfo(const char* sName);
    ~tcDebugInfo();
    tcDebugInfo(const tcDebugInfo&) = delete;
    tcDebugInfo& operator=(const tcDebugInfo&) = delete;

private:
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
    std::wstring m_sName;
};

// Every open name, contexts first, joined by commas.
std::wstring tDebugContextString();
