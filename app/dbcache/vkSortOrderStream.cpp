/*
 * Writes a document's sort methods as bytes and reads them back in the same order. The helpers
 * check a length against the bytes left before memory is allocated for it. Reading adds one
 * finished method at a time, so those before a malformed one stay in the document.
 */
#include "dbcache/vkSortOrderStream.h"

#include "foundation/vkDebug.h"
#include "foundation/vkGUID.h"
#include "foundation/vkLog.h"
#include "foundation/vkStream.h"
#include "model/vkSortMethod.h"
#include "model/vkDocument.h"

#include <wx/stream.h>

#include <memory>
#include <vector>

namespace
{
// An int32 that must be there in full.
bool ReadInt(wxInputStream* pIn, int& n)
{
    unsigned char a[4];
    if (tStreamReadRaw(pIn, a, 4) != 4)
        return false;
    n = static_cast<int>(static_cast<unsigned>(a[0]) | static_cast<unsigned>(a[1]) << 8 |
                         static_cast<unsigned>(a[2]) << 16 | static_cast<unsigned>(a[3]) << 24);
    return true;
}

// A negative size is refused, which also makes the later cast of the block length to size_t valid.
// When the bytes left are unknown (negative), any other size passes and the read itself finds an
// early end.
bool Fits(wxInputStream* pIn, int64_t nBytes)
{
    const int64_t nLeft = tStreamBytesLeft(pIn);
    return nBytes >= 0 && (nLeft < 0 || nBytes <= nLeft);
}

// A string whose count must fit what is left; false otherwise.
bool ReadText(wxInputStream* pIn, std::wstring& s)
{
    int n = 0;
    if (!ReadInt(pIn, n) || n < 0 || !Fits(pIn, int64_t(n) * 2))
        return false;
    std::u16string units(static_cast<size_t>(n), u'\0');
    if (n && tStreamReadRaw(pIn, &units[0], size_t(n) * 2) != size_t(n) * 2)
        return false;
    // The units arrived as raw little-endian bytes; rebuilding each from its two bytes gives the
    // same text on any host: 41 00 becomes U+0041.
    for (char16_t& c : units)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&c);
        c = static_cast<char16_t>(p[0] | p[1] << 8);
    }
    s = tUTF16ToWide(units.data(), units.size());
    return true;
}
}

void WriteSortOrdersToStream(tcDocument* pDoc, wxOutputStream* pStream)
{
    tcDebugInfo debug("WriteSortOrdersToStream");
    if (!pDoc || !pStream)
        return;
    const int nMethods = pDoc->GetNumSortMethods();
    Str_WriteInt32(pStream, nMethods);
    for (int i = 0; i < nMethods; ++i)
    {
        const tcSortMethod* pMethod = pDoc->GetSortMethod(i);
        // A method named AB with a 3-byte block takes 68 bytes for the GUID text, 8 for the name
        // and 7 for the block, 83 in all.
        Str_WriteString(pStream, tGUIDToString(pMethod->GetID()).c_str());
        Str_WriteString(pStream, pMethod->GetName() ? pMethod->GetName() : L"");
        Str_WriteInt32(pStream, static_cast<int>(pMethod->GetCfgSize()));
        if (pMethod->GetCfgSize())
            pStream->Write(pMethod->GetCfgData(), pMethod->GetCfgSize());
    }
}

bool ReadSortOrdersFromStream(tcDocument* pDoc, wxInputStream* pStream)
{
    tcDebugInfo debug("ReadSortOrdersFromStream");
    if (!pDoc || !pStream)
        return true;
    int nMethods = 0;
    if (!ReadInt(pStream, nMethods))
        return false;
    if (nMethods < 0)
        return false;
    // The method count is not used to allocate anything; a count that is too large ends at the
    // first method that cannot be read.
    for (int i = 0; i < nMethods; ++i)
    {
        std::wstring sGUID, sName;
        int nSize = 0;
        _tGUID guid;
        if (!ReadText(pStream, sGUID) || !tTryStringToGUID(guid, sGUID) || !ReadText(pStream, sName) ||
            !ReadInt(pStream, nSize) || !Fits(pStream, nSize))
        {
            vkLog(L"ReadSortOrdersFromStream: method %d of %d is malformed; reading stops", i + 1, nMethods);
            return false;
        }
        std::vector<unsigned char> aBlock(static_cast<size_t>(nSize));
        if (nSize && tStreamReadRaw(pStream, aBlock.data(), aBlock.size()) != aBlock.size())
            return false;
        auto pMethod = std::make_unique<tcSortMethod>();
        pMethod->Init(guid);
        // A plug-in this program lacks leaves the method without a sort
        // object; it keeps its GUID, name and block all the same.
        pMethod->InitUsingCfgData(aBlock.empty() ? nullptr : aBlock.data(), static_cast<unsigned>(aBlock.size()));
        pMethod->SetName(sName.c_str());
        // The document receives the method only when it is complete; until then the unique_ptr
        // deletes it on the way out.
        pDoc->AddSortMethod(pMethod.release());
    }
    return true;
}
