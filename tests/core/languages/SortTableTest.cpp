/*
 * Checks tcSortTable along four paths: comparing texts, building lists of letter numbers, saving
 * and reading a byte block, and loading a text file of defaults. Tables come from Fill or from
 * bytes and files written by the tests, and results are read back through the table's public
 * fields and through Cmp. A comparison goes pass by pass, and a later pass matters when the
 * earlier ones tie; characters that no pass lists come last. Data derived from the passes is
 * rebuilt by UpdateCachedInfoMain, so a test that edits a pass in a way that affects comparison
 * has to call it again before comparing. Two tests point the global g_sDataPath at the shipped
 * tables for a moment and then restore it.
 */
#include "SortTestSupport.h"

#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "languages/vkSortTable.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <wx/mstream.h>
#include <wx/string.h>

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using sorttest::Fill;
using sorttest::Simple;
using sorttest::tsPass;

namespace
{
// One pair of texts with the result wanted from Cmp(a, b). nExpected has to be exactly -1, 0 or 1,
// because results are tested for equality and not just for their sign.
struct tsCmpCase
{
    const char* sWhy;
    const wchar_t* a;
    const wchar_t* b;
    int nExpected;
};

// Runs each pair in both directions, so a comparison that is right one way but not antisymmetric
// fails too. For a tie both directions have to give 0.
void CheckCases(tcSortTable& sort, const std::vector<tsCmpCase>& aCases)
{
    for (const tsCmpCase& c : aCases)
    {
        EXPECT_EQ(sort.Cmp(c.a, c.b), c.nExpected) << c.sWhy;
        EXPECT_EQ(sort.Cmp(c.b, c.a), -c.nExpected) << c.sWhy << " (swapped)";
    }
}

// Returns the saved table as raw bytes, so that tests can look at single bytes, cut the block
// short or compare two blocks whole.
std::string BlockOf(tcSortTable& sort)
{
    wxMemoryOutputStream out;
    sort.SaveCfgBlock(&out);
    std::string s(static_cast<size_t>(out.GetLength()), '\0');
    // The stream's content is copied into storage sized beforehand; with nothing written there is
    // no first byte to point at, so the copy is skipped.
    if (!s.empty())
        out.CopyTo(&s[0], s.size());
    return s;
}

bool ReadBlock(tcSortTable& sort, const std::string& s)
{
    // The stream reads straight from the bytes of s without copying them, so s has to outlive it.
    // It does, as the stream ends with this call.
    wxMemoryInputStream in(s.data(), s.size());
    return sort.ReadCfgBlock(&in);
}

// Bodies are written byte for byte, so a test decides the file's encoding itself. The path comes
// back as wide text, which is what LoadDefaultSortTables takes.
std::wstring WriteTemp(const std::string& sName, const std::string& sBody)
{
    std::string sPath = qtest::MakeTempDir("sort") + "/" + sName;
    qtest::WriteFile(sPath, sBody);
    return tFromUTF8(sPath);
}

std::vector<std::wstring> Entries(const tcSortTable& sort, size_t nPass, size_t nLetter)
{
    // at() throws for a pass or letter that is not there, so a table read back too short fails the
    // test instead of reading past the end.
    return sort.m_aPasses.at(nPass).m_aLetters.at(nLetter).m_asEntries;
}
}

// The first pass puts e and E under one letter, so they tie there; the second numbers them 1 and 2
// and gives -1. The hyphen is in neither pass: "ab" and "a-b" tie in both and differ by their
// unknown characters alone. "Ab" against "ae" is settled in the first pass by b before e, whatever
// the case of the a.
TEST(SortTable, ComparisonFollowsPassesEndsAndUnknownCharacters)
{
    tcSortTable sort;
    tsPass first = {{L"a", {L"a", L"A"}}, {L"b", {L"b", L"B"}}, {L"e", {L"E", L"e"}}};
    tsPass second = {{L"e", {L"e"}}, {L"E", {L"E"}}};
    Fill(sort, {first, second});
    CheckCases(sort, {
                         {"two empty texts", L"", L"", 0},
                         {"empty before a letter", L"", L"a", -1},
                         {"first pass decides", L"a", L"b", -1},
                         {"second pass breaks the first pass's tie", L"e", L"E", -1},
                         {"a text before its longer continuation", L"ab", L"abe", -1},
                         {"unknown characters only break ties, by no list first", L"ab", L"a-b", -1},
                         {"unknown characters: earlier position first", L"a-b", L"ab-", -1},
                         {"equal texts", L"abe", L"abe", 0},
                         {"case is not a first-pass difference", L"Ab", L"ae", -1},
                     });
}

