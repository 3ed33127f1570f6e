// Builds the bytes of Unihan.dat, and of the other little-endian database
// files, for tests.
#pragma once

#include <cstdint>
#include <string>

namespace qtest
{
inline void Put32(std::string& s, uint32_t u)
{
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((u >> (8 * i)) & 0xFF);
}

// One 28-byte record; the Pinyin units are written as given, padded with
// zero units to eight.
inline std::string UnihanRecord(int32_t nCode, int32_t nRadical, int32_t nStrokes, const std::u16string& sPinyin)
{
    std::string s;
    Put32(s, static_cast<uint32_t>(nCode));
    Put32(s, static_cast<uint32_t>(nRadical));
    Put32(s, static_cast<uint32_t>(nStrokes));
    for (size_t i = 0; i < 8; ++i)
    {
        char16_t c = i < sPinyin.size() ? sPinyin[i] : 0;
        s += static_cast<char>(c & 0xFF);
        s += static_cast<char>(c >> 8);
    }
    return s;
}
}
