/*
 * Checks soft and fatal asserts, the handlers told about them, the error logs saved on disk, and
 * the memory figures of the process. The ErrorLog fixture points the global application name and
 * log file at test values, and the tests then read the saved copies and zip archives back. Code
 * that ends the process, or that depends on a count kept per process, runs in a child through
 * EXPECT_EXIT. Such a child reports back by its exit status or through files.
 */
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"

#include "vkCaptureStdout.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/string.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using qtest::tCaptureStdout;

namespace
{
// Records what it is told; also into a file, so that a handler in a child
// process that ends can be read by the parent.
class tcRecordingHandler : public tcAssertHandler
{
public:
    // Without a file name the handler records in memory only.
    explicit tcRecordingHandler(std::string sFile = std::string()) : m_sFile(std::move(sFile)) {}
    void Notify(const char* sFile, int nLine, const char* sCondition, const wchar_t* sReportId) override
    {
        m_aConditions.push_back(sCondition);
        m_aFiles.push_back(sFile);
        m_aLines.push_back(nLine);
        m_aReportIds.push_back(sReportId);
        // The vectors are lost when a child process ends, so the file is what the parent reads.
        // Its form is the condition, a newline and the report id, and the fatal assert test takes
        // it apart by position.
        if (!m_sFile.empty())
            qtest::WriteFile(m_sFile, std::string(sCondition) + "\n" + tToUTF8(sReportId));
    }
    std::string m_sFile;
    std::vector<std::string> m_aConditions, m_aFiles;
    std::vector<int> m_aLines;
    std::vector<std::wstring> m_aReportIds;
};

std::set<std::string> tListFiles(const std::string& sDir)
{
    std::set<std::string> a;
    // With the error code in place of exceptions, a folder that does not exist gives an empty set.
    // Tests may therefore list the folder before anything has been saved.
    std::error_code ec;
    for (fs::directory_iterator it(sDir, ec), end; !ec && it != end; it.increment(ec))
        a.insert(it->path().filename().string());
    return a;
}

// Accepts exactly 32 hexadecimal digits, with letters in upper case only.
bool tIsReportId(const std::wstring& s)
{
    if (s.size() != 32)
        return false;
    for (wchar_t c : s)
        if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F')))
            return false;
    return true;
}

struct tsZipEntry
{
    std::string sName, sData;
};

// Returns the entries in archive order. A file that cannot be opened gives an empty list, so
// callers check the size before they index.
std::vector<tsZipEntry> tReadZip(const std::string& sPath)
{
    std::vector<tsZipEntry> a;
    // Must outlive the zip stream that reads from it, hence the order of declaration.
    wxFFileInputStream file(wxString::FromUTF8(sPath));
    if (!file.IsOk())
        return a;
    wxZipInputStream zip(file);
    std::unique_ptr<wxZipEntry> p;
    // The comma makes the new pointer the loop condition, so the loop ends at the first null
    // entry. The caller owns each entry, and reset frees the one before.
    while (p.reset(zip.GetNextEntry()), p)
    {
        std::string sData;
        char buf[4096];
        while (zip.Read(buf, sizeof buf).LastRead() > 0)
            sData.append(buf, zip.LastRead());
        a.push_back({p->GetName().ToStdString(wxConvUTF8), sData});
    }
    return a;
}

// Gives the error-log service a named application and a log file of known
// content, and puts both back afterwards.
class ErrorLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sOldAppName = g_sAppName;
        m_sOldLog = g_sLogFilename;
        g_sAppName = L"QuarnTest";
        const std::string sDir = qtest::MakeTempDir("log");
        m_sLogPath = sDir + "/quarn.log";
        qtest::WriteFile(m_sLogPath, m_sLogText);
        g_sLogFilename = tFromUTF8(m_sLogPath);
        // Must be given the same name as g_sAppName above, or the tests would look in a different
        // folder from the one the service writes to.
        m_sFolder = tToUTF8(tPlatformErrorLogsFolder(L"QuarnTest"));
        m_sPending = m_sFolder + "/Pending";
    }
    // Runs even after a failed ASSERT, so the changed globals do not reach the next test.
    void TearDown() override
    {
        g_sAppName = m_sOldAppName;
        g_sLogFilename = m_sOldLog;
        tPromptSetNoUserInteraction(false);
    }

    wxString m_sOldAppName;
    std::wstring m_sOldLog;
    std::string m_sLogPath;
    // Holds a two-byte UTF-8 character, so a copy that converted the text would not compare equal.
    const std::string m_sLogText = "20240305 07:08:09|line one\nline \xC3\xA9 two\n";
    std::string m_sFolder, m_sPending;
};
}

