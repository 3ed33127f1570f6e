/*
 * Keeps one update dialog, a list of download entries and one pending installer, all in globals of
 * this unit. tUpdateSetInstaller only records the package and its origin; the work happens in the
 * dialog's destructor, which either drops the package after tUpdateDownloadAbandon or hands it to
 * tUpdateRunInstaller. That function copies the package, checks the copy, starts it and then asks
 * the program to exit. Closing the window merely hides it, so nothing starts until the dialog is
 * really destroyed.
 */
#include "services/vkDlgUpdate.h"

#include "foundation/vkDebug.h"
#include "foundation/vkExternalTools.h"
#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "settings/vkConfig.h"
#include "services/vkDlgProxy.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/fileconf.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <cerrno>
#include <cwctype>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
CDlgUpdate* g_pDlgUpdate = nullptr;
tsUpdateDownloads g_Downloads;
// Path and origin belong together: tUpdateSetInstaller sets both, and the dialog's destructor uses
// them up.
std::wstring g_sInstallerPath, g_sInstallerOrigin;
// Holds for one dialog only: the destructor that acts on it sets it back to false.
bool g_bAbandon = false;
std::function<void()> g_fExitRequest;

wxString tUpdateText(const char* sKey) { return wxString(g_LocEngine.FindTranslation(sKey)); }

// Close(false) lets the main window veto, for example when the user cancels a save question. With
// no usable top window there is nothing to close, so the main loop is ended directly.
void tUpdateDefaultExitRequest()
{
    if (!wxTheApp)
        return;
    wxWindow* pTop = wxTheApp->GetTopWindow();
    if (pTop && !pTop->IsBeingDeleted())
        pTop->Close(false);
    else
        wxTheApp->ExitMainLoop();
}

bool tUpdateFileExists(const std::wstring& sPath) { return !sPath.empty() && access(tToUTF8(sPath).c_str(), F_OK) == 0; }

void tUpdateDeleteFile(const std::wstring& sPath)
{
    if (!sPath.empty())
        unlink(tToUTF8(sPath).c_str());
}

bool tUpdateIsHttps(const std::wstring& sOrigin)
{
    if (sOrigin.size() <= 8)
        return false;
    std::wstring sScheme = sOrigin.substr(0, 8);
    for (wchar_t& c : sScheme)
        c = static_cast<wchar_t>(std::towlower(c));
    return sScheme == L"https://";
}

std::wstring tUpdateKeyring()
{
    if (!g_pConfig)
        return std::wstring();
    return g_pConfig->Read(L"/Update/InstallerKeyring", wxString()).ToStdWstring();
}

// The name's extension (".run", ".deb"), which tells the desktop what the
// file is; empty when it has none of letters and digits.
std::wstring tUpdateExtension(const std::wstring& sPath)
{
    // The dot must come after the last slash, so "/dir.d/file" has no extension. At most 16
    // characters may follow it: for "setup.run" the dot is at 5 and the size is 9, and 9 - 5 = 4
    // gives ".run".
    const size_t nSlash = sPath.rfind(L'/');
    const size_t nDot = sPath.rfind(L'.');
    if (nDot == std::wstring::npos || (nSlash != std::wstring::npos && nDot < nSlash) || nDot + 1 == sPath.size() ||
        sPath.size() - nDot > 17)
        return std::wstring();
    for (size_t i = nDot + 1; i < sPath.size(); ++i)
        if (!std::iswalnum(sPath[i]) || sPath[i] > 0x7F)
            return std::wstring();
    return sPath.substr(nDot);
}

