/*
 * Builds random text from the bottom up: letters are drawn from a pool chosen by language, letters
 * make words, words make sentences, and sentences make paragraphs in a file. The word and sentence
 * templates take the generator as a parameter, so one body serves both rand() and the seeded
 * generator. Each draw moves its generator on, so adding, dropping or reordering one changes the
 * text that follows for the same seed. The file writer and the sort run draw from the shared state
 * of rand(), while the two seeded functions keep theirs in a local variable.
 */
#include "services/vkTestData.h"

#include "foundation/vkCase.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "languages/vkSort.h"

#include <wx/string.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace
{
// A letter that occurs several times in a pool is drawn that much more
// often.
const wchar_t* const kHebrewLetters = L"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8\u05D9\u05DA\u05DB"
                                      L"\u05DC\u05DD\u05DE\u05DF\u05E0\u05E1\u05E2\u05E3\u05E4\u05E5\u05E6\u05E7"
                                      L"\u05E8\u05E9\u05EA";
const wchar_t* const kGreekConsonants = L"\u03B2\u03B3\u03B4\u03B6\u03B8\u03BA\u03BB\u03BC\u03BD\u03BE\u03C0\u03C1"
                                        L"\u03C3\u03C2\u03C4\u03C6\u03C7\u03C8";
const wchar_t* const kGreekVowels = L"\u03B1\u03B5\u03B7\u03B9\u03BF\u03C5\u03C9";
const wchar_t* const kLatinConsonants = L"bcdfghjklmnpqrstvwxyzbcdfghjklmnprstvwybcdfjklmnprstvwybcdfjlmnrstv";
const wchar_t* const kLatinVowels = L"aaaaeeeeeiiioooouuuyy";
const wchar_t* const kLatinInitialVowels = L"aaaaeeeeeiiioooouuu";

// A pool the language lacks is an empty string, never null, because the word builder looks at the
// first character to see whether there is anything to draw from.
struct tsPools
{
    const wchar_t* sConsonants;
    const wchar_t* sVowels;
    const wchar_t* sInitialVowels;
};

// Only the first two characters count, in lower case, so "he-IL" selects Hebrew too. Null falls
// through to Latin.
tsPools tPoolsFor(const wchar_t* sLanguage)
{
    if (sLanguage && std::wcsncmp(sLanguage, L"he", 2) == 0)
        return {kHebrewLetters, L"", L""};
    if (sLanguage && std::wcsncmp(sLanguage, L"el", 2) == 0)
        return {kGreekConsonants, kGreekVowels, L""};
    return {kLatinConsonants, kLatinVowels, kLatinInitialVowels};
}

// The C library's generator, the source of every draw unless a caller
// brings its own.
struct tsCRand
{
    int operator()() const { return std::rand(); }
};

// The pool must not be empty, as its length is the divisor, and the generator must not return a
// negative number, which would index before the pool.
template <typename Rand>
wchar_t tRandomOf(const wchar_t* sPool, Rand& rnd)
{
    return sPool[rnd() % static_cast<int>(std::wcslen(sPool))];
}

// Appends to sOut without clearing it, which lets a sentence grow in one string.
template <typename Rand>
void tAppendFakeWord(std::wstring& sOut, const wchar_t* sLanguage, Rand& rnd)
{
    const tsPools pools = tPoolsFor(sLanguage);
    int nSyllables;
    if (*pools.sInitialVowels)
    {
        // Both numbers are drawn before the branch, so each Latin word spends the same two here.
        // With a = 31 and c = 4 the word is a vowel and four syllables; with a = 35 and c = 4 it
        // is five syllables. With a = 31 and c = 0 the lone vowel still keeps the word from being
        // empty.
        const int a = rnd();
        const int c = rnd() % 5;
        if (a % 10 < 2)
        {
            sOut += tRandomOf(pools.sInitialVowels, rnd);
            nSyllables = c;
        }
        else
            nSyllables = c + 1;
    }
    else
        nSyllables = rnd() % 5 + 1;
    for (int i = 0; i < nSyllables; ++i)
    {
        if (*pools.sConsonants)
            sOut += tRandomOf(pools.sConsonants, rnd);
        if (*pools.sVowels)
            sOut += tRandomOf(pools.sVowels, rnd);
    }
}

void tAppendFakeWord(std::wstring& sOut, const wchar_t* sLanguage)
{
    tsCRand rnd;
    tAppendFakeWord(sOut, sLanguage, rnd);
}

// With 3 and 7 as limits and a draw of 12, the count is 3 + 12 % 5 = 5 words. A range the wrong
// way round spends no draw on the count, and a count of zero or less gives an empty string.
template <typename Rand>
std::wstring tFakeSentence(int nMinWords, int nMaxWords, bool bCapitalise, const wchar_t* sLanguage, Rand& rnd)
{
    // A range the wrong way round would divide by zero or go negative.
    const int nWords = nMaxWords < nMinWords ? nMinWords : nMinWords + rnd() % (nMaxWords - nMinWords + 1);
    std::wstring s;
    for (int i = 0; i < nWords; ++i)
    {
        if (i > 0)
            s += L' ';
        tAppendFakeWord(s, sLanguage, rnd);
    }
    if (bCapitalise && !s.empty())
        s[0] = tToUpper(s[0]);
    return s;
}

// A small generator of its own (splitmix64), in the range of rand.
struct tsSeededRand
{
    uint64_t x;
    int operator()()
    {
        uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        // Dropping 33 of the 64 bits leaves 31, so the result fits an int and is never negative,
        // as the remainders taken from it require.
        return static_cast<int>((z ^ (z >> 31)) >> 33);
    }
};

// Expects a draw from 0 to 99: 19 gives Hebrew, 20 to 29 Greek, and 30 upwards null, which means
// Latin.
const wchar_t* tRandomLanguage(int nDraw) { return nDraw < 20 ? L"he" : nDraw < 30 ? L"el" : nullptr; }

// Compares bytes, not characters, so a partial write counts as failure. Output may still sit in
// the stream's buffer, so a full disk may show only on closing.
bool tWriteUTF8(FILE* pFile, const std::wstring& s)
{
    const std::string sBytes = tToUTF8(s);
    return std::fwrite(sBytes.data(), 1, sBytes.size(), pFile) == sBytes.size();
}
}

