// The localisation editor: the interface keys with their English texts and
// the translations of the catalogue being edited, filtered, sorted, tried
// out in the running program and saved as a ".lang" file.
#pragma once

#include "foundation/vkDebug.h"
#include "foundation/vkLocalisation.h"

#include <wx/dialog.h>

#include <string>
#include <vector>

class CTextCtrl;
class wxCloseEvent;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;

// A text as one list cell: each tab as "\t", then each newline as "\n".
std::wstring tEscapeForOneLine(const std::wstring& sText);

// CDlgLocalise is the modeless catalogue editor. Its catalogue is its own,
// apart from the program's g_LocEngine.
class CDlgLocalise : public wxDialog
{
public:
    // bNew: a new, unnamed catalogue; else the program's current one. A
    // negative x or y centres the dialog.
    CDlgLocalise(wxWindow* pParent, bool bNew, int x, int y, int nWidth, int nHeight);
    ~CDlgLocalise() override;

    // Writes the catalogue; false only when a save dialog was cancelled.
    bool Save();
    bool SaveAs();
    void UpdateTitle();
    // Where Save writes m_sFileName: a bare name goes into the user's
    // catalogue folder; empty without such a folder.
    static std::wstring SavePath(const std::wstring& sFileName);

    void OnListItemSelected(wxListEvent& event);
    void OnListColClick(wxListEvent& event);
    void OnTranslationText(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnFilterText(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);

    tcLocalisationEngine m_Catalog;
    // Empty for a new catalogue, else a bare catalogue name or a full path.
    std::wstring m_sFileName;
    bool m_bDirty = false;
    bool m_bUpdating = false;
    int m_nSelectedRow = -1;
    int m_nSelected = -1;

    // A virtual list: row n shows record m_aRows[n], so that a filter
    // keystroke over thousands of records rebuilds only this index.
    wxListCtrl* m_pList = nullptr;
    std::vector<size_t> m_aRows;
    CTextCtrl* m_pFilter = nullptr;
    CTextCtrl* m_pTranslation = nullptr;
    CTextCtrl* m_pOriginal = nullptr;

    // The text of a cell: the key, or the escaped English or translation.
    std::wstring GetCellText(long nRow, long nColumn) const;

private:
    // Shows the rows of m_aRows.
    void ShowRows();
    // The width of a column that shows the text whole.
    int CellWidth(const wxString& sText) const;
    // Finds the selected record's row again after the rows were rebuilt or
    // reordered; a record no longer shown is no longer selected.
    void RestoreSelection();

    tcDebugContext m_DebugContext{L"DlgLocalise"};

    wxDECLARE_EVENT_TABLE();
};