// The rank map is keyed by an entry's first character, and both "q" and "qz" start with q. The
// entry of the second letter, y, overwrites that of x, so q gets rank 2, counted from 1, and still
// sorts before z with 3.
TEST(SortTable, LaterLetterWinsForSharedFirstCharacter)
{
    tcSortTable sort;
    Fill(sort, {{{L"x", {L"q"}}, {L"y", {L"qz"}}, {L"z", {L"z"}}}});
    EXPECT_EQ(sort.m_aPasses[0].m_RankMap.at(L'q'), 2u);
    EXPECT_EQ(sort.Cmp(L"q", L"z"), -1);
}

// In the first pass a and b are one letter and tie; the second pass lists b and z but not a.
// Without digraphs a counts 0 there against 1 for b, giving -1; with digraphs a counts 1 as well,
// giving 0. Likewise z, unknown to the first pass, decides "az" against "a" only without digraphs.
TEST(SortTable, ProceduresDifferOnCharactersMissingFromLaterPasses)
{
    struct tsCase
    {
        const char* sWhy;
        bool bDigraph;
        const wchar_t* a;
        const wchar_t* b;
        int nExpected;
    };
    // The digraph letter only switches procedures; no text uses it.
    const tsCase aCases[] = {
        {"earlier character absent from a later pass counts 0", false, L"a", L"b", -1},
        {"earlier character absent from a later pass counts as its first letter", true, L"a", L"b", 0},
        {"character only a later pass knows counts there", false, L"az", L"a", 1},
        {"character only a later pass knows is skipped everywhere", true, L"az", L"a", 0},
    };
    for (const tsCase& c : aCases)
    {
        tcSortTable sort;
        tsPass first = {{L"a", {L"a", L"b"}}};
        // A letter name of two characters is enough to set m_bDigraphs when Fill updates the
        // cached data, so both procedures are run on otherwise equal tables.
        if (c.bDigraph)
            first.push_back({L"qu", {L"qu"}});
        Fill(sort, {first, {{L"x", {L"b"}}, {L"z", {L"z"}}}});
        EXPECT_EQ(sort.m_bDigraphs, c.bDigraph);
        EXPECT_EQ(sort.Cmp(c.a, c.b), c.nExpected) << c.sWhy;
    }
}

// The letters number c 1, ch 2, d 3, h 4 and i 5. "chi" becomes 2, 5 and "cd" becomes 1, 3, so
// "chi" comes later although h alone would not be looked at. In "c-h" the hyphen has no number but
// still keeps c and h apart: 1, 4 sorts before the single 2 of "ch".
TEST(SortTable, DigraphsMatchTheLongestEntry)
{
    tcSortTable sort;
    Fill(sort, {{{L"c", {L"c"}}, {L"ch", {L"ch"}}, {L"d", {L"d"}}, {L"h", {L"h"}}, {L"i", {L"i"}}}});
    ASSERT_TRUE(sort.m_bDigraphs);
    CheckCases(sort, {
                         {"ch is one letter after c", L"chi", L"cd", 1},
                         {"ch after every c word", L"ch", L"ci", 1},
                         {"h alone after ch", L"h", L"ch", 1},
                         {"a hyphen splits the digraph", L"c-h", L"ch", -1},
                         {"ties fall to unknown characters", L"ch-", L"ch", 1},
                     });
    wchar_t aOut[128];
    // The return value counts letters and not characters: five characters give ch, i, ch, which
    // are 2, 5, 2.
    EXPECT_EQ(sort.StringTransform1_Digraph(L"chich", aOut), 3);
    // Building a string from aOut relies on the list ending in a zero, which cannot be mistaken
    // for a letter because the numbers start at 1.
    EXPECT_EQ(std::wstring(aOut), std::wstring({2, 5, 2}));
}

