#include "foundation/vkHelpers.h"

#include "foundation/vkMemory.h"
#include "foundation/vkThreads.h"

#include <wx/string.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <memory>

namespace
{
bool tIsLengthChar(wchar_t c) { return c && std::wcschr(L"hlLqjzZt", c); }

const wchar_t* const kWhitespace = L"\t\n\v\f\r\x1C\x1D\x1E\x1F ";

// One buffer per thread for every formatting call (see tFormatBuffer). It
// starts small and grows only for a text that needs it, up to the fixed
// 8 MiB every text has always been allowed, then shrinks back: a server's
// many threads must not each hold megabytes for their log lines.
const uint64_t kFormatBufferBytes = 8388608;
const uint64_t kFormatBufferStartBytes = 65536;
tcThreadBuffer g_FormatBuffer(kFormatBufferStartBytes);

// Follows the C library's reading as the toolkit applies it: leading blanks,
// an optional sign, the longest number prefix; out of range reads as 0.
long long tReadInteger(const wchar_t* s)
{
    if (!s)
        return 0;
    errno = 0;
    wchar_t* pEnd = nullptr;
    long long n = std::wcstoll(s, &pEnd, 10);
    if (errno == ERANGE || pEnd == s)
        return 0;
    return n;
}

double tReadDouble(const wchar_t* s)
{
    if (!s)
        return 0;
    errno = 0;
    wchar_t* pEnd = nullptr;
    double d = std::wcstod(s, &pEnd);
    if (errno == ERANGE || pEnd == s)
        return 0;
    return d;
}

// Formats into the thread's buffer; false when the output does not fit or the
// C library cannot produce it. vswprintf may leave a partial text in the
// buffer on overflow, so the result is judged by its return value.
bool tFormatWide(const wchar_t* sFormat, va_list args, std::wstring& sOut)
{
    std::wstring sFmt;
    tAdaptWideFormat(sFormat, sFmt);
    for (;;)
    {
        tcMemBuffer* pBuf = tFormatBuffer();
        if (!pBuf)
            return false;
        wchar_t* p = reinterpret_cast<wchar_t*>(pBuf->m_pData);
        const size_t nChars = pBuf->m_uSize / sizeof(wchar_t);
        p[0] = 0;
        va_list a;
        va_copy(a, args);
        int n = std::vswprintf(p, nChars, sFmt.c_str(), a);
        va_end(a);
        if (n >= 0 && static_cast<size_t>(n) < nChars)
        {
            sOut.assign(p, static_cast<size_t>(n));
            tShrinkFormatBuffer();
            return true;
        }
        // The wide form does not tell the length it needed, nor a cut from
        // an unconvertible argument: a bigger buffer is tried up to the cap.
        if (!tGrowFormatBuffer())
        {
            tShrinkFormatBuffer();
            return false;
        }
    }
}

// Narrow output that does not fit is cut to the buffer less its terminator.
void tFormatNarrow(const char* sFormat, va_list args, std::string& sOut)
{
    sOut.clear();
    for (;;)
    {
        tcMemBuffer* pBuf = tFormatBuffer();
        if (!pBuf)
            return;
        char* p = reinterpret_cast<char*>(pBuf->m_pData);
        p[0] = 0;
        va_list a;
        va_copy(a, args);
        int n = std::vsnprintf(p, pBuf->m_uSize, sFormat, a);
        va_end(a);
        if (n < 0)
            break;
        if (static_cast<uint64_t>(n) >= pBuf->m_uSize && pBuf->m_uSize < kFormatBufferBytes)
        {
            // Formatted again in a buffer of the length it needs, up to the cap.
            if (!tFormatBuffer(std::min<uint64_t>(static_cast<uint64_t>(n) + 1, kFormatBufferBytes)))
                break;
            continue;
        }
        size_t nLen = static_cast<size_t>(n) < pBuf->m_uSize ? static_cast<size_t>(n) : pBuf->m_uSize - 1;
        sOut.assign(p, nLen);
        break;
    }
    tShrinkFormatBuffer();
}

template <class S>
int tReplaceAll(S& sText, const S& sFrom, const S& sTo, bool bAll)
{
    if (sFrom.empty())
        return 0;
    int nCount = 0;
    typename S::size_type nPos = 0;
    while ((nPos = sText.find(sFrom, nPos)) != S::npos)
    {
        sText.replace(nPos, sFrom.length(), sTo);
        nPos += sTo.length();
        ++nCount;
        if (!bAll)
            break;
    }
    return nCount;
}
}

