// tcVantorServer's operations: log-on and sessions, the entry methods, the
// search methods and the document protocol ("io." methods: construction
// data, entries on demand, check-outs, node IDs, saves and the per-session
// update queues). The wrappers that read a call's parameters and write its
// result are tcServerMethodMap's, in vkServerMethodMap.cpp.
#include "server/vkServerMethods.h"

#include "dbcache/vkNodeBinaryStream.h"
#include "dbcache/vkSortOrderStream.h"
#include "export/vkExportFormatted.h"
#include "export/vkFormattedExporterRegistry.h"
#include "filters/vkFilterPattern.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkGUID.h"
#include "foundation/vkParallel.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkThreads.h"
#include "foundation/vkUtils.h"
#include "io/vkIO.h"
#include "io/vkKelvoniBlocks.h"
#include "io/vkKelvoniDTD.h"
#include "io/vkKelvoniFile.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkFoldedTexts.h"
#include "model/vkHighlight.h"
#include "model/vkIDAssigner.h"
#include "model/vkLanguage.h"
#include "model/vkMainThreadQueue.h"
#include "model/vkNode.h"
#include "model/vkNodeActions.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkSearch.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"
#include "net/vkServerPoco.h"
#include "options/vkDlgProperties.h"
#include "services/vkModifyGate.h"
#include "services/vkRecoveryFiles.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"
#include "preview/vkEntry2HTML.h"
#include "scripting/vkNodeJSON.h"
#include "scripting/vkScripts.h"
#include "server/vkDocumentServer.h"
#include "server/vkServedDocument.h"
#include "server/vkServerLog.h"
#include "server/vkServerTransport.h"
#include "services/vkElementCreation.h"
#include "services/vkLoadGuards.h"
#include "services/vkRelatedEntries.h"
#include "services/vkServiceHooks.h"
#include "services/vkToolPlugins.h"
#include "services/vkPrivileges.h"

#include <algorithm>
#include <iterator>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cwctype>
#include <exception>
#include <memory>
#include <optional>
#include <pthread.h>
#include <mutex>
#include <set>
#include <vector>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/mstream.h>
#include <wx/thread.h>

namespace
{
const unsigned ID_ENTRY_ELEMENT = 4;

typedef std::vector<std::pair<std::wstring, std::wstring>> tvFields;

std::vector<tcAttributeDesc> TermFields(tcDocument* pDoc)
{
    if (!pDoc || !tIsTermDocument(pDoc))
        return {};
    tcSpecialType* pTerms = pDoc->FindSpecial(SPECIAL_TERM_TERM, false);
    return pTerms ? pTerms->aDesc : std::vector<tcAttributeDesc>();
}

bool UserManagementActive(tcDocument* pDoc)
{
    tcUserManager* p = pDoc ? pDoc->GetUserManager() : nullptr;
    return p && p->IsEnabled() && p->GetNumActiveUsers() > 0;
}

// ---- the check-out table ----

// tsServerCheckout is one row: the holder's user and the session it was
// taken through, which keeps it alive while it is heard from.
struct tsServerCheckout
{
    unsigned nUser = 0;
    tcVantorServer* pServer = nullptr; // never deleted
    std::wstring sSession;
};
using tvCheckoutTable = std::map<unsigned, tsServerCheckout>;

// One table per document handle, so that a document opened later never
// inherits the rows of one that was closed. Taken before a server's mutex,
// never after it.
std::mutex& CheckoutMutex()
{
    static std::mutex* p = new std::mutex;
    return *p;
}
std::map<unsigned long long, tvCheckoutTable>& CheckoutTables()
{
    static auto* p = new std::map<unsigned long long, tvCheckoutTable>;
    return *p;
}

// The live row of nID, null when nobody holds it. A row whose session has
// been silent for the stale time (or is gone) is dropped, as the database
// drops the check-outs of a program it no longer hears from. Under
// CheckoutMutex.
tsServerCheckout* LiveCheckout(tvCheckoutTable& table, unsigned nID)
{
    auto it = table.find(nID);
    if (it == table.end())
        return nullptr;
    const tsServerCheckout& row = it->second;
    if (row.pServer && row.pServer->SessionHeardWithin(row.sSession, row.pServer->m_nCheckoutStaleSeconds))
        return &it->second;
    tServerLog(L"Check-out of %d by user %d has gone stale; released", static_cast<int>(nID),
               static_cast<int>(row.nUser));
    table.erase(it);
    return nullptr;
}

// Whether the row was taken through the session sSession of server pServer.
bool HeldBy(const tsServerCheckout& row, const tcVantorServer* pServer, const std::wstring& sSession)
{
    return row.pServer == pServer && row.sSession == sSession;
}

// The holder's name as the document knows it; empty when it does not.
std::wstring HolderName(tcDocument* pDoc, unsigned nUser)
{
    tcUserManager* pUsers = pDoc ? pDoc->GetUserManager() : nullptr;
    tcUser* pHolder = pUsers && nUser ? pUsers->FindUserByID(nUser) : nullptr;
    return pHolder ? pHolder->m_sName : std::wstring();
}

// What a refusal for the row adds once its session has been quiet for
// longer than a running client leaves it: for how long, and when the
// check-out lapses unless it is heard from. Under CheckoutMutex.
std::wstring QuietHolderText(const tsServerCheckout& row, const std::wstring& sName)
{
    if (!row.pServer)
        return L"";
    const long nQuiet = row.pServer->SessionQuietSeconds(row.sSession);
    const long nStale = static_cast<long>(row.pServer->m_nCheckoutStaleSeconds);
    if (nQuiet < 0 || nQuiet <= static_cast<long>(row.pServer->m_nCheckoutOverdueSeconds) || nQuiet > nStale)
        return L"";
    return (sName.empty() ? std::wstring(L"The holder") : sName) + L"'s program has not been heard from for " +
           std::to_wstring(nQuiet) + L" s; unless it is heard from again, the check-out lapses in " +
           std::to_wstring(nStale - nQuiet + 1) + L" s.";
}

// What the database knows of its holder's program, as a client reads it
// (with a blank before it; empty when nothing): the serving program checks
// out quietly for its clients, so only its own user takes a check-out over.
std::wstring StoreHolderText(const tcCheckout& stored)
{
    if (stored.m_sWhy.empty())
        return L"";
    return L" " + stored.m_sWhy + L" Only the user of the serving program can take the check-out over.";
}

// Whether another client session than sSession of pServer holds a live
// check-out of nID (another session of the same user is another holder);
// logged. pWhy: the refusal as the client is told it, naming the holder.
bool CheckedOutToOther(tcDocument* pDoc, unsigned nID, const tcVantorServer* pServer, const std::wstring& sSession,
                       unsigned nUser, const wchar_t* sMethod, std::wstring* pWhy = nullptr)
{
    unsigned nHolder = 0;
    {
        std::lock_guard<std::mutex> guard(CheckoutMutex());
        const tsServerCheckout* pRow = LiveCheckout(CheckoutTables()[pDoc->GetHandle()], nID);
        if (!pRow || HeldBy(*pRow, pServer, sSession))
            return false;
        nHolder = pRow->nUser;
    }
    tServerLog(L"ERROR:%s: entry %d is checked out to user %d in another session, not to this one of user %d; not "
               L"changed",
               sMethod, static_cast<int>(nID), static_cast<int>(nHolder), static_cast<int>(nUser));
    if (pWhy)
    {
        const std::wstring sHolder = HolderName(pDoc, nHolder);
        *pWhy = !sHolder.empty() ? L"it is checked out by " + sHolder : std::wstring(L"another user has it checked out");
        if (nHolder == nUser)
            *pWhy += L" in another session";
    }
    return true;
}

// What a session's call is told when it cannot act at all: no document,
// or a session the server does not know (expired, or from before a
// restart).
std::wstring NoSessionWhy(bool bServed)
{
    return bServed ? L"The server no longer knows this session: nothing was stored."
                   : L"The server serves no document: nothing was stored.";
}

// The node IDs of the subtree, its root included.
void CollectIDs(tcNode* pNode, std::vector<unsigned>& aIDs)
{
    aIDs.push_back(pNode->GetID());
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild)
            CollectIDs(pChild, aIDs);
}

tcEntry* FindEntryInSections(tcDocument* pDoc, unsigned nID)
{
    if (!nID)
        return nullptr;
    tcDictionary* pDict = pDoc->GetDictionary();
    for (int i = 0; pDict && i < pDict->GetNumSections(); ++i)
        if (tcLanguage* pLang = pDict->GetLanguage(i))
            if (tcEntry* p = pLang->FindEntryByID(nID))
                return p;
    return nullptr;
}

void SplitKey(const std::wstring& sKey, std::wstring& sElement, std::wstring& sAttribute)
{
    const size_t n = sKey.find(L'/');
    sElement = n == std::wstring::npos ? sKey : sKey.substr(0, n);
    sAttribute = n == std::wstring::npos ? std::wstring() : sKey.substr(n + 1);
}

// Sets an attribute from a field value as the entry methods do.
void SetFromText(tcNode* pNode, tcAttribute* pAttr, const std::wstring& sValue)
{
    pNode->SetAttributeDeprecatedByString(pAttr, sValue.c_str(), true, wxString(L","));
}

// Makes the session's user the acting user for one edit and clears it again.
class tcActingUserScope
{
public:
    tcActingUserScope(tcDocument* pDoc, tcUser* pUser) : m_pDoc(pDoc) { m_pDoc->SetActingUser(pUser); }
    ~tcActingUserScope() { m_pDoc->SetActingUser(nullptr); }

private:
    tcDocument* m_pDoc;
};
}

namespace
{
// tcSessionCall is the opening that every server method shares: the served
// document held for the call (see tcServedDocument), its readers-writer
// lock, shared or exclusive, and the caller's session checked against it
// as far as the method asks. The lock goes before the document's hold.
class tcSessionCall
{
public:
    enum teLock
    {
        SHARED,
        EXCLUSIVE,
        // The document held but not locked: what the method reads cannot
        // tear.
        UNLOCKED
    };
    // What the caller must show for Doc(): a valid session; one only while
    // the document's user management is on; nothing.
    enum teCheck
    {
        SESSION,
        SESSION_IF_USERS,
        NO_SESSION
    };
    // bGuest: a guest permission stands in for the session.
    tcSessionCall(tcVantorServer& server, const std::wstring& sSessionID, teLock eLock, teCheck eCheck = SESSION,
                  bool bGuest = false)
    {
        tcDocument* pDoc = m_Served.emplace().Get();
        if (!pDoc)
        {
            // A method open to all answers that nothing is served.
            if (eCheck != NO_SESSION)
                tcServerLogRequest::SetFailed();
            return;
        }
        m_bServed = true;
        if (eLock == EXCLUSIVE)
            m_Write.emplace(pDoc->GetReadersWriter());
        else if (eLock == SHARED && tServingWhereRead())
        {
            // The thread that read the request waits for no writer: a
            // request thread serves it then.
            m_Read.emplace(pDoc->GetReadersWriter(), std::try_to_lock);
            if (!m_Read->Held())
            {
                m_Read.reset();
                tHandRequestOver();
                return;
            }
        }
        else if (eLock == SHARED)
            m_Read.emplace(pDoc->GetReadersWriter());
        Check(server, sSessionID, pDoc, eCheck, bGuest);
    }
    // The check alone, for a served document whose lock the caller holds.
    tcSessionCall(tcVantorServer& server, const std::wstring& sSessionID, tcDocument* pLocked, teCheck eCheck,
                  bool bGuest)
    {
        if (!pLocked)
            return;
        m_bServed = true;
        Check(server, sSessionID, pLocked, eCheck, bGuest);
    }
    tcSessionCall(const tcSessionCall&) = delete;
    tcSessionCall& operator=(const tcSessionCall&) = delete;
    // Whether a document is served at all.
    bool Served() const { return m_bServed; }
    // The served document, locked as asked; null when none is served or
    // the caller did not show what the method asks.
    tcDocument* Doc() const { return m_pDoc; }
    // The caller's session when it was checked and is valid.
    const tsAuthSession& Session() const { return m_Session; }

private:
    void Check(tcVantorServer& server, const std::wstring& sSessionID, tcDocument* pDoc, teCheck eCheck, bool bGuest)
    {
        bool bShown = true;
        if (eCheck == SESSION)
            bShown = bGuest || server.CheckAuthSessionValid(sSessionID, pDoc, &m_Session);
        else if (eCheck == SESSION_IF_USERS)
            bShown = !UserManagementActive(pDoc) || bGuest || server.CheckAuthSessionValid(sSessionID, pDoc, &m_Session);
        if (bShown)
            m_pDoc = pDoc;
        else
            tcServerLogRequest::SetFailed();
    }

    std::optional<tcServedDocument> m_Served;
    std::optional<tcReadersWriterReadLock> m_Read;
    std::optional<tcReadersWriterWriteLock> m_Write;
    tsAuthSession m_Session;
    tcDocument* m_pDoc = nullptr;
    bool m_bServed = false;
};

// The served document a request thread holds, gate and write lock, for all
// the entries of one save; null outside one.
thread_local tcDocument* t_pSaveUnitDoc = nullptr;

// tcSaveUnit holds the served document for the entries of one save request.
class tcSaveUnit
{
public:
    tcSaveUnit()
    {
        tcDocument* pDoc = m_Served.Get();
        if (!pDoc || !pDoc->GetReadersWriter())
            return;
        m_Write.emplace(pDoc->GetReadersWriter());
        t_pSaveUnitDoc = pDoc;
    }
    ~tcSaveUnit() { t_pSaveUnitDoc = nullptr; }
    tcSaveUnit(const tcSaveUnit&) = delete;
    tcSaveUnit& operator=(const tcSaveUnit&) = delete;

private:
    tcServedDocument m_Served;
    std::optional<tcReadersWriterWriteLock> m_Write;
};
}

// ---- conditions ----

tcMaskConditionUnapproved::tcMaskConditionUnapproved(tcDocument* pDoc)
{
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (!pDTD)
        return;
    if (tcElement* pEntry = pDTD->GetElementByID(ID_ENTRY_ELEMENT))
        if (pEntry->FindAttributeByName(L"Status"))
            m_setElements.insert(pEntry);
    for (const tcAttributeDesc& d : TermFields(pDoc))
        if (tcElement* p = pDTD->GetElementByID(d.idElement))
            if (p->FindAttributeByName(L"Status"))
                m_setElements.insert(p);
}

bool tcMaskConditionUnapproved::Test(tcNode* pNode)
{
    if (!pNode || !pNode->GetElement())
        return false;
    if (!m_setElements.count(pNode->GetElement()))
        return false;
    return tQueryS(pNode, L"@Status") != L"Approved";
}

std::wstring tcMaskConditionElement::GetConditionString()
{
    return std::wstring(L"ELEM:") + (m_pElement && m_pElement->GetName() ? m_pElement->GetName() : L"");
}

bool tcMaskConditionElement::Test(tcNode* pNode) { return pNode && pNode->GetElement() == m_pElement; }

int GetCurrentIndexHelper(const std::vector<tcOrderItem*>& aItems, const tcElement* pElement)
{
    for (size_t i = 0; i < aItems.size(); ++i)
    {
        if (!aItems[i] || aItems[i]->GetType() != ORDER_ELEMENT)
            continue;
        if (static_cast<tcOrderElement*>(aItems[i])->GetElement() == pElement)
            return static_cast<int>(i);
    }
    return -1;
}

// ---- tcVantorServer: entry methods ----

std::map<std::wstring, std::wstring> tcVantorServer::APITest(const std::map<std::wstring, std::wstring>& params)
{
    tcDebugInfo trace("APITest");
    std::map<std::wstring, std::wstring> out;
    out[L"ok"] = L"true";
    for (const auto& kv : params)
    {
        std::wstring sName = kv.first;
        tStrTrim(sName);
        out[L"args." + sName] = kv.second;
    }
    return out;
}

std::vector<tsEntryListItem> tcVantorServer::EntryList(const std::wstring& sSessionID, int nSection, bool bLocked,
                                                       tcDocument* pLockedDoc, bool* pComplete)
{
    tcDebugInfo trace("EntryList");
    std::vector<tsEntryListItem> aList;
    if (pComplete)
        *pComplete = true;
    std::optional<tcSessionCall> call;
    if (bLocked)
        call.emplace(*this, sSessionID, pLockedDoc, tcSessionCall::SESSION_IF_USERS, m_bGuestAllowEntryList);
    else
        call.emplace(*this, sSessionID, tcSessionCall::SHARED, tcSessionCall::SESSION_IF_USERS,
                     m_bGuestAllowEntryList);
    tcDocument* pDoc = call->Doc();
    if (!pDoc)
        return aList;
    if (nSection < 0 || nSection >= pDoc->GetNumSections())
        return aList;
    tcNode* pSection = pDoc->GetSection(nSection);
    if (!pSection)
        return aList;
    const bool bTerm = tIsTermDocument(pDoc);
    const std::vector<tcAttributeDesc> aTerms = TermFields(pDoc);
    tcDTD* pDTD = pDoc->GetDTD();
    aList.reserve(pSection->GetNumChildren());
    std::vector<tcNode*> aNodes;
    for (unsigned i = 0; i < pSection->GetNumChildren(); ++i)
    {
        tcNode* pChild = pSection->GetChild(static_cast<int>(i));
        if (!pChild)
            continue;
        tsEntryListItem item;
        item.m_nID = pChild->GetID();
        if (!bTerm)
        {
            auto* pEntry = dynamic_cast<tcEntry*>(pChild);
            const wchar_t* s = pEntry ? pEntry->GetLemmaSign() : nullptr;
            item.m_sName = s ? s : L"";
            aList.push_back(std::move(item));
            continue;
        }
        if (!tRequestLoadSafe(pChild))
        {
            // A list without the entry would pass for the whole section.
            tServerLog(L"EntryList: entry %u could not be loaded", pChild->GetID());
            if (pComplete)
                *pComplete = false;
            aList.clear();
            return aList;
        }
        std::wstring sName;
        for (size_t k = 0; k < aTerms.size(); ++k)
        {
            if (k)
                sName += L"|";
            tcElement* pElem = pDTD ? pDTD->GetElementByID(aTerms[k].idElement) : nullptr;
            tcAttribute* pAttr = pElem ? pElem->FindAttributeByID(aTerms[k].idAttribute) : nullptr;
            if (!pAttr)
                continue;
            aNodes.clear();
            pChild->FindDescendantsOfElementType(pElem->GetID(), aNodes);
            std::wstring sPart;
            for (tcNode* pNode : aNodes)
            {
                const std::wstring s = pNode->GetAttributeDisplayAsString(pAttr, nullptr);
                if (s.empty())
                    continue;
                if (!sPart.empty())
                    sPart += L", ";
                sPart += s;
            }
            sName += sPart;
        }
        item.m_sName = sName.empty() ? std::wstring(L"-") : sName;
        aList.push_back(std::move(item));
    }
    return aList;
}

std::vector<std::vector<tsEntryListItem>> tcVantorServer::EntryLists(const std::wstring& sSessionID, bool* pComplete)
{
    tcDebugInfo trace("EntryLists");
    std::vector<std::vector<tsEntryListItem>> aLists;
    if (pComplete)
        *pComplete = true;
    // One shared lock for every section: a second one taken by this thread
    // could wait behind a writer for ever. Each section checks the session.
    tcSessionCall call(*this, sSessionID, tcSessionCall::SHARED, tcSessionCall::NO_SESSION);
    tcDocument* pDoc = call.Doc();
    if (!pDoc)
        return aLists;
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
    {
        bool bComplete = true;
        aLists.push_back(EntryList(sSessionID, i, true, pDoc, &bComplete));
        if (!bComplete)
        {
            if (pComplete)
                *pComplete = false;
            aLists.clear();
            break;
        }
    }
    return aLists;
}

