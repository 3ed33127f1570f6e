// Edit items: the object each entry-tree item carries, which knows the node
// the item shows, fills the item's context menu and carries out its edit
// commands (deletes, clipboard, pastes, adding and moving nodes). One
// subclass per kind of node with commands of its own.
#pragma once

#include <wx/treebase.h>

#include <functional>
#include <string>
#include <vector>

class CLemmaTree;
class tcDocument;
class tcElement;
class tcEvtHandlerTest;
class tcNode;
class wxMenu;
class wxMenuItem;
class wxString;
struct tcFieldsList;
struct tsCommandDesc;

// Tree edit commands use the menu ids 10000 to 10802.
constexpr int tEDIT_CMD_FIRST = 10000;
constexpr int tEDIT_CMD_LAST = 10802;

// The command ids the edit items handle themselves.
enum : int
{
    ID_Node_DeleteThisOnly = 10001,
    ID_Node_Delete = 10002,
    ID_Node_Cut = 10003,
    ID_Node_Copy = 10004,
    ID_Node_Paste = 10005,
    ID_Node_PasteAfter = 10006,
    ID_Node_DeleteTextChild = 10008,
    ID_Node_DeleteCDATAChild = 10009,
    ID_Node_AddElementFirst = 10010,
    ID_Node_AddElementLast = 10265,
    ID_Node_AddText = 10267,
    ID_Node_AddOrEditTextDlg = 10268,
    ID_Node_MakeSubElement = 10269,
    ID_Node_AssignNewID = 10270,
    ID_Node_FixDuplicateIDsWithinEntry = 10271,
    ID_Node_InsertTextAfter = 10273,
    ID_Node_MoveUp = 10274,
    ID_Node_MoveDn = 10275,
    ID_Node_Element_Styles_EditStyle = 10277,
    ID_Node_Element_Styles_ToggleVisible = 10278,
    ID_Node_SignalFirst = 10279,
    ID_Node_SignalLast = 10286,
    ID_Ref_Edit = 10800,
    ID_TE_MakeSense = 10801,
};

// The administration items show while this is on; the database
// administration dialog toggles it, and it is off at start.
extern bool g_bAdminAdvanced;

// CEdit is the edit item of one tree item; the tree control owns it. The
// base serves for nodes without behaviour of their own; the subclasses keep
// the node.
class CEdit : public wxTreeItemData
{
public:
    CEdit();
    ~CEdit() override;

    // Appends the node-specific items; bTreeMenu is false when a host other
    // than the entry tree builds the menu.
    virtual void PrepareMenu(wxMenu* pMenu, bool bTreeMenu, tcEvtHandlerTest* pHandler);
    virtual void PrepareCutCopyPasteMenu(wxMenu* pMenu);
    virtual void PrepareDeleteMenu(wxMenu* pMenu);
    // The texts (and their "xml:lang" codes) that the last PrepareMenu
    // offered to the text commands, in order, without repeats.
    const std::vector<std::wstring>& GetTextCandidates() const { return m_asTextCandidates; }
    const std::vector<std::wstring>& GetTextCandidateLanguages() const { return m_asTextLanguages; }
    // Carries out one edit command; the tree may be null.
    virtual void HandleCmd(CLemmaTree* pTree, int nCmd, tcDocument* pDoc);
    // Moves a cut node under (or after) this item's node; true when pasted.
    virtual bool OnPaste(CLemmaTree* pTree, tcNode* pNode, bool bAfter);
    // Inserts a deep copy of the node; true when pasted.
    virtual bool OnPasteCopy(CLemmaTree* pTree, tcNode* pNode, bool bAfter);
    // The node the item shows; null for the base.
    virtual tcNode* GetNode() { return nullptr; }

    // The whole context menu of a tree item.
    void PrepareContextMenu(wxMenu* pMenu, tcEvtHandlerTest* pHandler);
    // The clipboard items' enabled rules.
    bool MayCut();
    bool MayCopy();
    bool MayPaste();
    // Runs the double-click command through the document controller; false
    // when there is none or no controller takes it.
    bool DoDCCmd();
    int GetDCCmd() const { return m_nDCCmd; }

    void SetTree(CLemmaTree* pTree) { m_pTree = pTree; }
    CLemmaTree* GetTree() const { return m_pTree; }
    void SetDocument(tcDocument* pDoc) { m_pDoc = pDoc; }
    tcDocument* GetDocument() const { return m_pDoc; }

