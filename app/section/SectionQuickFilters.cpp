// The section window's quick filters: each builds one filter, adds it to
// the section's conditions and applies it alone.
#include "section/Section.h"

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
#include "panels/vkQuickFilters.h"
#include "panels/vkSpecialFilters.h"
#include "services/vkSnapshotStore.h"
#include "services/vkUsageLog.h"
#include "scripting/vkInterfaces.h"
#include "services/vkPrivileges.h"

namespace
{
// "Not incomplete" owns its operand, so that the condition list (which
// owns the outer filter) frees both.
class tcFilterNotOwningQF : public tcFilterNot
{
public:
    // Takes over pFilter: the base class negates it, and m_pOwned keeps the same pointer for the
    // destructor. The caller must neither delete the operand nor add it to a condition list
    // itself, or it would be freed twice.
    explicit tcFilterNotOwningQF(tcFilter* pFilter) : tcFilterNot(pFilter), m_pOwned(pFilter) {}
    ~tcFilterNotOwningQF() override { delete m_pOwned; }

private:
    tcFilter* m_pOwned;
};

// The result is null when the document has no such attribute, and DoQuickFilter relies on that to
// leave the list alone. Otherwise the new filter belongs to the caller.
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
    // There may be no usage log; the line is then dropped.
    if (tcImprovementProgram* p = tGetUsageLog())
        p->Log(sLine);
}

// From the first call on, the section's condition list owns the filter, so callers must not delete
// it afterwards.
void AddAndApplyQF(CSection* p, tcFilter* pFilter)
{
    p->AddTemporaryUserFilter(pFilter);
    p->ApplySpecialFilter(pFilter);
}

void TellNothingToFilterQF(const wchar_t* sText)
{
    // The text goes in as an argument and not as the format, so a percent sign in it is harmless.
    vkLog(L"%ls", sText);
    tcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {std::wstring(sText)});
}

// Callers use m_pLanguage without a further test once this has returned true.
bool IsLanguageSectionQF(CSection* p)
{
    return p->m_pLanguage && p->GetSectionNode() && p->GetSectionNode()->GetClassType() == NODE_SECTION;
}

// An entry is taken when at least one bit of nMask is set in its edit flags: with mask 3, an entry
// whose flags are 2 gives 2 & 3 = 2 and is taken. The flags are read now, and an empty set is
// still applied.
void QuickFilterByFlagsQF(CSection* p, const char* sName, unsigned nMask)
{
    tcDebugInfo dbg(sName);
    vkLog(L"%S", sName);
    if (!IsLanguageSectionQF(p))
        return;
    tcFilterEntrySet* pFilter = new tcFilterEntrySet();
    // The class test must stand before the cast, because GetEditFlags is reached through tcEntry
    // and a child may be null or of another class.
    for (tcNode* pNode : p->m_pLanguage->GetChildren())
        if (pNode && pNode->IsKindOfClass(NODE_ENTRY) && (static_cast<tcEntry*>(pNode)->GetEditFlags() & nMask))
            pFilter->m_setEntries.insert(pNode);
    AddAndApplyQF(p, pFilter);
}
} // namespace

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
        // Without an inner filter there is nothing to negate, so pFilter stays null and no wrapper
        // is made.
        if (tcFilter* pInner = MakeIncompleteFilterQF(m_pDoc))
            pFilter = new tcFilterNotOwningQF(pInner);
        break;
    case 2:
        pFilter = new tcFilterNeverMatch();
        break;
    case 3:
        // With no entry selected, pFilter stays null and the command changes nothing.
        if (m_pSelectedEntry)
        {
            tcFilterEntrySetID* p = new tcFilterEntrySetID();
            p->m_setIDs.insert(m_pSelectedEntry->GetID());
            pFilter = p;
        }
        break;
    // This kind builds no filter here, so it returns before the reset and apply steps shared by
    // the others.
    case 4:
        DoFilterGraph();
        return;
    default:
        break;
    }
    // Null means an unknown kind, no incomplete attribute or no selected entry. Leaving here,
    // before the reset, keeps the filter now in force.
    if (!pFilter)
        return;
    // The old filter is taken off only now that a new one surely exists.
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
    // The switches start at 0, so one that the lookup leaves untouched counts as off.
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
    // m_bSearchAllText was set to true beforehand because the field list may change it. Without a
    // search page or field list, the exclusion lists stay as constructed and all text is searched.
    if (SearchPage() && SearchPage()->m_pFieldList)
        FillInExcludesFromFieldListUI(SearchPage()->m_pFieldList->m_aItems,
                                      pFilter->m_SearchContext.m_vExcludedAttributes,
                                      &pFilter->m_SearchContext.m_bSearchAllText, nullptr,
                                      &pFilter->m_SearchContext.m_vTextElements);
    // Called once the text, switches and lists are complete, before the section sees the filter.
    pFilter->ApplySearchSettings();
    AddAndApplyQF(this, pFilter);
}