std::wstring tGenFakeWord(const wchar_t* sLanguage)
{
    std::wstring s;
    tAppendFakeWord(s, sLanguage);
    return s;
}

std::wstring tGenFakeSentence(int nMinWords, int nMaxWords, bool bCapitalise, const wchar_t* sLanguage)
{
    tsCRand rnd;
    return tFakeSentence(nMinWords, nMaxWords, bCapitalise, sLanguage, rnd);
}

std::wstring tGenFakeSentenceRandomLanguage(int nMinWords, int nMaxWords, bool bCapitalise)
{
    return tGenFakeSentence(nMinWords, nMaxWords, bCapitalise, tRandomLanguage(std::rand() % 100));
}

std::wstring tGenFakeSentenceRandomLanguageSeeded(int nMinWords, int nMaxWords, bool bCapitalise, unsigned nSeed)
{
    tsSeededRand rnd{nSeed};
    // The language takes the first number of the sequence and the sentence the rest.
    const wchar_t* sLanguage = tRandomLanguage(rnd() % 100);
    return tFakeSentence(nMinWords, nMaxWords, bCapitalise, sLanguage, rnd);
}

std::wstring tGenRandomJumbleSeeded(int nShortest, int nLongest, const wchar_t* sCharacterSet, unsigned nSeed)
{
    if (!sCharacterSet || !*sCharacterSet)
        return std::wstring();
    tsSeededRand rnd{nSeed};
    const size_t nSet = std::wcslen(sCharacterSet);
    if (nLongest < nShortest)
        nLongest = nShortest;
    // Counted in 64 bits, because limits of 0 and the largest int would overflow an int here. For
    // limits 2 and 5 the span is 4, and a draw of 7 gives the length 2 + 3 = 5.
    const long long nSpan = static_cast<long long>(nLongest) - nShortest + 1;
    const long long nLength = nShortest + rnd() % nSpan;
    std::wstring s;
    // A negative length cast to size_t would ask for an enormous string, so it leaves the text
    // empty.
    if (nLength > 0)
        s.resize(static_cast<size_t>(nLength));
    for (long long i = 0; i < nLength; ++i)
        s[static_cast<size_t>(i)] = sCharacterSet[static_cast<size_t>(rnd()) % nSet];
    return s;
}

