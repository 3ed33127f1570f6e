/*
 * Turns one text of an entry into scored search keys and, separately, into the padded form for
 * full-text search. tGenerateOnlineIndexKeys narrows a single string step by step and adds keys
 * between the steps, so moving a step changes which keys come out. Whole forms and pattern pieces
 * score 100, the words of a headword 90 to 95, the words of the fully reduced text 50 to 90. Keys
 * pass through tsAdder, which applies the minimum score, into a set that drops exact duplicates.
 * Words are counted by one object per thread, whose results last until its next count.
 */
#include "exporters/OnlineIndexKeys.h"

#include "filters/vkTildeExpansion.h"
#include "filters/vkWordParser.h"
#include "foundation/vkCase.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkStrSplit.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"
#include "model/vkAttribute.h"
#include "model/vkValueHelpers.h"

#include <wx/arrstr.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <deque>

// All five fields take part, so the set drops a key only when everything agrees: the same word of
// the same entry with scores 92 and 58 is kept twice. Keys come out grouped by entry, lower scores
// first.
bool tsOnlineIndexKey::operator<(const tsOnlineIndexKey& o) const
{
    if (nEntryID != o.nEntryID)
        return nEntryID < o.nEntryID;
    if (nScore != o.nScore)
        return nScore < o.nScore;
    if (nTitleID != o.nTitleID)
        return nTitleID < o.nTitleID;
    if (nSubNodeID != o.nSubNodeID)
        return nSubNodeID < o.nSubNodeID;
    // Character code by character code, as teStrcmp compares.
    return sKey < o.sKey;
}

tsOnlineIndexPatterns::tsOnlineIndexPatterns() = default;
// Defined here, where tcRegEx is a complete type; the header only declares it, and the unique_ptr
// elements need its destructor.
tsOnlineIndexPatterns::~tsOnlineIndexPatterns() = default;

// The result is never null, though its list may be empty. A rejected pattern leaves no gap, so
// positions in aSplitters need not match those in the option list.
std::shared_ptr<const tsOnlineIndexPatterns> tCompileOnlineIndexPatterns(const tsOnlinePublishingOptions& options)
{
    auto p = std::make_shared<tsOnlineIndexPatterns>();
    for (const std::wstring& sPattern : options.m_aHeadwordRegexSplitters)
    {
        if (sPattern.empty())
            continue;
        std::unique_ptr<tcRegEx> pRegEx(tAllocRegEx(sPattern, false));
        if (!pRegEx || !pRegEx->IsValid())
        {
            vkLog(L"Headword splitting pattern is not a valid regular expression: %s (%s)", sPattern.c_str(),
                  pRegEx ? pRegEx->m_sError.c_str() : L"");
            continue;
        }
        p->aSplitters.push_back(std::move(pRegEx));
    }
    return p;
}

namespace
{
// Counts the no-break space U+00A0 and the ideographic space U+3000 as blanks too. They are
// trimmed at the ends, but tTrimIndexText shortens only runs of plain spaces.
bool tIsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f' || c == 0xA0 ||
           c == 0x3000;
}

void tTrimRight(std::wstring& s)
{
    size_t n = s.size();
    while (n > 0 && tIsBlank(s[n - 1]))
        --n;
    s.resize(n);
}

void tTrimLeft(std::wstring& s)
{
    size_t n = 0;
    while (n < s.size() && tIsBlank(s[n]))
        ++n;
    s.erase(0, n);
}

// Right, left, then each pair of spaces by one in one pass from the left.
void tTrimIndexText(std::wstring& s)
{
    tTrimRight(s);
    tTrimLeft(s);
    if (s.find(L"  ") == std::wstring::npos)
        return;
    std::wstring r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        r += s[i];
        if (s[i] == L' ' && i + 1 < s.size() && s[i + 1] == L' ')
            ++i;
    }
    s.swap(r);
}

