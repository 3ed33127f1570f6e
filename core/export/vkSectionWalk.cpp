// The section walk of the formatted exporter: binding a document, choosing
// the section, selecting its entries and writing them in one of three
// orders, and the sorted insertion of sorted-entry records.
#include "export/vkExportFormatted.h"

#include "export/vkOutputGenerator.h"
#include "export/vkSortedEntry.h"
#include "model/vkFilter.h"
#include "foundation/vkAssert.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "model/vkStyle.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>
#include <unordered_set>

namespace
{
// The attribute the override sort compares by; set only while it runs.
tcAttribute* g_pSortOverrideAttr = nullptr;

// The element's own attribute of that ID.
tcAttribute* tSameAttribute(tcNode* pNode, const tcAttribute* pAttr)
{
    // The search goes through the node's own element, as another element may hold a different
    // attribute object under the same ID.
    tcElement* pElement = pNode ? pNode->GetElement() : nullptr;
    return pElement && pAttr ? pElement->FindAttributeByID(pAttr->GetID()) : nullptr;
}

int tHomNum(tcEntry* pEntry) { return pEntry ? pEntry->GetAttributeIByID(tcEntry::ATTRID_HOMNUM) : 0; }

// The comparison of sorted insertion: middle record's value against the
// new record's.
int tCmpRecords(tcLanguage* pSection, const wxString& sMiddle, tcEntry* pMiddle, const wxString& sKey, tcEntry* pNew,
                tcAttribute* pAttr)
{
    // Compared as numbers, 9 comes before 10, which a text comparison could turn round. Equal
    // numbers end the comparison here, without a look at homonym numbers.
    if (tComparesAsNumber(pAttr))
    {
        const int a = tStringToInt(sMiddle.wc_str()), b = tStringToInt(sKey.wc_str());
        return a < b ? -1 : a > b ? 1 : 0;
    }
    const int r = tCmpTexts(pSection, sMiddle.wc_str(), sKey.wc_str(), pMiddle, pNew);
    if (r != 0)
        return r;
    if (!pMiddle || !pMiddle->HasHomNumAttribute())
        return 0;
    const int hMiddle = tHomNum(pMiddle), hNew = tHomNum(pNew);
    if (hNew == 0 && hMiddle != 0)
        return -1;
    return hMiddle < hNew ? -1 : hMiddle > hNew ? 1 : 0;
}
}

// Inserts behind all records that compare equal, so records with the same key keep the order in
// which they were added. The list has to be sorted by the same attribute and section already, or
// the binary search ends at a wrong place. The list stores the pointer only.
int FindEntryInsertPosition(tcLanguage* pSection, std::vector<tcSortedEntry*>& aList, tcSortedEntry* pRecord,
                            tcAttribute* pAttr)
{
    // Without a comparer there is no order to search in, so the record goes to the end.
    if (!pSection || !pSection->HasComparer())
    {
        aList.push_back(pRecord);
        return static_cast<int>(aList.size()) - 1;
    }
    wxString sKey;
    pRecord->GetVal(sKey);
    int nLow = 0;
    int nHigh = static_cast<int>(aList.size()) - 1;
    wxString sMiddle;
    while (nLow <= nHigh)
    {
        const int nMiddle = (nLow + nHigh) / 2;
        tcSortedEntry* pMiddle = aList[nMiddle];
        pMiddle->GetVal(sMiddle);
        // Equal counts as smaller and moves the search to the right. Inserting b into a, b, b, c
        // tests the indexes 1, 2 and 3 and ends with nLow at 3, behind the second b.
        if (tCmpRecords(pSection, sMiddle, pMiddle->pEntry, sKey, pRecord->pEntry, pAttr) <= 0)
            nLow = nMiddle + 1;
        else
            nHigh = nMiddle - 1;
    }
    aList.insert(aList.begin() + nLow, pRecord);
    return nLow;
}

// Binding and selection ------------------------------------------------------

