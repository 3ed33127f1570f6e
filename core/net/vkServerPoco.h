// The HTTP listener: puts a dispatcher (tcServer) on a TCP port. Requests
// are read without holding a thread; each complete request runs on one of
// the listener's request threads, which hands its URI to the dispatcher,
// or, when the dispatcher answers it at once, on the thread that read it.
// The networking library stays inside vkServerPoco.cpp.
#pragma once

#include "net/vkServer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// tsHTTPServerLimits is what the listener accepts and how long it waits;
// the owner fills it from its settings before StartServer.
struct tsHTTPServerLimits
{
    // The local address to listen on; loopback unless a setting says more.
    std::string m_sBindAddress = "127.0.0.1";
    // The request line (the document protocol sends whole entries in its
    // URIs); beyond it the request gets 431.
    uint64_t m_nMaxRequestLineBytes = 8u << 20;
    // The header fields after the request line together; beyond it the
    // request gets 431.
    uint64_t m_nMaxHeaderBytes = 64u << 10;
    // Request body, handed to the handler with the URI (the document
    // protocol's calls carry their parameters in it); beyond it the request
    // gets 413, with the limit said.
    uint64_t m_nMaxBodyBytes = 1u << 20;
    // Time for a whole request to arrive, counted from its first byte (a
    // slow drip does not restart it).
    unsigned m_nReceiveTimeoutMs = 30000;
    // Time a connection may wait for the first byte of a request: a new
    // connection that sends nothing, or a kept-alive one between requests.
    unsigned m_nIdleTimeoutMs = 15000;
    // Time a reply may wait for the client to take more bytes.
    unsigned m_nWriteTimeoutMs = 30000;
    // Request threads (1 to 64); a request that finds them all busy waits
    // for one.
    unsigned m_nMaxRequestThreads = 64;
    // Open connections; one more is answered 503 and closed, unless a
    // waiting connection can go: the oldest that no request of a live
    // session came on, whichever peer holds it, else the oldest of the
    // peer holding most.
    unsigned m_nMaxConnections = 512;
    // Open connections of one peer address; one more is answered 503 and
    // closed (0: no cap of its own).
    unsigned m_nMaxConnectionsPerPeer = 0;
    // A request whose Host names neither the address it reached nor
    // "localhost", this computer's name or one of these is answered 421: a
    // page of another site that renamed itself to this address (DNS
    // rebinding) reads nothing.
    bool m_bCheckHost = false;
    std::vector<std::string> m_asHostNames;
    // A request's bytes are a stranger's until the request itself carries a
    // live session, whatever its address: the request line and header
    // fields together stay within this; beyond it the request gets 431.
    uint64_t m_nMaxRequestBytesBeforeLogon = 64u << 10;
    // The bytes that all strangers' requests may hold together, and the
    // share of one peer; a request that needs more gets 503 at once.
    uint64_t m_nBeforeLogonBytes = 16u << 20;
    uint64_t m_nBeforeLogonBytesPerPeer = 2u << 20;
    // Whether the session a request names in its X-Session field is live;
    // null: every request counts as carrying one and the limits above do
    // not apply. A body of a request that carries none is a stranger's:
    // with the request line and header fields it stays within
    // m_nMaxRequestBytesBeforeLogon. Asked on the listener's threads once a
    // request's header is in: it must be quick and take no lock that a
    // request holds.
    std::function<bool(const std::string& sSession)> m_fLiveSession;
    // Whether the start of a request line (as much as a stranger may send)
    // names a live session, for a request line longer than that; null:
    // none does. Asked under the same rules.
    std::function<bool(const std::string& sLineStart)> m_fLiveSessionInLine;
    // Whether requests without a session may use the whole limits (a
    // document served without log-on); they then share m_nOpenBytes, one
    // budget of their own, and one that needs more gets 503. Null: never.
    std::function<bool()> m_fOpenWithoutSession;
    uint64_t m_nOpenBytes = 64u << 20;
    // Time a connection's request header may take to arrive whole: from
    // the connection's start for its first request, from the first byte
    // for a later one. A connection that sent nothing whole goes then.
    unsigned m_nHeaderTimeoutMs = 10000;
};

