#include "foundation/vkFileDialogs.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLibraryWindows.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkThreads.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <mutex>

namespace
{
// Main thread only, like the dialogs themselves.
int g_nShowingFileDialogs = 0;

std::mutex& tHelpAddressLock()
{
    static std::mutex m;
    return m;
}

std::wstring& tHelpAddress()
{
    static std::wstring s;
    return s;
}

// What tells the three open/save dialogs apart.
struct tsFileDialogKind
{
    const char* sName;
    tePromptFileKind eKind;
    const char* sTitleKey;
    const wchar_t* sFallbackTitle;
};

const tsFileDialogKind kOpen{"tDlgFileOpen", tePromptFileKind::Open, "DLG_FILE_CHOOSE_A_FILE", L"Choose a file"};
const tsFileDialogKind kSave{"tDlgFileSave", tePromptFileKind::Save, "DLG_FILE_SELECTOUTPUTFILE", L"Choose a file"};
const tsFileDialogKind kOpenMulti{"tDlgFileOpenMulti", tePromptFileKind::OpenMulti, "DLG_FILE_CHOOSE_A_FILE",
                                  L"Choose one or more files"};

// The interface text stands in for an empty title; a key the catalogue
// lacks comes back as the key itself, which no user should see.
std::wstring tFileDialogTitle(const tsFileDialogKind& kind, const std::wstring& sTitle)
{
    std::wstring s = sTitle;
    if (s.empty())
    {
        const wchar_t* sText = g_LocEngine.FindTranslation(kind.sTitleKey);
        s = sText ? sText : L"";
    }
    const std::string sKey = kind.sTitleKey;
    if (s.empty() || s == std::wstring(sKey.begin(), sKey.end()))
        s = kind.sFallbackTitle;
    return s;
}

// Shows one dialog of the family; the caller has answered the batch case.
int tRunFileDialog(const tsFileDialogKind& kind, const std::wstring& sWildcard, const std::wstring& sDefaultFolder,
                   const std::wstring& sDefaultFile, const std::wstring& sTitle, bool bRestoreWorkingFolder,
                   std::vector<std::wstring>& aPaths)
{
    tsPromptFileRequest request;
    request.eKind = kind.eKind;
    request.sTitle = tFileDialogTitle(kind, sTitle);
    request.sDefaultFolder = sDefaultFolder;
    request.sDefaultFile = sDefaultFile;
    request.sWildcard = sWildcard;

    const wxString sWorkingFolder = bRestoreWorkingFolder ? wxGetCwd() : wxString();
    tcLog::LogStr(std::string(kind.sName) + ":ShowModal", true);
    if (g_nShowingFileDialogs > 0)
    {
        const std::wstring sHelp = tGetFileDialogHelpAddress();
        if (!sHelp.empty())
            tShellExecuteW(sHelp, L"");
    }
    ++g_nShowingFileDialogs;
    const int nRet = tPromptAskFile(request, aPaths);
    --g_nShowingFileDialogs;
    const std::string sName = kind.sName;
    vkLog(L"%s:ShowModal:Ret=%d", std::wstring(sName.begin(), sName.end()).c_str(), nRet);
    if (bRestoreWorkingFolder)
        wxSetWorkingDirectory(sWorkingFolder);
    if (nRet != wxID_OK)
        aPaths.clear();
    return nRet;
}

std::wstring tRunSingleFileDialog(const tsFileDialogKind& kind, const std::wstring& sWildcard,
                                  const std::wstring& sDefaultFolder, const std::wstring& sDefaultFile,
                                  const std::wstring& sTitle, bool bRestoreWorkingFolder)
{
    tcDebugInfo debugInfo(kind.sName);
    if (!tPromptMayAskFile())
        return sDefaultFile;
    std::vector<std::wstring> aPaths;
    tRunFileDialog(kind, sWildcard, sDefaultFolder, sDefaultFile, sTitle, bRestoreWorkingFolder, aPaths);
    return aPaths.empty() ? std::wstring() : aPaths.front();
}

// The clipboard belongs to the GUI thread of a running GUI.
bool tClipboardHere() { return tcThreads::IsMainThread() && tGuiRunning(); }
}

