// Bulk loading: batches of entry IDs queried on the loader connections by
// worker threads, the rows turned into entries on the GUI thread.
#include "database/vkODBC.h"
#include "database/vkODBCReconnect.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkLocalisation.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/thread/thread.hpp>
#include <boost/thread/tss.hpp>

#include <wx/stopwatch.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>

namespace
{
// Shared by LoadAll, LoadEntries and the progress text. The worker code never touches these three,
// so they carry no lock.
tcStopWatch g_LoadAllStopWatch;
int g_nLoadAllLastSecond = 0;
double g_dLoadAllRate = 0;

// One tcBatch holds the rows of one IN list. It moves as a whole from the reading thread to the
// thread that turns rows into entries.
typedef std::vector<tsTreeRow> tcBatch;
typedef std::deque<tcBatch> tcBatchQueue;

// The worker's own table, found by the jobs it runs.
void tNoCleanup(tcDbTable*) {}
// The cleanup function does nothing because the slot only borrows the table; the default one would
// delete it when a thread ends or the pointer is replaced.
boost::thread_specific_ptr<tcDbTable> g_pThreadTable(&tNoCleanup);

// Zeroing the rate also hides the time estimates in the progress text until a first rate has been
// measured.
void tResetRate()
{
    g_LoadAllStopWatch.Reset();
    g_LoadAllStopWatch.Resume();
    g_nLoadAllLastSecond = 0;
    g_dLoadAllRate = 0;
}

// Reads one batch on the table; false on a failed or lost read.
bool tReadBatch(tcDbTable* pTable, const std::wstring& sWhere, const std::wstring& sOrder, tcBatch& aRows)
{
    aRows.reserve(20000);
    // A null table counts as a failed read, so Job reports it like a query that would not start.
    if (!pTable || !pTable->StartRead(sOrder, sWhere))
        return false;
    while (pTable->SelectNext())
    {
        tsTreeRow r;
        r.nNodeID = pTable->GetInt(0);
        const void* pEntryID = pTable->GetField(1);
        // The entry ID arrives as text digits and is converted here; a null column becomes ID 0.
        r.nEntryID = pEntryID ? tWideDigitsToInt(static_cast<const char16_t*>(pEntryID)) : 0;
        r.nTypeID = pTable->GetInt(2);
        // The row takes ownership of the copied string, so the text stays valid after SelectNext
        // moves on and the buffers are cleared.
        r.sData.reset(pTable->GetColumnStringCopy(3));
        r.nSortOrder = pTable->GetInt(4);
        aRows.push_back(std::move(r));
    }
    pTable->ClearBulkQueryBuffers(false);
    // The end of the loop alone does not prove that all rows came, so a connection lost on the way
    // turns the batch into a failure. A table without a connection object skips this check.
    return !pTable->m_pDb || !pTable->m_pDb->IsConnectionLost();
}
}

// tcSQLMasterQueryThreadTree forms the batches of one pass and queues them
// for the workers, one worker per loader connection.
class tcSQLMasterQueryThreadTree
{
public:
    // Takes over the ID list but only refers to the two flags, which the caller must keep alive
    // longer than this object. The batch size is raised to at least 1, since both batch loops
    // advance by it.
    tcSQLMasterQueryThreadTree(const std::vector<tcDbTable*>& aTables, std::vector<int32_t>&& aIDs, int nBatchSize,
                               std::atomic<bool>& bError, std::atomic<bool>& bLost)
        : m_rError(bError), m_rLost(bLost), m_aIDs(std::move(aIDs)), m_aTables(aTables),
          m_nBatchSize(std::max(1, nBatchSize))
    {
    }

