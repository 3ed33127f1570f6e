// The General tab of the styles page: font, size, switches, colours and the
// texts around and between values of the current style.
#include "dtdeditor/DlgDTD_Styles.h"

#include "dtdeditor/DlgNumberingStyle.h"
#include "foundation/vkFonts.h"
#include "foundation/vkLog.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkDocChecks.h"
#include "model/vkDocument.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkValueHelpers.h"
#include "options/vkFieldEditControl.h"

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <map>
#include <set>
#include <vector>

namespace
{
// First entry of every choice on this tab, so index 0 means that the style sets no value of its
// own. OnChoiceFont stores an empty name for it and OnChoiceFontSize stores -1;
// ShowStyleOnGeneralTab turns both back into entry 0. An entry placed before it would break those
// tests.
const wchar_t* const s_generalsInherit = L"<Inherit>";

wxString GeneralLoc(const char* sKey)
{
    return wxString(g_LocEngine.FindTranslation(sKey));
}

// Labels of the first two grids never wrap; switch labels lose their menu
// accelerators.
wxString GeneralGridLabel(const char* sKey, bool bMenuLabel)
{
    wxString s = GeneralLoc(sKey);
    if (bMenuLabel)
        s = tStripMenuLabel(s.ToStdWstring());
    return tLabelNoBreakSpaces(s);
}

// The order of the entries matters: StoreSwitch converts the chosen index to the stored value and
// ShowStyleOnGeneralTab converts it back, both by position. Moving or inserting an entry changes
// what existing values show as.
wxChoice* GeneralSwitchChoice(wxWindow* pParent, int nID, std::initializer_list<const wchar_t*> asEntries)
{
    wxArrayString a;
    for (const wchar_t* s : asEntries)
        a.Add(s);
    return new wxChoice(pParent, nID, wxDefaultPosition, wxDefaultSize, a);
}

// Both columns share spare width equally. With only the horizontal direction flexible, column
// widths may differ but all rows get the height of the tallest one, which keeps labels and
// controls on even lines.
wxFlexGridSizer* GeneralTwoColumns()
{
    wxFlexGridSizer* p = new wxFlexGridSizer(2, 2, 2);
    p->AddGrowableCol(0, 1);
    p->AddGrowableCol(1, 1);
    p->SetFlexibleDirection(wxHORIZONTAL);
    return p;
}

// A cell of a label and its control.
wxBoxSizer* GeneralCell(wxWindow* pParent, const wxString& sLabel, wxWindow* pControl, int nLabelGap = 0)
{
    // Label and control both have proportion 1, so they share the cell's width and the controls of
    // a column line up whatever the length of their labels.
    wxBoxSizer* p = new wxBoxSizer(wxHORIZONTAL);
    p->Add(new wxStaticText(pParent, wxID_ANY, sLabel), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, nLabelGap);
    p->Add(pControl, 1, wxALIGN_CENTER_VERTICAL);
    return p;
}

CTextCtrl* GeneralField(wxWindow* pParent, int nID)
{
    return new CTextCtrl(pParent, nID, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0);
}
} // namespace

