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
#include <sys/mman.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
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

#if defined(__x86_64__)
// The word's places from i on, two bytes compared at 32 starts at once (the
// test of the loop in FindIn) on processors that have the wide registers;
// the place where the caller goes on.
[[gnu::target("avx2")]] uint64_t ScanFindWide(const unsigned char* pData, uint64_t i, uint64_t nTo, uint64_t nLastStart,
                                              const unsigned char* pWord, size_t nWord, size_t nSecond,
                                              std::vector<uint64_t>& aOut)
{
    const __m256i v0 = _mm256_set1_epi8(static_cast<char>(pWord[0]));
    const __m256i v1 = _mm256_set1_epi8(static_cast<char>(pWord[nSecond]));
    while (i + 32 + nSecond <= nTo && i + 31 <= nLastStart)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pData + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pData + i + nSecond));
        unsigned nMask = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, v0), _mm256_cmpeq_epi8(b, v1))));
        while (nMask)
        {
            const uint64_t nAt = i + static_cast<uint64_t>(__builtin_ctz(nMask));
            nMask &= nMask - 1;
            if (std::memcmp(pData + nAt, pWord, nWord) == 0)
                aOut.push_back(nAt);
        }
        i += 32;
    }
    return i;
}
#endif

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

tcKelvoniMatchScan::tcKelvoniMatchScan(const std::wstring& sWord, size_t nPieceBytes)
    : m_sWord(sWord), m_nPieceBytes(nPieceBytes)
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

bool tcKelvoniMatchScan::EntryHolds(const tsFound& f, const tsEntryIDs& e, unsigned nID)
{
    if (e.nList == nNoList)
        return nID >= e.nFirst && static_cast<uint64_t>(nID) < static_cast<uint64_t>(e.nFirst) + e.nCount;
    const auto itBegin = f.aNodeIDs.begin() + static_cast<std::ptrdiff_t>(e.nList);
    const auto itEnd = itBegin + static_cast<std::ptrdiff_t>(e.nCount);
    return std::find(itBegin, itEnd, nID) != itEnd;
}

size_t tcKelvoniMatchScan::GetNumNodes() const
{
    size_t n = 0;
    for (const tsFound& f : m_aFound)
        n += f.nNodes;
    return n;
}

