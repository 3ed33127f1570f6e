/*
 * Builds the paragraph tab and keeps its controls in step with the current style of the CStyles
 * page. Data runs two ways: StylesChanged copies the style into the controls, and the event
 * handlers write a single member back and then call tStyleChanged. The m_bUpdating flag separates
 * the two, since filling a text box sends the same event as typing. Init must run first, as it
 * creates the controls; until then StylesChanged does nothing. The style is looked up afresh for
 * each event and never kept.
 */
#include "dtdeditor/DlgDTD_StylesIndents.h"

#include "dtdeditor/DlgDTD_Styles.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkLocalisation.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "services/vkImages.h"

#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
wxString IndentsLoc(const char* sKey)
{
    return wxString(g_LocEngine.FindTranslation(sKey));
}

wxBoxSizer* IndentsHeading(wxWindow* pParent, const char* sKey)
{
    wxBoxSizer* p = new wxBoxSizer(wxHORIZONTAL);
    p->Add(new wxStaticText(pParent, wxID_ANY, IndentsLoc(sKey)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    p->Add(new wxStaticLine(pParent, wxID_ANY), 1, wxALIGN_CENTER_VERTICAL);
    return p;
}
} // namespace

// The table choice is absent here because it is created with wxID_ANY and has no fixed id to map;
// Init binds its handler directly.
wxBEGIN_EVENT_TABLE(CStylesIndents, wxPanel)
    EVT_CHECKBOX(ID_STYLE_PARAGRAPH, CStylesIndents::OnCheckParagraph)
    EVT_TEXT(ID_STYLE_INDENTL, CStylesIndents::OnTextIndentL)
    EVT_TEXT(ID_STYLE_INDENTR, CStylesIndents::OnTextIndentR)
    EVT_TEXT(ID_STYLE_INDENT, CStylesIndents::OnTextIndent)
    EVT_TEXT(ID_STYLE_INDENT_NESTED, CStylesIndents::OnTextIndentNested)
    EVT_TEXT(ID_STYLE_SPACEA, CStylesIndents::OnTextSpaceA)
    EVT_TEXT(ID_STYLE_SPACEB, CStylesIndents::OnTextSpaceB)
    EVT_COMBOBOX(ID_STYLE_ALIGNMENT, CStylesIndents::OnComboAlignment)
wxEND_EVENT_TABLE()

CStylesIndents::CStylesIndents(wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
}

CStylesIndents::~CStylesIndents() = default;

void CStylesIndents::Init(tcDocument* pDoc, CStyles* pStyles)
{
    m_pDoc = pDoc;
    m_pStyles = pStyles;
    // Raised before the first text box is created, so that no text event during the build can
    // store the boxes' initial "0" in the current style.
    m_bUpdating = true;

    wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
    m_pCheckParagraph = new wxCheckBox(this, ID_STYLE_PARAGRAPH, IndentsLoc("STYLE_PARAGRAPH"));
    m_pComboAlignment = new wxBitmapComboBox(this, ID_STYLE_ALIGNMENT, L"Left", wxDefaultPosition, wxDefaultSize,
                                             0, nullptr, wxCB_READONLY);
    const std::wstring sFolder = tPathCombineW(g_sDataPath.ToStdWstring(), L"Images/Menu/");
    // The order must follow the ALIGN_ values from ALIGN_LEFT to ALIGN_JUSTIFY, because
    // OnComboAlignment stores the item's index as the alignment and StylesChanged uses the
    // alignment as the index.
    const wchar_t* const asItems[][2] = {{L"Left", L"AlignLeft.png"},
                                         {L"Center", L"AlignCenter.png"},
                                         {L"Right", L"AlignRight.png"},
                                         {L"Justify", L"AlignJustify.png"}};
    for (const auto& item : asItems)
    {
        const wxBitmap& bitmap = tGetBitmap(tLoadBitmap(tPathCombineW(sFolder, item[1])));
        // An item whose image did not load is still added, with no picture. Skipping it would
        // shift the indices of the items after it.
        m_pComboAlignment->Append(item[0], bitmap.IsOk() ? bitmap : wxNullBitmap);
    }
    m_pComboAlignment->SetSelection(0);
    pSizer->Add(m_pCheckParagraph, 0, wxEXPAND | wxALL, 1);
    pSizer->Add(m_pComboAlignment, 0, wxEXPAND | wxALL, 1);

    // Makes one row per pair, with label, box and unit, and appends the boxes to apBoxes in row
    // order. The assignments below pick them out by position, so a new or moved row needs its
    // index there adjusted.
    auto Grid = [this](std::initializer_list<std::pair<const char*, int>> aRows, std::vector<wxTextCtrl*>& apBoxes) {
        wxFlexGridSizer* p = new wxFlexGridSizer(3, 2, 2);
        p->AddGrowableCol(0, 1);
        for (const auto& row : aRows)
        {
            wxTextCtrl* pBox = new wxTextCtrl(this, row.second, L"0");
            apBoxes.push_back(pBox);
            p->Add(new wxStaticText(this, wxID_ANY, IndentsLoc(row.first)), 0, wxALIGN_CENTER_VERTICAL);
            p->Add(pBox, 0, wxEXPAND);
            p->Add(new wxStaticText(this, wxID_ANY, L"(pt)"), 0, wxALIGN_CENTER_VERTICAL);
        }
        return p;
    };
    std::vector<wxTextCtrl*> apIndents, apSpaces;
    pSizer->Add(IndentsHeading(this, "STYLE_SUBHEADING_INDENTATION"), 0, wxEXPAND | wxALL, 1);
    pSizer->Add(Grid({{"STYLE_BEFORE_TEXT", ID_STYLE_INDENTL},
                      {"STYLE_AFTER_TEXT", ID_STYLE_INDENTR},
                      {"STYLE_FIRST_LINE", ID_STYLE_INDENT},
                      {"STYLE_INDENT_NESTED", ID_STYLE_INDENT_NESTED}},
                     apIndents),
                0, wxEXPAND | wxALL, 1);
    pSizer->Add(IndentsHeading(this, "STYLE_SUBHEADING_SPACING"), 0, wxEXPAND | wxALL, 1);
    pSizer->Add(Grid({{"STYLE_ABOVE_PARAGRAPH", ID_STYLE_SPACEA}, {"STYLE_BELOW_PARAGRAPH", ID_STYLE_SPACEB}},
                     apSpaces),
                0, wxEXPAND | wxALL, 1);
    m_pTextIndentL = apIndents[0];
    m_pTextIndentR = apIndents[1];
    m_pTextIndent = apIndents[2];
    m_pTextIndentNested = apIndents[3];
    m_pTextSpaceA = apSpaces[0];
    m_pTextSpaceB = apSpaces[1];

    pSizer->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND);
    pSizer->Add(new wxStaticText(this, wxID_ANY, L"Table options: [beta]"), 0, wxEXPAND);
    wxArrayString asTable;
    for (const wchar_t* s : {L"None (default)", L"Table", L"Row", L"Cell"})
        asTable.Add(s);
    m_pChoiceTableType = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, asTable);
    m_pChoiceTableType->SetSelection(0);
    m_pChoiceTableType->Bind(wxEVT_CHOICE, &CStylesIndents::OnChoiceTableType, this);
    pSizer->Add(m_pChoiceTableType, 0, wxEXPAND);
    wxStaticText* pTableHelp = new wxStaticText(this, wxID_ANY,
                                                L"To use tables, assign all three options 'table', 'row' and "
                                                L"'cell' to three different corresponding elements.");
    pTableHelp->Wrap(360);
    pSizer->Add(pTableHelp, 0, wxEXPAND);
    pSizer->AddStretchSpacer();
    SetSizer(pSizer);
    m_bUpdating = false;
}

