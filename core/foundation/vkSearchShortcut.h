// Quick-search shortcuts: numbered presets that give the find tools a search
// text (dates, or expressions on a field's whole value) and the options that
// go with it.
#pragma once

#include <ctime>

class wxString;

enum
{
    tSEARCH_SHORTCUT_TODAY = 0,
    tSEARCH_SHORTCUT_YESTERDAY = 1,
    tSEARCH_SHORTCUT_LAST_2_DAYS = 2,
    tSEARCH_SHORTCUT_LAST_3_DAYS = 3,
    tSEARCH_SHORTCUT_LAST_7_DAYS = 4,
    tSEARCH_SHORTCUT_LAST_10_DAYS = 5,
    tSEARCH_SHORTCUT_LAST_14_DAYS = 6,
    tSEARCH_SHORTCUT_LAST_30_DAYS = 7,
    tSEARCH_SHORTCUT_THIS_MONTH_SO_FAR = 8,
    tSEARCH_SHORTCUT_LAST_MONTHS_2 = 9,
    tSEARCH_SHORTCUT_LAST_MONTHS_3 = 10,
    tSEARCH_SHORTCUT_LAST_MONTH = 11,
    tSEARCH_SHORTCUT_EMPTY_FIELD = 12,
    tSEARCH_SHORTCUT_NON_EMPTY_FIELD = 13,
    tSEARCH_SHORTCUT_WORDS_MULTI = 14,
    tSEARCH_SHORTCUT_WORDS_1 = 15,
    tSEARCH_SHORTCUT_WORDS_2 = 16,
    tSEARCH_SHORTCUT_WORDS_3 = 17,
    tSEARCH_SHORTCUT_WORDS_4 = 18,
    tSEARCH_SHORTCUT_WORDS_5 = 19,
    tSEARCH_SHORTCUT_WORDS_2_OR_MORE = 20,
    tSEARCH_SHORTCUT_WORDS_3_OR_MORE = 21,
    tSEARCH_SHORTCUT_STARTS_A = 22,
    tSEARCH_SHORTCUT_STARTS_UPPERCASE = 23,
    tSEARCH_SHORTCUT_STARTS_LOWERCASE = 24,
    tSEARCH_SHORTCUT_ENDS_FULLSTOP = 25,
    tSEARCH_SHORTCUT_ENDS_NOT_FULLSTOP = 26,
    tSEARCH_SHORTCUT_CLEAR_SETTINGS = 27,
};

// Writes the text of the shortcut into sText and sets each option it changes
// to 1 (on) or -1 (off); options it leaves alone are not written. A kind
// outside 0 to 27 changes nothing. Dates are local, "%Y-%m-%d" (months the
// first 7 characters), newest first, joined by "|".
void tGetSearchShortcut(int nKind, wxString& sText, int& nRegularExpression, int& nWholeWord, int& nCaseSensitive);
// The same at the given moment instead of now.
void tGetSearchShortcutAt(std::time_t tNow, int nKind, wxString& sText, int& nRegularExpression, int& nWholeWord,
                          int& nCaseSensitive);
