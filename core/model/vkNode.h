// The node tree of a document: the base class tcNode with its children,
// value slots, queries and traversals, and the element, entry and subentry
// nodes. Text, CDATA and error nodes are in model/vkTextNode.h.
//
// Nodes take no lock; they are used on the thread that owns the document
// (others hold the document's write lock). Events fire synchronously inside
// the operations.
#pragma once

#include "model/vkElement.h"
#include "model/vkNodeValue.h"
#include "model/vkSpecialType.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

class tcAttribute;
class tcCloneContext;
class tcDocument;
class tcDTD;
class tcEntry;
class tcNode;
class tcUserManager;
class wxDateTime;
class wxString;
struct tsCompareContext;

// The attribute names under which node IDs travel in entry XML and
// document XML: "id", and "kelvonilex__id" on elements whose type has an
// attribute of its own named "id" (a termbase's concept identifiers), so
// that a tag never carries the same name twice.
extern const wchar_t* const gsInternalIdAttrName;
extern const wchar_t* const gsPrefixedIdAttrName;
// The name the node ID of an element of this type is written under.
const wchar_t* tNodeIDAttrName(const tcElement* pElement);
// The name the node ID of a tag read back is taken from: the prefixed name
// when the tag carries it (then "id" is the type's own attribute), else
// sPlain (files written before the prefixed name, and all other types).
const wchar_t* tNodeIDAttrNameOnTag(bool bTagHasPrefixedID, const wchar_t* sPlain = gsInternalIdAttrName);

// What nodes need of the document, automatic numbering and the scripting
// services, which live in their own units and fill these hooks when they
// start. A missing hook is treated as stated beside it.
struct tsNodeHooks
{
    // The user manager of the node's document. Missing: users are unknown
    // (user-kind values show "" and cannot be set from a name).
    tcUserManager* (*pfnGetUserManager)(tcNode* pNode) = nullptr;
    // Recalculates the automatic numbers of the children of the node's
    // parent that share the node's element type. Missing: nothing.
    void (*pfnCalculateAutoNumbering)(tcNode* pNode) = nullptr;
    // Writes the time into every date-changed attribute of the node.
    // Missing: "%Y-%m-%d %H:%M:%S" local time through SetAttributeS.
    void (*pfnSetChangedTimestamp)(tcNode* pNode, const wxDateTime& time) = nullptr;
    // Runs a script's top level in the scripting state and puts its first
    // result as text into sResult (the compiler's message when it does not
    // compile); 0 on success. Missing: the library's script runner
    // (model/vkScriptRunner.h).
    int (*pfnExecuteScript)(const wxString& sScript, wxString& sResult) = nullptr;
    // Exchanges the scripting API's current node and entry with the two
    // given. Missing: nothing.
    void (*pfnSwapScriptCurrent)(tcNode*& pNode, tcEntry*& pEntry) = nullptr;
};
void tSetNodeHooks(const tsNodeHooks& hooks);
const tsNodeHooks& tGetNodeHooks();

// Changes of the ID of a node that has a parent, counted over every
// document, so that look-ups by ID can tell whether what they saw still
// holds; only ever grows.
void tNoteAttachedIDChange();
unsigned long long tAttachedIDChanges();

// Visitors of the traversals: return false to stop.
typedef bool (*tfNodeVisitor)(tcNode* pNode, void* pContext);
typedef bool (*tfNodeVisitor2)(tcNode* pNode, void* pContext1, void* pContext2);

// tcNodeChildren is the read-only list of a node's children that
// GetChildren gives. It reads the node's list at each call, as a reference
// to the list would: its size is always the current one, and pointers and
// iterators taken from it hold until the list next changes.
class tcNodeChildren
{
public:
    typedef tcNode* value_type;
    typedef size_t size_type;
    typedef tcNode* const& const_reference;
    typedef const_reference reference;
    typedef tcNode* const* const_iterator;
    typedef const_iterator iterator;
    typedef std::reverse_iterator<const_iterator> const_reverse_iterator;

    explicit tcNodeChildren(const tcNode* pNode) : m_pNode(pNode) {}

