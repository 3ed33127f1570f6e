// Visibility masks: under a style set, nodes whose list attribute holds one
// of a mask's items are hidden. Masks follow the deletion of their list and
// of list items.
#pragma once

#include <cstdint>
#include <vector>

class tcAttrList;
class tcEvent;

// tcMask names one attribute list and the item IDs of it that hide a node.
class tcMask
{
public:
    tcMask() = default;

    // The list whose items the mask hides (the schema's); null when made.
    tcAttrList* m_pList = nullptr;
    // Item IDs of that list; duplicates are allowed.
    std::vector<int32_t> m_aItems;
};

// tcMasks holds the masks of one style set and keeps them in step with the
// schema's list and list-item removals for as long as it exists.
class tcMasks
{
public:
    tcMasks();
    ~tcMasks();
    tcMasks(const tcMasks&) = delete;
    tcMasks& operator=(const tcMasks&) = delete;

    // Destroys every mask; the object keeps following the schema.
    void Destroy();

    unsigned GetNumMasks() const { return static_cast<unsigned>(m_apMasks.size()); }
    // Null when out of range.
    tcMask* GetMask(unsigned uIndex) const { return uIndex < m_apMasks.size() ? m_apMasks[uIndex] : nullptr; }
    // Appends; the object takes ownership (null is ignored).
    void AddMask(tcMask* pMask)
    {
        if (pMask)
            m_apMasks.push_back(pMask);
    }

    // Evt_ListToBeRemoved drops the masks of the list; Evt_ListItemRemoved
    // drops the first occurrence of the item from the list's masks.
    void OnEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2);

    // The masks, owned; loaders and the editor append here directly.
    std::vector<tcMask*> m_apMasks;
};

// Announces edited masks of a style set: (null, null).
extern tcEvent Evt_MasksChanged;
