// Regular expressions, plain replacement and containment, match records and
// search shortcuts; numeric references, edit distances, Soundex and the
// seeded test-data generators, with their counts kept to what they can take.

#include "vkLuaRun.h"
#include "vkTestSupport.h"

#include "vkExportFixture.h"

#include "foundation/vkSearchShortcut.h"
#include "foundation/vkUtils.h"
#include "lua/vkLuaOwnership.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

// Runs short Lua chunks and compares their returned values, joined by commas, with an expected
// text. Many functions return their text arguments after the result, so the expectation lists
// those too; a call in extra parentheses gives its first value only. Each test makes its own Lua
// state, which its cases share, and objects or paths from C++ are set as globals before the chunks
// that use them. Random output is checked by its form or by repeating a seed, and today's date is
// asked from the C++ function.
TEST(LuaRegex, ReplaceSearchMatchAndPlainText)
{
    // Backslashes pass through two languages: four in the C++ source are two in the Lua source and
    // one in the pattern. In the second list, 'x*' on 'ab' gives empty matches at 0 and 1 and none
    // at the end. '^a' on 'aaa' matches three times, because what is left after a match is
    // searched as a new text.
    qtest::tcApiState state;
    // The switch after the replacement differs by function: in tRegReplace false ignores case, in
    // tStrReplaceW false replaces only the first hit. Replaced text is not searched again, so
    // 'aaa' with 'a' to 'aa' ends at six letters after three replacements. An empty search text
    // replaces nothing, yet counts as contained in any text. tRegMatch must cover the whole text,
    // while tRegContains needs only a part of it.
    qtest::ExpectLuaCases(state.L, {
        {"return tRegReplace('a1b22', '[0-9]+', '#')", "a#b#,a1b22,[0-9]+,#"},
        {"return (tRegReplace('abc', 'B', 'x', false)), (tRegReplace('abc', 'B', 'x'))", "axc,abc"},
        {"return (tRegReplaceW('ab-cd', '(\\\\w+)-(\\\\w+)', '$2-$1 [$&]'))", "cd-ab [ab-cd]"},
        // A bad pattern leaves the text as it was.
        {"return (tRegReplace('abc', '(', 'x'))", "abc"},
        {"return tStrReplace('a.b.c', '.', '--')", "a--b--c,a.b.c,.,--"},
        {"return tStrReplaceW('aaa', 'a', 'aa')", "3,aaaaaa,a,aa"},
        {"return tStrReplaceW('aaa', 'a', 'aa', false)", "1,aaaa,a,aa"},
        {"return tStrReplaceW('abc', '', 'x')", "0,abc,,x"},
        {"return tRegMatch('abc', 'b')", "false,abc,b"},
        {"return tRegContains('abc', 'b')", "true,abc,b"},
        {"return (tRegMatch('ABC', 'abc', false)), (tRegContains('abc', '('))", "true,false"},
        {"return (tStrContainsW('abc', '')), (tStrStartsWithW('abc', '')), (tStrEndsWith('abc', ''))",
         "true,true,true"},
        {"return (tStrStartsWithW('ab', 'abc')), (tStrEndsWith('abc', 'bc')), (tStrContainsW('abc', 'd'))",
         "false,true,false"},
    });
    // Match records: positions count characters; every search begins anew.
    qtest::ExpectLuaCases(state.L, {
        {"local v = tRegSearch('ab', 'x*') return v:size(), v[0]:GetPos(), v[0]:GetLen(), v[1]:GetPos()",
         "2,0,0,1"},
        {"local v = tRegSearch('aaa', '^a') return v:size(), v[0]:GetPos(), v[1]:GetPos(), v[2]:GetPos()",
         "3,0,1,2"},
        {"local v = tRegSearch('\\195\\169ab', 'a') return v[0]:GetPos(), v[0]:GetStr(), v[0]:GetStrW()", "1,a,a"},
        {"local v, t, p = tRegSearch('k=v', '(\\\\w)=(x)?(\\\\w)') local m = v[0] "
         "local s = m:GetSubmatch(1) "
         "return m:GetNumSubmatches(), m:GetSubmatch(0):GetStr(), s:Matched(), s:GetPos(), s:GetLen(), "
         "m:GetSubmatch(2):GetPos(), t, p",
         "3,k,false,-1,-1,2,k=v,(\\w)=(x)?(\\w)"},
        // Outside the sub-match list: an empty match.
        {"local m = tRegSearch('ab', 'a')[0] local s = m:GetSubmatch(5) local t = m:GetSubmatch(-1) "
         "return m:Matched(), s:Matched(), s:GetPos(), s:GetStr(), t:Matched()",
         "true,false,-1,,false"},
        {"return tRegSearch('abc', '('):size(), tRegSearch('', 'x'):size(), tRegSearch('', '^$'):size()", "0,0,1"},
        {"local v = tRegSearch('Ab aB', 'ab', false) return v:size(), v[1]:GetPos()", "2,3"},
        {"local m = tRegSearch('x', 'x')[0] local t = m:Init(4, 2, 'zz') m:AddSubmatch(5, 1, 'z') "
         "return t, m:GetPos(), m:GetLen(), m:GetStr(), m:GetNumSubmatches(), m:GetSubmatch(0):GetPos()",
         "zz,4,2,zz,1,5"},
        {"return tcMatch.new", "nil"},
    });
}

