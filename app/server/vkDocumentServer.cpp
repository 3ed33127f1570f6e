#include "server/vkDocumentServer.h"
#include "services/vkFrameFace.h"
#include "services/vkKeptCheckouts.h"
#include "services/vkLoadGuards.h"
#include "services/vkModifyGate.h"
#include "services/vkRecoveryFiles.h"
#include "io/vkIORegistry.h"
#include "services/vkServiceHooks.h"
#include "services/vkStoreOutage.h"
#include "foundation/vkPrompt.h"

#include "server/vkServedDocument.h"
#include "server/vkServerLog.h"
#include "server/vkServerTransport.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkGUID.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkThreads.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkEntryMarkHook.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkMainThreadQueue.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkUser.h"
#include "options/vkDlgProperties.h"
#include "settings/vkOptions.h"
#include "net/vkServerPoco.h"

#include <wx/app.h>
#include <wx/defs.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <fstream>
#include <sstream>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

namespace
{
tcServerManager* g_pServerManager = nullptr;
tcDADoravi* g_pDocServer = nullptr;
// The methods behind g_pDocServer while it runs; a server once made is
// kept for the process.
std::atomic<tcVantorServer*> g_pDocVantor{nullptr};
tcPocoHTTPServer* g_pDocListener = nullptr;

// Requests answered since the server started; the sweeper tells a burst's
// end by it.
std::atomic<unsigned long long> g_nRequestsServed{0};

// Gives the C library's free memory back to the system: request threads
// leave freed blocks spread over the allocator's arenas, which it otherwise
// keeps for ever.
void tReturnFreedMemory() { malloc_trim(0); }

// Ticks without a request before freed memory is given back (a tick is 2 s
// unless sessions are swept more often).
constexpr unsigned kQuietTicksBeforeTrim = 3;

// tcSessionSweeper removes the expired sessions of one server on a timer
// (every nSweepSeconds, none when 0): a session nobody presents again would
// otherwise stay for ever. On the same thread it returns freed memory once
// the requests have stopped for a few ticks, and once a minute under steady
// load. Not after every short pause: the next burst would fault the given
// back pages in again.
class tcSessionSweeper
{
public:
    tcSessionSweeper(tcVantorServer* pServer, unsigned nSweepSeconds)
        : m_Thread([this, pServer, nSweepSeconds] { Run(pServer, nSweepSeconds); })
    {
    }
    ~tcSessionSweeper()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bStop = true;
        }
        m_Cond.notify_all();
        m_Thread.join();
    }

private:
    void Run(tcVantorServer* pServer, unsigned nSweepSeconds)
    {
        using tcClock = std::chrono::steady_clock;
        const auto tTick = std::chrono::seconds(nSweepSeconds ? std::min(nSweepSeconds, 2u) : 2u);
        auto tNextSweep = tcClock::now() + std::chrono::seconds(nSweepSeconds);
        auto tLastTrim = tcClock::now();
        unsigned long long nSeen = g_nRequestsServed.load(), nTrimmedAt = nSeen;
        unsigned nQuietTicks = 0;
        std::unique_lock<std::mutex> lock(m_Mutex);
        while (!m_Cond.wait_for(lock, tTick, [this] { return m_bStop; }))
        {
            lock.unlock();
            const auto tNow = tcClock::now();
            bool bFreed = false;
            if (nSweepSeconds && tNow >= tNextSweep)
            {
                bFreed = pServer->SweepExpiredSessions() > 0;
                tNextSweep = tNow + std::chrono::seconds(nSweepSeconds);
            }
            const unsigned long long nNow = g_nRequestsServed.load();
            nQuietTicks = nNow == nSeen ? nQuietTicks + 1 : 0;
            const bool bQuietAfterWork = nQuietTicks >= kQuietTicksBeforeTrim && nNow != nTrimmedAt;
            const bool bBusyAMinute = nNow != nTrimmedAt && tNow - tLastTrim >= std::chrono::seconds(60);
            if (bQuietAfterWork || bBusyAMinute || bFreed)
            {
                tReturnFreedMemory();
                nTrimmedAt = nNow;
                tLastTrim = tNow;
            }
            nSeen = nNow;
            lock.lock();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Cond;
    bool m_bStop = false;
    std::thread m_Thread; // last: it runs on the members above
};
std::unique_ptr<tcSessionSweeper> g_pSessionSweeper;

// The served-document gate: request threads hold it shared while they use
// the current document; closing a document takes it exclusively. A waiting
// closer keeps new requests out until the running ones are done, however
// busy the server is (Boost 1.74's shared_mutex loses that preference once
// its readers have drained the first time, and then starves the closer).
class tcServedGate
{
public:
    void LockShared()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Cond.wait(lock, [this] { return !m_bWriter && m_nWritersWaiting == 0; });
        ++m_nReaders;
    }
    bool TryLockShared()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_bWriter || m_nWritersWaiting != 0)
            return false;
        ++m_nReaders;
        return true;
    }
    void UnlockShared()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (--m_nReaders == 0)
            m_Cond.notify_all();
    }
    void Lock()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        ++m_nWritersWaiting;
        m_Cond.wait(lock, [this] { return !m_bWriter && m_nReaders == 0; });
        --m_nWritersWaiting;
        m_bWriter = true;
    }
    void Unlock()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bWriter = false;
        m_Cond.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cond;
    unsigned m_nReaders = 0;
    unsigned m_nWritersWaiting = 0;
    bool m_bWriter = false;
};

tcServedGate& ServedGate()
{
    static tcServedGate* p = new tcServedGate;
    return *p;
}
// The document being closed: never handed to a request again. Read and
// written under the gate.
tcDocument* g_pDetachedDoc = nullptr;
// Modal dialogs open on the GUI thread (from the dialog watch).
int g_nModalDepth = 0;
// Whether the served document lives in a database (see tServerHasStore).
std::atomic<bool> g_bServedHasStore{false};
// Set while the server stops: requests no longer wait for the GUI thread.
std::atomic<bool> g_bStoreCallsRefused{false};
// The document whose entry changes are noted for the clients.
std::atomic<tcDocument*> g_pNotedDoc{nullptr};

std::wstring ToLower(std::wstring s)
{
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

tcOptions* Options() { return tGetOptions(); }

// The served document is about to be written or closed: a search copy
// being made of it ahead gives way.
void AbandonCopiesAhead()
{
    if (tcVantorServer* p = g_pDocVantor.load())
        p->AbandonSearchCopyAhead();
}
}

void NoteChangesOf(tcDocument* pDoc);
namespace
{
void NoteServedSource();
}

// ---- the served document ----

tcServedDocument::tcServedDocument()
{
    ServedGate().LockShared();
    tcDocument* pDoc = tApp()->GetCurrentDoc();
    m_pDoc = pDoc == g_pDetachedDoc ? nullptr : pDoc;
}

tcServedDocument::tcServedDocument(std::try_to_lock_t) : m_pDoc(nullptr), m_bHeld(ServedGate().TryLockShared())
{
    if (!m_bHeld)
        return;
    tcDocument* pDoc = tApp()->GetCurrentDoc();
    m_pDoc = pDoc == g_pDetachedDoc ? nullptr : pDoc;
}

tcServedDocument::~tcServedDocument()
{
    if (m_bHeld)
        ServedGate().UnlockShared();
}

namespace
{
// The write lock of the GUI edit running now, and its document. GUI thread.
std::unique_ptr<tcReadersWriterWriteLock> g_pGuiEditLock;
tcDocument* g_pGuiEditDoc = nullptr;
// Edits ended, for the stamps of what the server keeps.
std::atomic<unsigned long long> g_nEditsEnded{0};
}