double tToNumber(const wchar_t* s) { return tReadDouble(s); }
double tStringToDouble(const wchar_t* s) { return tReadDouble(s); }
float tStringToFloat(const wchar_t* s) { return static_cast<float>(tReadDouble(s)); }
long tStringToLong(const wchar_t* s) { return static_cast<long>(tReadInteger(s)); }
int tStringToInt(const wchar_t* s) { return static_cast<int>(static_cast<uint32_t>(tReadInteger(s))); }
int64_t tStringToInt64(const wchar_t* s) { return tReadInteger(s); }
int tStringToID(const wchar_t* s) { return tStringToInt(s); }

intptr_t tcStringConv::StringDecToPointer(const std::wstring& s)
{
    return static_cast<intptr_t>(tStringToInt64(s.c_str()));
}

std::wstring tPointerToStringHex(const void* p)
{
    wchar_t s[32];
    std::swprintf(s, 32, L"%016llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return s;
}

std::wstring tPointerToStringDec(const void* p)
{
    wchar_t s[32];
    std::swprintf(s, 32, L"%lld", static_cast<long long>(reinterpret_cast<intptr_t>(p)));
    return s;
}

std::wstring tIntToString(int n) { return std::to_wstring(n); }
std::wstring tFloatToString(float f) { return std::to_wstring(f); }
std::wstring tDoubleToString(double d) { return std::to_wstring(d); }

bool tIsWholeNumber(const std::wstring& s)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == L'-' || s[i] == L'+'))
        ++i;
    if (i >= s.size())
        return false;
    for (; i < s.size(); ++i)
        if (s[i] < L'0' || s[i] > L'9')
            return false;
    return true;
}

void tStrTrimCharsL(std::wstring& s, const wchar_t* sChars)
{
    if (!sChars)
        return;
    size_t i = 0;
    while (i < s.length() && s[i] && std::wcschr(sChars, s[i]))
        ++i;
    if (i)
        s.erase(0, i);
}

void tStrTrimCharsR(std::wstring& s, const wchar_t* sChars)
{
    if (!sChars)
        return;
    size_t n = s.length();
    while (n > 0 && s[n - 1] && std::wcschr(sChars, s[n - 1]))
        --n;
    if (n < s.length())
        s.erase(n);
}

void tStrTrimChars(std::wstring& s, const wchar_t* sChars)
{
    tStrTrimCharsR(s, sChars);
    tStrTrimCharsL(s, sChars);
}

void tStrTrimL(std::wstring& s) { tStrTrimCharsL(s, kWhitespace); }
void tStrTrimR(std::wstring& s) { tStrTrimCharsR(s, kWhitespace); }
void tStrTrim(std::wstring& s) { tStrTrimChars(s, kWhitespace); }

std::wstring tStrBeforeFirst(const std::wstring& s, wchar_t c)
{
    size_t n = s.find(c);
    return n == std::wstring::npos ? s : s.substr(0, n);
}

std::wstring tStrAfterFirst(const std::wstring& s, wchar_t c)
{
    size_t n = s.find(c);
    return n == std::wstring::npos ? std::wstring() : s.substr(n + 1);
}

std::wstring tStrLeft(const std::wstring& s, unsigned int n)
{
    return n >= s.length() ? s : s.substr(0, n);
}

std::wstring tStrRight(const std::wstring& s, unsigned int n)
{
    return n >= s.length() ? s : s.substr(s.length() - n);
}

std::wstring tSubstr(const std::wstring& s, unsigned int uStart, unsigned int uCount)
{
    const size_t nLen = s.length();
    if (uCount == 0 || nLen == 0 || uStart >= nLen)
        return std::wstring();
    if (uCount == 0xFFFFFFFFu)
        return s.substr(uStart);
    return s.substr(uStart, std::min<size_t>(uCount, nLen - uStart));
}

std::wstring tStrFormat(const wchar_t* sFormat, ...)
{
    std::wstring s;
    if (!sFormat)
        return s;
    tcMutexRecursiveLocker lock(tFormattingLock());
    va_list a;
    va_start(a, sFormat);
    if (!tFormatWide(sFormat, a, s))
        s.clear();
    va_end(a);
    return s;
}

