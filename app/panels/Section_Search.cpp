// The search panel: controls, layout, options, quick-sets and the field
// restriction list. The search itself runs in the section window.
#include "panels/Section_Search.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkSearchShortcut.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "options/vkFieldEditControl.h"
#include "options/vkFieldList.h"
#include "settings/vkOptions.h"
#include "options/vkSearchBox.h"
#include "preview/vkHtmlProvider.h"
#include "services/vkSectionFace.h"
#include "services/vkMenuItems.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/tipwin.h>

#include <algorithm>

// The accessors below call this first, so their callers need not care whether the keys have been
// declared yet. Does nothing while there are no options.
void tDeclareSectionSearchSettings()
{
    tcOptions* p = tGetOptions();
    if (!p)
        return;
    // Adding is a no-op for a key already there; the typed setters only
    // change declared keys.
    p->AddProperty(tTYPE_BOOL, g_sSectionSearchPath, L"UseFilters", L"true");
    // The default is repeated as the fallback in tSectionSearchResultsPerPage; the two have to be
    // changed together.
    p->AddProperty(tTYPE_INTEGER, g_sSectionSearchPath, L"ResultsPerPage", L"200");
}

namespace
{
// Strips the mnemonic marker and any accelerator text, so that "&Case" becomes "Case" and the
// check box claims no Alt key in the panel.
std::wstring LocNoMnemonic(const char* sKey)
{
    return wxStripMenuCodes(wxString(tLocText(sKey))).ToStdWstring();
}

// The results pane's links run as the window's preview runs them.
bool ResultsLinkClick(void* pOwner, const wchar_t* sAddress)
{
    // The cast is valid only because Init registers this callback with m_pSection, a tiSectionFace
    // pointer. Registering it with a pointer of another type, even a derived one, would break it.
    auto* pSection = static_cast<tiSectionFace*>(pOwner);
    return pSection && sAddress && pSection->SectionLinkClick(sAddress);
}
} // namespace

// Without options the answer is true, the same as the declared default.
bool tSectionSearchUseFilters()
{
    tDeclareSectionSearchSettings();
    tcOptions* p = tGetOptions();
    return p ? p->GetBool(g_sSectionSearchPath, L"UseFilters", true) : true;
}

// Without options the new value is dropped silently.
void tSetSectionSearchUseFilters(bool bOn)
{
    tDeclareSectionSearchSettings();
    if (tcOptions* p = tGetOptions())
        p->SetBool(g_sSectionSearchPath, L"UseFilters", bOn);
}

// Forces the setting into 1 to 50000: "-5" and "0" give 1, "80000" gives 50000, and text that is
// not a number gives 200. The clamp comes before the cast, since a negative number cast to
// unsigned would turn into a huge page size.
unsigned tSectionSearchResultsPerPage()
{
    tDeclareSectionSearchSettings();
    tcOptions* p = tGetOptions();
    long n = 200;
    // Read as text so that a negative value is seen as such.
    if (p && !p->GetString(g_sSectionSearchPath, L"ResultsPerPage", L"200").ToLong(&n))
        n = 200;
    return static_cast<unsigned>(std::clamp<long>(n, 1, 50000));
}

