// Splitting one line of text into fields. None of the splitters trims fields
// or clears the output container: they append to it. A null or empty text
// appends nothing.
#pragma once

#include <string>
#include <utility>
#include <vector>

class wxArrayString;

// Splits at the separator string (null or empty: never) with an optional
// quote string (null or empty: none). Inside quotes separators do not split,
// a doubled quote stands for one quote, and one pair of enclosing quotes is
// removed from each field. The quote clean-up runs over every element of
// the output, also those that were there before, so pass an empty container.
void tStrTokW(const wchar_t* sText, std::vector<std::wstring>& aOut, const wchar_t* sSep,
              const wchar_t* sQuote);
void tStrTok(const wchar_t* sText, wxArrayString& aOut, const wchar_t* sSep, const wchar_t* sQuote);
// tStrTokW into an empty container, and for each field whether it lost a
// pair of enclosing quotes (or was a lone quote).
void tStrTokQuotedW(const wchar_t* sText, std::vector<std::wstring>& aOut, std::vector<bool>& aQuoted,
                    const wchar_t* sSep, const wchar_t* sQuote);

// tcStrTok groups the fast single-character splitters: no quoting, no
// escapes; empty fields (also a trailing one) are kept.
class tcStrTok
{
public:
    static void StrTokFast8(const char* sText, std::vector<std::string>& aOut, char cSep);
    static void StrTokFast(const wchar_t* sText, std::vector<std::wstring>& aOut, wchar_t cSep);
    static void StrTokFastWX(const wchar_t* sText, wxArrayString& aOut, wchar_t cSep);
};

// Splits at any of several separator strings. With bBrackets, separators
// inside parentheses (and inside the caller's opening/closing pairs) do not
// split; with bQuotes, separators inside double quotes do not split. Quote
// and bracket characters stay in the tokens; a trailing empty token is
// dropped. Empty separators are ignored; an empty string in a pair is a
// programming error.
void tSmartSplit(const std::wstring& sText, std::vector<std::wstring>& aOut,
                 const std::vector<std::wstring>& aSeparators, bool bBrackets, bool bQuotes,
                 std::vector<std::pair<std::wstring, std::wstring>>* pPairs = nullptr);

// Space-separated items with double-quoted parts kept whole (quotes kept);
// runs of spaces give no empty items.
void StrHelper_SplitAttrList(const wchar_t* sText, wxArrayString& aOut);

// The pieces joined with the separator between each two; the inverse of
// the fast splitters for a separator the pieces do not hold.
std::wstring tStrJoin(const std::vector<std::wstring>& aPieces, const wchar_t* sSep);
