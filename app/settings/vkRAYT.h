// Replace-as-you-type rules: typed sequences that turn into other text while
// typing, read from small text files in four folders.
#pragma once

#include <string>

class COptions;

// tsRAYTRule is one rule of a replace-as-you-type file.
struct tsRAYTRule
{
    std::wstring m_sFrom;
    std::wstring m_sTo;
    // The file's comment, else the lower-case name of a one-character
    // replacement.
    std::wstring m_sDescription;
    // Every character of m_sFrom is an ASCII letter, a space, an apostrophe
    // or a semicolon: the rule replaces whole words when a word ends.
    bool m_bWordRule = false;
    // The bracketed heading the rule stands under; empty before the first.
    std::wstring m_sGroup;
};

// Appends the rules of one file to m_aRAYT. A file that cannot be opened is
// logged and skipped.
void LoadRAYTFile(COptions& options, const std::wstring& sFileName);
// Empties m_aRAYT and loads, in this order: "*.rayt" of the program data
// folder; "*.rayt" then "*.txt" of its "chardata/replace"; "*.rayt" then
// "*.txt" of "custom-replace" in the application documents folder; "*.rayt"
// of the program folder.
void LoadAllRAYTFiles(COptions& options);
// Whether a sequence makes a word rule.
bool tIsRAYTWordRule(const std::wstring& sFrom);