    size_t size() const;
    bool empty() const { return size() == 0; }
    // The places the list holds before it has to grow.
    size_t capacity() const;
    tcNode* const* data() const;
    tcNode* const& operator[](size_t i) const { return data()[i]; }
    tcNode* const& front() const { return data()[0]; }
    tcNode* const& back() const { return data()[size() - 1]; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    // A copy, for callers that change the list while they go through it.
    std::vector<tcNode*> ToVector() const { return std::vector<tcNode*>(begin(), end()); }
    explicit operator std::vector<tcNode*>() const { return ToVector(); }

private:
    const tcNode* m_pNode;
};

// tcNode is one node of a document tree. It owns its children and the
// values in its slots (one per attribute definition of its element type);
// the element type belongs to the schema, which must outlive the node.
class tcNode
{
public:
    // ID 0, no children, no parent, no slots, no element type.
    tcNode();
    // Destroys the subtree; an attached node is first removed from its
    // parent, which fires Evt_NodeRemoved and Evt_NodePostRemove.
    virtual ~tcNode();

    // Class information.
    virtual int GetClassType() const;
    virtual bool IsKindOfClass(int nClass) const;
    virtual const wchar_t* GetClassName() const;
    // GetElementName as UTF-8.
    virtual std::string GetName8() const;
    // The element type's name, or "(NO_TYPE)" without one.
    virtual const wchar_t* GetElementName() const;
    // Fires Evt_NodeDeleteFromDoc (node, node).
    virtual void PreDeleteFromDoc();

    // Virtual value setters (see Values below).
    virtual void SetAttributeListID(tcAttribute* pAttr, unsigned int uID);
    virtual void AddAttributeListID(tcAttribute* pAttr, unsigned int uID);
    virtual bool HasAttributeListID(tcAttribute* pAttr, unsigned int uID);
    virtual void RemoveAttributeListID(tcAttribute* pAttr, unsigned int uID);
    virtual bool ToggleAttributeListID(tcAttribute* pAttr, unsigned int uID);
    virtual bool ToggleAttributeListItem(tcAttribute* pAttr, const wchar_t* sText);
    virtual void SetAttributeS(tcAttribute* pAttr, const wchar_t* sText);
    virtual bool SetAttributeSByID(unsigned int uID, const wchar_t* sText);
    virtual void SetAttributeI(tcAttribute* pAttr, int nValue);
    virtual bool SetAttributeIByID(unsigned int uID, int nValue);
    virtual void SetAttributeP(tcAttribute* pAttr, const wchar_t* sText);
    virtual bool SetAttributePByID(unsigned int uID, const wchar_t* sText);

    // Removal: the child is detached (parent null), not destroyed; the
    // caller owns it. Nothing for null, a non-child or a bad position.
    virtual void RemoveChild(tcNode* pChild);
    virtual void RemoveNode();
    virtual void RemoveChildByIndex(unsigned int uIndex);

    // Comparison, copying and entry XML, specified with those features.
    virtual bool CompareNode(tcNode* pOther, tsCompareContext& ctx);
    // Compares the subtrees, children paired by position (model/vkNodeCompare.h).
    bool CompareTree(tcNode* pOther, tsCompareContext& ctx);
    // Copies the source's attribute values into this node, merging missing
    // definitions into this node's schema when the context says so
    // (model/vkClone.h).
    virtual void Clone(tcNode* pSource, tcCloneContext& ctx);
    // Makes this node a copy of the source: Clone, then copies of the
    // source's children appended below it. This node keeps its own ID.
    void CloneTree(tcNode* pSource, tcCloneContext& ctx);
    virtual std::wstring GenerateXML(bool bChildren, bool bIDs, bool bCDATA);
    virtual bool ParseXML(const wxString& sText, tcDocument* pDoc, int nIndex, std::vector<tcNode*>* pNodes);
    // The entry XML of every child in order; "" without children.
    std::wstring GenerateXMLChildren(bool bIDs, bool bCDATA);
    // The scanner of ParseXML: adds each node it makes to pNodes when given,
    // else appends it as this node's last child. False on an error.
    bool ParseXMLWorker(const wxString& sText, tcDocument* pDoc, std::vector<tcNode*>* pNodes);

