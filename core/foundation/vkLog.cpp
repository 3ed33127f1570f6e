#include "foundation/vkLog.h"

#include "foundation/vkAssert.h"
#include "foundation/vkBuildInfo.h"
#include "foundation/vkErrorReport.h"
#include "foundation/vkFile.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkMemory.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkThreads.h"
#include "foundation/vkUtils.h"
#include "languages/vkLocalisation.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <iterator>

std::wstring g_sLogFilename;

// tcLogWindow is the toolkit's log window with a "Send report" button below
// its text area; it receives the button's event itself.
class tcLogWindow : public wxEvtHandler, public wxLogWindow
{
public:
    tcLogWindow();
    ~tcLogWindow() override;

    // Appends the text as a new line, without time stamp.
    void AddText(const wxString& sText);

private:
    void OnSendReport(wxCommandEvent& event);

    wxTextCtrl* m_pText = nullptr;
};

namespace
{
FILE* g_pLog = nullptr;
// Changed without the lock: a process-wide counter, not one per thread.
std::atomic<int> g_nLogIndent{0};
// Set by vkLogN: the next write to the file continues the line.
bool g_bLogContinues = false;
tcMutexRecursive* g_LogLock = nullptr;
tcLogWindow* g_pLogWindow = nullptr;

constexpr int kReportButtonId = 17999;

const wchar_t kVisibleWarning[] = L"Visible warning: ";
const wchar_t kError[] = L"ERROR:";

// Formats into the calling thread's buffer behind sLead. Returns the buffer
// (lead included) and the length of the text after the lead, or null when no
// buffer could be made. A text that does not fit is cut at the buffer's end.
wchar_t* tFormat(const wchar_t* sLead, const wchar_t* sFormat, bool bLineEnd, va_list args,
                 size_t& nLen)
{
    // Shared with tStrFormat and its kin, which copy their text out at once.
    tcMemBuffer* pMem = tFormatBuffer();
    if (!pMem)
        return nullptr;
    wchar_t* pBuffer = reinterpret_cast<wchar_t*>(pMem->m_pData);
    std::wstring sAdapted;
    tAdaptWideFormat(sFormat, sAdapted);
    if (bLineEnd)
        sAdapted += L'\n';

    const size_t nLead = std::wcslen(sLead);
    std::wmemcpy(pBuffer, sLead, nLead);
    wchar_t* pText = pBuffer + nLead;
    const size_t nRoom = pMem->m_uSize / sizeof(wchar_t) - nLead;

    va_list retry;
    va_copy(retry, args);
    int n = std::vswprintf(pText, nRoom, sAdapted.c_str(), args);
    if (n < 0)
    {
        // The C library leaves no terminator after a cut or an unconvertible
        // argument; formatting again over zeros ends the text where it stopped.
        std::wmemset(pText, 0, nRoom);
        std::vswprintf(pText, nRoom, sAdapted.c_str(), retry);
        pText[nRoom - 1] = 0;
        n = static_cast<int>(std::wcslen(pText));
        // The slack behind the buffer holds the line end of a cut line.
        if (bLineEnd && (n == 0 || pText[n - 1] != L'\n'))
        {
            pText[n++] = L'\n';
            pText[n] = 0;
        }
    }
    va_end(retry);
    nLen = static_cast<size_t>(n);
    return pBuffer;
}

void tWritePrefix()
{
    std::time_t t = std::time(nullptr);
    std::tm tmLocal{};
    localtime_r(&t, &tmLocal);
    char sDate[32];
    char sTime[32];
    std::strftime(sDate, sizeof sDate, "%Y%m%d", &tmLocal);
    std::strftime(sTime, sizeof sTime, "%H:%M:%S", &tmLocal);
    std::fprintf(g_pLog, "%s %s|", sDate, sTime);
    for (int i = g_nLogIndent.load(); i > 0; --i)
        std::fputs("  ", g_pLog);
}

// Every write ends here; the caller holds the log lock.
void tWriteText(const char* pText, size_t nBytes)
{
    if (g_pLog)
    {
        if (!g_bLogContinues)
        {
            tWritePrefix();
            std::fflush(g_pLog);
        }
        g_bLogContinues = false;
        std::fwrite(pText, 1, nBytes, g_pLog);
        std::fflush(g_pLog);
    }
    std::fwrite(pText, 1, nBytes, stdout);
}

void tWriteText(const wchar_t* pText)
{
    std::string s;
    tToUTF8(pText, s);
    tWriteText(s.data(), s.size());
}

void tLogFormatted(const wchar_t* sLead, const wchar_t* sFormat, bool bLineEnd, bool bContinue,
                   va_list args)
{
    if (!sFormat)
        return;
    tcMutexRecursiveLocker lock(g_LogLock);
    size_t nLen = 0;
    wchar_t* pBuffer = tFormat(sLead, sFormat, bLineEnd, args, nLen);
    if (!pBuffer)
        return;
    tWriteText(pBuffer);
    if (bContinue)
        g_bLogContinues = true;
}
}

