// The document server's wire form: parameter and result trees, the JSON
// reader and writer of those trees, the URL parsers, the parameter accessors,
// the method map and the request handlers of the handler chain. Included by
// the server's own units and its tests only (it brings Boost.PropertyTree).
#pragma once

#include "net/vkServer.h"

#include <boost/property_tree/ptree.hpp>

#include <map>
#include <string>
#include <vector>

class tcVantorServer;

// Parameter and result trees: wide text, every value travels as a string.
using tptree = boost::property_tree::wptree;

// ---- JSON ----

// Reads UTF-8 JSON text into a tree (objects: named children, arrays:
// children named "", scalars: their text; true, false and null as those
// words). False, with the tree empty, for text that is not one JSON value
// or nests deeper than a fixed cap.
bool tReadJSONTree(const std::string& sUTF8, tptree& tree);
// The compact JSON text of a tree (every leaf a string), ending in a line
// break; "{}" for a tree without children. Characters above U+FFFF are
// written as surrogate pairs. False when a node holds both a text and
// children, which JSON cannot carry.
bool tWriteJSONTree(const tptree& tree, std::wstring& sOut);

// tsReplyTable is an object among the members of a JSON-RPC reply's
// "result" whose own members are all scalars: its name, and its members'
// keys and texts in their order, as UTF-8 (true, false and null as those
// words).
struct tsReplyTable
{
    std::string sName;
    std::vector<std::pair<std::string, std::string>> aItems;
};
// Reads the tables of a reply without building its tree, which for a large
// reply (the entry lists, a batch of entries) costs more than its use. As
// in the tree, the first member of a name counts; the result's members that
// are not tables are left out. False, when the text is not JSON, holds an
// "error", has no result object or a table member that is not a scalar: the
// caller reads it as a tree then.
bool tReadReplyTables(const std::string& sUTF8, std::vector<tsReplyTable>& aTables);

// ---- URIs and parameters ----

// "+" becomes a blank and "%" with up to two hexadecimal digits one byte.
// False for a "%" followed by no hexadecimal digit (sOut then holds what
// came before it).
bool tURLDecode(const std::string& sText, std::string& sOut);
// The method named between the last two "/" of the URI's path (a query or
// fragment may hold "/" too); empty when the URI names none.
std::wstring tExtractMethodName(const std::string& sURI);
// JSON-RPC: the text after the last "/" of the path, unescaped, parsed as
// JSON; a bad escape or bad JSON leaves the tree empty.
void ParseParamsJSONRPC(const std::string& sURI, tptree& params);
// Plain calls: the query after the path, split at "&" and "=", each
// name and value then decoded as form text (tURLDecode; a piece it refuses
// is kept as it stands); empty names skipped, a repeated name keeps its
// last value. pHeldZero, when given, tells whether a decoded name or value
// held a zero.
void ParseParamsURI(const std::string& sURI, tptree& params, bool* pHeldZero = nullptr);

// tcRequestParams is one JSON-RPC call's parameters as the dispatch reads
// them: the unescaped text, read for the members of its top level at the
// first lookup and into the tree only when a method asks for it. A lookup
// answers as the accessors below answer on that tree (the first member of a
// name; a nested value's text is empty; nothing for text that is not JSON).
class tcRequestParams
{
public:
    // The parameters of the URI, as ParseParamsJSONRPC finds them.
    void ReadJSONRPC(const std::string& sURI);
    // The parameters of a request body: the same JSON text, unescaped.
    void ReadJSONBody(const std::string& sBody);
    // The tree ParseParamsJSONRPC makes of the same URI.
    const tptree& Tree();
    // Lets go of the tree and of buffers a large call grew.
    void Release();

    bool Has(const char* sName) { return Find(sName) != nullptr; }
    // Whether a key or a text of the parameters held a zero, which every
    // accessor cuts off.
    bool HoldsZero();
    std::wstring String(const char* sName, const wchar_t* sDefault);
    unsigned ID(const char* sName, unsigned nDefault);
    bool Bool(const char* sName, bool bDefault);
    // Calls f(key, value) for every member in order, repeated keys too.
    template <class F> void ForEachMember(F f)
    {
        if (!m_bMembers)
            ReadMembers();
        for (size_t i = 0; i + 1 < m_aMembers.size(); i += 2)
            f(m_sBytes.c_str() + m_aMembers[i], m_sBytes.c_str() + m_aMembers[i + 1]);
    }

private:
    void ReadMembers();
    // The member's value, null when there is none.
    const char* Find(const char* sName);

