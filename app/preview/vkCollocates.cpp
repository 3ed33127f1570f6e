#include "preview/vkCollocates.h"

#include "filters/vkWordParser.h"

#include <algorithm>
#include <cwctype>
#include <deque>
#include <vector>

namespace
{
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

// The distinct lower-cased words of one run, each stored once in one pool
// and counted by id; the tables get their strings only at the end. A flat
// table finds them, each slot holding a word's hash, id and counts, so a
// look-up and its count touch one place: the words of a search are few
// and met often.
class tcWords
{
public:
    struct tsSlot
    {
        uint32_t h;
        uint32_t id;
        int32_t a[2][3]; // counts by [before, after][distance - 1]
    };

    tcWords() : m_aSlots(1024, kEmpty) {}

    // Lower-cases the word into pOut and returns its hash.
    uint32_t Lower(const wchar_t* p, size_t n, wchar_t* pOut) const
    {
        uint32_t h = 2166136261u;
        for (size_t k = 0; k < n; ++k)
        {
            pOut[k] = m_lower(p[k]);
            h = (h ^ static_cast<uint32_t>(pOut[k])) * 16777619u;
        }
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        return h ^ (h >> 12);
    }
    // Asks for the word's slot ahead of Intern: the look-ups of a line
    // then wait for memory together.
    void Prefetch(uint32_t h) const { __builtin_prefetch(&m_aSlots[h & (m_aSlots.size() - 1)]); }

    // The slot of the lower-cased word of that hash, valid until the next
    // call.
    tsSlot& Intern(const wchar_t* p, size_t n, uint32_t h)
    {
        size_t i = Probe(p, n, h);
        if (m_aSlots[i].id != kNone)
            return m_aSlots[i];
        if ((Size() + 1) * 4 > m_aSlots.size() * 3)
        {
            Grow();
            i = Probe(p, n, h);
        }
        m_aSlots[i] = {h, static_cast<uint32_t>(Size()), {}};
        m_aPool.insert(m_aPool.end(), p, p + n);
        m_aStart.push_back(static_cast<uint32_t>(m_aPool.size()));
        return m_aSlots[i];
    }

    size_t Size() const { return m_aStart.size() - 1; }
    size_t Length(uint32_t id) const { return m_aStart[id + 1] - m_aStart[id]; }
    void AppendTo(std::wstring& s, uint32_t id) const { s.append(m_aPool.data() + m_aStart[id], Length(id)); }

    // Once the count is done: the ids in character-code order of their
    // words, each id's rank in it, from 1 (rank 0 stands for no word and
    // sorts first, as the shorter of two phrases that start alike does),
    // and each rank's counts.
    void Rank()
    {
        m_aOrder.resize(Size());
        for (uint32_t i = 0; i < m_aOrder.size(); ++i)
            m_aOrder[i] = i;
        std::sort(m_aOrder.begin(), m_aOrder.end(), [&](uint32_t a, uint32_t b) {
            return std::lexicographical_compare(m_aPool.begin() + m_aStart[a], m_aPool.begin() + m_aStart[a + 1],
                                                m_aPool.begin() + m_aStart[b], m_aPool.begin() + m_aStart[b + 1]);
        });
        m_aRank.resize(Size());
        for (uint32_t r = 0; r < m_aOrder.size(); ++r)
            m_aRank[m_aOrder[r]] = r + 1;
        m_aCountsByRank.resize(Size() + 1);
        for (const tsSlot& slot : m_aSlots)
            if (slot.id != kNone)
                std::copy(&slot.a[0][0], &slot.a[0][0] + 6, m_aCountsByRank[m_aRank[slot.id]].a);
    }
    uint32_t RankOf(uint32_t id) const { return m_aRank[id]; }
    uint32_t IdOfRank(uint32_t r) const { return m_aOrder[r - 1]; }
    int32_t CountOfRank(uint32_t r, int nSide, int d) const { return m_aCountsByRank[r].a[nSide * 3 + d]; }

    static constexpr uint32_t kNone = UINT32_MAX;

private:
    static constexpr tsSlot kEmpty = {0, kNone, {}};

