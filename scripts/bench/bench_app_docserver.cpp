// The document server on the shared 100,000-entry termbase, each figure
// against a baseline measured in the same run:
// 1. 64 keep-alive clients calling "searchbyid", "EntryList" and the two
//    mixed for 5 s each: requests/s, p50 and p99 latency against a trivial
//    handler on the same listener ("/favicon.ico" without an icon: an
//    empty reply) driven by the same clients, the two taking turns a
//    second at a time so that both meet the same load of the machine
//    (targets: searchbyid >= 0.8x, EntryList >= 0.5x, p99 < 20 ms); the
//    document does not change meanwhile, so "EntryList" is answered from
//    the kept reply; "1d" times one call after a change, which renews it;
// 1s. a search never asked before right after a server edit of one entry,
//    against one while nothing changed (target <= 1.5x);
// 2. one "EntryLists" call (target < 1 s), against building the same
//    lists without HTTP or JSON;
// 3. "Search" with 200 hits among 50,000 entries: the first call, computed,
//    against the same text search without rendering (target <= 2x: the
//    reply adds the rendering of the hits, at most the search again); beside
//    it the kept reply of the later calls against its best: the same bytes
//    sent by a bare one-thread loopback server (rounds, each the median of
//    11 calls of each taking turns, until their median holds still);
// 4. the real program (wqTerm beside this benchmark, on a display of its
//    own) serving the same termbase from its file, measured as in 1;
// 5. the real program serving a small termbase (two sections of 30 entries
//    each), measured as in 1, with the same targets.
#include "foundation/vkPaths.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkAppContext.h"
#include "model/vkSearch.h"
#include "model/vkUser.h"
#include "settings/vkOptions.h"
#include "net/vkServerPoco.h"
#include "server/vkDocumentServer.h"
#include "vkBenchHTTP.h"
#include "vkBenchOut.h"
#include "vkBenchReplyServer.h"
#include "vkBenchStop.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include <curl/curl.h>

#include <wx/init.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace qbench;

namespace
{
size_t Sink(char*, size_t n, size_t k, void* p)
{
    *static_cast<size_t*>(p) += n * k;
    return n * k;
}

struct tsLoad
{
    double dRate = 0;
    double dP50 = 0;
    double dP99 = 0;
    size_t nErrors = 0;
    double dBytesPerReply = 0;
};

// What the clients of one or more runs saw: every latency, in ms.
struct tsSamples
{
    std::vector<float> aLatencies;
    size_t nErrors = 0;
    size_t nBytes = 0;
    double dSeconds = 0;

    tsLoad Summary()
    {
        std::sort(aLatencies.begin(), aLatencies.end());
        const size_t n = aLatencies.size();
        tsLoad r;
        r.nErrors = nErrors;
        r.dRate = dSeconds > 0 ? n / dSeconds : 0;
        r.dP50 = n == 0 ? 0 : aLatencies[std::min(n - 1, size_t(0.50 * n))];
        r.dP99 = n == 0 ? 0 : aLatencies[std::min(n - 1, size_t(0.99 * n))];
        r.dBytesPerReply = n == 0 ? 0 : double(nBytes) / n;
        return r;
    }
};

// 64 clients, each with its own keep-alive connection, for dSeconds; each
// request's URI from fURI(client, n). Adds to samples.
template <class F> void Run(unsigned nPort, double dSeconds, F fURI, tsSamples& samples)
{
    const int nClients = 64;
    std::atomic<bool> bRun{true};
    std::vector<std::vector<float>> aLat(nClients);
    std::vector<size_t> aErr(nClients, 0), aBytes(nClients, 0);
    std::vector<std::thread> aThreads;
    for (int i = 0; i < nClients; ++i)
        aThreads.emplace_back([&, i] {
            CURL* c = curl_easy_init();
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Sink);
            curl_easy_setopt(c, CURLOPT_WRITEDATA, &aBytes[i]);
            curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
            curl_easy_setopt(c, CURLOPT_TCP_NODELAY, 1L);
            for (unsigned n = 0; bRun; ++n)
            {
                const std::string sURL = "http://127.0.0.1:" + std::to_string(nPort) + fURI(i, n);
                curl_easy_setopt(c, CURLOPT_URL, sURL.c_str());
                const auto t0 = std::chrono::steady_clock::now();
                long nStatus = 0;
                if (curl_easy_perform(c) != CURLE_OK ||
                    (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &nStatus), nStatus != 200))
                    ++aErr[i];
                aLat[i].push_back(float(tMs(t0)));
            }
            curl_easy_cleanup(c);
        });
    std::this_thread::sleep_for(std::chrono::duration<double>(dSeconds));
    bRun = false;
    for (auto& t : aThreads)
        t.join();
    for (int i = 0; i < nClients; ++i)
    {
        samples.aLatencies.insert(samples.aLatencies.end(), aLat[i].begin(), aLat[i].end());
        samples.nErrors += aErr[i];
        samples.nBytes += aBytes[i];
    }
    samples.dSeconds += dSeconds;
}

