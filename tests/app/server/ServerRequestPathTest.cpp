#include "vkServerFixture.h"

#include "../../support/vkCaptureStdout.h"
#include "../../support/vkTestSupport.h"
#include "foundation/vkUtils.h"
#include "server/vkServerTransport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace qserver;

namespace
{
class ServerRequestPath : public tcServerTest
{
};

std::string Replace(std::string s, const std::string& sFrom, const std::string& sTo)
{
    for (size_t n = 0; (n = s.find(sFrom, n)) != std::string::npos; n += sTo.size())
        s.replace(n, sFrom.size(), sTo);
    return s;
}

// Every character as a JSON "\u" escape.
std::string UnicodeEscaped(const std::string& s)
{
    std::string out;
    char buf[8];
    for (unsigned char c : s)
    {
        std::snprintf(buf, sizeof buf, "\\u%04X", c);
        out += buf;
    }
    return out;
}
}

// The request bodies a client may send, well formed or not, each with the
// reply the server has always given it: "@A" and "@B" stand for the reply
// to a plain searchbyid of entry A or B, "$A", "$B" and "$S" for the
// entries' IDs and a valid session, "$EA" for A's ID written as escapes.
TEST_F(ServerRequestPath, EveryRequestBodyGetsTheReplyItAlwaysGot)
{
    const std::string sDeep150 = std::string(150, '[') + std::string(150, ']');
    const std::string sDeep250 = std::string(250, '[') + std::string(250, ']');
    const std::string sNothing = "{\"result\":\"\",\"id\":\"unused\"}\n";
    const std::string sStatus = "{\"result\":{\"authrequired\":\"required\",\"databases\":\"1\",\"doctype\":"
                                "\"Terminology\",\"istermdocument\":\"true\",\"termlanguages\":\"English\\/French\"},"
                                "\"id\":\"unused\"}\n";
    const std::string sList = "{\"result\":{\"succeeded\":\"y\",\"numentries\":\"2\",\"entries\":{\"$A\":\"cat|chat\","
                              "\"$B\":\"dog|\"}},\"id\":\"unused\"}\n";
    const std::string sNoList = "{\"result\":{\"succeeded\":\"y\",\"numentries\":\"0\",\"entries\":\"\"},\"id\":"
                                "\"unused\"}\n";
    struct
    {
        const char* sMethod;
        // The JSON text, escaped into the URI; "URI:" gives the URI itself.
        std::string sBody;
        std::string sExpected;
    } aCases[] = {
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":\"$A\"}", "@A"},
        {"searchbyid", "{\"id\":\"$B\",\"authsessionid\":\"$S\"}", "@B"},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":$A}", "@A"},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":\"$A\",\"id\":\"$B\"}", "@A"},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":\"$B\",\"id\":\"$A\"}", "@B"},
        {"searchbyid", "{\"authsessionid\":\"wrong\",\"authsessionid\":\"$S\",\"id\":\"$A\"}", sNothing},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"authsessionid\":\"wrong\",\"id\":\"$A\"}", "@A"},
        {"searchbyid", "{\"id\":\"$A\"}", sNothing},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":\"$A\"", sNothing},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":\"$A\"} x", sNothing},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":\"$A\"}{}", sNothing},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":[\"$A\"]}", sNothing},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":{\"v\":\"$A\"}}", sNothing},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":true}", sNothing},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":null}", sNothing},
        {"searchbyid", "{\"authsessionid\":\"$S\"}", sNothing},
        {"searchbyid", "", sNothing},
        {"searchbyid", "{}", sNothing},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"\\u0069d\":\"$A\"}", "@A"},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":\"$EA\"}", "@A"},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":\"$A\\u0000\"}", "@A"},
        // The text ends at an escaped NUL, as it always did.
        {"searchbyid", "{\"authsessionid\":\"$S\\u0000\",\"id\":\"$A\"}", "@A"},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":\"99999999999999999999999\"}", sNothing},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":1e400}", sNothing},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":$A.0}", "@A"},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":-$A}", sNothing},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":\" $A\"}", "@A"},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":\"$Axyz\"}", "@A"},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"ID\":\"$A\"}", sNothing},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":\"$A\",\"x\":\"\xff\"}", sNothing},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":\"$A\",\"x\":\"\\uD800\"}", sNothing},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":\"$A\",\"x\":\"\\uD83D\\uDE00 \xc3\xa9\"}", "@A"},
        {"searchbyid", "\xef\xbb\xbf{\"authsessionid\":\"$S\",\"id\":\"$A\"}", "@A"},
        {"searchbyid", " \t\n{ \"authsessionid\" : \"$S\" ,\r\n \"id\" : \"$A\" } ", "@A"},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":\"$A\",\"deep\":" + sDeep150 + "}", "@A"},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"id\":\"$A\",\"deep\":" + sDeep250 + "}", sNothing},
        {"searchbyid", "{\"authsessionid\":\"$S\",\"extra\":{\"id\":\"$B\"},\"id\":\"$A\"}", "@A"},
        {"searchbyid", "[\"$S\",\"$A\"]", sNothing},
        {"searchbyid", "\"$A\"", sNothing},
        {"searchbyid", "URI:/jsonrpc/searchbyid/%ZZ", sNothing},
        {"searchbyid", "URI:/jsonrpc/searchbyid/%7B%22authsessionid%22%3A%22$S%22%2C%22id%22%3A%22$A%22%7D?x=1", "@A"},
        {"searchbyid", "URI:/api/searchbyid/?authsessionid=$S&id=$A", "{\"entryhtml\":@A}"},
        {"searchbyid", "URI:/api/searchbyid/?authsessionid=$S&id=$A&id=$B", "{\"entryhtml\":@B}"},
        {"searchbyid", "URI:/api/searchbyid/?id=$A", "{}"},
        {"ServerStatus", "", sStatus},
        {"ServerStatus", "{\"x\":", sStatus},
        {"ServerStatus", "{\"databases\":\"0\",\"x\":1e999999}", sStatus},
        {"ServerStatus", "URI:/jsonrpc/ServerStatus/%ZZ", sStatus},
        {"serverstatus", "{}", sStatus},
        {"EntryList", "{\"authsessionid\":\"$S\"}", sList},
        {"EntryList", "{\"authsessionid\":\"$S\",\"authsessionid\":\"wrong\"}", sList},
        {"EntryList", "{\"authsessionid\":\"wrong\",\"authsessionid\":\"$S\"}", sNoList},
        {"EntryList", "{\"authsessionid\":\"$S\"", sNoList},
        {"EntryList", "{\"authsessionid\":[\"$S\"]}", sNoList},
        {"entrylist", "{\"authsessionid\":\"$S\",\"section\":\"1\"}", sList},
        {"CheckAuthSessionID", "{\"authsessionid\":\"$S\",\"authsessionid\":\"x\"}",
         "{\"result\":{\"callsucceeded\":\"y\",\"SessionIDValid\":\"true\",\"username\":\"Maria\"},\"id\":\"unused\"}\n"},
        {"CheckAuthSessionID", "{\"authsessionid\":\"$S\"",
         "{\"result\":{\"callsucceeded\":\"y\",\"SessionIDValid\":\"false\"},\"id\":\"unused\"}\n"},
        {"APITest", "{\"a\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0001\\u00e9\\u20ac\\uD83D\\uDE00\",\"b\":{\"c\":\"3\"}}",
         "{\"result\":{\"args\":{\"a\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0001\xc3\xa9\\u20AC\\uD83D\\uDE00\"},\"ok\":\"true\"},"
         "\"id\":\"unused\"}\n"},
        {"APITest", "{\"a\":\"1\",\"a\":\"2\"}", "{\"result\":{\"args\":{\"a\":\"2\"},\"ok\":\"true\"},\"id\":\"unused\"}\n"},
        {"NoSuchMethod", "{\"id\":\"$A\"}", "{\"result\":\"\",\"error\":{\"ErrorInfo\":\"Unknown method\"},\"id\":"
                                          "\"unused\"}\n"},
    };
    tcEntry* pA = tb->AddEntry(tb->pEnglish, L"cat", {L"cat"}, {L"chat"});
    tcEntry* pB = tb->AddEntry(tb->pEnglish, L"dog", {L"dog"});
    EnableUsers();
    Start();
    const std::string sA = std::to_string(pA->GetID());
    const std::string sB = std::to_string(pB->GetID());
    const std::string sSession = LogOn("Maria", "secret");
    ASSERT_EQ(32u, sSession.size());
    auto Fill = [&](std::string s) {
        s = Replace(s, "$EA", UnicodeEscaped(sA));
        s = Replace(s, "$A", sA);
        s = Replace(s, "$B", sB);
        return Replace(s, "$S", sSession);
    };
    const std::string sReplyA = Body(RPC("searchbyid", Fill("{\"authsessionid\":\"$S\",\"id\":\"$A\"}")));
    const std::string sReplyB = Body(RPC("searchbyid", Fill("{\"authsessionid\":\"$S\",\"id\":\"$B\"}")));
    // The envelope around the entry's markup, which the preview's renderer
    // makes: only the envelope is this test's.
    const std::string sHead = "{\"result\":{\"entryhtml\":\"", sTail = "\"},\"id\":\"unused\"}\n";
    for (const std::string* p : {&sReplyA, &sReplyB})
    {
        ASSERT_GT(p->size(), sHead.size() + sTail.size()) << *p;
        EXPECT_EQ(sHead, p->substr(0, sHead.size()));
        EXPECT_EQ(sTail, p->substr(p->size() - sTail.size()));
    }
    EXPECT_NE(sReplyA, sReplyB);
    auto Markup = [&](const std::string& s) { return s.substr(sHead.size() - 1, s.size() - sHead.size() - sTail.size() + 2); };
    const bool bPrint = std::getenv("QUARN_PRINT_REPLIES") != nullptr;
    for (const auto& c : aCases)
    {
        const std::string sBody = Fill(c.sBody);
        const std::string sURI = sBody.rfind("URI:", 0) == 0 ? sBody.substr(4) : RPC(c.sMethod, sBody);
        std::string sExpected = Fill(c.sExpected);
        if (sExpected == "@A")
            sExpected = sReplyA;
        else if (sExpected == "@B")
            sExpected = sReplyB;
        else
        {
            sExpected = Replace(sExpected, "@A}", Markup(sReplyA) + "}\n");
            sExpected = Replace(sExpected, "@B}", Markup(sReplyB) + "}\n");
        }
        const tsHTTPReply r = Call(sURI);
        if (bPrint)
            std::printf("%s %s\n  -> %s", c.sMethod, sBody.c_str(),
                        r.sBody == sReplyA ? "@A\n" : r.sBody == sReplyB ? "@B\n" : r.sBody.c_str());
        EXPECT_EQ(200, r.nStatus) << sURI;
        EXPECT_EQ(sExpected, r.sBody) << c.sMethod << " " << sBody;
    }
}