// Creates the controls on m_pGeneral and lays them out in one vertical sizer. m_pChoiceFont
// doubles as the sign that the tab exists: ShowStyleOnGeneralTab and UpdateGeneralEnabledStates
// return early while it is null, so the page may call them before this has run.
void CStyles::BuildGeneralTab()
{
    wxScrolledWindow* p = m_pGeneral;

    // Fonts the document's styles name but this computer lacks come first,
    // so that such a style still shows its font.
    wxArrayString asFonts;
    asFonts.Add(s_generalsInherit);
    {
        std::map<std::wstring, unsigned> counts;
        std::vector<std::pair<tcStyles*, tcStyle*>> styles;
        std::set<std::wstring> missing;
        // Only the missing names are used here; the counts and the style list are filled because
        // the call wants them. The set delivers the names sorted and without duplicates.
        tGetFontInfo(m_pDoc, counts, styles, missing);
        for (const std::wstring& s : missing)
            asFonts.Add(s);
        for (const wxString& s : g_FontFaces)
            asFonts.Add(s);
    }
    m_pChoiceFont = new wxChoice(p, ID_STYLE_FONT, wxDefaultPosition, wxSize(50, -1), asFonts);
    wxArrayString asSizes;
    asSizes.Add(s_generalsInherit);
    // Entry n holds size n + 5, so entry 1 is 6 and entry 27 is 32. OnChoiceFontSize reads the
    // entry's text and not its index, so the range can change without touching the handler.
    for (int i = 6; i <= 32; ++i)
        asSizes.Add(wxString::Format(L"%d", i));
    m_pChoiceFontSize = new wxChoice(p, ID_STYLE_FONTSIZE, wxDefaultPosition, wxSize(50, -1), asSizes);
    m_pButtonNumbering = new wxButton(p, ID_STYLE_NUMBERING, L"Edit Numbering");
    // Lists with an "Off" entry go with offset 1 in StoreSwitch and in the table of
    // ShowStyleOnGeneralTab; the superscript and subscript lists have no "Off" and go with offset
    // 0. Adding "Off" to one of those two means changing its offset in both places.
    m_pChoiceBold = GeneralSwitchChoice(p, ID_STYLE_BOLD, {s_generalsInherit, L"Off", L"On", L"Invert"});
    m_pChoiceItalics = GeneralSwitchChoice(p, ID_STYLE_ITALICS, {s_generalsInherit, L"Off", L"On", L"Invert"});
    m_pChoiceUnderline = GeneralSwitchChoice(p, ID_STYLE_UNDERLINE, {s_generalsInherit, L"Off", L"On"});
    m_pChoiceSuperscript = GeneralSwitchChoice(p, ID_STYLE_SUPERSCRIPT, {s_generalsInherit, L"On"});
    m_pChoiceSubscript = GeneralSwitchChoice(p, ID_STYLE_SUBSCRIPT, {s_generalsInherit, L"On"});
    m_pChoiceSmallCaps = GeneralSwitchChoice(p, ID_STYLE_SMALLCAPS, {s_generalsInherit, L"Off", L"On"});
    m_pChoiceAllCaps = GeneralSwitchChoice(p, ID_STYLE_ALLCAPS, {s_generalsInherit, L"Off", L"On"});
    // SetSelection sends no choice event, so this initial state reaches no handler and changes no
    // style.
    for (wxChoice* c : {m_pChoiceFont, m_pChoiceFontSize, m_pChoiceBold, m_pChoiceItalics, m_pChoiceUnderline,
                        m_pChoiceSuperscript, m_pChoiceSubscript, m_pChoiceSmallCaps, m_pChoiceAllCaps})
        c->SetSelection(0);

    m_pTextBeforeI = GeneralField(p, ID_STYLE_BEFOREI);
    m_pTextAfterI = GeneralField(p, ID_STYLE_AFTERI);
    m_pTextBeforeO = GeneralField(p, ID_STYLE_BEFOREO);
    m_pTextAfterO = GeneralField(p, ID_STYLE_AFTERO);
    m_pTextColourF = new wxTextCtrl(p, ID_STYLE_COLOURF, wxEmptyString, wxDefaultPosition, wxSize(64, -1));
    m_pTextColourB = new wxTextCtrl(p, ID_STYLE_COLOURB, wxEmptyString, wxDefaultPosition, wxSize(64, -1));
    m_pButtonColourF = new wxButton(p, ID_STYLE_BUTTON_COLOURF, L"...", wxDefaultPosition, wxSize(64, -1),
                                    wxBORDER_NONE);
    m_pButtonColourB = new wxButton(p, ID_STYLE_BUTTON_COLOURB, L"...", wxDefaultPosition, wxSize(64, -1),
                                    wxBORDER_NONE);
    m_pButtonClearColourF = new wxButton(p, ID_STYLE_CLEAR_COLOURF, GeneralLoc("STYLE_CLEARCOLOUR"));
    m_pButtonClearColourB = new wxButton(p, ID_STYLE_CLEAR_COLOURB, GeneralLoc("STYLE_CLEARCOLOUR"));

    wxBoxSizer* pFirst = new wxBoxSizer(wxVERTICAL);
    wxFlexGridSizer* pSwitches = GeneralTwoColumns();
    pSwitches->Add(GeneralCell(p, GeneralGridLabel("STYLE_FONT", false), m_pChoiceFont, 5), 1, wxEXPAND | wxALL, 1);
    pSwitches->Add(GeneralCell(p, GeneralGridLabel("STYLE_FONTSIZE", false), m_pChoiceFontSize), 1, wxEXPAND | wxALL, 1);
    // The grid fills row by row, so the pairs below read as left and right cells: bold beside
    // superscript, numbering beside all caps. bMenu marks the keys whose text is a menu label and
    // needs its accelerator removed.
    const struct
    {
        const char* sKey;
        bool bMenu;
        wxWindow* pControl;
    } aCells[] = {
        {"STYLE_BOLD", true, m_pChoiceBold},           {"STYLE_SUPERSCRIPT", true, m_pChoiceSuperscript},
        {"STYLE_ITALICS", true, m_pChoiceItalics},     {"STYLE_SUBSCRIPT", true, m_pChoiceSubscript},
        {"STYLE_UNDERLINE", true, m_pChoiceUnderline}, {"STYLE_SMALLCAPS", false, m_pChoiceSmallCaps},
        {"STYLE_NUMBERING", false, m_pButtonNumbering}, {"STYLE_ALLCAPS", false, m_pChoiceAllCaps},
    };
    for (const auto& c : aCells)
        pSwitches->Add(GeneralCell(p, GeneralGridLabel(c.sKey, c.bMenu), c.pControl), 0, wxEXPAND | wxALL, 2);
    pFirst->Add(pSwitches, 0, wxEXPAND | wxLEFT | wxRIGHT, 1);
    pFirst->Add(new wxStaticLine(p, wxID_ANY), 0, wxEXPAND | wxTOP, 4);

    wxFlexGridSizer* pColours = GeneralTwoColumns();
    auto ColourButtons = [](wxButton* pPick, wxButton* pClear) {
        wxBoxSizer* pBox = new wxBoxSizer(wxHORIZONTAL);
        pBox->Add(pPick, 1, wxALIGN_CENTER_VERTICAL);
        pBox->Add(pClear, 1, wxALIGN_CENTER_VERTICAL);
        return pBox;
    };
    pColours->Add(GeneralCell(p, GeneralGridLabel("STYLE_COLOURF", false), m_pTextColourF), 0, wxEXPAND | wxALL, 2);
    pColours->Add(ColourButtons(m_pButtonColourF, m_pButtonClearColourF), 0, wxEXPAND | wxALL, 2);
    pColours->Add(GeneralCell(p, GeneralGridLabel("STYLE_COLOURB", false), m_pTextColourB), 0, wxEXPAND | wxALL, 2);
    pColours->Add(ColourButtons(m_pButtonColourB, m_pButtonClearColourB), 0, wxEXPAND | wxALL, 2);
    pFirst->Add(pColours, 0, wxEXPAND | wxLEFT | wxRIGHT, 1);
    pFirst->Add(new wxStaticLine(p, wxID_ANY), 0, wxEXPAND);

    // Labels and fields alternate by row here: a row of two labels, then a row with the two fields
    // under them. The order of the Add calls alone ties a label to its field.
    wxFlexGridSizer* pTexts = GeneralTwoColumns();
    pTexts->Add(new wxStaticText(p, wxID_ANY, GeneralLoc("STYLE_BEFOREI")), 0, wxALIGN_CENTER_VERTICAL);
    pTexts->Add(new wxStaticText(p, wxID_ANY, GeneralLoc("STYLE_AFTERI")), 0, wxALIGN_CENTER_VERTICAL);
    pTexts->Add(m_pTextBeforeI, 0, wxEXPAND);
    pTexts->Add(m_pTextAfterI, 0, wxEXPAND);
    pTexts->Add(new wxStaticText(p, wxID_ANY, GeneralLoc("STYLE_BEFOREO")), 0, wxALIGN_CENTER_VERTICAL);
    pTexts->Add(new wxStaticText(p, wxID_ANY, GeneralLoc("STYLE_AFTERO")), 0, wxALIGN_CENTER_VERTICAL);
    pTexts->Add(m_pTextBeforeO, 0, wxEXPAND);
    pTexts->Add(m_pTextAfterO, 0, wxEXPAND);
    pFirst->Add(pTexts, 0, wxEXPAND | wxLEFT | wxRIGHT, 1);
    pFirst->Add(new wxStaticLine(p, wxID_ANY), 0, wxEXPAND);

    wxStaticBoxSizer* pGroup = new wxStaticBoxSizer(wxVERTICAL, p, GeneralLoc("STYLE_MULTIPLE"));
    // The controls of the group are children of the static box and not of the scrolled window, as
    // wxWidgets advises for a wxStaticBoxSizer. Their command events still travel up through the
    // parents to the page.
    wxWindow* pBox = pGroup->GetStaticBox();
    m_pTextBeforeG = GeneralField(pBox, ID_STYLE_BEFOREG);
    m_pTextAfterG = GeneralField(pBox, ID_STYLE_AFTERG);
    m_pTextBetween = GeneralField(pBox, ID_STYLE_BETWEEN);
    wxFlexGridSizer* pGroupGrid = GeneralTwoColumns();
    pGroupGrid->Add(new wxStaticText(pBox, wxID_ANY, GeneralLoc("STYLE_MULTIPLE_BEFORE")), 0);
    pGroupGrid->Add(new wxStaticText(pBox, wxID_ANY, GeneralLoc("STYLE_MULTIPLE_AFTER")), 0);
    pGroupGrid->Add(m_pTextBeforeG, 0, wxEXPAND);
    pGroupGrid->Add(m_pTextAfterG, 0, wxEXPAND);
    pGroup->Add(pGroupGrid, 0, wxEXPAND);
    pGroup->Add(new wxStaticText(pBox, wxID_ANY, GeneralLoc("STYLE_MULTIPLE_BETWEEN")), 0, wxTOP, 2);
    pGroup->Add(m_pTextBetween, 0, wxEXPAND);

    wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(pFirst, 0, wxEXPAND | wxALL, 3);
    pSizer->Add(pGroup, 0, wxEXPAND | wxALL, 3);
    p->SetSizer(pSizer);
    // Sets the virtual size of the scrolled window from its sizer, so that the scrollbars reach
    // the last field when the page is too small.
    p->FitInside();
}

