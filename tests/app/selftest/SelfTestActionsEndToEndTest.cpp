// The real program in stress-test mode on a copy of the sample termbase,
// drawing only the editing, reference, export, corpus, navigation and dialog
// actions, until a programmed close.
#include "vkSelfTestSupport.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace
{
// The lines of sLog around each line holding sMark: what came before each
// click, for a failure's message.
std::string tAround(const std::string& sLog, const std::string& sMark, size_t nBefore, size_t nAfter)
{
    std::vector<std::string> asLines;
    for (size_t i = 0; i < sLog.size();)
    {
        const size_t nEnd = std::min(sLog.find('\n', i), sLog.size());
        asLines.push_back(sLog.substr(i, nEnd - i));
        i = nEnd + 1;
    }
    std::string sOut;
    for (size_t i = 0; i < asLines.size(); ++i)
        if (asLines[i].find(sMark) != std::string::npos)
        {
            sOut += "----\n";
            for (size_t j = i > nBefore ? i - nBefore : 0; j < asLines.size() && j <= i + nAfter; ++j)
                sOut += asLines[j] + "\n";
        }
    return sOut;
}
}  // namespace

TEST(SelfTestActionsEndToEnd, SeededRunOfTheEditingAndNavigationActions)
{
    // Each trace checked below comes from an action that also runs at a set
    // time, so that a loaded or sanitized machine drawing fewer ticks still
    // reaches each of them: the programmed actions run in their order, the
    // close last. The attribute edit needs a selected entry, which a list
    // rebuild drawn in between would clear: the two share their time and so
    // run in two ticks in a row. The replace dialog's tester holds the ticks
    // for a while.
    const std::vector<std::pair<int, const char*>> aProgrammed{{2000, "SELECTENTRY"},
                                                               {2000, "F1ATTR"},
                                                               {2500, "MONKEY_SECTIONCMD"},
                                                               {3000, "MONKEY_EXPORTHTML"},
                                                               {3200, "EXPORT_TEXT"},
                                                               {3500, "MONKEY_F6_CREATE_FILE"},
                                                               {4000, "MONKEY_DLGREPLACE"},
                                                               {4500, "MONKEY_PREVIEWCLICK"},
                                                               {6000, "MONKEY_PREVIEWCLICK"},
                                                               {8000, "MONKEY_PREVIEWCLICK"},
                                                               {20000, "CLOSE_APPLICATION"}};
    std::string sScript;
    for (const auto& a : aProgrammed)
        sScript += qself::tProgrammedAction(a.first, a.second);
    const qself::tsStressRun r = qself::tRunStressProgram(
        "monkey-actions-e2e", "srand=77\nspeedpercent=100\n",
        {"3,8", "4,8", "15,10", "16,10", "17,5", "18,5", "21,10", "22,10", "24,5", "42,5", "43,5", "48,5", "52,10",
         "53,10", "54,5", "55,3", "61,2", "62,2", "63,2", "64,2", "65,2", "66,2", "69,5", "73,1", "77,10", "78,10",
         "45,2"},
        sScript);
    if (!r.bSample)
        GTEST_SKIP() << "the build made no sample termbase";
    const int nExit = r.nExit;
    const std::string& sLog = r.sLog;
    const std::string& sOut = r.sOut;
    const std::string& sHome = r.sHome;
    EXPECT_EQ(nExit, 0) << sOut.substr(sOut.size() > 3000 ? sOut.size() - 3000 : 0);
    // Drawn actions ran beside the programmed ones; how many fit into the
    // run depends on how busy the machine is.
    EXPECT_GT(qself::tCount(sLog, "DO:"), static_cast<int>(aProgrammed.size())) << sLog.substr(0, 3000);
    EXPECT_NE(sLog.find("DO:CLOSE_APPLICATION"), std::string::npos);
    // Every drawn action is one of this build's.
    EXPECT_EQ(sLog.find("not available in this build"), std::string::npos);
    EXPECT_EQ(sLog.find("REFCACHECHECKFAIL:"), std::string::npos);
    EXPECT_EQ(sLog.find("Link command refused"), std::string::npos);
    EXPECT_EQ(sLog.find("PASSWORD DIDNT ROUNDTRIP"), std::string::npos);
    for (const char* s : {"F1Edit:", "SectionCmd:", "DoExportDone", "F6_CREATEFILE:", "Create tester"})
        EXPECT_NE(sLog.find(s), std::string::npos) << s;
    EXPECT_NE(sLog.find("CLICK_LINK:"), std::string::npos) << tAround(sLog, "PreviewClick", 25, 3);
    EXPECT_TRUE(std::filesystem::exists(sHome + "/_wqStressTestExport_/MonkeyDelmeTestExport.html"));
}
