/*
 * Checks a queue that hands jobs to worker threads and gives the successful ones back as results.
 * Jobs are enqueued as plain pointers, Start creates the workers, DoWork runs on one of them, and
 * PopResult returns finished jobs to the caller. Jobs normally stay with whoever created them; the
 * exception is a job still running when Destroy gives up waiting, which passes to its worker.
 * Pausing before the jobs are added keeps the counts steady for checking.
 */
#include "foundation/vkWorkQueue.h"

#include "foundation/vkFormat.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/thread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// A job that records the order in which jobs ran and answers as told.
class tcRecordingWork : public tcWork
{
public:
    // The order list and its lock are borrowed from the test and have to outlive the last run of
    // the job.
    tcRecordingWork(int nId, bool bAnswer, std::vector<int>* pOrder, std::mutex* pLock)
        : m_nId(nId), m_bAnswer(bAnswer), m_pOrder(pOrder), m_pLock(pLock)
    {
    }
    bool DoWork() override
    {
        // Several workers may append at the same time, and a vector does not allow that without a
        // lock.
        std::lock_guard<std::mutex> lock(*m_pLock);
        m_pOrder->push_back(m_nId);
        return m_bAnswer;
    }
    int m_nId;

private:
    bool m_bAnswer;
    std::vector<int>* m_pOrder;
    std::mutex* m_pLock;
};

// A job that runs until released (for at most 30 s) and tells when it is
// deleted.
class tcBlockingWork : public tcWork
{
public:
    // The three flags are borrowed as well. They must outlive the job, which may still set the
    // last one after its queue is gone.
    tcBlockingWork(std::atomic<bool>* pRelease, std::atomic<bool>* pStarted, std::atomic<bool>* pDeleted)
        : m_pRelease(pRelease), m_pStarted(pStarted), m_pDeleted(pDeleted)
    {
    }
    ~tcBlockingWork() override { *m_pDeleted = true; }
    bool DoWork() override
    {
        *m_pStarted = true;
        auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The time limit keeps a failed test from leaving a worker running for ever.
        while (!*m_pRelease && std::chrono::steady_clock::now() < tEnd)
            tcSleep::MilliSleep(5);
        return true;
    }

private:
    std::atomic<bool>* m_pRelease;
    std::atomic<bool>* m_pStarted;
    std::atomic<bool>* m_pDeleted;
};

// wxWidgets returns -1 when the number of processors is unknown; that counts as one here.
unsigned tCPUs()
{
    int n = wxThread::GetCPUCount();
    return n > 0 ? static_cast<unsigned>(n) : 1;
}
}

// Asking for 0 means one worker per processor, and a larger request is cut to that number. The
// second Start asks for a different count to show that it has no effect.
TEST(WorkQueue, StartCountIsCutToTheProcessorsAndHappensOnce)
{
    struct
    {
        unsigned uAsk;
        unsigned uExpected;
    } aCases[] = {{0, tCPUs()}, {64, std::min(64u, tCPUs())}, {1, 1}};
    for (const auto& c : aCases)
    {
        tcWorkQueue q;
        q.Start(c.uAsk, 0);
        EXPECT_EQ(q.GetNumThreads(), c.uExpected) << c.uAsk;
        q.Start(c.uAsk + 3, 50);
        EXPECT_EQ(q.GetNumThreads(), c.uExpected) << c.uAsk;
    }
}

TEST(WorkQueue, OneWorkerRunsJobsInOrderAndResultsComeBackInOrder)
{
    std::vector<int> aOrder;
    std::mutex lock;
    // Declared before the queue, so the queue is destroyed first and does not outlive the jobs it
    // points to.
    std::vector<std::unique_ptr<tcRecordingWork>> aJobs;
    tcWorkQueue q;
    for (int i = 0; i < 3; ++i)
    {
        aJobs.emplace_back(new tcRecordingWork(i, true, &aOrder, &lock));
        q.EnqueueWork(aJobs.back().get());
    }
    EXPECT_EQ(q.GetTotalNumJobs(), 3u);
    // With a single worker the jobs run strictly in the order they were added; with more workers
    // the order would be open.
    q.Start(1, 0);
    ASSERT_TRUE(qtest::PumpUntil([&] { return q.IsFinished(); }));
    EXPECT_EQ(aOrder, (std::vector<int>{0, 1, 2}));
    // Results not yet popped still count as jobs, not as unfinished ones.
    EXPECT_EQ(q.GetTotalNumJobs(), 3u);
    EXPECT_EQ(q.GetNumUnfinishedJobs(), 0u);
    for (int i = 0; i < 3; ++i)
    {
        tcWork* p = q.PopResult();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(static_cast<tcRecordingWork*>(p)->m_nId, i);
    }
    EXPECT_EQ(q.PopResult(), nullptr);
    EXPECT_EQ(q.GetTotalNumJobs(), 0u);
}

