// Tags of a section window: a sorted list of node IDs kept in memory only.
// IDs of deleted nodes stay until untagged; readers that need the nodes look
// each ID up and skip those that no longer resolve.
#include "section/Section.h"

#include "export/vkExportFormatted.h"
#include "export/vkFormattedExporterRegistry.h"
#include "export/vkHTMLGenerator.h"
#include "export/vkSortedEntry.h"
#include "foundation/vkAssert.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkLocalisation.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "preview/vkEntry2HTML.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkSectionPreview.h"
#include "services/vkFilterTagged.h"
#include "services/vkLoadGuards.h"

#include <wx/mstream.h>

#include <algorithm>
#include <iterator>

namespace
{
// Sorts 32-bit IDs in two counting passes of 16 bits; for whole lists (tag
// all, invert) this is several times faster than a comparison sort.
void TagListRadixSort(std::vector<unsigned>& an)
{
    std::vector<unsigned> anTmp(an.size());
    // One slot more than the 65536 values of a 16-bit digit: each count is stored one place up, so
    // that the running sum gives start positions.
    std::vector<size_t> anCount(65537);
    // The low half goes first. The second pass keeps the order of IDs with equal high halves, so
    // they stay sorted by their low halves.
    for (int nShift : {0, 16})
    {
        std::fill(anCount.begin(), anCount.end(), 0);
        for (unsigned n : an)
            ++anCount[((n >> nShift) & 0xFFFF) + 1];
        // Turns counts into the first output position of each digit. For digits 3, 5, 3 the slots
        // 4 and 6 hold 2 and 1; after the sum slot 3 is 0 and slot 5 is 2, so the 3s go to
        // positions 0 and 1 and the 5 to position 2.
        for (size_t i = 1; i < anCount.size(); ++i)
            anCount[i] += anCount[i - 1];
        // Reading forwards while each position counts up keeps equal digits in their incoming
        // order, which the second pass depends on.
        for (unsigned n : an)
            anTmp[anCount[(n >> nShift) & 0xFFFF]++] = n;
        an.swap(anTmp);
    }
}

// The sorted, repeat-free IDs of the nodes (null skipped).
std::vector<unsigned> TagListSortedIDs(const std::vector<tcNode*>& apNodes)
{
    std::vector<unsigned> an;
    an.reserve(apNodes.size());
    for (tcNode* p : apNodes)
        if (p)
            an.push_back(p->GetID());
    // Rows and children are often already in ID order; then no sort is due.
    if (!std::is_sorted(an.begin(), an.end()))
    {
        // The radix sort clears and sums 65537 counters twice whatever the list size, which does
        // not pay for short lists.
        if (an.size() > 4096)
            TagListRadixSort(an);
        else
            std::sort(an.begin(), an.end());
    }
    // unique only drops neighbours that are equal, so it needs the sorted order established above.
    an.erase(std::unique(an.begin(), an.end()), an.end());
    return an;
}
} // namespace

// The binary search holds only while m_anTagged is sorted. Every method that changes the list must
// keep it sorted and free of repeats. A null node counts as untagged.
bool CSection::IsTagged(tcNode* pNode) const
{
    return pNode && std::binary_search(m_anTagged.begin(), m_anTagged.end(), pNode->GetID());
}

void CSection::Tag(tcNode* pNode)
{
    if (!pNode)
        return;
    // lower_bound gives the place that keeps the order: with tags 3 and 9, ID 5 goes in before 9.
    // A node already tagged is not added again.
    auto it = std::lower_bound(m_anTagged.begin(), m_anTagged.end(), pNode->GetID());
    if (it == m_anTagged.end() || *it != pNode->GetID())
        m_anTagged.insert(it, pNode->GetID());
}

void CSection::TagNodes(const std::vector<tcNode*>& apNodes)
{
    // One merge instead of a shifting insert per node.
    std::vector<unsigned> anNew = TagListSortedIDs(apNodes);
    // With no tags yet, the prepared list already is the result.
    if (m_anTagged.empty())
    {
        m_anTagged.swap(anNew);
        return;
    }
    std::vector<unsigned> anOut;
    anOut.reserve(m_anTagged.size() + anNew.size());
    // Needs both inputs sorted and free of repeats; an ID found in both comes out once.
    std::set_union(m_anTagged.begin(), m_anTagged.end(), anNew.begin(), anNew.end(), std::back_inserter(anOut));
    m_anTagged.swap(anOut);
}

