/*
 * Runs the modal editor for an attribute's numbering levels: level list on the left, scheme list
 * on the right, buttons between them. The constructor copies the levels out of the attribute's
 * style, and the handlers change that copy and the level list side by side, so row i shows
 * m_aLevels[i]. Selection events set m_nLevel and m_nScheme, where -1 means no choice, and the
 * button and check box handlers act on these two. tEditNumberingStyle is the way in: it writes the
 * copy back to the style and announces the change unless the user cancels. The scheme table at the
 * top serves both lists.
 */
#include "dtdeditor/DlgNumberingStyle.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkAutoNumber.h"
#include "model/vkElement.h"
#include "model/vkSchemaEdit.h"
#include "settings/vkOptions.h"
#include "settings/vkShortcuts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

namespace
{
wxString NumLoc(const char* sKey)
{
    return wxString(g_LocEngine.FindTranslation(sKey));
}

// One row of the scheme table. A level stores its scheme as the row's index, so moving rows would
// change how levels that are already stored are shown.
struct tsScheme
{
    const wchar_t* sName;
    const wchar_t* sDescription;
};

// Indexed by teAutoNumberStyle.
const tsScheme s_aSchemes[AUTONUMBER_MAX] = {
    {L"-", L"(Hide numbers)"},
    {L"1,2,3 ...", L"Numerical digits"},
    {L"a,b,c ... z", L"Latin - lowercase"},
    {L"A,B,C ... Z", L"Latin - uppercase"},
    {L"i,ii,iii ...", L"Roman numerals - lowercase"},
    {L"I,II,III ...", L"Roman numerals - uppercase"},
    {L"1,2,3 ... 20 (circled)", L"Circled digit"},
    {L"(1),(2),(3) ... (20)", L"Parenthesized digit"},
    {L"1.,2.,3. ... 20.", L"Digit full stop"},
    {L"(a),(b),(c) ... (z)", L"Parenthesized Latin"},
    {L"a,b,c ... z (circled)", L"Circled Latin - lowercase"},
    {L"A,B,C ... Z (circled)", L"Circled Latin - uppercase"},
    {L"1,2,3 ... 10 (double-circled)", L"Double circled digit"},
    {L"1,2,3 ... 20 (negative circled)", L"Negative circled digit"},
    {L"1,2,3 ... 10 (circled Sans-Serif)", L"Circled Sans Serif digit"},
    {L"1,2,3 ... 10 (negative circled Sans-Serif)", L"Negative circled Sans Serif digit"},
    {L"\u03b1, \u03b2, \u03b3 ... (alpha, beta, gamma, ...)",
     L"Lowercase Greek alphabetic letters, e.g. alpha, beta, gamma"},
};

// The face and size of the default interface item, normal style and weight.
wxFont NumberingFont()
{
    // The face stays empty when there is no interface configuration, and wxWidgets then picks one
    // for the default family.
    wxString sFace;
    int nSize = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize();
    if (!g_Options.m_aUIConfig.empty())
    {
        const tsUIConfig ui = GetUIConfig(g_Options, g_guidUIItemDefault);
        sFace = ui.m_sFont;
        // A configured size below 1 keeps the system size. Fractions are cut off, so 9.75 gives 9.
        if (ui.m_fSize >= 1)
            nSize = static_cast<int>(ui.m_fSize);
    }
    return wxFont(nSize, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, sFace,
                  static_cast<wxFontEncoding>(vkGetEncoding(g_nEncoding)));
}

// Text of the depth column. Callers pass the row index plus one, because depths are shown from 1.
wxString LevelNumber(int n)
{
    return wxString::Format(L"%d", n);
}
} // namespace

const wchar_t* tGetNumberingSchemeName(int nScheme)
{
    // The range check lets callers pass a level's stored style straight in, and an unknown one
    // shows as "?" instead of reading outside the table.
    return nScheme >= 0 && nScheme < AUTONUMBER_MAX ? s_aSchemes[nScheme].sName : L"?";
}

const wchar_t* tGetNumberingSchemeDescription(int nScheme)
{
    return nScheme >= 0 && nScheme < AUTONUMBER_MAX ? s_aSchemes[nScheme].sDescription : L"?";
}

