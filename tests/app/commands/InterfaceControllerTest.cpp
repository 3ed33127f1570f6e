#include "commands/vkController.h"
#include "commands/vkInterfaceController.h"

#include "foundation/vkPaths.h"
#include "foundation/vkProperties.h"
#include "options/vkAppProperties.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>
#include <string>

namespace
{
std::string tCapture(const std::function<void()>& f)
{
    ::testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}
}

TEST(InterfaceController, SwitchesAndSettings)
{
    CController c;
    tcInterface* p = tcInterfaceRegistry::FindNamedInterface("controller");
    ASSERT_NE(p, nullptr);

    const int nDepth = tsSuperuserSettings::m_nEditEventsSuspended;
    ASSERT_EQ(nDepth, 0);
    EXPECT_TRUE(p->ICallMethod0("SuspendEditEvents"));
    EXPECT_EQ(tsSuperuserSettings::m_nEditEventsSuspended, 1);
    EXPECT_TRUE(p->ICallMethod0("SuspendEditEvents"));
    EXPECT_EQ(tsSuperuserSettings::m_nEditEventsSuspended, 0);

    const bool bDebug = g_bShowDebugInfo;
    EXPECT_TRUE(p->ICallMethod0("ToggleDebugInfo"));
    EXPECT_NE(g_bShowDebugInfo, bDebug);
    EXPECT_TRUE(p->ICallMethod0("ToggleDebugInfo"));
    EXPECT_EQ(g_bShowDebugInfo, bDebug);

    tcProperties* pOptions = tGetAppProperties();
    ASSERT_EQ(pOptions->FindPropertyIndex(L"/CmdTest", L"Flag"), -1);
    EXPECT_TRUE(p->ICallMethod("ToggleUserSetting", {L"/CmdTest", L"Flag"}));
    EXPECT_GE(pOptions->FindPropertyIndex(L"/CmdTest", L"Flag"), 0);
    EXPECT_TRUE(pOptions->GetBool(L"/CmdTest", L"Flag", false));
    EXPECT_TRUE(p->ICallMethod("ToggleUserSetting", {L"/CmdTest", L"Flag"}));
    EXPECT_FALSE(pOptions->GetBool(L"/CmdTest", L"Flag", true));

    pOptions->AddProperty(tTYPE_INTEGER, L"/CmdTest", L"Count", L"3");
    EXPECT_TRUE(p->ICallMethod("ChangeUserSettingInt", {L"/CmdTest", L"Count", L"12"}));
    EXPECT_EQ(pOptions->GetInt(L"/CmdTest", L"Count", 0), 12u);
    EXPECT_TRUE(p->ICallMethod("ChangeUserSettingInt", {L"/CmdTest", L"Undeclared", L"5"}));
    EXPECT_EQ(pOptions->FindPropertyIndex(L"/CmdTest", L"Undeclared"), -1);
}

TEST(InterfaceController, MissingArgumentsLogAndDoNothing)
{
    CController c;
    tcInterface* p = tcInterfaceRegistry::FindNamedInterface("controller");
    tcProperties* pOptions = tGetAppProperties();
    struct
    {
        const char* sMethod;
        std::vector<std::wstring> aArgs;
    } cases[] = {
        {"ToggleUserSetting", {L"/CmdTest2"}},
        {"ChangeUserSettingInt", {L"/CmdTest2", L"Count"}},
        {"ShowHelp", {}},
        {"PostUICommand", {}},
    };
    for (auto& k : cases)
    {
        bool bResult = false;
        const std::string sOut = tCapture([&] { bResult = p->ICallMethod(k.sMethod, k.aArgs); });
        EXPECT_TRUE(bResult) << k.sMethod;
        EXPECT_NE(sOut.find("nothing done"), std::string::npos) << k.sMethod << ": " << sOut;
    }
    EXPECT_EQ(pOptions->FindPropertyIndex(L"/CmdTest2", L"Count"), -1);
}

TEST(InterfaceController, UnknownMethodIsFalseInBothForms)
{
    CController c;
    tcInterface* p = tcInterfaceRegistry::FindNamedInterface("controller");
    EXPECT_FALSE(p->ICallMethod0("NoSuchMethod"));
    EXPECT_FALSE(p->ICallMethodNew0("NoSuchMethod").GetBool());
    EXPECT_FALSE(p->ICallMethod0("suspendeditevents"));
    EXPECT_TRUE(p->ICallMethod("FilterParserMatches", {}));
}
