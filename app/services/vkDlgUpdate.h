// The update-download dialog: one progress window, the list of download
// entries (private temporary files) beside it, and the installer that is
// started when the dialog goes away. The installer runs only after it is
// verified: it came over HTTPS and its detached signature (package +
// ".sig") checks with gpgv against the keyring that /Update
// InstallerKeyring names; with no keyring every package is refused. What is
// checked and started is a copy of the package in the per-user private
// temporary folder, so that nobody can swap the file in between.
#pragma once

#include <wx/dialog.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class tcDebugContext;
class wxGauge;

// CDlgUpdate is the one progress dialog. Closing its window only hides it;
// tCloseUpdateDialog destroys it.
class CDlgUpdate : public wxDialog
{
public:
    explicit CDlgUpdate(wxWindow* pParent);
    ~CDlgUpdate() override;

    void OnClose(wxCloseEvent& event);

    wxGauge* m_pGauge = nullptr;
    // Held for a transfer, never shown.
    std::wstring m_sProxy, m_sProxyUser, m_sProxyPassword;

private:
    std::unique_ptr<tcDebugContext> m_pContext;
    wxDECLARE_EVENT_TABLE();
};

// The dialog, made with that parent when there is none yet (not shown).
CDlgUpdate* tShowUpdateDialog(wxWindow* pParent);
// Asks the dialog to close, schedules its destruction and forgets it;
// nothing without a dialog.
void tCloseUpdateDialog();

// The download entries: four lists indexed alike.
struct tsUpdateDownloads
{
    std::vector<std::wstring> asPaths;
    std::vector<FILE*> apFiles;
    std::vector<std::wstring> asTexts;
    std::vector<bool> abFlags;
};
const tsUpdateDownloads& tUpdateDownloads();

// A new entry over a new private temporary file "wqU..." open for writing;
// sText becomes its text, sWhat is only logged.
void tUpdateDownloadAdd(const std::wstring& sWhat, const std::wstring& sText, bool bFlag);
// Removes the entry from all four lists and deletes its file (the handle is
// the transfer's to close).
void tUpdateDownloadRemove(int nIndex);
// Empties the lists; files stay open and on disk.
void tUpdateDownloadClear();
// The dialog then goes without starting anything.
void tUpdateDownloadAbandon();

// The installer to start when the dialog goes, with the address it was
// downloaded from; an empty path clears it.
void tUpdateSetInstaller(const std::wstring& sPath, const std::wstring& sOrigin);

// Why an installer may not run; INSTALLER_OK when it may.
enum class teInstallerCheck
{
    INSTALLER_OK,
    INSTALLER_NOT_HTTPS,
    INSTALLER_NO_KEYRING,
    INSTALLER_NO_SIGNATURE,
    INSTALLER_BAD_SIGNATURE,
    INSTALLER_UNREADABLE
};
// The package at sPath with its signature sPath + ".sig".
teInstallerCheck tCheckInstaller(const std::wstring& sPath, const std::wstring& sOrigin);
// The package and the signature at paths of their own.
teInstallerCheck tCheckInstallerFiles(const std::wstring& sPath, const std::wstring& sSignature,
                                      const std::wstring& sOrigin);
const wchar_t* tInstallerCheckText(teInstallerCheck eCheck);

// What ends the program after an installer started: the normal close of
// the main window (settings flushed), or the end of the main loop when
// that window is already going. Tests replace it; empty restores it.
void tSetUpdateExitRequest(std::function<void()> fRequest);
