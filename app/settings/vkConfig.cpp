#include "settings/vkConfig.h"

#include "foundation/vkPaths.h"
#include "foundation/vkPlatformLinux.h"

#include <wx/convauto.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/fileconf.h>

wxFileConfig* g_pConfig = nullptr;

wxFileConfig* tCreateSettingsFile(const wxString& sLocalFile)
{
    tDeleteSettingsFile();
    wxString sFile = sLocalFile.empty() ? wxString(tPlatformSettingsFile(g_sAppName.ToStdWstring())) : sLocalFile;
    wxFileName::Mkdir(wxFileName(sFile).GetPath(), 0700, wxPATH_MKDIR_FULL);
    g_pConfig = new wxFileConfig(g_sAppName, wxEmptyString, sFile, wxEmptyString,
                                 wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE, wxConvAuto());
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
