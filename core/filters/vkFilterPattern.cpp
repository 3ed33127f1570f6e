/*
 * Decides whether a tree holds a node of a given shape and, when a highlight vector is passed,
 * marks what matched. The Pass methods that compare elements or attributes work out a result for
 * the node itself, bOwn, and hand it to tOwnThenChildren, which asks the same filter about the
 * children. Without a vector the walk ends at the first hit; with one it covers the whole subtree,
 * so that every mark is collected. Pass changes no field of its filter, so the pattern fields must
 * be filled in before the call. A filter whose element is null matches nothing here, except in the
 * two sibling patterns, which have no such field.
 */
#include "filters/vkFilterPattern.h"

#include "filters/vkFilterNode.h"
#include "foundation/vkHelpers.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"

namespace
{
// A pattern member: its name, or "[text]" for a node without element.
std::wstring tPatternName(const tcElement* pElement)
{
    return pElement ? std::wstring(tNameOf(pElement)) : std::wstring(L"[text]");
}

// Serves both the sets and the sequence. A set of pointers is walked in address order, so the same
// pattern may list its names in another order in another run of the program; the text is no stable
// key.
template <typename C>
std::wstring tJoinPattern(const C& members)
{
    std::wstring s;
    bool bFirst = true;
    for (const tcElement* p : members)
    {
        if (!bFirst)
            s += L",";
        s += tPatternName(p);
        bFirst = false;
    }
    return s;
}

// The elements of the node's direct children, each once; a child without
// element gives null. The empty places a loader may leave are skipped.
std::set<tcElement*> tChildElementSet(const tcNode* pNode)
{
    std::set<tcElement*> aSet;
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild)
            aSet.insert(pChild->GetElement());
    return aSet;
}

// After the node's own test: the children are asked in turn.
bool tOwnThenChildren(tcFilter* pFilter, tcNode* pNode, std::vector<tsHighlight>* pHighlights, bool bOwn)
{
    // With no marks to collect, one hit settles the answer and the subtree is not walked.
    if (bOwn && !pHighlights)
        return true;
    // The call stands before bOwn on purpose: the other way round, a node that matched would cut
    // the walk short and the marks below it would be missing.
    return tFilterPassChildren(pFilter, pNode, pHighlights) || bOwn;
}

// The descriptor of a child in the adjacency test; a null child is no node.
tcNodeTypeDescriptor tDescriptorOf(const tcNode* pChild)
{
    // An element child is described by its element alone, a child without element by its class
    // type, so text and an error node stay distinct here, unlike in the set patterns, where both
    // are null.
    tcNodeTypeDescriptor d;
    if (!pChild)
        d.m_nType = -1;
    else if (tcElement* pElement = pChild->GetElement())
        d.m_pElement = pElement;
    else
        d.m_nType = pChild->GetClassType();
    return d;
}
} // namespace

// ---- tcFilterChildPattern ----

const _tGUID& tcFilterChildPattern::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterChildPattern;
}

bool tcFilterChildPattern::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    bool bOwn = false;
    // The second test matters: nodes without element return null too, so a filter with no element
    // set would otherwise match each text node.
    if (pNode->GetElement() == m_pElement && m_pElement)
    {
        // Order and repetition are lost here: children a, b, a give {a, b}, which equals the exact
        // pattern {a, b} and includes the subset pattern {a}.
        const std::set<tcElement*> aChildren = tChildElementSet(pNode);
        if (m_bSubset)
        {
            // An empty pattern stays true in subset mode and so takes every node of the element;
            // in exact mode it takes only those without children.
            bOwn = true;
            for (tcElement* p : m_ChildElements)
                if (!aChildren.count(p))
                {
                    bOwn = false;
                    break;
                }
        }
        else
            bOwn = aChildren == m_ChildElements;
        if (bOwn)
            tMarkNode(pHighlights, pNode);
    }
    return tOwnThenChildren(this, pNode, pHighlights, bOwn);
}

std::wstring tcFilterChildPattern::GetFilterString()
{
    std::wstring s = L"OccurringChildren:";
    if (m_pElement)
        s += tNameOf(m_pElement);
    s += L"->{" + tJoinPattern(m_ChildElements) + L"}";
    s += m_bSubset ? L"[subset]" : L"[exact]";
    return s;
}

// ---- tcFilterChildPatternMulti ----

const _tGUID& tcFilterChildPatternMulti::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterChildPatternMulti;
}

