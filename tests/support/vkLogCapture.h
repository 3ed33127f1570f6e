// Log capture for the tests: what the log echoes to standard output.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <sstream>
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

// The lines of a log file's text that do not start with their own date and
// time prefix, or that hold another line's prefix further on (a write that
// neither ended its line nor marked it continued).
inline std::vector<std::string> tLogLinesWithoutTheirPrefix(const std::string& sLog)
{
    static const std::regex rePrefix("[0-9]{8} [0-9]{2}:[0-9]{2}:[0-9]{2}\\|");
    std::vector<std::string> a;
    std::istringstream in(sLog);
    std::string sLine;
    while (std::getline(in, sLine))
    {
        std::smatch m;
        const bool bStarts = std::regex_search(sLine, m, rePrefix) && m.position(0) == 0;
        const std::string sRest = bStarts ? sLine.substr(static_cast<size_t>(m.length(0))) : sLine;
        if (!bStarts || std::regex_search(sRest, rePrefix))
            a.push_back(sLine);
    }
    return a;
}
