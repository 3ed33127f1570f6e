// The real program serving a generated termbase (20,000 entries with
// terms) to 64 and 256 keep-alive clients, against a static file server
// (nginx) serving files of the same bytes in the same run. Both servers are
// pinned to the same cores and take turns a second at a time, so that both
// meet the same load of the machine; the clients run on the other cores.
// For "EntryList", "searchbyid" and JSON "Search" (eight queries of 20 or
// so hits each, in turn): requests/s, p50 and p99, refusals (503) and the ratio.
// Targets: Search >= 0.3x at 64 clients with p99 < 20 ms; no 503 at 256
// clients (MaxConnections is 512).
//
// Usage: bench_app_servedload [cores for the servers, default "0-3"]
#include "foundation/vkAppContext.h"
#include "foundation/vkPrompt.h"
#include "io/vkKelvoniFile.h"
#include "vkBenchHTTP.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"

#include <curl/curl.h>

#include <wx/init.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace qbench;

namespace
{
const int kQueries = 8;

size_t Sink(char*, size_t n, size_t k, void* p)
{
    *static_cast<size_t*>(p) += n * k;
    return n * k;
}

struct tsSamples
{
    std::vector<float> aLatencies;
    size_t nErrors = 0;
    size_t nRefused = 0;
    size_t nBytes = 0;
    double dSeconds = 0;
};

struct tsLoad
{
    double dRate = 0, dP50 = 0, dP99 = 0;
    size_t nErrors = 0, nRefused = 0;
    double dBytesPerReply = 0;
};

tsLoad Summary(tsSamples& s)
{
    std::sort(s.aLatencies.begin(), s.aLatencies.end());
    const size_t n = s.aLatencies.size();
    tsLoad r;
    r.nErrors = s.nErrors;
    r.nRefused = s.nRefused;
    r.dRate = s.dSeconds > 0 ? n / s.dSeconds : 0;
    r.dP50 = n ? s.aLatencies[std::min(n - 1, size_t(0.50 * n))] : 0;
    r.dP99 = n ? s.aLatencies[std::min(n - 1, size_t(0.99 * n))] : 0;
    r.dBytesPerReply = n ? double(s.nBytes) / n : 0;
    return r;
}

// nClients keep-alive clients for dSeconds; request n of client k asks for
// fURI(k, n).
template <class F> void Run(unsigned nPort, int nClients, double dSeconds, F fURI, tsSamples& samples)
{
    std::atomic<bool> bRun{true};
    std::vector<std::vector<float>> aLat(static_cast<size_t>(nClients));
    std::vector<size_t> aErr(nClients, 0), aRefused(nClients, 0), aBytes(nClients, 0);
    std::vector<std::thread> aThreads;
    for (int i = 0; i < nClients; ++i)
        aThreads.emplace_back([&, i] {
            CURL* c = curl_easy_init();
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Sink);
            curl_easy_setopt(c, CURLOPT_WRITEDATA, &aBytes[i]);
            curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
            curl_easy_setopt(c, CURLOPT_TCP_NODELAY, 1L);
            curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
            for (unsigned n = 0; bRun; ++n)
            {
                const std::string sURL = "http://127.0.0.1:" + std::to_string(nPort) + fURI(i, n);
                curl_easy_setopt(c, CURLOPT_URL, sURL.c_str());
                const auto t0 = std::chrono::steady_clock::now();
                long nStatus = 0;
                const CURLcode rc = curl_easy_perform(c);
                curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &nStatus);
                if (nStatus == 503)
                    ++aRefused[i];
                else if (rc != CURLE_OK || nStatus != 200)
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
        samples.nRefused += aRefused[i];
        samples.nBytes += aBytes[i];
    }
    samples.dSeconds += dSeconds;
}

unsigned FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

// Runs the command pinned to sCores in a process group of its own, its
// output to sLog.
pid_t Spawn(const std::string& sCores, const std::vector<std::string>& aArgs, const std::string& sHome,
            const std::string& sLog)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0)
    {
        setpgid(0, 0);
        setenv("HOME", sHome.c_str(), 1);
        setenv("XDG_STATE_HOME", (sHome + "/state").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (sHome + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (sHome + "/data").c_str(), 1);
        if (!std::freopen(sLog.c_str(), "w", stdout) || !std::freopen(sLog.c_str(), "a", stderr))
            _exit(126);
        std::vector<std::string> a = {"taskset", "-c", sCores};
        a.insert(a.end(), aArgs.begin(), aArgs.end());
        std::vector<char*> argv;
        for (std::string& s : a)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        execvp("taskset", argv.data());
        _exit(127);
    }
    return pid;
}

