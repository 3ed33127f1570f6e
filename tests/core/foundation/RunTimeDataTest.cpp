// The data files the program's lists come from: which are missing, and the
// one warning that names them and the command that builds them.
#include "vkTestSupport.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkRunTimeData.h"
#include "foundation/vkUtils.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <sys/stat.h>

#include <algorithm>

#include <string>
#include <vector>

TEST(RunTimeData, EachMissingFileIsNamedOnceInOneWarningWithTheCommandThatBuildsIt)
{
    const std::string sDir = qtest::MakeTempDir("rundata");
    const std::string sLog = qtest::MakeTempDir("rundatalog") + "/wqTerm.log";
    const std::wstring sFolder = tFromUTF8(sDir);
    // All there but the two that the build generates from system packages.
    std::vector<std::wstring> aMissing = {L"LanguageRegistry/language-subtag-registry.txt",
                                          L"CharacterDatabase/Unihan.dat"};
    ::mkdir((sDir + "/LanguageRegistry").c_str(), 0700);
    ::mkdir((sDir + "/CharacterDatabase").c_str(), 0700);
    for (const std::wstring& s : tRunTimeDataFiles())
        if (std::find(aMissing.begin(), aMissing.end(), s) == aMissing.end())
            qtest::WriteFile(sDir + "/" + tToUTF8(s), "x");
    EXPECT_EQ(tMissingRunTimeData(sFolder), aMissing);

    g_sLogFilename = tFromUTF8(sLog);
    vkLogInit(g_sLogFilename.c_str());
    EXPECT_FALSE(tCheckRunTimeData(sFolder));
    vkLogDone();
    const std::string sText = qtest::ReadFile(sLog);
    size_t nWarnings = 0;
    for (size_t p = sText.find("Visible warning:"); p != std::string::npos; p = sText.find("Visible warning:", p + 1))
        ++nWarnings;
    EXPECT_EQ(nWarnings, 1u) << sText;
    for (const std::wstring& s : aMissing)
        EXPECT_NE(sText.find("\"" + tToUTF8(s) + "\""), std::string::npos) << sText;
    EXPECT_NE(sText.find("bash scripts/build"), std::string::npos) << sText;
    EXPECT_EQ(sText.find("SortTables.txt"), std::string::npos) << "only what is missing";

    // Complete: nothing said.
    for (const std::wstring& s : aMissing)
        qtest::WriteFile(sDir + "/" + tToUTF8(s), "x");
    EXPECT_TRUE(tMissingRunTimeData(sFolder).empty());
    EXPECT_TRUE(tCheckRunTimeData(sFolder));
}
