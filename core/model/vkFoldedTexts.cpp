#include "model/vkFoldedTexts.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkParallel.h"
#include "foundation/vkRegEx.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string.h>
#include <cwchar>
#include <iterator>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace
{
// Any one fixed byte sequence per character will do: a pattern found in a
// text stays found in the copy, since both are encoded alike. Values past
// Unicode are cut to 21 bits, which can only add candidates.
void tAppendFolded(std::string& s, wchar_t c)
{
    tAppendUTF8CodePoint(s, static_cast<uint32_t>(tSearchFoldChar(c)) & 0x1FFFFF);
}

// ASCII folds alike in every locale: those characters skip the locale's
// towlower, which was most of the time a copy took.
void tAppendText(std::string& s, const wchar_t* sText, size_t nLength)
{
    for (size_t i = 0; i < nLength; ++i)
    {
        const wchar_t c = sText[i];
        if (static_cast<uint32_t>(c) < 0x80)
            s += static_cast<char>(c >= L'A' && c <= L'Z' ? c + (L'a' - L'A') : c);
        else
            tAppendFolded(s, c);
    }
    s += '\0';
}

// Appends the texts of a subtree as tSearch visits them; true when a value
// is computed by a script.
bool tCopySubtree(std::string& s, tcNode* pNode)
{
    bool bScript = false;
    if (pNode->GetClassType() == NODE_TEXTNODE)
        if (const tcText* pText = dynamic_cast<const tcText*>(pNode))
            if (const wchar_t* sText = pText->GetText())
                tAppendText(s, sText, std::wcslen(sText));
    if (pNode->GetElement())
    {
        const int nSlots = static_cast<int>(pNode->GetNumAttributes());
        for (int i = 0; i < nSlots; ++i)
        {
            tcAttribute* pAttr = pNode->GetAttrDesc(i);
            if (!pAttr)
                continue;
            switch (pAttr->GetType())
            {
            case ATTR_CDATA:
                if (const wchar_t* sValue = pNode->GetAttributePStrValue(pAttr))
                    tAppendText(s, sValue, std::wcslen(sValue));
                break;
            case ATTR_NDATA:
            {
                wchar_t aNumber[16];
                const int n = std::swprintf(aNumber, sizeof aNumber / sizeof aNumber[0], L"%d",
                                            pNode->GetAttributeIIntValue(pAttr));
                if (n > 0)
                    tAppendText(s, aNumber, static_cast<size_t>(n));
                break;
            }
            case ATTR_LUASCRIPT:
                if (pAttr->GetDefaultType() != ATTRDEF_FIXED)
                    bScript = true;
                break;
            default:
                break;
            }
        }
    }
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild && tCopySubtree(s, pChild))
            bScript = true;
    return bScript;
}
} // namespace

namespace
{
// The first place at or after pAt where the needle (at least two bytes)
// begins, or null. Sixteen or thirty-two places at a time are tested on
// the needle's first and last bytes, and only where both match are the
// bytes between compared: a pattern's rare pair of bytes rules out most
// of the copy at memory speed.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) const char* tFindAVX2(const char* pAt, const char* pEnd, const char* pNeedle,
                                                      size_t nNeedle)
{
    const __m256i first = _mm256_set1_epi8(pNeedle[0]);
    const __m256i last = _mm256_set1_epi8(pNeedle[nNeedle - 1]);
    const char* p = pAt;
    while (p + nNeedle - 1 + 32 <= pEnd)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + nNeedle - 1));
        uint32_t nMask = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
        while (nMask)
        {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(nMask));
            if (nNeedle <= 2 || std::memcmp(p + k + 1, pNeedle + 1, nNeedle - 2) == 0)
                return p + k;
            nMask &= nMask - 1;
        }
        p += 32;
    }
    const void* pHit = memmem(p, static_cast<size_t>(pEnd - p), pNeedle, nNeedle);
    return static_cast<const char*>(pHit);
}

