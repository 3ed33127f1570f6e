/*
 * Maps letters between capital and small and reduces accented Latin letters to their base letters,
 * using fixed tables. The string forms copy their text and run the copy through direct look-up
 * arrays built on first use, while the character forms test ASCII first and then scan a pair list
 * of their own, so the two can answer differently for the same letter. Diacritics are found by
 * binary search in a sorted table, and the whole-string versions apply that one-character function
 * to each element. Apart from the look-up arrays, which stay constant once built, the functions
 * share no changing state.
 */
#include "foundation/vkCase.h"

#include <wx/string.h>

#include <algorithm>
#include <cstdint>
#include <cwctype>

namespace
{
// One capital and its small letter. The same entry serves both directions, so within a list
// neither a capital nor a small letter may appear twice, or one mapping would hide the other.
struct tsCasePair
{
    wchar_t cCapital;
    wchar_t cSmall;
};

// The non-ASCII pairs of the string forms.
constexpr tsCasePair kStringPairs[] = {
    {0x00C0, 0x00E0}, {0x00C1, 0x00E1}, {0x00C2, 0x00E2}, {0x00C7, 0x00E7}, {0x00C8, 0x00E8},
    {0x00C9, 0x00E9}, {0x00CA, 0x00EA}, {0x00CB, 0x00EB}, {0x00CD, 0x00ED}, {0x00CE, 0x00EE},
    {0x00CF, 0x00EF}, {0x00D2, 0x00F2}, {0x00D3, 0x00F3}, {0x00D4, 0x00F4}, {0x00D8, 0x00F8},
    {0x00D9, 0x00F9}, {0x00DA, 0x00FA}, {0x00DB, 0x00FB}, {0x0160, 0x0161},
};

// The non-ASCII pairs of the character forms.
constexpr tsCasePair kCharPairs[] = {
    {0x00C0, 0x00E0}, {0x00C1, 0x00E1}, {0x00C2, 0x00E2}, {0x00C4, 0x00E4}, {0x00C8, 0x00E8},
    {0x00C9, 0x00E9}, {0x00CA, 0x00EA}, {0x00CB, 0x00EB}, {0x00CC, 0x00EC}, {0x00CD, 0x00ED},
    {0x00CE, 0x00EE}, {0x00CF, 0x00EF}, {0x00D2, 0x00F2}, {0x00D3, 0x00F3}, {0x00D4, 0x00F4},
    {0x00D6, 0x00F6}, {0x00D9, 0x00F9}, {0x00DA, 0x00FA}, {0x00DB, 0x00FB}, {0x00DC, 0x00FC},
    {0x0160, 0x0161}, {0x1E12, 0x1E13}, {0x1E3C, 0x1E3D}, {0x1E44, 0x1E45}, {0x1E4A, 0x1E4B},
    {0x1E70, 0x1E71},
};

// One accented letter and the plain letter that replaces it. The source is held in 16 bits, so a
// letter above U+FFFF cannot be entered here.
struct tsDiacritic
{
    uint16_t uFrom;
    wchar_t cBase;
};

// Sorted by source. U+00E5 is mapped like U+00C5; Æ and æ are ligatures,
// not accented letters, and stay.
constexpr tsDiacritic kDiacritics[] = {
    {0x00C0, L'A'}, {0x00C1, L'A'}, {0x00C2, L'A'}, {0x00C3, L'A'}, {0x00C4, L'A'}, {0x00C5, L'A'},
    {0x00C8, L'E'}, {0x00C9, L'E'}, {0x00CA, L'E'}, {0x00CB, L'E'}, {0x00CC, L'I'}, {0x00CD, L'I'},
    {0x00CE, L'I'}, {0x00CF, L'I'}, {0x00D1, L'N'}, {0x00D2, L'O'}, {0x00D3, L'O'}, {0x00D4, L'O'},
    {0x00D5, L'O'}, {0x00D6, L'O'}, {0x00D8, L'O'}, {0x00D9, L'U'}, {0x00DA, L'U'}, {0x00DB, L'U'},
    {0x00DC, L'U'}, {0x00DD, L'Y'}, {0x00E0, L'a'}, {0x00E1, L'a'}, {0x00E2, L'a'}, {0x00E3, L'a'},
    {0x00E4, L'a'}, {0x00E5, L'a'}, {0x00E8, L'e'}, {0x00E9, L'e'}, {0x00EA, L'e'}, {0x00EB, L'e'}, {0x00EC, L'i'},
    {0x00ED, L'i'}, {0x00EE, L'i'}, {0x00EF, L'i'}, {0x00F1, L'n'}, {0x00F2, L'o'}, {0x00F3, L'o'},
    {0x00F4, L'o'}, {0x00F5, L'o'}, {0x00F6, L'o'}, {0x00F8, L'o'}, {0x00F9, L'u'}, {0x00FA, L'u'},
    {0x00FB, L'u'}, {0x00FC, L'u'}, {0x00FD, L'y'}, {0x0100, L'A'}, {0x0101, L'a'}, {0x0102, L'A'},
    {0x0103, L'a'}, {0x0106, L'C'}, {0x0107, L'c'}, {0x0108, L'C'}, {0x0109, L'c'}, {0x010A, L'C'},
    {0x010B, L'c'}, {0x0110, L'D'}, {0x0111, L'd'}, {0x0112, L'E'}, {0x0113, L'e'}, {0x0114, L'E'},
    {0x0115, L'e'}, {0x0116, L'E'}, {0x0117, L'e'}, {0x011C, L'G'}, {0x011D, L'g'}, {0x011E, L'G'},
    {0x011F, L'g'}, {0x0120, L'G'}, {0x0121, L'g'}, {0x0124, L'H'}, {0x0125, L'h'}, {0x0126, L'H'},
    {0x0127, L'h'}, {0x0128, L'I'}, {0x0129, L'i'}, {0x012A, L'I'}, {0x012B, L'i'}, {0x012C, L'I'},
    {0x012D, L'i'}, {0x0130, L'I'}, {0x0134, L'J'}, {0x0135, L'j'}, {0x0139, L'L'}, {0x013A, L'l'},
    {0x0141, L'L'}, {0x0142, L'l'}, {0x0143, L'N'}, {0x0144, L'n'}, {0x014C, L'O'}, {0x014D, L'o'},
    {0x014E, L'O'}, {0x014F, L'o'}, {0x0150, L'O'}, {0x0151, L'o'}, {0x0154, L'R'}, {0x0155, L'r'},
    {0x015A, L'S'}, {0x015B, L's'}, {0x015C, L'S'}, {0x015D, L's'}, {0x0160, L'S'}, {0x0161, L's'},
    {0x0166, L'T'}, {0x0167, L't'}, {0x0168, L'U'}, {0x0169, L'u'}, {0x016A, L'U'}, {0x016B, L'u'},
    {0x016C, L'U'}, {0x016D, L'u'}, {0x016E, L'U'}, {0x016F, L'u'}, {0x0170, L'U'}, {0x0171, L'u'},
    {0x0174, L'W'}, {0x0175, L'w'}, {0x0176, L'Y'}, {0x0177, L'y'}, {0x0179, L'Z'}, {0x017A, L'z'},
    {0x017B, L'Z'}, {0x017C, L'z'}, {0x0180, L'b'}, {0x0197, L'I'}, {0x019F, L'O'}, {0x01B5, L'Z'},
    {0x01B6, L'z'}, {0x01D5, L'U'}, {0x01D6, L'u'}, {0x01D7, L'U'}, {0x01D8, L'u'}, {0x01DB, L'U'},
    {0x01DC, L'u'}, {0x01DE, L'A'}, {0x01DF, L'a'}, {0x01E0, L'A'}, {0x01E1, L'a'}, {0x01E4, L'G'},
    {0x01E5, L'g'}, {0x01EC, L'O'}, {0x01ED, L'o'}, {0x01F4, L'G'}, {0x01F5, L'g'}, {0x01F8, L'N'},
    {0x01F9, L'n'}, {0x01FA, L'A'}, {0x01FB, L'a'}, {0x01FE, L'O'}, {0x01FF, L'o'}, {0x0200, L'A'},
    {0x0201, L'a'}, {0x0202, L'A'}, {0x0203, L'a'}, {0x0204, L'E'}, {0x0205, L'e'}, {0x0206, L'E'},
    {0x0207, L'e'}, {0x0208, L'I'}, {0x0209, L'i'}, {0x020A, L'I'}, {0x020B, L'i'}, {0x020C, L'O'},
    {0x020D, L'o'}, {0x020E, L'O'}, {0x020F, L'o'}, {0x0210, L'R'}, {0x0211, L'r'}, {0x0212, L'R'},
    {0x0213, L'r'}, {0x0214, L'U'}, {0x0215, L'u'}, {0x0216, L'U'}, {0x0217, L'u'}, {0x0226, L'A'},
    {0x0227, L'a'}, {0x022A, L'O'}, {0x022B, L'o'}, {0x022C, L'O'}, {0x022D, L'o'}, {0x022E, L'O'},
    {0x022F, L'o'}, {0x0230, L'O'}, {0x0231, L'o'}, {0x0232, L'Y'}, {0x0233, L'y'}, {0x023A, L'A'},
    {0x023B, L'C'}, {0x023C, L'c'}, {0x023E, L'T'}, {0x0243, L'B'}, {0x0246, L'E'}, {0x0247, L'e'},
    {0x0248, L'J'}, {0x0249, L'j'}, {0x024C, L'R'}, {0x024D, L'r'}, {0x024E, L'Y'}, {0x024F, L'y'},
    {0x0268, L'i'}, {0x026B, L'l'}, {0x1D7D, L'p'}, {0x1E02, L'B'}, {0x1E03, L'b'}, {0x1E04, L'B'},
    {0x1E05, L'b'}, {0x1E06, L'B'}, {0x1E07, L'b'}, {0x1E08, L'C'}, {0x1E09, L'c'}, {0x1E0A, L'D'},
    {0x1E0B, L'd'}, {0x1E0C, L'D'}, {0x1E0D, L'd'}, {0x1E0E, L'D'}, {0x1E0F, L'd'}, {0x1E12, L'D'},
    {0x1E13, L'd'}, {0x1E14, L'E'}, {0x1E15, L'e'}, {0x1E16, L'E'}, {0x1E17, L'e'}, {0x1E18, L'E'},
    {0x1E19, L'e'}, {0x1E1A, L'E'}, {0x1E1B, L'e'}, {0x1E1C, L'E'}, {0x1E1D, L'e'}, {0x1E1E, L'F'},
    {0x1E1F, L'f'}, {0x1E20, L'G'}, {0x1E21, L'g'}, {0x1E22, L'H'}, {0x1E23, L'h'}, {0x1E24, L'H'},
    {0x1E25, L'h'}, {0x1E2A, L'H'}, {0x1E2B, L'h'}, {0x1E2C, L'I'}, {0x1E2D, L'i'}, {0x1E2E, L'I'},
    {0x1E2F, L'i'}, {0x1E30, L'K'}, {0x1E31, L'k'}, {0x1E32, L'K'}, {0x1E33, L'k'}, {0x1E34, L'K'},
    {0x1E35, L'k'}, {0x1E36, L'L'}, {0x1E37, L'l'}, {0x1E38, L'L'}, {0x1E39, L'l'}, {0x1E3A, L'L'},
    {0x1E3B, L'l'}, {0x1E3C, L'L'}, {0x1E3D, L'l'}, {0x1E3E, L'M'}, {0x1E3F, L'm'}, {0x1E40, L'M'},
    {0x1E41, L'm'}, {0x1E42, L'M'}, {0x1E43, L'm'}, {0x1E44, L'N'}, {0x1E45, L'n'}, {0x1E46, L'N'},
    {0x1E47, L'n'}, {0x1E48, L'N'}, {0x1E49, L'n'}, {0x1E4A, L'N'}, {0x1E4B, L'n'}, {0x1E4C, L'O'},
    {0x1E4D, L'o'}, {0x1E4E, L'O'}, {0x1E4F, L'o'}, {0x1E50, L'O'}, {0x1E51, L'o'}, {0x1E52, L'O'},
    {0x1E53, L'o'}, {0x1E56, L'P'}, {0x1E57, L'p'}, {0x1E58, L'R'}, {0x1E59, L'r'}, {0x1E5A, L'R'},
    {0x1E5B, L'r'}, {0x1E5C, L'R'}, {0x1E5D, L'r'}, {0x1E5E, L'R'}, {0x1E5F, L'r'}, {0x1E60, L'S'},
    {0x1E61, L's'}, {0x1E62, L'S'}, {0x1E63, L's'}, {0x1E64, L'S'}, {0x1E65, L's'}, {0x1E66, L'S'},
    {0x1E67, L's'}, {0x1E68, L'S'}, {0x1E69, L's'}, {0x1E6A, L'T'}, {0x1E6B, L't'}, {0x1E6C, L'T'},
    {0x1E6D, L't'}, {0x1E6E, L'T'}, {0x1E6F, L't'}, {0x1E70, L'T'}, {0x1E71, L't'}, {0x1E74, L'U'},
    {0x1E75, L'u'}, {0x1E76, L'U'}, {0x1E77, L'u'}, {0x1E78, L'U'}, {0x1E79, L'u'}, {0x1E7A, L'U'},
    {0x1E7B, L'u'}, {0x1E7C, L'V'}, {0x1E7D, L'v'}, {0x1E7E, L'V'}, {0x1E7F, L'v'}, {0x1E80, L'W'},
    {0x1E81, L'w'}, {0x1E82, L'W'}, {0x1E83, L'w'}, {0x1E86, L'W'}, {0x1E87, L'w'}, {0x1E88, L'W'},
    {0x1E89, L'w'}, {0x1E8A, L'X'}, {0x1E8B, L'x'}, {0x1E8E, L'Y'}, {0x1E8F, L'y'}, {0x1E90, L'Z'},
    {0x1E91, L'z'}, {0x1E92, L'Z'}, {0x1E93, L'z'}, {0x1E94, L'Z'}, {0x1E95, L'z'}, {0x1E96, L'h'},
    {0x1E98, L'w'}, {0x1E99, L'y'}, {0x1EA0, L'A'}, {0x1EA1, L'a'}, {0x1EA4, L'A'}, {0x1EA5, L'a'},
    {0x1EA6, L'A'}, {0x1EA7, L'a'}, {0x1EA8, L'A'}, {0x1EA9, L'a'}, {0x1EAA, L'A'}, {0x1EAB, L'a'},
    {0x1EAC, L'A'}, {0x1EAD, L'a'}, {0x1EAE, L'A'}, {0x1EAF, L'a'}, {0x1EB0, L'A'}, {0x1EB1, L'a'},
    {0x1EB2, L'A'}, {0x1EB3, L'a'}, {0x1EB4, L'A'}, {0x1EB5, L'a'}, {0x1EB6, L'A'}, {0x1EB7, L'a'},
    {0x1EB8, L'E'}, {0x1EB9, L'e'}, {0x1EBC, L'E'}, {0x1EBD, L'e'}, {0x1EBE, L'E'}, {0x1EBF, L'e'},
    {0x1EC0, L'E'}, {0x1EC1, L'e'}, {0x1EC2, L'E'}, {0x1EC3, L'e'}, {0x1EC4, L'E'}, {0x1EC5, L'e'},
    {0x1EC6, L'E'}, {0x1EC7, L'e'}, {0x1ECA, L'I'}, {0x1ECB, L'i'}, {0x1ECC, L'O'}, {0x1ECD, L'o'},
    {0x1ED0, L'O'}, {0x1ED1, L'o'}, {0x1ED2, L'O'}, {0x1ED3, L'o'}, {0x1ED4, L'O'}, {0x1ED5, L'o'},
    {0x1ED6, L'O'}, {0x1ED7, L'o'}, {0x1ED8, L'O'}, {0x1ED9, L'o'}, {0x1EDA, L'O'}, {0x1EDB, L'o'},
    {0x1EDC, L'O'}, {0x1EDD, L'o'}, {0x1EE0, L'O'}, {0x1EE1, L'o'}, {0x1EE2, L'O'}, {0x1EE3, L'o'},
    {0x1EE4, L'U'}, {0x1EE5, L'u'}, {0x1EE8, L'U'}, {0x1EE9, L'u'}, {0x1EEA, L'U'}, {0x1EEB, L'u'},
    {0x1EEE, L'U'}, {0x1EEF, L'u'}, {0x1EF0, L'U'}, {0x1EF1, L'u'}, {0x1EF2, L'Y'}, {0x1EF3, L'y'},
    {0x1EF4, L'Y'}, {0x1EF5, L'y'}, {0x1EF8, L'Y'}, {0x1EF9, L'y'}, {0x2C62, L'L'}, {0x2C63, L'P'},
};

// Direct look-up tables for the string forms below U+0180, where all but
// Š and š of their pairs lie; made once, read only.
struct tsStringCaseTables
{
    // Each array is indexed by the character itself and holds its replacement; a character without
    // a counterpart holds itself.
    wchar_t aLower[0x180];
    wchar_t aUpper[0x180];
    tsStringCaseTables()
    {
        // The identity fill has to come first, because the two loops below overwrite single
        // entries of it. Run later, it would undo every pair.
        for (unsigned i = 0; i < 0x180; ++i)
            aLower[i] = aUpper[i] = static_cast<wchar_t>(i);
        // ASCII capitals and small letters lie 32 apart: 'A' is 65 and 'a' is 97, so aLower[65]
        // becomes 97 and aUpper[97] becomes 65.
        for (unsigned i = 'A'; i <= 'Z'; ++i)
        {
            aLower[i] = static_cast<wchar_t>(i + 32);
            aUpper[i + 32] = static_cast<wchar_t>(i);
        }
        // Both members of a pair serve as an index, so each must be below 0x180; the largest here
        // is 0x0161. A pair beyond that would write past the arrays.
        for (const tsCasePair& p : kStringPairs)
        {
            aLower[p.cCapital] = p.cSmall;
            aUpper[p.cSmall] = p.cCapital;
        }
    }
};

// The function-local static is built by the first caller, and the language makes other threads
// wait until it is ready. After that it is const, so it can be read without a lock.
const tsStringCaseTables& tStringCaseTables()
{
    static const tsStringCaseTables tables;
    return tables;
}

// Maps every character of [p, p + n) through the table (and Š/š beyond it).
void tMapCase(wchar_t* p, size_t n, const wchar_t* pTable, bool bLower)
{
    for (size_t i = 0; i < n; ++i)
    {
        wchar_t c = p[i];
        // wchar_t may be signed. The cast turns a negative value into a very large one, which
        // fails the test instead of indexing in front of the table.
        if (static_cast<uint32_t>(c) < 0x180)
            p[i] = pTable[c];
        else if (bLower ? c == 0x0160 : c == 0x0161)
            p[i] = bLower ? 0x0161 : 0x0160;
    }
}

// Works on a copy and leaves s as it was. bLower chooses the table and is also handed on to
// tMapCase, so the two must agree.
wxString tMapCaseCopy(const wxString& s, bool bLower)
{
    const tsStringCaseTables& t = tStringCaseTables();
    // The length is passed explicitly, so a NUL inside the text does not cut it short, unlike in
    // tMapCaseStd.
    std::wstring w(s.wc_str(), s.length());
    // For an empty text &w[0] refers to the terminator and the size is 0, so nothing is read or
    // written.
    tMapCase(&w[0], w.size(), bLower ? t.aLower : t.aUpper, bLower);
    return wxString(w);
}

// The counterpart of tMapCaseCopy for standard strings. It differs in where the text ends: L"AB"
// followed by a NUL and L"C" comes back as L"ab", so the result can be shorter than s.
std::wstring tMapCaseStd(const std::wstring& s, bool bLower)
{
    const tsStringCaseTables& t = tStringCaseTables();
    std::wstring w(s.c_str()); // up to the first NUL
    tMapCase(&w[0], w.size(), bLower ? t.aLower : t.aUpper, bLower);
    return w;
}
} // namespace

