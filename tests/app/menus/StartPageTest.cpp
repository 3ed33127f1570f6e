// The start page's HTML, built on temporary folders and read as a string,
// and what each of its links does.
#include "../../support/vkFrameFixture.h"

#include "foundation/vkGUID.h"
#include "io/vkIORegistry.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "model/vkEvent.h"
#include "settings/vkOptions.h"
#include "services/vkMRU.h"
#include "menus/StartPage.h"
#include "settings/vkAppProperties.h"

#include <regex>
#include <sys/stat.h>

namespace
{
// What the links asked for.
struct tsRecord
{
    // Command numbers in the order in which they were posted.
    std::vector<int> anCommands;
    // The document, written as type, bar and path, with the flag that is true for recent entries
    // and samples and false for OPEN_NO_MRU links.
    std::vector<std::pair<std::wstring, bool>> aOpened;
    std::vector<std::wstring> asFileOpen;
    // Interface and method joined by a slash, as in "Launch/wqCorpus".
    std::vector<std::string> asCalls;
    std::vector<std::wstring> asShell;
};
// Global because the recording lambdas capture nothing. It outlives a single test, so SetUp
// empties it.
tsRecord g_Record;

// Opens a frame whose start page has its actions replaced by recorders. A test either builds a
// page as a string with Page, or sends a link through Dispatch and reads in g_Record what the link
// asked for, so no document, command or browser is really started. One test puts the real actions
// back to try them.
class StartPage : public tcFrameTest
{
protected:
    void SetUp() override
    {
        tcFrameTest::SetUp();
        // A skip in the base's SetUp only returns from that function, so without this check the
        // code below would still run and open a frame.
        if (IsSkipped())
            return;
        g_Record = tsRecord();
        tsStartPageActions& a = tStartPageActions();
        a.fnPostCommand = [](int n) { g_Record.anCommands.push_back(n); };
        a.fnOpenDocument = [](const std::wstring& s, bool b) { g_Record.aOpened.emplace_back(s, b); };
        a.fnFileOpen = [](const _tGUID& g) { g_Record.asFileOpen.push_back(tGUIDToString(g)); };
        a.fnCallNamed = [](const std::string& i, const std::string& m) { g_Record.asCalls.push_back(i + "/" + m); };
        a.fnShellOpen = [](const std::wstring& s) { g_Record.asShell.push_back(s); };
        // Tests point these two globals at temporary folders. The values are kept here before a
        // test can change them, for TearDown to put back.
        m_sSavedAppPath = g_sAppPath;
        m_sSavedBackups = g_Options.m_sBackupFolder;
        OpenFrame();
        m_pPage = dynamic_cast<CStartPage*>(m_pFrame->m_pStartPage);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use m_pPage
        // without a check of their own.
        ASSERT_NE(m_pPage, nullptr);
    }
    void TearDown() override
    {
        // The action table is shared, and the recorders would otherwise stay in it for the tests
        // that follow.
        tResetStartPageActions();
        g_sAppPath = m_sSavedAppPath;
        g_Options.m_sBackupFolder = m_sSavedBackups;
        tcFrameTest::TearDown();
    }
    // Sets the page number directly and returns the HTML, without a link or a web view. The number
    // stays set afterwards.
    std::string Page(int nPage)
    {
        m_pPage->m_nPage = nPage;
        return m_pPage->BuildHTML();
    }
    // Moves on by one character after a match, so overlapping matches count: "aa" occurs twice in
    // "aaa". sPart should not be empty, as that would match at every position.
    static size_t Count(const std::string& s, const std::string& sPart)
    {
        size_t n = 0;
        for (size_t at = s.find(sPart); at != std::string::npos; at = s.find(sPart, at + 1))
            ++n;
        return n;
    }
    // The result says whether the page took the link, not whether it acted on it: a refused link
    // also gives true.
    bool Dispatch(const std::wstring& sLink) { return m_pPage->DispatchLink(sLink.c_str()); }