bool tHaveAVX2()
{
    static const bool s_b = __builtin_cpu_supports("avx2");
    return s_b;
}
#endif

// A sequence of three bytes as the index orders it: the low halves of its
// bytes lead, so that the directory's slots part letters of one script
// evenly (by the leading bits alone, lower-case ASCII filled a few dozen
// slots of hundreds each). Every key stands for one sequence.
inline uint32_t tGramKey(unsigned a, unsigned b, unsigned c)
{
    return (a & 0xF) << 20 | (b & 0xF) << 16 | (c & 0xF) << 12 | (a >> 4) << 8 | (b >> 4) << 4 | (c >> 4);
}

const char* tFind(const char* pAt, const char* pEnd, const std::string& sNeedle)
{
    if (pAt >= pEnd || sNeedle.size() > static_cast<size_t>(pEnd - pAt))
        return nullptr;
    if (sNeedle.size() == 1)
        return static_cast<const char*>(std::memchr(pAt, sNeedle[0], static_cast<size_t>(pEnd - pAt)));
#if defined(__x86_64__) && defined(__GNUC__)
    if (tHaveAVX2())
        return tFindAVX2(pAt, pEnd, sNeedle.data(), sNeedle.size());
#endif
    return static_cast<const char*>(memmem(pAt, static_cast<size_t>(pEnd - pAt), sNeedle.data(), sNeedle.size()));
}
} // namespace

bool tcFoldedTexts::Covers(const tsSearchContext& context)
{
    return !context.m_bUseRegEx && !context.m_bSearchListValues && context.m_pStartNode == nullptr;
}

tcFoldedTexts::tcFoldedTexts(size_t nPartBlocks) : m_nPartBlocks(std::clamp<size_t>(nPartBlocks, 1, 65536)) {}

void tcFoldedTexts::Reserve(size_t nBytes, size_t nBlocks)
{
    const size_t nParts = nBlocks / m_nPartBlocks + 1;
    m_apParts.reserve(nParts);
    // A full part's share of the bytes.
    m_nPartBytes = nBlocks ? std::min(nBytes, static_cast<size_t>(double(nBytes) * double(m_nPartBlocks) / double(nBlocks)) + 4096) : 0;
}

void tcFoldedTexts::Add(tcNode* pRoot)
{
    if (m_apParts.empty() || m_apParts.back()->aStarts.size() >= m_nPartBlocks)
    {
        m_apParts.push_back(std::make_shared<tsPart>());
        m_apParts.back()->sTexts.reserve(m_nPartBytes);
        m_apParts.back()->aStarts.reserve(m_nPartBlocks);
    }
    else if (m_apParts.back().use_count() > 1)
        // Shared with a copy made before: that one keeps its own.
        m_apParts.back() = std::make_shared<tsPart>(*m_apParts.back());
    tsPart& part = *m_apParts.back();
    const size_t nLocal = part.aStarts.size();
    part.aStarts.push_back(part.sTexts.size());
    ++m_nBlocks;
    if (part.pIndex)
        part.aUnindexed.push_back(static_cast<uint16_t>(nLocal));
    if (pRoot && tCopySubtree(part.sTexts, pRoot))
        part.aAlways.push_back(nLocal);
}

