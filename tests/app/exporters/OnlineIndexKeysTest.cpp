/*
 * Pins down the search keys tGenerateOnlineIndexKeys makes from a text and the form
 * tNormaliseOnlineFullText gives to running text. The key tests go through Keys, which turns the
 * generated set into plain tuples, so a whole result can be compared with a literal. They vary the
 * options record, the stop words and the node or attribute the text belongs to. The normalisation
 * is checked on fixed examples and then against a slower chain of replacements on pseudo-random
 * strings.
 */
#include "exporters/OnlineIndexKeys.h"

#include "vkExportFixture.h"
#include "vkOnlineTestSupport.h"

#include "foundation/vkCase.h"
#include "foundation/vkRegEx.h"
#include "model/vkNode.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

using namespace qtest;

namespace
{
// (text, score, sub-node) of every key, in the set's order.
using tKeys = std::set<std::tuple<std::wstring, uint32_t, uint32_t>>;

tKeys Keys(const std::wstring& sText, bool bHeadword, const tsOnlinePublishingOptions& o = tsOnlinePublishingOptions(),
           const std::set<std::wstring>& aStop = {}, tcNode* pNode = nullptr, tcAttribute* pAttr = nullptr,
           tcNode* pEntry = nullptr)
{
    // The generator gets its own copy of the text and a set that starts empty. Title ID 3 is
    // arbitrary and has to come back in every key. The entry ID is not carried into the tuples, so
    // a test that cares about it must read the key set itself.
    tcOnlineIndexKeySet aSet;
    std::wstring s = sText;
    tGenerateOnlineIndexKeys(nullptr, pEntry, 3, pNode, pAttr, s, aSet, o, aStop, bHeadword);
    tKeys a;
    for (const tsOnlineIndexKey& k : aSet)
    {
        EXPECT_EQ(k.nTitleID, 3u);
        a.emplace(k.sKey, k.nScore, k.nSubNodeID);
    }
    return a;
}
}

TEST(OnlineIndexKeys, WorkedScoreExamples)
{
    tsOnlinePublishingOptions who;
    // On "World Health Organization (WHO)" the two groups give "World Health Organization" and
    // "WHO", each a key of its own with score 100.
    who.m_aHeadwordRegexSplitters = {L"^(.+?)\\s*\\((.+)\\)$"};
    tsOnlinePublishingOptions prefixes;
    // Each prefix is tried once, in list order. "to be happy" loses "to " and then "be ", leaving
    // "happy". In the reversed list "be " does not match at the start, so just "to " goes and "be
    // happy" is left.
    prefixes.m_aPrefixes = {L"to ", L"be "};
    tsOnlinePublishingOptions reversed;
    reversed.m_aPrefixes = {L"be ", L"to "};
    tsOnlinePublishingOptions noSpace;
    // Without its trailing space the prefix also cuts into a word: "tofu dish" becomes "fu dish".
    noSpace.m_aPrefixes = {L"to"};
    tsOnlinePublishingOptions wholeMatch;
    // On "cats" the first two groups give "cat" and "s"; the third takes no part in the match and
    // adds no key.
    wholeMatch.m_aHeadwordRegexSplitters = {L"^(cat)(s)?(x)?$"};

    // Builds forty words: "well-known" twelve times and 28 different fillers, w0x to w27x.
    std::wstring sForty;
    for (int i = 0; i < 12; ++i)
        sForty += L"well-known ";
    for (int i = 0; i < 28; ++i)
        sForty += L"w" + std::to_wstring(i) + L"x ";

    const struct
    {
        const char* sName;
        std::wstring sText;
        bool bHeadword;
        const tsOnlinePublishingOptions* pOptions;
        tKeys aExpected;
    } kCases[] = {
        {"empty headword", L"", true, nullptr, {}},
        {"markup only", L"%b%i%B", true, nullptr, {}},
        {"WHO",
         L"World Health Organization (WHO)",
         true,
         &who,
         {{L"World Health Organization (WHO)", 100, 0},
          {L"World Health Organization", 100, 0},
          {L"WHO", 100, 0},
          {L"world health organization", 100, 0},
          {L"world", 91, 0},
          {L"health", 91, 0},
          {L"organization", 91, 0},
          {L"world", 58, 0},
          {L"health", 58, 0},
          {L"organization", 58, 0}}},
        {"single word", L"Cat", true, nullptr, {{L"cat", 100, 0}, {L"cat", 58, 0}}},
        {"whole match adds only sub-matches", L"cats", true, &wholeMatch,
         {{L"cat", 100, 0}, {L"s", 100, 0}, {L"cats", 100, 0}, {L"cats", 58, 0}}},
        {"prefixes in order", L"to be happy", true, &prefixes,
         {{L"to be happy", 100, 0}, {L"to", 91, 0}, {L"be", 91, 0}, {L"happy", 91, 0}, {L"happy", 100, 0},
          {L"happy", 58, 0}}},
        {"prefixes reversed", L"to be happy", true, &reversed,
         {{L"to be happy", 100, 0}, {L"to", 91, 0}, {L"be", 91, 0}, {L"happy", 91, 0}, {L"be happy", 100, 0},
          {L"be", 58, 0}, {L"happy", 58, 0}}},
        {"prefix without its space", L"tofu dish", true, &noSpace,
         {{L"tofu dish", 100, 0}, {L"tofu", 92, 0}, {L"dish", 92, 0}, {L"fu dish", 100, 0}, {L"fu", 58, 0},
          {L"dish", 58, 0}}},
        {"plus and middle dot in a headword", L"ab+c\u00B7d", true, nullptr, {{L"abcd", 100, 0}, {L"abcd", 58, 0}}},
        {"plus in running text", L"salt+pepper", false, nullptr, {{L"salt", 58, 0}, {L"pepper", 58, 0}}},
        {"stray closing bracket", L"a) b c", true, nullptr, {{L"a) b c", 100, 0}, {L"a", 100, 0}, {L"a", 58, 0}}},
        {"twelve of forty", sForty, false, nullptr, {}},
    };
    for (const auto& c : kCases)
    {
        const tKeys a = Keys(c.sText, c.bHeadword, c.pOptions ? *c.pOptions : tsOnlinePublishingOptions());
        // This row's expected set is left empty because the fillers would swell it; three keys are
        // looked up instead, the hyphenated word and its two halves.
        if (std::string(c.sName) == "twelve of forty")
        {
            EXPECT_TRUE(a.count({L"well-known", 90, 0})) << c.sName;
            EXPECT_TRUE(a.count({L"well", 84, 0})) << c.sName;
            EXPECT_TRUE(a.count({L"known", 84, 0})) << c.sName;
            continue;
        }
        EXPECT_EQ(a, c.aExpected) << c.sName;
    }
}

