#include "io/vkKelvoniMatchScan.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkParallel.h"
#include "io/vkKelvoniFile.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// The class byte and the records before it have the layout the scan reads
// from this version on.
constexpr int nScanFromVersion = 49;
// Element type IDs below this are looked up in a table, others in a map.
constexpr unsigned nDirectTypes = 4096;
// The smallest child record, as the tree reader bounds a child count.
constexpr unsigned nScanMinChildBytes = 9;

inline unsigned ScanUnitAt(const unsigned char* p, size_t i)
{
    return static_cast<unsigned>(p[2 * i]) | (static_cast<unsigned>(p[2 * i + 1]) << 8);
}

void ScanAppendUnit(std::string& s, unsigned u)
{
    s += static_cast<char>(u & 0xFF);
    s += static_cast<char>((u >> 8) & 0xFF);
}

// The UTF-16LE bytes of a text as the tree holds it: cut at its first 0.
std::string ScanUTF16(const wchar_t* s)
{
    std::string sOut;
    for (; s && *s; ++s)
    {
        const uint32_t c = static_cast<uint32_t>(*s);
        if (c >= 0x10000 && c <= 0x10FFFF)
        {
            ScanAppendUnit(sOut, 0xD800 + ((c - 0x10000) >> 10));
            ScanAppendUnit(sOut, 0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            ScanAppendUnit(sOut, c);
    }
    return sOut;
}

// The first unit from i on that is c or 0; n when there is none.
size_t ScanNextCandidate(const unsigned char* p, size_t i, size_t n, unsigned c)
{
#if defined(__SSE2__)
    const __m128i vFirst = _mm_set1_epi16(static_cast<short>(c));
    const __m128i vZero = _mm_setzero_si128();
    while (i + 8 <= n)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
        const int nMask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, vFirst), _mm_cmpeq_epi16(v, vZero)));
        if (nMask)
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(nMask))) / 2;
        i += 8;
    }
#endif
    for (; i < n; ++i)
    {
        const unsigned u = ScanUnitAt(p, i);
        if (u == c || u == 0)
            return i;
    }
    return n;
}
}

tcKelvoniMatchScan::tcKelvoniMatchScan(const std::wstring& sWord) : m_sWord(sWord)
{
    for (wchar_t c : sWord)
    {
        // A surrogate of its own would compare with half of a pair in the
        // stored units, where the tree holds one character.
        const uint32_t u = static_cast<uint32_t>(c);
        if ((u >= 0xD800 && u < 0xE000) || u > 0x10FFFF || u == 0)
            m_bComplete = false;
    }
    // Compared byte for byte with the file's little-endian units.
    m_sUnits = ScanUTF16(sWord.c_str());
}

bool tcKelvoniMatchScan::IsComplete() const
{
    if (!m_bComplete)
        return false;
    if (m_nTargetsFound < 0)
        m_nTargetsFound = TargetsFound() ? 1 : 0;
    return m_nTargetsFound == 1;
}

