// The text globals of the scripting API: character classes, surrogates,
// dates, CSV quoting, escaping and case; the current-object variables; GUIDs
// in both text forms; sort-method files; media types.

#include "vkEnglishCatalogue.h"
#include "vkLuaRun.h"
#include "vkTestSupport.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkWebSearch.h"
#include "foundation/vkTextConvert.h"
#include "model/vkSortMethod.h"
#include "languages/vkSortRegistry.h"
#include "lua/vkLuaAPI.h"
#include "lua/vkLuaOwnership.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace
{
// Makes a C++ object reachable by name from the snippets. The callers pass the addresses of locals
// declared after the state, so each object is destroyed before lua_close runs. Lua must therefore
// not be the one to delete it, and no snippet may use the global once the object has gone.
void tPutObjectGlobal(lua_State* L, const char* sName, void* p, const char* sType)
{
    tLuaPushUserType(L, p, sType);
    // lua_setglobal pops the userdata that was just pushed, so the stack ends at the height it had
    // on entry.
    lua_setglobal(L, sName);
}
}

// Each snippet runs as a chunk of its own and its results are joined by commas. Lua cuts every
// call in a return list except the last to one value, so several calls can share one snippet, and
// any extra result shows only for the final call.
TEST(LuaTextGlobals, CharacterClassesAndSurrogates)
{
    qtest::tcApiState state;
    // The pair 0xD840, 0xDC00 gives 0x10000 + 0x40 * 0x400 + 0 = 0x20000. Text positions count
    // from 0, so position 1 of 'abc' is b, 98. The doubled backslashes leave decimal escapes for
    // Lua to read: \195\169 are the two UTF-8 bytes of é, which come back as the single character
    // 233.
    qtest::ExpectLuaCases(state.L, {
        {"return tIsWhitespace(28), tIsWhitespace(160), tIsWhitespace(9), tIsWhitespace(14)", "true,false,true,false"},
        {"return tIsNonLetter(0), tIsNonLetter(65), tIsNonLetter(0x60C), tIsNonLetter(32)", "true,false,true,true"},
        {"return tIsPunctuation(35), tIsPunctuation(42), tIsPunctuation(47), tIsPunctuation(96), "
         "tIsPunctuation(0x60C), tIsPunctuation(40)",
         "false,true,true,true,true,false"},
        {"return tIsBracket(40), tIsBracket(62), tIsBracket(93), tIsBracket(125), tIsBracket(34)",
         "true,true,true,true,false"},
        {"return tIsSurrogateHi(0xD800), tIsSurrogateHi(0xDC00), tIsSurrogateLo(0xDFFF), tIsSurrogateLo(0xE000)",
         "true,false,true,false"},
        {"return string.format('%X', tSurrogatePairToChar(0xD840, 0xDC00))", "20000"},
        {"return tUTF16StringCharToUTF32('abc', 1), tUTF16StringCharToUTF32('\\195\\169', 0)", "98,233"},
        // Outside the text: 0, never a read past its end.
        {"return tUTF16StringCharToUTF32('abc', 3), tUTF16StringCharToUTF32('abc', 500000), "
         "tUTF16StringCharToUTF32('abc', -1), tUTF16StringCharToUTF32('', 0)",
         "0,0,0,0"},
        {"return tUTF32CharToString(0x20AC), tUTF32ToStr(nil)", "\xe2\x82\xac,"},
        {"return tIsSurrogatePair('ab'), tIsSurrogatePair('')", "false,false"},
    });
}

