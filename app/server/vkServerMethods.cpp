// The entry methods and the search methods of the document server: the
// wrappers that read the parameter tree and write the result, and the
// tcVantorServer operations behind them.
#include "server/vkServerMethods.h"

#include "server/vkDocumentServer.h"
#include "server/vkServedDocument.h"
#include "server/vkServerLog.h"
#include "server/vkServerTransport.h"

#include "export/vkExportFormatted.h"
#include "export/vkFormattedExporterRegistry.h"
#include "filters/vkFilterPattern.h"
#include "model/vkHighlight.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "model/vkNodeActions.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkThreads.h"
#include "foundation/vkUtils.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkSearch.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"
#include "services/vkModifyGate.h"
#include "preview/vkEntry2HTML.h"
#include "scripting/vkNodeJSON.h"
#include "services/vkElementCreation.h"
#include "services/vkLoadGuards.h"
#include "services/vkRelatedEntries.h"
#include "users/vkPrivileges.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <unordered_set>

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

tvFields ReadFieldList(const tptree& p, const wchar_t* sName)
{
    tvFields aFields;
    auto it = p.find(sName);
    if (it == p.not_found())
    {
        vkLog(L"NO_FIELDLIST");
        return aFields;
    }
    vkLog(L"FIELDLIST:");
    for (const auto& kv : it->second)
    {
        vkLog(L"KEY[%s]", kv.first.c_str());
        vkLog(L"VALUE[%d characters]", static_cast<int>(kv.second.data().size()));
        aFields.emplace_back(kv.first, kv.second.data());
    }
    return aFields;
}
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
    std::unique_ptr<tcServedDocument> pServed;
    std::unique_ptr<tcReadersWriterReadLock> pLock;
    tcDocument* pDoc = pLockedDoc;
    if (!bLocked)
    {
        pServed.reset(new tcServedDocument);
        pDoc = pServed->Get();
        if (!pDoc)
            return aList;
        pLock.reset(new tcReadersWriterReadLock(pDoc->GetReadersWriter()));
    }
    if (!pDoc)
        return aList;
    if (UserManagementActive(pDoc) && !m_bGuestAllowEntryList && !CheckAuthSessionValid(sSessionID, pDoc))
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
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    if (!pDoc)
        return aLists;
    // One shared lock for every section: a second one taken by this thread
    // could wait behind a writer for ever.
    tcReadersWriterReadLock lock(pDoc->GetReadersWriter());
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
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    if (!pDoc)
        return nullptr;
    tcReadersWriterReadLock lock(pDoc->GetReadersWriter());
    // The session is checked on every call: only the list is kept.
    if (UserManagementActive(pDoc) && !m_bGuestAllowEntryList && !CheckAuthSessionValid(sSessionID, pDoc))
        return nullptr;
    tsEntryListStamp stamp;
    stamp.pDoc = pDoc;
    stamp.nHandle = pDoc->GetHandle();
    stamp.nWrites = pDoc->GetReadersWriter()->m_pMutex->WriteCount();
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
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    if (!pDoc || pDoc->GetNumSections() == 0 || (sLemma.empty() && aFields.empty()))
        return nullptr;
    tcEntry* pEntry = nullptr;
    {
        tcReadersWriterWriteLock lock(pDoc->GetReadersWriter());
        tsAuthSession session;
        if (!CheckAuthSessionValid(sSessionID, pDoc, &session) ||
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
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    if (!pDoc || aEdits.empty())
        return nullptr;
    tcEntry* pEntry = nullptr;
    {
        tcReadersWriterWriteLock lock(pDoc->GetReadersWriter());
        tsAuthSession session;
        if (!CheckAuthSessionValid(sSessionID, pDoc, &session) ||
            !tGivenUserHasPrivilege(session.m_pUser, PRIVILEGE_EDIT_ENTRIES, pDoc))
            return nullptr;
        pEntry = FindEntryInSections(pDoc, nEntryID);
        if (!pEntry)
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
        }
    }
    tServerQueueSave();
    return pEntry;
}

tcEntry* tcVantorServer::AddTerms(const std::wstring& sSessionID, unsigned nEntryID, const tvFields& aFields)
{
    tcDebugInfo trace("AddTerms");
    vkLog(L"AddTerms");
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    if (!pDoc || aFields.empty())
        return nullptr;
    tcEntry* pEntry = nullptr;
    {
        tcReadersWriterWriteLock lock(pDoc->GetReadersWriter());
        tsAuthSession session;
        if (!CheckAuthSessionValid(sSessionID, pDoc, &session) ||
            !tGivenUserHasPrivilege(session.m_pUser, PRIVILEGE_EDIT_ENTRIES, pDoc))
            return nullptr;
        pEntry = FindEntryInSections(pDoc, nEntryID);
        if (!pEntry)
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
    }
    tServerQueueSave();
    return pEntry;
}

