// The section's text search: search, tag by search, search filters and the
// paged results page of the search panel.
#include "section/Section.h"

#include "export/vkSortedEntry.h"
#include "filters/vkFilterNode.h"
#include "model/vkHighlight.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFonts.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkSearch.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkValueHelpers.h"
#include "services/vkEntryHelpers.h"
#include "options/vkFieldList.h"
#include "panels/Section_Search.h"
#include "preview/vkEntry2HTML.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "search/DlgSearchAndReplace.h"
#include "services/vkLoadGuards.h"
#include "services/vkMessageBox.h"

#include <wx/utils.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace
{
// Records beyond these counts are only counted, so that a search over a
// very large section keeps its memory bounded.
constexpr uint32_t kSearchMaxRecords = 100000;
// Matches 50,001 to 100,000 keep their entry ID but not their hits: they still get a row on the
// results page, only without highlights.
constexpr uint32_t kSearchMaxHitLists = 50000;

// Text from entries, names and the user passes through here before it joins the page, so that
// characters such as < cannot break the markup.
std::string SearchEsc8(const std::wstring& s) { return tToUTF8(tEscapeHTMLChars(s.c_str())); }

std::string SearchFmt(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));
std::string SearchFmt(const char* sFormat, ...)
{
    // The result is cut at 1023 characters. Pieces of unknown length, such as image URLs and
    // names, are therefore joined with + and not formatted here.
    char aBuffer[1024];
    va_list args;
    va_start(args, sFormat);
    const int n = vsnprintf(aBuffer, sizeof(aBuffer), sFormat, args);
    va_end(args);
    if (n < 0)
        return std::string();
    // vsnprintf returns the length the full text would have had, which can exceed the buffer; the
    // minimum keeps the copy inside it.
    return std::string(aBuffer, std::min<size_t>(static_cast<size_t>(n), sizeof(aBuffer) - 1));
}

std::string SearchDataURL(const wchar_t* sFile)
{
    return tToUTF8(tPathToHTMLFileURL(tPathCombineW(g_sDataPath.ToStdWstring(), sFile)));
}

// The entries a search runs over: the entry-list rows when the setting
// says so, else every entry of the section in stored order.
void SearchCollectEntries(CSection* p, std::vector<tcNode*>& apOut)
{
    apOut.clear();
    if (tSectionSearchUseFilters())
    {
        // Rows are resolved one by one through GetLemmaListEntry. The list may hold null or
        // repeated entries, which the search loops skip.
        const int n = static_cast<int>(p->m_apSorted.size());
        apOut.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            apOut.push_back(p->GetLemmaListEntry(i));
    }
    else if (p->m_pLanguage)
        apOut = p->m_pLanguage->GetChildren().ToVector();
}

// For each place of the list, whether the same node stood earlier (a row
// list may hold an entry twice): what a set of the nodes seen so far would
// say, from one flat table of the pointers instead of a set's node each.
std::vector<char> tRepeatsOfEarlier(const std::vector<tcNode*>& ap)
{
    // The table size is a power of two and at least twice the number of places, so it is never
    // more than half full and the probing below always meets a free slot. For 100 entries, nBits
    // rises to 8, giving 256 slots.
    unsigned nBits = 4;
    while ((size_t(1) << nBits) < ap.size() * 2)
        ++nBits;
    const size_t nMask = (size_t(1) << nBits) - 1;
    std::vector<const tcNode*> apSlot(nMask + 1, nullptr);
    std::vector<char> abRepeat(ap.size(), 0);
    for (size_t i = 0; i < ap.size(); ++i)
    {
        const tcNode* p = ap[i];
        // A null place is never marked as a repeat; callers must test for null themselves.
        if (!p)
            continue;
        // The product's top nBits bits are the slot number, so it always lies within the table.
        // The shift relies on nBits being at least 4, since a shift by the full 64 would be
        // undefined.
        size_t k = static_cast<size_t>((reinterpret_cast<uintptr_t>(p) * 0x9E3779B97F4A7C15ULL) >> (64 - nBits));
        // Steps to the next slot, wrapping at the end through the mask, until it finds this
        // pointer or a free slot.
        while (apSlot[k] && apSlot[k] != p)
            k = (k + 1) & nMask;
        if (apSlot[k])
            abRepeat[i] = 1;
        else
            apSlot[k] = p;
    }
    return abRepeat;
}

