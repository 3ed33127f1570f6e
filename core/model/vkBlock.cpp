/*
 * Holds a document's binary blocks and converts properties and special-type records to and from
 * the bytes kept in them. Each block enters its address in a shared set on construction and leaves
 * it on destruction, which is what IsLive consults. The writers build a block's bytes through a
 * memory stream; the readers go through tcBlockReader, share tReadHeader for version and count,
 * and report the first problem in a tsBlockReadResult. Each writer and its reader must keep the
 * same field order.
 */
#include "model/vkBlock.h"

#include "foundation/vkLog.h"
#include "foundation/vkSecretMask.h"
#include "foundation/vkProperties.h"
#include "foundation/vkStream.h"

#include <wx/mstream.h>

#include "model/vkDeletionHook.h"

#include <cstring>
#include <cwctype>
#include <mutex>
#include <unordered_set>

const char* const g_sPropertiesBlockGUID = "0BF4ED0272B414499BCD4324D07EA820";
const char* const g_sSpecialTypesBlockGUID = "35A6C2ACF9584A43957F589EF0952239";
const wchar_t* const g_sPropertiesBlockName = L"Properties";
const wchar_t* const g_sSpecialTypesBlockName = L"SpecialTypes";

namespace
{
// Documents hold a handful of blocks each, so one set under a mutex is cheap.
std::mutex g_LiveBlocksLock;
// The set is created on first use, so blocks built during static initialisation find it, and it is
// never freed, so blocks destroyed at program end still do. Callers must hold g_LiveBlocksLock.
std::unordered_set<const tcBlock*>& tLiveBlocks()
{
    static std::unordered_set<const tcBlock*>* s_pSet = new std::unordered_set<const tcBlock*>;
    return *s_pSet;
}
}

tcBlock::tcBlock()
{
    // The key is zeroed here because, unlike the other members, it has no initialiser in the
    // class.
    std::memset(&m_ID, 0, sizeof m_ID);
    std::lock_guard<std::mutex> lock(g_LiveBlocksLock);
    tLiveBlocks().insert(this);
}

tcBlock::~tcBlock()
{
    {
        // The inner scope releases the lock before the deletion hook runs. The mutex is not
        // recursive, so a hook that called IsLive or deleted another block would otherwise lock it
        // twice. While the hook runs, IsLive already answers false, but the contents are still
        // there.
        std::lock_guard<std::mutex> lock(g_LiveBlocksLock);
        tLiveBlocks().erase(this);
    }
    tModelObjectDeleted(this);
    Destroy();
}

bool tcBlock::IsLive(const tcBlock* pBlock)
{
    std::lock_guard<std::mutex> lock(g_LiveBlocksLock);
    // Only the address is compared and the block is never read, so a pointer to a deleted block
    // may be passed. Null is never in the set and gives false. A new block at a reused address
    // counts as live.
    return tLiveBlocks().count(pBlock) != 0;
}

void tcBlock::Create(const _tGUID& id, unsigned nBlockNum, const wchar_t* sName, const void* pData, unsigned nSize)
{
    // The new name and bytes may be the block's own: Set copies them before
    // the old ones go, so the key is all that is cleared here.
    m_ID = id;
    m_nBlockNum = nBlockNum;
    Set(sName, pData, nSize);
}

void tcBlock::Set(const wchar_t* sName, const void* pData, unsigned nSize)
{
    // Copied before the old contents go, so that a block can be set from
    // its own name or data.
    std::wstring sNewName = sName ? sName : L"";
    std::vector<unsigned char> aNewData;
    // A size without a data pointer, like size 0, leaves the block without data.
    if (nSize > 0 && pData)
    {
        const unsigned char* p = static_cast<const unsigned char*>(pData);
        aNewData.assign(p, p + nSize);
    }
    // The swaps cannot fail, so if one of the copies above runs out of memory, the block keeps its
    // old name and data. The old contents go with the local variables.
    m_sName.swap(sNewName);
    m_aData.swap(aNewData);
}

void tcBlock::Destroy()
{
    std::memset(&m_ID, 0, sizeof m_ID);
    m_nBlockNum = 0;
    m_sName.clear();
    m_aData.clear();
    // Clearing alone keeps the vector's capacity; this asks for the memory back. The block stays
    // registered as live and can be filled again with Create.
    m_aData.shrink_to_fit();
}

