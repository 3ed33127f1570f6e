// Plug-in libraries built by the tests: a tool plug-in in two versions under
// one file name, and one that cannot load.
#include "options/vkPluginFiles.h"

#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "model/vkPlugins.h"

#include "vkCaptureStdout.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/defs.h>
#include <wx/string.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using qtest::tCaptureStdout;

namespace
{
// The build supplies the directory. Version 1 registers "Sample tool 1" and version 2 "Sample tool
// 2", so the registered name tells which library is loaded.
const std::string kPlugins = QUARN_TEST_PLUGIN_DIR;
const std::string kSample1 = kPlugins + "/v1/sample.wqplugin";
const std::string kSample2 = kPlugins + "/v2/sample.wqplugin";
const std::string kBroken = kPlugins + "/broken.wqplugin";

// One message caught by the answerer. The wxYES_NO bits in nStyle tell a question from a plain
// report.
struct tsAsked
{
    std::wstring sText, sTitle;
    long nStyle;
};

// The names of the tool plug-ins registered now.
std::vector<std::wstring> tToolNames()
{
    std::vector<std::wstring> a;
    for (unsigned i = 0; i < g_pPluginRegistry->GetNumPlugins(); ++i)
        a.push_back(g_pPluginRegistry->GetPlugin(i).sName.ToStdWstring());
    return a;
}

bool tHasTool(const std::wstring& sName)
{
    for (const std::wstring& s : tToolNames())
        if (s == sName)
            return true;
    return false;
}

// Each test works in a temporary application folder: g_sAppPath points to it, so loading and
// installing use m_sFolder. The answerer stands in for the message boxes, and tests judge the
// outcome by the recorded messages, the captured output, the files and the registered tools.
class PluginFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry is a global that must exist already; the helpers above use it without a
        // check.
        ASSERT_NE(g_pPluginRegistry, nullptr);
        m_sOldAppPath = g_sAppPath;
        m_sOldAppName = g_sAppName;
        m_sApp = qtest::MakeTempDir("plugin-app");
        g_sAppPath = m_sApp;
        // The success message carries this name in place of its %s, so the installation test
        // expects the same word.
        g_sAppName = "wqTerm";
        // The folder is named here but not created: two tests need it to be absent, and Put
        // creates it when a file is placed.
        m_sFolder = m_sApp + "/Plugins";
        // Answers Yes, or what m_nAnswer says, and records every message.
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring& sTitle, long nStyle, int) {
            m_aAsked.push_back({sText, sTitle, nStyle});
            // A style with either bit of wxYES_NO counts as a question and gets m_nAnswer; any
            // other message gets wxOK.
            return (nStyle & wxYES_NO) ? m_nAnswer : wxOK;
        });
    }
    void TearDown() override
    {
        // The loaded libraries and their tools are global, so they are unloaded here or the next
        // test would find them still registered.
        tCaptureStdout([] { Plugins_Unload(); });
        // The answerer holds this fixture's address, so it must be gone before the fixture is.
        tPromptSetAnswerer(nullptr);
        tPromptSetNoUserInteraction(false);
        g_sAppPath = m_sOldAppPath;
        g_sAppName = m_sOldAppName;
    }
    // The target name may differ from the source's, which lets a test put a working library under
    // a name the loader has to skip.
    void Put(const std::string& sSource, const std::string& sName)
    {
        fs::create_directories(m_sFolder);
        fs::copy_file(sSource, m_sFolder + "/" + sName, fs::copy_options::overwrite_existing);
    }
    // The messages that were not the question.
    std::vector<std::wstring> Reports() const
    {
        std::vector<std::wstring> a;
        for (const tsAsked& asked : m_aAsked)
            if (!(asked.nStyle & wxYES_NO))
                a.push_back(asked.sText);
        return a;
    }
    // Uses the same bit test as Reports, so each recorded message is counted by exactly one of the
    // two.
    int Questions() const
    {
        int n = 0;
        for (const tsAsked& asked : m_aAsked)
            n += (asked.nStyle & wxYES_NO) ? 1 : 0;
        return n;
    }

    std::string m_sApp, m_sFolder;
    wxString m_sOldAppPath, m_sOldAppName;
    std::vector<tsAsked> m_aAsked;
    int m_nAnswer = wxYES;
};

