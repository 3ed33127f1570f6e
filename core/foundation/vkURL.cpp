#include "foundation/vkURL.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkMemory.h"

#include <wx/stream.h>
#include <wx/string.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <utility>
#include <vector>

namespace
{
struct tsURLEscape
{
    const wchar_t* sFrom;
    const wchar_t* sTo;
};

// Applied in this order; "%" must come first.
constexpr tsURLEscape kURLEscapes[] = {
    {L"%", L"%25"}, {L" ", L"%20"}, {L"\"", L"%22"}, {L"#", L"%23"}, {L"$", L"%24"}, {L"&", L"%26"},
    {L"+", L"%2B"}, {L",", L"%2C"}, {L"/", L"%2F"},  {L":", L"%3A"}, {L";", L"%3B"}, {L"<", L"%3C"},
    {L"=", L"%3D"}, {L">", L"%3E"}, {L"?", L"%3F"},  {L"@", L"%40"}, {L"[", L"%5B"}, {L"]", L"%5D"},
    {L"{", L"%7B"}, {L"|", L"%7C"}, {L"}", L"%7D"},
};

struct tsRomanStep
{
    int nValue;
    const wchar_t* sText;
};

constexpr tsRomanStep kRomanSteps[] = {{1000, L"m"}, {900, L"cm"}, {500, L"d"}, {400, L"cd"}, {100, L"c"},
                                       {90, L"xc"},  {50, L"l"},   {40, L"xl"}, {10, L"x"}, {9, L"ix"},
                                       {5, L"v"},    {4, L"iv"},   {1, L"i"}};


// The skip list, each entry skipped as a run once per step, in this order.
constexpr wchar_t kLooseSkips[] = {L'-', L' ', L'?', L'!', L'&', L'\'', L'|', 0x00B7, L'(', L')', 0x0306, 0x0302};

inline bool tIsLooseSkip(wchar_t c)
{
    switch (c)
    {
    case L'-': case L' ': case L'?': case L'!': case L'&': case L'\'': case L'|': case 0x00B7: case L'(':
    case L')': case 0x0306: case 0x0302: return true;
    default: return false;
    }
}

inline const wchar_t* tLooseSkip(const wchar_t* p)
{
    // Most characters start no run at all.
    if (!tIsLooseSkip(*p))
        return p;
    for (wchar_t c : kLooseSkips)
        while (*p == c)
            ++p;
    return p;
}

// Folding of the characters below U+0170; every other character is itself.
struct tsLooseFoldTable
{
    wchar_t a[0x170];
    tsLooseFoldTable()
    {
        for (unsigned i = 0; i < 0x170; ++i)
            a[i] = static_cast<wchar_t>(i);
        for (unsigned i = 'A'; i <= 'Z'; ++i)
            a[i] = static_cast<wchar_t>(i + 32);
        const struct
        {
            wchar_t c;
            const wchar_t* s;
        } kFolds[] = {
            {L'a', L"\u00C0\u00C1\u00C2\u00C4\u00E0\u00E1\u00E2\u00E4\u0100\u0101"},
            {L'e', L"\u00C8\u00C9\u00CA\u00CB\u00E8\u00E9\u00EA\u00EB\u0112\u0113"},
            {L'i', L"\u00CC\u00CD\u00CE\u00CF\u00EC\u00ED\u00EE\u00EF\u012A\u012B"},
            {L'o', L"\u00D2\u00D3\u00D4\u00D6\u00F2\u00F3\u00F4\u00F6\u014C\u014D"},
            {L'u', L"\u00D9\u00DA\u00DB\u00DC\u00F9\u00FA\u00FB\u00FC\u016A\u016B"},
        };
        for (const auto& f : kFolds)
            for (const wchar_t* p = f.s; *p; ++p)
                a[*p] = f.c;
        a[0x160] = a[0x161] = L's';
    }
};

const tsLooseFoldTable& tLooseFolds()
{
    static const tsLooseFoldTable table;
    return table;
}

inline wchar_t tLooseFold(const wchar_t* pTable, wchar_t c)
{
    return static_cast<uint32_t>(c) < 0x170 ? pTable[c] : c;
}

int tLooseCompare(const wchar_t* a, const wchar_t* b, bool bFoldB)
{
    const wchar_t* pTable = tLooseFolds().a;
    for (;;)
    {
        if (!*a && !*b)
            return 0;
        a = tLooseSkip(a);
        if (bFoldB)
            b = tLooseSkip(b);
        wchar_t ca = *a ? tLooseFold(pTable, *a) : 0;
        wchar_t cb = *b ? (bFoldB ? tLooseFold(pTable, *b) : *b) : 0;
        if (static_cast<uint32_t>(ca) < static_cast<uint32_t>(cb))
            return -1;
        if (static_cast<uint32_t>(ca) > static_cast<uint32_t>(cb))
            return 1;
        if (*a)
            ++a;
        if (*b)
            ++b;
    }
}

// Appends the valid UTF-8 sequence at p[i...] to sOut and returns its length,
// or 0 when none starts there. Overlong forms and surrogates are not valid.
size_t tDecodeUTF8At(const std::vector<int>& v, size_t i, std::wstring& sOut)
{
    auto isByte = [&](size_t k) { return k < v.size() && v[k] >= 0; };
    auto isCont = [&](size_t k) { return isByte(k) && (v[k] & 0xC0) == 0x80; };
    int c = v[i];
    uint32_t u;
    size_t n;
    if (c < 0x80)
    {
        sOut += static_cast<wchar_t>(c);
        return 1;
    }
    if ((c & 0xE0) == 0xC0)
    {
        n = 2;
        u = c & 0x1F;
    }
    else if ((c & 0xF0) == 0xE0)
    {
        n = 3;
        u = c & 0x0F;
    }
    else if ((c & 0xF8) == 0xF0)
    {
        n = 4;
        u = c & 0x07;
    }
    else
        return 0;
    for (size_t k = 1; k < n; ++k)
    {
        if (!isCont(i + k))
            return 0;
        u = (u << 6) | (v[i + k] & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (u < kMin[n] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
        return 0;
    sOut += static_cast<wchar_t>(u);
    return n;
}

tcThreadBuffer g_StreamAppendBuffer(4194304);
} // namespace

wxString tURLEscape(const wxString& sText)
{
    std::wstring s(sText.wc_str(), sText.length());
    for (const tsURLEscape& e : kURLEscapes)
        tStrReplaceW(s, e.sFrom, e.sTo, true);
    return wxString(s);
}

void tURLUnescape(std::wstring& sText)
{
    // Bytes (0 to 255) from escapes and ASCII characters; -1 - c marks a
    // character that was not escaped and is kept as it stands.
    std::vector<int> v;
    v.reserve(sText.size());
    for (size_t i = 0; i < sText.size(); ++i)
    {
        wchar_t c = sText[i];
        if (c == L'%' && i + 2 < sText.size())
        {
            int h = tHexDigitValue(sText[i + 1]);
            int l = tHexDigitValue(sText[i + 2]);
            if (h >= 0 && l >= 0)
            {
                v.push_back(h * 16 + l);
                i += 2;
                continue;
            }
        }
        if (static_cast<uint32_t>(c) < 0x80)
            v.push_back(static_cast<int>(c));
        else
            v.push_back(-1 - static_cast<int>(c));
    }
    std::wstring sOut;
    sOut.reserve(v.size());
    for (size_t i = 0; i < v.size();)
    {
        if (v[i] < 0)
        {
            sOut += static_cast<wchar_t>(-1 - v[i]);
            ++i;
            continue;
        }
        size_t n = tDecodeUTF8At(v, i, sOut);
        if (n == 0)
        {
            sOut += static_cast<wchar_t>(v[i]);
            n = 1;
        }
        i += n;
    }
    sText.swap(sOut);
}

int StrCmpLemmaInexactU(const wchar_t* a, const wchar_t* b)
{
    return tLooseCompare(a, b, true);
}

int tLooseMatchCompare(const wchar_t* sText, const wchar_t* sKey)
{
    return tLooseCompare(sText ? sText : L"", sKey ? sKey : L"", false);
}

std::wstring tLooseMatchKey(const wchar_t* sText)
{
    std::wstring s;
    if (!sText)
        return s;
    const wchar_t* pTable = tLooseFolds().a;
    for (const wchar_t* p = tLooseSkip(sText); *p; p = tLooseSkip(p + 1))
        s += tLooseFold(pTable, *p);
    return s;
}

unsigned int tLooseMatchKeyToBuffer(const wchar_t* sText, wchar_t* pBuffer, unsigned int nSize)
{
    if (!pBuffer || nSize == 0)
        return 0;
    unsigned int n = 0;
    if (sText)
    {
        const wchar_t* pTable = tLooseFolds().a;
        for (const wchar_t* p = tLooseSkip(sText); *p && n + 1 < nSize; p = tLooseSkip(p + 1))
            pBuffer[n++] = tLooseFold(pTable, *p);
    }
    pBuffer[n] = 0;
    return n;
}

wxString tToRomanNumerals(int n)
{
    std::wstring s;
    for (const tsRomanStep& step : kRomanSteps)
        while (n >= step.nValue)
        {
            s += step.sText;
            n -= step.nValue;
        }
    return wxString(s);
}

tcStrBufManager::tcStrBufManager(unsigned int n) : m_pBuf(nullptr), m_uLen(n > 1 ? n : 1)
{
    m_pBuf = new wchar_t[m_uLen]();
}

tcStrBufManager::~tcStrBufManager()
{
    delete[] m_pBuf;
}

void tStreamAppend(wxOutputStream* out, const char* sFormat, ...)
{
    if (!sFormat || !out)
        return;
    tcMemBuffer* pBuf = g_StreamAppendBuffer.Get(4194304);
    if (!pBuf || !pBuf->m_pData)
        return;
    char* p = reinterpret_cast<char*>(pBuf->m_pData);
    va_list args;
    va_start(args, sFormat);
    int n = std::vsnprintf(p, pBuf->m_uSize, sFormat, args);
    va_end(args);
    if (n < 0)
        return;
    size_t nLen = std::char_traits<char>::length(p);
    if (nLen)
        out->Write(p, nLen);
}

int _wtoi(const wxString& sText)
{
    return _wtoi(sText.wc_str());
}

int _wtoi(const wchar_t* sText)
{
    if (!sText || !*sText)
        return 0;
    return static_cast<int>(std::wcstol(sText, nullptr, 10));
}

std::wstring tGetDropboxPath()
{
    return std::wstring();
}
