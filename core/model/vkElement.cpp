/*
 * Keeps one element type as two ordered lists: relations to child element types, which it only
 * points to, and attribute definitions, which it owns. A relation is known by its place in the
 * vector alone, while an attribute also stores its place as an index, so the methods that change
 * the attribute list rewrite those indexes. Changing the name or ID first empties the owner's
 * caches. Look-ups answer a miss with null, -1, 0 or false, whereas inserts and swaps report a bad
 * position through tSoftAssert and change nothing.
 */
#include "model/vkElement.h"
#include "model/vkDeletionHook.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkEvent.h"

#include <cstdint>
#include <cwchar>
#include <utility>

tcElement::tcElement(tcDTD* pOwner) : m_pOwner(pOwner) {}

tcElement::~tcElement()
{
    // The hook runs first, while the name, the relations and the attribute definitions still
    // exist.
    tModelObjectDeleted(this);
    for (tcAttribute* p : m_apAttributes)
        delete p;
}

const wchar_t* tcElement::GetName() const { return m_sName.c_str(); }

void tcElement::ClearOwnerCaches()
{
    // An element type without an owner has no caches to empty.
    if (m_pOwner)
        m_pOwner->ClearIndexes();
}

// The caches are keyed by name and ID, so a cached entry would outlive the
// rename or re-ID and answer the old key.
void tcElement::SetName(const wchar_t* sName)
{
    ClearOwnerCaches();
    m_sName.assign(sName ? sName : L"");
}

void tcElement::SetID(unsigned int uID)
{
    ClearOwnerCaches();
    m_uID = uID;
}

void tcElement::SetClass(int nClass)
{
    // SetClass(9) stores 0, while 4, or a number that the enum does not list, is kept as given.
    switch (nClass)
    {
    case NODE_SENSE:
    case NODE_TE:
    case NODE_EXAMPLE:
    case NODE_DEFINITION:
    case NODE_GASASE:
        m_nClass = NODE_NODE;
        break;
    default:
        m_nClass = nClass;
    }
}

void tcElement::SetAllowPCDATA(bool bAllow)
{
    if (bAllow)
        m_uFlags |= ELEMENTFLAG_PCDATA;
    else
        m_uFlags &= ~ELEMENTFLAG_PCDATA;
}

// --- child relations --------------------------------------------------------

tcElement* tcElement::GetChildElement(int nIndex) const
{
    return tIndexInRange(nIndex, m_aChildren.size()) ? m_aChildren[nIndex].pElement : nullptr;
}

const tcChildRelation* tcElement::GetChildRelation(int nIndex) const
{
    // The address points into m_aChildren, so an insert or a removal can leave it dangling or
    // showing another relation. Use it before the list changes.
    return tIndexInRange(nIndex, m_aChildren.size()) ? &m_aChildren[nIndex] : nullptr;
}

void tcElement::AddChildElement(tcElement* pChild, teChildRelationConstraint eConstraint, int nFlags)
{
    if (!pChild)
        return;
    // One log line per element type: its name, then every child with its mark.
    if (m_aChildren.empty())
    {
        // The heading depends on the list still being empty, so it has to come before the
        // push_back below. A list emptied by removals gets a new heading with its next child.
        vkLog(L"");
        vkLogN(L"AddChildElem[%s]:", GetName());
    }
    switch (eConstraint)
    {
    case CHILD_ONEORMORE:
        vkLogN(L"%s+ ", pChild->GetName());
        break;
    case CHILD_ZEROORMORE:
        vkLogN(L"%s* ", pChild->GetName());
        break;
    case CHILD_ZEROORONE:
        vkLogN(L"%s? ", pChild->GetName());
        break;
    default:
        vkLogN(L"%s ", pChild->GetName());
    }
    m_aChildren.push_back({eConstraint, pChild, nFlags});
}

void tcElement::AddChildElementAt(int nPos, tcElement* pChild, teChildRelationConstraint eConstraint, int nFlags)
{
    if (!pChild)
        return;
    vkLog(L"AddChildElemAt:%s->%s", GetName(), pChild->GetName());
    AddChildElementAt(nPos, tcChildRelation{eConstraint, pChild, nFlags});
}

void tcElement::AddChildElementAt(int nPos, const tcChildRelation& relation)
{
    // tSoftAssert answers true when the condition fails. A position equal to the count is valid
    // and appends: with 3 relations, 0 to 3 are accepted and 4 is refused. The element pointer is
    // not checked here, which is why the look-ups below test it for null.
    if (tSoftAssert(nPos >= 0 && static_cast<size_t>(nPos) <= m_aChildren.size(), "vkDTD", __LINE__,
                    "nPos>=0 && nPos<=m_aChildren.size()"))
        return;
    m_aChildren.insert(m_aChildren.begin() + nPos, relation);
}

