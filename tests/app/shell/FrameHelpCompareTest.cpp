// The frame's help window and help links, the start of a compare and the
// online-publishing presets of an export.
#include "vkPageNonce.h"
#include "../../support/vkDocFixture.h"
#include "../../support/vkFrameFixture.h"

#include "compare/vkDlgCompare.h"
#include "exporters/OnlineExportOptions.h"
#include "exporters/OnlinePublishingOptions.h"
#include "shell/vkDlgAbout.h"
#include "settings/vkOptions.h"
#include "settings/vkSettingKey.h"
#include "services/vkAssertReports.h"
#include "shell/vkHelpCommands.h"
#include "menus/StartPage.h"
#include "filters/vkWordParser.h"
#include "model/vkNodeHelpers.h"
#include "preview/vkHTMLPage.h"
#include "section/Section.h"
#include "preview/vkHTMLPopup.h"
#include "statistics/vkStatsCommands.h"
#include "vkScreenshot.h"
#include "vkTestProcess.h"

#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "foundation/vkDebug.h"
#include "foundation/vkPrompt.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "services/vkFrameCommands.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkStyle.h"
#include "settings/vkConfig.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/filefn.h>
#include <wx/menu.h>
#include <wx/stopwatch.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Puts an xdg-open first on PATH that appends its argument count and
// arguments to a file, for as long as it lives.
class tcRecordingOpener
{
public:
    // With bViewer the system names a viewer for every file (xdg-mime);
    // without, for none.
    explicit tcRecordingOpener(bool bViewer = true)
    {
        // A fresh directory for each object keeps the recorded lines of one opener apart from
        // those of another.
        m_sDir = qtest::MakeTempDir("opener");
        m_sFile = m_sDir + "/calls.txt";
        const std::string sScript = m_sDir + "/xdg-open";
        // The count goes first because "$*" joins the arguments with blanks: one argument "a b"
        // gives "1|a b", while two arguments a and b give "2|a b". Appending lets several openers,
        // running at once, leave a line each.
        qtest::WriteFile(sScript, "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$*\" >> '" + m_sFile + "'\n");
        // A PATH search skips a file without execute permission, so without this the system's own
        // xdg-open would be started.
        chmod(sScript.c_str(), 0755);
        const std::string sMime = m_sDir + "/xdg-mime";
        // The second argument picks the answer, as in "xdg-mime query default application/pdf".
        // Without a viewer the "default" branch is left out, so that query prints nothing and
        // still ends with status 0.
        qtest::WriteFile(sMime, std::string("#!/bin/sh\ncase \"$2\" in filetype) echo application/pdf ;; ") +
                                    (bViewer ? "default) echo viewer.desktop ;; " : "") + "esac\n");
        chmod(sMime.c_str(), 0755);
        const char* sPath = std::getenv("PATH");
        // Copied into a string before setenv, which may make the pointer from getenv invalid.
        m_sOldPath = sPath ? sPath : "";
        // Children inherit the environment at their start, so this object must live until the code
        // under test has started its opener. The old directories stay behind the new one for other
        // programs.
        setenv("PATH", (m_sDir + ":" + m_sOldPath).c_str(), 1);
    }
    // Puts back the PATH read by the constructor. Objects must therefore end in the reverse order
    // of their making, as locals do.
    ~tcRecordingOpener() { setenv("PATH", m_sOldPath.c_str(), 1); }
    // The recorded lines once n have arrived, or what came within 5 s.
    std::vector<std::string> Calls(size_t n)
    {
        // Polls the file while pumping events, so that the program can go on working during the
        // wait. More than n lines are returned if they are there, and a file not yet written
        // counts as no lines. With n = 0 the first read ends the loop, so a caller that expects no
        // call has to pump events for a while first.
        std::vector<std::string> a;
        wxStopWatch watch;
        while (watch.Time() < 5000)
        {
            // Each round reads the file again from its start, so the lines of the round before
            // must go or they would be counted twice.
            a.clear();
            std::ifstream in(m_sFile);
            for (std::string s; std::getline(in, s);)
                a.push_back(s);
            if (a.size() >= n)
                break;
            qtest::PumpEvents(20);
        }
        return a;
    }
    std::string m_sDir, m_sFile, m_sOldPath;
};

// A data source that opens nothing and refuses the document lock. It stops a compare at the lock
// message, before any file is asked for.
class tcUnlockedIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return wxString(); }
    bool CheckDocLock() override { return false; }
};
}  // namespace

using FrameHelp = tcFrameTest;