TEST(OnlineIndexKeys, ThresholdKeepsWholeFormsAndDropsRareRunningWords)
{
    tsOnlinePublishingOptions o;
    // A limit of 60 drops the keys with 58 and keeps those with 92 and 100. A limit of 101 lies
    // above the full score and leaves nothing.
    o.m_nMinScorePercent = 60;
    EXPECT_EQ(Keys(L"red apple", true, o), (tKeys{{L"red apple", 100, 0}, {L"red", 92, 0}, {L"apple", 92, 0}}));
    o.m_nMinScorePercent = 101;
    EXPECT_TRUE(Keys(L"red apple", true, o).empty());
}

TEST(OnlineIndexKeys, StopWordsSkippedExceptInTheEntrysOwnLemmaSign)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(pApple, nullptr);
    // Empty fields are dropped, and quotes keep a comma inside one stop word, so the list yields
    // three words.
    const std::set<std::wstring> aStop = tGetOnlineStopWords(L"the,,\"a,b\",of");
    EXPECT_EQ(aStop, (std::set<std::wstring>{L"the", L"a,b", L"of"}));
    tsOnlinePublishingOptions o;
    // Running text: "the" is dropped.
    EXPECT_FALSE(Keys(L"the apple", false, o, aStop).count({L"the", 58, 0}));
    EXPECT_TRUE(Keys(L"the apple", false, o, aStop).count({L"apple", 58, 0}));
    // The entry's own LemmaSign keeps it, also in step 16.
    const tKeys aOwn = Keys(L"the apple", true, o, aStop, pApple, f.pLemma, pApple);
    EXPECT_TRUE(aOwn.count({L"the", 58, 0}));
    EXPECT_TRUE(aOwn.count({L"the", 92, 0}));
    // Another attribute of a headword text: step 10 keeps it, step 16 not.
    const tKeys aOther = Keys(L"the apple", true, o, aStop, pApple, f.pPOS, pApple);
    EXPECT_TRUE(aOther.count({L"the", 92, 0}));
    EXPECT_FALSE(aOther.count({L"the", 58, 0}));
    EXPECT_TRUE(tGetOnlineStopWords(L"").empty());
}