// Pure arithmetic on measured sizes, with no access to windows. Take a 400 by 300 panel, buttons
// 80 (search), 120 (fields) and 90 (quick-sets) wide, and check boxes 20 high, with R at 32. The
// search box is then 200 wide, the check columns 131 each, quick-sets start at 263 and help at
// 353, and the results begin at 76 and are 224 high. In a narrow panel widths can come out
// negative; LayoutControls deals with that.
tsSearchPanelLayout tComputeSearchPanelLayout(const tsSearchPanelLayoutInput& in)
{
    tsSearchPanelLayout l;
    const int W = in.nWidth;
    const int H = in.nHeight;
    // The top row is as high as the taller of text field and search button, but at least 32.
    const int R = std::max({32, in.nTextHeight, in.nSearchButtonHeight});
    const int bw = in.nFieldsButtonWidth;
    const int sw = in.nSearchButtonWidth;
    l.rcSearchBox = {0, 0, W - sw - bw, R};
    l.rcSearchButton = {W - sw - bw, 0, sw, R};
    l.rcFieldsButton = {W - bw, 0, bw, R};
    const int y2 = R + 1;
    const int c = in.nCheckHeight;
    const int q = in.nQuickSetsWidth;
    // Floor division, also for a panel narrower than its fixed parts.
    const int nSpan = W - (2 * c + 4) - q - 3;
    // C++ division rounds toward zero, so the negative case is handled apart: a span of -5 gives
    // -3, where a plain division would give -2.
    const int h = nSpan >= 0 ? nSpan / 2 : -((-nSpan + 1) / 2);
    l.rcCase = {0, y2, h, c};
    l.rcWholeWord = {0, y2 + c + 2, h, c};
    l.rcRegEx = {h, y2, h, c};
    l.rcUseFilters = {h, y2 + c + 2, h, c};
    // Starts where nSpan ends and is q wide, which brings its right edge to W - (2 * c + 7),
    // exactly where the help button begins.
    l.rcQuickSets = {W - (2 * c + 4) - q - 3, y2, q, 2 * c + 2};
    l.rcHelp = {W - (2 * c + 7), y2, 2 * c + 7, 2 * c + 2};
    // The second row of check boxes ends at R + 2 * c + 3, so the results start one pixel below
    // it.
    const int T = R + 2 * c + 4;
    const int nResultsHeight = H - T;
    if (in.bFieldListShown)
    {
        // Multiplying first keeps the precision: a width of 400 gives 225 for the results. The
        // field list takes the remaining 175, so rounding never leaves a gap.
        const int S = W * 9 / 16;
        l.rcResults = {0, T, S, nResultsHeight};
        l.rcFieldList = {S, T, W - S, nResultsHeight};
    }
    else
        l.rcResults = {0, T, W, nResultsHeight};
    return l;
}

// A label's position is its quick-set number: it is added to nFirstID here, and ApplyQuickset
// hands it to tGetSearchShortcut. Reordering or inserting labels therefore needs the same change
// there, or entries would apply the wrong search.
void FillInSearchQuicksetsMenu(wxMenu* pMenu, int nFirstID)
{
    tcDebugInfo dbg("FillInSearchQuicksetsMenu");
    vkLog(L"FillInSearchQuicksetsMenu");
    if (!pMenu)
        return;
    static const wchar_t* const asLabels[27] = {
        L"Today", L"Yesterday", L"Last 2 days", L"Last 3 days", L"Last 7 days", L"Last 10 days", L"Last 14 days",
        L"Last 30 days", L"This month (so far)", L"Last two months", L"Last three months", L"Last month",
        L"Empty field", L"Non-empty field", L"Multi-word field", L"Single-word field", L"Two-word field",
        L"Three-word field", L"Four-word field", L"Five-word field", L"Two or more words", L"Three or more words",
        L"Starts with 'A'", L"Starts with uppercase", L"Starts with lowercase", L"Ends with fullstop",
        L"Ends not with fullstop"};
    for (int i = 0; i < 27; ++i)
    {
        // Separators use up no ID, so "Empty field" keeps number 12 although a separator stands
        // before it.
        if (i == 12 || i == 14 || i == 22)
            pMenu->AppendSeparator();
        AppendMenuItem(pMenu, nFirstID + i, std::wstring(asLabels[i]), std::wstring());
    }
}

std::wstring tSearchRegExQuickHelp()
{
    static const wchar_t* const asLines[] = {
        L"Regular Expression Quick-help:",
        L"",
        L"^   Beginning of field",
        L"$   End of field",
        L".   Single-character wildcard, e.g. 'gr.y'",
        L"?   Zero or one of preceding character(s) ('optional'), e.g. 'loo?se'",
        L"+   One or more of preceding character(s), e.g. 'lo+se'",
        L"*   Zero or more of preceding character(s), e.g. 'loo*se'",
        L"(string){n}   Match string n times, e.g. 'lo{2}se'",
        L"[...]   Character group, or character range, e.g. '[a-z0-9]'",
        L"[^...]   Inverse ('not') character group",
        L"\\   'Escape' following regular expression special character, e.g. '\\.'",
        L"",
        L"\\w+   Word (/ word count)",
        L"",
        L"^$   Empty field"};
    std::wstring s;
    for (size_t i = 0; i < sizeof(asLines) / sizeof(asLines[0]); ++i)
    {
        // The line break goes before each line but the first, so the text does not end in an empty
        // line.
        if (i)
            s += L"\n";
        s += asLines[i];
    }
    return s;
}

// ---- CSearch ----

