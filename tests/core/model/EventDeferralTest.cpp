/*
 * Checks how events behave when a worker thread records its calls in a tcThreadDeferral instead of
 * carrying them out. The helper OnRecordingThread runs a function under a tcRecording and joins
 * the thread, after which the test looks at the event, still unchanged, and then calls Replay or
 * Discard on its own thread. Replay carries out triggers and handler changes in the order they
 * were recorded; Discard drops them. The handlers write into one shared list, so the order across
 * several handlers can be compared.
 */
#include "foundation/vkLogDeferral.h"
#include "model/vkEvent.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Every call of the handler, as "tag:p2".
struct tsCalls
{
    std::string sTag;
    // Shared by the handlers of a test. Separate lists would lose the order in which different
    // handlers were called.
    std::vector<std::string>* pAll;
};

// Turns the second argument back into the number that the tests pass through tIDArg, so a call
// with 2 on the handler tagged late is stored as "late:2".
void tRecord(tcEvent*, void* pContext, void*, void* p2)
{
    auto* p = static_cast<tsCalls*>(pContext);
    p->pAll->push_back(p->sTag + ":" + std::to_string(reinterpret_cast<intptr_t>(p2)));
}

// The recording ends inside the thread, before the join. When this returns, the caller can
// therefore read the lists and replay d without further locking. The same deferral can be handed
// to several calls, one after the other.
void OnRecordingThread(tcThreadDeferral& d, const std::function<void()>& f)
{
    std::thread t([&] {
        tcThreadDeferral::tcRecording recording(d);
        f();
    });
    t.join();
}
}

TEST(EventDeferral, ARecordingThreadsTriggersAndHandlerChangesTakeEffectAtTheReplayInOrder)
{
    tcEvent e(L"Evt_Deferred");
    std::vector<std::string> aAll;
    tsCalls main{"main", &aAll}, late{"late", &aAll}, gone{"gone", &aAll};
    e.AddHandler(&main, tRecord);
    tcThreadDeferral d;
    OnRecordingThread(d, [&] {
        e.Trigger(nullptr, tIDArg(1));
        e.AddHandler(&late, tRecord);
        e.AddHandler(&gone, tRecord);
        e.Trigger(nullptr, tIDArg(2));
        // Added and removed by the same recording: never there at all.
        e.RemoveHandler(&gone);
    });
    EXPECT_TRUE(aAll.empty());
    // Adding a handler is recorded too, so the count stays at 1 until the replay.
    EXPECT_EQ(e.GetNumHandlers(), 1u);
    // The dispatching thread's own triggers are not held up meanwhile.
    e.Trigger(nullptr, tIDArg(9));
    EXPECT_EQ(aAll, (std::vector<std::string>{"main:9"}));
    aAll.clear();
    d.Replay();
    // The handler "late" misses the first trigger because it was recorded after it. Order between
    // triggers and handler changes is kept, not just order among triggers.
    EXPECT_EQ(aAll, (std::vector<std::string>{"main:1", "main:2", "late:2"}));
    EXPECT_EQ(e.GetNumHandlers(), 2u);
    e.RemoveHandler(&late);
    e.RemoveHandler(&main);
}

