/*
 * Builds the option pages for three export formats and ties their controls to option records held
 * by pointer. A page's constructor calls CreatePage, which fills the controls from the record, and
 * from then on the event handlers write each change straight back into it. The records must
 * therefore outlive the pages. The RTF page also loads its switches from the stored settings and
 * saves them in OnOK, while the HTML and XML pages here leave the settings store to the properties
 * grid or do not use it. The RTF and XML check boxes are handled by index, which links control
 * identifiers, labels and record fields.
 */
#include "exporters/ExportOptionPanels.h"

#include "export/vkHTMLGenerator.h"
#include "export/vkRTFGenerator.h"
#include "foundation/vkFileDialogs.h"
#include "io/vkExportXML.h"
#include "foundation/vkLocalisation.h"
#include "settings/vkOptions.h"
#include "services/vkPropertiesPanel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace
{
wxString tPageLabel(const char* sKey) { return wxString(tLocText(sKey)); }

// Every item spans the page's width with a 2-pixel border; only the grid
// grows in height.
void tAddRow(wxSizer* pSizer, wxWindow* pWindow, int nProportion = 0)
{
    pSizer->Add(pWindow, nProportion, wxEXPAND | wxALL, 2);
}

void tAddLine(wxWindow* pParent, wxSizer* pSizer)
{
    tAddRow(pSizer, new wxStaticLine(pParent, wxID_ANY));
}

// Entry i of the keys, labels and defaults, field i in tRTFSwitch and the control
// ID_EXPORTRTF_HEADER + i all describe the same switch. A new or moved switch has to change in all
// of them, and the loops' count of 4 with it.
const char* const kRTFKeys[4] = {"RunningHeader", "Colors", "OpenFile", "SplitAlphabet"};
const char* const kRTFLabels[4] = {"EXPORTRTF_HEADER", "EXPORTRTF_COLOUR", "EXPORT_OPENFILE",
                                   "EXPORT_SPLIT_INTO_SECTIONS"};
const bool kRTFDefaults[4] = {true, false, true, false};

// Gives a pointer into the record, so callers can both read and write the field. The index is not
// checked here: it must be 0 to 3.
bool* tRTFSwitch(tsRTFOptions* p, int i)
{
    bool* ap[4] = {&p->bRunningHeader, &p->bColours, &p->bOpenFile, &p->bSplitAlphabet};
    return ap[i];
}

// In the same order as the fields in tXMLSwitch and the identifiers from ID_EXPORTXML_FIRST on.
const char* const kXMLLabels[5] = {"EXPORTXML_CROSSREFERENCES_AS_TEXT", "EXPORTXML_LIST_ATTRIBUTES_AS_TEXT",
                                   "EXPORTXML_XSLSTYLESHEET", "EXPORTXML_USE_HIDDEN_CHARACTERS_FOR_PCDATA",
                                   "EXPORTXML_EXPORT_EMPTY_ATTRIBUTES"};

// As for RTF, the index must already be in range, here 0 to 4.
bool* tXMLSwitch(tsXMLExportOptions* p, int i)
{
    bool* ap[5] = {&p->bCrossReferencesAsText, &p->bListAttributesAsText, &p->bXSLStylesheet,
                   &p->bUseHiddenCharactersForPCDATA, &p->bExportEmptyAttributes};
    return ap[i];
}
}

// ---- HTML ----

wxBEGIN_EVENT_TABLE(CHTMLOptions, CExportPanel)
    EVT_RADIOBOX(ID_EXPORTHTML_OUTPUTAS, CHTMLOptions::OnOutputAs)
    EVT_TEXT(ID_EXPORTHTML_TEMPLATEFILE, CHTMLOptions::OnTemplateText)
    EVT_BUTTON(ID_EXPORTHTML_BROWSE, CHTMLOptions::OnBrowse)
    EVT_CHECKBOX(ID_EXPORTHTML_USESTYLESHEETS, CHTMLOptions::OnUseStylesheets)
    EVT_CHECKBOX(ID_EXPORTHTML_OVERRIDEIMAGEPATH, CHTMLOptions::OnOverrideImagePath)
    EVT_TEXT(ID_EXPORTHTML_IMAGEPATH, CHTMLOptions::OnImagePathText)
wxEND_EVENT_TABLE()

CHTMLOptions::CHTMLOptions(wxWindow* pParent, tsHTMLOptions* pOptions) : CExportPanel(pParent), m_pOptions(pOptions)
{
    // Has to come before CreatePage, which selects the first radio button without looking at the
    // record.
    m_pOptions->nOutputMode = 0;
    CreatePage();
}

