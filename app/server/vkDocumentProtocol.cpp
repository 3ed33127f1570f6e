// The document protocol of the server ("io." methods): construction data,
// entries on demand, check-outs, node IDs, saves and the per-session update
// queues through which other sessions learn of them.
#include "server/vkDocumentServer.h"
#include "server/vkServedDocument.h"
#include "server/vkServerLog.h"
#include "server/vkServerTransport.h"

#include "dbcache/vkNodeBinaryStream.h"
#include "dbcache/vkSortOrderStream.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkThreads.h"
#include "model/vkIDAssigner.h"
#include "io/vkIO.h"
#include "io/vkKelvoniBlocks.h"
#include "io/vkKelvoniDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkUser.h"
#include "scripting/vkScripts.h"
#include "services/vkToolPlugins.h"
#include "users/vkPrivileges.h"

#include <wx/mstream.h>

#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

namespace
{
// Answers a client's document requests in two layers: the wrappers of tcServerMethodMap turn
// request parameters into calls on tcVantorServer and put the results into the reply tree. An
// operation that touches the document takes a tcServedDocument first, then the document's read or
// write lock, checks the session under that lock, and takes the check-out mutex last; keeping this
// order stops two requests from waiting for each other. Nodes travel as hex text of their node
// stream. QueueUpdate queues an edit for the other sessions, which collect it with PollForUpdates,
// while tServerQueueSave has the document written later.
const unsigned PROTOCOL_ENTRY_TYPE = 4;
// At most this many IDs per "io.AssignIDs".
const int MAX_ASSIGN_IDS = 100000;

// ---- the check-out table ----

// One table per document handle, so that a document opened later never
// inherits the rows of one that was closed.
std::mutex& CheckoutMutex()
{
    // Allocated once and never destroyed, so a thread that still runs while the process tears down
    // its statics finds a valid mutex. The table below is kept the same way.
    static std::mutex* p = new std::mutex;
    return *p;
}
// Document handle to entry ID to the ID of the user who holds the entry. No row means nobody holds
// it. Rows name a user, not a session, so two sessions of one user share their check-outs. Call
// this only with CheckoutMutex held: even a lookup with [] may insert a table.
std::map<unsigned long long, std::map<unsigned, unsigned>>& CheckoutTables()
{
    static auto* p = new std::map<unsigned long long, std::map<unsigned, unsigned>>;
    return *p;
}

// Copies the stream's bytes out before converting them. An empty stream skips the copy, as there
// is nothing to fetch.
std::wstring ProtocolToHex(wxMemoryOutputStream& out)
{
    const size_t n = out.GetLength();
    std::vector<unsigned char> a(n);
    if (n)
        out.CopyTo(a.data(), n);
    return tBinToHexHelper(a.data(), static_cast<int>(n));
}

// Text the helper cannot convert and text that holds no bytes both come back as an empty vector.
// SaveEntry takes empty data as nothing to save, so such an entry leaves the document alone.
std::vector<unsigned char> ProtocolFromHex(const std::wstring& sHex)
{
    int n = 0;
    std::unique_ptr<unsigned char[]> p(tHexToBinHelper(sHex, n));
    return p && n > 0 ? std::vector<unsigned char>(p.get(), p.get() + n) : std::vector<unsigned char>();
}

// The entry's node stream with its subtree as hex text; false when it
// cannot be written.
bool EntryHex(tcDocument* pDoc, tcNode* pEntry, std::wstring& sHex)
{
    // The last argument true writes the whole subtree. The construction data passes false for the
    // root and the sections, and so leaves the entries to be fetched through here.
    wxMemoryOutputStream out;
    if (!TestCached_WriteNodeToStream(pDoc, &out, pEntry, true))
        return false;
    sHex = ProtocolToHex(out);
    return true;
}

// The entry search: the direct children of the sections, in order.
tcNode* FindSectionEntry(tcDocument* pDoc, unsigned nID)
{
    // Goes no deeper than one level below a section and returns the first match in document order.
    // The index in LoadEntries has to agree with this when an ID occurs twice.
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
        if (tcNode* pSection = pDoc->GetSection(i))
            for (tcNode* pChild : pSection->GetChildren())
                if (pChild && pChild->GetID() == nID)
                    return pChild;
    return nullptr;
}

// False for null as well, so the result of a failed search can be passed straight in.
bool IsEntry(tcNode* pNode) { return pNode && pNode->IsKindOfClass(NODE_ENTRY); }

// Builds the JSON by hand without escaping, which holds because the values are hex text, numbers
// and fixed words. With bNew false, hex 0A, ID 12 and section 3 the packet is
// {"":{"New":"false","NodeData":"0A","NodeID":"12","NodeSection":"3"}} and a line end.
std::wstring SavedEntryPacket(bool bNew, const std::wstring& sHex, unsigned nID, int nSection)
{
    // Member order and form as the reply writer gives them, line end included.
    return L"{\"\":{\"New\":\"" + std::wstring(bNew ? L"true" : L"false") + L"\",\"NodeData\":\"" + sHex +
           L"\",\"NodeID\":\"" + std::to_wstring(nID) + L"\",\"NodeSection\":\"" + std::to_wstring(nSection) +
           L"\"}}\n";
}

// Makes the session's user the acting user for one edit.
class tcActingUser
{
public:
    tcActingUser(tcDocument* pDoc, tcUser* pUser) : m_pDoc(pDoc) { m_pDoc->SetActingUser(pUser); }
    // Leaves no acting user behind instead of putting a former one back, so two of these scopes on
    // one document must not be nested.
    ~tcActingUser() { m_pDoc->SetActingUser(nullptr); }

private:
    tcDocument* m_pDoc;
};

// Pairs the suppress and allow calls, so that each early return of SaveEntry allows the events
// again.
class tcDocLoadEventsScope
{
public:
    tcDocLoadEventsScope() { tDocLoadEventsSuppress(); }
    ~tcDocLoadEventsScope() { tDocLoadEventsAllow(); }
};
}

