/*
 * Checks upper and lower case mapping and the removal of diacritics, each in a form for whole
 * strings and one for single characters. The string and character forms of the case mapping know
 * different sets of letters, so the table records for each pair which form maps it. The tests
 * share only that constant table.
 */
#include "foundation/vkCase.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <string>

namespace
{
struct tsPair
{
    wchar_t cCapital, cSmall;
    // bString is for tMakeLower, tMakeUpper and tStrToLower, bChar for tToLower and tToUpper. With
    // Ä the strings stay as they are while tToLower gives ä; with Ç it is the other way round.
    bool bString, bChar;
};

// The table of pairs: which form knows each one.
const tsPair kPairs[] = {
    {L'A', L'a', true, true},   {L'Z', L'z', true, true},   {0x00C0, 0x00E0, true, true}, {0x00C4, 0x00E4, false, true},
    {0x00C7, 0x00E7, true, false}, {0x00CC, 0x00EC, false, true}, {0x00CB, 0x00EB, true, true},
    {0x00D6, 0x00F6, false, true}, {0x00D8, 0x00F8, true, false}, {0x00DC, 0x00FC, false, true},
    {0x00DB, 0x00FB, true, true}, {0x0160, 0x0161, true, true}, {0x1E12, 0x1E13, false, true},
    {0x1E3C, 0x1E3D, false, true}, {0x1E44, 0x1E45, false, true}, {0x1E4A, 0x1E4B, false, true},
    {0x1E70, 0x1E71, false, true},
    // Outside every pair.
    {0x00C3, 0x00E3, false, false}, {0x00D1, 0x00F1, false, false}, {0x010C, 0x010D, false, false},
    {0x0410, 0x0430, false, false},
};
} // namespace

TEST(CaseMapping, StringAndCharacterFormsKnowTheirOwnPairs)
{
    for (const tsPair& p : kPairs)
    {
        wxString sCap(p.cCapital), sSmall(p.cSmall);
        // Comparing the match with the flag tests both directions: a known pair has to map, and an
        // unknown one must not.
        EXPECT_EQ(tMakeLower(sCap) == sSmall, p.bString) << std::hex << int(p.cCapital);
        EXPECT_EQ(tMakeUpper(sSmall) == sCap, p.bString) << std::hex << int(p.cCapital);
        EXPECT_EQ(tStrToLower(std::wstring(1, p.cCapital)) == std::wstring(1, p.cSmall), p.bString);
        EXPECT_EQ(tToLower(p.cCapital) == p.cSmall, p.bChar) << std::hex << int(p.cCapital);
        EXPECT_EQ(tToUpper(p.cSmall) == p.cCapital, p.bChar) << std::hex << int(p.cCapital);
        if (!p.bString)
        {
            // The mismatch above could also come from a wrong letter; this demands that an unknown
            // capital comes back unchanged.
            EXPECT_EQ(tMakeLower(sCap), sCap);
        }
        if (!p.bChar)
        {
            EXPECT_EQ(tToLower(p.cCapital), p.cCapital);
        }
    }
}

// A letter outside the string table does not stop the rest: Ä stays while "rger" is handled as
// usual.
TEST(CaseMapping, WholeTextsAreMappedAndEmptyStaysEmpty)
{
    EXPECT_EQ(tMakeLower(wxString(L"\u00C9COLE")), wxString(L"\u00E9cole"));
    EXPECT_EQ(tMakeUpper(wxString(L"\u0161kola")), wxString(L"\u0160KOLA"));
    EXPECT_EQ(tMakeLower(wxString(L"\u00C4rger")), wxString(L"\u00C4rger"));
    EXPECT_EQ(tMakeLower(wxString()), wxString());
    EXPECT_EQ(tStrToUpper(L""), L"");
    // The standard forms stop at the first NUL.
    EXPECT_EQ(tStrToLower(std::wstring(L"AB\0CD", 5)), L"ab");
    // ß has no single capital in these mappings and stays, as do the space and digits.
    EXPECT_EQ(tStrToUpper(L"Stra\u00DFe 12"), L"STRA\u00DFE 12");
}

TEST(Diacritics, LettersKeepTheirCaseAndUnlistedOnesStay)
{
    const struct
    {
        wchar_t c, cBase;
    } kCases[] = {
        {0x00C9, L'E'}, {0x00E9, L'e'}, {0x1E70, L'T'}, {0x1E71, L't'}, {0x00C5, L'A'}, {0x00E5, L'a'},
        {0x2C62, L'L'}, {0x2C63, L'P'}, {0x1D7D, L'p'}, {0x1E96, L'h'}, {0x0130, L'I'}, {0x00D8, L'O'},
        // Left alone on purpose.
        {0x010C, 0x010C}, {0x00C7, 0x00C7}, {0x0104, 0x0104}, {0x1EA2, 0x1EA2}, {0x0178, 0x0178},
        {0x00FF, 0x00FF}, {0x01A0, 0x01A0}, {0x013F, 0x013F}, {0x017D, 0x017D}, {0x00C6, 0x00C6},
        {0x0301, 0x0301}, {0x2C64, 0x2C64}, {L'q', L'q'},
    };
    for (const auto& k : kCases)
        EXPECT_EQ(tStripDiacritic(k.c), k.cBase) << std::hex << int(k.c);
}

// One character is replaced by one character, so the length holds.
TEST(Diacritics, StringFormsKeepTheLength)
{
    EXPECT_EQ(tStripDiacritics(wxString(L"\u1E70ho\u1E13a")), wxString(L"Thoda"));
    std::wstring s = L"\u1E70ho\u1E13a";
    tStripDiacriticsInPlace(s);
    EXPECT_EQ(s, L"Thoda");
    // The e followed by a combining acute keeps that mark, because U+0301 is a character of its
    // own and is not removed; the precomposed é becomes a plain e.
    wxString w(L"e\u0301t\u00E9");
    tStripDiacriticsInPlace(w);
    EXPECT_EQ(w, wxString(L"e\u0301te"));
    std::wstring sEmpty;
    tStripDiacriticsInPlace(sEmpty);
    EXPECT_TRUE(sEmpty.empty());
    EXPECT_TRUE(tStripDiacritics(wxString()).empty());
}