    size_t Probe(const wchar_t* p, size_t n, uint32_t h) const
    {
        const size_t uMask = m_aSlots.size() - 1;
        size_t i = h & uMask;
        for (; m_aSlots[i].id != kNone; i = (i + 1) & uMask)
            if (m_aSlots[i].h == h && Length(m_aSlots[i].id) == n && Equal(p, n, m_aSlots[i].id))
                break;
        return i;
    }
    // Words are short: a plain loop beats a library call.
    bool Equal(const wchar_t* p, size_t n, uint32_t id) const
    {
        const wchar_t* q = m_aPool.data() + m_aStart[id];
        for (size_t k = 0; k < n; ++k)
            if (p[k] != q[k])
                return false;
        return true;
    }
    void Grow()
    {
        std::vector<tsSlot> aOld(m_aSlots.size() * 2, kEmpty);
        aOld.swap(m_aSlots);
        const size_t uMask = m_aSlots.size() - 1;
        for (const tsSlot& slot : aOld)
            if (slot.id != kNone)
            {
                size_t i = slot.h & uMask;
                while (m_aSlots[i].id != kNone)
                    i = (i + 1) & uMask;
                m_aSlots[i] = slot;
            }
    }

    tcLower m_lower;
    std::vector<tsSlot> m_aSlots;
    std::vector<wchar_t> m_aPool;
    std::vector<uint32_t> m_aStart{0};
    std::vector<uint32_t> m_aOrder, m_aRank;
    struct tsCounts
    {
        int32_t a[6];
    };
    std::vector<tsCounts> m_aCountsByRank;
};

// A word or phrase of one count map by the ranks of its words in text
// order (0 after the last word): sorting keys sorts the texts, as long as
// no word holds a code that sorts below the joining blank (only codes out
// of range do; their tables are still right, only built slower).
struct tsKey
{
    uint64_t r01;
    uint32_t r2;
    bool operator<(const tsKey& o) const { return r01 != o.r01 ? r01 < o.r01 : r2 < o.r2; }
    bool operator==(const tsKey& o) const { return r01 == o.r01 && r2 == o.r2; }
};
inline tsKey tMakeKey(uint32_t r0, uint32_t r1, uint32_t r2) { return {uint64_t(r0) << 32 | r1, r2}; }

// Sorts keys by a least-significant-digit radix sort, 16 bits at a time,
// with a pass for each digit that a rank up to nMaxRank needs.
void tSortKeys(std::vector<tsKey>& a, uint32_t nMaxRank)
{
    std::vector<tsKey> b(a.size());
    std::vector<size_t> aNext(0x10001);
    const int nDigits = nMaxRank < 0x10000 ? 1 : 2;
    for (int nPart = 0; nPart < 3; ++nPart)
        for (int nDigit = 0; nDigit < nDigits; ++nDigit)
        {
            const int nShift = nDigit * 16 + (nPart == 2 ? 32 : 0);
            auto digit = [&](const tsKey& k) {
                return static_cast<size_t>((nPart == 0 ? k.r2 : k.r01 >> nShift) >> (nPart == 0 ? nShift : 0) &
                                           0xFFFF);
            };
            std::fill(aNext.begin(), aNext.end(), 0);
            for (const tsKey& k : a)
                ++aNext[digit(k) + 1];
            for (size_t i = 1; i < aNext.size(); ++i)
                aNext[i] += aNext[i - 1];
            for (const tsKey& k : a)
                b[aNext[digit(k)]++] = k;
            a.swap(b);
        }
}

// The word parser's separators, one bit per character of the Basic
// Multilingual Plane, asked once: the count asks for every character it
// passes.
class tcSeparators
{
public:
    tcSeparators() : m_a(0x10000 / 64, 0)
    {
        for (uint32_t c = 0; c < 0x10000; ++c)
            if (tIsWordSeparator(static_cast<wchar_t>(c)))
                m_a[c >> 6] |= uint64_t(1) << (c & 63);
    }
    bool operator()(wchar_t c) const
    {
        const auto u = static_cast<uint32_t>(c);
        return u < 0x10000 ? (m_a[u >> 6] >> (u & 63) & 1) != 0 : tIsWordSeparator(c);
    }

private:
    std::vector<uint64_t> m_a;
};

// The spans of the first (or last) three words of a text, nearest first.
// Words are runs of non-separators, as the word parser counts them.
int tNearWords(const tcSeparators& isSep, const std::wstring& s, bool bFromEnd, size_t aFrom[3],
               size_t aTo[3])
{
    int n = 0;
    const size_t uLen = s.size();
    if (!bFromEnd)
    {
        size_t i = 0;
        while (n < 3 && i < uLen)
        {
            while (i < uLen && isSep(s[i]))
                ++i;
            if (i == uLen)
                break;
            aFrom[n] = i;
            while (i < uLen && !isSep(s[i]))
                ++i;
            aTo[n++] = i;
        }
    }
    else
    {
        size_t i = uLen;
        while (n < 3 && i > 0)
        {
            while (i > 0 && isSep(s[i - 1]))
                --i;
            if (i == 0)
                break;
            aTo[n] = i;
            while (i > 0 && !isSep(s[i - 1]))
                --i;
            aFrom[n++] = i;
        }
    }
    return n;
}

using tcMapItem = std::pair<const std::wstring, int32_t>;

// The ranking of a filled count map: its items (counts 1 to nMaxCount)
// ordered by count, highest first, equal counts kept in map order, by a
// counting sort (no count exceeds the number of lines), each inserted at
// the end.
void tRank(const std::vector<const tcMapItem*>& aItems, int32_t nMaxCount,
           std::set<tcCollocateItem, tsCollocateRank>& ranking)
{
    std::vector<size_t> aFirst(static_cast<size_t>(nMaxCount) + 2, 0);
    for (const tcMapItem* p : aItems)
        ++aFirst[static_cast<size_t>(nMaxCount - p->second) + 1];
    for (size_t i = 1; i < aFirst.size(); ++i)
        aFirst[i] += aFirst[i - 1];
    std::vector<const tcMapItem*> aRanked(aItems.size());
    for (const tcMapItem* p : aItems)
        aRanked[aFirst[static_cast<size_t>(nMaxCount - p->second)]++] = p;
    for (const tcMapItem* p : aRanked)
        ranking.emplace_hint(ranking.end(), p->first, p->second);
}

const std::set<tcCollocateItem, tsCollocateRank>* tRanking(const tsCollocates* p, int32_t nPos)
{
    if (nPos >= -3 && nPos <= -1)
        return &p->setBefore[-nPos - 1];
    if (nPos >= 1 && nPos <= 3)
        return &p->setAfter[nPos - 1];
    return nullptr;
}
}