    CStartPage* m_pPage = nullptr;
    wxString m_sSavedAppPath;
    std::wstring m_sSavedBackups;
};
}

TEST_F(StartPage, RecentListShowsAtMostTwelveEntries)
{
    // Relies on the recent list being empty when the frame has just been opened.
    std::string s = Page(0);
    EXPECT_NE(s.find("<font color=\"#0000FF\">No recent documents</font>"), std::string::npos);
    EXPECT_EQ(s.find("<table border=0 cellpadding=1 cellspacing=0>"), std::string::npos);
    // The entry added last is shown first. Counting down from 13 therefore puts file1 in row 1 and
    // leaves file13, the oldest, as the one beyond the twelve rows.
    for (int i = 13; i >= 1; --i)
        m_pFrame->m_pMRU->AddFile((L"wqdict|/docs/file" + std::to_wstring(i) + L".wqdict").c_str());
    s = Page(0);
    EXPECT_EQ(Count(s, "class=\"mru\""), 12u);
    EXPECT_NE(s.find("<td valign=\"top\">12.</td>"), std::string::npos);
    EXPECT_EQ(s.find("<td valign=\"top\">13.</td>"), std::string::npos);
    // The link keeps the "wqdict|" in front of the path, while the text shown is the path alone.
    EXPECT_NE(s.find("<td valign=\"top\">1.</td><td><a href=\"vantor://OPEN_RECENT/wqdict|/docs/file1.wqdict\" "
                     "class=\"mru\"><font color=\"#0000FF\">/docs/file1.wqdict</font></a></td></tr>"),
              std::string::npos);
    EXPECT_EQ(s.find("file13"), std::string::npos);
}

TEST_F(StartPage, NetworkPathsAndQuotesInRecentEntriesAreWrittenSafely)
{
    m_pFrame->m_pMRU->AddFile(L"wqdict|\\\\server\\share\\t.wqdict");
    m_pFrame->m_pMRU->AddFile(L"wqdict|/tmp/a\"b<c>.wqdict");
    const std::string s = Page(0);
    // With the C++ escapes resolved, the path \\server\share\t.wqdict is written as
    // smb:\\server\share\t.wqdict, in the link and in the text. The dispatcher takes the "smb:"
    // off again.
    EXPECT_NE(s.find("href=\"vantor://OPEN_RECENT/wqdict|smb:\\\\server\\share\\t.wqdict\""), std::string::npos);
    EXPECT_NE(s.find(">smb:\\\\server\\share\\t.wqdict</font>"), std::string::npos);
    EXPECT_EQ(s.find("wqdict|/tmp/a\"b"), std::string::npos) << "a quote may not end the attribute";
    // Inside the attribute the quote and both angle brackets are escaped. In the text below only
    // the brackets are, since a quote does no harm there.
    EXPECT_NE(s.find("href=\"vantor://OPEN_RECENT/wqdict|/tmp/a&quot;b&lt;c&gt;.wqdict\""), std::string::npos);
    EXPECT_NE(s.find(">/tmp/a\"b&lt;c&gt;.wqdict</font>"), std::string::npos);
}

