// The real program, started on a display of its own with a fresh home
// folder: it shows the start page and, given the shipped sample, opens it.
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
// Runs the built program through a shell and judges it by its exit code and by the lines of its
// log. tRun makes a fresh home, waits for the program to end and returns both in a tsRun. The
// tests then look up log lines with tFind and pass an index already found as the next start, which
// turns the search into a check of order. The last test needs no run of the program: it reads what
// wqdictinfo prints about the sample.
struct tsRun
{
    // Stays -1 when the shell did not exit normally, so a check for 0 fails then too.
    int nExit = -1;
    std::vector<std::string> aLines;
};

// sArgs goes into the shell command as it stands, so a caller must quote a path with blanks
// itself.
tsRun tRun(const std::string& sArgs)
{
    tsRun r;
    const std::string sHome = qtest::MakeTempDir("startpage-e2e");
    const std::string sWithXvfb = std::string(QUARN_TEST_DATA_DIR) + "/../../scripts/with-xvfb";
    // All four variables point below the new folder, which keeps the user's own settings out of
    // the run and puts the log where it is read below.
    const std::string sCmd = "env HOME='" + sHome + "' XDG_STATE_HOME='" + sHome + "/state' XDG_CONFIG_HOME='" +
                             sHome + "/config' XDG_DATA_HOME='" + sHome + "/data' bash '" + sWithXvfb + "' '" +
                             std::string(QUARN_BIN_DIR) + "/wqTerm' --nouserinteraction --autoexit " + sArgs + " > '" +
                             sHome + "/stdout.txt' 2>&1";
    const int nStatus = std::system(sCmd.c_str());
    // std::system returns a wait status, not the exit code, and WEXITSTATUS has a meaning only if
    // WIFEXITED holds.
    r.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    std::istringstream in(qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log"));
    std::string sLine;
    while (std::getline(in, sLine))
    {
        // Lines start with the time stamp and "|".
        const size_t nBar = sLine.find('|');
        // Cuts at the first bar only: "10:15:02| Open(wqdict|/a)" keeps " Open(wqdict|/a)". A line
        // without a bar stays whole.
        sLine = nBar == std::string::npos ? sLine : sLine.substr(nBar + 1);
        const size_t nText = sLine.find_first_not_of(' ');
        r.aLines.push_back(nText == std::string::npos ? std::string() : sLine.substr(nText));
    }
    return r;
}

// Gives the first index from nFrom on, nFrom included, whose line begins with sPrefix, or -1.
// nFrom may not be negative, so callers assert an index before they pass it on.
int tFind(const std::vector<std::string>& a, const std::string& sPrefix, int nFrom = 0)
{
    for (int i = nFrom; i < static_cast<int>(a.size()); ++i)
        if (a[i].compare(0, sPrefix.size(), sPrefix) == 0)
            return i;
    return -1;
}
}

TEST(StartPageEndToEnd, TheProgramAloneShowsTheTasksPage)
{
    const tsRun r = tRun("");
    ASSERT_EQ(r.nExit, 0);
    const int nShow = tFind(r.aLines, "<Frm:ShowStartPage>");
    ASSERT_GE(nShow, 0);
    int n = nShow;
    for (const char* sMarker : {"CStartPage", "UpdateHTML", "<StartPage:TabTitles>", "<StartPage:TASKS>",
                                "<StartPage:TASKS:New>", "<StartPage:TASKS:Open>", "<StartPage:TASKS:Open:0>",
                                "<StartPage:TASKS:Recent(0)>", "<StartPage:SetHTML", "SetHtml"})
    {
        // Each marker is sought from the last one found, so they must come in this order.
        // CStartPage may stand anywhere after nShow and does not move n.
        const int nAt = tFind(r.aLines, sMarker, sMarker == std::string("CStartPage") ? nShow : n);
        EXPECT_GE(nAt, 0) << sMarker;
        if (nAt >= 0 && sMarker != std::string("CStartPage"))
            n = nAt;
    }
    EXPECT_LT(tFind(r.aLines, "SOFTASSERT"), 0) << "no assertion while the menus and the page are built";
    // The run closes itself: no web view is made for a window nobody sees.
    EXPECT_LT(tFind(r.aLines, "CREATE_BROWSER: WEBKIT: web view made"), 0);
}

TEST(StartPageEndToEnd, TheSampleOpensWithItsTwoSections)
{
    const std::string sSample = std::string(QUARN_BIN_DIR) + "/Samples/Sample glossary.wqdict";
    ASSERT_TRUE(wxFileExists(wxString::FromUTF8(sSample))) << "the build writes the sample";
    const tsRun r = tRun("'" + sSample + "'");
    ASSERT_EQ(r.nExit, 0);
    const int nOpen = tFind(r.aLines, "Open(");
    ASSERT_GE(nOpen, 0);
    EXPECT_GE(tFind(r.aLines, "Load time CREATE SECTION WINDOWS", nOpen), 0);
    // One window per section, each with every entry of the generator. The
    // run closes itself, so neither is built: the tab shown waits to be
    // drawn, the other to be shown.
    const int nEnglish = tFind(r.aLines, "Section window opened: English,", nOpen);
    const int nFrench = tFind(r.aLines, "Section window opened: French,", nOpen);
    ASSERT_GE(nEnglish, 0);
    ASSERT_GE(nFrench, 0);
    EXPECT_EQ(r.aLines[size_t(nEnglish)], "Section window opened: English, 30 entries, built when first drawn");
    EXPECT_EQ(r.aLines[size_t(nFrench)], "Section window opened: French, 25 entries, built when first shown");
    // Starts one past the French line, which would otherwise match itself. An English line after
    // it would be found too.
    EXPECT_LT(tFind(r.aLines, "Section window opened:", nFrench + 1), 0) << "no third window";
    EXPECT_LT(tFind(r.aLines, "SOFTASSERT", nOpen), 0);
    // Nor for the sections' previews.
    EXPECT_LT(tFind(r.aLines, "CREATE_BROWSER: WEBKIT: web view made"), 0);
}

TEST(SampleTermbase, HasTwoSectionsOfTheGeneratorsSizes)
{
    const std::string sOut = qtest::MakeTempDir("sample") + "/info.txt";
    const std::string sCmd = "'" + std::string(QUARN_BIN_DIR) + "/wqdictinfo' '" + std::string(QUARN_BIN_DIR) +
                             "/Samples/Sample glossary.wqdict' > '" + sOut + "' 2>/dev/null";
    ASSERT_EQ(std::system(sCmd.c_str()), 0);
    const std::string s = qtest::ReadFile(sOut);
    EXPECT_NE(s.find("sections: 2"), std::string::npos) << s;
    EXPECT_NE(s.find("section 0: English, 30 entries"), std::string::npos) << s;
    EXPECT_NE(s.find("section 1: French, 25 entries"), std::string::npos) << s;
    EXPECT_NE(s.find("style sets: 1"), std::string::npos) << s;
}