bool tcKelvoniMatchScan::TargetsFound() const
{
    if (m_aTargets.empty())
        return true;
    // The first entry of an ID in reading order is the one a reference
    // finds, as in the tree reader's look-up. IDs are given out one after
    // another, so a table by ID is mostly small; a sort serves otherwise.
    unsigned nMaxID = 0;
    for (size_t nStart : m_aEntryStarts)
        nMaxID = std::max(nMaxID, m_aNodeIDs[nStart]);
    const bool bTable = nMaxID < (unsigned(1) << 25);
    std::vector<uint32_t> aFirst;
    std::vector<uint64_t> aKeys;
    if (bTable)
    {
        aFirst.assign(static_cast<size_t>(nMaxID) + 1, 0);
        for (size_t k = 0; k < m_aEntryStarts.size(); ++k)
        {
            uint32_t& n = aFirst[m_aNodeIDs[m_aEntryStarts[k]]];
            if (n == 0)
                n = static_cast<uint32_t>(k + 1);
        }
    }
    else
    {
        aKeys.reserve(m_aEntryStarts.size());
        for (size_t k = 0; k < m_aEntryStarts.size(); ++k)
            aKeys.push_back((static_cast<uint64_t>(m_aNodeIDs[m_aEntryStarts[k]]) << 32) | k);
        std::sort(aKeys.begin(), aKeys.end());
    }
    for (const tsTarget& t : m_aTargets)
    {
        size_t k = 0;
        if (bTable)
        {
            if (t.nEntry > nMaxID || aFirst[t.nEntry] == 0)
                return false;
            k = aFirst[t.nEntry] - 1;
        }
        else
        {
            const auto it = std::lower_bound(aKeys.begin(), aKeys.end(), static_cast<uint64_t>(t.nEntry) << 32);
            if (it == aKeys.end() || (*it >> 32) != t.nEntry)
                return false;
            k = static_cast<size_t>(*it & 0xFFFFFFFFu);
        }
        const size_t nEnd = k + 1 < m_aEntryStarts.size() ? m_aEntryStarts[k + 1] : m_aNodeIDs.size();
        for (size_t s = t.nFirstSense; s < t.nFirstSense + t.nSenses; ++s)
        {
            // Nodes without an ID of their own (texts) would answer 0.
            if (m_aSenseIDs[s] == 0 ||
                std::find(m_aNodeIDs.begin() + static_cast<std::ptrdiff_t>(m_aEntryStarts[k]),
                          m_aNodeIDs.begin() + static_cast<std::ptrdiff_t>(nEnd), m_aSenseIDs[s]) ==
                    m_aNodeIDs.begin() + static_cast<std::ptrdiff_t>(nEnd))
                return false;
        }
    }
    return true;
}

int tcKelvoniMatchScan::GetNumChildren(const tcNode* pSection) const
{
    for (const auto& s : m_aSections)
        if (s.first == pSection)
            return s.second;
    return 0;
}

void tcKelvoniMatchScan::Search(const unsigned char* p, size_t nUnits)
{
    const size_t m = m_sUnits.size() / 2;
    if (m == 0)
        return;
    const unsigned cFirst = ScanUnitAt(reinterpret_cast<const unsigned char*>(m_sUnits.data()), 0);
    size_t i = 0;
    for (;;)
    {
        i = ScanNextCandidate(p, i, nUnits, cFirst);
        if (i + m > nUnits || ScanUnitAt(p, i) == 0)
            return;
        // Hits do not overlap: the search goes on after each.
        if (std::memcmp(p + 2 * i, m_sUnits.data(), 2 * m) == 0)
        {
            ++m_nHits;
            i += m;
        }
        else
            ++i;
    }
}

void tcKelvoniMatchScan::SearchNumber(int nValue)
{
    // The decimal form the search gives a number.
    unsigned int uValue = nValue < 0 ? 0u - static_cast<unsigned int>(nValue) : static_cast<unsigned int>(nValue);
    unsigned char aNumber[32];
    size_t nAt = sizeof aNumber;
    do
    {
        aNumber[--nAt] = 0;
        aNumber[--nAt] = static_cast<unsigned char>('0' + uValue % 10);
        uValue /= 10;
    } while (uValue);
    if (nValue < 0)
    {
        aNumber[--nAt] = 0;
        aNumber[--nAt] = '-';
    }
    Search(aNumber + nAt, (sizeof aNumber - nAt) / 2);
}

