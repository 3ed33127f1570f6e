/*
 * Splits text into words, counts them, and finds single words or sentence ends by position.
 * tcWordParser is a state machine fed one character at a time, so a text may arrive in chunks
 * between Start and ParseWordsEnd; it reports each finished word to a receiver. tcWordCounter is
 * such a receiver and keeps a total and, if wanted, a frequency per word, reached through a hash
 * table of pointers into m_Words. The free functions at the end scan a string directly and share
 * only the separator table with the parser.
 */
#include "filters/vkWordParser.h"

#include "foundation/vkCase.h"

#include <wx/string.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>

// The code below does not consult this list but the table that follows, which holds all of these
// characters and more, among them the blank. A change here does not alter how words are split.
const wchar_t* const g_sWordSeparators = L"+,.!?_|&$=#@*;:\"'[]{}()<>~`^/\r\n\t\u00A0";

namespace
{
// One bit per character of the Basic Multilingual Plane; everything above it
// is a word character. Built at compile time from the groups of the rule.
struct tsSeparatorTable
{
    std::array<uint32_t, 0x10000 / 32> a{};

    // The upper bits of c choose the array item and the lower five the bit: 0x2013 is bit 19 of
    // item 256. The argument must be below 0x10000.
    constexpr void Set(unsigned c) { a[c >> 5] |= 1u << (c & 31); }
    constexpr void Range(unsigned c1, unsigned c2)
    {
        for (unsigned c = c1; c <= c2; ++c)
            Set(c);
    }
    constexpr tsSeparatorTable()
    {
        Range(0x0000, 0x0020);
        constexpr const char sAscii[] = "+,.!?_|&$=#@*;:\"'[]{}()<>~`^/";
        for (const char* p = sAscii; *p; ++p)
            Set(static_cast<unsigned char>(*p));
        Set(0x00A0);
        Set(0x060C);
        // U+2018 is a separator but U+2019 is not, because U+2019 also serves as an apostrophe
        // within words.
        for (unsigned c : {0x2013u, 0x2018u, 0x201Cu, 0x201Du, 0x2020u, 0x2021u, 0x2022u, 0x2026u, 0x203Au})
            Set(c);
        Range(0x202A, 0x202E);
        Range(0x2066, 0x2069);
        Set(0x2192);
        Set(0x25CF);
        Range(0x3000, 0x3006);
        // U+3007, the ideographic zero, lies between the two ranges and so remains a word
        // character.
        Range(0x3008, 0x3020);
        Set(0xFF01);
        Range(0xFF08, 0xFF20);
    }
};

constexpr tsSeparatorTable kSeparators;

inline bool IsSep(wchar_t c)
{
    // The cast makes a negative wchar_t a large number, so the range test also keeps it out of the
    // array.
    const auto u = static_cast<uint32_t>(c);
    return u < 0x10000 && (kSeparators.a[u >> 5] >> (u & 31) & 1u) != 0;
}

inline wchar_t LowerChar(wchar_t c)
{
    // The case table holds no ASCII pairs but the letters.
    if (static_cast<uint32_t>(c) < 0x80)
        return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
    return tToLower(c);
}

inline bool IsApostrophe(wchar_t c) { return c == 0x0027 || c == 0x2019; }
}

bool tIsWordSeparator(wchar_t c) { return IsSep(c); }

// ---------------------------------------------------------------------------
// tcWordParser

tcWordParser::tcWordParser()
    : m_bLowerCase(true), m_aWord{}, m_uWordLength(0), m_uChunkLength(0), m_bApostrophe(false),
      m_bAfterSeparator(true), m_pReceiver(nullptr)
{
}

void tcWordParser::GotWord(const wchar_t* sWord, unsigned int, unsigned int)
{
    // Without a receiver the words are dropped.
    if (m_pReceiver)
        m_pReceiver->GotWord(sWord);
}

void tcWordParser::GotWordOneShot(const wchar_t*, unsigned int) {}

void tcWordParser::Start(tcWordParserReceiver* pReceiver, bool bLowerCase)
{
    // Everything a former text left behind is reset. m_bHeldStored needs no reset, as it is
    // written whenever m_bApostrophe is set to true and read only while that holds.
    m_bLowerCase = bLowerCase;
    m_pReceiver = pReceiver;
    m_uWordLength = 0;
    m_aWord[0] = 0;
    m_bApostrophe = false;
    m_bAfterSeparator = true;
    m_uChunkLength = 0;
}