// Many of these functions give the converted text first and the text they were passed second. A
// snippet that wraps the call in parentheses keeps only the first value, while a bare call as the
// last expression shows both.
TEST(LuaTextGlobals, CsvMarkupEscapingAndCase)
{
    qtest::tcApiState state;
    tcDocument doc;
    // With this global the XML cases can run once with a document and once with nil in its place.
    tPutObjectGlobal(state.L, "doc", &doc, "tcDocument");
    // In the markup case %b is dropped, %% becomes one percent sign, and both the unknown %x and
    // the lone % at the end stay as they are. In a run of blanks the second becomes &nbsp;, while
    // a single blank is kept. The PCDATA form leaves tags alone but escapes every ampersand, so
    // &amp; turns into &amp;amp;. For case, tMakeLower leaves Ä unchanged although tToLower(0xC4)
    // gives 228, which is ä; that is the difference between the two tables.
    qtest::ExpectLuaCases(state.L, {
        // CSV quoting: result, then the text again.
        {"return tEscapeCSVString('say \"hi\"')", "\"say \"\"hi\"\"\",say \"hi\""},
        {"return tEscapeCSVString('a,b')", "\"a,b\",a,b"},
        {"return tEscapeCSVString('plain')", "plain,plain"},
        {"return (tUnEscapeCSVString('\"a \"\"b\"\"\"'))", "\"a \"b\"\""},
        // Inline markup.
        {"return tStripMarkup('%bbold%b and 100%% and %x and end%')", "bold and 100% and %x and end%"},
        // HTML escaping, wide and byte forms.
        {"return tEscapeHTMLChars('a  b'), tEscapeHTMLChars('a b'), tEscapeHTMLChars('<&>')",
         "a &nbsp;b,a b,&lt;&amp;&gt;"},
        {"return tEscapeHTMLChars8('\\195\\169<')", "\xc3\xa9&lt;"},
        // Without a document quotes and brackets go, and an ampersand that
        // starts no reference is escaped so that the text stays XML.
        {"return tEscapeXMLCharacters(nil, '<a href=\"x\">&it\\'s &#x41;')",
         "&lt;a href=&quot;x&quot;&gt;&amp;it&apos;s &#x41;"},
        {"return tEscapeXMLCharacters_PCDATA(nil, 'a & <b> &amp;')", "a &amp; <b> &amp;amp;"},
        {"return tUnescapeXMLCharacters(nil, '&lt;&#x41;&amp;&foo;')", "<A&&foo;"},
        {"return tUnescapeXMLCharacters(doc, '&quot;&apos;&gt;')", "\"'>"},
        {"return tEscapeXMLCharacters(doc, 'a & b &#x41;')", "a &amp; b &#x41;"},
        {"return tExpandEntities(nil, 'x&#x42;y'), tExpandEntities(nil, '')", "x&#x42;y,"},
        {"return tEscapeHTMLCharacters(nil, '\\194\\171x\\195\\151')", "&laquo;x&times;"},
        {"return tUnescapeHTMLCharacters(nil, '&laquo;&lt;')", "\xc2\xab<"},
        // The one result is the changed name.
        {"return tMakeValidXMLName('a b/c')", "a.b.c"},
        // The whole-text and single-character tables differ.
        {"return tMakeLower('AÄÉŠ')", "a\xc3\x84\xc3\xa9\xc5\xa1,A\xc3\x84\xc3\x89\xc5\xa0"},
        {"return tToLower(0xC4), tToUpper(0x1E13), tToLower(0xC7)", "228,7698,199"},
        {"return tStrToUpper('é!')", "\xc3\x89!,\xc3\xa9!"},
        {"return tMakeUpper('ß')", "\xc3\x9f,\xc3\x9f"},
        {"return tStripDiacritics('éü')", "eu,\xc3\xa9\xc3\xbc"},
        {"return tStripDiacriticsInPlace('ñ'), tStripDiacritic(0xE9)", "n,101"},
        // A blank is %20, é its two UTF-8 bytes.
        {"return tGetURLFromFilename('/a b/\\195\\169')", "/a%20b/%C3%A9"},
        {"return tCommafyInt(nil)", "error: error in function 'tCommafyInt'."},
        {"return tWebSearch('')", "false,"},
    });
}

// Four names are checked but only the two reserved ones may raise a message, so the test counts
// the prompts as well as the results. The name 'dtds' shows that containing a reserved name is not
// enough.
TEST(LuaTextGlobals, ReservedNamesAreReportedInAMessageBox)
{
    qtest::tcApiState state;
    // The assertions at the end look for English words in the message, so the catalogue has to be
    // loaded before the first prompt.
    qtest::LoadEnglishCatalogueOnce();
    int nShown = 0;
    std::wstring sShown, sTitle;
    // The answerer takes the place of the dialog: it records the text and caption and answers with
    // the default button, so the run does not wait for a user. It captures locals by reference and
    // must be removed before they go out of scope.
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring& sCaption, long, int nDefault) {
        ++nShown;
        sShown = sText;
        sTitle = sCaption;
        return nDefault;
    });
    qtest::ExpectLuaCases(state.L, {
        {"return tCheckReservedXMLName('DTD'), tCheckReservedXMLName('xRefType')", "true,true"},
        {"return tCheckReservedXMLName('Lemma'), tCheckReservedXMLName('dtds')", "false,false"},
    });
    // Removed before the assertions, while the captured variables still exist, so that no later
    // prompt calls into this test's locals.
    tPromptSetAnswerer(nullptr);
    EXPECT_EQ(nShown, 2);
    EXPECT_EQ(sTitle, L"Error");
    EXPECT_NE(sShown.find(L"reserved"), std::wstring::npos);
}