std::map<std::wstring, std::wstring> tcVantorServer::ServerStatus()
{
    tcDebugInfo trace("ServerStatus");
    std::map<std::wstring, std::wstring> out;
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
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
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    if (!pDoc)
        return L"{}";
    tcReadersWriterReadLock lock(pDoc->GetReadersWriter());
    if (!CheckAuthSessionValid(sSessionID, pDoc))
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
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    if (!pDoc)
        return std::wstring();
    tcReadersWriterReadLock lock(pDoc->GetReadersWriter());
    bool bGuest = false;
    {
        tcMutexLocker guard(m_pMutex.get());
        auto it = m_mapGuestPermissions.find(L"SearchByID");
        bGuest = it != m_mapGuestPermissions.end() && it->second == L"true";
    }
    if (!bGuest && !CheckAuthSessionValid(sSessionID, pDoc))
        return std::wstring();
    tcEntry* pEntry = FindEntryInSections(pDoc, nEntryID);
    if (!pEntry || !tRequestLoadSafe(pEntry))
        return std::wstring();
    SFormat format;
    format.FormatFrequency = format.FormatTimestamps = format.FormatUsernames = false;
    format.bIncompleteMarker = format.bHyperlink = format.bExpandTildes = format.bNoTransforms = false;
    format.FormatEntities = true;
    format.ShowNotes = false;
    std::unordered_set<tcNodeCondition*> mask;
    std::string sHTML;
    Entry2HTML(sHTML, pEntry, format, nullptr, 0, 0, false, &mask, nullptr);
    return tFromUTF8(sHTML);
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
}

