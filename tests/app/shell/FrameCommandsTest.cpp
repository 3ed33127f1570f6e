// The frame's command table: every row reached by posting its id, the
// shared command handler's own table, and posted commands running later.
#include "../../support/vkFrameFixture.h"
#include "../../../scripts/bench/vkBenchTermbase.h"

#include "io/vkIORegistry.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "services/vkFrameCommands.h"
#include "preview/vkHTMLPopup.h"

#include <wx/app.h>
#include <wx/menu.h>

#include <string>
#include <vector>

namespace
{
// Posts the id and runs it; the handler that ran, or "" when none did.
std::string tRunCommand(CFrameWindow* pFrame, int nID)
{
    // Emptied first, so that an id no row takes gives "" and not the handler of the command before
    // it.
    pFrame->m_sLastHandler.clear();
    tPostUICommand(nID);
    // Posting only queues the command; it runs in these passes. The later passes pick up events
    // that a handler has queued in its turn.
    for (int i = 0; i < 3; ++i)
        wxTheApp->ProcessPendingEvents();
    return pFrame->m_sLastHandler;
}

// A command that acts on a document runs with one lent to it, so that its
// row is what runs rather than the notice given without a document.
std::string tRunCommandOnADocument(CFrameWindow* pFrame, int nID, tcDocument& doc)
{
    // The answer is kept in a variable because the command itself may change the current document.
    // A document that is already current is left in place: after 26002 has made one, 26003 acts on
    // that one and not on the lent one.
    const bool bLend = pFrame->NeedsDocument(nID) && !g_App.GetCurrentDoc();
    if (bLend)
        g_App.AppSetDoc(&doc);
    std::string sHandler = tRunCommand(pFrame, nID);
    // Null is the right value to go back to, since a document is lent only when none was current.
    // Callers keep doc on their stack, so it must not stay current after the test body returns.
    if (bLend)
        g_App.AppSetDoc(nullptr);
    return sHandler;
}

// Fills doc with four entries of one sense each, which is enough for commands that want a document
// and quick to build. The document stays the caller's.
void tBuildSmallTermbase(tcDocument& doc)
{
    qbench::tsTermbaseOptions o;
    o.nEntries = 4;
    o.nSenses = 1;
    qbench::BuildTermbase(doc, o);
}
}

