// The node tree: construction, class information, child management and
// ordered insertion, moves and index look-ups, entries.
#include "model/vkNode.h"
#include "model/vkDeletionHook.h"
#include "model/vkEntryMarkHook.h"

#include "model/vkReference.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "model/vkEvent.h"
#include "model/vkNodeStore.h"
#include "model/vkValueHelpers.h"

#include <atomic>
#include <wx/datetime.h>

#include <ctime>
#include <algorithm>
#include <functional>
#include <cstring>
#include <cwchar>
#include <stdexcept>

const wchar_t* const gsInternalIdAttrName = L"id";
const wchar_t* const gsPrefixedIdAttrName = L"kelvonilex__id";

const wchar_t* tNodeIDAttrName(const tcElement* pElement)
{
    // Names are written as they stand or with characters replaced, so only
    // an attribute named "id" is written as "id".
    return pElement && pElement->FindAttributeByName(gsInternalIdAttrName) ? gsPrefixedIdAttrName
                                                                            : gsInternalIdAttrName;
}

const wchar_t* tNodeIDAttrNameOnTag(bool bTagHasPrefixedID, const wchar_t* sPlain)
{
    return bTagHasPrefixedID ? gsPrefixedIdAttrName : sPlain;
}

namespace
{
tsNodeHooks g_NodeHooks; // constant-initialised: every hook null
std::atomic<unsigned long long> g_uAttachedIDChanges{0};
}

void tNoteAttachedIDChange()
{
    g_uAttachedIDChanges.fetch_add(1, std::memory_order_relaxed);
}

unsigned long long tAttachedIDChanges()
{
    return g_uAttachedIDChanges.load(std::memory_order_relaxed);
}

void tSetNodeHooks(const tsNodeHooks& hooks)
{
    g_NodeHooks = hooks;
}

const tsNodeHooks& tGetNodeHooks()
{
    return g_NodeHooks;
}

// --- Construction and class information ---------------------------------

tcNode::tcNode() = default;

tcNode::~tcNode()
{
    tModelObjectDeleted(this);
    tNoteNodeDeleted();
    for (tcNode* pChild : GetChildren())
    {
        if (!pChild)
            continue;
        pChild->m_pParent = nullptr;
        delete pChild;
    }
    ClearChildList(true);
    if (m_pParent)
        m_pParent->RemoveChild(this);
    // The slots free themselves by their own types.
    if (!HoldsText())
        ReplaceValueBlock(nullptr, 0, -1, -1);
}

void* tcNode::operator new(size_t nBytes)
{
    return tNodeStoreAlloc(nBytes);
}

void tcNode::operator delete(void* p)
{
    tNodeStoreFree(p);
}

// --- The list of children ------------------------------------------------

void tcNode::GrowChildList(size_t uNeeded, bool bExact)
{
    const size_t uCount = GetNumChildren();
    // Never less room than the children take.
    uNeeded = std::max(uNeeded, uCount);
    const size_t uRoom = HasChildBlock() ? ChildBlock()->uRoom : uCount;
    if (HasChildBlock() && uRoom >= uNeeded)
        return;
    // Half as much again, so that appending one by one copies each child a
    // bounded number of times; a list seldom grows beyond a few children.
    size_t uNew = bExact ? uNeeded : std::max<size_t>({uNeeded, uRoom + uRoom / 2, 2});
    if (uNew > UINT32_MAX)
    {
        if (uNeeded > UINT32_MAX)
            throw std::length_error("tcNode: too many children");
        uNew = UINT32_MAX;
    }
    tsChildBlock* pNew =
        static_cast<tsChildBlock*>(tNodeStoreAlloc(sizeof(tsChildBlock) + uNew * sizeof(tcNode*)));
    pNew->uCount = static_cast<uint32_t>(uCount);
    pNew->uRoom = static_cast<uint32_t>(uNew);
    if (uCount)
        std::memcpy(pNew->Places(), ChildData(), uCount * sizeof(tcNode*));
    if (HasChildBlock())
        tNodeStoreRecycle(ChildBlock(), sizeof(tsChildBlock) + uRoom * sizeof(tcNode*));
    else if (HasFittedList())
        tNodeStoreRecycle(FittedPlaces(), uCount * sizeof(tcNode*));
    m_pChildren = reinterpret_cast<tcNode*>(reinterpret_cast<uintptr_t>(pNew) | 1);
}

void tcNode::UnfitChildList()
{
    if (HasFittedList())
        GrowChildList(GetNumChildren(), true);
}

bool tcNode::ReserveFittedChildren(int nCount)
{
    if (m_pChildren || nCount < 2 || static_cast<unsigned int>(nCount) > nFittedMost)
    {
        ReserveSpaceForChildren(nCount);
        return false;
    }
    tcNode** ap = static_cast<tcNode**>(tNodeStoreAlloc(static_cast<size_t>(nCount) * sizeof(tcNode*)));
    for (int i = 0; i < nCount; ++i)
        ap[i] = nullptr;
    m_pChildren = reinterpret_cast<tcNode*>(reinterpret_cast<uintptr_t>(ap) | static_cast<uintptr_t>(nCount));
    return true;
}

void tcNode::DropEmptyPlaces()
{
    const size_t uCount = GetNumChildren();
    size_t uKept = uCount;
    while (uKept > 0 && !ChildData()[uKept - 1])
        --uKept;
    if (uKept == uCount)
        return;
    if (uKept == 0)
    {
        ClearChildList(true);
        return;
    }
    UnfitChildList();
    if (HasChildBlock())
        ChildBlock()->uCount = static_cast<uint32_t>(uKept);
    ChildListChanged();
}

void tcNode::FitChildList()
{
    if (!HasChildBlock())
        return;
    tsChildBlock* pBlock = ChildBlock();
    const uint32_t uCount = pBlock->uCount;
    if (uCount < 2 || uCount > nFittedMost)
        return;
    tcNode** ap = static_cast<tcNode**>(tNodeStoreAlloc(uCount * sizeof(tcNode*)));
    std::memcpy(ap, pBlock->Places(), uCount * sizeof(tcNode*));
    // The next node of a reader reserves a block of the same size: it gets
    // this one.
    tNodeStoreRecycle(pBlock, sizeof(tsChildBlock) + pBlock->uRoom * sizeof(tcNode*));
    m_pChildren = reinterpret_cast<tcNode*>(reinterpret_cast<uintptr_t>(ap) | uCount);
}