namespace
{
std::vector<unsigned char> tStreamBytes(wxMemoryOutputStream& out)
{
    std::vector<unsigned char> a(out.GetLength());
    // An empty vector may have no buffer to copy into.
    if (!a.empty())
        out.CopyTo(a.data(), a.size());
    return a;
}

// A bounded cursor over a block: every read checks the bytes that remain,
// so a damaged count can neither over-read nor cause a large allocation.
class tcBlockReader
{
public:
    // Null data counts as size 0, so that every read fails cleanly instead of following the
    // pointer.
    tcBlockReader(const unsigned char* pData, size_t nSize) : m_pData(pData), m_nSize(pData ? nSize : 0) {}

    size_t Offset() const { return m_nPos; }
    // The position never passes the size, because each read checks first and then advances;
    // otherwise this subtraction would wrap to a huge value.
    size_t Left() const { return m_nSize - m_nPos; }

    bool ReadInt32(int& n)
    {
        if (Left() < 4)
            return false;
        const unsigned char* p = m_pData + m_nPos;
        // Built byte by byte, so neither the alignment of the data nor the machine's byte order
        // matters: 2C 01 00 00 gives 300. The unsigned casts keep the top byte's shift out of the
        // sign bit of an int.
        n = static_cast<int>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        m_nPos += 4;
        return true;
    }

    // A count below 0 or beyond the bytes left is damage; the cursor then
    // stays before the count.
    bool ReadString(std::wstring& s)
    {
        size_t nStart = m_nPos;
        int nCount;
        if (!ReadInt32(nCount))
            return false;
        // The bytes left are halved rather than the count doubled, so nothing can overflow. With 7
        // bytes left, a count of 3 passes and 4 is refused, before any memory is taken for the
        // string.
        if (nCount < 0 || size_t(nCount) > Left() / 2)
        {
            m_nPos = nStart;
            return false;
        }
        std::u16string u(size_t(nCount), u'\0');
        const unsigned char* p = m_pData + m_nPos;
        for (size_t i = 0; i < u.size(); ++i)
            u[i] = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
        m_nPos += size_t(nCount) * 2;
        // wchar_t is wider than 16 bits on some platforms, so the units are gathered as UTF-16 and
        // then converted.
        s = tUTF16ToWide(u.data(), u.size());
        return true;
    }

private:
    const unsigned char* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
};

tsBlockReadResult tDamaged(const tcBlockReader& r, const wchar_t* sProblem)
{
    tsBlockReadResult res;
    res.bOk = false;
    // A failed read leaves the cursor where that value starts, so this offset points at the value
    // that could not be read.
    res.nOffset = r.Offset();
    res.sProblem = sProblem;
    return res;
}

// Reads the version and the record count. The count drives no allocation:
// records are read one by one while the bytes last.
bool tReadHeader(tcBlockReader& r, int& nCount, tsBlockReadResult& res)
{
    int nVersion;
    if (!r.ReadInt32(nVersion))
    {
        res = tDamaged(r, L"format version");
        return false;
    }
    if (nVersion != g_nDocBlockVersion)
    {
        // bOk stays true here. The false return only tells the caller to stop, and the count is
        // not read, since another version may lay out its bytes differently.
        res.bVersionKnown = false;
        return false;
    }
    if (!r.ReadInt32(nCount) || nCount < 0)
    {
        res = tDamaged(r, L"record count");
        return false;
    }
    return true;
}
}

// An empty list still gives 8 bytes, the version and a count of 0.
std::vector<unsigned char> tWritePropertiesBlock(const tcProperties& props)
{
    wxMemoryOutputStream out;
    unsigned n = props.GetNumProperties();
    Str_WriteInt32(&out, g_nDocBlockVersion);
    Str_WriteInt32(&out, static_cast<int>(n));
    for (unsigned i = 0; i < n; ++i)
    {
        tcProperty p = props.GetProperty(i);
        Str_WriteInt32(&out, static_cast<int>(p.GetVar().GetType()));
        Str_WriteString(&out, p.GetVar().GetPath().c_str());
        Str_WriteString(&out, p.GetVar().GetName().c_str());
        Str_WriteString(&out, p.GetValue().c_str());
    }
    return tStreamBytes(out);
}

