// The built-in document server: its process-wide objects and their life
// (start, stop, settings, status texts), the per-start server state
// tcVantorServer with its sessions, and the GUI-thread hooks. The wire form
// lives in vkServerTransport.h; this header stays light for the shell.
#pragma once

#include "net/vkServer.h"
#include "server/vkLogonThrottle.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class tcDocument;
class tcUser;
class tcPocoHTTPServer;
class tcEntry;
class tcMutex;
struct tcCheckout;
struct tsSearchRequest;
struct tsSearchResults;
struct tsFieldEdit;
struct tsUnstoredSave;

// tcDADoravi is the dispatcher of one built-in server: it offers each request
// to its handlers in registration order.
class tcDADoravi : public tcServer
{
public:
    bool handleRequest(const std::string& sPath, tcServerResponse* pResponse) override;
    // The request's one line in the server log.
    void OnRequestServed(const tsServedRequest& request) override;
    // A search of the served document while its search copy is kept.
    bool AnswersAtOnce(const std::string& sTarget) const override;
};

// tsAuthSession is one successful log-on.
struct tsAuthSession
{
    // The document current at log-on (not owned) and its tracker handle,
    // which proves the document still exists before the pointer is used.
    tcDocument* m_pDocument = nullptr;
    unsigned long long m_nDocumentHandle = 0;
    // Not owned; used only after the document's user manager lists it.
    tcUser* m_pUser = nullptr;
    // 32 upper-case hexadecimal digits.
    std::wstring m_sSessionID;
    // When the session was last used; an unused session expires.
    std::chrono::steady_clock::time_point m_tLastUsed;
    // Why the session ended ("DocumentClosed", "ServerStopped"): its next
    // poll is told so, and the session then goes. Empty while it lives.
    std::wstring m_sEnded;
    // The session polls for updates (a client program, not a web page).
    bool m_bPolls = false;
    // The address it logged on from.
    std::string m_sPeer;
    // Why a log-on whose password was right got no session; empty else.
    std::wstring m_sRefused;
};

// tsEntryListItem is one entry of an entry list: node ID and name.
struct tsEntryListItem
{
    unsigned m_nID = 0;
    std::wstring m_sName;
};

// tsUpdateRecord is one update queued for a session: its number (distinct
// within the queue) and the packet text.
struct tsUpdateRecord
{
    long m_nNumber = 0;
    // One text for every queue it went to: a save to many sessions costs
    // its packet once.
    std::shared_ptr<const std::wstring> m_pPacket;
};

// tsUpdateQueue is the backlog of one session. When it outgrows its cap the
// records are dropped and the flag tells the next poll to reload.
struct tsUpdateQueue
{
    std::deque<tsUpdateRecord> m_aRecords;
    // The packets' characters together, held to a cap as the count is.
    size_t m_nChars = 0;
    bool m_bDropped = false;
    size_t size() const { return m_aRecords.size(); }
};

// tsSavedEntryObject is one object of a "New" or "Changed" list.
struct tsSavedEntryObject
{
    std::wstring m_sNodeID;
    std::wstring m_sNodeData;
    int m_nSection = 0;
    // The stored version the client's copy was made from, when it says.
    bool m_bHasVersion = false;
    unsigned long long m_nVersion = 0;
};

// tsSaveOutcome is what a save of entries did to each object that asked for
// its version to be checked.
struct tsSaveOutcome
{
    // Saved: the entry's ID and its new stored version.
    std::vector<std::pair<unsigned, unsigned long long>> aSaved;
    // Refused: not stored (a newer stored entry, another's check-out, a
    // missing right); mapWhy says why where more than a newer entry.
    std::vector<unsigned> aRefused;
    // Why an entry was refused where the store said more than that.
    std::map<unsigned, std::wstring> mapWhy;
    // Not empty when the store did not take the save: what it said.
    std::wstring sFailed;
    // Not empty when the whole call was refused (a user without the right
    // the call needs, a session the server does not know): nothing stored.
    std::wstring sCallRefused;
};

// A method's reply tells the client to try again this many seconds from
// now (a log-on that must wait); the transport sends it as Retry-After.
void tSetServerRetryAfter(unsigned nSeconds);
unsigned tTakeServerRetryAfter();

