// The main toolbar's index-by state, which the section windows follow; the
// toolbar raises the event. Kept here only until the toolbar's own unit
// defines them.
#include "commands/vkSectionHandlers.h"

#include "model/vkEvent.h"

#include <string>

tcEvent Evt_IndexBy(L"Evt_IndexBy");
std::wstring g_sIndexByLanguage;
