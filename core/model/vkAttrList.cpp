/*
 * Keeps the items of a value list, and the labels of its label sets, as ordered pairs of ID and
 * text. A label belongs to an item through the equal ID, while the position only gives the order.
 * The editing methods change the data first and then trigger an event, so listeners find the new
 * state; the methods for loading trigger none. A list deletes the label sets it was given.
 */
#include "model/vkAttrList.h"
#include "model/vkDeletionHook.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "model/vkEvent.h"

#include <cstdint>
#include <utility>

// --- tcLabelSet -------------------------------------------------------------

tcLabelSet::tcLabelSet() = default;

// The deletion hook and the log line run while the members still exist. After an explicit Destroy
// the name logged here is empty.
tcLabelSet::~tcLabelSet()
{
    tModelObjectDeleted(this);
    vkLog(L"tcLabelSet::Destroy(): %s", m_sName.GetOrEmpty());
}

void tcLabelSet::Destroy()
{
    vkLog(L"tcLabelSet::Destroy(): %s", m_sName.GetOrEmpty());
    m_sName.Clear();
    m_aLabels.clear();
}

void tcLabelSet::SetName(const wchar_t* sName) { m_sName.SetOrEmpty(sName); }

void tcLabelSet::RenameLabelSet(const wchar_t* sName)
{
    SetName(sName);
    Evt_LabelSetChanged.Trigger(this, this);
}

unsigned int tcLabelSet::GetLabelIDFromIndex(unsigned int uIndex) const
{
    // tSoftAssert returns true when the condition does not hold, so the branch is the failure path
    // here and in the other methods.
    if (tSoftAssert(uIndex < m_aLabels.size(), "vkDTD", __LINE__, "uIndex<m_aLabels.size()"))
        return 0;
    return m_aLabels[uIndex].uID;
}

const wchar_t* tcLabelSet::GetLabelByIndex(unsigned int uIndex) const
{
    return uIndex < m_aLabels.size() ? m_aLabels[uIndex].sText.Get() : nullptr;
}

// A linear scan in which the first match wins. The look-up, rename and removal by ID all go
// through it, so a second label with the same ID stays hidden behind the first.
int tcLabelSet::GetIndexFromID(unsigned int uID) const
{
    for (size_t i = 0; i < m_aLabels.size(); ++i)
        if (m_aLabels[i].uID == uID)
            return static_cast<int>(i);
    return -1;
}

const wchar_t* tcLabelSet::GetLabelByID(unsigned int uID) const
{
    const int n = GetIndexFromID(uID);
    return n < 0 ? nullptr : m_aLabels[n].sText.Get();
}

void tcLabelSet::AddLabel(unsigned int uID, const wchar_t* sText)
{
    m_aLabels.push_back({uID, tcSchemaText(sText)});
}

void tcLabelSet::InsertLabel(unsigned int uPos, unsigned int uID, const wchar_t* sText)
{
    // A position equal to the label count is valid and appends.
    if (tSoftAssert(uPos <= m_aLabels.size(), "vkDTD", __LINE__, "uPos<=m_aLabels.size()"))
        return;
    m_aLabels.insert(m_aLabels.begin() + uPos, {uID, tcSchemaText(sText)});
    Evt_ListChanged.Trigger(this, this);
}

void tcLabelSet::RenameLabel(unsigned int uID, const wchar_t* sText)
{
    const int n = GetIndexFromID(uID);
    if (n < 0)
        return;
    m_aLabels[n].sText.Set(sText);
    Evt_LabelRenamed.Trigger(this, tIDArg(uID));
}

void tcLabelSet::RemoveLabel(unsigned int uID)
{
    const int n = GetIndexFromID(uID);
    if (n < 0)
        return;
    m_aLabels.erase(m_aLabels.begin() + n);
    Evt_LabelRemoved.Trigger(this, tIDArg(uID));
}

void tcLabelSet::SwopLabels(int n1, int n2)
{
    // Negative positions count as too large, as unsigned numbers.
    if (static_cast<unsigned int>(n1) >= m_aLabels.size() || static_cast<unsigned int>(n2) >= m_aLabels.size())
        return;
    // The range test comes first, so two equal positions that are out of range return without
    // reaching this check.
    if (tSoftAssert(n1 != n2, "vkDTD", __LINE__, "n1!=n2"))
        return;
    std::swap(m_aLabels[n1], m_aLabels[n2]);
}

// --- tcAttrList -------------------------------------------------------------

tcAttrList::tcAttrList(const wchar_t* sName) { m_sName.SetOrEmpty(sName); }

// The hook hears of the list while its items and label sets are still there.
tcAttrList::~tcAttrList()
{
    tModelObjectDeleted(this);
    Destroy();
}

// Each label set runs its own destructor, with its hook and log line, but no Evt_LabelSetRemoved
// is triggered. Pointers obtained from GetLabelSet are invalid afterwards.
void tcAttrList::Destroy()
{
    m_aItems.clear();
    m_sName.Clear();
    m_uID = 0;
    for (tcLabelSet* p : m_apLabelSets)
        delete p;
    m_apLabelSets.clear();
}

void tcAttrList::RenameList(const wchar_t* sName)
{
    m_sName.SetOrEmpty(sName);
    Evt_ListChanged.Trigger(this, this);
}

const wchar_t* tcAttrList::GetItemText(unsigned int uIndex) const
{
    return uIndex < m_aItems.size() ? m_aItems[uIndex].sText.Get() : nullptr;
}

