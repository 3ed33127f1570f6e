// The program opens a native document named on its command line: one
// section window per section, and a damaged file reports its load errors
// and exits normally.
#include "../../support/vkDocFixture.h"
#include "../../support/vkEndToEnd.h"

#include "shell/vkDocumentOpen.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <wx/init.h>

#include <algorithm>
#include <fstream>
#include <future>

namespace
{
// The program's lines without the log's indentation.
qe2e::tsRun tRun(const std::string& sFile, const std::string& sHome)
{
    qe2e::tsRun r = qe2e::tRunAutoExit("'" + sFile + "'", sHome);
    for (std::string& s : r.aLines)
        s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    return r;
}

int tCountLines(const std::vector<std::string>& a, const std::string& sPrefix)
{
    int n = 0;
    for (const std::string& s : a)
        if (s.compare(0, sPrefix.size(), sPrefix) == 0)
            ++n;
    return n;
}

std::vector<std::string> tReports(const std::string& sHome)
{
    std::vector<std::string> a;
    const std::string sDir = sHome + "/state/wqTerm/Kelvora/KelvoraErrorReports";
    if (DIR* d = opendir(sDir.c_str()))
    {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind("Load error report", 0) == 0)
                a.push_back(sDir + "/" + e->d_name);
        closedir(d);
    }
    return a;
}
}

TEST(DocumentEndToEnd, TwoSectionTermbaseShowsItsTabsAndEntryCounts)
{
    const std::string sHome = qtest::MakeTempDir("wqterm-doc");
    const std::string sFile = sHome + "/two.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sFile, qshell::tSections(2)));
    const qe2e::tsRun r = tRun(sFile, sHome);
    ASSERT_EQ(r.nExit, 0) << r.sStdout;
    EXPECT_GE(qe2e::tFind(r.aLines, "Frm: LoadDatasource: "), 0);
    EXPECT_GE(qe2e::tFind(r.aLines, "Section window opened: English, 3 entries"), 0);
    EXPECT_GE(qe2e::tFind(r.aLines, "Section window opened: French, 2 entries"), 0);
    // Tabbed mode is on by default, so a two-section document gets tabs.
    EXPECT_GE(qe2e::tFind(r.aLines, "Tab title: 1. English [en]"), 0);
    EXPECT_GE(qe2e::tFind(r.aLines, "Tab title: 2. French [fr]"), 0);
    EXPECT_EQ(qe2e::tFind(r.aLines, "HaveLoadErrors:"), -1);
    // A batch run's document does not join the user's recent list.
    EXPECT_EQ(r.sSettings.find("two.wqtbase"), std::string::npos) << r.sSettings;
}

// The document of a batch run closes as before (selections, per-document
// settings, log) and then its tree goes with the process
// instead of being freed node by node; under the address sanitizer it is
// freed, so that the leak check still covers it.
TEST(DocumentEndToEnd, ABatchRunWritesEverythingBeforeItsDocumentsTreeGoesWithTheProcess)
{
    const std::string sHome = qtest::MakeTempDir("wqterm-doc-exit");
    const std::string sFile = sHome + "/two.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sFile, qshell::tSections(2)));
    const qe2e::tsRun r = tRun(sFile, sHome);
    ASSERT_EQ(r.nExit, 0) << r.sStdout;
#if defined(__SANITIZE_ADDRESS__)
    const bool bLeft = false;
#else
    const bool bLeft = true;
#endif
    const int nAutoExit = qe2e::tFind(r.aLines, "<App:AutoExit>");
    ASSERT_GE(nAutoExit, 0);
    const int nClosing = qe2e::tFind(r.aLines, "OnDocumentClosing", nAutoExit);
    ASSERT_GT(nClosing, nAutoExit);
    const int nDeleteDoc = qe2e::tFind(r.aLines, "Delete_Doc", nClosing);
    ASSERT_GT(nDeleteDoc, nClosing);
    // Both sections' selections were saved before the document went.
    EXPECT_EQ(tCountLines(std::vector<std::string>(r.aLines.begin() + nClosing, r.aLines.begin() + nDeleteDoc),
                          "SaveSelection"),
              2);
    const int nLeft = qe2e::tFind(r.aLines, "Delete_Doc: the node tree goes with the process", nDeleteDoc);
    const int nFreed = qe2e::tFind(r.aLines, "tcDictionary::Destroy(", nDeleteDoc);
    EXPECT_EQ(nLeft >= 0, bLeft);
    EXPECT_EQ(nFreed >= 0, !bLeft);
    const int nDeleted = qe2e::tFind(r.aLines, "DEL:document", nDeleteDoc);
    EXPECT_GT(nDeleted, std::max(nLeft, nFreed));
    EXPECT_GT(qe2e::tFind(r.aLines, "~App", nDeleted), nDeleted);
    EXPECT_EQ(r.aLines.back(), "Log system shutdown.");
    // A batch run's document is not one of the user's recent ones.
    EXPECT_EQ(r.sSettings.find("Document0=wqdict|" + sFile), std::string::npos) << r.sSettings;
    const size_t nPer = r.sSettings.find("[PerDatasource/");
    ASSERT_NE(nPer, std::string::npos) << r.sSettings;
    EXPECT_NE(r.sSettings.find("SelectedSection=0", nPer), std::string::npos) << r.sSettings;
    // Nothing reached the windows, so neither was built, and neither wrote
    // a selection over the stored one.
    EXPECT_EQ(tCountLines(r.aLines, "Section window built:"), 0);
    EXPECT_EQ(tCountLines(std::vector<std::string>(r.aLines.begin() + nClosing, r.aLines.begin() + nDeleteDoc),
                          "Selection of a window never built: the stored one stays"),
              2);
    EXPECT_EQ(r.sSettings.find("/SectionID", nPer), std::string::npos) << r.sSettings;
}

