/*
 * Tests the structure of an entry with leaf filters that answer yes or no and, given a highlight
 * vector, also add marks for what matched. The child-count, attribute, list and markup tests walk
 * the subtree with tFilterVisitSubtree, whose callback returns true to go on and false to stop at
 * the first match when there is no vector. The sibling and not-element tests work out the verdict
 * for one node and hand it to tFilterPassNodeOrChildren. The homograph test instead climbs from
 * the node to its entry and section, compares neighbouring headwords and keeps its last position
 * between calls.
 */
#include "filters/vkFilterElement.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkURL.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"

#include <algorithm>
#include <cwchar>

namespace
{
// Whether the node is one of the candidates of a filter bound to an element
// type: by type ID, as the model's descendant queries compare; nodes without
// a type never are.
bool tIsOfType(const tcNode* pNode, const tcElement* pElement)
{
    // The element is tested first, so a text node cannot match through whatever type ID it
    // reports.
    return pNode->GetElement() && pNode->GetElementTypeID() == pElement->GetID();
}

// Marks every node of the subtree that the test accepts; without a vector
// the first match decides.
template <typename F>
bool tMarkNodesWhere(tcNode* pNode, std::vector<tsHighlight>* pHighlights, F&& test)
{
    bool bAny = false;
    tFilterVisitSubtree(pNode, [&](tcNode* p) {
        if (!test(p))
            return true;
        bAny = true;
        // Without a vector one match settles the answer and the walk ends; with one it goes on, so
        // that later matches are marked too.
        if (!pHighlights)
            return false;
        tAddNodeHighlight(*pHighlights, p);
        return true;
    });
    return bAny;
}

// The siblings are read off the parent's list directly: asking a node for
// its previous or next sibling searches the list, which over a section's
// entries would make a section's walk quadratic.
bool tHasNoPrevious(const tcNode* pNode)
{
    const tcNode* pParent = pNode->GetParent();
    // A node without a parent counts as first. The emptiness test also keeps front() from being
    // called on an empty list.
    return !pParent || pParent->GetChildren().empty() || pParent->GetChildren().front() == pNode;
}

// Mirrors tHasNoPrevious; an only child satisfies both, so the first-child and the last-child
// filter both accept it.
bool tHasNoNext(const tcNode* pNode)
{
    const tcNode* pParent = pNode->GetParent();
    return !pParent || pParent->GetChildren().empty() || pParent->GetChildren().back() == pNode;
}

// The headword of a section's child; null for a child that is no entry.
const wchar_t* tLemmaOf(tcNode* pNode)
{
    tcEntry* pEntry = dynamic_cast<tcEntry*>(pNode);
    return pEntry ? pEntry->GetLemmaSign() : nullptr;
}

// A neighbour that is no entry has no headword and therefore compares as different.
bool tLemmaEquals(const std::wstring& sLemma, tcNode* pOther)
{
    const wchar_t* s = tLemmaOf(pOther);
    return s && StrCmpLemmaInexactU(sLemma.c_str(), s) == 0;
}

// Whether one list-bound value holds the item sought.
bool tListValueMatches(tcNode* pNode, tcAttribute* pAttr, const tcAttrList* pList, int32_t nItemID)
{
    // The attribute type decides how the value is compared: text and numbers are looked up in the
    // list by their text, while list attributes already hold item IDs. A type without a case here
    // never matches.
    switch (pAttr->GetType())
    {
    case ATTR_CDATA:
        return static_cast<int32_t>(pList->FindByText(pNode->GetAttributeS(pAttr))) == nItemID;
    case ATTR_NDATA:
    {
        // The list is searched by text, so the number is written out first: 42 is looked up as
        // "42". Sixteen characters hold the longest 32-bit value, -2147483648, which needs 11 and
        // a terminator.
        wchar_t aNumber[16];
        std::swprintf(aNumber, sizeof aNumber / sizeof aNumber[0], L"%d", pNode->GetAttributeI(pAttr));
        return static_cast<int32_t>(pList->FindByText(aNumber)) == nItemID;
    }
    case ATTR_LIST:
    {
        const unsigned uID = pNode->GetAttributeListID(pAttr);
        // Item 0 asks for any item, so it accepts every ID except 0, which counts as nothing
        // selected.
        return nItemID != 0 ? uID == static_cast<unsigned>(nItemID) : uID != 0;
    }
    case ATTR_LISTN:
    case ATTR_LISTNS:
    {
        const std::vector<unsigned>* pIDs = pNode->GetAttributeListN(pAttr);
        // A missing ID vector is no match, even when any item would do. With the IDs 3 and 7
        // stored, item 7 matches, item 5 does not, and item 0 matches because the vector is not
        // empty.
        if (!pIDs)
            return false;
        if (nItemID == 0)
            return !pIDs->empty();
        return std::find(pIDs->begin(), pIDs->end(), static_cast<unsigned>(nItemID)) != pIDs->end();
    }
    default:
        return false;
    }
}
} // namespace

