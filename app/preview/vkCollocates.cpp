#include "preview/vkCollocates.h"

#include "filters/vkWordParser.h"
#include <cwctype>

#include <unordered_map>

namespace
{
using tcCounts = std::unordered_map<std::wstring, int32_t>;

// Words are stored in lower case, by the locale's full mapping.
inline void tLowerInto(std::wstring& sOut, const std::wstring& s, size_t uFrom, size_t uTo)
{
    sOut.resize(uTo - uFrom);
    for (size_t k = uFrom; k < uTo; ++k)
        sOut[k - uFrom] = static_cast<wchar_t>(towlower(static_cast<wint_t>(s[k])));
}

// The first (or last) three words of a text, in text order of their
// distance from the match: a[0] is the nearest. Words are runs of
// non-separators, as the word parser counts them.
int tNearWords(const std::wstring& s, bool bFromEnd, std::wstring a[3])
{
    int n = 0;
    const size_t uLen = s.size();
    if (!bFromEnd)
    {
        size_t i = 0;
        while (n < 3 && i < uLen)
        {
            while (i < uLen && tIsWordSeparator(s[i]))
                ++i;
            if (i == uLen)
                break;
            const size_t uStart = i;
            while (i < uLen && !tIsWordSeparator(s[i]))
                ++i;
            tLowerInto(a[n++], s, uStart, i);
        }
    }
    else
    {
        size_t i = uLen;
        while (n < 3 && i > 0)
        {
            while (i > 0 && tIsWordSeparator(s[i - 1]))
                --i;
            if (i == 0)
                break;
            const size_t uEnd = i;
            while (i > 0 && !tIsWordSeparator(s[i - 1]))
                --i;
            tLowerInto(a[n++], s, i, uEnd);
        }
    }
    return n;
}

void tStore(const tcCounts& counts, std::map<std::wstring, int32_t>& map,
            std::set<std::pair<std::wstring, int32_t>, tsCollocateRank>& ranking)
{
    for (const auto& item : counts)
        map.emplace(item.first, item.second);
    for (const auto& item : map)
        if (item.second > 0)
            ranking.insert(item);
}

const std::set<std::pair<std::wstring, int32_t>, tsCollocateRank>* tRanking(const tsCollocates* p, int32_t nPos)
{
    if (nPos >= -3 && nPos <= -1)
        return &p->setBefore[-nPos - 1];
    if (nPos >= 1 && nPos <= 3)
        return &p->setAfter[nPos - 1];
    return nullptr;
}
}

void ClearCollocates(tsCollocates* pTable)
{
    if (!pTable)
        return;
    for (int i = 0; i < 3; ++i)
    {
        pTable->mapBefore[i].clear();
        pTable->mapAfter[i].clear();
        pTable->setBefore[i].clear();
        pTable->setAfter[i].clear();
    }
    pTable->nRowLimit = 100;
}

void tUpdateCollocatesFromSearch(tsCollocates* pTable, tcConcordanceResults* pSearch, int32_t nRowLimit,
                                 bool bCountPhrases)
{
    if (!pTable || !pSearch)
        return;
    ClearCollocates(pTable);
    pTable->nRowLimit = nRowLimit;
    tcCounts before[3], after[3];
    {
        // The worker appends under the same mutex: the lines hold still
        // while they are counted.
        std::lock_guard<std::mutex> lock(pSearch->GetResultMutex());
        std::wstring a[3];
        for (const tsConcordanceLine& line : pSearch->GetResultLines())
        {
            for (int nSide = 0; nSide < 2; ++nSide)
            {
                const bool bBefore = nSide == 0;
                tcCounts* pCounts = bBefore ? before : after;
                const int n = tNearWords(bBefore ? line.sBefore : line.sAfter, bBefore, a);
                for (int d = 0; d < n; ++d)
                    ++pCounts[d][a[d]];
                if (!bCountPhrases)
                    continue;
                // Phrases in text order, joined by one blank.
                if (n >= 2)
                    ++pCounts[0][bBefore ? a[1] + L" " + a[0] : a[0] + L" " + a[1]];
                if (n >= 3)
                    ++pCounts[0][bBefore ? a[2] + L" " + a[1] + L" " + a[0] : a[0] + L" " + a[1] + L" " + a[2]];
            }
        }
    }
    for (int d = 0; d < 3; ++d)
    {
        tStore(before[d], pTable->mapBefore[d], pTable->setBefore[d]);
        tStore(after[d], pTable->mapAfter[d], pTable->setAfter[d]);
    }
}

int32_t tGetCollocatesRowCount(const tsCollocates* pTable)
{
    if (!pTable)
        return 0;
    size_t n = 0;
    for (int d = 0; d < 3; ++d)
    {
        n = std::max(n, pTable->setBefore[d].size());
        n = std::max(n, pTable->setAfter[d].size());
    }
    return static_cast<int32_t>(std::min<size_t>(n, pTable->nRowLimit < 0 ? 0 : pTable->nRowLimit));
}

std::wstring tGetCollocate(const tsCollocates* pTable, int32_t nRow, int32_t nPosition)
{
    if (!pTable || nRow < 0)
        return std::wstring();
    const auto* pRanking = tRanking(pTable, nPosition);
    if (!pRanking || static_cast<size_t>(nRow) >= pRanking->size())
        return std::wstring();
    auto it = pRanking->begin();
    std::advance(it, nRow);
    return it->first;
}