tcKelvoniMatchScan::tsType* tcKelvoniMatchScan::TypeOf(tcKelvoniFile& file, unsigned nID)
{
    // Nearly every record names a type met before.
    if (nID < m_aTypes.size() && m_aTypes[nID].pElement)
        return &m_aTypes[nID];
    tsType* pType;
    if (nID < nDirectTypes)
    {
        if (m_aTypes.size() <= nID)
            m_aTypes.resize(nID + 1);
        pType = &m_aTypes[nID];
    }
    else
        pType = &m_aHighTypes[nID];
    if (pType->bKnown)
        return pType->pElement ? pType : nullptr;
    pType->bKnown = true;
    tcDocument* pDoc = file.m_pDoc;
    pType->pElement = pDoc && pDoc->GetDTD() ? pDoc->GetDTD()->GetElementByID(nID) : nullptr;
    if (!pType->pElement)
        return nullptr;
    // The node the tree reader would make answers what kind it is.
    tcNode* pProbe = pDoc->AllocateElementNode(pType->pElement);
    if (!pProbe)
    {
        pType->pElement = nullptr;
        return nullptr;
    }
    pType->nClass = pProbe->GetClassType();
    pType->bEntry = pProbe->IsKindOfClass(NODE_ENTRY);
    pType->bReferences = pProbe->IsClass(NODE_REFERENCES);
    // The tree reader reads a root or a section record for these.
    pType->bOwnRecord = nID == 1 || (nID == 2 && pProbe->IsKindOfClass(NODE_SECTION));
    delete pProbe;
    const unsigned nAttrs = pType->pElement->GetNumAttributes();
    for (unsigned a = 0; a < nAttrs; ++a)
    {
        const tcAttribute* pAttr = pType->pElement->GetAttribute(static_cast<int>(a));
        tsSlot slot;
        slot.nType = pAttr->GetType();
        const teDefaultType eKind = pAttr->GetDefaultType();
        slot.bFixed = eKind == ATTRDEF_FIXED;
        const wchar_t* sDefault = pAttr->GetDefault();
        slot.nDefault = 0;
        if (slot.nType == ATTR_NDATA && (slot.bFixed || eKind == ATTRDEF_VALUE))
            slot.nDefault = static_cast<int>(tStringToLong(sDefault));
        // A new node holds these defaults until the file gives a value.
        if (slot.nType == ATTR_CDATA &&
            (slot.bFixed || eKind == ATTRDEF_VALUE || eKind == ATTRDEF_SOUNDFILE || eKind == ATTRDEF_IMAGEFILE ||
             eKind == ATTRDEF_VIDEOFILE || eKind == ATTRDEF_HYPERLINK))
            slot.sDefault = ScanUTF16(sDefault);
        if (slot.nType == ATTR_LUASCRIPT && !slot.bFixed)
            pType->bScript = true;
        pType->aSlots.push_back(std::move(slot));
    }
    return pType;
}

bool tcKelvoniMatchScan::ScanString(tcKelvoniFile& file, bool bCount, bool* pEmpty)
{
    const int nCount = file.Load_Int();
    if (pEmpty)
        *pEmpty = nCount == 0;
    if (nCount == 0 && file.m_nPos <= file.m_nInputSize)
        return true;
    if (nCount < 0 || file.m_nPos >= file.m_nInputSize || !file.CountFits(nCount, 2))
        return Fail();
    const uint64_t nStart = file.m_nPos;
    file.m_nPos += static_cast<uint64_t>(nCount) * 2;
    if (!bCount)
        return true;
    while (m_nNextAt < m_aAt.size() && m_aAt[m_nNextAt] < nStart)
        ++m_nNextAt;
    if (m_nNextAt < m_aAt.size() && m_aAt[m_nNextAt] < file.m_nPos)
        Search(file.m_pInput + nStart, static_cast<size_t>(nCount));
    return true;
}

