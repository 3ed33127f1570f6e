// Shared pieces of the HTTP client and AI tests: the environment key put
// aside, the transfer limits restored, and the captured log text.
#pragma once

#include "scripting/vkOpenAI.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace qai
{
// Takes OPENAI_API_KEY out of the environment (or sets it) for a scope.
class tcEnvKeyScope
{
public:
    explicit tcEnvKeyScope(const char* sValue = nullptr)
    {
        if (const char* s = std::getenv("OPENAI_API_KEY"))
        {
            m_bHad = true;
            m_sOld = s;
        }
        if (sValue)
            setenv("OPENAI_API_KEY", sValue, 1);
        else
            unsetenv("OPENAI_API_KEY");
    }
    ~tcEnvKeyScope()
    {
        if (m_bHad)
            setenv("OPENAI_API_KEY", m_sOld.c_str(), 1);
        else
            unsetenv("OPENAI_API_KEY");
    }

private:
    bool m_bHad = false;
    std::string m_sOld;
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
