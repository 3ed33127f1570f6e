// The corpus's searches: starting and re-using them, their IDs, the limit on
// kept searches, clearing, and the cancelled searches waiting for their
// workers to end.
#include "corpus/Corpus.h"
#include "corpus/CorpusSearch.h"

#include "filters/vkWordParser.h"
#include "foundation/vkAssert.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "model/vkNode.h"
#include "model/vkNodeCompare.h"
#include "settings/vkOptions.h"

#include <wx/utils.h>

#include <algorithm>
#include <cwctype>

// A missing entry gives 20, and so does text that is no number. A negative number gives 0, which
// StartSearch takes as "do not re-use": "abc" becomes 20, "-5" becomes 0.
int64_t tReadMaxCorpusCachedSearches()
{
    const wxString s = tGetOptions()->GetValue(L"/Settings", L"MaxCorpusCachedResults", wxString());
    long long n = 20;
    // n is set again because a failed conversion may already have written to it.
    if (!s.empty() && !s.ToLongLong(&n))
        n = 20;
    return n < 0 ? 0 : n;
}

// Deletes the cancelled searches whose workers have ended; the rest stay in the list for a later
// call.
void tDeleteFinishedSearches(CCorpus* pCorpus)
{
    auto& a = pCorpus->m_aCancelledSearches;
    for (size_t i = 0; i < a.size();)
    {
        CCorpusSearch* p = a[i];
        if (p->IsFinished())
        {
            // The erase moves the next search to place i, so i must not be advanced here or that
            // search would be skipped.
            a.erase(a.begin() + static_cast<std::ptrdiff_t>(i));
            delete p;
        }
        else
            ++i;
    }
}

// Gives the workers up to 50 rounds of 20 ms, about a second, to end on their own. What is left
// after that is cut off from its worker and deleted.
void tForceDeleteCancelledSearches(CCorpus* pCorpus)
{
    auto& a = pCorpus->m_aCancelledSearches;
    if (a.empty())
        return;
    vkLog(L"Destroy:ClearCancelled(%d)", static_cast<int>(a.size()));
    for (int n = 0; n < 50 && !a.empty(); ++n)
    {
        wxMilliSleep(20);
        pCorpus->ClearCancelled();
    }
    if (a.empty())
        return;
    vkLogError(L"Destroy:WARNING: One or more corpus search threads failed to close on their own. This is "
               L"probably not usually harmful.");
    for (CCorpusSearch* p : a)
    {
        vkLog(L"Destroy:ForceDeleteCancelled(%s)", tPointerToStringHex(p).c_str());
        // Waiting for a worker stuck in a read would hang the program.
        p->AbandonWorker();
        delete p;
    }
    a.clear();
}

// Continues from the last ID issued, passing over 0, which stands for "no search", and IDs still
// in the map. After 4294967295 the count wraps to 0 and is set to 1; if 1 and 2 are still in use,
// the result is 3. Earlier IDs of the same search stay valid, so several IDs can lead to one
// search.
uint32_t CCorpus::IssueSearchID(CCorpusSearch* pSearch)
{
    uint32_t u = m_nLastSearchID + 1;
    if (u == 0)
        u = 1;
    while (m_mapSearchIDs.count(u))
    {
        ++u;
        if (u == 0)
            u = 1;
    }
    m_mapSearchIDs[u] = pSearch;
    m_nLastSearchID = u;
    return u;
}

// Goes through the whole map, because a re-used search has one entry for each time it was started.
void CCorpus::ForgetSearchIDs(CCorpusSearch* pSearch)
{
    for (auto it = m_mapSearchIDs.begin(); it != m_mapSearchIDs.end();)
        if (it->second == pSearch)
            it = m_mapSearchIDs.erase(it);
        else
            ++it;
}

