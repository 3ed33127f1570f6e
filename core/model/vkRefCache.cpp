#include "model/vkRefCache.h"

#include "foundation/vkDebug.h"
#include "foundation/vkParallel.h"
#include "foundation/vkReadersWriter.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "model/vkReference.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_set>

// Which cached cross-reference nodes name which entry: one sorted key per
// record of m_apRefCache, the target entry ID in the high half and the
// node's position in the cache in the low half. An equal range of one ID
// thus gives the nodes in cache order, each once per record naming the
// entry: what a scan of the cache gives.
//
// Built on a look-up, and only when the records did not change since the
// previous look-up, so that a run of edits (each changing records between
// two look-ups) pays one scan each as before and not one build each. Reset
// whenever the cache is rebuilt (under the section's write lock); readers
// hold the section's read lock and take m_Mutex, since a look-up may build.
class tcReferrerIndex
{
public:
    // True when the keys describe this cache at this records generation.
    bool IsCurrent(const std::vector<tcReferences*>& aCache, unsigned long long uGeneration) const
    {
        return m_bBuilt && m_uGeneration == uGeneration && m_pCache == aCache.data() &&
               m_uCacheSize == aCache.size();
    }

    void Reset()
    {
        m_bBuilt = false;
        m_aKeys.clear();
        m_uSeenStale = 0;
    }

    void Build(const std::vector<tcReferences*>& aCache, unsigned long long uGeneration)
    {
        m_aKeys.clear();
        size_t uRecords = 0;
        for (const tcReferences* pRefs : aCache)
            uRecords += pRefs->GetRefRecords().size();
        m_aKeys.reserve(uRecords);
        for (size_t i = 0; i < aCache.size(); ++i)
            for (const tcRef& r : aCache[i]->GetRefRecords())
                m_aKeys.push_back(static_cast<unsigned long long>(r.idEntry) << 32 | i);
        std::sort(m_aKeys.begin(), m_aKeys.end());
        m_uGeneration = uGeneration;
        m_pCache = aCache.data();
        m_uCacheSize = aCache.size();
        m_bBuilt = true;
    }

    void Find(const std::vector<tcReferences*>& aCache, unsigned uID, std::vector<tcReferences*>& aOut) const
    {
        const unsigned long long uFirst = static_cast<unsigned long long>(uID) << 32;
        for (auto it = std::lower_bound(m_aKeys.begin(), m_aKeys.end(), uFirst);
             it != m_aKeys.end() && (*it >> 32) == uID; ++it)
            aOut.push_back(aCache[static_cast<size_t>(*it & 0xffffffffu)]);
    }

    std::mutex m_Mutex;
    // The records generation a look-up last found the index stale at; a
    // second look-up at the same generation builds.
    unsigned long long m_uSeenStale = 0;

private:
    std::vector<unsigned long long> m_aKeys;
    bool m_bBuilt = false;
    unsigned long long m_uGeneration = 0;
    tcReferences* const* m_pCache = nullptr;
    size_t m_uCacheSize = 0;
};