// Fills every control of the tab from S without writing to it. A null S, when no style is current,
// shows the inherit entry in all choices and empties the text fields.
void CStyles::ShowStyleOnGeneralTab(tcStyle* S)
{
    if (!m_pChoiceFont)
        return;
    if (S && !S->sFont.empty())
    {
        const int n = m_pChoiceFont->FindString(S->sFont, true);
        if (n != wxNOT_FOUND)
            m_pChoiceFont->SetSelection(n);
    }
    else
        m_pChoiceFont->SetSelection(0);

    // Any size below 1 counts as inherited, which covers the -1 that OnChoiceFontSize stores.
    if (!S || S->fSize < 1)
        m_pChoiceFontSize->SetSelection(0);
    else
    {
        // The list has whole sizes only, so the fraction is dropped for the lookup: a stored 10.5
        // selects "10". The stored value stays 10.5 until the user picks an entry.
        const int n = m_pChoiceFontSize->FindString(wxString::Format(L"%d", static_cast<int>(S->fSize)), true);
        if (n != wxNOT_FOUND)
            m_pChoiceFontSize->SetSelection(n);
    }

    // Each offset here must equal the one the matching OnChoice handler passes to StoreSwitch. If
    // the two differ, a style shows another entry than the one the user chose.
    const struct
    {
        wxChoice* pChoice;
        int nValue;
        int nOffset;
    } aSwitches[] = {
        {m_pChoiceBold, S ? S->nB : STYLE_INHERIT, 1},         {m_pChoiceItalics, S ? S->nI : STYLE_INHERIT, 1},
        {m_pChoiceUnderline, S ? S->nU : STYLE_INHERIT, 1},    {m_pChoiceSmallCaps, S ? S->nSC : STYLE_INHERIT, 1},
        {m_pChoiceAllCaps, S ? S->nC : STYLE_INHERIT, 1},      {m_pChoiceSuperscript, S ? S->nSup : STYLE_INHERIT, 0},
        {m_pChoiceSubscript, S ? S->nSub : STYLE_INHERIT, 0},
    };
    for (const auto& s : aSwitches)
        s.pChoice->SetSelection(
            tStyleSwitchEntry(s.nValue, s.nOffset, static_cast<int>(s.pChoice->GetCount())));

    // SetValue sends a text event at once, as if the user had typed. The flag makes StoreText
    // ignore these events; without it, merely showing a style would write each field back and
    // report the style as changed. The choices above need no such guard.
    m_bUpdating = true;
    const struct
    {
        wxTextCtrl* pField;
        std::wstring tcStyle::*pMember;
    } aTexts[] = {
        {m_pTextBeforeI, &tcStyle::sBeforeI}, {m_pTextAfterI, &tcStyle::sAfterI},
        {m_pTextBeforeO, &tcStyle::sBeforeO}, {m_pTextAfterO, &tcStyle::sAfterO},
        {m_pTextColourF, &tcStyle::sColourF}, {m_pTextColourB, &tcStyle::sColourB},
        {m_pTextBeforeG, &tcStyle::sBeforeG}, {m_pTextAfterG, &tcStyle::sAfterG},
        {m_pTextBetween, &tcStyle::sBetween},
    };
    for (const auto& t : aTexts)
        t.pField->SetValue(S ? wxString(S->*t.pMember) : wxString());
    m_bUpdating = false;
}