bool tcKelvoniMatchScan::TargetsFound() const
{
    size_t nEntries = 0, nTargets = 0;
    for (const tsFound& f : m_aFound)
    {
        nEntries += f.aEntries.size();
        nTargets += f.aTargets.size();
    }
    if (nTargets == 0)
        return true;
    // Target t of part ft names senses of entry e of part fe.
    const auto Holds = [](const tsFound& ft, const tsTarget& t, const tsFound& fe, const tsEntryIDs& e) {
        for (size_t s = t.nFirstSense; s < t.nFirstSense + t.nSenses; ++s)
            // Nodes without an ID of their own (texts) would answer 0.
            if (ft.aSenseIDs[s] == 0 || !EntryHolds(fe, e, ft.aSenseIDs[s]))
                return false;
        return true;
    };
    // Entries mostly come in the order of their IDs: then each ID names one
    // entry, found by halving, first among the parts and then in one.
    const auto ByFirst = [](const tsEntryIDs& x, const tsEntryIDs& y) { return x.nFirst < y.nFirst; };
    std::vector<const tsFound*> aParts;
    aParts.reserve(m_aFound.size());
    bool bInOrder = true;
    for (const tsFound& f : m_aFound)
    {
        if (f.aEntries.empty())
            continue;
        if ((!aParts.empty() && aParts.back()->aEntries.back().nFirst >= f.aEntries.front().nFirst) ||
            std::adjacent_find(f.aEntries.begin(), f.aEntries.end(), [](const tsEntryIDs& x, const tsEntryIDs& y) {
                return x.nFirst >= y.nFirst;
            }) != f.aEntries.end())
        {
            bInOrder = false;
            break;
        }
        aParts.push_back(&f);
    }
    if (bInOrder)
    {
        for (const tsFound& ft : m_aFound)
            for (const tsTarget& t : ft.aTargets)
            {
                // The last part whose first entry's ID is not above the target's.
                const auto itPart =
                    std::upper_bound(aParts.begin(), aParts.end(), t.nEntry, [](unsigned nID, const tsFound* f) {
                        return nID < f->aEntries.front().nFirst;
                    });
                if (itPart == aParts.begin())
                    return false;
                const tsFound& fe = **(itPart - 1);
                tsEntryIDs key;
                key.nFirst = t.nEntry;
                const auto it = std::lower_bound(fe.aEntries.begin(), fe.aEntries.end(), key, ByFirst);
                if (it == fe.aEntries.end() || it->nFirst != t.nEntry || !Holds(ft, t, fe, *it))
                    return false;
            }
        return true;
    }
    // The first entry of an ID in reading order is the one a reference
    // finds, as in the tree reader's look-up: a table of the entries by ID
    // (open addressing, at most half full; a slot holds the entry's place in
    // reading order plus 1, 0 when empty).
    // Entries beyond 2^32 - 1 cannot be told apart in a slot.
    if (nEntries >= nNoList)
        return false;
    // The parts that hold entries and the place of the first of each.
    std::vector<const tsFound*> aWith;
    std::vector<size_t> aStarts;
    for (const tsFound& f : m_aFound)
        if (!f.aEntries.empty())
        {
            aStarts.push_back(aStarts.empty() ? 0 : aStarts.back() + aWith.back()->aEntries.size());
            aWith.push_back(&f);
        }
    // The part of the entry at place k.
    const auto PartOf = [&](size_t k) {
        return static_cast<size_t>(std::upper_bound(aStarts.begin(), aStarts.end(), k) - aStarts.begin()) - 1;
    };
    const auto EntryAt = [&](size_t k) -> const tsEntryIDs& {
        const size_t n = PartOf(k);
        return aWith[n]->aEntries[k - aStarts[n]];
    };
    size_t nSlots = 16;
    while (nSlots < 2 * nEntries)
        nSlots *= 2;
    const size_t nMask = nSlots - 1;
    std::vector<uint32_t> aSlots(nSlots, 0u);
    const auto Slot = [nMask](unsigned nID) { return (static_cast<size_t>(nID) * 0x9E3779B97F4A7C15ull >> 17) & nMask; };
    // The slot of that ID, or the empty one where it would go.
    const auto Find = [&](unsigned nID) {
        size_t i = Slot(nID);
        while (aSlots[i] != 0 && EntryAt(aSlots[i] - 1).nFirst != nID)
            i = (i + 1) & nMask;
        return i;
    };
    size_t k = 0;
    for (const tsFound* f : aWith)
        for (const tsEntryIDs& e : f->aEntries)
        {
            const size_t i = Find(e.nFirst);
            if (aSlots[i] == 0)
                aSlots[i] = static_cast<uint32_t>(k + 1);
            ++k;
        }
    for (const tsFound& ft : m_aFound)
        for (const tsTarget& t : ft.aTargets)
        {
            const size_t i = Find(t.nEntry);
            if (aSlots[i] == 0)
                return false;
            const size_t nAt = aSlots[i] - 1, nPart = PartOf(nAt);
            if (!Holds(ft, t, *aWith[nPart], aWith[nPart]->aEntries[nAt - aStarts[nPart]]))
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

uint64_t tcKelvoniMatchScan::Search(const unsigned char* p, size_t nUnits) const
{
    const size_t m = m_sUnits.size() / 2;
    if (m == 0)
        return 0;
    const unsigned cFirst = ScanUnitAt(reinterpret_cast<const unsigned char*>(m_sUnits.data()), 0);
    uint64_t nHits = 0;
    size_t i = 0;
    for (;;)
    {
        i = ScanNextCandidate(p, i, nUnits, cFirst);
        if (i + m > nUnits || ScanUnitAt(p, i) == 0)
            return nHits;
        // Hits do not overlap: the search goes on after each.
        if (std::memcmp(p + 2 * i, m_sUnits.data(), 2 * m) == 0)
        {
            ++nHits;
            i += m;
        }
        else
            ++i;
    }
}

uint64_t tcKelvoniMatchScan::SearchNumber(int nValue) const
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
    return Search(aNumber + nAt, (sizeof aNumber - nAt) / 2);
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
        slot.nDefaultHits = Search(slot.sDefault);
        slot.nNumberDefaultHits = SearchNumber(slot.nDefault);
        pType->aSlots.push_back(std::move(slot));
    }
    return pType;
}

