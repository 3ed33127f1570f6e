/*
 * Drives one search worker from the GUI side and serves its results as a read-only grid table.
 * Start hands the query, the options and the entry to a new worker thread; control and result
 * calls then go through m_pWorker, which is null before the first Start, after a failed one and
 * after AbandonWorker. Pausing and ending are flags that the worker looks at in its own time, so
 * Stop and Cancel return at once, while the destructor joins the thread. PollResults has to be
 * called repeatedly, since errors and the change mark wait in the worker until they are fetched.
 */
#include "corpus/CorpusSearch.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "model/vkNode.h"

#include <wx/log.h>

CCorpusSearch::CCorpusSearch(CCorpus* pCorpus, const wxString& sQuery, tcNode* pEntry,
                             const tsCorpusSearchOptions& options)
    : m_pEntry(pEntry), m_sQuery(sQuery), m_Options(options), m_pCorpus(pCorpus)
{
    m_pAttrLeft = new wxGridCellAttr();
    m_pAttrLeft->SetAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
    m_pAttrRight = new wxGridCellAttr();
    m_pAttrRight->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
    m_pAttrCentre = new wxGridCellAttr();
    m_pAttrCentre->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
}

CCorpusSearch::~CCorpusSearch()
{
    // The toolkit's log stays quiet (on this thread) while the worker goes.
    wxLogNull noToolkitLog;
    // These drop only the table's own references; an attribute that the grid still holds lives on
    // until the grid lets go of it.
    m_pAttrLeft->DecRef();
    m_pAttrRight->DecRef();
    m_pAttrCentre->DecRef();
    const std::wstring sQuery = m_sQuery.ToStdWstring();
    vkLog(L"~srch: Deleting Thread [%s][this=%s worker=%s]", sQuery.c_str(), tPointerToStringHex(this).c_str(),
          tPointerToStringHex(m_pWorker).c_str());
    // Raised while the worker still exists, so listeners can still reach it through GetWorker.
    g_SigSearchPreDelete.Raise(this);
    if (m_pWorker)
    {
        if (m_pWorker->GetPause())
        {
            vkLog(L"~srch: Resuming paused thread to allow proper deletion [%s]", sQuery.c_str());
            // A paused worker notices a kill only once its pause is lifted, so without this call
            // Wait would not return.
            m_pWorker->SetPause(false);
            m_pWorker->SetKill(true);
            m_pWorker->Wait();
        }
        else if (m_pWorker->IsRunning() && !m_pWorker->HasEnded())
        {
            vkLog(L"~srch: Deleting running thread [%s]", sQuery.c_str());
            m_pWorker->SetKill(true);
            m_pWorker->Wait();
        }
        else
        {
            vkLog(L"~srch: Deleting closed thread [%s]", sQuery.c_str());
            // A joinable thread's resources go only when it is joined.
            m_pWorker->Wait();
        }
        delete m_pWorker;
        m_pWorker = nullptr;
    }
    else
        delete m_pEntry;
}

void CCorpusSearch::Start()
{
    const std::wstring sQuery = m_sQuery.ToStdWstring();
    if (!m_pWorker)
    {
        m_pWorker = new CCorpusSearchThread(m_pCorpus, sQuery, m_pEntry, m_Options);
        // The worker now owns the entry. After a failed Create or AbandonWorker the destructor
        // takes its branch without a worker and deletes m_pEntry, which must not name the worker's
        // entry then.
        m_pEntry = nullptr;
        vkLog(L"srch: NEW THREAD [%s][this=%s worker=%s]", sQuery.c_str(), tPointerToStringHex(this).c_str(),
              tPointerToStringHex(m_pWorker).c_str());
        if (m_pWorker->Create() != wxTHREAD_NO_ERROR)
        {
            vkLogError(L"srch: the search thread could not be created [%s]", sQuery.c_str());
            delete m_pWorker;
            m_pWorker = nullptr;
            return;
        }
        // wxThread takes its priority between Create and Run; 50 is the middle of its range of 0
        // to 100.
        m_pWorker->SetPriority(50);
        vkLog(L"srch:Starting Thread [%s]", sQuery.c_str());
        m_pWorker->Run();
        return;
    }
    // A worker that is not paused is left as it is, so Start does not repeat a finished search.
    if (m_pWorker->GetPause())
    {
        vkLog(L"Corpus:Resuming Thread [%s]", sQuery.c_str());
        m_pWorker->SetPause(false);
    }
}

