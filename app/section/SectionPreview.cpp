// The section window's preview operations: the page of the selected entry
// and those after it, single entries as preview HTML, the in-place refresh
// of one entry, the dashboard and the document-information page. The page
// itself is written by app/preview from a record of this window's state.
#include "section/Section.h"
#include "corpus/Corpus.h"
#include "foundation/vkDebug.h"
#include "foundation/vkMemory.h"
#include "services/vkSnapshotStore.h"

#include "preview/vkPreviewSwitches.h"
#include "commands/vkController.h"
#include "export/vkFormattedExporterRegistry.h"
#include "foundation/vkLog.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "services/vkEntryHelpers.h"
#include "settings/vkOptions.h"
#include "preview/vkPreviewKeys.h"
#include "services/vkSectionKeys.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "preview/vkPreviewAreaController.h"
#include "preview/vkPreviewDashboard.h"
#include "preview/vkPreviewStats.h"
#include "preview/vkPreviewWidgets.h"
#include "preview/vkSectionPreview.h"
#include "services/vkLoadGuards.h"
#include "statistics/vkStatsPages.h"
#include "statistics/vkStatsView.h"

#include "model/vkDictionary.h"
#include "model/vkNodeHelpers.h"

#include <wx/utils.h>

#include <wx/window.h>

#include <cstdio>
#include <memory>

namespace
{
// Reads the setting as text, so that a value which is empty or not a whole number, such as
// "12abc", gives nDefault. Numbers are returned without a range check, zero and negatives
// included.
int ReadPreviewInt(const tsSettingKey& key, int nDefault)
{
    long n = nDefault;
    const wxString s = tGetOptions()->GetString(key.m_sPath, key.m_sKey, wxString());
    if (!s.empty() && s.ToLong(&n))
        return static_cast<int>(n);
    return nDefault;
}

bool ReadPreviewBool(const tsSettingKey& key, bool bDefault)
{
    return tGetOptions()->GetBool(key.m_sPath, key.m_sKey, bDefault);
}

} // namespace