void CStyles::UpdateGeneralEnabledStates()
{
    if (!m_pChoiceFont)
        return;
    // The range test comes before the row is read, because m_nCurStyle can be -1 or lie beyond the
    // rows. When it fails, an empty row stands in and every control below is disabled.
    const bool bEditable = m_pStyleSet && m_nCurStyle >= 0 && m_nCurStyle < static_cast<int>(m_aRows.size());
    const tsRow row = bEditable ? m_aRows[static_cast<size_t>(m_nCurStyle)] : tsRow();
    m_pChoiceFont->Enable(bEditable);
    m_pChoiceFontSize->Enable(bEditable);
    // Numbering belongs to attributes of type ATTR_NDATA only; a row without an attribute leaves
    // the button disabled.
    m_pButtonNumbering->Enable(bEditable && row.pAttribute && row.pAttribute->GetType() == ATTR_NDATA);
    for (wxWindow* p : std::initializer_list<wxWindow*>{
             m_pChoiceBold, m_pChoiceItalics, m_pChoiceUnderline, m_pChoiceSuperscript, m_pChoiceSubscript,
             m_pChoiceSmallCaps, m_pChoiceAllCaps, m_pTextBeforeI, m_pTextAfterI, m_pTextBeforeO, m_pTextAfterO,
             m_pTextColourF, m_pTextColourB, m_pButtonColourF, m_pButtonColourB, m_pButtonClearColourF,
             m_pButtonClearColourB})
        p->Enable(bEditable);
    UpdateColourButtons();
    // The texts around and between several values make sense only where values can repeat: on a
    // row without an attribute, or on an attribute whose GetList() is true. A single-valued
    // attribute gets these three fields disabled while the rest of the tab stays editable.
    const bool bGroup = bEditable && (!row.pAttribute || row.pAttribute->GetList());
    m_pTextBeforeG->Enable(bGroup);
    m_pTextAfterG->Enable(bGroup);
    m_pTextBetween->Enable(bGroup);
}