    // Runs on its own thread: starts the workers, posts one job per batch, waits for them to
    // finish and then ends the transactions. Results are collected meanwhile through TakeResults.
    void Run()
    {
        const bool bQuote = !m_aTables.empty() && m_aTables[0]->m_bQuoteIdentifiers;
        auto col = [&](const wchar_t* s) { return bQuote ? L"\"" + std::wstring(s) + L"\"" : std::wstring(s); };
        // Sorting by entry first keeps the rows of one entry next to each other within a batch.
        const std::wstring sOrder = col(L"entry_id") + L"," + col(L"node_id") + L"," + col(L"sortorder");
        const int n = static_cast<int>(m_aIDs.size());
        const int nTables = static_cast<int>(m_aTables.size());
        vkLog(L"RUNTHREADS:NumThreadsIN:%d,Tables=%d", nTables, nTables);
        m_nWorkers = tODBCBulkWorkers(n, m_nBatchSize, nTables);
        vkLog(L"RUNTHREADS:NumThreads:%d,Tables=%d", m_nWorkers.load(), nTables);
        // Workers start before the first job is posted. Without this guard run_one would find no
        // work, return 0 and end them at once.
        std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard(
            boost::asio::make_work_guard(m_io));
        boost::thread_group workers;
        for (int i = 0; i < m_nWorkers; ++i)
        {
            // The worker count never exceeds the number of tables, so the index is valid and no
            // two workers share a table.
            tcDbTable* pTable = m_aTables[static_cast<size_t>(i)];
            workers.create_thread([this, pTable]() { Worker(pTable); });
        }
        for (int nStart = 0; nStart < n; nStart += m_nBatchSize)
        {
            const std::wstring sWhere = tODBCBatchWhere(bQuote, m_aIDs, static_cast<size_t>(nStart),
                                                        static_cast<size_t>(std::min(n, nStart + m_nBatchSize)));
            ++m_nBatches;
            // Both strings are captured by value because sWhere ends with this loop turn while the
            // job may run much later.
            boost::asio::post(m_io, [this, sWhere, sOrder]() { Job(sWhere, sOrder); });
            if (m_bStop || m_rError)
                break;
        }
        vkLog(L"Done queuing query batches");
        // Lets run_one return 0 once the queue is drained. If the guard stayed, idle workers would
        // block there and join_all would never return.
        guard.reset();
        // Must come before the clean-up below, which uses the same tables as the workers.
        workers.join_all();
        m_io.stop();
        vkLog(L"Done fetching query batches");
        // A loader connection only reads; ending its transaction frees the
        // read locks that some systems hold until then.
        for (tcDbTable* p : m_aTables)
        {
            p->ClearBulkQueryBuffers(true);
            if (p->m_pDb)
                p->m_pDb->CommitTrans();
        }
        // Set last, after every worker has ended, so a reader that sees it knows no further batch
        // will be added.
        m_bDone = true;
    }

    // The whole pass on the calling thread, one batch per call; false once
    // every batch is read.
    bool StepInline(const std::wstring& sOrder, bool bQuote)
    {
        const int n = static_cast<int>(m_aIDs.size());
        // The end is noticed one call after the last batch. With 250 IDs and a batch size of 100,
        // calls one to three read and the fourth sets m_bDone.
        if (m_nNext >= n || m_bStop)
        {
            m_bDone = true;
            return false;
        }
        const std::wstring sWhere = tODBCBatchWhere(bQuote, m_aIDs, static_cast<size_t>(m_nNext),
                                                    static_cast<size_t>(std::min(n, m_nNext + m_nBatchSize)));
        m_nNext += m_nBatchSize;
        ++m_nBatches;
        m_nWorkers = 0;
        // Job looks up its table in the thread's slot, so the calling thread lends itself the
        // first table for this one call.
        g_pThreadTable.reset(m_aTables[0]);
        Job(sWhere, sOrder);
        g_pThreadTable.release();
        return true;
    }

    // Swapping keeps the lock short: the caller handles the batches without holding up workers.
    // Pass an empty queue, since its old content would land in m_results.
    void TakeResults(tcBatchQueue& q)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        q.swap(m_results);
    }

    // Only raises the flag. A query already running finishes first; jobs still queued return at
    // once or are never started.
    void Cancel()
    {
        vkLog(L"Cancelling remaining query batches.");
        vkLog(L"Resume work");
        m_bStop = true;
    }

    // True after a cancel and also after a failed batch; the caller tells them apart by the error
    // flag.
    bool Stopped() const { return m_bStop; }
    bool Done() const { return m_bDone; }
    bool ResultsEmpty()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_results.empty();
    }
    int Workers() const { return m_nWorkers; }
    int Batches() const { return m_nBatches; }

