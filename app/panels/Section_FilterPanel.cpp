/*
 * Shows the filter conditions of a section as two parallel check lists, one to include and one to
 * subtract, with mode boxes and command buttons beside them. The selection lives in the shared
 * tsSpecialFilters model: ticks and mode changes are written there, and UpdateFilterControls
 * copies the model back to the controls. List rows are tied to the section's conditions by index
 * alone, so both lists must be rebuilt whenever those conditions change. Applying, tagging and
 * jumping are passed on to the section. Init has to run after construction, since it creates the
 * controls; two helpers for condition trees come first.
 */
#include "panels/Section_FilterPanel.h"
#include "panels/vkSpecialFilters.h"

#include "model/vkFilter.h"
#include "filters/vkTreeItem.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "settings/vkAppProperties.h"
#include "scripting/vkInterfaces.h"
#include "services/vkSectionFace.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/filename.h>
#include <wx/radiobox.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <algorithm>

// ---- condition-tree helpers ----

class tcTreeItemData : public wxTreeItemData
{
public:
    // The tree control deletes this data object along with its tree item, but the tcTreeItem it
    // points to is not deleted here and must outlive it.
    explicit tcTreeItemData(tcTreeItem* pItem) : m_pItem(pItem)
    {
        if (!m_pItem)
            tAssert(__FILE__, __LINE__, "m_pItem!=NULL");
    }
    tcTreeItem* m_pItem;
};

namespace
{
// Expands an item and then its whole subtree, depth first. A category with the lowest bit of
// m_uValue set is left as it is, yet its children are still visited, so they are already expanded
// when the user opens it.
void ConditionTreeExpandFrom(wxTreeCtrl* pTree, const wxTreeItemId& id)
{
    if (!id.IsOk())
        return;
    if (pTree->ItemHasChildren(id))
    {
        // The static_cast relies on every item's data in this tree being a tcTreeItemData; an item
        // without data is treated as an ordinary, expandable one.
        const tcTreeItemData* pData = static_cast<const tcTreeItemData*>(pTree->GetItemData(id));
        tcTreeItem_Category* pCategory =
            pData && pData->m_pItem && pData->m_pItem->GetItemType() == TREEITEM_CATEGORY
                ? static_cast<tcTreeItem_Category*>(pData->m_pItem)
                : nullptr;
        if (!(pCategory && (pCategory->m_uValue & 1u)))
            pTree->Expand(id);
    }
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = pTree->GetFirstChild(id, cookie); child.IsOk(); child = pTree->GetNextChild(id, cookie))
        ConditionTreeExpandFrom(pTree, child);
}

// Searches depth first, parent before children, and returns the first item whose data points to
// pItem. An invalid wxTreeItemId means not found.
wxTreeItemId ConditionTreeFindFrom(wxTreeCtrl* pTree, const wxTreeItemId& id, tcTreeItem* pItem)
{
    if (!id.IsOk())
        return wxTreeItemId();
    const tcTreeItemData* pData = static_cast<const tcTreeItemData*>(pTree->GetItemData(id));
    if (pData && pData->m_pItem == pItem)
        return id;
    // The cookie holds the position of this one iteration, so each level of the recursion needs
    // its own.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = pTree->GetFirstChild(id, cookie); child.IsOk(); child = pTree->GetNextChild(id, cookie))
    {
        wxTreeItemId found = ConditionTreeFindFrom(pTree, child, pItem);
        if (found.IsOk())
            return found;
    }
    return wxTreeItemId();
}
} // namespace

void tExpandConditionTree(wxTreeCtrl* pTree)
{
    if (pTree)
        ConditionTreeExpandFrom(pTree, pTree->GetRootItem());
}

wxTreeItemId FindTreeNodeByItemData(wxTreeCtrl* pTree, tcTreeItem* pItem)
{
    return pTree ? ConditionTreeFindFrom(pTree, pTree->GetRootItem(), pItem) : wxTreeItemId();
}

// ---- CFilter ----

