// Log capture for the tests: what the log echoes to standard output.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Standard output while the function runs.
inline std::string tCaptureLog(const std::function<void()>& f)
{
    ::testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

// The visible warnings in captured output, in order.
inline std::vector<std::string> tVisibleWarnings(const std::string& sOut)
{
    std::vector<std::string> a;
    const std::string sKey = "Visible warning: ";
    for (size_t p = sOut.find(sKey); p != std::string::npos; p = sOut.find(sKey, p + 1))
        a.push_back(sOut.substr(p + sKey.size(), sOut.find('\n', p) - p - sKey.size()));
    return a;
}
