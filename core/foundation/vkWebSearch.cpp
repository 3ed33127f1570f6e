#include "foundation/vkWebSearch.h"

#include "foundation/vkCSV.h"
#include "foundation/vkDebug.h"
#include "foundation/vkUtils.h"

#include <wx/string.h>

#include <cwchar>
#include <cwctype>
#include <mutex>

namespace
{
const wchar_t* const kDefaultHostA = L"www.google.com";
const wchar_t* const kDefaultImageHostA = L"images.google.com";
const wchar_t* const kDefaultHostB = L"www.bing.com";
const wchar_t* const kDefaultHostC = L"duckduckgo.com";

// The hosts are set at start-up and read by searches on the GUI thread; the
// lock keeps a late setting from tearing a read.
std::mutex g_HostLock;
std::wstring g_sHostA = kDefaultHostA;
std::wstring g_sImageHostA = kDefaultImageHostA;
std::wstring g_sHostB = kDefaultHostB;
std::wstring g_sHostC = kDefaultHostC;

void SetHost(std::wstring& sSetting, const std::wstring& sHost, const wchar_t* sDefault)
{
    std::lock_guard<std::mutex> lock(g_HostLock);
    sSetting = sHost.empty() ? std::wstring(sDefault) : sHost;
}

std::wstring GetHost(const std::wstring& sSetting)
{
    std::lock_guard<std::mutex> lock(g_HostLock);
    return sSetting;
}

// Appends the UTF-8 bytes of a code point as %XX escapes; nothing for a
// surrogate or a value beyond U+10FFFF, which have no UTF-8 form.
void AppendEscapedUtf8(std::wstring& sOut, unsigned int c)
{
    unsigned char a[4];
    int n;
    if (c < 0x80)
    {
        a[0] = static_cast<unsigned char>(c);
        n = 1;
    }
    else if (c < 0x800)
    {
        a[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        a[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        n = 2;
    }
    else if (c < 0x10000)
    {
        if (c >= 0xD800 && c <= 0xDFFF)
            return;
        a[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        a[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        a[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        n = 3;
    }
    else if (c <= 0x10FFFF)
    {
        a[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
        a[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        a[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        a[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        n = 4;
    }
    else
        return;
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    for (int i = 0; i < n; ++i)
    {
        sOut += L'%';
        sOut += kHex[a[i] >> 4];
        sOut += kHex[a[i] & 0xF];
    }
}

bool IsUnreserved(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-' ||
           c == L'.' || c == L'_';
}

// "https://" + host + path, the encoded term in place of %s.
std::wstring BuildURL(const std::wstring& sHost, const wchar_t* sBefore, const std::wstring& sEncoded,
                      const wchar_t* sAfter)
{
    return L"https://" + sHost + sBefore + sEncoded + sAfter;
}

bool StartsWithNoCase(const std::wstring& s, const wchar_t* sPrefix)
{
    size_t i = 0;
    for (; sPrefix[i]; ++i)
        if (i >= s.size() || static_cast<wchar_t>(std::towlower(static_cast<wint_t>(s[i]))) != sPrefix[i])
            return false;
    return true;
}

// Only web addresses: the open command would also start local files and
// programs named by other targets.
bool IsWebAddress(const std::wstring& s)
{
    for (const wchar_t* sScheme : {L"http://", L"https://"})
    {
        const size_t uLen = std::wcslen(sScheme);
        if (StartsWithNoCase(s, sScheme) && s.size() > uLen)
            return true;
    }
    return false;
}
}

void tSetWebSearchHostA(const std::wstring& sHost) { SetHost(g_sHostA, sHost, kDefaultHostA); }
std::wstring tGetWebSearchHostA() { return GetHost(g_sHostA); }
void tSetWebSearchImageHostA(const std::wstring& sHost) { SetHost(g_sImageHostA, sHost, kDefaultImageHostA); }
std::wstring tGetWebSearchImageHostA() { return GetHost(g_sImageHostA); }
void tSetWebSearchHostB(const std::wstring& sHost) { SetHost(g_sHostB, sHost, kDefaultHostB); }
std::wstring tGetWebSearchHostB() { return GetHost(g_sHostB); }
void tSetWebSearchHostC(const std::wstring& sHost) { SetHost(g_sHostC, sHost, kDefaultHostC); }
std::wstring tGetWebSearchHostC() { return GetHost(g_sHostC); }

std::wstring tEncodeSearchTerm(const std::wstring& sTerm)
{
    std::wstring sOut;
    sOut.reserve(sTerm.size() * 3);
    for (size_t i = 0; i < sTerm.size(); ++i)
    {
        const wchar_t c = sTerm[i];
        if (c == L' ')
            sOut += L'+';
        else if (IsUnreserved(c))
            sOut += c;
        else if (tIsSurrogateHi(c) && i + 1 < sTerm.size() && tIsSurrogateLo(sTerm[i + 1]))
        {
            AppendEscapedUtf8(sOut, static_cast<unsigned int>(tSurrogatePairToChar(c, sTerm[i + 1])));
            ++i;
        }
        else
            AppendEscapedUtf8(sOut, static_cast<unsigned int>(c));
    }
    return sOut;
}

std::wstring tMakeWebSearchURL(const std::wstring& sTerm, unsigned int uKind)
{
    tcDebugInfo di("tMakeWebSearchURL");
    if (sTerm.empty())
        return std::wstring();
    switch (uKind)
    {
    case WEBSEARCH_WEB:
        return BuildURL(tGetWebSearchHostA(), L"/search?q=", tEncodeSearchTerm(sTerm), L"&start=0&ie=utf-8&oe=utf-8");
    case WEBSEARCH_IMAGES:
        return BuildURL(tGetWebSearchImageHostA(), L"/images?q=", tEncodeSearchTerm(sTerm),
                        L"&hl=en&btnG=Search+Images");
    case WEBSEARCH_ALT_WEB:
        return BuildURL(tGetWebSearchHostB(), L"/search?q=", tEncodeSearchTerm(sTerm), L"");
    case WEBSEARCH_ALT_IMAGES:
        return BuildURL(tGetWebSearchHostB(), L"/images/search?q=", tEncodeSearchTerm(sTerm),
                        L"&btnG=Search+Images");
    default:
        return std::wstring();
    }
}

bool tWebSearch(const std::wstring& sTerm, unsigned int uKind)
{
    tcDebugInfo di("tWebSearch");
    if (sTerm.empty())
        return false;
    const std::wstring sURL = tMakeWebSearchURL(sTerm, uKind);
    if (sURL.empty())
        return false;
    return tShellExecuteW(sURL, std::wstring());
}

bool tWebSearch(const wxString& sTerm) { return tWebSearch(sTerm.ToStdWstring(), WEBSEARCH_WEB); }

bool tWebImageSearch(const wxString& sTerm) { return tWebSearch(sTerm.ToStdWstring(), WEBSEARCH_IMAGES); }

bool tWebSearchTestNew(const std::wstring& sTerm, const std::wstring& sEngine)
{
    tcDebugInfo di("tWebSearchTestNew");
    if (sEngine == L"duckduckgo")
        return tShellExecuteW(BuildURL(tGetWebSearchHostC(), L"/?q=", tEncodeSearchTerm(sTerm), L""),
                              std::wstring());
    if (sEngine == L"bing")
        return tWebSearch(sTerm, WEBSEARCH_ALT_WEB);
    if (sEngine == L"google")
        return tWebSearch(sTerm, WEBSEARCH_WEB);
    if (sEngine == L"bing_images")
        return tWebSearch(sTerm, WEBSEARCH_ALT_IMAGES);
    if (sEngine == L"google_images")
        return tWebSearch(sTerm, WEBSEARCH_IMAGES);
    if (sEngine == L"generic_website")
        return IsWebAddress(sTerm) && tShellExecuteW(sTerm, std::wstring());
    return false;
}
