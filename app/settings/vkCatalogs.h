// Interface catalogues the user can choose from: the program's own ".lang"
// files, chosen by name, and the user's own, chosen by full path. The choice
// is kept in the settings file under /Localisation CatalogFile.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <set>

// The program catalogue folder, ending with a path separator.
extern wxString g_sCatalogFolder;
// The user catalogue folder; may be empty.
extern wxString g_sCatalogFolderUser;
// The chosen catalogue: a program catalogue's name without extension, the
// full path of a user catalogue file, or empty for none.
extern wxString g_sCatalogFile;
// Names of the program catalogues (no folder, no ".lang"), in the order the
// folder listing gives them.
extern wxArrayString g_aCatalogs;
// Full paths of the user's catalogue files.
extern std::set<wxString> g_aUserCatalogs;

// Forgets the choice, gives the program folder its default ("Catalogs/"
// under the program data folder) when empty, and lists both folders.
void tLocalisationInit();
// Lists the "*.lang" files of both folders again (not recursive).
void tLocalisationRefreshCatalogsList();
// Reads the choice from the settings file; a catalogue that no longer
// exists, as a path or in the program folder, is forgotten.
void tLocalisationLoadSettings();
// Writes the choice to the settings file (not flushed).
void tLocalisationSaveSettings();
// Empties both lists.
void tLocalisationDone();
