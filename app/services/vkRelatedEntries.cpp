/*
 * Follows cross-reference nodes in both directions: down from a node to the entries it points to,
 * and, through LemmaFindReferrers, back to the nodes that point to an entry. Both queries gather
 * the reference nodes first and then pass the entries through a collector that drops repeats and
 * writes straight into the caller's vector. The insertion helper stands apart: it lets the section
 * renumber homonyms before it triggers an event, so handlers meet the final numbers.
 */
#include "services/vkRelatedEntries.h"

#include "foundation/vkDebug.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkEvent.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"

#include <unordered_set>

namespace
{
// A list without repeats in order of discovery; the set makes the repeat
// check constant time, so an entry with many referrers stays linear.
template <class T> class tcOrderedUnique
{
public:
    // Clearing happens here, so building a collector is what empties the caller's list. The vector
    // is held by reference and must outlive the collector.
    explicit tcOrderedUnique(std::vector<T*>& aOut) : m_aOut(aOut) { m_aOut.clear(); }
    void Add(T* p)
    {
        // insert().second is true only at the first sighting: A, B, A leaves A, B.
        if (p && m_Seen.insert(p).second)
            m_aOut.push_back(p);
    }

private:
    std::vector<T*>& m_aOut;
    std::unordered_set<T*> m_Seen;
};

void CollectRefNodes(tcNode* pNode, std::vector<tcNode*>& aOut)
{
    if (pNode)
        pNode->FindDescendantsOfClassKind(NODE_REFERENCES, aOut);
}
}

void tGetRelatedReferencesOutgoing(tcNode* pNode, std::vector<tcEntry*>& aReferenced)
{
    tcOrderedUnique<tcEntry> referenced(aReferenced);
    std::vector<tcNode*> aRefNodes;
    CollectRefNodes(pNode, aRefNodes);
    for (tcNode* p : aRefNodes)
    {
        // The cast relies on the NODE_REFERENCES search yielding tcReferences nodes only.
        auto* pRefs = static_cast<tcReferences*>(p);
        for (unsigned i = 0; i < pRefs->GetNumRefEntries(); ++i)
            referenced.Add(pRefs->GetRefEntry(static_cast<int>(i)));
    }
}

void tGetRelatedReferences(tcEntry* pEntry, std::vector<tcEntry*>& aReferenced, std::vector<tcEntry*>& aReferring,
                           std::set<tcNode*>* pReferencedSenses, std::set<tcNode*>* pReferringNodes)
{
    // Both collectors are built before the null check, so a null entry still leaves the caller
    // with empty lists.
    tcOrderedUnique<tcEntry> referenced(aReferenced);
    tcOrderedUnique<tcEntry> referring(aReferring);
    if (!pEntry)
        return;
    std::vector<tcNode*> aRefNodes;
    CollectRefNodes(pEntry, aRefNodes);
    std::vector<tcReferences*> aReferrers;
    LemmaFindReferrers(pEntry, aReferrers);

    for (tcNode* p : aRefNodes)
    {
        auto* pRefs = static_cast<tcReferences*>(p);
        for (unsigned i = 0; i < pRefs->GetNumRefEntries(); ++i)
        {
            tcEntry* pTarget = pRefs->GetRefEntry(static_cast<int>(i));
            if (!pTarget)
                continue;
            referenced.Add(pTarget);
            if (!pReferencedSenses)
                continue;
            // Senses are looked up by the target's ID, not by the index i. A target listed twice
            // offers its senses twice, which the set absorbs.
            const unsigned idEntry = pRefs->GetRefEntryID(static_cast<int>(i));
            const int nSenses = pRefs->GetNumRefSenses(idEntry);
            for (int n = 0; n < nSenses; ++n)
            {
                tcNode* pSense = pRefs->GetRefSense(idEntry, n);
                if (pSense && pSense != pEntry)
                    pReferencedSenses->insert(pSense);
            }
        }
    }
    for (tcReferences* pReferrer : aReferrers)
    {
        if (pReferringNodes)
            pReferringNodes->insert(pReferrer);
        // Two reference nodes inside one entry give that entry once here, while pReferringNodes
        // receives both nodes.
        referring.Add(static_cast<tcEntry*>(tGetNodeEntry(pReferrer)));
    }
}

void Helper_OnInsertNewLemma(tcEntry* pEntry, bool bMarkDirty)
{
    tcDebugInfo trace("Helper_OnInsertNewLemma");
    if (tcDocument* pDoc = tApp() ? tApp()->GetCurrentDoc() : nullptr)
        if (bMarkDirty)
            pDoc->SetDirty();
    if (!pEntry)
        return;
    std::vector<tcEntry*> aChanged;
    // An entry outside any section skips the renumbering, and Evt_LemmaInserted is still triggered
    // for it.
    if (auto* pSection = static_cast<tcLanguage*>(tGetNodeSection(pEntry)))
        pSection->FixHomonymNumbers(pEntry, aChanged);
    Evt_LemmaInserted.Trigger(nullptr, pEntry);
    for (tcEntry* p : aChanged)
        Evt_LemmaHomNumChanged.Trigger(nullptr, p);
}