wxBEGIN_EVENT_TABLE(CFilter, wxScrolledWindow)
    EVT_SIZE(CFilter::OnSize)
    EVT_RADIOBOX(ID_FILTER_INCLUDEMODE, CFilter::OnIncludeMode)
    EVT_RADIOBOX(ID_FILTER_SUBTRACTMODE, CFilter::OnSubtractMode)
    EVT_BUTTON(ID_FILTER_APPLY, CFilter::OnApply)
    EVT_BUTTON(ID_FILTER_UNAPPLY, CFilter::OnUnapply)
    EVT_BUTTON(ID_FILTER_RESET, CFilter::OnReset)
    EVT_BUTTON(ID_FILTER_ADVANCED, CFilter::OnCommand)
    EVT_BUTTON(ID_FILTER_QUICKFILTER, CFilter::OnCommand)
    EVT_BUTTON(ID_FILTER_GOTO, CFilter::OnCommand)
    EVT_BUTTON(ID_FILTER_TAG, CFilter::OnCommand)
    EVT_BUTTON(ID_FILTER_UNTAG, CFilter::OnCommand)
    EVT_CHECKBOX(ID_FILTER_AUTOCHECK, CFilter::OnCommand)
    EVT_MENU_RANGE(ID_FILTER_QUICK_FIRST, ID_FILTER_QUICK_LAST, CFilter::OnCommand)
    EVT_MENU_RANGE(ID_FILTER_QUICKSET_FIRST, ID_FILTER_QUICKSET_LAST, CFilter::OnCommand)
    EVT_CHECKLISTBOX(ID_FILTER_FIELDS_I, CFilter::OnFieldsI)
    EVT_CHECKLISTBOX(ID_FILTER_FIELDS_E, CFilter::OnFieldsE)
    EVT_MENU_RANGE(ID_FILTER_ACTION_FIRST, ID_FILTER_ACTION_LAST, CFilter::OnFilterAction)
    EVT_MENU_RANGE(ID_FILTER_MOREFILTERS_FIRST, ID_FILTER_MOREFILTERS_LAST, CFilter::OnMoreFilters)
    EVT_MENU_RANGE(ID_FILTER_INSTALL_LUA, ID_FILTER_FILTERCOMMAND_LAST, CFilter::OnFilterCommand)
wxEND_EVENT_TABLE()

CFilter::CFilter(tiSectionFace* pSection, tsSpecialFilters* pModel, wxWindow* pParent, int nID, const wxPoint& position,
                 const wxSize& size, long nStyle)
    : wxScrolledWindow(pParent, nID, position, size, nStyle | wxHSCROLL | wxVSCROLL, wxPanelNameStr),
      m_pFilterToolModel(pModel), m_pSection(pSection)
{
    // Without a scroll rate the window would not scroll, whatever virtual size LayoutControls
    // sets; one step is 8 pixels.
    SetScrollRate(8, 8);
    tcDebugInfo trace("CFilter");
    // A null model is reported but not refused, which is why the methods that use the model test
    // it again.
    tSoftAssert(m_pFilterToolModel != nullptr, __FILE__, __LINE__, "m_pFilterToolModel!=NULL");
}

CFilter::~CFilter()
{
    tcDebugInfo trace("~CFilter");
    // The maps hold plain pointers. The controls are child windows, and wxWidgets destroys them
    // with their parent, so they must not be deleted here.
    m_mapControls.clear();
    m_mapToolTips.clear();
}

