// The Unihan table: radical number, stroke count and Pinyin reading of the
// CJK ideographs, loaded from "Unihan.dat" and searched by code point.
#pragma once

#include <cstdint>
#include <string>

// tsUnihanChar is one record of the table, stored in the file as it is in
// memory (28 bytes, little-endian):
//   offset 0  int32      code point
//   offset 4  int32      radical number
//   offset 8  int32      stroke count
//   offset 12 uint16[8]  Pinyin as UTF-16 units, ended by a zero unit
struct tsUnihanChar
{
    int32_t m_nCode;
    int32_t m_nRadical;
    int32_t m_nStrokes;
    uint16_t m_aPinyin[8];

    // The Pinyin reading; at most 7 units are read, so a field without its
    // zero unit still gives a terminated text.
    std::wstring GetPinyin() const;
};
static_assert(sizeof(tsUnihanChar) == 28, "tsUnihanChar is stored as it is in memory");

// The loaded records, ascending by code point; null and 0 while unloaded.
extern tsUnihanChar* g_pUnihanChars;
extern int32_t g_nNumUnihanChars;

// Loads "Unihan.dat" from the folder; true on success. A loaded table is
// freed first.
bool LoadUnihanDB(const std::wstring& sFolder);
void UnloadUnihanDB();
bool tIsUnihanDBLoaded();
int tGetNumUnihanChars();
// The index must be below tGetNumUnihanChars(); null while unloaded.
tsUnihanChar* tGetUnihanCharByIndex(int nIndex);
// The record of the code point, or null.
tsUnihanChar* tFindUnihanChar(int32_t nCode);
