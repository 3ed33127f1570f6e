/*
 * Runs the usage log through whole program starts and ends and judges it by what lands on disk:
 * the settings file, the usage file, its copies in the main log and the archive made at the end. A
 * test prepares settings and answers, calls Start(), which reads them, logs some lines and calls
 * Done() before it compares files. Log() closes the main log to read it, so it comes after the
 * last line a test wants to find there. The answerer, the report host and the two no-user flags
 * outlive a test, so TearDown puts them back.
 */
#include "foundation/vkLog.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "foundation/vkAppContext.h"
#include "services/vkAssertReports.h"
#include "services/vkLogsFolder.h"
#include "services/vkUsageLog.h"
#include "vkEnglishCatalogue.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/msgdlg.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qusagelog
{
std::string U(const std::wstring& s) { return tToUTF8(s); }

// Splits at newlines and drops them. A final newline adds no empty line: "a\nb\n" gives "a" and
// "b".
std::vector<std::string> Lines(const std::string& s)
{
    std::vector<std::string> a;
    std::istringstream in(s);
    std::string sLine;
    while (std::getline(in, sLine))
        a.push_back(sLine);
    return a;
}

class UsageLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qtest::LoadEnglishCatalogueOnce();
        m_sDir = qtest::MakeTempDir("usagelog");
        m_sSettings = U(tPlatformVendorSettingsFile(L"Kelvora", L"Common"));
        // The settings file and the pending folder are not built from m_sDir, so leftovers of an
        // earlier test are removed by hand. Otherwise a start would not be the first one.
        std::filesystem::remove(m_sSettings);
        // Tests write the settings file before the first start makes its folder.
        std::filesystem::create_directories(std::filesystem::path(m_sSettings).parent_path());
        std::filesystem::remove_all(U(tGetLogsSubfolder(L"Pending")));
        m_sUsage = m_sDir + "/wqTerm-Usage.log";
        m_sLog = m_sDir + "/main.log";
        vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
        m_bLogOpen = true;
        m_sSavedHost = tGetFaultReportHost();
        // The question is asked only when there is a host to report to, so the tests start with
        // one set.
        tSetFaultReportHost(L"https://reports.example");
    }
    void TearDown() override
    {
        tSetFaultReportHost(m_sSavedHost);
        tPromptSetAnswerer({});
        tPromptSetNoUserInteraction(false);
        tApp()->SetNoUserInteraction(false);
        if (m_bLogOpen)
            vkLogDone();
    }
    // Answers every question with nAnswer and counts them.
    void Answer(int nAnswer)
    {
        // Counting starts anew with each call, so a test can call this again before a second start
        // and see that start's questions alone.
        m_nAsked = 0;
        tPromptSetAnswerer([this, nAnswer](const std::wstring& sText, const std::wstring& sTitle, long, int) {
            ++m_nAsked;
            m_sQuestion = U(sText);
            m_sTitle = U(sTitle);
            return nAnswer;
        });
    }
    // Each call stands for a new start of the program: a fresh object that knows only what the
    // files say. The caller ends it with Done().
    std::unique_ptr<tcImprovementProgram> Start()
    {
        auto p = std::make_unique<tcImprovementProgram>();
        p->Init(L"Kelvora", L"Common", tFromUTF8(m_sUsage));
        return p;
    }
    std::string Settings() { return qtest::ReadFile(m_sSettings); }
    // Closes the main log before reading it, so nothing logged later can show up. The flag makes a
    // second call harmless and keeps TearDown from closing the log twice.
    std::string Log()
    {
        if (m_bLogOpen)
            vkLogDone();
        m_bLogOpen = false;
        return qtest::ReadFile(m_sLog);
    }

    std::string m_sDir, m_sSettings, m_sUsage, m_sLog;
    bool m_bLogOpen = false;
    int m_nAsked = 0;
    std::string m_sQuestion, m_sTitle;
    std::wstring m_sSavedHost;
};

