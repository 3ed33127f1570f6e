/*
 * Holds the single definition of the stack that the header declares.
 */
#include "tree/vkStressTestStack.h"

std::vector<tcStressTest*> g_StackModalSubStressTests;