void CSection::Untag(tcNode* pNode)
{
    if (!pNode)
        return;
    auto it = std::lower_bound(m_anTagged.begin(), m_anTagged.end(), pNode->GetID());
    // lower_bound may land on the next larger ID. With tags 3 and 9, untagging 5 finds 9, and only
    // the equality test keeps 9 from being erased.
    if (it != m_anTagged.end() && *it == pNode->GetID())
        m_anTagged.erase(it);
}

void CSection::ClearAllTags() { m_anTagged.clear(); }

void CSection::InvertTagged()
{
    if (!m_pLanguage)
        return;
    // Every child changes state, listed or not: the symmetric difference of
    // the tags and the children, which also keeps stale IDs.
    std::vector<tcNode*> apChildren;
    apChildren.reserve(m_pLanguage->GetNumChildren());
    for (unsigned i = 0; i < m_pLanguage->GetNumChildren(); ++i)
        apChildren.push_back(m_pLanguage->GetChild(static_cast<int>(i)));
    const std::vector<unsigned> anChildren = TagListSortedIDs(apChildren);
    std::vector<unsigned> anOut;
    anOut.reserve(std::max(m_anTagged.size(), anChildren.size()));
    // Tags 2, 5, 40 and children 2, 3, 5 give 3, 40: 2 and 5 lose their tags, 3 gains one, and 40,
    // which is no child, stays.
    std::set_symmetric_difference(m_anTagged.begin(), m_anTagged.end(), anChildren.begin(), anChildren.end(),
                                  std::back_inserter(anOut));
    m_anTagged.swap(anOut);
    // Tag, Untag, TagNodes and ClearAllTags leave these flags alone, so their callers have to see
    // to the refresh.
    m_bRefreshPreview = true;
    m_bRefreshListRows = true;
}

void CSection::TagRangeToSelectedEntry()
{
    const int nSelected = GetCurrentEntryListIndex();
    if (nSelected < 0 || nSelected >= static_cast<int>(m_apSorted.size()))
        return;
    // If the selected row is tagged already, the range is not extended.
    if (IsTagged(GetSortedEntryAt(static_cast<unsigned>(nSelected))))
        return;
    // Stays 0 if no row above is tagged, so the range then begins at the top of the list. With
    // rows 2 and 6 tagged and row 9 selected, the search upwards stops at 6 and rows 6 to 9 are
    // passed on.
    int nStart = 0;
    for (int i = nSelected - 1; i >= 0; --i)
    {
        tcNode* pNode = GetSortedEntryAt(static_cast<unsigned>(i));
        if (pNode && IsTagged(pNode))
        {
            nStart = i;
            break;
        }
    }
    std::vector<tcNode*> apRange;
    apRange.reserve(static_cast<size_t>(nSelected - nStart + 1));
    for (int i = nStart; i <= nSelected; ++i)
        apRange.push_back(GetSortedEntryAt(static_cast<unsigned>(i)));
    // The starting row may be tagged already and rows may be null; TagNodes copes with both.
    TagNodes(apRange);
}

void CSection::FilterTagged() { ApplySpecialFilter(m_pFilterTagged); }

bool CSection::SelectNextTagged()
{
    const int nRows = static_cast<int>(m_apSorted.size());
    if (nRows == 0)
        return false;
    // Starts below the current row and does not wrap round; an index of -1 starts at row 0.
    for (int i = GetCurrentEntryListIndex() + 1; i < nRows; ++i)
    {
        tcNode* pNode = GetSortedEntryAt(static_cast<unsigned>(i));
        if (tSoftAssert(pNode != nullptr, __FILE__, __LINE__, "pEntry!=NULL"))
            continue;
        if (IsTagged(pNode))
        {
            SelectListRow(i, false);
            return true;
        }
    }
    return false;
}

