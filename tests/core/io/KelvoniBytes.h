// Builds expected byte images of stored records field by field, and runs
// writers into memory.
#pragma once

#include <wx/mstream.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qbytes
{
typedef std::vector<unsigned char> tBytes;

struct tcBytes
{
    tBytes a;

    tcBytes& B(unsigned char n)
    {
        a.push_back(n);
        return *this;
    }
    tcBytes& I32(int32_t n)
    {
        uint32_t u = uint32_t(n);
        for (int i = 0; i < 4; ++i)
            a.push_back((unsigned char)(u >> (8 * i)));
        return *this;
    }
    // Counted UTF-16LE; the texts of the tests are in the basic plane.
    tcBytes& Str(const std::wstring& s)
    {
        I32(int32_t(s.size()));
        for (wchar_t c : s)
        {
            a.push_back((unsigned char)(c & 0xFF));
            a.push_back((unsigned char)((c >> 8) & 0xFF));
        }
        return *this;
    }
    tcBytes& Raw(const tBytes& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return *this;
    }
};

inline tBytes Contents(wxMemoryOutputStream& out)
{
    tBytes a(out.GetLength());
    if (!a.empty())
        out.CopyTo(a.data(), a.size());
    return a;
}

// Hex dump around the first difference, for readable failures.
inline std::string FirstDifference(const tBytes& want, const tBytes& got)
{
    size_t i = 0;
    while (i < want.size() && i < got.size() && want[i] == got[i])
        ++i;
    if (i == want.size() && i == got.size())
        return "equal";
    char buf[96];
    snprintf(buf, sizeof buf, "first difference at %zu (want %d, got %d; sizes %zu, %zu)", i,
             i < want.size() ? want[i] : -1, i < got.size() ? got[i] : -1, want.size(), got.size());
    return buf;
}
} // namespace qbytes
