/*
 * Runs the upload of finished command files against a peer on the loopback interface and checks
 * what arrives there and what the progress window reports. A test fills a
 * tsOnlinePublishingContext, writes and closes its command files and calls QueueUploads, which
 * packs them, queues the jobs and opens the window behind g_pQueueProgressDialog. Results reach
 * that window through its timer, so a test either waits with tWaitForExistingExportToFinish or
 * lets the queue finish and ticks the window by hand. Window pointer, limits, options and prompt
 * settings are program-wide, so a test's changes there have to be put back.
 */
#include "exporters/DlgQueueProgress.h"
#include "exporters/OnlinePublishingContext.h"
#include "exporters/OnlinePublishingUpload.h"

#include "vkEnglishCatalogue.h"
#include "vkLoopbackPeer.h"
#include "vkOnlineTestSupport.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "foundation/vkWorkQueue.h"
#include "foundation/vkAppContext.h"
#include "settings/vkOptions.h"
#include "services/vkHTTPAccess.h"
#include "services/vkWorkSendFile.h"

#include <wx/gauge.h>
#include <wx/mstream.h>
#include <wx/textctrl.h>
#include <wx/zipstrm.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace qtest;

namespace
{
// One part of a multipart form body.
struct tsPart
{
    std::string sName;
    std::string sBody;
};

// Cuts the body at the boundary named in the Content-Type header and returns the parts in the
// order they were sent. Without a boundary the list is empty. The closing delimiter ends the loop,
// because no further delimiter follows it.
std::vector<tsPart> tParts(const tsPeerRequest& request)
{
    std::vector<tsPart> a;
    const std::string sType = request.Header("Content-Type");
    const size_t nAt = sType.find("boundary=");
    if (nAt == std::string::npos)
        return a;
    // The 9 is the length of "boundary=". The rest of the header is taken as it stands, so the
    // boundary has to be the last parameter and without quotes.
    const std::string sDelimiter = "--" + sType.substr(nAt + 9);
    const std::string& s = request.sBody;
    size_t nPos = s.find(sDelimiter);
    while (nPos != std::string::npos)
    {
        // The 2 steps over the line end after the delimiter; at the closing delimiter it steps
        // over the two dashes instead.
        const size_t nHead = nPos + sDelimiter.size() + 2;
        // The line end before the next delimiter belongs to the delimiter, so it is part of the
        // search text and stays out of the part's body.
        const size_t nNext = s.find("\r\n" + sDelimiter, nHead);
        if (nNext == std::string::npos)
            break;
        const size_t nBody = s.find("\r\n\r\n", nHead);
        const std::string sHeaders = s.substr(nHead, nBody - nHead);
        // The first match counts. The same characters also occur inside filename="...", so this
        // relies on the name being given before the file name.
        const size_t nName = sHeaders.find("name=\"");
        tsPart part;
        if (nName != std::string::npos)
            part.sName = sHeaders.substr(nName + 6, sHeaders.find('"', nName + 6) - nName - 6);
        // The 4 is the blank line between headers and body. With nBody at 50 and the next
        // delimiter found at 58, the body is the 4 bytes from 54 to 57.
        part.sBody = s.substr(nBody + 4, nNext - nBody - 4);
        a.push_back(part);
        // Moves past the line end so that nPos is on the delimiter itself again, as it is on entry
        // to the loop.
        nPos = nNext + 2;
    }
    return a;
}

// The entries of a zip archive held in memory: name to bytes.
std::vector<std::pair<std::string, std::string>> tUnzip(const std::string& sZip)
{
    std::vector<std::pair<std::string, std::string>> a;
    // The stream reads the caller's bytes in place, so sZip has to live until the last entry is
    // read.
    wxMemoryInputStream in(sZip.data(), sZip.size());
    wxZipInputStream zip(in, wxConvUTF8);
    // The zip stream hands over each entry as an object the caller must delete, and a null pointer
    // after the last one.
    while (std::unique_ptr<wxZipEntry> pEntry{zip.GetNextEntry()})
    {
        std::string sBytes;
        char aBuffer[4096];
        // Reads up to 4096 bytes at a time; LastRead is 0 at the end of the current entry, not of
        // the archive.
        while (zip.Read(aBuffer, sizeof aBuffer).LastRead() > 0)
            sBytes.append(aBuffer, zip.LastRead());
        a.emplace_back(pEntry->GetName().ToStdString(), sBytes);
    }
    return a;
}

// Command files with these contents in a fresh folder, closed.
void tWriteCommandFiles(tsOnlinePublishingContext& ctx, const std::vector<std::string>& aContents)
{
    // A failed ASSERT leaves only this helper, and the test that called it carries on.
    ASSERT_TRUE(ctx.m_Writer.Open(tFromUTF8(MakeTempDir("upload"))));
    for (size_t i = 0; i < aContents.size(); ++i)
    {
        // The first file exists once the writer is open, so only later contents ask for a new one.
        // An empty string still gets its own file, which keeps m_asFiles[i] in step with
        // aContents[i].
        if (i)
            ctx.m_Writer.NextFile();
        if (!aContents[i].empty())
            ctx.m_Writer.WriteRaw(aContents[i]);
    }
    ctx.m_Writer.Close();
}

// Gives the upload tests a display, the message catalogue, an initialised transfer library and a
// program that asks the user nothing. It keeps the earlier interaction flag and upload limits and
// puts them back afterwards, so a test may change either freely.
class OnlineUpload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HaveGui())
            GTEST_SKIP() << "needs a display";
        LoadEnglishCatalogueOnce();
        ASSERT_TRUE(tCURLInit());
        m_bOldNoUser = g_App.GetNoUserInteraction();
        // The program and the prompt code hold this flag separately, so both are set here, and a
        // test that wants questions has to switch both.
        g_App.SetNoUserInteraction(true);
        tPromptSetNoUserInteraction(true);
        m_OldLimits = tOnlineUploadLimits();
    }
    void TearDown() override
    {
        tOnlineUploadLimits() = m_OldLimits;
        // An upload still running is waited for before the interaction flags change, so its
        // closing message meets the flags the test ran with.
        tWaitForExistingExportToFinish();
        g_App.SetNoUserInteraction(m_bOldNoUser);
        tPromptSetNoUserInteraction(m_bOldNoUser);
        PumpEvents(20);
    }
    bool m_bOldNoUser = false;
    tsOnlineUploadLimits m_OldLimits;
};