// --- tcLogWindow ------------------------------------------------------------

tcLogWindow::tcLogWindow() : wxLogWindow(nullptr, wxS("Log"), true, false)
{
    wxFrame* pFrame = GetFrame();
    if (!pFrame)
        return;

    if (wxStatusBar* pStatus = pFrame->GetStatusBar())
    {
        pFrame->SetStatusBar(nullptr);
        pStatus->Destroy();
    }
    for (wxWindow* pChild : pFrame->GetChildren())
        if (auto* pText = wxDynamicCast(pChild, wxTextCtrl))
        {
            m_pText = pText;
            break;
        }

    auto* pStatic = new wxStaticText(pFrame, wxID_ANY,
                                     wxS("You may send a report of this logged information using the "
                                         "'send report' button.\nThis may assist us in improving your "
                                         "experience with our software."));
    auto* pButton = new wxButton(pFrame, kReportButtonId, wxS("Send report"));
    if (m_pText)
    {
        pFrame->SetBackgroundColour(m_pText->GetBackgroundColour());
        pStatic->SetBackgroundColour(m_pText->GetBackgroundColour());
    }

    pFrame->Bind(wxEVT_BUTTON, &tcLogWindow::OnSendReport, this);

    auto* pBox = new wxBoxSizer(wxVERTICAL);
    if (m_pText)
        pBox->Add(m_pText, 1, wxEXPAND | wxALL, 1);
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    pRow->Add(pStatic, 1, wxEXPAND, 0);
    pRow->Add(pButton, 0, 0, 0);
    pBox->Add(pRow, 0, wxALL, 0);
    pFrame->SetSizer(pBox);
    pBox->Fit(pFrame);
    pFrame->SetSize(wxDefaultCoord, wxDefaultCoord, wxDefaultCoord, 300, wxSIZE_AUTO_WIDTH);

    wxWindow* pTop = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (pTop)
    {
        const int nWidth = std::max(200, pFrame->GetSize().GetWidth());
        const wxPoint topPos = pTop->GetPosition();
        const int nTopWidth = std::max(200, pTop->GetSize().GetWidth());
        const int nTopHeight = std::max(150, pTop->GetSize().GetHeight());
        pFrame->Move(topPos.x + nTopWidth + 60 - nWidth, topPos.y + nTopHeight - 320);
    }
}

tcLogWindow::~tcLogWindow()
{
    // The toolkit deletes the active log target when it shuts down.
    if (g_pLogWindow == this)
        g_pLogWindow = nullptr;
}

void tcLogWindow::AddText(const wxString& sText)
{
    if (m_pText)
        m_pText->AppendText(sText + wxS('\n'));
}

void tcLogWindow::OnSendReport(wxCommandEvent&)
{
    const wchar_t* sTitle = g_LocEngine.FindTranslation("MESSAGETITLE_WARNING");
    const wchar_t* sAppName = tcApp::GetAppName();
    tSendErrorReport(L"", sTitle ? sTitle : L"", std::wstring(sAppName ? sAppName : L"") + L" - log report",
                     g_sLogFilename, false);
}

// --- tcLog ------------------------------------------------------------------

void tcLog::Init()
{
    if (!g_LogLock)
        g_LogLock = new tcMutexRecursive;
}

void tcLog::Done()
{
    delete g_LogLock;
    g_LogLock = nullptr;
}

void tcLog::Log(const char* sText)
{
    if (!sText || !*sText)
        return;
    tcMutexRecursiveLocker lock(g_LogLock);
    tWriteText(sText, std::strlen(sText));
}

void tcLog::Log(const wchar_t* sText)
{
    if (!sText || !*sText)
        return;
    tcMutexRecursiveLocker lock(g_LogLock);
    tWriteText(sText);
}

void tcLog::Log(const std::string& sText)
{
    if (sText.empty())
        return;
    tcMutexRecursiveLocker lock(g_LogLock);
    tWriteText(sText.data(), sText.size());
}

void tcLog::Log(const std::wstring& sText) { Log(sText.c_str()); }

