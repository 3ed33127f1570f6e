#include "services/vkHTTPAccess.h"

#include "foundation/vkAssert.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkLog.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkURL.h"
#include "foundation/vkUtils.h"
#include "net/vkCURLSockets.h"
#include "settings/vkOptions.h"

#include <curl/curl.h>
#include <wx/app.h>
#include <wx/thread.h>
#include <wx/uri.h>

#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <utility>

std::atomic<bool> g_bCURLInitialized{false};

namespace
{
// The variant list; its lock is held only to copy or reorder it, never
// during a transfer or a settings write.
std::mutex g_NetConnectionsLock;
std::vector<tsNetConnection> g_aNetConnections;
// A success off the main thread left the preferred connection to be stored.
std::atomic<bool> g_bStorePending{false};

constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/72.0.3626.121 Safari/537.36";

// Every read and write of /Network goes through here: the option set, which
// writes a change back to the settings file at once.
enum class teNetworkKey
{
    PREFERRED_CONNECTION,
    USE_PROXY
};
std::wstring tNetworkSetting(teNetworkKey eKey, const std::wstring* pNewValue = nullptr)
{
    const wchar_t* sName = eKey == teNetworkKey::USE_PROXY ? L"UseProxy" : L"PreferredConnection";
    tcOptions* pOptions = tGetOptions();
    if (pNewValue)
    {
        pOptions->SetStringW(L"/Network", sName, *pNewValue);
        return *pNewValue;
    }
    return pOptions->GetStringS(L"/Network", sName, L"");
}

std::wstring tFormatConnection(const tsNetConnection& v) { return std::to_wstring(v.nType) + L"," + v.sAddress; }

bool tProxyAddressFits(const tsNetConnection& v)
{
    if (v.nType == 0)
        return true;
    const size_t n = tToUTF8(v.sAddress).size();
    if (n <= kMaxProxyAddressBytes)
        return true;
    vkLogError(L"NETCONN: proxy address of %d bytes refused (at most %d)", static_cast<int>(n),
               static_cast<int>(kMaxProxyAddressBytes));
    return false;
}

// Puts v first: inserted at the front when absent, else swapped with the
// first entry.
void tMoveToFront(std::vector<tsNetConnection>& a, const tsNetConnection& v)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] == v)
        {
            if (i != 0)
                std::swap(a[i], a[0]);
            return;
        }
    a.insert(a.begin(), v);
}

void tQueuePreferredConnectionStore()
{
    // One queued call writes whatever is first when it runs.
    if (g_bStorePending.exchange(true))
        return;
    if (wxTheApp)
    {
        wxTheApp->CallAfter([] { tStorePreferredConnection(); });
        wxWakeUpIdle();
    }
}

// After a success of v: v goes first, and the setting follows on the main
// thread.
void tPreferConnection(const tsNetConnection& v)
{
    bool bMoved = false;
    {
        std::lock_guard<std::mutex> guard(g_NetConnectionsLock);
        for (size_t i = 1; i < g_aNetConnections.size(); ++i)
            if (g_aNetConnections[i] == v)
            {
                std::swap(g_aNetConnections[i], g_aNetConnections[0]);
                bMoved = true;
                break;
            }
    }
    if (!bMoved)
        return;
    if (wxThread::IsMain())
        tStorePreferredConnection();
    else
        tQueuePreferredConnectionStore();
}

// Where a transfer's body goes. The declared length is reserved once per
// attempt, up to kMaxReserve: a peer's claim must not make us allocate
// much, and a larger body still grows as it arrives.
struct tsBodySink
{
    static constexpr curl_off_t kMaxReserve = 256 * 1024 * 1024;
    std::string* pBody = nullptr;
    CURL* pCURL = nullptr;
    bool bSized = false;
};

size_t tWriteBody(char* pData, size_t nSize, size_t nCount, void* pTarget)
{
    const size_t n = nSize * nCount;
    auto* pSink = static_cast<tsBodySink*>(pTarget);
    try
    {
        if (!pSink->bSized)
        {
            pSink->bSized = true;
            curl_off_t nLength = -1;
            if (curl_easy_getinfo(pSink->pCURL, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &nLength) == CURLE_OK &&
                nLength > 0 && nLength <= tsBodySink::kMaxReserve)
                pSink->pBody->reserve(pSink->pBody->size() + static_cast<size_t>(nLength));
        }
        pSink->pBody->append(pData, n);
    }
    catch (const std::exception&)
    {
        // Out of memory: anything but n ends the transfer with an error.
        return 0;
    }
    return n;
}

}

