// The served-document client on the shared 100,000-entry termbase, served
// on loopback by the document server of the same process, against the same
// JSON-RPC round trips sent by the same HTTP client to a bare server that
// answers each with the bytes the document server gave it (kept in memory,
// one thread per connection):
// 1. opening (construction data and 100,000 stubs);
// 2. LoadAll of every entry;
// 3. saving 1,000 changed entries.
// Each round is a new client doing all three, then the bare round trips of
// its calls; rounds repeat until the median of LoadAll's ratio holds still
// (3 to 5 rounds: a round takes about 13 s). Targets: each within 3x its
// bare round trips (what the program adds to moving the bytes: its
// server's work, the client's parsing and the nodes built). Printed beside:
// the server's entry lists alone for the open, and the node-stream round
// trip of the same entries without HTTP (write, hex, unhex, read) for
// LoadAll and save.
#include "dbcache/vkNodeBinaryStream.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkUser.h"
#include "settings/vkOptions.h"
#include "server/ClientIO.h"
#include "server/vkDocumentServer.h"
#include "services/vkToolPlugins.h"
#include "vkBenchOut.h"
#include "vkBenchReplyServer.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include <curl/curl.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <condition_variable>
#include <clocale>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

using namespace qbench;

namespace
{
// Write, hex-encode, decode and read back each entry into a fresh node.
double RoundTripMs(tcDocument& doc, const std::vector<tcNode*>& aEntries)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (tcNode* p : aEntries)
    {
        // The streams, the hex string and the fresh node are all made and destroyed inside the
        // loop, so their allocation and freeing count in the time returned.
        wxMemoryOutputStream out;
        TestCached_WriteNodeToStream(&doc, &out, p, true);
        std::vector<unsigned char> a(out.GetLength());
        out.CopyTo(a.data(), a.size());
        const std::wstring sHex = tBinToHexHelper(a.data(), static_cast<int>(a.size()));
        int n = 0;
        // tHexToBinHelper returns an array this side must free and puts its length in n. The input
        // stream reads straight from that array without copying it, so pBytes has to outlive the
        // stream.
        std::unique_ptr<unsigned char[]> pBytes(tHexToBinHelper(sHex, n));
        wxMemoryInputStream in(pBytes.get(), static_cast<size_t>(n));
        // The node only receives the decoded data. It is not inserted into the document here, and
        // the unique_ptr deletes it at the end of each pass.
        std::unique_ptr<tcNode> pFresh(doc.AllocateElementByID(ID_ENTRY, false, true));
        if (!TestCached_ReadNodeFromStream(&doc, &in, pFresh.get()))
            Out("round trip failed\n");
    }
    return tMs(t0);
}

// One call of the client: its URL, the body it posted and the reply it got.
struct tsCall
{
    std::wstring sURL;
    std::string sBody;
    std::string sReply;
};

// The program's transport, keeping every call it makes.
class tcRecordingTransport : public tcClientInterfaceHTTPClientCURL
{
public:
    using tcClientInterfaceHTTPClientCURL::tcClientInterfaceHTTPClientCURL;
    bool PostRequestToServer(const std::wstring& sURL, const std::string& sBody, std::string& sReply,
                             long& nStatus) override
    {
        // The base class call comes first because it fills sReply. The call is then kept whatever
        // the result, so a failed request is also in the list that is replayed later.
        const bool b = tcClientInterfaceHTTPClientCURL::PostRequestToServer(sURL, sBody, sReply, nStatus);
        m_aCalls.push_back({sURL, sBody, sReply});
        return b;
    }
    // In the order sent. main swaps this list out after each phase, which leaves it empty for the
    // next, so each phase gets just its own calls.
    std::vector<tsCall> m_aCalls;
};

class tcRecordingClientIO : public tcClientIO
{
public:
    // Null until MakeTransport has run, so main checks it before taking the calls from it.
    tcRecordingTransport* m_pRecorder = nullptr;

protected:
    tcClientInterface* MakeTransport(const std::wstring& sAddress) override
    {
        m_pRecorder = new tcRecordingTransport(sAddress);
        return m_pRecorder;
    }
};