void tcExportFormatted::InitFormattedExporter(tcDocument* pDoc)
{
    // Done before the null check, so that unbinding with a null document also drops what was
    // collected for the previous one.
    ClearSmartRefs();
    m_pDoc = pDoc;
    if (m_pGenerator)
        m_pGenerator->SetDoc(pDoc);
    // The experimental cross-reference cache belongs to the cross-reference
    // output, which builds it for the bound document.
    if (!pDoc)
        return;
    // Binding overwrites these settings with the document's own, including bShowFileNameForSounds
    // in m_Options; an option record set earlier loses that value. A document without properties
    // leaves them as they are.
    if (tcDocumentProperties* pProps = pDoc->GetProperties())
    {
        m_sSenseReferencePrefix = pProps->GetString(L"Format", L"SenseReferencePrefix", L":");
        m_bCollateReferencedHomonyms = pProps->GetBool(L"Format", L"CollateReferencedHomonyms", false);
        m_bReferencesDisplayChildren = pProps->GetBool(L"Format", L"ReferencesDisplayChildren", false);
        m_Options.bShowFileNameForSounds = pProps->GetBool(L"Format", L"ShowFileNameForSounds", true);
    }
    m_pRefTargetSpecial = pDoc->FindSpecial(SPECIAL_REFTARGET, false);
    m_pRefDisplaySpecial = pDoc->FindSpecial(SPECIAL_REFDISPLAY, false);
    tcDTD* pDTD = pDoc->GetDTD();
    tcElement* pGroup = pDTD ? pDTD->GetElementByID(7500) : nullptr;
    tcElement* pRef = pDTD ? pDTD->GetElementByID(7501) : nullptr;
    m_pSmartRefGroupElement = pGroup;
    m_pSmartRefGroupTypeAttr = pGroup ? pGroup->FindAttributeByID(7510) : nullptr;
    m_pSmartRefElement = pRef;
    m_pSmartRefTargetAttr = pRef ? pRef->FindAttributeByID(7520) : nullptr;
    m_pSmartRefHomNumAttr = pRef ? pRef->FindAttributeByID(7521) : nullptr;
    m_pSmartRefSenseNumAttr = pRef ? pRef->FindAttributeByID(7522) : nullptr;
    // The six objects are useful only together, so one missing element or attribute gives up the
    // whole set.
    if (!m_pSmartRefGroupElement || !m_pSmartRefGroupTypeAttr || !m_pSmartRefElement || !m_pSmartRefTargetAttr ||
        !m_pSmartRefHomNumAttr || !m_pSmartRefSenseNumAttr)
        ClearSmartRefTypes();
}

int tcExportFormatted::SetLanguage(tcLanguage* pLanguage)
{
    if (pLanguage)
    {
        // The document is bound for any node passed in, also for one that is not a section. In
        // that case there is no current section, and -1 is returned and passed on when the filter
        // is looked up.
        InitFormattedExporter(tGetNodeDoc(pLanguage));
        if (pLanguage->IsKindOfClass(NODE_SECTION))
        {
            m_nLanguage = pLanguage->FindOurIndex();
            m_pLanguage = pLanguage;
        }
        else
        {
            m_nLanguage = -1;
            m_pLanguage = nullptr;
        }
    }
    else
    {
        InitFormattedExporter(nullptr);
        m_nLanguage = -1;
        m_pLanguage = nullptr;
    }
    return m_nLanguage;
}

bool tcExportFormatted::IncludeArticle(tcEntry* pEntry)
{
    if (!pEntry)
        return false;
    // The mark is read from the entry's attributes, which is why both walks call LoadCandidate
    // before this method.
    if (!m_Options.bIncludeIncomplete && pEntry->GetAttributeIByID(tcEntry::ATTRID_INCOMPLETE) != 0)
        return false;
    tcFilter* pFilter = m_pDoc ? m_pDoc->GetCurrentFilter(m_nLanguage) : nullptr;
    // The filter counts only while the option is on; with no filter set every entry that got this
    // far is included.
    if (pFilter && m_Options.bUseFilter)
        return pFilter->Pass(pEntry, nullptr);
    return true;
}

