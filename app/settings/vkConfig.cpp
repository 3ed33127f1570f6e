#include "settings/vkConfig.h"

#include "foundation/vkPaths.h"
#include "foundation/vkPlatformLinux.h"

#include <wx/convauto.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/fileconf.h>

#include <string>
#include <sys/stat.h>

wxFileConfig* g_pConfig = nullptr;

wxFileConfig* tCreateSettingsFile(const wxString& sLocalFile)
{
    tDeleteSettingsFile();
    wxString sFile = sLocalFile.empty() ? wxString(tPlatformSettingsFile(g_sAppName.ToStdWstring())) : sLocalFile;
    wxFileName::Mkdir(wxFileName(sFile).GetPath(), 0700, wxPATH_MKDIR_FULL);
    // The file may hold what a user would not show (data source names,
    // addresses, a secret of an older installation): only its owner reads
    // it. A file written anew gets 0600; a rewrite keeps the mode the file
    // has, so an older, wider one is narrowed now.
    const std::string sPath8 = sFile.utf8_string();
    struct stat st;
    if (stat(sPath8.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0077))
        chmod(sPath8.c_str(), st.st_mode & 0700);
    g_pConfig = new wxFileConfig(g_sAppName, wxEmptyString, sFile, wxEmptyString,
                                 wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE, wxConvAuto());
    g_pConfig->SetUmask(0077);
    // Values are read as stored: a "$NAME" in a script, expression or
    // password is not replaced by an environment variable.
    g_pConfig->SetExpandEnvVars(false);
    return g_pConfig;
}

void tDeleteSettingsFile()
{
    if (!g_pConfig)
        return;
    g_pConfig->Flush();
    delete g_pConfig;
    g_pConfig = nullptr;
}
