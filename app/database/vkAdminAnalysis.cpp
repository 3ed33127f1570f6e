/*
 * Walks the node tree of a document and collects the nodes that break a rule, then helps a repair
 * choose which node of a duplicate ID keeps it. The finders fill lists of plain node pointers that
 * they do not own, so a list holds only as long as the tree is unchanged. Duplicates go through
 * three steps: tFindDuplicateIDs gives pairs, tDuplicateGroups joins them into groups, and
 * tDuplicateKeeper picks one node per group. Nothing here changes a node.
 */
#include "database/vkAdminAnalysis.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace
{
// Root and descendants in pre-order, without recursion.
void tPreOrder(tcNode* pRoot, std::vector<tcNode*>& a)
{
    // An explicit stack instead of recursion, so that a deep tree cannot exhaust the call stack.
    std::vector<tcNode*> aStack{pRoot};
    while (!aStack.empty())
    {
        tcNode* p = aStack.back();
        aStack.pop_back();
        a.push_back(p);
        // Children go on the stack last to first, so the first child is popped next. A root with
        // children A and B pushes B, then A, and the list becomes root, A, everything below A, B.
        for (unsigned i = p->GetNumChildren(); i-- > 0;)
            if (tcNode* c = p->GetChild(static_cast<int>(i)))
                aStack.push_back(c);
    }
}
}

// Adds to aOut without emptying it first, while the other finders clear their lists. A caller that
// runs the check twice has to clear the list in between.
void tFindZeroIDs(tcDocument* pDoc, std::vector<tcNode*>& aOut)
{
    tcDebugInfo di("tFindZeroIDs");
    vkLog(L"tFindZeroIDs");
    tcNode* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    if (!pRoot)
        return;
    std::vector<tcNode*> a;
    tPreOrder(pRoot, a);
    for (tcNode* p : a)
        if (p->GetElement() && p->GetID() == 0)
            aOut.push_back(p);
}

