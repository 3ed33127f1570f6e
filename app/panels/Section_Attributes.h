// The attribute window of a section: the F1 page (CAttributes1, one row of
// labelled edit controls per heading, attribute or text child of the
// selected entry's nodes), the F2 page (CAttributes2, one check-list column
// per multi-value list attribute), their configuration (tsF1Config), the
// controller that ties them to the document (CF1Controller) and the rebuild
// that fills both pages for a selection, reusing rows and native controls.
#pragma once

#include "model/vkNodeSet.h"
#include "foundation/vkProgressDialog.h"

#include <wx/panel.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class CAttributes1;
class CAttributes2;
class CTextCtrl;
class WQXMLEditor;
class tcAttribute;
class tcDocDTDInfo;
class tcDocument;
class tcElemDisplayItem;
class tcElement;
class tcNode;
class tcProperties;
class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxComboBox;
class wxCommandEvent;
class wxFocusEvent;
class wxKeyEvent;
class wxScrollWinEvent;
class wxSizeEvent;
class wxStaticText;
class wxWindow;

// Window ids of the attribute window.
constexpr int ID_F1_INCOMPLETE = 7001;
constexpr int ID_F1_FIRST_CONTROL = 8206;
constexpr int ID_F1_LAST_CONTROL = 9405;
constexpr int ID_F1_BROWSE_OFFSET = 1200;
constexpr int ID_F2_FIRST_CHECKLIST = 10606;
constexpr int ID_F2_LAST_CHECKLIST = 11805;
// At most this many rows; columns are added while there are no more.
constexpr int F1_MAX_ROWS = 1200;

// ---------------------------------------------------------------------------
// Configuration

// tsF1FieldGroup is a named group of fields of one element type that share
// a row, headed by the group's name.
struct tsF1FieldGroup
{
    std::wstring m_sName;
    uint32_t idElem = 0;
    // (idElem, idAttr) pairs; each carries the group's idElem.
    std::vector<std::pair<uint32_t, uint32_t>> m_aFields;
};

// tsF1Config is the attribute-window configuration: what the presets, the
// document's auto-new rules and the /AttrWindow settings say.
struct tsF1Config
{
    std::unordered_set<tcAttribute*> m_setHiddenAttributes;
    std::unordered_set<tcElement*> m_setXMLBlockElements;
    // Parent element type to the (child type, attribute or null) pairs its
    // new boxes create, in order of first addition.
    std::map<tcElement*, std::vector<std::pair<tcElement*, tcAttribute*>>> m_mapAutoNewControls;
    std::set<tcElement*> m_setNewTextBoxElements;
    // Extra display items per element type (owned).
    std::unordered_map<tcElement*, std::vector<std::shared_ptr<tcElemDisplayItem>>> m_mapDisplayItems;
    bool m_bShowNewBoxes = true;
    bool m_bGroupFields = true;
    bool m_bBoldHeadings = true;
    bool m_bBoldLabels = false;
    bool m_bShowFixedAttributes = false;
    bool m_bShowFixedScriptAttributes = false;
    bool m_bEditNumberingAsLetters = false;
    bool m_bShowHeadingHierarchy = false;
    // Pixels, always within 30..500.
    int32_t m_nTextLabelWidth = 90;
    std::vector<tsF1FieldGroup> m_aFieldGroups;
    // The document's schema summary (alternative names); not owned.
    tcDocDTDInfo* m_pDTDInfo = nullptr;
};

// Empties the record and reads the settings for the document; without a
// document only the containers are emptied.
void InitF1Config(tsF1Config& config, tcDocument* pDoc);
// Declares the /AttrWindow settings (keys, types and defaults of the settings
// key table) with their descriptions; a setting already there keeps its value.
void tDeclareAttrWindowSettings(tcProperties& set);
// Reads the eight switches and the label width from the option set; nothing
// without one.
void GetAttrWindowOptions(tsF1Config& config, const tcProperties* pOptions);
// The label width a stored value gives: below 30 is 30, above 500 is 500,
// compared as unsigned (so a negative value is 500).
int32_t tF1ClampLabelWidth(unsigned nStored);
// Adds one auto-new rule ("Parent/Child" or "Parent/Child:Attribute");
// sDefaultParent names the parent when the rule has no "/".
void Helper_AddAutoNewControls(tsF1Config& config, tcDocument* pDoc, const std::wstring& sDefaultParent,
                               const std::wstring& sRule);
// Helper_AddAutoNewControls for each text of a list ending with null.
void Helper_AddNewBoxesFor(tsF1Config& config, tcDocument* pDoc, const wchar_t* sParent,
                           const wchar_t* const* asRules);
