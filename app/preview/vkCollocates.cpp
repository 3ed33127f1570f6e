#include "preview/vkCollocates.h"

#include "filters/vkWordParser.h"

#include <algorithm>
#include <cwctype>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
const uint32_t kNoWord = UINT32_MAX;

// The locale's lower-case mapping, the ASCII codes looked up once per run.
class tcLower
{
public:
    tcLower()
    {
        for (uint32_t c = 0; c < 128; ++c)
            m_a[c] = static_cast<wchar_t>(towlower(static_cast<wint_t>(c)));
    }
    wchar_t operator()(wchar_t c) const
    {
        const auto u = static_cast<uint32_t>(c);
        return u < 128 ? m_a[u] : static_cast<wchar_t>(towlower(static_cast<wint_t>(c)));
    }

private:
    wchar_t m_a[128];
};

// The distinct lower-cased words of one run, each stored once and counted
// by id; the tables get their strings only at the end.
class tcWords
{
public:
    struct tsCounts
    {
        int32_t a[2][3] = {}; // [before/after][distance - 1]
    };

    uint32_t Intern(const std::wstring& s, size_t uFrom, size_t uTo)
    {
        m_sBuf.resize(uTo - uFrom);
        for (size_t k = uFrom; k < uTo; ++k)
            m_sBuf[k - uFrom] = m_lower(s[k]);
        const auto it = m_ids.find(std::wstring_view(m_sBuf));
        if (it != m_ids.end())
            return it->second;
        const auto id = static_cast<uint32_t>(m_aWords.size());
        m_aWords.push_back(m_sBuf);
        m_aCounts.emplace_back();
        m_ids.emplace(std::wstring_view(m_aWords.back()), id);
        return id;
    }

    // Ranks in character-code order of the words, from 1; 0 stands for no
    // word and sorts first, as a shorter phrase does.
    void Rank()
    {
        std::vector<uint32_t> aOrder(m_aWords.size());
        for (uint32_t i = 0; i < aOrder.size(); ++i)
            aOrder[i] = i;
        std::sort(aOrder.begin(), aOrder.end(), [&](uint32_t a, uint32_t b) { return m_aWords[a] < m_aWords[b]; });
        m_aRank.resize(aOrder.size());
        for (uint32_t r = 0; r < aOrder.size(); ++r)
            m_aRank[aOrder[r]] = r + 1;
    }
    uint32_t RankOf(uint32_t id) const { return id == kNoWord ? 0 : m_aRank[id]; }

    std::deque<std::wstring> m_aWords; // stable addresses for the map's keys
    std::vector<tsCounts> m_aCounts;

private:
    tcLower m_lower;
    std::wstring m_sBuf;
    std::unordered_map<std::wstring_view, uint32_t> m_ids;
    std::vector<uint32_t> m_aRank;
};

// Two or three word ids in text order; the third is kNoWord for two.
struct tsPhrase
{
    uint32_t a[3];
    bool operator==(const tsPhrase& o) const { return a[0] == o.a[0] && a[1] == o.a[1] && a[2] == o.a[2]; }
};
struct tsPhraseHash
{
    size_t operator()(const tsPhrase& p) const
    {
        uint64_t h = (uint64_t(p.a[0]) << 32 | p.a[1]) ^ (uint64_t(p.a[2]) * 0x9E3779B97F4A7C15ull);
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};
using tcPhraseCounts = std::unordered_map<tsPhrase, int32_t, tsPhraseHash>;

// The spans of the first (or last) three words of a text, nearest first.
// Words are runs of non-separators, as the word parser counts them.
int tNearWords(const std::wstring& s, bool bFromEnd, size_t aFrom[3], size_t aTo[3])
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
            aFrom[n] = i;
            while (i < uLen && !tIsWordSeparator(s[i]))
                ++i;
            aTo[n++] = i;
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
            aTo[n] = i;
            while (i > 0 && !tIsWordSeparator(s[i - 1]))
                --i;
            aFrom[n++] = i;
        }
    }
    return n;
}

// One row of a count map before it is stored: the word or phrase, its
// count, and the ranks of its words for sorting.
struct tsItem
{
    std::wstring s;
    int32_t n;
    uint32_t r[3];
};

