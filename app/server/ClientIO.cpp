#include "server/ClientIO.h"
#include "server/vkClientRefusals.h"

#include "dbcache/vkNodeBinaryStream.h"
#include "dbcache/vkSortOrderStream.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkLogDeferral.h"
#include "foundation/vkFile.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkURL.h"
#include "foundation/vkUtils.h"
#include "io/vkKelvoniBlocks.h"
#include "io/vkKelvoniDTD.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkUser.h"
#include "settings/vkOptions.h"
#include "scripting/vkInterfaces.h"
#include "scripting/vkScripts.h"
#include "services/vkHTTPAccess.h"
#include "services/vkTextInput.h"
#include "services/vkToolPlugins.h"
#include "services/vkWorkGetURL.h"
#include "services/vkAssertReports.h"
#include "services/vkRecoveryFiles.h"
#include "users/vkDlgLogon.h"

#include <wx/mstream.h>
#include <wx/timer.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cwchar>
#include <thread>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
const wchar_t* const WARN_SERVER = L"Failed to query server status, please check if server is online";
const unsigned CLIENT_ENTRY_TYPE = 4;
// A log-on told to wait tries again after the wait, a few times, each wait
// at most a minute.
const int kMaxLogonWaits = 5;
const int kMaxLogonWaitSeconds = 60;

// The reason a check-out reply gives beyond its code, cut to a length a
// message box can show: it is the peer's text.
std::wstring ReplyReason(const tptree& reply)
{
    std::wstring s = tGetParamString(reply, L"Reason", L"");
    if (s.size() > 1000)
        s = s.substr(0, 1000) + L"…";
    return s;
}

std::vector<unsigned char> ClientFromHex(const std::wstring& sHex)
{
    int n = 0;
    std::unique_ptr<unsigned char[]> p(tHexToBinHelper(sHex, n));
    return p && n > 0 ? std::vector<unsigned char>(p.get(), p.get() + n) : std::vector<unsigned char>();
}

// As ClientFromHex of the text the bytes stand for, straight from the bytes
// where they are plain ASCII (a reply's node data always is).
std::vector<unsigned char> ClientFromHexBytes(const std::string& sHex)
{
    for (const char c : sHex)
        if (c == '\0' || static_cast<unsigned char>(c) >= 0x80)
            return ClientFromHex(tFromUTF8(sHex));
    static const std::array<unsigned char, 128> aValue = [] {
        std::array<unsigned char, 128> a{};
        for (int c = 0; c < 128; ++c)
            a[c] = static_cast<unsigned char>(std::max(0, tHexDigitValue(static_cast<wchar_t>(c))));
        return a;
    }();
    std::vector<unsigned char> a(sHex.size() / 2);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sHex.data());
    for (size_t i = 0; i < a.size(); ++i, p += 2)
        a[i] = static_cast<unsigned char>(16 * aValue[p[0]] + aValue[p[1]]);
    return a;
}

// The reply's tables as tReadReplyTables gives them, from its tree: the
// first member of each name, its members' keys and texts.
void TablesOf(const tptree& result, std::vector<tsReplyTable>& aTables)
{
    aTables.clear();
    std::set<std::wstring> names;
    for (const auto& member : result)
    {
        if (!names.insert(member.first).second)
            continue;
        tsReplyTable table{tToUTF8(member.first), {}};
        for (const auto& kv : member.second)
            table.aItems.emplace_back(tToUTF8(kv.first), tToUTF8(kv.second.data()));
        aTables.push_back(std::move(table));
    }
}

const tsReplyTable* FindTable(const std::vector<tsReplyTable>& aTables, const std::string& sName)
{
    for (const tsReplyTable& t : aTables)
        if (t.sName == sName)
            return &t;
    return nullptr;
}

std::wstring ClientToHex(wxMemoryOutputStream& out)
{
    const size_t n = out.GetLength();
    std::vector<unsigned char> a(n);
    if (n)
        out.CopyTo(a.data(), n);
    return tBinToHexHelper(a.data(), static_cast<int>(n));
}

// A size as a user reads it: whole megabytes, or kilobytes below one.
std::wstring tSizeText(uint64_t nBytes)
{
    if (nBytes >= (1u << 20))
        return std::to_wstring(nBytes >> 20) + L" MB";
    return std::to_wstring(std::max<uint64_t>(1, nBytes >> 10)) + L" KB";
}

// A lemma in a message: long ones cut.
std::wstring tShortLemma(tcEntry* pEntry)
{
    std::wstring s = pEntry && pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"";
    if (s.size() > 60)
        s = s.substr(0, 60) + L"\u2026";
    return s;
}

tcEntry* AsEntry(tcNode* pNode)
{
    return pNode && pNode->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(pNode) : nullptr;
}

// The entries of two ranges of a save's lists.
std::vector<tcEntry*> EntriesOf(const std::vector<std::pair<tcEntry*, int>>& aNew, size_t nNewFrom, size_t nNewTo,
                                const std::vector<std::pair<tcEntry*, int>>& aChanged, size_t nChangedFrom,
                                size_t nChangedTo)
{
    std::vector<tcEntry*> a;
    for (size_t k = nNewFrom; k < nNewTo; ++k)
        a.push_back(aNew[k].first);
    for (size_t k = nChangedFrom; k < nChangedTo; ++k)
        a.push_back(aChanged[k].first);
    return a;
}

void MarkSectionRefCache(tcNode* pNode)
{
    if (tcLanguage* pSection = dynamic_cast<tcLanguage*>(tGetNodeSection(pNode)))
        pSection->m_bRebuildRefCache = true;
}

// Deletes every child and empties the multi-list values, so that a node
// stream read into the node gives exactly the stream's content.
void ClearForRead(tcNode* pNode)
{
    pNode->DeleteAllChildren();
    tcElement* pElement = pNode->GetElement();
    for (unsigned i = 0; pElement && i < pElement->GetNumAttributes(); ++i)
    {
        tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
        if (pAttr->GetType() != ATTR_LISTN && pAttr->GetType() != ATTR_LISTNS)
            continue;
        const std::vector<unsigned>* pOld = pNode->GetAttributeListN(pAttr);
        const std::vector<unsigned> aOld = pOld ? *pOld : std::vector<unsigned>();
        for (unsigned id : aOld)
            pNode->RemoveAttributeListID(pAttr, id);
    }
}
}

// ---- transport ----

tcClientInterface::tcClientInterface() { vkLog(L"tcClientInterface"); }

tcClientInterface::~tcClientInterface() { vkLog(L"~tcClientInterface"); }

tcClientInterfaceHTTPClientCURL::tcClientInterfaceHTTPClientCURL(const std::wstring& sServerAddress)
    : m_sServerAddress(sServerAddress)
{
    vkLog(L"tcClientInterfaceHTTPClientCURL");
    if (!tCURLInit())
        vkLog(L">>> tCURLInit failed");
}

tcClientInterfaceHTTPClientCURL::~tcClientInterfaceHTTPClientCURL() { vkLog(L"~tcClientInterfaceHTTPClientCURL"); }

bool tcClientInterfaceHTTPClientCURL::SendRequestToServer(const std::wstring& sURL, std::string& sReply)
{
    tcDebugInfo debug("SendRequestToServer");
    tcWorkGetURL job(sURL, std::wstring(), 0, false, m_nConnectTimeout);
    // The address carries the parameters (a log-on's password) and the reply
    // a session ID: neither is logged.
    job.m_bLogContent = false;
    // Saves carry whole entries in the URL; the server's request limit is
    // the one that counts.
    job.m_nMaxURLBytes = kMaxURLBytesAllowed;
    job.m_nReplyTimeout = m_nReplyTimeout;
    job.DoWork();
    sReply = std::move(job.m_sBody);
    return true;
}

void tcClientInterfaceHTTPClientCURL::SendRequestToServer(const std::wstring& sPath, int, tsByteBuffer& buffer)
{
    tcDebugInfo debug("SendRequestToServer");
    tcWorkGetURL job(m_sServerAddress + sPath, std::wstring(), 0, false, m_nConnectTimeout);
    job.m_bLogContent = false;
    job.m_nMaxURLBytes = kMaxURLBytesAllowed;
    job.m_nReplyTimeout = m_nReplyTimeout;
    job.DoWork();
    if (job.m_sBody.empty())
        return;
    unsigned char* p = new unsigned char[job.m_sBody.size()];
    std::copy(job.m_sBody.begin(), job.m_sBody.end(), p);
    buffer.Take(p, static_cast<unsigned>(job.m_sBody.size()));
}

bool tcClientInterfaceHTTPClientCURL::PostRequestToServer(const std::wstring& sURL, const std::string& sBody,
                                                          std::string& sReply, long& nStatus)
{
    tcDebugInfo debug("SendRequestToServer");
    tcWorkGetURL job(sURL, std::wstring(), 0, false, m_nConnectTimeout);
    // The body carries the parameters (a log-on's password) and the reply
    // a session ID: neither is logged.
    job.m_bLogContent = false;
    job.m_bPost = true;
    job.m_sPostBody = sBody;
    job.m_aRequestFields = {"Content-Type: application/json; charset=utf-8"};
    if (!m_sSession.empty())
        job.m_aRequestFields.push_back(std::string(kSessionHeaderField) + ": " + m_sSession);
    job.m_nReplyTimeout = m_nReplyTimeout;
    job.DoWork();
    sReply = std::move(job.m_sBody);
    nStatus = job.m_nStatus;
    return true;
}

bool DoGetBytes(tcClientInterface* pTransport, const std::wstring& sMethodURL, const tptree& params,
                std::string& sReply, long* pStatus)
{
    tcDebugInfo debug("DoGet");
    sReply.clear();
    if (pStatus)
        *pStatus = 0;
    if (!pTransport)
        return false;
    std::wstring sJSON;
    tWriteJSONTree(params, sJSON);
    while (!sJSON.empty() && (sJSON.back() == L'\r' || sJSON.back() == L'\n'))
        sJSON.pop_back();
    // In the body, not the URL: a save of long entries fits, and a
    // log-on's password is in no address.
    long nStatus = 0;
    pTransport->PostRequestToServer(sMethodURL, tToUTF8(sJSON), sReply, nStatus);
    if (pStatus)
        *pStatus = nStatus;
    if (nStatus < 200 || nStatus >= 300)
    {
        if (!pStatus)
            sReply.clear();
        return false;
    }
    return !sReply.empty();
}

bool DoGet(tcClientInterface* pTransport, const std::wstring& sMethodURL, const tptree& params, tptree& reply)
{
    std::string sReply;
    if (!DoGetBytes(pTransport, sMethodURL, params, sReply))
        return false;
    tptree parsed;
    // A reply that is not JSON leaves the tree as it was.
    if (tReadJSONTree(sReply, parsed))
        reply.swap(parsed);
    return true;
}

