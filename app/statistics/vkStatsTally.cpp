// Counting of distinct texts for the large inventories.
#include "statistics/vkStatsTally.h"
#include "statistics/vkStatsDetails.h"

#include <algorithm>
#include <cwchar>
#include <functional>
#include <string_view>

namespace
{
// The first characters of a text packed into two integers, each character
// as its code plus one in 21 bits and 0 past the end: most comparisons of a
// sort then read no text at all. Both integers compare in text order, the
// shorter text first.
constexpr size_t kKeyChars = 6;

// 32 bytes, so that two fit a cache line.
struct tsKeyed
{
    uint64_t k0 = 0, k1 = 0;
    const wchar_t* pText = nullptr;
    uint32_t nLength = 0;
    uint32_t nCount = 0;
};

// False when a packed character is outside Unicode: the key would not
// follow the text comparison, so the sort compares whole texts.
bool MakeKey(tsKeyed& r)
{
    uint64_t k[2] = {0, 0};
    bool bExact = true;
    for (size_t i = 0; i < kKeyChars; ++i)
    {
        uint64_t u = 0;
        if (i < r.nLength)
        {
            const wchar_t c = r.pText[i];
            if (c < 0 || static_cast<uint64_t>(c) > 0x10FFFF)
                bExact = false;
            u = (static_cast<uint64_t>(c) & 0x1FFFFF) + 1;
        }
        k[i / 3] = (k[i / 3] << 21) | u;
    }
    r.k0 = k[0];
    r.k1 = k[1];
    return bExact;
}

// Text order through the keys; equal keys leave the same number of
// characters behind them in both texts.
bool KeyedLess(const tsKeyed& a, const tsKeyed& b)
{
    if (a.k0 != b.k0)
        return a.k0 < b.k0;
    if (a.k1 != b.k1)
        return a.k1 < b.k1;
    const size_t na = std::min<size_t>(a.nLength, kKeyChars);
    const size_t nb = std::min<size_t>(b.nLength, kKeyChars);
    return std::wstring_view(a.pText + na, a.nLength - na) < std::wstring_view(b.pText + nb, b.nLength - nb);
}
} // namespace

size_t tcTextTally::Find(const wchar_t* pText, size_t nLength, uint64_t uHash) const
{
    const size_t nMask = m_aTable.size() - 1;
    const uint64_t uTag = uHash >> 32;
    for (size_t i = static_cast<size_t>(uHash) & nMask;; i = (i + 1) & nMask)
    {
        const uint64_t e = m_aTable[i];
        if (e == 0)
            return i;
        if ((e >> 32) == uTag)
        {
            const tsRow& r = m_aRows[(e & 0xFFFFFFFFu) - 1].row;
            if (r.nLength == nLength && std::wmemcmp(r.pText, pText, nLength) == 0)
                return i;
        }
    }
}

void tcTextTally::Rehash(size_t nSlots)
{
    size_t n = 1024;
    while (n < nSlots)
        n *= 2;
    if (n <= m_aTable.size())
        return;
    m_aTable.assign(n, 0);
    for (size_t k = 0; k < m_aRows.size(); ++k)
    {
        const uint64_t uHash = m_aRows[k].uHash;
        size_t i = static_cast<size_t>(uHash) & (n - 1);
        while (m_aTable[i] != 0)
            i = (i + 1) & (n - 1);
        m_aTable[i] = ((uHash >> 32) << 32) | (k + 1);
    }
}

const wchar_t* tcTextTally::Add(const wchar_t* pText, size_t nLength)
{
    static const wchar_t kEmpty[1] = {0};
    if (!pText)
        pText = kEmpty;
    if ((m_aRows.size() + 1) * 10 > m_aTable.size() * 7)
        Rehash(m_aTable.size() * 2);
    const uint64_t uHash = std::hash<std::wstring_view>()(std::wstring_view(pText, nLength));
    const size_t i = Find(pText, nLength, uHash);
    if (m_aTable[i] == 0)
    {
        m_aRows.push_back({{pText, nLength, 0}, uHash});
        m_aTable[i] = ((uHash >> 32) << 32) | m_aRows.size();
    }
    tsRow& r = m_aRows[(m_aTable[i] & 0xFFFFFFFFu) - 1].row;
    ++r.nCount;
    return r.pText;
}

const wchar_t* tcTextTally::Add(std::wstring&& sText)
{
    if ((m_aRows.size() + 1) * 10 > m_aTable.size() * 7)
        Rehash(m_aTable.size() * 2);
    const uint64_t uHash = std::hash<std::wstring_view>()(std::wstring_view(sText));
    const size_t i = Find(sText.c_str(), sText.size(), uHash);
    if (m_aTable[i] == 0)
    {
        m_asOwned.push_back(std::move(sText));
        const std::wstring& s = m_asOwned.back();
        m_aRows.push_back({{s.c_str(), s.size(), 0}, uHash});
        m_aTable[i] = ((uHash >> 32) << 32) | m_aRows.size();
    }
    tsRow& r = m_aRows[(m_aTable[i] & 0xFFFFFFFFu) - 1].row;
    ++r.nCount;
    return r.pText;
}

