// One concordance search of a corpus with its results, shown to a grid as
// its table: the text before the match, the match, the text after it and
// the source, one row per result in the corpus's sort order.
#pragma once

#include "corpus/Corpus.h"
#include "corpus/CorpusSearchThread.h"

#include <wx/grid.h>

#include <string>

class tcNode;

// CCorpusSearch controls its worker from the GUI thread and reads its
// results through the worker's guards.
class CCorpusSearch : public wxGridTableBase
{
public:
    // The entry (may be null) passes to the worker when it is made.
    CCorpusSearch(CCorpus* pCorpus, const wxString& sQuery, tcNode* pEntry, const tsCorpusSearchOptions& options);
    ~CCorpusSearch() override;

    // Makes and runs the worker, or resumes a paused one.
    void Start();
    // Pauses a running worker at its next check.
    void Stop();
    bool IsPaused();
    // Tells the worker to end; does not wait.
    void Cancel();
    // Re-sorts the results under the corpus's current sort columns.
    void Resort();
    // No worker, or its thread has ended.
    bool IsFinished();
    wxString GetQuery();
    tcNode* GetEntry();
    // Shows the worker's waiting errors; true when the results changed since
    // the last call.
    bool PollResults();
    void MarkChanged();
    int32_t GetProgressRange();
    int32_t GetProgressValue();
    bool GetResult(int32_t nIndex, tsCorpusSearchResult& out);
    const tsCorpusSearchOptions& GetOptions() const { return m_Options; }
    // The worker, null before the first Start.
    CCorpusSearchThread* GetWorker() const { return m_pWorker; }
    // Leaves a worker that does not end to itself: the search can then be
    // deleted without waiting for it.
    void AbandonWorker();

    // The grid table (read-only).
    int GetNumberRows() override;
    int GetNumberCols() override;
    bool IsEmptyCell(int nRow, int nCol) override;
    wxString GetValue(int nRow, int nCol) override;
    void SetValue(int nRow, int nCol, const wxString& sValue) override;
    wxString GetColLabelValue(int nCol) override;
    wxGridCellAttr* GetAttr(int nRow, int nCol, wxGridCellAttr::wxAttrKind eKind) override;

private:
    CCorpusSearchThread* m_pWorker = nullptr;
    tcNode* m_pEntry;
    wxString m_sQuery;
    tsCorpusSearchOptions m_Options;
    CCorpus* m_pCorpus;
    wxGridCellAttr* m_pAttrLeft;
    wxGridCellAttr* m_pAttrRight;
    wxGridCellAttr* m_pAttrCentre;
};
