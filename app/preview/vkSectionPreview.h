// The section preview page: the selected entry of a section window and the
// entries after it, each as one row of a three-column table, with notices,
// the dashboard and the statistics block. The page is built from a record
// of the window's state, so that it can be built and read without a window.
// GUI thread only, except where a comment says otherwise.
#pragma once

#include "preview/vkEntry2HTML.h"
#include "preview/vkPreviewDisplay.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CPreviewAreaController;
class tcAttribute;
class tcDocument;
class tcEntry;
class tcError;
class tcExportFormatted;
class tcFilter;
class tcFilterParser;
class tcIO;
class tcInterface;
class tcLanguage;
class tcNode;
class tcSortedEntry;
class tcStyles;
class tiSectionFace;
class wxOutputStream;
struct tsHighlight;

// The find dialog's highlights, which every page shows while a find is
// active; the dialog fills and clears them.
extern std::vector<tsHighlight> g_aSearchHighlights;

// The primary display's height in pixels, or the height set below.
int tPreviewScreenHeight();
// Fixes the height that pages are laid out for (benchmarks); 0 goes back
// to the display's.
void tSetPreviewScreenHeight(int nPixels);

// The settings a page reads (/Preview and /UserInterface), read once per
// build by the window.
struct tsSectionPreviewSettings
{
    int nMaxRefreshTime = 1000;
    bool bShowWhitespace = false;
    bool bEditInPreviewShowEditTags = true;
    bool bRealTimeErrorChecks = true;
    bool bColumnView = false;
    bool bShowOriginalSnapshot = true;
    // /UserInterface Snapshots: 0 full toolbar, 1 none, 3 reduced.
    int nSnapshots = 0;
    // /UserInterface AdvancedSearch: 1 hides the advanced-search toolbar.
    int nAdvancedSearch = 0;
    // /Backups BackupFolder.
    std::wstring sBackupFolder = L"Backups";
};

// tsSectionPreview is what one page build reads of its section window.
struct tsSectionPreview
{
    // Document, language, selection, provider and highlight switches.
    tsPreviewSection Section;
    // The window whose page this is: its widgets redraw through it, and the
    // filter check and the statistics ask it. May be null (no filter check,
    // no statistics).
    tiSectionFace* pWindow = nullptr;
    tcNode* pSectionNode = nullptr;
    CPreviewAreaController* pController = nullptr;
    tcIO* pIO = nullptr;
    // Registry flags of the IO's type (0x100: entries are checked out).
    int nIOFlags = 0;
    // The sorted entry list and the selected row (-1: none).
    const std::vector<tcSortedEntry*>* papSorted = nullptr;
    int nSelectedRow = -1;
    const std::vector<unsigned>* panTagged = nullptr;
    // The index-by attribute of term-indexed lists.
    tcAttribute* pIndexByAttribute = nullptr;
    SFormat Format;
    bool bShowHeadwordPreview = false;
    int nMaxPreviewEntries = 100;
    bool bTermDocument = false;
    // The section shows its full side-by-side layout.
    bool bFullLayout = false;
    bool bRealtimeFilterCheck = false;
    // The section's name for the dashboard (its attribute 1).
    std::wstring sSectionName;
    // Filter counters: hits, passing entries, entries added outside.
    unsigned nFilterHits = 0;
    unsigned nFilterPassing = 0;
    unsigned nFilterAdded = 0;
    // Command interfaces the page's command links name.
    tcInterface* pInterfaceSection = nullptr;
    tcInterface* pInterfaceController = nullptr;
    std::map<std::wstring, std::wstring>* pToolTips = nullptr;
    // The stored snapshot HTML of an entry (empty: none).
    std::function<std::string(tcEntry*)> fSnapshotHTML;
    // The view's window width for the alphabet bar.
    int nViewWidth = 0;
    // The formatted exporter the preview uses (1: terminology columns).
    int nCurrentFormattedExporter = 0;

