// The CSV import dialog: separator and qualifier, the assignment of file
// columns to document fields, the import switches, the advanced options and
// a notes text. The last assignment is remembered in a defaults file.
#pragma once

#include "gui/vkUIControlMap.h"
#include "importers/ImportCSV.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <string>
#include <vector>

class CPropertiesPanel;
class CTextCtrl;
class tcDTD;
class tcDocument;
class tcElement;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxTimerEvent;

// Control identifiers of the dialog.
enum
{
    ID_IMPORTCSV_NOTES = 6499,
    ID_IMPORTCSV_SEPARATOR = 6500,
    ID_IMPORTCSV_QUALIFIER = 6501,
    ID_IMPORTCSV_SPLIT = 6502,
    ID_IMPORTCSV_APPLYTOALL = 6503,
    ID_IMPORTCSV_IGNOREFIRSTROW = 6504,
    ID_IMPORTCSV_ALWAYSCREATE = 6505,
    ID_IMPORTCSV_ALWAYSCREATECHILDREN = 6506,
    ID_IMPORTCSV_SKIPEMPTY = 6507,
    ID_IMPORTCSV_MARKINCOMPLETE = 6508,
    ID_IMPORTCSV_LEAVEMARKUP = 6509,
    ID_IMPORTCSV_SOURCELIST = 6510,
    ID_IMPORTCSV_ADD = 6511,
    ID_IMPORTCSV_REMOVE = 6512,
    ID_IMPORTCSV_FIELDSLIST = 6513,
    ID_IMPORTCSV_TIMER = 6514,
    ID_IMPORTCSV_CHILDREN_ON = 6515,
    ID_IMPORTCSV_CHILDREN_INHERIT = 6516,
    ID_IMPORTCSV_PREVIEW = 6517,
    ID_IMPORTCSV_SEPARATOR_NAME = 6518
};

// The separators the dialog offers by name, in the order of its choice
// control; the last choice, "Other", is whatever the field holds.
struct tsCSVNamedSeparator
{
    const wchar_t* sName;
    // As typed into the separator field.
    const wchar_t* sTyped;
};
extern const tsCSVNamedSeparator g_aCSVNamedSeparators[4];
// The number of lines of the file the dialog shows split.
constexpr size_t kCSVPreviewLines = 5;

// The name of the file that keeps the last column assignment.
extern const wchar_t* const IMPORTCSV_DEFAULTS_FILE;
// Where the next dialog reads the assignment: the program's folder when
// the file is there, else the user's data folder.
std::wstring tCSVDefaultsReadPath();
// Where OK writes it: the user's data folder.
std::wstring tCSVDefaultsWritePath();

// CDlgImportCSV is the modal dialog shown before a CSV import; the
// importer copies its settings after OK.
class CDlgImportCSV : public wxDialog
{
public:
    // sFile: the file to import, whose first lines the dialog shows as
    // they will be split (none when empty or unreadable).
    CDlgImportCSV(wxWindow* pParent, tcDocument* pDoc, const std::wstring& sFile = std::wstring());
    ~CDlgImportCSV() override;

    // Writes the defaults file; the importer calls it after OK.
    void OnOK();

    // Adds the field names of an element type and its descendants, depth
    // first, to the source names.
    void CSVBuildFieldsList(std::vector<tcElement*>& aPath, tcElement* pElement);
    // The first cell of an assigned row.
    std::wstring GetFieldListStringHelper(long nRow) const;
    void AssignField(long nSourceRow);
    void DoFieldRemove(long nRow);

    void OnFieldsSrc(wxListEvent& event);
    void OnFieldAdd(wxCommandEvent& event);
    void OnFieldRem(wxCommandEvent& event);
    void OnFields(wxListEvent& event);
    void OnListFieldsRightClick(wxListEvent& event);
    void OnCommand(wxCommandEvent& event);

    tcDocument* m_pDoc;
    tcDTD* m_pDTD;
    tsCSVImportSettings m_Settings;
    std::wstring m_sSeparator = L",";
    std::wstring m_sQualifier = L"\"";
    std::vector<std::wstring> m_aSourceNames;
    wxListCtrl* m_pSourceList = nullptr;
    wxListCtrl* m_pFieldsList = nullptr;
    // The first lines of the file as the current settings split them.
    wxListCtrl* m_pPreviewList = nullptr;
    wxChoice* m_pSeparatorName = nullptr;
    std::vector<std::wstring> m_asPreviewLines;
    CTextCtrl* m_pSeparatorCtrl = nullptr;
    CTextCtrl* m_pQualifierCtrl = nullptr;
    CTextCtrl* m_pNotesCtrl = nullptr;
    CPropertiesPanel* m_pPropertiesPanel = nullptr;
    // Enabled and disabled with the split switch.
    std::vector<wxWindow*> m_apSplitControls;
    bool m_bInitialising = true;
    tcUIControlMap m_ControlMap;

    // Shows the preview lines split with the current settings.
    void UpdatePreview();

private:
    void EnableSplitControls();
    void ReadPreviewLines(const std::wstring& sFile);
    void OnSeparatorName(wxCommandEvent& event);
    // Selects the name of the separator the field holds, or "Other".
    void ShowSeparatorName();
    void LoadDefaults();
    void OnCheck(wxCommandEvent& event);
    void OnText(wxCommandEvent& event);
    void OnRaise(wxTimerEvent& event);

    wxTimer m_Timer;
};
