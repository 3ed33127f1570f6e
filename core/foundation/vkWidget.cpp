#include "foundation/vkWidget.h"

#include "foundation/vkDebug.h"

void tcWidget::AddChildWidget(tcWidget* pChild)
{
    if (!pChild || pChild->m_pParent == this)
        return;
    pChild->m_pParent = this;
    m_aChildren.push_back(pChild);
}

void tcWidget::DestroyChildWidgets()
{
    for (tcWidget*& pChild : m_aChildren)
    {
        pChild->DestroyTree();
        delete pChild;
        pChild = nullptr;
    }
    m_aChildren.clear();
}

void tcWidget::DestroyTree()
{
    tcDebugInfo debug("DestroyTree");
    DestroyChildWidgets();
    DestroyWidget();
    m_pParent = nullptr;
}

void tcWidget::DestroyChildren()
{
    tcDebugInfo debug("DestroyChildren");
    DestroyChildWidgets();
}

bool tcWidget::TreeRequiresRedraw() const
{
    if (m_bRedrawPending)
        return true;
    for (const tcWidget* pChild : m_aChildren)
        if (pChild->m_bRedrawPending)
            return true;
    return false;
}

void tcWidget::TreeRedraw()
{
    tcDebugInfo debug("TreeRedraw");
    if (m_bRedrawPending)
    {
        RedrawWidget();
        m_bRedrawPending = false;
    }
    for (tcWidget* pChild : m_aChildren)
        pChild->TreeRedraw();
}

tcWidgetManager::~tcWidgetManager()
{
    Destroy();
}

tcWidget* tcWidgetManager::Init()
{
    Destroy();
    m_pRoot = new tcWidget;
    return m_pRoot;
}

void tcWidgetManager::DestroyObjectTree()
{
    if (m_pRoot)
        m_pRoot->DestroyTree();
}

void tcWidgetManager::Destroy()
{
    if (!m_pRoot)
        return;
    m_pRoot->DestroyTree();
    delete m_pRoot;
    m_pRoot = nullptr;
}

CHTMLWidgetManager::~CHTMLWidgetManager()
{
    Destroy();
}

tcWidget* CHTMLWidgetManager::Init()
{
    Destroy();
    m_pManager = new tcWidgetManager;
    return m_pManager->Init();
}

void CHTMLWidgetManager::AddWidget(tcWidget* pWidget, const std::string& sElementID)
{
    if (!m_pManager || !m_pManager->GetRootWidget())
        return;
    m_pManager->GetRootWidget()->AddChildWidget(pWidget);
    m_aElementIDs.insert(sElementID);
    if (pWidget)
        m_aWidgetIDs[pWidget] = sElementID;
}

void CHTMLWidgetManager::AddElementID(const std::string& sElementID)
{
    if (m_pManager)
        m_aElementIDs.insert(sElementID);
}

bool CHTMLWidgetManager::HasElementID(const std::string& sElementID) const
{
    return m_aElementIDs.count(sElementID) != 0;
}

void CHTMLWidgetManager::Reset()
{
    if (!m_pManager)
        return;
    m_pManager->DestroyObjectTree();
    m_aElementIDs.clear();
    m_aWidgetIDs.clear();
}

void CHTMLWidgetManager::Destroy()
{
    delete m_pManager;
    m_pManager = nullptr;
    m_aElementIDs.clear();
    m_aWidgetIDs.clear();
}

std::string CHTMLWidgetManager::GetWidgetElementID(const tcWidget* pWidget) const
{
    auto it = m_aWidgetIDs.find(pWidget);
    return it == m_aWidgetIDs.end() ? std::string() : it->second;
}