// Returns a copy, so the caller can walk the rows without holding the mutex; it may be out of date
// as soon as it is returned. An unknown handle gives an empty map and, thanks to find, adds no
// table.
std::map<unsigned, unsigned> tServerCheckoutsOf(unsigned long long nDocumentHandle)
{
    std::lock_guard<std::mutex> lock(CheckoutMutex());
    auto it = CheckoutTables().find(nDocumentHandle);
    return it == CheckoutTables().end() ? std::map<unsigned, unsigned>() : it->second;
}

// Called when a document is detached. A handle without a table is fine, since erase then does
// nothing.
void tServerForgetCheckouts(unsigned long long nDocumentHandle)
{
    std::lock_guard<std::mutex> lock(CheckoutMutex());
    CheckoutTables().erase(nDocumentHandle);
}

// ---- tcVantorServer: the protocol's operations ----

bool tcVantorServer::GetDocumentConstructionData(const std::wstring& sSessionID,
                                                 std::map<std::wstring, std::wstring>& out,
                                                 std::vector<std::wstring>& aOrder)
{
    tcDebugInfo trace("GetDocumentConstructionData");
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    if (!pDoc)
        return false;
    // The write lock: the users' stored passwords are blanked while the
    // "Users" block is written, and no reader may see them so.
    tcReadersWriterWriteLock lock(pDoc->GetReadersWriter());
    if (!CheckAuthSessionValid(sSessionID, pDoc))
        return false;
    vkLog(L"GetDocumentConstructionData");
    // The map sorts by name, which would put Section10Data before Section2Data, so the order of
    // writing is kept apart in aOrder. The wrapper builds its reply by walking aOrder.
    auto put = [&](const std::wstring& sName, const std::wstring& sValue) {
        out[sName] = sValue;
        aOrder.push_back(sName);
    };
    {
        wxMemoryOutputStream dtd;
        Save_DTDAndStylesHeader(pDoc, &dtd);
        Save_DTDAndStyles(&dtd, pDoc);
        put(L"DTD", ProtocolToHex(dtd));
    }
    {
        wxMemoryOutputStream sorts;
        WriteSortOrdersToStream(pDoc, &sorts);
        put(L"SortMethods", ProtocolToHex(sorts));
        vkLog(L"Server:Pack:SortMethods");
    }
    vkLog(L"Server:Pack:RootNode");
    tcDictionary* pRoot = pDoc->GetDictionary();
    // A document without a dictionary still gets its root members, with ID 0 and the text of an
    // empty stream, so the set of names in the reply does not depend on it.
    put(L"RootNodeID", std::to_wstring(pRoot ? pRoot->GetID() : 0));
    {
        wxMemoryOutputStream root;
        if (pRoot)
            TestCached_WriteNodeToStream(pDoc, &root, pRoot, false);
        put(L"RootNodeData", ProtocolToHex(root));
    }
    put(L"NumSections", std::to_wstring(pRoot ? pRoot->GetNumChildren() : 0));
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
    {
        vkLog(L"Server:Pack:Section(%d)", i);
        tcNode* pSection = pDoc->GetSection(i);
        const std::wstring sPrefix = L"Section" + std::to_wstring(i);
        // A missing section keeps its index and is sent with ID 0, an empty stream and sort index
        // -1. Leaving it out would break the run of indexes. A language without a sort method of
        // its own gets -1 too.
        put(sPrefix + L"ID", std::to_wstring(pSection ? pSection->GetID() : 0));
        wxMemoryOutputStream data;
        if (pSection)
            TestCached_WriteNodeToStream(pDoc, &data, pSection, false);
        put(sPrefix + L"Data", ProtocolToHex(data));
        tcLanguage* pLang = dynamic_cast<tcLanguage*>(pSection);
        put(sPrefix + L"SortMethodIndex",
            std::to_wstring(pLang && pLang->GetSectionSortMethod() ? pDoc->GetSortMethodIndex(pLang->GetSectionSortMethod()) : -1));
    }
    vkLog(L"SaveBlock_Users");
    {
        // Every user's stored password stays on the server: the client logs
        // its user on without a password check.
        std::vector<std::wstring> aPasswords;
        tcUserManager* pUsers = pDoc->GetUserManager();
        if (pUsers)
            for (tcUser* pUser : pUsers->m_aUsers)
            {
                // The passwords are set aside in list order and matched up again by index after
                // the block is written. Nothing in between may add, remove or reorder users, or a
                // password would end up with the wrong user.
                aPasswords.push_back(pUser->m_sPassword);
                pUser->m_sPassword.clear();
            }
        wxMemoryOutputStream users;
        SaveBlock_Users(&users, pDoc);
        // Has to run before the write lock is given back, and before any return that might be
        // added after the blanking; otherwise the users would be left without their passwords.
        if (pUsers)
            for (size_t i = 0; i < pUsers->m_aUsers.size(); ++i)
                pUsers->m_aUsers[i]->m_sPassword = aPasswords[i];
        put(L"Users", ProtocolToHex(users));
    }
    vkLog(L"SaveBlock_Masks");
    {
        wxMemoryOutputStream masks;
        SaveBlock_Masks(&masks, pDoc);
        put(L"Masks", ProtocolToHex(masks));
    }
    return true;
}

