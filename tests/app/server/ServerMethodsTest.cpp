/*
 * Exercises the term document server end to end: requests go over HTTP to a server running in this
 * process, and the replies are compared as text, often byte for byte. A typical test fills the
 * termbase tb, sets options or turns on user management, calls Start(), and then asks through
 * Call, Body or RPC. That order matters where the server reads a setting at its start, such as the
 * guest permissions. Tests also reach behind the server to change the document, its styles or its
 * users directly, then ask again to see whether replies, sessions, logs and kept results follow.
 * The options and the list of started servers are shared by the whole process, so some tests count
 * from what earlier ones left.
 */
#include "vkServerFixture.h"
#include "vkClientFixture.h"
#include "../../support/vkLogCapture.h"

#include "foundation/vkReadersWriter.h"
#include "model/vkMainThreadQueue.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "foundation/vkUtils.h"
#include "../../support/vkCaptureStdout.h"
#include "../../support/vkTestSupport.h"
#include "services/vkServiceHooks.h"
#include "server/vkServerMethods.h"
#include "net/vkServerPoco.h"
#include "vkFrameFaceDouble.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace qserver;

namespace
{
// Adds nothing to the base fixture; it gives these tests their own suite name while tb, nPort and
// the request helpers come from tcServerTest.
class ServerMethods : public tcServerTest
{
};

// An empty sPart is found in every string, so a check made with one would pass whatever the reply
// says.
bool Has(const std::string& s, const std::string& sPart) { return s.find(sPart) != std::string::npos; }
}

// The table pins how an address is taken apart. A method name needs its closing slash:
// "/jsonrpc/Auth" has no method, "/jsonrpc/Auth/" does. The spellings "Auth" and "auth" are
// accepted but "AUTH" is not, and the "/JSONRPC" prefix in capitals falls through to the welcome
// page. In a query the last of a repeated name wins (a=1&a=2 gives 2), a value without a name is
// dropped, and a name without a value is kept as empty.
TEST_F(ServerMethods, AddressesReachTheirHandlersWithExactEnvelopes)
{
    Start();
    struct
    {
        const char* sURI;
        const char* sBody; // exact, or null to check sPart only
        const char* sPart;
    } aCases[] = {
        {"/jsonrpc/Auth", "{\"result\":\"\",\"error\":{\"ErrorInfo\":\"No method specified\"},\"id\":\"unused\"}\n",
         nullptr},
        {"/jsonrpc", "{\"result\":\"\",\"error\":{\"ErrorInfo\":\"No method specified\"},\"id\":\"unused\"}\n",
         nullptr},
        {"/jsonrpc/AUTH/", "{\"result\":\"\",\"error\":{\"ErrorInfo\":\"Unknown method\"},\"id\":\"unused\"}\n", nullptr},
        {"/jsonrpc/Auth/", "{\"result\":{\"authresult\":\"fail\"},\"id\":\"unused\"}\n", nullptr},
        {"/jsonrpc/auth/", "{\"result\":{\"authresult\":\"fail\"},\"id\":\"unused\"}\n", nullptr},
        {"/api/Auth", "{\"ok\":\"false\",\"error\":{\"ErrorInfo\":\"No method specified\"}}\n", nullptr},
        {"/api/nothing/", "{\"ok\":\"false\",\"error\":{\"ErrorInfo\":\"Unknown method\"}}\n", nullptr},
        {"/api/serverstatus/?x=1",
         "{\"authrequired\":\"optional\",\"databases\":\"1\",\"doctype\":\"Terminology\",\"istermdocument\":\"true\","
         "\"termlanguages\":\"English\\/French\"}\n",
         nullptr},
        {"/api/APITest/x?a=1&a=2&=3&b", "{\"args\":{\"a\":\"2\",\"b\":\"\"},\"ok\":\"true\"}\n", nullptr},
        {"/JSONRPC/Auth/", nullptr, "<title>Vantor/wqTerm/wqDatabase Web Server</title>"},
        {"/jsonrpc/AddExampleFromXML/", "{\"result\":\"\",\"error\":{\"ErrorInfo\":\"Unknown method\"},\"id\":\"unused\"}\n",
         nullptr},
        {"/faviconXico", "", nullptr},
    };
    for (const auto& c : aCases)
    {
        const tsHTTPReply r = Call(c.sURI);
        EXPECT_TRUE(r.bOK) << c.sURI;
        EXPECT_EQ(200, r.nStatus) << c.sURI;
        // A null sBody and an empty one differ: "" still demands an exactly empty reply, as for
        // "/faviconXico", while null turns to the sPart check.
        if (c.sBody)
        {
            EXPECT_EQ(c.sBody, r.sBody) << c.sURI;
        }
        else
            EXPECT_TRUE(Has(r.sBody, c.sPart)) << c.sURI << "\n" << r.sBody;
    }
    // The "io." prefix on a method name changes nothing in the reply.
    EXPECT_EQ(Body(RPC("EntryLists")), Body(RPC("io.EntryLists")));
    EXPECT_EQ("application/json", Call("/jsonrpc/Auth/").sContentType);
}

// Parameter names are trimmed, so " b " comes back as "b", and "c" is left out because its value
// is an object and not a plain value.
TEST_F(ServerMethods, APITestEchoesLeafParametersTrimmed)
{
    Start();
    EXPECT_EQ("{\"result\":{\"args\":{\"a\":\"1\",\"b\":\"2\"},\"ok\":\"true\"},\"id\":\"unused\"}\n",
              Body(RPC("APITest", "{\"a\":\"1\",\" b \":\"2\",\"c\":{\"d\":\"3\"}}")));
    // Without parameters the "args" member is missing altogether; it is not sent as an empty
    // object.
    EXPECT_EQ("{\"result\":{\"ok\":\"true\"},\"id\":\"unused\"}\n", Body("/jsonrpc/APITest/"));
}

// The percent-encoded rows carry JSON objects: the first is {"":"x"}, whose empty name is dropped,
// so no "args" appears. In the next, the name " " is empty once trimmed and goes the same way,
// while "a." survives with its dot. Names with dots come back whole and in byte order, which is
// why ".b" stands first and "a..b" before "a.b".
TEST_F(ServerMethods, ParameterNamesAreKeysNotPaths)
{
    Start();
    // Each of these names once ended the process in the tree library's
    // assertion or was split into nested members.
    const struct
    {
        const char* sURI;
        const char* sBody;
    } aCases[] = {
        {"/api/ServerStatus/?a.=1", nullptr},
        {"/api/serverstatus/?.=1&..=2&a..b=3", nullptr},
        {"/api/APITest/x?a.=1&.b=2&a..b=3&a.b=4",
         "{\"args\":{\".b\":\"2\",\"a.\":\"1\",\"a..b\":\"3\",\"a.b\":\"4\"},\"ok\":\"true\"}\n"},
        {"/jsonrpc/APITest/%7B%22%22%3A%22x%22%7D", "{\"result\":{\"ok\":\"true\"},\"id\":\"unused\"}\n"},
        {"/jsonrpc/APITest/%7B%22a.%22%3A%221%22%2C%22%20%22%3A%222%22%7D",
         "{\"result\":{\"args\":{\"a.\":\"1\"},\"ok\":\"true\"},\"id\":\"unused\"}\n"},
        {"/jsonrpc/ServerStatus/%7B%22.%22%3A%22x%22%7D", nullptr},
    };
    for (const auto& c : aCases)
    {
        const tsHTTPReply r = Call(c.sURI);
        EXPECT_TRUE(r.bOK) << c.sURI;
        EXPECT_EQ(200, r.nStatus) << c.sURI;
        // Rows with a null sBody ask just for a complete reply with status 200; their text is not
        // compared.
        if (c.sBody)
        {
            EXPECT_EQ(c.sBody, r.sBody) << c.sURI;
        }
    }
    // One more plain request after the odd names shows that the process and its server outlived
    // them.
    EXPECT_TRUE(Has(Body("/api/serverstatus/?x=1"), "\"doctype\":\"Terminology\"")) << "server still answers";
}