void tFindDuplicateIDs(tcDocument* pDoc, std::vector<tcNode*>& aOut)
{
    tcDebugInfo di("tFindDuplicateIDs");
    vkLog(L"tFindDuplicateIDs");
    aOut.clear();
    tcNode* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    if (!pRoot || pRoot->GetNumChildren() == 0)
        return;
    std::vector<tcNode*> a;
    // One more than the descendants, since tPreOrder puts the root in the list as well.
    a.reserve(static_cast<size_t>(pRoot->GetNumDescendants()) + 1);
    tPreOrder(pRoot, a);
    // Sorting (ID, position) pairs keeps equal IDs in pre-order and touches
    // no node while sorting.
    std::vector<std::pair<uint32_t, uint32_t>> aKeys(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        aKeys[i] = {static_cast<uint32_t>(a[i]->GetID()), static_cast<uint32_t>(i)};
    std::sort(aKeys.begin(), aKeys.end());
    // Compares neighbours after sorting. ID 7 at positions 2, 5 and 9 gives the pairs (2, 5) and
    // (5, 9), so the middle node is listed twice. ID 0 is skipped because it means no ID and is
    // what tFindZeroIDs looks for.
    for (size_t i = 1; i < aKeys.size(); ++i)
        if (aKeys[i].first == aKeys[i - 1].first && aKeys[i].first != 0)
        {
            aOut.push_back(a[aKeys[i - 1].second]);
            aOut.push_back(a[aKeys[i].second]);
        }
}

void tFindIncorrectHomonymNumbers(tcDocument* pDoc, std::vector<tcNode*>& aOut)
{
    tcDebugInfo di("FindIncorrectHomonymNumbers");
    vkLog(L"FindIncorrectHomonymNumbers");
    aOut.clear();
    if (!pDoc || tIsTermDocument(pDoc))
        return;
    for (int s = 0; s < pDoc->GetNumSections(); ++s)
    {
        tcLanguage* pSection = dynamic_cast<tcLanguage*>(pDoc->GetSection(s));
        if (!pSection)
            continue;
        // Children that are no entries are left out first, so they neither interrupt a run nor
        // count in its numbering.
        std::vector<tcEntry*> aEntries;
        for (unsigned i = 0; i < pSection->GetNumChildren(); ++i)
            if (auto* e = dynamic_cast<tcEntry*>(pSection->GetChild(static_cast<int>(i))))
                aEntries.push_back(e);
        size_t i = 0;
        while (i < aEntries.size())
        {
            // The run is the half-open range from i to j, and each candidate is compared with the
            // run's first entry. Equal lemma signs count only when adjacent, so the result depends
            // on the order of the section.
            size_t j = i + 1;
            while (j < aEntries.size() && pSection->CmpLemmaSigns(aEntries[i], aEntries[j]) == 0)
                ++j;
            const size_t k = j - i;
            for (size_t n = i; n < j; ++n)
            {
                // With i = 4 and j = 7 the run has three entries and the wanted numbers are 1, 2
                // and 3. An entry alone in its run has to carry 0.
                const int nWanted = k >= 2 ? static_cast<int>(n - i + 1) : 0;
                if (aEntries[n]->GetHomNum() != nWanted)
                    aOut.push_back(aEntries[n]);
            }
            i = j;
        }
    }
}

void tFindInvalidRefs(tcDocument* pDoc, std::vector<tcNode*>& aEntries, std::vector<tcNode*>& aSenses)
{
    tcDebugInfo di("FindInvalidRefs");
    vkLog(L"FindInvalidRefs");
    aEntries.clear();
    aSenses.clear();
    tcNode* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    if (!pRoot)
        return;
    std::vector<tcNode*> a;
    tPreOrder(pRoot, a);
    for (tcNode* p : a)
    {
        auto* pRefs = dynamic_cast<tcReferences*>(p);
        if (!pRefs)
            continue;
        for (unsigned r = 0; r < pRefs->GetNumRefEntries(); ++r)
        {
            if (!pRefs->GetRefEntry(static_cast<int>(r)))
            {
                // Without the entry there is nothing in which to look up its senses, so they are
                // not tested. The node is added once per missing target and can therefore be
                // listed several times.
                aEntries.push_back(pRefs);
                continue;
            }
            // Senses are asked for by the ID of the referenced entry and not by its position r.
            const unsigned nEntry = pRefs->GetRefEntryID(static_cast<int>(r));
            for (int k = 0; k < pRefs->GetNumRefSenses(nEntry); ++k)
                if (!pRefs->GetRefSense(nEntry, k))
                    aSenses.push_back(pRefs);
        }
    }
    vkLog(L"FindInvalidRefs done");
}

std::vector<std::vector<tcNode*>> tDuplicateGroups(const std::vector<tcNode*>& aPairs)
{
    std::vector<std::vector<tcNode*>> aGroups;
    std::map<unsigned, size_t> mapGroup;
    std::set<tcNode*> aSeen;
    for (tcNode* p : aPairs)
    {
        // A node in the middle of a run comes in two pairs: (a, b) and (b, c) must give the group
        // a, b, c and not a, b, b, c.
        if (!p || !aSeen.insert(p).second)
            continue;
        auto it = mapGroup.find(p->GetID());
        if (it == mapGroup.end())
        {
            // The map keeps only the index of a group, so groups stay in the order in which their
            // first node was met.
            mapGroup[p->GetID()] = aGroups.size();
            aGroups.push_back({p});
        }
        else
            aGroups[it->second].push_back(p);
    }
    return aGroups;
}

bool tIsSkeletonNode(tcNode* pNode)
{
    return dynamic_cast<tcDictionary*>(pNode) || dynamic_cast<tcLanguage*>(pNode);
}

namespace
{
// Whether a cross-reference that names this node's ID finds this very node:
// an entry through its section's lookup, a sense inside the entry the
// reference names.
bool tReferencesFind(tcNode* p)
{
    if (auto* pEntry = dynamic_cast<tcEntry*>(p))
    {
        auto* pSection = dynamic_cast<tcLanguage*>(pEntry->GetParent());
        std::vector<tcReferences*> aRefs;
        LemmaFindReferrers(pEntry, aRefs);
        // Two conditions: something refers to the entry, and the section's lookup of the shared ID
        // ends at this node and not at its double.
        return !aRefs.empty() && pSection && pSection->FindEntryByID(pEntry->GetID()) == pEntry;
    }
    tcNode* pEntry = tGetNodeEntry(p);
    if (!pEntry)
        return false;
    std::vector<tcReferences*> aRefs;
    SenseFindReferrers(p, aRefs);
    for (tcReferences* r : aRefs)
        for (unsigned i = 0; i < r->GetNumRefEntries(); ++i)
        {
            // The ID alone does not decide, since doubles share it. The resolved pointer has to be
            // this node's own entry, and below it the resolved sense has to be this very node.
            if (r->GetRefEntryID(static_cast<int>(i)) != pEntry->GetID() || r->GetRefEntry(static_cast<int>(i)) != pEntry)
                continue;
            for (int k = 0; k < r->GetNumRefSenses(pEntry->GetID()); ++k)
                if (r->GetRefSenseID(pEntry->GetID(), k) == p->GetID() && r->GetRefSense(pEntry->GetID(), k) == p)
                    return true;
        }
    return false;
}
}

tcNode* tDuplicateKeeper(const std::vector<tcNode*>& aGroup)
{
    if (aGroup.empty())
        return nullptr;
    // A separate pass before the references are asked, so a section at the end of the group still
    // wins over a referenced entry at its start.
    for (tcNode* p : aGroup)
        if (tIsSkeletonNode(p))
            return p;
    for (tcNode* p : aGroup)
        if (tReferencesFind(p))
            return p;
    return aGroup.front();
}

std::wstring tAdminCutText(const std::wstring& s)
{
    // A text of 40 characters gives its first 28 and three dots, 31 in all.
    return s.size() > 30 ? s.substr(0, 28) + L"..." : s;
}
