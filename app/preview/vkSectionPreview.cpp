/*
 * Renders the preview page of a section into one HTML string, and single entries for partial
 * updates. tCreateSectionPreviewHtml resets the page's results, writes header and notices, then
 * chooses unit boxes, plain XML, statistics or the entry body. The entry body writes the selected
 * entry first, then its errors, other style sets and extra views, then following entries until a
 * count or time limit is reached. Rows register widgets under generated element IDs, which later
 * refreshes use to replace parts of the page. Style-set switches and article writing run under the
 * preview mutex; loading and check-out queries run before it is taken.
 */
#include "preview/vkSectionPreview.h"

#include "preview/vkDupIDCheck.h"
#include "preview/vkEntry2HTML.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "preview/vkPreviewAreaController.h"
#include "preview/vkPreviewDashboard.h"
#include "preview/vkPreviewEditController.h"
#include "preview/vkPreviewStats.h"
#include "preview/vkPreviewWidgets.h"

#include "export/vkExportFormatted.h"
#include "export/vkFormattedExporterRegistry.h"
#include "export/vkHTMLGenerator.h"
#include "export/vkSortedEntry.h"
#include "model/vkFilter.h"
#include "model/vkHighlight.h"
#include "filters/vkFilterParser.h"
#include "foundation/vkRegEx.h"
#include "model/vkTextNode.h"
#include "filters/vkResultsHTML.h"
#include "filters/vkSearchOptions.h"
#include "foundation/vkAssert.h"
#include "foundation/vkSecretMask.h"
#include "foundation/vkFormat.h"
#include "foundation/vkLinkToken.h"
#include "model/vkNodeActions.h"
#include "foundation/vkPaths.h"
#include "foundation/vkThreads.h"
#include "foundation/vkUtils.h"
#include "foundation/vkWidget.h"
#include "io/vkExportOptions.h"
#include "io/vkFanouts.h"
#include "io/vkIO.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkElement.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkMasking.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkStyle.h"
#include "model/vkValueHelpers.h"
#include "services/vkEntryHelpers.h"
#include "scripting/vkInterfaces.h"
#include "preview/vkPreviewSwitches.h"
#include "services/vkCommandDesc.h"
#include "services/vkLoadGuards.h"
#include "services/vkParserAnalyzerTables.h"
#include "services/vkStyleFallbacks.h"
#include "services/vkAssertReports.h"
#include "services/vkSectionFace.h"
#include "services/vkServiceHooks.h"

#include <wx/display.h>
#include <wx/filename.h>
#include <wx/gdicmn.h>
#include <wx/mstream.h>
#include <wx/sstream.h>
#include <wx/stopwatch.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

// Hits of the current find, shared by every rendering here. They are added to the selected entry's
// highlights, switch off text transforms while there are any, and the first one decides which row
// gets the search icon.
std::vector<tsHighlight> g_aSearchHighlights;

namespace
{
constexpr int REFRESH_TIME_CAP = 120000;
constexpr unsigned LANG_DIR_RTL = 4;
constexpr int ELEMID_ENTRY = 4;
// Last number used for an element ID. It is shared by all pages, so IDs from a full page and from
// rows rendered later do not start again at the same number.
uint32_t s_nWidgetElementCounter = 0;

void Put(wxOutputStream& stream, const std::string& s)
{
    // Skipping empty strings lets callers pass optional pieces without a test of their own.
    if (!s.empty())
        stream.Write(s.data(), s.size());
}

int SectionPosition(tcNode* pSection)
{
    // A section without a parent, or one not found among its parent's children, gives 0, which
    // callers cannot tell from the first section.
    if (!pSection || !pSection->GetParent())
        return 0;
    const auto& a = pSection->GetParent()->GetChildren();
    auto it = std::find(a.begin(), a.end(), pSection);
    return it == a.end() ? 0 : static_cast<int>(it - a.begin());
}

// What every preview rendering holds: the preview mutex, in the same order
// as Entry2HTML takes it (before anything the exporter locks inside, such as
// the Lua state), so that the GUI and server threads never wait on each
// other crosswise.
class tcRenderLock
{
private:
    // The mutex is held as long as the guard object lives. Callers put the guard in a block of its
    // own when they go on to call OutputEntry, which takes the lock itself.
    tcPreviewLock m_Preview;
};

std::string StreamText(wxMemoryOutputStream& stream)
{
    // The buffer is copied whole and then cut at the first zero byte, so "ab", a zero and "cd"
    // give "ab". The copy is skipped for an empty stream, which has no bytes to address.
    const size_t n = stream.GetLength();
    std::string s(n, '\0');
    if (n)
        stream.CopyTo(&s[0], n);
    const size_t nZero = s.find('\0');
    if (nZero != std::string::npos)
        s.resize(nZero);
    return s;
}

// The preview's export options of the section's format (both renderers).
void FillOptions(const tsSectionPreview& page, SExportOptions& options)
{
    // The format's options are filled in first and the preview's own choices are then written over
    // them. Callers that need other values, such as tGetEntryHTML, change them after this call.
    FillFormatOptions(options, page.Format, SectionPosition(page.Section.pLanguage));
    // The page marks incomplete entries in their status cells instead.
    options.bIncompleteMarker = false;
    options.bShowAll = page.bShowAll;
    options.bUnderlineLinks = page.bUnderlineLinks;
    options.nHTMLProvider = static_cast<int>(g_nHTMLProvider);
}

// Returns a copy, so a rendering keeps a stable list of hits while it runs. The nodes in it are
// still only pointed at, not owned.
std::vector<tsHighlight> FindHighlights() { return g_aSearchHighlights; }

// Highlighted checks and find hits must sit on the stored text, so tildes and
// transforms are left as they are; find may also show every field.
void FillFindOptions(const tsSectionPreview& page, const std::vector<tsHighlight>& aFind, SExportOptions& options)
{
    // Has to run after FillOptions, which assigns bShowAll; in the opposite order the choice made
    // here for a find would be lost. Any one of the three checks, or a single find hit, is enough
    // to keep the stored text unchanged.
    if (page.Section.bHighlightUndefinedEx || page.Section.bHighlightUndefinedTEs || page.Section.bHighlightDuplicates ||
        !aFind.empty())
    {
        options.bExpandTildes = false;
        options.bNoTransforms = true;
    }
    // This can only switch all fields on; a page that already shows everything stays that way when
    // no find is active.
    if (!aFind.empty() && g_bShowAllFieldsDuringFind)
        options.bShowAll = true;
}

// An entry edited in the preview always selects on click; others follow the
// page's setting.
void FillPreviewGenerator(const tsSectionPreview& page, bool bEdit, tcDocument* pDoc, tcHTMLGenerator& generator,
                          SExportOptions& options)
{
    // Without bEdit the editing options of the generator keep their initial values, so a caller
    // that reuses the generator for further entries has to clear bEditInPreview itself.
    generator.m_HTMLOptions.bShowWhitespace = page.Settings.bShowWhitespace;
    if (bEdit)
    {
        generator.m_HTMLOptions.bEditInPreview = true;
        generator.m_HTMLOptions.bEditInPreviewShowEditTags = page.Settings.bEditInPreviewShowEditTags;
        options.bClickToSelect = true;
    }
    else
        options.bClickToSelect = page.bClickToSelect;
    FillGeneratorDocument(generator, pDoc);
}

bool EntryHasFirstFindHighlight(tcNode* pEntry)
{
    // Only the first hit is examined, so later hits of the same find do not mark their entries. No
    // hits, or a first hit without a node, means no mark.
    const std::vector<tsHighlight> a = FindHighlights();
    return pEntry && !a.empty() && a.front().pNode && pEntry->FindDescendant(a.front().pNode);
}

// A true result also guarantees that page.pIO is not null; the callers below rely on this when
// they use it directly afterwards.
bool SupportsCheckout(const tsSectionPreview& page) { return page.pIO && (page.nIOFlags & 0x100) != 0; }

void RecordID(const tsSectionPreview& page, const std::string& sID)
{
    // Does nothing on a page without a controller or widget manager. The ID recorded must be the
    // one written into the matching div.
    if (page.pController && page.pController->m_pWidgetManager)
        page.pController->m_pWidgetManager->AddElementID(sID);
}

void AddWidget(const tsSectionPreview& page, tcWidget* pWidget, const std::string& sID, unsigned nEntryID)
{
    // Takes ownership of the widget: without a working manager it is deleted here, so the caller
    // must not use the pointer after the call. Otherwise it goes to the manager, and the map keeps
    // a further pointer under the entry ID. Several widgets can share that ID, which is how a
    // later refresh finds the status cells of one entry.
    CHTMLWidgetManager* pManager = page.pController ? page.pController->m_pWidgetManager : nullptr;
    if (!pManager || !pManager->GetWidgetManager())
    {
        delete pWidget;
        return;
    }
    pManager->AddWidget(pWidget, sID);
    page.pController->m_mapEntryWidgets[nEntryID].push_back(pWidget);
}

std::string OpenDiv(const std::string& sID)
{
    return "<div style=\"margin:0;padding:0\" id=\"" + tEscapeHTMLAttr8(sID) + "\">";
}

// The hidden box of a masked entry; true when the article follows.
bool WriteMaskedBoxBegin(wxOutputStream& stream, tcEntry* pEntry, bool bShowMasked)
{
    // Only the number is formatted into the fixed buffer. The headword has no length limit and is
    // therefore written separately, escaped, with an empty text in place of a null.
    char sHead[256];
    std::snprintf(sHead, sizeof sHead,
                  "<div style=\"border:1px dotted #808080;\"><a style=\"color:#808080;font-size:0.9em;"
                  "text-decoration:none;\" href=\"vantor://L_wqcmdsep_%u/\"><b>",
                  pEntry->GetID());
    Put(stream, sHead);
    Put(stream, tEscapeHTMLText8(pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L""));
    Put(stream, "</b> <i>Entry hidden/excluded by styleset mask (edition selection). Use F2 checkboxes or F1 "
                "dropdown selection lists to edit the edition selection. Use top right of Preview Area to change "
                "selected styleset/edition to view, or Multi-Columns-Mode to see all editions at once.</i></a>");
    // With bShowMasked the div is left open for the article, and the caller must close it.
    // Otherwise the box is complete here and nothing may follow inside it.
    if (!bShowMasked)
        Put(stream, "</div>");
    return bShowMasked;
}

void WriteEntryBody(const tsSectionPreview& page, wxOutputStream& stream, tcEntry* pEntry,
                    tcExportFormatted* pExporter, tcSortedEntry* pItem, bool bMasked, bool bTermForm)
{
    // Stops after the box when masked entries are hidden. When it goes on, the closing div at the
    // end matches the one left open by WriteMaskedBoxBegin.
    if (bMasked && !WriteMaskedBoxBegin(stream, pEntry, page.bShowMaskedEntries))
        return;
    tcAttribute* pItemAttr = pItem ? pItem->GetValAttr() : nullptr;
    // The sorted form is used when the item's value attribute is the one the page is indexed by. A
    // null attribute never matches, so an item without one gets the plain article, and so does a
    // call without bTermForm, as made for the extra style-set columns.
    if (bTermForm && pItemAttr && pItemAttr == page.pIndexByAttribute)
    {
        pExporter->WriteEntrySorted(pEntry, pItem);
        tcNode* pTerm = pItem->pValNode;
        // A term that is not the first node of its element type in the entry also gets the full
        // article after its sorted line. If an entry holds "car" and then "automobile", the row
        // sorted under "automobile" writes both, while the row under "car" writes the sorted form
        // alone.
        if (page.bTermSynonymsAsXRefs && pTerm &&
            tGetFirstNodeOfTypeInTree(pEntry, pTerm->GetElement()) != pTerm)
            pExporter->WriteArticle(pEntry);
    }
    else
        pExporter->WriteArticle(pEntry);
    if (bMasked)
        Put(stream, "</div>");
}

// The waypoint of the selected entry: its original snapshot.
void WriteWaypoint(tsSectionPreview& page, wxOutputStream& stream, tcEntry* pEntry)
{
    // The snapshot callback is optional; without it the result is the same as for an entry that
    // has no snapshot.
    std::string sOut = page.fSnapshotHTML ? page.fSnapshotHTML(pEntry) : std::string();
    // An entry never changed has no original to show: no empty box for it.
    // The section redraws the page once its first snapshot is taken.
    if (sOut.empty())
        return;
    std::string sToolbar;
    tAppendSnapshotsToolbarHTML(page, sToolbar, L"Original");
    std::string s = "<div class=\"waypoint-main\">" + sToolbar + "<div class=\"waypoint-entry\" id=\"wp_entry-" +
                    std::to_string(pEntry->GetID()) + "\">" + sOut + "</div></div>";
    Put(stream, s);
}

// Renders with the style set at nIndex current and puts the document's
// own index back before the lock goes, so that server threads never see
// the GUI's temporary choice.
template <typename F>
void WithStyleSet(tcDocument* pDoc, int nIndex, F f)
{
    // Takes no lock, so the caller must already hold the preview mutex. The restore is an ordinary
    // statement after f, so f has to return normally. Calls can be nested because each one puts
    // back the index it found: 0 to 2, inside it 2 to 1 and back to 2, then back to 0.
    const int nOld = pDoc->GetCurrentStyleSet();
    pDoc->SetCurrentStyleSet(nIndex);
    f();
    pDoc->SetCurrentStyleSet(nOld);
}

const char* const UNIT_BOX = "<div style=\"padding:0.2em; border:1px dotted grey;box-shadow:0.1em 0.1em 0.3em "
                             "#808080;margin:0.5em 0.3em 0.5em 0.3em;\">";
} // namespace

