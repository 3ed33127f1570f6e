// Per-data-source settings of a section window: search options, preview
// format settings, the index-by element, the selected entry and the recent
// entries, under "/PerDatasource/<data source>/SectionID<id>". Every
// operation leaves the settings file's current path as it found it.
#include "section/Section.h"

#include "foundation/vkLog.h"
#include "foundation/vkStrSplit.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "settings/vkConfig.h"
#include "services/vkEntryHelpers.h"
#include "services/vkLoadGuards.h"

#include <wx/fileconf.h>
#include <wx/listctrl.h>

#include <cwchar>

namespace
{
// Makes the section's path current for its scope and restores the old one.
class tcConfigPathScope
{
public:
    // The old path is read before SetPath replaces it; the other way round it would be lost. The
    // config pointer must be non-null and outlive the scope, because the destructor uses it again.
    tcConfigPathScope(wxConfigBase* pConfig, const wxString& sPath) : m_pConfig(pConfig)
    {
        m_sOld = pConfig->GetPath();
        pConfig->SetPath(sPath);
    }
    // An empty saved path is restored as "/", so the way back does not hang on how SetPath takes
    // an empty string.
    ~tcConfigPathScope() { m_pConfig->SetPath(m_sOld.empty() ? wxString("/") : m_sOld); }
    // A copy would restore the old path a second time, at the end of its own life, so copying is
    // ruled out.
    tcConfigPathScope(const tcConfigPathScope&) = delete;
    tcConfigPathScope& operator=(const tcConfigPathScope&) = delete;

private:
    wxConfigBase* m_pConfig;
    wxString m_sOld;
};

// A decimal entry ID; 0 for anything that is not a whole number.
unsigned ParseID(const std::wstring& s)
{
    if (s.empty())
        return 0;
    wchar_t* pEnd = nullptr;
    const unsigned long n = std::wcstoul(s.c_str(), &pEnd, 10);
    // wcstoul stops at the first character it can't use, so "12x" leaves pEnd on the x and gives
    // 0. It also accepts a minus sign and wraps the value, hence the look at the first character.
    // Where unsigned long has 64 bits, the range test keeps 4294967297 from being cut down to 1.
    if (!pEnd || *pEnd != 0 || s[0] == L'-' || n > 0xFFFFFFFFul)
        return 0;
    return static_cast<unsigned>(n);
}

// The first section: no language node, or the first child of its parent.
bool IsFirstSection(tcNode* pSection) { return !pSection || pSection->FindOurIndex() <= 0; }
} // namespace

