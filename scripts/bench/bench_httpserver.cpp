// HTTP listener and dispatch speed, each against a baseline in the same run:
// 1. a trivial handler over 64 keep-alive connections for 5 or 6 s, in
//    windows of 1 s taking turns with a minimal Asio HTTP responder driven
//    by the same client: requests/s and p50/p99/p99.9 latency, and the
//    median of the windows' ratios;
// 2. one connection per request, against the same responder, for 3 or
//    3.6 s in windows of 0.6 s taking turns;
// 3. dispatch over 5 handlers with only the last matching, against
//    compiling every pattern for every request.
#include "vkBenchOut.h"
#include "vkBenchTiming.h"
#include "foundation/vkRegEx.h"
#include "net/vkServerPoco.h"

#include <boost/asio.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace net = boost::asio;
using tcp = boost::asio::ip::tcp;
using tClock = std::chrono::steady_clock;

namespace
{
const char kRequest[] = "GET /bench?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
const char kBody[] = "ok";

// --- the listener under test ---

class tcTrivialServer : public tcServer
{
public:
    bool handleRequest(const std::string&, tcServerResponse* pResponse) override
    {
        pResponse->SetChunkedTransferEncoding(false);
        pResponse->SetContentType("text/plain");
        pResponse->SetContentLength(2);
        pResponse->Send() << kBody;
        return true;
    }
};

// --- the baseline: the least an Asio program does to answer ---

class tcMinimalResponder
{
public:
    tcMinimalResponder() : m_Acceptor(m_Context, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0))
    {
        Accept();
        unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            m_aThreads.emplace_back([this] { m_Context.run(); });
    }
    ~tcMinimalResponder()
    {
        m_Context.stop();
        for (auto& t : m_aThreads)
            t.join();
    }
    unsigned Port() const { return m_Acceptor.local_endpoint().port(); }

private:
    struct tsSession : std::enable_shared_from_this<tsSession>
    {
        explicit tsSession(tcp::socket s) : socket(std::move(s)) {}
        void Read()
        {
            net::async_read_until(socket, buffer, "\r\n\r\n", [self = shared_from_this()](auto ec, std::size_t n) {
                if (ec)
                    return;
                self->buffer.consume(n);
                static const std::string sReply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                                                  "2\r\n\r\nok";
                net::async_write(self->socket, net::buffer(sReply), [self](auto e, std::size_t) {
                    if (!e)
                        self->Read();
                });
            });
        }
        tcp::socket socket;
        net::streambuf buffer;
    };

    void Accept()
    {
        m_Acceptor.async_accept([this](auto ec, tcp::socket s) {
            if (ec)
                return;
            s.set_option(tcp::no_delay(true));
            std::make_shared<tsSession>(std::move(s))->Read();
            Accept();
        });
    }

    net::io_context m_Context;
    tcp::acceptor m_Acceptor;
    std::vector<std::thread> m_aThreads;
};

// --- the client ---

int tConnect(unsigned nPort)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(nPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One request and its reply (the body is "ok" after the blank line).
bool tExchange(int fd, std::string& sBuffer)
{
    if (::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof kRequest - 1))
        return false;
    for (;;)
    {
        size_t nEnd = sBuffer.find("\r\n\r\n");
        if (nEnd != std::string::npos && sBuffer.size() >= nEnd + 4 + 2)
        {
            sBuffer.erase(0, nEnd + 4 + 2);
            return true;
        }
        char a[4096];
        ssize_t k = ::recv(fd, a, sizeof a, 0);
        if (k <= 0)
            return false;
        sBuffer.append(a, static_cast<size_t>(k));
    }
}

struct tsLoad
{
    double dRate = 0;
    double dP50 = 0, dP99 = 0, dP999 = 0; // milliseconds
    size_t nErrors = 0;
};