// JSON escapes hold 16 bits, so U+1F600 must be split: less 0x10000 it is 0xF600, whose upper ten
// bits give D83D and whose lower ten give DE00. The letters on both sides show that the neighbours
// of the pair stay intact.
TEST_F(ServerMethods, ANonBasicPlaneHeadwordTravelsAsSurrogatePairs)
{
    tb->AddEntry(tb->pEnglish, L"x\U0001F600y", {L"x\U0001F600y"});
    Start();
    const std::string s = Body(RPC("EntryList"));
    EXPECT_TRUE(Has(s, "x\\uD83D\\uDE00y")) << s;
    EXPECT_FALSE(Has(s, "FFFF")) << s;
}

// Names are matched without regard to case, but the reply carries the name as stored. The rest
// follows sessions through the events that must end them: the user's removal, a server restart and
// a change of document.
TEST_F(ServerMethods, AuthKeepsStoredSpellingAndSessionsEndWithTheirDocument)
{
    EnableUsers();
    Start();
    const std::string s = Body(RPC("Auth", "{\"username\":\"MARIA\",\"password\":\"secret\"}"));
    EXPECT_TRUE(Has(s, "\"authresult\":\"success\",\"username\":\"Maria\"")) << s;
    EXPECT_TRUE(Has(s, "\"AuthUserID\":\"" + std::to_string(tb->pMaria->m_nID) + "\"")) << s;
    const std::string sID1 = LogOn("Maria", "secret");
    const std::string sID2 = LogOn("maria", "secret");
    ASSERT_EQ(32u, sID1.size());
    // A second log-on by the same user gets an ID of its own and does not replace the first; both
    // are checked as valid below.
    EXPECT_NE(sID1, sID2);
    EXPECT_EQ("", LogOn("Maria", "wrong"));
    auto Valid = [&](const std::string& sID) {
        return Body(RPC("CheckAuthSessionID", "{\"authsessionid\":\"" + sID + "\"}"));
    };
    EXPECT_EQ("{\"result\":{\"callsucceeded\":\"y\",\"SessionIDValid\":\"true\",\"username\":\"Maria\"},\"id\":"
              "\"unused\"}\n",
              Valid(sID1));
    EXPECT_TRUE(Has(Valid(sID2), "\"true\""));
    EXPECT_TRUE(Has(Valid(""), "\"SessionIDValid\":\"false\""));
    // Missing members: the failure form, not a dropped reply.
    EXPECT_TRUE(Has(Body(RPC("Auth", "{\"username\":\"Maria\"}")), "\"authresult\":\"fail\""));

    // A purged user's sessions end at once.
    const std::string sBen = LogOn("ben", "pw2");
    // The log-on has to succeed first, or the "false" after the purge would prove nothing.
    ASSERT_FALSE(sBen.empty());
    tb->pDoc->GetUserManager()->PurgeUser(tb->pBen);
    EXPECT_TRUE(Has(Valid(sBen), "\"false\""));
    EXPECT_EQ("", LogOn("ben", "pw2"));

    // The whole session ID is never written to a log or the status.
    std::map<std::wstring, std::wstring> status;
    tGetServerStatusInfo(status);
    // The session behind sID1 is still live at this point, so the status is searched while there
    // is an ID it could give away.
    for (const auto& kv : status)
        EXPECT_EQ(std::wstring::npos, kv.second.find(std::wstring(sID1.begin(), sID1.end())));

    // Restart: the new server knows no old session.
    tStopVantorServer();
    // sID1 was valid up to the stop, so its refusal here comes from the restart and not from a
    // timeout or a log-off.
    Start();
    EXPECT_TRUE(Has(Valid(sID1), "\"false\""));
    const std::string sID3 = LogOn("Maria", "secret");
    ASSERT_FALSE(sID3.empty());

    // Another document (the same content opened again) ends them too.
    tServerDetachDocument(tb->pDoc.get());
    // The detach comes first because this reset destroys the document the server was given. The
    // new termbase is built before the old one is deleted, so sID3 is tested against a different
    // object, not the old one reused.
    tb.reset(new tcServedTermbase);
    EnableUsers();
    g_App.AppSetDoc(tb->pDoc.get());
    // User management is already on when the document is attached, so the old session is refused
    // by a document that does know log-ons.
    tServerAttachDocument(tb->pDoc.get());
    EXPECT_TRUE(Has(Valid(sID3), "\"false\""));
}