std::shared_ptr<const tcVantorServer::tsReplyText> tcVantorServer::CachedEntryListReply(
    const std::wstring& sSessionID, int nForm,
    const std::function<tsReplyText(const std::vector<tsEntryListItem>&)>& fBuild)
{
    if (nForm < 0 || nForm > 1)
        return nullptr;
    // The session is checked on every call: only the list is kept.
    tcSessionCall call(*this, sSessionID, tcSessionCall::SHARED, tcSessionCall::SESSION_IF_USERS,
                       m_bGuestAllowEntryList);
    tcDocument* pDoc = call.Doc();
    if (!pDoc)
        return nullptr;
    tsEntryListStamp stamp;
    stamp.pDoc = pDoc;
    stamp.nHandle = pDoc->GetHandle();
    stamp.nWrites = tServerEditStamp(pDoc);
    stamp.nSections = pDoc->GetNumSections();
    stamp.bTerm = tIsTermDocument(pDoc);
    for (const tcAttributeDesc& d : TermFields(pDoc))
        stamp.aTermFields.emplace_back(d.idElement, d.idAttribute);
    auto kept = [&]() -> std::shared_ptr<const tsReplyText> {
        std::lock_guard<std::mutex> guard(m_EntryListMutex);
        const tsKeptEntryList& k = m_aKeptEntryList[nForm];
        return k.pReply && k.stamp == stamp ? k.pReply : nullptr;
    };
    if (auto p = kept())
        return p;
    std::lock_guard<std::mutex> build(m_aEntryListBuild[nForm]);
    if (auto p = kept())
        return p;
    bool bComplete = true;
    const std::vector<tsEntryListItem> aList = EntryList(sSessionID, 0, true, pDoc, &bComplete);
    // The method itself answers a list it cannot build whole.
    if (!bComplete)
        return nullptr;
    auto pReply = std::make_shared<const tsReplyText>(fBuild(aList));
    // An entry that could not be loaded now may load on the next call.
    tcNode* pSection = pDoc->GetNumSections() > 0 ? pDoc->GetSection(0) : nullptr;
    if (!pSection || aList.size() != pSection->GetNumChildren())
        return pReply;
    std::lock_guard<std::mutex> guard(m_EntryListMutex);
    m_aKeptEntryList[nForm].stamp = std::move(stamp);
    m_aKeptEntryList[nForm].pReply = pReply;
    return pReply;
}

namespace
{
// Creates a node of the element type as a child of the entry at its
// ordered place; null when that fails.
tcNode* CreateFieldNode(tcDocument* pDoc, tcEntry* pEntry, tcElement* pElem)
{
    tcNode* pNew = pDoc->AllocateElement(pElem, true, false);
    if (!pNew)
        return nullptr;
    if (pEntry->AddChildOrdered(pNew) < 0)
    {
        pDoc->DeleteTreeFromMem(pNew);
        return nullptr;
    }
    return pNew;
}

// The attribute a field key names ("element/attribute") and the entry's
// nodes of its element type, the entry itself first when it is one; the
// trimmed value into sValue. Null, logged, when the DTD has no such field.
tcAttribute* ResolveField(tcDTD* pDTD, tcEntry* pEntry, const std::pair<std::wstring, std::wstring>& field,
                          std::wstring& sValue, std::vector<tcNode*>& aNodes)
{
    std::wstring sElem, sAttr;
    sValue = field.second;
    SplitKey(field.first, sElem, sAttr);
    tStrTrim(sValue);
    tcAttribute* pAttr = tFindAttributeByName(pDTD, sElem.c_str(), sAttr.c_str());
    if (!pAttr)
    {
        vkLog(L"ATTR NOT FOUND: %s/%s", sElem.c_str(), sAttr.c_str());
        return nullptr;
    }
    vkLog(L"CREATING ATTR %s/%s", sElem.c_str(), sAttr.c_str());
    tcElement* pElem = pAttr->GetOwnerElement();
    if (pEntry->GetElement() == pElem)
        aNodes.push_back(pEntry);
    pEntry->FindDescendantsOfElementType(pElem->GetID(), aNodes);
    return pAttr;
}
}

tcEntry* tcVantorServer::NewEntry(const std::wstring& sSessionID, const std::wstring& sHeadword,
                                  const tvFields& aFields, unsigned* pNewID)
{
    tcDebugInfo trace("NewEntry");
    vkLog(L"NewEntry");
    // Parameter texts are never logged, only their size.
    vkLog(L"NewEntry:%d characters", static_cast<int>(sHeadword.size()));
    std::wstring sLemma = sHeadword;
    tStrTrim(sLemma);
    if (sLemma.empty() && aFields.empty())
        return nullptr;
    tcEntry* pEntry = nullptr;
    {
        // The save is queued once the lock is given back.
        tcSessionCall call(*this, sSessionID, tcSessionCall::EXCLUSIVE);
        tcDocument* pDoc = call.Doc();
        const tsAuthSession& session = call.Session();
        if (!pDoc || pDoc->GetNumSections() == 0 ||
            !tGivenUserHasPrivilege(session.m_pUser, PRIVILEGE_CREATE_ENTRIES, pDoc))
            return nullptr;
        tcDTD* pDTD = pDoc->GetDTD();
        tcDictionary* pDict = pDoc->GetDictionary();
        tcElement* pEntryType = pDTD ? pDTD->GetElementByID(ID_ENTRY_ELEMENT) : nullptr;
        tcLanguage* pFirst = pDict ? pDict->GetLanguage(0) : nullptr;
        if (!pEntryType || !pFirst)
            return nullptr;
        tcActingUserScope acting(pDoc, session.m_pUser);
        pEntry = dynamic_cast<tcEntry*>(AllocateElementHelper(pEntryType, pDoc));
        if (!pEntry)
            return nullptr;
        for (const auto& field : aFields)
        {
            std::wstring sValue;
            std::vector<tcNode*> aNodes;
            tcAttribute* pAttr = ResolveField(pDTD, pEntry, field, sValue, aNodes);
            if (!pAttr)
                continue;
            tcElement* pElem = pAttr->GetOwnerElement();
            aNodes.erase(std::remove(aNodes.begin() + (aNodes.empty() ? 0 : 1), aNodes.end(), pEntry), aNodes.end());
            if (aNodes.empty())
            {
                tcNode* pNew = CreateFieldNode(pDoc, pEntry, pElem);
                if (!pNew)
                    continue;
                aNodes.push_back(pNew);
            }
            if (tMayEditAttribute(pElem->GetID(), pAttr->GetID(), 1))
                SetFromText(aNodes.front(), pAttr, sValue);
        }
        if (!sLemma.empty())
            pEntry->SetLemmaSign(sLemma.c_str());
        pEntry->SetChanged(true, true);
        pEntry->SetNew(true, true);
        pFirst->InsertEntry(pEntry);
        pDoc->SetDirty();
        Helper_OnInsertNewLemma(pEntry, true);
        if (pNewID)
            *pNewID = pEntry->GetID();
    }
    tServerQueueSave();
    return pEntry;
}

tcEntry* tcVantorServer::EditEntry(const std::wstring& sSessionID, unsigned nEntryID,
                                   const std::vector<tsFieldEdit>& aEdits)
{
    tcDebugInfo trace("EditEntry");
    vkLog(L"EditEntry");
    vkLog(L"EditEntry:%d", static_cast<int>(nEntryID));
    if (aEdits.empty())
        return nullptr;
    tcEntry* pEntry = nullptr;
    {
        tcSessionCall call(*this, sSessionID, tcSessionCall::EXCLUSIVE);
        tcDocument* pDoc = call.Doc();
        const tsAuthSession& session = call.Session();
        if (!pDoc || !tGivenUserHasPrivilege(session.m_pUser, PRIVILEGE_EDIT_ENTRIES, pDoc))
            return nullptr;
        pEntry = FindEntryInSections(pDoc, nEntryID);
        if (!pEntry || CheckedOutToOther(pDoc, nEntryID, this, session.m_sSessionID,
                                        session.m_pUser ? session.m_pUser->m_nID : 0, L"EditEntry"))
            return nullptr;
        tcActingUserScope acting(pDoc, session.m_pUser);
        bool bChanged = false;
        for (const tsFieldEdit& e : aEdits)
        {
            if (tSoftAssert(e.m_nNodeID != 0, __FILE__, __LINE__, "idNode!=idNULL"))
                continue;
            tcNode* pNode = pEntry->FindDescendantByID(e.m_nNodeID);
            if (!pNode && pEntry->GetID() == e.m_nNodeID)
                pNode = pEntry;
            if (!pNode || !pNode->GetElement())
            {
                vkLog(L"NODE NOT FOUND: idEntry=%d idNode=%d %s", static_cast<int>(nEntryID),
                      static_cast<int>(e.m_nNodeID), e.m_sAttrName.c_str());
                continue;
            }
            tcAttribute* pAttr = pNode->GetElement()->FindAttributeByName(e.m_sAttrName.c_str());
            if (!pAttr)
            {
                vkLog(L"ATTR NOT FOUND: idEntry=%d idNode=%d %s", static_cast<int>(nEntryID),
                      static_cast<int>(e.m_nNodeID), e.m_sAttrName.c_str());
                continue;
            }
            if (!tMayEditAttribute(pNode->GetElement()->GetID(), pAttr->GetID(), 1))
                continue;
            std::wstring sValue = e.m_sValue;
            tStrTrim(sValue);
            SetFromText(pNode, pAttr, sValue);
            bChanged = true;
            tNodeModified(pDoc, pNode, true, true);
        }
        if (bChanged)
        {
            tNodeModified(pDoc, pEntry, true, true);
            pEntry->SetChanged(true, true);
            pDoc->SetDirty();
            // The store's check-out is taken on the GUI thread, before the
            // queued save writes the edit.
            tServerQueueHoldCheckout(pDoc, nEntryID);
        }
        NoteEditedEntry(pDoc, pEntry);
    }
    tServerQueueSave();
    return pEntry;
}

tcEntry* tcVantorServer::AddTerms(const std::wstring& sSessionID, unsigned nEntryID, const tvFields& aFields)
{
    tcDebugInfo trace("AddTerms");
    vkLog(L"AddTerms");
    if (aFields.empty())
        return nullptr;
    tcEntry* pEntry = nullptr;
    {
        tcSessionCall call(*this, sSessionID, tcSessionCall::EXCLUSIVE);
        tcDocument* pDoc = call.Doc();
        const tsAuthSession& session = call.Session();
        if (!pDoc || !tGivenUserHasPrivilege(session.m_pUser, PRIVILEGE_EDIT_ENTRIES, pDoc))
            return nullptr;
        pEntry = FindEntryInSections(pDoc, nEntryID);
        if (!pEntry || CheckedOutToOther(pDoc, nEntryID, this, session.m_sSessionID,
                                        session.m_pUser ? session.m_pUser->m_nID : 0, L"AddTerms"))
            return nullptr;
        // The gate asks the acting user's rights, not those of whoever is
        // logged on at the program (often nobody).
        tcActingUserScope acting(pDoc, session.m_pUser);
        if (!tRequestModify(pEntry, true, nullptr))
            return nullptr;
        tcDTD* pDTD = pDoc->GetDTD();
        for (const auto& field : aFields)
        {
            std::wstring sValue;
            std::vector<tcNode*> aNodes;
            tcAttribute* pAttr = ResolveField(pDTD, pEntry, field, sValue, aNodes);
            if (!pAttr)
                continue;
            tcElement* pElem = pAttr->GetOwnerElement();
            tcNode* pTarget = nullptr;
            for (tcNode* p : aNodes)
                if (p->GetAttributeDisplayAsString(pAttr, nullptr).empty())
                {
                    pTarget = p;
                    break;
                }
            if (!pTarget && !(pTarget = CreateFieldNode(pDoc, pEntry, pElem)))
                continue;
            if (tMayEditAttribute(pElem->GetID(), pAttr->GetID(), 1))
            {
                SetFromText(pTarget, pAttr, sValue);
                tcAttribute* pStatus = pElem->FindAttributeByName(L"Status");
                if (pStatus && pStatus->GetList())
                    pTarget->SetAttributeDeprecatedByString(pStatus, L"NewSuggestedTerm", false, wxString(L","));
                tNodeModified(pDoc, pTarget, true, true);
            }
        }
        tNodeModified(pDoc, pEntry, true, true);
        pEntry->SetChanged(true, true);
        pDoc->SetDirty();
        NoteEditedEntry(pDoc, pEntry);
    }
    tServerQueueSave();
    return pEntry;
}

std::map<std::wstring, std::wstring> tcVantorServer::ServerStatus()
{
    tcDebugInfo trace("ServerStatus");
    std::map<std::wstring, std::wstring> out;
    // Open to all, and answered while an edit holds the document.
    tcSessionCall call(*this, L"", tcSessionCall::UNLOCKED, tcSessionCall::NO_SESSION);
    tcDocument* pDoc = call.Doc();
    if (!pDoc)
    {
        out[L"databases"] = L"0";
        return out;
    }
    out[L"databases"] = L"1";
    const bool bTerm = tIsTermDocument(pDoc);
    out[L"istermdocument"] = bTerm ? L"true" : L"false";
    out[L"doctype"] = pDoc->GetDocumentType();
    tcUserManager* pUsers = pDoc->GetUserManager();
    std::wstring sAuth = L"none";
    if (pUsers && pUsers->GetNumActiveUsers() > 0)
        sAuth = pUsers->IsEnabled() ? L"required" : L"optional";
    out[L"authrequired"] = sAuth;
    m_bOpenToAll = sAuth != L"required";
    const std::vector<tcAttributeDesc> aTerms = TermFields(pDoc);
    if (bTerm && !aTerms.empty())
    {
        std::wstring s;
        for (const tcAttributeDesc& d : aTerms)
        {
            tcElement* p = pDoc->GetDTD() ? pDoc->GetDTD()->GetElementByID(d.idElement) : nullptr;
            if (!p)
                continue;
            if (!s.empty())
                s += L"/";
            s += p->GetName() ? p->GetName() : L"";
        }
        out[L"termlanguages"] = s;
    }
    return out;
}

std::wstring tcVantorServer::GetEntryStructuredJSON(const std::wstring& sSessionID, unsigned nEntryID)
{
    tcDebugInfo trace("GetEntryStructuredJSON");
    tcSessionCall call(*this, sSessionID, tcSessionCall::SHARED);
    tcDocument* pDoc = call.Doc();
    if (!pDoc)
        return L"{}";
    tcEntry* pEntry = FindEntryInSections(pDoc, nEntryID);
    if (!pEntry || !tRequestLoadSafe(pEntry))
        return L"{}";
    std::wstring s;
    tGenerateJSON(pEntry, s);
    return s;
}

// ---- tcVantorServer: search methods ----

std::wstring tcVantorServer::SearchByID(const std::wstring& sSessionID, unsigned nEntryID)
{
    tcDebugInfo trace("SearchByID");
    tcSessionCall call(*this, sSessionID, tcSessionCall::SHARED, tcSessionCall::SESSION, m_bGuestAllowSearchByID);
    tcDocument* pDoc = call.Doc();
    if (!pDoc)
        return std::wstring();
    return KeptEntryHTML(pDoc, nEntryID, 0, nullptr, nullptr);
}

std::shared_ptr<const tcVantorServer::tsReplyText>
tcVantorServer::CachedSearchByIDReply(const std::wstring& sSessionID, unsigned nEntryID, int nForm,
                                      const std::function<tsReplyText(const std::wstring&)>& fBuild)
{
    if (nForm < 0 || nForm > 1)
        return nullptr;
    // The session is checked on every call: only the rendering is kept.
    tcSessionCall call(*this, sSessionID, tcSessionCall::SHARED, tcSessionCall::SESSION, m_bGuestAllowSearchByID);
    tcDocument* pDoc = call.Doc();
    if (!pDoc)
        return nullptr;
    std::shared_ptr<const tsReplyText> pReply;
    KeptEntryHTML(pDoc, nEntryID, nForm, &fBuild, &pReply);
    return pReply;
}

std::wstring tcVantorServer::KeptEntryHTML(tcDocument* pDoc, unsigned nEntryID, int nForm,
                                           const std::function<tsReplyText(const std::wstring&)>* pBuild,
                                           std::shared_ptr<const tsReplyText>* pReply)
{
    // The rendering depends on the document alone: while nothing changed
    // it, an entry asked for again is answered from the kept one.
    tsEntryListStamp stamp;
    stamp.pDoc = pDoc;
    stamp.nHandle = pDoc->GetHandle();
    stamp.nWrites = tServerEditStamp(pDoc);
    // Hashed: the IDs of a document often share their low bits.
    tsEntryHTMLShard& shard = m_aEntryHTML[(nEntryID * 0x9E3779B1u) >> 26];
    // Kept as UTF-8, a quarter of the wide text: a whole document's
    // renderings fit where else the least asked were rendered again and
    // again.
    std::string sBytes;
    {
        std::lock_guard<std::mutex> guard(shard.mutex);
        if (shard.stamp == stamp)
        {
            auto it = shard.map.find(nEntryID);
            if (it != shard.map.end())
            {
                shard.use.splice(shard.use.begin(), shard.use, it->second.itUse);
                if (pReply && it->second.apReply[nForm])
                {
                    *pReply = it->second.apReply[nForm];
                    return std::wstring();
                }
                sBytes = it->second.sHTML;
            }
        }
    }
    if (!pReply && !sBytes.empty())
        return tFromUTF8(sBytes);
    if (sBytes.empty())
    {
        tcEntry* pEntry = FindEntryInSections(pDoc, nEntryID);
        if (!pEntry || !tRequestLoadSafe(pEntry))
            return std::wstring();
        SFormat format;
        format.FormatFrequency = format.FormatTimestamps = format.FormatUsernames = false;
        format.bIncompleteMarker = format.bHyperlink = format.bExpandTildes = format.bNoTransforms = false;
        format.FormatEntities = true;
        format.ShowNotes = false;
        std::unordered_set<tcNodeCondition*> mask;
        Entry2HTML(sBytes, pEntry, format, nullptr, 0, 0, false, &mask, nullptr);
    }
    const std::wstring sHTML = tFromUTF8(sBytes);
    // An empty rendering gets the method's own empty answer.
    std::shared_ptr<const tsReplyText> pMade;
    if (pReply && pBuild && !sHTML.empty())
        pMade = std::make_shared<const tsReplyText>((*pBuild)(sHTML));
    auto tBytes = [](const tsReplyText& r) {
        return r.sBytes.size() + r.sLogged.size() * sizeof(wchar_t) + (r.pShared ? r.pShared->Bytes().size() : 0);
    };
    {
        std::lock_guard<std::mutex> guard(shard.mutex);
        if (!(shard.stamp == stamp))
        {
            shard.map.clear();
            shard.use.clear();
            shard.nBytes = 0;
            shard.stamp = stamp;
        }
        const size_t nBudget = m_nKeptEntryBytes.load(std::memory_order_relaxed) / kEntryHTMLShards;
        // The bookkeeping of an entry counts too.
        const size_t nOverhead = sizeof(tsKeptEntryHTML) + sizeof(unsigned) + 4 * sizeof(void*);
        auto inserted = shard.map.emplace(nEntryID, tsKeptEntryHTML());
        tsKeptEntryHTML& kept = inserted.first->second;
        if (inserted.second)
        {
            kept.sHTML = sBytes;
            kept.nBytes = nOverhead + kept.sHTML.size();
            kept.itUse = shard.use.insert(shard.use.begin(), nEntryID);
            shard.nBytes += kept.nBytes;
        }
        else
            shard.use.splice(shard.use.begin(), shard.use, kept.itUse);
        if (pMade && !kept.apReply[nForm])
        {
            kept.apReply[nForm] = pMade;
            kept.nBytes += tBytes(*pMade);
            shard.nBytes += tBytes(*pMade);
        }
        // The least recently asked go first; the one just made stays even
        // when it alone is over the budget, until the next comes.
        while (shard.nBytes > nBudget && shard.use.size() > 1)
        {
            auto itOld = shard.map.find(shard.use.back());
            shard.nBytes -= itOld->second.nBytes;
            shard.map.erase(itOld);
            shard.use.pop_back();
        }
    }
    if (pReply)
        *pReply = std::move(pMade);
    return sHTML;
}

