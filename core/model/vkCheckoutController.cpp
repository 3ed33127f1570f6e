#include "model/vkCheckoutController.h"

namespace
{
// Constant-initialised, so that it is empty, never unset, before any start-up
// code fills it.
void (*g_pfnSharedSourceCheckout)(tcNode*) = nullptr;
}

void tSetSharedSourceCheckout(void (*pfnCheckout)(tcNode* pEntry)) { g_pfnSharedSourceCheckout = pfnCheckout; }

void tCheckoutFromSharedSource(tcNode* pEntry)
{
    if (g_pfnSharedSourceCheckout)
        g_pfnSharedSourceCheckout(pEntry);
}
