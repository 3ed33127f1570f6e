/*
 * Runs a background query for the latest version and turns its answer into a notice at a later
 * start. tCheckIfNewVersionStart looks at the stored answer first, then queues one
 * tcWorkCheckVersion if the interval has passed. The worker leaves its result in m_sReply and does
 * not touch the preferences. tCheckIfNewVersionDone, called later in the same run, has
 * tApplyCheckVersionReply store that reply under kPath and then frees queue and job. Without that
 * call the reply is lost, as the next start sees just the stored preferences.
 */
#include "shell/vkVersionCheck.h"

#include "foundation/vkCase.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkURL.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkValueHelpers.h"
#include "settings/vkAppProperties.h"
#include "settings/vkOptions.h"
#include "preview/vkHTMLPage.h"
#include "services/vkHTTPAccess.h"
#include "services/vkLogsFolder.h"
#include "preview/vkHTMLPopup.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
// The declaration, the reads at start-up and the writes of a reply must all use this same group.
const wchar_t* const kPath = L"/CheckIfNewVersion";

// The queue of the pending check and its one job; both null without one.
tcWorkQueue* g_pCheckQueue = nullptr;
// Kept beside the queue because tDisposeQueue needs the pointer to tell whether the job was handed
// over or is still to be deleted here.
tcWorkCheckVersion* g_pCheckJob = nullptr;

