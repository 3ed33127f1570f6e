// The terminal of an interactive run stays quiet through the windows of
// ordinary use: the real program runs on a display of its own under a window
// manager, on a terminal (a pseudo-terminal: what it prints is what a user
// sees), and real keys walk it, in four parts of about equal length that
// each start the program anew, through: the HTML export to its files,
// Customise DTD closed by the window manager, a TBX file opened through its
// options and a setting's box, the sample opened from the recent list and
// again over itself; the entry list, the F1 and F2 pages, the preview's
// search, the quick search, the filter page, the styles window, the pages,
// the styles window and Customise DTD of a main window made small, Options;
// Find and Search and replace after each other, the document's properties,
// Compare (closed, then destroyed from outside and opened again), Save As;
// the CSV import dialog, Customise DTD through all its pages, user
// management, the CSV, HTML and RTF export options. A part stops at the
// first critical message of the toolkit or a library below it, or the
// toolkit's first warning, and names the step that brought it. The library's start-up lines go to the log, never to the
// terminal.
#include "../../support/vkTestProcess.h"
#include "../../support/vkWindowManagerBorders.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
bool tInstalled(const char* sPath) { return access(sPath, X_OK) == 0; }

// Every pause and bound of the walk is scaled: a sanitized program is
// several times slower to open its menus and windows, and a key typed
// before the menu it is meant for has opened goes astray.
void tSleepMs(int nMs) { std::this_thread::sleep_for(std::chrono::milliseconds(qtest::ScaledMs(nMs))); }

std::string tQuoted(const std::string& s) { return "'" + s + "'"; }

// xdotool with the arguments (a shell word list); false when it failed.
bool tXdo(const std::string& sArgs) { return std::system(("xdotool " + sArgs + " >/dev/null 2>&1").c_str()) == 0; }

// Keys in turn, each given time to arrive: the program handles some of them
// (a menu's opening) only after the one before.
void tKeys(std::initializer_list<const char*> asKeys)
{
    for (const char* s : asKeys)
    {
        tXdo(std::string("key ") + s);
        tSleepMs(600);
    }
}

void tType(const std::string& sText) { tXdo("type --delay 60 " + tQuoted(sText)); }

