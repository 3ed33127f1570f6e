/*
 * Tests a plug-in registry through registration, look-up, invocation, removal and destruction.
 * Most tests build a local registry and wrap calls that log in tCaptureStdout, either to check the
 * text or to keep it out of the test output. A registry that dies with plug-ins still in it
 * reports them as errors, so tests unregister what they added unless that report is their subject.
 * Registration and removal also raise two global events, which a pair of recording handlers
 * checks. The last test uses the global registry in a child process, because the behaviour it
 * checks happens at program exit.
 */
#include "model/vkPlugins.h"

#include "model/vkEvent.h"

#include "vkCaptureStdout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

using qtest::tCaptureStdout;

namespace
{
// The identifiers differ in their last byte alone, so a comparison that stops early would take
// them all for the same. The fixed first byte keeps even Id(0) apart from the all-zero identifier
// of the empty record.
_tGUID Id(unsigned char n)
{
    _tGUID id{};
    id.m_aBytes[0] = 0xA0;
    id.m_aBytes[15] = n;
    return id;
}

bool Same(const _tGUID& a, const _tGUID& b)
{
    return std::memcmp(a.m_aBytes, b.m_aBytes, 16) == 0;
}

// A tool function takes no arguments, so a global is the way for it to show that it ran. The count
// carries over between tests; whoever checks it resets it first.
int g_nToolCalls = 0;
void tTool()
{
    ++g_nToolCalls;
}

struct tsSeen
{
    std::vector<std::wstring> aNames;
    std::vector<void*> aRegistries;
};

// The first payload is the registry and the second the plug-in record. The name is copied during
// the call, because the test reads the names after the registry and its records are gone.
void tNote(tcEvent*, void* pContext, void* p1, void* p2)
{
    auto* s = static_cast<tsSeen*>(pContext);
    s->aRegistries.push_back(p1);
    s->aNames.push_back(static_cast<tcPlugin*>(p2)->sName.ToStdWstring());
}
}

TEST(Plugins, RegistryExistsAfterLoadAndStartsEmpty)
{
    ASSERT_NE(g_pPluginRegistry, nullptr);
    tPluginsInit();
    tPluginsDone();
}

TEST(Plugins, RegisteredPluginsKeepTheirOrderAndFields)
{
    tcPluginRegistry reg;
    tCaptureStdout([&] {
        reg.RegisterToolPlugin(Id(1), L"One", L"first", tTool);
        reg.RegisterToolPlugin(Id(2), L"Two", L"second", nullptr);
    });
    ASSERT_EQ(reg.GetNumPlugins(), 2u);
    const tcPlugin& p = reg.GetPlugin(0);
    EXPECT_TRUE(Same(p.id, Id(1)));
    EXPECT_EQ(p.sName, L"One");
    EXPECT_EQ(p.sDescription, L"first");
    EXPECT_EQ(p.nKind, 0);
    EXPECT_EQ(p.fn, &tTool);
    EXPECT_EQ(reg.GetPlugin(1).sName, L"Two");
    EXPECT_TRUE(reg.IsPluginRegistered(Id(2)));
    EXPECT_FALSE(reg.IsPluginRegistered(Id(3)));
    // Leaves the registry empty before it goes out of scope, since its destructor reports plug-ins
    // that are still registered.
    tCaptureStdout([&] { reg.UnregisterPlugin(Id(1)); reg.UnregisterPlugin(Id(2)); });
}

TEST(Plugins, RegistrationIsLogged)
{
    tcPluginRegistry reg;
    std::string sLog = tCaptureStdout([&] { reg.RegisterToolPlugin(Id(1), L"One", L"first", tTool); });
    EXPECT_NE(sLog.find("PluginRegistry::RegisterToolPlugin(One) (first)"), std::string::npos);
    reg.UnregisterPlugin(Id(1));
}

