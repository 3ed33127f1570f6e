// The AI request client against a recording loopback peer: the body of each
// service kind byte for byte, escaping, the key's header, refusals without
// a key or over plain http, connection reuse and the answers of replies.
#include "OpenAITestSupport.h"
#include "vkLoopbackPeer.h"

#include "net/vkOpenAI.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>

using qtest::tcLoopbackPeer;
using qtest::tsPeerReply;

namespace
{
// One fixed key for the whole fixture, so the tests can compare the header with it and search the
// captured logs for the same text.
const char* const kKey = "sk-test-4f1c9a77e0b2";

// Each test gets a new client, a new peer and an environment without a key. Query() aims a request
// at the peer, and Ask() runs it and returns the client's result code.
class OpenAIRequest : public ::testing::Test
{
protected:
    // Declared first, so the variable is removed before the client is constructed and put back
    // after the client is gone. Without it, a key set on the developer's machine would change the
    // tests that expect none.
    qai::tcEnvKeyScope m_Env;
    tcLoopbackPeer m_Peer;
    tcOpenAI m_Client;

    OpenAIRequest() { m_Client.m_sAPIKey = kKey; }

    // Sets only the URL and the service kind. Model, token budget and the requires-key flag keep
    // their defaults, and several expected bodies depend on those defaults.
    tcOpenAIQuery Query(const std::string& sAPI, const std::string& sPath = "/v1/completions")
    {
        tcOpenAIQuery q;
        q.m_sURL = m_Peer.URL(sPath);
        q.m_sAPI = sAPI;
        return q;
    }
    // Creates a new helper on each call, so whatever carries over between two calls is not held in
    // the helper. The query is filled in place: request, raw response and answer are read from q
    // afterwards.
    int Ask(tcOpenAIQuery& q, const std::string& sPrompt)
    {
        q.m_sPrompt = sPrompt;
        tcOpenAIDoRequestHelper helper;
        return helper.DoRequest(&m_Client, q.m_sPrompt, q);
    }
};

// The answer sits in message.content, the shape that makes DoRequest return 0.
const std::string kChatReply =
    R"({"id":"c1","object":"chat.completion","model":"m","choices":[{"index":0,"message":{"role":"assistant","content":"chat answer"}}]})";
// The answer sits in a plain text field. DoRequest returns 1 for it, although an answer was found.
const std::string kTextReply = R"({"model":"m","choices":[{"text":"text answer","index":0}]})";
}

