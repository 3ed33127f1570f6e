// The digraph procedure of the table sort compares lazily and stops at the
// first difference; these tests hold it to the earlier procedure, which
// transformed both texts whole and compared the lists, on generated words
// and generated tables (there with characters that count as several letters
// of the first pass, which the earlier procedure gives in turn).
#include "SortTestSupport.h"

#include "foundation/vkUtils.h"
#include "languages/vkSortTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
// The earlier digraph procedure, kept as it was: both texts transformed in
// full (at most 127 numbers) for each pass, then the lists compared.
class tcReferenceDigraphCmp
{
public:
    explicit tcReferenceDigraphCmp(const tcSortTable& sort) : m_Sort(sort)
    {
        // The first pass's expansions whose letters all exist, the first
        // letter of a name taken; a later one of a character wins.
        if (!sort.m_aPasses.empty())
        {
            const auto& letters = sort.m_aPasses[0].m_aLetters;
            for (const auto& x : sort.m_aPasses[0].m_aExpansions)
            {
                std::vector<uint32_t> aLetters;
                for (const std::wstring& sName : x.m_asLetters)
                {
                    uint32_t b = 0;
                    while (b < letters.size() && letters[b].m_sName != sName)
                        ++b;
                    if (b == letters.size())
                    {
                        aLetters.clear();
                        break;
                    }
                    aLetters.push_back(b + 1);
                }
                if (!aLetters.empty() && x.m_cChar)
                    m_aExpansions[x.m_cChar] = aLetters;
            }
        }
        for (size_t k = 0; k < sort.m_aPasses.size(); ++k)
        {
            tsIndex index;
            const auto& letters = sort.m_aPasses[k].m_aLetters;
            for (uint32_t b = 0; b < letters.size(); ++b)
                for (const std::wstring& e : letters[b].m_asEntries)
                    if (!e.empty())
                        index.aCandidates[e[0]].push_back({b, e});
            // An expansion that no entry of its own lists is such an entry of
            // its first letter.
            if (k == 0)
                for (const auto& x : m_aExpansions)
                {
                    std::vector<tsCandidate>& a = index.aCandidates[x.first];
                    if (std::none_of(a.begin(), a.end(), [](const tsCandidate& c) { return c.sEntry.size() == 1; }))
                        a.push_back({x.second[0] - 1, std::wstring(1, x.first)});
                }
            for (size_t j = 0; j < k; ++j)
                for (const auto& l : sort.m_aPasses[j].m_aLetters)
                    for (const std::wstring& e : l.m_asEntries)
                        if (!e.empty())
                            index.asEarlier[e[0]].push_back(e);
            if (k > 0)
                for (const auto& x : m_aExpansions)
                    index.asEarlier[x.first].push_back(std::wstring(1, x.first));
            m_aIndex.push_back(index);
        }
    }

    int Cmp(const wchar_t* a, const wchar_t* b) const
    {
        if (!*a)
            return *b ? -1 : 0;
        if (!*b)
            return 1;
        wchar_t aa[128], ab[128];
        int na = Transform1(a, aa);
        int nb = Transform1(b, ab);
        if (int r = CmpLists(aa, na, ab, nb))
            return r;
        for (size_t k = 1; k < m_Sort.m_aPasses.size(); ++k)
        {
            na = Transform(a, aa, k);
            nb = Transform(b, ab, k);
            if (int r = CmpLists(aa, na, ab, nb))
                return r;
        }
        return TieBreak(a, b);
    }

    int Transform1(const wchar_t* s, wchar_t* pOut) const
    {
        int n = 0;
        if (!m_Sort.m_aPasses.empty() && !m_Sort.m_aPasses[0].m_aLetters.empty())
            for (const wchar_t* p = s; *p;)
            {
                uint32_t nLetter = 0;
                size_t nLen = LongestMatch(m_aIndex[0], p, nLetter);
                if (nLen == 0)
                {
                    ++p;
                    continue;
                }
                // A character that counts as several letters gives them all.
                const auto itExpansion = nLen == 1 ? m_aExpansions.find(*p) : m_aExpansions.end();
                if (itExpansion != m_aExpansions.end())
                {
                    for (uint32_t nNumber : itExpansion->second)
                        if (n < 127)
                            pOut[n++] = static_cast<wchar_t>(nNumber);
                }
                else if (n < 127)
                    pOut[n++] = static_cast<wchar_t>(nLetter + 1);
                p += nLen;
            }
        pOut[n] = 0;
        return n;
    }