// The windows of a batch run's hidden frame build no preview pages while
// the run closes; what a script chose is still saved as a close saves it.
TEST(DocumentEndToEnd, ABatchRunClosingBuildsNoPreviewsAndSavesWhatAScriptChose)
{
    const std::string sHome = qtest::MakeTempDir("wqterm-doc-close");
    const std::string sFile = sHome + "/two.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sFile, qshell::tSections(2)));
    qtest::WriteFile(sHome + "/pick.lua", "local w = tFrameWindow():GetLanguageWindow(tFrameWindow():GetSelectedSection())\n"
                                          "local e = w:GetLemmaListEntry(1)\n"
                                          "w:SetNodeSelection(e)\n"
                                          "tLuaLog('PICKED ' .. tostring(w:GetSelectedEntry():GetID()))\n");
    qe2e::tsRun r = qe2e::tRunAutoExit("--runluascript '" + sHome + "/pick.lua' '" + sFile + "'", sHome);
    ASSERT_EQ(r.nExit, 0) << r.sStdout;
    const int nAutoExit = qe2e::tFind(r.aLines, "<App:AutoExit>");
    ASSERT_GE(nAutoExit, 0);
    for (size_t i = static_cast<size_t>(nAutoExit); i < r.aLines.size(); ++i)
        EXPECT_EQ(r.aLines[i].find("WEBKIT /"), std::string::npos) << r.aLines[i];
    std::string sPicked;
    for (const std::string& s : r.aLines)
        if (s.find("PICKED ") != std::string::npos)
            sPicked = s.substr(s.find("PICKED ") + 7);
    ASSERT_FALSE(sPicked.empty());
    EXPECT_EQ(r.aLines.back(), "Log system shutdown.");
    const size_t nPer = r.sSettings.find("[PerDatasource/");
    ASSERT_NE(nPer, std::string::npos) << r.sSettings;
    EXPECT_NE(r.sSettings.find("Selected=" + sPicked + "\n", nPer), std::string::npos) << sPicked << "\n" << r.sSettings;
    EXPECT_NE(r.sSettings.find("SelectedSection=0", nPer), std::string::npos) << r.sSettings;
    EXPECT_NE(r.sSettings.find("ForceLowPowerMode="), std::string::npos) << r.sSettings;
}