void tcLog::LogStr(const std::string& sText, bool bAddLineEnd)
{
    if (!bAddLineEnd)
    {
        Log(sText);
        return;
    }
    std::string s = sText + '\n';
    tcMutexRecursiveLocker lock(g_LogLock);
    tWriteText(s.data(), s.size());
}

void tcLog::LogStr(const std::wstring& sText, bool bAddLineEnd)
{
    if (!bAddLineEnd)
    {
        Log(sText);
        return;
    }
    std::string s;
    tToUTF8(sText.c_str(), s);
    s += '\n';
    tcMutexRecursiveLocker lock(g_LogLock);
    tWriteText(s.data(), s.size());
}

// --- formatted lines ------------------------------------------------------

void vkLogInit(const wchar_t* sPath)
{
    if (!g_LogLock)
        tAssert("vkLog", 93, "g_LogLock!=nullptr");
    tcMutexRecursiveLocker lock(g_LogLock);
    if (g_pLog)
        tAssert("vkLog", 95, "!g_pLog");
    g_pLog = tOpenFile(sPath, L"w");
    // A line left open before the log existed must not swallow the prefix
    // of the first line of the file.
    g_bLogContinues = false;
    vkLog(L"Log system started.");
    vkLog(L"Quarn build date/time: %S %S", tGetBuildDate(), tGetBuildTime());
}

void vkLogDone()
{
    tcMutexRecursiveLocker lock(g_LogLock);
    vkLog(L"Log system shutdown.");
    if (g_pLog)
    {
        std::fclose(g_pLog);
        g_pLog = nullptr;
    }
}

void vkLog(const wchar_t* sFormat, ...)
{
    va_list args;
    va_start(args, sFormat);
    tLogFormatted(L"", sFormat, true, false, args);
    va_end(args);
}

void vkLogN(const wchar_t* sFormat, ...)
{
    va_list args;
    va_start(args, sFormat);
    tLogFormatted(L"", sFormat, false, true, args);
    va_end(args);
}

void vkLogError(const wchar_t* sFormat, ...)
{
    va_list args;
    va_start(args, sFormat);
    tLogFormatted(kError, sFormat, true, false, args);
    va_end(args);
}

void vkLogIndentInc() { ++g_nLogIndent; }

void vkLogIndentDec()
{
    if (g_nLogIndent.fetch_sub(1) <= 0)
        tAssert("vkLog", 85, "g_nLogIndent>=0");
}

// --- visible warnings -------------------------------------------------------

void vkLogVisibleWarning(const wchar_t* sFormat, ...)
{
    if (!tcThreads::IsMainThread())
        return;
    // A process without a running GUI has no window to show; the warning
    // still reaches the log.
    const bool bGui = tGuiRunning();
    if (bGui)
    {
        if (!g_pLogWindow)
            g_pLogWindow = new tcLogWindow;
        wxFrame* pFrame = g_pLogWindow->GetFrame();
        if (!pFrame)
            return;
        pFrame->Show();
    }
    if (!sFormat)
        return;

    tcMutexRecursiveLocker lock(g_LogLock);
    size_t nLen = 0;
    va_list args;
    va_start(args, sFormat);
    wchar_t* pBuffer = tFormat(kVisibleWarning, sFormat, false, args, nLen);
    va_end(args);
    if (!pBuffer)
        return;
    const size_t nLead = std::size(kVisibleWarning) - 1;
    if (bGui && g_pLogWindow)
        g_pLogWindow->AddText(wxString(pBuffer + nLead, nLen));
    // The slack behind the buffer has room for the line end.
    pBuffer[nLead + nLen] = L'\n';
    pBuffer[nLead + nLen + 1] = 0;
    tWriteText(pBuffer);
}

void vkLogVisibleWarningStr(const std::wstring& sText)
{
    if (!sText.empty())
        vkLogVisibleWarning(L"%s", sText.c_str());
}

void vkLogVisibleWarningStr(const std::string& sText)
{
    if (sText.empty())
        return;
    vkLogVisibleWarningStr(tFromUTF8(sText));
}

wxFrame* vkLogWindowFrame() { return g_pLogWindow ? g_pLogWindow->GetFrame() : nullptr; }

// --- indentation scopes -----------------------------------------------------

tcLogIndentHelper::tcLogIndentHelper()
{
    vkLog(L"{");
    vkLogIndentInc();
}

tcLogIndentHelper::tcLogIndentHelper(const char* sName)
{
    // The name and the brace share one line.
    if (sName && *sName)
        vkLogN(L"%S", sName);
    vkLog(L"{");
    vkLogIndentInc();
}

tcLogIndentHelper::~tcLogIndentHelper()
{
    vkLogIndentDec();
    vkLog(L"}");
}
