// The calls the commands make of every registered section window at once.
// With no section window each does nothing. GUI thread only.
#pragma once

#include <string>

// Every section window refreshes its tree view, bilingual references,
// attribute panels and preview.
void tRefreshAllSectionWindows();
// Every section window rebuilds its preview.
void RefreshAllPreviewWindows();
// Every section window re-creates its preview area.
void tReinitializeAllPreviewAreas();
// Every section window re-applies the settings under the path
// ("/AttrWindow" or "/TreeView"); other paths change nothing.
void tApplySettingsChange(const std::wstring& sPath);
