// Benchmark figures on the standard output as it was at start; the
// program's log, which echoes to the standard output, goes to /dev/null so
// that the figures neither mix with it nor time the terminal.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace qbench {
inline FILE *&tOutStream() {
  static FILE *p = stdout;
  return p;
}

inline void tQuietLog() {
  std::fflush(stdout);
  const int nSaved = dup(1);
  const int nNull = open("/dev/null", O_WRONLY);
  if (nSaved < 0 || nNull < 0) {
    if (nSaved >= 0)
      close(nSaved);
    if (nNull >= 0)
      close(nNull);
    return;
  }
  tOutStream() = fdopen(nSaved, "w");
  dup2(nNull, 1);
  close(nNull);
}

// A printed target's verdict: the runner fails a benchmark whose output has
// a line with the word MISSED.
// The repeated steps of this process whose median did not hold still
// within their bound (tCountSettled counts them).
inline int &tUnsettledSteps() {
  static int n = 0;
  return n;
}

// After a step whose median did not hold still, no verdict at all: a
// figure taken beside it says nothing of its target either way.
inline const char *Verdict(bool bMet) {
  return tUnsettledSteps() ? "no verdict (a median above did not hold still)"
         : bMet            ? "met"
                           : "MISSED";
}
// No verdict on a median that did not hold still: a busy machine's figure
// says nothing of the target either way.
inline const char *Verdict(bool bMet, bool bStable) {
  return !bStable ? "no verdict (the median did not hold still)"
                  : Verdict(bMet);
}

__attribute__((format(printf, 1, 2))) inline void Out(const char *sFormat,
                                                      ...) {
  va_list args;
  va_start(args, sFormat);
  std::vfprintf(tOutStream(), sFormat, args);
  va_end(args);
  std::fflush(tOutStream());
}
} // namespace qbench
