// Attribute definitions of element types: value type, default kind and
// default text, flags and, for list types, the value list.
#pragma once

#include <string>

class tcElement;
class tcAttrList;

// Value types. The numbers are stored in documents and used by scripts;
// files and scripts may carry numbers outside the list, which the type can
// hold.
enum teType : int
{
    ATTR_CDATA = 0,     // text
    ATTR_NDATA = 1,     // 32-bit integer
    ATTR_LIST = 2,      // one list item ID
    ATTR_LISTN = 3,     // several list item IDs
    ATTR_LISTNS = 4,    // several list item IDs, kept in the list's item order
    ATTR_LUASCRIPT = 5, // text holding a script
    ATTR_MAX = 6        // number of types, not a type
};

// Default kinds. The numbers are stored in documents and used by scripts.
// Scripts may store any number here, so every int is a value of the type.
enum teDefaultType : int
{
    ATTRDEF_VALUE = 0,
    ATTRDEF_REQUIRED = 1,
    ATTRDEF_IMPLIED = 2,
    ATTRDEF_FIXED = 3,
    ATTRDEF_AUTONUMBER = 4,
    ATTRDEF_SOUNDFILE = 5,
    ATTRDEF_IMAGEFILE = 6,
    ATTRDEF_VIDEOFILE = 7,
    ATTRDEF_USERCREATED = 8,
    ATTRDEF_USERCHANGED = 9,
    ATTRDEF_DATECREATED = 10,
    ATTRDEF_DATECHANGED = 11,
    ATTRDEF_HYPERLINK = 12,
    ATTRDEF_MAX = 13 // number of kinds, not a kind
};

// Attribute flags, stored in documents.
constexpr unsigned int ATTRFLAG_FIXED = 1;
constexpr unsigned int ATTRFLAG_READONLY = 2;
constexpr unsigned int ATTRFLAG_NOF1 = 4;
constexpr unsigned int ATTRFLAG_NOCOMPARE = 8;
constexpr unsigned int ATTRFLAG_NOCLONE = 16;
constexpr unsigned int ATTRFLAG_EXPANDTILDE_DEPRECATED = 32;
constexpr unsigned int ATTRFLAG_NEVERNULL_DEPRECATED = 64;
constexpr unsigned int ATTRFLAG_NOOUTPUT = 128;
// The value is right-to-left text.
constexpr unsigned int ATTRFLAG_RTL = 256;

// tcAttribute is one attribute definition of an element type; the element
// type owns it. Its attribute index is its position in the owner's
// definitions and the slot of its value in every node of that type.
class tcAttribute
{
public:
    // ID 0, no flags, empty name and default, ATTR_CDATA, ATTRDEF_IMPLIED,
    // no list, index -1. The owner may be null; nothing is added to it.
    explicit tcAttribute(tcElement* pOwner);
    ~tcAttribute();

    tcElement* GetOwnerElement() const { return m_pOwner; }

    // ID 0 is the element's text content (PCDATA).
    unsigned int GetID() const { return m_uID; }
    // Changes nothing else; the editor that re-IDs fires its event.
    void SetID(unsigned int uID) { m_uID = uID; }

    // Never null.
    const wchar_t* GetName() const { return m_sName.c_str(); }
    // A copy; null stores "". No event.
    void SetName(const wchar_t* sName);
    // As SetName, then Evt_ElementAttributeRenamed (attribute, attribute).
    void RenameAttribute(const wchar_t* sName);

    teType GetType() const { return m_eType; }
    void SetType(teType eType) { m_eType = eType; }
    teDefaultType GetDefaultType() const { return m_eDefaultType; }
    void SetDefaultType(teDefaultType eType) { m_eDefaultType = eType; }

    // Never null.
    const wchar_t* GetDefault() const { return m_sDefault.c_str(); }
    // A copy; null stores "".
    void SetDefault(const wchar_t* sDefault);

    unsigned int GetFlags() const { return m_uFlags; }
    void SetFlags(unsigned int uFlags) { m_uFlags = uFlags; }
    void EnableFlags(unsigned int uFlags) { m_uFlags |= uFlags; }
    void ClearFlags(unsigned int uFlags) { m_uFlags &= ~uFlags; }
    // True when any bit of uFlags is set.
    bool TestFlag(unsigned int uFlags) const { return (m_uFlags & uFlags) != 0; }

    // The value list of a list-typed attribute (not owned), or null.
    tcAttrList* GetList() const { return m_pList; }
    // Null detaches; a list is logged. No event.
    void SetList(tcAttrList* pList);

    int GetAttributeIndex() const { return m_nAttributeIndex; }
    // Kept by the owner element type; nothing else is renumbered.
    void SetAttributeIndex(int nIndex) { m_nAttributeIndex = nIndex; }

    tcAttribute(const tcAttribute&) = delete;
    tcAttribute& operator=(const tcAttribute&) = delete;

private:
    unsigned int m_uID = 0;
    unsigned int m_uFlags = 0;
    std::wstring m_sName;
    std::wstring m_sDefault;
    teType m_eType = ATTR_CDATA;
    tcElement* m_pOwner;
    teDefaultType m_eDefaultType = ATTRDEF_IMPLIED;
    tcAttrList* m_pList = nullptr;
    int m_nAttributeIndex = -1;
};