// The request target of a URL ("/jsonrpc/..."), without scheme and host.
std::string Target(const std::wstring& sURL)
{
    const size_t nHost = sURL.find(L"://");
    const size_t nPath = sURL.find(L'/', nHost == std::wstring::npos ? 0 : nHost + 3);
    const std::wstring s = nPath == std::wstring::npos ? L"/" : sURL.substr(nPath);
    // Each wide character is narrowed on its own, which keeps the text intact only for ASCII
    // targets.
    return std::string(s.begin(), s.end());
}

// Answers each request with the reply kept for its target, in the order
// kept; one thread per connection, connections kept open.
class tcBareReplayServer
{
public:
    tcBareReplayServer()
    {
        // The socket and port are set before the thread starts, because Accept uses the socket at
        // once. Starting the thread in the constructor's body also means that the mutex, condition
        // variable and map declared after m_Accept already exist.
        m_nSocket = qbench::tListenOnLoopback(64, m_nPort);
        m_Accept = std::thread([this] { Accept(); });
    }
    // The order matters: the flag is set first, then shutdown wakes an accept that is still
    // blocking, and after the join no new connection can be counted. The final wait is for the
    // detached connection threads, which still use this object. They end when their client closes
    // the connection, so clients must be gone before the server is destroyed.
    ~tcBareReplayServer()
    {
        m_bStop = true;
        shutdown(m_nSocket, SHUT_RDWR);
        close(m_nSocket);
        m_Accept.join();
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Done.wait(lock, [this] { return m_nServing == 0; });
    }
    tcBareReplayServer(const tcBareReplayServer&) = delete;
    tcBareReplayServer& operator=(const tcBareReplayServer&) = delete;

    std::wstring Origin() const { return L"http://127.0.0.1:" + std::to_wstring(m_nPort); }
    // Replaces whatever is left from the previous phase. Replies are stored as complete HTTP
    // messages, so that serving one is just a lookup and a send. Several calls to the same target
    // queue up behind each other and are answered in that order. The Content-Length lets the
    // client find the end of a reply while the connection stays open.
    void Keep(const std::vector<tsCall>& aCalls)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_mapReplies.clear();
        for (const tsCall& c : aCalls)
            m_mapReplies[Target(c.sURL)].push_back("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                   "Content-Length: " +
                                                   std::to_string(c.sReply.size()) + "\r\n\r\n" + c.sReply);
    }
    // Requests answered with 404 because no reply was left for their target, summed over all
    // rounds.
    size_t Unknown() const { return m_nUnknown; }

