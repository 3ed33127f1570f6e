#include "languages/vkSortTable.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkStream.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkLocalisation.h"

#include <wx/mstream.h>
#include <wx/stream.h>
#include <wx/string.h>

#include <algorithm>

// ---------------------------------------------------------------------------
// tcCodeTable

tcCodeTable::tcCodeTable() { Clear(); }

void tcCodeTable::Clear()
{
    m_aPage.assign(0x1100, 0);
    m_aData.assign(256, -1);
}

void tcCodeTable::Set(uint32_t nCode, int32_t nValue)
{
    if (nCode >= 0x110000)
        return;
    uint32_t& nPage = m_aPage[nCode >> 8];
    if (nPage == 0)
    {
        nPage = static_cast<uint32_t>(m_aData.size());
        m_aData.resize(m_aData.size() + 256, -1);
    }
    m_aData[nPage + (nCode & 0xFF)] = nValue;
}

namespace
{
const int g_nMaxValues = 127;
const int g_nMaxIgnorablePairs = 63;

inline uint32_t tCode(wchar_t c) { return static_cast<uint32_t>(c); }

// -1, 0 or 1 by the first differing value; the shorter list first.
int tCmpLists(const wchar_t* pa, int na, const wchar_t* pb, int nb)
{
    int n = std::min(na, nb);
    for (int i = 0; i < n; ++i)
        if (pa[i] != pb[i])
            return tCode(pa[i]) < tCode(pb[i]) ? -1 : 1;
    return na < nb ? -1 : na > nb ? 1 : 0;
}

// Moves p past the characters the table does not rank; the rank of the one
// reached, or nAtEnd when the text ends first.
inline int32_t tSkipToRanked(const tcCodeTable& t, const wchar_t*& p, int32_t nAtEnd)
{
    for (; *p; ++p)
    {
        int32_t v = t.Get(tCode(*p));
        if (v >= 0)
            return v;
    }
    return nAtEnd;
}

bool tTextStartsWith(const wchar_t* p, const std::wstring& s)
{
    for (size_t i = 0; i < s.size(); ++i)
        if (p[i] != s[i])
            return false;  // also stops at the text's end, since s holds no NUL
    return true;
}
}

// ---------------------------------------------------------------------------
// Passes and their derived data

bool tcSortTable::SSortTable::CheckIfUsingDigraphs() const
{
    for (const SLetter& l : m_aLetters)
        if (l.m_sName.size() > 1)
            return true;
    return false;
}

