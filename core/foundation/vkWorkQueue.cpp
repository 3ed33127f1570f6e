#include "foundation/vkWorkQueue.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFormat.h"
#include "foundation/vkLog.h"
#include "foundation/vkThreads.h"

#include <wx/thread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

// What a worker and its queue share. The worker calls into the queue only
// while it holds m_Lock and finds m_pQueue set; Destroy clears m_pQueue under
// the same lock, so once it is clear no call of that worker is under way or
// can start. The lock order is always this lock first, then the queue's.
struct tsWorkerLink
{
    tcMutexRecursive m_Lock;
    bool m_bStop = false;
    tcWorkQueue* m_pQueue = nullptr;
    // The job the worker is running, null between jobs.
    tcWork* m_pCurrent = nullptr;
    // A worker without a job sleeps here until the queue has news for it
    // (a job, a resume, the stop), so that an idle queue costs no wake-ups.
    // Taken after the other locks and never held while taking one.
    std::mutex m_WakeLock;
    std::condition_variable m_Wake;
    bool m_bWoken = false;
    // Set from the thread's exit notification, when the threading library
    // already counts the thread as ending, so that a process that ends right
    // after Destroy does not find it still running; Destroy waits for exactly
    // that instead of polling.
    bool m_bExited = false;
    std::condition_variable m_Exited;

    void WakeUp()
    {
        {
            std::lock_guard<std::mutex> lock(m_WakeLock);
            m_bWoken = true;
        }
        m_Wake.notify_one();
    }
    void WaitForNews()
    {
        std::unique_lock<std::mutex> lock(m_WakeLock);
        m_Wake.wait(lock, [this] { return m_bWoken; });
        m_bWoken = false;
    }
    void MarkExited()
    {
        {
            std::lock_guard<std::mutex> lock(m_WakeLock);
            m_bExited = true;
        }
        m_Exited.notify_all();
    }
    // True when the worker left the link before the deadline.
    bool WaitForExit(std::chrono::steady_clock::time_point tDeadline)
    {
        std::unique_lock<std::mutex> lock(m_WakeLock);
        return m_Exited.wait_until(lock, tDeadline, [this] { return m_bExited; });
    }
};

// tcThread is one detached worker of a tcWorkQueue; the threading library
// deletes it when its body returns.
class tcThread : public wxThread
{
public:
    explicit tcThread(std::shared_ptr<tsWorkerLink> pLink)
        : wxThread(wxTHREAD_DETACHED), m_pLink(std::move(pLink))
    {
    }
    ~tcThread() override = default;

protected:
    ExitCode Entry() override;
    void OnExit() override { m_pLink->MarkExited(); }

private:
    std::shared_ptr<tsWorkerLink> m_pLink;
};

wxThread::ExitCode tcThread::Entry()
{
    tcLog::LogStr(std::string("THREAD::ENTRY"), true);
    tsWorkerLink& link = *m_pLink;
    {
        tcMutexRecursiveLocker lock(&link.m_Lock);
        if (!link.m_pQueue)
            return nullptr;
    }
    for (;;)
    {
        tcWork* pWork = nullptr;
        {
            tcMutexRecursiveLocker lock(&link.m_Lock);
            if (link.m_bStop)
                break;
            if (link.m_pQueue)
            {
                pWork = link.m_pQueue->FetchWork();
                link.m_pCurrent = pWork;
            }
        }
        if (!pWork)
        {
            link.WaitForNews();
            continue;
        }
        bool bOrphaned = false;
        {
            tcDebugInfo scope("thWork");
            bool bResult = pWork->DoWork();
            tcMutexRecursiveLocker lock(&link.m_Lock);
            link.m_pCurrent = nullptr;
            if (link.m_pQueue)
                link.m_pQueue->DeliverCompletedWork(pWork, bResult);
            else
                bOrphaned = true;
        }
        // The queue let go of this worker while the job ran; the job was
        // handed over with it, and nobody else will free it.
        if (bOrphaned)
            delete pWork;
    }
    {
        tcMutexRecursiveLocker lock(&link.m_Lock);
        if (link.m_pQueue)
            link.m_pQueue->ThreadExiting(this);
        link.m_pQueue = nullptr;
    }
    return nullptr;
}

namespace
{
unsigned tProcessorCount()
{
    int nCPU = wxThread::GetCPUCount();
    if (nCPU > 0)
        return static_cast<unsigned>(nCPU);
    unsigned uHw = std::thread::hardware_concurrency();
    return uHw > 0 ? uHw : 1;
}
}

tcWorkQueue::tcWorkQueue()
    : m_bStarted(false), m_bFinished(false), m_pLock(new tcMutexRecursive), m_nPauseCount(0)
{
}

tcWorkQueue::~tcWorkQueue()
{
    Destroy();
    delete m_pLock;
}

