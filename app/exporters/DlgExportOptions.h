// The export options dialog shown before a whole document is exported:
// which entries go out, what extra information is printed, which fields
// are left out, the exporter's own option pages and the export settings.
#pragma once

#include "foundation/vkDebug.h"
#include "foundation/vkGUID.h"
#include "io/vkExportOptions.h"
#include "services/vkCommandDescMenus.h"

#include <wx/dialog.h>

#include <string>
#include <vector>

class CExportPanel;
class CFieldList;
class CPropertiesPanel;
class tcDocument;
class wxButton;
class wxCheckBox;
class wxNotebook;
class wxTextCtrl;

// Window identifiers of the dialog.
enum
{
    ID_EXPORTOPTIONS_USEFILTERS = 6599,
    ID_EXPORTOPTIONS_INCLUDEINCOMPLETE = 6600,
    ID_EXPORTOPTIONS_SHOWINCOMPLETE = 6601,
    ID_EXPORTOPTIONS_TIMESTAMPS = 6602,
    ID_EXPORTOPTIONS_USERNAMES = 6603,
    ID_EXPORTOPTIONS_NOTES = 6604,
    ID_EXPORTOPTIONS_FIELDLIST = 6605
};

// CDlgExportOptions edits a working copy of the caller's export options;
// the caller's record is untouched until the caller copies m_Options back
// (tRunExportOptionsDialog does that after OK). Only the masked-entries box
// and the advanced settings panel act at once.
class CDlgExportOptions : public wxDialog
{
public:
    // The record must be given (a null one ends the process). The working
    // copy takes the stored data and format settings, and never expands
    // tildes. The format boxes are disabled unless the export type is a
    // formatted one (IO flag 0x200). An empty note gives no note box.
    CDlgExportOptions(SExportOptions* pExportOptions, tcDocument* pDoc, const _tGUID& ioType, wxWindow* pParent,
                      const wxSize& size, const std::wstring& sDisplayName, const std::wstring& sNote);
    ~CDlgExportOptions() override;

    // Adds an exporter's page, created as a child of m_pNotebook, as the last
    // tab, not selected.
    void AddOptionsPage(CExportPanel* pPage, const std::wstring& sTitle = std::wstring());
    // Writes the six data and format settings from the working copy as
    // "true" or "false", then reads /Exporters/Options OutputEntryID into it.
    void SaveSettings();

    void OnCheck(wxCommandEvent& event);

    SExportOptions m_Options;
    wxCheckBox* m_pCheckUseFilters = nullptr;
    wxCheckBox* m_pCheckIncludeIncomplete = nullptr;
    // Carries the masked-entries box's link to the controller.
    tcEvtHandlerTest m_EvtHandler;
    wxNotebook* m_pNotebook = nullptr;
    CFieldList* m_pFieldList = nullptr;
    // Incomplete marker, time stamps, user names, notes.
    std::vector<wxCheckBox*> m_apFormatChecks;
    wxButton* m_pBtnOK = nullptr;
    wxButton* m_pBtnCancel = nullptr;
    wxCheckBox* m_pCheckMasked = nullptr;
    CPropertiesPanel* m_pAdvanced = nullptr;
    // Null without a note.
    wxTextCtrl* m_pNote = nullptr;
    // The exporter pages in the order they were added.
    std::vector<CExportPanel*> m_apPages;

private:
    tcDebugContext m_DebugContext{L"DlgExportOptions"};

    wxDECLARE_EVENT_TABLE();
};

// The export's use of the dialog: shows it (not without a user), and after
// OK, or at once without a user, stores the settings, calls every page's
// OnOK in page order, copies the working copy into the record and the field
// list's ticks into its exclusions. False, with the record untouched, when
// the dialog was not accepted.
bool tRunExportOptionsDialog(CDlgExportOptions& dlg, SExportOptions& record);
