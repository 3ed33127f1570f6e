/*
 * Counts a document tree into per-document, per-element, per-attribute and per-child-type records.
 * statsCalc makes one record per non-structural element type and a table from element ID to record
 * position, picks the subject tree and the other sections, sizes the records and lets tcStatsRun
 * walk the trees, writing straight into the caller's structures. The record position is the shared
 * key: it selects the element record, the slot in aChild and the hash indices beside the
 * attributes. Totals such as nTextAll and nCountAll hold only the other sections until the walks
 * are over; reference and child-type totals are complete as they are counted.
 */
#include "statistics/vkStatsCalc.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"
#include "model/vkDictionary.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

void tsStatsData::Clear()
{
    nText = nTextAll = nCDATA = nCDATAAll = nError = nErrorAll = 0;
    ErrorTypes.clear();
    RefTypes.clear();
    RefCounts.clear();
    RefSenses.clear();
    RefTypesAll.clear();
    RefCountsAll.clear();
    RefSensesAll.clear();
}

namespace
{
// One scan of the keys: v = Get(k); Set(k, v < 0 ? 1 : v + 1).
void tLSCount(tcLSMap& map, int nKey)
{
    // A negative value is treated as no count yet, so a first use makes it 1: -1 becomes 1, 0
    // becomes 1 and 4 becomes 5.
    for (size_t i = 0; i < map.m_aKeys.size(); ++i)
        if (map.m_aKeys[i] == nKey)
        {
            int& v = map.m_aValues[i];
            v = v < 0 ? 1 : v + 1;
            return;
        }
    // Keys and values are parallel arrays, so both must grow together; a new key goes last, which
    // keeps the order of first use.
    map.m_aKeys.push_back(nKey);
    map.m_aValues.push_back(1);
}

// A hash index beside a tcLSMap, for maps with many keys (list items): the
// map keeps its insertion order, the index only finds a key's position.
class tcLSIndexedCounter
{
public:
    void Count(tcLSMap& map, int nKey)
    {
        // Short maps are scanned directly and leave the index alone. The call that adds the eighth
        // key still takes this path; the next one builds the index.
        if (map.m_aKeys.size() < 8)
        {
            tLSCount(map, nKey);
            return;
        }
        // The sizes differ when the short path has added keys that the index has not seen. Only
        // the size is compared, so one counter must stay with one map, and that map's keys must
        // not be reordered between calls. Keys must also be unique, or the sizes would never match
        // and each call would rebuild.
        if (m_Index.size() != map.m_aKeys.size())
        {
            m_Index.clear();
            for (size_t i = 0; i < map.m_aKeys.size(); ++i)
                m_Index.emplace(map.m_aKeys[i], i);
        }
        auto it = m_Index.find(nKey);
        if (it != m_Index.end())
        {
            int& v = map.m_aValues[it->second];
            v = v < 0 ? 1 : v + 1;
            return;
        }
        // The size before the push is the position of the new key, so the index entry has to come
        // first.
        m_Index.emplace(nKey, map.m_aKeys.size());
        map.m_aKeys.push_back(nKey);
        map.m_aValues.push_back(1);
    }

private:
    std::unordered_map<int, size_t> m_Index;
};

// Calls fn with every list item ID that the value uses (0 included for the
// single-valued types; statsDLIC drops it).
template <class F> void tForListItems(tcNode* pNode, tcAttribute* pAttr, F fn)
{
    // The text and number cases search the list without a null check, so the attribute must have
    // one; CountAttributes skips those that do not.
    tcAttrList* pList = pAttr->GetList();
    switch (pAttr->GetType())
    {
    case ATTR_CDATA:
    {
        const wchar_t* s = pNode->GetAttributeS(pAttr);
        fn(static_cast<int>(pList->FindByText(s ? s : L"")));
        break;
    }
    case ATTR_NDATA:
        // The list is searched by text, so the number 12 is looked up as "12".
        fn(static_cast<int>(pList->FindByText(std::to_wstring(pNode->GetAttributeI(pAttr)).c_str())));
        break;
    case ATTR_LIST:
        fn(static_cast<int>(pNode->GetAttributeListID(pAttr)));
        break;
    case ATTR_LISTN:
    case ATTR_LISTNS:
        // A selection of items 0 and 5 reaches fn as -1 and 5, and the callers then count it under
        // keys 0 and 5. A null selection makes no calls.
        if (const std::vector<unsigned>* pItems = pNode->GetAttributeListN(pAttr))
            for (unsigned id : *pItems)
                fn(static_cast<int>(id) == 0 ? -1 : static_cast<int>(id));
        break;
    default:
        break;
    }
}

// Multi-list item 0 is still a use; -1 marks it so that the single-value
// rule (ID 0 counts nothing) does not drop it.
inline int tItemKey(int nID) { return nID == -1 ? 0 : nID; }

// Nodes with these IDs are not counted, though Walk still descends into their children. statsCalc
// applies the same test when it makes the records, so CountNode must keep using it, or such nodes
// would be logged as having no record.
bool tIsStructural(unsigned uID) { return uID == 1 || uID == 2; }

// The records' lookup: by element ID, a direct table for the usual small
// IDs and a sorted table otherwise.
class tcRecordLookup
{
public:
    void Build(std::vector<std::pair<unsigned, int>>& aTable)
    {
        // Sorts the caller's table in place, because the binary search in Find needs ascending
        // IDs.
        std::sort(aTable.begin(), aTable.end(),
                  [](const std::pair<unsigned, int>& a, const std::pair<unsigned, int>& b) { return a.first < b.first; });
        m_aSorted = aTable;
        // An empty table gives a direct table with the single slot 0 holding -1, so Find answers
        // -1 for any ID.
        const unsigned uMax = m_aSorted.empty() ? 0 : m_aSorted.back().first;
        if (uMax < 65536)
        {
            m_aDirect.assign(uMax + 1, -1);
            // Going backwards lets the first of several equal IDs win, which is the entry that
            // lower_bound would find in the sorted table.
            for (auto it = m_aSorted.rbegin(); it != m_aSorted.rend(); ++it)
                m_aDirect[it->first] = it->second;
            m_bDirect = true;
        }
    }
    // -1 when the ID has no record.
    int Find(unsigned uID) const
    {
        if (m_bDirect)
            return uID < m_aDirect.size() ? m_aDirect[uID] : -1;
        auto it = std::lower_bound(m_aSorted.begin(), m_aSorted.end(), uID,
                                   [](const std::pair<unsigned, int>& a, unsigned u) { return a.first < u; });
        return it != m_aSorted.end() && it->first == uID ? it->second : -1;
    }

private:
    std::vector<std::pair<unsigned, int>> m_aSorted;
    std::vector<int> m_aDirect;
    bool m_bDirect = false;
};

void tCountRefs(tcNode* pNode, tsStatsData& stats, bool bSubject)
{
    auto* pRefs = dynamic_cast<tcReferences*>(pNode);
    if (!pRefs)
        return;
    const unsigned n = pRefs->GetNumRefEntries();
    // A node that holds no references is counted too, under key 0.
    if (bSubject)
        ++stats.RefCounts[n];
    ++stats.RefCountsAll[n];
    for (unsigned i = 0; i < n; ++i)
    {
        const unsigned uType = pRefs->GetRefType(static_cast<int>(i));
        const int nSenses = pRefs->GetNumRefSenses(pRefs->GetRefEntryID(static_cast<int>(i)));
        // A negative number of senses is counted as 0 instead of wrapping to a huge unsigned key.
        const uint64_t uSenses = nSenses < 0 ? 0 : static_cast<uint64_t>(nSenses);
        if (bSubject)
        {
            ++stats.RefTypes[uType];
            ++stats.RefSenses[uSenses];
        }
        ++stats.RefTypesAll[uType];
        ++stats.RefSensesAll[uSenses];
    }
}

// Per attribute record, the hash indices of its two item maps.
struct tsAttrIndex
{
    tcLSIndexedCounter Items;
    tcLSIndexedCounter Other;
};

// Holds references to the caller's results, which must outlive it and keep their size while it
// works. Prepare has to run before the first Walk and after aAttr has been sized, because it
// copies those sizes; after that, Walk can be called for one tree after another.
class tcStatsRun
{
public:
    tcStatsRun(tsStatsData& stats, std::vector<tsElementStats>& elements, bool bFull)
        : m_Stats(stats), m_Elements(elements), m_bFull(bFull)
    {
    }