// Ignoring case folds the letters of every script, and the classes know
// them: the same expressions as the library's own table, through Lua.
TEST(LuaRegex, CaseAndClassesKnowEveryScript)
{
    qtest::tcApiState state;
    // The number escapes are UTF-8 bytes. The match on the first word of 'noir' case has length 4,
    // so its accented letter is a word character and counts once despite its two bytes. For the
    // same reason '\bna\b' fails: the letter after "na" belongs to the word, and no boundary lies
    // between them.
    qtest::ExpectLuaCases(state.L, {
        {"return (tRegContains('das ist \\195\\188ber', '\\195\\156BER', false))", "true"},
        {"return (tRegContains('das ist \\195\\188ber', '\\195\\156BER'))", "false"},
        {"return (tRegContains('\\208\\180\\208\\190\\208\\188', '\\208\\148\\208\\158\\208\\156', "
         "false))",
         "true"},
        {"return (tRegMatch('\\206\\187\\206\\191\\206\\179\\206\\191\\207\\130', "
         "'\\206\\155\\206\\159\\206\\147\\206\\159\\206\\163', false))",
         "true"},
        {"return tRegSearch('caf\\195\\169 noir', '\\\\w+')[0]:GetLen()", "4"},
        {"return (tRegContains('na\\195\\175ve', '\\\\bna\\\\b'))", "false"},
        {"return (tRegContains('a na\\195\\175ve idea', '\\\\bna\\195\\175ve\\\\b'))", "true"},
        {"return (tRegReplaceW('un \\195\\137clair', '\\195\\169clair', 'x', false))", "un x"},
    });
}

TEST(LuaRegex, SearchShortcutsSetTheTextAndSwitches)
{
    qtest::tcApiState state;
    wxString sToday;
    int r = 0, w = 0, c = 0;
    // The expected date comes from the same function just before the cases run, so the test holds
    // no fixed date. Both calls must fall on the same day.
    tGetSearchShortcut(tSEARCH_SHORTCUT_TODAY, sToday, r, w, c);
    // The cases below cut the first 10 characters off a longer text and count on this length.
    ASSERT_EQ(sToday.length(), 10u);
    const std::string sExpectToday = sToday.ToStdString() + ",0,0,0";
    // A shortcut may set the text and some switches and leave the others as passed in: the
    // non-empty one turns 0,-1,1 into 1,-1,1. Number 28 and CLEAR_MAX change nothing at all. The
    // three-day text has 32 characters, which fits three dates of 10 with one character between
    // each. The expected texts built in place live until the call ends, so their pointers stay
    // valid.
    qtest::ExpectLuaCases(state.L, {
        {"return tGetSearchShortcut(tSEARCH_SHORTCUT_NON_EMPTY_FIELD, 'old', 0, -1, 1)", "^(.+)$,1,-1,1"},
        {"return tGetSearchShortcut(28, 'old', 0, -1, 1)", "old,0,-1,1"},
        {"return tGetSearchShortcut(tSEARCH_SHORTCUT_CLEAR_MAX, 'old', 5, 5, 5)", "old,5,5,5"},
        {"return tGetSearchShortcut(tSEARCH_SHORTCUT_STARTS_UPPERCASE, '', 0, 0, -1)", "^[A-Z],1,0,1"},
        {"return tGetSearchShortcut(tSEARCH_SHORTCUT_CLEAR_SETTINGS, 'x', 1, 1, 1)", ",-1,-1,-1"},
        {"return tGetSearchShortcut(tSEARCH_SHORTCUT_TODAY, 'x', 0, 0, 0)", sExpectToday.c_str()},
        {"local t = tGetSearchShortcut(tSEARCH_SHORTCUT_LAST_3_DAYS, '', 0, 0, 0) return #t, t:sub(1, 10)",
         ("32," + sToday.ToStdString()).c_str()},
        {"return (tGetSearchShortcut(tSEARCH_SHORTCUT_WORDS_2, '', 0, 0, 0))",
         "^([^ ;\",:]+)[ ;\",:]+([^ ;\",:]+)$"},
    });
}