bool tcFilterChildPatternMulti::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    bool bOwn = false;
    if (pNode->GetElement() == m_pElement && m_pElement)
    {
        // Compared run by run as the children are read, without building
        // the reduced sequence.
        size_t uRun = 0;
        // Example: for the sequence (a, b, a), children a, a, b, a raise uRun to 1, skip the
        // repeat, then raise it to 2 and 3, which is the full length. Children a, b stop at 2 and
        // fail the length test below.
        bool bFits = true;
        // Needed because null is a real value for pLast: without it a leading text child would
        // look like a repeat of the initial null and be skipped.
        bool bStarted = false;
        tcElement* pLast = nullptr;
        for (tcNode* pChild : pNode->GetChildren())
        {
            // An empty place does not end a run: a, empty, a is still one run of a.
            if (!pChild)
                continue;
            tcElement* pElement = pChild->GetElement();
            if (bStarted && pElement == pLast)
                continue;
            // The length test must come first, as it guards the index. Since repeats never get
            // here, the sequence must itself be free of equal neighbours to match.
            if (uRun >= m_apChildSequence.size() || m_apChildSequence[uRun] != pElement)
            {
                bFits = false;
                break;
            }
            ++uRun;
            bStarted = true;
            pLast = pElement;
        }
        // The length test rejects children that end too early. An empty sequence matches a node
        // without children.
        bOwn = bFits && uRun == m_apChildSequence.size();
        if (bOwn)
            tMarkNode(pHighlights, pNode);
    }
    return tOwnThenChildren(this, pNode, pHighlights, bOwn);
}

std::wstring tcFilterChildPatternMulti::GetFilterString()
{
    std::wstring s = L"ChildPatternMulti:";
    if (m_pElement)
        s += tNameOf(m_pElement);
    return s + L"->(" + tJoinPattern(m_apChildSequence) + L")";
}

// ---- tcFilterAttrPattern ----

const _tGUID& tcFilterAttrPattern::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterAttrPattern;
}

bool tcFilterAttrPattern::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    bool bOwn = false;
    if (m_pElement && pNode->GetElement() == m_pElement)
    {
        std::set<tcAttribute*> aWithValue;
        for (unsigned i = 0; i < m_pElement->GetNumAttributes(); ++i)
        {
            tcAttribute* pAttr = m_pElement->GetAttribute(static_cast<int>(i));
            if (pAttr && tAttributeHasValue(pNode, pAttr, true))
                aWithValue.insert(pAttr);
        }
        // Equality works both ways: a listed attribute without value fails the node, and so does a
        // value in an attribute not listed. An empty set takes the nodes where no attribute has a
        // value.
        bOwn = aWithValue == m_Attributes;
    }
    return tOwnThenChildren(this, pNode, pHighlights, bOwn);
}

std::wstring tcFilterAttrPattern::GetFilterString()
{
    std::wstring s = L"AttrPattern: ";
    if (m_pElement)
        s += tNameOf(m_pElement);
    s += L"::";
    bool bFirst = true;
    for (const tcAttribute* p : m_Attributes)
    {
        if (!bFirst)
            s += L",";
        s += tNameOf(p);
        bFirst = false;
    }
    return s;
}

// ---- tcFilterSiblingPattern ----

const _tGUID& tcFilterSiblingPattern::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterSiblingPattern;
}

bool tcFilterSiblingPattern::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    // Starts true so that an empty set needs no look at the children; text nodes and childless
    // nodes then match as well.
    bool bOwn = true;
    if (!m_SiblingElements.empty())
    {
        const std::set<tcElement*> aChildren = tChildElementSet(pNode);
        for (tcElement* p : m_SiblingElements)
            if (!aChildren.count(p))
            {
                bOwn = false;
                break;
            }
    }
    if (bOwn)
        tMarkNode(pHighlights, pNode);
    return tOwnThenChildren(this, pNode, pHighlights, bOwn);
}

std::wstring tcFilterSiblingPattern::GetFilterString()
{
    return L"SiblingPattern{" + tJoinPattern(m_SiblingElements) + L"}";
}

// ---- tcFilterSiblingPatternAdjacent ----

const _tGUID& tcFilterSiblingPatternAdjacent::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterSiblingPatternAdjacent;
}