namespace
{
int s_nFixedScreenHeight = 0;
}

int tPreviewScreenHeight()
{
    // A positive height set through tSetPreviewScreenHeight replaces the height of the display;
    // setting 0 or less returns to the real display.
    if (s_nFixedScreenHeight > 0)
        return s_nFixedScreenHeight;
    return wxGetDisplaySize().GetHeight();
}

void tSetPreviewScreenHeight(int nPixels) { s_nFixedScreenHeight = nPixels; }

bool tsSectionPreview::IsTagged(const tcNode* pNode) const
{
    // The binary search needs panTagged in ascending order of ID; in an unsorted list tagged
    // entries could be missed.
    return pNode && panTagged && std::binary_search(panTagged->begin(), panTagged->end(), pNode->GetID());
}

bool tsSectionPreview::ShowsWidgets() const
{
    // Decides both whether widgets are created and whether the divs with their IDs are written.
    // The two must go together, since a widget can only update an element that exists, and only a
    // view with scripts can replace its content.
    return pController && Section.pProvider && Section.pProvider->SupportsScripts();
}

bool tsSectionPreview::IsRTL() const
{
    // Only the direction bit is tested, so other bits in the attribute do not matter: 6 & 4 is 4
    // and counts as right-to-left, while 3 & 4 is 0 and does not.
    return Section.pLanguage &&
           (static_cast<unsigned>(Section.pLanguage->GetAttributeIByID(2)) & LANG_DIR_RTL) != 0;
}

int tsSectionPreview::SectionPosition() const { return ::SectionPosition(Section.pLanguage ? Section.pLanguage : pSectionNode); }

tcStyles* tsSectionPreview::CurrentStyles() const
{
    tcDocument* pDoc = Section.pDoc;
    if (!pDoc)
        return nullptr;
    // The index is checked at both ends before use, so a document with no style set chosen, or
    // with an index left past the end of the list, gives null. Callers treat null as no style set.
    const int n = pDoc->GetCurrentStyleSet();
    return n >= 0 && n < pDoc->GetNumStyleSets() ? pDoc->GetStyleSet(n) : nullptr;
}

std::string tMakeWidgetElementID()
{
    // Counts up before it builds the text, so the first ID is "ri1". At 10000 the ID "ri10000" is
    // still returned, and the counter goes back to 0 so that the next one is "ri1" again. IDs are
    // therefore distinct within any 10000 successive calls, unless the counter is set from outside
    // in between.
    ++s_nWidgetElementCounter;
    std::string s = "ri" + std::to_string(s_nWidgetElementCounter);
    if (s_nWidgetElementCounter >= 10000)
        s_nWidgetElementCounter = 0;
    return s;
}

// The value given is the last number used, not the next: after a call with 0 the following ID is
// "ri1".
void tSetWidgetElementCounter(uint32_t n) { s_nWidgetElementCounter = n; }

int tClampMaxRefreshTime(int nSetting)
{
    // The result is always between 1 and 120000, so callers can compare a time with it without
    // treating 0 as a special case. For example 500 stays 500, and both 0 and 200000 become
    // 120000.
    if (nSetting <= 0 || nSetting > REFRESH_TIME_CAP)
        return REFRESH_TIME_CAP;
    return nSetting;
}

int tPreviewFollowingCount(const tsSectionPreview& page, int nScreenHeight, int nExtraRenders)
{
    if (page.bPreviewSelectedOnly)
        return 0;
    // Without the full layout the starting count is 16. With it the count follows the screen: a
    // height of 1080 gives 60, or 30 beside a wide tools window.
    int n = 16;
    if (page.bFullLayout)
    {
        n = nScreenHeight / 18;
        if (page.bWideToolsWindow)
            n /= 2;
    }
    // Extra renderings of the selected entry use up room on the page, so they are taken off before
    // the limits apply. From 30 and two extra style sets 28 remain; a term document then lowers
    // this to 10, or to 7 when the data source supports check-out.
    n -= nExtraRenders;
    n = std::min(n, page.nMaxPreviewEntries);
    if (page.bTermDocument)
        n = std::min(n, SupportsCheckout(page) ? 7 : 10);
    // Taking off the extra renderings can lead below zero, which means no following entries.
    return std::max(n, 0);
}

void tGetSiblingsAlongPath(tcNode* pStop, tcNode* pStart, std::vector<tcNode*>& aOut)
{
    if (!pStop)
        return;
    // Collects what lies beside the path from pStart up to pStop, level by level. If entry E has
    // children A and B, and A has a1 and a2, starting at a1 gives a2 and then B. Children of
    // pStart are not included, and equal nodes give nothing. If pStop is not an ancestor the walk
    // ends at the root, with everything gathered on the way still in aOut.
    for (tcNode* pNode = pStart; pNode && pNode != pStop;)
    {
        tcNode* pParent = pNode->GetParent();
        if (!pParent)
            return;
        for (tcNode* pChild : pParent->GetChildren())
            if (pChild != pNode)
                aOut.push_back(pChild);
        pNode = pParent;
    }
}

std::string GetEntryStatusHTML(const tsSectionPreview& page, tcNode* pNode, bool bShowCheckoutStatus)
{
    // Null gives an empty string, while a node with nothing to report gives a non-breaking space.
    // The cast may fail for a node that is not an entry; the checks that need an entry are then
    // skipped and the others still run.
    auto* pEntry = dynamic_cast<tcEntry*>(pNode);
    if (!pNode)
        return std::string();
    std::string s;
    if (pEntry && pEntry->IsIncomplete())
        s += "<a style=\"text-decoration:none\" href=\"#\" title=\"Entry incomplete marker\">?</a>";
    if (bShowCheckoutStatus && SupportsCheckout(page))
    {
        tcCheckout status;
        // The status is preset before the query, so if the query leaves it unchanged the icon
        // shows the entry as checked out by this user.
        status.m_nStatus = CHECKOUT_CHECKEDOUTSELF;
        page.pIO->GetCheckoutStatus(pNode, status, true);
        const wchar_t* sImage = L"Images/CheckedIn.gif";
        // A new entry shows the same icon as one checked out by this user, whatever the data
        // source answers.
        if ((pEntry && pEntry->IsNew()) || status.m_nStatus == CHECKOUT_CHECKEDOUTSELF)
            sImage = L"Images/CheckedOutSelf.gif";
        else if (status.m_nStatus == CHECKOUT_CHECKEDOUT)
            sImage = L"Images/CheckedOutOther.gif";
        s += "<img src=\"" + tPreviewImageURL(sImage) + "\" border=0 width=15 height=14>";
    }
    if (page.IsTagged(pNode))
    {
        if (!s.empty())
            s += "<br>";
        s += "<img src=\"" + tPreviewImageURL(L"Images/Menu/Tag.png") + "\" border=0 width=16 height=16>";
    }
    if (EntryHasFirstFindHighlight(pNode))
    {
        if (!s.empty())
            s += "<br>";
        s += "<img src=\"" + tPreviewImageURL(L"Images/Search.png") + "\" border=0 width=16 height=16>";
    }
    if (s.empty())
        s = "&nbsp;";
    return s;
}