TEST_F(UsageLog, TheFirstStartAsksOnceAndRemembersTheAnswer)
{
    for (int nAnswer : {wxYES, wxNO})
    {
        // Both files go, so that the second answer is given to a first start as well.
        std::filesystem::remove(m_sSettings);
        std::filesystem::remove(m_sUsage);
        Answer(nAnswer);
        auto p = Start();
        const bool bYes = nAnswer == wxYES;
        EXPECT_EQ(m_nAsked, 1);
        EXPECT_EQ(m_sTitle, "Confirm");
        EXPECT_EQ(m_sQuestion.rfind("Would you like to participate in our User Experience", 0), 0u);
        EXPECT_NE(m_sQuestion.find("via the application options. If enabled, a small amount"), std::string::npos);
        EXPECT_EQ(p->IsParticipating(), bYes);
        // The question counts as asked after a no just as after a yes.
        EXPECT_NE(Settings().find("AlreadyAsked=1"), std::string::npos);
        EXPECT_NE(Settings().find(bYes ? "Participate=1" : "Participate=0"), std::string::npos);
        // Only a participant gets a usage file, which starts with the mark.
        EXPECT_EQ(std::filesystem::exists(m_sUsage), bYes);
        if (bYes)
        {
            // The mark is the three-byte UTF-8 byte order mark, and nothing follows it until a
            // line is logged.
            EXPECT_EQ(qtest::ReadFile(m_sUsage), "\xEF\xBB\xBF");
        }
        p->Done(false);

        // Always answers yes here, so after a stored no a repeated question would show in the
        // count and could turn participation on.
        Answer(wxYES);
        auto again = Start();
        EXPECT_EQ(m_nAsked, 0) << "asked again";
        EXPECT_EQ(again->IsParticipating(), bYes);
        again->Done(false);
    }
}

// A start without a host must not store AlreadyAsked, or the user would never be asked once a host
// exists. The second start shows that the question was only put off.
TEST_F(UsageLog, WithoutAReportHostNothingIsAskedAndTheQuestionWaits)
{
    Answer(wxYES);
    tSetFaultReportHost(L"");
    auto p = Start();
    EXPECT_EQ(m_nAsked, 0) << "no server to send to";
    EXPECT_FALSE(p->IsParticipating());
    EXPECT_EQ(Settings().find("AlreadyAsked"), std::string::npos);
    p->Done(false);
    tSetFaultReportHost(L"https://reports.example");
    auto again = Start();
    EXPECT_EQ(m_nAsked, 1);
    again->Done(false);
}

TEST_F(UsageLog, WithoutAUserNothingIsAskedAndTheQuestionWaits)
{
    Answer(wxYES);
    // The prompt code and the application each have their own no-user flag, and either alone must
    // hold the question back.
    for (int nMode : {0, 1})
    {
        if (nMode == 0)
            tPromptSetNoUserInteraction(true);
        else
            tApp()->SetNoUserInteraction(true);
        auto p = Start();
        EXPECT_EQ(m_nAsked, 0);
        EXPECT_FALSE(p->IsParticipating());
        EXPECT_EQ(Settings().find("AlreadyAsked"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(m_sUsage));
        // Logging, and even an end that packs, must do nothing for somebody who does not take
        // part. The last check of this test looks for traces of this line in the main log.
        p->Log("ui,OnFileNew");
        p->Done(true);
        tPromptSetNoUserInteraction(false);
        tApp()->SetNoUserInteraction(false);
    }
    // A later run with a user asks.
    auto p = Start();
    EXPECT_EQ(m_nAsked, 1);
    EXPECT_TRUE(p->IsParticipating());
    p->Done(false);
    EXPECT_EQ(Log().find("UEIP:"), std::string::npos);
}

TEST_F(UsageLog, AnAnsweredQuestionWithoutParticipateMeansTakingPart)
{
    qtest::WriteFile(m_sSettings, "[ImprovementProgram]\nAlreadyAsked=1\n");
    // The answer would be no, so participation can only come from the missing Participate entry
    // and not from a question.
    Answer(wxNO);
    auto p = Start();
    EXPECT_EQ(m_nAsked, 0);
    EXPECT_TRUE(p->IsParticipating());
    // Empty and null lines are dropped without a blank line in the file, as the exact comparison
    // below shows.
    p->Log("");
    p->Log(nullptr);
    p->Log("cmd,EntryNew");
    // Turning it off stops writing at once and is stored.
    p->SetParticipating(false);
    p->Log("cmd,Lost");
    EXPECT_NE(Settings().find("Participate=0"), std::string::npos);
    p->Done(false);
    // The literal is split after the mark because a hex escape takes in all hex digits that
    // follow, and the "c" of "cmd" is one.
    EXPECT_EQ(qtest::ReadFile(m_sUsage), "\xEF\xBB\xBF" "cmd,EntryNew\n");
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("UEIP:cmd,EntryNew\n"), std::string::npos);
    EXPECT_EQ(sLog.find("cmd,Lost"), std::string::npos);
}