TEST_F(ErrorLog, TrueSoftAssertReturnsFalseAndWritesNothing)
{
    tcRecordingHandler handler;
    tcErrorHandlers::RegisterAssertHandler(&handler);
    const auto aBefore = tListFiles(m_sFolder);
    // Starts as true, so the false expected below can only come from the call.
    bool bResult = true;
    std::string sOut = tCaptureStdout([&] { bResult = tSoftAssert(true, "vkTest", 10, "x>0", L"never"); });
    // The handler is a local variable and must be unregistered before it goes out of scope, or a
    // later assert would call a destroyed object.
    tcErrorHandlers::UnregisterAssertHandler(&handler);
    EXPECT_FALSE(bResult);
    EXPECT_EQ(sOut, "");
    EXPECT_TRUE(handler.m_aConditions.empty());
    EXPECT_EQ(tListFiles(m_sFolder), aBefore);
}

TEST_F(ErrorLog, FailedSoftAssertLogsTellsHandlersWithSoftPrefixAndSaves)
{
    tcRecordingHandler handler;
    tcErrorHandlers::RegisterAssertHandler(&handler);
    tcDebugContext ctx(L"Import");
    bool bResult = false;
    std::string sOut = tCaptureStdout([&] { bResult = tSoftAssert(false, "vkTest", 12, "n<5", nullptr); });
    tcErrorHandlers::UnregisterAssertHandler(&handler);

    EXPECT_TRUE(bResult);
    // The null message leaves an empty pair of brackets at the message's end.
    const size_t nPos = sOut.find("SOFTASSERT:[");
    ASSERT_NE(nPos, std::string::npos) << sOut;
    // Cuts out just the one line. If no newline follows, the count becomes very large and substr
    // stops at the end of the text.
    const std::string sLine = sOut.substr(nPos, sOut.find('\n', nPos) - nPos);
    EXPECT_NE(sLine.find(": Warning: Soft assert (n<5) (vkTest:12) []]"), std::string::npos) << sLine;
    EXPECT_NE(sOut.find("DEBUGDATA:[Import]"), std::string::npos) << sOut;

    ASSERT_EQ(handler.m_aConditions.size(), 1u);
    // Only handlers see the prefix. The log line checked above has the bare condition.
    EXPECT_EQ(handler.m_aConditions[0], "[Soft]n<5");
    EXPECT_EQ(handler.m_aFiles[0], "vkTest");
    EXPECT_EQ(handler.m_aLines[0], 12);
    EXPECT_TRUE(tIsReportId(handler.m_aReportIds[0]));

    const std::string sId = tToUTF8(handler.m_aReportIds[0]);
    bool bFound = false;
    // The name also contains the time of saving, which the test does not know, so it searches for
    // the kind and report id.
    for (const auto& s : tListFiles(m_sFolder))
        if (s.find("(Assert)_" + sId + ".txt") != std::string::npos)
            bFound = true;
    EXPECT_TRUE(bFound);
}