// ---- node IDs ----

unsigned tcClientIOIDAssigner::AssignID()
{
    if (!m_pIO)
        tAssert(__FILE__, __LINE__, "m_pIO!=NULL");
    // Nothing new can be saved once the session ended.
    if (m_aPool.empty() && m_pIO && !m_pIO->GetServerEnded().empty())
        return 0;
    if (m_aPool.empty())
    {
        tptree params, reply;
        params.put(L"Num", tStressTestsRunning() ? L"20" : L"100");
        if (!m_pIO->DoGetHelper(L"io.AssignIDs", params, reply))
        {
            m_pIO->SayServerFailed();
            return 0;
        }
        // A refusal (a user who may neither create nor edit) is said when
        // the entry that got no ID is saved.
        m_pIO->m_sAssignRefused = tGetParamString(reply, L"ErrorInfo", L"");
        vkLog(L"RETURN:(%d IDs)", static_cast<int>(reply.count(L"IDs") ? reply.get_child(L"IDs").size() : 0));
        if (auto list = reply.get_child_optional(L"IDs"))
            for (const auto& kv : *list)
                if (const unsigned id = static_cast<unsigned>(tStringToID(kv.second.data().c_str())))
                    m_aPool.push_back(id);
    }
    if (m_aPool.empty())
        return 0;
    const unsigned id = m_aPool.front();
    m_aPool.pop_front();
    return id;
}

void tcClientIOIDAssigner::UnassignID(unsigned) {}

unsigned tcClientIOIDAssigner::RetrieveNextID()
{
    if (!m_pIO)
        tAssert(__FILE__, __LINE__, "m_pIO!=NULL");
    if (m_pIO && !m_pIO->GetServerEnded().empty())
        return 0;
    tptree reply;
    if (!m_pIO->DoGetHelper(L"io.RetrieveNextID", reply))
    {
        m_pIO->SayServerFailed();
        return 0;
    }
    return tGetParamID(reply, L"NextID", 0);
}

// ---- tcClientIO ----

// The watch of a client's server: a timer whose tick asks the client.
class tcServerWatch : public wxTimer
{
public:
    explicit tcServerWatch(tcClientIO* pIO) : m_pIO(pIO) {}
    void Notify() override { m_pIO->WatchServer(); }

private:
    tcClientIO* m_pIO;
};

tcClientIO::tcClientIO() : m_sDatasource(L"http://127.0.0.1/io/") {}

tcClientIO::~tcClientIO()
{
    if (m_pWatch)
        m_pWatch->Stop();
    CloseProbe();
}

addrinfo* tcClientIO::ResolveServer() const
{
    // "scheme://host[:port]/...".
    const std::wstring& s = m_sDatasource;
    const size_t nScheme = s.find(L"://");
    const size_t nHost = nScheme == std::wstring::npos ? 0 : nScheme + 3;
    const size_t nEnd = s.find(L'/', nHost);
    std::wstring sHostPort = s.substr(nHost, nEnd == std::wstring::npos ? std::wstring::npos : nEnd - nHost);
    std::wstring sPort = s.compare(0, 5, L"https") == 0 ? L"443" : L"80";
    std::wstring sHost = sHostPort;
    const size_t nColon = sHostPort.rfind(L':');
    if (nColon != std::wstring::npos && sHostPort.find(L']', nColon) == std::wstring::npos)
    {
        sHost = sHostPort.substr(0, nColon);
        sPort = sHostPort.substr(nColon + 1);
    }
    if (sHost.size() > 2 && sHost.front() == L'[' && sHost.back() == L']')
        sHost = sHost.substr(1, sHost.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* pList = nullptr;
    if (getaddrinfo(wxString(sHost).utf8_string().c_str(), wxString(sPort).utf8_string().c_str(), &hints, &pList) != 0)
        return nullptr;
    return pList;
}

bool tcClientIO::ServerReachable(int nMs) const
{
    // A connection to the host's port and nothing sent; the listener sees
    // it close.
    addrinfo* pList = ResolveServer();
    if (!pList)
        return true;  // Not known here: the calls themselves will tell.
    bool bReached = false;
    for (addrinfo* p = pList; p && !bReached; p = p->ai_next)
    {
        const int fd = socket(p->ai_family, p->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, p->ai_protocol);
        if (fd < 0)
            continue;
        if (connect(fd, p->ai_addr, p->ai_addrlen) == 0)
            bReached = true;
        else if (errno == EINPROGRESS)
        {
            pollfd pfd{fd, POLLOUT, 0};
            int nError = 0;
            socklen_t nLength = sizeof nError;
            bReached = poll(&pfd, 1, nMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &nError, &nLength) == 0 &&
                       nError == 0;
        }
        close(fd);
    }
    freeaddrinfo(pList);
    return bReached;
}

void tcClientIO::CloseProbe()
{
    if (m_nProbe >= 0)
        close(m_nProbe);
    m_nProbe = -1;
    m_bProbeSent = false;
}

void tcClientIO::WatchServer()
{
    if (!m_pDoc || !m_pTransport || (m_sSessionID.empty() && !m_bLoaded) || !m_sServerEnded.empty())
    {
        CloseProbe();
        return;
    }
    // Unsaved edits go to the recovery folder a tick after they were made,
    // so that a kill loses no more than that; a save or a load that owns
    // the document now is not waited for.
    if (m_bLoaded && !m_pDoc->LockedForWriting() &&
        (m_pDoc->IsDirty() || !m_mapCheckedOut.empty() || m_Recovery.HasCopies()))
        m_Recovery.KeepUnsaved(m_pDoc, true);
    // Only unsaved edits are at stake; an idle client hears at its poll.
    // A silent server is asked until it answers.
    if (!m_bSilent && !m_pDoc->IsDirty() && m_mapCheckedOut.empty())
    {
        CloseProbe();
        m_nUnreachable = 0;
        return;
    }
    enum
    {
        WAITING,
        ANSWERED,
        NO_CONNECTION,
        CLOSED
    } eState = WAITING;
    if (m_nProbe < 0)
    {
        // The server's cheapest method, asked without a session; nothing
        // here waits for it.
        addrinfo* pList = ResolveServer();
        if (!pList)
            return;
        eState = NO_CONNECTION;
        for (addrinfo* p = pList; p && m_nProbe < 0; p = p->ai_next)
        {
            const int fd = socket(p->ai_family, p->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, p->ai_protocol);
            if (fd < 0)
                continue;
            if (connect(fd, p->ai_addr, p->ai_addrlen) == 0 || errno == EINPROGRESS)
            {
                m_nProbe = fd;
                m_tProbe = std::chrono::steady_clock::now();
                eState = WAITING;
            }
            else
                close(fd);
        }
        freeaddrinfo(pList);
    }
    if (m_nProbe >= 0)
    {
        pollfd pfd{m_nProbe, static_cast<short>(m_bProbeSent ? POLLIN : POLLOUT), 0};
        if (poll(&pfd, 1, 0) == 1)
        {
            if (!m_bProbeSent)
            {
                int nError = 0;
                socklen_t nLength = sizeof nError;
                if (getsockopt(m_nProbe, SOL_SOCKET, SO_ERROR, &nError, &nLength) != 0 || nError != 0)
                    eState = NO_CONNECTION;
                else
                {
                    const std::wstring& s = m_sDatasource;
                    const size_t nHost = s.find(L"://") == std::wstring::npos ? 0 : s.find(L"://") + 3;
                    const size_t nPath = s.find(L'/', nHost);
                    const std::string sHost = wxString(s.substr(nHost, nPath - nHost)).utf8_string();
                    const std::string sPath =
                        nPath == std::wstring::npos ? std::string("/") : wxString(s.substr(nPath)).utf8_string();
                    const std::string sRequest = "GET " + sPath + "ServerStatus/%7B%7D HTTP/1.1\r\nHost: " + sHost +
                                                 "\r\nConnection: close\r\n\r\n";
                    if (send(m_nProbe, sRequest.data(), sRequest.size(), MSG_NOSIGNAL) ==
                        static_cast<ssize_t>(sRequest.size()))
                        m_bProbeSent = true;
                    else
                        eState = CLOSED;
                }
            }
            else
            {
                char c = 0;
                const ssize_t n = recv(m_nProbe, &c, 1, MSG_DONTWAIT);
                eState = n > 0 ? ANSWERED : n == 0 || errno != EAGAIN ? CLOSED : WAITING;
            }
        }
    }
    const int nWaited = static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_tProbe).count());
    switch (eState)
    {
    case WAITING:
        if (nWaited < m_nWatchReplyTimeout)
            return;
        CloseProbe();
        m_nUnreachable = 0;
        vkLog(L"The server at %ls took the watch's request and has not answered for %d s", m_sDatasource.c_str(),
              nWaited);
        EnterSilent(nWaited);
        return;
    case ANSWERED:
        CloseProbe();
        m_nUnreachable = 0;
        LeaveSilent();
        return;
    case CLOSED:
        // Closed without a word: asked again at the next tick.
        CloseProbe();
        return;
    case NO_CONNECTION:
        CloseProbe();
        break;
    }
    if (++m_nUnreachable < 2)
        return;
    vkLog(L"The server at %ls takes no connections any more; it is taken for gone", m_sDatasource.c_str());
    ServerEnded(L"ServerGone");
}

int tcClientIO::KeepUnsavedEntries() { return m_Recovery.KeepUnsaved(m_pDoc, false); }

void tcClientIO::KeepAtClose()
{
    // A user was asked about the unsaved changes before the close and gave
    // them up; a batch run had nobody to ask. What was said to be kept when
    // the server went stays kept.
    const bool bUser = !tAppNoUserInteraction() && !tPromptNoUserInteraction();
    const bool bSaid = !m_sServerEnded.empty() || m_bSilent;
    const bool bKeep = !bUser || bSaid;
    if (bKeep && !bSaid && m_pDoc)
    {
        std::vector<std::wstring> aHeadwords;
        const int nKept = m_Recovery.KeepUnsaved(m_pDoc, false, &aHeadwords);
        if (nKept)
            vkLogVisibleWarning(L"The served document closes with unsaved changes to %d %ls (%ls), which were not "
                                L"stored on the server: they were kept in %ls, and the next open of this document "
                                L"says so.",
                                nKept, nKept == 1 ? L"entry" : L"entries", tKeptHeadwords(aHeadwords).c_str(),
                                m_Recovery.GetFolder().c_str());
    }
    m_Recovery.End(bKeep);
}

