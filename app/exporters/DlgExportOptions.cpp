/*
 * Asks for the export options and hands them back in an SExportOptions record. The constructor
 * copies the caller's record, lays the saved settings over it and builds the tabs; callers may
 * then add pages of their own with AddOptionsPage. OnCheck keeps the copy in step with the check
 * boxes. tRunExportOptionsDialog shows the dialog and, once accepted, saves the settings, lets the
 * added pages finish and only then overwrites the caller's record.
 */
#include "exporters/DlgExportOptions.h"

#include "commands/vkController.h"
#include "commands/vkInterfaceController.h"
#include "options/vkExportPanel.h"
#include "options/vkFieldList.h"
#include "foundation/vkAssert.h"
#include "foundation/vkPrompt.h"
#include "gui/vkUIControlMap.h"
#include "io/vkIORegistry.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "settings/vkOptions.h"
#include "services/vkBookPages.h"
#include "services/vkInterfaceCheckBox.h"
#include "services/vkNativeWidget.h"
#include "services/vkPropertiesPanel.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

namespace
{
// An empty display name leaves the bare title without a dangling dash.
std::wstring tTitle(const std::wstring& sDisplayName)
{
    std::wstring s = tLocText("EXPORT_TITLE");
    if (!sDisplayName.empty())
        s += L" - " + sDisplayName;
    return s;
}

// The settings of the data and format boxes, with the record field each
// one holds.
struct tsExportSetting
{
    const wchar_t* sPath;
    const wchar_t* sKey;
    // A pointer to member, so that one loop can load or save any of the fields through m_Options.
    bool SExportOptions::*pField;
};
// The order matters: the constructor loads the first two rows by hand and loops from index 2, so a
// new row placed before that would not be loaded by the loop. SaveSettings goes through all of
// them.
const tsExportSetting g_aSettings[] = {
    {L"/Exporters/DataOptions", L"UseFilters", &SExportOptions::bUseFilter},
    {L"/Exporters/DataOptions", L"IncludeIncomplete", &SExportOptions::bIncludeIncomplete},
    {L"/Exporters/FormatOptions", L"IncompleteMarker", &SExportOptions::bIncompleteMarker},
    {L"/Exporters/FormatOptions", L"Timestamps", &SExportOptions::bTimestamps},
    {L"/Exporters/FormatOptions", L"UserNames", &SExportOptions::bUsernames},
    {L"/Exporters/FormatOptions", L"Notes", &SExportOptions::bNotes},
};

// The record field of each check box of the general tab.
bool SExportOptions::*tFieldOfBox(int nID)
{
    switch (nID)
    {
    case ID_EXPORTOPTIONS_USEFILTERS:
        return &SExportOptions::bUseFilter;
    case ID_EXPORTOPTIONS_INCLUDEINCOMPLETE:
        return &SExportOptions::bIncludeIncomplete;
    case ID_EXPORTOPTIONS_SHOWINCOMPLETE:
        return &SExportOptions::bIncompleteMarker;
    case ID_EXPORTOPTIONS_TIMESTAMPS:
        return &SExportOptions::bTimestamps;
    case ID_EXPORTOPTIONS_USERNAMES:
        return &SExportOptions::bUsernames;
    case ID_EXPORTOPTIONS_NOTES:
        return &SExportOptions::bNotes;
    // An unknown ID yields null, which OnCheck takes as nothing to store.
    default:
        return nullptr;
    }
}
}

wxBEGIN_EVENT_TABLE(CDlgExportOptions, wxDialog)
    EVT_CHECKBOX(ID_EXPORTOPTIONS_USEFILTERS, CDlgExportOptions::OnCheck)
    EVT_CHECKBOX(ID_EXPORTOPTIONS_INCLUDEINCOMPLETE, CDlgExportOptions::OnCheck)
    EVT_CHECKBOX(ID_EXPORTOPTIONS_SHOWINCOMPLETE, CDlgExportOptions::OnCheck)
    EVT_CHECKBOX(ID_EXPORTOPTIONS_TIMESTAMPS, CDlgExportOptions::OnCheck)
    EVT_CHECKBOX(ID_EXPORTOPTIONS_USERNAMES, CDlgExportOptions::OnCheck)
    EVT_CHECKBOX(ID_EXPORTOPTIONS_NOTES, CDlgExportOptions::OnCheck)
