// The filter panel (F5 page of a section window): the include and subtract
// lists of the section's conditions, their two modes and the filter
// commands. The panel is a view over the section's tsSpecialFilters and
// condition list; it owns only its controls.
#pragma once

#include "gui/vkUIControlMap.h"

#include <wx/scrolwin.h>

#include <map>
#include <string>
#include <vector>

class tiSectionFace;
class tcFilter;
class tcTreeItem;
class wxButton;
class wxCheckListBox;
class wxCommandEvent;
class wxRadioBox;
class wxSizeEvent;
class wxTreeCtrl;
class wxTreeItemId;
struct tsSpecialFilters;

// Control and menu ids of the filter panel.
enum : int
{
    ID_FILTER_INCLUDEMODE = 11940,
    ID_FILTER_SUBTRACTMODE = 11941,
    ID_FILTER_APPLY = 11942,
    ID_FILTER_UNAPPLY = 11943,
    ID_FILTER_RESET = 11944,
    ID_FILTER_ADVANCED = 11945,
    ID_FILTER_ACTION_FIRST = 11946,
    ID_FILTER_ACTION_LAST = 12096,
    ID_FILTER_MOREFILTERS_FIRST = 12097,
    ID_FILTER_MOREFILTERS_LAST = 12147,
    ID_FILTER_QUICKFILTER = 12148,
    ID_FILTER_INSTALL_LUA = 12149,
    ID_FILTER_INSTALL_LUA_ELEMENT = 12150,
    ID_FILTER_FILTERCOMMAND_LAST = 12159,
    ID_FILTER_QUICK_FIRST = 12160,
    ID_FILTER_QUICK_LAST = 12180,
    ID_FILTER_QUICKSET_FIRST = 12182,
    ID_FILTER_QUICKSET_LAST = 12282,
    ID_FILTER_AUTOCHECK = 12283,
    ID_FILTER_GOTO = 12284,
    ID_FILTER_TAG = 12285,
    ID_FILTER_UNTAG = 12286,
    ID_FILTER_FIELDS_I = 12287,
    ID_FILTER_FIELDS_E = 12288
};

// The item data of a condition-tree item: a non-owning pointer to its
// catalogue item, which must not be null.
class tcTreeItemData;
// Expands every item with children, depth first, except categories with
// bit 0 of their number set (their children are still visited).
void tExpandConditionTree(wxTreeCtrl* pTree);
// The item whose data points at pItem, depth first; invalid when none.
wxTreeItemId FindTreeNodeByItemData(wxTreeCtrl* pTree, tcTreeItem* pItem);

class CFilter : public wxScrolledWindow
{
public:
    CFilter(tiSectionFace* pSection, tsSpecialFilters* pModel, wxWindow* pParent, int nID, const wxPoint& position,
            const wxSize& size, long nStyle);
    ~CFilter() override;

    void Init();
    void FiltersCleared();
    void AppendConditionLabel(const std::wstring& sLabel);
    void RebuildFilterListBegin();
    void RebuildFilterListEnd();
    void RebuildFilterConditionsListUI();
    // Without bReportStatus the frame's status text is left alone (the
    // section's own rebuild reports there).
    void UpdateSelectedFilterInfo(bool bReportStatus = true);
    void UpdateFilterControls(bool bReportStatus = true);
    void SelectFilterConditionI(std::vector<tcFilter*>& aList, tcFilter* pFilter, bool bTicked);
    void SelectFilterConditionE(std::vector<tcFilter*>& aList, tcFilter* pFilter, bool bTicked);

    // Handlers.
    void OnSize(wxSizeEvent& event);
    void OnIncludeMode(wxCommandEvent& event);
    void OnSubtractMode(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnUnapply(wxCommandEvent& event);
    void OnReset(wxCommandEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnFieldsI(wxCommandEvent& event);
    void OnFieldsE(wxCommandEvent& event);
    void OnFilterAction(wxCommandEvent& event);
    void OnMoreFilters(wxCommandEvent& event);
    void OnFilterCommand(wxCommandEvent& event);
    // The Quick-filter and Advanced pop-up menus (vkQuickFilters.cpp): the
    // builders fill a menu, the Show functions pop it up.
    void BuildQuickFiltersMenu(class wxMenu& menu);
    void BuildAdvancedMenu(class wxMenu& menu);
    void ShowQuickFiltersMenu();
    void ShowAdvancedMenu();
    // Places the controls in a client area of that size, or in a scrolled
    // area of their least size where that is larger.
    void LayoutControls(int nWidth, int nHeight);

    tsSpecialFilters* m_pFilterToolModel = nullptr;
    tcUIControlMap m_ControlMap;
    std::map<std::wstring, std::wstring> m_mapToolTips;
    tiSectionFace* m_pSection = nullptr;
    int m_nUpdating = 0;
    wxRadioBox* m_pIncludeMode = nullptr;
    wxRadioBox* m_pSubtractMode = nullptr;
    wxButton* m_pApply = nullptr;
    wxButton* m_pUnapply = nullptr;
    wxButton* m_pReset = nullptr;
    std::map<int, wxWindow*> m_mapControls;
    wxButton* m_pGoto = nullptr;
    wxButton* m_pTag = nullptr;
    wxButton* m_pUntag = nullptr;
    wxCheckListBox* m_pFilterFieldsI = nullptr;
    wxCheckListBox* m_pFilterFieldsE = nullptr;
    // Used in place of the check lists when those do not exist.
    wxTreeCtrl* m_pFilterTreeI = nullptr;
    wxTreeCtrl* m_pFilterTreeE = nullptr;

private:
    void OnTick(wxCommandEvent& event, bool bInclude);
    wxDECLARE_EVENT_TABLE();
};