void tcNode::InsertPlaces(size_t uPos, tcNode* const* apChildren, size_t n)
{
    if (n == 0)
        return;
    const size_t uCount = GetNumChildren();
    if (uCount == 0 && n == 1 && !HasChildBlock() && apChildren[0])
    {
        m_pChildren = apChildren[0];
        return;
    }
    GrowChildList(uCount + n, false);
    tsChildBlock* pBlock = ChildBlock();
    tcNode** ap = pBlock->Places();
    std::memmove(ap + uPos + n, ap + uPos, (uCount - uPos) * sizeof(tcNode*));
    std::memcpy(ap + uPos, apChildren, n * sizeof(tcNode*));
    pBlock->uCount = static_cast<uint32_t>(uCount + n);
}

void tcNode::ErasePlace(size_t uPos)
{
    UnfitChildList();
    if (!HasChildBlock())
    {
        m_pChildren = nullptr;
        return;
    }
    tsChildBlock* pBlock = ChildBlock();
    tcNode** ap = pBlock->Places();
    std::memmove(ap + uPos, ap + uPos + 1, (pBlock->uCount - uPos - 1) * sizeof(tcNode*));
    --pBlock->uCount;
}

void tcNode::ResizeChildList(size_t n)
{
    const size_t uCount = GetNumChildren();
    if (n <= uCount)
        return;
    // An empty place needs a block: a single pointer of null means no child.
    GrowChildList(n, false);
    tsChildBlock* pBlock = ChildBlock();
    std::fill(pBlock->Places() + uCount, pBlock->Places() + n, nullptr);
    pBlock->uCount = static_cast<uint32_t>(n);
}

void tcNode::ClearChildList(bool bFree)
{
    if (HasFittedList())
    {
        tNodeStoreFree(FittedPlaces());
        m_pChildren = nullptr;
    }
    else if (!HasChildBlock())
        m_pChildren = nullptr;
    else if (bFree)
    {
        tNodeStoreFree(ChildBlock());
        m_pChildren = nullptr;
    }
    else
        ChildBlock()->uCount = 0;
}

// --- Value slots ----------------------------------------------------------

void tcNode::RebuildValues(unsigned int uCount, int nInsertAt, int nEraseAt)
{
    // A text or CDATA node's text, not slots: such nodes take no values.
    if (HoldsText())
        return;
    ReplaceValueBlock(GetElement(), uCount, nInsertAt, nEraseAt);
}

void tcNode::ReplaceValueBlock(tcElement* pElement, unsigned int uCount, int nInsertAt, int nEraseAt)
{
    tsValueBlock* pOld = ValueBlock();
    tcAttrValue* pOldSlots = pOld ? pOld->Slots() : nullptr;
    static_assert(alignof(tcElement) >= 4, "element types must leave two bits for marks");
    tsValueBlock* pNew = nullptr;
    if (uCount > 0)
    {
        pNew = static_cast<tsValueBlock*>(tNodeStoreAlloc(sizeof(tsValueBlock) + sizeof(tcAttrValue) * uCount));
        pNew->pElement = pElement;
        tcAttrValue* pSlots = pNew->Slots();
        unsigned int uOld = 0;
        for (unsigned int u = 0; u < uCount; ++u)
        {
            if (static_cast<int>(uOld) == nEraseAt)
                ++uOld;
            if (static_cast<int>(u) == nInsertAt || uOld >= m_uNumValues)
                new (&pSlots[u]) tcAttrValue;
            else
                new (&pSlots[u]) tcAttrValue(std::move(pOldSlots[uOld++]));
        }
    }
    for (unsigned int u = 0; u < m_uNumValues; ++u)
        pOldSlots[u].~tcAttrValue();
    tNodeStoreFree(pOld);
    m_uValueWord = pNew ? reinterpret_cast<uintptr_t>(pNew)
                        : pElement ? reinterpret_cast<uintptr_t>(pElement) | nBareElementBit : 0;
    m_uNumValues = uCount;
}

int tcNode::GetClassType() const
{
    return NODE_NODE;
}

bool tcNode::IsKindOfClass(int nClass) const
{
    return nClass == NODE_NODE;
}

const wchar_t* tcNode::GetClassName() const
{
    return L"NODE_NODE";
}

std::string tcNode::GetName8() const
{
    return tToUTF8(GetElementName());
}

const wchar_t* tcNode::GetElementName() const
{
    return GetElement() ? GetElement()->GetName() : L"(NO_TYPE)";
}

void tcNode::PreDeleteFromDoc()
{
    Evt_NodeDeleteFromDoc.Trigger(this, this);
}

tcNode* tcNode::GetChild(int nIndex) const
{
    if (nIndex < 0 || static_cast<unsigned int>(nIndex) >= GetNumChildren())
    {
        vkLogError(L"tcNode::GetChild(%d): position out of range (%d children)", nIndex,
                   static_cast<int>(GetNumChildren()));
        return nullptr;
    }
    return ChildData()[nIndex];
}

void tcNode::ReserveSpaceForChildren(int nCount)
{
    // One child needs no room of its own.
    if (nCount > 1)
        GrowChildList(static_cast<size_t>(nCount), true);
}

tcAttribute* tcNode::GetAttributeDescriptor(int nIndex) const
{
    if (!GetElement() || nIndex < 0)
        return nullptr;
    return GetElement()->GetAttribute(nIndex);
}

tcDTD* tcNode::GetDTD() const
{
    for (const tcNode* p = this; p; p = p->m_pParent)
        if (p->GetElement())
            return p->GetElement()->GetDTD();
    return nullptr;
}

bool tcNode::IsSpecialType(const std::vector<tcAttributeDesc>& aDesc) const
{
    if (!GetElement())
        return false;
    const unsigned int uID = GetElement()->GetID();
    for (const tcAttributeDesc& d : aDesc)
        if (d.idElement == uID)
            return true;
    return false;
}

void tcNode::SetElement(tcElement* pElement, bool bNoDefaults)
{
    SetElementWithText(pElement, bNoDefaults, nullptr, nullptr);
}

