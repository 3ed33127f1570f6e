/*
 * Resolves identifiers to nodes through two layers of process-wide state: element maps derived
 * from the schema, and a per-section index derived from the nodes. Binding fills both; the removal
 * events throw away only the index, and the next lookup builds it again from the maps. Each lookup
 * first checks that the bound document is still open, and drops everything if it is not.
 */
#include "export/vkXRefCache.h"

#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkHandleMap.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkStyleSetHelpers.h"

#include <cwchar>

bool g_bEnableExperimentalXRefs = false;
std::map<tcElement*, tcAttribute*> g_mapRefTargetAttr;
std::map<tcElement*, tcAttribute*> g_mapLinkTargetAttr;
std::map<tcElement*, tcAttribute*> g_mapLinkTypeAttr;
std::map<tcElement*, tcAttribute*> g_mapIdAttr;
std::map<tcLanguage*, std::map<std::wstring, tcNode*>> g_mapXRefIdCache;

namespace
{
// The document the maps were filled from: its address and its handle,
// which is never reused, so a closed document is told from a new one at
// the same address.
tcDocument* g_pCacheDoc = nullptr;
unsigned long long g_nCacheDocHandle = 0;
bool g_bIndexBuilt = false;

bool tCacheDocAlive()
{
    // The handle must still resolve, and to the same address; the address alone could belong to a
    // newer document.
    return g_pCacheDoc && tcDocumentManager::DocumentTracker.FindByHandle(g_nCacheDocHandle) == g_pCacheDoc;
}

// A node that leaves a document may be deleted next: the index goes.
void tOnNodeLeaves(tcEvent*, void*, void*, void*)
{
    // Runs for a node of any document. The element maps and the bound document stay, so
    // FindExperimentalXRefTarget can rebuild the index on demand.
    g_mapXRefIdCache.clear();
    g_bIndexBuilt = false;
}

void tListenOnce()
{
    static bool s_bListening = false;
    if (s_bListening)
        return;
    s_bListening = true;
    static int s_nContext = 0;
    Evt_NodeRemoved.AddHandler(&s_nContext, &tOnNodeLeaves);
    Evt_NodeDeleteFromDoc.AddHandler(&s_nContext, &tOnNodeLeaves);
}

bool tNameIs(const tcElement* e, const wchar_t* s)
{
    const wchar_t* n = e->GetName();
    return n && std::wcscmp(n, s) == 0;
}

void tFillElementMaps(tcDTD* pDTD)
{
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
    {
        tcElement* e = pDTD->GetElement(static_cast<int>(i));
        if (!e || tIsSpecialElement(e->GetID()))
            continue;
        tcAttribute* pTarget = e->FindAttributeByName(L"target");
        tcAttribute* pType = e->FindAttributeByName(L"type");
        const bool bRef = tNameIs(e, L"Ref") || tNameIs(e, L"Ref_");
        const bool bJL = tNameIs(e, L"JL") || tNameIs(e, L"JL_");
        if (bRef && pTarget)
            g_mapRefTargetAttr[e] = pTarget;
        if (tNameIs(e, L"Crossrefto"))
        {
            if (tcAttribute* pHref = e->FindAttributeByName(L"href"))
                g_mapLinkTargetAttr[e] = pHref;
        }
        if (bJL && pTarget)
            g_mapLinkTargetAttr[e] = pTarget;
        if ((bJL || bRef) && pTarget && pType)
            g_mapLinkTypeAttr[e] = pType;
        if (tcAttribute* pId = e->FindAttributeByName(L"_id"))
            g_mapIdAttr[e] = pId;
        // Must come after the "_id" step: for these elements the null replaces an attribute found
        // there, and tIndexSubtree then takes the node's text as the identifier.
        if (tNameIs(e, L"jd") || tNameIs(e, L"jd_"))
            g_mapIdAttr[e] = nullptr;
    }
}

void tIndexSubtree(tcNode* pNode, std::map<std::wstring, tcNode*>& mapIds)
{
    if (!pNode)
        return;
    if (tcElement* e = pNode->GetElement())
    {
        auto it = g_mapIdAttr.find(e);
        // Presence in the map decides, not the value, since a null attribute is a valid entry.
        if (it != g_mapIdAttr.end())
        {
            const std::wstring sId =
                it->second ? pNode->GetAttributeDeprecatedAsString(it->second, nullptr) : tQueryS(pNode, L"text()");
            // Empty identifiers are not indexed. The walk visits a parent before its children, and
            // a repeated identifier overwrites the earlier one, so the last node visited wins.
            if (!sId.empty())
                mapIds[sId] = pNode;
        }
    }
    for (tcNode* pChild : pNode->GetChildren())
        tIndexSubtree(pChild, mapIds);
}

void tBuildIndex(tcDocument* pDoc)
{
    g_mapXRefIdCache.clear();
    const int n = pDoc->GetNumSections();
    for (int i = 0; i < n; ++i)
    {
        tcNode* pSection = pDoc->GetSection(i);
        if (!pSection || !pSection->IsKindOfClass(NODE_SECTION))
            continue;
        // Indexing the map creates an entry even for a section without identifiers.
        tIndexSubtree(pSection, g_mapXRefIdCache[static_cast<tcLanguage*>(pSection)]);
    }
    g_bIndexBuilt = true;
}
}