bool tcVantorServer::LoadEntry(const std::wstring& sSessionID, unsigned nID, std::wstring& sHex)
{
    tcDebugInfo trace("LoadEntry");
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    if (!pDoc)
        return false;
    tcReadersWriterReadLock lock(pDoc->GetReadersWriter());
    if (!CheckAuthSessionValid(sSessionID, pDoc))
        return false;
    // Only direct children of sections are served here, unlike in SaveEntry and SaveDeleted, which
    // search the whole tree. An unknown ID fails the call, whereas LoadEntries passes over it.
    tcNode* pEntry = FindSectionEntry(pDoc, nID);
    if (!pEntry)
    {
        vkLogError(L"LoadEntry: Failed to find entry %d", static_cast<int>(nID));
        return false;
    }
    if (!EntryHex(pDoc, pEntry, sHex))
    {
        tServerLog(L"LoadEntry:WriteNode failed");
        vkLogError(L"TestCached_WriteNodeToStream failed");
        return false;
    }
    return true;
}

bool tcVantorServer::LoadEntries(const std::wstring& sSessionID, const std::vector<unsigned>& aIDs,
                                 std::vector<std::pair<unsigned, std::wstring>>& aOut)
{
    tcDebugInfo trace("LoadEntries");
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    if (!pDoc)
        return false;
    tcReadersWriterReadLock lock(pDoc->GetReadersWriter());
    if (!CheckAuthSessionValid(sSessionID, pDoc))
        return false;
    // A batch looks its IDs up in an index of the section entries: the
    // linear search per ID would make loading a large document quadratic.
    std::unordered_map<unsigned, tcNode*> index;
    // Filled from the last section to the first and from the last child to the first, so that for
    // a duplicate ID the first node in document order is written last and stays. That is the node
    // FindSectionEntry would return. Up to eight IDs the plain search is used and the index stays
    // empty.
    if (aIDs.size() > 8)
        for (int i = pDoc->GetNumSections() - 1; i >= 0; --i)
            if (tcNode* pSection = pDoc->GetSection(i))
                for (auto it = pSection->GetChildren().rbegin(); it != pSection->GetChildren().rend(); ++it)
                    if (*it)
                        index[(*it)->GetID()] = *it;
    std::set<unsigned> seen;
    for (unsigned nID : aIDs)
    {
        tcNode* pEntry = nullptr;
        if (aIDs.size() > 8)
        {
            auto it = index.find(nID);
            pEntry = it == index.end() ? nullptr : it->second;
        }
        else
            pEntry = FindSectionEntry(pDoc, nID);
        // Unknown IDs are left out and a repeated ID is answered once: a request for 5, 5 and 7,
        // where 7 does not exist, yields a single pair for 5. The replies follow the order of the
        // request.
        if (!pEntry || !seen.insert(nID).second)
            continue;
        std::wstring sHex;
        if (!EntryHex(pDoc, pEntry, sHex))
        {
            vkLogError(L"TestCached_WriteNodeToStream failed");
            // One entry that cannot be written fails the whole batch. Clearing the list keeps the
            // caller from seeing a partial result.
            aOut.clear();
            return false;
        }
        aOut.emplace_back(nID, std::move(sHex));
    }
    return true;
}

bool tcVantorServer::RequestCheckout(const std::wstring& sSessionID, unsigned nID, tcCheckout& status)
{
    tcDebugInfo trace("RequestCheckout");
    // Reset before the first return, so a refused call never leaves the caller's old status
    // standing.
    status = tcCheckout();
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    if (!pDoc)
        return false;
    tcReadersWriterWriteLock lock(pDoc->GetReadersWriter());
    tServerLog(L"RequestCheckout(%d)", static_cast<int>(nID));
    tsAuthSession session;
    if (!CheckAuthSessionValid(sSessionID, pDoc, &session) || !session.m_pUser)
    {
        tServerLog(L"RequestCheckout Error: No user");
        return false;
    }
    const unsigned nUser = session.m_pUser->m_nID;
    std::lock_guard<std::mutex> guard(CheckoutMutex());
    // The check-out mutex is needed although the document is write-locked: tServerCheckoutsOf and
    // tServerForgetCheckouts reach the tables without the document lock.
    std::map<unsigned, unsigned>& table = CheckoutTables()[pDoc->GetHandle()];
    auto it = table.find(nID);
    if (it == table.end())
    {
        // First come, first served: if user 3 asks for entry 12 and then user 4 does, the row
        // stays 12 to 3 and user 4 is refused. User 3 asking again succeeds without any change.
        table[nID] = nUser;
        tServerLog(L"Checking out: %d to %d", static_cast<int>(nID), static_cast<int>(nUser));
    }
    else if (it->second == nUser)
        tServerLog(L"Already checked out to caller: %d to %d", static_cast<int>(nID), static_cast<int>(nUser));
    else
    {
        tServerLog(L"Already checked out to someone else: %d to %d", static_cast<int>(nID),
                   static_cast<int>(it->second));
        // The holder's ID goes to the log only and is not put into the status. A client that wants
        // to know who holds the entry asks GetCheckoutStatus.
        status.m_nStatus = CHECKOUT_CHECKEDOUT;
        return false;
    }
    status.m_nStatus = CHECKOUT_CHECKEDOUTSELF;
    status.m_nUserID = nUser;
    return true;
}

