// The real program ends on SIGTERM while a dialog waits for the user, or
// while a long operation runs, as it does when idle: the dialog goes first,
// the operation ends (a read stops early), then the window, and the
// shut-down runs to its end with what is unsaved in a recovery copy.
#include "vkTestSupport.h"
#include "../../support/vkNativeLoad.h"
#include "../../support/vkNewTermbase.h"
#include "../../support/vkTestProcess.h"
#include "../../support/vkWindowManagerBorders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace
{
// The program started with a script in a home of its own; the test waits
// for its log to say the dialog is up, then ends it as the system does.
class SignalEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sHome = qtest::MakeTempDir("sigterm-modal");
        m_sLog = m_sHome + "/state/wqTerm/wqTerm.log";
    }

    void TearDown() override
    {
        if (m_nPid > 0 && !m_bEnded)
        {
            kill(m_nPid, SIGKILL);
            waitpid(m_nPid, nullptr, 0);
        }
    }

    // The end of a log, for a failure's message.
    static std::string Tail(const std::string& sText)
    {
        return sText.size() > 6000 ? "..." + sText.substr(sText.size() - 6000) : sText;
    }

    // The whole log, the parts a long run rotated away first.
    std::string Log() const
    {
        std::stringstream s;
        for (const std::string& sPart : {m_sLog + ".3", m_sLog + ".2", m_sLog + ".1", m_sLog})
        {
            std::ifstream in(sPart);
            if (in)
                s << in.rdbuf();
        }
        return s.str();
    }

    void Start(const std::string& sScript, const std::string& sDocument = std::string())
    {
        qtest::WriteFile(m_sHome + "/start.lua", sScript);
        qtest::tcEnvGuard home("HOME", m_sHome.c_str());
        qtest::tcEnvGuard state("XDG_STATE_HOME", (m_sHome + "/state").c_str());
        qtest::tcEnvGuard config("XDG_CONFIG_HOME", (m_sHome + "/config").c_str());
        qtest::tcEnvGuard data("XDG_DATA_HOME", (m_sHome + "/data").c_str());
        std::vector<std::string> aArgs{std::string(QUARN_BIN_DIR) + "/wqTerm", "--runluascript", m_sHome + "/start.lua"};
        if (!sDocument.empty())
            aArgs.push_back(sDocument);
        m_nPid = qtest::SpawnProgram(aArgs, "", nullptr);
        ASSERT_GT(m_nPid, 0);
    }

    // Waits, looking often, for the log line that an operation has begun.
    void WaitForLine(const std::string& sLine)
    {
        const auto tBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(60000));
        while (Log().find(sLine) == std::string::npos && std::chrono::steady_clock::now() < tBy)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_NE(Log().find(sLine), std::string::npos) << Tail(Log());
    }

    // The recovery copy that the close wrote, as its log line names it;
    // empty when it wrote none.
    std::string RecoveryCopy() const
    {
        const std::string sText = Log();
        const std::string sSaid = "were written to the recovery copy ";
        const size_t n = sText.find(sSaid);
        if (n == std::string::npos)
            return std::string();
        const size_t nBegin = n + sSaid.size();
        return sText.substr(nBegin, sText.find('\n', nBegin) - nBegin);
    }

    // Waits for the line that comes right before the dialog is shown, and
    // a while longer for the dialog itself.
    void WaitForDialogAfter(const std::string& sLine)
    {
        const auto tBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(60000));
        while (Log().find(sLine) == std::string::npos && std::chrono::steady_clock::now() < tBy)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_NE(Log().find(sLine), std::string::npos) << Tail(Log());
        std::this_thread::sleep_for(std::chrono::milliseconds(qtest::ScaledMs(3000)));
    }

    // SIGTERM, then the program must end by itself, normally and with 0,
    // the dialogs that were open (bDialogs) first.
    void TerminateAndExpectANormalEnd(bool bDialogs = true)
    {
        kill(m_nPid, SIGTERM);
        int nStatus = 0;
        const auto tBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(15000));
        while (!(m_bEnded = waitpid(m_nPid, &nStatus, WNOHANG) == m_nPid) && std::chrono::steady_clock::now() < tBy)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(m_bEnded) << "the program did not end on SIGTERM: " << Tail(Log());
        ASSERT_TRUE(WIFEXITED(nStatus)) << "ended by signal " << (WIFSIGNALED(nStatus) ? WTERMSIG(nStatus) : 0)
                                        << "\n"
                                        << Tail(Log());
        EXPECT_EQ(WEXITSTATUS(nStatus), 0);
        const std::string sText = Log();
        EXPECT_EQ(sText.find("FATAL EXCEPTION"), std::string::npos) << Tail(sText);
        const size_t nEnding = bDialogs ? sText.find("Signal 15: ending the open dialogs first") : 0;
        ASSERT_NE(nEnding, std::string::npos) << Tail(sText);
        const size_t nClosing = sText.find("Signal 15: closing\n", nEnding);
        EXPECT_NE(nClosing, std::string::npos) << Tail(sText);
        EXPECT_NE(sText.find("Log system shutdown.", nClosing), std::string::npos) << Tail(sText);
    }

    // A native termbase large enough that its save or copy takes a while.
    std::string LargeTermbase()
    {
        const std::string sFile = m_sHome + "/large.wqtbase";
        std::vector<std::wstring> asTerms;
        for (int i = 0; i < kConcepts; ++i)
            asTerms.push_back(L"term number " + std::to_wstring(i) + L" of a large termbase");
        std::vector<std::vector<const wchar_t*>> aConcepts;
        for (const std::wstring& s : asTerms)
            aConcepts.push_back({s.c_str(), s.c_str()});
        EXPECT_TRUE(qtest::WriteNewTermbase(sFile, {{L"English", L"en"}, {L"French", L"fr"}}, aConcepts));
        return sFile;
    }

    // A TBX file of that many concepts, each with an English and a French
    // term.
    std::string LargeTBX(int nConcepts)
    {
        const std::string sSample = qtest::ReadFile(std::string(QUARN_TEST_DATA_DIR) + "/tbx/omegat-sampleTBXfile.tbx");
        const size_t nBody = sSample.find("<body>");
        EXPECT_NE(nBody, std::string::npos);
        std::string sTBX = sSample.substr(0, nBody) + "<body>\n";
        for (int i = 0; i < nConcepts; ++i)
            sTBX += "<termEntry id=\"c" + std::to_string(i) + "\"><langSet xml:lang=\"en\"><tig><term>term " +
                    std::to_string(i) + "</term></tig></langSet><langSet xml:lang=\"fr\"><tig><term>terme " +
                    std::to_string(i) + "</term></tig></langSet></termEntry>\n";
        sTBX += "</body>\n</text>\n</martif>\n";
        const std::string sFile = m_sHome + "/large.tbx";
        qtest::WriteFile(sFile, sTBX);
        return sFile;
    }

    static constexpr int kConcepts = 20000;
    std::string m_sHome;
    std::string m_sLog;
    pid_t m_nPid = -1;
    bool m_bEnded = false;
};
} // namespace