wxBEGIN_EVENT_TABLE(CSearch, wxPanel)
    EVT_SIZE(CSearch::OnSize)
    EVT_TEXT_ENTER(ID_SEARCH_TEXT, CSearch::OnTextEnter)
    EVT_BUTTON(ID_SEARCH_BUTTON, CSearch::OnSearchButton)
    EVT_BUTTON(ID_SEARCH_ICONBUTTON, CSearch::OnSearchButton)
    EVT_CHECKBOX(ID_SEARCH_CASESENSITIVE, CSearch::OnSearchCaseSensitive)
    EVT_CHECKBOX(ID_SEARCH_WHOLEWORD, CSearch::OnSearchWholeWordOnly)
    EVT_CHECKBOX(ID_SEARCH_REGEX, CSearch::OnSearchRegEx)
    EVT_CHECKBOX(ID_SEARCH_USEFILTERS, CSearch::OnSearchUseFilters)
    EVT_BUTTON(ID_SEARCH_HELP, CSearch::OnHelpTip)
    EVT_BUTTON(ID_SEARCH_QUICKSETS, CSearch::OnShortcuts)
    EVT_MENU_RANGE(ID_SEARCH_QUICKSET_FIRST, ID_SEARCH_QUICKSET_LAST, CSearch::OnShortcut)
    EVT_BUTTON(ID_SEARCH_FIELDS, CSearch::OnFields)
wxEND_EVENT_TABLE()

CSearch::CSearch(tiSectionFace* pSection, wxWindow* pParent, wxWindowID nID, const wxPoint& pos, const wxSize& size,
                 long nStyle)
    : wxPanel(pParent, nID, pos, size, nStyle), m_pSection(pSection)
{
    vkLog(L"CSearch");
}

CSearch::~CSearch()
{
    vkLog(L"~CSearch");
    // The results pane came from CreateHTMLWindow and is released through its counterpart, before
    // the wxPanel destructor destroys the remaining child windows.
    DeleteHTMLWindow(m_pResults);
}

// Creates the controls, loads their states and lays them out. Methods that may be called earlier
// test m_pSearchText to see whether this has happened.
void CSearch::Init()
{
    tcDebugInfo dbg("Init");
    vkLog(L"Init");
    m_pSearchBox = new CSearchBox(this, ID_SEARCH_TEXT, ID_SEARCH_ICONBUTTON);
    // Points at the text field inside the search box, which the panel reads and focuses directly.
    m_pSearchText = m_pSearchBox->m_pText;
    m_pSearchButton = new wxButton(this, ID_SEARCH_BUTTON, wxString(tLocText("SEARCH_SEARCH")));
    m_pFieldsButton = new wxButton(this, ID_SEARCH_FIELDS, L"Fie&ld restriction <");
    // Created at once but hidden, so OnFields only has to show or hide it. The "<" on the button
    // above is the label for the hidden state and must agree with this.
    m_pFieldList = new CFieldList(m_pSection ? m_pSection->GetDocument() : nullptr, true, false, false, this,
                                  ID_SEARCH_FIELDLIST, true);
    m_pFieldList->Hide();
    m_pCaseSensitive = new wxCheckBox(this, ID_SEARCH_CASESENSITIVE, LocNoMnemonic("SEARCH_CASE_SENSITIVE"));
    m_pWholeWord = new wxCheckBox(this, ID_SEARCH_WHOLEWORD, LocNoMnemonic("SEARCH_WHOLE_WORD_ONLY"));
    m_pRegEx = new wxCheckBox(this, ID_SEARCH_REGEX, LocNoMnemonic("SEARCH_REGULAR_EXPRESSION"));
    m_pUseFilters = new wxCheckBox(this, ID_SEARCH_USEFILTERS, LocNoMnemonic("GENERIC_USE_FILTERS"));
    // These three options belong to the section's search context, so without a section the boxes
    // stay unticked. Use-filters comes from the global options instead and is set either way.
    if (m_pSection)
    {
        m_pCaseSensitive->SetValue(m_pSection->GetSearchContext().m_bCaseSensitive);
        m_pWholeWord->SetValue(m_pSection->GetSearchContext().m_bWholeWord);
        m_pRegEx->SetValue(m_pSection->GetSearchContext().m_bUseRegEx);
    }
    m_pUseFilters->SetValue(tSectionSearchUseFilters());
    m_pHelpButton = new wxButton(this, ID_SEARCH_HELP, L"?");
    m_pQuickSetsButton = new wxButton(this, ID_SEARCH_QUICKSETS, L"Quick-sets >>");
    vkLog(L"<CreateF3Window>");
    // The section is passed as the owner pointer that ResultsLinkClick casts back.
    m_pResults = CreateHTMLWindow(this, m_pSection, &ResultsLinkClick, nullptr,
                                  static_cast<int>(g_nHTMLProvider));
    vkLog(L"</CreateF3Window>");
    // Comes last because it asks the finished controls for their best sizes.
    LayoutControls();
}

