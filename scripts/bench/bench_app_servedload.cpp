// The real program serving a generated termbase (100,000 entries with
// terms, or as many as the second argument says) to 64 and 256 keep-alive
// clients, against a static file server
// (nginx, with sendfile and tcp_nopush) serving files of the same bytes in
// the same run. Both servers are pinned to the same cores and take turns, so
// that both meet the same load of the machine; the clients are wrk, on the
// other cores, one thread a core, its Lua script choosing each request.
// The requests of a list that all begin and end alike are made of that
// beginning and end and a part of their own, for both servers: a wrk thread
// that held the program's long addresses whole slowed the first replies of
// each turn (about 1 % of a turn of 1 s, some 15 ms each), which counted
// against the program alone, nginx's file names being short.
// For "EntryList", "searchbyid" over every entry of the document (each
// client walks the whole list, so the program answers from the renderings
// it keeps only while they fit its store), and JSON "Search" repeated (eight queries of
// 20 or so hits each, in turn, so that the program answers from its kept
// replies), and JSON "Search" never repeated: every request asks for another
// term of the document, so every reply is computed (the distinct terms first,
// then the same terms with other letters in capitals; a query whose forms
// have all been asked counts as repeated). nginx answers the never-repeated
// kind with replies the program gave for other terms, the request numbered
// in its query string. Requests/s, p50 and p99, errors and non-2xx replies
// (the program's 503 refusals) and the ratio.
// A repeated kind is measured in 1 s turns, five each or six when the median
// of the turns' rate ratio has not held within 5 %; the never-repeated
// kind in three turns each of five times its mean latency (3 to 30 s, found
// by a probe), since wrk counts only the replies that came within a turn
// (nginx's turns of that kind last at most 3 s), and says whether the
// median of its three held still.
// A server's tail is its p99 over its mean latency (clients over rate), both
// from the same turns: a loaded machine stretches every reply alike, so the
// ratio holds where a p99 against nginx's would follow the load (nginx's
// p99 is a fraction of a millisecond on a quiet machine and several on a
// busy one). nginx's tail is printed beside the program's.
// Targets: Search repeated >= 0.3x at 64 clients with p99 < 20 ms; searchbyid
// >= 0.5x at 256 clients with a tail of at most 3; no 503 at 256 clients
// (MaxConnections is 512); Search never repeated >= 25,000 replies/s at 64
// clients with a tail of at most 3; EntryList at 256 clients with a tail of
// at most 3.
// The folder of the run is removed at the end, also when a step fails.
//
// Usage: bench_app_servedload [cores for the servers, default "0-3"] [entries, default 100000]
//                             [cores for wrk, default every other core]
// QUARN_BENCH_CLIENT_CORES names wrk's cores too; QUARN_BENCH_KINDS ("1",
// "1,4") measures only the kinds of those numbers, in the order above, 4
// being a small reply (ServerStatus) that only this selection measures.
#include "foundation/vkAppContext.h"
#include "foundation/vkPrompt.h"
#include "io/vkKelvoniFile.h"
#include "vkBenchHTTP.h"
#include "vkBenchServer.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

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
#include <chrono>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace qbench;