TEST_F(SignalEndToEnd, SigtermWhileAMessageBoxIsOpenEndsAsWhenIdle)
{
    // With no document open, a document command says so in a message box.
    Start("tPostUICommand(26077)\n");
    WaitForDialogAfter("command 26077 needs a document");
    TerminateAndExpectANormalEnd();
}

// The import's options are asked in the middle of the open, with the main
// window's load under way below the dialog: the window must outlive that
// load, and nothing unsaved is there to keep.
TEST_F(SignalEndToEnd, SigtermWhileTheOptionsOfAnOpenAreAskedEndsAsWhenIdle)
{
    const std::string sFile = m_sHome + "/terms.tbx";
    qtest::WriteFile(sFile, qtest::ReadFile(std::string(QUARN_TEST_DATA_DIR) + "/tbx/omegat-sampleTBXfile.tbx"));
    ASSERT_EQ(::mkdir((m_sHome + "/config").c_str(), 0700), 0);
    qtest::WriteFile(m_sHome + "/config/wqTerm.conf", "[RecentDocuments]\nDocument0=TBXImporter|" + sFile + "\n");
    // The first recent document, as chosen from the File menu.
    Start("tPostUICommand(26014)\n");
    WaitForDialogAfter("Create_IO");
    TerminateAndExpectANormalEnd();
    const std::string sText = Log();
    EXPECT_EQ(sText.find("unsaved changes of"), std::string::npos) << Tail(sText);
    EXPECT_EQ(sText.find("could not be written to a recovery copy"), std::string::npos) << Tail(sText);
}