void tServerLockForGuiEdit(tcDocument* pDoc)
{
    if (!pDoc || !g_pDocServer || !wxIsMainThread())
        return;
    if (g_pGuiEditLock && g_pGuiEditDoc == pDoc)
        return;
    // Only the GUI thread changes which document is current or detached, so
    // both are read here without the gate.
    if (pDoc != tApp()->GetCurrentDoc() || pDoc == g_pDetachedDoc)
        return;
    tcReadersWriter* pRW = pDoc->GetReadersWriter();
    // A guard further up this thread's stack already keeps requests out and
    // gives the lock back when it ends; under a read guard of its own the
    // GUI would wait for itself.
    if (!pRW || pRW->m_pMutex->OwnedByThisThread() || pRW->m_pMutex->SharedByThisThread())
        return;
    tServerReleaseGuiEdit();
    AbandonCopiesAhead();
    g_pGuiEditLock = std::make_unique<tcReadersWriterWriteLock>(pRW);
    g_pGuiEditDoc = pDoc;
}

void tServerReleaseGuiEdit()
{
    if (!wxIsMainThread())
        return;
    if (g_pGuiEditLock)
        ++g_nEditsEnded;
    g_pGuiEditLock.reset();
    g_pGuiEditDoc = nullptr;
}

bool tServerGuiEditLocked() { return g_pGuiEditLock != nullptr; }

unsigned long long tServerEditStamp(tcDocument* pDoc)
{
    // The write count moves when an edit begins, the other count when one
    // ends: a copy made in between is never taken for the edited document.
    return pDoc->GetReadersWriter()->m_pMutex->WriteCount() + g_nEditsEnded.load();
}

// ---- edits that may ask the user ----