// A table whose first pass counts the sharp s as "ss" and whose second pass
// puts it after the plain s.
void FillSharpS(tcSortTable& sort)
{
    Fill(sort, {Simple(L"asz"), {{L"s", {L"s"}}, {L"\u00df", {L"\u00df"}}}});
    // The expansion goes into the first pass alone. The second pass lists both characters as
    // separate letters, s as 1 and the sharp s as 2, which is what breaks the tie with "ss".
    sort.m_aPasses[0].m_aExpansions.push_back({L'\u00df', {L"s", L"s"}});
    // Fill has already updated the cached data, but before the expansion was there. Without this
    // second call the comparison would work from data built without it.
    sort.UpdateCachedInfoMain();
}

// Each result by the comparison, by the digraph procedure and by the lists
// of letter numbers that callers build keys from.
void CheckAllRoutes(tcSortTable& sort, const std::vector<tsCmpCase>& aCases)
{
    CheckCases(sort, aCases);
    for (const tsCmpCase& c : aCases)
    {
        // CmpDigraph is called directly, so its procedure is tested even for a table whose
        // m_bDigraphs is false, where Cmp would take the other one.
        EXPECT_EQ(sort.CmpDigraph(c.a, c.b), c.nExpected) << c.sWhy << " (digraph procedure)";
        wchar_t aa[128], ab[128];
        int r = 0;
        // The loop stops at the first pass whose lists differ, just as a comparison does. These
        // lists hold letter numbers only, so cases given here must not depend on characters that
        // no pass knows.
        for (size_t k = 0; k < sort.m_aPasses.size() && r == 0; ++k)
        {
            // The first pass has a function of its own without a pass number; the later passes
            // share one that takes the index, counted from 0.
            if (k == 0)
            {
                sort.StringTransform1_Digraph(c.a, aa);
                sort.StringTransform1_Digraph(c.b, ab);
            }
            else
            {
                sort.StringTransform_Digraph(c.a, aa, static_cast<int>(k));
                sort.StringTransform_Digraph(c.b, ab, static_cast<int>(k));
            }
            // Both lists end in zero, so compare sees them as texts, and a list that is the
            // beginning of the other sorts first.
            r = std::wstring(aa).compare(ab);
        }
        // compare promises just a sign, so the result is brought to -1, 0 or 1 before it is
        // matched with nExpected.
        EXPECT_EQ(r < 0 ? -1 : r > 0 ? 1 : 0, c.nExpected) << c.sWhy << " (lists of letter numbers)";
    }
}

TEST(SortTable, ACharacterThatCountsAsSeveralLettersIsComparedLetterByLetter)
{
    tcSortTable sort;
    FillSharpS(sort);
    // An expansion does not count as a digraph, so Cmp keeps to the plain procedure for this
    // table.
    EXPECT_FALSE(sort.m_bDigraphs);
    CheckAllRoutes(sort, {
                             {"its second letter against the next one", L"asa", L"a\u00df", -1},
                             {"as long as its letters", L"a\u00dfa", L"assz", -1},
                             {"before what follows its first letter", L"\u00df", L"sz", -1},
                             {"after its first letter alone", L"s", L"\u00df", -1},
                             {"a later pass puts it after its letters", L"ss", L"\u00df", -1},
                             {"where the later pass meets it", L"s\u00df", L"\u00dfs", -1},
                             {"at both ends", L"\u00dfa\u00df", L"\u00dfa\u00df", 0},
                             {"the same character at both", L"\u00dfz", L"\u00dfa", 1},
                         });
    wchar_t aOut[128];
    // Two characters go in and three come out, so a caller cannot size the output by the length of
    // the text. Here the result is spelled in letters, while StringTransform below gives numbers,
    // each 4 above the letter's place in the pass: a is 1 + 4, s is 2 + 4.
    EXPECT_EQ(sort.StringTransform1(L"a\u00df", aOut, 10), 3);
    EXPECT_EQ(std::wstring(aOut), L"ass");
    EXPECT_EQ(sort.StringTransform(L"a\u00df", aOut, 0, 10), 3);
    EXPECT_EQ(std::wstring(aOut), std::wstring({5, 6, 6}));
}

