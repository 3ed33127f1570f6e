#include "services/vkFrameCommands.h"

#include "model/vkEvent.h"

// Defined together, in this order, so that construction follows it.
tcEvent Evt_SpecialTypesChanged(L"Evt_SpecialTypesChanged", true);
tcEvent Evt_DeleteDoc(L"Evt_DeleteDoc", true);
tcEvent Evt_CreateDoc(L"Evt_CreateDoc", true);
tcEvent Evt_DeleteIO(L"Evt_DeleteIO", true);
tcEvent Evt_OptionsLayoutChanged(L"Evt_OptionsLayoutChanged", true);
tcEvent Evt_PreviewOptionChanged(L"Evt_PreviewOptionChanged", true);

namespace
{
// Clears the frame's bindings when the program unloads.
struct tsClearCallMapAtExit
{
    ~tsClearCallMapAtExit() { g_InterfaceCallMap.clear(); }
};
}

tcInterfaceCallMap g_InterfaceCallMap;
std::vector<tcInterfaceCallMap*> g_apInterfaceCallMaps;
static tsClearCallMapAtExit s_ClearCallMapAtExit;

const wchar_t* const g_sUserGuidePath = L"/Documentation/Vantor\\ Suite\\ User\\ Guide.pdf";
