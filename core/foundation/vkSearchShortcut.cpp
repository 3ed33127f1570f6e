#include "foundation/vkSearchShortcut.h"

#include "foundation/vkDebug.h"

#include <wx/string.h>

#include <cstdio>
#include <string>

namespace
{
// The separator class of the word patterns: space ; " , :
#define QW_SEP L"[ ;\",:]"
#define QW_WORD L"[^ ;\",:]+"

const wchar_t* const kPatterns[] = {
    L"^$",                                                                                  // 12
    L"^(.+)$",                                                                              // 13
    L"^(" QW_WORD QW_SEP L".+)$",                                                           // 14
    L"^(" QW_WORD L")$",                                                                    // 15
    L"^(" QW_WORD L")" QW_SEP L"+(" QW_WORD L")$",                                          // 16
    L"^(" QW_WORD L")" QW_SEP L"+(" QW_WORD L")" QW_SEP L"+(" QW_WORD L")$",                // 17
    L"^(" QW_WORD L")" QW_SEP L"+(" QW_WORD L")" QW_SEP L"+(" QW_WORD L")" QW_SEP L"+(" QW_WORD L")$", // 18
    L"^(" QW_WORD L")" QW_SEP L"+(" QW_WORD L")" QW_SEP L"+(" QW_WORD L")" QW_SEP L"+(" QW_WORD L")" QW_SEP
    L"+(" QW_WORD L")$",                                                                    // 19
    L"^(" QW_WORD QW_SEP L"+.+)$",                                                          // 20
    L"^(" QW_WORD QW_SEP L"+" QW_WORD QW_SEP L"+.+)$",                                      // 21
    L"^[Aa]",                                                                               // 22
    L"^[A-Z]",                                                                              // 23
    L"^[a-z]",                                                                              // 24
    L"\\.$",                                                                                // 25
    L"[^\\.]$",                                                                             // 26
};
#undef QW_SEP
#undef QW_WORD

// The local date as YYYY-MM-DD (the format "%Y-%m-%d").
std::wstring tFormatISODate(const std::tm& t)
{
    wchar_t s[32];
    std::swprintf(s, 32, L"%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return s;
}

int tDaysInMonth(int nYear, int nMonth)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (nMonth == 1)
    {
        int y = nYear + 1900;
        bool bLeap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        return bLeap ? 29 : 28;
    }
    return kDays[nMonth];
}

// Back one calendar day, through mktime so that months and years roll.
void tPreviousDay(std::tm& t)
{
    t.tm_mday -= 1;
    t.tm_hour = 12; // away from daylight-saving changes
    t.tm_isdst = -1;
    std::mktime(&t);
}

// Back one calendar month; a day the earlier month lacks becomes its last.
void tPreviousMonth(std::tm& t)
{
    if (t.tm_mon == 0)
    {
        t.tm_mon = 11;
        t.tm_year -= 1;
    }
    else
        t.tm_mon -= 1;
    int nDays = tDaysInMonth(t.tm_year, t.tm_mon);
    if (t.tm_mday > nDays)
        t.tm_mday = nDays;
}

std::wstring tJoinDays(std::tm t, int nDays)
{
    std::wstring s;
    for (int i = 0; i < nDays; ++i)
    {
        if (i)
        {
            s += L'|';
            tPreviousDay(t);
        }
        s += tFormatISODate(t);
    }
    return s;
}

// nSkip months back from t, then nCount months, newest first.
std::wstring tJoinMonths(std::tm t, int nSkip, int nCount)
{
    for (int i = 0; i < nSkip; ++i)
        tPreviousMonth(t);
    std::wstring s;
    for (int i = 0; i < nCount; ++i)
    {
        if (i)
        {
            s += L'|';
            tPreviousMonth(t);
        }
        s += tFormatISODate(t).substr(0, 7);
    }
    return s;
}
} // namespace

void tGetSearchShortcut(int nKind, wxString& sText, int& nRegularExpression, int& nWholeWord, int& nCaseSensitive)
{
    tGetSearchShortcutAt(std::time(nullptr), nKind, sText, nRegularExpression, nWholeWord, nCaseSensitive);
}

void tGetSearchShortcutAt(std::time_t tNow, int nKind, wxString& sText, int& nRegularExpression, int& nWholeWord,
                          int& nCaseSensitive)
{
    tcDebugInfo debugInfo("tGetSearchShortcut");
    if (nKind < 0 || nKind > 27)
        return;
    std::tm today{};
    localtime_r(&tNow, &today);
    static const int kDays[] = {1, 2, 2, 3, 7, 10, 14, 30};
    if (nKind <= 7)
    {
        std::tm t = today;
        if (nKind == 1)
            tPreviousDay(t);
        sText = tJoinDays(t, nKind == 1 ? 1 : kDays[nKind]);
        if (nKind >= 2)
            nRegularExpression = 1;
        return;
    }
    switch (nKind)
    {
    case tSEARCH_SHORTCUT_THIS_MONTH_SO_FAR: sText = tJoinMonths(today, 0, 1); return;
    case tSEARCH_SHORTCUT_LAST_MONTHS_2: sText = tJoinMonths(today, 0, 2); nRegularExpression = 1; return;
    case tSEARCH_SHORTCUT_LAST_MONTHS_3: sText = tJoinMonths(today, 0, 3); nRegularExpression = 1; return;
    case tSEARCH_SHORTCUT_LAST_MONTH: sText = tJoinMonths(today, 1, 1); nRegularExpression = 1; return;
    case tSEARCH_SHORTCUT_CLEAR_SETTINGS:
        sText.clear();
        nRegularExpression = nWholeWord = nCaseSensitive = -1;
        return;
    default: break;
    }
    sText = kPatterns[nKind - tSEARCH_SHORTCUT_EMPTY_FIELD];
    nRegularExpression = 1;
    if (nKind == tSEARCH_SHORTCUT_STARTS_UPPERCASE || nKind == tSEARCH_SHORTCUT_STARTS_LOWERCASE)
        nCaseSensitive = 1;
}
