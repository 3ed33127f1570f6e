/*
 * Checks that tGetLogsSubfolder creates its folder below XDG_STATE_HOME and the application name,
 * and that tIsRunningOutsideAppBundle follows a build macro and not the program path. Both tests
 * change process-wide values and restore them at the end, so they use EXPECT checks, as a failing
 * ASSERT would return before the restoring.
 */
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "services/vkLogsFolder.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace
{
bool IsFolder(const std::string& s)
{
    struct stat st;
    return stat(s.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}

TEST(LogsFolderTest, FirstCallCreatesTheFolderAndItsParentsASecondCreatesNothing)
{
    // A state folder that does not exist yet, as on a first run.
    const std::string sState = qtest::MakeTempDir("logsfolder") + "/state/deeper";
    const char* sOld = std::getenv("XDG_STATE_HOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string sKeep = sOld ? sOld : "";
    setenv("XDG_STATE_HOME", sState.c_str(), 1);
    const wxString sOldApp = g_sAppName;
    g_sAppName = L"wqTerm";

    const std::string sExpected = sState + "/wqTerm/Kelvora/Pending";
    const std::wstring sPath = tGetLogsSubfolder(L"Pending");
    EXPECT_EQ(tToUTF8(sPath), sExpected);
    EXPECT_TRUE(IsFolder(sExpected));

    // A file inside the folder would be lost if the second call recreated or emptied it.
    qtest::WriteFile(sExpected + "/waiting.zip", "zip");
    EXPECT_EQ(tGetLogsSubfolder(L"Pending"), sPath);
    EXPECT_EQ(qtest::ReadFile(sExpected + "/waiting.zip"), "zip") << "the existing folder is kept as it is";

    const std::wstring sFailed = tGetLogsSubfolder(L"CouldNotSend");
    EXPECT_EQ(tToUTF8(sFailed), sState + "/wqTerm/Kelvora/CouldNotSend");
    EXPECT_TRUE(IsFolder(tToUTF8(sFailed)));
    // The path has no trailing separator, so a caller must add one before a file name.
    EXPECT_NE(sFailed.back(), L'/');

    g_sAppName = sOldApp;
    setenv("XDG_STATE_HOME", sKeep.c_str(), 1);
}

TEST(LogsFolderTest, DevelopmentRunIsTheBuildChoiceNotTheProgramPath)
{
#if defined(QUARN_DEVELOPMENT_RUN) && QUARN_DEVELOPMENT_RUN
    const bool bBuiltAsDevelopmentRun = true;
#else
    const bool bBuiltAsDevelopmentRun = false;
#endif
    const wxString sOld = g_sAppPath;
    for (const wchar_t* sPath : {L"/home/u/src/build/bin/", L"/Applications/wqTerm.app/Contents/MacOS/",
                                 L"/opt/my.apps/bin/", L""})
    {
        g_sAppPath = sPath;
        EXPECT_EQ(tIsRunningOutsideAppBundle(), bBuiltAsDevelopmentRun) << wxString(sPath);
    }
    g_sAppPath = sOld;
}
