#include "settings/vkCatalogs.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "settings/vkConfig.h"

#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>

wxString g_sCatalogFolder;
wxString g_sCatalogFolderUser;
wxString g_sCatalogFile;
wxArrayString g_aCatalogs;
std::set<wxString> g_aUserCatalogs;

namespace
{
const wxString kCatalogGroup = "/Localisation";
const wxString kCatalogKey = "CatalogFile";

// The program folder as a folder text: a value set without its final
// separator would otherwise name files beside the folder, not in it.
wxString tCatalogFolder()
{
    wxString s = g_sCatalogFolder;
    if (!s.empty())
        tStrPathAddBackslash(s);
    return s;
}

// The "*.lang" files directly in sFolder, as full paths.
wxArrayString tListCatalogFiles(const wxString& sFolder)
{
    wxArrayString aFiles;
    if (sFolder.empty() || !wxDir::Exists(sFolder))
        return aFiles;
    wxLogNull noToolkitMessages;
    wxDir::GetAllFiles(sFolder, &aFiles, "*.lang", wxDIR_FILES);
    return aFiles;
}
}  // namespace

void tLocalisationInit()
{
    g_sCatalogFile.clear();
    if (g_sCatalogFolder.empty())
        g_sCatalogFolder = tPathCombine(g_sDataPath, "Catalogs/");
    tLocalisationRefreshCatalogsList();
}

void tLocalisationRefreshCatalogsList()
{
    g_aCatalogs.clear();
    g_aUserCatalogs.clear();
    for (const wxString& sPath : tListCatalogFiles(g_sCatalogFolderUser))
    {
        vkLog(L"tLocalisationInit: Found user catalog: \"%s\"", sPath.wc_str());
        g_aUserCatalogs.insert(sPath);
    }
    for (const wxString& sPath : tListCatalogFiles(tCatalogFolder()))
    {
        wxString sName = wxFileName(sPath).GetName();
        vkLog(L"tLocalisationInit: Found catalog: \"%s.lang\"", sName.wc_str());
        g_aCatalogs.Add(sName);
    }
}

void tLocalisationLoadSettings()
{
    if (!g_pConfig)
        return;
    g_pConfig->SetPath(kCatalogGroup);
    g_sCatalogFile.clear();
    g_pConfig->Read(kCatalogKey, &g_sCatalogFile);
    if (!tFileExists(g_sCatalogFile.ToStdWstring()) &&
        !tFileExists((tCatalogFolder() + g_sCatalogFile + ".lang").ToStdWstring()))
        g_sCatalogFile.clear();
    vkLog(L"CATALOG: %s", g_sCatalogFile.wc_str());
}

void tLocalisationSaveSettings()
{
    if (!g_pConfig)
        return;
    g_pConfig->SetPath(kCatalogGroup);
    g_pConfig->Write(kCatalogKey, g_sCatalogFile);
}

void tLocalisationDone()
{
    g_aCatalogs.clear();
    g_aUserCatalogs.clear();
}