// The session cap is each user's own: four read-only users logging on 513
// times each (from four addresses each) end no session of the editor's,
// their log-ons past the cap are refused with the reason, and the editor
// still logs on. From one address a user gets three quarters of the cap.
TEST_F(ServerMethods, LogonsPastAUsersSessionCapAreRefusedAndEndNoOtherUsersSession)
{
    // Five readers are made: reader0 to reader3 fill the cap from four addresses each, and reader4
    // is kept back, without sessions, for the test of a single address.
    EnableUsers();
    for (int i = 0; i < 5; ++i)
    {
        // Losing the create, edit and delete privileges is what makes these users read-only.
        tcUser* p = tb->pDoc->GetUserManager()->AddUser((L"reader" + std::to_wstring(i)).c_str(), L"pw3", L"Reader",
                                                        L"", nullptr);
        for (int n : {PRIVILEGE_CREATE_ENTRIES, PRIVILEGE_EDIT_ENTRIES, PRIVILEGE_DELETE_ENTRIES})
            p->RemovePrivilege(n);
    }
    Start();
    const std::string sEditor = LogOn("Maria", "secret");
    ASSERT_FALSE(sEditor.empty());
    // One kept connection per address.
    std::map<std::string, CURL*> mapHandles;
    // Logs a reader on from a chosen loopback address, so that the server sees several peers
    // although all requests come from this process. Reusing the handle of each address keeps its
    // connection open over the many log-ons.
    auto AuthFrom = [&](const std::string& sFrom, const std::string& sUser) {
        // The reference matters: a new address inserts a null handle into the map, and the handle
        // created below is stored there for the next call.
        CURL*& c = mapHandles[sFrom];
        if (!c)
        {
            c = curl_easy_init();
            curl_easy_setopt(c, CURLOPT_INTERFACE, sFrom.c_str());
        }
        return Get(nPort, RPC("Auth", "{\"username\":\"" + sUser + "\",\"password\":\"pw3\"}"), c).sBody;
    };
    std::string sLast;
    int nTaken = 0;
    for (int nUser = 0; nUser < 4; ++nUser)
        for (int i = 0; i < 513; ++i)
        {
            // With i % 4 the 513 log-ons spread over four addresses, at most 129 each. That is far
            // below the 384 allowed per address, so the limit met here is the user's own 512.
            sLast = AuthFrom("127.0.6." + std::to_string(1 + i % 4), "reader" + std::to_string(nUser));
            // The bool adds 1 or 0, so nTaken counts the accepted log-ons.
            nTaken += Has(sLast, "\"authresult\":\"success\"");
        }
    // Of 4 * 513 = 2052 attempts, 2048 are taken: each reader loses exactly the last one.
    EXPECT_EQ(4 * 512, nTaken);
    // sLast is the 513th reply to reader3. It must say "refused" rather than "fail", give the
    // reason and carry no session ID.
    EXPECT_TRUE(Has(sLast, "\"authresult\":\"refused\"")) << sLast;
    EXPECT_TRUE(Has(sLast, "Log-on refused: the user holds 512 sessions")) << sLast;
    EXPECT_FALSE(Has(sLast, "authsessionid")) << sLast;
    EXPECT_TRUE(Has(Body(RPC("CheckAuthSessionID", "{\"authsessionid\":\"" + sEditor + "\"}")),
                    "\"SessionIDValid\":\"true\""));
    EXPECT_FALSE(LogOn("Maria", "secret").empty());
    // The program's own client is told the reason, not a wrong password.
    const std::string sOut = tCaptureLog([&] {
        // reader0 still holds its 512 sessions, so the right password is refused here for the cap
        // alone.
        tcClientConnection client(nPort, L"reader0", L"pw3");
        EXPECT_EQ(-1, client.nOpen);
    });
    ASSERT_EQ(1u, tVisibleWarnings(sOut).size()) << sOut;
    EXPECT_TRUE(Has(tVisibleWarnings(sOut)[0], "Log-on refused: the user holds 512 sessions")) << sOut;
    // From one address: three quarters of the cap, then the user's other
    // addresses.
    for (int i = 0; i < 384; ++i)
        ASSERT_TRUE(Has(AuthFrom("127.0.7.1", "reader4"), "\"success\"")) << i;
    // 384 is three quarters of 512. This is the 385th log-on from one address, while the user as a
    // whole is still under the cap, so the refusal must name the address.
    const std::string sPeer = AuthFrom("127.0.7.1", "reader4");
    EXPECT_TRUE(Has(sPeer, "384 sessions from this address")) << sPeer;
    // The same user at 384 sessions gets one more from another address, which shows that the limit
    // just met was not the user's.
    EXPECT_TRUE(Has(AuthFrom("127.0.7.2", "reader4"), "\"success\""));
    for (auto& kv : mapHandles)
        curl_easy_cleanup(kv.second);
}

TEST_F(ServerMethods, AuthRefusesAZeroInANameOrPasswordAndAQuerySlashKeepsTheMethod)
{
    EnableUsers();
    Start();
    // The control: the same name and password without a zero do log on, so the refusals below are
    // due to the zero.
    ASSERT_FALSE(LogOn("Maria", "secret").empty());
    // Cut at the zero, each would be Maria's right log-on.
    EXPECT_EQ("", LogOn("Maria\\u0000x", "secret"));
    EXPECT_EQ("", LogOn("Maria", "secret\\u0000tail"));
    EXPECT_TRUE(Has(Body("/api/Auth/x?username=Maria&password=secret%00tail"), "\"authresult\":\"fail\""));
    EXPECT_TRUE(Has(Body("/api/Auth/x?username=Maria&password=secret"), "\"authresult\":\"success\""));
    // A "/" in a query value leaves the method and the other values alone.
    EXPECT_TRUE(Has(Body("/api/serverstatus/?next=/a/b"), "\"databases\":\"1\""));
    // The slash in the value is still written as "\/", since the JSON writer escapes it; the value
    // itself is "1/2".
    EXPECT_EQ("{\"args\":{\"a\":\"1\\/2\",\"b\":\"c\"},\"ok\":\"true\"}\n", Body("/api/APITest/x?a=1/2&b=c"));
    // Here the parameters stand in the path and a query follows them; the slashes in the query
    // must not be taken for further path parts.
    EXPECT_TRUE(Has(Body(RPC("ServerStatus") + "?from=/x/y"), "\"databases\":\"1\""));
}

TEST_F(ServerMethods, UnusedSessionsExpire)
{
    EnableUsers();
    // One second keeps the test short; it is set before Start() so that the server runs with it
    // from the beginning.
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"SessionTimeoutSeconds", L"1");
    Start();
    const std::string sID = LogOn("Maria", "secret");
    const std::string sCheck = RPC("CheckAuthSessionID", "{\"authsessionid\":\"" + sID + "\"}");
    EXPECT_TRUE(Has(Body(sCheck), "\"true\""));
    // 1300 ms exceeds the one-second timeout even if the check just made counted as a use of the
    // session and started its time anew.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    EXPECT_TRUE(Has(Body(sCheck), "\"false\""));
}

// The same requests are asked in three states: without user management, with it and guests shut
// out, and with it after the guest permissions are turned on and the server is restarted.
TEST_F(ServerMethods, GuestGatesOfListsAndSearchByID)
{
    tcEntry* pCat = tb->AddEntry(tb->pEnglish, L"cat", {L"cat", L"kitty"});
    tb->AddEntry(tb->pEnglish, L"none", {});
    tb->AddEntry(tb->pFrench, L"chien", {}, {L"chien"});
    Start();
    // Without user management every list is open.
    std::string s = Body(RPC("EntryList"));
    // The count covers the English section alone, so "chien" is not in it. An entry is shown as
    // its English terms, a bar, then its French terms: "cat, kitty|" has no French, and the entry
    // without terms is a bare "|".
    EXPECT_TRUE(Has(s, "\"numentries\":\"2\"")) << s;
    EXPECT_TRUE(Has(s, "\"cat, kitty|\"")) << s;
    EXPECT_TRUE(Has(s, "\"|\"")) << s;
    s = Body(RPC("EntryLists"));
    EXPECT_TRUE(Has(s, "\"entries1\":{")) << s;
    EXPECT_TRUE(Has(s, "\"|chien\"")) << s;

    EnableUsers();
    // User management takes effect on the running server. A guest's list still reports success,
    // but with no entries, so a client must not read "succeeded" as permission.
    s = Body(RPC("EntryList"));
    EXPECT_TRUE(Has(s, "\"succeeded\":\"y\",\"numentries\":\"0\"")) << s;
    const std::string sID = LogOn("Maria", "secret");
    EXPECT_TRUE(Has(Body(RPC("EntryList", "{\"authsessionid\":\"" + sID + "\"}")), "\"numentries\":\"2\""));
    const std::string sByID = RPC("searchbyid", "{\"id\":\"" + std::to_string(pCat->GetID()) + "\"}");
    // The refusal looks exactly like an ID that is not found, as the cases at the end show, so the
    // reply does not tell a guest whether the entry exists.
    EXPECT_EQ("{\"result\":\"\",\"id\":\"unused\"}\n", Body(sByID));

    // The guest permissions are read at the next start.
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowEntryList", L"ON");
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowSearchByID", L"ON");
    EXPECT_TRUE(Has(Body(RPC("EntryList")), "\"numentries\":\"0\""));
    tStopVantorServer();
    Start();
    EXPECT_TRUE(Has(Body(RPC("EntryList")), "\"numentries\":\"2\""));
    EXPECT_TRUE(Has(Body(sByID), "\"entryhtml\":")) << Body(sByID);
    // The guest is allowed to search by now, so these empty results come from the ID itself: zero
    // and one that no entry has.
    EXPECT_EQ("{\"result\":\"\",\"id\":\"unused\"}\n", Body(RPC("searchbyid", "{\"id\":\"0\"}")));
    EXPECT_EQ("{\"result\":\"\",\"id\":\"unused\"}\n", Body(RPC("searchbyid", "{\"id\":\"99999\"}")));
    // "id" missing: the failure form.
    EXPECT_EQ("{\"result\":\"\",\"id\":\"unused\"}\n", Body(RPC("searchbyid")));
}