// ---- tcFilterElementChild ----

const _tGUID& tcFilterElementChild::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterElementChild;
}

// The node's own count stands on the left: with m_nCompare 1 and m_nCount 2, a node with 3
// children gives 3 >= 2 and passes.
bool tcFilterElementChild::CheckCount(int nCount)
{
    switch (m_nCompare)
    {
    case -2: return nCount < m_nCount;
    case -1: return nCount <= m_nCount;
    case 0: return nCount == m_nCount;
    case 1: return nCount >= m_nCount;
    case 2: return nCount > m_nCount;
    default: return false;
    }
}

bool tcFilterElementChild::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    // Read once before the walk. The 0 is a filler that is not used, since both uses of the ID
    // below depend on m_pChildElement being set.
    const unsigned uChildID = m_pChildElement ? m_pChildElement->GetID() : 0;
    auto matches = [&](tcNode* p) {
        // Without a parent type any node that has an element is examined, which still leaves out
        // text nodes.
        if (m_pParentElement ? !tIsOfType(p, m_pParentElement) : !p->GetElement())
            return false;
        // A negative count asks only whether such a child exists, so m_nCompare plays no part. The
        // text class is tested before the child type, so m_pChildElement has no effect on it.
        if (m_nCount < 0)
        {
            if (m_nChildClass == NODE_TEXTNODE)
                return p->HaveChildrenOfClassKind(NODE_TEXTNODE);
            if (m_nChildClass == 0)
                return m_pChildElement ? p->HaveChildrenOfElementType(uChildID) : p->GetNumChildren() > 0;
            return false;
        }
        // Zero is a real count here: m_nCount 0 with m_nCompare 0 finds the nodes that have no
        // such child, which the existence test above cannot express.
        int nCount = 0;
        if (m_nChildClass == NODE_TEXTNODE)
            nCount = p->GetNumChildrenOfClassKind(NODE_TEXTNODE);
        else if (m_nChildClass == 0)
            nCount = m_pChildElement ? p->GetNumChildrenOfElementType(uChildID) : static_cast<int>(p->GetNumChildren());
        else
            return false;
        return CheckCount(nCount);
    };
    return tMarkNodesWhere(pNode, pHighlights, matches);
}

std::wstring tcFilterElementChild::GetFilterString()
{
    std::wstring s = m_pParentElement ? tNameOf(m_pParentElement) : L"(Node)";
    s += L"->";
    if (m_pChildElement)
        s += tNameOf(m_pChildElement);
    else if (m_nChildClass == NODE_TEXTNODE)
        s += g_LocEngine.FindTranslation("TEXTNODE");
    else
        s += L"*";
    if (m_nCount >= 0)
    {
        static const wchar_t* const aSigns[] = {L"<", L"<=", L"=", L">=", L">"};
        // Adding 2 turns the comparison into an index: -1 gives aSigns[1], so with m_nCount 3 the
        // text ends in " [<=3]". The range test keeps other values from reading outside the array.
        const wchar_t* sSign = (m_nCompare >= -2 && m_nCompare <= 2) ? aSigns[m_nCompare + 2] : L">";
        s += tStrFormat(L" [%s%d]", sSign, static_cast<int>(m_nCount));
    }
    return s;
}

// ---- tcFilterElement ----

const _tGUID& tcFilterElement::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterElement;
}

std::wstring tcFilterElement::GetFilterString()
{
    return tNameOf(m_pElement);
}

// Compares the element pointers themselves, not the type IDs as tIsOfType does.
bool tcFilterElement::NodeMatch(tcNode* pNode)
{
    // Without a type set, text nodes (which have none) must not match.
    return m_pElement && pNode->GetElement() == m_pElement;
}