// The first four dot-separated parts, "0" for each missing one.
std::vector<std::wstring> tVersionParts(const std::wstring& sVersion)
{
    std::vector<std::wstring> a;
    size_t nStart = 0;
    // "3.1" gives "3" and "1"; after the last part nStart is size + 1, which ends the loop. An
    // empty string skips the loop, and text after a fourth dot is dropped.
    while (a.size() < 4 && nStart <= sVersion.size() && !sVersion.empty())
    {
        size_t nEnd = sVersion.find(L'.', nStart);
        if (nEnd == std::wstring::npos)
            nEnd = sVersion.size();
        a.push_back(sVersion.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    // "3.1" ends as 3, 1, 0, 0, so callers can index 0 to 3 without checking the size.
    while (a.size() < 4)
        a.push_back(L"0");
    return a;
}

std::wstring tEscape(const std::wstring& s) { return tURLEscape(wxString(s)).ToStdWstring(); }

// A key without a translation gives an empty string, since a std::wstring must not be built from a
// null pointer.
std::wstring tLoc(const char* sKey)
{
    const wchar_t* s = g_LocEngine.FindTranslation(sKey);
    return s ? std::wstring(s) : std::wstring();
}

bool tIsWebAddress(const std::wstring& s)
{
    const std::wstring sLower = tStrToLower(s);
    return sLower.compare(0, 7, L"http://") == 0 || sLower.compare(0, 8, L"https://") == 0;
}

// Called before the preferences are read and again before a reply is stored, so neither path
// relies on the other having run. The defaults agree with the fallbacks given to the getters, such
// as 30 days.
void tDeclarePreferences(tcOptions* p)
{
    p->AddProperty(tTYPE_BOOL, kPath, L"Enabled", L"1",
                   L"Enable automatic checks to see if there is a new version of the software available");
    p->AddProperty(tTYPE_INTEGER, kPath, L"CheckEveryNDays", L"30",
                   L"Number of days between automatic checks to see if there is a new version of the software "
                   L"available");
    p->AddProperty(tTYPE_INTEGER, kPath, L"LastChecked", L"0", L"");
    p->AddProperty(tTYPE_STRING, kPath, L"LatestVersion", L"", L"");
    p->AddProperty(tTYPE_STRING, kPath, L"NewVersionURL", L"", L"");
}

// Group 1 of the first match, or empty.
std::wstring tGroup1(const std::wstring& sText, const std::wstring& sPattern)
{
    const std::vector<tcMatch> a = tRegSearch(sText, sPattern, true);
    if (a.empty() || !a[0].Matched() || a[0].GetNumSubmatches() < 1)
        return std::wstring();
    // Submatches count from 0, so index 0 is the bracketed group and not the whole match.
    return a[0].GetSubmatch(0).GetStrW();
}

// Ends with both globals null, so a later start can queue a new check. A reply has to be read
// before this, because the job may be deleted here.
void tDisposeQueue()
{
    if (!g_pCheckQueue)
        return;
    std::vector<tcWork*> aHandedOver;
    g_pCheckQueue->Destroy(&aHandedOver);
    // The popped pointers are dropped without a delete: the one job put into this queue is
    // g_pCheckJob, which is dealt with below.
    while (g_pCheckQueue->PopResult())
    {
    }
    delete g_pCheckQueue;
    g_pCheckQueue = nullptr;
    // A check still running is its worker's to delete.
    if (std::find(aHandedOver.begin(), aHandedOver.end(), g_pCheckJob) == aHandedOver.end())
        delete g_pCheckJob;
    g_pCheckJob = nullptr;
}
}

// The job holds its own copies of the strings, so the worker does not depend on the caller's
// staying alive.
tcWorkCheckVersion::tcWorkCheckVersion(const std::wstring& sAppId, const std::wstring& sVersion,
                                       const std::wstring& sEndpoint)
    : m_sAppId(sAppId), m_sVersion(sVersion), m_sEndpoint(sEndpoint)
{
}

// True means that the request was made, not that an answer came: an empty reply is turned down
// later by tApplyCheckVersionReply. A missing id, version or endpoint ends the job before any
// request.
bool tcWorkCheckVersion::DoWork()
{
    vkLog(L">>> CheckVersion");
    if (m_sAppId.empty() || m_sVersion.empty() || m_sEndpoint.empty())
        return false;
    vkLog(L">>> CheckVersion: 1 %s %s %s", m_sAppId.c_str(), m_sVersion.c_str(), m_sEndpoint.c_str());
    const std::wstring sAddress = tBuildCheckVersionQuery(m_sEndpoint, m_sAppId, m_sVersion);
    vkLog(L">>> CheckVersion: %s", sAddress.c_str());
    m_sReply = tGetURL(sAddress, nullptr, 30);
    vkLog(L">>> CheckVersion: RESULT: %s", tFromUTF8(m_sReply).c_str());
    return true;
}

int tCompareVersionStrings(const std::wstring& a, const std::wstring& b)
{
    const std::vector<std::wstring> pa = tVersionParts(a), pb = tVersionParts(b);
    for (size_t i = 0; i < 4; ++i)
    {
        const int na = _wtoi(pa[i].c_str()), nb = _wtoi(pb[i].c_str());
        if (na < nb)
            return -1;
        if (na > nb)
            return 1;
    }
    return 0;
}

bool tIsVersionCheckDue(uint32_t nLastChecked, uint32_t nCheckEveryNDays, uint32_t nNow)
{
    const uint32_t nInterval = nCheckEveryNDays * 86400u;
    // LastChecked ahead of now is tested first, as the unsigned subtraction would wrap for it.
    // With 30 days the interval is 2592000 seconds: a difference of exactly that is not yet due,
    // 2592001 is.
    return nLastChecked > nNow || nInterval == 0 || nNow - nLastChecked > nInterval;
}

uint32_t tVersionCheckNow(int64_t nSeconds)
{
    // 2147483646 passes unchanged, while 2147483647 and -1 both become 4294967295, the largest
    // uint32_t, which no LastChecked can lie ahead of.
    if (nSeconds < 0 || nSeconds >= 2147483647LL)
        return 4294967295u;
    return static_cast<uint32_t>(nSeconds);
}

std::wstring tBuildCheckVersionQuery(const std::wstring& sEndpoint, const std::wstring& sAppId,
                                     const std::wstring& sVersion)
{
    // For app "X" and version "3.1" the query is "?mode=app&app=X&v1=3&v2=1&v3=0&v4=0".
    const std::vector<std::wstring> a = tVersionParts(sVersion);
    return sEndpoint + L"?mode=app" + L"&app=" + tEscape(sAppId) + L"&v1=" + a[0] + L"&v2=" + a[1] + L"&v3=" + a[2] +
           L"&v4=" + a[3];
}

std::wstring tBuildUpdateCheckPageURL(const std::wstring& sPage, const std::wstring& sProductTag,
                                      const std::wstring& sVersion)
{
    // Every value is escaped: a property holding "&" or "#" must not add a
    // key or cut the query.
    const std::vector<std::wstring> a = tVersionParts(sVersion);
    return sPage + L"?app=" + tEscape(sProductTag) + L"&v1=" + tEscape(a[0]) + L"&v2=" + tEscape(a[1]) + L"&v3=" +
           tEscape(a[2]) + L"&v4=" + tEscape(a[3]);
}

std::wstring tGetUpdateCheckProductTag(int nMajorVersion)
{
    // Without the property, major version 4 gives "UNKNOWN_4[Linux]". The tag is returned
    // unescaped; tBuildUpdateCheckPageURL escapes the one it is given.
    const std::wstring sName = tGetAppProperties()->GetString(L"", L"BrowserCheckForUpdatesName", L"UNKNOWN").ToStdWstring();
    return sName + L"_" + std::to_wstring(nMajorVersion) + L"[Linux]";
}

bool tCheckIfNewVersionStart(const std::wstring& sAppId, const std::wstring& sVersion,
                             const std::wstring& sEndpoint, std::wstring& sLatestVersion,
                             std::wstring& sDownloadURL)
{
    tcOptions* pOptions = tGetOptions();
    tDeclarePreferences(pOptions);
    if (!pOptions->GetBool(kPath, L"Enabled", true))
        return false;

    vkLog(L">>> CHECK VERSION");
    // Handled before the due test, so a stored newer version is reported at every enabled start,
    // whether or not a query follows.
    const std::wstring sStored = pOptions->GetStringS(kPath, L"LatestVersion", L"");
    if (!sStored.empty())
    {
        vkLog(L">>> CHECK VERSION[%s]", sStored.c_str());
        if (tCompareVersionStrings(sVersion, sStored) < 0)
        {
            sLatestVersion = sStored;
            sDownloadURL = pOptions->GetStringS(kPath, L"NewVersionURL", L"");
        }
        else
        {
            // The running version has caught up, so the stored answer is cleared and the notice
            // stops.
            pOptions->SetStringW(kPath, L"LatestVersion", L"");
            pOptions->SetStringW(kPath, L"NewVersionURL", L"");
        }
    }

    const uint32_t nLast = pOptions->GetInt(kPath, L"LastChecked", 0);
    const uint32_t nDays = pOptions->GetInt(kPath, L"CheckEveryNDays", 30);
    const uint32_t nNow = tVersionCheckNow(static_cast<int64_t>(wxDateTime::Now().GetTicks()));
    if (!tIsVersionCheckDue(nLast, nDays, nNow))
        return true;

    vkLog(L">>> CHECK VERSION: CheckNow");
    // A build without the maker's host asks nobody.
    if (sEndpoint.empty())
    {
        vkLog(L">>> CHECK VERSION: no address");
        return true;
    }
    if (!tCURLInit())
    {
        vkLog(L">>> tCURLInit failed");
        return false;
    }
    vkLog(L">>> CHECK VERSION: %s %s %s", sAppId.c_str(), sVersion.c_str(), sEndpoint.c_str());
    // An existing queue means a check is already pending; a second call leaves it alone and still
    // returns true.
    if (!g_pCheckQueue)
    {
        g_pCheckQueue = new tcWorkQueue;
        g_pCheckJob = new tcWorkCheckVersion(sAppId, sVersion, sEndpoint);
        g_pCheckQueue->EnqueueWork(g_pCheckJob);
        vkLog(L">>> CHECK VERSION QUEUE START");
        g_pCheckQueue->Start(1, 50);
    }
    return true;
}

bool tCheckIfNewVersionHelper(const std::wstring& sAppId, const std::wstring& sVersion,
                              const std::wstring& sEndpoint)
{
    vkLog(L"tCheckIfNewVersionHelper");
    if (tIsRunningOutsideAppBundle())
        return false;
    std::wstring sLatest, sURL;
    const bool bResult = tCheckIfNewVersionStart(sAppId, sVersion, sEndpoint, sLatest, sURL);
    // An unattended run still starts a due check; it just skips the popup.
    if (tApp()->GetNoUserInteraction())
        return bResult;
    // The test is on sLatest and not on bResult, because the version may have been filled in
    // before HTTP set-up failed.
    if (!sLatest.empty())
        tShowNewVersionNotice(sAppId, sVersion, sLatest, sURL);
    return bResult;
}

bool tApplyCheckVersionReply(const std::string& sReply, uint32_t nNow)
{
    const std::wstring s = tFromUTF8(sReply);
    vkLog(L">>> CheckVersion: PROCESS_RESULT: %s", s.c_str());
    // Requiring the closing tag turns down a reply that was cut off, and an empty one. Nothing is
    // stored then, LastChecked included, so the check stays due.
    if (s.find(L"</result>") == std::wstring::npos || s.find(L"<succeeded>true</succeeded>") == std::wstring::npos)
        return false;
    tcOptions* pOptions = tGetOptions();
    tDeclarePreferences(pOptions);
    if (s.find(L"<newversion>true</newversion>") == std::wstring::npos)
    {
        vkLog(L">>> CheckVersion: Application is up to date");
        pOptions->SetStringW(kPath, L"LatestVersion", L"");
        pOptions->SetStringW(kPath, L"NewVersionURL", L"");
    }
    else
    {
        // A reply that announces a new version without naming it leaves the stored version as it
        // was, yet still counts as a successful check.
        const std::wstring sLatest = tGroup1(s, L"<latestversion>(.+)</latestversion>");
        if (!sLatest.empty())
        {
            vkLog(L">>> CheckVersion: Latest version is: %s", sLatest.c_str());
            pOptions->SetStringW(kPath, L"LatestVersion", sLatest);
            const std::wstring sURL = tGroup1(s, L"<url>(.+)</url>");
            if (!sURL.empty())
                pOptions->SetStringW(kPath, L"NewVersionURL", sURL);
        }
    }
    // Reached from both branches: any accepted reply restarts the interval.
    pOptions->SetInt(kPath, L"LastChecked", nNow);
    return true;
}

void tCheckIfNewVersionDone()
{
    if (!g_pCheckQueue)
        return;
    // An unfinished check is not waited for. Its answer is given up, and as LastChecked stays
    // unchanged, the next enabled start finds the check due again.
    if (g_pCheckQueue->IsFinished())
        if (tcWork* p = g_pCheckQueue->PopResult())
            if (auto* pJob = dynamic_cast<tcWorkCheckVersion*>(p))
                tApplyCheckVersionReply(pJob->m_sReply,
                                        tVersionCheckNow(static_cast<int64_t>(wxDateTime::Now().GetTicks())));
    // Must come after the reply is applied, because pJob points to the job that may be deleted
    // here.
    tDisposeQueue();
}

bool tCheckIfNewVersionPending() { return g_pCheckQueue != nullptr; }

bool tCheckIfNewVersionWait(int nTimeoutMs)
{
    // A steady clock keeps the deadline right when the system time is changed during the wait.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    // Having no queue counts as finished. The jobs are tested before the deadline, so a timeout of
    // 0 works as a plain query of the state.
    while (g_pCheckQueue && g_pCheckQueue->GetNumUnfinishedJobs() != 0)
    {
        if (std::chrono::steady_clock::now() >= tEnd)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string tBuildNewVersionNoticeHTML(const std::wstring& sAppId, const std::wstring& sVersion,
                                       const std::wstring& sLatestVersion, const std::wstring& sDownloadURL)
{
    static const char* const kCSS =
        "\r\nbody{margin:0;padding:0}"
        "\r\ndiv,td,tr{margin:0;padding:0}"
        "\r\ndiv.vercheck_heading{font-family:arial;font-size:1.1em;margin:0 0 10px 0;box-shadow:0px 0px 7px "
        "#808080;padding:8px 30px 8px 10px;background-color:#ccd8cd;font-weight:bold;border-bottom:1px solid #b1c0b2}"
        "\r\np{margin:15px 10px 10px 10px}";
    // For values placed between tags; the link address goes through the attribute escape instead,
    // since it stands inside quotes.
    auto text = [](const std::wstring& s) { return tToUTF8(tEscapeHTMLChars(s.c_str())); };
    std::string s;
    tAppendHTMLPageHeader(s, "-", false, nullptr, "000000", "FFFFFF", kCSS);
    s += "<div class=\"vercheck_heading\">" + tToUTF8(tLoc("UPDATECHECK_NEW_VERSION_AVAILABLE")) + "</div>";
    s += "<p style=\"font-family:arial;font-size:1.1em\">Application: <b>" + text(sAppId) + "</b>";
    s += "<br />" + tToUTF8(tLoc("UPDATECHECK_YOURVERSION")) + " <b>" + text(sVersion) + "</b>";
    s += "<br />" + tToUTF8(tLoc("UPDATECHECK_NEWVERSION")) + " <b>" + text(sLatestVersion) + "</b></p>";
    // The address comes from the endpoint's reply: only a web address
    // becomes a link, never a script or a local file.
    if (tIsWebAddress(sDownloadURL))
        s += "<p style=\"font-family:arial;font-size:1.1em\"><a href=\"" + tEscapeHTMLAttr8(tToUTF8(sDownloadURL)) +
             "\">Download Now &raquo;</a></p>";
    else
        s += "<p style=\"font-family:arial;font-size:1.1em\">" + text(sDownloadURL) + "</p>";
    s += "<p style=\"font-family:arial;font-size:1.1em\">" + tToUTF8(tLoc("UPDATECHECK_MESSAGE")) + "</p>";
    s += "</body></html>";
    return s;
}

void tShowNewVersionNotice(const std::wstring& sAppId, const std::wstring& sVersion,
                           const std::wstring& sLatestVersion, const std::wstring& sDownloadURL)
{
    const std::string sHTML = tBuildNewVersionNoticeHTML(sAppId, sVersion, sLatestVersion, sDownloadURL);
    // The page is UTF-8, so it is converted explicitly and not by the current locale.
    tHTMLPopup(nullptr, wxString(tLoc("UPDATECHECK_TITLE")), wxString::FromUTF8(sHTML.c_str()));
}