bool tcKelvoniMatchScan::WalkRecords(tcKelvoniFile* pFile, uint64_t& nPos, int nCount, uint64_t nStop,
                                     const std::vector<uint64_t>& aAt, uint64_t nKnownTo, tsFound& found,
                                     std::vector<tsFrame>& aStack, int& nRead, tsPiece* pPiece)
{
    // The file is read through local cursors that stay in registers; every
    // read checks that its bytes are there. A read past the end always ends
    // in damage for the tree reader's checks too, so it fails at once.
    nRead = 0;
    if (nPos > m_nInputSize)
        return false;
    const unsigned char* const pBase = m_pInput;
    const unsigned char* const pEnd = pBase + m_nInputSize;
    const unsigned char* p = pBase + nPos;
    const int nVersion = m_nVersion;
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
    size_t nAtIndex = static_cast<size_t>(std::lower_bound(aAt.begin(), aAt.end(), nPos) - aAt.begin());
    const auto NextAt = [&aAt, &nAtIndex]() { return nAtIndex < aAt.size() ? aAt[nAtIndex] : ~uint64_t(0); };
    uint64_t nNextAt = NextAt();
    // A counted UTF-16 string, searched when bSearch.
    // Read for every text and value: kept inline in the walk.
    const auto String = [&](bool bSearch, bool& bEmpty) __attribute__((always_inline)) {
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
        // Where the places are not known the text is searched whole.
        if (bSearch && nEnd > nKnownTo)
            found.nHits += Search(pText, static_cast<size_t>(n));
        else if (bSearch && nNextAt < nEnd)
        {
            const uint64_t nStart = static_cast<uint64_t>(pText - pBase);
            while (nNextAt < nStart)
            {
                ++nAtIndex;
                nNextAt = NextAt();
            }
            if (nNextAt < nEnd)
                found.nHits += Search(pText, static_cast<size_t>(n));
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
        const size_t nFirstTarget = found.aTargets.size();
        for (int i = 0; i < n; ++i)
        {
            int nSkip = 0, nEntry = 0, nSenses = 0;
            if (!Int(nSkip) || !Int(nEntry) || !Int(nSenses) || !Fits(nSenses, 4))
                return false;
            const unsigned idEntry = static_cast<unsigned>(nEntry);
            for (size_t t = nFirstTarget; t < found.aTargets.size(); ++t)
                if (found.aTargets[t].nEntry == idEntry)
                    return false;
            const size_t nFirstSense = found.aSenseIDs.size();
            for (int k = 0; k < nSenses; ++k)
            {
                int nSense = 0;
                Int(nSense);
                const unsigned idSense = static_cast<unsigned>(nSense);
                if (std::find(found.aSenseIDs.begin() + static_cast<std::ptrdiff_t>(nFirstSense), found.aSenseIDs.end(),
                              idSense) != found.aSenseIDs.end())
                    return false;
                found.aSenseIDs.push_back(idSense);
            }
            found.aTargets.push_back({idEntry, nFirstSense, static_cast<size_t>(nSenses)});
        }
        return true;
    };

    // The children still to read at each depth; the section's children are
    // at depth 2, as the tree reader counts.
    constexpr int nTopDepth = 2;
    if (aStack.size() < 64)
        aStack.resize(64);
    tsFrame* pStack = aStack.data();
    pStack[0] = {nCount, false};
    size_t nTop = 0;
    size_t nNodes = 0;
    // What the piece had found at the end of its last whole record.
    struct tsMark
    {
        const unsigned char* p;
        int nLeft;
        uint64_t nHits;
        size_t nNodes, nEntries, nNodeIDs, nTargets, nSenseIDs;
    } mark = {p, nCount, found.nHits, 0, found.aEntries.size(), found.aNodeIDs.size(), found.aTargets.size(),
              found.aSenseIDs.size()};
    // A failure leaves the loop for the end: a piece then goes back to its
    // last whole record.
    bool bRead = false;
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
        if (nTop == 0)
        {
            if (pPiece)
                mark = {p, frame.nLeft, found.nHits, nNodes, found.aEntries.size(), found.aNodeIDs.size(),
                        found.aTargets.size(), found.aSenseIDs.size()};
            if (static_cast<uint64_t>(p - pBase) >= nStop)
                break;
        }
        --frame.nLeft;
        bool bCount = frame.bCount;
        if (p >= pEnd)
            goto failed;
        // The records are read in order: the next pages are asked for early.
        __builtin_prefetch(p + 2048);
        const int nClass = *p++;
        const tsType* pType = nullptr;
        int nRecordClass = nClass;
        if (!(nClass == NODE_TEXTNODE || nClass == NODE_ERROR || (nClass == NODE_CDATA && nVersion >= 51)))
        {
            int nID = 0;
            if (!Int(nID))
                goto failed;
            const unsigned uID = static_cast<unsigned>(nID);
            // Nearly every record names a type met before.
            pType = uID < m_aTypes.size() && m_aTypes[uID].pElement ? &m_aTypes[uID]
                    : pFile                                          ? TypeOf(*pFile, uID)
                                                                     : KnownType(uID);
            if (!pType)
                goto failed;
            nRecordClass = pType->nClass;
        }
        ++nNodes;
        // Under a section only the entries are searched.
        if (nTop == 0)
        {
            bCount = pType && pType->bEntry;
            if (bCount)
                found.aEntries.emplace_back();
        }
        bool bEmpty = false;
        if (nRecordClass == NODE_TEXTNODE || nRecordClass == NODE_CDATA)
        {
            // The search reads text nodes only.
            if (!String(bCount && nRecordClass == NODE_TEXTNODE, bEmpty))
                goto failed;
        }
        else if (nRecordClass == NODE_ERROR)
        {
            int nSkip = 0;
            if (nVersion >= 50 ? !Int(nSkip) : !String(false, bEmpty) || !String(false, bEmpty))
                goto failed;
        }
        else
        {
            if (!pType || pType->bOwnRecord || (bCount && pType->bScript))
                goto failed;
            int nID = 0;
            if (!Int(nID))
                goto failed;
            // The nodes a reference may name.
            if (bCount && !AddNodeID(found, static_cast<unsigned>(nID)))
                goto failed;
            if (pType->bReferences && !References())
                goto failed;
            for (const tsSlot& slot : pType->aSlots)
            {
                int n = 0;
                switch (slot.nType)
                {
                case ATTR_CDATA:
                    if (!String(bCount && !slot.bFixed, bEmpty))
                        goto failed;
                    if (bCount && (slot.bFixed || bEmpty))
                        found.nHits += slot.nDefaultHits;
                    break;
                case ATTR_LUASCRIPT:
                    if (!String(false, bEmpty))
                        goto failed;
                    break;
                case ATTR_NDATA:
                    if (!Int(n))
                        goto failed;
                    if (bCount && (slot.bFixed || n == 0))
                        found.nHits += slot.nNumberDefaultHits;
                    else if (bCount && m_bNumberWord)
                        found.nHits += SearchNumber(n);
                    break;
                case ATTR_LIST:
                    if (!Int(n))
                        goto failed;
                    break;
                case ATTR_LISTN:
                case ATTR_LISTNS:
                    if (!Int(n) || !Fits(n, 4))
                        goto failed;
                    p += static_cast<size_t>(n) * 4;
                    break;
                default:
                    goto failed;
                }
            }
        }
        int nChildren = 0;
        if (!Int(nChildren))
            goto failed;
        if (nChildren == 0)
            continue;
        if (!Fits(nChildren, nScanMinChildBytes) ||
            static_cast<int>(nTop) + nTopDepth >= tcKelvoniFile::MAX_NODE_DEPTH)
            goto failed;
        ++nTop;
        if (aStack.size() <= nTop)
        {
            aStack.resize(2 * nTop);
            pStack = aStack.data();
        }
        pStack[nTop] = {nChildren, bCount};
    }
    bRead = true;
failed:
    if (!bRead && pPiece)
    {
        // A piece keeps what it read up to its last whole record.
        p = mark.p;
        pStack[0].nLeft = mark.nLeft;
        found.nHits = mark.nHits;
        nNodes = mark.nNodes;
        found.aEntries.resize(mark.nEntries);
        found.aNodeIDs.resize(mark.nNodeIDs);
        found.aTargets.resize(mark.nTargets);
        found.aSenseIDs.resize(mark.nSenseIDs);
    }
    nPos = static_cast<uint64_t>(p - pBase);
    nRead = nCount - pStack[0].nLeft;
    found.nNodes += nNodes;
    return bRead;
}

