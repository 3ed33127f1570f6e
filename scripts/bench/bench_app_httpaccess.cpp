// HTTP client speed against a bare libcurl transfer measured in the same run:
// tGetURL of a 64 MB body from a loopback server, which hands the body back
// in memory, against libcurl fetching the same body into memory sized once
// from the reply's Content-Length, with tGetURL's read size (the least any
// in-memory result costs: fresh pages for 64 MB); then both with 8 threads
// fetching at once. Also printed: libcurl throwing the body away (the
// transfer alone). Target: 500 MB/s or more, within 1.25x of the in-memory
// baseline. Each figure is the best of five runs or more, until their
// median holds still.
#include "vkBenchReplyServer.h"
#include "vkBenchTiming.h"

#include "services/vkHTTPAccess.h"

#include <curl/curl.h>
#include <wx/init.h>


#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
const size_t kBodyBytes = 64u * 1024 * 1024;
const int kRuns = 5;
const int kThreads = 8;

// The body every request gets: mostly 'x', a letter every 4 KB.
std::string tBody()
{
    std::string s(kBodyBytes, 'x');
    for (size_t i = 0; i < s.size(); i += 4096)
        s[i] = static_cast<char>('a' + (i / 4096) % 26);
    return s;
}

size_t tDiscard(char*, size_t nSize, size_t nCount, void* pTotal)
{
    *static_cast<size_t*>(pTotal) += nSize * nCount;
    return nSize * nCount;
}

// The transfer alone: one easy handle, the body counted and thrown away.
size_t tBareFetch(const std::string& sURL)
{
    size_t nTotal = 0;
    CURL* p = curl_easy_init();
    curl_easy_setopt(p, CURLOPT_URL, sURL.c_str());
    curl_easy_setopt(p, CURLOPT_PROXY, "");
    curl_easy_setopt(p, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(p, CURLOPT_WRITEFUNCTION, &tDiscard);
    curl_easy_setopt(p, CURLOPT_WRITEDATA, &nTotal);
    curl_easy_perform(p);
    curl_easy_cleanup(p);
    return nTotal;
}

struct tsKept
{
    CURL* p = nullptr;
    std::string sBody;
    bool bSized = false;
};

size_t tKeep(char* pData, size_t nSize, size_t nCount, void* pKept)
{
    tsKept& k = *static_cast<tsKept*>(pKept);
    if (!k.bSized)
    {
        k.bSized = true;
        curl_off_t nLength = -1;
        if (curl_easy_getinfo(k.p, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &nLength) == CURLE_OK && nLength > 0)
            k.sBody.reserve(static_cast<size_t>(nLength));
    }
    k.sBody.append(pData, nSize * nCount);
    return nSize * nCount;
}

// The baseline: bare libcurl keeping the body in memory, sized once from
// the reply's header and read in pieces of the size tGetURL asks for.
size_t tBareFetchIntoMemory(const std::string& sURL)
{
    tsKept kept;
    CURL* p = kept.p = curl_easy_init();
    curl_easy_setopt(p, CURLOPT_URL, sURL.c_str());
    curl_easy_setopt(p, CURLOPT_PROXY, "");
    curl_easy_setopt(p, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(p, CURLOPT_BUFFERSIZE, 512L * 1024);
    curl_easy_setopt(p, CURLOPT_WRITEFUNCTION, &tKeep);
    curl_easy_setopt(p, CURLOPT_WRITEDATA, &kept);
    curl_easy_perform(p);
    curl_easy_cleanup(p);
    return kept.sBody.size();
}

size_t tClientFetch(const std::wstring& sURL) { return tGetURL(sURL).size(); }

// Best of kRuns or more: each run fetches once on each of nThreads threads,
// its time scaled to the full bodies when a transfer came back short.
template <class F> double BestMBps(int nThreads, F fFetch, bool& bComplete)
{
    const size_t nWanted = kBodyBytes * static_cast<size_t>(nThreads);
    const double dMs = qbench::tBestOfMeasured(kRuns, [&] {
        std::atomic<size_t> nBytes{0};
        const double d = qbench::tTimeMs([&] {
            std::vector<std::thread> a;
            for (int t = 0; t < nThreads; ++t)
                a.emplace_back([&] { nBytes += fFetch(); });
            for (std::thread& t : a)
                t.join();
        });
        bComplete = bComplete && nBytes == nWanted;
        return d * double(nWanted) / double(std::max<size_t>(nBytes, 1));
    });
    return dMs > 0 ? double(nWanted) / (dMs / 1000.0) / 1e6 : 0.0;
}

void Report(const char* sWhat, double fMBps, double fBaseMBps)
{
    const double fRatio = fMBps > 0 ? fBaseMBps / fMBps : 0.0;
    std::printf("%-34s %8.0f MB/s   bare libcurl into memory %8.0f MB/s   time ratio %5.2f   target >= 500 MB/s, "
                "<= 1.25x: %s\n",
                sWhat, fMBps, fBaseMBps, fRatio, fMBps >= 500 && fRatio <= 1.25 ? "met" : "MISSED");
}
}

int main()
{
    wxInitializer init;
    if (!tCURLInit())
    {
        std::fprintf(stderr, "tCURLInit failed\n");
        return 1;
    }
    const std::string sBody = tBody();
    qbench::tcReplyServer server("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                     std::to_string(sBody.size()) + "\r\nConnection: close\r\n\r\n",
                                 sBody, 64);
    const std::string sURL = server.Origin() + "/body";
    const std::wstring sWideURL(sURL.begin(), sURL.end());
    std::printf("64 MB body from 127.0.0.1, best of %d runs or more, %u processors\n", kRuns,
                std::thread::hardware_concurrency());

    for (int nThreads : {1, kThreads})
    {
        bool bComplete = true;
        // Warm both paths once.
        tBareFetch(sURL);
        tClientFetch(sWideURL);
        const double fBase = BestMBps(nThreads, [&] { return tBareFetch(sURL); }, bComplete);
        const double fMemory = BestMBps(nThreads, [&] { return tBareFetchIntoMemory(sURL); }, bComplete);
        const double fClient = BestMBps(nThreads, [&] { return tClientFetch(sWideURL); }, bComplete);
        const std::string sWhat = "tGetURL, " + std::to_string(nThreads) + (nThreads == 1 ? " thread" : " threads");
        Report(sWhat.c_str(), fClient, fMemory);
        std::printf("%-34s %8.0f MB/s   time ratio of tGetURL to it %5.2f\n", "  bare libcurl discarding the body",
                    fBase, fClient > 0 ? fBase / fClient : 0.0);
        if (!bComplete)
            std::printf("  (a transfer came back short)\n");
    }
    tCURLDone();
    return 0;
}