    void Prepare(std::vector<std::pair<unsigned, int>>& aTable)
    {
        m_Lookup.Build(aTable);
        m_aIndex.resize(m_Elements.size());
        for (size_t r = 0; r < m_Elements.size(); ++r)
            m_aIndex[r].resize(m_Elements[r].aAttr.size());
        m_aBucket.assign(m_Elements.size(), 0);
    }

    // Counts the tree in pre-order; the number of its nodes. The depth is
    // that of the document tree, which its loaders bound.
    unsigned Walk(tcNode* pNode, bool bSubject)
    {
        // The result includes nodes that CountNode leaves out, such as structural ones. CountNode
        // is finished with a node before the recursion starts, which is why all levels can share
        // m_aBucket and m_aTouched.
        unsigned n = 1;
        CountNode(pNode, bSubject);
        for (tcNode* pChild : pNode->GetChildren())
            if (pChild)
                n += Walk(pChild, bSubject);
        return n;
    }

private:
    void CountNode(tcNode* pNode, bool bSubject)
    {
        tcElement* pElement = pNode->GetElement();
        // Text, CDATA and error nodes have no element type.
        const int nClass = pElement ? NODE_NODE : pNode->GetClassType();
        if (nClass == NODE_TEXTNODE)
        {
            ++(bSubject ? m_Stats.nText : m_Stats.nTextAll);
            return;
        }
        if (nClass == NODE_CDATA)
        {
            ++(bSubject ? m_Stats.nCDATA : m_Stats.nCDATAAll);
            return;
        }
        if (nClass == NODE_ERROR)
        {
            if (bSubject)
            {
                ++m_Stats.nError;
                ++m_Stats.ErrorTypes[static_cast<tcErrorNode*>(pNode)->GetErrorType()];
            }
            else
                ++m_Stats.nErrorAll;
            return;
        }
        const unsigned uID = pElement ? pElement->GetID() : 0;
        if (tIsStructural(uID))
            return;
        // References are counted before the record lookup and the m_bFull test, so runs that are
        // not full have them as well.
        if (pElement && pElement->GetClass() == NODE_REFERENCES)
            tCountRefs(pNode, m_Stats, bSubject);
        const int r = m_Lookup.Find(uID);
        if (r < 0)
        {
            // Only an inconsistent document has such a node: counting it
            // into another type's record would read past that record's
            // attribute slots, so it is left out.
            if (m_Logged.insert(uID).second)
                vkLog(L"STATS: element type %u of a node has no record; such nodes are not counted", uID);
            return;
        }
        tsElementStats& R = m_Elements[static_cast<size_t>(r)];
        // In the other sections only nCountAll grows; statsCalc adds nCount to it once the walks
        // are over.
        if (bSubject)
            ++R.nCount;
        else
            ++R.nCountAll;
        if (!m_bFull)
            return;
        CountChildren(pNode, R, bSubject);
        CountAttributes(pNode, static_cast<size_t>(r), bSubject);
    }