namespace
{
// The edit locks of the GUI thread, innermost last.
std::vector<tcServedEditLock*>& EditLocks()
{
    static std::vector<tcServedEditLock*>* p = new std::vector<tcServedEditLock*>;
    return *p;
}

bool IsServed(tcDocument* pDoc)
{
    return pDoc && g_pDocServer && tApp() && pDoc == tApp()->GetCurrentDoc() && pDoc != g_pDetachedDoc;
}

// A GUI read of the served document: requests that write wait until it is
// done, as they wait for one another's readings.
std::shared_ptr<void> ReadServedOnGui()
{
    if (!g_pDocServer || !wxIsMainThread())
        return nullptr;
    tcDocument* pDoc = tApp() ? tApp()->GetCurrentDoc() : nullptr;
    tcReadersWriter* pRW = IsServed(pDoc) ? pDoc->GetReadersWriter() : nullptr;
    if (!pRW || pRW->m_pMutex->OwnedByThisThread() || pRW->m_pMutex->SharedByThisThread())
        return nullptr;
    return std::make_shared<tcReadersWriterReadLock>(pRW);
}

// Gives the served document's locks of the GUI thread back while a modal
// dialog waits for the user, and takes them again when it closes.
class tcDialogWatch : public wxModalDialogHook
{
protected:
    int Enter(wxDialog*) override
    {
        if (wxIsMainThread())
            ++g_nModalDepth;
        if (m_nDepth++ == 0 && wxIsMainThread())
        {
            m_pGuiEditDoc = g_pGuiEditLock ? g_pGuiEditDoc : nullptr;
            tServerReleaseGuiEdit();
            for (tcServedEditLock* p : EditLocks())
                if (IsServed(p->Doc()))
                    p->ReleaseForDialog();
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override
    {
        if (wxIsMainThread() && g_nModalDepth > 0)
            --g_nModalDepth;
        if (m_nDepth == 0 || --m_nDepth != 0 || !wxIsMainThread())
            return;
        for (tcServedEditLock* p : EditLocks())
            p->RetakeAfterDialog();
        if (m_pGuiEditDoc)
            tServerLockForGuiEdit(m_pGuiEditDoc);
        m_pGuiEditDoc = nullptr;
    }

private:
    unsigned m_nDepth = 0;
    tcDocument* m_pGuiEditDoc = nullptr;
};

void WatchDialogs()
{
    static tcDialogWatch* s_pWatch = nullptr;
    if (s_pWatch)
        return;
    s_pWatch = new tcDialogWatch;
    s_pWatch->Register();
}
} // namespace

tcServedEditLock::tcServedEditLock(tcDocument* pDoc, bool bOnlyServed) : m_pDoc(pDoc)
{
    tcReadersWriter* pRW = pDoc ? pDoc->GetReadersWriter() : nullptr;
    if (!pRW || (bOnlyServed && !IsServed(pDoc)))
        return;
    const bool bMain = wxIsMainThread();
    // A GUI edit before this one is complete: its lock gives way to this.
    if (bMain && g_pGuiEditLock && g_pGuiEditDoc == pDoc)
        tServerReleaseGuiEdit();
    if (pRW->m_pMutex->OwnedByThisThread() || pRW->m_pMutex->SharedByThisThread())
        return;
    AbandonCopiesAhead();
    m_pLock = new tcReadersWriterWriteLock(pRW);
    if (bMain)
    {
        EditLocks().push_back(this);
        m_bRegistered = true;
    }
}

tcServedEditLock::~tcServedEditLock()
{
    if (m_bRegistered)
    {
        auto& a = EditLocks();
        a.erase(std::remove(a.begin(), a.end(), this), a.end());
    }
    if (m_pLock)
    {
        delete m_pLock;
        ++g_nEditsEnded;
    }
}

bool tcServedEditLock::Held() const { return m_pLock != nullptr; }

void tcServedEditLock::ReleaseForDialog()
{
    if (!m_pLock)
        return;
    delete m_pLock;
    m_pLock = nullptr;
    ++g_nEditsEnded;
    m_bReleasedForDialog = true;
}

void tcServedEditLock::RetakeAfterDialog()
{
    if (!m_bReleasedForDialog)
        return;
    m_bReleasedForDialog = false;
    tcReadersWriter* pRW = m_pDoc ? m_pDoc->GetReadersWriter() : nullptr;
    if (pRW && !pRW->m_pMutex->OwnedByThisThread() && !pRW->m_pMutex->SharedByThisThread())
        m_pLock = new tcReadersWriterWriteLock(pRW);
}

void tcServedEditLock::Forget()
{
    if (m_pLock)
    {
        delete m_pLock;
        ++g_nEditsEnded;
    }
    m_pLock = nullptr;
    m_bReleasedForDialog = false;
    m_pDoc = nullptr;
}

void tServerDetachDocument(tcDocument* pDoc)
{
    if (!pDoc)
        return;
    // The requests that hold the gate may wait for the document lock, and
    // the document goes away after this.
    tServerReleaseGuiEdit();
    if (wxIsMainThread())
        for (tcServedEditLock* p : EditLocks())
            if (p->Doc() == pDoc)
                p->Forget();
    AbandonCopiesAhead();
    ServedGate().Lock();
    // Every request that still had the document has finished; the document
    // lock is taken once so that a writer of the GUI ends first as well.
    {
        tcReadersWriterWriteLock lock(pDoc->GetReadersWriter());
        g_pDetachedDoc = pDoc;
    }
    ServedGate().Unlock();
    if (g_pNotedDoc.load() == pDoc)
        NoteChangesOf(nullptr);
    g_bServedHasStore = false;
    tServerForgetCheckouts(pDoc->GetHandle());
    // What was copied of it goes with it; its clients hear of the close at
    // their next poll.
    for (auto& p : tGetServerController().m_apServers)
    {
        p->DropKept();
        p->EndSessions(pDoc->GetHandle(), L"DocumentClosed");
    }
}

namespace
{
// A database document brings its entries in on demand, which request
// threads cannot do: served, it is loaded whole, so that clients are handed
// whole entries and the save after a client's writes what it stored whole.
// GUI thread.
void LoadServedWhole()
{
    tcDocument* pDoc = tApp() ? tApp()->GetCurrentDoc() : nullptr;
    tcIO* pIO = tApp() ? tApp()->GetCurrentIO() : nullptr;
    if (!g_pDocServer || !pDoc || !wxIsMainThread())
        return;
    if (pIO && pIO->GetDoc() == pDoc)
    {
        tcServedEditLock edit(pDoc);
        if (tRequestLoadAll() < 0)
            vkLog(L"Server: the served document could not be loaded whole; some entries stay partial");
        NoteServedSource();
    }
    // Made now, not at the first search, which it took a good part of a
    // second at a hundred thousand entries.
    if (tcVantorServer* p = g_pDocVantor.load())
        p->MakeSearchCopyAhead();
}
} // namespace

void tServerAttachDocument(tcDocument* pDoc)
{
    ServedGate().Lock();
    if (g_pDetachedDoc == pDoc)
        g_pDetachedDoc = nullptr;
    ServedGate().Unlock();
    NoteChangesOf(pDoc);
    // Once the document is set up as the current one.
    if (g_pDocServer && pDoc)
    {
        tQueueMainThreadCall([] { LoadServedWhole(); });
        wxWakeUpIdle();
    }
}

// ---- what the serving program changed ----

namespace
{
// Beyond this many entries noted between two passes, clients load their
// lists again instead.
constexpr size_t kMaxNotedEntries = 512;

struct tsNotedChanges
{
    std::mutex mutex;
    unsigned long long nHandle = 0;
    unsigned long long nCounter = 0;
    std::unordered_map<unsigned, unsigned long long> versions;
    std::map<unsigned, bool> changed;
    std::set<unsigned> deleted;
    bool bOverflow = false;
    // Entries inserted since the last poll of the store.
    std::vector<unsigned> aInserted;
};

tsNotedChanges& Noted()
{
    static tsNotedChanges* p = new tsNotedChanges;
    return *p;
}

// Under the mutex: the record of pDoc, begun anew for another document.
tsNotedChanges& NotedFor(tcDocument* pDoc)
{
    tsNotedChanges& n = Noted();
    if (n.nHandle != pDoc->GetHandle())
    {
        n.nHandle = pDoc->GetHandle();
        n.versions.clear();
        n.changed.clear();
        n.deleted.clear();
        n.bOverflow = false;
    }
    return n;
}

void NoteEntry(tcEntry* pEntry, bool bNew, bool bDeleted)
{
    tcDocument* pServed = g_pNotedDoc.load(std::memory_order_relaxed);
    if (!pServed || !pEntry || !pEntry->GetID() || tGetNodeDoc(pEntry) != pServed)
        return;
    const unsigned nID = pEntry->GetID();
    std::lock_guard<std::mutex> guard(Noted().mutex);
    tsNotedChanges& n = NotedFor(pServed);
    n.versions[nID] = ++n.nCounter;
    if (n.bOverflow)
        return;
    if (n.changed.size() + n.deleted.size() >= kMaxNotedEntries)
    {
        n.bOverflow = true;
        n.changed.clear();
        n.deleted.clear();
        return;
    }
    if (bDeleted)
    {
        n.changed.erase(nID);
        n.deleted.insert(nID);
        return;
    }
    n.deleted.erase(nID);
    n.changed[nID] |= bNew || pEntry->IsNew();
}

void OnEntryMarked(tcEntry* pEntry) { NoteEntry(pEntry, false, false); }

void OnLemmaInserted(tcEvent*, void*, void*, void* p2)
{
    tcEntry* pEntry = static_cast<tcEntry*>(p2);
    NoteEntry(pEntry, true, false);
    if (pEntry && pEntry->GetID() && g_pNotedDoc.load() == tGetNodeDoc(pEntry))
    {
        std::lock_guard<std::mutex> guard(Noted().mutex);
        if (Noted().aInserted.size() < 100000)
            Noted().aInserted.push_back(pEntry->GetID());
    }
}

void OnEntryPreDelete(tcEvent*, void*, void*, void* p2) { NoteEntry(static_cast<tcEntry*>(p2), false, true); }

// The document's store sends this for an entry it read again from what
// another program saved: no edit mark comes with it, so it is noted here.
void OnEntryChangedByStore(tcEvent*, void*, void* p1, void* p2)
{
    tcIO* pIO = tApp() ? tApp()->GetCurrentIO() : nullptr;
    if (p1 && p1 == static_cast<void*>(pIO))
        NoteEntry(static_cast<tcEntry*>(p2), false, false);
}

void WatchEntryMarks()
{
    static bool s_bWatching = false;
    if (s_bWatching)
        return;
    s_bWatching = true;
    tSetEntryMarkedHook(&OnEntryMarked);
    Evt_LemmaInserted.AddHandler(nullptr, &OnLemmaInserted);
    Evt_EntryPreDelete.AddHandler(nullptr, &OnEntryPreDelete);
    Evt_EntryChanged.AddHandler(nullptr, &OnEntryChangedByStore);
}
} // namespace

void NoteChangesOf(tcDocument* pDoc)
{
    g_pNotedDoc.store(pDoc);
    // The record of the same document stays (it is attached again after a
    // reload); another document's begins anew.
    std::lock_guard<std::mutex> guard(Noted().mutex);
    if (pDoc)
        NotedFor(pDoc);
}

bool tServerTakeChanges(tcDocument* pDoc, tsServedChanges& out)
{
    out = tsServedChanges();
    if (!pDoc)
        return false;
    std::lock_guard<std::mutex> guard(Noted().mutex);
    tsNotedChanges& n = Noted();
    if (n.nHandle != pDoc->GetHandle() || (n.changed.empty() && n.deleted.empty() && !n.bOverflow))
        return false;
    out.aChanged.assign(n.changed.begin(), n.changed.end());
    out.aDeleted.assign(n.deleted.begin(), n.deleted.end());
    out.bOverflow = n.bOverflow;
    n.changed.clear();
    n.deleted.clear();
    n.bOverflow = false;
    return true;
}

unsigned long long tServerEntryVersion(tcDocument* pDoc, unsigned nID)
{
    if (!pDoc)
        return 0;
    std::lock_guard<std::mutex> guard(Noted().mutex);
    tsNotedChanges& n = Noted();
    if (n.nHandle != pDoc->GetHandle())
        return 0;
    auto it = n.versions.find(nID);
    return it == n.versions.end() ? 0 : it->second;
}

unsigned long long tServerEntrySaved(tcDocument* pDoc, unsigned nID)
{
    if (!pDoc)
        return 0;
    std::lock_guard<std::mutex> guard(Noted().mutex);
    tsNotedChanges& n = NotedFor(pDoc);
    n.changed.erase(nID);
    n.deleted.erase(nID);
    return n.versions[nID] = ++n.nCounter;
}

void tServerEntryVersionPutBack(tcDocument* pDoc, unsigned nID, unsigned long long nVersion)
{
    if (!pDoc)
        return;
    std::lock_guard<std::mutex> guard(Noted().mutex);
    tsNotedChanges& n = NotedFor(pDoc);
    n.changed.erase(nID);
    n.deleted.erase(nID);
    if (nVersion)
        n.versions[nID] = nVersion;
    else
        n.versions.erase(nID);
}

void tServerEntryDeletedByClient(tcDocument* pDoc, unsigned nID)
{
    if (!pDoc)
        return;
    std::lock_guard<std::mutex> guard(Noted().mutex);
    tsNotedChanges& n = NotedFor(pDoc);
    n.changed.erase(nID);
    n.deleted.erase(nID);
    n.versions[nID] = ++n.nCounter;
}

// ---- the store the served document lives in ----

namespace
{
// A request waits this long for the GUI thread's step in the store.
constexpr int kStoreWaitMs = 10000;
// The serving program looks for what others saved as often as a program
// that shows the document does while its user is idle.
constexpr int kStorePollMs = 10000;

// The data source the served document was stored in when serving began;
// GUI thread.
std::wstring g_sServedSource;
unsigned long long g_nServedSourceHandle = 0;

// The served document and its data source, when the source is the
// document's. GUI thread.
bool ServedDocAndIO(tcDocument*& pDoc, tcIO*& pIO)
{
    pDoc = tApp() ? tApp()->GetCurrentDoc() : nullptr;
    pIO = tApp() ? tApp()->GetCurrentIO() : nullptr;
    return g_pDocServer && pDoc && pIO && pIO->GetDoc() == pDoc && pDoc != g_pDetachedDoc;
}

bool IsStore(tcIO* pIO)
{
    return pIO && g_pIORegistry && (g_pIORegistry->GetIOFlags(pIO->GetDatasourceType()) & IOFLAG_NETWORK);
}

// GUI thread: notes what the served document is stored in now. A Save As
// of a database document to another target parts the clients' copies from
// the database that other programs go on writing: their sessions end as at
// a close.
void NoteServedSource()
{
    tcDocument* pDoc = nullptr;
    tcIO* pIO = nullptr;
    if (!ServedDocAndIO(pDoc, pIO))
    {
        g_bServedHasStore = false;
        return;
    }
    const std::wstring sSource = pIO->GetDatasource().ToStdWstring();
    if (g_bServedHasStore && g_nServedSourceHandle == pDoc->GetHandle() && sSource != g_sServedSource &&
        !g_sServedSource.empty())
    {
        tServerLog(L"The served document is stored elsewhere now; its clients' sessions end");
        vkLog(L"Server: the served document was saved to another place; its clients' sessions end");
        for (auto& p : tGetServerController().m_apServers)
            p->EndSessions(pDoc->GetHandle(), L"DocumentClosed");
    }
    g_nServedSourceHandle = pDoc->GetHandle();
    g_sServedSource = sSource;
    g_bServedHasStore = IsStore(pIO);
}

// Runs f on the GUI thread and waits for its answer; nFailed when the GUI
// thread did not take it up within the wait (it then never runs), or when
// the serving program waits for its database (the call is refused, saying
// so).
template <class F> int RunOnGui(F f, int nFailed)
{
    if (wxIsMainThread())
        return f();
    if (tServerRefuseWhileStoreWaits())
        return nFailed;
    struct tsCall
    {
        std::mutex mutex;
        std::condition_variable cond;
        bool bStarted = false, bDone = false, bCancelled = false;
        int nResult = 0;
    };
    auto pCall = std::make_shared<tsCall>();
    tQueueMainThreadCall([pCall, f]() mutable {
        {
            std::lock_guard<std::mutex> lock(pCall->mutex);
            if (pCall->bCancelled)
                return;
            pCall->bStarted = true;
        }
        const int n = f();
        std::lock_guard<std::mutex> lock(pCall->mutex);
        pCall->nResult = n;
        pCall->bDone = true;
        pCall->cond.notify_all();
    });
    wxWakeUpIdle();
    std::unique_lock<std::mutex> lock(pCall->mutex);
    // A stop of the server waits for the running requests: they do not
    // wait for a GUI thread that is busy stopping.
    const auto tUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStoreWaitMs);
    while (!pCall->bDone && !pCall->bStarted)
    {
        if (g_bStoreCallsRefused || std::chrono::steady_clock::now() >= tUntil)
        {
            pCall->bCancelled = true;
            return nFailed;
        }
        // The GUI thread is in the reconnect loop: the call would start only
        // once the database is back.
        if (tServerRefuseWhileStoreWaits())
        {
            pCall->bCancelled = true;
            return nFailed;
        }
        pCall->cond.wait_for(lock, std::chrono::milliseconds(50));
    }
    // Begun: it ends, and the request holds nothing it could wait for.
    pCall->cond.wait(lock, [&] { return pCall->bDone; });
    return pCall->nResult;
}

// GUI thread: the document check of the store under the served document's
// write lock; entries it brought in as stubs are read whole, as the served
// copy is. False when the check failed.
bool StoreCheckNow(tcDocument* pDoc, tcIO* pIO)
{
    std::vector<unsigned> aInserted;
    bool bOK = false;
    {
        tcServedEditLock edit(pDoc);
        {
            std::lock_guard<std::mutex> guard(Noted().mutex);
            Noted().aInserted.clear();
        }
        bOK = pIO->IOUpdate();
        {
            std::lock_guard<std::mutex> guard(Noted().mutex);
            aInserted.swap(Noted().aInserted);
        }
        tcDictionary* pRoot = pDoc->GetDictionary();
        for (unsigned nID : aInserted)
        {
            tcNode* pNode = pRoot ? pRoot->FindDescendantByID(nID) : nullptr;
            bool bDeleted = false;
            if (pNode && !pIO->LoadEntry(pNode, bDeleted, false))
                vkLog(L"Server: entry %d saved by another program could not be read whole", static_cast<int>(nID));
            // Read whole now: the clients are handed its content.
            if (tcEntry* pEntry = dynamic_cast<tcEntry*>(pNode))
                NoteEntry(pEntry, true, false);
        }
    }
    if (!bOK)
        vkLog(L"Server: the served document could not be brought up to date from its database");
    return bOK;
}

// The serving program's poll of the store, on the GUI thread's timer.
class tcStorePoll : public wxTimer
{
public:
    void Notify() override
    {
        NoteServedSource();
        if (!g_bServedHasStore || g_nModalDepth > 0 || !EditLocks().empty() || tServerGuiEditLocked() ||
            !tApp() || !tApp()->CanBackgroundProcess())
            return;
        tcDocument* pDoc = nullptr;
        tcIO* pIO = nullptr;
        if (ServedDocAndIO(pDoc, pIO))
            StoreCheckNow(pDoc, pIO);
    }
};
std::unique_ptr<tcStorePoll> g_pStorePoll;
} // namespace

bool tServerHasStore() { return g_bServedHasStore.load(); }

std::wstring tServerStoreWaitText()
{
    std::chrono::steady_clock::time_point tLost;
    if (!g_bServedHasStore || !tStoreOutageSince(tLost))
        return std::wstring();
    const long long nSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - tLost).count();
    return L"The serving program lost the connection to its database " + std::to_wstring(std::max(0LL, nSeconds)) +
           L" s ago and is reconnecting: nothing was changed. Try again once it is back.";
}