// The answer of DoWork decides whether a job becomes a result. The job that answers false counts
// as done but is dropped, so of two jobs only one remains in the total. It goes first to show that
// the next one still runs.
TEST(WorkQueue, JobAnsweringFalseIsNeverAResultButFinishesTheQueue)
{
    std::vector<int> aOrder;
    std::mutex lock;
    tcRecordingWork yes(1, true, &aOrder, &lock), no(2, false, &aOrder, &lock);
    tcWorkQueue q;
    q.Pause();
    q.EnqueueWork(&no);
    q.EnqueueWork(&yes);
    q.Start(1, 0);
    EXPECT_EQ(q.GetNumUnfinishedJobs(), 2u);
    q.Resume();
    ASSERT_TRUE(qtest::PumpUntil([&] { return q.IsFinished(); }));
    EXPECT_EQ(q.GetTotalNumJobs(), 1u);
    EXPECT_EQ(q.PopResult(), &yes);
    EXPECT_EQ(q.PopResult(), nullptr);
}

// Pausing is counted. The first Resume leaves the count at 0, two pauses raise it to 2, one Resume
// lowers it to 1 and the queue still waits, and the next one reaches 0 and lets the jobs go.
TEST(WorkQueue, PausedQueueHandsOutNothingUntilResumedToZero)
{
    std::vector<int> aOrder;
    std::mutex lock;
    tcRecordingWork a(1, true, &aOrder, &lock), b(2, true, &aOrder, &lock);
    tcWorkQueue q;
    // Resume at 0 stays at 0, so one Pause pauses.
    q.Resume();
    q.Pause();
    q.Pause();
    q.EnqueueWork(&a);
    q.EnqueueWork(&b);
    q.Start(2, 0);
    // Gives the started workers time to take a job wrongly; without the wait the count below would
    // prove little.
    tcSleep::MilliSleep(200);
    EXPECT_EQ(q.GetNumUnfinishedJobs(), 2u);
    // A direct fetch on the calling thread returns null at once instead of blocking until the
    // queue is resumed.
    EXPECT_EQ(q.FetchWork(), nullptr);
    q.Resume();
    tcSleep::MilliSleep(150);
    EXPECT_EQ(q.GetNumUnfinishedJobs(), 2u);
    q.Resume();
    ASSERT_TRUE(qtest::PumpUntil([&] { return q.IsFinished(); }));
    EXPECT_EQ(aOrder.size(), 2u);
}

// Having nothing to do is not the same as being finished, so a caller waiting for IsFinished must
// have added a job.
TEST(WorkQueue, StartedQueueWithoutJobsIsNotFinished)
{
    tcWorkQueue q;
    q.Start(1, 0);
    tcSleep::MilliSleep(100);
    EXPECT_FALSE(q.IsFinished());
    EXPECT_EQ(q.PopResult(), nullptr);
}

// A job is accepted as delivered only if the queue has it running, so this call neither adds a
// result nor marks the queue as finished.
TEST(WorkQueue, DeliveryOfAJobTheQueueDoesNotRunIsIgnored)
{
    tcWork stranger;
    tcWorkQueue q;
    q.DeliverCompletedWork(&stranger, true);
    EXPECT_EQ(q.PopResult(), nullptr);
    EXPECT_FALSE(q.IsFinished());
}

TEST(WorkQueue, DestroyWaitsForIdleWorkersAndForgetsPendingJobs)
{
    std::atomic<bool> bRelease{false}, bStarted{false}, bDeleted{false};
    auto pJob = std::make_unique<tcBlockingWork>(&bRelease, &bStarted, &bDeleted);
    tcWorkQueue q;
    q.Pause();
    q.EnqueueWork(pJob.get());
    q.Start(3, 0);
    auto tStart = std::chrono::steady_clock::now();
    std::vector<tcWork*> aHandedOver;
    q.Destroy(&aHandedOver);
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::milliseconds(1500));
    EXPECT_TRUE(aHandedOver.empty());
    EXPECT_EQ(q.GetNumThreads(), 0u);
    EXPECT_EQ(q.GetTotalNumJobs(), 0u);
    EXPECT_FALSE(bStarted);
    EXPECT_FALSE(bDeleted); // the owner still has it
    // A destroyed queue is never started again.
    q.Start(1, 0);
    EXPECT_EQ(q.GetNumThreads(), 0u);
}

