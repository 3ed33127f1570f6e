// A data source that opens anything under the name "fake", for tests that
// only need a document to have one.
#pragma once

#include "io/vkIO.h"

#include <wx/string.h>

namespace qoptions
{
struct tcFakeIO : tcIO
{
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return L"fake"; }
};
}