bool tServerRefuseWhileStoreWaits()
{
    const std::wstring sWhy = tServerStoreWaitText();
    if (sWhy.empty())
        return false;
    tServerLog(L"Request refused: %s", sWhy.c_str());
    tcServerLogRequest::SetFailed();
    tcServerMethodMap::RefuseCall(sWhy);
    return true;
}

bool tServerStoreUpToDate(unsigned long long nHandle)
{
    if (!g_bServedHasStore)
        return true;
    return RunOnGui(
               [nHandle]() -> int {
                   tcDocument* pDoc = nullptr;
                   tcIO* pIO = nullptr;
                   if (!ServedDocAndIO(pDoc, pIO) || pDoc->GetHandle() != nHandle || !IsStore(pIO))
                       return 1;
                   return StoreCheckNow(pDoc, pIO) ? 1 : 0;
               },
               0) == 1;
}

int tServerStoreCheckout(unsigned long long nHandle, unsigned nID)
{
    if (!g_bServedHasStore)
        return 1;
    return RunOnGui(
        [nHandle, nID]() -> int {
            tcDocument* pDoc = nullptr;
            tcIO* pIO = nullptr;
            if (!ServedDocAndIO(pDoc, pIO) || pDoc->GetHandle() != nHandle)
                return -2;
            if (!IsStore(pIO))
                return 1;
            tcServedEditLock edit(pDoc);
            tcEntry* pEntry = dynamic_cast<tcEntry*>(
                pDoc->GetDictionary() ? pDoc->GetDictionary()->FindDescendantByID(nID) : nullptr);
            if (!pEntry)
                return -1;
            teChangedStatus eStatus = CHANGEDSTATUS_NONE;
            const bool bHeld = tRequestModifyInDocument(pDoc, pIO, pEntry, &eStatus, true, nullptr, nullptr);
            // The check may have read the entry again, or found it deleted.
            if (eStatus == CHANGEDSTATUS_DELETED ||
                !(pDoc->GetDictionary() && pDoc->GetDictionary()->FindDescendantByID(nID)))
                return -1;
            if (eStatus == CHANGEDSTATUS_RELOADED)
                NoteEntry(pEntry, false, false);
            return bHeld ? 1 : 0;
        },
        -2);
}