// tcVantorServer is the state of one started server: its sessions and update
// queues (under m_Mutex) and the guest permissions read at its start. Never
// deleted: it stays in tcServerController until the process ends.
class tcVantorServer
{
public:
    tcVantorServer();
    virtual ~tcVantorServer();

    std::unordered_map<std::wstring, tsAuthSession> m_mapAuthSessions;
    std::map<std::wstring, tsUpdateQueue> m_mapUpdateQueues;
    // Numbers of update records, shared by every queue.
    long m_nNextUpdateNumber = 0;
    // Records a queue may hold, and their packets' bytes, before its
    // backlog is dropped.
    size_t m_nMaxUpdateQueue = 10000;
    size_t m_nMaxUpdateQueueBytes = 16u << 20;
    // Records of all queues together before the backlog of the session
    // heard from longest ago is dropped.
    size_t m_nMaxQueuedUpdates = 200000;
    std::unique_ptr<tcMutex> m_pMutex;
    // One pass of the program's changes at a time, so that a poll never
    // answers while another poll is still queueing what it took.
    std::mutex m_ShareMutex;
    bool m_bGuestAllowEntryList = false;
    // Set with the map's "SearchByID" and read by every call without the
    // mutex, as m_bGuestAllowEntryList is: both change only before serving.
    bool m_bGuestAllowSearchByID = false;
    std::map<std::wstring, std::wstring> m_mapGuestPermissions;
    // Seconds of disuse after which a session expires; 0 never.
    unsigned m_nSessionTimeoutSeconds = 0;
    // Sessions one user may hold, and from one address; a log-on beyond
    // either is refused, with its reason.
    size_t m_nMaxSessionsPerUser = 512;
    size_t m_nMaxSessionsPerUserPeer = 384;
    // Seconds a check-out lives after its session was last heard from.
    unsigned m_nCheckoutStaleSeconds = 180;
    // Seconds of quiet after which a refusal for that check-out says how
    // long its session has not been heard from: longer than a client that
    // runs leaves between its calls.
    unsigned m_nCheckoutOverdueSeconds = 60;
    // Node-ID ranges [first, end) handed to each session and not yet used
    // by its saves; under m_pMutex.
    std::map<std::wstring, std::map<unsigned, unsigned>> m_mapGrantedIDs;
    // The entries each session created, so that a new entry sent again by
    // its own client is told from another's entry of the same ID. Under
    // the mutex.
    std::map<std::wstring, std::set<unsigned>> m_mapCreatedIDs;
    void NoteCreatedBySession(const std::wstring& sSessionID, unsigned nID);
    bool CreatedBySession(const std::wstring& sSessionID, unsigned nID);
    static constexpr size_t kMaxGrantedRanges = 1024;

    // Slows log-on guessing; its delays come from the settings.
    tcLogonThrottle m_LogonThrottle;
    // Whether the served document takes requests without a session (its
    // log-on is not required). Quick, for the listener.
    bool OpenWithoutSession() const;
    // Whether the session ID names a live session; quick, for the listener.
    bool SessionLive(const std::string& sSessionID);
    // Whether the start of a request line names a live session in its
    // call's parameters; quick, for the listener.
    bool SessionLiveInLine(const std::string& sLineStart);

    void InitSettings();
    virtual void GetServerStatusInfo(const std::wstring& sPrefix, std::map<std::wstring, std::wstring>& statusMap);

    // Sessions. Auth takes the document's read lock itself; the checks run
    // under the caller's document lock.
    tsAuthSession Auth(const std::wstring& sUser, const std::wstring& sPassword);
    tsAuthSession GetAuthSessionIDUser(const std::wstring& sSessionID);
    bool CheckAuthSessionValid(const std::wstring& sSessionID, tcDocument* pDoc, tsAuthSession* pOut = nullptr);
    tcUser* CheckAuthSessionID(const std::wstring& sSessionID);
    // Whether the session exists and was used within the last nSeconds.
    bool SessionHeardWithin(const std::wstring& sSessionID, unsigned nSeconds);
    // Seconds since the session was last heard from; -1 for no such session.
    long SessionQuietSeconds(const std::wstring& sSessionID);
    // Removes every expired session with its queue and ID ranges; the
    // number removed. A timer of the server calls it.
    size_t SweepExpiredSessions();

