/*
 * Names a text file's encoding from its byte-order mark or its first bytes, and guesses its
 * language by counting the Unicode blocks of its first characters. Both probes open the file
 * through tOpenTextFile, which reports the kind of mark, read one bounded chunk and close the
 * file. The language probe works on decoded characters, so it needs an encoding first, and it
 * looks them up in one global block table that must be built beforehand.
 */
#include "services/vkTextProbes.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkLog.h"
#include "foundation/vkTextFile.h"

#include <wx/string.h>

#include <map>
#include <mutex>

std::vector<tsLanguageBlock> g_aLanguageBlocks;

namespace
{
// The encoding probe reads at most this much of a file without a mark.
constexpr unsigned kEncodingProbeBytes = 32768;
// The language probe reads at most this many characters.
constexpr unsigned kLanguageProbeChars = 4096;

std::once_flag g_BlocksBuilt;

// Builds the table on first use. std::call_once makes concurrent first callers wait until it is
// complete, and the emptiness test keeps a table that a direct tInitLanguageBlocks call already
// filled.
void tEnsureLanguageBlocks()
{
    std::call_once(g_BlocksBuilt, [] {
        if (g_aLanguageBlocks.empty())
            tInitLanguageBlocks();
    });
}

bool tIsContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// Whether the nFollow bytes after position i are all continuation bytes;
// the caller made sure that they exist.
bool tContinuationsFollow(const unsigned char* p, unsigned i, unsigned nFollow)
{
    for (unsigned k = 1; k <= nFollow; ++k)
        if (!tIsContinuation(p[i + k]))
            return false;
    return true;
}

// A sequence cut off by the end of the buffer counts neither way: its lead
// byte counts nothing, and so do the continuation bytes that follow it,
// which would otherwise read as misplaced ones. The next position to look at.
unsigned tSkipCutOff(const unsigned char* p, unsigned i, unsigned nCount)
{
    // The lead byte is passed unconditionally, so the scan always advances. With E2 82 as the last
    // two bytes, i moves past both and no counter changes.
    ++i;
    while (i < nCount && tIsContinuation(p[i]))
        ++i;
    return i;
}

// The four letters that Persian writes in Arabic script beyond Arabic's own.
bool tIsPersianLetter(wchar_t c) { return c == 0x067E || c == 0x0686 || c == 0x0698 || c == 0x06AF; }
}

