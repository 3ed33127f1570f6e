#include "vkWebJobsFixture.h"

#include "foundation/vkCase.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "foundation/vkWorkQueue.h"
#include "services/vkWorkGetURL.h"
#include "vkFileSizeLimit.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using qtest::tcLoopbackPeer;
using qtest::tsPeerReply;
using qtest::tsPeerRequest;

namespace qgeturl
{
std::wstring W(const std::string& s) { return tFromUTF8(s); }

tsPeerReply Page(const std::string& sBody, const std::string& sType = "text/html")
{
    tsPeerReply r = tsPeerReply::Text(sBody);
    r.aHeaders = {{"Content-Type", sType}};
    return r;
}

std::string Refresh(const std::string& sURL, bool bContentFirst = false)
{
    if (bContentFirst)
        return "<html><head><meta content=\"0; url=" + sURL + "\" http-equiv=\"refresh\"></head></html>";
    return "<html><head><meta http-equiv=\"refresh\" content=\"0; url=" + sURL + "\"></head></html>";
}

// A site served by path.
class tcSite
{
public:
    tcSite()
    {
        m_Peer.SetResponder([this](const tsPeerRequest& request) {
            const auto it = m_mapPages.find(request.sTarget);
            return it == m_mapPages.end() ? tsPeerReply::Text("missing", 404) : it->second;
        });
    }
    // Pages are set before the first request.
    void Add(const std::string& sPath, const tsPeerReply& reply) { m_mapPages[sPath] = reply; }
    std::string URL(const std::string& sPath) const { return m_Peer.URL(sPath); }
    // The host folder that folder mode makes: "127.0.0.1_<port>".
    std::string HostFolder() const { return "127.0.0.1_" + std::to_string(m_Peer.Port()); }
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> a;
        for (const tsPeerRequest& r : m_Peer.Requests())
            a.push_back(r.sTarget);
        return a;
    }

    tcLoopbackPeer m_Peer;

private:
    std::map<std::string, tsPeerReply> m_mapPages;
};

class WorkGetURL : public tcWebJobsTest
{
};

TEST_F(WorkGetURL, MetaRefreshesAreFollowedOnlyToAbsoluteHttpAddressesAndAtMostThree)
{
    tcSite site;
    site.Add("/final", Page("FINAL"));
    site.Add("/usual", Page(Refresh(site.URL("/final"))));
    site.Add("/reversed", Page(Refresh(site.URL("/final"), true)));
    site.Add("/relative", Page(Refresh("/final")));
    site.Add("/secure", Page(Refresh("https://127.0.0.1:1/final")));
    for (int i = 1; i <= 4; ++i)
        site.Add("/c" + std::to_string(i), Page(Refresh(site.URL("/c" + std::to_string(i + 1)))));
    site.Add("/c5", Page("FIFTH"));
    site.Add("/gone", Page(Refresh(site.URL("/nothing-here"))));
    const std::string sUpper = "<metadata x=\"1\"><META HTTP-EQUIV=\"Refresh\" CONTENT=\"0; URL=" +
                               site.URL("/final") + "\">";
    site.Add("/upper", Page(sUpper));
    // The search looks at the first 150,000 characters only.
    const std::string sLate = std::string(150000, ' ') + Refresh(site.URL("/final"));
    site.Add("/late", Page(sLate));
    // A long page is looked at no further, whatever follows the part searched.
    const std::string sEdge = std::string(150000 - Refresh(site.URL("/final")).size() - 1, ' ') +
                              Refresh(site.URL("/final")) + std::string(200000, ' ');
    site.Add("/edge", Page(sEdge));
    const std::string sLatin1Late = Refresh(site.URL("/final")) + std::string(200000, ' ') + "Caf\xE9";
    site.Add("/latin1late", Page(sLatin1Late));
    const std::string sAccented = "<p>Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80</p>" + Refresh(site.URL("/final"));
    site.Add("/accented", Page(sAccented));
    // A page that is not UTF-8 decodes to no text at all.
    const std::string sLatin1 = "<p>Caf\xE9</p>" + Refresh(site.URL("/final"));
    site.Add("/latin1", Page(sLatin1));
    // The text ends at a zero byte.
    const std::string sZero = std::string("<p>a\0b</p>", 10) + Refresh(site.URL("/final"));
    site.Add("/zero", Page(sZero));

    struct tsRow
    {
        const char* sCase;
        std::string sPath;
        std::string sFinalPath;
        // The body as received: the page itself when nothing was followed.
        std::string sBody;
        size_t nFetches;
    };
    const std::vector<tsRow> aRows = {
        {"http-equiv before content", "/usual", "/final", "FINAL", 2},
        {"content before http-equiv", "/reversed", "/final", "FINAL", 2},
        {"relative address", "/relative", "/relative", Refresh("/final"), 1},
        {"https address", "/secure", "/secure", Refresh("https://127.0.0.1:1/final"), 1},
        {"four pages in a chain", "/c1", "/c4", Refresh(site.URL("/c5")), 4},
        {"refresh to a missing page loses the page", "/gone", "/nothing-here", "", 2},
        {"capitals, after a tag that only starts like meta", "/upper", "/final", "FINAL", 2},
        {"beyond the searched part", "/late", "/late", sLate, 1},
        {"at the end of the searched part of a longer page", "/edge", "/final", "FINAL", 2},
        {"in a page that is not UTF-8 past the searched part", "/latin1late", "/latin1late", sLatin1Late, 1},
        {"after text beyond ASCII", "/accented", "/final", "FINAL", 2},
        {"in a page that is not UTF-8", "/latin1", "/latin1", sLatin1, 1},
        {"after a zero byte", "/zero", "/zero", sZero, 1},
    };
    for (const tsRow& row : aRows)
    {
        const size_t nBefore = site.m_Peer.NumRequests();
        tcWorkGetURL job(W(site.URL(row.sPath)), L"", 0, false, 5);
        EXPECT_TRUE(job.DoWork()) << row.sCase;
        EXPECT_EQ(tToUTF8(job.m_sURL), site.URL(row.sFinalPath)) << row.sCase;
        EXPECT_EQ(job.m_sBody, row.sBody) << row.sCase;
        EXPECT_EQ(site.m_Peer.NumRequests() - nBefore, row.nFetches) << row.sCase;
        EXPECT_TRUE(job.m_sSavedPath.empty()) << row.sCase;
    }
}