template <class F> tsLoad Load(unsigned nPort, double dSeconds, F fURI)
{
    tsSamples samples;
    Run(nPort, dSeconds, fURI, samples);
    return samples.Summary();
}

// The load of fURI and the trivial handler's, taking turns for a second at
// a time over 2 x dSeconds: both meet the same machine, whatever else runs
// on it meanwhile. The load's figures, and the baseline's in base.
template <class F> tsLoad LoadBesideTrivial(unsigned nPort, double dSeconds, F fURI, tsLoad& base)
{
    tsSamples load, trivial;
    for (double d = 0; d < dSeconds; d += 1)
    {
        Run(nPort, 1, [](int, unsigned) { return std::string("/favicon.ico"); }, trivial);
        Run(nPort, 1, fURI, load);
    }
    base = trivial.Summary();
    return load.Summary();
}

double TimeCall(unsigned nPort, const std::string& sURI, size_t& nBytes)
{
    CURL* c = curl_easy_init();
    nBytes = 0;
    const std::string sURL = "http://127.0.0.1:" + std::to_string(nPort) + sURI;
    curl_easy_setopt(c, CURLOPT_URL, sURL.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Sink);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &nBytes);
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    const auto t0 = std::chrono::steady_clock::now();
    curl_easy_perform(c);
    const double d = tMs(t0);
    curl_easy_cleanup(c);
    return d;
}

void Ratio(const char* sName, const tsLoad& r, const tsLoad& base, double dTarget)
{
    const double dRatio = base.dRate > 0 ? r.dRate / base.dRate : 0;
    Out("%-34s %8.0f req/s  p50 %6.2f ms  p99 %6.2f ms  (%7.0f B/reply, %zu errors)  vs trivial %8.0f req/s p50 %5.2f "
        "ms p99 %5.2f ms (%7.0f B/reply): %.3fx (target >= %.1fx: %s; p99 < 20 ms: %s)\n",
        sName, r.dRate, r.dP50, r.dP99, r.dBytesPerReply, r.nErrors, base.dRate, base.dP50, base.dP99,
        base.dBytesPerReply, dRatio, dTarget, qbench::Verdict(dRatio >= dTarget), qbench::Verdict(r.dP99 < 20));
}

// While it lives, the trivial handler ("/favicon.ico") answers with a file
// of nBytes, the size of the reply it is set against: an icon in each of
// the folders the server may take its icon from.
struct tsLikeSizedTrivial
{
    std::vector<std::string> aFiles;
    tsLikeSizedTrivial(const std::vector<std::string>& aFolders, size_t nBytes)
    {
        const std::string sBody(nBytes, 'x');
        for (const std::string& sFolder : aFolders)
        {
            std::error_code ec;
            std::filesystem::create_directories(sFolder, ec);
            const std::string sFile = sFolder + "/Vantor.ico";
            if (FILE* p = std::fopen(sFile.c_str(), "wb"))
            {
                std::fwrite(sBody.data(), 1, sBody.size(), p);
                std::fclose(p);
                aFiles.push_back(sFile);
            }
        }
    }
    ~tsLikeSizedTrivial()
    {
        for (const std::string& s : aFiles)
            std::remove(s.c_str());
    }
};

// 50000 as "50,000".
std::string tThousands(size_t n)
{
    std::string s = std::to_string(n);
    for (size_t i = s.size(); i > 3; i -= 3)
        s.insert(i - 3, ",");
    return s;
}