// An expansion naming a letter the pass lacks is not used; nor is one in a
// later pass: there the character is one character.
TEST(SortTable, AnExpansionOfAMissingLetterIsNotUsed)
{
    tcSortTable sort;
    Fill(sort, {{{L"a", {L"a"}}, {L"s", {L"s", L"\u00df"}}, {L"z", {L"z"}}}});
    sort.m_aPasses[0].m_aExpansions.push_back({L'\u00df', {L"s", L"x"}});
    sort.UpdateCachedInfoMain();
    EXPECT_EQ(sort.Cmp(L"\u00dfa", L"sz"), -1);
    EXPECT_EQ(sort.Cmp(L"\u00dfz", L"sa"), 1);
}

TEST(SortTable, TieBreakListsAreCapped)
{
    tcSortTable sort;
    Fill(sort, {Simple(L"a")});
    // Beyond 63 unknown characters nothing more is compared.
    std::wstring a = L"a" + std::wstring(63, L'-'), b = a;
    // The texts first differ at the 64th unknown character, one past the cap, so they compare as
    // equal although they are not the same.
    a += L'+';
    b += L'*';
    EXPECT_EQ(sort.Cmp(a.c_str(), b.c_str()), 0);
    wchar_t aOut[128];
    // The limit of 1000 passed in is not what stops the list. The cap of 63 characters does, with
    // two values for each: 63 * 2 = 126, which leaves room in aOut for an ending zero.
    EXPECT_EQ(sort.StringTransformIgnorables(a.c_str(), aOut, 1000), 126);
}

TEST(SortTable, NoPassesFallsBackToCodePointOrder)
{
    tcSortTable sort;
    sort.UpdateCachedInfoMain();
    // Capital B is 0x42 and small a is 0x61, so B comes first here, while a table that sorts by
    // letters would normally put a first.
    CheckCases(sort, {{"code point order", L"B", L"a", -1}, {"prefix first", L"ab", L"abc", -1}, {"equal", L"x", L"x", 0}});
    // The block starts with its version as four bytes, lowest first. The length is given
    // explicitly because a string built from the literal alone would end at the first zero byte.
    // Version 2 is refused, and the table goes on comparing by code point.
    std::string sBadVersion("\x02\x00\x00\x00", 4);
    EXPECT_FALSE(ReadBlock(sort, sBadVersion));
    EXPECT_TRUE(sort.m_aPasses.empty());
    EXPECT_EQ(sort.Cmp(L"b", L"a"), 1);
}

TEST(SortTableBlock, RoundTripInFormatOneKeepsPassesAndTrimsDescriptions)
{
    tcSortTable sort;
    Fill(sort, {{{L"a", {L"a", L"A"}}, {L"b", {L"b"}}}, Simple(L"aA")});
    sort.m_aPasses[0].m_sDescription = L"  Base letters ";
    sort.m_aPasses[1].m_bForward = false;
    std::string s = BlockOf(sort);
    // The format byte follows the four version bytes, at index 4. This check stops the test before
    // s[4] is read from a block that is too short.
    ASSERT_GT(s.size(), 5u);
    EXPECT_EQ(s[4], 1) << "format byte";
    tcSortTable back;
    ASSERT_TRUE(ReadBlock(back, s));
    ASSERT_EQ(back.m_aPasses.size(), 2u);
    EXPECT_EQ(back.m_aPasses[0].m_sDescription, L"Base letters");
    EXPECT_TRUE(back.m_aPasses[0].m_bForward);
    EXPECT_FALSE(back.m_aPasses[1].m_bForward);
    EXPECT_EQ(Entries(back, 0, 0), (std::vector<std::wstring>{L"a", L"A"}));
    EXPECT_EQ(back.m_aPasses[1].m_sLetterInitials, L"aA");
}