void CCorpusSearch::Stop()
{
    if (!m_pWorker || m_pWorker->HasEnded() || m_pWorker->GetPause())
        return;
    const std::wstring sQuery = m_sQuery.ToStdWstring();
    vkLog(L"srch: Pausing Thread [%s][this=%s worker=%s]", sQuery.c_str(), tPointerToStringHex(this).c_str(),
          tPointerToStringHex(m_pWorker).c_str());
    tcLog::LogStr(std::string("PauseBefore"), true);
    // This only sets a flag: the worker may go on storing hits until its next check.
    m_pWorker->SetPause(true);
    tcLog::LogStr(std::string("PauseAfter"), true);
    vkLog(L"Thread Paused [%s]", sQuery.c_str());
}

bool CCorpusSearch::IsPaused() { return m_pWorker && m_pWorker->GetPause(); }

void CCorpusSearch::Cancel()
{
    if (!m_pWorker)
        return;
    // The kill is set before the pause is lifted, so that the worker finds it on waking and does
    // not search on.
    m_pWorker->SetKill(true);
    if (m_pWorker->GetPause())
        m_pWorker->SetPause(false);
}

void CCorpusSearch::Resort()
{
    if (m_pWorker && !m_pWorker->HasEnded())
    {
        if (m_pWorker->GetPause())
            m_pWorker->ResortResults();
        else
        {
            // Stop does not wait for the worker to halt. The worker's results guard keeps new hits
            // out while the queue is rebuilt, and hits that follow are placed under the new order.
            Stop();
            m_pWorker->ResortResults();
            Start();
        }
        return;
    }
    if (m_pWorker)
        m_pWorker->ResortResults();
}

bool CCorpusSearch::IsFinished() { return !m_pWorker || m_pWorker->HasEnded(); }

wxString CCorpusSearch::GetQuery() { return m_pWorker ? wxString(m_pWorker->GetQuery()) : m_sQuery; }

tcNode* CCorpusSearch::GetEntry() { return m_pWorker ? m_pWorker->GetEntry() : m_pEntry; }

bool CCorpusSearch::PollResults()
{
    if (!m_pWorker)
        return false;
    // The fixed "%s" format keeps a percent sign inside a message from being read as a format.
    for (const std::wstring& s : m_pWorker->TakeErrors())
        vkLogVisibleWarning(L"%s", s.c_str());
    return m_pWorker->TakeResultsChanged();
}

void CCorpusSearch::MarkChanged()
{
    if (m_pWorker)
        m_pWorker->MarkChanged();
}

int32_t CCorpusSearch::GetProgressRange() { return m_pWorker ? m_pWorker->GetProgressRange() : 0; }
int32_t CCorpusSearch::GetProgressValue() { return m_pWorker ? m_pWorker->GetProgressValue() : 0; }

bool CCorpusSearch::GetResult(int32_t nIndex, tsCorpusSearchResult& out)
{
    return m_pWorker && m_pWorker->GetResult(nIndex, out);
}

void CCorpusSearch::AbandonWorker()
{
    if (!m_pWorker)
        return;
    // The abandoned worker goes on using the corpus until it ends, so the corpus must outlive it.
    m_pWorker->SetKill(true);
    m_pWorker->SetPause(false);
    // Deliberately left behind: joining would block until the worker's read
    // returns, which may be never.
    m_pWorker = nullptr;
}

int CCorpusSearch::GetNumberRows() { return m_pWorker ? static_cast<int>(m_pWorker->GetNumResults()) : 0; }
int CCorpusSearch::GetNumberCols() { return 4; }
bool CCorpusSearch::IsEmptyCell(int, int) { return false; }

wxString CCorpusSearch::GetValue(int nRow, int nCol)
{
    if (nCol > 3)
        return "?";
    return m_pWorker ? wxString(m_pWorker->GetCellText(nRow, nCol)) : wxString();
}

void CCorpusSearch::SetValue(int, int, const wxString&) {}

wxString CCorpusSearch::GetColLabelValue(int) { return wxString(); }

wxGridCellAttr* CCorpusSearch::GetAttr(int, int nCol, wxGridCellAttr::wxAttrKind)
{
    // The text before is set right and the text after left, so both lie against the centred match;
    // the source column falls through to right.
    wxGridCellAttr* p = nCol == 1 ? m_pAttrCentre : nCol == 2 ? m_pAttrLeft : m_pAttrRight;
    // The grid releases one reference for each attribute it is given; without this the shared
    // attribute would be deleted while still in use.
    p->IncRef();
    return p;
}
