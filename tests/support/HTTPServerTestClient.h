// A small blocking HTTP client over a raw loopback socket, for the listener
// tests: it sends exact bytes and reads replies framed by Content-Length,
// chunks or the end of the connection.
#pragma once

#include "net/vkServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <ostream>
#include <string>

namespace qhttp
{
// tsReply is one parsed reply; nStatus is 0 when none could be read.
struct tsReply
{
    int nStatus = 0;
    std::map<std::string, std::string> mapHeaders; // names in lower case
    std::string sBody;
    bool HasHeader(const std::string& sName) const { return mapHeaders.count(sName) > 0; }
    // Names are stored in lower case, so sName must be lower case too. A missing header and an
    // empty one both give an empty string; HasHeader tells them apart.
    std::string Header(const std::string& sName) const
    {
        auto it = mapHeaders.find(sName);
        return it == mapHeaders.end() ? std::string() : it->second;
    }
};

// tcTestClient is one connection; every read waits at most nTimeoutMs.
class tcTestClient
{
public:
    // sFrom: the local address to connect from (another loopback address
    // is another peer); null lets the system choose.
    explicit tcTestClient(unsigned nPort, int nTimeoutMs = 10000, const char* sAddress = "127.0.0.1",
                          const char* sFrom = nullptr)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us. The limit holds
        // for each single socket call, not for a whole reply.
        timeval tv{nTimeoutMs / 1000, (nTimeoutMs % 1000) * 1000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        // Without this, a small send could be held back until the peer acknowledges the previous
        // one.
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(nPort));
        ::inet_pton(AF_INET, sAddress, &a.sin_addr);
        if (sFrom)
        {
            // The port stays 0, so the system picks a free one. The bind has to come before the
            // connect to set the source address.
            sockaddr_in from{};
            from.sin_family = AF_INET;
            ::inet_pton(AF_INET, sFrom, &from.sin_addr);
            ::bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        }
        m_bConnected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~tcTestClient() { ::close(m_fd); }
    tcTestClient(const tcTestClient&) = delete;
    tcTestClient& operator=(const tcTestClient&) = delete;

    bool Connected() const { return m_bConnected; }
    int Fd() const { return m_fd; }

    bool Send(const std::string& s)
    {
        size_t n = 0;
        while (n < s.size())
        {
            // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write
            // to a closed connection into an error return; otherwise SIGPIPE could end the test
            // process.
            ssize_t k = ::send(m_fd, s.data() + n, s.size() - n, MSG_NOSIGNAL);
            if (k <= 0)
                return false;
            n += static_cast<size_t>(k);
        }
        return true;
    }
    // Closes the sending direction only, so a reply can still be read afterwards.
    void ShutdownWrite() { ::shutdown(m_fd, SHUT_WR); }

    // Reads more bytes into the buffer; false at the end or on time-out.
    bool Fill()
    {
        char a[65536];
        ssize_t k = ::recv(m_fd, a, sizeof a, 0);
        if (k <= 0)
        {
            // Zero from recv is an orderly close; a time-out or error gives -1. WaitClosed and
            // ReadReply rely on this difference.
            m_bEnded = (k == 0);
            return false;
        }
        m_sBuffer.append(a, static_cast<size_t>(k));
        return true;
    }

    // True when the server closed the connection (not on time-out).
    bool WaitClosed()
    {
        // Bytes that arrive here are dropped, so read any reply that matters first.
        while (Fill())
            m_sBuffer.clear();
        return m_bEnded;
    }

    // Everything until the server closes or the time-out passes.
    std::string ReadAll()
    {
        while (Fill())
        {
        }
        std::string s;
        s.swap(m_sBuffer);
        return s;
    }