// Copies the static rows into the global vector, clearing it first so that a repeated call does
// not double them. The ranges do not overlap, so a code point has at most one row; the order still
// matters, because the language probe gives a tie between two blocks to the lower index.
bool tInitLanguageBlocks()
{
    static const struct
    {
        // Both ends are inclusive. A row with an empty language still competes in the count, so
        // text mostly in Devanagari gives an empty answer, not the code of a rarer block.
        int nFirst, nLast;
        const wchar_t* sName;
        const wchar_t* sLanguage;
    } aRows[] = {
        {0x0370, 0x03FF, L"Greek and Coptic", L"el"},
        {0x0530, 0x058F, L"Armenian", L"hy"},
        {0x0590, 0x05FF, L"Hebrew", L"he"},
        {0x0600, 0x06FF, L"Arabic", L"ar"},
        {0x0700, 0x074F, L"Syriac", L"syr"},
        {0x0780, 0x07BF, L"Thaana", L""},
        {0x0900, 0x097F, L"Devanagari", L""},
        {0x0980, 0x09FF, L"Bengali", L""},
        {0x0A00, 0x0A7F, L"Gurmukhi", L""},
        {0x0A80, 0x0AFF, L"Gujarati", L""},
        {0x0B00, 0x0B7F, L"Oriya", L""},
        {0x0B80, 0x0BFF, L"Tamil", L"ta"},
        {0x0C00, 0x0C7F, L"Telugu", L""},
        {0x0C80, 0x0CFF, L"Kannada", L""},
        {0x0D00, 0x0D7F, L"Malayalam", L"ml"},
        {0x0D80, 0x0DFF, L"Sinhala", L""},
        {0x0E00, 0x0E7F, L"Thai", L"th"},
        {0x0E80, 0x0EFF, L"Lao", L""},
        {0x0F00, 0x0FFF, L"Tibetan", L""},
        {0x1000, 0x109F, L"Myanmar", L""},
        {0x10A0, 0x10FF, L"Georgian", L""},
        {0x1100, 0x11FF, L"Hangul Jamo", L""},
        {0x1200, 0x137F, L"Ethiopic", L""},
        {0x13A0, 0x13FF, L"Cherokee", L"chr"},
        {0x1400, 0x167F, L"Unified Canadian Aboriginal Syllabics", L""},
        {0x1680, 0x169F, L"Ogham", L""},
        {0x16A0, 0x16FF, L"Runic", L""},
        {0x1700, 0x171F, L"Tagalog", L"tl"},
        {0x1720, 0x173F, L"Hanunoo", L""},
        {0x1740, 0x175F, L"Buhid", L""},
        {0x1760, 0x177F, L"Tagbanwa", L""},
        {0x1780, 0x17FF, L"Khmer", L""},
        {0x1800, 0x18AF, L"Mongolian", L"mn"},
        {0x2800, 0x28FF, L"Braille Patterns", L"Brai"},
        {0x2E80, 0x2EFF, L"CJK Radicals Supplement", L""},
        {0x2F00, 0x2FDF, L"Kangxi Radicals", L""},
        {0x2FF0, 0x2FFF, L"Ideographic Description Characters", L""},
        {0x3000, 0x303F, L"CJK Symbols and Punctuation", L""},
        {0x3040, 0x30FF, L"Hiragana+Katakana", L"ja"},
        {0x3100, 0x312F, L"Bopomofo", L"Bopo"},
    };
    g_aLanguageBlocks.clear();
    for (const auto& r : aRows)
        g_aLanguageBlocks.push_back({r.nFirst, r.nLast, r.sName, r.sLanguage});
    return true;
}

int tFindLanguageBlock(int nCodePoint)
{
    for (size_t i = 0; i < g_aLanguageBlocks.size(); ++i)
        if (g_aLanguageBlocks[i].nFirst <= nCodePoint && nCodePoint <= g_aLanguageBlocks[i].nLast)
            return static_cast<int>(i);
    return -1;
}

std::wstring tGetLanguageBlockLanguage(int nIndex)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= g_aLanguageBlocks.size())
        return std::wstring();
    return g_aLanguageBlocks[static_cast<size_t>(nIndex)].sLanguage;
}

// The lead byte decides how many continuation bytes must follow. A complete sequence is counted
// and passed whole; a broken one counts as invalid and advances by one byte, so that the next byte
// is judged afresh. A single invalid one gives 0.0. A null or empty buffer counts nothing and
// gives 0.95.
float tUTF8Likelihood(const char* pBytes, unsigned nCount)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pBytes);
    int nInvalid = 0, nAscii = 0, nTwo = 0, nThree = 0, nFour = 0;
    unsigned i = 0;
    while (p && i < nCount)
    {
        const unsigned char b = p[i];
        if (b < 0x80)
        {
            ++nAscii;
            ++i;
        }
        else if (b >= 0xC0 && b <= 0xDF)
        {
            if (i + 1 < nCount && tContinuationsFollow(p, i, 1))
            {
                ++nTwo;
                i += 2;
                continue;
            }
            if (i + 1 < nCount)
            {
                ++nInvalid;
                ++i;
            }
            else
                i = tSkipCutOff(p, i, nCount);
        }
        else if (b >= 0xE0 && b <= 0xEF)
        {
            if (i + 2 < nCount && tContinuationsFollow(p, i, 2))
            {
                ++nThree;
                i += 3;
                continue;
            }
            if (i + 2 < nCount)
            {
                ++nInvalid;
                ++i;
            }
            else
                i = tSkipCutOff(p, i, nCount);
        }
        else if (b >= 0xF0 && b <= 0xF7)
        {
            if (i + 3 < nCount && tContinuationsFollow(p, i, 3))
            {
                ++nFour;
                i += 4;
                continue;
            }
            // All four bytes exist, so the sequence is broken, not cut off. F0 9F 98 41 counts
            // three invalid: F0 here, then 9F and 98 as continuation bytes without a lead.
            if (i + 3 < nCount)
            {
                ++nInvalid;
                ++i;
            }
            else
                i = tSkipCutOff(p, i, nCount);
        }
        else
        {
            ++nInvalid;
            ++i;
        }
    }
    vkLog(L"UTF8: %d [%d, %d, %d, %d]", nInvalid, nAscii, nTwo, nThree, nFour);
    if (nInvalid > 0)
        return 0.0f;
    return nTwo + nThree + nFour > 0 ? 1.0f : 0.95f;
}

