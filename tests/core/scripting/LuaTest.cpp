/*
 * Checks compiling and running as two steps: Precompile gives a key made of "wq" and a number, or
 * an empty one on failure, and ExecCompiled runs the chunk behind a key. The chunks share one Lua
 * state, so globals counted up by one and tested by another prove what ran. Logged captures the
 * log in a file of its own, and comparing GetStackSize before and after a run shows that nothing
 * was left behind.
 */
#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"
#include "scripting/vkLua.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace
{
// What f writes to a fresh log file.
std::string Logged(const std::function<void()>& f)
{
    // A new directory for each call, so the file can't hold lines from an earlier one.
    const std::string sPath = qtest::MakeTempDir("lua") + "/wqTerm.log";
    g_sLogFilename = tFromUTF8(sPath);
    vkLogInit(g_sLogFilename.c_str());
    f();
    // The log is closed before it is read back, so that the file holds everything f wrote.
    vkLogDone();
    return qtest::ReadFile(sPath);
}

int KeyNumber(const std::string& sKey)
{
    // "wq12" gives 12. A failed compilation's empty key fails this check and gives -1.
    EXPECT_EQ(sKey.substr(0, 2), "wq");
    return sKey.size() > 2 ? std::atoi(sKey.c_str() + 2) : -1;
}
}

