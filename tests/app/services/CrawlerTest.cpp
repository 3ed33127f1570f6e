/*
 * Runs the crawler against a small loopback web site and checks what it fetches, what it writes to
 * its CSV log and what it drops. Each test fills a tcSite with pages, starts a job for a root
 * address and hands that address to tcSyncCrawler. Its QueueURL fetches at once and gives the
 * result to the base class, which calls QueueURL again for the links it accepts, so the whole
 * crawl is over when the first call returns. The parser and the options are global, so the fixture
 * sets them before each test.
 */
#include "vkWebJobsFixture.h"

#include "foundation/vkUtils.h"
#include "settings/vkOptions.h"
#include "services/vkCrawler.h"
#include "services/vkWorkGetURL.h"

#include <cctype>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using qtest::tcLoopbackPeer;
using qtest::tsPeerReply;
using qtest::tsPeerRequest;

namespace qcrawler
{
std::wstring W(const std::string& s) { return tFromUTF8(s); }

// Fetches each address at once on the calling thread, as a derived class
// that polls a queue would hand them over one by one.
class tcSyncCrawler : public tcCrawlerController
{
public:
    // The address is noted before the fetch, so m_aQueued keeps the order in which addresses were
    // handed over, a page ahead of its links. Calls nest, and each task lives until the links
    // below it are done.
    void QueueURL(const std::wstring& sAddress, tcCrawlJob* pJob) override
    {
        m_aQueued.push_back(tToUTF8(sAddress));
        auto* pTask = new tcWorkGetURL(sAddress, L"", 0, false, 5);
        // OnURLRetrieved receives no job, so this call, which must come first, is where task and
        // job are tied together.
        OnURLTaskCreated(pTask, pJob);
        pTask->DoWork();
        OnURLRetrieved(pTask);
        delete pTask;
    }
    std::vector<std::string> m_aQueued;
};

// A small stand-in for the corpus tool's link parser.
bool tTestParser(const std::wstring& sPage, tsCrawlPageLinks& links)
{
    const std::string s = tToUTF8(sPage);
    auto collect = [&s](const std::string& sPattern, std::vector<std::wstring>& aOut) {
        const std::regex re(sPattern, std::regex::icase);
        for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it)
            aOut.push_back(W((*it)[1].str()));
    };
    // [^>]* keeps the match inside one tag. The captured address is passed on as written, so
    // "page.html#part" stays relative; resolving and filtering are left to the crawler.
    collect("<a [^>]*href=\"([^\"]+)\"", links.asLinks);
    collect("<img [^>]*src=\"([^\"]+)\"", links.asImages);
    const std::regex meta("<meta name=\"([^\"]+)\" content=\"([^\"]*)\"", std::regex::icase);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), meta); it != std::sregex_iterator(); ++it)
    {
        std::string sName = (*it)[1].str();
        // "Description" becomes "description", so lookups need not care about case. tolower is
        // undefined for most negative values, hence the cast for bytes above 127.
        for (char& c : sName)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        links.mapMetaTags[W(sName)] = W((*it)[2].str());
    }
    std::smatch title;
    if (std::regex_search(s, title, std::regex("<title>([^<]*)</title>")))
        links.mapMetaTags[L"title"] = W(title[1].str());
    return true;
}

class tcSite
{
public:
    tcSite()
    {
        m_Peer.SetResponder([this](const tsPeerRequest& request) {
            const auto it = m_mapPages.find(request.sTarget);
            if (it == m_mapPages.end())
                return tsPeerReply::Text("missing", 404);
            tsPeerReply r = tsPeerReply::Text(it->second.second);
            r.aHeaders = {{"Content-Type", it->second.first}};
            return r;
        });
    }
    void Add(const std::string& sPath, const std::string& sType, const std::string& sBody)
    {
        m_mapPages[sPath] = {sType, sBody};
    }
    size_t Fetches(const std::string& sPath) const
    {
        size_t n = 0;
        // Counts requests rather than good answers, so a page that got a 404 counts too, and zero
        // means it was never asked for.
        for (const tsPeerRequest& r : m_Peer.Requests())
            n += r.sTarget == sPath;
        return n;
    }
    tcLoopbackPeer m_Peer;

private:
    std::map<std::string, std::pair<std::string, std::string>> m_mapPages;
};