bool tcVantorServer::GetCheckoutStatus(const std::wstring& sSessionID, unsigned nID, tcCheckout& status)
{
    tcDebugInfo trace("GetCheckoutStatus");
    status = tcCheckout();
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    tServerLog(L"GetCheckoutStatus");
    if (!pDoc)
    {
        tServerLog(L"No document error");
        return false;
    }
    tcReadersWriterReadLock lock(pDoc->GetReadersWriter());
    tsAuthSession session;
    if (!CheckAuthSessionValid(sSessionID, pDoc, &session) || !session.m_pUser)
        return false;
    // Several status requests can run at once under the read lock, and the [] below may insert a
    // table for the document, so this mutex is what keeps them apart.
    std::lock_guard<std::mutex> guard(CheckoutMutex());
    std::map<unsigned, unsigned>& table = CheckoutTables()[pDoc->GetHandle()];
    auto it = table.find(nID);
    if (it == table.end())
    {
        tServerLog(L"Return CHECKOUT_NOTCHECKEDOUT");
        // An entry nobody holds is a successful answer. False is kept for a missing document or a
        // session without a user.
        status.m_nStatus = CHECKOUT_NOTCHECKEDOUT;
        return true;
    }
    status.m_nUserID = it->second;
    if (it->second == session.m_pUser->m_nID)
    {
        tServerLog(L"Return CHECKOUT_CHECKEDOUTSELF");
        status.m_nStatus = CHECKOUT_CHECKEDOUTSELF;
    }
    else
    {
        tServerLog(L"Return CHECKOUT_CHECKEDOUT");
        status.m_nStatus = CHECKOUT_CHECKEDOUT;
    }
    return true;
}

int tcVantorServer::ReleaseCheckouts(const std::wstring& sSessionID)
{
    tcDebugInfo trace("ReleaseCheckouts");
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    if (!pDoc)
        return 0;
    tcReadersWriterWriteLock lock(pDoc->GetReadersWriter());
    tsAuthSession session;
    if (!CheckAuthSessionValid(sSessionID, pDoc, &session) || !session.m_pUser)
        return 0;
    std::lock_guard<std::mutex> guard(CheckoutMutex());
    std::map<unsigned, unsigned>& table = CheckoutTables()[pDoc->GetHandle()];
    int nReleased = 0;
    // Gives back every row of the session's user in this document, including those taken through
    // another session of that user. erase returns the next iterator; advancing the erased one
    // would be undefined.
    for (auto it = table.begin(); it != table.end();)
        if (it->second == session.m_pUser->m_nID)
        {
            it = table.erase(it);
            ++nReleased;
        }
        else
            ++it;
    tServerLog(L"ReleaseCheckouts: %d released", nReleased);
    return nReleased;
}

bool tcVantorServer::AssignIDs(const std::wstring& sSessionID, int nNum, std::vector<unsigned>& aIDs)
{
    tcDebugInfo trace("AssignIDs");
    // A negative count means the default and a large one is cut down instead of refused: -1 gives
    // 50 IDs, 250000 gives 100000. Zero succeeds with an empty list.
    if (nNum < 0)
        nNum = 50;
    if (nNum > MAX_ASSIGN_IDS)
        nNum = MAX_ASSIGN_IDS;
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    if (!pDoc)
        return false;
    tcReadersWriterWriteLock lock(pDoc->GetReadersWriter());
    tsAuthSession session;
    if (!CheckAuthSessionValid(sSessionID, pDoc, &session) || !session.m_pUser)
    {
        tServerLog(L"AssignIDs Error: No user");
        return false;
    }
    tcIDAssigner* pAssigner = pDoc->GetIDAssigner();
    if (!pAssigner)
        return false;
    aIDs.reserve(static_cast<size_t>(nNum));
    for (int i = 0; i < nNum; ++i)
        aIDs.push_back(pAssigner->AssignID());
    return true;
}

unsigned tcVantorServer::RetrieveNextID(const std::wstring& sSessionID)
{
    tcDebugInfo trace("RetrieveNextID");
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    if (!pDoc)
        return 0;
    tcReadersWriterReadLock lock(pDoc->GetReadersWriter());
    // Returns 0 when there is no document, session or assigner, so 0 is to be read as no ID. This
    // only asks the assigner; AssignIDs is the call that hands IDs out, and it holds the write
    // lock for that.
    if (!CheckAuthSessionValid(sSessionID, pDoc) || !pDoc->GetIDAssigner())
        return 0;
    return pDoc->GetIDAssigner()->RetrieveNextID();
}