void tcFoldedTexts::Replace(size_t nBlock, tcNode* pRoot)
{
    if (nBlock >= m_nBlocks)
        return;
    const tsPart& old = *m_apParts[nBlock / m_nPartBlocks];
    const size_t nLocal = nBlock % m_nPartBlocks;
    auto pNew = std::make_shared<tsPart>();
    pNew->aStarts = old.aStarts;
    const size_t nBegin = old.aStarts[nLocal];
    const size_t nEnd = nLocal + 1 < old.aStarts.size() ? old.aStarts[nLocal + 1] : old.sTexts.size();
    pNew->sTexts.reserve(old.sTexts.size() + 256);
    pNew->sTexts.append(old.sTexts, 0, nBegin);
    const bool bScript = pRoot && tCopySubtree(pNew->sTexts, pRoot);
    const size_t nGrowth = pNew->sTexts.size() - nBegin;
    pNew->sTexts.append(old.sTexts, nEnd, std::string::npos);
    for (size_t k = nLocal + 1; k < pNew->aStarts.size(); ++k)
        pNew->aStarts[k] = pNew->aStarts[k] - (nEnd - nBegin) + nGrowth;
    for (size_t k : old.aAlways)
        if (k != nLocal)
            pNew->aAlways.push_back(k);
    if (bScript)
    {
        pNew->aAlways.push_back(nLocal);
        std::sort(pNew->aAlways.begin(), pNew->aAlways.end());
    }
    if (old.pIndex)
    {
        // The block is tested whole until so many are that indexing the
        // part anew costs less than testing them at every search.
        pNew->aUnindexed = old.aUnindexed;
        const auto it = std::lower_bound(pNew->aUnindexed.begin(), pNew->aUnindexed.end(), nLocal);
        if (it == pNew->aUnindexed.end() || *it != nLocal)
            pNew->aUnindexed.insert(it, static_cast<uint16_t>(nLocal));
        if (pNew->aUnindexed.size() > kMaxUnindexed)
        {
            pNew->pIndex = MakeIndex(*pNew);
            pNew->aUnindexed.clear();
        }
        else
            pNew->pIndex = old.pIndex;
    }
    m_apParts[nBlock / m_nPartBlocks] = std::move(pNew);
}

std::shared_ptr<const tcFoldedTexts::tsGramIndex> tcFoldedTexts::MakeIndex(const tsPart& part)
{
    // One value per place of a sequence within one text, gram above block,
    // in block order: sorted stably on the gram, each gram's blocks stay in
    // order and the repeats of one block stand together.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(part.sTexts.data());
    const size_t nBlocks = part.aStarts.size();
    std::vector<uint64_t> a, b;
    a.reserve(part.sTexts.size());
    for (size_t k = 0; k < nBlocks; ++k)
    {
        const size_t nBegin = part.aStarts[k];
        const size_t nEnd = k + 1 < nBlocks ? part.aStarts[k + 1] : part.sTexts.size();
        uint64_t nLast = ~uint64_t(0);
        for (size_t i = nBegin; i + 2 < nEnd; ++i)
            if (p[i] && p[i + 1] && p[i + 2])
            {
                const uint64_t v = uint64_t(tGramKey(p[i], p[i + 1], p[i + 2])) << 16 | k;
                if (v != nLast)
                    a.push_back(nLast = v);
            }
    }
    // Two passes of twelve bits over the 24 bits of the gram.
    b.resize(a.size());
    for (unsigned nShift : {16u, 28u})
    {
        std::vector<uint32_t> aCount(4097, 0);
        for (uint64_t v : a)
            ++aCount[((v >> nShift) & 0xFFF) + 1];
        for (size_t i = 1; i < aCount.size(); ++i)
            aCount[i] += aCount[i - 1];
        for (uint64_t v : a)
            b[aCount[(v >> nShift) & 0xFFF]++] = v;
        a.swap(b);
    }
    auto pIndex = std::make_shared<tsGramIndex>();
    for (size_t i = 0; i < a.size();)
    {
        const uint32_t nGram = static_cast<uint32_t>(a[i] >> 16);
        pIndex->aGrams.push_back(nGram);
        pIndex->aFirst.push_back(static_cast<uint32_t>(pIndex->aBlocks.size()));
        const size_t nWas = pIndex->aBlocks.size();
        uint64_t nLast = ~uint64_t(0);
        for (; i < a.size() && static_cast<uint32_t>(a[i] >> 16) == nGram; ++i)
            if (a[i] != nLast)
                pIndex->aBlocks.push_back(static_cast<uint16_t>((nLast = a[i]) & 0xFFFF));
        // A sequence in most blocks rules out few: it keeps no list, which
        // was most of the index's size.
        if ((pIndex->aBlocks.size() - nWas) * kDenseShare > nBlocks)
            pIndex->aBlocks.resize(nWas);
    }
    pIndex->aFirst.push_back(static_cast<uint32_t>(pIndex->aBlocks.size()));
    // Where each gram's leading bits begin among the grams: a look-up
    // searches a few grams rather than all.
    pIndex->aDir.assign((size_t(1) << (24 - kDirShift)) + 1, 0);
    for (size_t nSlot = 0, i = 0; nSlot < pIndex->aDir.size(); ++nSlot)
    {
        while (i < pIndex->aGrams.size() && (pIndex->aGrams[i] >> kDirShift) < nSlot)
            ++i;
        pIndex->aDir[nSlot] = static_cast<uint32_t>(i);
    }
    pIndex->aGrams.shrink_to_fit();
    pIndex->aFirst.shrink_to_fit();
    pIndex->aBlocks.shrink_to_fit();
    return pIndex;
}