// Waits for a shown window whose title matches the pattern; false when none
// came within the time. Asked again and again: a search fails at once when
// a window it looks at goes meanwhile.
bool tWaitForWindow(const std::string& sPattern, int nSeconds = 30)
{
    const int nTries = qtest::BoundMs(nSeconds * 1000) / 200;
    for (int i = 0; i < nTries; ++i)
    {
        if (tXdo("search --onlyvisible --name " + tQuoted(sPattern)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// Waits until no shown window's title matches the pattern.
bool tWaitForWindowGone(const std::string& sPattern, int nSeconds = 20)
{
    const int nTries = qtest::BoundMs(nSeconds * 1000) / 100;
    for (int i = 0; i < nTries; ++i)
    {
        if (!tXdo("search --onlyvisible --name " + tQuoted(sPattern)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Waits for a file to exist with some bytes; false when none came.
bool tWaitForFile(const std::string& sPath, int nSeconds = 30)
{
    const int nTries = qtest::BoundMs(nSeconds * 1000) / 200;
    for (int i = 0; i < nTries; ++i)
    {
        if (!qtest::ReadFile(sPath).empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// Says which window a step waited for in vain; false.
bool tMissing(const char* sWindow)
{
    ADD_FAILURE() << "this did not come or go: " << sWindow;
    return false;
}

// A double click at a point of the window's area (from its top left).
void tDoubleClickIn(const std::string& sPattern, int x, int y)
{
    const std::string sCmd = "eval $(xdotool search --onlyvisible --name " + tQuoted(sPattern) +
                             " getwindowgeometry --shell | head -n 5); xdotool mousemove $((X+" + std::to_string(x) +
                             ")) $((Y+" + std::to_string(y) + ")) click --repeat 2 --delay 80 1 >/dev/null 2>&1";
    std::system(sCmd.c_str());
}

// The window manager's close (what its title bar's button does): the key
// goes to the active window as typed, not sent to a window, which the
// toolkit ignores.
void tCloseByTheManager(const std::string& sPattern)
{
    tXdo("search --onlyvisible --name " + tQuoted(sPattern) + " windowactivate --sync");
    tKeys({"alt+F4"});
}

// Opens a window through the menus: keys that open the menu and choose the
// item, then the window's title. A loaded machine may take a key before the
// menu it is meant for has opened; the menus are closed and the keys typed
// again then.
bool tOpenByMenu(std::initializer_list<const char*> asKeys, const std::string& sTitle)
{
    for (int nTry = 0; nTry < 3; ++nTry)
    {
        if (nTry > 0)
            tKeys({"Escape", "Escape", "Escape"});
        tKeys(asKeys);
        if (tWaitForWindow(sTitle, 15))
            return true;
    }
    return false;
}

// Opens a window by its keys, lets it settle, types the keys that page
// through it and Escape, and waits until it is gone; false when it did not
// come or stayed.
bool tOpenAndDismiss(std::initializer_list<const char*> asOpen, const std::string& sTitle,
                     std::initializer_list<const char*> asPage = {})
{
    if (!tOpenByMenu(asOpen, sTitle))
        return false;
    tSleepMs(1500);
    tKeys(asPage);
    tKeys({"Escape"});
    return tWaitForWindowGone(sTitle);
}

// Customise DTD opened, its question answered.
bool tOpenCustomiseDTD()
{
    if (!tOpenByMenu({"alt+d", "d"}, "^Confirm$"))
        return false;
    tKeys({"alt+y"});
    if (!tWaitForWindow("^Customise DTD"))
        return false;
    tSleepMs(1500);
    return true;
}

// Customise DTD, after its question is answered: through its pages and
// closed.
bool tCustomiseDTD()
{
    if (!tOpenCustomiseDTD())
        return false;
    // Through every one of its seven pages.
    tKeys({"ctrl+Page_Down", "ctrl+Page_Down", "ctrl+Page_Down", "ctrl+Page_Down", "ctrl+Page_Down",
           "ctrl+Page_Down", "Escape"});
    return tWaitForWindowGone("^Customise DTD");
}

// Maximizes the window, or gives it back its own size, as a double click on
// its title bar does under the window manager; false when its state did
// not follow.
bool tSetMaximized(const std::string& sPattern, bool bMaximized)
{
    const std::string sState = "xprop -id $(xdotool search --onlyvisible --name " + tQuoted(sPattern) +
                               " | head -n 1) _NET_WM_STATE | grep -q MAXIMIZED_HORZ";
    for (int nTry = 0; nTry < 3; ++nTry)
    {
        if ((std::system(sState.c_str()) == 0) == bMaximized)
            return true;
        // Maximized, or moved to the screen's corner, the window has its
        // title bar at the screen's top.
        tXdo("search --onlyvisible --name " + tQuoted(sPattern) + " windowactivate --sync");
        tXdo("mousemove 200 8 click --repeat 2 --delay 80 1");
        tSleepMs(1500);
    }
    return (std::system(sState.c_str()) == 0) == bMaximized;
}

// The file chooser takes a typed path.
void tChooseFile(const std::string& sPath)
{
    tKeys({"ctrl+l"});
    tType(sPath);
    tKeys({"Return"});
}

// The text without the colours the toolkit's messages get on a terminal.
std::string tWithoutColours(const std::string& s)
{
    std::string sOut;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[')
        {
            i += 2;
            while (i < s.size() && s[i] != 'm')
                ++i;
            continue;
        }
        sOut += s[i];
    }
    return sOut;
}

// The first toolkit critical message or warning in the terminal's text,
// the toolkit's own or one of the libraries below it (GLib-GObject-CRITICAL,
// Gdk-CRITICAL...): each is a fault of the program's use of the toolkit.
std::string tFirstGtkMessage(const std::string& sText)
{
    std::istringstream in(tWithoutColours(sText));
    std::string sLine;
    while (std::getline(in, sLine))
    {
        if (sLine.find("Gtk-WARNING") != std::string::npos)
            return sLine;
        for (const char* sLibrary : {"Gtk-", "Gdk-", "GLib-"})
        {
            const size_t n = sLine.find(sLibrary);
            if (n != std::string::npos && sLine.find("-CRITICAL", n) != std::string::npos)
                return sLine;
        }
    }
    return std::string();
}

// A program on a terminal of its own (a pseudo-terminal): everything it
// writes to standard output and standard error is read into the text.
class tcOnTerminal
{
public:
    explicit tcOnTerminal(const std::vector<std::string>& aArgs)
    {
        // Made before the fork: the child of a threaded process must not
        // allocate.
        std::vector<char*> argv;
        for (const std::string& s : aArgs)
            argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        m_nPid = forkpty(&m_nMaster, nullptr, nullptr, nullptr);
        if (m_nPid == 0)
        {
            execv(argv[0], argv.data());
            _exit(127);
        }
        if (m_nPid > 0)
            m_Reader = std::thread([this] {
                char aBuffer[4096];
                ssize_t n;
                while ((n = read(m_nMaster, aBuffer, sizeof aBuffer)) > 0)
                {
                    std::lock_guard<std::mutex> lock(m_Lock);
                    m_sText.append(aBuffer, static_cast<size_t>(n));
                }
            });
    }
    ~tcOnTerminal()
    {
        if (m_nPid > 0)
            qtest::EndProgram(m_nPid, qtest::BoundMs(10000));
        // The terminal's end ends the reader.
        if (m_nMaster >= 0)
            close(m_nMaster);
        if (m_Reader.joinable())
            m_Reader.join();
    }
    tcOnTerminal(const tcOnTerminal&) = delete;
    tcOnTerminal& operator=(const tcOnTerminal&) = delete;
    bool Started() const { return m_nPid > 0; }
    std::string Text()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_sText;
    }

private:
    pid_t m_nPid = -1;
    int m_nMaster = -1;
    std::thread m_Reader;
    std::mutex m_Lock;
    std::string m_sText;
};

struct tsStep
{
    const char* sWhat;
    std::function<bool()> fRun;
};
}  // namespace

// The real program on its terminal under a window manager, over a sample
// in a fresh home; each part of the walk starts it anew, on a display of
// its own.
class TerminalMessagesWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* s : {"/usr/bin/xdotool", "/usr/bin/openbox"})
            if (!tInstalled(s))
                GTEST_SKIP() << s << " is not installed";
        ASSERT_TRUE(m_WM.StartAndWaitForTheDisplay());

        sHome = qtest::MakeTempDir("terminal-walk");
        const std::string sSample = sHome + "/Sample glossary.wqdict";
        sOther = sHome + "/Other.wqdict";
        const std::string sSampleBytes =
            qtest::ReadFile(std::string(QUARN_BIN_DIR) + "/Samples/Sample glossary.wqdict");
        ASSERT_FALSE(sSampleBytes.empty());
        qtest::WriteFile(sSample, sSampleBytes);
        qtest::WriteFile(sOther, sSampleBytes);
        sTBX = sHome + "/terms.tbx";
        qtest::WriteFile(sTBX, qtest::ReadFile(std::string(QUARN_TEST_DATA_DIR) + "/tbx/martif-ntig.tbx"));
        sCSV = sHome + "/terms.csv";
        qtest::WriteFile(sCSV, "term,definition\nalpha,first\nbeta,second\n");

        // No session bus, as on a bare desktop; the program's own settings
        // stay in the fresh home.
        m_pProgram = std::make_unique<tcOnTerminal>(std::vector<std::string>{
            "/usr/bin/env", "-u", "DBUS_SESSION_BUS_ADDRESS", "HOME=" + sHome, "XDG_STATE_HOME=" + sHome + "/state",
            "XDG_CONFIG_HOME=" + sHome + "/config", "XDG_DATA_HOME=" + sHome + "/data",
            std::string(QUARN_BIN_DIR) + "/wqTerm", sSample});
        ASSERT_TRUE(m_pProgram->Started());

        // The start-up lines are in the log, and the terminal has none of them.
        ASSERT_TRUE(tWaitForWindow(sMain, 60)) << "the main window did not come";
        tSleepMs(1500);
        EXPECT_EQ(m_pProgram->Text().find("SortRegistry"), std::string::npos) << m_pProgram->Text();
        EXPECT_NE(
            qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log").find("|SortRegistry: RegisterSortPlugin(Table-based"),
            std::string::npos)
            << "the start-up lines are not in the log";
        ASSERT_EQ(tFirstGtkMessage(m_pProgram->Text()), "")
            << "the terminal's first toolkit message came with the start";
    }

    // The steps in turn, each followed by what its windows do at idle; stops
    // at the first step whose window did not come or go, or after which the
    // terminal has a toolkit message.
    void Walk(const std::vector<tsStep>& aSteps)
    {
        for (const tsStep& step : aSteps)
        {
            SCOPED_TRACE(step.sWhat);
            ASSERT_TRUE(step.fRun()) << "a window of the step did not come or go";
            tSleepMs(1500);
            const std::string sFirst = tFirstGtkMessage(m_pProgram->Text());
            ASSERT_EQ(sFirst, "") << "the terminal's first toolkit message came with " << step.sWhat;
        }
    }

    const std::string sMain = "^wqTerm - \\[";
    std::string sHome;
    std::string sOther;
    std::string sTBX;
    std::string sCSV;

private:
    // Declared first, ended last: the program goes before its manager.
    qtest::tcGuiWindowManager m_WM;
    std::unique_ptr<tcOnTerminal> m_pProgram;
};

TEST_F(TerminalMessagesWalk, QuietThroughTheExportToItsFilesAndTheFilesOpenedThroughTheirOptions)
{
    Walk({
        {"the HTML export through its options and its files",
         [&] {
             if (!tOpenByMenu({"alt+f", "e", "Down", "Down", "Return"}, "^Export Options - "))
                 return false;
             tSleepMs(1500);
             tKeys({"Return"});
             // One file for each of the termbase's two sections.
             for (const char* sSection : {"English", "French"})
             {
                 if (!tWaitForWindow(std::string("^Choose the output file for section ") + sSection))
                     return false;
                 tSleepMs(800);
                 tChooseFile(sHome + "/" + sSection);
             }
             return tWaitForFile(sHome + "/English.html") && tWaitForFile(sHome + "/French.html") &&
                    tWaitForWindowGone("^Choose the output file");
         }},
        {"Customise DTD through its pages, closed by the window manager",
         [&] {
             if (!tOpenCustomiseDTD())
                 return false;
             tKeys({"ctrl+Page_Down", "ctrl+Page_Down", "ctrl+Page_Down"});
             tCloseByTheManager("^Customise DTD");
             return tWaitForWindowGone("^Customise DTD");
         }},
        {"a TBX file opened through its options and a setting's box",
         [&] {
             if (!tOpenByMenu({"alt+f", "Down", "Down", "Down", "Down", "Down", "Down", "Return"}, "^Choose a file"))
                 return tMissing("the file chooser");
             tSleepMs(800);
             tChooseFile(sTBX);
             if (!tWaitForWindow("^TBX Import Options$"))
                 return tMissing("the TBX options");
             tSleepMs(1500);
             // The list's first setting (whether every language loads) in
             // its box, opened by a double click on its row and left as it was.
             tDoubleClickIn("^TBX Import Options$", 60, 64);
             if (!tWaitForWindow("^Modify value$"))
                 return tMissing("the setting's box");
             tSleepMs(1500);
             tKeys({"Escape"});
             if (!tWaitForWindowGone("^Modify value$"))
                 return tMissing("the setting's box gone");
             tCloseByTheManager("^TBX Import Options$");
             if (!tWaitForWindowGone("^TBX Import Options$"))
                 return tMissing("the TBX options gone");
             return tWaitForWindow("^wqTerm - \\[.*terms\\.tbx") || tMissing("the main window over the TBX file");
         }},
        {"the sample opened from the recent list, then over itself",
         [&] {
             // The TBX file is first in the list, the sample second; then
             // the sample is first.
             for (const bool bSecond : {true, false})
             {
                 if (bSecond)
                     tKeys({"alt+f", "r", "Down", "Return"});
                 else
                     tKeys({"alt+f", "r", "Return"});
                 if (!tWaitForWindow("^wqTerm - \\[.*Sample glossary"))
                     return tMissing("the main window over the sample");
                 tSleepMs(3000);
             }
             return true;
         }},
    });
}

TEST_F(TerminalMessagesWalk, QuietThroughThePagesTheStylesWindowAndOptions)
{
    Walk({
        {"selecting entries in the quick search and the entry list",
         [&] {
             tKeys({"Escape"});
             tType("b");
             tSleepMs(800);
             tKeys({"Tab", "Down", "Down", "Escape"});
             tType("c");
             return true;
         }},
        {"the F1 page", [&] { tKeys({"F1"}); return true; }},
        {"the F2 page", [&] { tKeys({"F2"}); return true; }},
        {"the filter page", [&] { tKeys({"F5"}); return true; }},
        {"the styles window (F8), made smaller",
         [&] {
             if (!tOpenByMenu({"F8"}, "^Styles$"))
                 return false;
             tSleepMs(1500);
             // Made smaller by the user, its notebooks shrink below the
             // size their pages had at the first show.
             tXdo("search --onlyvisible --name '^Styles$' windowsize --sync 1000 750");
             tSleepMs(1500);
             tKeys({"Escape"});
             return tWaitForWindowGone("^Styles$");
         }},
        {"the quick search", [&] { tKeys({"Escape"}); tType("fi"); tKeys({"Tab", "Down"}); return true; }},
        {"the pages, the styles window and Customise DTD of a main window made small",
         [&] {
             if (!tSetMaximized(sMain, false))
                 return false;
             tXdo("search --onlyvisible --name " + tQuoted(sMain) + " windowmove --sync 0 0 windowsize --sync 640 460");
             tSleepMs(1000);
             tKeys({"F7", "F4", "F5", "F3", "F6", "F1", "F2"});
             tSleepMs(1000);
             // The styles window and the DTD editor take their size from the
             // small main window.
             if (!tOpenAndDismiss({"F8"}, "^Styles$"))
                 return false;
             if (!tCustomiseDTD())
                 return false;
             return tSetMaximized(sMain, true);
         }},
        {"Options",
         [&] { return tOpenAndDismiss({"alt+t", "o"}, "^Options$", {"ctrl+Page_Down", "ctrl+Page_Down", "ctrl+Page_Down"}); }},
    });
}

TEST_F(TerminalMessagesWalk, QuietThroughFindSearchAndReplaceThePropertiesCompareAndSaveAs)
{
    Walk({
        {"Find", [&] { return tOpenAndDismiss({"ctrl+f"}, "^Find$"); }},
        // Each opens after the other was hidden, in the size the other left.
        {"Search and replace after Find", [&] { return tOpenAndDismiss({"ctrl+h"}, "^Search and replace$"); }},
        {"Find after Search and replace", [&] { return tOpenAndDismiss({"ctrl+f"}, "^Find$"); }},
        {"the document's properties", [&] { return tOpenAndDismiss({"alt+d", "p"}, "^Document properties"); }},
        {"opening Compare",
         [&] {
             if (!tOpenByMenu({"alt+f", "m"}, "^Choose the document to compare with"))
                 return false;
             tChooseFile(sOther);
             return tWaitForWindow("^Compare and merge");
         }},
        {"Compare's pages",
         [&] {
             tXdo("search --onlyvisible --name '^Compare and merge' windowactivate --sync");
             tKeys({"ctrl+Page_Down", "ctrl+Page_Down", "ctrl+Page_Down", "ctrl+Page_Down"});
             return true;
         }},
        {"closing Compare",
         [&] {
             tCloseByTheManager("^Compare and merge");
             return tWaitForWindowGone("^Compare and merge");
         }},
        {"Compare destroyed from outside, then opened again and closed",
         [&] {
             if (!tOpenByMenu({"alt+f", "m"}, "^Choose the document to compare with"))
                 return false;
             tChooseFile(sOther);
             if (!tWaitForWindow("^Compare and merge"))
                 return false;
             tSleepMs(1500);
             tXdo("search --onlyvisible --name '^Compare and merge' windowclose");
             if (!tWaitForWindowGone("^Compare and merge"))
                 return false;
             tSleepMs(1000);
             if (!tOpenByMenu({"alt+f", "m"}, "^Choose the document to compare with"))
                 return false;
             tChooseFile(sOther);
             if (!tWaitForWindow("^Compare and merge"))
                 return false;
             tSleepMs(1500);
             tCloseByTheManager("^Compare and merge");
             return tWaitForWindowGone("^Compare and merge");
         }},
        {"Save As", [&] { return tOpenAndDismiss({"alt+f", "a"}, "^Choose the output file"); }},
    });
}

TEST_F(TerminalMessagesWalk, QuietThroughTheImportCustomiseDTDUserManagementAndTheExportOptions)
{
    Walk({
        {"the CSV import dialog",
         [&] {
             if (!tOpenByMenu({"alt+f", "i", "Down", "Down", "Down", "Down", "Down", "Return"}, "^Confirm$"))
                 return false;
             tKeys({"alt+y"});
             if (!tWaitForWindow("^Choose a file"))
                 return false;
             tChooseFile(sCSV);
             if (!tWaitForWindow("^Import CSV or word list"))
                 return false;
             tSleepMs(1500);
             tKeys({"Escape"});
             return tWaitForWindowGone("^Import CSV or word list");
         }},
        {"Customise DTD", [&] { return tCustomiseDTD(); }},
        {"user management", [&] { return tOpenAndDismiss({"alt+d", "u"}, "^User management$"); }},
        // The export submenu opens with its first item (ODBC) chosen.
        {"the CSV export's options",
         [&] { return tOpenAndDismiss({"alt+f", "e", "Down", "Return"}, "^Export Options - ", {"ctrl+Page_Down"}); }},
        {"the HTML export's options",
         [&] {
             return tOpenAndDismiss({"alt+f", "e", "Down", "Down", "Return"}, "^Export Options - ",
                                    {"ctrl+Page_Down", "ctrl+Page_Down"});
         }},
        {"the RTF export's options",
         [&] {
             return tOpenAndDismiss({"alt+f", "e", "Down", "Down", "Down", "Return"}, "^Export Options - ",
                                    {"ctrl+Page_Down", "ctrl+Page_Down"});
         }},
    });
}
