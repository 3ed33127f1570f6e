/*
 * Packs the command files of a publishing run into zip archives and sends them through one shared
 * work queue while a progress window counts the results. Prepare checks the output folder, fills
 * the context, may switch the document's style set and may ask for the password; Finish closes the
 * writer and switches the style set back. QueueUploads then packs the writer's files, one archive
 * each, and queues a send job per archive. The queue and the window are globals: the window
 * pointer blocks a second upload while it is set, and the shut-down wait lasts until it is null
 * again.
 */
#include "exporters/OnlinePublishingUpload.h"

#include "exporters/DlgQueueProgress.h"
#include "exporters/OnlinePublishingContext.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "foundation/vkWorkQueue.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkNodeHelpers.h"
#include "model/vkStyle.h"
#include "settings/vkOptions.h"
#include "settings/vkSettingKey.h"
#include "services/vkHTTPAccess.h"
#include "services/vkTextInput.h"
#include "services/vkWorkSendFile.h"
#include "services/vkFrameFace.h"

#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/msgdlg.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <curl/curl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

tcWorkQueue* g_pUploadWorkQueue = nullptr;
CDlgQueueProgress* g_pQueueProgressDialog = nullptr;

namespace
{
// What the receiving script expects unless the setting says otherwise.
constexpr tsSettingKey kMagicKey{L"/Exporters/OnlinePublishing", L"Magic", tTYPE_STRING, L"wqTermPublish01",
                                 tMETATYPE_UNSPECIFIED,
                                 L"[Advanced] Sender key that the receiving publish script checks (must equal the "
                                 L"script's value)"};

// Either of two switches, the application's or the prompt layer's, is enough to forbid questions;
// callers must then take the answer that needs no user.
bool tUploadUserInteraction()
{
    return !g_App.GetNoUserInteraction() && !tPromptNoUserInteraction();
}

}

tsOnlineUploadLimits& tOnlineUploadLimits()
{
    // One object for the whole program, handed out by reference so that a caller can change it.
    // QueueUploads copies it before it makes its jobs, so a change reaches later runs only.
    static tsOnlineUploadLimits s_Limits;
    return s_Limits;
}

std::string tOnlinePublishingMagic()
{
    tcOptions* pOptions = tGetOptions();
    const std::wstring s = pOptions ? pOptions->GetStringS(kMagicKey.m_sPath, kMagicKey.m_sKey, kMagicKey.m_sDefault)
                                    : std::wstring(kMagicKey.m_sDefault);
    return tToUTF8(s);
}

void tDeclareOnlinePublishingMagic()
{
    if (tcOptions* pOptions = tGetOptions())
        tDeclareSetting(*pOptions, kMagicKey);
}

// Answers true in doubt: an address that cannot be parsed counts as cleartext, and so does a
// failure to get a parser. Without a password there is nothing to protect and the address is not
// looked at.
bool tOnlineUploadIsCleartext(const std::wstring& sURL, const std::wstring& sPassword)
{
    if (sPassword.empty())
        return false;
    const std::string s = tToUTF8(sURL);
    CURLU* pURL = curl_url();
    if (!pURL)
        return true;
    std::string sScheme, sHost;
    // With no flags set curl does not guess a scheme, so "example.com/publish" fails to parse and
    // the function ends up returning true.
    bool bParsed = curl_url_set(pURL, CURLUPART_URL, s.c_str(), 0) == CURLUE_OK;
    char* p = nullptr;
    if (bParsed && curl_url_get(pURL, CURLUPART_SCHEME, &p, 0) == CURLUE_OK && p)
        sScheme = p;
    curl_free(p);
    // Must be cleared after the free: when the next condition stops early, p is not written again
    // and the second curl_free would release the same string twice.
    p = nullptr;
    if (bParsed && curl_url_get(pURL, CURLUPART_HOST, &p, 0) == CURLUE_OK && p)
        sHost = p;
    curl_free(p);
    curl_url_cleanup(pURL);
    // Lower case makes the comparisons below hold for "HTTPS" or "LocalHost". The cast to unsigned
    // char is needed because tolower is undefined for negative char values.
    for (char& c : sScheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : sHost)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!bParsed)
        return true;
    if (sScheme == "https")
        return false;
    const bool bLoopbackIPv4 =
        sHost.rfind("127.", 0) == 0 && sHost.find_first_not_of("0123456789.") == std::string::npos;
    return !(sHost == "localhost" || sHost == "[::1]" || sHost == "::1" || bLoopbackIPv4);
}

