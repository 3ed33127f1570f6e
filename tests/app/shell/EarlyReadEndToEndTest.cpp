// The document named on the command line is read while the program starts:
// the program then has the same document, log and messages as when the
// frame reads it, and whatever is not the plain case goes the frame's way.
#include "../../support/vkDocFixture.h"
#include "../../support/vkEndToEnd.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace
{
// What a script sees of the opened document: its sections, the entries of
// each section window, the selected section and entry.
const char* const g_sDumpScript = R"LUA(
local f = tFrameWindow()
local sel = f:GetSelectedSection()
tLuaLog("SECTIONS " .. tostring(g_pDoc and g_pDoc:GetNumSections()))
for s = 0, g_pDoc:GetNumSections() - 1 do
  local sec = g_pDoc:GetSection(s)
  local w = f:GetLanguageWindow(sec)
  local names = {}
  for i = 0, w:GetNumLemmaListEntries() - 1 do names[#names + 1] = w:GetLemmaListEntry(i):GetLemmaSign() end
  local e = w:GetSelectedEntry()
  tLuaLog("SECTION " .. s .. (sec == sel and " selected" or "") .. " [" .. table.concat(names, ",") .. "] " ..
          tostring(e and e:GetLemmaSign()))
end
)LUA";

struct tsPair
{
    qe2e::tsRun early;
    qe2e::tsRun frame;
};

// The same arguments with the early read and without it, each run in a home
// folder of its own.
tsPair tRunBoth(const std::string& sArgs)
{
    tsPair p;
    p.early = qe2e::tRunAutoExit(sArgs, qtest::MakeTempDir("wqterm-early"));
    p.frame = qe2e::tRunAutoExit(sArgs, qtest::MakeTempDir("wqterm-frame"), "WQTERM_EARLY_READ=0");
    return p;
}

// The lines of the open (from "Open(" to its InitTime line), with timing
// figures, report dates, temporary names and the home folder made alike, and
// without the early read's own lines and the start line of the section
// windows' worker thread, which comes whenever that thread runs.
std::vector<std::string> tOpenLines(const qe2e::tsRun& r)
{
    static const std::regex kTime(
        "[0-9]+ ?ms|<~LoadDatasource:[0-9]+,[0-9]+>|[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}h[0-9]{2}|wqTmp[A-Za-z0-9]+");
    std::vector<std::string> a;
    const int nFrom = qe2e::tFind(r.aLines, "Open(");
    const int nTo = qe2e::tFind(r.aLines, "InitTime[OpenDocument]", nFrom < 0 ? 0 : nFrom);
    if (nFrom < 0 || nTo < 0)
        return a;
    for (int i = nFrom; i <= nTo; ++i)
    {
        std::string s = r.aLines[i];
        const std::string sTrimmed = s.substr(std::min(s.size(), s.find_first_not_of(' ')));
        if (sTrimmed.rfind("EarlyRead: ", 0) == 0 || sTrimmed.rfind("InitTime[EarlyReadWait]", 0) == 0 ||
            sTrimmed == "THREAD::ENTRY")
            continue;
        for (size_t n = s.find(r.sHome); n != std::string::npos; n = s.find(r.sHome))
            s.replace(n, r.sHome.size(), "HOME");
        a.push_back(std::regex_replace(s, kTime, "T"));
    }
    return a;
}

// The first line where two runs' lines part, empty when they are the same.
std::string tFirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    for (size_t i = 0; i < a.size() || i < b.size(); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i])
            return "line " + std::to_string(i) + ": \"" + (i < a.size() ? a[i] : "(none)") + "\" against \"" +
                   (i < b.size() ? b[i] : "(none)") + "\"";
    return std::string();
}

std::vector<std::string> tWith(const std::vector<std::string>& a, const std::string& sPart)
{
    std::vector<std::string> out;
    for (const std::string& s : a)
        if (s.find(sPart) != std::string::npos)
            out.push_back(s);
    return out;
}
}

TEST(EarlyReadEndToEnd, TheDocumentItsLogAndWhatAScriptSeesAreTheSameAsWhenTheFrameReadsIt)
{
    const std::string sDir = qtest::MakeTempDir("wqterm-early-doc");
    const std::string sFile = sDir + "/three.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sFile, qshell::tSections(3)));
    qtest::WriteFile(sDir + "/dump.lua", g_sDumpScript);
    const tsPair p = tRunBoth("--runluascript '" + sDir + "/dump.lua' '" + sFile + "'");
    ASSERT_EQ(p.early.nExit, 0) << p.early.sStdout;
    ASSERT_EQ(p.frame.nExit, 0) << p.frame.sStdout;
    EXPECT_GE(qe2e::tFind(p.early.aLines, "  EarlyRead: adopted"), 0);
    EXPECT_TRUE(tWith(p.frame.aLines, "EarlyRead:").empty());

    const std::vector<std::string> aSeen = tWith(p.early.aLines, "LUA: ");
    EXPECT_EQ(aSeen, tWith(p.frame.aLines, "LUA: "));
    ASSERT_EQ(aSeen.size(), 4u);
    EXPECT_NE(aSeen[0].find("SECTIONS 3"), std::string::npos) << aSeen[0];
    EXPECT_NE(aSeen[1].find("SECTION 0 selected ["), std::string::npos) << aSeen[1];

    const std::vector<std::string> aOpen = tOpenLines(p.early);
    EXPECT_GT(aOpen.size(), 30u);
    EXPECT_EQ(tFirstDifference(aOpen, tOpenLines(p.frame)), "");
    // The worker's lines stand where the frame's read writes them, indented
    // under the open.
    EXPECT_GE(qe2e::tFind(p.early.aLines, "    tcKelvoniFile::LoadDictionary[1 of 3]"), 0);
    EXPECT_EQ(tWith(p.early.aLines, "Section window opened: "), tWith(p.frame.aLines, "Section window opened: "));
}

