#include "foundation/vkUtils.h"

#include <cstring>

// Minimal converter until the encoding tables land; invalid input decodes
// as U+FFFD.
namespace
{
void tAppendUTF8(wchar_t c, std::string& s)
{
    unsigned long u = static_cast<unsigned long>(c);
    if (u < 0x80)
        s += static_cast<char>(u);
    else if (u < 0x800)
    {
        s += static_cast<char>(0xC0 | (u >> 6));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    else if (u < 0x10000)
    {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    else
    {
        s += static_cast<char>(0xF0 | (u >> 18));
        s += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
}

void tDecodeUTF8(const unsigned char* p, size_t n, std::wstring& out)
{
    size_t i = 0;
    while (i < n)
    {
        unsigned char b = p[i];
        int nExtra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (nExtra < 0)
        {
            out += L'\xFFFD';
            ++i;
            continue;
        }
        unsigned long u = nExtra == 0 ? b : (b & (0x3F >> nExtra));
        bool bOk = true;
        for (int k = 1; k <= nExtra; ++k)
        {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
            {
                bOk = false;
                break;
            }
            u = (u << 6) | (p[i + k] & 0x3F);
        }
        if (!bOk)
        {
            out += L'\xFFFD';
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(u);
        i += nExtra + 1;
    }
}
}

void tToUTF8(const wchar_t* sText, std::string& sOut)
{
    sOut.clear();
    if (!sText)
        return;
    for (; *sText; ++sText)
        tAppendUTF8(*sText, sOut);
}

std::string tToUTF8(const std::wstring& sText)
{
    std::string s;
    for (wchar_t c : sText)
        tAppendUTF8(c, s);
    return s;
}

std::string tToUTF8(const wchar_t* sText)
{
    std::string s;
    tToUTF8(sText, s);
    return s;
}

std::wstring tFromUTF8(const std::string& sBytes)
{
    std::wstring s;
    tDecodeUTF8(reinterpret_cast<const unsigned char*>(sBytes.data()), sBytes.size(), s);
    return s;
}

std::wstring tFromUTF8(const char* sBytes)
{
    std::wstring s;
    if (sBytes)
        tDecodeUTF8(reinterpret_cast<const unsigned char*>(sBytes), std::strlen(sBytes), s);
    return s;
}

void tFromUTF8Append(const char* sBytes, std::wstring& sOut)
{
    if (sBytes)
        tDecodeUTF8(reinterpret_cast<const unsigned char*>(sBytes), std::strlen(sBytes), sOut);
}

#include <wx/string.h>
bool tShellExecute(const wxString&, const wxString&) { return false; }
bool tShellExecuteW(const std::wstring&, const std::wstring&) { return false; }
