// What a piece of code prints, for tests of code that reports on standard
// output (the log echoes there, and commands print their results).
#pragma once

#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/toplevel.h>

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

// What the window leaves on standard error while it is shown, while fShown
// runs on it (paging through its tabs, say), and while the user makes it
// half its size and then larger; it is hidden again at the end.
inline std::string tStderrShownAndResized(wxTopLevelWindow& window, const std::function<void()>& fShown)
{
    const wxSize size = window.GetSize();
    return tCaptureStderr([&] {
        window.Show();
        PumpEvents(300);
        fShown();
        for (const wxSize& user : {wxSize(size.x / 2, size.y / 2), wxSize(size.x + 200, size.y + 150)})
        {
            window.SetSize(user);
            PumpEvents(150);
        }
        window.Hide();
        PumpEvents(50);
    });
}
}
