// The user-password key: the 128-bit key under which documents of earlier
// versions keep their users' passwords enciphered. It is read once at
// start-up from a key file that only its owner may read, and never logged.
#pragma once

#include <string>

class tcUserManager;

// The file that the environment variable names, else the one the setting
// /Security/UserPasswordKeyFile names; empty when neither is set.
std::wstring tUserPasswordKeyFile();

// Reads 32 hexadecimal digits (white space around them allowed) from the
// file into sHexKey. False with sError when the file cannot be read, is not
// a regular file, is a symbolic link, belongs to another user, may be read or
// written by its group or by others, lies in a folder that its group or
// others may write, or holds anything else.
bool tReadUserPasswordKeyFile(const std::wstring& sPath, std::wstring& sHexKey, std::wstring& sError);

// Start-up: configures the key from the key file when one is named; a file
// that is refused leaves no key and gives a visible warning saying why.
void tLoadUserPasswordKey();

// After a failed log-on: when the named user's password is kept in the
// enciphered form and no key is configured, a visible warning says that the
// log-on cannot succeed without the key. True when it warned.
bool tWarnLogonNeedsPasswordKey(tcUserManager* pUsers, const std::wstring& sName);