wxString tGetNumberingSchemeSample(int nScheme)
{
    // Hidden numbers have no sample. Other values are cast without a range check, so the caller
    // must pass an index below AUTONUMBER_MAX, as the constructor's loop does.
    if (nScheme == AUTONUMBER_HIDE)
        return wxString();
    const teAutoNumberStyle e = static_cast<teAutoNumberStyle>(nScheme);
    return AutoNumberHelper_GetString(1, e) + L" " + AutoNumberHelper_GetString(2, e) + L" " +
           AutoNumberHelper_GetString(3, e);
}

wxSize tGetLargeDialogSize()
{
    // Each limit is tested before the division: 3840 is 6 * 640 and 2640 is 6 * 440. A screen of
    // 1920 by 1080 gives 9600 / 6 = 1600 by 5400 / 6 = 900, while one 720 wide gives 3600, which
    // is below 3840, and so gets 640. On a very small screen the minimum can exceed the screen.
    const wxSize screen = wxGetDisplaySize();
    const int w = 5 * screen.GetWidth() < 3840 ? 640 : 5 * screen.GetWidth() / 6;
    const int h = 5 * screen.GetHeight() < 2640 ? 440 : 5 * screen.GetHeight() / 6;
    return wxSize(w, h);
}

// Both lists send the same kind of event, so their IDs decide which handler runs and thereby which
// of m_nLevel and m_nScheme changes.
wxBEGIN_EVENT_TABLE(CDlgNumberingStyle, wxDialog)
    EVT_LIST_ITEM_SELECTED(ID_NUMBERING_LEVELS, CDlgNumberingStyle::OnListLevels)
    EVT_LIST_ITEM_SELECTED(ID_NUMBERING_SCHEMES, CDlgNumberingStyle::OnListSchemes)
    EVT_BUTTON(ID_NUMBERING_ADD, CDlgNumberingStyle::OnAdd)
    EVT_BUTTON(ID_NUMBERING_REPLACE, CDlgNumberingStyle::OnReplace)
    EVT_BUTTON(ID_NUMBERING_REMOVE, CDlgNumberingStyle::OnRemove)
    EVT_CHECKBOX(ID_NUMBERING_SHOW_ALWAYS, CDlgNumberingStyle::OnShowAlways)
    EVT_CHECKBOX(ID_NUMBERING_SHOW_TWO_OR_MORE, CDlgNumberingStyle::OnShowTwoOrMore)
    EVT_CHECKBOX(ID_NUMBERING_SHOW_TWO_OR_MORE_DEEP, CDlgNumberingStyle::OnShowTwoOrMoreDeep)
wxEND_EVENT_TABLE()