// tStrToDateTime returns the date and then the text again. The inner parentheses in the nested
// calls drop that text, so tDateTimeToStr receives the date alone. The first case uses 29 February
// of a leap year, a day that a wrong calendar calculation would move. A nil date is a script
// error, unlike an invalid date, which has an empty text.
TEST(LuaTextGlobals, DatesReadAndWriteTheOneTextForm)
{
    qtest::tcApiState state;
    qtest::ExpectLuaCases(state.L, {
        {"local d = tStrToDateTime('2024-02-29 23:59:58') return tDateTimeToStr(d)", "2024-02-29 23:59:58"},
        {"local d, s = tStrToDateTime('1999-12-31 00:00:00') return s, tDateTimeToStr(d)",
         "1999-12-31 00:00:00,1999-12-31 00:00:00"},
        // Empty and other forms give the invalid date, whose text is empty.
        {"return tDateTimeToStr((tStrToDateTime('')))", ""},
        {"return tDateTimeToStr((tStrToDateTime('31/12/1999')))", ""},
        {"return tDateTimeToStr(nil)", "error: error in function 'tDateTimeToStr'."},
    });
}

// The variables start as nil, accept an object of a fitting type and refuse a plain number with an
// error. The cases run in order on one state, so each sees what the earlier ones assigned.
TEST(LuaTextGlobals, CurrentObjectVariables)
{
    qtest::tcApiState state;
    tcEntry entry;
    tPutObjectGlobal(state.L, "entry", &entry, "tcEntry");
    // The last case puts gCurrentNode back to nil, so the variable no longer refers to the local
    // entry when the test ends.
    qtest::ExpectLuaCases(state.L, {
        {"return gCurrentNode, gCurrentSortCmp1, gCurrentSortSection", "nil,nil,nil"},
        {"gCurrentNode = entry return gCurrentNode == entry", "true"},
        {"gCurrentSortCmp2 = 3", "error: invalid type in variable assignment."},
        {"gCurrentNode = nil return gCurrentNode", "nil"},
    });
}

// tStringToGUID has two call forms, told apart by the first argument: a text makes a new GUID,
// while a GUID followed by a text is overwritten in place. A table fits neither form and is an
// error.
TEST(LuaTextGlobals, GuidChainReadsBothFormsAndRejectsBadText)
{
    qtest::tcApiState state;
    // The bad texts fail in different ways: '12' is too short, while 32 times G has the right
    // length but no hex digits. A failed conversion into an existing GUID clears it rather than
    // keeping the old value. In the creation case a is a text taken before the second
    // tCreateGUID(g), so it still holds the first identifier when g changes.
    qtest::ExpectLuaCases(state.L, {
        // One text: a new GUID and the text again.
        {"local g, s = tStringToGUID('00112233445566778899AABBCCDDEEFF') return tGUIDToString(g), s",
         "00112233445566778899AABBCCDDEEFF,00112233445566778899AABBCCDDEEFF"},
        {"return tGUIDToString2((tStringToGUID('00112233445566778899AABBCCDDEEFF')))",
         "{00112233-4455-6677-8899-AABBCCDDEEFF}"},
        // The braced form reads back into the same GUID.
        {"local g = tStringToGUID('{00112233-4455-6677-8899-AABBCCDDEEFF}') return tGUIDToString(g)",
         "00112233445566778899AABBCCDDEEFF"},
        // A GUID and a text: only the text comes back; the GUID changed.
        {"local g = tStringToGUID('00000000000000000000000000000000') "
         "local r = {tStringToGUID(g, '0123456789ABCDEF0123456789ABCDEF')} return #r, r[1], tGUIDToString(g)",
         "1,0123456789ABCDEF0123456789ABCDEF,0123456789ABCDEF0123456789ABCDEF"},
        // Bad text: the zero GUID, nothing read past the text.
        {"return tGUIDToString((tStringToGUID('12')))", "00000000000000000000000000000000"},
        {"return tGUIDToString((tStringToGUID('')))", "00000000000000000000000000000000"},
        {"return tGUIDToString((tStringToGUID(string.rep('G', 32))))", "00000000000000000000000000000000"},
        {"local g = tStringToGUID('00112233445566778899AABBCCDDEEFF') tStringToGUID(g, 'nonsense') "
         "return tGUIDToString(g)",
         "00000000000000000000000000000000"},
        // Creation: two different identifiers, and the round trip.
        {"local g = tStringToGUID('') tCreateGUID(g) local a = tGUIDToString(g) tCreateGUID(g) "
         "return a ~= tGUIDToString(g), #a, tGUIDToString((tStringToGUID(tGUIDToString2(g)))) == tGUIDToString(g)",
         "true,32,true"},
        {"return tCreateGUID((tStringToGUID('')))", "true"},
        {"return tGUIDToString(nil)", "error: error in function 'tGUIDToString'."},
        {"return tStringToGUID({}, 'x')", "error: error in function 'tStringToGUID'."},
    });
}

