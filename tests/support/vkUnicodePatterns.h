// Patterns that ignore case or use classes over German, French, Russian and
// Greek words, for every place that takes a regular expression: each place
// must find the same first match (or none).
#pragma once

#include <vector>

namespace qtest
{
struct tsUnicodePattern
{
    const wchar_t* sText;
    const wchar_t* sPattern;
    bool bCaseSensitive;
    // The first match; null for none.
    const wchar_t* sMatch;
    // The pattern is a plain word too (no expression syntax in it).
    bool bLiteral;
};

inline const std::vector<tsUnicodePattern>& UnicodePatterns()
{
    static const std::vector<tsUnicodePattern> a = {
        {L"das ist \u00FCber", L"\u00DCBER", false, L"\u00FCber", true},
        {L"\u00DCBER alles", L"\u00FCber", false, L"\u00DCBER", true},
        {L"un \u00E9clair", L"\u00C9clair", false, L"\u00E9clair", true},
        {L"mon dom \u0434\u043E\u043C", L"\u0414\u041E\u041C", false, L"\u0434\u043E\u043C", true},
        {L"\u03BA\u03B1\u03B9 \u03B5\u03B3\u03CE", L"\u039A\u0391\u0399", false, L"\u03BA\u03B1\u03B9", true},
        // Final and medial sigma fold alike.
        {L"\u03BB\u03BF\u03B3\u03BF\u03C2", L"\u039B\u039F\u0393\u039F\u03A3", false, L"\u03BB\u03BF\u03B3\u03BF\u03C2",
         false},
        {L"caf\u00E9 noir", L"\\w+", true, L"caf\u00E9", false},
        {L"\u03BB\u03CC\u03B3\u03BF\u03C2!", L"\\w+", true, L"\u03BB\u03CC\u03B3\u03BF\u03C2", false},
        {L"a na\u00EFve idea", L"\\bna\u00EFve\\b", true, L"na\u00EFve", false},
        // The letter with the diaeresis is inside the word.
        {L"na\u00EFve", L"\\bna\\b", true, nullptr, false},
        {L"\u0434\u043E\u043C1", L"[[:alpha:]]+", true, L"\u0434\u043E\u043C", false},
        // Case kept apart when asked.
        {L"das ist \u00FCber", L"\u00DCBER", true, nullptr, true},
        {L"\u0434\u043E\u043C", L"\u0414\u041E\u041C", true, nullptr, true},
    };
    return a;
}
} // namespace qtest