bool tcSortTable::SSortTable::UpdateCachedInfo()
{
    m_sLetterInitials.clear();
    m_asLetterChars.clear();
    m_RankMap.clear();
    m_LetterMap.clear();
    for (uint32_t b = 0; b < m_aLetters.size(); ++b)
    {
        const SLetter& l = m_aLetters[b];
        wchar_t cInitial = l.m_sName.empty() ? L'\0' : l.m_sName[0];
        m_sLetterInitials += cInitial;
        m_asLetterChars.emplace_back();
        m_RankMap[0] = 0;
        for (const std::wstring& e : l.m_asEntries)
        {
            m_asLetterChars[b] += e;
            uint32_t c = e.empty() ? 0 : tCode(e[0]);
            m_LetterMap[c] = tCode(cInitial);
            m_RankMap[c] = b + 1;
        }
    }
    m_nLetters = static_cast<unsigned>(m_aLetters.size());
    m_bDigraphs = CheckIfUsingDigraphs();

    // Expansions by character (a later one of a character wins), each with
    // the place of its letter numbers; the character is known as its first
    // letter where no entry lists it.
    m_aExpansionLetters.clear();
    std::map<uint32_t, int32_t> aExpansionAt;
    for (const SExpansion& x : m_aExpansions)
    {
        const int32_t nAt = static_cast<int32_t>(m_aExpansionLetters.size());
        for (const std::wstring& sName : x.m_asLetters)
        {
            uint32_t b = 0;
            while (b < m_aLetters.size() && m_aLetters[b].m_sName != sName)
                ++b;
            if (b == m_aLetters.size())
            {
                m_aExpansionLetters.resize(static_cast<size_t>(nAt));
                break;
            }
            m_aExpansionLetters.push_back(b + 1);
        }
        if (x.m_cChar == 0 || static_cast<int32_t>(m_aExpansionLetters.size()) == nAt)
            continue;
        m_aExpansionLetters.push_back(0);
        const uint32_t c = tCode(x.m_cChar);
        aExpansionAt[c] = nAt;
        const uint32_t nFirst = m_aExpansionLetters[static_cast<size_t>(nAt)];
        m_RankMap.emplace(c, nFirst);
        m_LetterMap.emplace(c, tCode(m_sLetterInitials[nFirst - 1]));
    }

    m_Rank.Clear();
    for (const auto& kv : m_RankMap)
        m_Rank.Set(kv.first, static_cast<int32_t>(kv.second));
    for (const auto& kv : aExpansionAt)
        m_Rank.Set(kv.first, kExpansionRank + kv.second);
    auto it0 = m_RankMap.find(0);
    m_nRank0 = it0 == m_RankMap.end() ? 0 : static_cast<int32_t>(it0->second);

    m_CandIndex.Clear();
    m_aCandGroups.clear();
    for (uint32_t b = 0; b < m_aLetters.size(); ++b)
        for (const std::wstring& e : m_aLetters[b].m_asEntries)
        {
            if (e.empty())
                continue;
            int32_t g = m_CandIndex.Get(tCode(e[0]));
            if (g < 0)
            {
                g = static_cast<int32_t>(m_aCandGroups.size());
                m_aCandGroups.emplace_back();
                m_CandIndex.Set(tCode(e[0]), g);
            }
            const auto itExpansion = e.size() == 1 ? aExpansionAt.find(tCode(e[0])) : aExpansionAt.end();
            m_aCandGroups[g].push_back({b, e, itExpansion == aExpansionAt.end() ? -1 : itExpansion->second});
        }
    // An expansion of a character that no entry of its own lists is such an
    // entry.
    for (const auto& kv : aExpansionAt)
    {
        int32_t g = m_CandIndex.Get(kv.first);
        if (g < 0)
        {
            g = static_cast<int32_t>(m_aCandGroups.size());
            m_aCandGroups.emplace_back();
            m_CandIndex.Set(kv.first, g);
        }
        std::vector<SCandidate>& group = m_aCandGroups[static_cast<size_t>(g)];
        if (std::none_of(group.begin(), group.end(), [](const SCandidate& c) { return c.m_sEntry.size() == 1; }))
            group.push_back({m_aExpansionLetters[static_cast<size_t>(kv.second)] - 1,
                             std::wstring(1, static_cast<wchar_t>(kv.first)), kv.second});
    }
    // Longest first; the stable sort keeps letter and entry order among
    // entries of one length, where the earliest letter wins.
    m_DigraphOwn.Clear();
    for (std::vector<SCandidate>& group : m_aCandGroups)
    {
        std::stable_sort(group.begin(), group.end(), [](const SCandidate& x, const SCandidate& y) {
            return x.m_sEntry.size() > y.m_sEntry.size();
        });
        const SCandidate& best = group.front();
        m_DigraphOwn.Set(tCode(best.m_sEntry[0]), best.m_sEntry.size() > 1 || best.m_nExpansion >= 0
                                                      ? kDigraphLook
                                                      : static_cast<int32_t>(best.m_nLetter + 1));
    }
    return m_bDigraphs;
}

