// Program events that the section windows listen to and the options dialog
// raises.
#include "section/vkSectionHandlers.h"

#include "model/vkEvent.h"

tcEvent Evt_OptionsFontsChanged(L"Evt_OptionsFontsChanged");