// The key counter belongs to the process, so these run in fresh processes.
TEST(LuaDeathTest, FirstKeysOfAProcessAreWq1AndWq2)
{
    // This style starts the test program anew for the child, so its counter begins at the start. A
    // plain fork would inherit the count reached so far.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool bOk = tcLuaCompiler::Precompile(L"return 1") == "wq1" &&
                             tcLuaCompiler::Precompile(L"return 2") == "wq2";
            std::_Exit(bOk ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            const bool bOk = tcLuaCompiler::Precompile(L"return (").empty() &&
                             tcLuaCompiler::Precompile(L"return 2") == "wq2";
            std::_Exit(bOk ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Lua, KeysCountOnThroughFailedCompilations)
{
    ASSERT_NE(g_pLua, nullptr);
    const std::string sFirst = tcLuaCompiler::Precompile(L"return 1");
    EXPECT_TRUE(tcLuaCompiler::Precompile(L"this is not Lua").empty());
    const std::string sThird = tcLuaCompiler::Precompile(L"return 3");
    // Other tests may have compiled before, so only the distance counts: if the first is wq5, the
    // failure takes 6 and the third is wq7.
    EXPECT_EQ(KeyNumber(sThird), KeyNumber(sFirst) + 2);
}

TEST(Lua, SameTextTwiceGivesTwoUsableKeys)
{
    // The state outlives the test, so the counter is set to a known value first.
    tcLuaCompiler::ExecCompiled(tcLuaCompiler::Precompile(L"wqTestCount = 0"));
    const std::wstring sScript = L"wqTestCount = wqTestCount + 1";
    const std::string sA = tcLuaCompiler::Precompile(sScript);
    const std::string sB = tcLuaCompiler::Precompile(sScript);
    ASSERT_FALSE(sA.empty());
    ASSERT_FALSE(sB.empty());
    EXPECT_NE(sA, sB);
    EXPECT_EQ(tcLuaCompiler::ExecCompiled(sA), 0);
    EXPECT_EQ(tcLuaCompiler::ExecCompiled(sB), 0);
    // ExecCompiled reports a status and not the script's results, so the check has to raise an
    // error when the count is wrong.
    const std::string sCheck = tcLuaCompiler::Precompile(L"if wqTestCount ~= 2 then error('count') end");
    EXPECT_EQ(tcLuaCompiler::ExecCompiled(sCheck), 0);
}

TEST(Lua, RunsLeaveTheStackAsItWas)
{
    const int nBefore = tcLua::GetStackSize();
    // -1 isn't a Lua status: an empty key is turned away before anything is called.
    EXPECT_EQ(tcLuaCompiler::ExecCompiled(""), -1);
    EXPECT_EQ(tcLua::GetStackSize(), nBefore);

    const std::string sNumber = tcLuaCompiler::Precompile(L"return 42");
    EXPECT_EQ(tcLuaCompiler::ExecCompiled(sNumber), 0);
    EXPECT_EQ(tcLua::GetStackSize(), nBefore);

    // Several results of different types, the last one nil, must be dropped as cleanly as a single
    // one.
    const std::string sMany = tcLuaCompiler::Precompile(L"return 1, 'two', {}, nil");
    EXPECT_EQ(tcLuaCompiler::ExecCompiled(sMany), 0);
    EXPECT_EQ(tcLua::GetStackSize(), nBefore);

    EXPECT_TRUE(tcLuaCompiler::Precompile(L"local = ").empty());
    EXPECT_EQ(tcLua::GetStackSize(), nBefore);

    // A key that names no chunk calls nil: a run-time error.
    EXPECT_EQ(tcLuaCompiler::ExecCompiled("wq999999"), 2);
    EXPECT_EQ(tcLua::GetStackSize(), nBefore);
}

TEST(Lua, RaisingChunkReturnsTwoAndLogsTheCallError)
{
    const std::string sKey = tcLuaCompiler::Precompile(L"error('boom \u00E9')");
    ASSERT_FALSE(sKey.empty());
    const int nBefore = tcLua::GetStackSize();
    int nResult = 0;
    // The key was compiled beforehand, so the captured log shows the run alone.
    const std::string sLog = Logged([&] { nResult = tcLuaCompiler::ExecCompiled(sKey); });
    EXPECT_EQ(nResult, 2);
    EXPECT_EQ(tcLua::GetStackSize(), nBefore);
    EXPECT_NE(sLog.find("|Visible warning: Lua call error:[string \"\"]:1: boom \xC3\xA9\n"), std::string::npos)
        << sLog;
    // The state stays usable.
    EXPECT_EQ(tcLuaCompiler::ExecCompiled(tcLuaCompiler::Precompile(L"return 1")), 0);
}

TEST(Lua, CompileErrorLogsTheMessageAndTheScript)
{
    // Starts non-empty, so an empty key afterwards must have come from Precompile.
    std::string sKey = "unset";
    const std::string sLog = Logged([&] { sKey = tcLuaCompiler::Precompile(L"x = = 1"); });
    EXPECT_TRUE(sKey.empty());
    // The message and the script are separate log lines, message first; the searches begin at the
    // bar and leave out what stands before it.
    const size_t nMessage = sLog.find("|Visible warning: Lua compile error: [string \"\"]:1:");
    const size_t nScript = sLog.find("|Visible warning: x = = 1\n");
    EXPECT_NE(nMessage, std::string::npos) << sLog;
    EXPECT_NE(nScript, std::string::npos) << sLog;
    EXPECT_LT(nMessage, nScript);
}

TEST(Lua, DeletedChunkStillRuns)
{
    tcLuaCompiler::ExecCompiled(tcLuaCompiler::Precompile(L"wqTestRuns = 0"));
    const std::string sKey = tcLuaCompiler::Precompile(L"wqTestRuns = wqTestRuns + 1");
    // Deleting doesn't make the key unusable: both runs below succeed and are counted, so callers
    // can't rely on a deleted key failing.
    tcLuaCompiler::DeleteCompiled(sKey);
    EXPECT_EQ(tcLuaCompiler::ExecCompiled(sKey), 0);
    EXPECT_EQ(tcLuaCompiler::ExecCompiled(sKey), 0);
    EXPECT_EQ(tcLuaCompiler::ExecCompiled(tcLuaCompiler::Precompile(L"assert(wqTestRuns == 2)")), 0);
}

TEST(Lua, GarbageCollectionAndStackHelpers)
{
    // The table is local, so it and its 1000 inner tables are unreachable once the chunk ends.
    tcLuaCompiler::ExecCompiled(tcLuaCompiler::Precompile(L"local t = {} for i = 1, 1000 do t[i] = {} end"));
    EXPECT_EQ(tcLua::CollectGarbage(), 0);
    const int nBefore = tcLua::GetStackSize();
    tcLua::LogStack();
    EXPECT_EQ(tcLua::GetStackSize(), nBefore);
}