void tcSortTable::UpdateCachedInfoMain()
{
    m_bDigraphs = false;
    for (SSortTable& p : m_aPasses)
        m_bDigraphs = p.UpdateCachedInfo() || m_bDigraphs;
    if (m_aPasses.empty())
        return;
    std::set<uint32_t> known;
    m_aPasses[0].m_EarlierChars.clear();
    for (size_t k = 0; k < m_aPasses.size(); ++k)
    {
        SSortTable& p = m_aPasses[k];
        if (k > 0)
            p.m_EarlierChars = known;
        for (const auto& kv : p.m_RankMap)
            if (kv.first != 0)
                known.insert(kv.first);
        p.m_KnownChars = known;
        p.m_Known.Clear();
        for (uint32_t c : known)
            p.m_Known.Set(c, 1);

        p.m_PassMap.clear();
        p.m_Pass.Clear();
        p.m_nPass0 = 0;
        if (k > 0)
        {
            for (uint32_t c : p.m_EarlierChars)
                p.m_PassMap[c] = 0;
            for (const auto& kv : p.m_RankMap)
                p.m_PassMap[kv.first] = kv.second;
            for (const auto& kv : p.m_PassMap)
                p.m_Pass.Set(kv.first, static_cast<int32_t>(kv.second));
            auto it0 = p.m_PassMap.find(0);
            p.m_nPass0 = it0 == p.m_PassMap.end() ? 0 : static_cast<int32_t>(it0->second);
        }

        // Non-empty entries of the passes before this one, by first character.
        p.m_EarlierIndex.Clear();
        p.m_aEarlierLonger.clear();
        std::vector<uint32_t> aEarlierFirst;
        // The candidates are every non-empty entry and every expansion.
        for (size_t j = 0; j < k; ++j)
            for (const std::vector<SCandidate>& group : m_aPasses[j].m_aCandGroups)
                for (const SCandidate& candidate : group)
                {
                    const std::wstring& e = candidate.m_sEntry;
                    uint32_t c = tCode(e[0]);
                    int32_t v = p.m_EarlierIndex.Get(c);
                    if (v == kDigraphSkip)
                        aEarlierFirst.push_back(c);
                    if (e.size() == 1)
                    {
                        if (v != 1)
                            p.m_EarlierIndex.Set(c, 1);
                        continue;
                    }
                    if (v == 1)
                        continue;
                    if (v == -1) // a first longer entry; later ones join its list
                    {
                        p.m_EarlierIndex.Set(c, static_cast<int32_t>(-2 - int32_t(p.m_aEarlierLonger.size())));
                        p.m_aEarlierLonger.emplace_back();
                        v = p.m_EarlierIndex.Get(c);
                    }
                    p.m_aEarlierLonger[-2 - v].push_back(e);
                }

        // A later pass counts a character only where an earlier pass has an
        // entry; after a one-character earlier entry nothing else is looked at.
        p.m_DigraphStep.Clear();
        if (k > 0)
            for (uint32_t c : aEarlierFirst)
            {
                int32_t nOwn = p.m_DigraphOwn.Get(c);
                if (p.m_EarlierIndex.Get(c) != 1)
                    p.m_DigraphStep.Set(c, kDigraphLook);
                else
                    p.m_DigraphStep.Set(c, nOwn == kDigraphSkip ? 1 : nOwn);
            }
    }
}

bool tcSortTable::CheckIfUsingDigraphs() const
{
    for (const SSortTable& p : m_aPasses)
        if (p.CheckIfUsingDigraphs())
            return true;
    return false;
}

void InsertLetter(tcSortTable::SSortTable& pass, unsigned nPosition, const std::wstring& sName,
                  const std::vector<std::wstring>& asEntries)
{
    nPosition = std::min<unsigned>(nPosition, static_cast<unsigned>(pass.m_aLetters.size()));
    pass.m_aLetters.insert(pass.m_aLetters.begin() + nPosition, tcSortTable::SLetter{sName, asEntries});
    pass.UpdateCachedInfo();
}

void DeleteLetter(tcSortTable::SSortTable& pass, unsigned nPosition)
{
    if (nPosition < pass.m_aLetters.size())
        pass.m_aLetters.erase(pass.m_aLetters.begin() + nPosition);
    pass.UpdateCachedInfo();
}

void SwapLetters(tcSortTable::SSortTable& pass, unsigned i, unsigned j)
{
    if (i < pass.m_aLetters.size() && j < pass.m_aLetters.size())
        std::swap(pass.m_aLetters[i], pass.m_aLetters[j]);
    pass.UpdateCachedInfo();
}

// ---------------------------------------------------------------------------
// Comparison

int tcSortTable::Cmp(const wchar_t* a, const wchar_t* b)
{
    if (!*a)
        return *b ? -1 : 0;
    if (!*b)
        return 1;
    if (m_aPasses.empty())
    {
        // No table at all (no defaults file, unreadable block): code-point order.
        for (; *a && *a == *b; ++a, ++b)
        {
        }
        return *a == *b ? 0 : tCode(*a) < tCode(*b) ? -1 : 1;
    }
    if (m_bDigraphs)
        return CmpDigraph(a, b);

    const SSortTable& first = m_aPasses[0];
    const wchar_t* pa = a;
    const wchar_t* pb = b;
    while (*pa || *pb)
    {
        if (*pa == *pb)
        {
            ++pa;
            ++pb;
            continue;
        }
        int32_t va = tSkipToRanked(first.m_Rank, pa, first.m_nRank0);
        int32_t vb = tSkipToRanked(first.m_Rank, pb, first.m_nRank0);
        if (va != vb)
        {
            if ((va | vb) < kExpansionRank)
                return va < vb ? -1 : 1;
            // The same expansion at both gives the same letters.
            if (const int r = CmpFirstExpanding(first, pa, pb))
                return r;
            break;
        }
        if (*pa)
            ++pa;
        if (*pb)
            ++pb;
    }

    for (size_t k = 1; k < m_aPasses.size(); ++k)
    {
        const SSortTable& p = m_aPasses[k];
        pa = a;
        pb = b;
        while (*pa || *pb)
        {
            if (*pa == *pb)
            {
                ++pa;
                ++pb;
                continue;
            }
            int32_t va = *pa ? tSkipToRanked(p.m_Pass, pa, 0) : p.m_nPass0;
            int32_t vb = *pb ? tSkipToRanked(p.m_Pass, pb, 0) : p.m_nPass0;
            if (va != vb)
                return va < vb ? -1 : 1;
            if (*pa)
                ++pa;
            if (*pb)
                ++pb;
        }
    }
    return CmpTieBreak(a, b);
}