// One window of nConnections keep-alive clients: their latencies appended
// to aAll, their errors added to nErrors; the requests answered.
size_t tKeepAlive(unsigned nPort, int nConnections, double dSeconds, std::vector<float>& aAll, size_t& nErrors)
{
    std::atomic<bool> bRun{true};
    std::vector<std::vector<float>> aLatencies(nConnections);
    std::vector<size_t> aErrors(nConnections, 0);
    std::vector<std::thread> aThreads;
    for (int i = 0; i < nConnections; ++i)
        aThreads.emplace_back([&, i] {
            int fd = tConnect(nPort);
            std::string sBuffer;
            aLatencies[i].reserve(1 << 20);
            while (bRun && fd >= 0)
            {
                auto t0 = tClock::now();
                if (!tExchange(fd, sBuffer))
                {
                    ++aErrors[i];
                    break;
                }
                aLatencies[i].push_back(std::chrono::duration<float, std::milli>(tClock::now() - t0).count());
            }
            if (fd >= 0)
                ::close(fd);
        });
    std::this_thread::sleep_for(std::chrono::duration<double>(dSeconds));
    bRun = false;
    for (auto& t : aThreads)
        t.join();
    size_t nDone = 0;
    for (int i = 0; i < nConnections; ++i)
    {
        aAll.insert(aAll.end(), aLatencies[i].begin(), aLatencies[i].end());
        nDone += aLatencies[i].size();
        nErrors += aErrors[i];
    }
    return nDone;
}

// The rate over all the windows' time and the latencies of all of them.
tsLoad tLoadOf(std::vector<float> all, size_t nErrors, double dSeconds)
{
    tsLoad r;
    r.nErrors = nErrors;
    std::sort(all.begin(), all.end());
    r.dRate = all.size() / dSeconds;
    auto tAt = [&](double q) { return all.empty() ? 0.0 : all[std::min(all.size() - 1, size_t(q * all.size()))]; };
    r.dP50 = tAt(0.5);
    r.dP99 = tAt(0.99);
    r.dP999 = tAt(0.999);
    return r;
}

double tConnectionPerRequest(unsigned nPort, int nThreads, double dSeconds, size_t& nErrors)
{
    std::atomic<bool> bRun{true};
    std::atomic<size_t> nDone{0}, nFailed{0};
    std::vector<std::thread> aThreads;
    for (int i = 0; i < nThreads; ++i)
        aThreads.emplace_back([&] {
            std::string sBuffer;
            while (bRun)
            {
                int fd = tConnect(nPort);
                sBuffer.clear();
                if (fd >= 0 && tExchange(fd, sBuffer))
                    ++nDone;
                else
                    ++nFailed;
                if (fd >= 0)
                    ::close(fd);
            }
        });
    std::this_thread::sleep_for(std::chrono::duration<double>(dSeconds));
    bRun = false;
    for (auto& t : aThreads)
        t.join();
    nErrors = nFailed;
    return nDone / dSeconds;
}

// --- dispatch ---

class tcNullResponse : public tcServerResponse
{
public:
    std::ostream& Send() override { return m_Null; }
    void SetChunkedTransferEncoding(bool) override {}
    void SetContentLength(int64_t) override {}
    void SetContentType(const std::string&) override {}

private:
    std::ostream m_Null{nullptr};
};

class tcAnswering : public tcServerRequestHandler
{
public:
    bool handleRequest(const std::string&, tcServerResponse*) override { return true; }
};

class tcDispatchServer : public tcServer
{
public:
    bool handleRequest(const std::string& sPath, tcServerResponse* pResponse) override
    {
        return TryHandleRequest(sPath, pResponse);
    }
};

const char* const kPatterns[] = {"^/favicon\\.ico$", "^/jsonrpc/", "^/api/v[0-9]+/", "^/search\\.json\\?",
                                 "^/search\\?q="};
} // namespace

