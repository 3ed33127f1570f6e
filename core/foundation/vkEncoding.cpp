#include "foundation/vkEncoding.h"

#include "foundation/vkLog.h"
#include "foundation/vkMemory.h"
#include "foundation/vkThreads.h"

#include <wx/fontenc.h>
#include <wx/intl.h>
#include <wx/string.h>
#include <wx/strconv.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <map>

int g_nEncoding = 22;

namespace
{
struct tsEncoding
{
    wxString m_sName;
    wxString m_sDescription;
    int m_nFontEncoding;
};

const int kNumEncodings = 30;

struct tsEncodingRow
{
    const wchar_t* m_sName;
    const wchar_t* m_sDescription;
    int m_nFontEncoding;
};

const tsEncodingRow g_aEncodingRows[kNumEncodings] = {
    {L"iso-8859-1", L"Latin 1", 1},
    {L"iso-8859-2", L"Central Europe", 2},
    {L"iso-8859-3", L"Latin 3", 3},
    {L"iso-8859-4", L"Baltic", 4},
    {L"iso-8859-5", L"Cyrillic", 5},
    {L"iso-8859-6", L"Arabic", 6},
    {L"iso-8859-7", L"Greek", 7},
    {L"iso-8859-8", L"Hebrew", 8},
    {L"iso-8859-9", L"Latin 5", 9},
    {L"iso-8859-10", L"Latin 9", 10},
    {L"iso-8859-11", L"-", 11},
    {L"iso-8859-12", L"-", 12},
    {L"iso-8859-13", L"-", 13},
    {L"iso-8859-14", L"-", 14},
    {L"iso-8859-15", L"Thai (Latin 9)", 15},
    {L"windows-874", L"Thai", 26},
    {L"shift-jis", L"Japanese, Shift-JIS", 27},
    {L"windows-936", L"Simplified Chinese (PRC, Singapore)", 28},
    {L"windows-949", L"Korean (Unified Hangeul Code)", 29},
    {L"big5", L"Traditional Chinese (Taiwan; Hong Kong SAR, PRC)", 30},
    {L"windows-1250", L"Microsoft Central European", 31},
    {L"windows-1251", L"Microsoft Cyrillic", 32},
    {L"windows-1252", L"Microsoft Latin 1", 33},
    {L"windows-1253", L"Microsoft Greek", 34},
    {L"windows-1254", L"Microsoft Turkish", 35},
    {L"windows-1255", L"Microsoft Hebrew", 36},
    {L"windows-1256", L"Microsoft Arabic", 37},
    {L"windows-1257", L"Microsoft Baltic", 38},
    {L"utf-7", L"Unicode UTF-7", 42},
    {L"utf-8", L"Unicode UTF-8", 43},
};

// Built on first use and kept for the whole process, so that code running
// during exit still finds it.
const tsEncoding* tTable()
{
    static const tsEncoding* s_pTable = [] {
        tsEncoding* p = new tsEncoding[kNumEncodings];
        for (int i = 0; i < kNumEncodings; ++i)
        {
            p[i].m_sName = g_aEncodingRows[i].m_sName;
            p[i].m_sDescription = g_aEncodingRows[i].m_sDescription;
            p[i].m_nFontEncoding = g_aEncodingRows[i].m_nFontEncoding;
        }
        return p;
    }();
    return s_pTable;
}

// Name to row; filled on the first look-up under the encoding lock.
std::map<std::wstring, int>& tAliases()
{
    static std::map<std::wstring, int>* s_pMap = new std::map<std::wstring, int>;
    return *s_pMap;
}

void tFillAliases(std::map<std::wstring, int>& m)
{
    m.clear();
    m[L"utf-8"] = 29;
    m[L"big5"] = 19;
    m[L"csbig5"] = 19;
    m[L"iso-8859-1"] = 0;
    m[L"iso_8859-1"] = 0;
    m[L"latin1"] = 0;
    for (int n = 2; n <= 15; ++n)
    {
        std::wstring sN = std::to_wstring(n);
        m[L"iso-8859-" + sN] = n - 1;
        m[L"iso_8859-" + sN] = n - 1;
        m[L"latin" + sN] = n - 1;
    }
    m[L"cyrillic"] = 4;
    m[L"arabic"] = 5;
    m[L"greek"] = 6;
    m[L"greek8"] = 6;
    m[L"hebrew"] = 7;
    m[L"latin5"] = 8;
    m[L"latin6"] = 9;
    m[L"windows-874"] = 15;
    m[L"windows-936"] = 17;
    m[L"windows-949"] = 18;
    for (int n = 0; n < 8; ++n)
    {
        std::wstring sN = std::to_wstring(1250 + n);
        m[L"windows-" + sN] = 20 + n;
        m[L"cswindows" + sN] = 20 + n;
    }
    m[L"shift_jis"] = 16;
    m[L"ms_kanji"] = 16;
}

// Per-thread scratch buffers for 8-bit and UTF-8 output.
tcThreadBuffer g_MBOutBuffer(1048576);
tcThreadBuffer g_UTF8OutBuffer(4096);

// The buffer grown to at least uSize bytes; null when it cannot be had.
char* tThreadBuffer(tcThreadBuffer& b, uint64_t uSize)
{
    tcMemBuffer* p = b.Get(uSize);
    return p ? reinterpret_cast<char*>(p->m_pData) : nullptr;
}

// A character that no encoding can hold. Handing it to the converters would
// also raise a toolkit assertion.
bool tHasInvalidCodePoint(const wchar_t* s, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (static_cast<uint32_t>(s[i]) > 0x10FFFF)
            return true;
    return false;
}

bool tDecodeWith(const wxMBConv& conv, const char* sText, std::wstring& sOut)
{
    size_t n = conv.ToWChar(nullptr, 0, sText, wxNO_LEN);
    if (n == wxCONV_FAILED || n == 0)
        return false;
    std::wstring s(n, L'\0');
    if (conv.ToWChar(&s[0], n, sText, wxNO_LEN) == wxCONV_FAILED)
        return false;
    s.resize(std::wcslen(s.c_str()));
    sOut += s;
    return true;
}

// Decodes 8-bit text of a table row; the caller holds the encoding lock.
bool tDecodeRow(int nEncoding, const char* sText, std::wstring& sOut)
{
    if (nEncoding < 0 || nEncoding >= kNumEncodings)
        return false;
    // Latin 1 is every byte's own code point; pages are scanned for their
    // charset in it line by line.
    if (nEncoding == 0)
    {
        const size_t n = std::strlen(sText);
        sOut.reserve(sOut.size() + n);
        for (size_t i = 0; i < n; ++i)
            sOut.push_back(static_cast<wchar_t>(static_cast<unsigned char>(sText[i])));
        return true;
    }
    // Making a converter looks the charset up in the system's tables, and
    // files decode line by line: one converter per encoding, kept for the
    // process (the encoding lock guards them).
    static const wxCSConv* apConv[kNumEncodings] = {};
    if (!apConv[nEncoding])
        apConv[nEncoding] = new wxCSConv(vkGetEncodingName(nEncoding));
    const wxCSConv& conv = *apConv[nEncoding];
    if (!conv.IsOk())
        return false;
    return tDecodeWith(conv, sText, sOut);
}

const char g_sEmpty8[1] = {0};
}

