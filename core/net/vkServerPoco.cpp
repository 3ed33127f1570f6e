#include "net/vkServerPoco.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "foundation/vkParallel.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <array>
#include <cerrno>
#include <atomic>
#include <limits>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

namespace
{
// The most request threads one listener runs.
constexpr unsigned kMaxRequestThreads = 64;
// Pending connections the system keeps before the listener accepts them.
constexpr int kListenBacklog = 64;
// After an error reply the rest of the request is read and dropped for this
// long, so that the client reads the reply instead of a reset.
constexpr unsigned kLingerMs = 2000;
// Body bytes collected before they go out.
constexpr size_t kBodyBufferBytes = 16 * 1024;

const char* tReason(int nStatus)
{
    switch (nStatus)
    {
    case 200: return "OK";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 421: return "Misdirected Request";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Unknown";
    }
}

// A complete small reply whose body is its reason phrase, and the detail
// on a line of its own when there is one.
std::string tPlainReply(int nStatus, bool bClose, bool bHead, const std::string& sDetail = std::string())
{
    std::string sBody = std::string(tReason(nStatus)) + "\n";
    if (!sDetail.empty())
        sBody += sDetail + "\n";
    std::string s = "HTTP/1.1 " + std::to_string(nStatus) + " " + tReason(nStatus) + "\r\n";
    s += "Content-Type: text/plain; charset=utf-8\r\n";
    s += "Content-Length: " + std::to_string(sBody.size()) + "\r\n";
    if (bClose)
        s += "Connection: close\r\n";
    s += "\r\n";
    if (!bHead)
        s += sBody;
    return s;
}

// Waits at most nTimeoutMs until a non-blocking socket takes bytes again;
// false when it failed or stalled.
bool tWaitWritable(int fd, unsigned nTimeoutMs)
{
    for (;;)
    {
        pollfd pfd{fd, POLLOUT, 0};
        const int r = ::poll(&pfd, 1, static_cast<int>(nTimeoutMs));
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0 && (pfd.revents & POLLOUT) && !(pfd.revents & (POLLERR | POLLHUP));
    }
}

// After a send that failed: whether it may be tried again (interrupted, or
// the client took nothing and became writable within nTimeoutMs).
bool tMaySendAgain(int fd, unsigned nTimeoutMs)
{
    return errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && tWaitWritable(fd, nTimeoutMs));
}

// Sends every byte on a non-blocking socket, waiting at most nTimeoutMs each
// time the client takes nothing; false when it failed or stalled.
bool tSendAll(int fd, const char* p, size_t n, unsigned nTimeoutMs, int nFlags = 0)
{
    while (n > 0)
    {
        ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL | nFlags);
        if (k > 0)
        {
            p += k;
            n -= static_cast<size_t>(k);
            continue;
        }
        if (k < 0 && tMaySendAgain(fd, nTimeoutMs))
            continue;
        return false;
    }
    return true;
}

// The same for two pieces in a row (a header and its body), in one call
// while the socket takes them: copying the body behind the header cost an
// allocation of its size per reply.
bool tSendAllTwo(int fd, const char* p1, size_t n1, const char* p2, size_t n2, unsigned nTimeoutMs)
{
    while (n1 > 0)
    {
        iovec aParts[2] = {{const_cast<char*>(p1), n1}, {const_cast<char*>(p2), n2}};
        msghdr msg{};
        msg.msg_iov = aParts;
        msg.msg_iovlen = n2 > 0 ? 2 : 1;
        ssize_t k = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (k > 0)
        {
            size_t nSent = static_cast<size_t>(k);
            const size_t nFirst = std::min(nSent, n1);
            p1 += nFirst;
            n1 -= nFirst;
            nSent -= nFirst;
            p2 += nSent;
            n2 -= nSent;
            continue;
        }
        if (k < 0 && tMaySendAgain(fd, nTimeoutMs))
            continue;
        return false;
    }
    return tSendAll(fd, p2, n2, nTimeoutMs);
}

// The same for n bytes of a file from its start.
bool tSendFile(int fd, int nFile, size_t n, unsigned nTimeoutMs)
{
    off_t nAt = 0;
    while (static_cast<size_t>(nAt) < n)
    {
        const ssize_t k = ::sendfile(fd, nFile, &nAt, n - static_cast<size_t>(nAt));
        if (k > 0)
            continue;
        if (k < 0 && tMaySendAgain(fd, nTimeoutMs))
            continue;
        return false;
    }
    return true;
}
}

// tsKeptBody, tcRequestPool and tcHTTPConnection are not file-local: the
// listener state, which the header names, holds them.

// The request body, kept for the handler as it arrives. Nothing is
// reserved for the length a request claims: the connection reserves it
// only for a request of a live session, whose limit it knows by then.
struct tsKeptBody
{
    using value_type = std::string;
    struct reader
    {
        template <bool isRequest, class Fields>
        explicit reader(http::header<isRequest, Fields>&, value_type& sBody) : m_sBody(sBody)
        {
        }
        void init(const boost::optional<std::uint64_t>&, beast::error_code& ec) { ec = {}; }
        template <class ConstBufferSequence>
        std::size_t put(const ConstBufferSequence& buffers, beast::error_code& ec)
        {
            ec = {};
            size_t n = 0;
            try
            {
                for (const auto b : beast::buffers_range_ref(buffers))
                {
                    m_sBody.append(static_cast<const char*>(b.data()), b.size());
                    n += b.size();
                }
            }
            catch (const std::exception&)
            {
                ec = http::error::body_limit;
            }
            return n;
        }
        void finish(beast::error_code& ec) { ec = {}; }
        value_type& m_sBody;
    };
};

class tcHTTPConnection;

// tcRequestPool runs complete requests on a fixed set of threads; a request
// that finds every thread busy waits for one. A connection has at most one
// request here, so the open connections bound the queue. The thread
// that went idle last is woken first, so that a light load keeps few threads
// warm instead of cycling through all of them.
// Of the busy threads only about as many as there are cores take work
// while each of them finishes its request within kStallMicroseconds: more
// would only take turns on the same cores, each reply waiting behind the
// others' time slices. A thread whose request takes longer (it waits for a
// lock, the main thread, the disk) no longer counts, and another takes the
// next request; one idle thread watches for that while requests wait.
class tcRequestPool
{
public:
    static constexpr int kSpinMicroseconds = 50;
    static constexpr int kStallMicroseconds = 2000;

    ~tcRequestPool() { Stop(); }

    // nRunning: how many threads take work while none of them stalls.
    void Start(unsigned nThreads, unsigned nRunning)
    {
        m_nRunning = std::clamp(nRunning, 1u, std::max(1u, nThreads));
        m_aWorkers.reserve(nThreads);
        for (unsigned i = 0; i < nThreads; ++i)
            m_aWorkers.push_back(std::make_unique<tsWorker>());
        for (unsigned i = 0; i < nThreads; ++i)
            m_aThreads.emplace_back([this, i] { Run(*m_aWorkers[i]); });
    }

    bool Enqueue(std::shared_ptr<tcHTTPConnection> pConnection)
    {
        tsWorker* pWake = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_bStop)
                return false;
            m_Queue.push_back(std::move(pConnection));
            m_nQueued.store(m_Queue.size(), std::memory_order_release);
            // A thread that looks for work already takes it without being
            // woken: under load most requests pass without a wake-up.
            if (m_Queue.size() > m_nSpinning)
                pWake = TakeIdleToWake(tClock::now());
        }
        if (pWake)
            pWake->cond.notify_one();
        return true;
    }

    // Runs what is queued, then ends every thread.
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bStop = true;
            for (tsWorker* p : m_apIdle)
                p->bWoken = true;
            m_apIdle.clear();
        }
        for (auto& p : m_aWorkers)
            p->cond.notify_one();
        for (std::thread& t : m_aThreads)
            if (t.joinable())
                t.join();
        m_aThreads.clear();
    }

private:
    using tClock = std::chrono::steady_clock;

    struct tsWorker
    {
        std::condition_variable cond;
        bool bWoken = false;
        // Serving a request since tSince; under m_Mutex.
        bool bBusy = false;
        tClock::time_point tSince;
    };

    void Run(tsWorker& self);

    // Under m_Mutex: whether one more thread may take a waiting request.
    bool MayTake(tClock::time_point tNow) const
    {
        if (m_bStop)
            return true;
        unsigned nRunning = 0;
        for (const auto& p : m_aWorkers)
            if (p->bBusy && tNow - p->tSince < std::chrono::microseconds(kStallMicroseconds))
                ++nRunning;
        return nRunning < m_nRunning;
    }

    // Under m_Mutex, with requests waiting: the idle thread to wake (the
    // caller notifies it after the mutex), when one may take a request or
    // none watches the waiting ones yet; else null.
    tsWorker* TakeIdleToWake(tClock::time_point tNow)
    {
        if (m_apIdle.empty() || (m_bWatched && !MayTake(tNow)))
            return nullptr;
        tsWorker* p = m_apIdle.back();
        m_apIdle.pop_back();
        p->bWoken = true;
        return p;
    }

    std::mutex m_Mutex;
    std::deque<std::shared_ptr<tcHTTPConnection>> m_Queue;
    // The queue's length, for threads that look without the mutex.
    std::atomic<size_t> m_nQueued{0};
    // Threads that look for work a moment before they sleep; under m_Mutex.
    unsigned m_nSpinning = 0;
    std::vector<std::unique_ptr<tsWorker>> m_aWorkers;
    // Idle threads, the latest last.
    std::vector<tsWorker*> m_apIdle;
    std::vector<std::thread> m_aThreads;
    unsigned m_nRunning = 1;
    // An idle thread wakes now and then to see whether the busy ones stall
    // while requests wait; under m_Mutex.
    bool m_bWatched = false;
    bool m_bStop = false;
};

