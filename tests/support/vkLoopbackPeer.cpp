#include "vkLoopbackPeer.h"
#include "vkTestSupport.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace qtest
{
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace
{
bool tEqualsNoCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because this form of std::equal reads b as far as a reaches.
    // The characters are taken as unsigned, as tolower is undefined for negative values other than
    // EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}
}

tsPeerReply tsPeerReply::Text(const std::string& sBody, unsigned nStatus)
{
    tsPeerReply r;
    r.nStatus = nStatus;
    r.aHeaders = {{"Content-Type", "text/plain; charset=utf-8"}};
    r.sBody = sBody;
    return r;
}

tsPeerReply tsPeerReply::JSON(const std::string& sBody, unsigned nStatus)
{
    tsPeerReply r;
    r.nStatus = nStatus;
    r.aHeaders = {{"Content-Type", "application/json"}};
    r.sBody = sBody;
    return r;
}

tsPeerReply tsPeerReply::Redirect(const std::string& sLocation, unsigned nStatus)
{
    tsPeerReply r;
    r.nStatus = nStatus;
    r.aHeaders = {{"Location", sLocation}};
    return r;
}

bool tsPeerRequest::HasHeader(const std::string& sName) const
{
    for (const auto& h : aHeaders)
        if (tEqualsNoCase(h.first, sName))
            return true;
    return false;
}

// An empty result can also mean a header sent with an empty value; HasHeader tells the two apart.
std::string tsPeerRequest::Header(const std::string& sName) const
{
    for (const auto& h : aHeaders)
        if (tEqualsNoCase(h.first, sName))
            return h.second;
    return std::string();
}

class tcPeerSession;

struct tcLoopbackPeer::tsImpl
{
    // Declared before the acceptor, which is built on it and so has to be destroyed first.
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread thread;
    // Set before the thread starts and not changed later, so it is read without the lock.
    unsigned short nPort = 0;

    // Guards the fields from aScript to bStopped; mutable so that the const getters can take it.
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::deque<tsPeerReply> aScript;
    tsPeerReply defaultReply;
    std::function<tsPeerReply(const tsPeerRequest&)> fResponder;
    std::vector<tsPeerRequest> aRequests;
    unsigned nConnections = 0;
    bool bStopped = false;
    // Touched on the peer's thread only.
    std::vector<std::weak_ptr<tcPeerSession>> apSessions;

    // With one scripted reply and a responder set, the first request gets the scripted reply and
    // the second goes to the responder; the default reply serves only when there is neither.
    tsPeerReply Answer(tsPeerRequest&& request)
    {
        std::function<tsPeerReply(const tsPeerRequest&)> f;
        tsPeerReply reply;
        bool bScripted = false;
        {
            std::lock_guard<std::mutex> guard(lock);
            aRequests.push_back(request);
            if (!aScript.empty())
            {
                reply = aScript.front();
                aScript.pop_front();
                bScripted = true;
            }
            else if (fResponder)
                f = fResponder;
            else
                reply = defaultReply;
        }
        // The request counts before its reply is made or sent, so WaitForRequests can return while
        // the answer is still delayed.
        changed.notify_all();
        // Called without the lock, so a responder may itself use Requests() or Script(). While it
        // runs, the other connections wait, as they share this thread.
        if (!bScripted && f)
            reply = f(request);
        return reply;
    }

    void Accept();
};

// One connection: read a request, wait, answer, and read the next one
// while the connection is kept alive.
class tcPeerSession : public std::enable_shared_from_this<tcPeerSession>
{
public:
    tcPeerSession(tcp::socket socket, tcLoopbackPeer::tsImpl* pPeer, unsigned nConnection)
        : m_Socket(std::move(socket)), m_Timer(m_Socket.get_executor()), m_pPeer(pPeer), m_nConnection(nConnection)
    {
    }

    void Read()
    {
        // A Beast parser handles a single message, so each request gets a new one; m_Buffer stays,
        // since it may already hold bytes of the next request.
        m_Parser.emplace();
        m_Parser->body_limit(64 * 1024 * 1024);
        m_Parser->header_limit(16 * 1024 * 1024);
        // The pending handler's pointer keeps the session alive, as apSessions holds only weak
        // ones; when no operation is pending, the session goes.
        auto self = shared_from_this();
        http::async_read(m_Socket, m_Buffer, *m_Parser, [self](beast::error_code ec, size_t) { self->OnRead(ec); });
    }

private:
    void OnRead(beast::error_code ec)
    {
        if (ec)
        {
            Close();
            return;
        }
        const auto& req = m_Parser->get();
        tsPeerRequest request;
        request.sMethod = std::string(req.method_string());
        request.sTarget = std::string(req.target());
        for (const auto& field : req)
            request.aHeaders.emplace_back(std::string(field.name_string()), std::string(field.value()));
        request.sBody = req.body();
        request.nConnection = m_nConnection;
        request.tReceived = std::chrono::steady_clock::now();
        m_bKeepAlive = req.keep_alive();
        m_Reply = m_pPeer->Answer(std::move(request));
        // Checked after Answer, so a dropped request is still recorded and uses up its scripted
        // reply.
        if (m_Reply.bDropConnection)
        {
            Close();
            return;
        }
        auto self = shared_from_this();
        // A timer instead of a sleep lets other connections be served meanwhile; a negative delay
        // counts as 0.
        m_Timer.expires_after(std::chrono::milliseconds(std::max(0, m_Reply.nDelayMs)));
        m_Timer.async_wait([self](beast::error_code e) {
            // Close cancels the timer, which arrives here as an error and keeps Write off a closed
            // socket.
            if (!e)
                self->Write();
        });
    }

    void Write()
    {
        // Starts empty so that headers of the previous answer on this connection do not carry
        // over.
        m_Response = {};
        m_Response.version(11);
        m_Response.result(m_Reply.nStatus);
        for (const auto& h : m_Reply.aHeaders)
            m_Response.set(h.first, h.second);
        m_Response.body() = m_Reply.sBody;
        m_bKeepAlive = m_bKeepAlive && !m_Reply.bClose;
        m_Response.keep_alive(m_bKeepAlive);
        // Has to follow the body, whose size it turns into Content-Length: 5 bytes give 5. It
        // throws when a 204 or 304 reply has a body.
        m_Response.prepare_payload();
        auto self = shared_from_this();
        http::async_write(m_Socket, m_Response, [self](beast::error_code ec, size_t) {
            if (ec || !self->m_bKeepAlive)
                self->Close();
            else
                self->Read();
        });
    }

public:
    // May run twice for a session, from Stop and then from an aborted read or write; the error
    // codes are ignored for that reason.
    void Close()
    {
        beast::error_code ec;
        m_Timer.cancel();
        m_Socket.shutdown(tcp::socket::shutdown_both, ec);
        m_Socket.close(ec);
    }

private:
    tcp::socket m_Socket;
    asio::steady_timer m_Timer;
    beast::flat_buffer m_Buffer;
    std::optional<http::request_parser<http::string_body>> m_Parser;
    http::response<http::string_body> m_Response;
    tsPeerReply m_Reply;
    tcLoopbackPeer::tsImpl* m_pPeer;
    unsigned m_nConnection;
    bool m_bKeepAlive = false;
};

void tcLoopbackPeer::tsImpl::Accept()
{
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        // An error, such as the acceptor being closed by Stop, ends the chain, since no further
        // accept is queued.
        if (ec)
            return;
        unsigned n;
        {
            std::lock_guard<std::mutex> guard(lock);
            n = ++nConnections;
        }
        auto pSession = std::make_shared<tcPeerSession>(std::move(socket), this, n);
        // Entries of ended sessions are dropped here, so the list does not grow with every
        // connection made.
        apSessions.erase(std::remove_if(apSessions.begin(), apSessions.end(),
                                        [](const std::weak_ptr<tcPeerSession>& w) { return w.expired(); }),
                         apSessions.end());
        apSessions.push_back(pSession);
        pSession->Read();
        Accept();
    });
}