template <bool bOneShot>
void tcWordParser::Deliver(unsigned int uIndex)
{
    const unsigned int uLength = m_uWordLength;
    m_aWord[uLength] = 0;
    if (bOneShot)
        GotWordOneShot(m_aWord, uLength);
    else
        GotWord(m_aWord, uIndex - uLength, uLength);
    // Emptying the word here also keeps a second ParseWordsEnd from delivering it again.
    m_uWordLength = 0;
}

// A held apostrophe is the last stored character unless the word was full
// when it came; then it was never stored and nothing is taken off.
template <bool bOneShot>
bool tcWordParser::Step(wchar_t c, unsigned int uIndex)
{
    if (m_bLowerCase)
        c = LowerChar(c);
    if (c == 0)
        return false;
    const bool bSep = IsSep(c);
    // The previous character was an apostrophe after a word, and only this one shows what it was.
    // In "don't" the t follows and the word goes on; in "dogs' " the blank follows, the apostrophe
    // is taken off and "dogs" is delivered.
    if (m_bApostrophe)
    {
        if (bSep)
        {
            if (m_bHeldStored)
                --m_uWordLength;
            if (m_uWordLength > 0)
                Deliver<bOneShot>(uIndex);
            m_uWordLength = 0;
        }
        else
            Append(c);
        m_bApostrophe = false;
    }
    else if (IsApostrophe(c))
    {
        if (!m_bAfterSeparator)
        {
            m_bApostrophe = true;
            m_bHeldStored = m_uWordLength < MAX_WORD;
            Append(c);
        }
        else if (c == 0x2019)
        {
            m_uWordLength = 0;
            Append(c);
        }
    }
    else if (bSep)
    {
        if (!m_bAfterSeparator && m_uWordLength > 0)
            Deliver<bOneShot>(uIndex);
    }
    else
    {
        if (m_bAfterSeparator)
            m_uWordLength = 0;
        Append(c);
    }
    m_bAfterSeparator = bSep;
    return true;
}

template <bool bOneShot>
void tcWordParser::Finish(unsigned int uEnd)
{
    // The end of the text acts like a separator, so a held apostrophe comes off here too.
    if (m_bApostrophe)
    {
        if (m_bHeldStored && m_uWordLength >= 2)
        {
            --m_uWordLength;
            Deliver<bOneShot>(uEnd);
        }
        else if (!m_bHeldStored && m_uWordLength > 0)
            Deliver<bOneShot>(uEnd);
    }
    else if (!m_bAfterSeparator && m_uWordLength > 0)
        Deliver<bOneShot>(uEnd);
}

void tcWordParser::ParseWordsNext(const wchar_t* sText, unsigned int uCount)
{
    // Kept for ParseWordsEnd, which uses the length of the last chunk as the end position.
    m_uChunkLength = uCount;
    if (!sText)
        return;
    // The state lives on between calls, so "hel" followed by "lo " gives one word. A zero
    // character ends the chunk early.
    for (unsigned int i = 0; i < uCount; ++i)
        if (!Step<false>(sText[i], i))
            break;
}

void tcWordParser::ParseWordsEnd() { Finish<false>(m_uChunkLength); }

// Reports through GotWordOneShot and not to the receiver. The lower-case setting is the one from
// the last Start, or true if there was none.
void tcWordParser::ParseWordsOneShot(const wchar_t* sText)
{
    m_uWordLength = 0;
    m_bApostrophe = false;
    m_bAfterSeparator = true;
    if (!sText)
        return;
    unsigned int i = 0;
    for (; sText[i]; ++i)
        if (!Step<true>(sText[i], i))
            break;
    Finish<true>(i);
}

// ---------------------------------------------------------------------------
// tcWordCounter

tcWordCounter::tcWordCounter() : m_uTotalWords(0), m_bCountFrequencies(true) {}

namespace
{
size_t tWordHash(const wchar_t* s, size_t uLength)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < uLength; ++i)
        h = (h ^ static_cast<uint32_t>(s[i])) * 1099511628211ull;
    // Multiplication carries only upwards, while the table uses the low bits as its index; the
    // shifts bring the high bits down so that they count too.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<size_t>(h);
}
}

