// Attribute value lists and their label sets. Node values of list type hold
// item IDs, never texts, so item IDs stay stable while texts, order and
// labels change. List and item IDs come from the schema's list counter
// (tcDTD::AssignListID); nothing here makes or checks IDs.
#pragma once

#include "model/vkSchemaText.h"

#include <vector>

// tcLabelSet gives alternative texts for the items of one list, normally in
// one language; labels are found by item ID.
class tcLabelSet
{
public:
    // No name, no labels.
    tcLabelSet();
    // Logs "tcLabelSet::Destroy(): <name>".
    ~tcLabelSet();

    // Logs as the destructor, then leaves no name and no labels.
    void Destroy();

    // Null while the set has no name.
    const wchar_t* GetName() const { return m_sName.Get(); }
    // A copy; null stores "". No event.
    void SetName(const wchar_t* sName);
    // As SetName, then Evt_LabelSetChanged (label set, label set).
    void RenameLabelSet(const wchar_t* sName);

    unsigned int GetNumLabels() const { return static_cast<unsigned int>(m_aLabels.size()); }
    // The item ID of the label at a position; the position must be valid.
    unsigned int GetLabelIDFromIndex(unsigned int uIndex) const;
    // Null when the position is out of range.
    const wchar_t* GetLabelByIndex(unsigned int uIndex) const;
    // Position of the first label for the item ID, or -1.
    int GetIndexFromID(unsigned int uID) const;
    // Text of the first label for the item ID, or null.
    const wchar_t* GetLabelByID(unsigned int uID) const;

    // Appends a label; no event.
    void AddLabel(unsigned int uID, const wchar_t* sText);
    // Inserts before uPos (0 to the label count) and fires Evt_ListChanged
    // (label set, label set).
    void InsertLabel(unsigned int uPos, unsigned int uID, const wchar_t* sText);
    // Fires Evt_LabelRenamed (label set, ID); an unknown ID does nothing.
    void RenameLabel(unsigned int uID, const wchar_t* sText);
    // Fires Evt_LabelRemoved (label set, ID); an unknown ID does nothing.
    void RemoveLabel(unsigned int uID);
    // A position not below the label count does nothing; equal positions
    // fail the check "n1!=n2". No event.
    void SwopLabels(int n1, int n2);

    tcLabelSet(const tcLabelSet&) = delete;
    tcLabelSet& operator=(const tcLabelSet&) = delete;

private:
    struct tsLabel
    {
        unsigned int uID;
        tcSchemaText sText;
    };
    tcSchemaText m_sName;
    std::vector<tsLabel> m_aLabels;
};

// tcAttrList is one attribute value list of a schema: an ID, a name, items
// {item ID, text} in display order, and the label sets it owns.
class tcAttrList
{
public:
    // ID 0, a copy of the name ("" for null), no items, no label sets.
    explicit tcAttrList(const wchar_t* sName);
    ~tcAttrList();

    // Leaves ID 0, no name, no items and no label sets. No event.
    void Destroy();

    // Null after Destroy.
    const wchar_t* GetName() const { return m_sName.Get(); }
    // A copy ("" for null), then Evt_ListChanged (list, list).
    void RenameList(const wchar_t* sName);

    unsigned int GetID() const { return m_uID; }
    void SetID(unsigned int uID) { m_uID = uID; }

    unsigned int GetNumItems() const { return static_cast<unsigned int>(m_aItems.size()); }
    // Null when out of range.
    const wchar_t* GetItemText(unsigned int uIndex) const;
    // 0 when out of range.
    unsigned int GetItemID(unsigned int uIndex) const;

    // Appends {ID, copy of text}; Evt_ListChanged (list, list) unless bLoading.
    void AddListItem(int nID, const wchar_t* sText, bool bLoading);
    // Inserts before uPos (0 to the item count) and fires Evt_ListChanged.
    void InsertListItem(unsigned int uPos, int nID, const wchar_t* sText);
    // Text of the first item with the ID, or null.
    const wchar_t* GetTextFromID(int nID) const;
    // Position of the first item with the ID, or -1.
    int GetIndexFromID(int nID) const;
    // ID of the first item with exactly this text (null counts as ""), or 0.
    unsigned int FindByText(const wchar_t* sText) const;
    // Fires Evt_ListItemRenamed (list, item ID); check "uIndex<m_aItems.size()".
    void RenameListItem(unsigned int uIndex, const wchar_t* sText);
    // Removes the item's label from every label set (Evt_LabelRemoved for
    // each), then the item (Evt_ListItemRemoved (list, item ID)). Node values
    // that hold the ID are not touched. Check "uIndex<m_aItems.size()".
    void RemoveListItem(unsigned int uIndex);
    // Exchanges two items and the labels at the same positions of every label
    // set that has both; Evt_ListChanged unless bQuiet.
    void SwopListItems(int n1, int n2, bool bQuiet);

    unsigned int GetNumLabelSets() const { return static_cast<unsigned int>(m_apLabelSets.size()); }
    // Null when out of range.
    tcLabelSet* GetLabelSet(unsigned int uIndex) const;
    // Takes ownership and fires Evt_LabelSetAdded (list, label set).
    void AddLabelSet(tcLabelSet* pSet);
    // Takes ownership; no event (readers).
    void AddLabelSetLoad(tcLabelSet* pSet);
    // Fires Evt_LabelSetRemoved (list, label set) while the set still exists,
    // then deletes it; a bad position does nothing.
    void DeleteLabelSet(int nIndex);

    tcAttrList(const tcAttrList&) = delete;
    tcAttrList& operator=(const tcAttrList&) = delete;

private:
    struct tsItem
    {
        unsigned int uID;
        tcSchemaText sText;
    };
    unsigned int m_uID = 0;
    tcSchemaText m_sName;
    std::vector<tsItem> m_aItems;
    std::vector<tcLabelSet*> m_apLabelSets;
};
