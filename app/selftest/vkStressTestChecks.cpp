#include "selftest/vkStressTestSystem.h"

#include "database/vkODBC.h"
#include "services/vkDatabaseIOTypes.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkParallel.h"
#include "io/vkIORegistry.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"
#include "services/vkLoadGuards.h"
#include "tree/vkStressTestStack.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
// Below this many children a section is scanned on the calling thread: the
// threads would cost more than they save.
constexpr size_t kParallelChildren = 4096;
constexpr unsigned kMaxScanners = 8;

unsigned tScanners()
{
    static const unsigned n = tParallelThreads(kMaxScanners);
    return n;
}

// Appends the references nodes of the node's subtree in pre-order, the
// order of FindDescendantsOfClassKind. The walk is bound by waiting for
// nodes scattered in memory, so the next children are fetched ahead.
void tCollectRefs(tcNode* pNode, std::vector<tcNode*>& aOut)
{
    if (pNode->IsKindOfClass(NODE_REFERENCES))
        aOut.push_back(pNode);
    const tcNodeChildren apChildren = pNode->GetChildren();
    const size_t n = apChildren.size();
    constexpr size_t kAhead = 4;
    for (size_t i = 0; i < n && i < kAhead; ++i)
        __builtin_prefetch(apChildren[i]);
    for (size_t i = 0; i < n; ++i)
    {
        if (i + kAhead < n)
            __builtin_prefetch(apChildren[i + kAhead]);
        // The child after this one has arrived by now: its own list of
        // children is fetched while this one is walked.
        if (i + 1 < n && apChildren[i + 1])
            __builtin_prefetch(apChildren[i + 1]->GetChildren().data());
        if (tcNode* p = apChildren[i])
            tCollectRefs(p, aOut);
    }
}

// One run of consecutive children of a section and the references nodes
// of their subtrees in pre-order.
struct tsChunk
{
    size_t nFrom = 0;
    size_t nTo = 0;
    std::vector<tcNode*> apRefs;
};

// What the checks need of one section's tree, read in one walk: its
// references nodes in tree order and a lookup of its children by address. Large
// sections are walked on several threads in runs of children; the threads
// only read the tree while the caller waits.
class tcSectionScan
{
public:
    tcSectionScan(tcNode* pSection, bool bChildren)
    {
        const tcNodeChildren apChildren = pSection->GetChildren();
        if (pSection->IsKindOfClass(NODE_REFERENCES))
            m_apRefs.push_back(pSection);
        const unsigned nThreads = apChildren.size() < kParallelChildren ? 1 : tScanners();
        // More runs than threads, so that a thread done early takes another
        // while a run of big entries is still being walked.
        const size_t nChunks = nThreads == 1 ? 1 : std::min(apChildren.size(), size_t(nThreads) * 8);
        const size_t nPer = apChildren.empty() ? 0 : (apChildren.size() + nChunks - 1) / nChunks;
        std::vector<tsChunk> aChunks(nChunks);
        for (size_t c = 0; c < nChunks; ++c)
        {
            aChunks[c].nFrom = std::min(apChildren.size(), c * nPer);
            aChunks[c].nTo = std::min(apChildren.size(), (c + 1) * nPer);
        }
        // Each run fills and sorts its own stretch of the children list.
        if (bChildren)
            m_apChildren.resize(apChildren.size());
        tForEachChunk(nChunks, nThreads, [&](size_t c) {
            tsChunk& chunk = aChunks[c];
            for (size_t i = chunk.nFrom; i < chunk.nTo; ++i)
            {
                tcNode* p = apChildren[i];
                if (i + 8 < chunk.nTo)
                    __builtin_prefetch(apChildren[i + 8]);
                if (i + 4 < chunk.nTo && apChildren[i + 4])
                    __builtin_prefetch(apChildren[i + 4]->GetChildren().data());
                if (p)
                    tCollectRefs(p, chunk.apRefs);
                if (bChildren)
                    m_apChildren[i] = p;
            }
            if (bChildren)
                std::sort(m_apChildren.begin() + static_cast<long>(chunk.nFrom),
                          m_apChildren.begin() + static_cast<long>(chunk.nTo));
        });
        // The sorted stretches merged pairwise into one sorted list.
        for (size_t nWidth = 1; nWidth < nChunks; nWidth *= 2)
            for (size_t c = 0; c + nWidth < nChunks; c += 2 * nWidth)
            {
                const size_t nMid = aChunks[c + nWidth].nFrom;
                const size_t nEnd = aChunks[std::min(nChunks, c + 2 * nWidth) - 1].nTo;
                if (bChildren)
                    std::inplace_merge(m_apChildren.begin() + static_cast<long>(aChunks[c].nFrom),
                                       m_apChildren.begin() + static_cast<long>(nMid),
                                       m_apChildren.begin() + static_cast<long>(nEnd));
            }
        size_t nTotal = m_apRefs.size();
        for (const tsChunk& c : aChunks)
            nTotal += c.apRefs.size();
        m_apRefs.reserve(nTotal);
        for (const tsChunk& c : aChunks)
            m_apRefs.insert(m_apRefs.end(), c.apRefs.begin(), c.apRefs.end());
    }