void tcWorkQueue::Start(unsigned uCount, unsigned uPriority)
{
    tcMutexRecursiveLocker lock(m_pLock);
    if (m_bStarted)
        return;
    unsigned uCPU = tProcessorCount();
    unsigned n = (uCount != 0 && uCount < uCPU) ? uCount : uCPU;
    if (uPriority > 100)
        uPriority = 100;
    for (unsigned i = 1; i <= n; ++i)
    {
        vkLog(L"CREATING THREAD: %d OF %d", static_cast<int>(i), static_cast<int>(n));
        auto pLink = std::make_shared<tsWorkerLink>();
        pLink->m_pQueue = this;
        tcThread* pThread = new tcThread(pLink);
        if (pThread->Create() != wxTHREAD_NO_ERROR)
        {
            vkLogError(L"Error creating thread");
            delete pThread;
            continue;
        }
        pThread->SetPriority(uPriority);
        m_aWorkers[pThread] = pLink;
        tcLog::LogStr(std::string("Thread created, now attempting to run it"), true);
        if (pThread->Run() != wxTHREAD_NO_ERROR)
        {
            vkLogError(L"Error running thread");
            m_aWorkers.erase(pThread);
            delete pThread;
            continue;
        }
        tcLog::LogStr(std::string("Thread run successful"), true);
    }
    m_bStarted = true;
    m_bFinished = false;
}

void tcWorkQueue::EnqueueWork(tcWork* pWork)
{
    tcMutexRecursiveLocker lock(m_pLock);
    m_aPending.push_back(pWork);
    m_bFinished = false;
    WakeWorkers();
}

void tcWorkQueue::WakeWorkers()
{
    tcMutexRecursiveLocker lock(m_pLock);
    for (auto& entry : m_aWorkers)
        entry.second->WakeUp();
}

tcWork* tcWorkQueue::FetchWork()
{
    tcMutexRecursiveLocker lock(m_pLock);
    if (m_nPauseCount > 0 || m_aPending.empty())
        return nullptr;
    tcWork* pWork = m_aPending.front();
    m_aPending.pop_front();
    m_aRunning.push_back(pWork);
    return pWork;
}

void tcWorkQueue::DeliverCompletedWork(tcWork* pWork, bool bResult)
{
    tcMutexRecursiveLocker lock(m_pLock);
    for (auto it = m_aRunning.begin(); it != m_aRunning.end(); ++it)
    {
        if (*it != pWork)
            continue;
        m_aRunning.erase(it);
        if (bResult)
            m_aResults.push_back(pWork);
        if (m_aRunning.empty() && m_aPending.empty())
            m_bFinished = true;
        return;
    }
}

tcWork* tcWorkQueue::PopResult()
{
    tcMutexRecursiveLocker lock(m_pLock);
    if (m_aResults.empty())
        return nullptr;
    tcWork* pWork = m_aResults.front();
    m_aResults.pop_front();
    return pWork;
}

bool tcWorkQueue::IsFinished()
{
    tcMutexRecursiveLocker lock(m_pLock);
    return m_bFinished;
}

void tcWorkQueue::Pause()
{
    tcMutexRecursiveLocker lock(m_pLock);
    ++m_nPauseCount;
}

void tcWorkQueue::Resume()
{
    tcMutexRecursiveLocker lock(m_pLock);
    if (m_nPauseCount > 0)
        --m_nPauseCount;
    if (m_nPauseCount == 0)
        WakeWorkers();
}

unsigned tcWorkQueue::GetTotalNumJobs()
{
    tcMutexRecursiveLocker lock(m_pLock);
    return static_cast<unsigned>(m_aPending.size() + m_aRunning.size() + m_aResults.size());
}

unsigned tcWorkQueue::GetNumUnfinishedJobs()
{
    tcMutexRecursiveLocker lock(m_pLock);
    return static_cast<unsigned>(m_aPending.size() + m_aRunning.size());
}

unsigned tcWorkQueue::GetNumThreads()
{
    tcMutexRecursiveLocker lock(m_pLock);
    return static_cast<unsigned>(m_aWorkers.size() + m_aDetached.size());
}

void tcWorkQueue::ThreadExiting(tcThread* pThread)
{
    tcMutexRecursiveLocker lock(m_pLock);
    m_aWorkers.erase(pThread);
}

void tcWorkQueue::Destroy(std::vector<tcWork*>* pHandedOver)
{
    // Workers take their own lock before the queue's, so the queue's lock is
    // never held while a worker's is taken.
    std::vector<std::shared_ptr<tsWorkerLink>> aLinks;
    {
        tcMutexRecursiveLocker lock(m_pLock);
        for (auto& entry : m_aWorkers)
            aLinks.push_back(entry.second);
    }
    for (auto& pLink : aLinks)
    {
        {
            tcMutexRecursiveLocker lock(&pLink->m_Lock);
            pLink->m_bStop = true;
        }
        pLink->WakeUp();
    }
    // Idle workers leave within microseconds; a closing window must not
    // sleep for them in fixed steps.
    const auto tDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (auto& pLink : aLinks)
        pLink->WaitForExit(tDeadline);
    std::map<tcThread*, std::shared_ptr<tsWorkerLink>> aLeft;
    {
        tcMutexRecursiveLocker lock(m_pLock);
        aLeft.swap(m_aWorkers);
    }
    std::vector<tcThread*> aDetached;
    for (auto& entry : aLeft)
    {
        tsWorkerLink& link = *entry.second;
        tcMutexRecursiveLocker lock(&link.m_Lock);
        if (link.m_pQueue != this)
            continue; // it left on its own meanwhile
        link.m_pQueue = nullptr;
        if (link.m_pCurrent && pHandedOver)
            pHandedOver->push_back(link.m_pCurrent);
        tcLog::LogStr(std::string("Warning: Thread queue being deleted but still have active thread"), true);
        aDetached.push_back(entry.first);
    }
    tcMutexRecursiveLocker lock(m_pLock);
    m_aDetached.insert(aDetached.begin(), aDetached.end());
    m_aPending.clear();
    m_aRunning.clear();
    m_aResults.clear();
}
