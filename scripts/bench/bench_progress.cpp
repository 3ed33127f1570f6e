// Cost of asking a progress reporter whether to update, which long loops do
// once per entry: 10^7 ShouldUpdate calls against 10^7 bare reads of the
// monotonic clock in the same run. Goal: at most 30 ns a call and within
// twice the clock read.
#include "foundation/vkProgressDialog.h"
#include "vkBenchTiming.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace
{
const long kCalls = 10000000;

template <class F> double Ns(F f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count();
}
} // namespace

int main()
{
    // Best of three or more, so that a busy machine distorts neither side
    // alone: rounds of both until the median of their ratio holds still.
    double dBest = 1e300, dBaseBest = 1e300;
    long nUpdates = 0;
    int64_t nSum = 0;
    qbench::tStableMedian(
        [&] {
            const double dBase = Ns([&] {
                for (long i = 0; i < kCalls; ++i)
                    nSum += std::chrono::steady_clock::now().time_since_epoch().count() & 1;
            });
            tcProgress progress;
            progress.Init(L"Benchmark", L"", 100, 0);
            nUpdates = 0;
            const double d = Ns([&] {
                for (long i = 0; i < kCalls; ++i)
                    if (progress.ShouldUpdate())
                        ++nUpdates;
            });
            if (d < dBest)
                dBest = d;
            if (dBase < dBaseBest)
                dBaseBest = dBase;
            return dBase > 0 ? d / dBase : 0.0;
        },
        3, 9);
    const double dPerCall = dBest / kCalls, dBasePerCall = dBaseBest / kCalls;
    std::printf("%-46s %8.2f ns/call   baseline %-28s %8.2f ns/call   ratio %5.2f\n", "ShouldUpdate x 10^7", dPerCall,
                "steady_clock::now x 10^7", dBasePerCall, dBasePerCall > 0 ? dPerCall / dBasePerCall : 0.0);
    std::printf("(updates granted in the last round: %ld; checksum %lld)\n", nUpdates, static_cast<long long>(nSum));
    return 0;
}
