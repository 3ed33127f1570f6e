// "Search" as a user meets it: the real program serves the generated
// 100,000-entry two-section termbase (with terms) and every query is one
// nobody asked before, so no reply comes from what the server keeps of
// earlier replies. Measured at 1 client (one query after the other) and at
// 64 keep-alive clients: p50, p99 and replies per second. The baseline,
// measured in the same run on the same cores, is `grep -ci` of the same
// words over the document's own XML export (wqdictinfo --xml). The first
// search right after the open (while the server may still be making its
// copy of the entries' texts) is timed apart. The grep words go on past 15
// (up to 45) until their median holds still; the one client asks in rounds
// of 50 queries, four or more (up to eight, within 30 s), until the median
// of the rounds' medians holds still. Each program is measured in three to
// seven rounds, each in a fresh process, until the median of its tails
// (p99 / mean at 64 clients) holds still; the verdict is on the medians.
// Target: one client at most 3x grep. Given another build of the program
// (one of the main line, with the libquarn.so it was built with beside it),
// it is measured in the same rounds, each round of it right after this
// program's, its figures printed against this program's (medians of the
// rounds' ratios), and the matches each found compared query by query.
//
// Usage: bench_app_searchuncached [cores for the server, default "0-3"]
//                                 [another build of wqTerm to compare]
// The clients run on the other cores, or on those QUARN_BENCH_CLIENT_CORES
// names.
#include "foundation/vkPrompt.h"
#include "io/vkKelvoniFile.h"
#include "model/vkFoldedTexts.h"
#include "vkBenchHTTP.h"
#include "vkBenchServer.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include <curl/curl.h>

#include <wx/init.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace qbench;

namespace
{
size_t Sink(char*, size_t n, size_t k, void*) { return n * k; }

size_t Append(char* p, size_t n, size_t k, void* pOut)
{
    static_cast<std::string*>(pOut)->append(p, n * k);
    return n * k;
}

// The "num_matches" of a Search reply; -1 when it has none.
long NumMatches(const std::string& sBody)
{
    const std::string sKey = "\"num_matches\":\"";
    const size_t n = sBody.find(sKey);
    return n == std::string::npos ? -1 : std::atol(sBody.c_str() + n + sKey.size());
}

// Runs a command to its end with its output to /dev/null; its exit status.
int RunQuiet(const std::vector<std::string>& aArgs)
{
    std::vector<char*> argv;
    std::vector<std::string> a = aArgs;
    for (std::string& s : a)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return -1;
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

std::string SearchURI(const std::string& sWord)
{
    return "/jsonrpc/Search/" + tEscapeURIValue("{\"SearchQuery\":\"" + sWord + "\"}");
}

// The machine's load over the last minute, which the figures were taken beside.
double LoadNow()
{
    double d = 0;
    if (FILE* p = std::fopen("/proc/loadavg", "r"))
    {
        if (std::fscanf(p, "%lf", &d) != 1)
            d = 0;
        std::fclose(p);
    }
    return d;
}

double Quantile(std::vector<double> a, double q)
{
    if (a.empty())
        return 0;
    std::sort(a.begin(), a.end());
    return a[std::min(a.size() - 1, size_t(q * double(a.size())))];
}

struct tsLoad
{
    std::vector<double> aMs;
    size_t nErrors = 0;
    double dSeconds = 0;
};

// nClients keep-alive clients for dSeconds, or until the words run out;
// each request takes the next word of the list, so no word is asked twice.
tsLoad Load(unsigned nPort, int nClients, double dSeconds, const std::vector<std::string>& aWords,
            std::atomic<size_t>& nNext)
{
    std::atomic<bool> bRun{true};
    std::vector<std::vector<double>> aLat(static_cast<size_t>(nClients));
    std::vector<size_t> aErr(static_cast<size_t>(nClients), 0);
    std::vector<std::thread> aThreads;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < nClients; ++i)
        aThreads.emplace_back([&, i] {
            CURL* c = curl_easy_init();
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Sink);
            curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
            curl_easy_setopt(c, CURLOPT_TCP_NODELAY, 1L);
            curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
            // Without it each call sets and resets the process's SIGPIPE
            // action, a lock that all 64 clients took in turn: the clients,
            // not the server, set the rate.
            curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
            while (bRun)
            {
                const size_t n = nNext++;
                if (n >= aWords.size())
                    break;
                const std::string sURL = "http://127.0.0.1:" + std::to_string(nPort) + SearchURI(aWords[n]);
                curl_easy_setopt(c, CURLOPT_URL, sURL.c_str());
                const auto t = std::chrono::steady_clock::now();
                long nStatus = 0;
                const CURLcode rc = curl_easy_perform(c);
                curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &nStatus);
                if (rc != CURLE_OK || nStatus != 200)
                    ++aErr[size_t(i)];
                aLat[size_t(i)].push_back(tMs(t));
            }
            curl_easy_cleanup(c);
        });
    // The rate is of the time the words lasted: a fixed time would count
    // the idle end after they ran out.
    while (tMs(t0) < dSeconds * 1000 && nNext.load() < aWords.size())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bRun = false;
    for (auto& t : aThreads)
        t.join();
    tsLoad r;
    r.dSeconds = tMs(t0) / 1000.0;
    for (int i = 0; i < nClients; ++i)
    {
        r.aMs.insert(r.aMs.end(), aLat[size_t(i)].begin(), aLat[size_t(i)].end());
        r.nErrors += aErr[size_t(i)];
    }
    return r;
}