void CFilter::Init()
{
    tcLogIndentHelper trace("CFilter::Init");
    // The order of the labels is the meaning of the mode numbers 0 to 3 that the model stores: 0
    // is the default, 1 any, 2 all, 3 all on the same node. The tooltips below follow the same
    // order.
    const wxString asInclude[] = {tLocText("FILTER_ALL_ENTRIES"), tLocText("FILTER_ANY_OF"),
                                  tLocText("FILTER_ALL_OF"), L"All on same node"};
    const wxString asSubtract[] = {tLocText("FILTER_NO_ENTRIES"), tLocText("FILTER_ANY_OF"),
                                   tLocText("FILTER_ALL_OF"), L"All on same node"};
    m_pIncludeMode = new wxRadioBox(this, ID_FILTER_INCLUDEMODE, tLocText("FILTER_INCLUDE"), wxDefaultPosition,
                                    wxDefaultSize, 4, asInclude, 1, wxRA_SPECIFY_COLS);
    m_pSubtractMode = new wxRadioBox(this, ID_FILTER_SUBTRACTMODE, tLocText("FILTER_SUBTRACT"), wxDefaultPosition,
                                     wxDefaultSize, 4, asSubtract, 1, wxRA_SPECIFY_COLS);
    static const wchar_t* const asIncludeTips[] = {
        L"Automatically match all entries by default (tick one or more conditions below to find/show entries that "
        L"match those conditions)",
        L"Match ENTRY if ANY of the ticked conditions below are present anywhere within the entry",
        L"Match ENTRY if ALL of the ticked conditions below are present anywhere within the entry",
        L"Match ENTRY if ALL of the ticked conditions below are present ON A SPECIFIC INDIVIDUAL ELEMENT "
        L"simultaneously (i.e. find ELEMENTS that match ALL of the ticked conditions below) [Node intersection]"};
    static const wchar_t* const asSubtractTips[] = {
        L"Hide no entries by default (tick one or more conditions below if you want to exclude entries that match "
        L"those conditions)",
        L"Hide entries that contain ANY of the ticked conditions below (i.e. show entries that contain NONE of the "
        L"ticked conditions below)",
        L"Hide entries that contain ALL of the ticked conditions below (i.e. show entries that do NOT contain ALL "
        L"of the ticked conditions below)",
        L"Hide entries in which we match any ELEMENTS for which ALL of the ticked conditions below are present on "
        L"that element [Node intersection]"};
    for (unsigned i = 0; i < 4; ++i)
    {
        m_pIncludeMode->SetItemToolTip(i, asIncludeTips[i]);
        m_pSubtractMode->SetItemToolTip(i, asSubtractTips[i]);
    }
    m_pIncludeMode->SetSelection(0);
    m_pSubtractMode->SetSelection(0);

    m_pFilterFieldsI = new wxCheckListBox(this, ID_FILTER_FIELDS_I);
    m_pFilterFieldsE = new wxCheckListBox(this, ID_FILTER_FIELDS_E);

    // Registers each button twice: by name in m_ControlMap for the tooltips, and by ID in
    // m_mapControls for images, layout and enabling.
    auto button = [&](int nID, const wxString& sLabel, const wchar_t* sName, bool bEnabled) {
        wxButton* p = new wxButton(this, nID, sLabel);
        p->Enable(bEnabled);
        m_ControlMap.AddControl(p, sName);
        m_mapControls[nID] = p;
        return p;
    };
    // Most buttons start disabled and are enabled by the first UpdateFilterControls that finds a
    // model.
    m_pApply = button(ID_FILTER_APPLY, tLocText("FILTER_APPLY"), L"apply", false);
    m_pUnapply = button(ID_FILTER_UNAPPLY, tLocText("FILTER_UNAPPLY"), L"unapply", false);
    m_pReset = button(ID_FILTER_RESET, tLocText("FILTER_RESET"), L"reset", true);
    button(ID_FILTER_ADVANCED, L"Advanced", L"advanced", false);
    wxCheckBox* pAutoCheck = new wxCheckBox(this, ID_FILTER_AUTOCHECK, L"Auto-check");
    pAutoCheck->SetValue(m_pSection && m_pSection->GetRealtimeFilterCheck());
    m_ControlMap.AddControl(pAutoCheck, L"autocheck");
    // The check box skips the lambda because it is no button, so it has to be entered in both maps
    // by hand; LayoutControls finds it by its ID.
    m_mapControls[ID_FILTER_AUTOCHECK] = pAutoCheck;
    button(ID_FILTER_QUICKFILTER, L"Quick-filter >>", L"quickfilter", true);
    m_pGoto = button(ID_FILTER_GOTO, L"Go to next", L"goto", false);
    m_pTag = button(ID_FILTER_TAG, L"Tag matches", L"tag", false);
    m_pUntag = button(ID_FILTER_UNTAG, L"Untag matches", L"untag", false);

    // The keys must equal the names given to m_ControlMap above, as the two are matched by name.
    m_mapToolTips = {
        {L"apply", L"Apply the selected conditions as a filter"},
        {L"unapply", L"Unapply the currently selected filter, if any (but doesn't clear selected conditions)"},
        {L"reset", L"Clear the currently selected conditions (but doesn't unapply currently applied filter, if any)"},
        {L"advanced", L"Apply an 'action' to all elements/nodes that match the currently selected conditions "
                      L"(whether applied as filter or not)"},
        {L"autocheck", L"If ticked, the currently selected filter conditions will be applied as a 'real-time error "
                       L"check' in the Preview Area for the selected entry"},
        {L"quickfilter", L"Some convenient 'instant filters'"},
        {L"goto", L"Jump to the next entry or element matching the currently selected conditions (whether applied "
                  L"as filter or not)"},
        {L"tag", L"Tag all entries that match the currently selected conditions (whether applied as filter or not)"},
        {L"untag",
         L"Untag all entries that match the currently selected conditions (whether applied as filter or not)"},
    };
    tApplyButtonImages(tPathCombineW(g_sDataPath.ToStdWstring(), L"Images/Menu/"),
                       std::map<int, std::wstring>{{ID_FILTER_APPLY, L"Filter.png"},
                                                   {ID_FILTER_UNAPPLY, L"Unapply.png"},
                                                   {ID_FILTER_RESET, L"Reset.png"},
                                                   {ID_FILTER_ADVANCED, L"Caution.png"},
                                                   {ID_FILTER_GOTO, L"FindNext.png"},
                                                   {ID_FILTER_TAG, L"Tag.png"},
                                                   {ID_FILTER_UNTAG, L"ClearTags.png"}},
                       m_mapControls);
    tApplyControlTooltipsByName(m_ControlMap, m_mapToolTips);
    // Layout comes last because it measures best sizes, which button images can change, and
    // because size events that came before the buttons existed were ignored.
    const wxSize size = GetClientSize();
    LayoutControls(size.x, size.y);
}

