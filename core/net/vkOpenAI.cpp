/*
 * Sends prompts to language-model services over HTTP and takes the answer text out of their JSON
 * replies; a plain GET for scripts shares the same transfer limits. A request starts in
 * tcOpenAIDoRequestHelper, which builds a body for the service kind, hands it to tcOpenAI and then
 * parses the raw reply. tcOpenAI checks the key and its destination before it touches the
 * connection, whose curl handle is kept between requests. The curl functions come from tCURL, so a
 * library that cannot be loaded shows up as a null handle.
 */
#include "net/vkOpenAI.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkJSONRead.h"
#include "foundation/vkLog.h"
#include "net/vkCURLLibrary.h"
#include "net/vkCURLSockets.h"

#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>

std::string g_sAPIKey_OpenAI;

// Built on the first call, so code that runs during static initialisation already finds the
// default URLs. Settings objects copy the completion URL when they are made; a later change does
// not reach them.
tsOpenAIEndpoints& tOpenAIEndpoints()
{
    static tsOpenAIEndpoints endpoints;
    return endpoints;
}

tsHTTPClientLimits& tHTTPClientLimits()
{
    static tsHTTPClientLimits limits;
    return limits;
}

namespace
{
// The only schemes any outgoing transfer may use, also after a redirect:
// a URL from a script or a setting must not read local files.
constexpr const char* kAllowedProtocols = "http,https";

// Runs before every transfer, also on a reused handle, so changed limits apply from the next
// request on.
void tSetTransferLimits(CURL* pCURL)
{
    const tsCURL* pLib = tCURL();  // loaded: the handle exists
    tCURLOpenSocketsCloseOnExec(pCURL);
    const tsHTTPClientLimits& limits = tHTTPClientLimits();
    pLib->EasySetopt(pCURL, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    pLib->EasySetopt(pCURL, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    pLib->EasySetopt(pCURL, CURLOPT_NOSIGNAL, 1L);
    pLib->EasySetopt(pCURL, CURLOPT_CONNECTTIMEOUT_MS, limits.nConnectTimeoutMs);
    // This and the next option work only as a pair. The numbers must be of type long, because the
    // call is variadic and converts nothing.
    pLib->EasySetopt(pCURL, CURLOPT_LOW_SPEED_LIMIT, 1L);
    pLib->EasySetopt(pCURL, CURLOPT_LOW_SPEED_TIME, limits.nStallSeconds);
    pLib->EasySetopt(pCURL, CURLOPT_TIMEOUT_MS, 0L);
}

// Fetch's writer: appends every block; out of memory ends the transfer.
size_t tFetchWrite(char* pData, size_t nSize, size_t nCount, void* pTarget)
{
    const size_t n = nSize * nCount;
    // libcurl is C code, so no exception may pass through it. Returning a count other than the
    // block's size makes it end the transfer with a write error, which is what the 0 below does.
    try
    {
        static_cast<std::string*>(pTarget)->append(pData, n);
    }
    catch (const std::exception& e)
    {
        vkLog(L"ERROR: WriteCallback: %S", e.what());
        return 0;
    }
    return n;
}

// The request writer: nothing for an empty block, the block's size always.
size_t tRequestWrite(char* pData, size_t nSize, size_t nCount, void* pTarget)
{
    if (!pData || !nSize || !nCount)
        return nSize * nCount;
    try
    {
        static_cast<std::string*>(pTarget)->append(pData, nSize * nCount);
    }
    catch (const std::exception& e)
    {
        vkLog(L"ERROR: WriteCallback: %S", e.what());
        return 0;
    }
    return nSize * nCount;
}

// Judges the host by its text alone, without a name lookup: a name other than localhost is refused
// even if it resolves to this machine.
bool tIsLoopbackHost(std::string sHost)
{
    std::transform(sHost.begin(), sHost.end(), sHost.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (sHost == "localhost" || sHost == "localhost.")
        return true;
    in_addr a4{};
    if (inet_pton(AF_INET, sHost.c_str(), &a4) == 1)
        return (ntohl(a4.s_addr) >> 24) == 127;
    // libcurl returns an IPv6 host with its brackets, which inet_pton does not accept: "[::1]"
    // becomes "::1".
    if (sHost.size() > 2 && sHost.front() == '[' && sHost.back() == ']')
        sHost = sHost.substr(1, sHost.size() - 2);
    in6_addr a6{};
    if (inet_pton(AF_INET6, sHost.c_str(), &a6) == 1)
    {
        if (IN6_IS_ADDR_LOOPBACK(&a6))
            return true;
        // ::ffff:127.x.y.z
        return IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127;
    }
    return false;
}

// --- Reply parsing ----------------------------------------------------------

// The answer of a parsed reply: 1 from a "text", 0 from a "message", -1
// when there is none. A choice whose value is not a string is passed over.
int tFindAnswer(const tvJSON& root, std::string& sAnswer)
{
    // A reply without "model" or "choices", such as a service's error object, has no answer.
    // HasMember must come before the lookup by name, because rapidjson's operator[] requires the
    // member to exist.
    if (!root.IsObject() || !root.HasMember("model") || !root.HasMember("choices"))
        return -1;
    const tvJSON& choices = root["choices"];
    if (!choices.IsArray() || choices.Empty())
        return -1;
    for (const tvJSON& choice : choices.GetArray())
    {
        if (!choice.IsObject())
            continue;
        // "text" takes precedence: a choice whose "text" is not a string is skipped even if it
        // also has a "message".
        if (choice.HasMember("text"))
        {
            const tvJSON& text = choice["text"];
            if (!text.IsString())
                continue;
            // Copied with its length, so an escaped null character inside the answer does not cut
            // it short.
            sAnswer.assign(text.GetString(), text.GetStringLength());
            return 1;
        }
        if (choice.HasMember("message"))
        {
            const tvJSON& message = choice["message"];
            if (!message.IsObject() || !message.HasMember("content") || !message["content"].IsString())
                continue;
            const tvJSON& content = message["content"];
            sAnswer.assign(content.GetString(), content.GetStringLength());
            return 0;
        }
    }
    return -1;
}

// --- Request bodies -----------------------------------------------------------

const char* const kLMStudioSystemText =
    "Be an expert lexicographer expert, and lexicographer or terminology compiler assistant, and languages and "
    "linguistics expert";

// The comparison is exact and case-sensitive; "chatgpt" is not a chat kind here.
bool tIsChatKind(const std::string& s)
{
    static const char* const aKinds[] = {"ChatGPT", "GPT4", "GPT4-32k", "GPT4-128k",
                                         "o1",      "o1-mini", "o1-preview", "o3-mini"};
    for (const char* k : aKinds)
        if (s == k)
            return true;
    return false;
}

std::string tQuoted(const std::string& s) { return "\"" + tOpenAIJSONEscape(s) + "\""; }

// A budget of 8192 and a prompt of 200 bytes give "7992". Both sides are widened to 64 bits before
// the subtraction.
std::string tMaxTokens(const tcOpenAIRequestSettings& settings, const std::string& sPrompt)
{
    return std::to_string(int64_t(settings.m_nMaxTokens) - int64_t(sPrompt.size()));
}

std::string tChatBody(const std::string& sModel, const std::string& sPrompt)
{
    return "{\"model\":" + tQuoted(sModel) + ",\"messages\":[{\"role\":\"user\",\"content\":" + tQuoted(sPrompt) +
           "}]}";
}

// The body for the query's service kind; empty (after a visible warning)
// for a kind without a body form.
std::string tBuildBody(tcOpenAIQuery& query, const std::string& sPrompt)
{
    const std::string& sAPI = query.m_sAPI;
    if (sAPI == "GPT" || sAPI == "OpenAI")
        return "{\"prompt\":" + tQuoted(sPrompt) + ",\"model\":" + tQuoted(query.m_sModel) +
               ",\"max_tokens\":" + tMaxTokens(query, sPrompt) + "}";
    if (tIsChatKind(sAPI))
        return tChatBody(query.m_sModel, sPrompt);
    if (sAPI == "LiteLLM" || sAPI == "litellm")
    {
        // Written into the query itself, so after the request the query names the model that was
        // really asked for.
        query.m_sModel = "gpt-3.5-turbo";
        return tChatBody(query.m_sModel, sPrompt);
    }
    // This form names no model. It asks for an unstreamed reply because the reply is later parsed
    // as one JSON document.
    if (sAPI == "LMStudio")
        return "{\"messages\":[{\"role\":\"system\",\"content\":" + tQuoted(kLMStudioSystemText) +
               "},{\"role\":\"user\",\"content\":" + tQuoted(sPrompt) + "}],\"max_tokens\":" +
               tMaxTokens(query, sPrompt) + ",\"stream\":false}";
    if (sAPI == "ollama")
        vkLogVisibleWarningStr(std::string("ollama API not yet implemented but you can use LiteLLM as a wrapper for ollama"));
    else
        vkLogVisibleWarningStr("Unknown API " + sAPI);
    return std::string();
}
}

// Lets libcurl's own URL parser split the text, so the check sees the same host that the transfer
// will use. A URL that cannot be parsed, or a missing library, gives false and an empty host.
bool tHTTPURLMayCarrySecret(const std::string& sURL, std::string* pHost)
{
    if (pHost)
        pHost->clear();
    const tsCURL* pLib = tCURL();
    CURLU* pURL = pLib ? pLib->URL() : nullptr;
    if (!pURL)
        return false;
    bool bMay = false;
    char* sScheme = nullptr;
    char* sHost = nullptr;
    // The steps run in order and stop at the first failure; the two strings then stay null, which
    // curl_free accepts.
    if (pLib->URLSet(pURL, CURLUPART_URL, sURL.c_str(), CURLU_GUESS_SCHEME) == CURLUE_OK &&
        pLib->URLGet(pURL, CURLUPART_SCHEME, &sScheme, 0) == CURLUE_OK &&
        pLib->URLGet(pURL, CURLUPART_HOST, &sHost, 0) == CURLUE_OK)
    {
        std::string s(sScheme);
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        // Filled before the verdict, so a caller can name the host that was refused.
        if (pHost)
            *pHost = sHost;
        // Plain http to localhost passes, plain http to another host does not, and https passes
        // for every host.
        bMay = s == "https" || (s == "http" && tIsLoopbackHost(sHost));
    }
    pLib->Free(sScheme);
    pLib->Free(sHost);
    pLib->URLCleanup(pURL);
    return bMay;
}

// Works byte by byte on unsigned values; as signed chars, UTF-8 bytes from 0x80 up would be
// negative and fall into the control range below.
std::string tOpenAIJSONEscape(const std::string& sText)
{
    std::string s;
    s.reserve(sText.size() + 8);
    for (unsigned char c : sText)
    {
        switch (c)
        {
        case '"': s += "\\\""; break;
        case '\\': s += "\\\\"; break;
        case '\b': s += "\\b"; break;
        case '\f': s += "\\f"; break;
        case '\n': s += "\\n"; break;
        case '\r': s += "\\r"; break;
        case '\t': s += "\\t"; break;
        default:
            if (c < 0x20)
            {
                char sCode[8];
                std::snprintf(sCode, sizeof sCode, "\\u%04x", unsigned(c));
                s += sCode;
            }
            else
                s += char(c);
        }
    }
    return s;
}

// --- Connections --------------------------------------------------------------

tcConnection::~tcConnection() = default;

// A non-null handle proves that the library was loaded, so tCURL is not null here.
tcConnectionCURL::~tcConnectionCURL()
{
    if (m_pCURL)
        tCURL()->EasyCleanup(static_cast<CURL*>(m_pCURL));
}

// Calling it again keeps the existing handle together with its open connections and options.
bool tcConnectionCURL::InitConnection()
{
    if (m_pCURL)
        return true;
    vkLog(L"tcConnectionCURL:curl_easy_init");
    const tsCURL* pLib = tCURL();
    m_pCURL = pLib ? pLib->EasyInit() : nullptr;
    return m_pCURL != nullptr;
}

// Makes and frees a handle of its own for each call, so no option or connection carries over from
// one fetch to the next.
std::string tcFetch::Fetch(const std::string& sURL)
{
    std::string sResult;
    const tsCURL* pLib = tCURL();
    CURL* pCURL = pLib ? pLib->EasyInit() : nullptr;
    if (!pCURL)
        return sResult;
    pLib->EasySetopt(pCURL, CURLOPT_URL, sURL.c_str());
    pLib->EasySetopt(pCURL, CURLOPT_WRITEFUNCTION, &tFetchWrite);
    pLib->EasySetopt(pCURL, CURLOPT_WRITEDATA, &sResult);
    tSetTransferLimits(pCURL);
    const CURLcode res = pLib->EasyPerform(pCURL);
    pLib->EasyCleanup(pCURL);
    if (res != CURLE_OK)
        std::fprintf(stderr, "curl_easy_perform() failed: %s\n", pLib->EasyStrerror(res));
    return sResult;
}

// --- The request client ----------------------------------------------------------

tcOpenAIRequestSettings::tcOpenAIRequestSettings() : m_sURL(tOpenAIEndpoints().sCompletion) {}

tcOpenAI::tcOpenAI() = default;
tcOpenAI::~tcOpenAI() = default;

// Appends to sResponse, so a caller that passes the same string twice gets both replies joined.
// The checks come first and leave the connection untouched when they fail.
int tcOpenAI::DoRequest(const std::string& sKey, std::string& sResponse, const std::string& sBody,
                        const tcOpenAIRequestSettings& settings)
{
    vkLog(L"DoRequest");
    std::string sUseKey;
    if (settings.m_bRequiresKey)
    {
        // The key given by the caller wins over the environment.
        sUseKey = sKey.empty() ? tGetEnvString("OPENAI_API_KEY") : sKey;
        if (sUseKey.empty())
        {
            vkLog(L"WARNING:DoRequest:no key");
            return -1;
        }
        std::string sHost;
        // Only a request that carries a key is tested; a service without one may be reached over
        // plain http on another host.
        if (!tHTTPURLMayCarrySecret(settings.m_sURL, &sHost))
        {
            vkLog(L"WARNING:DoRequest:the key goes only over https or to this machine, not to \"%S\"",
                  sHost.c_str());
            return -1;
        }
    }
    if (!m_pConnection)
    {
        m_pConnection = std::make_unique<tcConnectionCURL>();
        m_pConnection->InitConnection();
    }
    // Another kind of connection gives null here and ends in -1, as does a handle that could not
    // be made.
    auto* pConnection = dynamic_cast<tcConnectionCURL*>(m_pConnection.get());
    CURL* pCURL = pConnection ? static_cast<CURL*>(pConnection->m_pCURL) : nullptr;
    if (!pCURL)
        return -1;
    const tsCURL* pLib = tCURL();  // loaded: the handle exists

    sResponse.reserve(2048);
    curl_slist* pHeaders = pLib->SlistAppend(nullptr, "Accept: application/json");
    pHeaders = pLib->SlistAppend(pHeaders, "Content-Type: application/json");
    // sUseKey stays empty when the settings require no key, even if the caller passed one, so such
    // a request has no Authorization header.
    if (!sUseKey.empty())
        pHeaders = pLib->SlistAppend(pHeaders, ("Authorization: Bearer " + sUseKey).c_str());

    vkLog(L"DoRequest:URL");
    pLib->EasySetopt(pCURL, CURLOPT_URL, settings.m_sURL.c_str());
    // libcurl keeps this pointer and does not copy the body, so sBody must stay unchanged until
    // EasyPerform returns. Setting it also turns the request into a POST.
    pLib->EasySetopt(pCURL, CURLOPT_POSTFIELDS, sBody.c_str());
    pLib->EasySetopt(pCURL, CURLOPT_POSTFIELDSIZE, long(std::strlen(sBody.c_str())));
    pLib->EasySetopt(pCURL, CURLOPT_HTTPHEADER, pHeaders);
    pLib->EasySetopt(pCURL, CURLOPT_WRITEFUNCTION, &tRequestWrite);
    pLib->EasySetopt(pCURL, CURLOPT_WRITEDATA, &sResponse);
    // A redirect would carry the key to wherever it points.
    pLib->EasySetopt(pCURL, CURLOPT_FOLLOWLOCATION, 0L);
    tSetTransferLimits(pCURL);

    vkLog(L"DoRequest:perform");
    // Blocks until the transfer ends, while tRequestWrite fills sResponse. An HTTP error status
    // still counts as CURLE_OK, so its body is received like any other reply.
    const CURLcode res = pLib->EasyPerform(pCURL);
    // The handle keeps its options; none may point at what goes away now.
    pLib->EasySetopt(pCURL, CURLOPT_HTTPHEADER, nullptr);
    pLib->EasySetopt(pCURL, CURLOPT_POSTFIELDS, nullptr);
    pLib->EasySetopt(pCURL, CURLOPT_WRITEDATA, nullptr);
    // The list is freed only after the handle has let go of it.
    pLib->SlistFreeAll(pHeaders);
    if (res != CURLE_OK)
    {
        vkLog(L"DoRequest:error");
        vkLog(L"DoRequest:%S", pLib->EasyStrerror(res));
        return -1;
    }
    return 1;
}

// Fills the query step by step: first the request body, then the raw reply, then the answer. The
// query serves as the settings too, so a model set while the body is built stays in it.
int tcOpenAIDoRequestHelper::DoRequest(tcOpenAI* pClient, const std::string& sPrompt, tcOpenAIQuery& query)
{
    if (!pClient)
        return -1;
    query.m_sRequest = tBuildBody(query, sPrompt);

    vkLogVisibleWarningStr("POST:" + query.m_sRequest);
    const std::string sSend = "SEND:" + query.m_sURL + "," + sPrompt + "," + query.m_sRequest;
    vkLogVisibleWarningStr(sSend);
    vkLog(L"%S", sSend.c_str());

    // The body is passed by reference from the query, which outlives the transfer.
    const int nTransfer = pClient->DoRequest(pClient->m_sAPIKey, query.m_sResponse, query.m_sRequest, query);
    if (nTransfer < 0)
        return nTransfer;

    const std::string& sReply = query.m_sResponse;
    // A UTF-8 byte order mark is stepped over, so that parsing starts at the JSON text. With a
    // reply shorter than three bytes the comparison simply fails.
    size_t nStart = 0;
    if (sReply.compare(0, 3, "\xEF\xBB\xBF") == 0)
        nStart = 3;
    tdJSON doc;
    // A reply that is not JSON, or is nested too deeply, still counts as a completed transfer: the
    // result is 1, m_sResult is unchanged and the raw text stays in m_sResponse.
    if (tParseJSONCapped(doc, sReply.data() + nStart, sReply.size() - nStart, gnMaxOpenAIReplyDepth).IsError())
    {
        vkLog(L"rapidjson ParseError:%S", sReply.c_str());
        return nTransfer;
    }
    std::string sAnswer;
    const int nFrom = tFindAnswer(doc, sAnswer);
    if (nFrom < 0)
        return nTransfer;
    query.m_sResult = sAnswer;
    // An answer from a "message" turns the transfer's 1 into 0, so callers must test for a
    // negative value, not for 0, to detect failure.
    return nFrom == 0 ? 0 : nTransfer;
}

// The static client keeps its connection between calls, while the key is copied anew each time, so
// a changed key takes effect on the next call. The query is local and starts with an empty reply.
std::string wqDoRequestOpenAI(const std::string& sPrompt)
{
    static tcOpenAI client;
    client.m_sAPIKey = g_sAPIKey_OpenAI;
    tcOpenAIQuery query;
    query.m_sAPI = "GPT";
    query.m_sPrompt = sPrompt;
    tcOpenAIDoRequestHelper helper;
    helper.DoRequest(&client, query.m_sPrompt, query);
    return query.m_sResult;
}