    std::string m_sText;
    // Each key and each value ends in a zero; m_aMembers holds their
    // offsets, key and value in turn.
    std::string m_sBytes;
    std::vector<size_t> m_aMembers;
    bool m_bMembers = false;
    bool m_bZero = false;
    tptree m_Tree;
    bool m_bTree = false;
};

std::wstring tGetParamString(const tptree& tree, const std::wstring& sName, const std::wstring& sDefault);
bool tGetParamBool(const tptree& tree, const std::wstring& sName, bool bDefault);
unsigned tGetParamID(const tptree& tree, const std::wstring& sName, unsigned nDefault);
int tGetParamInt(const tptree& tree, const std::wstring& sName, int nDefault);
// True when the direct child exists (required members).
bool tHasParam(const tptree& tree, const std::wstring& sName);
// Sets the direct child named sName (a key, never a path: a name from a
// request may hold any character), adding it when there is none.
tptree& tPutParam(tptree& tree, const std::wstring& sName, const std::wstring& sValue);

struct tsSearchRequest;
struct tsSearchResults;

// The parameters of "Search", and its result members.
tsSearchRequest tReadSearchRequest(const tptree& p);
// The same request read from the members, without their tree.
tsSearchRequest tReadSearchRequest(tcRequestParams& p);
void tPutSearchResults(const tsSearchResults& results, tptree& r);

// Session IDs as they may appear in logs and status texts: the first four
// and last two digits, the rest hidden.
std::wstring tMaskSessionID(const std::wstring& sID);
// The reply text with every "authsessionid" value masked (log lines).
std::wstring tMaskSessionIDsInJSON(const std::wstring& sJSON);

// ---- the method map ----

// Queues one call for the GUI thread, which runs it at its next turn.
void tAddServerCall(const std::wstring& sMethod, const tptree& params);

// tcServerMethodMap maps method names (exact, case-sensitive) to the
// operations of one tcVantorServer.
class tcServerMethodMap
{
public:
    // An operation: parameters in, result to fill. A missing required
    // member gives the method's failure form.
    typedef void (tcServerMethodMap::*tfMethod)(const tptree& params, tptree& result);

    // bCorpusLink: the four methods of the corpus link instead of the
    // document server's table.
    tcServerMethodMap(tcVantorServer* pServer, bool bCorpusLink);

    // Null for an unknown name.
    tfMethod Find(const std::wstring& sName) const;
    // False for an operation that never looks at its parameters: the
    // dispatch then parses none for it.
    static bool ReadsParameters(tfMethod fMethod);
    // A method that refuses its whole call says why; the reply is then the
    // failure form with that reason ("error.ErrorInfo"), so that no client
    // takes the empty result of a write method for its success. Request
    // thread.
    static void RefuseCall(const std::wstring& sWhy);
    static std::wstring TakeCallRefusal();
    bool IsCorpusLink() const { return m_bCorpusLink; }

    tcVantorServer* m_pVantorServer;

    // The document server's operations.
    void APITest(const tptree& p, tptree& r);
    void Auth(const tptree& p, tptree& r);
    void EntryList(const tptree& p, tptree& r);
    void EntryLists(const tptree& p, tptree& r);
    void CheckAuthSessionID(const tptree& p, tptree& r);
    void NewEntry(const tptree& p, tptree& r);
    void EditEntry(const tptree& p, tptree& r);
    void AddTerms(const tptree& p, tptree& r);
    void ServerStatus(const tptree& p, tptree& r);
    void SearchByID(const tptree& p, tptree& r);
    void Search(const tptree& p, tptree& r);
    void GetEntryStructuredJSON(const tptree& p, tptree& r);
    // The document protocol.
    void IOGetDocumentConstructionData(const tptree& p, tptree& r);
    void IOLoadEntry(const tptree& p, tptree& r);
    void IOLoadEntries(const tptree& p, tptree& r);
    void IORequestCheckout(const tptree& p, tptree& r);
    void IOGetCheckoutStatus(const tptree& p, tptree& r);
    void IOReleaseCheckouts(const tptree& p, tptree& r);
    void IOEndSession(const tptree& p, tptree& r);
    void IOAssignIDs(const tptree& p, tptree& r);
    void IORetrieveNextID(const tptree& p, tptree& r);
    void IOSaveEntries(const tptree& p, tptree& r);
    void IOSaveDeleted(const tptree& p, tptree& r);
    void IOPollForUpdates(const tptree& p, tptree& r);
    // The corpus link's operations.
    void AddExampleFromXML(const tptree& p, tptree& r);
    void LinkedModeNewEntry(const tptree& p, tptree& r);
    void FetchClientCommand(const tptree& p, tptree& r);
    void LinkServerStatus(const tptree& p, tptree& r);

private:
    std::map<std::wstring, tfMethod> m_mapMethods;
    bool m_bCorpusLink;
};

