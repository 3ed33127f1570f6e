// The library's outgoing HTTP side, on libcurl: a reusable connection, the
// one-call GET that scripts use, and the request client of OpenAI-compatible
// language-model services (completion, chat completion, LiteLLM proxy,
// LM Studio). Every request is synchronous on the calling thread.
//
// The service key is a secret: nothing here writes it to the log, a visible
// warning or a file; it leaves the process only in the Authorization header,
// only for service kinds that require a key, and never over plain http to a
// host other than this machine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The provider's two endpoints, settings of the system (the controller reads
// "/OpenAI" "CompletionURL" and "ChatCompletionURL" over these defaults).
struct tsOpenAIEndpoints
{
    std::string sCompletion = "https://api.openai.com/v1/completions";
    std::string sChatCompletion = "https://api.openai.com/v1/chat/completions";
};
// The process-wide endpoints; main thread.
tsOpenAIEndpoints& tOpenAIEndpoints();

// Limits of every outgoing transfer. There is no limit on the whole
// transfer: a language model may think for minutes before its first byte,
// and a slow but working service must not fail.
struct tsHTTPClientLimits
{
    // Time to set up the TCP (and TLS) connection.
    long nConnectTimeoutMs = 30000;
    // A transfer that receives less than one byte per second over this many
    // seconds has stalled and is ended.
    long nStallSeconds = 900;
};
// The process-wide limits; main thread (tests shorten them).
tsHTTPClientLimits& tHTTPClientLimits();

// Whether a service key may go to the URL: https, or plain http to this
// machine (localhost, 127.0.0.0/8, ::1). A URL without a scheme counts as
// the scheme libcurl would guess. sHost receives the host when given.
bool tHTTPURLMayCarrySecret(const std::string& sURL, std::string* pHost = nullptr);

// Text escaped for a JSON string value: the quotation mark, the reverse
// solidus and every control character below U+0020; other bytes (UTF-8)
// unchanged.
std::string tOpenAIJSONEscape(const std::string& sText);

// tcConnection is the base of connection objects.
class tcConnection
{
public:
    virtual ~tcConnection();
    // True when the connection is usable afterwards.
    virtual bool InitConnection() = 0;
};

// tcConnectionCURL owns one libcurl easy handle, reused for many requests
// (libcurl keeps the TCP connection alive between them).
class tcConnectionCURL : public tcConnection
{
public:
    tcConnectionCURL() = default;
    ~tcConnectionCURL() override;
    tcConnectionCURL(const tcConnectionCURL&) = delete;
    tcConnectionCURL& operator=(const tcConnectionCURL&) = delete;

    // Creates the handle when there is none; true when it exists.
    bool InitConnection() override;

    // The easy handle (libcurl's CURL*), null until InitConnection succeeds.
    void* m_pCURL = nullptr;
};

// tcFetch is the one-call GET of the scripting API.
class tcFetch
{
public:
    // The body of an http or https GET, bytes as received. No redirect is
    // followed. On a transfer error (an other scheme included) the line
    // "curl_easy_perform() failed: %s" goes to standard error and what had
    // arrived is returned.
    static std::string Fetch(const std::string& sURL);
};

// tcOpenAIRequestSettings says where and how to ask.
class tcOpenAIRequestSettings
{
public:
    tcOpenAIRequestSettings();

    // The endpoint that receives the POST; the completion endpoint at first.
    std::string m_sURL;
    // The service kind; it chooses the body form.
    std::string m_sAPI;
    // Whether the service needs the key. Only such requests carry it; the
    // others are sent without an Authorization header.
    bool m_bRequiresKey = true;
    std::string m_sModel = "gpt-5.4";
    // The budget from which "max_tokens" is computed (minus the prompt's
    // bytes, unclamped).
    int32_t m_nMaxTokens = 8192;
};

// tcOpenAIQuery is one request and its reply.
class tcOpenAIQuery : public tcOpenAIRequestSettings
{
public:
    // The JSON body built for this query.
    std::string m_sRequest;
    std::string m_sPrompt;
    // The raw reply as received; appended to, never cleared.
    std::string m_sResponse;
    // The answer taken from the reply (UTF-8); unchanged when there is none.
    std::string m_sResult;
};

// tcOpenAI is the request client. One thread at a time.
class tcOpenAI
{
public:
    tcOpenAI();
    ~tcOpenAI();
    tcOpenAI(const tcOpenAI&) = delete;
    tcOpenAI& operator=(const tcOpenAI&) = delete;

    // POSTs the body to settings.m_sURL and appends the reply to sResponse.
    // When the settings require a key: sKey, else the environment variable
    // OPENAI_API_KEY; without one, or when the URL may not carry it, no
    // request is made. 1 when the transfer completed (whatever the HTTP
    // status), -1 when no request could be made or the transfer failed.
    int DoRequest(const std::string& sKey, std::string& sResponse, const std::string& sBody,
                  const tcOpenAIRequestSettings& settings);

    // The service key (UTF-8); empty: the environment is asked per request.
    std::string m_sAPIKey;
    // Created by the first request, reused by the later ones.
    std::unique_ptr<tcConnection> m_pConnection;
};

// tcOpenAIDoRequestHelper builds a query's body, sends it and takes the
// answer out of the reply.
class tcOpenAIDoRequestHelper
{
public:
    // -1: no client, no request made or the transfer failed; 0: the answer
    // came from a chat "message"; 1: completed, the answer from "text" or
    // none at all. The answer is in query.m_sResult.
    int DoRequest(tcOpenAI* pClient, const std::string& sPrompt, tcOpenAIQuery& query);
};

// The key that wqDoRequestOpenAI uses (UTF-8); the program sets it.
extern std::string g_sAPIKey_OpenAI;

// One completion request ("GPT") through a process-wide client; the answer,
// empty when there is none.
std::string wqDoRequestOpenAI(const std::string& sPrompt);

// Replies nested deeper than this (objects and arrays) are not read.
constexpr int gnMaxOpenAIReplyDepth = 64;