void tcVantorServer::QueueUpdate(const std::wstring& sCallerSessionID, const std::wstring& sPacket)
{
    tcMutexLocker guard(m_pMutex.get());
    for (const auto& kv : m_mapAuthSessions)
    {
        if (kv.first == sCallerSessionID)
            continue;
        // The queue is made on the first update after log-on, so a session without one has missed
        // nothing.
        tsUpdateQueue& queue = m_mapUpdateQueues[kv.first];
        if (queue.m_aRecords.size() >= m_nMaxUpdateQueue)
        {
            // A client that does not poll must not make the server grow
            // without end; it reloads what it shows when it polls again.
            if (!queue.m_bDropped)
                tServerLog(L"Update queue of session %s overflowed; its backlog is dropped",
                           tMaskSessionID(kv.first).c_str());
            // The update that meets a full queue clears it and is then queued itself. With a limit
            // of 3, the fourth update leaves one record and the dropped mark. The mark stays until
            // the next poll, and the log line is written only when it is first set.
            queue.m_aRecords.clear();
            queue.m_bDropped = true;
        }
        tsUpdateRecord record;
        // One counter serves all sessions, and each queued copy gets its own number. A packet for
        // two sessions uses two numbers, so a client sees rising numbers with gaps and must not
        // take a gap for a lost update.
        record.m_nNumber = ++m_nNextUpdateNumber;
        record.m_sPacket = sPacket;
        queue.m_aRecords.push_back(std::move(record));
    }
}

void tcVantorServer::SaveEntry(const std::wstring& sSessionID, bool bNew, int nSection, unsigned nID,
                               const std::vector<unsigned char>& aData)
{
    tcDebugInfo trace("SaveEntry");
    tServerLog(L"SaveEntry(%d)", static_cast<int>(nID));
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    if (!pDoc)
        return;
    tcReadersWriterWriteLock lock(pDoc->GetReadersWriter());
    tsAuthSession session;
    if (!CheckAuthSessionValid(sSessionID, pDoc, &session) || !session.m_pUser)
    {
        tServerLog(L"Error:SaveEntry:No user");
        return;
    }
    const int nSections = pDoc->GetNumSections();
    if (nSections <= 0)
        return;
    // A wrong index falls back to the first section: with three sections, index 3 becomes 0. The
    // corrected index also goes into the update packet.
    if (nSection < 0 || nSection >= nSections)
    {
        tServerLog(L"ERROR:SaveEntry:Invalid section index %d", nSection);
        nSection = 0;
    }
    tcLanguage* pSection = dynamic_cast<tcLanguage*>(pDoc->GetSection(nSection));
    if (!pSection)
        return;
    // Searches the whole tree, so an ID that belongs to another kind of node is found as well and
    // can be turned away below.
    tcNode* pFound = pDoc->GetDictionary() ? pDoc->GetDictionary()->FindDescendantByID(nID) : nullptr;
    if (bNew && pFound)
    {
        tServerLog(L"ERROR:Client is saving a new entry (ID %d), but the entry seems to not be new, it already exists",
                   static_cast<int>(nID));
        // An existing entry is changed, whatever list it came in: the
        // check-out rules and the edit privilege apply.
        bNew = false;
    }
    else if (bNew)
        tServerLog(L"SaveEntry:Creating new entry with ID %d", static_cast<int>(nID));
    // Must come after bNew was corrected above. With the client's own value, the right to create
    // entries would be enough to overwrite an existing one.
    if (!tGivenUserHasPrivilege(session.m_pUser, bNew ? PRIVILEGE_CREATE_ENTRIES : PRIVILEGE_EDIT_ENTRIES, pDoc))
        return;
    if (aData.empty())
        return;
    // The casts to tcEntry further down rely on this check, as they do not test the type
    // themselves.
    if (pFound && !IsEntry(pFound))
    {
        tServerLog(L"ERROR:SaveEntry: node %d is not an entry; not saved", static_cast<int>(nID));
        return;
    }
    if (!bNew && !pFound)
    {
        tServerLog(L"ERROR:SaveEntry: changed entry %d is not in the document; not saved", static_cast<int>(nID));
        return;
    }
    const unsigned nUser = session.m_pUser->m_nID;
    {
        // The mutex may be let go after the check: RequestCheckout and ReleaseCheckouts need the
        // document's write lock, which is held here to the end, so neither can change the row
        // before the entry is stored.
        std::lock_guard<std::mutex> guard(CheckoutMutex());
        std::map<unsigned, unsigned>& table = CheckoutTables()[pDoc->GetHandle()];
        auto it = table.find(nID);
        // An existing entry is overwritten only by the holder of its
        // check-out, or by anyone while nobody holds it.
        if (pFound && it != table.end() && it->second != nUser)
        {
            tServerLog(L"ERROR:SaveEntry: entry %d is checked out to user %d, not to the saving user %d; not saved",
                       static_cast<int>(nID), static_cast<int>(it->second), static_cast<int>(nUser));
            return;
        }
    }
    tcDocLoadEventsScope events;
    // The content is read into a fresh entry first, so that data that does
    // not match the DTD leaves the stored entry as it was.
    std::unique_ptr<tcNode> pFresh(pDoc->AllocateElementByID(PROTOCOL_ENTRY_TYPE, false, true));
    if (!pFresh)
        return;
    // The fresh node takes the client's ID, and a new entry goes into the section under it. No ID
    // is assigned on the server here.
    pFresh->SetID(nID);
    wxMemoryInputStream in(aData.data(), aData.size());
    std::wstring sFailure;
    if (!TestCached_ReadNodeFromStream(pDoc, &in, pFresh.get(), &sFailure))
    {
        tServerLog(L"ERROR:SaveEntry: the data of entry %d does not read under this document's DTD (%s); not saved",
                   static_cast<int>(nID), sFailure.c_str());
        return;
    }
    tcEntry* pEntry = nullptr;
    pSection->m_bRebuildRefCache = true;
    if (pFound)
    {
        // An existing ID is an update in place, "New" or not: the node keeps
        // its place and its check-out row.
        tcLanguage* pOwner = dynamic_cast<tcLanguage*>(tGetNodeSection(pFound));
        // The entry may sit in another section than the one the client named, so both sections are
        // marked to rebuild their cache.
        if (pOwner)
            pOwner->m_bRebuildRefCache = true;
        // The data read cleanly; read again into the stored node, which
        // keeps its pointer for the windows that show it.
        pFound->DeleteAllChildren();
        tcElement* pElement = pFound->GetElement();
        // ID lists are emptied by hand, since deleting the children does not touch attributes. The
        // second read then starts from empty lists instead of meeting the old IDs.
        for (unsigned i = 0; pElement && i < pElement->GetNumAttributes(); ++i)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
            if (pAttr->GetType() != ATTR_LISTN && pAttr->GetType() != ATTR_LISTNS)
                continue;
            const std::vector<unsigned>* pOld = pFound->GetAttributeListN(pAttr);
            // A copy, because RemoveAttributeListID changes the list this loop would otherwise be
            // walking.
            const std::vector<unsigned> aOld = pOld ? *pOld : std::vector<unsigned>();
            for (unsigned id : aOld)
                pFound->RemoveAttributeListID(pAttr, id);
        }
        // A second stream over the same bytes, as the first one has been read through by the trial
        // read.
        wxMemoryInputStream again(aData.data(), aData.size());
        TestCached_ReadNodeFromStream(pDoc, &again, pFound);
        pEntry = static_cast<tcEntry*>(pFound);
    }
    else
    {
        // release keeps the unique_ptr from deleting a node that now belongs to the section. In
        // the update branch pFresh keeps its trial copy, which is destroyed on return.
        pEntry = static_cast<tcEntry*>(pFresh.release());
        pSection->InsertEntry(pEntry);
        Evt_LemmaInserted.Trigger(nullptr, pEntry);
    }
    // The packet is written from the node as it now stands in the document, not from the bytes the
    // client sent. If that fails, the edit stays and only the notice to the other sessions is left
    // out.
    std::wstring sHex;
    if (EntryHex(pDoc, pEntry, sHex))
        QueueUpdate(sSessionID, SavedEntryPacket(bNew, sHex, nID, nSection));
    // Saving a change gives up the check-out, so the client has to request it again before relying
    // on it for a further edit. This also covers an entry sent as new that already existed,
    // because bNew is false by now.
    if (!bNew)
    {
        std::lock_guard<std::mutex> guard(CheckoutMutex());
        CheckoutTables()[pDoc->GetHandle()].erase(nID);
    }
}

