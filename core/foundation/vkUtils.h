// Conversions between wide text and UTF-8, operating-system information and
// opening a file or address with the system.
#pragma once

#include <string>

// UTF-8. Null or empty input gives empty output; text the converter rejects
// gives an empty result.
void tToUTF8(const wchar_t* sText, std::string& sOut);
std::string tToUTF8(const std::wstring& sText);
std::string tToUTF8(const wchar_t* sText);
// Both forms stop at the first zero byte.
std::wstring tFromUTF8(const std::string& sBytes);
std::wstring tFromUTF8(const char* sBytes);
// Appends the decoding; null or rejected bytes leave sOut unchanged.
void tFromUTF8Append(const char* sBytes, std::wstring& sOut);

// Operating-system kind: -1 until tDetermineOSVersion records it.
bool tDetermineOSVersion();
int tGetOSVersion();
// The display text of a kind; "Unknown" outside 0 to 21.
std::wstring tGetOSName(int nKind);
bool tIsWin9X();

class wxString;

// Opens a file or address with the user's default application; true when a
// process was started. sParameters is not used.
bool tShellExecute(const wxString& sTarget, const wxString& sParameters);
bool tShellExecuteW(const std::wstring& sTarget, const std::wstring& sParameters);
// Whether tShellExecute hands sTarget on: a file path, or an address with the
// scheme file, http, https or mailto; never a text that starts with "-".
bool tIsShellOpenTargetAllowed(const wxString& sTarget);
// Whether the system names a program that shows the target: the default of
// its file type, or of its address's scheme (xdg-mime). True when that
// cannot be asked, so that the opener still tries.
bool tSystemViewerExists(const wxString& sTarget);
// Opens the file with the system's viewer; where the system has none, the
// user is told where the file is. True when a viewer was started.
bool tShowFileWithSystem(const std::wstring& sPath);