void CSection::ViewTagged()
{
    if (m_anTagged.empty())
        return;
    // The preview page's base options, without its preview-only switches.
    tsSectionPreview page = MakePreviewRecord();
    SExportOptions options;
    FillFormatOptions(options, page.Format, page.SectionPosition());
    options.bUnderlineLinks = page.bUnderlineLinks;
    options.bExpandTildes = page.Format.bExpandTildes;
    tcHTMLGenerator generator;
    FillGeneratorDocument(generator, m_pDoc);
    wxMemoryOutputStream stream;
    // The exporter is given the addresses of stream, options and generator, so these locals must
    // outlive it. It is handed back through tDelExporter below, and a cancelled loop still gets
    // there.
    tcExportFormatted* pExporter = tAllocExporter();
    {
        // The preview mutex, as every preview rendering takes it.
        tcPreviewLock lock;
        pExporter->Init(&stream, &options, &generator);
        pExporter->SetLanguage(m_pLanguage);
    }

    tcSortedEntryList list;
    list.m_apEntries.reserve(m_anTagged.size());
    if (m_bIsLanguage && m_pLanguage)
    {
        std::unique_ptr<tcLemmaCmp> pCmp;
        // For a language without a comparer, AddEntrySorted is given null.
        if (m_pLanguage->HasComparer())
            pCmp = std::make_unique<tcLemmaCmp>(m_pLanguage);
        // IDs that no longer resolve drop out here, so nTotal counts real entries and can be
        // smaller than the number of tags.
        for (unsigned nID : m_anTagged)
            if (tcEntry* pEntry = m_pLanguage->FindEntryByID(nID))
                list.AddEntrySorted(pEntry, pCmp.get());
    }

    const unsigned nTotal = static_cast<unsigned>(list.m_apEntries.size());
    tcProgressDialog progress;
    progress.Init(tLocText("GENERIC_PLEASEWAIT"), std::wstring(126, L' '), nTotal + 1, 237);
    unsigned nCount = 0;
    static const char s_sSpacer[] = "<p style=\"font-size:6px;margin:0;padding:0\">&nbsp;</p>";
    for (tcSortedEntry* pItem : list.m_apEntries)
    {
        ++nCount;
        // Cancelling only ends the loop: the entries written so far are still shown.
        if (progress.ShouldUpdate() &&
            !progress.Update(nCount, wxString::Format(L"%u/%u", nCount, nTotal).ToStdWstring()))
            break;
        tcEntry* pEntry = pItem ? pItem->pEntry : nullptr;
        if (pEntry && tRequestLoadSafe(pEntry))
        {
            // The minus one leaves out the string's closing zero byte.
            stream.Write(s_sSpacer, sizeof(s_sSpacer) - 1);
            // Taken anew for each entry and only after it is loaded, so the mutex is not held
            // during loading or progress updates.
            tcPreviewLock lock;
            pExporter->WriteArticle(pEntry);
        }
    }
    progress.Done();
    // Done is called before the stream is measured, so whatever it still writes is part of the
    // body.
    pExporter->Done();
    tDelExporter(pExporter);

    const size_t nLength = static_cast<size_t>(stream.GetLength());
    std::string sBody(nLength, '\0');
    if (nLength)
        stream.CopyTo(&sBody[0], nLength);
    m_sPreviewHTML.clear();
    tAppendHTMLPageHeader(m_sPreviewHTML, nullptr, page.IsRTL(),
                          "style=\"font-family: Arial; margin: 6px; font-size: 1em\"", nullptr, nullptr, nullptr);
    m_sPreviewHTML += sBody;
    m_sPreviewHTML += "</body></html>";
    DisplayHTML();
}

// Appends to apOut without clearing it. Entries come in ascending ID order, and tags that no
// longer resolve are left out.
void CSection::GetTaggedEntries(std::vector<tcEntry*>& apOut)
{
    if (!m_pLanguage || !m_bIsLanguage)
        return;
    apOut.reserve(std::max(apOut.capacity(), m_anTagged.size()));
    for (unsigned nID : m_anTagged)
        if (tcEntry* pEntry = m_pLanguage->FindEntryByID(nID))
            apOut.push_back(pEntry);
}

void CSection::GetTaggedEntriesInDocumentOrder(std::vector<tcEntry*>& apOut)
{
    if (!m_pLanguage || !m_bIsLanguage)
        return;
    // Walks all entries of the language and tests each one, since the tag list is ordered by ID
    // and knows nothing of document order.
    for (int i = 0; i < m_pLanguage->GetNumEntries(); ++i)
    {
        tcEntry* pEntry = m_pLanguage->GetEntry(i);
        if (pEntry && IsTagged(pEntry))
            apOut.push_back(pEntry);
    }
}

void CSection::AddTaggedIDsToSet(std::set<int>& setOut)
{
    if (!m_pLanguage || !m_bIsLanguage)
        return;
    // The IDs go in without a lookup, so those of deleted nodes are included too.
    for (unsigned nID : m_anTagged)
        setOut.insert(static_cast<int>(nID));
}
