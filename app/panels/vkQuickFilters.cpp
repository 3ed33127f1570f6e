// The filter panel's Quick-filter and Advanced menus, and the plain texts
// that the section's text-difference quick filter compares.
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
#include "settings/vkOptions.h"
#include "panels/Section_Filter.h"
#include "panels/Section_FilterPanel.h"
#include "panels/Section_Search.h"
#include "panels/vkNodeListActions.h"
#include "panels/vkSpecialFilters.h"
#include "services/vkSectionFace.h"
#include "services/vkSnapshotStore.h"
#include "services/vkMenuItems.h"
#include "services/vkUsageLog.h"
#include "services/vkPrivileges.h"

#include <wx/menu.h>

// Works in up to three passes, each over the result of the one before: line breaks, then
// punctuation, then blanks. Without bStripPunctuation only the first one runs, so punctuation and
// double blanks stay. An empty text gives an empty result.
std::wstring tQuickFilterDiffText(const std::wstring& sText, bool bStripPunctuation)
{
    std::wstring s;
    s.reserve(sText.size());
    for (size_t i = 0; i < sText.size(); ++i)
    {
        if (sText[i] == L'\r')
        {
            s += L'\n';
            // Skips the second half of a "\r\n" pair so that it gives one break and not two; the
            // bound check covers a "\r" at the very end. "a\r\nb\rc" becomes "a\nb\nc".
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
    // Blanks come after punctuation because removing a mark can leave two blanks side by side: "a
    // , b" turns into "a  b" and then "a b". The second blank of a pair is skipped and not looked
    // at again, so three blanks leave two, and four also leave two.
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
    // The property is registered with its default before it is read. Both calls must give the same
    // section and key, spelled exactly alike, or the value read would not be the one registered
    // here.
    p->AddProperty(tTYPE_BOOL, L"/Snapshots", L"DiffStripPunctation", L"OFF",
                   L"Strip common punctuation characters for purposes of showing differences");
    return p->GetBool(L"/Snapshots", L"DiffStripPunctation", false);
}

// ---- the panel's menus ----

void CFilter::ShowQuickFiltersMenu()
{
    tcDebugInfo dbg("ShowQuickFiltersMenu");
    vkLog(L"ShowQuickFiltersMenu");
    // Leaves before any menu is built when there is no user to answer it. ShowAdvancedMenu
    // differs: it builds its menu in that case too and skips only the popup.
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
    // The offset from ID_FILTER_QUICK_FIRST identifies a command, not its place in the menu: the
    // entries appear in the order 4, 0, 1, 3, 2. Keep the offset when moving an entry.
    AppendMenuItem(&menu, ID_FILTER_QUICK_FIRST + 4, std::wstring(L"Filter visualization (beta)"),
                   std::wstring(L"Filter visualization (beta)"));
    menu.AppendSeparator();
    // Offsets 0 and 1 are offered only if the lookup finds something in this document; the other
    // entries keep their ids either way.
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
    // Created with new because Append hands the submenu to the parent menu, which deletes it. The
    // entry that opens it takes the id just below the quick-set range, so it cannot clash with a
    // quick-set.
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
    // Row i of the action table gets the id ID_FILTER_ACTION_FIRST + i, so an id leads back to its
    // row. The cap keeps these ids to offsets 0 to 299.
    for (size_t i = 0; i < aActions.size() && i < 300; ++i)
    {
        AppendMenuItem(pActions, ID_FILTER_ACTION_FIRST + static_cast<int>(i), std::wstring(aActions[i].sName),
                       std::wstring());
        // A row with privilege 0 is enabled without asking about the user. A row the user may not
        // run is greyed, not left out. Enable finds the item by its id, so it has to follow the
        // append.
        const bool bEnabled =
            aActions[i].nPrivilege == 0 || tUserHasPrivilege(aActions[i].nPrivilege, m_pSection->GetDocument());
        pActions->Enable(ID_FILTER_ACTION_FIRST + static_cast<int>(i), bEnabled);
    }
    menu.Append(wxID_ANY, L"Filter element actions [Advanced]", pActions,
                L"Apply selected action to ALL elements matching the filter query");
    wxMenu* pMore = new wxMenu();
    for (size_t i = 0; i < aPlugins.size(); ++i)
        AppendMenuItem(pMore, ID_FILTER_MOREFILTERS_FIRST + static_cast<int>(i), std::wstring(aPlugins[i].sName),
                       std::wstring());
    menu.Append(wxID_ANY, L"More filters", pMore, L"More filters");
    menu.AppendSeparator();
    AppendMenuItem(&menu, ID_FILTER_INSTALL_LUA, std::wstring(L"Install custom user Lua filter"), std::wstring());
    AppendMenuItem(&menu, ID_FILTER_INSTALL_LUA_ELEMENT, std::wstring(L"Install custom user Lua element filter"),
                   std::wstring());
    menu.AppendSeparator();
    AppendMenuItem(&menu, wxID_CANCEL, std::wstring(L"Cancel"), std::wstring());
}
