/*
 * Reads a whole text file into memory, decides its encoding, converts it to wide text and cuts it
 * into lines; the writer goes the other way through a temporary file. Trim and Split are small
 * helpers for taking such lines apart.
 */
#include "languages/vkLangTextFile.h"

#include "foundation/vkFile.h"
#include "foundation/vkUtils.h"

#include <cstdio>

namespace langfile
{
namespace
{
bool tIsValidUTF8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size())
    {
        unsigned char b = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes: 0xC3 gives 1, 0xE2 gives 2, 0xF0 gives 3. The
        // test below also rejects a sequence cut off by the end of the text.
        int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (n < 0 || i + n >= s.size())
            return false;
        for (int k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n + 1;
    }
    return true;
}

std::wstring tDecodeUTF16(const std::string& s, size_t nStart, bool bBigEndian)
{
    std::wstring out;
    // nStart must not exceed the size, or the subtraction wraps; ReadLines passes 2 only after
    // checking for two bytes. An odd last byte is dropped by the loop.
    out.reserve((s.size() - nStart) / 2);
    for (size_t i = nStart; i + 1 < s.size(); i += 2)
    {
        unsigned b0 = static_cast<unsigned char>(s[i]), b1 = static_cast<unsigned char>(s[i + 1]);
        unsigned u = bBigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < s.size())
        {
            unsigned c0 = static_cast<unsigned char>(s[i + 2]), c1 = static_cast<unsigned char>(s[i + 3]);
            unsigned v = bBigEndian ? (c0 << 8 | c1) : (c1 << 8 | c0);
            if (v >= 0xDC00 && v < 0xE000)
            {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A high surrogate without its
                // partner falls through and is kept as it is.
                out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                // Together with the loop's own step this passes all four bytes of the pair.
                i += 2;
                continue;
            }
        }
        out += static_cast<wchar_t>(u);
    }
    return out;
}
}

bool ReadLines(const std::wstring& sPath, std::vector<std::wstring>& asLines, int* pFormat)
{
    asLines.clear();
    FILE* f = sPath.empty() ? nullptr : tOpenFile(sPath.c_str(), L"rb");
    if (!f)
        return false;
    std::string s;
    char aBuf[65536];
    size_t n;
    while ((n = std::fread(aBuf, 1, sizeof aBuf, f)) > 0)
        s.append(aBuf, n);
    std::fclose(f);

    std::wstring sText;
    int nFormat;
    if (s.size() >= 2 && static_cast<unsigned char>(s[0]) == 0xFE && static_cast<unsigned char>(s[1]) == 0xFF)
    {
        nFormat = FORMAT_UTF16BE;
        sText = tDecodeUTF16(s, 2, true);
    }
    else if (s.size() >= 2 && static_cast<unsigned char>(s[0]) == 0xFF && static_cast<unsigned char>(s[1]) == 0xFE)
    {
        nFormat = FORMAT_UTF16LE;
        sText = tDecodeUTF16(s, 2, false);
    }
    else if (s.size() >= 3 && s.compare(0, 3, "\xEF\xBB\xBF") == 0)
    {
        nFormat = FORMAT_UTF8;
        sText = tFromUTF8(s.substr(3));
    }
    else if (tIsValidUTF8(s))
    {
        // Plain ASCII and an empty file end up here as well.
        nFormat = FORMAT_UTF8;
        sText = tFromUTF8(s);
    }
    else
    {
        nFormat = FORMAT_8BIT;
        // Each byte becomes the character of the same number, so 0xE9 gives U+00E9. The detour
        // through unsigned char prevents negative values.
        for (char c : s)
            sText += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    if (pFormat)
        *pFormat = nFormat;

    size_t nPos = 0;
    // A line end at the end of the file adds no empty line: "a\n\nb\n" gives "a", "" and "b".
    while (nPos < sText.size())
    {
        size_t nEnd = sText.find(L'\n', nPos);
        if (nEnd == std::wstring::npos)
            nEnd = sText.size();
        std::wstring sLine = sText.substr(nPos, nEnd - nPos);
        if (!sLine.empty() && sLine.back() == L'\r')
            sLine.pop_back();
        if (sLine.size() > g_nMaxLine - 1)
            sLine.resize(g_nMaxLine - 1);
        asLines.push_back(sLine);
        nPos = nEnd + 1;
    }
    return true;
}

bool WriteUTF8(const std::wstring& sPath, const std::string& sBody)
{
    if (sPath.empty())
        return false;
    std::wstring sTemp = sPath + L".tmp";
    FILE* f = tOpenFile(sTemp.c_str(), L"wb");
    if (!f)
        return false;
    bool bOk = std::fwrite("\xEF\xBB\xBF", 1, 3, f) == 3;
    bOk = bOk && std::fwrite(sBody.data(), 1, sBody.size(), f) == sBody.size();
    // fclose stands first so that it runs even after a failed write; it also reports errors in
    // flushing the last bytes.
    bOk = (std::fclose(f) == 0) && bOk;
    if (bOk)
        bOk = std::rename(tToUTF8(sTemp).c_str(), tToUTF8(sPath).c_str()) == 0;
    if (!bOk)
        std::remove(tToUTF8(sTemp).c_str());
    return bOk;
}

void Trim(std::wstring& s)
{
    // A fixed list instead of iswspace, so the locale does not matter and a no-break space stays.
    auto bSpace = [](wchar_t c) { return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F) || c == 0x20; };
    size_t b = 0, e = s.size();
    while (b < e && bSpace(s[b]))
        ++b;
    while (e > b && bSpace(s[e - 1]))
        --e;
    s = s.substr(b, e - b);
}

// "a,,b," gives "a", "", "b" and "": a separator at the end opens one more, empty piece.
std::vector<std::wstring> Split(const std::wstring& s, wchar_t cSep)
{
    std::vector<std::wstring> out;
    if (s.empty())
        return out;
    size_t nPos = 0;
    for (;;)
    {
        size_t nEnd = s.find(cSep, nPos);
        if (nEnd == std::wstring::npos)
        {
            out.push_back(s.substr(nPos));
            return out;
        }
        out.push_back(s.substr(nPos, nEnd - nPos));
        nPos = nEnd + 1;
    }
}
}
