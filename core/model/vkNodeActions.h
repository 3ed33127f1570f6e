// Small operations on the document tree and the schema used all over the
// program: node actions, the empty-node test, look-ups by type and name, a
// painting freeze guard and the Greek alphabet of automatic numbering.
// They run on the thread that owns the document.
#pragma once

#include <string>

class tcAttribute;
class tcDocument;
class tcDTD;
class tcElement;
class tcEntry;
class tcNode;
class wxWindow;

// The 24 lower-case Greek letters, alpha to omega, without final sigma.
extern const wchar_t g_sGreekAlphabet[];

// tsNodeActionResult is what a node action reports. With status 0 and the
// changed flag set the caller marks the node's entry as changed.
struct tsNodeActionResult
{
    int nStatus = 0;
    bool bChanged = false;
    std::wstring sMessage;
};

// tcNodeAction is one operation on a node. A driver asks OkToProceed and
// calls DoAction only when it answers true; DoAction changes nothing when
// those conditions do not hold.
class tcNodeAction
{
public:
    virtual ~tcNodeAction() = default;
    // Whether the action applies to the node, which lies in the entry.
    virtual bool OkToProceed(tcDocument* pDoc, tcEntry* pEntry, tcNode* pNode) = 0;
    virtual tsNodeActionResult DoAction(tcDocument* pDoc, tcNode* pNode) = 0;
};

// Puts a new node of the element type between a node and its parent. The
// new node is made by the document, so nothing happens without one.
class tcNodeActionInsertParent : public tcNodeAction
{
public:
    // The element type is the schema's, not owned.
    explicit tcNodeActionInsertParent(tcElement* pElement) : m_pElement(pElement) {}

    // A node with a parent and a set element type.
    bool OkToProceed(tcDocument* pDoc, tcEntry* pEntry, tcNode* pNode) override;
    // Status 7, not changed.
    tsNodeActionResult DoAction(tcDocument* pDoc, tcNode* pNode) override;

private:
    tcElement* m_pElement;
};

// Appends the next sibling's text to a text node and removes the sibling:
// with a document through the document's removal, without one by taking it
// from its parent and deleting it.
class tcNodeActionCombineAdjacentTextNodes : public tcNodeAction
{
public:
    // The node and its next sibling are text nodes.
    bool OkToProceed(tcDocument* pDoc, tcEntry* pEntry, tcNode* pNode) override;
    // Status 7, not changed.
    tsNodeActionResult DoAction(tcDocument* pDoc, tcNode* pNode) override;
};

// Whether the node carries no content: no children, no text, no attribute
// value (automatic numbers and fixed defaults do not count). An error node
// and a references node holding a reference are never empty; null is.
bool NodeIsEmpty(tcNode* pNode);

// The first node of the subtree, parent before children, whose element type
// is pElement; a node without type never matches. Null for a null start.
tcNode* tGetFirstNodeOfTypeInTree(tcNode* pNode, tcElement* pElement);

// The attribute definition of that name on the element type of that name;
// null when an argument is null or either is missing.
tcAttribute* tFindAttributeByName(tcDTD* pDTD, const wchar_t* sElementName, const wchar_t* sAttributeName);

// tcWindowPaintFreezer freezes a window's painting for its scope (nothing
// for null); nesting is counted by the toolkit. GUI thread only.
class tcWindowPaintFreezer
{
public:
    explicit tcWindowPaintFreezer(wxWindow* pWindow);
    virtual ~tcWindowPaintFreezer();
    tcWindowPaintFreezer(const tcWindowPaintFreezer&) = delete;
    tcWindowPaintFreezer& operator=(const tcWindowPaintFreezer&) = delete;

private:
    wxWindow* m_pWindow;
};