    int Transform(const wchar_t* s, wchar_t* pOut, size_t k) const
    {
        int n = 0;
        for (const wchar_t* p = s; *p;)
        {
            bool bEarlier = false;
            auto it = m_aIndex[k].asEarlier.find(*p);
            if (it != m_aIndex[k].asEarlier.end())
                for (const std::wstring& e : it->second)
                    bEarlier = bEarlier || StartsWith(p, e);
            if (!bEarlier)
            {
                ++p;
                continue;
            }
            uint32_t nLetter = 0;
            size_t nLen = m_Sort.m_aPasses[k].m_aLetters.empty() ? 0 : LongestMatch(m_aIndex[k], p, nLetter);
            if (n < 127)
                pOut[n++] = static_cast<wchar_t>(nLen ? nLetter + 1 : 1);
            p += nLen ? nLen : 1;
        }
        pOut[n] = 0;
        return n;
    }

private:
    struct tsCandidate
    {
        uint32_t nLetter;
        std::wstring sEntry;
    };
    // By first character.
    struct tsIndex
    {
        std::map<wchar_t, std::vector<tsCandidate>> aCandidates; // letter order, then entry order
        std::map<wchar_t, std::vector<std::wstring>> asEarlier;
    };

    static bool StartsWith(const wchar_t* p, const std::wstring& s)
    {
        for (size_t i = 0; i < s.size(); ++i)
            if (p[i] != s[i])
                return false;
        return true;
    }

    // A later entry replaces the best only when strictly longer.
    static size_t LongestMatch(const tsIndex& index, const wchar_t* p, uint32_t& nLetter)
    {
        size_t nBest = 0;
        auto it = index.aCandidates.find(*p);
        if (it == index.aCandidates.end())
            return 0;
        for (const tsCandidate& c : it->second)
            if (c.sEntry.size() > nBest && StartsWith(p, c.sEntry))
            {
                nBest = c.sEntry.size();
                nLetter = c.nLetter;
            }
        return nBest;
    }

    static int CmpLists(const wchar_t* pa, int na, const wchar_t* pb, int nb)
    {
        int n = std::min(na, nb);
        for (int i = 0; i < n; ++i)
            if (pa[i] != pb[i])
                return static_cast<uint32_t>(pa[i]) < static_cast<uint32_t>(pb[i]) ? -1 : 1;
        return na < nb ? -1 : na > nb ? 1 : 0;
    }

    int TieBreak(const wchar_t* a, const wchar_t* b) const
    {
        auto list = [&](const wchar_t* s, wchar_t* pOut) {
            const std::set<uint32_t>& known = m_Sort.m_aPasses.back().m_KnownChars;
            int n = 0;
            for (unsigned i = 0; s[i] && n < 126; ++i)
                if (!known.count(static_cast<uint32_t>(s[i])))
                {
                    pOut[n++] = static_cast<wchar_t>(i + 1);
                    pOut[n++] = s[i];
                }
            return n;
        };
        wchar_t aa[128], ab[128];
        int na = list(a, aa);
        int nb = list(b, ab);
        return CmpLists(aa, na, ab, nb);
    }

    const tcSortTable& m_Sort;
    std::vector<tsIndex> m_aIndex;
    std::map<wchar_t, std::vector<uint32_t>> m_aExpansions;
};

// Words from pieces: single characters, and the multi-character entries of
// the table more often than chance would give them.
class tcWordMaker
{
public:
    tcWordMaker(std::vector<std::wstring> asPieces, unsigned nSeed) : m_asPieces(std::move(asPieces)), m_Rng(nSeed) {}

    std::wstring Word(size_t nMaxPieces)
    {
        std::wstring s;
        size_t n = 1 + m_Rng() % nMaxPieces;
        for (size_t i = 0; i < n; ++i)
            s += m_asPieces[m_Rng() % m_asPieces.size()];
        return s;
    }

    // A pair that shares a front part, so that later passes and the
    // tie-break are reached: the same word, changed at one place or not.
    std::pair<std::wstring, std::wstring> Pair(size_t nMaxPieces)
    {
        std::wstring a = Word(nMaxPieces);
        switch (m_Rng() % 4)
        {
        case 0:
            return {a, Word(nMaxPieces)};
        case 1:
            return {a, a};
        default:
        {
            std::wstring b = a;
            size_t nAt = m_Rng() % (b.size() + 1);
            std::wstring sPiece = m_asPieces[m_Rng() % m_asPieces.size()];
            if (m_Rng() % 2 && nAt < b.size())
                b.replace(nAt, 1, sPiece);
            else
                b.insert(nAt, sPiece);
            return {a, b};
        }
        }
    }

