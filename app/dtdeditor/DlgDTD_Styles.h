// The output-order page and the styles page of the schema and style editor,
// and the small text and colour helpers of the editor's style pages. GUI
// thread only.
#pragma once

#include <wx/colour.h>
#include <wx/panel.h>
#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

class tcDocument;
class tcElement;
class tcElementOrderItems;
class tcEvent;
class tcOrder;
class wxButton;
class wxCheckBox;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;

// The text with every space replaced by a no-break space (U+00A0); other
// blanks stay.
wxString tLabelNoBreakSpaces(wxString sText);
// A menu label as a caption: cut at the first tab (the accelerator goes),
// then every "&" removed.
std::wstring tStripMenuLabel(const std::wstring& sLabel);
// Each of red, green and blue less the amount (0 at least), made opaque;
// unchanged, alpha included, when no channel is above the amount.
void tDarkenColour(wxColour& colour, int nAmount);

enum : int
{
    ID_OUTPUTORDER_STYLESETS = 9899,
    ID_OUTPUTORDER_EDIT = 9900,
    ID_OUTPUTORDER_LIST = 9901,
    ID_OUTPUTORDER_MOVEUP = 9902,
    ID_OUTPUTORDER_MOVEDOWN = 9903,
    ID_OUTPUTORDER_VISIBLE = 9904,
};

// COutputOrder is the page that shows and edits, under a style set chosen on
// the page itself, in which order an element type's attributes, children
// and text are written and whether each is shown. Choosing a set here never
// changes the document's current style set.
class COutputOrder : public wxPanel
{
public:
    explicit COutputOrder(wxWindow* pParent);
    ~COutputOrder() override;

    // Once, after construction: takes the document's current style set and
    // builds the controls.
    void Init(tcDocument* pDoc);
    // Shows the element type; null or the dictionary and section types show
    // none. The type already shown changes nothing.
    void SetElement(tcElement* pElement);
    // Rebuilds the order list; other pages call it after changing an
    // element's children, text permission or attributes.
    void RefreshOrder();
    // Rebuilds the style-set list and selects the same index again (or the
    // last set).
    void RefreshStyleSets();
    // Sets the visible switch from the selected row.
    void UpdateVisibleSwitch();

    void OnListStyleSets(wxListEvent& event);
    void OnEditStyleSets(wxCommandEvent& event);
    void OnListOrder(wxListEvent& event);
    void OnMoveUp(wxCommandEvent& event);
    void OnMoveDown(wxCommandEvent& event);
    void OnVisible(wxCommandEvent& event);

    static void OnEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2);

    tcElement* m_pElement = nullptr;
    tcDocument* m_pDoc = nullptr;
    tcOrder* m_pOrder = nullptr;
    wxListCtrl* m_pStyleSetList = nullptr;
    int m_nStyleSet = -1;
    wxButton* m_pBtnEdit = nullptr;
    wxListCtrl* m_pOrderList = nullptr;
    int m_nOrderRow = -1;
    wxButton* m_pBtnMoveUp = nullptr;
    wxButton* m_pBtnMoveDown = nullptr;
    wxCheckBox* m_pChkVisible = nullptr;

private:
    // The shown element's item list in the edited order, or null.
    tcElementOrderItems* Items() const;
    void InsertOrderRow(int nRow, tcElementOrderItems* pItems);
    void SelectOrderRow(int nRow);
    void OrderChanged();

    wxDECLARE_EVENT_TABLE();
};

// --- Styles page ------------------------------------------------------------------

class CStylesAdvanced;
class CStylesBorders;
class CStylesIndents;
class tcAttribute;
class tcStyle;
class tcStyles;
class wxChoice;
class wxNotebook;
class wxScrolledWindow;
class CTextCtrl;
class wxTextCtrl;

