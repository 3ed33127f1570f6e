#include "model/vkRefCache.h"

#include "foundation/vkDebug.h"
#include "foundation/vkReadersWriter.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "model/vkReference.h"

#include <unordered_set>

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

tcLanguage* SectionOf(tcNode* pNode)
{
    return static_cast<tcLanguage*>(tGetNodeSection(pNode));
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

void tRebuildRefCache(tcLanguage* pSection, bool bForce)
{
    if (!pSection || !pSection->IsKindOfClass(NODE_SECTION))
        return;
    if (!pSection->m_bRebuildRefCache && !pSection->m_bRecollectRefCache && !bForce)
        return;
    tcReadersWriterWriteLock lock(pSection->m_pReadersWriter);
    const size_t uPrevious = pSection->m_apRefCache.size();
    pSection->m_apRefCache.clear();
    pSection->m_apRefCache.reserve(uPrevious + 128);
    bool bClear = bForce || pSection->m_bRebuildRefCache;
    pSection->ForAllNodesOfClassKind(NODE_REFERENCES, CollectReferences, &pSection->m_apRefCache, &bClear);
    pSection->m_bRebuildRefCache = false;
    pSection->m_bRecollectRefCache = false;
}

void LemmaFindReferrers(tcEntry* pEntry, std::vector<tcReferences*>& aOut)
{
    tcLanguage* pSection = SectionOf(pEntry);
    if (!pSection)
        return;
    tcDebugInfo trace("LemmaFindReferrers");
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

    const unsigned uID = pEntry->GetID();
    for (tcLanguage* pT : apSections)
    {
        tRebuildRefCache(pT, false);
        tcReadersWriterReadLock lock(pT->m_pReadersWriter);
        for (tcReferences* pRefs : pT->m_apRefCache)
            for (const tcRef& r : pRefs->m_aRefs)
                if (r.idEntry == uID)
                    aOut.push_back(pRefs);
    }
}

void SenseFindReferrers(tcNode* pSense, std::vector<tcReferences*>& aOut)
{
    tcLanguage* pSection = SectionOf(pSense);
    if (!pSection)
        return;
    std::vector<tcReferences*> apAll;
    pSection->ForAllNodesOfClassKind(NODE_REFERENCES, CollectOnly, &apAll);
    const unsigned uID = pSense->GetID();
    for (tcReferences* pRefs : apAll)
        for (unsigned i = 0; i < pRefs->GetNumRefEntries(); ++i)
        {
            const unsigned idEntry = pRefs->m_aRefs[i].idEntry;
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
