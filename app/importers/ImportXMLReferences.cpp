/*
 * Turns the reference records of a file into cross-references of the document, in two steps. While
 * tags arrive, StartReferenceRecord only notes what they name in the last entry of m_aReflist, so
 * a target may stand later in the file than the reference to it. ResolveCrossReferences then walks
 * these notes and finds the targets, by text and position in ResolveReferenceGroup or by file ID
 * through tcNodeIDMap in ResolveReferenceByID. What cannot be found becomes a load error and the
 * rest is still added. The notes and the map's node pointers are dropped at the end, so the
 * resolving has to come after the entries are in place.
 */
#include "importers/ImportXMLParts.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkFormat.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProperties.h"
#include "foundation/vkStrSplit.h"
#include "model/vkIDAssigner.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDefaultSchemas.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "io/vkIORegistry.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkReference.h"
#include "model/vkSchemaEdit.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"
#include "settings/vkOptions.h"
#include "scripting/vkInterfaces.h"

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/filename.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <limits>
#include <cmath>
#include <cwchar>
#include <cwctype>

using namespace xmlimport;

// ---------------------------------------------------------------------------
// Cross-references

void CXMLImporter::StartReferenceRecord(const std::wstring& sName, const tcXMLAttributes& attrs)
{
    // With no container noted, the record has nowhere to go and is dropped without a load error.
    if (m_aReflist.empty())
        return;
    const tsTagAttributes a(attrs);
    SPendingReferences& refs = m_aReflist.back();
    if (sName == L"reftypegroup" || sName == L"reflemma")
    {
        // The lookups below are dereferenced without a test, which holds because this check has
        // already found reftype, or lemmaid and type, in the tag.
        if (const wchar_t* sMissing = MissingRequiredAttribute(sName, a, m_sIDAttributeName))
            return AddLoadError(sMissing);
        SPendingRefItem item;
        // A reftypegroup leaves nID alone. The value -1 is what tells it from a reflemma, both in
        // the test for the targets below and in ResolveCrossReferences.
        if (sName == L"reftypegroup")
            item.sType = *a.Find(L"reftype");
        else
        {
            item.nID = ReadNumber(*a.Find(L"lemmaid"));
            item.sType = *a.Find(L"type");
        }
        refs.lemmalist.push_back(std::move(item));
        return;
    }
    // "reference" and "refsense" belong to the last group of their own kind.
    const bool bReference = sName == L"reference";
    // The last item must be of the matching kind. After a reflemma with ID 12, a reference
    // compares false with true and is refused, while a refsense compares false with false and
    // passes.
    if (refs.lemmalist.empty() || (refs.lemmalist.back().nID == -1) != bReference)
    {
        AddLoadError(bReference ? L"reference with no reftypegroup specified, not added."
                                : L"refsense with no reflemma specified, not added.");
        return;
    }
    if (const wchar_t* sMissing = MissingRequiredAttribute(sName, a, m_sIDAttributeName))
        return AddLoadError(sMissing);
    SPendingRefTarget target;
    if (bReference)
    {
        target.sTarget = *a.Find(L"target");
        if (const std::wstring* ph = a.Find(L"homonym"))
            target.nHomonym = ReadNumber(*ph);
        if (const std::wstring* ps = a.Find(L"senses"))
            target.sSenses = *ps;
        // The section being read now is stored with the target, since the current one will have
        // moved on by the time the text is looked up in it.
        target.pLanguage = m_pCurrentlanguage;
    }
    else
        target.nID = ReadNumber(*a.Find(L"senseid"));
    refs.lemmalist.back().aTargets.push_back(std::move(target));
}

// Sorts the records at the first lookup, then searches them by halves. The upper bound lies one
// past the last equal record, so one step back gives the latest: with file IDs 3, 7, 7 a search
// for 7 steps back to the second 7, and one for 5 steps back to 3, which does not match and gives
// null. The result points into m_a and is good only until that vector changes.
const tcNodeIDMap::tsRecord* tcNodeIDMap::Find(int32_t nFileID)
{
    const auto fLess = [](const tsRecord& a, const tsRecord& b) { return a.nFileID < b.nFileID; };
    if (!m_bSorted)
    {
        // Stable, so that of two records of one file ID the later counts.
        std::stable_sort(m_a.begin(), m_a.end(), fLess);
        m_bSorted = true;
    }
    auto it = std::upper_bound(m_a.begin(), m_a.end(), tsRecord{nFileID, 0, nullptr}, fLess);
    return it == m_a.begin() || (it - 1)->nFileID != nFileID ? nullptr : &*(it - 1);
}

// The numbers stay, so Find still answers with a record's nID afterwards, but its pNode is null.
void tcNodeIDMap::ForgetNodes()
{
    for (tsRecord& r : m_a)
        r.pNode = nullptr;
}

