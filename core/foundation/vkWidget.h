// The widget tree of an HTML view: each widget owns one region of the page,
// knows its element id and redraws that region when marked.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

// tcWidget is one node of a view's redraw tree. The program derives its
// concrete widgets from it. A widget owns its children, but they are
// deleted by DestroyTree, not by the destructor.
class tcWidget
{
public:
    tcWidget() = default;
    virtual ~tcWidget() = default;
    tcWidget(const tcWidget&) = delete;
    tcWidget& operator=(const tcWidget&) = delete;

    // Renders the widget's region; nothing in the base.
    virtual void RedrawWidget() {}
    // Releases what the widget holds outside the tree; nothing in the base.
    virtual void DestroyWidget() {}

    // Takes the child over; null is ignored, and so is a widget that is
    // already this widget's child (it would be deleted twice).
    void AddChildWidget(tcWidget* pChild);
    // Destroys and deletes every descendant, deepest first, then calls this
    // widget's DestroyWidget and clears its parent. The widget itself stays.
    void DestroyTree();
    // As DestroyTree for the children only; this widget and its parent stay.
    void DestroyChildren();
    // True when this widget or one of its direct children is marked.
    bool TreeRequiresRedraw() const;
    // Redraws every marked widget, a parent before its children, and clears
    // the marks.
    void TreeRedraw();

    // The redraw mark, set by the widget's owner when its content changed.
    void SetRedrawPending(bool bPending) { m_bRedrawPending = bPending; }
    bool IsRedrawPending() const { return m_bRedrawPending; }
    // The widget this one was added to, or null for a root.
    tcWidget* GetParent() const { return m_pParent; }
    // The children in the order added.
    const std::vector<tcWidget*>& GetChildren() const { return m_aChildren; }

private:
    void DestroyChildWidgets();

    bool m_bRedrawPending = false;
    std::vector<tcWidget*> m_aChildren;
    tcWidget* m_pParent = nullptr;
};

// tcWidgetManager owns the root of one widget tree.
class tcWidgetManager
{
public:
    tcWidgetManager() = default;
    ~tcWidgetManager();
    tcWidgetManager(const tcWidgetManager&) = delete;
    tcWidgetManager& operator=(const tcWidgetManager&) = delete;

    // Destroys any old tree and makes a new empty root.
    tcWidget* Init();
    // The root, or null before Init.
    tcWidget* GetRootWidget() const { return m_pRoot; }
    // Destroys everything below the root; the root stays.
    void DestroyObjectTree();
    // Destroys the whole tree with its root.
    void Destroy();

private:
    tcWidget* m_pRoot = nullptr;
};

// CHTMLWidgetManager owns the widget tree of one HTML view together with
// the element ids that the view's page uses.
class CHTMLWidgetManager
{
public:
    CHTMLWidgetManager() = default;
    ~CHTMLWidgetManager();
    CHTMLWidgetManager(const CHTMLWidgetManager&) = delete;
    CHTMLWidgetManager& operator=(const CHTMLWidgetManager&) = delete;

    // Replaces any tree by a new one and returns its root.
    tcWidget* Init();
    // Adds the widget under the root with its element id and takes it over.
    // Before Init nothing happens and the widget stays the caller's.
    void AddWidget(tcWidget* pWidget, const std::string& sElementID);
    // Records an element id of the page; nothing before Init.
    void AddElementID(const std::string& sElementID);
    // Exact, case-sensitive.
    bool HasElementID(const std::string& sElementID) const;
    // Destroys every widget below the root and forgets all ids; the root
    // stays, so widgets can be added again at once.
    void Reset();
    // Deletes the whole tree and forgets all ids.
    void Destroy();

    // The widget manager, or null before Init.
    tcWidgetManager* GetWidgetManager() const { return m_pManager; }
    // The element id recorded for a widget, or an empty text.
    std::string GetWidgetElementID(const tcWidget* pWidget) const;

private:
    tcWidgetManager* m_pManager = nullptr;
    std::set<std::string> m_aElementIDs;
    std::map<const tcWidget*, std::string> m_aWidgetIDs;
};