// Hands the search over to the cancelled list instead of deleting it, as its worker may still be
// running. The IDs are gone afterwards, so callers must raise m_SigSearchRemoved first.
// m_pCurrentSearch is not touched here; a caller that may be dropping the current search has to
// reset it.
void CCorpus::DropSearch(CCorpusSearch* pSearch)
{
    pSearch->Cancel();
    m_aCancelledSearches.push_back(pSearch);
    m_aSearches.erase(std::remove(m_aSearches.begin(), m_aSearches.end(), pSearch), m_aSearches.end());
    ForgetSearchIDs(pSearch);
}

namespace
{
bool tSameEntry(tcNode* a, tcNode* b)
{
    // Two missing entries count as the same; a missing and a present one do not.
    if (!a || !b)
        return a == b;
    tsCompareContext ctx;
    ctx.bContinueAfterDiff = false;
    // Copies of the same entry differ in their node IDs and stamps only.
    ctx.bCompareNodeIDs = false;
    ctx.bCompareTimestamps = false;
    return a->CompareTree(b, ctx);
}
} // namespace

// Takes over pEntry once the query is not empty: a new search receives it, and a re-used one makes
// it superfluous. Returns 0 for an empty query, otherwise a new ID, even when an existing search
// is re-used.
uint32_t CCorpus::StartSearch(const std::wstring& sQuery, tcNode* pEntry)
{
    if (sQuery.empty())
        return 0;
    tsCorpusSearchOptions options;
    tReadCorpusSearchOptions(options);
    // With a limit of 0 the kept searches are not looked through, so the same query started twice
    // gives two searches.
    if (m_nMaxCachedSearches == 0)
    {
        m_pCurrentSearch = new CCorpusSearch(this, sQuery, pEntry, options);
        m_pCurrentSearch->Start();
    }
    else
    {
        m_pCurrentSearch = nullptr;
        size_t nPlace = 0;
        // Looks for a search with the same query, options and entry, and stops those that differ,
        // so that they do not go on working beside the one wanted now.
        for (size_t i = 0; i < m_aSearches.size(); ++i)
        {
            CCorpusSearch* p = m_aSearches[i];
            const tsCorpusSearchOptions& o = p->GetOptions();
            const bool bSameOptions =
                o.m_bCaseSensitive == options.m_bCaseSensitive && o.m_bWholeWordOnly == options.m_bWholeWordOnly;
            tcNode* pOther = p->GetEntry();
            const bool bMatch = p->GetQuery().ToStdWstring() == sQuery && bSameOptions &&
                                ((pEntry && pOther && tSameEntry(pEntry, pOther)) || (!pEntry && !pOther));
            if (bMatch)
            {
                p->Start();
                m_pCurrentSearch = p;
                p->MarkChanged();
                nPlace = i;
            }
            else
                p->Stop();
        }
        // The re-used search leaves its old place and is put back at the end below, which keeps
        // the list in order of last start. With A, B, C kept, asking for B again gives A, C, B.
        // The search has an equal entry of its own, so the one passed in is deleted.
        if (m_pCurrentSearch)
        {
            m_aSearches.erase(m_aSearches.begin() + static_cast<std::ptrdiff_t>(nPlace));
            delete pEntry;
        }
        else
        {
            m_pCurrentSearch = new CCorpusSearch(this, sQuery, pEntry, options);
            m_pCurrentSearch->Start();
        }
    }
    m_aSearches.push_back(m_pCurrentSearch);
    const uint32_t uID = IssueSearchID(m_pCurrentSearch);
    // The front is the search started longest ago. With a limit of 3, adding D to A, C, B makes
    // four, and A goes. The limit is at least 1 here, so the search just added at the end is not
    // the one dropped.
    if (m_nMaxCachedSearches > 0 && static_cast<int64_t>(m_aSearches.size()) > m_nMaxCachedSearches)
    {
        tcLog::LogStr(std::string("CORPUS: Maximum cache size hit - removing one search from cache"), true);
        CCorpusSearch* pOldest = m_aSearches.front();
        // The ID has to be read and announced before DropSearch, which removes it from the map.
        const uint32_t uOldID = GetSearchID(pOldest);
        if (uOldID)
            m_SigSearchRemoved.Raise(uOldID);
        DropSearch(pOldest);
    }
    return uID;
}

