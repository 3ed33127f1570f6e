#include "foundation/vkPrompt.h"

#include "foundation/vkLog.h"
#include "foundation/vkThreads.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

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
    if (!wxTheApp || !wxTheApp->IsGUI())
        return nDefault;
    // The style's own default button follows the caller's default answer.
    long nDialogStyle = nStyle;
    if ((nStyle & wxYES_NO) && nDefault == wxNO)
        nDialogStyle |= wxNO_DEFAULT;
    wxMessageDialog dlg(wxTheApp->GetTopWindow(), wxString(sText), wxString(sTitle), nDialogStyle);
    return tAnswerOfId(dlg.ShowModal(), nDefault);
}

void tPromptSetAnswerer(tfPromptAnswerer fAnswerer)
{
    std::lock_guard<std::mutex> lock(tAnswererLock());
    tAnswerer() = std::move(fAnswerer);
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
    else if (wxTheApp && wxTheApp->IsGUI() && fShow)
        bOK = fShow(asWork);
    else
        return false;
    if (bOK)
        asTexts = std::move(asWork);
    return bOK;
}