    // Entry methods.
    std::map<std::wstring, std::wstring> APITest(const std::map<std::wstring, std::wstring>& params);
    // pComplete, when given, is false after an entry of the section could
    // not be loaded; the list is then empty rather than short.
    std::vector<tsEntryListItem> EntryList(const std::wstring& sSessionID, int nSection, bool bLocked = false,
                                           tcDocument* pLockedDoc = nullptr, bool* pComplete = nullptr);
    std::vector<std::vector<tsEntryListItem>> EntryLists(const std::wstring& sSessionID, bool* pComplete = nullptr);
    // A reply as it goes out: its bytes, and its text as the server log
    // shows it. A reply that many requests send holds its bytes in pShared
    // instead (sBytes is then empty).
    struct tsReplyText
    {
        std::string sBytes;
        std::wstring sLogged;
        std::shared_ptr<const tcSharedBody> pShared;
        // sLogged is left empty and made from sBytes by the log when a line
        // shows the reply: kept replies are many, and their log text as
        // large as themselves.
        bool bLogFromBytes = false;
    };
    // The reply of an "EntryList" call of the first section in one of the
    // two wire forms (nForm 0 or 1), made by fBuild from the list and kept
    // while nobody has taken the document's write lock since: every change
    // of a served document holds that lock. Null when no list would be
    // given (no document, a refused session): the caller answers as usual.
    std::shared_ptr<const tsReplyText>
    CachedEntryListReply(const std::wstring& sSessionID, int nForm,
                         const std::function<tsReplyText(const std::vector<tsEntryListItem>&)>& fBuild);
    // The reply of a "searchbyid" call of one entry in one of the two wire
    // forms, made by fBuild from the entry's rendering and kept with it.
    // Null exactly when SearchByID would give an empty text (no document,
    // a refused session, no such entry): the caller answers with nothing.
    std::shared_ptr<const tsReplyText>
    CachedSearchByIDReply(const std::wstring& sSessionID, unsigned nEntryID, int nForm,
                          const std::function<tsReplyText(const std::wstring&)>& fBuild);
    tcEntry* NewEntry(const std::wstring& sSessionID, const std::wstring& sHeadword,
                      const std::vector<std::pair<std::wstring, std::wstring>>& aFields, unsigned* pNewID);
    tcEntry* EditEntry(const std::wstring& sSessionID, unsigned nEntryID, const std::vector<tsFieldEdit>& aEdits);
    tcEntry* AddTerms(const std::wstring& sSessionID, unsigned nEntryID,
                      const std::vector<std::pair<std::wstring, std::wstring>>& aFields);
    std::map<std::wstring, std::wstring> ServerStatus();
    std::wstring GetEntryStructuredJSON(const std::wstring& sSessionID, unsigned nEntryID);