    // Plain accessors.
    unsigned int GetID() const { return m_uID; }
    void SetID(unsigned int uID)
    {
        if (m_pParent && uID != m_uID)
            tNoteAttachedIDChange();
        m_uID = uID;
    }
    tcNode* GetParent() const { return m_pParent; }
    unsigned int GetNumChildren() const
    {
        const uintptr_t u = ChildWord();
        const unsigned int nTag = static_cast<unsigned int>(u & nChildTagMask);
        return nTag == 1 ? ChildBlock()->uCount : nTag ? nTag : (u ? 1u : 0u);
    }
    // Null (with a log line) for a position out of range.
    tcNode* GetChild(int nIndex) const;
    tcNodeChildren GetChildren() const { return tcNodeChildren(this); }
    void ReserveSpaceForChildren(int nCount);
    // Gives a list of 2 to 7 children the exact room they take, without the
    // list's header (most nodes of a loaded document have a few children).
    // A later change of the list gives it a header again.
    void FitChildList();
    // For a reader that knows how many children follow: a node without
    // children gets a fitted list of nCount (2 to 7) empty places, which it
    // fills in order with FillFittedPlace (true); otherwise the room is
    // reserved as ReserveSpaceForChildren does (false).
    bool ReserveFittedChildren(int nCount);
    // Puts a fresh child (no parent) into the empty place uPos of such a
    // list, without the event; false (nothing done) otherwise.
    bool FillFittedPlace(unsigned int uPos, tcNode* pChild)
    {
        if (!HasFittedList() || uPos >= GetNumChildren() || !pChild || pChild->m_pParent || pChild == this ||
            FittedPlaces()[uPos])
            return false;
        FittedPlaces()[uPos] = pChild;
        pChild->m_pParent = this;
        ChildListChanged();
        return true;
    }
    // Drops the empty places at the end of the list: for such a reader that
    // stopped short.
    void DropEmptyPlacesAtEnd()
    {
        const unsigned int n = GetNumChildren();
        if (n > 0 && !ChildData()[n - 1])
            DropEmptyPlaces();
    }
    tcElement* GetElement() const
    {
        if (m_uValueWord & nBareElementBit)
            return reinterpret_cast<tcElement*>(m_uValueWord & ~nBareElementBit);
        const tsValueBlock* pBlock = ValueBlock();
        return pBlock ? pBlock->pElement : nullptr;
    }
    bool IsElementNode() const { return GetElement() != nullptr; }
    unsigned int GetElementTypeID() const
    {
        const tcElement* pElement = GetElement();
        return pElement ? pElement->GetID() : 0;
    }
    bool IsClass(int nClass) const { return GetClassType() == nClass; }
    // The number of value slots.
    unsigned int GetNumAttributes() const { return m_uNumValues; }
    // The element type's definition at that index; null when out of range.
    tcAttribute* GetAttributeDescriptor(int nIndex) const;
    tcAttribute* GetAttrDesc(int nIndex) const { return GetAttributeDescriptor(nIndex); }
    // The schema of the first node upward (this one included) that has an
    // element type; null when none has.
    tcDTD* GetDTD() const;
    // The node has an element type listed (by element ID) in the list.
    bool IsSpecialType(const std::vector<tcAttributeDesc>& aDesc) const;

    // Element type and destruction.
    // Records the type and gives the node one slot per definition, filled
    // with defaults (bNoDefaults: without the definitions' default texts).
    // Values held before are freed.
    void SetElement(tcElement* pElement, bool bNoDefaults);
    // SetElement with the value of one text definition (CDATA or script,
    // not fixed) made in the same step instead of its default; other
    // definitions, or a null text, get what SetElement gives. No event: the
    // node is meant to be new. With a length, the first nLen characters of
    // sText are taken (it need not be terminated there).
    void SetElementWithText(tcElement* pElement, bool bNoDefaults, const tcAttribute* pAttr, const wchar_t* sText,
                            size_t nLen = static_cast<size_t>(-1));
    // SetElement for a fresh node (no element type, no values yet) as a copy
    // of model, a node of the same class: its element type and slots. False,
    // the node unchanged, when a value of model holds memory of its own (a
    // text or an ID list) or this node is not fresh. A reader that makes
    // many nodes of one type so copies one word a slot instead of working
    // out each default again.
    bool SetElementLike(const tcNode& model);
    // Destroys every child; no event.
    void DeleteAllChildren();