    const std::vector<tcNode*>& Refs() const { return m_apRefs; }

    // Whether the node is a child of the section, as FindIndex answers it:
    // by address alone, so that a stale pointer is never read.
    bool HasChild(const tcNode* p) const
    {
        return p && std::binary_search(m_apChildren.begin(), m_apChildren.end(), p);
    }

private:
    std::vector<tcNode*> m_apRefs;
    // Every child's address, sorted.
    std::vector<const tcNode*> m_apChildren;
};

// The target test of the references nodes [nFrom, nTo) of the section's
// list in tree order; its report lines are appended to aLines. Without a
// scan, the form that looks each target up among the section's children
// with FindIndex. A references node and its resolved targets belong to the
// one caller that tests it; the tree is only read.
int tTargetCheckRange(tcNode* pSection, const std::vector<tcNode*>& apRefs, size_t nFrom, size_t nTo,
                      const tcSectionScan* pScan, std::vector<std::wstring>& aLines)
{
    int nFailures = 0;
    for (size_t r = nFrom; r < nTo; ++r)
    {
        tcReferences* pRefs = static_cast<tcReferences*>(apRefs[r]);
        const int nRefs = static_cast<int>(pRefs->GetNumRefEntries());
        for (int k = 0; k < nRefs; ++k)
        {
            const unsigned idEntry = pRefs->GetRefEntryID(k);
            // The pointer the reference holds is what is tested: another
            // entry found by the same ID would hide a stale one.
            tcNode* pEntry = pRefs->GetRefEntry(k);
            if (!pEntry)
                continue;
            const bool bChild = pScan ? pScan->HasChild(pEntry) : pSection->FindIndex(pEntry) >= 0;
            if (!bChild)
            {
                aLines.push_back(tStrFormat(L"REFCACHECHECKFAIL:MISSING_REFENTRY:ID=%d(ptr=%s)",
                                            static_cast<int>(idEntry), tPointerToStringHex(pEntry).c_str()));
                ++nFailures;
                break;
            }
            const int nSenses = pRefs->GetNumRefSenses(idEntry);
            for (int j = 0; j < nSenses; ++j)
            {
                tcNode* pSense = pRefs->GetRefSense(idEntry, j);
                const bool bInside =
                    !pSense || (pScan ? pSense->IsDescendantOf(pEntry) : pEntry->FindDescendant(pSense));
                if (!bInside)
                {
                    aLines.push_back(tStrFormat(L"REFCACHECHECKFAIL:MISSING_REFENTRY_SENSE:ID=%d(ptr=%s)",
                                                static_cast<int>(pRefs->GetRefSenseID(idEntry, j)),
                                                tPointerToStringHex(pSense).c_str()));
                    ++nFailures;
                    break;
                }
            }
        }
    }
    return nFailures;
}

// The target test of the whole list: many references nodes are tested on
// several threads in runs; the lines are logged afterwards in tree order.
int tTargetCheck(tcNode* pSection, const std::vector<tcNode*>& apRefs, const tcSectionScan* pScan)
{
    const unsigned nThreads = pScan && apRefs.size() >= kParallelChildren ? tScanners() : 1;
    const size_t nRuns = nThreads == 1 ? 1 : size_t(nThreads) * 4;
    const size_t nPer = (apRefs.size() + nRuns - 1) / nRuns;
    std::vector<std::vector<std::wstring>> aLines(nRuns);
    std::vector<int> anFailures(nRuns, 0);
    tForEachChunk(nRuns, nThreads, [&](size_t c) {
        anFailures[c] = tTargetCheckRange(pSection, apRefs, std::min(apRefs.size(), c * nPer),
                                          std::min(apRefs.size(), (c + 1) * nPer), pScan, aLines[c]);
    });
    int nFailures = 0;
    for (size_t c = 0; c < nRuns; ++c)
    {
        nFailures += anFailures[c];
        for (const std::wstring& sLine : aLines[c])
            vkLog(L"%s", sLine.c_str());
    }
    return nFailures;
}
}

int tRefTargetCheck(tcNode* pSection)
{
    if (!pSection)
        return 0;
    const tcSectionScan scan(pSection, true);
    return tTargetCheck(pSection, scan.Refs(), &scan);
}