struct tsEntryListItem;
// The result object of "EntryList" for the list.
void tPutEntryListResult(tptree& r, const std::vector<tsEntryListItem>& aList);
// The JSON text that tWriteJSONTree makes of that result, in the JSON-RPC
// envelope or alone, written without building the tree.
std::wstring tEntryListJSON(const std::vector<tsEntryListItem>& aList, bool bEnvelope);

// The JSON text that tWriteJSONTree makes of "searchbyid"'s result for a
// rendering that is not empty, in the envelope or alone.
std::wstring tEntryHTMLJSON(const std::wstring& sHTML, bool bEnvelope);

// The JSON text that tWriteJSONTree makes of "Search"'s result
// (tPutSearchResults), in the envelope or alone, without the tree.
std::wstring tSearchResultsJSON(const tsSearchResults& results, bool bEnvelope);
// The same text in UTF-8, as the reply goes out; a match's m_sHTML8 is
// written without a detour through wide text when it is plain UTF-8.
std::string tSearchResultsJSONBytes(const tsSearchResults& results, bool bEnvelope);

// ---- the handlers ----

class tcServerRequestHandlerFavIcon : public tcServerRequestHandler
{
public:
    bool handleRequest(const std::string& sPath, tcServerResponse* pResponse) override;
};

// tcServerRequestHandlerRPC is a handler over a method map it does not own.
class tcServerRequestHandlerRPC : public tcServerRequestHandler
{
public:
    explicit tcServerRequestHandlerRPC(tcServerMethodMap* pMap) : m_pMethodMap(pMap) {}
    bool handleRequest(const std::string& sPath, tcServerResponse* pResponse) override = 0;

    tcServerMethodMap* m_pMethodMap;
};

class tcServerRequestHandlerJSONRPC : public tcServerRequestHandlerRPC
{
public:
    using tcServerRequestHandlerRPC::tcServerRequestHandlerRPC;
};

// Answers "/jsonrpc/<method>/<json>" with the JSON-RPC envelope.
class tcServerRequestHandlerJSONRPCMethodMap : public tcServerRequestHandlerJSONRPC
{
public:
    using tcServerRequestHandlerJSONRPC::tcServerRequestHandlerJSONRPC;
    bool handleRequest(const std::string& sPath, tcServerResponse* pResponse) override;
    static void SendResultToClient(tcServerResponse* pResponse, tptree& tree);
};

// Answers "/api/<method>/?a=1&b=2" with the method's result object.
class tcServerRequestHandlerMethodMap : public tcServerRequestHandlerRPC
{
public:
    using tcServerRequestHandlerRPC::tcServerRequestHandlerRPC;
    bool handleRequest(const std::string& sPath, tcServerResponse* pResponse) override;
    static void SendResultToClient(tcServerResponse* pResponse, tptree& tree);
};

// "/search/..." and "/?j=...": the HTML of the entries a JSON query finds.
class tcServerRequestHandlerJSONSearch : public tcServerRequestHandler
{
public:
    bool handleRequest(const std::string& sPath, tcServerResponse* pResponse) override;
};

// Every other address: the welcome and search page.
class tcServerRequestHandlerSearch : public tcServerRequestHandler
{
public:
    bool handleRequest(const std::string& sPath, tcServerResponse* pResponse) override;
};

// Writes the search form's markup.
void ShowSearchForm(std::ostream& out);
