// The testers of open modal dialogs during a stress test, and whether one
// runs. The self-tests own both; until they run, the stack stays empty and
// no stress test runs.
#pragma once

#include <vector>

class tcStressTest;

// The tester of the innermost open modal dialog is on top; not owned.
extern std::vector<tcStressTest*> g_StackModalSubStressTests;
// True while the stress tests run.
bool tStressTestsRunning();