    void CountChildren(tcNode* pNode, tsElementStats& R, bool bSubject)
    {
        // ChildCounts takes the size of the whole list, so children without a record, such as
        // those of structural types, are part of that number but of no bucket below.
        const tcNodeChildren apChildren = pNode->GetChildren();
        if (bSubject)
            tLSCount(R.ChildCounts, static_cast<int>(apChildren.size()));
        // One pass over the children, bucketed by record.
        m_aTouched.clear();
        for (tcNode* pChild : apChildren)
        {
            if (!pChild)
                continue;
            if (bSubject)
            {
                if (pChild->IsKindOfClass(NODE_TEXTNODE))
                    ++R.nTextChildren;
                if (pChild->IsKindOfClass(NODE_CDATA))
                    ++R.nCDATAChildren;
                if (pChild->IsKindOfClass(NODE_ERROR))
                    ++R.nErrorChildren;
            }
            const int j = m_Lookup.Find(pChild->GetElementTypeID());
            if (j < 0)
                continue;
            // The first child of a type also notes its record. Children with records 3, 1, 3 leave
            // bucket 3 at 2, bucket 1 at 1 and the touched list as 3, 1, which the sort turns into
            // 1, 3.
            if (m_aBucket[static_cast<size_t>(j)]++ == 0)
                m_aTouched.push_back(j);
        }
        // Records in their order, as a walk over every record would visit them.
        std::sort(m_aTouched.begin(), m_aTouched.end());
        for (int j : m_aTouched)
        {
            uint32_t& m = m_aBucket[static_cast<size_t>(j)];
            tsChildStats& c = R.aChild[static_cast<size_t>(j)];
            if (bSubject)
            {
                // Only types that occur under this node get here, so the walk itself never adds a
                // key 0 to these maps.
                ++c.nParents;
                tLSCount(c.Map, static_cast<int>(m));
            }
            ++c.nParentsAll;
            tLSCount(c.MapAll, static_cast<int>(m));
            // The bucket must be 0 again before the next node, or its children would be added to
            // this node's and the type would not be noted as touched.
            m = 0;
        }
    }