// An unknown ID leaves the current search running. The place in m_aSearches does not change, so
// selecting a search does not protect it from the limit in StartSearch.
void CCorpus::SelectSearch(uint32_t uID)
{
    CCorpusSearch* p = FindSearchByID(uID);
    if (!p)
        return;
    PauseSearch();
    m_pCurrentSearch = p;
    p->Start();
    p->MarkChanged();
}

// Keeps m_pCurrentSearch set, so that ResumeSearch can start the same search again.
void CCorpus::PauseSearch()
{
    if (m_pCurrentSearch)
        m_pCurrentSearch->Stop();
}

void CCorpus::ResumeSearch()
{
    if (m_pCurrentSearch)
        m_pCurrentSearch->Start();
}

void CCorpus::ClearSearch(uint32_t uID)
{
    tcLog::LogStr(std::string("ClearSearch"), true);
    CCorpusSearch* p = FindSearchByID(uID);
    if (!p)
        return;
    // The dropped search is deleted once its worker has ended, so the current pointer must let go
    // of it now.
    if (m_pCurrentSearch == p)
        m_pCurrentSearch = nullptr;
    m_SigSearchRemoved.Raise(uID);
    DropSearch(p);
}

// Takes the searches from the front until none is left, with the same steps as DropSearch and log
// output between them. The signal comes before ForgetSearchIDs, while the ID can still be looked
// up.
void CCorpus::ClearSearches()
{
    vkLog(L"(ClearSearches(%d)(", static_cast<int>(m_aSearches.size()));
    vkLogIndentInc();
    m_pCurrentSearch = nullptr;
    while (!m_aSearches.empty())
    {
        CCorpusSearch* p = m_aSearches.front();
        vkLog(L"ClearSearch: %llu (%s) {", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)),
              tPointerToStringHex(p).c_str());
        tcLog::LogStr(std::string("(sig)"), true);
        const uint32_t uID = GetSearchID(p);
        if (uID)
            m_SigSearchRemoved.Raise(uID);
        tcLog::LogStr(std::string("(cancel:"), true);
        p->Cancel();
        tcLog::LogStr(std::string("called)"), true);
        m_aCancelledSearches.push_back(p);
        m_aSearches.erase(m_aSearches.begin());
        ForgetSearchIDs(p);
        tcLog::LogStr(std::string("}(ClearSearch)"), true);
    }
    vkLogIndentDec();
    tcLog::LogStr(std::string("))"), true);
}

void CCorpus::ResortAllSearches()
{
    tcLog::LogStr(std::string("Corpus: - Resort"), true);
    for (CCorpusSearch* p : m_aSearches)
        p->Resort();
}

// Stores the limit in memory and under the settings key that tReadMaxCorpusCachedSearches reads.
// Lowering it drops nothing at once; StartSearch applies it.
void CCorpus::SetMaxCachedSearches(int64_t nCount)
{
    m_nMaxCachedSearches = nCount < 0 ? 0 : nCount;
    tcOptions* pOptions = tGetOptions();
    pOptions->SetProperty(tTYPE_INTEGER, L"/Settings", L"MaxCorpusCachedResults",
                          wxString::Format("%lld", static_cast<long long>(m_nMaxCachedSearches)));
}

CCorpusSearch* CCorpus::FindSearchByID(uint32_t uID)
{
    if (uID == 0)
        return nullptr;
    auto it = m_mapSearchIDs.find(uID);
    if (it == m_mapSearchIDs.end())
        return nullptr;
    // Checks that the search is still among the kept ones, so that a cancelled one is not handed
    // out.
    if (std::find(m_aSearches.begin(), m_aSearches.end(), it->second) == m_aSearches.end())
        return nullptr;
    return it->second;
}

// If a search has several IDs, this returns the first one met in the map; 0 means it has none.
uint32_t CCorpus::GetSearchID(CCorpusSearch* pSearch)
{
    if (!pSearch)
        return 0;
    for (const auto& entry : m_mapSearchIDs)
        if (entry.second == pSearch)
            return entry.first;
    return 0;
}