void tDropExperimentalXRefCache()
{
    g_mapRefTargetAttr.clear();
    g_mapLinkTargetAttr.clear();
    g_mapLinkTypeAttr.clear();
    g_mapIdAttr.clear();
    g_mapXRefIdCache.clear();
    g_bIndexBuilt = false;
    g_pCacheDoc = nullptr;
    g_nCacheDocHandle = 0;
}

void tBindExperimentalXRefCache(tcDocument* pDoc)
{
    tListenOnce();
    // Worked out before anything is reset, because the reset below clears the values it compares.
    const bool bSameDoc = pDoc && tCacheDocAlive() && g_pCacheDoc == pDoc;
    g_mapRefTargetAttr.clear();
    g_mapLinkTargetAttr.clear();
    g_mapLinkTypeAttr.clear();
    g_mapIdAttr.clear();
    // For the same document the index survives a new binding, and only the element maps are
    // refilled; a rebuild then happens only if a node removal dropped the index.
    if (!bSameDoc)
    {
        g_mapXRefIdCache.clear();
        g_bIndexBuilt = false;
        g_pCacheDoc = nullptr;
        g_nCacheDocHandle = 0;
    }
    if (!pDoc || !g_bEnableExperimentalXRefs || !pDoc->GetDTD())
        return;
    g_pCacheDoc = pDoc;
    g_nCacheDocHandle = pDoc->GetHandle();
    tFillElementMaps(pDoc->GetDTD());
    if (!g_bIndexBuilt)
        tBuildIndex(pDoc);
}

tcDocument* tExperimentalXRefCacheDocument()
{
    // A closed document is noticed here, at the first request after it closes, so callers never
    // get its stale pointer.
    if (g_pCacheDoc && !tCacheDocAlive())
        tDropExperimentalXRefCache();
    return g_pCacheDoc;
}

tcNode* FindExperimentalXRefTarget(tcLanguage* pSection, const std::wstring& sIdentifier)
{
    if (!tExperimentalXRefCacheDocument())
        return nullptr;
    if (!g_bIndexBuilt)
        tBuildIndex(g_pCacheDoc);
    // The section serves only as a key and is not dereferenced, so null or an unindexed section
    // simply finds nothing.
    auto itSection = g_mapXRefIdCache.find(pSection);
    if (itSection == g_mapXRefIdCache.end())
        return nullptr;
    auto it = itSection->second.find(sIdentifier);
    if (it != itSection->second.end())
        return it->second;
    // Covers identifiers stored with their quotes: a search for abc that fails is repeated as
    // "abc" with the quote characters included.
    it = itSection->second.find(L"\"" + sIdentifier + L"\"");
    return it == itSection->second.end() ? nullptr : it->second;
}
