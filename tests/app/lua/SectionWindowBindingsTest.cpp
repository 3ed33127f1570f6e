// The section-window and frame bindings on real windows in this process:
// the frame opens a two-section document, scripts drive a section window and
// the state is read back from its controls; a screenshot shows the preview
// after a script's DisplayHTML.

#include "lua/vkLuaAPI.h"
#include "lua/vkLuaOwnership.h"

#include "foundation/vkPrompt.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "scripting/vkLua.h"
#include "preview/vkHtmlProvider.h"
#include "section/Section.h"
#include "shell/KelvoniLexFrm.h"
#include "shell/vkShellScriptBindings.h"
#include "services/vkWindowList.h"
#include "vkExportFixture.h"
#include "vkLuaRun.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"
#include "options/vkFieldEditControl.h"
#include "foundation/vkPlatformLinux.h"
#include "services/vkUsageLog.h"
#include "../../support/vkCaptureStdout.h"

#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace qsectionwin
{
class LuaSectionWindow : public ::testing::Test
{
protected:
    // One frame for the suite: the program makes one frame per process.
    static void SetUpTestSuite()
    {
        if (!qtest::HaveGui())
            return;
        tPromptSetNoUserInteraction(true);
        tApp()->SetNoUserInteraction(true);
        if (!g_pIORegistry->GetIOFlags(g_KelvoniFileGUID))
            tRegisterKelvoniFile(g_pIORegistry, nullptr);
        const std::string sDir = qtest::MakeTempDir("lua-section-window");
        const std::string sPath = sDir + "/two.wqdict";
        {
            qtest::tcExportFixture f;
            tcKelvoniFile file;
            file.AttachDoc(&f.doc);
            if (file.SaveAs(wxString::FromUTF8(sPath).wc_str(), nullptr) < 0)
                return;
            file.DetachDoc();
        }
        s_pFrame = new CFrameWindow("lua", wxPoint(0, 0), wxSize(1100, 760));
        s_pFrame->Show();
        std::wstring sName = wxString::FromUTF8(sPath).ToStdWstring();
        s_pFrame->OpenDocument(sName, true, false);
        qtest::PumpEvents(200);
        tAddShellScriptBindings();
        if (g_App.GetCurrentDoc() && tLuaRegisterAPI() == 1)
            s_pWindow = s_pFrame->GetSectionWindow(g_App.GetCurrentDoc()->GetDictionary()->GetSection(0));
    }
    static void TearDownTestSuite()
    {
        if (s_pFrame)
        {
            s_pFrame->TryCloseCurrentDocument();
            s_pFrame->Destroy();
            qtest::PumpEvents(200);
            // The frame is deleted on idle only; left pending, it would close
            // the next suite's document from inside that suite's first modal
            // loop.
            if (wxTheApp)
                wxTheApp->ProcessIdle();
        }
        s_pFrame = nullptr;
        s_pWindow = nullptr;
        tPromptSetNoUserInteraction(false);
        tApp()->SetNoUserInteraction(false);
    }
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
        ASSERT_NE(s_pWindow, nullptr);
        m_pFrame = s_pFrame;
        m_pWindow = s_pWindow;
        L = g_pLua;
        tcLuaLock lock(tLuaMutex());
        tLuaPushUserType(L, m_pWindow, "CSection");
        lua_setglobal(L, "w");
    }
    std::string Run(const std::string& sChunk)
    {
        tcLuaLock lock(tLuaMutex());
        return qtest::RunLua(L, sChunk).Text();
    }
    // The entry-list rows the control shows selected.
    std::vector<long> SelectedRows() const
    {
        std::vector<long> a;
        for (long n = m_pWindow->m_pEntryList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); n >= 0;
             n = m_pWindow->m_pEntryList->GetNextItem(n, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            a.push_back(n);
        return a;
    }
    static CFrameWindow* s_pFrame;
    static CSection* s_pWindow;
    CFrameWindow* m_pFrame = nullptr;
    CSection* m_pWindow = nullptr;
    lua_State* L = nullptr;
};
CFrameWindow* LuaSectionWindow::s_pFrame = nullptr;
CSection* LuaSectionWindow::s_pWindow = nullptr;
}
using namespace qsectionwin;

TEST_F(LuaSectionWindow, SelectionSearchTextAndRowsReadBackFromTheControls)
{
    ASSERT_NE(m_pWindow->m_pEntryList, nullptr);
    EXPECT_EQ(Run("return tFrameWindow() ~= nil, w:GetNumLemmaListEntries(), w:GetSortedEntry(-1), w:GetEntryVal(99)"),
              "true,4,nil,");
    EXPECT_EQ(Run("local e = w:GetLemmaListEntry(2) w:SetSelectedEntry(e:GetID()) tFakeIdleProcessMessageLoop(25) "
                  "return w:GetSelectedEntry() == e"),
              "true");
    EXPECT_EQ(SelectedRows(), std::vector<long>{2});
    EXPECT_EQ(Run("w:SetSelectedEntry(0) tFakeIdleProcessMessageLoop(25) return w:GetSelectedEntry()"), "nil");
    // The box's text as the user left it.
    ASSERT_NE(m_pWindow->m_pQuickSearch, nullptr);
    m_pWindow->m_pQuickSearch->ChangeValue("ban");
    EXPECT_EQ(Run("return w:GetQuickSearchText(), w:GetSearchText()"), "ban,ban");
    // Idle rounds: one per started 10 ms, none for 0.
    int nIdle = 0;
    auto fCount = [&](wxIdleEvent& e) {
        ++nIdle;
        e.Skip();
    };
    m_pFrame->Bind(wxEVT_IDLE, fCount);
    Run("tFakeIdleProcessMessageLoop(0)");
    EXPECT_EQ(nIdle, 0);
    Run("tFakeIdleProcessMessageLoop(25)");
    EXPECT_GE(nIdle, 3);
    m_pFrame->Unbind(wxEVT_IDLE, fCount);
}

