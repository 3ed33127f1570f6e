/*
 * Loads a table of character names and a list of code point blocks, then answers lookups from
 * them. LoadUnicodeDB checks the mapped names file in full before it publishes anything to the
 * members; the code points and offsets are copied to the heap, while the names stay in the
 * mapping. The character lookups share one index, the position in the code point array, and are
 * bounded by m_uNumChars, so they give empty results until a load succeeds. The blocks come from a
 * separate text file through LoadUnicodeBlocks and are held in their own vector, which
 * GetBlockInfo scans.
 */
#include "languages/vkUnicode.h"

#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkFile.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"

#include <wx/string.h>

#include <cstdio>
#include <cstring>
#include <memory>

// Constant-initialised: constexpr constructor, no dynamic initialisation.
tcUnicodeDatabase g_UnicodeDB;

// The address of a global, so never null and not the caller's to delete.
tcUnicodeDatabase* tUnicodeCharDatabase() { return &g_UnicodeDB; }

namespace
{
// Tested before the count is used for sizes: at the limit the two arrays take 4,000,000 bytes
// each.
const uint32_t kMaxChars = 1000000;

// Assembled byte by byte, so neither the alignment of p nor the host's byte order matters: 01 02
// 00 00 gives 0x0201, or 513. The casts come before the shifts because a top byte of 0x80 or more
// would not fit a signed int after the shift by 24.
uint32_t tGetLE32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The value of a hexadecimal digit judged by its low 8 bits; 0 for others.
unsigned tLowByteHexValue(wchar_t c)
{
    // Higher bits are dropped, so U+0141 (low byte 0x41) counts as 'A' and gives 10.
    unsigned char b = static_cast<unsigned char>(c & 0xFF);
    if (b >= '0' && b <= '9')
        return b - '0';
    if (b >= 'a' && b <= 'f')
        return b - 'a' + 10;
    if (b >= 'A' && b <= 'F')
        return b - 'A' + 10;
    return 0;
}

// Nothing is rejected: a character that is no digit adds 0 but still shifts the value. "1F" gives
// 1 * 16 + 15 = 31. The sum is unsigned, so more than eight digits wrap and keep the last eight.
int32_t tHexToInt(const std::wstring& s)
{
    uint32_t u = 0;
    for (wchar_t c : s)
        u = u * 16 + tLowByteHexValue(c);
    return static_cast<int32_t>(u);
}
}

tcUnicodeDatabase::~tcUnicodeDatabase()
{
    FreeNames();
    delete m_pBlocks;
}

// Gives back the two arrays and the mapping. m_pNames points into the mapping, so it is cleared
// with it and never freed on its own. Resetting everything makes a second call harmless, and the
// zero count stops the lookups from touching the null pointers.
void tcUnicodeDatabase::FreeNames()
{
    delete[] m_pCodePoints;
    delete[] m_pNameOffsets;
    if (m_pMapping)
        tUnmapFile(m_pMapping);
    m_pCodePoints = nullptr;
    m_pNameOffsets = nullptr;
    m_pNames = nullptr;
    m_pMapping = nullptr;
    m_uNumChars = 0;
}

void tcUnicodeDatabase::UnloadUnicodeDB()
{
    FreeNames();
    // The vector is emptied but kept; the destructor deletes it.
    if (m_pBlocks)
        m_pBlocks->clear();
}

