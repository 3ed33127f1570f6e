/*
 * Drives the update check from the query to the notice, against options in the settings and a
 * loopback server in place of the real one. A start shows the version stored by an earlier run
 * and, if a check is due, sends a query; finishing the check stores the reply for the next start.
 * Helpers for comparing versions, deciding when a check is due and reading a reply are tested on
 * their own first, then the whole cycle. The last parts cover the HTML of the notice and the Help
 * menu command that opens the update page in a browser. Options and the HTML engine are global, so
 * tests set the values they rely on.
 */
#include "vkPageNonce.h"
#include "vkWebJobsFixture.h"

#include "../../support/vkFrameFixture.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "settings/vkAppProperties.h"
#include "settings/vkOptions.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "preview/vkHTMLPopup.h"
#include "shell/vkVersionCheck.h"
#include "services/vkAssertReports.h"
#include "vkEnglishCatalogue.h"
#include "vkScreenshot.h"

#include <wx/datetime.h>
#include <wx/html/htmlwin.h>

#include <cstdlib>
#include <string>
#include <vector>

using qtest::tcLoopbackPeer;
using qtest::tsPeerReply;

namespace qvercheck
{
std::string U(const std::wstring& s) { return tToUTF8(s); }

const wchar_t* const kPath = L"/CheckIfNewVersion";

// Passes the clock through the program's own conversion, so that times stored by the tests and by
// the program can be compared.
uint32_t Now() { return tVersionCheckNow(static_cast<int64_t>(wxDateTime::Now().GetTicks())); }

class VersionCheck : public tcWebJobsTest
{
protected:
    void SetUp() override
    {
        tcWebJobsTest::SetUp();
        qtest::LoadEnglishCatalogueOnce();
        // The notice is held back when there is no user, so interaction has to be on before a test
        // can expect a popup.
        tApp()->SetNoUserInteraction(false);
        // Saved because a test switches the engine. TearDown restores it after closing the popup
        // that was made with it.
        m_nEngine = g_nHTMLProvider;
    }
    void TearDown() override
    {
        // Ends a check that a failed test may have left pending, before the base fixture is taken
        // down.
        tCheckIfNewVersionDone();
        tHTMLPopupClose();
        g_nHTMLProvider = m_nEngine;
        tApp()->SetNoUserInteraction(false);
        tcWebJobsTest::TearDown();
    }
    void Store(const wchar_t* sName, const std::wstring& sValue)
    {
        tcOptions* p = tGetOptions();
        // These two are kept as integers and the rest as strings. The names are compared as
        // std::wstring because == on two wchar_t pointers would compare addresses. The property is
        // declared with its type first, and then the value is written.
        p->AddProperty(sName == std::wstring(L"LastChecked") || sName == std::wstring(L"CheckEveryNDays")
                           ? tTYPE_INTEGER
                           : tTYPE_STRING,
                       kPath, sName, L"");
        p->SetStringW(kPath, sName, sValue);
    }
    std::string Stored(const wchar_t* sName) { return U(tGetOptions()->GetStringS(kPath, sName, L"<none>")); }
    static std::string Reply(const std::string& sInner) { return "<result>" + sInner + "</result>"; }

