// The filter actions of the Advanced menu.
#include "panels/vkNodeListActions.h"

#include "commands/vkEntryListActions.h"
#include "model/vkFilter.h"
#include "model/vkHighlight.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkXML.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"
#include "services/vkModifyGate.h"
#include "settings/vkOptions.h"
#include "panels/vkSpecialFilters.h"
#include "scripting/vkActionEntriesLua.h"
#include "model/vkLuaCurrent.h"
#include "scripting/vkLuaExecute.h"
#include "scripting/vkScripts.h"
#include "services/vkSectionFace.h"
#include "services/vkLoadGuards.h"
#include "services/vkMessageBox.h"
#include "services/vkNodeReplace.h"
#include "preview/vkHTMLPopup.h"
#include "services/vkTextInput.h"
#include "services/vkPrivileges.h"

#include <wx/utils.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace
{
int g_nSkippedForReferrersNLA = 0;

// Statistics of rows 9 and 10, kept between init and term.
std::map<std::wstring, int> g_mapChildValuesNLA;
std::map<std::wstring, int> g_mapTypeByElementNLA;
std::map<std::wstring, int> g_mapTypeByClassNameNLA;
std::map<int, int> g_mapTypeByClassNLA;
std::wstring g_sChildValuesPageNLA;
std::wstring g_sNodeTypesPageNLA;

tcEntry* EntryOfNLA(tcNode* pNode)
{
    tcNode* p = pNode ? tGetNodeEntry(pNode) : nullptr;
    return p && p->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(p) : nullptr;
}

void MarkChangedNLA(tcDocument* pDoc, tcEntry* pEntry, bool bStamp)
{
    if (!pEntry)
        return;
    pEntry->SetChanged(true, bStamp);
    Evt_EntryChanged.Trigger(nullptr, pEntry);
    if (pDoc)
        pDoc->SetDirty();
}

// The senses that go when the node goes: itself, and with its subtree
// (papBelow, its descendants) every sense below it too.
void SensesOfNLA(tcNode* pNode, const std::vector<tcNode*>* papBelow, std::vector<tcNode*>& apSenses)
{
    if (pNode->GetElementTypeID() == 5)
        apSenses.push_back(pNode);
    if (papBelow)
        for (tcNode* p : *papBelow)
            if (p && p->GetElementTypeID() == 5)
                apSenses.push_back(p);
}

// The nodes of a subtree, itself first and in pre-order as
// GetAllDescendants lists them, that the reference check looks at: senses
// and cross-reference nodes.
void RefCheckNodesNLA(tcNode* pNode, std::vector<tcNode*>& aOut)
{
    if (pNode->GetElementTypeID() == 5 || pNode->IsKindOfClass(NODE_REFERENCES))
        aOut.push_back(pNode);
    for (size_t i = 0; i < pNode->GetNumChildren(); ++i)
        if (tcNode* p = pNode->GetChildren()[i])
            RefCheckNodesNLA(p, aOut);
}

// Which references name a sense. A reference to a sense also names the
// sense's entry, so the referrers of the entry are the only candidates.
// They are taken once per section for the whole run, by target entry: the
// run only removes records and nodes, so a candidate is checked live (its
// record, and that it was not taken out) and the answer is the one a fresh
// look-up per entry gives.
struct tsSenseReferrersNLA
{
    // One section's referrers: the target IDs sorted, the nodes beside them,
    // and a bit per hashed ID of an entry some record names senses of, so
    // that the many entries whose senses nobody names are passed over
    // without a search. Records only lose senses in a run.
    struct tsBySection
    {
        std::vector<unsigned> aIDs;
        std::vector<tcReferences*> apRefs;
        std::vector<uint64_t> aBits;
        static size_t Bit(unsigned uID) { return static_cast<size_t>(uID * 0x9E3779B1u >> 12); }
        bool MayHave(unsigned uID) const { return aBits[Bit(uID) >> 6] >> (Bit(uID) & 63) & 1; }
    };
    std::unordered_map<tcLanguage*, tsBySection> mapBySection;
    // A bit per hashed entry that holds a referrer of any section looked
    // at so far: only such subtrees can take a referrer out.
    std::vector<uint64_t> aHolderBits;
    tcNode* pLastEntry = nullptr;
    tcNode* pLastParent = nullptr;
    const tsBySection* pLastBy = nullptr;
    // Scratch lists of the check, kept from node to node.
    std::vector<tcNode*> apSenses;
    std::vector<tcReferences*> apReferrers;
    // Reference nodes this run took out: never touched again.
    std::unordered_set<tcNode*> setGone;

    const tsBySection& Of(tcLanguage* pSection)
    {
        auto it = mapBySection.find(pSection);
        if (it != mapBySection.end())
            return it->second;
        tsBySection& by = mapBySection[pSection];
        std::vector<std::pair<unsigned, tcReferences*>> a;
        tFindReferrersByEntry(pSection, a);
        by.aIDs.reserve(a.size());
        by.apRefs.reserve(a.size());
        by.aBits.assign((size_t(1) << 20) / 64, 0);
        if (aHolderBits.empty())
            aHolderBits.assign((size_t(1) << 20) / 64, 0);
        tcReferences* pLastRefs = nullptr;
        for (const auto& p : a)
        {
            by.aIDs.push_back(p.first);
            by.apRefs.push_back(p.second);
            if (NamesSensesOf(p.second, p.first))
                by.aBits[tsBySection::Bit(p.first) >> 6] |= uint64_t(1) << (tsBySection::Bit(p.first) & 63);
            if (p.second == pLastRefs)
                continue;
            pLastRefs = p.second;
            const size_t uBit = HolderBit(tGetNodeEntry(p.second));
            aHolderBits[uBit >> 6] |= uint64_t(1) << (uBit & 63);
        }
        return by;
    }
    static bool NamesSensesOf(const tcReferences* pRefs, unsigned uID)
    {
        for (const tcRef& r : pRefs->GetRefRecords())
            if (r.idEntry == uID && !r.aidSenses.empty())
                return true;
        return false;
    }
    static size_t HolderBit(const tcNode* pEntry)
    {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(pEntry) >> 4) * 0x9E3779B97F4A7C15ull >> 44);
    }

    // The index of the entry's section; null outside sections. An entry's
    // section follows from its parent, which the entries of a run mostly
    // share.
    const tsBySection* For(tcNode* pEntry)
    {
        if (pEntry != pLastEntry)
        {
            tcNode* pParent = pEntry->GetParent();
            if (!pParent || pParent != pLastParent)
            {
                tcLanguage* pSection = tGetNodeLanguage(pEntry);
                pLastBy = pSection ? &Of(pSection) : nullptr;
            }
            pLastEntry = pEntry;
            pLastParent = pParent;
        }
        return pLastBy;
    }
    // False when no sense of the entry is named and no referrer lies in it:
    // a subtree of it then needs no check.
    bool MayConcern(tcEntry* pEntry)
    {
        const tsBySection* pBy = pEntry ? For(pEntry) : nullptr;
        if (!pBy)
            return true;
        const size_t uBit = HolderBit(pEntry);
        return pBy->MayHave(pEntry->GetID()) || (aHolderBits[uBit >> 6] >> (uBit & 63) & 1);
    }

    // pEntry: the sense's entry (tGetNodeEntry), when the caller knows it.
    void Find(tcNode* pSense, tcNode* pEntry, std::vector<tcReferences*>& aOut)
    {
        if (!pEntry)
            pEntry = tGetNodeEntry(pSense);
        if (!pEntry || !pEntry->IsKindOfClass(NODE_ENTRY) || !For(pEntry))
            return;
        const tsBySection& by = *pLastBy;
        const unsigned uID = pEntry->GetID();
        if (!by.MayHave(uID))
            return;
        for (size_t i = size_t(std::lower_bound(by.aIDs.begin(), by.aIDs.end(), uID) - by.aIDs.begin());
             i < by.aIDs.size() && by.aIDs[i] == uID; ++i)
            if (!setGone.count(by.apRefs[i]) && by.apRefs[i]->HasRefSense(uID, pSense->GetID()))
                aOut.push_back(by.apRefs[i]);
    }
    // Before a subtree leaves the document.
    void NoteGone(tcNode* pNode, const std::vector<tcNode*>* papBelow)
    {
        if (pNode->IsKindOfClass(NODE_REFERENCES))
            setGone.insert(pNode);
        if (papBelow)
            for (tcNode* p : *papBelow)
                if (p && p->IsKindOfClass(NODE_REFERENCES))
                    setGone.insert(p);
    }
};

