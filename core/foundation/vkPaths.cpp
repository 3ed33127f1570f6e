#include "foundation/vkPaths.h"

#include <wx/string.h>

// wxString has a non-trivial constructor; these are constructed in link
// order, before any caller can reach them through the program.
wxString g_sAppPathFull;
wxString g_sAppPath;
std::wstring g_sExecPath;
wxString g_sDataPath;
wxString g_sAppDataPath;
wxString g_sLibDataPath;
wxString g_sAppName;

const wchar_t* tcApp::GetAppName() { return g_sAppName.wc_str(); }
