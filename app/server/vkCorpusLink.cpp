// The corpus link server (the corpus program's way in), the GUI-thread call
// queue its two document-changing methods go through, and the queue of
// commands kept for the corpus program.
#include "server/vkDocumentServer.h"
#include "services/vkServiceHooks.h"
#include "server/vkServedDocument.h"
#include "server/vkServerTransport.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkThreads.h"
#include "foundation/vkAppContext.h"
#include "settings/vkOptions.h"
#include "net/vkServerPoco.h"
#include "services/vkToolPlugins.h"

#include <wx/app.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <random>

namespace
{
// tsServerCall is one call queued for the GUI thread.
struct tsServerCall
{
    std::wstring m_sMethod;
    tptree m_Params;
    tptree m_Result;
};

// tcServerCallQueue: first in, first out, under its own mutex.
struct tcServerCallQueue
{
    tcMutex mutex;
    std::deque<tsServerCall> aCalls;
};

tcServerCallQueue& CallQueue()
{
    static tcServerCallQueue* p = new tcServerCallQueue;
    return *p;
}

struct tsClientCommandQueue
{
    tcMutex mutex;
    std::deque<tsClientCommand> aCommands;
};

tsClientCommandQueue& CommandQueue()
{
    static tsClientCommandQueue* p = new tsClientCommandQueue;
    return *p;
}

tcDADoravi* g_pLinkServer = nullptr;
tcPocoHTTPServer* g_pLinkListener = nullptr;
tcServerMethodMap* g_pLinkMethodMap = nullptr;

// The secret a caller must show while the link runs; set and cleared only
// while no listener runs.
std::string g_sLinkSecret;

// Any web page the user opens, and any local user, can reach a loopback
// port: only a caller that shows the secret, and no page of another site,
// may use the link.
class tcCorpusLinkGate : public tcServerRequestHandler
{
public:
    explicit tcCorpusLinkGate(std::string sSecret) : m_sSecret(std::move(sSecret)) {}
    bool handleRequest(const std::string&, tcServerResponse* pResponse) override
    {
        const std::string sOrigin = tServedRequestHeader("Origin");
        const std::string sReferer = tServedRequestHeader("Referer");
        if ((!sOrigin.empty() && !IsOwnOrigin(sOrigin)) || (!sReferer.empty() && !IsOwnOrigin(OriginOf(sReferer))))
        {
            vkLog(L"Corpus link: refused a request from a page of another site");
            pResponse->SendStatus(403);
            return true;
        }
        if (!SameSecret(tServedRequestHeader("Authorization")))
        {
            vkLog(L"Corpus link: refused a request without the link's secret");
            pResponse->SendStatus(401);
            return true;
        }
        return false;
    }

private:
    static std::string OriginOf(const std::string& sURL)
    {
        const size_t nScheme = sURL.find("://");
        if (nScheme == std::string::npos)
            return sURL;
        const size_t nPath = sURL.find_first_of("/?#", nScheme + 3);
        return nPath == std::string::npos ? sURL : sURL.substr(0, nPath);
    }
    bool IsOwnOrigin(const std::string& sOrigin) const
    {
        const std::string sPort = std::to_string(m_nPort.load());
        return sOrigin == "http://127.0.0.1:" + sPort || sOrigin == "http://localhost:" + sPort;
    }
    // Compared in time that does not depend on where they differ.
    bool SameSecret(const std::string& sAuthorization) const
    {
        // The scheme's name in any case, as HTTP has it.
        static const char kScheme[] = "bearer ";
        const size_t nScheme = sizeof kScheme - 1;
        if (m_sSecret.empty() || sAuthorization.size() != nScheme + m_sSecret.size())
            return false;
        for (size_t i = 0; i < nScheme; ++i)
            if (std::tolower(static_cast<unsigned char>(sAuthorization[i])) != kScheme[i])
                return false;
        unsigned char c = 0;
        for (size_t i = 0; i < m_sSecret.size(); ++i)
            c |= static_cast<unsigned char>(sAuthorization[nScheme + i] ^ m_sSecret[i]);
        return c == 0;
    }
    std::string m_sSecret;

public:
    // Set once the listener has its port.
    std::atomic<unsigned> m_nPort{0};
};

std::string tMakeLinkSecret()
{
    std::random_device rd;
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    // 128 bits, as 32 hexadecimal digits.
    for (int i = 0; i < 4; ++i)
    {
        const unsigned n = rd();
        for (int k = 0; k < 8; ++k)
            s += kHex[(n >> (4 * k)) & 0xF];
    }
    return s;
}

// Written with mode 0600, never through a link someone else put there.
bool tWriteLinkSecret(const std::string& sSecret)
{
    const std::wstring sFile = tCorpusLinkSecretFile();
    if (sFile.empty())
        return false;
    const std::string sPath = tToUTF8(sFile);
    ::unlink(sPath.c_str());
    const int fd = ::open(sPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string sLine = sSecret + "\n";
    const bool bOK = ::write(fd, sLine.data(), sLine.size()) == static_cast<ssize_t>(sLine.size());
    return ::close(fd) == 0 && bOK;
}

bool PopCall(tsServerCall& call)
{
    tcDebugInfo trace("PopCall");
    tcServerCallQueue& q = CallQueue();
    tcMutexLocker lock(&q.mutex);
    if (q.aCalls.empty())
        return false;
    call = std::move(q.aCalls.front());
    q.aCalls.pop_front();
    return true;
}
}

void tAddServerCall(const std::wstring& sMethod, const tptree& params)
{
    tcDebugInfo trace("AddCall");
    tsServerCall call;
    call.m_sMethod = sMethod;
    call.m_Params = params;
    {
        tcServerCallQueue& q = CallQueue();
        tcMutexLocker lock(&q.mutex);
        q.aCalls.push_back(std::move(call));
    }
    // The idle handler runs it; an idle program sleeps until woken.
    if (wxTheApp)
        wxWakeUpIdle();
}

size_t tNumServerCalls()
{
    tcServerCallQueue& q = CallQueue();
    tcMutexLocker lock(&q.mutex);
    return q.aCalls.size();
}

bool tServerUpdateTest()
{
    tcDebugInfo trace("tServerUpdateTest");
    // Idle: the GUI's last edit is complete, requests may see it.
    tServerReleaseGuiEdit();
    tsServerCall call;
    if (!PopCall(call))
        return false;
    if (g_pLinkMethodMap && call.m_sMethod == L"AddExampleFromXML")
        g_pLinkMethodMap->AddExampleFromXML(call.m_Params, call.m_Result);
    else if (g_pLinkMethodMap && call.m_sMethod == L"LinkedModeNewEntry")
        g_pLinkMethodMap->LinkedModeNewEntry(call.m_Params, call.m_Result);
    tServerReleaseGuiEdit();
    return tNumServerCalls() > 0;
}

void tQueueClientCommand(const tsClientCommand& command)
{
    tsClientCommandQueue& q = CommandQueue();
    tcMutexLocker lock(&q.mutex);
    q.aCommands.push_back(command);
}

bool FetchClientCommand(tsClientCommand& command)
{
    tsClientCommandQueue& q = CommandQueue();
    tcMutexLocker lock(&q.mutex);
    if (q.aCommands.empty())
        return false;
    command = q.aCommands.front();
    q.aCommands.pop_front();
    return true;
}

// ---- start and stop ----

unsigned tCorpusLinkPort()
{
    tcOptions* p = tGetOptions();
    p->AddProperty(tTYPE_INTEGER, L"/Server/CorpusLink", L"Port", L"31230",
                   L"Port on which the corpus program reaches this program");
    return p->GetInt(L"/Server/CorpusLink", L"Port", 31230);
}

void tServerStart_wqCorpusInterface()
{
    tcDebugInfo trace("tServerStart_wqCorpusInterface");
    vkLog(L"tServerStart_wqCorpusInterface");
    if (g_pLinkServer)
        return;
    g_pLinkServer = new tcDADoravi;
    tcVantorServer* pVantor = new tcVantorServer;
    tGetServerController().m_apServers.emplace_back(pVantor);
    // The map outlives the server, in a list that stays reachable: late
    // requests and queued calls use it.
    static std::vector<std::unique_ptr<tcServerMethodMap>>* s_apMaps =
        new std::vector<std::unique_ptr<tcServerMethodMap>>;
    s_apMaps->push_back(std::make_unique<tcServerMethodMap>(pVantor, true));
    g_pLinkMethodMap = s_apMaps->back().get();
    g_sLinkSecret = tMakeLinkSecret();
    if (!tWriteLinkSecret(g_sLinkSecret))
        vkLogError(L"The corpus link's secret could not be written to %s", tCorpusLinkSecretFile().c_str());
    tcCorpusLinkGate* pGate = new tcCorpusLinkGate(g_sLinkSecret);
    g_pLinkServer->AddRequestHandler("^", pGate);
    g_pLinkServer->AddRequestHandler("^/jsonrpc/", new tcServerRequestHandlerJSONRPCMethodMap(g_pLinkMethodMap));
    if (!g_pLinkListener)
    {
        const unsigned nPort = tCorpusLinkPort();
        g_pLinkListener = new tcPocoHTTPServer(g_pLinkServer, nPort);
        // The corpus program runs on this computer: loopback only, whatever
        // the document server's setting.
        tsHTTPServerLimits limits = tServerLimitsFromOptions();
        limits.m_sBindAddress = "127.0.0.1";
        // Its calls come as GET: a body is never needed here.
        limits.m_nMaxBodyBytes = std::min<uint64_t>(limits.m_nMaxBodyBytes, 1u << 20);
        g_pLinkListener->SetLimits(limits);
        if (!g_pLinkListener->StartServer())
        {
            vkLogVisibleWarning(L"Failed to start wqCorpus Linked-Mode server (port %d in use; change the setting "
                                L"/Server/CorpusLink Port)",
                                static_cast<int>(nPort));
            tServerStop_wqCorpusInterface();
            return;
        }
    }
    pGate->m_nPort = g_pLinkListener->GetPort();
    if (tGetServerManager())
        tGetServerManager()->AddServer(g_pLinkServer);
}

void tServerStop_wqCorpusInterface()
{
    tcDebugInfo trace("tServerStop_wqCorpusInterface");
    vkLog(L"tServerStop_wqCorpusInterface");
    g_pLinkMethodMap = nullptr;
    if (tGetServerManager() && g_pLinkServer)
        tGetServerManager()->RemoveServer(g_pLinkServer);
    if (g_pLinkListener)
    {
        g_pLinkListener->StopServer();
        delete g_pLinkListener;
        g_pLinkListener = nullptr;
    }
    if (g_pLinkServer)
    {
        g_pLinkServer->DeleteAllRequestHandlers();
        delete g_pLinkServer;
        g_pLinkServer = nullptr;
        const std::wstring sFile = tCorpusLinkSecretFile();
        if (!sFile.empty())
            ::unlink(tToUTF8(sFile).c_str());
    }
    g_sLinkSecret.clear();
}

std::string tCorpusLinkSecret() { return g_sLinkSecret; }

bool twqCorpusInterfaceServerRunning() { return g_pLinkServer != nullptr; }

void tTool_ServerStart_wqCorpusInterface()
{
    vkLog(L"tTool_ServerStart_wqCorpusInterface");
    tServerStart_wqCorpusInterface();
}

void tTool_ServerStop_wqCorpusInterface()
{
    vkLog(L"tTool_ServerStop_wqCorpusInterface");
    tServerStop_wqCorpusInterface();
}

unsigned tCorpusLinkListenerPort()
{
    return g_pLinkListener && g_pLinkListener->IsRunning() ? g_pLinkListener->GetPort() : 0;
}