float tAsciiLikelihood(const char* pBytes, unsigned nCount)
{
    for (unsigned i = 0; pBytes && i < nCount; ++i)
        if (static_cast<unsigned char>(pBytes[i]) & 0x80)
            return 0.0f;
    return 1.0f;
}

wxString tDetectTextFileEncoding(std::wstring sPath)
{
    int nKind = 0;
    FILE* pFile = tOpenTextFile(sPath, nKind, g_nEncoding);
    if (!pFile)
        return wxString();
    wxString sResult;
    switch (nKind)
    {
    case 1:
        sResult = "unicode";
        break;
    case 2:
        sResult = "unicodeFFFE";
        break;
    case 3:
        sResult = "utf-8";
        break;
    default:
    {
        std::vector<char> aBuffer(kEncodingProbeBytes);
        const unsigned nRead = static_cast<unsigned>(std::fread(aBuffer.data(), 1, aBuffer.size(), pFile));
        if (nRead == 0)
            break;
        // ASCII must be tested first: it scores 0.95 as UTF-8 and would pass the 0.9 limit below.
        // That limit also admits 61 C3, where the only high byte is a cut-off lead, and names it
        // utf-8.
        if (tAsciiLikelihood(aBuffer.data(), nRead) == 1.0f)
            sResult = "us-ascii";
        else if (tUTF8Likelihood(aBuffer.data(), nRead) > 0.9f)
            sResult = "utf-8";
        break;
    }
    }
    tCloseTextFile(pFile);
    return sResult;
}

wxString tGuessTextFileLanguage(std::wstring sPath, wxString sEncoding)
{
    // Must precede the look-ups: with an empty table every character would fall under -1 and the
    // answer would be empty.
    tEnsureLanguageBlocks();
    const teEncoding nEncoding = tGetEncodingByName(sEncoding, g_nEncoding);
    int nKind = 0;
    FILE* pFile = tOpenTextFile(sPath, nKind, nEncoding);
    if (!pFile)
        return wxString();
    std::vector<wchar_t> aChars(kLanguageProbeChars);
    const unsigned nRead = tReadChars(nKind, pFile, nEncoding, aChars.data(), kLanguageProbeChars);
    tCloseTextFile(pFile);

    // Index -1 (outside every block) is present from the start and, being
    // first in the walk below, wins every tie.
    std::map<int, int> aCounts{{-1, 0}};
    int nPersian = 0;
    for (unsigned i = 0; i < nRead; ++i)
    {
        const wchar_t c = aChars[i];
        if (c == L' ')
            continue;
        // Latin and Cyrillic letters, digits and line breaks lie outside the table and count
        // towards -1.
        ++aCounts[tFindLanguageBlock(static_cast<int>(c))];
        if (tIsPersianLetter(c))
            ++nPersian;
    }
    int nBest = -1;
    int nBestCount = aCounts[-1];
    // The map is walked in ascending key order and the comparison is strict. With 10 characters
    // under -1, 40 Greek and 40 Arabic, Greek (index 0) wins.
    for (const auto& entry : aCounts)
        if (entry.second > nBestCount)
        {
            nBest = entry.first;
            nBestCount = entry.second;
        }
    if (nBest < 0)
        return wxString();
    std::wstring sLanguage = tGetLanguageBlockLanguage(nBest);
    // The Persian letters lie inside the Arabic block, so they raise its count too. Eleven of them
    // turn "ar" into "fa"; ten do not.
    if (sLanguage == L"ar" && nPersian > 10)
        sLanguage = L"fa";
    return wxString(sLanguage);
}