TEST_F(WorkGetURL, ResponseFieldsComeFromTheLastHeaderLinesOfEachKind)
{
    tcSite site;
    tsPeerReply moved = tsPeerReply::Redirect(site.URL("/Upper/Page.HTML"));
    site.Add("/start", moved);
    tsPeerReply page = Page("<p>x</p>", "Text/HTML; Charset=UTF-8");
    site.Add("/Upper/Page.HTML", page);
    site.Add("/second-param", Page("y", "text/html; q=1; charset=utf-8"));

    tcWorkGetURL job(W(site.URL("/start")), L"", 0, false, 5);
    ASSERT_TRUE(job.DoWork());
    EXPECT_EQ(job.m_sBody, "<p>x</p>");
    EXPECT_EQ(job.m_sContentType, L"text/html");
    EXPECT_EQ(job.m_nContentLength, 8);
    // Lower-cased, as folder mode uses it.
    EXPECT_EQ(tToUTF8(job.m_sLocation), tToUTF8(tStrToLower(W(site.URL("/Upper/Page.HTML")))));
    EXPECT_EQ(GetHTTPHeaderCharSet(job), L"utf-8");
    EXPECT_LE(job.m_nStartTime, job.m_nEndTime);
    // The redirect's own header lines come first.
    ASSERT_GE(job.m_aHeaderLines.size(), 2u);
    EXPECT_EQ(job.m_aHeaderLines[0].compare(0, 12, "HTTP/1.1 302"), 0);

    tcWorkGetURL second(W(site.URL("/second-param")), L"", 0, false, 5);
    ASSERT_TRUE(second.DoWork());
    EXPECT_EQ(GetHTTPHeaderCharSet(second), L"");

    tcWorkGetURL none(L"", L"", 0, false, 5);
    EXPECT_FALSE(none.DoWork());
}

TEST_F(WorkGetURL, FolderModeNamesFilesAfterTheAddressInsideTheTarget)
{
    tcSite site;
    site.Add("/a/b/", Page("ab"));
    site.Add("/", Page("root"));
    site.Add("/q/page.php?x=1", Page("query"));
    site.Add("/photo", Page("PNG", "image/png"));
    site.Add("/docs/report.pdf", Page("not really html"));
    site.Add("/up", tsPeerReply::Redirect(site.URL("/Mixed/Case")));
    site.Add("/Mixed/Case", Page("mixed"));
    site.Add("/notes", Page("plain", "text/plain"));

    const std::string sTarget = qtest::MakeTempDir("getfolder");
    const std::string sHost = sTarget + "/" + site.HostFolder();
    struct tsRow
    {
        const char* sCase;
        std::string sPath;
        std::string sSaved;
    };
    const std::vector<tsRow> aRows = {
        {"a folder address gets index", "/a/b/", sHost + "/a/b/index.html"},
        {"the same address again", "/a/b/", sHost + "/a/b/index(002).html"},
        {"no path after the host", "/", sHost + "/index.html"},
        {"a query stays in the last segment", "/q/page.php?x=1", sHost + "/q/page.php_x=1.html"},
        {"an unknown type adds no extension", "/photo", sHost + "/photo"},
        {"its duplicate ends with a dot", "/photo", sHost + "/photo(002)."},
        {"a known extension is kept", "/docs/report.pdf", sHost + "/docs/report.pdf"},
        {"a redirect names the file in lower case", "/up", sHost + "/mixed/case.html"},
        {"plain text", "/notes", sHost + "/notes.txt"},
    };
    for (const tsRow& row : aRows)
    {
        tcWorkGetURL job(W(site.URL(row.sPath)), W(sTarget), 0, true, 5);
        ASSERT_TRUE(job.DoWork()) << row.sCase;
        EXPECT_EQ(tToUTF8(job.m_sSavedPath), row.sSaved) << row.sCase;
        EXPECT_EQ(qtest::ReadFile(row.sSaved), job.m_sBody) << row.sCase;
    }
}