tsCollocates::tsCollocates(const tsCollocates& other) { *this = other; }

tsCollocates& tsCollocates::operator=(const tsCollocates& other)
{
    if (this == &other)
        return *this;
    for (int d = 0; d < 3; ++d)
    {
        setBefore[d].clear();
        setAfter[d].clear();
        mapBefore[d] = other.mapBefore[d];
        mapAfter[d] = other.mapAfter[d];
        for (const auto& item : mapBefore[d])
            if (item.second > 0)
                setBefore[d].emplace(item.first, item.second);
        for (const auto& item : mapAfter[d])
            if (item.second > 0)
                setAfter[d].emplace(item.first, item.second);
    }
    nRowLimit = other.nRowLimit;
    return *this;
}

void ClearCollocates(tsCollocates* pTable)
{
    if (!pTable)
        return;
    for (int i = 0; i < 3; ++i)
    {
        // The rankings first: they refer to the maps' words.
        pTable->setBefore[i].clear();
        pTable->setAfter[i].clear();
        pTable->mapBefore[i].clear();
        pTable->mapAfter[i].clear();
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
    // The separator set is fixed: one table serves every run.
    static const tcSeparators separators;
    tcWords words;
    // The phrases of each side by their word ids in text order; the third
    // is kNone for two words.
    std::vector<uint32_t> aPhrases[2];
    {
        // The worker appends under the same mutex: the lines hold still
        // while they are counted.
        std::lock_guard<std::mutex> lock(pSearch->GetResultMutex());
        const std::deque<tsConcordanceLine>& aLines = pSearch->GetResultLines();
        if (bCountPhrases)
            for (std::vector<uint32_t>& a : aPhrases)
                a.reserve(aLines.size() * 6);
        // The up to three near words of each side of one line, lower-cased.
        struct tsNear
        {
            int n = 0;
            size_t aFrom[3], aTo[3];
            uint32_t aHash[3];
        } near[2];
        std::wstring sLower;
        for (auto it = aLines.begin(); it != aLines.end(); ++it)
        {
            // The texts of a line a few ahead, read at their ends only.
            if (aLines.end() - it > 4)
            {
                const auto next = it + 4;
                __builtin_prefetch(next->sBefore.data() + next->sBefore.size());
                __builtin_prefetch(next->sAfter.data());
            }
            sLower.resize(it->sBefore.size() + it->sAfter.size());
            for (int nSide = 0; nSide < 2; ++nSide)
            {
                const bool bBefore = nSide == 0;
                const std::wstring& s = bBefore ? it->sBefore : it->sAfter;
                tsNear& w = near[nSide];
                w.n = tNearWords(separators, s, bBefore, w.aFrom, w.aTo);
                const size_t uBase = bBefore ? 0 : it->sBefore.size();
                for (int d = 0; d < w.n; ++d)
                {
                    w.aHash[d] = words.Lower(s.data() + w.aFrom[d], w.aTo[d] - w.aFrom[d],
                                             &sLower[uBase + w.aFrom[d]]);
                    words.Prefetch(w.aHash[d]);
                }
            }
            for (int nSide = 0; nSide < 2; ++nSide)
            {
                const bool bBefore = nSide == 0;
                const tsNear& w = near[nSide];
                const size_t uBase = bBefore ? 0 : it->sBefore.size();
                uint32_t aId[3];
                for (int d = 0; d < w.n; ++d)
                {
                    tcWords::tsSlot& slot =
                        words.Intern(&sLower[uBase + w.aFrom[d]], w.aTo[d] - w.aFrom[d], w.aHash[d]);
                    aId[d] = slot.id;
                    ++slot.a[nSide][d];
                }
                if (!bCountPhrases || w.n < 2)
                    continue;
                std::vector<uint32_t>& a = aPhrases[nSide];
                if (bBefore)
                    a.insert(a.end(), {aId[1], aId[0], tcWords::kNone});
                else
                    a.insert(a.end(), {aId[0], aId[1], tcWords::kNone});
                if (w.n < 3)
                    continue;
                if (bBefore)
                    a.insert(a.end(), {aId[2], aId[1], aId[0]});
                else
                    a.insert(a.end(), {aId[0], aId[1], aId[2]});
            }
        }
    }
    words.Rank();
    std::vector<std::pair<tsKey, int32_t>> aItems;
    std::vector<tsKey> aKeys;
    std::vector<const tcMapItem*> aInMap;
    for (int nSide = 0; nSide < 2; ++nSide)
        for (int d = 0; d < 3; ++d)
        {
            // The words in order, then with phrases the phrases merged in.
            aItems.clear();
            for (uint32_t r = 1; r <= words.Size(); ++r)
                if (const int32_t n = words.CountOfRank(r, nSide, d))
                    aItems.push_back({tMakeKey(r, 0, 0), n});
            if (d == 0 && !aPhrases[nSide].empty())
            {
                const std::vector<uint32_t>& a = aPhrases[nSide];
                aKeys.clear();
                for (size_t i = 0; i < a.size(); i += 3)
                    aKeys.push_back(tMakeKey(words.RankOf(a[i]), words.RankOf(a[i + 1]),
                                             a[i + 2] == tcWords::kNone ? 0 : words.RankOf(a[i + 2])));
                tSortKeys(aKeys, static_cast<uint32_t>(words.Size()));
                std::vector<std::pair<tsKey, int32_t>> aWords;
                aWords.swap(aItems);
                auto w = aWords.begin();
                for (size_t i = 0; i < aKeys.size();)
                {
                    size_t j = i + 1;
                    while (j < aKeys.size() && aKeys[j] == aKeys[i])
                        ++j;
                    for (; w != aWords.end() && w->first < aKeys[i]; ++w)
                        aItems.push_back(*w);
                    aItems.push_back({aKeys[i], static_cast<int32_t>(j - i)});
                    i = j;
                }
                aItems.insert(aItems.end(), w, aWords.end());
            }
            std::map<std::wstring, int32_t>& map = nSide == 0 ? pTable->mapBefore[d] : pTable->mapAfter[d];
            aInMap.clear();
            int32_t nMaxCount = 0;
            std::wstring sText;
            for (const auto& item : aItems)
            {
                // Phrases in text order, joined by one blank.
                sText.clear();
                words.AppendTo(sText, words.IdOfRank(static_cast<uint32_t>(item.first.r01 >> 32)));
                for (uint32_t r : {static_cast<uint32_t>(item.first.r01), item.first.r2})
                    if (r)
                    {
                        sText += L' ';
                        words.AppendTo(sText, words.IdOfRank(r));
                    }
                const auto it = map.emplace_hint(map.end(), sText, item.second);
                if (it->second > 0)
                    aInMap.push_back(&*it);
                nMaxCount = std::max(nMaxCount, item.second);
            }
            tRank(aInMap, nMaxCount, nSide == 0 ? pTable->setBefore[d] : pTable->setAfter[d]);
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
    return std::wstring(it->first);
}