int main()
{
    std::printf("HTTP listener and dispatch, %u cores\n", std::thread::hardware_concurrency());

    tcTrivialServer server;
    tcPocoHTTPServer listener(&server, 0);
    if (!listener.StartServer())
    {
        std::printf("cannot start the listener\n");
        return 1;
    }
    tcMinimalResponder responder;

    // Windows of 1 s of each, taking turns, five (as the one window of 5 s
    // they replace) or six, until the median of their rates' ratio holds
    // still: rates and latencies over all the windows, the ratio judged the
    // windows' median.
    std::vector<float> aBase, aOurs;
    size_t nBaseFailed = 0, nOurFailed = 0;
    const qbench::tsStableMedian keepAlive = qbench::tStableMedian(
        [&] {
            const size_t nBase = tKeepAlive(responder.Port(), 64, 1.0, aBase, nBaseFailed);
            const size_t nOurs = tKeepAlive(listener.GetPort(), 64, 1.0, aOurs, nOurFailed);
            return nBase > 0 ? double(nOurs) / double(nBase) : 0.0;
        },
        5, 6);
    const tsLoad base = tLoadOf(std::move(aBase), nBaseFailed, keepAlive.nRounds);
    const tsLoad ours = tLoadOf(std::move(aOurs), nOurFailed, keepAlive.nRounds);
    std::printf("keep-alive, 64 connections, %d windows of 1 s each, taking turns:\n", keepAlive.nRounds);
    std::printf("  listener  %9.0f req/s  p50 %6.3f ms  p99 %6.3f ms  p99.9 %6.3f ms  errors %zu\n", ours.dRate,
                ours.dP50, ours.dP99, ours.dP999, ours.nErrors);
    std::printf("  baseline  %9.0f req/s  p50 %6.3f ms  p99 %6.3f ms  p99.9 %6.3f ms  errors %zu\n", base.dRate,
                base.dP50, base.dP99, base.dP999, base.nErrors);
    std::printf("  ratio to the minimal responder %.2f, %s (target >= 0.5; >= 30000/s on 8 cores; p99 < 5 ms): %s\n",
                keepAlive.dMedian, keepAlive.Said().c_str(),
                qbench::Verdict(keepAlive.dMedian >= 0.5 && ours.dP99 < 5));

    // Windows of 0.6 s of each, taking turns, five (as the one window of 3 s
    // they replace) or six, until the median of their ratio holds still.
    size_t nBaseErrors = 0, nOurErrors = 0;
    double dBaseDone = 0, dOurDone = 0;
    const qbench::tsStableMedian perRequest = qbench::tStableMedian(
        [&] {
            size_t nBaseRound = 0, nOurRound = 0;
            const double dBaseRound = tConnectionPerRequest(responder.Port(), 8, 0.6, nBaseRound);
            const double dOurRound = tConnectionPerRequest(listener.GetPort(), 8, 0.6, nOurRound);
            nBaseErrors += nBaseRound;
            nOurErrors += nOurRound;
            dBaseDone += dBaseRound;
            dOurDone += dOurRound;
            return dBaseRound > 0 ? dOurRound / dBaseRound : 0.0;
        },
        5, 6);
    const double dBase = dBaseDone / perRequest.nRounds, dOurs = dOurDone / perRequest.nRounds;
    std::printf("one connection per request, 8 clients, %d windows of 0.6 s each, taking turns:\n",
                perRequest.nRounds);
    std::printf("  listener  %9.0f req/s  errors %zu\n", dOurs, nOurErrors);
    std::printf("  baseline  %9.0f req/s  errors %zu\n", dBase, nBaseErrors);
    std::printf("  ratio to the minimal responder %.2f, %s (target >= 5000/s): %s\n", perRequest.dMedian,
                perRequest.Said().c_str(), qbench::Verdict(dOurs >= 5000));
    listener.StopServer();

    // Dispatch: 5 handlers, only the last one matches.
    tcDispatchServer dispatch;
    for (const char* s : kPatterns)
        dispatch.AddRequestHandler(s, new tcAnswering);
    tcNullResponse response;
    const std::string sPath = "/search?q=Haus&lang=de&max=20";
    const int nDispatch = 200000;
    // Each the best of three runs or more, until their median holds still.
    int nHits = 0;
    const double dOursUs = qbench::tBestMs(3, [&] {
        nHits = 0;
        for (int i = 0; i < nDispatch; ++i)
            nHits += dispatch.handleRequest(sPath, &response);
    }) * 1000.0 / nDispatch;

    // The baseline compiles each pattern on every test, as the dispatcher
    // would without compiling once when a handler is added.
    const std::wstring sWidePath(sPath.begin(), sPath.end());
    std::vector<std::wstring> asPatterns;
    for (const char* s : kPatterns)
        asPatterns.emplace_back(s, s + std::strlen(s));
    const int nCompile = 20000;
    int nBaseHits = 0;
    const double dBaseUs = qbench::tBestMs(3, [&] {
        nBaseHits = 0;
        for (int i = 0; i < nCompile; ++i)
            for (const std::wstring& s : asPatterns)
                if (tRegContains(sWidePath, s, true))
                {
                    ++nBaseHits;
                    break;
                }
    }) * 1000.0 / nCompile;
    std::printf("dispatch over 5 handlers, the last matching:\n");
    std::printf("  compiled once     %7.3f us per request (%d of %d answered; target <= 2 us): %s\n", dOursUs, nHits,
                nDispatch, qbench::Verdict(dOursUs <= 2));

    std::printf("  compiled per test %7.3f us per request (%d of %d answered)\n", dBaseUs, nBaseHits, nCompile);
    std::printf("  ratio %.3f (compiled once / compiled per test)\n", dBaseUs > 0 ? dOursUs / dBaseUs : 0.0);
    return 0;
}
