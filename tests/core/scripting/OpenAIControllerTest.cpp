// The AI query controller and the named interface "OpenAI" against a
// recording loopback peer: the method-variant table, the key look-up and
// its message, tasks, prompts and delays, both log files byte for byte, the
// result display, entries made from XML answers, cancelling, and the key in
// no log.
#include "OpenAITestSupport.h"
#include "ScriptTestSupport.h"
#include "vkLoopbackPeer.h"
#include "vkTestSupport.h"

#include "foundation/vkCredentialStore.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkProperties.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkEvent.h"
#include "model/vkNodeHelpers.h"
#include "scripting/vkInterfaces.h"
#include "net/vkOpenAI.h"
#include "net/vkOpenAIController.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <wx/msgdlg.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

using qtest::tcLoopbackPeer;
using qtest::tsPeerReply;

namespace
{
// The same key in wide form for the credential store and message boxes, and below in narrow form
// for headers and logs. The two must stay equal, or the search for the key in the logs would look
// for a text that was never in use.
const wchar_t* const kStoredKey = L"sk-stored-93d1be05c4";
const char* const kStoredKey8 = "sk-stored-93d1be05c4";
const std::string kBOM = "\xEF\xBB\xBF";

// The answer sits in choices[0].message.content. Escaping keeps the reply valid JSON when the
// answer holds quotes or line breaks, as the fenced XML does.
std::string tChatReply(const std::string& sContent)
{
    return R"({"model":"m","choices":[{"message":{"role":"assistant","content":)" + std::string("\"") +
           tOpenAIJSONEscape(sContent) + "\"}}]}";
}
// The other reply form, with the answer directly in choices[0].text.
std::string tTextReply(const std::string& sText)
{
    return R"({"model":"m","choices":[{"text":")" + tOpenAIJSONEscape(sText) + "\"}]}";
}

// The prompt a request carried, whatever its body form.
std::string tSentPrompt(const qtest::tsPeerRequest& r)
{
    rapidjson::Document d;
    d.Parse(r.sBody.c_str(), r.sBody.size());
    // A marker text instead of a failed access, so that a bad request shows up as an ordinary
    // mismatch in the comparison.
    if (d.HasParseError() || !d.IsObject())
        return "<no body>";
    if (d.HasMember("prompt"))
        return d["prompt"].GetString();
    // The user's prompt is the last message; a system message can stand before it, as in the
    // LMStudio body.
    const auto& m = d["messages"];
    return m[m.Size() - 1]["content"].GetString();
}

// One message box as the answerer saw it, so that a test can check its wording and buttons
// afterwards.
struct tsBox
{
    std::wstring sText, sTitle;
    long nStyle;
};

// Runs the real controller against a peer on this machine. Call goes through the interface
// registry to the controller, which sends its requests to m_Peer; the tests then look at the
// requests received, the two log files, the captured log and the recorded boxes.
class OpenAIController : public ::testing::Test
{
protected:
    qai::tcEnvKeyScope m_Env;
    tcLoopbackPeer m_Peer;
    // The controller is given the address of this object, so it must live until
    // tOpenAIController_Done has run in TearDown.
    tcProperties m_Props;
    std::string m_sDir;
    std::wstring m_sLogFile;
    std::vector<tsBox> m_aBoxes;
    // Set it to a button such as wxNO to have the answerer press that one instead of the default.
    int m_nBoxAnswer = -1;  // -1: the default

    void SetUp() override
    {
        // Choose the backend before storing the key: the memory store keeps the tests away from
        // the keys saved on the machine, both here and when TearDown removes the key.
        tCredentialStoreUse(teCredentialBackend::CREDENTIALS_MEMORY);
        tCredentialStoreSet(L"/OpenAI", L"APIKey", kStoredKey);
        // Both default endpoints point to the peer, so a method variant without a URL of its own
        // still ends up here, and the path tells which endpoint it chose.
        Set(L"CompletionURL", m_Peer.URL("/v1/completions"));
        Set(L"ChatCompletionURL", m_Peer.URL("/v1/chat/completions"));
        Set(L"DelayBetweenQueriesMilliseconds", "0");
        Set(L"NoMessageBoxes", "ON");
        m_Peer.SetDefaultReply(tsPeerReply::JSON(tTextReply("an answer")));
        m_sDir = qtest::MakeTempDir("openai");
        m_sLogFile = tFromUTF8(m_sDir + "/wqLogOpenAIOutput.txt");
        // The answerer is reached only while user interaction is allowed; with it off, the text
        // goes to the log and m_aBoxes stays empty.
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring& sTitle, long nStyle, int nDefault) {
            m_aBoxes.push_back({sText, sTitle, nStyle});
            return m_nBoxAnswer < 0 ? nDefault : m_nBoxAnswer;
        });
        // The settings are read through the pointer when a query runs, so a later Set takes effect
        // at the next Call without another Init.
        tOpenAIController_Init(m_sLogFile, &m_Props);
    }
    void TearDown() override
    {
        tOpenAIController_Done();
        // The answerer holds this fixture's address and has to be removed before the fixture goes
        // away.
        tPromptSetAnswerer(nullptr);
        tPromptSetNoUserInteraction(false);
        tCredentialStoreRemove(L"/OpenAI", L"APIKey");
        // Finished queries stay in the controller as raw pointers, and the controller can still be
        // reached after Done. They are deleted and the list is emptied so that the next test
        // counts from zero.
        for (tcOpenAIQuery* p : tControllerOpenAI()->m_apQueries)
            delete p;
        tControllerOpenAI()->m_apQueries.clear();
    }
    void Set(const wchar_t* sKey, const std::string& sValue)
    {
        // Numbers and ON/OFF switches are stored as strings too.
        m_Props.SetProperty(tTYPE_STRING, L"/OpenAI", sKey, wxString::FromUTF8(sValue));
    }
    // The arguments are, in order: terms, prompt template, one that the table below calls unused,
    // result format, model, local service URL, custom URL and API form. Trailing ones may be left
    // out. pLog is overwritten, not appended to.
    bool Call(const std::string& sMethod, const std::vector<std::wstring>& asArgs, std::string* pLog = nullptr)
    {
        bool b = false;
        std::string sLog =
            qai::CaptureLog([&] { b = tcInterfaceRegistry::ICallMethodInNamedInterface("OpenAI", sMethod, asArgs); });
        if (pLog)
            *pLog = sLog;
        return b;
    }
    std::string AnswerLog() const { return qtest::ReadFile(m_sDir + "/wqLogOpenAIOutput.txt"); }
    // The full log's name is the whole name of the answer log, extension included, with a suffix
    // added.
    std::string FullLog() const { return qtest::ReadFile(m_sDir + "/wqLogOpenAIOutput.txt_FullOpenAILog.txt"); }
    // Covers all requests since the test began, not just those of the last Call.
    std::vector<std::string> SentPrompts() const
    {
        std::vector<std::string> a;
        for (const auto& r : m_Peer.Requests())
            a.push_back(tSentPrompt(r));
        return a;
    }
};
}