// tsHTTPServerState is a running listener: the accepting socket, the
// threads that read and write connections, the request threads and the
// open connections.
struct tsHTTPServerState
{
    explicit tsHTTPServerState(const tsHTTPServerLimits& limits)
        : m_Limits(limits), m_Acceptor(net::make_strand(m_Context)), m_AcceptRetry(m_Acceptor.get_executor())
    {
    }
    ~tsHTTPServerState();

    void Accept();
    // False when the connection is one too many: of its peer, or of all
    // when no other peer's waiting connection can make room.
    bool Register(const std::shared_ptr<tcHTTPConnection>& p);
    void Unregister(tcHTTPConnection* p, const std::string& sPeer);
    std::vector<std::shared_ptr<tcHTTPConnection>> Connections();
    void Shutdown();
    // Hands a request the listener answered itself to the dispatcher.
    void Report(const tsServedRequest& served);
    // Moves the bytes a request without a session holds from nFrom to nTo
    // in the budget such requests share (bOpen: the one of a document
    // served without log-on); false, with nothing moved, when the budget or
    // the peer's share cannot take them.
    bool Charge(bool bOpen, const std::string& sPeer, uint64_t nFrom, uint64_t nTo);

    tsHTTPServerLimits m_Limits;
    std::shared_ptr<tcPocoRequestHandlerFactory> m_pFactory;
    std::atomic<bool> m_bStopping{false};
    uint16_t m_nPort = 0;
    // Connections unregister themselves as they go, also while the context
    // below is destroyed, so the list outlives it.
    std::mutex m_ConnectionsMutex;
    std::unordered_map<tcHTTPConnection*, std::weak_ptr<tcHTTPConnection>> m_Connections;
    // Open connections per peer address, under m_ConnectionsMutex.
    std::unordered_map<std::string, unsigned> m_mapPeerConnections;
    // Numbers the connections in the order they came.
    uint64_t m_nAccepted = 0;
    // The bytes held by strangers' requests, all and per peer, and by
    // requests of a document served without log-on.
    std::mutex m_BudgetMutex;
    uint64_t m_nBeforeLogonBytes = 0;
    uint64_t m_nOpenBytes = 0;
    std::unordered_map<std::string, uint64_t> m_mapPeerBeforeLogonBytes;
    net::io_context m_Context;
    std::optional<net::executor_work_guard<net::io_context::executor_type>> m_Work;
    tcp::acceptor m_Acceptor;
    net::steady_timer m_AcceptRetry;
    std::vector<std::thread> m_aIOThreads;
    tcRequestPool m_Pool;
};

// tcPocoServerResponseSink writes one reply to its connection as the handler
// produces it: the header at Send, then the body in the framing the headers
// promised, through a small buffer.
class tcPocoServerResponseSink : public std::streambuf
{
public:
    tcPocoServerResponseSink(int fd, unsigned nWriteTimeoutMs, bool bHttp11, bool bKeepAlive, bool bHead)
        : m_Stream(this), m_fd(fd), m_nWriteTimeoutMs(nWriteTimeoutMs), m_bHttp11(bHttp11), m_bKeepAlive(bKeepAlive),
          m_bHead(bHead)
    {
    }

    std::ostream& Send();
    bool IsSent() const { return m_bSent; }
    // A whole body of known length, from its memory file when it has one.
    void SendShared(const tcSharedBody& body);
    // A plain reply with its reason as the body, when nothing went out yet.
    void SendPlain(int nStatus);
    // The reply cannot be completed: the connection closes after it.
    void Abandon()
    {
        m_bAbandoned = true;
        m_bKeepAlive = false;
    }
    // Sends what is left; true when the connection may serve another request.
    bool Finish();
    // Body bytes that went out.
    uint64_t BodyBytes() const { return m_nBodyBytes; }
    // The reply is kept in memory and sent nMs after it is complete.
    void HoldFor(unsigned nMs)
    {
        if (!m_bSent)
            m_nHoldMs = nMs;
    }
    unsigned HeldMs() const { return m_nHoldMs; }
    // The kept reply, taken once.
    std::string TakeHeld() { return std::move(m_sHeld); }

    int m_nStatus = 200;
    // Seconds of a Retry-After header; 0 for none.
    unsigned m_nRetryAfter = 0;
    std::string m_sContentType;
    int64_t m_nContentLength = -1;
    bool m_bChunked = false;

protected:
    int_type overflow(int_type c) override;
    // A long write into a body of known length goes to the socket from the
    // caller's bytes, not through the buffer.
    std::streamsize xsputn(const char* p, std::streamsize n) override;
    int sync() override { return FlushBody(false) ? 0 : -1; }

private:
    enum teBody
    {
        BODY_UNDECIDED, // no length given: decided at the first flush
        BODY_LENGTH,    // Content-Length bytes, the rest dropped
        BODY_CHUNKED,   // one chunk per flush
        BODY_CLOSE,     // up to the end of the connection
        BODY_NONE       // a reply without a body (HEAD)
    };

    // The status line and headers, once the framing is known.
    void WriteHeader();
    bool FlushBody(bool bFinal);
    bool Transmit(const char* p, size_t n, int nFlags = 0);
    // Two pieces, the second right after the first.
    bool TransmitTwo(const char* p1, size_t n1, const char* p2, size_t n2);

    std::ostream m_Stream;
    int m_fd;
    unsigned m_nWriteTimeoutMs;
    bool m_bHttp11;
    bool m_bKeepAlive;
    bool m_bHead;
    bool m_bSent = false;
    bool m_bFailed = false;
    bool m_bAbandoned = false;
    bool m_bFinished = false;
    teBody m_eBody = BODY_CLOSE;
    int64_t m_nRemaining = 0;
    uint64_t m_nBodyBytes = 0;
    // Bytes that go out before the buffered body: the header, chunk lines.
    std::string m_sOut;
    // The request thread's own buffer (see Send).
    char* m_pBuffer = nullptr;
    unsigned m_nHoldMs = 0;
    std::string m_sHeld;
};

std::ostream& tcPocoServerResponseSink::Send()
{
    if (m_bSent)
        return m_Stream;
    m_bSent = true;
    if (m_bHead || m_nStatus == 204 || m_nStatus == 304)
        m_eBody = BODY_NONE;
    else if (m_bChunked && m_bHttp11)
        m_eBody = BODY_CHUNKED;
    else if (m_nContentLength >= 0)
        m_eBody = BODY_LENGTH;
    else
        // A body that fits the buffer goes out with its length, a longer
        // one chunked: either way the connection can stay open.
        m_eBody = BODY_UNDECIDED;
    m_nRemaining = m_nContentLength;
    if (m_eBody != BODY_UNDECIDED)
        WriteHeader();
    // Kept by the thread between its requests, one at a time: a buffer this
    // size fresh from the heap for every reply cost more than a small
    // reply itself.
    thread_local std::unique_ptr<char[]> t_aBuffer;
    if (!t_aBuffer)
        t_aBuffer.reset(new char[kBodyBufferBytes]);
    m_pBuffer = t_aBuffer.get();
    setp(m_pBuffer, m_pBuffer + kBodyBufferBytes);
    return m_Stream;
}

void tcPocoServerResponseSink::WriteHeader()
{
    m_sOut = "HTTP/1.1 " + std::to_string(m_nStatus) + " " + tReason(m_nStatus) + "\r\n";
    if (!m_sContentType.empty())
    {
        // Line breaks in a type would start headers of their own.
        m_sOut += "Content-Type: ";
        for (char c : m_sContentType)
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
                m_sOut += c;
        m_sOut += "\r\n";
    }
    if (m_nRetryAfter > 0)
        m_sOut += "Retry-After: " + std::to_string(m_nRetryAfter) + "\r\n";
    if (m_eBody == BODY_CHUNKED || (m_eBody == BODY_NONE && m_bChunked && m_bHttp11))
        m_sOut += "Transfer-Encoding: chunked\r\n";
    else if (m_eBody == BODY_LENGTH || (m_eBody == BODY_NONE && m_nContentLength >= 0))
        m_sOut += "Content-Length: " + std::to_string(m_nContentLength) + "\r\n";
    if (!m_bKeepAlive || m_eBody == BODY_CLOSE)
    {
        m_sOut += "Connection: close\r\n";
        m_bKeepAlive = false;
    }
    else if (!m_bHttp11)
        m_sOut += "Connection: keep-alive\r\n";
    m_sOut += "\r\n";
}

void tcPocoServerResponseSink::SendPlain(int nStatus)
{
    if (m_bSent)
        return;
    const std::string sBody = std::string(tReason(nStatus)) + "\n";
    m_nStatus = nStatus;
    m_sContentType = "text/plain; charset=utf-8";
    m_bChunked = false;
    m_nContentLength = static_cast<int64_t>(sBody.size());
    Send() << sBody;
}