// The whole configuration: presets by document title, then the document's
// "UserInterface"/"AutoNewEditControls" rules.
void LoadF1Settings(tsF1Config& config, tcDocument* pDoc);
// The /AttrWindow MaxRebuildTime limit: outside 1..60000 is 60000.
int tF1RebuildLimit(const tcProperties* pOptions);
// The row height a probe's best height gives: at least 24, at most 100.
int tF1RowHeightFromProbe(int nBestHeight);
// The height a field needs: its best height, and room for the marks of
// scripts that reach past its font's lines (panels/WQXMLEditor.h).
int tF1FieldHeight(const wxWindow* pField);

// ---------------------------------------------------------------------------
// Rows and columns

// tsOnTextChangeData describes the child a new box creates. The entry and
// the parent are also kept in a node set, so that a box whose nodes were
// removed meanwhile is recognised and creates nothing.
struct tsOnTextChangeData
{
    tsOnTextChangeData() { m_Nodes.InitNodeList(); }
    void Set(const std::wstring& sLabel, tcNode* pEntryNode, tcNode* pParentNode, tcElement* pElem,
             tcAttribute* pAttr);
    // Both nodes still in their tree and the parent inside the entry.
    bool NodesStillThere() const;

    std::wstring m_sLabel;
    tcNode* pEntry = nullptr;
    tcNode* pParent = nullptr;
    tcElement* pElement = nullptr;
    tcAttribute* pAttribute = nullptr;
    tcNodeSet m_Nodes;
};

// The callback of a list placeholder row: (its record, value kind, value,
// text).
typedef void (*tfF1ControlCallback)(tsOnTextChangeData* pData, int nKind, int nValue, const std::wstring& sText);

// tsF1Control is one row of CAttributes1, or one field of a row that holds
// several fields side by side.
struct tsF1Control
{
    tcNode* pNode = nullptr;
    uint32_t idElem = 0;
    // All bits set for heading rows and fresh records.
    uint32_t idAttr = static_cast<uint32_t>(-1);
    bool bNewBox = false;
    wxStaticText* pLabel = nullptr;
    CTextCtrl* pText = nullptr;
    WQXMLEditor* pXMLEditor = nullptr;
    wxComboBox* pCombo = nullptr;
    wxChoice* pChoice = nullptr;
    wxButton* pBrowse = nullptr;
    wxStaticText* pHeading = nullptr;
    // Window id of the edit control; 0: none yet.
    int32_t nID = 0;
    // The fields of this row; the record itself then carries only the label.
    std::unique_ptr<std::vector<tsF1Control>> paSubControls;
    bool bNeedsLayout = false;
    tfF1ControlCallback pfnCallback = nullptr;
    // Owned by the row while pfnCallback is set.
    tsOnTextChangeData* pCallbackData = nullptr;
    // What pXMLEditor was last given by its row (the editor, the node's
    // entry and section, the markup and what styles it): an editor that
    // would show the same again is left alone.
    WQXMLEditor* pShownEditor = nullptr;
    tcNode* pShownEntry = nullptr;
    tcNode* pShownSection = nullptr;
    std::wstring sShownSource;
    int nShownBaseStyle = 0;
    bool bShownIDs = false;
    std::map<uint32_t, int32_t> mapShownStyles;
    // Set whenever pXMLEditor's text changes.
    std::shared_ptr<bool> pTextTouched;
};

// tsF1CheckList is one column of CAttributes2.
struct tsF1CheckList
{
    tcNode* pNode = nullptr;
    uint32_t idAttr = 0;
    int32_t nID = 0;
    wxStaticText* pLabel = nullptr;
    wxCheckListBox* pList = nullptr;
};

// ---------------------------------------------------------------------------
// The section's side of the attribute window

// CF1Controller knows the document and the two panels of one section.
class CF1Controller
{
public:
    CF1Controller() = default;
    void InitF1Controller(tcDocument* pDoc, CAttributes1* pAttributes1, CAttributes2* pAttributes2);
    // Disables the controls whose node no longer lies under pKeepRoot (null:
    // every node has gone). Nothing is deleted or moved.
    void CheckForRemovedNodeControls(tcNode* pKeepRoot);

    tcDocument* m_pDocument = nullptr;
    CAttributes1* m_pAttributes1 = nullptr;
    CAttributes2* m_pAttributes2 = nullptr;
};

