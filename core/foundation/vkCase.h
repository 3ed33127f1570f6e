// Case mapping and diacritics: the library's own small, fixed case pairs and
// the table that reduces accented Latin letters to their base letters.
//
// The mapping is deliberately narrow: ASCII, a fixed set of Latin-1 letters,
// S with caron and five letters of Latin Extended Additional. Everything else
// passes through unchanged; where full Unicode case mapping is wanted the
// toolkit string's own MakeLower serves instead.
#pragma once

#include <string>

class wxString;

// The string forms know 45 pairs: ASCII, À Á Â Ç È É Ê Ë Í Î Ï Ò Ó Ô Ø Ù Ú Û
// and Š (not Ä Ì Ö Ü, which only the character forms map).
wxString tMakeLower(const wxString& s);
wxString tMakeUpper(const wxString& s);
// The text up to its first NUL through tMakeLower / tMakeUpper.
std::wstring tStrToLower(const std::wstring& s);
std::wstring tStrToUpper(const std::wstring& s);
// Every character through the C library's towlower, that is the full
// one-to-one mapping of the process's locale rather than the pairs above.
std::wstring tStrToLowerLocale(std::wstring s);

// The character forms know 52 pairs: ASCII, À Á Â Ä È É Ê Ë Ì Í Î Ï Ò Ó Ô Ö Ù
// Ú Û Ü, Š and Ḓ Ḽ Ṅ Ṋ Ṱ (not Ç or Ø, which only the string forms map).
wchar_t tToLower(wchar_t c);
wchar_t tToUpper(wchar_t c);

// The base letter of a precomposed Latin letter, of the same case; any
// character not in the table is returned unchanged. Decomposed sequences are
// never touched, so no form changes the length of a text.
wchar_t tStripDiacritic(wchar_t c);
wxString tStripDiacritics(const wxString& s);
void tStripDiacriticsInPlace(std::wstring& s);
void tStripDiacriticsInPlace(wxString& s);
