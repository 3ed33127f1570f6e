// The output-order page of the schema and style editor, and the small text
// and colour helpers of the editor's style pages. GUI thread only.
#pragma once

#include <wx/colour.h>
#include <wx/panel.h>
#include <wx/string.h>

#include <string>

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
wxString tMakeSpacesNonBreaking(wxString sText);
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
