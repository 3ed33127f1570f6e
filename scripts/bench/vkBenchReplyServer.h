// A loopback HTTP server for benchmarks that answers every request with the
// same head and body, one thread per connection, straight from its buffers
// so that the server's own copies stay out of the measurement.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

namespace qbench
{
// A socket listening on a free loopback port; the port goes to rnPort.
inline int tListenOnLoopback(int nBacklog, unsigned& rnPort)
{
    const int nSocket = socket(AF_INET, SOCK_STREAM, 0);
    int nOn = 1;
    setsockopt(nSocket, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof nOn);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, which asks the kernel to pick a free one.
    bind(nSocket, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(nSocket, nBacklog);
    socklen_t n = sizeof a;
    // Reads the bound address back, since only the kernel knows which port it chose.
    getsockname(nSocket, reinterpret_cast<sockaddr*>(&a), &n);
    rnPort = ntohs(a.sin_port);
    return nSocket;
}

class tcReplyServer
{
public:
    tcReplyServer(std::string sHead, std::string sBody, int nBacklog)
        : m_sHead(std::move(sHead)), m_sBody(std::move(sBody))
    {
        m_nSocket = tListenOnLoopback(nBacklog, m_nPort);
        // Started last, because the thread uses the socket set just above.
        m_Accept = std::thread([this] { Accept(); });
    }
    ~tcReplyServer()
    {
        m_bStop = true;
        // Wakes a blocked accept() with an error, so the accept loop returns and the join below
        // can finish.
        shutdown(m_nSocket, SHUT_RDWR);
        close(m_nSocket);
        m_Accept.join();
    }
    tcReplyServer(const tcReplyServer&) = delete;
    tcReplyServer& operator=(const tcReplyServer&) = delete;

    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(m_nPort); }

private:
    void Accept()
    {
        while (!m_bStop)
        {
            const int c = accept(m_nSocket, nullptr, nullptr);
            if (c < 0)
                return;
            std::thread([this, c] { Serve(c); }).detach();
        }
    }
    void Serve(int c)
    {
        std::string sRequest;
        char buf[4096];
        // The whole text so far is searched, so an end mark split over two reads ("\r\n\r", then
        // "\n") is still found. The request is not looked at otherwise.
        while (sRequest.find("\r\n\r\n") == std::string::npos)
        {
            const ssize_t n = read(c, buf, sizeof buf);
            if (n <= 0)
            {
                close(c);
                return;
            }
            sRequest.append(buf, static_cast<size_t>(n));
        }
        // Both strings go out as given, so the head must bring its own status line and closing
        // blank line.
        if (SendAll(c, m_sHead.data(), m_sHead.size()))
            SendAll(c, m_sBody.data(), m_sBody.size());
        close(c);
    }
    static bool SendAll(int c, const char* p, size_t n)
    {
        while (n)
        {
            // With MSG_NOSIGNAL a client that hung up gives an error here instead of a SIGPIPE,
            // which would by default end the benchmark.
            const ssize_t k = send(c, p, n, MSG_NOSIGNAL);
            if (k <= 0)
                return false;
            // send() may take only part: of 10000 bytes with 4000 taken, the next round starts at
            // 4000 with 6000 left.
            p += k;
            n -= static_cast<size_t>(k);
        }
        return true;
    }

    // Const, so the connection threads can read both strings at once without a lock.
    const std::string m_sHead;
    const std::string m_sBody;
    int m_nSocket = -1;
    unsigned m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_Accept;
};
} // namespace qbench