bool tcFilterSiblingPatternAdjacent::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    // Leaving early on a childless node loses nothing, since there is no pair to test and no child
    // to ask.
    if (!pNode || m_aDescriptors.size() != 2 || pNode->GetNumChildren() == 0)
        return false;
    const tcNodeChildren aChildren = pNode->GetChildren();
    bool bOwn = false;
    // The first child is compared with "no node" before it, which is how a pattern can ask for a
    // first child.
    tcNodeTypeDescriptor prev = tDescriptorOf(nullptr);
    // Example: for the pattern (a, b) and children x, a, b, b, the hit comes at i = 2 and child 1
    // is marked; at i = 3 the one before is b, so there is no second hit.
    for (size_t i = 0; i < aChildren.size(); ++i)
    {
        const tcNodeTypeDescriptor cur = tDescriptorOf(aChildren[i]);
        if (prev == m_aDescriptors[0] && cur == m_aDescriptors[1])
        {
            bOwn = true;
            // The mark goes to the earlier node of the pair, or to the first child itself when
            // nothing stands before it. An empty place has the same descriptor as "no node", so
            // pMarked can be null; the pair then counts without a mark.
            tcNode* pMarked = aChildren[i == 0 ? 0 : i - 1];
            if (!pHighlights)
                return true;
            if (pMarked)
                tAddNodeHighlight(*pHighlights, pMarked);
        }
        prev = cur;
    }
    return tOwnThenChildren(this, pNode, pHighlights, bOwn);
}

std::wstring tcFilterSiblingPatternAdjacent::GetFilterString()
{
    std::wstring s = L"SiblingPatternAdjacent:(";
    for (size_t i = 0; i < m_aDescriptors.size(); ++i)
    {
        if (i)
            s += L",";
        s += tNodeTypeDescriptorAsString(m_aDescriptors[i]);
    }
    return s + L")";
}

// ---- tcFilterNItemsCount ----

bool tcFilterNItemsCount::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    bool bOwn = false;
    if (m_pElement && m_pAttribute && pNode->GetElement() == m_pElement &&
        (m_pAttribute->GetType() == ATTR_LISTN || m_pAttribute->GetType() == ATTR_LISTNS))
    {
        const std::vector<unsigned>* pIDs = pNode->GetAttributeListN(m_pAttribute);
        // A missing list does not pass, even for a count of 0. The sign is tested before the cast,
        // which would turn -1 into a huge size.
        bOwn = pIDs && m_nCount >= 0 && pIDs->size() == static_cast<size_t>(m_nCount);
        if (bOwn)
            tMarkAttribute(pHighlights, pNode, m_pAttribute);
    }
    return tOwnThenChildren(this, pNode, pHighlights, bOwn);
}

std::wstring tcFilterNItemsCount::GetFilterString()
{
    std::wstring s = L"NItemsCount: " + tStrFormat(L"[%d] ", static_cast<int>(m_nCount));
    if (m_pElement)
        s += tNameOf(m_pElement);
    if (m_pAttribute)
        s += tStrFormat(L"::%s", tNameOf(m_pAttribute));
    if (m_pList)
        s += tStrFormat(L" (%s)", tNameOf(m_pList));
    return s;
}

// ---- tcFilterAttrListItem ----

bool tcFilterAttrListItem::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    bool bOwn = false;
    if (m_pElement && m_pAttribute && pNode->GetElement() == m_pElement && m_pAttribute->GetList())
    {
        switch (m_pAttribute->GetType())
        {
        case ATTR_LISTN:
        case ATTR_LISTNS:
            bOwn = pNode->HasAttributeListID(m_pAttribute, static_cast<unsigned>(m_nItemID));
            break;
        case ATTR_LIST:
            // A single-list value is read by the attribute's slot, so a negative index must be
            // ruled out before it becomes unsigned. Types other than the three list types never
            // pass.
            bOwn = m_pAttribute->GetAttributeIndex() >= 0 &&
                   pNode->GetAttributeListIDByIndex(static_cast<unsigned>(m_pAttribute->GetAttributeIndex())) ==
                       static_cast<unsigned>(m_nItemID);
            break;
        default:
            break;
        }
        if (bOwn)
            tMarkAttribute(pHighlights, pNode, m_pAttribute);
    }
    return tOwnThenChildren(this, pNode, pHighlights, bOwn);
}

std::wstring tcFilterAttrListItem::GetFilterString()
{
    std::wstring s = L"AttrListItem: ";
    if (m_pElement)
        s += tNameOf(m_pElement);
    if (m_pAttribute)
        s += tStrFormat(L"::%s", tNameOf(m_pAttribute));
    return s + tStrFormat(L" (ItemID=%d)", static_cast<int>(m_nItemID));
}