// The reference check of the tree's deletes, without questions: the
// references to the senses are removed from every referring entry when all
// of them may be changed; false (nothing changed) when one may not.
// pNodeEntry: tGetNodeEntry(pNode), which every node of the subtree shares.
bool QuietSenseRefCheckNLA(tcDocument* pDoc, tsSenseReferrersNLA& index, tcNode* pNode, tcNode* pNodeEntry,
                           const std::vector<tcNode*>* papBelow)
{
    std::vector<tcNode*>& apSenses = index.apSenses;
    apSenses.clear();
    SensesOfNLA(pNode, papBelow, apSenses);
    if (apSenses.empty())
        return true;
    std::vector<tcReferences*>& apReferrers = index.apReferrers;
    apReferrers.clear();
    for (tcNode* pSense : apSenses)
        index.Find(pSense, pNodeEntry, apReferrers);
    if (apReferrers.empty())
        return true;
    std::sort(apReferrers.begin(), apReferrers.end());
    apReferrers.erase(std::unique(apReferrers.begin(), apReferrers.end()), apReferrers.end());
    for (tcReferences* pRefs : apReferrers)
    {
        tcNode* pEntry = tGetNodeEntry(pRefs);
        if (!tRequestModify(pEntry ? pEntry : pRefs, true))
            return false;
    }
    for (tcReferences* pRefs : apReferrers)
    {
        bool bChanged = false;
        const unsigned idEntry = pNodeEntry ? pNodeEntry->GetID() : 0;
        for (tcNode* pSense : apSenses)
        {
            if (!pRefs->HasRefSense(idEntry, pSense->GetID()))
                continue;
            pRefs->RemoveRefSense(pSense->GetID());
            if (pRefs->GetNumRefSenses(idEntry) == 0)
                pRefs->RemoveRefEntry(idEntry);
            bChanged = true;
        }
        if (bChanged)
            MarkChangedNLA(pDoc, EntryOfNLA(pRefs), true);
    }
    return true;
}

