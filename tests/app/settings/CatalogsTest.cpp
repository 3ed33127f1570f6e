// Catalogue lists over temporary program and user folders, and the choice
// kept in a temporary settings file.
#include "settings/vkCatalogs.h"

#include "foundation/vkPaths.h"
#include "settings/vkConfig.h"

#include "vkCaptureStdout.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using qtest::tCaptureStdout;

namespace
{
// Fills a program folder and a user folder with catalogue files and decoys, points the global
// folder variables at them, and checks what refreshing, starting, loading and saving leave in the
// global lists and in g_sCatalogFile. Program catalogues are listed by bare name and user
// catalogues by full path, and a stored choice takes the same two forms. The program names are
// sorted before comparing, so those checks do not depend on the order in which the folder yields
// its files. All this state is global, so the fixture resets it after each test.
std::vector<std::string> tSortedCatalogs()
{
    std::vector<std::string> a;
    for (const wxString& s : g_aCatalogs)
        a.push_back(s.ToStdString());
    std::sort(a.begin(), a.end());
    return a;
}

std::vector<std::string> tUserCatalogs()
{
    std::vector<std::string> a;
    for (const wxString& s : g_aUserCatalogs)
        a.push_back(s.ToStdString());
    return a;
}

class Catalogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sRoot = qtest::MakeTempDir("catalogs");
        m_sProgram = m_sRoot + "/Languages";
        m_sUser = m_sRoot + "/LocalisationCatalogs";
        fs::create_directories(m_sProgram + "/sub");
        // A folder whose name ends like a catalogue file, to show that the extension alone does
        // not get an entry listed.
        fs::create_directories(m_sProgram + "/folder.lang");
        fs::create_directories(m_sUser);
        for (const char* s : {"English.lang", "Deutsch.lang", "readme.txt", "English.lang.bak", "sub/Nested.lang"})
            qtest::WriteFile(m_sProgram + "/" + s, "KEY,Text\n");
        for (const char* s : {"Mine.lang", "Other.lang", "notes.txt"})
            qtest::WriteFile(m_sUser + "/" + s, "KEY,Text\n");
        m_sOldDataPath = g_sDataPath;
        // The program folder carries a final separator here and the user folder does not; a later
        // test drops the separator on purpose.
        g_sCatalogFolder = m_sProgram + "/";
        g_sCatalogFolderUser = m_sUser;
    }
    void TearDown() override
    {
        // The settings file is closed here as well, so a test may end with it open and the next
        // one still starts without settings.
        tDeleteSettingsFile();
        tLocalisationDone();
        g_sCatalogFolder.clear();
        g_sCatalogFolderUser.clear();
        g_sCatalogFile.clear();
        g_sDataPath = m_sOldDataPath;
    }
    // A settings file holding CatalogFile=sValue under /Localisation.
    void StoreChoice(const std::string& sValue)
    {
        // The file has to be complete before tCreateSettingsFile opens it, since the choice is
        // meant to come from its contents.
        std::string sFile = m_sRoot + "/settings.ini";
        qtest::WriteFile(sFile, "[Localisation]\nCatalogFile=" + sValue + "\n");
        tCreateSettingsFile(sFile);
    }

    std::string m_sRoot, m_sProgram, m_sUser;
    wxString m_sOldDataPath;
};
}  // namespace

TEST_F(Catalogs, OnlyLangFilesDirectlyInEitherFolderAreListed)
{
    std::string sLog = tCaptureStdout([] { tLocalisationRefreshCatalogsList(); });
    EXPECT_EQ(tSortedCatalogs(), (std::vector<std::string>{"Deutsch", "English"}));
    EXPECT_EQ(tUserCatalogs(), (std::vector<std::string>{m_sUser + "/Mine.lang", m_sUser + "/Other.lang"}));
    // One line per program catalogue, the name followed by ".lang".
    for (const char* s : {"Deutsch", "English"})
    {
        std::string sLine = std::string("tLocalisationInit: Found catalog: \"") + s + ".lang\"";
        // Finding the line once and then searching again from the next character proves that it
        // occurs exactly once.
        size_t n = sLog.find(sLine);
        ASSERT_NE(n, std::string::npos) << sLine;
        EXPECT_EQ(sLog.find(sLine, n + 1), std::string::npos) << sLine;
    }
    EXPECT_NE(sLog.find("tLocalisationInit: Found user catalog: \"" + m_sUser + "/Mine.lang\""), std::string::npos);
    for (const char* s : {"readme", "Nested", "folder.lang", ".bak", "notes"})
        EXPECT_EQ(sLog.find(s), std::string::npos) << s;
}

TEST_F(Catalogs, RefreshingForgetsFilesThatWentAway)
{
    tCaptureStdout([] { tLocalisationRefreshCatalogsList(); });
    fs::remove(m_sProgram + "/Deutsch.lang");
    fs::remove(m_sUser + "/Other.lang");
    // The second refresh must rebuild both lists from the folders; merely adding to them would
    // keep the removed files and double the others.
    tCaptureStdout([] { tLocalisationRefreshCatalogsList(); });
    EXPECT_EQ(tSortedCatalogs(), (std::vector<std::string>{"English"}));
    EXPECT_EQ(tUserCatalogs(), (std::vector<std::string>{m_sUser + "/Mine.lang"}));
}

