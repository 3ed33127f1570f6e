#include "foundation/vkLog.h"

#include "foundation/vkUtils.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

// Minimal form until the full log lands: standard output only.
std::wstring g_sLogFilename;

namespace
{
std::wstring tRewrite(const wchar_t* sFormat)
{
    std::wstring s;
    for (const wchar_t* p = sFormat; *p; ++p)
    {
        if (p[0] == L'%' && p[1] == L's') { s += L"%ls"; ++p; }
        else if (p[0] == L'%' && p[1] == L'S') { s += L"%s"; ++p; }
        else s += *p;
    }
    return s;
}

void tWriteFormatted(const wchar_t* sPrefix, const wchar_t* sFormat, va_list args, bool bLineEnd)
{
    if (!sFormat)
        return;
    std::wstring sFmt = tRewrite(sFormat);
    if (bLineEnd)
        sFmt += L'\n';
    std::vector<wchar_t> buf(65536);
    vswprintf(buf.data(), buf.size(), sFmt.c_str(), args);
    std::string s = tToUTF8(std::wstring(sPrefix) + buf.data());
    fwrite(s.data(), 1, s.size(), stdout);
}
}

void tcLog::Init() {}
void tcLog::Done() {}
void tcLog::Log(const char* sText) { if (sText) fputs(sText, stdout); }
void tcLog::Log(const wchar_t* sText) { if (sText) fputs(tToUTF8(sText).c_str(), stdout); }
void tcLog::Log(const std::string& sText) { Log(sText.c_str()); }
void tcLog::Log(const std::wstring& sText) { Log(sText.c_str()); }
void tcLog::LogStr(const std::string& sText, bool bAddLineEnd) { Log(bAddLineEnd ? sText + "\n" : sText); }
void tcLog::LogStr(const std::wstring& sText, bool bAddLineEnd) { Log(bAddLineEnd ? sText + L"\n" : sText); }

void vkLogInit(const wchar_t*) {}
void vkLogDone() {}

void vkLog(const wchar_t* sFormat, ...)
{
    va_list a; va_start(a, sFormat); tWriteFormatted(L"", sFormat, a, true); va_end(a);
}
void vkLogN(const wchar_t* sFormat, ...)
{
    va_list a; va_start(a, sFormat); tWriteFormatted(L"", sFormat, a, false); va_end(a);
}
void vkLogError(const wchar_t* sFormat, ...)
{
    va_list a; va_start(a, sFormat); tWriteFormatted(L"ERROR:", sFormat, a, true); va_end(a);
}
void vkLogIndentInc() {}
void vkLogIndentDec() {}
void vkLogVisibleWarning(const wchar_t* sFormat, ...)
{
    va_list a; va_start(a, sFormat); tWriteFormatted(L"Visible warning: ", sFormat, a, true); va_end(a);
}
void vkLogVisibleWarningStr(const std::wstring& sText) { if (!sText.empty()) vkLogVisibleWarning(L"%s", sText.c_str()); }
void vkLogVisibleWarningStr(const std::string& sText) { vkLogVisibleWarningStr(tFromUTF8(sText)); }

tcLogIndentHelper::tcLogIndentHelper() {}
tcLogIndentHelper::tcLogIndentHelper(const char*) {}
tcLogIndentHelper::~tcLogIndentHelper() {}