// Leaves m_aReflist empty, so a second call would add nothing. Its last step makes further lookups
// by ID come back without a node.
void CXMLImporter::ResolveCrossReferences()
{
    tcDebugInfo di("xCR");
    for (SPendingReferences& refs : m_aReflist)
    {
        if (!refs.pReferences)
            continue;
        for (SPendingRefItem& item : refs.lemmalist)
        {
            if (item.nID == -1)
                ResolveReferenceGroup(refs, item);
            else
                ResolveReferenceByID(refs, item);
        }
    }
    // Clearing alone would keep the vector's memory, so the release is asked for separately.
    m_aReflist.clear();
    m_aReflist.shrink_to_fit();
    m_mapNodeIDs.ForgetNodes();
}

// Settles the type number first, since without one the whole group is dropped with a single load
// error. Each target is then found by its text, and its senses by their position under the entry.
void CXMLImporter::ResolveReferenceGroup(SPendingReferences& refs, SPendingRefItem& item)
{
    tcDebugInfo di("xCRFT");
    tcDTD* pDTD = m_pDoc->GetDTD();
    // The writer names a group by the singular label of one reference, the
    // plural label of several, the type's name where no label set was
    // chosen, and gives a reference without a type an empty name.
    int nType = item.sType.empty() ? 0 : -1;
    // All label sets are searched for a singular label before any plural one counts, so a singular
    // match in the last set wins over a plural match in the first. An empty type name has already
    // given 0 and skips the search.
    for (int nForm = 0; nForm < 2 && nType == -1; ++nForm)
        for (unsigned s = 0; s < pDTD->GetNumRefLabelSets() && nType == -1; ++s)
        {
            tcRefLabelSet* pSet = pDTD->GetRefLabelSet(static_cast<int>(s));
            if (!pSet)
                continue;
            for (unsigned i = 0; i < pSet->GetNumLabels(); ++i)
            {
                const int nID = pSet->GetLabelTypeIDByIndex(i);
                const wchar_t* sLabel = nForm == 0 ? pSet->GetLabelS(nID) : pSet->GetLabelP(nID);
                if (sLabel && item.sType == sLabel)
                {
                    nType = nID;
                    break;
                }
            }
        }
    if (nType == -1)
        if (tcRefType* pRefType = pDTD->GetCrossRefTypeByName(item.sType.c_str()))
            nType = pRefType->GetID();
    if (nType == -1)
    {
        AddLoadError(tStrFormat(L"Unable to create cross reference invalid type provided [%s]", item.sType.c_str()));
        return;
    }
    for (SPendingRefTarget& t : item.aTargets)
    {
        tcEntry* pTarget = nullptr;
        if (t.pLanguage)
        {
            // Without a homonym number (-1) the first entry found is taken. With number 2, entries
            // whose attribute 6, the homonym number, holds something else are passed over.
            const std::vector<tcEntry*> a = t.pLanguage->FindEntries(t.sTarget.c_str());
            for (tcEntry* p : a)
                if (t.nHomonym == -1 || p->GetAttributeIByID(6) == t.nHomonym)
                {
                    pTarget = p;
                    break;
                }
        }
        if (pTarget)
            refs.pReferences->AddRefEntry(pTarget->GetID(), static_cast<unsigned>(nType));
        else if (t.nHomonym != -1)
            AddLoadError(tStrFormat(L"Unable to create cross reference to lemma #%s with homonym number #%d , as no such "
                                L"lemma exists.",
                                t.sTarget.c_str(), t.nHomonym));
        else
            AddLoadError(
                tStrFormat(L"Unable to create cross reference to lemma #%s , as no such lemma exists.", t.sTarget.c_str()));
        // Senses are gone through even when the entry was not found, so each range reports its own
        // load error with entry ID 0.
        if (t.sSenses.empty())
            continue;
        const unsigned nEntryID = pTarget ? pTarget->GetID() : 0;
        for (std::wstring sToken : Split(t.sSenses, L','))
        {
            if (sToken.find_first_not_of(L" :0123456789-") != std::wstring::npos && !m_bUnhandledSenseWarning)
            {
                vkLogVisibleWarning(L"Possibly unhandled sensereference string (%s). You should ideally try use node "
                                    L"IDs to resolve sensereferences more reliably on import.",
                                    sToken.c_str());
                m_bUnhandledSenseWarning = true;
            }
            // Drops what stands before the colon: "2:3-5" becomes "3-5", which is then read as the
            // range 3 to 5. A token without a dash is a range of one.
            const size_t nColon = sToken.find(L':', 1);
            if (sToken.size() > 1 && nColon != std::wstring::npos)
                sToken = sToken.substr(nColon + 1);
            int nFirst, nLast;
            const size_t nDash = sToken.find(L'-');
            if (nDash != std::wstring::npos)
            {
                nFirst = ReadNumber(sToken.substr(0, nDash));
                nLast = ReadNumber(sToken.substr(nDash + 1));
            }
            else
                nFirst = nLast = ReadNumber(sToken);
            // Keeps the range ascending and starting at 1 or higher: "0" becomes 1 to 1, and "5-2"
            // becomes 5 to 5.
            if (nFirst < 1)
                nFirst = 1;
            if (nLast < nFirst)
                nLast = nFirst;
            // The first sense below the entry fixes the level: numbers count the senses beside it
            // under the same parent, not those nested deeper.
            tcNode* pFirstSense = pTarget ? pTarget->GetNthDescendantOfElementType(5, 0) : nullptr;
            if (!pFirstSense || !pFirstSense->GetParent())
            {
                AddLoadError(tStrFormat(L"Unable to create cross reference to sense range %d-%d of entry id %d. No such "
                                    L"sense exists...",
                                    nFirst, nLast, static_cast<int>(nEntryID)));
                continue;
            }
            tcNode* pSenseParent = pFirstSense->GetParent();
            const int nCount = pSenseParent->GetNumChildrenOfElementType(5);
            // File numbers start at 1 and child positions at 0. With three senses the range 2-9
            // adds 2 and 3, reports 4 and ends there, so a huge upper number costs one error and
            // not millions.
            for (int n = nFirst; n <= nLast; ++n)
            {
                tcNode* pSense = n <= nCount ? pSenseParent->GetNthChildOfElementType(5, n - 1) : nullptr;
                if (pSense)
                    refs.pReferences->AddRefSense(nEntryID, pSense->GetID(), static_cast<unsigned>(nType));
                else
                {
                    AddLoadError(tStrFormat(L"Unable to create cross reference to sense number #%d of entry id %d. No "
                                        L"such sense exists...",
                                        n, static_cast<int>(nEntryID)));
                    // Every further number is beyond the last sense too.
                    if (n > nCount)
                        break;
                }
            }
        }
    }
}