namespace
{
tcStyle HitStyle()
{
    tcStyle style;
    style.SetColourF(L"3C331C");
    style.SetColourB(L"73D69B");
    style.BorderB.SetWidth(1.0f);
    style.BorderB.SetBorderStyle(BORDER_DOTTED);
    style.BorderB.SetColour(L"FFFF00");
    return style;
}

bool FlagOr(const std::map<std::wstring, bool>& map, const std::wstring& sName, bool bDefault)
{
    auto it = map.find(sName);
    return it == map.end() ? bDefault : it->second;
}

// The exporters of searches that have ended, for the next ones: making one
// was a good part of a search with few hits. Each comes back forgetting all
// it knew of its rendering (its style look-ups point into a style set that
// may be freed and made again before the next search); one that a rendering
// left by an error is dropped instead.
class tcKeptExporter
{
public:
    tcKeptExporter()
    {
        {
            std::lock_guard<std::mutex> guard(Pool().mutex);
            if (!Pool().ap.empty())
            {
                m_p = Pool().ap.back();
                Pool().ap.pop_back();
            }
        }
        if (!m_p)
            m_p = tAllocExporter();
    }
    ~tcKeptExporter()
    {
        if (!m_p)
            return;
        if (std::uncaught_exceptions() > m_nExceptions)
        {
            tDelExporter(m_p);
            return;
        }
        m_p->ForgetRendering();
        {
            std::lock_guard<std::mutex> guard(Pool().mutex);
            // As many as requests run at once, and a few more.
            if (Pool().ap.size() < 128)
            {
                Pool().ap.push_back(m_p);
                return;
            }
        }
        tDelExporter(m_p);
    }
    tcKeptExporter(const tcKeptExporter&) = delete;
    tcKeptExporter& operator=(const tcKeptExporter&) = delete;
    tcExportFormatted* get() const { return m_p; }
    tcExportFormatted* operator->() const { return m_p; }

private:
    struct tsPool
    {
        std::mutex mutex;
        std::vector<tcExportFormatted*> ap;
    };
    // Kept for the process: a request may end while the program exits.
    static tsPool& Pool()
    {
        static tsPool* s_p = new tsPool;
        return *s_p;
    }
    tcExportFormatted* m_p = nullptr;
    int m_nExceptions = std::uncaught_exceptions();
};
}

bool tcVantorServer::Search(const std::wstring& sSessionID, const tsSearchRequest& request, tsSearchResults& results)
{
    tcDebugInfo trace("Search");
    tcSessionCall call(*this, sSessionID, tcSessionCall::SHARED, tcSessionCall::SESSION_IF_USERS);
    tcDocument* pDoc = call.Doc();
    if (!pDoc)
        return false;
    const std::shared_ptr<const tsSearchResults> pResults = KeptSearch(pDoc, request, 0, nullptr, nullptr);
    if (!pResults)
        return false;
    results = *pResults;
    for (auto* pList : {&results.m_aExact, &results.m_aInexact})
        for (tsSearchMatch& m : *pList)
            if (m.m_sHTML.empty())
                m.m_sHTML = tFromUTF8(m.m_sHTML8);
    return true;
}

std::shared_ptr<const tcVantorServer::tsReplyText>
tcVantorServer::CachedSearchReply(const std::wstring& sSessionID, const tsSearchRequest& request, int nForm,
                                  const std::function<tsReplyText(const tsSearchResults&)>& fBuild)
{
    if (nForm < 0 || nForm > 1)
        return nullptr;
    // The session is checked on every call: only the results are kept.
    tcSessionCall call(*this, sSessionID, tcSessionCall::SHARED, tcSessionCall::SESSION_IF_USERS);
    tcDocument* pDoc = call.Doc();
    if (!pDoc)
        return nullptr;
    std::shared_ptr<const tsReplyText> pReply;
    KeptSearch(pDoc, request, nForm, &fBuild, &pReply);
    return pReply;
}

std::shared_ptr<const tsSearchResults>
tcVantorServer::KeptSearch(tcDocument* pDoc, const tsSearchRequest& request, int nForm,
                           const std::function<tsReplyText(const tsSearchResults&)>* pBuild,
                           std::shared_ptr<const tsReplyText>* pReply)
{
    std::wstring sQuery = request.m_sQuery;
    tStrTrim(sQuery);
    // Everything the results depend on besides the document: a request
    // that says the same is answered with what was rendered for it.
    std::wstring sKey = sQuery;
    sKey += L'\x1F';
    sKey += request.m_bCaseSensitive ? L'C' : L'c';
    sKey += request.m_bWholeWordOnly ? L'W' : L'w';
    sKey += request.m_bShowUnapproved ? L'U' : L'u';
    sKey += request.m_sFilter;
    for (const auto& kv : request.m_mapFlags)
    {
        sKey += L'\x1F';
        sKey += kv.first;
        sKey += kv.second ? L'1' : L'0';
    }
    tsEntryListStamp stamp;
    stamp.pDoc = pDoc;
    stamp.nHandle = pDoc->GetHandle();
    stamp.nWrites = tServerEditStamp(pDoc);
    const void* pStyles = pDoc->GetCurrentStyles();
    std::shared_ptr<const tsSearchResults> pResults;
    {
        std::lock_guard<std::mutex> guard(m_KeptSearches.mutex);
        if (m_KeptSearches.stamp == stamp && m_KeptSearches.pStyles == pStyles)
        {
            auto it = m_KeptSearches.map.find(sKey);
            if (it != m_KeptSearches.map.end())
            {
                if (pReply && it->second.apReply[nForm])
                {
                    *pReply = it->second.apReply[nForm];
                    return it->second.pResults;
                }
                pResults = it->second.pResults;
            }
        }
    }
    if (!pResults)
    {
        auto pMade = std::make_shared<tsSearchResults>();
        pMade->m_sQuery = sQuery;
        if (!RenderSearch(pDoc, sQuery, request, *pMade))
            return nullptr;
        pResults = std::move(pMade);
    }
    std::shared_ptr<const tsReplyText> pMadeReply;
    if (pReply && pBuild)
        pMadeReply = std::make_shared<const tsReplyText>((*pBuild)(*pResults));
    size_t nBytes = sKey.size() * sizeof(wchar_t);
    for (const auto* pList : {&pResults->m_aExact, &pResults->m_aInexact})
        for (const tsSearchMatch& m : *pList)
            nBytes += sizeof(tsSearchMatch) + m.m_sHTML.size() * sizeof(wchar_t) + m.m_sHTML8.size();
    if (pMadeReply)
        nBytes += pMadeReply->sBytes.size() + pMadeReply->sLogged.size() * sizeof(wchar_t);
    using tKeptMap = decltype(m_KeptSearches.map);
    // The entry is made before the mutex is taken, in a map of the thread's
    // own whose buckets stay: every search of a server asked new queries
    // all the time allocated under the one mutex all its threads take.
    static thread_local tKeptMap t_Spare;
    static thread_local std::vector<tKeptMap::node_type> t_aEvicted;
    tKeptMap::node_type node;
    if (nBytes <= kKeptSearchBytes)
    {
        t_Spare.try_emplace(sKey);
        node = t_Spare.extract(t_Spare.begin());
    }
    // What is dropped is freed after the mutex is released: thousands of
    // replies took long enough to stall every other request behind it.
    tKeptMap dropped;
    {
        std::lock_guard<std::mutex> guard(m_KeptSearches.mutex);
        if (!(m_KeptSearches.stamp == stamp) || m_KeptSearches.pStyles != pStyles)
        {
            dropped.swap(m_KeptSearches.map);
            m_KeptSearches.order.clear();
            m_KeptSearches.nBytes = 0;
            m_KeptSearches.stamp = stamp;
            m_KeptSearches.pStyles = pStyles;
        }
        if (node)
        {
            // The oldest go, as many as make room: dropped all at once when
            // full, tens of thousands were freed by the one request that
            // found the store full, on every thread's memory at once.
            while (!m_KeptSearches.order.empty() && m_KeptSearches.nBytes + nBytes > kKeptSearchBytes)
            {
                auto old = m_KeptSearches.map.extract(*m_KeptSearches.order.front());
                m_KeptSearches.order.pop_front();
                if (old)
                {
                    m_KeptSearches.nBytes -= old.mapped().nBytes;
                    t_aEvicted.push_back(std::move(old));
                }
            }
            auto inserted = m_KeptSearches.map.insert(std::move(node));
            if (inserted.inserted)
                m_KeptSearches.order.push_back(&inserted.position->first);
            tsKeptSearch& kept = inserted.position->second;
            if (!kept.pResults)
                kept.pResults = pResults;
            if (pMadeReply && !kept.apReply[nForm])
                kept.apReply[nForm] = pMadeReply;
            kept.nBytes += nBytes;
            m_KeptSearches.nBytes += nBytes;
            // A key kept already: the node made for it goes with the others.
            if (inserted.node)
                t_aEvicted.push_back(std::move(inserted.node));
        }
    }
    t_aEvicted.clear();
    if (pReply)
        *pReply = std::move(pMadeReply);
    return pResults;
}

void tcVantorServer::DropKept()
{
    {
        std::lock_guard<std::mutex> guard(m_EntryListMutex);
        for (tsKeptEntryList& k : m_aKeptEntryList)
            k = tsKeptEntryList();
    }
    for (tsEntryHTMLShard& shard : m_aEntryHTML)
    {
        std::lock_guard<std::mutex> guard(shard.mutex);
        shard.map.clear();
        shard.use.clear();
        shard.nBytes = 0;
        shard.stamp = tsEntryListStamp();
    }
    {
        std::lock_guard<std::mutex> guard(m_KeptSearches.mutex);
        m_KeptSearches.map.clear();
        m_KeptSearches.order.clear();
        m_KeptSearches.nBytes = 0;
        m_KeptSearches.stamp = tsEntryListStamp();
        m_KeptSearches.pStyles = nullptr;
    }
    std::lock_guard<std::mutex> guard(m_KeptTexts.mutex);
    m_KeptTexts.pTexts.reset();
    m_KeptTexts.stamp = tsEntryListStamp();
    m_KeptTexts.nKnownWrites = 0;
    m_KeptTexts.apEdited.clear();
    m_KeptTexts.bUnknown = false;
}

bool tcVantorServer::KeepsEntryRendering(unsigned nEntryID)
{
    tsEntryHTMLShard& shard = m_aEntryHTML[(nEntryID * 0x9E3779B1u) >> 26];
    std::lock_guard<std::mutex> guard(shard.mutex);
    return shard.map.count(nEntryID) != 0;
}

size_t tcVantorServer::KeptEntryBytes()
{
    size_t n = 0;
    for (tsEntryHTMLShard& shard : m_aEntryHTML)
    {
        std::lock_guard<std::mutex> guard(shard.mutex);
        n += shard.nBytes;
    }
    return n;
}

bool tcVantorServer::KeepsSearchCopy()
{
    std::lock_guard<std::mutex> guard(m_KeptTexts.mutex);
    return m_KeptTexts.pTexts != nullptr;
}

struct tcVantorServer::tsFoldedDocument
{
    // The copy in pieces of one part each, which a first search makes side
    // by side: block n is block n % kPieceBlocks of piece n / kPieceBlocks.
    static constexpr size_t kPieceBlocks = tcFoldedTexts::kDefaultPartBlocks;
    std::vector<tcFoldedTexts> aPieces;
    // The children of every section in section order, one per block;
    // shared by the copies of one structure.
    std::shared_ptr<const std::vector<tcNode*>> pRoots;
    const std::vector<tcNode*>& Roots() const { return *pRoots; }
    // While the copy is made: which pieces are whole, each set once its
    // piece is made, and how many are. A piece not set is never read.
    std::unique_ptr<std::atomic<bool>[]> pDone;
    std::atomic<size_t> nDone{0};

    bool Whole() const { return !pDone || nDone.load(std::memory_order_acquire) == aPieces.size(); }
    bool PieceDone(size_t n) const { return !pDone || pDone[n].load(std::memory_order_acquire); }
    void Candidates(const wchar_t* sPattern, std::vector<size_t>& aOut) const
    {
        tcFoldedTexts::Candidates(aPieces.data(), aPieces.size(), kPieceBlocks, sPattern, aOut);
    }
    // The candidates of one piece, as numbers of the whole copy's blocks.
    void PieceCandidates(size_t nPiece, const wchar_t* sPattern, std::vector<size_t>& aOut) const
    {
        const size_t nWas = aOut.size();
        aPieces[nPiece].Candidates(sPattern, aOut);
        for (size_t i = nWas; i < aOut.size(); ++i)
            aOut[i] += nPiece * kPieceBlocks;
    }
    void Replace(size_t nBlock, tcNode* pRoot) { aPieces[nBlock / kPieceBlocks].Replace(nBlock % kPieceBlocks, pRoot); }
};

void tcVantorServer::WatchSearchCopyPieces(std::function<void(size_t)> fMade)
{
    std::lock_guard<std::mutex> guard(m_KeptTexts.mutex);
    m_KeptTexts.fPieceMade = std::move(fMade);
}

std::shared_ptr<const tcVantorServer::tsFoldedDocument>
tcVantorServer::KeptTexts(tcDocument* pDoc, const std::function<bool()>& fAbandoned)
{
    // Entries of a database or of another program's server are loaded on
    // demand and may be replaced without the write lock: only a document
    // read whole into memory is copied.
    tcIO* pIO = tApp() ? tApp()->GetCurrentIO() : nullptr;
    if (pIO && !dynamic_cast<tcKelvoniFile*>(pIO))
        return nullptr;
    tsEntryListStamp stamp;
    stamp.pDoc = pDoc;
    stamp.nHandle = pDoc->GetHandle();
    stamp.nWrites = tServerEditStamp(pDoc);
    {
        std::lock_guard<std::mutex> guard(m_KeptTexts.mutex);
        if (m_KeptTexts.stamp == stamp && m_KeptTexts.pTexts)
            return m_KeptTexts.pTexts;
    }
    // The copy is made or brought up to date where a wait is no harm.
    if (tServingWhereRead())
    {
        tHandRequestOver();
        return nullptr;
    }
    std::function<void(size_t)> fPieceMade;
    {
        std::unique_lock<std::mutex> guard(m_KeptTexts.mutex);
        bool bAsked = false;
        unsigned nTries = 0;
        for (;;)
        {
            if (m_KeptTexts.stamp == stamp && m_KeptTexts.pTexts)
                return m_KeptTexts.pTexts;
            if (m_KeptTexts.bBuilding)
            {
                // Made by another thread: its pieces made so far serve, and
                // the entries of the others are walked, rather than waited for.
                if (m_KeptTexts.pPartial && m_KeptTexts.partialStamp == stamp)
                    return m_KeptTexts.pPartial;
                m_KeptTexts.changed.wait(guard);
                continue;
            }
            // A request asks the thread that makes the copy ahead and
            // searches its pieces as they come: made here, the copy held
            // up this reply until it was whole. That thread makes it
            // itself, and so does a request whose ask came to nothing (an
            // edit waits for the document, the server stops) or that has
            // only the server's own edits to bring in, which is quick.
            if (fAbandoned || (bAsked && m_KeptTexts.nAheadTries != nTries))
                break;
            if (bAsked)
            {
                m_KeptTexts.changed.wait(guard);
                continue;
            }
            const tsEntryListStamp& was = m_KeptTexts.stamp;
            if (m_KeptTexts.pTexts && !m_KeptTexts.bUnknown && was.pDoc == pDoc && was.nHandle == stamp.nHandle &&
                stamp.nWrites >= was.nWrites && stamp.nWrites - was.nWrites == m_KeptTexts.nKnownWrites)
                break;
            nTries = m_KeptTexts.nAheadTries;
            guard.unlock();
            const bool bStarted = MakeSearchCopyAhead();
            guard.lock();
            if (!bStarted)
                break;
            bAsked = true;
        }
        m_KeptTexts.bBuilding = true;
        fPieceMade = m_KeptTexts.fPieceMade;
    }
    // Whatever way this ends, the next thread may make a copy, and the
    // copy half made is no longer handed out.
    struct tsBuilt
    {
        tsKeptTexts& kept;
        ~tsBuilt()
        {
            std::shared_ptr<const tsFoldedDocument> pDropped;
            {
                std::lock_guard<std::mutex> guard(kept.mutex);
                kept.bBuilding = false;
                pDropped = std::move(kept.pPartial);
            }
            kept.changed.notify_all();
        }
    } built{m_KeptTexts};
    if (auto p = UpdatedTexts(pDoc, stamp))
        return p;
    auto pMade = std::make_shared<tsFoldedDocument>();
    auto pRoots = std::make_shared<std::vector<tcNode*>>();
    tcDictionary* pDict = pDoc->GetDictionary();
    for (int s = 0; pDict && s < pDict->GetNumSections(); ++s)
    {
        tcLanguage* pLang = pDict->GetLanguage(s);
        for (unsigned i = 0; pLang && i < pLang->GetNumChildren(); ++i)
            pRoots->push_back(pLang->GetChild(static_cast<int>(i)));
    }
    const size_t nPieceBlocks = tsFoldedDocument::kPieceBlocks;
    const size_t nPieces = (pRoots->size() + nPieceBlocks - 1) / nPieceBlocks;
    pMade->aPieces.resize(nPieces);
    pMade->pDone.reset(new std::atomic<bool>[nPieces]);
    for (size_t n = 0; n < nPieces; ++n)
        pMade->pDone[n].store(false, std::memory_order_relaxed);
    pMade->pRoots = std::move(pRoots);
    const std::vector<tcNode*>& aRoots = pMade->Roots();
    {
        std::lock_guard<std::mutex> guard(m_KeptTexts.mutex);
        // As big as the copy before, which the document most likely still is.
        if (m_KeptTexts.pTexts && m_KeptTexts.stamp.pDoc == pDoc && m_KeptTexts.stamp.nHandle == stamp.nHandle)
            for (size_t i = 0; i < pMade->aPieces.size() && i < m_KeptTexts.pTexts->aPieces.size(); ++i)
                pMade->aPieces[i].Reserve(m_KeptTexts.pTexts->aPieces[i].GetTextBytes() + 4096, nPieceBlocks);
        m_KeptTexts.pPartial = pMade;
        m_KeptTexts.partialStamp = stamp;
    }
    m_KeptTexts.changed.notify_all();
    // The pieces are copied and indexed apart from each other, under the
    // document's read lock that this call holds: the copying alone took
    // longer than a plain search of every entry.
    std::atomic<bool> bAbandoned{false};
    tForEachChunk(nPieces, tParallelThreads(4), [&](size_t n) {
        tcFoldedTexts& piece = pMade->aPieces[n];
        for (size_t i = n * nPieceBlocks; i < aRoots.size() && i < (n + 1) * nPieceBlocks; ++i)
        {
            // Asked often enough that a waiting edit hardly notices.
            if (fAbandoned && i % 256 == 0 && (bAbandoned.load(std::memory_order_relaxed) || fAbandoned()))
            {
                bAbandoned = true;
                return;
            }
            piece.Add(aRoots[i]);
        }
        piece.Index();
        if (fPieceMade)
            fPieceMade(n);
        pMade->pDone[n].store(true, std::memory_order_release);
        pMade->nDone.fetch_add(1, std::memory_order_acq_rel);
    });
    if (bAbandoned)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_KeptTexts.mutex);
    m_KeptTexts.stamp = stamp;
    m_KeptTexts.pTexts = pMade;
    m_KeptTexts.nKnownWrites = 0;
    m_KeptTexts.apEdited.clear();
    m_KeptTexts.bUnknown = false;
    return pMade;
}

