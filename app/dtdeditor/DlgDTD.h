// The modal schema and style editor: the dialog with its element-type list
// and notebook, the structure page, the list chooser, the operations the
// pages share and the dialog's stress tester. GUI thread only.
#pragma once

#include "gui/vkStressTestControls.h"
#include "gui/vkUIControlMap.h"
#include "model/vkAttribute.h"

#include <wx/dialog.h>
#include <wx/panel.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDlgDTD;
class wxEventFilter;
class CEntities;
class CLists;
class CMasks;
class COutputOrder;
class CSpecial;
class CStyles;
class CTextCtrl;
class tcDTD;
class tcDocument;
class tcElement;
class tcEvent;
class tcNode;
struct tcChildRelation;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxMenu;
class wxNotebook;
class wxStaticBox;

// Control ids that the stress tester, the menus and the pages rely on.
enum : int
{
    ID_DTD_ELEMENT_ADD = 7049,
    ID_DTD_ELEMENT_RENAME = 7050,
    ID_DTD_ELEMENT_REMOVE = 7051,
    ID_DTD_ELEMENT_MOVEUP = 7052,
    ID_DTD_ELEMENT_MOVEDOWN = 7053,
    ID_DTD_ELEMENT_SORT = 7054,
    ID_DTD_CHILD_ADD = 7056,
    ID_DTD_CHILD_REMOVE = 7057,
    ID_DTD_CHILD_MOVEUP = 7058,
    ID_DTD_CHILD_MOVEDOWN = 7059,
    ID_DTD_ELEMENTS_COPY = 7060,
    ID_DTD_ELEMENTS_COPY_FULL = 7061,
    ID_DTD_CHILD_LIST = 7062,
    ID_DTD_CANDIDATE_LIST = 7063,
    ID_DTD_ATTRIBUTE_LIST = 7064,
    ID_DTD_CHILD_MOVEINDOCUMENT = 7065,
    ID_DTD_CHILD_CONSTRAINT = 7066,
    ID_DTD_ATTRIBUTE_ADD = 7067,
    ID_DTD_ATTRIBUTE_DELETE = 7068,
    ID_DTD_ATTRIBUTE_RENAME = 7069,
    ID_DTD_ATTRIBUTE_MOVEUP = 7070,
    ID_DTD_ATTRIBUTE_MOVEDOWN = 7071,
    ID_DTD_ATTRIBUTE_LIST_ATTACH = 7072,
    ID_DTD_ATTRIBUTE_LIST_DETACH = 7073,
    ID_DTD_ELEMENT_PCDATA = 7074,
    ID_DTD_ELEMENT_DIRECTION = 7075,
    ID_DTD_ATTRIBUTE_DIRECTION = 7076,
    ID_DTD_ATTRIBUTE_DATATYPE = 7079,
    ID_DTD_ATTRIBUTE_DEFAULTTYPE = 7080,
    ID_DTD_ATTRIBUTE_DEFAULT = 7081,
    ID_DTD_ELEMENT_LIST = 7148,
    ID_DTD_NOTEBOOK = 7149,
    ID_DTD_ELEMENT_MENU_ID = 7109,
    ID_DTD_ELEMENT_MENU_NEWID = 7110,
    ID_DTD_CHILD_MENU_COPY = 7082,
    ID_DTD_CHILD_MENU_REMOVEDUPLICATES = 7083,
    ID_DTD_CHILD_MENU_SYNCORDER = 7084,
    ID_DTD_CHILD_MENU_SYNCORDER_ALL = 7085,
    ID_DTD_ATTR_MENU_COPY = 7086,
    // 7087 + n gives the attribute ID n, n from 0 to 20.
    ID_DTD_ATTR_MENU_SETID_FIRST = 7087,
    ID_DTD_ATTR_MENU_SETID_LAST = 7107,
    ID_DTD_ATTR_MENU_NEWID = 7108,
    ID_DTD_ATTR_MENU_READONLY = 7111,
    ID_SELECTLIST_LIST = 8999,
};

// --- Shared operations ----------------------------------------------------------

// The display words of the attribute's set flag bits, each with a blank,
// then " %08x" of the whole value; "" for a null attribute or no flags.
std::wstring GetAttributeFlagsAsString(tcAttribute* pAttribute);