void tcVantorServer::SaveEntries(const std::wstring& sSessionID, const std::vector<tsSavedEntryObject>& aNew,
                                 const std::vector<tsSavedEntryObject>& aChanged, bool bChangedPresent)
{
    tcDebugInfo trace("SaveEntries");
    tServerLog(L"SaveEntries");
    // New entries go before changed ones. Each SaveEntry takes and releases the document lock
    // itself, so other requests can run in between, and a refused entry does not hold up those
    // after it.
    for (const auto* pList : {&aNew, &aChanged})
    {
        const bool bNewList = pList == &aNew;
        for (const tsSavedEntryObject& object : *pList)
        {
            tServerLog(L"NodeID:%s", object.m_sNodeID.c_str());
            tServerLog(L"NodeData:(%d characters)", static_cast<int>(object.m_sNodeData.size()));
            tServerLog(L"NodeSection:%d", object.m_nSection);
            const unsigned nID = tStringToID(object.m_sNodeID.c_str());
            if (!nID)
            {
                // An ID that reads as 0 is skipped alone, and the rest of the list goes on.
                tServerLog(bNewList ? L"SaveEntries:New:ERROR:nullptr ID" : L"SaveEntries:Changed:ERROR:nullptr ID");
                continue;
            }
            SaveEntry(sSessionID, bNewList, object.m_nSection, nID, ProtocolFromHex(object.m_sNodeData));
        }
        if (bNewList && !bChangedPresent)
            return;
    }
    vkLog(L"ServerSaveEntries");
    tServerLog(L"Save");
    // One save is queued for the whole batch, after both lists are through.
    tServerQueueSave();
    vkLog(L"ServerSaveEntries:Done");
}

