// The main frame's title, its user field, its reactions to core events
// (also from other threads) and the menu texts of the interface language.
#include "FrameEventsTestSupport.h"

#include "foundation/vkPaths.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"
#include "selftest/vkStressTestSystem.h"
#include "shell/KelvoniLexApp.h"

#include <wx/menu.h>
#include <wx/stdpaths.h>

#include <thread>

using qframe::FrameFixture;

// One table drives every combination through UpdateTitle. The expected strings fix the order:
// program name, document, unsaved mark, status message, then the power marks. The password row
// shows that only the value after PWD= is masked, up to the bar, so "PWD=SUPERSECRETPWD|t_"
// becomes "PWD=***|t_".
TEST_F(FrameFixture, TitleShowsDocumentMessageAndPowerStateInOrder)
{
    g_sAppName = "wqTerm";
    g_LocEngine.SetLocString("DOC_WINDOWTITLE_UNTITLED", L"Untitled");
    g_LocEngine.SetLocString("DOC_WINDOWTITLE_UNSAVED_CHANGES", L"unsaved");
    tcDocument doc;
    struct
    {
        const char* sCase;
        bool bDoc;
        const wchar_t* sSource;
        bool bDirty;
        const wchar_t* sMessage;
        bool bBattery, bLow, bLowPower;
        const char* sTitle;
    } aRows[] = {
        {"no document", false, L"", false, L"", false, false, false, "wqTerm"},
        {"new document", true, L"", false, L"", false, false, false, "wqTerm - <Untitled>"},
        {"saved under a name", true, L"/d/a.wqt", false, L"", false, false, false, "wqTerm - [/d/a.wqt]"},
        {"a database with a password", true, L"DSN=terms;PWD=SUPERSECRETPWD|t_", false, L"", false, false, false,
         "wqTerm - [DSN=terms;PWD=***|t_]"},
        {"then modified", true, L"/d/a.wqt", true, L"", false, false, false, "wqTerm - [/d/a.wqt] (*unsaved)"},
        {"status message", true, L"/d/a.wqt", true, L"Backup made", false, false, false,
         "wqTerm - [/d/a.wqt] (*unsaved) [Backup made]"},
        {"message without document", false, L"", false, L"Hi", false, false, false, "wqTerm [Hi]"},
        {"all power marks", false, L"", false, L"", true, true, true,
         "wqTerm [battery]\xF0\x9F\x94\x8B [low battery]\xF0\x9F\xAA\xAB [low power mode]"},
        {"low power only", false, L"", false, L"", false, false, true, "wqTerm [low power mode]"},
    };
    // All rows share one document and one frame, so each row writes every input again. An input
    // left out here would carry over from the row before.
    for (const auto& r : aRows)
    {
        g_App.AppSetDoc(r.bDoc ? &doc : nullptr);
        if (r.bDirty)
            doc.SetDirty();
        else
            doc.ClearDirty();
        // The source is set straight on the frame, so no file or database has to exist for these
        // names.
        m_pFrame->m_sDatasource = r.sSource;
        m_pFrame->m_sTransientStatus = r.sMessage;
        g_PowerStatus.m_bOnBattery = r.bBattery;
        g_PowerStatus.m_bLowBattery = r.bLow;
        g_bLowPowerMode = r.bLowPower;
        m_pFrame->UpdateTitle();
        EXPECT_EQ(Title(), r.sTitle) << r.sCase;
    }
    // The application holds a pointer to the local document and must let go of it before the
    // document is destroyed at the end of the test.
    g_App.AppSetDoc(nullptr);
}

TEST_F(FrameFixture, TheStressTestsStatusLineFollowsTheProgramName)
{
    g_sAppName = "wqTerm";
    tcDocument doc;
    g_App.AppSetDoc(&doc);
    m_pFrame->m_sDatasource = L"/d/a.wqt";
    m_pFrame->m_sTransientStatus = L"Backup made";
    g_PowerStatus.m_bOnBattery = g_PowerStatus.m_bLowBattery = g_bLowPowerMode = false;
    // The flag is global, so it is up only for this one title update and is lowered before the
    // checks, where a failing ASSERT would leave the test early.
    g_bStressTestsRunning = true;
    m_pFrame->UpdateTitle();
    g_bStressTestsRunning = false;
    const std::string sTitle = Title();
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(sTitle.rfind("wqTerm|", 0), 0u) << sTitle;
    const size_t nDoc = sTitle.find(" - [/d/a.wqt]");
    ASSERT_NE(nDoc, std::string::npos) << sTitle;
    EXPECT_LT(nDoc, sTitle.find(" [Backup made]")) << sTitle;
    // The order check above would also pass if the message were missing, because find then returns
    // npos, the largest value. Comparing the last 14 characters, the length of " [Backup made]",
    // proves that the message is there and ends the title.
    EXPECT_EQ(sTitle.substr(sTitle.size() - 14), " [Backup made]") << sTitle;
    g_App.AppSetDoc(nullptr);
}

