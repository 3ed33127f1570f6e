#include "languages/vkSortChinese.h"

#include "foundation/vkAssert.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkStream.h"
#include "languages/vkUnihan.h"

#include <wx/mstream.h>

#include <cstring>
#include <string>

namespace
{
// Memory order of 32-bit little-endian units: the low byte of a unit counts
// first. Stored orders depend on this, so it is kept as it is.
int tCmpUnitBytes(uint32_t a, uint32_t b)
{
    for (int nShift = 0; nShift < 32; nShift += 8)
    {
        unsigned ca = (a >> nShift) & 0xFF, cb = (b >> nShift) & 0xFF;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

// Both texts compared as memory, the terminating zero unit included.
int tCmpAsMemory(const wchar_t* a, size_t nA, const wchar_t* b, size_t nB)
{
    size_t n = (nA < nB ? nA : nB) + 1;
    for (size_t i = 0; i < n; ++i)
    {
        uint32_t ua = i < nA ? static_cast<uint32_t>(a[i]) : 0;
        uint32_t ub = i < nB ? static_cast<uint32_t>(b[i]) : 0;
        if (int r = tCmpUnitBytes(ua, ub))
            return r;
    }
    if (nA == nB)
        return 0;
    return nA < nB ? -1 : 1;
}

template <class T> int tSign(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

int tCmpRadStr(const tsUnihanChar& a, const tsUnihanChar& b)
{
    if (int r = tSign(static_cast<uint32_t>(a.m_nRadical), static_cast<uint32_t>(b.m_nRadical)))
        return r;
    if (int r = tSign(static_cast<uint32_t>(a.m_nStrokes), static_cast<uint32_t>(b.m_nStrokes)))
        return r;
    return tSign(a.m_nCode, b.m_nCode);
}

// The reading as wide text in a fixed buffer, without an allocation.
void tPinyin(const tsUnihanChar& c, wchar_t* pOut)
{
    int n = 0;
    for (int i = 0; i < 7 && c.m_aPinyin[i]; ++i)
    {
        uint32_t u = c.m_aPinyin[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < 7 && c.m_aPinyin[i + 1] >= 0xDC00 && c.m_aPinyin[i + 1] < 0xE000)
            u = 0x10000 + ((u - 0xD800) << 10) + (c.m_aPinyin[++i] - 0xDC00);
        pOut[n++] = static_cast<wchar_t>(u);
    }
    pOut[n] = 0;
}

int tCmpPinyin(const tsUnihanChar& a, const tsUnihanChar& b)
{
    wchar_t sA[8], sB[8];
    tPinyin(a, sA);
    tPinyin(b, sB);
    int r = teStrcmp(sA, sB);
    if (r)
        return r < 0 ? -1 : 1;
    return tCmpRadStr(a, b);
}

// The walk shared by both sorts: Han characters pair up and the keys decide;
// skipped characters are gathered and decide only after a tie.
template <class K> int tCmpChinese(const wchar_t* a, const wchar_t* b, K fKeys)
{
    std::wstring sSkipA, sSkipB;
    const wchar_t* pA = a;
    const wchar_t* pB = b;
    for (;;)
    {
        const tsUnihanChar* pHanA = nullptr;
        while (*pA && !(pHanA = tFindUnihanChar(static_cast<int32_t>(*pA))))
            sSkipA += *pA++;
        if (!*pB)
            break;
        const tsUnihanChar* pHanB = nullptr;
        while (*pB && !(pHanB = tFindUnihanChar(static_cast<int32_t>(*pB))))
            sSkipB += *pB++;
        if (!pHanA || !pHanB)
            break;
        if (int r = fKeys(*pHanA, *pHanB))
            return r;
        ++pA;
        ++pB;
    }
    if (int r = tCmpAsMemory(sSkipA.c_str(), sSkipA.size(), sSkipB.c_str(), sSkipB.size()))
        return r;
    return tCmpAsMemory(a, std::wcslen(a), b, std::wcslen(b));
}
}

int tcSortChinese::InitializeSort(const void* pBlock, unsigned nSize)
{
    if (!tIsUnihanDBLoaded())
    {
        tSoftAssert(false, "vkSortChinese", __LINE__, "tIsUnihanDBLoaded()");
        return 0;
    }
    if (nSize <= 3 || !pBlock)
    {
        vkLog(L"tcSortChinese::InitializeSort: Old plugin instance, will resort");
        return 1;
    }
    vkLog(L"tcSortChinese: InitializeSort: Loading stored configuration data block (size=%d)", static_cast<int>(nSize));
    wxMemoryInputStream in(pBlock, nSize);
    ReadCfgBlock(&in);
    return 0;
}

void tcSortChinese::SaveCfgBlock(wxOutputStream* pOut)
{
    if (pOut)
        Str_WriteInt32(pOut, 1);
}

bool tcSortChinese::ReadCfgBlock(wxInputStream* pIn) { return pIn && Str_ReadInt32(pIn) == 1; }

int tcSortChineseRadStr::Cmp(const wchar_t* a, const wchar_t* b) { return tCmpChinese(a, b, tCmpRadStr); }

int tcSortChinesePinyin::Cmp(const wchar_t* a, const wchar_t* b) { return tCmpChinese(a, b, tCmpPinyin); }
