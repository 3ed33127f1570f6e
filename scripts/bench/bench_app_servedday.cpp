// The real program serving a generated termbase (20,000 entries with terms,
// or as many as the second argument says) to a team's mixed load for ten
// minutes (or as many as the third argument says): 16 readers (look-ups,
// searches, entry lists, entry loads, and polls as a client program makes
// them), 2 writers editing a term of an entry of their own (each edit saved
// by the program), and one user a second logging on and off, with a wrong
// password every 5 s, waiting as long as a refusal says before the next
// attempt. All on keep-alive loopback connections.
// Prints the program's memory (resident, and what it allocated itself)
// after 1, 5 and 10 minutes against the first minute, and 15 s after the
// load stopped; the calls a second and their p99 in each stretch, and each
// failed call's reason, counted.
// Targets: memory at the end within 1.5x the first minute's, and no more
// after the load than at the end of it; no failed call.
// The folder of the run is removed at the end, also when a step fails.
//
// Usage: bench_app_servedday [cores for the program, default "0-3"] [entries, default 20000]
//                            [minutes, default 10]
// The clients run on the other cores (QUARN_BENCH_CLIENT_CORES names them).
// The benchmark runner passes "0-3 20000 2": two minutes, the memory at the
// end put against the first minute's.
#include "foundation/vkAppContext.h"
#include "foundation/vkPrompt.h"
#include "io/vkKelvoniFile.h"
#include "model/vkUser.h"
#include "vkBenchHTTP.h"
#include "vkBenchOut.h"
#include "vkBenchServer.h"
#include "vkBenchTermbase.h"

#include <curl/curl.h>

#include <wx/init.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <atomic>
#include <chrono>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace qbench;