void tcNode::SetElementWithText(tcElement* pElement, bool bNoDefaults, const tcAttribute* pAttr,
                                const wchar_t* sText, size_t nLen)
{
    const int nClass = GetClassType();
    if (nClass == NODE_TEXTNODE || nClass == NODE_CDATA)
    {
        vkLogError(L"tcNode::SetElement: a text or CDATA node takes no element type");
        return;
    }
    const unsigned int uCount = pElement ? pElement->GetNumAttributes() : 0;
    // Values held before are freed, not moved over.
    if (m_uNumValues)
        ReplaceValueBlock(nullptr, 0, -1, -1);
    ReplaceValueBlock(pElement, uCount, -1, -1);
    if (uCount == 0)
        return;
    for (unsigned int u = 0; u < uCount; ++u)
    {
        const tcAttribute* pDef = pElement->GetAttribute(static_cast<int>(u));
        const teType eType = pDef ? pDef->GetType() : ATTR_MAX;
        // A fixed definition stores nothing; its text is the default.
        const bool bText =
            sText && pDef == pAttr && tIsTextValueType(eType) && pDef->GetDefaultType() != ATTRDEF_FIXED;
        if (bText && nLen != static_cast<size_t>(-1) && nLen > 0)
        {
            const unsigned int n = static_cast<unsigned int>(std::min<size_t>(nLen, 0x7FFFFFFE));
            std::wmemcpy(Values()[u].MakeTextBuffer(eType, n), sText, n);
            continue;
        }
        CreateDefaultAttrValue(static_cast<int>(u), eType, 0, bText ? (nLen == 0 ? L"" : sText) : nullptr,
                               bNoDefaults);
    }
}

bool tcNode::SetElementLike(const tcNode& model)
{
    if (m_uValueWord != 0 || m_uNumValues != 0 || HoldsText() || model.HoldsText())
        return false;
    const tsValueBlock* pModel = model.ValueBlock();
    if (!pModel)
    {
        // No slots: the word holds the element type (or nothing).
        m_uValueWord = model.m_uValueWord;
        return true;
    }
    const tcAttrValue* pSlots = reinterpret_cast<const tcAttrValue*>(pModel + 1);
    for (unsigned int u = 0; u < model.m_uNumValues; ++u)
        if (pSlots[u].HoldsMemory())
            return false;
    // Each slot is one word that owns nothing here, so a copy of the bytes
    // is a copy of the values.
    const size_t nBytes = sizeof(tsValueBlock) + sizeof(tcAttrValue) * model.m_uNumValues;
    void* pNew = tNodeStoreAlloc(nBytes);
    std::memcpy(pNew, static_cast<const void*>(pModel), nBytes);
    m_uValueWord = reinterpret_cast<uintptr_t>(pNew);
    m_uNumValues = model.m_uNumValues;
    return true;
}

void tcNode::DeleteAllChildren()
{
    // The list is taken out first, so that handlers see no children.
    const bool bInNode = (ChildWord() & nChildTagMask) == 0;
    tcNode* const pOnly = bInNode ? m_pChildren : nullptr;
    void* const pPiece = HasChildBlock() ? static_cast<void*>(ChildBlock())
                                         : HasFittedList() ? static_cast<void*>(FittedPlaces()) : nullptr;
    tcNode* const* ap = bInNode ? &pOnly : ChildData();
    const size_t n = GetNumChildren();
    m_pChildren = nullptr;
    ChildListChanged();
    for (size_t i = 0; i < n; ++i)
    {
        tcNode* pChild = ap[i];
        if (!pChild)
            continue;
        pChild->m_pParent = nullptr;
        delete pChild;
    }
    tNodeStoreFree(pPiece);
}

// --- Children -------------------------------------------------------------

bool tcNode::CanAttach(const tcNode* pChild, const char* sOperation) const
{
    if (!pChild)
    {
        vkLogError(L"tcNode::%S: no node given", sOperation);
        return false;
    }
    if (pChild->m_pParent)
    {
        vkLogError(L"tcNode::%S: the node still has a parent; remove it there first", sOperation);
        return false;
    }
    if (pChild == this)
    {
        vkLogError(L"tcNode::%S: a node cannot be its own child", sOperation);
        return false;
    }
    return true;
}

void tcNode::InsertAt(size_t uPos, tcNode* pChild)
{
    if (uPos > GetNumChildren())
        uPos = GetNumChildren();
    InsertPlaces(uPos, &pChild, 1);
    pChild->m_pParent = this;
    ChildListChanged();
}

void tcNode::Renumber(tcNode* pNode)
{
    if (g_NodeHooks.pfnCalculateAutoNumbering)
        g_NodeHooks.pfnCalculateAutoNumbering(pNode);
}

void tcNode::AddChildLast(tcNode* pChild)
{
    if (!CanAttach(pChild, "AddChildLast"))
        return;
    InsertAt(GetNumChildren(), pChild);
    Evt_NodeInserted.Trigger(this, pChild);
}

void tcNode::InsertChild(int nIndex, tcNode* pChild)
{
    if (!CanAttach(pChild, "InsertChild"))
        return;
    if (nIndex < 0 || static_cast<unsigned int>(nIndex) >= GetNumChildren())
        InsertAt(GetNumChildren(), pChild);
    else
        InsertAt(static_cast<size_t>(nIndex), pChild);
    Evt_NodeInserted.Trigger(this, pChild);
}

void tcNode::InsertChildren(int nIndex, const std::vector<tcNode*>& aChildren)
{
    // The accepted nodes are copied only once one is refused.
    std::vector<tcNode*> aTaken;
    bool bRefused = false;
    for (size_t i = 0; i < aChildren.size(); ++i)
    {
        tcNode* pChild = aChildren[i];
        if (!CanAttach(pChild, "InsertChildren"))
        {
            if (!bRefused)
                aTaken.assign(aChildren.begin(), aChildren.begin() + static_cast<std::ptrdiff_t>(i));
            bRefused = true;
            continue;
        }
        // Marks the node as taken, so that a repeat is refused above.
        pChild->m_pParent = this;
        if (bRefused)
            aTaken.push_back(pChild);
    }
    const std::vector<tcNode*>& aIn = bRefused ? aTaken : aChildren;
    const size_t uPos = nIndex < 0 || static_cast<unsigned int>(nIndex) > GetNumChildren()
                            ? GetNumChildren()
                            : static_cast<size_t>(nIndex);
    InsertPlaces(uPos, aIn.data(), aIn.size());
    ChildListChanged();
    for (tcNode* pChild : aIn)
        Evt_NodeInserted.Trigger(this, pChild);
}

int tcNode::AddChildOrdered(tcNode* pChild)
{
    if (!CanAttach(pChild, "AddChildOrdered"))
        return -1;
    return AddChildOrderedUnchecked(pChild);
}

