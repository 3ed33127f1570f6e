// Element types of a schema with their child relations and attribute
// definitions. The numbers below are stored in documents and used by
// scripts.
#pragma once

#include <string>
#include <vector>

class tcDTD;
class tcAttribute;
class tcElement;

// How often a child element may occur.
enum teChildRelationConstraint
{
    CHILD_ONE = 0,
    CHILD_ZEROORMORE = 1,
    CHILD_ONEORMORE = 2,
    CHILD_ZEROORONE = 3,
    CHILD_MAXIMUM = 4 // number of constraints, not a constraint
};

// Node class numbers of element types.
enum
{
    NODE_NODE = 0,
    NODE_DICTIONARY = 1,
    NODE_SECTION = 2,
    NODE_ENTRY = 4,
    NODE_SENSE = 5, // retired, stored as NODE_NODE
    NODE_REFERENCES = 6,
    NODE_SUBENTRY = 7,
    NODE_TE = 8,         // retired
    NODE_EXAMPLE = 9,    // retired
    NODE_DEFINITION = 10, // retired
    NODE_GASASE = 12,    // retired
    NODE_TEXTNODE = 13,
    NODE_ERROR = 14,
    NODE_CDATA = 15
};

// Element flags. The first four are restrictions that the editors apply.
constexpr unsigned int ELEMENTFLAG_NOCHILD = 1;
constexpr unsigned int ELEMENTFLAG_NODELETE = 2;
constexpr unsigned int ELEMENTFLAG_LOCKCHILDREN = 4;
constexpr unsigned int ELEMENTFLAG_LOCKATTRIBUTES = 8;
// The element may hold text content.
constexpr unsigned int ELEMENTFLAG_PCDATA = 16;
// A two-bit text-direction field.
constexpr unsigned int ELEMENTFLAG_DIRECTION_LO = 32;
constexpr unsigned int ELEMENTFLAG_DIRECTION_HI = 64;
constexpr unsigned int ELEMENTFLAG_DIRECTION_BITS = 96;
constexpr unsigned int ELEMENTFLAG_DIRECTION_RTL = 32;
constexpr unsigned int ELEMENTFLAG_DIRECTION_LTR = 64;

// Child-relation flags.
constexpr int CHILDFLAG_READONLY = 1;

// tcChildRelation says that an element type may hold children of another
// type, and how often.
struct tcChildRelation
{
    teChildRelationConstraint eConstraint = CHILD_ZEROORMORE;
    tcElement* pElement = nullptr; // not owned
    int nFlags = 0;
};

// tcElement is one element type of a schema: its ID, name, node class and
// flags, the children it allows and its attribute definitions (owned; a
// definition's position is its attribute index).
class tcElement
{
public:
    // Unnamed, ID 0, class 0, no flags, no children, no attributes. The owner
    // may be null; nothing is added to it.
    explicit tcElement(tcDTD* pOwner);
    // Deletes the attribute definitions; the child element types stay.
    virtual ~tcElement();

    tcDTD* GetDTD() const { return m_pOwner; }

    // The name; "" when unnamed, never null.
    virtual const wchar_t* GetName() const;
    // A copy; null stores "". No event. Empties the owner's look-up caches.
    void SetName(const wchar_t* sName);

    unsigned int GetID() const { return m_uID; }
    // Empties the owner's look-up caches; nothing else changes.
    void SetID(unsigned int uID);

    int GetClass() const { return m_nClass; }
    // The retired classes 5, 8, 9, 10 and 12 are stored as NODE_NODE.
    void SetClass(int nClass);

    unsigned int GetFlags() const { return m_uFlags; }
    void SetFlags(unsigned int uFlags) { m_uFlags = uFlags; }
    void EnableFlags(unsigned int uFlags) { m_uFlags |= uFlags; }
    void ClearFlags(unsigned int uFlags) { m_uFlags &= ~uFlags; }
    bool AllowsPCDATA() const { return (m_uFlags & ELEMENTFLAG_PCDATA) != 0; }
    void SetAllowPCDATA(bool bAllow);