TEST_F(FrameFixture, TitleThatWouldNotChangeIsNotSetAgain)
{
    // This first call settles any title still owed from the set-up, so that the count taken next
    // is a steady baseline.
    m_pFrame->UpdateTitle();
    const unsigned nWrites = m_pFrame->m_nTitleWrites;
    for (int i = 0; i < 50; ++i)
        m_pFrame->UpdateTitle();
    EXPECT_EQ(m_pFrame->m_nTitleWrites, nWrites);
    m_pFrame->m_sTransientStatus = L"x";
    m_pFrame->UpdateTitle();
    // One changed input costs exactly one write, which also shows that the counter does move when
    // the title changes.
    EXPECT_EQ(m_pFrame->m_nTitleWrites, nWrites + 1);
    // Timer ticks without changes do not touch the title either.
    const unsigned nAfter = m_pFrame->m_nTitleWrites;
    for (int i = 0; i < 100; ++i)
        Tick();
    EXPECT_EQ(m_pFrame->m_nTitleWrites, nAfter);
}

TEST_F(FrameFixture, DirtyStateFromAWorkerThreadIsAppliedOnTheGuiThread)
{
    g_LocEngine.SetLocString("DOC_WINDOWTITLE_UNSAVED_CHANGES", L"unsaved");
    tcDocument* pDoc = OpenDoc();
    m_pFrame->UpdateTitle();
    // The title must start without the mark, or finding it later would not prove that it came from
    // the worker's SetDirty.
    ASSERT_EQ(Title().find("(*"), std::string::npos);
    // Joining before the checks keeps them free of races. It also runs no GUI events, so whatever
    // the worker queued is still waiting when the title is read.
    std::thread worker([pDoc] { pDoc->SetDirty(); });
    worker.join();
    // Nothing touched the window on the worker thread.
    EXPECT_EQ(Title().find("(*"), std::string::npos);
    EXPECT_FALSE(m_pFrame->m_bModifiedMark);
    qtest::PumpEvents(50);
    EXPECT_NE(Title().find(" (*unsaved)"), std::string::npos) << Title();
    EXPECT_TRUE(m_pFrame->m_bModifiedMark);
    EXPECT_FALSE(m_pFrame->m_bTitleOffThread);

    // A null document clears the mark; another document is not read.
    Evt_DirtyStateChanged.Trigger(nullptr, nullptr);
    // No events are pumped in between: triggered on the GUI thread, the event takes effect before
    // Trigger returns.
    EXPECT_FALSE(m_pFrame->m_bModifiedMark);
}

TEST_F(FrameFixture, EventForwardedFromAThreadIsDroppedWhenTheFrameIsGone)
{
    tcDocument* pDoc = OpenDoc();
    std::thread worker([pDoc] { pDoc->SetDirty(); });
    worker.join();
    // Destroy on a top-level window only schedules the deletion, so the pending deletions are
    // carried out next. Both must come before events are pumped, or the queued call would still
    // find a live frame.
    m_pFrame->Destroy();
    qframe::tDeletePending();
    ASSERT_EQ(tFrameWindow(), nullptr);
    // The queued call runs now and must find no frame.
    qtest::PumpEvents(50);
    // Getting here without a crash is the result; there is no frame left to inspect.
    SUCCEED();
}

TEST_F(FrameFixture, UserFieldShowsTheLoggedOnUser)
{
    tcDocument* pDoc = OpenDoc();
    m_pFrame->UpdateStatusBar1();
    EXPECT_EQ(Field(1), "");
    pDoc->CreateDoc(L"test");
    tcUserManager* pManager = pDoc->GetUserManager();
    ASSERT_NE(pManager, nullptr);
    tcUser* pUser = pManager->AddUser(L"anna", L"pw", L"Anna", L"", nullptr);
    ASSERT_TRUE(pManager->Logon(L"anna", L"pw"));
    // Logging on refreshes the field by itself, with no call to UpdateStatusBar1. For a user with
    // ID 3 the text is "anna [3] ", including the trailing space.
    EXPECT_EQ(Field(1), "anna [" + std::to_string(pUser->m_nID) + "] ");
    pManager->Logoff(true);
    EXPECT_EQ(Field(1), "");
}