namespace
{
// The first concept's English term, changed by the script that starts the
// operation, and not saved unless the operation saves it.
const char* const kEdited = "edited before the signal";

// The script's first lines: that change, as the entry's own edit.
std::string EditFirstTerm()
{
    return std::string("local e = tFrameWindow():GetSelectedSection():GetChild(0)\n"
                       "local l = e:GetChild(0)\n"
                       "l:SetAttributeS(l:GetElement():FindAttributeByName('Term'), '") +
           kEdited +
           "')\n"
           "tApp():GetCurrentDoc():SetDirty()\n";
}

bool HoldsTheEdit(const std::string& sFile)
{
    const std::wstring sEdited = wxString::FromUTF8(kEdited).ToStdWstring();
    const std::vector<std::wstring> as = qtest::FirstTermsOfFile(sFile);
    return std::find(as.begin(), as.end(), sEdited) != as.end();
}
} // namespace

// A long operation that turns the event loop under it (a save's progress,
// a script's idle loop) meets SIGTERM: the close waits until it returns,
// the file it writes is whole, and the change it did not store is in the
// recovery copy. The signal comes while the script sleeps, so that the
// operation after it is the first to turn the loop and meets it there.
TEST_F(SignalEndToEnd, SigtermDuringALongOperationClosesOnceItHasReturned)
{
    const std::string sWait = "tLuaLog('waiting for the signal')\ntcSleep:MilliSleep(" +
                              std::to_string(qtest::ScaledMs(3000)) + ")\n";
    struct
    {
        const char* sCase;
        std::string sScript;  // after the edit
        const char* sWritten; // the file it writes, in the home; none for ""
        bool bNative;         // that file is the program's own, else TBX
        const char* sReturned; // the log's line once it has returned; "" when
                               // it may come after the close has begun
    } aCases[] = {
        {"Save, chosen from the menu", "tPostUICommand(26004)\n" + sWait, "large.wqtbase", true, ""},
        {"Save As under a new name, from a script", sWait + "tFrameWindow():DoSaveAs(tHome .. '/copy.wqtbase')\n",
         "copy.wqtbase", true, "SaveAs: 0 in"},
        {"Save As a TBX copy, from a script",
         sWait + "for i = 0, g_pIORegistry:GetNumIO() - 1 do\n"
                 "  local t = g_pIORegistry:GetIOType(i)\n"
                 "  if g_pIORegistry:GetIOTag(t) == 'TBXImporter' then\n"
                 "    tFrameWindow():SaveAs(t, tHome .. '/copy.tbx')\n"
                 "  end\n"
                 "end\n",
         "copy.tbx", false, "SaveAs: 0 in"},
        // An idle loop far longer than the wait for the end: it stops at
        // the signal.
        {"a script's idle loop", "tLuaLog('waiting for the signal')\ntFakeIdleProcessMessageLoop(600000)\n", "", true,
         "}end-script"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        SetUp();
        m_bEnded = false;
        const std::string sDocument = LargeTermbase();
        Start("tHome = '" + m_sHome + "'\n" + EditFirstTerm() + c.sScript, sDocument);
        WaitForLine("waiting for the signal");
        TerminateAndExpectANormalEnd(false);
        const std::string sText = Log();
        EXPECT_EQ(sText.find("could not be written to a recovery copy"), std::string::npos) << Tail(sText);
        const size_t nReturned = *c.sReturned ? sText.find(c.sReturned) : 0;
        ASSERT_NE(nReturned, std::string::npos) << Tail(sText);
        EXPECT_NE(sText.find("Signal 15: closing\n", nReturned), std::string::npos) << Tail(sText);
        bool bStored = false;
        if (*c.sWritten)
        {
            const std::string sFile = m_sHome + "/" + c.sWritten;
            if (c.bNative)
            {
                const std::vector<std::wstring> as = qtest::FirstTermsOfFile(sFile, kConcepts + 1);
                ASSERT_EQ(as.size(), static_cast<size_t>(kConcepts)) << sFile;
                EXPECT_EQ(as.back(), L"term number " + std::to_wstring(kConcepts - 1) + L" of a large termbase");
                bStored = wxString(as.front()).utf8_string() == kEdited;
            }
            else
            {
                std::string sSaid;
                EXPECT_TRUE(qtest::XMLWellFormed(sFile, &sSaid)) << sSaid.substr(0, 2000);
                EXPECT_NE(qtest::ReadFile(sFile).find(kEdited), std::string::npos);
            }
        }
        // What the document's file does not hold is in the recovery copy.
        const std::string sCopy = RecoveryCopy();
        if (bStored)
            EXPECT_EQ(sCopy, "") << Tail(sText);
        else
        {
            ASSERT_NE(sCopy, "") << Tail(sText);
            EXPECT_TRUE(HoldsTheEdit(sCopy)) << sCopy;
        }
        EXPECT_EQ(qtest::FirstTermsOfFile(sDocument, 1).size(), 1u) << "the document's own file is whole";
    }
}

// A very large TBX file is being read when the signal comes: the read stops
// there, nothing of it is kept (no recovery copy of a half-read document),
// and the program closes as when idle.
TEST_F(SignalEndToEnd, SigtermDuringTheReadOfALargeFileStopsTheReadAndKeepsNothingOfIt)
{
    const std::string sFile = LargeTBX(400000);

    // Nobody to answer the import's options; the open runs once the script
    // has returned.
    Start("tApp():SetNoUserInteraction(true)\ntFrameWindow():OpenDocument('TBXImporter|" + sFile + "', true)\n");
    WaitForLine("TBX:LoadMerge");
    std::this_thread::sleep_for(std::chrono::milliseconds(qtest::ScaledMs(500)));
    TerminateAndExpectANormalEnd(false);
    const std::string sText = Log();
    EXPECT_NE(sText.find("LoadDatasource: stopped, the program is asked to end"), std::string::npos) << Tail(sText);
    EXPECT_EQ(sText.find("TBX-IMPORT: Took"), std::string::npos) << "the whole file was read";
    EXPECT_EQ(RecoveryCopy(), "") << Tail(sText);
}

namespace
{
// xdotool with the arguments (a shell word list); false when it failed.
bool Xdo(const std::string& sArgs) { return std::system(("xdotool " + sArgs + " >/dev/null 2>&1").c_str()) == 0; }

// Keys typed as a user would, each given time to arrive.
void Keys(std::initializer_list<const char*> asKeys)
{
    for (const char* s : asKeys)
    {
        Xdo(std::string("key ") + s);
        std::this_thread::sleep_for(std::chrono::milliseconds(qtest::ScaledMs(600)));
    }
}

// Waits for a shown window whose title matches the pattern.
bool WaitForWindow(const std::string& sPattern, int nSeconds = 30)
{
    const int nTries = qtest::BoundMs(nSeconds * 1000) / 200;
    for (int i = 0; i < nTries; ++i)
    {
        if (Xdo("search --onlyvisible --name '" + sPattern + "'"))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}
} // namespace

// An HTML export chosen through the menus, its options and its file
// chooser answered; SIGTERM once it has begun to write: the export runs to
// its end, its file is whole, and only then does the program close, with
// the unsaved edit in the recovery copy.
TEST_F(SignalEndToEnd, SigtermDuringAnExportChosenFromTheMenusClosesOnceItHasReturned)
{
    for (const char* s : {"/usr/bin/xdotool", "/usr/bin/openbox"})
        if (::access(s, X_OK) != 0)
            GTEST_SKIP() << s << " is not installed";
    qtest::tcGuiWindowManager wm;
    ASSERT_TRUE(wm.StartAndWaitForTheDisplay());

    const std::string sDocument = LargeTermbase();
    Start(EditFirstTerm(), sDocument);
    ASSERT_TRUE(WaitForWindow("^wqTerm - \\["));
    std::this_thread::sleep_for(std::chrono::milliseconds(qtest::ScaledMs(1500)));
    // File, Export, HTML; a key typed before its menu opened is typed again.
    bool bOptions = false;
    for (int nTry = 0; nTry < 3 && !bOptions; ++nTry)
    {
        if (nTry > 0)
            Keys({"Escape", "Escape", "Escape"});
        Keys({"alt+f", "e", "Down", "Down", "Return"});
        bOptions = WaitForWindow("^Export Options - ", 15);
    }
    ASSERT_TRUE(bOptions);
    std::this_thread::sleep_for(std::chrono::milliseconds(qtest::ScaledMs(1500)));
    Keys({"Return"});
    ASSERT_TRUE(WaitForWindow("^Choose the output file"));
    std::this_thread::sleep_for(std::chrono::milliseconds(qtest::ScaledMs(800)));
    Keys({"ctrl+l"});
    Xdo("type --delay 60 '" + m_sHome + "/Terms'");
    Keys({"Return"});
    // The export has begun to write.
    const auto tBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(30000));
    while (::access((m_sHome + "/Terms.html").c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < tBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(::access((m_sHome + "/Terms.html").c_str(), F_OK), 0) << Tail(Log());

    TerminateAndExpectANormalEnd(false);
    const std::string sText = Log();
    const std::string sPage = qtest::ReadFile(m_sHome + "/Terms.html");
    EXPECT_NE(sPage.find("</html>"), std::string::npos) << sPage.substr(sPage.size() > 2000 ? sPage.size() - 2000 : 0);
    const std::string sCopy = RecoveryCopy();
    ASSERT_NE(sCopy, "") << Tail(sText);
    EXPECT_TRUE(HoldsTheEdit(sCopy)) << sCopy;
}

// A TBX file imported into the open termbase, which holds an unsaved edit,
// through the import's question, chooser and options: the merge's reader
// turns the event loop as it goes. SIGTERM while it reads: the merge runs to
// its end (stopping it would leave half the file in the termbase), then the
// program closes with the edit and the merged concepts in the recovery copy.
TEST_F(SignalEndToEnd, SigtermDuringAnImportIntoAChangedTermbaseKeepsBothInTheRecoveryCopy)
{
    for (const char* s : {"/usr/bin/xdotool", "/usr/bin/openbox"})
        if (::access(s, X_OK) != 0)
            GTEST_SKIP() << s << " is not installed";
    qtest::tcGuiWindowManager wm;
    ASSERT_TRUE(wm.StartAndWaitForTheDisplay());

    const int nImported = 200000;
    const std::string sTBX = LargeTBX(nImported);
    const std::string sDocument = LargeTermbase();
    // File, Import, TBX, as the menu item posts it.
    Start(EditFirstTerm() +
              "for i = 0, g_pIORegistry:GetNumIO() - 1 do\n"
              "  if g_pIORegistry:GetIOTag(g_pIORegistry:GetIOType(i)) == 'TBXImporter' then\n"
              "    tPostUICommand(26599 + i)\n"
              "  end\n"
              "end\n",
          sDocument);
    ASSERT_TRUE(WaitForWindow("^Confirm$"));
    std::this_thread::sleep_for(std::chrono::milliseconds(qtest::ScaledMs(1500)));
    Keys({"alt+y"});
    ASSERT_TRUE(WaitForWindow("^Choose a file"));
    std::this_thread::sleep_for(std::chrono::milliseconds(qtest::ScaledMs(800)));
    Keys({"ctrl+l"});
    Xdo("type --delay 60 '" + sTBX + "'");
    Keys({"Return"});
    ASSERT_TRUE(WaitForWindow("^TBX Import Options$"));
    std::this_thread::sleep_for(std::chrono::milliseconds(qtest::ScaledMs(1500)));
    // The read begins as the options close: looked for at once.
    Xdo("key Escape");
    WaitForLine("TBX:LoadMerge");

    TerminateAndExpectANormalEnd(false);
    const std::string sText = Log();
    // The whole file was read before the close began.
    const size_t nRead = sText.find("TBX-IMPORT: Took");
    ASSERT_NE(nRead, std::string::npos) << Tail(sText);
    EXPECT_NE(sText.find("Signal 15: closing\n", nRead), std::string::npos) << Tail(sText);
    const std::string sCopy = RecoveryCopy();
    ASSERT_NE(sCopy, "") << Tail(sText);
    EXPECT_TRUE(HoldsTheEdit(sCopy)) << sCopy;
    EXPECT_EQ(qtest::FirstTermsOfFile(sCopy, kConcepts + nImported + 1).size(),
              static_cast<size_t>(kConcepts + nImported));
}
