/*
 * Uploads the zip archives waiting in the Pending log folder through a work queue, and keeps a
 * marker file beside each archive while it is being handled. tErrReportSenderStart reads the
 * settings and creates the single sender, which turns the archives into jobs and starts the queue.
 * A finished job leads to the archive being deleted or moved to CouldNotSend, and its marker is
 * removed. tErrReportSenderDone stops the queue and frees what is left. The global sender exists
 * only after a start that found something to send.
 */
#include "services/vkErrorReportSender.h"

#include "foundation/vkFile.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "foundation/vkWorkQueue.h"
#include "settings/vkOptions.h"
#include "services/vkHTTPAccess.h"
#include "services/vkLogsFolder.h"

#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdio>

namespace
{
tcErrorReportSender* g_pErrReportSender = nullptr;

// A marker this old belongs to a run that ended before its upload did. Such
// archives are taken again rather than skipped for ever: a run killed while
// sending would otherwise keep its reports from ever being sent.
constexpr long kStaleMarkerSeconds = 24L * 60 * 60;

// Writes the local time in the layout that tBusyMarkerIsStale scans, so the two formats must
// change together. The month is raised by one because wxDateTime counts from zero: January is 0
// and is written as 01.
bool tWriteBusyMarker(const std::wstring& sMarker)
{
    vkLog(L">>> PENDING: Creating %s", sMarker.c_str());
    FILE* pFile = _wfopen(sMarker.c_str(), L"w");
    if (!pFile)
        return false;
    vkLog(L">>> PENDING: Created %s", sMarker.c_str());
    const wxDateTime now = wxDateTime::Now();
    std::fprintf(pFile, "%04d-%02d-%02d %02d:%02d:%02d\n", now.GetYear(), static_cast<int>(now.GetMonth()) + 1,
                 static_cast<int>(now.GetDay()), static_cast<int>(now.GetHour()),
                 static_cast<int>(now.GetMinute()), static_cast<int>(now.GetSecond()));
    std::fclose(pFile);
    return true;
}
}

// The suffix goes after the full name, "a.zip" giving "a.zip.busy", so the search for "*.zip" does
// not take a marker for an archive.
std::wstring tBusyMarkerPath(const std::wstring& sArchive) { return sArchive + L".busy"; }

bool tBusyMarkerIsStale(const std::wstring& sMarker)
{
    wxDateTime when;
    FILE* pFile = _wfopen(sMarker.c_str(), L"r");
    if (pFile)
    {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        // The month and the other fields are checked before Set, because the text may be cut off
        // or damaged. Seconds up to 61 are let through, which leaves room for leap seconds.
        if (std::fscanf(pFile, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) == 6 && mo >= 1 && mo <= 12 &&
            d >= 1 && d <= 31 && h >= 0 && h < 24 && mi >= 0 && mi < 60 && s >= 0 && s < 62)
            when.Set(static_cast<wxDateTime::wxDateTime_t>(d), static_cast<wxDateTime::Month>(mo - 1), y,
                     static_cast<wxDateTime::wxDateTime_t>(h), static_cast<wxDateTime::wxDateTime_t>(mi),
                     static_cast<wxDateTime::wxDateTime_t>(s));
        std::fclose(pFile);
    }
    // An unreadable time falls back to when the marker was written.
    if (!when.IsValid())
    {
        wxLogNull noLog;
        when = wxFileName(sMarker).GetModificationTime();
    }
    // With no time from the text or from the file, the marker counts as fresh and its archive is
    // left alone.
    if (!when.IsValid())
        return false;
    // The limit is 86400 seconds, and a marker of exactly that age is still fresh.
    return (wxDateTime::Now() - when).GetSeconds().GetValue() > kStaleMarkerSeconds;
}

tcWorkSendErrorLogFile::tcWorkSendErrorLogFile(const std::wstring& sArchive, const std::string& sEndpoint)
    : tcWorkSendFile(sArchive, sEndpoint, nullptr, 0)
{
}