size_t tCURLAppendBody(char* pData, size_t nSize, size_t nCount, void* pString)
{
    const size_t n = nSize * nCount;
    try
    {
        static_cast<std::string*>(pString)->append(pData, n);
    }
    catch (const std::exception&)
    {
        return 0;
    }
    return n;
}

size_t tCURLAppendHeader(char* pData, size_t nSize, size_t nCount, void* pLines)
{
    const size_t n = nSize * nCount;
    try
    {
        static_cast<std::vector<std::string>*>(pLines)->emplace_back(pData, n);
    }
    catch (const std::exception&)
    {
        return 0;
    }
    return n;
}

bool tCURLInit()
{
    vkLog(L"CURLInit");
    if (g_bCURLInitialized)
        return true;
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK)
        return false;
    g_bCURLInitialized = true;
    {
        std::lock_guard<std::mutex> guard(g_NetConnectionsLock);
        if (!g_aNetConnections.empty())
            return true;
    }

    tcOptions* pOptions = tGetOptions();
    pOptions->AddProperty(tTYPE_STRING, L"/Network", L"PreferredConnection", L"", L"");
    pOptions->AddProperty(tTYPE_STRING, L"/Network", L"UseProxy", L"",
                          L"If configured, network access always tries to use this proxy first before trying "
                          L"other options. Format is server:port.");

    std::vector<tsNetConnection> a;
    a.push_back(tsNetConnection{});

    const std::wstring sUseProxy = tNetworkSetting(teNetworkKey::USE_PROXY);
    if (!sUseProxy.empty())
    {
        const tsNetConnection v{1, sUseProxy};
        if (tProxyAddressFits(v))
        {
            tMoveToFront(a, v);
            const std::wstring sFirst = tFormatConnection(a[0]);
            tNetworkSetting(teNetworkKey::PREFERRED_CONNECTION, &sFirst);
        }
    }
    for (const tsNetConnection& v : a)
        vkLog(L"NETCONN:%d,%s", v.nType, v.sAddress.c_str());

    const std::wstring sPreferred = tNetworkSetting(teNetworkKey::PREFERRED_CONNECTION);
    if (!sPreferred.empty())
    {
        std::vector<std::wstring> aFields;
        tStrTokW(sPreferred.c_str(), aFields, L",", L"\"");
        tsNetConnection v;
        if (!aFields.empty())
            v.nType = _wtoi(aFields[0].c_str());
        if (aFields.size() > 1)
            v.sAddress = aFields[1];
        if (tProxyAddressFits(v))
            tMoveToFront(a, v);
    }
    else
    {
        const std::wstring sFirst = tFormatConnection(a[0]);
        tNetworkSetting(teNetworkKey::PREFERRED_CONNECTION, &sFirst);
    }

    std::lock_guard<std::mutex> guard(g_NetConnectionsLock);
    g_aNetConnections = std::move(a);
    return true;
}

void tCURLDone()
{
    if (!g_bCURLInitialized)
        return;
    curl_global_cleanup();
    g_bCURLInitialized = false;
}

std::vector<tsNetConnection> tGetNetConnections()
{
    std::lock_guard<std::mutex> guard(g_NetConnectionsLock);
    return g_aNetConnections;
}

void tSetNetConnections(const std::vector<tsNetConnection>& aConnections)
{
    std::lock_guard<std::mutex> guard(g_NetConnectionsLock);
    g_aNetConnections = aConnections;
}

void tStorePreferredConnection()
{
    g_bStorePending = false;
    tsNetConnection first;
    {
        std::lock_guard<std::mutex> guard(g_NetConnectionsLock);
        if (g_aNetConnections.empty())
            return;
        first = g_aNetConnections[0];
    }
    const std::wstring s = tFormatConnection(first);
    tNetworkSetting(teNetworkKey::PREFERRED_CONNECTION, &s);
}