// Shared gate of DoSearch and DoSearchTag. Both rely on it for a language that is not null, and
// DoSearchTag also for a search page it can read the text from.
bool SearchPreconditions(CSection* p)
{
    return p->m_bIsLanguage && p->m_pLanguage && !tIsXMLTypeDocument(p->GetDocument()) && p->SearchPage();
}

void SearchFillExcludes(CSection* p, tsSearchContext& context)
{
    vkLog(L"DoSearch: FillInExcludes");
    // Only the element list is emptied here. With no field list to read, the other settings of the
    // context remain as the caller made them.
    context.m_vTextElements.clear();
    if (p->SearchPage() && p->SearchPage()->m_pFieldList)
        FillInExcludesFromFieldListUI(p->SearchPage()->m_pFieldList->m_aItems, context.m_vExcludedAttributes,
                                      &context.m_bSearchAllText, nullptr, &context.m_vTextElements);
    vkLog(L"DoSearch: FillInExcludes Done");
}

} // namespace

void CSection::DoSearch(const std::wstring& sText, bool bShowFieldsBreakdown)
{
    tcDebugInfo dbg("DoSearch");
    // These tests come before anything is cleared, so a search that cannot start leaves the
    // earlier results and their page in place. The entries must be loaded first, as the loop reads
    // their content.
    if (!SearchPreconditions(this) || sText.empty() || tRequestLoadAll(m_pLanguage) <= 0)
        return;
    vkLog(L"DoSearch: %s", sText.c_str());
    m_SearchResults.Clear();
    m_SearchResults.m_sSearchText = sText;
    // This holds the index of the first entry shown, not a page number.
    m_nSearchResultsPage = 0;

    std::unique_ptr<tcRegEx> pRegEx;
    if (m_SearchContext.m_bUseRegEx)
    {
        pRegEx.reset(tAllocRegEx(sText, m_SearchContext.m_bCaseSensitive));
        // When no usable expression comes back, the run goes on as a plain text search for the
        // same characters. The switch is turned off in the section's own context, so it stays off
        // for later searches too.
        if (!pRegEx)
            m_SearchContext.m_bUseRegEx = false;
        else if (!pRegEx->IsValid())
        {
            const std::wstring sMessage = wxString::Format(L"Bad expression: %s", pRegEx->m_sError).ToStdWstring();
            tMessageBox(sMessage.c_str(), tLocText("MESSAGETITLE_ERROR").c_str(), wxOK | wxICON_ERROR, this);
            m_SearchContext.m_bUseRegEx = false;
            pRegEx.reset();
        }
    }
    if (bShowFieldsBreakdown)
    {
        // Enters the attributes of the ordinary elements with a count of 0 before the search. The
        // results page skips zero counts, so only fields with hits get a row.
        vkLog(L"DoSearch: ShowFieldBreakdown");
        tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
        const unsigned nElements = pDTD ? pDTD->GetNumElements() : 0;
        for (unsigned i = 0; i < nElements; ++i)
        {
            tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
            if (!pElement || tIsSpecialElement(pElement->GetID()))
                continue;
            for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
                if (tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a)))
                    m_SearchResults.m_AttributeHits[pAttr] = 0;
        }
    }
    vkLog(L"DoSearch: Searching");
    std::vector<tcNode*> apEntries;
    SearchCollectEntries(this, apEntries);
    const int n = static_cast<int>(apEntries.size());
    vkLog(L"DoSearch: %d entries", n);

    const std::wstring sSearching = tLocText("SEARCH_SEARCHING");
    std::unique_ptr<tcProgressDialog> pProgress(new tcProgressDialog());
    // The range is one more than the number of entries, which also keeps it above zero for an
    // empty list.
    pProgress->Init(sSearching, sSearching, static_cast<unsigned>(n + 1), 237);

    // The run works on its own context: m_bFindAll is forced on because the hits are counted and
    // highlighted, and the section's switches are copied in.
    tsSearchContext context;
    context.m_bFindAll = true;
    context.m_bCaseSensitive = m_SearchContext.m_bCaseSensitive;
    context.m_bWholeWord = m_SearchContext.m_bWholeWord;
    context.m_bSearchListValues = m_SearchContext.m_bSearchListValues;
    // The flag and the pointer are set together, so the searcher never sees regular expressions
    // switched on without an expression. pRegEx keeps ownership and outlives the searcher.
    context.m_bUseRegEx = m_SearchContext.m_bUseRegEx && pRegEx;
    context.m_pRegEx = context.m_bUseRegEx ? pRegEx.get() : nullptr;
    // The exclusions must be in the context before the searcher is built from it.
    SearchFillExcludes(this, context);

    // One searcher for the run: the pattern is prepared once.
    tcTextSearcher searcher(sText.c_str(), context);
    // An entry that stands twice in the row list is searched only once; otherwise its hits and the
    // entry count would double.
    const std::vector<char> abRepeat = tRepeatsOfEarlier(apEntries);
    std::vector<tsSearchResult> aHits;
    bool bCancelled = false;
    for (int i = 0; i < n; ++i)
    {
        // The clock is read every few entries: an entry takes a microsecond
        // or so, the progress is shown every 81 ms.
        if ((i & 31) == 0 && pProgress->ShouldUpdate() &&
            !pProgress->Update(static_cast<unsigned>(i),
                               wxString::Format(L"%s (%d / %d)", sSearching, i + 1, n).ToStdWstring()))
        {
            bCancelled = true;
            break;
        }
        tcNode* pEntry = apEntries[static_cast<size_t>(i)];
        if (!pEntry || abRepeat[static_cast<size_t>(i)])
            continue;
        // One vector serves all entries, so what the previous entry left in it must go first.
        aHits.clear();
        if (!tSearch(sText.c_str(), searcher, pEntry, aHits, context) || aHits.empty())
            continue;
        if (bShowFieldsBreakdown)
            for (const tsSearchResult& hit : aHits)
            {
                // A hit in an attribute counts for that attribute alone and is not a text hit.
                if (hit.m_pAttribute)
                {
                    ++m_SearchResults.m_AttributeHits[hit.m_pAttribute];
                    continue;
                }
                ++m_SearchResults.m_nTextHits;
                // A text hit is credited to the element around its text node. A hit without such a
                // parent counts only in m_nTextHits, so the element counts can add up to less than
                // that total.
                tcNode* pParent = hit.m_pNode && hit.m_pNode->IsClass(NODE_TEXTNODE) ? hit.m_pNode->GetParent()
                                                                                      : nullptr;
                if (pParent && pParent->GetElement())
                    ++m_SearchResults.m_ElementTextHits[pParent->GetElement()];
            }
        // The totals grow for every matching entry, even past the record limits, so the numbers
        // shown stay true when the records stop.
        ++m_SearchResults.m_nEntries;
        m_SearchResults.m_nHits += static_cast<uint32_t>(aHits.size());
        if (m_SearchResults.m_nEntries <= kSearchMaxRecords)
        {
            m_SearchResults.m_aEntries.emplace_back();
            // The record keeps the entry's ID, so that drawing the page later can notice an entry
            // that is gone.
            m_SearchResults.m_aEntries.back().nEntryID = pEntry->GetID();
            // Swapping hands the hits over without a copy and leaves aHits empty, so it must be
            // the last use of them in this round.
            if (m_SearchResults.m_nEntries <= kSearchMaxHitLists)
                m_SearchResults.m_aEntries.back().aHits.swap(aHits);
        }
    }
    // The progress window is closed before the results page is built.
    pProgress->Done();
    pProgress.reset();
    if (!bCancelled)
        RefreshSearchResultsHTML();
}