// Opens the help window over a small and a large frame. Position and size follow from the frame's
// outer size, each side counted as at least 200. For 780 by 585 this gives x = 390 + 10, y = 292 -
// 40, width = 390 - 20 and height = 292 + 20, the halves being whole numbers.
TEST_F(FrameHelp, HelpWindowIsPlacedByTheFrameWithA200PixelFloorAndReplaced)
{
    CFrameWindow* pFrame = OpenFrame();
    const struct
    {
        wxSize frame;
        wxRect expected;
    } kCases[] = {
        {wxSize(120, 90), wxRect(110, 60, 80, 120)},
        {wxSize(780, 585), wxRect(400, 252, 370, 312)},
    };
    wxWindow* pBefore = nullptr;
    for (const auto& k : kCases)
    {
        pFrame->SetSize(k.frame);
        qtest::PumpEvents(20);
        // The size is read back because the display may not grant the one asked for; the expected
        // rectangle follows the real one.
        const wxSize outer = pFrame->GetSize();
        const int w = std::max(outer.x, 200), h = std::max(outer.y, 200);
        const wxRect expected(w / 2 + 10, h / 2 - 40, w / 2 - 20, h / 2 + 20);
        // Below the floor every small frame gives the same window.
        if (outer == k.frame || (k.frame.x <= 200 && outer.x <= 200 && outer.y <= 200))
        {
            EXPECT_EQ(expected, k.expected);
        }
        tFrameFace()->ShowHelp(L"about:blank");
        qtest::PumpEvents(30);
        auto* pHelp = dynamic_cast<CDlgHelp*>(pFrame->m_pHelpWindow);
        ASSERT_NE(pHelp, nullptr);
        // Only the pointer values are compared; the earlier window may be gone by now and must not
        // be used through pBefore. In the first pass pBefore is null.
        EXPECT_NE(pHelp, pBefore) << "a second call replaces the window";
        EXPECT_EQ(pHelp->GetTitle(), "Help");
        // A loaded display moves and sizes a new window in its own time.
        qtest::PumpUntil([&] { return pHelp->GetRect() == expected; }, 5000);
        EXPECT_EQ(pHelp->GetSize(), expected.GetSize());
        EXPECT_EQ(pHelp->GetPosition(), expected.GetPosition());
        EXPECT_TRUE(pHelp->IsShown());
        pBefore = pHelp;
    }
    int nHelpWindows = 0;
    // A destroyed top-level window stays in wxTopLevelWindows until its deferred deletion, so
    // those waiting in wxPendingDelete are left out of the count.
    for (wxWindow* p : wxTopLevelWindows)
        if (dynamic_cast<CDlgHelp*>(p) && !wxPendingDelete.Member(p))
            ++nHelpWindows;
    EXPECT_EQ(nHelpWindows, 1);
}

// Runs the three site pages first without a host and then with one, with the guide in between. The
// list compared at the end holds four lines, so an opener line from the first round would break
// the match.
TEST_F(FrameHelp, HelpLinksOpenOneArgumentEachThroughTheOpener)
{
    OpenFrame();
    tcRecordingOpener opener;
    const std::wstring sOldHost = tGetFaultReportHost();
    // No maker host: the site pages open nothing and say why, the guide
    // still opens.
    tSetFaultReportHost(L"");
    const auto fSitePages = [] {
        tOnFAQ();
        tOnHelpVideos();
        tOnSupport();
    };
    int nSaid = 0;
    // Answers each message with its default button and counts it: three pages, three messages.
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int nDefault) {
        ++nSaid;
        return nDefault;
    });
    fSitePages();
    tPromptSetAnswerer({});
    EXPECT_EQ(nSaid, 3);
    // The guide is opened where one is installed: a program folder of the
    // test's own holds one.
    const wxString sAppPathBefore = g_sAppPath;
    const std::string sProgram = qtest::MakeTempDir("program");
    mkdir((sProgram + "/Documentation").c_str(), 0700);
    const std::string sGuide = sProgram + "/Documentation/Vantor Suite User Guide.pdf";
    qtest::WriteFile(sGuide, "%PDF-1.4\n");
    // This folder has no closing slash, yet the expected path has one separator before
    // "Documentation". The global is changed for the one call only, as other code reads it too.
    g_sAppPath = wxString::FromUTF8(sProgram);
    tOnUserGuide();
    g_sAppPath = sAppPathBefore;
    tSetFaultReportHost(L"help.example.org");
    fSitePages();
    tSetFaultReportHost(sOldHost);

    // The openers run side by side, so their lines come in any order.
    std::vector<std::string> asCalls = opener.Calls(4);
    std::sort(asCalls.begin(), asCalls.end());
    // The guide's path goes as one argument, blanks as they are.
    std::vector<std::string> asExpected = {
        "1|" + sGuide, "1|https://help.example.org/faq.html", "1|https://help.example.org/videos/",
        "1|https://help.example.org/support/"};
    std::sort(asExpected.begin(), asExpected.end());
    EXPECT_EQ(asCalls, asExpected);
}