// Shows each colour on its pick button. It runs when the enabled states are refreshed and after
// each edit of a colour field, so the buttons follow the typing.
void CStyles::UpdateColourButtons()
{
    if (!m_pButtonColourF)
        return;
    tcStyle* S = GetStyle(m_nCurStyle);
    auto Paint = [this](wxButton* pButton, const std::wstring* ps) {
        // Only the length is tested. While the user types "FF8000", the button keeps the default
        // colour and "..." for the first five characters and takes the colour with the sixth. An
        // emptied field returns it to the default.
        const bool bSet = ps && ps->size() == 6;
        pButton->SetBackgroundColour(bSet ? HexToColour(wxString(*ps).ToStdString()) : m_colDefault);
        pButton->SetLabel(bSet ? wxString(*ps) : wxString(L"..."));
        pButton->Refresh();
    };
    Paint(m_pButtonColourF, S ? &S->sColourF : nullptr);
    Paint(m_pButtonColourB, S ? &S->sColourB : nullptr);
}

// The style that the choice handlers and the numbering button may write to, or null when no row is
// current. Callers must stop on null.
tcStyle* CStyles::EditableStyle()
{
    return m_nCurStyle >= 0 ? GetStyle(m_nCurStyle) : nullptr;
}

void CStyles::OnChoiceFont(wxCommandEvent& event)
{
    tcStyle* S = EditableStyle();
    if (!S)
        return;
    const int n = event.GetSelection();
    // Both entry 0 and a missing selection (-1) store an empty name, which means inherited.
    S->sFont = n <= 0 ? std::wstring() : m_pChoiceFont->GetString(static_cast<unsigned>(n)).ToStdWstring();
    tStyleChanged(m_pDoc, S, true);
}

