// The commands that the tree view, the entry list and the statistics pages
// offer for one node or one element type, as four named interfaces, and the
// program's structural node actions (merge with a sibling, replace by an
// element of another type). GUI main thread only.
#pragma once

#include "model/vkNodeActions.h"
#include "scripting/vkInterfaces.h"

class tcElement;

// tcNodeActionMergePrev moves a node's children to the end of its previous
// sibling's children and removes the node.
class tcNodeActionMergePrev : public tcNodeAction
{
public:
    // The node, its previous sibling and both their element types exist.
    bool OkToProceed(tcDocument* pDoc, tcEntry* pEntry, tcNode* pNode) override;
    // A node without children is left alone; changed is set either way.
    tsNodeActionResult DoAction(tcDocument* pDoc, tcNode* pNode) override;
};

// tcNodeActionMergeNext moves the next sibling's children to the end of the
// node's children and removes the next sibling, even a childless one.
class tcNodeActionMergeNext : public tcNodeAction
{
public:
    bool OkToProceed(tcDocument* pDoc, tcEntry* pEntry, tcNode* pNode) override;
    tsNodeActionResult DoAction(tcDocument* pDoc, tcNode* pNode) override;
};

// tcNodeActionReplaceWith puts a new element of another type in the node's
// place, with the attributes of equal name and the children.
class tcNodeActionReplaceWith : public tcNodeAction
{
public:
    explicit tcNodeActionReplaceWith(tcElement* pElement) : m_pElement(pElement) {}
    bool OkToProceed(tcDocument*, tcEntry*, tcNode*) override { return true; }
    // Changed when a new node was made; it is then GetNewNode.
    tsNodeActionResult DoAction(tcDocument* pDoc, tcNode* pNode) override;
    tcNode* GetNewNode() const { return m_pNewNode; }

private:
    tcElement* m_pElement;
    tcNode* m_pNewNode = nullptr;
};

// "NodeCommand": node information, XML to the clipboard, node actions and
// the rug-style insert. The first argument is the node's address in
// decimal; one that is no node of the open document makes the call do
// nothing.
class tcInterfaceNodeCommand : public tcInterface
{
public:
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override;
};

// "NodeAction": "ReplaceWith" (node, element type) as pointer variants;
// answers the new node, or an empty variant.
class tcInterfaceNodeAction : public tcInterface
{
public:
    bool ICallMethod(const std::string&, const std::vector<std::wstring>&) override { return false; }
    tcVariant ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs) override;
};

// "ElementCommand": child values of filtered entries and element details of
// tagged entries, for an element type of the open document's DTD.
class tcInterfaceElementCommand : public tcInterface
{
public:
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override;
};

// "MiscCommands": "CopySectionNames" puts the names of the language
// sections on the clipboard, one a line.
class tcInterfaceMiscCommands : public tcInterface
{
public:
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override;
};

// The text "ShowNodeInfo" shows: "key: value" lines in key order.
std::wstring tNodeInfoText(tcNode* pNode);
// The element type of the document's DTD at that address, or null; the
// address is compared, never dereferenced.
tcElement* tLiveElementArg(tcDocument* pDoc, const void* pAddress);