// The listed nodes of a run still to visit, in one open-addressed table:
// a run of tens of thousands of nodes would otherwise allocate and free a
// hash node for each. Nodes are never dereferenced; a visited one keeps its
// slot with the low bit set, so later probes still pass it. A bit per
// hashed node in front of the table answers most questions about unlisted
// nodes without a probe of the larger table.
class tcPendingNodesNLA
{
public:
    explicit tcPendingNodesNLA(const std::vector<tcNode*>& apNodes)
    {
        size_t uSize = 16;
        while (uSize < apNodes.size() * 2)
            uSize *= 2;
        m_aSlots.assign(uSize, 0);
        m_uMask = uSize - 1;
        // Four bits per slot: few unlisted nodes share a bit with a listed one.
        m_aBits.assign(uSize / 16, 0);
        for (tcNode* p : apNodes)
            if (p)
            {
                const uintptr_t u = reinterpret_cast<uintptr_t>(p);
                const size_t h = Hash(u);
                m_aBits[(h >> 6) & (m_aBits.size() - 1)] |= uint64_t(1) << (h & 63);
                size_t i = h & m_uMask;
                while (m_aSlots[i] && (m_aSlots[i] & ~uintptr_t(1)) != u)
                    i = (i + 1) & m_uMask;
                if (!m_aSlots[i])
                {
                    m_aSlots[i] = u;
                    ++m_uPending;
                }
                else
                    m_bRepeats = true;
            }
    }
    bool Contains(const tcNode* p) const
    {
        const size_t h = Hash(reinterpret_cast<uintptr_t>(p));
        if (!(m_aBits[(h >> 6) & (m_aBits.size() - 1)] >> (h & 63) & 1))
            return false;
        const size_t i = Find(p);
        return i != kNone && !(m_aSlots[i] & 1);
    }
    // True when a node is listed more than once.
    bool HasRepeats() const { return m_bRepeats; }
    // True when the node was pending.
    bool Erase(const tcNode* p)
    {
        const size_t i = Find(p);
        if (i == kNone || (m_aSlots[i] & 1))
            return false;
        m_aSlots[i] |= 1;
        --m_uPending;
        return true;
    }
    bool Empty() const { return m_uPending == 0; }

private:
    static constexpr size_t kNone = ~size_t(0);
    static size_t Hash(uintptr_t u) { return static_cast<size_t>((u >> 4) * 0x9E3779B97F4A7C15ull >> 20); }
    size_t Find(const tcNode* p) const
    {
        const uintptr_t u = reinterpret_cast<uintptr_t>(p);
        if (!u)
            return kNone;
        for (size_t i = Hash(u) & m_uMask;; i = (i + 1) & m_uMask)
        {
            if (!m_aSlots[i])
                return kNone;
            if ((m_aSlots[i] & ~uintptr_t(1)) == u)
                return i;
        }
    }

