#include "foundation/vkSearchShortcut.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <ctime>
#include <string>

namespace
{
// Local noon of a date, as the clock reading handed to the shortcuts.
std::time_t tAt(int nYear, int nMonth, int nDay)
{
    std::tm t{};
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

struct tsOut
{
    wxString sText = L"unchanged";
    int nRegEx = 0, nWholeWord = 0, nCase = 0;
};

tsOut tRun(int nKind, std::time_t tNow)
{
    tsOut o;
    tGetSearchShortcutAt(tNow, nKind, o.sText, o.nRegEx, o.nWholeWord, o.nCase);
    return o;
}

size_t tCount(const wxString& s, wchar_t c)
{
    size_t n = 0;
    for (wxUniChar u : s)
        if (u == c)
            ++n;
    return n;
}
} // namespace

TEST(SearchShortcut, DatesAreLocalNewestFirst)
{
    const std::time_t t = tAt(2024, 3, 1);
    const struct
    {
        int nKind;
        const wchar_t* sText;
        int nRegEx;
    } kCases[] = {
        {tSEARCH_SHORTCUT_TODAY, L"2024-03-01", 0},
        {tSEARCH_SHORTCUT_YESTERDAY, L"2024-02-29", 0},
        {tSEARCH_SHORTCUT_LAST_2_DAYS, L"2024-03-01|2024-02-29", 1},
        {tSEARCH_SHORTCUT_LAST_3_DAYS, L"2024-03-01|2024-02-29|2024-02-28", 1},
        {tSEARCH_SHORTCUT_THIS_MONTH_SO_FAR, L"2024-03", 0},
        {tSEARCH_SHORTCUT_LAST_MONTHS_2, L"2024-03|2024-02", 1},
        {tSEARCH_SHORTCUT_LAST_MONTHS_3, L"2024-03|2024-02|2024-01", 1},
        {tSEARCH_SHORTCUT_LAST_MONTH, L"2024-02", 1},
    };
    for (const auto& k : kCases)
    {
        tsOut o = tRun(k.nKind, t);
        EXPECT_EQ(o.sText, wxString(k.sText)) << k.nKind;
        EXPECT_EQ(o.nRegEx, k.nRegEx) << k.nKind;
        EXPECT_EQ(o.nWholeWord, 0) << k.nKind;
        EXPECT_EQ(o.nCase, 0) << k.nKind;
    }
}

TEST(SearchShortcut, DayRangesHaveTheirLength)
{
    const std::time_t t = tAt(2024, 1, 5);
    const struct
    {
        int nKind;
        size_t nDays;
        const wchar_t* sLast;
    } kCases[] = {
        {tSEARCH_SHORTCUT_LAST_7_DAYS, 7, L"2023-12-30"},
        {tSEARCH_SHORTCUT_LAST_10_DAYS, 10, L"2023-12-27"},
        {tSEARCH_SHORTCUT_LAST_14_DAYS, 14, L"2023-12-23"},
        {tSEARCH_SHORTCUT_LAST_30_DAYS, 30, L"2023-12-07"},
    };
    for (const auto& k : kCases)
    {
        tsOut o = tRun(k.nKind, t);
        EXPECT_EQ(tCount(o.sText, L'|'), k.nDays - 1) << k.nKind;
        EXPECT_EQ(o.sText.length(), k.nDays * 10 + k.nDays - 1) << k.nKind;
        EXPECT_TRUE(o.sText.StartsWith(L"2024-01-05|2024-01-04|")) << k.nKind;
        EXPECT_TRUE(o.sText.EndsWith(wxString(L"|") + k.sLast)) << o.sText;
        EXPECT_EQ(o.nRegEx, 1);
    }
}

TEST(SearchShortcut, MonthsEndingEarlierAreClampedAndYearsRoll)
{
    EXPECT_EQ(tRun(tSEARCH_SHORTCUT_LAST_MONTHS_3, tAt(2023, 3, 31)).sText, wxString(L"2023-03|2023-02|2023-01"));
    EXPECT_EQ(tRun(tSEARCH_SHORTCUT_LAST_MONTH, tAt(2023, 3, 31)).sText, wxString(L"2023-02"));
    EXPECT_EQ(tRun(tSEARCH_SHORTCUT_LAST_MONTHS_3, tAt(2024, 1, 31)).sText, wxString(L"2024-01|2023-12|2023-11"));
    EXPECT_EQ(tRun(tSEARCH_SHORTCUT_YESTERDAY, tAt(2024, 1, 1)).sText, wxString(L"2023-12-31"));
}

TEST(SearchShortcut, PatternsTurnOnRegularExpressions)
{
    const std::time_t t = tAt(2024, 6, 15);
    const struct
    {
        int nKind;
        const wchar_t* sText;
        int nCase;
    } kCases[] = {
        {tSEARCH_SHORTCUT_EMPTY_FIELD, L"^$", 0},
        {tSEARCH_SHORTCUT_NON_EMPTY_FIELD, L"^(.+)$", 0},
        {tSEARCH_SHORTCUT_WORDS_MULTI, L"^([^ ;\",:]+[ ;\",:].+)$", 0},
        {tSEARCH_SHORTCUT_WORDS_1, L"^([^ ;\",:]+)$", 0},
        {tSEARCH_SHORTCUT_WORDS_2, L"^([^ ;\",:]+)[ ;\",:]+([^ ;\",:]+)$", 0},
        {tSEARCH_SHORTCUT_WORDS_3, L"^([^ ;\",:]+)[ ;\",:]+([^ ;\",:]+)[ ;\",:]+([^ ;\",:]+)$", 0},
        {tSEARCH_SHORTCUT_WORDS_4,
         L"^([^ ;\",:]+)[ ;\",:]+([^ ;\",:]+)[ ;\",:]+([^ ;\",:]+)[ ;\",:]+([^ ;\",:]+)$", 0},
        {tSEARCH_SHORTCUT_WORDS_5,
         L"^([^ ;\",:]+)[ ;\",:]+([^ ;\",:]+)[ ;\",:]+([^ ;\",:]+)[ ;\",:]+([^ ;\",:]+)[ ;\",:]+([^ ;\",:]+)$", 0},
        {tSEARCH_SHORTCUT_WORDS_2_OR_MORE, L"^([^ ;\",:]+[ ;\",:]+.+)$", 0},
        {tSEARCH_SHORTCUT_WORDS_3_OR_MORE, L"^([^ ;\",:]+[ ;\",:]+[^ ;\",:]+[ ;\",:]+.+)$", 0},
        {tSEARCH_SHORTCUT_STARTS_A, L"^[Aa]", 0},
        {tSEARCH_SHORTCUT_STARTS_UPPERCASE, L"^[A-Z]", 1},
        {tSEARCH_SHORTCUT_STARTS_LOWERCASE, L"^[a-z]", 1},
        {tSEARCH_SHORTCUT_ENDS_FULLSTOP, L"\\.$", 0},
        {tSEARCH_SHORTCUT_ENDS_NOT_FULLSTOP, L"[^\\.]$", 0},
    };
    for (const auto& k : kCases)
    {
        tsOut o = tRun(k.nKind, t);
        EXPECT_EQ(o.sText, wxString(k.sText)) << k.nKind;
        EXPECT_EQ(o.nRegEx, 1) << k.nKind;
        EXPECT_EQ(o.nWholeWord, 0) << k.nKind;
        EXPECT_EQ(o.nCase, k.nCase) << k.nKind;
    }
    EXPECT_EQ(tRun(tSEARCH_SHORTCUT_WORDS_1, t).sText.length(), 13u);
}

TEST(SearchShortcut, ClearingAndUnknownKinds)
{
    tsOut o = tRun(tSEARCH_SHORTCUT_CLEAR_SETTINGS, tAt(2024, 6, 15));
    EXPECT_TRUE(o.sText.empty());
    EXPECT_EQ(o.nRegEx, -1);
    EXPECT_EQ(o.nWholeWord, -1);
    EXPECT_EQ(o.nCase, -1);
    for (int nKind : {28, -1, 1000})
    {
        tsOut u = tRun(nKind, tAt(2024, 6, 15));
        EXPECT_EQ(u.sText, wxString(L"unchanged"));
        EXPECT_EQ(u.nRegEx, 0);
        EXPECT_EQ(u.nWholeWord, 0);
        EXPECT_EQ(u.nCase, 0);
    }
}

TEST(SearchShortcut, WithoutAnInjectedClockTodayIsNow)
{
    wxString s;
    int a = 0, b = 0, c = 0;
    std::time_t tBefore = std::time(nullptr);
    tGetSearchShortcut(tSEARCH_SHORTCUT_TODAY, s, a, b, c);
    EXPECT_TRUE(s == tRun(tSEARCH_SHORTCUT_TODAY, tBefore).sText ||
                s == tRun(tSEARCH_SHORTCUT_TODAY, std::time(nullptr)).sText);
}