    // The document protocol ("io." methods). Each checks the session first;
    // hex payloads travel as wide text.
    // Without a log-on where the document needs none; pError gets the
    // reason of a refusal.
    bool GetDocumentConstructionData(const std::wstring& sSessionID, std::map<std::wstring, std::wstring>& out,
                                     std::vector<std::wstring>& aOrder, std::wstring* pError = nullptr);
    bool LoadEntry(const std::wstring& sSessionID, unsigned nID, std::wstring& sHex,
                   unsigned long long* pVersion = nullptr);
    // False when an entry could not be written (no "entries" at all).
    // pVersions: the stored version of each entry handed out, in order.
    bool LoadEntries(const std::wstring& sSessionID, const std::vector<unsigned>& aIDs,
                     std::vector<std::pair<unsigned, std::wstring>>& aOut,
                     std::vector<unsigned long long>* pVersions = nullptr);
    // pVersion: the entry's stored version, so that a client whose copy is
    // older loads it again before it edits.
    bool RequestCheckout(const std::wstring& sSessionID, unsigned nID, tcCheckout& status,
                         unsigned long long* pVersion = nullptr);
    bool GetCheckoutStatus(const std::wstring& sSessionID, unsigned nID, tcCheckout& status);
    // Releases every check-out this session holds on the document (another
    // session of the same user keeps its own); the number released.
    int ReleaseCheckouts(const std::wstring& sSessionID);
    // pError: why nothing was handed out, when the reply should say.
    bool AssignIDs(const std::wstring& sSessionID, int nNum, std::vector<unsigned>& aIDs,
                   std::wstring* pError = nullptr);
    // Records IDs handed to a session; takes IDs it uses, all or none
    // (false when one was not handed to it or comes twice).
    void GrantIDs(const std::wstring& sSessionID, const std::vector<unsigned>& aIDs);
    bool TakeGrantedIDs(const std::wstring& sSessionID, const std::vector<unsigned>& aIDs);
    // Forgets a session with its queue and ranges; under m_pMutex.
    void DropSession(const std::wstring& sSessionID);
    // Live sessions per address they logged on from.
    std::mutex m_PeersMutex;
    std::unordered_map<std::string, unsigned> m_mapSessionPeers;
    // The live sessions' IDs, under m_PeersMutex too.
    std::unordered_set<std::wstring> m_setLiveSessions;
    // The served document needs no log-on, as the last status said: then
    // requests without a session share a budget of their own.
    std::atomic<bool> m_bOpenToAll{false};
    unsigned RetrieveNextID(const std::wstring& sSessionID);
    void SaveEntries(const std::wstring& sSessionID, const std::vector<tsSavedEntryObject>& aNew,
                     const std::vector<tsSavedEntryObject>& aChanged, bool bChangedPresent,
                     tsSaveOutcome* pOutcome = nullptr);
    // pBaseVersion: the version the client's copy was made from; an entry
    // stored since then is not written over. 1 saved, -1 refused as stale,
    // 0 not saved for another reason; pVersion gets the new version, pWhy
    // the reason of a refusal other than a stale copy.
    // pHeld: the caller waits for the document's store and settles the
    // save after its answer (SaveEntries); until then no other session is
    // handed the saved text, and pHeld gets what the served copy held.
    int SaveEntry(const std::wstring& sSessionID, bool bNew, int nSection, unsigned nID,
                  const std::vector<unsigned char>& aData, const unsigned long long* pBaseVersion = nullptr,
                  unsigned long long* pVersion = nullptr, std::wstring* pWhy = nullptr,
                  std::shared_ptr<const tsUnstoredSave>* pHeld = nullptr);
    // pRefused: set when the deletion was refused for the entry (another
    // user or program holds it), with the reason in pWhy; pCallRefused:
    // the whole call was refused (no right to delete, no session), and why.
    void SaveDeleted(const std::wstring& sSessionID, unsigned nID, bool* pRefused = nullptr,
                     std::wstring* pWhy = nullptr, std::wstring* pCallRefused = nullptr);
    // False for an invalid session. bDropped: the backlog overflowed since
    // the last poll. pEnded: why the session ended (the document closed,
    // the server stops); the session is gone after this answer.
    bool PollForUpdates(const std::wstring& sSessionID, std::vector<tsUpdateRecord>& aOut, bool& bDropped,
                        std::wstring* pEnded = nullptr);
    // Ends the sessions of a document (every session for handle 0): their
    // next poll is told why.
    void EndSessions(unsigned long long nDocumentHandle, const std::wstring& sWhy);
    // Ended sessions that were heard from lately and have not been told.
    size_t SessionsStillToTell();
    // A client that closes its document ends its session.
    void EndSession(const std::wstring& sSessionID);
    // Passes what the serving program itself changed on to every session's
    // queue; under the document's read lock.
    void ShareProgramChanges(tcDocument* pDoc);
    // Appends the packet to every session's queue but the caller's; under
    // the server's mutex, which the caller must not hold.
    void QueueUpdate(const std::wstring& sCallerSessionID, const std::wstring& sPacket);