private:
    void Accept()
    {
        while (!m_bStop)
        {
            const int c = accept(m_nSocket, nullptr, nullptr);
            if (c < 0)
                return;
            {
                // Counted before the thread is started, so the destructor cannot see zero while an
                // accepted connection has yet to begin.
                std::lock_guard<std::mutex> lock(m_Lock);
                ++m_nServing;
            }
            std::thread([this, c] {
                Serve(c);
                close(c);
                // The count falls and the waiter is notified under the lock, so the destructor
                // cannot go on to destroy the mutex and condition variable before this thread has
                // finished with them.
                std::lock_guard<std::mutex> lock(m_Lock);
                if (--m_nServing == 0)
                    m_Done.notify_all();
            }).detach();
        }
    }
    void Serve(int c)
    {
        // Holds bytes received but not yet used. It lives across requests because one read may end
        // in the middle of a header or run on into the next request.
        std::string sIn;
        char buf[16384];
        for (;;)
        {
            size_t nEnd;
            while ((nEnd = sIn.find("\r\n\r\n")) == std::string::npos)
            {
                const ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0)
                    return;
                sIn.append(buf, static_cast<size_t>(n));
            }
            // The target lies between the first two spaces of the request line. In "POST
            // /jsonrpc/x HTTP/1.1" they are at 4 and 15, so 10 characters are taken from position
            // 5.
            const size_t nSpace = sIn.find(' ');
            const size_t nSpace2 = nSpace == std::string::npos ? nSpace : sIn.find(' ', nSpace + 1);
            const std::string sTarget =
                nSpace2 == std::string::npos ? std::string() : sIn.substr(nSpace + 1, nSpace2 - nSpace - 1);
            // The body of a POST is read and dropped.
            size_t nBody = 0;
            {
                // Header names are case-insensitive, so the search is done on a lower-case copy.
                std::string sHeader = sIn.substr(0, nEnd);
                for (char& ch : sHeader)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                // The leading line break makes the name match only at the start of a header line.
                // The 17 added below is the length of the whole search text, 2 for the line break
                // and 15 for the name with its colon; strtoull skips the space after it. Without
                // this field the body counts as empty.
                const size_t nField = sHeader.find("\r\ncontent-length:");
                if (nField != std::string::npos)
                    nBody = std::strtoull(sHeader.c_str() + nField + 17, nullptr, 10);
            }
            sIn.erase(0, nEnd + 4);
            while (sIn.size() < nBody)
            {
                const ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0)
                    return;
                sIn.append(buf, static_cast<size_t>(n));
            }
            // Removes just the body, so that anything received after it stays as the start of the
            // next request.
            sIn.erase(0, nBody);
            std::string sReply;
            {
                // The reply is swapped out of the queue under the lock and sent after it is
                // released, so a long send does not hold up other connections.
                std::lock_guard<std::mutex> lock(m_Lock);
                auto it = m_mapReplies.find(sTarget);
                if (it != m_mapReplies.end() && !it->second.empty())
                {
                    sReply.swap(it->second.front());
                    it->second.pop_front();
                }
            }
            // A kept reply is never empty, since it has at least its header, so empty means that
            // nothing was found. The 404 carries a zero length so that the client does not wait
            // for a body.
            if (sReply.empty())
            {
                ++m_nUnknown;
                sReply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            }
            for (size_t nSent = 0; nSent < sReply.size();)
            {
                // send may take only part of a large reply, hence the loop. MSG_NOSIGNAL turns a
                // connection closed by the client into an error return instead of a SIGPIPE that
                // would end the program.
                const ssize_t n = send(c, sReply.data() + nSent, sReply.size() - nSent, MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                nSent += static_cast<size_t>(n);
            }
        }
    }

    int m_nSocket = -1;
    unsigned m_nPort = 0;
    // Written by the destroying thread and read by the accepting one without the lock.
    std::atomic<bool> m_bStop{false};
    std::atomic<size_t> m_nUnknown{0};
    std::thread m_Accept;
    std::mutex m_Lock;
    std::condition_variable m_Done;
    // Connections whose threads have not finished; guarded by m_Lock, like the map of replies.
    int m_nServing = 0;
    std::map<std::string, std::deque<std::string>> m_mapReplies;
};

// The same calls sent by the program's HTTP client to the bare server.
double BareMs(tcBareReplayServer& bare, const std::vector<tsCall>& aCalls, size_t& nBytes)
{
    // Storing the replies and building the URLs happen before the clock starts. The transport is
    // new for each phase, so setting up its connection is part of the time, and it is destroyed on
    // return.
    bare.Keep(aCalls);
    tcClientInterfaceHTTPClientCURL transport(bare.Origin() + L"/jsonrpc/");
    std::vector<std::wstring> aURLs;
    for (const tsCall& c : aCalls)
    {
        const std::string sTarget = Target(c.sURL);
        aURLs.push_back(bare.Origin() + std::wstring(sTarget.begin(), sTarget.end()));
    }
    std::string sReply;
    long nStatus = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < aURLs.size(); ++i)
    {
        transport.PostRequestToServer(aURLs[i], aCalls[i].sBody, sReply, nStatus);
        // Added to the caller's count, which must therefore start at zero. Figure prints it beside
        // the bytes first recorded, so a replay that came up short can be seen.
        nBytes += sReply.size();
    }
    return tMs(t0);
}

// One phase's figures over the rounds.
struct tsPhase
{
    // One element per round, with the same index in all three vectors. The counts below are
    // overwritten each round and describe the last one.
    std::vector<double> aMs, aBareMs, aRatio;
    size_t nCalls = 0, nBytes = 0, nBareBytes = 0;
    void Add(double dMs, double dBareMs)
    {
        aMs.push_back(dMs);
        aBareMs.push_back(dBareMs);
        aRatio.push_back(dBareMs > 0 ? dMs / dBareMs : 0.0);
    }
};