// A missing key yields the default given with its read, so a data source without stored settings
// still ends up with a full set. Without a config or a path, the members stay as they are. Key
// names must match those in SavePerDatasourceSettings.
void CSection::LoadPerDatasourceSettings()
{
    wxString sPath;
    if (!g_pConfig || !tGetPerDatasourceConfigPath(sPath, m_pSectionNode))
        return;
    // This scope lasts to the end of the function, so the label set calls at the bottom also run
    // with the section's path current.
    tcConfigPathScope scope(g_pConfig, sPath);
    m_SearchContext.m_bCaseSensitive = g_pConfig->ReadBool("SearchCaseSensitive", false);
    m_SearchContext.m_bWholeWord = g_pConfig->ReadBool("SearchWholeWordOnly", false);
    m_SearchContext.m_bUseRegEx = g_pConfig->ReadBool("SearchRegEx", false);
    m_FormatSettings.nReferenceLabelSet = static_cast<int>(g_pConfig->ReadLong("FormatReferenceLabelSet", 0));
    m_FormatSettings.bEntities = g_pConfig->ReadBool("FormatEntities", true);
    // Not a stored setting: it is switched on at each load, and SavePerDatasourceSettings does not
    // write it.
    m_FormatSettings.bUserStamps = true;
    m_FormatSettings.bFrequency = g_pConfig->ReadBool("FormatFrequency", false);
    m_FormatSettings.bTimestamps = g_pConfig->ReadBool("FormatTimestamps", false);
    m_FormatSettings.bUsernames = g_pConfig->ReadBool("FormatUsernames", true);
    m_FormatSettings.ExportOptions.bNotes = g_pConfig->ReadBool("ShowNotes", true);
    // The default here is the member's present value, so a missing key changes nothing.
    m_bShowHeadwordPreview = g_pConfig->ReadBool("ShowHeadwordPreview", m_bShowHeadwordPreview);
    m_nMaxPreviewEntries = static_cast<int>(g_pConfig->ReadLong("MaxPreviewEntries", 100));

    if (m_bTermDocument)
    {
        // Overrides the value read from the config above, so it has to come after that read.
        m_bShowHeadwordPreview = false;
        // The index-by attribute is one global, not a member of the section. Only the first
        // section restores it, under the same test that SavePerDatasourceSettings uses to write
        // it.
        if (IsFirstSection(m_pSectionNode))
        {
            const wxString sIndexBy = g_pConfig->Read("IndexBy", wxString());
            tcAttribute* pFound = nullptr;
            tcSpecialType* pSpecial = m_pDoc->FindSpecial(SPECIAL_TERM_TERM, false);
            tcDTD* pDTD = m_pDoc->GetDTD();
            // The config holds an element name, while the special type holds pairs of IDs. Each
            // pair is resolved through the DTD and counts only if both element and attribute
            // exist. There is no break, so the last match wins; a null special type or DTD ends
            // the loop before its first pass.
            for (size_t i = 0; pSpecial && pDTD && i < pSpecial->aDesc.size(); ++i)
            {
                tcElement* pElement = pDTD->GetElementByID(pSpecial->aDesc[i].idElement);
                tcAttribute* pAttr = pElement ? pElement->FindAttributeByID(pSpecial->aDesc[i].idAttribute) : nullptr;
                const wchar_t* sName = pElement ? pElement->GetName() : nullptr;
                if (pAttr && sName && sIndexBy == sName)
                    pFound = pAttr;
            }
            // Without a match the index-by attribute in force stays.
            if (pFound)
                tSetIndexByAttribute(pFound);
        }
    }
    m_FormatSettings.mapLabelSets.SetFromString(g_pConfig->Read("FormatLabelSetMap", wxString()).wc_str());
    // Runs once the reference label set and the label set map have both been read, so the check
    // sees the stored values and not the earlier ones.
    CheckSelectedLabelSetValidity();
    // The preview reads the index: a stale one is repaired now, not only once
    // the format page is built.
    Rebuild_FormatLabelSetR(-2);
}

void CSection::SavePerDatasourceSettings()
{
    wxString sPath;
    if (!g_pConfig || !tGetPerDatasourceConfigPath(sPath, m_pSectionNode))
        return;
    {
        // The inner block ends the scope before Flush, so the old path is back by the time the
        // file is written.
        tcConfigPathScope scope(g_pConfig, sPath);
        g_pConfig->Write("SearchCaseSensitive", m_SearchContext.m_bCaseSensitive);
        g_pConfig->Write("SearchWholeWordOnly", m_SearchContext.m_bWholeWord);
        g_pConfig->Write("SearchRegEx", m_SearchContext.m_bUseRegEx);
        g_pConfig->Write("FormatReferenceLabelSet", static_cast<long>(m_FormatSettings.nReferenceLabelSet));
        g_pConfig->Write("FormatLabelSetMap", m_FormatSettings.mapLabelSets.GetConfigString());
        g_pConfig->Write("FormatEntities", m_FormatSettings.bEntities);
        g_pConfig->Write("FormatFrequency", m_FormatSettings.bFrequency);
        g_pConfig->Write("FormatTimestamps", m_FormatSettings.bTimestamps);
        g_pConfig->Write("FormatUsernames", m_FormatSettings.bUsernames);
        g_pConfig->Write("ShowNotes", m_FormatSettings.ExportOptions.bNotes);
        // With no index-by attribute set, the stored name is left alone. An attribute without an
        // owner element, or one whose element has no name, stores an empty string instead.
        if (IsFirstSection(m_pSectionNode) && g_pIndexByAttribute)
        {
            tcElement* pElement = g_pIndexByAttribute->GetOwnerElement();
            const wchar_t* sName = pElement ? pElement->GetName() : nullptr;
            g_pConfig->Write("IndexBy", wxString(sName ? sName : L""));
        }
    }
    g_pConfig->Flush();
}