void tcVantorServer::NoteEditedEntry(tcDocument* pDoc, tcEntry* pEntry)
{
    std::lock_guard<std::mutex> guard(m_KeptTexts.mutex);
    if (!m_KeptTexts.pTexts || m_KeptTexts.stamp.pDoc != pDoc)
        return;
    ++m_KeptTexts.nKnownWrites;
    // Beyond a few entries a new copy costs no more.
    if (m_KeptTexts.apEdited.size() >= 64)
        m_KeptTexts.bUnknown = true;
    else if (pEntry)
        m_KeptTexts.apEdited.push_back(pEntry);
}

std::shared_ptr<const tcVantorServer::tsFoldedDocument>
tcVantorServer::UpdatedTexts(tcDocument* pDoc, const tsEntryListStamp& stamp)
{
    std::shared_ptr<const tsFoldedDocument> pOld;
    std::vector<tcEntry*> apEdited;
    {
        std::lock_guard<std::mutex> guard(m_KeptTexts.mutex);
        const tsEntryListStamp& was = m_KeptTexts.stamp;
        // Every write since the copy must be one of the server's own edits:
        // any other (the program's, a script's, an import) changed what
        // nobody noted.
        if (!m_KeptTexts.pTexts || m_KeptTexts.bUnknown || was.pDoc != pDoc || was.nHandle != stamp.nHandle ||
            stamp.nWrites < was.nWrites || stamp.nWrites - was.nWrites != m_KeptTexts.nKnownWrites)
            return nullptr;
        pOld = m_KeptTexts.pTexts;
        apEdited = m_KeptTexts.apEdited;
    }
    // The entries stand where they stood (an edit may have moved one).
    size_t nAt = 0;
    tcDictionary* pDict = pDoc->GetDictionary();
    for (int s = 0; pDict && s < pDict->GetNumSections(); ++s)
    {
        tcLanguage* pLang = pDict->GetLanguage(s);
        for (unsigned i = 0; pLang && i < pLang->GetNumChildren(); ++i, ++nAt)
            if (nAt >= pOld->Roots().size() || pOld->Roots()[nAt] != pLang->GetChild(static_cast<int>(i)))
                return nullptr;
    }
    if (nAt != pOld->Roots().size())
        return nullptr;
    auto pMade = std::make_shared<tsFoldedDocument>();
    pMade->aPieces = pOld->aPieces;
    pMade->pRoots = pOld->pRoots;
    for (tcEntry* pEntry : apEdited)
    {
        const std::vector<tcNode*>& aRoots = pMade->Roots();
        auto it = std::find(aRoots.begin(), aRoots.end(), static_cast<tcNode*>(pEntry));
        if (it == aRoots.end())
            return nullptr;
        pMade->Replace(static_cast<size_t>(it - aRoots.begin()), pEntry);
    }
    std::lock_guard<std::mutex> guard(m_KeptTexts.mutex);
    m_KeptTexts.stamp = stamp;
    m_KeptTexts.pTexts = pMade;
    m_KeptTexts.nKnownWrites = 0;
    m_KeptTexts.apEdited.clear();
    return pMade;
}

bool tcVantorServer::RenderSearch(tcDocument* pDoc, const std::wstring& sQuery, const tsSearchRequest& request,
                                  tsSearchResults& results)
{
    tsSearchContext context;
    context.m_bFindAll = true;
    context.m_bCaseSensitive = request.m_bCaseSensitive;
    context.m_bWholeWord = request.m_bWholeWordOnly;
    context.m_bSearchListValues = false;
    context.m_bUseRegEx = false;

    std::vector<std::unique_ptr<tcSearchNodeCondition>> apOwned;
    std::unordered_set<tcNodeCondition*> mask;
    tcDTD* pDTD = pDoc->GetDTD();
    const std::vector<tcAttributeDesc> aTerms = TermFields(pDoc);
    for (size_t k = 0; k < aTerms.size(); ++k)
    {
        tcElement* pElem = pDTD ? pDTD->GetElementByID(aTerms[k].idElement) : nullptr;
        if (!pElem)
            continue;
        if (!FlagOr(request.m_mapFlags, L"Include" + std::to_wstring(k), true))
        {
            apOwned.emplace_back(new tcMaskConditionElement(pElem));
            context.m_setExclusions.insert(apOwned.back().get());
        }
    }
    if (!request.m_bShowUnapproved)
    {
        apOwned.emplace_back(new tcMaskConditionUnapproved(pDoc));
        context.m_setExclusions.insert(apOwned.back().get());
        apOwned.emplace_back(new tcMaskConditionUnapproved(pDoc));
        mask.insert(apOwned.back().get());
    }
    for (size_t m = 0; m < aTerms.size(); ++m)
    {
        tcElement* pElem = pDTD ? pDTD->GetElementByID(aTerms[m].idElement) : nullptr;
        if (pElem && !FlagOr(request.m_mapFlags, L"Show" + std::to_wstring(m), true))
        {
            apOwned.emplace_back(new tcMaskConditionElement(pElem));
            mask.insert(apOwned.back().get());
        }
    }

    // The included languages go first, at the place of the first language,
    // in a private copy of the entry's item list: the style set is shared
    // with the GUI and other requests.
    std::unique_ptr<tcElementOrderItems> pOrderCopy;
    // One exporter renders every entry of the request: making one per
    // entry was a good part of rendering a small one.
    tcKeptExporter pExporter;
    {
        std::vector<tcElement*> apIncluded, apTerms;
        for (size_t k = 0; k < aTerms.size(); ++k)
            if (tcElement* pElem = pDTD ? pDTD->GetElementByID(aTerms[k].idElement) : nullptr)
            {
                apTerms.push_back(pElem);
                if (FlagOr(request.m_mapFlags, L"Include" + std::to_wstring(k), true))
                    apIncluded.push_back(pElem);
            }
        tcStyles* pStyles = pDoc->GetCurrentStyles();
        tcOrder* pOrder = pStyles ? pStyles->GetOrder() : nullptr;
        tcElement* pEntryElem = pDTD ? pDTD->GetElementByID(ID_ENTRY_ELEMENT) : nullptr;
        tcElementOrderItems* pItems = nullptr;
        // Looked up without GetOrderElement, which would append a list.
        for (unsigned i = 0; pOrder && pEntryElem && i < pOrder->GetNumElements(); ++i)
            if (tcElementOrderItems* p = pOrder->GetOrderElementByIndex(i))
                if (p->GetElement() == pEntryElem)
                {
                    pItems = p;
                    break;
                }
        if (!apIncluded.empty() && pItems)
        {
            std::vector<tcOrderItem*> aItems;
            for (unsigned i = 0; i < pItems->GetNumOrderItems(); ++i)
                aItems.push_back(pItems->GetOrderItem(i));
            int p = -1;
            for (size_t i = 0; i < aItems.size() && p < 0; ++i)
                if (aItems[i] && aItems[i]->GetType() == ORDER_ELEMENT &&
                    std::find(apTerms.begin(), apTerms.end(), static_cast<tcOrderElement*>(aItems[i])->GetElement()) !=
                        apTerms.end())
                    p = static_cast<int>(i);
            if (p >= 0)
            {
                for (size_t k = 0; k < apIncluded.size(); ++k)
                {
                    const int q = GetCurrentIndexHelper(aItems, apIncluded[k]);
                    const int nTo = p + static_cast<int>(k);
                    if (q > nTo)
                        std::rotate(aItems.begin() + nTo, aItems.begin() + q, aItems.begin() + q + 1);
                }
                pOrderCopy.reset(new tcElementOrderItems(pEntryElem));
                for (tcOrderItem* pItem : aItems)
                {
                    tcOrderItem* pNew = nullptr;
                    if (!pItem)
                        continue;
                    if (pItem->GetType() == ORDER_ELEMENT)
                        pNew = new tcOrderElement(static_cast<tcOrderElement*>(pItem)->GetElement());
                    else if (pItem->GetType() == ORDER_ATTRIBUTE)
                        pNew = new tcOrderAttribute(static_cast<tcOrderAttribute*>(pItem)->GetAttribute());
                    else
                        pNew = new tcOrderPCDATA;
                    pNew->SetVisible(pItem->IsVisible());
                    pOrderCopy->AddOrderItem(pNew);
                }
                if (pExporter.get())
                    pExporter->m_mapOrderOverrides[pEntryElem] = pOrderCopy.get();
            }
        }
    }

    std::unique_ptr<tcFilterAttrListItem> pFilter;
    if (!request.m_sFilter.empty())
    {
        std::vector<std::wstring> aParts;
        tcStrTok::StrTokFast(request.m_sFilter.c_str(), aParts, L'|');
        if (aParts.size() >= 3 && aParts[0] == L"AttributeValue")
        {
            std::vector<std::wstring> aNames;
            tcStrTok::StrTokFast(aParts[1].c_str(), aNames, L'/');
            if (aNames.size() >= 2)
            {
                tcAttribute* pAttr = tFindAttributeByName(pDTD, aNames[0].c_str(), aNames[1].c_str());
                if (pAttr && (pAttr->GetType() == ATTR_LISTN || pAttr->GetType() == ATTR_LISTNS) && pAttr->GetList())
                {
                    pFilter.reset(new tcFilterAttrListItem);
                    pFilter->m_pElement = pAttr->GetOwnerElement();
                    pFilter->m_pAttribute = pAttr;
                    pFilter->m_nItemID = tStringToID(aParts[2].c_str());
                }
            }
        }
    }

    const auto t0 = std::chrono::steady_clock::now();
    tsHighlight hitRecord;
    hitRecord.Style = HitStyle();
    SFormat format;
    format.FormatFrequency = format.FormatTimestamps = format.FormatUsernames = false;
    format.bIncompleteMarker = format.bHyperlink = format.bNoTransforms = false;
    format.bExpandTildes = format.FormatEntities = true;
    format.ShowNotes = false;
    std::vector<tsSearchResult> aHits;
    std::vector<tsHighlight> aHighlights;
    // One entry as the Part's pass sees it.
    auto SearchChild = [&](tcNode* pChild) {
        if (!pChild || !tRequestLoadSafe(pChild))
            return;
        if (pFilter && !(pChild->GetElement() == pFilter->m_pElement && pFilter->Pass(pChild, nullptr)))
            return;
        aHits.clear();
        if (!tSearch(sQuery.c_str(), pChild, aHits, context) || aHits.empty())
            return;
        tsSearchMatch match;
        match.m_nEntryID = pChild->GetID();
        match.m_nScore = 50;
        bool bExact = false;
        // The records of the entries before keep their style (which the
        // renderer only reads): a style is copied only for a record more.
        aHighlights.resize(aHits.size(), hitRecord);
        for (size_t i = 0; i < aHits.size(); ++i)
        {
            const tsSearchResult& hit = aHits[i];
            tsHighlight& h = aHighlights[i];
            h.pNode = hit.m_pNode;
            h.pAttribute = hit.m_pAttribute;
            h.nStart = static_cast<int>(hit.m_nPos);
            h.nLength = static_cast<int>(hit.m_nLen);
            for (const tcAttributeDesc& d : aTerms)
            {
                if (!hit.m_pNode || hit.m_pNode->GetElementTypeID() != d.idElement || !hit.m_pAttribute ||
                    hit.m_pAttribute->GetID() != d.idAttribute)
                    continue;
                const std::wstring sText = hit.m_pNode->GetAttributeDisplayAsString(hit.m_pAttribute, nullptr);
                if (hit.m_nPos == 0 && hit.m_nLen == sText.size())
                {
                    bExact = true;
                    match.m_nScore = 100;
                    break;
                }
                match.m_nScore = std::max(match.m_nScore, 90);
            }
        }
        std::string sHTML;
        sHTML.reserve(1000);
        // The exporter is this request's own: renderings of other requests
        // run beside this one.
        Entry2HTML(sHTML, pChild, format, &aHighlights, 0, 0, false, &mask, pExporter.get(), true);
        // Kept as written: the reply goes out in UTF-8, and only a caller
        // of Search asks for the wide text.
        match.m_sHTML8 = std::move(sHTML);
        (bExact ? results.m_aExact : results.m_aInexact).push_back(std::move(match));
    };
    // The kept copy of the texts names every entry that may hold a hit;
    // the others would be walked for nothing.
    const bool bCovers = tcFoldedTexts::Covers(context);
    if (!bCovers)
        tHandRequestOver();
    std::shared_ptr<const tsFoldedDocument> pTexts = bCovers ? KeptTexts(pDoc) : nullptr;
    // Served where the request was read, which walks no document whole.
    if (tRequestHandedOver())
        return false;
    // The thread's own, as the ranking's buffers are.
    static thread_local std::vector<size_t> t_aCandidates;
    std::vector<size_t>& aCandidates = t_aCandidates;
    if (pTexts && pTexts->Whole())
    {
        aCandidates.clear();
        pTexts->Candidates(sQuery.c_str(), aCandidates);
        for (size_t n : aCandidates)
            SearchChild(pTexts->Roots()[n]);
    }
    else if (pTexts)
    {
        // The copy is being made, from its first piece on: the pieces are
        // taken from the last, each searched through its copy if made by
        // then and walked if not, and the matches put back in entry order.
        const size_t nPieces = pTexts->aPieces.size();
        const size_t nPieceBlocks = tsFoldedDocument::kPieceBlocks;
        const std::vector<tcNode*>& aRoots = pTexts->Roots();
        // Where the matches of each piece taken end, exact and inexact.
        std::vector<std::pair<size_t, size_t>> aEnds;
        const std::pair<size_t, size_t> begun(results.m_aExact.size(), results.m_aInexact.size());
        for (size_t k = nPieces; k-- > 0;)
        {
            if (pTexts->PieceDone(k))
            {
                aCandidates.clear();
                pTexts->PieceCandidates(k, sQuery.c_str(), aCandidates);
                for (size_t n : aCandidates)
                    SearchChild(aRoots[n]);
            }
            else
                for (size_t n = k * nPieceBlocks; n < aRoots.size() && n < (k + 1) * nPieceBlocks; ++n)
                    SearchChild(aRoots[n]);
            aEnds.emplace_back(results.m_aExact.size(), results.m_aInexact.size());
        }
        auto InEntryOrder = [&](std::vector<tsSearchMatch>& a, size_t std::pair<size_t, size_t>::*pEnd) {
            std::vector<tsSearchMatch> aOrdered;
            aOrdered.reserve(a.size());
            std::move(a.begin(), a.begin() + begun.*pEnd, std::back_inserter(aOrdered));
            for (size_t j = aEnds.size(); j-- > 0;)
                std::move(a.begin() + (j ? aEnds[j - 1] : begun).*pEnd, a.begin() + aEnds[j].*pEnd,
                          std::back_inserter(aOrdered));
            a.swap(aOrdered);
        };
        InEntryOrder(results.m_aExact, &std::pair<size_t, size_t>::first);
        InEntryOrder(results.m_aInexact, &std::pair<size_t, size_t>::second);
    }
    else
    {
        tcDictionary* pDict = pDoc->GetDictionary();
        for (int s = 0; pDict && s < pDict->GetNumSections(); ++s)
        {
            tcLanguage* pLang = pDict->GetLanguage(s);
            for (unsigned i = 0; pLang && i < pLang->GetNumChildren(); ++i)
                SearchChild(pLang->GetChild(static_cast<int>(i)));
        }
    }
    // A search that named most entries keeps no list that long.
    if (aCandidates.capacity() > 4096)
        std::vector<size_t>().swap(aCandidates);
    const int nMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
    tServerLog(L"SEARCH[%d characters]:TOOK:%dms", static_cast<int>(sQuery.size()), nMs);
    std::stable_sort(results.m_aInexact.begin(), results.m_aInexact.end(),
                     [](const tsSearchMatch& a, const tsSearchMatch& b) { return a.m_nScore > b.m_nScore; });
    return true;
}

// ---- tcVantorServer ----

struct tcVantorServer::tsTextsAhead
{
    std::mutex mutex;
    std::condition_variable wake;
    bool bWanted = false;
    bool bBusy = false;
    // The thread runs and looks at bWanted once more before it ends.
    bool bRunning = false;
    bool bEnd = false;
    // Counts the calls to give up; a copy under way stops when it moves.
    std::atomic<unsigned> nAbandoned{0};
    // Counts the asks: one ends a wait to try again.
    std::atomic<unsigned> nAsked{0};
    std::thread thread;

    // The copy under way stops and the thread is waited for; no thread
    // starts after.
    void End()
    {
        std::thread ended;
        {
            std::lock_guard<std::mutex> guard(mutex);
            bEnd = true;
            ended = std::move(thread);
        }
        ++nAbandoned;
        wake.notify_all();
        if (ended.joinable())
            ended.join();
    }

    // Every server's state, so that the process ends the threads at its
    // exit also of a server that is never destroyed. Never freed: a server
    // may be destroyed after the end of the process's statics.
    struct tsAll
    {
        std::mutex mutex;
        std::vector<tsTextsAhead*> a;
    };
    static tsAll& All()
    {
        static tsAll* p = new tsAll;
        return *p;
    }
    struct tsEndAtExit
    {
        ~tsEndAtExit()
        {
            tsAll& all = All();
            std::lock_guard<std::mutex> guard(all.mutex);
            for (tsTextsAhead* p : all.a)
                p->End();
        }
    };
};

tcVantorServer::tcVantorServer() : m_pMutex(new tcMutex), m_pTextsAhead(new tsTextsAhead)
{
    m_mapAuthSessions.max_load_factor(1.0f);
    // Room for the replies a full store holds at a few kilobytes each: a
    // store growing by new queries was made anew under its mutex, which
    // every search of every thread waited for.
    m_KeptSearches.map.reserve(kKeptSearchBytes / 1024);
    tsTextsAhead::tsAll& all = tsTextsAhead::All();
    std::lock_guard<std::mutex> guard(all.mutex);
    all.a.push_back(m_pTextsAhead.get());
}

tcVantorServer::~tcVantorServer()
{
    m_pTextsAhead->End();
    tsTextsAhead::tsAll& all = tsTextsAhead::All();
    std::lock_guard<std::mutex> guard(all.mutex);
    all.a.erase(std::remove(all.a.begin(), all.a.end(), m_pTextsAhead.get()), all.a.end());
}

bool tcVantorServer::MakeSearchCopyAhead()
{
    // Made before the first thread, so ended at exit before what was made
    // earlier and that thread uses.
    static tsTextsAhead::tsEndAtExit s_EndAtExit;
    tsTextsAhead& a = *m_pTextsAhead;
    {
        std::lock_guard<std::mutex> guard(a.mutex);
        if (a.bEnd)
            return false;
        a.bWanted = true;
        // Also when it waits to try again after an edit.
        ++a.nAsked;
        if (!a.bRunning)
        {
            // The thread before has ended, or is just returning.
            if (a.thread.joinable())
                a.thread.join();
            a.bRunning = true;
            a.thread = std::thread([this] { TextsAheadLoop(); });
        }
    }
    a.wake.notify_all();
    return true;
}

void tcVantorServer::EndSearchCopyAhead() { m_pTextsAhead->End(); }

void tcVantorServer::AbandonSearchCopyAhead() { ++m_pTextsAhead->nAbandoned; }

bool tcVantorServer::MakesSearchCopyAhead()
{
    std::lock_guard<std::mutex> guard(m_pTextsAhead->mutex);
    return m_pTextsAhead->bWanted || m_pTextsAhead->bBusy;
}

bool tcVantorServer::RunsSearchCopyAhead()
{
    std::lock_guard<std::mutex> guard(m_pTextsAhead->mutex);
    return m_pTextsAhead->bRunning;
}

