/*
 * Binds command IDs to methods on an interface and checks which call comes out when an ID is run.
 * The fixture swaps the shared list g_apInterfaceCallMaps, so that a map owned by the test is
 * searched before g_InterfaceCallMap, and puts the old list back afterwards. Recorders take the
 * place of real interfaces and keep each string call as one joined text that the tests compare
 * whole. The last test needs no fixture: it checks the records tGenerateCommandsNode appends for a
 * node, with a NodeCommand interface registered and without one.
 */
#include "commands/vkCommandBindings.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkPaths.h"
#include "model/vkNode.h"
#include "services/vkFrameCommands.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
class tcCallRecorder : public tcInterface
{
public:
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override
    {
        std::string s = sMethod;
        // Each wide character is cut down to a char here, so the arguments used in these tests
        // must stay plain ASCII.
        for (const auto& a : asArgs)
            s += "|" + std::string(a.begin(), a.end());
        m_aCalls.push_back(s);
        return true;
    }
    std::vector<std::string> m_aCalls;
};

// Puts a map of the test's own in front of the global one, and restores.
class CommandBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_aOldMaps = g_apInterfaceCallMaps;
        // The order is the search order: an ID bound in both maps must run from m_First.
        g_apInterfaceCallMaps = {&m_First, &g_InterfaceCallMap};
        g_InterfaceCallMap.clear();
    }
    void TearDown() override
    {
        // Bindings hold pointers to recorders that are locals of the test body, so they must not
        // outlive the test.
        g_InterfaceCallMap.clear();
        g_apInterfaceCallMaps = m_aOldMaps;
    }
    std::vector<tcInterfaceCallMap*> m_aOldMaps;
    tcInterfaceCallMap m_First;
};
}

TEST_F(CommandBindings, SecondBindingOverwritesAndRemoveForgets)
{
    tcCallRecorder a, b;
    tAddHandler3(&a, 7001, "One", {L"x"});
    tAddHandler3(&b, 7001, "Two", {L"y", L"z"});
    tGenericCommand1(7001);
    // The second binding replaces the first as a whole, so one run gives b a single call and a
    // none.
    EXPECT_TRUE(a.m_aCalls.empty());
    EXPECT_EQ(b.m_aCalls, (std::vector<std::string>{"Two|y|z"}));
    tRemoveHandler(7001);
    tRemoveHandler(7002);
    tGenericCommand1(7001);
    EXPECT_EQ(b.m_aCalls.size(), 1u);
}

TEST_F(CommandBindings, StringThenVariantKeepsStringArgumentsAndDispatchStaysString)
{
    tcCallRecorder a;
    tStoreInterfaceCall(g_InterfaceCallMap, 7010, &a, "S", std::vector<std::wstring>{L"s1"});
    tStoreInterfaceCall(g_InterfaceCallMap, 7010, &a, "V", std::vector<tcVariant>{tcVariant(int32_t(5))});
    const tsInterfaceCall& call = g_InterfaceCallMap[7010];
    EXPECT_TRUE(call.m_bVariant);
    EXPECT_EQ(call.m_asArgs, std::vector<std::wstring>{L"s1"});
    ASSERT_EQ(call.m_aVarArgs.size(), 1u);
    // The later store replaced the method name, but the run still goes out as a string call with
    // the old string argument, hence V|s1 and not V|5.
    tGenericCommand1(7010);
    EXPECT_EQ(a.m_aCalls, (std::vector<std::string>{"V|s1"}));
}

TEST_F(CommandBindings, FirstMapWinsAndNullInterfaceIsSkipped)
{
    tcCallRecorder a, b;
    tStoreInterfaceCall(m_First, 7020, &a, "First", std::vector<std::wstring>{});
    tAddHandler3(&b, 7020, "Second", {});
    tGenericCommand1(7020);
    EXPECT_EQ(a.m_aCalls, (std::vector<std::string>{"First"}));
    EXPECT_TRUE(b.m_aCalls.empty());

    // A null receiver in the first map still ends the search there.
    tStoreInterfaceCall(m_First, 7021, nullptr, "Nothing", std::vector<std::wstring>{});
    tAddHandler3(&b, 7021, "Second", {});
    tGenericCommand1(7021);
    tGenericCommand1(7999);
    EXPECT_TRUE(b.m_aCalls.empty());
}