// Expected messages are looked up by key, so rewording a translation does not break the tests.
std::wstring tText(const char* sKey)
{
    return g_LocEngine.FindTranslation(sKey);
}
}  // namespace

// The name must end in the extension, in upper or lower case, with something before the dot. So
// "/some/folder/.wqplugin" fails although a path precedes it, and "dir.wqplugin/" fails because
// nothing follows its last slash.
TEST(PluginFileName, OneExtensionDecidesForLoaderInstallerAndCommandLine)
{
    struct
    {
        const char* sName;
        bool bPlugin;
    } aCases[] = {
        {"sample.wqplugin", true},
        {"/opt/wq/Plugins/Sample.WQPlugin", true},
        {"x.WQPLUGIN", true},
        {"x.wqplugin.bak", false},
        {"x.wqplugin~", false},
        {".wqplugin", false},
        {"/some/folder/.wqplugin", false},
        {"x.wvplugin", false},
        {"xwqplugin", false},
        {"sample.so", false},
        {"dir.wqplugin/", false},
        {"", false},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tIsPluginFileName(c.sName), c.bPlugin) << c.sName;
}

TEST_F(PluginFiles, LoadingRegistersTheToolsAndUnloadingRemovesThem)
{
    Put(kSample1, "sample.wqplugin");
    Put(kBroken, "broken.wqplugin");
    // Neither of these is a plug-in file, though both carry the name.
    Put(kSample2, "x.wqplugin.bak");
    fs::create_directories(m_sFolder + "/folder.wqplugin");
    Put(kSample2, "notes.txt");

    std::string sLog = tCaptureStdout([] { Plugins_Load(g_sAppPath); });
    EXPECT_NE(sLog.find("Plugins_Load(\"" + m_sApp + "\")"), std::string::npos);
    EXPECT_NE(sLog.find("Plugins_Load: Loading plugin: \"" + m_sFolder + "/sample.wqplugin\""), std::string::npos);
    EXPECT_NE(sLog.find("Plugins_Load: Loading plugin: \"" + m_sFolder + "/broken.wqplugin\""), std::string::npos);
    EXPECT_NE(sLog.find("ERROR:Plugins_Load: Failed to load plugin: \"" + m_sFolder + "/broken.wqplugin\""),
              std::string::npos);
    // The loader's own reason follows: binding every symbol at once fails.
    EXPECT_NE(sLog.find("undefined symbol: tFunctionNoLibraryHas"), std::string::npos) << sLog;
    EXPECT_EQ(sLog.find("x.wqplugin.bak"), std::string::npos);
    EXPECT_EQ(sLog.find("folder.wqplugin"), std::string::npos);
    EXPECT_EQ(sLog.find("notes.txt"), std::string::npos);

    // The broken library leaves no entry behind and does not keep the good one beside it from
    // loading.
    ASSERT_EQ(g_aPluginLibraries.size(), 1u);
    EXPECT_EQ(g_aPluginLibraries[0].sPath, wxString(m_sFolder + "/sample.wqplugin"));
    EXPECT_TRUE(tHasTool(L"Sample tool 1"));
    // Version 2 lies in the folder as x.wqplugin.bak and notes.txt; loading either would register
    // this tool.
    EXPECT_FALSE(tHasTool(L"Sample tool 2"));

    // The registered function is the plug-in's own.
    tcPlugin plugin;
    for (unsigned i = 0; i < g_pPluginRegistry->GetNumPlugins(); ++i)
        if (g_pPluginRegistry->GetPlugin(i).sName == "Sample tool 1")
            plugin = g_pPluginRegistry->GetPlugin(i);
    // The function's code lives in the library, so it has to be invoked before Plugins_Unload. Its
    // line on standard output shows that it ran.
    sLog = tCaptureStdout([&] { g_pPluginRegistry->InvokePlugin(plugin, nullptr); });
    EXPECT_NE(sLog.find("SampleTool ran: Sample tool 1"), std::string::npos);

    sLog = tCaptureStdout([] { Plugins_Unload(); });
    EXPECT_NE(sLog.find("Plugins_Unload"), std::string::npos);
    EXPECT_TRUE(g_aPluginLibraries.empty());
    EXPECT_FALSE(tHasTool(L"Sample tool 1")) << "the library's termination code unregisters its tool";
}

