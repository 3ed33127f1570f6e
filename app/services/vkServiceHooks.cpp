#include "services/vkServiceHooks.h"

tsServiceHooks& tServiceHooks()
{
    // Never destroyed: fault reports at exit still ask the stress-test
    // members.
    static tsServiceHooks* p = new tsServiceHooks;
    return *p;
}