// Here the type is a number already and both entry and senses are named by file ID, so neither
// labels nor texts are searched.
void CXMLImporter::ResolveReferenceByID(SPendingReferences& refs, SPendingRefItem& item)
{
    tcDebugInfo di("xCRID");
    const unsigned nType = static_cast<unsigned>(ReadNumber(item.sType));
    const tcNodeIDMap::tsRecord* pRecord = m_mapNodeIDs.Find(item.nID);
    // The node's own ID: a node may be renumbered after its record.
    const unsigned nEntryID = pRecord ? (pRecord->pNode ? pRecord->pNode->GetID() : pRecord->nID) : 0;
    // A nonzero nEntryID implies a record, which is why pRecord may be dereferenced after that
    // test.
    tcNode* pEntry = nEntryID && m_pDictionary ? pRecord->pNode : nullptr;
    if (!pEntry || !pEntry->IsKindOfClass(NODE_ENTRY))
    {
        AddLoadError(tStrFormat(L"Unable to create cross reference to lemma #%d , as no such lemma exists.",
                            static_cast<int>(nEntryID)));
        return;
    }
    // The entry is linked before its senses are looked at, so a sense that fails below leaves the
    // entry's own reference standing.
    refs.pReferences->AddRefEntry(nEntryID, nType);
    for (const SPendingRefTarget& t : item.aTargets)
    {
        const tcNodeIDMap::tsRecord* pSenseRecord = m_mapNodeIDs.Find(t.nID);
        const unsigned nSenseID =
            pSenseRecord ? (pSenseRecord->pNode ? pSenseRecord->pNode->GetID() : pSenseRecord->nID) : 0;
        tcNode* pSense = nSenseID ? pSenseRecord->pNode : nullptr;
        // A sense is stored together with its entry's ID, so one that lies under another entry
        // counts as not found.
        if (pSense && !pSense->IsDescendantOf(pEntry))
            pSense = nullptr;
        if (!pSense)
            AddLoadError(tStrFormat(L"Unable to create cross-reference to sense Id #%d of entry #%d, as no such sense "
                                L"exists under this entry.",
                                static_cast<int>(nSenseID), static_cast<int>(nEntryID)));
        else if (IsSenseNode(pSense, nullptr))
            refs.pReferences->AddRefSense(nEntryID, nSenseID, nType);
        else
            AddLoadError(tStrFormat(L"Unable to create cross-reference to sense #%d of entry #%d, The entry has a child of "
                                L"this ID, but it is not of type 'sense'.",
                                static_cast<int>(nSenseID), static_cast<int>(nEntryID)));
    }
}