int tcSortTable::CmpFirstExpanding(const SSortTable& first, const wchar_t* pa, const wchar_t* pb) const
{
    // The next letter number; an expansion gives its first and keeps the rest.
    const auto Next = [&first](SCursor& c) -> int32_t {
        if (c.pTail)
        {
            const int32_t v = static_cast<int32_t>(*c.pTail++);
            if (!*c.pTail)
                c.pTail = nullptr;
            return v;
        }
        int32_t v = tSkipToRanked(first.m_Rank, c.p, first.m_nRank0);
        if (*c.p)
            ++c.p;
        if (v >= kExpansionRank)
        {
            const uint32_t* pLetters = &first.m_aExpansionLetters[static_cast<size_t>(v - kExpansionRank)];
            v = static_cast<int32_t>(*pLetters++);
            if (*pLetters)
                c.pTail = pLetters;
        }
        return v;
    };
    SCursor a{pa}, b{pb};
    for (;;)
    {
        if (!a.pTail && !b.pTail)
        {
            for (; *a.p && *a.p == *b.p; ++a.p, ++b.p)
            {
            }
            if (!*a.p && !*b.p)
                return 0;
        }
        const int32_t va = Next(a);
        const int32_t vb = Next(b);
        if (va != vb)
            return va < vb ? -1 : 1;
    }
}

int tcSortTable::StringTransformIgnorables(const wchar_t* sText, wchar_t* pOut, unsigned nLength) const
{
    const tcCodeTable* pKnown = m_aPasses.empty() ? nullptr : &m_aPasses.back().m_Known;
    int n = 0;
    for (unsigned i = 0; i < nLength && sText[i] && n < 2 * g_nMaxIgnorablePairs; ++i)
        if (!pKnown || pKnown->Get(tCode(sText[i])) < 0)
        {
            pOut[n++] = static_cast<wchar_t>(i + 1);
            pOut[n++] = sText[i];
        }
    pOut[n] = 0;
    return n;
}

int tcSortTable::CmpTieBreak(const wchar_t* a, const wchar_t* b) const
{
    wchar_t aa[128], ab[128];
    int na = StringTransformIgnorables(a, aa, 0xFFFFFFFFu);
    int nb = StringTransformIgnorables(b, ab, 0xFFFFFFFFu);
    return tCmpLists(aa, na, ab, nb);
}

int tcSortTable::LongestMatch(const SSortTable& pass, const wchar_t* p, const SCandidate*& pMatch) const
{
    int32_t g = pass.m_CandIndex.Get(tCode(*p));
    if (g < 0)
        return 0;
    for (const SCandidate& c : pass.m_aCandGroups[g])
        if (tTextStartsWith(p, c.m_sEntry))
        {
            pMatch = &c;
            return static_cast<int>(c.m_sEntry.size());
        }
    return 0;
}

bool tcSortTable::EarlierPrefix(const SSortTable& pass, const wchar_t* p) const
{
    int32_t v = pass.m_EarlierIndex.Get(tCode(*p));
    if (v == 1)
        return true;
    if (v > -2)
        return false;
    for (const std::wstring& e : pass.m_aEarlierLonger[-2 - v])
        if (tTextStartsWith(p, e))
            return true;
    return false;
}

