// A settings file, HTTP access on the direct connection only, and the
// program log in a file of the test's own, for the background web jobs.
#pragma once

#include "vkSettingsFixture.h"

#include "foundation/vkLog.h"
#include "services/vkHTTPAccess.h"
#include "vkLoopbackPeer.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <string>

class tcWebJobsTest : public tcSettingsFileTest
{
protected:
    void SetUp() override
    {
        tcSettingsFileTest::SetUp();
        OpenSettings();
        ASSERT_TRUE(tCURLInit());
        tSetNetConnections({tsNetConnection{}});
        m_sLog = m_sDir + "/test.log";
        vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
        m_bLogOpen = true;
    }
    void TearDown() override
    {
        if (m_bLogOpen)
            vkLogDone();
        tcSettingsFileTest::TearDown();
    }
    // The log so far; closes it.
    std::string Log()
    {
        if (m_bLogOpen)
            vkLogDone();
        m_bLogOpen = false;
        return qtest::ReadFile(m_sLog);
    }
    static size_t Count(const std::string& s, const std::string& sWhat)
    {
        size_t n = 0;
        for (size_t i = s.find(sWhat); i != std::string::npos; i = s.find(sWhat, i + 1))
            ++n;
        return n;
    }

    std::string m_sLog;
    bool m_bLogOpen = false;
};
