// The client side of the document protocol: the transport that turns one
// method call into one HTTP POST, and tcClientIO, the data source that opens
// a document served by another instance and works on it as one user among
// several. Everything here runs on the GUI thread.
#pragma once

#include "server/vkClientRecovery.h"
#include "server/vkClientSelect.h"
#include "server/vkServerTransport.h"

#include "model/vkIDAssigner.h"
#include "io/vkIO.h"

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// tsByteBuffer holds the bytes of one reply; it owns its array.
struct tsByteBuffer
{
    tsByteBuffer() = default;
    // Takes the array over.
    tsByteBuffer(unsigned char* pData, unsigned nLength) : m_pData(pData), m_nLength(nLength) {}
    ~tsByteBuffer() { Reset(); }
    tsByteBuffer(const tsByteBuffer&) = delete;
    tsByteBuffer& operator=(const tsByteBuffer&) = delete;
    void Reset()
    {
        delete[] m_pData;
        m_pData = nullptr;
        m_nLength = 0;
    }
    void Take(unsigned char* pData, unsigned nLength)
    {
        Reset();
        m_pData = pData;
        m_nLength = nLength;
    }

    unsigned char* m_pData = nullptr;
    unsigned m_nLength = 0;
};

// tcClientInterface is a transport of client calls.
class tcClientInterface
{
public:
    tcClientInterface();
    virtual ~tcClientInterface();
    // Fetches the transport's address followed by the path; the bytes of a
    // non-empty reply go into the buffer. The second argument is not used.
    virtual void SendRequestToServer(const std::wstring& sPath, int nUnused, tsByteBuffer& buffer) = 0;
    // Fetches the whole URL; the reply as received (empty on any failure).
    // True when the request was made.
    virtual bool SendRequestToServer(const std::wstring& sURL, std::string& sReply) = 0;
    // Posts the body (a call's parameters as JSON) to the whole URL; the
    // reply as received whatever its status, and the HTTP status (0 when no
    // reply came). True when the request was made.
    virtual bool PostRequestToServer(const std::wstring& sURL, const std::string& sBody, std::string& sReply,
                                     long& nStatus) = 0;
    // The session the next requests name in their header, so that the
    // server reads a long body of a live session only.
    void SetSession(const std::string& sSession) { m_sSession = sSession; }
    // Connect time-out of the next requests, in seconds.
    void SetConnectTimeout(int nSeconds) { m_nConnectTimeout = nSeconds; }
    int GetConnectTimeout() const { return m_nConnectTimeout; }
    // Seconds without a byte of the reply after which a request fails: a
    // server that took the connection and stopped must not hold the caller.
    void SetReplyTimeout(int nSeconds) { m_nReplyTimeout = nSeconds; }
    int GetReplyTimeout() const { return m_nReplyTimeout; }

protected:
    int m_nConnectTimeout = 30;
    int m_nReplyTimeout = 30;
    std::string m_sSession;
};

// tcClientInterfaceHTTPClientCURL fetches through the program's URL fetch
// job (libcurl) on the calling thread.
class tcClientInterfaceHTTPClientCURL : public tcClientInterface
{
public:
    explicit tcClientInterfaceHTTPClientCURL(const std::wstring& sServerAddress);
    ~tcClientInterfaceHTTPClientCURL() override;
    void SendRequestToServer(const std::wstring& sPath, int nUnused, tsByteBuffer& buffer) override;
    bool SendRequestToServer(const std::wstring& sURL, std::string& sReply) override;
    bool PostRequestToServer(const std::wstring& sURL, const std::string& sBody, std::string& sReply,
                             long& nStatus) override;

    std::wstring m_sServerAddress;
};

// One call: the parameters as compact JSON, posted to the method URL as
// the request's body; the reply parsed into the tree. True when a non-empty
// reply came.
bool DoGet(tcClientInterface* pTransport, const std::wstring& sMethodURL, const tptree& params, tptree& reply);
// The same call with the reply's bytes as they came; true when there were
// any with a status of success. pStatus, when given, receives the HTTP
// status (0 when no reply came); on a refusal sReply holds its reason.
bool DoGetBytes(tcClientInterface* pTransport, const std::wstring& sMethodURL, const tptree& params,
                std::string& sReply, long* pStatus = nullptr);

