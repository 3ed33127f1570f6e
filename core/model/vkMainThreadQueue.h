// The queue of calls that other threads hand to the GUI thread: server
// request threads and background jobs queue what must touch windows, and the
// program's idle handler runs it.
#pragma once

#include <cstddef>
#include <functional>

// Appends a call; any thread. Wakes the GUI thread's idle processing so that
// the call runs soon without the idle loop spinning.
void tQueueMainThreadCall(std::function<void()> fCall);
// GUI thread: runs the calls queued before this call, in queue order, and
// answers whether calls remain (queued meanwhile, also by those it ran).
bool tRunMainThreadCalls();
// Calls waiting; any thread.
size_t tNumMainThreadCalls();
// Drops every waiting call without running it (shut-down, tests).
void tClearMainThreadCalls();
