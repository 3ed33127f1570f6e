// CDocController: the per-document half of the command layer. The
// controller makes one when a document is created and deletes it when the
// document is deleted; it keeps the document's cached view information and
// runs the document-level commands that belong to no single section
// window. GUI main thread only.
#pragma once

#include "model/vkDocInfo.h"
#include "scripting/vkInterfaces.h"

#include <string>
#include <vector>

class CEdit;
class CFrameWindow;
class tcDocument;
class tcElement;
class tcEntry;
class tcEvent;
class tcNode;

class CDocController
{
public:
    // Not attached to a document; m_DocInfo is empty.
    CDocController();
    // Closes the duplicate finder; a controller still attached is reported
    // (soft assertion) and cleaned up.
    virtual ~CDocController();

    // Attaches the document (required: a null one is a fatal assertion) and
    // follows its schema changes. The frame may be null while the program
    // has none (start-up, tests): commands that need it then do nothing.
    void Init(CFrameWindow* pFrame, tcDocument* pDoc);
    // Runs before deletion, while the (emptied) document still exists:
    // closes the duplicate finder, stops following the schema and detaches.
    void Cleanup();

    // Per-document set-up after a load; needs neither a frame nor a section
    // window. For a "Vantor" document whose language sections have no
    // language-code attribute and whose schema may change unlocked, adds
    // "xml:lang" and fills it from each section's name through the language
    // database; rebuilds m_DocInfo; declares the References and
    // UserInterface document properties (an existing one keeps its value,
    // except that a preset title forces AllowRefsToAllSections on); builds
    // the search indexes when they are in use. Without a document: nothing.
    void OnDocumentLoaded();

    // Evt_DTDStructureHasChanged (DTD as the second argument): for the
    // document's own DTD or a null one, rebuilds m_DocInfo and closes the
    // duplicate finder; another document's DTD is ignored.
    static void OnEvent_DTDChanged(tcEvent* pEvent, void* pContext, void* pFirst, void* pSecond);

    // The numbered document signals of menus and the entry tree's context
    // menu: 10279 to 10285 run a statistics or filter link for the node's
    // element type in the section window holding the node, 10286 asks for a
    // tQuery expression and shows its result on the node, 26072 toggles the
    // tree view of the node's section window, 26094 opens the styles dialog
    // for the element type (object) when the user may edit the DTD. A node
    // that is not in the document, or an element type not in its DTD, counts
    // as none. Other numbers do nothing.
    void OnSignal(int nSignal, void* pObject);
    // Command 6 selects the style set whose index is the first argument (0
    // when none) and fires Evt_StylesChanged when it changed; an index that
    // is no style set of the document is logged and ignored. Other commands
    // do nothing.
    void DoDocCommand(int nCommand, const std::vector<tcVariant>& aArgs);
    // Runs the entry-tree command of the item in the section window that
    // holds the item's node; logs "Warning:DoNodeCommand:Section not found"
    // when none does. A null item or one without a node: nothing.
    void DoNodeCommand(CEdit* pItem, int nCommand);
    // The styles dialog with the element type preselected (entry type 4 for
    // null), when the user may edit the DTD.
    void OpenStylesDialog(tcElement* pElement);
    // Runs the child-count filter link (parent ID, child ID) in the window
    // of section nSection, or of every section when nSection equals the
    // number of sections; a larger number, a missing element or document:
    // nothing.
    void FilterChildParent(unsigned nSection, tcElement* pParent, tcElement* pChild);

    // The duplicate finder of the document: re-opened on each toggle,
    // closed on a schema change, in Cleanup and in the destructor.
    void ToggleDuplicateFinder();
    void CloseDupFinder();
    bool IsDupFinderOpen() const { return m_bDupFinderOpen; }

    tcDocument* GetDoc() const { return m_pDoc; }
    CFrameWindow* GetFrame() const { return m_pFrame; }

    // The document's cached view information; rebuilt by OnDocumentLoaded
    // and on schema changes of the document.
    tcDocInfo m_DocInfo;

    CDocController(const CDocController&) = delete;
    CDocController& operator=(const CDocController&) = delete;

private:
    // The node when it lies in the document's tree, else null.
    tcNode* LiveNode(void* pObject) const;
    // The element type when it belongs to the document's DTD, else null.
    tcElement* LiveElement(void* pObject) const;
    // Runs the link in the section window that holds the node.
    void RunLinkForNode(tcNode* pNode, const wchar_t* sFormat);
    void QueryNode(tcNode* pNode);

    bool m_bDupFinderOpen = false;
    CFrameWindow* m_pFrame = nullptr;
    tcDocument* m_pDoc = nullptr;
};

// The size of the styles dialog for a main frame of that size: 620 wide
// below 699, else 8/9 of the width; 440 high below 497, else 8/9 of the
// height.
void tStylesDialogSize(int nFrameWidth, int nFrameHeight, int& nWidth, int& nHeight);

// The titles of preset documents (the root's Name, compared exactly) that
// allow cross-references to all sections: the setting
// /References/AllowRefsToAllSectionsTitles, titles separated by "|"; empty
// when unset or there is no settings file.
std::vector<std::wstring> tGetAllowRefsToAllSectionsTitles();

// Appends a deep copy (new IDs from the document) of each child of the
// source, in order, as last children of the target. The source's children
// are taken before the first copy is added, so a target inside the source
// (or the source itself) gets each original child once. Nothing unless
// all three are given.
void Helper_CloneChildren(tcDocument* pDoc, tcNode* pTarget, tcNode* pSource);
// Takes the tree out of the document, deletes it and marks the entry
// changed (stamps, changed flag, Evt_EntryChanged). Refused with a log line
// unless the tree lies strictly inside the entry and the entry in the
// document: deleting the entry itself or one of its ancestors would leave
// the entry marked after it was freed.
void Helper_DeleteTreeFromDoc(tcDocument* pDoc, tcNode* pTree, tcEntry* pEntry);