TEST_F(StartPage, BackupsPageListsEveryFileWithItsSizeAndTheTotal)
{
    const std::string sDir = qtest::MakeTempDir("backups");
    // The second file lies in a subfolder, so the list has to go below the top level.
    mkdir((sDir + "/sub").c_str(), 0700);
    qtest::WriteFile(sDir + "/one.wqdict", std::string(1500, 'x'));
    qtest::WriteFile(sDir + "/sub/two \"q\".wqdict", std::string(1000, 'y'));
    g_Options.m_sBackupFolder = tFromUTF8(sDir);
    const std::string s = Page(2);
    // Building page 2 fills m_Backups, so it is read only after the call to Page.
    EXPECT_EQ(m_pPage->m_Backups.m_asFiles.size(), 2u);
    // The total of 1500 and 1000 bytes, written with a comma between the thousands.
    EXPECT_NE(s.find("<td><b>2,500</b></td>"), std::string::npos);
    EXPECT_NE(s.find(">one.wqdict</font>"), std::string::npos);
    EXPECT_NE(s.find(">sub/two \"q\".wqdict</font>"), std::string::npos) << "shown without a leading separator";
    // The link needs the full path with its quotes escaped, whereas the name shown is relative to
    // the backup folder.
    EXPECT_NE(s.find("href=\"vantor://OPEN_NO_MRU/wqdict|" + sDir + "/sub/two &quot;q&quot;.wqdict\""),
              std::string::npos);
    EXPECT_NE(s.find(" align=right>1,500</td>"), std::string::npos);
    EXPECT_NE(s.find("<br><b>" + sDir + "</b>"), std::string::npos);

    // A folder that does not exist must also clear the two files found before, and the total
    // becomes 0.
    g_Options.m_sBackupFolder = tFromUTF8(sDir + "/missing");
    const std::string sMissing = Page(2);
    EXPECT_TRUE(m_pPage->m_Backups.m_asFiles.empty());
    EXPECT_NE(sMissing.find("<td><b>0</b></td></tr></table>"), std::string::npos);
}

TEST_F(StartPage, SamplesComeFromTheFolderBesideTheProgram)
{
    const std::string sDir = qtest::MakeTempDir("app");
    g_sAppPath = wxString::FromUTF8(sDir + "/");
    std::string s = Page(1);
    // Without a Samples folder the page is still built, with an empty list.
    EXPECT_NE(s.find("<div class=\"mainpage\"><div></div>"), std::string::npos);
    mkdir((sDir + "/Samples").c_str(), 0700);
    qtest::WriteFile(sDir + "/Samples/Glossary.wqdict", "x");
    qtest::WriteFile(sDir + "/Samples/Terms.wqtbase", "x");
    // Has neither of the two document extensions, so it must not be listed.
    qtest::WriteFile(sDir + "/Samples/notes.txt", "x");
    s = Page(1);
    // The link carries just the file name and the text drops the extension. The folder is added
    // when the link is dispatched.
    EXPECT_NE(s.find("<a href=\"vantor://OPEN_SAMPLE/Glossary.wqdict\" class=\"mru\">"
                     "<font color=\"#0000FF\">Glossary</font></a><br />"),
              std::string::npos);
    EXPECT_NE(s.find("vantor://OPEN_SAMPLE/Terms.wqtbase"), std::string::npos);
    EXPECT_EQ(s.find("notes"), std::string::npos);
    EXPECT_EQ(s.find(sDir), std::string::npos) << "no link opens the shipped file itself";
    EXPECT_LT(s.find("Glossary"), s.find("Terms")) << "wqdict files first";
    EXPECT_EQ(Count(s, "bullet.gif"), 2u);
}