TEST(LuaTextUtilities, EntitiesDistancesAndSoundex)
{
    qtest::tcApiState state;
    // Cost examples: turning 'ab' into an empty text at weight 2 per removed letter gives 4.
    // Replacing 'a' by 'b' at weight 5 gives 2, because one removal and one insertion at 1 each
    // are cheaper. With four weights a swap of neighbours costs 1, and an empty text gives the
    // plain length of the other whatever the weights. Soundex stops at a comma, so ',abc' has no
    // code. 'Tymczak' gives T520: c, z and k share a digit, which is not repeated even across the
    // vowel.
    qtest::ExpectLuaCases(state.L, {
        {"return tStrExpandNumericEntities('x&65;y')", "true,xAy"},
        {"return tStrExpandNumericEntities('plain')", "false,plain"},
        {"return tStrExpandNumericEntities('a&0;b')", "true,ab"},
        // The decimal pass leaves the hexadecimal and the '#' forms alone.
        {"return tStrExpandNumericEntities('&#x41;&#65;')", "false,&#x41;&#65;"},
        {"return tExpandNumericEntities(nil, nil)", "false"},
        {"return tGetAttrDefaultTypeString(13), tGetAttrDefaultTypeString(-1)", "?,?"},
        // Weighted distance with its defaults, then both texts again.
        {"return tLevenshteinDistance('kitten', 'sitting')", "3,kitten,sitting"},
        {"return (tLevenshteinDistance('abc', 'abc')), (tLevenshteinDistance('', 'abc'))", "0,3"},
        {"return (tLevenshteinDistance('ab', '', 2, 1, 1))", "4"},
        {"return (tLevenshteinDistance('a', 'b', 1, 1, 5))", "2"},
        // Characters, not bytes: Greek and CJK letters count one each.
        {"return (tLevenshteinDistance('\\206\\177\\206\\178\\206\\179', '\\206\\177\\206\\179'))", "1"},
        {"return (tLevenshteinDistance('\\230\\188\\162\\229\\173\\151', '\\230\\188\\162\\232\\170\\158'))", "1"},
        // The transposing form: the other length for an empty text.
        {"return (tLevenshteinDistance('', 'abcd', 5, 5, 5, 5)), (tLevenshteinDistance('xyz', '', 9, 9, 9, 9))",
         "4,3"},
        {"return (tLevenshteinDistance('abcd', 'abdc', 1, 1, 1, 1)), (tLevenshteinDistance('same', 'same', 1, 1, 1, 1))",
         "1,0"},
        {"return (tLevenshteinDistance('\\206\\177\\206\\178', '\\206\\177\\206\\179', 1, 1, 1, 1))", "1"},
        {"return tSoundex('')", ","},
        {"return tSoundex('Robert')", "R163,Robert"},
        {"return (tSoundex('Rupert')), (tSoundex('a'))", "R163,A000"},
        {"return (tSoundex(',abc')), (tSoundex('Tymczak')), (tSoundex('Lee, Ann'))", ",T520,L000"},
    });
}

TEST(LuaTextUtilities, AttributeTextsAndReferencesOnANode)
{
    qtest::tcApiState state;
    qtest::tcExportFixture fx;
    tcEntry* pApple = fx.Find(fx.pSection1, L"apple");
    // Must stop the test here, since the entry is given to Lua and used directly further down.
    ASSERT_NE(pApple, nullptr);
    // Setting a global takes the value off the Lua stack, so each push is followed by its own
    // lua_setglobal. The type name decides which methods Lua finds on the object.
    tLuaPushUserType(state.L, pApple, "tcEntry");
    lua_setglobal(state.L, "apple");
    tLuaPushUserType(state.L, fx.pLemma, "tcAttribute");
    lua_setglobal(state.L, "lemma");
    // The name is read from the attribute, so the test does not depend on what the fixture calls
    // it.
    lua_pushstring(state.L, tToUTF8(fx.pLemma->GetName()).c_str());
    lua_setglobal(state.L, "lemmaName");
    // The brackets make an empty result visible. The last case returns false because "apple" holds
    // no reference to expand.
    qtest::ExpectLuaCases(state.L, {
        {"return tGetAttributeAsStringByName(apple, lemmaName)", "apple"},
        {"return '[' .. tGetAttributeAsStringByName(apple, 'NoSuchAttribute') .. ']'", "[]"},
        {"return tExpandNumericEntities(apple, lemma)", "false"},
    });
    // Changed from C++ after the globals were set; the next chunk sees the new text through the
    // same object. Unlike the plain text function, the form for a node also expands hexadecimal
    // references: &65; becomes A and &#x42; becomes B.
    pApple->SetAttributeS(fx.pLemma, L"x&65;&#x42;");
    qtest::ExpectLuaCases(state.L, {
        {"return tExpandNumericEntities(apple, lemma), tGetAttributeAsStringByName(apple, lemmaName)", "true,xAB"},
    });
    // Read from C++ to show that the expanded text was stored in the entry.
    EXPECT_STREQ(pApple->GetAttributeS(fx.pLemma), L"xAB");
}