// Copies the package through one open descriptor into a new file of the
// per-user private folder (mode 0700, the file 0600), where no other user
// can change or swap it between its check and its start; empty when the
// package is no regular file or cannot be copied.
std::wstring tUpdatePrivateCopy(const std::wstring& sPath)
{
    if (sPath.empty())
        return std::wstring();
    // O_NOFOLLOW refuses a symbolic link as the last part of the path. The type is then asked of
    // the open descriptor, not of the path, so the file examined is the one that gets read.
    const int fdIn = open(tToUTF8(sPath).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fdIn < 0)
        return std::wstring();
    std::wstring sCopy;
    struct stat st;
    const int fdOut = fstat(fdIn, &st) == 0 && S_ISREG(st.st_mode)
                          ? tCreatePrivateTempFile(L"wqI", tUpdateExtension(sPath), sCopy)
                          : -1;
    bool bOK = fdOut >= 0;
    std::vector<char> aBuffer(size_t(1) << 16);
    while (bOK)
    {
        const ssize_t nRead = read(fdIn, aBuffer.data(), aBuffer.size());
        if (nRead == 0)
            break;
        if (nRead < 0)
        {
            // A read interrupted by a signal is tried again; any other error ends the loop through
            // bOK.
            bOK = errno == EINTR;
            continue;
        }
        // A write may take only part of the block. If 65536 bytes were read and 40000 written, the
        // next round writes the other 25536 from offset 40000.
        for (ssize_t nDone = 0; bOK && nDone < nRead;)
        {
            const ssize_t n = write(fdOut, aBuffer.data() + nDone, static_cast<size_t>(nRead - nDone));
            if (n > 0)
                nDone += n;
            else if (n < 0 && errno != EINTR)
                bOK = false;
        }
    }
    close(fdIn);
    // Some write errors are reported only by close, so a failure here also discards the copy.
    if (fdOut >= 0 && close(fdOut) != 0)
        bOK = false;
    if (bOK)
        return sCopy;
    tUpdateDeleteFile(sCopy);
    return std::wstring();
}

// Returns without asking for an exit when the package is refused or does not start, so the program
// goes on running. A refusal deletes the copy, the package and its signature; a failed start
// deletes only the copy and keeps the download.
void tUpdateRunInstaller()
{
    // The globals are emptied before anything else happens, so a dialog destroyed later cannot
    // start the same package again.
    const std::wstring sPath = g_sInstallerPath;
    const std::wstring sOrigin = g_sInstallerOrigin;
    g_sInstallerPath.clear();
    g_sInstallerOrigin.clear();
    vkLog(L"Execute:%s", sPath.c_str());
    // The copy is what is checked and what starts, never the path again.
    const std::wstring sCopy = tUpdatePrivateCopy(sPath);
    // The signature is looked up beside the original path, because only the package itself was
    // copied. An empty sCopy means that copying failed, and no check is run then.
    const teInstallerCheck eCheck = sCopy.empty() ? teInstallerCheck::INSTALLER_UNREADABLE
                                                  : tCheckInstallerFiles(sCopy, sPath + L".sig", sOrigin);
    if (eCheck != teInstallerCheck::INSTALLER_OK)
    {
        vkLogError(L"The downloaded installer %s was refused (%s) and deleted", sPath.c_str(),
                   tInstallerCheckText(eCheck));
        tUpdateDeleteFile(sCopy);
        tUpdateDeleteFile(sPath);
        tUpdateDeleteFile(sPath + L".sig");
        return;
    }
    if (!tShellExecuteW(tPathAsArgument(sCopy), std::wstring()))
    {
        vkLogError(L"The installer %s could not be started", sPath.c_str());
        tUpdateDeleteFile(sCopy);
        return;
    }
    // The program ends the normal way, so that its settings are written.
    if (g_fExitRequest)
        g_fExitRequest();
    else
        tUpdateDefaultExitRequest();
}
}  // namespace

wxBEGIN_EVENT_TABLE(CDlgUpdate, wxDialog)
    EVT_CLOSE(CDlgUpdate::OnClose)
wxEND_EVENT_TABLE()

