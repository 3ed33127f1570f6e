// The controller's interfaces that act on the main frame: "TmpWasFrm", the
// launch, web-search and clipboard methods and the browser window, against
// a real frame under the virtual display.
#include "../../support/vkFrameFixture.h"
#include "../search/vkMultiDocFixture.h"

#include "commands/vkController.h"
#include "commands/vkInterfaceLambda.h"
#include "commands/vkInterfaceLaunch.h"
#include "commands/vkInterfaceFrameCommands.h"
#include "commands/vkInterfaceMultiDoc.h"
#include "users/DlgKelvoniTerm.h"
#include "search/DlgMultiDocumentManager.h"
#include "search/vkPanelMultiDocSearch.h"
#include "services/vkEntryHelpers.h"
#include "shell/vkDlgAbout.h"
#include "server/vkDocumentServer.h"
#include "vkScreenshot.h"

#include "foundation/vkMemory.h"
#include "foundation/vkWebSearch.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cstdlib>

namespace
{
class FrameInterfaces : public tcFrameTest
{
protected:
    void TearDown() override
    {
        if (m_pController)
        {
            tSetController(nullptr);
            m_pController->Done();
            delete m_pController;
            m_pController = nullptr;
        }
        tcFrameTest::TearDown();
    }
    CFrameWindow* OpenWithController()
    {
        CFrameWindow* pFrame = OpenFrame();
        m_pController = new CController;
        m_pController->Init(false);
        m_pController->SetFrame(pFrame);
        tSetController(m_pController);
        return pFrame;
    }
    static int CountHelpWindows()
    {
        int n = 0;
        for (wxWindow* p : wxTopLevelWindows)
            n += dynamic_cast<CDlgHelp*>(p) != nullptr && !wxPendingDelete.Member(p);
        return n;
    }
    static std::wstring ClipboardText()
    {
        wxTextDataObject data;
        if (!wxTheClipboard->Open())
            return L"(closed)";
        wxTheClipboard->GetData(data);
        wxTheClipboard->Close();
        return data.GetText().ToStdWstring();
    }
    CController* m_pController = nullptr;
};
}

TEST_F(FrameInterfaces, TmpWasFrmAnswersItsTableAndRefusesMissingArguments)
{
    OpenWithController();
    tcInterfaceControllerTmpWasFrm i;
    tsClientCommand queued;
    while (FetchClientCommand(queued))
    {
    }
    const struct
    {
        const char* sMethod;
        std::vector<std::wstring> asArgs;
        bool bAnswer;
    } kCases[] = {
        {"section/", {}, true},
        {"section/other", {L"word"}, true},
        {"section/new_entry", {}, true},
        {"search_f6", {}, true},
        {"search_f3", {}, true},
        {"character_info", {}, true},
        {"linkedmode_corpus/", {}, true},
        {"linkedmode_corpus/NewEntry", {}, true},
        // No selected section window: known, nothing done.
        {"section/new_entry", {L"lemma"}, true},
        {"search_f6", {L"term"}, true},
        {"search_f3", {L"term"}, true},
        {"Section/new_entry", {L"lemma"}, false},
        {"nothing", {}, false},
    };
    for (const auto& k : kCases)
        EXPECT_EQ(i.ICallMethod(k.sMethod, k.asArgs), k.bAnswer) << k.sMethod;
    EXPECT_FALSE(FetchClientCommand(queued)) << "a queue command without its argument is not queued";
    EXPECT_EQ(m_pFrame->m_pCharacterDialog, nullptr);

    EXPECT_TRUE(i.ICallMethod("linkedmode_corpus/NewEntry", {L"Haus", L"ignored"}));
    ASSERT_TRUE(FetchClientCommand(queued));
    EXPECT_EQ(queued.m_sCommand, L"NewEntry");
    EXPECT_EQ(queued.m_sParameter, L"Haus");
    EXPECT_FALSE(FetchClientCommand(queued));

    EXPECT_TRUE(i.ICallMethod("section/LoadTagged", {}));
    const std::string sLog = Log();
    for (const char* s : {"section/new_entry needs an argument", "search_f6 needs an argument",
                          "search_f3 needs an argument", "character_info needs an argument",
                          "linkedmode_corpus/NewEntry needs an argument"})
        EXPECT_NE(sLog.find(s), std::string::npos) << s;
    tExpectInOrder(sLog, {"DoF6Search", "DoF3Search", "LoadTagged", "LoadTagged:Done"});
    EXPECT_EQ(sLog.find("Controller::DoF6Search"), std::string::npos) << "no section window, no search";
}

