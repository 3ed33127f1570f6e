// The filter panel's Quick-filter and Advanced menus and the section's
// quick filters: each builds one filter, adds it to the section's
// conditions and applies it alone.
#include "panels/vkQuickFilters.h"

#include "corpus/CorpusManager.h"
#include "filters/vkFilterElement.h"
#include "filters/vkFilterLogical.h"
#include "filters/vkFilterNode.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkSearchShortcut.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "options/vkFieldList.h"
#include "options/vkOptions.h"
#include "panels/Section_Filter.h"
#include "panels/Section_FilterPanel.h"
#include "panels/Section_Search.h"
#include "panels/vkNodeListActions.h"
#include "panels/vkSpecialFilters.h"
#include "section/Section.h"
#include "section/vkSnapshotStore.h"
#include "services/vkMenuItems.h"
#include "services/vkUsageLog.h"
#include "users/vkPrivileges.h"

#include <wx/menu.h>

namespace
{
// "Not incomplete" owns its operand, so that the condition list (which
// owns the outer filter) frees both.
class tcFilterNotOwningQF : public tcFilterNot
{
public:
    explicit tcFilterNotOwningQF(tcFilter* pFilter) : tcFilterNot(pFilter), m_pOwned(pFilter) {}
    ~tcFilterNotOwningQF() override { delete m_pOwned; }

private:
    tcFilter* m_pOwned;
};

tcFilter* MakeIncompleteFilterQF(tcDocument* pDoc)
{
    tcAttribute* pAttr = FindIncompleteAttributeHelper(pDoc);
    if (!pAttr)
        return nullptr;
    tcFilterAttribute* p = new tcFilterAttribute();
    p->m_pElement = pAttr->GetOwnerElement();
    p->m_pAttribute = pAttr;
    return p;
}

void UsageLogQF(const char* sLine)
{
    if (tcImprovementProgram* p = tGetUsageLog())
        p->Log(sLine);
}

void AddAndApplyQF(CSection* p, tcFilter* pFilter)
{
    p->AddTemporaryUserFilter(pFilter);
    p->ApplySpecialFilter(pFilter);
}

bool IsLanguageSectionQF(CSection* p)
{
    return p->m_pLanguage && p->GetSectionNode() && p->GetSectionNode()->GetClassType() == NODE_SECTION;
}

void QuickFilterByFlagsQF(CSection* p, const char* sName, unsigned nMask)
{
    tcDebugInfo dbg(sName);
    vkLog(L"%S", sName);
    if (!IsLanguageSectionQF(p))
        return;
    tcFilterEntrySet* pFilter = new tcFilterEntrySet();
    for (tcNode* pNode : p->m_pLanguage->GetChildren())
        if (pNode && pNode->IsKindOfClass(NODE_ENTRY) && (static_cast<tcEntry*>(pNode)->GetEditFlags() & nMask))
            pFilter->m_setEntries.insert(pNode);
    AddAndApplyQF(p, pFilter);
}
} // namespace

std::wstring tQuickFilterDiffText(const std::wstring& sText, bool bStripPunctuation)
{
    std::wstring s;
    s.reserve(sText.size());
    for (size_t i = 0; i < sText.size(); ++i)
    {
        if (sText[i] == L'\r')
        {
            s += L'\n';
            if (i + 1 < sText.size() && sText[i + 1] == L'\n')
                ++i;
            continue;
        }
        s += sText[i];
    }
    if (!bStripPunctuation)
        return s;
    std::wstring t;
    t.reserve(s.size());
    for (wchar_t c : s)
        if (c != L'.' && c != L',' && c != L':' && c != L';' && c != L'\u2248')
            t += c;
    std::wstring u;
    u.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i)
    {
        u += t[i];
        if (t[i] == L' ' && i + 1 < t.size() && t[i + 1] == L' ')
            ++i;
    }
    return u;
}

bool tDiffStripPunctuation()
{
    tcOptions* p = tGetOptions();
    if (!p)
        return false;
    p->AddProperty(tTYPE_BOOL, L"/Snapshots", L"DiffStripPunctation", L"OFF",
                   L"Strip common punctuation characters for purposes of showing differences");
    return p->GetBool(L"/Snapshots", L"DiffStripPunctation", false);
}

// ---- the panel's menus ----

void CFilter::ShowQuickFiltersMenu()
{
    tcDebugInfo dbg("ShowQuickFiltersMenu");
    vkLog(L"ShowQuickFiltersMenu");
    if (g_App.GetNoUserInteraction() || !m_pSection)
        return;
    wxMenu menu;
    BuildQuickFiltersMenu(menu);
    PopupMenu(&menu);
}

