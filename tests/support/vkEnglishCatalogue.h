// The program's English catalogue for GUI tests.
#pragma once

#include "foundation/vkLocalisation.h"

#include <wx/string.h>

#include <string>

namespace qtest
{
// Loaded once per test process, so that labels and messages read as the
// user sees them; loaded again after a test reset the catalogue or left a
// few texts of its own or a small catalogue in its place.
inline void LoadEnglishCatalogueOnce()
{
    if (g_LocEngine.GetNumRecords() >= 500)
        return;
    g_LocEngine.ResetLocStrings();
    const std::wstring sPath = wxString::FromUTF8(QUARN_BIN_DIR "/English.lang").ToStdWstring();
    g_LocEngine.LoadLocStrings(sPath.c_str(), true, false);
}
}