// Gathers the window's state, the global switches and the stored settings into one record for the
// app/preview functions. Plain values are copies taken now, so a record kept across a change of
// selection or options would be out of date; the methods below make a new one per call. The record
// also points into this window, so it must not outlive it.
tsSectionPreview CSection::MakePreviewRecord()
{
    tsSectionPreview page;
    tsPreviewSection& s = page.Section;
    s.pDoc = m_pDoc;
    s.pLanguage = m_pLanguage;
    s.pSelectedEntry = m_pSelectedEntry;
    s.pSelectedNode = m_pSelectedNode;
    s.bIsLanguageSection = m_bIsLanguage;
    s.pProvider = m_pHtml;
    s.bEditPreview = g_bEditPreview;
    s.bShouldHighlightSelectedNode = ShouldHighlightSelectedNode();
    s.nHTMLEngine = static_cast<int>(g_nHTMLProvider);
    s.bHighlightUndefinedEx = g_Options.m_bHighlightUndefinedEx;
    s.bHighlightUndefinedTEs = g_Options.m_bHighlightUndefinedTEs;
    s.bHighlightDuplicates = g_Options.m_bHighlightDuplicates;
    s.bPreviewAllStyleSets = g_Options.m_bPreviewAllStyleSets;

    page.pWindow = tSectionFace(this);
    page.pSectionNode = m_pSectionNode;
    page.pController = m_pPreviewAreaController;
    page.pIO = g_App.GetCurrentIO();
    page.nIOFlags = GetIOFlags(page.pIO);
    // The sorted entries, the tagged list and the tooltips further down are passed by address, not
    // copied: the preview code works on the window's own lists.
    page.papSorted = &m_apSorted;
    page.nSelectedRow = GetCurrentEntryListIndex();
    page.panTagged = &m_anTagged;
    // The section's own index comes first, with the global one as the fallback when it has none.
    page.pIndexByAttribute = m_pIndexByAttribute ? m_pIndexByAttribute : g_pIndexByAttribute;

    const tsFormatSettings& f = m_FormatSettings;
    page.Format.FormatFrequency = f.bFrequency;
    page.Format.FormatTimestamps = f.bTimestamps;
    page.Format.FormatUsernames = f.bUsernames;
    page.Format.FormatEntities = f.bEntities;
    page.Format.FormatReferenceLabelSet = f.nReferenceLabelSet;
    page.Format.FormatLabelSetMap = f.mapLabelSets;
    page.Format.bHyperlink = f.ExportOptions.bHyperlink;
    page.Format.bExpandTildes = f.ExportOptions.bExpandTildes;
    page.Format.bNoTransforms = f.ExportOptions.bNoTransforms;
    page.Format.ShowNotes = f.ExportOptions.bNotes;

    page.bShowHeadwordPreview = m_bShowHeadwordPreview;
    page.nMaxPreviewEntries = m_nMaxPreviewEntries;
    page.bTermDocument = m_bTermDocument;
    page.bFullLayout = !m_bCompactLayout;
    page.bRealtimeFilterCheck = m_bRealtimeFilterCheck;
    if (m_pLanguage)
        page.sSectionName = m_pLanguage->GetName().ToStdWstring();
    page.nFilterHits = m_nFilterMatches;
    page.nFilterPassing = m_nListEntries;
    // The row count is signed, so a negative value is turned into 0 before the cast; -1 would
    // otherwise become a huge unsigned number. A count of 3 passes through as 3.
    page.nFilterAdded = m_nExtraRows > 0 ? static_cast<unsigned>(m_nExtraRows) : 0;
    page.pInterfaceSection = m_pInterfaceSection;
    page.pInterfaceController = m_pInterfacePreview;
    page.pToolTips = &m_mapToolTips;
    // The function is set just when there is a snapshot store, so the page code can tell "no
    // store" from "no snapshot for this entry", which gives an empty string. The store is tested
    // again inside because the call comes later than this test.
    if (m_pSnapshots)
        page.fSnapshotHTML = [this](tcEntry* pEntry) {
            if (!pEntry || !m_pSnapshots)
                return std::string();
            auto it = m_pSnapshots->m_mapSnapshots.find(pEntry->GetID());
            return it == m_pSnapshots->m_mapSnapshots.end() ? std::string() : it->second;
        };
    // Without a view window the width keeps the value the record was created with.
    if (m_pHtml && m_pHtml->GetWindow())
        page.nViewWidth = m_pHtml->GetWindow()->GetClientSize().GetWidth();
    page.nCurrentFormattedExporter = static_cast<int>(g_idCurrentFormattedExporter);

    page.bPreviewSelectedOnly = g_Options.m_bPreviewSelectedOnly;
    page.bPreviewSelectedSubtree = g_Options.m_bPreviewSelectedSubtree;
    page.bUnderlineLinks = g_Options.m_bUnderlineLinks;
    page.bClickToSelect = g_Options.m_bClickToSelect;
    page.bWideToolsWindow = g_Options.m_bWideToolsWindow;
    page.bShowAll = g_Options.m_bShowAll;
    page.bFanouts = g_Options.m_bViewFanouts;
    page.bShowTagged = g_Options.m_bShowTagged;
    page.bShowMaskedEntries = g_bPreviewMaskedEntries;
    page.bXMLView = g_bPreviewXML;
    // The hook may be unset, in which case the sections count as not side by side.
    page.bTwoSectionsSideBySide = g_fIsTwoSectionSideBySide && g_fIsTwoSectionSideBySide();
    page.bTermSynonymsAsXRefs = g_bTermSynonymsAsXRefs;

    tsSectionPreviewSettings& o = page.Settings;
    // The second argument is what applies when nothing usable is stored. Note that edit tags,
    // real-time error checks and the original snapshot are on by default, while whitespace and
    // column view are off.
    o.nMaxRefreshTime = ReadPreviewInt(SK_Preview_MaxRefreshTime, 1000);
    o.bShowWhitespace = ReadPreviewBool(SK_Preview_ShowWhitespace, false);
    o.bEditInPreviewShowEditTags = ReadPreviewBool(SK_Preview_EditInPreviewShowEditTags, true);
    o.bRealTimeErrorChecks = ReadPreviewBool(SK_Preview_RealTimeErrorChecks, true);
    o.bColumnView = ReadPreviewBool(SK_Preview_MultipleStyleSetsColumnView, false);
    o.bShowOriginalSnapshot = ReadPreviewBool(SK_Preview_ShowOriginalSnapshot, true);
    o.nSnapshots = ReadPreviewInt(SK_UserInterface_Snapshots, 0);
    o.nAdvancedSearch = ReadPreviewInt(SK_UserInterface_AdvancedSearch, 0);
    // Three sources in order: the stored /Backups value, then the folder in g_Options, then the
    // literal "Backups". The first non-empty one is taken, so the result is never empty.
    const std::wstring sBackups = tGetOptions()->GetStringS(L"/Backups", L"BackupFolder", L"");
    o.sBackupFolder = sBackups.empty() ? (g_Options.m_sBackupFolder.empty() ? L"Backups" : g_Options.m_sBackupFolder)
                                       : sBackups;
    return page;
}