namespace
{
bool CollectReferences(tcNode* pNode, void* pContext1, void* pContext2)
{
    auto* pCache = static_cast<std::vector<tcReferences*>*>(pContext1);
    auto* pRefs = static_cast<tcReferences*>(pNode);
    if (*static_cast<bool*>(pContext2))
        pRefs->ClearCachedReferences();
    pCache->push_back(pRefs);
    return true;
}

bool CollectOnly(tcNode* pNode, void* pContext)
{
    static_cast<std::vector<tcReferences*>*>(pContext)->push_back(static_cast<tcReferences*>(pNode));
    return true;
}

tcDocument* DocumentOf(tcNode* pNode)
{
    if (!pNode)
        return nullptr;
    tcNode* pRoot = pNode;
    while (pRoot->GetParent())
        pRoot = pRoot->GetParent();
    return pRoot->IsClass(NODE_DICTIONARY) ? static_cast<tcDictionary*>(pRoot)->GetDoc() : nullptr;
}

bool SearchAllSections(tcLanguage* pSection, tcNode* pRoot)
{
    if (tcDocument* pDoc = DocumentOf(pSection))
        if (tcDocumentProperties* pProps = pDoc->GetProperties())
            if (pProps->GetBool(L"References", L"AllowRefsToAllSections", false))
                return true;
    if (!pRoot || g_asRefsToAllSectionsNames.empty())
        return false;
    const std::wstring sName = pRoot->GetAttributeSByID(1);
    for (const std::wstring& s : g_asRefsToAllSectionsNames)
        if (s == sName)
            return true;
    return false;
}

// The sections whose cross-reference nodes may target entries of pSection.
std::vector<tcLanguage*> SearchedSections(tcLanguage* pSection)
{
    tcNode* pRoot = pSection->GetParent();
    std::vector<tcLanguage*> apSections;
    if (pRoot && SearchAllSections(pSection, pRoot))
    {
        for (tcNode* p : pRoot->GetChildren())
            if (p && p->IsClass(NODE_SECTION))
                apSections.push_back(static_cast<tcLanguage*>(p));
    }
    else
        apSections.push_back(pSection);
    return apSections;
}

// The depth-first walk of tEntryFindReferred and tGetReferencedLemmas, kept
// on an explicit stack so that long chains of references cannot exhaust the
// thread's stack, and with a set beside the output for the visited test.
class tcReferredWalk
{
public:
    explicit tcReferredWalk(std::vector<tcEntry*>& aOut) : m_aOut(aOut), m_Visited(aOut.begin(), aOut.end()) {}

    void FromEntry(tcEntry* pEntry)
    {
        PushEntry(pEntry);
        Run();
    }
    void FromReferences(tcReferences* pRefs)
    {
        m_aStack.push_back({{pRefs}, 0, 0});
        Run();
    }

private:
    struct tsFrame
    {
        std::vector<tcNode*> apRefs;
        size_t uRef;
        unsigned uRecord;
    };

    void PushEntry(tcEntry* pEntry)
    {
        tsFrame f{{}, 0, 0};
        pEntry->FindDescendantsOfClassKind(NODE_REFERENCES, f.apRefs);
        if (!f.apRefs.empty())
            m_aStack.push_back(std::move(f));
    }

    void Run()
    {
        while (!m_aStack.empty())
        {
            tsFrame& f = m_aStack.back();
            if (f.uRef >= f.apRefs.size())
            {
                m_aStack.pop_back();
                continue;
            }
            auto* pRefs = static_cast<tcReferences*>(f.apRefs[f.uRef]);
            if (f.uRecord >= pRefs->GetNumRefEntries())
            {
                ++f.uRef;
                f.uRecord = 0;
                continue;
            }
            tcEntry* pTarget = pRefs->GetRefEntry(static_cast<int>(f.uRecord++));
            if (pTarget && m_Visited.insert(pTarget).second)
            {
                m_aOut.push_back(pTarget);
                PushEntry(pTarget); // f may move from here on
            }
        }
    }

    std::vector<tcEntry*>& m_aOut;
    std::unordered_set<tcEntry*> m_Visited;
    std::vector<tsFrame> m_aStack;
};
}