int tRefTargetCheckByFindIndex(tcNode* pSection)
{
    if (!pSection)
        return 0;
    std::vector<tcNode*> apRefs;
    pSection->FindDescendantsOfClassKind(NODE_REFERENCES, apRefs);
    return tTargetCheck(pSection, apRefs, nullptr);
}

void DoRefCacheConsistencyChecks(tcDocument* pDoc, bool bRebuildFirst)
{
    tcDebugInfo di("DoRefCacheConsistencyChecks");
    tcLogIndentHelper indent("DoRefCacheConsistencyChecks");
    if (!pDoc)
        return;
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
    {
        tcLanguage* pSection = dynamic_cast<tcLanguage*>(pDoc->GetSection(i));
        if (!pSection)
            continue;
        if (bRebuildFirst)
            tRebuildRefCache(pSection, false);
        // One walk serves the tree set and the target test.
        const tcSectionScan scan(pSection, true);
        std::vector<tcNode*> apTree(scan.Refs());
        std::sort(apTree.begin(), apTree.end());
        std::vector<const void*> apStale;
        std::vector<tcNode*> apCache;
        apCache.reserve(pSection->m_apRefCache.size());
        for (tcReferences* p : pSection->m_apRefCache)
        {
            if (!std::binary_search(apTree.begin(), apTree.end(), static_cast<tcNode*>(p)))
                apStale.push_back(p);
            apCache.push_back(p);
        }
        std::sort(apCache.begin(), apCache.end());
        std::vector<tcNode*> apMissing;
        for (tcNode* p : apTree)
            if (!std::binary_search(apCache.begin(), apCache.end(), p))
                apMissing.push_back(p);
        const bool bListFault = !apStale.empty() || !apMissing.empty();
        if (bListFault)
        {
            tcLog::LogStr(std::string("REFCACHECHECKFAIL:"), true);
            vkLog(L"NUM(apRefsInCacheThatShouldNotBe)=%d", static_cast<int>(apStale.size()));
            vkLog(L"NUM(apRefsNotInCacheThatShouldBe)=%d", static_cast<int>(apMissing.size()));
            for (const void* p : apStale)
                vkLog(L"REFInCacheThatShouldntBe:[%s]", tPointerToStringHex(p).c_str());
            for (tcNode* p : apMissing)
            {
                tcReferences* pRefs = static_cast<tcReferences*>(p);
                vkLogN(L"REFNotInCacheThatShouldBe:[%s,", tPointerToStringHex(p).c_str());
                const int n = static_cast<int>(pRefs->GetNumRefEntries());
                for (int k = 0; k < n; ++k)
                {
                    const unsigned idEntry = pRefs->GetRefEntryID(k);
                    vkLogN(L"idEntry[%d/%d]=%d|", k + 1, n, static_cast<int>(idEntry));
                    const int m = pRefs->GetNumRefSenses(idEntry);
                    for (int j = 0; j < m; ++j)
                        vkLogN(L"idSense[%d/%d]=%d/", j + 1, m, static_cast<int>(pRefs->GetRefSenseID(idEntry, j)));
                }
                vkLog(L"");
            }
        }
        if (tTargetCheck(pSection, scan.Refs(), &scan) > 0)
            tRebuildRefCache(pSection, true);
        if (bListFault)
            tRebuildRefCache(pSection, true);
    }
}

void DoCheckoutChecks(tcDocument* pDoc, tcIO* pIO)
{
    tcDebugInfo di("DoCheckoutChecks");
    if (!pDoc || !pIO || !(GetIOFlags(pIO) & IOFLAG_NETWORK) || !tIsCurrentIODatabase(pDoc))
        return;
    tcODBC* pODBC = dynamic_cast<tcODBC*>(pIO);
    if (!pODBC)
        return;
    tcLog::LogStr("DoCheckoutChecks" + std::string(48, '-'), true);
    tcLog::LogStr(std::string("{"), true);
    vkLogIndentInc();
    pODBC->DebugConsistencyCheck_Deleteds();
    vkLogIndentDec();
    tcLog::LogStr(std::string("}"), true);
    tcLog::LogStr(std::string(64, '-'), true);
}

void tStressTestPop(tcStressTest* pTester)
{
    tcDebugInfo di("tStressTestPop");
    if (g_StackModalSubStressTests.size() > 1)
        tAssert(__FILE__, __LINE__, "g_StackModalSubStressTests.size()<=1");
    if (g_StackModalSubStressTests.empty() || g_StackModalSubStressTests.back() != pTester)
        return;
    delete pTester;
    g_StackModalSubStressTests.pop_back();
}