bool tPackOnlineCommandFile(const std::wstring& sFile, const std::wstring& sZip)
{
    // An archive left by an earlier run goes first, so that a failure further down cannot leave
    // old contents under this name.
    if (tFileExists(sZip))
        std::remove(tToUTF8(sZip).c_str());
    FILE* pIn = std::fopen(tToUTF8(sFile).c_str(), "rb");
    if (!pIn)
        return false;
    std::string sBytes;
    char aBuffer[65536];
    size_t n;
    while ((n = std::fread(aBuffer, 1, sizeof aBuffer, pIn)) > 0)
        sBytes.append(aBuffer, n);
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart and
    // has to be asked before the file is closed.
    const bool bReadOK = !std::ferror(pIn);
    std::fclose(pIn);
    if (!bReadOK || sBytes.empty())
        return false;
    bool bOK;
    {
        // The inner block ends the life of both streams before a failed archive is removed below.
        wxFFileOutputStream out(wxString(sZip), "wb");
        if (!out.IsOk())
            return false;
        wxZipOutputStream zip(out, 9, wxConvUTF8);
        // Each step runs only if the one before succeeded. The two Close calls belong to the
        // result, since the zip directory and buffered bytes are written there and a full disk may
        // show only then.
        bOK = zip.PutNextEntry("commands.sql", wxDateTime::Now()) && zip.Write(sBytes.data(), sBytes.size()).IsOk() &&
              zip.CloseEntry() && zip.Close() && out.Close();
    }
    if (!bOK)
        std::remove(tToUTF8(sZip).c_str());
    return bOK;
}