bool tcKelvoniMatchScan::ScanReferences(tcKelvoniFile& file)
{
    const int nCount = file.Load_Int();
    if (nCount == 0)
        return file.m_nPos <= file.m_nInputSize || Fail();
    if (!file.CountFits(nCount, 12))
        return Fail();
    // A repeated target or sense is corrected by the tree reader with a
    // warning that only it gives.
    std::vector<std::pair<unsigned, std::vector<unsigned>>> aTargets;
    for (int i = 0; i < nCount; ++i)
    {
        file.Load_Int();
        const unsigned idEntry = static_cast<unsigned>(file.Load_Int());
        const int nSenses = file.Load_Int();
        if (file.m_nPos > file.m_nInputSize || !file.CountFits(nSenses, 4))
            return Fail();
        for (const auto& t : aTargets)
            if (t.first == idEntry)
                return Fail();
        aTargets.emplace_back(idEntry, std::vector<unsigned>());
        std::vector<unsigned>& aSenses = aTargets.back().second;
        for (int s = 0; s < nSenses; ++s)
        {
            const unsigned idSense = static_cast<unsigned>(file.Load_Int());
            if (std::find(aSenses.begin(), aSenses.end(), idSense) != aSenses.end())
                return Fail();
            aSenses.push_back(idSense);
        }
        m_aTargets.push_back({idEntry, m_aSenseIDs.size(), aSenses.size()});
        m_aSenseIDs.insert(m_aSenseIDs.end(), aSenses.begin(), aSenses.end());
    }
    return file.m_nPos <= file.m_nInputSize || Fail();
}

bool tcKelvoniMatchScan::ScanRecord(tcKelvoniFile& file, int nClass, tsType* pType, int nDepth, bool bCount)
{
    if (nClass == NODE_TEXTNODE || nClass == NODE_CDATA)
    {
        // The search reads text nodes only.
        if (!ScanString(file, bCount && nClass == NODE_TEXTNODE))
            return false;
    }
    else if (nClass == NODE_ERROR)
    {
        if (file.m_nFileVersion >= 50)
            file.Load_Int();
        else if (!ScanString(file, false) || !ScanString(file, false))
            return false;
    }
    else
    {
        if (!pType || pType->bOwnRecord || (bCount && pType->bScript))
            return Fail();
        const int nID = file.Load_Int();
        // The nodes a reference may name.
        if (bCount)
            m_aNodeIDs.push_back(static_cast<unsigned>(nID));
        if (pType->bReferences && !ScanReferences(file))
            return false;
        for (const tsSlot& slot : pType->aSlots)
        {
            switch (slot.nType)
            {
            case ATTR_CDATA:
            {
                bool bEmpty = false;
                if (!ScanString(file, bCount && !slot.bFixed, &bEmpty))
                    return false;
                if (bCount && (slot.bFixed || bEmpty))
                    Search(slot.sDefault);
                break;
            }
            case ATTR_LUASCRIPT:
                if (!ScanString(file, false))
                    return false;
                break;
            case ATTR_NDATA:
            {
                const int n = file.Load_Int();
                if (bCount)
                    SearchNumber(slot.bFixed || n == 0 ? slot.nDefault : n);
                break;
            }
            case ATTR_LIST:
                file.Load_Int();
                break;
            case ATTR_LISTN:
            case ATTR_LISTNS:
            {
                const int n = file.Load_Int();
                if (n == 0)
                    break;
                if (!file.CountFits(n, 4))
                    return Fail();
                file.m_nPos += static_cast<uint64_t>(n) * 4;
                break;
            }
            default:
                return Fail();
            }
            if (file.m_nPos > file.m_nInputSize)
                return Fail();
        }
    }
    if (file.m_nPos > file.m_nInputSize)
        return Fail();
    // pType is not used below: the children's look-ups may move the table.
    const int nCount = file.Load_Int();
    if (nCount == 0)
        return true;
    if (file.m_nPos > file.m_nInputSize || !file.CountFits(nCount, nScanMinChildBytes) ||
        nDepth >= tcKelvoniFile::MAX_NODE_DEPTH)
        return Fail();
    for (int i = 0; i < nCount; ++i)
        if (!ScanChild(file, nDepth + 1, bCount, false))
            return false;
    return true;
}

