// Text encodings: the table of 8-bit encodings, the default encoding, name
// look-up and the converters between wide text and 8-bit text, UTF-8 and
// UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class wxString;

// A row number of the encoding table, 0 to 29 (22 windows-1252, 29 UTF-8).
typedef int teEncoding;

// The process-wide default 8-bit encoding; 22 (windows-1252) at load.
extern int g_nEncoding;

// Table access; the row number must be 0 to 29.
int vkGetNumEncodings();
const wxString& vkGetEncodingName(int n);
const wxString& vkGetEncodingNameByIndex(int n);
const wxString& vkGetEncodingDescriptionByIndex(int n);
int vkGetEncoding(int n);

// The row of an encoding name or alias (compared exactly), else def.
teEncoding tGetEncodingByName(const wxString& sName, teEncoding def);
teEncoding tGetEncodingByNameW(const std::wstring& sName, teEncoding def);

// Start-up and shut-down hooks of the encoding helpers.
void tInitEncodingLib();
void tDoneEncodingLib();
// Sets g_nEncoding from the system's encoding; called once by the program.
void tSetupDefaultEncoding();

// 8-bit text to wide text. Text the encoding rejects gives an empty result.
wxString vkMBToWC(int nEncoding, const char* sText);
// nLength is only tested against 0; the whole zero-terminated text is read.
void vkMBToWC_C(int nEncoding, const char* sText, unsigned int nLength, std::wstring& sOut);
// pOut must hold strlen(sText) + 1 characters.
void tMBToWC(int nEncoding, const char* sText, wchar_t* pOut);

// Wide text to 8-bit text. The pointer is the calling thread's buffer, valid
// until its next call of vkWCToMBFast or vkWCToMB.
const char* vkWCToMBFast(int nEncoding, const wchar_t* sText);
std::string vkWCToMB(int nEncoding, const wxString& sText);

// UTF-8.
wxString vkFromUTF8(const char* sText);
// The decoded text, owned by the library; valid for the next 49 calls.
const wchar_t* vkFromUTF8LUA(const char* sText);
// Appends the decoding of zero-terminated UTF-8 to sOut; false, with sOut
// unchanged, when the converter rejects the bytes. Null is empty text.
bool tUTF8AppendTo(const char* sText, std::wstring& sOut);
// The count of continuation bytes and the first bits of the code point for
// a lead byte as the decoders accept it (C2 to F4); false for any other byte.
inline bool tUTF8Lead(unsigned c, unsigned& nMore, unsigned& nCode)
{
    if (c >= 0xC2 && c <= 0xDF)
        nMore = 1, nCode = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        nMore = 2, nCode = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        nMore = 3, nCode = c & 0x07;
    else
        return false;
    return true;
}
// Encodes nLength characters of sText; out is emptied for a null text.
void tWideToUTF8(const wchar_t* sText, int nLength, std::string& sOut);
// Appends one code point of at most U+10FFFF in UTF-8.
inline void tAppendUTF8CodePoint(std::string& sOut, uint32_t c)
{
    if (c < 0x80)
        sOut.push_back(static_cast<char>(c));
    else if (c < 0x800)
    {
        sOut.push_back(static_cast<char>(0xC0 | (c >> 6)));
        sOut.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        sOut.push_back(static_cast<char>(0xE0 | (c >> 12)));
        sOut.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        sOut.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        sOut.push_back(static_cast<char>(0xF0 | (c >> 18)));
        sOut.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        sOut.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        sOut.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}
// Appends n characters as UTF-8, zeros included; what UTF-8 cannot carry
// (surrogates, values above U+10FFFF) becomes U+FFFD, so nothing fails.
void tAppendUTF8Replacing(std::string& sOut, const wchar_t* s, size_t n);

// UTF-16 in host order, zero-terminated. pDst of vkUTF16ToWChar must hold
// the unit count of pSrc plus one.
void vkUTF16ToWChar(unsigned short* pSrc, wchar_t* pDst);
void tUTF16ToStdWString(unsigned short* pSrc, std::wstring& sOut);
wxString vkUTF16ToWString(unsigned short* pSrc);
// Units of the encoding, the terminator included; writes them when pDst is
// not null.
int vkWCharToUTF16(const wchar_t* pSrc, unsigned short* pDst);
// A new zero-terminated array; free it with vkWCharToUTF16_DelBuffer.
unsigned short* vkWCharToUTF16(const wchar_t* pSrc);
void vkWCharToUTF16_DelBuffer(const unsigned short* pBuf);
unsigned short* vkWStringToUTF16(wxString& sText);