void CStyles::OnChoiceFontSize(wxCommandEvent& event)
{
    tcStyle* S = EditableStyle();
    if (!S)
        return;
    const int n = event.GetSelection();
    // Stays -1 for the inherit entry and is otherwise read from the entry's text: choosing entry 7
    // gives "12" and stores 12.0.
    long nSize = -1;
    if (n > 0)
        m_pChoiceFontSize->GetString(static_cast<unsigned>(n)).ToLong(&nSize);
    S->fSize = static_cast<float>(nSize);
    tStyleChanged(m_pDoc, S, true);
}

// Common path of the seven switches: the handlers below differ only in the member they name and in
// the offset that fits their list.
void CStyles::StoreSwitch(wxCommandEvent& event, int tcStyle::*pMember, int nOffset)
{
    tcStyle* S = EditableStyle();
    if (!S)
        return;
    S->*pMember = tStyleSwitchValue(event.GetSelection(), nOffset);
    tStyleChanged(m_pDoc, S, true);
}

void CStyles::OnChoiceBold(wxCommandEvent& event) { StoreSwitch(event, &tcStyle::nB, 1); }
void CStyles::OnChoiceItalics(wxCommandEvent& event) { StoreSwitch(event, &tcStyle::nI, 1); }
void CStyles::OnChoiceUnderline(wxCommandEvent& event) { StoreSwitch(event, &tcStyle::nU, 1); }
void CStyles::OnChoiceSuperscript(wxCommandEvent& event) { StoreSwitch(event, &tcStyle::nSup, 0); }
void CStyles::OnChoiceSubscript(wxCommandEvent& event) { StoreSwitch(event, &tcStyle::nSub, 0); }
void CStyles::OnChoiceSmallCaps(wxCommandEvent& event) { StoreSwitch(event, &tcStyle::nSC, 1); }
void CStyles::OnChoiceAllCaps(wxCommandEvent& event) { StoreSwitch(event, &tcStyle::nC, 1); }