// Format one stores a letter's entries as a plain run of characters, so "ch" would come back as c
// and h, and an empty entry could not be told from none. One such entry anywhere in the table is
// enough for format 3.
TEST(SortTableBlock, MultiCharacterOrEmptyEntriesAreWrittenInFormatThree)
{
    struct tsCase
    {
        const char* sWhy;
        tsPass pass;
        std::vector<std::wstring> expected;  // entries of letter 0 after reading
    };
    const tsCase aCases[] = {
        {"digraph letter name", {{L"c", {L"c"}}, {L"ch", {L"ch", L"Ch"}}}, {L"c"}},
        {"multi-character entry under a one-character letter", {{L"c", {L"c", L"ch"}}}, {L"c", L"ch"}},
        {"empty entry among others", {{L"c", {L"", L"c"}}}, {L"", L"c"}},
    };
    for (const tsCase& c : aCases)
    {
        tcSortTable sort;
        Fill(sort, {c.pass});
        std::string s = BlockOf(sort);
        EXPECT_EQ(s.at(4), 3) << c.sWhy;
        tcSortTable back;
        ASSERT_TRUE(ReadBlock(back, s)) << c.sWhy;
        EXPECT_EQ(Entries(back, 0, 0), c.expected) << c.sWhy;
        EXPECT_EQ(back.m_aPasses[0].m_aLetters.size(), c.pass.size()) << c.sWhy;
        // The digraph flag of the table read back is compared with that of the source, so reading
        // has to leave the cached data up to date as well as the passes.
        EXPECT_EQ(back.m_bDigraphs, sort.m_bDigraphs) << c.sWhy;
    }
}

// The expansions follow the passes: a reader that does not know them reads
// the passes as they are.
TEST(SortTableBlock, ExpansionsFollowThePassesAndComeBack)
{
    tcSortTable sort;
    FillSharpS(sort);
    const std::string s = BlockOf(sort);
    // Bit 4 of the format byte announces expansions and is added to the format of the passes, so
    // the byte is 5 here.
    EXPECT_EQ(s.at(4), 1 | 4) << "format byte";
    tcSortTable back;
    ASSERT_TRUE(ReadBlock(back, s));
    ASSERT_EQ(back.m_aPasses.size(), 2u);
    ASSERT_EQ(back.m_aPasses[0].m_aExpansions.size(), 1u);
    EXPECT_EQ(back.m_aPasses[0].m_aExpansions[0].m_cChar, L'\u00df');
    EXPECT_EQ(back.m_aPasses[0].m_aExpansions[0].m_asLetters, (std::vector<std::wstring>{L"s", L"s"}));
    EXPECT_EQ(back.Cmp(L"asa", L"a\u00df"), -1);
    // Writing the table read back gives the same bytes, so nothing in the block is lost or
    // reordered on the way.
    EXPECT_EQ(BlockOf(back), s);

    // Without the flag the bytes after the passes are not read.
    std::string sOld = s;
    // Clearing the flag while leaving the bytes in place shows that the passes are complete
    // without what follows them.
    sOld[4] = 1;
    tcSortTable old;
    ASSERT_TRUE(ReadBlock(old, sOld));
    EXPECT_TRUE(old.m_aPasses[0].m_aExpansions.empty());
    EXPECT_EQ(old.m_aPasses[1].m_sLetterInitials, L"s\u00df");

    // A count the block cannot hold is damage: the passes stay. The
    // expansions are the last 20 bytes: their count, "\u00df" and "s\ns".
    tcSortTable damaged;
    ASSERT_TRUE(ReadBlock(damaged, s.substr(0, s.size() - 20) + std::string("\xFF\xFF\xFF\x7F", 4)));
    EXPECT_EQ(damaged.m_aPasses.size(), 2u);
    EXPECT_TRUE(damaged.m_aPasses[0].m_aExpansions.empty());
}

TEST(SortTableBlock, FormatOneSplitsEveryCharacter)
{
    // version 1, format 1, one pass: "", forward, letters "c", entries "ch".
    std::string s("\x01\x00\x00\x00\x01\x01\x00\x00\x00"
                  "\x00\x00\x00\x00\x01"
                  "\x01\x00\x00\x00" "c\0"
                  "\x02\x00\x00\x00" "c\0h\0",
                  29);
    tcSortTable sort;
    ASSERT_TRUE(ReadBlock(sort, s));
    // In this format the entries string has no separators, so the stored "ch" is two entries under
    // the letter c and not one digraph.
    EXPECT_EQ(Entries(sort, 0, 0), (std::vector<std::wstring>{L"c", L"h"}));
}