    std::vector<uintptr_t> m_aSlots;
    std::vector<uint64_t> m_aBits;
    size_t m_uMask = 0;
    size_t m_uPending = 0;
    bool m_bRepeats = false;
};

std::wstring EscNLA(const std::wstring& s)
{
    return tEscapeHTMLCharacters(g_App.GetCurrentDoc(), s.c_str()).ToStdWstring();
}

std::vector<tsFilterAction> MakeActionTableNLA()
{
    std::vector<tsFilterAction> a(10);
    a[0] = {L"[Caution!] Delete ALL matching nodes/elements [not ODBC-ready]", 301, nullptr, &Action_Delete_List,
            nullptr, true};
    a[1] = {L"[Caution!] Delete ALL matching nodes/elements ('pull rug', i.e. keep children) [ODBC-ready but "
            L"proceed with caution]",
            301, nullptr, &Action_DeleteAllMatching_KeepChildren, nullptr, true};
    a[2] = {L"[Caution!] Combine adjacent-text-nodes [ODBC-ready but proceed with caution]", 301, nullptr,
            &Action_CombineAdjacentTextNodes, nullptr, true};
    a[3] = {L"[Caution!] Delete 'text' child nodes from ALL matching elements [not ODBC-ready]", 301, nullptr,
            &NodeList_DeleteTextChildren, nullptr, true};
    a[4] = {L"[Caution!] Run a selected ('gCurrentNode') Lua script on all matching nodes [not ODBC-ready]", 301,
            nullptr, &NodeList_RunLuaScript, nullptr, true};
    a[5] = {L"[Advanced] Run selected (gCurrentEntry and gCurrentNode) Lua script file(s) on all matching nodes "
            L"[ODBC-ready; script must RequestCheckout; auto-save on every ~200 entry changes]",
            301, nullptr, &NodeList_RunLuaScriptFiles, nullptr, true};
    a[6] = {L"[Advanced] Run a selected (gCurrentEntry and gCurrentNode) Lua script (using dialog) on all matching "
            L"nodes [ODBC-ready; script must RequestCheckout; auto-save on every ~200 entry changes]",
            301, nullptr, &NodeList_RunLuaScriptText, nullptr, true};
    a[7] = {L"[Caution!] Move matching nodes to end [not ODBC-ready]", 301, nullptr, &NodeList_Action_Move_To_End,
            nullptr, true};
    a[8] = {L"[Stats] Generate a list of child XML values for all matching nodes", 0, &NodeList_ListChildValues_Init,
            &NodeList_ListChildValues, &NodeList_ListChildValues_Term, false};
    a[9] = {L"[Stats] Generate a list of matching node types and their counts", 0, &NodeList_NodeTypeCounts_Init,
            &NodeList_NodeTypeCounts, &NodeList_NodeTypeCounts_Term, false};
    return a;
}
} // namespace