// Every occurrence, left to right, in one pass over the text (the in-place
// replace moves the rest of the text at every hit, which is quadratic on
// long texts).
bool tReplaceAll(std::wstring& s, const std::wstring& sFrom, const std::wstring& sTo)
{
    // An empty search text is found at every position without moving nStart on, so the loop below
    // would never end.
    if (sFrom.empty())
        return false;
    size_t nHit = s.find(sFrom);
    if (nHit == std::wstring::npos)
        return false;
    std::wstring r;
    r.reserve(s.size());
    size_t nStart = 0;
    while (nHit != std::wstring::npos)
    {
        r.append(s, nStart, nHit - nStart);
        r += sTo;
        // The search goes on behind the hit in the old text, so inserted text is not searched
        // again: "aa" to "a" turns "aaaa" into "aa".
        nStart = nHit + sFrom.size();
        nHit = s.find(sFrom, nStart);
    }
    r.append(s, nStart, std::wstring::npos);
    s.swap(r);
    return true;
}

// Which characters a text may hold, by their low bits: a replacement none
// of whose characters can be there is skipped without a search of the text.
class tcCharFilter
{
public:
    explicit tcCharFilter(const std::wstring& s) { Add(s); }
    // Bits are set and never cleared, even when a replacement takes characters out of the text.
    // That can cost a needless search but cannot hide a hit.
    void Add(const std::wstring& s)
    {
        for (wchar_t c : s)
            m_aBits.set(Slot(c));
    }
    // False is certain, true is not: characters 4096 apart, such as U+0041 and U+1041, share a
    // slot. An empty string gives true and is left to tReplaceAll to refuse.
    bool MayHold(const std::wstring& s) const
    {
        for (wchar_t c : s)
            if (!m_aBits.test(Slot(c)))
                return false;
        return true;
    }

private:
    static size_t Slot(wchar_t c) { return static_cast<size_t>(static_cast<uint32_t>(c) & 4095u); }
    std::bitset<4096> m_aBits;
};

// The words of one text with their counts in key order, as the word counter
// gives them, but sorted from a list that keeps its room from one text to the
// next instead of a map and lookup table built for every text.
class tcTextWords : public tcWordParserReceiver
{
public:
    // Past this length a text could reach the counter's bound on distinct
    // words, which drops some; such texts go through the counter itself.
    static constexpr size_t kLongText = 10000000;

    // GotWord fills the slots while the parser runs; pointers to them are then sorted by text and
    // equal neighbours merged, so "b a b" gives a total of 3 and the pairs a 1, b 2. The pointers
    // in m_aDistinct lead into m_aWords and hold only until the next call.
    void Count(const std::wstring& sText)
    {
        m_nTotal = 0;
        m_aDistinct.clear();
        if (sText.size() >= kLongText)
        {
            tcWordCounter counter;
            counter.Reset();
            counter.CountWords(sText, true);
            m_nTotal = counter.m_uTotalWords;
            for (const auto& [sWord, nCount] : counter.m_Words)
            {
                // Copied into a slot because the counter ends with this block, while m_aDistinct
                // keeps pointers to the words.
                Slot() = sWord;
                m_aDistinct.emplace_back(&m_aWords[m_nTotalSlots - 1], nCount);
            }
            m_nTotalSlots = 0;
            return;
        }
        m_nTotalSlots = 0;
        m_Parser.Start(this, true);
        m_Parser.ParseWordsNext(sText.c_str(), static_cast<unsigned int>(sText.size()));
        m_Parser.ParseWordsEnd();
        m_apSorted.clear();
        for (size_t i = 0; i < m_nTotalSlots; ++i)
            m_apSorted.push_back(&m_aWords[i]);
        std::sort(m_apSorted.begin(), m_apSorted.end(),
                  [](const std::wstring* a, const std::wstring* b) { return *a < *b; });
        for (const std::wstring* p : m_apSorted)
            if (!m_aDistinct.empty() && *m_aDistinct.back().first == *p)
                ++m_aDistinct.back().second;
            else
                m_aDistinct.emplace_back(p, 1);
        // Frees the slots without clearing them: the strings keep their text for m_aDistinct and
        // their room for the next call.
        m_nTotalSlots = 0;
    }

    void GotWord(const wchar_t* sWord) override
    {
        ++m_nTotal;
        Slot() = sWord;
    }

    // Every word received.
    uint64_t m_nTotal = 0;
    // Each distinct word once, in key order, with its count.
    std::vector<std::pair<const std::wstring*, uint64_t>> m_aDistinct;

private:
    std::wstring& Slot()
    {
        if (m_nTotalSlots == m_aWords.size())
            m_aWords.emplace_back();
        return m_aWords[m_nTotalSlots++];
    }
    tcWordParser m_Parser;
    // A deque keeps the words in place while it grows.
    std::deque<std::wstring> m_aWords;
    size_t m_nTotalSlots = 0;
    std::vector<const std::wstring*> m_apSorted;
};