// Sends each menu command to the frame with an empty host name. Every row must give one message
// that begins with the name of its page and mentions the setting to fill in, and no opener may
// start.
TEST_F(FrameHelp, EveryMakerPageCommandSaysWhyWhenTheBuildHasNoMakerHost)
{
    OpenFrame();
    tcRecordingOpener opener;
    const std::wstring sOldHost = tGetFaultReportHost();
    tSetFaultReportHost(L"");
    struct tsRow
    {
        int nID;
        const wchar_t* sPage;
    };
    const tsRow aRows[] = {
        {26337, L"The FAQ page"},        {26338, L"The videos page"}, {26339, L"The maker's web site"},
        {26340, L"The support page"},    {26341, L"The update check"}, {26199, L"The extensions page"},
    };
    // Prompts have to reach the answerer here, so a user is taken as present; the former state is
    // kept to be put back after the loop.
    const bool bNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(false);
    for (const tsRow& row : aRows)
    {
        std::vector<std::wstring> asMessages;
        tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int nDefault) {
            asMessages.push_back(sText);
            return nDefault;
        });
        wxCommandEvent event(wxEVT_MENU, row.nID);
        m_pFrame->GetEventHandler()->ProcessEvent(event);
        // The answerer holds a reference to asMessages, which ends with this pass, so it is
        // removed before the checks can leave the function.
        tPromptSetAnswerer({});
        ASSERT_EQ(asMessages.size(), 1u) << row.nID;
        // Searching backwards from position 0 can match at the start only, so 0 means that the
        // text begins with the page's name.
        EXPECT_EQ(asMessages[0].rfind(row.sPage, 0), 0u) << row.nID << ": " << tToUTF8(asMessages[0]);
        EXPECT_NE(asMessages[0].find(L"QUARN_FAULT_REPORT_HOST"), std::wstring::npos) << row.nID;
    }
    tPromptSetNoUserInteraction(bNoUser);
    tSetFaultReportHost(sOldHost);
    // Calls(0) reads the file once without waiting; this pause gives an opener started by mistake
    // the time to write its line.
    qtest::PumpEvents(300);
    EXPECT_TRUE(opener.Calls(0).empty());
}

TEST_F(FrameHelp, TheUserGuideCommandSaysWhenNoGuideIsInstalledAndNamesTheReadme)
{
    OpenFrame();
    // F1 is the section window's Attributes page; the menu item takes no key.
    wxMenuItem* pItem = m_pFrame->GetMenuBar() ? m_pFrame->GetMenuBar()->FindItem(26336) : nullptr;
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(pItem->GetItemLabelText(), "User guide");
    // GetAccel returns a new object that the caller must delete, or null when the item has no key.
    std::unique_ptr<wxAcceleratorEntry> pAccel(pItem->GetAccel());
    // The text after << is evaluated only when the check fails, and then pAccel is not null, so
    // ToString is never called through a null pointer.
    EXPECT_EQ(pAccel, nullptr) << pAccel->ToString();
    tcRecordingOpener opener;
    const wxString sAppPathBefore = g_sAppPath;
    // An empty program folder stands for an installation without a guide.
    g_sAppPath = wxString::FromUTF8(qtest::MakeTempDir("program-without-guide"));
    std::vector<std::wstring> asMessages;
    const bool bNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(false);
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int nDefault) {
        asMessages.push_back(sText);
        return nDefault;
    });
    tOnUserGuide();
    tPromptSetAnswerer({});
    tPromptSetNoUserInteraction(bNoUser);
    // All changed globals are back before the first ASSERT, which returns from the function when
    // it fails.
    g_sAppPath = sAppPathBefore;
    ASSERT_EQ(asMessages.size(), 1u);
    EXPECT_NE(asMessages[0].find(L"No user guide is installed"), std::wstring::npos);
    EXPECT_NE(asMessages[0].find(L"README.md"), std::wstring::npos);
    EXPECT_NE(asMessages[0].find(L"cmark and groff"), std::wstring::npos) << "what the guide would need";
    // Nothing is handed to the opener.
    qtest::PumpEvents(300);
    EXPECT_TRUE(opener.Calls(0).empty());
}

// Checks the guide that the build made, first its path, its type and its text, then that the menu
// command passes it to the opener as one argument.
TEST_F(FrameHelp, TheBuildWritesTheUserGuideBesideTheProgramAndTheCommandHandsItOn)
{
    // The program's folder as the program sees it, with its closing slash.
    const wxString sAppPathBefore = g_sAppPath;
    // With the closing slash in the folder name, the path must still come out with a single
    // separator before "Documentation". The path is worked out while the global is set, which is
    // put back right after.
    g_sAppPath = wxString::FromUTF8(QUARN_BIN_DIR "/");
    const std::string sGuide = tToUTF8(tUserGuideFile());
    g_sAppPath = sAppPathBefore;
    EXPECT_EQ(sGuide, QUARN_BIN_DIR "/Documentation/Vantor Suite User Guide.pdf") << "one separator between";
    ASSERT_TRUE(wxFileExists(wxString::FromUTF8(sGuide))) << sGuide;
    EXPECT_EQ(0u, qtest::ReadFile(sGuide).rfind("%PDF-", 0));
    // It is the README as a document: its sections are there as text.
    std::string sText;
    // The last "-" makes pdftotext write to standard output, which lands in sText. A failed run
    // ends the test here, as the searches below would have no text to look through.
    ASSERT_EQ(0, qtest::RunProgram({"/usr/bin/pdftotext", "-enc", "UTF-8", sGuide, "-"}, std::string(), &sText));
    for (const char* s : {"Set-up on a fresh Debian 12 machine", "What it does", "bash scripts/run"})
        EXPECT_NE(sText.find(s), std::string::npos) << s;
    // The command opens it, and says nothing of a missing guide.
    OpenFrame();
    tcRecordingOpener opener;
    std::vector<std::wstring> asMessages;
    const bool bNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(false);
    tPromptSetAnswerer([&](const std::wstring& sMessage, const std::wstring&, long, int nDefault) {
        asMessages.push_back(sMessage);
        return nDefault;
    });
    g_sAppPath = wxString::FromUTF8(QUARN_BIN_DIR "/");
    // The same command number as the "User guide" menu item, so the frame's event table is tested
    // along with the handler.
    wxCommandEvent event(wxEVT_MENU, 26336);
    m_pFrame->GetEventHandler()->ProcessEvent(event);
    g_sAppPath = sAppPathBefore;
    tPromptSetAnswerer({});
    tPromptSetNoUserInteraction(bNoUser);
    EXPECT_TRUE(asMessages.empty()) << (asMessages.empty() ? std::string() : tToUTF8(asMessages[0]));
    // Comparing the whole list checks three things at once: one call, one argument, and the blanks
    // in the file name left as they are.
    EXPECT_EQ(opener.Calls(1), std::vector<std::string>{"1|" + sGuide});
}