// Asks the page each time, so a change of the selected row takes effect at once. Null before Init
// or when the page has no current style.
tcStyle* CStylesIndents::Current() const
{
    return m_pStyles ? m_pStyles->GetStyle(m_pStyles->m_nCurStyle) : nullptr;
}

// Shared by the six number boxes; the member pointer names the target. Like typing in the General
// tab, each keystroke is converted, stored and reported.
void CStylesIndents::StoreNumber(wxCommandEvent& event, float tcStyle::*pMember)
{
    if (m_bUpdating)
        return;
    tcStyle* S = Current();
    if (!S)
        return;
    S->*pMember = tStringToFloat(event.GetString().wc_str());
    tStyleChanged(m_pDoc, S, true);
}

void CStylesIndents::OnTextIndentL(wxCommandEvent& event) { StoreNumber(event, &tcStyle::fIndentL); }
void CStylesIndents::OnTextIndentR(wxCommandEvent& event) { StoreNumber(event, &tcStyle::fIndentR); }
void CStylesIndents::OnTextIndent(wxCommandEvent& event) { StoreNumber(event, &tcStyle::fIndent); }
void CStylesIndents::OnTextIndentNested(wxCommandEvent& event) { StoreNumber(event, &tcStyle::fIndentNested); }
void CStylesIndents::OnTextSpaceA(wxCommandEvent& event) { StoreNumber(event, &tcStyle::fSpaceA); }
void CStylesIndents::OnTextSpaceB(wxCommandEvent& event) { StoreNumber(event, &tcStyle::fSpaceB); }

