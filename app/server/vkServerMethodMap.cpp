// tcServerMethodMap: the table of the server's JSON-RPC methods and the
// wrappers that read each call's parameters, run the tcVantorServer
// operation behind it and write the result.
#include "server/vkServerTransport.h"

#include "dbcache/vkNodeBinaryStream.h"
#include "dbcache/vkSortOrderStream.h"
#include "export/vkExportFormatted.h"
#include "export/vkFormattedExporterRegistry.h"
#include "filters/vkFilterPattern.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkGUID.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkThreads.h"
#include "foundation/vkUtils.h"
#include "io/vkIO.h"
#include "io/vkKelvoniBlocks.h"
#include "io/vkKelvoniDTD.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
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
#include "services/vkModifyGate.h"
#include "settings/vkOptions.h"
#include "preview/vkEntry2HTML.h"
#include "scripting/vkNodeJSON.h"
#include "scripting/vkScripts.h"
#include "server/vkDocumentServer.h"
#include "server/vkServedDocument.h"
#include "server/vkServerLog.h"
#include "server/vkServerMethods.h"
#include "server/vkLogonThrottle.h"
#include "services/vkElementCreation.h"
#include "services/vkLoadGuards.h"
#include "services/vkRelatedEntries.h"
#include "services/vkFrameFace.h"
#include "services/vkSectionFace.h"
#include "services/vkToolPlugins.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/thread.h>