bool tServerStoreCheckoutStatus(unsigned long long nHandle, unsigned nID, tcCheckout& status, bool bQuiet)
{
    if (!g_bServedHasStore)
        return false;
    auto pOut = std::make_shared<tcCheckout>();
    const int n = RunOnGui(
        [nHandle, nID, pOut, bQuiet]() -> int {
            tcDocument* pDoc = nullptr;
            tcIO* pIO = nullptr;
            if (!ServedDocAndIO(pDoc, pIO) || pDoc->GetHandle() != nHandle || !IsStore(pIO))
                return 0;
            tcServedEditLock edit(pDoc);
            tcNode* pNode = pDoc->GetDictionary() ? pDoc->GetDictionary()->FindDescendantByID(nID) : nullptr;
            if (!pNode)
                return 0;
            pIO->GetCheckoutStatus(pNode, *pOut, bQuiet);
            return pOut->m_nStatus != CHECKOUT_UNKNOWN ? 1 : 0;
        },
        0);
    if (n != 1)
        return false;
    status = *pOut;
    return true;
}

bool tServerStoredEntryMoved(tcDocument* pDoc, unsigned nID, unsigned long long nSince)
{
    return tServerEntryVersion(pDoc, nID) > nSince;
}

void tServerStartStorePoll()
{
    g_bStoreCallsRefused = false;
    // The store keeps the rows of entries the clients hold over every save.
    tSetCheckoutStillHeld(&tServerClientHoldsCheckout);
    NoteServedSource();
    if (!g_pStorePoll)
        g_pStorePoll = std::make_unique<tcStorePoll>();
    g_pStorePoll->Start(kStorePollMs);
}

void tServerStopStorePoll()
{
    g_bStoreCallsRefused = true;
    tSetCheckoutStillHeld(nullptr);
    g_pStorePoll.reset();
    g_bServedHasStore = false;
    g_sServedSource.clear();
    g_nServedSourceHandle = 0;
}

// ---- the save after a server edit ----

namespace
{
std::atomic<bool> g_bSaveQueued{false};
// A deletion is among the edits the queued save writes.
std::atomic<bool> g_bDeletionSaveQueued{false};

struct tsPendingHolds
{
    std::mutex mutex;
    // Document handle and entry ID, in the order the clients asked.
    std::vector<std::pair<unsigned long long, unsigned>> aHolds;
};

tsPendingHolds& PendingHolds()
{
    static tsPendingHolds* p = new tsPendingHolds;
    return *p;
}

// GUI thread. A store that keeps check-outs writes only entries this program
// holds; a client's entry is held as the program's own edit would be. A
// refusal leaves the entry to the save, which does not write over another
// holder's check-out and says so.
void TakePendingCheckouts()
{
    std::vector<std::pair<unsigned long long, unsigned>> aHolds;
    {
        std::lock_guard<std::mutex> guard(PendingHolds().mutex);
        aHolds.swap(PendingHolds().aHolds);
    }
    if (aHolds.empty())
        return;
    tcDocument* pDoc = tApp() ? tApp()->GetCurrentDoc() : nullptr;
    tcIO* pIO = tApp() ? tApp()->GetCurrentIO() : nullptr;
    if (!pDoc || !pIO || pIO->GetDoc() != pDoc)
        return;
    // A file keeps no check-outs: the server's own table is all there is.
    if (!g_pIORegistry || !(g_pIORegistry->GetIOFlags(pIO->GetDatasourceType()) & IOFLAG_NETWORK))
        return;
    tcServedEditLock edit(pDoc);
    for (const auto& hold : aHolds)
    {
        // The document closed meanwhile: its check-outs went with it.
        if (hold.first != pDoc->GetHandle())
            continue;
        tcNode* pNode = pDoc->GetDictionary() ? pDoc->GetDictionary()->FindDescendantByID(hold.second) : nullptr;
        tcEntry* pEntry = dynamic_cast<tcEntry*>(pNode);
        if (!pEntry)
            continue;
        teChangedStatus eStatus = CHANGEDSTATUS_NONE;
        if (tRequestModifyInDocument(pDoc, pIO, pEntry, &eStatus, true, nullptr, nullptr))
            continue;
        tServerLog(L"ERROR: entry %d could not be checked out for a client in the document's store; the save does "
                   L"not write it over another's check-out",
                   static_cast<int>(hold.second));
        vkLog(L"Server: entry %d could not be checked out for a client; it is not saved over another's check-out",
              static_cast<int>(hold.second));
    }
}
} // namespace

void tServerQueueHoldCheckout(tcDocument* pDoc, unsigned nID)
{
    if (!pDoc || !nID)
        return;
    {
        std::lock_guard<std::mutex> guard(PendingHolds().mutex);
        PendingHolds().aHolds.emplace_back(pDoc->GetHandle(), nID);
    }
    tQueueMainThreadCall([] { TakePendingCheckouts(); });
}

void tServerQueueSave(bool bDeletion)
{
    if (bDeletion)
        g_bDeletionSaveQueued = true;
    // Several edits before the GUI's next idle pass share one save.
    if (g_bSaveQueued.exchange(true))
        return;
    tQueueMainThreadCall([] {
        g_bSaveQueued = false;
        const bool bDeletion = g_bDeletionSaveQueued.exchange(false);
        // A save queued before a client's check-out still writes the entry
        // under its check-out.
        TakePendingCheckouts();
        if (tiFrameFace* pFrame = tFrameFace())
        {
            // As for a client's save: no request changes the document while
            // the save reads it and marks what it wrote.
            tcServedEditLock edit(tApp() ? tApp()->GetCurrentDoc() : nullptr);
            if (!pFrame->Save() && bDeletion)
                tServerLog(L"[SaveDeleted] ERROR: Failed to save document");
        }
        else
            vkLog(L"Server edit: no main frame, the document is not saved");
    });
}

int tServerSaveForClient(const std::set<unsigned>& aIDs, std::vector<std::pair<unsigned, std::wstring>>& aRefused,
                         std::vector<std::wstring>& aMessages, const std::function<void()>& fSettle)
{
    struct tsOut
    {
        std::vector<std::pair<unsigned, std::wstring>> aRefused;
        std::vector<std::wstring> aMessages;
    };
    auto pOut = std::make_shared<tsOut>();
    const int n = RunOnGui(
        [aIDs, pOut, fSettle]() -> int {
            TakePendingCheckouts();
            tiFrameFace* pFrame = tFrameFace();
            if (!pFrame)
            {
                vkLog(L"Server edit: no main frame, the document is not saved");
                return 0;
            }
            tcRemoteSaveScope scope(aIDs);
            // The database save reads and marks the document's entries
            // without the document's lock: request threads must not change
            // them meanwhile, or an edit taken during the save is marked
            // saved and never written.
            tcServedEditLock edit(tApp() ? tApp()->GetCurrentDoc() : nullptr);
            bool bSaved = pFrame->Save();
            // The client's refused entries show the stored version now; the
            // rest of the document is stored without them.
            if (!bSaved && !scope.m_aRefused.empty())
            {
                scope.m_aMessages.clear();
                bSaved = pFrame->Save();
            }
            pOut->aRefused = scope.m_aRefused;
            pOut->aMessages = scope.m_aMessages;
            if (fSettle)
                fSettle();
            return bSaved ? 1 : 0;
        },
        -2);
    aRefused = pOut->aRefused;
    aMessages = pOut->aMessages;
    // A caller that settles takes its entries out itself: a queued save
    // would store what the client was told is not stored.
    if (n == -2 && !fSettle)
        tServerQueueSave();
    return n;
}

// ---- tcDADoravi ----

bool tcDADoravi::handleRequest(const std::string& sPath, tcServerResponse* pResponse)
{
    if (!pResponse)
        tAssert("DADoravi", __LINE__, "pResponse!=nullptr");
    // The request's line, written when the listener reports its reply,
    // replaces a trace per handler step.
    tcServerLogRequest::Begin();
    TryHandleRequest(sPath, pResponse);
    if (tRequestHandedOver())
        tcServerLogRequest::Drop();
    return true;
}