// The marker goes whether or not the upload worked. Its path comes from the name the archive had
// when the job was made, so it is found even if the archive itself was moved or deleted meanwhile.
bool tcWorkSendErrorLogFile::DoWork()
{
    const bool bResult = tcWorkSendFile::DoWork();
    const std::wstring sMarker = tBusyMarkerPath(m_sFilePath);
    if (tFileExists(sMarker))
    {
        wxLogNull noLog;
        tRmFile(sMarker.c_str());
    }
    return bResult;
}

void tcWorkSendErrorLogFile::OnSendDone(int nResult, const std::wstring& sFilePath, const std::string&)
{
    wxLogNull noLog;
    vkLog(L"OnSendDone");
    vkLog(L"SendErrorLog:OnSendDone(%d,%s) %s", nResult, sFilePath.c_str(),
          nResult == 0 ? L"Sent successfully" : L"Failed to send");
    if (nResult == 0)
    {
        tRmFile(sFilePath.c_str());
        return;
    }
    // Moved out of Pending, the archive is no longer found by SendPendingReports, so a failed
    // report is not tried again at each start. An earlier file of the same name in the target
    // folder is overwritten.
    const std::wstring sFolder = tGetLogsSubfolder(L"CouldNotSend");
    const std::wstring sTarget = tPathCombineW(sFolder, wxFileName(sFilePath).GetFullName().ToStdWstring());
    wxRenameFile(sFilePath, sTarget, true);
}

tcErrorReportSender::tcErrorReportSender(const std::wstring& sEndpoint) : m_sEndpoint(sEndpoint) {}

tcErrorReportSender::~tcErrorReportSender()
{
    vkLog(L"ErrReportSender~:Deleting work queue");
    StopQueue();
    vkLog(L"ErrReportSender~:Deleting work queue:Done");
}

// Can be called repeatedly, since the queue pointer is null after the first time. The queue is
// destroyed, its results are drained and it is deleted before the jobs are freed, so it never
// refers to a freed job.
void tcErrorReportSender::StopQueue()
{
    vkLog(L"ErrReportSender:Done");
    if (!m_pQueue)
        return;
    vkLog(L"ErrReportSender:Deleting work queue");
    // Jobs still running belong to their workers from here on; the rest
    // are ours, wherever the queue left them.
    std::vector<tcWork*> aHandedOver;
    m_pQueue->Destroy(&aHandedOver);
    while (m_pQueue->PopResult())
    {
    }
    delete m_pQueue;
    m_pQueue = nullptr;
    // Of three jobs with one still running, the list holds that one and the other two are deleted
    // here. Deleting a handed-over job as well would free it under its worker.
    for (tcWork* p : m_aJobs)
        if (std::find(aHandedOver.begin(), aHandedOver.end(), p) == aHandedOver.end())
            delete p;
    m_aJobs.clear();
    vkLog(L"ErrReportSender:Deleting work queue: Done");
}

// True as well before the first start and after StopQueue, when there is no queue.
bool tcErrorReportSender::IsFinished() const
{
    return !m_pQueue || m_pQueue->GetNumUnfinishedJobs() == 0;
}

