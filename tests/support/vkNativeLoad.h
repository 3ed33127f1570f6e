// Loads a native file into a document the way the program's open does, for
// tests that read back what was written.
#pragma once

#include "io/vkKelvoniFile.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"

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

// The first language's terms of the first nCount entries of the termbase
// in that file, in order; empty when it does not load to its end.
inline std::vector<std::wstring> FirstTermsOfFile(const std::string& sFile, size_t nCount = static_cast<size_t>(-1))
{
    tcDocument doc;
    doc.CreateDoc(L"Terminology");
    if (!LoadNativeFile(doc, sFile) || !doc.GetSection(0))
        return {};
    std::vector<std::wstring> as;
    for (tcNode* pEntry : doc.GetSection(0)->GetChildren())
    {
        if (as.size() == nCount)
            break;
        tcNode* pLanguage = pEntry && !pEntry->GetChildren().empty() ? *pEntry->GetChildren().begin() : nullptr;
        const wchar_t* s = pLanguage ? pLanguage->GetAttributeSByName(L"Term") : nullptr;
        as.push_back(s ? s : L"");
    }
    return as;
}
}