// Waits without running the event loop until the queue holds n results, so
// that the window's timer cannot take them first.
bool tWaitForResults(tcWorkQueue& queue, unsigned n)
{
    // A steady clock keeps the limit right even if the system time is set meanwhile.
    const auto tBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(BoundMs(20000));
    while (std::chrono::steady_clock::now() < tBy)
    {
        // Both conditions are needed: a queue with no jobs yet also has none unfinished, so the
        // total has to reach n as well.
        if (queue.GetNumUnfinishedJobs() == 0 && queue.GetTotalNumJobs() >= n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look, since the final job may have ended during the last sleep.
    return queue.GetNumUnfinishedJobs() == 0 && queue.GetTotalNumJobs() >= n;
}

// Writes a small file of its own for job n and returns a new job, which the tests pass on to a
// queue. The content, such as "zip3", is not a real archive; the peer answers without looking at
// it. The final 0 allows no retries, so one job uses up one scripted reply.
tcWorkSendFile* tJob(const std::string& sDir, int n, const std::string& sURL)
{
    const std::string sPath = sDir + "/f" + std::to_string(n) + ".zip";
    WriteFile(sPath, "zip" + std::to_string(n));
    return new tcWorkSendFile(tFromUTF8(sPath), sURL, nullptr, 0);
}
}

// Three command files, the middle one empty, must give two requests in file order, with the form
// parts in a fixed order and the SQL text unchanged inside the archive.
TEST_F(OnlineUpload, EachNonEmptyCommandFileIsZippedAndPostedInOrder)
{
    tcLoopbackPeer peer;
    peer.SetDefaultReply(tsPeerReply::Text("<result>Success</result>"));
    tsOnlinePublishingContext ctx;
    ctx.m_Options.m_sPublishURL = tFromUTF8(peer.URL("/publish/receive.php"));
    // The password holds a letter beyond ASCII, so that its encoding on the way out shows: one
    // wide character E4 here, the two UTF-8 bytes C3 A4 in the form part checked below.
    ctx.m_Options.m_sPublishPassword = L"p\xE4ss";
    ctx.m_Options.m_sTablePrefix = L"tp_";
    // The last content is far larger than one read in tUnzip, so it comes back only if the whole
    // archive entry arrived.
    const std::vector<std::string> aContents = {"SET NAMES 'utf8';\nINSERT 1;\n", "", std::string(300000, 'x') + "\n"};
    tWriteCommandFiles(ctx, aContents);
    // A zip left by an earlier run is packed anew.
    WriteFile(tToUTF8(ctx.m_Writer.m_asFiles[0]) + ".zip", "stale");
    ctx.QueueUploads();
    ASSERT_NE(g_pQueueProgressDialog, nullptr);
    // The total counts the files to be sent, 2 of the 3, not the command files written.
    EXPECT_EQ(g_pQueueProgressDialog->m_nTotal, 2u);
    EXPECT_EQ(g_pQueueProgressDialog->m_sLabel, L"URL=" + ctx.m_Options.m_sPublishURL + L" TablePrefix=tp_");
    // QueueUploads returns while the jobs are still running, so the requests can only be counted
    // after this wait.
    tWaitForExistingExportToFinish();
    EXPECT_EQ(g_pQueueProgressDialog, nullptr);
    ASSERT_EQ(peer.NumRequests(), 2u);
    EXPECT_FALSE(tFileExists(ctx.m_Writer.m_asFiles[1] + L".zip")) << "the empty file gets no archive";
    // The expected texts without the empty one: request 0 belongs to file 0 and request 1 to file
    // 2.
    const std::vector<std::string> aSent = {aContents[0], aContents[2]};
    for (size_t i = 0; i < 2; ++i)
    {
        const tsPeerRequest r = peer.Requests()[i];
        EXPECT_EQ(r.sMethod, "POST");
        EXPECT_EQ(r.sTarget, "/publish/receive.php");
        const auto aParts = tParts(r);
        ASSERT_EQ(aParts.size(), 4u);
        EXPECT_EQ(aParts[0].sName, "file1");
        EXPECT_EQ(aParts[1].sName, "submit");
        EXPECT_EQ(aParts[1].sBody, "send");
        EXPECT_EQ(aParts[2].sName, "magic");
        EXPECT_EQ(aParts[2].sBody, tOnlinePublishingMagic());
        EXPECT_EQ(aParts[2].sBody.size(), 15u);
        EXPECT_EQ(aParts[3].sName, "uploadpass");
        EXPECT_EQ(aParts[3].sBody, "p\xC3\xA4ss");
        const auto aEntries = tUnzip(aParts[0].sBody);
        ASSERT_EQ(aEntries.size(), 1u);
        // The entry has the same name in both archives, whatever the command file on disk is
        // called.
        EXPECT_EQ(aEntries[0].first, "commands.sql");
        EXPECT_EQ(aEntries[0].second, aSent[i]);
    }
    EXPECT_NE(ReadFile(tToUTF8(ctx.m_Writer.m_asFiles[0]) + ".zip"), "stale");
}

// Changes the sender key in the options, uploads one file and finds the new key in the form's
// "magic" part, so the setting is read for the run and not fixed at the start of the program.
TEST_F(OnlineUpload, SenderKeyComesFromItsSetting)
{
    tDeclareOnlinePublishingMagic();
    EXPECT_EQ(tOnlinePublishingMagic(), "wqTermPublish01");
    tGetOptions()->SetStringW(L"/Exporters/OnlinePublishing", L"Magic", L"siteKey-000042");
    tcLoopbackPeer peer;
    peer.SetDefaultReply(tsPeerReply::Text("<result>Success</result>"));
    tsOnlinePublishingContext ctx;
    ctx.m_Options.m_sPublishURL = tFromUTF8(peer.URL("/r.php"));
    tWriteCommandFiles(ctx, {"SELECT 1;\n"});
    ctx.QueueUploads();
    tWaitForExistingExportToFinish();
    // The default goes back before the first ASSERT that could leave the test, so a failure below
    // does not hand the changed key to later tests.
    tGetOptions()->SetStringW(L"/Exporters/OnlinePublishing", L"Magic", L"wqTermPublish01");
    ASSERT_EQ(peer.NumRequests(), 1u);
    const auto aParts = tParts(peer.Requests()[0]);
    ASSERT_EQ(aParts.size(), 4u);
    EXPECT_EQ(aParts[2].sBody, "siteKey-000042");
    EXPECT_EQ(aParts[3].sBody, "") << "no password known: an empty one";
}

// Goes through the reasons for QueueUploads to do nothing: no address, a password that would
// travel in clear with nobody to ask, and an export window that is already open. The last row has
// none of these and uploads, which shows that the others are refused for the reason given.
TEST_F(OnlineUpload, NoAddressNoPlainPasswordAndNoSecondRun)
{
    tcLoopbackPeer peer;
    const struct
    {
        std::wstring sURL;
        std::wstring sPassword;
        bool bOtherWindowOpen;
        bool bUploads;
    } kCases[] = {
        {L"", L"pw", false, false},
        {L"http://publish.invalid/r.php", L"pw", false, false},
        {tFromUTF8(peer.URL("/r.php")), L"pw", true, false},
        {tFromUTF8(peer.URL("/r.php")), L"pw", false, true},
    };
    for (const auto& c : kCases)
    {
        tsOnlinePublishingContext ctx;
        ctx.m_Options.m_sPublishURL = c.sURL;
        ctx.m_Options.m_sPublishPassword = c.sPassword;
        tWriteCommandFiles(ctx, {"SELECT 1;\n"});
        std::unique_ptr<CDlgQueueProgress> pOther;
        if (c.bOtherWindowOpen)
        {
            // An empty window without a queue plays the part of an export still running; the
            // pointer is set by hand, as QueueUploads goes by it.
            pOther = std::make_unique<CDlgQueueProgress>(nullptr, 0, L"");
            g_pQueueProgressDialog = pOther.get();
        }
        // All rows share one peer whose count goes on rising, so each row looks at the difference
        // only.
        const size_t nBefore = peer.NumRequests();
        ctx.QueueUploads();
        if (c.bOtherWindowOpen)
            EXPECT_EQ(g_pQueueProgressDialog, pOther.get()) << "no second window";
        else
            EXPECT_EQ(g_pQueueProgressDialog != nullptr, c.bUploads) << Narrow(c.sURL);
        // This window has no queue that could bring it to an end, so it is destroyed before the
        // wait below.
        pOther.reset();
        tWaitForExistingExportToFinish();
        EXPECT_EQ(peer.NumRequests() - nBefore, c.bUploads ? 1u : 0u) << Narrow(c.sURL);
        // A refused run leaves no archive beside the command file either.
        EXPECT_EQ(tFileExists(ctx.m_Writer.m_asFiles[0] + L".zip"), c.bUploads) << Narrow(c.sURL);
    }
}

// With a user present, a password over plain http is put to the user as a question. Answering no
// stops the whole run: three files, one question, no window and no archive.
TEST_F(OnlineUpload, PlainHttpPasswordIsSentOnlyWhenTheUserAgreesOnce)
{
    g_App.SetNoUserInteraction(false);
    tPromptSetNoUserInteraction(false);
    std::vector<std::wstring> asAsked;
    // The answerer keeps a reference to the local list, so it has to be removed before this test
    // returns.
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        asAsked.push_back(sText);
        return wxNO;
    });
    tsOnlinePublishingContext ctx;
    ctx.m_Options.m_sPublishURL = L"http://publish.invalid/r.php";
    ctx.m_Options.m_sPublishPassword = L"secret";
    tWriteCommandFiles(ctx, {"SELECT 1;\n", "SELECT 2;\n", "SELECT 3;\n"});
    ctx.QueueUploads();
    // Removed before the ASSERT below, which may leave the test while the list is still referred
    // to.
    tPromptSetAnswerer(nullptr);
    ASSERT_EQ(asAsked.size(), 1u) << "one question for the whole run";
    // The question names the address so that the user can judge it, but does not show the
    // password.
    EXPECT_NE(asAsked[0].find(L"http://publish.invalid/r.php"), std::wstring::npos);
    EXPECT_EQ(asAsked[0].find(L"secret"), std::wstring::npos);
    EXPECT_EQ(g_pQueueProgressDialog, nullptr);
    EXPECT_FALSE(tFileExists(ctx.m_Writer.m_asFiles[0] + L".zip"));
}