void tcKelvoniMatchScan::FindWord(const tcKelvoniFile& file)
{
    m_bFound = true;
    if (m_sUnits.empty() || file.m_nPos >= file.m_nInputSize)
        return;
    const uint64_t nFrom = file.m_nPos, nTo = file.m_nInputSize;
    // Pieces of a few megabytes; a hit is found in the piece it starts in.
    constexpr uint64_t nPiece = uint64_t(4) << 20;
    const size_t nPieces = static_cast<size_t>((nTo - nFrom + nPiece - 1) / nPiece);
    std::vector<std::vector<uint64_t>> aParts(nPieces);
    static const unsigned nThreads = tParallelThreads(8);
    tForEachChunk(nPieces, nThreads, [&](size_t nPart) {
        const uint64_t nBegin = nFrom + nPart * nPiece;
        FindIn(nBegin, std::min(nTo, nBegin + nPiece), aParts[nPart]);
    });
    tAppendParts(m_aAt, aParts);
}

void tcKelvoniMatchScan::FindIn(uint64_t nBegin, uint64_t nEnd, std::vector<uint64_t>& aOut) const
{
    const size_t nWord = m_sUnits.size();
    const unsigned char* const pData = m_pInput;
    const uint64_t nTo = m_nInputSize;
    const unsigned char* const pWord = reinterpret_cast<const unsigned char*>(m_sUnits.data());
#if defined(__x86_64__)
    static const bool bWide = __builtin_cpu_supports("avx2");
#endif
    if (nWord == 0 || nBegin >= nEnd)
        return;
    // The last start at which the whole word still fits in the file.
    if (nTo - nBegin < nWord)
        return;
    const uint64_t nLastStart = std::min(nEnd - 1, nTo - nWord);
    uint64_t i = nBegin;
#if defined(__SSE2__)
    // Two bytes compared at sixteen starts at once: the low bytes of the
    // first two units (a high byte is mostly 0), or the one unit's two.
    const size_t nSecond = nWord >= 4 ? 2 : 1;
#if defined(__x86_64__)
    if (bWide)
        i = ScanFindWide(pData, i, nTo, nLastStart, pWord, nWord, nSecond, aOut);
#endif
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
}