// tsF1SectionState is what the attribute window needs of its section: the
// selection the rows are built for, the rebuild's stopwatch and limit, the
// kept control and the section's edit operations. The section owns it and
// fills it before each rebuild; tests and benchmarks fill it themselves.
struct tsF1SectionState
{
    tcDocument* pDocument = nullptr;
    tcNode* pSelectedEntry = nullptr;
    tcNode* pSelectedNode = nullptr;
    // The section's language node (its attribute 1 keys the extra fonts).
    tcNode* pLanguageNode = nullptr;
    bool bCompactLayout = false;
    CAttributes1* pAttributes1 = nullptr;
    CAttributes2* pAttributes2 = nullptr;
    CF1Controller* pF1Controller = nullptr;
    tcStopWatch RebuildWatch;
    int nRebuildLimit = 6000;
    // The field the user is typing into, kept across the rebuild its edit
    // starts.
    CTextCtrl* pKeptControl = nullptr;
    uint32_t idKeptNode = 0;
    uint32_t idKeptAttr = 0;
    // Set by the rebuild: the kept record sits in row 0 and waits for its row.
    bool bKeptFound = false;
    bool bKeptPlaced = false;
    // The user's edit privilege, asked once per rebuild; -1 outside one.
    int nMayEditEntries = -1;
    // The section's multi-list edit (entry, node, attribute, item ID, set);
    // without one every toggle is refused.
    std::function<bool(tcNode*, tcNode*, tcAttribute*, unsigned, bool)> fnSetMultiListItem;
    // Called after a new box created a node (the section refreshes the entry).
    std::function<void(tcNode* pEntry)> fnSelectedEntryHasChanged;
    // The section's edit operations (entry, node, attribute, value); each
    // asks the modification gate and answers false when nothing changed.
    // Without them every edit is refused.
    std::function<bool(tcNode*, tcNode*, tcAttribute*, int)> fnSetAttributeI;
    std::function<bool(tcNode*, tcNode*, tcAttribute*, unsigned)> fnSetSingleListItem;
    // The follow-up of a change the panel wrote itself (entry, node,
    // attribute or null for a text node).
    std::function<void(tcNode*, tcNode*, tcAttribute*)> fnAttributeEdited;
    // A refused edit: the display follows what the gate reported.
    std::function<void(tcNode* pEntry, int nStatus)> fnUpdateIfEntryChanged;
    // Rebuilds both pages (keeping the scroll position when asked).
    std::function<void(bool bKeepScroll)> fnRebuildAttributes;
};

// Rebuilds both pages for the state's selection.
void tRebuildAttributes(tsF1SectionState& state, bool bDontChangeScrollPosition);
// Rows for a node and, recursively, its children; false when the time limit
// was hit.
bool tAddTextCtrls(tsF1SectionState& state, tcNode* pNode);
void AddTextCtrls_AddAttribute(tsF1SectionState& state, tcNode* pNode, tcAttribute* pAttribute);
void AddTextCtrls_AddPcdata(tsF1SectionState& state, tcNode* pNode, int nFirstChild);
void AddTextCtrls_AddCDATA(tsF1SectionState& state, tcNode* pNode);
// The placeholder rows before pChild (all remaining ones for null); nPos is
// the running position in the parent's auto-new list.
void tAddAutoNewControls(tsF1SectionState& state, tcNode* pParent, tcNode* pChild, size_t& nPos,
                         const std::vector<std::pair<tcElement*, tcAttribute*>>& aList);
// How many of the element's attributes get a row of their own.
int CountF1Attributes(tcElement* pElement, const tsF1Config& config);
// The size an F2 check list gets for its column: never below what the
// toolkit needs to lay out its two scrollbars, so that a narrow or low page
// cuts the list at its edge instead.
wxSize tCheckListSize(const wxWindow* pList, int nWidth, int nHeight);

// ---------------------------------------------------------------------------
// The F1 page

class CAttributes1 : public wxPanel
{
public:
    CAttributes1(tsF1SectionState* pSection, wxWindow* pParent, wxWindowID id = -1,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long nStyle = wxVSCROLL | wxTAB_TRAVERSAL);
    ~CAttributes1() override;

    void Init();
    void LoadF1Settings(tcDocument* pDoc);