void tcVantorServer::TextsAheadLoop()
{
    // Named, so that a look at the process's threads tells it and the
    // helpers it starts (which take its name) from the others.
    pthread_setname_np(pthread_self(), "search copy");
    tsTextsAhead& a = *m_pTextsAhead;
    // A request that asked for the copy waits for a try to end: it then
    // searches the copy or makes one itself.
    auto Tried = [this] {
        {
            std::lock_guard<std::mutex> guard(m_KeptTexts.mutex);
            ++m_KeptTexts.nAheadTries;
        }
        m_KeptTexts.changed.notify_all();
    };
    std::unique_lock<std::mutex> lock(a.mutex);
    auto tRetry = std::chrono::milliseconds(10);
    for (;;)
    {
        if (a.bEnd || !a.bWanted)
        {
            // Nothing more to do: the copy is made, or nothing is served.
            a.bWanted = false;
            a.bRunning = false;
            lock.unlock();
            Tried();
            return;
        }
        a.bWanted = false;
        a.bBusy = true;
        const unsigned nAt = a.nAbandoned.load();
        lock.unlock();
        bool bAgain = false;
        bool bGateBusy = false;
        try
        {
            // Held as a request holds it: a close waits for the copy. Neither
            // the gate nor the lock is waited for: a close on the GUI thread
            // under a write guard of its own would wait for this in turn, and
            // a request that waits for this copy holds both.
            tcServedDocument served(std::try_to_lock);
            tcDocument* pDoc = served.Get();
            bAgain = bGateBusy = !served.Held();
            if (pDoc && pDoc->GetReadersWriter())
            {
                tcReadersWriterReadLock read(pDoc->GetReadersWriter(), std::try_to_lock);
                bool bAbandoned = !read.Held();
                if (!bAbandoned && !KeptTexts(pDoc, [&] { return a.nAbandoned.load() != nAt; }))
                    bAbandoned = a.nAbandoned.load() != nAt;
                bAgain = bAbandoned;
            }
        }
        catch (const std::exception& e)
        {
            // The first search makes the copy then, or says why it could not.
            vkLog(L"Server: the search copy was not made ahead: %ls", tFromUTF8(e.what()).c_str());
        }
        Tried();
        lock.lock();
        a.bBusy = false;
        if (!bAgain)
        {
            tRetry = std::chrono::milliseconds(10);
            continue;
        }
        // An edit goes on: tried again when it may have ended, less often
        // the longer edits keep coming. The gate is held only while a
        // document is attached or closed, briefly: the copy asked for at
        // the attach is made as soon as it is over.
        a.bWanted = true;
        const unsigned nAsked = a.nAsked.load();
        const auto tWait = bGateBusy ? std::chrono::milliseconds(1) : tRetry;
        a.wake.wait_for(lock, tWait, [&] { return a.bEnd || a.nAsked.load() != nAsked; });
        if (!bGateBusy)
            tRetry = std::min<std::chrono::milliseconds>(tRetry * 2, std::chrono::milliseconds(1000));
    }
}

void tcVantorServer::InitSettings()
{
    tcOptions* pOptions = tGetOptions();
    m_bGuestAllowEntryList = pOptions->GetBool(L"/Server/Permissions", L"GuestAllowEntryList", false);
    m_bGuestAllowSearchByID = pOptions->GetBool(L"/Server/Permissions", L"GuestAllowSearchByID", false);
    m_mapGuestPermissions[L"SearchByID"] = m_bGuestAllowSearchByID ? L"true" : L"false";
    m_nSessionTimeoutSeconds = pOptions->GetInt(L"/Server/Sessions", L"SessionTimeoutSeconds", 3600);
    m_nKeptEntryBytes = std::max<size_t>(1u << 20, pOptions->GetInt(L"/Server/Memory", L"KeptEntryReplyBytes", 256u << 20));
    const int nMaxQueue = pOptions->GetInt(L"/Server/Sessions", L"MaxUpdateQueue", 10000);
    m_nMaxUpdateQueue = nMaxQueue > 0 ? static_cast<size_t>(nMaxQueue) : 1;
    m_nMaxUpdateQueueBytes = std::max(4096u, pOptions->GetInt(L"/Server/Sessions", L"MaxUpdateQueueBytes", 16u << 20));
    m_nMaxQueuedUpdates = std::max(1u, pOptions->GetInt(L"/Server/Sessions", L"MaxQueuedUpdates", 200000));
    m_nMaxSessionsPerUser = std::max(1u, pOptions->GetInt(L"/Server/Sessions", L"MaxSessionsPerUser", 512));
    m_nMaxSessionsPerUserPeer =
        std::max(1u, pOptions->GetInt(L"/Server/Sessions", L"MaxSessionsPerUserAddress", 384));
    m_LogonThrottle.SetDelays(pOptions->GetInt(L"/Server/Sessions", L"LogonFailureDelayMs", 300),
                              pOptions->GetInt(L"/Server/Sessions", L"LogonFailureMaxDelayMs", 30000));
    long nStale = 180;
    if (g_pConfig)
        g_pConfig->Read(L"/Database/StaleSessionSeconds", &nStale);
    m_nCheckoutStaleSeconds = static_cast<unsigned>(std::clamp(nStale, 2L, 86400L));
    // Overdue after two of the beats a program on the database keeps.
    long nBeat = 30;
    if (g_pConfig)
        g_pConfig->Read(L"/Database/SessionHeartbeatSeconds", &nBeat);
    m_nCheckoutOverdueSeconds = static_cast<unsigned>(2 * std::clamp(nBeat, 1L, 3600L));
    vkLog(L"SERVER_SETTING:GuestAllowEntryList=%s",
          pOptions->GetBool(L"/Server/Permissions", L"GuestAllowEntryList", false) ? L"T" : L"F");
    vkLog(L"SERVER_SETTING:GuestAllowSearchByID=%s",
          pOptions->GetBool(L"/Server/Permissions", L"GuestAllowSearchByID", false) ? L"T" : L"F");
}

void tcVantorServer::GetServerStatusInfo(const std::wstring& sPrefix, std::map<std::wstring, std::wstring>& statusMap)
{
    // The current document is looked at only through the gate, so that a
    // session's document and user are proved alive before they are read.
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    tcMutexLocker lock(m_pMutex.get());
    // Only live sessions: of the served document, with a user it still
    // lists, not ended and not expired.
    const auto tLimit = std::chrono::steady_clock::now() - std::chrono::seconds(m_nSessionTimeoutSeconds);
    int n = 0;
    for (const auto& kv : m_mapAuthSessions)
    {
        const tsAuthSession& s = kv.second;
        if (!pDoc || s.m_nDocumentHandle != pDoc->GetHandle() || !s.m_sEnded.empty() || !pDoc->GetUserManager() ||
            !pDoc->GetUserManager()->UserExists(s.m_pUser) || s.m_pUser->m_bDeleted ||
            (m_nSessionTimeoutSeconds && s.m_tLastUsed < tLimit))
            continue;
        ++n;
        const std::wstring sKey = sPrefix + L"AuthSessions[" + std::to_wstring(n) + L"]/";
        statusMap[sKey + L"AuthSessionID"] = tMaskSessionID(s.m_sSessionID);
        statusMap[sKey + L"Username"] = s.m_pUser->m_sName;
        auto it = m_mapUpdateQueues.find(kv.first);
        if (it != m_mapUpdateQueues.end())
            statusMap[sKey + L"UpdateQueueSize"] = std::to_wstring(it->second.size());
    }
    statusMap[sPrefix + L"Server/AuthSessions"] = std::to_wstring(n);
}

namespace
{
thread_local unsigned t_nRetryAfterSeconds = 0;

// A user name as a log line may show it: control characters (a forged
// line) become "?", and a very long one is cut.
std::wstring tLoggableUserName(const std::wstring& sUser)
{
    std::wstring s = sUser.substr(0, 64);
    for (wchar_t& c : s)
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029)
            c = L'?';
    return sUser.size() > 64 ? s + L"..." : s;
}
} // namespace

void tSetServerRetryAfter(unsigned nSeconds) { t_nRetryAfterSeconds = nSeconds; }

unsigned tTakeServerRetryAfter()
{
    const unsigned n = t_nRetryAfterSeconds;
    t_nRetryAfterSeconds = 0;
    return n;
}

tsAuthSession tcVantorServer::Auth(const std::wstring& sUser, const std::wstring& sPassword)
{
    tcDebugInfo trace("Auth");
    // Neither the name nor the password as given is logged.
    vkLog(L"USERNAME:(%d characters)", static_cast<int>(sUser.size()));
    tsAuthSession session;
    tcSessionCall call(*this, L"", tcSessionCall::SHARED, tcSessionCall::NO_SESSION);
    tcDocument* pDoc = call.Doc();
    if (!pDoc)
        return session;
    tcUserManager* pUsers = pDoc->GetUserManager();
    if (!pUsers)
        return session;
    // Guessing is slowed per name (from every peer together), per (name,
    // peer) and per peer: while the wait of earlier failures of its keys
    // runs, an attempt is answered at once with the wait it must keep, its
    // password not looked at; its connection is free for the client's next
    // call.
    const std::string sPeer = tServedRequestPeer();
    const std::wstring sShownUser = tLoggableUserName(sUser);
    if (const unsigned nWait = m_LogonThrottle.Admit(sUser, sPeer, tcLogonThrottle::tcClock::now()))
    {
        vkLog(L"Auth for user [%s] from [%s] not checked: the wait of earlier failures has %u ms left",
              sShownUser.c_str(), wxString(sPeer).wc_str(), nWait);
        tSetLogonWaits(nWait, false);
        return session;
    }
    tcUser* pUser = pUsers->Authenticate(sUser, sPassword);
    const auto tChecked = tcLogonThrottle::tcClock::now();
    if (!pUser)
    {
        const unsigned nDelay = m_LogonThrottle.Failed(sUser, sPeer, tChecked);
        vkLog(L"Auth failed for user [%s] from [%s]: wrong name or password; the next attempt waits %u ms",
              sShownUser.c_str(), wxString(sPeer).wc_str(), nDelay);
        tSetLogonWaits(nDelay, true);
        return session;
    }
    m_LogonThrottle.Succeeded(sUser, sPeer, tChecked);
    _tGUID g;
    tCreateGUID(g);
    session.m_pDocument = pDoc;
    session.m_nDocumentHandle = pDoc->GetHandle();
    session.m_pUser = pUser;
    session.m_sSessionID = tGUIDToString(g);
    std::transform(session.m_sSessionID.begin(), session.m_sSessionID.end(), session.m_sSessionID.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    session.m_tLastUsed = std::chrono::steady_clock::now();
    vkLog(L"NEW_AUTH_SESSION[%s]_FOR_USER[%s]", tMaskSessionID(session.m_sSessionID).c_str(),
          pUser->m_sName.c_str());
    tcServerLogRequest::SetUser(pUser->m_sName);
    // What the program changed before this log-on goes to the sessions
    // before it: the new one loads the document as it stands.
    ShareProgramChanges(pDoc);
    tcMutexLocker guard(m_pMutex.get());
    // The cap is the user's own (and the user's from one address): a
    // log-on past it is refused, and no log-on ends a session, so that
    // nobody's log-ons end another's work. Sessions that ended or expired
    // make room first.
    const auto tExpired = std::chrono::steady_clock::now() - std::chrono::seconds(m_nSessionTimeoutSeconds);
    size_t nOfUser = 0;
    size_t nOfUserPeer = 0;
    std::vector<std::wstring> aGone;
    for (const auto& kv : m_mapAuthSessions)
    {
        const tsAuthSession& s = kv.second;
        if (s.m_pUser != pUser || s.m_nDocumentHandle != session.m_nDocumentHandle)
            continue;
        if (!s.m_sEnded.empty() || (m_nSessionTimeoutSeconds && s.m_tLastUsed < tExpired))
            aGone.push_back(kv.first);
        else
        {
            ++nOfUser;
            nOfUserPeer += s.m_sPeer == sPeer;
        }
    }
    if (nOfUser >= m_nMaxSessionsPerUser || nOfUserPeer >= m_nMaxSessionsPerUserPeer)
    {
        const bool bPeer = nOfUser < m_nMaxSessionsPerUser;
        session = tsAuthSession();
        session.m_sRefused = wxString::Format(L"Log-on refused: the user holds %u sessions%s, the most allowed; "
                                              L"log off elsewhere or wait until one expires",
                                              static_cast<unsigned>(bPeer ? nOfUserPeer : nOfUser),
                                              bPeer ? L" from this address" : L"")
                                 .ToStdWstring();
        vkLog(L"Auth for user [%s] from [%s] refused: %u sessions of the user (%u from the address)",
              sShownUser.c_str(), wxString(sPeer).wc_str(), static_cast<unsigned>(nOfUser),
              static_cast<unsigned>(nOfUserPeer));
        return session;
    }
    // Ended or expired: of the same user only, so never another's live one.
    for (const std::wstring& sID : aGone)
        DropSession(sID);
    session.m_sPeer = sPeer;
    m_mapAuthSessions[session.m_sSessionID] = session;
    {
        std::lock_guard<std::mutex> peers(m_PeersMutex);
        ++m_mapSessionPeers[sPeer];
        m_setLiveSessions.insert(session.m_sSessionID);
    }
    return session;
}

bool tcVantorServer::SessionLive(const std::string& sSessionID)
{
    // Session IDs are hexadecimal digits: anything else names none.
    if (sSessionID.empty() || sSessionID.size() > 128)
        return false;
    const std::wstring sID(sSessionID.begin(), sSessionID.end());
    std::lock_guard<std::mutex> lock(m_PeersMutex);
    return m_setLiveSessions.count(sID) > 0;
}

bool tcVantorServer::OpenWithoutSession() const { return m_bOpenToAll; }

bool tcVantorServer::SessionLiveInLine(const std::string& sLineStart)
{
    // A call in the URI names its session as its "authsessionid" member,
    // its quotes and colon percent-encoded or not.
    static const std::string kName = "authsessionid";
    auto itName = std::search(sLineStart.begin(), sLineStart.end(), kName.begin(), kName.end(),
                              [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    if (itName == sLineStart.end())
        return false;
    size_t n = static_cast<size_t>(itName - sLineStart.begin()) + kName.size();
    // What separates the name from its value: quotes, a colon, spaces.
    for (int nSkip = 0; n < sLineStart.size() && nSkip < 16; ++nSkip)
    {
        if (sLineStart.compare(n, 3, "%22") == 0 || sLineStart.compare(n, 3, "%3A") == 0 ||
            sLineStart.compare(n, 3, "%3a") == 0 || sLineStart.compare(n, 3, "%20") == 0)
            n += 3;
        else if (sLineStart[n] == '"' || sLineStart[n] == ':' || sLineStart[n] == ' ' || sLineStart[n] == '=')
            ++n;
        else
            break;
    }
    size_t nEnd = n;
    while (nEnd < sLineStart.size() && nEnd - n < 64 && std::isxdigit(static_cast<unsigned char>(sLineStart[nEnd])))
        ++nEnd;
    return nEnd > n && SessionLive(sLineStart.substr(n, nEnd - n));
}

void tcVantorServer::DropSession(const std::wstring& sSessionID)
{
    m_mapUpdateQueues.erase(sSessionID);
    m_mapGrantedIDs.erase(sSessionID);
    m_mapCreatedIDs.erase(sSessionID);
    auto it = m_mapAuthSessions.find(sSessionID);
    if (it == m_mapAuthSessions.end())
        return;
    {
        std::lock_guard<std::mutex> lock(m_PeersMutex);
        auto itPeer = m_mapSessionPeers.find(it->second.m_sPeer);
        if (itPeer != m_mapSessionPeers.end() && --itPeer->second == 0)
            m_mapSessionPeers.erase(itPeer);
        m_setLiveSessions.erase(sSessionID);
    }
    m_mapAuthSessions.erase(it);
}

size_t tcVantorServer::SweepExpiredSessions()
{
    tcMutexLocker guard(m_pMutex.get());
    if (!m_nSessionTimeoutSeconds)
        return 0;
    const auto tLimit = std::chrono::steady_clock::now() - std::chrono::seconds(m_nSessionTimeoutSeconds);
    std::vector<std::wstring> aGone;
    for (const auto& kv : m_mapAuthSessions)
        if (kv.second.m_tLastUsed < tLimit)
            aGone.push_back(kv.first);
    for (const std::wstring& sID : aGone)
        DropSession(sID);
    // Queues and ranges left by a session that went another way.
    for (auto* pMap : {&m_mapUpdateQueues})
        for (auto it = pMap->begin(); it != pMap->end();)
            it = m_mapAuthSessions.count(it->first) ? std::next(it) : pMap->erase(it);
    for (auto it = m_mapGrantedIDs.begin(); it != m_mapGrantedIDs.end();)
        it = m_mapAuthSessions.count(it->first) ? std::next(it) : m_mapGrantedIDs.erase(it);
    if (!aGone.empty())
        tServerLog(L"%d expired sessions removed", static_cast<int>(aGone.size()));
    return aGone.size();
}

bool tcVantorServer::SessionHeardWithin(const std::wstring& sSessionID, unsigned nSeconds)
{
    tcMutexLocker guard(m_pMutex.get());
    auto it = m_mapAuthSessions.find(sSessionID);
    return it != m_mapAuthSessions.end() &&
           std::chrono::steady_clock::now() - it->second.m_tLastUsed <= std::chrono::seconds(nSeconds);
}

long tcVantorServer::SessionQuietSeconds(const std::wstring& sSessionID)
{
    tcMutexLocker guard(m_pMutex.get());
    auto it = m_mapAuthSessions.find(sSessionID);
    if (it == m_mapAuthSessions.end())
        return -1;
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - it->second.m_tLastUsed)
            .count());
}

tsAuthSession tcVantorServer::GetAuthSessionIDUser(const std::wstring& sSessionID)
{
    tcMutexLocker guard(m_pMutex.get());
    auto it = m_mapAuthSessions.find(sSessionID);
    return it == m_mapAuthSessions.end() ? tsAuthSession() : it->second;
}

bool tcVantorServer::CheckAuthSessionValid(const std::wstring& sSessionID, tcDocument* pDoc, tsAuthSession* pOut)
{
    if (!pDoc)
        return false;
    tcMutexLocker guard(m_pMutex.get());
    auto it = m_mapAuthSessions.find(sSessionID);
    if (it == m_mapAuthSessions.end())
        return false;
    tsAuthSession& s = it->second;
    const auto tNow = std::chrono::steady_clock::now();
    if (m_nSessionTimeoutSeconds &&
        tNow - s.m_tLastUsed > std::chrono::seconds(m_nSessionTimeoutSeconds))
    {
        // Unused too long: gone for good, as if it never existed, and its
        // backlog with it.
        DropSession(std::wstring(it->first));
        return false;
    }
    if (!s.m_pUser || s.m_nDocumentHandle != pDoc->GetHandle())
        return false;
    tcUserManager* pUsers = pDoc->GetUserManager();
    if (!pUsers || !pUsers->UserExists(s.m_pUser) || s.m_pUser->m_bDeleted)
        return false;
    s.m_tLastUsed = tNow;
    tcServerLogRequest::SetUser(s.m_pUser->m_sName);
    if (pOut)
        *pOut = s;
    return true;
}

tcUser* tcVantorServer::CheckAuthSessionID(const std::wstring& sSessionID)
{
    vkLog(L"CheckAuthSessionID");
    if (sSessionID.empty())
        return nullptr;
    tcSessionCall call(*this, sSessionID, tcSessionCall::SHARED);
    return call.Doc() ? call.Session().m_pUser : nullptr;
}

namespace
{
const unsigned PROTOCOL_ENTRY_TYPE = 4;
// At most this many IDs per "io.AssignIDs" (the client asks for 100).
const int MAX_ASSIGN_IDS = 1000;

std::wstring ProtocolToHex(wxMemoryOutputStream& out)
{
    const size_t n = out.GetLength();
    std::vector<unsigned char> a(n);
    if (n)
        out.CopyTo(a.data(), n);
    return tBinToHexHelper(a.data(), static_cast<int>(n));
}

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
    wxMemoryOutputStream out;
    if (!TestCached_WriteNodeToStream(pDoc, &out, pEntry, true))
        return false;
    sHex = ProtocolToHex(out);
    return true;
}

// The entry search: the direct children of the sections, in order.
tcNode* FindSectionEntry(tcDocument* pDoc, unsigned nID)
{
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
        if (tcNode* pSection = pDoc->GetSection(i))
            for (tcNode* pChild : pSection->GetChildren())
                if (pChild && pChild->GetID() == nID)
                    return pChild;
    return nullptr;
}

bool IsEntry(tcNode* pNode) { return pNode && pNode->IsKindOfClass(NODE_ENTRY); }

std::wstring SavedEntryPacket(bool bNew, const std::wstring& sHex, unsigned nID, int nSection,
                              unsigned long long nVersion = 0)
{
    // Member order and form as the reply writer gives them, line end
    // included; the stored version, when there is one, follows the data.
    const std::wstring sVersion =
        nVersion ? L"\",\"Version\":\"" + std::to_wstring(nVersion) : std::wstring();
    return L"{\"\":{\"New\":\"" + std::wstring(bNew ? L"true" : L"false") + L"\",\"NodeData\":\"" + sHex +
           sVersion + L"\",\"NodeID\":\"" + std::to_wstring(nID) + L"\",\"NodeSection\":\"" +
           std::to_wstring(nSection) + L"\"}}\n";
}

std::wstring DeletedEntryPacket(unsigned nID)
{
    return L"{\"\":{\"Command\":\"NodeDeleted\",\"DeletedNodeID\":\"" + std::to_wstring(nID) + L"\"}}";
}

// Makes the session's user the acting user for one edit.
class tcActingUser
{
public:
    tcActingUser(tcDocument* pDoc, tcUser* pUser) : m_pDoc(pDoc) { m_pDoc->SetActingUser(pUser); }
    ~tcActingUser() { m_pDoc->SetActingUser(nullptr); }

private:
    tcDocument* m_pDoc;
};

class tcDocLoadEventsScope
{
public:
    tcDocLoadEventsScope() { tDocLoadEventsSuppress(); }
    ~tcDocLoadEventsScope() { tDocLoadEventsAllow(); }
};
}