// Runs on every change of a text field, so a half-typed colour such as "FF8" is stored too. Each
// keystroke reports the style as changed.
void CStyles::StoreText(wxCommandEvent& event, std::wstring tcStyle::*pMember, bool bColour)
{
    // Drops the events that ShowStyleOnGeneralTab causes while it fills the fields.
    if (m_bUpdating || m_nCurStyle < 0)
        return;
    tcStyle* S = GetStyle(m_nCurStyle);
    if (!S)
        return;
    S->*pMember = event.GetString().ToStdWstring();
    // The buttons read the style and not the field, so they can only be repainted after the member
    // has been stored.
    if (bColour)
        UpdateColourButtons();
    tStyleChanged(m_pDoc, S, true);
}

void CStyles::OnTextBeforeI(wxCommandEvent& event) { StoreText(event, &tcStyle::sBeforeI, false); }
void CStyles::OnTextAfterI(wxCommandEvent& event) { StoreText(event, &tcStyle::sAfterI, false); }
void CStyles::OnTextBeforeO(wxCommandEvent& event) { StoreText(event, &tcStyle::sBeforeO, false); }
void CStyles::OnTextAfterO(wxCommandEvent& event) { StoreText(event, &tcStyle::sAfterO, false); }
void CStyles::OnTextColourF(wxCommandEvent& event) { StoreText(event, &tcStyle::sColourF, true); }
void CStyles::OnTextColourB(wxCommandEvent& event) { StoreText(event, &tcStyle::sColourB, true); }
void CStyles::OnTextBeforeG(wxCommandEvent& event) { StoreText(event, &tcStyle::sBeforeG, false); }
void CStyles::OnTextAfterG(wxCommandEvent& event) { StoreText(event, &tcStyle::sAfterG, false); }
void CStyles::OnTextBetween(wxCommandEvent& event) { StoreText(event, &tcStyle::sBetween, false); }

// Offers the field's present colour as the start. An empty result leaves both the field and the
// style as they were.
void CStyles::PickColour(wxTextCtrl* pField)
{
    const wxString s = tPickStyleColour(this, pField->GetValue());
    // The field's own handler stores, repaints and announces.
    if (!s.empty())
        pField->SetValue(s);
}

void CStyles::OnButtonColourF(wxCommandEvent&) { PickColour(m_pTextColourF); }
void CStyles::OnButtonColourB(wxCommandEvent&) { PickColour(m_pTextColourB); }
// Clearing goes through SetValue because its text event makes StoreText empty the member and reset
// the button. ChangeValue sends no event and would leave the old colour in the style.
void CStyles::OnButtonClearColourF(wxCommandEvent&) { m_pTextColourF->SetValue(wxEmptyString); }
void CStyles::OnButtonClearColourB(wxCommandEvent&) { m_pTextColourB->SetValue(wxEmptyString); }

void CStyles::OnButtonNumbering(wxCommandEvent&)
{
    tcStyle* S = EditableStyle();
    // Only an attribute style has aAutoNumber, so this type test is what makes the static_cast
    // below valid.
    if (!S || S->GetType() != STYLE_ATTRIBUTE)
        return;
    const tsRow row = m_aRows[static_cast<size_t>(m_nCurStyle)];
    CDlgNumberingStyle dlg(m_pDoc, this, row.pElement, row.pAttribute, m_pStyleSet);
    // The style is not written while the dialog is open; its levels are taken over in one step
    // afterwards, and cancelling leaves the old numbering in place.
    if (dlg.ShowModal() == wxID_CANCEL)
        return;
    static_cast<tcStyleAttribute*>(S)->aAutoNumber = dlg.m_aLevels;
    tStyleChanged(m_pDoc, S, true);
}