    std::mt19937& Rng() { return m_Rng; }

private:
    std::vector<std::wstring> m_asPieces;
    std::mt19937 m_Rng;
};

std::vector<std::wstring> Pieces(const std::wstring& sSingles, const std::vector<std::wstring>& asLonger,
                                 int nLongerWeight)
{
    std::vector<std::wstring> a;
    for (wchar_t c : sSingles)
        a.emplace_back(1, c);
    for (int i = 0; i < nLongerWeight; ++i)
        a.insert(a.end(), asLonger.begin(), asLonger.end());
    return a;
}

// Checks both orders of every pair and the digraph transforms of its texts.
void ExpectSameOrder(tcSortTable& sort, const tcReferenceDigraphCmp& ref,
                     const std::vector<std::pair<std::wstring, std::wstring>>& aPairs, const char* sWhat)
{
    int nDiffer = 0;
    int nShown = 0;
    for (const auto& p : aPairs)
    {
        for (int nSwap = 0; nSwap < 2; ++nSwap)
        {
            const std::wstring& a = nSwap ? p.second : p.first;
            const std::wstring& b = nSwap ? p.first : p.second;
            int nNew = sort.Cmp(a.c_str(), b.c_str());
            int nOld = ref.Cmp(a.c_str(), b.c_str());
            if (nNew != nOld)
            {
                ++nDiffer;
                if (nShown++ < 5)
                    ADD_FAILURE() << sWhat << ": " << tToUTF8(a) << " against " << tToUTF8(b) << ": " << nNew
                                  << ", earlier procedure " << nOld;
            }
        }
    }
    EXPECT_EQ(nDiffer, 0) << sWhat << ": " << aPairs.size() << " pairs";

    // The transforms that callers build keys from give the same lists.
    for (size_t i = 0; i < aPairs.size(); i += 97)
    {
        const std::wstring& s = aPairs[i].first;
        wchar_t aNew[128], aOld[128];
        ASSERT_EQ(sort.StringTransform1_Digraph(s.c_str(), aNew), ref.Transform1(s.c_str(), aOld)) << tToUTF8(s);
        EXPECT_EQ(std::wstring(aNew), std::wstring(aOld)) << tToUTF8(s);
        for (size_t k = 1; k < sort.m_aPasses.size(); ++k)
        {
            ASSERT_EQ(sort.StringTransform_Digraph(s.c_str(), aNew, static_cast<int>(k)),
                      ref.Transform(s.c_str(), aOld, k))
                << tToUTF8(s) << " pass " << k;
            EXPECT_EQ(std::wstring(aNew), std::wstring(aOld)) << tToUTF8(s) << " pass " << k;
        }
    }
}
}

TEST(SortTableEquivalence, ShippedTablesWithDigraphsKeepTheEarlierOrder)
{
    tcSortTable sort;
    ASSERT_EQ(sort.LoadDefaultSortTables(tFromUTF8(std::string(QUARN_BIN_DIR) + "/SortTables.txt").c_str()), 0);
    ASSERT_EQ(sort.m_aPasses.size(), 4u);
    // Digraphs in the base letters, one of them also a trigraph's start, and
    // a digraph in the case pass: "ch", "ll", "dzs" after "dz".
    tcSortTable::SSortTable& first = sort.m_aPasses[0];
    auto letterAfter = [&](wchar_t c) { return static_cast<unsigned>(first.m_sLetterInitials.find(c)) + 1; };
    InsertLetter(first, letterAfter(L'l'), L"ll", {L"ll", L"Ll", L"LL", L"l\u00b7l"});
    unsigned nD = letterAfter(L'd');
    InsertLetter(first, nD, L"dzs", {L"dzs", L"Dzs", L"DZS"});
    InsertLetter(first, nD, L"dz", {L"dz", L"Dz", L"DZ"});
    InsertLetter(first, letterAfter(L'c'), L"ch", {L"ch", L"Ch", L"CH", L"cH"});
    tcSortTable::SSortTable& casePass = sort.m_aPasses[2];
    InsertLetter(casePass, 0, L"ch", {L"ch"});
    InsertLetter(casePass, 1, L"Ch", {L"Ch", L"CH"});
    sort.UpdateCachedInfoMain();
    ASSERT_TRUE(sort.m_bDigraphs);
    tcReferenceDigraphCmp ref(sort);

    tcWordMaker maker(Pieces(L"aaabccddeehhilllmnoorsstuyzACDHLSZ\u00e1\u00e9\u00ed\u00f3\u00fa\u00fc\u00f1\u00e7\u00c1"
                             L"\u00c9\u00d1\u00b7-' \u00df\u0142",
                             {L"ch", L"Ch", L"CH", L"ll", L"Ll", L"LL", L"dz", L"dzs", L"DZS", L"l\u00b7l"}, 2),
                      20240611);
    std::vector<std::pair<std::wstring, std::wstring>> aPairs;
    for (int i = 0; i < 100000; ++i)
        aPairs.push_back(maker.Pair(i % 50 == 0 ? 160 : 12)); // a few past the 127-number cap
    ExpectSameOrder(sort, ref, aPairs, "shipped tables");
}