TEST(SortTableBlock, DamagedPassCountIsALoadErrorAndTruncatedStringsReadEmpty)
{
    tcSortTable sort;
    // A pass count of 0x7FFFFFFF in a block of nine bytes makes the whole load fail, unlike a bad
    // count of expansions. No pass is kept, so Cmp falls back to code points.
    std::string sHuge("\x01\x00\x00\x00\x01\xFF\xFF\xFF\x7F", 9);
    EXPECT_FALSE(ReadBlock(sort, sHuge));
    EXPECT_TRUE(sort.m_aPasses.empty());
    EXPECT_EQ(sort.Cmp(L"a", L"b"), -1);

    Fill(sort, {Simple(L"abc")});
    std::string s = BlockOf(sort);
    // The string for c takes six bytes, four of length and two for the character. Cutting three
    // leaves even the length incomplete; the letter stays, with no entries, and the load still
    // reports success.
    s.resize(s.size() - 3);  // the last entries string is cut
    tcSortTable back;
    EXPECT_TRUE(ReadBlock(back, s));
    ASSERT_EQ(back.m_aPasses.size(), 1u);
    EXPECT_TRUE(Entries(back, 0, 2).empty());
}

TEST(SortTableDefaults, GrammarOfTheDefaultsFile)
{
    // A line starting with "~" opens a pass, "<" makes it backward, and the rest is its
    // description, trimmed. Blank lines are skipped. The next line names the letters, then comes
    // one line of entries per letter in the same order. "dD" is a fourth line for three letters
    // and is ignored; x has no entries line and stays without entries.
    std::wstring sPath = WriteTemp("SortTables.txt", "ignored before the first pass\n"
                                                     "~<  Backward pass \n"
                                                     "\n"
                                                     "abc\n"
                                                     "aA\n"
                                                     "bB\n"
                                                     "cC\n"
                                                     "dD\n"
                                                     "\n"
                                                     "~\n"
                                                     "x\n");
    tcSortTable sort;
    ASSERT_EQ(sort.LoadDefaultSortTables(sPath.c_str()), 0);
    ASSERT_EQ(sort.m_aPasses.size(), 2u);
    EXPECT_FALSE(sort.m_aPasses[0].m_bForward);
    EXPECT_EQ(sort.m_aPasses[0].m_sDescription, L"Backward pass");
    EXPECT_EQ(sort.m_aPasses[0].m_sLetterInitials, L"abc");
    EXPECT_EQ(Entries(sort, 0, 2), (std::vector<std::wstring>{L"c", L"C"}));
    EXPECT_TRUE(sort.m_aPasses[1].m_bForward);
    EXPECT_EQ(sort.m_aPasses[1].m_sDescription, L"");
    EXPECT_EQ(sort.m_aPasses[1].m_sLetterInitials, L"x");
    EXPECT_TRUE(Entries(sort, 1, 0).empty());
}

// "X=ab" after the first pass's letters: X counts as a and b. Elsewhere, or
// naming a letter the pass lacks, it is not an expansion.
TEST(SortTableDefaults, ExpansionLinesFollowTheFirstPassLetters)
{
    // "x=sq" is not taken because the pass has no letter q, and the last line is not taken because
    // it stands in the second pass. One expansion is left, the sharp s as two s.
    std::wstring sPath = WriteTemp("SortTables.txt", "~Base\n"
                                                     "asz\n"
                                                     "aA\n"
                                                     "sS\n"
                                                     "zZ\n"
                                                     "\xC3\x9F=ss\n"
                                                     "x=sq\n"
                                                     "~Accents\n"
                                                     "s\xC3\x9F\n"
                                                     "s\n"
                                                     "\xC3\x9F\n"
                                                     "\xC3\x9F=ss\n");
    tcSortTable sort;
    ASSERT_EQ(sort.LoadDefaultSortTables(sPath.c_str()), 0);
    ASSERT_EQ(sort.m_aPasses.size(), 2u);
    ASSERT_EQ(sort.m_aPasses[0].m_aExpansions.size(), 1u);
    EXPECT_EQ(sort.m_aPasses[0].m_aExpansions[0].m_cChar, L'\u00df');
    EXPECT_EQ(sort.m_aPasses[0].m_aExpansions[0].m_asLetters, (std::vector<std::wstring>{L"s", L"s"}));
    EXPECT_TRUE(sort.m_aPasses[1].m_aExpansions.empty());
    EXPECT_EQ(sort.Cmp(L"asa", L"a\u00df"), -1);
    // Both texts give a, s, s in the first pass, so the second pass decides, where s stands before
    // the sharp s.
    EXPECT_EQ(sort.Cmp(L"ass", L"a\u00df"), -1);
}