bool tcExportFormatted::EntryRequiresLoadForIncludeCheck(tcEntry*)
{
    tcFilter* pFilter = m_pDoc ? m_pDoc->GetCurrentFilter(m_nLanguage) : nullptr;
    // Loading can wait only when incomplete entries are wanted and an active filter reports that
    // it can judge entries without loading them. In the other cases the entry is loaded before the
    // check.
    if (m_Options.bIncludeIncomplete && pFilter && m_Options.bUseFilter)
        return pFilter->RequiresLoadedEntries();
    return true;
}

bool tcExportFormatted::EntryRequiresLoadAfterIncludeCheck(tcEntry* pEntry)
{
    // The exact opposite of the check above, so for a given entry one of the two asks for the
    // load.
    return !EntryRequiresLoadForIncludeCheck(pEntry);
}

// Writing entries ------------------------------------------------------------

void tcExportFormatted::WriteArticle(tcEntry* pEntry)
{
    // Allows a single entry to be written without an earlier SetLanguage: the first one binds its
    // own document, which later entries then keep.
    if (!m_pDoc && pEntry)
        InitFormattedExporter(tGetNodeDoc(pEntry));
    if (m_pGenerator)
        m_pGenerator->ArticleBegin(IsRTL());
    WriteLemmaNode(pEntry);
    if (m_pGenerator)
        m_pGenerator->ArticleEnd();
}

void tcExportFormatted::WriteNodeArticle(tcNode* pNode)
{
    // Entries take the path through WriteArticle, which starts at the lemma node; any other node
    // is written as the top of its own article.
    if (tcEntry* pEntry = dynamic_cast<tcEntry*>(pNode))
    {
        WriteArticle(pEntry);
        return;
    }
    if (!m_pDoc && pNode)
        InitFormattedExporter(tGetNodeDoc(pNode));
    if (m_pGenerator)
        m_pGenerator->ArticleBegin(IsRTL());
    WriteTopNode(pNode);
    if (m_pGenerator)
        m_pGenerator->ArticleEnd();
}

// The record tells under which value the entry is being written in a sorted walk; this version has
// no use for it and writes the entry as usual.
void tcExportFormatted::WriteEntrySorted(tcEntry* pEntry, tcSortedEntry*) { WriteArticle(pEntry); }

void tcExportFormatted::WriteArticle(tcEntry* pEntry, tcSortedEntry*) { WriteArticle(pEntry); }

tcStyleElement* tcExportFormatted::EntryStyle(tcEntry* pEntry) const
{
    tcStyles* pStyles = m_pDoc ? m_pDoc->GetCurrentStyles() : nullptr;
    if (!pStyles || !pEntry)
        return nullptr;
    // Entries of one walk share their element: the last look-up serves.
    if (pStyles != m_pStyleCacheSet || pEntry->GetElement() != m_pStyleCacheElement)
    {
        // One slot is enough for a walk. A null result is kept too, so a missing style is not
        // searched for again with every entry.
        m_pStyleCacheSet = pStyles;
        m_pStyleCacheElement = pEntry->GetElement();
        m_pStyleCacheStyle = pStyles->FindElementStyle(m_pStyleCacheElement);
    }
    return m_pStyleCacheStyle;
}

void tcExportFormatted::WriteParagraph(tcEntry* pEntry)
{
    if (m_pGenerator)
        m_pGenerator->ParagraphBegin(EntryStyle(pEntry));
    WriteArticle(pEntry);
    if (m_pGenerator)
        m_pGenerator->ParagraphEnd();
}