// A password counts as sent in clear when it is not empty and the address is neither https nor on
// this machine. The scheme is compared without regard to case. The name 127.example.com only looks
// like a loopback address and counts as remote, and an address that cannot be read counts as
// clear, the cautious answer.
TEST(OnlineUploadAddress, PasswordInClearOnlyOverPlainHttpBeyondLoopback)
{
    const struct
    {
        const wchar_t* sURL;
        const wchar_t* sPassword;
        bool bClear;
    } kCases[] = {
        {L"http://example.com/r.php", L"pw", true},
        {L"HTTP://Example.COM:8080/r.php", L"pw", true},
        {L"http://example.com/r.php", L"", false},
        {L"https://example.com/r.php", L"pw", false},
        {L"http://127.0.0.1:9000/r.php", L"pw", false},
        {L"http://localhost/r.php", L"pw", false},
        {L"http://[::1]/r.php", L"pw", false},
        {L"http://127.example.com/r.php", L"pw", true},
        {L"not a url", L"pw", true},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(tOnlineUploadIsCleartext(c.sURL, c.sPassword), c.bClear) << Narrow(c.sURL);
}

// Runs three jobs directly on this thread, without a queue or window. The blocks share peer a,
// whose request list goes on growing: 1 request after the first, 3 after the second, 6 after the
// third. The indexes below depend on that order, so a block added or moved shifts them.
TEST(OnlineUploadAddress, RedirectsStayOnTheSameHost)
{
    ASSERT_TRUE(tCURLInit());
    tcLoopbackPeer a, b;
    a.SetDefaultReply(tsPeerReply::Text("<result>Success</result>"));
    b.SetDefaultReply(tsPeerReply::Text("<result>Success</result>"));
    const std::string sDir = MakeTempDir("redirect");
    WriteFile(sDir + "/c.zip", "bytes");
    const std::map<std::string, std::string> aFields = {{"uploadpass", "secret"}};
    {
        // A scripted reply is used for one request; after it the peer falls back to its default
        // reply.
        a.Script(tsPeerReply::Redirect(b.URL("/steal"), 307));
        // Two retries are allowed here, so the single request counted below shows that the refusal
        // itself ended the job.
        tcWorkSendFile job(tFromUTF8(sDir + "/c.zip"), a.URL("/r.php"), &aFields, 2);
        job.m_bSameHostRedirectsOnly = true;
        job.DoWork();
        EXPECT_EQ(b.NumRequests(), 0u) << "the password never reaches the other host";
        EXPECT_NE(job.m_sError.find(L"Redirect to another host not followed"), std::wstring::npos);
        EXPECT_EQ(a.NumRequests(), 1u) << "a refused redirect is not retried";
    }
    {
        // This address is on the same host, so the redirect is followed. Request 1 is the first
        // post and request 2 the one to the new address.
        a.Script(tsPeerReply::Redirect(a.URL("/moved.php"), 308));
        tcWorkSendFile job(tFromUTF8(sDir + "/c.zip"), a.URL("/r.php"), &aFields, 2);
        job.m_bSameHostRedirectsOnly = true;
        job.DoWork();
        EXPECT_TRUE(job.m_sError.empty()) << Narrow(job.m_sError);
        EXPECT_EQ(job.m_sResponse, "<result>Success</result>");
        const auto aRequests = a.Requests();
        ASSERT_EQ(aRequests.size(), 3u);
        EXPECT_EQ(aRequests[2].sTarget, "/moved.php");
        EXPECT_EQ(aRequests[2].sMethod, "POST");
        EXPECT_NE(aRequests[2].sBody.find("secret"), std::string::npos) << "308 posts the form again";
    }
    {
        // A 303 fetches the new address; the retry after its failure posts
        // the form to the first address again.
        a.Script(tsPeerReply::Redirect(a.URL("/seen.php"), 303));
        // Requests 3 to 5: the post answered with 303, the GET answered with this 500, then the
        // one allowed retry, which gets the default reply and succeeds.
        a.Script(tsPeerReply::Text("gone", 500));
        tcWorkSendFile job(tFromUTF8(sDir + "/c.zip"), a.URL("/r.php"), &aFields, 1);
        job.m_bSameHostRedirectsOnly = true;
        job.DoWork();
        const auto aRequests = a.Requests();
        ASSERT_EQ(aRequests.size(), 6u);
        EXPECT_EQ(aRequests[4].sTarget, "/seen.php");
        EXPECT_EQ(aRequests[4].sMethod, "GET");
        EXPECT_EQ(aRequests[5].sTarget, "/r.php");
        EXPECT_EQ(aRequests[5].sMethod, "POST");
        EXPECT_NE(aRequests[5].sBody.find("secret"), std::string::npos);
        EXPECT_EQ(job.m_nRetriesAttempted, 1);
        EXPECT_EQ(job.m_sResponse, "<result>Success</result>");
    }
}

// Six files get six different replies, and the window is then ticked once by hand. Files 1, 5 and
// 6 succeed, files 2, 3 and 4 fail, which gives the 3 and 3 in the final text and the order of the
// error lines.
TEST_F(OnlineUpload, RepliesGiveTheseLinesCountsAndVerdict)
{
    tcLoopbackPeer peer;
    peer.Script(tsPeerReply::Text("<result>Success</result>"));
    peer.Script(tsPeerReply::Text("<result>Fail</result>"));
    peer.Script(tsPeerReply::Text("<error>Duplicate entry</error>"));
    // An empty reply is no success: file 4 gives the SQL error line with nothing between the
    // brackets.
    peer.Script(tsPeerReply::Text(""));
    tsPeerReply slow = tsPeerReply::Text("<result>Success</result>");
    // A late answer is still a success and adds no line of its own.
    slow.nDelayMs = 400;
    peer.Script(slow);
    // An empty error element does not count against a reply that also reports success.
    peer.Script(tsPeerReply::Text("<error></error><result>Success</result>"));
    const std::string sDir = MakeTempDir("replies");
    tcWorkQueue queue;
    // The peer gives out its replies by order of arrival, so the jobs have to run one after
    // another for reply i to meet file i.
    queue.Start(1, 50);
    std::vector<std::wstring> asFiles;
    for (int i = 0; i < 6; ++i)
    {
        tcWorkSendFile* p = tJob(sDir, i, peer.URL("/r"));
        // The path is noted before the job goes to the queue, whose worker may start on it at
        // once.
        asFiles.push_back(p->m_sFilePath);
        queue.EnqueueWork(p);
    }
    auto* pDlg = new CDlgQueueProgress(&queue, 6, L"L");
    g_pQueueProgressDialog = pDlg;
    pDlg->Show();
    // The text still says 0/6 although jobs may have finished, because results are taken over only
    // in OnTimer and no events run here.
    EXPECT_EQ(pDlg->m_pText->GetValue().ToStdWstring(), L"[L]\n0/6");
    ASSERT_TRUE(tWaitForResults(queue, 6));
    wxTimerEvent tick(pDlg->m_Timer);
    // One tick takes over all six results, since the queue has finished them before.
    pDlg->OnTimer(tick);
    EXPECT_EQ(pDlg->m_pGauge->GetValue(), 6);
    EXPECT_EQ(pDlg->m_pGauge->GetRange(), 6);
    EXPECT_EQ(pDlg->GetTitle().ToStdWstring(), L"PUBLISH COMPLETED WITH ERRORS OR WARNINGS");
    ASSERT_EQ(pDlg->m_asErrors.size(), 3u);
    // The time in an error line differs from run to run, so only its start, the error text with
    // its brackets and the closing bracket are compared.
    const auto fLine = [&](int n, const std::wstring& sError) {
        const std::wstring& s = pDlg->m_asErrors[static_cast<size_t>(n)];
        return s.rfind(L"File ", 0) == 0 && s.find(L"ms] error (" + sError + L") (") != std::wstring::npos &&
               s.size() > asFiles[0].size() && s.compare(s.size() - 1, 1, L")") == 0;
    };
    EXPECT_TRUE(fLine(0, L"Possible authentication error, check password")) << Narrow(pDlg->m_asErrors[0]);
    EXPECT_TRUE(fLine(1, L"SQL server error (this might ONLY be a warning) [Duplicate entry]"))
        << Narrow(pDlg->m_asErrors[1]);
    EXPECT_TRUE(fLine(2, L"SQL server error (this might ONLY be a warning) []")) << Narrow(pDlg->m_asErrors[2]);
    // Files are counted from 1 in the text, so the job with index 1 appears as 2/6.
    EXPECT_NE(pDlg->m_asErrors[0].find(L"File 2/6 ["), std::wstring::npos);
    EXPECT_NE(pDlg->m_asErrors[0].find(asFiles[1]), std::wstring::npos);
    EXPECT_EQ(pDlg->m_pText->GetValue().ToStdWstring(), L"[L]\n6/6 (Succeeded: 3; Failed: 3)\n" + pDlg->m_asErrors[0] +
                                                             L"\n" + pDlg->m_asErrors[1] + L"\n" +
                                                             pDlg->m_asErrors[2]);
    EXPECT_EQ(g_pQueueProgressDialog, nullptr) << "the window clears the pointer when done";
    // Whatever the window left to be handled later runs here, so nothing reads pDlg after this.
    PumpEvents(50);
}

// Runs the same two uploads first without and then with a user. Title and text are the same both
// times; the message to acknowledge comes only with a user. The empty label leaves out the
// bracketed first line, and with no failures the text has no failed count.
TEST_F(OnlineUpload, AllSucceededSaysSoAndAsksTheUserToAcknowledge)
{
    for (bool bUser : {false, true})
    {
        tcLoopbackPeer peer;
        // The text before the result element shows that success is looked for within the reply,
        // not by comparing the whole of it.
        peer.SetDefaultReply(tsPeerReply::Text("ok <result>Success</result>"));
        tcWorkQueue queue;
        queue.Start(1, 50);
        const std::string sDir = MakeTempDir("allok");
        for (int i = 0; i < 2; ++i)
            queue.EnqueueWork(tJob(sDir, i, peer.URL("/r")));
        std::vector<std::wstring> asTold;
        g_App.SetNoUserInteraction(!bUser);
        tPromptSetNoUserInteraction(!bUser);
        // Notes the text of each message and gives back the last argument as the answer.
        tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int n) {
            asTold.push_back(sText);
            return n;
        });
        auto* pDlg = new CDlgQueueProgress(&queue, 2, L"");
        ASSERT_TRUE(tWaitForResults(queue, 2));
        wxTimerEvent tick(pDlg->m_Timer);
        pDlg->OnTimer(tick);
        tPromptSetAnswerer(nullptr);
        EXPECT_EQ(pDlg->GetTitle().ToStdWstring(), L"PUBLISH COMPLETED SUCCESSFULLY");
        EXPECT_EQ(pDlg->m_pText->GetValue().ToStdWstring(), L"2/2 (Succeeded: 2)");
        EXPECT_EQ(asTold, bUser ? std::vector<std::wstring>{L"Publish completed successfully!"}
                                : std::vector<std::wstring>{});
        PumpEvents(50);
    }
}