TEST_F(OpenAIRequest, EveryServiceKindSendsItsBodyExactly)
{
    // Spliced unescaped into the expected LMStudio body, so it has to stay free of quotes and
    // backslashes and match the client's system message to the byte.
    const std::string sSys = "Be an expert lexicographer expert, and lexicographer or terminology compiler "
                             "assistant, and languages and linguistics expert";
    // The completion kinds send prompt and max_tokens, the chat kinds a messages array without
    // max_tokens. LiteLLM replaces the model, and LMStudio sends none. The number is the default
    // budget minus the prompt: 8192 - 6 bytes of "say hi" = 8186.
    struct
    {
        const char* sAPI;
        std::string sBody;
    } const aCases[] = {
        {"GPT", R"({"prompt":"say hi","model":"gpt-5.4","max_tokens":8186})"},
        {"OpenAI", R"({"prompt":"say hi","model":"gpt-5.4","max_tokens":8186})"},
        {"ChatGPT", R"({"model":"gpt-5.4","messages":[{"role":"user","content":"say hi"}]})"},
        {"GPT4", R"({"model":"gpt-5.4","messages":[{"role":"user","content":"say hi"}]})"},
        {"GPT4-32k", R"({"model":"gpt-5.4","messages":[{"role":"user","content":"say hi"}]})"},
        {"GPT4-128k", R"({"model":"gpt-5.4","messages":[{"role":"user","content":"say hi"}]})"},
        {"o1", R"({"model":"gpt-5.4","messages":[{"role":"user","content":"say hi"}]})"},
        {"o1-mini", R"({"model":"gpt-5.4","messages":[{"role":"user","content":"say hi"}]})"},
        {"o1-preview", R"({"model":"gpt-5.4","messages":[{"role":"user","content":"say hi"}]})"},
        {"o3-mini", R"({"model":"gpt-5.4","messages":[{"role":"user","content":"say hi"}]})"},
        {"LiteLLM", R"({"model":"gpt-3.5-turbo","messages":[{"role":"user","content":"say hi"}]})"},
        {"litellm", R"({"model":"gpt-3.5-turbo","messages":[{"role":"user","content":"say hi"}]})"},
        {"LMStudio", R"({"messages":[{"role":"system","content":")" + sSys +
                         R"("},{"role":"user","content":"say hi"}],"max_tokens":8186,"stream":false})"},
        {"ollama", ""},
        {"", ""},
        {"gpt", ""},  // kinds compare case-sensitively
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sAPI);
        // The peer lives through the whole loop, so the wait below has to count from here. A fixed
        // count would let a later case pass on an earlier case's request.
        const size_t nBefore = m_Peer.NumRequests();
        tcOpenAIQuery q = Query(c.sAPI);
        std::string sLog = qai::CaptureLog([&] { Ask(q, "say hi"); });
        EXPECT_EQ(q.m_sRequest, c.sBody);
        // Stops the test if the request did not arrive, because back() would then give the
        // previous case's request, or be undefined on an empty list.
        ASSERT_TRUE(m_Peer.WaitForRequests(nBefore + 1));
        const auto r = m_Peer.Requests().back();
        EXPECT_EQ(r.sMethod, "POST");
        EXPECT_EQ(r.sTarget, "/v1/completions");
        EXPECT_EQ(r.sBody, c.sBody);
        EXPECT_NE(sLog.find("POST:" + c.sBody), std::string::npos);
        // The log holds the prompt as the caller gave it, followed by the encoded body.
        EXPECT_NE(sLog.find("SEND:" + q.m_sURL + ",say hi," + c.sBody), std::string::npos);
        // A kind without a body is still posted, with empty content, and the warning is the only
        // sign that it is not supported.
        if (c.sBody.empty())
        {
            const std::string sWarning = std::string(c.sAPI) == "ollama"
                                             ? "ollama API not yet implemented but you can use LiteLLM as a wrapper for ollama"
                                             : "Unknown API " + std::string(c.sAPI);
            EXPECT_NE(sLog.find(sWarning), std::string::npos) << sLog;
        }
    }
}

TEST_F(OpenAIRequest, PromptWithQuotesBackslashesAndControlsArrivesUnchanged)
{
    // The space after \x1f is needed: a hex escape takes in every hex digit that follows, so the
    // "a" of "and" would become part of it.
    const std::string sPrompt = std::string("He said \"hi\"\\ then\nleft\r\tback\x01\x1f and caf\xC3\xA9");
    for (const char* sAPI : {"GPT", "ChatGPT", "LMStudio"})
    {
        SCOPED_TRACE(sAPI);
        tcOpenAIQuery q = Query(sAPI);
        // The model name goes through the same escaping as the prompt, so it gets a quote and a
        // backslash too.
        q.m_sModel = "model \"x\"\\";
        qai::CaptureLog([&] { Ask(q, sPrompt); });
        const std::string sBody = m_Peer.Requests().back().sBody;
        // JSON allows no raw line break inside a string, so the prompt's newline must arrive as an
        // escape.
        EXPECT_EQ(sBody.find('\n'), std::string::npos);
        rapidjson::Document d;
        d.Parse(sBody.c_str(), sBody.size());
        ASSERT_FALSE(d.HasParseError()) << sBody;
        // The completion kind has the prompt at the top level. The chat kinds have it in the last
        // message, which is index 0 for ChatGPT but index 1 for LMStudio, where the system message
        // comes first.
        const rapidjson::Value& sent = d.HasMember("prompt") ? d["prompt"] : d["messages"][d["messages"].Size() - 1]["content"];
        EXPECT_EQ(std::string(sent.GetString(), sent.GetStringLength()), sPrompt);
        // LMStudio's body has no model, and looking up a missing member in rapidjson is an error.
        if (d.HasMember("model"))
        {
            EXPECT_STREQ(d["model"].GetString(), "model \"x\"\\");
        }
    }
    // The length 4 is given because the text starts with a NUL, which would otherwise end it at
    // once. Backspace and form feed use their short escapes, the other two the four-digit form in
    // lowercase hex.
    EXPECT_EQ(tOpenAIJSONEscape(std::string("\x00\x08\x0c\x1b", 4)), "\\u0000\\b\\f\\u001b");
}

