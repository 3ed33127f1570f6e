// Cost of announcing a change: 10^7 triggers of an event with no handler,
// with one native handler, suppressed, and frozen (queued, then replayed at
// the thaw or dropped), against an empty loop and a plain call through a
// function pointer, all measured in this run.
#include "model/vkEvent.h"
#include "vkBenchTiming.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace
{
constexpr long kTriggers = 10000000;
constexpr long kBatch = 1000; // triggers per freeze, as a bulk operation would queue
constexpr int kRepeats = 5;   // best of at least

long g_nSink = 0;

void Handler(tcEvent*, void* pContext, void*, void* p2)
{
    *static_cast<long*>(pContext) += static_cast<long>(reinterpret_cast<intptr_t>(p2) & 1);
}

void* Arg(long i)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(i));
}

// The fastest of kRepeats runs or more, until their median holds still.
template <typename F>
double tBestMs(F&& fn)
{
    return qbench::tBestMs(kRepeats, fn);
}
}

int main()
{
    long nCount = 0;
    const double dEmpty = tBestMs([&] {
        for (long i = 0; i < kTriggers; ++i)
            asm volatile("" : : "r"(i) : "memory"); // keeps the loop
    });
    vkPROC_EVENTHANDLER volatile pfn = &Handler; // read each time: no inlining
    const double dPointer = tBestMs([&] {
        for (long i = 0; i < kTriggers; ++i)
            pfn(nullptr, &nCount, nullptr, Arg(i));
    });

    tcEvent evNone(L"Evt_BenchNoHandler");
    const double dNone = tBestMs([&] {
        for (long i = 0; i < kTriggers; ++i)
            evNone.Trigger(nullptr, Arg(i));
    });

    tcEvent evOne(L"Evt_BenchOneHandler");
    evOne.AddHandler(&nCount, &Handler);
    const double dOne = tBestMs([&] {
        for (long i = 0; i < kTriggers; ++i)
            evOne.Trigger(nullptr, Arg(i));
    });
    const double dSuppressed = tBestMs([&] {
        tcEventSuppressor suppress(&evOne);
        for (long i = 0; i < kTriggers; ++i)
            evOne.Trigger(nullptr, Arg(i));
    });
    const double dFrozen = tBestMs([&] {
        for (long b = 0; b < kTriggers; b += kBatch)
        {
            tcEventFreezer freeze(&evOne);
            for (long i = b; i < b + kBatch; ++i)
                evOne.Trigger(nullptr, Arg(i));
        }
    });
    const double dDiscarded = tBestMs([&] {
        for (long b = 0; b < kTriggers; b += kBatch)
        {
            tcEventFreezer freeze(&evOne);
            for (long i = b; i < b + kBatch; ++i)
                evOne.Trigger(nullptr, Arg(i));
            evOne.Discard();
        }
    });
    g_nSink += nCount;

    std::printf("%ld triggers each, best of %d\n", kTriggers, kRepeats);
    std::printf("empty loop (baseline)                 %8.2f ms  %6.2f ns each\n", dEmpty, dEmpty * 1e6 / kTriggers);
    std::printf("call through a function pointer       %8.2f ms  %6.2f ns each  (%.1fx empty loop)\n", dPointer,
                dPointer * 1e6 / kTriggers, dPointer / dEmpty);
    auto row = [&](const char* sWhat, double d) {
        std::printf("%-38s%8.2f ms  %6.2f ns each  (%.1fx empty loop, %.1fx function pointer)\n", sWhat, d,
                    d * 1e6 / kTriggers, d / dEmpty, d / dPointer);
    };
    row("Trigger, no handler", dNone);
    row("Trigger, one native handler", dOne);
    row("Trigger, suppressed", dSuppressed);
    row("Trigger, frozen, replayed at the thaw", dFrozen);
    row("Trigger, frozen, discarded", dDiscarded);
    std::printf("(frozen: %ld triggers per freeze; sink %ld)\n", kBatch, g_nSink & 1);
    return 0;
}