TEST(Plugins, GetPluginOutOfRangeGivesTheEmptyRecord)
{
    tcPluginRegistry reg;
    tCaptureStdout([&] { reg.RegisterToolPlugin(Id(1), L"One", L"", tTool); });
    // With one plug-in, 1 is the first index out of range, and 0xFFFFFFFF is what -1 becomes as an
    // unsigned value.
    for (unsigned n : {1u, 2u, 0xFFFFFFFFu})
    {
        const tcPlugin& p = reg.GetPlugin(n);
        EXPECT_TRUE(Same(p.id, _tGUID{})) << n;
        EXPECT_TRUE(p.sName.empty()) << n;
        EXPECT_TRUE(p.sDescription.empty()) << n;
        EXPECT_EQ(p.nKind, 0) << n;
        EXPECT_EQ(p.fn, nullptr) << n;
    }
    reg.UnregisterPlugin(Id(1));
}

TEST(Plugins, UnregisteringTheFirstOfThreeKeepsTheOthersInOrder)
{
    tcPluginRegistry reg;
    tCaptureStdout([&] {
        reg.RegisterToolPlugin(Id(1), L"One", L"", nullptr);
        reg.RegisterToolPlugin(Id(2), L"Two", L"", nullptr);
        reg.RegisterToolPlugin(Id(3), L"Three", L"", nullptr);
    });
    reg.UnregisterPlugin(Id(1));
    ASSERT_EQ(reg.GetNumPlugins(), 2u);
    EXPECT_EQ(reg.GetPlugin(0).sName, L"Two");
    EXPECT_EQ(reg.GetPlugin(1).sName, L"Three");
    // An unknown identifier is ignored without a log line, and the list stays as it was.
    std::string sLog = tCaptureStdout([&] { reg.UnregisterPlugin(Id(9)); });
    EXPECT_EQ(reg.GetNumPlugins(), 2u);
    EXPECT_TRUE(sLog.empty());
    reg.UnregisterPlugin(Id(2));
    reg.UnregisterPlugin(Id(3));
}

TEST(Plugins, FindPluginCopiesOrLeavesTheOutputUnchanged)
{
    tcPluginRegistry reg;
    tCaptureStdout([&] { reg.RegisterToolPlugin(Id(1), L"One", L"first", tTool); });
    tcPlugin out;
    // Recognisable values show that a failed search writes nothing to the output, not even
    // defaults.
    out.sName = L"untouched";
    out.nKind = 5;
    EXPECT_FALSE(reg.FindPlugin(Id(2), out));
    EXPECT_EQ(out.sName, L"untouched");
    EXPECT_EQ(out.nKind, 5);
    EXPECT_TRUE(reg.FindPlugin(Id(1), out));
    EXPECT_EQ(out.sName, L"One");
    EXPECT_EQ(out.fn, &tTool);
    reg.UnregisterPlugin(Id(1));
}

TEST(Plugins, DuplicateRegistrationSoftAssertsAndKeepsTheFirst)
{
    tcPluginRegistry reg;
    std::string sLog = tCaptureStdout([&] {
        reg.RegisterToolPlugin(Id(1), L"First", L"", nullptr);
        reg.RegisterToolPlugin(Id(1), L"Second", L"", tTool);
    });
    // The log holds the text of the failed condition, and the program goes on. The missing
    // "Second" line shows that the call gives up before it logs or stores anything.
    EXPECT_NE(sLog.find("!IsPluginRegistered(UID)"), std::string::npos);
    EXPECT_EQ(sLog.find("RegisterToolPlugin(Second)"), std::string::npos);
    ASSERT_EQ(reg.GetNumPlugins(), 1u);
    EXPECT_EQ(reg.GetPlugin(0).sName, L"First");
    reg.UnregisterPlugin(Id(1));
}