// Eight threads write 500 lines each, 4000 in all, and each line is unique, such as "cmd,T3_17_"
// and forty x. A torn, lost or doubled line would change the number of distinct lines or a count.
TEST_F(UsageLog, LinesFromEightThreadsEachArriveOnceWithTheirCopyAdjacent)
{
    qtest::WriteFile(m_sSettings, "[ImprovementProgram]\nAlreadyAsked=1\nParticipate=1\n");
    auto p = Start();
    ASSERT_TRUE(p->IsParticipating());
    const int nThreads = 8, nLines = 500;
    std::vector<std::thread> aThreads;
    for (int t = 0; t < nThreads; ++t)
        aThreads.emplace_back([&p, t] {
            for (int i = 0; i < nLines; ++i)
                p->Log(("cmd,T" + std::to_string(t) + "_" + std::to_string(i) + "_" + std::string(40, 'x')).c_str());
        });
    for (std::thread& t : aThreads)
        t.join();
    p->Done(false);

    std::map<std::string, int> mapUsage;
    const std::string sUsage = qtest::ReadFile(m_sUsage);
    // Skips the three bytes of the mark, which would otherwise become part of the first line.
    for (const std::string& s : Lines(sUsage.substr(3)))
        ++mapUsage[s];
    EXPECT_EQ(mapUsage.size(), static_cast<size_t>(nThreads * nLines));
    for (const auto& e : mapUsage)
        EXPECT_EQ(e.second, 1) << e.first;

    std::map<std::string, int> mapCopies;
    for (const std::string& s : Lines(Log()))
    {
        const size_t n = s.find("UEIP:");
        // The copy may stand behind other text on its log line, so what follows the five
        // characters of "UEIP:" is compared.
        if (n != std::string::npos)
            ++mapCopies[s.substr(n + 5)];
    }
    EXPECT_EQ(mapCopies, mapUsage);
}

// Seven threads keep writing while this one logs marks. A mark must be readable in the main log as
// soon as its call returns, with the log still open, and the two files must end up in the same
// order.
TEST_F(UsageLog, CopiesKeepTheOrderOfTheUsageFileAndAreWrittenWhenLogReturns)
{
    qtest::WriteFile(m_sSettings, "[ImprovementProgram]\nAlreadyAsked=1\nParticipate=1\n");
    auto p = Start();
    ASSERT_TRUE(p->IsParticipating());
    std::atomic<bool> bStop{false};
    std::vector<std::thread> aThreads;
    for (int t = 0; t < 7; ++t)
        aThreads.emplace_back([&p, &bStop, t] {
            for (int i = 0; i < 2000 && !bStop; ++i)
                p->Log(("cmd,T" + std::to_string(t) + "_" + std::to_string(i)).c_str());
        });
    for (int i = 0; i < 100; ++i)
    {
        const std::string sMark = "ui,Mark" + std::to_string(i);
        p->Log(sMark.c_str());
        EXPECT_NE(qtest::ReadFile(m_sLog).find("UEIP:" + sMark + "\n"), std::string::npos) << sMark;
    }
    // Raised after the last mark, so the other threads keep competing during the checks unless
    // they have already written their 2000 lines.
    bStop = true;
    for (std::thread& t : aThreads)
        t.join();
    p->Done(false);

    std::vector<std::string> aCopies;
    for (const std::string& s : Lines(Log()))
    {
        const size_t n = s.find("UEIP:");
        if (n != std::string::npos)
            aCopies.push_back(s.substr(n + 5));
    }
    EXPECT_EQ(aCopies, Lines(qtest::ReadFile(m_sUsage).substr(3)));
    // Two empty lists would also be equal; the hundred marks set the least that must be there.
    EXPECT_GE(aCopies.size(), 100u);
}