namespace
{
// The place of a new child of type pNew among children of the given types
// under the parent's child relations: the first insertion position at which
// the whole sequence conforms, or -1 when none does. The same place as
// trying every position and testing the sequence each time, in linear time:
// conformance is a greedy walk over the relations, so the part before a
// position conforms or not independently of what follows, and the part after
// it conforms exactly when the walk reaches it at a relation index no
// greater than a bound computed once from the back.
struct tsTypeRange
{
    const tcElement* pElement;
    size_t uBegin; // its relations in the flat list
    size_t uEnd;
};

struct tsRunInfo
{
    const tsTypeRange* pType; // null: a child without type or relation
    size_t uStart;
    size_t uLength;
};

class tcOrderedPlace
{
public:
    // The room the look-up works in. Ordered insertion runs once per child
    // when a large document is re-sorted, so the room is kept between calls
    // instead of being allocated each time.
    struct tsRoom
    {
        std::vector<std::pair<const tcElement*, int>> aRelations;
        std::vector<int> aFlat; // relation indexes, grouped by type, ascending
        std::vector<tsTypeRange> aTypes;
        std::vector<tsRunInfo> aRuns;
        std::vector<int> aBound;
    };

    tcOrderedPlace(const tcElement* pParent, tsRoom& room) : m_room(room)
    {
        const unsigned int m = pParent->GetNumChildren();
        m_room.aRelations.clear();
        for (unsigned int r = 0; r < m; ++r)
            if (const tcElement* p = pParent->GetChildElement(static_cast<int>(r)))
                m_room.aRelations.push_back({p, static_cast<int>(r)});
        std::sort(m_room.aRelations.begin(), m_room.aRelations.end(),
                  [](const std::pair<const tcElement*, int>& a, const std::pair<const tcElement*, int>& b) {
                      if (a.first != b.first)
                          return std::less<const tcElement*>()(a.first, b.first);
                      return a.second < b.second;
                  });
        m_room.aFlat.clear();
        m_room.aTypes.clear();
        for (const auto& rel : m_room.aRelations)
        {
            if (m_room.aTypes.empty() || m_room.aTypes.back().pElement != rel.first)
                m_room.aTypes.push_back({rel.first, m_room.aFlat.size(), m_room.aFlat.size()});
            m_room.aFlat.push_back(rel.second);
            ++m_room.aTypes.back().uEnd;
        }
        m_nRelations = static_cast<int>(m);
    }

    int Find(const tcNodeChildren& apChildren, const tcElement* pNew)
    {
        const tsTypeRange* pNewType = FindType(pNew);
        if (!pNewType || m_nRelations == 0)
            return -1;
        std::vector<tsRunInfo>& aRuns = m_room.aRuns;
        std::vector<int>& aBound = m_room.aBound;
        // Children of one type in a row take the same relation, so the walk
        // runs over runs: every place inside a run behaves alike.
        aRuns.clear();
        const tcElement* pLast = nullptr;
        for (size_t p = 0; p < apChildren.size(); ++p)
        {
            const tcElement* e = apChildren[p] ? apChildren[p]->GetElement() : nullptr;
            if (aRuns.empty() || e != pLast || !e)
            {
                aRuns.push_back({FindType(e), p, 1});
                pLast = e;
            }
            else
                ++aRuns.back().uLength;
        }
        const size_t nRuns = aRuns.size();
        // aBound[k]: the largest relation index from which the children from
        // run k on conform; -1 when none.
        aBound.assign(nRuns + 1, -1);
        aBound[nRuns] = m_nRelations - 1;
        for (size_t k = nRuns; k-- > 0;)
        {
            if (aBound[k + 1] < 0)
                break;
            aBound[k] = Last(aRuns[k].pType, aBound[k + 1]);
        }
        int j = 0; // the walk's relation index after the runs before k
        for (size_t k = 0; k <= nRuns; ++k)
        {
            // Before run k (or at the end).
            const int jNew = First(pNewType, j);
            if (jNew >= 0 && (k == nRuns || jNew <= aBound[k]))
                return static_cast<int>(k == nRuns ? apChildren.size() : aRuns[k].uStart);
            if (k == nRuns)
                break;
            j = First(aRuns[k].pType, j);
            if (j < 0)
                break; // the children before any later place do not conform
            // Inside run k: the part before the place leaves the walk where
            // the whole run does, the part after it needs run k's bound.
            if (aRuns[k].uLength > 1)
            {
                const int jIn = First(pNewType, j);
                if (jIn >= 0 && jIn <= aBound[k])
                    return static_cast<int>(aRuns[k].uStart + 1);
            }
        }
        return -1;
    }

private:
    const tsTypeRange* FindType(const tcElement* p) const
    {
        if (!p)
            return nullptr;
        const auto it = std::lower_bound(
            m_room.aTypes.begin(), m_room.aTypes.end(), p,
            [](const tsTypeRange& t, const tcElement* e) { return std::less<const tcElement*>()(t.pElement, e); });
        return it != m_room.aTypes.end() && it->pElement == p ? &*it : nullptr;
    }

    // The first relation of the type at or after j, or -1.
    int First(const tsTypeRange* pType, int j) const
    {
        if (!pType)
            return -1;
        const auto b = m_room.aFlat.begin() + static_cast<std::ptrdiff_t>(pType->uBegin);
        const auto e = m_room.aFlat.begin() + static_cast<std::ptrdiff_t>(pType->uEnd);
        auto it = std::lower_bound(b, e, j);
        return it == e ? -1 : *it;
    }

    // The last relation of the type at or before nBound, or -1.
    int Last(const tsTypeRange* pType, int nBound) const
    {
        if (!pType)
            return -1;
        const auto b = m_room.aFlat.begin() + static_cast<std::ptrdiff_t>(pType->uBegin);
        const auto e = m_room.aFlat.begin() + static_cast<std::ptrdiff_t>(pType->uEnd);
        auto it = std::upper_bound(b, e, nBound);
        return it == b ? -1 : *(it - 1);
    }

    tsRoom& m_room;
    int m_nRelations = 0;
};

// The place of a new child, in this thread's room (nothing here calls out,
// so no look-up can start while another one runs).
int tFindOrderedPlace(const tcElement* pParent, const tcNodeChildren& apChildren, const tcElement* pNew)
{
    thread_local tcOrderedPlace::tsRoom s_room;
    return tcOrderedPlace(pParent, s_room).Find(apChildren, pNew);
}
}