void Figure(const char* sName, const tsPhase& p, double dMaxRatio, const std::string& sSaid, const char* sAlone,
            double dAlone)
{
    // The verdict uses the median of the rounds' ratios, not the ratio of the two printed medians,
    // and these can differ. Rounds of 10/5, 12/4 and 9/3 ms have ratios 2, 3 and 3, so the median
    // is 3, while the medians 10 and 4 would give 2.5.
    const double dRatio = tMedianOf(p.aRatio);
    Out("%-32s %8.0f ms  bare round trips %7.1f ms (%zu calls, %zu of %zu bytes)  ratio %5.2fx  target <= %.0fx "
        "(%s): %s\n",
        sName, tMedianOf(p.aMs), tMedianOf(p.aBareMs), p.nCalls, p.nBareBytes, p.nBytes, dRatio, dMaxRatio,
        sSaid.c_str(), Verdict(dRatio <= dMaxRatio));
    Out("%-32s beside it: %s %.0f ms (%.1fx)\n", "", sAlone, dAlone, dAlone > 0 ? tMedianOf(p.aMs) / dAlone : 0.0);
}
}

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    if (!getenv("BENCH_LOG")) tQuietLog();
    tPromptSetNoUserInteraction(true);
    g_sDataPath = ".";
    curl_global_init(CURL_GLOBAL_ALL);
    // Set before the server starts; the port really in use is read back from tServerPort
    // afterwards.
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"Port", L"0");

    tcDocument doc;
    tsTermbaseOptions o;
    o.bTerms = true;
    BuildTermbase(doc, o);
    tcUserManager* pUsers = doc.GetUserManager();
    // The same name and password that each client passes to SetAuthCredentials below.
    pUsers->AddUser(L"bench", L"pw", L"Bench", L"", nullptr);
    pUsers->SetEnabled(true);
    g_App.AppSetDoc(&doc);
    tServerAttachDocument(&doc);
    tServerManagerInit();
    tStartVantorServer(false);
    const unsigned nPort = tServerPort();
    // Gathered section by section. Its size is also what each client's stub and loaded counts are
    // checked against.
    std::vector<tcNode*> aAll;
    for (int i = 0; i < doc.GetNumSections(); ++i)
        for (tcNode* p : doc.GetSection(i)->GetChildren())
            aAll.push_back(p);
    Out("served on port %u: %zu entries\n", nPort, aAll.size());

    const double dRoundTrip = RoundTripMs(doc, aAll);
    // Taken from the front in section order, the same way the save phase picks its entries. There
    // must be at least 1,000.
    const std::vector<tcNode*> aThousand(aAll.begin(), aAll.begin() + 1000);
    const double dRoundTrip1000 = RoundTripMs(doc, aThousand);

    // The server's entry lists alone, without HTTP, JSON or the stubs built.
    tcVantorServer direct;
    direct.m_bGuestAllowEntryList = true;
    const double dEntryLists = tBestMs(3, [&] { direct.EntryLists(L""); });

    tcBareReplayServer bare;
    const std::wstring sSource = L"http://127.0.0.1:" + std::to_wstring(nPort) + L"/jsonrpc/";
    tsPhase open, loadAll, save;
    bool bFailed = false;
    const tsStableMedian stable = tStableMedian(
        [&] {
            // Declared before io, so the document is destroyed after the client object that was
            // attached to it.
            tcDocument client;
            client.CreateDoc(L"");
            tcRecordingClientIO io;
            io.AttachDoc(&client);
            io.SetAuthCredentials(L"bench", L"pw");
            auto t0 = std::chrono::steady_clock::now();
            const int nOpen = io.OpenDatasource(sSource.c_str());
            int nPercent = 0;
            std::vector<wchar_t> aBuffer(8192);
            // The calls signal success differently: OpenDatasource with a value above 0,
            // LoadDictionary with 0, and Save further down with 1. The -1 stands for a load not
            // tried because opening failed.
            const int nLoad = nOpen > 0 ? io.LoadDictionary(nPercent, aBuffer.data()) : -1;
            const double dOpen = tMs(t0);
            if (nLoad != 0 || io.GetNumStubs() != aAll.size() || !io.m_pRecorder)
            {
                Out("open failed (%d, %d, %zu stubs)\n", nOpen, nLoad, io.GetNumStubs());
                bFailed = true;
                return 0.0;
            }
            std::vector<tsCall> aOpenCalls;
            // Swapping rather than copying also empties the recorder, so the LoadAll calls that
            // follow are not mixed with those of the open.
            aOpenCalls.swap(io.m_pRecorder->m_aCalls);

            bool b1 = false, b2 = false;
            t0 = std::chrono::steady_clock::now();
            const bool bAll = io.LoadAll(nullptr, false, nullptr, b1, b2);
            const double dLoadAll = tMs(t0);
            if (!bAll || io.GetNumFullyLoaded() != aAll.size())
            {
                Out("LoadAll failed (%zu loaded)\n", io.GetNumFullyLoaded());
                bFailed = true;
            }
            std::vector<tsCall> aLoadCalls;
            aLoadCalls.swap(io.m_pRecorder->m_aCalls);

            int nChanged = 0;
            // The inner break leaves only the current section; the outer condition then ends the
            // walk over the sections. The entries are marked as changed without altering their
            // content.
            for (int i = 0; i < client.GetNumSections() && nChanged < 1000; ++i)
                for (tcNode* p : client.GetSection(i)->GetChildren())
                {
                    if (nChanged == 1000)
                        break;
                    static_cast<tcEntry*>(p)->SetChanged(true, false);
                    ++nChanged;
                }
            std::vector<tcEntry*> aUnused;
            t0 = std::chrono::steady_clock::now();
            const int nSave = io.Save(aUnused);
            const double dSave = tMs(t0);
            if (nSave != 1)
            {
                Out("save failed (%d)\n", nSave);
                bFailed = true;
            }
            std::vector<tsCall> aSaveCalls;
            aSaveCalls.swap(io.m_pRecorder->m_aCalls);
            io.DetachDoc();
            client.GetUserManager()->Logoff(false);

            // The replays run once all three phases have been timed and the client has been
            // detached, so they do not overlap with the client's own work.
            for (auto [pPhase, pCalls, dMs] : {std::make_tuple(&open, &aOpenCalls, dOpen),
                                                std::make_tuple(&loadAll, &aLoadCalls, dLoadAll),
                                                std::make_tuple(&save, &aSaveCalls, dSave)})
            {
                pPhase->nCalls = pCalls->size();
                // Both byte counts restart each round: this one is summed here from the recorded
                // replies, the other is filled by BareMs through its reference.
                pPhase->nBytes = 0;
                for (const tsCall& c : *pCalls)
                    pPhase->nBytes += c.sReply.size();
                pPhase->nBareBytes = 0;
                pPhase->Add(dMs, BareMs(bare, *pCalls, pPhase->nBareBytes));
            }
            // Only LoadAll's ratio decides when the rounds stop. The value was added by the loop
            // just above, so back() is this round's.
            return loadAll.aRatio.back();
        },
        3, 5, 0.05);
    if (bare.Unknown())
        Out("the bare server was asked %zu times for a call it did not keep\n", bare.Unknown());
    Out("%s\n", stable.Said().c_str());
    // The open and the save get their own statement of how settled they are, because the number of
    // rounds was chosen by LoadAll's ratio alone.
    Figure("1 open (100,000 stubs)", open, 3, tSettledOf(open.aRatio, 0.05).Said(), "the server's entry lists alone",
           dEntryLists);
    Figure("2 LoadAll (100,000 entries)", loadAll, 3, stable.Said(), "node-stream round trip without HTTP",
           dRoundTrip);
    Figure("3 save (1,000 changed entries)", save, 3, tSettledOf(save.aRatio, 0.05).Said(),
           "node-stream round trip without HTTP", dRoundTrip1000);
    if (bFailed)
        Out("a round failed: MISSED\n");

    // The server is stopped before the document is detached from it, and the document itself goes
    // last, when main returns.
    pUsers->Logoff(false);
    tStopVantorServer();
    tServerDetachDocument(&doc);
    g_App.AppSetDoc(nullptr);
    return 0;
}