TEST_F(LuaSectionWindow, APageAScriptShowsIsHandedToThePreview)
{
    const std::string sPage = "<html><body style='font-family:sans-serif'><h1>Shown by a script</h1>"
                              "<p>The section window's preview holds this page.</p></body></html>";
    // The section's own first page is built before the script shows its own.
    for (int i = 0; i < 50 && m_pWindow->m_bRefreshPreview; ++i)
        qtest::PumpEvents(100);
    qtest::PumpEvents(1000);
    lua_pushstring(L, sPage.c_str());
    lua_setglobal(L, "page");
    EXPECT_EQ(Run("return w:DisplayHTML(page) == page"), "true");
    EXPECT_EQ(m_pWindow->m_sPreviewHTML, sPage);
    qtest::PumpEvents(1500);
    const char* sShot = std::getenv("QUARN_SHOT");
    const std::string sPath = sShot ? sShot : qtest::MakeTempDir("lua-shot") + "/preview.png";
    EXPECT_TRUE(qtest::SaveScreenshot(sPath.c_str()));
}

namespace
{
size_t tCountOf(const std::string& s, const std::string& sPart)
{
    size_t n = 0;
    for (size_t at = s.find(sPart); at != std::string::npos; at = s.find(sPart, at + 1))
        ++n;
    return n;
}

// The log and the usage log that one run writes; the usage log of a
// participant in the test's own folder.
std::string tLinesOf(const std::function<void()>& fRun)
{
    const std::filesystem::path settings(tToUTF8(tPlatformVendorSettingsFile(L"Kelvora", L"Common")));
    std::filesystem::create_directories(settings.parent_path());
    qtest::WriteFile(settings.string(), "[ImprovementProgram]\nAlreadyAsked=1\nParticipate=1\n");
    const std::string sUsage = qtest::MakeTempDir("usage") + "/usage.log";
    tGetUsageLog()->Init(L"Kelvora", L"Common", tFromUTF8(sUsage));
    std::string sLog = qtest::tCaptureStdout(fRun);
    tGetUsageLog()->Done(false);
    std::filesystem::remove(settings);
    return sLog + qtest::ReadFile(sUsage);
}
}

// A binding that stands for a menu command writes what the command writes.
TEST_F(LuaSectionWindow, FrameBindingsWriteTheLinesOfTheirMenuCommands)
{
    struct tsRow
    {
        const char* sChunk;
        int nMenuID;
        std::vector<std::string> asLines;
    };
    const tsRow aRows[] = {
        {"tFrameWindow():ShowStatistics(false)", 26091, {"ui,ShowStatistics", "STATS: TOTAL: Took "}},
        {"tFrameWindow():ShowStatistics(true)", 26090, {"ui,ShowStatistics", "STATS: TOTAL: Took "}},
        {"tFrameWindow():ErrorCheck()", 26093, {"cmd,ErrorCheck", "DoErrorCheck"}},
    };
    for (const tsRow& row : aRows)
    {
        const std::string sByMenu = tLinesOf([&] {
            wxCommandEvent event(wxEVT_MENU, row.nMenuID);
            m_pFrame->GetEventHandler()->ProcessEvent(event);
        });
        const std::string sByScript = tLinesOf([&] { EXPECT_EQ(Run(row.sChunk), "") << row.sChunk; });
        for (const std::string& sLine : row.asLines)
        {
            EXPECT_GT(tCountOf(sByMenu, sLine), 0u) << row.nMenuID << " " << sLine << "\n" << sByMenu;
            EXPECT_EQ(tCountOf(sByScript, sLine), tCountOf(sByMenu, sLine)) << row.sChunk << " " << sLine << "\n"
                                                                            << sByScript;
        }
    }
}

// A script's Save As is the frame's operation and writes its usage line, as
// the menu command does; the copy is written where the chooser said.
TEST_F(LuaSectionWindow, AScriptsSaveAsWritesTheUsageLineOfTheOperation)
{
    const std::string sTarget = qtest::MakeTempDir("lua-save-as") + "/copy.wqtbase";
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>& aPaths) {
        aPaths = {tFromUTF8(sTarget)};
        return true;
    });
    tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int nDefault) { return nDefault; });
    tPromptSetNoUserInteraction(false);
    const std::string sLines = tLinesOf([&] { EXPECT_EQ(Run("return tFrameWindow():DoSaveAs()"), "true"); });
    tPromptSetNoUserInteraction(true);
    tPromptSetAnswerer({});
    tPromptSetFileAnswerer(nullptr);
    EXPECT_EQ(tCountOf(sLines, "ui,SaveAs\n"), 2u) << "the usage log and its copy in the log\n" << sLines;
    EXPECT_TRUE(std::filesystem::exists(sTarget)) << sLines;
}
