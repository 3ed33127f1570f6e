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

class wxString;

// Opens a file or address with the user's default application; true when a
// process was started. parameters is not used.
bool tShellExecute(const wxString& sTarget, const wxString& sParameters);
bool tShellExecuteW(const std::wstring& sTarget, const std::wstring& sParameters);
