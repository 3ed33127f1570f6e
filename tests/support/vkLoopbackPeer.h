// A small HTTP/1.1 peer for tests: it listens on a free loopback port,
// answers each request from a script (status, headers, body, a delay, a
// redirect, a closed connection) and records every request it received, so
// that a test can check what a client sent and how it behaves on each
// answer. Keep-alive connections are kept and counted.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qtest
{
using tvHeaders = std::vector<std::pair<std::string, std::string>>;

// tsPeerReply is one scripted answer.
struct tsPeerReply
{
    unsigned nStatus = 200;
    // Sent in this order; Content-Length is set from the body.
    tvHeaders aHeaders;
    std::string sBody;
    // Wait this long before answering (a slow or stalled service).
    int nDelayMs = 0;
    // Close the connection after this answer.
    bool bClose = false;
    // Close the connection without answering at all.
    bool bDropConnection = false;

    static tsPeerReply Text(const std::string& sBody, unsigned nStatus = 200);
    static tsPeerReply JSON(const std::string& sBody, unsigned nStatus = 200);
    static tsPeerReply Redirect(const std::string& sLocation, unsigned nStatus = 302);
};

// tsPeerRequest is one request as received.
struct tsPeerRequest
{
    std::string sMethod;
    // The request target as sent ("/a/b?x=1").
    std::string sTarget;
    tvHeaders aHeaders;
    std::string sBody;
    // Which TCP connection carried it, from 1 in order of acceptance.
    unsigned nConnection = 0;
    std::chrono::steady_clock::time_point tReceived;

    bool HasHeader(const std::string& sName) const;
    // The first header of that name (any case), "" when absent.
    std::string Header(const std::string& sName) const;
};

// tcLoopbackPeer listens from construction until Stop or destruction.
class tcLoopbackPeer
{
public:
    tcLoopbackPeer();
    ~tcLoopbackPeer();
    tcLoopbackPeer(const tcLoopbackPeer&) = delete;
    tcLoopbackPeer& operator=(const tcLoopbackPeer&) = delete;

    unsigned short Port() const;
    // "http://127.0.0.1:<port>" followed by the path.
    std::string URL(const std::string& sPath = "/") const;

    // Answers in turn: each request takes the next scripted reply; when
    // none is left, the responder answers, else the default reply (200,
    // empty body).
    void Script(const tsPeerReply& reply);
    void SetDefaultReply(const tsPeerReply& reply);
    // Called on the peer's thread for requests the script does not answer.
    void SetResponder(std::function<tsPeerReply(const tsPeerRequest&)> fResponder);

    std::vector<tsPeerRequest> Requests() const;
    size_t NumRequests() const;
    // TCP connections accepted so far.
    unsigned NumConnections() const;
    // Waits until at least n requests came; false after the time-out.
    bool WaitForRequests(size_t n, int nTimeoutMs = 20000) const;
    // Stops listening and closes every connection.
    void Stop();

    // The listener and its connections (in the source).
    struct tsImpl;

private:
    std::unique_ptr<tsImpl> m_pImpl;
};
}
