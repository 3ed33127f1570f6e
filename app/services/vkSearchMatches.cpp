/*
 * Counts the distinct texts that a search matches in a document, writes them to a private
 * temporary file and brings the report before the user. Both public functions need all entries
 * loaded first and stop when that fails. Display goes through fallbacks: the system's opener is
 * tried, and when no viewer is known, the opener cannot start or it ends with a failure, a window
 * of the program takes over. The report's text travels beside the path, so that window never has
 * to read the file back.
 */
#include "services/vkSearchMatches.h"

#include "foundation/vkDebug.h"
#include "foundation/vkExternalTools.h"
#include "foundation/vkFile.h"
#include "foundation/vkLog.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkUtils.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "services/vkServiceHooks.h"
#include "model/vkSearch.h"
#include "services/vkLoadGuards.h"

#include "foundation/vkPrompt.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/process.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/string.h>
#include <wx/textctrl.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
// False when the entries could not all be loaded (refused or cancelled).
bool tCollectSearchMatches(tcDocument* pDoc, const wchar_t* sSearchText, tsSearchContext* pContext, bool bRegEx,
                           std::map<std::wstring, int>& aCounts)
{
    // Any answer but 1 ends the collection before counting starts, so aCounts is left as it came
    // in.
    if (tRequestLoadAll(nullptr, true) != 1)
        return false;
    tCountDocumentSearchMatches(pDoc, sSearchText, pContext, bRegEx, aCounts);
    return true;
}