// tcNodeClassNameTable is the process-wide list of display names of node
// classes shown in the element list's type column; entries are never
// removed.
struct tsNodeClassName
{
    int nCode;
    std::wstring sName;
};
using tcNodeClassNameTable = std::vector<tsNodeClassName>;
tcNodeClassNameTable& tNodeClassNameTable();
// Appends the entry; a code already present keeps its first name.
void tAddNodeClassName(int nCode, const std::wstring& sName);
// The position of the code's entry, -1 when absent.
int tGetNodeClassIndex(int nCode);
// The code's display name, "(UNKNOWN)" when absent.
std::wstring tGetNodeClassName(int nCode);

// Converts the attribute and every stored value to the type. From a
// non-list type to a list type the user chooses the list first (or a new
// one named after the attribute); false, nothing changed, when the choice
// is cancelled or the chosen list is gone. Fires Evt_ElementAttributesChanged
// (null, element) and marks the schema changed on success.
bool tDTDChangeAttributeType(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttribute, teType eType);
// Erases later relations to a child type already allowed, and in every
// style set's output order of the element all but the last item of each
// child type; true when anything went. Fires nothing.
bool tRemoveDuplicateChildElements(tcDocument* pDoc, tcElement* pElement);

// Appends the nodes of the type in the trees on the document's deleted list
// (pre-order, tree by tree).
void tDTDFindDeletedNodesOfType(tcDocument* pDoc, unsigned int uID, std::vector<tcNode*>& aOut);

// Assigns the narrow text, read in the current locale's encoding, to the
// string (empty for null or text that does not decode) and returns it.
std::wstring& tLocaleStringToWString(std::wstring& sOut, const char* sText);

// The text of the internal-ID column: "[PCDATA]" for the text-content
// attribute (ID 0), else the ID in decimal.
std::wstring GetAttributeIDText(tcAttribute* pAttribute);

// The element type's name, with its alternative name of the document's
// schema summary in brackets when it has one.
std::wstring tDTDElementDisplayName(tcDocument* pDoc, tcElement* pElement);

// --- List chooser -----------------------------------------------------------------

// CDlgSelectList lets the user pick one of the schema's attribute lists or
// ask for a new one (row 0); it only reports the choice.
class CDlgSelectList : public wxDialog
{
public:
    CDlgSelectList(tcDocument* pDoc, wxWindow* pParent);

    void OnListSelected(wxListEvent& event);

    // The chosen list's ID; 0 asks for a new list.
    unsigned int m_nSelectedListID = 0;
    tcDocument* m_pDoc = nullptr;
    wxListCtrl* m_pList = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};

// --- Structure page ---------------------------------------------------------------

// CStructure is the notebook page that shows the selected element type's
// child relations, the candidate child types, its text content and its
// attribute definitions, and decides which of their controls may be used.
class CStructure : public wxPanel
{
public:
    explicit CStructure(wxWindow* pParent);
    ~CStructure() override;

    void Init(tcDocument* pDoc);
    void SetLinks(COutputOrder* pOutputOrder, wxListCtrl* pElementList, CDlgDTD* pDialog);
    // Shows the element type (null for none) at its row; the type already
    // shown changes nothing.
    void SetSelectedElement(tcElement* pElement, int nIndex);

    void RefreshChildRelations();
    void RefreshAttributes();
    void ShowSelectedAttribute();
    void UpdateChildControls();
    void UpdateAttributeControls();

    void InsertChildRow(int nRow, const tcChildRelation& relation);
    void InsertAttributeRow(int nRow, tcAttribute* pAttribute);
    void UpdateAttributeRow(int nRow, tcAttribute* pAttribute);
    void InsertCandidateRow(int nRow, tcElement* pElement);

    // After definitions a and b of the shown type swapped places: swaps the
    // stored values of every node of that type.
    void SwapAttributeValuesInDocument(int a, int b);
    // After two child relations of the type swapped: with "Move in
    // document" the children of its nodes follow the new order (nodes that
    // allow text keep theirs).
    void ElementOrderChanged(tcElement* pElement);
    // Asks, then converts the attribute; true when it has the type now.
    bool ChangeAttributeTypeD(tcAttribute* pAttribute, int nType);