void tcClientIO::EnterSilent(int nSeconds)
{
    if (m_bSilent || !m_sServerEnded.empty())
        return;
    m_bSilent = true;
    const int nKept = KeepUnsavedEntries();
    m_nKeptSilent = nKept;
    const std::wstring sText = L"The server has not answered for " + std::to_wstring(nSeconds) +
                               L" seconds. The document stays open here read-only until the server answers again.";
    if (nKept)
        vkLogVisibleWarning(L"%ls Your unsaved changes to %d %ls were kept in %ls.", sText.c_str(), nKept,
                            nKept == 1 ? L"entry" : L"entries", m_Recovery.GetFolder().c_str());
    else
        vkLogVisibleWarning(L"%ls", sText.c_str());
    // Asked by the watch from now on, without waiting for it.
    if (m_pWatch && !m_pWatch->IsRunning())
        m_pWatch->Start(WATCH_INTERVAL_MS);
}

void tcClientIO::LeaveSilent()
{
    if (!m_bSilent)
        return;
    m_bSilent = false;
    m_nFailedPolls = 0;
    const wchar_t* sText = L"The server answers again: the document can be edited and saved again.";
    vkLog(L"%ls", sText);
    tcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {std::wstring(sText)});
}

tcClientInterface* tcClientIO::MakeTransport(const std::wstring& sAddress)
{
    return new tcClientInterfaceHTTPClientCURL(sAddress);
}

bool tcClientIO::AskLogon(std::wstring& sUser, std::wstring& sPassword, bool bRefused)
{
    // Without a user nobody can answer: the same as Cancel.
    if (tAppNoUserInteraction() || tPromptNoUserInteraction())
        return false;
    CDlgLogon dlg(nullptr, L"", L"", g_LocEngine.FindTranslation("LOGON_TITLE"), wxOK | wxCANCEL);
    if (bRefused)
        dlg.SetMessage(g_sLogonRefused);
    const bool bOK = dlg.ShowModal() == wxID_OK;
    if (bOK)
    {
        sUser = dlg.m_sUserName;
        sPassword = dlg.m_sPassword;
    }
    dlg.WipePassword();
    return bOK;
}

int tcClientIO::SendCall(const std::wstring& sMethod, tptree& params, std::string& sBody)
{
    tcDebugInfo debug("DoGetHelper");
    sBody.clear();
    if (!m_pTransport)
        return -1;
    // Nothing waits for a server that does not answer; the watch asks it
    // until it does.
    if (m_bSilent)
    {
        vkLog(L"Client call %s not sent: the server does not answer", sMethod.c_str());
        return -1;
    }
    if (!m_sSessionID.empty())
        params.put(L"authsessionid", m_sSessionID);
    std::wstring sEntry = sMethod;
    if (sMethod == L"io.LoadEntries")
        if (auto p = params.get_child_optional(L"entries"))
            sEntry += L" " + std::to_wstring(p->size());
    if (sMethod == L"io.SaveEntries")
    {
        auto pNew = params.get_child_optional(L"New");
        auto pChanged = params.get_child_optional(L"Changed");
        sEntry += L" " + std::to_wstring(pNew ? pNew->size() : 0) + L"/" +
                  std::to_wstring(pChanged ? pChanged->size() : 0);
    }
    m_aCallLog.push_back(sEntry);
    vkLog(L"Client call: %s", sMethod.c_str());
    m_sCallRefused.clear();
    m_bCallTooLarge = false;
    m_nCallTooLarge = 0;
    // Every call has a bound on its reply: a log-on's may be held back by
    // the server's delay after failed log-ons, and a save waits for the
    // serving program's store as well.
    const int nReplyTimeout = sMethod == L"io.PollForUpdates" ? m_nWatchReplyTimeout
                              : sMethod == L"Auth"            ? m_nCallReplyTimeout + LOGON_DELAY_SECONDS
                              : sMethod == L"io.SaveEntries" || sMethod == L"io.SaveDeleted"
                                  ? 2 * m_nCallReplyTimeout
                                  : m_nCallReplyTimeout;
    m_pTransport->SetReplyTimeout(nReplyTimeout);
    m_pTransport->SetSession(tToUTF8(m_sSessionID));
    const auto tStart = std::chrono::steady_clock::now();
    long nStatus = 0;
    const bool bGot = DoGetBytes(m_pTransport.get(), m_sDatasource + sMethod + L"/", params, sBody, &nStatus);
    if (nStatus == 413)
    {
        // The server said how much it takes: the caller says that, with
        // what it was sending.
        m_bCallTooLarge = true;
        const size_t nAt = sBody.find_first_of("0123456789", sBody.find('\n'));
        if (sBody.find("names no live session") != std::string::npos)
            // Only a live session's request may be long: this one's ended
            // (an expiry, a restart of the server).
            m_sCallRefused = L"The server no longer knows this program's session (it ended, or the server started "
                             L"again), so it did not take the request.";
        else
        {
            if (nAt != std::string::npos)
                m_nCallTooLarge = std::strtoull(sBody.c_str() + nAt, nullptr, 10);
            m_sCallRefused = m_nCallTooLarge ? L"The request is larger than the server accepts (" +
                                                   tSizeText(m_nCallTooLarge) + L" at most)."
                                             : std::wstring(L"The request is larger than the server accepts.");
        }
        vkLog(L"Client call %s refused: %s", sMethod.c_str(), m_sCallRefused.c_str());
        sBody.clear();
        return 0;
    }
    if (!bGot)
        sBody.clear();
    if (!bGot && m_bLoaded && std::chrono::steady_clock::now() - tStart >= std::chrono::seconds(nReplyTimeout) -
                                                                             std::chrono::milliseconds(500) &&
        ServerReachable(300))
    {
        // It took the connection and said nothing for the whole time-out.
        vkLog(L"Client call %s: no reply within %d s", sMethod.c_str(), nReplyTimeout);
        // A poll's lines are held back until it knows whether they matter:
        // the user hears of this once the poll has its answer.
        if (tcThreadDeferral::Current())
            m_nPendingSilent = nReplyTimeout;
        else
            EnterSilent(nReplyTimeout);
        return -1;
    }
    return bGot ? 1 : 0;
}

bool tcClientIO::CallResult(const std::wstring& sMethod, int nSent, const std::string& sBody, tptree& reply,
                            bool bQuiet)
{
    if (nSent < 0)
        return false;
    if (m_bCallTooLarge)
    {
        if (!bQuiet)
            vkLogVisibleWarning(L"%ls", m_sCallRefused.c_str());
        return false;
    }
    if (nSent > 0)
    {
        // A reply that is not JSON gives an empty tree.
        tptree answer;
        tReadJSONTree(sBody, answer);
        // The server refused the call and said why: the caller tells the
        // user that, not that the server might be offline.
        if (auto pError = answer.get_child_optional(L"error"))
        {
            m_sCallRefused = tGetParamString(*pError, L"ErrorInfo", L"");
            if (m_sCallRefused.empty())
                m_sCallRefused = L"The server refused the request.";
            vkLog(L"Client call %s refused: %s", sMethod.c_str(), m_sCallRefused.c_str());
            return false;
        }
        auto it = answer.find(L"result");
        if (it != answer.not_found())
        {
            m_bServerFailSaid = false;
            tptree result;
            result.swap(it->second);
            reply.swap(result);
            return true;
        }
    }
    if (!bQuiet)
        SayServerFailed();
    return false;
}

void tcClientIO::SayServerFailed()
{
    // Said once until a call is answered again; a silent or ended server
    // has said why already.
    if (m_bSilent || !m_sServerEnded.empty() || m_bServerFailSaid)
        return;
    m_bServerFailSaid = true;
    vkLogVisibleWarning(L"%s", WARN_SERVER);
}

bool tcClientIO::DoGetHelper(const std::wstring& sMethod, tptree& params, tptree& reply, bool bQuiet)
{
    std::string sBody;
    const int nSent = SendCall(sMethod, params, sBody);
    return CallResult(sMethod, nSent, sBody, reply, bQuiet);
}

bool tcClientIO::CallTables(const std::wstring& sMethod, tptree& params, std::vector<tsReplyTable>& aTables)
{
    std::string sBody;
    const int nSent = SendCall(sMethod, params, sBody);
    if (nSent > 0 && tReadReplyTables(sBody, aTables))
        return true;
    // Anything else (a refusal, another form) as the tree has it.
    tptree reply;
    if (!CallResult(sMethod, nSent, sBody, reply, false))
        return false;
    TablesOf(reply, aTables);
    return true;
}

bool tcClientIO::DoGetHelper(const std::wstring& sMethod, tptree& reply)
{
    tptree params;
    return DoGetHelper(sMethod, params, reply);
}

int tcClientIO::Logon(bool bRequired)
{
    // Credentials the shell was given are tried first, then the dialog.
    std::wstring sUser = m_sUser, sPassword = m_sPassword;
    bool bHaveGiven = !sUser.empty();
    bool bRefused = false;
    for (;;)
    {
        if (!bHaveGiven && !AskLogon(sUser, sPassword, bRefused))
            return bRequired ? 0 : 1;
        bHaveGiven = false;
        tptree reply;
        bool bCalled = false;
        // A log-on that comes within the wait of earlier failures is told
        // the wait, and tried again once it is over.
        for (int nTry = 0;; ++nTry)
        {
            tptree params;
            params.put(L"username", sUser);
            params.put(L"password", sPassword);
            reply.clear();
            bCalled = DoGetHelper(L"Auth", params, reply);
            // The tree held the password too.
            params.clear();
            if (!bCalled || tGetParamString(reply, L"authresult", L"") != L"wait" || nTry >= kMaxLogonWaits)
                break;
            const int nSeconds = std::clamp(tStringToInt(tGetParamString(reply, L"waitseconds", L"1").c_str()), 1,
                                            kMaxLogonWaitSeconds);
            vkLog(L"The server asks the log-on to wait %d s", nSeconds);
            std::this_thread::sleep_for(std::chrono::seconds(nSeconds));
        }
        for (wchar_t& c : sPassword)
            c = L'D';
        if (!bCalled)
        {
            vkLog(L"Error attempting Auth() to valid-server");
            return -1;
        }
        if (tGetParamString(reply, L"authresult", L"") == L"success")
        {
            m_sSessionID = tGetParamString(reply, L"authsessionid", L"");
            m_nLogonUserID = tGetParamID(reply, L"AuthUserID", 0);
            m_sLogonUser = sUser;
            m_bLoggedOn = true;
            return 1;
        }
        // The right password, but the server keeps no more sessions of the
        // user: its reason, not a wrong password, and no second try.
        if (tGetParamString(reply, L"authresult", L"") == L"refused")
        {
            vkLogVisibleWarning(L"%s", tGetParamString(reply, L"ErrorInfo", L"Log-on refused by the server").c_str());
            return -1;
        }
        tReportLogonRefused(!tAppNoUserInteraction() && !tPromptNoUserInteraction());
        bRefused = true;
        sUser.clear();
        sPassword.clear();
    }
}