TEST(EarlyReadEndToEnd, ADamagedFileShowsTheSameLoadErrorAndExitStatus)
{
    const std::string sDir = qtest::MakeTempDir("wqterm-early-bad");
    const std::string sGood = sDir + "/good.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sGood, qshell::tSections(2)));
    const std::string sBytes = qtest::ReadFile(sGood);
    struct tsCase
    {
        const char* sName;
        std::string sContent;
        const char* sWhy;
    };
    const tsCase aCases[] = {
        {"cutHalf", sBytes.substr(0, sBytes.size() / 2), "EarlyRead: not used (the read "},
        {"garbage", std::string(4096, '\x5a'), "EarlyRead: not used (the read failed)"},
    };
    for (const tsCase& c : aCases)
    {
        const std::string sFile = sDir + "/" + c.sName + ".wqtbase";
        qtest::WriteFile(sFile, c.sContent);
        const tsPair p = tRunBoth("'" + sFile + "'");
        EXPECT_EQ(p.early.nExit, p.frame.nExit) << c.sName;
        EXPECT_GE(qe2e::tFind(p.early.aLines, std::string("  ") + c.sWhy), 0) << c.sName;
        // The log holds each load error as it was found; the message that
        // lists them goes to standard error.
        const std::vector<std::string> aErrors = tWith(p.early.aLines, "AddLoadError: ");
        EXPECT_FALSE(aErrors.empty()) << c.sName;
        EXPECT_EQ(aErrors, tWith(p.frame.aLines, "AddLoadError: ")) << c.sName;
        const size_t nEarly = p.early.sStderr.find("Visible warning: [");
        const size_t nFrame = p.frame.sStderr.find("Visible warning: [");
        ASSERT_NE(nEarly, std::string::npos) << c.sName << p.early.sStderr;
        ASSERT_NE(nFrame, std::string::npos) << c.sName << p.frame.sStderr;
        EXPECT_EQ(p.early.sStderr.substr(nEarly, p.early.sStderr.find("]\n", nEarly) - nEarly),
                  p.frame.sStderr.substr(nFrame, p.frame.sStderr.find("]\n", nFrame) - nFrame))
            << c.sName;
        // The program's own words on standard error (the toolkit's helpers
        // may add theirs).
        EXPECT_EQ(p.early.sStderr.substr(0, p.early.sStderr.find('\n')),
                  p.frame.sStderr.substr(0, p.frame.sStderr.find('\n')))
            << c.sName;
        EXPECT_EQ(tFirstDifference(tOpenLines(p.early), tOpenLines(p.frame)), "") << c.sName;
    }
}

TEST(EarlyReadEndToEnd, NamesThatAreNotAPlainNativeFileAndLaterOpensGoTheFramesWay)
{
    const std::string sDir = qtest::MakeTempDir("wqterm-early-other");
    const std::string sFile = sDir + "/one.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sFile, qshell::tSections(1)));
    const std::string sSecond = sDir + "/second.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sSecond, qshell::tSections(2)));
    qtest::WriteFile(sDir + "/other.tbx", "<martif type=\"TBX\"><text><body/></text></martif>\n");
    const struct
    {
        const char* sName;
        std::string sArgs;
    } aCases[] = {
        {"another format", "'" + sDir + "/other.tbx'"},
        {"a tag", "'wqdict|" + sFile + "'"},
        {"credentials", "'anna:Pw7secret?" + sFile + "'"},
        {"a missing file", "'" + sDir + "/missing.wqtbase'"},
    };
    for (const auto& c : aCases)
    {
        const qe2e::tsRun r = qe2e::tRunAutoExit(c.sArgs, qtest::MakeTempDir("wqterm-early-case"));
        EXPECT_GE(qe2e::tFind(r.aLines, "Open("), 0) << c.sName;
        EXPECT_TRUE(tWith(r.aLines, "EarlyRead").empty()) << c.sName;
    }

    // The first document is taken over; the one a script opens after it is
    // read by the frame.
    qtest::WriteFile(sDir + "/open.lua", "SECOND = '" + sSecond + "'\n" + R"LUA(
tFrameWindow():OpenDocument(SECOND, true, false)
tLuaLog("SECOND " .. tostring(g_pDoc and g_pDoc:GetNumSections()))
)LUA");
    const qe2e::tsRun r =
        qe2e::tRunAutoExit("--runluascript '" + sDir + "/open.lua' '" + sFile + "'", qtest::MakeTempDir("wqterm-early-2"));
    ASSERT_EQ(r.nExit, 0) << r.sStdout;
    EXPECT_EQ(tWith(r.aLines, "EarlyRead: ").size(), 1u);
    EXPECT_GE(qe2e::tFind(r.aLines, "  EarlyRead: adopted"), 0);
    EXPECT_EQ(tWith(r.aLines, "LUA: SECOND 2").size(), 1u);
    EXPECT_EQ(tWith(r.aLines, "Frm: LoadDatasource: ").size(), 2u);
}
