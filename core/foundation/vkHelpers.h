// String helpers: reading and writing numbers, trimming, pieces of strings,
// printf-style formatting, searching and replacing, and null-tolerant
// wrappers of the C library's wide-string functions.
//
// Whitespace here means the characters 9 to 13, 28 to 31 and 32 only.
#pragma once

#include <cstdint>
#include <string>

class tcMemBuffer;
class wxString;

// Reading numbers. Each returns 0 for a null pointer, for text that does not
// start with a number and for a number out of range; the rest of the text
// after the leading number is ignored.
double tToNumber(const wchar_t* s);
double tStringToDouble(const wchar_t* s);
float tStringToFloat(const wchar_t* s);
long tStringToLong(const wchar_t* s);
// The low 32 bits of the 64-bit value.
int tStringToInt(const wchar_t* s);
int64_t tStringToInt64(const wchar_t* s);
// An element, list or node ID.
int tStringToID(const wchar_t* s);

// tcStringConv groups conversions of pointers held as decimal text.
class tcStringConv
{
public:
    static intptr_t StringDecToPointer(const std::wstring& s);
};

// Writing numbers.
// 16 lower-case hexadecimal digits, zero-padded.
std::wstring tPointerToStringHex(const void* p);
// Signed decimal.
std::wstring tPointerToStringDec(const void* p);
std::wstring tIntToString(int n);
// The whole text is one decimal integer with an optional sign.
bool tIsWholeNumber(const std::wstring& s);
// Fixed notation with six decimals (1.5 gives "1.500000").
std::wstring tFloatToString(float f);
std::wstring tDoubleToString(double d);

// Trimming, in place.
void tStrTrimL(std::wstring& s);
void tStrTrimR(std::wstring& s);
void tStrTrim(std::wstring& s);
// The same with the characters of a zero-terminated set; a null set changes
// nothing.
void tStrTrimCharsL(std::wstring& s, const wchar_t* sChars);
void tStrTrimCharsR(std::wstring& s, const wchar_t* sChars);
void tStrTrimChars(std::wstring& s, const wchar_t* sChars);

// Pieces of a string.
// The text before the first c; all of s when c does not occur.
std::wstring tStrBeforeFirst(const std::wstring& s, wchar_t c);
// The text after the first c; empty when c does not occur.
std::wstring tStrAfterFirst(const std::wstring& s, wchar_t c);
std::wstring tStrLeft(const std::wstring& s, unsigned int n);
std::wstring tStrRight(const std::wstring& s, unsigned int n);
// count 0xFFFFFFFF means "to the end"; a start past the end gives "".
std::wstring tSubstr(const std::wstring& s, unsigned int uStart, unsigned int uCount);

// Formatting. In the wide forms "%s" stands for a wide-string argument and
// "%S" for a narrow (UTF-8) one; the narrow forms follow the C library
// ("%s" narrow, "%ls" wide). A null format gives an empty result (the append
// forms leave the output unchanged). Output longer than the per-thread
// 8 MiB buffer gives "" in the wide forms and is cut in the narrow ones.
// Rewrites a wide format for the C library: "%s" (any flags, width or
// precision, no length modifier) becomes "%ls", "%S" becomes "%s", and "%%"
// stays a literal percent sign. The result is appended to sOut.
// The value of a hexadecimal digit (either case), or -1 for any other
// character.
int tHexDigitValue(wchar_t c);

void tAdaptWideFormat(const wchar_t* sFormat, std::wstring& sOut);
// The calling thread's formatting buffer, which the formatting forms and the
// log share; made on the thread's first call, freed when the thread ends.
// Small at first; uMinSize grows it (its contents are then lost). Null when
// it cannot be made.
tcMemBuffer* tFormatBuffer(uint64_t uMinSize = 0);
// Grows the buffer towards its 8 MiB cap for a text that did not fit; false
// at the cap or when no bigger buffer can be made.
bool tGrowFormatBuffer();
// Gives back what a long text grew the buffer to, once it was copied out.
void tShrinkFormatBuffer();
std::wstring tStrFormat(const wchar_t* sFormat, ...);
void tStrPrintf(std::wstring& sOut, const wchar_t* sFormat, ...);
void tStrAppendW(std::wstring& sOut, const wchar_t* sFormat, ...);
std::string tStrFormat8(const char* sFormat, ...);
void tStrAppend(std::string& sOut, const char* sFormat, ...);

// Searching and replacing.
// The first occurrence of sPart in sText compared without case, or null.
const wchar_t* vkStrIStrU(const wchar_t* sText, const wchar_t* sPart);
bool tStrContainsW(const std::wstring& sText, const std::wstring& sPart);
bool tStrStartsWithW(const std::wstring& sText, const std::wstring& sPrefix);
// False when either is null.
bool tStrStartsWithC(const wchar_t* sText, const wchar_t* sPrefix);
bool tStrEndsWith(const std::wstring& sText, const std::wstring& sSuffix);
// Replaces every occurrence (bAll) or the first one; inserted text is never
// searched again. Returns the number of replacements; an empty sFrom does
// nothing.
int tStrReplaceW(std::wstring& sText, const std::wstring& sFrom, const std::wstring& sTo, bool bAll);
int tStrReplace8(std::string& sText, const std::string& sFrom, const std::string& sTo, bool bAll);
wxString tStrReplace(const wxString& sText, const wxString& sFrom, const wxString& sTo);

// The text, or "" for null.
inline std::wstring tStrOrEmpty(const wchar_t* s) { return s ? s : L""; }

// True for "T", "Y", "t", "y", "1" and, in any case, "on", "yes", "true".
bool tStrIsTrueHelper(const wchar_t* s);

// Copies in new arrays (null for null); free them with delete[].
char* vkStrDup(const char* s);
wchar_t* vkStrDupU(const wchar_t* s);

// Lengths; 0 for null.
size_t teStrlen(const wchar_t* s);
size_t tStrlen(const wchar_t* s);
size_t teStrlen(const unsigned short* s);
size_t tStrlen16(const unsigned short* s);

// wcscmp with null counting as "".
int teStrcmp(const wchar_t* a, const wchar_t* b);
// The C library's functions unchanged; null is not allowed.
wchar_t* teStrcat(wchar_t* sDest, const wchar_t* sSrc);
wchar_t* teStrcpy(wchar_t* sDest, const wchar_t* sSrc);
wchar_t* teStrncpy(wchar_t* sDest, const wchar_t* sSrc, size_t n);
int teStrncmp(const wchar_t* a, const wchar_t* b, size_t n);
const wchar_t* teStrstr(const wchar_t* sText, const wchar_t* sPart);
const wchar_t* teStrchr(const wchar_t* s, wchar_t c);
const wchar_t* teStrrchr(const wchar_t* s, wchar_t c);

// The value of an environment variable; "" when unset or the name is null or
// empty.
std::string tGetEnvString(const char* sName);