TEST_F(OpenAIRequest, MaxTokensIsTheBudgetMinusThePromptBytesUnclamped)
{
    struct
    {
        // Ten prompt bytes against budgets of 8192, 10 and 5 give 8182, 0 and -5, so a negative
        // count is sent as it is. The accented letter takes two bytes in UTF-8: 8192 - 5 = 8187.
        int32_t nBudget;
        std::string sPrompt;
        const char* sTokens;
    } const aCases[] = {
        {8192, "0123456789", "8182"},
        {10, "0123456789", "0"},
        {5, "0123456789", "-5"},
        {8192, "caf\xC3\xA9", "8187"},  // bytes, not characters
    };
    for (const auto& c : aCases)
    {
        tcOpenAIQuery q = Query("GPT");
        q.m_nMaxTokens = c.nBudget;
        qai::CaptureLog([&] { Ask(q, c.sPrompt); });
        // The closing brace pins the end of the number, so an expected "0" cannot match the start
        // of a longer value. It also requires max_tokens to be the last field.
        EXPECT_NE(q.m_sRequest.find(std::string("\"max_tokens\":") + c.sTokens + "}"), std::string::npos)
            << q.m_sRequest;
    }
}

TEST_F(OpenAIRequest, LiteLLMKeepsTheModelItSent)
{
    tcOpenAIQuery q = Query("litellm");
    q.m_sModel = "my-own-model";
    qai::CaptureLog([&] { Ask(q, "p"); });
    // The replacement is written back into the query, so the caller's own model name is gone after
    // the call.
    EXPECT_EQ(q.m_sModel, "gpt-3.5-turbo");
}

TEST_F(OpenAIRequest, AuthorizationOnlyForKindsThatRequireAKey)
{
    tcOpenAIQuery q = Query("GPT");
    qai::CaptureLog([&] { Ask(q, "p"); });
    auto r = m_Peer.Requests().back();
    EXPECT_EQ(r.Header("Authorization"), std::string("Bearer ") + kKey);
    EXPECT_EQ(r.Header("Accept"), "application/json");
    EXPECT_EQ(r.Header("Content-Type"), "application/json");

    tcOpenAIQuery local = Query("LMStudio");
    // The client still holds a key here, so the missing header below is not due to the lack of
    // one.
    local.m_bRequiresKey = false;
    qai::CaptureLog([&] { Ask(local, "p"); });
    r = m_Peer.Requests().back();
    EXPECT_FALSE(r.HasHeader("Authorization"));
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
}

TEST_F(OpenAIRequest, NoKeyAnywhereMakesNoConnection)
{
    // The fixture has already removed the environment variable, so neither the client nor the
    // environment offers a key now.
    m_Client.m_sAPIKey.clear();
    tcOpenAIQuery q = Query("GPT");
    int nResult = 0;
    const std::string sLog = qai::CaptureLog([&] { nResult = Ask(q, "p"); });
    EXPECT_EQ(nResult, -1);
    EXPECT_NE(sLog.find("WARNING:DoRequest:no key"), std::string::npos);
    // The refusal comes before any connection is opened, not after a failed exchange.
    EXPECT_EQ(m_Peer.NumConnections(), 0u);
    EXPECT_EQ(q.m_sResponse, "");

    // A keyless service is asked all the same, without the header.
    tcOpenAIQuery local = Query("LMStudio");
    local.m_bRequiresKey = false;
    m_Peer.Script(tsPeerReply::JSON(kChatReply));
    qai::CaptureLog([&] { nResult = Ask(local, "p"); });
    EXPECT_EQ(nResult, 0);
    EXPECT_EQ(local.m_sResult, "chat answer");
    EXPECT_FALSE(m_Peer.Requests().back().HasHeader("Authorization"));
}