TEST(SortTableDefaults, MissingFileLeavesNoPassesAndAnEmptyBlock)
{
    tcSortTable sort;
    // The table is filled first so that the failing load has something to remove: -1 means the old
    // passes are gone, not kept.
    Fill(sort, {Simple(L"ab")});
    EXPECT_EQ(sort.LoadDefaultSortTables(L"/nonexistent/SortTables.txt"), -1);
    EXPECT_TRUE(sort.m_aPasses.empty());
    // The empty block is nine bytes: version 1 in four bytes, format 1 in one, and a pass count of
    // 0 in four.
    EXPECT_EQ(BlockOf(sort), std::string("\x01\x00\x00\x00\x01\x00\x00\x00\x00", 9));
}

TEST(SortTableDefaults, ShippedTablesOrderLatinHeadwords)
{
    wxString sOld = g_sDataPath;
    g_sDataPath = QUARN_BIN_DIR;
    tcSortTable sort;
    EXPECT_EQ(sort.InitializeSort(nullptr, 0), 0);
    // The global path is put back before the first ASSERT, because a failing ASSERT leaves the
    // test at once and later tests would then run with the changed path.
    g_sDataPath = sOld;
    ASSERT_EQ(sort.m_aPasses.size(), 4u);
    EXPECT_FALSE(sort.m_bDigraphs);
    CheckCases(sort, {
                         {"base letters first", L"apple", L"Banana", -1},
                         {"accents after base letters", L"cote", L"cot\u00e9", -1},
                         {"accent decides before case", L"c\u00f4te", L"Cote", 1},
                         {"lower case before upper case", L"apple", L"Apple", -1},
                         {"hyphen is a late difference", L"coop", L"co-op", -1},
                         {"Greek letters", L"\u03b1\u03b2", L"\u03b2\u03b1", -1},
                         {"Cyrillic letters", L"\u0430\u0431", L"\u0431\u0430", -1},
                         {"digits before letters", L"9", L"a", -1},
                         {"unaccented first", L"resume", L"r\u00e9sum\u00e9", -1},
                     });
}

TEST(SortTableDefaults, DefaultsFileWithoutMarkIsReadAsUTF8)
{
    std::wstring sPath = WriteTemp("SortTables.txt", "~Accents\n"
                                                     "e\xC3\xA9\n"
                                                     "eE\n"
                                                     "\xC3\xA9\xC3\x89\n");
    tcSortTable sort;
    ASSERT_EQ(sort.LoadDefaultSortTables(sPath.c_str()), 0);
    ASSERT_EQ(sort.m_aPasses.size(), 1u);
    // Each accented letter is two bytes in the file but one letter in the table. Had the bytes
    // been taken singly, there would be three initials and not two.
    EXPECT_EQ(sort.m_aPasses[0].m_sLetterInitials, L"e\u00e9");
    EXPECT_EQ(Entries(sort, 0, 1), (std::vector<std::wstring>{L"\u00e9", L"\u00c9"}));
}

