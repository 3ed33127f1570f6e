// What a piece of code prints, for tests of code that reports on standard
// output (the log echoes there, and commands print their results).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace qtest
{
inline std::string tCaptureStdout(const std::function<void()>& f)
{
    ::testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}
}