    bool UpdateScrollbars(bool bKeepPosition);
    void LayoutControls(bool bOnlyFlagged = false);
    void EnsureRowVisible(int nRow);
    // At a click or a Tab into a field of an entry that an edit would first
    // check out: the question now, before any key is typed.
    void AskCheckoutBeforeTyping(wxWindow* pField);
    void ClearControls();
    void DeleteControls(std::vector<tsF1Control>& aControls);
    void DestroyControl(tsF1Control& control);
    void ReleaseControlID(int nID);
    int32_t AllocateControlID();
    static wxWindow* GetEditControl(const tsF1Control& control);
    bool IsOwnXMLEditor(wxWindow* pWindow) const;
    int CompareChildOrder(wxWindow* a, wxWindow* b) const;
    // Sorts the panel's child windows so that keyboard navigation follows
    // the rows.
    void SortChildWindows();
    void SetTextLabelColours(tcDocument* pDoc, wxStaticText* pLabel, uint32_t idElem, uint32_t idAttr);
    void SetXMLEditorRow(tsF1Control& row, int nIndex, tcNode* pNode, int nEditMode, bool bReadOnly,
                         tcDocument* pDoc, bool bNewBox, tsOnTextChangeData* pData, bool bKeepSize);
    // The text-changed callback of new-box XML editors.
    static void OnTextChanged(CF1Controller* pController, tsOnTextChangeData* pData, const wxString& sText);

    // Row allocators of the rebuild.
    void AddTextCtrl(tcNode* pNode, tcAttribute* pAttribute, bool bReadOnly);
    void AddComboCtrl(tcNode* pNode, tcAttribute* pAttribute, bool bReadOnly);
    void AddListCtrl(tcNode* pNode, tcAttribute* pAttribute, bool bReadOnly, bool bNewBox,
                     tsOnTextChangeData* pData);
    void AddXMLCtrl(tcNode* pNode, int nFirstChild, bool bReadOnly, tcDocument* pDoc);
    void AddCDATACtrl(tcNode* pNode, bool bReadOnly);
    void AddTextStatic(const std::wstring& sText);
    void AddNewTextBox(tcDocument* pDoc, tsOnTextChangeData* pData);

    // Builders of one row.
    void ModifyCtrl_Text(int nIndex, tcNode* pNode, tcAttribute* pAttribute, bool bReadOnly);
    void ModifyComboCtrl(int nIndex, tcNode* pNode, tcAttribute* pAttribute, bool bReadOnly);
    void ModifyCtrl_ListChoice(int nIndex, tcNode* pNode, tcAttribute* pAttribute, bool bReadOnly, bool bNewBox,
                               tsOnTextChangeData* pData);
    void ModifyCtrl_CDATA(int nIndex, tcNode* pNode, bool bReadOnly);
    void ModifyCtrl_Heading(int nIndex, const std::wstring& sText);

    // Row grouping.
    void GroupWithPrevious(int nRow, const std::wstring& sHeading, tcDocument* pDoc);
    void ApplyGroupingPreset(int nFirstRow);

    // The width the rows use: the panel width less the scroll bar while shown.
    int GetRowWidth() const;
    // The font of the extra fonts list for the row's element and attribute.
    std::wstring GetRowFontName(tcNode* pNode, tcAttribute* pAttribute) const;

    tsF1Config m_F1Config;
    uint32_t m_idLastElem = 0;
    uint32_t m_idLastAttr = 0;
    CF1Controller* m_pF1Controller = nullptr;
    std::map<uint32_t, std::wstring> m_mapPresetFollowerNames;
    std::set<uint32_t> m_setPresetStarterIDs;
    std::vector<std::wstring> m_asPresetFollowerNames;
    std::vector<std::wstring> m_asPresetStarterNames;
    bool m_bPresetCachesFilled = false;
    int32_t m_nControlHeight = 24;
    int32_t m_nScrollbarWidth = 0;
    int32_t m_nScrollPos = 0;
    bool m_bScrollbarShown = false;
    int32_t m_nNumUsedControls = 0;
    bool m_bRebuilding = false;
    // While the walk adds rows: both pages are frozen from the first row
    // that is added, or changes its kind or node, to the end of the walk.
    bool m_bWalking = false;
    bool m_bWalkFrozen = false;
    void FreezeForRowChange();
    std::vector<tsF1Control> m_aControls;
    tsF1SectionState* m_pSection = nullptr;
    tcDocument* m_pDocument = nullptr;
    wxCheckBox* m_pIncompleteCheckBox = nullptr;
    std::set<int32_t> m_setUsedIDs;