TEST_F(CommandBindings, MenuHandlerRecordsLastIdAndRuns)
{
    tcCallRecorder a;
    tAddHandler3(&a, 7030, "Go", {L"1"});
    int nLast = 0;
    wxCommandEvent event(wxEVT_MENU, 7030);
    tGenericCommandExperiment1(event, &nLast);
    EXPECT_EQ(nLast, 7030);
    EXPECT_EQ(a.m_aCalls, (std::vector<std::string>{"Go|1"}));
}

TEST_F(CommandBindings, FrameBindWithNullInterfaceStoresNothing)
{
    ::testing::internal::CaptureStdout();
    tFrameBindHelperTestTemp2(nullptr, 7040, "M", {});
    std::fflush(stdout);
    const std::string sOut = ::testing::internal::GetCapturedStdout();
    // count looks without inserting; operator[] would create the very record that must be missing.
    EXPECT_EQ(g_InterfaceCallMap.count(7040), 0u);
    EXPECT_NE(sOut.find("pInterface!=NULL"), std::string::npos) << sOut;
}

TEST(NodeCommands, FiveRecordsOnTheNodeInterface)
{
    tcInterface nodeCommand;
    tcInterfaceRegistry::RegisterNamedInterface("NodeCommand", &nodeCommand);
    tcNode node;
    std::vector<tsCommandDesc> a;
    // An empty record placed first shows that the five new ones are appended: six in total, read
    // at i + 1.
    a.emplace_back();
    tGenerateCommandsNode(&node, a);
    // Done before the first ASSERT, which could leave the test early with the registry still
    // naming a local object.
    tcInterfaceRegistry::UnregisterNamedInterface("NodeCommand");
    ASSERT_EQ(a.size(), 6u);
    const std::wstring sAddr = tPointerToStringDec(&node);
    const char* const asMethods[] = {"ShowNodeInfo", "Copy:GenerateXML", "Copy:GenerateXMLWithIDs",
                                     "Copy:GenerateXMLChildren", "Copy:GenerateXMLChildrenWithIDs"};
    for (int i = 0; i < 5; ++i)
    {
        const tsCommandDesc& c = a[i + 1];
        EXPECT_EQ(c.m_sMethod, asMethods[i]);
        EXPECT_EQ(c.m_pInterface, &nodeCommand);
        EXPECT_EQ(c.m_asArgs, std::vector<std::wstring>{sAddr});
        EXPECT_FALSE(c.m_bCallNew);
        EXPECT_EQ(c.m_Properties.count(L"icon"), i == 0 ? 1u : 0u);
        EXPECT_EQ(c.m_Properties.at(L"description"),
                  i == 0 ? L"Show technical information about node" : L"Generate XML and copy to clipboard");
    }
    EXPECT_EQ(a[1].m_sTitle, L"Node Info");
    EXPECT_EQ(a[5].m_sTitle, L"Copy to Clipboard: Generate XMLChildren (with IDs)");
    EXPECT_EQ(a[1].m_Properties.at(L"icon"),
              tPathCombineW(tPathCombineW(g_sDataPath.ToStdWstring(), L"Images/Menu"), L"Info.png"));

    // Without the interface the records come anyway; a null node gives none.
    std::vector<tsCommandDesc> b;
    tGenerateCommandsNode(&node, b);
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(b[0].m_pInterface, nullptr);
    ::testing::internal::CaptureStdout();
    // b still holds five records from the call before, so a null node must leave it at five.
    tGenerateCommandsNode(nullptr, b);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(b.size(), 5u);
}