// What the served copy held of an entry before a client's save that waits
// for the document's store: the other sessions are handed this until the
// store took the save, and it is put back when the store did not.
struct tsUnstoredSave
{
    unsigned long long nHandle = 0;
    unsigned nID = 0;
    bool bNew = false;
    // The entry as it was; empty for a new one.
    std::wstring sOldHex;
    bool bOldChanged = false;
    unsigned long long nOldVersion = 0;
    // The save's version, and its update for the other sessions.
    unsigned long long nVersion = 0;
    std::wstring sPacket;
    // The saving session took the entry's row for the save.
    bool bRowAdded = false;
    // The node IDs handed to the session that the save used: its again
    // when the save is put back, for the same save sent again.
    std::vector<unsigned> aUsedIDs;
};

namespace
{
using tvUnstored = std::map<unsigned, std::shared_ptr<const tsUnstoredSave>>;

std::mutex& UnstoredMutex()
{
    static std::mutex* p = new std::mutex;
    return *p;
}
std::map<unsigned long long, tvUnstored>& UnstoredSaves()
{
    static auto* p = new std::map<unsigned long long, tvUnstored>;
    return *p;
}

// The entries of document nHandle whose client save waits for the store;
// empty nearly always.
tvUnstored UnstoredOf(unsigned long long nHandle)
{
    std::lock_guard<std::mutex> guard(UnstoredMutex());
    auto it = UnstoredSaves().find(nHandle);
    return it == UnstoredSaves().end() ? tvUnstored() : it->second;
}

void NoteUnstored(const std::shared_ptr<const tsUnstoredSave>& pSave)
{
    std::lock_guard<std::mutex> guard(UnstoredMutex());
    UnstoredSaves()[pSave->nHandle][pSave->nID] = pSave;
}

void ForgetUnstored(const tsUnstoredSave& save)
{
    std::lock_guard<std::mutex> guard(UnstoredMutex());
    auto it = UnstoredSaves().find(save.nHandle);
    if (it == UnstoredSaves().end())
        return;
    it->second.erase(save.nID);
    if (it->second.empty())
        UnstoredSaves().erase(it);
}

// Reads aData into the stored node, which keeps its pointer for the windows
// that show it; the data read cleanly into a fresh node before.
void ReadIntoStoredNode(tcDocument* pDoc, tcNode* pFound, const std::vector<unsigned char>& aData)
{
    if (tcLanguage* pOwner = dynamic_cast<tcLanguage*>(tGetNodeSection(pFound)))
        pOwner->m_bRebuildRefCache = true;
    pFound->DeleteAllChildren();
    tcElement* pElement = pFound->GetElement();
    for (unsigned i = 0; pElement && i < pElement->GetNumAttributes(); ++i)
    {
        tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
        if (pAttr->GetType() != ATTR_LISTN && pAttr->GetType() != ATTR_LISTNS)
            continue;
        const std::vector<unsigned>* pOld = pFound->GetAttributeListN(pAttr);
        const std::vector<unsigned> aOld = pOld ? *pOld : std::vector<unsigned>();
        for (unsigned id : aOld)
            pFound->RemoveAttributeListID(pAttr, id);
    }
    wxMemoryInputStream in(aData.data(), aData.size());
    TestCached_ReadNodeFromStream(pDoc, &in, pFound);
}

// Under the document's write lock, right after the store's answer: each
// changed entry the store did not take (it is still marked changed) shows
// what the served copy held before, at the version the clients were
// handed. The IDs the store took or read again go to aSettled. A new entry
// stays: its client sends it again as a change of it.
void PutBackUnstored(tcDocument* pDoc, const std::vector<std::shared_ptr<const tsUnstoredSave>>& aSaves,
                     std::set<unsigned>& aSettled)
{
    tcDocLoadEventsScope events;
    for (const auto& pSave : aSaves)
    {
        if (!pDoc || pDoc->GetHandle() != pSave->nHandle)
            continue;
        tcEntry* pEntry = dynamic_cast<tcEntry*>(FindEntryInSections(pDoc, pSave->nID));
        if (!pEntry)
            continue;
        if (!pEntry->HasChanged() && !pEntry->IsNew())
        {
            aSettled.insert(pSave->nID);
            continue;
        }
        if (pSave->bNew)
            continue;
        ReadIntoStoredNode(pDoc, pEntry, ProtocolFromHex(pSave->sOldHex));
        pEntry->ClearEditedFlags();
        if (pSave->bOldChanged)
            pEntry->SetChanged(true, false);
        tServerEntryVersionPutBack(pDoc, pSave->nID, pSave->nOldVersion);
        tServerLog(L"SaveEntry(%d): not stored; the served copy holds the stored entry again",
                   static_cast<int>(pSave->nID));
    }
}
} // namespace

std::map<unsigned, unsigned> tServerCheckoutsOf(unsigned long long nDocumentHandle)
{
    std::lock_guard<std::mutex> lock(CheckoutMutex());
    std::map<unsigned, unsigned> out;
    auto it = CheckoutTables().find(nDocumentHandle);
    if (it == CheckoutTables().end())
        return out;
    std::vector<unsigned> aIDs;
    for (const auto& kv : it->second)
        aIDs.push_back(kv.first);
    for (unsigned nID : aIDs)
        if (const tsServerCheckout* pRow = LiveCheckout(it->second, nID))
            out[nID] = pRow->nUser;
    return out;
}

bool tServerClientHoldsCheckout(const tcDocument* pDoc, unsigned nID)
{
    if (!pDoc)
        return false;
    if (tcRemoteSaveScope* pRemote = tcRemoteSaveScope::Current())
        if (pRemote->IsClientEntry(nID))
            return false;
    std::lock_guard<std::mutex> lock(CheckoutMutex());
    auto it = CheckoutTables().find(pDoc->GetHandle());
    return it != CheckoutTables().end() && LiveCheckout(it->second, nID);
}

void tServerForgetCheckouts(unsigned long long nDocumentHandle)
{
    std::lock_guard<std::mutex> lock(CheckoutMutex());
    CheckoutTables().erase(nDocumentHandle);
}

// ---- tcVantorServer: the protocol's operations ----

bool tcVantorServer::GetDocumentConstructionData(const std::wstring& sSessionID,
                                                 std::map<std::wstring, std::wstring>& out,
                                                 std::vector<std::wstring>& aOrder, std::wstring* pError)
{
    tcDebugInfo trace("GetDocumentConstructionData");
    // The write lock: the users' stored passwords are blanked while the
    // "Users" block is written, and no reader may see them so. A document
    // that asks nobody to log on is read without a session, as its entry
    // lists are.
    tcSessionCall call(*this, sSessionID, tcSessionCall::EXCLUSIVE, tcSessionCall::SESSION_IF_USERS);
    tcDocument* pDoc = call.Doc();
    if (!pDoc)
    {
        if (pError)
            *pError = call.Served() ? L"A log-on is required: the session is missing or no longer valid"
                                    : L"No document is being served";
        return false;
    }
    vkLog(L"GetDocumentConstructionData");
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
                aPasswords.push_back(pUser->m_sPassword);
                pUser->m_sPassword.clear();
            }
        wxMemoryOutputStream users;
        SaveBlock_Users(&users, pDoc);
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

bool tcVantorServer::LoadEntry(const std::wstring& sSessionID, unsigned nID, std::wstring& sHex,
                               unsigned long long* pVersion)
{
    tcDebugInfo trace("LoadEntry");
    tcSessionCall call(*this, sSessionID, tcSessionCall::SHARED, tcSessionCall::SESSION_IF_USERS);
    tcDocument* pDoc = call.Doc();
    if (!pDoc)
        return false;
    tcNode* pEntry = FindSectionEntry(pDoc, nID);
    const tvUnstored unstored = UnstoredOf(pDoc->GetHandle());
    auto itUnstored = unstored.find(nID);
    if (!pEntry || (itUnstored != unstored.end() && itUnstored->second->bNew))
    {
        vkLogError(L"LoadEntry: Failed to find entry %d", static_cast<int>(nID));
        return false;
    }
    // A save that waits for the store is not handed on before it is stored.
    if (itUnstored != unstored.end())
    {
        sHex = itUnstored->second->sOldHex;
        if (pVersion)
            *pVersion = itUnstored->second->nOldVersion;
        return true;
    }
    if (!EntryHex(pDoc, pEntry, sHex))
    {
        tServerLog(L"LoadEntry:WriteNode failed");
        vkLogError(L"TestCached_WriteNodeToStream failed");
        return false;
    }
    if (pVersion)
        *pVersion = tServerEntryVersion(pDoc, nID);
    return true;
}

std::shared_ptr<const tcVantorServer::tsKeptEntryPlaces> tcVantorServer::EntryPlaces(tcDocument* pDoc, bool bRenew)
{
    const unsigned long long nHandle = pDoc->GetHandle();
    const unsigned long long nWrites = tServerEditStamp(pDoc);
    std::lock_guard<std::mutex> guard(m_EntryPlacesMutex);
    if (!bRenew && m_pEntryPlaces && m_pEntryPlaces->pDoc == pDoc && m_pEntryPlaces->nHandle == nHandle &&
        m_pEntryPlaces->nWrites == nWrites)
        return m_pEntryPlaces;
    auto pPlaces = std::make_shared<tsKeptEntryPlaces>();
    pPlaces->pDoc = pDoc;
    pPlaces->nHandle = nHandle;
    pPlaces->nWrites = nWrites;
    // The first entry of an ID in section order, as FindSectionEntry.
    for (int i = 0, n = pDoc->GetNumSections(); i < n; ++i)
        if (tcNode* pSection = pDoc->GetSection(i))
        {
            const tcNodeChildren children = pSection->GetChildren();
            pPlaces->mapPlaces.reserve(pPlaces->mapPlaces.size() + children.size());
            for (size_t k = 0; k < children.size(); ++k)
                if (children[k])
                    pPlaces->mapPlaces.emplace(children[k]->GetID(), std::make_pair(i, static_cast<unsigned>(k)));
        }
    m_pEntryPlaces = pPlaces;
    return pPlaces;
}

bool tcVantorServer::LoadEntries(const std::wstring& sSessionID, const std::vector<unsigned>& aIDs,
                                 std::vector<std::pair<unsigned, std::wstring>>& aOut,
                                 std::vector<unsigned long long>* pVersions)
{
    tcDebugInfo trace("LoadEntries");
    tcSessionCall call(*this, sSessionID, tcSessionCall::SHARED, tcSessionCall::SESSION_IF_USERS);
    tcDocument* pDoc = call.Doc();
    if (!pDoc)
        return false;
    // A batch looks its IDs up in the places of the section entries, kept
    // until the document changes: a search per ID would make loading a
    // large document quadratic, and so would an index built per batch. A
    // place that no longer holds its ID renews them, once a batch.
    std::shared_ptr<const tsKeptEntryPlaces> pPlaces;
    bool bRenewed = false;
    const auto Find = [&](unsigned nID) -> tcNode* {
        if (!pPlaces)
            pPlaces = EntryPlaces(pDoc, false);
        for (;;)
        {
            auto it = pPlaces->mapPlaces.find(nID);
            if (it == pPlaces->mapPlaces.end())
                return nullptr;
            tcNode* pSection = pDoc->GetSection(it->second.first);
            tcNode* pChild = pSection && it->second.second < pSection->GetNumChildren()
                                 ? pSection->GetChildren()[it->second.second]
                                 : nullptr;
            if (pChild && pChild->GetID() == nID)
                return pChild;
            if (bRenewed)
                return FindSectionEntry(pDoc, nID);
            bRenewed = true;
            pPlaces = EntryPlaces(pDoc, true);
        }
    };
    std::set<unsigned> seen;
    // Saves that wait for the store are handed out as the store holds them.
    const tvUnstored unstored = UnstoredOf(pDoc->GetHandle());
    for (unsigned nID : aIDs)
    {
        tcNode* pEntry = aIDs.size() > 8 ? Find(nID) : FindSectionEntry(pDoc, nID);
        if (!pEntry || !seen.insert(nID).second)
            continue;
        auto itUnstored = unstored.empty() ? unstored.end() : unstored.find(nID);
        if (itUnstored != unstored.end())
        {
            if (itUnstored->second->bNew)
                continue;
            aOut.emplace_back(nID, itUnstored->second->sOldHex);
            if (pVersions)
                pVersions->push_back(itUnstored->second->nOldVersion);
            continue;
        }
        std::wstring sHex;
        if (!EntryHex(pDoc, pEntry, sHex))
        {
            vkLogError(L"TestCached_WriteNodeToStream failed");
            aOut.clear();
            if (pVersions)
                pVersions->clear();
            return false;
        }
        aOut.emplace_back(nID, std::move(sHex));
        if (pVersions)
            pVersions->push_back(tServerEntryVersion(pDoc, nID));
    }
    return true;
}

bool tcVantorServer::RequestCheckout(const std::wstring& sSessionID, unsigned nID, tcCheckout& status,
                                     unsigned long long* pVersion)
{
    tcDebugInfo trace("RequestCheckout");
    status = tcCheckout();
    unsigned long long nHandle = 0;
    bool bAdded = false;
    {
        tcSessionCall call(*this, sSessionID, tcSessionCall::EXCLUSIVE);
        if (!call.Served())
            return false;
        tServerLog(L"RequestCheckout(%d)", static_cast<int>(nID));
        tcDocument* pDoc = call.Doc();
        const tsAuthSession& session = call.Session();
        if (!pDoc || !session.m_pUser)
        {
            tServerLog(L"RequestCheckout Error: No user");
            return false;
        }
        // A check-out is the right to change the entry: it takes that right,
        // and an entry that exists.
        if (!tGivenUserHasPrivilege(session.m_pUser, PRIVILEGE_EDIT_ENTRIES, pDoc))
        {
            tServerLog(L"RequestCheckout Error: user %d may not edit entries",
                       static_cast<int>(session.m_pUser->m_nID));
            status.m_sWhy = L"Your user may not edit entries of this document.";
            return false;
        }
        if (!IsEntry(FindSectionEntry(pDoc, nID)))
        {
            tServerLog(L"RequestCheckout Error: no entry %d", static_cast<int>(nID));
            status.m_sWhy = L"The entry is not in the served document; another user may have deleted it.";
            return false;
        }
        const unsigned nUser = session.m_pUser->m_nID;
        std::lock_guard<std::mutex> guard(CheckoutMutex());
        tvCheckoutTable& table = CheckoutTables()[pDoc->GetHandle()];
        tsServerCheckout* pRow = LiveCheckout(table, nID);
        if (!pRow)
        {
            table[nID] = tsServerCheckout{nUser, this, session.m_sSessionID};
            bAdded = true;
            tServerLog(L"Checking out: %d to %d", static_cast<int>(nID), static_cast<int>(nUser));
        }
        else if (HeldBy(*pRow, this, session.m_sSessionID))
            tServerLog(L"Already checked out to caller: %d to %d", static_cast<int>(nID), static_cast<int>(nUser));
        else
        {
            // Another session, of another user or of the same one: each
            // session is a holder of its own.
            tServerLog(L"Already checked out to someone else: %d to %d", static_cast<int>(nID),
                       static_cast<int>(pRow->nUser));
            status.m_nStatus = CHECKOUT_CHECKEDOUT;
            // The reply names no holder; its reason does.
            const std::wstring sName = HolderName(pDoc, pRow->nUser);
            status.m_sWhy = (sName.empty() ? std::wstring(L"Another user has it checked out")
                                           : L"It is checked out to " + sName) +
                            (pRow->nUser == nUser ? L" in another session" : L"") + L".";
            const std::wstring sQuiet = QuietHolderText(*pRow, sName);
            if (!sQuiet.empty())
                status.m_sWhy += L" " + sQuiet;
            return false;
        }
        status.m_nStatus = CHECKOUT_CHECKEDOUTSELF;
        status.m_nUserID = nUser;
        nHandle = pDoc->GetHandle();
        if (!tServerHasStore())
        {
            if (pVersion)
                *pVersion = tServerEntryVersion(pDoc, nID);
            // Where the document's store keeps check-outs, the client's
            // edit is the serving program's: it holds the entry there too.
            tServerQueueHoldCheckout(pDoc, nID);
            return true;
        }
    }
    // A database: another program may have saved the entry since the served
    // copy was read, or hold it now. The store's check-out is taken for the
    // client before it edits, and brings the stored entry in first; no lock
    // of the document is held while the GUI thread does that.
    const int nStore = tServerStoreCheckout(nHandle, nID);
    if (nStore != 1)
    {
        tServerLog(nStore == 0    ? L"RequestCheckout(%d) refused: another program holds the entry in the database"
                   : nStore == -1 ? L"RequestCheckout(%d) refused: the entry was deleted in the database"
                                  : L"RequestCheckout(%d) refused: the database could not be asked in time",
                   static_cast<int>(nID));
        if (bAdded)
        {
            std::lock_guard<std::mutex> guard(CheckoutMutex());
            CheckoutTables()[nHandle].erase(nID);
        }
        status = tcCheckout();
        if (nStore == 0)
        {
            status.m_nStatus = CHECKOUT_CHECKEDOUT;
            // The database's holder, and what it knows of that program.
            tcCheckout stored;
            std::wstring sName;
            if (tServerStoreCheckoutStatus(nHandle, nID, stored, false) && stored.m_nUserID)
            {
                tcSessionCall call(*this, sSessionID, tcSessionCall::SHARED);
                if (call.Doc() && call.Doc()->GetHandle() == nHandle)
                    sName = HolderName(call.Doc(), stored.m_nUserID);
            }
            status.m_sWhy = (sName.empty() ? std::wstring(L"Another program has it checked out in the database")
                                           : L"It is checked out in the database to " + sName) +
                            L"." + StoreHolderText(stored);
        }
        else
            status.m_sWhy = nStore == -1 ? L"The entry was deleted in the database by another program."
                                         : L"The database could not be asked in time; please try again shortly.";
        return false;
    }
    tcSessionCall call(*this, sSessionID, tcSessionCall::SHARED);
    if (!call.Doc() || call.Doc()->GetHandle() != nHandle)
        return false;
    // The version of what the store holds now, which the client's copy is
    // then loaded to.
    if (pVersion)
        *pVersion = tServerEntryVersion(call.Doc(), nID);
    return true;
}

