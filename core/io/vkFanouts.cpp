/*
 * Queries node trees three ways: it gathers values, finds entries that share a value, and counts
 * child and attribute patterns. They all rest on one recursive pre-order walk, to which
 * tFieldValues adds the turning of a field into strings. FindFanouts chooses the fields to compare
 * and hands them to tCollectFanouts, which hashes the entry's own values and then loads and tests
 * the section's entries in order. The set of listed entries is shared by all passes of one search,
 * so an entry that matches in several fields is appended once.
 */
#include "io/vkFanouts.h"

#include "foundation/vkDebug.h"
#include "io/vkIO.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSchemaEdit.h"
#include "model/vkSpecialType.h"
#include "model/vkTextNode.h"

#include <wx/string.h>

#include <functional>
#include <string>
#include <unordered_set>

namespace
{
// Calls f on every node at and below the root whose element type has the
// ID, in pre-order, without collecting them first.
template <class F> void tVisitOfType(tcNode* pNode, unsigned uElementID, F& f)
{
    // The ID alone is not enough: a node without an element object is passed over, though its
    // children are still visited.
    if (pNode->GetElementTypeID() == uElementID && pNode->GetElement())
        f(pNode);
    // The walk goes on below a match, so elements nested in one of the same type are reported too.
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild)
            tVisitOfType(pChild, uElementID, f);
}
// Takes a temporary lambda but passes it down by reference, so one object with its state serves
// the whole walk.
template <class F> void tForEachOfType(tcNode* pRoot, unsigned uElementID, F&& f) { tVisitOfType(pRoot, uElementID, f); }

// Adds one to the pattern's count. Neighbouring nodes mostly share a
// pattern, so the last one's place is tried before the map is searched.
template <class K>
void tCountPattern(std::map<K, int>& aCounts, const K& pattern, typename std::map<K, int>::iterator& itLast)
{
    // Map iterators survive insertions, so itLast stays usable while the map grows. For the
    // patterns A, A, B the map is searched for the first A and for B, not for the second A. A
    // pattern already in the caller's map keeps its count and is added to.
    if (itLast == aCounts.end() || itLast->first != pattern)
        itLast = aCounts.try_emplace(pattern, 0).first;
    ++itLast->second;
}

// What one TE field of a section reads: an attribute (text attributes
// only in a dictionary) or, with pAttr null, the element's own text.
struct tsValueField
{
    tcElement* pElement;
    tcAttribute* pAttr;
};

// Calls fValue once for each matching node, also with an empty string; callers that don't want
// empty values must drop them.
void tFieldValues(tcNode* pRoot, const tsValueField& field, const std::function<void(std::wstring&&)>& fValue)
{
    if (field.pAttr)
        tForEachOfType(pRoot, field.pElement->GetID(),
                       [&](tcNode* p) { fValue(p->GetAttributeDisplayAsString(field.pAttr, nullptr)); });
    else
        tForEachOfType(pRoot, field.pElement->GetID(), [&](tcNode* p) { fValue(tQueryS(p, L"text()")); });
}

std::vector<tsValueField> tTEFields(tcDocument* pDoc, tcLanguage* pSection)
{
    std::vector<tsValueField> aFields;
    tcDTD* pDTD = pDoc->GetDTD();
    for (const tcAttributeDesc& d : pSection->m_aTEDesc)
    {
        // Descriptors hold bare IDs. One whose element the DTD does not have is skipped, and
        // without a DTD the list comes out empty.
        tcElement* pElement = pDTD ? pDTD->GetElementByID(d.idElement) : nullptr;
        if (!pElement)
            continue;
        // An attribute ID of 0 means the element's own text, which counts as a field only where
        // the element may hold character data.
        if (d.idAttribute != 0)
        {
            if (tcAttribute* pAttr = CheckAttributeExists(pElement, d.idAttribute, ATTR_CDATA))
                aFields.push_back({pElement, pAttr});
        }
        else if (pElement->AllowsPCDATA())
            aFields.push_back({pElement, nullptr});
    }
    return aFields;
}

// Compares the section's entries with the entry's values over the fields
// and appends the matches. False when a load reported cancellation.
bool tCollectFanouts(tcIO* pIO, tcEntry* pEntry, tcLanguage* pSection, const std::vector<tsValueField>& aFields,
                     std::vector<tcEntry*>& aEntries, std::unordered_set<tcEntry*>& setListed)
{
    // The entry's own values, hashed once; empty texts never match.
    std::unordered_set<std::wstring> setMine;
    // The values of all fields go into one set, so a text in the first field also matches the same
    // text in the second field of another entry. A caller that wants fields kept apart must pass
    // them one at a time.
    for (const tsValueField& f : aFields)
        tFieldValues(pEntry, f, [&](std::wstring&& s) {
            if (!s.empty())
                setMine.insert(std::move(s));
        });
    const int nEntries = pSection->GetNumEntries();
    for (int i = 0; i < nEntries; ++i)
    {
        tcEntry* pOther = pSection->GetEntry(i);
        if (!pOther)
            continue;
        if (pIO)
        {
            bool bCancelled = false;
            const bool bLoaded = pIO->LoadEntry(pOther, bCancelled, true);
            // Matches appended before the stop remain in aEntries.
            if (bCancelled)
                return false;
            if (!bLoaded)
                continue;
        }
        // Tested after the load, so the whole section is loaded even when the entry has no values
        // to compare.
        if (pOther == pEntry || setMine.empty() || setListed.count(pOther))
            continue;
        bool bShared = false;
        for (const tsValueField& f : aFields)
        {
            // The walk cannot be broken off, so after the first hit the remaining values are
            // passed over by the short circuit; the break below then spares the other fields.
            tFieldValues(pOther, f, [&](std::wstring&& s) { bShared = bShared || setMine.count(s) != 0; });
            if (bShared)
                break;
        }
        if (bShared)
        {
            aEntries.push_back(pOther);
            setListed.insert(pOther);
        }
    }
    return true;
}
}

