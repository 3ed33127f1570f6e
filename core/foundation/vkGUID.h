// GUIDs: the system's 16-byte identifiers, their two text forms, parsing,
// comparison and creation.
#pragma once

#include <string>

// _tGUID is a 16-byte identifier taken byte by byte in storage order; the
// all-zero value stands for no GUID.
struct _tGUID
{
    unsigned char m_aBytes[16];
};

// True when all 16 bytes are equal; gives no ordering.
bool tCmpGUID(const _tGUID& a, const _tGUID& b);
bool tGUIDsEqual(const _tGUID& a, const _tGUID& b);

// 32 upper-case hexadecimal digits, byte 0 first (the form of files,
// settings, scripts and error-log names).
std::wstring tGUIDToString(const _tGUID& g);
// "{" + 8-4-4-4-12 upper-case digits + "}", 38 characters.
std::wstring tGUIDToString2(const _tGUID& g);

// Reads either text form: braces and hyphens anywhere are dropped and the
// rest must be exactly 32 hexadecimal digits. Any other length is a
// programming error and ends the process; text from outside the program's
// own code goes through tTryStringToGUID.
_tGUID tStringToGUID(const std::wstring& sGUID);
void tStringToGUID(_tGUID& gOut, const std::wstring& sGUID);
// As tStringToGUID, but answers false (gOut set to zero) for a text that is
// not 32 hexadecimal digits after braces and hyphens are dropped.
bool tTryStringToGUID(_tGUID& gOut, const std::wstring& sGUID);

// A new random (version 4) GUID; always true.
bool tCreateGUID(_tGUID& gOut);