std::vector<std::string> Lines(const std::string& s)
{
    std::vector<std::string> a;
    std::istringstream in(s);
    std::string sLine;
    while (std::getline(in, sLine))
        a.push_back(sLine);
    return a;
}

class Crawler : public tcWebJobsTest
{
protected:
    void SetUp() override
    {
        tcWebJobsTest::SetUp();
        tSetCrawlerPageParser(&tTestParser);
        tGetOptions()->AddProperty(tTYPE_BOOL, L"/Spider", L"SpiderImages", L"0");
        // Set outright, because ImagesAreFollowedOnlyWhenTheOptionAllowsThem ends with the option
        // on.
        tGetOptions()->SetBool(L"/Spider", L"SpiderImages", false);
    }
    void TearDown() override
    {
        tSetCrawlerPageParser({});
        tcWebJobsTest::TearDown();
    }
};

TEST_F(Crawler, WalksTheSiteUnderTheRootAndWritesOneRowPerPage)
{
    tcSite site;
    const std::string sRoot = site.m_Peer.URL("/docs/");
    // The root page links below the root, outside it both as a path and as a full address, to two
    // fragments of one page, to a mail address and to another host, and it shows an image.
    site.Add("/docs/", "text/html; charset=utf-8",
             "<html><head><title>Docs, \"main\"</title>"
             "<meta name=\"Description\" content=\"All the docs\">"
             "<meta name=\"keywords\" content=\"k1,k2\">"
             "<meta name=\"viewport\" content=\"width=device-width\"></head><body>"
             "<a href=\"/docs/a.html\">a</a> <a href=\"/other.html\">o</a>"
             "<a href=\"" + site.m_Peer.URL("/elsewhere.html") + "\">e</a>"
             "<a href=\"page.html#part\">p</a> <a href=\"page.html#other\">p2</a>"
             "<a href=\"mailto:x@example.invalid\">m</a> <a href=\"http://example.invalid/\">x</a>"
             "<img src=\"logo.png\"></body></html>");
    site.Add("/docs/a.html", "text/html", "<html><title>A</title><img src=\"pic.png\"></html>");
    site.Add("/docs/page.html", "text/html", "<html><a href=\"report.pdf\">r</a></html>");
    site.Add("/docs/report.pdf", "application/pdf", "%PDF-1.4");

    std::string sLogPath;
    {
        // The inner block ends the crawler and its job before the CSV is read and the
        // "~tcCrawlJob" line is counted. The log path is copied because the job goes with the
        // crawler.
        tcSyncCrawler crawler;
        tcCrawlJob* pJob = crawler.StartCrawlJob(W(sRoot));
        ASSERT_NE(pJob->m_pLogFile, nullptr);
        EXPECT_FALSE(pJob->m_bImagesAllowed);
        sLogPath = tToUTF8(pJob->m_sLogPath);
        crawler.QueueURL(W(sRoot), pJob);
        // "page.html#part" and "page.html#other" become one address without a fragment, queued
        // once.
        EXPECT_EQ(crawler.m_aQueued,
                  (std::vector<std::string>{sRoot, sRoot + "a.html", sRoot + "page.html", sRoot + "report.pdf"}));
    }
    // Outside the root, other sites, mail addresses and images stay unfetched.
    for (const char* s : {"/other.html", "/elsewhere.html", "/docs/logo.png", "/docs/pic.png"})
        EXPECT_EQ(site.Fetches(s), 0u) << s;
    EXPECT_EQ(site.Fetches("/docs/page.html"), 1u);
    EXPECT_TRUE(tCrawlerVisited(W(sRoot + "page.html")));

    const std::string sCSV = qtest::ReadFile(sLogPath);
    // The substr(3) below throws on a shorter string, so the length is asserted before the byte
    // order mark is cut off.
    ASSERT_GE(sCSV.size(), 3u);
    EXPECT_EQ(sCSV.substr(0, 3), "\xEF\xBB\xBF");
    // Each row has six fields. The title holds a comma and quotes, so it is wrapped in quotes with
    // the inner ones doubled, while "All the docs" needs none. The PDF gets a row too, with its
    // last four fields empty.
    EXPECT_EQ(Lines(sCSV.substr(3)),
              (std::vector<std::string>{
                  sRoot + "," + sRoot + ",\"Docs, \"\"main\"\"\",All the docs,\"k1,k2\",width=device-width",
                  sRoot + "a.html," + sRoot + "a.html,A,,,",
                  sRoot + "page.html," + sRoot + "page.html,,,,",
                  sRoot + "report.pdf," + sRoot + "report.pdf,,,,",
              }));

    const std::string sLog = Log();
    // Only the relative link that leaves the root is logged; the absolute
    // one on the same site is dropped silently.
    EXPECT_EQ(Count(sLog, "OUTSIDE OF ALLOWED ROOT[" + sRoot + "]"), 1u);
    EXPECT_EQ(Count(sLog, "~tcCrawlJob"), 1u);
}