std::wstring tFilenameGetExt(const std::wstring& sPath) { return wxFileName(sPath).GetExt().ToStdWstring(); }

std::wstring tFilenameGetNameWithoutPath(const std::wstring& sPath)
{
    return wxFileName(sPath).GetFullName().ToStdWstring();
}

std::wstring tcFilename::GetFolder(const std::wstring& sPath)
{
    return wxFileName(sPath).GetPath(wxPATH_GET_VOLUME).ToStdWstring();
}

std::wstring tFindFirstFile(const std::wstring& sSpec)
{
    // A missing folder is no match, not a message to the user.
    wxLogNull noLog;
    return wxFindFirstFile(sSpec, wxFILE).ToStdWstring();
}

std::wstring tFindNextFile() { return wxFindNextFile().ToStdWstring(); }

std::wstring tDlgFileOpen(const std::wstring& sWildcard, const std::wstring& sDefaultFolder,
                          const std::wstring& sDefaultFile, const std::wstring& sTitle, bool bRestoreWorkingFolder)
{
    return tRunSingleFileDialog(kOpen, sWildcard, sDefaultFolder, sDefaultFile, sTitle, bRestoreWorkingFolder);
}

std::wstring tDlgFileSave(const std::wstring& sWildcard, const std::wstring& sDefaultFolder,
                          const std::wstring& sDefaultFile, const std::wstring& sTitle, bool bRestoreWorkingFolder)
{
    return tRunSingleFileDialog(kSave, sWildcard, sDefaultFolder, sDefaultFile, sTitle, bRestoreWorkingFolder);
}

std::vector<std::wstring> tDlgFileOpenMulti(const std::wstring& sWildcard, const std::wstring& sDefaultFolder,
                                            const std::wstring& sTitle, bool bRestoreWorkingFolder)
{
    tcDebugInfo debugInfo(kOpenMulti.sName);
    std::vector<std::wstring> aPaths;
    if (tPromptMayAskFile())
        tRunFileDialog(kOpenMulti, sWildcard, sDefaultFolder, L"", sTitle, bRestoreWorkingFolder, aPaths);
    return aPaths;
}

std::wstring tDlgSelectFolder(const std::wstring& sDefaultFolder)
{
    tcDebugInfo debugInfo("tDlgSelectFolder");
    // Without a user an unattended run goes on with the default folder.
    if (!tPromptMayAskFile())
        return sDefaultFolder;
    tsPromptFileRequest request;
    request.eKind = tePromptFileKind::Folder;
    request.sTitle = L"Choose a directory";
    request.sDefaultFolder = sDefaultFolder;
    std::vector<std::wstring> aPaths;
    if (tPromptAskFile(request, aPaths) != wxID_OK || aPaths.empty())
        return std::wstring();
    return aPaths.front();
}

int tDlgFileShowingCount() { return g_nShowingFileDialogs; }

void tSetFileDialogHelpAddress(const std::wstring& sAddress)
{
    std::lock_guard<std::mutex> lock(tHelpAddressLock());
    tHelpAddress() = sAddress;
}

std::wstring tGetFileDialogHelpAddress()
{
    std::lock_guard<std::mutex> lock(tHelpAddressLock());
    return tHelpAddress();
}

bool tCopyTextToClipboard(const wxString& sText)
{
    const auto pfnPut = tGetLibraryWindows().pfnCopyTextToClipboard;
    return tClipboardHere() && pfnPut && pfnPut(sText);
}

bool tCopyTextToClipboard(const wchar_t* sText) { return tCopyTextToClipboard(wxString(sText ? sText : L"")); }

bool tCopyTextToClipboard(const std::wstring& sText) { return tCopyTextToClipboard(wxString(sText)); }

bool tCopyTextFromClipboard(std::wstring& sText)
{
    tcDebugInfo debugInfo("tCopyTextFromClipboard");
    const auto pfnGet = tGetLibraryWindows().pfnCopyTextFromClipboard;
    return tClipboardHere() && pfnGet && pfnGet(sText);
}

std::wstring tCopyTextFromClipboard()
{
    std::wstring s;
    tCopyTextFromClipboard(s);
    return s;
}

