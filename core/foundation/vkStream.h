// Binary stream primitives: the one vocabulary in which the native file, its
// blocks, sort configurations and sort-method files are written and read.
//
// Layout of each value (little-endian throughout, no framing):
//   int32, float     4 bytes (two's complement; IEEE 754 single)
//   bool, byte       1 byte (written 0 or 1; any non-zero byte reads true)
//   CharU            2 bytes, one UTF-16 unit
//   wide string      int32 count of UTF-16 units, then count x 2 bytes UTF-16LE
//                    (surrogate pairs above U+FFFF), no terminator; written up
//                    to the text's first NUL; null and empty write count 0
//   8-bit string     int32 byte count, then the bytes unconverted
//   date-time        13 bytes, local time: year int32, month 0-11, day, hour,
//                    minute, second (1 byte each), milliseconds int32
//
// Readers never throw or log: a read that delivers nothing leaves the default
// (-1 for int32, 0 or empty for the rest). A string count larger than what the
// stream still holds reads as an empty string and never allocates for more
// than the bytes actually there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class wxInputStream;
class wxOutputStream;
class wxString;
class wxDateTime;

void Str_WriteInt32(wxOutputStream* pOut, int nValue);
void Str_WriteFloat(wxOutputStream* pOut, float fValue);
void Str_WriteBool(wxOutputStream* pOut, bool bValue);
void Str_WriteByte(wxOutputStream* pOut, unsigned char nValue);
void Str_WriteCharU(wxOutputStream* pOut, unsigned short nValue);
void Str_WriteString(wxOutputStream* pOut, const wxString& sText);
void Str_WriteString(wxOutputStream* pOut, const wchar_t* sText);
void Str_WriteString8(wxOutputStream* pOut, const char* sText);
void Str_WriteDateTime(wxOutputStream* pOut, const wxDateTime& dt);

// Reads up to nSize bytes over pDest and answers how many arrived; bytes not
// delivered leave the destination as it was.
size_t tStreamReadRaw(wxInputStream* pIn, void* pDest, size_t nSize);
// The bytes still to come, or -1 when the stream cannot tell.
int64_t tStreamBytesLeft(wxInputStream* pIn);

int Str_ReadInt32(wxInputStream* pIn);
float Str_ReadFloat(wxInputStream* pIn);
bool Str_ReadBool(wxInputStream* pIn);
unsigned char Str_ReadByte(wxInputStream* pIn);
unsigned short Str_ReadCharU(wxInputStream* pIn);
wxString Str_ReadString(wxInputStream* pIn);
// As Str_ReadString; nBytes receives count x 2 + 4 (4 for count 0, 0 on a
// negative count or at end of stream).
wxString Str_ReadStringCountBytes(wxInputStream* pIn, int& nBytes);
// The raw bytes, cut at the first NUL byte.
std::string Str_ReadString8(wxInputStream* pIn);
// The bytes decoded as UTF-8; nBytes receives count + 4 (0 on a negative count
// or at end of stream).
wxString Str_ReadStringCountBytes8(wxInputStream* pIn, int& nBytes);
// Always true; a short read yields the invalid date-time.
bool Str_ReadDateTime(wxInputStream* pIn, wxDateTime& dtOut);

// Wide text <-> UTF-16 units. Code points above U+10FFFF are dropped; the
// encoder stops at the first NUL. The decoder joins surrogate pairs, keeps
// every other unit (unpaired surrogates included) and stops at a NUL unit.
std::u16string tWideToUTF16(const wchar_t* sText);
std::wstring tUTF16ToWide(const char16_t* pUnits, size_t nUnits);