CDlgUpdate::CDlgUpdate(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, tUpdateText("MESSAGETITLE_UPDATE"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX | wxMAXIMIZE_BOX)
{
    m_pContext.reset(new tcDebugContext(L"DlgUpdate"));
    if (g_pConfig)
    {
        const tsProxySettings proxy = tReadProxySettings();
        m_sProxy = proxy.sProxy;
        m_sProxyUser = proxy.sUser;
        m_sProxyPassword = proxy.sPassword;
    }
    wxBoxSizer* pTop = new wxBoxSizer(wxVERTICAL);
    // The 37 trailing spaces widen the text, and with it the fitted dialog and its gauge.
    pTop->Add(new wxStaticText(this, wxID_ANY, tUpdateText("UPDATE_CHECKFORUPDATES") + wxString(37, L' ')), 0,
              wxALL, 10);
    // The gauge counts in thousandths: a value of 250 shows a quarter.
    m_pGauge = new wxGauge(this, wxID_ANY, 1000, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL,
                           wxDefaultValidator, "gauge");
    m_pGauge->SetValue(0);
    pTop->Add(m_pGauge, 0, wxEXPAND | wxALL, 5);
    pTop->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND);
    pTop->Add(new wxButton(this, wxID_OK, tUpdateText("DIALOG_OK")), 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizerAndFit(pTop);
    Centre(wxBOTH);
}

CDlgUpdate::~CDlgUpdate()
{
    // tCloseUpdateDialog forgets the dialog before it is destroyed, so a newer one may be
    // registered by now; its pointer must stay.
    if (g_pDlgUpdate == this)
        g_pDlgUpdate = nullptr;
    if (g_bAbandon)
    {
        vkLog(L"Abandoning update check");
        g_bAbandon = false;
        // An abandoned update leaves nothing for a later dialog to start.
        g_sInstallerPath.clear();
        g_sInstallerOrigin.clear();
        // Events already queued are handled here, before the program goes on exiting.
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        vkLog(L"Done abandoning updated check, continue exiting program");
    }
    else if (!g_sInstallerPath.empty())
        tUpdateRunInstaller();
    m_pContext.reset();
}

// Neither skips the event nor destroys the window, so the dialog and its gauge live on and
// tShowUpdateDialog returns the same object again.
void CDlgUpdate::OnClose(wxCloseEvent&) { Hide(); }

// The parent counts only when a dialog is made; an existing one keeps the parent it has.
CDlgUpdate* tShowUpdateDialog(wxWindow* pParent)
{
    if (!g_pDlgUpdate)
        g_pDlgUpdate = new CDlgUpdate(pParent);
    return g_pDlgUpdate;
}

void tCloseUpdateDialog()
{
    CDlgUpdate* pDialog = g_pDlgUpdate;
    if (!pDialog)
        return;
    // Forgotten first, so a call to tShowUpdateDialog from now on makes a new dialog instead of
    // returning the one about to go. Close only hides it through OnClose; Destroy is what leads to
    // the destructor and a pending installer.
    g_pDlgUpdate = nullptr;
    pDialog->Close(false);
    pDialog->Destroy();
}

const tsUpdateDownloads& tUpdateDownloads() { return g_Downloads; }

void tUpdateDownloadAdd(const std::wstring& sWhat, const std::wstring& sText, bool bFlag)
{
    std::wstring sPath;
    const int fd = tCreatePrivateTempFile(L"wqU", L"", sPath);
    // On success the stream owns the descriptor, and closing the stream closes both. If fdopen
    // fails, the descriptor is still ours and is closed below.
    FILE* pFile = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!pFile)
    {
        if (fd >= 0)
            close(fd);
        vkLog(L"%s", sPath.c_str());
        vkLog(L"%s", sText.c_str());
        vkLog(L"%s", sWhat.c_str());
        tUpdateDeleteFile(sPath);
        return;
    }
    // The lists grow only after the file and its stream exist, so a failure leaves all four at the
    // same length.
    g_Downloads.asPaths.push_back(sPath);
    g_Downloads.apFiles.push_back(pFile);
    g_Downloads.asTexts.push_back(sText);
    g_Downloads.abFlags.push_back(bFlag);
}