// Where the system names no viewer for the guide, no opener is started and
// the user is told where the file is.
TEST_F(FrameHelp, WithoutAViewerTheUserGuideCommandSaysWhereTheGuideIs)
{
    OpenFrame();
    tcRecordingOpener opener(false);
    std::vector<std::wstring> asMessages;
    const bool bNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(false);
    tPromptSetAnswerer([&](const std::wstring& sMessage, const std::wstring&, long, int nDefault) {
        asMessages.push_back(sMessage);
        return nDefault;
    });
    const wxString sAppPathBefore = g_sAppPath;
    g_sAppPath = wxString::FromUTF8(QUARN_BIN_DIR "/");
    // Must be read while g_sAppPath still points to the build's folder, because the path is
    // derived from it.
    const std::string sGuide = tToUTF8(tUserGuideFile());
    wxCommandEvent event(wxEVT_MENU, 26336);
    m_pFrame->GetEventHandler()->ProcessEvent(event);
    g_sAppPath = sAppPathBefore;
    tPromptSetAnswerer({});
    tPromptSetNoUserInteraction(bNoUser);
    ASSERT_EQ(asMessages.size(), 1u);
    EXPECT_NE(tToUTF8(asMessages[0]).find(sGuide), std::string::npos) << tToUTF8(asMessages[0]);
    qtest::PumpEvents(300);
    EXPECT_TRUE(opener.Calls(0).empty());
}

using FrameCompare = tcFrameTest;