    int64_t m_nEngine = 2;
};

TEST_F(VersionCheck, VersionsCompareByTheirFirstFourNumbers)
{
    struct
    {
        const char* a;
        const char* b;
        int n;
    } aRows[] = {
        {"3.1", "3.1.0.200", -1}, {"3.1.0.200", "3.1", 1},   {"3", "3.0.0.0", 0},       {"3.2", "3.1.9.9", 1},
        {"1.10", "1.9", 1},       {"abc", "0", 0},           {"1.2.3.4.5", "1.2.3.4.9", 0},
        {"15.1.0.4810", "15.1.0.4811", -1},                  {"", "0.0", 0},            {"2x.1", "2.1", 0},
    };
    for (const auto& row : aRows)
        EXPECT_EQ(tCompareVersionStrings(tFromUTF8(row.a), tFromUTF8(row.b)), row.n) << row.a << " vs " << row.b;
}

TEST_F(VersionCheck, ACheckIsDueByTheIntervalOrWhenTheClockWentBack)
{
    const uint32_t nDay = 86400;
    const uint32_t nNow = 1800000000u;
    // The interval must be exceeded, not just reached: 30 days are 2592000 seconds, and only one
    // second more makes the check due. Interval 0 is due even when the last check was this very
    // second. A last check in the future means the clock was set back, and the check is due then
    // too, or it might wait for years.
    struct
    {
        const char* sCase;
        uint32_t nLast;
        uint32_t nDays;
        uint32_t nNow;
        bool bDue;
    } aRows[] = {
        {"never checked", 0, 30, nNow, true},
        {"ten days ago", nNow - 10 * nDay, 30, nNow, false},
        {"exactly the interval ago", nNow - 30 * nDay, 30, nNow, false},
        {"a second more", nNow - 30 * nDay - 1, 30, nNow, true},
        {"interval 0", nNow, 0, nNow, true},
        {"LastChecked ahead of now", nNow + 100, 30, nNow, true},
        {"after 2038", nNow, 30, tVersionCheckNow(2147483648LL), true},
    };
    for (const auto& row : aRows)
        EXPECT_EQ(tIsVersionCheckDue(row.nLast, row.nDays, row.nNow), row.bDue) << row.sCase;
    // 2147483646 is the last value that passes unchanged. 2147483647 and a negative time both
    // become 4294967295, the largest 32-bit value, which lies far beyond any usual last check and
    // so makes a check due.
    EXPECT_EQ(tVersionCheckNow(2147483646LL), 2147483646u);
    EXPECT_EQ(tVersionCheckNow(2147483647LL), 4294967295u);
    EXPECT_EQ(tVersionCheckNow(-1), 4294967295u);
}

TEST_F(VersionCheck, RepliesAreStoredOnlyWhenTheyCountAsSuccess)
{
    // Success needs both the closing result tag and a "succeeded" of true. An up-to-date reply is
    // a success as well, and it empties the stored version and address.
    struct
    {
        const char* sCase;
        std::string sReply;
        bool bSuccess;
        std::string sLatest;
        std::string sURL;
    } aRows[] = {
        {"up to date", Reply("<succeeded>true</succeeded><newversion>false</newversion>"), true, "", ""},
        {"newer version", Reply("<succeeded>true</succeeded><newversion>true</newversion>"
                                "<latestversion>16.0.1</latestversion><url>https://maker.example/get</url>"),
         true, "16.0.1", "https://maker.example/get"},
        {"no closing result", "<result><succeeded>true</succeeded><newversion>true</newversion>", false, "old",
         "oldurl"},
        {"not succeeded", Reply("<succeeded>false</succeeded>"), false, "old", "oldurl"},
        {"empty", "", false, "old", "oldurl"},
    };
    for (const auto& row : aRows)
    {
        // Seeds all three options with recognisable old values in each round. A failed reply must
        // leave them alone, LastChecked included, so that the check is tried again.
        Store(L"LatestVersion", L"old");
        Store(L"NewVersionURL", L"oldurl");
        Store(L"LastChecked", L"5");
        EXPECT_EQ(tApplyCheckVersionReply(row.sReply, 1234567), row.bSuccess) << row.sCase;
        EXPECT_EQ(Stored(L"LatestVersion"), row.sLatest) << row.sCase;
        EXPECT_EQ(Stored(L"NewVersionURL"), row.sURL) << row.sCase;
        EXPECT_EQ(Stored(L"LastChecked"), row.bSuccess ? "1234567" : "5") << row.sCase;
    }
}

TEST_F(VersionCheck, TheStoredVersionIsReportedOnlyWhenNewerAndChecksCanBeSwitchedOff)
{
    // Checked just now with an interval of 30 days, so no query is due and the address given below
    // is never contacted.
    Store(L"LastChecked", std::to_wstring(Now()));
    Store(L"CheckEveryNDays", L"30");
    struct
    {
        const char* sStored;
        bool bReported;
    } aRows[] = {{"3.1", false}, {"3.2", true}};
    for (const auto& row : aRows)
    {
        Store(L"LatestVersion", tFromUTF8(row.sStored));
        Store(L"NewVersionURL", L"https://maker.example/get");
        // The marker text shows that the output arguments are written only when a newer version is
        // reported.
        std::wstring sLatest = L"untouched", sURL = L"untouched";
        // Returns true although nothing is sent, and returns false below when checks are switched
        // off. The result therefore tells whether checking is enabled, not whether there is news.
        EXPECT_TRUE(tCheckIfNewVersionStart(L"wqTerm_3[Linux]", L"3.1.0.200", L"http://127.0.0.1:1/c", sLatest,
                                            sURL));
        EXPECT_EQ(U(sLatest), row.bReported ? row.sStored : "untouched");
        EXPECT_EQ(U(sURL), row.bReported ? "https://maker.example/get" : "untouched");
        // A version not newer is forgotten.
        EXPECT_EQ(Stored(L"LatestVersion"), row.bReported ? row.sStored : "");
        EXPECT_FALSE(tCheckIfNewVersionPending()) << "not due";
    }
    tGetOptions()->SetBool(kPath, L"Enabled", false);
    std::wstring sLatest, sURL;
    EXPECT_FALSE(tCheckIfNewVersionStart(L"a", L"1", L"http://127.0.0.1:1/c", sLatest, sURL));
    EXPECT_TRUE(sLatest.empty());
    // The options outlive this test, so leaving checks off would affect the ones that follow.
    tGetOptions()->SetBool(kPath, L"Enabled", true);
}

TEST_F(VersionCheck, TheCheckIsSentAtStartAnsweredAtExitAndShownAtTheNextStart)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    tcLoopbackPeer peer;
    peer.Script(tsPeerReply::Text(Reply("<succeeded>true</succeeded><newversion>true</newversion>"
                                        "<latestversion>16.0</latestversion><url>https://maker.example/dl</url>")));
    const std::wstring sEndpoint = tFromUTF8(peer.URL("/app/checkver.php"));
    // 0 means never checked, which makes the first run send its query.
    Store(L"LastChecked", L"0");
    Store(L"LatestVersion", L"");
    Store(L"CheckEveryNDays", L"30");

