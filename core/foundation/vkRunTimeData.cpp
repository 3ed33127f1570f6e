#include "foundation/vkRunTimeData.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"

#include <wx/string.h>

const std::vector<std::wstring>& tRunTimeDataFiles()
{
    static const std::vector<std::wstring> a = {
        L"language-subtag-registry.txt",
        L"LanguageRegistry/language-subtag-registry.txt",
        L"LanguageRegistry/LanguageAliases.txt",
        L"LanguageRegistry/RightToLeft.txt",
        L"CharacterDatabase/UnicodeDatabase.dat",
        L"CharacterDatabase/Blocks.txt",
        L"CharacterDatabase/Unihan.dat",
        L"SortTables.txt",
        L"English.lang",
    };
    return a;
}

std::vector<std::wstring> tMissingRunTimeData(const std::wstring& sFolder)
{
    std::vector<std::wstring> a;
    for (const std::wstring& sFile : tRunTimeDataFiles())
        if (!tFileExists(tPathCombineW(sFolder, sFile)))
            a.push_back(sFile);
    return a;
}

bool tCheckRunTimeData(const std::wstring& sFolder)
{
    const std::vector<std::wstring> a = tMissingRunTimeData(sFolder);
    if (a.empty())
        return true;
    std::wstring sNames;
    for (const std::wstring& s : a)
        sNames += (sNames.empty() ? L"\"" : L", \"") + s + L"\"";
    // Without them language lists stay empty and sorting falls back to code
    // points, with no other sign of why.
    vkLogVisibleWarning(L"The program's data %s missing in %s: %s. Build %s with \"bash scripts/build\" "
                        L"(\"bash scripts/run\" builds %s too) and start the program again.",
                        a.size() == 1 ? L"file is" : L"files are", sFolder.c_str(), sNames.c_str(),
                        a.size() == 1 ? L"it" : L"them", a.size() == 1 ? L"it" : L"them");
    return false;
}
