// Work on the document that a new section window needs only at its first
// refresh: the forced rebuild of the section's reference cache and, for an
// unfiltered list in the section's own order, the entry rows. Both read
// plain document data and touch no window, so they run on worker threads
// while the window builds its controls, and the refresh takes their results.
#pragma once

#include "section/vkEntryRows.h"

#include <future>
#include <memory>

class tcLanguage;

class tcOpeningWork
{
public:
    // Starts the reference-cache rebuild of pSection (forced) and, when
    // inRows is given, the build of those rows. Work that cannot be handed
    // to a thread is left to the caller (RefCacheStarted, RowsStarted).
    tcOpeningWork(tcLanguage* pSection, const tsEntryRowsInput* pRowsInput);
    // Waits for whatever still runs.
    ~tcOpeningWork();
    tcOpeningWork(const tcOpeningWork&) = delete;
    tcOpeningWork& operator=(const tcOpeningWork&) = delete;

    bool RefCacheStarted() const { return m_RefCache.valid(); }
    bool RowsStarted() const { return m_Rows.valid(); }
    // Waits for the reference-cache rebuild; false when none was started.
    bool FinishRefCache();
    // The rows, when they were started from the same input as `in` (the
    // progress callback aside); otherwise waits for and drops them and
    // answers false. Either way the rows are taken only once.
    bool TakeRows(const tsEntryRowsInput& in, tcEntryRows& out);
    // Milliseconds the rows took on their thread.
    int RowsMs() const { return m_nRowsMs; }

private:
    std::future<void> m_RefCache;
    std::future<tcEntryRows> m_Rows;
    tsEntryRowsInput m_RowsInput;
    int m_nRowsMs = 0;
};

// Work the frame starts for the windows it is about to make, kept by section
// node until the window of that node takes it. Main thread only.
void tKeepOpeningWork(const void* pSectionNode, std::unique_ptr<tcOpeningWork> pWork);
// The kept work of the node, or null; it is no longer kept afterwards.
std::unique_ptr<tcOpeningWork> tTakeOpeningWork(const void* pSectionNode);
// Waits for and drops work that no window took.
void tDropOpeningWork();

// Whether two row inputs give the same rows.
bool tSameEntryRowsInput(const tsEntryRowsInput& a, const tsEntryRowsInput& b);