// Small generated tables reach what the shipped ones do not: letters that
// share first characters, entries of several lengths in every pass, empty
// entries, passes without letters, and long entries in earlier passes.
TEST(SortTableEquivalence, GeneratedTablesKeepTheEarlierOrder)
{
    std::mt19937 rng(77);
    const std::wstring sAlphabet = L"abcdeAB\u00e9-";
    auto entry = [&](size_t nMax) {
        std::wstring s;
        size_t n = rng() % (nMax + 1);
        for (size_t i = 0; i < n; ++i)
            s += sAlphabet[rng() % 7]; // the hyphen and 'é' stay unknown to most tables
        return s;
    };
    int nTables = 0;
    for (int t = 0; t < 200; ++t)
    {
        std::vector<sorttest::tsPass> aPasses(1 + rng() % 4);
        std::vector<std::wstring> asLonger;
        for (sorttest::tsPass& pass : aPasses)
        {
            size_t nLetters = rng() % 7 == 0 ? 0 : 1 + rng() % 6;
            for (size_t l = 0; l < nLetters; ++l)
            {
                std::vector<std::wstring> asEntries;
                size_t nEntries = rng() % 4;
                for (size_t e = 0; e < nEntries; ++e)
                {
                    asEntries.push_back(entry(3));
                    if (asEntries.back().size() > 1)
                        asLonger.push_back(asEntries.back());
                }
                std::wstring sName = asEntries.empty() || asEntries[0].empty() ? std::wstring(1, L'a' + l)
                                                                                : asEntries[0];
                pass.push_back({sName, asEntries});
            }
        }
        tcSortTable sort;
        sorttest::Fill(sort, aPasses);
        // Characters that count as several letters of the first pass, among
        // them names no letter has.
        const auto& firstLetters = sort.m_aPasses[0].m_aLetters;
        for (size_t x = rng() % 3; x > 0 && !firstLetters.empty(); --x)
        {
            tcSortTable::SExpansion expansion;
            expansion.m_cChar = sAlphabet[rng() % sAlphabet.size()];
            for (size_t n = 1 + rng() % 3; n > 0; --n)
                expansion.m_asLetters.push_back(rng() % 8 ? firstLetters[rng() % firstLetters.size()].m_sName : L"?");
            sort.m_aPasses[0].m_aExpansions.push_back(expansion);
        }
        sort.UpdateCachedInfoMain();
        sort.m_bDigraphs = true; // the digraph procedure, whatever the names
        tcReferenceDigraphCmp ref(sort);
        tcWordMaker maker(Pieces(sAlphabet + L"\u00e9x", asLonger, 1), static_cast<unsigned>(t));
        std::vector<std::pair<std::wstring, std::wstring>> aPairs;
        for (int i = 0; i < 500; ++i)
            aPairs.push_back(maker.Pair(i % 25 == 0 ? 200 : 10));
        ExpectSameOrder(sort, ref, aPairs, ("generated table " + std::to_string(t)).c_str());
        ++nTables;
        if (HasFailure())
            break;
    }
    EXPECT_EQ(nTables, 200);
}

// A later pass counts a place where any earlier entry starts, also when two
// multi-character earlier entries begin with the same character (the second
// one used to hide the first).
TEST(SortTableEquivalence, EveryLongerEarlierEntryOpensALaterPass)
{
    tcSortTable sort;
    sorttest::Fill(sort, {{{L"ab", {L"ab", L"ac"}}}, {{L"ac", {L"ac"}}, {L"ab", {L"ab"}}}});
    ASSERT_TRUE(sort.m_bDigraphs);
    EXPECT_EQ(sort.Cmp(L"ab", L"ac"), 1); // tied in the first pass; "ac" is the first letter of the second
    EXPECT_EQ(sort.Cmp(L"ac", L"ab"), -1);
    wchar_t aOut[128];
    EXPECT_EQ(sort.StringTransform_Digraph(L"abac", aOut, 1), 2);
    EXPECT_EQ(std::wstring(aOut), std::wstring({2, 1}));
    EXPECT_EQ(tcReferenceDigraphCmp(sort).Cmp(L"ab", L"ac"), 1);
}
