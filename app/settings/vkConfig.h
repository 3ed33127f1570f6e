// The settings file: one wxFileConfig per edition that lives from start-up
// to shut-down. Features that keep their own entries reach it here.
#pragma once

#include <wx/string.h>

class wxFileConfig;

// Null before start-up creates it and after shut-down deletes it.
extern wxFileConfig* g_pConfig;

// Creates g_pConfig (replacing an earlier one) over the edition's settings
// file in the XDG config folder, or over sLocalFile when given (tests). The
// folder is created when missing.
wxFileConfig* tCreateSettingsFile(const wxString& sLocalFile = wxString());
// Writes pending changes and deletes g_pConfig.
void tDeleteSettingsFile();