// The shipped table counts the sharp s as "ss" and puts it after "ss" in a
// later pass, as the root collation of ICU does, by every route.
TEST(SortTableDefaults, ShippedTablesSortTheSharpSAsTheRootCollationDoes)
{
    wxString sOld = g_sDataPath;
    g_sDataPath = QUARN_BIN_DIR;
    tcSortTable sort;
    EXPECT_EQ(sort.InitializeSort(nullptr, 0), 0);
    g_sDataPath = sOld;
    // With this false, Cmp uses the plain procedure, so the three routes below really are
    // different code.
    ASSERT_FALSE(sort.m_bDigraphs);
    const std::vector<std::wstring> aWords = {
        L"ab\u00e4sa", L"ab\u00e4\u00df", L"ab\u00e4ss", L"ab\u00e4ssa", L"ab\u00e4\u00dfa", L"ab\u00e4sz",
        L"ss", L"SS", L"Ss", L"sS", L"\u00df", L"\u1e9e", L"sz", L"sa", L"st", L"\u00dfa", L"ssa", L"\u1e9ea",
        L"SSa", L"s\u00df", L"\u00dfs", L"\u00df\u00df", L"ssss", L"sss", L"Stra\u00dfe", L"Strasse",
        L"strasse", L"Stra\u00dfen", L"Strassen", L"Strasze", L"STRASSE", L"STRA\u1e9eE", L"Masse", L"Ma\u00dfe",
        L"Ma\u00dfstab", L"Massstab", L"Fu\u00df", L"Fuss", L"Fu\u00dfball", L"Fussball", L"Fusz", L"gro\u00df",
        L"gross", L"Grosz", L"Gro\u00dfe", L"Spa\u00df", L"Spass", L"Spasz", L"Spa\u00dfvogel", L"\u015bs",
        L"ss\u015b", L"\u00dfz", L"\u00fcber", L"\u00c4rger", L"arg", L"Zoo",
    };
    UErrorCode nStatus = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> pRoot(icu::Collator::createInstance(icu::Locale::getRoot(), nStatus));
    ASSERT_TRUE(U_SUCCESS(nStatus)) << u_errorName(nStatus);
    const auto Unicode = [](const std::wstring& w) {
        // The cast relies on wchar_t being 32 bits wide, one code point per element, as it is on
        // Linux.
        return icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(w.data()), static_cast<int32_t>(w.size()));
    };
    std::vector<std::wstring> aExpected = aWords;
    // The results are matched place by place further down, so a word added to the list must not
    // tie with another one, or its place would depend on the sorting algorithm.
    std::sort(aExpected.begin(), aExpected.end(), [&](const std::wstring& a, const std::wstring& b) {
        UErrorCode n = U_ZERO_ERROR;
        return pRoot->compare(Unicode(a), Unicode(b), n) == UCOL_LESS;
    });
    const auto Keys = [&sort](const std::wstring& w) {
        std::wstring sKey;
        wchar_t aOut[128];
        for (size_t k = 0; k < sort.m_aPasses.size(); ++k)
        {
            if (k == 0)
                sort.StringTransform1_Digraph(w.c_str(), aOut);
            else
                sort.StringTransform_Digraph(w.c_str(), aOut, static_cast<int>(k));
            // The end of a pass's list sorts before every letter number.
            sKey += aOut;
            // Adding aOut stops at its ending zero, so the zero has to be added separately.
            // std::wstring keeps it and goes on comparing after it, which joins the lists of all
            // passes into one key.
            sKey += L'\0';
        }
        return sKey;
    };
    struct tsRoute
    {
        const char* sName;
        std::function<bool(const std::wstring&, const std::wstring&)> fnLess;
    };
    const tsRoute aRoutes[] = {
        {"comparison", [&](const std::wstring& a, const std::wstring& b) { return sort.Cmp(a.c_str(), b.c_str()) < 0; }},
        {"digraph procedure",
         [&](const std::wstring& a, const std::wstring& b) { return sort.CmpDigraph(a.c_str(), b.c_str()) < 0; }},
        {"lists of letter numbers", [&](const std::wstring& a, const std::wstring& b) { return Keys(a) < Keys(b); }},
    };
    for (const tsRoute& route : aRoutes)
    {
        std::vector<std::wstring> aSorted = aWords;
        // Each route sorts its own copy from the same starting order, so no route profits from the
        // work of the one before.
        std::stable_sort(aSorted.begin(), aSorted.end(), route.fnLess);
        // Texts are compared as UTF-8 so that a failure prints readable words, together with the
        // route and the place.
        for (size_t i = 0; i < aSorted.size(); ++i)
            EXPECT_EQ(tToUTF8(aSorted[i]), tToUTF8(aExpected[i])) << route.sName << ", place " << i;
    }
}