namespace
{
// The status cell around icons made beforehand.
void WriteStatusCell(const tsSectionPreview& page, tcNode* pEntry, wxOutputStream& stream, bool bShowCheckoutStatus,
                     std::string sIcons, const std::string& sElementID)
{
    // The icons arrive ready-made because making them can involve a slow query, and this function
    // is called for entry rows while the preview mutex is held.
    if (sIcons.empty())
        sIcons = "&nbsp;";
    const bool bFound = EntryHasFirstFindHighlight(pEntry);
    const int nWidth = bShowCheckoutStatus && SupportsCheckout(page) ? 23 : 8;
    std::string sStyle;
    // The tag draws the left and top borders and a find hit the right and bottom ones, so a row
    // that has both shows both.
    if (page.IsTagged(pEntry))
        sStyle += "border-left:2px solid red;border-top:1px solid red;padding-left:1px;";
    if (bFound)
        sStyle += "border-right:1px solid blue;border-bottom:1px solid blue;padding-right:1px;";
    sStyle += "font-size:0.8em;min-width:" + std::to_string(nWidth) + "px;";
    std::string s = "<td width=" + std::to_string(nWidth) + " class=\"EntryStatus\" align=middle style=\"" +
                    sStyle + "\">";
    const bool bWidgets = page.ShowsWidgets();
    if (bWidgets)
    {
        // The div encloses just the icons. The status widget can then replace them later without
        // touching the cell or its borders.
        s += OpenDiv(sElementID);
        RecordID(page, sElementID);
    }
    s += sIcons;
    if (bWidgets)
        s += "</div>";
    s += "</td>";
    Put(stream, s);
}

void OutputEntryLocked(tsSectionPreview& page, wxOutputStream& stream, tcEntry* pEntry, bool bShowCheckoutStatus,
                       tcExportFormatted* pExporter, tcSortedEntry* pItem, const std::string& sIcons);
} // namespace

void OutputEntryStatusCell(const tsSectionPreview& page, tcNode* pEntry, wxOutputStream& stream,
                           bool bShowCheckoutStatus, const std::string& sElementID)
{
    // Queries the status and writes the cell in one step, without taking the preview mutex.
    WriteStatusCell(page, pEntry, stream, bShowCheckoutStatus, GetEntryStatusHTML(page, pEntry, bShowCheckoutStatus),
                    sElementID);
}

std::string tAnalyzerTextMatchHTML(const std::wstring& sText, int nStart, int nLength)
{
    char sHead[64];
    std::snprintf(sHead, sizeof sHead, " text[%d,%d]", nStart, nLength);
    std::string s = sHead;
    const int nSize = static_cast<int>(sText.size());
    // A negative start is reported as a chain with the whole text, since there is no position to
    // split it at.
    if (nStart < 0)
        return s + "[<b>chain?</b>] <b>&ldquo;" + tEscapeHTMLText8(sText) + "&rdquo;</b>";
    if (nStart > 0 || nSize > nLength)
    {
        // Both ends are kept within the text, so the three substr calls cannot run past it.
        // "hello" with start 1 and length 3 gives a = 1 and b = 4, and "ell" is coloured between
        // "h" and "o". A start of 9 gives 5 for both ends, with all the text in front and nothing
        // coloured.
        const int a = std::min(nStart, nSize);
        const int b = std::min(nSize, a + std::max(nLength, 0));
        return s + "<b>PARTIAL</b>[<b>&ldquo;" + tEscapeHTMLText8(sText.substr(0, static_cast<size_t>(a))) +
               "<span style=\"background-color:#CCFFCC;\">" +
               tEscapeHTMLText8(sText.substr(static_cast<size_t>(a), static_cast<size_t>(b - a))) + "</span>" +
               tEscapeHTMLText8(sText.substr(static_cast<size_t>(b))) + "&rdquo;</b>]";
    }
    return s + "<b>FULLMATCH</b> <b>&ldquo;<span style=\"background-color:#CCCCFF;\">" + tEscapeHTMLText8(sText) +
           "</span>&rdquo;</b>";
}

std::string tAnalyzerBoxHTML(tcFilterParser& analyzer, tcNode* pEntry)
{
    std::string s = "<div style=\"border:dotted:1px grey;font-size:0.9em;\">";
    std::vector<tsHighlight> aHighlights;
    // The first pass only finds out which nodes the analyzer highlights. Each of them is parsed
    // again below to get the details of its matches. Without an entry or a pass the box is closed
    // empty.
    if (!pEntry || !analyzer.Pass(pEntry, &aHighlights))
        return s + "</div>";
    tcParserRules& rules = analyzer.m_Parser.m_Rules;
    // Without a root rule nothing passes, so the parses below always have one.
    const tsParserRule* pRoot = rules.FindRule(L"root");
    std::set<std::wstring> setNoted;
    tsParseMatchInfo info;
    for (const tsHighlight& h : aHighlights)
    {
        if (!h.pNode || !pRoot)
            continue;
        // One info object serves all nodes, so the previous node's frames have to be cleared
        // before each parse. Only the last frame is listed, which is why an empty list of frames
        // is skipped.
        info.Clear();
        tsNodeEat eat;
        eat.pNode = h.pNode;
        if (!analyzer.m_Parser.Parse(eat, pRoot, &info) || info.frames.empty())
            continue;
        for (const tsParseMatch& m : info.frames.back())
        {
            s += "<br>";
            const std::wstring sRule = m.pRule ? m.pRule->sName : std::wstring();
            bool bSpan = false;
            // Action keys are patterns matched against the rule's name, and one rule can match
            // several. The loop therefore runs to the end and notes each of them for the list of
            // actions below.
            for (const auto& action : rules.m_Actions)
                if (tRegMatch(sRule, action.first, true))
                {
                    setNoted.insert(action.first);
                    bSpan = true;
                }
            if (bSpan)
                s += "<span style=\"background-color:#FFDDDD\">";
            s += "match:";
            if (m.pRule)
                s += "(rule=<b><span style=\"color:navy\">" + tEscapeHTMLText8(sRule) + "</span></b>)";
            if (m.pNode)
            {
                s += "(node)";
                if (tcElement* pElement = m.pNode->GetElement())
                    s += "(" + tEscapeHTMLText8(pElement->GetName()) + ")";
                // The class test makes the static_cast valid. Matches on other kinds of node show
                // just the node and its element name.
                if (m.pNode->IsClass(NODE_TEXTNODE))
                    s += tAnalyzerTextMatchHTML(static_cast<tcText*>(m.pNode)->GetTextStr(), m.nStart, m.nLength);
            }
            if (bSpan)
                s += "</span>";
        }
    }
    s += "<br>";
    // All actions are listed, and those noted for at least one match get the background used for
    // the matches themselves. This shows rules with an action that did not apply here as well.
    for (const auto& action : rules.m_Actions)
    {
        s += "<br>";
        const bool bNoted = setNoted.count(action.first) != 0;
        if (bNoted)
            s += "<span style=\"background-color:#FFDDDD\">";
        s += "<b>ACTION[" + tEscapeHTMLText8(action.first) + "]:";
        for (const tsParseAction& a : action.second)
        {
            s += tEscapeHTMLText8(a.sName) + "(";
            // Each parameter is quoted and all but the first get a leading comma, so two
            // parameters a and b are printed as "a","b".
            for (size_t i = 0; i < a.asParams.size(); ++i)
                s += (i ? ",\"" : "\"") + tEscapeHTMLText8(a.asParams[i]) + "\"";
            s += ");";
        }
        s += "</b>";
        if (bNoted)
            s += "</span>";
    }
    return s + "</div>";
}

void OutputEntry(tsSectionPreview& page, wxOutputStream& stream, tcEntry* pEntry, bool bShowCheckoutStatus,
                 tcExportFormatted* pExporter, tcSortedEntry* pItem, int nStyleSet)
{
    if (!pEntry || !pExporter)
        return;
    tcDocument* pDoc = page.Section.pDoc;
    // The check-out query may ask the data source over the network: it runs
    // before the lock is taken.
    const std::string sIcons = GetEntryStatusHTML(page, pEntry, bShowCheckoutStatus);
    // Server threads render the same document through Entry2HTML and read
    // its current style set: the row holds the preview mutex over its
    // renderings and over any style-set switch with its restore.
    tcRenderLock lock;
    // The switch encloses the complete row, so mask, colours and column order all follow
    // nStyleSet. With OUTPUT_ENTRY_CURRENT_STYLES, or without a document, the row uses the index
    // as it stands.
    if (nStyleSet != OUTPUT_ENTRY_CURRENT_STYLES && pDoc)
    {
        WithStyleSet(pDoc, nStyleSet,
                     [&] { OutputEntryLocked(page, stream, pEntry, bShowCheckoutStatus, pExporter, pItem, sIcons); });
        return;
    }
    OutputEntryLocked(page, stream, pEntry, bShowCheckoutStatus, pExporter, pItem, sIcons);
}

