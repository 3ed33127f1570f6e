// Background fetch of one URL: follows HTML meta refreshes, can save the
// body to a file or into a folder tree named after the address, and keeps
// the response details for whoever created the job.
#pragma once

#include "foundation/vkWorkQueue.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// tcWorkGetURL is one fetch. Its fields are its own, so a creator may run it
// on a queue's worker and read them once the queue hands it back, or call
// DoWork directly and read them at once.
class tcWorkGetURL : public tcWork
{
public:
    // sTarget is the file to write, or with bTargetIsFolder the folder to
    // write into; empty saves nothing. nDelayMs pauses at the end of DoWork.
    tcWorkGetURL(const std::wstring& sURL, const std::wstring& sTarget, int32_t nDelayMs, bool bTargetIsFolder,
                 int32_t nConnectTimeoutSeconds);
    ~tcWorkGetURL() override;

    // False only for an empty URL; success shows in the body and the saved
    // path.
    bool DoWork() override;

    // Address to fetch; a followed meta refresh replaces it.
    std::wstring m_sURL;
    std::wstring m_sTarget;
    int32_t m_nDelay;
    bool m_bTargetIsFolder;
    int32_t m_nConnectTimeout;
    // Seconds without a byte of the reply after which the fetch fails; 0:
    // no bound.
    int32_t m_nReplyTimeout = 0;
    // Off for calls whose address or reply carries secrets (log-on
    // parameters, session IDs): the log then shows sizes only.
    bool m_bLogContent = true;
    // Longest URL sent; 0 for the program's usual limit.
    size_t m_nMaxURLBytes = 0;
    // With m_bPost the fetch is a POST of m_sPostBody, with the request
    // header fields ("Name: value") of m_aRequestFields; its reply's body is
    // kept whatever its status, and no meta refresh is followed. The body
    // is never logged.
    bool m_bPost = false;
    std::string m_sPostBody;
    std::vector<std::string> m_aRequestFields;
    // The HTTP status of a POST's reply; 0 when none came.
    long m_nStatus = 0;
    // The file actually written; empty when nothing was saved.
    std::wstring m_sSavedPath;
    std::string m_sBody;
    // Every response header line with its line end, redirects included.
    std::vector<std::string> m_aHeaderLines;
    // Media type of the last content-type line, lower case, no parameters.
    std::wstring m_sContentType;
    // -1 when no content-length line came.
    int64_t m_nContentLength;
    // The last location line (redirect target), trimmed and lower case.
    std::wstring m_sLocation;
    // Local time in milliseconds around the last fetch.
    int64_t m_nStartTime;
    int64_t m_nEndTime;

private:
    void ReadHeaderLines();
    // The meta refresh address to follow, or empty.
    std::wstring FindMetaRefresh(const std::wstring& sText) const;
    void Save();
    // The file path that folder mode derives from the address; empty when
    // the address would lead outside the target folder.
    std::wstring FolderModePath() const;
};

// The character set named by the first parameter of a content-type line of
// the job's headers, lower case; empty when none.
std::wstring GetHTTPHeaderCharSet(const tcWorkGetURL& job);

// tcClientConnection sends commands to another program's HTTP interface:
// base address + command + "/" + the escaped argument.
class tcClientConnection
{
public:
    void InitClient(const std::wstring& sName, const std::wstring& sBaseAddress, int nValue);
    // Fetches on the calling thread (1-second connect time-out); the body as
    // text.
    std::wstring SendCommand(const std::wstring& sCommand, const std::wstring& sArgument);

    std::wstring m_sName;
    std::wstring m_sBaseAddress;
    int m_nValue = 0;
};