    virtual bool IsGroup() const { return false; }

    // Child relations; positions count from 0.
    unsigned int GetNumChildren() const { return static_cast<unsigned int>(m_aChildren.size()); }
    // Null when out of range.
    tcElement* GetChildElement(int nIndex) const;
    // Null when out of range.
    const tcChildRelation* GetChildRelation(int nIndex) const;
    // Appends a relation and logs it; a null child is ignored. No event.
    void AddChildElement(tcElement* pChild, teChildRelationConstraint eConstraint, int nFlags);
    // Inserts before nPos (0 to the count) and logs; a null child is ignored.
    void AddChildElementAt(int nPos, tcElement* pChild, teChildRelationConstraint eConstraint, int nFlags);
    // Inserts a ready relation before nPos, without a log line.
    void AddChildElementAt(int nPos, const tcChildRelation& relation);
    // Moves relation nFrom so that it ends at nTo; false and no change for
    // bad or equal positions.
    bool MoveElement(int nFrom, int nTo);
    // Check conditions "n1>=0 && n1<m_aChildren.size()" and the same for n2.
    void SwopChildElements(int n1, int n2);
    // Copies the first relation to that type ID; false (out untouched) when
    // there is none.
    bool GetChildByID(unsigned int uID, tcChildRelation& out) const;
    tcElement* FindChildByID(unsigned int uID) const;
    int GetChildIndexByID(unsigned int uID) const;
    // -1 for a null name or when no child has exactly that name.
    int GetChildIndexByName(const wchar_t* sName) const;
    // Ignored when out of range.
    void SetChildRelationship(int nIndex, teChildRelationConstraint eConstraint);
    // 0 when out of range.
    int GetChildFlags(int nIndex) const;
    // Ignored when out of range.
    void SetChildFlags(int nIndex, int nFlags);
    // Ignored when out of range.
    void RemoveChildElement(int nIndex);
    // Removes every relation to that type ID.
    void RemoveChildElementByID(unsigned int uID);

    // Attribute definitions; positions count from 0.
    unsigned int GetNumAttributes() const { return static_cast<unsigned int>(m_apAttributes.size()); }
    // Null when out of range.
    // Inline: the native load asks once per attribute of every node.
    tcAttribute* GetAttribute(int nIndex) const
    {
        return nIndex >= 0 && static_cast<size_t>(nIndex) < m_apAttributes.size() ? m_apAttributes[nIndex] : nullptr;
    }
    // Takes ownership and sets the index to the position. No event.
    void AddAttribute(tcAttribute* pAttribute);
    // Inserts before nPos (0 to the count) and renumbers. No event.
    void InsertAttribute(int nPos, tcAttribute* pAttribute);
    // Deletes the definition at its own index, renumbers the rest and fires
    // Evt_ElementAttributeDeleted (element type, index).
    void DeleteAttribute(tcAttribute* pAttribute);
    // Check conditions "n1>=0 && n1<m_apAttributes.size()" and the same for n2.
    void SwopAttributes(int n1, int n2);
    // Null for a null name.
    tcAttribute* FindAttributeByName(const wchar_t* sName) const;
    tcAttribute* FindAttributeByID(unsigned int uID) const;
    // The definition with ID 0, which holds the element's text content.
    tcAttribute* FindAttributePCData() const;

    // -1 right to left, 1 left to right, 0 otherwise.
    int GetDirection() const;
    // True when marked right to left, or when every attribute is.
    bool IsRTL() const;

    tcElement(const tcElement&) = delete;
    tcElement& operator=(const tcElement&) = delete;

private:
    void ClearOwnerCaches();
    void Renumber(size_t uFrom);

    tcDTD* m_pOwner;
    int m_nClass = NODE_NODE;
    unsigned int m_uID = 0;
    unsigned int m_uFlags = 0;
    std::wstring m_sName;
    std::vector<tcChildRelation> m_aChildren;
    std::vector<tcAttribute*> m_apAttributes;
};