class tcClientIO;
class wxTimer;
struct addrinfo;

// tcClientIOIDAssigner draws node IDs from the server in blocks.
class tcClientIOIDAssigner : public tcIDAssigner
{
public:
    explicit tcClientIOIDAssigner(tcClientIO* pIO) : m_pIO(pIO) {}
    ~tcClientIOIDAssigner() override = default;
    // 0 when the server gave none.
    unsigned AssignID() override;
    void UnassignID(unsigned nID) override;
    unsigned RetrieveNextID() override;

    tcClientIO* m_pIO;
    std::deque<unsigned> m_aPool;
};

// tcClientIO is the data source of a served document.
class tcClientIO : public tcIO
{
public:
    tcClientIO();
    ~tcClientIO() override;

    int OpenDatasource(const wchar_t* sSource) override;
    wxString GetDatasource() override;
    int LoadDictionary(int& nPercent, wchar_t* sMessage) override;
    int Save(std::vector<tcEntry*>& aChanged) override;
    void AttachDoc(tcDocument* pDoc) override;
    // Gives back this client's check-outs, then the base detach.
    void DetachDoc() override;
    bool IOUpdate() override;
    bool CanIOUpdate() override { return true; }
    void GetCheckoutStatus(tcNode* pEntry, tcCheckout& status, bool bQuiet) override;
    bool RequestCheckout(tcNode* pEntry, tcCheckout& status, teChangedStatus& eChanged) override;
    int GetNumCheckouts() override { return static_cast<int>(m_mapCheckedOut.size()); }
    // Asks the server to release every check-out of this session.
    bool ReleaseAllCheckouts() override;
    bool RequestDocLock() override { return true; }
    bool RequestDocUnlock() override { return true; }
    bool CheckDocLock() override { return false; }
    bool LoadEntry(tcNode* pEntry, bool& bDeleted, bool bFlag) override;
    bool IsEntryAvailable(unsigned nEntryID) override;
    bool LoadAll(tcLanguage* pSection, bool bFlag, tcNode* pNode, bool& bLoaded, bool& bFailed) override;
    bool ProcessUserIdle() override;
    // Nothing to poll once the server ended this client's session.
    bool HasUserIdleWork() const override { return m_sServerEnded.empty(); }
    void GetStatusInfo(tcIOStatusInfo& info) override;

    void MarkAsStubOnly(tcNode* pNode);
    void MarkAsFullyLoadedIntoMemory(tcNode* pNode);
    // Applies the other sessions' saves; false when the poll failed.
    bool PollForUpdates();
    // One method call with the session ID added; the method's result in
    // reply. bQuiet: no visible warning on failure.
    bool DoGetHelper(const std::wstring& sMethod, tptree& params, tptree& reply, bool bQuiet = false);
    bool DoGetHelper(const std::wstring& sMethod, tptree& reply);

    bool IsFullyLoaded(unsigned nID) const { return m_setFullyLoaded.count(nID) != 0; }
    bool IsStub(unsigned nID) const { return m_setStubs.count(nID) != 0; }
    size_t GetNumFullyLoaded() const { return m_setFullyLoaded.size(); }
    size_t GetNumStubs() const { return m_setStubs.size(); }
    const std::wstring& GetSessionID() const { return m_sSessionID; }
    unsigned GetLogonUserID() const { return m_nLogonUserID; }
    // Every call made, as "method" or "method detail", oldest first.
    const std::vector<std::wstring>& GetCallLog() const { return m_aCallLog; }
    void ClearCallLog() { m_aCallLog.clear(); }
    // The polls in a row that the server has not answered.
    int GetFailedPolls() const { return m_nFailedPolls; }
    bool IsPollFailing() const { return m_nFailedPolls > 0; }
    // The server's stored version of the entry this client's copy holds (0:
    // unchanged since the document was served, or not known).
    unsigned long long GetKnownVersion(unsigned nID) const;
    // Why the server stopped serving this client ("DocumentClosed",
    // "ServerStopped", "SessionEnded", "ServerGone"); empty while it serves. The document is read-only here
    // from then on.
    const std::wstring& GetServerEnded() const { return m_sServerEnded; }
    // The file the user's version of the last refused entry was kept in.
    const std::wstring& GetLastKeptVersion() const { return m_sLastKeptVersion; }
    // Where this client keeps what it has not stored on the server.
    const tcClientRecovery& GetRecovery() const { return m_Recovery; }
    // The server took the connection but did not answer within the reply
    // time-out: the document is read-only here until it answers again.
    bool IsServerSilent() const { return m_bSilent; }
    // Says that the server failed a call, once until a call is answered
    // again, and not when it fell silent or ended (said then).
    void SayServerFailed();
    // The reply time-outs of the calls and of the polls and the watch, in
    // seconds.
    void SetReplyTimeouts(int nCallSeconds, int nWatchSeconds)
    {
        m_nCallReplyTimeout = nCallSeconds;
        m_nWatchReplyTimeout = nWatchSeconds;
    }