TEST_F(ServerRequestPath, AFailedCallShowsItsReplyAfterItsLineAndACallThatWentWellDoesNot)
{
    tcEntry* pA = tb->AddEntry(tb->pEnglish, L"cat", {L"cat"});
    Start();
    const std::string sA = std::to_string(pA->GetID());
    const size_t nFileBefore = qtest::ReadFile(tToUTF8(tServerLogPath())).size();
    const std::string sProgramLog = qtest::tCaptureStdout([&] {
        Body(RPC("searchbyid", "{\"id\":\"" + sA + "\"}"));
        Body(RPC("NoSuchMethod", "{\"id\":\"" + sA + "\"}"));
        Body("/api/nothing/?id=" + sA);
        Body(RPC("ServerStatus", "{\"x\":"));
        Body(RPC("APITest", "{\"echo\":\"e\"}"));
        // A request's line is written once its reply has left, so the last
        // one may still be on its way: the stop waits for every request.
        tStopVantorServer();
    });
    const std::string sOut = qtest::ReadFile(tToUTF8(tServerLogPath())).substr(nFileBefore);
    const struct
    {
        const char* sLine;
        bool bShown;
    } aCases[] = {
        {"|REQUEST GET /jsonrpc/searchbyid/ method=searchbyid status=200 bytes=28 time=", true},
        {"|  RETURN:{\"result\":\"\",\"id\":\"unused\"}\n", true},
        {"|  RETURN:{\"result\":\"\",\"error\":{\"ErrorInfo\":\"Unknown method\"},\"id\":\"unused\"}\n", true},
        {"|  RETURN:{\"ok\":\"false\",\"error\":{\"ErrorInfo\":\"Unknown method\"}}\n", true},
        {"|REQUEST GET /jsonrpc/ServerStatus/ method=ServerStatus status=200 bytes=151 time=", true},
        {"RETURN:{\"result\":{\"authrequired\"", false},
        {"|REQUEST GET /jsonrpc/APITest/ method=APITest status=200 bytes=", true},
        {"characters)", false},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.bShown, sOut.find(c.sLine) != std::string::npos) << c.sLine << "\n" << sOut;
    // The request lines and what failed requests kept are the server log's
    // only.
    EXPECT_EQ(std::string::npos, sProgramLog.find("REQUEST GET")) << sProgramLog;
    EXPECT_EQ(std::string::npos, sProgramLog.find("RETURN:")) << sProgramLog;
}

