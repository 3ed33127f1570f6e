// Program events and state that the section windows listen to and that the
// main toolbar and the options dialog raise.
#include "commands/vkSectionHandlers.h"

#include "model/vkEvent.h"

#include <string>

tcEvent Evt_IndexBy(L"Evt_IndexBy");
tcEvent Evt_OptionsFontsChanged(L"Evt_OptionsFontsChanged");
std::wstring g_sIndexByLanguage;