namespace
{
typedef std::vector<std::pair<std::wstring, std::wstring>> tvFields;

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

// ---- the method map ----

tcServerMethodMap::tcServerMethodMap(tcVantorServer* pServer, bool bCorpusLink)
    : m_pVantorServer(pServer), m_bCorpusLink(bCorpusLink)
{
    if (!m_pVantorServer)
        tAssert(__FILE__, __LINE__, "m_pVantorServer!=nullptr");
    if (bCorpusLink)
    {
        m_mapMethods = {{L"AddExampleFromXML", &tcServerMethodMap::AddExampleFromXML},
                        {L"LinkedModeNewEntry", &tcServerMethodMap::LinkedModeNewEntry},
                        {L"FetchClientCommand", &tcServerMethodMap::FetchClientCommand},
                        {L"ServerStatus", &tcServerMethodMap::LinkServerStatus}};
        return;
    }
    m_mapMethods = {
        {L"APITest", &tcServerMethodMap::APITest},
        {L"auth", &tcServerMethodMap::Auth},
        {L"Auth", &tcServerMethodMap::Auth},
        {L"entrylist", &tcServerMethodMap::EntryList},
        {L"EntryList", &tcServerMethodMap::EntryList},
        {L"EntryLists", &tcServerMethodMap::EntryLists},
        {L"io.EntryLists", &tcServerMethodMap::EntryLists},
        {L"CheckAuthSessionID", &tcServerMethodMap::CheckAuthSessionID},
        {L"newentry", &tcServerMethodMap::NewEntry},
        {L"EditEntry", &tcServerMethodMap::EditEntry},
        {L"AddTerms", &tcServerMethodMap::AddTerms},
        {L"serverstatus", &tcServerMethodMap::ServerStatus},
        {L"ServerStatus", &tcServerMethodMap::ServerStatus},
        {L"searchbyid", &tcServerMethodMap::SearchByID},
        {L"Search", &tcServerMethodMap::Search},
        {L"GetEntryStructuredJSON", &tcServerMethodMap::GetEntryStructuredJSON},
        {L"io.GetDocumentConstructionData", &tcServerMethodMap::IOGetDocumentConstructionData},
        {L"io.LoadEntry", &tcServerMethodMap::IOLoadEntry},
        {L"io.LoadEntries", &tcServerMethodMap::IOLoadEntries},
        {L"io.RequestCheckout", &tcServerMethodMap::IORequestCheckout},
        {L"io.GetCheckoutStatus", &tcServerMethodMap::IOGetCheckoutStatus},
        {L"io.ReleaseCheckouts", &tcServerMethodMap::IOReleaseCheckouts},
        {L"io.EndSession", &tcServerMethodMap::IOEndSession},
        {L"io.AssignIDs", &tcServerMethodMap::IOAssignIDs},
        {L"io.RetrieveNextID", &tcServerMethodMap::IORetrieveNextID},
        {L"io.SaveEntries", &tcServerMethodMap::IOSaveEntries},
        {L"io.SaveDeleted", &tcServerMethodMap::IOSaveDeleted},
        {L"io.PollForUpdates", &tcServerMethodMap::IOPollForUpdates},
    };
}

tcServerMethodMap::tfMethod tcServerMethodMap::Find(const std::wstring& sName) const
{
    auto it = m_mapMethods.find(sName);
    return it == m_mapMethods.end() ? nullptr : it->second;
}

bool tcServerMethodMap::ReadsParameters(tfMethod fMethod)
{
    // The wrappers below that leave their parameter tree unnamed.
    return fMethod != &tcServerMethodMap::ServerStatus && fMethod != &tcServerMethodMap::LinkServerStatus &&
           fMethod != &tcServerMethodMap::FetchClientCommand;
}

// ---- the wrappers ----

void tcServerMethodMap::APITest(const tptree& p, tptree& r)
{
    std::map<std::wstring, std::wstring> params;
    for (const auto& kv : p)
        if (kv.second.empty())
            params[kv.first] = kv.second.data();
    static const std::wstring ARGS = L"args.";
    for (const auto& kv : m_pVantorServer->APITest(params))
    {
        if (kv.first.compare(0, ARGS.size(), ARGS) != 0)
            tPutParam(r, kv.first, kv.second);
        else if (kv.first.size() > ARGS.size()) // an empty name would turn "args" into an array
        {
            auto it = r.find(L"args");
            tptree& args = it == r.not_found() ? r.push_back(std::make_pair(std::wstring(L"args"), tptree()))->second
                                                : it->second;
            tPutParam(args, kv.first.substr(ARGS.size()), kv.second);
        }
    }
}

void tcServerMethodMap::Auth(const tptree& p, tptree& r)
{
    if (!tHasParam(p, L"username") || !tHasParam(p, L"password"))
    {
        r.put(L"authresult", L"fail");
        tcServerLogRequest::SetFailed();
        return;
    }
    const tsAuthSession s =
        m_pVantorServer->Auth(tGetParamString(p, L"username", L""), tGetParamString(p, L"password", L""));
    // A refusal says how long the next attempt must wait, here and as
    // Retry-After; one that came within the wait and was not checked says
    // "wait", so that a client does not take the wait for a wrong password.
    unsigned nWaitMs = 0;
    bool bChecked = true;
    tTakeLogonWaits(nWaitMs, bChecked);
    if (nWaitMs > 0)
    {
        const unsigned nSeconds = (nWaitMs + 999) / 1000;
        r.put(L"waitseconds", std::to_wstring(nSeconds));
        tSetServerRetryAfter(nSeconds);
    }
    if (!s.m_pUser && !s.m_sRefused.empty())
    {
        r.put(L"authresult", L"refused");
        r.put(L"ErrorInfo", s.m_sRefused);
        tcServerLogRequest::SetFailed();
        return;
    }
    if (!s.m_pUser)
    {
        r.put(L"authresult", bChecked ? L"fail" : L"wait");
        tcServerLogRequest::SetFailed();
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
        tcServerLogRequest::SetFailed();
        return;
    }
    const std::wstring s =
        m_pVantorServer->GetEntryStructuredJSON(tGetParamString(p, L"authsessionid", L""), tGetParamID(p, L"id", 0));
    if (!s.empty())
        r.put(L"entryjson", s);
    else
        tcServerLogRequest::SetFailed();
}

void tcServerMethodMap::SearchByID(const tptree& p, tptree& r)
{
    const std::wstring s = tHasParam(p, L"id") ? m_pVantorServer->SearchByID(tGetParamString(p, L"authsessionid", L""),
                                                                            tGetParamID(p, L"id", 0))
                                               : std::wstring();
    // Not found, or not shown to this caller.
    if (s.empty())
        tcServerLogRequest::SetFailed();
    else
        r.put(L"entryhtml", s);
}

namespace
{
// "Include1" ... "Include10", "Show1" ... "Show10": the language flags.
bool IsSearchFlag(const std::wstring& sName)
{
    const size_t nPrefix = sName.compare(0, 7, L"Include") == 0 ? 7 : sName.compare(0, 4, L"Show") == 0 ? 4 : 0;
    const size_t nDigits = sName.size() - nPrefix;
    return nPrefix != 0 && nDigits >= 1 && nDigits <= 2 && std::iswdigit(sName[nPrefix]) &&
           (nDigits == 1 || (sName[nPrefix] == L'1' && sName[nPrefix + 1] == L'0'));
}
}

tsSearchRequest tReadSearchRequest(const tptree& p)
{
    tsSearchRequest request;
    request.m_sQuery = tGetParamString(p, L"SearchQuery", L"");
    request.m_sFilter = tGetParamString(p, L"Filter", L"");
    request.m_bCaseSensitive = tGetParamBool(p, L"CaseSensitive", false);
    request.m_bWholeWordOnly = tGetParamBool(p, L"WholeWordOnly", false);
    request.m_bShowUnapproved = tGetParamBool(p, L"ShowUnapproved", false);
    // Only the flags given, and of those only the ones that turn something
    // off: a flag left out is on, and requests that mean the same share
    // their kept reply.
    for (const auto& kv : p)
        if (IsSearchFlag(kv.first) && !tGetParamBool(p, kv.first, true))
            request.m_mapFlags[kv.first] = false;
    return request;
}

tsSearchRequest tReadSearchRequest(tcRequestParams& p)
{
    tsSearchRequest request;
    request.m_sQuery = p.String("SearchQuery", L"");
    request.m_sFilter = p.String("Filter", L"");
    request.m_bCaseSensitive = p.Bool("CaseSensitive", false);
    request.m_bWholeWordOnly = p.Bool("WholeWordOnly", false);
    request.m_bShowUnapproved = p.Bool("ShowUnapproved", false);
    p.ForEachMember([&](const char* sKey, const char*) {
        // Flag names are plain letters and digits: other keys need no
        // wide copy.
        if (std::strncmp(sKey, "Include", 7) != 0 && std::strncmp(sKey, "Show", 4) != 0)
            return;
        const std::wstring sName = tFromUTF8(sKey);
        if (IsSearchFlag(sName) && !p.Bool(sKey, true))
            request.m_mapFlags[sName] = false;
    });
    return request;
}

void tPutSearchResults(const tsSearchResults& results, tptree& r)
{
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

void tcServerMethodMap::Search(const tptree& p, tptree& r)
{
    tsSearchResults results;
    if (m_pVantorServer->Search(tGetParamString(p, L"authsessionid", L""), tReadSearchRequest(p), results))
        tPutSearchResults(results, r);
    else
        tcServerLogRequest::SetFailed();
}

// ---- the method wrappers ----

namespace
{
std::wstring Session(const tptree& p) { return tGetParamString(p, L"authsessionid", L""); }

void PutCheckout(tptree& r, bool bSucceeded, const tcCheckout& status)
{
    r.put(L"Succeeded", bSucceeded ? L"true" : L"false");
    r.put(L"Status", std::to_wstring(status.m_nStatus));
    r.put(L"UserID", std::to_wstring(status.m_nUserID));
    // Added for this program's clients: older peers read the code alone.
    if (!status.m_sWhy.empty())
        r.put(L"Reason", status.m_sWhy);
}

std::vector<tsSavedEntryObject> ReadSavedObjects(const tptree& list)
{
    std::vector<tsSavedEntryObject> a;
    for (const auto& kv : list)
    {
        tsSavedEntryObject o;
        o.m_sNodeID = tGetParamString(kv.second, L"NodeID", L"");
        o.m_sNodeData = tGetParamString(kv.second, L"NodeData", L"");
        o.m_nSection = tGetParamInt(kv.second, L"NodeSection", 0);
        // Older clients do not say which version they edited.
        if (tHasParam(kv.second, L"Version"))
        {
            o.m_bHasVersion = true;
            o.m_nVersion = std::wcstoull(tGetParamString(kv.second, L"Version", L"0").c_str(), nullptr, 10);
        }
        a.push_back(std::move(o));
    }
    return a;
}
}

void tcServerMethodMap::IOGetDocumentConstructionData(const tptree& p, tptree& r)
{
    std::map<std::wstring, std::wstring> data;
    std::vector<std::wstring> aOrder;
    std::wstring sError;
    if (!m_pVantorServer->GetDocumentConstructionData(Session(p), data, aOrder, &sError))
    {
        // A refusal says why, so that the client can tell its user.
        r.put(L"ErrorInfo", sError);
        tcServerLogRequest::SetFailed();
        return;
    }
    for (const std::wstring& sName : aOrder)
        r.push_back(std::make_pair(sName, tptree(data[sName])));
}

void tcServerMethodMap::IOLoadEntry(const tptree& p, tptree& r)
{
    std::wstring sHex;
    unsigned long long nVersion = 0;
    if (m_pVantorServer->LoadEntry(Session(p), tGetParamID(p, L"entryid", 0), sHex, &nVersion))
    {
        r.push_back(std::make_pair(std::wstring(L"entry"), tptree(sHex)));
        if (nVersion)
            r.put(L"version", std::to_wstring(nVersion));
    }
    else
        tcServerLogRequest::SetFailed();
}

void tcServerMethodMap::IOLoadEntries(const tptree& p, tptree& r)
{
    // Required: its absence ends the request as a malformed call.
    const tptree& list = p.get_child(L"entries");
    std::vector<unsigned> aIDs;
    for (const auto& kv : list)
        aIDs.push_back(static_cast<unsigned>(tStringToInt(kv.second.data().c_str())));
    std::vector<std::pair<unsigned, std::wstring>> aOut;
    std::vector<unsigned long long> aVersions;
    if (!m_pVantorServer->LoadEntries(Session(p), aIDs, aOut, &aVersions))
    {
        tcServerLogRequest::SetFailed();
        return;
    }
    tptree& entries = r.push_back(std::make_pair(std::wstring(L"entries"), tptree()))->second;
    // The versions of the entries changed since the document was served.
    tptree versions;
    for (size_t i = 0; i < aOut.size(); ++i)
    {
        if (i < aVersions.size() && aVersions[i])
            versions.push_back(std::make_pair(std::to_wstring(aOut[i].first), tptree(std::to_wstring(aVersions[i]))));
        entries.push_back(std::make_pair(std::to_wstring(aOut[i].first), tptree(std::move(aOut[i].second))));
    }
    if (!versions.empty())
        r.push_back(std::make_pair(std::wstring(L"versions"), std::move(versions)));
}

void tcServerMethodMap::IORequestCheckout(const tptree& p, tptree& r)
{
    // Refused before anything changes while the database is away.
    if (tServerRefuseWhileStoreWaits())
        return;
    tcCheckout status;
    unsigned long long nVersion = 0;
    const bool bOK = m_pVantorServer->RequestCheckout(Session(p), tGetParamID(p, L"ID", 0), status, &nVersion);
    if (!bOK)
        status.m_nUserID = 0;
    PutCheckout(r, bOK, status);
    if (bOK && nVersion)
        r.put(L"Version", std::to_wstring(nVersion));
}

void tcServerMethodMap::IOGetCheckoutStatus(const tptree& p, tptree& r)
{
    // Refused before anything changes while the database is away.
    if (tServerRefuseWhileStoreWaits())
        return;
    tcCheckout status;
    PutCheckout(r, m_pVantorServer->GetCheckoutStatus(Session(p), tGetParamID(p, L"ID", 0), status), status);
}

void tcServerMethodMap::IOEndSession(const tptree& p, tptree& r)
{
    (void)r;
    m_pVantorServer->EndSession(Session(p));
}

void tcServerMethodMap::IOReleaseCheckouts(const tptree& p, tptree& r)
{
    r.put(L"Released", std::to_wstring(m_pVantorServer->ReleaseCheckouts(Session(p))));
}

void tcServerMethodMap::IOAssignIDs(const tptree& p, tptree& r)
{
    std::vector<unsigned> aIDs;
    const int nNum = tHasParam(p, L"Num") ? tGetParamInt(p, L"Num", 50) : 50;
    std::wstring sError;
    if (!m_pVantorServer->AssignIDs(Session(p), nNum, aIDs, &sError))
    {
        tcServerLogRequest::SetFailed();
        if (!sError.empty())
            r.put(L"ErrorInfo", sError);
        return;
    }
    tptree& list = r.push_back(std::make_pair(std::wstring(L"IDs"), tptree()))->second;
    for (unsigned id : aIDs)
        list.push_back(std::make_pair(std::wstring(), tptree(std::to_wstring(id))));
}

void tcServerMethodMap::IORetrieveNextID(const tptree& p, tptree& r)
{
    r.put(L"NextID", std::to_wstring(m_pVantorServer->RetrieveNextID(Session(p))));
}

void tcServerMethodMap::IOSaveEntries(const tptree& p, tptree& r)
{
    // Refused before anything changes while the database is away.
    if (tServerRefuseWhileStoreWaits())
        return;
    const tptree& news = p.get_child(L"New");
    auto itChanged = p.find(L"Changed");
    const bool bChanged = itChanged != p.not_found();
    tsSaveOutcome outcome;
    m_pVantorServer->SaveEntries(Session(p), ReadSavedObjects(news),
                                 bChanged ? ReadSavedObjects(itChanged->second) : std::vector<tsSavedEntryObject>(),
                                 bChanged, &outcome);
    if (!outcome.sCallRefused.empty())
    {
        RefuseCall(outcome.sCallRefused);
        return;
    }
    if (!bChanged)
        p.get_child(L"Changed");
    // Said only to a client that sent the versions it edited.
    if (!outcome.aSaved.empty())
    {
        tptree& saved = r.push_back(std::make_pair(std::wstring(L"Versions"), tptree()))->second;
        for (const auto& e : outcome.aSaved)
            saved.push_back(std::make_pair(std::to_wstring(e.first), tptree(std::to_wstring(e.second))));
    }
    if (!outcome.aRefused.empty())
    {
        tptree& refused = r.push_back(std::make_pair(std::wstring(L"Refused"), tptree()))->second;
        for (unsigned nID : outcome.aRefused)
            refused.push_back(std::make_pair(std::wstring(), tptree(std::to_wstring(nID))));
    }
    if (!outcome.mapWhy.empty())
    {
        tptree& why = r.push_back(std::make_pair(std::wstring(L"RefusedWhy"), tptree()))->second;
        for (const auto& e : outcome.mapWhy)
            why.push_back(std::make_pair(std::to_wstring(e.first), tptree(e.second)));
    }
    if (!outcome.sFailed.empty())
        r.put(L"SaveFailed", outcome.sFailed);
}

void tcServerMethodMap::IOSaveDeleted(const tptree& p, tptree& r)
{
    // Refused before anything changes while the database is away.
    if (tServerRefuseWhileStoreWaits())
        return;
    bool bRefused = false;
    std::wstring sWhy, sCallRefused;
    m_pVantorServer->SaveDeleted(Session(p), tGetParamID(p, L"DeletedNodeID", 0), &bRefused, &sWhy, &sCallRefused);
    if (!sCallRefused.empty())
    {
        RefuseCall(sCallRefused);
        return;
    }
    if (bRefused)
        r.put(L"Refused", L"true");
    if (bRefused && !sWhy.empty())
        r.put(L"RefusedWhy", sWhy);
}

namespace
{
thread_local std::wstring t_sCallRefused;
}

void tcServerMethodMap::RefuseCall(const std::wstring& sWhy) { t_sCallRefused = sWhy; }

std::wstring tcServerMethodMap::TakeCallRefusal()
{
    std::wstring s;
    s.swap(t_sCallRefused);
    return s;
}

void tcServerMethodMap::IOPollForUpdates(const tptree& p, tptree& r)
{
    std::vector<tsUpdateRecord> aRecords;
    bool bDropped = false;
    std::wstring sEnded;
    if (!m_pVantorServer->PollForUpdates(Session(p), aRecords, bDropped, &sEnded))
    {
        tcServerLogRequest::SetFailed();
        return;
    }
    if (!sEnded.empty())
    {
        r.put(L"Closed", sEnded);
        return;
    }
    if (bDropped)
        r.put(L"UpdatesDropped", L"true");
    if (aRecords.empty())
        return;
    tptree& updates = r.push_back(std::make_pair(std::wstring(L"Updates"), tptree()))->second;
    for (tsUpdateRecord& rec : aRecords)
        updates.push_back(std::make_pair(std::to_wstring(rec.m_nNumber), tptree(rec.m_pPacket ? *rec.m_pPacket : std::wstring())));
}

// ---- the corpus link's methods ----

namespace
{
// The frame's selected section window; null, silently without a frame and
// with the log line without a selected window.
tiSectionFace* CorpusLinkSection(const wchar_t* sNoWindow)
{
    tiFrameFace* pFrame = tFrameFace();
    if (!pFrame)
        return nullptr;
    tiSectionFace* pSection = pFrame->GetSelectedSectionFace();
    if (!pSection)
        vkLog(L"%ls", sNoWindow);
    return pSection;
}

// The two document-changing methods touch section windows, the document and
// the process-wide no-interaction flag: called on any other thread, the call
// goes onto the GUI-thread call queue and runs from there. True when queued.
bool QueuedForGuiThread(const wchar_t* sMethod, const tptree& p)
{
    if (wxIsMainThread())
        return false;
    tAddServerCall(sMethod, p);
    return true;
}
} // namespace

void tcServerMethodMap::AddExampleFromXML(const tptree& p, tptree& r)
{
    tcDebugInfo trace("AddExampleFromXML");
    if (QueuedForGuiThread(L"AddExampleFromXML", p))
        return;
    const std::wstring sXML = tGetParamString(p, L"CorpusLineXML", L"");
    // The length stands for the text: it comes from another program, may be
    // large, and its line ends would read as log lines of their own.
    vkLog(L"MethodMap:AddExampleFromXML:[%d characters]", static_cast<int>(sXML.size()));
    if (tApp()->GetCurrentDoc())
        if (tiSectionFace* pSection = CorpusLinkSection(L"AddExampleFromXML: no section window is selected"))
            pSection->AddExampleFromXML(sXML);
    r.put(L"handled", L"true");
    vkLog(L"MethodMap:AddExampleFromXML:Done");
}

void tcServerMethodMap::LinkedModeNewEntry(const tptree& p, tptree& r)
{
    tcDebugInfo trace("LinkedModeNewEntry");
    if (QueuedForGuiThread(L"LinkedModeNewEntry", p))
        return;
    const std::wstring sValue = tGetParamString(p, L"Value", L"");
    const bool bNoDialog = tGetParamBool(p, L"NoDialog", false);
    // As above: the caller's text is not copied into the log.
    vkLog(L"MethodMap:LinkedModeNewEntry:[%d characters]", static_cast<int>(sValue.size()));
    if (tApp()->GetCurrentDoc())
    {
        const bool bWas = tApp()->GetNoUserInteraction();
        if (bNoDialog)
            tApp()->SetNoUserInteraction(true);
        if (tiSectionFace* pSection = CorpusLinkSection(L"LinkedModeNewEntry: no section window is selected"))
            pSection->EntryNew(sValue);
        tApp()->SetNoUserInteraction(bWas);
    }
    r.put(L"handled", L"true");
    vkLog(L"MethodMap:LinkedModeNewEntry:Done");
}

void tcServerMethodMap::FetchClientCommand(const tptree&, tptree& r)
{
    tcDebugInfo trace("FetchClientCommand");
    tsClientCommand command;
    ::FetchClientCommand(command);
    r.put(L"Command", command.m_sCommand);
    r.put(L"Parameter", command.m_sParameter);
}

void tcServerMethodMap::LinkServerStatus(const tptree&, tptree& r)
{
    tcDebugInfo trace("ServerStatus");
    r.put(L"ok", L"true");
}
