// A web crawler framework: walks a site from a root address, writes one CSV
// row per page with its title and main meta tags, and hands every new
// address under the root to a derived class that fetches it.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

class tcWorkGetURL;

// tcCrawlJob is one crawl: its root, whether images are followed, and its
// CSV log.
class tcCrawlJob
{
public:
    tcCrawlJob();
    ~tcCrawlJob();
    tcCrawlJob(const tcCrawlJob&) = delete;
    tcCrawlJob& operator=(const tcCrawlJob&) = delete;

    bool m_bImagesAllowed;
    // Every address kept starts with it.
    std::wstring m_sRoot;
    // The open UTF-8 log, or null; its path.
    FILE* m_pLogFile;
    std::wstring m_sLogPath;
};

// tsCrawlPageLinks is what a link parser found on one page.
struct tsCrawlPageLinks
{
    std::vector<std::wstring> asLinks;
    std::vector<std::wstring> asImages;
    // Lower-case meta names, and "title" for the page title.
    std::map<std::wstring, std::wstring> mapMetaTags;
    std::wstring GetMetaTagValue(const std::wstring& sKey) const;
};

// The HTML link parser the crawler uses. It comes with the corpus tool's
// parsers; until one is set, pages are logged without links or meta values.
// Answers false when it could not parse.
using tfCrawlerPageParser = std::function<bool(const std::wstring& sPage, tsCrawlPageLinks& links)>;
void tSetCrawlerPageParser(tfCrawlerPageParser fParser);

// tcCrawlerController starts crawl jobs and turns finished fetches into log
// rows and new fetches. The derived class supplies QueueURL and calls
// OnURLTaskCreated and OnURLRetrieved from one thread at a time.
class tcCrawlerController
{
public:
    tcCrawlerController() = default;
    // Deletes the jobs it started.
    virtual ~tcCrawlerController();
    tcCrawlerController(const tcCrawlerController&) = delete;
    tcCrawlerController& operator=(const tcCrawlerController&) = delete;

    // A new job for the root; the caller queues the root itself.
    tcCrawlJob* StartCrawlJob(const std::wstring& sRoot);
    // Sets the root, creates the log file and reads /Spider SpiderImages.
    void InitCrawlJob(tcCrawlJob* pJob, const std::wstring& sRoot);

    virtual void OnURLTaskCreated(tcWorkGetURL* pTask, tcCrawlJob* pJob);
    virtual void OnURLRetrieved(tcWorkGetURL* pTask);
    // Starts a fetch of the address and reports it through OnURLTaskCreated.
    virtual void QueueURL(const std::wstring& sAddress, tcCrawlJob* pJob) = 0;

    std::vector<tcCrawlJob*> m_aJobs;
    std::map<tcWorkGetURL*, tcCrawlJob*> m_mapTaskJobs;
};

// Whether the process-wide visited set holds the address.
bool tCrawlerVisited(const std::wstring& sAddress);