CDlgNumberingStyle::CDlgNumberingStyle(tcDocument* pDoc, wxWindow* pParent, tcElement* pElement,
                                       tcAttribute* pAttribute, tcStyles* pStyles)
    : wxDialog(pParent, wxID_ANY, NumLoc("NUMBERING_TITLE"), wxDefaultPosition, tGetLargeDialogSize(),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pDoc(pDoc), m_pStyles(pStyles), m_pElement(pElement), m_pAttribute(pAttribute)
{
    // Without a style set or a style the level list simply starts empty. The vector is copied, so
    // edits reach the style only when tEditNumberingStyle stores them.
    m_pStyle = pStyles ? pStyles->FindAttributeStyle(pElement, pAttribute) : nullptr;
    if (m_pStyle)
        m_aLevels = m_pStyle->aAutoNumber;
    const wxFont font = NumberingFont();

    wxString sCaption = NumLoc("NUMBERING_ATTRIBUTE") + L": ";
    // A missing element or attribute, or one without a name, leaves its side of the "::" empty.
    sCaption += pElement && pElement->GetName() ? pElement->GetName() : L"";
    sCaption += L"::";
    sCaption += pAttribute && pAttribute->GetName() ? pAttribute->GetName() : L"";
    wxStaticText* pCaption = new wxStaticText(this, wxID_ANY, sCaption);
    // Works on a copy of the font, because the two lists below still need the normal weight and
    // size.
    wxFont captionFont = font;
    captionFont.SetPointSize(11);
    captionFont.SetWeight(wxFONTWEIGHT_BOLD);
    pCaption->SetFont(captionFont);

    // Small initial widths, so that the two lists share the row's width.
    m_pLevelList = new wxListCtrl(this, ID_NUMBERING_LEVELS, wxDefaultPosition, wxSize(100, -1),
                                  wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pLevelList->SetFont(font);
    m_pLevelList->InsertColumn(0, NumLoc("NUMBERING_DEPTH"), wxLIST_FORMAT_LEFT, 50);
    // Five twelfths of the screen is half of the dialog's five sixths, and 320 is half of its
    // least width of 640. A 1920 wide screen gives 800, half of 1600.
    m_pLevelList->InsertColumn(1, NumLoc("NUMBERING_STYLE"), wxLIST_FORMAT_LEFT,
                               std::max(320, 5 * wxGetDisplaySize().GetWidth() / 12));
    m_pShowText = new wxStaticText(this, ID_NUMBERING_SHOW, NumLoc("NUMBERING_SHOW"));
    m_pChkAlways = new wxCheckBox(this, ID_NUMBERING_SHOW_ALWAYS, NumLoc("NUMBERING_SHOW_ALWAYS"));
    m_pChkTwoOrMore = new wxCheckBox(this, ID_NUMBERING_SHOW_TWO_OR_MORE, NumLoc("NUMBERING_SHOW_TWO_OR_MORE"));
    m_pChkTwoOrMoreDeep =
        new wxCheckBox(this, ID_NUMBERING_SHOW_TWO_OR_MORE_DEEP, NumLoc("NUMBERING_SHOW_TWO_OR_MORE_DEEP"));
    m_pBtnAdd = new wxButton(this, ID_NUMBERING_ADD, NumLoc("NUMBERING_ADD"));
    m_pBtnReplace = new wxButton(this, ID_NUMBERING_REPLACE, NumLoc("NUMBERING_REPLACE"));
    m_pBtnRemove = new wxButton(this, ID_NUMBERING_REMOVE, NumLoc("NUMBERING_REMOVE"));
    m_pSchemeList = new wxListCtrl(this, ID_NUMBERING_SCHEMES, wxDefaultPosition, wxSize(100, -1),
                                   wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pSchemeList->SetFont(font);
    m_pSchemeList->InsertColumn(0, NumLoc("NUMBERING_SCHEMES"), wxLIST_FORMAT_LEFT, 225);
    m_pSchemeList->InsertColumn(1, NumLoc("NUMBERING_SCHEMES_DESCRIPTION"), wxLIST_FORMAT_LEFT, 225);
    m_pSchemeList->InsertColumn(2, NumLoc("NUMBERING_SCHEMES_SAMPLE"), wxLIST_FORMAT_LEFT, 150);
    wxTextCtrl* pHelp = new wxTextCtrl(this, wxID_ANY, NumLoc("NUMBERING_HELP"), wxDefaultPosition, wxSize(-1, 80),
                                       wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
    pHelp->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));

    wxBoxSizer* pLeft = new wxBoxSizer(wxVERTICAL);
    pLeft->Add(m_pLevelList, 1, wxEXPAND | wxALL, 2);
    // The element type is spelled out because the text and the check boxes have different pointer
    // types, from which a plain braced list could deduce none.
    for (wxWindow* p : std::initializer_list<wxWindow*>{m_pShowText, m_pChkAlways, m_pChkTwoOrMore,
                                                         m_pChkTwoOrMoreDeep})
        pLeft->Add(p, 0, wxEXPAND | wxALL, 2);
    wxBoxSizer* pCentre = new wxBoxSizer(wxVERTICAL);
    for (wxButton* p : {m_pBtnAdd, m_pBtnReplace, m_pBtnRemove})
        pCentre->Add(p, 0, wxEXPAND | wxALL, 2);
    wxBoxSizer* pMiddle = new wxBoxSizer(wxHORIZONTAL);
    // Both lists get proportion 1 and the button column 0, so extra width goes to the lists in
    // equal parts.
    pMiddle->Add(pLeft, 1, wxEXPAND | wxALL, 2);
    pMiddle->Add(pCentre, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    pMiddle->Add(m_pSchemeList, 1, wxEXPAND | wxALL, 2);
    wxBoxSizer* pButtons = new wxBoxSizer(wxHORIZONTAL);
    wxButton* pOK = new wxButton(this, wxID_OK, NumLoc("DIALOG_OK"));
    pOK->SetDefault();
    pButtons->Add(pOK, 0, wxALL, 1);
    pButtons->Add(new wxButton(this, wxID_CANCEL, NumLoc("DIALOG_CANCEL")), 0, wxALL, 1);

    wxBoxSizer* pMain = new wxBoxSizer(wxVERTICAL);
    pMain->Add(pCaption, 0, wxEXPAND | wxALL, 4);
    pMain->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 2);
    pMain->Add(pMiddle, 1, wxEXPAND | wxALL, 2);
    pMain->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 2);
    pMain->Add(pHelp, 0, wxEXPAND | wxALL, 1);
    pMain->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 2);
    pMain->Add(pButtons, 0, wxALIGN_CENTER | wxALL, 1);
    SetSizer(pMain);

    // Both indexes are still -1 here, so everything that depends on a choice starts disabled. The
    // row selections below then enable it through their events.
    UpdateControlStates();
    for (int i = 0; i < AUTONUMBER_MAX; ++i)
    {
        m_pSchemeList->InsertItem(i, tGetNumberingSchemeName(i));
        m_pSchemeList->SetItem(i, 1, tGetNumberingSchemeDescription(i));
        m_pSchemeList->SetItem(i, 2, tGetNumberingSchemeSample(i));
    }
    // Raises the selection event, so scheme 0 becomes the chosen one and Add can be used at once.
    SelectListRow(m_pSchemeList, 0);
    for (size_t i = 0; i < m_aLevels.size(); ++i)
    {
        const long nRow = static_cast<long>(i);
        m_pLevelList->InsertItem(nRow, LevelNumber(static_cast<int>(i) + 1));
        m_pLevelList->SetItem(nRow, 1, tGetNumberingSchemeName(m_aLevels[i].eStyle));
    }
    // The handler for this selection reads m_aLevels and sets the check boxes, so the levels must
    // be loaded and the boxes created by now. With no levels, Replace, Remove and the check boxes
    // stay disabled.
    if (!m_aLevels.empty())
        SelectListRow(m_pLevelList, 0);
    Centre(wxBOTH);
}