// Runs the editing methods through one table, then looks at the document itself, because a reply
// of "y" does not show what was stored or when it was saved.
TEST_F(ServerMethods, EditMethodsFollowSessionPrivilegeAndFields)
{
    int nSaves = 0;
    static int* s_pSaves;
    // A static can be used in a lambda without a capture, so fnSave can count into the local
    // nSaves through this pointer.
    s_pSaves = &nSaves;
    tcFrameFaceDouble frame;
    // Counts the save and returns true, since the count is above zero after the increment.
    frame.fnSave = [] { return ++*s_pSaves > 0; };
    // The second term is empty on purpose: EditEntry fills it below.
    tcEntry* pCat = tb->AddEntry(tb->pEnglish, L"cat", {L"cat", L""});
    EnableUsers();
    Start();
    const std::string sID = LogOn("Maria", "secret");
    const std::string sSession = "\"authsessionid\":\"" + sID + "\"";
    const std::string sEntry = "\"entryid\":\"" + std::to_string(pCat->GetID()) + "\"";
    const unsigned nEmptyTerm = pCat->GetChild(1)->GetID();
    // The rows depend on their order. EditEntry fills the empty second term before AddTerms runs,
    // so "moggy" becomes a third term. The EditEntry row that succeeds also holds a field with
    // idNode 0: it is passed over and the valid field beside it is still applied. A request
    // without a session, with an unknown one, or without a usable entry ID is answered "n".
    struct
    {
        const char* sMethod;
        std::string sParams;
        const char* sPart;
    } aCases[] = {
        {"newentry", "{\"entry\":\"dog\"}", "\"succeeded\":\"n\""},
        {"newentry", "{\"authsessionid\":\"nonsense\",\"entry\":\"dog\"}", "\"succeeded\":\"n\""},
        {"newentry", "{" + sSession + ",\"entry\":\"  dog  \"}", "\"succeeded\":\"y\",\"entryid\":\""},
        {"EditEntry", "{" + sSession + "}", "\"succeeded\":\"n\""},
        {"EditEntry", "{" + sSession + ",\"entryid\":\"77777\",\"fieldlist\":[{\"idNode\":\"1\"}]}",
         "\"succeeded\":\"n\""},
        {"EditEntry",
         "{" + sSession + "," + sEntry + ",\"fieldlist\":[{\"idNode\":\"0\",\"AttrName\":\"Term\"},{\"idNode\":\"" +
             std::to_string(nEmptyTerm) + "\",\"AttrName\":\"Term\",\"AttrValue\":\" kitty \"}]}",
         "\"succeeded\":\"y\""},
        {"AddTerms", "{" + sSession + ",\"fields\":{\"English/Term\":\"moggy\"}}", "\"succeeded\":\"n\""},
        {"AddTerms", "{" + sSession + "," + sEntry + ",\"fields\":{\"English/Term\":\"moggy\"}}", "\"succeeded\":\"y\""},
        {"GetEntryStructuredJSON", "{" + sSession + ",\"id\":\"424242\"}", "\"entryjson\":\"{}\""},
        {"GetEntryStructuredJSON", "{" + sSession + "}", "\"entryjson\":\"{}\""},
    };
    for (const auto& c : aCases)
    {
        const std::string s = Body(RPC(c.sMethod, c.sParams));
        EXPECT_TRUE(Has(s, c.sPart)) << c.sMethod << " " << c.sParams << "\n" << s;
    }
    // The new entry: trimmed headword, first section, suggested status.
    std::vector<tcEntry*> aDogs = tb->pEnglish->FindEntries(L"dog");
    // Exactly one "dog" also shows that the two refused requests left no entry behind.
    ASSERT_EQ(1u, aDogs.size());
    EXPECT_EQ(L"NewSuggestedEntry", tQueryS(aDogs[0], L"@Status"));
    EXPECT_TRUE(aDogs[0]->HasChanged());
    // The edit: the valid one applied and trimmed.
    EXPECT_EQ(L"kitty", tQueryS(pCat->GetChild(1), L"@Term"));
    // AddTerms: both terms filled, so a third one with its suggested status.
    ASSERT_EQ(3u, pCat->GetNumChildren());
    EXPECT_EQ(L"moggy", tQueryS(pCat->GetChild(2), L"@Term"));
    EXPECT_EQ(L"NewSuggestedTerm", tQueryS(pCat->GetChild(2), L"@Status"));
    // The acting user is set back after the edits, so later changes to the document are not put
    // down to the session's user.
    EXPECT_EQ(nullptr, tb->pDoc->GetActingUser());
    // The saves ran on this (the GUI) thread, several edits sharing one.
    EXPECT_EQ(0, nSaves);
    // The edits only queue their saves, so none has run until this call works through the queue.
    // Three requests changed the document, hence at most three saves; fewer are fine because
    // waiting ones may be joined.
    tRunMainThreadCalls();
    EXPECT_GE(nSaves, 1);
    EXPECT_LE(nSaves, 3);
    const std::string sJSON =
        Body(RPC("GetEntryStructuredJSON", "{" + sSession + ",\"id\":\"" + std::to_string(pCat->GetID()) + "\"}"));
    EXPECT_TRUE(Has(sJSON, "moggy")) << sJSON;
}