// The lookup ignores case, and an extension or file name without a known type gives
// application/unknown. The input comes back as the second result, which is why the first snippet
// ends in "image/png,png"; the comparison before it uses one value from each call.
TEST(LuaTextGlobals, MimeTypesByExtension)
{
    qtest::tcApiState state;
    qtest::ExpectLuaCases(state.L, {
        {"return tGetMIMETypeFromExtension('PNG') == tGetMIMETypeFromExtension('png'), "
         "tGetMIMETypeFromExtension('png')",
         "true,image/png,png"},
        {"return tGetMIMETypeFromExtension('')", "application/unknown,"},
        {"return tGetMIMEType('/x/a.HTML')", "text/html,/x/a.HTML"},
        {"return (tGetMIMEType('noext'))", "application/unknown"},
    });
}

// Saves a method through the API, loads it back into a document, then feeds damaged copies of the
// same file to the loader. A load that fails must give nil and leave the document's list of
// methods as it was.
TEST(LuaTextGlobals, SortMethodFilesRoundTripAndBadFilesGiveNil)
{
    qtest::tcApiState state;
    const std::string sDir = qtest::MakeTempDir("luasortfile");
    tcSortMethod method;
    method.Init(tSortGUIDFromHex(g_sSortGUIDTable));
    method.SetName(L"Ordre \u00e9");
    tcDocument doc;
    tPutObjectGlobal(state.L, "method", &method, "tcSortMethod");
    tPutObjectGlobal(state.L, "doc", &doc, "tcDocument");
    // The directory is passed as a global string, so that the snippets can build their paths
    // without the path being quoted inside Lua source.
    lua_pushstring(state.L, sDir.c_str());
    lua_setglobal(state.L, "dir");

    // The expected texts built with std::string are temporaries, and tsLuaCase holds only their
    // pointers. They live until the end of this whole statement, which covers the call; moved into
    // a separate vector first, the pointers would dangle.
    qtest::ExpectLuaCases(state.L, {
        {"return tSaveSortPlugin(dir .. '/a.wqsort', method)", std::string("true," + sDir + "/a.wqsort").c_str()},
        {"local m, p = tLoadSortPlugin(dir .. '/a.wqsort', doc) return m ~= nil, p == dir .. '/a.wqsort'",
         "true,true"},
        {"local m, p = tLoadSortPlugin(dir .. '/a.wqsort', nil) return m == nil, p == dir .. '/a.wqsort'",
         "true,true"},
        {"return tLoadSortPlugin(dir .. '/missing.wqsort', doc) == nil", "true"},
        {"return tSaveSortPlugin(dir .. '/no/such/dir.wqsort', method)",
         std::string("false," + sDir + "/no/such/dir.wqsort").c_str()},
    });
    // Of the loads above only the one with both a good file and a document adds a method. The
    // check is an ASSERT because the next line reads method 0.
    ASSERT_EQ(doc.GetNumSortMethods(), 1);
    EXPECT_STREQ(doc.GetSortMethod(0)->GetName(), L"Ordre \u00e9");

    // Truncations at every length and counts that claim more than the file
    // holds load nothing.
    const std::string sGood = qtest::ReadFile(sDir + "/a.wqsort");
    // The edits below write to bytes 4 and 24 to 27 and the fixed cuts go up to 30, so the good
    // file must be longer than that for them to be in range and to be real truncations.
    ASSERT_GT(sGood.size(), 32u);
    // Overwrites one file for every attempt and returns "true" only if the load gave nil. A script
    // error gives a text starting with "error: ", so it fails the comparison too.
    auto tryLoad = [&](const std::string& sBytes) {
        qtest::WriteFile(sDir + "/bad.wqsort", sBytes);
        return qtest::RunLua(state.L, "return tLoadSortPlugin(dir .. '/bad.wqsort', doc) == nil").Text();
    };
    // The cuts fall on and around the field boundaries: 24 ends just before the four-byte name
    // count, 27 leaves that count one byte short, and 30 ends after it. The last one drops only
    // the final byte.
    for (size_t n : {size_t(0), size_t(7), size_t(8), size_t(20), size_t(24), size_t(27), size_t(30),
                     sGood.size() - 1})
        EXPECT_EQ(tryLoad(sGood.substr(0, n)), "true") << "truncated to " << n;
    // The four bytes FF FF FF 7F, lowest first, are 0x7FFFFFFF, or 2147483647, the largest signed
    // 32-bit count and far more than the file holds.
    std::string sHugeName = sGood;
    sHugeName[24] = '\xff';
    sHugeName[25] = '\xff';
    sHugeName[26] = '\xff';
    sHugeName[27] = '\x7f';
    EXPECT_EQ(tryLoad(sHugeName), "true");
    std::string sNegativeName = sGood;
    // Setting the top byte to 0x80 sets the sign bit, so the count is negative when read as a
    // signed number.
    sNegativeName[27] = '\x80';
    EXPECT_EQ(tryLoad(sNegativeName), "true");
    std::string sWrongVersion = sGood;
    // Only this byte differs from the good file, so the refusal can come from nothing else.
    sWrongVersion[4] = 2;
    EXPECT_EQ(tryLoad(sWrongVersion), "true");
    // Still the one method from the good load: no damaged file left a partly read method behind.
    EXPECT_EQ(doc.GetNumSortMethods(), 1);
}

