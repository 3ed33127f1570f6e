#include "services/vkWorkSendFile.h"

#include "foundation/vkFormat.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "services/vkHTTPAccess.h"

#include <curl/curl.h>

#include <cctype>
#include <chrono>

namespace
{
std::wstring tErrorText(int nResult, int nRetriesAttempted)
{
    const std::wstring sFriendly = tCURLGetErrorFriendlyString(nResult);
    if (nRetriesAttempted == 0)
        return tStrFormat(L"LibCURL error code %d (%s)", nResult, sFriendly.c_str());
    return tStrFormat(L"LibCURL error code %d (%s) (Retries attempted: %d)", nResult, sFriendly.c_str(),
                      nRetriesAttempted);
}
}

tcWorkSendFile::tcWorkSendFile(const std::wstring& sFilePath, const std::string& sURL,
                               const std::map<std::string, std::string>* pFormFields, int32_t nRetries)
    : m_nRetriesLeft(nRetries),
      m_nRetriesAttempted(0),
      m_nElapsed(0),
      m_sFilePath(sFilePath),
      m_sURL(sURL)
{
    if (pFormFields)
        m_mapFormFields = *pFormFields;
}

tcWorkSendFile::~tcWorkSendFile() = default;

void tcWorkSendFile::OnSendDone(int, const std::wstring&, const std::string&) {}

bool tURLSameOrigin(const std::string& sA, const std::string& sB)
{
    const auto fOrigin = [](const std::string& sURL, std::string& sOut) {
        CURLU* pURL = curl_url();
        if (!pURL)
            return false;
        bool bOK = curl_url_set(pURL, CURLUPART_URL, sURL.c_str(), 0) == CURLUE_OK;
        for (CURLUPart ePart : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT})
        {
            char* s = nullptr;
            if (bOK && curl_url_get(pURL, ePart, &s, CURLU_DEFAULT_PORT) == CURLUE_OK && s)
                sOut += std::string(s) + "\n";
            else
                bOK = false;
            curl_free(s);
        }
        curl_url_cleanup(pURL);
        for (char& c : sOut)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return bOK;
    };
    std::string a, b;
    return fOrigin(sA, a) && fOrigin(sB, b) && a == b;
}

int tcWorkSendFile::Perform(void* pHandle, const std::function<void()>& fClear)
{
    CURL* pCURL = static_cast<CURL*>(pHandle);
    if (m_bSameHostRedirectsOnly)
    {
        // Back to the first address and to the post on every attempt: a
        // followed 303 turned the transfer into a fetch.
        tCURLSetURL(pCURL, tFromUTF8(m_sURL));
        curl_easy_setopt(pCURL, CURLOPT_MIMEPOST, static_cast<curl_mime*>(m_pForm));
    }
    int nResult = tGetURLPerformHelper(pCURL, fClear);
    if (!m_bSameHostRedirectsOnly)
        return nResult;
    std::string sCurrent = m_sURL;
    for (int nHops = 0; nResult == CURLE_OK; ++nHops)
    {
        long nStatus = 0;
        char* sTarget = nullptr;
        curl_easy_getinfo(pCURL, CURLINFO_RESPONSE_CODE, &nStatus);
        curl_easy_getinfo(pCURL, CURLINFO_REDIRECT_URL, &sTarget);
        if (nStatus < 300 || nStatus > 399 || !sTarget || !*sTarget)
            break;
        const std::string sNext = sTarget;
        if (nHops >= 30)
        {
            m_sError = L"Too many redirects";
            return CURLE_TOO_MANY_REDIRECTS;
        }
        if (!tURLSameOrigin(sCurrent, sNext))
        {
            vkLog(L">>> SendFile: redirect to another host not followed: %S", sNext.c_str());
            m_sError = L"Redirect to another host not followed (" + tFromUTF8(sNext) + L")";
            return CURLE_TOO_MANY_REDIRECTS;
        }
        if (nStatus != 307 && nStatus != 308)
            curl_easy_setopt(pCURL, CURLOPT_HTTPGET, 1L);
        if (!tCURLSetURL(pCURL, tFromUTF8(sNext)))
            return CURLE_URL_MALFORMAT;
        sCurrent = sNext;
        nResult = tGetURLPerformHelper(pCURL, fClear);
    }
    return nResult;
}