void tStrPrintf(std::wstring& sOut, const wchar_t* sFormat, ...)
{
    if (!sFormat)
    {
        sOut.clear();
        return;
    }
    tcMutexRecursiveLocker lock(tFormattingLock());
    std::wstring s;
    va_list a;
    va_start(a, sFormat);
    bool bOk = tFormatWide(sFormat, a, s);
    va_end(a);
    if (bOk)
        sOut.swap(s);
    else
        sOut.clear();
}

void tStrAppendW(std::wstring& sOut, const wchar_t* sFormat, ...)
{
    if (!sFormat)
        return;
    tcMutexRecursiveLocker lock(tFormattingLock());
    std::wstring s;
    va_list a;
    va_start(a, sFormat);
    if (tFormatWide(sFormat, a, s))
        sOut += s;
    va_end(a);
}

std::string tStrFormat8(const char* sFormat, ...)
{
    std::string s;
    if (!sFormat)
        return s;
    tcMutexRecursiveLocker lock(tFormattingLock());
    va_list a;
    va_start(a, sFormat);
    tFormatNarrow(sFormat, a, s);
    va_end(a);
    return s;
}

void tStrAppend(std::string& sOut, const char* sFormat, ...)
{
    if (!sFormat)
        return;
    tcMutexRecursiveLocker lock(tFormattingLock());
    std::string s;
    va_list a;
    va_start(a, sFormat);
    tFormatNarrow(sFormat, a, s);
    va_end(a);
    sOut += s;
}

const wchar_t* vkStrIStrU(const wchar_t* sText, const wchar_t* sPart)
{
    if (!sText || !sPart)
        return nullptr;
    for (const wchar_t* p = sText;; ++p)
    {
        const wchar_t* a = p;
        const wchar_t* b = sPart;
        while (*a && *b && std::towlower(*a) == std::towlower(*b))
        {
            ++a;
            ++b;
        }
        if (!*b)
            return p;
        if (!*p)
            return nullptr;
    }
}

bool tStrContainsW(const std::wstring& sText, const std::wstring& sPart)
{
    return sText.find(sPart) != std::wstring::npos;
}

bool tStrStartsWithW(const std::wstring& sText, const std::wstring& sPrefix)
{
    return sText.compare(0, sPrefix.length(), sPrefix) == 0 && sText.length() >= sPrefix.length();
}

bool tStrStartsWithC(const wchar_t* sText, const wchar_t* sPrefix)
{
    if (!sText || !sPrefix)
        return false;
    return std::wcsncmp(sText, sPrefix, std::wcslen(sPrefix)) == 0;
}

bool tStrEndsWith(const std::wstring& sText, const std::wstring& sSuffix)
{
    return sText.length() >= sSuffix.length() &&
           sText.compare(sText.length() - sSuffix.length(), sSuffix.length(), sSuffix) == 0;
}

int tStrReplaceW(std::wstring& sText, const std::wstring& sFrom, const std::wstring& sTo, bool bAll)
{
    return tReplaceAll(sText, sFrom, sTo, bAll);
}

int tStrReplace8(std::string& sText, const std::string& sFrom, const std::string& sTo, bool bAll)
{
    return tReplaceAll(sText, sFrom, sTo, bAll);
}

wxString tStrReplace(const wxString& sText, const wxString& sFrom, const wxString& sTo)
{
    std::wstring s = sText.ToStdWstring();
    tStrReplaceW(s, sFrom.ToStdWstring(), sTo.ToStdWstring(), true);
    return wxString(s);
}

bool tStrIsTrueHelper(const wchar_t* s)
{
    if (!s || !*s)
        return false;
    const size_t n = std::wcslen(s);
    auto lower = [](wchar_t c) { return static_cast<wchar_t>(c | 0x20); };
    switch (n)
    {
    case 1:
        return s[0] == L'T' || s[0] == L'Y' || s[0] == L't' || s[0] == L'y' || s[0] == L'1';
    case 2:
        return lower(s[0]) == L'o' && lower(s[1]) == L'n';
    case 3:
        return lower(s[0]) == L'y' && lower(s[1]) == L'e' && lower(s[2]) == L's';
    case 4:
        return lower(s[0]) == L't' && lower(s[1]) == L'r' && lower(s[2]) == L'u' && lower(s[3]) == L'e';
    default:
        return false;
    }
}