const std::vector<tsFilterAction>& tGetFilterActions()
{
    static const std::vector<tsFilterAction> s_aActions = MakeActionTableNLA();
    return s_aActions;
}

int tNodeListActionSkippedForReferrers() { return g_nSkippedForReferrersNLA; }

bool tcNodeActionPullRug::OkToProceed(tcDocument*, tcEntry* pEntry, tcNode* pNode)
{
    return pNode && pNode != pEntry && !pNode->IsKindOfClass(NODE_ENTRY);
}

tsNodeActionResult tcNodeActionPullRug::DoAction(tcDocument* pDoc, tcNode* pNode)
{
    tPullRug(pDoc, pNode);
    tsNodeActionResult r;
    r.nStatus = 7;
    return r;
}

void Action_GenericTest(tcDocument* pDoc, std::vector<tcNode*>& apNodes, tcNodeAction* pAction)
{
    vkLog(L"Action_GenericTest");
    if (!pDoc || !pAction)
    {
        apNodes.clear();
        return;
    }
    tcNodeActionPullRug* pPullRug = dynamic_cast<tcNodeActionPullRug*>(pAction);
    const bool bCombine = dynamic_cast<tcNodeActionCombineAdjacentTextNodes*>(pAction) != nullptr;
    // Nodes a DoAction of this run freed: never touched again.
    std::unordered_set<tcNode*> setGone;
    std::unordered_set<tcNode*> setDone;
    tsSenseReferrersNLA referrers;
    for (tcNode* pNode : apNodes)
    {
        if (!pNode || setGone.count(pNode) || !setDone.insert(pNode).second)
            continue;
        tcEntry* pEntry = EntryOfNLA(pNode);
        if (!pEntry || !pAction->OkToProceed(pDoc, pEntry, pNode) || !tRequestModify(pEntry, true))
            continue;
        if (pPullRug && !QuietSenseRefCheckNLA(pDoc, referrers, pNode, tGetNodeEntry(pNode), nullptr))
        {
            ++g_nSkippedForReferrersNLA;
            continue;
        }
        if (bCombine && pNode->GetNext())
            setGone.insert(pNode->GetNext());
        if (pPullRug)
        {
            setGone.insert(pNode);
            referrers.NoteGone(pNode, nullptr);
        }
        pAction->DoAction(pDoc, pNode);
        MarkChangedNLA(pDoc, pEntry, true);
    }
    apNodes.clear();
}