    // Search methods.
    std::wstring SearchByID(const std::wstring& sSessionID, unsigned nEntryID);
    bool Search(const std::wstring& sSessionID, const tsSearchRequest& request, tsSearchResults& results);
    // The reply of a "Search" call in one of the two wire forms, made by
    // fBuild from the results and kept with them. Null for a refused
    // session (or no document): the caller answers as usual.
    std::shared_ptr<const tsReplyText>
    CachedSearchReply(const std::wstring& sSessionID, const tsSearchRequest& request, int nForm,
                      const std::function<tsReplyText(const tsSearchResults&)>& fBuild);
    // Forgets every reply, rendering and search copy kept (the document they
    // were made from is closed).
    void DropKept();
    // True while a search copy of a document is kept.
    bool KeepsSearchCopy();
    // Makes the search copy of the served document on a thread of the
    // server's own, so that the first search finds it made; a search that
    // comes while it is made searches the pieces made so far and walks the
    // entries of the others. The thread ends once the
    // copy is made or nothing is served. Any thread.
    // False when none will be made (the server stops).
    bool MakeSearchCopyAhead();
    // Stops a copy being made ahead and waits for its thread to end; none
    // is made ahead after. The server's stop; any thread but that one.
    void EndSearchCopyAhead();
    // A copy being made ahead stops and keeps nothing (an edit or a close
    // is about to wait for the document), and is begun again once the
    // document can be read. Any thread.
    void AbandonSearchCopyAhead();
    // True while a copy is asked for ahead or being made.
    bool MakesSearchCopyAhead();
    // True while the thread that makes it runs.
    bool RunsSearchCopyAhead();
    // Called with its number on the thread that made it when a piece of a
    // copy is made, before searches use it: lets a test hold a copy half
    // made. Null for none.
    void WatchSearchCopyPieces(std::function<void(size_t)> fMade);
    // Whether the rendering of the entry is kept, and the bytes kept for all.
    bool KeepsEntryRendering(unsigned nEntryID);
    size_t KeptEntryBytes();

private:
    // After the store's answer to a client's save: what it stored goes to
    // the other sessions and gives the check-out back; aSettled: the IDs the
    // store took or read again.
    void SettleHeldSaves(const std::wstring& sSessionID, const std::vector<std::shared_ptr<const tsUnstoredSave>>& aHeld,
                         const std::set<unsigned>& aSettled,
                         const std::vector<std::pair<unsigned, std::wstring>>& aStoreRefused,
                         tsSaveOutcome* pOutcome);
    // What a kept "EntryList" reply was made from.
    struct tsEntryListStamp
    {
        const tcDocument* pDoc = nullptr;
        unsigned long long nHandle = 0;
        unsigned long long nWrites = 0;
        int nSections = 0;
        bool bTerm = false;
        std::vector<std::pair<unsigned, unsigned>> aTermFields;
        bool operator==(const tsEntryListStamp& o) const
        {
            return pDoc == o.pDoc && nHandle == o.nHandle && nWrites == o.nWrites && nSections == o.nSections &&
                   bTerm == o.bTerm && aTermFields == o.aTermFields;
        }
    };
    struct tsKeptEntryList
    {
        tsEntryListStamp stamp;
        std::shared_ptr<const tsReplyText> pReply;
    };
    std::mutex m_EntryListMutex;
    // Where each section entry stood when a batch of entries was last
    // loaded (section, place), kept as the entry list is: a client loading
    // a whole document asks for its entries batch by batch. Every place is
    // checked against the tree when it is used.
    struct tsKeptEntryPlaces
    {
        const tcDocument* pDoc = nullptr;
        unsigned long long nHandle = 0;
        unsigned long long nWrites = 0;
        std::unordered_map<unsigned, std::pair<int, unsigned>> mapPlaces;
    };
    std::shared_ptr<const tsKeptEntryPlaces> EntryPlaces(tcDocument* pDoc, bool bRenew);
    std::mutex m_EntryPlacesMutex;
    std::shared_ptr<const tsKeptEntryPlaces> m_pEntryPlaces;
    // Builders of one form queue here, so a burst of calls after an edit
    // builds the list once.
    std::mutex m_aEntryListBuild[2];
    tsKeptEntryList m_aKeptEntryList[2];
    // One entry as "SearchByID" rendered it, and its replies as they were
    // asked for; nBytes is what it holds, itUse its place in the use order.
    struct tsKeptEntryHTML
    {
        // UTF-8.
        std::string sHTML;
        std::shared_ptr<const tsReplyText> apReply[2];
        size_t nBytes = 0;
        std::list<unsigned>::iterator itUse;
    };
    // The entries rendered, by entry ID, kept as the entry list is
    // (nSections and the term fields of the stamp are not used). Spread
    // over shards by ID, each with its own mutex and at most
    // m_nKeptEntryBytes / kEntryHTMLShards bytes; beyond that the entries
    // asked for least recently go first. Every request thread looks here,
    // and one mutex for all of them made them queue behind each other.
    static constexpr unsigned kEntryHTMLShards = 64; // the top 6 bits of a 32-bit hash
    struct alignas(64) tsEntryHTMLShard
    {
        std::mutex mutex;
        tsEntryListStamp stamp;
        std::unordered_map<unsigned, tsKeptEntryHTML> map;
        // Entry IDs, the one asked for last first.
        std::list<unsigned> use;
        size_t nBytes = 0;
    };
    tsEntryHTMLShard m_aEntryHTML[kEntryHTMLShards];
    // The setting "/Server/Memory" "KeptEntryReplyBytes".
    std::atomic<size_t> m_nKeptEntryBytes{256u << 20};
    // The results of "Search" by everything a request says, kept as the
    // entry list is and for the style set they were rendered with; within
    // kKeptSearchBytes, the first kept going first.
    static constexpr size_t kKeptSearchBytes = 64u << 20;
    struct tsKeptSearch
    {
        std::shared_ptr<const tsSearchResults> pResults;
        std::shared_ptr<const tsReplyText> apReply[2];
        size_t nBytes = 0;
    };
    struct tsKeptSearches
    {
        std::mutex mutex;
        tsEntryListStamp stamp;
        const void* pStyles = nullptr;
        std::unordered_map<std::wstring, tsKeptSearch> map;
        // The keys of the map in the order they came.
        std::deque<const std::wstring*> order;
        size_t nBytes = 0;
    };
    tsKeptSearches m_KeptSearches;
    // The folded texts of the served document's entries, kept as the entry
    // list is: a search scans them and walks only the entries they may
    // hold. One thread makes a copy at a time, so a burst of searches after
    // an edit copies the texts once; the others search the pieces it has
    // made and walk the rest.
    struct tsFoldedDocument;
    struct tsKeptTexts
    {
        std::mutex mutex;
        // Told when a copy begins to be made, is given up or is whole.
        std::condition_variable changed;
        bool bBuilding = false;
        // The copy being made, with the stamp it is made for.
        std::shared_ptr<const tsFoldedDocument> pPartial;
        tsEntryListStamp partialStamp;
        std::function<void(size_t)> fPieceMade;
        // Tries of the thread that makes the copy ahead, ended.
        unsigned nAheadTries = 0;
        tsEntryListStamp stamp;
        std::shared_ptr<const tsFoldedDocument> pTexts;
        // The server's own edits since the copy: how many write locks they
        // took and the entries they changed. When they account for every
        // write since, only those entries' texts are copied again.
        unsigned long long nKnownWrites = 0;
        std::vector<tcEntry*> apEdited;
        bool bUnknown = false;
    };
    tsKeptTexts m_KeptTexts;
    // Under the document's write lock, at the end of a server edit that
    // changed the entry's texts and nothing else.
    void NoteEditedEntry(tcDocument* pDoc, tcEntry* pEntry);
    // The kept texts brought up to date for the server's own edits since
    // they were made; null when a new copy must be made. Under the caller's
    // shared lock of pDoc and the build mutex.
    std::shared_ptr<const tsFoldedDocument> UpdatedTexts(tcDocument* pDoc, const tsEntryListStamp& stamp);
        // The kept texts of pDoc, made when there are none for it as it is now.
    // Under the caller's shared lock of pDoc. A copy under way is given up,
    // and null answered, once fAbandoned says so.
    std::shared_ptr<const tsFoldedDocument> KeptTexts(tcDocument* pDoc,
                                                      const std::function<bool()>& fAbandoned = {});
    // The thread that makes the copy ahead, and what it was asked. Shared
    // with the list that ends such threads at the process's exit.
    struct tsTextsAhead;
    std::unique_ptr<tsTextsAhead> m_pTextsAhead;
    void TextsAheadLoop();
    // The results of the request, kept or made and kept, with the reply of
    // form nForm when pReply is given; null when the request was handed
    // over (tHandRequestOver). Under the caller's shared lock.
    std::shared_ptr<const tsSearchResults> KeptSearch(tcDocument* pDoc, const tsSearchRequest& request, int nForm,
                                                      const std::function<tsReplyText(const tsSearchResults&)>* pBuild,
                                                      std::shared_ptr<const tsReplyText>* pReply);
    // The entry's rendering, kept or made and kept; empty when there is
    // none. Under the caller's shared lock of pDoc.
    // The search itself, under the caller's shared lock of pDoc; false,
    // with results not whole, when the request was handed over.
    bool RenderSearch(tcDocument* pDoc, const std::wstring& sQuery, const tsSearchRequest& request,
                      tsSearchResults& results);
    std::wstring KeptEntryHTML(tcDocument* pDoc, unsigned nEntryID, int nForm,
                               const std::function<tsReplyText(const std::wstring&)>* pBuild,
                               std::shared_ptr<const tsReplyText>* pReply);
};