int vkGetNumEncodings() { return kNumEncodings; }
const wxString& vkGetEncodingName(int n) { return tTable()[n].m_sName; }
const wxString& vkGetEncodingNameByIndex(int n) { return tTable()[n].m_sName; }
const wxString& vkGetEncodingDescriptionByIndex(int n) { return tTable()[n].m_sDescription; }
int vkGetEncoding(int n) { return tTable()[n].m_nFontEncoding; }

teEncoding tGetEncodingByNameW(const std::wstring& sName, teEncoding def)
{
    if (sName.empty())
        return def;
    tcMutexRecursiveLocker lock(tEncodingLock());
    std::map<std::wstring, int>& m = tAliases();
    if (m.empty())
        tFillAliases(m);
    auto it = m.find(sName);
    return it == m.end() ? def : it->second;
}

teEncoding tGetEncodingByName(const wxString& sName, teEncoding def)
{
    if (sName.empty())
        return def;
    return tGetEncodingByNameW(sName.ToStdWstring(), def);
}

namespace
{
// Strings handed to the scripting bindings, oldest first.
const int kLuaRingSize = 50;
wchar_t* g_apLuaStringRing[kLuaRingSize] = {};
int g_nLuaRingFirst = 0;
int g_nLuaRingCount = 0;
}

void tInitEncodingLib()
{
    // The toolkit builds its converters on first use and destroys them at
    // exit in reverse order of that use. Building them now, before the
    // library registers its own exit hook, keeps them alive for tLibDone.
    (void)wxConvUTF8;
    (void)wxConvLibc;
    (void)wxConvLocal;
}

void tDoneEncodingLib()
{
    tcMutexRecursiveLocker lock(tEncodingLock());
    for (; g_nLuaRingCount > 0; --g_nLuaRingCount)
    {
        delete[] g_apLuaStringRing[g_nLuaRingFirst];
        g_apLuaStringRing[g_nLuaRingFirst] = nullptr;
        g_nLuaRingFirst = (g_nLuaRingFirst + 1) % kLuaRingSize;
    }
    g_nLuaRingFirst = 0;
}

