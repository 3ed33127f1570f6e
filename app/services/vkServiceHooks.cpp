#include "services/vkServiceHooks.h"

tsServiceHooks& tServiceHooks()
{
    static tsServiceHooks hooks;
    return hooks;
}