    // Children. A node that already has a parent is refused (logged) by the
    // operations that attach; so is null.
    // Appends and fires Evt_NodeInserted (this, child).
    void AddChildLast(tcNode* pChild);
    // Appends without the event: for a reader whose caller holds the
    // document-load events back, where every trigger would be dropped.
    void AddChildLastUnseen(tcNode* pChild)
    {
        // A reader's usual case, a fresh child into room it reserved, is
        // done here without the general insert's calls.
        if (pChild && !pChild->m_pParent && pChild != this)
        {
            if (HasChildBlock())
            {
                tsChildBlock* pBlock = ChildBlock();
                if (pBlock->uCount < pBlock->uRoom)
                {
                    pBlock->Places()[pBlock->uCount++] = pChild;
                    pChild->m_pParent = this;
                    ChildListChanged();
                    return;
                }
            }
            else if (!m_pChildren)
            {
                m_pChildren = pChild;
                pChild->m_pParent = this;
                ChildListChanged();
                return;
            }
        }
        if (CanAttach(pChild, "AddChildLast"))
            InsertAt(GetNumChildren(), pChild);
    }
    // Inserts before nIndex; a negative or too large position appends.
    void InsertChild(int nIndex, tcNode* pChild);
    // Inserts the nodes in their order before nIndex (a negative or too
    // large position appends) with one move of the later children, then
    // fires Evt_NodeInserted (this, child) for each in order. Nodes the
    // attach rules refuse are skipped (logged), as are repeats.
    void InsertChildren(int nIndex, const std::vector<tcNode*>& aChildren);
    // Inserts where the element type's child relations place the child and
    // returns its position; -1 when refused.
    int AddChildOrdered(tcNode* pChild);
    // Detaches the node from its parent and adds it here in order.
    int MoveNode(tcNode* pNode);
    // Moves the child at nFrom to nTo; false for bad or equal positions.
    bool MoveChild(int nFrom, int nTo);
    // Puts pNew (detached) in pOld's place; a pOld that is not a child is
    // reported and changes nothing.
    void ReplaceChild(tcNode* pOld, tcNode* pNew);
    // Grows the list with empty places up to nIndex and stores the child
    // there, overwriting without detaching; no event. For loaders that fill
    // known positions: every place must be filled before the tree is used
    // (walkers skip empty places). A negative position is refused.
    void SetChildAt(int nIndex, tcNode* pChild);
    // Exchanges two children; no event. Bad positions are refused.
    void SwopChildren(int n1, int n2);
    // Re-adds every child in order with AddChildOrdered.
    void ReorderChildren();
    // Takes the children out and adds them back in the given order, as
    // RemoveChild for each and then InsertChild at the given places (when
    // given, one per child) or else AddChildOrdered for each would, with the
    // same events and renumbering. When nobody can watch the list change,
    // the removals happen at once and the ordered places are looked up once.
    void RearrangeChildren(const std::vector<tcNode*>& aNodes, const std::vector<int>* pSlots);
    // Moves among siblings and returns the new position, -1 when the node
    // cannot move. No event; the moved node is renumbered.
    int MoveNodeUp();
    int MoveNodeDown();
    // As above, only within a run of siblings of the same element type.
    int MoveUpRel();
    int MoveDownRel();

    // Sibling and index look-ups.
    int FindIndex(const tcNode* pChild) const;
    int FindOurIndex() const;
    // The number of directly preceding siblings of the same element type.
    int FindOurIndexOfSameType() const;
    tcNode* GetPrevious() const;
    tcNode* GetNext() const;
    // The length of the front of the children whose type runs follow the
    // order of the first nLimit child relations (the number of children
    // when they conform).
    int FindChildElementInChildNodes(int nLimit) const;

    // Child queries. By element type, a child without type counts as ID 0.
    bool HaveChildrenOfElementType(unsigned int uID) const;
    bool HaveChildrenOfClassType(int nClass) const;
    bool HaveChildrenOfClassKind(int nClass) const;
    int GetNumChildrenOfElementType(unsigned int uID) const;
    int GetNumChildrenOfClassType(int nClass) const;
    int GetNumChildrenOfClassKind(int nClass) const;
    // The n-th (from 0) matching child; null when not that many or n < 0.
    tcNode* GetNthChildOfElementType(unsigned int uID, int n) const;
    tcNode* GetNthChildOfClassType(int nClass, int n) const;
    tcNode* GetNthChildOfClassKind(int nClass, int n) const;
    // The first child of that class type, or null.
    tcNode* FindNodeOfClassType(int nClass) const;

