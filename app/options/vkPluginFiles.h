// Plug-in libraries: shared libraries named "*.wqplugin" in the folder
// "Plugins" of the program folder. They are loaded at start-up and closed at
// shut-down; each registers its functions itself (chiefly tool plug-ins in
// g_pPluginRegistry) from its initialisation code and unregisters them from
// its termination code.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <vector>

// tsPluginLibrary is one loaded plug-in library.
struct tsPluginLibrary
{
    void* pHandle = nullptr;
    // The full path it was loaded from.
    wxString sPath;
};

// The loaded libraries in load order.
extern std::vector<tsPluginLibrary> g_aPluginLibraries;

// True when the file name (or path) ends in ".wqplugin", in any mix of
// capitals and small letters, after a name of at least one character. The
// loader, the installer and the command line all decide by this one test.
bool tIsPluginFileName(const wxString& sFileName);
// The plug-in folder under a program folder.
wxString tPluginFolder(const wxString& sAppPath);

// The plug-in libraries in that folder, by file name.
wxArrayString tPluginLibraryNames(const wxString& sAppPath);

// Loads every plug-in file directly in the plug-in folder under sAppPath
// (files only). A library that does not load is logged with the loader's
// reason and skipped.
void Plugins_Load(const wxString& sAppPath);
// Closes every loaded library, in load order, and empties the list.
void Plugins_Unload();
// Whether a library was loaded from exactly this path.
bool Plugins_IsLoaded(const wxString& sPath);

// Installs a plug-in file into the plug-in folder under g_sAppPath: asks
// first (without a user the answer is No and the refusal is logged), closes
// every plug-in, copies the file over any earlier copy, loads the plug-ins
// again and reports. True only when the new library was loaded.
bool Plugin_Install(const wxString& sFileName);