    // First run: the query goes out; nothing is shown yet.
    EXPECT_TRUE(tCheckIfNewVersionHelper(L"wqTerm_15[Linux]", L"15.1.0.4810", sEndpoint));
    EXPECT_EQ(g_pHTMLPopup, nullptr);
    // The reply arrives in the background. Waiting only lets it come in; the Done call below is
    // what stores it and ends the pending state.
    ASSERT_TRUE(tCheckIfNewVersionWait(20000));
    ASSERT_EQ(peer.NumRequests(), 1u);
    EXPECT_EQ(peer.Requests()[0].sTarget,
              "/app/checkver.php?mode=app&app=wqTerm_15%5BLinux%5D&v1=15&v2=1&v3=0&v4=4810");
    tCheckIfNewVersionDone();
    EXPECT_FALSE(tCheckIfNewVersionPending());
    EXPECT_EQ(Stored(L"LatestVersion"), "16.0");
    EXPECT_EQ(Stored(L"NewVersionURL"), "https://maker.example/dl");
    // LastChecked must be the time of this check. Five seconds of leeway cover the time between
    // storing it and reading the clock here.
    EXPECT_GE(static_cast<uint32_t>(std::stoul(Stored(L"LastChecked"))), Now() - 5);

    // Next run: the notice; no query, the check is not due.
    g_nHTMLProvider = 0;
    EXPECT_TRUE(tCheckIfNewVersionHelper(L"wqTerm_15[Linux]", L"15.1.0.4810", sEndpoint));
    EXPECT_FALSE(tCheckIfNewVersionPending());
    ASSERT_NE(g_pHTMLPopup, nullptr);
    EXPECT_EQ(g_pHTMLPopup->GetTitle().ToStdString(), "Check for updates");
    auto* pView = dynamic_cast<wxHtmlWindow*>(g_pHTMLPopupProvider->GetWindow());
    ASSERT_NE(pView, nullptr);
    qtest::PumpEvents(200);
    const std::string sText = pView->ToText().ToStdString(wxConvUTF8);
    for (const char* s : {"A new version is available", "wqTerm_15[Linux]", "Your version: 15.1.0.4810",
                          "New version: 16.0", "Download Now"})
        EXPECT_NE(sText.find(s), std::string::npos) << s << "\n" << sText;
    // Pictures are taken only on request through the environment variable. The popup is closed
    // before the engine changes, so that the second one opens in the web view.
    if (const char* sShot = std::getenv("QUARN_SCREENSHOT_VERSIONCHECK"))
    {
        g_pHTMLPopup->Raise();
        qtest::PumpEvents(300);
        qtest::SaveScreenshot(sShot);
        // As the program shows it, in the web view.
        tHTMLPopupClose();
        g_nHTMLProvider = 2;
        tShowNewVersionNotice(L"wqTerm_15[Linux]", L"15.1.0.4810", L"16.0", L"https://maker.example/dl");
        qtest::PumpEvents(3000);
        qtest::SaveScreenshot((std::string(sShot) + ".web.png").c_str());
    }
    // Closed first, so that the null popup below shows that the next run opened none.
    tHTMLPopupClose();