// The best answer of a kept reply: its bytes sent from memory by one thread
// that takes one connection at a time, as the timed calls come one at a time.
class tcBareReplyServer
{
public:
    explicit tcBareReplyServer(std::string sReply) : m_sReply(std::move(sReply))
    {
        m_nSocket = qbench::tListenOnLoopback(16, m_nPort);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~tcBareReplyServer()
    {
        shutdown(m_nSocket, SHUT_RDWR);
        close(m_nSocket);
        m_Thread.join();
    }
    unsigned Port() const { return m_nPort; }

private:
    void Serve()
    {
        std::string sRequest;
        char buf[4096];
        for (int c; (c = accept(m_nSocket, nullptr, nullptr)) >= 0; close(c))
        {
            sRequest.clear();
            ssize_t n = 1;
            while (sRequest.find("\r\n\r\n") == std::string::npos && (n = read(c, buf, sizeof buf)) > 0)
                sRequest.append(buf, static_cast<size_t>(n));
            for (size_t nSent = 0; n > 0 && nSent < m_sReply.size();)
            {
                const ssize_t k = send(c, m_sReply.data() + nSent, m_sReply.size() - nSent, MSG_NOSIGNAL);
                if (k <= 0)
                    break;
                nSent += static_cast<size_t>(k);
            }
        }
    }
    const std::string m_sReply;
    int m_nSocket = -1;
    unsigned m_nPort = 0;
    std::thread m_Thread;
};

std::string g_sBinDir;

// The real program on its own display and home folder, serving sDoc on
// nPort; the caller stops it.
pid_t tSpawnServer(const std::string& sHome, const std::string& sDoc, unsigned nPort)
{
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0)
    {
        setpgid(0, 0);
        setenv("HOME", sHome.c_str(), 1);
        setenv("XDG_STATE_HOME", (sHome + "/state").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (sHome + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (sHome + "/data").c_str(), 1);
        // xvfb-run's own folder goes with the home, which is removed: a
        // killed xvfb-run leaves it behind otherwise.
        setenv("TMPDIR", sHome.c_str(), 1);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            _exit(126);
        const std::string sProgram = g_sBinDir + "/wqTerm";
        const std::string sPort = "port=" + std::to_string(nPort);
        execlp("xvfb-run", "xvfb-run", "-a", sProgram.c_str(), "--nouserinteraction", "--serversetting",
               sPort.c_str(), "--serversetting", "guestallowsearchbyid=on", "--serverstart", sDoc.c_str(), nullptr);
        _exit(127);
    }
    // Its own group, which a stop of the benchmark's misses: stopped with us.
    if (pid > 0)
        qbench::tStopWithUs(pid);
    return pid;
}

// The four loads of part 1 against the server on nPort, whose first section
// has nEntries entries; "EntryList" against the trivial handler answering
// as many bytes, from an icon put in aIconFolders.
void tServerLoads(const char* sWhere, unsigned nPort, const std::vector<unsigned>& aIDs, size_t nEntries,
                  const std::vector<std::string>& aIconFolders)
{
    auto ByID = [&](int k, unsigned n) {
        return "/jsonrpc/searchbyid/" + qbench::tEscapeURIValue("{\"id\":\"" + std::to_string(aIDs[(n * 64 + k) % aIDs.size()]) + "\"}");
    };
    const tsLoad first = Load(nPort, 5, [](int, unsigned) { return std::string("/favicon.ico"); });
    Out("%s: trivial handler on the same listener %8.0f req/s  p50 %5.2f ms  p99 %5.2f ms  (%zu errors)\n", sWhere,
        first.dRate, first.dP50, first.dP99, first.nErrors);
    tsLoad base;
    const tsLoad status =
        LoadBesideTrivial(nPort, 5, [](int, unsigned) { return std::string("/jsonrpc/ServerStatus/"); }, base);
    Ratio("   ServerStatus", status, base, 0.8);
    const tsLoad byID = LoadBesideTrivial(nPort, 5, ByID, base);
    Ratio("   searchbyid", byID, base, 0.8);
    const std::string sEntryList = "   EntryList (" + tThousands(nEntries) + " entries)";
    {
        size_t nListBytes = 0, nIconBytes = 0;
        TimeCall(nPort, "/jsonrpc/EntryList/", nListBytes);
        const tsLikeSizedTrivial like(aIconFolders, nListBytes);
        TimeCall(nPort, "/favicon.ico", nIconBytes);
        if (nIconBytes != nListBytes)
            Out("%s: the trivial handler answers %zu bytes, not the %zu of EntryList: no like-sized baseline\n",
                sWhere, nIconBytes, nListBytes);
        tsLoad likeBase;
        const tsLoad list = LoadBesideTrivial(
            nPort, 5, [](int, unsigned) { return std::string("/jsonrpc/EntryList/"); }, likeBase);
        if (nIconBytes == nListBytes)
            Ratio(sEntryList.c_str(), list, likeBase, 0.5);
        else
            Out("%-34s %8.0f req/s  p50 %6.2f ms  p99 %6.2f ms  (%7.0f B/reply, %zu errors): no verdict\n",
                sEntryList.c_str(), list.dRate, list.dP50, list.dP99, list.dBytesPerReply, list.nErrors);
    }
    const tsLoad mixed = LoadBesideTrivial(nPort, 5, [&](int k, unsigned n) {
        return k == 0 && n % 4 == 0 ? std::string("/jsonrpc/EntryList/") : ByID(k, n);
    }, base);
    Ratio("   mixed, 1 EntryList : 63 searchbyid", mixed, base, 0.5);
}

// The real program serving sDoc on nPort under the loads of part 1, then
// stopped.
void tServeAndLoad(const char* sWhere, const std::string& sHome, const std::string& sDoc, unsigned nPort,
                   const std::vector<unsigned>& aIDs, size_t nEntries)
{
    // Where the program, its data folder under the run's home, takes its icon from.
    const std::vector<std::string> aIconFolders = {sHome + "/data/wqTerm", sHome + "/.local/share/wqTerm"};
    const pid_t pid = tSpawnServer(sHome, sDoc, nPort);
    const auto t0 = std::chrono::steady_clock::now();
    bool bUp = false;
    while (!bUp && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(120))
    {
        bUp = qbench::tGetBody(nPort, "/jsonrpc/ServerStatus/", 5L).find("\"databases\":\"1\"") != std::string::npos;
        if (!bUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (bUp)
        tServerLoads(sWhere, nPort, aIDs, nEntries, aIconFolders);
    else
        Out("%s did not serve within 120 s: nothing measured\n", sWhere);
    kill(-pid, SIGTERM);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    qbench::tStoppedByUs(pid);
}
}

int main(int argc, char** argv)
{
    char sSelf[4096];
    const ssize_t nSelf = readlink("/proc/self/exe", sSelf, sizeof(sSelf) - 1);
    const std::string sSelfPath = nSelf > 0 ? std::string(sSelf, static_cast<size_t>(nSelf)) : std::string(argv[0]);
    g_sBinDir = sSelfPath.substr(0, sSelfPath.rfind('/'));
    std::vector<std::string> aParts(argv + 1, argv + argc);
    auto Part = [&](const char* sPart) {
        return aParts.empty() || std::find(aParts.begin(), aParts.end(), sPart) != aParts.end();
    };
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tQuietLog();
    tPromptSetNoUserInteraction(true);
    g_sDataPath = ".";
    curl_global_init(CURL_GLOBAL_ALL);
    tcOptions* pOptions = tGetOptions();
    pOptions->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"Port", L"0");
    // The generated termbase has no users: "searchbyid" answers guests.
    pOptions->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowSearchByID", L"ON");

    tcDocument doc;
    tsTermbaseOptions o;
    o.bTerms = true;
    BuildTermbase(doc, o);
    g_App.AppSetDoc(&doc);
    tServerAttachDocument(&doc);
    tServerManagerInit();
    std::vector<unsigned> aIDs;
    for (unsigned i = 0; i < doc.GetSection(0)->GetNumChildren(); i += 7)
        aIDs.push_back(doc.GetSection(0)->GetChild(int(i))->GetID());
    tStartVantorServer(false);
    const unsigned nPort = tServerPort();
    Out("document server on port %u; first section %d entries\n", nPort, doc.GetSection(0)->GetNumChildren());
    if (Part("1"))
    {
        // The server in this process takes its icon from a folder of the run.
        char sIconTemp[] = "/tmp/bench-docserver-icon-XXXXXX";
        if (mkdtemp(sIconTemp))
        {
            g_sAppDataPath = wxString::FromUTF8(sIconTemp);
            tServerLoads("1  in this process", nPort, aIDs, doc.GetSection(0)->GetNumChildren(), {sIconTemp});
            std::error_code ec;
            std::filesystem::remove_all(sIconTemp, ec);
        }
    }

    // 1d: one "EntryList" right after a change of the document (the kept
    // reply is renewed) against one while nothing changed.
    if (Part("1d"))
    {
        size_t nRenewedBytes = 0, nKeptBytes = 0;
        double dRenewed = 1e300, dKept = 1e300;
        for (int r = 0; r < 5; ++r)
        {
            {
                // What every edit does first.
                tcReadersWriterWriteLock lock(doc.GetReadersWriter());
            }
            dRenewed = std::min(dRenewed, TimeCall(nPort, "/jsonrpc/EntryList/", nRenewedBytes));
            dKept = std::min(dKept, TimeCall(nPort, "/jsonrpc/EntryList/", nKeptBytes));
        }
        Out("1d EntryList after a change %8.1f ms (%zu bytes)  vs unchanged %6.1f ms (%zu bytes): %.1fx\n", dRenewed,
            nRenewedBytes, dKept, nKeptBytes, dRenewed / dKept);
    }

    // 1s: a search never asked before, the first after a server edit of
    // one entry ("EditEntry") against one while nothing changed; each the
    // median of 9, every query a term nobody asked for before.
    if (Part("1s"))
    {
        tcUserManager* pUsers = doc.GetUserManager();
        pUsers->AddUser(L"bench", L"bench", L"Bench", L"", nullptr);
        pUsers->SetEnabled(true);
        std::string sAuth;
        qbench::tGetBody(nPort, "/jsonrpc/Auth/" + qbench::tEscapeURIValue("{\"username\":\"bench\",\"password\":\"bench\"}"),
                         30L).swap(sAuth);
        const size_t nAt = sAuth.find("\"authsessionid\":\"");
        const std::string sSession = nAt == std::string::npos ? std::string() : sAuth.substr(nAt + 17, 32);
        tcNode* pSection = doc.GetSection(0);
        auto Term = [&](unsigned i) {
            const wchar_t* s = pSection->GetChild(int(i))->GetChild(0)->GetAttributeSByID(ATTR_TERM_TERM);
            return std::string(wxString(s ? s : L"").utf8_string());
        };
        auto SearchURI = [&](const std::string& sWord) {
            return "/jsonrpc/Search/" + qbench::tEscapeURIValue("{\"SearchQuery\":\"" + sWord + "\",\"authsessionid\":\"" +
                                                               sSession + "\",\"ShowUnapproved\":\"true\"}");
        };
        std::vector<double> aAfter, aNormal;
        const unsigned nStep = pSection->GetNumChildren() / 40;
        for (unsigned r = 0; r < 9; ++r)
        {
            tcNode* pEntry = pSection->GetChild(int(r * 3 * nStep));
            const std::string sEdit =
                "/jsonrpc/EditEntry/" +
                qbench::tEscapeURIValue("{\"authsessionid\":\"" + sSession + "\",\"entryid\":\"" +
                                        std::to_string(pEntry->GetID()) + "\",\"fieldlist\":[{\"idNode\":\"" +
                                        std::to_string(pEntry->GetChild(0)->GetID()) +
                                        "\",\"AttrName\":\"Term\",\"AttrValue\":\"edited" + std::to_string(r) + "\"}]}");
            size_t nB = 0;
            TimeCall(nPort, sEdit, nB);
            aAfter.push_back(TimeCall(nPort, SearchURI(Term(r * 3 * nStep + nStep)), nB));
            aNormal.push_back(TimeCall(nPort, SearchURI(Term(r * 3 * nStep + 2 * nStep)), nB));
        }
        std::sort(aAfter.begin(), aAfter.end());
        std::sort(aNormal.begin(), aNormal.end());
        const double dAfter = aAfter[aAfter.size() / 2], dNormal = aNormal[aNormal.size() / 2];
        Out("1s Search never repeated, first after an edit %7.2f ms  vs nothing changed %7.2f ms: %.2fx  (target <= "
            "1.5x: %s)%s\n",
            dAfter, dNormal, dAfter / dNormal, qbench::Verdict(dAfter <= 1.5 * dNormal),
            sSession.empty() ? " (no log-on: NOT MEASURED)" : "");
        pUsers->SetEnabled(false);
    }

    // 2: EntryLists against building the lists directly.
    size_t nBytes = 0;
    if (Part("2"))
    {
        double dLists = 1e300;
        for (int r = 0; r < 3; ++r)
            dLists = std::min(dLists, TimeCall(nPort, "/jsonrpc/EntryLists/", nBytes));
        tcVantorServer direct;
        double dDirect = 1e300;
        for (int r = 0; r < 3; ++r)
        {
            const auto t0 = std::chrono::steady_clock::now();
            const auto a = direct.EntryLists(L"");
            dDirect = std::min(dDirect, tMs(t0));
            if (a.empty())
                Out("no lists\n");
        }
        Out("2  EntryLists (100,000 entries)     %8.1f ms (%zu bytes)  vs the lists alone %8.1f ms: %.2fx  (target < "
            "1000 ms: %s)\n",
            dLists, nBytes, dDirect, dLists / dDirect, qbench::Verdict(dLists < 1000));
    }
    tStopVantorServer();
    // For part 4: the same termbase as a file.
    char sTemp[] = "/tmp/bench-docserver-XXXXXX";
    const std::string sHome = mkdtemp(sTemp) ? sTemp : "/tmp";
    // The folder holds a copy of the termbase (some 60 MB): it goes when
    // the benchmark ends, however it ends.
    struct tsRemoveAtEnd
    {
        std::string sFolder;
        ~tsRemoveAtEnd()
        {
            std::error_code ec;
            if (sFolder != "/tmp")
                std::filesystem::remove_all(sFolder, ec);
        }
    } removeAtEnd{sHome};
    if (sHome != "/tmp")
        qbench::tRemoveOnStop(sHome);
    const std::string sDocFile = sHome + "/served.wqdict";
    {
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        if (file.SaveAs(wxString::FromUTF8(sDocFile).wc_str(), nullptr) < 0)
            Out("the termbase could not be saved\n");
        file.DetachDoc();
    }
    const size_t nEntries = doc.GetSection(0)->GetNumChildren();
    g_App.AppDeleteDoc();
    tServerDetachDocument(&doc);
    doc.DeleteDoc();
    doc.ClearDeleted();

    // For part 5: two sections of 30 entries each, as a file.
    const std::string sSmallFile = sHome + "/small.wqdict";
    std::vector<unsigned> aSmallIDs;
    size_t nSmallEntries = 0;
    {
        tcDocument small;
        tsTermbaseOptions os;
        os.bTerms = true;
        os.nEntries = 60;
        BuildTermbase(small, os);
        nSmallEntries = small.GetSection(0)->GetNumChildren();
        for (unsigned i = 0; i < nSmallEntries; ++i)
            aSmallIDs.push_back(small.GetSection(0)->GetChild(int(i))->GetID());
        tcKelvoniFile file;
        file.AttachDoc(&small);
        if (file.SaveAs(wxString::FromUTF8(sSmallFile).wc_str(), nullptr) < 0)
            Out("the small termbase could not be saved\n");
        file.DetachDoc();
        small.DeleteDoc();
        small.ClearDeleted();
    }

    // 3: Search with 200 hits among 50,000 entries.
    if (Part("3"))
    {
        tcDocument doc2;
        tsTermbaseOptions o2;
        o2.bTerms = true;
        o2.nEntries = 50000;
        BuildTermbase(doc2, o2);
        int nMarked = 0;
        for (int s = 0; s < 2; ++s)
        {
            tcNode* pSection = doc2.GetSection(s);
            for (unsigned i = 0; i < pSection->GetNumChildren() && nMarked < 200; i += 125, ++nMarked)
            {
                tcNode* pTerm = pSection->GetChild(int(i))->GetChild(0);
                pTerm->SetAttributeSByID(ATTR_TERM_TERM, L"zqxwv");
            }
        }
        g_App.AppSetDoc(&doc2);
        tServerAttachDocument(&doc2);
        tStartVantorServer(false);
        const unsigned nPort2 = tServerPort();
        double dSearch = 1e300, dFirst = 0;
        std::string sQuery = "/jsonrpc/Search/" + qbench::tEscapeURIValue("{\"SearchQuery\":\"zqxwv\",\"ShowUnapproved\":\"true\"}");
        for (int r = 0; r < 3; ++r)
        {
            const double d = TimeCall(nPort2, sQuery, nBytes);
            if (r == 0)
                dFirst = d;
            dSearch = std::min(dSearch, d);
        }
        // Baseline: the text search of every entry alone.
        double dWalk = 1e300;
        size_t nHits = 0;
        for (int r = 0; r < 3; ++r)
        {
            const auto t0 = std::chrono::steady_clock::now();
            nHits = 0;
            tsSearchContext ctx;
            ctx.m_bFindAll = true;
            std::vector<tsSearchResult> aHits;
            for (int s = 0; s < 2; ++s)
                for (unsigned i = 0; i < doc2.GetSection(s)->GetNumChildren(); ++i)
                {
                    aHits.clear();
                    if (tSearch(L"zqxwv", doc2.GetSection(s)->GetChild(int(i)), aHits, ctx) && !aHits.empty())
                        ++nHits;
                }
            dWalk = std::min(dWalk, tMs(t0));
        }
        Out("3  Search, %zu hits in 50,000 entries, first call (computed) %7.1f ms (%zu bytes)  vs the text search "
            "alone %7.1f ms: %.2fx  (target <= 2x: %s)\n",
            nHits, dFirst, nBytes, dWalk, dFirst / dWalk, qbench::Verdict(dWalk > 0 && dFirst <= 2 * dWalk));
        Out("3  Search, the best of the later calls (kept) %7.2f ms\n", dSearch);
        // The kept reply's best: its bytes sent from memory by a bare server.
        {
            const std::string sBody = qbench::tGetBody(nPort2, sQuery, 30L);
            const tcBareReplyServer bare("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                         std::to_string(sBody.size()) + "\r\nConnection: close\r\n\r\n" + sBody);
            const unsigned nBarePort = bare.Port();
            // Rounds, each the median of 11 calls of each taking turns.
            std::vector<double> aKept, aBare;
            size_t nBareBytes = 0;
            const qbench::tsStableMedian ratio = qbench::tStableMedian([&] {
                std::vector<double> aK, aB;
                for (int i = 0; i < 11; ++i)
                {
                    aK.push_back(TimeCall(nPort2, sQuery, nBytes));
                    aB.push_back(TimeCall(nBarePort, sQuery, nBareBytes));
                }
                aKept.push_back(qbench::tMedianOf(aK));
                aBare.push_back(qbench::tMedianOf(aB));
                return aBare.back() > 0 ? aKept.back() / aBare.back() : 0;
            });
            Out("3  Search, kept reply                 %7.2f ms (%zu bytes)  vs best: the same bytes from a bare server "
                "%7.2f ms (%zu bytes): %.2fx (%s)\n",
                qbench::tMedianOf(aKept), nBytes, qbench::tMedianOf(aBare), nBareBytes, ratio.dMedian,
                ratio.Said().c_str());
        }
        tStopVantorServer();
        g_App.AppDeleteDoc();
        tServerDetachDocument(&doc2);
        doc2.DeleteDoc();
        doc2.ClearDeleted();
    }

    // 4 and 5: the real program on the same termbase, then on the small one.
    const unsigned nProgramPort = 20000 + static_cast<unsigned>(getpid() % 20000);
    if (Part("4"))
        tServeAndLoad("4  the real program", sHome, sDocFile, nProgramPort, aIDs, nEntries);
    if (Part("5"))
        tServeAndLoad("5  the real program, 2 x 30 entries", sHome, sSmallFile, nProgramPort + 1, aSmallIDs,
                      nSmallEntries);
    return 0;
}