bool tcExportFormatted::LoadCandidate(tcEntry* pEntry)
{
    // Without a current IO there is nothing to load from, and the entry is taken as it is in
    // memory.
    tcIO* pIO = tApp() ? tApp()->GetCurrentIO() : nullptr;
    if (!pIO)
        return true;
    bool bFlag = false;
    if (!pIO->LoadEntry(pEntry, bFlag, false))
    {
        // Unlike a deleted entry, a failed load means missing output.
        vkLogError(L"Export: entry %u could not be loaded and is left out", pEntry->GetID());
        return false;
    }
    // The flag is set by LoadEntry for an entry that loaded but must not be written; it is skipped
    // without a log line.
    return !bFlag;
}

bool tcExportFormatted::WriteLanguage(tcLanguage* pLanguage)
{
    // Forces a fresh style look-up for this walk. A style added to the same set since the last
    // walk would leave the set's address unchanged, and the cache would miss it.
    m_pStyleCacheSet = nullptr;
    if (!m_pLanguage || !pLanguage || !m_pLanguage->IsKindOfClass(NODE_SECTION) ||
        !pLanguage->IsKindOfClass(NODE_SECTION))
        return false;
    // The entries are collected first, so the walk runs over its own list and not over the
    // section's children while entries are loaded and written.
    std::vector<tcEntry*> aCandidates;
    aCandidates.reserve(pLanguage->GetNumChildren());
    for (tcNode* pChild : pLanguage->GetChildren())
        if (pChild && pChild->IsKindOfClass(NODE_ENTRY))
            aCandidates.push_back(static_cast<tcEntry*>(pChild));

    // With no sort attribute the entries can be loaded and written one after the other. Both
    // sorted orders have to load all of them first, and when both attributes are set pAttrSortBy
    // wins.
    if (!m_Options.pAttrSortBy && !m_Options.pAttrSortOverride)
        return WriteInSectionOrder(aCandidates);

    std::vector<tcEntry*> aIncluded;
    // The load comes first, because the include check reads attributes; an entry that fails to
    // load is not checked at all.
    for (tcEntry* pEntry : aCandidates)
        if (LoadCandidate(pEntry) && IncludeArticle(pEntry))
            aIncluded.push_back(pEntry);
    if (m_Options.pAttrSortBy)
    {
        // The sort takes its comparer from m_pLanguage, so the entries should belong to that same
        // section.
        if (pLanguage != m_pLanguage)
            tAssert(__FILE__, __LINE__, "pLanguage == m_pLanguage");
        WriteSortedByAttribute(aIncluded);
    }
    else
        WriteSortedByOverride(aIncluded);
    return true;
}