TEST(DocumentEndToEnd, DamagedFilesReportTheirErrorsAndOnesThatDoNotOpenEndWithAnErrorStatus)
{
    const std::string sHome = qtest::MakeTempDir("wqterm-doc");
    const std::string sGood = sHome + "/good.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sGood, qshell::tSections(2)));
    const std::string sBytes = qtest::ReadFile(sGood);
    ASSERT_GT(sBytes.size(), 64u);
    struct tsCase
    {
        const char* sName;
        std::string sContent;
    };
    std::vector<tsCase> aCases = {
        {"cut16", sBytes.substr(0, 16)},
        {"cutHalf", sBytes.substr(0, sBytes.size() / 2)},
        {"cutLast", sBytes.substr(0, sBytes.size() - 7)},
        {"garbage", std::string(4096, '\x5a')},
    };
    // The runs are independent programs, each on a display of its own, and
    // mostly wait for the toolkit: side by side they take little longer
    // than one.
    std::vector<std::string> aHomes;
    std::vector<std::future<qe2e::tsRun>> aRuns;
    for (const tsCase& c : aCases)
    {
        aHomes.push_back(qtest::MakeTempDir("wqterm-bad"));
        const std::string sFile = aHomes.back() + "/" + c.sName + ".wqtbase";
        qtest::WriteFile(sFile, c.sContent);
        aRuns.push_back(std::async(std::launch::async, tRun, sFile, aHomes.back()));
    }
    for (size_t i = 0; i < aCases.size(); ++i)
    {
        const tsCase& c = aCases[i];
        const std::string& sRunHome = aHomes[i];
        const qe2e::tsRun r = aRuns[i].get();
        // The program ends normally; a document it could not open at all
        // makes the exit status say so.
        const bool bOpened = qe2e::tFind(r.aLines, "Section window opened: ") >= 0;
        EXPECT_EQ(r.nExit, bOpened ? 0 : 1) << c.sName << r.sStdout;
        EXPECT_EQ(r.sStderr.find("could not open the document") != std::string::npos, !bOpened) << c.sName;
        const int nAt = qe2e::tFind(r.aLines, "HaveLoadErrors:");
        if (nAt < 0)
        {
            // A cut the reader can still make sense of loads with its sections.
            EXPECT_GE(qe2e::tFind(r.aLines, "Section window opened: "), 0) << c.sName;
            continue;
        }
        EXPECT_NE(r.aLines[nAt + 1], "0") << c.sName;
        // The message, its errors numbered, goes where the caller of the
        // batch run looks; the log holds each error once, as it was found.
        EXPECT_NE(r.sStderr.find("Visible warning: [The document "), std::string::npos) << c.sName;
        const size_t nFirst = r.sStderr.find("\n1.\t");
        ASSERT_NE(nFirst, std::string::npos) << c.sName << r.sStderr;
        const size_t nEnd = r.sStderr.find('\n', nFirst + 1);
        const std::string sError = r.sStderr.substr(nFirst + 4, nEnd == std::string::npos ? std::string::npos
                                                                                          : nEnd - nFirst - 4);
        ASSERT_FALSE(sError.empty()) << c.sName;
        const std::string sLog = qtest::ReadFile(sRunHome + "/state/wqTerm/wqTerm.log");
        size_t nSeen = 0;
        for (size_t at = sLog.find(sError); at != std::string::npos; at = sLog.find(sError, at + 1))
            ++nSeen;
        EXPECT_EQ(nSeen, 1u) << c.sName << ": " << sError << "\n" << sLog;
        const std::vector<std::string> aReports = tReports(sRunHome);
        ASSERT_EQ(aReports.size(), 1u) << c.sName;
        EXPECT_EQ(qtest::ReadFile(aReports[0]).rfind("LOAD ERROR REPORT: \"" + aReports[0] + "\"\n\n", 0), 0u)
            << c.sName;
        // A failed load leaves no document and no recent entry.
        if (qe2e::tFind(r.aLines, "Removing from MRU: ") >= 0)
        {
            EXPECT_EQ(tCountLines(r.aLines, "Section window opened: "), 0) << c.sName;
            EXPECT_EQ(r.sSettings.find(c.sName), std::string::npos) << c.sName;
        }
    }
}

TEST(DocumentEndToEnd, PasswordOnTheCommandLineNeverReachesTheLog)
{
    const std::string sHome = qtest::MakeTempDir("wqterm-doc");
    const std::string sFile = sHome + "/one.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sFile, qshell::tSections(1)));
    const qe2e::tsRun r = qe2e::tRunAutoExit("'anna:Pw7secret?wqdict|" + sFile + "'", sHome);
    ASSERT_EQ(r.nExit, 0) << r.sStdout;
    const std::string sLog = qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log");
    EXPECT_EQ(sLog.find("Pw7secret"), std::string::npos);
    EXPECT_NE(sLog.find("anna:***?wqdict|"), std::string::npos);
    EXPECT_NE(sLog.find("Section window opened: English, 3 entries"), std::string::npos);
    EXPECT_EQ(tMaskDocumentName(L"bob?wqdict|/x"), L"bob?wqdict|/x");
    EXPECT_EQ(tMaskDocumentName(L"?a:b"), L"?a:b");
}