void FindAllAttributeValues(tcNode* pRoot, tcElement* pElement, tcAttribute* pAttr, std::vector<wxString>& aValues)
{
    if (!pRoot || !pElement || !pAttr)
        return;
    tFieldValues(pRoot, {pElement, pAttr}, [&](std::wstring&& s) { aValues.emplace_back(s); });
}

void FindAllTEs(tcDocument* pDoc, tcLanguage* pSection, tcEntry* pEntry, std::vector<wxString>& aValues)
{
    tcDebugInfo debug("FindAllTEs");
    if (!pDoc || !pSection || !pEntry)
        return;
    for (const tsValueField& f : tTEFields(pDoc, pSection))
        tFieldValues(pEntry, f, [&](std::wstring&& s) { aValues.emplace_back(s); });
}

bool FindFanouts(tcDocument* pDoc, tcIO* pIO, tcEntry* pEntry, std::vector<tcEntry*>& aEntries)
{
    if (!pDoc || !pEntry)
        return false;
    tcLanguage* pSection = tGetNodeLanguage(pEntry);
    if (!pSection)
        return false;
    // Seeded with what the caller's list already holds, so repeated searches into one list add no
    // entry twice.
    std::unordered_set<tcEntry*> setListed(aEntries.begin(), aEntries.end());
    if (tIsTermDocument(pDoc))
    {
        tcDebugInfo debug("FindFanouts_wqTerm");
        tcSpecialType* pTerms = pDoc->FindSpecial(SPECIAL_TERM_TERM, false);
        if (!pTerms)
            return false;
        // One pass over the section per term field, each loading again, as
        // a field's values are compared only with the same field's.
        for (const tcAttributeDesc& d : pTerms->aDesc)
        {
            tcAttribute* pAttr = CheckElementAndAttributeExist(pDoc->GetDTD(), d.idElement, d.idAttribute);
            if (!pAttr)
                continue;
            const std::vector<tsValueField> aField{{pDoc->GetDTD()->GetElementByID(d.idElement), pAttr}};
            if (!tCollectFanouts(pIO, pEntry, pSection, aField, aEntries, setListed))
                return false;
        }
        // True says that the passes ran through, not that a match was found.
        return true;
    }
    tcDebugInfo debug("FindFanouts_Vantor");
    // In a dictionary all TE fields are compared in one pass, so each entry is loaded once.
    return tCollectFanouts(pIO, pEntry, pSection, tTEFields(pDoc, pSection), aEntries, setListed);
}

void GetChildPatternCounts(tcDocument* pDoc, tcNode* pRoot, tcElement* pElement,
                           std::map<std::vector<tcElement*>, int>& aCounts, bool bIncludeText)
{
    tcDebugInfo debug("GetChildPatternCounts");
    if (!pDoc || !pRoot || !pElement)
        return;
    std::vector<tcElement*> aPattern;
    // No pattern has been counted yet, so the first node always searches the map.
    auto itLast = aCounts.end();
    tForEachOfType(pRoot, pElement->GetID(), [&](tcNode* pNode) {
        aPattern.clear();
        for (tcNode* pChild : pNode->GetChildren())
        {
            // Text is dropped before runs are joined. Children A, text, A give the pattern A
            // without text, but A, null, A with it. A node with no counted children falls under
            // the empty pattern.
            if (!pChild || (!bIncludeText && pChild->GetClassType() == NODE_TEXTNODE))
                continue;
            tcElement* pType = pChild->GetElement();
            if (aPattern.empty() || aPattern.back() != pType)
                aPattern.push_back(pType);
        }
        tCountPattern(aCounts, aPattern, itLast);
    });
}

void GetAttrPatternCounts(tcDocument* pDoc, tcNode* pRoot, tcElement* pElement,
                          std::map<std::vector<tcAttribute*>, int>& aCounts)
{
    tcDebugInfo debug("GetAttrPatternCounts");
    if (!pDoc || !pRoot || !pElement)
        return;
    std::vector<tcAttribute*> aPattern;
    auto itLast = aCounts.end();
    tForEachOfType(pRoot, pElement->GetID(), [&](tcNode* pNode) {
        aPattern.clear();
        // Going through the element's own attribute list gives equal sets the same key: a node
        // with values for c and a, on an element declaring a, b, c, counts under a, c. The map
        // sorts its keys by pointer, so its order means nothing.
        for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
            if (pAttr && tAttributeHasValue(pNode, pAttr, true))
                aPattern.push_back(pAttr);
        }
        tCountPattern(aCounts, aPattern, itLast);
    });
}