    // Subtree queries; the subtree includes the node itself. By element
    // type, nodes without type never match.
    bool HasDescendantsOfElementType(unsigned int uID) const;
    bool HasDescendantsOfClassType(int nClass) const;
    bool HasDescendantsOfClassKind(int nClass) const;
    int GetNumDescendantsOfElementType(unsigned int uID) const;
    int GetNumDescendantsOfClassType(int nClass) const;
    int GetNumDescendantsOfClassKind(int nClass) const;
    // Nodes below this one.
    int GetNumDescendants() const;
    // The n-th (from 0) match in pre-order; a negative n gives the first.
    tcNode* GetNthDescendantOfElementType(unsigned int uID, int n);
    tcNode* GetNthDescendantOfClassType(int nClass, int n);
    tcNode* GetNthDescendantOfClassKind(int nClass, int n);
    // Counting from 1, the node at which the count of nodes whose element ID
    // is listed reaches n (0: this node unless it matches; negative: null).
    tcNode* GetNthDescendantOfSpecialType(const std::vector<tcAttributeDesc>& aDesc, int n);
    // The n-th node below this one in pre-order (0: the first child); null
    // without children or when not that many.
    tcNode* GetNthDescendant(int n);
    // pNode is this node or one of its ancestors.
    bool IsDescendantOf(const tcNode* pNode) const;
    // pNode lies in the subtree.
    bool FindDescendant(const tcNode* pNode) const;
    tcNode* FindDescendantByID(unsigned int uID);
    // The node of the subtree at that address, or null.
    tcNode* FindDescendantByMemoryAddress(long nAddress);

    // Traversals in pre-order; false when a visitor stopped them. A node
    // that does not match is skipped but its children are visited.
    bool ForAllNodes(tfNodeVisitor fn, void* pContext);
    bool ForAllNodes(tfNodeVisitor2 fn, void* pContext1, void* pContext2);
    bool ForAllNodesOfClassType(int nClass, tfNodeVisitor fn, void* pContext);
    bool ForAllNodesOfClassType(int nClass, tfNodeVisitor2 fn, void* pContext1, void* pContext2);
    bool ForAllNodesOfClassKind(int nClass, tfNodeVisitor fn, void* pContext);
    bool ForAllNodesOfClassKind(int nClass, tfNodeVisitor2 fn, void* pContext1, void* pContext2);
    // A node without element type counts as ID 0.
    bool ForAllNodesOfElementType(unsigned int uID, tfNodeVisitor fn, void* pContext);
    bool ForAllNodesOfElementType(unsigned int uID, tfNodeVisitor2 fn, void* pContext1, void* pContext2);

    // Collectors: append in pre-order, never clear.
    bool FindDescendantsOfElementType(unsigned int uID, std::vector<tcNode*>& aOut);
    bool FindDescendantsOfClassType(int nClass, std::vector<tcNode*>& aOut);
    bool FindDescendantsOfClassKind(int nClass, std::vector<tcNode*>& aOut);
    // The node itself and every node below it.
    void GetAllDescendants(std::vector<tcNode*>& aOut);

    // Values. Every access checks the slot index against the number of
    // slots and of the element type's definitions, and the slot's own type:
    // a read of another family gives "", 0 or an empty list, a write of
    // another family is refused (logged, no event).
    //
    // Slots and defaults (no event).
    void CreateDefaultAttrValue(int nIndex, teType eType, int nValue, const wchar_t* sText, bool bNoDefaults);
    void DestroyAttributeValue(int nIndex);
    void ResetAttributeValue(int nIndex);
    void ChangeAttributeType(int nIndex, teType eType, int nValue, const wchar_t* sText);
    void AttributeAdded(tcAttribute* pAttr);
    void AttributeInserted(int nIndex, tcAttribute* pAttr);
    void AttributeDeleted(int nIndex);
    void AttributesSwopped(int n1, int n2);
    // A fresh buffer of n characters in a text slot for a reader to fill
    // (it writes the terminator); null when the slot is not a text slot.
    wchar_t* AllocAttributeS(int nIndex, unsigned int n);
    // The type the slot's value was made for; ATTR_MAX when empty or out of
    // range.
    teType GetAttributeValueType(int nIndex) const;

    // Typed reads (no event). "Fixed-aware" reads answer the default text of
    // a fixed definition.
    // Fixed-aware text; "" for null or an empty slot.
    const wchar_t* GetAttributePStrValue(const tcAttribute* pAttr) const;
    const wchar_t* GetAttributeS(const tcAttribute* pAttr) const;
    const wchar_t* GetAttributeP(const tcAttribute* pAttr) const { return GetAttributeS(pAttr); }
    const wchar_t* GetAttributeSByIndex(unsigned int uIndex) const;
    const wchar_t* GetAttributeSByID(unsigned int uID) const;
    const wchar_t* GetAttributeSByName(const wchar_t* sName) const;
    int GetAttributeI(const tcAttribute* pAttr) const;
    unsigned int GetAttributeListID(const tcAttribute* pAttr) const;
    unsigned int GetAttributeSingleListID(const tcAttribute* pAttr) const { return GetAttributeListID(pAttr); }
    // Fixed-aware number.
    int GetAttributeIIntValue(const tcAttribute* pAttr) const;
    int GetAttributeIByIndex(unsigned int uIndex) const;
    unsigned int GetAttributeListIDByIndex(unsigned int uIndex) const;
    int GetAttributeIByID(unsigned int uID) const;
    // The slot's item IDs (owned by the node); null for a null definition,
    // an empty list for a slot that holds none.
    const std::vector<unsigned int>* GetAttributeListN(const tcAttribute* pAttr) const;

