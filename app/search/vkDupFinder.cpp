/*
 * Finds entries that share a term and filters the section windows down to them. DoFind turns the
 * terms of each entry into match keys with tDupMatchString and records them in three globals;
 * ApplyAsFilter then gives each section window a tcFilterDuplicates, which keeps no result of its
 * own but reads the globals on every Pass call. Controllers are kept per document while the index
 * is shared by all, so a run for one document replaces the result of another. The installed hooks
 * create, restart and remove the controllers.
 */
#include "search/vkDupFinder.h"

#include "commands/vkController.h"
#include "settings/vkAppProperties.h"
#include "services/vkEntryHelpers.h"
#include "services/vkSectionFace.h"
#include "services/vkLoadGuards.h"
#include "services/vkFrameFace.h"
#include "services/vkServiceHooks.h"

#include "foundation/vkCase.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "model/vkNodeSet.h"
#include "foundation/vkProperties.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSpecialType.h"

#include <wx/utils.h>

#include <memory>

// From a match key to the entries that have it. Since it holds a set, an entry that repeats a term
// counts once and is no duplicate of itself.
std::map<std::wstring, std::set<tcNode*>> g_DupMatchGroups;
// The way back, from an entry to its keys, so Pass need not search all groups. DoFind fills both
// maps together.
std::map<tcNode*, std::set<std::wstring>> g_DupEntryStrings;
tcNodeSet g_DupEntries;

const _tGUID g_GUID_tcFilterDuplicates = {
    {0x08, 0xCD, 0xDD, 0x52, 0x4A, 0xF4, 0x56, 0x4C, 0xA2, 0xD0, 0xF1, 0xBF, 0xC0, 0xFF, 0xCA, 0xEB}};

namespace
{
const wchar_t* const kPath = L"/DuplicateFinder";

struct tsOptionDecl
{
    const wchar_t* sKey;
    bool bDefault;
    const wchar_t* sDescription;
};
// The defaults are written again in tReadDupFinderOptions as the fallbacks of GetBool; change both
// together.
const tsOptionDecl kOptions[] = {
    {L"CaseSensitive", false, L"Case sensitive"},
    {L"IgnorePunctuationFront", true, L"If ON, treats e.g. 'com' and '.com' as being the same"},
    {L"IgnorePunctuationEnd", true, L"If ON, treats e.g. 'word' and 'word:' as being the same"},
    {L"IncludeDefinitions", false, L"Include definitions"},
    {L"IncludePartOfSpeech", false, L"Include term part of speech, if available"},
};

// Exactly two passes over colon, comma and full stop: a text that starts
// ".,.," keeps its second comma.
const wchar_t kStrip[] = {L':', L',', L'.', L':', L',', L'.'};

// Does not own the filters: each one enters itself on construction and leaves on destruction, so
// the pointers in the set refer to existing objects.
std::set<tcFilterDuplicates*>& LiveFilters()
{
    static std::set<tcFilterDuplicates*> s;
    return s;
}

// Owns the controllers; erasing an entry destroys the controller, whose destructor runs
// DoneDupFinder.
std::map<tcDocument*, std::unique_ptr<CDupFinderController>>& Controllers()
{
    static std::map<tcDocument*, std::unique_ptr<CDupFinderController>> m;
    return m;
}

std::wstring Trimmed(std::wstring s)
{
    tStrTrim(s);
    return s;
}
}

void tDeclareDupFinderOptions()
{
    tcProperties* p = tGetAppProperties();
    if (!p)
        return;
    for (const tsOptionDecl& o : kOptions)
        p->AddProperty(tTYPE_BOOL, kPath, o.sKey, o.bDefault ? L"ON" : L"OFF", o.sDescription);
}

tsDupFinderOptions tReadDupFinderOptions()
{
    tDeclareDupFinderOptions();
    tsDupFinderOptions o;
    tcProperties* p = tGetAppProperties();
    if (!p)
        return o;
    o.bCaseSensitive = p->GetBool(kPath, L"CaseSensitive", false);
    o.bIgnorePunctuationFront = p->GetBool(kPath, L"IgnorePunctuationFront", true);
    o.bIgnorePunctuationEnd = p->GetBool(kPath, L"IgnorePunctuationEnd", true);
    o.bIncludeDefinitions = p->GetBool(kPath, L"IncludeDefinitions", false);
    o.bIncludePartOfSpeech = p->GetBool(kPath, L"IncludePartOfSpeech", false);
    return o;
}

