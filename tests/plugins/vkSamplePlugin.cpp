// A tool plug-in as a plug-in author writes one: it registers its tool while
// the library loads and unregisters it while the library closes.
#include "foundation/vkGUID.h"
#include "foundation/vkLog.h"
#include "model/vkPlugins.h"

#ifndef SAMPLE_TOOL_NAME
#define SAMPLE_TOOL_NAME "Sample tool"
#endif

namespace
{
_tGUID tSampleId()
{
    return tStringToGUID(L"5A3C0E2B9D4F4A61B7E80C1D2F3A4B5C");
}

void tSampleTool()
{
    vkLog(L"SampleTool ran: %S", SAMPLE_TOOL_NAME);
}

__attribute__((constructor)) void tSampleLoaded()
{
    if (g_pPluginRegistry)
        g_pPluginRegistry->RegisterToolPlugin(tSampleId(), SAMPLE_TOOL_NAME, "Counts nothing", tSampleTool);
}

__attribute__((destructor)) void tSampleClosed()
{
    if (g_pPluginRegistry)
        g_pPluginRegistry->UnregisterPlugin(tSampleId());
}
}  // namespace