TEST(LuaTextUtilities, SeededFakeTextAndClampedCounts)
{
    qtest::tcApiState state;
    // The same seed gives the same text.
    const qtest::tsLuaOutcome a = qtest::RunLua(state.L, "math.randomseed(1) return 1");
    (void)a;
    // The generators draw on the C library's random numbers, so the seed is set there, and again
    // before the second call, because the first has moved the sequence on.
    std::srand(77);
    const std::string s1 = qtest::RunLua(state.L, "return tGenFakeSentence(2, 6, true)").Text();
    std::srand(77);
    const std::string s2 = qtest::RunLua(state.L, "return tGenFakeSentence(2, 6, true)").Text();
    EXPECT_EQ(s1, s2);
    // A fixed seed makes the loops below draw the same words on each run with the same C library,
    // so a failure can be repeated.
    std::srand(5);
    // The loops return the first word that breaks the rule, which puts it into the failure
    // message. The length operator counts bytes, so 2 to 10 means one to five letters of two
    // bytes. A maximum below the minimum is raised to it: (3, 1) gives 3 words and (4, 0) gives 4,
    // while negative counts give none. The sort test has no result to compare; returning 1 shows
    // that both calls came back.
    qtest::ExpectLuaCases(state.L, {
        // Script codes choose the letters.
        {"for i = 1, 50 do local w = tGenFakeWord('he') "
         "if w:find('[A-Za-z]') or #w < 2 or #w > 10 then return 'bad ' .. w end end return 'ok'",
         "ok"},
        {"for i = 1, 50 do local w = tGenFakeWord('el-GR') "
         "if w:find('[A-Za-z]') or not w:find('^[\\206\\207]') then return 'bad ' .. w end end return 'ok'",
         "ok"},
        {"for i = 1, 50 do local w = tGenFakeWord() if not w:find('^[a-z]+$') then return 'bad ' .. w end end "
         "return 'ok'",
         "ok"},
        {"local s = tGenFakeSentence(3, 3, true) local n = 0 for _ in s:gmatch('%S+') do n = n + 1 end "
         "return n, s:sub(1, 1):match('%u') ~= nil",
         "3,true"},
        {"return '[' .. tGenFakeSentence(0, 0, false) .. ']'", "[]"},
        // Arguments outside what the generators take: the nearest sound value.
        {"local s = tGenFakeSentence(3, 1, false) local n = 0 for _ in s:gmatch('%S+') do n = n + 1 end return n",
         "3"},
        {"return '[' .. tGenFakeSentence(-5, -2, false) .. ']'", "[]"},
        {"local s = tGenFakeSentenceRandomLanguage(4, 0, false) local n = 0 for _ in s:gmatch('%S+') do n = n + 1 end "
         "return n",
         "4"},
        {"local s = tGenSurrogatePairTestString() return s:find('surrogate pairs', 1, true) ~= nil, "
         "s:find('[\\240-\\244]') ~= nil",
         "true,true"},
        {"tSortFuzzTest(nil, -1, false) tSortFuzzTest(nil, 10, true) return 1", "1"},
    });
    const std::string sDir = qtest::MakeTempDir("luafakefile");
    lua_pushstring(state.L, sDir.c_str());
    lua_setglobal(state.L, "dir");
    // The last case names a folder that does not exist: the call must answer false, not raise an
    // error, and the path comes back as the second value.
    qtest::ExpectLuaCases(state.L, {
        {"return (tCreateFakeRandomFile(dir .. '/zero.txt', true, 0))", "true"},
        {"return (tCreateFakeRandomFile(dir .. '/neg.txt', false, -1))", "true"},
        {"return tCreateFakeRandomFile(dir .. '/no/such/f.txt')", ("false," + sDir + "/no/such/f.txt").c_str()},
    });
    // maxLines 0 and -1 act as 1: a file without lines.
    for (const char* sName : {"/zero.txt", "/neg.txt"})
    {
        const std::string s = qtest::ReadFile(sDir + sName);
        // Either nothing at all or only the three bytes of a UTF-8 byte order mark may be in the
        // file.
        EXPECT_TRUE(s.empty() || s == "\xef\xbb\xbf") << sName << ": " << s.size() << " bytes";
    }
    std::srand(11);
    // Stops the test if the file could not be made, since its presence on disk is checked next.
    ASSERT_EQ(qtest::RunLua(state.L, "return (tCreateFakeRandomFile(dir .. '/many.txt', true, 40))").Text(), "true");
    struct stat st;
    ASSERT_EQ(stat((sDir + "/many.txt").c_str(), &st), 0);
}