namespace
{
void OutputEntryLocked(tsSectionPreview& page, wxOutputStream& stream, tcEntry* pEntry, bool bShowCheckoutStatus,
                       tcExportFormatted* pExporter, tcSortedEntry* pItem, const std::string& sIcons)
{
    // Expects the preview mutex to be held and pEntry and pExporter to be non-null, as OutputEntry
    // ensures. The current style set is read here, after any switch, so the mask and the colours
    // belong to the set being drawn.
    tcDocument* pDoc = page.Section.pDoc;
    tcLanguage* pLanguage = page.Section.pLanguage;
    CHtmlProvider* pProvider = page.Section.pProvider;
    tcStyles* pStyles = page.CurrentStyles();
    const bool bMasked = tIsMasked(pEntry, pStyles);
    // Three IDs are taken for each row even on a page without widgets. The same strings go into
    // the widgets below and into the divs written further on, which ties each widget to its
    // element.
    const std::string sEntryID = tMakeWidgetElementID();
    const std::string sEditID = tMakeWidgetElementID();
    const std::string sStatusID = tMakeWidgetElementID();
    const bool bWidgets = page.ShowsWidgets();
    const unsigned nID = pEntry->GetID();
    if (bWidgets)
    {
        // The article widget keeps the style set this row is drawn with, so a later refresh
        // renders the entry with that set even if another one is current by then.
        AddWidget(page, new tcWidgetEntryHTML(page.pWindow, pProvider, sEntryID, pDoc, pLanguage, nID, pStyles),
                  sEntryID, nID);
        AddWidget(page, new tcWidgetEntryEditStatus(pProvider, sEditID, pLanguage, nID), sEditID, nID);
        AddWidget(page, new tcWidgetEntryStatus(page.pWindow, pDoc, pProvider, sStatusID, pLanguage, nID),
                  sStatusID, nID);
    }
    const bool bRTL = page.IsRTL();
    const char* sDir = bRTL ? " DIR=\"RTL\"" : " DIR=\"LTR\"";
    // Shared by both directions; the caller supplies the opening td, which differs in alignment,
    // and the lambda closes the cell.
    auto EditStatusCell = [&](const char* sOpen) {
        std::string s = sOpen;
        if (bWidgets)
        {
            s += OpenDiv(sEditID);
            RecordID(page, sEditID);
        }
        s += tGetEntryUnsavedMarkerHTML(pEntry);
        if (bWidgets)
            s += "</div>";
        s += "</td>";
        Put(stream, s);
    };
    // Opens the div only for pages with widgets. The callers must close it under the same
    // condition, or the table markup becomes unbalanced.
    auto BodyDiv = [&](const std::string& sID) {
        if (bWidgets)
        {
            Put(stream, OpenDiv(sID));
            RecordID(page, sID);
        }
    };
    Put(stream, "<tr>");
    // The right-to-left row mirrors the cell order: article, status icons, unsaved marker. It is
    // complete at the return, so the style-set colours, the columns, the analyzer box and the
    // snapshot belong to the left-to-right row.
    if (bRTL)
    {
        Put(stream, std::string("<td") + sDir + " class=\"Entry\">");
        BodyDiv(sEntryID);
        if (g_nHTMLProvider >= 1 && g_nHTMLProvider <= 3)
            Put(stream, "<p style=\"margin-right:5pt;text-indent:-5pt\">");
        WriteEntryBody(page, stream, pEntry, pExporter, pItem, bMasked, true);
        if (bWidgets)
            Put(stream, "</div>");
        Put(stream, "</td>");
        WriteStatusCell(page, pEntry, stream, bShowCheckoutStatus, sIcons, sStatusID);
        EditStatusCell("<td width=8 align=right class=\"EntryStatus\">");
        Put(stream, "</tr>\r\n");
        return;
    }
    EditStatusCell("<td width=8 class=\"EntryStatus\">");
    WriteStatusCell(page, pEntry, stream, bShowCheckoutStatus, sIcons, sStatusID);
    if (pStyles)
        Put(stream, std::string("<td") + sDir + " class=\"Entry\" style=\"color:#" +
                        tEscapeHTMLAttr8(tGetColourF(pStyles)) + ";background-color:#" +
                        tEscapeHTMLAttr8(tGetColourB(pStyles)) + ";\">");
    else
        Put(stream, std::string("<td") + sDir + " class=\"Entry\">");
    const int nSets = pDoc ? pDoc->GetNumStyleSets() : 0;
    const int nCurrent = pDoc ? pDoc->GetCurrentStyleSet() : -1;
    // With column view each style set gets its own column inside the article cell, headed by its
    // name. A document without style sets keeps the plain cell.
    const bool bColumns = page.Settings.bColumnView && nSets > 0;
    if (bColumns)
    {
        Put(stream, "<table border=1 cellpadding=1 cellspacing=0 style=\"box-shadow:0.1em 0.1em 0.3em "
                    "#808080\"><tr>");
        for (int i = 0; i < nSets; ++i)
        {
            // The columns begin at the current set and wrap round: with three sets and index 1 the
            // order is 1, 2, 0. A negative index counts as 0. The article loop below uses the same
            // formula, which keeps headings and columns in step.
            tcStyles* pSlot = pDoc->GetStyleSet(((nCurrent < 0 ? 0 : nCurrent) + i) % nSets);
            Put(stream, "<td style=\"font-size:0.8em\">");
            if (pSlot && pSlot->GetName())
                Put(stream, tEscapeHTMLText8(pSlot->GetName()));
            Put(stream, "</td>");
        }
        Put(stream, "</tr><tr><td style=\"vertical-align:top;\">");
    }
    BodyDiv(sEntryID);
    WriteEntryBody(page, stream, pEntry, pExporter, pItem, bMasked, true);
    if (bWidgets)
        Put(stream, "</div>");
    if (bColumns)
    {
        Put(stream, "</td>");
        // Starts at 1 because the current set's column has already been written with the row's own
        // element ID.
        for (int i = 1; i < nSets; ++i)
        {
            const int nSlot = ((nCurrent < 0 ? 0 : nCurrent) + i) % nSets;
            tcStyles* pSlot = pDoc->GetStyleSet(nSlot);
            if (tSoftAssert(pSlot != nullptr, "Section_Preview", __LINE__, "pStylesToShow!=NULL"))
                continue;
            Put(stream, "<td style=\"vertical-align:top;\">");
            // Every further column gets an ID and a widget bound to its own style set, so it can
            // be refreshed alone. The mask is tested against that set too, so an entry can be
            // hidden in one column and shown in the next.
            WithStyleSet(pDoc, nSlot, [&] {
                const std::string sColumnID = tMakeWidgetElementID();
                if (bWidgets)
                    AddWidget(page,
                              new tcWidgetEntryHTML(page.pWindow, pProvider, sColumnID, pDoc, pLanguage, nID, pSlot),
                              sColumnID, nID);
                BodyDiv(sColumnID);
                WriteEntryBody(page, stream, pEntry, pExporter, pItem, tIsMasked(pEntry, pSlot), false);
                if (bWidgets)
                    Put(stream, "</div>");
            });
            Put(stream, "</td>");
        }
        Put(stream, "</tr></table>");
    }
    // The box parses afresh; the match map stays as the selection filled it,
    // since the tree's labels show it too.
    if (pEntry == page.Section.pSelectedEntry)
        if (const std::shared_ptr<tcFilterParser> pAnalyzer = g_pParserAnalyzer)
            Put(stream, tAnalyzerBoxHTML(*pAnalyzer, pEntry));
    // Only the selected entry has its snapshot shown, inside the article cell and below whatever
    // columns or analyzer box came before it.
    if (pEntry == page.Section.pSelectedEntry && page.Settings.bShowOriginalSnapshot)
        WriteWaypoint(page, stream, pEntry);
    Put(stream, "</td></tr>\r\n");
}

} // namespace

void OutputEntry2(tcDocument* pDoc, wxOutputStream& stream, tcExportFormatted* pExporter, tcSortedEntry* pItem)
{
    // The row's own node is preferred to the entry, because in these documents a sorted row can
    // stand for a node other than the entry. Without either, nothing is written.
    tcNode* pNode = pItem ? (pItem->pRowNode ? pItem->pRowNode : pItem->GetEntry()) : nullptr;
    if (!pNode || !pExporter)
        return;
    tcRenderLock lock;
    tcStyles* pStyles = nullptr;
    if (pDoc)
    {
        const int n = pDoc->GetCurrentStyleSet();
        pStyles = n >= 0 && n < pDoc->GetNumStyleSets() ? pDoc->GetStyleSet(n) : nullptr;
    }
    Put(stream, "<tr><td width=8>&nbsp;</td><td>&nbsp;</td>");
    if (pStyles)
        Put(stream, "<td style=\"color:#" + tEscapeHTMLAttr8(tGetColourF(pStyles)) + ";background-color:#" +
                        tEscapeHTMLAttr8(tGetColourB(pStyles)) + ";\">");
    else
        Put(stream, "<td>");
    // The wrapper sets plain black on white around the element, so the exporter starts from known
    // colours.
    tcStyle wrapper;
    wrapper.SetColourB(L"FFFFFF");
    wrapper.SetColourF(L"000000");
    tcStyleElement defaultStyle;
    defaultStyle.pElement = pNode->GetElement();
    // Without a style set a default style is made for the node's element so that it can still be
    // written. A node without an element gets a null style in that case.
    const tcStyleElement* pElementStyle =
        pStyles ? pStyles->FindElementStyle(pNode->GetElement()) : (pNode->GetElement() ? &defaultStyle : nullptr);
    // The begin and end calls must stay nested in this order: style, group, element, end of group,
    // end of style.
    pExporter->StyleBegin(&wrapper, 0);
    pExporter->BeginGroup(pNode->GetElement(), pElementStyle);
    pExporter->WriteElement(pNode, pElementStyle, 0, 1);
    pExporter->EndGroup(pNode->GetElement(), pElementStyle);
    pExporter->StyleEnd(&wrapper);
    Put(stream, "</td></tr>\r\n");
}

