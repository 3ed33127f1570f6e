// The concordance search worker: the search options and their settings, the
// result record, the order of results and the thread that walks a corpus's
// texts and fills a sorted result queue.
#pragma once

#include "corpus/Corpus.h"

#include <wx/thread.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class tcNode;
class tcSort;

// tsCorpusSearchOptions are the settings a search runs with.
struct tsCorpusSearchOptions
{
    bool m_bCaseSensitive = false;
    bool m_bWholeWordOnly = true;
    int32_t m_nMaxResults = 10000;
    int32_t m_nSampleEveryNth = 1;
};

// Declares the four /Corpus/Search settings in the option set.
void tCorpusSearchSetupOptions();
// The options of a new search, from the settings.
void tReadCorpusSearchOptions(tsCorpusSearchOptions& options);

// tsCorpusSearchResult is one stored hit: the match with its context.
struct tsCorpusSearchResult
{
    std::wstring m_sBefore;
    std::wstring m_sMatch;
    std::wstring m_sAfter;
    // Offset and length of the match in the snippet it was cut from.
    int32_t m_nOffset = -1;
    int32_t m_nLength = -1;
    tTEXT_HANDLE m_uTextHandle = 0;
    // Its arrival number: the results stored before it.
    int32_t m_nIndex = 0;
    bool m_bRightToLeft = false;
    // The text's path as the corpus stores it.
    std::wstring m_sSource;
};

// The title of a sort column, "?" for an unknown number.
std::wstring tGetCorpusSortColumnTitle(int nColumn);

// tcCorpusResultOrder is the order of one search's results: its own copy of
// the corpus's sort columns and of the section's sort object, so that the
// worker never calls into a sort that the GUI thread uses at the same time.
// Without a sort that can be copied, keys compare case-insensitively.
class tcCorpusResultOrder
{
public:
    // The ten sort keys of a result, computed once when it is stored.
    typedef std::array<std::wstring, 10> tKeys;

    // Takes the corpus's sort columns and a copy of its section's sort.
    explicit tcCorpusResultOrder(CCorpus* pCorpus);
    ~tcCorpusResultOrder();
    tcCorpusResultOrder(const tcCorpusResultOrder&) = delete;
    tcCorpusResultOrder& operator=(const tcCorpusResultOrder&) = delete;

    // Takes the corpus's sort columns again (after they changed).
    void TakeSortOrder(CCorpus* pCorpus);
    // Takes a new copy of the section's sort (GUI thread).
    void TakeSort(CCorpus* pCorpus);
    void MakeKeys(const tsCorpusSearchResult& result, tKeys& keys) const;
    // True when a is not sorted before b.
    bool NotBefore(const tKeys& a, const tKeys& b) const;
    bool HasCollator() const { return m_pSort != nullptr; }

private:
    int Cmp(const std::wstring& a, const std::wstring& b) const;

    std::vector<int> m_aColumns;
    tcSort* m_pSort = nullptr;
};

// Answers true when a is not sorted before b under the corpus's sort columns.
bool CompareResults(CCorpus* pCorpus, const tsCorpusSearchResult& a, const tsCorpusSearchResult& b);

// CCorpusSearchThread is the worker of one search.
class CCorpusSearchThread : public wxThread
{
public:
    // The entry passes into the worker's ownership; the thread is not
    // started here.
    CCorpusSearchThread(CCorpus* pCorpus, const std::wstring& sQuery, tcNode* pEntry,
                        const tsCorpusSearchOptions& options);
    ~CCorpusSearchThread() override;

    // Stores one hit; false when the result limit is reached.
    bool AddResult(const std::wstring& sSnippet, int32_t nOffset, int32_t nLength, tTEXT_HANDLE uHandle,
                   const std::wstring& sSource, bool bRightToLeft);

    // Read by the search from the GUI thread, each under its own guard.
    size_t GetNumResults();
    bool GetResult(int32_t nIndex, tsCorpusSearchResult& out);
    std::wstring GetCellText(int nRow, int nCol);
    void InsertResultSorted(tsCorpusSearchResult&& result);
    // Re-sorts the queue under the corpus's current sort columns and
    // section sort; GUI thread, while the worker waits or has ended.
    void ResortResults();
    bool TakeResultsChanged();
    void MarkChanged();
    bool IsQuery(const std::wstring& sQuery);
    std::wstring GetQuery();
    tcNode* GetEntry();
    void SetKill(bool b);
    void SetPause(bool b);
    bool GetPause();
    int32_t GetProgressRange();
    int32_t GetProgressValue();
    // Takes the waiting error messages, oldest first.
    std::vector<std::wstring> TakeErrors();
    // True once Entry has returned.
    bool HasEnded() const { return m_bEnded.load(); }

    tsCorpusSearchOptions m_Options;

protected:
    ExitCode Entry() override;
    bool TestDestroy() override;

private:
    struct tsStored
    {
        tsCorpusSearchResult r;
        tcCorpusResultOrder::tKeys keys;
    };
    void InsertLocked(std::unique_ptr<tsStored> pStored);
    void AddError(const std::wstring& s);
    void SetProgressValue(int32_t n);
    // Searches one open text; false ends the run (kill or limit).
    bool SearchText(tcCorpusTextReader& reader, const struct tsCorpusRegEx& re, tTEXT_HANDLE uHandle, int nText);

    CCorpus* m_pCorpus;
    std::mutex m_ResultsGuard;
    // Records are held by pointer: an insertion in the middle then moves
    // pointers, not records.
    std::deque<std::unique_ptr<tsStored>>* m_paResults;
    std::unique_ptr<tcCorpusResultOrder> m_pOrder;
    std::mutex m_ErrorsGuard;
    std::vector<std::wstring> m_aErrors;
    std::mutex m_QueryGuard;
    std::wstring m_sQuery;
    std::mutex m_EntryGuard;
    tcNode* m_pEntry;
    std::mutex m_ChangedGuard;
    bool m_bResultsChanged = false;
    std::mutex m_RangeGuard;
    int32_t m_nProgressRange = 0;
    std::mutex m_ValueGuard;
    int32_t m_nProgressValue = 0;
    int32_t m_nSampleCounter = 0;
    int32_t m_nSampleEvery = 1;
    int32_t m_nMaxResults = 1;
    int32_t m_nProgressPerResult = 0;
    std::mutex m_KillGuard;
    bool m_bKill = false;
    std::mutex m_PauseGuard;
    bool m_bPause = false;
    std::atomic<bool> m_bEnded{false};
};
