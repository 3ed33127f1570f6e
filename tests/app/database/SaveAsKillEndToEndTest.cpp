// A real program killed with SIGKILL while it saves a native document as a
// new SQLite file: the document it read stays as it was, and the new file
// is either absent, refused as a document with its reason, or whole; the
// next start says that the run did not end normally.
#include "database/vkODBC.h"

#include "io/vkKelvoniFile.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkUser.h"

#include "../../support/vkDbDocumentFixture.h"
#include "../../support/vkEndToEnd.h"
#include "../../support/vkExportFixture.h"
#include "../../support/vkSaveFixture.h"
#include "../../support/vkTestProcess.h"
#include "../../support/vkTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace
{
// Enough entries that the rows take a while to go in.
constexpr int kEntries = 40000;

std::string tProgramLog(const std::string& sHome) { return qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log"); }

long long tFileSize(const std::string& sPath)
{
    struct stat st;
    return stat(sPath.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

bool tExists(const std::string& sPath)
{
    struct stat st;
    return stat(sPath.c_str(), &st) == 0;
}

// The program on the document, running the script and staying after it,
// with the home given.
pid_t tSpawn(const std::string& sHome, const std::string& sScript, const std::string& sDoc)
{
    qtest::tcEnvGuard home("HOME", sHome.c_str());
    qtest::tcEnvGuard state("XDG_STATE_HOME", (sHome + "/state").c_str());
    qtest::tcEnvGuard config("XDG_CONFIG_HOME", (sHome + "/config").c_str());
    qtest::tcEnvGuard data("XDG_DATA_HOME", (sHome + "/data").c_str());
    std::vector<std::string> aArgs = {std::string(QUARN_BIN_DIR) + "/wqTerm", "--nouserinteraction",
                                      "--runluascript", sScript, sDoc};
    return qtest::SpawnProgram(aArgs, "", nullptr);
}

int tEntriesOf(tcDocument& doc)
{
    int n = 0;
    for (int s = 0; s < doc.GetNumSections(); ++s)
        n += static_cast<int>(static_cast<tcLanguage*>(doc.GetSection(s))->GetNumEntries());
    return n;
}

// Where the Save As is when the program is killed: found from its log and
// from the size of the new file (nWhole: the size of a whole one).
struct tsKillPoint
{
    const char* sName;
    std::function<bool(const std::string& sLog, long long nSize, long long nWhole)> fReached;
};

const char* const kRows = "The rows of the new file go in through the SQLite library";
const char* const kCommit = "The rows of the new file are committed";
}

// The program opens a native document of many entries and saves it as a new
// SQLite file; it is killed at each point of the table. After each kill the
// native document is unchanged; the new file is absent, or not opened as a
// document (with the reason said), or holds every entry; the next start
// says that the earlier run ended abnormally and opens the document whole.
TEST(SaveAsKill, AKillDuringASaveAsIntoANewFileLeavesNoDocumentWithEntriesMissing)
{
    const std::string sDir = qtest::MakeTempDir("saveas-kill");
    const std::string sDoc = sDir + "/big.wqdict";
    int nTotal = 0;
    {
        qtest::tcExportFixture dataPath;
        qsave::tcSaveTermbase tb;
        for (int i = 0; i < kEntries; ++i)
        {
            const std::wstring s = L"word" + std::to_wstring(i);
            tcEntry* e = tb.AddEntry(i % 2 ? tb.pEnglish : tb.pGerman, s.c_str(), L"Draft", L"2");
            tb.AddSense(e, (L"the sense of " + s).c_str());
        }
        // Opened without a log-on; the Save As turns user management on.
        tb.doc.GetUserManager()->SetEnabled(false);
        nTotal = tEntriesOf(tb.doc);
        tcKelvoniFile file;
        file.AttachDoc(&tb.doc);
        ASSERT_GE(file.SaveAs(wxString::FromUTF8(sDoc).wc_str(), nullptr), 0);
        file.DetachDoc();
    }
    const std::string sOriginal = qtest::ReadFile(sDoc);
    ASSERT_FALSE(sOriginal.empty());

    auto fSaveAsScript = [&](const std::string& sTarget) {
        return "local g = tStringToGUID('00000000000000000000000000000000')\n"
               "local found, g2 = g_pIORegistry:GetIOTypeFromTag('odbc', g)\n"
               "if type(g2) == 'userdata' then g = g2 end\n"
               "tLuaLog('SAVEAS STARTS')\n"
               "tLuaLog('SAVEAS ' .. tostring(tFrameWindow():SaveAs(g, '" +
               sTarget + "|wq_')))\n";
    };
    // The entries of the new file, or the reason it does not open.
    auto fOpen = [&](const std::string& sFile, int& nEntries, std::string& sWhy) {
        qtest::tcTestDocument doc;
        tcODBC c;
        nEntries = -1;
        const bool bOpened = qsave::OpenAll(c, doc.doc, wxString::FromUTF8(sFile + "|wq_").ToStdWstring(), L"ann",
                                            qtest::DbFixturePassword(), &sWhy);
        if (bOpened)
            nEntries = tEntriesOf(doc.doc);
        if (c.m_pDb)
            c.m_pDb->CommitTrans();
        c.DetachDoc();
        return bOpened;
    };

    // A Save As left to end gives the size of the whole file and the entries
    // it holds.
    long long nWhole = 0;
    {
        const std::string sHome = qtest::MakeTempDir("saveas-kill-whole");
        const std::string sTarget = sHome + "/whole.sqlite";
        qtest::WriteFile(sHome + "/saveas.lua", fSaveAsScript(sTarget));
        const qe2e::tsRun run = qe2e::tRunAutoExit("--runluascript '" + sHome + "/saveas.lua' '" + sDoc + "'", sHome);
        EXPECT_EQ(run.nExit, 0) << run.sStdout;
        ASSERT_NE(tProgramLog(sHome).find("SAVEAS true"), std::string::npos) << tProgramLog(sHome);
        ASSERT_NE(tProgramLog(sHome).find(kRows), std::string::npos) << "the rows go through the library";
        nWhole = tFileSize(sTarget);
        int nEntries = -1;
        std::string sWhy;
        ASSERT_TRUE(fOpen(sTarget, nEntries, sWhy)) << sWhy;
        ASSERT_EQ(nEntries, nTotal);
    }

    const tsKillPoint aPoints[] = {
        {"as the tables are made", [](const std::string& s, long long, long long) {
             return s.find("Doing WriteAll") != std::string::npos;
         }},
        {"before the first batch of rows", [](const std::string& s, long long, long long) {
             return s.find(kRows) != std::string::npos;
         }},
        {"mid-way through the rows", [](const std::string& s, long long nSize, long long nAll) {
             return s.find(kCommit) != std::string::npos ||
                    (s.find(kRows) != std::string::npos && nSize >= nAll / 2);
         }},
        {"at the commit", [](const std::string& s, long long, long long) {
             return s.find(kCommit) != std::string::npos;
         }},
        {"once the Save As returned", [](const std::string& s, long long, long long) {
             return s.find("SAVEAS true") != std::string::npos;
         }},
    };
    for (const tsKillPoint& point : aPoints)
    {
        SCOPED_TRACE(point.sName);
        const std::string sHome = qtest::MakeTempDir("saveas-kill-run");
        const std::string sTarget = sHome + "/new.sqlite";
        qtest::WriteFile(sHome + "/saveas.lua", fSaveAsScript(sTarget));
        const pid_t nPid = tSpawn(sHome, sHome + "/saveas.lua", sDoc);
        ASSERT_GT(nPid, 0);
        // The program stays after its script: a point not seen by the end
        // of the Save As is missed.
        bool bReached = false, bEnded = false;
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(300000));
        while (!bReached && !bEnded && std::chrono::steady_clock::now() < tEnd &&
               waitpid(nPid, nullptr, WNOHANG) == 0)
        {
            const std::string sLog = tProgramLog(sHome);
            bReached = point.fReached(sLog, tFileSize(sTarget), nWhole);
            bEnded = sLog.find("SAVEAS true") != std::string::npos || sLog.find("SAVEAS false") != std::string::npos;
            if (!bReached && !bEnded)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        kill(nPid, SIGKILL);
        waitpid(nPid, nullptr, 0);
        const std::string sLog = tProgramLog(sHome);
        EXPECT_TRUE(bReached) << "the point was not seen before the Save As ended: " << sLog;
        ASSERT_NE(sLog.find("SAVEAS STARTS"), std::string::npos) << sLog;
        std::printf("killed %s: new file %lld bytes of %lld\n", point.sName, tFileSize(sTarget), nWhole);

        EXPECT_TRUE(qtest::ReadFile(sDoc) == sOriginal) << "the native document is unchanged";
        if (tExists(sTarget))
        {
            int nEntries = -1;
            std::string sWhy;
            if (fOpen(sTarget, nEntries, sWhy))
                EXPECT_EQ(nEntries, nTotal) << "a new file that opens holds every entry";
            else
            {
                std::printf("  the new file is refused: %s\n", sWhy.c_str());
                EXPECT_NE(sWhy.find("holds no complete document"), std::string::npos)
                    << "a refused file says why: " << sWhy;
            }
        }

        // The next start on the native document.
        qtest::WriteFile(sHome + "/next.lua", "local doc = tApp():GetCurrentIO():GetDoc()\n"
                                              "local n = 0\n"
                                              "for s = 0, doc:GetNumSections() - 1 do\n"
                                              "  n = n + doc:GetSection(s):GetNumEntries()\n"
                                              "end\n"
                                              "tLuaLog('NEXT START ENTRIES ' .. n)\n");
        const std::string sFirst = sHome + "/state/wqTerm/wqTerm.log";
        std::rename(sFirst.c_str(), (sFirst + ".killed").c_str());
        const qe2e::tsRun next = qe2e::tRunAutoExit("--runluascript '" + sHome + "/next.lua' '" + sDoc + "'", sHome);
        EXPECT_EQ(next.nExit, 0) << next.sStdout;
        const std::string sNext = tProgramLog(sHome);
        EXPECT_NE(sNext.find("Earlier runs ended abnormally: 1"), std::string::npos) << sNext;
        EXPECT_NE(sNext.find("NEXT START ENTRIES " + std::to_string(nTotal)), std::string::npos) << sNext;
        EXPECT_TRUE(qtest::ReadFile(sDoc) == sOriginal) << "the next start leaves the native document as it was";
    }
}