void CSection::CreatePreviewHtml() { CreatePreviewHtml(false, false); }

// Writes the page into m_sPreviewHTML and does not show it; DisplayHTML does that as a separate
// step. The result is true on every path.
bool CSection::CreatePreviewHtml(bool bStatistics, bool bElementStatistics)
{
    // Every page build is told to the section hook, so that tests can count
    // builds (the idle handler merges requests).
    if (g_pfSectionSeamHook)
        g_pfSectionSeamHook(this, "CreatePreviewHtml", bStatistics ? 1 : 0);
    tsSectionPreview page = MakePreviewRecord();
    tCreateSectionPreviewHtml(page, m_sPreviewHTML, bStatistics, bElementStatistics);
    // The page builder leaves its results in the local record, so the count and the written
    // entries have to be copied back before it goes away.
    m_nPreviewFollowingCount = page.nFollowingCount;
    m_apPreviewWritten = page.apWritten;
    // The builder asks for a deselect through a flag instead of changing the window itself. It is
    // carried out last, once the page text and its results are stored.
    if (page.bDeselect)
        SetSelectedEntry(0, true);
    return true;
}

// Needs a view and a positive answer from tRequestLoadAll; otherwise the current page and the
// statistics flag stay as they are. The view is tested first, so no load is requested when there
// is nowhere to show the result.
void CSection::ShowStatistics(bool bFull)
{
    if (!m_pHtml || tRequestLoadAll() <= 0)
        return;
    wxBusyCursor busy;
    // Set before the build, so that code reached from the page builder already sees the statistics
    // state.
    m_bShowingStatistics = true;
    CreatePreviewHtml(true, bFull);
    DisplayHTML();
}

// Shows whatever m_sPreviewHTML holds, so CreatePreviewHtml has to run first. The record is made
// again here, which means it reflects the selection at display time, not at build time.
void CSection::DisplayHTML()
{
    tsSectionPreview page = MakePreviewRecord();
    tDisplayHTML(page.Section, m_sPreviewHTML);
}

void CSection::Preview_GenerateEntry(wxOutputStream& stream, tcNode* pEntry)
{
    tsSectionPreview page = MakePreviewRecord();
    tPreviewGenerateEntry(page, stream, pEntry);
}

// Refreshes one entry in place: m_sPreviewHTML is not rebuilt here, so the stored page text can
// lag behind what the view shows.
void CSection::SmartPreview_DoRefreshEntry(tcNode* pEntry, tcStyles* pStyles, const std::string& sElementID)
{
    tsSectionPreview page = MakePreviewRecord();
    tSmartPreviewRefreshEntry(page, pEntry, pStyles, sElementID);
}

std::wstring CSection::RunScriptInPreview(const std::wstring& sScript) { return tRunScriptInHtmlWindow(m_pHtml, sScript); }

std::string CSection::PreviewEntryStatusHTML(tcNode* pEntry)
{
    tsSectionPreview page = MakePreviewRecord();
    return GetEntryStatusHTML(page, pEntry, true);
}