TEST_F(OpenAIRequest, EnvironmentKeyStandsInForAnEmptyOne)
{
    // Nested inside the fixture's own scope. It ends with the test body, before the fixture's
    // member puts the outer value back.
    qai::tcEnvKeyScope env("sk-from-environment");
    m_Client.m_sAPIKey.clear();
    tcOpenAIQuery q = Query("GPT");
    qai::CaptureLog([&] { Ask(q, "p"); });
    EXPECT_EQ(m_Peer.Requests().back().Header("Authorization"), "Bearer sk-from-environment");
}

TEST_F(OpenAIRequest, KeyIsNeverSentOverPlainHttpToAnotherHost)
{
    // The address belongs to a range reserved for documentation. The second form has no scheme,
    // and must be refused like plain http.
    for (const char* sURL : {"http://192.0.2.1:9/v1/completions", "192.0.2.1:9/v1/completions"})
    {
        SCOPED_TRACE(sURL);
        tcOpenAIQuery q = Query("GPT");
        q.m_sURL = sURL;
        int nResult = 0;
        const std::string sLog = qai::CaptureLog([&] { nResult = Ask(q, "p"); });
        EXPECT_EQ(nResult, -1);
        EXPECT_NE(sLog.find("WARNING:DoRequest:the key goes only over https or to this machine"), std::string::npos);
        // The peer is not the target here, so its counters would prove nothing. The missing
        // perform line shows that no transfer was started.
        EXPECT_EQ(sLog.find("DoRequest:perform"), std::string::npos);
        EXPECT_EQ(sLog.find(kKey), std::string::npos);
    }
}

TEST_F(OpenAIRequest, RedirectIsNotFollowedSoTheKeyStaysWithTheService)
{
    tcLoopbackPeer other;
    // Status 307 keeps the method and body, so a client that followed it would repeat the whole
    // POST at the second peer.
    m_Peer.Script(tsPeerReply::Redirect(other.URL("/steal"), 307));
    tcOpenAIQuery q = Query("GPT");
    int nResult = 0;
    qai::CaptureLog([&] { nResult = Ask(q, "p"); });
    // A redirect counts as a reply without an answer, hence 1 and not -1.
    EXPECT_EQ(nResult, 1);
    EXPECT_EQ(q.m_sResult, "");
    EXPECT_EQ(other.NumConnections(), 0u);
}

TEST_F(OpenAIRequest, SecondRequestReusesTheConnection)
{
    // A default reply serves both requests, where Script() sets up replies for particular ones.
    m_Peer.SetDefaultReply(tsPeerReply::JSON(kTextReply));
    // Both calls run in one capture, so the handle creations can be counted across the pair.
    const std::string sLog = qai::CaptureLog([&] {
        tcOpenAIQuery q1 = Query("GPT");
        Ask(q1, "first");
        tcOpenAIQuery q2 = Query("ChatGPT");
        Ask(q2, "second");
    });
    ASSERT_EQ(m_Peer.NumRequests(), 2u);
    EXPECT_EQ(m_Peer.NumConnections(), 1u);
    // Connections are numbered from 1, so the second request came in on the first connection.
    EXPECT_EQ(m_Peer.Requests()[1].nConnection, 1u);
    EXPECT_EQ(qai::CountOf(sLog, "tcConnectionCURL:curl_easy_init"), 1u);
    // The second POST did not carry the first one's body or headers twice.
    EXPECT_NE(m_Peer.Requests()[1].sBody.find("second"), std::string::npos);
}

