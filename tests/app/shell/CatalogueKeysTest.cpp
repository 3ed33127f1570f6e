// Every interface text key the program's code names is in the language file
// the build installs, and every menu image the code names is installed: the
// code is read as it stands, so a key or an image added later is checked too.
#include "vkEnglishCatalogue.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>

namespace
{
const std::string kSource = std::string(QUARN_TEST_DATA_DIR) + "/../..";

// Calls of the pattern's first group in every source file of the folders;
// the second group, with the file it was first found in.
std::map<std::string, std::string> tNamedIn(const std::vector<std::string>& aFolders, const std::regex& pattern)
{
    std::map<std::string, std::string> map;
    for (const std::string& sFolder : aFolders)
        for (const auto& entry : std::filesystem::recursive_directory_iterator(kSource + "/" + sFolder))
        {
            const std::string sExt = entry.path().extension().string();
            if (!entry.is_regular_file() || (sExt != ".cpp" && sExt != ".h"))
                continue;
            const std::string sText = qtest::ReadFile(entry.path().string());
            for (std::sregex_iterator it(sText.begin(), sText.end(), pattern), end; it != end; ++it)
                map.emplace((*it)[1].str(), entry.path().lexically_relative(kSource).string());
        }
    return map;
}
} // namespace

TEST(CatalogueKeys, EveryKeyTheCodeNamesIsInTheLanguageFile)
{
    qtest::LoadEnglishCatalogueOnce();
    // tLocText and the folders' own wrappers (Loc, DTDLoc, SELocW, ...), and
    // the engine itself; a key is written in capitals.
    const std::map<std::string, std::string> keys =
        tNamedIn({"app", "core"}, std::regex(R"(\b(?:\w*Loc\w*|FindTranslation)\(\s*L?"([A-Z][A-Z0-9_]+)\")"));
    ASSERT_GT(keys.size(), 300u) << "the walk found the code's keys";
    for (const auto& [sKey, sFile] : keys)
    {
        const wchar_t* s = g_LocEngine.FindTranslation(sKey.c_str());
        EXPECT_TRUE(s && wxString(s) != wxString(sKey)) << sKey << " (named in " << sFile << ") is not in English.lang";
    }
}

TEST(CatalogueKeys, EveryImageTheMenusNameIsInstalled)
{
    // The context menus' command records and the edit menu name their
    // images by file name inside "Images/Menu".
    const std::regex image(R"(L"([A-Za-z0-9_]+\.png)\")");
    std::map<std::string, std::string> names;
    for (const char* sFile : {"app/commands/vkCommandBindings.cpp", "app/tree/EditMenu.cpp", "app/tree/Edit.cpp"})
    {
        const std::string sText = qtest::ReadFile(kSource + "/" + sFile);
        for (std::sregex_iterator it(sText.begin(), sText.end(), image), end; it != end; ++it)
            names.emplace((*it)[1].str(), sFile);
    }
    // And the menus that name a whole path.
    for (const auto& [sPath, sFile] : tNamedIn({"app"}, std::regex(R"(L"Images/Menu/([A-Za-z0-9_]+\.png)\")")))
        names.emplace(sPath, sFile);
    ASSERT_GT(names.size(), 20u);
    for (const auto& [sName, sFile] : names)
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(QUARN_BIN_DIR) + "/Images/Menu/" + sName))
            << "Images/Menu/" << sName << " (named in " << sFile << ") is not installed";
}
