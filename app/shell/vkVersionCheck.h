// The version check: at most once every configured number of days a query
// to the maker's version-check endpoint runs in the background at start-up;
// its answer is read at shut-down and stored, and the next start shows a
// notice when the stored latest version is newer than the running one.
#pragma once

#include "foundation/vkWorkQueue.h"

#include <cstdint>
#include <string>

// tcWorkCheckVersion sends the query on the worker thread.
class tcWorkCheckVersion : public tcWork
{
public:
    tcWorkCheckVersion(const std::wstring& sAppId, const std::wstring& sVersion, const std::wstring& sEndpoint);
    bool DoWork() override;

    std::wstring m_sAppId;
    std::wstring m_sVersion;
    std::wstring m_sEndpoint;
    // UTF-8; empty until the job ran or when nothing came back.
    std::string m_sReply;
};

// Start-up: outside a development run declares the preferences, starts a
// due check and, with a user, shows the notice of a stored newer version.
bool tCheckIfNewVersionHelper(const std::wstring& sAppId, const std::wstring& sVersion,
                              const std::wstring& sEndpoint);
// Reports a stored newer version through the out-parameters (untouched
// otherwise) and starts a check when one is due. False when checks are off
// or HTTP access could not be set up. An empty endpoint queries nothing.
bool tCheckIfNewVersionStart(const std::wstring& sAppId, const std::wstring& sVersion,
                             const std::wstring& sEndpoint, std::wstring& sLatestVersion,
                             std::wstring& sDownloadURL);
// Shut-down: stores the answer of a finished check and disposes of the
// queue in every case.
void tCheckIfNewVersionDone();
// Whether a check is queued or running.
bool tCheckIfNewVersionPending();
// Waits up to nTimeoutMs for a queued check to finish (tests, exit).
bool tCheckIfNewVersionWait(int nTimeoutMs);

// -1, 0 or 1 over the first four dot-separated numbers (missing ones 0).
int tCompareVersionStrings(const std::wstring& a, const std::wstring& b);
// A check is due when LastChecked lies ahead of now, the interval is 0, or
// more than the interval has passed; all unsigned 32-bit seconds.
bool tIsVersionCheckDue(uint32_t nLastChecked, uint32_t nCheckEveryNDays, uint32_t nNow);
// Seconds since 1970 as the check counts them: a time at or past 2^31 - 1
// (or none) is 4294967295.
uint32_t tVersionCheckNow(int64_t nSecondsSince1970);
// Stores what a reply says; true when it counted as a successful check.
// nNow is stored as LastChecked. Main thread.
bool tApplyCheckVersionReply(const std::string& sReply, uint32_t nNow);

// The query address of a check.
std::wstring tBuildCheckVersionQuery(const std::wstring& sEndpoint, const std::wstring& sAppId,
                                     const std::wstring& sVersion);
// The address of the maker's version-check page for the browser (Help menu),
// every query value escaped.
std::wstring tBuildUpdateCheckPageURL(const std::wstring& sPage, const std::wstring& sProductTag,
                                      const std::wstring& sVersion);
// The product tag: the application property "BrowserCheckForUpdatesName"
// (default "UNKNOWN"), "_", the major version and "[Linux]".
std::wstring tGetUpdateCheckProductTag(int nMajorVersion);

// The notice page (UTF-8). The download link is made only for an http or
// https address; any other is shown as text.
std::string tBuildNewVersionNoticeHTML(const std::wstring& sAppId, const std::wstring& sVersion,
                                       const std::wstring& sLatestVersion, const std::wstring& sDownloadURL);
void tShowNewVersionNotice(const std::wstring& sAppId, const std::wstring& sVersion,
                           const std::wstring& sLatestVersion, const std::wstring& sDownloadURL);
