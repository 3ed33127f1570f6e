// Loads a native file into a document the way the program's open does, for
// tests that read back what was written.
#pragma once

#include "io/vkKelvoniFile.h"
#include "model/vkDocument.h"

#include <wx/string.h>

#include <string>
#include <vector>

namespace qtest
{
// Into a document made with CreateDoc; whether the file loaded to its end.
inline bool LoadNativeFile(tcDocument& doc, const std::string& sFile)
{
    tcKelvoniFile file;
    file.AttachDoc(&doc);
    int nResult = -1;
    if (file.OpenDatasource(wxString::FromUTF8(sFile).wc_str()) > 0)
    {
        int nPercent = 0;
        std::vector<wchar_t> aMessage(8192, 0);
        do
            nResult = file.LoadDictionary(nPercent, aMessage.data());
        while (nResult >= 1);
    }
    file.DetachDoc();
    return nResult == 0;
}
}