bool tCURLSetURL(void* pCURL, const std::wstring& sURL, size_t nMaxURLBytes)
{
    if (!pCURL)
        return false;
    const std::string s = tToUTF8(sURL);
    if (nMaxURLBytes > kMaxURLBytesAllowed)
        nMaxURLBytes = kMaxURLBytesAllowed;
    if (s.size() > nMaxURLBytes)
    {
        // Cutting it would fetch another address than the one asked for.
        vkLogError(L"GetURL: URL of %d bytes refused (at most %d)", static_cast<int>(s.size()),
                   static_cast<int>(nMaxURLBytes));
        return false;
    }
    return curl_easy_setopt(static_cast<CURL*>(pCURL), CURLOPT_URL, s.c_str()) == CURLE_OK;
}

int tGetURLPerformHelper(void* p, const std::function<void()>& fBeforeTry)
{
    CURL* pCURL = static_cast<CURL*>(p);
    if (!pCURL)
        return CURLE_BAD_FUNCTION_ARGUMENT;
    // A page, a script or a redirect must not lead to file:// or any other
    // scheme; certificates are always checked.
    curl_easy_setopt(pCURL, CURLOPT_PROTOCOLS_STR, kHTTPProtocols);
    curl_easy_setopt(pCURL, CURLOPT_REDIR_PROTOCOLS_STR, kHTTPProtocols);
    curl_easy_setopt(pCURL, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(pCURL, CURLOPT_SSL_VERIFYHOST, 2L);
    // A child the program starts while a transfer is open must not hold it.
    tCURLOpenSocketsCloseOnExec(pCURL);

    if (wxThread::IsMain() && g_bStorePending)
        tStorePreferredConnection();

    const std::vector<tsNetConnection> aVariants = tGetNetConnections();
    int nResult = CURLE_OK;
    for (size_t i = 0; i < aVariants.size(); ++i)
    {
        const tsNetConnection& v = aVariants[i];
        vkLog(L"TRY:%d,%s", v.nType, v.sAddress.c_str());
        std::string sProxy;
        if (v.nType != 0)
        {
            sProxy = tToUTF8(v.sAddress);
            if (!tProxyAddressFits(v))
            {
                nResult = CURLE_BAD_FUNCTION_ARGUMENT;
                continue;
            }
        }
        // The empty text switches every proxy off, the environment's too.
        curl_easy_setopt(pCURL, CURLOPT_PROXY, sProxy.c_str());
        if (fBeforeTry)
            fBeforeTry();
        vkLogN(L"curlperf:");
        nResult = curl_easy_perform(pCURL);
        vkLog(L"RET:%d", nResult);
        if (nResult == CURLE_OK)
        {
            if (i != 0)
                tPreferConnection(v);
            return CURLE_OK;
        }
    }
    vkLog(L"GetURL:All failed");
    return nResult;
}

namespace
{
// A transfer that moves no byte either way for nSeconds ends: a POST's
// body leaves at once, and libcurl's low-speed bound, which averages over
// seconds, would count its bytes as the reply coming for that long.
struct tsStallWatch
{
    int nSeconds = 0;
    curl_off_t nDown = -1;
    curl_off_t nUp = -1;
    std::chrono::steady_clock::time_point tMoved = std::chrono::steady_clock::now();
};

int tWatchStall(void* p, curl_off_t, curl_off_t nDown, curl_off_t, curl_off_t nUp)
{
    auto* pWatch = static_cast<tsStallWatch*>(p);
    const auto tNow = std::chrono::steady_clock::now();
    if (nDown != pWatch->nDown || nUp != pWatch->nUp)
    {
        pWatch->nDown = nDown;
        pWatch->nUp = nUp;
        pWatch->tMoved = tNow;
        return 0;
    }
    return tNow - pWatch->tMoved >= std::chrono::seconds(pWatch->nSeconds) ? 1 : 0;
}

// One transfer of tGetURL or tPostURL: a GET when pPost is null, else a
// POST of *pPost with the fields given; an HTTP error status fails a GET
// and is handed back with its body for a POST.
std::string tTransfer(const std::wstring& sURL, const std::string* pPost, const std::vector<std::string>* pFields,
                      long* pStatus, std::vector<std::string>* pHeaders, int nConnectTimeoutSeconds,
                      size_t nMaxURLBytes, int nReplyTimeoutSeconds)
{
    std::string sBody;
    if (pStatus)
        *pStatus = 0;
    if (tSoftAssert(g_bCURLInitialized, "../Shared/Internet", 661, "g_bCURLInitialized"))
        return sBody;
    CURL* pCURL = curl_easy_init();
    if (!pCURL)
        return sBody;
    if (!tCURLSetURL(pCURL, sURL, nMaxURLBytes))
    {
        curl_easy_cleanup(pCURL);
        return sBody;
    }
    curl_easy_setopt(pCURL, CURLOPT_NOPROGRESS, 1L);
    // A POST's refusal says why in its body, which the caller shows.
    if (!pPost)
        curl_easy_setopt(pCURL, CURLOPT_FAILONERROR, 1L);
    curl_slist* pFieldList = nullptr;
    if (pPost)
    {
        curl_easy_setopt(pCURL, CURLOPT_POST, 1L);
        curl_easy_setopt(pCURL, CURLOPT_POSTFIELDS, pPost->data());
        curl_easy_setopt(pCURL, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(pPost->size()));
        // No wait for a "100 Continue" that most servers never send: the
        // body goes at once, and a refusal still comes as soon as the server
        // has the header.
        pFieldList = curl_slist_append(pFieldList, "Expect:");
        if (pFields)
            for (const std::string& sField : *pFields)
                if (sField.find_first_of("\r\n") == std::string::npos)
                    pFieldList = curl_slist_append(pFieldList, sField.c_str());
        curl_easy_setopt(pCURL, CURLOPT_HTTPHEADER, pFieldList);
    }
    curl_easy_setopt(pCURL, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(pCURL, CURLOPT_CONNECTTIMEOUT, static_cast<long>(nConnectTimeoutSeconds));
    tsStallWatch watch;
    watch.nSeconds = nReplyTimeoutSeconds;
    if (nReplyTimeoutSeconds > 0 && pPost)
    {
        curl_easy_setopt(pCURL, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(pCURL, CURLOPT_XFERINFOFUNCTION, &tWatchStall);
        curl_easy_setopt(pCURL, CURLOPT_XFERINFODATA, &watch);
    }
    else if (nReplyTimeoutSeconds > 0)
    {
        // Less than a byte a second for that long: nothing comes.
        curl_easy_setopt(pCURL, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(pCURL, CURLOPT_LOW_SPEED_TIME, static_cast<long>(nReplyTimeoutSeconds));
    }
    tsBodySink sink;
    sink.pBody = &sBody;
    sink.pCURL = pCURL;
    curl_easy_setopt(pCURL, CURLOPT_WRITEFUNCTION, &tWriteBody);
    curl_easy_setopt(pCURL, CURLOPT_WRITEDATA, &sink);
    if (pHeaders)
    {
        curl_easy_setopt(pCURL, CURLOPT_HEADERFUNCTION, &tCURLAppendHeader);
        curl_easy_setopt(pCURL, CURLOPT_HEADERDATA, pHeaders);
    }
    curl_easy_setopt(pCURL, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(pCURL, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(pCURL, CURLOPT_MAXREDIRS, 30L);
    curl_easy_setopt(pCURL, CURLOPT_BUFFERSIZE, 512L * 1024);
    // A variant that broke off mid-body must not leave its bytes in front of
    // the next variant's.
    const int nResult = tGetURLPerformHelper(pCURL, [&sink, &watch] {
        sink.pBody->clear();
        sink.bSized = false;
        watch = tsStallWatch{watch.nSeconds};
    });
    if (pStatus && nResult == CURLE_OK)
        curl_easy_getinfo(pCURL, CURLINFO_RESPONSE_CODE, pStatus);
    curl_easy_cleanup(pCURL);
    curl_slist_free_all(pFieldList);
    return sBody;
}
}

std::string tGetURL(const std::wstring& sURL, std::vector<std::string>* pHeaders, int nConnectTimeoutSeconds,
                    size_t nMaxURLBytes, int nReplyTimeoutSeconds)
{
    return tTransfer(sURL, nullptr, nullptr, nullptr, pHeaders, nConnectTimeoutSeconds, nMaxURLBytes,
                     nReplyTimeoutSeconds);
}

std::string tPostURL(const std::wstring& sURL, const std::string& sBody, const std::vector<std::string>& aFields,
                     long& nStatus, std::vector<std::string>* pHeaders, int nConnectTimeoutSeconds,
                     int nReplyTimeoutSeconds)
{
    return tTransfer(sURL, &sBody, &aFields, &nStatus, pHeaders, nConnectTimeoutSeconds, kMaxURLBytes,
                     nReplyTimeoutSeconds);
}

std::string tGetURL(const wchar_t* sURL, std::vector<std::string>* pHeaders, int nConnectTimeoutSeconds)
{
    return tGetURL(std::wstring(sURL ? sURL : L""), pHeaders, nConnectTimeoutSeconds);
}

std::wstring tCURLGetErrorFriendlyString(int nCode)
{
    const char* s = curl_easy_strerror(static_cast<CURLcode>(nCode));
    std::wstring sText;
    if (s && *s)
        vkMBToWC_C(22, s, static_cast<unsigned>(std::strlen(s)), sText);
    return L"?" + sText;
}

std::wstring tURIGetRoot(const std::wstring& sURL)
{
    // Compiled once: fetch jobs ask for every page they save.
    static const tcRegEx* const pRoot = tAllocRegEx(L"^(?:(http|https):\\/\\/)([^\\/]*)\\/", false);
    const std::vector<tcMatch> aMatches = tRegSearchMatches(sURL, *pRoot);
    if (aMatches.empty() || !aMatches[0].Matched())
        return std::wstring();
    return aMatches[0].GetStrW();
}

std::wstring tURIGetFullFolder(const std::wstring& sURL)
{
    if (sURL.empty() || sURL.back() == L'/')
        return sURL;
    const size_t n = sURL.rfind(L'/');
    if (n == std::wstring::npos)
        return sURL;
    return sURL.substr(0, n + 1);
}

std::wstring tURLConcat(const std::wstring& a, const std::wstring& b)
{
    if (!a.empty() && a.back() == L'/' && !b.empty() && b.front() == L'/')
        return a + b.substr(1);
    return a + b;
}

void tURLCanonicalize(std::wstring& sURL)
{
    std::wstring s;
    s.reserve(sURL.size());
    for (wchar_t c : sURL)
    {
        if (c == L' ')
            s += L"%20";
        else
            s += c;
    }
    const std::wstring sRoot = tURIGetRoot(s);
    std::wstring sRest = s.substr(sRoot.size());
    if (sRest.empty())
    {
        sURL = s;
        return;
    }
    const bool bTrailingSlash = sRest.back() == L'/';
    if (bTrailingSlash)
        sRest.pop_back();
    std::vector<std::wstring> aSegments;
    size_t nStart = 0;
    for (;;)
    {
        const size_t n = sRest.find(L'/', nStart);
        aSegments.push_back(sRest.substr(nStart, n == std::wstring::npos ? std::wstring::npos : n - nStart));
        if (n == std::wstring::npos)
            break;
        nStart = n + 1;
    }
    std::vector<std::wstring> aKept;
    for (const std::wstring& sSegment : aSegments)
    {
        if (sSegment == L".")
            continue;
        if (sSegment == L"..")
        {
            if (!aKept.empty())
                aKept.pop_back();
            continue;
        }
        aKept.push_back(sSegment);
    }
    std::wstring sOut = sRoot;
    for (size_t i = 0; i < aKept.size(); ++i)
    {
        if (i)
            sOut += L'/';
        sOut += aKept[i];
    }
    // A path that dissolved completely keeps the root's own slash only.
    if (bTrailingSlash && !aKept.empty())
        sOut += L'/';
    else if (bTrailingSlash && sRoot.empty())
        sOut += L'/';
    sURL = sOut;
}

std::wstring tURIGetFragment(const std::wstring& sURL)
{
    const wxURI uri(sURL);
    return uri.HasFragment() ? uri.GetFragment().ToStdWstring() : std::wstring();
}
