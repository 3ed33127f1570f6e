// Counts every allocation of the program, for benchmarks that promise none
// per node. Include it in exactly one source file of a benchmark program:
// it replaces the global operator new.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace qbench
{
inline std::atomic<unsigned long long> g_uAllocations{0};
}

// The replacement pairs malloc with free; the compiler, seeing new inlined
// into its callers, cannot tell and warns at every delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n)
{
    qbench::g_uAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
