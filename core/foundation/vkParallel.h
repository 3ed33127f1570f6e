// Work shared out over a few threads for walks that only read: the calling
// thread works too, and a thread that cannot be started is simply left out.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// The cores this process may run on, at least 1 and at most nMax. It asks
// the system: callers keep the answer.
unsigned tParallelThreads(unsigned nMax);

// Calls fnChunk(c) once for every c below nChunks, on the calling thread and
// up to nThreads - 1 others, and returns when every call has returned. A
// thread that finishes early takes the next chunk.
void tForEachChunk(size_t nChunks, unsigned nThreads, const std::function<void(size_t)>& fnChunk);

// Appends the parts to aOut in their order, with one allocation.
template <class T> void tAppendParts(std::vector<T>& aOut, const std::vector<std::vector<T>>& aParts)
{
    size_t nTotal = aOut.size();
    for (const auto& a : aParts)
        nTotal += a.size();
    aOut.reserve(nTotal);
    for (const auto& a : aParts)
        aOut.insert(aOut.end(), a.begin(), a.end());
}