// The process's check-out table of one document (node ID to holder's user
// ID); rows of a closed document are forgotten with it.
std::map<unsigned, unsigned> tServerCheckoutsOf(unsigned long long nDocumentHandle);
void tServerForgetCheckouts(unsigned long long nDocumentHandle);
// Whether a save of pDoc keeps the serving program's check-out of the entry
// in its store: a client session holds the entry, and the save is not that
// client's save of it (which gives it back).
bool tServerClientHoldsCheckout(const tcDocument* pDoc, unsigned nID);

// tcServerController keeps every tcVantorServer made in this process, in
// creation order.
class tcServerController
{
public:
    std::vector<std::unique_ptr<tcVantorServer>> m_apServers;
};
tcServerController& tGetServerController();

// ---- settings and life cycle (GUI thread) ----

void tParseCommandLineServerSetting(const std::wstring& sText);
// bDialog: the settings dialog first.
void tStartVantorServer(bool bDialog);
// Whether this process may listen on the port: one below the system's first
// unprivileged port (1024) needs the administrator or the right to bind it.
bool tMayListenOnPort(unsigned nPort);
// The first port above nPort, and not below the first unprivileged one, that
// nothing listens on at the bind address (every address when empty); 0 when
// there is none.
unsigned tNextFreeServerPort(unsigned nPort, const std::string& sBind);
// Why a port below the first unprivileged one cannot be opened, in a sentence.
std::wstring tLowPortText(unsigned nPort);
void tStopVantorServer();
bool tServerRunning();
void tServerStart();
void tServerStop();
void tServerManagerInit();
void tServerManagerDone();
tcServerManager* tGetServerManager();
void tDADoravisInit();
void tDADoravisDone();
// The document server's listener port; 0 while stopped.
unsigned tServerPort();

