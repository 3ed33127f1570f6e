#include "foundation/vkPrompt.h"

#include "foundation/vkLibraryWindows.h"
#include "foundation/vkLog.h"
#include "foundation/vkThreads.h"

#include <wx/app.h>
#include <wx/defs.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace
{
std::atomic<bool> g_bNoUserInteraction{false};

std::mutex& tAnswererLock()
{
    static std::mutex m;
    return m;
}

tfPromptAnswerer& tAnswerer()
{
    static tfPromptAnswerer f;
    return f;
}

tfPromptFileAnswerer& tFileAnswerer()
{
    static tfPromptFileAnswerer f;
    return f;
}

tfPromptFileAnswerer tCurrentFileAnswerer()
{
    std::lock_guard<std::mutex> lock(tAnswererLock());
    return tFileAnswerer();
}

// The driver and the dialogs handed to it that are still open; touched on
// the main thread only.
tfPromptDialogDriver& tDriver()
{
    static tfPromptDialogDriver f;
    return f;
}

std::vector<wxDialog*>& tDrivenDialogs()
{
    static std::vector<wxDialog*> a;
    return a;
}

const wchar_t* tKindOfStyle(long nStyle)
{
    if (nStyle & wxICON_WARNING)
        return L"WARNING:";
    if (nStyle & wxICON_ERROR)
        return L"ERROR:";
    if (nStyle & wxICON_QUESTION)
        return L"QUESTION:";
    if (nStyle & wxICON_INFORMATION)
        return L"INFO:";
    return L"";
}

// The dialog answers with IDs; callers expect the message-box answers.
int tAnswerOfId(int nId, int nDefault)
{
    switch (nId)
    {
    case wxID_YES: return wxYES;
    case wxID_NO: return wxNO;
    case wxID_OK: return wxOK;
    case wxID_CANCEL: return wxCANCEL;
    default: return nDefault;
    }
}
}

// Asked of the console application base: in a console tool the instance
// is no wxApp, which wxTheApp would take it for.
bool tGuiRunning()
{
    const wxAppConsole* pApp = wxAppConsole::GetInstance();
    return pApp && pApp->IsGUI();
}

void tPromptSetNoUserInteraction(bool b) { g_bNoUserInteraction = b; }
bool tPromptNoUserInteraction() { return g_bNoUserInteraction; }

int tPromptMessageBox(const std::wstring& sText, const std::wstring& sTitle, long nStyle, int nDefault)
{
    if (g_bNoUserInteraction)
    {
        vkLog(L"MSG:%s%s", tKindOfStyle(nStyle), sText.c_str());
        return nDefault;
    }
    if (!tcThreads::IsMainThread())
        return nDefault;
    tfPromptAnswerer fAnswerer;
    {
        std::lock_guard<std::mutex> lock(tAnswererLock());
        fAnswerer = tAnswerer();
    }
    if (fAnswerer)
        return fAnswerer(sText, sTitle, nStyle, nDefault);
    const auto pfnMessageDialog = tGetLibraryWindows().pfnMessageDialog;
    if (!tGuiRunning() || !pfnMessageDialog)
        return nDefault;
    // The style's own default button follows the caller's default answer.
    long nDialogStyle = nStyle;
    if ((nStyle & wxYES_NO) && nDefault == wxNO)
        nDialogStyle |= wxNO_DEFAULT;
    return tAnswerOfId(pfnMessageDialog(sText, sTitle, nDialogStyle), nDefault);
}

void tPromptSetAnswerer(tfPromptAnswerer fAnswerer)
{
    std::lock_guard<std::mutex> lock(tAnswererLock());
    tAnswerer() = std::move(fAnswerer);
}

bool tPromptHasAnswerer()
{
    std::lock_guard<std::mutex> lock(tAnswererLock());
    return static_cast<bool>(tAnswerer());
}

bool tPromptMayShowProgress()
{
    return !g_bNoUserInteraction && tcThreads::IsMainThread() && tGuiRunning() && tGetLibraryWindows().pfnOpenProgress;
}