bool tcKelvoniMatchScan::ScanChild(tcKelvoniFile& file, int nDepth, bool bCount, bool bTop)
{
    const int nClass = file.Load_Byte();
    tsType* pType = nullptr;
    int nRecordClass = nClass;
    if (!(nClass == NODE_TEXTNODE || nClass == NODE_ERROR || (nClass == NODE_CDATA && file.m_nFileVersion >= 51)))
    {
        const int nID = file.Load_Int();
        if (file.m_nPos > file.m_nInputSize)
            return Fail();
        pType = TypeOf(file, static_cast<unsigned>(nID));
        if (!pType)
            return Fail();
        nRecordClass = pType->nClass;
    }
    if (file.m_nPos > file.m_nInputSize)
        return Fail();
    ++m_nNodes;
    // Under a section only the entries are searched.
    if (bTop)
    {
        bCount = pType && pType->bEntry;
        if (bCount)
            m_aEntryStarts.push_back(m_aNodeIDs.size());
    }
    return ScanRecord(file, nRecordClass, pType, nDepth, bCount);
}

void tcKelvoniMatchScan::FindWord(const tcKelvoniFile& file)
{
    m_bFound = true;
    const size_t nWord = m_sUnits.size();
    if (nWord == 0 || file.m_nPos >= file.m_nInputSize)
        return;
    const unsigned char* const pData = file.m_pInput;
    const uint64_t nFrom = file.m_nPos, nTo = file.m_nInputSize;
    // Pieces of a few megabytes; a hit is found in the piece it starts in.
    constexpr uint64_t nPiece = uint64_t(4) << 20;
    const size_t nPieces = static_cast<size_t>((nTo - nFrom + nPiece - 1) / nPiece);
    std::vector<std::vector<uint64_t>> aParts(nPieces);
    const unsigned char* const pWord = reinterpret_cast<const unsigned char*>(m_sUnits.data());
    static const unsigned nThreads = tParallelThreads(8);
    tForEachChunk(nPieces, nThreads, [&](size_t nPart) {
        std::vector<uint64_t>& aOut = aParts[nPart];
        const uint64_t nBegin = nFrom + nPart * nPiece;
        const uint64_t nEnd = std::min(nTo, nBegin + nPiece);
        // The last start at which the whole word still fits in the file.
        if (nTo - nBegin < nWord)
            return;
        const uint64_t nLastStart = std::min(nEnd - 1, nTo - nWord);
        uint64_t i = nBegin;
#if defined(__SSE2__)
        // Two bytes compared at sixteen starts at once: the low bytes of the
        // first two units (a high byte is mostly 0), or the one unit's two.
        const size_t nSecond = nWord >= 4 ? 2 : 1;
        const __m128i v0 = _mm_set1_epi8(static_cast<char>(pWord[0]));
        const __m128i v1 = _mm_set1_epi8(static_cast<char>(pWord[nSecond]));
        while (i + 16 + nSecond <= nTo && i + 15 <= nLastStart)
        {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pData + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pData + i + nSecond));
            unsigned nMask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, v0), _mm_cmpeq_epi8(b, v1))));
            while (nMask)
            {
                const uint64_t nAt = i + static_cast<uint64_t>(__builtin_ctz(nMask));
                nMask &= nMask - 1;
                if (std::memcmp(pData + nAt, pWord, nWord) == 0)
                    aOut.push_back(nAt);
            }
            i += 16;
        }
#endif
        for (; i <= nLastStart; ++i)
            if (pData[i] == pWord[0] && std::memcmp(pData + i, pWord, nWord) == 0)
                aOut.push_back(i);
    });
    tAppendParts(m_aAt, aParts);
}

bool tcKelvoniMatchScan::ScanSection(tcKelvoniFile& file, const tcNode* pSection, int nCount)
{
    if (!m_bComplete || file.m_nFileVersion < nScanFromVersion || !file.m_bTextFlag)
        return Fail();
    if (!m_bFound)
    {
        FindWord(file);
        // Room for an ID per few dozen bytes of records, taken up only as
        // it is written, so the list is not copied as it grows.
        m_aNodeIDs.reserve(static_cast<size_t>((file.m_nInputSize - std::min(file.m_nPos, file.m_nInputSize)) / 24));
    }
    for (int i = 0; i < nCount; ++i)
        if (!ScanChild(file, 2, false, true))
            return false;
    m_aSections.emplace_back(pSection, nCount);
    if (m_nHits > 0)
        m_aCounts[m_sWord] = static_cast<int>(m_nHits);
    return true;
}