    // The modification gate of every command: asks for the node's entry;
    // on a refusal brings the section window up to date.
    static bool AttemptModifyEntryHelper(tcNode* pNode, bool bSilent);

protected:
    // Set just before the tree asks for a context menu; not owned.
    CLemmaTree* m_pTree = nullptr;
    tcDocument* m_pDoc = nullptr;
    // Command of a double click; -1 for none.
    int m_nDCCmd = -1;
    std::vector<std::wstring> m_asTextCandidates;
    std::vector<std::wstring> m_asTextLanguages;
    // Adds a text that is not empty and not listed yet, with its language.
    void AddTextCandidate(const std::wstring& sText, const std::wstring& sLanguage);

private:
    // The element submenu of the tree's menu and the element's candidates.
    void PrepareElementSubmenu(wxMenu* pMenu, tcEvtHandlerTest* pHandler, const std::wstring& sImages);
    void CollectElementCandidates();
    // The command groups of HandleCmd.
    void Node_DeleteThisOnly(CLemmaTree* pTree, tcDocument* pDoc);
    void Node_DeleteTextChild(CLemmaTree* pTree, int nCmd, tcDocument* pDoc);
    void Node_Delete(CLemmaTree* pTree, tcDocument* pDoc);
    void Node_CutOrCopy(CLemmaTree* pTree, tcDocument* pDoc, bool bCut);
    void Node_AssignNewID(CLemmaTree* pTree, tcDocument* pDoc);
    void Node_AddText(CLemmaTree* pTree, int nCmd, tcDocument* pDoc);
    void Node_InsertTextAfter(CLemmaTree* pTree, tcDocument* pDoc);
    void Node_AddElement(CLemmaTree* pTree, int nCmd, tcDocument* pDoc);
    void Node_MakeSubElement(CLemmaTree* pTree, tcDocument* pDoc);
    void Node_Move(CLemmaTree* pTree, tcDocument* pDoc, bool bUp);
    // Follow-up of the three text commands; pAt is the node whose section
    // and entry are meant.
    void TextSteps(CLemmaTree* pTree, tcDocument* pDoc, tcNode* pText, tcNode* pAt, bool bAfter);
    // The reference check of the deletes: collects the referrers of the
    // senses, asks, gates them all and removes the references. False: stop,
    // nothing changed. bConfirmed tells whether the user confirmed already.
    static bool DeleteRefCheck(const std::vector<tcNode*>& apSenses, tcDocument* pDoc, bool& bConfirmed);
    bool PasteCommonStart(tcNode* pNode, bool bAfter, tcNode*& pTargetParent);
};

// Entry nodes: the entry move items and commands.
class CEditEntry : public CEdit
{
public:
    explicit CEditEntry(tcNode* pNode) : m_pNode(pNode) {}
    void PrepareMenu(wxMenu* pMenu, bool bTreeMenu, tcEvtHandlerTest* pHandler) override;
    void HandleCmd(CLemmaTree* pTree, int nCmd, tcDocument* pDoc) override;
    tcNode* GetNode() override { return m_pNode; }

private:
    void MoveEntry(CLemmaTree* pTree, tcDocument* pDoc, bool bUp);
    tcNode* m_pNode;
};

// Cross-reference nodes: the references item and the editor.
class CEditRef : public CEdit
{
public:
    // A double click opens the cross-reference editor.
    explicit CEditRef(tcNode* pNode) : m_pNode(pNode) { m_nDCCmd = ID_Ref_Edit; }
    void PrepareMenu(wxMenu* pMenu, bool bTreeMenu, tcEvtHandlerTest* pHandler) override;
    void HandleCmd(CLemmaTree* pTree, int nCmd, tcDocument* pDoc) override;
    tcNode* GetNode() override { return m_pNode; }

private:
    tcNode* m_pNode;
};

// Translation equivalents: making a sense of their own.
class CEditTE : public CEdit
{
public:
    explicit CEditTE(tcNode* pNode) : m_pNode(pNode) {}
    void HandleCmd(CLemmaTree* pTree, int nCmd, tcDocument* pDoc) override;
    tcNode* GetNode() override { return m_pNode; }

private:
    tcNode* m_pNode;
};

class CEditElement : public CEdit
{
public:
    explicit CEditElement(tcNode* pNode) : m_pNode(pNode) {}
    tcNode* GetNode() override { return m_pNode; }

private:
    tcNode* m_pNode;
};