void CSection::DoSearchTag(bool bTag)
{
    tcDebugInfo dbg("DoSearchTag");
    vkLog(L"DoSearchTag");
    if (!SearchPreconditions(this) || tRequestLoadAll(m_pLanguage) <= 0)
        return;
    // Takes the text now in the search panel, which may differ from that of the last search shown.
    const std::wstring sText = SearchPage()->GetSearchText();
    tsSearchContext context;
    // One hit is enough to tag an entry, so the search need not collect them all.
    context.m_bFindAll = false;
    context.m_bCaseSensitive = m_SearchContext.m_bCaseSensitive;
    context.m_bWholeWord = m_SearchContext.m_bWholeWord;
    context.m_bSearchListValues = m_SearchContext.m_bSearchListValues;
    // The switch is copied into a local context. A bad expression turns it off for this run only,
    // unlike in DoSearch.
    context.m_bUseRegEx = m_SearchContext.m_bUseRegEx;
    std::unique_ptr<tcRegEx> pRegEx;
    if (context.m_bUseRegEx)
    {
        vkLog(L"Compile RegEx");
        pRegEx.reset(tAllocRegEx(sText, context.m_bCaseSensitive));
        if (!pRegEx)
            context.m_bUseRegEx = false;
        else if (!pRegEx->IsValid())
        {
            // The message waits for the user, so it is left out when no interaction is allowed;
            // the run then carries on as a plain text search.
            if (!g_App.GetNoUserInteraction())
            {
                const std::wstring sMessage =
                    wxString::Format(L"Bad expression: %s", pRegEx->m_sError).ToStdWstring();
                tMessageBox(sMessage.c_str(), tLocText("MESSAGETITLE_ERROR").c_str(), wxOK, this);
            }
            context.m_bUseRegEx = false;
            pRegEx.reset();
        }
    }
    // Null when regular expressions are off or the expression was unusable, matching the flag
    // above.
    context.m_pRegEx = pRegEx.get();
    SearchFillExcludes(this, context);
    std::vector<tcNode*> apEntries;
    SearchCollectEntries(this, apEntries);
    bool bMatched = false;
    // An empty search text tags nothing, and an empty list does not open a progress window.
    if (!apEntries.empty() && !sText.empty())
    {
        const int n = static_cast<int>(apEntries.size());
        vkLog(L"DoSearchTag: Searching %d entries", n);
        const std::wstring sSearching = tLocText("SEARCH_SEARCHING");
        std::unique_ptr<tcProgressDialog> pProgress(new tcProgressDialog());
        pProgress->Init(sSearching, sSearching, static_cast<unsigned>(n + 1), 237);
        tcTextSearcher searcher(sText.c_str(), context);
        const std::vector<char> abRepeat = tRepeatsOfEarlier(apEntries);
        std::vector<tsSearchResult> aHits;
        for (int i = 0; i < n; ++i)
        {
            if ((i & 31) == 0 && pProgress->ShouldUpdate() &&
                !pProgress->Update(static_cast<unsigned>(i),
                                   wxString::Format(L"%s (%d / %d)", sSearching, i + 1, n).ToStdWstring()))
                break;
            // Repeats are skipped as in DoSearch; here that only saves work, since the result for
            // the same entry would be the same.
            tcNode* pEntry = apEntries[static_cast<size_t>(i)];
            if (!pEntry || abRepeat[static_cast<size_t>(i)])
                continue;
            aHits.clear();
            if (!tSearch(sText.c_str(), searcher, pEntry, aHits, context))
                continue;
            if (bTag)
                Tag(pEntry);
            else
                Untag(pEntry);
            // Set for a match even when the entry already had the wanted state, so the refresh
            // below may run without a visible change.
            bMatched = true;
        }
        pProgress->Done();
    }
    // The preview is redrawn once after the loop and not per entry. This also runs after a cancel,
    // because the tags set up to then are kept.
    if (bMatched)
    {
        RefreshPreview();
        m_bRefreshListRows = true;
    }
}