    void CountAttributes(tcNode* pNode, size_t r, bool bSubject)
    {
        tsElementStats& R = m_Elements[r];
        tcElement* pElement = R.pElement;
        // The smaller number keeps p inside both the record's slots and the element's attribute
        // list.
        const size_t nAttr = std::min<size_t>(R.aAttr.size(), pElement ? pElement->GetNumAttributes() : 0);
        for (size_t p = 0; p < nAttr; ++p)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(p));
            if (!pAttr)
                continue;
            tsAttributeStats& A = R.aAttr[p];
            if (tAttributeHasValue(pNode, pAttr, true))
                ++(bSubject ? A.nCount : A.nCountAll);
            if (!pAttr->GetList())
                continue;
            const teType eType = pAttr->GetType();
            // A node whose multi-list has no selection vector is counted as having 0 items
            // selected.
            if (bSubject && (eType == ATTR_LISTN || eType == ATTR_LISTNS))
            {
                const std::vector<unsigned>* pItems = pNode->GetAttributeListN(pAttr);
                ++A.SelectedCounts[pItems ? static_cast<uint32_t>(pItems->size()) : 0u];
            }
            tsAttrIndex& index = m_aIndex[r][p];
            tcLSMap& counts = bSubject ? A.ItemCounts : A.ItemCountsOther;
            tcLSIndexedCounter& counter = bSubject ? index.Items : index.Other;
            // ID 0 is dropped here, while the marker -1 passes and tItemKey turns it back into key
            // 0.
            tForListItems(pNode, pAttr, [&](int nID) {
                if (nID != 0)
                    counter.Count(counts, tItemKey(nID));
            });
        }
    }

    tsStatsData& m_Stats;
    std::vector<tsElementStats>& m_Elements;
    const bool m_bFull;
    tcRecordLookup m_Lookup;
    // Indexed by record and then by attribute, in step with aAttr.
    std::vector<std::vector<tsAttrIndex>> m_aIndex;
    // Children of the current node per record; all 0 between nodes.
    std::vector<uint32_t> m_aBucket;
    std::vector<int> m_aTouched;
    // IDs already reported, so that the log gets one line per ID and run, however many nodes have
    // it.
    std::set<unsigned> m_Logged;
};

// Child records: a key present on one side only is added to the other with 0.
void tAlignKeys(tcLSMap& from, tcLSMap& to)
{
    // Works in one direction only, so statsCalc calls it twice. If one subject node has 2 such
    // children and one node elsewhere has 3, Map gets key 3 with value 0, while MapAll has 1 for
    // both keys.
    for (int nKey : from.m_aKeys)
        if (std::find(to.m_aKeys.begin(), to.m_aKeys.end(), nKey) == to.m_aKeys.end())
        {
            to.m_aKeys.push_back(nKey);
            to.m_aValues.push_back(0);
        }
}
} // namespace

