// Line-by-line reading and UTF-8 writing of the language data files (sort
// tables, interface catalogues). The encoding is taken from the byte-order
// mark; without one the bytes are read as UTF-8 when they are valid UTF-8,
// else as 8-bit text.
#pragma once

#include <string>
#include <vector>

namespace langfile
{
// Detected text formats, as the data-file loaders log them.
enum teTextFormat { FORMAT_8BIT = 0, FORMAT_UTF16BE = 1, FORMAT_UTF16LE = 2, FORMAT_UTF8 = 3 };

// Longest line kept; the rest of a longer line is cut.
const size_t g_nMaxLine = 0x20000;

// The file's lines without their ends; false when it cannot be opened.
bool ReadLines(const std::wstring& sPath, std::vector<std::wstring>& asLines, int* pFormat = nullptr);
// Writes UTF-8 with a byte-order mark beside the target and renames it over
// the target; false when anything fails (the old file then stays).
bool WriteUTF8(const std::wstring& sPath, const std::string& sBody);
// Removes U+0009-U+000D, U+001C-U+001F and U+0020 from both ends.
void Trim(std::wstring& s);
// The pieces between separators, empty ones kept; an empty text gives none.
std::vector<std::wstring> Split(const std::wstring& s, wchar_t cSep);
}