// Writes an entry once for every value it has: an entry with three elements that own the attribute
// gets three rows, each placed by its own key, unless m_bOncePerEntry keeps only the first. The
// keys are read once into the rows, so that the sort does not have to read them again with each
// comparison.
void tcExportFormatted::WriteSortedByAttribute(const std::vector<tcEntry*>& aEntries)
{
    tcAttribute* pAttr = m_Options.pAttrSortBy;
    tcElement* pOwner = pAttr->GetOwnerElement();
    struct tsRow
    {
        std::unique_ptr<tcSortedEntry> pRecord;
        std::wstring sKey;
        int nKey = 0;
        long long nHom = 0;
    };
    const bool bNumbers = tComparesAsNumber(pAttr);
    std::vector<tsRow> aRows;
    std::vector<tcNode*> aNodes;
    for (tcEntry* pEntry : aEntries)
    {
        aNodes.clear();
        if (pOwner)
            pEntry->FindDescendantsOfElementType(pOwner->GetID(), aNodes);
        const int nHom = tHomNum(pEntry);
        // Unnumbered homonyms and entries without numbers go after numbered
        // ones with the same key, as sorted insertion places them.
        const long long nHomKey = pEntry->HasHomNumAttribute() && nHom != 0 ? nHom : LLONG_MAX;
        // An entry without the owning element still gets one row, with a hyphen as key; otherwise
        // it would be missing from the output.
        const size_t nRecords = aNodes.empty() ? 1 : aNodes.size();
        for (size_t k = 0; k < nRecords; ++k)
        {
            tsRow row;
            row.pRecord.reset(new tcSortedEntry(pEntry));
            if (aNodes.empty())
                row.sKey = L"-";
            else
            {
                // What GetVal answers for the record just made, read once.
                tcAttribute* pOwn = tSameAttribute(aNodes[k], pAttr);
                row.pRecord->SetValAttr(aNodes[k], pOwn);
                row.sKey = pOwn ? aNodes[k]->GetAttributeDisplayAsString(pOwn, nullptr) : std::wstring(L"-");
            }
            if (bNumbers)
                row.nKey = tStringToInt(row.sKey.c_str());
            row.nHom = nHomKey;
            aRows.push_back(std::move(row));
        }
    }
    tcLanguage* pSection = m_pLanguage;
    // Without a comparer the rows stay in the order of the section's entries.
    if (pSection->HasComparer())
    {
        // The stable sort of the keys, computed once, gives the order of
        // inserting the records one by one (equal keys keep their order).
        std::vector<tsRow*> aOrder;
        // Pointers are sorted instead of the rows, which are costly to move. They point into
        // aRows, so that vector must not grow or shrink until the rows have been moved out.
        aOrder.reserve(aRows.size());
        for (tsRow& row : aRows)
            aOrder.push_back(&row);
        std::stable_sort(aOrder.begin(), aOrder.end(), [&](const tsRow* a, const tsRow* b) {
            // Equal numbers count as equal here, and the stable sort leaves such rows in entry
            // order; the homonym number decides for text keys only.
            if (bNumbers)
                return a->nKey < b->nKey;
            const int r =
                tCmpTexts(pSection, a->sKey.c_str(), b->sKey.c_str(), a->pRecord->pEntry, b->pRecord->pEntry);
            return r < 0 || (r == 0 && a->nHom < b->nHom);
        });
        std::vector<tsRow> aSorted;
        aSorted.reserve(aRows.size());
        // This leaves the old rows empty; the swap below then puts the filled ones in their place.
        for (tsRow* p : aOrder)
            aSorted.push_back(std::move(*p));
        aRows.swap(aSorted);
    }
    std::unordered_set<const tcEntry*> aWritten;
    for (tsRow& row : aRows)
    {
        tcEntry* pEntry = row.pRecord->pEntry;
        // The insert fails for an entry already written, so its first row in sorted order counts:
        // with the keys apple and pear it appears under apple only.
        if (m_bOncePerEntry && !aWritten.insert(pEntry).second)
            continue;
        if (m_pGenerator)
            m_pGenerator->ParagraphBegin(EntryStyle(pEntry));
        // The record is only lent for the call and stays owned by the row.
        WriteEntrySorted(pEntry, row.pRecord.get());
        if (m_pGenerator)
            m_pGenerator->ParagraphEnd();
    }
}

void tcExportFormatted::WriteSortedByOverride(std::vector<tcEntry*>& aEntries)
{
    tcLanguage* pSection = m_pLanguage;
    // The lambda below captures nothing and reads the attribute from this file-wide pointer, so
    // two such sorts must not run at the same time.
    g_pSortOverrideAttr = m_Options.pAttrSortOverride;
    // An entry without the attribute, or with an empty value, is sorted by its lemma sign and so
    // falls into place among the others.
    auto fKey = [](tcEntry* e) {
        tcAttribute* pAttr = tSameAttribute(e, g_pSortOverrideAttr);
        std::wstring s = pAttr ? e->GetAttributeDisplayAsString(pAttr, nullptr) : std::wstring();
        return s.empty() ? std::wstring(e->GetLemmaSign()) : s;
    };
    std::sort(aEntries.begin(), aEntries.end(), [&](tcEntry* a, tcEntry* b) {
        int r;
        if (g_pSortOverrideAttr && tSameAttribute(a, g_pSortOverrideAttr))
            r = pSection->CmpLemmaSignsSS(fKey(a).c_str(), fKey(b).c_str());
        else
            r = pSection->CmpLemmaSigns(a, b);
        if (r != 0)
            return r < 0;
        return a->HasHomNumAttribute() && static_cast<unsigned>(tHomNum(a)) < static_cast<unsigned>(tHomNum(b));
    });
    for (tcEntry* pEntry : aEntries)
        WriteParagraph(pEntry);
    // Reset only after the writing, so the pointer is also set while the paragraphs are written.
    g_pSortOverrideAttr = nullptr;
}

