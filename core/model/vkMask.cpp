#include "model/vkMask.h"

#include "model/vkEvent.h"

#include <algorithm>
#include <cstdint>

namespace
{
void MasksHandler(tcEvent* pEvent, void* pContext, void* p1, void* p2)
{
    static_cast<tcMasks*>(pContext)->OnEvent(pEvent, pContext, p1, p2);
}
}

tcMasks::tcMasks()
{
    Evt_ListItemRemoved.AddHandler(this, MasksHandler);
    Evt_ListToBeRemoved.AddHandler(this, MasksHandler);
}

tcMasks::~tcMasks()
{
    Evt_ListToBeRemoved.RemoveHandler(this);
    Evt_ListItemRemoved.RemoveHandler(this);
    Destroy();
}

void tcMasks::Destroy()
{
    for (tcMask* pMask : m_apMasks)
        delete pMask;
    m_apMasks.clear();
}

void tcMasks::OnEvent(tcEvent* pEvent, void*, void* p1, void* p2)
{
    if (pEvent == &Evt_ListToBeRemoved)
    {
        auto* pList = static_cast<tcAttrList*>(p2);
        auto it = std::stable_partition(m_apMasks.begin(), m_apMasks.end(),
                                        [pList](const tcMask* p) { return p->m_pList != pList; });
        for (auto j = it; j != m_apMasks.end(); ++j)
            delete *j;
        m_apMasks.erase(it, m_apMasks.end());
    }
    else if (pEvent == &Evt_ListItemRemoved)
    {
        auto* pList = static_cast<tcAttrList*>(p1);
        const auto nID = static_cast<int32_t>(reinterpret_cast<intptr_t>(p2));
        for (tcMask* pMask : m_apMasks)
        {
            if (pMask->m_pList != pList)
                continue;
            auto it = std::find(pMask->m_aItems.begin(), pMask->m_aItems.end(), nID);
            if (it != pMask->m_aItems.end())
                pMask->m_aItems.erase(it);
        }
    }
}
