// Named binary blocks of a document, and the stored formats of the two
// blocks the document keeps for itself ("Properties" and "SpecialTypes").
#pragma once

#include "foundation/vkGUID.h"

#include <string>
#include <utility>
#include <vector>

class tcProperties;

// tcBlock is one named byte string of a document, keyed by a GUID (the kind
// of data) and a block number (several blocks of one kind). Every data
// source stores blocks unchanged, so any part of the system can keep data in
// a document under its own GUID.
class tcBlock
{
public:
    tcBlock();
    ~tcBlock();

    // Releases what the block held, then takes the key, a copy of the name
    // (null: empty) and a copy of nSize bytes of data.
    void Create(const _tGUID& id, unsigned nBlockNum, const wchar_t* sName, const void* pData, unsigned nSize);
    // Replaces name and data; the key stays. Size 0 leaves no data.
    void Set(const wchar_t* sName, const void* pData, unsigned nSize);
    // Releases name and data and zeroes key and size.
    void Destroy();

    const _tGUID& GetID() const { return m_ID; }
    unsigned GetBlockNum() const { return m_nBlockNum; }
    // The display name; "" when empty, never null.
    const wchar_t* GetName() const { return m_sName.c_str(); }
    // The contents; null when the size is 0.
    const unsigned char* GetData() const { return m_aData.empty() ? nullptr : m_aData.data(); }
    unsigned GetSize() const { return static_cast<unsigned>(m_aData.size()); }

    // True while the block at this address exists (blocks register
    // themselves), so that a remembered address can be checked before use.
    static bool IsLive(const tcBlock* pBlock);

    tcBlock(const tcBlock&) = delete;
    tcBlock& operator=(const tcBlock&) = delete;

private:
    _tGUID m_ID;
    unsigned m_nBlockNum = 0;
    std::wstring m_sName;
    std::vector<unsigned char> m_aData;
};

// The keys and names of the document's own blocks (block number 0).
extern const char* const g_sPropertiesBlockGUID;   // "Properties"
extern const char* const g_sSpecialTypesBlockGUID; // "SpecialTypes"
extern const wchar_t* const g_sPropertiesBlockName;
extern const wchar_t* const g_sSpecialTypesBlockName;

// Both formats use the binary stream primitives: int32 little-endian; a
// string is an int32 count of UTF-16 units, then the units as UTF-16LE, no
// terminator.
//
// "Properties":
//   0   4   int32 format version, 1
//   4   4   int32 number of records N
//   8   ... N records in list order (path, then name):
//           int32 value type (teVarType), string path, string name,
//           string value text
// Defaults, descriptions and meta-types are not stored; the code that
// declares a property supplies them.
//
// "SpecialTypes":
//   0   4   int32 format version, 1
//   4   4   int32 number of records N
//   8   ... N records: int32 kind, int32 pair count M,
//           M x (int32 element type ID, int32 attribute ID)
const int g_nDocBlockVersion = 1;

// Why a block did not read to its end. A block of another version is not an
// error: its content is simply not used.
struct tsBlockReadResult
{
    bool bOk = true;
    bool bVersionKnown = true;
    // Byte offset and field of the first problem.
    size_t nOffset = 0;
    std::wstring sProblem;
};

// The "Properties" block of a property list.
std::vector<unsigned char> tWritePropertiesBlock(const tcProperties& props);
// Stores every complete record with SetProperty (so no change hook runs),
// logging each as "DOC_SETPROPERTY: %d,%s,%s,%s". Records before a damaged
// one are kept; reading stops at the damage.
tsBlockReadResult tReadPropertiesBlock(const unsigned char* pData, size_t nSize, tcProperties& props);

// One record of the "SpecialTypes" block as stored.
struct tsSpecialTypeRecord
{
    int nKind = -1;
    std::vector<std::pair<int, int>> aPairs;
};
std::vector<unsigned char> tWriteSpecialTypesBlock(const std::vector<tsSpecialTypeRecord>& aRecords);
// Appends the complete records (a record cut short keeps the pairs read
// before the cut); stops at the damage.
tsBlockReadResult tReadSpecialTypesBlock(const unsigned char* pData, size_t nSize,
                                         std::vector<tsSpecialTypeRecord>& aOut);