void CHTMLOptions::CreatePage()
{
    // Called from the constructor, where a virtual call reaches this class's version and not an
    // override in a derived class.
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    // The position of each choice is the value stored in nOutputMode: 0 for one file, 1 for a file
    // per alphabetic section, 2 for a file per entry.
    const wxString asChoices[3] = {tPageLabel("EXPORTHTML_ONELARGEFILE"),
                                   tPageLabel("EXPORTHTML_ONEFILEPERALPHABETICSECTION"),
                                   tPageLabel("EXPORTHTML_ONEFILEPERENTRY")};
    m_pOutputAs = new wxRadioBox(this, ID_EXPORTHTML_OUTPUTAS, tPageLabel("EXPORTHTML_OUTPUTAS"), wxDefaultPosition,
                                 wxDefaultSize, 3, asChoices, 1, wxRA_SPECIFY_COLS);
    // Selecting from code raises no radio box event, so OnOutputAs does not run and the record
    // keeps the 0 set in the constructor.
    m_pOutputAs->SetSelection(0);
    tAddRow(pSizer, m_pOutputAs);
    tAddRow(pSizer, new wxStaticText(this, wxID_ANY, tPageLabel("EXPORTHTML_TEMPLATEFILE")));
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    m_pTemplateFile = new wxTextCtrl(this, ID_EXPORTHTML_TEMPLATEFILE, wxString());
    m_pBrowse = new wxButton(this, ID_EXPORTHTML_BROWSE, tPageLabel("EXPORTHTML_BROWSE"));
    pRow->Add(m_pTemplateFile, 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    pRow->Add(m_pBrowse, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    pSizer->Add(pRow, 0, wxEXPAND | wxALL, 2);
    m_pUseStylesheets = new wxCheckBox(this, ID_EXPORTHTML_USESTYLESHEETS, tPageLabel("EXPORTHTML_USE_STYLESHEETS"));
    m_pUseStylesheets->SetValue(m_pOptions->bUseStyleSheets);
    tAddRow(pSizer, m_pUseStylesheets);
    tAddLine(this, pSizer);
    m_pOverrideImagePath =
        new wxCheckBox(this, ID_EXPORTHTML_OVERRIDEIMAGEPATH, tPageLabel("EXPORTHTML_OVERRIDE_IMAGE_PATH"));
    m_pOverrideImagePath->SetValue(m_pOptions->bOverrideImagePath);
    tAddRow(pSizer, m_pOverrideImagePath);
    tAddRow(pSizer, new wxStaticText(this, wxID_ANY, tPageLabel("EXPORTHTML_IMAGE_FILES_PATH_OVERRIDE")));
    m_pImagePath = new wxTextCtrl(this, ID_EXPORTHTML_IMAGEPATH, wxString());
    // The path can be typed only while the override is on; OnOverrideImagePath keeps this in step
    // afterwards.
    m_pImagePath->Enable(m_pOptions->bOverrideImagePath);
    tAddRow(pSizer, m_pImagePath);
    tAddLine(this, pSizer);
    m_pProperties = new CPropertiesPanel(this, tGetOptions(), L"/Exporters/HTML");
    tAddRow(pSizer, m_pProperties, 1);
    SetSizer(pSizer);
}

void CHTMLOptions::OnOutputAs(wxCommandEvent& event)
{
    // Keeps the mode within the three choices: a selection of -1, meaning none, would be stored as
    // 0.
    m_pOptions->nOutputMode = std::clamp(event.GetInt(), 0, 2);
}

void CHTMLOptions::OnTemplateText(wxCommandEvent& event) { m_pOptions->sTemplateFile = event.GetString(); }

void CHTMLOptions::OnBrowse(wxCommandEvent&)
{
    // The wildcard is made of pairs of a visible label and its patterns, separated by bars.
    const std::wstring sWildcard = tLocText("FILETYPE_HTML") + L" (*.html;*.htm)|*.html;*.htm|" +
                                   tLocText("FILETYPE_ALL") + L" (*.*)|*.*";
    const std::wstring sPath = tDlgFileOpen(sWildcard, std::wstring(), std::wstring(), std::wstring(), true);
    // Setting the value raises the field's text event, which stores it.
    if (!sPath.empty())
        m_pTemplateFile->SetValue(sPath);
}

void CHTMLOptions::OnUseStylesheets(wxCommandEvent& event) { m_pOptions->bUseStyleSheets = event.IsChecked(); }

void CHTMLOptions::OnOverrideImagePath(wxCommandEvent& event)
{
    // Switching the override off only disables the field. The typed path stays in the control and
    // in the record, so whoever reads the path has to check the flag too.
    m_pOptions->bOverrideImagePath = event.IsChecked();
    m_pImagePath->Enable(m_pOptions->bOverrideImagePath);
}

void CHTMLOptions::OnImagePathText(wxCommandEvent& event) { m_pOptions->sImagePathOverride = event.GetString(); }

// ---- RTF ----

wxBEGIN_EVENT_TABLE(CRTFOptions, CExportPanel)
    EVT_CHECKBOX(ID_EXPORTRTF_HEADER, CRTFOptions::OnCheck)
    EVT_CHECKBOX(ID_EXPORTRTF_COLOUR, CRTFOptions::OnCheck)
    EVT_CHECKBOX(ID_EXPORTRTF_OPENFILE, CRTFOptions::OnCheck)
    EVT_CHECKBOX(ID_EXPORTRTF_SPLIT, CRTFOptions::OnCheck)
wxEND_EVENT_TABLE()

CRTFOptions::CRTFOptions(wxWindow* pParent, tsRTFOptions* pOptions) : CExportPanel(pParent), m_pOptions(pOptions)
{
    CreatePage();
}

void CRTFOptions::CreatePage()
{
    // The stored settings replace whatever the record held. Without a settings object the defaults
    // apply: header and open file on, colours and splitting off.
    tcOptions* pSettings = tGetOptions();
    for (int i = 0; i < 4; ++i)
    {
        const wxString sKey(kRTFKeys[i]);
        *tRTFSwitch(m_pOptions, i) =
            pSettings ? pSettings->GetBool(L"/Exporters/RTF", sKey.ToStdWstring(), kRTFDefaults[i]) : kRTFDefaults[i];
    }
    // This one has no check box and OnOK does not write it, so it can only be changed in the
    // settings. It is false without a settings object.
    m_pOptions->bGroupConsecutiveParagraphBorders =
        pSettings && pSettings->GetBool(L"/Exporters/RTF", L"GroupConsecutiveParagraphBorders", false);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    for (int i = 0; i < 4; ++i)
    {
        // The identifiers are consecutive, which lets OnCheck turn them back into an index.
        m_apChecks[i] = new wxCheckBox(this, ID_EXPORTRTF_HEADER + i, tPageLabel(kRTFLabels[i]));
        m_apChecks[i]->SetValue(*tRTFSwitch(m_pOptions, i));
        tAddRow(pSizer, m_apChecks[i]);
    }
    m_pProperties = new CPropertiesPanel(this, pSettings, L"/Exporters/RichTextFormat");
    tAddLine(this, pSizer);
    tAddRow(pSizer, m_pProperties, 1);
    SetSizer(pSizer);
}

void CRTFOptions::OnCheck(wxCommandEvent& event)
{
    // The "open file" box, 9701, gives 9701 - 9699 = 2, which tRTFSwitch maps to bOpenFile.
    const int i = event.GetId() - ID_EXPORTRTF_HEADER;
    if (i >= 0 && i < 4)
        *tRTFSwitch(m_pOptions, i) = event.IsChecked();
}

void CRTFOptions::OnOK()
{
    // Writes from the record, which OnCheck has kept current, and not from the controls. Without a
    // settings object the choices still hold for this export but are not stored.
    tcOptions* pSettings = tGetOptions();
    if (!pSettings)
        return;
    for (int i = 0; i < 4; ++i)
        pSettings->SetBool(L"/Exporters/RTF", wxString(kRTFKeys[i]).ToStdWstring(), *tRTFSwitch(m_pOptions, i));
}

// ---- XML ----

wxBEGIN_EVENT_TABLE(CXMLOptions, CExportPanel)
    EVT_COMMAND_RANGE(ID_EXPORTXML_FIRST, ID_EXPORTXML_LAST, wxEVT_CHECKBOX, CXMLOptions::OnCheck)
wxEND_EVENT_TABLE()

CXMLOptions::CXMLOptions(wxWindow* pParent, tsXMLExportOptions* pOptions) : CExportPanel(pParent), m_pOptions(pOptions)
{
    CreatePage();
}

void CXMLOptions::CreatePage()
{
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    // Starts from the record's present values. Nothing is read from or written to the settings, so
    // this page does not carry choices over to a later export.
    for (int i = 0; i < 5; ++i)
    {
        m_apChecks[i] = new wxCheckBox(this, ID_EXPORTXML_FIRST + i, tPageLabel(kXMLLabels[i]));
        m_apChecks[i]->SetValue(*tXMLSwitch(m_pOptions, i));
        tAddRow(pSizer, m_apChecks[i]);
    }
    SetSizer(pSizer);
}

void CXMLOptions::OnCheck(wxCommandEvent& event)
{
    // Identifier 10502 gives 10502 - 10499 = 3, the switch bUseHiddenCharactersForPCDATA. The
    // range check guards the unchecked index in tXMLSwitch should the event table's range ever
    // grow beyond the five boxes.
    const int i = event.GetId() - ID_EXPORTXML_FIRST;
    if (i >= 0 && i < 5)
        *tXMLSwitch(m_pOptions, i) = event.IsChecked();
}