// Selects a row from code just as a click would: the state change makes the list send its
// selection event, and that handler records the index. The row must exist already.
void CDlgNumberingStyle::SelectListRow(wxListCtrl* pList, int nRow)
{
    const long nState = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    pList->SetItemState(nRow, nState, nState);
    pList->EnsureVisible(nRow);
}

// Must run after each change of m_nLevel or m_nScheme. Add needs just a scheme, Remove and the
// check boxes just a level, and Replace needs both.
void CDlgNumberingStyle::UpdateControlStates()
{
    const bool bLevel = m_nLevel >= 0, bScheme = m_nScheme >= 0;
    m_pBtnAdd->Enable(bScheme);
    m_pBtnReplace->Enable(bLevel && bScheme);
    m_pBtnRemove->Enable(bLevel);
    m_pShowText->Enable(bLevel);
    m_pChkAlways->Enable(bLevel);
    m_pChkTwoOrMore->Enable(bLevel);
    m_pChkTwoOrMoreDeep->Enable(bLevel);
}

void CDlgNumberingStyle::OnListLevels(wxListEvent& event)
{
    m_nLevel = static_cast<int>(event.GetIndex());
    UpdateControlStates();
    // The index is checked against the vector and not the list, since the vector is what gets read
    // below.
    if (m_nLevel < 0 || m_nLevel >= static_cast<int>(m_aLevels.size()))
        return;
    const tcAutoNumber& level = m_aLevels[static_cast<size_t>(m_nLevel)];
    // SetValue sends no check box event, so showing a level's switches does not run SetSwitch and
    // write them back.
    m_pChkAlways->SetValue(level.bAlways);
    m_pChkTwoOrMore->SetValue(level.bBreadth);
    m_pChkTwoOrMoreDeep->SetValue(level.bDepth);
}

void CDlgNumberingStyle::OnListSchemes(wxListEvent& event)
{
    m_nScheme = static_cast<int>(event.GetIndex());
    UpdateControlStates();
}