    // Element type operations of the dialog's buttons.
    void DoElementAdd();
    void DoElementRename();
    void DoElementRemove();
    void DoElemMoveU();
    void DoElemMoveD();
    void DoSortElements();

    static void OnEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2);

    // Child relations.
    void OnAddChild(wxCommandEvent& event);
    void OnRemChild(wxCommandEvent& event);
    void OnElementMoveUp(wxCommandEvent& event);
    void OnElementMoveDn(wxCommandEvent& event);
    void OnMoveInDocument(wxCommandEvent& event);
    void OnConstraint(wxCommandEvent& event);
    void OnCheckPCDATA(wxCommandEvent& event);
    void OnElemDirection(wxCommandEvent& event);
    void OnListChildRelations(wxListEvent& event);
    void OnListAllElements(wxListEvent& event);
    // Attribute definitions.
    void OnListAttr(wxListEvent& event);
    void OnAttrAdd(wxCommandEvent& event);
    void OnAttrDel(wxCommandEvent& event);
    void OnAttrRename(wxCommandEvent& event);
    void OnAttrMoveUp(wxCommandEvent& event);
    void OnAttrMoveDn(wxCommandEvent& event);
    void OnAttrAttachList(wxCommandEvent& event);
    void OnAttrDetachList(wxCommandEvent& event);
    void OnAttrDirection(wxCommandEvent& event);
    void OnAttrType(wxCommandEvent& event);
    void OnAttrDefaultType(wxCommandEvent& event);
    void OnAttrDefault(wxCommandEvent& event);
    // Pop-up menus and their commands.
    void OnListRightClickChildRelations(wxListEvent& event);
    void OnListAttrRightClick(wxListEvent& event);
    void OnAttrCommand(wxCommandEvent& event);

    // Shows the page's and the dialog's pop-up menus; tests replace it to
    // read the menu instead of opening it.
    static std::function<void(wxWindow* pWindow, wxMenu* pMenu)> s_fnPopupMenu;

    tcElement* m_pElement = nullptr;
    tcDocument* m_pDoc = nullptr;
    tcDTD* m_pDTD = nullptr;
    COutputOrder* m_pOutputOrderPage = nullptr;
    wxListCtrl* m_pElementList = nullptr;
    CDlgDTD* m_pDialog = nullptr;
    int m_nElement = -1;
    int m_nChild = -1;
    int m_nCandidate = -1;
    int m_nAttribute = -1;

    wxListCtrl* m_pChildList = nullptr;
    wxListCtrl* m_pCandidateList = nullptr;
    wxListCtrl* m_pAttributeList = nullptr;
    wxStaticBox* m_pChildBox = nullptr;
    wxStaticBox* m_pAttributeBox = nullptr;
    wxButton* m_pBtnChildAdd = nullptr;
    wxButton* m_pBtnChildRemove = nullptr;
    wxButton* m_pBtnChildMoveUp = nullptr;
    wxButton* m_pBtnChildMoveDown = nullptr;
    wxCheckBox* m_pChkMoveInDocument = nullptr;
    wxChoice* m_pChoiceConstraint = nullptr;
    wxCheckBox* m_pChkPCDATA = nullptr;
    wxChoice* m_pChoiceElementDirection = nullptr;
    wxButton* m_pBtnAttrAdd = nullptr;
    wxButton* m_pBtnAttrDelete = nullptr;
    wxButton* m_pBtnAttrRename = nullptr;
    wxButton* m_pBtnAttrMoveUp = nullptr;
    wxButton* m_pBtnAttrMoveDown = nullptr;
    wxButton* m_pBtnAttrListAttach = nullptr;
    wxButton* m_pBtnAttrListDetach = nullptr;
    wxChoice* m_pChoiceAttrDirection = nullptr;
    wxChoice* m_pChoiceDataType = nullptr;
    wxChoice* m_pChoiceDefaultType = nullptr;
    CTextCtrl* m_pEditDefault = nullptr;

    std::vector<int> m_aDefaultTypes;
    bool m_bUpdating = false;
    bool m_bMoveInDocument = true;
    std::map<std::wstring, std::wstring> m_mapTooltips;
    tcUIControlMap m_ControlMap;

