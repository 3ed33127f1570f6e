#include "selftest/vkStressTestSystem.h"

#include "database/vkODBC.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "io/vkIORegistry.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"
#include "services/vkLoadGuards.h"
#include "tree/vkStressTestStack.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace
{
bool tCollectRefs(tcNode* pNode, void* pContext)
{
    static_cast<std::set<tcNode*>*>(pContext)->insert(pNode);
    return true;
}

// The target test of one section; bFindIndex keeps the form that looks each
// target up among the section's children.
int tTargetCheck(tcNode* pSection, bool bFindIndex)
{
    std::vector<tcNode*> apRefs;
    pSection->FindDescendantsOfClassKind(NODE_REFERENCES, apRefs);
    // A target among the section's own entries is found by its ID at once;
    // only others are resolved through the document (same result, without a
    // search of the section per reference).
    std::unordered_map<unsigned, tcNode*> mapChildren;
    if (!bFindIndex && !apRefs.empty())
    {
        mapChildren.reserve(pSection->GetNumChildren());
        for (tcNode* p : pSection->GetChildren())
            mapChildren.emplace(p->GetID(), p);
    }
    int nFailures = 0;
    for (tcNode* pNode : apRefs)
    {
        tcReferences* pRefs = static_cast<tcReferences*>(pNode);
        const int nRefs = static_cast<int>(pRefs->GetNumRefEntries());
        for (int k = 0; k < nRefs; ++k)
        {
            const unsigned idEntry = pRefs->GetRefEntryID(k);
            tcNode* pEntry = nullptr;
            if (!bFindIndex && idEntry != 0)
            {
                auto it = mapChildren.find(idEntry);
                if (it != mapChildren.end() && it->second->IsKindOfClass(NODE_ENTRY))
                    pEntry = it->second;
            }
            if (!pEntry)
                pEntry = pRefs->GetRefEntry(k);
            if (!pEntry)
                continue;
            const bool bChild = bFindIndex ? pSection->FindIndex(pEntry) >= 0 : pEntry->GetParent() == pSection;
            if (!bChild)
            {
                vkLog(L"REFCACHECHECKFAIL:MISSING_REFENTRY:ID=%d(ptr=%s)", static_cast<int>(idEntry),
                      tPointerToStringHex(pEntry).c_str());
                ++nFailures;
                break;
            }
            const int nSenses = pRefs->GetNumRefSenses(idEntry);
            for (int j = 0; j < nSenses; ++j)
            {
                tcNode* pSense = pRefs->GetRefSense(idEntry, j);
                const bool bInside =
                    !pSense || (bFindIndex ? pEntry->FindDescendant(pSense) : pSense->IsDescendantOf(pEntry));
                if (!bInside)
                {
                    vkLog(L"REFCACHECHECKFAIL:MISSING_REFENTRY_SENSE:ID=%d(ptr=%s)",
                          static_cast<int>(pRefs->GetRefSenseID(idEntry, j)), tPointerToStringHex(pSense).c_str());
                    ++nFailures;
                    break;
                }
            }
        }
    }
    return nFailures;
}
}

int tRefTargetCheck(tcNode* pSection) { return pSection ? tTargetCheck(pSection, false) : 0; }

int tRefTargetCheckByFindIndex(tcNode* pSection) { return pSection ? tTargetCheck(pSection, true) : 0; }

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
        std::set<tcNode*> tree;
        pSection->ForAllNodesOfClassKind(NODE_REFERENCES, tCollectRefs, &tree);
        std::vector<const void*> apStale;
        std::set<const void*> cache;
        for (tcReferences* p : pSection->m_apRefCache)
        {
            if (tree.find(p) == tree.end())
                apStale.push_back(p);
            cache.insert(p);
        }
        std::vector<tcNode*> apMissing;
        for (tcNode* p : tree)
            if (cache.find(p) == cache.end())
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
        if (tTargetCheck(pSection, false) > 0)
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