TEST_F(FrameInterfaces, CharacterToolTakesItsSizeFromTheFrameWidth)
{
    CFrameWindow* pFrame = OpenWithController();
    tcInterfaceControllerTmpWasFrm i;
    const struct
    {
        int nFrameWidth;
        wxSize expected;
    } kCases[] = {{400, wxSize(340, 230)}, {3000, wxSize(1260, 920)}};
    wxWindow* pBefore = nullptr;
    // The menu bar would keep the frame wider than 400.
    pFrame->SetMenuBar(nullptr);
    pFrame->SetMinSize(wxSize(100, 100));
    for (const auto& k : kCases)
    {
        pFrame->SetSize(k.nFrameWidth, 500);
        qtest::PumpEvents(20);
        ASSERT_EQ(pFrame->GetSize().GetWidth(), k.nFrameWidth);
        EXPECT_TRUE(i.ICallMethod("character_info", {L"\u00e9"}));
        ASSERT_NE(pFrame->m_pCharacterDialog, nullptr);
        EXPECT_NE(pFrame->m_pCharacterDialog, pBefore) << "the old dialog is replaced";
        pBefore = pFrame->m_pCharacterDialog;
        EXPECT_EQ(pFrame->m_pCharacterDialog->GetSize(), k.expected) << k.nFrameWidth;
    }
    qtest::PumpEvents(50);
    if (const char* sShot = std::getenv("QUARN_SHOT_DIR"))
        qtest::SaveScreenshot((std::string(sShot) + "/character.png").c_str());
    pFrame->CloseOpenDialogs();
    EXPECT_EQ(pFrame->m_pCharacterDialog, nullptr);
}

TEST_F(FrameInterfaces, MultiDocumentManagerOpensOnceAndComesBackRestored)
{
    CFrameWindow* pFrame = OpenWithController();
    tcInterfaceControllerTmpWasFrm i;
    EXPECT_TRUE(i.ICallMethod("mdm/open", {}));
    wxWindow* pManager = pFrame->m_pMultiDocManager;
    ASSERT_NE(pManager, nullptr);
    EXPECT_TRUE(pManager->IsShown());
    auto* pTop = dynamic_cast<wxTopLevelWindow*>(pManager);
    ASSERT_NE(pTop, nullptr);
    pTop->Iconize(true);
    qtest::PumpEvents(20);
    pFrame->OpenMultiDocumentManager(true);
    EXPECT_EQ(pFrame->m_pMultiDocManager, pManager);
    EXPECT_FALSE(pTop->IsIconized());
    EXPECT_TRUE(i.ICallMethod("mdm/search", {L"word"}));
    EXPECT_EQ(pFrame->m_pMultiDocManager, pManager);
    auto* pDialog = dynamic_cast<CDlgMultiDocumentManager*>(pManager);
    ASSERT_NE(pDialog, nullptr);
    ASSERT_NE(pDialog->GetSearchPanel(), nullptr);
    EXPECT_EQ(pDialog->GetSearchPanel()->m_sLastSearch, L"word");
    // "show_all" finds the frame's window.
    EXPECT_TRUE(tcInterfaceRegistry::ICallMethodInNamedInterface0("multidoc", "show_all"));
    pFrame->CloseOpenDialogs();
    EXPECT_EQ(pFrame->m_pMultiDocManager, nullptr);
    pFrame->CloseOpenDialogs();
}