// Takes DoFileCompare through its outcomes in turn: lock refused, file chosen, open dialog
// replaced, and no file chosen. The steps build on each other: the message count and the dialog of
// one are checked again in a later one.
TEST_F(FrameCompare, LockBatchModeAndAReplacedDialog)
{
    const std::string sDir = qtest::MakeTempDir("compare");
    const std::string sMine = sDir + "/mine.wqdict", sOther = sDir + "/other.wqdict";
    ASSERT_TRUE(qshell::tWriteDocument(sMine, qshell::tSections(1)));
    ASSERT_TRUE(qshell::tWriteDocument(sOther, qshell::tSections(1)));
    CFrameWindow* pFrame = OpenFrame();
    // The registry is global and may already hold the format from an earlier test, so it is
    // registered only when its flags read as 0.
    if (!g_pIORegistry->GetIOFlags(g_KelvoniFileGUID))
        tRegisterKelvoniFile(g_pIORegistry, nullptr);
    // Widens the path byte by byte, which is right only for ASCII characters; the test's own paths
    // must keep to that.
    std::wstring sCopy(sMine.begin(), sMine.end());
    pFrame->OpenDocument(sCopy, true, false);
    qtest::PumpEvents(20);
    ASSERT_NE(g_App.GetCurrentDoc(), nullptr);

    std::vector<std::wstring> asMessages;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int nDefault) {
        asMessages.push_back(sText);
        return nDefault;
    });
    int nAsked = 0;
    // Stands in for the file chooser: it checks the title and the filter of the request, hands
    // back the second document and returns true for "chosen".
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& request, std::vector<std::wstring>& aPaths) {
        ++nAsked;
        EXPECT_EQ(request.sTitle, L"Choose the document to compare with");
        EXPECT_NE(request.sWildcard.find(L"(*.wqtbase)|*.wqtbase|"), std::wstring::npos);
        aPaths.assign(1, std::wstring(sOther.begin(), sOther.end()));
        return true;
    });

    // An IO whose document is not locked: the message, nothing else.
    {
        // The real IO has to be current again before this block ends, since the context would
        // otherwise point to a destroyed local object.
        tcIO* pReal = g_App.GetCurrentIO();
        tcUnlockedIO unlocked;
        g_App.AppSetIO(&unlocked);
        pFrame->DoFileCompare(false);
        g_App.AppSetIO(pReal);
    }
    ASSERT_EQ(asMessages.size(), 1u);
    EXPECT_NE(asMessages[0].find(L"You must first lock the database"), std::wstring::npos);
    // The lock is checked before the chooser is shown, so a refused compare has asked for no file.
    EXPECT_EQ(nAsked, 0);
    EXPECT_EQ(pFrame->m_pCompareDialog, nullptr);

    // The native file holds its lock: the chooser, then the dialog.
    pFrame->DoFileCompare(false);
    qtest::PumpEvents(30);
    EXPECT_EQ(nAsked, 1);
    wxWindow* pFirst = pFrame->m_pCompareDialog;
    ASSERT_NE(dynamic_cast<CDlgCompare*>(pFirst), nullptr);
    // The dialog is 25 pixels smaller than the frame each way: a frame of 800 by 600 gives 775 by
    // 575.
    EXPECT_EQ(pFirst->GetSize(), pFrame->GetSize() - wxSize(25, 25));
    // A second compare replaces the open dialog.
    pFrame->DoFileCompare(true);
    qtest::PumpEvents(30);
    EXPECT_NE(pFrame->m_pCompareDialog, pFirst);
    EXPECT_NE(dynamic_cast<CDlgCompare*>(pFrame->m_pCompareDialog), nullptr);
    int nOpen = 0;
    for (wxWindow* p : wxTopLevelWindows)
        if (dynamic_cast<CDlgCompare*>(p) && !wxPendingDelete.Member(p))
            ++nOpen;
    EXPECT_EQ(nOpen, 1);

    // Without a user the chooser answers no file: nothing opens.
    tPromptSetFileAnswerer(nullptr);
    tPromptSetNoUserInteraction(true);
    // Kept to show that a compare given up at the chooser leaves the open dialog in place and does
    // not close it first.
    wxWindow* pOpen = pFrame->m_pCompareDialog;
    pFrame->DoFileCompare(false);
    tPromptSetNoUserInteraction(false);
    EXPECT_EQ(pFrame->m_pCompareDialog, pOpen);
    // Still the one lock message from the first step: giving up at the chooser adds no message of
    // its own.
    EXPECT_EQ(asMessages.size(), 1u);
    tPromptSetAnswerer(nullptr);

    const std::string sLog = qtest::ReadFile(m_sLog);
    EXPECT_NE(sLog.find("FRM:DoFileCompare"), std::string::npos);
}

// Posts each menu command and looks at the open trace scopes from inside the question it asks,
// since they are open only while the handler runs. The log lines are read at the end, for all rows
// together.
TEST_F(FrameCompare, TheFileMenuHandlersOpenTheirTraceScopesAndLogTheirNames)
{
    tcDocument doc;
    doc.CreateDoc(L"");
    CFrameWindow* pFrame = OpenFrame();
    tcUnlockedIO unlocked;
    // The document and this IO are locals joined by hand, so they must be taken out of the
    // application context and parted again before the function ends.
    unlocked.AttachDoc(&doc);
    g_App.AppSetDoc(&doc);
    g_App.AppSetIO(&unlocked);
    // Each handler stops at its first question, answered No or Cancel: the
    // compares at the unlocked document, File/Exit at the unsaved changes.
    const struct
    {
        int nID;
        const char* sScope;
        // The newline closes the first two lines on purpose: without it "FRM:OnFileCompare" would
        // also be found in "FRM:OnFileCompareOutputText", and the first row would pass on the
        // second row's log line.
        const char* sLogLine;
    } aRows[] = {
        {26010, "OnFileCompare", "FRM:OnFileCompare\n"},
        {26011, "OnFileCompareOutputText", "FRM:OnFileCompareOutputText\n"},
        {wxID_EXIT, "OnQuit", "OnQuit: Could not exit the application"},
    };
    for (const auto& row : aRows)
    {
        SCOPED_TRACE(row.sScope);
        // Set again for each row, so that File/Exit finds unsaved changes to ask about.
        doc.SetDirty();
        std::wstring sOpen;
        tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) {
            // Runs in the middle of the handler; if a command asks more than once, the scopes of
            // its last question are kept.
            sOpen = tDebugContextString();
            return int(wxCANCEL);
        });
        // Posting only queues the command. The three rounds below run it, and also events that it
        // queues in turn.
        tPostUICommand(row.nID);
        for (int i = 0; i < 3; ++i)
            wxTheApp->ProcessPendingEvents();
        // The commas on both sides make this a match of whole names: ",OnFileCompare," is not
        // found in ",OnFileCompareOutputText,".
        EXPECT_NE((L"," + sOpen + L",").find(L"," + tFromUTF8(row.sScope) + L","), std::wstring::npos)
            << tToUTF8(sOpen);
    }
    tPromptSetAnswerer({});
    // The question about unsaved changes was answered with Cancel, so the frame must have outlived
    // File/Exit.
    ASSERT_EQ(tFrameWindow(), pFrame);
    // The context lets go of both objects first, then the IO of the document, and only then is the
    // document emptied; no one is left pointing to deleted content.
    g_App.AppSetIO(nullptr);
    g_App.AppSetDoc(nullptr);
    unlocked.DetachDoc();
    doc.DeleteDoc();
    const std::string sLog = Log();
    for (const auto& row : aRows)
        EXPECT_NE(sLog.find(row.sLogLine), std::string::npos) << row.sLogLine << "\n" << sLog;
}

