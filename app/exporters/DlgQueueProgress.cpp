/*
 * Polls a work queue for finished uploads and turns their replies into a progress bar, a status
 * text and log lines. Each timer tick drains the queue into m_apFinished, and the counts shown are
 * worked out again from that list. The run is over when the list reaches m_nTotal, so the total
 * given to the constructor has to match the number of upload jobs that will arrive. The last tick
 * stops the timer, announces the outcome, schedules the window's deletion and then runs the
 * configured script.
 */
#include "exporters/DlgQueueProgress.h"

#include "exporters/OnlinePublishingUpload.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "foundation/vkWorkQueue.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkStdRegex.h"
#include "settings/vkOptions.h"
#include "scripting/vkLuaExecute.h"
#include "services/vkWorkSendFile.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>


wxBEGIN_EVENT_TABLE(CDlgQueueProgress, wxDialog)
    EVT_TIMER(ID_QUEUEPROGRESS_TIMER, CDlgQueueProgress::OnTimer)
wxEND_EVENT_TABLE()

namespace
{
// The status text stops growing past this many characters.
constexpr size_t kMaxStatusChars = 1000000;

// Success rests only on this marker in the reply; the job's transport error is not consulted. A
// reply with neither the marker nor an error text still counts as failed in the status text, so
// the failed count can be higher than the number of error lines.
bool tIsSuccess(const tcWorkSendFile* pJob)
{
    return tFromUTF8(pJob->m_sResponse).find(L"<result>Success</result>") != std::wstring::npos;
}
}

std::wstring tQueueReplyErrorText(const std::wstring& sReply, const std::wstring& sTransportError)
{
    // The first match wins: an error element hides a Fail result in the same reply, and either of
    // them hides the transport error.
    if (sReply.find(L"<error>") != std::wstring::npos)
    {
        std::wsmatch m;
        // Static, so the pattern is compiled once, on first use. It needs at least one character
        // and no angle brackets inside the element; otherwise the detail stays empty and the
        // message ends in an empty pair of brackets.
        static const std::wregex kError(L"<error>([^<>]+)</error>");
        const std::wstring sDetail = std::regex_search(sReply, m, kError) ? m[1].str() : std::wstring();
        return L"SQL server error (this might ONLY be a warning) [" + sDetail + L"]";
    }
    if (sReply.find(L"<result>Fail</result>") != std::wstring::npos)
        return L"Possible authentication error, check password";
    if (!sTransportError.empty())
        return L"Transfer error uploading data file [LibCURL: " + sTransportError + L"]";
    // An empty result means only that no error was recognised. OnTimer still looks for the success
    // marker before it logs the file as succeeded.
    return std::wstring();
}

