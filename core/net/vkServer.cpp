#include "net/vkServer.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkRegEx.h"

#include <boost/regex.hpp>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>

// Paths are 8-bit text, so the pattern is a narrow expression.
struct tcServer::tsCompiledPattern
{
    boost::regex re;
    // A pattern of the form "^" text ["$"], its text of plain characters
    // and "." only, is compared without the engine: every request is
    // matched against each handler's pattern in turn.
    bool bPlain = false;
    std::string sPlain;
    bool bAnchoredEnd = false;
};

namespace
{
std::shared_ptr<const tcServer::tsCompiledPattern> tCompilePattern(const std::string& sPattern, std::wstring& sError)
{
    try
    {
        auto p = std::make_shared<tcServer::tsCompiledPattern>();
        p->re.assign(sPattern, boost::regex_constants::perl);
        if (sPattern.empty() || sPattern[0] == '^')
        {
            std::string sText = sPattern.empty() ? sPattern : sPattern.substr(1);
            const bool bEnd = !sText.empty() && sText.back() == '$';
            if (bEnd)
                sText.pop_back();
            if (sText.find_first_of("\\[](){}*+?|^$") == std::string::npos)
            {
                p->bPlain = true;
                p->sPlain = std::move(sText);
                p->bAnchoredEnd = bEnd;
            }
        }
        return p;
    }
    catch (const boost::regex_error& e)
    {
        sError = tGetBoostRegExError(static_cast<int>(e.code()), static_cast<int>(e.position()));
    }
    catch (const std::exception&)
    {
        sError = tGetBoostRegExError(12, 0);
    }
    return nullptr;
}

// As the engine matches a plain pattern: "." any character, "$" the end or
// a last line break. Paths with control characters (where "^" and "$" also
// match at line breaks) go to the engine.
bool tPlainPatternFound(const tcServer::tsCompiledPattern& pattern, const std::string& sPath, bool& bFound)
{
    if (std::any_of(sPath.begin(), sPath.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return false;
    const std::string& sText = pattern.sPlain;
    bFound = sPath.size() >= sText.size() && (!pattern.bAnchoredEnd || sPath.size() == sText.size());
    for (size_t i = 0; bFound && i < sText.size(); ++i)
        bFound = sText[i] == '.' || sText[i] == sPath[i];
    return true;
}

bool tPatternFound(const tcServer::tsCompiledPattern& pattern, const std::string& sPath)
{
    bool bFound = false;
    if (pattern.bPlain && tPlainPatternFound(pattern, sPath, bFound))
        return bFound;
    try
    {
        return boost::regex_search(sPath, pattern.re);
    }
    catch (const std::exception&)
    {
        return false; // too complex for the engine: no match
    }
}
}

tcSharedBody::tcSharedBody(std::string sBytes) : m_sBytes(std::move(sBytes))
{
#ifdef __linux__
    // Below this a send from the bytes costs no more than a file would.
    if (m_sBytes.size() < kFileBytes)
        return;
    const int fd = memfd_create("reply", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return;
    size_t nDone = 0;
    while (nDone < m_sBytes.size())
    {
        const ssize_t k = ::write(fd, m_sBytes.data() + nDone, m_sBytes.size() - nDone);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            break;
        nDone += static_cast<size_t>(k);
    }
    // Sealed, the file can only ever hold these bytes.
    if (nDone == m_sBytes.size() &&
        fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) == 0)
        m_nFile = fd;
    else
        ::close(fd);
#endif
}

tcSharedBody::~tcSharedBody()
{
    if (m_nFile >= 0)
        ::close(m_nFile);
}

void tcServerResponse::SendShared(const tcSharedBody& body)
{
    SetChunkedTransferEncoding(false);
    SetContentLength(static_cast<int64_t>(body.Bytes().size()));
    Send() << body.Bytes();
}

void tcServerResponse::SendStatus(int nStatus)
{
    const std::string sBody = std::to_string(nStatus) + "\n";
    SetChunkedTransferEncoding(false);
    SetContentType("text/plain; charset=utf-8");
    SetContentLength(static_cast<int64_t>(sBody.size()));
    Send() << sBody;
}

tcServer::tcServer() : m_bStopped(false) {}

tcServer::~tcServer()
{
    tcDebugInfo debug("~tcServer");
    DeleteAllRequestHandlers();
}

void tcServer::Stop() { m_bStopped.store(true); }

void tcServer::OnRequestServed(const tsServedRequest&) {}

bool tcServer::AnswersAtOnce(const std::string&) const { return false; }

void tcServer::Resume() { m_bStopped.store(false); }

bool tcServer::IsStopped() const { return m_bStopped.load(); }

void tcServer::AddRequestHandler(const std::string& sPattern, tcServerRequestHandler* pHandler)
{
    tcDebugInfo debug("AddRequestHandler");
    vkLog(L"AddRequestHandler(%S)", sPattern.c_str());
    tsHandlerEntry entry;
    entry.m_sPattern = sPattern;
    entry.m_pHandler = pHandler;
    // Compiled once here rather than per request; a bad pattern keeps its
    // message so that every request still reports it.
    entry.m_pCompiled = tCompilePattern(sPattern, entry.m_sError);
    m_aHandlers.push_back(std::move(entry));
}

void tcServer::DeleteAllRequestHandlers()
{
    tcDebugInfo debug("DeleteAllRequestHandlers");
    vkLog(L"DelRequestHandlers");
    for (tsHandlerEntry& entry : m_aHandlers)
        delete entry.m_pHandler;
    m_aHandlers.clear();
}

bool tcServer::TryHandleRequest(const std::string& sPath, tcServerResponse* pResponse)
{
    tcDebugInfo debug("TryHandleRequest");
    for (const tsHandlerEntry& entry : m_aHandlers)
    {
        if (!entry.m_pCompiled)
        {
            vkLogError(L"tRegSearch: %s", entry.m_sError.c_str());
            continue;
        }
        if (!tPatternFound(*entry.m_pCompiled, sPath))
            continue;
        if (entry.m_pHandler && entry.m_pHandler->handleRequest(sPath, pResponse))
            return true;
    }
    return false;
}

// Each its own line: Log alone writes no line end.
tcServerManager::tcServerManager() { tcLog::LogStr(std::string("tcServerManager"), true); }

tcServerManager::~tcServerManager() { tcLog::LogStr(std::string("~tcServerManager"), true); }

void tcServerManager::AddServer(tcServer* pServer)
{
    if (!pServer || std::find(m_apServers.begin(), m_apServers.end(), pServer) != m_apServers.end())
        return;
    m_apServers.push_back(pServer);
}

void tcServerManager::RemoveServer(tcServer* pServer)
{
    auto it = std::find(m_apServers.begin(), m_apServers.end(), pServer);
    if (it != m_apServers.end())
        m_apServers.erase(it);
}

void tcServerManager::StopAll()
{
    tcLog::LogStr(std::string("StopAll"), true);
    for (tcServer* pServer : m_apServers)
        pServer->Stop();
}
