/*
 * Runs the error report sender against a loopback HTTP peer and checks what happens to archives in
 * the Pending folder. The fixture empties Pending and CouldNotSend, and its peer accepts or
 * refuses an upload by the archive's name. A test writes archives, starts the sender, pumps events
 * until it is finished and ends it before looking at folders, requests and log. The cases cover
 * delivery and refusal, reasons not to start, the choice of address, and busy markers.
 */
#include "vkWebJobsFixture.h"

#include "foundation/vkUtils.h"
#include "settings/vkOptions.h"
#include "services/vkErrorReportSender.h"
#include "services/vkLogsFolder.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

using qtest::tcLoopbackPeer;
using qtest::tsPeerReply;
using qtest::tsPeerRequest;

namespace fs = std::filesystem;

namespace qsender
{
std::string U(const std::wstring& s) { return tToUTF8(s); }

// Directory iteration has no fixed order, so the names go into a set that can be compared whole.
std::set<std::string> Names(const std::string& sFolder)
{
    std::set<std::string> a;
    // A missing folder gives an empty set; directory_iterator would throw on it.
    if (fs::exists(sFolder))
        for (const auto& e : fs::directory_iterator(sFolder))
            a.insert(e.path().filename().string());
    return a;
}

class ErrorReportSender : public tcWebJobsTest
{
protected:
    void SetUp() override
    {
        tcWebJobsTest::SetUp();
        m_sPending = U(tGetLogsSubfolder(L"Pending"));
        m_sFailed = U(tGetLogsSubfolder(L"CouldNotSend"));
        for (const std::string& s : {m_sPending, m_sFailed})
        {
            fs::remove_all(s);
            fs::create_directories(s);
        }
        // Answers 200 for the archives whose names start with "ok", else 500.
        m_Peer.SetResponder([](const tsPeerRequest& request) {
            // The opening quote ties the match to the start of the name: "ok-first.zip" gets 200,
            // while "not-ok.zip" would get 500.
            return request.sBody.find("filename=\"ok") != std::string::npos ? tsPeerReply::Text("thanks")
                                                                             : tsPeerReply::Text("no", 500);
        });
        m_sEndpoint = tFromUTF8(m_Peer.URL("/app/postreport.php"));
    }
    void TearDown() override
    {
        // Also reached when an ASSERT leaves a test early. It ends the sender while m_Peer still
        // exists, and after StartAndFinish it is a second call with no sender left.
        tErrReportSenderDone();
        tcWebJobsTest::TearDown();
    }
    void Archive(const std::string& sName, const std::string& sContent = "PK")
    {
        qtest::WriteFile(m_sPending + "/" + sName, sContent);
    }
    // Starts the sender and waits for its uploads.
    bool StartAndFinish()
    {
        const bool bStarted = tErrReportSenderStart(m_sEndpoint);
        if (bStarted)
        {
            // EXPECT rather than ASSERT: a timeout must still reach the call below that ends the
            // sender, and ASSERT cannot be used in a function returning a value.
            EXPECT_TRUE(qtest::PumpUntil([] { return tGetErrReportSender()->IsFinished(); }));
        }
        tErrReportSenderDone();
        return bStarted;
    }