void tRemoveAll(std::wstring& s, const wchar_t* sWhat)
{
    tReplaceAll(s, sWhat, L"");
}

void tReplaceChar(std::wstring& s, wchar_t cFrom, wchar_t cTo)
{
    std::replace(s.begin(), s.end(), cFrom, cTo);
}

// Most codes go without a trace, so a word marked in the middle stays whole, while "%n" leaves a
// blank to keep its neighbours apart: "a%bb%nc" becomes "ab c".
void tStripInlineMarkup(std::wstring& s)
{
    if (s.find(L'%') == std::wstring::npos)
        return;
    for (const wchar_t* sCode : {L"%i", L"%b", L"%u", L"%s", L"%l", L"%I", L"%B"})
        tRemoveAll(s, sCode);
    tReplaceAll(s, L"%n", L" ");
}

// One per thread, reused: building its parser per text is costly.
tcTextWords& tWords()
{
    thread_local tcTextWords words;
    return words;
}

// Holds what is the same for all keys of one text. With a minimum score of 60, a word scored 58 is
// dropped here without notice to the caller.
struct tsAdder
{
    tcOnlineIndexKeySet& aKeys;
    uint32_t nEntryID;
    uint32_t nTitleID;
    uint32_t nMinScore;

    void operator()(const std::wstring& sText, uint32_t nScore, uint32_t nSubNode) const
    {
        if (nScore < nMinScore)
            return;
        tsOnlineIndexKey key;
        key.sKey = sText;
        key.nEntryID = nEntryID;
        key.nScore = nScore;
        key.nTitleID = nTitleID;
        key.nSubNodeID = nSubNode;
        aKeys.insert(std::move(key));
    }
};

// Passes on the parts between hyphens and skips empty ones: "-well-known" gives "well" and
// "known". A word without a hyphen gives nothing, as the callers have already added it whole.
template <class tFn>
void tForHyphenPieces(const std::wstring& sWord, tFn fn)
{
    if (sWord.find(L'-') == std::wstring::npos)
        return;
    size_t nStart = 0;
    // Runs one step past the end so that the last piece is closed like the others.
    for (size_t i = 0; i <= sWord.size(); ++i)
        if (i == sWord.size() || sWord[i] == L'-')
        {
            if (i > nStart)
                fn(sWord.substr(nStart, i - nStart));
            nStart = i + 1;
        }
}
}

// Items keep their case, and the lookup compares them exactly with lower-cased words, so the list
// has to be in lower case to take effect.
std::set<std::wstring> tGetOnlineStopWords(const std::wstring& sList)
{
    std::set<std::wstring> aWords;
    wxArrayString aItems;
    tStrTok(sList.c_str(), aItems, L",", L"\"");
    for (const wxString& s : aItems)
        if (!s.empty())
            aWords.insert(s.ToStdWstring());
    return aWords;
}

