// The standard library's regular expressions. With optimisation and the
// sanitizers GCC 12 warns that libstdc++'s own automaton code may read a
// moved std::function uninitialised, a false alarm inside those headers:
// the warning is silenced for them alone, never for the code that uses them.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