private:
    tcAttribute* SelectedAttribute() const;
    void SelectDefaultTypeOf(tcAttribute* pAttribute);
    void UpdateAttributeMoveButtons();
    // Name checks of the element type operations; false when refused.
    bool CheckElementName(wxString& sName, bool bRename);
    bool CheckAttributeName(wxString& sName, bool bStopAfterRepair);
    void SetAttributeID(tcAttribute* pAttribute, unsigned int uID);
    void AfterDefaultKindChange(tcAttribute* pAttribute);

    wxDECLARE_EVENT_TABLE();
};

// --- Dialog -----------------------------------------------------------------------

// CDlgDTD is the one modal editor of a document's schema (mode 0) or of its
// styles (mode 1). Pages apply their changes at once; closing applies
// nothing more.
class CDlgDTD : public wxDialog
{
public:
    CDlgDTD(wxWindow* pParent, tcDocument* pDoc, const wxSize& size, int nMode, tcElement* pPreselect);
    ~CDlgDTD() override;

    void OnElementAdd(wxCommandEvent& event);
    void OnElementRename(wxCommandEvent& event);
    void OnElementRemove(wxCommandEvent& event);
    void OnElemMoveU(wxCommandEvent& event);
    void OnElemMoveD(wxCommandEvent& event);
    void OnSortElements(wxCommandEvent& event);
    void OnDTDEditorCommand(wxCommandEvent& event);
    void OnListSelect(wxListEvent& event);
    void OnListDeselect(wxListEvent& event);
    void OnListElemRightClick(wxListEvent& event);
    void OnElemCommand(wxCommandEvent& event);

    // Tells the pages, and in schema mode applies the button rule and the
    // row colours.
    void DlgDTD_OnElementSelectionChanged();
    // Sets Move up and Move down from the selected row.
    void UpdateMoveButtons();

    tcDocument* m_pDoc = nullptr;
    tcDTD* m_pDTD = nullptr;
    bool m_bStylesMode = false;
    CStructure* m_pStructure = nullptr;
    CLists* m_pLists = nullptr;
    CSpecial* m_pSpecial = nullptr;
    CEntities* m_pEntities = nullptr;
    COutputOrder* m_pOutputOrder = nullptr;
    CStyles* m_pStyles = nullptr;
    CMasks* m_pMasks = nullptr;
    wxListCtrl* m_pElementList = nullptr;
    wxNotebook* m_pNotebook = nullptr;
    int m_nSelectedElement = -1;
    tcElement* m_pSelectedElement = nullptr;
    wxButton* m_pBtnAdd = nullptr;
    wxButton* m_pBtnRename = nullptr;
    wxButton* m_pBtnRemove = nullptr;
    wxButton* m_pBtnMoveUp = nullptr;
    wxButton* m_pBtnMoveDown = nullptr;
    wxButton* m_pBtnSort = nullptr;
    std::map<std::wstring, std::wstring> m_mapTooltips;
    tcUIControlMap m_ControlMap;

private:
    // Keeps requests of a served document out while the editor changes its
    // schema (DlgDTD.cpp).
    std::unique_ptr<wxEventFilter> m_pServedEditFilter;
    wxDECLARE_EVENT_TABLE();
};

// Writes the element type's row at the position of the dialog's element
// list and, with a structure page, its candidate row.
void DlgDTD_List_InsertElement(CDlgDTD* pDialog, int nRow, tcElement* pElement);

// --- Stress tester ----------------------------------------------------------------

// tcStressTest_DlgDTD drives an open editor at random while a stress test
// runs and ends its modal loop about once in a hundred ticks.
class tcStressTest_DlgDTD : public tcStressTestGenericActionList
{
public:
    tcStressTest_DlgDTD(CDlgDTD* pDialog, int nMode);

    // Registers the list and notebook actions once.
    void InitTester();
    int Tick() override;

    // Null once the tester ended the dialog.
    CDlgDTD* m_pDlg;
    int m_nMode;
};

// Registers the actions of the output-order, styles and masks pages; none
// while those pages are not part of the dialog.
void InitTester_Styles(tcStressTest_DlgDTD* pTester);
