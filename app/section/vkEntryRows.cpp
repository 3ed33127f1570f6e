/*
 * Builds, sorts, searches and maintains the rows of an entry list, and makes the text each row
 * shows. tBuildEntryRows picks a builder by document type; the ordinary one makes one row per
 * entry, or one per matching node when a sort-by attribute is given, and sorts the latter. The
 * rows are heap objects held by raw pointer: tcEntryRows owns them until MoveInto hands them to
 * the window's vector, which the upkeep functions then edit in place. One entry can stand in
 * several rows, so look-ups by entry either collect them all or choose one.
 */
#include "section/vkEntryRows.h"

#include "export/vkExportFormatted.h"
#include "export/vkSortedEntry.h"
#include "model/vkFilter.h"
#include "model/vkHighlight.h"
#include "foundation/vkLog.h"
#include "model/vkNodeActions.h"
#include "foundation/vkURL.h"
#include "io/vkIO.h"
#include "languages/vkSort.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSpecialType.h"
#include "preview/vkEntry2HTML.h"
#include "services/vkEntryHelpers.h"

#include <wx/string.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cwchar>

tcEntryRows::~tcEntryRows() { tDeleteEntryRows(m_apRows); }

tcEntryRows::tcEntryRows(tcEntryRows&& other) noexcept
    : m_apRows(std::move(other.m_apRows)), m_nListEntries(other.m_nListEntries),
      m_nFilterMatches(other.m_nFilterMatches), m_bNoFileNode(other.m_bNoFileNode), m_nBuildMs(other.m_nBuildMs),
      m_nSortMs(other.m_nSortMs)
{
    // The source must end up listing no rows, since its destructor deletes whatever it still
    // holds.
    other.m_apRows.clear();
}

tcEntryRows& tcEntryRows::operator=(tcEntryRows&& other) noexcept
{
    if (this != &other)
    {
        tDeleteEntryRows(m_apRows);
        m_apRows = std::move(other.m_apRows);
        other.m_apRows.clear();
        m_nListEntries = other.m_nListEntries;
        m_nFilterMatches = other.m_nFilterMatches;
        m_bNoFileNode = other.m_bNoFileNode;
        m_nBuildMs = other.m_nBuildMs;
        m_nSortMs = other.m_nSortMs;
    }
    return *this;
}

// The target's old rows are deleted first, so pointers to them are dead after this call. The swap
// leaves this object without rows, while its counts and timings stay readable.
void tcEntryRows::MoveInto(std::vector<tcSortedEntry*>& apTarget)
{
    tDeleteEntryRows(apTarget);
    apTarget.swap(m_apRows);
}

void tDeleteEntryRows(std::vector<tcSortedEntry*>& apRows)
{
    for (tcSortedEntry* p : apRows)
        delete p;
    // Emptying the vector keeps a second call, or the owner's destructor, from deleting the same
    // rows again.
    apRows.clear();
}