    // Text forms. A null separator means the default of each form.
    std::wstring GetAttributeDisplayAsString(const tcAttribute* pAttr, const wchar_t* sSep);
    std::wstring GetAttributeDeprecatedAsString(const tcAttribute* pAttr, const wchar_t* sSep);
    std::wstring GetAttributeRawAsString(const tcAttribute* pAttr, const wchar_t* sSep);
    // Runs the attribute's script and gives its result.
    std::wstring GetAttributeLuaStrValue(const tcAttribute* pAttr);
    std::wstring GetAttributeDisplayAsStringByIndex(unsigned int uIndex, const wchar_t* sSep);
    std::wstring GetAttributeDeprecatedAsStringByIndex(unsigned int uIndex, const wchar_t* sSep);

    // Setters from text: bAddMissing adds unknown item texts to the list
    // (display and deprecated forms); sSep splits multi-item texts.
    bool SetAttributeRawByString(tcAttribute* pAttr, const wchar_t* sText, bool bAddMissing, const wxString& sSep);
    bool SetAttributeDisplayByString(tcAttribute* pAttr, const wchar_t* sText, bool bAddMissing,
                                     const wxString& sSep);
    bool SetAttributeDeprecatedByString(tcAttribute* pAttr, const wchar_t* sText, bool bAddMissing,
                                        const wxString& sSep);
    // Re-sorts an ordered multi-list into list order; true when the sort
    // exchanged anything. Fires whenever the definition was found.
    bool ReorderAttributeListItems(unsigned int uID);

    tcNode(const tcNode&) = delete;
    tcNode& operator=(const tcNode&) = delete;

    // Nodes live in the block storage of model/vkNodeStore.h: the document
    // that makes a node supplies the block, and a node deleted alone, or
    // after moving to another document, gives its memory back to its block.
    static void* operator new(size_t nBytes);
    static void operator delete(void* p);

protected:
    // The slot of a definition, or null (logged) when its index is out of
    // range; null for a null definition.
    tcAttrValue* Slot(const tcAttribute* pAttr);
    const tcAttrValue* Slot(const tcAttribute* pAttr) const;
    tcAttrValue* SlotByIndex(int nIndex, bool bLog);
    const tcAttrValue* SlotByIndex(int nIndex, bool bLog) const;
    // The first definition among the slots with that ID, or null.
    tcAttribute* FindSlotAttributeByID(unsigned int uID) const;
    // The slot of a definition when it holds the family of eFamily (given
    // as ATTR_CDATA, ATTR_NDATA or ATTR_LISTN); otherwise null, logged with
    // the operation's name unless that is null.
    tcAttrValue* WritableSlot(const tcAttribute* pAttr, teType eFamily, const char* sOperation);
    // Text and CDATA nodes have no element type and so no value slots; they
    // keep their text (a stored text, or null) where the value block would
    // be, which makes each of them, half the nodes of a document, two words
    // smaller.
    wchar_t* GetNodeText() const
    {
        return HoldsText() ? reinterpret_cast<wchar_t*>(m_uValueWord & ~uintptr_t(1)) : nullptr;
    }
    void SetNodeText(wchar_t* pText) { m_uValueWord = pText ? reinterpret_cast<uintptr_t>(pText) | 1 : 0; }
    // Renumbering through the hook.
    void Renumber(tcNode* pNode);
    // Called after every change of the list of children (insertions,
    // removals, replacements, moves and exchanges), for nodes that keep
    // look-ups over their children.
    virtual void ChildListChanged() {}
    void FireAttributeModified(tcAttribute* pAttr);

private:
    friend class tcNodeChildren;