    // Built anew for each test, so request counts start at zero but add up over several starts
    // within one test.
    tcLoopbackPeer m_Peer;
    std::wstring m_sEndpoint;
    std::string m_sPending, m_sFailed;
};

TEST_F(ErrorReportSender, DeliveredArchivesGoAndRefusedOnesAreSetAside)
{
    Archive("ok-first.zip");
    Archive("refused.zip", "NEW");
    // An older failure of the same name is replaced.
    qtest::WriteFile(m_sFailed + "/refused.zip", "OLD");
    // Not an archive: never a candidate.
    Archive("notes.txt");

    ASSERT_TRUE(StartAndFinish());
    // One request per archive: the refused one is not tried again within the run.
    EXPECT_EQ(m_Peer.NumRequests(), 2u);
    for (const tsPeerRequest& r : m_Peer.Requests())
        EXPECT_EQ(r.sTarget, "/app/postreport.php");
    EXPECT_EQ(Names(m_sPending), (std::set<std::string>{"notes.txt"}));
    EXPECT_EQ(Names(m_sFailed), (std::set<std::string>{"refused.zip"}));
    EXPECT_EQ(qtest::ReadFile(m_sFailed + "/refused.zip"), "NEW");
    EXPECT_EQ(tGetErrReportSender(), nullptr);

    const std::string sLog = Log();
    EXPECT_NE(sLog.find(">>> PENDING FILES: 2"), std::string::npos);
    EXPECT_NE(sLog.find("Sent successfully"), std::string::npos);
    EXPECT_NE(sLog.find("Failed to send"), std::string::npos);
}

TEST_F(ErrorReportSender, NothingToSendLeavesNoSender)
{
    // Each row spoils one condition for starting and leaves the other two met.
    struct tsRow
    {
        const char* sCase;
        bool bArchive;
        bool bAllow;
        bool bEndpoint;
    };
    for (const tsRow& row : {tsRow{"empty Pending", false, true, true}, tsRow{"AllowSend 0", true, false, true},
                             tsRow{"no report host", true, true, false}})
    {
        // The archive of the previous row is still there, since nothing was sent.
        fs::remove_all(m_sPending);
        fs::create_directories(m_sPending);
        if (row.bArchive)
            Archive("waiting.zip");
        tGetOptions()->AddProperty(tTYPE_BOOL, L"/App/FaultReports", L"AllowSend", L"1");
        tGetOptions()->SetBool(L"/App/FaultReports", L"AllowSend", row.bAllow);
        // Called directly, because StartAndFinish would end the sender and so hide one left behind
        // by a failed start.
        EXPECT_FALSE(tErrReportSenderStart(row.bEndpoint ? m_sEndpoint : std::wstring())) << row.sCase;
        EXPECT_EQ(tGetErrReportSender(), nullptr) << row.sCase;
        // No marker was written and nothing was taken.
        EXPECT_EQ(Names(m_sPending), row.bArchive ? std::set<std::string>{"waiting.zip"} : std::set<std::string>{})
            << row.sCase;
    }
    tGetOptions()->SetBool(L"/App/FaultReports", L"AllowSend", true);
    EXPECT_EQ(m_Peer.NumRequests(), 0u);
}

TEST_F(ErrorReportSender, TheReportAddressSettingIsUsedBeforeTheBuiltInOne)
{
    // Same peer, different path, so the target of a request tells which address was used.
    const std::wstring sOther = tFromUTF8(m_Peer.URL("/other/receiver.php"));
    const struct
    {
        const char* sCase;
        std::wstring sSetting;
        std::wstring sBuiltIn;
        // The target the upload went to; empty: nothing was sent.
        std::string sTarget;
    } aRows[] = {
        {"the setting, with no built-in address", sOther, L"", "/other/receiver.php"},
        {"the setting before the built-in address", sOther, m_sEndpoint, "/other/receiver.php"},
        {"an empty setting leaves the built-in address", L"", m_sEndpoint, "/app/postreport.php"},
        {"neither: nothing is sent", L"", L"", ""},
    };
    tcOptions* pOptions = tGetOptions();
    size_t nRequests = 0;
    for (const auto& row : aRows)
    {
        SCOPED_TRACE(row.sCase);
        fs::remove_all(m_sPending);
        fs::create_directories(m_sPending);
        Archive("ok-report.zip");
        pOptions->SetProperty(tTYPE_STRING, L"/App/FaultReports", L"ReportAddress", row.sSetting);
        const bool bStarted = tErrReportSenderStart(row.sBuiltIn);
        EXPECT_EQ(bStarted, !row.sTarget.empty());
        if (bStarted)
        {
            EXPECT_TRUE(qtest::PumpUntil([] { return tGetErrReportSender()->IsFinished(); }));
        }
        tErrReportSenderDone();
        if (row.sTarget.empty())
        {
            // The count runs over the rows: three uploads came before the last row, and it must
            // stay at 3.
            EXPECT_EQ(m_Peer.NumRequests(), nRequests);
            EXPECT_EQ(Names(m_sPending), (std::set<std::string>{"ok-report.zip"}));
            continue;
        }
        // ASSERT, because back() on an empty list of requests is undefined.
        ASSERT_EQ(m_Peer.NumRequests(), nRequests + 1);
        EXPECT_EQ(m_Peer.Requests().back().sTarget, row.sTarget);
        nRequests = m_Peer.NumRequests();
    }
    pOptions->SetProperty(tTYPE_STRING, L"/App/FaultReports", L"ReportAddress", L"");
    EXPECT_NE(Log().find("ErrReportSender: no report address"), std::string::npos);
}

TEST_F(ErrorReportSender, AFreshBusyMarkerKeepsItsArchiveAndAStaleOneDoesNot)
{
    // Both marker files are written during the test, so only the time in their text can make one
    // stale: 25 hours back is stale, now is not.
    const wxDateTime now = wxDateTime::Now();
    const std::string sFresh = now.Format("%Y-%m-%d %H:%M:%S\n").ToStdString();
    const std::string sOld = (now - wxTimeSpan::Hours(25)).Format("%Y-%m-%d %H:%M:%S\n").ToStdString();

    Archive("ok-fresh.zip");
    Archive("ok-fresh.zip.busy", sFresh);
    EXPECT_FALSE(tBusyMarkerIsStale(tFromUTF8(m_sPending + "/ok-fresh.zip.busy")));
    // The only archive is held by its marker, which counts as nothing to send, so no sender
    // starts.
    EXPECT_FALSE(StartAndFinish());
    EXPECT_EQ(Names(m_sPending), (std::set<std::string>{"ok-fresh.zip", "ok-fresh.zip.busy"}));

    Archive("ok-stale.zip");
    Archive("ok-stale.zip.busy", sOld);
    EXPECT_TRUE(tBusyMarkerIsStale(tFromUTF8(m_sPending + "/ok-stale.zip.busy")));
    ASSERT_TRUE(StartAndFinish());
    // Counts both starts: only ok-stale.zip was uploaded, and its marker went with it.
    EXPECT_EQ(m_Peer.NumRequests(), 1u);
    EXPECT_EQ(Names(m_sPending), (std::set<std::string>{"ok-fresh.zip", "ok-fresh.zip.busy"}));
    EXPECT_TRUE(Names(m_sFailed).empty());
}
}
