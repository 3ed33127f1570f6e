#include "services/vkHelpTopics.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "scripting/vkInterfaces.h"

void tShowHelpTopic(const std::wstring& sTopic)
{
    tcInterface* pController = tcInterfaceRegistry::FindNamedInterface("controller");
    if (!pController)
        return;
    pController->ICallMethodNew1("ShowHelp", tcVariant(sTopic));
}

void tLuaLog(const std::wstring& sText)
{
    // The text is an argument, never the format: a "%" in it stays as is.
    vkLog(L"LUA: %s", sText.c_str());
}

void tLuaBreakpoint(const std::wstring& sText)
{
    vkLog(L"LuaBreakpoint: %s", sText.c_str());
    tcDev::DebugBreak();
}