    // The element type and the value slots of an element node, in one piece
    // of node storage:
    //   offset 0   8  the element type
    //   offset 8      m_uNumValues slots of 8 bytes
    struct tsValueBlock
    {
        tcElement* pElement;
        tcAttrValue* Slots() { return reinterpret_cast<tcAttrValue*>(this + 1); }
    };
    // An element type without definitions needs no block: the word holds
    // the element type itself, marked by this bit.
    static constexpr uintptr_t nBareElementBit = 2;
    bool HoldsText() const { return (m_uValueWord & 1) != 0; }
    tsValueBlock* ValueBlock() const
    {
        return (m_uValueWord & (1 | nBareElementBit)) ? nullptr : reinterpret_cast<tsValueBlock*>(m_uValueWord);
    }
    tcAttrValue* Values() const
    {
        tsValueBlock* pBlock = ValueBlock();
        return pBlock ? pBlock->Slots() : nullptr;
    }
    // Replaces the value block by one for pElement with uCount slots (none
    // at all for no element and no slots), moving the old slots over as
    // RebuildValues does.
    void ReplaceValueBlock(tcElement* pElement, unsigned int uCount, int nInsertAt, int nEraseAt);

    // A list of more than one child, in node storage, marked in the low bits
    // of m_pChildren (pieces are aligned to 8):
    //   1     a block with a header:
    //           offset 0   4  number of children
    //           offset 4   4  places (at least the number of children)
    //           offset 8      one pointer a place
    //   2..7  a fitted list (see ReserveFittedChildren): that many places,
    //         no header
    // A list of one child is the child itself (no mark), which spares the
    // block for the many nodes that hold a single text.
    struct tsChildBlock
    {
        uint32_t uCount;
        uint32_t uRoom;
        tcNode** Places() { return reinterpret_cast<tcNode**>(this + 1); }
    };
    static constexpr uintptr_t nChildTagMask = 7;
    static constexpr unsigned int nFittedMost = 7;
    uintptr_t ChildWord() const { return reinterpret_cast<uintptr_t>(m_pChildren); }
    bool HasChildBlock() const { return (ChildWord() & nChildTagMask) == 1; }
    bool HasFittedList() const { return (ChildWord() & nChildTagMask) > 1; }
    tsChildBlock* ChildBlock() const { return reinterpret_cast<tsChildBlock*>(ChildWord() & ~uintptr_t(1)); }
    tcNode** FittedPlaces() const { return reinterpret_cast<tcNode**>(ChildWord() & ~nChildTagMask); }
    tcNode* const* ChildData() const
    {
        const uintptr_t u = ChildWord();
        return (u & nChildTagMask) == 0 ? &m_pChildren : (u & nChildTagMask) == 1 ? ChildBlock()->Places()
                                                                                   : FittedPlaces();
    }
    tcNode** ChildPlaces() { return const_cast<tcNode**>(ChildData()); }
    // Gives a fitted list its header again (room for its children exactly).
    void UnfitChildList();
    // DropEmptyPlacesAtEnd when the last place is empty.
    void DropEmptyPlaces();
    // A block with room for at least uNeeded children (exactly that many
    // with bExact, else with room to grow), the children moved over.
    void GrowChildList(size_t uNeeded, bool bExact);
    // Puts n children in at uPos, which must not be beyond the end.
    void InsertPlaces(size_t uPos, tcNode* const* apChildren, size_t n);
    void ErasePlace(size_t uPos);
    // Lengthens the list to n places with empty ones.
    void ResizeChildList(size_t n);
    // Empties the list; bFree gives its block back too.
    void ClearChildList(bool bFree);
    // Refuses null and nodes that still have a parent.
    bool CanAttach(const tcNode* pChild, const char* sOperation) const;
    void InsertAt(size_t uPos, tcNode* pChild);
    int AddChildOrderedUnchecked(tcNode* pChild);
    // Appends the list item through the schema of this node.
    unsigned int AddMissingListItem(tcAttribute* pAttr, const wchar_t* sText);
    // The display (bDeprecated false) and deprecated setters from text.
    bool SetByItemText(tcAttribute* pAttr, const wchar_t* sText, bool bAddMissing, const wxString& sSep,
                       bool bDeprecated);
    bool SortIDsInListOrder(const tcAttribute* pAttr, std::vector<unsigned int>& aIDs);
    std::wstring UserName(int nUserID);
    // Replaces the slot array by one of uCount slots, moving the old slots
    // over in order: an empty slot comes in at nInsertAt, the slot at
    // nEraseAt is dropped (-1: neither). Values beyond uCount are freed.
    void RebuildValues(unsigned int uCount, int nInsertAt, int nEraseAt);

