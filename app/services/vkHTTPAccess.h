// The program's one client for outgoing HTTP and HTTPS: libcurl set up once
// per process, the ordered list of connection variants (direct and proxies)
// that every transfer tries in turn, a synchronous fetch into memory, and
// small functions on URL text.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// tsNetConnection is one way out: type 0 is the direct connection (every
// proxy switched off, also those of the environment), type 1 goes through
// the proxy "server:port" in sAddress.
struct tsNetConnection
{
    int32_t nType = 0;
    std::wstring sAddress;

    bool operator==(const tsNetConnection& o) const { return nType == o.nType && sAddress == o.sAddress; }
    bool operator!=(const tsNetConnection& o) const { return !(*this == o); }
};

// True between a successful tCURLInit and tCURLDone.
extern std::atomic<bool> g_bCURLInitialized;

// Longest URL sent, in UTF-8 bytes; a longer one is refused, never cut.
inline constexpr size_t kMaxURLBytes = 16383;
// The longest any caller may ask for: libcurl's own limit of a URL.
inline constexpr size_t kMaxURLBytesAllowed = 8000000;
// Longest proxy address accepted, in UTF-8 bytes.
inline constexpr size_t kMaxProxyAddressBytes = 8191;
// The protocols a transfer and its redirects may use.
inline constexpr const char* kHTTPProtocols = "http,https";

// Sets libcurl up once and builds the variant list from /Network UseProxy
// and PreferredConnection on its first success. Main thread.
bool tCURLInit();
// Releases libcurl's global state; the variant list stays.
void tCURLDone();

// Fetches the URL synchronously and returns the body (empty when every
// variant failed, on an HTTP status of 400 or more, and for a URL longer
// than kMaxURLBytes, which is never sent). pHeaders, when given, receives
// every response header line with its line end, redirects included. Any
// thread.
// nMaxURLBytes: a caller whose peer takes longer URLs (the document
// protocol sends entries in them) raises the limit, up to
// kMaxURLBytesAllowed.
// nReplyTimeoutSeconds: a transfer that receives no byte for this long
// ends as failed (0: no such bound), so that a peer that took the
// connection and then stopped cannot hold the caller.
std::string tGetURL(const std::wstring& sURL, std::vector<std::string>* pHeaders = nullptr,
                    int nConnectTimeoutSeconds = 30, size_t nMaxURLBytes = kMaxURLBytes, int nReplyTimeoutSeconds = 0);
std::string tGetURL(const wchar_t* sURL, std::vector<std::string>* pHeaders = nullptr,
                    int nConnectTimeoutSeconds = 30);
// Sends sBody with POST, with the request header fields given ("Name:
// value") besides the program's own, and returns the reply's body whatever
// its status, which goes to nStatus (0 when no reply came: every variant
// failed, or the URL is longer than kMaxURLBytes). The body is not logged.
// Any thread.
std::string tPostURL(const std::wstring& sURL, const std::string& sBody, const std::vector<std::string>& aFields,
                     long& nStatus, std::vector<std::string>* pHeaders = nullptr, int nConnectTimeoutSeconds = 30,
                     int nReplyTimeoutSeconds = 0);

// Sets the URL of a prepared libcurl easy handle (CURL*); false, with a log
// line and nothing set, when it is empty or longer than kMaxURLBytes.
bool tCURLSetURL(void* pCURL, const std::wstring& sURL, size_t nMaxURLBytes = kMaxURLBytes);
// Runs one prepared libcurl easy transfer (CURL*) over the variants in
// order; libcurl's result code (0 on success). A success of a later variant
// moves it to the front and stores it as the preferred connection. Limits
// the transfer and its redirects to http and https. fBeforeTry runs before
// each attempt, so that a caller can drop what a failed attempt delivered.
// Any thread.
int tGetURLPerformHelper(void* pCURL, const std::function<void()>& fBeforeTry = {});
// libcurl write callbacks for a prepared transfer: the body appended to a
// std::string, each header line (with its line end) to a
// std::vector<std::string>. Running out of memory ends the transfer with
// an error.
size_t tCURLAppendBody(char* pData, size_t nSize, size_t nCount, void* pString);
size_t tCURLAppendHeader(char* pData, size_t nSize, size_t nCount, void* pLines);
// libcurl's description of a result code after "?" ("?" alone without one).
std::wstring tCURLGetErrorFriendlyString(int nCode);

// A copy of the variant list, taken under its lock.
std::vector<tsNetConnection> tGetNetConnections();
// Replaces the variant list (start-up state in tests); no setting written.
void tSetNetConnections(const std::vector<tsNetConnection>& aConnections);
// Writes /Network PreferredConnection from the first variant now. Main
// thread; a success on another thread queues this call to it.
void tStorePreferredConnection();

// The scheme, "://", the host and the slash after it; empty when the URL
// has no such root (http and https only, any case).
std::wstring tURIGetRoot(const std::wstring& sURL);
// The URL up to and including its last "/"; unchanged when it ends with one
// or has none.
std::wstring tURIGetFullFolder(const std::wstring& sURL);
// a and b joined; a slash that ends a and starts b is kept once.
std::wstring tURLConcat(const std::wstring& a, const std::wstring& b);
// Spaces become %20; "." segments of the path go, ".." takes the segment
// before it along.
void tURLCanonicalize(std::wstring& sURL);
// The text after "#" as the toolkit's URI parser finds it, or empty.
std::wstring tURIGetFragment(const std::wstring& sURL);