void Action_Delete_List(tcDocument* pDoc, std::vector<tcNode*>& apNodes)
{
    if (!pDoc)
        return;
    // One trace scope for the run: a scope per node would cost more than
    // the removal of a small node.
    tcDebugInfo dbg("Action_Delete");
    g_nSkippedForReferrersNLA = 0;
    // The listed nodes still to visit: a visited node and
    // every listed node inside its subtree leave it, so that nothing is
    // deleted twice and no list is scanned again.
    tcPendingNodesNLA pending(apNodes);
    // Only when a listed node lies below another listed one can a subtree
    // hold pending nodes; asked once, while every node is still there.
    // The chain above the last node looked at ends in ancestors already
    // found unlisted (the section, the root): the walk stops at them.
    bool bNested = false;
    tcNode* pClearFrom = nullptr;
    for (size_t i = 0; i < apNodes.size() && !bNested; ++i)
    {
        tcNode* pParent = apNodes[i] ? apNodes[i]->GetParent() : nullptr;
        for (tcNode* p = pParent; p && p != pClearFrom && !bNested; p = p->GetParent())
            bNested = pending.Contains(p);
        if (pParent)
            pClearFrom = pParent->GetParent();
    }
    // A list of distinct nodes, none below another, is visited as it
    // stands.
    const bool bTrack = bNested || pending.HasRepeats();
    std::vector<tcNode*> apBelow;
    tsSenseReferrersNLA referrers;
    for (tcNode* pNode : apNodes)
    {
        if (!pNode || (bTrack && !pending.Erase(pNode)))
            continue;
        tcNode* pEntryNode = tGetNodeEntry(pNode);
        if (pEntryNode == pNode || pNode->IsKindOfClass(NODE_ENTRY))
            continue;
        tcEntry* pEntry =
            pEntryNode && pEntryNode->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(pEntryNode) : nullptr;
        // A subtree of an entry whose senses nobody names and that holds no
        // referrer has nothing for the reference check.
        const bool bCheck = pNode->GetNumChildren() == 0 || referrers.MayConcern(pEntry);
        apBelow.clear();
        // Without nesting only the nodes the reference check reads are
        // listed; it finds the same ones in the same order either way.
        if (bNested && !pending.Empty())
        {
            pNode->GetAllDescendants(apBelow);
            for (tcNode* p : apBelow)
                pending.Erase(p);
        }
        else if (bCheck)
            RefCheckNodesNLA(pNode, apBelow);
        if (pEntry && !pDoc->RequestModify3(pEntry, false, nullptr))
            continue;
        if (bCheck)
        {
            if (!QuietSenseRefCheckNLA(pDoc, referrers, pNode, pEntryNode, &apBelow))
            {
                ++g_nSkippedForReferrersNLA;
                continue;
            }
            referrers.NoteGone(pNode, &apBelow);
        }
        pDoc->DeleteTreeFromDoc(pNode);
        pDoc->DeleteTreeFromMem(pNode);
        if (pEntry)
        {
            pEntry->SetChanged(true, false);
            Evt_EntryChanged.Trigger(nullptr, pEntry);
        }
    }
    if (g_nSkippedForReferrersNLA)
        vkLog(L"Action_Delete_List: %d node(s) kept, referring entries could not be changed",
              g_nSkippedForReferrersNLA);
    apNodes.clear();
}

void Action_DeleteAllMatching_KeepChildren(tcDocument* pDoc, std::vector<tcNode*>& apNodes)
{
    tcDebugInfo dbg("Action_DeleteAllMatching_KeepChildren");
    vkLog(L"Action_DeleteAllMatching_KeepChildren");
    g_nSkippedForReferrersNLA = 0;
    tcNodeActionPullRug action;
    Action_GenericTest(pDoc, apNodes, &action);
    if (g_nSkippedForReferrersNLA)
        vkLog(L"Action_DeleteAllMatching_KeepChildren: %d node(s) kept, referring entries could not be changed",
              g_nSkippedForReferrersNLA);
}

void Action_CombineAdjacentTextNodes(tcDocument* pDoc, std::vector<tcNode*>& apNodes)
{
    tcDebugInfo dbg("Action_CombineAdjacentTextNodes");
    vkLog(L"Action_CombineAdjacentTextNodes");
    tcNodeActionCombineAdjacentTextNodes action;
    Action_GenericTest(pDoc, apNodes, &action);
}

void NodeList_DeleteTextChildren(tcDocument* pDoc, std::vector<tcNode*>& apNodes)
{
    if (!pDoc)
        return;
    std::unordered_set<tcNode*> setDone;
    for (tcNode* pNode : apNodes)
    {
        if (!pNode || !setDone.insert(pNode).second)
            continue;
        tcEntry* pEntry = EntryOfNLA(pNode);
        // Gated and announced like the other editing rows.
        if (pEntry && !tRequestModify(pEntry, true))
            continue;
        bool bChanged = false;
        for (unsigned i = pNode->GetNumChildren(); i-- > 0;)
        {
            tcNode* pChild = pNode->GetChild(static_cast<int>(i));
            if (pChild && pChild->GetClassType() == NODE_TEXTNODE)
            {
                pDoc->DeleteTreeFromDoc(pChild);
                pDoc->DeleteTreeFromMem(pChild);
                bChanged = true;
            }
        }
        if (bChanged)
        {
            pDoc->SetDirty();
            MarkChangedNLA(pDoc, pEntry, true);
        }
    }
}