wxString tMakeLower(const wxString& s)
{
    return tMapCaseCopy(s, true);
}

wxString tMakeUpper(const wxString& s)
{
    return tMapCaseCopy(s, false);
}

std::wstring tStrToLower(const std::wstring& s)
{
    return tMapCaseStd(s, true);
}

std::wstring tStrToUpper(const std::wstring& s)
{
    return tMapCaseStd(s, false);
}

// Takes its argument by value, so the loop changes a private copy and the caller's string stays as
// it was. The result depends on the locale in force at the time of the call, so it should not be
// compared with text lowered under another one.
std::wstring tStrToLowerLocale(std::wstring s)
{
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return s;
}

// ASCII is settled by arithmetic before the list is searched, so common letters never reach the
// scan. A letter that is already small matches no cCapital and comes back unchanged.
wchar_t tToLower(wchar_t c)
{
    if (c >= L'A' && c <= L'Z')
        return static_cast<wchar_t>(c + 32);
    // A linear scan, so the order of the entries in kCharPairs does not matter.
    for (const tsCasePair& p : kCharPairs)
        if (p.cCapital == c)
            return p.cSmall;
    return c;
}

// The mirror image of tToLower over the same list, comparing the small letter and returning the
// capital: U+00E4 gives U+00C4.
wchar_t tToUpper(wchar_t c)
{
    if (c >= L'a' && c <= L'z')
        return static_cast<wchar_t>(c - 32);
    for (const tsCasePair& p : kCharPairs)
        if (p.cSmall == c)
            return p.cCapital;
    return c;
}