// Empties the two lists only. The conditions chosen in the model stay, so UpdateFilterControls can
// tick them again after a rebuild.
void CFilter::FiltersCleared()
{
    if (m_pFilterFieldsI)
        m_pFilterFieldsI->Clear();
    if (m_pFilterFieldsE)
        m_pFilterFieldsE->Clear();
}

// Adds the label to both lists, since the same index must mean the same condition in each.
void CFilter::AppendConditionLabel(const std::wstring& sLabel)
{
    if (m_pFilterFieldsI)
        m_pFilterFieldsI->Append(sLabel);
    if (m_pFilterFieldsE)
        m_pFilterFieldsE->Append(sLabel);
}

void CFilter::RebuildFilterListBegin()
{
    if (m_pFilterFieldsI)
        m_pFilterFieldsI->Freeze();
    if (m_pFilterFieldsE)
        m_pFilterFieldsE->Freeze();
}

void CFilter::RebuildFilterListEnd()
{
    // Thaw without a matching Freeze is an error in wxWidgets, so a list that is not frozen is
    // left alone.
    if (m_pFilterFieldsI && m_pFilterFieldsI->IsFrozen())
        m_pFilterFieldsI->Thaw();
    if (m_pFilterFieldsE && m_pFilterFieldsE->IsFrozen())
        m_pFilterFieldsE->Thaw();
}

// Refills both lists from the section's conditions. The new rows come up unticked;
// UpdateFilterControls has to follow to show the model's selection.
void CFilter::RebuildFilterConditionsListUI()
{
    FiltersCleared();
    RebuildFilterListBegin();
    if (m_pSection && m_pFilterFieldsI && m_pFilterFieldsE)
    {
        // One Append of all labels per list: appending one by one redraws
        // the list's size each time.
        wxArrayString as;
        as.reserve(m_pSection->GetFilterConditions().size());
        // Each condition gets one row, even one without a filter, whose text is just its indent;
        // skipping it would shift all later indexes. Depth is shown by four blanks a level, so
        // depth 2 gives eight, and a negative depth gives none.
        for (const tsFilterCondition& c : m_pSection->GetFilterConditions())
            as.push_back(wxString(std::wstring(static_cast<size_t>(4 * std::max(0, c.nDepth)), L' ') +
                                  (c.pFilter ? c.pFilter->GetFilterString() : std::wstring())));
        m_pFilterFieldsI->Append(as);
        m_pFilterFieldsE->Append(as);
    }
    RebuildFilterListEnd();
}

// Puts the number of chosen conditions in front of each mode box title, and on request sends both
// numbers to the frame's status bar. The numbers come from the model, not from the ticks.
void CFilter::UpdateSelectedFilterInfo(bool bReportStatus)
{
    if (!m_pFilterToolModel)
        return;
    const std::wstring sInclude = tLocText("FILTER_INCLUDE");
    const std::wstring sSubtract = tLocText("FILTER_SUBTRACT");
    const int nInclude = static_cast<int>(m_pFilterToolModel->apInclude.size());
    const int nSubtract = static_cast<int>(m_pFilterToolModel->apSubtract.size());
    auto label = [](int n, const std::wstring& s) {
        // With n = 3 the title starts with "[3] "; with 0 it is the plain text.
        return n > 0 ? wxString::Format(L"[%d] ", n) + wxString(s) : wxString(s);
    };
    if (m_pIncludeMode)
        m_pIncludeMode->SetLabel(label(nInclude, sInclude));
    if (m_pSubtractMode)
        m_pSubtractMode->SetLabel(label(nSubtract, sSubtract));
    if (!bReportStatus)
        return;
    const wxString sStatus = wxString::Format(L"%s %d condition(s) selected, %s %d condition(s) selected",
                                              sInclude.c_str(), nInclude, sSubtract.c_str(), nSubtract);
    tcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {sStatus.ToStdWstring()});
}