unsigned int tcAttrList::GetItemID(unsigned int uIndex) const
{
    return uIndex < m_aItems.size() ? m_aItems[uIndex].uID : 0;
}

void tcAttrList::AddListItem(int nID, const wchar_t* sText, bool bLoading)
{
    m_aItems.push_back({static_cast<unsigned int>(nID), tcSchemaText(sText)});
    if (!bLoading)
        Evt_ListChanged.Trigger(this, this);
}

void tcAttrList::InsertListItem(unsigned int uPos, int nID, const wchar_t* sText)
{
    if (tSoftAssert(uPos <= m_aItems.size(), "vkDTD", __LINE__, "uPos<=m_aItems.size()"))
        return;
    m_aItems.insert(m_aItems.begin() + uPos, {static_cast<unsigned int>(nID), tcSchemaText(sText)});
    Evt_ListChanged.Trigger(this, this);
}

const wchar_t* tcAttrList::GetTextFromID(int nID) const
{
    const int n = GetIndexFromID(nID);
    return n < 0 ? nullptr : m_aItems[n].sText.Get();
}

int tcAttrList::GetIndexFromID(int nID) const
{
    // IDs are stored unsigned, so the argument is converted the same way as in AddListItem: -1 is
    // stored and searched as 4294967295.
    const unsigned int uID = static_cast<unsigned int>(nID);
    for (size_t i = 0; i < m_aItems.size(); ++i)
        if (m_aItems[i].uID == uID)
            return static_cast<int>(i);
    return -1;
}

unsigned int tcAttrList::FindByText(const wchar_t* sText) const
{
    for (const tsItem& item : m_aItems)
        if (item.sText.EqualsOrEmpty(sText))
            return item.uID;
    // 0 means no match, so an item whose ID is 0 cannot be told from a miss.
    return 0;
}

void tcAttrList::RenameListItem(unsigned int uIndex, const wchar_t* sText)
{
    if (tSoftAssert(uIndex < m_aItems.size(), "vkDTD", __LINE__, "uIndex<m_aItems.size()"))
        return;
    m_aItems[uIndex].sText.Set(sText);
    Evt_ListItemRenamed.Trigger(this, tIDArg(m_aItems[uIndex].uID));
}

void tcAttrList::RemoveListItem(unsigned int uIndex)
{
    if (tSoftAssert(uIndex < m_aItems.size(), "vkDTD", __LINE__, "uIndex<m_aItems.size()"))
        return;
    // The ID is copied before the erase because the last event still needs it. With item IDs 10,
    // 20 and 30, index 1 removes the label for 20 from the sets, wherever it stands in them, then
    // the item. Listeners to Evt_LabelRemoved therefore still find the item in the list.
    const unsigned int uID = m_aItems[uIndex].uID;
    for (tcLabelSet* pSet : m_apLabelSets)
        pSet->RemoveLabel(uID);
    m_aItems.erase(m_aItems.begin() + uIndex);
    Evt_ListItemRemoved.Trigger(this, tIDArg(uID));
}

void tcAttrList::SwopListItems(int n1, int n2, bool bQuiet)
{
    // The size is made signed before the subtraction, so an empty list gives -1 and no position
    // passes the checks below.
    const int nLast = static_cast<int>(m_aItems.size()) - 1;
    if (tSoftAssert(n1 != n2, "vkDTD", __LINE__, "n1!=n2"))
        return;
    if (tSoftAssert(n1 >= 0 && n1 <= nLast, "vkDTD", __LINE__, "n1>=0 && n1<=GetNumItems()-1"))
        return;
    if (tSoftAssert(n2 >= 0 && n2 <= nLast, "vkDTD", __LINE__, "n2>=0 && n2<=GetNumItems()-1"))
        return;
    std::swap(m_aItems[n1], m_aItems[n2]);
    for (tcLabelSet* pSet : m_apLabelSets)
    {
        const int nLabels = static_cast<int>(pSet->GetNumLabels());
        // Sets may hold fewer labels than the list has items. Swopping items 0 and 2 leaves a set
        // with two labels as it is; look-ups by ID still give the right text.
        if (n1 < nLabels && n2 < nLabels)
            pSet->SwopLabels(n1, n2);
    }
    if (!bQuiet)
        Evt_ListChanged.Trigger(this, this);
}

tcLabelSet* tcAttrList::GetLabelSet(unsigned int uIndex) const
{
    return uIndex < m_apLabelSets.size() ? m_apLabelSets[uIndex] : nullptr;
}

// The list deletes this pointer later, so a set must be added once and to one list only.
void tcAttrList::AddLabelSet(tcLabelSet* pSet)
{
    m_apLabelSets.push_back(pSet);
    Evt_LabelSetAdded.Trigger(this, pSet);
}

void tcAttrList::AddLabelSetLoad(tcLabelSet* pSet) { m_apLabelSets.push_back(pSet); }

void tcAttrList::DeleteLabelSet(int nIndex)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_apLabelSets.size())
        return;
    tcLabelSet* pSet = m_apLabelSets[nIndex];
    m_apLabelSets.erase(m_apLabelSets.begin() + nIndex);
    // The set has already left the list but is not yet deleted, so listeners can read it during
    // the event but must not keep the pointer.
    Evt_LabelSetRemoved.Trigger(this, pSet);
    delete pSet;
}