TEST_F(Crawler, ImagesAreFollowedOnlyWhenTheOptionAllowsThem)
{
    for (bool bImages : {false, true})
    {
        tcSite site;
        const std::string sRoot = site.m_Peer.URL("/");
        site.Add("/", "text/html", "<a href=\"next.html\">n</a><img src=\"logo.png\">");
        site.Add("/next.html", "text/html", "<img src=\"photo.png\">");
        site.Add("/logo.png", "image/png", "PNG");
        site.Add("/photo.png", "image/png", "PNG");
        // Set before StartCrawlJob, as the job already carries the setting in m_bImagesAllowed
        // when it is returned.
        tGetOptions()->SetBool(L"/Spider", L"SpiderImages", bImages);
        tcSyncCrawler crawler;
        tcCrawlJob* pJob = crawler.StartCrawlJob(W(sRoot));
        EXPECT_EQ(pJob->m_bImagesAllowed, bImages);
        crawler.QueueURL(W(sRoot), pJob);
        EXPECT_EQ(site.Fetches("/logo.png"), bImages ? 1u : 0u);
        // A page with images but no links queues nothing.
        EXPECT_EQ(site.Fetches("/photo.png"), 0u);
    }
}

TEST_F(Crawler, JobsShareOneVisitedSet)
{
    tcSite site;
    const std::string sRoot = site.m_Peer.URL("/s/");
    site.Add("/s/", "text/html", "<a href=\"x.html\">x</a>");
    site.Add("/s/x.html", "text/html", "x");
    tcSyncCrawler crawler;
    crawler.QueueURL(W(sRoot), crawler.StartCrawlJob(W(sRoot)));
    // The root is fetched again because the test queues it directly. x.html is in the visited set
    // since the first job, so the second does not follow it.
    crawler.QueueURL(W(sRoot), crawler.StartCrawlJob(W(sRoot)));
    EXPECT_EQ(site.Fetches("/s/"), 2u);
    EXPECT_EQ(site.Fetches("/s/x.html"), 1u);
    EXPECT_EQ(crawler.m_aJobs.size(), 2u);
}

TEST_F(Crawler, WithoutAParserPagesAreLoggedAndNothingIsFollowed)
{
    tSetCrawlerPageParser({});
    tcSite site;
    const std::string sRoot = site.m_Peer.URL("/n/");
    site.Add("/n/", "text/html", "<title>T</title><a href=\"y.html\">y</a>");
    std::string sLogPath;
    {
        tcSyncCrawler crawler;
        tcCrawlJob* pJob = crawler.StartCrawlJob(W(sRoot));
        sLogPath = tToUTF8(pJob->m_sLogPath);
        crawler.QueueURL(W(sRoot), pJob);
        EXPECT_EQ(crawler.m_aQueued.size(), 1u);
    }
    EXPECT_EQ(site.Fetches("/n/y.html"), 0u);
    // The page has a title, yet its column stays empty, since titles come from the parser.
    EXPECT_EQ(Lines(qtest::ReadFile(sLogPath).substr(3)), (std::vector<std::string>{sRoot + "," + sRoot + ",,,,"}));
    EXPECT_NE(Log().find("[SPIDER] no link parser"), std::string::npos);
}
}