TEST_F(StartPage, ASampleOpensAsTheUsersCopyMadeOnce)
{
    const std::string sDir = qtest::MakeTempDir("app");
    g_sAppPath = wxString::FromUTF8(sDir + "/");
    mkdir((sDir + "/Samples").c_str(), 0700);
    const std::string sShipped = sDir + "/Samples/Sample glossary.wqdict";
    qtest::WriteFile(sShipped, "shipped");
    const std::string sFolder = tToUTF8(tGetSampleCopiesFolder());
    const std::string sDocuments = tToUTF8(GetDefaultAppDocumentsFolder());
    // Fatal, so the test ends before the remove below if the folder is not where it is expected.
    ASSERT_EQ(sFolder.compare(0, sDocuments.size(), sDocuments), 0) << "in the user's documents folder";
    const std::string sCopy = sFolder + "/Sample glossary.wqdict";
    // A copy left by an earlier run would hide whether this one makes it. If there is none, the
    // failed remove does not matter.
    std::remove(sCopy.c_str());

    // As the page writes it and as a view may hand it back, blank escaped.
    for (const wchar_t* sLink :
         {L"vantor://OPEN_SAMPLE/Sample glossary.wqdict", L"vantor://OPEN_SAMPLE/Sample%20glossary.wqdict"})
    {
        EXPECT_TRUE(Dispatch(sLink));
        // The user's changes to the copy survive the next open.
        qtest::WriteFile(sCopy, "edited");
    }
    // Both forms of the link lead to the same copy, as %20 is decoded to a blank before the name
    // is used.
    ASSERT_EQ(g_Record.aOpened.size(), 2u);
    for (const auto& opened : g_Record.aOpened)
    {
        EXPECT_EQ(tToUTF8(opened.first), "wqdict|" + sCopy);
        // Opened with the same flag as a recent entry.
        EXPECT_TRUE(opened.second);
    }
    EXPECT_EQ(qtest::ReadFile(sCopy), "edited");
    EXPECT_EQ(qtest::ReadFile(sShipped), "shipped");

    // Nothing outside the samples folder is copied or opened.
    qtest::WriteFile(sDir + "/secret.wqdict", "x");
    tPromptSetNoUserInteraction(true);
    // A path that leads out of the folder, an empty name and a file that does not exist. Each is
    // answered with true although nothing is opened.
    for (const wchar_t* sLink : {L"vantor://OPEN_SAMPLE/../secret.wqdict", L"vantor://OPEN_SAMPLE/",
                                 L"vantor://OPEN_SAMPLE/missing.wqdict"})
        EXPECT_TRUE(Dispatch(sLink)) << tToUTF8(sLink);
    tPromptSetNoUserInteraction(false);
    EXPECT_NE(Log().find("There is no sample named"), std::string::npos);
    // Still the two from the loop above, so none of the three links got through.
    EXPECT_EQ(g_Record.aOpened.size(), 2u);
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(sFolder + "/secret.wqdict")));
}

TEST_F(StartPage, TheHeaderOfTheShownPageIsSelected)
{
    struct
    {
        int nPage;
        // How many headers are marked as selected. The help page marks two, and page 7, which has
        // no header of its own, marks none.
        size_t nSelected;
        const char* sSelectedLink;
    } aCases[] = {{0, 1, "vantor://SP_TASKS/"},        {1, 1, "vantor://SP_SAMPLES/"},
                  {2, 1, "vantor://SP_BACKUPS/"},      {3, 1, "vantor://SP_SELECT_PAGE/3"},
                  {4, 1, "vantor://SP_SETTINGS/"},     {5, 2, "vantor://SP_HELP/"},
                  {7, 0, nullptr}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nPage);
        const std::string s = Page(c.nPage);
        EXPECT_EQ(Count(s, "tasksectionheader title_selected"), c.nSelected);
        // The blank at the end belongs to the search: another class follows, selected or not, so
        // this counts all the headers of the page.
        EXPECT_EQ(Count(s, "class=\"tasksectionheader "), 7u);
        if (c.sSelectedLink)
        {
            // The class and the link are matched as one piece, which ties the mark to the right
            // header and not just to some header.
            EXPECT_NE(s.find(std::string("title_selected\" href=\"") + c.sSelectedLink + "\""), std::string::npos);
        }
    }
    // 7 shows the tasks page.
    EXPECT_NE(Page(7).find("vantor://NEW/"), std::string::npos);
    EXPECT_NE(Page(3).find("Show installed extensions/plug-ins"), std::string::npos);
    const std::string sHelp = Page(5);
    EXPECT_NE(sHelp.find("This is the 64-bit version of this application."), std::string::npos);
    // Its notes hold for this system: no other system's tools or versions.
    for (const char* sElsewhere : {"Windows", "Task Manager", "macOS"})
        EXPECT_EQ(sHelp.find(sElsewhere), std::string::npos) << sElsewhere;
    EXPECT_NE(sHelp.find("system monitor"), std::string::npos);
    EXPECT_NE(sHelp.find("Images/WhatsNew.png\" alt=\"-\" width=32 height=32 border=0>Online Store</a>"),
              std::string::npos);
}