// Works on a copy of the caller's options, or of m_Options when none are given. Returns false,
// after telling the user, when the folder or the context cannot be made ready; the style set has
// not been touched at that point.
bool tsOnlinePublishingContext::Prepare(tcDocument* pDoc, const tsOnlinePublishingOptions* pOptions,
                                        const SExportOptions& exportOptions)
{
    m_pDoc = pDoc;
    tsOnlinePublishingOptions options = pOptions ? *pOptions : m_Options;
    options.m_ExportOptions = exportOptions;
    tStrPathAddBackslashW(options.m_sOutputFolder);
    // mkdir makes the last folder of the path only. Its result is ignored because the test that
    // follows decides, which also covers a folder made by someone else meanwhile.
    if (!tIsFolder(options.m_sOutputFolder))
        ::mkdir(tToUTF8(options.m_sOutputFolder).c_str(), 0777);
    if (!tIsFolder(options.m_sOutputFolder))
    {
        tPromptMessageBox(L"Error: Output folder does not exist", wxString(wxMessageBoxCaptionStr).ToStdWstring(),
                          wxOK, wxOK);
        return false;
    }
    vkLog(L"******>> Langs[%d]", 1);
    std::wstring sError;
    if (!tPrepareOnlineContext(*this, pDoc, options, sError))
    {
        tPromptMessageBox(sError, tLocText("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, wxOK);
        return false;
    }
    m_Options.m_bTermDocument = pDoc && tIsTermDocument(pDoc);
    // -1 means that no style set was switched; Finish restores only a value of 0 or more. The
    // first set whose name equals m_sStyleSet is taken, and with no match the current one stays.
    m_nSavedStyleSet = -1;
    if (pDoc && !m_Options.m_sStyleSet.empty())
        for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
        {
            tcStyles* pStyles = pDoc->GetStyleSet(i);
            const wchar_t* sName = pStyles ? pStyles->GetName() : nullptr;
            if (sName && m_Options.m_sStyleSet == sName)
            {
                m_nSavedStyleSet = pDoc->GetCurrentStyleSet();
                pDoc->SetCurrentStyleSet(i);
                break;
            }
        }
    // Cancelling the dialog leaves the password empty and does not make Prepare fail.
    if (!m_Options.m_sPublishURL.empty() && m_Options.m_sPublishPassword.empty() && tUploadUserInteraction())
    {
        std::vector<tsTextInputField> aFields;
        aFields.emplace_back(L"Password", L"", true);
        if (tShowTextInputDialog(nullptr, aFields, L"Enter publish password", L"Publish to Web"))
            m_Options.m_sPublishPassword = aFields[0].m_sResult;
    }
    return true;
}

void tsOnlinePublishingContext::Finish()
{
    m_Writer.Close();
    if (m_nSavedStyleSet >= 0)
    {
        if (m_pDoc)
            m_pDoc->SetCurrentStyleSet(m_nSavedStyleSet);
        // Reset so that a second Finish does not switch the style set again.
        m_nSavedStyleSet = -1;
    }
}

namespace
{
void tTellLostCommandFile(const std::wstring& sFile, const wchar_t* sWhat)
{
    tPromptMessageBox(L"The command file \"" + sFile + L"\" " + sWhat + L"; nothing was uploaded.",
                      tLocText("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, wxOK);
}
}

bool tsOnlinePublishingContext::CheckCommandFiles() const
{
    if (m_Writer.GetFailedFile().empty())
        return true;
    tTellLostCommandFile(m_Writer.GetFailedFile(), L"could not be written");
    return false;
}

// False means that a command file is missing or could not be packed, and the user has been told. A
// run without an address, a refused or blocked upload and a failed curl start all return true, as
// the export itself is complete.
bool tsOnlinePublishingContext::QueueUploads()
{
    const tsOnlinePublishingOptions& o = m_Options;
    if (o.m_sPublishURL.empty())
        return true;
    // Both windows would take results from the one queue: neither count
    // would hold.
    if (g_pQueueProgressDialog)
    {
        vkLogVisibleWarning(L"An earlier publish is still uploading; this run's files were not uploaded");
        return true;
    }
    if (tOnlineUploadIsCleartext(o.m_sPublishURL, o.m_sPublishPassword))
    {
        const std::wstring sText = L"The publish address uses plain http, so the publish password would travel "
                                   L"unencrypted to " + o.m_sPublishURL + L". Upload anyway?";
        // Without interaction the upload is refused unasked; otherwise any answer but Yes refuses
        // it.
        if (!tUploadUserInteraction() ||
            tPromptMessageBox(sText, tLocText("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                              wxNO) != wxYES)
        {
            vkLogVisibleWarning(L"Upload refused: the password would be sent unencrypted over plain http");
            return true;
        }
    }
    if (!tCURLInit())
    {
        vkLogVisibleWarning(L"tCURLInit failed");
        return true;
    }
    // Every file is packed before any is sent: a publish that lacks one of
    // its chunks is not sent at all.
    std::vector<std::wstring> asZips;
    for (const std::wstring& sFile : m_Writer.m_asFiles)
    {
        const std::wstring sZip = sFile + L".zip";
        if (tPackOnlineCommandFile(sFile, sZip))
        {
            asZips.push_back(sZip);
            continue;
        }
        // Packing fails for missing, unreadable and empty files alike, so the file is examined
        // again: not a regular file or a size above 0 stops the upload, while an empty file is
        // passed over.
        struct stat st;
        if (::stat(tToUTF8(sFile).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        {
            tTellLostCommandFile(sFile, L"is missing");
            return false;
        }
        if (st.st_size > 0)
        {
            tTellLostCommandFile(sFile, L"could not be packed for the upload");
            return false;
        }
    }
    if (!g_pUploadWorkQueue)
    {
        g_pUploadWorkQueue = new tcWorkQueue();
        g_pUploadWorkQueue->Start(1, 50);
    }
    const std::string sURL = tToUTF8(o.m_sPublishURL);
    const tsOnlineUploadLimits limits = tOnlineUploadLimits();
    unsigned nQueued = 0;
    for (const std::wstring& sZip : asZips)
    {
        std::map<std::string, std::string> aFields;
        aFields["magic"] = tOnlinePublishingMagic();
        aFields["uploadpass"] = tToUTF8(o.m_sPublishPassword);
        vkLog(L"QUEUE: %s", sZip.c_str());
        auto* pJob = new tcWorkSendFile(sZip, sURL, &aFields, 2);
        // The limits and the redirect rule are set before EnqueueWork, because the worker may
        // start on the job at once.
        pJob->m_nConnectTimeoutSeconds = limits.nConnectSeconds;
        pJob->m_nStallSeconds = limits.nStallSeconds;
        pJob->m_bSameHostRedirectsOnly = true;
        g_pUploadWorkQueue->EnqueueWork(pJob);
        ++nQueued;
    }
    // With nothing queued no window is opened, as no result would ever arrive for it to count.
    if (nQueued == 0)
        return true;
    const std::wstring sLabel = L"URL=" + o.m_sPublishURL + L" TablePrefix=" + o.m_sTablePrefix;
    g_pQueueProgressDialog = new CDlgQueueProgress(g_pUploadWorkQueue, nQueued, sLabel);
    g_pQueueProgressDialog->Show();
    return true;
}

void tWaitForExistingExportToFinish()
{
    if (!g_pQueueProgressDialog)
        return;
    tcDebugInfo debug("tWaitForExistingExportToFinish");
    vkLog(L"tWaitForExistingExportToFinish");
    // Nothing in the loop resets the pointer itself; that has to happen while events are handled,
    // hence the Yield and the idle call. The sleep keeps the loop from using a whole processor.
    while (g_pQueueProgressDialog)
    {
        if (wxTheApp)
            wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        tFakeIdleProcessMessageLoop(10);
    }
}