    unsigned int m_uID = 0;
    unsigned int m_uNumValues = 0;
    // Null without children, the only child itself, or the address of a
    // child block with the low bit set.
    tcNode* m_pChildren = nullptr;
    tcNode* m_pParent = nullptr;
    // The value block; the element type with nBareElementBit set when it has
    // no slots; null without element type. For text and CDATA nodes, which
    // never have one, their text with the low bit set instead (null without
    // text).
    uintptr_t m_uValueWord = 0;
};

inline size_t tcNodeChildren::size() const
{
    return m_pNode->GetNumChildren();
}

inline size_t tcNodeChildren::capacity() const
{
    return m_pNode->HasChildBlock() ? m_pNode->ChildBlock()->uRoom : size();
}

inline tcNode* const* tcNodeChildren::data() const
{
    return m_pNode->ChildData();
}

// The conformance count of a list of element types against the first
// nLimit child relations of pElement (see tcNode::FindChildElementInChildNodes).
int FindChildElementInChildNodes(int nLimit, const tcElement* pElement, const std::vector<tcElement*>* pTypes);

// The node's position among its parent's children of the same class type;
// -1 for null, a node without parent, or one its parent does not list.
int tFindNodeIndexOfSameClassType(const tcNode* pNode);

// tcElementNode is an element node of class 0.
class tcElementNode : public tcNode
{
public:
    tcElementNode() = default;
    ~tcElementNode() override = default;
};

// tcEntry is an entry of a language section, with its edit flags. Its
// well-known attributes have fixed IDs.
class tcEntry : public tcElementNode
{
public:
    // The ID of the entry element type, the same in every schema.
    static constexpr unsigned int ELEMENTID = 4;
    static constexpr unsigned int ATTRID_LEMMASIGN = 1;
    static constexpr unsigned int ATTRID_FREQUENCY = 3;
    static constexpr unsigned int ATTRID_HOMNUM = 6;
    static constexpr unsigned int ATTRID_INCOMPLETE = 8;
    static constexpr unsigned int EDITFLAG_CHANGED = 1;
    static constexpr unsigned int EDITFLAG_NEW = 2;

    tcEntry() = default;
    ~tcEntry() override = default;

    int GetClassType() const override;
    bool IsKindOfClass(int nClass) const override;
    const wchar_t* GetClassName() const override;

    // Sets or clears the new flag; with bStamp the changed time is written
    // (unless time stamps are off), whether the flag was set or cleared.
    void SetNew(bool bNew, bool bStamp);
    // Sets or clears the changed flag; the time is written only when both
    // are true (and time stamps are on).
    void SetChanged(bool bChanged, bool bStamp);
    bool IsNew() const { return (m_uEditFlags & EDITFLAG_NEW) != 0; }
    bool HasChanged() const { return (m_uEditFlags & EDITFLAG_CHANGED) != 0; }
    void ClearEditedFlags() { m_uEditFlags = 0; }
    unsigned int GetEditFlags() const { return m_uEditFlags; }

    // The headword: a text attribute is set as text, a list-typed one by
    // item text. Nothing without attribute 1; null counts as "".
    void SetLemmaSign(const wchar_t* sText);
    // "" unless attribute 1 is a text attribute.
    const wchar_t* GetLemmaSign() const;
    // The text, or for other types the display form.
    std::wstring GetLemmaSignL();
    bool IsIncomplete() const { return GetAttributeIByID(ATTRID_INCOMPLETE) != 0; }
    void SetIncomplete(bool bIncomplete) { SetAttributeIByID(ATTRID_INCOMPLETE, bIncomplete ? 1 : 0); }
    void SetFrequency(int nFrequency) { SetAttributeIByID(ATTRID_FREQUENCY, nFrequency); }
    void SetHomNum(int nHomNum) { SetAttributeIByID(ATTRID_HOMNUM, nHomNum); }
    int GetHomNum() const { return GetAttributeIByID(ATTRID_HOMNUM); }
    bool HasHomNumAttribute() const
    {
        return GetElement() && GetElement()->FindAttributeByID(ATTRID_HOMNUM) != nullptr;
    }

private:
    void StampChangedTime();

    unsigned int m_uEditFlags = 0;
};

// tcSubentry is an entry nested inside another entry.
class tcSubentry : public tcEntry
{
public:
    tcSubentry() = default;
    ~tcSubentry() override = default;

    int GetClassType() const override;
    bool IsKindOfClass(int nClass) const override;
    const wchar_t* GetClassName() const override;
};