namespace
{
void AppendNotices(const tsSectionPreview& page, std::string& sPage)
{
    const char* const NOTICE = "<p align=center style=\"font-size:1.2em;font-weight:bold;box-shadow:0.2em 0.2em "
                               "0.4em #808080;background-color:#ad8d6b;color:white;padding:3px;border:";
    // Each notice depends on its own condition, so several can appear one below the other. The
    // lock query needs a data source that supports check-out, which SupportsCheckout tests first.
    if (SupportsCheckout(page) && page.pIO->CheckDocLock())
        sPage += std::string(NOTICE) + "3px solid red\">[Database lock is set]</p>";
    if (g_bAdminNoUpdateTimestamps)
        sPage += std::string(NOTICE) + "1px solid red\">[SUPERUSER NO-UPDATE-TIMESTAMPS IS ON!]</p>";
    if (tsSuperuserSettings::m_nEditEventsSuspended > 0)
        sPage += std::string(NOTICE) + "1px solid red\">[SUPERUSER Edit Events Suspended]</p>";

    const char* const WARNING = "<p align=center style=\"font-style:italic;font-size:0.9em;border:1px dotted "
                                "white;background-color:#603030;color:white;padding:0.3em;margin:0.3em;\">";
    if (page.pIO)
    {
        const std::wstring sSource = page.pIO->GetDatasource().ToStdWstring();
        const std::wstring& sBackups = page.Settings.sBackupFolder;
        // The test is a plain, case-sensitive comparison of the start of the data source. An empty
        // folder setting is excluded because every text starts with an empty one, and the warning
        // would then appear on each page.
        if (!sBackups.empty() && sSource.compare(0, sBackups.size(), sBackups) == 0)
            sPage += std::string(WARNING) +
                     "Warning: You are working 'in' your configured backups folder. If this is intentional, you "
                     "can ignore this message. (This message is just to help prevent work mistakenly being done "
                     "in a backup file, in case this is not the intention.)</p>";
    }
    if (page.Section.pDoc && page.Section.pDoc->GetNumStyleSets() == 0)
        sPage += std::string(WARNING) +
                 "Warning: Your document has no 'style set' defined, it may not display correctly here. It is "
                 "recommended you create a style set (select the 'Format/Styles' menu option, click 'Edit sets of "
                 "styles', and create a new set of styles).</p>";
}

void AppendServerStatus(std::string& sPage)
{
    // The hook is optional, and an empty answer leaves out the heading too. The lines appear in
    // key order because they come from a std::map.
    if (!tServiceHooks().fServerStatus)
        return;
    const std::map<std::wstring, std::wstring> map = tServiceHooks().fServerStatus();
    if (map.empty())
        return;
    sPage += "<div><b>Server Status:</b><br>";
    for (const auto& kv : map)
        sPage += tEscapeHTMLText8(kv.first) + ":" + tEscapeHTMLText8(kv.second) + "<br>";
    sPage += "</div>";
}

void AppendUnitBoxes(tsSectionPreview& page, std::string& sPage)
{
    // The caller has to make sure that a node is selected and that the document is XLIFF or TMX;
    // neither pointer is tested here.
    tcDocument* pDoc = page.Section.pDoc;
    tcNode* pSelected = page.Section.pSelectedNode;
    tcResultsHTMLGenerator generator;
    // Each line is labelled with the language its file gives it.
    auto Box = [&](tcNode* pNode) {
        // The search starts at the node itself and goes up to the nearest file element. Without
        // one both languages stay empty and the lines are still shown.
        tcNode* pFile = pNode;
        while (pFile && !(pFile->GetElement() && pFile->GetElement()->GetName() &&
                          std::wstring(pFile->GetElement()->GetName()) == L"file"))
            pFile = pFile->GetParent();
        const std::wstring sSource = pFile ? tQueryS(pFile, L"@source-language") : std::wstring();
        const std::wstring sTarget = pFile ? tQueryS(pFile, L"@target-language") : std::wstring();
        std::vector<tsLineInfo> aLines;
        aLines.emplace_back(tChildSegmentDisplayText(pNode, L"source"), sSource, -1, 0);
        aLines.emplace_back(tChildSegmentDisplayText(pNode, L"target"), sTarget, -1, 0);
        sPage += UNIT_BOX;
        generator.GenerateLines(sPage, -1, aLines);
        sPage += "</div>";
    };
    if (tIsXLIFFDocument(pDoc))
    {
        Box(pSelected);
        if (page.bPreviewSelectedOnly || !page.papSorted)
            return;
        const int nRows = static_cast<int>(page.papSorted->size());
        // Looks at up to nine rows after the selected one, so for row 4 these are rows 5 to 13.
        // Rows for a file element or without a node are skipped but still count towards the nine.
        for (int i = page.nSelectedRow + 1; i <= page.nSelectedRow + 9 && i < nRows; ++i)
        {
            tcSortedEntry* pItem = (*page.papSorted)[static_cast<size_t>(i)];
            tcNode* pNode = pItem ? (pItem->pRowNode ? pItem->pRowNode : pItem->GetEntry()) : nullptr;
            if (!pNode || (pNode->GetElement() && pNode->GetElement()->GetName() &&
                           std::wstring(pNode->GetElement()->GetName()) == L"file"))
                continue;
            Box(pNode);
        }
        return;
    }
    // TMX: one line per segment with its variant's language.
    tcDTD* pDTD = pDoc->GetDTD();
    // The elements are looked up by name once, so that the segments can be found by ID and their
    // parents compared by pointer.
    tcElement* pTuv = pDTD ? pDTD->FindElementByName(L"tuv") : nullptr;
    tcElement* pSeg = pDTD ? pDTD->FindElementByName(L"seg") : nullptr;
    sPage += UNIT_BOX;
    if (!pTuv || !pSeg)
    {
        sPage += "Could not find tuv or seg element in DTD, is this a valid TMX document?</div>";
        return;
    }
    std::vector<tcNode*> aSegs;
    pSelected->FindDescendantsOfElementType(pSeg->GetID(), aSegs);
    std::vector<tsLineInfo> aLines;
    for (tcNode* pNode : aSegs)
    {
        // Segments without text get no line. The language comes from the parent only if that is a
        // tuv element; other segments are listed without one.
        const std::wstring sText = tSegmentDisplayText(pNode);
        if (sText.empty())
            continue;
        std::wstring sLang;
        if (pNode->GetParent() && pNode->GetParent()->GetElement() == pTuv)
            sLang = tGetXMLLang(pNode->GetParent());
        aLines.emplace_back(sText, sLang, -1, 0);
    }
    generator.GenerateLines(sPage, -1, aLines);
    sPage += "</div>";
}

void AppendErrorRow(const tsSectionPreview& page, wxOutputStream& stream, const std::vector<tcError>& aErrors)
{
    const bool bRTL = page.IsRTL();
    std::string s = "<tr>";
    // The row has to have three cells like the entry rows. The two filler cells stand on the side
    // where the entry's status cells are, left here and right for right-to-left sections.
    if (!bRTL)
        s += "<td width=8>&nbsp;</td><td width=8>&nbsp;</td>";
    s += "<td style=\"margin:0;padding:0\"><div style=\"margin:2px 4px 4px 4px;padding:2px;border:1px solid "
         "#C04040;font-size:0.9em;color:#B01010;background-color:#FCFCFC;\">";
    // The link carries two commands separated by a semicolon: the first toggles the setting
    // through the controller, and the second has the section redraw, so the row disappears at
    // once.
    const std::wstring sLink =
        tMakeCommandsHexLink(L"," + tGetInterfaceHandleText(page.pInterfaceController) +
                             L",ToggleUserSetting,/Preview,RealTimeErrorChecks;," +
                             tGetInterfaceHandleText(page.pInterfaceSection) + L",RefreshPreview");
    s += "<a href=\"" + tEscapeHTMLAttr8(tToUTF8(sLink)) +
         "\" title=\"Click here to hide real-time error checks (you can use the Options/Preferences dialog to "
         "re-enable this)\">Hide real-time error checks</a><br><font color=\"#B01010\">";
    bool bFirst = true;
    for (const tcError& error : aErrors)
    {
        if (!bFirst)
            s += "<br>";
        bFirst = false;
        s += "&nbsp;&bull; ";
        if (error.m_pNode)
        {
            char sLinkText[160];
            // An error on an attribute links to entry, node and attribute IDs, with 0 when the
            // node has no entry; other errors link to the node alone. Only numbers and fixed text
            // go into the buffer. The message has no fixed length and is appended separately.
            if (error.m_pAttribute)
            {
                tcNode* pOwner = tGetNodeEntry(error.m_pNode);
                std::snprintf(sLinkText, sizeof sLinkText, "<a href=\"vantor://ATTR/%u.%u,%u/\"%s>",
                              pOwner ? pOwner->GetID() : 0u, error.m_pNode->GetID(), error.m_pAttribute->GetID(),
                              " style=\"color:#B01010\"");
            }
            else
                std::snprintf(sLinkText, sizeof sLinkText, "<a href=\"vantor://ELEMENT_wqcmdsep_%u/\"%s>",
                              error.m_pNode->GetID(), " style=\"color:#B01010\"");
            s += sLinkText;
        }
        s += tEscapeHTMLText8(error.m_sMessage.ToStdWstring());
        if (error.m_pNode)
            s += "</a>";
        s += "&nbsp;";
    }
    s += "</font></div></td>";
    if (bRTL)
        s += "<td width=8>&nbsp;</td><td width=8>&nbsp;</td>";
    s += "</tr>";
    Put(stream, s);
}

void AppendXMLViewRow(tsSectionPreview& page, wxOutputStream& stream, tcEntry* pEntry, bool bTree)
{
    std::string s = "<tr><td>&nbsp;</td><td>&nbsp;</td><td><table cellpadding=0 cellspacing=0 border=0 "
                    "style=\"padding:0;margin:0;\"><tr><td>";
    // The closing link toggles the same view that this row shows, so the command has to match
    // bTree.
    const std::wstring sLink = tMakeCommandsHexLink(L"," + tGetInterfaceHandleText(page.pInterfaceSection) +
                                                    (bTree ? L",TogglePreviewXMLTree" : L",TogglePreviewXML"));
    s += "<div style=\"font-size:0.9em;border:1px solid green;border-radius:0.4em; padding:0.3em; margin:0.3em; "
         "box-shadow:0.3em 0.3em #888888;\">XML: [ <a href=\"" +
         tEscapeHTMLAttr8(tToUTF8(sLink)) +
         (bTree ? "\">Close XML-Tree View</a> ]<br>" : "\">Close XML View</a> ]<br>");
    const std::string sID = tMakeWidgetElementID();
    const bool bWidgets = page.ShowsWidgets();
    if (bWidgets)
    {
        s += OpenDiv(sID);
        RecordID(page, sID);
    }
    // The content goes into the page now, and the widget is registered for later updates of the
    // same element. Without a tree hook the tree view stays empty but its frame and closing link
    // remain.
    std::string sContent;
    if (bTree)
    {
        if (tServiceHooks().fXMLTreeView)
            tServiceHooks().fXMLTreeView(sContent, page.Section.pDoc, pEntry);
    }
    else
        tGenerateEntryXMLView(sContent, pEntry);
    s += sContent;
    if (bWidgets)
    {
        AddWidget(page, new tcWidgetEntryXML(page.Section.pProvider, sID, page.Section.pLanguage, pEntry->GetID()),
                  sID, pEntry->GetID());
        s += "</div>";
    }
    s += "</div><br></td></tr></table></td></tr>";
    Put(stream, s);
}

tcSortedEntry* RowItem(const tsSectionPreview& page, int nRow)
{
    // Rows come from outside, and -1 or a row past the end gives null, so callers need only one
    // test.
    if (!page.papSorted || nRow < 0 || nRow >= static_cast<int>(page.papSorted->size()))
        return nullptr;
    return (*page.papSorted)[static_cast<size_t>(nRow)];
}

void AppendEntryBody(tsSectionPreview& page, std::string& sPage, const wxStopWatch& watch)
{
    tcDocument* pDoc = page.Section.pDoc;
    // The selected entry can be a node that is not a tcEntry. pSelected is then null, and the
    // steps below that need an entry test for it.
    auto* pSelected = dynamic_cast<tcEntry*>(page.Section.pSelectedEntry);
    // The budget is compared with a watch started at the top of the page, so time spent on the
    // header and the notices counts as well.
    const int nBudget = tClampMaxRefreshTime(page.Settings.nMaxRefreshTime);
    tcStyles* pStyles = page.CurrentStyles();

    if (page.bShowHeadwordPreview && pSelected)
    {
        sPage += "<b><font face=\"" + tEscapeHTMLAttr8(GetStyleFont(pStyles, ELEMID_ENTRY, 1)) + "\" size=\"+2\">" +
                 tEscapeHTMLText8(pSelected->GetLemmaSign() ? pSelected->GetLemmaSign() : L"");
        if (pSelected->GetHomNum() > 0)
            sPage += "<sup><font size=\"-1\">[" + std::to_string(pSelected->GetHomNum()) + "]</font></sup>";
        sPage += "</font></b>\r\n";
    }
    sPage += "<p>";

    SExportOptions options;
    FillOptions(page, options);
    const std::vector<tsHighlight> aFind = FindHighlights();
    FillFindOptions(page, aFind, options);
    // Editing on a full page needs both switches.
    const bool bEditInPreview = g_bSmartPreview && g_bEditPreview;

    tcHTMLGenerator generator;
    FillPreviewGenerator(page, bEditInPreview, pDoc, generator, options);

    wxMemoryOutputStream stream;
    // One exporter serves every row of the page, so state set for one entry has to be taken back
    // before the next. The deleter returns it through tDelExporter on every way out.
    std::unique_ptr<tcExportFormatted, void (*)(tcExportFormatted*)> pExporter(tAllocCurrentSelectedExporter(pDoc),
                                                                                tDelExporter);
    {
        // The guard's block ends before the rows, since OutputEntry takes the mutex again for each
        // row. Loading entries can then happen between rows without holding it.
        tcRenderLock lock;
        pExporter->Init(&stream, &options, &generator);
        pExporter->SetLanguage(page.Section.pLanguage);
    }

    Put(stream, g_bShowDebugInfo
                    ? "<table border=1 cellspacing=0 cellpadding=0 style=\"margin:1px\" width=\"100%\">\r\n"
                    : "<table border=0 cellspacing=0 cellpadding=0 style=\"margin:1px\" width=\"100%\">\r\n");
    // With a single style set there is nothing to compare, so the headings and extra renderings
    // start from two.
    const bool bAllSets = page.Section.bPreviewAllStyleSets && pDoc && pDoc->GetNumStyleSets() >= 2;
    if (bAllSets)
        Put(stream, "<tr><td>&nbsp;</td><td>&nbsp;</td><td style=\"font-size: 1em; border-top: 1px solid "
                    "#303030\"><b>" +
                        tEscapeHTMLText8(pStyles && pStyles->GetName() ? pStyles->GetName() : L"") + ":</b></td></tr>");

    std::vector<tsHighlight> aHighlights;
    // The exporter is given the address of this list, which is why the find hits are added before
    // it is set. The list has to outlive the renderings that use it.
    tAddHighlights(page.Section, pSelected, aHighlights);
    aHighlights.insert(aHighlights.end(), aFind.begin(), aFind.end());
    if (!aHighlights.empty())
        pExporter->SetHighlights(&aHighlights);
    std::vector<tcNode*> aCollapse;
    if (page.bPreviewSelectedSubtree && page.Section.pSelectedNode)
    {
        // With just the subtree wanted, everything beside the path from the selected node up to
        // the entry is handed over for collapsing. The vector must stay alive until
        // SetCollapse(nullptr) below.
        tGetSiblingsAlongPath(pSelected, page.Section.pSelectedNode, aCollapse);
        pExporter->SetCollapse(&aCollapse);
    }
    std::vector<tcError> aErrors;
    // Errors that the exporter meets are gathered for the selected entry only; the pointer is
    // cleared right after that rendering so that following entries add nothing to the row of
    // errors.
    pExporter->m_pErrors = &aErrors;

    const bool bXMLType = tIsXMLTypeDocument(pDoc);
    tcSortedEntry* pSelectedItem = RowItem(page, page.nSelectedRow);
    if (bXMLType)
    {
        if (pSelectedItem)
            OutputEntry2(pDoc, stream, pExporter.get(), pSelectedItem);
    }
    else
        OutputEntry(page, stream, pSelected, true, pExporter.get(), pSelectedItem);
    pExporter->m_pErrors = nullptr;
    pExporter->SetCollapse(nullptr);
    // Only the selected entry is editable, so the edit flag is cleared in the generator that the
    // other rows share. The click setting is put back in the exporter's own m_Options, because
    // that is the copy in use once Init has run.
    generator.m_HTMLOptions.bEditInPreview = false;
    pExporter->m_Options.bClickToSelect = page.bClickToSelect;
    // apWritten records what the page shows, and the loop over the following entries uses it to
    // avoid showing an entry twice.
    page.apWritten.push_back(pSelected);

    if (page.bRealtimeFilterCheck && pSelected && page.pWindow)
    {
        // The filter may consist of several objects, all listed in apAllocated. They are deleted
        // through that list even when no filter comes back, and pFilter itself is not deleted
        // separately.
        std::vector<tcFilter*> apAllocated;
        if (tcFilter* pFilter = page.pWindow->BuildPanelFilterForPreview(apAllocated))
        {
            std::vector<tsHighlight> aHits;
            if (pFilter->Pass(pSelected, &aHits))
            {
                auto Add = [&](tcNode* pNode, tcAttribute* pAttr) {
                    tcError error;
                    error.SetError(L"Filter auto-check condition match");
                    error.SetNode(pNode);
                    error.SetAttribute(pAttr);
                    aErrors.push_back(error);
                };
                for (const tsHighlight& h : aHits)
                    Add(h.pNode, h.pAttribute);
                // A filter can pass without naming a place. The entry itself is then reported, so
                // that the match is not lost.
                if (aHits.empty())
                    Add(pSelected, nullptr);
            }
        }
        for (tcFilter* p : apAllocated)
            delete p;
    }
    // Errors from the exporter and from the filter check appear only through this row, so
    // switching off real-time checks hides them too.
    if (page.Settings.bRealTimeErrorChecks && pSelected)
    {
        if (tServiceHooks().fGetEntryErrors)
            tServiceHooks().fGetEntryErrors(pSelected, aErrors);
        if (!aErrors.empty())
            AppendErrorRow(page, stream, aErrors);
    }

    page.nExtraRenders = 0;
    // Style sets are placed one below the other only when column view is off, since the columns
    // already show them all inside the first row.
    if (bAllSets && !page.Settings.bColumnView && pSelected)
    {
        const int nSets = pDoc->GetNumStyleSets();
        const int nCurrent = pDoc->GetCurrentStyleSet() < 0 ? 0 : pDoc->GetCurrentStyleSet();
        for (int i = 1; i < nSets; ++i)
        {
            // Starts after the current set and wraps round: with three sets and index 1, sets 2
            // and 0 follow. Both count as extra renderings, which reduces the number of following
            // entries by two.
            const int nSlot = (nCurrent + i) % nSets;
            tcStyles* pSlot = pDoc->GetStyleSet(nSlot);
            if (tSoftAssert(pSlot != nullptr, "Section_Preview", __LINE__, "pStylesToShow!=NULL"))
                continue;
            Put(stream, "<tr><td>&nbsp;</td><td>&nbsp;</td><td style=\"font-size: 0.8em; border-top: 1px solid "
                        "#303030;\"><b>" +
                            tEscapeHTMLText8(pSlot->GetName() ? pSlot->GetName() : L"") + ":</b></td></tr>");
            OutputEntry(page, stream, pSelected, false, pExporter.get(), pSelectedItem, nSlot);
            ++page.nExtraRenders;
        }
        Put(stream, "<tr><td>&nbsp;</td><td>&nbsp;</td><td style=\"border-top: 1px solid #303030\">&nbsp;</td></tr>");
    }
    // The highlights stay in place through the extra style sets, which show the same entry, and
    // are removed before other entries are written.
    pExporter->SetHighlights(nullptr);

    if (pSelected && page.bXMLTreeView)
        AppendXMLViewRow(page, stream, pSelected, true);
    if (pSelected && page.bXMLView)
        AppendXMLViewRow(page, stream, pSelected, false);

    const char* const FRAME_END = "</td></tr></table></td></tr>";
    if (page.bFanouts && pSelected)
    {
        bool bInvalidated = false;
        // If loading invalidates the selection, nothing more is drawn from it here and bDeselect
        // tells the caller to drop it. A result of 0 or less without that only leaves out the
        // frame.
        if (tRequestLoadAll(page.Section.pLanguage, true, pSelected, &bInvalidated) > 0 && !bInvalidated)
        {
            std::vector<tcEntry*> apFanouts;
            FindFanouts(pDoc, page.pIO, pSelected, apFanouts);
            Put(stream, "<tr><td>&nbsp;</td><td>&nbsp;</td><td><table cellpadding=0 cellspacing=0 border=0 "
                        "style=\"border: 1px solid blue; padding: 4px; margin: 0px\"><tr><td>");
            for (tcEntry* p : apFanouts)
            {
                // The lock is taken for each article rather than for the whole list, so server
                // threads can get a turn in between.
                tcRenderLock lock;
                pExporter->WriteArticle(p);
            }
            Put(stream, FRAME_END);
        }
        else if (bInvalidated)
            page.bDeselect = true;
    }
    if (page.bShowTagged && page.panTagged && !page.panTagged->empty())
    {
        Put(stream, "<tr><td>&nbsp;</td><td>&nbsp;</td><td><table cellpadding=0 cellspacing=0 border=0 "
                    "style=\"border: 1px solid red; padding: 4px; margin: 0px\"><tr><td>");
        if (page.Section.bIsLanguageSection && page.Section.pLanguage)
            for (unsigned nID : *page.panTagged)
            {
                tcEntry* p = page.Section.pLanguage->FindEntryByID(nID);
                if (!p)
                    continue;
                if (page.pIO)
                {
                    // The entry is loaded before the mutex is taken, because the data source may
                    // be slow. An entry that fails to load or has been deleted is left out without
                    // a message.
                    bool bDeleted = false;
                    if (!page.pIO->LoadEntry(p, bDeleted, false) || bDeleted)
                        continue;
                }
                tcRenderLock lock;
                pExporter->WriteArticle(p);
            }
        Put(stream, FRAME_END);
    }

    // Following entries.
    const int nCount = tPreviewFollowingCount(page, page.bFullLayout ? tPreviewScreenHeight() : 0, page.nExtraRenders);
    // The planned number is kept on the page even if the time limit stops the loop sooner.
    page.nFollowingCount = nCount;
    bool bOutOfTime = watch.Time() > nBudget;
    if (nCount > 0 && !bOutOfTime && page.papSorted)
    {
        // One entry can have several sorted rows. The set holds what is already on the page, so
        // each entry appears once even if it comes up again further down.
        std::set<tcEntry*> setWritten(page.apWritten.begin(), page.apWritten.end());
        int nShown = 0;
        const int nRows = static_cast<int>(page.papSorted->size());
        for (int nRow = page.nSelectedRow + 1; nRow < nRows && nShown < nCount; ++nRow)
        {
            tcSortedEntry* pItem = (*page.papSorted)[static_cast<size_t>(nRow)];
            tcEntry* pEntry = pItem ? pItem->GetEntry() : nullptr;
            if (!pEntry)
            {
                // A row without an entry uses up one of the places. This also limits how many such
                // rows are passed in a run.
                ++nShown;
                if (!bXMLType)
                    tSoftAssert(false, "Section_Preview", __LINE__, "pEntry");
                continue;
            }
            if (setWritten.count(pEntry))
            {
                // Repeated entries do not count as shown, but the time is still checked for them,
                // because a long run of repeats would otherwise have no limit.
                bOutOfTime = bOutOfTime || watch.Time() > nBudget;
                if (bOutOfTime)
                    break;
                continue;
            }
            if (nShown == 0)
                Put(stream, "<tr><td colspan=3 style=\"font-size:10px\">&nbsp</td></tr>");
            ++nShown;
            // The load runs outside the preview mutex: it may wait on the
            // data source, and server threads must not wait on it.
            if (!tRequestLoad(pEntry))
                Put(stream, "<tr><td colspan=3><b><font color=\"#FF0000\">(Error loading entry)</font></b></td></tr>");
            else
            {
                // This list exists only for one pass of the loop, so the exporter's pointer to it
                // must be cleared before the pass ends.
                std::vector<tsHighlight> aRow;
                tAddHighlights(page.Section, pEntry, aRow);
                if (!aRow.empty())
                    pExporter->SetHighlights(&aRow);
                Put(stream, "<tr><td colspan=3 style=\"border-bottom:1px dotted #808080;font-size:8px\">&nbsp</td></tr>");
                OutputEntry(page, stream, pEntry, true, pExporter.get(), pItem);
                pExporter->SetHighlights(nullptr);
                setWritten.insert(pEntry);
                page.apWritten.push_back(pEntry);
            }
            // The check comes after the row, so at least one following entry can be written even
            // if it uses up the budget.
            bOutOfTime = bOutOfTime || watch.Time() > nBudget;
            if (bOutOfTime)
                break;
        }
    }
    Put(stream, "</table>");
    // The text is taken before Done is called, so anything that Done might still write to the
    // stream does not become part of the page.
    sPage += StreamText(stream);
    tcRenderLock lock;
    pExporter->Done();
}
} // namespace