// "UnicodeDatabase.dat", little-endian:
//   0        4    N, the number of characters, at most 1,000,000
//   4        4N   code points, ascending
//   4+4N     4N   byte offset of each name in the names block
//   4+8N     4    M, the size of the names block
//   8+8N     M    zero-terminated UTF-8 names
// The file is mapped whole and every count and offset is checked against
// its size, so that a damaged file is refused instead of being read past its
// end.
void tcUnicodeDatabase::LoadUnicodeDB(const std::wstring& sFolder)
{
    tcDebugInfo di("LoadUnicodeDB");
    tcLog::LogStr("LoadUnicodeDB", true);
    vkLog(L"Loading Unicode Character Database");
    // The old names go first, so after any failure below the database is empty, not left with
    // earlier data.
    FreeNames();
    std::wstring sPath = tPathCombineW(sFolder, L"UnicodeDatabase.dat");
    if (!tFileExists(sPath))
    {
        vkLogError(L"UnicodeDatabase.dat not found (%s)", sPath.c_str());
        return;
    }
    // Mapped, not read: the start-up pays only for the code points and
    // offsets it checks; the names come in when asked for.
    if (tGetFileSizeW(sPath) < 4)
    {
        vkLogError(L"Failed to load Unicode Character Database UnicodeDatabase.dat (error reading character names block)");
        UnloadUnicodeDB();
        return;
    }
    unsigned long long uMapped = 0;
    void* pMapping = tMapFile(wxString(sPath), uMapped);
    if (!pMapping)
    {
        vkLogError(L"Failed to load Unicode Character Database UnicodeDatabase.dat");
        return;
    }
    // Given back on every early return below.
    std::unique_ptr<void, int (*)(void*)> mapping(pMapping, &tUnmapFile);
    const unsigned char* p = static_cast<const unsigned char*>(pMapping);
    // The length of the mapping itself, not the file size asked for earlier, bounds every read
    // below.
    uint64_t uBytes = uMapped;

    if (uBytes < 4)
    {
        vkLogError(L"Failed to load Unicode Character Database UnicodeDatabase.dat (error reading character names block)");
        UnloadUnicodeDB();
        return;
    }
    uint32_t uCount = tGetLE32(p);
    if (uCount > kMaxChars)
    {
        vkLogError(L"Failed to load Unicode Character Database UnicodeDatabase.dat (uNumChars is out of range: %d)",
                   static_cast<int>(uCount));
        return;
    }
    // Where the names start: with 3 characters 8 + 24 = 32, the size M being in bytes 28 to 31.
    uint64_t uNamesAt = 8 + 8 * static_cast<uint64_t>(uCount);
    // M is read only when the file reaches that far; otherwise 0 stands in and the next test
    // refuses it.
    uint32_t uNamesSize = uBytes >= uNamesAt ? tGetLE32(p + uNamesAt - 4) : 0;
    // The first condition must stay ahead of the subtraction, which would wrap for a file shorter
    // than uNamesAt. Bytes after the names block are tolerated.
    if (uBytes < uNamesAt || uNamesSize == 0 || uNamesSize > uBytes - uNamesAt)
    {
        vkLogError(L"Failed to load Unicode Character Database UnicodeDatabase.dat (error reading character names block)");
        UnloadUnicodeDB();
        return;
    }
    const unsigned char* pNames = p + uNamesAt;
    // Every name must end inside the block: the last byte is a zero, and no
    // offset points past it.
    if (pNames[uNamesSize - 1] != 0)
    {
        vkLogError(L"Failed to load Unicode Character Database UnicodeDatabase.dat (names block not terminated)");
        UnloadUnicodeDB();
        return;
    }
    // Held by smart pointers until the load succeeds, so the early return in the loop frees both.
    std::unique_ptr<uint32_t[]> pCodes(new uint32_t[uCount ? uCount : 1]);
    std::unique_ptr<uint32_t[]> pOffsets(new uint32_t[uCount ? uCount : 1]);
    for (uint32_t i = 0; i < uCount; ++i)
    {
        pCodes[i] = tGetLE32(p + 4 + 4 * static_cast<uint64_t>(i));
        pOffsets[i] = tGetLE32(p + 4 + 4 * static_cast<uint64_t>(uCount) + 4 * static_cast<uint64_t>(i));
        if (pOffsets[i] >= uNamesSize)
        {
            vkLogError(L"Failed to load Unicode Character Database UnicodeDatabase.dat (name offset out of range at "
                       L"index %d)",
                       static_cast<int>(i));
            UnloadUnicodeDB();
            return;
        }
    }
    // Reached only when every check has passed. Ownership moves to the members here, and from now
    // on FreeNames gives it back.
    m_pMapping = mapping.release();
    m_pNames = reinterpret_cast<const char*>(pNames);
    m_pCodePoints = pCodes.release();
    m_pNameOffsets = pOffsets.release();
    m_uNumChars = uCount;
    vkLog(L"Loading Unicode Character Database: Done");
}

// A binary search, which relies on the code points being ascending. With codes 32, 65, 97 a search
// for 66 tries index 1, then index 2, and ends with low and high both 2: no match, empty name.
std::wstring tcUnicodeDatabase::GetCharName(uint32_t uCode) const
{
    tcDebugInfo di("GetCharName");
    if (!m_uNumChars)
        return std::wstring();
    uint32_t uLow = 0, uHigh = m_uNumChars;  // half-open, so no index wraps below 0
    while (uLow < uHigh)
    {
        uint32_t uMid = uLow + (uHigh - uLow) / 2;
        if (m_pCodePoints[uMid] == uCode)
            return tFromUTF8(NameAt(uMid));
        if (m_pCodePoints[uMid] < uCode)
            uLow = uMid + 1;
        else
            uHigh = uMid;
    }
    return std::wstring();
}