// Brings the controls in line with the model, for use after the model or the lists have changed.
// It writes nothing back to the model.
void CFilter::UpdateFilterControls(bool bReportStatus)
{
    if (!m_pFilterToolModel)
        return;
    UpdateSelectedFilterInfo(bReportStatus);
    // While this counter is above zero OnTick returns at once, so a tick set here cannot be taken
    // for one by the user. It must be lowered again on every way out of the block.
    ++m_nUpdating;
    if (m_pFilterFieldsI && m_pFilterFieldsE)
    {
        // The loop below uses the count of the first list to index both.
        if (m_pFilterFieldsI->GetCount() != m_pFilterFieldsE->GetCount())
            tAssert(__FILE__, __LINE__, "m_pFilterFieldsI->GetCount() == m_pFilterFieldsE->GetCount()");
        const std::vector<tsFilterCondition>* pConditions = m_pSection ? &m_pSection->GetFilterConditions() : nullptr;
        // Sets make the lookup quick for every row, where searching the vectors would go through
        // the selection again each time.
        const std::set<tcFilter*> setInclude(m_pFilterToolModel->apInclude.begin(),
                                              m_pFilterToolModel->apInclude.end());
        const std::set<tcFilter*> setSubtract(m_pFilterToolModel->apSubtract.begin(),
                                               m_pFilterToolModel->apSubtract.end());
        const unsigned n = m_pFilterFieldsI->GetCount();
        for (unsigned i = 0; i < n; ++i)
        {
            // A row beyond the section's conditions, or one without a filter, gets null here and
            // ends up unticked in both lists.
            tcFilter* pFilter = pConditions && i < pConditions->size() ? (*pConditions)[i].pFilter : nullptr;
            const bool bInclude = pFilter && setInclude.count(pFilter);
            const bool bSubtract = pFilter && setSubtract.count(pFilter);
            // Only rows that differ are touched, which spares needless redrawing.
            if (m_pFilterFieldsI->IsChecked(i) != bInclude)
                m_pFilterFieldsI->Check(i, bInclude);
            if (m_pFilterFieldsE->IsChecked(i) != bSubtract)
                m_pFilterFieldsE->Check(i, bSubtract);
        }
    }
    --m_nUpdating;
    // A mode outside 0 to 3 has no button in the box, so the box then keeps its selection.
    if (m_pIncludeMode && m_pFilterToolModel->nIncludeMode >= 0 && m_pFilterToolModel->nIncludeMode < 4)
        m_pIncludeMode->SetSelection(m_pFilterToolModel->nIncludeMode);
    if (m_pSubtractMode && m_pFilterToolModel->nSubtractMode >= 0 && m_pFilterToolModel->nSubtractMode < 4)
        m_pSubtractMode->SetSelection(m_pFilterToolModel->nSubtractMode);
    for (int nID : {ID_FILTER_APPLY, ID_FILTER_ADVANCED, ID_FILTER_GOTO, ID_FILTER_TAG, ID_FILTER_UNTAG,
                    ID_FILTER_RESET})
    {
        auto it = m_mapControls.find(nID);
        if (it != m_mapControls.end() && it->second)
            it->second->Enable(true);
    }
    // Unapply depends on a filter being in force, not on the selection, so it is the one button
    // here that can be disabled again.
    if (m_pUnapply)
        m_pUnapply->Enable(m_pSection && m_pSection->GetSectionFilter() != nullptr);
}

void CFilter::SelectFilterConditionI(std::vector<tcFilter*>& aList, tcFilter* pFilter, bool bTicked)
{
    // Rows without a filter arrive here as null; the check ends the call before null can enter the
    // list.
    if (tSoftAssert(pFilter != nullptr, __FILE__, __LINE__, "pFilter!=NULL"))
        return;
    SelectFilterCondition(aList, pFilter, bTicked);
}

void CFilter::SelectFilterConditionE(std::vector<tcFilter*>& aList, tcFilter* pFilter, bool bTicked)
{
    if (tSoftAssert(pFilter != nullptr, __FILE__, __LINE__, "pFilter!=NULL"))
        return;
    SelectFilterCondition(aList, pFilter, bTicked);
}

// ---- handlers ----

void CFilter::OnSize(wxSizeEvent& event)
{
    const wxSize size = GetClientSize();
    LayoutControls(size.x, size.y);
    // Skip lets the base class handle the size event as well.
    event.Skip();
}

