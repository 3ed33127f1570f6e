#include "model/vkMasking.h"

#include "model/vkAttribute.h"
#include "model/vkMask.h"
#include "model/vkNode.h"
#include "model/vkStyle.h"

#include <algorithm>

bool tIsMasked(tcNode* pNode, tcStyles* pStyles)
{
    if (!pNode)
        return true;
    if (!pStyles)
        return false;
    const int nClass = pNode->GetClassType();
    if (nClass == NODE_TEXTNODE || nClass == NODE_CDATA || nClass == NODE_ERROR)
        return false;
    const tcMasks* pMasks = pStyles->GetMasks();
    if (!pMasks)
        return false;
    for (const tcMask* pMask : pMasks->m_apMasks)
    {
        if (!pMask->m_pList)
            continue;
        auto holds = [pMask](unsigned uID) {
            return std::find(pMask->m_aItems.begin(), pMask->m_aItems.end(), static_cast<int32_t>(uID)) !=
                   pMask->m_aItems.end();
        };
        for (unsigned i = 0; i < pNode->GetNumAttributes(); ++i)
        {
            const tcAttribute* pAttr = pNode->GetAttributeDescriptor(static_cast<int>(i));
            if (!pAttr || pAttr->GetList() != pMask->m_pList)
                continue;
            if (pAttr->GetType() == ATTR_LIST)
            {
                if (holds(pNode->GetAttributeListID(pAttr)))
                    return true;
            }
            else if (pAttr->GetType() == ATTR_LISTN || pAttr->GetType() == ATTR_LISTNS)
            {
                if (const std::vector<unsigned>* pIDs = pNode->GetAttributeListN(pAttr))
                    for (unsigned uID : *pIDs)
                        if (holds(uID))
                            return true;
            }
        }
    }
    return false;
}
