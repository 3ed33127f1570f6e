// Calls from the program's shared helpers into the stress-test system above
// them all; the frame and its section windows are reached through their
// faces.
#pragma once

#include <functional>
#include <string>

// The stress-test system tells the program through these; until it fills
// them no stress test runs, and starting one logs that there is none. Set
// once at start-up, on the main thread.
struct tsStressTestHooks
{
    std::function<bool()> fRunning;
    std::function<void()> fStart;
    std::function<void()> fStop;
    std::function<bool()> fEnabled;
    std::function<int()> fRunCount;
    // Adds to the stress tests' pause counter (a tick does nothing while it
    // is above 0).
    std::function<void(int nDelta)> fPause;
    // The log-on of the stress-test configuration (user name, password).
    std::function<void(std::wstring& sUser, std::wstring& sPassword)> fLogon;
    // Queues a programmed action; false for an unknown action name.
    std::function<bool(unsigned int nAtMs, const std::wstring& sAction, const std::wstring& sArgument)> fAddAction;
};

// tsServiceHooks is the one table of those calls.
struct tsServiceHooks
{
    // The stress-test system.
    tsStressTestHooks StressTests;
};

// The table; every member is empty until its window family fills it.
tsServiceHooks& tServiceHooks();