void NodeList_RunLuaScript(tcDocument*, std::vector<tcNode*>& apNodes)
{
    const std::wstring sFile =
        tDlgFileOpen(L"Lua Scripts (*.lua)|*.lua|Text files (*.txt)|*.txt|All files (*.*)|*.*", L"", L"", L"", true);
    if (sFile.empty() || !tFileExists(sFile))
        return;
    vkLog(L"FILTER:");
    vkLog(L"RunLuaScript:%s{", sFile.c_str());
    for (tcNode* pNode : apNodes)
    {
        gCurrentNode = pNode;
        gCurrentEntry = EntryOfNLA(pNode);
        wxString sResult;
        if (tLuaExecuteScriptFromFile(sFile, sResult, "main", 0) != 0)
        {
            vkLogVisibleWarning(L"Script error, stopping action on remaining nodes in list");
            break;
        }
    }
    gCurrentEntry = nullptr;
    gCurrentNode = nullptr;
    vkLog(L"}");
}

void HelperConvertNodeListToEntryList(std::vector<tcEntry*>& apEntries, const std::vector<tcNode*>& apNodes,
                                      std::map<tcEntry*, std::vector<tcNode*>>& mapNodes)
{
    for (tcNode* pNode : apNodes)
    {
        tcEntry* pEntry = EntryOfNLA(pNode);
        std::vector<tcNode*>& a = mapNodes[pEntry];
        if (pEntry && a.empty())
            apEntries.push_back(pEntry);
        a.push_back(pNode);
    }
}

void NodeList_RunLuaScriptFiles(tcDocument* pDoc, std::vector<tcNode*>& apNodes)
{
    std::unique_ptr<tcActionEntriesLuaNode> pAction(new tcActionEntriesLuaNode());
    std::vector<tcEntry*> apEntries;
    HelperConvertNodeListToEntryList(apEntries, apNodes, pAction->m_mapNodes);
    pAction->m_mapNodes.erase(nullptr);
    if (apEntries.empty())
        return;
    if (pAction->InitialConfigure(pDoc, tGetOptions()))
        tDoStuff_Generic(pDoc, apEntries, pAction.get(), nullptr);
}

void NodeList_RunLuaScriptText(tcDocument* pDoc, std::vector<tcNode*>& apNodes)
{
    std::unique_ptr<tcActionEntriesLuaNodeStr> pAction(new tcActionEntriesLuaNodeStr());
    std::vector<tcEntry*> apEntries;
    HelperConvertNodeListToEntryList(apEntries, apNodes, pAction->m_mapNodes);
    pAction->m_mapNodes.erase(nullptr);
    if (apEntries.empty())
        return;
    std::unique_ptr<tcViewTextInput> pView(new tcViewTextInput());
    pView->m_sCaption = L"Enter Lua script content";
    pView->AddValue(L"Script", L"Script", L"");
    pAction->m_pView = pView.get();
    if (pAction->InitialConfigure(pDoc, tGetOptions()))
        tDoStuff_Generic(pDoc, apEntries, pAction.get(), nullptr);
    pAction->m_pView = nullptr;
}

void NodeList_Action_Move_To_End(tcDocument* pDoc, std::vector<tcNode*>& apNodes)
{
    if (!pDoc)
        return;
    for (tcNode* pNode : apNodes)
    {
        tcNode* pParent = pNode ? pNode->GetParent() : nullptr;
        if (!pParent)
            continue;
        tcEntry* pEntry = EntryOfNLA(pNode);
        // An entry itself would move within its section: left alone, as the
        // gate below concerns entry content.
        if (pNode->IsKindOfClass(NODE_ENTRY) || (pEntry && !tRequestModify(pEntry, true)))
            continue;
        pParent->RemoveChild(pNode);
        pParent->AddChildLast(pNode);
        MarkChangedNLA(pDoc, pEntry, true);
    }
}

bool NodeList_ListChildValues_Init(tcDocument*, tiSectionFace*)
{
    g_mapChildValuesNLA.clear();
    return true;
}