void tcFoldedTexts::Index()
{
    std::vector<tsPart*> apTo;
    for (auto& pPart : m_apParts)
    {
        if (pPart->pIndex && pPart->aUnindexed.empty())
            continue;
        if (pPart.use_count() > 1)
            pPart = std::make_shared<tsPart>(*pPart);
        apTo.push_back(pPart.get());
    }
    // The parts are indexed apart from each other: a few threads make the
    // first search of a large document wait a fraction as long.
    tForEachChunk(apTo.size(), tParallelThreads(4), [&](size_t i) {
        apTo[i]->pIndex = MakeIndex(*apTo[i]);
        apTo[i]->aUnindexed.clear();
    });
}

bool tcFoldedTexts::IndexedCandidates(const tsPart& part, size_t nFirst, const std::string& sNeedle,
                                      const std::vector<uint32_t>& aGrams, const uint32_t* anAt,
                                      std::vector<size_t>& aOut)
{
    const tsGramIndex& index = *part.pIndex;
    // The blocks of each of the needle's grams: their intersection holds
    // every block the needle is in. The lists are walked where they lie,
    // the shortest leading, each other one by a cursor that only moves on.
    const uint16_t* apAt[kMaxLists];
    const uint16_t* apEnd[kMaxLists];
    size_t nLists = 0;
    bool bAbsent = false;
    // The rarest few lists narrow about as well as all of them (each block
    // found is tested), and each list looked up costs a few cache misses.
    for (size_t i = 0; i < aGrams.size() && nLists < kMaxLists; ++i)
    {
        // The first grams were looked up with their memory asked for.
        const uint32_t nAt = i < kMaxLists ? anAt[i] : LookUp(index, aGrams[i]);
        if (nAt == UINT32_MAX)
        {
            bAbsent = true;
            break;
        }
        // An empty list: a sequence too common to keep one.
        const size_t n = nAt;
        const uint16_t* pBegin = index.aBlocks.data() + index.aFirst[n];
        const uint16_t* pEnd = index.aBlocks.data() + index.aFirst[n + 1];
        if (pBegin == pEnd)
            continue;
        apAt[nLists] = pBegin;
        apEnd[nLists] = pEnd;
        ++nLists;
    }
    // Nothing but common sequences: the part is scanned.
    if (!bAbsent && nLists == 0)
        return false;
    if (!bAbsent)
    {
        size_t nShortest = 0;
        for (size_t l = 1; l < nLists; ++l)
            if (apEnd[l] - apAt[l] < apEnd[nShortest] - apAt[nShortest])
                nShortest = l;
        std::swap(apAt[0], apAt[nShortest]);
        std::swap(apEnd[0], apEnd[nShortest]);
    }
    // Each block found is tested as the scan tests it; the blocks with a
    // script value, and those the index no longer speaks for, are taken in
    // their order among them.
    const char* pBase = part.sTexts.data();
    auto itAlways = part.aAlways.begin();
    auto itUnindexed = part.aUnindexed.begin();
    auto Test = [&](uint16_t nBlock) {
        for (; itAlways != part.aAlways.end() && *itAlways < nBlock; ++itAlways)
            aOut.push_back(nFirst + *itAlways);
        if (itAlways != part.aAlways.end() && *itAlways == nBlock)
        {
            ++itAlways;
            aOut.push_back(nFirst + nBlock);
            return;
        }
        const size_t nEnd = nBlock + 1u < part.aStarts.size() ? part.aStarts[nBlock + 1u] : part.sTexts.size();
        if (tFind(pBase + part.aStarts[nBlock], pBase + nEnd, sNeedle))
            aOut.push_back(nFirst + nBlock);
    };
    auto Unindexed = [&](uint16_t nBefore) {
        for (; itUnindexed != part.aUnindexed.end() && *itUnindexed < nBefore; ++itUnindexed)
            Test(*itUnindexed);
    };
    if (!bAbsent)
        for (const uint16_t* pLead = apAt[0]; pLead != apEnd[0]; ++pLead)
        {
            const uint16_t nBlock = *pLead;
            bool bAll = true;
            for (size_t l = 1; l < nLists && bAll; ++l)
            {
                const uint16_t*& pAt = apAt[l];
                // Galloping: a long list is passed over in growing steps.
                size_t nStep = 1;
                while (pAt + nStep < apEnd[l] && pAt[nStep] < nBlock)
                    pAt += nStep, nStep *= 2;
                pAt = std::lower_bound(pAt, std::min(pAt + nStep + 1, apEnd[l]), nBlock);
                if (pAt == apEnd[l])
                {
                    // This list has no block left: neither has the intersection.
                    bAll = false;
                    pLead = apEnd[0] - 1;
                }
                else
                    bAll = *pAt == nBlock;
            }
            if (!bAll)
                continue;
            Unindexed(nBlock);
            if (itUnindexed != part.aUnindexed.end() && *itUnindexed == nBlock)
                ++itUnindexed;
            Test(nBlock);
        }
    for (; itUnindexed != part.aUnindexed.end(); ++itUnindexed)
        Test(*itUnindexed);
    for (; itAlways != part.aAlways.end(); ++itAlways)
        aOut.push_back(nFirst + *itAlways);
    return true;
}