TEST_F(WorkGetURL, DotSegmentsOfTheAddressOrTheRedirectNeverLeaveTheTarget)
{
    tcSite site;
    site.Add("/x", Page("x"));
    site.Add("/b", Page("b"));
    site.Add("/%2e%2e/y", Page("y"));
    tsPeerReply climb = tsPeerReply::Redirect(site.URL("/a/../../b"));
    site.Add("/climb", climb);
    tsPeerReply relative = tsPeerReply::Redirect("/a/../../b");
    site.Add("/relative", relative);

    const std::string sTarget = qtest::MakeTempDir("gettraversal") + "/t";
    const std::string sHost = sTarget + "/" + site.HostFolder();
    // Each row saves once; the two that name the same file count up.
    struct tsRow
    {
        const char* sCase;
        std::string sURL;
        std::string sSaved;
    };
    const std::vector<tsRow> aRows = {
        {"/../x in the address", site.URL("/../x"), sHost + "/x.html"},
        {"/./x in the address", site.URL("/./x"), sHost + "/x(002).html"},
        {"Location /a/../../b", site.URL("/climb"), sHost + "/a/b.html"},
        {"relative Location /a/../../b", site.URL("/relative"), sTarget + "/a/b.html"},
        {"escaped dots are a plain name", site.URL("/%2e%2e/y"), sHost + "/%2e%2e/y.html"},
    };
    for (const tsRow& row : aRows)
    {
        tcWorkGetURL job(W(row.sURL), W(sTarget), 0, true, 5);
        ASSERT_TRUE(job.DoWork()) << row.sCase;
        EXPECT_FALSE(job.m_sBody.empty()) << row.sCase;
        EXPECT_EQ(tToUTF8(job.m_sSavedPath), row.sSaved) << row.sCase;
        EXPECT_TRUE(std::filesystem::exists(row.sSaved)) << row.sCase;
    }
    // Nothing was written next to the target.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(sTarget).parent_path()))
        EXPECT_EQ(entry.path().filename().string(), "t");
}

TEST_F(WorkGetURL, AShortWriteLeavesNoFileAndNoSavedPath)
{
    tcSite site;
    site.Add("/big", Page(std::string(20000, 'z')));
    const std::string sFile = qtest::MakeTempDir("getshort") + "/big.html";
    tcWorkGetURL job(W(site.URL("/big")), W(sFile), 0, false, 5);
    {
        qtest::tcFileSizeLimit limit(4096);
        ASSERT_TRUE(job.DoWork());
    }
    EXPECT_EQ(job.m_sBody.size(), 20000u);
    EXPECT_TRUE(job.m_sSavedPath.empty());
    EXPECT_FALSE(std::filesystem::exists(sFile));

    // Without the limit the same job saves the whole page.
    tcWorkGetURL again(W(site.URL("/big")), W(sFile), 0, false, 5);
    ASSERT_TRUE(again.DoWork());
    EXPECT_EQ(tToUTF8(again.m_sSavedPath), sFile);
    EXPECT_EQ(qtest::ReadFile(sFile).size(), 20000u);
}

TEST_F(WorkGetURL, JobsOnAQueueComeBackWithTheirOwnResults)
{
    tcSite site;
    for (int i = 0; i < 8; ++i)
        site.Add("/p" + std::to_string(i), Page("page " + std::to_string(i)));
    tcWorkQueue queue;
    std::vector<tcWorkGetURL*> aJobs;
    for (int i = 0; i < 8; ++i)
    {
        aJobs.push_back(new tcWorkGetURL(W(site.URL("/p" + std::to_string(i))), L"", 0, false, 5));
        queue.EnqueueWork(aJobs.back());
    }
    queue.Start(4, 50);
    std::map<std::string, std::string> mapResults;
    ASSERT_TRUE(qtest::PumpUntil([&] {
        while (tcWork* p = queue.PopResult())
        {
            auto* pJob = static_cast<tcWorkGetURL*>(p);
            mapResults[tToUTF8(pJob->m_sURL)] = pJob->m_sBody;
        }
        return mapResults.size() == 8;
    }));
    queue.Destroy();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(mapResults[site.URL("/p" + std::to_string(i))], "page " + std::to_string(i));
    for (tcWorkGetURL* p : aJobs)
        delete p;
}

TEST_F(WorkGetURL, SendCommandEscapesTheArgumentAndAnswersTheBody)
{
    tcLoopbackPeer peer;
    peer.Script(tsPeerReply::Text("Ant\xC3\xA9"));
    tcClientConnection client;
    client.InitClient(L"corpus", W(peer.URL("/api/")), 7);
    EXPECT_EQ(client.SendCommand(L"find", L"a b&c/d"), L"Ant\u00e9");
    ASSERT_EQ(peer.NumRequests(), 1u);
    EXPECT_EQ(peer.Requests()[0].sTarget, "/api/find/a%20b%26c%2Fd");

    // Nothing listening: an empty answer, quickly.
    peer.Stop();
    EXPECT_EQ(client.SendCommand(L"find", L"x"), L"");
}
}