void statsCalc(tcNode* pRoot, tcNode* pSubtree, tcNode* pSection, tsStatsData* pStats,
               std::vector<tsElementStats>* pElements, bool bFull, unsigned* pScopeNodes, unsigned* pDocNodes)
{
    tcDebugInfo debug("statsCalc");
    tcLog::LogStr(std::string("STATS: CalculateStats"), true);
    tcDocument* pDoc = pRoot ? tGetNodeDoc(pRoot) : nullptr;
    tcLog::LogStr(std::string("STATS: 1"), true);
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : (pRoot ? pRoot->GetDTD() : nullptr);
    // Returning here leaves the results and both node counters untouched.
    if (!pRoot || !pStats || !pElements || !pDTD)
        return;

    std::vector<std::pair<unsigned, int>> aTable;
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
        if (!pElement || tIsStructural(pElement->GetID()))
            continue;
        // The position is the size before the new record is added, so the pair must be made first.
        aTable.emplace_back(pElement->GetID(), static_cast<int>(pElements->size()));
        pElements->emplace_back();
        pElements->back().pElement = pElement;
    }
    tcLog::LogStr(std::string("STATS: 1b"), true);
    pStats->RefTypes.emplace(0u, 0u);
    pStats->RefTypesAll.emplace(0u, 0u);
    for (unsigned i = 0; i < pDTD->GetNumCrossRefTypes(); ++i)
        if (tcRefType* pType = pDTD->GetCrossRefTypeByIndex(static_cast<int>(i)))
        {
            pStats->RefTypes.emplace(pType->GetID(), 0);
            pStats->RefTypesAll.emplace(pType->GetID(), 0);
        }
    tcLog::LogStr(std::string("STATS: 2"), true);

    // The subject is one tree, the other sections are trees of their own;
    // each is walked once in pre-order, counting as it goes.
    tcNode* pSubject = nullptr;
    std::vector<tcNode*> apOther;
    unsigned nDocNodes = 0;
    auto* pDictionary = dynamic_cast<tcDictionary*>(pRoot);
    const int nSections = pDictionary ? pDictionary->GetNumSections() : 0;
    tcLog::LogStr(std::string("STATS: 3"), true);
    // The section matters only when the root is a dictionary that has sections; otherwise it is
    // ignored and the sub-tree or the root is the subject.
    if (pSection && nSections > 0)
    {
        // Stands for the root, which is not walked in this branch.
        nDocNodes = 1;
        for (int i = 0; i < nSections; ++i)
        {
            vkLog(L"STATS: 3.i=%d", i);
            tcNode* pNode = pDictionary->GetLanguage(i);
            if (!pNode)
                continue;
            // If the section is none of the dictionary's own, no subject is found: all sections
            // count as others and the subject numbers stay 0.
            if (pNode == pSection)
            {
                vkLog(L"STATS: 3.i=%d (a)", i);
                pSubject = pNode;
            }
            else
            {
                vkLog(L"STATS: 3.i=%d (b)", i);
                apOther.push_back(pNode);
            }
            vkLog(L"STATS: 3.i=%d DONE", i);
        }
    }
    else
        pSubject = pSubtree ? pSubtree : pRoot;
    tcLog::LogStr(std::string("STATS: 4"), true);

    tcLog::LogStr(std::string("STATS: Pre-process"), true);
    // This needs the final number of records, since each one gets a child slot for every record:
    // 50 types make 2500 slots.
    for (tsElementStats& R : *pElements)
    {
        R.aAttr.resize(R.pElement->GetNumAttributes());
        R.aChild.resize(pElements->size());
    }
    tcLog::LogStr(std::string("STATS: text/CDATA/errornode statistics"), true);
    pStats->nText = pStats->nTextAll = pStats->nCDATA = pStats->nCDATAAll = pStats->nError = pStats->nErrorAll = 0;
    pStats->ErrorTypes.clear();

    tcStatsRun run(*pStats, *pElements, bFull);
    run.Prepare(aTable);
    unsigned nSubjectNodes = 0, nOtherNodes = 0;
    {
        tcDebugInfo gen("statsGen");
        tcLog::LogStr(std::string("STATS: Generate"), true);
        if (pSubject)
            nSubjectNodes = run.Walk(pSubject, true);
        for (tcNode* pNode : apOther)
            nOtherNodes += run.Walk(pNode, false);
    }
    if (pScopeNodes)
        *pScopeNodes += nSubjectNodes;
    nDocNodes += nSubjectNodes + nOtherNodes;
    if (pDocNodes)
        *pDocNodes = nDocNodes;
    // With 10 text nodes in the subject and 4 elsewhere, nTextAll goes from 4 to 14. These
    // additions must happen exactly once.
    pStats->nTextAll += pStats->nText;
    pStats->nCDATAAll += pStats->nCDATA;
    pStats->nErrorAll += pStats->nError;

    for (tsElementStats& R : *pElements)
    {
        tcDebugInfo process("statsProcess");
        R.nCountAll += R.nCount;
        for (tsAttributeStats& A : R.aAttr)
            A.nCountAll += A.nCount;
        if (bFull)
            for (tsChildStats& c : R.aChild)
            {
                // No addition is needed for the child maps, because CountChildren has already put
                // subject nodes into both.
                tAlignKeys(c.Map, c.MapAll);
                tAlignKeys(c.MapAll, c.Map);
                c.Map.SortKeys();
                c.MapAll.SortKeys();
            }
        R.ChildCounts.SortKeys();
    }
}

void statsDLIC(tcLSMap* pCounts, tcNode* pNode, tcAttribute* pAttr)
{
    tcDebugInfo debug("statsDLIC");
    if (!pAttr || !pAttr->GetList())
        tAssert("Statistics", 95, "pList!=NULL");
    if (!pCounts || !pNode)
        return;
    // Adds to whatever pCounts already holds, so calls for several nodes accumulate. ID 0 and the
    // marker -1 are treated as in a full run.
    tForListItems(pNode, pAttr, [&](int nID) {
        if (nID != 0)
            tLSCount(*pCounts, tItemKey(nID));
    });
}