enum : int
{
    ID_STYLES_STYLESETS = 9905,
    ID_STYLES_EDITSTYLESETS = 9906,
    ID_STYLES_LIST = 9907,
    ID_STYLE_FONT = 9908,
    ID_STYLE_FONTSIZE = 9909,
    ID_STYLE_BOLD = 9910,
    ID_STYLE_ITALICS = 9911,
    ID_STYLE_UNDERLINE = 9912,
    ID_STYLE_SUPERSCRIPT = 9913,
    ID_STYLE_SUBSCRIPT = 9914,
    ID_STYLE_SMALLCAPS = 9915,
    ID_STYLE_ALLCAPS = 9916,
    ID_STYLE_NUMBERING = 9917,
    ID_STYLE_BEFOREI = 9918,
    ID_STYLE_AFTERI = 9919,
    ID_STYLE_BEFOREO = 9920,
    ID_STYLE_AFTERO = 9921,
    ID_STYLE_COLOURF = 9922,
    ID_STYLE_COLOURB = 9923,
    ID_STYLE_BUTTON_COLOURF = 9924,
    ID_STYLE_BUTTON_COLOURB = 9925,
    ID_STYLE_CLEAR_COLOURF = 9926,
    ID_STYLE_CLEAR_COLOURB = 9927,
    ID_STYLE_BEFOREG = 9928,
    ID_STYLE_AFTERG = 9929,
    ID_STYLE_BETWEEN = 9930,
    ID_STYLES_NEXT_SMARTSTYLE = 9959,
    ID_STYLES_PREV_SMARTSTYLE = 9960,
};

// The colour dialog of the style pages: (parent, start colour) gives the
// chosen colour, or an invalid colour when cancelled. Tests replace it.
using tfStylesColourPicker = std::function<wxColour(wxWindow* pParent, const wxColour& start)>;
extern tfStylesColourPicker g_fStylesColourPicker;
// The chosen colour as six upper-case hexadecimal digits, or empty when the
// picker was cancelled.
wxString tPickStyleColour(wxWindow* pParent, const wxString& sStart);

// The choice entry that shows a stored switch value: nOffset is 1 for the
// choices that start "<Inherit>", "Off", "On" and 0 for the two-entry
// superscript and subscript choices; a value without an entry shows
// "<Inherit>" (entry 0).
int tStyleSwitchEntry(int nValue, int nOffset, int nEntries);
// The stored value of a picked entry: -1 for entry 0, else entry - offset.
int tStyleSwitchValue(int nEntry, int nOffset);

// CStyles is the page that edits every element and attribute style of a
// style set chosen on the page itself. Its General tab belongs to the page;
// the Indents, Borders and Smart-styles tabs ask it for the current style.
// Every edit goes straight into the style and is announced at once.
class CStyles : public wxPanel
{
public:
    explicit CStyles(wxWindow* pParent);
    ~CStyles() override;

    // Once, after construction: builds the page and fills both lists.
    void Init(tcDocument* pDoc);
    // The style of a row in the chosen set, created (with a visible
    // warning) when the set lacks it; null without a set or a valid row.
    tcStyle* GetStyle(int nRow);
    // Selects the element type's own row; dictionary and section types
    // have none.
    void SelectElement(tcElement* pElement);
    void AddAllStyleSets();
    void AddAllStyles();
    void UpdateEnabledStates();
    void UpdateCurrentStyleSignpost();
    // Paints and labels the two colour buttons from the current style.
    void UpdateColourButtons();

    // Narrows the style lists before the notebook beside them goes below
    // the width the toolkit draws its tab strip in.
    void OnSize(wxSizeEvent& event);
    void OnListStyleSets(wxListEvent& event);
    void OnEditStyleSets(wxCommandEvent& event);
    void OnListStyles(wxListEvent& event);
    void OnPreviousSmartStyle(wxCommandEvent& event);
    void OnNextSmartStyle(wxCommandEvent& event);

    // General tab.
    void OnChoiceFont(wxCommandEvent& event);
    void OnChoiceFontSize(wxCommandEvent& event);
    void OnChoiceBold(wxCommandEvent& event);
    void OnChoiceItalics(wxCommandEvent& event);
    void OnChoiceUnderline(wxCommandEvent& event);
    void OnChoiceSuperscript(wxCommandEvent& event);
    void OnChoiceSubscript(wxCommandEvent& event);
    void OnChoiceSmallCaps(wxCommandEvent& event);
    void OnChoiceAllCaps(wxCommandEvent& event);
    void OnButtonNumbering(wxCommandEvent& event);
    void OnTextBeforeI(wxCommandEvent& event);
    void OnTextAfterI(wxCommandEvent& event);
    void OnTextBeforeO(wxCommandEvent& event);
    void OnTextAfterO(wxCommandEvent& event);
    void OnTextColourF(wxCommandEvent& event);
    void OnTextColourB(wxCommandEvent& event);
    void OnButtonColourF(wxCommandEvent& event);
    void OnButtonColourB(wxCommandEvent& event);
    void OnButtonClearColourF(wxCommandEvent& event);
    void OnButtonClearColourB(wxCommandEvent& event);
    void OnTextBeforeG(wxCommandEvent& event);
    void OnTextAfterG(wxCommandEvent& event);
    void OnTextBetween(wxCommandEvent& event);

