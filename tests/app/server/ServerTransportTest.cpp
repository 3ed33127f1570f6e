/*
 * Checks two parts of the server: the text work around a request (URL and query decoding, method
 * names, JSON in and out, session ID masking) and the server log that records requests. The
 * transport tests are mostly tables of input and expected result, run through one function and
 * reported by input. The log tests share one log per process and one file on disk, so they start
 * the log, write, stop it, and look in the file for a mark made for that run. Request lines are
 * gathered between a Begin and an End call, and the status given to End decides how much of them
 * reaches the file.
 */
#include "server/vkServerLog.h"
#include "server/vkServerTransport.h"

#include "foundation/vkUtils.h"
#include "../../support/vkCaptureStdout.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

TEST(ServerTransport, URLDecodingFollowsFormRules)
{
    // The result flag and the output are checked separately because a failed decode still leaves
    // the text before the bad escape: "x%" gives false with "x", "%zz" gives false with nothing.
    // One hex digit is enough, so "%4" is the byte 4. Escapes stand for bytes, not characters:
    // "%C3%A9" becomes the two UTF-8 bytes of one letter.
    struct
    {
        const char* sIn;
        bool bOK;
        const char* sOut;
    } aCases[] = {
        {"a+b", true, "a b"},
        {"%41%42", true, "AB"},
        {"%4", true, "\x04"},
        // The two characters after "%" are used up even when only one is a digit.
        {"%4g", true, "\x04"},
        {"x%", false, "x"},
        {"%zz", false, ""},
        {"%C3%A9", true, "\xC3\xA9"},
        {"plain", true, "plain"},
    };
    for (const auto& c : aCases)
    {
        std::string s;
        EXPECT_EQ(c.bOK, tURLDecode(c.sIn, s)) << c.sIn;
        EXPECT_EQ(c.sOut, s) << c.sIn;
    }
}