TEST_F(OpenAIController, InterfaceIsRegisteredUntilDone)
{
    EXPECT_NE(tcInterfaceRegistry::FindNamedInterface("OpenAI"), nullptr);
    EXPECT_NE(tControllerOpenAI()->m_pOpenAI, nullptr);
    tOpenAIController_Done();
    EXPECT_EQ(tcInterfaceRegistry::FindNamedInterface("OpenAI"), nullptr);
    EXPECT_EQ(tControllerOpenAI()->m_pOpenAI, nullptr);
    // Started again so that the values Init stores can be checked and TearDown finds a running
    // controller to end.
    tOpenAIController_Init(m_sLogFile, &m_Props);
    EXPECT_EQ(tControllerOpenAI()->m_sLogFile, m_sLogFile);
    EXPECT_EQ(tControllerOpenAI()->m_pProperties, &m_Props);
}

TEST_F(OpenAIController, MethodVariantsChooseEndpointModelBudgetAndKey)
{
    const std::wstring sLocal = tFromUTF8(m_Peer.URL("/local/v1/chat/completions"));
    const std::wstring sCustom = tFromUTF8(m_Peer.URL("/custom/v1"));
    // Passed to a variant with a fixed endpoint: the expected path shows that neither this URL nor
    // the API form next to it has any effect there.
    const std::wstring sIgnored = tFromUTF8(m_Peer.URL("/ignored"));
    const std::string sSys = "Be an expert lexicographer expert, and lexicographer or terminology compiler "
                             "assistant, and languages and linguistics expert";
    // The chat form carries no max_tokens, unlike the completion form below.
    auto Chat = [](const std::string& sModel) {
        return R"({"model":")" + sModel + R"(","messages":[{"role":"user","content":"Define apple"}]})";
    };
    auto Completion = [](const std::string& sModel, int nTokens) {
        return R"({"prompt":"Define apple","model":")" + sModel + R"(","max_tokens":)" + std::to_string(nTokens) + "}";
    };
    struct
    {
        std::string sMethod;
        std::vector<std::wstring> asExtra;  // arguments 5 to 8
        const char* sPath;
        // Compared byte for byte, so member order counts. In the DoQuery.Other rows argument 7
        // gives the address and argument 8 the body form: "ChatGPT" with a custom URL sends
        // messages there, while "GPT" without a URL falls back to the completion endpoint.
        std::string sBody;
        // False for the two local services, which must get no Authorization header although a key
        // is stored.
        bool bKey;
    } const aCases[] = {
        {"DoQuery", {}, "/v1/completions", Completion("gpt-5.4", 8180), true},
        {"DoQuery.GPT", {}, "/v1/completions", Completion("gpt-5.4", 8180), true},
        {"DoQuery.OpenAI", {L""}, "/v1/completions", Completion("gpt-5.4", 8180), true},
        {"DoQuery.OpenAI", {L"my-model"}, "/v1/completions", Completion("my-model", 8180), true},
        {"DoQuery.ChatGPT", {L"", L"", sIgnored, L"GPT"}, "/v1/chat/completions", Chat("gpt-3.5-turbo"), true},
        {"DoQuery.GPT4", {}, "/v1/chat/completions", Chat("gpt-4"), true},
        {"DoQuery.GPT4-32k", {}, "/v1/chat/completions", Chat("gpt-4-32k"), true},
        {"DoQuery.GPT4-128k", {}, "/v1/chat/completions", Chat("gpt-4-turbo-preview"), true},
        {"DoQuery.o1-mini", {}, "/v1/chat/completions", Chat("o1-mini"), true},
        {"DoQuery.o1-preview", {}, "/v1/chat/completions", Chat("o1-preview"), true},
        {"DoQuery.o1", {}, "/v1/chat/completions", Chat("o1"), true},
        {"DoQuery.o3-mini", {}, "/v1/chat/completions", Chat("o3-mini"), true},
        {"DoQuery.LMStudio", {L"", sLocal}, "/local/v1/chat/completions",
         R"({"messages":[{"role":"system","content":")" + sSys +
             R"("},{"role":"user","content":"Define apple"}],"max_tokens":4084,"stream":false})",
         false},
        {"DoQuery.ollama", {L"", sLocal}, "/local/v1/chat/completions", "", false},
        {"DoQuery.Other", {L"", L"", sCustom, L"ChatGPT"}, "/custom/v1", Chat("gpt-5.4"), true},
        {"DoQuery.Other", {L"", L"", L"", L"GPT"}, "/v1/completions", Completion("gpt-5.4", 8180), true},
        {"DoQueryLiteLLM", {L"", L"", sCustom, L"litellm"}, "/custom/v1", Chat("gpt-3.5-turbo"), true},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sMethod + " " + c.sBody);
        // The first four arguments are the same in each case and the extras follow, so {L"",
        // sLocal} leaves the model empty and puts the URL in sixth place.
        std::vector<std::wstring> asArgs = {L"apple", L"Define $term$", L"unused", L""};
        asArgs.insert(asArgs.end(), c.asExtra.begin(), c.asExtra.end());
        // The peer's list grows from case to case, so one new request is checked as a difference
        // and then read from the end of the list.
        const size_t nBefore = m_Peer.NumRequests();
        std::string sLog;
        EXPECT_TRUE(Call(c.sMethod, asArgs, &sLog));
        ASSERT_EQ(m_Peer.NumRequests(), nBefore + 1);
        const auto r = m_Peer.Requests().back();
        EXPECT_EQ(r.sTarget, c.sPath);
        EXPECT_EQ(r.sBody, c.sBody);
        EXPECT_EQ(r.HasHeader("Authorization"), c.bKey);
        if (c.bKey)
        {
            EXPECT_EQ(r.Header("Authorization"), std::string("Bearer ") + kStoredKey8);
        }
        EXPECT_NE(sLog.find("Method=" + c.sMethod), std::string::npos);
        EXPECT_NE(sLog.find("[apple]"), std::string::npos);
        // The log shows the template as it was passed, before the term is put in.
        EXPECT_NE(sLog.find("[Define $term$] []"), std::string::npos);
    }
    EXPECT_TRUE(m_aBoxes.empty());
}