// Places the controls in three columns: the include list, the subtract list, and the buttons at
// the right edge, each list below its mode box. The buttons share the largest best width and
// height found among them, so translated labels fit.
void CFilter::LayoutControls(int W, int H)
{
    // Size events can arrive before Init has created the controls.
    if (!m_pApply)
        return;
    std::vector<wxWindow*> aColumn;
    auto control = [&](int nID) -> wxWindow* {
        auto it = m_mapControls.find(nID);
        return it != m_mapControls.end() ? it->second : nullptr;
    };
    wxWindow* pAdvanced = control(ID_FILTER_ADVANCED);
    wxWindow* pQuick = control(ID_FILTER_QUICKFILTER);
    wxWindow* pAutoCheck = control(ID_FILTER_AUTOCHECK);
    int bw = 0;
    int bh = 0;
    for (wxWindow* p : {static_cast<wxWindow*>(m_pApply), static_cast<wxWindow*>(m_pUnapply),
                        static_cast<wxWindow*>(m_pReset), pAdvanced, pQuick, static_cast<wxWindow*>(m_pGoto),
                        static_cast<wxWindow*>(m_pTag), static_cast<wxWindow*>(m_pUntag)})
    {
        if (!p)
            continue;
        const wxSize best = p->GetBestSize();
        bw = std::max(bw, best.x);
        bh = std::max(bh, best.y);
    }
    int rh = 0;
    int rw = 0;
    for (wxWindow* p : {static_cast<wxWindow*>(m_pIncludeMode), static_cast<wxWindow*>(m_pSubtractMode)})
        if (p)
        {
            rh = std::max(rh, p->GetBestSize().y);
            rw = std::max(rw, p->GetBestSize().x);
        }
    // A pane smaller than the controls need scrolls instead of squeezing
    // them below the least size GTK can draw them in: the two mode boxes
    // side by side beside the buttons, the condition lists with room for
    // their scroll bars, the buttons of both columns without overlapping.
    W = std::max(W, 2 * rw + bw);
    // With rw 150, bw 100, rh 90 and bh 30, W is at least 400 and H at least 300, the larger of
    // 210 and 300. At H 300 Reset ends at 90, Advanced takes 97 to 127, and Auto-check starts at
    // 150, so nothing overlaps.
    H = std::max({H, rh + 4 * bh, 10 * bh});
    SetVirtualSize(W, H);
    int nLeft = 0;
    int nTop = 0;
    // Child windows are placed relative to the visible area, so the scroll offset must be added:
    // scrolled down by 40 pixels, nTop is -40. Without it a resize while scrolled would misplace
    // them all.
    CalcScrolledPosition(0, 0, &nLeft, &nTop);
    const int x = W - bw;
    auto move = [&](wxWindow* p, int px, int py, int pw, int ph) { p->SetSize(nLeft + px, nTop + py, pw, ph); };
    auto place = [&](wxWindow* p, int y) {
        if (!p)
            return;
        // A check box never gets less than its box and label: GTK cannot
        // lay it out in less.
        const int w = dynamic_cast<wxCheckBox*>(p) ? std::max(bw, p->GetBestSize().x) : bw;
        // A control wider than the column grows to the left, keeping its right edge in line, and
        // stops at the left border.
        move(p, std::max(0, W - w), y, w, bh);
    };
    place(m_pApply, 0);
    place(m_pUnapply, bh);
    place(m_pReset, 2 * bh);
    place(pAdvanced, 3 * H / 8 - bh / 2);
    place(pAutoCheck, H - 5 * bh);
    place(pQuick, H - 4 * bh);
    place(m_pGoto, H - 3 * bh);
    place(m_pTag, H - 2 * bh);
    place(m_pUntag, H - bh);

    // The second column gets x - half rather than half, so an odd width loses no pixel: x 301
    // gives 150 and 151.
    const int half = x / 2;
    if (m_pIncludeMode)
        move(m_pIncludeMode, 0, 0, half, rh);
    if (m_pSubtractMode)
        move(m_pSubtractMode, half, 0, x - half, rh);
    // The check lists take the space if they exist; otherwise the trees do.
    wxWindow* pLeft = m_pFilterFieldsI ? static_cast<wxWindow*>(m_pFilterFieldsI) : m_pFilterTreeI;
    wxWindow* pRight = m_pFilterFieldsE ? static_cast<wxWindow*>(m_pFilterFieldsE) : m_pFilterTreeE;
    const int nFieldsHeight = H - rh;
    if (pLeft)
        move(pLeft, 0, rh, half, nFieldsHeight);
    if (pRight)
        move(pRight, half, rh, x - half, nFieldsHeight);
}