    // Without a user the stored notice is not shown.
    tApp()->SetNoUserInteraction(true);
    EXPECT_TRUE(tCheckIfNewVersionHelper(L"wqTerm_15[Linux]", L"15.1.0.4810", sEndpoint));
    EXPECT_EQ(g_pHTMLPopup, nullptr);
    // Still the single request of the first run: neither of the later starts asked again, because
    // LastChecked is recent.
    EXPECT_EQ(peer.NumRequests(), 1u);
}

TEST_F(VersionCheck, AFailedCheckStoresNothingAndStaysDue)
{
    tcLoopbackPeer peer;
    peer.SetDefaultReply(tsPeerReply::Text("oops", 500));
    Store(L"LastChecked", L"0");
    Store(L"LatestVersion", L"");
    std::wstring sLatest, sURL;
    // Starting succeeds because the query goes out. The error status only matters once the reply
    // is processed.
    EXPECT_TRUE(tCheckIfNewVersionStart(L"id", L"1.0", tFromUTF8(peer.URL("/c")), sLatest, sURL));
    ASSERT_TRUE(tCheckIfNewVersionWait(20000));
    tCheckIfNewVersionDone();
    // LastChecked is still 0, so the next start tries again and does not wait out the whole
    // interval.
    EXPECT_EQ(Stored(L"LastChecked"), "0");
    EXPECT_EQ(Stored(L"LatestVersion"), "");

    // Without an address nothing is asked.
    EXPECT_TRUE(tCheckIfNewVersionStart(L"id", L"1.0", L"", sLatest, sURL));
    EXPECT_FALSE(tCheckIfNewVersionPending());
    EXPECT_EQ(peer.NumRequests(), 1u);
}

TEST_F(VersionCheck, TheNoticeLinksOnlyWebAddressesAndEscapesWhatTheReplySaid)
{
    // Builds the complete page the notice should be. Only the address paragraph varies, so a
    // change to the style or wording of the notice has to be made here as well.
    const auto expected = [](const std::string& sAddressPara) {
        std::string s;
        tAppendHTMLPageHeader(s, "-", false, nullptr, "000000", "FFFFFF",
                              "\r\nbody{margin:0;padding:0}\r\ndiv,td,tr{margin:0;padding:0}\r\n"
                              "div.vercheck_heading{font-family:arial;font-size:1.1em;margin:0 0 10px 0;"
                              "box-shadow:0px 0px 7px #808080;padding:8px 30px 8px 10px;background-color:#ccd8cd;"
                              "font-weight:bold;border-bottom:1px solid #b1c0b2}\r\np{margin:15px 10px 10px 10px}");
        s += "<div class=\"vercheck_heading\">A new version is available</div>"
             "<p style=\"font-family:arial;font-size:1.1em\">Application: <b>A&amp;B&lt;x&gt;</b>"
             "<br />Your version: <b>15.1</b><br />New version: <b>16&lt;b&gt;</b></p>" +
             sAddressPara + "<p style=\"font-family:arial;font-size:1.1em\">" +
             tToUTF8(g_LocEngine.FindTranslation("UPDATECHECK_MESSAGE")) + "</p></body></html>";
        // The nonce is removed from both sides because it is generated anew for each page and
        // would never match.
        return qtest::WithoutNonce(s);
    };
    // Characters with a meaning in HTML are escaped in the text and inside the href as well: &
    // becomes &amp; and a quote becomes &quot;, so the value can't end the attribute early.
    EXPECT_EQ(qtest::WithoutNonce(tBuildNewVersionNoticeHTML(L"A&B<x>", L"15.1", L"16<b>", L"https://maker.example/dl?a=1&b=\"2\"")),
              expected("<p style=\"font-family:arial;font-size:1.1em\"><a "
                       "href=\"https://maker.example/dl?a=1&amp;b=&quot;2&quot;\">Download Now &raquo;</a></p>"));
    // An address that is not a web address appears as plain text, so the user can read it but not
    // click it. The file address below gets no link either.
    EXPECT_EQ(qtest::WithoutNonce(tBuildNewVersionNoticeHTML(L"A&B<x>", L"15.1", L"16<b>", L"javascript:alert(1)")),
              expected("<p style=\"font-family:arial;font-size:1.1em\">javascript:alert(1)</p>"));
    const std::string sFile = tBuildNewVersionNoticeHTML(L"A&B<x>", L"15.1", L"16<b>", L"file:///etc/passwd");
    EXPECT_EQ(sFile.find("<a "), std::string::npos);
}