namespace
{
// A copy the row owns (array delete with the row).
wchar_t* tOwnedCopy(const std::wstring& s)
{
    wchar_t* p = new wchar_t[s.size() + 1];
    // The extra character carries the terminator along: "abc" copies four characters.
    std::memcpy(p, s.c_str(), (s.size() + 1) * sizeof(wchar_t));
    return p;
}

tcElement* tElementNamed(tcDocument* pDoc, const wchar_t* sName)
{
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    return pDTD ? pDTD->FindElementByName(sName) : nullptr;
}

tcNode* tDocumentRoot(tcDocument* pDoc) { return pDoc ? pDoc->GetDictionary() : nullptr; }

void tBuildXMLRows(const tsEntryRowsInput& in, tcEntryRows& rows)
{
    std::vector<tcNode*> apNodes;
    if (tcNode* pRoot = tDocumentRoot(in.pDoc))
        pRoot->GetAllDescendants(apNodes);
    std::vector<tcExperimentalXML*> apRows;
    for (tcNode* pNode : apNodes)
    {
        // Nodes without an element type get no row and are not counted.
        if (!pNode->GetElement())
            continue;
        if (in.pFilter && !in.pFilter->Pass(pNode, nullptr))
            continue;
        ++rows.m_nListEntries;
        auto* pRow = new tcExperimentalXML;
        pRow->pRowNode = pNode;
        rows.m_apRows.push_back(pRow);
        apRows.push_back(pRow);
    }
    // The labels are chosen in one call over the finished list, so this has to follow the loop.
    tcExperimentalXML::ChooseLabels(apRows);
}

void tBuildTMXRows(const tsEntryRowsInput& in, tcEntryRows& rows)
{
    tcElement* pTU = tElementNamed(in.pDoc, L"tu");
    tcElement* pTUV = tElementNamed(in.pDoc, L"tuv");
    tcElement* pSeg = tElementNamed(in.pDoc, L"seg");
    tcNode* pRoot = tDocumentRoot(in.pDoc);
    // All three element types are needed to find a unit's text; if one is missing the list stays
    // empty.
    if (!pTU || !pTUV || !pSeg || !pRoot)
        return;
    tcAttribute* pLang = pTUV->FindAttributeByName(L"lang");
    if (!pLang)
        pLang = pTUV->FindAttributeByName(L"xml:lang");
    // Without a chosen language a unit is listed by its source text: the
    // variant in the header's source language (codes match in any case),
    // else its first variant.
    const bool bChosen = !in.sIndexByLanguage.empty();
    const std::wstring sLanguage = bChosen ? in.sIndexByLanguage : tTMXSourceLanguage(in.pDoc);
    std::vector<tcNode*> apUnits, apVariants;
    pRoot->FindDescendantsOfElementType(pTU->GetID(), apUnits);
    for (tcNode* pUnit : apUnits)
    {
        auto* pRow = new tcExperimentalTMX(in.pDoc);
        pRow->pRowNode = pUnit;
        apVariants.clear();
        pUnit->FindDescendantsOfElementType(pTUV->GetID(), apVariants);
        tcNode* pShown = nullptr;
        if (pLang && !sLanguage.empty())
            for (tcNode* pVariant : apVariants)
                if (bChosen ? pVariant->GetAttributeDisplayAsString(pLang, L",") == sLanguage
                            : wxString(pVariant->GetAttributeDisplayAsString(pLang, L",")).CmpNoCase(sLanguage) == 0)
                {
                    pShown = pVariant;
                    break;
                }
        // The first variant stands in only when no language was chosen. A unit that lacks the
        // chosen language keeps its row with a null pValNode, which tInterchangeRowText shows as
        // "-".
        if (!pShown && !bChosen && !apVariants.empty())
            pShown = apVariants.front();
        if (pShown)
            pRow->pValNode = pShown->GetNthChildOfElementType(pSeg->GetID(), 0);
        rows.m_apRows.push_back(pRow);
    }
}

void tAppendSourceRows(tcNode* pUnder, tcElement* pSource, tcEntryRows& rows)
{
    std::vector<tcNode*> apSources;
    pUnder->FindDescendantsOfElementType(pSource->GetID(), apSources);
    for (tcNode* pNode : apSources)
    {
        auto* pRow = new tcExperimentalXLIFF;
        // The row stands for the source's parent, while its text comes from the source itself;
        // tInterchangeRowText later looks for the target under that same parent.
        pRow->pRowNode = pNode->GetParent();
        pRow->pValNode = pNode;
        rows.m_apRows.push_back(pRow);
    }
}

void tBuildXLIFFRows(const tsEntryRowsInput& in, tcEntryRows& rows)
{
    tcElement* pFile = tElementNamed(in.pDoc, L"file");
    tcElement* pSource = tElementNamed(in.pDoc, L"source");
    tcNode* pRoot = tDocumentRoot(in.pDoc);
    if (!pRoot)
        return;
    // This tests whether the document type knows the element at all. If it does not, the sources
    // are still listed, straight from the root and without file rows between them.
    if (!pFile)
    {
        rows.m_bNoFileNode = true;
        vkLogVisibleWarningStr(std::wstring(L"No file node in XLIFF document?"));
        if (pSource)
            tAppendSourceRows(pRoot, pSource, rows);
        return;
    }
    std::vector<tcNode*> apFiles;
    pRoot->FindDescendantsOfElementType(pFile->GetID(), apFiles);
    for (tcNode* pNode : apFiles)
    {
        auto* pRow = new tcExperimentalXLIFFFile;
        pRow->pRowNode = pNode;
        pRow->pValNode = pNode;
        // The file's row goes in before its sources, so that it heads them in the list.
        rows.m_apRows.push_back(pRow);
        if (pSource)
            tAppendSourceRows(pNode, pSource, rows);
    }
}

// Appends a sort-by row for every node of the owning type, the entry
// included, in pre-order; true when any was appended.
// The entry's nodes of the sort-by attribute's own type. The attribute may
// come from another document's index-by choice, whose type number here names
// a type with other attributes at the same index.
void tNodesOfOwner(tcEntry* pEntry, const tcElement* pOwner, std::vector<tcNode*>& apNodes)
{
    apNodes.clear();
    pEntry->FindDescendantsOfElementType(pOwner->GetID(), apNodes);
    apNodes.erase(std::remove_if(apNodes.begin(), apNodes.end(),
                                 [pOwner](const tcNode* p) { return p->GetElement() != pOwner; }),
                  apNodes.end());
}

// An entry with three matching nodes gets three rows, all with the same pEntry but each with its
// own node and text. False tells the caller that the entry has no row yet.
bool tAddSortByRows(tcElement* pOwner, tcAttribute* pAttr, tcEntry* pEntry, std::vector<tcNode*>& apNodes,
                    std::vector<tcSortedEntry*>& apRows)
{
    tNodesOfOwner(pEntry, pOwner, apNodes);
    for (tcNode* pNode : apNodes)
    {
        // The text is copied into the row now because tSortEntryRows compares these cached texts
        // and does not ask the nodes again.
        auto* pRow = new tcSortedEntry(pEntry, tOwnedCopy(pNode->GetAttributeDisplayAsString(pAttr, nullptr)));
        pRow->SetValAttr(pNode, pAttr);
        apRows.push_back(pRow);
    }
    return !apNodes.empty();
}

double tElapsedMs(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void tBuildOrdinaryRows(const tsEntryRowsInput& in, tcEntryRows& rows)
{
    const auto t0 = std::chrono::steady_clock::now();
    if (!in.pSection || !in.pSection->IsKindOfClass(NODE_SECTION))
        return;
    auto* pSection = static_cast<tcLanguage*>(in.pSection);
    const int nEntries = pSection->GetNumEntries();
    // One row per entry is an estimate; sort-by rows can outnumber the entries, and the vector
    // then grows.
    rows.m_apRows.reserve(static_cast<size_t>(nEntries));
    tcAttribute* pSortBy = in.pSortBy;
    tcElement* pOwner = pSortBy ? pSortBy->GetOwnerElement() : nullptr;
    std::vector<tsHighlight> aScratch;
    std::vector<tcNode*> apNodes;
    // The lemma-sign definition of the last element type seen; entries
    // nearly always share one.
    tcElement* pLastElement = nullptr;
    tcAttribute* pLemma = nullptr;
    for (int i = 0; i < nEntries; ++i)
    {
        // Progress counts entries looked at, before the filter has its say: 2500 entries report at
        // 1000 and 2000.
        if ((i + 1) % 1000 == 0 && in.fnProgress)
            in.fnProgress(i + 1, nEntries);
        tcEntry* pEntry = pSection->GetEntry(i);
        if (!pEntry)
            continue;
        if (in.pFilter)
        {
            // Only the number of marks is kept: the filter counts them
            // without making the records where it can.
            int nMarks = 0;
            // Both calls decide whether the entry is listed; CountMarks also delivers the number
            // of marks, which is added up for listed entries only.
            if (in.bCountMatches ? !in.pFilter->CountMarks(pEntry, nMarks, aScratch)
                                 : !in.pFilter->Pass(pEntry, nullptr))
                continue;
            if (in.bCountMatches)
                rows.m_nFilterMatches += nMarks;
        }
        // Counts entries, not rows: an entry with three sort-by rows adds one.
        ++rows.m_nListEntries;
        if (pOwner)
        {
            // An entry without a matching node stays in the list under a "-", which is also the
            // text it is sorted by.
            if (!tAddSortByRows(pOwner, pSortBy, pEntry, apNodes, rows.m_apRows))
                rows.m_apRows.push_back(new tcSortedEntry(pEntry, tOwnedCopy(L"-")));
            continue;
        }
        if (pEntry->GetElement() != pLastElement)
        {
            pLastElement = pEntry->GetElement();
            pLemma = pLastElement ? pLastElement->FindAttributeByID(tcEntry::ATTRID_LEMMASIGN) : nullptr;
        }
        // No text is cached here; the row gets the entry and its lemma-sign attribute, which is
        // null if the element type defines none.
        auto* pRow = new tcSortedEntry(pEntry);
        pRow->SetValAttr(pEntry, pLemma);
        rows.m_apRows.push_back(pRow);
    }
    rows.m_nBuildMs = static_cast<int>(tElapsedMs(t0));
    const auto tSort = std::chrono::steady_clock::now();
    // Lemma-sign rows keep the order in which the section holds its entries; only sort-by rows
    // need sorting.
    if (pOwner)
        tSortEntryRows(pSection, pSortBy, rows.m_apRows);
    rows.m_nSortMs = static_cast<int>(tElapsedMs(tSort));
}

// Rows without a cached text compare as empty, so the comparer is not handed a null.
const wchar_t* tSortText(const tcSortedEntry* p) { return p->szCachedVal ? p->szCachedVal : L""; }
}

// A null document, like any type not named here, goes to the ordinary builder, which gives no rows
// unless it has a section.
tcEntryRows tBuildEntryRows(const tsEntryRowsInput& in)
{
    tcEntryRows rows;
    if (in.pDoc && in.pDoc->DocumentTypeIs(L"XML"))
        tBuildXMLRows(in, rows);
    else if (in.pDoc && in.pDoc->DocumentTypeIs(L"TMX"))
        tBuildTMXRows(in, rows);
    else if (in.pDoc && in.pDoc->DocumentTypeIs(L"XLIFF"))
        tBuildXLIFFRows(in, rows);
    else
        tBuildOrdinaryRows(in, rows);
    return rows;
}

// A number attribute that the user created or changed is left to the section's text comparison
// instead.
bool tEntryRowsSortAsIntegers(const tcAttribute* pSortBy)
{
    return pSortBy && pSortBy->GetType() == ATTR_NDATA && pSortBy->GetDefaultType() != ATTRDEF_USERCREATED &&
           pSortBy->GetDefaultType() != ATTRDEF_USERCHANGED;
}

void tSortEntryRows(tcLanguage* pSection, tcAttribute* pSortBy, std::vector<tcSortedEntry*>& apRows)
{
    if (!pSortBy || apRows.size() < 2)
        return;
    if (tEntryRowsSortAsIntegers(pSortBy))
    {
        // The integer of each text is read once, not in every comparison.
        std::vector<std::pair<int, tcSortedEntry*>> aKeyed;
        aKeyed.reserve(apRows.size());
        // Texts that do not start with a number, such as the "-" placeholder, count as 0: "10",
        // "-" and "9" become "-", "9", "10". Rows with equal numbers end up in no fixed order, as
        // std::sort is not stable.
        for (tcSortedEntry* p : apRows)
            aKeyed.emplace_back(_wtoi(p->szCachedVal), p);
        std::sort(aKeyed.begin(), aKeyed.end(),
                  [](const std::pair<int, tcSortedEntry*>& a, const std::pair<int, tcSortedEntry*>& b) {
                      return a.first < b.first;
                  });
        for (size_t i = 0; i < aKeyed.size(); ++i)
            apRows[i] = aKeyed[i].second;
        return;
    }
    tcSort* pSort = pSection && pSection->HasComparer() ? pSection->GetSectionSort() : nullptr;
    // Without a comparer the rows keep the order they were built in.
    if (!pSort)
        return;
    // The texts and entries sit next to each other, so the comparisons do
    // not chase row pointers. Sorts written in Lua may look at the section
    // and the two entries.
    struct tsKeyed
    {
        const wchar_t* sText;
        tcEntry* pEntry;
        tcSortedEntry* pRow;
    };
    std::vector<tsKeyed> aKeyed;
    aKeyed.reserve(apRows.size());
    for (tcSortedEntry* p : apRows)
        aKeyed.push_back({tSortText(p), p->pEntry, p});
    gCurrentSortSection = pSection;
    std::sort(aKeyed.begin(), aKeyed.end(), [pSort](const tsKeyed& a, const tsKeyed& b) {
        // Set anew for each comparison, because the sort picks its pairs in an order of its own.
        gCurrentSortCmp1 = a.pEntry;
        gCurrentSortCmp2 = b.pEntry;
        return pSort->Cmp(a.sText, b.sText) < 0;
    });
    for (size_t i = 0; i < aKeyed.size(); ++i)
        apRows[i] = aKeyed[i].pRow;
    // Cleared so that no later code finds pointers to entries that may be gone by then.
    gCurrentSortSection = nullptr;
    gCurrentSortCmp1 = nullptr;
    gCurrentSortCmp2 = nullptr;
}

// Look-ups ------------------------------------------------------------------

void tEntryRowIndexes(const std::vector<tcSortedEntry*>& apRows, const tcEntry* pEntry, std::vector<int>& aOut)
{
    if (!pEntry)
        return;
    // The numbers are appended in ascending order; tRemoveEntryRows depends on that when it
    // deletes from the back.
    for (size_t i = 0; i < apRows.size(); ++i)
        if (apRows[i]->pEntry == pEntry)
            aOut.push_back(static_cast<int>(i));
}

// Searches outwards from the hint, so that of an entry's several rows a near one is found, and
// quickly if the hint is good. From hint 5 the order is 5, 4, 6, 3, 7, 2 and so on.
int tEntryRowNear(const std::vector<tcSortedEntry*>& apRows, const tcEntry* pEntry, long nHint)
{
    const long nCount = static_cast<long>(apRows.size());
    if (!pEntry || nCount == 0)
        return -1;
    // A hint outside the list starts at the nearest end: with 10 rows, 99 becomes 9 and -1 becomes
    // 0.
    const long nStart = std::max(0L, std::min(nHint, nCount - 1));
    // The loop runs on while either side has rows left; the bounds are tested again inside because
    // one side usually ends first.
    for (long d = 0; nStart + d < nCount || nStart - d - 1 >= 0; ++d)
    {
        const long nUp = nStart + d;
        if (nUp < nCount && apRows[static_cast<size_t>(nUp)]->pEntry == pEntry)
            return static_cast<int>(nUp);
        const long nDown = nStart - d - 1;
        if (nDown >= 0 && apRows[static_cast<size_t>(nDown)]->pEntry == pEntry)
            return static_cast<int>(nDown);
    }
    return -1;
}

int tEntryRowFor(const std::vector<tcSortedEntry*>& apRows, const tcEntry* pEntry, long nSelectedRow)
{
    if (!pEntry)
        return -1;
    // The selected row is preferred if it shows the entry, so that the selection does not jump to
    // the first of the entry's several rows.
    if (nSelectedRow >= 0 && static_cast<size_t>(nSelectedRow) < apRows.size() &&
        apRows[static_cast<size_t>(nSelectedRow)]->pEntry == pEntry)
        return static_cast<int>(nSelectedRow);
    for (size_t i = 0; i < apRows.size(); ++i)
        if (apRows[i]->pEntry == pEntry)
            return static_cast<int>(i);
    return -1;
}

tcNode* tEntryRowNode(const std::vector<tcSortedEntry*>& apRows, long nRow)
{
    if (nRow < 0 || static_cast<size_t>(nRow) >= apRows.size())
        return nullptr;
    tcSortedEntry* p = apRows[static_cast<size_t>(nRow)];
    // Rows built from XML, TMX or XLIFF carry a node of their own; for the others the entry is the
    // node.
    return p->pRowNode ? p->pRowNode : p->pEntry;
}

tcEntry* tEntryRowEntry(const std::vector<tcSortedEntry*>& apRows, long nRow)
{
    if (nRow < 0 || static_cast<size_t>(nRow) >= apRows.size())
        return nullptr;
    return apRows[static_cast<size_t>(nRow)]->pEntry;
}

int tEntryRowByID(const std::vector<tcSortedEntry*>& apRows, unsigned nEntryID)
{
    // Rows may have no entry, so the pointer is tested before its number is read.
    for (size_t i = 0; i < apRows.size(); ++i)
        if (apRows[i]->pEntry && apRows[i]->pEntry->GetID() == nEntryID)
            return static_cast<int>(i);
    return -1;
}

// Upkeep -------------------------------------------------------------------

int tAddEntryRows(tcLanguage* pSection, std::vector<tcSortedEntry*>& apRows, tcEntry* pEntry, tcAttribute* pSortBy,
                  int& nFirstChanged)
{
    nFirstChanged = -1;
    if (!pEntry)
        return -1;
    // The functions here count on FindEntryInsertPosition to put the row into apRows as well as to
    // return its place; none of them inserts it otherwise. nFirstChanged keeps the lowest place
    // used, above which no row has moved.
    auto fInsert = [&](tcSortedEntry* pRow, tcAttribute* pAttr) {
        const int n = FindEntryInsertPosition(pSection, apRows, pRow, pAttr);
        if (nFirstChanged < 0 || n < nFirstChanged)
            nFirstChanged = n;
        return n;
    };
    if (pSortBy)
    {
        std::vector<tcNode*> apNodes;
        if (tcElement* pOwner = pSortBy->GetOwnerElement())
            tNodesOfOwner(pEntry, pOwner, apNodes);
        // Even without a matching node the entry gets a row, or it would vanish from the list.
        if (apNodes.empty())
            return fInsert(new tcSortedEntry(pEntry), pSortBy);
        int nFirst = -1;
        for (tcNode* pNode : apNodes)
        {
            auto* pRow = new tcSortedEntry(pEntry);
            pRow->SetValAttr(pNode, pSortBy);
            // The result has to be where the entry's first row ends up. Rows put in at 5, 3 and 8
            // give 6: the second pushes the first down by one and the third lies below it.
            // nFirstChanged is then 3.
            const int n = fInsert(pRow, pSortBy);
            // A later row inserted at or above the first one pushes it down.
            if (nFirst < 0)
                nFirst = n;
            else if (n <= nFirst)
                ++nFirst;
        }
        return nFirst;
    }
    tcElement* pElement = pEntry->GetElement();
    auto* pRow = new tcSortedEntry(pEntry);
    pRow->SetValAttr(pEntry, pElement ? pElement->FindAttributeByID(tcEntry::ATTRID_LEMMASIGN) : nullptr);
    return fInsert(pRow, pRow->GetValAttr());
}

int tRemoveEntryRows(std::vector<tcSortedEntry*>& apRows, const tcEntry* pEntry, long nSelectedRow,
                     std::vector<int>& aRemoved, long nOneRowHint)
{
    // aRemoved may already hold numbers from earlier calls; only those added from here on are
    // deleted below.
    const size_t nBefore = aRemoved.size();
    // With a hint just the entry's nearest row goes and its others stay; a negative hint removes
    // them all.
    if (nOneRowHint >= 0)
    {
        const int nRow = tEntryRowNear(apRows, pEntry, nOneRowHint);
        if (nRow >= 0)
            aRemoved.push_back(nRow);
    }
    else
        tEntryRowIndexes(apRows, pEntry, aRemoved);
    long nSelection = nSelectedRow;
    // Working from the highest number down keeps the remaining numbers valid, since an erase
    // shifts only the rows behind it.
    for (size_t k = aRemoved.size(); k > nBefore; --k)
    {
        const int nRow = aRemoved[k - 1];
        delete apRows[static_cast<size_t>(nRow)];
        apRows.erase(apRows.begin() + nRow);
        // With row 6 selected and rows 2 and 5 removed, the selection goes to 5 and then to 4. If
        // the selected row itself is removed its number stays, and so falls on the row that
        // followed.
        if (nSelection > nRow)
            --nSelection;
    }
    const long nCount = static_cast<long>(apRows.size());
    // Past the end the last row is selected; an empty list gives -1.
    if (nSelection >= nCount)
        nSelection = nCount - 1;
    return nSelection < 0 ? -1 : static_cast<int>(nSelection);
}

int tReinsertEntryRow(tcLanguage* pSection, std::vector<tcSortedEntry*>& apRows, int nRow, tcAttribute* pAttr)
{
    if (nRow < 0 || static_cast<size_t>(nRow) >= apRows.size())
        return -1;
    tcSortedEntry* pRow = apRows[static_cast<size_t>(nRow)];
    // The row is taken out first, without being deleted, because the place is looked up among rows
    // that are in order and its own value may have changed.
    apRows.erase(apRows.begin() + nRow);
    return FindEntryInsertPosition(pSection, apRows, pRow, pAttr);
}

// Takes out all rows of the given entries before putting any back: several changed values left in
// the list would spoil the order the insertion relies on. Returns the lowest row touched, or -1 if
// the entries have no rows.
int tReinsertEntriesRows(tcLanguage* pSection, std::vector<tcSortedEntry*>& apRows,
                         const std::vector<tcEntry*>& apEntries)
{
    if (apEntries.empty())
        return -1;
    std::vector<tcSortedEntry*> apTaken;
    int nLowest = -1;
    size_t nKept = 0;
    for (size_t i = 0; i < apRows.size(); ++i)
    {
        tcSortedEntry* p = apRows[i];
        // Rows without an entry are left where they are.
        const bool bTake = p->pEntry && std::find(apEntries.begin(), apEntries.end(), p->pEntry) != apEntries.end();
        if (bTake)
        {
            if (nLowest < 0)
                nLowest = static_cast<int>(i);
            apTaken.push_back(p);
        }
        else
            apRows[nKept++] = p;
    }
    apRows.resize(nKept);
    for (tcSortedEntry* p : apTaken)
    {
        const int n = FindEntryInsertPosition(pSection, apRows, p, p->GetValAttr());
        // A row may return above the place it was taken from, which moves the first changed row
        // up.
        if (n < nLowest)
            nLowest = n;
    }
    return nLowest;
}

// Row texts -----------------------------------------------------------------

namespace
{
void tCutRowText(wxString& s)
{
    if (s.length() > g_nEntryRowTextMax)
        s.Truncate(g_nEntryRowTextMax);
}

bool tIsEntryKind(const tcNode* p) { return p && p->IsKindOfClass(NODE_ENTRY); }

wxString tTermColumnText(tcSortedEntry* pRow, const tsEntryRowState& state)
{
    tcEntry* pEntry = pRow->pEntry;
    if (!pEntry || !state.bTermbase || !state.pDoc)
        return wxString();
    // Terms of an entry that is not available yet are not read; dots hold the place.
    if (state.pIO && !state.pIO->IsEntryAvailable(pEntry->GetID()))
        return L"...";
    tcSpecialType* pTerms = state.pDoc->FindSpecial(SPECIAL_TERM_TERM, false);
    if (!pTerms)
        return wxString();
    pRow->GetValAttr();
    std::vector<std::wstring> asValues;
    for (const tcAttributeDesc& desc : pTerms->aDesc)
    {
        // The attribute the list is indexed by is already the row's own text, so it is not
        // repeated in this column.
        if (state.pIndexBy && state.pIndexBy == pRow->pValAttr && state.pIndexBy->GetID() == desc.idAttribute)
            continue;
        if (desc.idElement == 0)
            continue;
        tcNode* pTerm = pEntry->GetNthChildOfElementType(desc.idElement, 0);
        tcElement* pElement = pTerm ? pTerm->GetElement() : nullptr;
        tcAttribute* pAttr = pElement ? pElement->FindAttributeByID(desc.idAttribute) : nullptr;
        if (!pAttr)
            continue;
        asValues.push_back(tTextShownInARow(state.pDoc, pTerm->GetAttributeDisplayAsString(pAttr, L",")));
    }
    if (asValues.empty())
        return wxString();
    std::wstring s = L"[";
    // Two terms read as "[a, b]", a single one as "[a]".
    for (size_t i = 0; i < asValues.size(); ++i)
        s += (i ? L", " : L"") + asValues[i];
    s += L"]";
    wxString sText(s);
    tCutRowText(sText);
    return sText;
}

void tAppendMarkers(tcEntry* pEntry, const tsEntryRowState& state, wxString& sText)
{
    const unsigned nID = pEntry->GetID();
    std::wstring sMarkers;
    if (pEntry->HasChanged())
        sMarkers += L"*";
    // The binary search needs the tagged numbers in ascending order; in an unsorted list tags
    // would be missed.
    if (state.pTagged && std::binary_search(state.pTagged->begin(), state.pTagged->end(), nID))
        sMarkers += L" \U0001F3F7\uFE0F";
    if (state.pCheckedOut && state.pCheckedOut->count(nID))
        sMarkers += L" \U0001F513";
    if (state.fnHasSnapshot && state.fnHasSnapshot(nID))
        sMarkers += L" \U0001F4F7";
    if (!sMarkers.empty())
        sText += L"   " + sMarkers;
}

void tAppendPresetSuffix(tcEntry* pEntry, const tsEntryRowState& state, wxString& sText)
{
    // A negative form switches the suffix off. Form 0 is for lemma signs that end in a colon and
    // shows the first result that is not empty; other forms join both results in brackets. Results
    // "" and "b" give "b" after two spaces, or "(b)" after five.
    if (state.nPresetForm < 0)
        return;
    if (state.nPresetForm == 0)
    {
        const wchar_t* sSign = pEntry->GetLemmaSign();
        const size_t nLen = sSign ? std::wcslen(sSign) : 0;
        if (nLen == 0 || sSign[nLen - 1] != L':')
            return;
    }
    std::wstring asResults[2];
    for (int i = 0; i < 2; ++i)
        if (!state.asPresetQueries[i].empty())
            asResults[i] = tQueryS(pEntry, state.asPresetQueries[i].c_str());
    if (state.nPresetForm == 0)
    {
        const std::wstring& sFirst = !asResults[0].empty() ? asResults[0] : asResults[1];
        if (!sFirst.empty())
            sText += L"  " + sFirst;
    }
    else
        sText += L"     (" + asResults[0] + asResults[1] + L")";
}
}

namespace
{
// A unit's row reads as its segments' text, not as their markup; false for
// every other kind of row.
bool tInterchangeRowText(tcSortedEntry* pRow, wxString& sText)
{
    if (dynamic_cast<tcExperimentalTMX*>(pRow))
    {
        sText += pRow->pValNode ? wxString(tSegmentDisplayText(pRow->pValNode)) : wxString(L"-");
        return true;
    }
    if (!dynamic_cast<tcExperimentalXLIFF*>(pRow))
        return false;
    // True without any text still counts as handled, so the caller does not ask GetVal.
    if (!pRow->pRowNode || !pRow->pValNode)
        return true;
    sText += L"  " + tSegmentDisplayText(pRow->pValNode);
    // The target is a sibling of the source, hence the step up to the parent: source "Hello" and
    // target "Hallo" read as "Hello [Hallo]".
    const std::wstring sTarget = tChildSegmentDisplayText(pRow->pValNode->GetParent(), L"target");
    if (!sTarget.empty())
        sText += L" [" + sTarget + L"]";
    return true;
}
}

wxString tEntryRowText(const std::vector<tcSortedEntry*>& apRows, long nRow, long nColumn,
                       const tsEntryRowState& state)
{
    // The toolkit may ask for a row that is no longer in the list, so a bad number gives a
    // placeholder text.
    if (nRow < 0 || static_cast<size_t>(nRow) >= apRows.size())
        return L"(?)";
    tcSortedEntry* pRow = apRows[static_cast<size_t>(nRow)];
    if (nColumn == 1)
        return tTermColumnText(pRow, state);
    tcEntry* pEntry = pRow->pEntry;
    wxString sText;
    if (!tInterchangeRowText(pRow, sText))
        pRow->GetVal(sText);
    sText = tTextShownInARow(state.pDoc, sText.ToStdWstring());
    // The cut comes before the additions below, so that homonym number and markers stay visible
    // behind a long text.
    tCutRowText(sText);
    // In a termbase indexed by a term, a row for a later term also points to the entry's first
    // one: with "color" first, the row of "colour" reads "colour => color".
    if (state.bTermbase && pEntry && pRow->pValNode && pRow->pValAttr && pRow->pValAttr == state.pIndexBy)
        if (tcElement* pElement = pRow->pValNode->GetElement())
        {
            tcNode* pFirst = tGetFirstNodeOfTypeInTree(pEntry, pElement);
            if (pFirst && pFirst != pRow->pValNode)
                sText += L" => " + pFirst->GetAttributeDeprecatedAsString(state.pIndexBy, nullptr);
        }
    if (sText.empty())
        sText = L"\"\"";
    // pEntry can point to a node of another kind; returning here keeps it away from the entry-only
    // calls that follow.
    if (pEntry && !tIsEntryKind(pEntry))
        return sText + L"node " + pEntry->GetElementName();
    if (pEntry)
    {
        tcElement* pElement = pEntry->GetElement();
        const int nHom = pEntry->GetHomNum();
        // Number 0 means there is none to show; an element type without the attribute shows none
        // either.
        if (pElement && pElement->FindAttributeByID(tcEntry::ATTRID_HOMNUM) && nHom != 0)
        {
            // The whole row is forced right to left further down, which would turn 12 into 21; the
            // inner override keeps the number readable.
            if (state.bRightToLeft)
                sText += wxString::Format(L" \u202D[%d]\u202C", nHom);
            else
                sText += wxString::Format(L" [%d]", nHom);
        }
        tAppendMarkers(pEntry, state, sText);
        // The dot marks an entry that is not available from the IO; new entries are exempt.
        if (!pEntry->IsNew() && state.pIO && !state.pIO->IsEntryAvailable(pEntry->GetID()))
            sText += L" \u00B7";
        tAppendPresetSuffix(pEntry, state, sText);
    }
    if (state.bRightToLeft)
        sText = L"\u202E" + sText + L"\u202C";
    return sText;
}

bool tEntryRowIsChanged(const std::vector<tcSortedEntry*>& apRows, long nRow)
{
    tcNode* pNode = tEntryRowNode(apRows, nRow);
    // The kind test has to come first: it turns away the null of a bad row number and makes the
    // cast valid.
    return tIsEntryKind(pNode) && static_cast<tcEntry*>(pNode)->HasChanged();
}
