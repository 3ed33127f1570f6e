#include "services/vkKeptCheckouts.h"

namespace
{
tfCheckoutStillHeld g_fCheckoutStillHeld = nullptr;
}

void tSetCheckoutStillHeld(tfCheckoutStillHeld f) { g_fCheckoutStillHeld = f; }

bool tCheckoutStillHeld(const tcDocument* pDoc, unsigned nEntryID)
{
    return g_fCheckoutStillHeld && pDoc && g_fCheckoutStillHeld(pDoc, nEntryID);
}
