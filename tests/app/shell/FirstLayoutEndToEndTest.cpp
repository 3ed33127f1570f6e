// Windows are laid out at their own size the first time they come on
// screen under a window manager: the real program starts on a display with
// openbox, opens a document (or none) and a window, and its standard error
// holds no toolkit complaint about a widget squeezed below the least size
// it can be drawn in (the main window's menu bar and tool bar, the scroll
// bars of the section windows, the Word count popup, a reopen with the entry
// list widened past the window, full screen there and back).
#include "../../support/vkEndToEnd.h"
#include "../../support/vkTestProcess.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace
{
// A script that lets the windows settle, posts the commands of the frame in
// turn (none for 0), and lets whatever each opened settle too.
std::string tScriptPosting(std::initializer_list<int> anCommands)
{
    std::string s = "tFakeIdleProcessMessageLoop(20)\n";
    for (int nCommand : anCommands)
    {
        if (nCommand)
            s += "tPostUICommand(" + std::to_string(nCommand) + ")\n";
        s += "tFakeIdleProcessMessageLoop(50)\nos.execute('sleep 1')\ntFakeIdleProcessMessageLoop(50)\n";
    }
    return s;
}

void tExpectNoGtkWarnings(const qe2e::tsRun& r)
{
    // Critical messages fail the run in tRunAutoExit already.
    for (const std::string& s : qe2e::tGtkWarnings(r.sStderr))
        ADD_FAILURE() << "the run's standard error: " << s;
    EXPECT_EQ(r.sStderr.find("Negative content width"), std::string::npos) << r.sStderr;
}

std::string tQuoted(const std::string& s) { return "'" + s + "'"; }
}  // namespace

TEST(FirstLayoutEndToEnd, NoWindowIsLaidOutSmallerThanItsControlsUnderAWindowManager)
{
    if (!qtest::tcWindowManager::Installed())
        GTEST_SKIP() << "no window manager (openbox) installed";
    const std::string sSample = std::string(QUARN_BIN_DIR) + "/Samples/Sample glossary.wqdict";
    const std::string sData = std::string(QUARN_TEST_DATA_DIR) + "/interchange/";
    struct tsCase
    {
        const char* sWhat;
        std::string sDocument;
        int nCommand;
        // A log line that shows the window was made.
        const char* sMade;
    } aCases[] = {
        {"a start without a document", "", 0, "<App:FrameShown>"},
        {"the sample glossary", sSample, 0, "<App:FrameShown>"},
        {"Tools > Word count on the sample glossary", sSample, 26112, "tcPopup"},
        {"a TMX file", sData + "okapi-sampleTMX2.tmx", 0, "<App:FrameShown>"},
        {"an XLIFF file", sData + "okapi-RB-12-Test02.xlf", 0, "<App:FrameShown>"},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        const std::string sHome = qtest::MakeTempDir("first-layout");
        qtest::WriteFile(sHome + "/script.lua", tScriptPosting({c.nCommand}));
        std::string sArgs = "--runluascript " + tQuoted(sHome + "/script.lua");
        if (!c.sDocument.empty())
            sArgs += " " + tQuoted(c.sDocument);
        const qe2e::tsRun r = qe2e::tRunAutoExit(sArgs, sHome, std::string(), true);
        EXPECT_EQ(r.nExit, 0) << r.sStdout;
        EXPECT_GE(qe2e::tFind(r.aLines, c.sMade), 0) << "the window was not made";
        tExpectNoGtkWarnings(r);
    }
}

// The user widened the entry list past the window (the width a drag of its
// sash stores); the next run opens the sample with that width stored, and
// F11 goes to full screen and back. Without a window manager the frame
// comes up smaller than with one, which leaves the panes less room.
TEST(FirstLayoutEndToEnd, AReopenWithTheEntryListWidenedPastTheWindowAndFullScreenLayNothingOutTooSmall)
{
    const std::string sSample = std::string(QUARN_BIN_DIR) + "/Samples/Sample glossary.wqdict";
    for (bool bManager : {false, true})
    {
        SCOPED_TRACE(bManager ? "under a window manager" : "without a window manager");
        if (bManager && !qtest::tcWindowManager::Installed())
            continue;
        const std::string sHome = qtest::MakeTempDir("wide-entry-list");
        qtest::WriteFile(sHome + "/script.lua", tScriptPosting({0}));
        const std::string sArgs = "--runluascript " + tQuoted(sHome + "/script.lua") + " " + tQuoted(sSample);
        {
            SCOPED_TRACE("the first run");
            const qe2e::tsRun r = qe2e::tRunAutoExit(sArgs, sHome, std::string(), bManager);
            EXPECT_EQ(r.nExit, 0) << r.sStdout;
            tExpectNoGtkWarnings(r);
        }
        const std::string sConf = sHome + "/config/wqTerm.conf";
        std::string sSettings = qtest::ReadFile(sConf);
        const size_t n = sSettings.find("SidePanelWidth=");
        ASSERT_NE(n, std::string::npos) << sSettings;
        sSettings.replace(n, sSettings.find('\n', n) - n, "SidePanelWidth=5000");
        qtest::WriteFile(sConf, sSettings);

        SCOPED_TRACE("the reopen, F11 twice");
        qtest::WriteFile(sHome + "/script.lua", tScriptPosting({0, 26063, 26063}));
        const qe2e::tsRun r = qe2e::tRunAutoExit(sArgs, sHome, std::string(), bManager);
        EXPECT_EQ(r.nExit, 0) << r.sStdout;
        EXPECT_NE(r.sSettings.find("SidePanelWidth=5000"), std::string::npos) << "the stored width is the user's";
        tExpectNoGtkWarnings(r);
    }
}
