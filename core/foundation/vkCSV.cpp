/*
 * Turns one value into its quoted form on a comma-separated line and back, and converts between
 * wchar_t text and 32-bit units. The functions share no state. The surrogate tests guard
 * tSurrogatePairToChar, which tUTF16StringCharToUTF32 calls only once both halves have matched.
 */
#include "foundation/vkCSV.h"

#include <wx/string.h>

wxString tEscapeCSVString(const wxString& s)
{
    wxString sOut(s);
    bool bQuote = false;
    if (sOut.Find(L'"') != wxNOT_FOUND)
        bQuote = sOut.Replace(L"\"", L"\"\"", true) > 0;
    if (bQuote || sOut.Find(L',') != wxNOT_FOUND)
        sOut = L"\"" + sOut + L"\"";
    return sOut;
}

wxString tUnEscapeCSVString(const wxString& s)
{
    const std::wstring sIn = s.ToStdWstring();
    std::wstring sOut;
    sOut.reserve(sIn.length());
    for (size_t i = 0; i < sIn.length(); ++i)
    {
        // A quote takes the next character along with it, so "a""b" becomes "a"b"; a quote at the
        // very end falls to the else branch and is kept.
        if (sIn[i] == L'"' && i + 1 < sIn.length())
        {
            sOut += L'"';
            if (sIn[i + 1] != L'"')
                sOut += sIn[i + 1];
            ++i;
        }
        else
            sOut += sIn[i];
    }
    return wxString(sOut);
}

bool tIsWhitespace(wchar_t c)
{
    return (c >= 9 && c <= 13) || (c >= 28 && c <= 32);
}

bool tIsSurrogateHi(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool tIsSurrogateLo(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool tIsSurrogatePair(const wchar_t* p)
{
    return p && tIsSurrogateHi(p[0]) && tIsSurrogateLo(p[1]);
}

int tSurrogatePairToChar(wchar_t cHi, wchar_t cLo)
{
    // For 0xD83D and 0xDE00: 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600.
    return (static_cast<int>(cHi) - 0xD800) * 0x400 + (static_cast<int>(cLo) - 0xDC00) + 0x10000;
}

int tUTF16StringCharToUTF32(const wchar_t* s, int i)
{
    if (!s)
        return 0;
    // s[i + 1] is read only after a high surrogate, so on terminated text it is at worst the
    // terminator.
    if (tIsSurrogateHi(s[i]) && tIsSurrogateLo(s[i + 1]))
        return tSurrogatePairToChar(s[i], s[i + 1]);
    return static_cast<int>(s[i]);
}

std::wstring tUTF32CharToString(int c)
{
    return std::wstring(1, static_cast<wchar_t>(c));
}

std::wstring tUTF32ToStr(const tUTF32CHAR* s)
{
    std::wstring sOut;
    if (s)
        for (; *s; ++s)
            sOut += static_cast<wchar_t>(*s);
    return sOut;
}

tUTF32String tWChar2UTF32(const wchar_t* s)
{
    tUTF32String sOut;
    if (s)
        for (; *s; ++s)
            sOut += static_cast<tUTF32CHAR>(*s);
    return sOut;
}