// Posts each id in turn and compares the name the handler left in m_sLastHandler. It proves the
// routing only, not what a command does. The rows share one frame and run in the order listed, so
// a row can depend on the state an earlier one left, as 26003 closes what 26002 made.
TEST_F(tcFrameTest, EveryRowOfTheTableReachesItsHandler)
{
    tcDocument doc;
    tBuildSmallTermbase(doc);
    CFrameWindow* pFrame = OpenFrame();
    struct tsRow
    {
        // Where one handler serves a range of ids, the rows probe its first id, one inside and its
        // last. OnFileIO_Open has 26343, 26400 and 26470, and 26471 already belongs to
        // OnFileIO_SaveAs, so a range that is off by one at either end shows up as a wrong name.
        int nID;
        // An empty string means that no handler may run for the id.
        const char* sHandler;
    } aRows[] = {
        {5014, "OnHelpAbout"}, {26002, "OnFileNew"}, {26003, "OnFileClose"}, {26004, "OnFileSave"},
        {26984, "OnFrameCommand"}, {26343, "OnFileIO_Open"}, {26400, "OnFileIO_Open"}, {26470, "OnFileIO_Open"},
        {26471, "OnFileIO_SaveAs"}, {26530, "OnFileIO_SaveAs"}, {26598, "OnFileIO_SaveAs"},
        {26599, "OnFileIO_Import"}, {26660, "OnFileIO_Import"}, {26726, "OnFileIO_Import"},
        {26727, "OnFileIO_Export"}, {26800, "OnFileIO_Export"}, {26854, "OnFileIO_Export"},
        {26855, "OnFileIO_ExportEntry"}, {26900, "OnFileIO_ExportEntry"}, {26982, "OnFileIO_ExportEntry"},
        {26009, "OnFileBackup"}, {26012, "OnFrameCommand"}, {26010, "OnFileCompare"},
        {26011, "OnFileCompareOutputText"}, {26014, "OnFileMRU"}, {26020, "OnFileMRU"}, {26029, "OnFileMRU"},
        {26031, "OnEditRestore"}, {26030, "OnEditFind"}, {26032, "OnEditReplace"}, {26033, "OnFrameCommand"},
        {26034, "OnTagEntry"}, {26035, "OnFrameCommand"}, {26040, "OnFrameCommand"}, {26045, "OnFrameCommand"},
        {26046, "OnShowTagged"}, {26047, "OnNextTagged"}, {26048, "OnFrameCommand"}, {26049, "OnBold"},
        {26050, "OnItalics"}, {26051, "OnUnderline"}, {26052, "OnFrameCommand"}, {26053, "OnFrameCommand"},
        {26985, "OnFrameCommand"}, {26054, "OnEditCopyLemmaSign"}, {26055, "OnEditCopyArticle"},
        {26056, "OnEditCopyArticleHTML"}, {26058, "OnViewToggleLinkedView"}, {26059, "OnFrameCommand"},
        {26057, "OnFrameCommand"}, {26060, "OnFrameCommand"}, {26061, "OnViewFanouts"},
        {26063, "OnViewToggleFullscreen"}, {26065, "OnViewHtmlWX"}, {26066, "OnViewHtmlWXWebkit"},
        {26067, "OnViewHtmlIE"}, {26068, "OnViewUseColoursInAttributesWindow"}, {26069, "OnViewWideToolsWindow"},
        {26070, "OnViewTreeViewDragAndDrop"}, {26071, "OnViewToggleTree"}, {26072, "OnViewTreeView"},
        {26073, "OnFrameCommand"}, {26074, "OnViewZoomDefault"}, {26075, "OnViewZoomIn"}, {26076, "OnViewZoomOut"},
        {26077, "OnEntryNew"}, {26078, "OnEntryDuplicate"}, {26079, "OnEntryDelete"}, {26080, "OnCmdDeleteTagged"},
        {26081, "OnEntryToggleIncomplete"}, {12293, "OnEntryFirst"}, {12294, "OnEntryPrevious"},
        {12295, "OnEntryNext"}, {12296, "OnEntryLast"}, {26082, "OnEntryWebSearch"}, {26083, "OnEntryImageSearch"},
        {26084, "OnDictionaryProperties"}, {26085, "OnDictionaryCustomiseDTD"}, {26086, "OnDictionarySaveDTD"},
        {26087, "OnDictionaryLock"}, {26088, "OnDictionaryUserManagement"}, {26089, "OnDictionaryConfigureSorting"},
        {26091, "OnDictionaryShowStatistics"}, {26090, "OnDictionaryShowFullStatistics"},
        {26092, "OnDictionaryUserStats"}, {26093, "OnDictionaryErrorCheck"}, {26094, "OnFormatStyles"},
        {26095, "OnFormatShowWhitespace"}, {26096, "OnFormatLoadColourScheme"}, {26097, "OnFormatSaveColourScheme"},
        {26099, "OnFormatHighlightUndefinedTEs"}, {26100, "OnFormatHighlightUndefinedEx"},
        {26101, "OnFormatHighlightDuplicates"}, {26102, "OnFormatHighlightSelected"},
        {26103, "OnFormatClickToSelect"}, {26104, "OnFormatPreviewSelectedOnly"},
        {26105, "OnFormatPreviewSelectedSubtree"}, {26106, "OnFormatUnderlineHyperlinks"},
        {26107, "OnFormatShowAll"}, {26108, "OnFormatPreviewAllStyleSets"}, {26109, "OnFormatToggleStyleSet"},
        {5022, "OnToolsOptions"}, {26114, "OnToolsOptions"}, {26110, "OnToolsCharacterInformation"},
        {26111, "OnFrameCommand"}, {26112, "OnToolsWordCount"}, {26113, "OnFrameCommand"}, {26198, "OnFrameCommand"},
        {26199, "OnFrameCommand"}, {26200, "OnFrameCommand"}, {26115, "OnToolsPlugin"}, {26150, "OnToolsPlugin"},
        {26194, "OnToolsPlugin"}, {26195, "OnToolsToggleRAYT"}, {26196, "OnToolsShowRAYTHelp"},
        {26197, "OnToolsAdministration"}, {26202, "OnWindowNext"}, {26203, "OnFrameCommand"},
        {26204, "OnWindowTabbedView"}, {26201, "OnFrameCommand"}, {26205, "OnWindowSwop"},
        {26206, "OnWindowExpandedView"}, {26336, "OnHelpUserGuide"}, {26337, "OnHelpFAQ"}, {26338, "OnHelpVideos"},
        {26339, "OnHelpWeb"}, {26340, "OnHelpSupport"}, {26341, "OnHelpCheckForUpdates"},
        {26342, "OnHelpAutoUpdate"},
        // Just outside the ranges and ids the table does not hold.
        {26013, ""}, {26098, ""}, {26983, ""}, {26986, ""}, {26987, ""}, {26343 - 1000, ""}, {27000, ""},
    };
    // File/New makes a termbase after a notice and File/Close closes it
    // again; in a batch run neither waits for a user.
    tPromptSetNoUserInteraction(true);
    // A tool row starts a new instance of the program, which here would be
    // this test program: its tests would run beside the later ones on the
    // same display and take their keys.
    const wxString sOldProgram = g_sAppPathFull;
    g_sAppPathFull = "/bin/true";
    for (const auto& row : aRows)
    {
        // A mismatch is reported with its id and the loop goes on, so one wrong row does not hide
        // the others and the globals changed above are still put back.
        EXPECT_EQ(tRunCommandOnADocument(pFrame, row.nID, doc), row.sHandler) << row.nID;
        if (row.nID == 26002)
        {
            // A lent document would have been taken back by now, so whatever is current here was
            // made by the command.
            EXPECT_NE(g_App.GetCurrentDoc(), nullptr);
            // Its unsaved changes would go to a recovery copy before the
            // close, through the native file type this frame does not
            // register.
            if (tcDocument* pNew = g_App.GetCurrentDoc())
                pNew->ClearDirty();
        }
    }
    g_sAppPathFull = sOldProgram;
    tPromptSetNoUserInteraction(false);
    // 26200 showed the external-tools table.
    tHTMLPopupClose();
    // Nothing the rows ran replaced the document or closed the frame.
    EXPECT_EQ(tFrameWindow(), pFrame);
    // Holds only if 26003 closed the document 26002 made and each lent document was taken back.
    EXPECT_EQ(g_App.GetCurrentDoc(), nullptr);
}

