#include "services/vkAppEvents.h"

#include "model/vkEvent.h"

// Defined together, so that their construction order is this one.
tcEvent Evt_ChangeIndexBy(L"Evt_ChangeIndexBy");
tcEvent Evt_OptionsFontsChanged(L"Evt_OptionsFontsChanged");