inline uint32_t tcSortTable::NextDigraphFirst(const SSortTable& pass, SCursor& c) const
{
    if (c.pTail)
    {
        const uint32_t v = *c.pTail++;
        if (!*c.pTail)
            c.pTail = nullptr;
        return v;
    }
    const wchar_t*& p = c.p;
    while (*p)
    {
        int32_t v = pass.m_DigraphOwn.Get(tCode(*p));
        if (v == kDigraphSkip)
        {
            ++p;
            continue;
        }
        if (v != kDigraphLook)
        {
            ++p;
            return static_cast<uint32_t>(v);
        }
        const SCandidate* pMatch = nullptr;
        int nLen = LongestMatch(pass, p, pMatch);
        if (nLen == 0)
        {
            ++p;
            continue;
        }
        p += nLen;
        if (pMatch->m_nExpansion >= 0)
        {
            const uint32_t* pLetters = &pass.m_aExpansionLetters[static_cast<size_t>(pMatch->m_nExpansion)];
            if (pLetters[1])
                c.pTail = pLetters + 1;
            return pLetters[0];
        }
        return pMatch->m_nLetter + 1;
    }
    return 0;
}

inline uint32_t tcSortTable::NextDigraphLater(const SSortTable& pass, const wchar_t*& p) const
{
    while (*p)
    {
        int32_t v = pass.m_DigraphStep.Get(tCode(*p));
        if (v == kDigraphSkip)
        {
            ++p;
            continue;
        }
        if (v != kDigraphLook)
        {
            ++p;
            return static_cast<uint32_t>(v);
        }
        if (!EarlierPrefix(pass, p))
        {
            ++p;
            continue;
        }
        const SCandidate* pMatch = nullptr;
        int nLen = pass.m_aLetters.empty() ? 0 : LongestMatch(pass, p, pMatch);
        if (nLen == 0)
        {
            ++p;
            return 1;
        }
        p += nLen;
        return pMatch->m_nLetter + 1;
    }
    return 0;
}

int tcSortTable::StringTransform1_Digraph(const wchar_t* sText, wchar_t* pOut) const
{
    int n = 0;
    if (!m_aPasses.empty())
    {
        SCursor c{sText};
        while (n < g_nMaxValues)
        {
            uint32_t v = NextDigraphFirst(m_aPasses[0], c);
            if (!v)
                break;
            pOut[n++] = static_cast<wchar_t>(v);
        }
    }
    pOut[n] = 0;
    return n;
}

int tcSortTable::StringTransform_Digraph(const wchar_t* sText, wchar_t* pOut, int nPass) const
{
    int n = 0;
    if (nPass > 0 && static_cast<size_t>(nPass) < m_aPasses.size())
    {
        const wchar_t* p = sText;
        while (n < g_nMaxValues)
        {
            uint32_t v = NextDigraphLater(m_aPasses[nPass], p);
            if (!v)
                break;
            pOut[n++] = static_cast<wchar_t>(v);
        }
    }
    pOut[n] = 0;
    return n;
}

// Compares the two letter-number lists of one pass value by value as they
// are produced, so that the walk ends at the first difference. Only the
// first g_nMaxValues numbers of a text take part. Where both texts stand on
// the same character and what follows cannot change its value, both get the
// same value and the character is passed over at once.
template <bool bFirst>
int tcSortTable::CmpDigraphPass(const SSortTable& pass, const wchar_t* a, const wchar_t* b) const
{
    const tcCodeTable& step = bFirst ? pass.m_DigraphOwn : pass.m_DigraphStep;
    SCursor ca{a}, cb{b};
    int n = 0;
    while (n < g_nMaxValues)
    {
        // An expansion's letters still to give are not shared characters.
        while (!ca.pTail && !cb.pTail && *ca.p && *ca.p == *cb.p)
        {
            int32_t v = step.Get(tCode(*ca.p));
            if (v == kDigraphLook)
                break;
            ++ca.p;
            ++cb.p;
            if (v != kDigraphSkip && ++n == g_nMaxValues)
                return 0;
        }
        uint32_t va = bFirst ? NextDigraphFirst(pass, ca) : NextDigraphLater(pass, ca.p);
        uint32_t vb = bFirst ? NextDigraphFirst(pass, cb) : NextDigraphLater(pass, cb.p);
        if (va != vb)
            return va < vb ? -1 : 1;  // 0, the end, sorts first
        if (va == 0)
            return 0;
        ++n;
    }
    return 0;
}

int tcSortTable::CmpDigraph(const wchar_t* a, const wchar_t* b) const
{
    if (m_aPasses.empty())
        return CmpTieBreak(a, b);
    if (int r = CmpDigraphPass<true>(m_aPasses[0], a, b))
        return r;
    for (size_t k = 1; k < m_aPasses.size(); ++k)
        if (int r = CmpDigraphPass<false>(m_aPasses[k], a, b))
            return r;
    return CmpTieBreak(a, b);
}