TEST_F(FrameFixture, StyleSetEventsEnableNextStyleSetOnlyWithTwoSets)
{
    // The item has to exist for the checks to mean anything, since wxMenu also answers false for
    // an ID it does not have. A new item starts enabled, so finding it disabled shows that the
    // event handler acted.
    m_pFrame->m_pMenuFormat->Append(26109, "Next style set");
    OpenDoc();
    Evt_StyleSetAdded.Trigger(nullptr, nullptr);
    EXPECT_FALSE(m_pFrame->m_pMenuFormat->IsEnabled(26109));
    // The second event arrives with no document set, so the handler has to cope without style sets
    // to count.
    g_App.AppSetDoc(nullptr);
    Evt_StyleSetDeleted.Trigger(nullptr, nullptr);
    EXPECT_FALSE(m_pFrame->m_pMenuFormat->IsEnabled(26109));
}

TEST_F(FrameFixture, InterfaceLanguageChangeRelabelsMenusFromTheCatalogue)
{
    // Each catalogue line is a key, a comma and the text. Keys ending in 2 hold the help string of
    // the item whose label has the same key without the 2.
    const std::string sCatalogue = m_sDir + "/Test.lang";
    qtest::WriteFile(sCatalogue,
                     "APPLICATION_NAME,Testprogramm\n"
                     "MENU_FILE,&Datei\nMENU_EDIT,&Bearbeiten\nMENU_VIEW,&Ansicht\nMENU_ENTRY,&Eintrag\n"
                     "MENU_DATABASE,&Datenbank\nMENU_FORMAT,&Format\nMENU_TOOLS,E&xtras\nMENU_WINDOW,&Fenster\n"
                     "MENU_HELP,&Hilfe\n"
                     "MENU_VIEW_LINKEDVIEW,Verknuepfte Ansicht\nMENU_VIEW_LINKEDVIEW2,Ansichten verknuepfen\n"
                     "MENU_EDIT_TAG_ALL,Alle markieren\nMENU_EDIT_TAG_ALL2,Markiert alles\n"
                     "GENERIC_ALL_SECTIONS,alle Teile\n"
                     "MENU_TOOLS_WORDCOUNT,Woerter zaehlen\nMENU_TOOLS_WORDCOUNT2,Zaehlt Woerter\n"
                     "MENU_TOOLS_OPTIONS,&Optionen\nMENU_TOOLS_OPTIONS2,Einstellungen\n"
                     "MENU_HELP_ABOUT,Ueber %s\nMENU_HELP_ABOUT2,Zeigt die Version\n"
                     "MENU_HELP_AUTOUPDATE,Aktualisieren\n");
    g_LocEngine.LoadLocStrings(tFromUTF8(sCatalogue).c_str(), false, false);

    // The word count ID is put into two menus on purpose, because each menu holds its own item and
    // must be relabelled separately.
    m_pFrame->m_pMenuView->Append(26058, "Linked view");
    m_pFrame->m_pMenuEdit->Append(26035, "Tag all");
    m_pFrame->m_pMenuDatabase->Append(26112, "Word count");
    m_pFrame->m_pMenuTools->Append(26112, "Word count");
    m_pFrame->m_pMenuTools->Append(26113, "Word count tagged");
    m_pFrame->m_pMenuTools->Append(26114, "Options");
    m_pFrame->m_pMenuHelp->Append(26342, "Auto update");

    Evt_InterfaceLanguageChanged.Trigger(nullptr, nullptr);

    wxMenuBar* pBar = m_pFrame->GetMenuBar();
    // The titles are in menu bar order. GetMenuLabel keeps the ampersand, so the mnemonics are
    // compared as well.
    const char* asTitles[] = {"&Datei",  "&Bearbeiten", "&Ansicht",  "&Eintrag", "&Datenbank",
                              "&Format", "E&xtras",     "&Fenster", "&Hilfe"};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(pBar->GetMenuLabel(i).ToStdString(), asTitles[i]) << i;
    auto Label = [](wxMenu* pMenu, int nID) { return pMenu->GetLabel(nID).ToStdString(); };
    auto Help = [](wxMenu* pMenu, int nID) { return pMenu->GetHelpString(nID).ToStdString(); };
    EXPECT_EQ(Label(m_pFrame->m_pMenuView, 26058), "Verknuepfte Ansicht");
    EXPECT_EQ(Help(m_pFrame->m_pMenuView, 26058), "Ansichten verknuepfen");
    // This label is joined from two entries: GENERIC_ALL_SECTIONS in brackets, then
    // MENU_EDIT_TAG_ALL.
    EXPECT_EQ(Label(m_pFrame->m_pMenuEdit, 26035), "[alle Teile] Alle markieren");
    EXPECT_EQ(Help(m_pFrame->m_pMenuEdit, 26035), "Markiert alles");
    EXPECT_EQ(Label(m_pFrame->m_pMenuDatabase, 26112), "Woerter zaehlen");
    EXPECT_EQ(Label(m_pFrame->m_pMenuTools, 26112), "Woerter zaehlen");
    // The tagged variant has no entry of its own. It takes the word count label plus a fixed "
    // (Tagged)" and shares the help string.
    EXPECT_EQ(Label(m_pFrame->m_pMenuTools, 26113), "Woerter zaehlen (Tagged)");
    EXPECT_EQ(Help(m_pFrame->m_pMenuTools, 26113), "Zaehlt Woerter");
    EXPECT_EQ(Label(m_pFrame->m_pMenuTools, 26114), "&Optionen");
    EXPECT_EQ(Label(m_pFrame->m_pMenuHelp, wxID_ABOUT), "Ueber Testprogramm");
    // AutoUpdate is off: the item keeps its label.
    EXPECT_EQ(Label(m_pFrame->m_pMenuHelp, 26342), "Auto update");
    // APPLICATION_NAME also replaces the program name, and the title follows without a call to
    // UpdateTitle. That is why g_sAppName is put back at the end.
    EXPECT_EQ(Title(), "Testprogramm");

    g_LocEngine.ResetLocStrings();
    g_sAppName = "wqTerm";
}

