#include "commands/vkController.h"
#include "commands/vkInterfaceController.h"

#include "foundation/vkPaths.h"
#include "foundation/vkProperties.h"
#include "options/vkAppProperties.h"
#include "../../core/model/DocTestSupport.h"
#include "io/vkIO.h"
#include "model/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"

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

namespace
{
class tcLockingIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return wxString(); }
    bool CanModifyDTDWithoutLocking() override { return false; }
};
}

TEST(InterfaceController, AttributeFlagsOnlyOnLiveDefinitionsWithRights)
{
    CController c;
    tcInterface* p = tcInterfaceRegistry::FindNamedInterface("controller");
    qdoc::tcTestDoc t;
    tApp()->AppSetDoc(&t.doc);
    tcAttribute* pAttr = t.doc.GetDTD()->GetElementByID(4)->GetAttribute(0);
    ASSERT_NE(pAttr, nullptr);
    auto Toggle = [&](void* pAddr, int32_t nBits, std::vector<tcVariant> aMore = {}) {
        std::vector<tcVariant> a{tcVariant(pAddr), tcVariant(nBits)};
        a.insert(a.end(), aMore.begin(), aMore.end());
        return p->ICallMethodNew("AttributeToggleFlag", a).GetBool();
    };

    pAttr->SetFlags(0x1);
    EXPECT_TRUE(Toggle(pAttr, 0x3));
    EXPECT_EQ(pAttr->GetFlags(), 0x0u);
    pAttr->SetFlags(0x4);
    EXPECT_TRUE(Toggle(pAttr, 0x3));
    EXPECT_EQ(pAttr->GetFlags(), 0x7u);
    EXPECT_TRUE(p->ICallMethodNew("AttributeSetFlags", {tcVariant(static_cast<void*>(pAttr))}).GetBool());
    EXPECT_EQ(pAttr->GetFlags(), 0x0u);

    // Addresses that are no attribute definition of an open document.
    int nNotAnAttribute = 0;
    tcDocument closed;
    std::string sOut = tCapture([&] {
        EXPECT_TRUE(Toggle(&nNotAnAttribute, 0x1));
        EXPECT_TRUE(Toggle(pAttr, 0x1, {tcVariant(static_cast<void*>(&closed))}));
    });
    EXPECT_EQ(nNotAnAttribute, 0);
    EXPECT_EQ(pAttr->GetFlags(), 0x0u);
    EXPECT_NE(sOut.find("no such attribute definition"), std::string::npos) << sOut;
    EXPECT_NE(sOut.find("not open"), std::string::npos) << sOut;

    // A data source that locks the DTD refuses.
    tcLockingIO io;
    tApp()->AppSetIO(&io);
    sOut = tCapture([&] { EXPECT_TRUE(Toggle(pAttr, 0x1)); });
    tApp()->AppSetIO(nullptr);
    EXPECT_EQ(pAttr->GetFlags(), 0x0u);
    EXPECT_NE(sOut.find("locks the DTD"), std::string::npos) << sOut;

    EXPECT_FALSE(p->ICallMethodNew("OptionsSetFontSizeX", {}).GetBool());
    tApp()->AppSetDoc(nullptr);
}
