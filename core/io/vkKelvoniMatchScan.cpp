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
    m_bNumberWord = !sWord.empty();
    for (wchar_t c : sWord)
        if (!((c >= L'0' && c <= L'9') || c == L'-'))
            m_bNumberWord = false;
}

bool tcKelvoniMatchScan::IsComplete() const
{
    if (!m_bComplete)
        return false;
    if (m_nTargetsFound < 0)
        m_nTargetsFound = TargetsFound() ? 1 : 0;
    return m_nTargetsFound == 1;
}

bool tcKelvoniMatchScan::EntryHolds(const tsEntryIDs& e, unsigned nID) const
{
    if (e.nList == nNoList)
        return nID >= e.nFirst && static_cast<uint64_t>(nID) < static_cast<uint64_t>(e.nFirst) + e.nCount;
    const auto itBegin = m_aNodeIDs.begin() + static_cast<std::ptrdiff_t>(e.nList);
    const auto itEnd = itBegin + static_cast<std::ptrdiff_t>(e.nCount);
    return std::find(itBegin, itEnd, nID) != itEnd;
}

bool tcKelvoniMatchScan::TargetsFound() const
{
    if (m_aTargets.empty())
        return true;
    // The first entry of an ID in reading order is the one a reference
    // finds, as in the tree reader's look-up: a table of the entries by ID
    // (open addressing, at most half full; a slot holds the entry's place
    // plus 1, 0 when empty).
    size_t nSlots = 16;
    while (nSlots < 2 * m_aEntries.size())
        nSlots *= 2;
    const size_t nMask = nSlots - 1;
    std::vector<uint32_t> aSlots(nSlots, 0u);
    const auto Slot = [nMask](unsigned nID) { return (static_cast<size_t>(nID) * 0x9E3779B97F4A7C15ull >> 17) & nMask; };
    // The slot of that ID, or the empty one where it would go.
    const auto Find = [&](unsigned nID) {
        size_t i = Slot(nID);
        while (aSlots[i] != 0 && m_aEntries[aSlots[i] - 1].nFirst != nID)
            i = (i + 1) & nMask;
        return i;
    };
    // Entries beyond 2^32 - 1 cannot be told apart in a slot.
    if (m_aEntries.size() >= nNoList)
        return false;
    for (size_t k = 0; k < m_aEntries.size(); ++k)
    {
        const size_t i = Find(m_aEntries[k].nFirst);
        if (aSlots[i] == 0)
            aSlots[i] = static_cast<uint32_t>(k + 1);
    }
    for (const tsTarget& t : m_aTargets)
    {
        const size_t i = Find(t.nEntry);
        if (aSlots[i] == 0)
            return false;
        const tsEntryIDs& e = m_aEntries[aSlots[i] - 1];
        for (size_t s = t.nFirstSense; s < t.nFirstSense + t.nSenses; ++s)
            // Nodes without an ID of their own (texts) would answer 0.
            if (m_aSenseIDs[s] == 0 || !EntryHolds(e, m_aSenseIDs[s]))
                return false;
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

uint64_t tcKelvoniMatchScan::HitsIn(const std::string& sBytes)
{
    const uint64_t nBefore = m_nHits;
    Search(sBytes);
    const uint64_t n = m_nHits - nBefore;
    m_nHits = nBefore;
    return n;
}

uint64_t tcKelvoniMatchScan::HitsInNumber(int nValue)
{
    const uint64_t nBefore = m_nHits;
    SearchNumber(nValue);
    const uint64_t n = m_nHits - nBefore;
    m_nHits = nBefore;
    return n;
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
        slot.nDefaultHits = HitsIn(slot.sDefault);
        slot.nNumberDefaultHits = HitsInNumber(slot.nDefault);
        pType->aSlots.push_back(std::move(slot));
    }
    return pType;
}

bool tcKelvoniMatchScan::Walk(tcKelvoniFile& file, int nCount)
{
    // The file is read through local cursors that stay in registers; every
    // read checks that its bytes are there. A read past the end always ends
    // in damage for the tree reader's checks too, so it fails at once.
    if (file.m_nPos > file.m_nInputSize)
        return Fail();
    const unsigned char* const pBase = file.m_pInput;
    const unsigned char* const pEnd = pBase + file.m_nInputSize;
    const unsigned char* p = pBase + file.m_nPos;
    const int nVersion = file.m_nFileVersion;
    const auto Int = [&p, pEnd](int& n) {
        if (pEnd - p < 4)
            return false;
        n = static_cast<int>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                             (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
        p += 4;
        return true;
    };
    // nItems of nItemBytes each fit in the rest of the file.
    const auto Fits = [&p, pEnd](int nItems, unsigned nItemBytes) {
        return nItems >= 0 && static_cast<uint64_t>(nItems) * nItemBytes <= static_cast<uint64_t>(pEnd - p);
    };
    // The next place of the word in the file at or after the texts read.
    size_t nAtIndex = m_nNextAt;
    const auto NextAt = [this, &nAtIndex]() {
        return nAtIndex < m_aAt.size() ? m_aAt[nAtIndex] : ~uint64_t(0);
    };
    uint64_t nNextAt = NextAt();
    // A counted UTF-16 string, searched when bSearch.
    const auto String = [&](bool bSearch, bool& bEmpty) {
        int n = 0;
        if (!Int(n))
            return false;
        bEmpty = n == 0;
        if (n == 0)
            return true;
        if (!Fits(n, 2))
            return false;
        const unsigned char* pText = p;
        p += static_cast<size_t>(n) * 2;
        const uint64_t nEnd = static_cast<uint64_t>(p - pBase);
        if (bSearch && nNextAt < nEnd)
        {
            const uint64_t nStart = static_cast<uint64_t>(pText - pBase);
            while (nNextAt < nStart)
            {
                ++nAtIndex;
                nNextAt = NextAt();
            }
            if (nNextAt < nEnd)
                Search(pText, static_cast<size_t>(n));
        }
        return true;
    };
    // A references record. A repeated target or sense is corrected by the
    // tree reader with a warning that only it gives.
    const auto References = [&]() {
        int n = 0;
        if (!Int(n))
            return false;
        if (n == 0)
            return true;
        if (!Fits(n, 12))
            return false;
        const size_t nFirstTarget = m_aTargets.size();
        for (int i = 0; i < n; ++i)
        {
            int nSkip = 0, nEntry = 0, nSenses = 0;
            if (!Int(nSkip) || !Int(nEntry) || !Int(nSenses) || !Fits(nSenses, 4))
                return false;
            const unsigned idEntry = static_cast<unsigned>(nEntry);
            for (size_t t = nFirstTarget; t < m_aTargets.size(); ++t)
                if (m_aTargets[t].nEntry == idEntry)
                    return false;
            const size_t nFirstSense = m_aSenseIDs.size();
            for (int k = 0; k < nSenses; ++k)
            {
                int nSense = 0;
                Int(nSense);
                const unsigned idSense = static_cast<unsigned>(nSense);
                if (std::find(m_aSenseIDs.begin() + static_cast<std::ptrdiff_t>(nFirstSense), m_aSenseIDs.end(),
                              idSense) != m_aSenseIDs.end())
                    return false;
                m_aSenseIDs.push_back(idSense);
            }
            m_aTargets.push_back({idEntry, nFirstSense, static_cast<size_t>(nSenses)});
        }
        return true;
    };

    // The children still to read at each depth; the section's children are
    // at depth 2, as the tree reader counts.
    constexpr int nTopDepth = 2;
    if (m_aStack.size() < 64)
        m_aStack.resize(64);
    tsFrame* pStack = m_aStack.data();
    pStack[0] = {nCount, false};
    size_t nTop = 0;
    size_t nNodes = 0;
    for (;;)
    {
        tsFrame& frame = pStack[nTop];
        if (frame.nLeft <= 0)
        {
            if (nTop == 0)
                break;
            --nTop;
            continue;
        }
        --frame.nLeft;
        bool bCount = frame.bCount;
        if (p >= pEnd)
            return Fail();
        // The records are read in order: the next pages are asked for early.
        __builtin_prefetch(p + 2048);
        const int nClass = *p++;
        tsType* pType = nullptr;
        int nRecordClass = nClass;
        if (!(nClass == NODE_TEXTNODE || nClass == NODE_ERROR || (nClass == NODE_CDATA && nVersion >= 51)))
        {
            int nID = 0;
            if (!Int(nID))
                return Fail();
            const unsigned uID = static_cast<unsigned>(nID);
            // Nearly every record names a type met before.
            pType = uID < m_aTypes.size() && m_aTypes[uID].pElement ? &m_aTypes[uID] : TypeOf(file, uID);
            if (!pType)
                return Fail();
            nRecordClass = pType->nClass;
        }
        ++nNodes;
        // Under a section only the entries are searched.
        if (nTop == 0)
        {
            bCount = pType && pType->bEntry;
            if (bCount)
                m_aEntries.emplace_back();
        }
        bool bEmpty = false;
        if (nRecordClass == NODE_TEXTNODE || nRecordClass == NODE_CDATA)
        {
            // The search reads text nodes only.
            if (!String(bCount && nRecordClass == NODE_TEXTNODE, bEmpty))
                return Fail();
        }
        else if (nRecordClass == NODE_ERROR)
        {
            int nSkip = 0;
            if (nVersion >= 50 ? !Int(nSkip) : !String(false, bEmpty) || !String(false, bEmpty))
                return Fail();
        }
        else
        {
            if (!pType || pType->bOwnRecord || (bCount && pType->bScript))
                return Fail();
            int nID = 0;
            if (!Int(nID))
                return Fail();
            // The nodes a reference may name.
            if (bCount)
                AddNodeID(static_cast<unsigned>(nID));
            if (pType->bReferences && !References())
                return Fail();
            for (const tsSlot& slot : pType->aSlots)
            {
                int n = 0;
                switch (slot.nType)
                {
                case ATTR_CDATA:
                    if (!String(bCount && !slot.bFixed, bEmpty))
                        return Fail();
                    if (bCount && (slot.bFixed || bEmpty))
                        m_nHits += slot.nDefaultHits;
                    break;
                case ATTR_LUASCRIPT:
                    if (!String(false, bEmpty))
                        return Fail();
                    break;
                case ATTR_NDATA:
                    if (!Int(n))
                        return Fail();
                    if (bCount && (slot.bFixed || n == 0))
                        m_nHits += slot.nNumberDefaultHits;
                    else if (bCount && m_bNumberWord)
                        SearchNumber(n);
                    break;
                case ATTR_LIST:
                    if (!Int(n))
                        return Fail();
                    break;
                case ATTR_LISTN:
                case ATTR_LISTNS:
                    if (!Int(n) || !Fits(n, 4))
                        return Fail();
                    p += static_cast<size_t>(n) * 4;
                    break;
                default:
                    return Fail();
                }
            }
        }
        int nChildren = 0;
        if (!Int(nChildren))
            return Fail();
        if (nChildren == 0)
            continue;
        if (!Fits(nChildren, nScanMinChildBytes) ||
            static_cast<int>(nTop) + nTopDepth >= tcKelvoniFile::MAX_NODE_DEPTH)
            return Fail();
        ++nTop;
        if (m_aStack.size() <= nTop)
        {
            m_aStack.resize(2 * nTop);
            pStack = m_aStack.data();
        }
        pStack[nTop] = {nChildren, bCount};
    }
    file.m_nPos = static_cast<uint64_t>(p - pBase);
    m_nNodes += nNodes;
    m_nNextAt = nAtIndex;
    return true;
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
        FindWord(file);
    // Room for the section's entries, up to a few million at once: a damaged
    // count takes no more than that before the walk fails.
    m_aEntries.reserve(m_aEntries.size() + static_cast<size_t>(std::min(std::max(nCount, 0), 1 << 22)));
    if (!Walk(file, nCount))
        return false;
    m_aSections.emplace_back(pSection, nCount);
    if (m_nHits > 0)
        m_aCounts[m_sWord] = static_cast<int>(m_nHits);
    return true;
}