void tSetupDefaultEncoding()
{
    int nSystem = static_cast<int>(wxLocale::GetSystemEncoding());
    wxString sSystemName = wxLocale::GetSystemEncodingName();
    for (int i = 0; i < kNumEncodings; ++i)
    {
        if (vkGetEncoding(i) == nSystem)
        {
            vkLog(L"System encoding: %d (%s) [%s,%s]", nSystem, sSystemName.wc_str(),
                  vkGetEncodingName(i).wc_str(), vkGetEncodingDescriptionByIndex(i).wc_str());
            g_nEncoding = i;
            return;
        }
    }
    vkLog(L"Warning: Unknown system encoding: %d (%s). Using windows-1252.", nSystem,
          sSystemName.wc_str());
}

wxString vkMBToWC(int nEncoding, const char* sText)
{
    if (!sText)
        return wxString();
    tcMutexRecursiveLocker lock(tEncodingLock());
    std::wstring s;
    if (!tDecodeRow(nEncoding, sText, s))
        return wxString();
    return wxString(s);
}

void vkMBToWC_C(int nEncoding, const char* sText, unsigned int nLength, std::wstring& sOut)
{
    sOut.clear();
    if (!sText || nLength == 0)
        return;
    tcMutexRecursiveLocker lock(tEncodingLock());
    if (!tDecodeRow(nEncoding, sText, sOut))
        sOut.clear();
}

void tMBToWC(int nEncoding, const char* sText, wchar_t* pOut)
{
    if (!pOut)
        return;
    pOut[0] = 0;
    if (!sText || !*sText)
        return;
    tcMutexRecursiveLocker lock(tEncodingLock());
    std::wstring s;
    if (!tDecodeRow(nEncoding, sText, s))
        return;
    // 8-bit encodings never give more characters than bytes; cut all the
    // same so the stated room is never exceeded.
    size_t n = std::min(s.size(), std::strlen(sText));
    std::wmemcpy(pOut, s.data(), n);
    pOut[n] = 0;
}

const char* vkWCToMBFast(int nEncoding, const wchar_t* sText)
{
    tcMutexRecursiveLocker lock(tEncodingLock());
    char* pBuf = tThreadBuffer(g_MBOutBuffer, 1);
    if (!pBuf)
        return g_sEmpty8;
    pBuf[0] = 0;
    if (!sText || !*sText || nEncoding < 0 || nEncoding >= kNumEncodings ||
        tHasInvalidCodePoint(sText, std::wcslen(sText)))
        return pBuf;
    wxCSConv conv(vkGetEncodingName(nEncoding));
    if (!conv.IsOk())
        return pBuf;
    size_t n = conv.FromWChar(nullptr, 0, sText, wxNO_LEN);
    if (n == wxCONV_FAILED || n == 0)
        return pBuf;
    pBuf = tThreadBuffer(g_MBOutBuffer, n);
    if (!pBuf)
        return g_sEmpty8;
    if (conv.FromWChar(pBuf, n, sText, wxNO_LEN) == wxCONV_FAILED)
        pBuf[0] = 0;
    return pBuf;
}

std::string vkWCToMB(int nEncoding, const wxString& sText)
{
    tcMutexRecursiveLocker lock(tEncodingLock());
    return std::string(vkWCToMBFast(nEncoding, sText.wc_str()));
}

bool tUTF8AppendTo(const char* sText, std::wstring& sOut)
{
    if (!sText || !*sText)
        return true;
    // Decoded here rather than by the toolkit's converter, which walks the
    // text twice and copies it: corpus texts decode line by line. Accepts
    // what that converter accepts (leads C2 to F4 with their continuation
    // bytes; 3- and 4-byte forms are not range-checked), so no file reads
    // differently.
    const size_t nStart = sOut.size();
    size_t nCut = std::wstring::npos;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sText);
    while (*p)
    {
        const unsigned c = *p++;
        if (c < 0x80)
        {
            sOut.push_back(static_cast<wchar_t>(c));
            continue;
        }
        unsigned nMore, nCode;
        if (!tUTF8Lead(c, nMore, nCode))
        {
            sOut.resize(nStart);
            return false;
        }
        for (; nMore > 0; --nMore, ++p)
        {
            if ((*p & 0xC0) != 0x80)
            {
                sOut.resize(nStart);
                return false;
            }
            nCode = (nCode << 6) | (*p & 0x3F);
        }
        // An overlong zero ends the text, as a terminator would.
        if (nCode == 0 && nCut == std::wstring::npos)
            nCut = sOut.size();
        sOut.push_back(static_cast<wchar_t>(nCode));
    }
    if (nCut != std::wstring::npos)
        sOut.resize(nCut);
    return true;
}