// OnFrameCommand serves many ids, so its name alone does not show that it knew the id.
// m_nLastMenuCommand does: it takes the id for those the handler acts on and stays untouched for
// others.
TEST_F(tcFrameTest, SharedHandlerActsOnlyOnItsOwnIds)
{
    tcDocument doc;
    tBuildSmallTermbase(doc);
    CFrameWindow* pFrame = OpenFrame();
    const int anKnown[] = {26012, 26033, 26035, 26039, 26040, 26044, 26048, 26052, 26053, 26057, 26059, 26060,
                           26073, 26111, 26113, 26198, 26199, 26200, 26201, 26203, 26984, 26985};
    // The extension commands (26198 to 26200) would wait for a user.
    tPromptSetNoUserInteraction(true);
    for (int nID : anKnown)
    {
        // Reset before each id, so that a value left by the previous one cannot pass for this one.
        pFrame->m_nLastMenuCommand = 0;
        tRunCommandOnADocument(pFrame, nID, doc);
        EXPECT_EQ(pFrame->m_nLastMenuCommand, nID);
    }
    tPromptSetNoUserInteraction(false);
    tHTMLPopupClose();
    // 26045 lies in the tag range but is no tag command.
    pFrame->m_nLastMenuCommand = 0;
    // The row leads to the shared handler, so the name is recorded, but the handler finds nothing
    // of its own under this id and the field checked next stays 0.
    EXPECT_EQ(tRunCommand(pFrame, 26045), "OnFrameCommand");
    EXPECT_EQ(pFrame->m_nLastMenuCommand, 0);
}