// Adds an item to an open-addressed table with linear probing. It does not look for duplicates, so
// the caller must know that the word is new. The items in m_Words must keep their address while
// the table points at them.
void tcWordCounter::LookupInsert(size_t uHash, std::pair<const std::wstring, uint64_t>* pItem)
{
    // The table stays at most half full, which guarantees the free slot that ends every probe.
    // With 1024 slots the 512th item still fits; the 513th gives 1026 > 1024 and doubles the
    // table.
    if ((m_uLookupUsed + 1) * 2 > m_aLookup.size())
    {
        std::vector<tsLookupItem> aOld;
        aOld.swap(m_aLookup);
        m_aLookup.assign(aOld.empty() ? 1024 : aOld.size() * 2, tsLookupItem{0, nullptr});
        m_uLookupUsed = 0;
        for (const tsLookupItem& item : aOld)
            if (item.pItem)
                LookupInsert(item.uHash, item.pItem);
    }
    // Works as a modulus only because the size is a power of two, starting at 1024 and only ever
    // doubled.
    const size_t uMask = m_aLookup.size() - 1;
    size_t i = uHash & uMask;
    while (m_aLookup[i].pItem)
        i = (i + 1) & uMask;
    m_aLookup[i] = {uHash, pItem};
    ++m_uLookupUsed;
}

void tcWordCounter::RebuildLookup()
{
    m_aLookup.clear();
    m_uLookupUsed = 0;
    for (auto& item : m_Words)
        LookupInsert(tWordHash(item.first.data(), item.first.size()), &item);
}

void tcWordCounter::GotWord(const wchar_t* sWord)
{
    ++m_uTotalWords;
    if (!m_bCountFrequencies)
        return;
    const size_t uLength = std::wcslen(sWord);
    const size_t uHash = tWordHash(sWord, uLength);
    if (!m_aLookup.empty())
    {
        const size_t uMask = m_aLookup.size() - 1;
        for (size_t i = uHash & uMask; m_aLookup[i].pItem; i = (i + 1) & uMask)
        {
            const tsLookupItem& item = m_aLookup[i];
            // The hash merely sorts out most candidates; length and characters decide, so two
            // words with equal hashes are counted apart.
            if (item.uHash == uHash && item.pItem->first.size() == uLength &&
                std::equal(sWord, sWord + uLength, item.pItem->first.data()))
            {
                ++item.pItem->second;
                return;
            }
        }
    }
    auto it = m_Words.emplace(std::wstring(sWord, uLength), 1).first;
    LookupInsert(uHash, &*it);
    // Trimming rebuilds the whole table, so it must come after the new item has been entered.
    if (m_Words.size() > m_uMaxWords)
        TrimLeastFrequent();
}

// Does not clear the counts: several texts add up until Cleanup or Reset is called.
void tcWordCounter::CountWordsStart(bool bCountFrequencies)
{
    m_bCountFrequencies = bCountFrequencies;
    m_Parser.Start(this, true);
}

void tcWordCounter::CountWords(const std::wstring& sText, bool bCountFrequencies)
{
    CountWordsStart(bCountFrequencies);
    CountWordsNext(sText.c_str(), static_cast<unsigned int>(sText.size()));
    CountWordsEnd();
}

void tcWordCounter::CountWords(const wxString& sText, bool bCountFrequencies)
{
    CountWordsStart(bCountFrequencies);
    CountWordsNext(sText.wc_str(), static_cast<unsigned int>(sText.length()));
    CountWordsEnd();
}

void tcWordCounter::Cleanup()
{
    // The lookup goes together with m_Words, as its pointers would otherwise refer to freed items.
    m_aLookup.clear();
    m_uLookupUsed = 0;
    m_Words.clear();
    m_uTotalWords = 0;
    m_bCountFrequencies = true;
}

void tcWordCounter::Reset()
{
    Cleanup();
    m_Parser.Start(this, true);
}

// Removes rare words until m_uTrimTo are left. The limit t rises by one per pass: with counts 1,
// 2, 2, 5 and two to remove, the first pass takes the 1 and the second the first 2 it meets. The
// total stays as it was, and a removed word that returns starts again at 1.
void tcWordCounter::TrimLeastFrequent()
{
    if (m_Words.size() <= m_uTrimTo)
        return;
    size_t uToRemove = m_Words.size() - m_uTrimTo;
    for (uint64_t t = 1; uToRemove > 0; ++t)
        for (auto it = m_Words.begin(); it != m_Words.end() && uToRemove > 0;)
        {
            if (it->second <= t)
            {
                it = m_Words.erase(it);
                --uToRemove;
            }
            else
                ++it;
        }
    // Erased items leave dangling pointers in the table, so it is built anew.
    RebuildLookup();
}

// ---------------------------------------------------------------------------
// Free functions