private:
    // Runs one job at a time so that the stop flag is looked at between jobs. Ends on a stop or
    // when the queue is drained and the guard is gone.
    void Worker(tcDbTable* pTable)
    {
        g_pThreadTable.reset(pTable);
        while (!m_bStop)
        {
            if (m_io.run_one() == 0)
                break;
        }
        g_pThreadTable.release();
    }

    // Reads one batch and queues its rows. A failure drops the batches not yet collected and stops
    // the whole pass, since LoadEntries either repeats it or gives up.
    void Job(const std::wstring& sWhere, const std::wstring& sOrder)
    {
        if (m_bStop)
            return;
        tcDbTable* pTable = g_pThreadTable.get();
        tcBatch aRows;
        if (tReadBatch(pTable, sWhere, sOrder, aRows))
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_results.push_back(std::move(aRows));
            return;
        }
        vkLog(L"Threaded query failed");
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_results.clear();
        }
        m_rError = true;
        // Tells a lost connection, which LoadEntries answers with a reconnect and a new pass, from
        // other failures, which end the load.
        if (pTable && pTable->m_pDb && pTable->m_pDb->IsConnectionLost())
            m_rLost = true;
        m_bStop = true;
    }

    std::atomic<bool> m_bStop{false};
    std::atomic<bool>& m_rError;
    std::atomic<bool>& m_rLost;
    std::mutex m_mutex;
    tcBatchQueue m_results;
    std::atomic<bool> m_bDone{false};
    boost::asio::io_context m_io;
    std::vector<int32_t> m_aIDs;
    std::vector<tcDbTable*> m_aTables;
    int m_nBatchSize;
    // Index of the next unread ID, used by StepInline only; Run keeps its own position.
    int m_nNext = 0;
    std::atomic<int> m_nWorkers{0};
    std::atomic<int> m_nBatches{0};
};

// ==== free helpers ============================================================

std::wstring tODBCBatchWhere(bool bQuote, const std::vector<int32_t>& aIDs, size_t nFrom, size_t nTo)
{
    // nTo is exclusive and is cut off at the end of the list. IDs 7 and 9 without quoting give
    // entry_id IN('7','9').
    std::wstring s = bQuote ? L"\"entry_id\" IN(" : L"entry_id IN(";
    for (size_t i = nFrom; i < nTo && i < aIDs.size(); ++i)
    {
        if (i > nFrom)
            s += L',';
        s += L"'" + std::to_wstring(aIDs[i]) + L"'";
    }
    return s + L")";
}

// Whole batches decide the count, limited by the tables: 250 IDs in batches of 100 give 2 workers,
// 1000 IDs with 4 tables give 4, and 50 IDs still give 1.
int tODBCBulkWorkers(int nIDs, int nBatchSize, int nTables)
{
    int n = nBatchSize > 0 ? nIDs / nBatchSize : nIDs;
    return std::max(1, std::min(n, nTables));
}

std::wstring tODBCBulkProgressText(int nDone, int nTotal, double fRate, int nElapsedSeconds)
{
    // The added 1 avoids a division by zero for an empty total and makes 100 of 100 show as 99%.
    const int nPercent = static_cast<int>(static_cast<float>(nDone) / static_cast<float>(nTotal + 1) * 100.0f);
    wchar_t s[256];
    swprintf(s, 256, L"%d%% %d/%d. %d entries/second.", nPercent, nDone, nTotal, static_cast<int>(fRate));
    std::wstring sText = s;
    // The estimates divide by the rate, so they wait until it is above zero. With 400 of 1000 done
    // at 50 per second, 12 seconds remain of 20 in total.
    if (nTotal > 10 && nElapsedSeconds >= 5 && fRate > 0.001)
    {
        sText += L" Elapsed:" + tFormatDuration(nElapsedSeconds);
        if (nTotal - nDone >= 2)
        {
            sText += L" ~Remaining:" + tFormatDuration(static_cast<int>((nTotal - nDone) / fRate));
            sText += L" ~Total:" + tFormatDuration(static_cast<int>(nTotal / fRate));
        }
    }
    return sText;
}

// ==== the source's operations =================================================

bool tcODBC::LoadAll(tcLanguage* pSection, bool bFlag, tcNode* pNode, bool& bCancelled, bool& bInvalidated)
{
    tcDebugInfo di("ODBCLoadAll");
    vkLog(L"ODBCTIMING_LOADALL");
    tResetRate();
    vkLog(L"ODBCTIMING:DISABLE_LOGGING_IN_CRITICAL_PATHS:ON");
    vkLog(L"ODBCTIMING:MORE_AGGRESSIVE_BULK_QUERIES_LOWER_MS_SLEEP:ON");
    vkLog(L"ODBCTIMING:MILLISLEEP:OFF");
    // Repeats the check after each successful reconnect. A check that fails with the connection
    // intact ends the load.
    while (!CheckDocUpToDate(pNode, bInvalidated))
    {
        if (!ConnectionLost() || !ODBC_HANDLE_RECONNECT(this))
            return false;
    }
    return tcIO::LoadAll(pSection, bFlag, pNode, bCancelled, bInvalidated);
}