// Makes a filter from a text and a context. With bReveal true the matching entries are shown; with
// false m_bExclude is set and they are hidden.
void CSection::ApplySearchFilter(const std::wstring& sText, const tsSearchContext& context, bool bReveal)
{
    tcDebugInfo dbg("ApplySearchFilter");
    if (!m_bIsLanguage || !m_pLanguage)
        return;
    tcFilterSearchSection* pFilter = new tcFilterSearchSection();
    pFilter->m_bExclude = !bReveal;
    pFilter->m_sSearchText = sText;
    // The settings are copied one by one. m_pRegEx is not among them, so the filter gets no
    // pointer to an expression whose owner may free it.
    pFilter->m_SearchContext.m_bCaseSensitive = context.m_bCaseSensitive;
    pFilter->m_SearchContext.m_bWholeWord = context.m_bWholeWord;
    pFilter->m_SearchContext.m_bSearchListValues = context.m_bSearchListValues;
    pFilter->m_SearchContext.m_bUseRegEx = context.m_bUseRegEx;
    pFilter->m_SearchContext.m_vExcludedAttributes = context.m_vExcludedAttributes;
    pFilter->m_SearchContext.m_bSearchAllText = context.m_bSearchAllText;
    pFilter->m_SearchContext.m_vTextElements = context.m_vTextElements;
    // Must follow the assignments above, so that it works on the complete settings.
    pFilter->ApplySearchSettings();
    // The filter joins the section's conditions before it is applied, the same order as for the
    // quick filters.
    AddTemporaryUserFilter(pFilter);
    ApplySpecialFilter(pFilter);
}