TEST_F(OpenAIRequest, RepliesGiveTheirAnswerOrNone)
{
    // Balanced and well-formed, so only its depth can make the parser reject it.
    const std::string sDeep = std::string(100000, '[') + std::string(100000, ']');
    struct
    {
        const char* sName;
        std::string sReply;
        unsigned nStatus;
        // 0 means the answer came from message.content. 1 covers both a text answer and no answer
        // at all, so the two can be told apart only by m_sResult.
        int nResult;
        const char* sAnswer;  // null: m_sResult left as it was
        bool bParseError;
    } const aCases[] = {
        {"completion text", kTextReply, 200, 1, "text answer", false},
        {"chat message", kChatReply, 200, 0, "chat answer", false},
        {"byte-order mark", "\xEF\xBB\xBF" + kTextReply, 200, 1, "text answer", false},
        {"first usable choice", R"({"model":"m","choices":[{"index":0},{"text":null},{"message":{"role":"a"}},{"message":{"content":7}},{"text":"second"}]})", 200, 1, "second", false},
        {"message content wins over a later text", R"({"model":"m","choices":[{"message":{"content":"c"}},{"text":"t"}]})", 200, 0, "c", false},
        {"no model", R"({"choices":[{"text":"t"}]})", 200, 1, nullptr, false},
        {"choices empty", R"({"model":"m","choices":[]})", 200, 1, nullptr, false},
        {"choices not an array", R"({"model":"m","choices":{"text":"t"}})", 200, 1, nullptr, false},
        {"top level array", R"([{"model":"m"}])", 200, 1, nullptr, false},
        {"error status", R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})", 401, 1, nullptr, false},
        {"bad JSON", R"({"model":"m","choices":[{"text":"t"})", 200, 1, nullptr, true},
        {"empty reply", "", 200, 1, nullptr, true},
        {"deep nesting", sDeep, 200, 1, nullptr, true},
        {"deep inside choices", R"({"model":"m","choices":[{"text":"t","x":)" + std::string(70, '[') + std::string(70, ']') + "}]}", 200, 1, nullptr, true},
    };
    // Choices are tried in order and unusable ones skipped: a missing or null text, a message
    // without content and a numeric content all give way to "second". Without a model, even a good
    // choice yields nothing. In the last row the usable text comes before the deep part, yet the
    // parse error discards it.
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        m_Peer.Script(tsPeerReply::JSON(c.sReply, c.nStatus));
        tcOpenAIQuery q = Query("GPT");
        // A marker that separates an untouched result from one that was cleared.
        q.m_sResult = "before";
        int nResult = 99;
        const std::string sLog = qai::CaptureLog([&] { nResult = Ask(q, "p"); });
        EXPECT_EQ(nResult, c.nResult);
        EXPECT_EQ(q.m_sResult, c.sAnswer ? c.sAnswer : "before");
        // The raw reply is kept whatever becomes of it, including the byte-order mark, the 401
        // body and text that does not parse.
        EXPECT_EQ(q.m_sResponse, c.sReply);
        // Compares two booleans, so a parse error line that appears without cause fails as well as
        // one that is missing.
        EXPECT_EQ(sLog.find("rapidjson ParseError:") != std::string::npos, c.bParseError);
    }
}

TEST_F(OpenAIRequest, ResponseIsAppendedNeverCleared)
{
    m_Peer.Script(tsPeerReply::JSON(kTextReply));
    tcOpenAIQuery q = Query("GPT");
    q.m_sResponse = "old:";
    qai::CaptureLog([&] { Ask(q, "p"); });
    // A caller that uses a query again gets both replies joined in this field, so each request
    // here normally gets its own query.
    EXPECT_EQ(q.m_sResponse, "old:" + kTextReply);
}