    // Program-wide switches.
    bool bPreviewSelectedOnly = false;
    bool bPreviewSelectedSubtree = false;
    bool bUnderlineLinks = true;
    bool bClickToSelect = true;
    bool bWideToolsWindow = false;
    bool bShowAll = false;
    bool bFanouts = false;
    bool bShowTagged = false;
    bool bShowMaskedEntries = false;
    bool bXMLView = false;
    bool bXMLTreeView = false;
    bool bTwoSectionsSideBySide = false;
    // Term rows of synonyms are followed by the full article.
    bool bTermSynonymsAsXRefs = false;
    tsSectionPreviewSettings Settings;

    // What a build reports back.
    int nExtraRenders = 0;
    int nFollowingCount = 0;
    std::vector<tcEntry*> apWritten;
    // Set when the fanouts step found the selected entry invalidated: the
    // window deselects.
    bool bDeselect = false;

    bool IsTagged(const tcNode* pNode) const;
    bool ShowsWidgets() const;
    bool IsRTL() const;
    // The section node's position among its parent's children; 0 without.
    int SectionPosition() const;
    tcStyles* CurrentStyles() const;
};

// "ri" and the next number of the program-wide counter, 1 to 10000 and
// again from 1.
std::string tMakeWidgetElementID();
// Test seam: sets the counter's last value.
void tSetWidgetElementCounter(uint32_t n);

// 0 or below gives 120000, above 120000 is cut to 120000.
int tClampMaxRefreshTime(int nSetting);
// The number of entries shown after the selected one.
int tPreviewFollowingCount(const tsSectionPreview& page, int nScreenHeight, int nExtraRenders);
// Every node beside the path from pStart up to pStop, level by level from
// the deepest, appended to aOut.
void tGetSiblingsAlongPath(tcNode* pStop, tcNode* pStart, std::vector<tcNode*>& aOut);

// The status icons of an entry; empty for null.
std::string GetEntryStatusHTML(const tsSectionPreview& page, tcNode* pEntry, bool bShowCheckoutStatus);
void OutputEntryStatusCell(const tsSectionPreview& page, tcNode* pEntry, wxOutputStream& stream,
                           bool bShowCheckoutStatus, const std::string& sElementID);
// One entry row; nothing for a null entry. The row's rendering (the style
// sets of a column view included) holds the preview mutex. With nStyleSet
// the row is written with that style-set index current, and the document's
// own index is back before the mutex is released.
constexpr int OUTPUT_ENTRY_CURRENT_STYLES = -1000;
void OutputEntry(tsSectionPreview& page, wxOutputStream& stream, tcEntry* pEntry, bool bShowCheckoutStatus,
                 tcExportFormatted* pExporter, tcSortedEntry* pItem, int nStyleSet = OUTPUT_ENTRY_CURRENT_STYLES);
// The row of a node of an XML-type document; nothing without a node.
void OutputEntry2(tcDocument* pDoc, wxOutputStream& stream, tcExportFormatted* pExporter, tcSortedEntry* pItem);
// One match of the parser analyzer on a text node: PARTIAL, FULLMATCH or
// chain, as the analyzer box writes it.
std::string tAnalyzerTextMatchHTML(const std::wstring& sText, int nStart, int nLength);
// The analyzer box below the selected entry: the root rule's matches at each
// node that the analyzer's pass of the entry highlights, then the analyzer's
// declared actions, those whose rule-name pattern a shown match's rule
// matches marked red. Empty (just the box) when the entry does not pass.
std::string tAnalyzerBoxHTML(tcFilterParser& analyzer, tcNode* pEntry);

// The whole page into sPage (emptied first).
void tCreateSectionPreviewHtml(tsSectionPreview& page, std::string& sPage, bool bStatistics,
                               bool bElementStatistics);
// One entry as the preview renders it, written to the stream.
void tPreviewGenerateEntry(tsSectionPreview& page, wxOutputStream& stream, tcNode* pEntry);
// One entry's HTML; bare: the article alone without leading or trailing
// line breaks, else as a preview row.
std::wstring tGetEntryHTML(tsSectionPreview& page, tcNode* pEntry, bool bBare);
// Re-renders the entry with the style set into the element of the shown
// page and marks its status widgets for redrawing.
void tSmartPreviewRefreshEntry(tsSectionPreview& page, tcNode* pEntry, tcStyles* pStyles,
                               const std::string& sElementID);