void CSection::ApplySearchResultsFilter(bool bReveal, teSearchFilterFields eFields, unsigned nElementID,
                                        unsigned nAttributeID)
{
    if (!SearchPage())
        return;
    tsSearchContext context;
    context.m_bCaseSensitive = m_SearchContext.m_bCaseSensitive;
    context.m_bWholeWord = m_SearchContext.m_bWholeWord;
    context.m_bSearchListValues = m_SearchContext.m_bSearchListValues;
    context.m_bUseRegEx = m_SearchContext.m_bUseRegEx;
    // Only this choice takes the exclusions from the panel's field list; a link for one field sets
    // its own below.
    if (eFields == SEARCHFIELDS_PANEL)
        SearchFillExcludes(this, context);
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    // Element 0 stands for no particular element and gives null, as does an ID the DTD does not
    // know.
    tcElement* pOnly = pDTD && nElementID ? pDTD->GetElementByID(nElementID) : nullptr;
    // A link naming an attribute its element does not have restricts nothing.
    if (eFields == SEARCHFIELDS_ONE && !(pOnly && nAttributeID != 0 && !pOnly->FindAttributeByID(nAttributeID)))
    {
        // One field: every other attribute excluded; text only of the one
        // element type (or all text for element 0; none for an attribute).
        if (!pOnly)
            nAttributeID = 0;
        // The pair of IDs selects one of three cases. 0,0 searches all text and no attribute; 12,0
        // searches only the text of element 12; 12,7 searches only attribute 7 of element 12.
        context.m_bSearchAllText = !pOnly;
        const unsigned nElements = pDTD ? pDTD->GetNumElements() : 0;
        for (unsigned i = 0; i < nElements; ++i)
        {
            tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
            if (!pElement)
                continue;
            for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
            {
                tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
                // The element is compared as well as the ID, so an attribute with the same ID on
                // another element is still excluded.
                if (pAttr && !(pElement == pOnly && nAttributeID != 0 && pAttr->GetID() == nAttributeID))
                    context.m_vExcludedAttributes.push_back(pAttr);
            }
        }
        // For a single attribute the element list stays empty and m_bSearchAllText is false, which
        // leaves text out of the search.
        if (pOnly && nAttributeID == 0)
            context.m_vTextElements.push_back(pOnly);
    }
    ApplySearchFilter(SearchPage()->GetSearchText(), context, bReveal);
}

// nStart is the index of an entry, counted from 0. A start past the end goes back to the first
// page: with 45 entries, 45 becomes 0 while 40 is kept.
void CSection::SetSearchResultsPage(unsigned nStart)
{
    m_nSearchResultsPage = nStart < m_SearchResults.m_nEntries ? nStart : 0;
    RefreshSearchResultsHTML();
}

void CSection::ToggleSearchResultTag(unsigned nEntryID)
{
    tcEntry* pEntry = m_pLanguage ? m_pLanguage->FindEntryByID(nEntryID) : nullptr;
    // The entry may have been deleted since the page with its link was drawn.
    if (!pEntry)
        return;
    // This is the new state, not the old one; the script below marks the cell from it.
    const bool bTagged = !IsTagged(pEntry);
    if (bTagged)
        Tag(pEntry);
    else
        Untag(pEntry);
    CHtmlProvider* pView = m_pSearchPanel ? m_pSearchPanel->GetResultsView() : nullptr;
    // Changes the class of the one cell in place, which spares building the whole page again. The
    // cell's id is the one RefreshSearchResultsHTML writes, and the script does nothing if that
    // cell is not on the current page.
    if (pView && pView->SupportsScripts())
        pView->RunScript(SearchFmt("var e=document.getElementById('srs%u');if(e){e.className='%s';}", nEntryID,
                                   bTagged ? "tagged" : ""),
                         "UpdateSearchResultsStatus");
    // The preview and the entry list are only marked here, not redrawn at once.
    m_bRefreshPreview = true;
    m_bRefreshListRows = true;
}

