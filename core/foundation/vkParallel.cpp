#include "foundation/vkParallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

unsigned tParallelThreads(unsigned nMax)
{
    // The cores this process may run on: a program pinned to a few should
    // not start a thread for every core of the machine.
    unsigned nCores = std::thread::hardware_concurrency();
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
        nCores = static_cast<unsigned>(CPU_COUNT(&cpus));
    return std::max(1u, std::min(nCores, nMax));
}

void tForEachChunk(size_t nChunks, unsigned nThreads, const std::function<void(size_t)>& fnChunk)
{
    std::atomic<size_t> nNext{0};
    auto run = [&] {
        for (size_t c = nNext.fetch_add(1); c < nChunks; c = nNext.fetch_add(1))
            fnChunk(c);
    };
    std::vector<std::thread> aThreads;
    const size_t nMore = std::min<size_t>(nThreads > 0 ? nThreads - 1 : 0, nChunks > 0 ? nChunks - 1 : 0);
    aThreads.reserve(nMore);
    for (size_t k = 0; k < nMore; ++k)
    {
        try
        {
            aThreads.emplace_back(run);
        }
        catch (const std::system_error&)
        {
            break; // fewer helpers; this thread does what is left
        }
    }
    run();
    for (std::thread& t : aThreads)
        t.join();
}