void tCreateSectionPreviewHtml(tsSectionPreview& page, std::string& sPage, bool bStatistics,
                               bool bElementStatistics)
{
    // Objects of the previous page are cleared before anything is drawn, because the new rows
    // register their own widgets under the same entry IDs.
    if (page.pController)
        page.pController->ClearAllObjects();
    wxStopWatch watch;
    sPage.clear();
    sPage.reserve(65536);
    // These members are results for the caller as well as working state, so each has to start
    // afresh; old entries in apWritten would otherwise be left out of the new page.
    page.apWritten.clear();
    page.nExtraRenders = 0;
    page.nFollowingCount = 0;
    page.bDeselect = false;
    tcDocument* pDoc = page.Section.pDoc;

    std::vector<std::string> asHead;
    const std::wstring sData = g_sDataPath.ToStdWstring();
    tAddStylesheetToHTMLHead(tPathCombineW(sData, L"Preview/Preview.css"), asHead);
    tAddStylesheetToHTMLHead(tPathCombineW(sData, L"Preview/snapshots.css"), asHead);
    std::string sExtraCSS;
    // Without a selected entry the page falls back to the statistics block even if statistics were
    // not asked for, and then needs the same style sheet.
    const bool bStatsPage = bStatistics || !page.Section.pSelectedEntry;
    if (bStatsPage)
    {
        asHead.push_back(
            "<link href=\"" +
            tEscapeHTMLAttr8(tToUTF8(tCreateLocalFileURL2(tPathCombineW(sData, L"Preview/stats.css"), true))) +
            "\" rel=\"stylesheet\" type=\"text/css\" >");
        if (page.pWindow)
            sExtraCSS = page.pWindow->GetStatisticsLinkCSS();
    }
    tAppendHTMLPageHeader(sPage, nullptr, false, "style=\"font-family:Arial;margin:0;padding:0;font-size:1em\"",
                          nullptr, nullptr, sExtraCSS.empty() ? nullptr : sExtraCSS.c_str(), &asHead);

    AppendServerStatus(sPage);
    if (tStressTestsRunning())
    {
        sPage += "<div align=left style=\"font-family:verdana,tahoma,arial;font-size:0.8em;margin:0;"
                 "background-color:black;color:white;padding:2px\">Entries=" +
                 std::to_string(page.Section.pLanguage ? page.Section.pLanguage->GetNumEntries() : 0) + " " +
                 tToUTF8(wxDateTime::Now().Format(L"%Y-%m-%d %H:%M:%S").ToStdWstring());
        if (page.pIO)
        {
            std::wstring sName = tMaskSecrets(page.pIO->GetDatasource().ToStdWstring());
            sPage += " Datasource=\"" + tEscapeHTMLText8(sName.empty() ? L"-" : sName) + "\"";
        }
        if (page.pWindow)
            page.pWindow->AppendCorpusStatusHTML(sPage);
        tcProcessMemoryInfo mem;
        const bool bMem = mem.GetMemUsageInfo();
        // Sizes are divided as whole numbers, so 209715200 bytes are shown as 200 and a remainder
        // is dropped.
        constexpr uint64_t MB = 1048576;
        if (bMem)
        {
            char sMem[160];
            std::snprintf(sMem, sizeof sMem, "<br>Mem: Working set: %llu (peak %llu) / Pagefile use: %llu (peak %llu) MB",
                          static_cast<unsigned long long>(mem.m_uWorkingSetSize / MB),
                          static_cast<unsigned long long>(mem.m_uPeakWorkingSetSize / MB),
                          static_cast<unsigned long long>(mem.m_uPagefileUsage / MB),
                          static_cast<unsigned long long>(mem.m_uPeakPagefileUsage / MB));
            sPage += sMem;
        }
        sPage += "</div>";
        // The limit of 1677721600 bytes is 1600 MB. The warning needs a successful memory query,
        // since the sizes mean nothing without one.
        if (bMem && mem.m_uWorkingSetSize > 1677721600ull)
            sPage += "<div align=center style=\"margin:0;font-size:0.8em;border:1px dotted red;background-color:#800000;"
                     "color:white;padding:4px\">[WARNING: Application memory usage high]<br>Working set size: " +
                     tToUTF8(tCommafyIntC(mem.m_uWorkingSetSize)) +
                     "<br>Peak working set: " + tToUTF8(tCommafyIntC(mem.m_uPeakWorkingSetSize)) +
                     "<br>Page file usage: " + tToUTF8(tCommafyIntC(mem.m_uPagefileUsage)) +
                     "<br>Peak page file usage: " + tToUTF8(tCommafyIntC(mem.m_uPeakPagefileUsage)) + "</div>";
    }
    tAppendPreviewDashboardHTML(page, sPage);
    AppendNotices(page, sPage);
    // The check runs before the body is written, and only for a selected entry in a document.
    if (pDoc && page.Section.pSelectedEntry)
        tDoEntryRealTimeDuplicateIDCheck(pDoc, page.Section.pSelectedEntry, L"FullPreviewRefresh");

    tcNode* pSelectedNode = page.Section.pSelectedNode;
    const bool bLanguageSection = page.pSectionNode && page.pSectionNode->GetClassType() == NODE_SECTION;
    // The order of these cases matters. Translation documents are tested first and get unit boxes
    // although the next case might fit them as well. Both of these cases give way to a request for
    // statistics, and the entry body remains for a selected entry that nothing above has claimed.
    if (!bStatistics && pSelectedNode && (tIsXLIFFDocument(pDoc) || tIsTMXDocument(pDoc)))
        AppendUnitBoxes(page, sPage);
    else if (!bLanguageSection && tIsXMLTypeDocument(pDoc) && !bStatistics && pSelectedNode)
        sPage += std::string(UNIT_BOX) + tEscapeHTMLText8(pSelectedNode->GenerateXML(true, true, true)) + "</div>";
    else if (bStatsPage)
        tPreviewGenerateStats(page, sPage, bStatistics, bElementStatistics);
    else
        AppendEntryBody(page, sPage, watch);
    sPage += "</body></html>";
}

