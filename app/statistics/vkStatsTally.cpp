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

struct tsKeyed
{
    uint64_t k0 = 0, k1 = 0;
    const wchar_t* pText = nullptr;
    size_t nLength = 0;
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

std::wstring_view View(const tsKeyed& r) { return std::wstring_view(r.pText, r.nLength); }

// Text order through the keys; equal keys leave the same number of
// characters behind them in both texts.
bool KeyedLess(const tsKeyed& a, const tsKeyed& b)
{
    if (a.k0 != b.k0)
        return a.k0 < b.k0;
    if (a.k1 != b.k1)
        return a.k1 < b.k1;
    const size_t na = std::min(a.nLength, kKeyChars);
    const size_t nb = std::min(b.nLength, kKeyChars);
    return std::wstring_view(a.pText + na, a.nLength - na) < std::wstring_view(b.pText + nb, b.nLength - nb);
}
} // namespace

tcTextTally::tsSlot* tcTextTally::Find(const wchar_t* pText, size_t nLength, uint64_t uHash)
{
    const size_t nMask = m_aSlots.size() - 1;
    for (size_t i = static_cast<size_t>(uHash) & nMask;; i = (i + 1) & nMask)
    {
        tsSlot& s = m_aSlots[i];
        if (!s.pText)
            return &s;
        if (s.uHash == uHash && s.nLength == nLength && std::wmemcmp(s.pText, pText, nLength) == 0)
            return &s;
    }
}

void tcTextTally::Grow()
{
    std::vector<tsSlot> aOld;
    aOld.swap(m_aSlots);
    m_aSlots.assign(aOld.empty() ? 1024 : aOld.size() * 2, tsSlot());
    for (const tsSlot& s : aOld)
        if (s.pText)
            *Find(s.pText, s.nLength, s.uHash) = s;
}

void tcTextTally::Add(const wchar_t* pText, size_t nLength)
{
    static const wchar_t kEmpty[1] = {0};
    if (!pText)
        pText = kEmpty;
    if ((m_nUsed + 1) * 10 > m_aSlots.size() * 7)
        Grow();
    const uint64_t uHash = std::hash<std::wstring_view>()(std::wstring_view(pText, nLength));
    tsSlot* p = Find(pText, nLength, uHash);
    if (!p->pText)
    {
        *p = {pText, nLength, uHash, 0};
        ++m_nUsed;
    }
    ++p->nCount;
}

void tcTextTally::Add(std::wstring&& sText)
{
    if ((m_nUsed + 1) * 10 > m_aSlots.size() * 7)
        Grow();
    const uint64_t uHash = std::hash<std::wstring_view>()(std::wstring_view(sText));
    tsSlot* p = Find(sText.c_str(), sText.size(), uHash);
    if (!p->pText)
    {
        m_asOwned.push_back(std::move(sText));
        const std::wstring& s = m_asOwned.back();
        *p = {s.c_str(), s.size(), uHash, 0};
        ++m_nUsed;
    }
    ++p->nCount;
}

void tStatsSortRows(std::vector<tcTextTally::tsRow>& aRows, bool bByCount)
{
    std::vector<tsKeyed> a;
    a.reserve(aRows.size());
    bool bExact = true;
    for (const tcTextTally::tsRow& s : aRows)
    {
        tsKeyed r;
        r.pText = s.pText;
        r.nLength = s.nLength;
        r.nCount = s.nCount;
        bExact = MakeKey(r) && bExact;
        a.push_back(r);
    }
    if (bExact)
        std::sort(a.begin(), a.end(), [bByCount](const tsKeyed& x, const tsKeyed& y) {
            if (bByCount && x.nCount != y.nCount)
                return x.nCount > y.nCount;
            return KeyedLess(x, y);
        });
    else
        std::sort(a.begin(), a.end(), [bByCount](const tsKeyed& x, const tsKeyed& y) {
            if (bByCount && x.nCount != y.nCount)
                return x.nCount > y.nCount;
            return View(x) < View(y);
        });
    for (size_t i = 0; i < a.size(); ++i)
        aRows[i] = {a[i].pText, a[i].nLength, a[i].nCount};
}

std::vector<tcTextTally::tsRow> tcTextTally::Sorted(bool bByCount) const
{
    std::vector<tsRow> aRows;
    aRows.reserve(m_nUsed);
    for (const tsSlot& s : m_aSlots)
        if (s.pText)
            aRows.push_back({s.pText, s.nLength, s.nCount});
    tStatsSortRows(aRows, bByCount);
    return aRows;
}

std::vector<tcTextTally::tsRow> tcTextTally::ByText() const { return Sorted(false); }

std::vector<tcTextTally::tsRow> tcTextTally::ByCount() const { return Sorted(true); }

void tcTextTally::AddTo(tcTextCountList& list) const
{
    auto& m = list.m_Counts;
    if (m.empty())
    {
        // Ascending input: every insertion lands at the end, without a search.
        for (const tsRow& r : ByText())
            m.emplace_hint(m.end(), std::wstring(r.pText, r.nLength), r.nCount);
        return;
    }
    for (const tsRow& r : ByText())
        m[std::wstring(r.pText, r.nLength)] += r.nCount;
}
