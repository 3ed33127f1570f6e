/*
 * Keeps the parts of a schema in vectors of owned pointers and finds them by walking those vectors
 * from the front, so the first match wins. Look-ups of element types try a hash map first and fill
 * it after a successful walk; AddElement, DeleteElement and Destroy empty both maps before they
 * change the element vector. Deleting a list or a cross-reference type raises an event while the
 * object still exists, so handlers can look at it. Adding, deleting or swapping cross-reference
 * types through the schema also updates the label sets, which hold labels by type ID and position.
 */
#include "model/vkDTD.h"
#include "model/vkDeletionHook.h"

#include "foundation/vkAssert.h"
#include "model/vkEvent.h"

#include <cstdint>
#include <cwchar>
#include <thread>
#include <utility>

namespace
{
// Deletes the objects and then empties the vector, so no dangling pointer stays behind and a
// second call finds nothing to delete.
template <typename T>
void tDeleteAll(std::vector<T*>& a)
{
    for (T* p : a)
        delete p;
    a.clear();
}

// Holds a look-up cache's spin lock for its scope.
class tcIndexLocker
{
public:
    explicit tcIndexLocker(std::atomic_flag& lock) : m_Lock(lock)
    {
        // Acquire here pairs with the release in the destructor, so a thread that gets the lock
        // sees the map changes of the previous holder. The lock is not recursive: calling
        // ClearIndexes or a cached look-up while holding it would spin forever.
        while (m_Lock.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    ~tcIndexLocker() { m_Lock.clear(std::memory_order_release); }
    tcIndexLocker(const tcIndexLocker&) = delete;
    tcIndexLocker& operator=(const tcIndexLocker&) = delete;

private:
    std::atomic_flag& m_Lock;
};
}

bool tIndexInRange(int n, size_t uSize)
{
    return n >= 0 && static_cast<size_t>(n) < uSize;
}

tcDTD::tcDTD()
{
    m_NameIndex.max_load_factor(1.0f);
    m_IDIndex.max_load_factor(1.0f);
}

tcDTD::~tcDTD()
{
    // Runs before Destroy, while the schema still has its contents.
    tModelObjectDeleted(this);
    Destroy();
}

void tcDTD::Destroy()
{
    // The caches hold plain pointers to the element types deleted next, so they are emptied first.
    ClearIndexes();
    tDeleteAll(m_apElements);
    tDeleteAll(m_apEntities);
    tDeleteAll(m_apLists);
    tDeleteAll(m_apRefLabelSets);
    tDeleteAll(m_apRefTypes);
    m_uNextTypeID = FIRST_TYPE_ID;
    m_uNextListID = FIRST_LIST_ID;
}

void tcDTD::CalculateNextListID()
{
    for (const tcAttrList* pList : m_apLists)
    {
        // Lists and items draw from one counter, so both are checked. With the counter at 1 and a
        // list of ID 4 whose items are 5 and 9, it goes to 5, then 6, then 10.
        if (pList->GetID() >= m_uNextListID)
            m_uNextListID = pList->GetID() + 1;
        for (unsigned int i = 0; i < pList->GetNumItems(); ++i)
            if (pList->GetItemID(i) >= m_uNextListID)
                m_uNextListID = pList->GetItemID(i) + 1;
    }
}

// --- element types ----------------------------------------------------------

void tcDTD::ClearIndexes() const
{
    tcIndexLocker lock(m_IndexLock);
    // The map goes before the key strings, because its keys are views into them.
    m_NameIndex.clear();
    m_aNameKeys.clear();
    m_IDIndex.clear();
}

tcElement* tcDTD::GetElement(int nIndex) const
{
    return tIndexInRange(nIndex, m_apElements.size()) ? m_apElements[nIndex] : nullptr;
}

tcElement* tcDTD::FindElementByName(const wchar_t* sName) const
{
    // A string view must not be built from a null pointer, so null is searched as an empty name.
    return FindElementByNameView(sName ? std::wstring_view(sName) : std::wstring_view());
}

tcElement* tcDTD::FindElementByName(const std::wstring& sName) const { return FindElementByNameView(sName); }

tcElement* tcDTD::FindElementByNameView(std::wstring_view sName) const
{
    {
        tcIndexLocker lock(m_IndexLock);
        auto it = m_NameIndex.find(sName);
        if (it != m_NameIndex.end())
            return it->second;
    }
    // The walk only reads the element list, which readers share; writers hold
    // the document's write lock.
    for (tcElement* p : m_apElements)
    {
        // The lock is not held during the walk, so several readers may walk at once for the same
        // name.
        if (std::wstring_view(p->GetName()) == sName)
        {
            tcIndexLocker lock(m_IndexLock);
            // Another reader may have cached the name since the first look-up. Without this second
            // check its key string would be stored again, with no map entry using it.
            if (m_NameIndex.find(sName) == m_NameIndex.end())
            {
                // Appending to a deque leaves its existing strings where they are, so the views
                // already used as keys stay valid. A vector could move them when it grows.
                m_aNameKeys.emplace_back(sName);
                m_NameIndex.emplace(std::wstring_view(m_aNameKeys.back()), p);
            }
            return p;
        }
    }
    // A miss is not cached, so a type appended later by AddElementLoad, which leaves the caches
    // alone, is still found.
    return nullptr;
}

tcElement* tcDTD::GetElementByID(unsigned int uID) const
{
    {
        tcIndexLocker lock(m_IndexLock);
        auto it = m_IDIndex.find(uID);
        if (it != m_IDIndex.end())
            return it->second;
    }
    for (tcElement* p : m_apElements)
    {
        if (p->GetID() == uID)
        {
            tcIndexLocker lock(m_IndexLock);
            // When another reader has cached this ID in the meantime, emplace keeps the existing
            // entry.
            m_IDIndex.emplace(uID, p);
            return p;
        }
    }
    return nullptr;
}

void tcDTD::AddElement(tcElement* pElement)
{
    if (!pElement)
        return;
    ClearIndexes();
    m_apElements.push_back(pElement);
    // Fired after the append, so handlers already find the type in the schema.
    Evt_ElementAdded.Trigger(this, pElement);
}

void tcDTD::AddElementLoad(tcElement* pElement)
{
    if (pElement)
        m_apElements.push_back(pElement);
}

void tcDTD::DeleteElement(tcElement* pElement)
{
    if (!pElement)
        return;
    ClearIndexes();
    const unsigned int uID = pElement->GetID();
    // Parents refer to their children by ID, so the relations are removed from the remaining types
    // and from the type itself before it is deleted.
    for (tcElement* p : m_apElements)
        p->RemoveChildElementByID(uID);
    for (size_t i = 0; i < m_apElements.size(); ++i)
    {
        if (m_apElements[i] == pElement)
        {
            m_apElements.erase(m_apElements.begin() + i);
            delete pElement;
            return;
        }
    }
}

void tcDTD::SwopElements(int n1, int n2)
{
    // tSoftAssert returns true when its condition fails, so a bad position leaves the order
    // unchanged.
    if (tSoftAssert(tIndexInRange(n1, m_apElements.size()), "vkDTD", __LINE__, "n1>=0 && n1<m_apElements.size()"))
        return;
    if (tSoftAssert(tIndexInRange(n2, m_apElements.size()), "vkDTD", __LINE__, "n2>=0 && n2<m_apElements.size()"))
        return;
    std::swap(m_apElements[n1], m_apElements[n2]);
}

// --- attribute lists --------------------------------------------------------

tcAttrList* tcDTD::GetAttrList(int nIndex) const
{
    return tIndexInRange(nIndex, m_apLists.size()) ? m_apLists[nIndex] : nullptr;
}

void tcDTD::AddAttrList(tcAttrList* pList)
{
    if (!pList)
        return;
    m_apLists.push_back(pList);
    Evt_ListAdded.Trigger(this, pList);
}

void tcDTD::AddAttrListLoad(tcAttrList* pList)
{
    if (pList)
        m_apLists.push_back(pList);
}

int tcDTD::GetListIndex(const tcAttrList* pList) const
{
    for (size_t i = 0; i < m_apLists.size(); ++i)
        if (m_apLists[i] == pList)
            return static_cast<int>(i);
    return -1;
}

void tcDTD::DeleteList(tcAttrList* pList)
{
    const int nIndex = pList ? GetListIndex(pList) : -1;
    if (nIndex < 0)
        return;
    Evt_ListToBeRemoved.Trigger(this, pList);
    // The ID is read now because the closing event needs it after the list is gone.
    const unsigned int uID = pList->GetID();
    // The handlers may have changed the lists; find it again.
    const int nNow = GetListIndex(pList);
    if (nNow >= 0)
        m_apLists.erase(m_apLists.begin() + nNow);
    delete pList;
    Evt_ListRemoved.Trigger(this, tIDArg(static_cast<intptr_t>(uID)));
}

void tcDTD::SwopLists(int n1, int n2)
{
    if (tSoftAssert(tIndexInRange(n1, m_apLists.size()), "vkDTD", __LINE__, "n1>=0 && n1<m_apLists.size()"))
        return;
    if (tSoftAssert(tIndexInRange(n2, m_apLists.size()), "vkDTD", __LINE__, "n2>=0 && n2<m_apLists.size()"))
        return;
    std::swap(m_apLists[n1], m_apLists[n2]);
}

tcAttrList* tcDTD::FindListByName(const wchar_t* sName) const
{
    const wchar_t* s = sName ? sName : L"";
    for (tcAttrList* p : m_apLists)
        if (wcscmp(p->GetName() ? p->GetName() : L"", s) == 0)
            return p;
    return nullptr;
}

tcAttrList* tcDTD::FindListByID(unsigned int uID) const
{
    for (tcAttrList* p : m_apLists)
        if (p->GetID() == uID)
            return p;
    return nullptr;
}

// --- entities ---------------------------------------------------------------

tcEntity* tcDTD::GetEntity(int nIndex) const
{
    if (tSoftAssert(tIndexInRange(nIndex, m_apEntities.size()), "vkDTD", __LINE__, "n>=0 && n<m_apEntities.size()"))
        return nullptr;
    return m_apEntities[nIndex];
}

bool tcDTD::AddEntity(const wchar_t* sName, const wchar_t* sValue)
{
    for (tcEntity* p : m_apEntities)
    {
        const wchar_t* sOld = p->GetEntity();
        // Two null names match, but null does not match an empty name, unlike in FindListByName.
        // When a name occurs more than once, just the first entity gets the new value.
        if ((sOld == nullptr && sName == nullptr) || (sOld && sName && wcscmp(sOld, sName) == 0))
        {
            p->SetValue(sValue);
            return false;
        }
    }
    tcEntity* p = new tcEntity(this);
    p->SetEntity(sName);
    p->SetValue(sValue);
    m_apEntities.push_back(p);
    return true;
}

void tcDTD::DeleteEntity(int nIndex)
{
    if (tSoftAssert(tIndexInRange(nIndex, m_apEntities.size()), "vkDTD", __LINE__, "n>=0 && n<m_apEntities.size()"))
        return;
    delete m_apEntities[nIndex];
    m_apEntities.erase(m_apEntities.begin() + nIndex);
}

// --- cross-reference types and reference label sets -------------------------

tcRefType* tcDTD::GetCrossRefTypeByIndex(int nIndex) const
{
    if (tSoftAssert(tIndexInRange(nIndex, m_apRefTypes.size()), "vkDTD", __LINE__, "n>=0 && n<m_apRefTypes.size()"))
        return nullptr;
    return m_apRefTypes[nIndex];
}

tcRefType* tcDTD::GetCrossRefTypeByID(int nID) const
{
    for (tcRefType* p : m_apRefTypes)
        if (p->GetID() == nID)
            return p;
    return nullptr;
}

tcRefType* tcDTD::GetCrossRefTypeByName(const wchar_t* sName) const
{
    const wchar_t* s = sName ? sName : L"";
    for (tcRefType* p : m_apRefTypes)
        if (wcscmp(p->GetName() ? p->GetName() : L"", s) == 0)
            return p;
    return nullptr;
}

void tcDTD::AddCrossRefType(tcRefType* pType)
{
    if (pType)
        m_apRefTypes.push_back(pType);
}

int tcDTD::GetUnusedCrossRefTypeID() const
{
    // Starting at 0 keeps the result at 1 or above, which leaves 0 free as AddNewRefType's failure
    // value. Types 3 and 7 give 8; once 7 is deleted, the next ID is 4.
    int nMax = 0;
    for (const tcRefType* p : m_apRefTypes)
        if (p->GetID() > nMax)
            nMax = p->GetID();
    return nMax + 1;
}

int tcDTD::AddNewRefType(const wchar_t* sName)
{
    if (!sName)
        return 0;
    const int nID = GetUnusedCrossRefTypeID();
    m_apRefTypes.push_back(new tcRefType(nID, sName));
    // The name serves as both texts of the new label, and each set gets it under the same ID.
    for (tcRefLabelSet* pSet : m_apRefLabelSets)
        pSet->AddLabel(nID, sName, sName);
    return nID;
}

void tcDTD::DeleteCrossRefType(int nID)
{
    size_t i = 0;
    while (i < m_apRefTypes.size() && m_apRefTypes[i]->GetID() != nID)
        ++i;
    if (i == m_apRefTypes.size())
        return;
    // Handlers receive the ID, and the type can still be looked up by it at this point.
    Evt_RefTypePreDelete.Trigger(this, tIDArg(nID));
    delete m_apRefTypes[i];
    m_apRefTypes.erase(m_apRefTypes.begin() + i);
    // A set read from storage may lack the label; it is left as it is.
    for (tcRefLabelSet* pSet : m_apRefLabelSets)
        if (pSet->HasLabel(nID))
            pSet->DelLabel(nID);
}

void tcDTD::SwopCrossRefTypes(int n1, int n2)
{
    // Without types this is -1, so both range checks below fail. Equal positions are refused as
    // well, whereas SwopElements and SwopLists accept them.
    const int nLast = static_cast<int>(m_apRefTypes.size()) - 1;
    if (tSoftAssert(n1 != n2, "vkDTD", __LINE__, "n1!=n2"))
        return;
    if (tSoftAssert(n1 >= 0 && n1 <= nLast, "vkDTD", __LINE__, "n1>=0 && n1<=GetNumCrossRefTypes()-1"))
        return;
    if (tSoftAssert(n2 >= 0 && n2 <= nLast, "vkDTD", __LINE__, "n2>=0 && n2<=GetNumCrossRefTypes()-1"))
        return;
    std::swap(m_apRefTypes[n1], m_apRefTypes[n2]);
    for (tcRefLabelSet* pSet : m_apRefLabelSets)
    {
        const int nLabels = static_cast<int>(pSet->GetNumLabels());
        // A set may have fewer labels than there are types. With 3 labels, swapping types 1 and 4
        // leaves that set as it is, while longer sets follow the new order.
        if (n1 < nLabels && n2 < nLabels)
            pSet->SwopLabels(n1, n2);
    }
}

tcRefLabelSet* tcDTD::GetRefLabelSet(int nIndex) const
{
    if (tSoftAssert(tIndexInRange(nIndex, m_apRefLabelSets.size()), "vkDTD", __LINE__,
                    "n>=0 && n<m_apRefLabelSets.size()"))
        return nullptr;
    return m_apRefLabelSets[nIndex];
}

void tcDTD::AddRefLabelSet(tcRefLabelSet* pSet)
{
    if (pSet)
        m_apRefLabelSets.push_back(pSet);
}

void tcDTD::DeleteRefLabelSet(int nIndex)
{
    if (tSoftAssert(tIndexInRange(nIndex, m_apRefLabelSets.size()), "vkDTD", __LINE__,
                    "n>=0 && n<m_apRefLabelSets.size()"))
        return;
    // Deletes just the set; the cross-reference types and the other sets stay, and later sets move
    // down one position.
    delete m_apRefLabelSets[nIndex];
    m_apRefLabelSets.erase(m_apRefLabelSets.begin() + nIndex);
}