TEST_F(OpenAIController, OtherMethodsAndCallsWithoutArgumentsDoNothing)
{
    // None of these starts with exactly "DoQuery": one is a letter short, one differs in case.
    // DoQueryLiteLLM in the table above does start with it and runs. The call still returns true,
    // so the result does not tell whether a query was made.
    for (const char* sMethod : {"Settings", "ShowSettings", "DoQuer", "doquery", ""})
        EXPECT_TRUE(Call(sMethod, {L"apple", L"Define $term$"}));
    EXPECT_TRUE(Call("DoQuery", {}));
    EXPECT_TRUE(tcInterfaceRegistry::FindNamedInterface("OpenAI")->ICallMethod0("DoQuery"));
    // Counts connections rather than requests, to show that the peer was not even contacted.
    EXPECT_EQ(m_Peer.NumConnections(), 0u);
    // Variant arguments go through as strings.
    tcVariant result = tcInterfaceRegistry::FindNamedInterface("OpenAI")->ICallMethodNew(
        "DoQuery", {tcVariant(L"pear"), tcVariant(L"Define $term$")});
    EXPECT_TRUE(result.GetBool());
    ASSERT_EQ(m_Peer.NumRequests(), 1u);
    EXPECT_EQ(tSentPrompt(m_Peer.Requests()[0]), "Define pear");
}

TEST_F(OpenAIController, MissingKeyAsksOnceAndEndsTheRunWithoutARequest)
{
    tCredentialStoreRemove(L"/OpenAI", L"APIKey");
    std::string sLog;
    EXPECT_TRUE(Call("DoQuery", {L"apple", L"Define $term$"}, &sLog));
    // The box appears although NoMessageBoxes is ON: that setting does not hold back the question
    // for a key.
    ASSERT_EQ(m_aBoxes.size(), 1u);
    EXPECT_EQ(m_aBoxes[0].sText,
              L"This functionality requires either entering your secret API key or having it in an environment "
              L"variable. The key you can generate and obtain from the provider e.g. OpenAI website after "
              L"creating an OpenAI account, then enter under this application's Settings");
    EXPECT_EQ(m_aBoxes[0].sTitle, wxString(wxMessageBoxCaptionStr).ToStdWstring());
    EXPECT_NE(sLog.find("APIKey not found - please enter your secret API key in the settings"), std::string::npos);
    EXPECT_EQ(m_Peer.NumConnections(), 0u);
    // The run ends before a query is kept, so there is nothing to delete or count.
    EXPECT_TRUE(tControllerOpenAI()->m_apQueries.empty());

    // Without a user the text becomes a visible warning.
    m_aBoxes.clear();
    tPromptSetNoUserInteraction(true);
    Call("DoQuery", {L"apple", L"Define $term$"}, &sLog);
    EXPECT_TRUE(m_aBoxes.empty());
    EXPECT_NE(sLog.find("This functionality requires either entering your secret API key"), std::string::npos);
    EXPECT_EQ(m_Peer.NumConnections(), 0u);
}

TEST_F(OpenAIController, KeyEnteredWhileAskedIsUsed)
{
    tCredentialStoreRemove(L"/OpenAI", L"APIKey");
    // Takes the place of the fixture's answerer and stores a key while the box is open. The
    // request that follows proves that the key is looked up again once the box has closed.
    tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int nDefault) {
        m_aBoxes.push_back({sText, L"", 0});
        tCredentialStoreSet(L"/OpenAI", L"APIKey", L"sk-entered");
        return nDefault;
    });
    Call("DoQuery", {L"apple", L"Define $term$"});
    EXPECT_EQ(m_aBoxes.size(), 1u);
    ASSERT_EQ(m_Peer.NumRequests(), 1u);
    EXPECT_EQ(m_Peer.Requests()[0].Header("Authorization"), "Bearer sk-entered");
}

TEST_F(OpenAIController, KeyComesFromTheStoreThenAnOlderSettingThenTheEnvironment)
{
    struct
    {
        const wchar_t* sStored;
        const char* sSetting;
        const char* sEnv;
        // Going down the rows, the source that won the row before is blanked, so the next one in
        // the order has to supply the key. An empty entry counts as no key.
        const char* sSent;
    } const aCases[] = {
        {L"sk-store", "sk-setting", "sk-env", "Bearer sk-store"},
        {L"", "sk-setting", "sk-env", "Bearer sk-setting"},
        {L"", "", "sk-env", "Bearer sk-env"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sSent);
        tCredentialStoreSet(L"/OpenAI", L"APIKey", c.sStored);
        Set(L"APIKey", c.sSetting);
        // Lives for one pass of the loop, so each row sees its own environment value.
        qai::tcEnvKeyScope env(c.sEnv);
        Call("DoQuery", {L"apple", L"Define $term$"});
        EXPECT_EQ(m_Peer.Requests().back().Header("Authorization"), c.sSent);
    }
}