// Covers which entries a search finds, how it sorts them into exact and inexact, and how the
// request's options change both. Of the four entries, "dog" does not match, "Cat" is exact because
// case is ignored by default, "black cat" is inexact, and the draft is held back as unapproved.
TEST_F(ServerMethods, SearchSplitsExactAndInexactMatches)
{
    tb->AddEntry(tb->pEnglish, L"dog", {L"dog"});
    tcEntry* pCat = tb->AddEntry(tb->pEnglish, L"Cat", {L"Cat"}, {L"chat"});
    tcEntry* pBlack = tb->AddEntry(tb->pEnglish, L"black cat", {L"black cat"}, {L"chat noir"});
    tcEntry* pDraft = tb->AddEntry(tb->pEnglish, L"cat draft", {L"catty"}, {}, L"Unapproved");
    Start();
    auto Search = [&](const std::string& sExtra) {
        return Body(RPC("Search", "{\"SearchQuery\":\" cat \"" + sExtra + "}"));
    };
    std::string s = Search("");
    EXPECT_TRUE(Has(s, "\"num_matches\":\"2\",\"num_matches_exact\":\"1\",\"num_matches_inexact\":\"1\"")) << s;
    EXPECT_TRUE(Has(s, "\"matches_exact\":[{\"HTML\":")) << s;
    const size_t nExact = s.find("\"matches_exact\"");
    // The start of the inexact list divides the reply: an entry ID before it belongs to the exact
    // matches, one behind it to the inexact.
    const size_t nInexact = s.find("\"matches_inexact\"");
    EXPECT_LT(s.find("\"idEntry\":\"" + std::to_string(pCat->GetID()) + "\""), nInexact);
    EXPECT_GT(s.find("\"idEntry\":\"" + std::to_string(pBlack->GetID()) + "\""), nInexact);
    EXPECT_EQ(std::string::npos, s.find("\"idEntry\":\"" + std::to_string(pDraft->GetID()) + "\""));
    EXPECT_NE(std::string::npos, nExact);
    // Case, unapproved, languages searched and shown.
    EXPECT_TRUE(Has(Search(",\"CaseSensitive\":\"true\""), "\"num_matches_exact\":\"0\"")) << Search(",\"CaseSensitive\":\"true\"");
    // The draft's term "catty" contains the query, so showing unapproved entries raises the count
    // from 2 to 3.
    EXPECT_TRUE(Has(Search(",\"ShowUnapproved\":\"y\""), "\"num_matches\":\"3\""));
    // "noir" occurs in a French term alone, which makes it a probe for language 1: with that
    // language searched there is one match, without it none.
    s = Body(RPC("Search", "{\"SearchQuery\":\"noir\"}"));
    EXPECT_TRUE(Has(s, "\"num_matches\":\"1\"")) << s;
    s = Body(RPC("Search", "{\"SearchQuery\":\"noir\",\"Include1\":\"false\"}"));
    EXPECT_TRUE(Has(s, "\"num_matches\":\"0\"")) << s;
    // A flag said to be on, one of a language the document lacks and a
    // name that is no flag answer as no flag at all; off, it turns the
    // language off however the request is ordered.
    const std::string sPlain = Body(RPC("Search", "{\"SearchQuery\":\"noir\"}"));
    // The bool says whether the reply must equal the one without flags. "Include10", "Include01"
    // and "Include1x" all begin like a real flag or resemble one, so the language number has to be
    // matched exactly and not just read as far as it goes.
    const std::pair<const char*, bool> kFlags[] = {
        {",\"Include1\":\"true\"", true},   {",\"Include10\":\"false\"", true},
        {",\"Include01\":\"false\"", true}, {",\"Include1x\":\"false\"", true},
        {",\"Show0\":\"true\",\"Include1\":\"false\"", false},
        // The first of a repeated member counts; a number is its text.
        {",\"Include1\":\"true\",\"Include1\":\"false\"", true},
        {",\"Include1\":\"false\",\"Include1\":\"true\"", false},
        {",\"Include1\":0", false},
    };
    for (const auto& r : kFlags)
    {
        s = Body(RPC("Search", "{\"SearchQuery\":\"noir\"" + std::string(r.first) + "}"));
        if (r.second)
            EXPECT_EQ(sPlain, s) << r.first;
        else
            EXPECT_TRUE(Has(s, "\"num_matches\":\"0\"")) << r.first << s;
    }
    // Show differs from Include: the entry is still found through its English term, but its French
    // term is left out of the rendered result.
    s = Body(RPC("Search", "{\"SearchQuery\":\"black\",\"Show1\":\"false\"}"));
    EXPECT_TRUE(Has(s, "\"num_matches\":\"1\"")) << s;
    EXPECT_FALSE(Has(s, "noir")) << s;
    EXPECT_TRUE(Has(Body(RPC("Search", "{\"SearchQuery\":\"black\"}")), "noir"));
    // Empty query: counts 0; with user management, no session no members.
    EXPECT_TRUE(Has(Body(RPC("Search", "{\"SearchQuery\":\"  \"}")), "\"num_matches\":\"0\""));
    EnableUsers();
    EXPECT_EQ("{\"result\":\"\",\"id\":\"unused\"}\n", Search(""));
    const std::string sID = LogOn("Maria", "secret");
    EXPECT_TRUE(Has(Search(",\"authsessionid\":\"" + sID + "\""), "\"num_matches\":\"2\""));
}

// Both entries match the query "cat", so the filter alone decides between one result and two.
TEST_F(ServerMethods, SearchFilterKeepsEntriesWithTheListItem)
{
    tcEntry* pA = tb->AddEntry(tb->pEnglish, L"cat", {L"cat"});
    tcEntry* pB = tb->AddEntry(tb->pEnglish, L"cats", {L"cats"});
    pA->SetAttributeDeprecatedByString(tb->pSubject, L"Zoology", false, L",");
    pB->SetAttributeDeprecatedByString(tb->pSubject, L"Law", false, L",");
    Start();
    // The filter names the list item by its ID, not by its text, so the ID is looked up from the
    // termbase.
    const std::string sZoo = std::to_string(tb->aItemIDs[L"Zoology"]);
    std::string s = Body(RPC("Search", "{\"SearchQuery\":\"cat\",\"Filter\":\"AttributeValue|Entry/Subject|" + sZoo + "\"}"));
    EXPECT_TRUE(Has(s, "\"num_matches\":\"1\"")) << s;
    EXPECT_TRUE(Has(s, "\"idEntry\":\"" + std::to_string(pA->GetID()) + "\""));
    // A filter without its attribute and item parts is ignored: both entries come back, not an
    // empty result.
    s = Body(RPC("Search", "{\"SearchQuery\":\"cat\",\"Filter\":\"AttributeValue|Entry\"}"));
    EXPECT_TRUE(Has(s, "\"num_matches\":\"2\"")) << s;
}