TEST(OnlineIndexKeys, SubNodeKeysCarryTheNodeAndWordKeysZero)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcNode* pSense = pApple->GetChild(0);
    ASSERT_NE(pSense, nullptr);
    tcOnlineIndexKeySet aSet;
    std::wstring s = L"green apple";
    tGenerateOnlineIndexKeys(&f.doc, pApple, 1, pSense, nullptr, s, aSet, tsOnlinePublishingOptions(), {}, true);
    for (const tsOnlineIndexKey& k : aSet)
    {
        EXPECT_EQ(k.nEntryID, pApple->GetID());
        // Of all keys, the whole form alone points at the sense; keys for "green" and "apple"
        // carry 0.
        EXPECT_EQ(k.nSubNodeID, k.sKey == L"green apple" ? pSense->GetID() : 0u) << Narrow(k.sKey);
    }
    // The loop above would pass on an empty set, so this check gives it its weight.
    EXPECT_FALSE(aSet.empty());
}

TEST(OnlineIndexKeys, ReplacementsApplyAfterTheWholeForms)
{
    tsOnlinePublishingOptions o;
    GetDefaultReplacements(o.m_aReplacements);
    EXPECT_EQ(Keys(L"Caf\u00E9 d'or", true, o),
              (tKeys{{L"caf\u00E9 d'or", 100, 0}, {L"caf\u00E9", 92, 0}, {L"d'or", 92, 0}, {L"cafe", 58, 0},
                     {L"dor", 58, 0}}));
}

TEST(OnlineFullText, NormalisationExamples)
{
    // Words shorter than four characters are filled up to four with underscores: "a" gives "a___",
    // "to" gives "to__", "pet" gives "pet_". An apostrophe splits, so "Dog's" becomes two words,
    // and digits disappear. Empty input gives a single space.
    const struct
    {
        std::wstring sIn;
        std::wstring sOut;
    } kCases[] = {
        {L"Dog's (n.) - a pet.", L" dog_ s___ n___ a___ pet_ "},
        {L"to be or not to be", L" to__ be__ or__ not_ to__ be__ "},
        {L"a b c d", L" a___ b___ c___ d___ "},
        {L"Caf\u00E9 2 x", L" caf\u00E9 x___ "},
        {L"long+words\u00B7joined, here", L" long wordsjoined here "},
        {L"", L" "},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(tNormaliseOnlineFullText(c.sIn), c.sOut) << Narrow(c.sIn);
}

namespace
{
// The normalisation written as the chain of replacements it is defined by.
std::wstring tNormaliseByReplacements(const std::wstring& sText)
{
    // The added spaces let the patterns below, which need a space on both sides, match the first
    // and last word too.
    std::wstring s = L" " + tStrToLower(sText) + L" ";
    auto all = [&](const std::wstring& a, const std::wstring& b)
    {
        // The search goes on behind the inserted text, so one pass does not replace again what it
        // has just made. " -- " therefore keeps one hyphen, which is later filled up to "-___".
        for (size_t i = s.find(a); i != std::wstring::npos; i = s.find(a, i + b.size()))
            s.replace(i, a.size(), b);
    };
    // The order counts: commas and full stops turn into spaces first, so a hyphen in front of one
    // is then followed by a space and goes as well. A hyphen inside a word stays.
    for (const wchar_t* c : {L"\r", L"\n", L",", L".", L"- ", L"+"})
        all(c, L" ");
    all(L"\u00B7", L"");
    for (wchar_t c : std::wstring(L"=*^/\";:&0123456789%#@'(){}[]|_"))
        all(std::wstring(1, c), L" ");
    // Neighbouring short words share a space, and a match uses it up. In " a b c d " the first run
    // fills up a and c, the second b and d.
    for (int nRun = 0; nRun < 2; ++nRun)
    {
        s = tRegReplaceW(s, L" ([^ ]) ", L" \\1___ ", true);
        s = tRegReplaceW(s, L" ([^ ][^ ]) ", L" \\1__ ", true);
        s = tRegReplaceW(s, L" ([^ ][^ ][^ ]) ", L" \\1_ ", true);
    }
    // One pass can leave pairs behind: three spaces become two, so it is repeated until none is
    // left.
    while (s.find(L"  ") != std::wstring::npos)
        all(L"  ", L" ");
    return s;
}
}

TEST(OnlineFullText, OnePassNormalisationMatchesTheReplacementChain)
{
    const std::wstring kAlphabet = L"ab c-d.e,f+g\u00B7h 1 x'y(z) -- \r\n\u00C9\u00E9=_";
    // The fixed seed and the plain remainder give the same 2000 strings on every platform; a
    // standard distribution could differ between libraries. Lengths run from 0 to 23, so empty
    // text is covered too.
    std::mt19937 random(7);
    for (int n = 0; n < 2000; ++n)
    {
        std::wstring s;
        const int nLength = static_cast<int>(random() % 24);
        for (int i = 0; i < nLength; ++i)
            s += kAlphabet[random() % kAlphabet.size()];
        ASSERT_EQ(tNormaliseOnlineFullText(s), tNormaliseByReplacements(s)) << Narrow(s);
    }
}