void CStylesIndents::OnCheckParagraph(wxCommandEvent& event)
{
    tcStyle* S = Current();
    if (!S)
        return;
    S->bParagraph = event.IsChecked();
    tStyleChanged(m_pDoc, S, true);
}

void CStylesIndents::OnComboAlignment(wxCommandEvent& event)
{
    tcStyle* S = Current();
    if (!S)
        return;
    const int n = event.GetSelection();
    // Also keeps out wxNOT_FOUND, so that a cleared selection never becomes an alignment.
    if (n < ALIGN_LEFT || n > ALIGN_JUSTIFY)
        return;
    S->eAlignment = n;
    tStyleChanged(m_pDoc, S, true);
}

void CStylesIndents::OnChoiceTableType(wxCommandEvent& event)
{
    tcDebugInfo debug("OnChoiceTableType");
    tcLog::LogStr("OnChoiceTableType", true);
    tcStyle* S = Current();
    if (!S)
        return;
    const int n = event.GetSelection();
    // All three roles are set on each choice, so at most one is on afterwards: "Row" (2) gives
    // false, true, false, and "None" (0) switches all of them off.
    S->SetTable(n == 1);
    S->SetRow(n == 2);
    S->SetCol(n == 3);
    tStyleChanged(m_pDoc, S, true);
}

void CStylesIndents::StylesChanged()
{
    if (!m_pCheckParagraph)
        return;
    // Covers the SetValue calls on the text boxes, whose events would otherwise reach StoreNumber.
    // The check box and the choices send no event when set from code, so their handlers do without
    // the test.
    m_bUpdating = true;
    tcStyle* S = Current();
    // The same order as afValues below; the loop pairs the two arrays by index.
    wxTextCtrl* const apBoxes[] = {m_pTextIndentL, m_pTextIndentR, m_pTextIndent,
                                   m_pTextIndentNested, m_pTextSpaceA, m_pTextSpaceB};
    m_pCheckParagraph->Enable(S != nullptr);
    for (wxTextCtrl* p : apBoxes)
        p->Enable(S != nullptr);
    if (S)
    {
        // A stored alignment outside the four items shows none.
        m_pComboAlignment->SetSelection(S->eAlignment >= ALIGN_LEFT && S->eAlignment <= ALIGN_JUSTIFY
                                            ? S->eAlignment
                                            : wxNOT_FOUND);
        m_pCheckParagraph->SetValue(S->bParagraph);
        const float afValues[] = {S->fIndentL, S->fIndentR, S->fIndent, S->fIndentNested, S->fSpaceA, S->fSpaceB};
        // Shows three decimals, so 12.5 appears as "12.500" and 1.23456 as "1.235". With the flag
        // raised the rounded text is not stored, and the style keeps its exact value until the
        // user edits the box.
        for (size_t i = 0; i < 6; ++i)
            apBoxes[i]->SetValue(wxString::Format(L"%.3f", static_cast<double>(afValues[i])));
        // The reverse of OnChoiceTableType. Should a style carry more than one role, table wins
        // over row and row over cell.
        m_pChoiceTableType->SetSelection(S->GetTable() ? 1 : S->GetRow() ? 2 : S->GetCol() ? 3 : 0);
    }
    else
    {
        m_pCheckParagraph->SetValue(false);
        for (wxTextCtrl* p : apBoxes)
            p->SetValue(L"0");
        m_pChoiceTableType->SetSelection(0);
    }
    m_bUpdating = false;
}