// Without pEntry the keys carry entry ID 0; without pNode neither tildes nor entities are
// expanded. A headword first gets its own keys and then goes through the same word pass as other
// text: with no stop words or affixes, "old house" gives "house" at 92 and again at 58.
void tGenerateOnlineIndexKeys(tcDocument* pDoc, tcNode* pEntry, uint32_t nTitleID, tcNode* pNode, tcAttribute* pAttr,
                              std::wstring& sText, tcOnlineIndexKeySet& aKeys,
                              const tsOnlinePublishingOptions& options, const std::set<std::wstring>& aStopWords,
                              bool bHeadword, const tsOnlineIndexPatterns* pPatterns)
{
    if (sText.empty())
        return;
    const tsAdder add{aKeys, pEntry ? pEntry->GetID() : 0u, nTitleID, options.m_nMinScorePercent};
    uint32_t nSub = 0;
    if (pNode)
    {
        // Expansion comes before the markup is stripped, so that codes in an expanded entity are
        // removed as well.
        tExpandTilde(pDoc, true, sText, pNode, false);
        if (pDoc && pDoc->GetDTD() && sText.find(L'&') != std::wstring::npos)
            sText = tExpandEntities(pDoc->GetDTD(), sText.c_str());
        // Only whole forms and pattern pieces carry this ID; the word keys below pass 0.
        if (pNode != pEntry && bHeadword)
            nSub = pNode->GetID();
    }
    tStripInlineMarkup(sText);
    // In a headword "+" and the middle dot join, so "re+act" is indexed as "react"; in other text
    // "+" separates two words.
    if (bHeadword && !sText.empty())
    {
        tRemoveAll(sText, L"+");
        tRemoveAll(sText, L"\u00B7");
    }
    else
        tReplaceChar(sText, L'+', L' ');
    tTrimIndexText(sText);

    // Added before the brackets go and before lower-casing, so "Colo(u)r" is a key as written,
    // besides the "color" that follows further down.
    if (bHeadword && sText.find_first_of(L"()") != std::wstring::npos)
        add(sText, 100, nSub);

    if (bHeadword && !options.m_aHeadwordRegexSplitters.empty())
    {
        // Declared outside the if, because pPatterns points into it until the loops below are
        // done.
        std::shared_ptr<const tsOnlineIndexPatterns> pOwn;
        if (!pPatterns)
        {
            pOwn = tCompileOnlineIndexPatterns(options);
            pPatterns = pOwn.get();
        }
        // The patterns see the text with its brackets and capitals still in place. A piece equal
        // to the whole text is skipped, and one found twice is dropped by the set.
        for (const auto& pRegEx : pPatterns->aSplitters)
            for (const tcMatch& match : tRegSearchMatches(sText, *pRegEx))
            {
                auto piece = [&](const wchar_t* s)
                {
                    std::wstring sPiece = s ? s : L"";
                    tStrTrim(sPiece);
                    if (!sPiece.empty() && sPiece != sText)
                        add(sPiece, 100, nSub);
                };
                piece(match.GetStrW());
                for (int i = 0; i < match.GetNumSubmatches(); ++i)
                    piece(match.GetSubmatch(i).GetStrW());
            }
    }

    if (sText.find_first_of(L"()") != std::wstring::npos)
    {
        // Counting the depth removes nested brackets with all they hold: "a(b(c)d)e" becomes "ae".
        std::wstring r;
        r.reserve(sText.size());
        int nDepth = 0;
        for (wchar_t c : sText)
        {
            if (c == L'(')
                ++nDepth;
            else if (c == L')')
                --nDepth;
            else if (nDepth == 0)
                r += c;
        }
        sText.swap(r);
        tTrimIndexText(sText);
    }

    sText = tStrToLower(sText);
    tTrimRight(sText);
    tTrimLeft(sText);
    // Kept to tell, after the prefixes and suffixes are cut, whether a new whole form has come
    // out.
    const std::wstring sBase = sText;

    tcTextWords& words = tWords();
    if (bHeadword && !sText.empty())
    {
        add(sText, 100, nSub);
        words.Count(sText);
        const double fTotal = static_cast<double>(words.m_nTotal);
        // A headword of one word is already in the set as the whole form. With more words the
        // share of each raises its score: one word of three gets 90 + trunc(1.67) = 91, and "bora
        // bora" gives 95.
        if (words.m_nTotal >= 2)
            for (const auto& [pWord, nCount] : words.m_aDistinct)
            {
                const std::wstring& sWord = *pWord;
                const double r = static_cast<double>(nCount) / fTotal;
                add(sWord, 90 + static_cast<uint32_t>(std::trunc(5.0 * r)), 0);
                tForHyphenPieces(sWord,
                                 [&](const std::wstring& s) { add(s, 90 + static_cast<uint32_t>(std::trunc(4.0 * r)), 0); });
            }
    }

    // Each prefix is tried on what the earlier ones left, so list order matters: "to " and then
    // "the " cut "to the end" down to "end". Suffixes work likewise.
    for (const std::wstring& sPrefix : options.m_aPrefixes)
        if (!sPrefix.empty() && tStrStartsWithW(sText, sPrefix))
            sText.erase(0, sPrefix.size());
    for (const std::wstring& sSuffix : options.m_aSuffixes)
        if (!sSuffix.empty() && sText.size() >= sSuffix.size() &&
            sText.compare(sText.size() - sSuffix.size(), sSuffix.size(), sSuffix) == 0)
            sText.erase(sText.size() - sSuffix.size());

    if (bHeadword && !sText.empty() && sText != sBase)
        add(sText, 100, nSub);

    {
        tcCharFilter chars(sText);
        // Replacements also build on each other. The characters of sTo must join the filter, or a
        // later rule that looks for them would be skipped.
        for (const auto& [sFrom, sTo] : options.m_aReplacements)
            if (chars.MayHold(sFrom) && tReplaceAll(sText, sFrom, sTo))
                chars.Add(sTo);
    }

    // Done again because a replacement can bring in capitals or leave blanks at the ends, and the
    // stop words are matched in lower case.
    sText = tStrToLower(sText);
    tTrimRight(sText);
    tTrimLeft(sText);

    // Overwrites the headword counts held by the same object, so the loop over them has to be
    // finished by now.
    words.Count(sText);
    if (words.m_nTotal == 0)
        return;
    // Texts of this element type and attribute keep their stop words as keys.
    const bool bOwnLemma = pNode && pNode->GetElementTypeID() == 4 && pAttr && pAttr->GetID() == 1;
    const double fTotal = static_cast<double>(words.m_nTotal);
    for (const auto& [pWord, nCount] : words.m_aDistinct)
    {
        const std::wstring& sWord = *pWord;
        // Skips the hyphen pieces of a stop word too; the pieces of other words are not looked up
        // themselves.
        if (!bOwnLemma && aStopWords.count(sWord))
            continue;
        // The count stops adding to the score at ten occurrences.
        const double m = static_cast<double>(std::min<uint64_t>(nCount, 10)) / 10.0;
        const double r = static_cast<double>(nCount) / fTotal;
        // A word found once among ten gets 50 + trunc(2 + 3.5) = 55, its hyphen pieces 50 +
        // trunc(1.8 + 3) = 54. The top is 90, for ten or more occurrences that make up at least a
        // quarter of the words.
        add(sWord, 50 + static_cast<uint32_t>(std::trunc(std::min(20.0 * r, 5.0) + 35.0 * m)), 0);
        tForHyphenPieces(sWord,
                         [&](const std::wstring& s)
                         { add(s, 50 + static_cast<uint32_t>(std::trunc(std::min(18.0 * r, 4.0) + 30.0 * m)), 0); });
    }
}

