// Shared pieces of the HTTP client and AI tests: the environment key put
// aside, the transfer limits restored, and the captured log text.
#pragma once

#include "net/vkOpenAI.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace qai
{
// Sets or removes OPENAI_API_KEY for the scope.
struct tcEnvKeyScope : qtest::tcEnvGuard
{
    explicit tcEnvKeyScope(const char* sValue = nullptr) : qtest::tcEnvGuard("OPENAI_API_KEY", sValue) {}
};

// Restores the process-wide limits and endpoints after a test changed them.
class tcClientSettingsScope
{
public:
    tcClientSettingsScope() : m_Limits(tHTTPClientLimits()), m_Endpoints(tOpenAIEndpoints()) {}
    ~tcClientSettingsScope()
    {
        tHTTPClientLimits() = m_Limits;
        tOpenAIEndpoints() = m_Endpoints;
    }

private:
    tsHTTPClientLimits m_Limits;
    tsOpenAIEndpoints m_Endpoints;
};

// Runs f and gives what it wrote to standard output (the log echoes there).
inline std::string CaptureLog(const std::function<void()>& f)
{
    ::testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

inline std::string CaptureStderr(const std::function<void()>& f)
{
    ::testing::internal::CaptureStderr();
    f();
    std::fflush(stderr);
    return ::testing::internal::GetCapturedStderr();
}

inline size_t CountOf(const std::string& sText, const std::string& sPart)
{
    size_t n = 0;
    for (size_t p = sText.find(sPart); p != std::string::npos; p = sText.find(sPart, p + 1))
        ++n;
    return n;
}
}