int tcClientIO::OpenDatasource(const wchar_t* sSource)
{
    tcDebugInfo debug("OpenDatasource");
    vkLog(L"OpenDatasource");
    m_sSessionID.clear();
    m_bLoggedOn = false;
    m_nLogonUserID = 0;
    m_sLogonUser.clear();
    m_sDatasource = sSource ? sSource : L"";
    m_pTransport.reset();
    m_pTransport.reset(MakeTransport(m_sDatasource));
    vkLog(L"Call remote ServerStatus");
    tptree reply;
    if (!DoGetHelper(L"ServerStatus", reply))
    {
        SayServerFailed();
        return -1;
    }
    if (tStringToInt(tGetParamString(reply, L"databases", L"").c_str()) == 0)
    {
        vkLogVisibleWarning(L"Server returned no documents open being served, please check the server is correctly "
                            L"configured and has a document open");
        return -1;
    }
    const std::wstring sAuth = tGetParamString(reply, L"authrequired", L"");
    // A cancelled required log-on is a cancelled open (0), not a failure.
    if (sAuth == L"required" || sAuth == L"optional")
        return Logon(sAuth == L"required");
    return 1;
}

wxString tcClientIO::GetDatasource() { return m_sDatasource; }

bool tcClientIO::ReadHexInto(const std::wstring& sHex, tcNode* pNode)
{
    return ReadBytesInto(ClientFromHex(sHex), pNode);
}

bool tcClientIO::ReadBytesInto(const std::vector<unsigned char>& aBytes, tcNode* pNode)
{
    if (aBytes.empty())
        return false;
    wxMemoryInputStream in(aBytes.data(), aBytes.size());
    std::wstring sFailure;
    if (TestCached_ReadNodeFromStream(m_pDoc, &in, pNode, &sFailure))
        return true;
    vkLog(L"Client: node %d does not read: %s", static_cast<int>(pNode->GetID()), sFailure.c_str());
    return false;
}

void tcClientIO::ApplyEntryLists(const tptree& reply, bool bReplaceExisting)
{
    std::vector<tsReplyTable> aTables;
    TablesOf(reply, aTables);
    ApplyEntryLists(aTables, bReplaceExisting);
}

void tcClientIO::ApplyEntryLists(const std::vector<tsReplyTable>& aTables, bool bReplaceExisting)
{
    for (int i = 0; i < m_pDoc->GetNumSections(); ++i)
    {
        tcNode* pSection = m_pDoc->GetSection(i);
        if (!pSection)
            continue;
        const tsReplyTable* pList = FindTable(aTables, i ? "entries" + std::to_string(i) : std::string("entries"));
        if (!pList)
            continue;
        pSection->ReserveSpaceForChildren(static_cast<int>(pSection->GetNumChildren() + pList->aItems.size()));
        for (const auto& kv : pList->aItems)
        {
            const unsigned nID = static_cast<unsigned>(tStringToInt(tFromUTF8(kv.first).c_str()));
            if (bReplaceExisting && m_pDoc->GetDictionary()->FindDescendantByID(nID))
                continue;
            tcEntry* pEntry = AsEntry(m_pDoc->AllocateElementByID(CLIENT_ENTRY_TYPE, false, true));
            if (!pEntry)
                return;
            pEntry->SetID(nID);
            pEntry->SetLemmaSign(tFromUTF8(kv.second).c_str());
            if (bReplaceExisting)
            {
                if (tcLanguage* pLang = dynamic_cast<tcLanguage*>(pSection))
                    pLang->InsertEntry(pEntry);
                else
                    pSection->AddChildLast(pEntry);
            }
            else
                pSection->AddChildLast(pEntry);
            MarkAsStubOnly(pEntry);
        }
    }
}

int tcClientIO::LoadDictionary(int& nPercent, wchar_t* sMessage)
{
    tcDebugInfo debug("LoadDictionary");
    nPercent = 100;
    if (sMessage)
        sMessage[0] = L'\0';
    vkLog(L"LoadDictionary");
    if (!m_pDoc)
        return -1;
    tptree data;
    if (!DoGetHelper(L"io.GetDocumentConstructionData", data))
    {
        SayServerFailed();
        return -1;
    }
    const std::vector<unsigned char> aDTD = ClientFromHex(tGetParamString(data, L"DTD", L""));
    if (aDTD.empty())
    {
        // The user hears why: a refusal names its reason.
        const std::wstring sReason = tGetParamString(data, L"ErrorInfo", L"");
        AddLoadError(sReason.empty() ? wxString(L"The server sent no document data")
                                     : wxString(L"The server refused the document: " + sReason));
        return -1;
    }
    {
        wxMemoryInputStream in(aDTD.data(), aDTD.size());
        int nVersion = 0;
        bool bFlag = true;
        if (Load_DTDAndStylesHeader(m_pDoc, &in, nVersion, bFlag) < 0)
            return -1;
        if (Load_DTDAndStyles(&in, m_pDoc, nVersion, bFlag, nullptr) < 0)
            return -1;
    }
    const std::vector<unsigned char> aSorts = ClientFromHex(tGetParamString(data, L"SortMethods", L""));
    if (!aSorts.empty())
    {
        wxMemoryInputStream in(aSorts.data(), aSorts.size());
        ReadSortOrdersFromStream(m_pDoc, &in);
    }
    tcDictionary* pRoot = dynamic_cast<tcDictionary*>(m_pDoc->AllocateElementByID(1, false, true));
    if (!pRoot)
        return -1;
    pRoot->SetID(tGetParamID(data, L"RootNodeID", 1));
    m_pDoc->SetDictionary(pRoot);
    const std::wstring sRootData = tGetParamString(data, L"RootNodeData", L"");
    if (!sRootData.empty())
        ReadHexInto(sRootData, pRoot);
    const int nSections = tGetParamInt(data, L"NumSections", 0);
    for (int i = 0; i < nSections; ++i)
    {
        const std::wstring sPrefix = L"Section" + std::to_wstring(i);
        vkLog(L"Client:LoadSection:%d/%d", i + 1, nSections);
        tcNode* pSection = m_pDoc->AllocateElementByID(2, false, true);
        if (!pSection)
            break;
        pSection->SetID(tGetParamID(data, sPrefix + L"ID", 0));
        pRoot->AddChildLast(pSection);
        const std::wstring sData = tGetParamString(data, sPrefix + L"Data", L"");
        if (!sData.empty())
            ReadHexInto(sData, pSection);
        const int k = tGetParamInt(data, sPrefix + L"SortMethodIndex", -1);
        if (k >= 0 && k < m_pDoc->GetNumSortMethods())
            if (tcLanguage* pLang = dynamic_cast<tcLanguage*>(pSection))
            {
                vkLog(L"Client:LoadSection:%d/%d:Link sort method", i + 1, nSections);
                pLang->SetSortMethod(m_pDoc->GetSortMethod(k));
            }
        vkLog(L"Client:LoadSection:%d/%d:Done", i + 1, nSections);
    }
    vkLog(L"LoadDictionary:Users");
    const std::vector<unsigned char> aUsers = ClientFromHex(tGetParamString(data, L"Users", L""));
    if (!aUsers.empty())
    {
        wxMemoryInputStream in(aUsers.data(), aUsers.size());
        ReadBlock_Users(&in, static_cast<unsigned>(aUsers.size()), m_pDoc);
    }
    vkLog(L"LoadDictionary:Masks");
    const std::vector<unsigned char> aMasks = ClientFromHex(tGetParamString(data, L"Masks", L""));
    if (!aMasks.empty())
    {
        wxMemoryInputStream in(aMasks.data(), aMasks.size());
        ReadBlock_Masks(&in, static_cast<unsigned>(aMasks.size()), m_pDoc);
    }
    if (m_bLoggedOn)
    {
        tcUserManager* pUsers = m_pDoc->GetUserManager();
        tcUser* pUser = pUsers ? pUsers->FindUserByID(m_nLogonUserID) : nullptr;
        if (pUser)
        {
            vkLog(L"ForceLogon");
            tSoftAssert(pUsers->GetLoggedOnUser() == nullptr, __FILE__, __LINE__,
                        "m_pDoc->GetUserManager()->GetCurrentUser() == NULL");
            pUsers->ForceLogon(pUser);
        }
        else
            vkLogVisibleWarning(L"ERROR: Auth'd as user, but no such userID exists in usermanager (%d)",
                                static_cast<int>(m_nLogonUserID));
    }
    tApp()->SetSelectedSection(0);
    m_bLoaded = true;
    tptree params;
    std::vector<tsReplyTable> aLists;
    if (!CallTables(L"io.EntryLists", params, aLists))
    {
        SayServerFailed();
        return 0;
    }
    ApplyEntryLists(aLists, false);
    // What an earlier run of this user on this document could not store.
    m_Recovery.Begin(m_sDatasource, m_sLogonUser);
    m_Recovery.TellFound(m_pDoc, [this](unsigned nID) -> tcEntry* {
        tcEntry* pEntry = AsEntry(nID && m_pDoc->GetDictionary() ? m_pDoc->GetDictionary()->FindDescendantByID(nID)
                                                                 : nullptr);
        bool bDeleted = false;
        return pEntry && LoadEntry(pEntry, bDeleted, false) && IsFullyLoaded(nID) ? pEntry : nullptr;
    });
    return 0;
}

void tcClientIO::AttachDoc(tcDocument* pDoc)
{
    tcIO::AttachDoc(pDoc);
    pDoc->ReassignIDAssigner(new tcClientIOIDAssigner(this));
    if (wxTheApp && wxIsMainThread())
    {
        if (!m_pWatch)
            m_pWatch = std::make_unique<tcServerWatch>(this);
        m_pWatch->Start(WATCH_INTERVAL_MS);
    }
}

void tcClientIO::DetachDoc()
{
    if (m_pWatch)
        m_pWatch->Stop();
    KeepAtClose();
    // Entries this client checked out and did not save are free again for
    // the other users.
    if (!m_mapCheckedOut.empty())
        ReleaseAllCheckouts();
    // The server lists live sessions only: this one ends here. A silent
    // server is not waited for.
    CloseProbe();
    if (m_pTransport && !m_sSessionID.empty() && m_sServerEnded.empty() && !m_bSilent)
    {
        tptree params, reply;
        const int nOldTimeout = m_pTransport->GetConnectTimeout();
        m_pTransport->SetConnectTimeout(POLL_CONNECT_TIMEOUT_SECONDS);
        DoGetHelper(L"io.EndSession", params, reply, true);
        m_pTransport->SetConnectTimeout(nOldTimeout);
    }
    tcIO::DetachDoc();
}