size_t tcFoldedTexts::GetBytes() const
{
    size_t n = m_apParts.capacity() * sizeof(m_apParts[0]);
    for (const auto& p : m_apParts)
        n += sizeof(tsPart) + p->sTexts.capacity() + (p->aStarts.capacity() + p->aAlways.capacity()) * sizeof(size_t);
    return n + GetIndexBytes();
}

size_t tcFoldedTexts::GetIndexBytes() const
{
    size_t n = 0;
    const tsGramIndex* pLast = nullptr;
    for (const auto& p : m_apParts)
    {
        n += p->aUnindexed.capacity() * sizeof(uint16_t);
        if (p->pIndex && p->pIndex.get() != pLast)
            n += sizeof(tsGramIndex) +
                 (p->pIndex->aGrams.capacity() + p->pIndex->aFirst.capacity() + p->pIndex->aDir.capacity()) *
                     sizeof(uint32_t) +
                 p->pIndex->aBlocks.capacity() * sizeof(uint16_t);
        pLast = p->pIndex.get();
    }
    return n;
}

size_t tcFoldedTexts::GetTextBytes() const
{
    size_t n = 0;
    for (const auto& p : m_apParts)
        n += p->sTexts.size();
    return n;
}

uint32_t tcFoldedTexts::LookUp(const tsGramIndex& index, uint32_t nGram)
{
    const size_t nSlot = nGram >> kDirShift;
    const auto itBegin = index.aGrams.begin() + index.aDir[nSlot];
    const auto itEnd = index.aGrams.begin() + index.aDir[nSlot + 1];
    const auto it = std::lower_bound(itBegin, itEnd, nGram);
    return it == itEnd || *it != nGram ? UINT32_MAX : static_cast<uint32_t>(it - index.aGrams.begin());
}