void CFilter::BuildQuickFiltersMenu(wxMenu& menu)
{
    if (!m_pSection)
        return;
    AppendMenuItem(&menu, ID_FILTER_QUICK_FIRST + 4, std::wstring(L"Filter visualization (beta)"),
                   std::wstring(L"Filter visualization (beta)"));
    menu.AppendSeparator();
    if (FindIncompleteAttributeHelper(m_pSection->GetDocument()))
    {
        AppendMenuItem(&menu, ID_FILTER_QUICK_FIRST + 0, std::wstring(L"'Incomplete' entries"),
                       std::wstring(L"Show entries marked 'incomplete'"));
        AppendMenuItem(&menu, ID_FILTER_QUICK_FIRST + 1, std::wstring(L"'Completed' entries'"),
                       std::wstring(L"Show entries not marked 'incomplete'"));
    }
    AppendMenuItem(&menu, ID_FILTER_QUICK_FIRST + 3, std::wstring(L"Current entry"),
                   std::wstring(L"Create a quick-filter from the currently selected entry, if any"));
    AppendMenuItem(&menu, ID_FILTER_QUICK_FIRST + 2, std::wstring(L"Hide all entries"),
                   std::wstring(L"Hide all entries"));
    menu.AppendSeparator();
    wxMenu* pQuicksets = new wxMenu();
    FillInSearchQuicksetsMenu(pQuicksets, ID_FILTER_QUICKSET_FIRST);
    menu.Append(ID_FILTER_QUICKSET_FIRST - 1, L"Search quick-sets", pQuicksets, L"");
    menu.AppendSeparator();
    AppendMenuItem(&menu, wxID_CANCEL, std::wstring(L"Cancel"), std::wstring());
}

void CFilter::ShowAdvancedMenu()
{
    tcDebugInfo dbg("ShowAdvancedMenu");
    vkLog(L"ShowAdvancedMenu");
    if (!m_pSection)
        return;
    wxMenu menu;
    BuildAdvancedMenu(menu);
    if (!g_App.GetNoUserInteraction())
        PopupMenu(&menu);
}

void CFilter::BuildAdvancedMenu(wxMenu& menu)
{
    if (!m_pSection)
        return;
    const std::vector<tsFilterAction>& aActions = tGetFilterActions();
    const std::vector<tsSpecialFilterPlugin>& aPlugins = tGetSpecialFilterPlugins();
    wxMenu* pActions = new wxMenu();
    for (size_t i = 0; i < aActions.size() && i < 300; ++i)
    {
        AppendMenuItem(pActions, ID_FILTER_ACTION_FIRST + static_cast<int>(i), std::wstring(aActions[i].sName),
                       std::wstring());
        const bool bEnabled =
            aActions[i].nPrivilege == 0 || tUserHasPrivilege(aActions[i].nPrivilege, m_pSection->GetDocument());
        pActions->Enable(ID_FILTER_ACTION_FIRST + static_cast<int>(i), bEnabled);
    }
    menu.Append(wxID_ANY, L"Filter element actions [Advanced]", pActions, L"");
    wxMenu* pMore = new wxMenu();
    for (size_t i = 0; i < aPlugins.size(); ++i)
        AppendMenuItem(pMore, ID_FILTER_MOREFILTERS_FIRST + static_cast<int>(i), std::wstring(aPlugins[i].sName),
                       std::wstring());
    menu.Append(wxID_ANY, L"More filters", pMore, L"");
    menu.AppendSeparator();
    AppendMenuItem(&menu, ID_FILTER_INSTALL_LUA, std::wstring(L"Install Lua filter file..."), std::wstring());
    AppendMenuItem(&menu, ID_FILTER_INSTALL_LUA_ELEMENT, std::wstring(L"Install Lua element query file..."),
                   std::wstring());
    menu.AppendSeparator();
    AppendMenuItem(&menu, wxID_CANCEL, std::wstring(L"Cancel"), std::wstring());
}

// ---- the section's quick filters ----

void CSection::DoQuickFilter(unsigned nKind)
{
    tcDebugInfo dbg("DoQuickFilter");
    UsageLogQF("func,DoQuickFilter");
    vkLog(L"FILTER:");
    vkLog(L"QuickFilter(%d)", static_cast<int>(nKind));
    tcFilter* pFilter = nullptr;
    switch (nKind)
    {
    case 0:
        pFilter = MakeIncompleteFilterQF(m_pDoc);
        break;
    case 1:
        if (tcFilter* pInner = MakeIncompleteFilterQF(m_pDoc))
            pFilter = new tcFilterNotOwningQF(pInner);
        break;
    case 2:
        pFilter = new tcFilterNeverMatch();
        break;
    case 3:
        if (m_pSelectedEntry)
        {
            tcFilterEntrySetID* p = new tcFilterEntrySetID();
            p->m_setIDs.insert(m_pSelectedEntry->GetID());
            pFilter = p;
        }
        break;
    case 4:
        DoFilterGraph();
        return;
    default:
        break;
    }
    if (!pFilter)
        return;
    UnapplyFilter();
    DoResetFilter();
    AddAndApplyQF(this, pFilter);
}