TEST_F(tcFrameTest, AutoUpdateAndIdsBeyondTheRegisteredTypesDoNothing)
{
    CFrameWindow* pFrame = OpenFrame();
    const wxString sTitle = pFrame->GetTitle();
    // The first id of a range stands for type 0, so adding the number of types gives the first id
    // without one. With 3 types, 26343 to 26345 would have a type and 26346 would not. Without a
    // registry the count is 0 and the first id itself is already beyond.
    const int nIO = g_pIORegistry ? g_pIORegistry->GetNumIO() : 0;
    for (int nID : {26342, 26343 + nIO, 26470, 26471 + nIO, 26599 + nIO, 26727 + nIO, 26855 + nIO, 26029, 26194})
    {
        // The handler must be reached and do nothing for the id by itself. No document is lent
        // here, so a current document afterwards could only come from the command.
        EXPECT_NE(tRunCommand(pFrame, nID), "") << nID;
        EXPECT_EQ(g_App.GetCurrentDoc(), nullptr) << nID;
        EXPECT_EQ(pFrame->m_pAboutDialog, nullptr) << nID;
        EXPECT_EQ(pFrame->GetTitle(), sTitle) << nID;
        EXPECT_EQ(tFrameWindow(), pFrame) << nID;
    }
}

TEST_F(tcFrameTest, CommandPostedInsideAHandlerRunsAfterIt)
{
    CFrameWindow* pFrame = OpenFrame();
    std::vector<std::string> asOrder;
    // A fresh id from the toolkit, so the binding below does not collide with a command in the
    // frame's table.
    const int nOuter = wxWindow::NewControlId();
    // The handler holds references to locals of this test, so nOuter must not be posted once the
    // test body has returned.
    pFrame->Bind(
        wxEVT_MENU,
        [&](wxCommandEvent&) {
            asOrder.push_back("outer begins");
            tPostUICommand(ID_VIEW_STATUSBAR);
            // The name was cleared before the outer command was posted, and this handler does not
            // set it. If it is still empty, the inner command has not run yet.
            asOrder.push_back(pFrame->m_sLastHandler.empty() ? "outer ends" : "inner ran inside");
        },
        nOuter);
    pFrame->m_sLastHandler.clear();
    tPostUICommand(nOuter);
    // Nothing has run at this point, since posting does not call the handler.
    EXPECT_TRUE(asOrder.empty());
    for (int i = 0; i < 3; ++i)
        wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(asOrder, (std::vector<std::string>{"outer begins", "outer ends"}));
    EXPECT_EQ(pFrame->m_sLastHandler, "OnViewStatusBar");
}

TEST_F(tcFrameTest, StatusBarCommandRemovesAndRestoresTheBar)
{
    CFrameWindow* pFrame = OpenFrame();
    ASSERT_NE(pFrame->GetStatusBar(), nullptr);
    tRunCommand(pFrame, ID_VIEW_STATUSBAR);
    EXPECT_EQ(pFrame->GetStatusBar(), nullptr);
    EXPECT_FALSE(pFrame->m_bShowStatusBar);
    // With no bar to write to, the call must still succeed, as other code may set a status text at
    // any time.
    EXPECT_TRUE(tcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {L"gone"}));
    tRunCommand(pFrame, ID_VIEW_STATUSBAR);
    ASSERT_NE(pFrame->GetStatusBar(), nullptr);
    // The restored bar must have its three fields again, not the single one a plain status bar
    // starts with.
    EXPECT_EQ(pFrame->GetStatusBar()->GetFieldsCount(), 3);
    EXPECT_TRUE(pFrame->m_bShowStatusBar);
}