bool tcClientIO::ReleaseAllCheckouts()
{
    if (!m_pTransport || m_sSessionID.empty())
        return true;
    tptree params, reply;
    // Closing must not wait long for a server that went away.
    const int nOldTimeout = m_pTransport->GetConnectTimeout();
    m_pTransport->SetConnectTimeout(POLL_CONNECT_TIMEOUT_SECONDS);
    // An older server answers "Unknown method": nothing is lost by that.
    DoGetHelper(L"io.ReleaseCheckouts", params, reply, true);
    m_pTransport->SetConnectTimeout(nOldTimeout);
    m_mapCheckedOut.clear();
    return true;
}

unsigned long long tcClientIO::GetKnownVersion(unsigned nID) const
{
    auto it = m_mapVersions.find(nID);
    return it == m_mapVersions.end() ? 0 : it->second;
}

void tcClientIO::NoteVersion(unsigned nID, const std::wstring& sVersion)
{
    const unsigned long long n = std::wcstoull(sVersion.c_str(), nullptr, 10);
    if (n)
        m_mapVersions[nID] = n;
    else
        m_mapVersions.erase(nID);
}

bool tcClientIO::ReloadEntry(tcEntry* pEntry)
{
    m_setFullyLoaded.erase(pEntry->GetID());
    bool bDeleted = false;
    if (!LoadEntry(pEntry, bDeleted, false))
    {
        // Emptied to a stub by a read that failed: nothing of an edit is
        // left in it to be sent as a change.
        if (IsStub(pEntry->GetID()))
            pEntry->ClearEditedFlags();
        return false;
    }
    pEntry->ClearEditedFlags();
    return true;
}

void tcClientIO::ServerEnded(const std::wstring& sWhy)
{
    if (!m_sServerEnded.empty())
        return;
    m_sServerEnded = sWhy;
    m_mapCheckedOut.clear();
    CloseProbe();
    // Nothing takes connections at its address: the serving program ended
    // (or stopped serving); otherwise it is there and fails every call.
    const bool bEnded = sWhy == L"ServerGone" && !ServerReachable(300);
    const wchar_t* sText =
        sWhy == L"ServerStopped"
            ? L"The server stopped. The document stays open here read-only: changes can no longer be saved to the "
              L"server."
        : bEnded
            ? L"The server has ended: nothing takes connections at its address any more. The document stays open "
              L"here read-only: changes can no longer be saved to the server."
        : sWhy == L"ServerGone"
            ? L"The server does not answer any more. The document stays open here read-only: changes can no longer "
              L"be saved to the server."
        : sWhy == L"SessionEnded"
            ? L"The server no longer knows this session (it was restarted, or the session expired). The document "
              L"stays open here read-only: changes can no longer be saved to the server."
            : L"The server closed the document. It stays open here read-only: changes can no longer be saved to the "
              L"server.";
    // What this user had not saved cannot reach the server any more: it
    // is kept here (already when the server fell silent, and nothing was
    // edited since), and said with the same message.
    const int nKept = m_bSilent ? m_nKeptSilent : KeepUnsavedEntries();
    if (nKept)
        vkLogVisibleWarning(L"%ls Your unsaved changes to %d %ls were kept in %ls.", sText, nKept,
                            nKept == 1 ? L"entry" : L"entries", m_Recovery.GetFolder().c_str());
    else
        vkLogVisibleWarning(L"%ls", sText);
    // Without a user nothing may be edited, and the status bar says so.
    tcUserManager* pUsers = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
    if (pUsers && pUsers->GetLoggedOnUser())
        pUsers->Logoff(true);
}

bool tcClientIO::StillServed(bool bTell)
{
    if (m_sServerEnded.empty())
        return true;
    const wchar_t* sText = L"The server no longer serves this document: it is open here read-only.";
    if (bTell)
        vkLogVisibleWarning(L"%ls", sText);
    else
        vkLog(L"%ls", sText);
    return false;
}

bool tcClientIO::IOUpdate() { return PollForUpdates(); }

bool tcClientIO::ProcessUserIdle() { return PollForUpdates(); }

void tcClientIO::MarkAsStubOnly(tcNode* pNode)
{
    if (!pNode)
        return;
    m_setFullyLoaded.erase(pNode->GetID());
    m_setStubs.insert(pNode->GetID());
}

void tcClientIO::MarkAsFullyLoadedIntoMemory(tcNode* pNode)
{
    if (!pNode)
        return;
    m_setStubs.erase(pNode->GetID());
    m_setFullyLoaded.insert(pNode->GetID());
}

bool tcClientIO::IsEntryAvailable(unsigned nEntryID) { return !m_setStubs.count(nEntryID); }

void tcClientIO::GetStatusInfo(tcIOStatusInfo& info)
{
    info[L"numloaded"] = std::to_wstring(m_setFullyLoaded.size());
    info[L"numstubs"] = std::to_wstring(m_setStubs.size());
    info[L"numcheckouts"] = std::to_wstring(m_mapCheckedOut.size());
}

bool tcClientIO::LoadEntry(tcNode* pNode, bool& bDeleted, bool)
{
    bDeleted = false;
    tcEntry* pEntry = AsEntry(pNode ? tGetNodeEntry(pNode) : nullptr);
    if (!pEntry)
        return pNode != nullptr;
    if (pEntry->IsNew() || m_setFullyLoaded.count(pEntry->GetID()))
        return true;
    tptree params, reply;
    params.put(L"entryid", std::to_wstring(pEntry->GetID()));
    if (!DoGetHelper(L"io.LoadEntry", params, reply))
    {
        if (!m_bSilent)
            vkLogVisibleWarning(L"Failed to load entry, please check if server is online");
        return false;
    }
    const std::wstring sHex = tGetParamString(reply, L"entry", L"");
    if (sHex.empty())
        return false;
    // A stub holds only its lemma sign; the stream brings everything.
    ClearForRead(pEntry);
    if (ReadHexInto(sHex, pEntry))
    {
        NoteVersion(pEntry->GetID(), tGetParamString(reply, L"version", L""));
        MarkSectionRefCache(pEntry);
        MarkAsFullyLoadedIntoMemory(pEntry);
        return true;
    }
    ClearForRead(pEntry);
    MarkAsStubOnly(pEntry);
    return false;
}

bool tcClientIO::LoadAll(tcLanguage*, bool, tcNode*, bool&, bool&)
{
    tcDebugInfo debug("LoadAll");
    vkLog(L"LoadAll");
    if (!m_pDoc)
        return false;
    std::vector<std::vector<tcNode*>> aBatches(1);
    for (int i = 0; i < m_pDoc->GetNumSections(); ++i)
        if (tcNode* pSection = m_pDoc->GetSection(i))
            for (tcNode* pChild : pSection->GetChildren())
            {
                if (aBatches.back().size() == LOAD_BATCH)
                    aBatches.emplace_back();
                if (!pChild || m_setFullyLoaded.count(pChild->GetID()))
                    continue;
                tcEntry* pEntry = AsEntry(pChild);
                if (pEntry && pEntry->IsNew())
                    continue;
                aBatches.back().push_back(pChild);
            }
    if (!aBatches.back().size())
        aBatches.pop_back();
    if (aBatches.empty())
        return true;
    // Written down only: a client that opens a document loads it all.
    vkLog(L"Batches %d", static_cast<int>(aBatches.size()));
    tcProgressDialog progress;
    progress.Init(L"Loading entries", L"Load batch" + std::wstring(19, L' '), static_cast<unsigned>(aBatches.size()),
                  15);
    const int nBatches = static_cast<int>(aBatches.size());
    for (int b = 0; b < nBatches; ++b)
    {
        vkLog(L"Batch %d/%d", b + 1, nBatches);
        if (progress.ShouldUpdate() &&
            !progress.Update(static_cast<unsigned>(b),
                             (L"Load batch " + std::to_wstring(b + 1) + L"/" + std::to_wstring(nBatches))))
        {
            // Cancelled: not everything is in memory, and the caller must
            // not think so.
            vkLog(L"LoadAll: cancelled after %d of %d batches", b, nBatches);
            progress.Done();
            return false;
        }
        std::map<unsigned, tcNode*> batch;
        tptree params;
        tptree& ids = params.push_back(std::make_pair(std::wstring(L"entries"), tptree()))->second;
        for (tcNode* pNode : aBatches[b])
        {
            batch[pNode->GetID()] = pNode;
            ids.push_back(std::make_pair(std::wstring(), tptree(std::to_wstring(pNode->GetID()))));
        }
        std::vector<tsReplyTable> aTables;
        if (!CallTables(L"io.LoadEntries", params, aTables))
        {
            vkLogVisibleWarning(m_bSilent ? L"The server does not answer: the entries cannot be loaded now."
                                          : L"Failed to load entry, please check if server is online");
            progress.Done();
            return false;
        }
        const tsReplyTable* pEntries = FindTable(aTables, "entries");
        if (!pEntries)
            continue;
        std::unordered_map<std::string, const std::string*> versions;
        if (const tsReplyTable* pVersions = FindTable(aTables, "versions"))
            for (const auto& kv : pVersions->aItems)
                versions.emplace(kv.first, &kv.second);
        for (const auto& kv : pEntries->aItems)
        {
            auto it = batch.find(static_cast<unsigned>(tStringToID(tFromUTF8(kv.first).c_str())));
            if (it == batch.end())
                continue;
            tcNode* pNode = it->second;
            if (kv.second.empty())
                continue;
            ClearForRead(pNode);
            if (ReadBytesInto(ClientFromHexBytes(kv.second), pNode))
            {
                auto itVersion = versions.find(kv.first);
                NoteVersion(pNode->GetID(),
                            itVersion == versions.end() ? std::wstring() : tFromUTF8(*itVersion->second));
                MarkSectionRefCache(pNode);
                MarkAsFullyLoadedIntoMemory(pNode);
            }
            else
            {
                ClearForRead(pNode);
                MarkAsStubOnly(pNode);
            }
        }
    }
    progress.Done();
    return true;
}