void CSection::CallSpecialFilterPlugin(unsigned nIndex)
{
    tcDebugInfo dbg("CallSpecialFilterPlugin");
    vkLog(L"CallSpecialFilterPlugin");
    const std::vector<tsSpecialFilterPlugin>& a = tGetSpecialFilterPlugins();
    // An index past the end of the plugin list is ignored, which also covers an empty list.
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
    // IDs that the language cannot find are passed over; without a language the set stays empty.
    for (unsigned nID : m_setCheckedOutToSelf)
        if (tcEntry* pEntry = m_pLanguage ? m_pLanguage->FindEntryByID(nID) : nullptr)
            pFilter->m_setEntries.insert(pEntry);
    AddAndApplyQF(this, pFilter);
}

// Bit 2 stands for new and bit 1 for modified, so the combined command passes 3.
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
    bool bAny = false;
    if (m_pSnapshots)
        for (const auto& [nID, sHTML] : m_pSnapshots->m_mapSnapshots)
        {
            // IDs go in without regard to the section, while bAny records whether one belongs to
            // it. With snapshots of 5 and 9 and only 9 found here, both are in the set and bAny is
            // true.
            pFilter->m_setIDs.insert(nID);
            bAny = bAny || m_pLanguage->FindEntryByID(nID) != nullptr;
        }
    if (!bAny)
    {
        // A filter that passes nothing would only empty the list.
        delete pFilter;
        TellNothingToFilterQF(L"No entry of this section has a snapshot: the entry list stays as it is.");
        return;
    }
    AddAndApplyQF(this, pFilter);
}

void CSection::QuickFilterTextDiffs()
{
    tcDebugInfo dbg("QuickFilterTextDiffs");
    vkLog(L"QuickFilterTextDiffs");
    if (!IsLanguageSectionQF(this))
        return;
    // Read once, so that old and new text are compared under the same setting.
    const bool bStrip = tDiffStripPunctuation();
    tcFilterEntrySetID* pFilter = new tcFilterEntrySetID();
    if (m_pSnapshots)
        for (tcNode* pEntry : m_pLanguage->GetChildren())
        {
            if (!pEntry)
                continue;
            // An entry without a snapshot has nothing to compare with and does not count as
            // changed.
            auto it = m_pSnapshots->m_mapSnapshots.find(pEntry->GetID());
            if (it == m_pSnapshots->m_mapSnapshots.end())
                continue;
            std::wstring sOld, sNew;
            // Both sides are reduced from HTML to plain text first, so a difference in markup
            // alone does not make an entry pass.
            tHTMLStringToTextString(wxString::FromUTF8(it->second.data(), it->second.size()).ToStdWstring(), sOld);
            tHTMLStringToTextString(GetEntryHTML(pEntry, true), sNew);
            if (tQuickFilterDiffText(sOld, bStrip) != tQuickFilterDiffText(sNew, bStrip))
                pFilter->m_setIDs.insert(pEntry->GetID());
        }
    AddAndApplyQF(this, pFilter);
}