int tCountWords(const wxString& sText)
{
    tcWordCounter counter;
    // Only the total is needed, so no frequencies are collected.
    counter.CountWords(sText, false);
    return static_cast<int>(counter.m_uTotalWords);
}

namespace
{
struct tsSpan
{
    size_t uStart;
    size_t uEnd;
};

// The n-th run of non-separators from the start (bFromEnd false) or the end.
bool tNthWordSpan(const wxString& sText, int n, bool bFromEnd, tsSpan& out)
{
    // Negative numbers find nothing, while 0 is treated like 1. The apostrophe rule of the parser
    // does not apply here: in "don't stop" word 1 is "don".
    if (n < 0)
        return false;
    const wchar_t* p = sText.wc_str();
    const size_t uLen = sText.length();
    const int nWanted = n == 0 ? 1 : n;
    int nNumber = 0;
    if (!bFromEnd)
    {
        for (size_t i = 0; i < uLen;)
        {
            while (i < uLen && IsSep(p[i]))
                ++i;
            if (i == uLen)
                break;
            const size_t uStart = i;
            while (i < uLen && !IsSep(p[i]))
                ++i;
            if (++nNumber >= nWanted)
            {
                out = {uStart, i};
                return true;
            }
        }
        return false;
    }
    // i is one past the character being looked at, so the unsigned index never drops below zero.
    // In "one two." the stop is skipped, uEnd is 7, i ends at 4, and the word is "two".
    for (size_t i = uLen; i > 0;)
    {
        while (i > 0 && IsSep(p[i - 1]))
            --i;
        if (i == 0)
            break;
        const size_t uEnd = i;
        while (i > 0 && !IsSep(p[i - 1]))
            --i;
        if (++nNumber >= nWanted)
        {
            out = {i, uEnd};
            return true;
        }
    }
    return false;
}

wxString tNthWord(const wxString& sText, int n, bool bFromEnd)
{
    tsSpan span{0, 0};
    // Too few words give an empty string.
    if (!tNthWordSpan(sText, n, bFromEnd, span))
        return wxString();
    return wxString(sText.wc_str() + span.uStart, span.uEnd - span.uStart);
}

bool tIsGreek(const wchar_t* sLanguage)
{
    if (!sLanguage || !*sLanguage)
        return false;
    // Accepts "el" and tags such as "el-GR", case-sensitively; the hyphen keeps out longer codes
    // such as "ell".
    return std::wcscmp(sLanguage, L"el") == 0 || std::wcsncmp(sLanguage, L"el-", 3) == 0;
}

// Looks at the character alone, without its surroundings: in "3.5 m." the first break is at index
// 1.
bool tIsSentenceBreak(wchar_t c, bool bGreek)
{
    switch (c)
    {
    case L'.':
    case L'!':
    case L'?':
    case 0x061F:
    case 0x06D4:
    case 0x3002:
    case 0xFF01:
    case 0xFF1F:
        return true;
    // Greek uses the semicolon as its question mark.
    case L';':
        return bGreek;
    default:
        return false;
    }
}
}

wxString tGetNthWord(const wxString& sText, int n) { return tNthWord(sText, n, false); }

wxString tGetNthWordFromEnd(const wxString& sText, int n) { return tNthWord(sText, n, true); }

int tFindSentenceBreakCharacter(const wxString& sText, const wchar_t* sLanguage)
{
    const unsigned int u = tFindSentenceBreakCharacterW(sText.ToStdWstring(), 0, sLanguage);
    // Translates the unsigned "not found" value into -1 for callers that use int.
    return u == ~0u ? -1 : static_cast<int>(u);
}

int tFindSentenceBreakCharacterFromEnd(const wxString& sText, const wchar_t* sLanguage)
{
    const bool bGreek = tIsGreek(sLanguage);
    const wchar_t* p = sText.wc_str();
    for (size_t i = sText.length(); i > 0; --i)
        if (tIsSentenceBreak(p[i - 1], bGreek))
            return static_cast<int>(i - 1);
    return -1;
}

unsigned int tFindSentenceBreakCharacterW(const std::wstring& sText, unsigned int uStart, const wchar_t* sLanguage)
{
    const bool bGreek = tIsGreek(sLanguage);
    // The character at uStart is included, so a caller going on to the next break has to pass the
    // found index plus one. A start beyond the end gives ~0u.
    for (size_t i = uStart; i < sText.size(); ++i)
        if (tIsSentenceBreak(sText[i], bGreek))
            return static_cast<unsigned int>(i);
    return ~0u;
}