void CSection::RefreshSearchResultsHTML_ShowMultiPageNav(std::string& sOut, unsigned nStart, unsigned nPerPage,
                                                          unsigned nCount)
{
    // A page size of 0 becomes 1, because the page count below divides by it.
    const unsigned P = std::max(1u, nPerPage);
    const unsigned S = nStart;
    const unsigned N = nCount;
    // Results that fit on one page need no navigation, and neither does an empty result.
    if (N <= P)
        return;
    sOut += " <b>";
    // Entries are counted from 1 for the reader: start 40 with 20 per page and 45 entries gives
    // "Showing 41 - 45".
    sOut += SearchFmt("Showing %u - %u", S + 1, std::min(S + P, N));
    sOut += "</b><table border=0 cellspacing=0 cellpadding=0><tr><td>[</td>";
    // An arrow that leads nowhere still gets its cell of fixed width, so the others do not shift
    // from page to page.
    auto fArrow = [&](bool bLink, unsigned nTarget, const wchar_t* sImage) {
        sOut += "<td valign=center align=center style=\"width:18px\">";
        if (bLink)
        {
            const std::string sImg = "<img align=middle src=\"" + SearchDataURL(sImage) + "\" border=0 width=16 height=16>";
            sOut += SearchFmt("<a href=\"vantor://SEARCH_RESULTS_PAGE_wqcmdsep_%u\">", nTarget) + sImg + "</a>";
        }
        else
            sOut += "&nbsp;";
        sOut += "</td>";
    };
    fArrow(S != 0, 0, L"Images/Menu/First.png");
    // Start and page size are unsigned, so a start smaller than one page must go to 0 instead of
    // wrapping: 10 with 20 per page leads to 0.
    fArrow(S != 0, S >= P ? S - P : 0, L"Images/Menu/Previous.png");
    // Rounds up, so that a last page that is not full counts: 45 entries at 20 per page give 64 /
    // 20 = 3 pages.
    const unsigned M = (N + P - 1) / P;
    const char* sSep = M <= 9 ? "&nbsp;" : "";
    sOut += "<td valign=center align=center>";
    for (unsigned j = 0; j < M; ++j)
    {
        // Multiplied in 64 bits, so that the comparison with the start cannot suffer from
        // overflow.
        const uint64_t nFirst = static_cast<uint64_t>(j) * P;
        // The start need not be a multiple of the page size, so the current page is found by
        // range: start 30 with 20 per page lies in the second page, 20 to 39.
        const bool bHoldsStart = nFirst <= S && S <= nFirst + P - 1;
        // Thins out the numbers when there are many pages. With 250 pages it shows 1 to 16, then
        // 20, 30, 40, 50 and 60, then 100, 200 and 250, and in addition the current page.
        const bool bShow = j == M - 1 || bHoldsStart || M <= 15 || j <= 15 || (j < 60 && (j + 1) % 10 == 0) ||
                           (j >= 60 && (j + 1) % 100 == 0);
        if (!bShow)
            continue;
        // The current page is plain text; the other numbers link to the index of their first
        // entry.
        if (bHoldsStart)
            sOut += SearchFmt(" %s%u%s", sSep, j + 1, sSep);
        else
            sOut += SearchFmt(" <a href=\"vantor://SEARCH_RESULTS_PAGE_wqcmdsep_%u\">%s%u%s</a>",
                              static_cast<unsigned>(nFirst), sSep, j + 1, sSep);
    }
    sOut += "</td>";
    fArrow(std::min(S + P, N) < N, S + P, L"Images/Menu/Next.png");
    // The index where the last page begins: for 45 entries at 20 per page, 20 * 2 = 40. The arrow
    // is a link only while the start lies before it.
    const unsigned nLast = P * (M - 1);
    fArrow(S < nLast, nLast, L"Images/Menu/Last.png");
    sOut += "<td>]</td></tr></table>";
}