bool tcElement::MoveElement(int nFrom, int nTo)
{
    if (nTo < 0 || !tIndexInRange(nFrom, m_aChildren.size()) || !tIndexInRange(nTo, m_aChildren.size()) || nFrom == nTo)
        return false;
    // The copy is needed because erase destroys the original. nTo is the final position, counted
    // after the removal: moving 0 to 2 in A B C D leaves B C D, and inserting at 2 gives B C A D.
    // For nTo 3 the insert lands at the end of the shortened list.
    const tcChildRelation moved = m_aChildren[nFrom];
    m_aChildren.erase(m_aChildren.begin() + nFrom);
    m_aChildren.insert(m_aChildren.begin() + nTo, moved);
    return true;
}

void tcElement::SwopChildElements(int n1, int n2)
{
    if (tSoftAssert(tIndexInRange(n1, m_aChildren.size()), "vkDTD", __LINE__, "n1>=0 && n1<m_aChildren.size()"))
        return;
    if (tSoftAssert(tIndexInRange(n2, m_aChildren.size()), "vkDTD", __LINE__, "n2>=0 && n2<m_aChildren.size()"))
        return;
    std::swap(m_aChildren[n1], m_aChildren[n2]);
}

bool tcElement::GetChildByID(unsigned int uID, tcChildRelation& out) const
{
    const int n = GetChildIndexByID(uID);
    if (n < 0)
        return false;
    out = m_aChildren[n];
    return true;
}

tcElement* tcElement::FindChildByID(unsigned int uID) const
{
    const int n = GetChildIndexByID(uID);
    return n < 0 ? nullptr : m_aChildren[n].pElement;
}

int tcElement::GetChildIndexByID(unsigned int uID) const
{
    // The first match wins when several relations lead to the same ID; GetChildByID and
    // FindChildByID both inherit this.
    for (size_t i = 0; i < m_aChildren.size(); ++i)
        if (m_aChildren[i].pElement && m_aChildren[i].pElement->GetID() == uID)
            return static_cast<int>(i);
    return -1;
}

int tcElement::GetChildIndexByName(const wchar_t* sName) const
{
    if (!sName)
        return -1;
    // The comparison is exact, including upper and lower case.
    for (size_t i = 0; i < m_aChildren.size(); ++i)
        if (m_aChildren[i].pElement && wcscmp(m_aChildren[i].pElement->GetName(), sName) == 0)
            return static_cast<int>(i);
    return -1;
}

void tcElement::SetChildRelationship(int nIndex, teChildRelationConstraint eConstraint)
{
    if (tIndexInRange(nIndex, m_aChildren.size()))
        m_aChildren[nIndex].eConstraint = eConstraint;
}

int tcElement::GetChildFlags(int nIndex) const
{
    return tIndexInRange(nIndex, m_aChildren.size()) ? m_aChildren[nIndex].nFlags : 0;
}

void tcElement::SetChildFlags(int nIndex, int nFlags)
{
    // This replaces the whole flag word. To change one flag, start from GetChildFlags.
    if (tIndexInRange(nIndex, m_aChildren.size()))
        m_aChildren[nIndex].nFlags = nFlags;
}

void tcElement::RemoveChildElement(int nIndex)
{
    if (tIndexInRange(nIndex, m_aChildren.size()))
        m_aChildren.erase(m_aChildren.begin() + nIndex);
}

void tcElement::RemoveChildElementByID(unsigned int uID)
{
    // The position advances only when nothing was erased, because erase moves the next relation
    // into the current slot. With IDs 7 7 3 and uID 7, both removals happen at position 0, and
    // only then does the loop step past 3.
    for (size_t i = 0; i < m_aChildren.size();)
    {
        if (m_aChildren[i].pElement && m_aChildren[i].pElement->GetID() == uID)
            m_aChildren.erase(m_aChildren.begin() + i);
        else
            ++i;
    }
}

// --- attribute definitions --------------------------------------------------

void tcElement::Renumber(size_t uFrom)
{
    // Restores the rule that m_apAttributes[i] has index i. Slots before uFrom must already be
    // right, so callers pass the first position they changed.
    for (size_t i = uFrom; i < m_apAttributes.size(); ++i)
        m_apAttributes[i]->SetAttributeIndex(static_cast<int>(i));
}