bool tcVantorServer::GetCheckoutStatus(const std::wstring& sSessionID, unsigned nID, tcCheckout& status)
{
    tcDebugInfo trace("GetCheckoutStatus");
    status = tcCheckout();
    tServerLog(L"GetCheckoutStatus");
    unsigned long long nHandle = 0;
    {
        tcSessionCall call(*this, sSessionID, tcSessionCall::SHARED);
        if (!call.Served())
        {
            tServerLog(L"No document error");
            return false;
        }
        tcDocument* pDoc = call.Doc();
        const tsAuthSession& session = call.Session();
        if (!pDoc || !session.m_pUser)
            return false;
        std::lock_guard<std::mutex> guard(CheckoutMutex());
        const tsServerCheckout* pRow = LiveCheckout(CheckoutTables()[pDoc->GetHandle()], nID);
        if (pRow)
        {
            status.m_nUserID = pRow->nUser;
            if (HeldBy(*pRow, this, session.m_sSessionID))
            {
                tServerLog(L"Return CHECKOUT_CHECKEDOUTSELF");
                status.m_nStatus = CHECKOUT_CHECKEDOUTSELF;
            }
            else
            {
                tServerLog(L"Return CHECKOUT_CHECKEDOUT");
                status.m_nStatus = CHECKOUT_CHECKEDOUT;
                status.m_sWhy = QuietHolderText(*pRow, HolderName(pDoc, pRow->nUser));
            }
            return true;
        }
        if (!tServerHasStore())
        {
            tServerLog(L"Return CHECKOUT_NOTCHECKEDOUT");
            status.m_nStatus = CHECKOUT_NOTCHECKEDOUT;
            return true;
        }
        nHandle = pDoc->GetHandle();
    }
    // A database: another program may hold the entry there. The serving
    // program's own hold is a client's, whose row went with its save.
    tcCheckout stored;
    if (tServerStoreCheckoutStatus(nHandle, nID, stored, false) && stored.m_nStatus == CHECKOUT_CHECKEDOUT)
    {
        tServerLog(L"Return CHECKOUT_CHECKEDOUT (held in the database)");
        status.m_nStatus = CHECKOUT_CHECKEDOUT;
        status.m_nUserID = stored.m_nUserID;
        // Whether the holder's program has ended or is overdue.
        status.m_sWhy = StoreHolderText(stored);
        if (!status.m_sWhy.empty())
            status.m_sWhy.erase(0, 1);
        return true;
    }
    tServerLog(L"Return CHECKOUT_NOTCHECKEDOUT");
    status.m_nStatus = CHECKOUT_NOTCHECKEDOUT;
    return true;
}

int tcVantorServer::ReleaseCheckouts(const std::wstring& sSessionID)
{
    tcDebugInfo trace("ReleaseCheckouts");
    tcSessionCall call(*this, sSessionID, tcSessionCall::EXCLUSIVE);
    tcDocument* pDoc = call.Doc();
    const tsAuthSession& session = call.Session();
    if (!pDoc || !session.m_pUser)
        return 0;
    std::lock_guard<std::mutex> guard(CheckoutMutex());
    tvCheckoutTable& table = CheckoutTables()[pDoc->GetHandle()];
    int nReleased = 0;
    // Only this session's: another session of the same user holds its own.
    for (auto it = table.begin(); it != table.end();)
        if (HeldBy(it->second, this, session.m_sSessionID))
        {
            it = table.erase(it);
            ++nReleased;
        }
        else
            ++it;
    tServerLog(L"ReleaseCheckouts: %d released", nReleased);
    return nReleased;
}

bool tcVantorServer::AssignIDs(const std::wstring& sSessionID, int nNum, std::vector<unsigned>& aIDs,
                               std::wstring* pError)
{
    tcDebugInfo trace("AssignIDs");
    if (nNum < 0)
        nNum = 50;
    if (nNum > MAX_ASSIGN_IDS)
        nNum = MAX_ASSIGN_IDS;
    tcSessionCall call(*this, sSessionID, tcSessionCall::EXCLUSIVE);
    if (!call.Served())
        return false;
    tcDocument* pDoc = call.Doc();
    const tsAuthSession& session = call.Session();
    if (!pDoc || !session.m_pUser)
    {
        tServerLog(L"AssignIDs Error: No user");
        if (pError)
            *pError = L"the server no longer knows this session";
        return false;
    }
    // IDs are for nodes the caller will save: only for one who may.
    if (!tGivenUserHasPrivilege(session.m_pUser, PRIVILEGE_EDIT_ENTRIES, pDoc) &&
        !tGivenUserHasPrivilege(session.m_pUser, PRIVILEGE_CREATE_ENTRIES, pDoc))
    {
        tServerLog(L"AssignIDs Error: user %d may neither edit nor create entries",
                   static_cast<int>(session.m_pUser->m_nID));
        if (pError)
            *pError = L"you may neither create nor edit entries in this document";
        return false;
    }
    tcIDAssigner* pAssigner = pDoc->GetIDAssigner();
    if (!pAssigner)
        return false;
    if (pAssigner->NumIDsLeft() < static_cast<unsigned>(nNum))
    {
        tServerLog(L"AssignIDs Error: %d IDs asked, %u left", nNum, pAssigner->NumIDsLeft());
        if (pError)
            *pError = L"The document has no node IDs left to assign";
        return false;
    }
    aIDs.reserve(static_cast<size_t>(nNum));
    for (int i = 0; i < nNum; ++i)
    {
        const unsigned nID = pAssigner->AssignID();
        if (!nID)
        {
            if (pError)
                *pError = L"The document has no node IDs left to assign";
            break;
        }
        aIDs.push_back(nID);
    }
    GrantIDs(session.m_sSessionID, aIDs);
    return !aIDs.empty() || nNum == 0;
}

void tcVantorServer::GrantIDs(const std::wstring& sSessionID, const std::vector<unsigned>& aIDs)
{
    tcMutexLocker guard(m_pMutex.get());
    auto& ranges = m_mapGrantedIDs[sSessionID];
    for (unsigned nID : aIDs)
    {
        // Consecutive IDs (the usual case) extend the range before them.
        auto it = ranges.upper_bound(nID);
        if (it != ranges.begin() && std::prev(it)->second == nID)
            std::prev(it)->second = nID + 1;
        else
            ranges[nID] = nID + 1;
    }
    // A session that asks without end keeps only its latest ranges (one
    // client's consecutive blocks merge into one).
    while (ranges.size() > kMaxGrantedRanges)
        ranges.erase(ranges.begin());
}

bool tcVantorServer::TakeGrantedIDs(const std::wstring& sSessionID, const std::vector<unsigned>& aIDs)
{
    tcMutexLocker guard(m_pMutex.get());
    auto itSession = m_mapGrantedIDs.find(sSessionID);
    if (itSession == m_mapGrantedIDs.end())
        return aIDs.empty();
    auto& ranges = itSession->second;
    auto tFind = [&](unsigned nID) {
        auto it = ranges.upper_bound(nID);
        return it != ranges.begin() && nID < std::prev(it)->second ? std::prev(it) : ranges.end();
    };
    std::set<unsigned> seen;
    for (unsigned nID : aIDs)
        if (!seen.insert(nID).second || tFind(nID) == ranges.end())
            return false;
    for (unsigned nID : aIDs)
    {
        auto it = tFind(nID);
        const unsigned nLow = it->first, nHigh = it->second;
        ranges.erase(it);
        if (nLow < nID)
            ranges[nLow] = nID;
        if (nID + 1 < nHigh)
            ranges[nID + 1] = nHigh;
    }
    return true;
}

unsigned tcVantorServer::RetrieveNextID(const std::wstring& sSessionID)
{
    tcDebugInfo trace("RetrieveNextID");
    tcSessionCall call(*this, sSessionID, tcSessionCall::SHARED);
    tcDocument* pDoc = call.Doc();
    if (!pDoc || !pDoc->GetIDAssigner())
        return 0;
    return pDoc->GetIDAssigner()->RetrieveNextID();
}

void tcVantorServer::NoteCreatedBySession(const std::wstring& sSessionID, unsigned nID)
{
    tcMutexLocker guard(m_pMutex.get());
    if (m_mapAuthSessions.count(sSessionID))
        m_mapCreatedIDs[sSessionID].insert(nID);
}

bool tcVantorServer::CreatedBySession(const std::wstring& sSessionID, unsigned nID)
{
    tcMutexLocker guard(m_pMutex.get());
    auto it = m_mapCreatedIDs.find(sSessionID);
    return it != m_mapCreatedIDs.end() && it->second.count(nID);
}

void tcVantorServer::QueueUpdate(const std::wstring& sCallerSessionID, const std::wstring& sText)
{
    const auto pPacket = std::make_shared<const std::wstring>(sText);
    const std::wstring& sPacket = *pPacket;
    tcMutexLocker guard(m_pMutex.get());
    for (const auto& kv : m_mapAuthSessions)
    {
        if (kv.first == sCallerSessionID)
            continue;
        tsUpdateQueue& queue = m_mapUpdateQueues[kv.first];
        const size_t nBytes = sPacket.size() * sizeof(wchar_t);
        // One packet always fits an empty queue, however long its entry:
        // its text is held once for every queue, and a long entry saved
        // must reach the others' polls rather than make them all reload.
        if (queue.m_aRecords.size() >= m_nMaxUpdateQueue ||
            (!queue.m_aRecords.empty() && queue.m_nChars * sizeof(wchar_t) + nBytes > m_nMaxUpdateQueueBytes))
        {
            // A client that does not poll must not make the server grow
            // without end; it reloads what it shows when it polls again.
            if (!queue.m_bDropped)
                tServerLog(L"Update queue of session %s overflowed; its backlog is dropped",
                           tMaskSessionID(kv.first).c_str());
            queue.m_aRecords.clear();
            queue.m_nChars = 0;
            queue.m_bDropped = true;
        }
        tsUpdateRecord record;
        record.m_nNumber = ++m_nNextUpdateNumber;
        record.m_pPacket = pPacket;
        queue.m_nChars += sPacket.size();
        queue.m_aRecords.push_back(std::move(record));
    }
    // All queues together are held to a cap too, or many sessions that do
    // not poll would hold sessions times saves: the session heard from
    // longest ago reloads first.
    size_t nTotal = 0;
    for (const auto& kv : m_mapUpdateQueues)
        nTotal += kv.second.size();
    while (nTotal > m_nMaxQueuedUpdates)
    {
        auto itOldest = m_mapUpdateQueues.end();
        std::chrono::steady_clock::time_point tOldest;
        for (auto it = m_mapUpdateQueues.begin(); it != m_mapUpdateQueues.end(); ++it)
        {
            if (it->second.m_aRecords.empty())
                continue;
            auto itSession = m_mapAuthSessions.find(it->first);
            const auto tUsed = itSession == m_mapAuthSessions.end() ? std::chrono::steady_clock::time_point()
                                                                     : itSession->second.m_tLastUsed;
            if (itOldest == m_mapUpdateQueues.end() || tUsed < tOldest)
            {
                itOldest = it;
                tOldest = tUsed;
            }
        }
        if (itOldest == m_mapUpdateQueues.end())
            break;
        tServerLog(L"Updates queued for all sessions reached their cap; the backlog of session %s is dropped",
                   tMaskSessionID(itOldest->first).c_str());
        nTotal -= itOldest->second.size();
        itOldest->second.m_aRecords = std::deque<tsUpdateRecord>();
        itOldest->second.m_nChars = 0;
        itOldest->second.m_bDropped = true;
    }
}

int tcVantorServer::SaveEntry(const std::wstring& sSessionID, bool bNew, int nSection, unsigned nID,
                              const std::vector<unsigned char>& aData, const unsigned long long* pBaseVersion,
                              unsigned long long* pVersion, std::wstring* pWhy,
                              std::shared_ptr<const tsUnstoredSave>* pHeld)
{
    // Every "not saved" is said to the client with its reason.
    auto Refuse = [pWhy](int nResult, const wchar_t* sWhy) {
        if (pWhy)
            *pWhy = sWhy;
        return nResult;
    };
    tcDebugInfo trace("SaveEntry");
    tServerLog(L"SaveEntry(%d)", static_cast<int>(nID));
    // Inside a request's save the caller holds the document for all its
    // entries; a second hold of the served gate could wait behind a closer
    // that waits for the first.
    std::optional<tcSessionCall> oCall;
    if (t_pSaveUnitDoc)
        oCall.emplace(*this, sSessionID, t_pSaveUnitDoc, tcSessionCall::SESSION, false);
    else
        oCall.emplace(*this, sSessionID, tcSessionCall::EXCLUSIVE);
    tcSessionCall& call = *oCall;
    if (!call.Served())
        return Refuse(0, L"the server serves no document");
    tcDocument* pDoc = call.Doc();
    const tsAuthSession& session = call.Session();
    if (!pDoc || !session.m_pUser)
    {
        tServerLog(L"Error:SaveEntry:No user");
        return Refuse(0, L"the server no longer knows this session");
    }
    const int nSections = pDoc->GetNumSections();
    if (nSections <= 0)
        return Refuse(0, L"the served document has no section");
    if (nSection < 0 || nSection >= nSections)
    {
        tServerLog(L"ERROR:SaveEntry:Invalid section index %d", nSection);
        nSection = 0;
    }
    tcLanguage* pSection = dynamic_cast<tcLanguage*>(pDoc->GetSection(nSection));
    if (!pSection)
        return Refuse(0, L"the served document has no such section");
    tcNode* pFound = pDoc->GetDictionary() ? pDoc->GetDictionary()->FindDescendantByID(nID) : nullptr;
    if (bNew && pFound)
    {
        tServerLog(L"ERROR:Client is saving a new entry (ID %d), but the entry seems to not be new, it already exists",
                   static_cast<int>(nID));
        // In a database, where other programs draw IDs from the same
        // counter, another's entry is never written over as new; the same
        // client's new entry sent again is a change. Otherwise an existing
        // entry is changed, whatever list it came in: the check-out rules
        // and the edit privilege apply.
        if (tServerHasStore() && !CreatedBySession(session.m_sSessionID, nID))
        {
            tServerLog(L"SaveEntry(%d) refused: a new entry with the ID of an existing one", static_cast<int>(nID));
            return Refuse(-1, L"the server holds another entry with its ID");
        }
        bNew = false;
    }
    else if (bNew)
        tServerLog(L"SaveEntry:Creating new entry with ID %d", static_cast<int>(nID));
    if (!tGivenUserHasPrivilege(session.m_pUser, bNew ? PRIVILEGE_CREATE_ENTRIES : PRIVILEGE_EDIT_ENTRIES, pDoc))
    {
        tServerLog(L"SaveEntry(%d) refused: the user may not %s entries", static_cast<int>(nID),
                   bNew ? L"create" : L"edit");
        return Refuse(0, bNew ? L"you may not create entries in this document"
                              : L"you may not edit entries in this document");
    }
    if (aData.empty())
        return Refuse(0, L"it came without its content");
    if (pFound && !IsEntry(pFound))
    {
        tServerLog(L"ERROR:SaveEntry: node %d is not an entry; not saved", static_cast<int>(nID));
        return Refuse(0, L"its ID belongs to another node");
    }
    if (!bNew && !pFound)
    {
        tServerLog(L"ERROR:SaveEntry: changed entry %d is not in the document; not saved", static_cast<int>(nID));
        return Refuse(0, L"it was deleted on the server");
    }
    const unsigned nUser = session.m_pUser->m_nID;
    // An existing entry is overwritten only by the holder of its check-out,
    // or by anyone while nobody holds it.
    if (pFound && CheckedOutToOther(pDoc, nID, this, session.m_sSessionID, nUser, L"SaveEntry", pWhy))
        return 0;
    // A copy made before the stored entry last changed would undo that
    // change without anyone seeing it.
    if (pFound && pBaseVersion && tServerStoredEntryMoved(pDoc, nID, *pBaseVersion))
    {
        tServerLog(L"SaveEntry(%d) refused: the entry was changed since this client loaded it",
                   static_cast<int>(nID));
        return -1;
    }
    // A save that waits for the store: one of the entry at a time, so that
    // what is put back is what the store holds.
    std::shared_ptr<tsUnstoredSave> pUnstored;
    if (pHeld)
    {
        pUnstored = std::make_shared<tsUnstoredSave>();
        pUnstored->nHandle = pDoc->GetHandle();
        pUnstored->nID = nID;
        pUnstored->bNew = !pFound;
        if (UnstoredOf(pUnstored->nHandle).count(nID))
        {
            tServerLog(L"SaveEntry(%d) refused: an earlier save of it is still being stored", static_cast<int>(nID));
            return Refuse(0, L"an earlier save of it is still being stored");
        }
    }
    tcDocLoadEventsScope events;
    // The content is read into a fresh entry first, so that data that does
    // not match the DTD leaves the stored entry as it was.
    std::unique_ptr<tcNode> pFresh(pDoc->AllocateElementByID(PROTOCOL_ENTRY_TYPE, false, true));
    if (!pFresh)
        return Refuse(0, L"the server could not make the entry");
    pFresh->SetID(nID);
    wxMemoryInputStream in(aData.data(), aData.size());
    std::wstring sFailure;
    if (!TestCached_ReadNodeFromStream(pDoc, &in, pFresh.get(), &sFailure))
    {
        tServerLog(L"ERROR:SaveEntry: the data of entry %d does not read under this document's DTD (%s); not saved",
                   static_cast<int>(nID), sFailure.c_str());
        return Refuse(0, L"its content does not match the document's structure");
    }
    {
        // Nodes the document does not hold yet carry IDs the server handed
        // to this session, each used once: any other ID may be another
        // node's.
        std::vector<unsigned> aFresh, aKnown;
        CollectIDs(pFresh.get(), aFresh);
        if (pFound)
            CollectIDs(pFound, aKnown);
        std::sort(aKnown.begin(), aKnown.end());
        std::vector<unsigned> aNewIDs;
        for (unsigned n : aFresh)
            if (!std::binary_search(aKnown.begin(), aKnown.end(), n))
                aNewIDs.push_back(n);
        if (!TakeGrantedIDs(session.m_sSessionID, aNewIDs))
        {
            tServerLog(L"ERROR:SaveEntry: entry %d holds node IDs not assigned to this session; not saved",
                       static_cast<int>(nID));
            return Refuse(0, L"it holds node IDs the server did not hand to this session");
        }
        if (pUnstored && pFound)
            pUnstored->aUsedIDs = aNewIDs;
    }
    tcEntry* pEntry = nullptr;
    pSection->m_bRebuildRefCache = true;
    if (pUnstored && pFound)
    {
        pUnstored->bOldChanged = static_cast<tcEntry*>(pFound)->HasChanged();
        pUnstored->nOldVersion = tServerEntryVersion(pDoc, nID);
    }
    if (pFound)
    {
        // An existing ID is an update in place, "New" or not: the node keeps
        // its place and its check-out row.
        if (pHeld && !EntryHex(pDoc, pFound, pUnstored->sOldHex))
            return Refuse(0, L"the server could not keep the entry as it was");
        ReadIntoStoredNode(pDoc, pFound, aData);
        pEntry = static_cast<tcEntry*>(pFound);
    }
    else
    {
        pEntry = static_cast<tcEntry*>(pFresh.release());
        NoteCreatedBySession(session.m_sSessionID, nID);
        pSection->InsertEntry(pEntry);
        Evt_LemmaInserted.Trigger(nullptr, pEntry);
        pEntry->SetNew(true, false);
    }
    // Stored as the program's own edit would be: the save the request
    // queues writes changed entries, and the window shows unsaved changes
    // until it ran. The stamps are the client's.
    pEntry->SetChanged(true, false);
    pDoc->SetDirty();
    const unsigned long long nVersion = tServerEntrySaved(pDoc, nID);
    if (pVersion)
        *pVersion = nVersion;
    std::wstring sHex;
    const bool bPacket = EntryHex(pDoc, pEntry, sHex);
    if (pUnstored)
    {
        // Held back until the store took it: the other sessions are handed
        // what the served copy held, and this session keeps the entry's row
        // (it takes one for a save without a check-out) until then.
        pUnstored->nVersion = nVersion;
        if (bPacket)
            pUnstored->sPacket = SavedEntryPacket(bNew, sHex, nID, nSection, nVersion);
        if (pFound)
        {
            std::lock_guard<std::mutex> guard(CheckoutMutex());
            tvCheckoutTable& table = CheckoutTables()[pDoc->GetHandle()];
            if (!LiveCheckout(table, nID))
            {
                table[nID] = tsServerCheckout{nUser, this, session.m_sSessionID};
                pUnstored->bRowAdded = true;
            }
        }
        NoteUnstored(pUnstored);
        *pHeld = pUnstored;
    }
    else
    {
        if (bPacket)
            QueueUpdate(sSessionID, SavedEntryPacket(bNew, sHex, nID, nSection, nVersion));
        if (!bNew)
        {
            std::lock_guard<std::mutex> guard(CheckoutMutex());
            CheckoutTables()[pDoc->GetHandle()].erase(nID);
        }
    }
    // Saved without a check-out, or before the one asked for was taken: the
    // store's check-out comes before the queued save writes the entry.
    if (pFound)
        tServerQueueHoldCheckout(pDoc, nID);
    return 1;
}

