// The search panel (F3 page of a section window): the search box, the
// option boxes, the quick-sets, the field restriction list and the view of
// the results page. The panel only collects the request; the section runs
// the search and builds the page.
#pragma once

#include <wx/panel.h>

#include <string>

class CFieldList;
class CHtmlProvider;
class CSearchBox;
class tiSectionFace;
class CTextCtrl;
class wxButton;
class wxCheckBox;
class wxCommandEvent;
class wxMenu;
class wxSizeEvent;

// Control and menu ids of the search panel.
enum : int
{
    ID_SEARCH_TEXT = 11819,
    ID_SEARCH_CASESENSITIVE = 11820,
    ID_SEARCH_WHOLEWORD = 11821,
    ID_SEARCH_REGEX = 11823,
    ID_SEARCH_USEFILTERS = 11824,
    ID_SEARCH_HELP = 11825,
    ID_SEARCH_QUICKSETS = 11826,
    ID_SEARCH_QUICKSET_FIRST = 11827,
    ID_SEARCH_QUICKSET_RESET = 11854,
    ID_SEARCH_QUICKSET_LAST = 11927,
    ID_SEARCH_BUTTON = 11928,
    ID_SEARCH_ICONBUTTON = 11929,
    ID_SEARCH_FIELDS = 11930,
    ID_SEARCH_FIELDLIST = 11931
};

// The settings the search reads: /SectionSearch UseFilters (default on)
// and ResultsPerPage (default 200).
inline constexpr wchar_t g_sSectionSearchPath[] = L"/SectionSearch";
bool tSectionSearchUseFilters();
void tSetSectionSearchUseFilters(bool bOn);
// ResultsPerPage clamped to 1 to 50,000.
unsigned tSectionSearchResultsPerPage();
// Declares both settings, so that they can be set before a search page exists.
void tDeclareSectionSearchSettings();

// Where the panel's controls go; every rectangle is x, y, width, height.
struct tsSearchPanelRect
{
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const tsSearchPanelRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
struct tsSearchPanelLayout
{
    tsSearchPanelRect rcSearchBox, rcSearchButton, rcFieldsButton;
    tsSearchPanelRect rcCase, rcWholeWord, rcRegEx, rcUseFilters;
    tsSearchPanelRect rcQuickSets, rcHelp;
    tsSearchPanelRect rcResults, rcFieldList;
};
// What the layout reads of the controls' best sizes.
struct tsSearchPanelLayoutInput
{
    int nWidth = 0, nHeight = 0;
    int nTextHeight = 0;
    int nSearchButtonWidth = 0, nSearchButtonHeight = 0;
    int nFieldsButtonWidth = 0;
    int nCheckHeight = 0;
    int nQuickSetsWidth = 0;
    bool bFieldListShown = false;
};
// The panel's layout from its inputs; no window is touched.
tsSearchPanelLayout tComputeSearchPanelLayout(const tsSearchPanelLayoutInput& in);

// Appends the 27 search quick-sets (with separators) from nFirstID on.
void FillInSearchQuicksetsMenu(wxMenu* pMenu, int nFirstID);
// The regular-expression quick help of the help button.
std::wstring tSearchRegExQuickHelp();

// CSearch is the F3 page of one section window.
class CSearch : public wxPanel
{
public:
    CSearch(tiSectionFace* pSection, wxWindow* pParent, wxWindowID nID, const wxPoint& pos, const wxSize& size,
            long nStyle);
    ~CSearch() override;

    // Makes the controls; before it the handlers do nothing.
    void Init();
    // The search field's text; empty without one.
    std::wstring GetSearchText() const;
    // Focuses the search field and selects its text.
    void OnSelected();
    // Applies quick-set nIndex (27: reset) to the field and the options.
    void ApplyQuickset(int nIndex);
    // The quick-sets menu of the Quick-sets button.
    void BuildQuicksetsMenu(wxMenu& menu);
    // The results view; null before Init.
    CHtmlProvider* GetResultsView() const { return m_pResults; }

    void OnSize(wxSizeEvent& event);
    void OnTextEnter(wxCommandEvent& event);
    void OnSearchButton(wxCommandEvent& event);
    void OnSearchCaseSensitive(wxCommandEvent& event);
    void OnSearchWholeWordOnly(wxCommandEvent& event);
    void OnSearchRegEx(wxCommandEvent& event);
    void OnSearchUseFilters(wxCommandEvent& event);
    void OnHelpTip(wxCommandEvent& event);
    void OnShortcuts(wxCommandEvent& event);
    void OnShortcut(wxCommandEvent& event);
    void OnFields(wxCommandEvent& event);
    // Places the controls for the current client size.
    void LayoutControls();

    tiSectionFace* m_pSection = nullptr;
    CSearchBox* m_pSearchBox = nullptr;
    CTextCtrl* m_pSearchText = nullptr;
    wxButton* m_pSearchButton = nullptr;
    wxCheckBox* m_pCaseSensitive = nullptr;
    wxCheckBox* m_pWholeWord = nullptr;
    wxCheckBox* m_pRegEx = nullptr;
    wxCheckBox* m_pUseFilters = nullptr;
    CFieldList* m_pFieldList = nullptr;
    wxButton* m_pFieldsButton = nullptr;
    wxButton* m_pHelpButton = nullptr;
    wxButton* m_pQuickSetsButton = nullptr;
    CHtmlProvider* m_pResults = nullptr;
    bool m_bFieldListShown = false;

private:
    wxDECLARE_EVENT_TABLE();
};