void tStatsSortRows(std::vector<tcTextTally::tsRow>& aRows, bool bByCount)
{
    using tsRow = tcTextTally::tsRow;
    // What all texts begin with orders nothing: the keys start after it
    // (values that are markup share their first tag).
    size_t nShared = aRows.empty() ? 0 : aRows[0].nLength;
    for (const tsRow& s : aRows)
    {
        size_t m = 0;
        const size_t nMax = std::min(nShared, s.nLength);
        while (m < nMax && s.pText[m] == aRows[0].pText[m])
            ++m;
        nShared = m;
        if (nShared == 0)
            break;
    }
    std::vector<tsKeyed> a;
    a.reserve(aRows.size());
    bool bExact = true;
    for (const tsRow& s : aRows)
    {
        tsKeyed r;
        r.pText = s.pText + nShared;
        r.nLength = static_cast<uint32_t>(s.nLength - nShared);
        r.nCount = s.nCount;
        if (r.nLength != s.nLength - nShared)
            bExact = false;
        bExact = MakeKey(r) && bExact;
        a.push_back(r);
    }
    // Merging: texts first seen in document order often come in sorted
    // runs (one per section), on which a quicksort's pivots degrade.
    if (!bExact)
    {
        std::stable_sort(aRows.begin(), aRows.end(), [bByCount](const tsRow& x, const tsRow& y) {
            if (bByCount && x.nCount != y.nCount)
                return x.nCount > y.nCount;
            return std::wstring_view(x.pText, x.nLength) < std::wstring_view(y.pText, y.nLength);
        });
        return;
    }
    std::stable_sort(a.begin(), a.end(), [bByCount](const tsKeyed& x, const tsKeyed& y) {
        if (bByCount && x.nCount != y.nCount)
            return x.nCount > y.nCount;
        return KeyedLess(x, y);
    });
    for (size_t i = 0; i < a.size(); ++i)
        aRows[i] = {a[i].pText - nShared, a[i].nLength + nShared, a[i].nCount};
}

std::vector<tcTextTally::tsRow> tcTextTally::Sorted(bool bByCount) const
{
    std::vector<tsRow> aRows;
    aRows.reserve(m_aRows.size());
    for (const tsEntry& e : m_aRows)
        aRows.push_back(e.row);
    tStatsSortRows(aRows, bByCount);
    return aRows;
}

std::vector<tcTextTally::tsRow> tcTextTally::ByText() const { return Sorted(false); }

std::vector<tcTextTally::tsRow> tcTextTally::ByCount() const { return Sorted(true); }

void tcTextTally::AddTo(tcTextCountList& list) const
{
    std::vector<tsRow> aRows = ByText();
    tStatsAddRows(aRows, list);
}

void tStatsMergeRows(std::vector<tcTextTally::tsRow>& aRows, bool bByCount)
{
    tStatsSortRows(aRows, false);
    size_t nOut = 0;
    for (size_t i = 0; i < aRows.size();)
    {
        const tcTextTally::tsRow r = aRows[i];
        uint32_t nCount = r.nCount;
        size_t j = i + 1;
        for (; j < aRows.size() && aRows[j].nLength == r.nLength &&
               std::wmemcmp(aRows[j].pText, r.pText, r.nLength) == 0;
             ++j)
            nCount += aRows[j].nCount;
        aRows[nOut++] = {r.pText, r.nLength, nCount};
        i = j;
    }
    aRows.resize(nOut);
    // In text order already: a stable sort by count alone gives the display
    // order.
    if (bByCount)
        std::stable_sort(aRows.begin(), aRows.end(), [](const tcTextTally::tsRow& x, const tcTextTally::tsRow& y) {
            return x.nCount > y.nCount;
        });
}

void tStatsAddRows(std::vector<tcTextTally::tsRow>& aRows, tcTextCountList& list)
{
    tStatsMergeRows(aRows, false);
    auto& m = list.m_Counts;
    const bool bAtEnd = m.empty();
    for (const tcTextTally::tsRow& r : aRows)
        // Ascending input: into an empty list every insertion lands at the
        // end, without a search.
        if (bAtEnd)
            m.emplace_hint(m.end(), std::wstring(r.pText, r.nLength), r.nCount);
        else
            m[std::wstring(r.pText, r.nLength)] += r.nCount;
}