tcPocoServerResponseSink::int_type tcPocoServerResponseSink::overflow(int_type c)
{
    if (!FlushBody(false))
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof()))
    {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize tcPocoServerResponseSink::xsputn(const char* p, std::streamsize n)
{
    if (m_eBody != BODY_LENGTH || n <= epptr() - pptr())
        return std::streambuf::xsputn(p, n);
    if (!FlushBody(false))
        return 0;
    size_t nSend = static_cast<size_t>(n);
    if (static_cast<int64_t>(nSend) > m_nRemaining)
    {
        // As in FlushBody: the surplus would be read as the next reply.
        nSend = static_cast<size_t>(m_nRemaining);
        m_bAbandoned = true;
    }
    if (nSend > 0 && !Transmit(p, nSend))
        return 0;
    m_nRemaining -= static_cast<int64_t>(nSend);
    m_nBodyBytes += nSend;
    return n;
}

bool tcPocoServerResponseSink::FlushBody(bool bFinal)
{
    if (!m_bSent)
        return false;
    const char* p = pbase();
    size_t n = static_cast<size_t>(pptr() - pbase());
    setp(m_pBuffer, m_pBuffer + kBodyBufferBytes);
    if (m_bFailed || m_bFinished)
        return false;
    if (m_eBody == BODY_UNDECIDED)
    {
        if (bFinal)
        {
            m_eBody = BODY_LENGTH;
            m_nContentLength = m_nRemaining = static_cast<int64_t>(n);
        }
        else
            m_eBody = m_bHttp11 ? BODY_CHUNKED : BODY_CLOSE;
        WriteHeader();
    }
    switch (m_eBody)
    {
    case BODY_LENGTH:
        if (static_cast<int64_t>(n) > m_nRemaining)
        {
            // More than the length announced: the surplus would be read as
            // the next reply.
            n = static_cast<size_t>(m_nRemaining);
            m_bAbandoned = true;
        }
        m_nRemaining -= static_cast<int64_t>(n);
        break;
    case BODY_CHUNKED:
        if (n > 0)
        {
            m_nBodyBytes += n;
            char sSize[24];
            std::snprintf(sSize, sizeof sSize, "%zx\r\n", n);
            m_sOut += sSize;
            m_sOut.append(p, n);
            m_sOut += "\r\n";
            n = 0;
        }
        if (bFinal)
            m_sOut += "0\r\n\r\n";
        break;
    case BODY_CLOSE: break;
    case BODY_NONE: n = 0; break;
    case BODY_UNDECIDED: break;
    }
    m_nBodyBytes += n;
    if (!m_sOut.empty())
    {
        bool bOk = TransmitTwo(m_sOut.data(), m_sOut.size(), p, n);
        m_sOut.clear();
        return bOk;
    }
    return n == 0 || Transmit(p, n);
}

bool tcPocoServerResponseSink::TransmitTwo(const char* p1, size_t n1, const char* p2, size_t n2)
{
    if (m_nHoldMs)
    {
        m_sHeld.append(p1, n1);
        m_sHeld.append(p2, n2);
        return true;
    }
    if (!tSendAllTwo(m_fd, p1, n1, p2, n2, m_nWriteTimeoutMs))
        m_bFailed = true;
    return !m_bFailed;
}

bool tcPocoServerResponseSink::Transmit(const char* p, size_t n, int nFlags)
{
    if (m_nHoldMs)
    {
        m_sHeld.append(p, n);
        return true;
    }
    if (!tSendAll(m_fd, p, n, m_nWriteTimeoutMs, nFlags))
        m_bFailed = true;
    return !m_bFailed;
}

void tcPocoServerResponseSink::SendShared(const tcSharedBody& body)
{
    const std::string& sBytes = body.Bytes();
    if (!m_bSent)
    {
        m_bChunked = false;
        m_nContentLength = static_cast<int64_t>(sBytes.size());
        Send();
    }
    if (m_nHoldMs || m_eBody != BODY_LENGTH || sBytes.empty() || pptr() != pbase() ||
        m_nRemaining != static_cast<int64_t>(sBytes.size()) || m_bFailed || m_bFinished)
    {
        m_Stream.write(sBytes.data(), static_cast<std::streamsize>(sBytes.size()));
        return;
    }
    // A small body goes out with the header in one call: a second send
    // costs more than the copy.
    if (sBytes.size() <= kBodyBufferBytes)
    {
        const bool bOk = TransmitTwo(m_sOut.data(), m_sOut.size(), sBytes.data(), sBytes.size());
        m_sOut.clear();
        if (!bOk)
            return;
        m_nRemaining = 0;
        m_nBodyBytes += sBytes.size();
        return;
    }
    // The header leaves with the first bytes of the body, which a large
    // body sends from its file: the connection takes the pages themselves,
    // with no copy of them per request.
    if (!m_sOut.empty())
    {
        const bool bOk = Transmit(m_sOut.data(), m_sOut.size(), MSG_MORE);
        m_sOut.clear();
        if (!bOk)
            return;
    }
    if (body.File() >= 0)
    {
        if (!tSendFile(m_fd, body.File(), sBytes.size(), m_nWriteTimeoutMs))
        {
            m_bFailed = true;
            return;
        }
    }
    else if (!Transmit(sBytes.data(), sBytes.size()))
        return;
    m_nRemaining = 0;
    m_nBodyBytes += sBytes.size();
}

bool tcPocoServerResponseSink::Finish()
{
    if (m_bFinished)
        return false;
    if (!m_bSent)
        Send();
    // Not through the stream's flush: that would fix an undecided framing
    // as chunked.
    FlushBody(true);
    m_bFinished = true;
    if (m_eBody == BODY_LENGTH && m_nRemaining > 0)
        m_bAbandoned = true; // the client waits for bytes that never come
    return m_bKeepAlive && !m_bFailed && !m_bAbandoned && m_eBody != BODY_CLOSE;
}

// tcHTTPConnection is one client connection. Its reads, timers and error
// replies run on its strand and hold no thread while they wait; a complete
// request is served on a request thread (or, when the dispatcher answers it
// at once, on the thread that read it), which writes the reply itself and
// then hands the connection back.
class tcHTTPConnection : public std::enable_shared_from_this<tcHTTPConnection>
{
public:
    tcHTTPConnection(tsHTTPServerState& state, tcp::socket socket)
        : m_State(state), m_Socket(std::move(socket)), m_Timer(m_Socket.get_executor()),
          m_DelayTimer(m_Socket.get_executor())
    {
        // Asked once: the peer of a connection stays the same.
        beast::error_code ec;
        const tcp::endpoint peer = m_Socket.remote_endpoint(ec);
        m_sPeer = ec ? std::string() : peer.address().to_string();
        const tcp::endpoint local = m_Socket.local_endpoint(ec);
        m_sLocal = ec ? std::string() : local.address().to_string();
    }
    ~tcHTTPConnection()
    {
        Uncharge();
        m_State.Unregister(this, m_sPeer);
    }

    net::any_io_executor Executor() { return m_Socket.get_executor(); }
    const std::string& Peer() const { return m_sPeer; }
    // Waiting for a request (idle or slow) or lingering after a refusal:
    // a connection that may go when slots run short. Read without the lock.
    bool Evictable() const { return m_bEvictable; }
    void MarkEvicted() { m_bEvictable = false; }
    // A request of a live session came on it. Read without the lock.
    bool HadSession() const { return m_bHadSession; }

    // Closes the connection unless a request of it is being served.
    void CloseIfWaiting()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_ePhase == PHASE_READING || m_ePhase == PHASE_LINGERING)
            Close();
    }

    uint64_t m_nSerial = 0;

    // bRefuse: one connection too many, answered 503 and closed.
    void Start(bool bRefuse)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        beast::error_code ec;
        m_Socket.set_option(tcp::no_delay(true), ec);
        // Request threads write with their own time-out on the raw socket.
        m_Socket.native_non_blocking(true, ec);
        if (bRefuse)
            Reply(503);
        else
            ReadRequest();
    }

    // On a request thread, or (bHere) on the listener's thread that read
    // the request, with the connection's mutex not held.
    void Serve(bool bHere = false);

    void CloseIfIdle()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_ePhase != PHASE_SERVING)
            Close();
    }

    void CloseNow()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Close();
    }

    // On a request thread: the reply goes out after nMs from the strand's
    // timer, and the connection goes on from there; the thread is free at
    // once.
    void SendLater(std::string sReply, unsigned nMs, bool bKeepAlive)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_ePhase != PHASE_SERVING)
            return;
        m_pReply = std::make_shared<std::string>(std::move(sReply));
        m_DelayTimer.expires_after(std::chrono::milliseconds(nMs));
        m_DelayTimer.async_wait([self = shared_from_this(), bKeepAlive](beast::error_code ec) {
            if (ec)
                return;
            std::lock_guard<std::mutex> lock(self->m_Mutex);
            if (self->m_ePhase != PHASE_SERVING)
                return;
            self->ArmTimer(self->m_State.m_Limits.m_nWriteTimeoutMs);
            net::async_write(self->m_Socket, net::buffer(*self->m_pReply),
                             [self, bKeepAlive](beast::error_code ecWrite, std::size_t) {
                                 self->AfterServe(bKeepAlive && !ecWrite);
                             });
        });
    }

    // On a request thread, once the reply is out: the next request is read
    // from here, which saves a round through the strand per request.
    void AfterServe(bool bKeepAlive)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_ePhase != PHASE_SERVING)
            return;
        if (bKeepAlive && !m_State.m_bStopping)
            ReadRequest();
        else
            Close();
    }