// The list may hold further names; the test only requires that these are in it.
TEST(LuaTextGlobals, SystemReachingGlobalsAreListedForRestrictedRuns)
{
    std::set<std::string> names;
    // The array has no length of its own and ends at a null pointer.
    for (const char* const* p = tLuaSystemReachingGlobals(); *p; ++p)
        names.insert(*p);
    for (const char* s : {"tWebSearch", "tWebImageSearch", "tcFetch", "tLoadSortPlugin", "tSaveSortPlugin",
                          "tCreateFakeRandomFile"})
        EXPECT_EQ(names.count(s), 1u) << s;
}

TEST(LuaTextGlobals, WebSearchEncodesEveryShellCharacterAndOpensOneArgument)
{
    qtest::tcApiState state;
    // A program that writes the number of its arguments and their text to a file beside itself.
    // Its directory is needed to read the record, so the object must live until the wait is over.
    qtest::tcFakeProgram opener("xdg-open", "printf '%s|%s\\n' \"$#\" \"$*\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    tSetWebSearchHostA(L"search.example.org");
    // The second result is the query as it was passed, without the encoding that goes into the
    // address.
    qtest::ExpectLuaCases(state.L, {
        {"return tWebSearch('a\"b\\'c;d&e$f`g|h <i>')", "true,a\"b'c;d&e$f`g|h <i>"},
    });
    tSetWebSearchHostA(L"");
    std::string sRecord;
    // The opener runs as a separate process and may write after the snippet has returned. Waiting
    // for the final newline avoids comparing a half-written record.
    qtest::PumpUntil([&] {
        sRecord = qtest::ReadFile(opener.Dir() + "/opened.txt");
        return !sRecord.empty() && sRecord.back() == '\n';
    });
    // The leading 1 shows that the whole address arrived as one argument. Blanks become +, and the
    // other special characters become their hex codes, such as ; to %3B and | to %7C.
    EXPECT_EQ(sRecord, "1|https://search.example.org/search?q=a%22b%27c%3Bd%26e%24f%60g%7Ch+%3Ci%3E"
                       "&start=0&ie=utf-8&oe=utf-8\n");
}
