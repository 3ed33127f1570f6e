// Pieces of the start-up that can run inside a test process.
#include "shell/KelvoniLexApp.h"

#include "foundation/vkLog.h"
#include "foundation/vkLocalisation.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <string>

namespace
{
// Looks the key up in the one global engine that all tests here share, which is why each test
// calls ResetLocStrings before it loads catalogues.
std::wstring tText(const char* sKey) { return g_LocEngine.FindTranslation(sKey); }

// A program catalogue folder with the base catalogue and two translations.
wxString tMakeCatalogFolder(const std::string& sTag, const std::string& sKey)
{
    const std::string sDir = qtest::MakeTempDir(sTag) + "/";
    qtest::WriteFile(sDir + "English.lang", sKey + ",Base text\n");
    // Differs from the base catalogue's name in case only, so the file system must tell case
    // apart; otherwise this write would replace the base text. Its own text shows up in the result
    // if the wrong file is loaded.
    qtest::WriteFile(sDir + "english.lang", sKey + ",Lower-case translation\n");
    qtest::WriteFile(sDir + "Deutsch.lang", sKey + ",Grundtext\n");
    return wxString::FromUTF8(sDir);
}
}

TEST(StartUpCatalogues, EnglishInAnyCaseLoadsOnlyTheBaseCatalogue)
{
    for (const wchar_t* sChosen : {L"english", L"ENGLISH", L"English", L""})
    {
        g_LocEngine.ResetLocStrings();
        const wxString sFolder = tMakeCatalogFolder("cat-en", "STARTUP_TEST_KEY_EN");
        tLoadInterfaceCatalogues(sFolder, sChosen);
        EXPECT_EQ(tText("STARTUP_TEST_KEY_EN"), L"Base text") << wxString(sChosen);
    }
}

TEST(StartUpCatalogues, AChosenCatalogueTranslatesByNameOrByPath)
{
    g_LocEngine.ResetLocStrings();
    const wxString sFolder = tMakeCatalogFolder("cat-de", "STARTUP_TEST_KEY_DE");
    tLoadInterfaceCatalogues(sFolder, L"Deutsch");
    EXPECT_EQ(tText("STARTUP_TEST_KEY_DE"), L"Grundtext");

    g_LocEngine.ResetLocStrings();
    // Lies outside the catalogue folder, so "Own text" can only come from following the full path.
    const std::string sUser = qtest::MakeTempDir("cat-user") + "/Mine.lang";
    qtest::WriteFile(sUser, "STARTUP_TEST_KEY_DE,Own text\n");
    tLoadInterfaceCatalogues(sFolder, wxString::FromUTF8(sUser));
    EXPECT_EQ(tText("STARTUP_TEST_KEY_DE"), L"Own text");
}

TEST(StartUpCatalogues, AMissingChosenCatalogueKeepsTheBaseTexts)
{
    g_LocEngine.ResetLocStrings();
    const wxString sFolder = tMakeCatalogFolder("cat-missing", "STARTUP_TEST_KEY_MISSING");
    // None of the three catalogues written has this name, so only the base text can answer.
    tLoadInterfaceCatalogues(sFolder, L"Klingon");
    EXPECT_EQ(tText("STARTUP_TEST_KEY_MISSING"), L"Base text");
}

TEST(StartUpToolkitLog, ToolkitMessagesGoIntoTheProgramLog)
{
    const std::string sLog = qtest::MakeTempDir("toolkit-log") + "/test.log";
    vkLogInit(wxString::FromUTF8(sLog).wc_str());
    // The log file must be open before messages are sent, and the previous target is kept so that
    // it can be put back.
    wxLog* pOld = wxLog::SetActiveTarget(tCreateToolkitLogTarget());
    wxLogError(L"toolkit error %d", 7);
    wxLogWarning(L"toolkit warning");
    wxLog::FlushActive();
    // SetActiveTarget returns the target it replaces, here the one created above, so the delete
    // frees that one and not the restored one.
    delete wxLog::SetActiveTarget(pOld);
    vkLogDone();
    const std::string sText = qtest::ReadFile(sLog);
    EXPECT_NE(sText.find("toolkit error 7"), std::string::npos);
    EXPECT_NE(sText.find("toolkit warning"), std::string::npos);
}