// Covers the pages meant for a browser and the /search/ address, which share the document but not
// the reply: /search/ gives bare result blocks or "{}", the pages give full HTML.
TEST_F(ServerMethods, SearchPagesAnswerTheirForms)
{
    tb->AddEntry(tb->pEnglish, L"cat", {L"cat"});
    tb->AddEntry(tb->pFrench, L"chat", {}, {L"le cat"});
    Start();
    const std::string sJSON = Escape("{\"query\":\"cat\"}");
    std::string s = Body("/search/?q=" + sJSON);
    // Counts the result blocks in place; ++p steps past the start of each hit so that the next
    // find moves on. Two are due, one from "cat" and one from the French entry's term "le cat".
    EXPECT_EQ(2u, [&] {
        size_t n = 0;
        for (size_t p = 0; (p = s.find("<div class=\"result\">", p)) != std::string::npos; ++p)
            ++n;
        return n;
    }()) << s;
    // The query object may come as q, as j on the root address, or unescaped in the path, and all
    // three must give the same text.
    EXPECT_EQ(s, Body("/?j=" + sJSON));
    EXPECT_EQ(s, Body("/search/{\"query\":\"cat\"}"));
    // Each of these lacks a usable query: plain text, a number, null, an object without the
    // member, or a broken percent escape. All get "{}" with status text of JSON, so a caller can
    // parse the reply.
    for (const char* sURI : {"/search/?q=cat", "/search/?q=%7B%22query%22%3A12%7D", "/search/?q=%7B%22query%22%3Anull%7D",
                             "/search/?q=%7B%7D", "/search/?q=%zz", "/?j=%"})
    {
        const tsHTTPReply r = Call(sURI);
        EXPECT_EQ("{}", r.sBody) << sURI;
        EXPECT_EQ("application/json", r.sContentType) << sURI;
    }
    // A valid query without a match gives an empty body, which keeps it apart from the "{}" of a
    // request that could not be read.
    EXPECT_EQ("", Body("/search/?q=" + Escape("{\"query\":\"zebra\"}")));
    // The page counts each section by itself. The French entry adds nothing here, although
    // /search/ found it through "le cat".
    s = Body("/?q=cat");
    EXPECT_TRUE(Has(s, "<p>Search:cat</p><p>Results in section: 1</p>")) << s;
    EXPECT_TRUE(Has(s, "<p>Results in section: 0</p>")) << s;
    EXPECT_TRUE(Has(s, "Document name: Served &lt;test&gt; base")) << s;
    s = Body("/<b>");
    EXPECT_TRUE(Has(s, "URI: /&lt;b&gt;")) << s;
    EXPECT_FALSE(Has(s, "Search:c"));
    EXPECT_TRUE(Has(Body("/?q=black+cat"), "<p>Search:black cat</p>"));
    // The welcome page's entry list lists the headwords, each a link to its
    // search, escaped in the address and the text.
    tb->AddEntry(tb->pEnglish, L"b\u00e4r & <co>", {L"x"});
    // The headword just added holds a non-ASCII letter, a space, an ampersand and angle brackets,
    // so one entry tests both kinds of escaping.
    s = Body("/?c=entrylist");
    EXPECT_TRUE(Has(s, "<a href=\"/?c=entrylist\">entry list</a>")) << s;
    EXPECT_TRUE(Has(s, "<a href=\"/?q=cat\">cat</a>")) << s;
    EXPECT_TRUE(Has(s, "<a href=\"/?q=chat\">chat</a>")) << s;
    // In the address the letter becomes its two UTF-8 bytes as %C3%A4; in the text the bytes stand
    // as they are and just the HTML characters are replaced.
    EXPECT_TRUE(Has(s, "<a href=\"/?q=b%C3%A4r%20%26%20%3Cco%3E\">b\xc3\xa4r &amp; &lt;co&gt;</a>")) << s;
    EXPECT_TRUE(Has(s, "(2 entries)")) << s;
    EXPECT_FALSE(Has(s, "Results in section")) << s;
    // Its links answer their search.
    EXPECT_TRUE(Has(Body("/?q=b%C3%A4r%20%26%20%3Cco%3E"), "<p>Results in section: 1</p>"));
    // A document that needs a log-on is not open to the pages.
    EnableUsers();
    EXPECT_FALSE(Has(Body("/?c=entrylist"), "/?q=cat"));
    EXPECT_EQ("{}", Body("/search/?q=" + sJSON));
    s = Body("/?q=cat");
    EXPECT_TRUE(Has(s, "requires a log-on")) << s;
    EXPECT_FALSE(Has(s, "Results in section"));
    // No document.
    tServerDetachDocument(tb->pDoc.get());
    // The server keeps running without a document, and each kind of request has its own harmless
    // answer: "{}", a short page, a count of zero databases, or an empty list that still reports
    // success.
    EXPECT_EQ("{}", Body("/search/?q=" + sJSON));
    EXPECT_TRUE(Has(Body("/"), "No document open</p></body></html>"));
    EXPECT_TRUE(Has(Body(RPC("ServerStatus")), "{\"result\":{\"databases\":\"0\"}"));
    EXPECT_TRUE(Has(Body(RPC("CheckAuthSessionID")), "\"SessionIDValid\":\"false\""));
    EXPECT_TRUE(Has(Body(RPC("entrylist")), "\"succeeded\":\"y\",\"numentries\":\"0\""));
}

TEST_F(ServerMethods, StatusListsEveryStartAndThePort)
{
    EnableUsers();
    // The controller keeps the servers of earlier tests in the same process, so the two started
    // here are found by counting on: the status numbers them from 1, as nBefore + 1 and nBefore +
    // 2.
    const size_t nBefore = tGetServerController().m_apServers.size();
    Start();
    LogOn("Maria", "secret");
    EXPECT_EQ(L"Server Running (Port " + std::to_wstring(nPort) + L")", GetDADoraviStatus());
    tStopVantorServer();
    EXPECT_EQ(L"", GetDADoraviStatus());
    Start();
    std::map<std::wstring, std::wstring> status;
    tGetServerStatusInfo(status);
    const std::wstring sFirst = L"Server[" + std::to_wstring(nBefore + 1) + L"]/";
    const std::wstring sSecond = L"Server[" + std::to_wstring(nBefore + 2) + L"]/";
    // The stop ended the first server's sessions: none of them is live.
    EXPECT_EQ(L"0", status[sFirst + L"Server/AuthSessions"]);
    // count is used because reading a missing key with [] would insert it; what is wanted here is
    // that the key does not exist at all.
    EXPECT_EQ(0u, status.count(sFirst + L"AuthSessions[1]/Username"));
    EXPECT_EQ(L"0", status[sSecond + L"Server/AuthSessions"]);
    LogOn("Maria", "secret");
    // Emptied before each new query, so that no key from the previous one can remain and satisfy a
    // check.
    status.clear();
    tGetServerStatusInfo(status);
    EXPECT_EQ(L"1", status[sSecond + L"Server/AuthSessions"]);
    EXPECT_EQ(L"Maria", status[sSecond + L"AuthSessions[1]/Username"]);
    // The stopped servers stay listed; one line says whether one serves.
    EXPECT_EQ(L"running (port " + std::to_wstring(tServerPort()) + L")", status[L"DocumentServer"]);
    tStopVantorServer();
    status.clear();
    tGetServerStatusInfo(status);
    EXPECT_EQ(L"0", status[sSecond + L"Server/AuthSessions"]);
    EXPECT_EQ(L"stopped", status[L"DocumentServer"]);
}

// A start that cannot get its port has to leave the server stopped, and a later start must work
// again once the port is free.
TEST_F(ServerMethods, APortInUseLeavesTheServerStopped)
{
    Start();
    // The first start serves to find a port that could be bound; it is noted before the server
    // stops and then occupied by a plain socket.
    const unsigned nTaken = nPort;
    tcOptions* p = tGetOptions();
    tStopVantorServer();
    // Another program holds the port.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(nTaken));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a));
    ASSERT_EQ(0, listen(fd, 1));
    // Without this setting the next start need not try the occupied port.
    p->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"Port", wxString::Format(L"%u", nTaken));
    tStartVantorServer(false);
    EXPECT_FALSE(tServerRunning());
    close(fd);
    // Nothing but the socket has changed since the failed start, so success here shows that the
    // failure left nothing behind.
    tStartVantorServer(false);
    EXPECT_TRUE(tServerRunning());
    EXPECT_EQ(nTaken, tServerPort());
}

// Settings have the form name=value. Spaces around both parts are dropped and the name is matched
// without regard to case, as "port" reaching "Port" shows.
TEST_F(ServerMethods, CommandLineSettingsReachTheOptions)
{
    tcOptions* p = tGetOptions();
    tParseCommandLineServerSetting(L"  Port = 8080 ");
    EXPECT_EQ(8080u, p->GetInt(L"/Server/Network", L"Port", 0));
    tParseCommandLineServerSetting(L"GuestAllowEntryList=yes");
    EXPECT_TRUE(p->GetBool(L"/Server/Permissions", L"GuestAllowEntryList", false));
    // Text that is no number stores 0 and does not keep the 8080 from before. The default of 1 in
    // the next check tells a stored 0 from a missing value.
    tParseCommandLineServerSetting(L"port=abc");
    EXPECT_EQ(0u, p->GetInt(L"/Server/Network", L"Port", 1));
    // A text without "=" and a name that is not known are both passed over, and the port keeps its
    // 0.
    tParseCommandLineServerSetting(L"nonsense");
    tParseCommandLineServerSetting(L"unknown=3");
    EXPECT_EQ(0u, p->GetInt(L"/Server/Network", L"Port", 1));
}