// A missing folder is an ordinary state, not an error: the log shows the call and nothing more.
TEST_F(PluginFiles, MissingFolderLoadsNothingAndLogsOnlyTheCall)
{
    std::string sLog = tCaptureStdout([] { Plugins_Load(g_sAppPath); });
    EXPECT_TRUE(g_aPluginLibraries.empty());
    EXPECT_NE(sLog.find("Plugins_Load(\""), std::string::npos);
    EXPECT_EQ(sLog.find("Loading plugin"), std::string::npos);
    EXPECT_EQ(sLog.find("ERROR:"), std::string::npos);
}

TEST_F(PluginFiles, InstallAsksCopiesLoadsAndReportsSuccess)
{
    bool bInstalled = false;
    tCaptureStdout([&] { bInstalled = Plugin_Install(kSample1); });
    EXPECT_TRUE(bInstalled);
    // Fatal on failure, because the next checks read m_aAsked[0].
    ASSERT_EQ(Questions(), 1);
    // The path is widened byte by byte, which gives the right text as long as the build path is
    // ASCII.
    EXPECT_EQ(m_aAsked[0].sText, tText("PLUGIN_INSTALL_ARE_YOU_SURE") + L"\n\n" + std::wstring(kSample1.begin(), kSample1.end()));
    EXPECT_EQ(m_aAsked[0].sTitle, tText("MESSAGETITLE_CONFIRM"));
    EXPECT_EQ(qtest::ReadFile(m_sFolder + "/sample.wqplugin"), qtest::ReadFile(kSample1));
    EXPECT_TRUE(Plugins_IsLoaded(m_sFolder + "/sample.wqplugin"));
    EXPECT_TRUE(tHasTool(L"Sample tool 1"));
    ASSERT_EQ(Reports().size(), 1u);
    std::wstring sInstalled = tText("PLUGIN_INSTALLED");
    size_t n = sInstalled.find(L"%s");
    // Replacing at npos would throw, so a translation without %s is compared as it stands.
    if (n != std::wstring::npos)
        sInstalled.replace(n, 2, L"wqTerm");
    EXPECT_EQ(Reports()[0], sInstalled);
}

TEST_F(PluginFiles, InstallingANewerCopyReplacesTheLoadedLibrary)
{
    tCaptureStdout([] { Plugin_Install(kSample1); });
    ASSERT_TRUE(tHasTool(L"Sample tool 1"));
    bool bInstalled = false;
    // A capture of its own keeps the first installation's lines out of sLog. The searches below
    // take the first match, so they must see the second installation alone.
    std::string sLog = tCaptureStdout([&] { bInstalled = Plugin_Install(kSample2); });
    EXPECT_TRUE(bInstalled);
    EXPECT_EQ(qtest::ReadFile(m_sFolder + "/sample.wqplugin"), qtest::ReadFile(kSample2));
    // The old library was closed before the copy, the new one loaded after.
    size_t nUnload = sLog.find("Plugins_Unload");
    size_t nLoad = sLog.find("Plugins_Load: Loading plugin");
    ASSERT_NE(nUnload, std::string::npos);
    EXPECT_LT(nUnload, nLoad);
    EXPECT_TRUE(tHasTool(L"Sample tool 2"));
    EXPECT_FALSE(tHasTool(L"Sample tool 1"));
    EXPECT_EQ(g_aPluginLibraries.size(), 1u);
}

TEST_F(PluginFiles, AnsweringNoLeavesFolderAndLoadedPluginsAlone)
{
    Put(kSample1, "sample.wqplugin");
    tCaptureStdout([] { Plugins_Load(g_sAppPath); });
    ASSERT_EQ(g_aPluginLibraries.size(), 1u);
    // The same handle afterwards, with no Plugins_Unload in the log, shows that the library stayed
    // open and was not closed and loaded again.
    void* pHandle = g_aPluginLibraries[0].pHandle;
    m_nAnswer = wxNO;
    // Starts as the opposite of the expected result, so the check cannot pass on the initial
    // value. The other refusals below do the same.
    bool bInstalled = true;
    std::string sLog = tCaptureStdout([&] { bInstalled = Plugin_Install(kSample2); });
    EXPECT_FALSE(bInstalled);
    EXPECT_EQ(Questions(), 1);
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(sLog.find("Plugins_Unload"), std::string::npos);
    EXPECT_EQ(qtest::ReadFile(m_sFolder + "/sample.wqplugin"), qtest::ReadFile(kSample1));
    ASSERT_EQ(g_aPluginLibraries.size(), 1u);
    EXPECT_EQ(g_aPluginLibraries[0].pHandle, pHandle);
    EXPECT_TRUE(tHasTool(L"Sample tool 1"));
}

