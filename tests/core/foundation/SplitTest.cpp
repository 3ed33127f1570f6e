#include "foundation/vkPrompt.h"
#include "foundation/vkStrSplit.h"

#include <gtest/gtest.h>
#include <wx/arrstr.h>

#include <string>
#include <vector>

using tFields = std::vector<std::wstring>;

namespace
{
tFields tTok(const wchar_t* sText, const wchar_t* sSep, const wchar_t* sQuote)
{
    tFields a;
    tStrTokW(sText, a, sSep, sQuote);
    return a;
}

tFields tFromWx(const wxArrayString& a)
{
    tFields v;
    for (const auto& s : a)
        v.push_back(s.ToStdWstring());
    return v;
}
}

TEST(Split, TokeniserKeepsEmptyFieldsAndHandlesQuotes)
{
    struct
    {
        const wchar_t* sText;
        const wchar_t* sSep;
        const wchar_t* sQuote;
        tFields aWant;
    } aCases[] = {
        {L"a,,b,", L",", nullptr, {L"a", L"", L"b", L""}},
        {L"\"a\",\"b,c\",d", L",", L"\"", {L"a", L"b,c", L"d"}},
        {L"\"x\"\"y\"", L",", L"\"", {L"x\"y"}},
        {L"\"\"", L",", L"\"", {L""}},
        {L"a::b", L"::", nullptr, {L"a", L"b"}},
        {L"a,b", nullptr, nullptr, {L"a,b"}},
        {L"a,b", L"", L"", {L"a,b"}},
        {L" a , b ", L",", nullptr, {L" a ", L" b "}},
        {L"\"open,rest", L",", L"\"", {L"\"open,rest"}},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tTok(c.sText, c.sSep, c.sQuote), c.aWant) << c.sText;
    EXPECT_TRUE(tTok(L"", L",", nullptr).empty());
    EXPECT_TRUE(tTok(nullptr, L",", nullptr).empty());
}

TEST(Split, TokeniserAppendsAndItsWxFormMatches)
{
    tFields a = {L"keep"};
    tStrTokW(L"x,y", a, L",", nullptr);
    EXPECT_EQ(a, (tFields{L"keep", L"x", L"y"}));

    wxArrayString w;
    w.Add(L"\"old\"");
    tStrTok(L"\"a\",\"b,c\",d", w, L",", L"\"");
    // Quote clean-up reaches elements that were there before the call.
    EXPECT_EQ(tFromWx(w), (tFields{L"old", L"a", L"b,c", L"d"}));
}

TEST(Split, FastSplittersKeepTrailingEmptyField)
{
    tFields a;
    tcStrTok::StrTokFast(L"a;b;", a, L';');
    EXPECT_EQ(a, (tFields{L"a", L"b", L""}));
    a.clear();
    tcStrTok::StrTokFast(L"", a, L';');
    EXPECT_TRUE(a.empty());
    tcStrTok::StrTokFast(nullptr, a, L';');
    EXPECT_TRUE(a.empty());

    std::vector<std::string> n;
    tcStrTok::StrTokFast8(";x", n, ';');
    EXPECT_EQ(n, (std::vector<std::string>{"", "x"}));

    wxArrayString w;
    tcStrTok::StrTokFastWX(L"p|\"q|r\"", w, L'|');
    EXPECT_EQ(tFromWx(w), (tFields{L"p", L"\"q", L"r\""}));
}

TEST(Split, SmartSplitKeepsBracketsAndQuotesWhole)
{
    const std::vector<std::wstring> aComma = {L","};
    struct
    {
        std::wstring sText;
        bool bBrackets, bQuotes;
        tFields aWant;
    } aCases[] = {
        {L"a,b(c,d),e", true, false, {L"a", L"b(c,d)", L"e"}},
        {L"a,b(c,d),e", false, false, {L"a", L"b(c", L"d)", L"e"}},
        {L"a,,", false, false, {L"a", L""}},
        {L"\"x,y\",z", false, true, {L"\"x,y\"", L"z"}},
        {L"\"x,y\",z", false, false, {L"\"x", L"y\"", L"z"}},
        // A closing bracket first makes the depth negative: nothing splits.
        {L")a,b", true, false, {L")a,b"}},
        {L"", true, true, {}},
    };
    for (const auto& c : aCases)
    {
        tFields a;
        tSmartSplit(c.sText, a, aComma, c.bBrackets, c.bQuotes);
        EXPECT_EQ(a, c.aWant) << c.sText;
    }
}

TEST(Split, SmartSplitSeveralSeparatorsPairsAndEmptySeparator)
{
    tFields a;
    tSmartSplit(L"a; b|c", a, {L"; ", L"|"}, true, true);
    EXPECT_EQ(a, (tFields{L"a", L"b", L"c"}));

    std::vector<std::pair<std::wstring, std::wstring>> aPairs = {{L"[[", L"]]"}};
    a.clear();
    tSmartSplit(L"x,[[y,\"z]],w", a, {L","}, true, true, &aPairs);
    // Pair strings match inside quotes too.
    EXPECT_EQ(a, (tFields{L"x", L"[[y,\"z]],w"}));

    // An empty separator is ignored rather than matching without advancing.
    a.clear();
    tSmartSplit(L"a,b", a, {L"", L","}, false, false);
    EXPECT_EQ(a, (tFields{L"a", L"b"}));
}

TEST(SplitDeathTest, SmartSplitWithAnEmptyPairStringEndsTheProcess)
{
    std::vector<std::pair<std::wstring, std::wstring>> aPairs = {{L"", L">"}};
    tFields a;
    EXPECT_EXIT(
        {
            tPromptSetNoUserInteraction(true);
            tSmartSplit(L"a", a, {L","}, true, true, &aPairs);
        },
        ::testing::ExitedWithCode(255), "");
}

TEST(Split, AttributeListItems)
{
    wxArrayString w;
    StrHelper_SplitAttrList(L"a  \"b c\" d", w);
    EXPECT_EQ(tFromWx(w), (tFields{L"a", L"\"b c\"", L"d"}));
    w.clear();
    StrHelper_SplitAttrList(L"  x\ty  ", w);
    EXPECT_EQ(tFromWx(w), (tFields{L"x\ty"}));
    w.clear();
    StrHelper_SplitAttrList(nullptr, w);
    StrHelper_SplitAttrList(L"", w);
    EXPECT_TRUE(w.empty());
}