private:
    // The functions below run with m_Mutex held.
    void Close()
    {
        if (m_ePhase == PHASE_CLOSED)
            return;
        m_ePhase = PHASE_CLOSED;
        Uncharge();
        DisarmTimer();
        ++m_nTimerGeneration;
        m_bTimerWaits = false;
        m_Timer.cancel();
        m_DelayTimer.cancel();
        beast::error_code ec;
        m_Socket.shutdown(tcp::socket::shutdown_both, ec);
        m_Socket.close(ec);
    }

    enum tePhase
    {
        PHASE_READING,
        PHASE_SERVING,
        PHASE_REPLYING,
        PHASE_LINGERING,
        PHASE_CLOSED
    };

    // Whose bytes the request being read holds: a stranger's (the small
    // budget), of a document served without log-on (its own budget), or
    // of a live session (no budget).
    enum teClass
    {
        CLASS_STRANGER,
        CLASS_OPEN,
        CLASS_SESSION
    };

    // The buffer's and body's memory is charged to the budget of the
    // request's class; false when it cannot take it.
    bool ChargeBuffer()
    {
        if (m_eClass == CLASS_SESSION)
            return true;
        const uint64_t n = m_Buffer.capacity() + (m_Parser ? m_Parser->get().body().capacity() : m_sBody.capacity());
        if (!m_State.Charge(m_eClass == CLASS_OPEN, m_sPeer, m_nCharged, n))
            return false;
        m_nCharged = n;
        return true;
    }

    void Uncharge()
    {
        if (m_eClass != CLASS_SESSION)
            m_State.Charge(m_eClass == CLASS_OPEN, m_sPeer, m_nCharged, 0);
        m_nCharged = 0;
    }

    // The request leaves the strangers' budget for that of its class;
    // false when that budget cannot take what it holds (it stays a
    // stranger's).
    bool Promote(teClass eClass)
    {
        if (eClass == m_eClass)
            return true;
        const teClass eOld = m_eClass;
        Uncharge();
        m_eClass = eClass;
        if (eClass == CLASS_SESSION)
            m_bHadSession = true;
        if (ChargeBuffer())
            return true;
        m_eClass = eOld;
        ChargeBuffer();
        return false;
    }

    // A stranger's request outgrows a stranger's share: it goes on when the
    // start of its line names a live session, or the document takes
    // requests without one and their budget has room. The status it gets
    // otherwise (431, or 503 when the budget is short); 0 when it goes on.
    // pStart: the start of the line when the buffer no longer holds it.
    int LeaveStrangersShare(const std::string* pStart = nullptr)
    {
        if (m_eClass != CLASS_STRANGER)
            return 0;
        const tsHTTPServerLimits& limits = m_State.m_Limits;
        if (!m_bLineAsked && limits.m_fLiveSessionInLine)
        {
            // Asked once per request, of the start of its line only.
            m_bLineAsked = true;
            const auto data = m_Buffer.data();
            const size_t n = static_cast<size_t>(std::min<uint64_t>(data.size(), limits.m_nMaxRequestBytesBeforeLogon));
            const std::string sStart = pStart ? pStart->substr(0, static_cast<size_t>(limits.m_nMaxRequestBytesBeforeLogon))
                                              : std::string(static_cast<const char*>(data.data()), n);
            if (limits.m_fLiveSessionInLine(sStart))
                return Promote(CLASS_SESSION) ? 0 : 503;
        }
        if (limits.m_fOpenWithoutSession && limits.m_fOpenWithoutSession())
            return Promote(CLASS_OPEN) ? 0 : 503;
        return 431;
    }

    // The connection closes nMs from now unless the deadline moves first.
    // The deadline moves with every request, the timer only when it fires
    // or must fire sooner: a timer's wait set and cancelled per request went
    // through the listener's one timer queue and its lock twice each time.
    void ArmTimer(unsigned nMs) { ArmTimerAt(std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs)); }

    void ArmTimerAt(std::chrono::steady_clock::time_point tAt)
    {
        m_tDeadline = tAt;
        m_bDeadline = true;
        if (!m_bTimerWaits || m_tTimerAt > m_tDeadline)
            WaitForDeadline();
    }

    // No deadline: the timer may still fire, and then does nothing.
    void DisarmTimer() { m_bDeadline = false; }

    void WaitForDeadline()
    {
        const unsigned nGeneration = ++m_nTimerGeneration;
        m_bTimerWaits = true;
        m_tTimerAt = m_tDeadline;
        m_Timer.expires_at(m_tTimerAt);
        m_Timer.async_wait([self = shared_from_this(), nGeneration](beast::error_code ec) {
            // Cancelled: a sooner wait or the close took its place.
            if (ec)
                return;
            std::lock_guard<std::mutex> lock(self->m_Mutex);
            if (nGeneration != self->m_nTimerGeneration)
                return;
            self->m_bTimerWaits = false;
            if (!self->m_bDeadline)
                return;
            if (std::chrono::steady_clock::now() >= self->m_tDeadline)
                self->Close();
            else
                self->WaitForDeadline();
        });
    }

    void ReadRequest()
    {
        if (m_State.m_bStopping)
        {
            Close();
            return;
        }
        m_ePhase = PHASE_READING;
        m_bEvictable = true;
        m_sMethod.clear();
        m_sTarget.clear();
        m_sHost.clear();
        m_sOrigin.clear();
        m_sReferer.clear();
        m_sAuthorization.clear();
        m_Parser.emplace();
        m_bHeaderChecked = false;
        m_nBodyAllowance = m_State.m_Limits.m_nMaxBodyBytes;
        m_bStrangersBody = false;
        m_nScanned = m_nLineEnd = 0;
        m_bLineAsked = false;
        // Every request starts as a stranger's, whoever sent the last one.
        Uncharge();
        m_eClass = m_State.m_Limits.m_fLiveSession ? CLASS_STRANGER : CLASS_SESSION;
        // Without sessions every connection counts as one of a session:
        // slots go by the peers' shares alone.
        if (m_eClass == CLASS_SESSION)
            m_bHadSession = true;
        // What a long request grew is not kept for the next one.
        if (m_Buffer.size() == 0)
            m_Buffer.shrink_to_fit();
        const tsHTTPServerLimits& limits = m_State.m_Limits;
        // The finer limits are checked as the bytes come; this one stops the
        // parser in any case.
        m_Parser->header_limit(static_cast<std::uint32_t>(
            std::min<uint64_t>(limits.m_nMaxRequestLineBytes + limits.m_nMaxHeaderBytes + 4, UINT32_MAX)));
        m_Parser->body_limit(limits.m_nMaxBodyBytes);
        // A request already in the buffer (pipelined) has begun.
        m_bBegun = m_Buffer.size() > 0;
        if (m_bBegun)
            BeginRequest();
        else
            // A new connection has the header time-out to send a header whole.
            ArmTimer(m_nServed == 0 ? std::min(limits.m_nIdleTimeoutMs, limits.m_nHeaderTimeoutMs)
                                    : limits.m_nIdleTimeoutMs);
        ReadSome();
    }

    // The request's first byte is in: its header has the header time-out,
    // the whole request the receive time-out, both from now.
    void BeginRequest()
    {
        const tsHTTPServerLimits& limits = m_State.m_Limits;
        m_bBegun = true;
        m_tBegan = std::chrono::steady_clock::now();
        const auto tHeader = (m_nServed == 0 ? m_tStarted : m_tBegan) + std::chrono::milliseconds(limits.m_nHeaderTimeoutMs);
        ArmTimerAt(std::min(tHeader, m_tBegan + std::chrono::milliseconds(limits.m_nReceiveTimeoutMs)));
    }

    // Parses what is buffered, then reads more until the request is
    // complete or fails. The bytes are fed to the parser here rather than
    // by the library's read, which would wait for a whole header before it
    // calls back and so could not hold the header to its limits as it comes.
    void ReadSome()
    {
        while (m_Buffer.size() > 0)
        {
            beast::error_code ec;
            size_t nUsed = 0;
            try
            {
                nUsed = m_Parser->put(m_Buffer.data(), ec);
            }
            catch (const std::length_error&)
            {
                // The parser's field store holds no field beyond 64 KiB and
                // throws rather than report it.
                OnRead(http::error::header_limit);
                return;
            }
            m_Buffer.consume(nUsed);
            // A stranger's body is refused as soon as it outgrows what a
            // stranger may send.
            if (m_bHeaderChecked && m_Parser->get().body().size() > m_nBodyAllowance)
            {
                OnRead(http::error::body_limit);
                return;
            }
            if (ec == http::error::need_more)
                break;
            if (ec || m_Parser->is_done() || (m_Parser->is_header_done() && !m_bHeaderChecked))
            {
                OnRead(ec);
                return;
            }
            if (nUsed == 0)
                break;
        }
        if (!m_Parser->is_header_done())
        {
            if (const int nStatus = HeaderTooLarge())
            {
                if (nStatus == 503)
                {
                    DisarmTimer();
                    Reply(503);
                }
                else
                    OnRead(http::error::header_limit);
                return;
            }
        }
        // Small reads for a request without a session: its bytes come in
        // steps that the budget can refuse.
        const size_t nRoom = m_eClass == CLASS_STRANGER ? 4096 : 65536;
        auto buffers = m_Buffer.prepare(nRoom);
        if (!ChargeBuffer())
        {
            DisarmTimer();
            Reply(503);
            return;
        }
        m_Socket.async_read_some(buffers, [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            {
                std::lock_guard<std::mutex> lock(self->m_Mutex);
                if (self->m_ePhase != PHASE_READING)
                    return;
                self->m_bInReadCompletion = true;
                self->OnReadSome(ec, n);
                self->m_bInReadCompletion = false;
                if (!self->m_bServeHere)
                    return;
                self->m_bServeHere = false;
            }
            self->Serve(true);
        });
    }

    void OnReadSome(beast::error_code ec, std::size_t n)
    {
        m_Buffer.commit(n);
        if (ec == net::error::eof && m_Parser->got_some())
        {
            // A body that ends with the connection.
            ec = {};
            m_Parser->put_eof(ec);
            OnRead(ec ? ec : (m_Parser->is_done() ? ec : http::error::partial_message));
            return;
        }
        if (ec == net::error::eof)
            ec = http::error::end_of_stream;
        if (ec)
        {
            OnRead(ec);
            return;
        }
        OnBytes();
    }

    // Bytes arrived: the request's own clock starts with its first byte.
    void OnBytes()
    {
        if (!m_bBegun && m_Buffer.size() > 0)
            BeginRequest();
        ReadSome();
    }

    // Whether the header read so far already breaks a limit (the request
    // line, or the fields after it): its status, 0 when it does not.
    int HeaderTooLarge()
    {
        const tsHTTPServerLimits& limits = m_State.m_Limits;
        if (m_eClass == CLASS_STRANGER && m_Buffer.size() > limits.m_nMaxRequestBytesBeforeLogon)
            if (const int nStatus = LeaveStrangersShare())
                return nStatus;
        const auto data = m_Buffer.data();
        const char* p = static_cast<const char*>(data.data());
        const size_t n = data.size();
        if (m_nLineEnd == 0)
        {
            // Only the bytes not yet looked at: a long line arrives in many
            // reads.
            const size_t nScan = static_cast<size_t>(std::min<uint64_t>(n, limits.m_nMaxRequestLineBytes + 2));
            if (nScan > m_nScanned)
                if (const void* pEnd = std::memchr(p + m_nScanned, '\n', nScan - m_nScanned))
                    m_nLineEnd = static_cast<size_t>(static_cast<const char*>(pEnd) - p) + 1;
            m_nScanned = std::max(m_nScanned, nScan);
        }
        if (m_nLineEnd == 0)
            return n > limits.m_nMaxRequestLineBytes + 2 ? 431 : 0;
        return n - m_nLineEnd > limits.m_nMaxHeaderBytes + 2 ? 431 : 0;
    }

    // The request whose header is in carries a live session in its
    // X-Session field: its bytes leave the strangers' budget.
    template <class Request> void ClaimSession(const Request& request)
    {
        if (m_eClass == CLASS_SESSION)
            return;
        const auto it = request.find(kSessionHeaderField);
        if (it != request.end() && !it->value().empty() &&
            m_State.m_Limits.m_fLiveSession(std::string(it->value().data(), it->value().size())))
            Promote(CLASS_SESSION);
    }

    // Sets the body allowance of the request whose header is in: a request
    // of a live session, or of a document served without log-on, may send
    // the whole body limit, any other only what a stranger's request may
    // hold with its header. Its status when the length it announces is
    // more (413) or the budget cannot take it (503); 0 when it goes on.
    template <class Request> int BodyWithinAllowance(const Request& request)
    {
        const tsHTTPServerLimits& limits = m_State.m_Limits;
        const auto oLength = m_Parser->content_length();
        const bool bBody = !oLength || *oLength > 0;
        if (m_eClass == CLASS_STRANGER && bBody)
        {
            uint64_t nHeader = request.target().size();
            for (const auto& field : request)
                nHeader += field.name_string().size() + field.value().size() + 4;
            const uint64_t nLeft = limits.m_nMaxRequestBytesBeforeLogon > nHeader
                                       ? limits.m_nMaxRequestBytesBeforeLogon - nHeader
                                       : 0;
            if ((!oLength || *oLength > nLeft) && limits.m_fOpenWithoutSession && limits.m_fOpenWithoutSession())
            {
                if (!Promote(CLASS_OPEN))
                    return 503;
            }
            else
            {
                m_bStrangersBody = true;
                m_nBodyAllowance = std::min(m_nBodyAllowance, nLeft);
            }
        }
        if (oLength && *oLength > m_nBodyAllowance)
            return 413;
        if (m_eClass == CLASS_SESSION && oLength && *oLength > 0)
        {
            // A session's long body grows in one step rather than by
            // doubling copies.
            try
            {
                m_Parser->get().body().reserve(static_cast<size_t>(*oLength));
            }
            catch (const std::exception&)
            {
                return 413;
            }
        }
        return 0;
    }

    // The same for a header the parser took whole: its status, 0 when it
    // goes on.
    int ParsedHeaderTooLarge()
    {
        const tsHTTPServerLimits& limits = m_State.m_Limits;
        const auto& request = m_Parser->get();
        if (request.target().size() > limits.m_nMaxRequestLineBytes)
            return 431;
        uint64_t nFields = 0;
        for (const auto& field : request)
            nFields += field.name_string().size() + field.value().size() + 4;
        if (nFields > limits.m_nMaxHeaderBytes + 2)
            return 431;
        if (m_eClass == CLASS_STRANGER && request.target().size() + nFields > limits.m_nMaxRequestBytesBeforeLogon)
        {
            // The parser took the line out of the buffer.
            std::string sStart(request.method_string().data(), request.method_string().size());
            sStart += ' ';
            sStart.append(request.target().data(),
                          std::min<size_t>(request.target().size(), limits.m_nMaxRequestBytesBeforeLogon));
            return LeaveStrangersShare(&sStart);
        }
        return 0;
    }

    void OnRead(beast::error_code ec)
    {
        if (m_ePhase != PHASE_READING)
            return;
        if (ec)
        {
            DisarmTimer();
            if (ec == http::error::header_limit)
                Reply(431);
            else if (ec == http::error::body_limit)
                Reply(413);
            else if (ec.category() == beast::error_code(http::error::bad_target).category() &&
                     ec != http::error::end_of_stream && ec != http::error::partial_message)
                Reply(400);
            else
                Close();
            return;
        }
        if (!m_Parser->is_header_done())
        {
            ReadSome();
            return;
        }
        if (!m_bHeaderChecked)
        {
            m_bHeaderChecked = true;
            const auto& request = m_Parser->get();
            m_sMethod.assign(request.method_string().data(), request.method_string().size());
            // The rest of the request has what is left of its own time.
            ArmTimerAt(m_tBegan + std::chrono::milliseconds(m_State.m_Limits.m_nReceiveTimeoutMs));
            ClaimSession(request);
            if (const int nStatus = ParsedHeaderTooLarge())
            {
                DisarmTimer();
                Reply(nStatus);
                return;
            }
            auto field = [&](http::field f) {
                const auto it = request.find(f);
                return it == request.end() ? std::string() : std::string(it->value().data(), it->value().size());
            };
            m_sHost = field(http::field::host);
            m_sOrigin = field(http::field::origin);
            m_sReferer = field(http::field::referer);
            m_sAuthorization = field(http::field::authorization);
            const tsHTTPServerLimits& limits = m_State.m_Limits;
            // A keep-alive client names the same host in every request: the
            // check is made again only when the name changes.
            if (limits.m_bCheckHost && m_sHost != m_sAcceptedHost)
            {
                if (tIsOwnHost(m_sHost, m_sLocal, limits.m_asHostNames))
                    m_sAcceptedHost = m_sHost;
                else
                {
                    DisarmTimer();
                    Reply(421);
                    return;
                }
            }
            if (const int nStatus = BodyWithinAllowance(request))
            {
                DisarmTimer();
                Reply(nStatus);
                return;
            }
        }
        if (!m_Parser->is_done())
        {
            ReadSome();
            return;
        }
        DisarmTimer();
        const auto& request = m_Parser->get();
        m_sTarget.assign(request.target().data(), request.target().size());
        m_bHttp11 = request.version() >= 11;
        m_bKeepAlive = request.keep_alive();
        m_bHead = request.method() == http::verb::head;
        m_sBody = std::move(m_Parser->get().body());
        m_Parser.reset();
        ++m_nServed;
        m_ePhase = PHASE_SERVING;
        m_bEvictable = false;
        // A request the dispatcher answers at once is served by this thread
        // when the lock is let go: a hand-over to a request thread cost a
        // thread switch per reply.
        if (m_bInReadCompletion && AnswersAtOnce())
        {
            m_bServeHere = true;
            return;
        }
        ToRequestThread();
    }

    // Under m_Mutex, with the request read whole.
    void ToRequestThread()
    {
        if (!m_State.m_Pool.Enqueue(shared_from_this()))
        {
            m_ePhase = PHASE_READING;
            Reply(503);
        }
    }

    bool AnswersAtOnce() const
    {
        const std::shared_ptr<tcPocoRequestHandlerFactory>& pFactory = m_State.m_pFactory;
        tcServer* pServer = pFactory ? pFactory->m_pServer.load() : nullptr;
        return pServer && !pServer->IsStopped() && !m_State.m_bStopping && pServer->AnswersAtOnce(m_sTarget);
    }

    // An answer of the listener's own on this strand; the connection then
    // closes.
    void Reply(int nStatus)
    {
        // Nothing more of the request is kept.
        m_Buffer.clear();
        m_Buffer.shrink_to_fit();
        if (m_Parser)
            std::string().swap(m_Parser->get().body());
        Uncharge();
        m_ePhase = PHASE_REPLYING;
        m_bEvictable = false;
        // The client can tell its user what would have been taken.
        const std::string sDetail =
            nStatus != 413 ? std::string()
            : m_bStrangersBody && m_nBodyAllowance < m_State.m_Limits.m_nMaxBodyBytes
                ? "The request names no live session: without one this server accepts a body of " +
                      std::to_string(m_nBodyAllowance) + " bytes at most."
                : "The request body is larger than this server accepts: " + std::to_string(m_nBodyAllowance) +
                      " bytes at most.";
        m_pReply = std::make_shared<std::string>(tPlainReply(nStatus, true, false, sDetail));
        tsServedRequest served;
        served.m_sMethod = m_sMethod;
        served.m_sTarget = m_sTarget;
        served.m_nStatus = nStatus;
        served.m_nBytes = m_pReply->size() - m_pReply->find("\r\n\r\n") - 4;
        served.m_bByListener = true;
        m_State.Report(served);
        ArmTimer(m_State.m_Limits.m_nWriteTimeoutMs);
        net::async_write(m_Socket, net::buffer(*m_pReply),
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             std::lock_guard<std::mutex> lock(self->m_Mutex);
                             if (self->m_ePhase != PHASE_REPLYING)
                                 return;
                             if (ec)
                                 self->Close();
                             else
                                 self->Linger();
                         });
    }

    void Linger()
    {
        beast::error_code ec;
        m_Socket.shutdown(tcp::socket::shutdown_send, ec);
        m_ePhase = PHASE_LINGERING;
        m_bEvictable = true;
        ArmTimer(kLingerMs);
        Drain();
    }

    void Drain()
    {
        m_Socket.async_read_some(net::buffer(m_aDrain),
                                 [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                     std::lock_guard<std::mutex> lock(self->m_Mutex);
                                     if (self->m_ePhase != PHASE_LINGERING)
                                         return;
                                     if (ec)
                                         self->Close();
                                     else
                                         self->Drain();
                                 });
    }

    tsHTTPServerState& m_State;
    // Serialises the socket and timer between the strand's handlers and the
    // request thread that hands the connection back.
    std::mutex m_Mutex;
    tcp::socket m_Socket;
    net::steady_timer m_Timer;
    // Holds a delayed reply (SendLater).
    net::steady_timer m_DelayTimer;
    // Only the latest wait of the timer may close the connection, and only
    // once the deadline has come.
    unsigned m_nTimerGeneration = 0;
    bool m_bTimerWaits = false;
    std::chrono::steady_clock::time_point m_tTimerAt;
    bool m_bDeadline = false;
    std::chrono::steady_clock::time_point m_tDeadline;
    beast::flat_buffer m_Buffer;
    std::optional<http::request_parser<tsKeptBody>> m_Parser;
    // The body of the request being served, taken from the parser.
    std::string m_sBody;
    // The most body bytes the request being read may send, and whether
    // that is a stranger's share (it names no live session).
    uint64_t m_nBodyAllowance = 0;
    bool m_bStrangersBody = false;
    tePhase m_ePhase = PHASE_READING;
    std::shared_ptr<std::string> m_pReply;
    std::array<char, 4096> m_aDrain;
    // The client's address, for the handlers, and the address it reached.
    std::string m_sPeer;
    std::string m_sLocal;
    // The last Host this connection's requests gave that was found its own.
    std::string m_sAcceptedHost = std::string(1, '\0');
    std::atomic<bool> m_bEvictable{false};
    // The header fields that handlers check.
    std::string m_sHost;
    std::string m_sOrigin;
    std::string m_sReferer;
    std::string m_sAuthorization;
    // The request being read or served.
    std::string m_sMethod;
    std::string m_sTarget;
    // Its first byte arrived; its header passed the limits.
    bool m_bBegun = false;
    bool m_bHeaderChecked = false;
    // In the completion of a read, on a listener's thread; and the request
    // it read whole is served there once the mutex is let go.
    bool m_bInReadCompletion = false;
    bool m_bServeHere = false;
    // Bytes of the buffer searched for the end of the request line, and
    // that end (0 while not found).
    size_t m_nScanned = 0;
    size_t m_nLineEnd = 0;
    bool m_bHttp11 = true;
    bool m_bKeepAlive = true;
    bool m_bHead = false;
    // When the connection started and the request's first byte came.
    const std::chrono::steady_clock::time_point m_tStarted = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_tBegan = m_tStarted;
    // Requests read whole on this connection.
    uint64_t m_nServed = 0;
    // The class of the request being read and the bytes charged to its
    // budget; whether the start of its line was asked for a session.
    teClass m_eClass = CLASS_STRANGER;
    uint64_t m_nCharged = 0;
    bool m_bLineAsked = false;
    std::atomic<bool> m_bHadSession{false};
};