// Appends to sOut and keeps what is there. With bRestrict the section is also passed as the limit;
// without it the limit is null and pSection is just the section named.
void CSection::AppendStatisticsPage(std::string& sOut, bool bFull, tcNode* pSection, bool bRestrict)
{
    // Without a view of its own the results go to a view made for the page.
    tcStatsView* pView = m_pStatsView;
    // Declared outside the block so that the temporary view lives until the page has been written;
    // pView points to it. When the section has its own view this stays empty and nothing is
    // deleted.
    std::unique_ptr<tcStatsView> pOwn;
    if (!pView)
    {
        // A null pSection gives the temporary view a null document, which the test for several
        // sections below allows for.
        pOwn.reset(new tcStatsView(pSection ? tGetNodeDoc(pSection) : nullptr, nullptr));
        pView = pOwn.get();
    }
    tcDocument* pDoc = pView->m_pDoc;
    const bool bSeveral = pDoc && pDoc->GetDictionary() && pDoc->GetDictionary()->GetNumSections() > 1;
    StatsViewAppendMain(pView, sOut, bFull, bSeveral, pSection, bRestrict ? pSection : nullptr);
}

void CSection::AppendStatisticsCommandBar(std::string& sOut) { tStatsCommandBarHTML(sOut); }

std::string CSection::GetStatisticsLinkCSS() { return tGetLinkStyleCSS(m_pDoc); }

void CSection::AppendCorpusStatusHTML(std::string& sOut)
{
    // The status line must not make a corpus just to count it.
    if (!m_pCorpus)
        return;
    constexpr uint64_t MB = 1048576;
    // The lock is held over all the reads, so the text, cache and search counts belong together.
    // Any return added between here and Unlock would leave the corpus locked.
    m_pCorpus->Lock();
    sOut += "<br>Corpus:  Texts=" + std::to_string(m_pCorpus->GetNumTexts());
    if (tcMemoryCache* pCache = m_pCorpus->GetMemCache())
    {
        char sCache[96];
        // Whole megabytes, rounded down: 5242879 bytes show as 4 and 5242880 as 5. The casts make
        // the arguments match %llu on platforms where the 64-bit type has another name.
        std::snprintf(sCache, sizeof sCache, " MemCache[%u Memusage %llu/%llu MB]", pCache->GetNumCacheItems(),
                      static_cast<unsigned long long>(pCache->m_uTotalBytes / MB),
                      static_cast<unsigned long long>(pCache->m_uSizeLimit / MB));
        sOut += sCache;
    }
    sOut += " Searches=" + std::to_string(m_pCorpus->GetNumSearches()) +
            " Cancelled=" + std::to_string(m_pCorpus->GetNumCancelledSearches());
    m_pCorpus->Unlock();
}

std::wstring CSection::GetEntryHTML(tcNode* pEntry, bool bBare)
{
    tsSectionPreview page = MakePreviewRecord();
    return tGetEntryHTML(page, pEntry, bBare);
}

void CSection::Preview_GenerateStats(std::string& sOut, bool bStatistics, bool bFilter)
{
    tcDebugInfo debug("Preview_GenerateStats");
    tsSectionPreview page = MakePreviewRecord();
    tPreviewGenerateStats(page, sOut, bStatistics, bFilter);
}

void CSection::AppendPreviewDashboardHTML(std::string& sOut)
{
    tsSectionPreview page = MakePreviewRecord();
    tAppendPreviewDashboardHTML(page, sOut);
}

void CSection::AppendSnapshotsToolbarHTML(std::string& sOut, const std::wstring& sLabel)
{
    tsSectionPreview page = MakePreviewRecord();
    tAppendSnapshotsToolbarHTML(page, sOut, sLabel);
}

// Gets the document page by building the preview as if nothing were selected, then puts the
// selection back. The view keeps the document page while the window still knows its entry and
// node.
void CSection::ShowDocumentInfo()
{
    vkLog(L"ShowDocumentInfo");
    tcEntry* pEntry = m_pSelectedEntry;
    tcNode* pNode = m_pSelectedNode;
    // The members are assigned directly, without SetSelectedEntry, as this is a passing state and
    // not a change of selection.
    m_pSelectedEntry = nullptr;
    m_pSelectedNode = nullptr;
    CreatePreviewHtml(false, false);
    DisplayHTML();
    // Restored after both calls, since CreatePreviewHtml and DisplayHTML each make a record from
    // these members. It also brings the selection back if the build asked for a deselect.
    m_pSelectedEntry = pEntry;
    m_pSelectedNode = pNode;
}
