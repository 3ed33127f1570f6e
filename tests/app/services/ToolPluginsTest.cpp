// The program's tools in the plug-in registry and the Tools menu, the start
// of the corpus program, and the hexadecimal text of bytes and command
// links.
#include "../../support/vkFrameFixture.h"
#include "vkCaptureStdout.h"

#include "foundation/vkLinkToken.h"
#include "foundation/vkUtils.h"
#include "model/vkPlugins.h"
#include "services/vkCommandDesc.h"
#include "services/vkToolPlugins.h"

#include <wx/menu.h>

#include <sys/stat.h>

#include <memory>
#include <string>

namespace
{
int g_nToolRuns = 0;
void tCountingTool() { ++g_nToolRuns; }

std::vector<std::string> ToolItemLabels(wxMenu* pTools)
{
    std::vector<std::string> a;
    for (size_t i = 0; i < pTools->GetMenuItemCount(); ++i)
    {
        wxMenuItem* p = pTools->FindItemByPosition(i);
        if (p->GetId() >= 26115 && p->GetId() < 26195)
            a.push_back(p->GetItemLabelText().ToStdString(wxConvUTF8));
    }
    return a;
}
}  // namespace

TEST(ToolPlugins, OneGUIDTwiceIsRefusedOnceButListedTwice)
{
    ASSERT_NE(g_pPluginRegistry, nullptr);
    const unsigned nBefore = g_pPluginRegistry->GetNumPlugins();
    ASSERT_EQ(tNumRegisteredToolPlugins(), 0u);
    _tGUID id{};
    id.m_aBytes[0] = 0x54;
    id.m_aBytes[15] = 0x01;
    const std::string sLog = qtest::tCaptureStdout([&] {
        tRegisterToolPlugin(&tCountingTool, L"Counting tool", L"counts", &id);
        tRegisterToolPlugin(&tCountingTool, L"Counting tool again", L"counts", &id);
        tRegisterToolPlugin(nullptr, L"No function", L"", nullptr);
        tRegisterToolPlugin(&tCountingTool, L"Fresh GUID", L"", nullptr);
    });
    EXPECT_NE(sLog.find("Soft assert"), std::string::npos) << sLog;
    EXPECT_EQ(g_pPluginRegistry->GetNumPlugins(), nBefore + 2);
    EXPECT_EQ(tNumRegisteredToolPlugins(), 3u);
    tcPlugin plugin;
    ASSERT_TRUE(g_pPluginRegistry->FindPlugin(id, plugin));
    EXPECT_EQ(plugin.sName, L"Counting tool");
    g_nToolRuns = 0;
    g_pPluginRegistry->InvokePlugin(plugin, nullptr);
    EXPECT_EQ(g_nToolRuns, 1);
    const tcPlugin& fresh = g_pPluginRegistry->GetPlugin(g_pPluginRegistry->GetNumPlugins() - 1);
    EXPECT_EQ(fresh.sName, L"Fresh GUID");
    EXPECT_FALSE(tGUIDsEqual(fresh.id, _tGUID{}));

    const std::string sDone = qtest::tCaptureStdout([] { tUnregisterToolPluginsGeneric(); });
    EXPECT_NE(sDone.find("tUnregisterToolPluginsGeneric"), std::string::npos);
    EXPECT_EQ(tNumRegisteredToolPlugins(), 0u);
    EXPECT_FALSE(g_pPluginRegistry->IsPluginRegistered(id));
    EXPECT_EQ(g_pPluginRegistry->GetNumPlugins(), nBefore);
    // Nothing listed: only the log line.
    const std::string sAgain = qtest::tCaptureStdout([] { tUnregisterToolPluginsGeneric(); });
    EXPECT_NE(sAgain.find("tUnregisterToolPluginsGeneric"), std::string::npos);
}

TEST_F(tcFrameTest, TheProgramsToolsJoinTheToolsMenuAndLeaveWithTheFrame)
{
    const unsigned nBefore = g_pPluginRegistry->GetNumPlugins();
    OpenFrame();
    const std::vector<std::string> asLabels = ToolItemLabels(m_pFrame->m_pMenuTools);
    ASSERT_EQ(asLabels.size(), 37u);
    EXPECT_EQ(std::vector<std::string>(asLabels.begin(), asLabels.begin() + 6),
              (std::vector<std::string>{"1. Launch new instance of wqTerm", "2. wqCorpus",
                                        "3. Launch wqCorpus (linked)", "4. Install extensions/spellcheckers",
                                        "5. Get extensions/spellcheckers",
                                        "6. Show installed extensions/spellcheckers"}));
    EXPECT_EQ(g_pPluginRegistry->GetNumPlugins(), nBefore + 37);
    CloseFrame();
    EXPECT_EQ(g_pPluginRegistry->GetNumPlugins(), nBefore);
    EXPECT_EQ(tNumRegisteredToolPlugins(), 0u);
}

