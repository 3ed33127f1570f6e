// Background upload of one file to a URL as a multipart form post, with
// retries; derived jobs act on the outcome in OnSendDone.
#pragma once

#include "foundation/vkWorkQueue.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// tcWorkSendFile posts the file as the form part "file1", then the field
// "submit" = "send", then the extra fields in ascending order of name.
class tcWorkSendFile : public tcWork
{
public:
    // With 0 retries a failing upload is tried once. pFormFields, when
    // given, is copied.
    tcWorkSendFile(const std::wstring& sFilePath, const std::string& sURL,
                   const std::map<std::string, std::string>* pFormFields, int32_t nRetries);
    ~tcWorkSendFile() override;

    // Always true, so the job always reaches the queue's results; the
    // outcome is in the fields and the call of OnSendDone.
    bool DoWork() override;
    // Called once at the end of DoWork when the file existed, on the thread
    // that runs DoWork; nResult is libcurl's code, 0 on success.
    virtual void OnSendDone(int nResult, const std::wstring& sFilePath, const std::string& sResponse);

    int32_t m_nRetriesLeft;
    int32_t m_nRetriesAttempted;
    // Milliseconds DoWork took.
    int32_t m_nElapsed;
    // Empty unless the upload finally failed.
    std::wstring m_sError;
    std::wstring m_sFilePath;
    // Body of the reply to the last attempt.
    std::string m_sResponse;
    // Response header lines of the last attempt, each with its line end.
    std::vector<std::string> m_aHeaderLines;
    // UTF-8 copies of texts handed to the form builder.
    std::vector<std::string> m_aKeptStrings;
    std::string m_sURL;
    std::map<std::string, std::string> m_mapFormFields;
    // Seconds allowed for connecting, and for a transfer that moves no
    // byte; 0 leaves libcurl's own limit (none for a stall).
    int32_t m_nConnectTimeoutSeconds = 0;
    int32_t m_nStallSeconds = 0;
    // Redirects to another scheme, host or port are not followed (the form
    // may carry a secret); 307 and 308 post the form again, the others
    // fetch the new address.
    bool m_bSameHostRedirectsOnly = false;

private:
    // One attempt, with the redirects it may follow.
    int Perform(void* pCURL, const std::function<void()>& fClear);
    // The form of the transfer (curl_mime*), posted again on each attempt.
    void* m_pForm = nullptr;
};

// Whether two URLs have the same scheme, host and port (default ports
// filled in); false when either cannot be parsed.
bool tURLSameOrigin(const std::string& sA, const std::string& sB);