bool tcDADoravi::AnswersAtOnce(const std::string& sTarget) const
{
    // Read-only, from the kept copy under a read lock that the search only
    // tries for there; it hands the request over to a request thread
    // where it would wait or make the copy.
    static const std::string kSearch = "/jsonrpc/Search/";
    if (sTarget.compare(0, kSearch.size(), kSearch) != 0)
        return false;
    tcVantorServer* p = g_pDocVantor.load();
    return p && p->KeepsSearchCopy();
}

void tcDADoravi::OnRequestServed(const tsServedRequest& request)
{
    g_nRequestsServed.fetch_add(1, std::memory_order_relaxed);
    tcServerLogRequest::End(request.m_sMethod, request.m_sTarget, request.m_nStatus, request.m_nBytes,
                            request.m_nMicroseconds);
}

tcServerController& tGetServerController()
{
    static tcServerController* p = new tcServerController;
    return *p;
}

// ---- settings and life cycle ----

void tParseCommandLineServerSetting(const std::wstring& sText)
{
    std::wstring s = sText;
    tStrTrim(s);
    const size_t nEq = s.find(L'=');
    if (nEq == std::wstring::npos)
        return;
    std::wstring sKey = s.substr(0, nEq);
    std::wstring sValue = s.substr(nEq + 1);
    tStrTrim(sKey);
    tStrTrim(sValue);
    sKey = ToLower(sKey);
    tcOptions* pOptions = Options();
    // A Boolean from text reads true for every text the helper accepts
    // ("yes", "T", ...), not only for those the option set's reader knows.
    const std::wstring sBool = tStrIsTrueHelper(sValue.c_str()) ? L"ON" : L"OFF";
    if (sKey == L"port")
        pOptions->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"Port",
                              wxString::Format(L"%d", tStringToInt(sValue.c_str())));
    else if (sKey == L"serverlogbasefilename")
        pOptions->SetProperty(tTYPE_STRING, L"/Server/Log", L"ServerLogBaseFilename", sValue);
    else if (sKey == L"guestallowentrylist")
        pOptions->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowEntryList", sBool);
    else if (sKey == L"guestallowsearchbyid")
        pOptions->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowSearchByID", sBool);
}

namespace
{
void DeclareServerOptions()
{
    tcOptions* p = Options();
    p->AddProperty(tTYPE_INTEGER, L"/Server/Network", L"Port", L"80");
    p->AddProperty(tTYPE_STRING, L"/Server/Log", L"ServerLogBaseFilename", L"ServerLog");
    p->AddProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowEntryList", L"OFF");
    p->AddProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowSearchByID", L"OFF");
    p->AddProperty(tTYPE_BOOL, L"/Server/Log", L"VisibleLogging", L"OFF");
    p->AddProperty(tTYPE_STRING, L"/Server/Network", L"BindAddress", L"127.0.0.1",
                   L"Local address the server listens on (127.0.0.1: this computer only)");
    p->AddProperty(tTYPE_INTEGER, L"/Server/Network", L"MaxRequestThreads", L"64",
                   L"Requests handled at once (1 to 64)");
    p->AddProperty(tTYPE_INTEGER, L"/Server/Network", L"MaxRequestBytes", L"8388608",
                   L"Largest request line accepted (the document protocol sends entries in it), in bytes");
    p->AddProperty(tTYPE_INTEGER, L"/Server/Network", L"MaxHeaderBytes", L"65536",
                   L"Largest header fields of a request accepted, together, in bytes");
    p->AddProperty(tTYPE_INTEGER, L"/Server/Network", L"MaxBodyBytes", L"67108864",
                   L"Largest request body accepted, in bytes (a client's save carries its entries in it)");
    p->AddProperty(tTYPE_INTEGER, L"/Server/Network", L"RequestTimeoutMs", L"30000",
                   L"Time a client has to send a request once it began, in milliseconds");
    p->AddProperty(tTYPE_INTEGER, L"/Server/Network", L"IdleTimeoutMs", L"15000",
                   L"An open connection that sends no request this long is closed, in milliseconds");
    p->AddProperty(tTYPE_INTEGER, L"/Server/Network", L"HeaderTimeoutMs", L"10000",
                   L"Time a new connection has to send a whole request header, in milliseconds");
    p->AddProperty(tTYPE_INTEGER, L"/Server/Network", L"MaxConnections", L"512",
                   L"Connections open at once; one more is refused (503)");
    // Above the clients one program or proxy runs at once (a load of 256),
    // below the whole: one address cannot take every slot.
    p->AddProperty(tTYPE_INTEGER, L"/Server/Network", L"MaxConnectionsPerPeer", L"320",
                   L"Connections one address may hold open at once; one more is refused (503)");
    p->AddProperty(tTYPE_STRING, L"/Server/Network", L"HostNames", L"",
                   L"Names, separated by commas, that requests may give as their host besides this computer's "
                   L"addresses and name (for example the name of a proxy in front of the server)");
    p->AddProperty(tTYPE_INTEGER, L"/Server/Log", L"MaxLogBytes", L"10485760",
                   L"Size at which the server log is set aside (three old files kept), in bytes; 0: never");
    p->AddProperty(tTYPE_INTEGER, L"/Server/Sessions", L"SessionTimeoutSeconds", L"3600",
                   L"A log-on session unused this long expires (0: never)");
    p->AddProperty(tTYPE_INTEGER, L"/Server/Sessions", L"MaxUpdateQueue", L"10000",
                   L"Updates kept for a client that does not poll; beyond it the client reloads");
    p->AddProperty(tTYPE_INTEGER, L"/Server/Sessions", L"MaxUpdateQueueBytes", L"16777216",
                   L"Bytes of updates kept for a client that does not poll; beyond it the client reloads");
    p->AddProperty(tTYPE_INTEGER, L"/Server/Sessions", L"MaxQueuedUpdates", L"200000",
                   L"Updates kept for all clients together; beyond it the client heard from longest ago reloads");
    p->AddProperty(tTYPE_INTEGER, L"/Server/Sessions", L"MaxSessionsPerUser", L"512",
                   L"Log-on sessions one user may hold; a further log-on is refused until one ends or expires");
    p->AddProperty(tTYPE_INTEGER, L"/Server/Sessions", L"MaxSessionsPerUserAddress", L"384",
                   L"Log-on sessions one user may hold from one address; a further log-on from there is refused");
    p->AddProperty(tTYPE_INTEGER, L"/Server/Sessions", L"LogonFailureDelayMs", L"300",
                   L"After a failed log-on, further log-ons of that user name or from that computer wait this "
                   L"long, doubled with each further failure, in milliseconds (0: no wait)");
    p->AddProperty(tTYPE_INTEGER, L"/Server/Sessions", L"LogonFailureMaxDelayMs", L"30000",
                   L"The longest wait after failed log-ons, in milliseconds");
    p->AddProperty(tTYPE_INTEGER, L"/Server/Memory", L"KeptEntryReplyBytes", L"268435456",
                   L"Bytes of rendered entries and their replies kept for \"searchbyid\"; beyond it the entries "
                   L"asked for least recently are rendered again when asked");
    p->AddProperty(tTYPE_INTEGER, L"/Server/Memory", L"MallocArenas", L"4",
                   L"Memory pools the server's request threads share (0: the C library's own choice, eight per "
                   L"core, which keeps far more memory after a busy hour)");
}

// The C library gives each new thread that meets a busy pool a pool of its
// own and never gives the pools back: 64 request threads end up holding
// several times the memory they use.
void LimitMallocArenas()
{
    const unsigned n = Options()->GetInt(L"/Server/Memory", L"MallocArenas", 4);
    if (n)
        mallopt(M_ARENA_MAX, static_cast<int>(std::min(n, 1024u)));
}
}