    static void OnEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2);

    // One line of the style list: the attribute is null on an element row.
    struct tsRow
    {
        tcElement* pElement = nullptr;
        tcAttribute* pAttribute = nullptr;
    };

    wxTextCtrl* m_pSignpost = nullptr;
    wxNotebook* m_pNotebook = nullptr;
    CStylesIndents* m_pIndents = nullptr;
    CStylesBorders* m_pBorders = nullptr;
    CStylesAdvanced* m_pAdvanced = nullptr;
    tcElement* m_pLastElement = nullptr;
    tcDocument* m_pDoc = nullptr;
    tcStyles* m_pStyleSet = nullptr;
    std::vector<tsRow> m_aRows;
    wxListCtrl* m_pListStyleSets = nullptr;
    int m_nCurStyleSet = -1;
    wxButton* m_pButtonEditStyleSets = nullptr;
    wxListCtrl* m_pListStyles = nullptr;
    // What the notebook's tab strip needs; 0 where it is not known.
    int m_nNotebookLeastWidth = 0;
    int m_nCurStyle = -1;

    wxScrolledWindow* m_pGeneral = nullptr;
    wxChoice* m_pChoiceFont = nullptr;
    wxChoice* m_pChoiceFontSize = nullptr;
    wxButton* m_pButtonNumbering = nullptr;
    wxChoice* m_pChoiceBold = nullptr;
    wxChoice* m_pChoiceItalics = nullptr;
    wxChoice* m_pChoiceUnderline = nullptr;
    wxChoice* m_pChoiceSuperscript = nullptr;
    wxChoice* m_pChoiceSubscript = nullptr;
    wxChoice* m_pChoiceSmallCaps = nullptr;
    wxChoice* m_pChoiceAllCaps = nullptr;
    CTextCtrl* m_pTextBeforeI = nullptr;
    CTextCtrl* m_pTextAfterI = nullptr;
    CTextCtrl* m_pTextBeforeO = nullptr;
    CTextCtrl* m_pTextAfterO = nullptr;
    wxTextCtrl* m_pTextColourF = nullptr;
    wxTextCtrl* m_pTextColourB = nullptr;
    wxButton* m_pButtonColourF = nullptr;
    wxButton* m_pButtonColourB = nullptr;
    wxButton* m_pButtonClearColourF = nullptr;
    wxButton* m_pButtonClearColourB = nullptr;
    wxColour m_colDefault;
    CTextCtrl* m_pTextBeforeG = nullptr;
    CTextCtrl* m_pTextAfterG = nullptr;
    CTextCtrl* m_pTextBetween = nullptr;
    bool m_bUpdating = false;

private:
    // The General tab (its own unit).
    void BuildGeneralTab();
    void ShowStyleOnGeneralTab(tcStyle* pStyle);
    void UpdateGeneralEnabledStates();
    // The current style, when the choice handlers may write it.
    tcStyle* EditableStyle();
    void StoreSwitch(wxCommandEvent& event, int tcStyle::*pMember, int nOffset);
    void StoreText(wxCommandEvent& event, std::wstring tcStyle::*pMember, bool bColour);
    void PickColour(wxTextCtrl* pField);

    // Selects a row, scrolling it and the element's last attribute row
    // into view.
    void SelectAndShowRow(int nRow, tcElement* pElement);

    wxDECLARE_EVENT_TABLE();
};

// Fills the command layer's hook that opens the styles editor: the editor in
// styles mode, modal, for a user with the schema right, never while a
// stress test runs.
void tInstallStylesDialogHook();