wxEND_EVENT_TABLE()

CDlgExportOptions::CDlgExportOptions(SExportOptions* pExportOptions, tcDocument* pDoc, const _tGUID& ioType,
                                     wxWindow* pParent, const wxSize& size, const std::wstring& sDisplayName,
                                     const std::wstring& sNote)
    : wxDialog(pParent, wxID_ANY, tTitle(sDisplayName), wxDefaultPosition, size,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    if (!pExportOptions)
        tAssert("DlgExportOptions", __LINE__, "pExportOptions!=NULL");
    // The dialog works on this copy, so the caller's record is untouched if the user cancels. The
    // record is read here, so the caller must pass one.
    m_Options = *pExportOptions;

    tcOptions* pSettings = tGetOptions();
    // The two data options fall back to false, not to the caller's value: if UseFilters was never
    // saved, the box starts clear even when the record had bUseFilter set.
    m_Options.bUseFilter = pSettings->GetBool(L"/Exporters/DataOptions", L"UseFilters", false);
    m_Options.bIncludeIncomplete = pSettings->GetBool(L"/Exporters/DataOptions", L"IncludeIncomplete", false);
    // Switched off whatever the caller passed. No check box here brings it back.
    m_Options.bExpandTildes = false;
    for (size_t i = 2; i < sizeof(g_aSettings) / sizeof(g_aSettings[0]); ++i)
    {
        const tsExportSetting& s = g_aSettings[i];
        // Here the caller's value is the default: with bNotes true and no saved "Notes", it stays
        // true, while a saved value replaces it.
        m_Options.*s.pField = pSettings->GetBool(s.sPath, s.sKey, m_Options.*s.pField);
    }

    m_pNotebook = new wxNotebook(this, wxID_ANY);
    wxPanel* pGeneral = new wxPanel(m_pNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_pNotebook->AddPage(pGeneral, tLocText("EXPORT_TAB_GENERAL"), true);
    m_pFieldList = new CFieldList(pDoc, true, true, false, m_pNotebook, ID_EXPORTOPTIONS_FIELDLIST, false);
    m_pNotebook->AddPage(m_pFieldList, tLocText("GENERIC_FIELDS"), false);

    wxBoxSizer* pGeneralSizer = new wxBoxSizer(wxVERTICAL);
    // Adds a titled box to the general tab. Proportion 0 keeps a box at its natural height, and
    // the one box with 1, the advanced options, takes the height that is left.
    auto fBox = [&](const char* sKey, int nProportion) {
        wxStaticBoxSizer* pBox = new wxStaticBoxSizer(wxVERTICAL, pGeneral, tLocText(sKey));
        pGeneralSizer->Add(pBox, nProportion, wxEXPAND | wxALL, 4);
        return pBox;
    };
    // The check box is made a child of the static box itself, as wxWidgets advises for controls
    // inside a wxStaticBoxSizer.
    auto fCheck = [&](wxStaticBoxSizer* pBox, int nID, const std::wstring& sLabel, bool bValue) {
        wxCheckBox* p = new wxCheckBox(pBox->GetStaticBox(), nID, sLabel);
        p->SetValue(bValue);
        pBox->Add(p, 0, wxEXPAND | wxALL, 2);
        return p;
    };

    wxStaticBoxSizer* pData = fBox("EXPORT_DATA_OPTIONS", 0);
    m_pCheckUseFilters = fCheck(pData, ID_EXPORTOPTIONS_USEFILTERS, tLocText("GENERIC_USE_FILTERS"), m_Options.bUseFilter);
    m_pCheckIncludeIncomplete = fCheck(pData, ID_EXPORTOPTIONS_INCLUDEINCOMPLETE, tLocText("EXPORT_INCLUDE_INCOMPLETE"),
                                       m_Options.bIncludeIncomplete);
    // This box stands apart from the others: its value is a static member shared by all records,
    // not a field of m_Options. It has no fixed ID and no entry in the event table, so OnCheck and
    // SaveSettings pass it by.
    m_pCheckMasked = fCheck(pData, wxID_ANY, L"Preview/Export masked entries always, even if hidden by styleset mask",
                            SExportOptions::bShowMaskedEntries);
    // wxID_ANY made the toolkit assign an ID, so the real one has to be asked from the control.
    // The link binds the box to a named interface call.
    LinkIDToInterfaceCallCheckBox(&m_EvtHandler, g_pControllerInterface, m_pCheckMasked, m_pCheckMasked->GetId(),
                                  "TogglePreviewMaskedEntries", {});

    // Without a registry the type counts as unformatted. The format boxes are then greyed out but
    // keep their values, and SaveSettings still writes them.
    const bool bFormatted = g_pIORegistry && (g_pIORegistry->GetIOFlags(ioType) & IOFLAG_FORMATTED) != 0;
    wxStaticBoxSizer* pFormat = fBox("EXPORT_FORMAT_OPTIONS", 0);
    const struct
    {
        int nID;
        const char* sKey;
        bool bValue;
    } aFormat[] = {
        {ID_EXPORTOPTIONS_SHOWINCOMPLETE, "EXPORT_SHOW_INCOMPLETE", m_Options.bIncompleteMarker},
        {ID_EXPORTOPTIONS_TIMESTAMPS, "EXPORT_SHOW_TIMESTAMPS", m_Options.bTimestamps},
        {ID_EXPORTOPTIONS_USERNAMES, "FORMAT_SHOW_USERNAMES", m_Options.bUsernames},
        {ID_EXPORTOPTIONS_NOTES, "EXPORT_SHOW_NOTES", m_Options.bNotes},
    };
    for (const auto& f : aFormat)
    {
        wxCheckBox* p = fCheck(pFormat, f.nID, tLocText(f.sKey), f.bValue);
        p->Enable(bFormatted);
        m_apFormatChecks.push_back(p);
    }

    wxStaticBoxSizer* pAdvanced = fBox("GENERIC_ADVANCED", 1);
    // Works on the settings under this path directly and not on m_Options, which is why
    // SaveSettings reads OutputEntryID back from there.
    m_pAdvanced = new CPropertiesPanel(pAdvanced->GetStaticBox(), pSettings, L"/Exporters/Options");
    pAdvanced->Add(m_pAdvanced, 1, wxEXPAND | wxALL, 2);
    pGeneral->SetSizer(pGeneralSizer);

    wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pNotebook, 1, wxEXPAND);
    // m_pNote is created only if there is a text to show, so the layout has no gap without one.
    if (!sNote.empty())
    {
        m_pNote = new wxTextCtrl(this, wxID_ANY, sNote, wxDefaultPosition, wxSize(-1, 150),
                                 wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
        pSizer->Add(m_pNote, 0, wxEXPAND | wxALL, 1);
    }
    pSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 2);
    wxBoxSizer* pButtons = new wxBoxSizer(wxHORIZONTAL);
    m_pBtnOK = new wxButton(this, wxID_OK, tLocText("DIALOG_OK"));
    m_pBtnOK->SetDefault();
    m_pBtnCancel = new wxButton(this, wxID_CANCEL, tLocText("DIALOG_CANCEL"));
    pButtons->Add(m_pBtnOK, 0, wxALL, 2);
    pButtons->Add(m_pBtnCancel, 0, wxALL, 2);
    pSizer->Add(pButtons, 0, wxALIGN_CENTRE | wxALL, 2);
    SetSizer(pSizer);
    tKeepAtLeastSizerSize(this);
    Layout();
    tLayOutBookPages(m_pNotebook);

    Centre();
    // A dialog taller or wider than the screen must still show its title bar.
    const int nDisplay = wxDisplay::GetFromWindow(this);
    // If the dialog cannot be matched to a display, the first one is used.
    const wxRect area = wxDisplay(nDisplay == wxNOT_FOUND ? 0u : static_cast<unsigned>(nDisplay)).GetClientArea();
    wxPoint pos = GetPosition();
    // Centring gives a dialog larger than the screen a negative offset: 1200 high on 1080 gives y
    // = -60, which is raised to 0. The lower or right edge may then lie off screen.
    if (pos.x < area.x || pos.y < area.y)
        Move(std::max(pos.x, area.x), std::max(pos.y, area.y));
    // Until the window manager has told its frame sizes, the toolkit lays
    // the dialog out at its native placeholder size, which squeezes every
    // check box below its least width (on a loaded desktop the answer is
    // late enough for that layout to happen).
    tSizeNativeWindowBeforeFirstShow(this);
}

