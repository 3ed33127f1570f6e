// Shared pieces of the online publishing tests: one private MariaDB server
// for the whole test program, started on first use, and file helpers.
#pragma once

#include "vkMariaDBServer.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qtest
{
// The server, or null with the reason in sWhy (missing package or a failed
// start).
inline tcMariaDBServer* SharedMariaDB(std::string& sWhy)
{
    static std::unique_ptr<tcMariaDBServer> s_pServer;
    static std::string s_sWhy;
    static bool s_bTried = false;
    if (!s_bTried)
    {
        s_bTried = true;
        s_sWhy = tcMariaDBServer::MissingReason();
        if (s_sWhy.empty())
        {
            s_pServer = std::make_unique<tcMariaDBServer>();
            if (!s_pServer->Start())
            {
                s_sWhy = "MariaDB did not start: " + s_pServer->Error();
                s_pServer.reset();
            }
        }
    }
    sWhy = s_sWhy;
    return s_pServer.get();
}

inline std::vector<std::string> ListFiles(const std::string& sFolder)
{
    std::vector<std::string> a;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(sFolder, ec))
        a.push_back(e.path().filename().string());
    std::sort(a.begin(), a.end());
    return a;
}

inline std::string Narrow(const std::wstring& s)
{
    return std::string(s.begin(), s.end());
}
}

// Skips the test with the reason when no server is there; the server
// package is part of the setup, so on a set-up machine this runs.
#define QUARN_NEED_MARIADB(pServer)                                                                                    \
    std::string sWhyNoServer;                                                                                          \
    qtest::tcMariaDBServer* pServer = qtest::SharedMariaDB(sWhyNoServer);                                              \
    if (!pServer)                                                                                                      \
        GTEST_SKIP() << sWhyNoServer;