// "Re-do it, 3 cats-" becomes " re-do it__ cats ", and an empty text becomes one blank.
std::wstring tNormaliseOnlineFullText(const std::wstring& sText)
{
    // One pass instead of the chain of replacements: characters become
    // blanks (a hyphen only before a blank, which is what replacing "- "
    // after the first blanks gives), middle dots go, and every word of one
    // to three characters gets "_" up to four. Two runs of the regular
    // expressions " ([^ ]{n}) " reach every such word, so padding each word
    // gives the same text; runs of blanks become one.
    const std::wstring sLower = tStrToLower(sText);
    // "_" is blanked as well, so an underscore in the result is always padding.
    static const std::wstring kBlanked = L"+=*^/\";:&0123456789%#@'(){}[]|_";
    auto firstBlank = [](wchar_t c) { return c == L'\r' || c == L'\n' || c == L',' || c == L'.' || c == L' '; };
    std::wstring r;
    r.reserve(sLower.size() + sLower.size() / 4 + 2);
    r += L' ';
    size_t nWordStart = std::wstring::npos;
    auto endWord = [&]()
    {
        if (nWordStart == std::wstring::npos)
            return;
        const size_t nLength = r.size() - nWordStart;
        if (nLength < 4)
            r.append(4 - nLength, L'_');
        r += L' ';
        nWordStart = std::wstring::npos;
    };
    const size_t n = sLower.size();
    for (size_t i = 0; i < n; ++i)
    {
        const wchar_t c = sLower[i];
        if (c == 0x00B7)
            continue;
        bool bBlank = firstBlank(c) || kBlanked.find(c) != std::wstring::npos;
        // Looks at the next character in the source, not at the output, so "re-do" keeps its
        // hyphen while one at the end of the text goes.
        if (c == L'-')
            bBlank = i + 1 >= n || firstBlank(sLower[i + 1]);
        if (bBlank)
        {
            endWord();
            continue;
        }
        if (nWordStart == std::wstring::npos)
            nWordStart = r.size();
        r += c;
    }
    // Closes a word that reaches the end of the text, which would otherwise lack its padding and
    // final blank.
    endWord();
    return r;
}