namespace
{
thread_local std::string t_sServedPeer;
struct tsServedHeaders
{
    const std::string* pHost = nullptr;
    const std::string* pOrigin = nullptr;
    const std::string* pReferer = nullptr;
    const std::string* pAuthorization = nullptr;
};
thread_local tsServedHeaders t_ServedHeaders;
thread_local const std::string* t_pServedMethod = nullptr;
thread_local const std::string* t_pServedBody = nullptr;
// The request this thread serves is served where it was read, and its
// handler handed it over.
thread_local bool t_bServingWhereRead = false;
thread_local bool t_bHandedOver = false;

std::string tLowerASCII(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}
}

std::string tServedRequestPeer() { return t_sServedPeer; }

bool tServingWhereRead() { return t_bServingWhereRead; }

void tHandRequestOver()
{
    if (t_bServingWhereRead)
        t_bHandedOver = true;
}

bool tRequestHandedOver() { return t_bHandedOver; }

std::string tServedRequestMethod() { return t_pServedMethod ? *t_pServedMethod : std::string(); }

const std::string& tServedRequestBody()
{
    static const std::string s_sNone;
    return t_pServedBody ? *t_pServedBody : s_sNone;
}

std::string tServedRequestHeader(const std::string& sName)
{
    const std::string s = tLowerASCII(sName);
    const std::string* p = s == "host"            ? t_ServedHeaders.pHost
                           : s == "origin"        ? t_ServedHeaders.pOrigin
                           : s == "referer"       ? t_ServedHeaders.pReferer
                           : s == "authorization" ? t_ServedHeaders.pAuthorization
                                                  : nullptr;
    return p ? *p : std::string();
}

