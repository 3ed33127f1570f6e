// The core of the built-in HTTP server, without sockets: the abstract
// response a handler answers through, the request handlers, the dispatcher
// that offers a request path to its handlers by regular expression, and the
// manager that stops every running server together.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// tcSharedBody is reply bytes that many requests send unchanged (a kept
// reply): one copy that every connection sends from.
class tcSharedBody
{
public:
    explicit tcSharedBody(std::string sBytes);
    ~tcSharedBody();
    tcSharedBody(const tcSharedBody&) = delete;
    tcSharedBody& operator=(const tcSharedBody&) = delete;

    const std::string& Bytes() const { return m_sBytes; }
    // A sealed in-memory file of the same bytes, for a large body, which
    // a connection sends without copying them; -1 when there is none.
    int File() const { return m_nFile; }

private:
    static constexpr size_t kFileBytes = 64 * 1024;
    std::string m_sBytes;
    int m_nFile = -1;
};

// tcServerResponse is the reply of one request as a handler sees it. The
// listener implements it; the status stays 200 OK unless the listener
// changes it.
class tcServerResponse
{
public:
    virtual ~tcServerResponse() = default;
    // The whole body, with its length, before anything was sent: the
    // headers, then the bytes. Here through the stream of Send.
    virtual void SendShared(const tcSharedBody& body);
    // Sends the status line and the headers set so far; the body goes to the
    // stream returned, which stays valid until the request ends.
    virtual std::ostream& Send() = 0;
    virtual void SetChunkedTransferEncoding(bool bChunked) = 0;
    virtual void SetContentLength(int64_t nLength) = 0;
    virtual void SetContentType(const std::string& sType) = 0;
    // The reply goes out nMs after the handler finished it, without holding
    // the request thread meanwhile. Before Send; 0 sends at once.
    virtual void DelayReply(unsigned nMs) { (void)nMs; }
    // The reply tells the client to try again nSeconds from now (a
    // Retry-After header). Before Send.
    virtual void SetRetryAfter(unsigned nSeconds) { (void)nSeconds; }
    // A refusal: the status with its reason phrase as a plain body, before
    // anything was sent. Here the phrase goes through Send with the status
    // unchanged.
    virtual void SendStatus(int nStatus);
};

// The address of the peer whose request this thread is serving ("127.0.0.1"
// for a loopback client); empty outside a request.
std::string tServedRequestPeer();
// A header field of the request this thread is serving, for the few that
// handlers check ("Host", "Origin", "Referer", "Authorization"); empty when
// absent or outside a request.
std::string tServedRequestHeader(const std::string& sName);
// The method ("GET", "POST") and the body of the request this thread is
// serving; empty outside a request. The body stays valid until the
// handler returns.
std::string tServedRequestMethod();
const std::string& tServedRequestBody();
// True on the listener's thread that read the request it serves, for a
// request the dispatcher's AnswersAtOnce took: a handler that would wait
// there (for a lock, the main thread, the disk) calls tHandRequestOver
// before it writes anything and returns; the request is then served again
// on a request thread, as the others are.
bool tServingWhereRead();
void tHandRequestOver();
// Whether the handler of this thread's request handed it over.
bool tRequestHandedOver();
// The header field in which a request names its session, so that the
// listener can tell a live session's body from a stranger's before it
// reads it.
inline constexpr const char* kSessionHeaderField = "X-Session";
// Whether a Host field's host part names the address the request reached,
// "localhost", this computer's name or one of the names given (ignoring
// case and the port). An empty field passes (a request without one).
bool tIsOwnHost(const std::string& sHost, const std::string& sLocalAddress,
                const std::vector<std::string>& asNames);

// tsServedRequest is what the listener reports of one request once its
// reply is out (or once it gave up on it).
struct tsServedRequest
{
    // The request's method ("GET") and target as received; empty when the
    // request could not be read that far.
    std::string m_sMethod;
    std::string m_sTarget;
    int m_nStatus = 0;
    // Body bytes sent.
    uint64_t m_nBytes = 0;
    // From the complete request to the end of its reply.
    int64_t m_nMicroseconds = 0;
    // The listener answered itself (a refused or unreadable request): no
    // handler ran.
    bool m_bByListener = false;
};

// tcServerRequestHandler answers the requests whose path its pattern finds.
class tcServerRequestHandler
{
public:
    virtual ~tcServerRequestHandler() = default;
    // True when it answered the request; false lets the next handler try.
    virtual bool handleRequest(const std::string& sPath, tcServerResponse* pResponse) = 0;
};

// tcServer is the dispatcher of one server: its handlers in registration
// order, each with the regular expression it answers to, and the stopped
// flag that the listener consults before it hands a request over.
class tcServer
{
public:
    tcServer();
    virtual ~tcServer();
    tcServer(const tcServer&) = delete;
    tcServer& operator=(const tcServer&) = delete;

    virtual void Stop();
    virtual void Resume();
    // Whether requests are refused; read by every request thread.
    virtual bool IsStopped() const;
    // Answers one request (path and query as received); the program's
    // servers call TryHandleRequest.
    virtual bool handleRequest(const std::string& sPath, tcServerResponse* pResponse) = 0;
    // Called once per request after its reply, on the thread that ran
    // handleRequest (an IO thread of the listener for its own answers); it
    // must not throw. Does nothing here.
    virtual void OnRequestServed(const tsServedRequest& request);
    // Whether the request may be served on the listener's thread that read
    // it, saving the hand-over to a request thread: one answered from
    // memory at once, whose handler hands it over where it would wait
    // (tServingWhereRead). Asked on the listener's threads: quick, and no
    // lock that a request holds for long. False here.
    virtual bool AnswersAtOnce(const std::string& sTarget) const;
    // Appends the handler for the Perl-syntax, case-sensitive pattern, which
    // is searched for anywhere in the path; the server owns the handler.
    virtual void AddRequestHandler(const std::string& sPattern, tcServerRequestHandler* pHandler);
    // Deletes every handler and empties the list.
    virtual void DeleteAllRequestHandlers();

    // Offers the path to the handlers whose pattern it contains, in order,
    // until one answers; true when one did. Writes nothing otherwise.
    bool TryHandleRequest(const std::string& sPath, tcServerResponse* pResponse);

    // The compiled form of a pattern; opaque outside the dispatcher.
    struct tsCompiledPattern;

    // tsHandlerEntry is one registered handler with its pattern.
    struct tsHandlerEntry
    {
        std::string m_sPattern;
        tcServerRequestHandler* m_pHandler = nullptr;
        // Compiled when added; null when the pattern is invalid.
        std::shared_ptr<const tsCompiledPattern> m_pCompiled;
        // Why the pattern did not compile; empty when it did.
        std::wstring m_sError;
    };

    // Read without a lock by the request threads: change it only while no
    // request is served.
    std::vector<tsHandlerEntry> m_aHandlers;
    // Written by the thread that stops or resumes, read by request threads.
    std::atomic<bool> m_bStopped;
};

// tcServerManager keeps the running servers, not owned, so that they can be
// stopped together.
class tcServerManager
{
public:
    tcServerManager();
    ~tcServerManager();
    tcServerManager(const tcServerManager&) = delete;
    tcServerManager& operator=(const tcServerManager&) = delete;

    // Appends the server unless it is null or already listed.
    void AddServer(tcServer* pServer);
    // Removes the server from the list; no effect when absent.
    void RemoveServer(tcServer* pServer);
    // Stops every listed server in list order.
    void StopAll();

    std::vector<tcServer*> m_apServers;
};