int tcNode::AddChildOrderedUnchecked(tcNode* pChild)
{
    auto appendLast = [&](bool bRenumber) {
        InsertAt(GetNumChildren(), pChild);
        Evt_NodeInserted.Trigger(this, pChild);
        if (bRenumber)
            Renumber(pChild);
        return static_cast<int>(GetNumChildren()) - 1;
    };
    if (GetElement() && GetElement()->AllowsPCDATA())
        return appendLast(false);
    const tcElement* pType = pChild->GetElement();
    if (!pType || !GetElement() || GetElement()->GetChildIndexByID(pType->GetID()) < 0)
        return appendLast(true);

    int p = tFindOrderedPlace(GetElement(), GetChildren(), pType);
    if (p < 0)
        return appendLast(true);
    const tcNodeChildren aChildren = GetChildren();
    while (static_cast<size_t>(p) < aChildren.size() && aChildren[p] && aChildren[p]->GetElement() == pType)
        ++p;
    InsertAt(static_cast<size_t>(p), pChild);
    Renumber(pChild);
    Evt_NodeInserted.Trigger(this, pChild);
    return p;
}

int tcNode::MoveNode(tcNode* pNode)
{
    if (!pNode)
        return -1;
    if (pNode->m_pParent)
        pNode->m_pParent->RemoveChild(pNode);
    return AddChildOrdered(pNode);
}

bool tcNode::MoveChild(int nFrom, int nTo)
{
    const int n = static_cast<int>(GetNumChildren());
    if (nTo < 0 || nFrom < 0 || nFrom >= n || nFrom == nTo || nTo >= n)
        return false;
    tcNode* pChild = ChildData()[nFrom];
    if (!pChild)
    {
        vkLogError(L"tcNode::MoveChild(%d, %d): empty place", nFrom, nTo);
        return false;
    }
    RemoveChildByIndex(static_cast<unsigned int>(nFrom));
    // An override may have kept the child; never list it twice.
    if (pChild->m_pParent || FindIndex(pChild) >= 0)
        return false;
    InsertAt(static_cast<size_t>(nTo), pChild);
    Evt_NodeInserted.Trigger(this, pChild);
    return true;
}

void tcNode::RemoveChild(tcNode* pChild)
{
    if (!pChild)
        return;
    const int nIndex = FindIndex(pChild);
    if (nIndex < 0)
        return;
    tNoteNodeDeleted();
    Evt_NodeRemoved.Trigger(this, pChild);
    // A handler may have changed the list; look again.
    const int nNow = FindIndex(pChild);
    if (nNow >= 0)
        ErasePlace(static_cast<size_t>(nNow));
    pChild->m_pParent = nullptr;
    ChildListChanged();
    Evt_NodePostRemove.Trigger(this, pChild);
}

void tcNode::RemoveNode()
{
    if (m_pParent)
        m_pParent->RemoveChild(this);
}

void tcNode::RemoveChildByIndex(unsigned int uIndex)
{
    if (uIndex >= GetNumChildren() || !ChildData()[uIndex])
        return;
    RemoveChild(ChildData()[uIndex]);
}

void tcNode::ReplaceChild(tcNode* pOld, tcNode* pNew)
{
    const int nIndex = pOld ? FindIndex(pOld) : -1;
    // A soft assertion, not the end of the process: a caller's stale node
    // leaves the tree as it was instead of losing the user's unsaved work.
    if (tSoftAssert(nIndex >= 0, "vkNode", 1732, "nIndex>=0", L"ReplaceChild: the node is not a child"))
        return;
    if (!CanAttach(pNew, "ReplaceChild"))
        return;
    tNoteNodeDeleted();
    Evt_NodeRemoved.Trigger(this, pOld);
    const int nNow = FindIndex(pOld);
    pOld->m_pParent = nullptr;
    if (nNow >= 0)
        ChildPlaces()[nNow] = pNew;
    else
        InsertPlaces(GetNumChildren(), &pNew, 1);
    pNew->m_pParent = this;
    ChildListChanged();
    Evt_NodePostRemove.Trigger(this, pOld);
    Evt_NodeInserted.Trigger(this, pNew);
}

void tcNode::SetChildAt(int nIndex, tcNode* pChild)
{
    if (nIndex < 0)
    {
        vkLogError(L"tcNode::SetChildAt(%d): negative position refused", nIndex);
        return;
    }
    if (!pChild)
    {
        vkLogError(L"tcNode::SetChildAt(%d): no node given", nIndex);
        return;
    }
    const size_t uPos = static_cast<size_t>(nIndex);
    if (uPos < GetNumChildren() && ChildData()[uPos] == pChild)
        return;
    if (!CanAttach(pChild, "SetChildAt"))
        return;
    if (uPos == 0 && GetNumChildren() == 0)
        InsertPlaces(0, &pChild, 1);
    else
    {
        ResizeChildList(uPos + 1);
        ChildPlaces()[uPos] = pChild;
    }
    pChild->m_pParent = this;
    ChildListChanged();
}

void tcNode::SwopChildren(int n1, int n2)
{
    const int n = static_cast<int>(GetNumChildren());
    if (n1 < 0 || n2 < 0 || n1 >= n || n2 >= n)
    {
        vkLogError(L"tcNode::SwopChildren(%d, %d): position out of range (%d children)", n1, n2, n);
        return;
    }
    std::swap(ChildPlaces()[n1], ChildPlaces()[n2]);
    ChildListChanged();
}

