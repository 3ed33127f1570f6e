// How secrets inside data-source texts are kept out of logs, settings and
// windows: one mask for every place that writes or shows such a text.
#pragma once

#include <string>

// The mask that stands for a password: "PWD=***", "user:***?".
extern const wchar_t* const g_sSecretMask;

// The text as it may be written or shown: the value of each password key of
// a connection string (PWD, Password, any case, braced values included) and
// the password of a "user:password?source" document name replaced by the
// mask, and the user information of each URL in it (tMaskURLUserInfo).
// Before a "?" that an IO tag and "|" follow, the password may hold any
// character ("=", ";", "?", blanks, braces). A text without a secret comes
// back unchanged.
std::wstring tMaskSecrets(const std::wstring& sText);

// The text with the user information of every URL in it masked: the
// password of "scheme://user:password@host" ("user:***@"), or the whole of a
// user part without a password ("***@"), which often is a token. The log
// passes every line through the narrow form.
std::wstring tMaskURLUserInfo(const std::wstring& sText);
std::string tMaskURLUserInfo(const std::string& sText);

// A settings group name for the text: the masked text with every character
// but A-Z, a-z and 0-9 turned into "_".
std::wstring tMaskedGroupName(const std::wstring& sText);

// The password that the connection string's password key holds; empty when
// it has none or holds the mask.
std::wstring tConnectionStringPassword(const std::wstring& sConnection);

// Takes every password key whose value is the mask out of the connection
// string (as a recent-documents entry holds it); true when one was taken.
bool tTakeOutMaskedPassword(std::wstring& sConnection);