TEST_F(OpenAIController, KeylessVariantRunsWithoutAnyKeyAndSendsNone)
{
    tCredentialStoreRemove(L"/OpenAI", L"APIKey");
    // The service's URL is the sixth argument, hence the empty ones for third to fifth place.
    Call("DoQuery.LMStudio", {L"apple", L"Define $term$", L"", L"", L"", tFromUTF8(m_Peer.URL("/lm"))});
    EXPECT_TRUE(m_aBoxes.empty());
    ASSERT_EQ(m_Peer.NumRequests(), 1u);
    EXPECT_FALSE(m_Peer.Requests()[0].HasHeader("Authorization"));

    // With a key stored, a keyless service still does not get it.
    tCredentialStoreSet(L"/OpenAI", L"APIKey", kStoredKey);
    Call("DoQuery.LMStudio", {L"apple", L"Define $term$", L"", L"", L"", tFromUTF8(m_Peer.URL("/lm"))});
    ASSERT_EQ(m_Peer.NumRequests(), 2u);
    EXPECT_FALSE(m_Peer.Requests()[1].HasHeader("Authorization"));
}

TEST_F(OpenAIController, TasksAndPromptsFollowTheTermsTemplateAndFormat)
{
    struct
    {
        const char* sName;
        std::wstring sTerms;
        const char* sBatch;
        std::wstring sTemplate;
        std::wstring sFormat;
        // One prompt per task, in sending order. The term replaces each $term$ in the template; a
        // template without it is sent unchanged once per task. The format XML is worded as
        // "structured XML", while another format is named as it was given. The last row shows that
        // neither text is used as a printf format.
        std::vector<std::string> asPrompts;
    } const aCases[] = {
        {"%n splits in batch mode", L"apple%nbanana", "ON", L"T:$term$", L"", {"T:apple", "T:banana"}},
        {"%n is a line feed otherwise", L"apple%nbanana", "OFF", L"T:$term$", L"", {"T:apple\nbanana"}},
        {"lines trimmed, blanks dropped", L"  a \r\n\r\n b\t\n", "ON", L"T:$term$", L"", {"T:a", "T:b"}},
        {"template without the term", L"x%ny", "ON", L"Same", L"", {"Same", "Same"}},
        {"term twice", L"x", "ON", L"$term$ and $term$", L"", {"x and x"}},
        {"XML format", L"x", "ON", L"T:$term$", L"XML", {"T:x, and return as structured XML"}},
        {"other format", L"x", "ON", L"T:$term$", L"Structured XML", {"T:x, and return as Structured XML"}},
        {"percent signs stay text", L"50%s", "ON", L"100%s %d $term$", L"", {"100%s %d 50%s"}},
    };
    // SentPrompts returns everything since the test began, so the prompts of earlier rows are cut
    // off. After the first row has sent two, the second row drops two and compares the one left.
    size_t nSeen = 0;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        Set(L"BatchMultiLineQueries", c.sBatch);
        Call("DoQuery", {c.sTerms, c.sTemplate, L"", c.sFormat});
        std::vector<std::string> asSent = SentPrompts();
        asSent.erase(asSent.begin(), asSent.begin() + long(nSeen));
        nSeen += asSent.size();
        EXPECT_EQ(asSent, c.asPrompts);
    }
}

TEST_F(OpenAIController, BlankTermsAreNothingToDo)
{
    std::string sLog;
    // The %n splits the terms into two lines, but both are blank and dropped, so no task remains
    // and the run stops before connecting.
    Call("DoQuery", {L" \r\n\t%n  ", L"T:$term$"}, &sLog);
    EXPECT_NE(sLog.find("Tasklist: Nothing to do"), std::string::npos);
    EXPECT_EQ(m_Peer.NumConnections(), 0u);
}

TEST_F(OpenAIController, DelayStepsAreTensOfMillisecondsAndNeverNegative)
{
    // Steps are rounded up, so 11 ms takes two steps and 25 ms three. The largest int must give
    // 214748365, which adding 9 in int before dividing would overflow. The smallest int is written
    // as a subtraction because 2147483648 does not fit an int.
    const std::pair<int, unsigned> aCases[] = {{0, 0},  {-5, 0},    {-2147483647 - 1, 0}, {1, 1},
                                               {10, 1}, {11, 2},    {25, 3},              {5000, 500},
                                               {5001, 501}, {2147483647, 214748365}};
    for (const auto& c : aCases)
        EXPECT_EQ(tOpenAIDelaySteps(c.first), c.second) << c.first;
}