void Stop(pid_t pid)
{
    kill(-pid, SIGTERM);
    for (int i = 0; i < 30 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

bool WaitFor(unsigned nPort, const std::string& sURI, const std::string& sPart, int nSeconds)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
    while (std::chrono::steady_clock::now() < tEnd)
    {
        if (qbench::tGetBody(nPort, sURI, 10L).find(sPart) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

void WriteFile(const std::string& sPath, const std::string& sBytes)
{
    std::ofstream out(sPath, std::ios::binary);
    out << sBytes;
}

// The clients stay off the servers' cores.
void KeepOffCores(const std::string& sCores)
{
    int nFirst = 0, nLast = 0;
    if (std::sscanf(sCores.c_str(), "%d-%d", &nFirst, &nLast) < 2)
        nLast = nFirst;
    cpu_set_t set;
    CPU_ZERO(&set);
    const int nCPUs = int(std::thread::hardware_concurrency());
    for (int i = 0; i < nCPUs; ++i)
        if (i < nFirst || i > nLast)
            CPU_SET(i, &set);
    if (CPU_COUNT(&set) > 0)
        sched_setaffinity(0, sizeof set, &set);
}
}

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

    char sTemp[] = "/tmp/bench-servedload-XXXXXX";
    const std::string sHome = mkdtemp(sTemp) ? sTemp : "/tmp";
    chmod(sHome.c_str(), 0755);
    const std::string sDoc = sHome + "/served.wqdict";
    std::vector<unsigned> aIDs;
    {
        tcDocument doc;
        tsTermbaseOptions o;
        o.bTerms = true;
        o.nEntries = 20000;
        BuildTermbase(doc, o);
        // Eight marker words, each the term of 20 entries.
        for (int q = 0; q < kQueries; ++q)
            for (int k = 0; k < 20; ++k)
            {
                tcNode* pSection = doc.GetSection(k % 2);
                tcNode* pEntry = pSection->GetChild(int((q * 20 + k) * 37 % pSection->GetNumChildren()));
                pEntry->GetChild(0)->SetAttributeSByID(ATTR_TERM_TERM, (L"zqxw" + std::wstring(1, wchar_t(L'a' + q))).c_str());
            }
        for (unsigned i = 0; i < doc.GetSection(0)->GetNumChildren(); i += 13)
            aIDs.push_back(doc.GetSection(0)->GetChild(int(i))->GetID());
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        if (file.SaveAs(wxString::FromUTF8(sDoc).wc_str(), nullptr) < 0)
        {
            Out("the termbase could not be saved\n");
            return 1;
        }
        file.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }

    const unsigned nProgramPort = FreePort();
    const pid_t program = Spawn(sCores,
                                {"xvfb-run", "-a", sBinDir + "/wqTerm", "--nouserinteraction", "--serversetting",
                                 "port=" + std::to_string(nProgramPort), "--serversetting", "guestallowsearchbyid=on",
                                 "--serverstart", sDoc},
                                sHome, sHome + "/program.out");
    if (!WaitFor(nProgramPort, "/jsonrpc/ServerStatus/", "\"databases\":\"1\"", 120))
    {
        Out("the program did not serve within 120 s\n");
        Stop(program);
        return 1;
    }

    // The program's replies, served by nginx as files of the same bytes.
    struct tsKind
    {
        const char* sName;
        std::vector<std::string> aURIs, aFiles;
    };
    std::vector<tsKind> aKinds(3);
    aKinds[0].sName = "EntryList";
    aKinds[0].aURIs = {"/jsonrpc/EntryList/"};
    aKinds[1].sName = "searchbyid";
    for (size_t i = 0; i < 64; ++i)
        aKinds[1].aURIs.push_back("/jsonrpc/searchbyid/" +
                                  qbench::tEscapeURIValue("{\"id\":\"" + std::to_string(aIDs[i * 7 % aIDs.size()]) + "\"}"));
    aKinds[2].sName = "Search (JSON, ~20 hits)";
    for (int q = 0; q < kQueries; ++q)
        aKinds[2].aURIs.push_back("/jsonrpc/Search/" +
                                  qbench::tEscapeURIValue("{\"SearchQuery\":\"zqxw" + std::string(1, char('a' + q)) +
                                         "\",\"ShowUnapproved\":\"true\"}"));
    const std::string sRoot = sHome + "/www";
    mkdir(sRoot.c_str(), 0755);
    for (size_t k = 0; k < aKinds.size(); ++k)
        for (size_t i = 0; i < aKinds[k].aURIs.size(); ++i)
        {
            const std::string sFile = "/f" + std::to_string(k) + "_" + std::to_string(i) + ".json";
            const std::string sBody = qbench::tGetBody(nProgramPort, aKinds[k].aURIs[i], 10L);
            if (k == 2 && sBody.find("\"num_matches\":\"2") == std::string::npos)
                Out("query %zu does not find its 20 entries: %s\n", i, sBody.substr(0, 200).c_str());
            WriteFile(sRoot + sFile, sBody);
            chmod((sRoot + sFile).c_str(), 0644);
            aKinds[k].aFiles.push_back(sFile);
        }

    int nFirst = 0, nLast = 0;
    if (std::sscanf(sCores.c_str(), "%d-%d", &nFirst, &nLast) < 2)
        nLast = nFirst;
    const unsigned nStaticPort = FreePort();
    WriteFile(sHome + "/nginx.conf",
              "worker_processes " + std::to_string(nLast - nFirst + 1) +
                  ";\ndaemon off;\nmaster_process on;\npid " + sHome + "/nginx.pid;\nerror_log " + sHome +
                  "/nginx.err;\nevents { worker_connections 4096; }\nhttp {\n access_log off;\n keepalive_requests "
                  "100000000;\n keepalive_timeout 60s;\n client_body_temp_path " +
                  sHome + "/tmp;\n proxy_temp_path " + sHome + "/tmp;\n fastcgi_temp_path " + sHome +
                  "/tmp;\n uwsgi_temp_path " + sHome + "/tmp;\n scgi_temp_path " + sHome +
                  "/tmp;\n default_type application/json;\n server {\n  listen 127.0.0.1:" +
                  std::to_string(nStaticPort) + ";\n  root " + sRoot + ";\n }\n}\n");
    mkdir((sHome + "/tmp").c_str(), 0755);
    const pid_t nginx = Spawn(sCores, {"nginx", "-c", sHome + "/nginx.conf", "-p", sHome}, sHome, sHome + "/nginx.out");
    if (!WaitFor(nStaticPort, aKinds[0].aFiles[0], "{", 20))
    {
        Out("nginx did not serve within 20 s (see %s/nginx.err)\n", sHome.c_str());
        Stop(nginx);
        Stop(program);
        return 1;
    }
    KeepOffCores(sCores);
    Out("servers on cores %s, clients on the others; 5 s per figure, the two servers taking turns each second\n",
        sCores.c_str());
    for (int nClients : {64, 256})
        for (const tsKind& kind : aKinds)
        {
            tsSamples mine, base;
            for (int s = 0; s < 5; ++s)
            {
                Run(nStaticPort, nClients, 1,
                    [&](int k, unsigned n) { return kind.aFiles[(n * 31 + unsigned(k)) % kind.aFiles.size()]; }, base);
                Run(nProgramPort, nClients, 1,
                    [&](int k, unsigned n) { return kind.aURIs[(n * 31 + unsigned(k)) % kind.aURIs.size()]; }, mine);
            }
            const tsLoad r = Summary(mine), b = Summary(base);
            const double dRatio = b.dRate > 0 ? r.dRate / b.dRate : 0;
            Out("%3d clients %-24s %8.0f req/s p50 %6.2f ms p99 %6.2f ms (%7.0f B, %zu errors, %zu refused)  nginx "
                "%8.0f req/s p50 %6.2f ms p99 %6.2f ms: %.3fx\n",
                nClients, kind.sName, r.dRate, r.dP50, r.dP99, r.dBytesPerReply, r.nErrors, r.nRefused, b.dRate, b.dP50,
                b.dP99, dRatio);
        }
    Stop(nginx);
    Stop(program);
    return 0;
}