std::wstring tGenSurrogatePairTestString()
{
    std::wstring s = L"\U0001F334 surrogate pairs (\U0001F34C\U0001F34C\U0001F34C)\U0001F4A9";
    if (std::rand() % 100 < 40)
    {
        s += L' ';
        const int n = std::rand() % 6;
        for (int i = 0; i < n; ++i)
            s += static_cast<wchar_t>(0x1F300 + std::rand() % 768);
    }
    return s;
}

bool tCreateFakeRandomFile(std::wstring sPath, bool bIncludeSurrogates, unsigned nMaxParagraphs)
{
    vkLog(L"tCreateFakeRandomFile");
    // If the empty file cannot be created, control goes on to the ordinary path, which tries the
    // same path again.
    if (std::rand() % 50 == 0)
    {
        if (FILE* pEmpty = tCreateTextFile(sPath))
        {
            tCloseTextFile(pEmpty);
            return true;
        }
    }
    FILE* pFile = tCreateUTF8TextFile(sPath, false);
    if (!pFile)
        return false;
    // Line ending and language are chosen once and hold for the whole file.
    const wchar_t* sLineEnd = std::rand() % 100 < 50 ? L"\n" : L"\r\n";
    const int nLanguage = std::rand() % 100;
    const wchar_t* sLanguage = nLanguage < 10 ? L"he" : nLanguage < 20 ? L"el" : nullptr;
    // No paragraphs asked for gives none, rather than a division by zero.
    const unsigned nParagraphs = nMaxParagraphs == 0 ? 0 : static_cast<unsigned>(std::rand()) % nMaxParagraphs;
    bool bOK = true;
    for (unsigned p = 0; p < nParagraphs && bOK; ++p)
    {
        const int nSentences = std::rand() % 12 + 1;
        std::wstring sParagraph;
        for (int i = 0; i < nSentences; ++i)
        {
            if (i > 0)
                sParagraph += L' ';
            sParagraph += tGenFakeSentence(1, 20, true, sLanguage);
            sParagraph += L'.';
            if (bIncludeSurrogates && std::rand() % 100 <= 6)
                sParagraph += L" " + tGenSurrogatePairTestString() + L".";
        }
        // A failed write stops the loop but not the function, so the file still gets closed below.
        bOK = tWriteUTF8(pFile, sParagraph + sLineEnd);
        if (bOK && bIncludeSurrogates && std::rand() % 100 <= 14)
            bOK = tWriteUTF8(pFile, tGenSurrogatePairTestString() + sLineEnd);
    }
    // Closed before bOK is looked at, so a failed write does not leave the file open, and a failed
    // close makes the answer false.
    const bool bClosed = tCloseTextFile(pFile) == 0;
    return bOK && bClosed;
}

void tSortFuzzTest(tcSort* pSort, unsigned nCount, bool bLog)
{
    tcDebugInfo debug("tSortFuzzTest");
    if (!pSort)
        return;
    vkLog(L"tSortFuzzTest");
    for (unsigned i = 0; i < nCount; ++i)
    {
        std::wstring asWords[2];
        for (std::wstring& s : asWords)
        {
            const int nDraw = std::rand() % 100;
            // The discarded draw still moves rand() on; without it the words that follow would
            // differ for the same seed.
            std::rand();
            s = tGenFakeWord(tRandomLanguage(nDraw));
        }
        // The result is logged at most, not checked against an expected order.
        const int nResult = pSort->Cmp(asWords[0].c_str(), asWords[1].c_str());
        if (bLog)
            vkLog(L"%d,%d,%s,%s", static_cast<int>(i), nResult, asWords[0].c_str(), asWords[1].c_str());
    }
}