TEST_F(StartPage, ATypeWhoseNameSaysOpenIsNotOpenedTwice)
{
    // A registry with just the two types below, which makes the number of links on the page exact.
    tcIORegistry registry;
    tcIORegistry* pOld = g_pIORegistry;
    g_pIORegistry = &registry;
    const auto fAllocate = []() -> tcIO* { return nullptr; };
    const auto fSelect = [](std::wstring&) { return false; };
    registry.RegisterIO(tStringToGUID(L"5B2E91C47A134F089D613CE244A70B19"), 0x10, L"native", L"Kelvoni document",
                        fAllocate, fSelect);
    registry.RegisterIO(tStringToGUID(L"5B3E710C2D944A618E07C419A26F3018"), 0x10, L"client",
                        L"Open document by connecting to daDoravi", fAllocate, fSelect);
    const std::string s = Page(0);
    // Put back before the checks, and before the local registry goes out of scope and leaves the
    // global pointing at nothing.
    g_pIORegistry = pOld;
    EXPECT_EQ(Count(s, "vantor://OPEN/"), 2u);
    // "Open: " is put before a name that does not begin with "Open". The other name already does,
    // so it stands alone.
    EXPECT_NE(s.find(">Open: Kelvoni document<"), std::string::npos) << s;
    EXPECT_NE(s.find(">Open document by connecting to daDoravi<"), std::string::npos) << s;
    EXPECT_EQ(Count(s, "Open: Open "), 0u) << s;
}

TEST_F(StartPage, CommandLinksTheGeneratorsWriteCarryTheToken)
{
    const std::string s = Page(5);
    const std::string sToken = tToUTF8(tGetLinkToken());
    EXPECT_NE(s.find("vantor://UI_CMD_wqcmdsep_26341/?wqt=" + sToken), std::string::npos);
    // The page's own link works.
    EXPECT_TRUE(Dispatch(tMakeUICommandLink(26341)));
    EXPECT_EQ(g_Record.anCommands, std::vector<int>{26341});
    EXPECT_NE(Log().find("UI_CMD:26341"), std::string::npos);
}

