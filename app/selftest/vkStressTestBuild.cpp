/*
 * Tells at run time whether QUARN_STRESS_TESTS was non-zero here.
 */
#include "selftest/vkStressTestBuild.h"

bool tStressTestBuildOption()
{
#if defined(QUARN_STRESS_TESTS) && QUARN_STRESS_TESTS
    return true;
#else
    return false;
#endif
}