int tcClientIO::Save(std::vector<tcEntry*>&)
{
    tcDebugInfo debug("Save");
    if (!m_pDoc || !StillServed(true))
        return -1;
    if (m_bSilent)
    {
        // Kept in the recovery folder when it fell silent.
        vkLogVisibleWarning(L"The server does not answer: nothing was saved. Your changes stay here unsaved%ls until "
                            L"it answers again.",
                            m_nKeptSilent ? (L" (kept in " + m_Recovery.GetFolder() + L")").c_str() : L"");
        return -1;
    }
    const std::vector<tcNode*> aDeleted = m_pDoc->GetDeleted();
    bool bDeletionRefused = false;
    if (!aDeleted.empty())
    {
        const int nCount = static_cast<int>(aDeleted.size());
        tcProgressDialog progress;
        progress.Init(g_LocEngine.FindTranslation("DOC_SAVING"),
                      L"0/" + std::to_wstring(nCount) + std::wstring(69, L' '), static_cast<unsigned>(nCount), 231);
        for (int i = 0; i < nCount; ++i)
        {
            if (progress.ShouldUpdate() &&
                !progress.Update(static_cast<unsigned>(i), L"Saving node deletion: " + std::to_wstring(i + 1) + L"/" +
                                                               std::to_wstring(nCount)))
            {
                progress.Done();
                return -1;
            }
            const unsigned nID = aDeleted[i] ? aDeleted[i]->GetID() : 0;
            // Deleted by another user: the server has done it already.
            if (m_setDeletedByOthers.count(nID))
                continue;
            vkLog(L"Call io.SaveDeleted");
            tptree params, reply;
            params.put(L"DeletedNodeID", std::to_wstring(nID));
            if (!DoGetHelper(L"io.SaveDeleted", params, reply, true))
            {
                vkLog(L"io.SaveDeleted failed");
                progress.Done();
                if (!m_sCallRefused.empty())
                {
                    // Every deletion would be refused alike: said once, and
                    // the entries come back with the entry lists.
                    vkLogVisibleWarning(L"The server refused to delete %d %ls: %ls %ls back here with the next "
                                        L"update.",
                                        nCount - i, nCount - i == 1 ? L"entry" : L"entries", m_sCallRefused.c_str(),
                                        nCount - i == 1 ? L"It comes" : L"They come");
                    m_bReloadLists = true;
                    return -1;
                }
                // An ended or silent server has said so already.
                if (!m_bSilent && m_sServerEnded.empty())
                    vkLogVisibleWarning(L"The server did not answer the save: nothing of it was stored. Your "
                                        L"changes stay unsaved here; save again.");
                return -1;
            }
            if (tGetParamBool(reply, L"Refused", false))
            {
                // Held by another user or program: it comes back here with
                // the entry lists after this save.
                tcEntry* pGone = AsEntry(aDeleted[i]);
                const std::wstring sWhy = tGetParamString(reply, L"RefusedWhy", L"another user holds it");
                vkLogVisibleWarning(L"The entry \"%ls\" was not deleted: %ls. It comes back here with the next update.",
                                    pGone && pGone->GetLemmaSign() ? pGone->GetLemmaSign() : L"", sWhy.c_str());
                bDeletionRefused = true;
                continue;
            }
            vkLog(L"Success in SaveDeleted %d", static_cast<int>(nID));
            m_setFullyLoaded.erase(nID);
            m_setStubs.erase(nID);
        }
        progress.Done();
    }
    std::vector<std::pair<tcEntry*, int>> aNew, aChanged;
    for (int i = 0; i < m_pDoc->GetNumSections(); ++i)
        if (tcNode* pSection = m_pDoc->GetSection(i))
            for (tcNode* pChild : pSection->GetChildren())
                if (tcEntry* pEntry = AsEntry(pChild))
                {
                    if (pEntry->IsNew())
                        aNew.emplace_back(pEntry, i);
                    else if (pEntry->HasChanged())
                        aChanged.emplace_back(pEntry, i);
                }
    // The caller empties the deleted list after this save.
    m_setDeletedByOthers.clear();
    bool bRefused = false;
    {
        // A new entry the server gave no ID (it refused this user new IDs)
        // cannot be stored: it stays unsaved here, said once.
        const auto itNoID = std::stable_partition(
            aNew.begin(), aNew.end(), [](const std::pair<tcEntry*, int>& e) { return e.first->GetID() != 0; });
        const int nNoID = static_cast<int>(aNew.end() - itNoID);
        if (nNoID)
        {
            const std::wstring sWhy = m_sAssignRefused.empty() ? std::wstring() : L" (" + m_sAssignRefused + L")";
            vkLogVisibleWarning(L"%d new %ls not saved: the server gave %ls no ID%ls.", nNoID,
                                nNoID == 1 ? L"entry was" : L"entries were", nNoID == 1 ? L"it" : L"them",
                                sWhy.c_str());
            aNew.erase(itNoID, aNew.end());
            bRefused = true;
        }
    }
    vkLog(L"New:%d,Changed:%d", static_cast<int>(aNew.size()), static_cast<int>(aChanged.size()));
    // On disk before the request leaves; each goes once it is stored.
    m_Recovery.BeforeSend(EntriesOf(aNew, 0, aNew.size(), aChanged, 0, aChanged.size()));
    // The whole save in one request: the server stores it all or none of
    // it, so that a client that ends halfway leaves no half of a save.
    const size_t nNext = 0, nNextChanged = 0;
    if (!aNew.empty() || !aChanged.empty())
    {
        tptree params, reply;
        tptree& news = params.push_back(std::make_pair(std::wstring(L"New"), tptree()))->second;
        tptree& changed = params.push_back(std::make_pair(std::wstring(L"Changed"), tptree()))->second;
        const size_t nNewEnd = aNew.size();
        const size_t nChangedEnd = aChanged.size();
        // The longest entry's text, to name it when the server finds the
        // save too large.
        tcEntry* pLongest = nullptr;
        size_t nLongest = 0;
        for (int nList = 0; nList < 2; ++nList)
        {
            const auto& aList = nList == 0 ? aNew : aChanged;
            const size_t nFrom = nList == 0 ? nNext : nNextChanged;
            const size_t nTo = nList == 0 ? nNewEnd : nChangedEnd;
            for (size_t k = nFrom; k < nTo; ++k)
            {
                wxMemoryOutputStream out;
                if (!TestCached_WriteNodeToStream(m_pDoc, &out, aList[k].first, true))
                {
                    vkLogError(L"TestCached_WriteNodeToStream failed");
                    return -1;
                }
                if (static_cast<size_t>(out.GetLength()) >= nLongest)
                {
                    nLongest = static_cast<size_t>(out.GetLength());
                    pLongest = aList[k].first;
                }
                tptree object;
                object.put(L"NodeData", ClientToHex(out));
                object.put(L"NodeID", std::to_wstring(aList[k].first->GetID()));
                object.put(L"NodeSection", std::to_wstring(aList[k].second));
                // The stored version this copy was made from: the server
                // refuses to write it over a newer one.
                if (nList == 1)
                    object.put(L"Version", std::to_wstring(GetKnownVersion(aList[k].first->GetID())));
                (nList == 0 ? news : changed).push_back(std::make_pair(std::wstring(), std::move(object)));
            }
        }
        if (!DoGetHelper(L"io.SaveEntries", params, reply, true))
        {
            if (m_sCallRefused.empty())
            {
                // A server that fell silent said so, with the edits kept.
                // An ended or silent server has said so already.
                if (!m_bSilent && m_sServerEnded.empty())
                    vkLogVisibleWarning(L"The server did not answer the save: nothing of it was stored. Your "
                                        L"changes stay unsaved here; save again.");
                return -1;
            }
            // Refused as a whole: this batch and the ones after it would be
            // alike. They stay unsaved here and are kept in files too.
            std::wstring sKept;
            int nKept = 0;
            for (size_t k = nNext; k < aNew.size(); ++k, ++nKept)
                if (const std::wstring sFile = tWriteRecoveryFile(aNew[k].first); !sFile.empty())
                    sKept = sFile;
            for (size_t k = nNextChanged; k < aChanged.size(); ++k, ++nKept)
                if (const std::wstring sFile = tWriteRecoveryFile(aChanged[k].first); !sFile.empty())
                    sKept = sFile;
            if (!sKept.empty())
                m_sLastKeptVersion = sKept;
            if (m_bCallTooLarge && m_nCallTooLarge)
            {
                // Sent as hex text, an entry takes twice its size of the
                // request.
                const std::wstring sAtMost = L" (" + tSizeText(m_nCallTooLarge / 2) + L" at most)";
                const std::wstring sWhat =
                    nKept == 1 || 2 * nLongest >= m_nCallTooLarge
                        ? L"The entry \"" + tShortLemma(pLongest) + L"\" is larger than the server accepts" + sAtMost
                        : L"This save of " + std::to_wstring(nKept) + L" entries is larger than the server accepts" +
                              sAtMost;
                vkLogVisibleWarning(L"%ls: nothing of it was stored. Your changes stay unsaved here%ls.", sWhat.c_str(),
                                    sKept.empty() ? L"" : (L" and were kept in " + tRecoveryRoot()).c_str());
                return -1;
            }
            vkLogVisibleWarning(L"The server refused to store %d %ls: %ls Your changes stay unsaved here%ls.", nKept,
                                nKept == 1 ? L"entry" : L"entries", m_sCallRefused.c_str(),
                                sKept.empty() ? L"" : (L" and were kept in " + tRecoveryRoot()).c_str());
            return -1;
        }
        vkLog(L"Success in saving (new=%d,changed=%d)", static_cast<int>(nNewEnd - nNext),
              static_cast<int>(nChangedEnd - nNextChanged));
        std::set<unsigned> refused;
        if (auto pRefused = reply.get_child_optional(L"Refused"))
            for (const auto& kv : *pRefused)
                refused.insert(static_cast<unsigned>(tStringToID(kv.second.data().c_str())));
        std::map<unsigned, std::wstring> mapWhy;
        if (auto pWhy = reply.get_child_optional(L"RefusedWhy"))
            for (const auto& kv : *pWhy)
                mapWhy[static_cast<unsigned>(tStringToID(kv.first.c_str()))] = kv.second.data();
        if (!refused.empty())
            bRefused = true;
        // The served copy took the entries but its database did not store
        // them: they stay unsaved here, kept in files too, and are sent
        // again with the next save.
        const std::wstring sFailed = tGetParamString(reply, L"SaveFailed", L"");
        if (!sFailed.empty())
        {
            bRefused = true;
            std::wstring sKept;
            for (int nList = 0; nList < 2; ++nList)
            {
                const auto& aList = nList == 0 ? aNew : aChanged;
                for (size_t k = nList == 0 ? nNext : nNextChanged; k < (nList == 0 ? nNewEnd : nChangedEnd); ++k)
                    if (!refused.count(aList[k].first->GetID()))
                    {
                        const std::wstring sFile = tWriteRecoveryFile(aList[k].first);
                        if (!sFile.empty())
                            sKept = sFile;
                    }
            }
            if (!sKept.empty())
                m_sLastKeptVersion = sKept;
            vkLogVisibleWarning(L"The server could not store your save: %ls Your changes stay unsaved here%ls; save "
                                L"again.",
                                sFailed.c_str(),
                                sKept.empty() ? L"" : (L" and were kept in " + tRecoveryRoot()).c_str());
        }
        for (size_t k = nNext; k < nNewEnd; ++k)
        {
            // An ID the server holds for another entry: this one stays
            // unsaved here, as it is.
            if (refused.count(aNew[k].first->GetID()))
            {
                auto itWhy = mapWhy.find(aNew[k].first->GetID());
                vkLogVisibleWarning(L"The new entry \"%ls\" was not saved: %ls.", aNew[k].first->GetLemmaSign(),
                                    itWhy != mapWhy.end() ? itWhy->second.c_str()
                                                          : L"the server holds another entry with its ID");
                continue;
            }
            MarkAsFullyLoadedIntoMemory(aNew[k].first);
            if (!sFailed.empty())
            {
                // The server holds it now: sent again, it is a change of
                // that entry, not a second new one.
                aNew[k].first->ClearEditedFlags();
                aNew[k].first->SetChanged(true, false);
                continue;
            }
            aNew[k].first->ClearEditedFlags();
        }
        if (auto pVersions = reply.get_child_optional(L"Versions"))
            for (const auto& kv : *pVersions)
                NoteVersion(static_cast<unsigned>(tStringToID(kv.first.c_str())), kv.second.data());
        for (size_t k = nNextChanged; k < nChangedEnd; ++k)
        {
            tcEntry* pEntry = aChanged[k].first;
            if (refused.count(pEntry->GetID()))
            {
                // Another user's change came first; this copy is not
                // written over it, and the user's version goes to a file.
                const std::wstring sKept = tWriteRecoveryFile(pEntry);
                const std::wstring sKeptText = sKept.empty() ? std::wstring(L"Your version could not be kept in a file.")
                                                             : L"Your version was kept in " + sKept + L".";
                auto itWhy = mapWhy.find(pEntry->GetID());
                if (itWhy != mapWhy.end())
                    vkLogVisibleWarning(L"The entry \"%ls\" was not stored (%ls), so your changes to it were not saved. %ls It "
                                        L"now shows the stored version.",
                                        pEntry->GetLemmaSign(), itWhy->second.c_str(), sKeptText.c_str());
                else
                    vkLogVisibleWarning(L"The entry \"%ls\" was changed by another user after it was loaded here, "
                                        L"so your changes to it were not saved. %ls It now shows the stored version.",
                                        pEntry->GetLemmaSign(), sKeptText.c_str());
                m_sLastKeptVersion = sKept;
                // Its next edit asks the server again, which hands out what
                // is stored then (another's save since, a take-over).
                m_mapCheckedOut.erase(static_cast<int>(pEntry->GetID()));
                if (!ReloadEntry(pEntry))
                    vkLog(L"The stored version of entry %d could not be loaded", static_cast<int>(pEntry->GetID()));
                // The views show what is stored, not the refused text.
                Evt_EntryChanged.Trigger(static_cast<tcIO*>(this), pEntry);
                continue;
            }
            MarkAsFullyLoadedIntoMemory(pEntry);
            if (!sFailed.empty())
                continue;
            pEntry->ClearEditedFlags();
            m_mapCheckedOut.erase(static_cast<int>(pEntry->GetID()));
        }
        m_Recovery.Answered(EntriesOf(aNew, nNext, nNewEnd, aChanged, nNextChanged, nChangedEnd), refused);
    }
    // The shell holds the document's lock here: the lists come at the next
    // poll.
    if (bDeletionRefused)
        m_bReloadLists = true;
    // A save that stored less than it was given is no success.
    return bRefused || bDeletionRefused ? -1 : 1;
}