void tcVantorServer::SaveEntries(const std::wstring& sSessionID, const std::vector<tsSavedEntryObject>& aNew,
                                 const std::vector<tsSavedEntryObject>& aChanged, bool bChangedPresent,
                                 tsSaveOutcome* pOutcome)
{
    tcDebugInfo trace("SaveEntries");
    tServerLog(L"SaveEntries");
    if (!aNew.empty() || !aChanged.empty())
    {
        // A user who may do nothing the call asks for is refused the call,
        // and stores nothing; one who may do part of it hears per entry.
        tcSessionCall call(*this, sSessionID, tcSessionCall::SHARED);
        tcDocument* pDoc = call.Doc();
        tcUser* pUser = call.Session().m_pUser;
        std::wstring sRefused;
        if (!pDoc || !pUser)
            sRefused = NoSessionWhy(call.Served());
        else if ((aNew.empty() || !tGivenUserHasPrivilege(pUser, PRIVILEGE_CREATE_ENTRIES, pDoc)) &&
                 (aChanged.empty() || !tGivenUserHasPrivilege(pUser, PRIVILEGE_EDIT_ENTRIES, pDoc)))
            sRefused = !aChanged.empty() ? L"You may not edit entries in this document: nothing was stored."
                                         : L"You may not create entries in this document: nothing was stored.";
        if (!sRefused.empty())
        {
            tServerLog(L"SaveEntries refused: %s", sRefused.c_str());
            tcServerLogRequest::SetFailed();
            if (pOutcome)
                pOutcome->sCallRefused = sRefused;
            return;
        }
    }
    std::set<unsigned> aHeldElsewhere;
    // The entries the served copy took from this request.
    std::set<unsigned> aTaken;
    // A database is waited for: what it refuses must never reach another
    // client, so each entry is held back from the others until it stored
    // it, and put back out of the served copy when it did not.
    const bool bHoldBack = tServerHasStore() && pOutcome && bChangedPresent;
    std::vector<std::shared_ptr<const tsUnstoredSave>> aHeld;
    // A database: what others saved since is in the served copy before any
    // object is compared with it.
    if (tServerHasStore() && (!aNew.empty() || !aChanged.empty()))
    {
        unsigned long long nHandle = 0;
        {
            tcServedDocument served;
            nHandle = served.Get() ? served.Get()->GetHandle() : 0;
        }
        if (nHandle && !tServerStoreUpToDate(nHandle))
            tServerLog(L"SaveEntries: the database could not be asked in time; compared with the served copy");
        // A changed entry is written there under the serving program's
        // check-out only: one another program holds is refused here, before
        // the served copy would part from what is stored.
        for (const tsSavedEntryObject& object : aChanged)
        {
            const unsigned nID = tStringToID(object.m_sNodeID.c_str());
            if (nID && nHandle && tServerStoreCheckout(nHandle, nID) != 1)
            {
                tServerLog(L"SaveEntry(%d) refused: the entry could not be checked out in the database",
                           static_cast<int>(nID));
                aHeldElsewhere.insert(nID);
                // The client hears who holds it, where the database says.
                tcCheckout holder;
                if (pOutcome && tServerStoreCheckoutStatus(nHandle, nID, holder) && holder.m_nUserID)
                {
                    tcServedDocument served;
                    tcUserManager* pUsers = served.Get() ? served.Get()->GetUserManager() : nullptr;
                    tcUser* pHolder = pUsers ? pUsers->FindUserByID(holder.m_nUserID) : nullptr;
                    if (pHolder && !pHolder->m_sName.empty())
                        pOutcome->mapWhy[nID] = L"it is checked out by " + pHolder->m_sName;
                }
            }
        }
    }
    // One request is one unit: its entries go into the served copy under one
    // hold of the document, so no save of the document (the GUI thread's,
    // for another client or for the program itself) stores part of it.
    std::optional<tcSaveUnit> unit(std::in_place);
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
                tServerLog(bNewList ? L"SaveEntries:New:ERROR:nullptr ID" : L"SaveEntries:Changed:ERROR:nullptr ID");
                continue;
            }
            unsigned long long nVersion = 0;
            std::wstring sWhy;
            std::shared_ptr<const tsUnstoredSave> pHeld;
            const int nSaved = !bNewList && aHeldElsewhere.count(nID)
                                   ? -1
                                   : SaveEntry(sSessionID, bNewList, object.m_nSection, nID,
                                               ProtocolFromHex(object.m_sNodeData),
                                               object.m_bHasVersion ? &object.m_nVersion : nullptr, &nVersion,
                                               &sWhy, bHoldBack ? &pHeld : nullptr);
            if (pHeld)
                aHeld.push_back(pHeld);
            if (pOutcome && object.m_bHasVersion && nSaved > 0 && !pHeld)
                pOutcome->aSaved.emplace_back(nID, nVersion);
            else if (pOutcome && nSaved <= 0)
            {
                // Not stored, for whatever reason: the client must not take
                // it for saved.
                pOutcome->aRefused.push_back(nID);
                if (!sWhy.empty() && !pOutcome->mapWhy.count(nID))
                    pOutcome->mapWhy[nID] = sWhy;
            }
            if (nSaved > 0)
                aTaken.insert(nID);
        }
        if (bNewList && !bChangedPresent)
            return;
    }
    unit.reset();
    vkLog(L"ServerSaveEntries");
    tServerLog(L"Save");
    if (!tServerHasStore() || !pOutcome || aTaken.empty())
    {
        tServerQueueSave();
        vkLog(L"ServerSaveEntries:Done");
        return;
    }
    // A database can refuse what the served copy took: the client waits for
    // the store's answer, so that a refusal is said to it and its text kept
    // on its machine, never answered as saved.
    std::vector<std::pair<unsigned, std::wstring>> aStoreRefused;
    std::vector<std::wstring> aMessages;
    // Settled on the GUI thread under the document's lock, before any other
    // save or edit can come between the store's answer and the served copy.
    auto pSettled = std::make_shared<std::set<unsigned>>();
    std::function<void()> fSettle;
    if (!aHeld.empty())
        fSettle = [aHeld, pSettled]() {
            tcDocument* pDoc = tApp() ? tApp()->GetCurrentDoc() : nullptr;
            PutBackUnstored(pDoc, aHeld, *pSettled);
        };
    const int nStored = tServerSaveForClient(aTaken, aStoreRefused, aMessages, fSettle);
    if (nStored == -2 && !aHeld.empty())
    {
        // The GUI thread never took the save: nothing was stored.
        tcServedDocument served;
        if (tcDocument* pDoc = served.Get())
        {
            tcReadersWriterWriteLock lock(pDoc->GetReadersWriter());
            PutBackUnstored(pDoc, aHeld, *pSettled);
        }
    }
    SettleHeldSaves(sSessionID, aHeld, *pSettled, aStoreRefused, pOutcome);
    for (const auto& refused : aStoreRefused)
    {
        tServerLog(L"SaveEntry(%d) refused by the database: %s", static_cast<int>(refused.first),
                   refused.second.c_str());
        pOutcome->aRefused.push_back(refused.first);
        pOutcome->mapWhy[refused.first] = refused.second;
    }
    if (nStored != 1)
    {
        std::wstring sWhy;
        for (const std::wstring& sMessage : aMessages)
            sWhy += (sWhy.empty() ? L"" : L"\n") + sMessage;
        if (sWhy.empty() && aStoreRefused.empty())
            sWhy = nStored == -2 ? L"The serving program did not get to the save in time."
                                 : L"The serving program could not store the save.";
        if (!sWhy.empty())
        {
            tServerLog(L"SaveEntries: the database did not take the save: %s", sWhy.c_str());
            pOutcome->sFailed = sWhy;
        }
    }
    vkLog(L"ServerSaveEntries:Done");
}

void tcVantorServer::SettleHeldSaves(const std::wstring& sSessionID,
                                     const std::vector<std::shared_ptr<const tsUnstoredSave>>& aHeld,
                                     const std::set<unsigned>& aSettled,
                                     const std::vector<std::pair<unsigned, std::wstring>>& aStoreRefused,
                                     tsSaveOutcome* pOutcome)
{
    std::set<unsigned> aRefused;
    for (const auto& refused : aStoreRefused)
        aRefused.insert(refused.first);
    for (const auto& pSave : aHeld)
    {
        const bool bStored = aSettled.count(pSave->nID) && !aRefused.count(pSave->nID);
        // The served copy is what the store holds now: loads hand it out
        // before anyone can take the entry's check-out.
        ForgetUnstored(*pSave);
        if (bStored)
        {
            // Stored: the others hear of it now, and the save gave the
            // check-out back.
            if (!pSave->sPacket.empty())
                QueueUpdate(sSessionID, pSave->sPacket);
            if (pOutcome)
                pOutcome->aSaved.emplace_back(pSave->nID, pSave->nVersion);
        }
        // Put back: the client sends the same save again.
        if (!aSettled.count(pSave->nID) && !pSave->aUsedIDs.empty())
            GrantIDs(sSessionID, pSave->aUsedIDs);
        // Stored, refused (the client gives its check-out up and asks
        // again) or put back for a save the store did not take, which keeps
        // the session's check-out unless the save itself took it.
        if (!pSave->bNew && (bStored || aRefused.count(pSave->nID) || pSave->bRowAdded))
        {
            std::lock_guard<std::mutex> guard(CheckoutMutex());
            // A document closed meanwhile took its table with it.
            auto itTable = CheckoutTables().find(pSave->nHandle);
            if (itTable != CheckoutTables().end())
            {
                auto it = itTable->second.find(pSave->nID);
                if (it != itTable->second.end() && HeldBy(it->second, this, sSessionID))
                    itTable->second.erase(it);
            }
        }
    }
}

void tcVantorServer::SaveDeleted(const std::wstring& sSessionID, unsigned nID, bool* pRefused, std::wstring* pWhy,
                                 std::wstring* pCallRefused)
{
    auto RefuseCall = [pCallRefused](const std::wstring& sWhy) {
        tServerLog(L"SaveDeleted refused: %s", sWhy.c_str());
        tcServerLogRequest::SetFailed();
        if (pCallRefused)
            *pCallRefused = sWhy;
    };
    const wchar_t* const sNoRight = L"You may not delete entries in this document: nothing was deleted.";
    tcDebugInfo trace("SaveDeleted");
    tServerLog(L"SaveDeleted(%d)", static_cast<int>(nID));
    if (!nID)
        return;
    if (tServerHasStore())
    {
        // A database: the deletion is the serving program's edit, under the
        // entry's check-out there, never over another program's.
        unsigned long long nHandle = 0;
        {
            tcSessionCall call(*this, sSessionID, tcSessionCall::SHARED);
            tcDocument* pDoc = call.Doc();
            if (!pDoc || !call.Session().m_pUser)
                return RefuseCall(NoSessionWhy(call.Served()));
            if (!tGivenUserHasPrivilege(call.Session().m_pUser, PRIVILEGE_DELETE_ENTRIES, pDoc))
                return RefuseCall(sNoRight);
            nHandle = pDoc->GetHandle();
        }
        const int nStore = tServerStoreCheckout(nHandle, nID);
        if (nStore != 1 && nStore != -1)
        {
            tServerLog(L"SaveDeleted(%d) refused: the entry could not be checked out in the database",
                       static_cast<int>(nID));
            if (pRefused)
                *pRefused = true;
            return;
        }
    }
    {
        // The save is queued once the lock is given back.
        tcSessionCall call(*this, sSessionID, tcSessionCall::EXCLUSIVE);
        tcDocument* pDoc = call.Doc();
        const tsAuthSession& session = call.Session();
        if (!pDoc || !session.m_pUser)
            return RefuseCall(NoSessionWhy(call.Served()));
        if (!tGivenUserHasPrivilege(session.m_pUser, PRIVILEGE_DELETE_ENTRIES, pDoc))
            return RefuseCall(sNoRight);
        tcNode* pNode = pDoc->GetDictionary() ? pDoc->GetDictionary()->FindDescendantByID(nID) : nullptr;
        if (!IsEntry(pNode))
        {
            tServerLog(L"WARNING: SaveDeleted called for node not found in document (possibly already deleted?) "
                       L"NodeID=%d",
                       static_cast<int>(nID));
            return;
        }
        if (CheckedOutToOther(pDoc, nID, this, session.m_sSessionID, session.m_pUser->m_nID, L"SaveDeleted", pWhy))
        {
            if (pRefused)
                *pRefused = true;
            return;
        }
        tcActingUser acting(pDoc, session.m_pUser);
        vkLog(L"SERVER:SaveDeleted:Delete node");
        tcLanguage* pSection = dynamic_cast<tcLanguage*>(tGetNodeSection(pNode));
        tDeleteEntry(pSection, static_cast<tcEntry*>(pNode), true);
        tServerEntryDeletedByClient(pDoc, nID);
        {
            std::lock_guard<std::mutex> guard(CheckoutMutex());
            CheckoutTables()[pDoc->GetHandle()].erase(nID);
        }
        pDoc->SetDirty();
        if (pSection)
            pSection->m_bRebuildRefCache = true;
        vkLog(L"SERVER:SaveDeleted:PopActingUser");
    }
    vkLog(L"SERVER:SaveDeleted:Save Document");
    tServerQueueSave(true);
    vkLog(L"SERVER:SaveDeleted:Save done");
    vkLog(L"Iterate other clients");
    QueueUpdate(sSessionID, DeletedEntryPacket(nID));
    vkLog(L"Iterate other clients:done");
}

bool tcVantorServer::PollForUpdates(const std::wstring& sSessionID, std::vector<tsUpdateRecord>& aOut, bool& bDropped,
                                    std::wstring* pEnded)
{
    bDropped = false;
    {
        // An ended session hears why once, and goes.
        tcMutexLocker guard(m_pMutex.get());
        auto it = m_mapAuthSessions.find(sSessionID);
        // A session this server never gave, or dropped since (a restart on
        // the same port, an expiry): its client can save nothing here any
        // more, and must hear that rather than an empty answer.
        if (it == m_mapAuthSessions.end() && !sSessionID.empty())
        {
            tServerLog(L"Poll of unknown session %s: told it ended", tMaskSessionID(sSessionID).c_str());
            tcServerLogRequest::SetFailed();
            if (pEnded)
                *pEnded = L"SessionEnded";
            return true;
        }
        if (it != m_mapAuthSessions.end() && !it->second.m_sEnded.empty())
        {
            tServerLog(L"Session %s told: %s", tMaskSessionID(sSessionID).c_str(), it->second.m_sEnded.c_str());
            if (pEnded)
                *pEnded = it->second.m_sEnded;
            DropSession(sSessionID);
            return true;
        }
    }
    {
        tcSessionCall call(*this, sSessionID, tcSessionCall::SHARED);
        if (!call.Doc())
            return false;
        ShareProgramChanges(call.Doc());
    }
    tcMutexLocker guard(m_pMutex.get());
    auto itSession = m_mapAuthSessions.find(sSessionID);
    if (itSession != m_mapAuthSessions.end())
        itSession->second.m_bPolls = true;
    auto it = m_mapUpdateQueues.find(sSessionID);
    if (it == m_mapUpdateQueues.end())
        return true;
    bDropped = it->second.m_bDropped;
    it->second.m_bDropped = false;
    aOut.assign(std::make_move_iterator(it->second.m_aRecords.begin()),
                std::make_move_iterator(it->second.m_aRecords.end()));
    it->second.m_aRecords.clear();
    it->second.m_nChars = 0;
    return true;
}


void tcVantorServer::ShareProgramChanges(tcDocument* pDoc)
{
    std::lock_guard<std::mutex> share(m_ShareMutex);
    tsServedChanges changes;
    if (!tServerTakeChanges(pDoc, changes))
        return;
    if (changes.bOverflow)
    {
        tServerLog(L"Many entries changed at once: every client loads its entry lists again");
        tcMutexLocker guard(m_pMutex.get());
        for (const auto& kv : m_mapAuthSessions)
        {
            tsUpdateQueue& queue = m_mapUpdateQueues[kv.first];
            queue.m_aRecords.clear();
            queue.m_nChars = 0;
            queue.m_bDropped = true;
        }
        return;
    }
    for (unsigned nID : changes.aDeleted)
        QueueUpdate(L"", DeletedEntryPacket(nID));
    if (changes.aChanged.empty())
        return;
    // Where each entry stands now: the packet names its section.
    std::unordered_map<unsigned, std::pair<tcNode*, int>> index;
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
        if (tcNode* pSection = pDoc->GetSection(i))
            for (tcNode* pChild : pSection->GetChildren())
                if (pChild)
                    index.emplace(pChild->GetID(), std::make_pair(pChild, i));
    // A client's save that waits for the store reaches the others from its
    // own request once stored, never from here before.
    const tvUnstored unstored = UnstoredOf(pDoc->GetHandle());
    for (const auto& change : changes.aChanged)
    {
        if (unstored.count(change.first))
            continue;
        auto it = index.find(change.first);
        if (it == index.end())
        {
            // Gone from the sections since it was marked.
            if (!change.second)
                QueueUpdate(L"", DeletedEntryPacket(change.first));
            continue;
        }
        std::wstring sHex;
        if (!EntryHex(pDoc, it->second.first, sHex))
        {
            tServerLog(L"Entry %d could not be written for the clients", static_cast<int>(change.first));
            continue;
        }
        QueueUpdate(L"", SavedEntryPacket(change.second, sHex, change.first, it->second.second,
                                          tServerEntryVersion(pDoc, change.first)));
    }
}

void tcVantorServer::EndSessions(unsigned long long nDocumentHandle, const std::wstring& sWhy)
{
    tcMutexLocker guard(m_pMutex.get());
    for (auto& kv : m_mapAuthSessions)
        if (kv.second.m_sEnded.empty() && (!nDocumentHandle || kv.second.m_nDocumentHandle == nDocumentHandle))
        {
            kv.second.m_sEnded = sWhy;
            m_mapUpdateQueues.erase(kv.first);
        }
}

size_t tcVantorServer::SessionsStillToTell()
{
    const auto tRecent = std::chrono::steady_clock::now() - std::chrono::seconds(5);
    tcMutexLocker guard(m_pMutex.get());
    size_t n = 0;
    for (const auto& kv : m_mapAuthSessions)
        if (!kv.second.m_sEnded.empty() && kv.second.m_bPolls && kv.second.m_tLastUsed >= tRecent)
            ++n;
    return n;
}

void tcVantorServer::EndSession(const std::wstring& sSessionID)
{
    tcMutexLocker guard(m_pMutex.get());
    if (!m_mapAuthSessions.count(sSessionID))
        return;
    tServerLog(L"Session %s ended by its client", tMaskSessionID(sSessionID).c_str());
    DropSession(sSessionID);
}
