// Runs the real program on a display of its own with a fresh home folder,
// lets it exit by itself and reads its log and settings file.
#pragma once

#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace qe2e
{
struct tsRun
{
    int nExit = -1;
    std::string sHome;
    std::vector<std::string> aLines;
    std::string sSettings;
    // Standard output, then standard error.
    std::string sStdout;
    std::string sStderr;
};

// The toolkit's critical messages in a run's standard error, one a line:
// each is a fault of the program (a widget given a size or state it refuses),
// even when the window looks right.
inline std::vector<std::string> tGtkCriticals(const std::string& sStderr)
{
    std::vector<std::string> a;
    std::istringstream in(sStderr);
    std::string sLine;
    while (std::getline(in, sLine))
        if (sLine.find("Gtk-CRITICAL") != std::string::npos)
            a.push_back(sLine);
    return a;
}

// Fails the calling test for every such message of the run.
inline void tExpectNoGtkCriticals(const std::string& sStderr)
{
    for (const std::string& s : tGtkCriticals(sStderr))
        ADD_FAILURE() << "the run's standard error: " << s;
}

// The toolkit's warnings, one a line: a widget laid out smaller than it can
// be drawn in ("negative content width") warns even where the next layout
// mends it.
inline std::vector<std::string> tGtkWarnings(const std::string& sStderr)
{
    std::vector<std::string> a;
    std::istringstream in(sStderr);
    std::string sLine;
    while (std::getline(in, sLine))
        if (sLine.find("Gtk-WARNING") != std::string::npos)
            a.push_back(sLine);
    return a;
}

// sHome: a home folder made by the caller, or empty for a fresh one. sEnv:
// further environment settings ("NAME=value ..."), already quoted.
// bWindowManager: the display gets a window manager (openbox) before the
// program starts, as a user's desktop has; without one the toolkit shows
// windows at once and skips the waits a manager brings.
inline tsRun tRunAutoExit(const std::string& sExtraArgs, const std::string& sHomeIn = std::string(),
                          const std::string& sEnv = std::string(), bool bWindowManager = false)
{
    tsRun r;
    r.sHome = sHomeIn.empty() ? qtest::MakeTempDir("wqterm-e2e") : sHomeIn;
    const std::string sWithXvfb = std::string(QUARN_TEST_DATA_DIR) + "/../../scripts/with-xvfb";
    // The manager has taken the display once it names its check window on
    // the root window; it goes with the program.
    const std::string sWithManager =
        bWindowManager ? "bash -c 'openbox >/dev/null 2>&1 & wm=$!; for i in $(seq 400); do "
                         "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q \"window id\" && break; "
                         "sleep 0.05; done; \"$@\"; rc=$?; kill $wm; wait $wm 2>/dev/null; exit $rc' _ "
                       : "";
    const std::string sCmd = "env " + sEnv + " HOME='" + r.sHome + "' XDG_STATE_HOME='" + r.sHome + "/state' XDG_CONFIG_HOME='" +
                             r.sHome + "/config' XDG_DATA_HOME='" + r.sHome + "/data' bash '" + sWithXvfb + "' " +
                             sWithManager + "'" + std::string(QUARN_BIN_DIR) + "/wqTerm' --nouserinteraction --autoexit " + sExtraArgs +
                             " > '" + r.sHome + "/stdout.txt' 2> '" + r.sHome + "/stderr.txt'";
    const int nStatus = std::system(sCmd.c_str());
    r.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    std::istringstream in(qtest::ReadFile(r.sHome + "/state/wqTerm/wqTerm.log"));
    std::string sLine;
    while (std::getline(in, sLine))
        r.aLines.push_back(sLine.size() > 18 ? sLine.substr(18) : std::string());
    r.sSettings = qtest::ReadFile(r.sHome + "/config/wqTerm.conf");
    r.sStderr = qtest::ReadFile(r.sHome + "/stderr.txt");
    tExpectNoGtkCriticals(r.sStderr);
    r.sStdout = qtest::ReadFile(r.sHome + "/stdout.txt") + r.sStderr;
    return r;
}

// The index of the first line at or after nFrom that starts with sPrefix;
// -1 when there is none.
inline int tFind(const std::vector<std::string>& a, const std::string& sPrefix, int nFrom = 0)
{
    for (int i = nFrom; i < static_cast<int>(a.size()); ++i)
        if (a[i].compare(0, sPrefix.size(), sPrefix) == 0)
            return i;
    return -1;
}
}