bool tcVantorServer::Search(const std::wstring& sSessionID, const tsSearchRequest& request, tsSearchResults& results)
{
    tcDebugInfo trace("Search");
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    if (!pDoc)
        return false;
    tcReadersWriterReadLock lock(pDoc->GetReadersWriter());
    if (UserManagementActive(pDoc) && !CheckAuthSessionValid(sSessionID, pDoc))
        return false;
    std::wstring sQuery = request.m_sQuery;
    tStrTrim(sQuery);
    results.m_sQuery = sQuery;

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
    std::unique_ptr<tcExportFormatted, void (*)(tcExportFormatted*)> pExporter(nullptr, tDelExporter);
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
                pExporter.reset(tAllocExporter());
                if (pExporter)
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
    const tcStyle hitStyle = HitStyle();
    SFormat format;
    format.FormatFrequency = format.FormatTimestamps = format.FormatUsernames = false;
    format.bIncompleteMarker = format.bHyperlink = format.bNoTransforms = false;
    format.bExpandTildes = format.FormatEntities = true;
    format.ShowNotes = false;
    std::vector<tsSearchResult> aHits;
    std::vector<tsHighlight> aHighlights;
    tcDictionary* pDict = pDoc->GetDictionary();
    for (int s = 0; pDict && s < pDict->GetNumSections(); ++s)
    {
        tcLanguage* pLang = pDict->GetLanguage(s);
        for (unsigned i = 0; pLang && i < pLang->GetNumChildren(); ++i)
        {
            tcNode* pChild = pLang->GetChild(static_cast<int>(i));
            if (!pChild || !tRequestLoadSafe(pChild))
                continue;
            if (pFilter && !(pChild->GetElement() == pFilter->m_pElement && pFilter->Pass(pChild, nullptr)))
                continue;
            aHits.clear();
            if (!tSearch(sQuery.c_str(), pChild, aHits, context) || aHits.empty())
                continue;
            tsSearchMatch match;
            match.m_nEntryID = pChild->GetID();
            match.m_nScore = 50;
            bool bExact = false;
            aHighlights.clear();
            aHighlights.reserve(aHits.size());
            for (const tsSearchResult& hit : aHits)
            {
                tsHighlight h;
                h.pNode = hit.m_pNode;
                h.pAttribute = hit.m_pAttribute;
                h.nStart = static_cast<int>(hit.m_nPos);
                h.nLength = static_cast<int>(hit.m_nLen);
                h.Style = hitStyle;
                aHighlights.push_back(h);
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
            Entry2HTML(sHTML, pChild, format, &aHighlights, 0, 0, false, &mask, pExporter.get());
            match.m_sHTML = tFromUTF8(sHTML);
            (bExact ? results.m_aExact : results.m_aInexact).push_back(std::move(match));
        }
    }
    const int nMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
    tServerLog(L"SEARCH[%d characters]:TOOK:%dms", static_cast<int>(sQuery.size()), nMs);
    std::stable_sort(results.m_aInexact.begin(), results.m_aInexact.end(),
                     [](const tsSearchMatch& a, const tsSearchMatch& b) { return a.m_nScore > b.m_nScore; });
    return true;
}

// ---- the wrappers ----

void tcServerMethodMap::APITest(const tptree& p, tptree& r)
{
    std::map<std::wstring, std::wstring> params;
    for (const auto& kv : p)
        if (kv.second.empty())
            params[kv.first] = kv.second.data();
    for (const auto& kv : m_pVantorServer->APITest(params))
    {
        try
        {
            r.put(tptree::path_type(kv.first, L'.'), kv.second);
        }
        catch (const std::exception&)
        {
            // A name no path can hold ("a..b") is not echoed.
        }
    }
}

void tcServerMethodMap::Auth(const tptree& p, tptree& r)
{
    if (!tHasParam(p, L"username") || !tHasParam(p, L"password"))
    {
        r.put(L"authresult", L"fail");
        return;
    }
    const tsAuthSession s =
        m_pVantorServer->Auth(tGetParamString(p, L"username", L""), tGetParamString(p, L"password", L""));
    if (!s.m_pUser)
    {
        r.put(L"authresult", L"fail");
        return;
    }
    r.put(L"authresult", L"success");
    r.put(L"username", s.m_pUser->m_sName);
    r.put(L"authsessionid", s.m_sSessionID);
    r.put(L"AuthUserID", std::to_wstring(s.m_pUser->m_nID));
}

void tcServerMethodMap::CheckAuthSessionID(const tptree& p, tptree& r)
{
    tcUser* pUser = m_pVantorServer->CheckAuthSessionID(tGetParamString(p, L"authsessionid", L""));
    r.put(L"callsucceeded", L"y");
    r.put(L"SessionIDValid", pUser ? L"true" : L"false");
    if (pUser)
        r.put(L"username", pUser->m_sName);
}

namespace
{
void PutEntryList(tptree& r, const std::wstring& sName, const std::vector<tsEntryListItem>& aList)
{
    // Filled in place: the tree copies deeply.
    tptree& entries = r.push_back(std::make_pair(sName, tptree()))->second;
    for (const tsEntryListItem& item : aList)
        entries.push_back(std::make_pair(std::to_wstring(item.m_nID), tptree(item.m_sName)));
}
}

void tPutEntryListResult(tptree& r, const std::vector<tsEntryListItem>& aList)
{
    r.put(L"succeeded", L"y");
    r.put(L"numentries", std::to_wstring(aList.size()));
    PutEntryList(r, L"entries", aList);
}

void tcServerMethodMap::EntryList(const tptree& p, tptree& r)
{
    bool bComplete = true;
    const auto aList = m_pVantorServer->EntryList(tGetParamString(p, L"authsessionid", L""), 0, false, nullptr,
                                                  &bComplete);
    tPutEntryListResult(r, aList);
    if (!bComplete)
        r.put(L"succeeded", L"n");
}

void tcServerMethodMap::EntryLists(const tptree& p, tptree& r)
{
    bool bComplete = true;
    const auto aLists = m_pVantorServer->EntryLists(tGetParamString(p, L"authsessionid", L""), &bComplete);
    if (!bComplete)
        r.put(L"succeeded", L"n");
    for (size_t i = 0; i < aLists.size(); ++i)
        PutEntryList(r, i ? L"entries" + std::to_wstring(i) : std::wstring(L"entries"), aLists[i]);
}

void tcServerMethodMap::NewEntry(const tptree& p, tptree& r)
{
    tvFields aFields = ReadFieldList(p, L"fieldlist");
    aFields.emplace_back(L"Entry/Status", L"NewSuggestedEntry");
    unsigned nID = 0;
    tcEntry* pEntry = m_pVantorServer->NewEntry(tGetParamString(p, L"authsessionid", L""),
                                                tGetParamString(p, L"entry", L""), aFields, &nID);
    r.put(L"succeeded", pEntry ? L"y" : L"n");
    if (pEntry)
        r.put(L"entryid", std::to_wstring(nID));
}

void tcServerMethodMap::EditEntry(const tptree& p, tptree& r)
{
    std::vector<tsFieldEdit> aEdits;
    auto it = p.find(L"fieldlist");
    if (it == p.not_found())
        vkLog(L"NO_FIELDLIST");
    else
    {
        vkLog(L"FIELDLIST:");
        for (const auto& kv : it->second)
        {
            vkLog(L"KEY[%s]", kv.first.c_str());
            vkLog(L"VALUE[%d characters]", static_cast<int>(kv.second.data().size()));
            tsFieldEdit e;
            e.m_nNodeID = tGetParamID(kv.second, L"idNode", 0);
            vkLog(L"ID[%d]", static_cast<int>(e.m_nNodeID));
            e.m_sAttrName = tGetParamString(kv.second, L"AttrName", L"");
            e.m_sValue = tGetParamString(kv.second, L"AttrValue", L"");
            aEdits.push_back(e);
        }
    }
    if (!tHasParam(p, L"entryid"))
    {
        r.put(L"succeeded", L"n");
        return;
    }
    tcEntry* pEntry = m_pVantorServer->EditEntry(tGetParamString(p, L"authsessionid", L""),
                                                 tGetParamID(p, L"entryid", 0), aEdits);
    r.put(L"succeeded", pEntry ? L"y" : L"n");
}

void tcServerMethodMap::AddTerms(const tptree& p, tptree& r)
{
    const tvFields aFields = ReadFieldList(p, L"fields");
    if (!tHasParam(p, L"entryid"))
    {
        r.put(L"succeeded", L"n");
        return;
    }
    tcEntry* pEntry =
        m_pVantorServer->AddTerms(tGetParamString(p, L"authsessionid", L""), tGetParamID(p, L"entryid", 0), aFields);
    r.put(L"succeeded", pEntry ? L"y" : L"n");
}

void tcServerMethodMap::ServerStatus(const tptree&, tptree& r)
{
    for (const auto& kv : m_pVantorServer->ServerStatus())
        r.push_back(std::make_pair(kv.first, tptree(kv.second)));
}

void tcServerMethodMap::GetEntryStructuredJSON(const tptree& p, tptree& r)
{
    if (!tHasParam(p, L"id"))
    {
        r.put(L"entryjson", L"{}");
        return;
    }
    const std::wstring s =
        m_pVantorServer->GetEntryStructuredJSON(tGetParamString(p, L"authsessionid", L""), tGetParamID(p, L"id", 0));
    if (!s.empty())
        r.put(L"entryjson", s);
}

void tcServerMethodMap::SearchByID(const tptree& p, tptree& r)
{
    if (!tHasParam(p, L"id"))
        return;
    const std::wstring s =
        m_pVantorServer->SearchByID(tGetParamString(p, L"authsessionid", L""), tGetParamID(p, L"id", 0));
    if (!s.empty())
        r.put(L"entryhtml", s);
}

void tcServerMethodMap::Search(const tptree& p, tptree& r)
{
    tsSearchRequest request;
    request.m_sQuery = tGetParamString(p, L"SearchQuery", L"");
    request.m_sFilter = tGetParamString(p, L"Filter", L"");
    request.m_bCaseSensitive = tGetParamBool(p, L"CaseSensitive", false);
    request.m_bWholeWordOnly = tGetParamBool(p, L"WholeWordOnly", false);
    request.m_bShowUnapproved = tGetParamBool(p, L"ShowUnapproved", false);
    for (int i = 0; i <= 10; ++i)
        for (const wchar_t* sFlag : {L"Include", L"Show"})
        {
            const std::wstring sName = sFlag + std::to_wstring(i);
            request.m_mapFlags[sName] = tGetParamBool(p, sName, true);
        }
    tsSearchResults results;
    if (!m_pVantorServer->Search(tGetParamString(p, L"authsessionid", L""), request, results))
        return;
    r.put(L"num_matches", std::to_wstring(results.m_aExact.size() + results.m_aInexact.size()));
    r.put(L"num_matches_exact", std::to_wstring(results.m_aExact.size()));
    r.put(L"num_matches_inexact", std::to_wstring(results.m_aInexact.size()));
    for (const auto* pList : {&results.m_aExact, &results.m_aInexact})
    {
        tptree& list =
            r.push_back(std::make_pair(std::wstring(pList == &results.m_aExact ? L"matches_exact" : L"matches_inexact"),
                                       tptree()))
                ->second;
        for (const tsSearchMatch& m : *pList)
        {
            tptree& item = list.push_back(std::make_pair(std::wstring(), tptree()))->second;
            item.push_back(std::make_pair(std::wstring(L"HTML"), tptree(m.m_sHTML)));
            item.push_back(std::make_pair(std::wstring(L"idEntry"), tptree(std::to_wstring(m.m_nEntryID))));
        }
    }
}