TEST_F(UsageLog, DonePacksTheLogIntoAnArchiveNamedByTheTime)
{
    qtest::WriteFile(m_sSettings, "[ImprovementProgram]\nAlreadyAsked=1\nParticipate=1\n");
    // A fixed time makes the names predictable. The single digits of 9:05:03 on 4 July show that
    // each part is padded to two places.
    const wxDateTime when(4, wxDateTime::Jul, 2026, 9, 5, 3);
    EXPECT_EQ(U(tUsageLogEntryName(when, false)), "USAGELOG_LD-2026-07-04_09h05-03.txt");
    EXPECT_EQ(U(tUsageLogEntryName(when, true)), "USAGELOGDEV_LD-2026-07-04_09h05-03.txt");

    // A stress test's exit packs nothing; the next start replaces the file.
    auto stress = Start();
    stress->Log("info,App,stress");
    stress->Done(false);
    EXPECT_TRUE(stress->GetLastArchive().empty());
    EXPECT_TRUE(std::filesystem::is_empty(U(tGetLogsSubfolder(L"Pending"))));

    auto p = Start();
    // Only the mark is left, so the line of the run before cannot get into this run's archive.
    EXPECT_EQ(qtest::ReadFile(m_sUsage), "\xEF\xBB\xBF");
    p->Log("info,App,wqTerm");
    p->Log("fin");
    p->Done(true, &when);
    const std::string sArchive = U(tGetLogsSubfolder(L"Pending")) + "/USAGELOG_LD-2026-07-04_09h05-03.txt.zip";
    EXPECT_EQ(U(p->GetLastArchive()), sArchive);
    ASSERT_TRUE(std::filesystem::exists(sArchive));
    // The file stays until the next start replaces it.
    EXPECT_TRUE(std::filesystem::exists(m_sUsage));
    EXPECT_TRUE(p->GetLogPath().empty());

    wxFFileInputStream file(wxString::FromUTF8(sArchive));
    wxZipInputStream zip(file, wxConvUTF8);
    std::unique_ptr<wxZipEntry> pEntry(zip.GetNextEntry());
    ASSERT_TRUE(pEntry);
    EXPECT_EQ(pEntry->GetName().ToStdString(), "USAGELOG_LD-2026-07-04_09h05-03.txt");
    // Zip stamps count in steps of two seconds.
    EXPECT_LE(std::abs((pEntry->GetDateTime() - when).GetSeconds().ToLong()), 2L);
    std::string sContent;
    char buf[256];
    while (zip.Read(buf, sizeof buf).LastRead() > 0)
        sContent.append(buf, zip.LastRead());
    EXPECT_EQ(sContent, "\xEF\xBB\xBF" "info,App,wqTerm\nfin\n");
    // A null entry means the end of the archive, so it holds exactly one file.
    EXPECT_EQ(std::unique_ptr<wxZipEntry>(zip.GetNextEntry()), nullptr);
    // No half-written archive is left beside it.
    size_t nFiles = 0;
    for (const auto& e : std::filesystem::directory_iterator(U(tGetLogsSubfolder(L"Pending"))))
        nFiles += e.is_regular_file();
    EXPECT_EQ(nFiles, 1u);
}

// Taking part is a setting and stays true when the file cannot be opened. The line must then be
// missing from the main log too, since the copies stand for lines of the usage file, and there is
// nothing to pack.
TEST_F(UsageLog, AUsageFileThatCannotBeMadeWritesNothingAnywhere)
{
    qtest::WriteFile(m_sSettings, "[ImprovementProgram]\nAlreadyAsked=1\nParticipate=1\n");
    auto p = std::make_unique<tcImprovementProgram>();
    p->Init(L"Kelvora", L"Common", tFromUTF8(m_sDir + "/no/such/folder/u.log"));
    EXPECT_TRUE(p->IsParticipating());
    p->Log("cmd,Nowhere");
    p->Done(true);
    EXPECT_TRUE(p->GetLastArchive().empty());
    EXPECT_EQ(Log().find("cmd,Nowhere"), std::string::npos);
}
}