namespace
{
// True when the triggers of an insertion event reach no handler now, or are
// queued in the order they were fired; the list a handler would see in the
// middle of a reordering cannot matter then.
bool tInsertionsUnseen(const tcEvent& e)
{
    return e.GetFreezeCount() > 0 || (e.GetNumHandlers() == 0 && e.GetNumLuaHandlers() == 0);
}

// True when the triggers of an event are dropped or reach no handler at all,
// so that their order cannot matter.
bool tTriggersUnseen(const tcEvent& e)
{
    return e.GetSuppressCount() > 0 ||
           (e.GetFreezeCount() == 0 && e.GetNumHandlers() == 0 && e.GetNumLuaHandlers() == 0);
}

// The order that handing the children one by one to ordered insertion gives,
// computed at once, for parents whose child relations name each element
// type at most once. Under such relations a conforming list has its
// children sorted by the relation index of their type, and a new child
// goes after every child whose relation index is not greater than its own:
// the whole reordering is a stable sort by relation index. A child without
// a relation (or without a type) is appended, and from then on the list
// conforms nowhere, so it and every child after it keep their order at the
// end. Returns false (and leaves apNew alone) when a type has several
// relations; nSorted is the number of children that took the sorted part.
bool tOrderedAtOnce(const tcElement* pParent, const std::vector<tcNode*>& apOld, std::vector<tcNode*>& apNew,
                    size_t& nSorted)
{
    // Reordering every entry of a large section calls this once per node:
    // the scratch lists keep their room between calls instead of being
    // allocated and freed each time (nothing here calls out).
    thread_local std::vector<std::pair<const tcElement*, unsigned int>> aRelations;
    thread_local std::vector<unsigned int> aIndex;
    thread_local std::vector<size_t> aStart;
    aRelations.clear();
    const unsigned int m = pParent->GetNumChildren();
    for (unsigned int r = 0; r < m; ++r)
        if (const tcElement* p = pParent->GetChildElement(static_cast<int>(r)))
            aRelations.push_back({p, r});
    std::sort(aRelations.begin(), aRelations.end());
    for (size_t i = 1; i < aRelations.size(); ++i)
        if (aRelations[i].first == aRelations[i - 1].first)
            return false;

    // Relation index of each child of the sorted part; runs of one type
    // look their relation up once.
    aIndex.clear();
    const tcElement* pLast = nullptr;
    unsigned int uLast = 0;
    nSorted = apOld.size();
    for (size_t i = 0; i < apOld.size(); ++i)
    {
        const tcElement* e = apOld[i]->GetElement();
        if (!e || e != pLast)
        {
            auto it = std::lower_bound(aRelations.begin(), aRelations.end(), std::make_pair(e, 0u));
            if (!e || it == aRelations.end() || it->first != e)
            {
                nSorted = i;
                break;
            }
            pLast = e;
            uLast = it->second;
        }
        aIndex.push_back(uLast);
    }

    // Counting sort: stable and linear.
    aStart.assign(m + 1, 0);
    for (unsigned int r : aIndex)
        ++aStart[r + 1];
    for (unsigned int r = 0; r < m; ++r)
        aStart[r + 1] += aStart[r];
    apNew.assign(apOld.size(), nullptr);
    for (size_t i = 0; i < nSorted; ++i)
        apNew[aStart[aIndex[i]]++] = apOld[i];
    std::copy(apOld.begin() + static_cast<std::ptrdiff_t>(nSorted), apOld.end(),
              apNew.begin() + static_cast<std::ptrdiff_t>(nSorted));
    return true;
}
}

void tcNode::ReorderChildren()
{
    // The old order lives in a reused scratch list; a reordering started by
    // an event handler meanwhile gets a list of its own.
    thread_local std::vector<tcNode*> s_apScratch;
    thread_local bool s_bScratchInUse = false;
    std::vector<tcNode*> apNested;
    const bool bNested = s_bScratchInUse;
    std::vector<tcNode*>& apOld = bNested ? apNested : s_apScratch;
    s_bScratchInUse = true;
    struct tsRelease
    {
        bool bNested;
        ~tsRelease()
        {
            if (!bNested)
                s_bScratchInUse = false;
        }
    } release{bNested};

    apOld.clear();
    for (tcNode* pChild : GetChildren())
        if (pChild) // the children keep their parent meanwhile
            apOld.push_back(pChild);
    // Cleared, not freed: the new order goes into the same room.
    ClearChildList(false);
    ChildListChanged();

    // When nobody can watch the list grow, the final order is built at once
    // and the insertions and renumberings are announced afterwards, in the
    // order and interleaving that one-by-one insertion has.
    if (tInsertionsUnseen(Evt_NodeInserted) && tTriggersUnseen(Evt_AttributeModified))
    {
        const bool bText = GetElement() && GetElement()->AllowsPCDATA();
        size_t nSorted = 0;
        bool bDone = true;
        if (bText || !GetElement())
            InsertPlaces(0, apOld.data(), apOld.size()); // every child is appended
        else
        {
            thread_local std::vector<tcNode*> s_apNew;
            bDone = tOrderedAtOnce(GetElement(), apOld, s_apNew, nSorted);
            if (bDone)
                InsertPlaces(0, s_apNew.data(), s_apNew.size());
        }
        if (bDone)
        {
            ChildListChanged();
            for (size_t i = 0; i < apOld.size(); ++i)
            {
                tcNode* pChild = apOld[i];
                if (i < nSorted)
                {
                    // An ordered insertion renumbers before it announces.
                    Renumber(pChild);
                    Evt_NodeInserted.Trigger(this, pChild);
                    continue;
                }
                Evt_NodeInserted.Trigger(this, pChild);
                if (!bText)
                    Renumber(pChild);
            }
            return;
        }
    }

    if (apOld.size() > 1)
        GrowChildList(apOld.size(), false);
    for (tcNode* pChild : apOld)
        AddChildOrderedUnchecked(pChild);
}

