// The schema of a document (its document type definition): element types,
// attribute value lists, entities, cross-reference types and reference label
// sets, with the two ID counters and cached look-ups of element types.
//
// Pairs of operations: the plain one fires its event, the Load one is silent
// and serves readers while the schema events are suppressed. Reordering
// operations are named Swop and check their positions.
#pragma once

#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"

#include <atomic>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class tcEvent;

// Whether n indexes one of uSize items (schema positions are int).
bool tIndexInRange(int n, size_t uSize);

// tcDTD is one document's schema; it owns everything added to it. Nodes point
// to its element types and attribute definitions and must not outlive them.
// It is changed on the GUI thread or under the document's write lock; the
// look-up caches have a lock of their own, so look-ups may run on several
// reader threads at once.
class tcDTD
{
public:
    // Type IDs start here; lower IDs belong to built-in types.
    static constexpr unsigned int FIRST_TYPE_ID = 10000;
    static constexpr unsigned int FIRST_LIST_ID = 1;

    tcDTD();
    ~tcDTD();

    // Deletes everything and resets both counters; the entity delimiters
    // stay. No event.
    void Destroy();

    // The type ID counter, shared by element types and attribute definitions.
    unsigned int AssignTypeID() { return m_uNextTypeID++; }
    unsigned int GetNextTypeID() const { return m_uNextTypeID; }
    void SetNextTypeID(unsigned int uID) { m_uNextTypeID = uID; }
    // The list ID counter, shared by lists and list items.
    unsigned int AssignListID() { return m_uNextListID++; }
    unsigned int GetNextListID() const { return m_uNextListID; }
    void SetNextListID(unsigned int uID) { m_uNextListID = uID; }
    // Raises the list counter above every list and item ID in use; never
    // lowers it.
    void CalculateNextListID();

    // Element types, in schema order.
    unsigned int GetNumElements() const { return static_cast<unsigned int>(m_apElements.size()); }
    // Null when out of range.
    tcElement* GetElement(int nIndex) const;
    // The first type with exactly this name (case-sensitive), or null; the
    // name must not be null.
    tcElement* FindElementByName(const wchar_t* sName) const;
    tcElement* FindElementByName(const std::wstring& sName) const;
    // The first type with this ID, or null.
    tcElement* GetElementByID(unsigned int uID) const;
    // Takes ownership, empties the caches, fires Evt_ElementAdded (schema,
    // element type).
    void AddElement(tcElement* pElement);
    // Takes ownership; caches and events untouched (readers).
    void AddElementLoad(tcElement* pElement);
    // Deletes the type and every child relation to its ID. No event.
    void DeleteElement(tcElement* pElement);
    // Check conditions "n1>=0 && n1<m_apElements.size()" and the same for n2.
    void SwopElements(int n1, int n2);

    // Attribute value lists.
    unsigned int GetNumLists() const { return static_cast<unsigned int>(m_apLists.size()); }
    // Null when out of range.
    tcAttrList* GetAttrList(int nIndex) const;
    // Takes ownership and fires Evt_ListAdded (schema, list).
    void AddAttrList(tcAttrList* pList);
    // Takes ownership; no event.
    void AddAttrListLoad(tcAttrList* pList);
    int GetListIndex(const tcAttrList* pList) const;
    // Evt_ListToBeRemoved (schema, list), delete, Evt_ListRemoved (schema,
    // list ID); a list not in the schema is ignored.
    void DeleteList(tcAttrList* pList);
    // Check conditions "n1>=0 && n1<m_apLists.size()" and the same for n2.
    void SwopLists(int n1, int n2);
    // Null on either side counts as "".
    tcAttrList* FindListByName(const wchar_t* sName) const;
    tcAttrList* FindListByID(unsigned int uID) const;

    // Entities and their delimiters.
    unsigned int GetNumEntities() const { return static_cast<unsigned int>(m_apEntities.size()); }
    // The position must be valid.
    tcEntity* GetEntity(int nIndex) const;
    // Replaces the value of an entity of that name (false) or appends a new
    // one (true). No event.
    bool AddEntity(const wchar_t* sName, const wchar_t* sValue);
    // Appends the entity as it is, a repeated name too (readers); takes
    // ownership. No event.
    void AddEntityLoad(tcEntity* pEntity)
    {
        if (pEntity)
            m_apEntities.push_back(pEntity);
    }
    // The position must be valid. No event.
    void DeleteEntity(int nIndex);
    wchar_t GetEntityStartChar() const { return m_cEntityStart; }
    // 0 means that references have no end character.
    wchar_t GetEntityEndChar() const { return m_cEntityEnd; }

    // Cross-reference types; no events except Evt_RefTypePreDelete.
    unsigned int GetNumCrossRefTypes() const { return static_cast<unsigned int>(m_apRefTypes.size()); }
    // The position must be valid.
    tcRefType* GetCrossRefTypeByIndex(int nIndex) const;
    tcRefType* GetCrossRefTypeByID(int nID) const;
    // Null counts as "".
    tcRefType* GetCrossRefTypeByName(const wchar_t* sName) const;
    // Appends as it is; the caller adds the labels.
    void AddCrossRefType(tcRefType* pType);
    // A new type with labels in every label set; its ID, or 0 for null.
    int AddNewRefType(const wchar_t* sName);
    // The highest type ID in use plus one; 1 without types.
    int GetUnusedCrossRefTypeID() const;
    // Removes the type and its labels; an unknown ID is ignored.
    void DeleteCrossRefType(int nID);
    // Exchanges two types and the labels at those positions of every set.
    void SwopCrossRefTypes(int n1, int n2);

    // Reference label sets, one label per type in type order.
    unsigned int GetNumRefLabelSets() const { return static_cast<unsigned int>(m_apRefLabelSets.size()); }
    // The position must be valid.
    tcRefLabelSet* GetRefLabelSet(int nIndex) const;
    // Appends as it is; the caller gives it one label per type.
    void AddRefLabelSet(tcRefLabelSet* pSet);
    // The position must be valid. No event.
    void DeleteRefLabelSet(int nIndex);

    tcDTD(const tcDTD&) = delete;
    tcDTD& operator=(const tcDTD&) = delete;

private:
    friend class tcElement;
    // Empties both look-up caches.
    void ClearIndexes() const;
    tcElement* FindElementByNameView(std::wstring_view sName) const;

    std::vector<tcElement*> m_apElements;
    std::vector<tcEntity*> m_apEntities;
    std::vector<tcAttrList*> m_apLists;
    wchar_t m_cEntityStart = L'&';
    wchar_t m_cEntityEnd = L';';
    unsigned int m_uNextTypeID = FIRST_TYPE_ID;
    unsigned int m_uNextListID = FIRST_LIST_ID;
    std::vector<tcRefLabelSet*> m_apRefLabelSets;
    std::vector<tcRefType*> m_apRefTypes;

    // Caches of found element types only, never of misses. The name cache is
    // keyed by views of its own copies of the names (m_aNameKeys, stable
    // addresses), so a look-up by a plain pointer needs no temporary string.
    // The lock is held only around one hash-map step; a spin lock costs a
    // third of a mutex there, which matters on this hot path.
    mutable std::atomic_flag m_IndexLock = ATOMIC_FLAG_INIT;
    mutable std::unordered_map<std::wstring_view, tcElement*> m_NameIndex;
    mutable std::deque<std::wstring> m_aNameKeys;
    mutable std::unordered_map<unsigned int, tcElement*> m_IDIndex;
};