std::wstring tDupMatchString(std::wstring s, const wchar_t* sDefinition, const wchar_t* sPartOfSpeech,
                             const tsDupFinderOptions& options)
{
    tStrTrim(s);
    if (s.empty())
        return s;
    if (options.bIgnorePunctuationFront)
        for (wchar_t c : kStrip)
        {
            size_t n = 0;
            while (n < s.size() && s[n] == c)
                ++n;
            s.erase(0, n);
        }
    // The two passes of kStrip catch mixed endings: "word:." loses the full stop in the first pass
    // and the colon in the second, leaving "word".
    if (options.bIgnorePunctuationEnd)
        for (wchar_t c : kStrip)
            while (!s.empty() && s.back() == c)
                s.pop_back();
    // Added after stripping, so punctuation inside the companions stays. With both options on,
    // "Bank", "river side" and "n" give "bank|river side(n)"; the lower-casing comes last and
    // covers all three parts.
    if (options.bIncludeDefinitions && sDefinition)
        s += L"|" + Trimmed(sDefinition);
    if (options.bIncludePartOfSpeech && sPartOfSpeech)
        s += L"(" + Trimmed(sPartOfSpeech) + L")";
    if (!options.bCaseSensitive)
        s = tStrToLower(s);
    return s;
}

// ---- the filter ----

tcFilterDuplicates::tcFilterDuplicates(const void* pOwner, uint64_t nSerial) : m_pOwner(pOwner), m_nOwnerSerial(nSerial)
{
    LiveFilters().insert(this);
}

tcFilterDuplicates::~tcFilterDuplicates() { LiveFilters().erase(this); }

const _tGUID& tcFilterDuplicates::GetFilterTypeGUID() const { return g_GUID_tcFilterDuplicates; }

bool tcFilterDuplicates::Pass(tcNode* pNode, std::vector<tsHighlight>*)
{
    // Set membership first: a node that left the set is never looked up.
    if (!pNode || !g_DupEntries.NodeInSet(pNode))
        return false;
    auto it = g_DupEntryStrings.find(pNode);
    if (it == g_DupEntryStrings.end())
        return false;
    // One shared key is enough. If one entry has "bank" and "shore" and another only "bank", both
    // pass by the group of "bank", whose size is 2; the group holds the entry itself, so size 1
    // means no partner.
    for (const std::wstring& s : it->second)
    {
        auto g = g_DupMatchGroups.find(s);
        if (g != g_DupMatchGroups.end() && g->second.size() >= 2)
            return true;
    }
    return false;
}

std::wstring tcFilterDuplicates::GetFilterString() { return L"Duplicates"; }

bool tcFilterDuplicates::RequiresLoadedEntries() { return true; }

// Both values must match: a window at the address of an earlier one but with another serial gets
// its own filter. The owner is only compared, not dereferenced.
tcFilterDuplicates* tFindDuplicatesFilter(const void* pOwner, uint64_t nSerial)
{
    for (tcFilterDuplicates* p : LiveFilters())
        if (p->m_pOwner == pOwner && p->m_nOwnerSerial == nSerial)
            return p;
    return nullptr;
}

// ---- the controller ----

CDupFinderController::CDupFinderController() { vkLog(L"CDupFinderController"); }

CDupFinderController::~CDupFinderController()
{
    vkLog(L"~CDupFinderController");
    DoneDupFinder();
}