namespace
{
void GenerateEntryLocked(tsSectionPreview& page, wxOutputStream& stream, tcEntry* pEntry)
{
    // The caller holds the preview mutex and has already made the wanted style set current. The
    // output is the inside of an article element without a table row, because it replaces the
    // content of a div that OutputEntryLocked wrote earlier.
    tcDocument* pDoc = page.Section.pDoc;
    tcStyles* pStyles = page.CurrentStyles();
    const bool bMasked = tIsMasked(pEntry, pStyles);
    if (bMasked && !WriteMaskedBoxBegin(stream, pEntry, page.bShowMaskedEntries))
        return;
    SExportOptions options;
    FillOptions(page, options);
    const std::vector<tsHighlight> aFind = FindHighlights();
    FillFindOptions(page, aFind, options);
    tcHTMLGenerator generator;
    // Only the selected entry is rendered for editing.
    const bool bEdit = g_bEditPreview && pEntry == page.Section.pSelectedEntry;
    FillPreviewGenerator(page, bEdit, pDoc, generator, options);
    std::unique_ptr<tcExportFormatted, void (*)(tcExportFormatted*)> pExporter(tAllocExporter(), tDelExporter);
    pExporter->Init(&stream, &options, &generator);
    pExporter->SetLanguage(page.Section.pLanguage);
    std::vector<tsHighlight> aHighlights;
    tAddHighlights(page.Section, pEntry, aHighlights);
    aHighlights.insert(aHighlights.end(), aFind.begin(), aFind.end());
    // The find hits are added for any entry rendered here, selected or not; hits in other entries
    // have no node in this article to mark.
    if (!aHighlights.empty())
        pExporter->SetHighlights(&aHighlights);
    std::vector<tcNode*> aCollapse;
    // Collapsing applies to the selected entry alone, because the path starts at the selected node
    // and leads to no other entry.
    if (pEntry == page.Section.pSelectedEntry && page.bPreviewSelectedSubtree && page.Section.pSelectedNode)
    {
        tGetSiblingsAlongPath(pEntry, page.Section.pSelectedNode, aCollapse);
        pExporter->SetCollapse(&aCollapse);
    }
    pExporter->WriteArticle(pEntry);
    pExporter->SetCollapse(nullptr);
    pExporter->SetHighlights(nullptr);
    // Closes the box left open above; this point is reached for a masked entry only if masked
    // entries are shown.
    if (bMasked)
        Put(stream, "</div>");
}
} // namespace