TEST_F(FrameInterfaces, MultiDocCommandsReachTheLoadedDocumentsAndTheManagersWindow)
{
    CFrameWindow* pFrame = OpenWithController();
    g_MultiDocumentManager.Clear();
    const std::string sPath = m_sDir + "/two.tmx";
    qtest::WriteFile(sPath, qmdoc::Tmx(2));
    ASSERT_TRUE(g_MultiDocumentManager.LoadDocument(qmdoc::W(sPath)));
    tcInterfaceControllerTmpWasFrm frame;
    EXPECT_TRUE(frame.ICallMethod("mdm/open", {}));
    CDlgMultiDocumentManager* pDialog = tMultiDocumentManagerWindow();
    ASSERT_NE(pDialog, nullptr);
    tcInterfaceMultiDoc multidoc;
    EXPECT_TRUE(multidoc.ICallMethod("show_all", {}));
    EXPECT_EQ(pDialog->GetSearchPanel()->m_Results.aMatches.size(), 2u);

    auto pTermbase = std::make_unique<qmdoc::tsTermbase>();
    // The units' languages; a termbase without them refuses the units.
    {
        tsTermbaseSetup setup;
        setup.m_aLanguages = {{L"en", L"en"}, {L"de", L"de"}};
        SetupTermbaseLanguages(&pTermbase->doc, setup);
    }
    g_App.AppSetDoc(&pTermbase->doc);
    std::vector<std::wstring> asAsked;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        asAsked.push_back(sText);
        return int(wxYES);
    });
    const bool bOldNoUser = tApp()->GetNoUserInteraction();
    tApp()->SetNoUserInteraction(false);
    tPromptSetNoUserInteraction(false);
    EXPECT_TRUE(multidoc.ICallMethod("auto_add_all_from_all_documents", {}));
    EXPECT_EQ(pTermbase->pSection->GetNumChildren(), 2u);
    EXPECT_TRUE(multidoc.ICallMethod("auto_add_all_from_selected_documents", {qmdoc::W(sPath)}));
    EXPECT_EQ(pTermbase->pSection->GetNumChildren(), 4u);
    EXPECT_EQ(asAsked, (std::vector<std::wstring>{tMultiDocAddAllQuestion(1),
                                                   tMultiDocAddSelectedQuestion({qmdoc::W(sPath)})}));

    tPromptSetAnswerer(nullptr);
    tApp()->SetNoUserInteraction(bOldNoUser);
    tSetIndexByAttribute(nullptr);
    g_App.AppSetDoc(nullptr);
    pFrame->CloseOpenDialogs();
    qtest::PumpEvents(10);
    g_MultiDocumentManager.Clear();
}

TEST_F(FrameInterfaces, BrowserKeepsOneWindowPerAddress)
{
    CFrameWindow* pFrame = OpenWithController();
    const std::string sA = m_sDir + "/a.html", sB = m_sDir + "/b.html";
    qtest::WriteFile(sA, "<html><body>A</body></html>");
    qtest::WriteFile(sB, "<html><body>B</body></html>");
    ASSERT_NE(pFrame->m_pModuleManager, nullptr);
    const int nBefore = CountHelpWindows();
    tOpenBrowser(sA);
    tOpenBrowser(sA);
    EXPECT_EQ(CountHelpWindows(), nBefore + 1);
    tOpenBrowser(sB);
    EXPECT_EQ(CountHelpWindows(), nBefore + 2);
    ASSERT_NE(pFrame->m_pModuleManager->FindByName("browser:" + sA), nullptr);
    ASSERT_NE(pFrame->m_pModuleManager->FindByName("browser:" + sB), nullptr);

    // A window the user closed is not deleted again by the next call.
    auto* pModule = dynamic_cast<tcModule_wxWindow*>(pFrame->m_pModuleManager->FindByName("browser:" + sB));
    ASSERT_NE(pModule, nullptr);
    delete pModule->m_pWindow;
    EXPECT_EQ(pModule->m_pWindow, nullptr);
    tOpenBrowser(sB);
    EXPECT_EQ(CountHelpWindows(), nBefore + 2);
    qtest::PumpEvents(50);
}

TEST_F(FrameInterfaces, WithoutAFrameTheBrowserOpensNothing)
{
    const int nBefore = CountHelpWindows();
    tOpenBrowser("file:///nowhere.html");
    EXPECT_EQ(CountHelpWindows(), nBefore);
}

TEST_F(FrameInterfaces, LaunchStartsTheCorpusProgramWithoutArguments)
{
    qtest::tcFakeProgram corpus("wqCorpus", "printf '%s|%s\\n' \"$#\" \"$*\" >> \"$(dirname \"$0\")/started.txt\"\n");
    const std::string sRecord = corpus.Dir() + "/started.txt";
    tcInterfaceLaunch launch;
    EXPECT_FALSE(launch.ICallMethod("Other", {}));
    EXPECT_TRUE(launch.ICallMethod("wqCorpus", {L"--ignored"}));
    EXPECT_TRUE(qtest::PumpUntil([&] { return qtest::ReadFile(sRecord) == "0|\n"; }));
    EXPECT_TRUE(launch.ICallMethod("wqCorpusLinked", {}));
    EXPECT_TRUE(qtest::PumpUntil([&] { return qtest::ReadFile(sRecord) == "0|\n0|\n"; })) << qtest::ReadFile(sRecord);
    const std::string sLog = Log();
    tExpectInOrder(sLog, {"tLaunch_wqCorpus", "tLaunch_wqCorpusLinked"});
}