void CDupFinderController::DoFind()
{
    tcDebugInfo trace("DoFind");
    vkLog(L"DoFind");
    tcDocument* pDoc = m_pDoc;
    if (!tIsTermDocument(pDoc))
    {
        vkLogVisibleWarning(L"This is seemingly not a terminology document. Require Terminology as DocType, and "
                            L"setting up of special types via 'Customise DTD'.");
        return;
    }
    std::vector<tcAttribute*> aTerms;
    tFindSpecialAttributes(pDoc, SPECIAL_TERM_TERM, aTerms);
    if (aTerms.empty())
    {
        vkLogVisibleWarning(L"DTD special type for term not found, is this a native wqTerm document? If not, you "
                            L"can set up the special types via 'Customise DTD'");
        return;
    }
    tcAttribute* pTerm = aTerms.front();
    // With several term attributes the one in g_pIndexByAttribute wins, otherwise the first found
    // is used.
    for (tcAttribute* p : aTerms)
        if (p == g_pIndexByAttribute)
            pTerm = p;
    tcElement* pTermType = pTerm->GetOwnerElement();
    if (!pTermType)
        return;
    tcAttribute* pDefinition = pTermType->FindAttributeByName(L"Definition");
    if (!pDefinition)
        pDefinition = pTermType->FindAttributeByName(L"definition");
    tcAttribute* pPartOfSpeech = pTermType->FindAttributeByName(L"PartOfSpeech");

    // The checks above return before this point and leave the former result in place. From here on
    // it is gone, so when loading fails the filters already set pass nothing until the next
    // successful run.
    g_DupMatchGroups.clear();
    g_DupEntryStrings.clear();
    g_DupEntries.ClearNodes();
    g_DupEntries.InitNodeList();

    if (tRequestLoadAll() <= 0)
        return;
    const tsDupFinderOptions options = tReadDupFinderOptions();

    std::vector<tcNode*> aNodes;
    // The nodes of one entry come one after another, so the last entry and its iterator suffice to
    // see whether it is already recorded. The iterator stays valid while the map grows.
    tcNode* pLastEntry = nullptr;
    auto itEntry = g_DupEntryStrings.end();
    for (int s = 0; s < pDoc->GetNumSections(); ++s)
    {
        tcNode* pSection = pDoc->GetSection(s);
        if (!pSection)
            continue;
        for (tcNode* pEntry : pSection->GetChildren())
        {
            if (!pEntry)
                continue;
            aNodes.clear();
            pEntry->FindDescendantsOfElementType(pTermType->GetID(), aNodes);
            for (tcNode* pNode : aNodes)
            {
                std::wstring sTerm = pNode->GetAttributeDisplayAsString(pTerm, L",");
                // Companion values are read only when the options use them.
                std::wstring sDefinition, sPartOfSpeech;
                const bool bDefinition = pDefinition && options.bIncludeDefinitions;
                const bool bPartOfSpeech = pPartOfSpeech && options.bIncludePartOfSpeech;
                if (bDefinition)
                    sDefinition = pNode->GetAttributeDisplayAsString(pDefinition, L",");
                if (bPartOfSpeech)
                    sPartOfSpeech = pNode->GetAttributeDisplayAsString(pPartOfSpeech, L",");
                std::wstring sKey =
                    tDupMatchString(std::move(sTerm), bDefinition ? sDefinition.c_str() : nullptr,
                                    bPartOfSpeech ? sPartOfSpeech.c_str() : nullptr, options);
                // An empty key would group all entries without a term as duplicates of each other.
                if (sKey.empty())
                    continue;
                if (pEntry != pLastEntry)
                {
                    g_DupEntries.AddNode(pEntry);
                    // Entries come in document order, which is mostly
                    // address order: the end is the usual place.
                    itEntry = g_DupEntryStrings.emplace_hint(g_DupEntryStrings.end(), pEntry,
                                                             std::set<std::wstring>());
                    pLastEntry = pEntry;
                }
                // An existing group leaves sKey untouched, a new one moves from it; the key is
                // therefore read from the group afterwards, not from sKey.
                auto itGroup = g_DupMatchGroups.try_emplace(std::move(sKey)).first;
                itGroup->second.insert(pEntry);
                itEntry->second.insert(itGroup->first);
            }
        }
    }
    ApplyAsFilter();
    if (GetPanel())
    {
        vkLog(L"Update list");
        UpdateList();
    }
}

void CDupFinderController::ApplyAsFilter()
{
    wxBusyCursor busy;
    vkLog(L"Apply as filter");
    for (tiSectionFace* pSection : CController::GetAllSectionWindows())
    {
        if (!pSection)
            continue;
        // The filter reads the index at every call, so the one a section
        // already holds serves this run too; a second one would only add
        // another "Duplicates" row to its filter list.
        tcFilterDuplicates* pFilter = tFindDuplicatesFilter(tSectionWindowOf(pSection), pSection->GetSerial());
        if (!pFilter)
        {
            pFilter = new tcFilterDuplicates(tSectionWindowOf(pSection), pSection->GetSerial());
            pSection->AddTemporaryUserFilter(pFilter);
        }
        // Called for a reused filter too, because the index behind it has just changed.
        pSection->ApplySpecialFilter(pFilter);
    }
}

// The returned pointer is valid until fCloseDupFinder erases the document's controller, so callers
// should not keep it beyond that.
CDupFinderController* tDupFinderControllerOf(tcDocument* pDoc, bool bCreate)
{
    if (!pDoc)
        return nullptr;
    auto& m = Controllers();
    auto it = m.find(pDoc);
    if (it != m.end())
        return it->second.get();
    if (!bCreate)
        return nullptr;
    auto* p = new CDupFinderController();
    m[pDoc].reset(p);
    return p;
}

void tInstallDupFinderHooks()
{
    tsCommandHooks& hooks = tServiceHooks().Commands;
    // A hook that is already set is kept, so a second call changes nothing.
    if (!hooks.fOpenDupFinder)
        hooks.fOpenDupFinder = [](tcDocument* pDoc) {
            CDupFinderController* p = tDupFinderControllerOf(pDoc, true);
            if (!p)
                return false;
            // Opening again restarts the finder. This also runs on a controller just created, so
            // DoneDupFinder has to accept one that was never initialised.
            p->DoneDupFinder();
            p->InitDupFinder(tFrameParent(), pDoc);
            return true;
        };
    if (!hooks.fCloseDupFinder)
        hooks.fCloseDupFinder = [](tcDocument* pDoc) {
            auto& m = Controllers();
            auto it = m.find(pDoc);
            if (it == m.end())
                return false;
            m.erase(it);
            return true;
        };
}
