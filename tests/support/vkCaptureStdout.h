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

// What the code wrote to standard error: the toolkit's complaints go there.
inline std::string tCaptureStderr(const std::function<void()>& f)
{
    ::testing::internal::CaptureStderr();
    f();
    std::fflush(stderr);
    return ::testing::internal::GetCapturedStderr();
}

// The first line of the text that is a toolkit critical message or warning.
inline std::string tFirstToolkitComplaint(const std::string& sText)
{
    size_t nFrom = 0;
    while (nFrom < sText.size())
    {
        size_t nEnd = sText.find('\n', nFrom);
        if (nEnd == std::string::npos)
            nEnd = sText.size();
        const std::string sLine = sText.substr(nFrom, nEnd - nFrom);
        if (sLine.find("Gtk-CRITICAL") != std::string::npos || sLine.find("Gtk-WARNING") != std::string::npos)
            return sLine;
        nFrom = nEnd + 1;
    }
    return std::string();
}
}