TEST_F(Catalogs, MissingOrUnsetFoldersGiveEmptyLists)
{
    struct
    {
        std::string sProgram, sUser;
        size_t nProgram, nUser;
    } aCases[] = {
        {"/no/such/folder/", "/no/such/user/folder", 0, 0},
        {m_sProgram + "/", "", 2, 0},
        {m_sRoot + "/missing/", m_sUser, 0, 2},
    };
    // Each folder is treated on its own: the third case has no program folder but still lists both
    // user catalogues, and the second has an empty user folder name and still lists the two
    // program ones.
    for (const auto& c : aCases)
    {
        g_sCatalogFolder = c.sProgram;
        g_sCatalogFolderUser = c.sUser;
        tCaptureStdout([] { tLocalisationRefreshCatalogsList(); });
        EXPECT_EQ(g_aCatalogs.size(), c.nProgram) << c.sProgram;
        EXPECT_EQ(g_aUserCatalogs.size(), c.nUser) << c.sUser;
    }
}

TEST_F(Catalogs, AProgramFolderWithoutItsFinalSeparatorIsSearchedInside)
{
    g_sCatalogFolder = m_sProgram;
    tCaptureStdout([] { tLocalisationRefreshCatalogsList(); });
    EXPECT_EQ(tSortedCatalogs(), (std::vector<std::string>{"Deutsch", "English"}));
}

TEST_F(Catalogs, InitForgetsTheChoiceAndDefaultsTheProgramFolder)
{
    // With the program folder unset, initialising derives it from the data path as <data
    // path>/Catalogs/, so only the file written there is listed.
    g_sDataPath = m_sRoot;
    g_sCatalogFolder.clear();
    g_sCatalogFile = "Deutsch";
    fs::create_directories(m_sRoot + "/Catalogs");
    qtest::WriteFile(m_sRoot + "/Catalogs/Cymraeg.lang", "KEY,Text\n");
    tCaptureStdout([] { tLocalisationInit(); });
    EXPECT_EQ(g_sCatalogFolder, wxString(m_sRoot + "/Catalogs/"));
    EXPECT_TRUE(g_sCatalogFile.empty());
    EXPECT_EQ(tSortedCatalogs(), (std::vector<std::string>{"Cymraeg"}));
    // Initialising fills the user list too, here Mine and Other from the fixture.
    EXPECT_EQ(g_aUserCatalogs.size(), 2u);

    // A folder set by start-up is kept.
    g_sCatalogFolder = m_sProgram + "/";
    tCaptureStdout([] { tLocalisationInit(); });
    EXPECT_EQ(g_sCatalogFolder, wxString(m_sProgram + "/"));
    EXPECT_EQ(tSortedCatalogs(), (std::vector<std::string>{"Deutsch", "English"}));

    // Ends with both lists empty, although the folder variables still point at folders with
    // catalogues.
    tLocalisationDone();
    EXPECT_TRUE(g_aCatalogs.empty());
    EXPECT_TRUE(g_aUserCatalogs.empty());
}

TEST_F(Catalogs, AStoredChoiceStaysOnlyWhileItsFileExists)
{
    std::string sOutside = m_sRoot + "/elsewhere/Edited.lang";
    fs::create_directories(m_sRoot + "/elsewhere");
    qtest::WriteFile(sOutside, "KEY,Text\n");
    struct
    {
        std::string sStored, sChosen;
    } aCases[] = {
        {"Deutsch", "Deutsch"},                         // a program catalogue present
        {"Francais", ""},                               // a program catalogue absent
        {sOutside, sOutside},                           // a file outside both folders
        {m_sUser + "/Mine.lang", m_sUser + "/Mine.lang"},  // a user catalogue
        {m_sUser + "/Gone.lang", ""},                   // a user catalogue deleted since
        {"Deutsch.lang", ""},                           // a file name, not a catalogue name
        {m_sProgram, ""},                               // a folder is no catalogue
        {"", ""},
    };
    // A bare name is looked up as a ".lang" file in the program folder, so "Deutsch" stays while
    // "Deutsch.lang" finds nothing. A full path has to name an existing file. Whatever fails
    // leaves the choice empty, not at its previous value from the pass before.
    for (const auto& c : aCases)
    {
        StoreChoice(c.sStored);
        std::string sLog = tCaptureStdout([] { tLocalisationLoadSettings(); });
        EXPECT_EQ(g_sCatalogFile, wxString(c.sChosen)) << c.sStored;
        // The log shows the choice after the check, so a rejected entry gives "CATALOG: " with
        // nothing behind it.
        EXPECT_NE(sLog.find("CATALOG: " + c.sChosen + "\n"), std::string::npos) << sLog;
    }
}

TEST_F(Catalogs, TheChoiceIsSavedAndReadBack)
{
    StoreChoice("");
    g_sCatalogFile = "English";
    tLocalisationSaveSettings();
    // Emptied so that the value compared below can only come from the settings.
    g_sCatalogFile.clear();
    tCaptureStdout([] { tLocalisationLoadSettings(); });
    EXPECT_EQ(g_sCatalogFile, wxString("English"));
    // This closes the settings but leaves the file on disk, which the next line reads.
    tDeleteSettingsFile();
    std::string sFile = qtest::ReadFile(m_sRoot + "/settings.ini");
    EXPECT_NE(sFile.find("[Localisation]\nCatalogFile=English\n"), std::string::npos) << sFile;
}

TEST_F(Catalogs, WithoutASettingsFileTheChoiceIsNeitherReadNorWritten)
{
    // The whole test rests on there being no open settings: saving must then do nothing, and
    // loading must keep the choice instead of emptying it.
    ASSERT_EQ(g_pConfig, nullptr);
    g_sCatalogFile = "Deutsch";
    tLocalisationSaveSettings();
    std::string sLog = tCaptureStdout([] { tLocalisationLoadSettings(); });
    EXPECT_EQ(g_sCatalogFile, wxString("Deutsch"));
    EXPECT_EQ(sLog.find("CATALOG:"), std::string::npos);
}