TEST(WorkQueue, DestroyDuringALongJobDetachesTheWorkerWhichThenDeletesTheJob)
{
    std::atomic<bool> bRelease{false}, bStarted{false}, bDeleted{false};
    // A plain pointer on purpose: the worker deletes this job in the end, and a unique_ptr would
    // delete it a second time.
    tcBlockingWork* pJob = new tcBlockingWork(&bRelease, &bStarted, &bDeleted);
    {
        tcWorkQueue q;
        q.EnqueueWork(pJob);
        q.Start(1, 0);
        // The job must be running before Destroy is called; one still pending would be forgotten
        // and nobody would delete it.
        ASSERT_TRUE(qtest::PumpUntil([&] { return bStarted.load(); }));
        auto tStart = std::chrono::steady_clock::now();
        std::vector<tcWork*> aHandedOver;
        q.Destroy(&aHandedOver);
        auto tWaited = std::chrono::steady_clock::now() - tStart;
        // About two seconds; far less than the job, which runs until released.
        EXPECT_GE(tWaited, std::chrono::milliseconds(1900));
        EXPECT_LT(tWaited, std::chrono::seconds(10));
        // The list names the jobs that now belong to their workers, so the caller must not delete
        // them any more.
        ASSERT_EQ(aHandedOver, std::vector<tcWork*>{pJob});
        // The detached worker stays counted; the job is never delivered.
        EXPECT_EQ(q.GetNumThreads(), 1u);
        EXPECT_EQ(q.GetTotalNumJobs(), 0u);
        EXPECT_FALSE(bDeleted);
    }
    // The queue is gone; the worker finishes the job and frees it.
    bRelease = true;
    // Also keeps the flags alive until the worker has made its last use of them, since they are
    // local to the test.
    EXPECT_TRUE(qtest::PumpUntil([&] { return bDeleted.load(); }));
}

// The job is released after 50 ms, well within the time Destroy waits. Its worker ends normally,
// so the job stays with its owner and the list remains empty.
TEST(WorkQueue, DestroyWhileAJobEndsWaitsForItsWorkerAndDetachesNothing)
{
    std::atomic<bool> bRelease{false}, bStarted{false}, bDeleted{false};
    auto pJob = std::make_unique<tcBlockingWork>(&bRelease, &bStarted, &bDeleted);
    tcWorkQueue q;
    q.EnqueueWork(pJob.get());
    q.Start(2, 0);
    ASSERT_TRUE(qtest::PumpUntil([&] { return bStarted.load(); }));
    // The job ends while Destroy waits for its worker.
    std::thread release([&] {
        tcSleep::MilliSleep(50);
        bRelease = true;
    });
    std::vector<tcWork*> aHandedOver;
    q.Destroy(&aHandedOver);
    // The helper thread must be joined before it goes out of scope, or the program would be
    // terminated.
    release.join();
    EXPECT_TRUE(aHandedOver.empty());
    EXPECT_EQ(q.GetNumThreads(), 0u);
    EXPECT_EQ(q.GetTotalNumJobs(), 0u);
    EXPECT_FALSE(bDeleted); // the owner still has it
}

TEST(WorkQueue, ManyWorkersAndJobsThenDeletingTheQueueAtOnce)
{
    std::vector<int> aOrder;
    std::mutex lock;
    for (int nRound = 0; nRound < 5; ++nRound)
    {
        // Kept outside the inner block so that the jobs outlive the queue that points to them.
        std::vector<std::unique_ptr<tcRecordingWork>> aJobs;
        std::vector<tcWork*> aHandedOver;
        {
            tcWorkQueue q;
            for (int i = 0; i < 200; ++i)
            {
                aJobs.emplace_back(new tcRecordingWork(i, i % 2 == 0, &aOrder, &lock));
                q.EnqueueWork(aJobs.back().get());
            }
            q.Start(4, 0);
            // Rounds wait 0, 20, 40, 60 and 80 ms, so Destroy meets the queue at different stages,
            // from barely started to possibly done.
            tcSleep::MilliSleep(static_cast<unsigned long>(nRound * 20));
            // Popping only takes a job off the queue; aJobs still owns it, so nothing is deleted
            // here.
            while (tcWork* p = q.PopResult())
                (void)p;
            q.Destroy(&aHandedOver);
        }
        // The jobs are short, so each worker ends in time and none is handed over; a job in this
        // list would be deleted twice.
        EXPECT_TRUE(aHandedOver.empty());
    }
    tcWorkQueue q;
    std::vector<std::unique_ptr<tcRecordingWork>> aJobs;
    for (int i = 0; i < 100; ++i)
    {
        aJobs.emplace_back(new tcRecordingWork(i, true, &aOrder, &lock));
        q.EnqueueWork(aJobs.back().get());
    }
    q.Start(4, 0);
    ASSERT_TRUE(qtest::PumpUntil([&] { return q.IsFinished(); }));
    unsigned n = 0;
    while (q.PopResult())
        ++n;
    // Every job answers true, so each must come back exactly once whichever worker ran it.
    EXPECT_EQ(n, 100u);
}