// The status-bar text.
std::wstring GetDADoraviStatus();
void tGetServerStatusInfo(std::map<std::wstring, std::wstring>& statusMap);
// The preview's form of tGetServerStatusInfo.
std::map<std::wstring, std::wstring> tGetServerStatusInfoMap();

// ---- the served document ----

// Closing a document: waits until no request uses it, then keeps the
// server from taking it again. GUI thread; before the document is deleted.
void tServerDetachDocument(tcDocument* pDoc);
// A (new) current document may be served; GUI thread.
void tServerAttachDocument(tcDocument* pDoc);

// ---- the corpus link server and the GUI-thread call queue ----

void tServerStart_wqCorpusInterface();
void tServerStop_wqCorpusInterface();
bool twqCorpusInterfaceServerRunning();
void tTool_ServerStart_wqCorpusInterface();
void tTool_ServerStop_wqCorpusInterface();
// The corpus link's listener port: 31230 unless a setting says otherwise.
unsigned tCorpusLinkPort();
// The port the running corpus link listens on; 0 while stopped.
unsigned tCorpusLinkListenerPort();
// The secret a corpus link caller sends as "Authorization: Bearer <secret>";
// empty while the link is stopped.
std::string tCorpusLinkSecret();
// GUI thread: runs one queued corpus-link call; true when more wait.
bool tServerUpdateTest();
size_t tNumServerCalls();

// tsClientCommand is one command queued for the corpus program.
struct tsClientCommand
{
    std::wstring m_sCommand;
    std::wstring m_sParameter;
};
void tQueueClientCommand(const tsClientCommand& command);
bool FetchClientCommand(tsClientCommand& command);

