/*
 * Defines the probe's shared globals and a method that decodes sixty texts before reading its
 * argument.
 */
#include "vkApiProbe.h"

#include "foundation/vkEncoding.h"

int tcApiProbe::s_nLive = 0;
tcApiProbe* g_pProbe = nullptr;
tcEvent g_ProbeEvent(L"g_ProbeEvent");

std::wstring tcApiProbe::KeepAcross(const wchar_t* s)
{
    for (int i = 0; i < 60; ++i)
        vkFromUTF8LUA("other text");
    return s;
}