std::wstring CSearch::GetSearchText() const
{
    return m_pSearchText ? m_pSearchText->GetValue().ToStdWstring() : std::wstring();
}

// Selecting the whole text lets the user type a new search straight over the previous one.
void CSearch::OnSelected()
{
    if (!m_pSearchText)
        return;
    m_pSearchText->SetFocus();
    m_pSearchText->SelectAll();
}

// Measures the controls, lets tComputeSearchPanelLayout work out the rectangles and applies them.
// The height of the case box stands for all four check boxes.
void CSearch::LayoutControls()
{
    if (!m_pSearchText)
        return;
    tsSearchPanelLayoutInput in;
    const wxSize client = GetClientSize();
    in.nWidth = client.GetWidth();
    in.nHeight = client.GetHeight();
    in.nTextHeight = m_pSearchText->GetBestSize().GetHeight();
    in.nSearchButtonWidth = m_pSearchButton->GetBestSize().GetWidth();
    in.nSearchButtonHeight = m_pSearchButton->GetBestSize().GetHeight();
    in.nFieldsButtonWidth = m_pFieldsButton->GetBestSize().GetWidth();
    in.nCheckHeight = m_pCaseSensitive->GetBestSize().GetHeight();
    in.nQuickSetsWidth = m_pQuickSetsButton->GetBestSize().GetWidth();
    in.bFieldListShown = m_bFieldListShown;
    const tsSearchPanelLayout l = tComputeSearchPanelLayout(in);
    auto fPlace = [](wxWindow* p, const tsSearchPanelRect& r) {
        if (!p)
            return;
        // A check box never gets less than its box and label: GTK cannot lay
        // it out in less; a narrow panel cuts it at its edge instead.
        const wxSize least = dynamic_cast<wxCheckBox*>(p) ? p->GetBestSize() : wxSize(0, 0);
        // Negative sizes from a narrow panel are raised to 0. This matters because SetSize reads
        // -1 as a request for a default, not as a size.
        p->SetSize(r.x, r.y, std::max(r.w, least.x), std::max(r.h, least.y));
    };
    fPlace(m_pSearchBox, l.rcSearchBox);
    fPlace(m_pSearchButton, l.rcSearchButton);
    fPlace(m_pFieldsButton, l.rcFieldsButton);
    fPlace(m_pCaseSensitive, l.rcCase);
    fPlace(m_pWholeWord, l.rcWholeWord);
    fPlace(m_pRegEx, l.rcRegEx);
    fPlace(m_pUseFilters, l.rcUseFilters);
    fPlace(m_pQuickSetsButton, l.rcQuickSets);
    fPlace(m_pHelpButton, l.rcHelp);
    if (m_pResults)
        m_pResults->SetSize(l.rcResults.x, l.rcResults.y, std::max(l.rcResults.w, 0), std::max(l.rcResults.h, 0));
    // The rectangle is filled in only while the list is shown, so a hidden list must not be placed
    // with it.
    if (m_bFieldListShown)
        fPlace(m_pFieldList, l.rcFieldList);
}

void CSearch::OnSize(wxSizeEvent& event)
{
    LayoutControls();
    // Lets the default size handling run as well.
    event.Skip();
}

void CSearch::OnTextEnter(wxCommandEvent&)
{
    vkLog(L"OnTextEnter");
    if (m_pSection)
        m_pSection->DoSearch(GetSearchText(), false);
}

// Serves both the labelled button and the icon button of the search box, and starts the same
// search as Enter in the text field.
void CSearch::OnSearchButton(wxCommandEvent&)
{
    vkLog(L"OnSearchButton");
    if (m_pSection)
        m_pSection->DoSearch(GetSearchText(), false);
}

// Like the next two handlers, writes the tick into the section's search context and saves it with
// the data source. Without a section the tick has no effect.
void CSearch::OnSearchCaseSensitive(wxCommandEvent& event)
{
    if (!m_pSection)
        return;
    m_pSection->GetSearchContext().m_bCaseSensitive = event.IsChecked();
    m_pSection->SavePerDatasourceSettings();
}