bool tPromptMayShowModal()
{
    return !g_bNoUserInteraction && tcThreads::IsMainThread() && tGuiRunning();
}

void tPromptSetFileAnswerer(tfPromptFileAnswerer fAnswerer)
{
    std::lock_guard<std::mutex> lock(tAnswererLock());
    tFileAnswerer() = std::move(fAnswerer);
}

bool tPromptMayAskFile()
{
    if (g_bNoUserInteraction || !tcThreads::IsMainThread())
        return false;
    return tCurrentFileAnswerer() || (tGuiRunning() && tGetLibraryWindows().pfnFileDialog);
}

int tPromptAskFile(const tsPromptFileRequest& request, std::vector<std::wstring>& aPaths)
{
    aPaths.clear();
    if (!tPromptMayAskFile())
        return wxID_CANCEL;
    if (tfPromptFileAnswerer fAnswerer = tCurrentFileAnswerer())
    {
        if (fAnswerer(request, aPaths))
            return wxID_OK;
        aPaths.clear();
        return wxID_CANCEL;
    }
    return tGetLibraryWindows().pfnFileDialog(request, aPaths);
}

void tPromptSetDialogDriver(tfPromptDialogDriver fDriver)
{
    if (!tcThreads::IsMainThread())
        return;
    static bool bRegistered = false;
    tDrivenDialogs().clear();
    tDriver() = std::move(fDriver);
    // The toolkit refuses to unregister a hook it does not know.
    const auto pfnWatch = tGetLibraryWindows().pfnWatchModalDialogs;
    if (bool(tDriver()) != bRegistered && pfnWatch)
    {
        pfnWatch(!bRegistered);
        bRegistered = !bRegistered;
    }
}

void tPromptDriveDialog(wxDialog* pDialog)
{
    wxAppConsole* pApp = wxAppConsole::GetInstance();
    if (!pDialog || !tDriver() || !tcThreads::IsMainThread() || !pApp)
        return;
    // Some dialogs pass the toolkit's hook twice (their own ShowModal and
    // the base class's); the driver gets each once.
    auto& a = tDrivenDialogs();
    if (std::find(a.begin(), a.end(), pDialog) != a.end())
        return;
    a.push_back(pDialog);
    // Queued, so that the driver runs inside the dialog's own loop (or the
    // next event handling after a progress dialog opened).
    pApp->CallAfter([pDialog] {
        auto& a = tDrivenDialogs();
        if (std::find(a.begin(), a.end(), pDialog) == a.end())
            return;
        // A copy: the driver may replace itself.
        tfPromptDialogDriver fDriver = tDriver();
        if (fDriver)
            fDriver(pDialog);
    });
}

void tPromptForgetDialog(wxDialog* pDialog)
{
    auto& a = tDrivenDialogs();
    a.erase(std::remove(a.begin(), a.end(), pDialog), a.end());
}

namespace
{
tfPromptTextAnswerer& tTextAnswerer()
{
    static tfPromptTextAnswerer f;
    return f;
}
}

void tPromptSetTextAnswerer(tfPromptTextAnswerer fAnswerer)
{
    std::lock_guard<std::mutex> lock(tAnswererLock());
    tTextAnswerer() = std::move(fAnswerer);
}

bool tPromptTextEntry(const std::wstring& sMessage, const std::wstring& sCaption,
                      const std::vector<std::wstring>& asLabels, std::vector<std::wstring>& asTexts,
                      const std::function<bool(std::vector<std::wstring>& asTexts)>& fShow)
{
    if (g_bNoUserInteraction || !tcThreads::IsMainThread())
        return false;
    tfPromptTextAnswerer fAnswerer;
    {
        std::lock_guard<std::mutex> lock(tAnswererLock());
        fAnswerer = tTextAnswerer();
    }
    std::vector<std::wstring> asWork = asTexts;
    bool bOK;
    if (fAnswerer)
        bOK = fAnswerer(sMessage, sCaption, asLabels, asWork);
    else if (tPromptMayShowModal() && fShow)
        bOK = fShow(asWork);
    else
        return false;
    if (bOK)
        asTexts = std::move(asWork);
    return bOK;
}