char* vkStrDup(const char* s)
{
    if (!s)
        return nullptr;
    size_t n = std::strlen(s);
    char* p = new char[n + 1];
    std::memcpy(p, s, n + 1);
    return p;
}

wchar_t* vkStrDupU(const wchar_t* s)
{
    if (!s)
        return nullptr;
    size_t n = std::wcslen(s);
    wchar_t* p = new wchar_t[n + 1];
    std::wmemcpy(p, s, n + 1);
    return p;
}

size_t teStrlen(const wchar_t* s) { return s ? std::wcslen(s) : 0; }
size_t tStrlen(const wchar_t* s) { return s ? std::wcslen(s) : 0; }

size_t teStrlen(const unsigned short* s)
{
    size_t n = 0;
    if (s)
        while (s[n])
            ++n;
    return n;
}

size_t tStrlen16(const unsigned short* s) { return teStrlen(s); }

int teStrcmp(const wchar_t* a, const wchar_t* b) { return std::wcscmp(a ? a : L"", b ? b : L""); }
wchar_t* teStrcat(wchar_t* sDest, const wchar_t* sSrc) { return std::wcscat(sDest, sSrc); }
wchar_t* teStrcpy(wchar_t* sDest, const wchar_t* sSrc) { return std::wcscpy(sDest, sSrc); }
wchar_t* teStrncpy(wchar_t* sDest, const wchar_t* sSrc, size_t n) { return std::wcsncpy(sDest, sSrc, n); }
int teStrncmp(const wchar_t* a, const wchar_t* b, size_t n) { return std::wcsncmp(a, b, n); }
const wchar_t* teStrstr(const wchar_t* sText, const wchar_t* sPart) { return std::wcsstr(sText, sPart); }
const wchar_t* teStrchr(const wchar_t* s, wchar_t c) { return std::wcschr(s, c); }
const wchar_t* teStrrchr(const wchar_t* s, wchar_t c) { return std::wcsrchr(s, c); }

std::string tGetEnvString(const char* sName)
{
    if (!sName || !*sName)
        return std::string();
    const char* s = std::getenv(sName);
    return s ? std::string(s) : std::string();
}

tcMemBuffer* tFormatBuffer(uint64_t uMinSize) { return g_FormatBuffer.Get(uMinSize); }

bool tGrowFormatBuffer()
{
    tcMemBuffer* pBuf = g_FormatBuffer.Get();
    if (!pBuf || pBuf->m_uSize >= kFormatBufferBytes)
        return false;
    return g_FormatBuffer.Get(std::min<uint64_t>(pBuf->m_uSize * 4, kFormatBufferBytes)) != nullptr;
}

void tShrinkFormatBuffer()
{
    tcMemBuffer* pBuf = g_FormatBuffer.Get();
    if (pBuf && pBuf->m_uSize > kFormatBufferStartBytes)
        pBuf->Realloc(kFormatBufferStartBytes);
}

void tAdaptWideFormat(const wchar_t* sFormat, std::wstring& sOut)
{
    const wchar_t* p = sFormat;
    while (*p)
    {
        if (*p != L'%')
        {
            sOut += *p++;
            continue;
        }
        const wchar_t* pStart = p++;
        if (*p == L'%')
        {
            sOut += L"%%";
            ++p;
            continue;
        }
        auto tSkipDigits = [&p] { while (*p >= L'0' && *p <= L'9') ++p; };
        auto tSkipArgPos = [&p, &tSkipDigits] {
            const wchar_t* q = p;
            tSkipDigits();
            if (p > q && *p == L'$')
                ++p;
            else
                p = q;
        };
        tSkipArgPos();
        while (*p && std::wcschr(L"-+ #0'I", *p))
            ++p;
        if (*p == L'*')
        {
            ++p;
            tSkipArgPos();
        }
        else
            tSkipDigits();
        if (*p == L'.')
        {
            ++p;
            if (*p == L'*')
            {
                ++p;
                tSkipArgPos();
            }
            else
                tSkipDigits();
        }
        const wchar_t* pLength = p;
        while (tIsLengthChar(*p))
            ++p;
        const bool bNoLength = p == pLength;
        if (!*p)
        {
            sOut.append(pStart, p);
            break;
        }
        sOut.append(pStart, p);
        if (*p == L's' && bNoLength)
            sOut += L"ls";
        else if (*p == L'S' && bNoLength)
            sOut += L's';
        else
            sOut += *p;
        ++p;
    }
}


int tHexDigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}