void tcVantorServer::SaveDeleted(const std::wstring& sSessionID, unsigned nID)
{
    tcDebugInfo trace("SaveDeleted");
    tServerLog(L"SaveDeleted(%d)", static_cast<int>(nID));
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    if (!nID || !pDoc)
        return;
    {
        tcReadersWriterWriteLock lock(pDoc->GetReadersWriter());
        tsAuthSession session;
        if (!CheckAuthSessionValid(sSessionID, pDoc, &session) || !session.m_pUser ||
            !tGivenUserHasPrivilege(session.m_pUser, PRIVILEGE_DELETE_ENTRIES, pDoc))
            return;
        tcNode* pNode = pDoc->GetDictionary() ? pDoc->GetDictionary()->FindDescendantByID(nID) : nullptr;
        // Covers both a missing node and a node of another kind. Returning here also skips the
        // save and the notice, so the other sessions hear only of deletions that took place.
        if (!IsEntry(pNode))
        {
            tServerLog(L"WARNING: SaveDeleted called for node not found in document (possibly already deleted?) "
                       L"NodeID=%d",
                       static_cast<int>(nID));
            return;
        }
        // Declared after the lock, so it is destroyed first: the acting user is cleared while
        // other requests are still kept out.
        tcActingUser acting(pDoc, session.m_pUser);
        vkLog(L"SERVER:SaveDeleted:Delete node");
        // The section has to be looked up before the deletion, as pNode must not be used after it.
        tcLanguage* pSection = dynamic_cast<tcLanguage*>(tGetNodeSection(pNode));
        tDeleteEntry(pSection, static_cast<tcEntry*>(pNode), true);
        pDoc->SetDirty();
        if (pSection)
            pSection->m_bRebuildRefCache = true;
        vkLog(L"SERVER:SaveDeleted:PopActingUser");
    }
    vkLog(L"SERVER:SaveDeleted:Save Document");
    tServerQueueSave();
    vkLog(L"SERVER:SaveDeleted:Save done");
    vkLog(L"Iterate other clients");
    QueueUpdate(sSessionID, L"{\"\":{\"Command\":\"NodeDeleted\",\"DeletedNodeID\":\"" + std::to_wstring(nID) +
                                L"\"}}");
    vkLog(L"Iterate other clients:done");
}

bool tcVantorServer::PollForUpdates(const std::wstring& sSessionID, std::vector<tsUpdateRecord>& aOut, bool& bDropped)
{
    // The document is needed only for the session check. The inner scope gives back the gate and
    // the read lock before the queue is touched, so a poll does not hold up an edit while it moves
    // its records.
    bDropped = false;
    {
        tcServedDocument served;
        tcDocument* pDoc = served.Get();
        if (!pDoc)
            return false;
        tcReadersWriterReadLock lock(pDoc->GetReadersWriter());
        if (!CheckAuthSessionValid(sSessionID, pDoc))
            return false;
    }
    tcMutexLocker guard(m_pMutex.get());
    auto it = m_mapUpdateQueues.find(sSessionID);
    // No queue yet means no news, which is a success with an empty list. False means that the
    // session or the document is gone.
    if (it == m_mapUpdateQueues.end())
        return true;
    // Read and cleared under the same mutex that QueueUpdate holds, so each overflow is reported
    // to one poll and none slips in between. The records are likewise moved out and handed over
    // once.
    bDropped = it->second.m_bDropped;
    it->second.m_bDropped = false;
    aOut.assign(std::make_move_iterator(it->second.m_aRecords.begin()),
                std::make_move_iterator(it->second.m_aRecords.end()));
    it->second.m_aRecords.clear();
    return true;
}

// ---- the method wrappers ----

namespace
{
std::wstring Session(const tptree& p) { return tGetParamString(p, L"authsessionid", L""); }

// All three values go out as text, the success flag included, so a client compares with the words
// true and false.
void PutCheckout(tptree& r, bool bSucceeded, const tcCheckout& status)
{
    r.put(L"Succeeded", bSucceeded ? L"true" : L"false");
    r.put(L"Status", std::to_wstring(status.m_nStatus));
    r.put(L"UserID", std::to_wstring(status.m_nUserID));
}

// Fills in defaults and refuses nothing: a missing section becomes 0 and missing texts become
// empty. SaveEntries and SaveEntry do the checking.
std::vector<tsSavedEntryObject> ReadSavedObjects(const tptree& list)
{
    std::vector<tsSavedEntryObject> a;
    for (const auto& kv : list)
    {
        tsSavedEntryObject o;
        o.m_sNodeID = tGetParamString(kv.second, L"NodeID", L"");
        o.m_sNodeData = tGetParamString(kv.second, L"NodeData", L"");
        o.m_nSection = tGetParamInt(kv.second, L"NodeSection", 0);
        a.push_back(std::move(o));
    }
    return a;
}
}

void tcServerMethodMap::IOGetDocumentConstructionData(const tptree& p, tptree& r)
{
    std::map<std::wstring, std::wstring> data;
    std::vector<std::wstring> aOrder;
    if (!m_pVantorServer->GetDocumentConstructionData(Session(p), data, aOrder))
        return;
    // push_back keeps the members in the order of aOrder. When the call is refused, the reply
    // stays empty.
    for (const std::wstring& sName : aOrder)
        r.push_back(std::make_pair(sName, tptree(data[sName])));
}

void tcServerMethodMap::IOLoadEntry(const tptree& p, tptree& r)
{
    std::wstring sHex;
    if (m_pVantorServer->LoadEntry(Session(p), tGetParamID(p, L"entryid", 0), sHex))
        r.push_back(std::make_pair(std::wstring(L"entry"), tptree(sHex)));
}