int tcSortTable::StringTransform1(const wchar_t* sText, wchar_t* pOut, unsigned nLength) const
{
    int n = 0;
    if (!m_aPasses.empty() && !m_aPasses[0].m_aLetters.empty())
    {
        const SSortTable& first = m_aPasses[0];
        const auto& map = first.m_LetterMap;
        for (unsigned i = 0; i < nLength && sText[i] && n < g_nMaxValues; ++i)
        {
            const int32_t v = first.m_Rank.Get(tCode(sText[i]));
            if (v >= kExpansionRank)
            {
                for (const uint32_t* p = &first.m_aExpansionLetters[static_cast<size_t>(v - kExpansionRank)];
                     *p && n < g_nMaxValues; ++p)
                    pOut[n++] = first.m_sLetterInitials[*p - 1];
                continue;
            }
            auto it = map.find(tCode(sText[i]));
            if (it != map.end())
                pOut[n++] = static_cast<wchar_t>(it->second);
        }
    }
    pOut[n] = 0;
    return n;
}

int tcSortTable::StringTransform(const wchar_t* sText, wchar_t* pOut, int nPass, unsigned nLength) const
{
    int n = 0;
    if (nPass >= 0 && static_cast<size_t>(nPass) < m_aPasses.size())
    {
        const SSortTable& p = m_aPasses[nPass];
        for (unsigned i = 0; i < nLength && sText[i] && n < g_nMaxValues; ++i)
        {
            uint32_t c = tCode(sText[i]);
            const int32_t v = nPass == 0 ? p.m_Rank.Get(c) : -1;
            if (v >= kExpansionRank)
            {
                for (const uint32_t* pLetter = &p.m_aExpansionLetters[static_cast<size_t>(v - kExpansionRank)];
                     *pLetter && n < g_nMaxValues; ++pLetter)
                    pOut[n++] = static_cast<wchar_t>(*pLetter + 4);
                continue;
            }
            auto it = p.m_RankMap.find(c);
            if (it != p.m_RankMap.end())
                pOut[n++] = static_cast<wchar_t>(it->second + 4);
            else if (p.m_EarlierChars.count(c))
                pOut[n++] = 1;
        }
    }
    pOut[n] = 0;
    return n;
}

namespace
{
// Constant-initialised: empty until the program fills it.
tfSortTableEditor g_fSortTableEditor = nullptr;
}

void tSetSortTableEditor(tfSortTableEditor fEditor) { g_fSortTableEditor = fEditor; }

bool tcSortTable::ConfigureSortMethod()
{
    if (!tPromptMayShowModal() || !g_fSortTableEditor)
        return false;
    // Request threads may be comparing with the live passes: the dialog edits
    // a copy, which replaces them only after OK.
    tcSortTable edited;
    edited.m_aPasses = m_aPasses;
    if (!g_fSortTableEditor(edited))
        return false;
    m_aPasses = std::move(edited.m_aPasses);
    UpdateCachedInfoMain();
    return true;
}

// ---------------------------------------------------------------------------
// Configuration block and defaults file
//
// Block layout (stream primitives):
//   version       int32   1
//   format        byte    1, or 3 when a letter name or an entry is not
//                         exactly one character; readers test the bit 2;
//                         plus 4 when expansions follow the passes
//   pass count    int32
//   per pass:     description string, forward bool, letters string
//                 (format 1: the initials; format 3: names joined by LF),
//                 then one entries string per letter (format 1: the entries
//                 concatenated; format 3: joined by LF)
//   with bit 4:   int32 count of the first pass's expansions, then per
//                 expansion its character (a string of one) and the names of
//                 its letters joined by LF
// Format 1 splits every string into single characters, so it can only hold
// one-character names and entries; anything else is written in format 3.
// The expansions come last, so that a reader that knows no bit 4 reads the
// passes as they are and sorts such a character as the letter it is listed
// under.

namespace
{
// Smallest size of one pass in a block: two string counts and the flag.
const int64_t g_nMinPassBytes = 9;
// Smallest size of one expansion: two string counts.
const int64_t g_nMinExpansionBytes = 8;
const int g_nExpansionsBit = 4;

std::vector<std::wstring> tSplitNames(const std::wstring& s, bool bFormat3)
{
    std::vector<std::wstring> a;
    if (bFormat3)
    {
        tStrTokW(s.c_str(), a, L"\n", nullptr);
        return a;
    }
    for (wchar_t c : s)
        a.emplace_back(1, c);
    return a;
}

int64_t tBytesLeft(wxInputStream* pIn)
{
    wxFileOffset nLen = pIn->GetLength(), nPos = pIn->TellI();
    if (nLen == wxInvalidOffset || nPos == wxInvalidOffset)
        return -1;
    return nLen > nPos ? nLen - nPos : 0;
}
}