// ---- tcFilterNotElement ----

bool tcFilterNotElement::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    // The last argument is the verdict for pNode alone; the helper receives the filter as well, to
    // apply it below the node. A node without an element and an unset m_pElement both give false.
    return tFilterPassNodeOrChildren(this, pNode, pHighlights,
                                     pNode->GetElement() && m_pElement && pNode->GetElement() != m_pElement);
}

std::wstring tcFilterNotElement::GetFilterString()
{
    return L"Not:" + std::wstring(tNameOf(m_pElement));
}

// ---- tcFilterFirstChild, tcFilterLastChild ----

bool tcFilterFirstChild::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    return tFilterPassNodeOrChildren(this, pNode, pHighlights, tHasNoPrevious(pNode));
}

std::wstring tcFilterFirstChild::GetFilterString()
{
    return L"IsFirstChildNode";
}

bool tcFilterLastChild::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    return tFilterPassNodeOrChildren(this, pNode, pHighlights, tHasNoNext(pNode));
}

std::wstring tcFilterLastChild::GetFilterString()
{
    return L"IsLastChildNode";
}

// ---- tcFilterHomographs ----

const _tGUID& tcFilterHomographs::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterHomographs;
}

// Works on the entry that contains pNode, so a node deep inside an entry gets the same answer as
// the entry itself.
bool tcFilterHomographs::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    tcNode* pEntryNode = tGetNodeEntry(pNode);
    tcEntry* pEntry = dynamic_cast<tcEntry*>(pEntryNode);
    if (!pEntry)
        return false;
    const std::wstring sLemma = pEntry->GetLemmaSign();
    // Without this test, two neighbouring entries with no headword could count as homographs.
    if (sLemma.empty())
        return false;
    tcNode* pSection = tGetNodeSection(pEntry);
    if (!pSection)
        return false;

    // The section's list is walked in order by the entry list: try the place
    // after the last entry before searching.
    const tcNodeChildren aEntries = pSection->GetChildren();
    // The list size means "not found yet", since no valid index can equal it.
    size_t i = aEntries.size();
    if (pSection == m_pLastSection)
    {
        // The remembered index is only a hint: it is checked against the size and the entry found
        // there is compared, so a section that has changed costs a search, not a wrong position.
        // After index 4, index 5 is tried first and then 4, for a second test of the same entry.
        if (m_uLastIndex + 1 < aEntries.size() && aEntries[m_uLastIndex + 1] == pEntry)
            i = m_uLastIndex + 1;
        else if (m_uLastIndex < aEntries.size() && aEntries[m_uLastIndex] == pEntry)
            i = m_uLastIndex;
    }
    if (i == aEntries.size())
    {
        const int n = pSection->FindIndex(pEntry);
        if (n < 0)
            return false;
        i = static_cast<size_t>(n);
    }
    // Stored before the headwords are compared, so that an entry that fails still moves the hint
    // on for the next call.
    m_pLastSection = pSection;
    m_uLastIndex = i;

    // The bounds tests leave the first and the last entry with one neighbour each. Only direct
    // neighbours count: for the distinct headwords A and B in the order A, B, A, no entry passes.
    const bool bMatch = (i > 0 && tLemmaEquals(sLemma, aEntries[i - 1])) ||
                        (i + 1 < aEntries.size() && tLemmaEquals(sLemma, aEntries[i + 1]));
    if (!bMatch)
        return false;
    if (pHighlights)
    {
        // If the entry's element type lacks the headword attribute, the whole entry is marked
        // instead, so a match still leaves a mark.
        tcAttribute* pLemmaAttr =
            pEntry->GetElement() ? pEntry->GetElement()->FindAttributeByID(tcEntry::ATTRID_LEMMASIGN) : nullptr;
        if (pLemmaAttr)
            tAddAttributeHighlight(*pHighlights, pEntry, pLemmaAttr);
        else
            tAddNodeHighlight(*pHighlights, pEntry);
    }
    return true;
}

std::wstring tcFilterHomographs::GetFilterString()
{
    return g_LocEngine.FindTranslation("FILTER_HOMOGRAPHS");
}

// ---- tcFilterMarkup ----