void tPreviewGenerateEntry(tsSectionPreview& page, wxOutputStream& stream, tcNode* pNode)
{
    // A node that is not an entry leaves the stream untouched.
    auto* pEntry = dynamic_cast<tcEntry*>(pNode);
    if (!pEntry)
        return;
    tcRenderLock lock;
    GenerateEntryLocked(page, stream, pEntry);
}

std::wstring tGetEntryHTML(tsSectionPreview& page, tcNode* pNode, bool bBare)
{
    auto* pEntry = dynamic_cast<tcEntry*>(pNode);
    if (!pEntry)
        return std::wstring();
    SExportOptions options;
    FillOptions(page, options);
    // The shared options are narrowed for HTML that is used outside the page. Values taken from a
    // newly made SExportOptions put the general defaults back in place of the page's settings.
    // These lines must follow FillOptions, which would overwrite them.
    options.bNotes = false;
    options.bHyperlink = bBare ? false : page.Format.bHyperlink;
    options.bEntities = true;
    options.bUnderlineLinks = false;
    options.bUsernames = SExportOptions().bUsernames;
    options.bShowAll = SExportOptions().bShowAll;
    options.bClickToSelect = SExportOptions().bClickToSelect;
    tcHTMLGenerator generator;
    FillGeneratorDocument(generator, tGetNodeDoc(pEntry));
    wxMemoryOutputStream stream;
    std::unique_ptr<tcExportFormatted, void (*)(tcExportFormatted*)> pExporter(tAllocExporter(), tDelExporter);
    {
        // The guard ends with this block, because the row form below calls OutputEntry, which
        // locks for itself.
        tcRenderLock lock;
        pExporter->Init(&stream, &options, &generator);
        pExporter->SetLanguage(page.Section.pLanguage);
    }
    if (bBare)
    {
        tcRenderLock lock;
        pExporter->WriteArticle(pEntry);
    }
    else
    {
        // A row without widgets, highlights or extra options.
        tsSectionPreview bare = page;
        // Without a controller ShowsWidgets is false, so the row gets no divs with IDs and
        // registers nothing. The changes are made to a copy, and the caller's page keeps its
        // controller and tags.
        bare.pController = nullptr;
        bare.panTagged = nullptr;
        OutputEntry(bare, stream, pEntry, false, pExporter.get(), nullptr);
    }
    std::wstring s = wxString::FromUTF8(StreamText(stream)).ToStdWstring();
    if (bBare)
    {
        size_t a = 0;
        // Line breaks are trimmed at both ends while those inside stay. A break, "abc" and another
        // break give a = 2 and b = 5, which leaves "abc". For text made up of breaks alone b stops
        // at a, and the result is empty.
        while (a < s.size() && (s[a] == L'\r' || s[a] == L'\n'))
            ++a;
        size_t b = s.size();
        while (b > a && (s[b - 1] == L'\r' || s[b - 1] == L'\n'))
            --b;
        s = s.substr(a, b - a);
    }
    return s;
}

void tSmartPreviewRefreshEntry(tsSectionPreview& page, tcNode* pEntry, tcStyles* pStyles,
                               const std::string& sElementID)
{
    // An entry other than the selected one is loaded first, before any lock is taken. If that
    // fails the function returns and the element keeps what it showed.
    if (!dynamic_cast<tcEntry*>(pEntry) || (pEntry != page.Section.pSelectedEntry && !tRequestLoad(pEntry)))
        return;
    tcDocument* pDoc = page.Section.pDoc;
    if (pDoc)
        tDoEntryRealTimeDuplicateIDCheck(pDoc, pEntry, L"SmartPreview_DoRefreshEntry");
    wxMemoryOutputStream stream;
    {
        // The switch to the given style set and its restore happen under
        // the rendering's lock, so that no server rendering sees them.
        tcRenderLock lock;
        if (pDoc)
            WithStyleSet(pDoc, pDoc->GetStyleSetIndex(pStyles),
                         [&] { GenerateEntryLocked(page, stream, static_cast<tcEntry*>(pEntry)); });
        else
            GenerateEntryLocked(page, stream, static_cast<tcEntry*>(pEntry));
    }
    std::string sHTML = StreamText(stream);
    if (g_bShowDebugInfo)
    {
        // Counts refreshes over the whole run, starting at 0, and is shown only with debug
        // information on.
        static int s_nDebugCounter = 0;
        sHTML += "<div id=\"DebugEntry\">[debugcounter=" + std::to_string(s_nDebugCounter++) + "]";
        for (const std::wstring& sID : tPreviewHighlightedIDs())
            sHTML += ",hl=" + tEscapeHTMLChars8(tToUTF8(sID).c_str());
        sHTML += "</div>";
    }
    // Replaces just the article. The status cells are separate elements and still show the old
    // state at this point.
    tScriptSetElementContent(page.Section.pProvider, wxString::FromUTF8(sElementID).wc_str(), sHTML.c_str());
    if (page.pController)
        for (auto& kv : page.pController->m_mapEntryWidgets)
        {
            if (kv.first != pEntry->GetID())
                continue;
            // Status cells are marked for a later redraw rather than drawn here. They are
            // recognised by the names their classes return, so the literals must match those
            // classes. Article and XML widgets of the same entry are not marked.
            for (tcWidget* pWidget : kv.second)
            {
                auto* pHTML = dynamic_cast<tcWidgetHTML*>(pWidget);
                if (pHTML && (pHTML->GetWidgetName() == L"tcWidgetEntryEditStatus" ||
                              pHTML->GetWidgetName() == L"tcWidgetEntryStatus"))
                    pWidget->SetRedrawPending(true);
            }
        }
}