bool tIsOwnHost(const std::string& sHost, const std::string& sLocalAddress, const std::vector<std::string>& asNames)
{
    if (sHost.empty())
        return true;
    std::string s = tLowerASCII(sHost);
    if (s[0] == '[')
    {
        const size_t n = s.find(']');
        if (n == std::string::npos)
            return false;
        s = s.substr(1, n - 1);
    }
    else if (std::count(s.begin(), s.end(), ':') == 1)
        s = s.substr(0, s.find(':'));
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    if (s.empty())
        return false;
    beast::error_code ec;
    const net::ip::address local = net::ip::make_address(sLocalAddress, ec);
    if (!ec)
    {
        beast::error_code ecHost;
        const net::ip::address host = net::ip::make_address(s, ecHost);
        if (!ecHost)
        {
            if (host == local)
                return true;
            // An IPv4 client of a dual-stack socket reached a mapped address.
            if (local.is_v6() && local.to_v6().is_v4_mapped() && host.is_v4() &&
                net::ip::make_address_v4(net::ip::v4_mapped, local.to_v6()) == host.to_v4())
                return true;
            return false;
        }
    }
    if (s == "localhost")
        return true;
    // This computer's name, short and as the resolver knows it whole
    // ("host", "host.lan"): asked once, when a name first needs it.
    static const std::vector<std::string> s_asOwnNames = [] {
        std::vector<std::string> a;
        char aName[256] = {};
        if (::gethostname(aName, sizeof aName - 1) != 0 || !aName[0])
            return a;
        const std::string sName = tLowerASCII(aName);
        a.push_back(sName);
        a.push_back(sName.substr(0, sName.find('.')));
        addrinfo hints{};
        hints.ai_flags = AI_CANONNAME;
        addrinfo* pInfo = nullptr;
        if (::getaddrinfo(aName, nullptr, &hints, &pInfo) == 0 && pInfo)
        {
            if (pInfo->ai_canonname)
                a.push_back(tLowerASCII(pInfo->ai_canonname));
            ::freeaddrinfo(pInfo);
        }
        return a;
    }();
    if (std::find(s_asOwnNames.begin(), s_asOwnNames.end(), s) != s_asOwnNames.end())
        return true;
    for (const std::string& sAllowed : asNames)
        if (!sAllowed.empty() && s == tLowerASCII(sAllowed))
            return true;
    return false;
}

void tcHTTPConnection::Serve(bool bHere)
{
    bool bKeepAlive = false;
    const auto t0 = std::chrono::steady_clock::now();
    std::string sHeld;
    unsigned nHeldMs = 0;
    t_sServedPeer = m_sPeer;
    t_ServedHeaders = {&m_sHost, &m_sOrigin, &m_sReferer, &m_sAuthorization};
    t_pServedMethod = &m_sMethod;
    t_pServedBody = &m_sBody;
    try
    {
        std::unique_ptr<tcPocoRequestHandler> pHandler;
        tcPocoServerResponseSink sink(m_Socket.native_handle(), m_State.m_Limits.m_nWriteTimeoutMs, m_bHttp11,
                                      m_bKeepAlive && !m_State.m_bStopping, m_bHead);
        {
            tcPocoServerResponse response(&sink);
            pHandler = m_State.m_pFactory->createRequestHandler();
            t_bServingWhereRead = bHere;
            t_bHandedOver = false;
            const tcPocoRequestHandler::teOutcome eOutcome = pHandler->handleRequest(m_sTarget, response);
            t_bServingWhereRead = false;
            if (t_bHandedOver && !sink.IsSent())
            {
                // Served again from the start on a request thread, which
                // may wait where this thread must not.
                t_bHandedOver = false;
                t_sServedPeer.clear();
                t_ServedHeaders = {};
                t_pServedMethod = nullptr;
                t_pServedBody = nullptr;
                std::lock_guard<std::mutex> lock(m_Mutex);
                if (m_ePhase == PHASE_SERVING)
                    ToRequestThread();
                return;
            }
            t_bHandedOver = false;
            switch (eOutcome)
            {
            case tcPocoRequestHandler::REQUEST_ANSWERED:
                // Taken but not answered: an empty reply, framed so that the
                // connection can go on.
                if (!sink.IsSent() && !sink.m_bChunked && sink.m_nContentLength < 0)
                    sink.m_nContentLength = 0;
                break;
            case tcPocoRequestHandler::REQUEST_DECLINED: sink.SendPlain(404); break;
            case tcPocoRequestHandler::REQUEST_REFUSED: sink.SendPlain(503); break;
            case tcPocoRequestHandler::REQUEST_FAILED:
                // Whatever state the handler left behind goes with its
                // connection.
                sink.Abandon();
                sink.SendPlain(500);
                break;
            }
        }
        bKeepAlive = sink.Finish();
        if ((nHeldMs = sink.HeldMs()) > 0)
            sHeld = sink.TakeHeld();
        if (tcServer* pServer = pHandler ? pHandler->m_pServer : nullptr)
        {
            tsServedRequest served;
            served.m_sMethod = m_sMethod;
            served.m_sTarget = m_sTarget;
            served.m_nStatus = sink.m_nStatus;
            served.m_nBytes = sink.BodyBytes();
            served.m_nMicroseconds =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
            pServer->OnRequestServed(served);
        }
    }
    catch (const std::exception& e)
    {
        vkLogError(L"HTTP request failed: %S", e.what());
    }
    t_sServedPeer.clear();
    t_ServedHeaders = {};
    t_pServedMethod = nullptr;
    t_pServedBody = nullptr;
    t_bServingWhereRead = false;
    t_bHandedOver = false;
    // A long body is not kept for the connection's next request.
    std::string().swap(m_sBody);
    if (nHeldMs > 0 && !sHeld.empty())
        SendLater(std::move(sHeld), nHeldMs, bKeepAlive);
    else
        AfterServe(bKeepAlive);
}

