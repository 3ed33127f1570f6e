#include "model/vkSearchMatchCount.h"

#include "foundation/vkLog.h"
#include "foundation/vkParallel.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkUtils.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkSearch.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
void tCountRegExMatches(const tcRegEx& regEx, tcNode* pEntry, std::map<std::wstring, int>& aCounts)
{
    const std::wstring sXML = pEntry->GenerateXMLChildren(false, true);
    for (const tcMatch& m : tRegSearchMatches(sXML, regEx))
        ++aCounts[m.GetStrW()];
}

// The options of a plain count: every hit, each with its text.
tsSearchContext tCountContext(const tsSearchContext* pContext)
{
    tsSearchContext context = pContext ? *pContext : tsSearchContext();
    context.m_bFindAll = true;
    context.m_bStoreMatchText = true;
    return context;
}

// One searcher serves every entry of a count: the pattern is prepared once.
void tCountPlainMatches(const wchar_t* sSearchText, tcTextSearcher& searcher, tcNode* pEntry,
                        std::map<std::wstring, int>& aCounts, tsSearchContext& context,
                        std::vector<tsSearchResult>& aResults)
{
    aResults.clear();
    tSearch(sSearchText, searcher, pEntry, aResults, context);
    for (const tsSearchResult& r : aResults)
        if (r.m_pMatchText)
            ++aCounts[r.m_pMatchText];
}

void tCountPlainMatches(const wchar_t* sSearchText, tcNode* pEntry, std::map<std::wstring, int>& aCounts,
                        const tsSearchContext* pContext)
{
    tsSearchContext context = tCountContext(pContext);
    tcTextSearcher searcher(sSearchText, context);
    std::vector<tsSearchResult> aResults;
    tCountPlainMatches(sSearchText, searcher, pEntry, aCounts, context, aResults);
}

bool tCaseSensitive(const tsSearchContext* pContext) { return pContext ? pContext->m_bCaseSensitive : true; }

// Whether entries may be searched on other threads under these options: the
// walk then reads the tree only (an exclusion is the caller's code, an
// expression object is not shared, a resume point orders the walk).
bool tMaySearchApart(const tsSearchContext& context)
{
    return context.m_setExclusions.empty() && !context.m_bUseRegEx && !context.m_pStartNode;
}

// A big document's entries are counted on several threads, a run of entries
// at a time, each run with its own copy of the options and its own counts.
// An entry that holds a value only this thread may compute (a script's
// result) goes into aLeft, counted by the caller.
void tCountStoredApart(const wchar_t* sSearchText, const tsSearchContext& context,
                       const std::vector<tcEntry*>& apEntries, std::map<std::wstring, int>& aCounts,
                       std::vector<size_t>& aLeft)
{
    // Fewer entries a run would not pay for its searcher and its counts.
    constexpr size_t kEntriesARun = 1024;
    const size_t nRuns = (apEntries.size() + kEntriesARun - 1) / kEntriesARun;
    struct tsRun
    {
        std::map<std::wstring, int> aCounts;
        std::vector<size_t> aLeft;
    };
    std::vector<tsRun> aRuns(nRuns);
    static const unsigned nThreads = tParallelThreads(8);
    tForEachChunk(nRuns, nThreads, [&](size_t nRun) {
        tsRun& run = aRuns[nRun];
        tsSearchContext own = context;
        tcTextSearcher searcher(sSearchText, own);
        std::vector<tsSearchResult> aResults;
        const size_t nEnd = std::min(apEntries.size(), (nRun + 1) * kEntriesARun);
        for (size_t i = nRun * kEntriesARun; i < nEnd; ++i)
        {
            aResults.clear();
            if (!tSearchStoredValues(sSearchText, searcher, apEntries[i], aResults, own))
            {
                run.aLeft.push_back(i);
                continue;
            }
            for (const tsSearchResult& r : aResults)
                if (r.m_pMatchText)
                    ++run.aCounts[r.m_pMatchText];
        }
    });
    for (tsRun& run : aRuns)
    {
        for (const auto& c : run.aCounts)
            aCounts[c.first] += c.second;
        aLeft.insert(aLeft.end(), run.aLeft.begin(), run.aLeft.end());
    }
}
} // namespace

std::string tSearchMatchesReport(const std::map<std::wstring, int>& aCounts)
{
    std::string s;
    for (const auto& c : aCounts)
        s += std::to_string(c.second) + "," + tToUTF8(c.first) + "\n";
    return s;
}

void genNodeSearchMatches(const wchar_t* sSearchText, tcNode* pEntry, std::map<std::wstring, int>& aCounts,
                          tsSearchContext* pContext, bool bRegEx)
{
    if (!sSearchText || !pEntry)
        return;
    if (!bRegEx)
    {
        tCountPlainMatches(sSearchText, pEntry, aCounts, pContext);
        return;
    }
    std::unique_ptr<tcRegEx> pRegEx(tAllocRegEx(sSearchText, tCaseSensitive(pContext)));
    if (!pRegEx->IsValid())
    {
        vkLog(L"tRegSearch:%s", pRegEx->m_sError.c_str());
        return;
    }
    tCountRegExMatches(*pRegEx, pEntry, aCounts);
}

void tCountDocumentSearchMatches(tcDocument* pDoc, const wchar_t* sSearchText, tsSearchContext* pContext,
                                 bool bRegEx, std::map<std::wstring, int>& aCounts)
{
    if (!pDoc || !sSearchText)
        return;
    // The pattern is compiled once for the whole document.
    std::unique_ptr<tcRegEx> pRegEx;
    if (bRegEx)
    {
        pRegEx.reset(tAllocRegEx(sSearchText, tCaseSensitive(pContext)));
        if (!pRegEx->IsValid())
        {
            vkLog(L"tRegSearch:%s", pRegEx->m_sError.c_str());
            return;
        }
    }
    std::vector<tcEntry*> apEntries;
    const int nSections = pDoc->GetNumSections();
    for (int s = 0; s < nSections; ++s)
    {
        tcLanguage* pSection = dynamic_cast<tcLanguage*>(pDoc->GetSection(s));
        if (!pSection)
            continue;
        const int nEntries = pSection->GetNumEntries();
        for (int i = 0; i < nEntries; ++i)
            if (tcEntry* pEntry = pSection->GetEntry(i))
                apEntries.push_back(pEntry);
    }
    if (pRegEx)
    {
        for (tcEntry* pEntry : apEntries)
            tCountRegExMatches(*pRegEx, pEntry, aCounts);
        return;
    }
    tsSearchContext context = tCountContext(pContext);
    std::vector<size_t> aLeft;
    if (tMaySearchApart(context))
        tCountStoredApart(sSearchText, context, apEntries, aCounts, aLeft);
    else
        for (size_t i = 0; i < apEntries.size(); ++i)
            aLeft.push_back(i);
    tcTextSearcher searcher(sSearchText, context);
    std::vector<tsSearchResult> aResults;
    for (size_t i : aLeft)
        tCountPlainMatches(sSearchText, searcher, apEntries[i], aCounts, context, aResults);
}
