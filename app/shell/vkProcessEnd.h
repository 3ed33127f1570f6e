// What the end of a run may leave to the end of the process: memory that
// would only be handed back piece by piece, after everything that writes
// (settings, logs, the document when asked) has run.
#pragma once

// The address sanitizer's leak check cannot tell memory left on purpose
// from memory lost: under it everything is freed as always, so that the
// check still means something.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeaveMemoryToProcessEnd = false;
#else
constexpr bool kLeaveMemoryToProcessEnd = true;
#endif
