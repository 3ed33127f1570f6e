#include "shell/vkCommandLine.h"

#include "selftest/vkStressTestBuild.h"

namespace
{
enum tePending
{
    PENDING_NONE,
    PENDING_LUASCRIPT,
    PENDING_TOOL,
    PENDING_STRESSTESTCONFIG,
    PENDING_STRESSTESTSTART,
    PENDING_STRESSTESTENABLE,
    PENDING_SERVERSETTING
};
}

bool tIsStressTestBuild() { return tStressTestBuildOption(); }

tsCommandLine tParseCommandLine(const std::vector<wxString>& aArgs, bool bStressTestBuild)
{
    tsCommandLine cmd;
    bool bHaveDocument = false;
    tePending ePending = PENDING_NONE;
    for (size_t i = 1; i < aArgs.size(); ++i)
    {
        const wxString& sArg = aArgs[i];
        if (ePending != PENDING_NONE)
        {
            switch (ePending)
            {
            case PENDING_LUASCRIPT:
                cmd.aLuaScripts.push_back(sArg);
                break;
            case PENDING_TOOL:
                cmd.aTools.push_back(sArg);
                break;
            case PENDING_STRESSTESTCONFIG:
                cmd.sStressTestConfig = sArg;
                break;
            case PENDING_STRESSTESTSTART:
                if (bStressTestBuild)
                    cmd.bStressTestStart = true;
                break;
            case PENDING_STRESSTESTENABLE:
                if (bStressTestBuild)
                    cmd.bStressTestEnable = true;
                break;
            case PENDING_SERVERSETTING:
                cmd.aServerSettings.push_back(sArg);
                break;
            case PENDING_NONE:
                break;
            }
            ePending = PENDING_NONE;
            continue;
        }
        if (sArg == L"--runluascript")
            ePending = PENDING_LUASCRIPT;
        else if (sArg == L"--tool")
            ePending = PENDING_TOOL;
        else if (sArg == L"--stresstestconfig")
            ePending = PENDING_STRESSTESTCONFIG;
        else if (sArg == L"--stressteststart")
            ePending = PENDING_STRESSTESTSTART;
        else if (sArg == L"--stresstestenable")
            ePending = PENDING_STRESSTESTENABLE;
        else if (sArg == L"--serversetting")
            ePending = PENDING_SERVERSETTING;
        else if (sArg == L"--nopython")
        {
        }
        else if (sArg == L"--lowpower")
            cmd.mapSwitches["lowpower"] = "true";
        else if (sArg == L"--serverstart")
            cmd.bServerStart = true;
        else if (sArg == L"--nouserinteraction")
            cmd.bNoUserInteraction = true;
        else if (sArg == L"--autoexit")
            cmd.bAutoExit = true;
        else if (!bHaveDocument)
        {
            cmd.sDocument = sArg;
            bHaveDocument = true;
        }
    }
    return cmd;
}