// The report in a window of the program, for a system without a viewer.
void tShowMatchesReportWindow(const std::wstring& sPath, const wxString& sReport)
{
    // Without an application object, or in a run without a user, a window could not be shown or
    // closed by anyone; the log line with the path is then the only trace.
    if (!wxTheApp || tPromptNoUserInteraction())
    {
        vkLog(L"Matching values: no viewer opened %ls", sPath.c_str());
        return;
    }
    // The dialog is modeless: Show() returns at once, so it must live on the heap. Both ways of
    // closing it call Destroy(), which frees it together with its child controls.
    auto* pDialog = new wxDialog(wxTheApp->GetTopWindow(), wxID_ANY, L"Matching values", wxDefaultPosition,
                                 wxSize(520, 420), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, L"MatchingValues");
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    auto* pIntro = new wxStaticText(pDialog, wxID_ANY,
                                    L"No program opened the report, so it is shown here. Each line is a count and "
                                    L"a matching value. The file is " +
                                        sPath);
    // The dialog is 520 wide and the border takes 8 on either side, which leaves at most 504;
    // wrapping at 490 keeps the text inside.
    pIntro->Wrap(490);
    pSizer->Add(pIntro, 0, wxEXPAND | wxALL, 8);
    auto* pText = new wxTextCtrl(pDialog, wxID_ANY, sReport, wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    pSizer->Add(pText, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* pClose = new wxButton(pDialog, wxID_CLOSE);
    pSizer->Add(pClose, 0, wxALIGN_RIGHT | wxALL, 8);
    pClose->Bind(wxEVT_BUTTON, [pDialog](wxCommandEvent&) { pDialog->Destroy(); });
    pDialog->Bind(wxEVT_CLOSE_WINDOW, [pDialog](wxCloseEvent&) { pDialog->Destroy(); });
    pDialog->SetSizer(pSizer);
    pDialog->Show();
    pDialog->Raise();
}

// Hands the report to the system's opener and hears how it ends: an opener
// that finds no viewer ends with a failure, and the report is then shown
// by the program itself.
class tcMatchesReportOpener : public wxProcess
{
public:
    // Path and report are copied because the opener ends long after the caller's strings are gone.
    tcMatchesReportOpener(const std::wstring& sPath, const std::string& sReport)
        : m_sPath(sPath), m_sReport(wxString::FromUTF8(sReport.data(), sReport.size()))
    {
    }
    void OnTerminate(int, int nStatus) override
    {
        if (nStatus != 0)
        {
            vkLog(L"Matching values: the opener ended with %d", nStatus);
            // Locals are copied for the lambda: it runs later from the event loop, when this
            // object has already been deleted and its members can't be read.
            const std::wstring sPath = m_sPath;
            const wxString sReport = m_sReport;
            if (wxTheApp)
                wxTheApp->CallAfter([sPath, sReport] { tShowMatchesReportWindow(sPath, sReport); });
        }
        // wxProcess deletes itself in its own OnTerminate; overriding that takes over the duty. No
        // member may be touched after this line.
        delete this;
    }

private:
    std::wstring m_sPath;
    wxString m_sReport;
};

void tOpenMatchesReport(const std::wstring& sPath, const std::string& sReport)
{
    // Following the opener with wxExecute needs the application object and the main thread. On
    // this path nothing here hears how the opening ends, so the program's window is no fallback.
    if (!wxTheApp || !wxThread::IsMain() || !tIsShellOpenTargetAllowed(wxString(sPath)))
    {
        tShellExecuteW(sPath, std::wstring());
        return;
    }
    // Without a viewer the program's own window shows the report.
    if (!tSystemViewerExists(wxString(sPath)))
    {
        tShowMatchesReportWindow(sPath, wxString::FromUTF8(sReport.data(), sReport.size()));
        return;
    }
    // Once the opener has started, the object frees itself in OnTerminate; if the start fails, it
    // is still owned here and is deleted below. It must never be deleted in both places.
    auto* pOpener = new tcMatchesReportOpener(sPath, sReport);
    const wxString sTarget(sPath);
    // The arguments go as an array without a shell, so a path with spaces stays one argument.
    // sTarget is a named variable because the array points into it.
    const wchar_t* apArgv[] = {L"xdg-open", sTarget.wc_str(), nullptr};
    long nPID = 0;
    {
        // Silences the toolkit's own error message, since a failed start is answered with the
        // report window.
        wxLogNull noLog;
        nPID = wxExecute(apArgv, wxEXEC_ASYNC, pOpener);
    }
    if (nPID <= 0)
    {
        // Not even the opener started: the process object heard nothing.
        delete pOpener;
        tShowMatchesReportWindow(sPath, wxString::FromUTF8(sReport.data(), sReport.size()));
    }
}
}

// The load's result is dropped: after a refusal aCounts is unchanged, which looks the same to the
// caller as a search without matches.
void genSearchMatches(tcDocument* pDoc, const wchar_t* sSearchText, tsSearchContext* pContext, bool bRegEx,
                      std::map<std::wstring, int>& aCounts)
{
    tcDebugInfo debug("genSearchMatches");
    if (pDoc && sSearchText)
        tCollectSearchMatches(pDoc, sSearchText, pContext, bRegEx, aCounts);
}

void genAndShowSearchMatches(tcDocument* pDoc, const wchar_t* sSearchText, tsSearchContext* pContext, bool bRegEx)
{
    tcDebugInfo debug("genAndShowSearchMatches");
    if (!pDoc || !sSearchText)
        return;
    std::map<std::wstring, int> aCounts;
    {
        tcDebugInfo collect("genSearchMatches");
        if (!tCollectSearchMatches(pDoc, sSearchText, pContext, bRegEx, aCounts))
            return;
    }
    // Created once and exclusively: a name that is made, deleted and made
    // again could be taken over in between.
    std::wstring sPath;
    const int nFD = tCreatePrivateTempFile(L"wqM", L".txt", sPath);
    // On success fdopen takes over the descriptor, and fclose alone closes it. If fdopen fails,
    // the descriptor and the file already exist and both must be cleared away here; with a
    // negative nFD there is nothing to remove.
    FILE* pFile = nFD >= 0 ? fdopen(nFD, "wb") : nullptr;
    if (!pFile)
    {
        if (nFD >= 0)
        {
            close(nFD);
            tRmFile(sPath.c_str());
        }
        vkLogVisibleWarning(L"Failed to create temporary file to save the results");
        return;
    }
    const std::string sLines = tSearchMatchesReport(aCounts);
    // The byte order mark tells the viewer that the file is UTF-8. Only the file gets it; the
    // program's window is given sLines, where the mark would be a stray character.
    const std::string sReport = "\xEF\xBB\xBF" + sLines;
    // A short write is only noted here, because the file must be closed in either case. fclose
    // flushes the buffer, so a full disk may show up only there; it therefore stands first in the
    // condition below.
    const bool bWritten = std::fwrite(sReport.data(), 1, sReport.size(), pFile) == sReport.size();
    if (std::fclose(pFile) != 0 || !bWritten)
    {
        tRmFile(sPath.c_str());
        vkLogVisibleWarning(L"Failed to create temporary file to save the results");
        return;
    }
    // While the random-action stress tests run the report is deleted unshown.
    const auto& fnRunning = tServiceHooks().StressTests.fRunning;
    // An unset hook counts as not running. After opening, the file is left in place, since the
    // viewer may read it after this function has returned.
    if (fnRunning && fnRunning())
        tRmFile(sPath.c_str());
    else
        tOpenMatchesReport(sPath, sLines);
}