void tUpdateDownloadRemove(int nIndex)
{
    // Checking one list is enough because all four have the same length. Later entries move down:
    // after index 1 of three is removed, the former index 2 is index 1, so indexes kept elsewhere
    // must be adjusted.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= g_Downloads.asPaths.size())
        return;
    tUpdateDeleteFile(g_Downloads.asPaths[nIndex]);
    g_Downloads.asPaths.erase(g_Downloads.asPaths.begin() + nIndex);
    g_Downloads.apFiles.erase(g_Downloads.apFiles.begin() + nIndex);
    g_Downloads.asTexts.erase(g_Downloads.asTexts.begin() + nIndex);
    g_Downloads.abFlags.erase(g_Downloads.abFlags.begin() + nIndex);
}

void tUpdateDownloadClear()
{
    vkLog(L"Clear");
    g_Downloads = tsUpdateDownloads();
}

void tUpdateDownloadAbandon() { g_bAbandon = true; }

void tUpdateSetInstaller(const std::wstring& sPath, const std::wstring& sOrigin)
{
    g_sInstallerPath = sPath;
    // An origin without a path would have no meaning, so clearing the path clears it too.
    g_sInstallerOrigin = sPath.empty() ? std::wstring() : sOrigin;
}

teInstallerCheck tCheckInstaller(const std::wstring& sPath, const std::wstring& sOrigin)
{
    return tCheckInstallerFiles(sPath, sPath + L".sig", sOrigin);
}

teInstallerCheck tCheckInstallerFiles(const std::wstring& sPath, const std::wstring& sSignature,
                                      const std::wstring& sOrigin)
{
    // The tests run in a fixed order and the first failure is the one reported; gpgv starts only
    // when the origin, keyring, package and signature have all passed.
    if (!tUpdateIsHttps(sOrigin))
        return teInstallerCheck::INSTALLER_NOT_HTTPS;
    const std::wstring sKeyring = tUpdateKeyring();
    if (sKeyring.empty() || !tUpdateFileExists(sKeyring))
        return teInstallerCheck::INSTALLER_NO_KEYRING;
    if (!tUpdateFileExists(sPath) || !tUpdateFileExists(sSignature))
        return teInstallerCheck::INSTALLER_NO_SIGNATURE;
    std::string sOut, sErr;
    std::wstring sReason;
    // gpgv expects the detached signature first and the signed file after it. The "--" ends the
    // options, so neither path can be taken for one.
    const long nExit = tSpawnAndDrain({L"gpgv", L"--keyring", tPathAsArgument(sKeyring), L"--",
                                       tPathAsArgument(sSignature), tPathAsArgument(sPath)},
                                      sOut, sErr, sReason);
    // Only exit code 0 counts as verified; every other result is reported as a bad signature, with
    // the error output in the log.
    if (nExit != 0)
    {
        vkLog(L"gpgv: %d %s", static_cast<int>(nExit), tFromUTF8(sErr).c_str());
        return teInstallerCheck::INSTALLER_BAD_SIGNATURE;
    }
    return teInstallerCheck::INSTALLER_OK;
}

const wchar_t* tInstallerCheckText(teInstallerCheck eCheck)
{
    switch (eCheck)
    {
    case teInstallerCheck::INSTALLER_OK: return L"verified";
    case teInstallerCheck::INSTALLER_NOT_HTTPS: return L"not downloaded over HTTPS";
    case teInstallerCheck::INSTALLER_NO_KEYRING: return L"no signing keyring is configured in /Update InstallerKeyring";
    case teInstallerCheck::INSTALLER_NO_SIGNATURE: return L"no detached signature beside it";
    case teInstallerCheck::INSTALLER_BAD_SIGNATURE: return L"the signature does not check";
    case teInstallerCheck::INSTALLER_UNREADABLE: return L"it cannot be read into the private temporary folder";
    }
    // Reached only by a value outside the enumeration; a new enumerator needs its own case above.
    return L"";
}

void tSetUpdateExitRequest(std::function<void()> fRequest) { g_fExitRequest = std::move(fRequest); }
