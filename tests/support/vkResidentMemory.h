// The peak resident memory of the test's own process, for tests that bound
// what a flood of requests makes a listener hold.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace qtest
{
// Starts a new peak from the memory the process holds now.
inline void ResetPeakResidentBytes() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The peak since the last reset, in bytes.
inline uint64_t PeakResidentBytes()
{
    std::ifstream f("/proc/self/status");
    std::string sLine;
    while (std::getline(f, sLine))
        if (sLine.compare(0, 6, "VmHWM:") == 0)
            return std::stoull(sLine.substr(6)) * 1024;
    return 0;
}
}