TEST(ServerTransport, MethodNameStandsBetweenTheLastTwoSlashes)
{
    // The first path segment does not count as a method, although it can stand between two
    // slashes: "/jsonrpc/" and "/jsonrpc/Auth" both give an empty name. A method needs its closing
    // slash, and what follows that slash, such as "%7B%7D", is parameters. In
    // "/jsonrpc/Auth?q=a/b/" the slashes of the query do not supply the missing one.
    struct
    {
        const char* sURI;
        const wchar_t* sName;
    } aCases[] = {
        {"/jsonrpc/Auth/", L"Auth"},
        {"/jsonrpc/Auth/%7B%7D", L"Auth"},
        {"/jsonrpc/Auth", L""},
        {"/jsonrpc", L""},
        {"/jsonrpc/", L""},
        {"/api/serverstatus/?x=1", L"serverstatus"},
        {"/api/io.EntryLists/x?y", L"io.EntryLists"},
        // The method is in the path: a query or fragment may hold "/".
        {"/api/serverstatus/?x=a/b", L"serverstatus"},
        {"/api/APITest/x?a=/&b=c/d/e", L"APITest"},
        {"/jsonrpc/Auth/%7B%7D?q=1/2", L"Auth"},
        {"/jsonrpc/Auth/#x/y", L"Auth"},
        {"/jsonrpc/Auth?q=a/b/", L""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.sName, tExtractMethodName(c.sURI)) << c.sURI;
}

TEST(ServerTransport, PlainCallQueryKeepsLastValueAndSkipsEmptyNames)
{
    tptree p;
    // Four pieces come in and two names stay: the second "a" replaces the first, "=3" has no name
    // and is skipped, and "b" without "=" is kept with an empty value.
    ParseParamsURI("/api/APITest/x?a=1&a=2&=3&b", p);
    EXPECT_EQ(L"2", tGetParamString(p, L"a", L"-"));
    // The default "-" tells a present but empty value from a missing one; with an empty default
    // both would look the same.
    EXPECT_EQ(L"", tGetParamString(p, L"b", L"-"));
    EXPECT_EQ(2u, p.size());
    // A third "=" part is dropped.
    ParseParamsURI("/api/m/?q=%41&r=x=y", p);
    // The same tree is used again for each parse, so these values must come from the latest call.
    EXPECT_EQ(L"A", tGetParamString(p, L"q", L""));
    EXPECT_EQ(L"x", tGetParamString(p, L"r", L""));
    // A "/" in a value is the value's.
    ParseParamsURI("/api/APITest/x?a=1/2&b=/c/", p);
    EXPECT_EQ(L"1/2", tGetParamString(p, L"a", L""));
    EXPECT_EQ(L"/c/", tGetParamString(p, L"b", L""));
    ParseParamsJSONRPC("/jsonrpc/APITest/%7B%22a%22%3A%22x%22%7D?q=1/2", p);
    EXPECT_EQ(L"x", tGetParamString(p, L"a", L""));
}

TEST(ServerTransport, PlainCallQueryIsDecodedAsFormText)
{
    // Pieces are split at "&" and "=" before they are decoded, so "a%26b%3Dc" stays one value,
    // "a&b=c". Decoding is all or nothing for a piece: in "%zz+x" even the "+" stays, since the
    // bad escape leaves the whole piece alone. Raw UTF-8 bytes are accepted as well as escaped
    // ones.
    struct tsRow
    {
        const char* sQuery;
        std::wstring sValue;
    };
    const tsRow kRows[] = {
        {"caf%C3%A9", L"caf\u00E9"},
        {"CAF%C3%89", L"CAF\u00C9"},
        {"deja%20vu", L"deja vu"},
        {"deja+vu", L"deja vu"},
        {"%D0%9C%D0%BE%D1%81%D0%BA%D0%B2%D0%B0", L"\u041C\u043E\u0441\u043A\u0432\u0430"},
        {"a%26b%3Dc", L"a&b=c"},
        {"50%25", L"50%"},
        // A stray "%" leaves the piece as it was sent.
        {"100%", L"100%"},
        {"%zz+x", L"%zz+x"},
        {"caf\xC3\xA9", L"caf\u00E9"},
    };
    for (const tsRow& r : kRows)
    {
        tptree p;
        // The second parameter follows each value to show that a stray "%" at the end of the
        // first, as in "100%", does not swallow the "&" or spoil the next pair. Its name is
        // escaped too: "Show%31" must be found as "Show1".
        ParseParamsURI(std::string("/api/Search/x?SearchQuery=") + r.sQuery + "&Show%31=false", p);
        EXPECT_EQ(r.sValue, tGetParamString(p, L"SearchQuery", L"-")) << r.sQuery;
        EXPECT_EQ(L"false", tGetParamString(p, L"Show1", L"-")) << r.sQuery;
    }
}

TEST(ServerTransport, JSONRPCParametersAreUnescapedJSON)
{
    tptree p;
    // Unescaped, this is {"username":"a+b","n":12,"t":true}. Unlike form text, a "+" here is a
    // plus and not a blank. The number is read back as the text "12", because the tree holds its
    // values as text.
    ParseParamsJSONRPC("/jsonrpc/Auth/%7B%22username%22%3A%22a+b%22%2C%22n%22%3A12%2C%22t%22%3Atrue%7D", p);
    EXPECT_EQ(L"a+b", tGetParamString(p, L"username", L""));
    EXPECT_EQ(L"12", tGetParamString(p, L"n", L""));
    EXPECT_TRUE(tGetParamBool(p, L"t", false));
    // Bad escapes and bad JSON leave the parameters empty.
    for (const char* s : {"/jsonrpc/Auth/%7B%2", "/jsonrpc/Auth/%7Bnot json", "/jsonrpc/Auth/%5B1%5D%5B"})
    {
        // The tree still holds the parameters of the good call above, so an empty result shows
        // that a failed parse also clears what was there. The last input is "[1][", a complete
        // array with more text after it.
        ParseParamsJSONRPC(s, p);
        EXPECT_TRUE(p.empty()) << s;
    }
    // Deep nesting is refused, not recursed.
    std::string sDeep = "/jsonrpc/x/";
    // Each "%5B" is one "[", so the parser gets 5000 open levels. A parser that called itself for
    // each level without a limit could run out of stack on such a request.
    for (int i = 0; i < 5000; ++i)
        sDeep += "%5B";
    ParseParamsJSONRPC(sDeep, p);
    EXPECT_TRUE(p.empty());
}

TEST(ServerTransport, JSONWriterEscapesAndWritesSurrogatePairs)
{
    tptree t;
    // The last character lies above U+FFFF, so this needs a 32-bit wchar_t, as on Linux. It must
    // leave as two escapes: 0x1F600 - 0x10000 is 0xF600, whose upper ten bits 0x3D give D83D and
    // whose lower ten bits 0x200 give DE00.
    t.put(L"a", std::wstring(L"x\"/\\\b\t\n\f\r\x01\u00e9\u4e2d") + wchar_t(0x1F600));
    std::wstring s;
    ASSERT_TRUE(tWriteJSONTree(t, s));
    // U+00E9 is written as it is while U+4E2D is escaped, with upper-case hex digits. The slash is
    // escaped too, which JSON allows but does not require.
    EXPECT_EQ(L"{\"a\":\"x\\\"\\/\\\\\\b\\t\\n\\f\\r\\u0001\u00e9\\u4E2D\\uD83D\\uDE00\"}\n", s);
    // What it writes reads back to the same text.
    tptree back;
    ASSERT_TRUE(tReadJSONTree(tToUTF8(s), back));
    EXPECT_EQ(t.get<std::wstring>(L"a"), back.get<std::wstring>(L"a"));
    // Arrays, empty trees, and the node JSON cannot carry.
    tptree arr;
    // A property tree has no array type: children with empty keys stand for the elements of an
    // array, and the writer must turn them into brackets.
    arr.push_back({L"", tptree(L"1")});
    arr.push_back({L"", tptree(L"2")});
    tptree root;
    root.add_child(L"list", arr);
    ASSERT_TRUE(tWriteJSONTree(root, s));
    EXPECT_EQ(L"{\"list\":[\"1\",\"2\"]}\n", s);
    // An empty tree is written as "{}" without the line end that the other trees get. The string
    // is the one used before, so the writer must replace its content and not add to it.
    ASSERT_TRUE(tWriteJSONTree(tptree(), s));
    EXPECT_EQ(L"{}", s);
    // A node with both a text and children has no JSON form, so the writer reports failure instead
    // of dropping one of the two.
    tptree bad(L"text");
    bad.put(L"child", L"x");
    EXPECT_FALSE(tWriteJSONTree(bad, s));
}

TEST(ServerTransport, JSONWriterKeepsPlainRunsBetweenEscapesAsTheyAre)
{
    // The rows put an escape at the start, in the middle, at the end and next to another one,
    // where a writer that copies whole runs could lose or repeat characters. U+00FF is the last
    // character kept and U+0100 the first escaped. The long row checks a run of 5000 characters
    // and the short run "BBB" left after the last escape.
    struct
    {
        std::wstring sIn;
        std::wstring sOut;
    } aCases[] = {
        {L"", L"\"\""},
        {L"0123456789ABCDEF", L"\"0123456789ABCDEF\""},
        {L"ab\"cd", L"\"ab\\\"cd\""},
        {L"a/b\\c", L"\"a\\/b\\\\c\""},
        {L"\u00ff\u0100end", L"\"\u00ff\\u0100end\""},
        {L"x\n", L"\"x\\n\""},
        {L"\"\"", L"\"\\\"\\\"\""},
        {std::wstring(5000, L'A') + L"/" + std::wstring(3, L'B'), L"\"" + std::wstring(5000, L'A') + L"\\/BBB\""},
    };
    for (const auto& c : aCases)
    {
        tptree t;
        t.put(L"v", c.sIn);
        std::wstring s;
        ASSERT_TRUE(tWriteJSONTree(t, s));
        // The input is cut to 40 bytes in the message, so that a failure of the 5000-character row
        // stays readable.
        EXPECT_EQ(L"{\"v\":" + c.sOut + L"}\n", s) << tToUTF8(c.sIn).substr(0, 40);
    }
}

// The tables read straight from a reply are what the tree of the same
// reply holds: the first member of each name under the first "result",
// its members' keys and texts; every other form is left to the tree.
TEST(ServerTransport, ReplyTablesAreTheTreesTablesOrTheTreeIsRead)
{
    // An empty sTables and a null one differ: "" means the reply was read and holds no table, null
    // means the reader declined and the caller must use the tree. Where a name comes twice, the
    // first decides even if it is no table: "entries":"none" hides the table after it.
    struct
    {
        const char* sReply;
        // The tables, as "name:key=text,key=text;name:..."; null: not read.
        const char* sTables;
    } aCases[] = {
        {R"({"result":{"entries":{"12":"0A1B","7":"FF"},"versions":{"12":"3"}}})",
         "entries:12=0A1B,7=FF;versions:12=3"},
        // Escapes, blanks and UTF-8 read as the tree reads them.
        {"{ \"result\" : { \"entries\" : { \"1\" : \"\\u0041\\/b\" , \"2\" : \"\xC3\xA9\" } } }\n",
         "entries:1=A/b,2=\xC3\xA9"},
        // The first member of a name counts, a second result is left out.
        {R"({"result":{"entries":{"1":"a"},"entries":{"2":"b"}},"result":{"entries":{"3":"c"}}})", "entries:1=a"},
        {R"({"result":{"entries":"none","entries":{"2":"b"}}})", ""},
        // Members that are not tables, and other members of the reply.
        {R"({"id":{"x":{"y":"z"}},"result":{"Succeeded":"true","list":{"1":"a"}},"jsonrpc":"2.0"})", "list:1=a"},
        {R"({"result":{"t":{"a":true,"b":null,"c":12}}})", "t:a=true,b=null,c=12"},
        {R"({"result":{"t":{}}})", "t:"},
        {R"({"result":{}})", ""},
        // Left to the tree.
        {R"({"error":{"ErrorInfo":"no"},"result":{"t":{"1":"a"}}})", nullptr},
        {R"({"result":{"t":{"1":"a"}},"error":"late"})", nullptr},
        {R"({"result":"text"})", nullptr},
        {R"({"result":[{"t":"a"}]})", nullptr},
        {R"({"result":{"t":["a","b"]}})", nullptr},
        {R"({"result":{"t":{"1":{"deep":"a"}}}})", nullptr},
        {R"({"other":{}})", nullptr},
        {R"(["result"])", nullptr},
        {R"({"result":{"t":{"1":"a"}})", nullptr},
        {R"({"result":{"t":{"1":"a"}}} trailing)", nullptr},
        {"{\"result\":{\"t\":{\"1\":\"\xFF\"}}}", nullptr},
        {"", nullptr},
    };
    for (const auto& c : aCases)
    {
        std::vector<tsReplyTable> aTables;
        const bool bRead = tReadReplyTables(c.sReply, aTables);
        EXPECT_EQ(c.sTables != nullptr, bRead) << c.sReply;
        if (!bRead || !c.sTables)
        {
            // A refusal must leave no tables behind, even when it comes late: a reply with "error"
            // after a good "result", or with a missing last brace, is refused after a table has
            // already gone by.
            EXPECT_TRUE(aTables.empty()) << c.sReply;
            continue;
        }
        std::string sGot;
        for (const tsReplyTable& t : aTables)
        {
            sGot += (sGot.empty() ? "" : ";") + t.sName + ":";
            for (size_t i = 0; i < t.aItems.size(); ++i)
                sGot += (i ? "," : "") + t.aItems[i].first + "=" + t.aItems[i].second;
        }
        EXPECT_EQ(c.sTables, sGot) << c.sReply;
        // The tree of the same reply holds the same.
        tptree tree;
        ASSERT_TRUE(tReadJSONTree(c.sReply, tree)) << c.sReply;
        // The result of find is used unchecked because the replies that get this far all have a
        // "result" member.
        const tptree& result = tree.find(L"result")->second;
        for (const tsReplyTable& t : aTables)
        {
            auto it = result.find(tFromUTF8(t.sName));
            ASSERT_NE(it, result.not_found()) << t.sName;
            // The sizes are asserted first because the loop below indexes aItems by the tree's
            // position. Items are compared in order, so "12" must stay before "7" as in the reply.
            ASSERT_EQ(it->second.size(), t.aItems.size()) << t.sName;
            size_t i = 0;
            for (const auto& kv : it->second)
            {
                EXPECT_EQ(tToUTF8(kv.first), t.aItems[i].first);
                EXPECT_EQ(tToUTF8(kv.second.data()), t.aItems[i].second);
                ++i;
            }
        }
    }
}

TEST(ServerTransport, SessionIDsAreMaskedInLogText)
{
    const std::wstring sID = L"0123456789ABCDEF0123456789ABCDEF";
    const std::wstring sMasked = tMaskSessionID(sID);
    EXPECT_EQ(sID.size(), sMasked.size());
    // The text looked for is the ID without its first four and last two characters: 4 + 26 + 2 =
    // 32. The mask keeps the length, so those ends may still be used to match log lines with each
    // other.
    EXPECT_EQ(std::wstring::npos, sMasked.find(L"456789ABCDEF0123456789ABCD"));
    const std::wstring sJSON = L"{\"authsessionid\":\"" + sID + L"\",\"x\":\"1\"}";
    const std::wstring sOut = tMaskSessionIDsInJSON(sJSON);
    EXPECT_EQ(std::wstring::npos, sOut.find(sID));
    EXPECT_NE(std::wstring::npos, sOut.find(L"\"x\":\"1\""));
}

TEST(ServerLog, KeepsTheNewest1000LinesAndWritesUTF8)
{
    // Empties the lines kept from earlier tests in this process, since the count and the first
    // line are checked below.
    tServerLogTakeRecentLines();
    // A log an older run left open to others.
    const std::string sPath8 = tToUTF8(tServerLogPath());
    ::chmod(sPath8.c_str(), 0644);
    // Lines are kept for taking while this is on. It is switched off before the stop, and the
    // "Logging stopped" line, which the file does get, is then not the last line kept.
    tServerLogSetVisible(true);
    tServerLogStart();
    for (int i = 0; i < 1500; ++i)
        tServerLog(L"line %d", i);
    // Here %s takes a wide string and %S a narrow one, the reverse of the standard wide printf on
    // Linux. A caller who mixes them up passes the wrong pointer type.
    tServerLog(L"wide %s narrow %S", L"\u00e9t\u00e9", "abc");
    tServerLogSetVisible(false);
    tServerLogStop();
    const auto aLines = tServerLogTakeRecentLines();
    ASSERT_EQ(1000u, aLines.size());
    EXPECT_EQ(L"line 501", aLines.front());
    EXPECT_EQ(L"wide \u00e9t\u00e9 narrow abc", aLines.back());
    EXPECT_TRUE(tServerLogTakeRecentLines().empty());
    std::ifstream in(tToUTF8(tServerLogPath()));
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string sFile = ss.str();
    EXPECT_NE(std::string::npos, sFile.find("|Logging started\n"));
    EXPECT_NE(std::string::npos, sFile.find("|wide \xC3\xA9t\xC3\xA9 narrow abc\n"));
    EXPECT_NE(std::string::npos, sFile.find("|Logging stopped\n"));
    EXPECT_NE(std::string::npos, tServerLogPath().find(L"wqTermServer.log") + 1);
    // Its user's alone, in a folder only its user can enter.
    struct stat st;
    // lstat looks at the path itself, so a symbolic link in place of the file would not pass with
    // the mode of its target.
    ASSERT_EQ(0, ::lstat(sPath8.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    ASSERT_EQ(0, ::lstat(sPath8.substr(0, sPath8.rfind('/')).c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
}

namespace
{
std::string ServerLogText()
{
    // Opens the file anew at each call, so it sees what the log has handed to the system so far,
    // not what it still holds in memory. A file that cannot be opened gives an empty text.
    std::ifstream in(tToUTF8(tServerLogPath()), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A mark of this run: other test processes may write the same file.
std::string RunMark()
{
    // Letters and digits alone, so the mark can stand in a URL, a method name and a regular
    // expression without escaping.
    return "m" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

void ServeOne(const std::wstring& sMethod, int nStatus, const wchar_t* sDetail = nullptr)
{
    // Begin, SetMethod, the detail line and End run on one thread, in this order, as for a served
    // request. The fixed 12 and 34 come back in the log as "bytes=12 time=34us", and the "%7B%7D"
    // parameters are left out of the logged path.
    tcServerLogRequest::Begin();
    tcServerLogRequest::SetMethod(sMethod);
    if (sDetail)
        tServerLog(L"%s", sDetail);
    tcServerLogRequest::End("GET", "/jsonrpc/" + tToUTF8(sMethod) + "/%7B%7D", nStatus, 12, 34);
}
}

TEST(ServerLog, AFailureAndALineOutsideARequestAreInTheFileWhenTheCallReturns)
{
    tServerLogStart();
    const std::string sMark = RunMark();
    const std::wstring sMethod = tFromUTF8(sMark);
    ServeOne(sMethod, 500, L"the detail of the failure");
    tServerLog(L"outside %S", sMark.c_str());
    // Read while the log is still open: nothing waits for a stop.
    const std::string sFile = ServerLogText();
    tServerLogStop();
    const size_t nLine = sFile.find("|REQUEST GET /jsonrpc/" + sMark + "/ method=" + sMark + " status=500");
    // Asserted, because the searches below start at nLine. Starting there keeps a failure logged
    // earlier in the same file from being taken for this one.
    ASSERT_NE(std::string::npos, nLine) << sFile;
    EXPECT_NE(std::string::npos, sFile.find(" FAILED\n", nLine));
    EXPECT_NE(std::string::npos, sFile.find("|  the detail of the failure\n", nLine));
    EXPECT_NE(std::string::npos, sFile.find("|outside " + sMark + "\n"));
}

TEST(ServerLog, AFailedRequestShowsAKeptReplyFromItsBytesAsFromItsText)
{
    tServerLogStart();
    const std::string sMark = RunMark();
    // Session IDs masked, non-ASCII text whole.
    const std::string sReply = "{\"result\":{\"authsessionid\":\"abcdefghijkl\",\"t\":\"\xC3\xA9t\xC3\xA9 " + sMark + "\"}}";
    tcServerLogRequest::Begin();
    tcServerLogRequest::SetMethod(tFromUTF8(sMark));
    // The reply is handed over as shared bytes with a function that masks its text. The log shows
    // it under "RETURN:" for the failed request, and the 12-character ID becomes "abcd******kl".
    tcServerLogRequest::SetReplyBytes(std::make_shared<const std::string>(sReply),
                                      [](const std::wstring& s) { return tMaskSessionIDsInJSON(s); });
    tcServerLogRequest::End("GET", "/jsonrpc/" + sMark + "/%7B%7D", 500, 12, 34);
    // Without a failure the reply is not shown.
    tcServerLogRequest::Begin();
    tcServerLogRequest::SetMethod(tFromUTF8(sMark + "ok"));
    // This function changes nothing and the bytes end in "ok", so if the reply were written, the
    // exact search at the end would find it.
    tcServerLogRequest::SetReplyBytes(std::make_shared<const std::string>(sReply + "ok"),
                                      [](const std::wstring& s) { return s; });
    tcServerLogRequest::End("GET", "/jsonrpc/" + sMark + "ok/%7B%7D", 200, 12, 34);
    tServerLogStop();
    const std::string sFile = ServerLogText();
    EXPECT_NE(std::string::npos,
              sFile.find("|  RETURN:{\"result\":{\"authsessionid\":\"abcd******kl\",\"t\":\"\xC3\xA9t\xC3\xA9 " + sMark +
                         "\"}}\n"))
        << sFile;
    EXPECT_NE(std::string::npos, sFile.find("method=" + sMark + "ok status=200"));
    EXPECT_EQ(std::string::npos, sFile.find(sReply + "ok"));
}

TEST(ServerLog, TheLineOfARequestThatWentWellReachesTheFileSoonWithoutAStop)
{
    tServerLogStart();
    const std::string sMark = RunMark();
    ServeOne(tFromUTF8(sMark), 200, L"kept back");
    bool bFound = false;
    // Polls for about two seconds at least, 200 times 10 ms, since a good request's line may be
    // written a little later. The stop comes after the loop, so it cannot be what brought the line
    // to the file.
    for (int i = 0; i < 200 && !bFound; ++i)
    {
        bFound = ServerLogText().find("method=" + sMark + " status=200 bytes=12 time=34us\n") != std::string::npos;
        if (!bFound)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string sFile = ServerLogText();
    tServerLogStop();
    EXPECT_TRUE(bFound) << sFile;
    // The lines of a request that went well are not written.
    EXPECT_EQ(std::string::npos, sFile.find("kept back"));
}

TEST(ServerLog, EveryRequestOfManyThreadsHasOneWholeLineInTheServerLogAndNoneInTheProgramLog)
{
    const int nThreads = 8;
    const int nEach = 500;
    const std::string sMark = RunMark();
    tServerLogStart();
    const std::string sOut = qtest::tCaptureStdout([&] {
        // Each thread gets its own copy of t, because the loop goes on changing it while the
        // thread runs. The method names, such as "t3n41" after the mark, are therefore different
        // for all requests.
        std::vector<std::thread> aThreads;
        for (int t = 0; t < nThreads; ++t)
            aThreads.emplace_back([&, t] {
                for (int n = 0; n < nEach; ++n)
                    ServeOne(tFromUTF8(sMark + "t" + std::to_string(t) + "n" + std::to_string(n)), 200);
            });
        for (std::thread& t : aThreads)
            t.join();
        // Stopped after the joins and inside the capture: no thread logs any more, the file is
        // complete before it is read, and output made by the stop is captured too.
        tServerLogStop();
    });
    // The \1 asks for the same name in the path and after "method=", so a line mixed from two
    // requests does not match.
    const std::regex line("^\\d{8} \\d\\d:\\d\\d:\\d\\d\\|REQUEST GET /jsonrpc/(" + sMark +
                          "t\\d+n\\d+)/ method=\\1 status=200 bytes=12 time=34us$");
    EXPECT_EQ(std::string::npos, sOut.find(sMark)) << "a request line reached the program log";
    for (const auto& [sText, pPattern] : {std::make_pair(ServerLogText(), &line)})
    {
        std::vector<std::string> aSeen;
        std::istringstream in(sText);
        for (std::string s; std::getline(in, s);)
            if (s.find(sMark) != std::string::npos)
            {
                std::smatch m;
                ASSERT_TRUE(std::regex_match(s, m, *pPattern)) << s;
                aSeen.push_back(m[1]);
            }
        // Sorting brings equal names together for adjacent_find. 8 threads times 500 requests make
        // 4000 names; the right count without a duplicate means that no request was lost or
        // written twice.
        std::sort(aSeen.begin(), aSeen.end());
        EXPECT_EQ(size_t(nThreads * nEach), aSeen.size());
        EXPECT_EQ(aSeen.end(), std::adjacent_find(aSeen.begin(), aSeen.end()));
    }
}