namespace
{
// Below this many children a section is walked on the calling thread: the
// threads would cost more than they save.
constexpr size_t kParallelChildren = 4096;
constexpr unsigned kMaxWalkers = 8;

// The cross-reference nodes of the section in pre-order, the order of
// ForAllNodesOfClassKind on the section, with their resolved targets
// forgotten when bClear. Large sections are walked on several threads in
// chunks of consecutive children, joined in order; the workers only read
// nodes and clear targets of the nodes they found.
void CollectSectionReferences(tcLanguage* pSection, bool bClear, std::vector<tcReferences*>& aOut,
                              unsigned nWalkers)
{
    const tcNodeChildren apChildren = pSection->GetChildren();
    if (nWalkers < 2 || apChildren.size() < kParallelChildren)
    {
        pSection->ForAllNodesOfClassKind(NODE_REFERENCES, CollectReferences, &aOut, &bClear);
        return;
    }
    if (pSection->IsKindOfClass(NODE_REFERENCES))
        CollectReferences(pSection, &aOut, &bClear);

    // More chunks than walkers, so that a walker finishing early takes
    // another one while a chunk of big entries is still being walked.
    const size_t uChunks = std::min<size_t>(apChildren.size(), size_t(nWalkers) * 8);
    const size_t uPerChunk = (apChildren.size() + uChunks - 1) / uChunks;
    std::vector<std::vector<tcReferences*>> aParts(uChunks);
    tForEachChunk(uChunks, nWalkers, [&](size_t c) {
        const size_t uEnd = std::min(apChildren.size(), (c + 1) * uPerChunk);
        for (size_t i = c * uPerChunk; i < uEnd; ++i)
            if (tcNode* p = apChildren[i])
                p->ForAllNodesOfClassKind(NODE_REFERENCES, CollectReferences, &aParts[c], &bClear);
    });
    tAppendParts(aOut, aParts);
}

// Asked once: the answer comes from reading system files.
unsigned DefaultWalkers()
{
    static const unsigned n = tParallelThreads(kMaxWalkers);
    return n;
}

// Appends the section's referrers of the entry ID from the index when it is
// current or may be built now, else by scanning the cache. The caller holds
// the section's read lock.
void FindReferrersIn(tcLanguage* pSection, unsigned uID, std::vector<tcReferences*>& aOut)
{
    const std::vector<tcReferences*>& aCache = pSection->m_apRefCache;
    if (tcReferrerIndex* pIndex = pSection->m_pReferrerIndex.get())
    {
        std::lock_guard<std::mutex> guard(pIndex->m_Mutex);
        const unsigned long long uNow = tGetRefRecordsGeneration();
        if (!pIndex->IsCurrent(aCache, uNow))
        {
            if (pIndex->m_uSeenStale == uNow)
                pIndex->Build(aCache, uNow);
            else
                pIndex->m_uSeenStale = uNow;
        }
        if (pIndex->IsCurrent(aCache, uNow))
        {
            pIndex->Find(aCache, uID, aOut);
            return;
        }
    }
    for (tcReferences* pRefs : aCache)
        for (const tcRef& r : pRefs->GetRefRecords())
            if (r.idEntry == uID)
                aOut.push_back(pRefs);
}
}

void tRebuildRefCacheWith(tcLanguage* pSection, bool bForce, unsigned nWalkers)
{
    if (!pSection || !pSection->IsKindOfClass(NODE_SECTION))
        return;
    if (!pSection->m_bRebuildRefCache && !pSection->m_bRecollectRefCache && !bForce)
        return;
    tcReadersWriterWriteLock lock(pSection->m_pReadersWriter);
    const size_t uPrevious = pSection->m_apRefCache.size();
    pSection->m_apRefCache.clear();
    pSection->m_apRefCache.reserve(uPrevious + 128);
    const bool bClear = bForce || pSection->m_bRebuildRefCache;
    CollectSectionReferences(pSection, bClear, pSection->m_apRefCache, nWalkers);
    if (!pSection->m_pReferrerIndex)
        pSection->m_pReferrerIndex = std::make_shared<tcReferrerIndex>();
    else
    {
        std::lock_guard<std::mutex> guard(pSection->m_pReferrerIndex->m_Mutex);
        pSection->m_pReferrerIndex->Reset();
    }
    pSection->m_bRebuildRefCache = false;
    pSection->m_bRecollectRefCache = false;
}

void tRebuildRefCache(tcLanguage* pSection, bool bForce)
{
    if (pSection && (bForce || pSection->m_bRebuildRefCache || pSection->m_bRecollectRefCache))
        tRebuildRefCacheWith(pSection, bForce, DefaultWalkers());
}