void tcRequestPool::Run(tsWorker& self)
{
    // A handler's own write to a pipe or socket whose reader left raises
    // SIGPIPE, which would end the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    std::unique_lock<std::mutex> lock(m_Mutex);
    bool bSpun = false;
    for (;;)
    {
        if (!m_Queue.empty() && MayTake(tClock::now()))
        {
            std::shared_ptr<tcHTTPConnection> p = std::move(m_Queue.front());
            m_Queue.pop_front();
            m_nQueued.store(m_Queue.size(), std::memory_order_release);
            const tClock::time_point tNow = tClock::now();
            self.bBusy = true;
            self.tSince = tNow;
            // The rest of a burst goes to more threads while they may take
            // it, and waiting requests keep their watcher.
            tsWorker* pWake = m_Queue.empty() ? nullptr : TakeIdleToWake(tNow);
            lock.unlock();
            if (pWake)
                pWake->cond.notify_one();
            p->Serve();
            p.reset();
            lock.lock();
            self.bBusy = false;
            bSpun = false;
            continue;
        }
        if (m_bStop)
            return;
        // A client on a kept connection sends its next call as soon as it
        // has the reply: one thread waits for it a moment awake, so that the
        // hand-off needs no wake-up. An idle server sleeps after it.
        if (m_Queue.empty() && !bSpun && m_nSpinning == 0)
        {
            bSpun = true;
            ++m_nSpinning;
            lock.unlock();
            const auto tEnd = tClock::now() + std::chrono::microseconds(kSpinMicroseconds);
            while (m_nQueued.load(std::memory_order_acquire) == 0 && tClock::now() < tEnd)
                std::this_thread::yield();
            lock.lock();
            --m_nSpinning;
            continue;
        }
        m_apIdle.push_back(&self);
        if (!m_Queue.empty() && !m_bWatched)
        {
            // Requests wait for the busy threads: look again when those may
            // have stalled.
            m_bWatched = true;
            self.cond.wait_for(lock, std::chrono::microseconds(kStallMicroseconds), [&] { return self.bWoken; });
            m_bWatched = false;
            if (!self.bWoken)
                m_apIdle.erase(std::find(m_apIdle.begin(), m_apIdle.end(), &self));
        }
        else
            self.cond.wait(lock, [&] { return self.bWoken; });
        self.bWoken = false;
    }
}

tsHTTPServerState::~tsHTTPServerState() { Shutdown(); }

void tsHTTPServerState::Accept()
{
    // Accepted by hand rather than by async_accept, whose accept() leaves
    // the new descriptor open in every child the program starts.
    m_Acceptor.async_wait(tcp::acceptor::wait_read, [this](beast::error_code ec) {
        if (m_bStopping || !m_Acceptor.is_open())
            return;
        int fd = -1;
        if (!ec)
        {
            fd = ::accept4(m_Acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED))
            {
                Accept();
                return;
            }
        }
        if (fd < 0)
        {
            // Out of descriptors and the like: try again shortly rather than
            // spin.
            m_AcceptRetry.expires_after(std::chrono::milliseconds(50));
            m_AcceptRetry.async_wait([this](beast::error_code e) {
                if (!e)
                    Accept();
            });
            return;
        }
        tcp::socket socket(net::make_strand(m_Context));
        beast::error_code ecAssign;
        socket.assign(m_Acceptor.local_endpoint(ecAssign).protocol(), fd, ecAssign);
        if (ecAssign)
        {
            ::close(fd);
            Accept();
            return;
        }
        auto p = std::make_shared<tcHTTPConnection>(*this, std::move(socket));
        const bool bRefuse = !Register(p);
        net::dispatch(p->Executor(), [p, bRefuse] { p->Start(bRefuse); });
        Accept();
    });
}

bool tsHTTPServerState::Register(const std::shared_ptr<tcHTTPConnection>& p)
{
    // Every connection looked at is kept until the lock is gone: one whose
    // last other owner let go meanwhile would otherwise end here, and its
    // destructor unregisters under the same lock.
    std::vector<std::shared_ptr<tcHTTPConnection>> apSeen;
    std::shared_ptr<tcHTTPConnection> pVictim;
    {
        std::lock_guard<std::mutex> lock(m_ConnectionsMutex);
        m_Connections[p.get()] = p;
        p->m_nSerial = ++m_nAccepted;
        const unsigned nOfPeer = ++m_mapPeerConnections[p->Peer()];
        if (m_Limits.m_nMaxConnectionsPerPeer && nOfPeer > m_Limits.m_nMaxConnectionsPerPeer)
            return false;
        if (m_Connections.size() <= std::max(1u, m_Limits.m_nMaxConnections))
            return true;
        // Slots run short: the oldest waiting connection that no request of
        // a live session came on goes, whichever peer holds it, so that a
        // crowd of peers holding one silent connection each cannot keep a
        // fresh client out; when every waiting one had a session, the peer
        // holding most of them gives up its oldest.
        const std::string* pTop = nullptr;
        unsigned nTop = 0;
        for (const auto& kv : m_mapPeerConnections)
            if (kv.second > nTop)
            {
                nTop = kv.second;
                pTop = &kv.first;
            }
        const bool bTopMayGive = pTop && *pTop != p->Peer() && nTop > nOfPeer;
        uint64_t nOldest = UINT64_MAX;
        uint64_t nOldestOfTop = UINT64_MAX;
        std::shared_ptr<tcHTTPConnection> pOfTop;
        for (auto& entry : m_Connections)
            if (auto pOther = entry.second.lock())
            {
                if (pOther != p && pOther->Evictable())
                {
                    if (!pOther->HadSession() && pOther->m_nSerial < nOldest)
                    {
                        nOldest = pOther->m_nSerial;
                        pVictim = pOther;
                    }
                    if (bTopMayGive && pOther->Peer() == *pTop && pOther->m_nSerial < nOldestOfTop)
                    {
                        nOldestOfTop = pOther->m_nSerial;
                        pOfTop = pOther;
                    }
                }
                apSeen.push_back(std::move(pOther));
            }
        if (!pVictim)
            pVictim = std::move(pOfTop);
        if (!pVictim)
            return false;
        // Chosen once: the next newcomer picks another.
        pVictim->MarkEvicted();
    }
    net::post(pVictim->Executor(), [pVictim] { pVictim->CloseIfWaiting(); });
    return true;
}

void tsHTTPServerState::Report(const tsServedRequest& served)
{
    tcServer* pServer = m_pFactory ? m_pFactory->m_pServer.load() : nullptr;
    if (!pServer)
        return;
    try
    {
        pServer->OnRequestServed(served);
    }
    catch (...)
    {
    }
}

bool tsHTTPServerState::Charge(bool bOpen, const std::string& sPeer, uint64_t nFrom, uint64_t nTo)
{
    if (nFrom == nTo)
        return true;
    std::lock_guard<std::mutex> lock(m_BudgetMutex);
    if (bOpen)
    {
        if (nTo > nFrom && m_nOpenBytes - nFrom + nTo > m_Limits.m_nOpenBytes)
            return false;
        m_nOpenBytes = m_nOpenBytes - nFrom + nTo;
        return true;
    }
    uint64_t& nPeer = m_mapPeerBeforeLogonBytes[sPeer];
    if (nTo > nFrom &&
        (m_nBeforeLogonBytes - nFrom + nTo > m_Limits.m_nBeforeLogonBytes ||
         nPeer - nFrom + nTo > m_Limits.m_nBeforeLogonBytesPerPeer))
    {
        if (nPeer == 0)
            m_mapPeerBeforeLogonBytes.erase(sPeer);
        return false;
    }
    m_nBeforeLogonBytes = m_nBeforeLogonBytes - nFrom + nTo;
    nPeer = nPeer - nFrom + nTo;
    if (nPeer == 0)
        m_mapPeerBeforeLogonBytes.erase(sPeer);
    return true;
}