void NodeList_ListChildValues(tcDocument*, std::vector<tcNode*>& apNodes)
{
    for (tcNode* pNode : apNodes)
    {
        if (!pNode)
            continue;
        std::wstring sValue;
        if (pNode->GetClassType() == NODE_TEXTNODE)
        {
            const tcText* pText = dynamic_cast<const tcText*>(pNode);
            const wchar_t* s = pText ? pText->GetText() : nullptr;
            sValue = s ? s : L"";
        }
        else
            sValue = pNode->GenerateXMLChildren(false, false);
        ++g_mapChildValuesNLA[sValue];
    }
}

std::wstring tNodeListChildValuesPage() { return g_sChildValuesPageNLA; }
std::wstring tNodeListNodeTypeCountsPage() { return g_sNodeTypesPageNLA; }

void NodeList_ListChildValues_Term()
{
    std::wstring s = L"<html><body><p>Results:</p><table>";
    for (const auto& [sValue, nCount] : g_mapChildValuesNLA)
        s += L"<tr><td>" + EscNLA(sValue) + L"</td><td>" + std::to_wstring(nCount) + L"</td></tr>";
    s += L"</table></body></html>";
    g_sChildValuesPageNLA = s;
    tHTMLPopup(nullptr, L"Filter results", s, 400, 800);
    g_mapChildValuesNLA.clear();
}

bool NodeList_NodeTypeCounts_Init(tcDocument*, tiSectionFace*)
{
    g_mapTypeByElementNLA.clear();
    g_mapTypeByClassNameNLA.clear();
    g_mapTypeByClassNLA.clear();
    return true;
}

void NodeList_NodeTypeCounts(tcDocument*, std::vector<tcNode*>& apNodes)
{
    for (tcNode* pNode : apNodes)
    {
        if (!pNode)
            continue;
        ++g_mapTypeByClassNLA[pNode->GetClassType()];
        const wchar_t* sClass = pNode->GetClassName();
        ++g_mapTypeByClassNameNLA[sClass ? sClass : L""];
        tcElement* pElement = pNode->GetElement();
        ++g_mapTypeByElementNLA[pElement && pElement->GetName() ? std::wstring(pElement->GetName()) : L"-"];
    }
}

void NodeList_NodeTypeCounts_Term()
{
    std::wstring s = L"<html><body><p><b>Results:</b></p><table>";
    auto fRow = [&s](const std::wstring& sName, int nCount) {
        s += L"<tr><td>" + EscNLA(sName) + L"</td><td>" + std::to_wstring(nCount) + L"</td></tr>";
    };
    s += L"<tr><td colspan=2><b>Node type counts (element):</b></td></tr>";
    for (const auto& [sName, n] : g_mapTypeByElementNLA)
        fRow(sName, n);
    s += L"<tr><td colspan=2><b>Node type counts (node class name):</b></td></tr>";
    for (const auto& [sName, n] : g_mapTypeByClassNameNLA)
        fRow(sName, n);
    s += L"<tr><td colspan=2><b>Node type counts (class type ID):</b></td></tr>";
    for (const auto& [nClass, n] : g_mapTypeByClassNLA)
        fRow(std::to_wstring(nClass), n);
    s += L"</table></body></html>";
    g_sNodeTypesPageNLA = s;
    tHTMLPopup(nullptr, L"Matching node statistics for filter condition(s)", s, 400, 800);
}

void Action_Delete(tcDocument* pDoc, tcNode* pNode)
{
    if (!pDoc || !pNode)
        return;
    pDoc->DeleteTreeFromDoc(pNode);
    pDoc->DeleteTreeFromMem(pNode);
}

void Action_ReplaceWith(tcDocument* pDoc, tcNode* pNode, tcElement* pElement)
{
    if (!pDoc || !pNode || !pElement)
        return;
    teChangedStatus eStatus{};
    if (tRequestModify(tGetNodeEntry(pNode) ? tGetNodeEntry(pNode) : pNode, &eStatus))
        tDoReplaceNode(pDoc, pNode, pElement);
}