bool tcErrorReportSender::SendPendingReports()
{
    // The queue and job list of an earlier call are overwritten further down, so they have to be
    // released first.
    StopQueue();
    const std::wstring sFolder = tGetLogsSubfolder(L"Pending");
    vkLog(L">>> PENDING PATH: %s", sFolder.c_str());
    if (sFolder.empty())
        return false;

    wxLogNull noLog;
    std::vector<std::wstring> aArchives;
    tFindAllFilesW(aArchives, sFolder, L"*.zip", false);
    vkLog(L">>> PENDING FILES: %d", static_cast<int>(aArchives.size()));

    const std::string sEndpoint = tToUTF8(m_sEndpoint);
    std::vector<tcWork*> aJobs;
    std::vector<std::wstring> aMarkers;
    for (const std::wstring& sArchive : aArchives)
    {
        vkLog(L">>> PENDING: %s", sArchive.c_str());
        const std::wstring sMarker = tBusyMarkerPath(sArchive);
        if (tFileExists(sMarker))
        {
            // A fresh marker means that another run may be sending this archive at the moment.
            if (!tBusyMarkerIsStale(sMarker))
                continue;
            vkLog(L">>> PENDING: Stale marker removed %s", sMarker.c_str());
            tRmFile(sMarker.c_str());
        }
        // An archive is sent even when its marker cannot be written. Only markers written here are
        // remembered, so the clean-up below does not remove one that belongs to another run.
        if (tWriteBusyMarker(sMarker))
            aMarkers.push_back(sMarker);
        aJobs.push_back(new tcWorkSendErrorLogFile(sArchive, sEndpoint));
    }
    vkLog(L">>> PENDING NUM: %d", static_cast<int>(aJobs.size()));
    if (aJobs.empty())
        return false;

    if (!tCURLInit())
    {
        vkLog(L">>> tCURLInit failed");
        // The jobs do not belong to the queue or to m_aJobs yet, so they are freed here. Without
        // their markers the archives can be taken at the next call instead of after a day.
        for (tcWork* p : aJobs)
            delete p;
        for (const std::wstring& s : aMarkers)
            tRmFile(s.c_str());
        return false;
    }
    // Recorded before the queue starts, because StopQueue needs the full list to find the jobs it
    // has to free.
    m_aJobs = aJobs;
    m_pQueue = new tcWorkQueue;
    for (tcWork* p : aJobs)
        m_pQueue->EnqueueWork(p);
    vkLog(L">>> SEND FILE QUEUE START");
    m_pQueue->Start(1, 50);
    return true;
}

bool tErrReportSenderStart(const std::wstring& sEndpoint)
{
    if (g_pErrReportSender)
        return true;
    tcOptions* pOptions = tGetOptions();
    // The properties are registered with their defaults before the first read below.
    pOptions->AddProperty(tTYPE_BOOL, L"/App/FaultReports", L"AllowSend", L"1",
                          L"If on, allows the application to automatically send anonymous fault incident reports "
                          L"to the software vendor. Recommended setting: On.",
                          tMETATYPE_UNSPECIFIED);
    pOptions->AddProperty(tTYPE_STRING, L"/App/FaultReports", L"ReportAddress", L"",
                          L"The address that fault reports are sent to. Empty: the program's built-in address, "
                          L"if this copy was built with one.",
                          tMETATYPE_UNSPECIFIED);
    if (!pOptions->GetBool(L"/App/FaultReports", L"AllowSend", true))
        return false;
    // An address in the settings takes precedence over the one passed in.
    std::wstring sAddress = pOptions->GetString(L"/App/FaultReports", L"ReportAddress", wxString()).ToStdWstring();
    if (sAddress.empty())
        sAddress = sEndpoint;
    // Without the setting and without the maker's host there is nowhere to
    // send to.
    if (sAddress.empty())
    {
        vkLog(L"ErrReportSender: no report address");
        return false;
    }
    g_pErrReportSender = new tcErrorReportSender(sAddress);
    // False covers both an empty folder and a failed start. The sender is dropped then, so that a
    // later call tries again instead of returning early with true.
    if (!g_pErrReportSender->SendPendingReports())
    {
        delete g_pErrReportSender;
        g_pErrReportSender = nullptr;
        return false;
    }
    return true;
}

void tErrReportSenderDone()
{
    vkLog(L"ErrReportSenderDone");
    if (!g_pErrReportSender)
        return;
    delete g_pErrReportSender;
    g_pErrReportSender = nullptr;
}

tcErrorReportSender* tGetErrReportSender() { return g_pErrReportSender; }
