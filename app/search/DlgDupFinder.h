// The duplicate finder window: a modeless dialog whose one panel lists the
// duplicate groups of the last run, edits the finder options and reruns it.
#pragma once

#include "gui/vkUIControlMap.h"

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/panel.h>

#include <vector>

class CDupFinderController;
class CDupFinderPanel;
class tcNode;

// CDlgDupFinder is the dialog; its close box and its button only hide it.
class CDlgDupFinder : public wxDialog
{
public:
    CDlgDupFinder(wxWindow* pParent, CDupFinderController* pController);
    ~CDlgDupFinder() override;

    CDupFinderPanel* GetPanel() const { return m_pPanel; }

private:
    CDupFinderController* m_pController;
    CDupFinderPanel* m_pPanel = nullptr;
};

// CDupFinderListCtrl is the result list. It shows rows it keeps itself
// (a virtual list), so that tens of thousands of rows fill without one
// control item each; a row's entry is its item data.
class CDupFinderListCtrl : public wxListCtrl
{
public:
    struct tsRow
    {
        // Compared with the index before any use.
        tcNode* pEntry = nullptr;
        // Rows of odd-numbered groups.
        bool bGrey = false;
        // By column; missing cells are empty.
        std::vector<wxString> aCells;
    };

    explicit CDupFinderListCtrl(wxWindow* pParent);

    // Replaces all rows; the selection goes with the old ones.
    void SetRows(std::vector<tsRow> aRows);
    // The entry a row carries, or null for a row outside the list.
    tcNode* GetRowEntry(long nRow) const;

protected:
    wxString OnGetItemText(long nItem, long nColumn) const override;
    wxItemAttr* OnGetItemAttr(long nItem) const override;

private:
    std::vector<tsRow> m_aRows;
    mutable wxItemAttr m_Grey;
};

// CDupFinderPanel holds the list ("List"), "Re-apply" ("Apply"), the option
// rows and the help text.
class CDupFinderPanel : public wxPanel
{
public:
    CDupFinderPanel(wxWindow* pParent, CDupFinderController* pController);
    ~CDupFinderPanel() override;

    CDupFinderListCtrl* GetDuplicateListCtrl() const;
    void OnListItemSelected(wxListEvent& event);
    void OnCommandGeneric(wxCommandEvent& event);

    tcUIControlMap m_ControlMap;

private:
    CDupFinderController* m_pController;
};