const tcKelvoniMatchScan::tsType* tcKelvoniMatchScan::KnownType(unsigned nID) const
{
    if (nID < nDirectTypes)
        return nID < m_aTypes.size() && m_aTypes[nID].pElement ? &m_aTypes[nID] : nullptr;
    const auto it = m_aHighTypes.find(nID);
    return it != m_aHighTypes.end() && it->second.pElement ? &it->second : nullptr;
}

bool tcKelvoniMatchScan::Walk(tcKelvoniFile& file, int nCount)
{
    uint64_t nPos = file.m_nPos;
    int nLeft = std::max(nCount, 0);
    constexpr uint64_t nNoStop = ~uint64_t(0);
    while (nLeft > 0)
    {
        // The first piece that starts at or after the walk's place.
        while (m_nNextPiece < m_aPieces.size() &&
               (m_aPieces[m_nNextPiece].nRecords < 0 || m_aPieces[m_nNextPiece].nStart < nPos))
            ++m_nNextPiece;
        tsPiece* pPiece = m_nNextPiece < m_aPieces.size() ? &m_aPieces[m_nNextPiece] : nullptr;
        if (pPiece && pPiece->nStart == nPos)
        {
            // The walk in order ends where the piece starts: it read what
            // this walk would, unless the section ends inside it.
            if (pPiece->nRecords <= nLeft)
            {
                Take(*pPiece);
                nPos = pPiece->nEnd;
                nLeft -= pPiece->nRecords;
                ++m_nNextPiece;
                continue;
            }
            ++m_nNextPiece;
            continue;
        }
        int nRead = 0;
        if (!WalkRecords(&file, nPos, nLeft, pPiece ? pPiece->nStart : nNoStop, m_aAt, nNoStop, m_aFound.back(),
                         m_aStack, nRead, nullptr))
            return Fail();
        nLeft -= nRead;
    }
    file.m_nPos = nPos;
    return true;
}

