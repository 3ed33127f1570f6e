#include "settings/vkAppProperties.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkProperties.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkTextFile.h"

#include <wx/arrstr.h>

#include <cstdio>
#include <vector>

std::vector<tsUseFont> g_aUseFonts;

namespace
{
const int g_nMaxConfigLine = 65536;
}

bool tForEachConfigFileLine(const std::wstring& sFileName, const std::function<void(const std::wstring&)>& fLine)
{
    int nKind = 0;
    FILE* pFile = tOpenTextFile(wxString(sFileName), nKind, static_cast<teEncoding>(g_nEncoding));
    if (!pFile)
        return false;
    tcTextFileLineReader reader(pFile, nKind, static_cast<teEncoding>(g_nEncoding));
    std::vector<wchar_t> buffer(g_nMaxConfigLine);
    for (;;)
    {
        buffer[0] = 0;
        reader.ReadLineIntoBuf(buffer.data(), g_nMaxConfigLine);
        std::wstring sLine(buffer.data());
        // An empty read at the end is no line: the file ended with a line end.
        if (sLine.empty() && (std::feof(pFile) || std::ferror(pFile)))
            break;
        fLine(sLine);
        if (std::feof(pFile) || std::ferror(pFile))
            break;
    }
    tCloseTextFile(pFile);
    return true;
}

bool tLoadUseFontsFile(const std::wstring& sFileName)
{
    return tForEachConfigFileLine(sFileName, [](const std::wstring& sLine) {
        wxArrayString aFields;
        tStrTok(sLine.c_str(), aFields, L",", L"\"");
        if (aFields.size() != 3)
            return;
        g_aUseFonts.push_back({aFields[0].ToStdWstring(), aFields[1].ToStdWstring(), aFields[2].ToStdWstring()});
    });
}

void LoadUseFonts()
{
    std::wstring sFile = tPathCombineW(g_sAppPath.ToStdWstring(), L"Fonts.txt");
    if (!tFileExists(sFile))
    {
        vkLog(L"Optional Fonts.txt not found (this is not critical)");
        return;
    }
    vkLog(L"Loading optional Fonts.txt that allows different fonts to be used under Attributes (F1)");
    tLoadUseFontsFile(sFile);
}

tcProperties* tGetAppProperties()
{
    static tcProperties s_AppProperties;
    return &s_AppProperties;
}

bool tLoadAppProperties(tcProperties& properties, const std::wstring& sFileName)
{
    return tForEachConfigFileLine(sFileName, [&properties](const std::wstring& sLine) {
        if (!sLine.empty() && sLine[0] == L'#')
            return;
        size_t nEq = sLine.find(L'=');
        if (nEq == std::wstring::npos || nEq == 0)
            return;
        properties.SetProperty(tTYPE_STRING, L"", sLine.substr(0, nEq), wxString(sLine.substr(nEq + 1)));
    });
}

std::wstring tGetUserDocumentsFolder()
{
    return tPlatformDocumentsFolder();
}

std::wstring GetDefaultAppDocumentsFolder()
{
    std::wstring s = tGetUserDocumentsFolder();
    tStrPathAppendW(s, g_sAppName.ToStdWstring().c_str());
    return s;
}