    // Takes one reply off the front of m_sBuffer and leaves later bytes for the next call, so
    // several replies can be read from one connection. The status is filled in last: a reply cut
    // short keeps nStatus 0, even if its headers were parsed. Pass bHead for the answer to a HEAD
    // request.
    tsReply ReadReply(bool bHead = false)
    {
        tsReply r;
        size_t nEnd;
        while ((nEnd = m_sBuffer.find("\r\n\r\n")) == std::string::npos)
            if (!Fill())
                return r;
        std::string sHead = m_sBuffer.substr(0, nEnd);
        m_sBuffer.erase(0, nEnd + 4);
        size_t nLine = sHead.find("\r\n");
        std::string sStatus = sHead.substr(0, nLine);
        // The prefix takes 9 characters and the code 3, hence 12. From "HTTP/1.1 404 Not Found"
        // atoi reads 404 and stops at the space.
        if (sStatus.compare(0, 9, "HTTP/1.1 ") != 0 || sStatus.size() < 12)
            return r;
        int nStatus = std::atoi(sStatus.c_str() + 9);
        while (nLine != std::string::npos)
        {
            size_t nNext = sHead.find("\r\n", nLine + 2);
            // nLine is the CRLF before this header, so the text starts 2 further on. The last
            // header has no CRLF after it and runs to the end of sHead.
            std::string sLine = sHead.substr(nLine + 2, nNext == std::string::npos ? std::string::npos : nNext - nLine - 2);
            size_t nColon = sLine.find(':');
            if (nColon != std::string::npos)
            {
                std::string sName = sLine.substr(0, nColon);
                for (char& c : sName)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                size_t nValue = sLine.find_first_not_of(' ', nColon + 1);
                // Leading spaces are skipped, and a repeated header keeps its last value.
                r.mapHeaders[sName] = nValue == std::string::npos ? std::string() : sLine.substr(nValue);
            }
            nLine = nNext;
        }
        if (bHead)
        {
            // A HEAD reply may state a Content-Length with no body after it; waiting for one would
            // run into the time-out.
            r.nStatus = nStatus;
            return r;
        }
        if (r.Header("transfer-encoding") == "chunked")
        {
            for (;;)
            {
                size_t nCRLF;
                while ((nCRLF = m_sBuffer.find("\r\n")) == std::string::npos)
                    if (!Fill())
                        return r;
                // The size is hexadecimal: "1A" means 26 bytes, so the loop below waits for 2 + 2
                // + 26 + 2 = 32, both CRLFs included.
                size_t nSize = std::stoul(m_sBuffer.substr(0, nCRLF), nullptr, 16);
                while (m_sBuffer.size() < nCRLF + 2 + nSize + 2)
                    if (!Fill())
                        return r;
                r.sBody.append(m_sBuffer, nCRLF + 2, nSize);
                m_sBuffer.erase(0, nCRLF + 2 + nSize + 2);
                // Checked after the erase, so the final "0" chunk and its blank line are gone from
                // the buffer as well.
                if (nSize == 0)
                    break;
            }
        }
        else if (r.HasHeader("content-length"))
        {
            size_t n = std::stoul(r.Header("content-length"));
            while (m_sBuffer.size() < n)
                if (!Fill())
                    return r;
            r.sBody = m_sBuffer.substr(0, n);
            m_sBuffer.erase(0, n);
        }
        else
        {
            while (Fill())
            {
            }
            // With no framing, only a close marks the body as complete; after a time-out the
            // status stays 0.
            if (!m_bEnded)
                return r;
            r.sBody.swap(m_sBuffer);
        }
        r.nStatus = nStatus;
        return r;
    }

private:
    int m_fd;
    bool m_bConnected = false;
    bool m_bEnded = false;
    std::string m_sBuffer;
};

// One request on a new connection, one reply.
inline tsReply tRequest(unsigned nPort, const std::string& sRequest)
{
    tcTestClient c(nPort);
    if (!c.Connected() || !c.Send(sRequest))
        return {};
    return c.ReadReply();
}

// Only builds the text. It doesn't ask the server to close, so the connection may stay open after
// the reply.
inline std::string tGet(const std::string& sTarget)
{
    return "GET " + sTarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// tcEchoServer answers every request with the URI it received, and keeps
// the last one.
class tcEchoServer : public tcServer
{
public:
    bool handleRequest(const std::string& sPath, tcServerResponse* pResponse) override
    {
        {
            // The lock guards m_sLast against a concurrent Last() and is released before the reply
            // is written.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_sLast = sPath;
        }
        pResponse->SetChunkedTransferEncoding(false);
        pResponse->SetContentType("text/plain");
        // The length counts the bytes of sPath, so ReadReply knows where the body ends without
        // waiting for a close.
        pResponse->SetContentLength(static_cast<int64_t>(sPath.size()));
        pResponse->Send() << sPath;
        return true;
    }
    std::string Last()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_sLast;
    }

private:
    std::mutex m_Mutex;
    std::string m_sLast;
};
}