wxString vkFromUTF8(const char* sText)
{
    std::wstring s;
    if (!tUTF8AppendTo(sText, s))
        return wxString();
    return wxString(s);
}

const wchar_t* vkFromUTF8LUA(const char* sText)
{
    tcMutexRecursiveLocker lock(tEncodingLock());
    std::wstring s;
    if (!tUTF8AppendTo(sText, s))
        s.clear();
    wchar_t* p = new wchar_t[s.size() + 1];
    std::wmemcpy(p, s.c_str(), s.size() + 1);
    if (g_nLuaRingCount == kLuaRingSize)
    {
        delete[] g_apLuaStringRing[g_nLuaRingFirst];
        g_apLuaStringRing[g_nLuaRingFirst] = nullptr;
        g_nLuaRingFirst = (g_nLuaRingFirst + 1) % kLuaRingSize;
        --g_nLuaRingCount;
    }
    g_apLuaStringRing[(g_nLuaRingFirst + g_nLuaRingCount) % kLuaRingSize] = p;
    ++g_nLuaRingCount;
    return p;
}

void tWideToUTF8(const wchar_t* sText, int nLength, std::string& sOut)
{
    sOut.clear();
    if (!sText || nLength <= 0)
        return;
    size_t nLen = static_cast<size_t>(nLength);
    if (tHasInvalidCodePoint(sText, nLen))
        return;
    // Encoded here in one pass: the toolkit's converter measures first, then
    // converts into a buffer that is copied again. Same bytes: every value
    // up to U+10FFFF in its plain form (surrogates too), and a zero ends the
    // text.
    sOut.reserve(nLen);
    for (size_t i = 0; i < nLen && sText[i]; ++i)
        tAppendUTF8CodePoint(sOut, static_cast<uint32_t>(sText[i]));
}

void tAppendUTF8Replacing(std::string& sOut, const wchar_t* s, size_t n)
{
    sOut.reserve(sOut.size() + n + n / 4);
    for (size_t i = 0; i < n; ++i)
    {
        uint32_t c = static_cast<uint32_t>(s[i]);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        tAppendUTF8CodePoint(sOut, c);
    }
}

void vkUTF16ToWChar(unsigned short* pSrc, wchar_t* pDst)
{
    if (!pDst)
        return;
    size_t n = 0;
    if (pSrc)
    {
        for (unsigned short* p = pSrc; *p; ++p)
        {
            unsigned int u = *p;
            if (u >= 0xD800 && u <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
            {
                u = (u - 0xD800) * 0x400 + (p[1] - 0xDC00) + 0x10000;
                ++p;
            }
            pDst[n++] = static_cast<wchar_t>(u);
        }
    }
    pDst[n] = 0;
}

void tUTF16ToStdWString(unsigned short* pSrc, std::wstring& sOut)
{
    if (!pSrc)
        return;
    for (unsigned short* p = pSrc; *p; ++p)
    {
        unsigned int u = *p;
        if (u >= 0xD800 && u <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
        {
            u = (u - 0xD800) * 0x400 + (p[1] - 0xDC00) + 0x10000;
            ++p;
        }
        sOut += static_cast<wchar_t>(u);
    }
}

wxString vkUTF16ToWString(unsigned short* pSrc)
{
    std::wstring s;
    tUTF16ToStdWString(pSrc, s);
    return wxString(s);
}

int vkWCharToUTF16(const wchar_t* pSrc, unsigned short* pDst)
{
    int n = 0;
    if (pSrc)
    {
        for (const wchar_t* p = pSrc; *p; ++p)
        {
            uint32_t c = static_cast<uint32_t>(*p);
            if (c <= 0xFFFF)
            {
                if (pDst)
                    pDst[n] = static_cast<unsigned short>(c);
                n += 1;
            }
            else if (c <= 0x10FFFF)
            {
                if (pDst)
                {
                    pDst[n] = static_cast<unsigned short>(0xD800 + ((c - 0x10000) >> 10));
                    pDst[n + 1] = static_cast<unsigned short>(0xDC00 + (c & 0x3FF));
                }
                n += 2;
            }
        }
    }
    if (pDst)
        pDst[n] = 0;
    return n + 1;
}

unsigned short* vkWCharToUTF16(const wchar_t* pSrc)
{
    unsigned short* p = new unsigned short[vkWCharToUTF16(pSrc, nullptr)];
    vkWCharToUTF16(pSrc, p);
    return p;
}

void vkWCharToUTF16_DelBuffer(const unsigned short* pBuf) { delete[] pBuf; }

unsigned short* vkWStringToUTF16(wxString& sText) { return vkWCharToUTF16(sText.wc_str()); }