void CSearch::OnSearchWholeWordOnly(wxCommandEvent& event)
{
    if (!m_pSection)
        return;
    m_pSection->GetSearchContext().m_bWholeWord = event.IsChecked();
    m_pSection->SavePerDatasourceSettings();
}

void CSearch::OnSearchRegEx(wxCommandEvent& event)
{
    if (!m_pSection)
        return;
    m_pSection->GetSearchContext().m_bUseRegEx = event.IsChecked();
    m_pSection->SavePerDatasourceSettings();
}

// Goes to the global options and not to the section, so it needs no section and is not tied to a
// data source.
void CSearch::OnSearchUseFilters(wxCommandEvent& event) { tSetSectionSearchUseFilters(event.IsChecked()); }

void CSearch::OnHelpTip(wxCommandEvent&)
{
    if (g_App.GetNoUserInteraction())
        return;
    // No pointer is kept because a wxTipWindow destroys itself when it closes. Longer lines wrap
    // at 500 pixels.
    new wxTipWindow(this, tSearchRegExQuickHelp(), 500);
}

void CSearch::OnShortcuts(wxCommandEvent&)
{
    if (!m_pSearchText)
        return;
    // The menu can live on the stack because PopupMenu returns only after it has closed. A chosen
    // quick-set arrives in OnShortcut through the menu range of the event table.
    wxMenu menu;
    BuildQuicksetsMenu(menu);
    if (!g_App.GetNoUserInteraction())
        PopupMenu(&menu);
}

void CSearch::BuildQuicksetsMenu(wxMenu& menu)
{
    FillInSearchQuicksetsMenu(&menu, ID_SEARCH_QUICKSET_FIRST);
    menu.AppendSeparator();
    AppendMenuItem(&menu, ID_SEARCH_QUICKSET_RESET, std::wstring(L"Reset settings"), std::wstring());
    menu.AppendSeparator();
    AppendMenuItem(&menu, wxID_CANCEL, std::wstring(L"Cancel"), std::wstring());
}

// Undoes the numbering of the menu: the first ID plus 12 becomes 12, "Empty field".
void CSearch::OnShortcut(wxCommandEvent& event) { ApplyQuickset(event.GetId() - ID_SEARCH_QUICKSET_FIRST); }

// Fills in the text and options of a quick-set but does not start the search. The text is set even
// without a section; the options need one.
void CSearch::ApplyQuickset(int nIndex)
{
    if (!m_pSearchText)
        return;
    // Tells a quick-set that leaves the text alone from one that sets it. An empty string could
    // not do this, since it may itself be the text to set.
    static const wchar_t sMarker[] = L"_leave_unchanged_magic_number_F3EBCE21_";
    wxString sText = sMarker;
    int nRegEx = 0, nWholeWord = 0, nCase = 0;
    tGetSearchShortcut(nIndex, sText, nRegEx, nWholeWord, nCase);
    if (sText != sMarker)
        m_pSearchText->SetValue(sText);
    if (!m_pSection)
        return;
    tsSearchContext& c = m_pSection->GetSearchContext();
    // Each row ties a returned value to its option and check box, so that the stored state and the
    // visible tick change together.
    const struct
    {
        int nValue;
        bool* pOption;
        wxCheckBox* pBox;
    } aSteps[] = {{nRegEx, &c.m_bUseRegEx, m_pRegEx},
                  {nWholeWord, &c.m_bWholeWord, m_pWholeWord},
                  {nCase, &c.m_bCaseSensitive, m_pCaseSensitive}};
    for (const auto& step : aSteps)
    {
        // The values have three states: 0 leaves the option as it is, a positive one turns it on
        // and a negative one turns it off.
        if (step.nValue == 0)
            continue;
        *step.pOption = step.nValue > 0;
        if (step.pBox)
            step.pBox->SetValue(step.nValue > 0);
        m_pSection->SavePerDatasourceSettings();
    }
}

// Toggles the field list. The flag changes first and the layout runs last, because the flag
// decides whether the results pane gets the full width or shares it with the list.
void CSearch::OnFields(wxCommandEvent&)
{
    if (!m_pSearchText)
        return;
    m_bFieldListShown = !m_bFieldListShown;
    if (m_bFieldListShown)
    {
        m_pFieldsButton->SetLabel(L"Fie&ld restriction >");
        m_pFieldList->Show();
    }
    else
    {
        m_pFieldList->Hide();
        m_pFieldsButton->SetLabel(L"Fie&ld restriction <");
    }
    LayoutControls();
}
