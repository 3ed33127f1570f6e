// Edit items: the object each entry-tree item carries, which knows the node
// the item shows, fills the item's context menu and carries out its edit
// commands. This is the base the tree needs; the kinds of node with
// commands of their own derive from it.
#pragma once

#include <wx/treebase.h>

class CLemmaTree;
class tcDocument;
class tcEvtHandlerTest;
class tcNode;
class wxMenu;

// Tree edit commands use the menu ids 10000 to 10802.
constexpr int tEDIT_CMD_FIRST = 10000;
constexpr int tEDIT_CMD_LAST = 10802;

// CEdit is the edit item of one tree item; the tree control owns it.
class CEdit : public wxTreeItemData
{
public:
    explicit CEdit(tcNode* pNode = nullptr);
    ~CEdit() override;

    // Appends the node-specific items; bTreeMenu is false when a host other
    // than the entry tree builds the menu.
    virtual void PrepareMenu(wxMenu* pMenu, bool bTreeMenu, tcEvtHandlerTest* pHandler);
    virtual void PrepareCutCopyPasteMenu(wxMenu* pMenu);
    virtual void PrepareDeleteMenu(wxMenu* pMenu);
    // Carries out one edit command; the tree may be null.
    virtual void HandleCmd(CLemmaTree* pTree, int nCmd, tcDocument* pDoc);
    virtual bool OnPaste(CLemmaTree* pTree, tcNode* pNode, bool bAfter);
    virtual bool OnPasteCopy(CLemmaTree* pTree, tcNode* pNode, bool bAfter);
    // The node the item shows.
    virtual tcNode* GetNode() { return m_pNode; }

    // The whole context menu of a tree item.
    void PrepareContextMenu(wxMenu* pMenu, tcEvtHandlerTest* pHandler);

    void SetTree(CLemmaTree* pTree) { m_pTree = pTree; }
    CLemmaTree* GetTree() const { return m_pTree; }
    void SetDocument(tcDocument* pDoc) { m_pDoc = pDoc; }
    tcDocument* GetDocument() const { return m_pDoc; }

protected:
    // Set just before the tree asks for a context menu; not owned.
    CLemmaTree* m_pTree = nullptr;
    tcDocument* m_pDoc = nullptr;
    // Command of a double click; -1 for none.
    int m_nDCCmd = -1;
    tcNode* m_pNode;
};

// A new edit item for the node, or null for no node and for error nodes.
CEdit* tCreateEditForNode(tcDocument* pDoc, tcNode* pNode);

// The name of an edit command for logs; "" for ids without a name.
const char* tGetEditCommandName(int nCmd);