TEST_F(tcFrameTest, AlwaysOnTopTogglesTheStyle)
{
    CFrameWindow* pFrame = OpenFrame();
    // The starting state is read and not assumed, so the test holds whichever way the frame comes
    // up: one toggle must differ from it and two must match it.
    const bool bBefore = (pFrame->GetWindowStyleFlag() & wxSTAY_ON_TOP) != 0;
    tRunCommand(pFrame, ID_WINDOW_ALWAYS_ON_TOP);
    EXPECT_NE((pFrame->GetWindowStyleFlag() & wxSTAY_ON_TOP) != 0, bBefore);
    tRunCommand(pFrame, ID_WINDOW_ALWAYS_ON_TOP);
    EXPECT_EQ((pFrame->GetWindowStyleFlag() & wxSTAY_ON_TOP) != 0, bBefore);
}

TEST_F(tcFrameTest, QuitClosesTheFrame)
{
    CFrameWindow* pFrame = OpenFrame();
    EXPECT_EQ(tRunCommand(pFrame, ID_QUIT), "OnQuit");
    // The toolkit deletes a closed frame at idle time.
    for (int i = 0; i < 5 && tFrameWindow(); ++i)
    {
        wxTheApp->ProcessIdle();
        qtest::PumpEvents(10);
    }
    EXPECT_EQ(tFrameWindow(), nullptr);
    // The frame has been deleted, so the fixture must not keep a pointer to it.
    m_pFrame = nullptr;
}

TEST(FrameCommandTable, ProgramEventsCarryTheirNames)
{
    struct tsCase
    {
        tcEvent* pEvent;
        const wchar_t* sName;
    } aCases[] = {
        {&Evt_SpecialTypesChanged, L"Evt_SpecialTypesChanged"}, {&Evt_DeleteDoc, L"Evt_DeleteDoc"},
        {&Evt_CreateDoc, L"Evt_CreateDoc"}, {&Evt_DeleteIO, L"Evt_DeleteIO"},
        {&Evt_OptionsLayoutChanged, L"Evt_OptionsLayoutChanged"},
        {&Evt_PreviewOptionChanged, L"Evt_PreviewOptionChanged"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.pEvent->GetName(), c.sName);
    // Each doubled backslash is one character in the string: the path holds its spaces escaped as
    // a shell expects them.
    EXPECT_EQ(std::wstring(g_sUserGuidePath), L"/Documentation/Vantor\\ Suite\\ User\\ Guide.pdf");
}

TEST_F(tcFrameTest, CloseAndImportAreRefusedWhileAllEntriesLoad)
{
    CFrameWindow* pFrame = OpenFrame();
    // Set by hand in place of a real load. The flag is global, so it has to be cleared again or
    // later commands would be refused as well.
    g_bLoadAllInProgress = true;
    // The name is recorded even when the command is refused, so these two checks only show that
    // the handlers were reached. The refusals themselves are looked for in the log.
    EXPECT_EQ(tRunCommand(pFrame, 26003), "OnFileClose");
    EXPECT_EQ(tRunCommand(pFrame, 26599), "OnFileIO_Import");
    g_bLoadAllInProgress = false;
    EXPECT_EQ(tRunCommand(pFrame, 26003), "OnFileClose");
    EXPECT_FALSE(CFrameWindow::RefuseDuringLoadAll("Nothing"));
    CloseFrame();
    const std::string sLog = Log();
    const std::string sTail = " as we are in the middle of a LoadAll and can't abandon it safely";
    size_t nClose = sLog.find("Abandoning OnFileClose" + sTail);
    ASSERT_NE(nClose, std::string::npos) << sLog;
    EXPECT_NE(sLog.find("Abandoning OnFileIO_Import" + sTail), std::string::npos);
    // Once the load is over the close goes ahead: one refusal only.
    EXPECT_EQ(sLog.find("Abandoning OnFileClose", nClose + 1), std::string::npos);
}
