// A save gives back the check-outs it holds, except those another party
// still needs: the serving program's rows of entries that one of its
// clients holds. The server names that test; GUI thread.
#pragma once

class tcDocument;

using tfCheckoutStillHeld = bool (*)(const tcDocument* pDoc, unsigned nEntryID);
void tSetCheckoutStillHeld(tfCheckoutStillHeld f);
// Whether a save of pDoc keeps its own check-out of the entry held.
bool tCheckoutStillHeld(const tcDocument* pDoc, unsigned nEntryID);