CDlgQueueProgress::CDlgQueueProgress(tcWorkQueue* pQueue, uint32_t nCount, const std::wstring& sLabel)
    : wxDialog(nullptr, wxID_ANY, L"UPLOAD/PUBLISH IN PROGRESS - PLEASE WAIT", wxDefaultPosition, wxSize(500, 160),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_Timer(this, ID_QUEUEPROGRESS_TIMER),
      m_pQueue(pQueue),
      m_nTotal(nCount),
      m_sLabel(sLabel)
{
    m_pGauge = new wxGauge(this, wxID_ANY, static_cast<int>(nCount), wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
    // GTK's own gauge height is a few pixels: hard to see.
    m_pGauge->SetMinSize(wxSize(-1, FromDIP(18)));
    // BuildStatusText reads m_nTotal and m_sLabel, so it can only be called once the initialisers
    // have run. With nothing done out of 5 it gives "0/5", below the label if there is one.
    m_pText = new wxTextCtrl(this, wxID_ANY, BuildStatusText(0), wxDefaultPosition, wxDefaultSize,
                             wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pGauge, 0, wxEXPAND | wxALL, 1);
    pSizer->Add(m_pText, 1, wxEXPAND | wxALL, 1);
    SetSizer(pSizer);
    Layout();
    if (nCount != 0)
        m_Timer.Start(100, wxTIMER_CONTINUOUS);
}

CDlgQueueProgress::~CDlgQueueProgress()
{
    // Frees only the jobs already taken from the queue; those still waiting there are left to the
    // queue.
    m_Timer.Stop();
    for (tcWorkSendFile* p : m_apFinished)
        delete p;
    // Cleared only if it still points here, so that a later dialog's registration survives this
    // one's deletion.
    if (g_pQueueProgressDialog == this)
        g_pQueueProgressDialog = nullptr;
}

size_t CDlgQueueProgress::CountSuccesses() const
{
    size_t n = 0;
    for (const tcWorkSendFile* p : m_apFinished)
        if (tIsSuccess(p))
            ++n;
    return n;
}

// With 3 of 5 jobs done and 2 of them successful, the line reads "3/5 (Succeeded: 2; Failed: 1)".
// The failed part is left out when it would be zero.
std::wstring CDlgQueueProgress::BuildStatusText(size_t nDone) const
{
    std::wstring s;
    if (!m_sLabel.empty())
        s += L"[" + m_sLabel + L"]\n";
    s += std::to_wstring(nDone) + L"/" + std::to_wstring(m_nTotal);
    if (nDone == 0)
        return s;
    const size_t nSucceeded = CountSuccesses();
    s += L" (Succeeded: " + std::to_wstring(nSucceeded);
    if (nDone > nSucceeded)
        s += L"; Failed: " + std::to_wstring(nDone - nSucceeded);
    s += L")";
    for (const std::wstring& sError : m_asErrors)
    {
        // The size is tested before a line is added, so the text can pass the limit by one error
        // line before it is cut off.
        if (s.size() > kMaxStatusChars)
        {
            s += L"\n(More not shown)";
            break;
        }
        s += L"\n" + sError;
    }
    return s;
}

void CDlgQueueProgress::OnTimer(wxTimerEvent&)
{
    tcDebugInfo debug("CDlgQueueProgress::OnTimer");
    if (!m_pGauge || !m_pQueue || m_nTotal == 0)
        return;
    // Several uploads can finish between two ticks, so results are taken until the queue has none
    // left. Each popped job belongs to this window.
    while (tcWork* pWork = m_pQueue->PopResult())
    {
        auto* pJob = dynamic_cast<tcWorkSendFile*>(pWork);
        // Other kinds of work are freed at once and do not count towards the total.
        if (!pJob)
        {
            delete pWork;
            continue;
        }
        m_apFinished.push_back(pJob);
        // This is the position in order of completion, starting at 1, and not the order in which
        // the files were queued.
        const int nDone = static_cast<int>(m_apFinished.size());
        const int nTotal = static_cast<int>(m_nTotal);
        const std::wstring sReply = tFromUTF8(pJob->m_sResponse);
        const std::wstring sError = tQueueReplyErrorText(sReply, pJob->m_sError);
        if (!sError.empty())
        {
            const std::wstring sLine = L"File " + std::to_wstring(nDone) + L"/" + std::to_wstring(nTotal) + L" [" +
                                       std::to_wstring(pJob->m_nElapsed) + L"ms] error (" + sError + L") (" +
                                       pJob->m_sFilePath + L")";
            vkLogVisibleWarning(L"%s", sLine.c_str());
            m_asErrors.push_back(sLine);
        }
        else if (sReply.find(L"<result>Success</result>") != std::wstring::npos)
        {
            if (pJob->m_nRetriesAttempted > 0)
                vkLogVisibleWarning(L"INFO: File %d/%d [%dms] SUCCEEDED but did require %d retry(/ies) (%s)", nDone,
                                    nTotal, pJob->m_nElapsed, pJob->m_nRetriesAttempted, pJob->m_sFilePath.c_str());
            else
                vkLogVisibleWarning(L"INFO: File %d/%d [%dms] SUCCEEDED (%s)", nDone, nTotal, pJob->m_nElapsed,
                                    pJob->m_sFilePath.c_str());
        }
        else
            vkLogVisibleWarning(L"WARNING: File %d/%d [%dms] uploaded successfully but the publish server did not "
                                L"return info on whether the commands succeeded or failed (%s), check the "
                                L"application log file for more details",
                                nDone, nTotal, pJob->m_nElapsed, pJob->m_sFilePath.c_str());
    }
    const size_t nDone = m_apFinished.size();
    // Capped at the gauge's range, in case more jobs finish than were announced.
    m_pGauge->SetValue(static_cast<int>(std::min<size_t>(nDone, m_nTotal)));
    if (nDone == 0)
        return;
    const bool bProblems = CountSuccesses() < nDone;
    const std::wstring sText = BuildStatusText(nDone);
    // Setting the value again at every tick would throw away the user's scroll position and
    // selection, so it is done only when the text has changed.
    if (m_pText->GetValue().ToStdWstring() != sText)
        m_pText->SetValue(sText);
    if (nDone < m_nTotal)
        return;
    // Stopped before the message box below, whose own event loop would otherwise let further ticks
    // run this ending again.
    m_Timer.Stop();
    if (bProblems)
    {
        SetTitle(L"PUBLISH COMPLETED WITH ERRORS OR WARNINGS");
        vkLogVisibleWarning(L"There were errors or warnings during the export. NB: Some index-related errors might be "
                            L"harmless. Please double-check that all your settings are correct, that your network is "
                            L"online, and also see the application log file for possible additional details if this "
                            L"continues to occur.");
        vkLogVisibleWarning(L"The most likely reason for this is usually having 'create tables' on, when the database "
                            L"tables already exist (usually harmless). Turning off 'update indexes' option may also "
                            L"help.");
        for (size_t i = 0; i < m_asErrors.size(); ++i)
            vkLogVisibleWarning(L"%d/%d: %s", static_cast<int>(i + 1), static_cast<int>(m_asErrors.size()),
                                m_asErrors[i].c_str());
    }
    else
    {
        SetTitle(L"PUBLISH COMPLETED SUCCESSFULLY");
        if (!g_App.GetNoUserInteraction())
            tPromptMessageBox(L"Publish completed successfully!", tLocText("MESSAGETITLE_INFO"),
                              wxOK | wxICON_INFORMATION, wxOK);
    }
    if (g_pQueueProgressDialog == this)
        g_pQueueProgressDialog = nullptr;
    // A top-level window is not deleted here but later, from the event loop, so the rest of this
    // method may still run. It uses only locals and globals.
    Destroy();
    tcOptions* pOptions = tGetOptions();
    const std::wstring sScript =
        pOptions ? pOptions->GetStringS(L"/Exporters/OnlinePublishing/Events/OnExport/", L"LuaScript", L"")
                 : std::wstring();
    // The hook runs after a publish with problems as well as after a clean one; an empty setting
    // means no hook.
    if (!sScript.empty())
    {
        wxString sResult;
        tLuaExecuteScriptFromString(wxString(sScript), sResult, "main", 0);
    }
}