void tcSortTable::SaveCfgBlock(wxOutputStream* pOut)
{
    bool bFormat3 = false;
    for (const SSortTable& p : m_aPasses)
        for (const SLetter& l : p.m_aLetters)
        {
            if (l.m_sName.size() != 1)
                bFormat3 = true;
            for (const std::wstring& e : l.m_asEntries)
                if (e.size() != 1)
                    bFormat3 = true;
        }
    const std::vector<SExpansion>* pExpansions = m_aPasses.empty() ? nullptr : &m_aPasses[0].m_aExpansions;
    const bool bExpansions = pExpansions && !pExpansions->empty();
    Str_WriteInt32(pOut, 1);
    Str_WriteByte(pOut, (bFormat3 ? 3 : 1) | (bExpansions ? g_nExpansionsBit : 0));
    Str_WriteInt32(pOut, static_cast<int>(m_aPasses.size()));
    for (const SSortTable& p : m_aPasses)
    {
        Str_WriteString(pOut, p.m_sDescription.c_str());
        Str_WriteBool(pOut, p.m_bForward);
        std::vector<std::wstring> asNames;
        for (const SLetter& l : p.m_aLetters)
            asNames.push_back(l.m_sName);
        Str_WriteString(pOut, bFormat3 ? tStrJoin(asNames, L"\n").c_str() : p.m_sLetterInitials.c_str());
        for (const SLetter& l : p.m_aLetters)
        {
            std::wstring s;
            if (bFormat3)
                s = tStrJoin(l.m_asEntries, L"\n");
            else
                for (const std::wstring& e : l.m_asEntries)
                    s += e;
            Str_WriteString(pOut, s.c_str());
        }
    }
    if (!bExpansions)
        return;
    Str_WriteInt32(pOut, static_cast<int>(pExpansions->size()));
    for (const SExpansion& x : *pExpansions)
    {
        Str_WriteString(pOut, std::wstring(1, x.m_cChar).c_str());
        Str_WriteString(pOut, tStrJoin(x.m_asLetters, L"\n").c_str());
    }
}

bool tcSortTable::ReadCfgBlock(wxInputStream* pIn)
{
    ClearTables();
    if (Str_ReadInt32(pIn) != 1)
    {
        UpdateCachedInfoMain();
        return false;
    }
    const int nFormat = Str_ReadByte(pIn);
    const bool bFormat3 = (nFormat & 2) != 0;
    int nPasses = Str_ReadInt32(pIn);
    int64_t nLeft = tBytesLeft(pIn);
    if (nPasses < 0 || (nLeft >= 0 && int64_t(nPasses) * g_nMinPassBytes > nLeft))
    {
        vkLogError(L"tcSortTable: Damaged configuration block (pass count %d)", nPasses);
        UpdateCachedInfoMain();
        return false;
    }
    for (int i = 0; i < nPasses; ++i)
    {
        SSortTable pass;
        pass.m_sDescription = Str_ReadString(pIn).ToStdWstring();
        tStrTrim(pass.m_sDescription);
        pass.m_bForward = Str_ReadBool(pIn);
        std::vector<std::wstring> asNames = tSplitNames(Str_ReadString(pIn).ToStdWstring(), bFormat3);
        for (const std::wstring& sName : asNames)
            pass.m_aLetters.push_back({sName, tSplitNames(Str_ReadString(pIn).ToStdWstring(), bFormat3)});
        m_aPasses.push_back(std::move(pass));
    }
    if ((nFormat & g_nExpansionsBit) && !m_aPasses.empty())
    {
        const int nExpansions = Str_ReadInt32(pIn);
        nLeft = tBytesLeft(pIn);
        if (nExpansions < 0 || (nLeft >= 0 && int64_t(nExpansions) * g_nMinExpansionBytes > nLeft))
            vkLogError(L"tcSortTable: Damaged configuration block (expansion count %d)", nExpansions);
        else
            for (int i = 0; i < nExpansions; ++i)
            {
                const std::wstring sChar = Str_ReadString(pIn).ToStdWstring();
                SExpansion x;
                x.m_asLetters = tSplitNames(Str_ReadString(pIn).ToStdWstring(), true);
                // One character, or nothing to use.
                if (sChar.size() == 1)
                {
                    x.m_cChar = sChar[0];
                    m_aPasses[0].m_aExpansions.push_back(std::move(x));
                }
            }
    }
    UpdateCachedInfoMain();
    return true;
}