// A search puts its included languages first for its own rendering. The document's order, which
// all requests share, must not change, so the test puts French first and watches for English
// moving ahead in a search but not elsewhere.
TEST_F(ServerMethods, IncludedLanguagesAreRenderedFirstWithoutTouchingTheStyleSet)
{
    tcEntry* pCat = tb->AddEntry(tb->pEnglish, L"cat", {L"cat"}, {L"chat"});
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowSearchByID", L"ON");
    // The document shows French before English.
    tcOrder* pOrder = tb->pDoc->GetCurrentStyles()->GetOrder();
    // Finds the order of the entry element's children; it stays null if the styles hold none,
    // which the assertion below catches.
    tcElementOrderItems* pItems = nullptr;
    for (unsigned i = 0; i < pOrder->GetNumElements(); ++i)
        if (pOrder->GetOrderElementByIndex(i)->GetElement() == tb->pEntryType)
            pItems = pOrder->GetOrderElementByIndex(i);
    ASSERT_TRUE(pItems);
    const int nEn = pItems->FindIndexElement(ID_EN), nFr = pItems->FindIndexElement(ID_FR);
    ASSERT_TRUE(nEn >= 0 && nFr >= 0);
    // Swapped only when English stands first, so French leads afterwards whichever way the default
    // styles put them.
    if (nEn < nFr)
        pItems->SwopItems(unsigned(nEn), unsigned(nFr));
    Start();
    // Renders the entry and reports which language's term comes first. The value "byid" is a
    // marker for a search by ID; anything else is added to the search request as flags.
    auto Order = [&](const std::string& sFlags) {
        const std::string s = sFlags == "byid"
                                  ? Body(RPC("searchbyid", "{\"id\":\"" + std::to_string(pCat->GetID()) + "\"}"))
                                  : Body(RPC("Search", "{\"SearchQuery\":\"cat\"" + sFlags + "}"));
        // The English "cat" is the one not inside "chat".
        size_t nCat = s.find("cat");
        while (nCat != std::string::npos && nCat > 0 && s[nCat - 1] == 'h')
            nCat = s.find("cat", nCat + 1);
        const size_t nChat = s.find("chat");
        EXPECT_NE(std::string::npos, nCat) << s;
        EXPECT_NE(std::string::npos, nChat) << s;
        return nCat < nChat ? std::string("en fr") : std::string("fr en");
    };
    // A search by ID has no language flags and so shows the document's own order.
    EXPECT_EQ("fr en", Order("byid"));
    // Without flags both languages are included, and English is moved to the front.
    EXPECT_EQ("en fr", Order(""));
    EXPECT_EQ("en fr", Order(",\"Include1\":\"false\""));
    // A search that includes no language, after those that moved one: the
    // document's order, as a search that never followed them renders it.
    EXPECT_EQ("fr en", Order(",\"Include0\":\"false\",\"Include1\":\"false\""));
    // The shared order is as it was.
    EXPECT_LT(pItems->FindIndexElement(ID_FR), pItems->FindIndexElement(ID_EN));
    // Asked again after the searches, to show that none of their moves stayed behind in later
    // renderings.
    EXPECT_EQ("fr en", Order("byid"));
}

// The helper finds an element's place in a list of order items. Attributes and text are passed
// over in the comparison but still count towards the index.
TEST(ServerSearchOrder, IndexHelperSkipsItemsThatAreNoElements)
{
    tcElement en(nullptr), fr(nullptr);
    tcOrderAttribute attr(nullptr);
    tcOrderPCDATA text;
    tcOrderElement itemFr(&fr), itemEn(&en);
    EXPECT_EQ(-1, GetCurrentIndexHelper({&attr, &text, &itemFr}, &en));
    // The attribute, the text and the French item take 0 to 2, so English is at 3. Without an
    // English item, or with an empty list, the answer is -1.
    EXPECT_EQ(3, GetCurrentIndexHelper({&attr, &text, &itemFr, &itemEn}, &en));
    EXPECT_EQ(-1, GetCurrentIndexHelper({}, &en));
}

// The texts are unusual on purpose, so that finding one in a log can only mean that the request
// put it there.
TEST_F(ServerMethods, NoPasswordParameterOrWholeSessionIDReachesTheLogs)
{
    tb->AddEntry(tb->pEnglish, L"cat", {L"cat"});
    tb->pDoc->GetUserManager()->AddUser(L"carla", L"Pa55-secret-xyz", L"Carla", L"", nullptr);
    EnableUsers();
    Start();
    std::string sID;
    // Program output is captured while a good log-on, a failed one, a search, an edit and two echo
    // calls run, so each kind of parameter has had its chance to be logged.
    const std::string sOut = qtest::tCaptureStdout([&] {
        sID = LogOn("carla", "Pa55-secret-xyz");
        LogOn("carla", "Wrong-guess-abc");
        Body(RPC("Search", "{\"SearchQuery\":\"zq-unique-query\",\"authsessionid\":\"" + sID + "\"}"));
        Body(RPC("newentry", "{\"entry\":\"hw-unique-text\",\"authsessionid\":\"" + sID + "\"}"));
        Body(RPC("APITest", "{\"echo\":\"api-unique-text\"}"));
        Body("/api/APITest/x?echo=api-unique-text");
    });
    // An ID must really have been given out: an empty string is found in every text and would make
    // the search below meaningless.
    ASSERT_EQ(32u, sID.size());
    const std::string sFile = qtest::ReadFile(tToUTF8(tServerLogPath()));
    // Both the program's output and the server's own log file are searched. The escaped name
    // "%22password%22" is among the texts because it would appear if the raw address were written
    // out, even with the value removed.
    for (const std::string* pText : {&sOut, &sFile})
        for (const std::string& sSecret :
             {std::string("Pa55-secret-xyz"), std::string("Wrong-guess-abc"), std::string("zq-unique-query"),
              std::string("hw-unique-text"), std::string("api-unique-text"), sID, std::string("%22password%22")})
            EXPECT_EQ(std::string::npos, pText->find(sSecret)) << sSecret;
    // The request line must be present with method and status, which shows that the file was
    // written and the missing texts are not just due to an empty log.
    EXPECT_NE(std::string::npos, sFile.find("|REQUEST GET /jsonrpc/Auth/ method=Auth status=200")) << sFile;
    EXPECT_EQ(std::string::npos, sOut.find("REQUEST GET")) << "request lines stay out of the program log";
}

