// The windows that edit the letters of a table sort's passes: the dialog,
// its panel and the prompt for a letter with its entries.
#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>

#include <vector>

class tcSortTable;
class wxButton;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;

// CTextEntryDialog asks for any number of labelled texts; after OK the
// entered values are in m_asText.
class CTextEntryDialog : public wxDialog
{
public:
    CTextEntryDialog(wxWindow* pParent, const wxString& sMessage, const wxString& sCaption,
                     const std::vector<wxString>& asLabel, const std::vector<wxString>& asText);

    std::vector<wxString> m_asLabel;
    std::vector<wxString> m_asText;
    std::vector<wxTextCtrl*> m_apText;

private:
    void OnOK(wxCommandEvent& event);
    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CTextEntryDialog);
    wxDECLARE_EVENT_TABLE();
    CTextEntryDialog() = default;
};

// CSortTableConfig lists the passes of a sort and the letters of the
// selected pass, with buttons to add, edit, delete and move letters.
class CSortTableConfig : public wxPanel
{
public:
    explicit CSortTableConfig(wxWindow* pParent);
    ~CSortTableConfig() override;
    void Init(tcSortTable* pSort);

    void OnListTables(wxListEvent& event);
    void OnListCharacters(wxListEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnDel(wxCommandEvent& event);
    void OnMoveUp(wxCommandEvent& event);
    void OnMoveDn(wxCommandEvent& event);
    void UpdateListCharacters();
    void UpdateButtonStates();

    tcSortTable* m_pSort = nullptr;
    int m_nSelectedTable = -1;
    int m_nSelectedLetter = -1;
    wxListCtrl* m_pListTables = nullptr;
    wxListCtrl* m_pListCharacters = nullptr;
    wxButton* m_pAdd = nullptr;
    wxButton* m_pEdit = nullptr;
    wxButton* m_pDel = nullptr;
    wxButton* m_pMoveUp = nullptr;
    wxButton* m_pMoveDn = nullptr;

private:
    void SetLetterRow(long nRow, bool bInsert);
    void SelectLetterRow(long nRow);
    wxDECLARE_EVENT_TABLE();
};

// CDlgConfigureSortTable holds the panel with OK and Cancel.
class CDlgConfigureSortTable : public wxDialog
{
public:
    CDlgConfigureSortTable(wxWindow* pParent, tcSortTable* pSort, const wxSize& size);
    ~CDlgConfigureSortTable() override;
    CSortTableConfig* GetPanel() const { return m_pPanel; }

    tcSortTable* m_pSort;

private:
    CSortTableConfig* m_pPanel = nullptr;
};

// Window identifiers of the panel and the prompt's first text field.
enum
{
    ID_SORTTABLE_TABLES = 10099,
    ID_SORTTABLE_CHARACTERS = 10101,
    ID_SORTTABLE_ADD = 10102,
    ID_SORTTABLE_EDIT = 10103,
    ID_SORTTABLE_DELETE = 10104,
    ID_SORTTABLE_MOVEUP = 10105,
    ID_SORTTABLE_MOVEDN = 10106,
    ID_TEXTENTRY_FIRST = 10299,
};
