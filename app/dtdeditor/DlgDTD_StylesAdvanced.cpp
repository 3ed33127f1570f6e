/*
 * Shows and edits the Lua script of the style selected on the styles page. Init builds the
 * controls once; after that StylesChanged copies the style into them, and OnTextLuaModifier copies
 * each text change back into the style and announces it. Both directions fetch the style through
 * Current, and m_bUpdating keeps a refill from being taken for an edit.
 */
#include "dtdeditor/DlgDTD_StylesAdvanced.h"

#include "dtdeditor/DlgDTD_Styles.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLocalisation.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "options/vkFieldEditControl.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// Only the script box is handled here; the button events of Previous and Next propagate to the
// parent windows, where the styles page picks them up.
wxBEGIN_EVENT_TABLE(CStylesAdvanced, wxPanel)
    EVT_TEXT(ID_STYLE_LUA_MODIFIER, CStylesAdvanced::OnTextLuaModifier)
wxEND_EVENT_TABLE()

CStylesAdvanced::CStylesAdvanced(wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
}

CStylesAdvanced::~CStylesAdvanced() = default;

void CStylesAdvanced::Init(tcDocument* pDoc, CStyles* pStyles)
{
    tcDebugInfo debug("Init");
    m_pDoc = pDoc;
    m_pStyles = pStyles;
    m_bUpdating = true;

    m_Controls.AddControl(new wxButton(this, ID_STYLES_PREV_SMARTSTYLE, L"Previous"), L"prev_smartstyle");
    m_Controls.AddControl(new wxButton(this, ID_STYLES_NEXT_SMARTSTYLE, L"Next"), L"next_smartstyle");
    wxBoxSizer* pLeft = new wxBoxSizer(wxVERTICAL);
    pLeft->Add(new wxStaticText(this, wxID_ANY, wxString(g_LocEngine.FindTranslation("STYLE_LUA_MODIFIER_SCRIPT"))),
               0);
    pLeft->AddSpacer(20);
    pLeft->Add(m_Controls.GetControlByName(L"prev_smartstyle"), 0, wxEXPAND);
    pLeft->Add(m_Controls.GetControlByName(L"next_smartstyle"), 0, wxEXPAND);

    m_pTextLuaModifier = new CTextCtrl(this, ID_STYLE_LUA_MODIFIER, wxEmptyString, wxDefaultPosition,
                                       wxDefaultSize, wxTE_MULTILINE);
    wxStaticText* pHTMLStyle = new wxStaticText(this, wxID_ANY, wxEmptyString);
    m_Controls.AddControl(pHTMLStyle, L"style_html");

    wxFlexGridSizer* pGrid = new wxFlexGridSizer(2, 2, 2);
    // Row 0 and column 1 take all spare space, so the script box grows with the page while the
    // HTMLStyle row keeps its natural height.
    pGrid->AddGrowableRow(0, 1);
    pGrid->AddGrowableCol(1, 1);
    pGrid->Add(pLeft, 0);
    pGrid->Add(m_pTextLuaModifier, 1, wxEXPAND);
    pGrid->Add(new wxStaticText(this, wxID_ANY, L"HTMLStyle"), 0);
    pGrid->Add(pHTMLStyle, 1, wxEXPAND);
    SetSizer(pGrid);

    m_Tooltips[L"next_smartstyle"] =
        L"Jump to next element/attribute style that has a Lua modifier script (smart-style)";
    m_Tooltips[L"prev_smartstyle"] =
        L"Jump to previous element/attribute style that has a Lua modifier script (smart-style)";
    tApplyControlTooltipsByName(m_Controls, m_Tooltips);
    m_bUpdating = false;
}

// Looked up again on each call instead of being cached, so a new row or style set takes effect
// without telling this tab.
tcStyle* CStylesAdvanced::Current() const
{
    return m_pStyles ? m_pStyles->GetStyle(m_pStyles->m_nCurStyle) : nullptr;
}

void CStylesAdvanced::OnTextLuaModifier(wxCommandEvent& event)
{
    if (m_bUpdating)
        return;
    tcStyle* S = Current();
    if (!S)
        return;
    // Stored only: the exporters compile it again (the handle is cleared)
    // and run it through the document-trust gate.
    S->SetLuaModifier(event.GetString().wc_str());
    // Cleared before the announcement, so code reacting to it does not find a handle belonging to
    // the previous text.
    S->m_sCompiledHandle.clear();
    tStyleChanged(m_pDoc, S, true);
}

void CStylesAdvanced::StylesChanged()
{
    tcDebugInfo debug("StylesChanged");
    // The text box is null until Init has run, and an earlier refresh is simply ignored.
    if (!m_pTextLuaModifier)
        return;
    m_bUpdating = true;
    tcStyle* S = Current();
    m_pTextLuaModifier->Enable(S != nullptr);
    m_pTextLuaModifier->SetValue(S ? wxString(S->GetLuaModifier()) : wxString());
    if (wxWindow* p = m_Controls.GetControlByName(L"style_html"))
        p->SetLabel(S ? wxString(S->GetHTMLStyle()) : wxString());
    m_bUpdating = false;
}