// Each turn of the outer loop is a complete pass: choose the IDs, read them, process the batches
// here, then judge the outcome. Only a lost connection followed by a successful reconnect leads to
// another turn.
bool tcODBC::LoadEntries(const std::vector<tcNode*>& aEntries, bool bFlag, tcNode* pNode, bool& bCancelled,
                         bool& bInvalidated, bool bShowProgress)
{
    tcDebugInfo di("LoadEntries");
    for (;;)
    {
        // Fresh flags for each pass, declared ahead of the master object that refers to them.
        std::atomic<bool> bError{false}, bLost{false};
        bCancelled = false;
        bInvalidated = false;
        wxStopWatch pass;
        vkLogN(L"<%s>", L"LoadEntries");
        auto logEnd = [&]() {
            const long long nMicro = pass.TimeInMicro().GetValue();
            vkLogTimingEnd(L"LoadEntries", nMicro);
        };
        std::vector<int32_t> aIDs;
        for (tcNode* p : aEntries)
        {
            if (!p)
                continue;
            const unsigned nID = p->GetID();
            auto* pEntry = dynamic_cast<tcEntry*>(p);
            // Entries already loaded, checked out or new are not queried. As the list is rebuilt
            // on each pass, a repeat also leaves out those that have entered the loaded map by
            // then.
            if (m_mapLoadedEntries.count(nID) || m_mapCheckedOut.count(nID) || (pEntry && pEntry->IsNew()))
                continue;
            aIDs.push_back(static_cast<int32_t>(nID));
        }
        if (aIDs.empty())
        {
            logEnd();
            return true;
        }
        {
            wxStopWatch map;
            // Rebuilt from all sections on each pass, so no node pointer from an earlier pass
            // remains. Without a dictionary it stays empty.
            m_mapEntryByID.clear();
            if (tcDictionary* pRoot = GetDictionary())
                for (int i = 0; i < pRoot->GetNumSections(); ++i)
                    for (tcNode* c : pRoot->GetSection(i)->GetChildren())
                        m_mapEntryByID[c->GetID()] = c;
            if (g_bShowBenchmarkInfo)
                vkLogVisibleWarning(L"pregen-map[TOOK %dms]", static_cast<int>(map.Time()));
        }
        tResetRate();
        wxStopWatch bench;
        const int nTotal = static_cast<int>(aIDs.size());
        std::unique_ptr<tcProgressDialog> pProgress;
        if (bShowProgress)
        {
            pProgress = std::make_unique<tcProgressDialog>();
            std::wstring sKey = tLocText("WQDICT_LOADING");
            // Getting the key itself back means there is no text for it, so the title is left
            // empty.
            if (sKey == L"WQDICT_LOADING")
                sKey.clear();
            pProgress->Init(sKey, L"0/" + std::to_wstring(nTotal) + std::wstring(g_bShowBenchmarkInfo ? 207 : 126, L' '),
                            static_cast<unsigned>(nTotal + 10), bFlag ? 15 : 7);
        }
        // Without a loader connection the pass reads on the main one, on
        // this thread.
        const bool bInline = m_apWorkerTreeTables.empty();
        std::vector<tcDbTable*> aTables = bInline ? std::vector<tcDbTable*>{m_pTreeTable} : m_apWorkerTreeTables;
        if (!aTables[0])
            return false;
        const bool bQuote = aTables[0]->m_bQuoteIdentifiers;
        const std::wstring sOrder = bQuote ? L"\"entry_id\",\"node_id\",\"sortorder\"" : L"entry_id,node_id,sortorder";
        // The master lives on this stack frame and its thread refers to it, so the thread must be
        // joined before the pass ends.
        tcSQLMasterQueryThreadTree master(aTables, std::move(aIDs), m_nEntryBatchSize, bError, bLost);
        std::unique_ptr<boost::thread> pThread;
        if (!bInline)
            pThread = std::make_unique<boost::thread>([&master]() { master.Run(); });

        int nBatchesDone = 0;
        int nRows = 0;
        std::wstring sText;
        auto progressText = [&]() {
            // Counts whole batches, capped for a short last one: three batches of 100 out of 250
            // IDs give 250.
            const int nDone = std::min(m_nEntryBatchSize * nBatchesDone, nTotal);
            const int64_t nMs = static_cast<int64_t>(g_LoadAllStopWatch.GetTime());
            // The rate is renewed at most once per elapsed second and is an average since the
            // reset: 400 entries after 8000 ms give 50 per second.
            if (nMs > 0 && nMs / 1000 != g_nLoadAllLastSecond)
            {
                g_nLoadAllLastSecond = static_cast<int>(nMs / 1000);
                g_dLoadAllRate = nDone * 1000.0 / static_cast<double>(nMs);
            }
            std::wstring s = tODBCBulkProgressText(nDone, nTotal, g_dLoadAllRate, g_nLoadAllLastSecond);
            if (g_bShowBenchmarkInfo)
                s += L" 0ms 0 rows=" + std::to_wstring(nRows);
            if (bench.Time() >= 10000)
            {
                if (g_bShowBenchmarkInfo)
                    vkLogVisibleWarning(L"%s", s.c_str());
                bench.Start();
            }
            return std::make_pair(nDone, s);
        };
        auto cancel = [&]() {
            bCancelled = true;
            master.Cancel();
        };
        bool bLastUpdate = false;
        for (;;)
        {
            // Inline, each turn reads one batch, so progress and cancelling are served between
            // queries. Otherwise the loop polls the workers' results with a short sleep.
            if (bInline)
                master.StepInline(sOrder, bQuote);
            else
                wxMilliSleep(1);
            tcBatchQueue q;
            master.TakeResults(q);
            while (!q.empty())
            {
                tcBatch aBatch = std::move(q.front());
                q.pop_front();
                nRows += static_cast<int>(aBatch.size());
                // After an error or a cancel the remaining batches are still counted but no longer
                // turned into entries.
                if (!bError && !bLost && !bCancelled)
                {
                    bool bNodeInvalidated = false;
                    if (!ProcessLoad(bNodeInvalidated, false, pNode, aBatch))
                    {
                        vkLog(L"Warning: LoadAll error during process load");
                        vkLogVisibleWarning(L"Warning: LoadAll error during process load");
                    }
                    // Accumulated, so a later batch without invalidation cannot erase an earlier
                    // one.
                    bInvalidated = bInvalidated || bNodeInvalidated;
                }
                ++nBatchesDone;
                if (pProgress && !bCancelled && pProgress->ShouldUpdate())
                {
                    auto [nDone, s] = progressText();
                    sText = s;
                    if (!pProgress->Update(static_cast<unsigned>(nDone), s))
                    {
                        cancel();
                        q.clear();
                        // Keeps the update below from calling the dialog again in the turn in
                        // which the user cancelled.
                        bLastUpdate = true;
                    }
                }
            }
            if (pProgress && !bLastUpdate)
            {
                auto [nDone, s] = progressText();
                sText = s;
                if (pProgress->ShouldUpdate() && !pProgress->Update(static_cast<unsigned>(nDone), s + L" ..."))
                    cancel();
            }
            bLastUpdate = false;
            // Done is tested before the queue: once it is set nothing more is added, so an empty
            // queue is then final. In the other order a last batch could slip in between the two
            // tests. A stop leaves at once, without collecting what remains.
            if (master.Stopped() || (master.Done() && master.ResultsEmpty()))
                break;
        }
        if (pThread)
            pThread->join();
        m_LastBulkPass.nWorkers = master.Workers();
        m_LastBulkPass.nBatches = master.Batches();
        m_LastBulkPass.nRows = nRows;
        m_LastBulkPass.bMainConnection = bInline;
        m_LastBulkPass.sLastProgress = progressText().second;
        pProgress.reset();
        if (g_bShowBenchmarkInfo)
            vkLogVisibleWarning(L"%s", sText.c_str());
        logEnd();
        // A cancelled pass also ends here with true; the caller learns of it through bCancelled.
        if (!bError)
            return true;
        vkLog(L"LoadEntries failed");
        if (!bLost)
            return false;
        vkLog(L"Fail due to lost connection, attempting reconnection");
        if (!ODBC_HANDLE_RECONNECT(this))
            return false;
    }
}