void CFilter::OnIncludeMode(wxCommandEvent& event)
{
    // Only the model changes here; the filter in force stays until it is applied again.
    if (m_pFilterToolModel)
        m_pFilterToolModel->nIncludeMode = event.GetSelection();
}

void CFilter::OnSubtractMode(wxCommandEvent& event)
{
    if (m_pFilterToolModel)
        m_pFilterToolModel->nSubtractMode = event.GetSelection();
}

void CFilter::OnApply(wxCommandEvent&)
{
    vkLog(L"OnApply");
    if (!m_pSection)
        return;
    tcStopWatch sw;
    sw.Reset();
    sw.Resume();
    m_pSection->ApplyFilter();
    vkLog(L"FILTER:ApplyFilter: Took %d ms", static_cast<int>(sw.GetTime()));
}

void CFilter::OnUnapply(wxCommandEvent&)
{
    vkLog(L"OnUnapply");
    if (!m_pSection)
        return;
    // The button should be disabled when no filter is in force, so getting here without one is
    // reported and ends the call.
    if (tSoftAssert(m_pSection->GetSectionFilter() != nullptr, __FILE__, __LINE__, "m_pSection->GetCurrentFilter()"))
        return;
    // The busy cursor lasts until this object goes out of scope, after the filter has been
    // removed.
    wxBusyCursor busy;
    m_pSection->UnapplyFilter();
}

// Clears the selection and switches the real-time check off, but leaves a filter that is in force
// applied.
void CFilter::OnReset(wxCommandEvent&)
{
    vkLog(L"OnReset");
    tcDebugInfo dbg("DoResetFilter");
    // The model must be cleared first, as UpdateFilterControls takes the ticks, modes and counts
    // from it.
    if (m_pFilterToolModel)
        m_pFilterToolModel->Clear();
    UpdateFilterControls();
    if (m_pSection)
        m_pSection->SetRealtimeFilterCheck(false, false);
}

// Serves the buttons, the check box and the quick-filter menus. Menu IDs are turned into indexes
// by subtracting the first ID of their range, so the first item gives 0; the order of IDs must
// follow the order the section expects.
void CFilter::OnCommand(wxCommandEvent& event)
{
    tcDebugInfo dbg("OnCommand");
    const int nID = event.GetId();
    if (!m_pSection)
        return;
    if (nID == ID_FILTER_ADVANCED)
        ShowAdvancedMenu();
    else if (nID == ID_FILTER_QUICKFILTER)
        ShowQuickFiltersMenu();
    else if (nID >= ID_FILTER_QUICK_FIRST && nID <= ID_FILTER_QUICK_LAST)
        m_pSection->DoQuickFilter(static_cast<unsigned>(nID - ID_FILTER_QUICK_FIRST));
    else if (nID >= ID_FILTER_QUICKSET_FIRST && nID <= ID_FILTER_QUICKSET_LAST)
        m_pSection->DoQuickFilter_SearchQuickset(static_cast<unsigned>(nID - ID_FILTER_QUICKSET_FIRST));
    else if (nID == ID_FILTER_AUTOCHECK)
        m_pSection->SetRealtimeFilterCheck(event.IsChecked(), true);
    else if (nID == ID_FILTER_GOTO)
        m_pSection->Filter_Goto();
    else if (nID == ID_FILTER_TAG)
        m_pSection->Filter_Tag();
    else if (nID == ID_FILTER_UNTAG)
        m_pSection->Filter_Untag();
}

// Carries one tick from a list to the model. The list has already changed the tick when the event
// arrives, so IsChecked gives the new state.
void CFilter::OnTick(wxCommandEvent& event, bool bInclude)
{
    tcDebugInfo dbg(bInclude ? "OnFieldsI" : "OnFieldsE");
    if (m_nUpdating > 0 || !m_pFilterToolModel || !m_pSection)
        return;
    wxCheckListBox* pList = bInclude ? m_pFilterFieldsI : m_pFilterFieldsE;
    const int n = event.GetInt();
    if (!pList || n < 0 || static_cast<unsigned>(n) >= pList->GetCount())
        return;
    const std::vector<tsFilterCondition>& a = m_pSection->GetFilterConditions();
    // The row number is also the index of the condition, which holds as long as the lists were
    // filled from the present conditions.
    tcFilter* pFilter = static_cast<size_t>(n) < a.size() ? a[static_cast<size_t>(n)].pFilter : nullptr;
    const bool bTicked = pList->IsChecked(static_cast<unsigned>(n));
    std::vector<tcFilter*>& aList = bInclude ? m_pFilterToolModel->apInclude : m_pFilterToolModel->apSubtract;
    if (bInclude)
        SelectFilterConditionI(aList, pFilter, bTicked);
    else
        SelectFilterConditionE(aList, pFilter, bTicked);
    // A reference, so that the assignment below changes the model itself.
    int32_t& nMode = bInclude ? m_pFilterToolModel->nIncludeMode : m_pFilterToolModel->nSubtractMode;
    // Mode 0 is the default that uses no conditions, so the first tick moves it to 1, any of. A
    // mode of 2 or 3 is kept, and unticking the last condition does not bring 0 back.
    if (!aList.empty() && nMode == 0)
    {
        nMode = 1;
        wxRadioBox* pRadio = bInclude ? m_pIncludeMode : m_pSubtractMode;
        // The radio box has to be set too, since changing the model does not move it.
        if (pRadio)
            pRadio->SetSelection(1);
    }
    UpdateSelectedFilterInfo();
}

