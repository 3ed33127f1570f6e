// Catalogue texts that take one value, as menus and pages use them.
#pragma once

#include <string>

// The catalogue text with the value in place of its "%s". Catalogues are
// user files, so a text is used only when it holds exactly one "%s" and no
// other conversion ("%%" stands for "%"); any other text gives the English
// text sEnglish filled the same way. Null texts count as empty.
std::wstring tFormatCatalogueOneS(const wchar_t* sCatalogue, const wchar_t* sEnglish, const std::wstring& sValue);

// True when the text holds exactly one "%s" and no other conversion.
bool tIsOneStringFormat(const wchar_t* sFormat);