CDlgExportOptions::~CDlgExportOptions() = default;

void CDlgExportOptions::AddOptionsPage(CExportPanel* pPage, const std::wstring& sTitle)
{
    // A null page is ignored, so a caller need not test for an exporter without options of its
    // own.
    if (!pPage)
        return;
    // wxNotebook requires its pages to be its children, so the page must have been created with
    // m_pNotebook as parent. The notebook then destroys it, and m_apPages merely refers to it.
    m_pNotebook->AddPage(pPage, sTitle, false);
    m_apPages.push_back(pPage);
    // The page comes after the dialog was built: its least size counts
    // too, and it gets its first layout at the book's size rather than at
    // the few pixels of a new window.
    tKeepAtLeastSizerSize(this);
    Layout();
    tLayOutBookPages(m_pNotebook);
}

// Writes the six options of g_aSettings to the settings and completes m_Options, so it has to run
// before m_Options is copied out.
void CDlgExportOptions::SaveSettings()
{
    tcOptions* pSettings = tGetOptions();
    for (const tsExportSetting& s : g_aSettings)
    {
        const wchar_t* sValue = m_Options.*s.pField ? L"true" : L"false";
        // A setting that exists gets just a new value. One that is not there yet is created with
        // its type, so that it is stored as a boolean.
        if (pSettings->FindPropertyIndex(s.sPath, s.sKey) >= 0)
            pSettings->SetString(s.sPath, s.sKey, sValue);
        else
            pSettings->SetProperty(tTYPE_BOOL, s.sPath, s.sKey, sValue);
    }
    // This option has no row in g_aSettings. It is fetched as late as this to pick up the value in
    // force when the dialog is accepted.
    m_Options.bOutputEntryID = pSettings->GetBool(L"/Exporters/Options", L"OutputEntryID", false);
}

void CDlgExportOptions::OnCheck(wxCommandEvent& event)
{
    bool SExportOptions::*pField = tFieldOfBox(event.GetId());
    if (pField)
        m_Options.*pField = event.IsChecked();
}

bool tRunExportOptionsDialog(CDlgExportOptions& dlg, SExportOptions& record)
{
    // Without user interaction the dialog is never shown and counts as accepted, so the options
    // loaded by the constructor are used. Otherwise anything but OK leaves the record as it was
    // and skips saving.
    if (!tAppNoUserInteraction() && dlg.ShowModal() != wxID_OK)
        return false;
    dlg.SaveSettings();
    // The added pages are told in the order in which they were added, after the general settings
    // are saved and before the record is filled.
    for (CExportPanel* pPage : dlg.m_apPages)
        pPage->OnOK();
    // This assignment replaces the whole record, so the field list's exclusions must be filled in
    // after it, or they would be overwritten.
    record = dlg.m_Options;
    if (dlg.m_pFieldList)
        FillInExcludesFromFieldListUI(dlg.m_pFieldList->m_aItems, record.apExclude, &record.bIncludeTextNodes,
                                      &record.apExcludeElem, nullptr);
    return true;
}