TEST_F(OpenAIController, DelayIsReadFromEitherKeyAndANegativeOneIsZero)
{
    using namespace std::chrono;
    // Time between the last two requests as the peer received them; at least two must have arrived
    // before it is called.
    auto Gap = [&] {
        const auto a = m_Peer.Requests();
        return duration_cast<milliseconds>(a[a.size() - 1].tReceived - a[a.size() - 2].tReceived).count();
    };
    // Only the option set's key: it is honoured.
    m_Props.Clear();
    // Clearing the properties also dropped the fixture's own delay of 0, which would win over the
    // key under test. The endpoint and the message box switch have to be put back by hand.
    Set(L"CompletionURL", m_Peer.URL("/v1/completions"));
    Set(L"NoMessageBoxes", "ON");
    Set(L"SleepMillisecondsBetweenBatchQueries", "300");
    Call("DoQuery", {L"a%nb", L"T:$term$"});
    ASSERT_EQ(m_Peer.NumRequests(), 2u);
    // Slightly less than the 300 ms set, to leave room for clock rounding.
    EXPECT_GE(Gap(), 290);

    // The run's own key wins over it.
    Set(L"SleepMillisecondsBetweenBatchQueries", "5000");
    Set(L"DelayBetweenQueriesMilliseconds", "0");
    Call("DoQuery", {L"a%nb", L"T:$term$"});
    ASSERT_EQ(m_Peer.NumRequests(), 4u);
    // Half of the 5000 ms under the other key: a slow machine still passes, but a run that used
    // the wrong key does not.
    EXPECT_LT(Gap(), 2500);

    // A negative pause is none (it would otherwise wrap to weeks).
    Set(L"DelayBetweenQueriesMilliseconds", "-1000");
    Call("DoQuery", {L"a%nb%nc", L"T:$term$"});
    ASSERT_EQ(m_Peer.NumRequests(), 7u);
    EXPECT_LT(Gap(), 2500);
}