bool tReferrerIndexIsCurrent(tcLanguage* pSection)
{
    if (!pSection || !pSection->m_pReferrerIndex)
        return false;
    tcReadersWriterReadLock lock(pSection->m_pReadersWriter);
    std::lock_guard<std::mutex> guard(pSection->m_pReferrerIndex->m_Mutex);
    return pSection->m_pReferrerIndex->IsCurrent(pSection->m_apRefCache, tGetRefRecordsGeneration());
}

bool tHoldsReferenceNodes(const tcNode* pSubtree)
{
    if (!pSubtree)
        return false;
    if (pSubtree->IsKindOfClass(NODE_REFERENCES))
        return true;
    for (const tcNode* p : pSubtree->GetChildren())
        if (p && tHoldsReferenceNodes(p))
            return true;
    return false;
}

void tNoteReferencesMoved(tcNode* pWhere, tcNode* pSubtree)
{
    if (pSubtree && !tHoldsReferenceNodes(pSubtree))
        return;
    if (tcLanguage* pSection = pWhere ? tGetNodeLanguage(pWhere) : nullptr)
        pSection->m_bRecollectRefCache = true;
}

void LemmaFindReferrers(tcEntry* pEntry, std::vector<tcReferences*>& aOut)
{
    tcLanguage* pSection = tGetNodeLanguage(pEntry);
    if (!pSection)
        return;
    tcDebugInfo trace("LemmaFindReferrers");
    const unsigned uID = pEntry->GetID();
    for (tcLanguage* pT : SearchedSections(pSection))
    {
        tRebuildRefCache(pT, false);
        tcReadersWriterReadLock lock(pT->m_pReadersWriter);
        FindReferrersIn(pT, uID, aOut);
    }
}

void tFindReferrersByEntry(tcLanguage* pSection, std::vector<std::pair<unsigned, tcReferences*>>& aOut)
{
    if (!pSection)
        return;
    const size_t uStart = aOut.size();
    for (tcLanguage* pT : SearchedSections(pSection))
    {
        tRebuildRefCache(pT, false);
        tcReadersWriterReadLock lock(pT->m_pReadersWriter);
        for (tcReferences* pRefs : pT->m_apRefCache)
            for (const tcRef& r : pRefs->GetRefRecords())
                aOut.emplace_back(r.idEntry, pRefs);
    }
    std::stable_sort(aOut.begin() + static_cast<std::ptrdiff_t>(uStart), aOut.end(),
                     [](const std::pair<unsigned, tcReferences*>& a, const std::pair<unsigned, tcReferences*>& b) {
                         return a.first < b.first;
                     });
}

void SenseFindReferrers(tcNode* pSense, std::vector<tcReferences*>& aOut)
{
    tcLanguage* pSection = tGetNodeLanguage(pSense);
    if (!pSection)
        return;
    std::vector<tcReferences*> apAll;
    pSection->ForAllNodesOfClassKind(NODE_REFERENCES, CollectOnly, &apAll);
    const unsigned uID = pSense->GetID();
    for (tcReferences* pRefs : apAll)
        for (unsigned i = 0; i < pRefs->GetNumRefEntries(); ++i)
        {
            const unsigned idEntry = pRefs->GetRefRecords()[i].idEntry;
            const int nSenses = pRefs->GetNumRefSenses(idEntry);
            for (int j = 0; j < nSenses; ++j)
                if (pRefs->GetRefSenseID(idEntry, j) == uID)
                    aOut.push_back(pRefs);
        }
}

void tGetReferencedLemmas(tcReferences* pRefs, std::vector<tcEntry*>& aOut)
{
    tcDebugInfo trace("tGetReferencedLemmas");
    if (!pRefs)
        return;
    tcReferredWalk(aOut).FromReferences(pRefs);
}

void tEntryFindReferred(tcEntry* pEntry, std::vector<tcEntry*>& aOut)
{
    tcDebugInfo trace("tEntryFindReferred");
    if (!pEntry)
        return;
    tcReferredWalk(aOut).FromEntry(pEntry);
}

void tcLanguage::RebuildRefCache(bool bForce) { tRebuildRefCache(this, bForce); }