TEST(EventDeferral, SuppressionAndFreezingOnARecordingThreadCountForItAlone)
{
    tcEvent e(L"Evt_Deferred");
    std::vector<std::string> aAll;
    tsCalls main{"main", &aAll};
    e.AddHandler(&main, tRecord);
    tcThreadDeferral d;
    e.Suppress();
    OnRecordingThread(d, [&] {
        // The main thread's suppression does not drop the worker's triggers:
        // they are judged when they are replayed.
        e.Trigger(nullptr, tIDArg(1));
        e.Suppress();
        e.Suppress();
        // The count read here is still the 1 from the main thread. The worker's own two
        // suppressions are kept apart, yet they do take effect: triggers 2 and 3 are dropped, as
        // one suppression is left after the first Allow.
        EXPECT_EQ(e.GetSuppressCount(), 1);
        e.Trigger(nullptr, tIDArg(2));
        e.Allow();
        e.Trigger(nullptr, tIDArg(3));
        e.Allow();
        e.Freeze();
        e.Trigger(nullptr, tIDArg(4));
        e.Freeze();
        e.Trigger(nullptr, tIDArg(5));
        e.Thaw();
        e.Trigger(nullptr, tIDArg(6));
        e.Thaw();
        e.Trigger(nullptr, tIDArg(7));
    });
    EXPECT_EQ(e.GetSuppressCount(), 1);
    // Suppress also freezes, so the main thread's single call explains this 1. The worker's
    // freezes add nothing to it.
    EXPECT_EQ(e.GetFreezeCount(), 1);
    e.Allow();
    // Allow thaws the event, but the worker's triggers wait in d and not in the event's own queue,
    // so nothing arrives yet.
    EXPECT_TRUE(aAll.empty());
    d.Replay();
    EXPECT_EQ(aAll, (std::vector<std::string>{"main:1", "main:4", "main:5", "main:6", "main:7"}));
    // Replayed while the dispatching thread suppresses: dropped as its own
    // triggers would be.
    aAll.clear();
    OnRecordingThread(d, [&] { e.Trigger(nullptr, tIDArg(8)); });
    {
        tcEventSuppressor quiet(&e);
        d.Replay();
    }
    EXPECT_TRUE(aAll.empty());
    e.RemoveHandler(&main);
}

TEST(EventDeferral, AFailedWorkersDiscardedRecordingReachesNoHandler)
{
    tcEvent e(L"Evt_Deferred");
    tcEventReemit r(L"Evt_DeferredReemit");
    std::vector<std::string> aAll;
    tsCalls main{"main", &aAll}, added{"added", &aAll};
    e.AddHandler(&main, tRecord);
    tcThreadDeferral d;
    OnRecordingThread(d, [&] {
        try
        {
            e.Suppress();
            e.Trigger(nullptr, tIDArg(1));
            e.Allow();
            e.Trigger(nullptr, tIDArg(2));
            r.Trigger(nullptr, tIDArg(3));
            e.AddHandler(&added, tRecord);
            // The exception has to be caught within the function, because one that leaves a
            // std::thread's function ends the program.
            throw std::runtime_error("damaged");
        }
        catch (const std::exception&)
        {
        }
    });
    d.Discard();
    d.Replay();
    EXPECT_TRUE(aAll.empty());
    EXPECT_EQ(e.GetNumHandlers(), 1u);
    // A recorded trigger does not count as fired, and after Discard it is not remembered for later
    // handlers.
    EXPECT_FALSE(r.HasFired());
    EXPECT_EQ(e.GetSuppressCount(), 0);
    e.RemoveHandler(&main);
}

TEST(EventDeferral, AReemittingEventsLateHandlerGetsItsFirstCallAtTheReplay)
{
    tcEventReemit r(L"Evt_DeferredReemit");
    std::vector<std::string> aAll;
    tsCalls late{"late", &aAll};
    r.Trigger(nullptr, tIDArg(1));
    tcThreadDeferral d;
    OnRecordingThread(d, [&] {
        r.AddHandler(&late, tRecord);
        r.Trigger(nullptr, tIDArg(2));
    });
    EXPECT_TRUE(aAll.empty());
    d.Replay();
    // The replayed AddHandler hands over the remembered trigger 1 first, then the recorded trigger
    // 2 follows.
    EXPECT_EQ(aAll, (std::vector<std::string>{"late:1", "late:2"}));
    r.RemoveHandler(&late);
}

TEST(EventDeferral, ANodeLeavingItsDocumentOnARecordingThreadRefusesTheReplay)
{
    tcThreadDeferral d;
    OnRecordingThread(d, [] { Evt_EntryChanged.Trigger(nullptr, nullptr); });
    EXPECT_FALSE(d.IsRefused());
    // Recording this event marks the whole deferral as refused, whereas the Evt_EntryChanged
    // before it did not. Discard clears the mark together with the recorded calls.
    OnRecordingThread(d, [] { Evt_NodeDeleteFromDoc.Trigger(nullptr, nullptr); });
    EXPECT_TRUE(d.IsRefused());
    d.Discard();
    EXPECT_FALSE(d.IsRefused());
}