std::wstring tcUnicodeDatabase::GetCharNameByIndex(uint32_t uIndex) const
{
    tcDebugInfo di("GetCharNameByIndex");
    return uIndex < m_uNumChars ? tFromUTF8(NameAt(uIndex)) : std::wstring();
}

// Hands out the stored UTF-8 bytes without the conversion that GetCharNameByIndex makes.
std::string tcUnicodeDatabase::GetCharName8ByIndex(uint32_t uIndex) const
{
    tcDebugInfo di("GetCharName8ByIndex");
    return uIndex < m_uNumChars ? std::string(NameAt(uIndex)) : std::string();
}

// Out of range gives 0, which is also the code of U+0000, so a caller that must tell them apart
// has to check the index itself.
uint32_t tcUnicodeDatabase::GetCharByIndex(uint32_t uIndex) const
{
    tcDebugInfo di("GetCharByIndex");
    return uIndex < m_uNumChars ? m_pCodePoints[uIndex] : 0;
}

// Collects the indices, in ascending order, of names that contain the text; they fit the ByIndex
// methods. The comparison is on UTF-8 bytes and case-sensitive. A null text leaves aIndices as it
// was, any other text replaces its contents. Every name is visited, which brings in the mapped
// pages that the load left alone.
void tcUnicodeDatabase::CharNameSearch(const wchar_t* sText, std::vector<uint32_t>& aIndices) const
{
    tcDebugInfo di("CharNameSearch");
    if (!sText)
        return;
    aIndices.clear();
    std::string sPart = tToUTF8(sText);
    for (uint32_t i = 0; i < m_uNumChars; ++i)
        if (std::strstr(NameAt(i), sPart.c_str()))
            aIndices.push_back(i);
}

// Replaces the block list from the text file. The list is cleared before the file is looked for,
// so false means an empty list; true means only that the file was read, as lines that do not parse
// are skipped silently.
bool tcUnicodeDatabase::LoadUnicodeBlocks(const std::wstring& sFolder)
{
    tcDebugInfo di("LoadUnicodeBlocks");
    tcLog::LogStr("LoadUnicodeBlocks", true);
    if (!m_pBlocks)
        m_pBlocks = new std::vector<tsUniBlock>;
    m_pBlocks->clear();
    std::wstring sPath = tPathCombineW(sFolder, L"Blocks.txt");
    if (!tFileExists(sPath))
    {
        vkLog(L"Blocks.txt not found");
        return false;
    }
    int nKind = 0;
    FILE* pFile = tOpenTextFile(wxString(sPath), nKind, g_nEncoding);
    if (!pFile)
    {
        vkLogError(L"Blocks.txt: Failed to open");
        return false;
    }
    tcTextFileLineReader reader(pFile, nKind, g_nEncoding);
    std::wstring sLine;
    for (;;)
    {
        sLine.clear();
        reader.ReadLineIntoStr(sLine);
        if (std::feof(pFile))
            break;  // the end, or a last line without its line end
        if (sLine.empty() || sLine[0] == L'#')
            continue;
        size_t nSemi = sLine.find(L';');
        if (nSemi == std::wstring::npos)
            continue;
        std::wstring sRange = sLine.substr(0, nSemi), sName = sLine.substr(nSemi + 1);
        tStrTrim(sRange);
        tStrTrim(sName);
        // The split below works on a single character, so the double dot is reduced first:
        // "0000..007F" becomes "0000.007F", then "0000" and "007F", stored as 0 and 127.
        tStrReplaceW(sRange, L"..", L".", true);
        std::wstring sFirst = tStrBeforeFirst(sRange, L'.');
        std::wstring sLast = tStrAfterFirst(sRange, L'.');
        if (sName.empty() || sFirst.empty() || sLast.empty())
            continue;
        tsUniBlock block;
        block.m_nFirst = tHexToInt(sFirst);
        block.m_nLast = tHexToInt(sLast);
        block.m_sName = sName;
        m_pBlocks->push_back(block);
    }
    tCloseTextFile(pFile);
    return true;
}

// Both ends of a block belong to it, and the first match in file order wins. When nothing matches,
// or no blocks were ever loaded, block is left unchanged.
bool tcUnicodeDatabase::GetBlockInfo(int32_t nCode, tsUniBlock& block) const
{
    tcDebugInfo di("GetBlockInfo");
    if (!m_pBlocks)
        return false;
    for (const tsUniBlock& b : *m_pBlocks)
        if (b.m_nFirst <= nCode && nCode <= b.m_nLast)
        {
            block = b;
            return true;
        }
    return false;
}