void tcNode::RearrangeChildren(const std::vector<tcNode*>& aNodes, const std::vector<int>* pSlots)
{
    auto tOneByOne = [&] {
        for (tcNode* p : aNodes)
            RemoveChild(p);
        // A node without a place of its own (a short list) goes in order.
        if (pSlots)
            for (size_t k = 0; k < aNodes.size(); ++k)
            {
                if (k < pSlots->size())
                    InsertChild((*pSlots)[k], aNodes[k]);
                else
                    AddChildOrdered(aNodes[k]);
            }
        else
            for (tcNode* p : aNodes)
                AddChildOrdered(p);
    };
    if (aNodes.empty() || (pSlots && pSlots->size() != aNodes.size()) || !tInsertionsUnseen(Evt_NodeRemoved) ||
        !tInsertionsUnseen(Evt_NodePostRemove) || !tInsertionsUnseen(Evt_NodeInserted) ||
        !tTriggersUnseen(Evt_AttributeModified))
        return tOneByOne();

    // Every node must be a child once, of one element type for ordered
    // insertion, with no other child of that type; anything else goes the
    // long way. The nodes are marked through their parent meanwhile.
    static char s_cMark;
    tcNode* const pMark = reinterpret_cast<tcNode*>(&s_cMark); // compared, never followed
    const tcElement* pType = aNodes.front()->GetElement();
    bool bPlain = true;
    size_t nMarked = 0;
    for (tcNode* p : aNodes)
    {
        if (!p || p->m_pParent != this || (!pSlots && p->GetElement() != pType))
        {
            bPlain = false;
            break;
        }
        p->m_pParent = pMark;
        ++nMarked;
    }
    size_t nFound = 0;
    bool bOtherOfType = false;
    if (bPlain)
        for (const tcNode* c : GetChildren())
        {
            if (c && c->m_pParent == pMark)
                ++nFound;
            else if (c && c->GetElement() == pType)
                bOtherOfType = true;
        }
    if (!bPlain || nFound != aNodes.size() || (!pSlots && bOtherOfType))
    {
        for (size_t k = 0; k < nMarked; ++k)
            aNodes[k]->m_pParent = this;
        return tOneByOne();
    }

    {
        UnfitChildList();
        tcNode** ap = ChildPlaces();
        const size_t n = GetNumChildren();
        const size_t uKept = static_cast<size_t>(
            std::remove_if(ap, ap + n, [pMark](const tcNode* c) { return c && c->m_pParent == pMark; }) - ap);
        if (!HasChildBlock())
            m_pChildren = uKept ? m_pChildren : nullptr;
        else
            ChildBlock()->uCount = static_cast<uint32_t>(uKept);
    }
    ChildListChanged();
    for (tcNode* p : aNodes)
    {
        p->m_pParent = nullptr;
        tNoteNodeDeleted();
        Evt_NodeRemoved.Trigger(this, p);
        Evt_NodePostRemove.Trigger(this, p);
    }

    if (pSlots)
    {
        for (size_t k = 0; k < aNodes.size(); ++k)
        {
            const int n = (*pSlots)[k];
            InsertAt(n < 0 ? GetNumChildren() : static_cast<size_t>(n), aNodes[k]);
            Evt_NodeInserted.Trigger(this, aNodes[k]);
        }
        return;
    }
    // Ordered insertion puts each node after the one before it: the places
    // before the first node's conform no better for a later one, since
    // taking nodes out of a conforming list leaves it conforming.
    int nPlace = -1;
    bool bRenumber = true;
    if (GetElement() && GetElement()->AllowsPCDATA())
        bRenumber = false;
    else if (pType && GetElement() && GetElement()->GetChildIndexByID(pType->GetID()) >= 0)
        nPlace = tFindOrderedPlace(GetElement(), GetChildren(), pType);
    for (size_t k = 0; k < aNodes.size(); ++k)
    {
        tcNode* p = aNodes[k];
        if (nPlace < 0)
        {
            InsertAt(GetNumChildren(), p);
            Evt_NodeInserted.Trigger(this, p);
            if (bRenumber)
                Renumber(p);
            continue;
        }
        InsertAt(static_cast<size_t>(nPlace) + k, p);
        Renumber(p);
        Evt_NodeInserted.Trigger(this, p);
    }
}

int tcNode::MoveNodeUp()
{
    if (!m_pParent)
        return -1;
    const int nIndex = FindOurIndex();
    if (nIndex <= 0)
        return -1;
    std::swap(m_pParent->ChildPlaces()[nIndex], m_pParent->ChildPlaces()[nIndex - 1]);
    m_pParent->ChildListChanged();
    Renumber(this);
    return nIndex - 1;
}

int tcNode::MoveNodeDown()
{
    if (!m_pParent)
        return -1;
    const int nIndex = FindOurIndex();
    if (nIndex < 0 || static_cast<size_t>(nIndex) + 1 >= m_pParent->GetNumChildren())
        return -1;
    std::swap(m_pParent->ChildPlaces()[nIndex], m_pParent->ChildPlaces()[nIndex + 1]);
    m_pParent->ChildListChanged();
    Renumber(this);
    return nIndex + 1;
}

int tcNode::MoveUpRel()
{
    const tcNode* pPrev = GetPrevious();
    if (!pPrev || pPrev->GetElement() != GetElement())
        return -1;
    return MoveNodeUp();
}

int tcNode::MoveDownRel()
{
    const tcNode* pNext = GetNext();
    if (!pNext || pNext->GetElement() != GetElement())
        return -1;
    return MoveNodeDown();
}

// --- Look-ups -------------------------------------------------------------

int tcNode::FindIndex(const tcNode* pChild) const
{
    if (!pChild)
        return -1;
    const tcNodeChildren a = GetChildren();
    auto it = std::find(a.begin(), a.end(), pChild);
    return it == a.end() ? -1 : static_cast<int>(it - a.begin());
}

namespace
{
// Where FindOurIndex last found a node among the children of a few parents,
// on this thread: a walk over siblings asks next for a neighbour of the last
// answer. A hint is used only where the parent's list holds the node at that
// place, and a node is listed at most once (attaching refuses a node that
// has a parent), so a confirmed hint is the answer a scan gives. The parents
// are compared, never followed.
struct tsSiblingHint
{
    const tcNode* pParent = nullptr;
    size_t uIndex = 0;
};
constexpr size_t kSiblingHints = 16;
// Lists this short are scanned: cheaper than the hint.
constexpr size_t kShortList = 16;
thread_local tsSiblingHint t_aSiblingHints[kSiblingHints];
}

int tcNode::FindOurIndex() const
{
    const tcNode* pParent = m_pParent;
    if (!pParent)
        return -1;
    const tcNodeChildren a = pParent->GetChildren();
    const size_t n = a.size();
    if (n <= kShortList)
        return pParent->FindIndex(this);
    const uintptr_t uKey = reinterpret_cast<uintptr_t>(pParent);
    tsSiblingHint& hint = t_aSiblingHints[((uKey >> 6) ^ (uKey >> 12)) % kSiblingHints];
    if (hint.pParent == pParent)
    {
        const size_t i = hint.uIndex;
        // The same place, the next and the previous one (i - 1 wraps to a
        // place out of range for 0).
        for (const size_t k : {i, i + 1, i - 1})
            if (k < n && a[k] == this)
            {
                hint.uIndex = k;
                return static_cast<int>(k);
            }
    }
    const int nIndex = pParent->FindIndex(this);
    if (nIndex >= 0)
    {
        hint.pParent = pParent;
        hint.uIndex = static_cast<size_t>(nIndex);
    }
    return nIndex;
}

int tcNode::FindOurIndexOfSameType() const
{
    const int nIndex = FindOurIndex();
    if (nIndex < 0)
        return 0;
    int nCount = 0;
    for (int i = nIndex - 1; i >= 0; --i)
    {
        const tcNode* p = m_pParent->ChildData()[i];
        if (!p || p->GetElement() != GetElement())
            break;
        ++nCount;
    }
    return nCount;
}