TEST_F(OpenAIController, BothLogsAreWrittenByteForByte)
{
    // The scripted replies are used up in order, one for each of the three terms. The second is an
    // error without an answer, and the third has the chat form although the completion endpoint
    // was asked: the answer is found in either form.
    m_Peer.Script(tsPeerReply::JSON(tTextReply("first answer")));
    m_Peer.Script(tsPeerReply::JSON("{\"error\":\"quota\"}", 429));
    m_Peer.Script(tsPeerReply::JSON(tChatReply("third\nanswer")));
    Call("DoQuery", {L"one%ntwo%nthree", L"Q $term$"});
    ASSERT_EQ(m_Peer.NumRequests(), 3u);
    // Each opening writes the byte-order mark; an empty answer is not logged.
    EXPECT_EQ(AnswerLog(), kBOM + "first answer\n" + kBOM + "third\nanswer\n");

    const std::string sFull = FullLog();
    const std::string sDate = R"(#date\t\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\n)";
    // Builds the pattern for one record of the full log. The date is the one part that varies, so
    // it is matched by its form and the rest literally.
    auto Record = [&](const std::string& sPrompt, const std::string& sRaw, const std::string& sAnswer) {
        // Puts a backslash before each character that is special in a regular expression, since
        // the JSON replies are full of braces and brackets. In the replacement, $& stands for the
        // character found.
        auto Quote = [](const std::string& s) { return std::regex_replace(s, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"); };
        return Quote(kBOM) + R"(\n#={40}\n)" + sDate + "#prompt\\t" + Quote(sPrompt) + R"(\n\n#result_full:\n)" +
               Quote(sRaw) + R"(\n\n#result_text_only:\n)" + Quote(sAnswer) + R"(\n)";
    };
    const std::string sPattern = Record("Q one", tTextReply("first answer"), "first answer") +
                                 Record("Q two", "{\"error\":\"quota\"}", "") +
                                 Record("Q three", tChatReply("third\nanswer"), "third\nanswer");
    // regex_match has to cover the whole file, so a stray byte or an extra record fails as well.
    // The record of the failed query is there, with an empty answer.
    EXPECT_TRUE(std::regex_match(sFull, std::regex(sPattern))) << sFull;
    EXPECT_EQ(tControllerOpenAI()->m_apQueries.size(), 3u);
}

TEST_F(OpenAIController, LogFileThatCannotBeOpenedIsSkipped)
{
    // The folder does not exist, so neither log can be opened. The request is still made and the
    // query kept.
    tControllerOpenAI()->m_sLogFile = tFromUTF8(m_sDir + "/no/such/folder/log.txt");
    Call("DoQuery", {L"one", L"Q $term$"});
    EXPECT_EQ(m_Peer.NumRequests(), 1u);
    EXPECT_EQ(tControllerOpenAI()->m_apQueries.size(), 1u);
}

TEST_F(OpenAIController, ResultsGoToWarningsForBatchesAndToAMessageBoxForOne)
{
    Set(L"NoMessageBoxes", "OFF");
    m_Peer.SetDefaultReply(tsPeerReply::JSON(tTextReply("line1\nline2\tend")));
    std::string sLog;
    Call("DoQuery", {L"a%nb", L"T:$term$"}, &sLog);
    // With two tasks the results go to the log instead, even though boxes are allowed; the single
    // task further down does open one.
    EXPECT_TRUE(m_aBoxes.empty());
    EXPECT_EQ(qai::CountOf(sLog, "============ RESPONSE:"), 2u);
    EXPECT_NE(sLog.find(std::string(92, '_')), std::string::npos);
    // The raw reply with its escaped breaks turned into line breaks and its
    // escaped tabs removed.
    EXPECT_NE(sLog.find("RESULT:{\"model\":\"m\",\"choices\":[{\"text\":\"line1\nline2end\"}]}"), std::string::npos)
        << sLog;

    m_Peer.SetDefaultReply(tsPeerReply::JSON(tTextReply("single")));
    Call("DoQuery", {L"a", L"T:$term$"}, &sLog);
    ASSERT_EQ(m_aBoxes.size(), 1u);
    EXPECT_EQ(m_aBoxes[0].sText, L"single");
    EXPECT_EQ(m_aBoxes[0].sTitle, wxString(wxMessageBoxCaptionStr).ToStdWstring());

    // No answer: the raw reply is shown.
    m_Peer.SetDefaultReply(tsPeerReply::JSON("{\"no\":\"answer\"}"));
    Call("DoQuery", {L"a", L"T:$term$"}, &sLog);
    // The boxes add up over the calls, so the raw reply of this call is the second entry.
    ASSERT_EQ(m_aBoxes.size(), 2u);
    EXPECT_EQ(m_aBoxes[1].sText, L"{\"no\":\"answer\"}");
}

TEST_F(OpenAIController, ResultIsCopiedToTheClipboardWhenAsked)
{
    // The clipboard belongs to the display, so without one there is nothing to test.
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display for the clipboard";
    Set(L"CopyToClipboard", "ON");
    m_Peer.SetDefaultReply(tsPeerReply::JSON(tTextReply("clip me")));
    Call("DoQuery", {L"a", L"T:$term$"});
    // What is copied is the whole raw reply, not just the answer inside it.
    EXPECT_EQ(tCopyTextFromClipboard(), tFromUTF8(tTextReply("clip me")));
}

namespace
{
struct tsInserted
{
    std::vector<std::pair<void*, void*>> a;
    // Static, because the event takes a plain function plus a context pointer; the context is the
    // tsInserted to write to. Of the recorded pair, the first pointer is the controller and the
    // second the new entry.
    static void Record(tcEvent*, void* pContext, void* p1, void* p2)
    {
        static_cast<tsInserted*>(pContext)->a.emplace_back(p1, p2);
    }
};

// Adds an open document with two entries and switches on entry creation, so that an XML answer can
// become an entry. Each inserted entry is reported through Evt_LemmaInserted and recorded in
// m_Inserted.
class OpenAIEntries : public OpenAIController
{
protected:
    qscript::tcTermbase* m_pTB = nullptr;
    tsInserted m_Inserted;

    void SetUp() override
    {
        OpenAIController::SetUp();
        m_pTB = new qscript::tcTermbase();
        tPromptSetNoUserInteraction(false);
        // The type needs this attribute before a new entry can be marked incomplete, which the
        // first entry test asks for.
        qnode::AddAttr(m_pTB->pLemma, tcEntry::ATTRID_INCOMPLETE, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr,
                       L"Incomplete");
        // Two headwords in sorted order, chosen so that "zebra" belongs between them: an entry
        // simply added at the end would be noticed.
        m_pTB->Lemma(L"apple");
        m_pTB->Lemma(L"zoo");
        tApp()->AppSetDoc(&m_pTB->doc);
        Evt_LemmaInserted.AddHandler(&m_Inserted, &tsInserted::Record);
        Set(L"AutoCreateEntries", "ON");
    }
    void TearDown() override
    {
        // The reverse of SetUp: the handler and the application's pointer to the document are
        // taken away before the termbase is deleted, and the base fixture is taken down last.
        Evt_LemmaInserted.RemoveHandler(&m_Inserted);
        tApp()->AppSetDoc(nullptr);
        delete m_pTB;
        OpenAIController::TearDown();
    }
    // Headwords in the order of the section, so that a comparison also checks the sorting.
    std::vector<std::wstring> Headwords() const
    {
        std::vector<std::wstring> a;
        for (int i = 0; i < m_pTB->pSection->GetNumEntries(); ++i)
            a.push_back(m_pTB->pSection->GetEntry(i)->GetLemmaSign());
        return a;
    }
};

// A typical chat answer: a sentence, a fenced block, and another sentence. Inside the fence are an
// XML declaration, a wrapping entry element and indentation, all of which have to go before the
// content can be used.
const std::string kFenced = "Here is the entry:\n```xml\n<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<entry>\n"
                            "  <headword>zebra</headword>\n\t<pos>noun</pos>\n</entry>\n```\nAnything else?";
}

TEST(OpenAIEntryXML, AnswersAreCutToTheEntryContent)
{
    // The text outside the fence, the declaration and the entry wrapper are cut off, and white
    // space between tags is removed. Another outer element, such as <a>, stays, and so does a line
    // break within text. A fence that is never closed is accepted, and without a fence the trimmed
    // answer is used whole.
    const std::pair<std::wstring, std::wstring> aCases[] = {
        {tFromUTF8(kFenced), L"<headword>zebra</headword><pos>noun</pos>"},
        {L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><entry><term>x</term></entry>", L"<term>x</term>"},
        {L"<?xml version=\"1.0\"?>\r\n<entry><term>x</term></entry>", L"<term>x</term>"},
        {L"<?xml version='1.0' standalone='yes'?>\r\n<headword>y</headword>", L"<headword>y</headword>"},
        {L"```xml\n<word>open fence</word>", L"<word>open fence</word>"},
        {L"  no fence <word>w</word>  ", L"no fence <word>w</word>"},
        {L"\n\n<a>\n \n  <b>x</b>\n</a>\n", L"<a><b>x</b></a>"},
        {L"<a>text\nmore</a>", L"<a>text\nmore</a>"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tOpenAIExtractEntryXML(c.first), c.second) << tToUTF8(c.first);
}

TEST_F(OpenAIEntries, FencedAnswerBecomesOneEntryAtItsSortedPlace)
{
    Set(L"NoMessageBoxes", "ON");
    Set(L"MarkNewEntriesIncomplete", "ON");
    m_Peer.Script(tsPeerReply::JSON(tChatReply(kFenced)));
    Call("DoQuery.ChatGPT", {L"zebra", L"Entry for $term$", L"", L"XML"});
    ASSERT_EQ(m_pTB->pSection->GetNumEntries(), 3);
    EXPECT_EQ(Headwords(), (std::vector<std::wstring>{L"apple", L"zebra", L"zoo"}));
    // Index 1 lies between the two seeded entries.
    tcEntry* pNew = m_pTB->pSection->GetEntry(1);
    EXPECT_TRUE(pNew->IsNew());
    EXPECT_TRUE(pNew->HasChanged());
    EXPECT_TRUE(pNew->IsIncomplete());
    EXPECT_EQ(tQueryS(pNew, L"/pos/text()"), L"noun");
    ASSERT_EQ(m_Inserted.a.size(), 1u);
    EXPECT_EQ(m_Inserted.a[0].first, static_cast<void*>(tControllerOpenAI()));
    EXPECT_EQ(m_Inserted.a[0].second, static_cast<void*>(pNew));
    EXPECT_TRUE(m_aBoxes.empty());
}

TEST_F(OpenAIEntries, HeadwordIsTakenFromTheFirstKnownElement)
{
    // The title, term and word elements each supply a headword here, and the wrapper may be
    // dictionary instead of entry. The last row has none of them: an entry is still made, with an
    // empty headword.
    const std::pair<std::string, std::wstring> aCases[] = {
        {"<entry><title>mango</title><name>ignored</name></entry>", L"mango"},
        {"<entry><term>kiwi</term></entry>", L"kiwi"},
        {"<dictionary><word>fig</word></dictionary>", L"fig"},
        {"<entry><other>x</other></entry>", L""},
    };
    // Starts at the two seeded entries and goes up by one per row, since the entries of earlier
    // rows stay in the section.
    int nEntries = 2;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.first);
        Set(L"NoMessageBoxes", "ON");
        m_Peer.Script(tsPeerReply::JSON(tTextReply(c.first)));
        Call("DoQuery", {L"t", L"$term$"});
        ASSERT_EQ(m_pTB->pSection->GetNumEntries(), ++nEntries);
        const std::vector<std::wstring> a = Headwords();
        EXPECT_NE(std::find(a.begin(), a.end(), c.second), a.end());
    }
}

TEST_F(OpenAIEntries, UserIsAskedFirstAndDecliningSkipsTheRestOfTheTask)
{
    Set(L"NoMessageBoxes", "OFF");
    // The answerer now declines, whatever the default button is.
    m_nBoxAnswer = wxNO;
    m_Peer.Script(tsPeerReply::JSON(tChatReply(kFenced)));
    Call("DoQuery.ChatGPT", {L"zebra", L"Entry for $term$"});
    ASSERT_EQ(m_aBoxes.size(), 1u);
    // The question quotes the answer as it was received, with its fence and the sentences around
    // it, not the XML cut out of it.
    EXPECT_EQ(m_aBoxes[0].sText, std::wstring(g_LocEngine.FindTranslation("GENERIC_CONFIRM_DANGEROUS")) +
                                     L"\n\nAttempt to auto-create the following entry?\n\n" + tFromUTF8(kFenced));
    EXPECT_EQ(m_aBoxes[0].sTitle, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"));
    EXPECT_TRUE(m_aBoxes[0].nStyle & wxYES_NO);
    // No is the default button, so that pressing Enter by reflex does not change the document.
    EXPECT_TRUE(m_aBoxes[0].nStyle & wxNO_DEFAULT);
    EXPECT_EQ(m_pTB->pSection->GetNumEntries(), 2);
    // The answer was logged before the question; nothing after it.
    EXPECT_EQ(AnswerLog(), kBOM + kFenced + "\n");
    // Declining leaves the task before the full log is written and before the query is kept,
    // whereas the answer log was written earlier.
    EXPECT_EQ(FullLog(), "");
    EXPECT_TRUE(tControllerOpenAI()->m_apQueries.empty());

    m_aBoxes.clear();
    m_nBoxAnswer = wxYES;
    m_Peer.Script(tsPeerReply::JSON(tChatReply(kFenced)));
    Call("DoQuery.ChatGPT", {L"zebra", L"Entry for $term$"});
    EXPECT_EQ(m_pTB->pSection->GetNumEntries(), 3);
    // The question, then the result box.
    EXPECT_EQ(m_aBoxes.size(), 2u);
    EXPECT_EQ(tControllerOpenAI()->m_apQueries.size(), 1u);
}

TEST_F(OpenAIEntries, NoEntryWithoutXMLWithoutADocumentOrWithoutTheSetting)
{
    Set(L"NoMessageBoxes", "ON");
    m_Peer.Script(tsPeerReply::JSON(tTextReply("plain words, no markup")));
    Call("DoQuery", {L"t", L"$term$"});
    EXPECT_EQ(m_pTB->pSection->GetNumEntries(), 2);

    Set(L"AutoCreateEntries", "OFF");
    m_Peer.Script(tsPeerReply::JSON(tTextReply("<headword>x</headword>")));
    Call("DoQuery", {L"t", L"$term$"});
    EXPECT_EQ(m_pTB->pSection->GetNumEntries(), 2);

    Set(L"AutoCreateEntries", "ON");
    // Only the application's pointer is cleared; the termbase lives on, so its entries can still
    // be counted below.
    tApp()->AppSetDoc(nullptr);
    m_Peer.Script(tsPeerReply::JSON(tTextReply("<headword>x</headword>")));
    Call("DoQuery", {L"t", L"$term$"});
    EXPECT_EQ(m_pTB->pSection->GetNumEntries(), 2);
    // In all three cases the query itself finished and was kept; just the making of an entry was
    // left out.
    EXPECT_EQ(tControllerOpenAI()->m_apQueries.size(), 3u);
    EXPECT_TRUE(m_Inserted.a.empty());
}

namespace
{
// A progress reporter that records its messages and answers "cancel" from
// a given update on.
class tcScriptedProgress : public tcProgress
{
public:
    // Refers to a list owned by the controller, because the run owns this object through a
    // unique_ptr and the messages are read after the run.
    tcScriptedProgress(std::vector<std::wstring>& aMessages, int nCancelAt) : m_aMessages(aMessages), m_nCancelAt(nCancelAt) {}
    void Init(const std::wstring& sTitle, const std::wstring& sMessage, unsigned uRange, unsigned uFlags) override
    {
        m_aMessages.push_back(L"init:" + sTitle + L"|" + sMessage + L"|" + std::to_wstring(uRange) + L"|" +
                              std::to_wstring(uFlags));
    }
    bool Update(unsigned uValue, const std::wstring& sMessage) override
    {
        m_aMessages.push_back(std::to_wstring(uValue) + L":" + sMessage);
        // The list also holds the init message, so its size less one is the number of updates so
        // far. With nCancelAt 2 the first update gives 1 < 2 and goes on; the second gives 2 < 2,
        // which is false and cancels.
        return int(m_aMessages.size()) - 1 < m_nCancelAt;
    }

private:
    std::vector<std::wstring>& m_aMessages;
    int m_nCancelAt;
};

// Replaces just the creation of the progress reporter; the rest of the run is the real
// controller's code.
class tcScriptedController : public tcOpenAIController
{
public:
    std::vector<std::wstring> aMessages;
    // Far more than the four updates of a run with two tasks, so by default nothing is cancelled.
    int nCancelAt = 1000;
    std::unique_ptr<tcProgress> NewProgress() override
    {
        return std::make_unique<tcScriptedProgress>(aMessages, nCancelAt);
    }
};
}

TEST_F(OpenAIController, ProgressShowsTheTaskListAndCancelLeavesNoTrace)
{
    Set(L"ShowProgressDialog", "ON");
    // A controller of its own, apart from the global one, so the log file and the properties have
    // to be set by hand.
    tcScriptedController controller;
    controller.m_sLogFile = m_sLogFile;
    controller.m_pProperties = &m_Props;
    tcOpenAIRequestSettings settings;
    settings.m_sURL = m_Peer.URL("/v1/completions");
    settings.m_sAPI = "GPT";
    // Calls DoQuery directly and not through the interface, so the address and the API form come
    // from the settings object instead of a method name.
    qai::CaptureLog([&] { controller.DoQuery(&settings, "alpha\nbeta", "Q $term$", ""); });
    const unsigned uFlags = PROGRESS_CAN_ABORT | PROGRESS_APP_MODAL | PROGRESS_AUTO_HIDE | PROGRESS_ELAPSED_TIME |
                            PROGRESS_SMOOTH | PROGRESS_REMAINING_TIME | PROGRESS_CAN_SKIP;
    // Each task gives two updates, one before its query and one after the reply, so two tasks make
    // four after the init line.
    const std::vector<std::wstring> aExpected = {
        L"init:Querying AI |[0/2]|2|" + std::to_wstring(uFlags),
        L"1:alpha\n>> beta\n[1 / 2] alpha",
        L"1:alpha\n>> beta\n[2 / 2] Got response for query for alpha ...",
        L"2:alpha\nbeta\n[2 / 2] beta",
        L"2:alpha\nbeta\n[3 / 2] Got response for query for beta ...",
    };
    EXPECT_EQ(controller.aMessages, aExpected);
    EXPECT_EQ(controller.m_apQueries.size(), 2u);

    // Cancelled at the update after the first reply.
    const std::string sOldLog = AnswerLog(), sOldFull = FullLog();
    tcScriptedController cancelled;
    cancelled.m_sLogFile = m_sLogFile;
    cancelled.m_pProperties = &m_Props;
    // The second update is the one after the reply for alpha. That request has been made by then,
    // but beta is never sent, and alpha's answer reaches neither log nor the list of queries.
    cancelled.nCancelAt = 2;
    const size_t nBefore = m_Peer.NumRequests();
    qai::CaptureLog([&] { cancelled.DoQuery(&settings, "alpha\nbeta", "Q $term$", ""); });
    EXPECT_EQ(m_Peer.NumRequests(), nBefore + 1);
    EXPECT_EQ(AnswerLog(), sOldLog);
    EXPECT_EQ(FullLog(), sOldFull);
    EXPECT_TRUE(cancelled.m_apQueries.empty());
}

TEST_F(OpenAIController, RunWithTheProgressDialogCompletes)
{
    Set(L"ShowProgressDialog", "ON");
    int nDriven = 0;
    // Counts the dialogs shown. It refers to a local variable, so it is taken out again right
    // after the call.
    tPromptSetDialogDriver([&](wxDialog*) { ++nDriven; });
    Call("DoQuery", {L"a%nb%nc", L"T:$term$"});
    tPromptSetDialogDriver(nullptr);
    EXPECT_EQ(m_Peer.NumRequests(), 3u);
    EXPECT_EQ(tControllerOpenAI()->m_apQueries.size(), 3u);
    if (qtest::HaveGui())
    {
        // One dialog serves all three tasks. Without a display no count is checked, and the run
        // has to complete all the same.
        EXPECT_EQ(nDriven, 1);
    }
}

TEST_F(OpenAIController, KeyIsInNoLogWarningOrFile)
{
    // With boxes allowed the results are also written to the log or shown in a box, which gives
    // the key more places to turn up.
    Set(L"NoMessageBoxes", "OFF");
    // Three outcomes in order, one per term: a good answer, a reply that is not JSON, and a
    // connection dropped without a reply. Each may log different details.
    m_Peer.Script(tsPeerReply::JSON(tTextReply("fine")));
    m_Peer.Script(tsPeerReply::JSON("{bad json"));
    m_Peer.Script([] {
        tsPeerReply r;
        r.bDropConnection = true;
        return r;
    }());
    std::string sLog;
    Call("DoQuery", {L"a%nb%nc", L"T:$term$"}, &sLog);
    std::string sLog2;
    // Plain http to a host other than this machine: the run warns that the key goes only over
    // https.
    Call("DoQuery.Custom", {L"d", L"T:$term$", L"", L"", L"", L"", L"http://192.0.2.7/v1", L"GPT"}, &sLog2);
    const std::string sAll = sLog + sLog2 + AnswerLog() + FullLog();
    // This and the next check prove that the captured logs hold the lines written around a
    // request; in an empty log the key would be missing for the wrong reason.
    EXPECT_NE(sLog.find("DoRequest:perform"), std::string::npos);
    EXPECT_NE(sLog2.find("WARNING:DoRequest:the key goes only over https"), std::string::npos);
    EXPECT_EQ(sAll.find(kStoredKey8), std::string::npos);
    for (const tsBox& b : m_aBoxes)
        EXPECT_EQ(b.sText.find(kStoredKey), std::wstring::npos);
}