// Handles one entry at a time: load, report, check, write. It returns false when the user cancels;
// what was written until then stays in the stream, and the caller has to deal with it.
bool tcExportFormatted::WriteInSectionOrder(const std::vector<tcEntry*>& aCandidates)
{
    const unsigned uCount = static_cast<unsigned>(aCandidates.size());
    std::unique_ptr<tcProgress> pOwnProgress;
    tcProgress* pProgress = nullptr;
    if (m_bShowProgress)
    {
        // A progress object given from outside is used and left alone; otherwise a dialog is made
        // here, which pOwnProgress removes on every way out, also after a cancel.
        pProgress = m_pProgress;
        if (!pProgress)
        {
            pOwnProgress.reset(new tcProgressDialog);
            pProgress = pOwnProgress.get();
        }
        // The toolkit's style 239: abort, application-modal, auto-hide,
        // elapsed and remaining time, smooth, skip.
        const unsigned uFlags = PROGRESS_CAN_ABORT | PROGRESS_APP_MODAL | PROGRESS_AUTO_HIDE | PROGRESS_ELAPSED_TIME |
                                PROGRESS_REMAINING_TIME | PROGRESS_SMOOTH | PROGRESS_CAN_SKIP;
        pProgress->Init(L"Export", tStrFormat(L"[%d/%d]", 0, static_cast<int>(uCount)), uCount, uFlags);
    }
    std::deque<int> aLatestCounts;
    std::wstring sSpeed;
    int nSinceUpdate = 0;
    for (unsigned i = 0; i < uCount; ++i)
    {
        tcEntry* pEntry = aCandidates[i];
        // Loaded before the report, since the message shows the entry's lemma sign.
        const bool bLoaded = LoadCandidate(pEntry);
        // Counts the entries between two reports, including those that are left out later.
        ++nSinceUpdate;
        if (pProgress && pProgress->ShouldUpdate())
        {
            std::wstring sLemma = pEntry->GetLemmaSign();
            // Keeps a very long lemma sign from stretching the message.
            if (sLemma.size() > 200)
                sLemma.resize(200);
            const std::wstring sMessage = tStrFormat(L"[%d/%d]%s %s", static_cast<int>(i), static_cast<int>(uCount),
                                                     sSpeed.c_str(), sLemma.c_str());
            // Cancelling is noticed only at a report, so entries between two reports are written
            // without asking.
            if (!pProgress->Update(i, sMessage))
                return false;
            aLatestCounts.push_back(nSinceUpdate);
            if (aLatestCounts.size() > 40)
                aLatestCounts.pop_front();
            nSinceUpdate = 0;
            // The rate appears once forty reports have been counted and then follows the latest
            // forty. Half their sum is a figure per second if forty reports take two seconds, that
            // is 50 milliseconds each: a sum of 300 entries shows as 150/s.
            if (aLatestCounts.size() == 40)
            {
                int nSum = 0;
                for (int n : aLatestCounts)
                    nSum += n;
                sSpeed = tStrFormat(L" [%d/s]", nSum / 2);
            }
        }
        // The test comes after the report, so a long row of skipped entries still moves the
        // progress and can be cancelled.
        if (!bLoaded || !IncludeArticle(pEntry))
            continue;
        WriteParagraph(pEntry);
    }
    return true;
}