TEST_F(ErrorLog, MessageOfAFailedSoftAssertIsKept)
{
    // A \x escape takes in every hexadecimal digit after it. It ends correctly here because "i" is
    // not one; a following letter from a to f would change the character.
    std::string sOut = tCaptureStdout([&] { tSoftAssert(false, "vkTest", 3, "ok", L"bad \x00E9input"); });
    EXPECT_NE(sOut.find("(ok) (vkTest:3) [bad \xC3\xA9input]]"), std::string::npos) << sOut;
}

TEST_F(ErrorLog, NamesCarryTimeKindAndReportIdAndTheArchiveHoldsCopyAndTrace)
{
    wxDateTime when(5, wxDateTime::Mar, 2024, 7, 8, 9);
    tcDebugContext ctx(L"Saving");
    // Makes the log readable for everyone, so that the owner-only mode expected of the copies
    // cannot simply come from the log's own mode.
    fs::permissions(m_sLogPath, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                    fs::perms::others_read);
    wxString sPath = vkSaveErrorLog(&when, L"ODBC", L"0123456789ABCDEF0123456789ABCDEF");
    // The time is written as date, hour, "h", minute, dash and second, so 7:08:09 becomes
    // 07h08-09. The kind follows in brackets and the report id after an underscore.
    const std::string sName = "Log 2024-03-05 07h08-09 (ODBC)_0123456789ABCDEF0123456789ABCDEF.txt";
    EXPECT_EQ(sPath.ToStdString(wxConvUTF8), m_sFolder + "/" + sName);
    EXPECT_EQ(qtest::ReadFile(m_sFolder + "/" + sName), m_sLogText);

    std::vector<tsZipEntry> aEntries = tReadZip(m_sPending + "/" + sName + ".zip");
    ASSERT_EQ(aEntries.size(), 2u);
    EXPECT_EQ(aEntries[0].sName, sName);
    EXPECT_EQ(aEntries[0].sData, m_sLogText);
    EXPECT_EQ(aEntries[1].sName, "DebugContext.txt");
    EXPECT_EQ(aEntries[1].sData, "Saving\n");
    // They hold the log: their user's alone, whatever mode the log has.
    for (const std::string& sFile : {m_sFolder + "/" + sName, m_sPending + "/" + sName + ".zip"})
        EXPECT_EQ(fs::status(sFile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << sFile;
    for (const std::string& sDir : {m_sFolder, m_sPending})
        EXPECT_EQ(fs::status(sDir).permissions() & fs::perms::all, fs::perms::owner_all) << sDir;

    wxDateTime when2(6, wxDateTime::Dec, 2023, 23, 59, 1);
    sPath = vkSaveErrorLog(&when2, nullptr, nullptr);
    // A null kind appears as a dash, and a null id leaves out the underscore and everything after
    // it.
    EXPECT_EQ(sPath.ToStdString(wxConvUTF8), m_sFolder + "/Log 2023-12-06 23h59-01 (-).txt");
    EXPECT_TRUE(fs::exists(m_sPending + "/Log 2023-12-06 23h59-01 (-).txt.zip"));

    // Nothing half-written is left beside the files.
    for (const auto& s : tListFiles(m_sPending))
        EXPECT_EQ(s.find(".tmp"), std::string::npos) << s;
}

TEST_F(ErrorLog, KindOrIdThatWouldLeaveTheFolderStaysInIt)
{
    wxDateTime when(1, wxDateTime::Jan, 2024, 1, 2, 3);
    wxString sPath = vkSaveErrorLog(&when, L"../x", L"a/b");
    // Each slash becomes an underscore while the dots stay, so "../x" turns into ".._x" and
    // remains a plain part of the file name.
    EXPECT_EQ(sPath.ToStdString(wxConvUTF8), m_sFolder + "/Log 2024-01-01 01h02-03 (.._x)_a_b.txt");
}

TEST_F(ErrorLog, WithoutAPendingFolderTheTextCopyIsStillWritten)
{
    // A plain file where the folder should be keeps it from being made.
    fs::create_directories(m_sFolder);
    std::error_code ec;
    // An earlier test may have created the folder, and a plain file cannot take its place until it
    // is gone.
    fs::remove_all(m_sPending, ec);
    qtest::WriteFile(m_sPending, "not a folder");
    wxDateTime when(2, wxDateTime::Feb, 2022, 10, 11, 12);
    wxString sPath = vkSaveErrorLog(&when, L"CachedIO", nullptr);
    // Removed again so that later tests can have a real pending folder under this name.
    fs::remove(m_sPending);
    EXPECT_EQ(sPath.ToStdString(wxConvUTF8), m_sFolder + "/Log 2022-02-02 10h11-12 (CachedIO).txt");
    EXPECT_EQ(qtest::ReadFile(sPath.ToStdString(wxConvUTF8)), m_sLogText);
}

TEST_F(ErrorLog, MissingLogFileStillGivesAnArchiveWithTheTrace)
{
    g_sLogFilename = L"/no/such/log/file.log";
    wxDateTime when(3, wxDateTime::Apr, 2021, 4, 5, 6);
    wxString sPath = vkSaveErrorLog(&when, L"Exception", nullptr);
    const std::string sName = "Log 2021-04-03 04h05-06 (Exception).txt";
    EXPECT_EQ(sPath.ToStdString(wxConvUTF8), m_sFolder + "/" + sName);
    std::vector<tsZipEntry> aEntries = tReadZip(m_sPending + "/" + sName + ".zip");
    // With no log to copy, the trace becomes the first and only entry. The returned path is still
    // the usual name.
    ASSERT_EQ(aEntries.size(), 1u);
    EXPECT_EQ(aEntries[0].sName, "DebugContext.txt");
}

TEST_F(ErrorLog, TwentySecondErrorLogOfAProcessIsRefused)
{
    // A fresh process, so that no earlier test has counted.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's exit status tells what went wrong: 1 if one of the first 21 saves was refused, 2
    // if the next one was accepted, 3 if the refused save still left a file, 4 if the number of
    // files is wrong. The loop index serves as the second, which gives each log its own name. The
    // child removes its temporary files itself, because _Exit runs no destructors or exit
    // handlers.
    EXPECT_EXIT(
        {
            int nCode = 0;
            for (int i = 0; i < 21 && !nCode; ++i)
            {
                wxDateTime when(1, wxDateTime::Jan, 2020, 0, 0, i);
                if (vkSaveErrorLog(&when, L"Count", nullptr).empty())
                    nCode = 1;
            }
            const size_t nFiles = tListFiles(m_sFolder).size();
            wxDateTime when(1, wxDateTime::Jan, 2020, 0, 1, 0);
            if (!nCode && !vkSaveErrorLog(&when, L"Count", nullptr).empty())
                nCode = 2;
            if (!nCode && tListFiles(m_sFolder).size() != nFiles)
                nCode = 3;
            if (!nCode && nFiles != 22) // 21 copies and the pending folder
                nCode = 4;
            std::error_code ec;
            fs::remove_all(qtest::TempRoot(), ec);
            std::_Exit(nCode);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ErrorLog, FatalAssertTellsHandlersSavesAndEndsWithStatus255)
{
    // Created before the child starts, so that both processes know the path.
    const std::string sNotified = qtest::MakeTempDir("notified") + "/handler.txt";
    const auto aBefore = tListFiles(m_sFolder);
    // The no-interaction setting keeps the child from waiting at a prompt, and being made in the
    // child it does not affect this process. The handler is static, so the registered pointer
    // stays valid while the process ends. The trace object's text must turn up in the archive read
    // below.
    EXPECT_EXIT(
        {
            tPromptSetNoUserInteraction(true);
            static tcRecordingHandler handler(sNotified);
            tcErrorHandlers::RegisterAssertHandler(&handler);
            tcDebugInfo trace("FatalPath");
            tAssert("vkLog", 85, "g_nLogIndent>=0");
        },
        ::testing::ExitedWithCode(255), "");

    // The handler saw the condition unchanged and a report id.
    const std::string sSeen = qtest::ReadFile(sNotified);
    // The condition has 15 characters and the newline is the 16th. This has to be an ASSERT, since
    // substr(16) on a shorter text would throw.
    ASSERT_EQ(sSeen.substr(0, 16), "g_nLogIndent>=0\n");
    const std::string sId = sSeen.substr(16);
    ASSERT_TRUE(tIsReportId(tFromUTF8(sId))) << sId;

    std::string sCopy;
    for (const auto& s : tListFiles(m_sFolder))
        if (!aBefore.count(s) && s.find("(Assert)_" + sId + ".txt") != std::string::npos)
            sCopy = s;
    // Stops here if no new file carries the id, because the paths below are built from this name.
    ASSERT_FALSE(sCopy.empty());
    EXPECT_EQ(qtest::ReadFile(m_sFolder + "/" + sCopy), m_sLogText);
    std::vector<tsZipEntry> aEntries = tReadZip(m_sPending + "/" + sCopy + ".zip");
    ASSERT_EQ(aEntries.size(), 2u);
    EXPECT_EQ(aEntries[1].sData, "FatalPath\n");
}

TEST_F(ErrorLog, FatalAssertWithoutHandlersStillEndsTheProcess)
{
    EXPECT_EXIT(
        {
            tPromptSetNoUserInteraction(true);
            tAssert("vkTest", 1, "false");
        },
        ::testing::ExitedWithCode(255), "");
}

TEST_F(ErrorLog, UnregisterRemovesOneRegistration)
{
    tcRecordingHandler handler;
    tcErrorHandlers::RegisterAssertHandler(&handler);
    tcErrorHandlers::RegisterAssertHandler(&handler);
    tcErrorHandlers::UnregisterAssertHandler(&handler);
    tCaptureStdout([&] { tSoftAssert(false, "vkTest", 2, "twice", L""); });
    tcErrorHandlers::UnregisterAssertHandler(&handler);
    tcErrorHandlers::UnregisterAssertHandler(&handler);
    tCaptureStdout([&] { tSoftAssert(false, "vkTest", 2, "none", L""); });
    // The one record comes from the first assert: of two registrations one was left, so it was
    // told once and not twice. The second assert adds nothing, and unregistering a handler that is
    // no longer registered does no harm.
    EXPECT_EQ(handler.m_aConditions.size(), 1u);
}

TEST(MemoryInfo, ReadsTheResidentSetOfThisProcess)
{
    tcProcessMemoryInfo info;
    // The figure is zero until GetMemUsageInfo fills it in.
    EXPECT_EQ(info.m_uWorkingSetSize, 0u);
    EXPECT_TRUE(tcProcessMemoryInfo::CanGetMemUsageInfo());
    ASSERT_TRUE(info.GetMemUsageInfo());
    // A running test program holds at least a megabyte and less than its
    // whole address space.
    EXPECT_GT(info.m_uWorkingSetSize, 1048576u);
    EXPECT_LE(info.m_uWorkingSetSize, info.m_uPagefileUsage);
    // Touching 64 MB raises the figure by about that much.
    std::vector<char> aBlock(64u << 20, 1);
    tcProcessMemoryInfo after;
    ASSERT_TRUE(after.GetMemUsageInfo());
    // Asks for growth of at least 59 MB of the 64, since other memory may be released in between.
    // Both sides only add, because a difference of unsigned values would wrap if the figure had
    // fallen. Every byte of the block was written, which makes its pages resident, and the message
    // reads from it so that it stays in use.
    EXPECT_GE(after.m_uWorkingSetSize + (1u << 20), info.m_uWorkingSetSize + (60u << 20)) << aBlock[12345];
    EXPECT_TRUE(tInitializeWin32MemInfo());
}