const _tGUID& tcFilterMarkup::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterMarkup;
}

bool tcFilterMarkup::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    bool bAny = false;
    tFilterVisitSubtree(pNode, [&](tcNode* p) {
        tcElement* pElement = p->GetElement();
        if (!pElement)
            return true;
        for (unsigned j = 0; j < pElement->GetNumAttributes(); ++j)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(j));
            if (!pAttr || pAttr->GetType() != ATTR_CDATA)
                continue;
            // "%" leads every inline markup code.
            if (!std::wcschr(p->GetAttributePStrValue(pAttr), L'%'))
                continue;
            bAny = true;
            // Returning from the callback ends the attribute loop and the walk together. With a
            // vector the loop continues, and one node can get a mark for each attribute that holds
            // a "%".
            if (!pHighlights)
                return false;
            tAddAttributeHighlight(*pHighlights, p, pAttr);
        }
        return true;
    });
    return bAny;
}

std::wstring tcFilterMarkup::GetFilterString()
{
    return g_LocEngine.FindTranslation("FILTER_MARKUP");
}

// ---- tcFilterAttribute ----

const _tGUID& tcFilterAttribute::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterAttribute;
}

bool tcFilterAttribute::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!m_pElement)
        return false;
    bool bAny = false;
    tFilterVisitSubtree(pNode, [&](tcNode* p) {
        // A node is skipped when "has a value" equals m_bEmpty. With m_bEmpty false, a filled
        // attribute compares true with false and matches; with m_bEmpty true, an empty one
        // compares false with true and matches.
        if (!tIsOfType(p, m_pElement) || tAttributeHasValue(p, m_pAttribute, false) == m_bEmpty)
            return true;
        bAny = true;
        if (!pHighlights)
            return false;
        tAddAttributeHighlight(*pHighlights, p, m_pAttribute);
        return true;
    });
    return bAny;
}

std::wstring tcFilterAttribute::GetFilterString()
{
    std::wstring s = m_bEmpty ? L"IsEmpty( " : L"";
    s += tNameOf(m_pElement);
    s += L"::";
    s += tNameOf(m_pAttribute);
    if (m_bEmpty)
        s += L" )";
    return s;
}

// ---- tcFilterList ----

const _tGUID& tcFilterList::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterList;
}

bool tcFilterList::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    // Without a list every attribute that has none would count as bound.
    if (!m_pList)
        return false;
    bool bAny = false;
    tFilterVisitSubtree(pNode, [&](tcNode* p) {
        const int nClass = p->GetClassType();
        tcElement* pElement = p->GetElement();
        // Returning true skips just this node; the walk still reaches the nodes after it.
        if (nClass == NODE_TEXTNODE || nClass == NODE_ERROR || nClass == NODE_CDATA || !pElement)
            return true;
        for (unsigned j = 0; j < pElement->GetNumAttributes(); ++j)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(j));
            // The binding is tested before the value, so tListValueMatches sees only attributes
            // that belong to m_pList.
            if (!pAttr || pAttr->GetList() != m_pList || !tListValueMatches(p, pAttr, m_pList, m_nItemID))
                continue;
            bAny = true;
            if (!pHighlights)
                return false;
            tAddAttributeHighlight(*pHighlights, p, pAttr);
        }
        return true;
    });
    return bAny;
}

std::wstring tcFilterList::GetFilterString()
{
    if (!m_pList)
        return L"";
    if (m_nItemID != 0)
    {
        // An item that is no longer in the list shows the list instead.
        if (const wchar_t* s = m_pList->GetTextFromID(m_nItemID))
            return s;
    }
    const wchar_t* sName = m_pList->GetName();
    // A std::wstring must not be built from a null pointer, hence the empty text for a list
    // without a name.
    return sName ? sName : L"";
}

// ---- tRegFindFirst ----

int tRegFindFirst(const std::wstring& sText, const std::wstring& sPattern, int& nLength)
{
    const std::vector<tcMatch> aMatches = tRegSearch(sText, sPattern, true);
    // The emptiness test has to come first, because front() needs an element. nLength is written
    // only once a match is certain.
    if (aMatches.empty() || !aMatches.front().Matched())
        return -1;
    nLength = aMatches.front().GetLen();
    return aMatches.front().GetPos();
}
