// Conversions between wide text and UTF-8, operating-system information and
// opening a file or address with the system.
#pragma once

#include <string>

void tToUTF8(const wchar_t* sText, std::string& sOut);
std::string tToUTF8(const std::wstring& sText);
std::string tToUTF8(const wchar_t* sText);
std::wstring tFromUTF8(const std::string& sBytes);
std::wstring tFromUTF8(const char* sBytes);
void tFromUTF8Append(const char* sBytes, std::wstring& sOut);