tcNode* tcNode::GetPrevious() const
{
    const int nIndex = FindOurIndex();
    return nIndex > 0 ? m_pParent->ChildData()[nIndex - 1] : nullptr;
}

tcNode* tcNode::GetNext() const
{
    const int nIndex = FindOurIndex();
    if (nIndex < 0 || static_cast<size_t>(nIndex) + 1 >= m_pParent->GetNumChildren())
        return nullptr;
    return m_pParent->ChildData()[nIndex + 1];
}

namespace
{
// The conformance walk over a sequence of element types (null matches no
// relation).
template <typename GetType>
int tConformance(int nLimit, const tcElement* pElement, size_t n, GetType typeAt)
{
    if (n == 0 || nLimit <= 0 || !pElement)
        return 0;
    const int m = static_cast<int>(pElement->GetNumChildren());
    const int k = std::min(nLimit, m);
    size_t i = 0;
    int j = 0;
    for (;;)
    {
        const tcElement* t = typeAt(i);
        while (j < m && (!t || pElement->GetChildElement(j) != t))
            ++j;
        if (j >= k)
            return static_cast<int>(i);
        while (i < n && typeAt(i) == pElement->GetChildElement(j))
            ++i;
        if (i >= n)
            return static_cast<int>(n);
    }
}
}

int FindChildElementInChildNodes(int nLimit, const tcElement* pElement, const std::vector<tcElement*>* pTypes)
{
    if (!pTypes)
        return 0;
    return tConformance(nLimit, pElement, pTypes->size(), [&](size_t i) -> const tcElement* { return (*pTypes)[i]; });
}

int tcNode::FindChildElementInChildNodes(int nLimit) const
{
    const tcNodeChildren a = GetChildren();
    return tConformance(nLimit, GetElement(), a.size(),
                        [&](size_t i) -> const tcElement* { return a[i] ? a[i]->GetElement() : nullptr; });
}

int tFindNodeIndexOfSameClassType(const tcNode* pNode)
{
    if (!pNode || !pNode->GetParent())
        return -1;
    const int nClass = pNode->GetClassType();
    int nCount = 0;
    for (const tcNode* p : pNode->GetParent()->GetChildren())
    {
        if (p == pNode)
            return nCount;
        if (p && p->GetClassType() == nClass)
            ++nCount;
    }
    return -1;
}

// --- Entries --------------------------------------------------------------

int tcEntry::GetClassType() const
{
    return NODE_ENTRY;
}

bool tcEntry::IsKindOfClass(int nClass) const
{
    return nClass == NODE_NODE || nClass == NODE_ENTRY;
}

const wchar_t* tcEntry::GetClassName() const
{
    return L"NODE_ENTRY";
}

void tcEntry::StampChangedTime()
{
    // From the epoch seconds: Now() goes through mktime, which re-reads the
    // zone file on every call, and loads stamp every entry.
    const wxDateTime now(std::time(nullptr));
    if (tGetNodeHooks().pfnSetChangedTimestamp)
    {
        tGetNodeHooks().pfnSetChangedTimestamp(this, now);
        return;
    }
    tSetChangedTimestamp(this, now);
}

namespace
{
std::atomic<tfEntryMarked> g_fEntryMarked{nullptr};

void NoteMarked(tcEntry* pEntry)
{
    if (tfEntryMarked f = g_fEntryMarked.load(std::memory_order_relaxed))
        f(pEntry);
}
} // namespace

void tSetEntryMarkedHook(tfEntryMarked fHook) { g_fEntryMarked.store(fHook); }

void tcEntry::SetNew(bool bNew, bool bStamp)
{
    if (bNew)
        m_uEditFlags |= EDITFLAG_NEW;
    else
        m_uEditFlags &= ~EDITFLAG_NEW;
    if (bStamp && !g_bAdminNoUpdateTimestamps)
        StampChangedTime();
    if (bNew)
        NoteMarked(this);
}

void tcEntry::SetChanged(bool bChanged, bool bStamp)
{
    if (bChanged)
        m_uEditFlags |= EDITFLAG_CHANGED;
    else
        m_uEditFlags &= ~EDITFLAG_CHANGED;
    if (bChanged && bStamp && !g_bAdminNoUpdateTimestamps)
        StampChangedTime();
    if (bChanged)
        NoteMarked(this);
}

void tcEntry::SetLemmaSign(const wchar_t* sText)
{
    tcAttribute* pAttr = GetElement() ? GetElement()->FindAttributeByID(ATTRID_LEMMASIGN) : nullptr;
    if (!pAttr)
        return;
    if (!sText)
        sText = L"";
    if (pAttr->GetType() == ATTR_CDATA)
        SetAttributeS(pAttr, sText);
    else
        SetAttributeDisplayByString(pAttr, sText, false, wxString(L","));
}

const wchar_t* tcEntry::GetLemmaSign() const
{
    const tcAttribute* pAttr = GetElement() ? GetElement()->FindAttributeByID(ATTRID_LEMMASIGN) : nullptr;
    if (!pAttr || pAttr->GetType() != ATTR_CDATA)
        return L"";
    return GetAttributeSByID(ATTRID_LEMMASIGN);
}

std::wstring tcEntry::GetLemmaSignL()
{
    const tcAttribute* pAttr = GetElement() ? GetElement()->FindAttributeByID(ATTRID_LEMMASIGN) : nullptr;
    if (!pAttr)
        return std::wstring();
    if (pAttr->GetType() == ATTR_CDATA)
        return GetAttributeS(pAttr);
    return GetAttributeDisplayAsString(pAttr, nullptr);
}

int tcSubentry::GetClassType() const
{
    return NODE_SUBENTRY;
}

bool tcSubentry::IsKindOfClass(int nClass) const
{
    return nClass == NODE_NODE || nClass == NODE_ENTRY || nClass == NODE_SUBENTRY;
}

const wchar_t* tcSubentry::GetClassName() const
{
    return L"NODE_SUBENTRY";
}

// Copying is in vkClone.cpp, comparison and entry XML in vkNodeCompare.cpp
// and vkNodeXML.cpp.

// --- Deletion hook ------------------------------------------------------

namespace
{
std::atomic<tfModelObjectDeleted> g_fDeletedHook{nullptr};
}

void tSetModelObjectDeletedHook(tfModelObjectDeleted fHook) { g_fDeletedHook.store(fHook); }

void tModelObjectDeleted(const void* pObject)
{
    if (tfModelObjectDeleted f = g_fDeletedHook.load(std::memory_order_relaxed))
        f(pObject);
}