class tcPocoServerResponseSink;

// tcPocoServerResponse is the reply of one request, written straight to its
// connection; it lives on the request thread's stack for that request.
class tcPocoServerResponse : public tcServerResponse
{
public:
    explicit tcPocoServerResponse(tcPocoServerResponseSink* pSink);
    ~tcPocoServerResponse() override;
    std::ostream& Send() override;
    void SendShared(const tcSharedBody& body) override;
    void SetChunkedTransferEncoding(bool bChunked) override;
    void SetContentLength(int64_t nLength) override;
    void SetContentType(const std::string& sType) override;
    void DelayReply(unsigned nMs) override;
    void SetRetryAfter(unsigned nSeconds) override;
    void SendStatus(int nStatus) override;
    // Whether the status line and headers went out.
    bool IsSent() const;

private:
    tcPocoServerResponseSink* m_pSink;
};

// tcPocoRequestHandler hands one request to the dispatcher it was made with.
class tcPocoRequestHandler
{
public:
    // How a request ended, so that the listener can answer what the
    // dispatcher did not.
    enum teOutcome
    {
        REQUEST_ANSWERED, // the dispatcher took it
        REQUEST_DECLINED, // no handler took it
        REQUEST_REFUSED,  // no dispatcher, or it is stopped
        REQUEST_FAILED    // the dispatcher threw
    };

    explicit tcPocoRequestHandler(tcServer* pServer);
    virtual ~tcPocoRequestHandler();
    // sURI is the request target as received: path and query, undecoded.
    virtual teOutcome handleRequest(const std::string& sURI, tcPocoServerResponse& response);

    tcServer* m_pServer;
};

// tcPocoRequestHandlerFactory makes the handler of each request, bound to the
// dispatcher current at that moment (null once the listener detached it).
class tcPocoRequestHandlerFactory
{
public:
    explicit tcPocoRequestHandlerFactory(tcServer* pServer);
    virtual ~tcPocoRequestHandlerFactory();
    virtual std::unique_ptr<tcPocoRequestHandler> createRequestHandler();

    // Changed by StopServer while request threads read it.
    std::atomic<tcServer*> m_pServer;
};

struct tsHTTPServerState;

// tcPocoHTTPServer is one listener for one dispatcher and port; created and
// deleted by its user, started and stopped on the main thread.
class tcPocoHTTPServer
{
public:
    // pServer must not be null and must outlive every StopServer.
    tcPocoHTTPServer(tcServer* pServer, uint32_t nPort);
    virtual ~tcPocoHTTPServer();
    tcPocoHTTPServer(const tcPocoHTTPServer&) = delete;
    tcPocoHTTPServer& operator=(const tcPocoHTTPServer&) = delete;

    // Opens the port and starts serving; true when serving (also when it
    // already was), false with a visible warning when it cannot.
    bool StartServer();
    // Stops serving: requests still waiting get 503, running ones finish,
    // then every connection and thread is gone. Always true.
    bool StopServer();
    bool IsRunning() const;

    // The limits of the next start; changes while running wait for it.
    void SetLimits(const tsHTTPServerLimits& limits) { m_Limits = limits; }
    const tsHTTPServerLimits& GetLimits() const { return m_Limits; }
    // The port given, or while running on port 0 the one the system chose.
    uint32_t GetPort() const;

private:
    tcServer* m_pServer;
    uint32_t m_nPort;
    tsHTTPServerLimits m_Limits;
    // Kept only to detach the dispatcher; owned by the running state.
    tcPocoRequestHandlerFactory* m_pFactory;
    // The socket, threads and connections; null while not running.
    std::unique_ptr<tsHTTPServerState> m_pState;
};
