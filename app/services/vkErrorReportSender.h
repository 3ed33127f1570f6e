// The fault-report sender: at start-up it uploads the archives that error
// logs and closed usage logs left in the logs folder's "Pending" subfolder,
// deletes those delivered and sets the others aside in "CouldNotSend".
#pragma once

#include "services/vkWorkSendFile.h"

#include <string>
#include <vector>

class tcWorkQueue;

// tcWorkSendErrorLogFile uploads one archive in a single attempt, then
// deletes it (delivered) or moves it to "CouldNotSend", and removes its busy
// marker.
class tcWorkSendErrorLogFile : public tcWorkSendFile
{
public:
    tcWorkSendErrorLogFile(const std::wstring& sArchive, const std::string& sEndpoint);
    bool DoWork() override;
    void OnSendDone(int nResult, const std::wstring& sFilePath, const std::string& sResponse) override;
};

// tcErrorReportSender owns the queue of one run's uploads.
class tcErrorReportSender
{
public:
    explicit tcErrorReportSender(const std::wstring& sEndpoint);
    virtual ~tcErrorReportSender();
    tcErrorReportSender(const tcErrorReportSender&) = delete;
    tcErrorReportSender& operator=(const tcErrorReportSender&) = delete;

    // Takes the pending archives that no other run has in hand and starts
    // their upload; true when uploading started. Main thread.
    bool SendPendingReports();
    // Deletes the work queue and the jobs it holds, if any.
    void StopQueue();
    // True when every upload has finished (or none was started).
    bool IsFinished() const;

    tcWorkQueue* m_pQueue = nullptr;
    std::wstring m_sEndpoint;

private:
    std::vector<tcWork*> m_aJobs;
};

// Declares /App/FaultReports AllowSend and ReportAddress and, when sending is
// allowed and there is an address (the setting, else sEndpoint, the maker's
// report receiver of the build), starts sending; true while a sender runs.
bool tErrReportSenderStart(const std::wstring& sEndpoint);
void tErrReportSenderDone();
// The running sender, or null.
tcErrorReportSender* tGetErrReportSender();

// The busy marker of an archive, and whether one is stale: older than a day
// by the time written in it, so that a run that ended while sending does not
// keep its archive from ever being sent.
std::wstring tBusyMarkerPath(const std::wstring& sArchive);
bool tBusyMarkerIsStale(const std::wstring& sMarker);