TEST_F(OpenAIRequest, TransportFailureIsMinusOneWithTheErrorLine)
{
    // Built by a lambda called on the spot, since only one field differs from a default reply.
    m_Peer.Script([] {
        tsPeerReply r;
        r.bDropConnection = true;
        return r;
    }());
    tcOpenAIQuery q = Query("GPT");
    q.m_sResult = "before";
    int nResult = 0;
    const std::string sLog = qai::CaptureLog([&] { nResult = Ask(q, "p"); });
    // -1 means that no reply was obtained. An HTTP error status such as 401 gives 1 instead.
    EXPECT_EQ(nResult, -1);
    EXPECT_NE(sLog.find("DoRequest:error"), std::string::npos);
    EXPECT_EQ(q.m_sResult, "before");
    // The client recovers on the next request.
    m_Peer.Script(tsPeerReply::JSON(kTextReply));
    tcOpenAIQuery q2 = Query("GPT");
    qai::CaptureLog([&] { nResult = Ask(q2, "p"); });
    EXPECT_EQ(nResult, 1);
    EXPECT_EQ(q2.m_sResult, "text answer");
}

TEST_F(OpenAIRequest, NullClientIsMinusOne)
{
    tcOpenAIQuery q = Query("GPT");
    tcOpenAIDoRequestHelper helper;
    // Calls the helper directly, because Ask() passes the fixture's client.
    EXPECT_EQ(helper.DoRequest(nullptr, "p", q), -1);
    EXPECT_EQ(m_Peer.NumConnections(), 0u);
}

TEST_F(OpenAIRequest, KeyIsInNoLog)
{
    std::string sLog = qai::CaptureLog([&] {
        // The replies cover a text answer, a parse failure and a chat answer. The query after the
        // loop adds the refusal over plain http, so the logging of each of these paths is
        // searched.
        for (const std::string& sReply : {kTextReply, std::string("not json"), kChatReply})
        {
            m_Peer.Script(tsPeerReply::JSON(sReply));
            tcOpenAIQuery q = Query("GPT");
            Ask(q, "p");
        }
        tcOpenAIQuery plain = Query("GPT");
        plain.m_sURL = "http://192.0.2.1/v1";
        Ask(plain, "p");
    });
    sLog += qai::CaptureStderr([] {});
    // Proves that the capture holds the log of a real transfer. On an empty text the two checks
    // below would pass without testing anything.
    EXPECT_NE(sLog.find("DoRequest:perform"), std::string::npos);
    EXPECT_EQ(sLog.find(kKey), std::string::npos);
    // Catches a logged header line even if the key in it were masked or cut.
    EXPECT_EQ(sLog.find("Bearer"), std::string::npos);
}

TEST_F(OpenAIRequest, OneCallFormAsksTheCompletionEndpointWithTheGlobalKey)
{
    // Has to come before the endpoint is changed, because it copies the settings on construction
    // and writes them back at the end of the test.
    qai::tcClientSettingsScope restore;
    tOpenAIEndpoints().sCompletion = m_Peer.URL("/v1/completions");
    // The scope above covers limits and endpoints but not this global, so it is saved and put back
    // by hand.
    const std::string sOldKey = g_sAPIKey_OpenAI;
    g_sAPIKey_OpenAI = "sk-global";
    m_Peer.Script(tsPeerReply::JSON(kTextReply));
    std::string sAnswer;
    // Takes no client, so the key in the header must be the global one and not the fixture's. The
    // prompt is ten bytes long: 8192 - 10 = 8182 in the body below.
    qai::CaptureLog([&] { sAnswer = wqDoRequestOpenAI("ten bytes!"); });
    g_sAPIKey_OpenAI = sOldKey;
    EXPECT_EQ(sAnswer, "text answer");
    const auto r = m_Peer.Requests().back();
    EXPECT_EQ(r.sTarget, "/v1/completions");
    EXPECT_EQ(r.sBody, R"({"prompt":"ten bytes!","model":"gpt-5.4","max_tokens":8182})");
    EXPECT_EQ(r.Header("Authorization"), "Bearer sk-global");
}