tsHTTPServerLimits tServerLimitsFromOptions()
{
    tcOptions* p = Options();
    tsHTTPServerLimits limits;
    const std::wstring sBind = p->GetStringS(L"/Server/Network", L"BindAddress", L"127.0.0.1");
    limits.m_sBindAddress = sBind.empty() ? std::string("127.0.0.1") : std::string(sBind.begin(), sBind.end());
    limits.m_nMaxRequestThreads = std::clamp(p->GetInt(L"/Server/Network", L"MaxRequestThreads", 64), 1u, 64u);
    limits.m_nMaxRequestLineBytes = std::max(4096u, p->GetInt(L"/Server/Network", L"MaxRequestBytes", 8u << 20));
    limits.m_nMaxHeaderBytes = std::max(1024u, p->GetInt(L"/Server/Network", L"MaxHeaderBytes", 65536));
    // As large as the largest entry a database takes, in hex text.
    limits.m_nMaxBodyBytes = p->GetInt(L"/Server/Network", L"MaxBodyBytes", 64u << 20);
    limits.m_nReceiveTimeoutMs = std::max(100u, p->GetInt(L"/Server/Network", L"RequestTimeoutMs", 30000));
    limits.m_nIdleTimeoutMs = std::max(100u, p->GetInt(L"/Server/Network", L"IdleTimeoutMs", 15000));
    limits.m_nHeaderTimeoutMs = std::max(100u, p->GetInt(L"/Server/Network", L"HeaderTimeoutMs", 10000));
    limits.m_nMaxConnections = std::max(1u, p->GetInt(L"/Server/Network", L"MaxConnections", 512));
    limits.m_nMaxConnectionsPerPeer = std::max(1u, p->GetInt(L"/Server/Network", L"MaxConnectionsPerPeer", 320));
    limits.m_bCheckHost = true;
    const std::wstring sNames = p->GetStringS(L"/Server/Network", L"HostNames", L"");
    std::string sName;
    for (wchar_t c : sNames + L",")
        if (c == L',' || c == L' ' || c == L';')
        {
            if (!sName.empty())
                limits.m_asHostNames.push_back(sName);
            sName.clear();
        }
        else if (c < 0x80)
            sName += static_cast<char>(c);
    return limits;
}

namespace
{
// The status bar and the previews show what now holds, not what held before.
void tTellServerStateChanged()
{
    if (tServiceHooks().fServerStateChanged && wxIsMainThread())
        tServiceHooks().fServerStateChanged();
}
} // namespace

namespace
{
// The first port an ordinary user may listen on (Linux: 1024 unless the
// system says otherwise).
unsigned tFirstUnprivilegedPort()
{
    std::ifstream in("/proc/sys/net/ipv4/ip_unprivileged_port_start");
    unsigned n = 1024;
    if (!(in >> n) || n > 65535)
        n = 1024;
    return n;
}

// The administrator, or a program given the right to bind low ports.
bool tHasLowPortRight()
{
    if (::geteuid() == 0)
        return true;
    std::ifstream in("/proc/self/status");
    for (std::string sLine; std::getline(in, sLine);)
        if (sLine.compare(0, 7, "CapEff:") == 0)
        {
            unsigned long long nCaps = 0;
            std::istringstream(sLine.substr(7)) >> std::hex >> nCaps;
            return (nCaps >> 10) & 1u; // CAP_NET_BIND_SERVICE
        }
    return false;
}

// Whether nothing listens on the port at the address (every address when empty).
bool tPortIsFree(unsigned nPort, const std::string& sBind)
{
    sockaddr_in6 a6{};
    sockaddr_in a4{};
    const bool bV6 = ::inet_pton(AF_INET6, sBind.c_str(), &a6.sin6_addr) == 1;
    if (!bV6 && (sBind.empty() || sBind == "localhost" || ::inet_pton(AF_INET, sBind.c_str(), &a4.sin_addr) != 1))
        a4.sin_addr.s_addr = sBind == "localhost" ? htonl(INADDR_LOOPBACK) : htonl(INADDR_ANY);
    const int fd = ::socket(bV6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int nOn = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof nOn);
    int nResult;
    if (bV6)
    {
        a6.sin6_family = AF_INET6;
        a6.sin6_port = htons(static_cast<uint16_t>(nPort));
        nResult = ::bind(fd, reinterpret_cast<sockaddr*>(&a6), sizeof a6);
    }
    else
    {
        a4.sin_family = AF_INET;
        a4.sin_port = htons(static_cast<uint16_t>(nPort));
        nResult = ::bind(fd, reinterpret_cast<sockaddr*>(&a4), sizeof a4);
    }
    ::close(fd);
    return nResult == 0;
}
} // namespace

bool tMayListenOnPort(unsigned nPort) { return nPort == 0 || nPort >= tFirstUnprivilegedPort() || tHasLowPortRight(); }

unsigned tNextFreeServerPort(unsigned nPort, const std::string& sBind)
{
    for (unsigned n = std::max(nPort + 1, tFirstUnprivilegedPort()); n <= 65535; ++n)
        if (tPortIsFree(n, sBind))
            return n;
    return 0;
}

std::wstring tLowPortText(unsigned nPort)
{
    return L"Port " + std::to_wstring(nPort) + L" is below " + std::to_wstring(tFirstUnprivilegedPort()) +
           L": on Linux only the administrator, or a program given the right to, may listen on such a port, so "
           L"the server cannot start on it.";
}