void CSection::SaveSelection()
{
    vkLog(L"SaveSelection");
    // A window never built never loaded the stored selection: it stays.
    if (!m_bBuilt)
    {
        vkLog(L"Selection of a window never built: the stored one stays");
        return;
    }
    wxString sPath;
    if (!g_pConfig || !tGetPerDatasourceConfigPath(sPath, m_pSectionNode))
        return;
    // No selection is stored as an empty string, which ParseID turns into 0 in LoadSelection.
    const std::wstring sSelected = m_pSelectedEntry ? std::to_wstring(m_pSelectedEntry->GetID()) : std::wstring();
    std::wstring sMRU;
    const long nRows = m_pMRUList ? m_pMRUList->GetItemCount() : 0;
    // IDs are joined from the top row down, for example "12,7,30", and LoadSelection appends in
    // that order, so the list keeps its sequence. Without a list control nRows is 0 and an empty
    // string is stored.
    for (long i = 0; i < nRows; ++i)
    {
        if (!sMRU.empty())
            sMRU += L",";
        // The rows keep node IDs; a row whose entry is gone keeps its ID.
        sMRU += std::to_wstring(static_cast<unsigned>(m_pMRUList->GetItemData(i)));
    }
    {
        tcConfigPathScope scope(g_pConfig, sPath);
        g_pConfig->Write("Selected", wxString(sSelected));
        g_pConfig->Write("MRU", wxString(sMRU));
    }
    g_pConfig->Flush();
}

void CSection::LoadSelection()
{
    vkLog(L"LoadSelection");
    wxString sPath;
    if (!g_pConfig || !tGetPerDatasourceConfigPath(sPath, m_pSectionNode))
        return;
    tcStopWatch sw;
    sw.Reset();
    wxString sSelected, sMRU;
    {
        // Both strings are fetched first and the scope is closed, so filling the list and
        // selecting the entry run under the caller's path.
        tcConfigPathScope scope(g_pConfig, sPath);
        sSelected = g_pConfig->Read("Selected", wxString());
        sMRU = g_pConfig->Read("MRU", wxString());
    }
    if (m_bIsLanguage && m_pLanguage && m_pMRUList)
    {
        std::vector<std::wstring> asParts;
        const std::wstring sList = sMRU.ToStdWstring();
        tStrTokW(sList.c_str(), asParts, L",", nullptr);
        m_pMRUList->Freeze();
        // The limit of 96 counts stored parts, not rows added. If 4 of the first 96 no longer
        // resolve, 92 rows appear and part 97 does not move up.
        for (size_t i = 0; i < asParts.size() && i < 96; ++i)
        {
            tcEntry* pEntry = m_pLanguage->FindEntryByID(ParseID(asParts[i]));
            // Skips IDs without an entry and entries already in the list, so a repeated ID keeps
            // its first place.
            if (pEntry && FindMRURow(pEntry) < 0)
                AppendMRURow(pEntry);
        }
        m_pMRUList->Thaw();
    }
    // An ID that finds no entry leaves the current selection untouched.
    if (m_pLanguage)
        if (tcEntry* pEntry = m_pLanguage->FindEntryByID(ParseID(sSelected.ToStdWstring())))
            SetSelectedEntry(pEntry->GetID(), false);
    vkLog(L"LoadSelection: %d ms [Load time]", static_cast<int>(sw.GetTime()));
}

void CSection::OnIODelete()
{
    vkLog(L"OnIODelete");
    // SaveSelection calls GetID on the selected entry, so that entry must still exist at this
    // point.
    SaveSelection();
}