    // Entries per "io.LoadEntries"; a save goes as one "io.SaveEntries",
    // so that the server stores it as one unit.
    static constexpr size_t LOAD_BATCH = 400;
    // Polls wait this long for a connection; other calls the transport's 30 s.
    static constexpr int POLL_CONNECT_TIMEOUT_SECONDS = 2;
    // Polls in a row without an answer after which the server counts as
    // gone: its sessions cannot outlive it, so nothing here can be saved.
    static constexpr int MAX_FAILED_POLLS = 3;
    // The watch of the server while unsaved edits wait, in milliseconds.
    static constexpr int WATCH_INTERVAL_MS = 1500;
    // A call's reply must begin within this (a save's within twice it, as
    // it waits for the serving program's store); a poll's and the watch's
    // within the shorter one, as they come without the user asking.
    static constexpr int REPLY_TIMEOUT_SECONDS = 30;
    static constexpr int WATCH_REPLY_TIMEOUT_SECONDS = 10;
    // A log-on's reply may be held back this long by the server after
    // failed log-ons, beyond the reply time-out.
    static constexpr int LOGON_DELAY_SECONDS = 35;

protected:
    // The transport of a newly opened source; tests hand in their own.
    virtual tcClientInterface* MakeTransport(const std::wstring& sAddress);
    // The log-on dialog: true with the two texts on OK; after a refused
    // try (bRefused) it says so.
    virtual bool AskLogon(std::wstring& sUser, std::wstring& sPassword, bool bRefused);

private:
    // 1 logged on (or not needed), 0 cancelled, -1 the call failed.
    int Logon(bool bRequired);
    // Reads node-stream hex (or its bytes) into the node; false when it
    // does not read.
    bool ReadHexInto(const std::wstring& sHex, tcNode* pNode);
    bool ReadBytesInto(const std::vector<unsigned char>& aBytes, tcNode* pNode);
    // A call sent with the session ID added: 1 with the reply's bytes, 0
    // without a reply, -1 when it was not sent or the server fell silent
    // (said).
    int SendCall(const std::wstring& sMethod, tptree& params, std::string& sBody);
    // The result of a call sent so: true with the method's result in reply;
    // a refusal noted, a failure said unless bQuiet.
    bool CallResult(const std::wstring& sMethod, int nSent, const std::string& sBody, tptree& reply, bool bQuiet);
    // A call whose result is tables (entry lists, a batch of entries), read
    // without building the reply's tree where its form allows; a failure
    // said as DoGetHelper says it.
    bool CallTables(const std::wstring& sMethod, tptree& params, std::vector<tsReplyTable>& aTables);
    // Fetches the entry lists again and makes every entry that is not
    // edited here a stub (after a dropped update backlog).
    bool ReloadStubs();
    void ApplyEntryLists(const tptree& reply, bool bReplaceExisting);
    void ApplyEntryLists(const std::vector<tsReplyTable>& aLists, bool bReplaceExisting);
    // Notes the version member of a reply for the entry.
    void NoteVersion(unsigned nID, const std::wstring& sVersion);
    // Loads the entry again from the server, whatever this copy holds.
    bool ReloadEntry(tcEntry* pEntry);
    // The server ended this client's session: say so, and read-only; the
    // unsaved edits go to the recovery folder.
    void ServerEnded(const std::wstring& sWhy);
    // The watch's tick: while this client holds unsaved edits, or while
    // the server does not answer, one small request at a time, without
    // waiting for it: one unanswered for the watch's reply time-out makes
    // the server silent, an answer ends that, and two ticks without a
    // connection make it gone.
    void WatchServer();
    // Whether the server's address takes a connection within nMs.
    bool ServerReachable(int nMs) const;
    // The server's address resolved; null when it is not known here.
    addrinfo* ResolveServer() const;
    // The server did not answer within the reply time-out: said once, the
    // unsaved edits kept in the recovery folder, read-only until it
    // answers.
    void EnterSilent(int nSeconds);
    void LeaveSilent();
    // True when no check-out can be had here at all (a client that did not
    // log on): the status says so, told once per document unless bQuiet.
    bool EditRefusedHere(tcCheckout& status, bool bQuiet);
    // The last call was refused with a reason: the status says so, and
    // the reason is told once (unless bQuiet) until a check-out call is
    // answered again.
    bool TellCallRefused(tcCheckout& status, bool bQuiet);
    // Writes every new or changed entry into the recovery folder; how many.
    int KeepUnsavedEntries();
    // The document closes: what is not stored stays in the recovery folder,
    // said, unless a user was asked about it and gave it up.
    void KeepAtClose();
    void CloseProbe();
    // False once the server ended the session; bTell: in a box as well.
    bool StillServed(bool bTell);