void tcClientIO::GetCheckoutStatus(tcNode* pNode, tcCheckout& status, bool bQuiet)
{
    tcEntry* pEntry = AsEntry(pNode);
    status.m_nStatus = CHECKOUT_UNKNOWN;
    // Read-only while the server does not answer or once it ended: no
    // edit starts, and nothing is asked of it.
    if (!pNode || m_bSilent || !m_sServerEnded.empty())
        return;
    if ((pEntry && pEntry->IsNew()) || m_mapCheckedOut.count(static_cast<int>(pNode->GetID())))
    {
        status.m_nStatus = CHECKOUT_CHECKEDOUTSELF;
        return;
    }
    if (EditRefusedHere(status, bQuiet))
        return;
    tptree params, reply;
    params.put(L"ID", std::to_wstring(pNode->GetID()));
    // A failure is said by the call, once until the server answers again.
    if (!DoGetHelper(L"io.GetCheckoutStatus", params, reply, bQuiet))
    {
        TellCallRefused(status, bQuiet);
        return;
    }
    m_sRefusalSaid.clear();
    if (tGetParamBool(reply, L"Succeeded", false))
    {
        status.m_nStatus = tGetParamInt(reply, L"Status", 0);
        status.m_nUserID = static_cast<unsigned>(tGetParamInt(reply, L"UserID", 0));
    }
    // What the server knows beyond the code (a server of an older version
    // sends none).
    status.m_sWhy = ReplyReason(reply);
}

bool tcClientIO::RequestCheckout(tcNode* pNode, tcCheckout& status, teChangedStatus& eChanged)
{
    tcEntry* pEntry = AsEntry(pNode);
    status.m_nStatus = CHECKOUT_UNKNOWN;
    if (!pNode || !StillServed(false) || m_bSilent)
        return false;
    if ((pEntry && pEntry->IsNew()) || m_mapCheckedOut.count(static_cast<int>(pNode->GetID())))
    {
        status.m_nStatus = CHECKOUT_CHECKEDOUTSELF;
        return true;
    }
    if (EditRefusedHere(status, false))
        return false;
    tptree params, reply;
    params.put(L"ID", std::to_wstring(pNode->GetID()));
    if (!DoGetHelper(L"io.RequestCheckout", params, reply))
    {
        // A failure without a refusal was said by the call, once.
        TellCallRefused(status, false);
        return false;
    }
    m_sRefusalSaid.clear();
    if (!tGetParamBool(reply, L"Succeeded", false))
    {
        status.m_nStatus = tGetParamInt(reply, L"Status", 0);
        status.m_sWhy = ReplyReason(reply);
        return false;
    }
    status.m_nStatus = CHECKOUT_CHECKEDOUTSELF;
    if (tcUser* pUser = m_pDoc ? m_pDoc->GetCurrentUser() : nullptr)
        status.m_nUserID = pUser->m_nID;
    m_mapCheckedOut[static_cast<int>(pNode->GetID())] = pNode;
    // The stored entry changed since this copy was loaded: the edit starts
    // from what is stored.
    const unsigned long long nStored =
        std::wcstoull(tGetParamString(reply, L"Version", L"0").c_str(), nullptr, 10);
    if (pEntry && nStored > GetKnownVersion(pNode->GetID()) && !pEntry->HasChanged())
    {
        vkLog(L"RequestCheckout: entry %d changed on the server; loading it again", static_cast<int>(pNode->GetID()));
        if (!ReloadEntry(pEntry))
            vkLog(L"RequestCheckout: entry %d could not be loaded again", static_cast<int>(pNode->GetID()));
        // What the user was about to edit was replaced: the edit begins
        // again on the stored entry.
        eChanged = CHANGEDSTATUS_RELOADED;
    }
    return true;
}

