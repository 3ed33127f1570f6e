/*
 * Puts sibling nodes of one element type into the order their comparators give, over a whole
 * document. tAutoResortAll looks up each section's configuration and runs ResortNode once per
 * configured element type; that sorts the matching children of a node and then descends into its
 * children. Sorting uses precomputed keys when every comparator of the type can supply them, and
 * direct node comparisons otherwise. Changed entries are gathered in a vector per section and
 * merged into the context's set afterwards. The configuration and its comparators must outlive the
 * run, since only plain pointers are passed along.
 */
#include "model/vkNodeCmp.h"

#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "languages/vkSort.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkTextNode.h"

#include <algorithm>
#include <chrono>
#include <functional>

namespace
{
int CmpTexts(tcStrCmp* pStrCmp, const wchar_t* a, const wchar_t* b)
{
    return pStrCmp ? pStrCmp->Cmp(a, b) : teStrcmp(a, b);
}

// Compares instead of subtracting, as a - b overflows for values such as INT_MIN and 1.
int CmpInts(int a, int b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

const wchar_t* FirstText(const tcNode* pNode)
{
    const tcNode* p = pNode->GetNthChildOfClassType(NODE_TEXTNODE, 0);
    return p ? static_cast<const tcText*>(p)->GetText() : L"";
}
}

// --- Comparators -------------------------------------------------------------

void tcNodeCmpChildText::Init(tcElement* pElement, tcStrCmp* pStrCmp)
{
    m_pElement = pElement;
    m_pStrCmp = pStrCmp;
}

// Supplies no keys, so a list holding this comparator is sorted by direct node comparisons.
int tcNodeCmpChildText::CmpNode(tcNode* a, tcNode* b)
{
    if (!m_pElement || !a || !b)
        return 0;
    const tcNode* ca = a->GetNthChildOfElementType(m_pElement->GetID(), 0);
    const tcNode* cb = b->GetNthChildOfElementType(m_pElement->GetID(), 0);
    // A missing child goes before a child with empty text: the first is decided here, the second
    // by comparing "" with the other text.
    if (!ca)
        return cb ? -1 : 0;
    if (!cb)
        return 1;
    return CmpTexts(m_pStrCmp, FirstText(ca), FirstText(cb));
}

void tcNodeCmpChildText::Destroy()
{
    m_pElement = nullptr;
}

void tcNodeCmpAttr::Init(tcAttribute* pAttribute, tcStrCmp* pStrCmp)
{
    m_pAttribute = pAttribute;
    m_pStrCmp = pStrCmp;
}

int tcNodeCmpAttr::CmpNode(tcNode* a, tcNode* b)
{
    if (!m_pAttribute || !a || !b)
        return 0;
    if (m_pAttribute->GetType() == ATTR_NDATA)
        return CmpInts(a->GetAttributeI(m_pAttribute), b->GetAttributeI(m_pAttribute));
    const std::wstring ta = a->GetAttributeDisplayAsString(m_pAttribute, nullptr);
    const std::wstring tb = b->GetAttributeDisplayAsString(m_pAttribute, nullptr);
    return CmpTexts(m_pStrCmp, ta.c_str(), tb.c_str());
}

// Answers true even without an attribute: false would switch the entire group to direct
// comparisons, and CmpKeys gives 0 in that case anyway. Fills just one of the two key fields,
// chosen by the attribute type.
bool tcNodeCmpAttr::GetKey(tcNode* pNode, tsNodeSortKey& key)
{
    if (!m_pAttribute || !pNode)
        return true;
    if (m_pAttribute->GetType() == ATTR_NDATA)
        key.n = pNode->GetAttributeI(m_pAttribute);
    else
        key.s = pNode->GetAttributeDisplayAsString(m_pAttribute, nullptr);
    return true;
}

int tcNodeCmpAttr::CmpKeys(const tsNodeSortKey& a, const tsNodeSortKey& b)
{
    if (!m_pAttribute)
        return 0;
    if (m_pAttribute->GetType() == ATTR_NDATA)
        return CmpInts(a.n, b.n);
    return CmpTexts(m_pStrCmp, a.s.c_str(), b.s.c_str());
}

void tcNodeCmpAttr::Destroy()
{
    m_pAttribute = nullptr;
}

void tcNodeCmpQuery::Init(const std::wstring& sQuery, tcStrCmp* pStrCmp)
{
    m_sQuery = sQuery;
    m_pStrCmp = pStrCmp;
}

int tcNodeCmpQuery::CmpNode(tcNode* a, tcNode* b)
{
    if (m_sQuery.empty())
        return 0;
    const std::wstring qa = tQueryS(a, m_sQuery.c_str());
    const std::wstring qb = tQueryS(b, m_sQuery.c_str());
    return CmpTexts(m_pStrCmp, qa.c_str(), qb.c_str());
}

// Runs the query once per node, where CmpNode runs it twice for each comparison.
bool tcNodeCmpQuery::GetKey(tcNode* pNode, tsNodeSortKey& key)
{
    if (!m_sQuery.empty())
        key.s = tQueryS(pNode, m_sQuery.c_str());
    return true;
}

int tcNodeCmpQuery::CmpKeys(const tsNodeSortKey& a, const tsNodeSortKey& b)
{
    if (m_sQuery.empty())
        return 0;
    return CmpTexts(m_pStrCmp, a.s.c_str(), b.s.c_str());
}

void tcNodeCmpAttrListItemOrder::Init(tcAttribute* pAttribute)
{
    m_pAttribute = pAttribute;
}

int tcNodeCmpAttrListItemOrder::CmpNode(tcNode* a, tcNode* b)
{
    if (!m_pAttribute || !a || !b)
        return 0;
    const tcAttrList* pList = m_pAttribute->GetList();
    if (!pList || m_pAttribute->GetType() != ATTR_LIST)
        return 0;
    const unsigned ia = a->GetAttributeListID(m_pAttribute);
    const unsigned ib = b->GetAttributeListID(m_pAttribute);
    // ID 0 means no item. Both without an item are equal, a alone without one gives -1, b alone
    // gives 1.
    if (ia == 0 || ib == 0)
        return ia == 0 ? (ib == 0 ? 0 : -1) : 1;
    // Compares places in the list, not IDs: in a list with the IDs 7, 3, 5 the item 7 has the
    // lowest index and goes first.
    return CmpInts(pList->GetIndexFromID(static_cast<int>(ia)), pList->GetIndexFromID(static_cast<int>(ib)));
}

void tcNodeCmpAttrListItemOrder::Destroy()
{
    m_pAttribute = nullptr;
}

int tNodeCmpHelper(tcNode* a, tcNode* b, const std::vector<tcNodeCmp*>& aCmps)
{
    // Earlier comparators outrank later ones; a later one is asked only on a tie. Null entries are
    // passed over.
    for (tcNodeCmp* pCmp : aCmps)
        if (pCmp)
            if (const int n = pCmp->CmpNode(a, b))
                return n;
    return 0;
}

// --- Configurations ----------------------------------------------------------

tcNodeAutoSortConfig::~tcNodeAutoSortConfig()
{
    Destroy();
}

void tcNodeAutoSortConfig::AddElementCmp(tcElement* pElement, tcNodeCmp* pCmp)
{
    // The reference is to the map's own slot, so a new list is stored by the assignment. Calls for
    // one type must come in order of rank, main criterion first.
    std::vector<tcNodeCmp*>*& pList = m_mapElementCmps[pElement];
    if (!pList)
        pList = new std::vector<tcNodeCmp*>;
    pList->push_back(pCmp);
}

const std::vector<tcNodeCmp*>* tcNodeAutoSortConfig::GetElemNodeCmps(tcElement* pElement) const
{
    auto it = m_mapElementCmps.find(pElement);
    return it == m_mapElementCmps.end() ? nullptr : it->second;
}

void tcNodeAutoSortConfig::Destroy()
{
    tcDebugInfo debug("Destroy");
    for (auto& entry : m_mapElementCmps)
    {
        if (!entry.second)
            continue;
        // Each list entry is deleted, so one comparator object must not be added twice, nor to two
        // types.
        for (tcNodeCmp* pCmp : *entry.second)
            if (pCmp)
            {
                pCmp->Destroy();
                delete pCmp;
            }
        delete entry.second;
        entry.second = nullptr;
    }
    m_mapElementCmps.clear();
}

tcAutoSortManager::~tcAutoSortManager()
{
    DestroyAutoSort();
}

tcNodeAutoSortConfig* tcAutoSortManager::GetAutoSortConfig(tcNode* pSection) const
{
    auto it = m_mapConfigs.find(pSection);
    return it == m_mapConfigs.end() ? nullptr : it->second;
}

void tcAutoSortManager::DestroyAutoSort()
{
    tcDebugInfo debug("DestroyAutoSort");
    for (auto& entry : m_mapConfigs)
        if (entry.second)
        {
            entry.second->Destroy();
            delete entry.second;
            entry.second = nullptr;
        }
    m_mapConfigs.clear();
}

void tcAutoSortContext::InitSortContext(std::set<tcEntry*>* pChanged, bool bDryRun)
{
    m_pChangedEntries = pChanged;
    m_bDryRun = bDryRun;
}

// --- Re-sorting --------------------------------------------------------------

namespace
{
// The walk visits every node of the document, most of them in no cache:
// the nodes a few places ahead are fetched while this one is looked at.
constexpr size_t kAhead = 8;

void tPrefetchNode(const tcNode* p)
{
    if (!p)
        return;
    // Fetches the first and last byte of the base object, which may lie in two cache lines. A
    // prefetch is just a hint and changes no result.
    __builtin_prefetch(p);
    __builtin_prefetch(reinterpret_cast<const char*>(p) + sizeof(tcNode) - 1);
}

// aChanged collects the changed entries of a run, to go into the context's
// set in address order at once: a set insertion per entry of a large
// section costs more than the sorting.
void ResortNode(tcNode* pNode, tcElement* pType, const std::vector<tcNodeCmp*>& aCmps, tcAutoSortContext* pCtx,
                std::vector<tcEntry*>& aChanged)
{
    std::vector<tcNode*> aSorted;
    std::vector<int> aSlots; // where the nodes of the type stand now
    const tcNodeChildren aChildren = pNode->GetChildren();
    for (size_t i = 0; i < aChildren.size(); ++i)
    {
        if (i + kAhead < aChildren.size())
            tPrefetchNode(aChildren[i + kAhead]);
        if (aChildren[i] && aChildren[i]->GetElement() == pType)
        {
            // Memory is reserved at the first match, so nodes with no child of the type allocate
            // nothing; the children still to come bound the size.
            if (aSorted.empty())
            {
                aSorted.reserve(aChildren.size() - i);
                aSlots.reserve(aChildren.size() - i);
            }
            aSorted.push_back(aChildren[i]);
            aSlots.push_back(static_cast<int>(i));
        }
    }

    if (!aSorted.empty())
    {
        // One key per node and comparator when every comparator has keys.
        const size_t nCmps = aCmps.size();
        // One flat array, a row per node: with 3 comparators the key of node 2 for comparator 1 is
        // at 2 * 3 + 1 = 7.
        std::vector<tsNodeSortKey> aKeys(aSorted.size() * nCmps);
        // A single node cannot change places, so no keys are computed for it; it takes the other
        // branch and comes out unchanged.
        bool bKeys = aSorted.size() > 1;
        for (size_t i = 0; bKeys && i < aSorted.size(); ++i)
            for (size_t c = 0; bKeys && c < nCmps; ++c)
                bKeys = aCmps[c] && aCmps[c]->GetKey(aSorted[i], aKeys[i * nCmps + c]);
        bool bChanged = false;
        if (bKeys)
        {
            // Equal rows give false both ways, which the stable sorts need to keep ties in
            // document order.
            auto tBefore = [&](size_t x, size_t y) {
                for (size_t c = 0; c < nCmps; ++c)
                    if (const int n = aCmps[c]->CmpKeys(aKeys[x * nCmps + c], aKeys[y * nCmps + c]))
                        return n < 0;
                return false;
            };
            std::vector<size_t> aOrder(aSorted.size());
            for (size_t i = 0; i < aOrder.size(); ++i)
                aOrder[i] = i;
            // Most groups are a handful of siblings: insertion sort, stable
            // as the library's, without its buffer.
            if (aOrder.size() <= 16)
                for (size_t i = 1; i < aOrder.size(); ++i)
                {
                    // Moves x only past entries it strictly precedes. Keys 3, 1, 2 take the order
                    // 0 1 2 to 1 0 2, then to 1 2 0.
                    const size_t x = aOrder[i];
                    size_t j = i;
                    for (; j > 0 && tBefore(x, aOrder[j - 1]); --j)
                        aOrder[j] = aOrder[j - 1];
                    aOrder[j] = x;
                }
            else
                std::stable_sort(aOrder.begin(), aOrder.end(), tBefore);
            for (size_t i = 0; i < aOrder.size() && !bChanged; ++i)
                bChanged = aOrder[i] != i;
            if (bChanged)
            {
                // aOrder[i] is the old position of the node that goes to i; the copy is needed
                // because writing in place would overwrite nodes still to be read.
                const std::vector<tcNode*> aOld = aSorted;
                for (size_t i = 0; i < aOrder.size(); ++i)
                    aSorted[i] = aOld[aOrder[i]];
            }
        }
        else
        {
            const std::vector<tcNode*> aOld = aSorted;
            std::stable_sort(aSorted.begin(), aSorted.end(),
                             [&](tcNode* x, tcNode* y) { return tNodeCmpHelper(x, y, aCmps) < 0; });
            bChanged = aSorted != aOld;
        }
        if (bChanged)
        {
            tcEntry* pEntry = static_cast<tcEntry*>(tGetNodeEntry(aSorted.front()));
            bool bDry = false;
            if (pCtx)
            {
                if (pEntry && pCtx->m_pChangedEntries && (aChanged.empty() || aChanged.back() != pEntry))
                    aChanged.push_back(pEntry);
                bDry = pCtx->m_bDryRun;
            }
            if (!bDry)
            {
                // Mixed content: ordered insertion would put every node
                // after the text; the sorted nodes take the places the nodes
                // of the type held, so the text stays between them.
                tcElement* pParentType = pNode->GetElement();
                // With mixed content the children b, text, a have the slots 0 and 2 and become a,
                // text, b.
                const bool bMixed = pParentType && pParentType->AllowsPCDATA();
                pNode->RearrangeChildren(aSorted, bMixed ? &aSlots : nullptr);
                if (pEntry)
                {
                    if (pCtx && pCtx->m_bMarkChanged)
                        pEntry->SetChanged(true, pCtx->m_bStampChanged);
                    // Sent without a context too, although then nothing is marked as changed.
                    Evt_EntryChanged.Trigger(nullptr, pEntry);
                }
            }
        }
    }

    // Indexing, since a handler of the node events may change the list.
    for (unsigned i = 0; i < pNode->GetNumChildren(); ++i)
        if (tcNode* pChild = pNode->GetChildren()[i])
        {
            const tcNodeChildren aNow = pNode->GetChildren();
            if (i + kAhead < aNow.size())
                tPrefetchNode(aNow[i + kAhead]);
            if (i + 1 < aNow.size() && aNow[i + 1] && !aNow[i + 1]->GetChildren().empty())
                __builtin_prefetch(aNow[i + 1]->GetChildren().data());
            // Descends into every child, of the type or not, so nested nodes of the type are
            // sorted at their own level. A dry run descends as well, over the old order.
            ResortNode(pChild, pType, aCmps, pCtx, aChanged);
        }
}
}

void tAutoResortAll(tcDocument* pDoc, tcAutoSortManager* pManager, tcAutoSortContext* pCtx)
{
    tcDebugInfo debug("tAutoResortAll");
    vkLog(L"tAutoResortAll");
    if (!pDoc || !pManager)
        return;
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
    {
        tcNode* pSection = pDoc->GetSection(i);
        tcNodeAutoSortConfig* pConfig = pSection ? pManager->GetAutoSortConfig(pSection) : nullptr;
        if (!pConfig)
            continue;
        const auto tStart = std::chrono::steady_clock::now();
        std::vector<tcEntry*> aChanged;
        // Each element type takes its own walk through the section. The map is ordered by address,
        // so the order of the types is not fixed.
        for (const auto& entry : pConfig->m_mapElementCmps)
            if (entry.second && !entry.second->empty())
                ResortNode(pSection, entry.first, *entry.second, pCtx, aChanged);
        if (pCtx && pCtx->m_pChangedEntries)
        {
            std::sort(aChanged.begin(), aChanged.end(), std::less<tcEntry*>());
            std::set<tcEntry*>& aSet = *pCtx->m_pChangedEntries;
            // The hint at the end saves the search while each entry sorts after all those in the
            // set. Where the set already holds later ones, from an earlier section or run, the
            // insertion is still right, only slower; duplicates are ignored.
            for (tcEntry* pEntry : aChanged)
                aSet.insert(aSet.end(), pEntry);
        }
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count();
        vkLog(L"AutoResort: Section: Took %d ms", static_cast<int>(ms));
    }
}
