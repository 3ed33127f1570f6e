#include "services/vkCrawler.h"

#include "foundation/vkCSV.h"
#include "foundation/vkFile.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkMIME.h"
#include "foundation/vkPaths.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "settings/vkAppProperties.h"
#include "settings/vkOptions.h"
#include "services/vkHTTPAccess.h"
#include "services/vkWorkGetURL.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <mutex>
#include <set>

namespace
{
std::set<std::wstring>& tVisited()
{
    static std::set<std::wstring>* p = new std::set<std::wstring>;
    return *p;
}

std::mutex& tParserLock()
{
    static std::mutex m;
    return m;
}
tfCrawlerPageParser& tParser()
{
    static tfCrawlerPageParser f;
    return f;
}

bool tStartsWith(const std::wstring& s, const std::wstring& sPrefix) { return s.compare(0, sPrefix.size(), sPrefix) == 0; }

std::string tCSV(const std::wstring& s) { return tToUTF8(tEscapeCSVString(wxString(s)).ToStdWstring()); }

void tWriteRow(FILE* pFile, const std::vector<std::wstring>& aFields)
{
    if (!pFile)
        return;
    std::string sRow;
    for (size_t i = 0; i < aFields.size(); ++i)
    {
        if (i)
            sRow += ',';
        sRow += tCSV(aFields[i]);
    }
    sRow += '\n';
    std::fwrite(sRow.data(), 1, sRow.size(), pFile);
    std::fflush(pFile);
}
}

tcCrawlJob::tcCrawlJob() : m_bImagesAllowed(true), m_pLogFile(nullptr) {}

tcCrawlJob::~tcCrawlJob()
{
    vkLog(L"~tcCrawlJob");
    if (m_pLogFile)
        tCloseTextFile(m_pLogFile);
}

std::wstring tsCrawlPageLinks::GetMetaTagValue(const std::wstring& sKey) const
{
    const auto it = mapMetaTags.find(sKey);
    return it == mapMetaTags.end() ? std::wstring() : it->second;
}

void tSetCrawlerPageParser(tfCrawlerPageParser fParser)
{
    std::lock_guard<std::mutex> lock(tParserLock());
    tParser() = std::move(fParser);
}

bool tCrawlerVisited(const std::wstring& sAddress) { return tVisited().count(sAddress) != 0; }

tcCrawlerController::~tcCrawlerController()
{
    for (tcCrawlJob* pJob : m_aJobs)
        delete pJob;
}

tcCrawlJob* tcCrawlerController::StartCrawlJob(const std::wstring& sRoot)
{
    vkLog(L"StartCrawlJob(%s)", sRoot.c_str());
    tcCrawlJob* pJob = new tcCrawlJob;
    InitCrawlJob(pJob, sRoot);
    m_aJobs.push_back(pJob);
    return pJob;
}

void tcCrawlerController::InitCrawlJob(tcCrawlJob* pJob, const std::wstring& sRoot)
{
    pJob->m_sRoot = sRoot;
    const wxDateTime now = wxDateTime::Now();
    const std::wstring sName =
        tStrFormat(L"CrawlerLog_%04d-%02d-%02d_%02d-%02d-%02d.txt", now.GetYear(), now.GetMonth() + 1, now.GetDay(),
                   now.GetHour(), now.GetMinute(), now.GetSecond());
    const std::wstring sFolder = GetDefaultAppDocumentsFolder();
    tEnsureFolderTreeExists(sFolder);
    pJob->m_sLogPath = tPathCombineW(sFolder, sName);
    if (pJob->m_pLogFile)
        tCloseTextFile(pJob->m_pLogFile);
    pJob->m_pLogFile = tCreateUTF8TextFile(wxString(pJob->m_sLogPath), false);
    pJob->m_bImagesAllowed = tGetOptions()->GetBool(L"/Spider", L"SpiderImages", false);
}

void tcCrawlerController::OnURLTaskCreated(tcWorkGetURL* pTask, tcCrawlJob* pJob)
{
    if (pJob)
        m_mapTaskJobs[pTask] = pJob;
}

void tcCrawlerController::OnURLRetrieved(tcWorkGetURL* pTask)
{
    vkLog(L"OnURLRetrieved");
    if (!pTask)
        return;
    tcCrawlJob* pJob = nullptr;
    const auto it = m_mapTaskJobs.find(pTask);
    if (it != m_mapTaskJobs.end())
    {
        pJob = it->second;
        // The task goes once it is handed back; its address may be reused.
        m_mapTaskJobs.erase(it);
    }
    const std::wstring sRoot = pJob ? pJob->m_sRoot : std::wstring();
    FILE* pLog = pJob ? pJob->m_pLogFile : nullptr;
    const std::wstring sFinal = pTask->m_sLocation.empty() ? pTask->m_sURL : pTask->m_sLocation;
    tVisited().insert(sFinal);

    if (pTask->m_sContentType != L"text/html")
    {
        tWriteRow(pLog, {pTask->m_sURL, sFinal, L"", L"", L"", L""});
        return;
    }

    tsCrawlPageLinks links;
    tfCrawlerPageParser fParser;
    {
        std::lock_guard<std::mutex> lock(tParserLock());
        fParser = tParser();
    }
    if (!fParser || !fParser(tFromUTF8(pTask->m_sBody), links))
    {
        vkLog(L"[SPIDER] no link parser");
        links = tsCrawlPageLinks();
    }
    vkLog(L"[SPIDER] LINKS:%d IMGs:%d", static_cast<int>(links.asLinks.size()),
          static_cast<int>(links.asImages.size()));
    std::vector<std::wstring> aRow{pTask->m_sURL, sFinal};
    for (const wchar_t* sName : {L"title", L"description", L"keywords", L"viewport"})
    {
        const std::wstring sValue = links.GetMetaTagValue(sName);
        vkLog(L"[%s]GetMetaTagValue(%s)=%s", pTask->m_sURL.c_str(), sName, sValue.c_str());
        aRow.push_back(sValue);
    }
    tWriteRow(pLog, aRow);

    if (links.asLinks.empty())
        return;
    std::set<std::wstring> aCandidates(links.asLinks.begin(), links.asLinks.end());
    aCandidates.insert(links.asImages.begin(), links.asImages.end());
    for (const std::wstring& sLink : aCandidates)
    {
        if (sRoot.empty())
            continue;
        std::wstring sAddress;
        if (tStartsWith(sLink, sRoot))
            sAddress = sLink;
        else if (tStartsWith(sLink, L"http://") || tStartsWith(sLink, L"https://") || tStartsWith(sLink, L"mailto:"))
            continue;
        else if (tStartsWith(sLink, L"/"))
            sAddress = tURLConcat(tURIGetRoot(sRoot), sLink);
        else
            sAddress = tURLConcat(tURIGetFullFolder(sFinal), sLink);

        tURLCanonicalize(sAddress);
        const std::wstring sFragment = tURIGetFragment(sAddress);
        if (!sFragment.empty() && sFragment.size() < sAddress.size())
            sAddress.erase(sAddress.size() - sFragment.size());
        if (!sAddress.empty() && sAddress.back() == L'#')
            sAddress.pop_back();

        if (!tStartsWith(sAddress, sRoot))
        {
            vkLog(L"OUTSIDE OF ALLOWED ROOT[%s]", sRoot.c_str());
            continue;
        }
        if (!pJob->m_bImagesAllowed && tStartsWith(tGetMIMEType(sAddress), L"image/"))
            continue;
        if (tVisited().insert(sAddress).second)
            QueueURL(sAddress, pJob);
    }
}