    std::unordered_set<unsigned> m_setFullyLoaded;
    std::unordered_set<unsigned> m_setStubs;
    std::wstring m_sDatasource;
    std::map<int, tcNode*> m_mapCheckedOut;
    // Entries another user deleted: on the document's deleted list here,
    // but never sent back to the server.
    std::set<unsigned> m_setDeletedByOthers;
    std::unique_ptr<tcClientInterface> m_pTransport;
    std::wstring m_sSessionID;
    unsigned m_nLogonUserID = 0;
    // The user name of the log-on; empty without one.
    std::wstring m_sLogonUser;
    tcClientRecovery m_Recovery;
    bool m_bLoggedOn = false;
    std::vector<std::wstring> m_aCallLog;
    // Polls in a row without an answer; one warning until it answers.
    int m_nFailedPolls = 0;
    // The stored versions of the entries this copy holds, where not 0.
    std::unordered_map<unsigned, unsigned long long> m_mapVersions;
    std::wstring m_sServerEnded;
    std::wstring m_sLastKeptVersion;
    // Why the server refused the last call as a whole (its JSON-RPC error);
    // empty when it did not.
    std::wstring m_sCallRefused;
    // The server's listener refused the last call as larger than it
    // accepts (413, said in m_sCallRefused), and the bytes it takes at most
    // (0 when it did not say, or refused it for a session it does not know).
    bool m_bCallTooLarge = false;
    uint64_t m_nCallTooLarge = 0;
    // The refusal of a check-out last told, until a check-out call is
    // answered again.
    std::wstring m_sRefusalSaid;
    // The user heard that editing needs a log-on.
    bool m_bNoLogonSaid = false;
    // Why the server gave no node IDs the last time it was asked.
    std::wstring m_sAssignRefused;
    // A deletion was refused: the entry comes back with the lists.
    bool m_bReloadLists = false;
    // Ticks every few seconds on the GUI thread while a document is
    // attached, so that a server that died is noticed while edits wait.
    std::unique_ptr<wxTimer> m_pWatch;
    int m_nUnreachable = 0;
    // The document is built: a silent server then makes it read-only.
    bool m_bLoaded = false;
    // The server's failure to answer a call was said: not again until a
    // call is answered.
    bool m_bServerFailSaid = false;
    bool m_bSilent = false;
    // A call fell silent while its lines were held back: said after them.
    int m_nPendingSilent = 0;
    // The unsaved entries kept when it fell silent.
    int m_nKeptSilent = 0;
    int m_nCallReplyTimeout = REPLY_TIMEOUT_SECONDS;
    int m_nWatchReplyTimeout = WATCH_REPLY_TIMEOUT_SECONDS;
    // The watch's request in flight: its socket (-1: none), whether it was
    // sent, and when it began.
    int m_nProbe = -1;
    bool m_bProbeSent = false;
    std::chrono::steady_clock::time_point m_tProbe;
    friend class tcServerWatch;
    friend class tcClientIOIDAssigner;
};