void tStartVantorServer(bool bDialog)
{
    tcDebugInfo trace("tStartVantorServer");
    vkLog(L"tStartVantorServer");
    if (g_pDocServer)
    {
        // Asked again while serving: the user hears that it runs, and where.
        const unsigned nPort = tServerPort();
        const std::string sBind = tServerLimitsFromOptions().m_sBindAddress;
        // Listening on every interface: the computer's name reaches it.
        const std::wstring sHost = sBind.empty() || sBind == "0.0.0.0" || sBind == "::"
                                       ? wxGetHostName().ToStdWstring()
                                       : std::wstring(sBind.begin(), sBind.end());
        const std::wstring sText =
            nPort ? L"The server is running already, on port " + std::to_wstring(nPort) + L" (http://" + sHost +
                        L":" + std::to_wstring(nPort) + L"/). Tools > Stop daDoravi stops it."
                  : std::wstring(L"The server is running already. Tools > Stop daDoravi stops it.");
        vkLog(L"%ls", sText.c_str());
        tPromptMessageBox(sText, L"Server", wxOK | wxICON_INFORMATION, wxOK);
        return;
    }
    DeclareServerOptions();
    // Without a user the dialog would wait for ever; the options stand.
    if (bDialog && !tAppNoUserInteraction() && wxIsMainThread())
    {
        // The dialog offers a port the server can open: the default one is
        // below 1024, and the bind would only fail.
        const unsigned nPort = Options()->GetInt(L"/Server/Network", L"Port", 80);
        if (!tMayListenOnPort(nPort))
        {
            const unsigned nFree = tNextFreeServerPort(nPort, tServerLimitsFromOptions().m_sBindAddress);
            std::wstring sText = tLowPortText(nPort);
            if (nFree)
            {
                sText += L" The next free port above it, " + std::to_wstring(nFree) +
                         L", is offered in the settings that follow.";
                Options()->SetInt(L"/Server/Network", L"Port", nFree);
            }
            vkLog(L"%ls", sText.c_str());
            tPromptMessageBox(sText, L"Server", wxOK | wxICON_INFORMATION, wxOK);
        }
        CDlgProperties dlg(nullptr, Options(), L"Server settings", L"/Server", L"", L"");
        dlg.ShowModal();
    }
    tServerLogSetVisible(Options()->GetBool(L"/Server/Log", L"VisibleLogging", false));
    tServerLogSetMaxBytes(Options()->GetInt(L"/Server/Log", L"MaxLogBytes", 10u << 20));
    tServerLogStart();
    g_pDocServer = new tcDADoravi;
    WatchDialogs();
    WatchEntryMarks();
    NoteChangesOf(tApp() ? tApp()->GetCurrentDoc() : nullptr);
    tServiceHooks().fLockServedDocumentForGuiEdit = &tServerLockForGuiEdit;
    tServiceHooks().fReadServedDocumentOnGui = &ReadServedOnGui;
    g_pDocServer->AddRequestHandler("^/favicon.ico$", new tcServerRequestHandlerFavIcon);
    vkLog(L"Create tcVantorServer");
    tcVantorServer* pVantor = new tcVantorServer;
    tGetServerController().m_apServers.emplace_back(pVantor);
    g_pDocVantor = pVantor;
    pVantor->InitSettings();
    LimitMallocArenas();
    g_pSessionSweeper = std::make_unique<tcSessionSweeper>(
        pVantor, pVantor->m_nSessionTimeoutSeconds ? std::clamp(pVantor->m_nSessionTimeoutSeconds / 4, 1u, 60u) : 0u);
    vkLog(L"Construct methodmap");
    // Kept for the process, in a list that stays reachable: a request that
    // finishes late may still use it.
    static std::vector<std::unique_ptr<tcServerMethodMap>>* s_apMaps =
        new std::vector<std::unique_ptr<tcServerMethodMap>>;
    s_apMaps->push_back(std::make_unique<tcServerMethodMap>(pVantor, false));
    tcServerMethodMap* pMap = s_apMaps->back().get();
    g_pDocServer->AddRequestHandler("^/jsonrpc/", new tcServerRequestHandlerJSONRPCMethodMap(pMap));
    g_pDocServer->AddRequestHandler("^/jsonrpc$", new tcServerRequestHandlerJSONRPCMethodMap(pMap));
    g_pDocServer->AddRequestHandler("^/api/", new tcServerRequestHandlerMethodMap(pMap));
    g_pDocServer->AddRequestHandler("^/api$", new tcServerRequestHandlerMethodMap(pMap));
    g_pDocServer->AddRequestHandler("^/\\?j=", new tcServerRequestHandlerJSONSearch);
    g_pDocServer->AddRequestHandler("^/search/", new tcServerRequestHandlerJSONSearch);
    g_pDocServer->AddRequestHandler("", new tcServerRequestHandlerSearch);
    if (!g_pDocListener)
    {
        const unsigned nPort = Options()->GetInt(L"/Server/Network", L"Port", 80);
        g_pDocListener = new tcPocoHTTPServer(g_pDocServer, nPort);
        tsHTTPServerLimits limits = tServerLimitsFromOptions();
        // A request that carries no live session, whatever its address,
        // stays within a stranger's small share; the whole request limit
        // is for those that do. A document served without log-on gives
        // its requests without one a bounded budget of their own.
        limits.m_fLiveSession = [pVantor](const std::string& sSession) { return pVantor->SessionLive(sSession); };
        limits.m_fLiveSessionInLine = [pVantor](const std::string& sLine) { return pVantor->SessionLiveInLine(sLine); };
        limits.m_fOpenWithoutSession = [pVantor] { return pVantor->OpenWithoutSession(); };
        g_pDocListener->SetLimits(limits);
        if (g_pDocListener->StartServer())
        {
            if (g_pServerManager)
                g_pServerManager->AddServer(g_pDocServer);
            tServerLog(L"Started server");
            if (limits.m_sBindAddress != "127.0.0.1" && limits.m_sBindAddress != "::1" &&
                limits.m_sBindAddress != "localhost")
                vkLog(L"Server listens beyond this computer: log-on names and passwords travel unencrypted");
        }
        else
        {
            if (!tMayListenOnPort(nPort))
                vkLogVisibleWarning(L"Failed to start server: %ls Change the setting /Server/Network Port to %d "
                                    L"or above.",
                                    tLowPortText(nPort).c_str(), static_cast<int>(tNextFreeServerPort(nPort, limits.m_sBindAddress)));
            else
                vkLogVisibleWarning(L"Failed to start server (port %d in use or not allowed; change the setting "
                                    L"/Server/Network Port)",
                                    static_cast<int>(nPort));
            vkLog(L"Failed to start server");
            tServerStop();
        }
    }
    LoadServedWhole();
    if (g_pDocServer)
        tServerStartStorePoll();
    tTellServerStateChanged();
}

void tStopVantorServer()
{
    tcDebugInfo trace("tStopVantorServer");
    // Running requests may wait for the document lock or the GUI thread;
    // they must finish.
    tServerReleaseGuiEdit();
    tServerStopStorePoll();
    if (g_pDocServer && g_pDocListener && g_pDocListener->IsRunning())
    {
        // Clients that poll hear of the stop before the listener goes: a
        // poll comes about twice a second, so a moment is enough.
        for (auto& p : tGetServerController().m_apServers)
            p->EndSessions(0, L"ServerStopped");
        const auto tUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
        auto tToTell = [] {
            size_t n = 0;
            for (auto& p : tGetServerController().m_apServers)
                n += p->SessionsStillToTell();
            return n;
        };
        while (tToTell() && std::chrono::steady_clock::now() < tUntil)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    NoteChangesOf(nullptr);
    if (g_pServerManager)
    {
        g_pServerManager->StopAll();
        g_pServerManager->RemoveServer(g_pDocServer);
    }
    if (g_pDocListener)
    {
        // Running requests finish before StopServer returns.
        g_pDocListener->StopServer();
        delete g_pDocListener;
        g_pDocListener = nullptr;
    }
    g_pSessionSweeper.reset();
    // The thread that makes the search copy ahead ends with the server.
    if (tcVantorServer* p = g_pDocVantor.exchange(nullptr))
        p->EndSearchCopyAhead();
    if (g_pDocServer)
    {
        g_pDocServer->DeleteAllRequestHandlers();
        delete g_pDocServer;
        g_pDocServer = nullptr;
        tServerLog(L"Stopped server");
        tServerLogStop();
        tTellServerStateChanged();
    }
}

bool tServerRunning() { return g_pDocServer != nullptr; }

unsigned tServerPort() { return g_pDocListener && g_pDocListener->IsRunning() ? g_pDocListener->GetPort() : 0; }

void tServerStart()
{
    tcDebugInfo trace("tServerStart");
    tStartVantorServer(true);
}

void tServerStop()
{
    tcDebugInfo trace("tServerStop");
    tStopVantorServer();
}

void tServerManagerInit()
{
    if (!g_pServerManager)
        g_pServerManager = new tcServerManager;
}

void tServerManagerDone()
{
    delete g_pServerManager;
    g_pServerManager = nullptr;
}

tcServerManager* tGetServerManager() { return g_pServerManager; }

void tDADoravisInit()
{
    tcDebugInfo trace("tDADoravisInit");
    vkLog(L"tDADoravisInit");
}

void tDADoravisDone()
{
    tcDebugInfo trace("tDADoravisDone");
    // The windows that would show the stop are gone by now.
    tServiceHooks().fServerStateChanged = nullptr;
    tStopVantorServer();
    tServerStop_wqCorpusInterface();
}

std::wstring GetDADoraviStatus()
{
    if (!g_pServerManager || g_pServerManager->m_apServers.empty())
        return std::wstring();
    std::wstring s = L"Server Running";
    if (g_pDocListener)
    {
        s += L" (Port " + std::to_wstring(g_pDocListener->GetPort()) + L")";
        // Clients would be refused, so the bar must not read as if they were served.
        tcDocument* pDoc = tApp() ? tApp()->GetCurrentDoc() : nullptr;
        if (!pDoc || pDoc == g_pDetachedDoc)
            s += L", no document open";
    }
    return s;
}

void tGetServerStatusInfo(std::map<std::wstring, std::wstring>& statusMap)
{
    int i = 0;
    for (auto& p : tGetServerController().m_apServers)
        p->GetServerStatusInfo(L"Server[" + std::to_wstring(++i) + L"]/", statusMap);
    // The servers stay listed after a stop; this line says whether one serves.
    if (!statusMap.empty())
        statusMap[L"DocumentServer"] =
            tServerPort() ? L"running (port " + std::to_wstring(tServerPort()) + L")" : std::wstring(L"stopped");
}

std::map<std::wstring, std::wstring> tGetServerStatusInfoMap()
{
    std::map<std::wstring, std::wstring> map;
    tGetServerStatusInfo(map);
    return map;
}
