// A stop-watch clock for the export progress tests: each reading is 100 ms
// after the one before, so what a progress dialog shows never depends on
// how fast the machine is.
#pragma once

#include <cstdint>

namespace qtest
{
inline int64_t g_nTickingNow = 0;
inline int64_t tTickingClock() { return g_nTickingNow += 100; }
}
