// Path helpers, the process-wide path and name globals, and the superuser
// settings.
#pragma once

#include <string>

class wxString;

// Filled by the program at start-up.
extern wxString g_sAppPathFull;
extern wxString g_sAppPath;
extern std::wstring g_sExecPath;
extern wxString g_sDataPath;
extern wxString g_sAppDataPath;
extern wxString g_sLibDataPath;
extern wxString g_sAppName;

class tcApp
{
public:
    // The application name of the running edition.
    static const wchar_t* GetAppName();
};
