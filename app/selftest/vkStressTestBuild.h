// Whether the program was built with the stress-test option; the one unit
// compiled with the option's definition answers it.
#pragma once

bool tStressTestBuildOption();