void tcKelvoniMatchScan::Take(tsPiece& piece)
{
    m_aFound.push_back(std::move(piece.found));
    m_aFound.emplace_back();
    piece.found = tsFound();
    ++m_nPiecesTaken;
}

void tcKelvoniMatchScan::WalkPiece(size_t nPiece, uint64_t nFrom, uint64_t nTo, const std::vector<uint64_t>& aAt)
{
    tsPiece& piece = m_aPieces[nPiece];
    std::vector<tsFrame> aStack;
    // A place that merely looks like an entry record mostly fails within a
    // few records; one that reads that far is walked on.
    constexpr int nTrial = 8;
    const int nMany = 0x7FFFFFFF;
    for (uint64_t nAt = nFrom; nAt < nTo; ++nAt)
    {
        if (nPiece > 0)
        {
            // A record's class and its type, one of the entry types.
            if (nAt + 5 > m_nInputSize)
                return;
            const unsigned char* q = m_pInput + nAt;
            const unsigned nID = static_cast<unsigned>(q[1]) | (static_cast<unsigned>(q[2]) << 8) |
                                 (static_cast<unsigned>(q[3]) << 16) | (static_cast<unsigned>(q[4]) << 24);
            const tsType* pType = KnownType(nID);
            if (!pType || !pType->bEntry || pType->nClass != q[0])
                continue;
        }
        piece = tsPiece();
        piece.nStart = nAt;
        uint64_t nPos = nAt;
        int nRead = 0;
        const bool bRead = WalkRecords(nullptr, nPos, nMany, nTo, aAt, nTo, piece.found, aStack, nRead, &piece);
        if (bRead || nRead >= nTrial || nPiece == 0)
        {
            piece.nEnd = nPos;
            piece.nRecords = nRead;
            return;
        }
    }
    piece = tsPiece();
}