tcLoopbackPeer::tcLoopbackPeer() : m_pImpl(std::make_unique<tsImpl>())
{
    tsImpl& p = *m_pImpl;
    // Port 0 lets the system pick a free port, which is read back after the bind.
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    p.acceptor.open(endpoint.protocol());
    p.acceptor.set_option(tcp::acceptor::reuse_address(true));
    p.acceptor.bind(endpoint);
    p.acceptor.listen();
    p.nPort = p.acceptor.local_endpoint().port();
    // An accept has to be pending before the thread starts, because run() returns at once when it
    // has no work.
    p.Accept();
    p.thread = std::thread([&p] { p.io.run(); });
}

tcLoopbackPeer::~tcLoopbackPeer() { Stop(); }

void tcLoopbackPeer::Stop()
{
    tsImpl& p = *m_pImpl;
    {
        // A second call, such as the destructor's after an explicit Stop, returns here. The lock
        // is released before the join, as the peer's thread may need it in Answer. A responder
        // must not call Stop, since the thread would join itself.
        std::lock_guard<std::mutex> guard(p.lock);
        if (p.bStopped)
            return;
        p.bStopped = true;
    }
    // Closed on the peer's thread; run() returns once every handler ran.
    asio::post(p.io, [&p] {
        beast::error_code ec;
        p.acceptor.close(ec);
        for (const auto& w : p.apSessions)
            if (auto pSession = w.lock())
                pSession->Close();
    });
    if (p.thread.joinable())
        p.thread.join();
}

unsigned short tcLoopbackPeer::Port() const { return m_pImpl->nPort; }

std::string tcLoopbackPeer::URL(const std::string& sPath) const
{
    return "http://127.0.0.1:" + std::to_string(m_pImpl->nPort) + sPath;
}

void tcLoopbackPeer::Script(const tsPeerReply& reply)
{
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    m_pImpl->aScript.push_back(reply);
}

void tcLoopbackPeer::SetDefaultReply(const tsPeerReply& reply)
{
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    m_pImpl->defaultReply = reply;
}

void tcLoopbackPeer::SetResponder(std::function<tsPeerReply(const tsPeerRequest&)> fResponder)
{
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    m_pImpl->fResponder = std::move(fResponder);
}

// Returns a copy, so the caller can go through it while further requests arrive.
std::vector<tsPeerRequest> tcLoopbackPeer::Requests() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    return m_pImpl->aRequests;
}

size_t tcLoopbackPeer::NumRequests() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    return m_pImpl->aRequests.size();
}

unsigned tcLoopbackPeer::NumConnections() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    return m_pImpl->nConnections;
}

bool tcLoopbackPeer::WaitForRequests(size_t n, int nTimeoutMs) const
{
    std::unique_lock<std::mutex> guard(m_pImpl->lock);
    // Counts all requests since construction, not since this call, so it returns at once when n
    // have already come.
    return m_pImpl->changed.wait_for(guard, std::chrono::milliseconds(ScaledMs(nTimeoutMs)),
                                     [&] { return m_pImpl->aRequests.size() >= n; });
}
}