TEST_F(StartPage, EachLinkFormHasItsEffect)
{
    // The form OPEN links need: 32 hexadecimal digits without braces or hyphens. tGUIDToString
    // gives the same form back, so the record can be compared with it directly.
    const std::wstring sGUID = L"00112233445566778899AABBCCDDEEFF";
    struct
    {
        const wchar_t* sLink;
        bool bHandled;
        int nPage; // -1: unchanged
    } aCases[] = {
        {L"vantor://NEW/", true, -1},
        {L"vantor://SP_BACKUPS", false, -1},
        {L"vantor://SP_SELECT_PAGE/3", true, 3},
        {L"vantor://SP_SELECT_PAGE/abc", true, 0},
        {L"vantor://SP_SAMPLES/", true, 1},
        {L"vantor://SP_HELP/", true, 5},
        {L"vantor://SP_SETTINGS/", true, 4},
        {L"vantor://SP_BACKUPS/", true, 2},
        {L"vantor://SP_TASKS/", true, 0},
        {L"vantor://SP_HELP_FAQ/", true, -1},
        {L"vantor://SP_BACKUPS_FOLDER_CONFIGURE/", true, -1},
        {L"vantor://UNKNOWN/", false, -1},
        {L"file:///etc/passwd", false, -1},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(tToUTF8(c.sLink));
        // None of the links selects page 9, so a link that changes the page shows up, even one
        // that sets it to 0 as "abc" does.
        m_pPage->m_nPage = 9;
        EXPECT_EQ(Dispatch(c.sLink), c.bHandled);
        EXPECT_EQ(m_pPage->m_nPage, c.nPage < 0 ? 9 : c.nPage);
    }
    // From the three links that are handled but leave the page as it is: NEW, SP_HELP_FAQ and
    // SP_BACKUPS_FOLDER_CONFIGURE, in the order of the table.
    EXPECT_EQ(g_Record.anCommands, (std::vector<int>{26002, 26337, 5022}));
    EXPECT_FALSE(m_pPage->DispatchLink(nullptr));

    EXPECT_TRUE(Dispatch(L"vantor://OPEN/" + sGUID));
    EXPECT_EQ(g_Record.asFileOpen, std::vector<std::wstring>{sGUID});
    // %7C becomes the bar between type and path, and %20 a blank.
    EXPECT_TRUE(Dispatch(L"vantor://OPEN_RECENT/wqdict%7C/home/me/My%20Terms.wqdict"));
    EXPECT_TRUE(Dispatch(L"vantor://OPEN_RECENT/wqdict|smb://server\\share\\x.wqdict"));
    EXPECT_TRUE(Dispatch(L"vantor://OPEN_RECENT/wqdict|smb:\\\\server\\share\\y.wqdict"));
    EXPECT_TRUE(Dispatch(L"vantor://OPEN_NO_MRU/wqdict|/backups/b.wqdict"));
    ASSERT_EQ(g_Record.aOpened.size(), 4u);
    EXPECT_EQ(g_Record.aOpened[0], std::make_pair(std::wstring(L"wqdict|/home/me/My Terms.wqdict"), true));
    EXPECT_EQ(g_Record.aOpened[1].first, L"wqdict|\\\\server\\share\\x.wqdict");
    EXPECT_EQ(g_Record.aOpened[2].first, L"wqdict|\\\\server\\share\\y.wqdict");
    // The same kind of document as a recent entry, but with the flag false.
    EXPECT_EQ(g_Record.aOpened[3], std::make_pair(std::wstring(L"wqdict|/backups/b.wqdict"), false));

    EXPECT_TRUE(Dispatch(L"vantor://CALLMETHOD_NAMED_INTERFACE/Launch/wqCorpus"));
    // Only whole method names count: this one is accepted although it merely begins like the one
    // before, and wqCorpusX is refused in the next test.
    EXPECT_TRUE(Dispatch(L"vantor://CALLMETHOD_NAMED_INTERFACE/Launch/wqCorpusLinked"));
    EXPECT_EQ(g_Record.asCalls, (std::vector<std::string>{"Launch/wqCorpus", "Launch/wqCorpusLinked"}));

    EXPECT_TRUE(Dispatch(L"https://example.org/page"));
    EXPECT_EQ(g_Record.asShell, std::vector<std::wstring>{L"https://example.org/page"});
    EXPECT_EQ(Log().find("example.org"), std::string::npos) << "web links are not logged";
}

TEST_F(StartPage, LinksFromOutsideThePageAreRefusedButAnswered)
{
    const wchar_t* const aLinks[] = {
        L"vantor://OPEN/0011",                                       // too short
        L"vantor://OPEN/00112233445566778899AABBCCDDEEFG",            // not hexadecimal
        L"vantor://OPEN/00112233445566778899AABBCCDDEEFF00",          // too long
        L"vantor://OPEN/{00112233-4455-6677-8899-AABBCCDDEEFF}",      // the other text form
        L"vantor://UI_CMD_wqcmdsep_26002/",                           // no token
        L"vantor://UI_CMD_wqcmdsep_26002/?wqt=00000000000000000000000000000000",
        L"vantor://CALLMETHOD_NAMED_INTERFACE/controller/Quit",
        L"vantor://CALLMETHOD_NAMED_INTERFACE/Launch/wqCorpusX",
    };
    // True here means that the link was dealt with, unlike an unknown link, which gives false. The
    // empty records below show that no action followed.
    for (const wchar_t* sLink : aLinks)
        EXPECT_TRUE(Dispatch(sLink)) << tToUTF8(sLink);
    EXPECT_TRUE(g_Record.asFileOpen.empty());
    EXPECT_TRUE(g_Record.anCommands.empty());
    EXPECT_TRUE(g_Record.asCalls.empty());
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("not 32 hexadecimal digits"), std::string::npos);
    EXPECT_NE(sLog.find("refused a command link without this program's token"), std::string::npos);
    EXPECT_NE(sLog.find("refused the named-interface call controller/Quit"), std::string::npos);
}