TEST_F(VersionCheck, TheUpdatePageAddressEscapesItsValues)
{
    EXPECT_EQ(U(tBuildUpdateCheckPageURL(L"https://m.example/app/checkver.php", L"UNKNOWN_15[Linux]", L"15.1.0.4810")),
              "https://m.example/app/checkver.php?app=UNKNOWN_15%5BLinux%5D&v1=15&v2=1&v3=0&v4=4810");
    // Unescaped, the & and = would add a second v1 parameter and the # would cut off the rest of
    // the query. The version "3" is filled up with zeros for v2 to v4.
    EXPECT_EQ(U(tBuildUpdateCheckPageURL(L"https://m.example/p", L"A&v1=9#x_15[Linux]", L"3")),
              "https://m.example/p?app=A%26v1%3D9%23x_15%5BLinux%5D&v1=3&v2=0&v3=0&v4=0");
    // Compares the last ten characters, the length of "_15[Linux]". The product name in front of
    // them is left open.
    EXPECT_EQ(U(tGetUpdateCheckProductTag(15)).substr(U(tGetUpdateCheckProductTag(15)).size() - 10), "_15[Linux]");
}

// The Help menu command opens the address in the browser.
class HelpCheckForUpdates : public tcFrameTest
{
};

TEST_F(HelpCheckForUpdates, OpensTheMakersPageWithTheProductTagAndVersion)
{
    qtest::tcFakeProgram opener("xdg-open", "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    const std::string sRecord = opener.Dir() + "/opened.txt";
    CFrameWindow* pFrame = OpenFrame();
    tcProperties* pProps = tGetAppProperties();
    const std::wstring sOld = pProps->GetString(L"", L"BrowserCheckForUpdatesName", L"").ToStdWstring();
    pProps->SetProperty(tTYPE_STRING, L"", L"BrowserCheckForUpdatesName", L"Term&Co#1");
    pProps->SetString(L"", L"BrowserCheckForUpdatesName", L"Term&Co#1");

    // Without a host the command says why.
    std::vector<std::wstring> asSaid;
    // Answers each prompt with its default button and notes the text, so that no dialog waits for
    // a user.
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int nDefault) {
        asSaid.push_back(sText);
        return nDefault;
    });
    // The same command runs first without a host and then with one. One prompt and one opened
    // address in total show that each run took its own path.
    for (const wchar_t* sHost : {L"", L"maker.example"})
    {
        tSetFaultReportHost(sHost);
        wxCommandEvent event(wxEVT_MENU, 26341);
        pFrame->GetEventHandler()->ProcessEvent(event);
    }
    // The answerer holds a reference to the local vector, so it is removed before that vector goes
    // away.
    tPromptSetAnswerer({});
    ASSERT_EQ(asSaid.size(), 1u);
    EXPECT_EQ(asSaid[0].rfind(L"The update check cannot be opened", 0), 0u);
    tSetFaultReportHost(L"");
    pProps->SetString(L"", L"BrowserCheckForUpdatesName", sOld);
    // The opener runs as a separate process, so its record is polled for. The further 200 ms give
    // an unwanted second opening time to show up before the file is compared.
    ASSERT_TRUE(qtest::PumpUntil([&] { return !qtest::ReadFile(sRecord).empty(); }));
    qtest::PumpEvents(200);
    // Only the run with a host opened anything.
    EXPECT_EQ(qtest::ReadFile(sRecord),
              "https://maker.example/app/checkver.php?app=Term%26Co%231_15%5BLinux%5D&v1=15&v2=1&v3=0&v4=4810\n");
}
}
