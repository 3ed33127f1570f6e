// A data source whose schema changes need the document locked, as a shared
// database's do; it opens anything and names no path.
#pragma once

#include "io/vkIO.h"

#include <wx/string.h>

namespace qcommands
{
class tcLockingIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return wxString(); }
    bool CanModifyDTDWithoutLocking() override { return false; }
};
}
