// Small value types of the document model: attribute descriptors and their
// lists, the document's special-type roles, the integer maps that remember
// label-set choices, and two entry helpers.
#pragma once

#include <wx/string.h>

#include <vector>

class tcAttribute;
class tcElement;
class tcEntry;

// tcAttributeDesc names one attribute of one element type, or with attribute
// ID 0 an element type as a whole. Copied by value.
struct tcAttributeDesc
{
    unsigned int idElement = 0;
    unsigned int idAttribute = 0;

    tcAttributeDesc() = default;
    tcAttributeDesc(unsigned int uElement, unsigned int uAttribute) : idElement(uElement), idAttribute(uAttribute) {}

    // The definition has this attribute ID and its owner this element ID;
    // false for null.
    bool Matches(const tcAttribute* pAttr) const;
    bool operator==(const tcAttributeDesc& o) const
    {
        return idElement == o.idElement && idAttribute == o.idAttribute;
    }
};

// Document-level roles. The numbers are stored in documents and published to
// scripts.
enum teSpecialType
{
    SPECIAL_UNDEFINED = -1,
    SPECIAL_TE = 0,
    SPECIAL_FREQ = 1,
    SPECIAL_SENSE = 2,
    SPECIAL_OUTPUTLEMMASIGN = 3,
    SPECIAL_NOTES = 4,
    SPECIAL_REFTARGET = 5,
    SPECIAL_REFDISPLAY = 6,
    SPECIAL_TERM_LANGUAGE = 100,
    SPECIAL_TERM_TERM = 101,
    SPECIAL_LEX_LEMMASIGN = 200
};

// tcSpecialType is one role with the descriptors selected for it; each pair
// is held at most once when filled through Select.
class tcSpecialType
{
public:
    tcSpecialType() = default;

    bool IsSelected(const tcAttribute* pAttr) const;
    bool IsSelected(unsigned int idElement, unsigned int idAttribute) const;
    // Appends (owner's element ID, attribute ID) unless present; null or an
    // ownerless definition adds nothing.
    void Select(const tcAttribute* pAttr);
    // Removes the first equal pair; nothing when absent.
    void Unselect(const tcAttribute* pAttr);
    void Unselect(unsigned int idElement, unsigned int idAttribute);
    // Copies the first pair of the element type into desc; false (desc
    // untouched) when none, or for null.
    bool FindElement(const tcElement* pElement, tcAttributeDesc& desc) const;

    teSpecialType eID = SPECIAL_UNDEFINED;
    std::vector<tcAttributeDesc> aDesc;
};

// tcMap maps integers to integers in two parallel lists.
class tcMap
{
public:
    // Ascending by key, each value moving with its key; not stable.
    void SortKeys();

    std::vector<int> m_aKeys;
    std::vector<int> m_aValues;
};

// tcLSMap remembers, per attribute list ID, the index of the label set to
// show; its text form is "key:value" pairs joined by "|".
class tcLSMap : public tcMap
{
public:
    // Replaces the value of the first occurrence, else appends.
    void Set(int nKey, int nValue);
    // The value of the first occurrence; -1 when absent.
    int Get(int nKey) const;
    bool IsSet(int nKey) const;
    void Clear();
    // "3:0|7:2"; "" for an empty map.
    wxString GetConfigString() const;
    // Replaces the content. Parts that are not two decimal numbers are
    // skipped; an empty part ends the reading. Null empties the map.
    void SetFromString(const wchar_t* sText);
};

// Fires Evt_EntryChanged (null, entry).
void tEntryHasChanged(tcEntry* pEntry);
// A debugging hook with no effect.
void tCHECK_ENTRYISENTRY(tcEntry* pEntry);