bool tcWorkSendFile::DoWork()
{
    const auto tStart = std::chrono::steady_clock::now();
    vkLog(L">>> SendFile: 0: %S", m_sURL.c_str());
    if (m_sFilePath.empty() || !tFileExists(m_sFilePath))
        return true;
    const int64_t nSize = tGetFileSizeW(m_sFilePath);
    vkLog(L">>> SendFile: 1 %s (filesize:%s)", m_sFilePath.c_str(),
          tCommafyInt(nSize > 0 ? static_cast<unsigned long long>(nSize) : 0ULL).wc_str());

    int nResult = CURLE_FAILED_INIT;
    CURL* pCURL = curl_easy_init();
    curl_mime* pForm = nullptr;
    tcLog::Log(">>> SendFile: 2\n");
    if (pCURL)
    {
        curl_easy_setopt(pCURL, CURLOPT_NOPROGRESS, 1L);
        curl_easy_setopt(pCURL, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(pCURL, CURLOPT_NOSIGNAL, 1L);
        tcLog::Log(">>> SendFile: 3\n");
        // A cut address would post the file somewhere else.
        if (!tCURLSetURL(pCURL, tFromUTF8(m_sURL)))
        {
            nResult = CURLE_URL_MALFORMAT;
            m_sError = tStrFormat(L"URL too long or empty (%d bytes, at most %d)", static_cast<int>(m_sURL.size()),
                                  static_cast<int>(kMaxURLBytes));
        }
        else
        {
            tcLog::Log(">>> SendFile: 4\n");
            pForm = curl_mime_init(pCURL);
            m_aKeptStrings.push_back(tToUTF8(m_sFilePath));
            curl_mimepart* pPart = curl_mime_addpart(pForm);
            curl_mime_name(pPart, "file1");
            curl_mime_filedata(pPart, m_aKeptStrings.back().c_str());
            pPart = curl_mime_addpart(pForm);
            curl_mime_name(pPart, "submit");
            curl_mime_data(pPart, "send", CURL_ZERO_TERMINATED);
            for (const auto& field : m_mapFormFields)
            {
                pPart = curl_mime_addpart(pForm);
                curl_mime_name(pPart, field.first.c_str());
                curl_mime_data(pPart, field.second.data(), field.second.size());
            }
            curl_easy_setopt(pCURL, CURLOPT_MIMEPOST, pForm);
            m_pForm = pForm;
            curl_easy_setopt(pCURL, CURLOPT_WRITEFUNCTION, &tCURLAppendBody);
            curl_easy_setopt(pCURL, CURLOPT_WRITEDATA, &m_sResponse);
            curl_easy_setopt(pCURL, CURLOPT_HEADERFUNCTION, &tCURLAppendHeader);
            curl_easy_setopt(pCURL, CURLOPT_HEADERDATA, &m_aHeaderLines);
            curl_easy_setopt(pCURL, CURLOPT_FOLLOWLOCATION, m_bSameHostRedirectsOnly ? 0L : 1L);
            curl_easy_setopt(pCURL, CURLOPT_MAXREDIRS, 30L);
            if (m_nConnectTimeoutSeconds > 0)
                curl_easy_setopt(pCURL, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_nConnectTimeoutSeconds));
            if (m_nStallSeconds > 0)
            {
                curl_easy_setopt(pCURL, CURLOPT_LOW_SPEED_LIMIT, 1L);
                curl_easy_setopt(pCURL, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_nStallSeconds));
            }
            vkLog(L">>> SendFile: Perform");
            // Each attempt, and each variant within it, starts with nothing
            // received.
            const auto fClear = [this] {
                m_aHeaderLines.clear();
                m_sResponse.clear();
            };
            nResult = Perform(pCURL, fClear);
            vkLog(L">>> SendFile:RET:%d%s", nResult, nResult == CURLE_OK ? L"" : L" (FAILED)");
            const int nTotalRetries = m_nRetriesLeft;
            while (nResult != CURLE_OK)
            {
                // A refused redirect is not retried: it would be refused again.
                if (!m_sError.empty())
                    break;
                if (m_nRetriesLeft <= 0)
                {
                    m_sError = tErrorText(nResult, m_nRetriesAttempted);
                    break;
                }
                --m_nRetriesLeft;
                ++m_nRetriesAttempted;
                vkLog(L">>> SendFile:RETRY ATTEMPT %d of %d", m_nRetriesAttempted, nTotalRetries);
                nResult = Perform(pCURL, fClear);
                vkLog(L">>> SendFile:RET:%d%s", nResult, nResult == CURLE_OK ? L"" : L" (FAILED)");
            }
        }
    }
    else
        m_sError = tErrorText(nResult, 0);

    m_nElapsed = static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count());
    const size_t n = m_aHeaderLines.size();
    for (size_t i = 0; i < n; ++i)
        vkLog(L">>> HEADER[%d/%d]: %S", static_cast<int>(i), static_cast<int>(n), m_aHeaderLines[i].c_str());
    m_pForm = nullptr;
    if (pForm)
        curl_mime_free(pForm);
    if (pCURL)
        curl_easy_cleanup(pCURL);
    vkLog(L">>> SendFile RESULT: %s", tFromUTF8(m_sResponse).c_str());
    OnSendDone(nResult, m_sFilePath, m_sResponse);
    return true;
}
