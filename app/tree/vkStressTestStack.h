// The testers of open modal dialogs during a stress test. The self-tests
// own the stack; until they run, it stays empty.
#pragma once

#include "services/vkAssertReports.h"

#include <vector>

class tcStressTest;

// The tester of the innermost open modal dialog is on top; not owned.
extern std::vector<tcStressTest*> g_StackModalSubStressTests;