// Appends a level at the greatest depth. It cannot insert between existing levels, whichever row
// is selected.
void CDlgNumberingStyle::OnAdd(wxCommandEvent&)
{
    if (m_nScheme < 0)
        return;
    tcAutoNumber level;
    level.eStyle = m_nScheme;
    // A new level starts with just the "always" switch on. Once its row is selected, the check
    // boxes show these values.
    level.bAlways = true;
    level.bBreadth = false;
    level.bDepth = false;
    // The vector grows before the row is added and selected, because OnListLevels looks the new
    // level up by its row. With two levels present, the size becomes 3, the new row is 2 and its
    // label is "3".
    m_aLevels.push_back(level);
    const long nRow = static_cast<long>(m_aLevels.size()) - 1;
    m_pLevelList->InsertItem(nRow, LevelNumber(static_cast<int>(m_aLevels.size())));
    m_pLevelList->SetItem(nRow, 1, tGetNumberingSchemeName(m_nScheme));
    SelectListRow(m_pLevelList, static_cast<int>(nRow));
}

// Changes the scheme alone. The level's three switches and the selection stay as they are, so the
// check boxes need no update.
void CDlgNumberingStyle::OnReplace(wxCommandEvent&)
{
    if (m_nLevel < 0 || m_nLevel >= static_cast<int>(m_aLevels.size()) || m_nScheme < 0)
        return;
    m_aLevels[static_cast<size_t>(m_nLevel)].eStyle = m_nScheme;
    m_pLevelList->SetItem(m_nLevel, 1, tGetNumberingSchemeName(m_nScheme));
}

void CDlgNumberingStyle::OnRemove(wxCommandEvent&)
{
    if (m_nLevel < 0 || m_nLevel >= static_cast<int>(m_aLevels.size()))
        return;
    m_aLevels.erase(m_aLevels.begin() + m_nLevel);
    m_pLevelList->DeleteItem(m_nLevel);
    // Set after DeleteItem, so that no level counts as chosen whatever the list did with its
    // selection. The user must pick a row before removing another.
    m_nLevel = -1;
    // The depth is the position, so the rows after the removed one must move up a number: removing
    // row 1 of "1, 2, 3" leaves "1, 3", which becomes "1, 2".
    for (int i = 0; i < m_pLevelList->GetItemCount(); ++i)
        m_pLevelList->SetItemText(i, LevelNumber(i + 1));
    UpdateControlStates();
}

// Shared by the three check box handlers. Each passes a pointer to the member it controls together
// with its own box, so the bounds check is written once.
void CDlgNumberingStyle::SetSwitch(bool tcAutoNumber::*pSwitch, wxCheckBox* pBox)
{
    if (m_nLevel < 0 || m_nLevel >= static_cast<int>(m_aLevels.size()))
        return;
    m_aLevels[static_cast<size_t>(m_nLevel)].*pSwitch = pBox->GetValue();
}

void CDlgNumberingStyle::OnShowAlways(wxCommandEvent&)
{
    SetSwitch(&tcAutoNumber::bAlways, m_pChkAlways);
}

void CDlgNumberingStyle::OnShowTwoOrMore(wxCommandEvent&)
{
    SetSwitch(&tcAutoNumber::bBreadth, m_pChkTwoOrMore);
}

void CDlgNumberingStyle::OnShowTwoOrMoreDeep(wxCommandEvent&)
{
    SetSwitch(&tcAutoNumber::bDepth, m_pChkTwoOrMoreDeep);
}

bool tEditNumberingStyle(tcDocument* pDoc, wxWindow* pParent, tcElement* pElement, tcAttribute* pAttribute,
                         tcStyles* pStyles)
{
    // The style is looked up before the dialog is built, so an attribute without one never brings
    // up a window.
    tcStyleAttribute* pStyle = pStyles ? pStyles->FindAttributeStyle(pElement, pAttribute) : nullptr;
    if (!pStyle)
        return false;
    CDlgNumberingStyle dlg(pDoc, pParent, pElement, pAttribute, pStyles);
    if (dlg.ShowModal() == wxID_CANCEL)
        return false;
    // Replaces the whole list of levels, which may now be empty. It must come before
    // tStyleChanged, so that whoever reacts to the notice finds the new levels.
    pStyle->aAutoNumber = dlg.m_aLevels;
    tStyleChanged(pDoc, pStyle, true);
    return true;
}