bool tcClientIO::EditRefusedHere(tcCheckout& status, bool bQuiet)
{
    // The server checks nothing out for a client without a session: said
    // once per opened document, at the first key, and where to change it.
    if (m_bLoggedOn || !m_pDoc)
        return false;
    status.m_nStatus = CHECKOUT_UNKNOWN;
    status.m_bReported = true;
    if (bQuiet)
        return true;
    const std::wstring sText = tClientNoLogonEditText(m_pDoc);
    if (m_bNoLogonSaid)
    {
        vkLog(L"Edit refused: %ls (said before)", sText.c_str());
        return true;
    }
    m_bNoLogonSaid = true;
    vkLog(L"Edit refused: %ls", sText.c_str());
    tPromptMessageBox(sText, g_LocEngine.FindTranslation("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION | wxCENTRE,
                      wxOK);
    return true;
}

bool tcClientIO::TellCallRefused(tcCheckout& status, bool bQuiet)
{
    if (m_sCallRefused.empty())
        return false;
    status.m_nStatus = CHECKOUT_UNKNOWN;
    status.m_bReported = true;
    // One refusal said once, until a check-out call is answered again:
    // every key typed meanwhile would be refused alike.
    if (bQuiet || !m_sRefusalSaid.empty())
        return true;
    m_sRefusalSaid = m_sCallRefused;
    vkLogVisibleWarning(L"The entry cannot be edited now: %ls What you typed is not taken; type again to try again.",
                        m_sCallRefused.c_str());
    return true;
}

bool tcClientIO::ReloadStubs()
{
    tptree lists;
    if (!DoGetHelper(L"io.EntryLists", lists))
        return false;
    std::set<unsigned> listed;
    for (int i = 0; i < m_pDoc->GetNumSections(); ++i)
        if (auto pList = lists.get_child_optional(i ? L"entries" + std::to_wstring(i) : std::wstring(L"entries")))
            for (const auto& kv : *pList)
                listed.insert(static_cast<unsigned>(tStringToInt(kv.first.c_str())));
    tcReadersWriterWriteLock lock(m_pDoc->GetReadersWriter());
    for (int i = 0; i < m_pDoc->GetNumSections(); ++i)
    {
        tcLanguage* pSection = dynamic_cast<tcLanguage*>(m_pDoc->GetSection(i));
        if (!pSection)
            continue;
        const std::vector<tcNode*> aChildren = pSection->GetChildren().ToVector();
        for (tcNode* pChild : aChildren)
        {
            tcEntry* pEntry = AsEntry(pChild);
            if (!pEntry || pEntry->IsNew() || pEntry->HasChanged() ||
                m_mapCheckedOut.count(static_cast<int>(pEntry->GetID())))
                continue;
            if (!listed.count(pEntry->GetID()))
            {
                // Deleted on the server while the backlog was lost.
                m_setFullyLoaded.erase(pEntry->GetID());
                m_setStubs.erase(pEntry->GetID());
                m_setDeletedByOthers.insert(pEntry->GetID());
                tDeleteEntry(pSection, pEntry, true);
                pSection->m_bRebuildRefCache = true;
                continue;
            }
            if (m_setFullyLoaded.count(pEntry->GetID()))
            {
                ClearForRead(pEntry);
                MarkAsStubOnly(pEntry);
                pSection->m_bRebuildRefCache = true;
            }
        }
    }
    ApplyEntryLists(lists, true);
    return true;
}

bool tcClientIO::PollForUpdates()
{
    if (!m_pTransport || !m_pDoc)
        return false;
    // The session ended: there is nobody left to ask. A silent server is
    // asked by the watch, which waits for nothing, until it answers.
    if (!m_sServerEnded.empty() || m_bSilent)
        return true;
    tptree params, reply;
    // A vanished server must not hold the GUI for the full connect time-out
    // on every idle tick.
    const int nOldTimeout = m_pTransport->GetConnectTimeout();
    m_pTransport->SetConnectTimeout(POLL_CONNECT_TIMEOUT_SECONDS);
    // A poll runs every few seconds: the lines of its call reach the log
    // only when it brings something or fails.
    tcThreadDeferral callLines;
    bool bOK = false;
    {
        tcThreadDeferral::tcRecording recording(callLines);
        bOK = DoGetHelper(L"io.PollForUpdates", params, reply, true);
    }
    m_pTransport->SetConnectTimeout(nOldTimeout);
    if (m_nPendingSilent)
    {
        callLines.Replay();
        EnterSilent(m_nPendingSilent);
        m_nPendingSilent = 0;
    }
    if (!bOK || m_nFailedPolls || reply.find(L"Updates") != reply.not_found() ||
        reply.find(L"UpdatesDropped") != reply.not_found() || reply.find(L"Closed") != reply.not_found())
        callLines.Replay();
    else
        callLines.Discard();
    if (!bOK && m_bSilent)
        return false;
    if (!bOK)
    {
        // Said once, at the end of the bounded run of polls, as what
        // happened (the server ended, or does not answer any more): a server
        // started again on its port meanwhile says the session ended.
        vkLog(L"io.PollForUpdates: failed (%d in a row)", m_nFailedPolls + 1);
        if (++m_nFailedPolls >= MAX_FAILED_POLLS)
        {
            vkLog(L"io.PollForUpdates: %d polls in a row failed; the server is taken for gone", m_nFailedPolls);
            ServerEnded(L"ServerGone");
        }
        return false;
    }
    if (m_nFailedPolls)
        vkLog(L"io.PollForUpdates: the server answers again");
    m_nFailedPolls = 0;
    const std::wstring sClosed = tGetParamString(reply, L"Closed", L"");
    if (!sClosed.empty())
    {
        vkLog(L"io.PollForUpdates: the server ended this session (%ls)", sClosed.c_str());
        ServerEnded(sClosed);
        return true;
    }
    if (tGetParamBool(reply, L"UpdatesDropped", false) || m_bReloadLists)
    {
        m_bReloadLists = false;
        vkLog(L"io.PollForUpdates: the server dropped this client's backlog; reloading the entry list");
        ReloadStubs();
    }
    auto pUpdates = reply.get_child_optional(L"Updates");
    if (!pUpdates)
        return true;
    for (const auto& member : *pUpdates)
    {
        tptree packet;
        std::string sUTF8 = wxString(member.second.data()).ToStdString(wxConvUTF8);
        if (!tReadJSONTree(sUTF8, packet))
            return false;
        for (const auto& update : packet)
        {
            const tptree& u = update.second;
            vkLog(L"iterUpdate->1st[%s]", update.first.c_str());
            vkLog(L"2nd[%s]", u.data().c_str());
            if (u.empty())
                continue;
            const std::wstring sCommand = tGetParamString(u, L"Command", L"");
            vkLog(L"io.PollForUpdates:Command=%s", sCommand.c_str());
            if (sCommand == L"NodeDeleted")
            {
                tcReadersWriterWriteLock lock(m_pDoc->GetReadersWriter());
                const unsigned nID = tGetParamID(u, L"DeletedNodeID", 0);
                vkLog(L"io.PollForUpdates:ID=%d", static_cast<int>(nID));
                tcEntry* pEntry = AsEntry(nID && m_pDoc->GetDictionary()
                                              ? m_pDoc->GetDictionary()->FindDescendantByID(nID)
                                              : nullptr);
                tcLanguage* pSection = pEntry ? dynamic_cast<tcLanguage*>(tGetNodeSection(pEntry)) : nullptr;
                if (pEntry && pSection)
                {
                    m_setFullyLoaded.erase(nID);
                    m_setStubs.erase(nID);
                    m_mapCheckedOut.erase(static_cast<int>(nID));
                    m_setDeletedByOthers.insert(nID);
                    tDeleteEntry(pSection, pEntry, true);
                    pSection->m_bRebuildRefCache = true;
                }
                else
                    vkLogVisibleWarning(L"WARNING: SaveDeleted called for node not found in document (possibly "
                                        L"already deleted?) NodeID=%d",
                                        static_cast<int>(nID));
                continue;
            }
            tcReadersWriterWriteLock lock(m_pDoc->GetReadersWriter());
            const bool bNew = tGetParamBool(u, L"New", false);
            const unsigned nID = tGetParamID(u, L"NodeID", 0);
            int nSection = tGetParamInt(u, L"NodeSection", 0);
            vkLog(L"NewEntry:%s", bNew ? L"true" : L"false");
            vkLog(L"idNode:%d", static_cast<int>(nID));
            vkLog(L"Section:%d", nSection);
            for (const auto& member : u)
                vkLog(L"Update[%s]", member.first.c_str());
            const std::wstring sHex = tGetParamString(u, L"NodeData", L"");
            if (sHex.empty())
            {
                vkLogVisibleWarning(L"Warning/Error: Invalid entry data received while trying to load an entry "
                                    L"recently saved in by another user. This shouldn't normally happen; if it keeps "
                                    L"happening, please contact an administrator or Kelvora support.");
                continue;
            }
            const int nSections = m_pDoc->GetNumSections();
            if (nSections <= 0)
                return false;
            if (nSection < 0 || nSection >= nSections)
            {
                vkLog(L"ERROR:SaveEntry:Invalid section index %d", nSection);
                nSection = 0;
            }
            tcLanguage* pSection = dynamic_cast<tcLanguage*>(m_pDoc->GetSection(nSection));
            tcNode* pFound = nID && m_pDoc->GetDictionary() ? m_pDoc->GetDictionary()->FindDescendantByID(nID)
                                                             : nullptr;
            const std::wstring sVersion = tGetParamString(u, L"Version", L"");
            tcEntry* pFoundEntry = AsEntry(pFound);
            // Queued before this copy was loaded or saved again (another
            // session's earlier save, waiting while this client was busy):
            // what this copy holds is newer, and stays.
            const unsigned long long nPacket = std::wcstoull(sVersion.c_str(), nullptr, 10);
            if (pFoundEntry && nPacket && nPacket <= GetKnownVersion(nID))
            {
                vkLog(L"io.PollForUpdates: the update of entry %d (version %llu) is not newer than this copy (version "
                      L"%llu); not applied",
                      static_cast<int>(nID), nPacket, GetKnownVersion(nID));
                continue;
            }
            if (pFoundEntry && !bNew && pFoundEntry->HasChanged())
            {
                // Edited here and not saved: the edit stays on screen, and
                // its save will be refused rather than undo the other one.
                vkLogVisibleWarning(L"The entry \"%ls\" was changed by another user while you were editing it. "
                                    L"Your changes to it cannot be saved over theirs.",
                                    pFoundEntry->GetLemmaSign());
                continue;
            }
            if (bNew && pFound)
            {
                vkLogError(L"ERROR:Client is saving a new entry (ID %d), but the entry seems to not be new, it "
                           L"already exists",
                           static_cast<int>(nID));
                vkLogVisibleWarning(L"ERROR:Client is saving a new entry (ID %d), but the entry seems to not be new, "
                                    L"it already exists",
                                    static_cast<int>(nID));
            }
            if (!pFound && bNew)
            {
                vkLog(L"ALLOCENTRY[id %d]", static_cast<int>(nID));
                tcEntry* pEntry = AsEntry(m_pDoc->AllocateElementByID(CLIENT_ENTRY_TYPE, false, true));
                if (!pEntry || !pSection)
                    continue;
                pEntry->SetID(nID);
                if (ReadHexInto(sHex, pEntry))
                {
                    NoteVersion(nID, sVersion);
                    MarkAsFullyLoadedIntoMemory(pEntry);
                }
                else
                {
                    ClearForRead(pEntry);
                    MarkAsStubOnly(pEntry);
                }
                pSection->m_bRebuildRefCache = true;
                pSection->InsertEntry(pEntry);
                Evt_LemmaInserted.Trigger(nullptr, pEntry);
            }
            else if (pFound)
            {
                MarkSectionRefCache(pFound);
                ClearForRead(pFound);
                if (ReadHexInto(sHex, pFound))
                {
                    NoteVersion(nID, sVersion);
                    MarkAsFullyLoadedIntoMemory(pFound);
                }
                else
                {
                    ClearForRead(pFound);
                    MarkAsStubOnly(pFound);
                }
            }
            else
                vkLog(L"ERROR: !bNewEntry but pNode==NULL: Request from another client to save entry but entry no "
                      L"longer exists here");
        }
    }
    return true;
}

// ---- the IO type ----

tcIO* tAllocateClientIO() { return new tcClientIO; }

bool tSelectDatasource_WQClient(std::wstring& sOut)
{
    tcDebugInfo debug("tSelectDatasource_WQClient");
    tcOptions* pOptions = tGetOptions();
    pOptions->AddProperty(tTYPE_STRING, L"/wqClient", L"Server", L"localhost", L"");
    pOptions->AddProperty(tTYPE_STRING, L"/wqClient", L"Port", L"80", L"");
    std::vector<tsTextInputField> aFields;
    aFields.emplace_back(std::wstring(L"Server"), pOptions->GetStringS(L"/wqClient", L"Server", L"localhost"));
    aFields.emplace_back(std::wstring(L"Port"), pOptions->GetStringS(L"/wqClient", L"Port", L"80"));
    const std::wstring sIcon = (g_sDataPath + L"/Images/CrystalProject/48x48/apps/database.png").ToStdWstring();
    if (!tShowTextInputDialog(nullptr, aFields,
                              L"Please select server name and port.\n\nThis is to connect to a running instance of a "
                              L"daDoravi such as one started on another computer using 'Tools/Start server'. "
                              // The Tools menu calls that item "Start daDoravi".
                              L"In the menu bar that is Tools > Start daDoravi.",
                              L"Please select server name and port", std::wstring(), std::wstring(), sIcon))
        return false;
    std::wstring sServer = aFields[0].m_sResult;
    std::wstring sPort = aFields[1].m_sResult;
    if (sServer.empty())
        sServer = L"localhost";
    if (sPort.empty())
        sPort = L"80";
    sOut = L"http://" + sServer + L":" + sPort + L"/jsonrpc/";
    pOptions->SetStringW(L"/wqClient", L"Server", sServer);
    pOptions->SetStringW(L"/wqClient", L"Port", sPort);
    return true;
}