TEST(HexText, BytesAndTextAsATable)
{
    struct tsRow
    {
        std::vector<unsigned char> aBytes;
        const wchar_t* sHex;
    };
    const tsRow aRows[] = {
        {{0x00, 0x9F, 0xA0}, L"009FA0"},
        {{}, L""},
        {{0xFF, 0x01, 0x7E}, L"FF017E"},
    };
    for (const tsRow& row : aRows)
    {
        SCOPED_TRACE(tToUTF8(row.sHex));
        EXPECT_EQ(tBinToHexHelper(row.aBytes.data(), static_cast<int>(row.aBytes.size())), row.sHex);
        int nCount = -1;
        std::unique_ptr<unsigned char[]> p(tHexToBinHelper(row.sHex, nCount));
        ASSERT_EQ(nCount, static_cast<int>(row.aBytes.size()));
        EXPECT_EQ(std::vector<unsigned char>(p.get(), p.get() + nCount), row.aBytes);
    }
    std::wstring s = L"ID:";
    const unsigned char ab[] = {0xC3, 0xA9};
    tBinToHexAppend(s, ab, 2);
    EXPECT_EQ(s, L"ID:C3A9");

    // An odd last digit is ignored; other characters count as 0.
    int nCount = 0;
    std::unique_ptr<unsigned char[]> pOdd(tHexToBinHelper(L"ABCDE", nCount));
    ASSERT_EQ(nCount, 2);
    EXPECT_EQ(pOdd[0], 0xAB);
    EXPECT_EQ(pOdd[1], 0xCD);
    std::unique_ptr<unsigned char[]> pOther(tHexToBinHelper(L"zZ1g", nCount));
    ASSERT_EQ(nCount, 2);
    EXPECT_EQ(pOther[0], 0x00);
    EXPECT_EQ(pOther[1], 0x10);

    EXPECT_EQ(tUTF8ToHex(L"abc"), "616263");
    EXPECT_EQ(tUTF8ToHex(L"\u00e9"), "C3A9");
    EXPECT_EQ(tUTF8ToHex(L""), "");
    const std::wstring sLink = tMakeCommandsHexLink(L"abc\u00e9");
    EXPECT_EQ(sLink, L"vantor://COMMANDS_HEX/616263C3A9" + tLinkTokenSuffix());
}

TEST(CorpusProgram, StartsTheProgramTheSettingNamesWithoutAShell)
{
    const std::string sDir = qtest::MakeTempDir("corpus");
    tCreateSettingsFile(wxString::FromUTF8(sDir + "/wqTerm.conf"));
    {
        qtest::tcFakeProgram corpus("wqCorpus", "printf '%s|' \"$#\" \"$@\" > \"$(dirname \"$0\")/ran.txt\"\n");
        const std::string sRan = corpus.Dir() + "/ran.txt";
        bool bResult = false;
        const std::string sLog = qtest::tCaptureStdout([&] { bResult = tLaunch_wqCorpus(); });
        EXPECT_TRUE(bResult);
        EXPECT_NE(sLog.find("tLaunch_wqCorpus"), std::string::npos);
        ASSERT_TRUE(qtest::PumpUntil([&] { return !qtest::ReadFile(sRan).empty(); }));
        EXPECT_EQ(qtest::ReadFile(sRan), "0|");
    }
    // A path in the setting, blanks and quotes in it taken as they are.
    const std::string sProgram = sDir + "/my corpus's tool";
    qtest::WriteFile(sProgram, "#!/bin/sh\necho ok > \"$(dirname \"$0\")/ran2.txt\"\n");
    chmod(sProgram.c_str(), 0755);
    g_pConfig->Write("/Corpus/Program", wxString::FromUTF8(sProgram));
    EXPECT_TRUE(tLaunch_wqCorpus());
    EXPECT_TRUE(qtest::PumpUntil([&] { return !qtest::ReadFile(sDir + "/ran2.txt").empty(); }));

    g_pConfig->Write("/Corpus/Program", "no-such-corpus-program");
    bool bResult = false;
    const std::string sLog = qtest::tCaptureStdout([&] { bResult = tLaunch_wqCorpus(); });
    EXPECT_TRUE(bResult);
    EXPECT_NE(sLog.find("ERROR:tLaunch_wqCorpus: the corpus program \"no-such-corpus-program\""), std::string::npos)
        << sLog;
    tDeleteSettingsFile();
}