struct tsFigures
{
    bool bServed = false;
    double dOneP50 = 0, dOneP99 = 0, dRate = 0, dLoadP50 = 0, dLoadP99 = 0, dLoadMean = 0, dFirstMs = 0;
    double Tail() const { return dLoadMean > 0 ? dLoadP99 / dLoadMean : 0; }
    size_t nOne = 0, nLoad = 0, nErrors = 0;
    // The matches of each one-client query, in order.
    std::vector<long> aMatches;
    // How the one client's rounds settled.
    std::string sOneRounds;
};

// Serves the document with sProgram and asks it: the first search (which
// makes the copy of the texts), one client (the grep words first, so that
// both run the same queries; 200 to 400 queries, within 30 s) and 64
// clients for 5 s or until the words run out.
tsFigures Measure(const std::string& sProgram, const std::string& sCores, const std::string& sHome,
                  const std::string& sDoc, const std::vector<std::string>& aWords, size_t nGrepWords)
{
    tsFigures f;
    const unsigned nPort = FreePort();
    const auto tStart = std::chrono::steady_clock::now();
    const pid_t program = Spawn(sCores,
                                {"xvfb-run", "-a", sProgram, "--nouserinteraction", "--serversetting",
                                 "port=" + std::to_string(nPort), "--serverstart", sDoc},
                                sHome, sHome + "/program.out");
    if (!WaitFor(nPort, "/jsonrpc/ServerStatus/", "\"databases\":\"1\"", 180))
    {
        Out("%s did not serve within 180 s\n", sProgram.c_str());
        Stop(program);
        return f;
    }
    f.bServed = true;
    Out("%s served in %.1f s\n", sProgram.c_str(), tMs(tStart) / 1000.0);
    size_t nWord = nGrepWords;
    {
        const auto t = std::chrono::steady_clock::now();
        const std::string sBody = tGetBody(nPort, SearchURI(aWords[nWord++]), 60L);
        f.dFirstMs = tMs(t);
        Out("  first search (the copy of the texts is made at the open): %.1f ms%s\n", f.dFirstMs,
            sBody.find("num_matches") != std::string::npos ? "" : " (no reply)");
    }
    std::vector<double> aOne;
    {
        CURL* c = curl_easy_init();
        std::string sBody;
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Append);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &sBody);
        curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(c, CURLOPT_TCP_NODELAY, 1L);
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<double> aRounds;
        tsStableMedian settled;
        for (size_t i = 0; i < 400 && tMs(t0) < 30000 && !(i >= 200 && settled.bStable);)
        {
            std::vector<double> aRound;
            for (size_t k = 0; k < 50 && tMs(t0) < 30000; ++k, ++i)
            {
                const std::string& sWord = i < nGrepWords ? aWords[i] : aWords[nWord++];
                const std::string sURL = "http://127.0.0.1:" + std::to_string(nPort) + SearchURI(sWord);
                curl_easy_setopt(c, CURLOPT_URL, sURL.c_str());
                sBody.clear();
                const auto t = std::chrono::steady_clock::now();
                curl_easy_perform(c);
                aRound.push_back(tMs(t));
                f.aMatches.push_back(NumMatches(sBody));
            }
            aOne.insert(aOne.end(), aRound.begin(), aRound.end());
            aRounds.push_back(tMedianOf(aRound));
            settled = tSettledOf(aRounds);
        }
        tCountSettled(settled.bStable);
        f.sOneRounds = settled.Said();
        curl_easy_cleanup(c);
    }
    f.nOne = aOne.size();
    f.dOneP50 = Quantile(aOne, 0.5);
    f.dOneP99 = Quantile(aOne, 0.99);
    std::atomic<size_t> nNext{nWord};
    const tsLoad r = Load(nPort, 64, 5.0, aWords, nNext);
    f.nLoad = r.aMs.size();
    f.nErrors = r.nErrors;
    f.dRate = double(r.aMs.size()) / r.dSeconds;
    f.dLoadP50 = Quantile(r.aMs, 0.5);
    f.dLoadP99 = Quantile(r.aMs, 0.99);
    double dSum = 0;
    for (double d : r.aMs)
        dSum += d;
    f.dLoadMean = r.aMs.empty() ? 0 : dSum / double(r.aMs.size());
    if (nNext.load() >= aWords.size())
        Out("  (the words ran out after %.1f s: the rate is of that time)\n", r.dSeconds);
    Stop(program);
    return f;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string sCores = argc > 1 ? argv[1] : "0-3";
    char sSelf[4096];
    const ssize_t nSelf = readlink("/proc/self/exe", sSelf, sizeof(sSelf) - 1);
    const std::string sSelfPath = nSelf > 0 ? std::string(sSelf, static_cast<size_t>(nSelf)) : std::string(argv[0]);
    const std::string sBinDir = sSelfPath.substr(0, sSelfPath.rfind('/'));
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tQuietLog();
    tPromptSetNoUserInteraction(true);
    curl_global_init(CURL_GLOBAL_ALL);

    char sTemp[] = "/tmp/bench-searchuncached-XXXXXX";
    if (!mkdtemp(sTemp))
    {
        Out("no temporary folder\n");
        return 1;
    }
    tRemoveOnStop(sTemp);
    const std::string sHome = sTemp;
    struct tsCleanUp
    {
        std::string sDir;
        ~tsCleanUp()
        {
            std::error_code ec;
            std::filesystem::remove_all(sDir, ec);
        }
    } cleanUp{sHome};
    const std::string sDoc = sHome + "/served.wqdict";
    const std::string sXML = sHome + "/served.xml";

    // The words: headwords of the document, each asked once.
    std::vector<std::string> aWords;
    {
        tcDocument doc;
        tsTermbaseOptions o;
        o.bTerms = true;
        BuildTermbase(doc, o);
        std::set<std::string> seen;
        for (int s = 0; s < doc.GetNumSections(); ++s)
            for (unsigned i = 0; i < doc.GetSection(s)->GetNumChildren(); ++i)
            {
                const std::wstring w = static_cast<tcEntry*>(doc.GetSection(s)->GetChild(int(i)))->GetLemmaSign();
                if (w.size() >= 7 && seen.insert(std::string(w.begin(), w.end())).second)
                    aWords.push_back(std::string(w.begin(), w.end()));
            }
        std::shuffle(aWords.begin(), aWords.end(), std::mt19937(99));
        // What the server's copy of the texts costs in memory.
        tcFoldedTexts texts;
        const auto t = std::chrono::steady_clock::now();
        for (int s = 0; s < doc.GetNumSections(); ++s)
            for (unsigned i = 0; i < doc.GetSection(s)->GetNumChildren(); ++i)
                texts.Add(doc.GetSection(s)->GetChild(int(i)));
        Out("copy of the entries' texts: %.1f MB, made in %.0f ms in this process\n", texts.GetBytes() / 1e6, tMs(t));
        const auto tIndex = std::chrono::steady_clock::now();
        texts.Index();
        Out("its index of three-byte sequences: %.1f MB, made in %.0f ms\n", texts.GetIndexBytes() / 1e6,
            tMs(tIndex));
        // The candidate step alone, as each search takes it, on one thread.
        size_t nCandidates = 0;
        std::vector<size_t> aCandidates;
        const auto tCandidates = std::chrono::steady_clock::now();
        const size_t nAsked = std::min<size_t>(aWords.size(), 20000);
        for (size_t i = 0; i < nAsked; ++i)
        {
            const std::wstring sWord(aWords[i].begin(), aWords[i].end());
            aCandidates.clear();
            texts.Candidates(sWord.c_str(), aCandidates);
            nCandidates += aCandidates.size();
        }
        Out("its candidates for %zu words: %.2f us a word on one thread (%zu candidates)\n", nAsked,
            nAsked ? tMs(tCandidates) * 1000 / double(nAsked) : 0, nCandidates);
        if (!SaveAndFreeTermbase(doc, wxString::FromUTF8(sDoc).ToStdWstring()))
        {
            Out("the termbase could not be saved\n");
            return 1;
        }
    }
    if (RunQuiet({sBinDir + "/wqdictinfo", sDoc, "--xml", sXML}) != 0)
    {
        Out("wqdictinfo --xml failed\n");
        return 1;
    }
    struct stat st{};
    stat(sXML.c_str(), &st);

    // The baseline: grep -ci of each word, on one of the server's cores.
    const std::string sOneCore = sCores.substr(0, sCores.find('-'));
    const size_t kGrepWords = 15;
    RunQuiet({"grep", "-ci", aWords[0], sXML}); // the file into the page cache
    size_t nGrepped = 0;
    const tsStableMedian grep = tStableMedianMs(
        [&] { RunQuiet({"taskset", "-c", sOneCore, "grep", "-ci", aWords[nGrepped++], sXML}); }, kGrepWords,
        3 * kGrepWords);
    const double dGrep = grep.dMedian;

    const char* sClientEnv = std::getenv("QUARN_BENCH_CLIENT_CORES");
    ClientCores(sCores, sClientEnv ? sClientEnv : "");
    Out("grep -ci over the XML export: median %.2f ms (%zu words, %s)\n", dGrep, nGrepped, grep.Said().c_str());
    // Rounds of this program and, given, the other build one after the
    // other, so that both meet the same load; each round a fresh process
    // (empty kept replies, the copy made at its open). At least three
    // rounds, up to seven, until this program's median tail holds still.
    const std::string sOther = argc > 2 ? argv[2] : "";
    std::vector<tsFigures> aMine, aOther;
    std::vector<double> aTails, aLoads;
    tsStableMedian tails;
    for (int nRound = 0; nRound < 7 && !(nRound >= 3 && tails.bStable); ++nRound)
    {
        aLoads.push_back(LoadNow());
        Out("round %d, load %.1f\n", nRound + 1, aLoads.back());
        aMine.push_back(Measure(sBinDir + "/wqTerm", sCores, sHome, sDoc, aWords, kGrepWords));
        if (!aMine.back().bServed)
            return 1;
        const tsFigures& m = aMine.back();
        Out("  64 clients %.1f replies/s p50 %.2f ms mean %.2f ms p99 %.2f ms, tail %.2f (%zu replies, %zu errors)\n",
            m.dRate, m.dLoadP50, m.dLoadMean, m.dLoadP99, m.Tail(), m.nLoad, m.nErrors);
        if (!sOther.empty())
        {
            aOther.push_back(Measure(sOther, sCores, sHome, sDoc, aWords, kGrepWords));
            if (!aOther.back().bServed)
                return 1;
            const tsFigures& o = aOther.back();
            Out("  64 clients %.1f replies/s p50 %.2f ms mean %.2f ms p99 %.2f ms, tail %.2f (%zu replies, %zu "
                "errors)\n",
                o.dRate, o.dLoadP50, o.dLoadMean, o.dLoadP99, o.Tail(), o.nLoad, o.nErrors);
        }
        aTails.push_back(m.Tail());
        tails = tSettledOf(aTails, 0.05);
    }
    tCountSettled(tails.bStable);
    auto MedianOf = [](const std::vector<tsFigures>& a, double (*fGet)(const tsFigures&)) {
        std::vector<double> v;
        for (const tsFigures& f : a)
            v.push_back(fGet(f));
        return tMedianOf(v);
    };
    auto OneP50 = [](const tsFigures& f) { return f.dOneP50; };
    auto Rate = [](const tsFigures& f) { return f.dRate; };
    auto Tail = [](const tsFigures& f) { return f.Tail(); };
    auto First = [](const tsFigures& f) { return f.dFirstMs; };
    size_t nErrors = 0;
    for (const tsFigures& f : aMine)
        nErrors += f.nErrors;
    const double dOne = MedianOf(aMine, OneP50), dRate = MedianOf(aMine, Rate), dTail = MedianOf(aMine, Tail);
    Out("%zu rounds, load %.1f-%.1f:\n", aMine.size(), *std::min_element(aLoads.begin(), aLoads.end()),
        *std::max_element(aLoads.begin(), aLoads.end()));
    Out("  1 client  Search, never repeated: p50 %.2f ms (median of the rounds; the first round's %s): %.2fx grep "
        "(target <= 3x): %s\n",
        dOne, aMine.front().sOneRounds.c_str(), dGrep > 0 ? dOne / dGrep : 0,
        qbench::Verdict(dGrep > 0 && dOne / dGrep <= 3));
    Out("  first search after the open: median %.1f ms\n", MedianOf(aMine, First));
    // The tail: how much longer the slowest hundredth of the replies waits
    // than the average one.
    Out(" 64 clients Search, never repeated: %.1f replies/s, tail (p99 / mean) %.2f (medians of the rounds, tails' %s; "
        "%zu errors); target >= 50,000/s on 4 cores with a tail <= 2: %s\n",
        dRate, dTail, tails.Said().c_str(), nErrors,
        qbench::Verdict(dRate >= 50000 && dTail <= 2 && nErrors == 0, tails.bStable));
    if (!aOther.empty())
    {
        Out("%s, in the same rounds:\n", sOther.c_str());
        // Both answer every query the other answered alike.
        size_t nSame = 0, nFound = 0, nBoth = 0;
        std::vector<double> aRateRatio, aTailRatio;
        for (size_t r = 0; r < aMine.size() && r < aOther.size(); ++r)
        {
            const tsFigures& m = aMine[r];
            const tsFigures& o = aOther[r];
            const size_t n = std::min(m.aMatches.size(), o.aMatches.size());
            for (size_t i = 0; i < n; ++i)
            {
                nSame += m.aMatches[i] == o.aMatches[i] ? 1 : 0;
                nFound += m.aMatches[i] > 0 ? size_t(m.aMatches[i]) : 0;
            }
            nBoth += n;
            if (o.dRate > 0)
                aRateRatio.push_back(m.dRate / o.dRate);
            if (o.Tail() > 0)
                aTailRatio.push_back(m.Tail() / o.Tail());
        }
        Out("  the same number of matches for %zu of the %zu queries both asked (%zu matches in all)%s\n", nSame,
            nBoth, nFound, nSame == nBoth ? "" : " -- THE REPLIES DIFFER");
        const double dOtherOne = MedianOf(aOther, OneP50);
        Out("  1 client  p50 %.2f ms: %.2fx grep; this program %.2fx its time\n", dOtherOne,
            dGrep > 0 ? dOtherOne / dGrep : 0, dOtherOne > 0 ? dOne / dOtherOne : 0);
        Out("  first search after the open: median %.1f ms\n", MedianOf(aOther, First));
        Out(" 64 clients %.1f replies/s, tail %.2f (medians of the rounds); this program %.2fx the rate and %.2fx the "
            "tail (medians of the rounds' ratios)\n",
            MedianOf(aOther, Rate), MedianOf(aOther, Tail), tMedianOf(aRateRatio), tMedianOf(aTailRatio));
    }
    return 0;
}