using OnlinePresets = tcFrameTest;

// Fills a document with publishing profiles and builds export records from them. The first profile
// whose style set is the current one is taken, and profile 1 if none matches. Its values go both
// to the record and to the settings.
TEST_F(OnlinePresets, TheMatchingProfileFillsTheRecordAndTheSettings)
{
    OpenFrame();
    tcOptions* pSet = tGetOptions();
    InitLocalSettings(*pSet);
    const std::wstring sRoot = L"/Exporters/OnlinePublishing";

    qdoc::tcTestDoc d(true);
    tcProperties* pProps = d.doc.GetProperties();
    InitDocumentProperties(pProps, &d.doc);
    // The index is checked against both ends before use; a document without a valid style set
    // gives an empty name.
    const int nSet = d.doc.GetCurrentStyleSet();
    const tcStyles* pStyles = nSet >= 0 && nSet < d.doc.GetNumStyleSets() ? d.doc.GetStyleSet(nSet) : nullptr;
    const std::wstring sCurrent = pStyles && pStyles->GetName() ? pStyles->GetName() : L"";
    // Writes one profile under "OnlinePublishing/" and its number. The ID base is a thousand times
    // that number, so the base found in a record tells which profile was used: 6000 means profile
    // 6, 63000 would mean profile 63.
    const auto fProfile = [&](int i, const wchar_t* sStyleSet, const wchar_t* sURL, const wchar_t* sPrefix) {
        const std::wstring sPath = L"OnlinePublishing/" + std::to_wstring(i);
        pProps->SetProperty(tTYPE_STRING, sPath, L"StyleSet", sStyleSet);
        pProps->SetProperty(tTYPE_STRING, sPath, L"PublishURL", sURL);
        pProps->SetProperty(tTYPE_STRING, sPath, L"TablePrefix", sPrefix);
        pProps->SetProperty(tTYPE_STRING, sPath, L"StopWords", L"");
        pProps->SetProperty(tTYPE_INTEGER, sPath, L"EntryIDBase", std::to_wstring(i * 1000));
    };
    // None of these names is the current style set. Profile 6 is then written over with a matching
    // one, so that 1 to 5 have to be passed by.
    for (int i = 1; i <= 6; ++i)
        fProfile(i, (L"other" + std::to_wstring(i)).c_str(), L"", L"p1");
    fProfile(6, sCurrent.c_str(), L" https://pub.example/up ", L" t6 ");
    // Matches as well, but comes later than 6, so it must not win even when the count of 63
    // includes it.
    fProfile(63, sCurrent.c_str(), L"https://sixty-three/", L"t63");
    pProps->SetProperty(tTYPE_STRING, L"OnlinePublishing/6", L"PublishURLPassword", L"s3cretPW");

    struct tsCase
    {
        const char* sName;
        const wchar_t* sCount;
        unsigned nBase;
        const wchar_t* sURL;
    } kCases[] = {
        {"70 is six profiles: the sixth matches", L"70", 6000, L"https://pub.example/up"},
        {"63 profiles: the sixth matches first", L"63", 6000, L"https://pub.example/up"},
        {"a negative count: profile 1, URL of the settings kept", L"-1", 1000, L"https://settings/"},
    };
    for (const tsCase& k : kCases)
    {
        SCOPED_TRACE(k.sName);
        // Building a record writes to the settings, so the old values are put back for each case.
        pSet->SetStringW(sRoot, L"PublishURL", L"https://settings/");
        pSet->SetStringW(sRoot, L"StopWords", L"keep,me");
        pSet->SetStringW(sRoot, L"EntryIDQuery", L"old query");
        pProps->SetProperty(tTYPE_INTEGER, L"OnlinePublishing", L"NumProfiles", k.sCount);
        std::unique_ptr<tsOnlinePublishingOptions> p(tNewOnlineExportRecord(&d.doc));
        EXPECT_EQ(p->m_nEntryIDBase, k.nBase);
        // The range of IDs spans ten million numbers: for base 6000 it ends at 10005999.
        EXPECT_EQ(p->m_nEntryIDMax, k.nBase + 9999999u);
        // In the third case profile 1 has an empty address, which leaves the one from the settings
        // in place, unlike an empty stop word list, which replaces the old list.
        EXPECT_EQ(p->m_sPublishURL, k.sURL);
        EXPECT_EQ(pSet->GetStringS(sRoot.c_str(), L"PublishURL", L""), k.sURL);
        // An empty profile value overwrites the stop words.
        EXPECT_EQ(p->m_sStopWords, L"");
        // The default "x" tells a value stored as empty from one that is not there at all.
        EXPECT_EQ(pSet->GetStringS(sRoot.c_str(), L"StopWords", L"x"), L"");
        // No profile here holds an ID query, yet the old one must go: it is cleared and not kept
        // from the settings.
        EXPECT_EQ(pSet->GetStringS(sRoot.c_str(), L"EntryIDQuery", L"x"), L"");
        EXPECT_EQ(pSet->GetInt(sRoot, L"EntryIDBase", 0), k.nBase);
    }

    // The password reaches the record only.
    {
        pProps->SetProperty(tTYPE_INTEGER, L"OnlinePublishing", L"NumProfiles", L"6");
        std::unique_ptr<tsOnlinePublishingOptions> p(tNewOnlineExportRecord(&d.doc));
        EXPECT_EQ(p->m_sPublishPassword, L"s3cretPW");
        EXPECT_EQ(p->m_sTablePrefix, L"t6");
        // Writes the settings to disk first; the search below would otherwise prove nothing about
        // them.
        g_pConfig->Flush();
        EXPECT_EQ(qtest::ReadFile(m_sDir + "/wqTerm.conf").find("s3cretPW"), std::string::npos);
        EXPECT_EQ(qtest::ReadFile(m_sLog).find("s3cretPW"), std::string::npos);
    }

    // A table prefix that is no plain name is refused; the setting stays.
    pSet->SetStringW(sRoot, L"TablePrefix", L"good_1");
    // With a count of 1 only profile 1 is looked at. Its style set "other1" does not match, but it
    // is used all the same, so each prefix written to it reaches the check.
    pProps->SetProperty(tTYPE_INTEGER, L"OnlinePublishing", L"NumProfiles", L"1");
    for (const wchar_t* sBad : {L"x; DROP TABLE y", L"a-b", L"t`"})
    {
        pProps->SetProperty(tTYPE_STRING, L"OnlinePublishing/1", L"TablePrefix", sBad);
        std::unique_ptr<tsOnlinePublishingOptions> p(tNewOnlineExportRecord(&d.doc));
        EXPECT_EQ(p->m_sTablePrefix, L"good_1") << sBad;
        EXPECT_EQ(pSet->GetStringS(sRoot.c_str(), L"TablePrefix", L""), L"good_1");
    }
    EXPECT_NE(qtest::ReadFile(m_sLog).find("table prefix is not made of letters"), std::string::npos);
    pProps->SetProperty(tTYPE_STRING, L"OnlinePublishing/1", L"TablePrefix", L"Ok_2");
    // Letters of both cases, a digit and an underscore pass. The accepted prefix also goes to the
    // settings, where the document without profiles finds it below.
    std::unique_ptr<tsOnlinePublishingOptions> p(tNewOnlineExportRecord(&d.doc));
    EXPECT_EQ(p->m_sTablePrefix, L"Ok_2");

    // No profile at all: the record keeps the settings' values.
    qdoc::tcTestDoc bare(true);
    // Earlier records emptied this setting, so it needs a value again to show that a document
    // without profiles leaves it alone.
    pSet->SetStringW(sRoot, L"StopWords", L"keep,me");
    std::unique_ptr<tsOnlinePublishingOptions> pBare(tNewOnlineExportRecord(&bare.doc));
    EXPECT_EQ(pBare->m_sStopWords, L"keep,me");
    EXPECT_EQ(pBare->m_sTablePrefix, L"Ok_2");
}