namespace
{
const int kQueries = 8;

// The requests of every wrk thread. Arguments after the address: the mode,
// a file of lines, the number of the thread's first request and the number
// of threads, then for "cycle" the text before and after each line.
// "cycle": request n of thread t asks for line (n * 31 + t) of the list,
// wrapping, between those texts; "search": request k (thread t asks for k = first + t,
// first + t + threads, ...) searches for word k of the list, wrapping with
// other letters in capitals; "numbered": line k of the list with "?n=k".
// done() prints one RESULT line and the latency histogram (microseconds).
const char* const kLoadScript = R"LUA(
local threads = {}
local count = 0

function setup(thread)
  count = count + 1
  thread:set("index", count)
  table.insert(threads, thread)
end

function init(args)
  mode = args[1]
  list = {}
  for line in io.lines(args[2]) do list[#list + 1] = line end
  first = tonumber(args[3])
  stride = tonumber(args[4])
  prefix = args[5] or ""
  suffix = args[6] or ""
  n = 0
  repeats = 0
end

local function escape(s)
  return (s:gsub("[^%w]", function(c) return string.format("%%%02X", c:byte()) end))
end

-- The word with letter i in capitals where bit i of v is set; true when v
-- has bits beyond the word (that form was asked before).
local function cased(w, v)
  local out = {}
  for i = 1, #w do
    local c = w:sub(i, i)
    if v % 2 == 1 then c = c:upper() end
    v = math.floor(v / 2)
    out[i] = c
  end
  return table.concat(out), v > 0
end

function request()
  local k = first + (index - 1) + n * stride
  local path
  if mode == "cycle" then
    path = prefix .. list[(n * 31 + index - 1) % #list + 1] .. suffix
  elseif mode == "search" then
    local w, over = cased(list[k % #list + 1], math.floor(k / #list))
    if over then repeats = repeats + 1 end
    path = "/jsonrpc/Search/" .. escape('{"SearchQuery":"' .. w .. '","ShowUnapproved":"true"}')
  else
    path = list[k % #list + 1] .. "?n=" .. k
  end
  n = n + 1
  return wrk.format(nil, path)
end

function done(summary, latency, requests)
  local most, repeated = 0, 0
  for _, t in ipairs(threads) do
    most = math.max(most, t:get("n"))
    repeated = repeated + t:get("repeats")
  end
  local e = summary.errors
  io.write(string.format("RESULT %d %d %d %d %d %d %d %d %d %d\n", summary.requests, summary.duration,
    summary.bytes, e.connect, e.read, e.write, e.status, e.timeout, most, repeated))
  for i = 1, #latency do
    local v, c = latency(i)
    io.write(string.format("LAT %d %d\n", v, c))
  end
end
)LUA";

struct tsSamples
{
    // Replies by latency in microseconds.
    std::map<long long, long long> mapLatency;
    long long nReplies = 0;
    long long nErrors = 0;
    long long nNon2xx = 0;
    long long nBytes = 0;
    long long nRepeated = 0;
    double dSeconds = 0;
    bool bRan = true;
};

struct tsLoad
{
    double dRate = 0, dP50 = 0, dP99 = 0;
    long long nErrors = 0, nNon2xx = 0;
    double dBytesPerReply = 0;
};

// The latency (ms) below which the fraction f of the replies came.
double Percentile(const std::map<long long, long long>& map, long long nTotal, double f)
{
    const long long nWanted = std::max(1LL, static_cast<long long>(f * double(nTotal) + 0.5));
    long long n = 0;
    for (const auto& p : map)
        if ((n += p.second) >= nWanted)
            return double(p.first) / 1000.0;
    return map.empty() ? 0 : double(map.rbegin()->first) / 1000.0;
}

tsLoad Summary(const tsSamples& s)
{
    long long nTotal = 0;
    for (const auto& p : s.mapLatency)
        nTotal += p.second;
    tsLoad r;
    r.nErrors = s.nErrors;
    r.nNon2xx = s.nNon2xx;
    r.dRate = s.dSeconds > 0 ? double(s.nReplies) / s.dSeconds : 0;
    r.dP50 = Percentile(s.mapLatency, nTotal, 0.50);
    r.dP99 = Percentile(s.mapLatency, nTotal, 0.99);
    r.dBytesPerReply = s.nReplies ? double(s.nBytes) / double(s.nReplies) : 0;
    return r;
}

// p99 over the mean latency, which is the clients over the rate; 0 when
// nothing was answered.
double Tail(const tsLoad& r, int nClients)
{
    const double dMeanMs = r.dRate > 0 ? 1000.0 * nClients / r.dRate : 0;
    return dMeanMs > 0 ? r.dP99 / dMeanMs : 0;
}
constexpr double kMostTail = 3;

// One wrk run of nSeconds with nClients keep-alive connections on nThreads
// threads, requests as kLoadScript's sMode makes them from sList; adds to
// samples and returns the number of requests each thread may have made.
long long RunWrk(const std::string& sScript, unsigned nPort, int nClients, int nThreads, int nSeconds,
                 const std::string& sMode, const std::string& sList, long long nFirst, tsSamples& samples,
                 const std::string& sPrefix = "", const std::string& sSuffix = "")
{
    const int nT = std::max(1, std::min(nThreads, nClients));
    const std::string sCommand = "wrk -t " + std::to_string(nT) + " -c " + std::to_string(nClients) + " -d " +
                                 std::to_string(nSeconds) + "s --timeout 30s -s '" + sScript + "' http://127.0.0.1:" +
                                 std::to_string(nPort) + "/ " + sMode + " '" + sList + "' " + std::to_string(nFirst) +
                                 " " + std::to_string(nT) + " '" + sPrefix + "' '" + sSuffix + "' 2>&1";
    std::fflush(stdout);
    FILE* p = popen(sCommand.c_str(), "r");
    if (!p)
    {
        samples.bRan = false;
        return 0;
    }
    std::string sOut;
    char sBuffer[65536];
    for (size_t n; (n = std::fread(sBuffer, 1, sizeof sBuffer, p)) > 0;)
        sOut.append(sBuffer, n);
    const int nStatus = pclose(p);
    long long nMost = 0;
    bool bResult = false;
    std::istringstream in(sOut);
    std::string sLine;
    while (std::getline(in, sLine))
    {
        long long a[10] = {};
        if (std::sscanf(sLine.c_str(), "RESULT %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld", &a[0], &a[1], &a[2],
                        &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9]) == 10)
        {
            bResult = true;
            samples.nReplies += a[0];
            samples.dSeconds += double(a[1]) / 1e6;
            samples.nBytes += a[2];
            samples.nErrors += a[3] + a[4] + a[5] + a[7];
            samples.nNon2xx += a[6];
            nMost = a[8];
            samples.nRepeated += a[9];
        }
        else if (sLine.rfind("LAT ", 0) == 0)
        {
            long long nValue = 0, nCount = 0;
            if (std::sscanf(sLine.c_str(), "LAT %lld %lld", &nValue, &nCount) == 2)
                samples.mapLatency[nValue] += nCount;
        }
    }
    if (!bResult || nStatus != 0)
    {
        samples.bRan = false;
        Out("wrk failed: %s\n", sOut.substr(0, 400).c_str());
    }
    return (nMost + 1) * nT;
}

// Lines as the text they all begin with, the text they all end with and
// what each holds between (addresses: no quote among them).
struct tsAffixed
{
    std::string sPrefix, sSuffix;
    std::vector<std::string> aMiddles;
};

tsAffixed Affixed(const std::vector<std::string>& aLines)
{
    tsAffixed r;
    if (aLines.empty())
        return r;
    const std::string& s0 = aLines[0];
    size_t nPrefix = s0.size(), nSuffix = s0.size(), nShortest = s0.size();
    for (const std::string& s : aLines)
    {
        size_t i = 0;
        while (i < nPrefix && i < s.size() && s[i] == s0[i])
            ++i;
        nPrefix = i;
        size_t k = 0;
        while (k < nSuffix && k < s.size() && s[s.size() - 1 - k] == s0[s0.size() - 1 - k])
            ++k;
        nSuffix = k;
        nShortest = std::min(nShortest, s.size());
    }
    nSuffix = std::min(nSuffix, nShortest - nPrefix);
    r.sPrefix = s0.substr(0, nPrefix);
    r.sSuffix = s0.substr(s0.size() - nSuffix);
    for (const std::string& s : aLines)
        r.aMiddles.push_back(s.substr(nPrefix, s.size() - nPrefix - nSuffix));
    return r;
}

void WriteFile(const std::string& sPath, const std::string& sBytes)
{
    std::ofstream out(sPath, std::ios::binary);
    out << sBytes;
}

// Removes the run's folder when main ends, however it ends; the servers
// writing into it are stopped first.
struct tsRunFolder
{
    std::string sPath;
    std::vector<pid_t> aServers;
    ~tsRunFolder()
    {
        for (pid_t pid : aServers)
            Stop(pid);
        if (!sPath.empty())
        {
            std::error_code error;
            std::filesystem::remove_all(sPath, error);
        }
    }
};
}

int main(int argc, char** argv)
{
    // The run keeps within the runner's time limit (QUARN_BENCH_TIMEOUT,
    // 300 s) with a margin: a kind whose turns would not end in it is not
    // measured, and says so.
    const auto tBegun = std::chrono::steady_clock::now();
    const char* sLimit = std::getenv("QUARN_BENCH_TIMEOUT");
    const double dBudget = 0.85 * (sLimit && std::atof(sLimit) > 0 ? std::atof(sLimit) : 300.0);
    const auto SecondsLeft = [&] {
        return dBudget - std::chrono::duration<double>(std::chrono::steady_clock::now() - tBegun).count();
    };
    const std::string sCores = argc > 1 ? argv[1] : "0-3";
    const int nEntries = argc > 2 ? std::max(1000, std::atoi(argv[2])) : 100000;
    const char* sClientEnv = std::getenv("QUARN_BENCH_CLIENT_CORES");
    const std::string sClientCores = argc > 3 ? argv[3] : sClientEnv ? sClientEnv : "";
    std::set<size_t> setKinds;
    if (const char* s = std::getenv("QUARN_BENCH_KINDS"))
        for (const char* p = s; *p;)
        {
            char* pEnd = nullptr;
            const long n = std::strtol(p, &pEnd, 10);
            if (pEnd == p)
                break;
            setKinds.insert(static_cast<size_t>(n));
            p = *pEnd == ',' ? pEnd + 1 : pEnd;
        }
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
    if (!mkdtemp(sTemp))
    {
        Out("no folder for the run could be made in /tmp\n");
        return 1;
    }
    tRemoveOnStop(sTemp);
    tsRunFolder folder;
    folder.sPath = sTemp;
    const std::string sHome = sTemp;
    chmod(sHome.c_str(), 0755);
    const std::string sDoc = sHome + "/served.wqdict";
    std::vector<unsigned> aIDs;
    // Every term of the document but the markers, once each, in a fixed
    // random order: the never-repeated queries.
    std::vector<std::string> aWords;
    {
        tcDocument doc;
        tsTermbaseOptions o;
        o.bTerms = true;
        o.nEntries = nEntries;
        BuildTermbase(doc, o);
        // Eight marker words, each the term of 20 entries.
        for (int q = 0; q < kQueries; ++q)
            for (int k = 0; k < 20; ++k)
            {
                tcNode* pSection = doc.GetSection(k % 2);
                tcNode* pEntry = pSection->GetChild(int((q * 20 + k) * 37 % pSection->GetNumChildren()));
                pEntry->GetChild(0)->SetAttributeSByID(ATTR_TERM_TERM, (L"zqxw" + std::wstring(1, wchar_t(L'a' + q))).c_str());
            }
        for (int nSection = 0; nSection < 2; ++nSection)
            for (unsigned i = 0; i < doc.GetSection(nSection)->GetNumChildren(); ++i)
                aIDs.push_back(doc.GetSection(nSection)->GetChild(int(i))->GetID());
        std::set<std::string> setWords;
        for (int nSection = 0; nSection < 2; ++nSection)
        {
            tcNode* pSection = doc.GetSection(nSection);
            for (unsigned i = 0; i < pSection->GetNumChildren(); ++i)
                if (const wchar_t* sTerm = pSection->GetChild(int(i))->GetChild(0)->GetAttributeSByID(ATTR_TERM_TERM))
                {
                    const std::string sWord = wxString(sTerm).utf8_string();
                    if (sWord.rfind("zqxw", 0) != 0)
                        setWords.insert(sWord);
                }
        }
        aWords.assign(setWords.begin(), setWords.end());
        std::mt19937 rng(2718);
        std::shuffle(aWords.begin(), aWords.end(), rng);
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
    folder.aServers.push_back(program);
    if (!WaitFor(nProgramPort, "/jsonrpc/ServerStatus/", "\"databases\":\"1\"", 120))
    {
        Out("the program did not serve within 120 s\n");
        return 1;
    }

    // The program's replies, served by nginx as files of the same bytes.
    struct tsKind
    {
        const char* sName;
        bool bNeverRepeated = false;
        std::vector<std::string> aURIs, aFiles;
    };
    std::vector<tsKind> aKinds(setKinds.count(4) ? 5 : 4);
    aKinds[0].sName = "EntryList";
    aKinds[0].aURIs = {"/jsonrpc/EntryList/"};
    aKinds[1].sName = "searchbyid, every entry";
    for (unsigned nID : aIDs)
        aKinds[1].aURIs.push_back("/jsonrpc/searchbyid/" +
                                  qbench::tEscapeURIValue("{\"id\":\"" + std::to_string(nID) + "\"}"));
    aKinds[2].sName = "Search repeated (~20 hits)";
    for (int q = 0; q < kQueries; ++q)
        aKinds[2].aURIs.push_back("/jsonrpc/Search/" +
                                  qbench::tEscapeURIValue("{\"SearchQuery\":\"zqxw" + std::string(1, char('a' + q)) +
                                         "\",\"ShowUnapproved\":\"true\"}"));
    // nginx's stand-ins for the never-repeated replies: the program's
    // replies for 64 terms that the timed queries then leave out.
    aKinds[3].sName = "Search never repeated";
    aKinds[3].bNeverRepeated = true;
    const size_t nStandIns = std::min<size_t>(64, aWords.size() / 2);
    for (size_t i = 0; i < nStandIns; ++i)
        aKinds[3].aURIs.push_back("/jsonrpc/Search/" + qbench::tEscapeURIValue("{\"SearchQuery\":\"" + aWords[i] +
                                                                               "\",\"ShowUnapproved\":\"true\"}"));
    aWords.erase(aWords.begin(), aWords.begin() + static_cast<std::ptrdiff_t>(nStandIns));
    if (aKinds.size() > 4)
    {
        aKinds[4].sName = "ServerStatus (small reply)";
        aKinds[4].aURIs = {"/jsonrpc/ServerStatus/"};
    }
    const std::string sRoot = sHome + "/www";
    mkdir(sRoot.c_str(), 0755);
    for (size_t k = 0; k < aKinds.size(); ++k)
        for (size_t i = 0; i < aKinds[k].aURIs.size(); ++i)
        {
            const std::string sFile = "/f" + std::to_string(k) + "_" + std::to_string(i) + ".json";
            const std::string sBody = qbench::tGetBody(nProgramPort, aKinds[k].aURIs[i], 30L);
            if (k == 2 && sBody.find("\"num_matches\":\"2") == std::string::npos)
                Out("query %zu does not find its 20 entries: %s\n", i, sBody.substr(0, 200).c_str());
            if (k == 3 && sBody.find("\"num_matches\":\"0\"") != std::string::npos)
                Out("the term %zu is not found: %s\n", i, sBody.substr(0, 200).c_str());
            WriteFile(sRoot + sFile, sBody);
            chmod((sRoot + sFile).c_str(), 0644);
            aKinds[k].aFiles.push_back(sFile);
        }
    // The lists wrk's script reads, one line each.
    const auto tWriteList = [&](const std::string& sName, const std::vector<std::string>& aLines) {
        std::string s;
        for (const std::string& sLine : aLines)
            s += sLine + "\n";
        WriteFile(sHome + "/" + sName, s);
        return sHome + "/" + sName;
    };
    const std::string sScript = sHome + "/load.lua";
    WriteFile(sScript, kLoadScript);
    const std::string sWordList = tWriteList("words.txt", aWords);

    int nFirst = 0, nLast = 0;
    if (std::sscanf(sCores.c_str(), "%d-%d", &nFirst, &nLast) < 2)
        nLast = nFirst;
    const unsigned nStaticPort = FreePort();
    // sendfile and tcp_nopush: a file server's usual best for static files.
    WriteFile(sHome + "/nginx.conf",
              "worker_processes " + std::to_string(nLast - nFirst + 1) +
                  ";\ndaemon off;\nmaster_process on;\npid " + sHome + "/nginx.pid;\nerror_log " + sHome +
                  "/nginx.err;\nevents { worker_connections 4096; }\nhttp {\n access_log off;\n sendfile on;\n "
                  "tcp_nopush on;\n keepalive_requests 100000000;\n keepalive_timeout 60s;\n client_body_temp_path " +
                  sHome + "/tmp;\n proxy_temp_path " + sHome + "/tmp;\n fastcgi_temp_path " + sHome +
                  "/tmp;\n uwsgi_temp_path " + sHome + "/tmp;\n scgi_temp_path " + sHome +
                  "/tmp;\n default_type application/json;\n server {\n  listen 127.0.0.1:" +
                  std::to_string(nStaticPort) + ";\n  root " + sRoot + ";\n }\n}\n");
    mkdir((sHome + "/tmp").c_str(), 0755);
    const pid_t nginx = Spawn(sCores, {"nginx", "-c", sHome + "/nginx.conf", "-p", sHome}, sHome, sHome + "/nginx.out");
    folder.aServers.insert(folder.aServers.begin(), nginx);
    if (!WaitFor(nStaticPort, aKinds[0].aFiles[0], "{", 20))
    {
        Out("nginx did not serve within 20 s (see %s/nginx.err, removed at the end)\n", sHome.c_str());
        return 1;
    }
    const int nClientCores = ClientCores(sCores, sClientCores);
    Out("servers on cores %s, wrk on %d %s (one thread a core); repeated kinds 5 or 6 turns of 1 s, the "
        "never-repeated kind 3 longer turns, each server in turn\n",
        sCores.c_str(), nClientCores, sClientCores.empty() ? "others" : ("cores " + sClientCores).c_str());
    // The number of the next never-repeated query: no two requests of the
    // run share one.
    long long nNextQuery = 0;
    const char* sNotMeasured = "no verdict (not measured)";
    const char* sSearchOK = sNotMeasured;
    const char* sByIDOK = sNotMeasured;
    const char* sListOK = sNotMeasured;
    const char* sNeverOK = sNotMeasured;
    long long nRefused256 = 0;
    for (int nClients : {64, 256})
        for (const tsKind& kind : aKinds)
        {
            if (!setKinds.empty() && !setKinds.count(static_cast<size_t>(&kind - aKinds.data())))
                continue;
            const std::string sKind = std::to_string(&kind - aKinds.data());
            // nginx's list of the never-repeated kind is as long as the
            // program's list of words: each wrk thread reads its list before
            // its first request, and a longer read would count against one
            // server only.
            std::vector<std::string> aFileLines = kind.aFiles;
            if (kind.bNeverRepeated && !kind.aFiles.empty())
                for (size_t i = aFileLines.size(); i < aWords.size(); ++i)
                    aFileLines.push_back(kind.aFiles[i % kind.aFiles.size()]);
            const std::string sFiles = tWriteList("files" + sKind + ".txt", aFileLines);
            const tsAffixed files = Affixed(kind.aFiles), uris = Affixed(kind.aURIs);
            const std::string sFileParts = tWriteList("fileparts" + sKind + ".txt", files.aMiddles);
            const std::string sURIParts = tWriteList("uriparts" + sKind + ".txt", uris.aMiddles);
            tsSamples mine, base;
            const int nTurns = kind.bNeverRepeated ? 3 : 5;
            int nSeconds = 1;
            long long nAsked = 0;
            // A repeated kind's six turns of each server with wrk's start,
            // the never-repeated kind's probe and three shortest turns.
            const double dNeeded = kind.bNeverRepeated ? 3 + 3 * (3 + 3 + 2) : 6 * 2 * 1.5;
            if (SecondsLeft() < dNeeded)
            {
                Out("%3d clients %-27s not measured: %.0f s left of the time limit, a measurement takes %.0f s or "
                    "more\n",
                    nClients, kind.sName, std::max(0.0, SecondsLeft()), dNeeded);
                continue;
            }
            if (kind.bNeverRepeated)
            {
                // wrk drops what is still under way when a turn ends, which
                // would leave out the slowest replies: a probe finds the
                // mean latency (clients over rate), and a turn lasts five
                // of them (3 to 30 s).
                tsSamples probe;
                const long long n = RunWrk(sScript, nProgramPort, nClients, nClientCores, 3, "search", sWordList,
                                           nNextQuery, probe);
                nNextQuery += n;
                nAsked += n;
                const double dRate = probe.dSeconds > 0 ? double(probe.nReplies) / probe.dSeconds : 0;
                nSeconds = dRate > 0 ? std::clamp(int(std::ceil(5.0 * nClients / dRate)), 3, 30) : 30;
                // Three turns of each server in the time left.
                nSeconds = std::max(3, std::min(nSeconds, int((SecondsLeft() - 3 * (3 + 2)) / 3)));
            }
            // Each server's rate in one turn of each, against the other's.
            const qbench::tsStableMedian turns = qbench::tStableMedian(
                [&] {
                    const long long nMine = mine.nReplies, nBase = base.nReplies;
                    const double dMine = mine.dSeconds, dBase = base.dSeconds;
                    // nginx answers in well under a millisecond: a short turn
                    // counts all of its replies.
                    if (kind.bNeverRepeated)
                        RunWrk(sScript, nStaticPort, nClients, nClientCores, std::min(nSeconds, 3), "numbered", sFiles,
                               0, base);
                    else
                        RunWrk(sScript, nStaticPort, nClients, nClientCores, nSeconds, "cycle", sFileParts, 0, base,
                               files.sPrefix, files.sSuffix);
                    if (kind.bNeverRepeated)
                    {
                        const long long n = RunWrk(sScript, nProgramPort, nClients, nClientCores, nSeconds, "search",
                                                   sWordList, nNextQuery, mine);
                        nNextQuery += n;
                        nAsked += n;
                    }
                    else
                        RunWrk(sScript, nProgramPort, nClients, nClientCores, nSeconds, "cycle", sURIParts, 0, mine,
                               uris.sPrefix, uris.sSuffix);
                    const double dBaseRate =
                        base.dSeconds > dBase ? double(base.nReplies - nBase) / (base.dSeconds - dBase) : 0;
                    const double dMineRate =
                        mine.dSeconds > dMine ? double(mine.nReplies - nMine) / (mine.dSeconds - dMine) : 0;
                    return dBaseRate > 0 ? dMineRate / dBaseRate : 0.0;
                },
                nTurns, kind.bNeverRepeated ? nTurns : nTurns + 1, 0.05);
            if (!mine.bRan || !base.bRan)
            {
                Out("wrk did not run: nothing measured\n");
                return 1;
            }
            const tsLoad r = Summary(mine), b = Summary(base);
            const double dRatio = b.dRate > 0 ? r.dRate / b.dRate : 0;
            const double dTail = Tail(r, nClients);
            Out("%3d clients %-27s %8.0f req/s p50 %7.2f ms p99 %7.2f ms tail %5.2f (%7.0f B, %lld errors, %lld "
                "non-2xx)  nginx %8.0f req/s p50 %6.2f ms p99 %6.2f ms tail %5.2f: %.3gx (turns: %s)\n",
                nClients, kind.sName, r.dRate, r.dP50, r.dP99, dTail, r.dBytesPerReply, r.nErrors, r.nNon2xx, b.dRate,
                b.dP50, b.dP99, Tail(b, nClients), dRatio, turns.Said().c_str());
            if (kind.bNeverRepeated)
                Out("    never repeated: turns of %d s after a probe%s; %lld query numbers taken, %lld repeats (%zu "
                    "terms, then their capital forms)\n",
                    nSeconds, nSeconds >= 30 ? " (at most 30 s: replies slower than a turn are not counted)" : "",
                    nAsked, mine.nRepeated, aWords.size());
            if (nClients == 64 && &kind == &aKinds[2])
                sSearchOK = qbench::Verdict(dRatio >= 0.3 && r.dP99 < 20);
            if (nClients == 256 && &kind == &aKinds[1])
                sByIDOK = qbench::Verdict(dRatio >= 0.5 && dTail > 0 && dTail <= kMostTail);
            if (nClients == 256 && &kind == &aKinds[0])
                sListOK = qbench::Verdict(dTail > 0 && dTail <= kMostTail);
            if (nClients == 64 && kind.bNeverRepeated)
                sNeverOK = qbench::Verdict(r.dRate >= 25000 && dTail > 0 && dTail <= kMostTail);

            if (nClients == 256)
                nRefused256 += r.nNon2xx;
        }
    Out("Search repeated at 64 clients >= 0.3x with p99 < 20 ms: %s; searchbyid at 256 clients >= 0.5x with a tail "
        "(p99 / mean) <= 3: %s; no refusal (non-2xx reply) at 256 clients: %s\n",
        sSearchOK, sByIDOK, qbench::Verdict(nRefused256 == 0));
    Out("Search never repeated at 64 clients >= 25,000 replies/s with a tail <= 3: %s; EntryList at 256 clients with a "
        "tail <= 3: %s\n",
        sNeverOK, sListOK);


    return 0;
}
