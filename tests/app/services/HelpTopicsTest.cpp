#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "scripting/vkInterfaces.h"
#include "services/vkHelpTopics.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Records every variant call it receives.
class tcMethodRecorder : public tcInterface
{
public:
    tcVariant ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs) override
    {
        m_asMethods.push_back(sMethod);
        m_aArgs = aArgs;
        return tcVariant(true);
    }
    std::vector<std::string> m_asMethods;
    std::vector<tcVariant> m_aArgs;
};

std::string Logged(const std::function<void()>& f)
{
    const std::string sPath = qtest::MakeTempDir("help") + "/wqTerm.log";
    vkLogInit(tFromUTF8(sPath).c_str());
    f();
    vkLogDone();
    return qtest::ReadFile(sPath);
}
}

TEST(HelpTopicsTest, HelpGoesToTheControllerOnlyWhileItIsRegistered)
{
    tcInterfaceRegistry::UnregisterNamedInterface("controller");
    const std::string sBefore = Logged([] { tShowHelpTopic(L"DlgTextInput"); });
    EXPECT_EQ(sBefore.find("DlgTextInput"), std::string::npos) << sBefore;

    tcMethodRecorder controller;
    tcInterfaceRegistry::RegisterNamedInterface("controller", &controller);
    tShowHelpTopic(L"Export options \u00e9");
    tcInterfaceRegistry::UnregisterNamedInterface("controller");
    tShowHelpTopic(L"after shut-down");

    ASSERT_EQ(controller.m_asMethods, std::vector<std::string>{"ShowHelp"});
    ASSERT_EQ(controller.m_aArgs.size(), 1u);
    EXPECT_EQ(controller.m_aArgs[0].GetKind(), tcVariant::KIND_TEXT);
    EXPECT_EQ(controller.m_aArgs[0].GetText(), L"Export options \u00e9");
}

TEST(HelpTopicsTest, ScriptLinesAreLoggedLiterally)
{
    const uint64_t nBreaks = tcDev::GetDebugBreakCount();
    const std::string s = Logged([] {
        tLuaLog(L"100% of %s and %d");
        tLuaBreakpoint(L"stop %n here");
    });
    EXPECT_NE(s.find("LUA: 100% of %s and %d"), std::string::npos) << s;
    EXPECT_NE(s.find("LuaBreakpoint: stop %n here"), std::string::npos) << s;
    EXPECT_EQ(tcDev::GetDebugBreakCount(), nBreaks + 1);
}