struct tcFoldedTexts::tsScratch
{
    std::string sNeedle;
    std::vector<uint32_t> aGrams;
    std::vector<std::pair<size_t, uint32_t>> aRanked;
    // The parts of the copies searched, and the number of each one's first
    // block.
    std::vector<const tsPart*> apParts;
    std::vector<size_t> anFirst;
    // kMaxLists per part: where its first grams are in its index.
    std::vector<uint32_t> anAt;
};

void tcFoldedTexts::RankGrams(tsScratch& scratch)
{
    std::vector<uint32_t>& aGrams = scratch.aGrams;
    aGrams.clear();
    const std::string& sNeedle = scratch.sNeedle;
    const unsigned char* pNeedle = reinterpret_cast<const unsigned char*>(sNeedle.data());
    for (size_t i = 0; i + 2 < sNeedle.size(); ++i)
        aGrams.push_back(tGramKey(pNeedle[i], pNeedle[i + 1], pNeedle[i + 2]));
    std::sort(aGrams.begin(), aGrams.end());
    aGrams.erase(std::unique(aGrams.begin(), aGrams.end()), aGrams.end());
    // The parts hold like texts: how long each list is in the first
    // indexed part ranks the grams for all of them, absent ones first and
    // those too common to keep a list last.
    const tsGramIndex* pIndex = nullptr;
    for (const tsPart* pPart : scratch.apParts)
        if ((pIndex = pPart->pIndex.get()))
            break;
    if (!pIndex || aGrams.size() < 2)
        return;
    std::vector<std::pair<size_t, uint32_t>>& aRanked = scratch.aRanked;
    aRanked.clear();
    for (uint32_t nGram : aGrams)
    {
        const uint32_t n = LookUp(*pIndex, nGram);
        size_t nLength = 0;
        if (n != UINT32_MAX)
        {
            nLength = pIndex->aFirst[n + 1] - pIndex->aFirst[n];
            if (nLength == 0)
                nLength = SIZE_MAX;
        }
        aRanked.emplace_back(nLength, nGram);
    }
    std::stable_sort(aRanked.begin(), aRanked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < aRanked.size(); ++i)
        aGrams[i] = aRanked[i].second;
}

void tcFoldedTexts::PrefetchLookups(tsScratch& scratch)
{
    // Each part's look-ups are chains of loads from memory that no other
    // part shares (the part, its index, the directory, the grams, the
    // lists). Walked part after part, every load waited for the one before;
    // taken a step of the chain at a time over all parts, the misses of one
    // step are under way together, and the walk then finds them cached.
    const std::vector<uint32_t>& aGrams = scratch.aGrams;
    const std::vector<const tsPart*>& apParts = scratch.apParts;
    const size_t nParts = apParts.size();
    const size_t nGrams = std::min(aGrams.size(), kMaxLists);
    for (const tsPart* p : apParts)
        __builtin_prefetch(p);
    for (const tsPart* p : apParts)
        if (p->pIndex)
            __builtin_prefetch(p->pIndex.get());
    for (const tsPart* p : apParts)
        if (const tsGramIndex* pIndex = p->pIndex.get())
            for (size_t g = 0; g < nGrams; ++g)
                __builtin_prefetch(pIndex->aDir.data() + (aGrams[g] >> kDirShift));
    for (const tsPart* p : apParts)
        if (const tsGramIndex* pIndex = p->pIndex.get())
            for (size_t g = 0; g < nGrams; ++g)
                __builtin_prefetch(pIndex->aGrams.data() + pIndex->aDir[aGrams[g] >> kDirShift]);
    std::vector<uint32_t>& anAt = scratch.anAt;
    anAt.assign(nParts * kMaxLists, UINT32_MAX);
    for (size_t i = 0; i < nParts; ++i)
        if (const tsGramIndex* pIndex = apParts[i]->pIndex.get())
            for (size_t g = 0; g < nGrams; ++g)
            {
                const uint32_t n = LookUp(*pIndex, aGrams[g]);
                anAt[i * kMaxLists + g] = n;
                if (n != UINT32_MAX)
                    __builtin_prefetch(pIndex->aFirst.data() + n);
            }
    for (size_t i = 0; i < nParts; ++i)
        if (const tsGramIndex* pIndex = apParts[i]->pIndex.get())
            for (size_t g = 0; g < nGrams; ++g)
                if (anAt[i * kMaxLists + g] != UINT32_MAX)
                    __builtin_prefetch(pIndex->aBlocks.data() + pIndex->aFirst[anAt[i * kMaxLists + g]]);
}

