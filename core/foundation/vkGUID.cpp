#include "foundation/vkGUID.h"

#include "foundation/vkHelpers.h"

#include <algorithm>

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"

#include <cstring>
#include <random>
#include <sys/random.h>

namespace
{
const int nSize = 16;

// Hexadecimal digit value; any other character reads as 0.
int tHexValue(wchar_t c)
{
    return std::max(tHexDigitValue(c), 0);
}

bool tIsHex(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
}

std::wstring tStripGUIDText(const std::wstring& sGUID)
{
    std::wstring s;
    s.reserve(sGUID.length());
    for (wchar_t c : sGUID)
        if (c != L'{' && c != L'}' && c != L'-')
            s += c;
    return s;
}

void tParseDigits(_tGUID& g, const std::wstring& sDigits)
{
    for (int k = 0; k < nSize; ++k)
        g.m_aBytes[k] = static_cast<unsigned char>(16 * tHexValue(sDigits[2 * k]) + tHexValue(sDigits[2 * k + 1]));
}

void tAppendHex(std::wstring& s, unsigned char b)
{
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
}
}

bool tCmpGUID(const _tGUID& a, const _tGUID& b)
{
    return std::memcmp(a.m_aBytes, b.m_aBytes, nSize) == 0;
}

bool tGUIDsEqual(const _tGUID& a, const _tGUID& b) { return tCmpGUID(a, b); }

std::wstring tGUIDToString(const _tGUID& g)
{
    std::wstring s;
    s.reserve(2 * nSize);
    for (int k = 0; k < nSize; ++k)
        tAppendHex(s, g.m_aBytes[k]);
    return s;
}

std::wstring tGUIDToString2(const _tGUID& g)
{
    tcDebugInfo trace("tGUIDToString");
    std::wstring s = L"{";
    for (int k = 0; k < nSize; ++k)
    {
        if (k == 4 || k == 6 || k == 8 || k == 10)
            s += L'-';
        tAppendHex(s, g.m_aBytes[k]);
    }
    s += L'}';
    return s;
}

void tStringToGUID(_tGUID& gOut, const std::wstring& sGUID)
{
    std::wstring sGUID2 = tStripGUIDText(sGUID);
    if (sGUID2.length() != static_cast<size_t>(nSize * 2))
        tAssert("vkGUID", 71, "sGUID2.length() == nSize*2");
    tParseDigits(gOut, sGUID2);
}

_tGUID tStringToGUID(const std::wstring& sGUID)
{
    _tGUID g;
    tStringToGUID(g, sGUID);
    return g;
}

bool tTryStringToGUID(_tGUID& gOut, const std::wstring& sGUID)
{
    std::memset(gOut.m_aBytes, 0, nSize);
    std::wstring s = tStripGUIDText(sGUID);
    if (s.length() != static_cast<size_t>(nSize * 2))
        return false;
    for (wchar_t c : s)
        if (!tIsHex(c))
            return false;
    tParseDigits(gOut, s);
    return true;
}

bool tCreateGUID(_tGUID& gOut)
{
    std::memset(gOut.m_aBytes, 0, nSize);
    size_t nGot = 0;
    while (nGot < static_cast<size_t>(nSize))
    {
        ssize_t n = getrandom(gOut.m_aBytes + nGot, nSize - nGot, 0);
        if (n <= 0)
            break;
        nGot += static_cast<size_t>(n);
    }
    if (nGot < static_cast<size_t>(nSize))
    {
        // The kernel's generator failed; the standard one still gives a
        // unique value.
        std::random_device rd;
        for (int k = 0; k < nSize; ++k)
            gOut.m_aBytes[k] = static_cast<unsigned char>(rd());
    }
    // RFC 4122 version 4, variant 10xx.
    gOut.m_aBytes[6] = static_cast<unsigned char>((gOut.m_aBytes[6] & 0x0F) | 0x40);
    gOut.m_aBytes[8] = static_cast<unsigned char>((gOut.m_aBytes[8] & 0x3F) | 0x80);
    return true;
}
