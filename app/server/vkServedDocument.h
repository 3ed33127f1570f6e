// The document a server request may use: the current document, unless it is
// being closed. Held for the whole request, so that the GUI cannot delete
// the document while a request thread works on it.
#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class tcDocument;
struct tsHTTPServerLimits;

class tcServedDocument
{
public:
    tcServedDocument();
    // Takes the gate only when no close waits for it: for a thread that
    // others may wait for while they hold it. Held() says whether it did.
    explicit tcServedDocument(std::try_to_lock_t);
    ~tcServedDocument();
    bool Held() const { return m_bHeld; }
    tcServedDocument(const tcServedDocument&) = delete;
    tcServedDocument& operator=(const tcServedDocument&) = delete;
    // Null when no document is served.
    tcDocument* Get() const { return m_pDoc; }

private:
    tcDocument* m_pDoc;
    bool m_bHeld = true;
};

// GUI thread: an edit of the GUI is about to change the document. When the
// document is the served one, its write lock is taken and held until the GUI
// thread is next idle, so that no request sees the edit half done; elsewhere
// nothing happens. The gate of every node change and the entry creation
// call it.
void tServerLockForGuiEdit(tcDocument* pDoc);
// GUI thread: gives that lock back now. Runs from the idle handler, and
// before the GUI thread waits for request threads.
void tServerReleaseGuiEdit();
// True while a GUI edit holds the served document's lock.
bool tServerGuiEditLocked();
// What the server's kept copies of pDoc are stamped with: it changes when an
// edit of the document begins and when one ends. Any thread.
unsigned long long tServerEditStamp(tcDocument* pDoc);

class tcReadersWriterWriteLock;
struct tcCheckout;
// GUI thread: the document's write lock for one edit that may ask the user
// on its way (a merge or import, a script run). While the document is
// served, a modal dialog gives the lock back until it closes, so that
// requests are answered meanwhile, and the edit goes on under the lock
// again. bOnlyServed: take it only when the document is served now. Code
// further up the stack that holds the lock already keeps it.
class tcServedEditLock
{
public:
    explicit tcServedEditLock(tcDocument* pDoc, bool bOnlyServed = false);
    ~tcServedEditLock();
    tcServedEditLock(const tcServedEditLock&) = delete;
    tcServedEditLock& operator=(const tcServedEditLock&) = delete;
    // True while this object holds the lock.
    bool Held() const;

    // For the server's dialog watch and the document's close.
    void ReleaseForDialog();
    void RetakeAfterDialog();
    void Forget();
    tcDocument* Doc() const { return m_pDoc; }

private:
    tcDocument* m_pDoc;
    tcReadersWriterWriteLock* m_pLock = nullptr;
    bool m_bReleasedForDialog = false;
    bool m_bRegistered = false;
};

// ---- what the serving program itself changed ----
// Every entry of the served document that is marked new or changed, and
// every entry deleted from it, is noted (on whatever thread and route the
// edit ran) until the server passes it on to its clients.
struct tsServedChanges
{
    // Entry IDs, each with whether clients are to take it as a new entry.
    std::vector<std::pair<unsigned, bool>> aChanged;
    std::vector<unsigned> aDeleted;
    // Too many to send one by one: clients load their lists again.
    bool bOverflow = false;
};
// Takes what was noted of pDoc; false when nothing was.
bool tServerTakeChanges(tcDocument* pDoc, tsServedChanges& out);
// The stored version of an entry of pDoc: it grows with every change of the
// entry; 0 for one unchanged since the document was served.
unsigned long long tServerEntryVersion(tcDocument* pDoc, unsigned nID);
// A client saved the entry (and tells the others itself): a new version,
// and nothing noted of it any more.
unsigned long long tServerEntrySaved(tcDocument* pDoc, unsigned nID);
// A client deleted the entry and tells the others itself.
void tServerEntryDeletedByClient(tcDocument* pDoc, unsigned nID);
// A client's save of the entry was not stored: its version is nVersion
// again, as the clients were handed, and nothing is noted of it.
void tServerEntryVersionPutBack(tcDocument* pDoc, unsigned nID, unsigned long long nVersion);

// ---- the store the served document lives in (a database) ----
// Other programs save into a database while it is served; the serving
// program brings its copy up to date from there, on the GUI thread, which
// owns the database connection. A request thread waits for that step and
// holds no lock of the document meanwhile.
//
// Whether the served document lives in such a store. Any thread.
bool tServerHasStore();
// Why a client's call that needs the store is refused now: the serving
// program lost its database and waits for it to come back. Empty while the
// store answers (or there is none). Any thread; it never waits.
std::wstring tServerStoreWaitText();
// Refuses the request being served with that text (the client hears it as
// the call's refusal) and answers true; false while the store answers.
// Request threads.
bool tServerRefuseWhileStoreWaits();
// Brings the served copy of document nHandle up to date with what others
// saved (entry texts, new and deleted entries); what changed reaches the
// clients at their next poll. False when the store could not be asked in
// time. Any thread but the GUI thread's own requests.
bool tServerStoreUpToDate(unsigned long long nHandle);
// Brings entry nID up to date from the store and takes its check-out there
// for a client, as the program's own edit would: 1 held, 0 another program
// holds it, -1 it was deleted in the store, -2 the store could not be asked
// in time.
int tServerStoreCheckout(unsigned long long nHandle, unsigned nID);
// Who holds entry nID in the store, for a client's question: true with the
// store's record (status 1 nobody, 2 the serving program, 3 another
// program), false when the store could not be asked in time. Not quiet:
// the store also says whether the holder's program has ended or is overdue.
bool tServerStoreCheckoutStatus(unsigned long long nHandle, unsigned nID, tcCheckout& status, bool bQuiet = true);
// The one question a client's save asks: has the stored entry moved since
// the version the client's copy was made from? The served copy's version
// follows the store through the two calls above.
bool tServerStoredEntryMoved(tcDocument* pDoc, unsigned nID, unsigned long long nSince);
// GUI thread: starts and stops the serving program's poll of the store.
void tServerStartStorePoll();
void tServerStopStorePoll();

// Hands the document save after a server edit to the GUI thread; a failed
// save after a deletion is noted in the server log.
void tServerQueueSave(bool bDeletion = false);
// Saves the served document into its store now, for a client's request
// that sent the entries aIDs; waits for the GUI thread. 1 when stored, 0
// when the store refused or failed (the client's refused entries with
// their reasons in aRefused, the save's messages in aMessages), -2 when
// the GUI thread did not take the call (a save is queued instead, unless
// fSettle is given). fSettle runs on the GUI thread under the document's
// lock right after the save, before any other edit or save can come
// between: the caller's way to take out of the served copy what the store
// did not take.
int tServerSaveForClient(const std::set<unsigned>& aIDs, std::vector<std::pair<unsigned, std::wstring>>& aRefused,
                         std::vector<std::wstring>& aMessages, const std::function<void()>& fSettle = nullptr);
// A client checked out or saved entry nID of pDoc: the serving program takes
// the entry's check-out in the document's store, as for its own edit, on the
// GUI thread, and before the next queued save runs. Any thread.
void tServerQueueHoldCheckout(tcDocument* pDoc, unsigned nID);
// The listener's limits from the /Server/Network settings.
tsHTTPServerLimits tServerLimitsFromOptions();