void tcServerMethodMap::IOLoadEntries(const tptree& p, tptree& r)
{
    // Required: its absence ends the request as a malformed call.
    const tptree& list = p.get_child(L"entries");
    std::vector<unsigned> aIDs;
    for (const auto& kv : list)
        aIDs.push_back(static_cast<unsigned>(tStringToInt(kv.second.data().c_str())));
    std::vector<std::pair<unsigned, std::wstring>> aOut;
    if (!m_pVantorServer->LoadEntries(Session(p), aIDs, aOut))
        return;
    // push_back returns an iterator to the added child, so the entries are filled in place instead
    // of being built apart and copied. An empty result still gives an "entries" member, which
    // tells it from a refused call.
    tptree& entries = r.push_back(std::make_pair(std::wstring(L"entries"), tptree()))->second;
    for (auto& e : aOut)
        entries.push_back(std::make_pair(std::to_wstring(e.first), tptree(std::move(e.second))));
}

void tcServerMethodMap::IORequestCheckout(const tptree& p, tptree& r)
{
    tcCheckout status;
    const bool bOK = m_pVantorServer->RequestCheckout(Session(p), tGetParamID(p, L"ID", 0), status);
    // On refusal the status still says why, but no user is named: an entry held by somebody else
    // gives Succeeded false, the checked-out status and UserID 0.
    if (!bOK)
        status.m_nUserID = 0;
    PutCheckout(r, bOK, status);
}

void tcServerMethodMap::IOGetCheckoutStatus(const tptree& p, tptree& r)
{
    tcCheckout status;
    // The order in which the arguments are evaluated is not fixed. This works because PutCheckout
    // takes status by reference and reads it only once GetCheckoutStatus has filled it; taken by
    // value, it could be copied too early.
    PutCheckout(r, m_pVantorServer->GetCheckoutStatus(Session(p), tGetParamID(p, L"ID", 0), status), status);
}

void tcServerMethodMap::IOReleaseCheckouts(const tptree& p, tptree& r)
{
    // 0 stands both for a refused session and for a user who held nothing.
    r.put(L"Released", std::to_wstring(m_pVantorServer->ReleaseCheckouts(Session(p))));
}

void tcServerMethodMap::IOAssignIDs(const tptree& p, tptree& r)
{
    std::vector<unsigned> aIDs;
    const int nNum = tHasParam(p, L"Num") ? tGetParamInt(p, L"Num", 50) : 50;
    if (!m_pVantorServer->AssignIDs(Session(p), nNum, aIDs))
        return;
    tptree& list = r.push_back(std::make_pair(std::wstring(L"IDs"), tptree()))->second;
    // Children with empty names are how a property tree represents a JSON array, so the IDs keep
    // their order and carry no keys.
    for (unsigned id : aIDs)
        list.push_back(std::make_pair(std::wstring(), tptree(std::to_wstring(id))));
}

void tcServerMethodMap::IORetrieveNextID(const tptree& p, tptree& r)
{
    r.put(L"NextID", std::to_wstring(m_pVantorServer->RetrieveNextID(Session(p))));
}

void tcServerMethodMap::IOSaveEntries(const tptree& p, tptree& r)
{
    (void)r;
    const tptree& news = p.get_child(L"New");
    auto itChanged = p.find(L"Changed");
    // A missing "Changed" list and an empty one are different cases: SaveEntries goes on to queue
    // the save only when the list is present.
    const bool bChanged = itChanged != p.not_found();
    m_pVantorServer->SaveEntries(Session(p), ReadSavedObjects(news),
                                 bChanged ? ReadSavedObjects(itChanged->second) : std::vector<tsSavedEntryObject>(),
                                 bChanged);
    // Called for its exception: get_child throws when the member is missing, which ends the
    // request as a malformed call. It stands after SaveEntries, so the new entries have been
    // handled by then.
    if (!bChanged)
        p.get_child(L"Changed");
}

void tcServerMethodMap::IOSaveDeleted(const tptree& p, tptree& r)
{
    (void)r;
    // Nothing is put into the reply, whatever the outcome. A missing ID becomes 0, which
    // SaveDeleted ignores.
    m_pVantorServer->SaveDeleted(Session(p), tGetParamID(p, L"DeletedNodeID", 0));
}

void tcServerMethodMap::IOPollForUpdates(const tptree& p, tptree& r)
{
    std::vector<tsUpdateRecord> aRecords;
    bool bDropped = false;
    if (!m_pVantorServer->PollForUpdates(Session(p), aRecords, bDropped))
        return;
    // Dropped updates and records can come in the same reply, since the update that overflowed the
    // queue is kept. The client has to reload and cannot rely on the listed records alone.
    if (bDropped)
        r.put(L"UpdatesDropped", L"true");
    if (aRecords.empty())
        return;
    tptree& updates = r.push_back(std::make_pair(std::wstring(L"Updates"), tptree()))->second;
    // Each child is named by its update number and holds the packet as plain text, so the client
    // parses that text once more as JSON.
    for (tsUpdateRecord& rec : aRecords)
        updates.push_back(std::make_pair(std::to_wstring(rec.m_nNumber), tptree(std::move(rec.m_sPacket))));
}