    // Edit handlers.
    void OnIncomplete(wxCommandEvent& event);
    void OnTextChange(wxCommandEvent& event);
    void OnAttrChoice(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    // The edit gate of the panel's fields: true when the edit may go ahead.
    bool OnAttemptEditCallback(wxWindow* pControl);
    // Whether an integer attribute of the node shows in a numbering style,
    // and which.
    bool EditNumberAsLetters(tcNode* pNode, tcAttribute* pAttribute, int& nStyle) const;
    // The number whose rendering in the style is the text (1 to 199), or -1.
    static int ParseNumberAsLetters(const std::wstring& sText, int nStyle);
    // The row whose edit window (or one of its fields') has the id; null
    // when none.
    tsF1Control* FindRowByID(int nID);
    // Shows the stored value again in the row's control.
    void RestoreRowValue(tsF1Control& row);
    // The top-level row index of the row that owns the window, or -1.
    int FindRowOwning(wxWindow* pWindow) const;
    // The text box (or XML field) of the node with that ID and attribute
    // (0: its text), or null.
    wxWindow* FindFieldOfNode(unsigned nNodeID, uint32_t idAttr, bool bXMLField) const;

private:
    // The best height of a one-line text control in this panel's font; its
    // client height goes to nClientHeight.
    int ProbeTextHeight(int& nClientHeight);
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    // Tab and Shift+Tab in a field: to the next or previous field.
    void OnCharHook(wxKeyEvent& event);
    // Sets the label of a field, combo, choice or CDATA row.
    void SetRowLabel(tsF1Control& row, int nIndex, const wxString& sText, bool bColour);
    void SetRowBrowseButton(tsF1Control& row, int nIndex, tcAttribute* pAttribute, bool bReadOnly);
    // Claims the record of the next row; null when the pool is full.
    tsF1Control* ClaimRow(const char* sKind, bool bCheckID);
    // The record the next row would reuse; null when it gets a fresh one
    // or none (the pool is full).
    tsF1Control* NextRecord();
    void ScrollTo(int nNewPos);
    // The number of each edit control in row order, for CompareChildOrder.
    std::unordered_map<wxWindow*, int> m_mapChildOrder;

    wxDECLARE_EVENT_TABLE();
};

// ---------------------------------------------------------------------------
// The F2 page

class CAttributes2 : public wxPanel
{
public:
    CAttributes2(tsF1SectionState* pSection, wxWindow* pParent, wxWindowID id = -1,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long nStyle = wxHSCROLL | wxTAB_TRAVERSAL);
    ~CAttributes2() override;

    void Init() {}
    bool UpdateScrollbars(bool bKeepPosition);
    void LayoutColumns();
    // Places the columns at the scroll position.
    void PlaceScrolledColumns();
    void EnsureRowVisible(int nColumn);
    void ClearControls();
    void AddCheckList(tcNode* pNode, tcAttribute* pAttribute, bool bReadOnly);
    // The column width the panel width gives (divisor 3, or 7 in the compact
    // layout with the wide tools window), limited to 80..160.
    static int ColumnWidthFor(int nPanelWidth, bool bWideTools, bool bCompact);
    // A line saying what the page is for, shown while it has no columns, so
    // that an empty page does not look broken.
    void UpdateEmptyHint();
    static const wchar_t* EmptyHintText();

    int32_t m_nScrollbarHeight = 0;
    int32_t m_nColumnWidth = 120;
    tsF1SectionState* m_pSection = nullptr;
    tcDocument* m_pDocument = nullptr;
    int32_t m_nScrollPos = 0;
    bool m_bScrollbarShown = false;
    std::vector<tsF1CheckList> m_aCheckLists;
    // Columns of an earlier entry, hidden, for the next entry to reuse: a
    // script that selects entry after entry without the event loop turning
    // must not pile up windows waiting to be deleted.
    std::vector<tsF1CheckList> m_aSpareCheckLists;
    wxStaticText* m_pEmptyHint = nullptr;

    void OnCheckLists(wxCommandEvent& event);
    // Columns made, shown or moved while the toolkit lays the page out can
    // keep their old place (or its 1x1 placeholder) there; they are put
    // where the page placed them once the layout has returned.
    void PlaceColumnsAfterLayout();

private:
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void ScrollTo(int nNewPos);

    wxDECLARE_EVENT_TABLE();
};

// ---------------------------------------------------------------------------
// Edit callbacks: the edit gate of field controls and the value text of a
// field.
bool Attributes1_OnAttemptEditCallback(wxWindow* pControl, void* pPanel);
std::wstring GetAttributes1AttrEditString(CAttributes1* pPanel, tcNode* pNode, tcAttribute* pAttribute);
// The file-type filter of a browse button for an attribute's default kind:
// its media kind first, then all files.
std::wstring tBrowseFilter(int eDefaultType);
// The focus handler bound to every edit control of the panel.
void Attributes1_OnFocus(CAttributes1* pPanel, wxFocusEvent& event);
// The placeholder callback of list new boxes: creates the child with the
// chosen item (nValue: choice index, 0 for "-").
void tPROC_UI_CONTROL_CALLBACK_NewListElem(tsOnTextChangeData* pData, int nKind, int nValue,
                                           const std::wstring& sText);