void tcElement::AddAttribute(tcAttribute* pAttribute)
{
    if (!pAttribute)
        return;
    // The size before the push_back is the position the definition is about to take.
    pAttribute->SetAttributeIndex(static_cast<int>(m_apAttributes.size()));
    m_apAttributes.push_back(pAttribute);
}

void tcElement::InsertAttribute(int nPos, tcAttribute* pAttribute)
{
    if (!pAttribute)
        return;
    if (tSoftAssert(nPos >= 0 && static_cast<size_t>(nPos) <= m_apAttributes.size(), "vkDTD", __LINE__,
                    "nPos>=0 && nPos<=m_apAttributes.size()"))
        return;
    m_apAttributes.insert(m_apAttributes.begin() + nPos, pAttribute);
    // The new definition and those it pushed back all need their index set; the ones before nPos
    // did not move.
    Renumber(static_cast<size_t>(nPos));
}

void tcElement::DeleteAttribute(tcAttribute* pAttribute)
{
    if (!pAttribute)
        return;
    // The index is saved because the definition is gone by the time Renumber and the event need
    // it.
    const int nIndex = pAttribute->GetAttributeIndex();
    // A definition of another element type, or one with a stale index, would
    // delete the wrong slot.
    if (tSoftAssert(tIndexInRange(nIndex, m_apAttributes.size()) && m_apAttributes[nIndex] == pAttribute, "vkDTD",
                    __LINE__, "m_apAttributes[pAttribute->GetAttributeIndex()]==pAttribute"))
        return;
    m_apAttributes.erase(m_apAttributes.begin() + nIndex);
    delete pAttribute;
    Renumber(static_cast<size_t>(nIndex));
    // Handlers run after the deletion and the renumbering, so they get the old position, not the
    // definition. The number itself travels in the pointer argument and must not be dereferenced.
    // Deleting index 1 of 4 turns indexes 2 and 3 into 1 and 2, then sends 1.
    Evt_ElementAttributeDeleted.Trigger(this, reinterpret_cast<void*>(static_cast<intptr_t>(nIndex)));
}

void tcElement::SwopAttributes(int n1, int n2)
{
    if (tSoftAssert(tIndexInRange(n1, m_apAttributes.size()), "vkDTD", __LINE__, "n1>=0 && n1<m_apAttributes.size()"))
        return;
    if (tSoftAssert(tIndexInRange(n2, m_apAttributes.size()), "vkDTD", __LINE__, "n2>=0 && n2<m_apAttributes.size()"))
        return;
    std::swap(m_apAttributes[n1], m_apAttributes[n2]);
    // The definitions have changed places but still carry their old indexes; DeleteAttribute would
    // refuse them if these were not corrected.
    m_apAttributes[n1]->SetAttributeIndex(n1);
    m_apAttributes[n2]->SetAttributeIndex(n2);
}

tcAttribute* tcElement::FindAttributeByName(const wchar_t* sName) const
{
    if (!sName)
        return nullptr;
    for (tcAttribute* p : m_apAttributes)
        if (wcscmp(p->GetName(), sName) == 0)
            return p;
    return nullptr;
}

tcAttribute* tcElement::FindAttributeByID(unsigned int uID) const
{
    for (tcAttribute* p : m_apAttributes)
        if (p->GetID() == uID)
            return p;
    return nullptr;
}

tcAttribute* tcElement::FindAttributePCData() const { return FindAttributeByID(0); }

// --- text direction ---------------------------------------------------------

int tcElement::GetDirection() const
{
    // The two bits are compared as one field, so neither bit set (0) and both bits set (96) end up
    // in the default case.
    switch (m_uFlags & ELEMENTFLAG_DIRECTION_BITS)
    {
    case ELEMENTFLAG_DIRECTION_RTL:
        return -1;
    case ELEMENTFLAG_DIRECTION_LTR:
        return 1;
    default:
        return 0;
    }
}

bool tcElement::IsRTL() const
{
    if ((m_uFlags & ELEMENTFLAG_DIRECTION_BITS) == ELEMENTFLAG_DIRECTION_RTL)
        return true;
    // Without this test an element with no attributes would pass the loop below and count as right
    // to left. GetDirection looks at the flags alone, so an unmarked element whose attributes are
    // all right to left answers 0 there and true here.
    if (m_apAttributes.empty())
        return false;
    for (const tcAttribute* p : m_apAttributes)
        if (!p->TestFlag(ATTRFLAG_RTL))
            return false;
    return true;
}
