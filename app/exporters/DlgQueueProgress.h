// The modeless window that follows the uploads of one publishing run.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdint>
#include <string>
#include <vector>

class tcWorkQueue;
class tcWorkSendFile;
class wxGauge;
class wxTextCtrl;

enum
{
    ID_QUEUEPROGRESS_TIMER = 11269
};

// CDlgQueueProgress takes the finished uploads from the queue every 100 ms,
// reports each reply, and when the last one has come gives its verdict in
// the title, clears g_pQueueProgressDialog, closes itself and runs the
// end-of-publish Lua hook.
class CDlgQueueProgress : public wxDialog
{
public:
    // The timer starts only when nCount is not 0. The queue is not owned.
    CDlgQueueProgress(tcWorkQueue* pQueue, uint32_t nCount, const std::wstring& sLabel);
    ~CDlgQueueProgress() override;

    void OnTimer(wxTimerEvent& event);
    // The status text for a done count.
    std::wstring BuildStatusText(size_t nDone) const;
    // How many finished jobs the receiving script reported as done.
    size_t CountSuccesses() const;

    wxGauge* m_pGauge = nullptr;
    wxTextCtrl* m_pText = nullptr;
    wxTimer m_Timer;
    tcWorkQueue* m_pQueue;
    uint32_t m_nTotal;
    std::wstring m_sLabel;
    // Owned from the moment they are taken from the queue.
    std::vector<tcWorkSendFile*> m_apFinished;
    std::vector<std::wstring> m_asErrors;

private:
    wxDECLARE_EVENT_TABLE();
};

// The error text of one finished upload (empty when none): an SQL error
// element, a refused password, or the transport error.
std::wstring tQueueReplyErrorText(const std::wstring& sReply, const std::wstring& sTransportError);