void CSection::DoQuickFilter_SearchQuickset(unsigned nIndex)
{
    tcDebugInfo dbg("DoQuickFilter_SearchQuickset");
    UsageLogQF("func,DoQuickFilter_SearchQuickset");
    vkLog(L"FILTER:");
    vkLog(L"QuickFilter_SearchQuickset(%d)", static_cast<int>(nIndex));
    wxString sText;
    int nRegEx = 0, nWholeWord = 0, nCase = 0;
    tGetSearchShortcut(static_cast<int>(nIndex), sText, nRegEx, nWholeWord, nCase);
    tcFilterSearchSection* pFilter = new tcFilterSearchSection();
    pFilter->m_sSearchText = sText.ToStdWstring();
    pFilter->m_SearchContext.m_bCaseSensitive = nCase > 0;
    pFilter->m_SearchContext.m_bWholeWord = nWholeWord > 0;
    pFilter->m_SearchContext.m_bUseRegEx = nRegEx > 0;
    pFilter->m_SearchContext.m_bFindAll = true;
    pFilter->m_SearchContext.m_bSearchListValues = true;
    pFilter->m_SearchContext.m_bSearchAllText = true;
    pFilter->m_bExclude = false;
    if (m_pSearchPanel && m_pSearchPanel->m_pFieldList)
        FillInExcludesFromFieldListUI(m_pSearchPanel->m_pFieldList->m_aItems,
                                      pFilter->m_SearchContext.m_vExcludedAttributes,
                                      &pFilter->m_SearchContext.m_bSearchAllText, nullptr,
                                      &pFilter->m_SearchContext.m_vTextElements);
    pFilter->ApplySearchSettings();
    AddAndApplyQF(this, pFilter);
}

void CSection::CallSpecialFilterPlugin(unsigned nIndex)
{
    tcDebugInfo dbg("CallSpecialFilterPlugin");
    vkLog(L"CallSpecialFilterPlugin");
    const std::vector<tsSpecialFilterPlugin>& a = tGetSpecialFilterPlugins();
    if (nIndex >= a.size())
        return;
    vkLog(L"FILTER:");
    vkLog(L"SpecialFilter:%s", a[nIndex].sName);
    a[nIndex].fRun(m_pDoc, this);
}

void CSection::QuickFilterCheckedOutToSelf()
{
    tcDebugInfo dbg("QuickFilterCheckedOutToSelf");
    vkLog(L"QuickFilterCheckedOutToSelf");
    tcFilterEntrySet* pFilter = new tcFilterEntrySet();
    for (unsigned nID : m_setCheckedOutToSelf)
        if (tcEntry* pEntry = m_pLanguage ? m_pLanguage->FindEntryByID(nID) : nullptr)
            pFilter->m_setEntries.insert(pEntry);
    AddAndApplyQF(this, pFilter);
}

void CSection::QuickFilterNew() { QuickFilterByFlagsQF(this, "QuickFilterNew", 2); }
void CSection::QuickFilterModified() { QuickFilterByFlagsQF(this, "QuickFilterModified", 1); }
void CSection::QuickFilterNewOrModified() { QuickFilterByFlagsQF(this, "QuickFilterNewOrModified", 3); }

void CSection::QuickFilterSnapshots()
{
    tcDebugInfo dbg("QuickFilterSnapshots");
    vkLog(L"QuickFilterSnapshots");
    if (!IsLanguageSectionQF(this))
        return;
    tcFilterEntrySetID* pFilter = new tcFilterEntrySetID();
    if (m_pSnapshots)
        for (const auto& [nID, sHTML] : m_pSnapshots->m_mapSnapshots)
            pFilter->m_setIDs.insert(nID);
    AddAndApplyQF(this, pFilter);
}

void CSection::QuickFilterTextDiffs()
{
    tcDebugInfo dbg("QuickFilterTextDiffs");
    vkLog(L"QuickFilterTextDiffs");
    if (!IsLanguageSectionQF(this))
        return;
    const bool bStrip = tDiffStripPunctuation();
    tcFilterEntrySetID* pFilter = new tcFilterEntrySetID();
    if (m_pSnapshots)
        for (tcNode* pEntry : m_pLanguage->GetChildren())
        {
            if (!pEntry)
                continue;
            auto it = m_pSnapshots->m_mapSnapshots.find(pEntry->GetID());
            if (it == m_pSnapshots->m_mapSnapshots.end())
                continue;
            std::wstring sOld, sNew;
            tHTMLStringToTextString(wxString::FromUTF8(it->second.data(), it->second.size()).ToStdWstring(), sOld);
            tHTMLStringToTextString(GetEntryHTML(pEntry, true), sNew);
            if (tQuickFilterDiffText(sOld, bStrip) != tQuickFilterDiffText(sNew, bStrip))
                pFilter->m_setIDs.insert(pEntry->GetID());
        }
    AddAndApplyQF(this, pFilter);
}