class CEditText : public CEdit
{
public:
    explicit CEditText(tcNode* pNode) : m_pNode(pNode) {}
    void HandleCmd(CLemmaTree* pTree, int nCmd, tcDocument* pDoc) override;
    tcNode* GetNode() override { return m_pNode; }

private:
    tcNode* m_pNode;
};

class CEditCDATA : public CEdit
{
public:
    explicit CEditCDATA(tcNode* pNode) : m_pNode(pNode) {}
    void HandleCmd(CLemmaTree* pTree, int nCmd, tcDocument* pDoc) override;
    tcNode* GetNode() override { return m_pNode; }

private:
    tcNode* m_pNode;
};

// A new edit item for the node, or null for no node and for error nodes.
CEdit* tCreateEditForNode(tcDocument* pDoc, tcNode* pNode);

// The name of an edit command for logs; "?" for ids without a name.
const char* tGetEditCommandName(int nCmd);
// The short type name of a node for messages.
std::wstring tGetNodeTypeName(tcNode* pNode);
// Inserts or replaces the record's "icon" property.
void tSetCommandIcon(tsCommandDesc& desc, const std::wstring& sIcon);
// The numbers of the nine menu images, loaded on first use.
enum teEditImage
{
    EDITIMG_DUSTBIN,
    EDITIMG_ADD,
    EDITIMG_ADDMULTI,
    EDITIMG_CUT,
    EDITIMG_COPY,
    EDITIMG_PASTE,
    EDITIMG_UP,
    EDITIMG_DOWN,
    EDITIMG_STYLES,
    EDITIMG_COUNT
};
int tGetEditImage(teEditImage eImage);
// Appends a fixed-id item with the image number (0: none) and state.
wxMenuItem* tAppendEditItem(wxMenu* pMenu, int nID, const wxString& sText, int nImage, bool bEnabled);

// The rows a context menu may hold before it overflows into submenus: three
// quarters of the screen height over the menu-bar height (one that the
// system does not know counts as 22 pixels).
double tMenuRowBudget(int nScreenHeight, int nMenuBarHeight);
// tMenuRowBudget of this screen, or what g_fnEditMenuRowBudget answers
// when set (tests).
double tEditMenuRowBudget();
extern std::function<double()> g_fnEditMenuRowBudget;

// What the context menu takes from the text commands, which their own
// subsystem fills; an empty call adds nothing.
struct tsEditMenuCalls
{
    std::function<void(tcNode* pNode, std::vector<std::wstring>& asTexts, std::vector<std::wstring>& asLanguages)>
        fnGetNodeTermCandidates;
    std::function<void(std::vector<tsCommandDesc>& aOut, const std::wstring& sText, const std::wstring& sLanguage)>
        fnGenerateTextCommands;
    std::function<wxMenu*(wxMenu* pMenu, const std::wstring& sText, const std::wstring& sLanguage,
                          const std::vector<tsCommandDesc>& aCommands, tcEvtHandlerTest* pHandler)>
        fnCreateTextCommandSubmenu;
};
tsEditMenuCalls& tEditMenuCalls();

// Moves the translation equivalent out of the sense into a new sense of the
// same entry and returns it; null (nothing changed) when the sense lies in
// no entry.
tcNode* MakeNewSense(tcDocument* pDoc, tcNode* pSense, tcNode* pTE);
// Puts a new element of the type between the node and all its children.
void tNodeAddChildRugInsert(tcNode* pNode, tcDocument* pDoc, tcElement* pType);

// The paths below an element type for the "New [x] child" items, to the
// depth /TreeView MaxDepth; documents with a preset title leave out the
// preset's element types.
void tBuildFieldsList_TempWrapper(tcDocument* pDoc, std::vector<tcFieldsList>& aOut, tcElement* pType);
// Direct children first, deeper paths after; the element's own entry goes.
void tOrderFieldsListsForMenu(std::vector<tcFieldsList>& aLists);
// The preset title whose element names the fields list leaves out, and
// those names (comma-separated); settings under /TreeView, empty by default.
std::wstring tGetFieldsListPresetTitle();
std::wstring tGetFieldsListPresetElements();

// The index the node takes when moved one step, or -1 when it cannot move.
int tGetNodeMoveUpTarget(tcNode* pNode);
int tGetNodeMoveDownTarget(tcNode* pNode);
int tFindDTDOrderMoveUpTarget(tcNode* pNode);
int tFindDTDOrderMoveDownTarget(tcNode* pNode);

// Fills the command layer's edit-item hook; a second call changes nothing.
void tInstallEditItemHook();