void CFilter::OnFieldsI(wxCommandEvent& event) { OnTick(event, true); }
void CFilter::OnFieldsE(wxCommandEvent& event) { OnTick(event, false); }

void CFilter::OnFilterAction(wxCommandEvent& event)
{
    const int nIndex = event.GetId() - ID_FILTER_ACTION_FIRST;
    vkLog(L"FILTER:OnFilterAction:%d", nIndex);
    if (m_pSection && nIndex >= 0)
        m_pSection->Do_Filter_Action(static_cast<unsigned>(nIndex));
}

void CFilter::OnMoreFilters(wxCommandEvent& event)
{
    const int nIndex = event.GetId() - ID_FILTER_MOREFILTERS_FIRST;
    vkLog(L"FILTER:OnMoreFilters:%d", nIndex);
    // The plugin list is looked up at the time of the click, so an index past its present end is
    // ignored.
    if (m_pSection && nIndex >= 0 && static_cast<size_t>(nIndex) < tGetSpecialFilterPlugins().size())
        m_pSection->CallSpecialFilterPlugin(static_cast<unsigned>(nIndex));
}

// Installs a Lua file chosen by the user: copies it into the plugin folder for its kind and has
// the section recreate its filter. The event range is wider than the two IDs handled here; the
// others are only logged.
void CFilter::OnFilterCommand(wxCommandEvent& event)
{
    tcDebugInfo dbg("OnFilterCommand");
    vkLog(L"OnFilterCommand");
    const int nID = event.GetId();
    vkLog(L"FILTER:OnFilterCommand:%d", nID - ID_FILTER_INSTALL_LUA);
    if (nID != ID_FILTER_INSTALL_LUA && nID != ID_FILTER_INSTALL_LUA_ELEMENT)
        return;
    const std::wstring sFile = tDlgFileOpen(L"Lua files (*.lua)|*.lua", L"", L"", L"", true);
    // An empty name means there is no file to install, as when the dialog is cancelled.
    if (sFile.empty())
        return;
    const std::wstring sDocuments = tGetUserDocumentsFolder();
    if (sDocuments.empty() || !tFolderExists(sDocuments))
        return;
    const std::wstring sAppName = tApp() ? tApp()->GetAppName() : std::wstring();
    wxFileName folder = wxFileName::DirName(sDocuments);
    // Without an application name the Plugins folder lies directly in the documents folder. With
    // the name App, a filter x.lua goes to App/Plugins/Filters below it, and an element query to
    // App/Plugins/ElementQueries.
    if (!sAppName.empty())
        folder.AppendDir(sAppName);
    folder.AppendDir(L"Plugins");
    folder.AppendDir(nID == ID_FILTER_INSTALL_LUA ? L"Filters" : L"ElementQueries");
    const std::wstring sFolder = folder.GetPath().ToStdWstring();
    // The folders may not exist before the first install, so they are made before copying.
    if (!tEnsureFolderTreeExists(sFolder))
        return;
    // The copy keeps the name and extension of the chosen file; only the folder differs.
    const std::wstring sTarget =
        wxFileName(sFolder, wxFileName(sFile).GetFullName()).GetFullPath().ToStdWstring();
    if (!tCopyFile(sFile, sTarget))
    {
        vkLogVisibleWarning(L"Sorry, failed to copy file [%s] into folder [%s]", sFile.c_str(), sFolder.c_str());
        return;
    }
    // Reached only after a successful copy, so a failed install leaves the present filter setup
    // alone.
    if (m_pSection)
        m_pSection->RecreateFilter();
}