uint32_t CCorpus::GetSearchIDAt(size_t nIndex)
{
    return nIndex < m_aSearches.size() ? GetSearchID(m_aSearches[nIndex]) : 0;
}

int32_t CCorpus::GetSearchProgressRange() { return m_pCurrentSearch ? m_pCurrentSearch->GetProgressRange() : 0; }
int32_t CCorpus::GetSearchProgressPosition() { return m_pCurrentSearch ? m_pCurrentSearch->GetProgressValue() : 0; }

// An unknown ID gives 4294967295, which tells it apart from a search whose progress is still 0.
uint32_t CCorpus::GetSearchProgressRangeByID(uint32_t uID)
{
    CCorpusSearch* p = FindSearchByID(uID);
    return p ? static_cast<uint32_t>(p->GetProgressRange()) : static_cast<uint32_t>(-1);
}

uint32_t CCorpus::GetSearchProgressPositionByID(uint32_t uID)
{
    CCorpusSearch* p = FindSearchByID(uID);
    return p ? static_cast<uint32_t>(p->GetProgressValue()) : static_cast<uint32_t>(-1);
}

int32_t CCorpus::GetNumResultsByID(uint32_t uID)
{
    CCorpusSearch* p = FindSearchByID(uID);
    return p ? p->GetNumberRows() : -1;
}

bool CCorpus::UpdateSearchResults() { return m_pCurrentSearch && m_pCurrentSearch->PollResults(); }

bool CCorpus::UpdateSearchResultsByID(uint32_t uID)
{
    CCorpusSearch* p = FindSearchByID(uID);
    return p && p->PollResults();
}

// Having no current search is a normal case and gives an empty result; a row that cannot be
// fetched also raises the soft assert.
tsCorpusSearchResult CCorpus::GetResult(int nResult)
{
    tsCorpusSearchResult r;
    if (!m_pCurrentSearch)
        return r;
    if (!m_pCurrentSearch->GetResult(nResult, r))
    {
        tSoftAssert(false, __FILE__, __LINE__, "nResult>=0 && nResult<m_pCurrentSearch->m_pWorker->m_paResults->size()",
                    L"CCorpus::GetResult");
        return tsCorpusSearchResult();
    }
    return r;
}

// Cuts the text around the match down to its sentence. With "It rained. The old " before, "dog" as
// match and " slept. Then" after, and the full stop as break, the result is "The old dog slept."
std::wstring CCorpus::GetResultSentence(int nResult)
{
    tsCorpusSearchResult r;
    if (!m_pCurrentSearch)
        return std::wstring();
    if (!m_pCurrentSearch->GetResult(nResult, r))
    {
        tSoftAssert(false, __FILE__, __LINE__, "nResult>=0 && nResult<m_pCurrentSearch->m_pWorker->m_paResults->size()",
                    L"CCorpus::GetResultSentence");
        return std::wstring();
    }
    std::wstring sBefore = r.m_sBefore;
    const int nLast = tFindSentenceBreakCharacterFromEnd(wxString(sBefore), nullptr);
    // The break itself belongs to the sentence before, so the cut is one behind it: a break at 9
    // keeps the text from 10. A negative index means no break, and the whole context stays.
    if (nLast >= 0)
        sBefore = sBefore.substr(static_cast<size_t>(nLast) + 1);
    size_t nStart = 0;
    while (nStart < sBefore.size() && std::iswspace(static_cast<wint_t>(sBefore[nStart])))
        ++nStart;
    sBefore.erase(0, nStart);
    std::wstring sAfter = r.m_sAfter;
    const int nFirst = tFindSentenceBreakCharacter(wxString(sAfter), nullptr);
    // Here the break closes the sentence and is kept. White space is trimmed at the outer ends,
    // not next to the match.
    if (nFirst >= 0)
        sAfter = sAfter.substr(0, static_cast<size_t>(nFirst) + 1);
    while (!sAfter.empty() && std::iswspace(static_cast<wint_t>(sAfter.back())))
        sAfter.pop_back();
    return sBefore + r.m_sMatch + sAfter;
}