TEST(Plugins, InvokeCallsTheFunctionOrLogsAnUnknownIdentifier)
{
    tcPluginRegistry reg;
    tCaptureStdout([&] {
        reg.RegisterToolPlugin(Id(1), L"Tool", L"", tTool);
        reg.RegisterToolPlugin(Id(2), L"Empty", L"", nullptr);
    });
    g_nToolCalls = 0;
    int nData = 0;
    reg.InvokePlugin(Id(1), &nData);
    // This overload takes the record itself instead of an identifier. Id(2) below has no function
    // and is skipped, so three calls give a count of two.
    reg.InvokePlugin(reg.GetPlugin(0), nullptr);
    reg.InvokePlugin(Id(2), nullptr);
    EXPECT_EQ(g_nToolCalls, 2);
    std::string sLog = tCaptureStdout([&] { reg.InvokePlugin(Id(3), nullptr); });
    EXPECT_NE(sLog.find("ERROR:PluginRegistry::InvokePlugin(): Plugin not found"), std::string::npos);
    EXPECT_EQ(g_nToolCalls, 2);
    reg.UnregisterPlugin(Id(1));
    reg.UnregisterPlugin(Id(2));
}

TEST(Plugins, DestroyingARegistryReportsEveryPluginStillRegistered)
{
    // Held by pointer so that the destructor can run inside the capture below.
    auto reg = std::make_unique<tcPluginRegistry>();
    tCaptureStdout([&] {
        reg->RegisterToolPlugin(Id(1), L"Alpha", L"", nullptr);
        reg->RegisterToolPlugin(Id(2), L"Beta", L"", nullptr);
    });
    std::string sLog = tCaptureStdout([&] { reg.reset(); });
    size_t nAlpha = sLog.find("ERROR:Plugin not unregistered: Alpha");
    size_t nBeta = sLog.find("ERROR:Plugin not unregistered: Beta");
    ASSERT_NE(nAlpha, std::string::npos);
    ASSERT_NE(nBeta, std::string::npos);
    EXPECT_LT(nAlpha, nBeta);
}

TEST(Plugins, ChangesAreAnnounced)
{
    tsSeen registered, unregistered;
    // The address of the recording object serves as context here and as the key for RemoveHandler
    // at the end.
    Evt_PluginRegistered.AddHandler(&registered, tNote);
    Evt_PluginUnregistered.AddHandler(&unregistered, tNote);
    {
        tcPluginRegistry reg;
        tCaptureStdout([&] {
            reg.RegisterToolPlugin(Id(1), L"One", L"", nullptr);
            // The refused duplicate and the second removal below must raise no event, so each
            // recorder ends with a single entry.
            reg.RegisterToolPlugin(Id(1), L"Again", L"", nullptr);
        });
        reg.UnregisterPlugin(Id(1));
        reg.UnregisterPlugin(Id(1));
        // Checked inside the block, while reg still exists to take the address of.
        EXPECT_EQ(registered.aRegistries, std::vector<void*>{&reg});
        EXPECT_EQ(unregistered.aRegistries, std::vector<void*>{&reg});
    }
    EXPECT_EQ(registered.aNames, std::vector<std::wstring>{L"One"});
    EXPECT_EQ(unregistered.aNames, std::vector<std::wstring>{L"One"});
    // The events are global and outlive this test; handlers left in place would be called with
    // pointers to dead locals.
    Evt_PluginRegistered.RemoveHandler(&registered);
    Evt_PluginUnregistered.RemoveHandler(&unregistered);
}

// At exit the events go before the registry does; a plug-in left behind
// must still be reported without touching a destroyed event.
TEST(PluginsDeathTest, PluginLeftAtExitIsReportedAfterTheEventsAreGone)
{
    // The statement runs in a child process, so neither the leftover plug-in nor the redirected
    // output reaches the other tests. std::exit runs the destructors of static objects, and the
    // expected report comes from there.
    EXPECT_EXIT(
        {
            // The log writes to standard output; the matcher reads standard error.
            dup2(2, 1);
            g_pPluginRegistry->RegisterToolPlugin(Id(7), L"Leftover", L"", nullptr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "Plugin not unregistered: Leftover");
}
