// "io.PollForUpdates" of 64 logged-on clients, each on its own keep-alive
// connection and with a session of its own, against the trivial handler of
// the same listener ("/favicon.ico" without an icon: an empty reply) driven
// by the same clients; the two take turns a second at a time, five rounds
// or more (up to seven) until the median of the rounds' ratio holds within
// 5 %, so that both meet the same load of the machine. The document server runs in
// this process on the shared termbase (2,000 entries), which does not
// change meanwhile: every poll finds its queue empty, as a client's idle
// poll does. Prints requests/s, p50 and p99 of both and the ratio.
#include "foundation/vkAppContext.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "model/vkUser.h"
#include "server/vkDocumentServer.h"
#include "server/vkServedDocument.h"
#include "settings/vkOptions.h"
#include "vkBenchHTTP.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include <curl/curl.h>

#include <wx/init.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <string>
#include <thread>
#include <vector>

using namespace qbench;

namespace
{
const int kClients = 64;

size_t Sink(char*, size_t n, size_t k, void*) { return n * k; }

struct tsSamples
{
    std::vector<float> aLatencies;
    size_t nErrors = 0;
    double dSeconds = 0;
    double Rate() const { return dSeconds > 0 ? aLatencies.size() / dSeconds : 0; }
    double At(double d)
    {
        std::sort(aLatencies.begin(), aLatencies.end());
        return aLatencies.empty() ? 0 : aLatencies[std::min(aLatencies.size() - 1, size_t(d * aLatencies.size()))];
    }
};

// kClients clients for dSeconds, client i asking aURIs[i]; adds to samples.
void Run(unsigned nPort, double dSeconds, const std::vector<std::string>& aURIs, tsSamples& samples)
{
    std::atomic<bool> bRun{true};
    std::vector<std::vector<float>> aLat(kClients);
    std::vector<size_t> aErr(kClients, 0);
    std::vector<std::thread> aThreads;
    for (int i = 0; i < kClients; ++i)
        aThreads.emplace_back([&, i] {
            CURL* c = curl_easy_init();
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Sink);
            curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
            curl_easy_setopt(c, CURLOPT_TCP_NODELAY, 1L);
            const std::string sURL = "http://127.0.0.1:" + std::to_string(nPort) + aURIs[size_t(i)];
            curl_easy_setopt(c, CURLOPT_URL, sURL.c_str());
            while (bRun)
            {
                const auto t0 = std::chrono::steady_clock::now();
                long nStatus = 0;
                if (curl_easy_perform(c) != CURLE_OK ||
                    (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &nStatus), nStatus != 200))
                    ++aErr[size_t(i)];
                aLat[size_t(i)].push_back(
                    float(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count()));
            }
            curl_easy_cleanup(c);
        });
    std::this_thread::sleep_for(std::chrono::duration<double>(dSeconds));
    bRun = false;
    for (auto& t : aThreads)
        t.join();
    for (int i = 0; i < kClients; ++i)
    {
        samples.aLatencies.insert(samples.aLatencies.end(), aLat[size_t(i)].begin(), aLat[size_t(i)].end());
        samples.nErrors += aErr[size_t(i)];
    }
    samples.dSeconds += dSeconds;
}
} // namespace

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tQuietLog();
    tPromptSetNoUserInteraction(true);
    g_sDataPath = ".";
    curl_global_init(CURL_GLOBAL_ALL);
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"Port", L"0");

    tcDocument doc;
    tsTermbaseOptions o;
    o.nEntries = 2000;
    BuildTermbase(doc, o);
    tcUserManager* pUsers = doc.GetUserManager();
    pUsers->AddUser(L"bench", L"bench", L"Bench", L"", nullptr);
    pUsers->SetEnabled(true);
    g_App.AppSetDoc(&doc);
    tServerAttachDocument(&doc);
    tServerManagerInit();
    tStartVantorServer(false);
    const unsigned nPort = tServerPort();

    std::vector<std::string> aPolls, aTrivial(kClients, "/favicon.ico");
    for (int i = 0; i < kClients; ++i)
    {
        const std::string sAuth = tGetBody(
            nPort, "/jsonrpc/Auth/" + tEscapeURIValue("{\"username\":\"bench\",\"password\":\"bench\"}"), 30L);
        const size_t nAt = sAuth.find("\"authsessionid\":\"");
        if (nAt == std::string::npos)
        {
            Out("log-on failed: %s\n", sAuth.c_str());
            return 1;
        }
        aPolls.push_back("/jsonrpc/io.PollForUpdates/" +
                         tEscapeURIValue("{\"authsessionid\":\"" + sAuth.substr(nAt + 17, 32) + "\"}"));
    }
    tsSamples polls, trivial;
    const tsStableMedian rounds = tStableMedian(
        [&] {
            const size_t nTrivial = trivial.aLatencies.size(), nPolls = polls.aLatencies.size();
            Run(nPort, 1, aTrivial, trivial);
            Run(nPort, 1, aPolls, polls);
            const size_t nTrivialRound = trivial.aLatencies.size() - nTrivial;
            return nTrivialRound ? double(polls.aLatencies.size() - nPolls) / double(nTrivialRound) : 0.0;
        },
        5, 7, 0.05);
    const double dRatio = trivial.Rate() > 0 ? polls.Rate() / trivial.Rate() : 0;
    Out("io.PollForUpdates, %d clients %8.0f req/s  p50 %5.2f ms  p99 %5.2f ms  (%zu errors)  vs trivial %8.0f req/s "
        "p50 %5.2f ms p99 %5.2f ms: %.3fx (rounds' ratio %.3f, %s)\n",
        kClients, polls.Rate(), polls.At(0.5), polls.At(0.99), polls.nErrors, trivial.Rate(), trivial.At(0.5),
        trivial.At(0.99), dRatio, rounds.dMedian, rounds.Said().c_str());
    tStopVantorServer();
    tServerDetachDocument(&doc);
    tServerManagerDone();
    curl_global_cleanup();
    return 0;
}