using FrameTaggedWordCount = tcFrameTest;

// Builds the expected page by hand, one table for each section, and compares it with the whole
// report. The numbers come from tCountWords and are not written out, so the test is about layout,
// order and sums.
TEST_F(FrameTaggedWordCount, TwoSectionsGiveTwoBlocksEachWithItsTotal)
{
    const std::string sPath = qtest::MakeTempDir("wordcount") + "/two.wqdict";
    ASSERT_TRUE(qshell::tWriteDocument(sPath, {{L"English", L"en", {L"green apple", L"bread", L"cheese"}},
                                               {L"French", L"fr", {L"pomme verte", L"pain"}}}));
    CFrameWindow* pFrame = OpenFrame();
    if (!g_pIORegistry->GetIOFlags(g_KelvoniFileGUID))
        tRegisterKelvoniFile(g_pIORegistry, nullptr);
    std::wstring sCopy(sPath.begin(), sPath.end());
    pFrame->OpenDocument(sCopy, true, false);
    qtest::PumpEvents(30);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    ASSERT_NE(pDoc, nullptr);
    tcDictionary* pRoot = pDoc->GetDictionary();
    ASSERT_EQ(pRoot->GetNumSections(), 2);

    // Without tags: the heading alone.
    const std::string sHead = [] {
        std::string s;
        tAppendHTMLPageHeader(s, "-", false, nullptr, nullptr, nullptr, nullptr);
        return s + "<div><b>Tagged Entry Word Counts:</b></div>";
    }();
    // The nonce differs from page to page, so it is taken out of both texts before they are
    // compared.
    EXPECT_EQ(qtest::WithoutNonce(tBuildTaggedWordCountReport()), qtest::WithoutNonce(sHead + "</body></html>"));

    // Tags in both windows, stored out of order.
    std::string sExpected = sHead;
    for (int nSection = 0; nSection < 2; ++nSection)
    {
        CSection* pWindow = pFrame->GetSectionWindow(pRoot->GetSection(nSection));
        ASSERT_NE(pWindow, nullptr);
        std::vector<tcNode*> apEntries(pRoot->GetLanguage(nSection)->GetChildren().begin(),
                                       pRoot->GetLanguage(nSection)->GetChildren().end());
        // Tags the first two entries only; "cheese" stays untagged and must not appear in the
        // English table or in its total.
        pWindow->m_anTagged = {apEntries[1]->GetID(), apEntries[0]->GetID()};
        sExpected += "<div>&nbsp;</div><div><b>Section:</b></div><div>&nbsp;</div>"
                     "<table border=0 cellspacing=1 cellpadding=1>";
        // Starts at 0 for each section, as every table has a total of its own.
        long nTotal = 0;
        // Listed in headword order ("bread" before "green apple").
        for (tcNode* pEntry : {apEntries[1], apEntries[0]})
        {
            const int nWords = tCountWords(pWindow->GetEntryAsText(static_cast<tcEntry*>(pEntry)));
            nTotal += nWords;
            sExpected += "<tr><td align=right>" + std::to_string(nWords) + "</td><td>" +
                         wxString(tGetEntryFriendlyString(pDoc, static_cast<tcEntry*>(pEntry), 100)).utf8_string() +
                         "</td></tr>";
        }
        sExpected += "<tr><td align=right>" + std::to_string(nTotal) + "</td><td><b>Total</b></td></tr></table>"
                     "<div>&nbsp;</div>";
    }
    sExpected += "</body></html>";
    EXPECT_EQ(qtest::WithoutNonce(tBuildTaggedWordCountReport()), qtest::WithoutNonce(sExpected));

    // The command shows the page in the popup titled "Word count".
    tHTMLPopupClose();
    pFrame->DoWordCountToolTagged();
    qtest::PumpEvents(20);
    ASSERT_NE(g_pHTMLPopup, nullptr);
    EXPECT_EQ(g_pHTMLPopup->GetTitle(), "Word count");
    // A picture is saved only when the environment names a directory for it; the test's result
    // does not depend on it.
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/tagged_wordcount.png").c_str());
    tHTMLPopupClose();
}