TEST_F(PluginFiles, BatchRunRefusesToInstallAndSaysSo)
{
    tPromptSetNoUserInteraction(true);
    bool bInstalled = true;
    std::string sLog = tCaptureStdout([&] { bInstalled = Plugin_Install(kSample1); });
    EXPECT_FALSE(bInstalled);
    EXPECT_TRUE(m_aAsked.empty()) << "nobody is asked in a batch run";
    // The question goes to the log in place of a box, followed by the reason for refusing.
    EXPECT_NE(sLog.find("MSG:QUESTION:"), std::string::npos);
    EXPECT_NE(sLog.find("Plugin_Install: Not installed without user interaction: \"" + kSample1 + "\""),
              std::string::npos);
    // The refusal comes before anything is written: not even the plug-in folder is created.
    EXPECT_FALSE(fs::exists(m_sFolder));
    EXPECT_FALSE(tHasTool(L"Sample tool 1"));
}

// The name is acceptable, so the fault shows only when the library is loaded. Reports leaves the
// question out, which is why a single message is expected.
TEST_F(PluginFiles, ALibraryThatDoesNotLoadIsReportedAsFailed)
{
    bool bInstalled = true;
    std::string sLog = tCaptureStdout([&] { bInstalled = Plugin_Install(kBroken); });
    EXPECT_FALSE(bInstalled);
    EXPECT_NE(sLog.find("Failed to load plugin"), std::string::npos);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], tText("PLUGIN_INSTALL_FAILED"));
}

TEST_F(PluginFiles, AFileTheLoaderWouldSkipIsNotInstalled)
{
    std::string sOther = qtest::MakeTempDir("plugin-source") + "/sample.so";
    // The content is a working plug-in, so its name is the only ground for refusing it. That is
    // decided before the user is asked and before the loaded plug-ins are touched.
    fs::copy_file(kSample1, sOther);
    bool bInstalled = true;
    std::string sLog = tCaptureStdout([&] { bInstalled = Plugin_Install(sOther); });
    EXPECT_FALSE(bInstalled);
    EXPECT_EQ(Questions(), 0);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], tText("PLUGIN_INSTALL_NOT_A_PLUGIN"));
    EXPECT_FALSE(fs::exists(m_sFolder + "/sample.so"));
    EXPECT_EQ(sLog.find("Plugins_Unload"), std::string::npos);
}

TEST_F(PluginFiles, AFailedCopyReportsFailureAndLoadsTheInstalledPluginsAgain)
{
    // Version 1 goes in under another name, so the failing copy to sample.wqplugin does not touch
    // it. Its tool must be registered again at the end, although installing unloads the plug-ins
    // before copying.
    Put(kSample1, "first.wqplugin");
    // A folder where the copy must go: the copy cannot replace it.
    fs::create_directories(m_sFolder + "/sample.wqplugin");
    tCaptureStdout([] { Plugins_Load(g_sAppPath); });
    ASSERT_TRUE(tHasTool(L"Sample tool 1"));
    bool bInstalled = true;
    std::string sLog = tCaptureStdout([&] { bInstalled = Plugin_Install(kSample2); });
    EXPECT_FALSE(bInstalled);
    EXPECT_NE(sLog.find("Plugin_Install: Could not copy"), std::string::npos);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], tText("PLUGIN_INSTALL_FAILED"));
    EXPECT_TRUE(tHasTool(L"Sample tool 1"));
    EXPECT_FALSE(tHasTool(L"Sample tool 2"));
    EXPECT_TRUE(fs::is_directory(m_sFolder + "/sample.wqplugin"));
}