void tcKelvoniMatchScan::WalkPieces(tcKelvoniFile& file)
{
    m_bPiecesWalked = true;
    const uint64_t nFrom = file.m_nPos, nTo = m_nInputSize;
    static const unsigned nThreads = tParallelThreads(8);
    if (nFrom >= nTo || (nThreads < 2 && m_nPieceBytes == 0))
        return;
    // Several pieces a thread, so that the walk in order from a section's
    // start to the first piece after it is short.
    uint64_t nPiece = m_nPieceBytes;
    if (nPiece == 0)
    {
        constexpr uint64_t nSmallest = uint64_t(1) << 19;
        nPiece = std::max(nSmallest, (nTo - nFrom) / (8 * nThreads));
        if (nTo - nFrom < 8 * nSmallest)
            return;
    }
    // The pieces on other threads meet only types already looked up.
    if (const tcDTD* pDTD = file.m_pDoc && file.m_pDoc->GetDTD() ? file.m_pDoc->GetDTD() : nullptr)
        for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
            if (const tcElement* pElement = pDTD->GetElement(static_cast<int>(i)))
                TypeOf(file, pElement->GetID());
    const size_t nPieces = static_cast<size_t>((nTo - nFrom + nPiece - 1) / nPiece);
    m_aPieces.assign(nPieces, tsPiece());
    // Each piece's thread finds the word's places in it first, and reads
    // them again while they are near.
    std::vector<std::vector<uint64_t>> aParts(nPieces);
    static const uint64_t nPage = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    // The threads take the pieces in turn: those walked at the same time lie
    // far apart, since the first touch of a page takes the lock of its page
    // table, which the pages next to it share.
    std::vector<size_t> aOrder;
    aOrder.reserve(nPieces);
    const size_t nRows = (nPieces + nThreads - 1) / nThreads;
    for (size_t nRow = 0; nRow < nRows; ++nRow)
        for (size_t nColumn = 0; nColumn < nThreads; ++nColumn)
            if (nColumn * nRows + nRow < nPieces)
                aOrder.push_back(nColumn * nRows + nRow);
    tForEachChunk(nPieces, nThreads, [&](size_t nTurn) {
        const size_t k = aOrder[nTurn];
        const uint64_t nBegin = nFrom + k * nPiece, nEnd = std::min(nTo, nBegin + nPiece);
        FindIn(nBegin, nEnd, aParts[k]);
        WalkPiece(k, nBegin, nEnd, aParts[k]);
        // The piece's pages are let go on its own thread: the system would
        // otherwise unmap them all on one thread when the file is closed.
        // They are read from the file again should the walk in order need
        // them.
        const uintptr_t nAt = reinterpret_cast<uintptr_t>(m_pInput);
        const uintptr_t nFirst = (nAt + nBegin + nPage - 1) / nPage * nPage, nLast = (nAt + nEnd) / nPage * nPage;
        if (nPage > 0 && nFirst < nLast)
            madvise(reinterpret_cast<void*>(nFirst), nLast - nFirst, MADV_DONTNEED);
    });
    tAppendParts(m_aAt, aParts);
    m_bFound = true;
    // A part for each piece taken and for the walk in order after it.
    m_aFound.reserve(m_aFound.size() + 2 * nPieces);
}

bool tcKelvoniMatchScan::ScanSection(tcKelvoniFile& file, const tcNode* pSection, int nCount)
{
    if (!m_bComplete || file.m_nFileVersion < nScanFromVersion || !file.m_bTextFlag)
        return Fail();
    m_pInput = file.m_pInput;
    m_nInputSize = file.m_nInputSize;
    m_nVersion = file.m_nFileVersion;
    if (!m_bPiecesWalked)
        WalkPieces(file);
    if (!m_bFound)
        FindWord(file);
    // Room for the section's entries, up to a few million at once: a damaged
    // count takes no more than that before the walk fails.
    // Read in pieces, they are found there.
    if (m_aPieces.empty())
        m_aFound.back().aEntries.reserve(m_aFound.back().aEntries.size() +
                                         static_cast<size_t>(std::min(std::max(nCount, 0), 1 << 22)));
    if (!Walk(file, nCount))
        return false;
    m_aSections.emplace_back(pSection, nCount);
    uint64_t nHits = 0;
    for (const tsFound& f : m_aFound)
        nHits += f.nHits;
    if (nHits > 0)
        m_aCounts[m_sWord] = static_cast<int>(nHits);
    return true;
}