tsBlockReadResult tReadPropertiesBlock(const unsigned char* pData, size_t nSize, tcProperties& props)
{
    tsBlockReadResult res;
    tcBlockReader r(pData, nSize);
    int nCount = 0;
    if (!tReadHeader(r, nCount, res))
        return res;
    // All four fields are read before anything is stored, so a record cut in the middle sets no
    // property. Bytes after the last counted record are ignored.
    for (int i = 0; i < nCount; ++i)
    {
        int nType;
        std::wstring sPath, sName, sValue;
        if (!r.ReadInt32(nType))
            return tDamaged(r, L"property type");
        if (!r.ReadString(sPath))
            return tDamaged(r, L"property path");
        if (!r.ReadString(sName))
            return tDamaged(r, L"property name");
        if (!r.ReadString(sValue))
            return tDamaged(r, L"property value");
        // Properties hold connection strings and passwords: the log gets
        // them masked, and a value named as a secret not at all.
        std::wstring sShown = tMaskSecrets(sValue).substr(0, 512);
        // A lower-case copy makes the search below ignore case, while the name is logged and
        // stored as it was read.
        std::wstring sLowerName = sName;
        for (wchar_t& c : sLowerName)
            c = static_cast<wchar_t>(std::towlower(c));
        // The words match anywhere in the name, so "DbPassword" is caught too. The whole value is
        // then replaced, whatever tMaskSecrets made of it, but an empty one stays empty so that
        // the log shows nothing was set.
        if (sLowerName.find(L"password") != std::wstring::npos || sLowerName.find(L"pwd") != std::wstring::npos ||
            sLowerName.find(L"secret") != std::wstring::npos || sLowerName.find(L"apikey") != std::wstring::npos ||
            sLowerName.find(L"token") != std::wstring::npos)
            sShown = sValue.empty() ? std::wstring() : std::wstring(g_sSecretMask);
        vkLog(L"DOC_SETPROPERTY: %d,%s,%s,%s", nType, sPath.c_str(), sName.c_str(), sShown.c_str());
        // The property gets the full value as read; masking and shortening apply to the log alone.
        props.SetProperty(static_cast<teVarType>(nType), sPath, sName, wxString(sValue));
    }
    return res;
}

// A record takes 8 bytes plus 8 for each pair, so a single record with two pairs makes a block of
// 8 + 8 + 16 = 32 bytes.
std::vector<unsigned char> tWriteSpecialTypesBlock(const std::vector<tsSpecialTypeRecord>& aRecords)
{
    wxMemoryOutputStream out;
    Str_WriteInt32(&out, g_nDocBlockVersion);
    Str_WriteInt32(&out, static_cast<int>(aRecords.size()));
    for (const tsSpecialTypeRecord& rec : aRecords)
    {
        Str_WriteInt32(&out, rec.nKind);
        Str_WriteInt32(&out, static_cast<int>(rec.aPairs.size()));
        for (const auto& pair : rec.aPairs)
        {
            Str_WriteInt32(&out, pair.first);
            Str_WriteInt32(&out, pair.second);
        }
    }
    return tStreamBytes(out);
}

tsBlockReadResult tReadSpecialTypesBlock(const unsigned char* pData, size_t nSize,
                                         std::vector<tsSpecialTypeRecord>& aOut)
{
    tsBlockReadResult res;
    tcBlockReader r(pData, nSize);
    int nCount = 0;
    if (!tReadHeader(r, nCount, res))
        return res;
    for (int i = 0; i < nCount; ++i)
    {
        tsSpecialTypeRecord rec;
        int nPairs;
        if (!r.ReadInt32(rec.nKind))
            return tDamaged(r, L"special type kind");
        // The pair count reserves no memory. One that is too large just runs into the failing read
        // below once the bytes are used up.
        if (!r.ReadInt32(nPairs) || nPairs < 0)
            return tDamaged(r, L"special type pair count");
        for (int j = 0; j < nPairs; ++j)
        {
            int nElement, nAttribute;
            if (!r.ReadInt32(nElement) || !r.ReadInt32(nAttribute))
            {
                // With a count of 3 but bytes for only two pairs, the record is appended with
                // those two. An element ID whose attribute ID is missing is dropped. A cut in the
                // kind or the pair count adds no record.
                aOut.push_back(std::move(rec));
                return tDamaged(r, L"special type pair");
            }
            rec.aPairs.emplace_back(nElement, nAttribute);
        }
        aOut.push_back(std::move(rec));
    }
    return res;
}