// Fills one count map and its ranking, each insertion at the end. Sorting
// by word ranks puts the items in the map's order as long as no word holds
// a code that sorts below the joining blank (only out-of-range codes do);
// then the hint is merely wrong and the insertion slower.
void tStore(std::vector<tsItem>& aItems, std::map<std::wstring, int32_t>& map,
            std::set<std::pair<std::wstring, int32_t>, tsCollocateRank>& ranking)
{
    std::sort(aItems.begin(), aItems.end(), [](const tsItem& a, const tsItem& b) {
        if (a.r[0] != b.r[0])
            return a.r[0] < b.r[0];
        if (a.r[1] != b.r[1])
            return a.r[1] < b.r[1];
        return a.r[2] < b.r[2];
    });
    std::vector<const std::pair<const std::wstring, int32_t>*> aRanked;
    aRanked.reserve(aItems.size());
    for (tsItem& item : aItems)
    {
        const auto it = map.emplace_hint(map.end(), std::move(item.s), item.n);
        if (it->second > 0)
            aRanked.push_back(&*it);
    }
    // In the map's order, so a stable sort by count gives the ranking.
    std::stable_sort(aRanked.begin(), aRanked.end(),
                     [](const auto* a, const auto* b) { return a->second > b->second; });
    for (const auto* p : aRanked)
        ranking.emplace_hint(ranking.end(), p->first, p->second);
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
    tcWords words;
    tcPhraseCounts phrases[2];
    {
        // The worker appends under the same mutex: the lines hold still
        // while they are counted.
        std::lock_guard<std::mutex> lock(pSearch->GetResultMutex());
        const std::deque<tsConcordanceLine>& aLines = pSearch->GetResultLines();
        if (bCountPhrases)
            for (tcPhraseCounts& p : phrases)
                p.reserve(aLines.size() * 2);
        size_t aFrom[3], aTo[3];
        uint32_t aId[3];
        for (const tsConcordanceLine& line : aLines)
        {
            for (int nSide = 0; nSide < 2; ++nSide)
            {
                const bool bBefore = nSide == 0;
                const std::wstring& s = bBefore ? line.sBefore : line.sAfter;
                const int n = tNearWords(s, bBefore, aFrom, aTo);
                for (int d = 0; d < n; ++d)
                {
                    aId[d] = words.Intern(s, aFrom[d], aTo[d]);
                    ++words.m_aCounts[aId[d]].a[nSide][d];
                }
                if (!bCountPhrases)
                    continue;
                // Phrases in text order.
                if (n >= 2)
                    ++phrases[nSide][bBefore ? tsPhrase{{aId[1], aId[0], kNoWord}}
                                             : tsPhrase{{aId[0], aId[1], kNoWord}}];
                if (n >= 3)
                    ++phrases[nSide][bBefore ? tsPhrase{{aId[2], aId[1], aId[0]}}
                                             : tsPhrase{{aId[0], aId[1], aId[2]}}];
            }
        }
    }
    words.Rank();
    std::vector<tsItem> aItems;
    for (int nSide = 0; nSide < 2; ++nSide)
        for (int d = 0; d < 3; ++d)
        {
            aItems.clear();
            for (uint32_t id = 0; id < words.m_aCounts.size(); ++id)
                if (const int32_t n = words.m_aCounts[id].a[nSide][d])
                    aItems.push_back({words.m_aWords[id], n, {words.RankOf(id), 0, 0}});
            if (d == 0)
                for (const auto& phrase : phrases[nSide])
                {
                    const uint32_t* a = phrase.first.a;
                    std::wstring s = words.m_aWords[a[0]] + L" " + words.m_aWords[a[1]];
                    if (a[2] != kNoWord)
                        (s += L" ") += words.m_aWords[a[2]];
                    aItems.push_back({std::move(s), phrase.second,
                                      {words.RankOf(a[0]), words.RankOf(a[1]), words.RankOf(a[2])}});
                }
            tStore(aItems, nSide == 0 ? pTable->mapBefore[d] : pTable->mapAfter[d],
                   nSide == 0 ? pTable->setBefore[d] : pTable->setAfter[d]);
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