namespace
{
const int kReaders = 16;
const int kWriters = 2;

struct tsRunFolder
{
    std::string sPath;
    pid_t nProgram = 0;
    ~tsRunFolder()
    {
        if (nProgram > 0)
            Stop(nProgram);
        if (!sPath.empty())
        {
            std::error_code error;
            std::filesystem::remove_all(sPath, error);
        }
    }
};

// One keep-alive connection.
class tcClient
{
public:
    explicit tcClient(unsigned nPort) : m_sBase("http://127.0.0.1:" + std::to_string(nPort)), m_p(curl_easy_init())
    {
        curl_easy_setopt(m_p, CURLOPT_WRITEFUNCTION, +[](char* p, size_t n, size_t k, void* pOut) {
            static_cast<std::string*>(pOut)->append(p, n * k);
            return n * k;
        });
        curl_easy_setopt(m_p, CURLOPT_WRITEDATA, &m_sBody);
        curl_easy_setopt(m_p, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(m_p, CURLOPT_TIMEOUT, 60L);
    }
    ~tcClient() { curl_easy_cleanup(m_p); }
    // The body, or empty after a failure or a status other than 200 (its
    // reason in Failure()).
    const std::string& Get(const std::string& sURI)
    {
        m_sBody.clear();
        m_sFailure.clear();
        const std::string sURL = m_sBase + sURI;
        curl_easy_setopt(m_p, CURLOPT_URL, sURL.c_str());
        long nStatus = 0;
        const CURLcode e = curl_easy_perform(m_p);
        if (e != CURLE_OK)
            m_sFailure = curl_easy_strerror(e);
        else if (curl_easy_getinfo(m_p, CURLINFO_RESPONSE_CODE, &nStatus), nStatus != 200)
            m_sFailure = "HTTP status " + std::to_string(nStatus) + ": " + Head(m_sBody);
        else if (m_sBody.empty())
            m_sFailure = "an empty reply";
        if (!m_sFailure.empty())
            m_sBody.clear();
        return m_sBody;
    }
    const std::string& Failure() const { return m_sFailure; }
    // The last reply's body, empty after a failure.
    const std::string& Body() const { return m_sBody; }
    // The start of a reply, on one line.
    static std::string Head(const std::string& s)
    {
        std::string h = s.substr(0, 100);
        std::replace(h.begin(), h.end(), '\n', ' ');
        return s.size() > h.size() ? h + "..." : h;
    }

private:
    std::string m_sBase;
    CURL* m_p;
    std::string m_sBody;
    std::string m_sFailure;
};

std::string RPC(const std::string& sMethod, const std::string& sParams)
{
    return "/jsonrpc/" + sMethod + "/" + tEscapeURIValue(sParams);
}

std::string LogOn(tcClient& c, const std::string& sUser, const std::string& sPassword)
{
    const std::string& s = c.Get(RPC("Auth", "{\"username\":\"" + sUser + "\",\"password\":\"" + sPassword + "\"}"));
    const size_t n = s.find("\"authsessionid\":\"");
    return n == std::string::npos ? std::string() : s.substr(n + 17, 32);
}

// The seconds a log-on reply says the next attempt must wait ("waitseconds").
int WaitSeconds(const std::string& s)
{
    const size_t n = s.find("\"waitseconds\":\"");
    return n == std::string::npos ? 0 : std::max(0, std::atoi(s.c_str() + n + 15));
}

long StatusKiB(pid_t nPid, const std::string& sField)
{
    std::ifstream in("/proc/" + std::to_string(nPid) + "/status");
    for (std::string s; std::getline(in, s);)
        if (s.rfind(sField, 0) == 0)
            return std::atol(s.c_str() + sField.size());
    return 0;
}

struct tsStretch
{
    std::mutex mutex;
    std::vector<float> aMs;
    std::atomic<long> nFailed{0};
    // Each failed call's reason (the method and what came back), counted.
    std::map<std::string, long> mapFailures;
};

// The reasons of failed calls, the most frequent first, a few of them.
void SayFailures(const std::map<std::string, long>& map, const char* sIndent)
{
    std::vector<std::pair<long, std::string>> a;
    for (const auto& f : map)
        a.emplace_back(f.second, f.first);
    std::sort(a.begin(), a.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    for (size_t i = 0; i < a.size() && i < 8; ++i)
        Out("%s%ld x %s\n", sIndent, a[i].first, a[i].second.c_str());
    if (a.size() > 8)
        Out("%s... and %zu other reasons\n", sIndent, a.size() - 8);
}
}

int main(int argc, char** argv)
{
    const std::string sCores = argc > 1 ? argv[1] : "0-3";
    const int nEntries = argc > 2 ? std::max(1000, std::atoi(argv[2])) : 20000;
    const int nMinutes = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
    const char* sClientEnv = std::getenv("QUARN_BENCH_CLIENT_CORES");
    char sSelf[4096];
    const ssize_t nSelf = readlink("/proc/self/exe", sSelf, sizeof(sSelf) - 1);
    const std::string sSelfPath = nSelf > 0 ? std::string(sSelf, static_cast<size_t>(nSelf)) : std::string(argv[0]);
    const std::string sBinDir = sSelfPath.substr(0, sSelfPath.rfind('/'));
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tQuietLog();
    tPromptSetNoUserInteraction(true);
    curl_global_init(CURL_GLOBAL_ALL);

    char sTemp[] = "/tmp/bench-servedday-XXXXXX";
    if (!mkdtemp(sTemp))
    {
        Out("no folder for the run could be made in /tmp\n");
        return 1;
    }
    tsRunFolder folder;
    folder.sPath = sTemp;
    // A Ctrl-C or a SIGTERM removes the folder (some 15 MB) and stops the
    // program (Spawn registers it) with the benchmark.
    tRemoveOnStop(sTemp);
    const std::string sHome = sTemp;
    const std::string sDoc = sHome + "/served.wqdict";
    std::vector<unsigned> aIDs;
    std::vector<std::pair<unsigned, unsigned>> aWritten; // entry and its term node
    std::vector<std::string> aWords;
    {
        tcDocument doc;
        tsTermbaseOptions o;
        o.bTerms = true;
        o.nEntries = nEntries;
        BuildTermbase(doc, o);
        tcUserManager* pUsers = doc.GetUserManager();
        pUsers->AddUser(L"reader", L"reader", L"Reader", L"", nullptr);
        pUsers->AddUser(L"writer", L"writer", L"Writer", L"", nullptr);
        pUsers->AddUser(L"visitor", L"visitor", L"Visitor", L"", nullptr);
        pUsers->SetEnabled(true);
        tcNode* pSection = doc.GetSection(0);
        for (unsigned i = 0; i < pSection->GetNumChildren(); ++i)
        {
            tcNode* pEntry = pSection->GetChild(int(i));
            aIDs.push_back(pEntry->GetID());
            if (i < 200 && pEntry->GetNumChildren() > 0)
                aWords.push_back(wxString(pEntry->GetChild(0)->GetAttributeSByID(ATTR_TERM_TERM)
                                              ? pEntry->GetChild(0)->GetAttributeSByID(ATTR_TERM_TERM)
                                              : L"a")
                                     .utf8_string());
            if (i % 997 == 0 && pEntry->GetNumChildren() > 0 && aWritten.size() < kWriters)
                aWritten.emplace_back(pEntry->GetID(), pEntry->GetChild(0)->GetID());
        }
        if (!SaveAndFreeTermbase(doc, wxString::FromUTF8(sDoc).ToStdWstring()))
        {
            Out("the termbase could not be saved\n");
            return 1;
        }
    }
    if (aWritten.size() < kWriters || aWords.empty())
    {
        Out("the termbase has too few entries with terms\n");
        return 1;
    }

    const unsigned nPort = FreePort();
    folder.nProgram = Spawn(sCores,
                            {"xvfb-run", "-a", sBinDir + "/wqTerm", "--nouserinteraction", "--serversetting",
                             "port=" + std::to_string(nPort), "--serverstart", sDoc},
                            sHome, sHome + "/program.out");
    if (!WaitFor(nPort, "/jsonrpc/ServerStatus/", "\"databases\":\"1\"", 180))
    {
        Out("the program did not serve within 180 s\n");
        return 1;
    }
    const pid_t nProgram = ProgramPid(folder.nProgram);
    if (nProgram <= 0)
    {
        Out("the program's process was not found\n");
        return 1;
    }
    ClientCores(sCores, sClientEnv ? sClientEnv : "");
    Out("the program (process %d) holds %ld KiB resident before the load\n", int(nProgram),
        StatusKiB(nProgram, "VmRSS:"));

    std::atomic<bool> bStop{false};
    tsStretch* pStretch = new tsStretch;
    std::atomic<tsStretch*> stretch{pStretch};
    // sFailure: empty for a call that succeeded, else its reason.
    auto Note = [&](float fMs, const std::string& sFailure) {
        tsStretch* p = stretch.load();
        if (!sFailure.empty())
            ++p->nFailed;
        std::lock_guard<std::mutex> lock(p->mutex);
        p->aMs.push_back(fMs);
        if (!sFailure.empty())
            ++p->mapFailures[sFailure];
    };
    // The method's name out of the address ("/jsonrpc/NAME/...").
    auto Method = [](const std::string& sURI) {
        const size_t n = sURI.find('/', 9);
        return sURI.substr(9, n == std::string::npos ? std::string::npos : n - 9);
    };
    auto Timed = [&](tcClient& c, const std::string& sURI, const char* sMustHave) {
        const auto t0 = std::chrono::steady_clock::now();
        const std::string& s = c.Get(sURI);
        std::string sFailure;
        if (s.empty())
            sFailure = Method(sURI) + ": " + c.Failure();
        else if (sMustHave && s.find(sMustHave) == std::string::npos)
            sFailure = Method(sURI) + ": a reply without " + sMustHave + ": " + tcClient::Head(s);
        Note(std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count(), sFailure);
    };
    std::vector<std::thread> aThreads;
    for (int k = 0; k < kReaders; ++k)
        aThreads.emplace_back([&, k] {
            tcClient c(nPort);
            const std::string sID = LogOn(c, "reader", "reader");
            const std::string sSession = "\"authsessionid\":\"" + sID + "\"";
            std::mt19937 rng(static_cast<unsigned>(k * 7919 + 1));
            while (!bStop)
            {
                const unsigned nID = aIDs[rng() % aIDs.size()];
                switch (rng() % 6)
                {
                case 0:
                    Timed(c, RPC("searchbyid", "{" + sSession + ",\"id\":\"" + std::to_string(nID) + "\"}"), nullptr);
                    break;
                case 1:
                    Timed(c, RPC("Search", "{" + sSession + ",\"SearchQuery\":\"" + aWords[rng() % aWords.size()] + "\"}"),
                          nullptr);
                    break;
                case 2:
                    Timed(c, RPC("io.LoadEntry", "{" + sSession + ",\"entryid\":\"" + std::to_string(nID) + "\"}"),
                          "\"entry\"");
                    break;
                case 3:
                    Timed(c, RPC("io.PollForUpdates", "{" + sSession + "}"), nullptr);
                    break;
                case 4:
                    if (rng() % 50 == 0)
                        Timed(c, RPC("EntryList", "{" + sSession + "}"), "numentries");
                    break;
                default:
                    Timed(c, RPC("ServerStatus", "{}"), "databases");
                    break;
                }
            }
        });
    for (int k = 0; k < kWriters; ++k)
        aThreads.emplace_back([&, k] {
            tcClient c(nPort);
            const std::string sID = LogOn(c, "writer", "writer");
            const std::string sSession = "\"authsessionid\":\"" + sID + "\"";
            for (int n = 0; !bStop; ++n)
            {
                // The same few texts in turn: the document does not grow.
                const std::string sValue = "edited" + std::to_string(n % 8);
                Timed(c,
                      RPC("EditEntry", "{" + sSession + ",\"entryid\":\"" + std::to_string(aWritten[k].first) +
                                           "\",\"fieldlist\":[{\"idNode\":\"" + std::to_string(aWritten[k].second) +
                                           "\",\"AttrName\":\"Term\",\"AttrValue\":\"" + sValue + "\"}]}"),
                      "\"y\"");
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
        });
    aThreads.emplace_back([&] {
        tcClient c(nPort);
        for (int n = 0; !bStop; ++n)
        {
            // A refused log-on says how long the next attempt must wait; the
            // visitor waits that long, as the program's own client does: an
            // attempt within the wait is answered "wait", unchecked.
            int nWait = 0;
            if (n % 5 == 4)
            {
                Timed(c, RPC("Auth", "{\"username\":\"visitor\",\"password\":\"wrong\"}"), "fail");
                nWait = WaitSeconds(c.Body());
            }
            else
            {
                const std::string sID = LogOn(c, "visitor", "visitor");
                nWait = WaitSeconds(c.Body());
                Note(0, !sID.empty()         ? std::string()
                        : c.Failure().empty() ? "Auth: a reply without a session: " + tcClient::Head(c.Body())
                                              : "Auth: " + c.Failure());
                if (!sID.empty())
                    c.Get(RPC("io.EndSession", "{\"authsessionid\":\"" + sID + "\"}"));
            }
            const auto tNext = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(1, nWait));
            while (!bStop && std::chrono::steady_clock::now() < tNext)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    Out("servedday: %d entries, %d readers, %d writers, log-ons each second, %d minutes\n", nEntries, kReaders,
        kWriters, nMinutes);
    const auto tStart = std::chrono::steady_clock::now();
    std::vector<int> aMarks = {1, 5, 10};
    aMarks.erase(std::remove_if(aMarks.begin(), aMarks.end(), [&](int m) { return m > nMinutes; }), aMarks.end());
    if (aMarks.empty() || aMarks.back() != nMinutes)
        aMarks.push_back(nMinutes);
    long nFirstAnon = 0, nFirstRSS = 0, nLastAnon = 0, nLastRSS = 0, nFailed = 0;
    std::map<std::string, long> mapFailures;
    int nFrom = 0;
    std::vector<tsStretch*> aOld;
    for (int nMark : aMarks)
    {
        std::this_thread::sleep_until(tStart + std::chrono::minutes(nMark));
        tsStretch* pDone = stretch.exchange(new tsStretch);
        aOld.push_back(pDone);
        std::vector<float> aMs;
        std::map<std::string, long> mapStretch;
        {
            std::lock_guard<std::mutex> lock(pDone->mutex);
            aMs = pDone->aMs;
            mapStretch = pDone->mapFailures;
        }
        for (const auto& f : mapStretch)
            mapFailures[f.first] += f.second;
        std::sort(aMs.begin(), aMs.end());
        const float fP99 = aMs.empty() ? 0.f : aMs[static_cast<size_t>(0.99 * double(aMs.size() - 1))];
        nFailed += pDone->nFailed;
        nLastAnon = StatusKiB(nProgram, "RssAnon:");
        nLastRSS = StatusKiB(nProgram, "VmRSS:");
        if (!nFirstAnon)
        {
            nFirstAnon = nLastAnon;
            nFirstRSS = nLastRSS;
        }
        Out("minute %2d: resident %7.1f MiB (%.2fx), own %7.1f MiB (%.2fx); %8.0f calls/s, p99 %.2f ms, %ld failed\n",
            nMark, nLastRSS / 1024.0, double(nLastRSS) / double(std::max(1L, nFirstRSS)), nLastAnon / 1024.0,
            double(nLastAnon) / double(std::max(1L, nFirstAnon)), double(aMs.size()) / ((nMark - nFrom) * 60.0),
            double(fP99), pDone->nFailed.load());
        SayFailures(mapStretch, "           failed: ");
        nFrom = nMark;
    }
    bStop = true;
    for (auto& t : aThreads)
        t.join();
    std::this_thread::sleep_for(std::chrono::seconds(15));
    const long nRestAnon = StatusKiB(nProgram, "RssAnon:"), nRestRSS = StatusKiB(nProgram, "VmRSS:");
    Out("15 s after the load: resident %7.1f MiB (%.2fx), own %7.1f MiB (%.2fx)\n", nRestRSS / 1024.0,
        double(nRestRSS) / double(std::max(1L, nFirstRSS)), nRestAnon / 1024.0,
        double(nRestAnon) / double(std::max(1L, nFirstAnon)));
    for (tsStretch* p : aOld)
        delete p;
    delete stretch.load();
    const bool bGrowth = double(nLastRSS) <= 1.5 * double(nFirstRSS);
    const bool bFalls = nRestAnon <= nLastAnon;
    Out("target: resident at the end <= 1.5x the first minute's: %s; no more held after the load: %s; "
        "no failed call: %s\n",
        bGrowth ? "met" : "MISSED", bFalls ? "met" : "MISSED", nFailed == 0 ? "met" : "MISSED");
    if (nFailed)
    {
        Out("the %ld failed calls, by reason:\n", nFailed);
        SayFailures(mapFailures, "  ");
    }
    return bGrowth && bFalls && nFailed == 0 ? 0 : 1;
}