TEST_F(StartPage, TheBackupsFolderLinkOpensAnExistingFolderOnly)
{
    const std::string sDir = qtest::MakeTempDir("backupsopen");
    // The folder has not been made, so nothing may reach the shell. The log message checked at the
    // end names this path.
    g_Options.m_sBackupFolder = tFromUTF8(sDir + "/none");
    EXPECT_TRUE(Dispatch(L"vantor://SP_BACKUPS_FOLDER_OPEN/"));
    EXPECT_TRUE(g_Record.asShell.empty());
    g_Options.m_sBackupFolder = tFromUTF8(sDir);
    EXPECT_TRUE(Dispatch(L"vantor://SP_BACKUPS_FOLDER_OPEN/"));
    EXPECT_EQ(g_Record.asShell, std::vector<std::wstring>{tFromUTF8(sDir)});
    EXPECT_NE(Log().find("Configured backup folder does not exist - use Tools/Options (or Preferences) dialog to fix "
                         "this (" + sDir + "/none)"),
              std::string::npos);
}

TEST_F(StartPage, WebLinksAndTheBackupsFolderOpenThroughXdgOpen)
{
    // SetUp has installed the recorders. This test needs the real actions, as it checks the
    // program they start.
    tResetStartPageActions();
    // Stands in for the system's xdg-open and writes its arguments to a file beside itself. It
    // appends, so that the second call does not wipe out the first.
    qtest::tcFakeProgram xdg("xdg-open", "echo \"$@\" >> \"$(dirname \"$0\")/opened.txt\"");
    const std::string sDir = qtest::MakeTempDir("xdgbackups");
    g_Options.m_sBackupFolder = tFromUTF8(sDir);
    EXPECT_TRUE(Dispatch(L"https://example.org/a b"));
    EXPECT_TRUE(Dispatch(L"vantor://SP_BACKUPS_FOLDER_OPEN/"));
    std::string sOpened;
    // The links return before the started programs have finished, so the file is read again until
    // it holds two complete lines. The last text read is the one checked.
    qtest::PumpUntil([&] {
        sOpened = qtest::ReadFile(xdg.Dir() + "/opened.txt");
        return Count(sOpened, "\n") >= 2;
    });
    // Each opens in a process of its own, so they may finish in any order.
    const std::string sWeb = "https://example.org/a b\n";
    EXPECT_TRUE(sOpened == sWeb + sDir + "\n" || sOpened == sDir + "\n" + sWeb) << sOpened;
}

TEST_F(StartPage, ALanguageChangeRebuildsThePage)
{
    // Opening the frame may already have logged the same words. Both searches below start at this
    // marker, so only what follows the event counts.
    vkLog(L"-- language change --");
    Evt_InterfaceLanguageChanged.Trigger(nullptr, nullptr);
    const std::string sLog = Log();
    const size_t nMarker = sLog.find("-- language change --");
    // Fatal, because a search that starts at npos would find nothing and blame the page for a
    // missing marker.
    ASSERT_NE(nMarker, std::string::npos);
    EXPECT_NE(sLog.find("UpdateHTML", nMarker), std::string::npos);
    EXPECT_NE(sLog.find("SetHtml", nMarker), std::string::npos);
}