TEST_F(FrameInterfaces, LaunchWithoutTheCorpusProgramLogsIt)
{
    qtest::tcEnvGuard path("PATH", m_sDir.c_str());
    tcInterfaceLaunch launch;
    EXPECT_TRUE(launch.ICallMethod("wqCorpusLinked", {}));
    EXPECT_NE(Log().find("is not beside this program or on PATH"), std::string::npos);
}

TEST_F(FrameInterfaces, WebSearchKeysReachTheOpener)
{
    qtest::tcFakeProgram opener("xdg-open", "printf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    const std::string sRecord = opener.Dir() + "/opened.txt";
    tcInterfaceWebsearch web;
    EXPECT_TRUE(web.ICallMethod("duckduckgo", {}));
    EXPECT_TRUE(web.ICallMethod("no_such_engine", {L"x"}));
    EXPECT_TRUE(web.ICallMethod("duckduckgo", {L"a b"}));
    const std::string sExpected = "https://" + wxString(tGetWebSearchHostC()).utf8_string() + "/?q=a+b\n";
    EXPECT_TRUE(qtest::PumpUntil([&] { return qtest::ReadFile(sRecord) == sExpected; })) << qtest::ReadFile(sRecord);
    // The variant call passes through as text.
    EXPECT_TRUE(web.ICallMethodNew("generic_website", {tcVariant(L"https://example.org/x")}).GetBool());
    EXPECT_TRUE(qtest::PumpUntil(
        [&] { return qtest::ReadFile(sRecord) == sExpected + "https://example.org/x\n"; }))
        << qtest::ReadFile(sRecord);
}

TEST_F(FrameInterfaces, ClipboardCopiesOnlyAWideStringFirstArgument)
{
    OpenWithController();
    tcInterface* pClipboard = tcInterfaceRegistry::FindNamedInterface("Clipboard");
    ASSERT_NE(pClipboard, nullptr);
    EXPECT_FALSE(pClipboard->ICallMethod("Copy", {L"strings are refused"}));
    EXPECT_TRUE(pClipboard->ICallMethodNew("Copy", {tcVariant(L"first")}).GetBool());
    EXPECT_EQ(ClipboardText(), L"first");
    EXPECT_TRUE(pClipboard->ICallMethodNew("Copy", {tcVariant(int32_t(7))}).GetBool());
    EXPECT_TRUE(pClipboard->ICallMethodNew("Copy", {}).GetBool());
    EXPECT_EQ(ClipboardText(), L"first");
    EXPECT_FALSE(pClipboard->ICallMethodNew("Paste", {tcVariant(L"x")}).GetBool());
}

TEST(InterfaceLambda, ANameInBothMapsRunsTheCallWithoutArguments)
{
    tcInterfaceLambda lambda;
    int nPlain = 0, nWithArgs = 0;
    lambda.AddCall("Both", [&] { ++nPlain; });
    lambda.AddCallWithArgs("Both", [&](const std::vector<tcVariant>&) { ++nWithArgs; });
    lambda.AddCallWithArgs("Args", [&](const std::vector<tcVariant>& a) { nWithArgs += static_cast<int>(a.size()); });
    lambda.AddCall("Empty", nullptr);
    EXPECT_TRUE(lambda.ICallMethodNew("Both", {tcVariant(true)}).GetBool());
    EXPECT_EQ(nPlain, 1);
    EXPECT_EQ(nWithArgs, 0);
    EXPECT_TRUE(lambda.ICallMethodNew("Args", {tcVariant(true), tcVariant(false)}).GetBool());
    EXPECT_EQ(nWithArgs, 2);
    EXPECT_TRUE(lambda.ICallMethodNew("Empty", {}).GetBool());
    EXPECT_FALSE(lambda.ICallMethodNew("None", {}).GetBool());
    EXPECT_FALSE(lambda.ICallMethod("Both", {}));
    EXPECT_EQ(nPlain, 1);
}
