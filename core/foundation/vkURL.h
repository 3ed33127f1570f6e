// URL escaping, loose headword matching and small helpers: Roman numerals,
// an owned wide buffer, printf-style writing to a stream, reading integers.
#pragma once

#include <cstdint>
#include <string>

class wxString;
class wxOutputStream;

// Replaces % space " # $ & + , / : ; < = > ? @ [ ] { | } by %XX (upper-case
// digits); "%" first, so the escapes made are not escaped again.
wxString tURLEscape(const wxString& sText);
// Decodes every %XX with two hexadecimal digits in place (a "%" without them
// stays), then reads the bytes so made as UTF-8. A byte that starts no valid
// UTF-8 sequence becomes the character of the same value; characters that
// were not escaped are kept as they are. "%2541" gives "%41".
void tURLUnescape(std::wstring& sText);

// Loose headword comparison: -1, 0 or 1. Runs of "-", spaces, ? ! & ' | ·
// ( ), combining breve and circumflex are skipped (once each per step, in
// that order); ASCII capitals, the common accented Latin vowels, vowels with
// macron and S with caron are folded. A loose prefix is the smaller. Both
// texts must be non-null.
int StrCmpLemmaInexactU(const wchar_t* a, const wchar_t* b);
// The loose key of a text: skipped characters removed, the rest folded.
std::wstring tLooseMatchKey(const wchar_t* sText);
// The key into pBuffer, at most nSize - 1 characters and a zero (nSize at
// least 1); the number of characters written.
unsigned int tLooseMatchKeyToBuffer(const wchar_t* sText, wchar_t* pBuffer, unsigned int nSize);
// Compares sText, skipped and folded as it is read, with a key as it stands.
int tLooseMatchCompare(const wchar_t* sText, const wchar_t* sKey);

// n in lower-case Roman numerals without upper bound (4000 is "mmmm"); empty
// for n <= 0.
wxString tToRomanNumerals(int n);

// tcStrBufManager owns a zero-filled buffer of wide characters.
class tcStrBufManager
{
public:
    // A buffer of n characters, of 1 when n is 0 or 1.
    explicit tcStrBufManager(unsigned int n);
    ~tcStrBufManager();
    tcStrBufManager(const tcStrBufManager&) = delete;
    tcStrBufManager& operator=(const tcStrBufManager&) = delete;

    // The buffer.
    wchar_t* m_pBuf;
    // Its length in characters.
    uint64_t m_uLen;
};

// Formats as printf into the calling thread's 4 MiB buffer (longer output is
// cut) and writes the bytes, without the zero, to out in one Write. Nothing
// for a null format; out must not be null.
void tStreamAppend(wxOutputStream* out, const char* sFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// The decimal integer at the start of the text (wcstol, base 10); the pointer
// form gives 0 for a null or empty text.
int _wtoi(const wxString& sText);
int _wtoi(const wchar_t* sText);

// The local folder of the cloud-sync client: always empty in this system.
std::wstring tGetDropboxPath();