TEST_F(FrameFixture, CatalogueTextIsNeverUsedAsAFormat)
{
    // Only the first %s gives way to the program name; the other marks stay as plain characters.
    // Passed to a printf-style function, this text would ask for arguments that nobody supplies.
    g_LocEngine.SetLocString("MENU_HELP_ABOUT", L"About %s %d %n %s");
    g_LocEngine.SetLocString("APPLICATION_NAME", L"App");
    Evt_InterfaceLanguageChanged.Trigger(nullptr, nullptr);
    EXPECT_EQ(m_pFrame->m_pMenuHelp->GetLabel(wxID_ABOUT).ToStdString(), "About App %d %n %s");
    g_LocEngine.ResetLocStrings();
    g_sAppName = "wqTerm";
}

TEST_F(FrameFixture, EmptyCatalogueTextKeepsTheMenuLabel)
{
    // The English catalogue as the program finds it, beside the running
    // program wherever its build folder lies, whatever earlier tests left.
    g_LocEngine.ResetLocStrings();
    // BeforeLast drops the file name together with its slash, so the slash is added again:
    // "/b/bin/tests" becomes "/b/bin/".
    tLoadInterfaceCatalogues(wxStandardPaths::Get().GetExecutablePath().BeforeLast(L'/') + L"/", wxString());
    ASSERT_EQ(std::wstring(g_LocEngine.FindTranslation("MENU_FILE")), L"&File");
    Evt_InterfaceLanguageChanged.Trigger(nullptr, nullptr);
    ASSERT_EQ(m_pFrame->GetMenuBar()->GetMenuLabel(0).ToStdString(), "&File");
    // A key that the English catalogue lacks, so that the empty text is all
    // there is.
    m_pFrame->m_pMenuEdit->SetLabel(26033, "Next match");
    // The label and the help string get different treatment below: the label's translation is
    // empty, the help string's is not. This shows that each is decided on its own.
    m_pFrame->m_pMenuEdit->SetHelpString(26033, "old help");
    // These two keys are the English texts themselves, and the tab and shortcut are part of the
    // first key.
    g_LocEngine.SetLocString("Next filter match\tCtrl+G", L"");
    g_LocEngine.SetLocString("Select next matching filtered node", L"new help");
    g_LocEngine.SetLocString("MENU_FILE", L"");
    Evt_InterfaceLanguageChanged.Trigger(nullptr, nullptr);
    EXPECT_EQ(m_pFrame->m_pMenuEdit->GetLabel(26033).ToStdString(), "Next match");
    EXPECT_EQ(m_pFrame->m_pMenuEdit->GetHelpString(26033).ToStdString(), "new help");
    EXPECT_EQ(m_pFrame->GetMenuBar()->GetMenuLabel(0).ToStdString(), "&File");
    g_LocEngine.ResetLocStrings();
    g_sAppName = "wqTerm";
}