// Rendered entries may be kept between requests, so each case asks, changes the term and asks
// again: the new term must show and the old one must be gone.
TEST_F(ServerMethods, SearchByIDShowsTheEntryAsItIsAfterEveryChange)
{
    tcEntry* pCat = tb->AddEntry(tb->pEnglish, L"cat", {L"tabby"});
    tcEntry* pDog = tb->AddEntry(tb->pEnglish, L"dog", {L"beagle"});
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowSearchByID", L"ON");
    Start();
    auto Page = [&](tcEntry* p) { return Body(RPC("searchbyid", "{\"id\":\"" + std::to_string(p->GetID()) + "\"}")); };
    // Each change as a served document's edit makes it: under the write lock.
    auto SetTerm = [&](tcEntry* p, const wchar_t* s) {
        // The lock ends with the lambda, so it is no longer held when the next page is requested.
        tcReadersWriterWriteLock lock(tb->pDoc->GetReadersWriter());
        p->GetChild(0)->SetAttributeSByID(A_TERM, s);
    };
    ASSERT_TRUE(Has(Page(pCat), "tabby"));
    ASSERT_TRUE(Has(Page(pDog), "beagle"));
    // The rows build on one another: the term that must be gone in the second row is the one the
    // first row set.
    const struct
    {
        tcEntry* pEntry;
        const wchar_t* sTerm;
        const char* sShown;
        const char* sGone;
    } aCases[] = {
        {pCat, L"calico", "calico", "tabby"},
        {pCat, L"siamese", "siamese", "calico"},
        {pDog, L"collie", "collie", "beagle"},
    };
    for (const auto& c : aCases)
    {
        // Asked twice first: the second answer may come from what is kept.
        Page(c.pEntry);
        SetTerm(c.pEntry, c.sTerm);
        const std::string s = Page(c.pEntry);
        EXPECT_TRUE(Has(s, c.sShown)) << s;
        EXPECT_FALSE(Has(s, c.sGone)) << s;
    }
    // The other entry keeps its own page.
    EXPECT_TRUE(Has(Page(pCat), "siamese"));
    // Changing the dog's term must not make the cat's page show it, as it could if kept pages were
    // mixed up between entries.
    EXPECT_FALSE(Has(Page(pCat), "collie"));
}

// Search results may be kept as well, and here more has to match before they are used again: the
// query, its options, the state of the document and the current style set.
TEST_F(ServerMethods, SearchShowsEntriesAsTheyAreAfterEveryChange)
{
    tcEntry* pCat = tb->AddEntry(tb->pEnglish, L"cat", {L"cat tabby"});
    tb->AddEntry(tb->pEnglish, L"dog", {L"dog beagle"});
    Start();
    auto Search = [&](const char* sQuery, const std::string& sExtra = "") {
        return Body(RPC("Search", std::string("{\"SearchQuery\":\"") + sQuery + "\"" + sExtra + "}"));
    };
    auto SetTerm = [&](const wchar_t* s) {
        tcReadersWriterWriteLock lock(tb->pDoc->GetReadersWriter());
        pCat->GetChild(0)->SetAttributeSByID(A_TERM, s);
    };
    const std::string sFirst = Search("cat");
    ASSERT_TRUE(Has(sFirst, "tabby")) << sFirst;
    // The repeated search must give the same bytes, whether it is rendered anew or taken from what
    // was kept.
    EXPECT_EQ(sFirst, Search("cat"));
    // Each wire form of the kept results as the method gives it.
    for (int i = 0; i < 2; ++i)
    {
        const std::string sAPI = Body("/api/Search/x?SearchQuery=cat");
        ASSERT_FALSE(sAPI.empty());
        // The /api reply ends in a line break; without it, the same object must fit into the RPC
        // envelope and give exactly the first reply. The loop asks twice so that a repeated /api
        // reply is checked too.
        EXPECT_EQ("{\"result\":" + sAPI.substr(0, sAPI.size() - 1) + ",\"id\":\"unused\"}\n", sFirst);
    }
    // Options of the request are part of what was kept.
    EXPECT_TRUE(Has(Search("cat", ",\"CaseSensitive\":\"true\""), "\"num_matches\":\"1\""));
    EXPECT_TRUE(Has(Search("CAT", ",\"CaseSensitive\":\"true\""), "\"num_matches\":\"0\""));
    EXPECT_TRUE(Has(Search("dog"), "beagle"));
    SetTerm(L"cat calico");
    const std::string s = Search("cat");
    EXPECT_TRUE(Has(s, "calico")) << s;
    EXPECT_FALSE(Has(s, "tabby")) << s;
    // Another style set renders anew.
    tcStyles* pOther = new tcStyles(L"Other styles");
    {
        // The lock sits in its own block so that it is released before the write count is read.
        tcReadersWriterWriteLock lock(tb->pDoc->GetReadersWriter());
        tb->pDoc->AddStyleSet(pOther);
        tCreateDefaultStyles(tb->pDoc.get(), pOther);
    }
    // Read after the last locked write. If the count is still the same at the later assertion, the
    // document's writes cannot be what made the search render anew.
    const unsigned long long nWrites = tb->pDoc->GetReadersWriter()->m_pMutex->WriteCount();
    // Leaves a result for the present write count and style set, so that there is something out of
    // date to be returned wrongly.
    Search("cat");
    tb->pDoc->SetCurrentStyleSet(1);
    pCat->GetChild(0)->SetAttributeSByID(A_TERM, L"cat siamese"); // outside the lock: only the style set tells
    ASSERT_EQ(nWrites, tb->pDoc->GetReadersWriter()->m_pMutex->WriteCount());
    EXPECT_TRUE(Has(Search("cat"), "siamese"));
    // Puts the first style set back as the current one.
    tb->pDoc->SetCurrentStyleSet(0);
}

// The /api and RPC replies hold the same member in different wrappers. Whichever form is asked
// first, the other must come out in its own wrapper and not as a copy of the first.
TEST_F(ServerMethods, SearchByIDKeptForOneFormAnswersTheOtherInItsOwn)
{
    tcEntry* pCat = tb->AddEntry(tb->pEnglish, L"cat", {L"tabby"});
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowSearchByID", L"ON");
    Start();
    const std::string sID = std::to_string(pCat->GetID());
    const std::string sRPC = RPC("searchbyid", "{\"id\":\"" + sID + "\"}");
    const std::string sAPI = "/api/searchbyid/?id=" + sID;
    // Each order asks one form first, so that the other finds the entry
    // kept with only the first form's reply.
    for (const bool bAPIFirst : {false, true})
    {
        {
            // The second round changes the term to "calico", so a reply kept from the first round,
            // which shows "tabby", would be noticed.
            tcReadersWriterWriteLock lock(tb->pDoc->GetReadersWriter());
            pCat->GetChild(0)->SetAttributeSByID(A_TERM, bAPIFirst ? L"calico" : L"tabby");
        }
        // Index 0 holds the first reply of each form and index 1 the repeated one; the pairs have
        // to be equal.
        std::string aRPC[2], aAPI[2];
        for (int i = 0; i < 2; ++i)
            if (bAPIFirst)
            {
                aAPI[i] = Body(sAPI);
                aRPC[i] = Body(sRPC);
            }
            else
            {
                aRPC[i] = Body(sRPC);
                aAPI[i] = Body(sAPI);
            }
        EXPECT_EQ(aRPC[0], aRPC[1]);
        EXPECT_EQ(aAPI[0], aAPI[1]);
        // An /api reply starts directly with its member, so finding this text at position 0 shows
        // that no RPC envelope came with it.
        const std::string sPrefix = "{\"entryhtml\":";
        ASSERT_EQ(0u, aAPI[0].find(sPrefix)) << aAPI[0];
        EXPECT_TRUE(Has(aAPI[0], bAPIFirst ? "calico" : "tabby")) << aAPI[0];
        // The same member inside the envelope.
        EXPECT_EQ("{\"result\":" + aAPI[0].substr(0, aAPI[0].size() - 1) + ",\"id\":\"unused\"}\n", aRPC[0]);
    }
}