int tcSortTable::InitializeSort(const void* pBlock, unsigned nSize)
{
    if (nSize != 0 && pBlock)
    {
        vkLog(L"tcSortTable: InitializeSort: Loading stored configuration data block");
        wxMemoryInputStream in(pBlock, nSize);
        ReadCfgBlock(&in);
    }
    else
    {
        vkLog(L"tcSortTable: InitializeSort: Loading default configuration");
        std::wstring sDir = g_sDataPath.ToStdWstring();
        if (!sDir.empty() && sDir.back() != L'/')
            sDir += L'/';
        LoadDefaultSortTables((sDir + L"SortTables.txt").c_str());
    }
    // Both readers leave the derived tables built: they are built once per
    // load, and a document's tables are large.
    return 0;
}

int tcSortTable::LoadDefaultSortTables(const wchar_t* sPath)
{
    ClearTables();
    std::wstring sFile = sPath ? sPath : L"";
    int nFormat = 0;
    teEncoding nEncoding = g_nEncoding;
    FILE* f = tOpenLanguageTextFile(sFile, nFormat, nEncoding);
    if (!f)
    {
        vkLogError(L"LoadDefaultSortTables: Failed to open text file (%s)", sFile.c_str());
        UpdateCachedInfoMain();
        return -1;
    }
    vkLog(L"LoadDefaultSortTables: Opened text file (%s) format=%d", sFile.c_str(), nFormat);
    SSortTable* pPass = nullptr;
    size_t nEntryLine = 0;
    tcTextFileLineReader reader(f, nFormat, nEncoding);
    std::wstring sLine;
    size_t nLines = 0;
    while (tReadLanguageTextLine(reader, sLine))
    {
        ++nLines;
        if (!sLine.empty() && sLine[0] == L'~')
        {
            m_aPasses.emplace_back();
            pPass = &m_aPasses.back();
            bool bBackward = sLine.size() > 1 && sLine[1] == L'<';
            pPass->m_bForward = !bBackward;
            pPass->m_sDescription = sLine.substr(bBackward ? 2 : 1);
            tStrTrim(pPass->m_sDescription);
            nEntryLine = 0;
            continue;
        }
        if (!pPass)
            continue;
        // Letters are added directly and each pass is refreshed once at the
        // end: refreshing per letter would cost quadratic time on big tables.
        if (pPass->m_aLetters.empty())
        {
            for (wchar_t c : sLine)
                pPass->m_aLetters.push_back({std::wstring(1, c), {}});
            continue;
        }
        if (nEntryLine < pPass->m_aLetters.size())
        {
            for (wchar_t c : sLine)
                pPass->m_aLetters[nEntryLine].m_asEntries.emplace_back(1, c);
            ++nEntryLine;
            continue;
        }
        // After the first pass's letters: "X=ab", the character X counts as
        // the letters named a and b.
        if (pPass == &m_aPasses.front() && sLine.size() > 2 && sLine[1] == L'=')
        {
            SExpansion x;
            x.m_cChar = sLine[0];
            for (wchar_t c : sLine.substr(2))
            {
                const bool bKnown = std::any_of(pPass->m_aLetters.begin(), pPass->m_aLetters.end(),
                                                [c](const SLetter& l) { return l.m_sName == std::wstring(1, c); });
                if (!bKnown)
                {
                    vkLogError(L"LoadDefaultSortTables: The expansion names no letter %s (%s)",
                               std::wstring(1, c).c_str(), sLine.c_str());
                    x.m_asLetters.clear();
                    break;
                }
                x.m_asLetters.emplace_back(1, c);
            }
            if (!x.m_asLetters.empty())
                pPass->m_aExpansions.push_back(std::move(x));
            continue;
        }
        if (!sLine.empty())
            vkLogError(L"Too many map entries for given key length (%d;entry=%s)",
                       static_cast<int>(pPass->m_aLetters.size()), sLine.c_str());
    }
    tCloseTextFile(f);
    // What was read, not the table itself: it is loaded with every document.
    vkLog(L"LoadDefaultSortTables: %d lines, %d passes", static_cast<int>(nLines), static_cast<int>(m_aPasses.size()));
    UpdateCachedInfoMain();
    return 0;
}
