// The Unicode character names and blocks: names of code points, the block
// that holds a code point, and the search of names by a part of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// tsUniBlock is one Unicode block: a range of code points and its name.
struct tsUniBlock
{
    int32_t m_nFirst = 0;
    int32_t m_nLast = 0;
    std::wstring m_sName;
};

// tcUnicodeDatabase holds the character names of "UnicodeDatabase.dat" in
// one UTF-8 block with an offset table, and the blocks of "Blocks.txt".
class tcUnicodeDatabase
{
public:
    constexpr tcUnicodeDatabase() = default;
    virtual ~tcUnicodeDatabase();
    tcUnicodeDatabase(const tcUnicodeDatabase&) = delete;
    tcUnicodeDatabase& operator=(const tcUnicodeDatabase&) = delete;

    // Loads the names of "UnicodeDatabase.dat" in the folder; names loaded
    // before are freed first. Failures are logged.
    void LoadUnicodeDB(const std::wstring& sFolder);
    // Frees the names and empties the block list.
    void UnloadUnicodeDB();
    // Replaces the block list by the blocks of "Blocks.txt" in the folder;
    // true when the file was read.
    bool LoadUnicodeBlocks(const std::wstring& sFolder);

    // The character's name; empty when it has none or nothing is loaded.
    std::wstring GetCharName(uint32_t uCode) const;
    // The name of the index-th character in database order, decoded or as
    // its UTF-8 bytes; empty when the index is not below the count.
    std::wstring GetCharNameByIndex(uint32_t uIndex) const;
    std::string GetCharName8ByIndex(uint32_t uIndex) const;
    // The index-th code point; 0 when the index is not below the count.
    uint32_t GetCharByIndex(uint32_t uIndex) const;
    // The number of characters with a name; 0 while nothing is loaded.
    uint32_t GetNumChars() const { return m_uNumChars; }
    // Empties the list and fills it with the indices, ascending, of the
    // characters whose names contain the text (exact, case-sensitive; an
    // empty text matches every name). A null text changes nothing.
    void CharNameSearch(const wchar_t* sText, std::vector<uint32_t>& aIndices) const;
    // Copies the first block in file order that holds the code point; false,
    // leaving the record alone, when none does.
    bool GetBlockInfo(int32_t nCode, tsUniBlock& block) const;

private:
    void FreeNames();
    const char* NameAt(uint32_t uIndex) const { return m_pNames + m_pNameOffsets[uIndex]; }

    uint32_t m_uNumChars = 0;
    uint32_t* m_pCodePoints = nullptr;
    uint32_t* m_pNameOffsets = nullptr;
    // The names lie in the mapped file (m_pMapping), read from the disk
    // only as far as they are looked at.
    const char* m_pNames = nullptr;
    void* m_pMapping = nullptr;
    // Null until the first block is loaded, so that the process-wide object
    // needs no dynamic construction.
    std::vector<tsUniBlock>* m_pBlocks = nullptr;
};

// The process-wide database, empty until the program loads it.
extern tcUnicodeDatabase g_UnicodeDB;
tcUnicodeDatabase* tUnicodeCharDatabase();
