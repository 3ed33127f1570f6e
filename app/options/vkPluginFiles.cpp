#include "options/vkPluginFiles.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkReplacingFile.h"
#include "foundation/vkLocalisation.h"

#include <wx/defs.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::vector<tsPluginLibrary> g_aPluginLibraries;

namespace
{
const wxString kPluginExtension = ".wqplugin";

// Copies sSource to sTarget through a temporary file beside the target, so
// that a failed copy leaves an earlier copy whole and a library that some
// process still maps is never rewritten in place.
bool tCopyPluginFile(const wxString& sSource, const wxString& sTarget)
{
    int fdIn = open(sSource.fn_str(), O_RDONLY | O_CLOEXEC);
    if (fdIn < 0)
        return false;
    tcReplacingFile out;
    bool bOk = out.Create(std::string(sTarget.fn_str()), "install");
    char aBuffer[65536];
    while (bOk)
    {
        ssize_t nRead = read(fdIn, aBuffer, sizeof aBuffer);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0)
        {
            bOk = nRead == 0;
            break;
        }
        for (ssize_t nDone = 0; bOk && nDone < nRead;)
        {
            ssize_t nWritten = write(out.GetFD(), aBuffer + nDone, static_cast<size_t>(nRead - nDone));
            if (nWritten < 0 && errno == EINTR)
                continue;
            bOk = nWritten > 0;
            nDone += nWritten > 0 ? nWritten : 0;
        }
    }
    close(fdIn);
    if (!bOk)
    {
        out.Discard();
        return false;
    }
    return out.Commit();
}

// The catalogue text with its first "%s" replaced: the text comes from a
// catalogue file, so it is never used as a format.
std::wstring tFillIn(const char* sKey, const wxString& sValue)
{
    std::wstring s = g_LocEngine.FindTranslation(sKey);
    size_t n = s.find(L"%s");
    if (n != std::wstring::npos)
        s.replace(n, 2, sValue.ToStdWstring());
    return s;
}

void tReportInstallFailed()
{
    tPromptMessageBox(g_LocEngine.FindTranslation("PLUGIN_INSTALL_FAILED"),
                      g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, wxOK);
}
}  // namespace

bool tIsPluginFileName(const wxString& sFileName)
{
    wxString sName = wxFileName(sFileName).GetFullName();
    return sName.length() > kPluginExtension.length() &&
           sName.Right(kPluginExtension.length()).Lower() == kPluginExtension;
}

wxString tPluginFolder(const wxString& sAppPath)
{
    return tPathCombine(sAppPath, "Plugins");
}

wxArrayString tPluginLibraryNames(const wxString& sAppPath)
{
    wxArrayString asNames;
    const wxString sFolder = tPluginFolder(sAppPath);
    if (!wxDir::Exists(sFolder))
        return asNames;
    wxLogNull noToolkitMessages;
    wxDir dir(sFolder);
    wxString sName;
    // Files only: a folder named like a plug-in is passed over.
    for (bool b = dir.IsOpened() && dir.GetFirst(&sName, wxEmptyString, wxDIR_FILES); b; b = dir.GetNext(&sName))
        if (tIsPluginFileName(sName))
            asNames.Add(sName);
    return asNames;
}

void Plugins_Load(const wxString& sAppPath)
{
    vkLog(L"Plugins_Load(\"%s\")", sAppPath.wc_str());
    const wxString sFolder = tPluginFolder(sAppPath);
    for (const wxString& sName : tPluginLibraryNames(sAppPath))
    {
        wxString sPath = tPathCombine(sFolder, sName);
        vkLog(L"Plugins_Load: Loading plugin: \"%s\"", sPath.wc_str());
        // The library's initialisation code runs here and registers it.
        void* pHandle = dlopen(sPath.fn_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!pHandle)
        {
            vkLogError(L"Plugins_Load: Failed to load plugin: \"%s\"", sPath.wc_str());
            const char* sReason = dlerror();
            vkLogError(L"%S", sReason ? sReason : "");
            continue;
        }
        g_aPluginLibraries.push_back({pHandle, sPath});
    }
}

void Plugins_Unload()
{
    vkLog(L"Plugins_Unload");
    // Closing runs each library's termination code, which unregisters it.
    for (const tsPluginLibrary& library : g_aPluginLibraries)
        dlclose(library.pHandle);
    g_aPluginLibraries.clear();
}

bool Plugins_IsLoaded(const wxString& sPath)
{
    for (const tsPluginLibrary& library : g_aPluginLibraries)
        if (library.sPath == sPath)
            return true;
    return false;
}

bool Plugin_Install(const wxString& sFileName)
{
    // A file the loader would never load is not copied at all.
    if (!tIsPluginFileName(sFileName))
    {
        vkLogError(L"Plugin_Install: Not a plug-in file (the name must end in \".wqplugin\"): \"%s\"",
                   sFileName.wc_str());
        tPromptMessageBox(g_LocEngine.FindTranslation("PLUGIN_INSTALL_NOT_A_PLUGIN"),
                          g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, wxOK);
        return false;
    }
    if (!tFileExists(sFileName.ToStdWstring()))
    {
        vkLogError(L"Plugin_Install: No such file: \"%s\"", sFileName.wc_str());
        tReportInstallFailed();
        return false;
    }

    std::wstring sQuestion = g_LocEngine.FindTranslation("PLUGIN_INSTALL_ARE_YOU_SURE");
    sQuestion += L"\n\n";
    sQuestion += sFileName.ToStdWstring();
    bool bNoUser = tPromptNoUserInteraction();
    if (tPromptMessageBox(sQuestion, g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"),
                          wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxNO) != wxYES)
    {
        // Installing runs the library's code, so nothing is installed unasked.
        if (bNoUser)
            vkLog(L"Plugin_Install: Not installed without user interaction: \"%s\"", sFileName.wc_str());
        else
            vkLog(L"Plugin_Install: Not installed: \"%s\"", sFileName.wc_str());
        return false;
    }

    wxString sFolder = tPluginFolder(g_sAppPath);
    wxString sTarget = tPathCombine(sFolder, wxFileName(sFileName).GetFullName());
    // The old library is closed before its file is replaced.
    Plugins_Unload();
    bool bCopied = false;
    {
        wxLogNull noToolkitMessages;
        bCopied = (wxDir::Exists(sFolder) || wxFileName::Mkdir(sFolder, 0755, wxPATH_MKDIR_FULL)) &&
                  tCopyPluginFile(sFileName, sTarget);
    }
    // The installed plug-ins come back also when the copy failed.
    Plugins_Load(g_sAppPath);

    if (!bCopied)
    {
        vkLogError(L"Plugin_Install: Could not copy \"%s\" to \"%s\"", sFileName.wc_str(), sTarget.wc_str());
        tReportInstallFailed();
        return false;
    }
    if (!Plugins_IsLoaded(sTarget))
    {
        vkLogError(L"Plugin_Install: \"%s\" was copied but did not load", sTarget.wc_str());
        tReportInstallFailed();
        return false;
    }
    vkLog(L"Plugin_Install: Installed \"%s\"", sTarget.wc_str());
    tPromptMessageBox(tFillIn("PLUGIN_INSTALLED", g_sAppName), g_LocEngine.FindTranslation("MESSAGETITLE_INFO"),
                      wxOK | wxICON_INFORMATION, wxOK);
    return true;
}