// The first two errors make 1,200,000 characters. The second passes the limit and still appears,
// the third is left out, and the closing note takes its place.
TEST_F(OnlineUpload, StatusTextStopsAfterAMillionCharacters)
{
    CDlgQueueProgress dlg(nullptr, 3, L"");
    dlg.m_asErrors = {std::wstring(600000, L'a'), std::wstring(600000, L'b'), std::wstring(10, L'c')};
    // Three files done and three errors held leave 0 succeeded: that number is the difference, not
    // a count of its own.
    const std::wstring s = dlg.BuildStatusText(3);
    EXPECT_EQ(s.rfind(L"3/3 (Succeeded: 0; Failed: 3)\n", 0), 0u);
    EXPECT_NE(s.find(L"bbbb"), std::wstring::npos);
    EXPECT_EQ(s.find(L"ccc"), std::wstring::npos);
    // The note has 17 characters with its line break, so this compares the very end of the text.
    EXPECT_EQ(s.substr(s.size() - 17), L"\n(More not shown)");
}

// Waits through tWaitForExistingExportToFinish for two kinds of run: two files whose replies take
// 600 ms each, and one file whose peer does not answer in time. The wait must end both times, with
// the window gone.
TEST_F(OnlineUpload, ShutdownWaitEndsWhenTheUploadsAnsweredOrTimedOut)
{
    // The stalled file's three attempts end on the program's own stall
    // limit, well within the bound; the peer would answer only long after
    // it, so that an end at its answer cannot pass for the limit's.
    const int nBoundMs = qtest::BoundMs(60000);
    const struct
    {
        int nDelayMs;
        bool bSucceeds;
    } kCases[] = {{600, true}, {2 * nBoundMs, false}};
    for (const auto& c : kCases)
    {
        // One second is above the 600 ms of the good replies, so only the second case meets the
        // limit. TearDown puts the old limit back.
        tOnlineUploadLimits().nStallSeconds = 1;
        tcLoopbackPeer peer;
        tsPeerReply reply = tsPeerReply::Text("<result>Success</result>");
        reply.nDelayMs = c.nDelayMs;
        peer.SetDefaultReply(reply);
        tsOnlinePublishingContext ctx;
        ctx.m_Options.m_sPublishURL = tFromUTF8(peer.URL("/r"));
        tWriteCommandFiles(ctx, c.bSucceeds ? std::vector<std::string>{"SELECT 1;\n", "SELECT 2;\n"}
                                            : std::vector<std::string>{"SELECT 1;\n"});
        const auto tStart = std::chrono::steady_clock::now();
        ctx.QueueUploads();
        ASSERT_NE(g_pQueueProgressDialog, nullptr);
        // A picture is taken only if the environment names a folder for it, and only in the good
        // case, where one of two files can be done while the other still runs.
        if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"); sDir && c.bSucceeds)
        {
            CDlgQueueProgress* pDlg = g_pQueueProgressDialog;
            // The pointer is compared first, so a window that has already closed is not looked
            // into.
            PumpUntil([&] { return g_pQueueProgressDialog != pDlg || pDlg->m_apFinished.size() == 1; });
            // No window manager here: the log window would lie on top.
            if (g_pQueueProgressDialog == pDlg)
                pDlg->Move(100, 300);
            PumpEvents(150);
            SaveScreenshot((std::string(sDir) + "/upload_progress.png").c_str());
        }
        tWaitForExistingExportToFinish();
        const auto nMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count();
        EXPECT_EQ(g_pQueueProgressDialog, nullptr);
        // The stalled file: three attempts, each given up a few seconds
        // after its last byte, long before the peer would answer.
        EXPECT_LT(nMs, nBoundMs);
        // Lower bounds show that the waiting really took place: two replies of 600 ms one after
        // the other make 1200, three attempts of 1 second make 3000.
        EXPECT_GE(nMs, c.bSucceeds ? 1200 : 3000);
    }
}