// The members the dispatch reads without a tree, against the tree's own
// accessors, for bodies of every kind and for each cut of a valid one.
TEST(RequestParams, EveryBodyAndEveryCutOfOneAnswerAsTheTreeDoes)
{
    std::vector<std::string> aBodies = {
        "", "{}", "[]", "\"5\"", "5", "null", "{\"id\":\"5\"}", "{\"id\":5}", "{\"id\":\"5\",\"id\":\"6\"}",
        "{\"id\":[\"5\"],\"id\":\"6\"}", "{\"id\":{\"id\":\"5\"}}", "{\"id\":true}", "{\"id\":null}", "{\"id\":-5}",
        "{\"id\":1e400}", "{\"id\":\"99999999999999999999999\"}", "{\"id\":\"\\u0035\\u0000x\"}",
        "{\"i\\u0064\":\"5\"}", "{\"id\\u0000x\":\"5\"}", "{\"id\":\"5\\u00e9\\uD83D\\uDE00\"}", "{\"id\":\"5\xc3\xa9\"}",
        "{\"id\":\"5\",\"x\":\"\xff\"}", "{\"id\":\"5\",\"x\":\"\\uDC00\"}", "\xef\xbb\xbf{\"id\":\"5\"}",
        " {\"id\" : \"5\" } ", "{\"id\":\"5\"} {}", "[\"id\",\"5\"]", "{\"\":\"5\",\"id\":\"\"}",
        "{\"authsessionid\":\"0123456789ABCDEF0123456789ABCDEF\",\"id\":\"7\",\"deep\":" + std::string(199, '[') +
            std::string(199, ']') + "}",
        "{\"id\":\"7\",\"deep\":" + std::string(200, '[') + std::string(200, ']') + "}",
    };
    const std::string sValid = "{\"authsessionid\":\"AB\\u0043\",\"id\":\"12\",\"x\":[1,{\"id\":\"9\"}],\"y\":null}";
    for (size_t n = 0; n <= sValid.size(); ++n)
        aBodies.push_back(sValid.substr(0, n));
    for (const std::string& sBody : aBodies)
        for (const std::string& sURI : {"/jsonrpc/m/" + Escape(sBody), "/jsonrpc/m/" + Escape(sBody) + "?q=1",
                                        "/jsonrpc/m/%" + Escape(sBody)})
        {
            tptree tree;
            ParseParamsJSONRPC(sURI, tree);
            tcRequestParams params;
            params.ReadJSONRPC(sURI);
            for (const char* sName : {"id", "authsessionid", "x", "", "i"})
            {
                const std::wstring sWide(sName, sName + std::strlen(sName));
                EXPECT_EQ(tHasParam(tree, sWide), params.Has(sName)) << sURI << " " << sName;
                EXPECT_EQ(tGetParamString(tree, sWide, L"-"), params.String(sName, L"-")) << sURI << " " << sName;
                EXPECT_EQ(tGetParamID(tree, sWide, 3), params.ID(sName, 3)) << sURI << " " << sName;
            }
            EXPECT_TRUE(tree == params.Tree()) << sURI;
        }
}