void tsHTTPServerState::Unregister(tcHTTPConnection* p, const std::string& sPeer)
{
    std::lock_guard<std::mutex> lock(m_ConnectionsMutex);
    if (m_Connections.erase(p) == 0)
        return;
    auto it = m_mapPeerConnections.find(sPeer);
    if (it != m_mapPeerConnections.end() && --it->second == 0)
        m_mapPeerConnections.erase(it);
}

std::vector<std::shared_ptr<tcHTTPConnection>> tsHTTPServerState::Connections()
{
    std::vector<std::shared_ptr<tcHTTPConnection>> a;
    std::lock_guard<std::mutex> lock(m_ConnectionsMutex);
    for (auto& entry : m_Connections)
        if (auto p = entry.second.lock())
            a.push_back(std::move(p));
    return a;
}

void tsHTTPServerState::Shutdown()
{
    m_bStopping = true;
    const bool bThreads = !m_aIOThreads.empty();
    // Runs f on executor ex and waits for it while the threads run, but
    // not for ever: a stop must reach a listener whose threads are stuck.
    auto tRunOn = [bThreads](auto ex, auto f) {
        if (!bThreads)
        {
            f();
            return;
        }
        auto pDone = std::make_shared<std::promise<void>>();
        std::future<void> done = pDone->get_future();
        net::post(ex, [pDone, f] {
            f();
            pDone->set_value();
        });
        done.wait_for(std::chrono::seconds(5));
    };
    tRunOn(m_Acceptor.get_executor(), [this] {
        beast::error_code ec;
        m_Acceptor.close(ec);
        m_AcceptRetry.cancel();
    });
    // Idle connections close now; those being served finish their request.
    for (auto& p : Connections())
        net::post(p->Executor(), [p] { p->CloseIfIdle(); });
    m_Pool.Stop();
    for (auto& p : Connections())
        net::post(p->Executor(), [p] { p->CloseNow(); });
    m_Work.reset();
    if (bThreads)
    {
        // Everything is closed, so the threads run out of work; a stuck
        // operation must not hold the caller for ever.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!m_Context.stopped() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_Context.stop();
        for (std::thread& t : m_aIOThreads)
            if (t.joinable())
                t.join();
        m_aIOThreads.clear();
    }
}

// --- tcPocoServerResponse ---

tcPocoServerResponse::tcPocoServerResponse(tcPocoServerResponseSink* pSink) : m_pSink(pSink) {}

tcPocoServerResponse::~tcPocoServerResponse() = default;

std::ostream& tcPocoServerResponse::Send() { return m_pSink->Send(); }

void tcPocoServerResponse::SendShared(const tcSharedBody& body) { m_pSink->SendShared(body); }

void tcPocoServerResponse::SendStatus(int nStatus) { m_pSink->SendPlain(nStatus); }

void tcPocoServerResponse::SetChunkedTransferEncoding(bool bChunked)
{
    if (!m_pSink->IsSent())
        m_pSink->m_bChunked = bChunked;
}

void tcPocoServerResponse::SetContentLength(int64_t nLength)
{
    if (!m_pSink->IsSent())
        m_pSink->m_nContentLength = nLength < 0 ? -1 : nLength;
}

void tcPocoServerResponse::SetContentType(const std::string& sType)
{
    if (!m_pSink->IsSent())
        m_pSink->m_sContentType = sType;
}

bool tcPocoServerResponse::IsSent() const { return m_pSink->IsSent(); }

void tcPocoServerResponse::DelayReply(unsigned nMs) { m_pSink->HoldFor(nMs); }

void tcPocoServerResponse::SetRetryAfter(unsigned nSeconds)
{
    if (!m_pSink->IsSent())
        m_pSink->m_nRetryAfter = nSeconds;
}

// --- tcPocoRequestHandler ---

tcPocoRequestHandler::tcPocoRequestHandler(tcServer* pServer) : m_pServer(pServer) {}

tcPocoRequestHandler::~tcPocoRequestHandler() = default;

tcPocoRequestHandler::teOutcome tcPocoRequestHandler::handleRequest(const std::string& sURI,
                                                                    tcPocoServerResponse& response)
{
    if (!m_pServer || m_pServer->IsStopped())
        return REQUEST_REFUSED;
    // A failing handler ends its own request, not the process.
    try
    {
        return m_pServer->handleRequest(sURI, &response) ? REQUEST_ANSWERED : REQUEST_DECLINED;
    }
    catch (const std::exception& e)
    {
        vkLogError(L"HTTP request handler failed: %S", e.what());
    }
    catch (...)
    {
        vkLogError(L"HTTP request handler failed");
    }
    return REQUEST_FAILED;
}

// --- tcPocoRequestHandlerFactory ---

tcPocoRequestHandlerFactory::tcPocoRequestHandlerFactory(tcServer* pServer) : m_pServer(pServer) {}

tcPocoRequestHandlerFactory::~tcPocoRequestHandlerFactory() = default;

std::unique_ptr<tcPocoRequestHandler> tcPocoRequestHandlerFactory::createRequestHandler()
{
    return std::make_unique<tcPocoRequestHandler>(m_pServer.load());
}

// --- tcPocoHTTPServer ---

tcPocoHTTPServer::tcPocoHTTPServer(tcServer* pServer, uint32_t nPort)
    : m_pServer(pServer), m_nPort(nPort), m_pFactory(nullptr)
{
    vkLog(L"tcPocoHTTPServer");
    if (!m_pServer)
        tAssert("vkServerPoco", __LINE__, "m_pServer != NULL");
}

tcPocoHTTPServer::~tcPocoHTTPServer() { StopServer(); }

bool tcPocoHTTPServer::IsRunning() const { return m_pState != nullptr; }

uint32_t tcPocoHTTPServer::GetPort() const { return m_pState ? m_pState->m_nPort : m_nPort; }

bool tcPocoHTTPServer::StartServer()
{
    vkLog(L"StartServer");
    if (m_pState)
    {
        vkLogVisibleWarning(L"Server already running");
        return true;
    }
    auto tPortWarning = [this] {
        vkLogVisibleWarning(L"Error: Port %d in use already, please select a different port, or stop the existing "
                            L"software using the port",
                            static_cast<int>(m_nPort));
    };
    if (m_nPort > 65535)
    {
        tPortWarning();
        return false;
    }
    beast::error_code ec;
    net::ip::address address = net::ip::make_address(m_Limits.m_sBindAddress, ec);
    if (ec)
    {
        vkLogVisibleWarning(L"Error: Cannot listen on the address %S", m_Limits.m_sBindAddress.c_str());
        return false;
    }

    // Whatever fails once the port is open closes it again and leaves the
    // listener not running.
    std::unique_ptr<tsHTTPServerState> pState;
    try
    {
        pState = std::make_unique<tsHTTPServerState>(m_Limits);
        tcp::endpoint endpoint(address, static_cast<uint16_t>(m_nPort));
        // Opened here with close-on-exec: a child the program starts (a web
        // view's process) must not hold the port.
        const int fdListen = ::socket(endpoint.protocol().family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fdListen < 0)
            ec.assign(errno, beast::system_category());
        else
        {
            pState->m_Acceptor.assign(endpoint.protocol(), fdListen, ec);
            if (ec)
                ::close(fdListen);
        }
        if (!ec)
            pState->m_Acceptor.non_blocking(true, ec);
        if (!ec)
            pState->m_Acceptor.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec)
            pState->m_Acceptor.bind(endpoint, ec);
        if (!ec)
            pState->m_Acceptor.listen(kListenBacklog, ec);
        if (ec)
        {
            pState.reset();
            tPortWarning();
            return false;
        }
        pState->m_nPort = pState->m_Acceptor.local_endpoint().port();
        pState->m_pFactory = std::make_shared<tcPocoRequestHandlerFactory>(m_pServer);
        unsigned nThreads = std::clamp(m_Limits.m_nMaxRequestThreads, 1u, kMaxRequestThreads);
        const unsigned nCPUs = tParallelThreads(std::numeric_limits<unsigned>::max());
        pState->m_Pool.Start(nThreads, std::max(2u, nCPUs));
        pState->m_Work.emplace(pState->m_Context.get_executor());
        pState->Accept();
        // Threads that read, parse and time connections, and serve the
        // requests the dispatcher answers at once; they never wait on a
        // handler.
        // As many as the process may run at once: more only take turns on
        // the same cores.
        unsigned nIO = std::clamp(nCPUs, 1u, 8u);
        tsHTTPServerState* p = pState.get();
        for (unsigned i = 0; i < nIO; ++i)
            pState->m_aIOThreads.emplace_back([p] {
                // They serve some requests too (AnswersAtOnce), whose
                // writes to a socket whose reader left must not end the
                // process.
                sigset_t pipe;
                sigemptyset(&pipe);
                sigaddset(&pipe, SIGPIPE);
                pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
                for (;;)
                {
                    try
                    {
                        p->m_Context.run();
                        return;
                    }
                    catch (const std::exception& e)
                    {
                        vkLogError(L"HTTP listener: %S", e.what());
                    }
                }
            });
    }
    catch (const std::exception& e)
    {
        vkLogError(L"StartServer: %S", e.what());
        pState.reset();
        vkLogVisibleWarning(L"Error: The server on port %d could not be started", static_cast<int>(m_nPort));
        return false;
    }
    m_pFactory = pState->m_pFactory.get();
    m_pState = std::move(pState);
    return true;
}

bool tcPocoHTTPServer::StopServer()
{
    // Requests accepted from now on are not dispatched.
    if (m_pFactory)
        m_pFactory->m_pServer.store(nullptr);
    if (m_pState)
    {
        m_pState->Shutdown();
        m_pState.reset();
    }
    m_pFactory = nullptr;
    return true;
}
