/*
 * Builds and frees the tree of filter conditions and turns node-type descriptors into display
 * text.
 */
#include "filters/vkTreeItem.h"

#include "foundation/vkLocalisation.h"
#include "model/vkElement.h"

tcTreeItem::~tcTreeItem()
{
    // Delete only the root from outside: a child does not leave its parent's list and would be
    // deleted again here.
    for (tcTreeItem* p : m_apChildren)
        delete p;
}

void tcTreeItem::AddChild(tcTreeItem* pChild)
{
    m_apChildren.push_back(pChild);
}

tcTreeItem* tcTreeItem::GetChild(unsigned uIndex) const
{
    return uIndex < m_apChildren.size() ? m_apChildren[uIndex] : nullptr;
}

tcTreeItem_Category::tcTreeItem_Category(tcTreeItem* pParent, const std::wstring& sName, unsigned uValue)
    : m_sName(sName), m_uValue(uValue)
{
    // With a parent the category must come from new, because the parent deletes it.
    if (pParent)
        pParent->AddChild(this);
}

void tcNodeTypeDescriptor::InitFromElement(tcElement* pElement)
{
    m_pElement = pElement;
    m_nType = pElement ? pElement->GetClass() : 0;
}

std::wstring tNodeTypeDescriptorAsString(const tcNodeTypeDescriptor& d)
{
    return tNodeTypeDescriptorAsString(d.m_nType, d.m_pElement);
}

std::wstring tNodeTypeDescriptorAsString(int nType, tcElement* pElement)
{
    if (nType < 0 && !pElement)
        return L"-";
    const char* sKey = nullptr;
    switch (nType)
    {
    case NODE_CDATA: sKey = "CDATA"; break;
    case NODE_ERROR: sKey = "ErrorNode"; break;
    case NODE_TEXTNODE: sKey = "TEXTNODE"; break;
    default: break;
    }
    if (sKey)
    {
        const wchar_t* s = g_LocEngine.FindTranslation(sKey);
        // A missing translation leaves "[]". These three node classes are shown this way even if
        // an element is given.
        return std::wstring(L"[") + (s ? s : L"") + L"]";
    }
    return pElement ? std::wstring(pElement->GetName()) : std::wstring();
}