// The Help tab's web links: "[Advanced] Lua scripting" is the maker's page,
// opened on the host the build names or said to be out of reach; another
// site's page goes to the system's opener as it is.
TEST_F(FrameHelp, TheHelpTabsLinksOpenTheirPagesOrSayWhyNot)
{
    OpenFrame();
    struct tsRow
    {
        const wchar_t* sHost;
        bool bBrowser;
        const wchar_t* sLink;
        // The line expected from the opener, or null when nothing may open; in that case sSaid
        // holds the text that the message must contain.
        const char* sOpened;
        const wchar_t* sSaid;
    };
    const tsRow aRows[] = {
        {L"", true, L"https://kelvonilex.example/zeduvodari/", nullptr, L"QUARN_FAULT_REPORT_HOST"},
        {L"help.example.org", true, L"https://kelvonilex.example/zeduvodari/",
         "1|https://help.example.org/zeduvodari/", nullptr},
        {L"", true, L"https://github.com/kelvonilex.example/lua-samples",
         "1|https://github.com/kelvonilex.example/lua-samples", nullptr},
    };
    const std::wstring sOldHost = tGetFaultReportHost();
    const bool bNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(false);
    for (const tsRow& row : aRows)
    {
        SCOPED_TRACE(tToUTF8(row.sLink) + " host " + tToUTF8(row.sHost));
        // A new opener for each row starts with no recorded lines, so a call from the row before
        // cannot count for this one.
        tcRecordingOpener opener(row.bBrowser);
        std::vector<std::wstring> asSaid;
        tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int nDefault) {
            asSaid.push_back(sText);
            return nDefault;
        });
        tSetFaultReportHost(row.sHost);
        // For the maker's page only the host is exchanged and the path stays: "/zeduvodari/" is
        // opened on help.example.org. The last row has the maker's name in its path, but its host
        // is another site, so it opens unchanged even without a host set.
        tStartPageActions().fnShellOpen(row.sLink);
        tPromptSetAnswerer({});
        if (row.sOpened)
        {
            EXPECT_EQ(opener.Calls(1), std::vector<std::string>{row.sOpened});
            EXPECT_TRUE(asSaid.empty());
        }
        else
        {
            ASSERT_EQ(asSaid.size(), 1u);
            EXPECT_NE(asSaid[0].find(row.sSaid), std::wstring::npos) << tToUTF8(asSaid[0]);
            // Time for an unwanted opener to write its line, as the read below does not wait.
            qtest::PumpEvents(300);
            EXPECT_TRUE(opener.Calls(0).empty());
        }
    }
    tPromptSetNoUserInteraction(bNoUser);
    tSetFaultReportHost(sOldHost);
}