void CSection::RefreshSearchResultsHTML()
{
    // A search page built later is refreshed as it is built.
    if (!m_pSearchPanel)
        return;
    wxBusyCursor busy;
    // Read afresh at each drawing, so a changed setting takes effect although the stored start
    // index stays.
    const unsigned P = tSectionSearchResultsPerPage();
    vkLog(L"SearchDisplayMax %d", static_cast<int>(P));
    const tsSectionSearchResults& r = m_SearchResults;
    std::string s;
    // Only a first estimate to save repeated growth; the string can still grow past it.
    s.reserve(static_cast<size_t>(P) * 128 + 1024);
    tAppendHTMLPageHeader(s, "-", false, "style=\"font-size:1em;\"", nullptr, nullptr,
                          "td.tagged{border-right:2px solid red}");
    s += vkFontExists("Arial Unicode MS")
             ? "<span style=\"font-family:Arial Unicode MS,Arial,Times New Roman;font-size:1.2em;\">"
             : "<span style=\"font-family:Arial,Times New Roman;font-size:1.2em;\">";
    if (!r.m_sSearchText.empty())
    {
        s += "<b>";
        s += SearchEsc8(tLocText("SEARCH_SEARCHED_FOR")) + ": " + SearchEsc8(r.m_sSearchText) + "<br>";
        // The note depends on the filter in force when the page is drawn.
        if (tSectionSearchUseFilters() && m_pDoc && m_pDoc->GetCurrentFilter(GetSectionIndex()))
            s += "<i>(Filter on)</i><br>";
        const std::string sFound = SearchEsc8(tLocText("SEARCH_RESULTS_FOUND"));
        // The count links to the breakdown only when there are hits to break down.
        if (r.m_nHits > 0)
            s += sFound + SearchFmt(": <a href=\"vantor://SEARCH_SHOW_FIELDS/\">%u [in %u entry/ies]</a>.", r.m_nHits,
                                    r.m_nEntries);
        else
            s += sFound + SearchFmt(": %u [%u].", r.m_nHits, r.m_nEntries);
        s += "</b>";
    }
    // The translated word is already escaped here and serves as the label of each filter link
    // below.
    const std::string F = SearchEsc8(tLocText("STATISTICS_FILTER"));
    s += "&nbsp;&nbsp;[ ";
    s += "<a href=\"vantor://SEARCH_TAG_ALL/\" title=\"Tag all matching entries\">Tag all</a>";
    s += " | ";
    s += "<a href=\"vantor://SEARCH_UNTAG_ALL/\" title=\"Untag all matching entries\">Untag all</a>";
    s += " | ";
    s += "<a href=\"vantor://SEARCH_AS_FILTER/\" title=\"Create a search filter of the search results that shows "
         "matching entries\">" + F + " +</a>";
    s += " | ";
    s += "<a href=\"vantor://SEARCH_AS_FILTER_HIDE/\" title=\"Create a search filter of the search results that "
         "hides matching entries\">" + F + " -</a>";
    s += " | ";
    s += "<a href=\"vantor://SEARCH_SHOW_FIELDS/\" title=\"Show a breakdown of occurence counts per field\">Show "
         "fields breakdown</a>";
    s += " ]</span>";

    // DoSearch fills these maps only when asked for a breakdown, so the table does not appear
    // after an ordinary search.
    if (r.m_nHits > 0 && (!r.m_AttributeHits.empty() || !r.m_ElementTextHits.empty()))
    {
        s += "<br><br><table border=0 cellpadding=1 cellspacing=0 style=\"font-size:1em;border:1px solid #777777\">";
        for (const auto& [pAttr, nCount] : r.m_AttributeHits)
        {
            // Passes over the fields that DoSearch entered with 0 and that had no hit.
            if (nCount == 0 || !pAttr)
                continue;
            tcElement* pElement = pAttr->GetOwnerElement();
            // A name can be null, which must not reach the wstring constructor.
            const std::wstring sElement = pElement && pElement->GetName() ? pElement->GetName() : L"";
            const std::wstring sAttr = pAttr->GetName() ? pAttr->GetName() : L"";
            // The link carries the element ID and then the attribute ID, the pair that selects one
            // field in ApplySearchResultsFilter.
            s += "<tr><td>" + SearchEsc8(sElement) + "::" + SearchEsc8(sAttr) + "</td><td align=\"right\">" +
                 std::to_string(nCount) + "</td><td>" +
                 SearchFmt("(<a href=\"vantor://SEARCH_AS_FILTER_wqcmdsep_%u,%u/\">", pElement ? pElement->GetID() : 0u,
                           pAttr->GetID()) +
                 F + "</a>)</td></tr>";
        }
        // The pair 0,0 stands for the text of all elements.
        if (r.m_nTextHits > 0)
            s += "<tr><td>[text]</td><td align=\"right\">" + std::to_string(r.m_nTextHits) +
                 "</td><td>(<a href=\"vantor://SEARCH_AS_FILTER_wqcmdsep_0,0/\">" + F + "</a>)</td></tr>";
        for (const auto& [pElement, nCount] : r.m_ElementTextHits)
        {
            if (!pElement)
                continue;
            const std::wstring sElement = pElement->GetName() ? pElement->GetName() : L"";
            // Attribute 0 with a real element asks for that element's text alone.
            s += "<tr><td>" + SearchEsc8(sElement) + "->[text]</td><td align=\"right\">" + std::to_string(nCount) +
                 "</td><td>" + SearchFmt("<a href=\"vantor://SEARCH_AS_FILTER_wqcmdsep_%u,0/\">", pElement->GetID()) +
                 F + "</a></td></tr>";
        }
        s += "</table>";
    }
    s += "<br>";
    // The navigation appears above and below the table. It counts all matching entries, not just
    // the stored records.
    RefreshSearchResultsHTML_ShowMultiPageNav(s, m_nSearchResultsPage, P, r.m_nEntries);
    s += "<br>";
    s += "<table border=1 cellpadding=2 cellspacing=0>\r\n";
    if (m_bIsLanguage && m_pLanguage)
    {
        // The rows follow the section's own preview settings, so an entry shows the same kinds of
        // content here as the settings ask for there.
        SFormat format;
        const tsFormatSettings& f = m_FormatSettings;
        format.FormatFrequency = f.bFrequency;
        format.FormatTimestamps = f.bTimestamps;
        format.FormatUsernames = f.bUsernames;
        format.FormatEntities = f.bEntities;
        format.FormatReferenceLabelSet = f.nReferenceLabelSet;
        format.FormatLabelSetMap = f.mapLabelSets;
        format.bHyperlink = f.ExportOptions.bHyperlink;
        format.bExpandTildes = f.ExportOptions.bExpandTildes;
        format.bNoTransforms = f.ExportOptions.bNoTransforms;
        format.ShowNotes = f.ExportOptions.bNotes;
        const std::string sTagImage = SearchDataURL(L"Images/Menu/Tag.png");
        // Ends at the last stored record: from start 40 with 20 per page and 45 records, the loop
        // runs from 40 to 44. The sum is made in size_t so that it does not wrap at 32 bits where
        // size_t is wider.
        const size_t nEnd = std::min<size_t>(r.m_aEntries.size(), static_cast<size_t>(m_nSearchResultsPage) + P);
        std::vector<tsHighlight> aHighlights;
        for (size_t i = m_nSearchResultsPage; i < nEnd; ++i)
        {
            const tsSectionSearchEntry& rec = r.m_aEntries[i];
            // Looked up again at each drawing, because an entry can be deleted after the search. A
            // thin blank row then keeps its place, so the paging still agrees with the record
            // indexes.
            tcEntry* pEntry = m_pLanguage->FindEntryByID(rec.nEntryID);
            if (!pEntry)
            {
                s += "<tr><td style=\"font-size:3pt\">&nbsp;</td><td style=\"font-size:3pt\">&nbsp;</td></tr>";
                continue;
            }
            s += "<tr>";
            // ToggleSearchResultTag finds the cell by this id and sets the same class name, so the
            // two must be changed together.
            s += SearchFmt("<td%s valign=center id=\"srs%u\">", IsTagged(pEntry) ? " class=\"tagged\"" : "",
                           rec.nEntryID);
            s += "<a href=\"vantor://SEARCH_TAG_ENTRY_wqcmdsep_" + std::to_string(rec.nEntryID) + "/\">";
            s += "<img src=\"" + sTagImage + "\" border=0 width=16 height=16>";
            s += "</a></td>";
            s += "<td>";
            // The vector is reused from row to row; without this, a row would also receive the
            // highlights of the one before.
            aHighlights.clear();
            // Each hit becomes one highlight with the hit's own position and length. A record
            // stored without its hits simply yields none.
            for (const tsSearchResult& hit : rec.aHits)
            {
                aHighlights.emplace_back();
                tsHighlight& h = aHighlights.back();
                h.pNode = hit.m_pNode;
                h.pAttribute = hit.m_pAttribute;
                h.nStart = static_cast<int>(hit.m_nPos);
                h.nLength = static_cast<int>(hit.m_nLen);
                h.Style.SetColourF(L"3C331C");
                h.Style.SetColourB(L"73D69B");
                h.Style.BorderB.SetWidth(1.0f);
                h.Style.BorderB.SetColour(L"FFFF00");
                h.Style.BorderB.SetBorderStyle(BORDER_DOTTED);
            }
            Entry2HTML(s, pEntry, format, &aHighlights, g_Options.m_bClickToSelect ? 1 : 0,
                       g_Options.m_bShowAll ? 1 : 0, true, nullptr, nullptr);
            s += "</td></tr>\r\n";
        }
    }
    s += "</table>\r\n<br>";
    RefreshSearchResultsHTML_ShowMultiPageNav(s, m_nSearchResultsPage, P, r.m_nEntries);
    s += "</body></html>";
    // The page is kept in the member even when no results view exists to receive it yet.
    m_sSearchResultsHTML = s;
    if (CHtmlProvider* pView = m_pSearchPanel->GetResultsView())
        pView->SetPage8(m_sSearchResultsHTML);
}