void tcFoldedTexts::Candidates(const wchar_t* sPattern, std::vector<size_t>& aOut) const
{
    Candidates(this, 1, 0, sPattern, aOut);
}

void tcFoldedTexts::Candidates(const tcFoldedTexts* pCopies, size_t nCopies, size_t nStride, const wchar_t* sPattern,
                               std::vector<size_t>& aOut)
{
    if (!sPattern || !*sPattern)
        return;
    // The thread's own: a server answers many searches on each thread, and
    // making these anew was a good part of a search's time.
    static thread_local tsScratch t_Scratch;
    tsScratch& scratch = t_Scratch;
    scratch.sNeedle.clear();
    for (const wchar_t* p = sPattern; *p; ++p)
        tAppendFolded(scratch.sNeedle, *p);
    const std::string& sNeedle = scratch.sNeedle;
    scratch.apParts.clear();
    scratch.anFirst.clear();
    for (size_t i = 0; i < nCopies; ++i)
        for (size_t nPart = 0; nPart < pCopies[i].m_apParts.size(); ++nPart)
        {
            scratch.apParts.push_back(pCopies[i].m_apParts[nPart].get());
            scratch.anFirst.push_back(i * nStride + nPart * pCopies[i].m_nPartBlocks);
        }
    RankGrams(scratch);
    const std::vector<uint32_t>& aGrams = scratch.aGrams;
    if (!aGrams.empty())
        PrefetchLookups(scratch);
    for (size_t k = 0; k < scratch.apParts.size(); ++k)
    {
        const tsPart& part = *scratch.apParts[k];
        const size_t nFirst = scratch.anFirst[k];
        if (part.pIndex && !aGrams.empty() &&
            IndexedCandidates(part, nFirst, sNeedle, aGrams, scratch.anAt.data() + k * kMaxLists, aOut))
            continue;
        const char* pBase = part.sTexts.data();
        const char* pEnd = pBase + part.sTexts.size();
        const char* pAt = pBase;
        auto itAlways = part.aAlways.begin();
        while (pAt < pEnd)
        {
            const char* pHit = tFind(pAt, pEnd, sNeedle);
            if (!pHit)
                break;
            // The block that holds the hit; the scan goes on after it.
            const size_t nOffset = static_cast<size_t>(pHit - pBase);
            const size_t nBlock =
                static_cast<size_t>(std::upper_bound(part.aStarts.begin(), part.aStarts.end(), nOffset) -
                                    part.aStarts.begin()) -
                1;
            for (; itAlways != part.aAlways.end() && *itAlways < nBlock; ++itAlways)
                aOut.push_back(nFirst + *itAlways);
            if (itAlways != part.aAlways.end() && *itAlways == nBlock)
                ++itAlways;
            aOut.push_back(nFirst + nBlock);
            pAt = nBlock + 1 < part.aStarts.size() ? pBase + part.aStarts[nBlock + 1] : pEnd;
        }
        for (; itAlways != part.aAlways.end(); ++itAlways)
            aOut.push_back(nFirst + *itAlways);
    }
}
