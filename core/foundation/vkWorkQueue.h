// Background jobs on a small pool of worker threads, handed back to the
// thread that polls the queue.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

class tcMutexRecursive;
class tcThread;
struct tsWorkerLink;

// tcWork is one background job; DoWork runs on a worker thread.
class tcWork
{
public:
    tcWork() = default;
    virtual ~tcWork() = default;
    // Does the job; true hands the job back as a result. The base does
    // nothing and answers true.
    virtual bool DoWork() { return true; }
};

// tcWorkQueue runs jobs on detached worker threads and keeps the finished
// ones until the owning thread pops them. It never calls back: delivery is
// by polling IsFinished and PopResult.
//
// Ownership: the queue never deletes a job, with one exception. A job that
// is still running when Destroy gives up waiting for its worker is handed
// over to that worker, which deletes it once DoWork returns; Destroy lists
// such jobs so that their owner does not delete them too.
class tcWorkQueue
{
public:
    tcWorkQueue();
    ~tcWorkQueue();
    tcWorkQueue(const tcWorkQueue&) = delete;
    tcWorkQueue& operator=(const tcWorkQueue&) = delete;

    // Starts the workers once: one per processor, or uCount when it is not 0
    // and smaller; uPriority is on the toolkit's scale, 0 lowest to 100.
    void Start(unsigned uCount, unsigned uPriority);
    // Appends a job to the pending queue and clears the finished flag.
    void EnqueueWork(tcWork* pWork);
    // Worker side: the oldest pending job, moved to the running queue; null
    // when paused or nothing is pending.
    tcWork* FetchWork();
    // Worker side: takes a job out of the running queue and, when bResult is
    // true, appends it to the results.
    void DeliverCompletedWork(tcWork* pWork, bool bResult);
    // The oldest result, now owned by the caller; null when there is none.
    tcWork* PopResult();
    // True once a delivery left nothing pending and nothing running.
    bool IsFinished();
    void Pause();
    void Resume();
    // Pending plus running plus results not yet popped.
    unsigned GetTotalNumJobs();
    // Pending plus running.
    unsigned GetNumUnfinishedJobs();
    // Workers still attached to the queue.
    unsigned GetNumThreads();
    // Worker side: the worker leaves the set.
    void ThreadExiting(tcThread* pThread);
    // Tells the sleeping workers that there may be work for them.
    void WakeWorkers();
    // Stops the workers, waiting about 2 seconds, detaches those still busy
    // and empties the queues. The jobs still running in detached workers
    // are appended to pHandedOver when given: their workers delete them.
    void Destroy(std::vector<tcWork*>* pHandedOver = nullptr);

private:
    std::deque<tcWork*> m_aPending;
    std::deque<tcWork*> m_aRunning;
    std::deque<tcWork*> m_aResults;
    bool m_bStarted;
    bool m_bFinished;
    tcMutexRecursive* m_pLock;
    int m_nPauseCount;
    // Each live worker with the link it shares with the queue: the link
    // outlives both, so detaching never touches a worker object that ended.
    std::map<tcThread*, std::shared_ptr<tsWorkerLink>> m_aWorkers;
    // Workers that Destroy gave up waiting for; still counted, never
    // waited for again and never touched.
    std::set<tcThread*> m_aDetached;
};