wchar_t tStripDiacritic(wchar_t c)
{
    // These are the first and last sources in kDiacritics, so plain ASCII leaves here without a
    // search. An entry added outside this range would never be found unless the bounds are moved
    // too.
    if (c < 0x00C0 || c > 0x2C63)
        return c;
    const tsDiacritic* pEnd = kDiacritics + sizeof(kDiacritics) / sizeof(kDiacritics[0]);
    // The binary search relies on kDiacritics being in ascending order of uFrom; an entry out of
    // place could make itself or its neighbours unfindable.
    const tsDiacritic* p = std::lower_bound(kDiacritics, pEnd, c,
                                            [](const tsDiacritic& d, wchar_t k) { return d.uFrom < static_cast<uint32_t>(k); });
    // lower_bound gives the first entry not below c, which need not be c itself. U+00E9 finds its
    // own entry and gives 'e', while U+00C6 lands on the entry for U+00C8, fails the comparison
    // and is returned as it is.
    return (p != pEnd && p->uFrom == static_cast<uint32_t>(c)) ? p->cBase : c;
}

// Copies the text with its full length, embedded NULs included, and lets the std::wstring overload
// do the work, so s itself is not changed.
wxString tStripDiacritics(const wxString& s)
{
    std::wstring w(s.wc_str(), s.length());
    tStripDiacriticsInPlace(w);
    return wxString(w);
}

void tStripDiacriticsInPlace(std::wstring& s)
{
    for (wchar_t& c : s)
        c = tStripDiacritic(c);
}

// The work is done on a std::wstring copy, which selects the other overload rather than calling
// this one again; the result is then assigned back over s.
void tStripDiacriticsInPlace(wxString& s)
{
    std::wstring w(s.wc_str(), s.length());
    tStripDiacriticsInPlace(w);
    s = w;
}
