// Quoting one value for a comma-separated line, and helpers for characters
// of text that came from UTF-16 (surrogate pairs held as two characters) and
// for strings of 32-bit units.
#pragma once

#include <cstdint>
#include <string>

class wxString;

// An unsigned 32-bit code unit; a UTF-32 string is a zero-terminated array
// or a standard string of them.
typedef uint32_t tUTF32CHAR;
typedef std::basic_string<tUTF32CHAR> tUTF32String;

// Doubles every double quote and encloses the text in double quotes when it
// held a quote or a comma; nothing else causes quoting.
wxString tEscapeCSVString(const wxString& s);
// Makes every doubled quote single; enclosing quotes are kept.
wxString tUnEscapeCSVString(const wxString& s);

// Whitespace: the characters 9 to 13, 28 to 31 and 32.
bool tIsWhitespace(wchar_t c);
bool tIsSurrogateHi(wchar_t c);
bool tIsSurrogateLo(wchar_t c);
// p is not null and holds a high surrogate followed by a low one.
bool tIsSurrogatePair(const wchar_t* p);
// The code point of a pair; the arguments are not validated.
int tSurrogatePairToChar(wchar_t cHi, wchar_t cLo);
// The code point at index i, joining a surrogate pair that starts there; 0
// for a null text.
int tUTF16StringCharToUTF32(const wchar_t* s, int i);
// A string holding the single character c (not validated).
std::wstring tUTF32CharToString(int c);
std::wstring tUTF32ToStr(const tUTF32CHAR* s);
tUTF32String tWChar2UTF32(const wchar_t* s);
