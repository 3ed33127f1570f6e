// The Edit, View, Entry, Dictionary, Format, Tools, Window and Help commands
// in a real frame over a document with two sections: ids posted, state read
// back from the menus, the status bar, the clipboard, the settings and the
// files written.
#include "../../support/vkFrameFixture.h"
#include "vkCaptureStdout.h"
#include "vkScreenshot.h"

#include "../../support/DocTestSupport.h"

#include "commands/DlgDocumentProperties.h"
#include "commands/vkController.h"
#include "section/vkSectionHandlers.h"
#include "export/vkExportHTML.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLibraryWindows.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkWebSearch.h"
#include "foundation/vkUtils.h"
#include "io/vkIO.h"
#include "io/vkKelvoniDTD.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkLanguage.h"
#include "model/vkPlugins.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "shell/vkDlgAbout.h"
#include "settings/vkOptions.h"
#include "preview/vkHtmlProvider.h"
#include "section/Section.h"
#include "foundation/vkDebug.h"
#include "model/vkEvent.h"
#include "preview/vkHTMLPopup.h"
#include "services/vkFrameCommands.h"
#include "shell/vkFrameMenuCommands.h"
#include "shell/vkHelpCommands.h"
#include "services/vkAssertReports.h"
#include "services/vkServiceHooks.h"
#include "services/vkWindowList.h"
#include "shell/vkWordCountTool.h"
#include "users/DlgUsers.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/progdlg.h>
#include <wx/statusbr.h>

#include <unistd.h>

#include <algorithm>
#include <set>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A frame over a current document of n sections (English, French, German),
// each with the entries "apple" and "pear"; the prompt layer answers
// without a user unless a test says otherwise.
class CmdFrame : public tcFrameTest
{
protected:
    void SetUp() override
    {
        tcFrameTest::SetUp();
        // The base may have skipped the test, and its return does not end this method, so the skip
        // is asked for here.
        if (IsSkipped())
            return;
        tPromptSetNoUserInteraction(true);
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            // The order matters: first the popup, then the frame lets go of the document, then the
            // application's pointers are cleared, and only then is the document freed. Otherwise
            // the frame or the application would hold a pointer to a freed document.
            tHTMLPopupClose();
            if (m_pFrame)
                m_pFrame->OnDocumentChanged(nullptr);
            g_App.AppSetIO(nullptr);
            g_App.AppSetDoc(nullptr);
            g_App.aSections.clear();
            m_pDoc.reset();
            // The answerers and drivers refer to local variables of the test that has just ended.
            tPromptSetAnswerer({});
            tPromptSetFileAnswerer({});
            tPromptSetDialogDriver({});
            tPromptSetNoUserInteraction(false);
        }
        tcFrameTest::TearDown();
    }
    tcDocument* MakeDoc(int n)
    {
        // This frees the document of an earlier call. A frame that still shows that one has to be
        // closed first, which is why tests that open several documents call Close before Open.
        m_pDoc = std::make_unique<qdoc::tcTestDoc>(true);
        tcDocument* pDoc = &m_pDoc->doc;
        const wchar_t* aNames[] = {L"English", L"French", L"German"};
        for (int i = 0; i < n; ++i)
        {
            // There are three names, so n may be at most 3.
            tcLanguage* pSection = m_pDoc->pRoot->AddLanguage(aNames[i], 0);
            // The order is relied on by the tests: entry 0 of each section is "apple" and entry 1
            // is "pear".
            pSection->AddChildLast(m_pDoc->Entry(L"apple"));
            pSection->AddChildLast(m_pDoc->Entry(L"pear"));
        }
        // Gives the document one style set, number 0, for the style and colour commands to work
        // on.
        auto* pStyles = new tcStyles(L"Default");
        tCreateDefaultStyles(pDoc, pStyles);
        pDoc->AddStyleSet(pStyles);
        pDoc->SetCurrentStyleSet(0);
        g_App.AppSetDoc(pDoc);
        return pDoc;
    }
    // Opens the frame over a new document of n sections.
    tcDocument* Open(int n)
    {
        OpenFrame();
        tcDocument* pDoc = MakeDoc(n);
        g_App.aSections.clear();
        // MakeDoc has made the document current already; this call tells the frame, which then
        // shows its sections.
        m_pFrame->OnDocumentChanged(pDoc);
        qtest::PumpEvents(5);
        return pDoc;
    }
    // Closes the frame, which leaves the test's document alone.
    void Close()
    {
        // Close may come before a frame exists, as in the first turn of the tests that loop over
        // documents.
        if (m_pFrame)
            m_pFrame->OnDocumentChanged(nullptr);
        g_App.AppSetDoc(nullptr);
        CloseFrame();
    }
    // Posts the id and runs it.
    void Run(int nID)
    {
        // Posting only queues the command, so its results can be checked once RunPending has
        // returned.
        tPostUICommand(nID);
        RunPending();
    }
    CSection* Selected() { return m_pFrame->GetSelectedSectionWindow(); }
    bool Checked(int nID)
    {
        wxMenuItem* pItem = m_pFrame->GetMenuBar()->FindItem(nID);
        // An id without a menu item counts as unchecked, so a false answer alone does not show
        // that the item exists.
        return pItem && pItem->IsChecked();
    }
    std::wstring Status0() { return m_pFrame->GetStatusBar()->GetStatusText(0).ToStdWstring(); }

    std::unique_ptr<qdoc::tcTestDoc> m_pDoc;
};

// Counts the triggers of one event while it exists.
struct tcTriggerCount
{
    // The event keeps this object's address until the destructor removes it, so the counter must
    // stay where it is and end before the event does.
    explicit tcTriggerCount(tcEvent& e) : m_Event(e) { m_Event.AddHandler(this, &Count); }
    ~tcTriggerCount() { m_Event.RemoveHandler(this); }
    static void Count(tcEvent*, void* p, void*, void*) { ++static_cast<tcTriggerCount*>(p)->n; }
    tcEvent& m_Event;
    int n = 0;
};

// The time lives outside the function because the stopwatch takes a plain function as its clock.
int64_t s_nCmdFakeNow = 0;
// Each reading is 100 ms after the last, so every progress step may update.
int64_t tCmdSteppingClock() { return s_nCmdFakeNow += 100; }

// A tool plug-in is a plain function without any data of its own. The template therefore makes one
// function for each number, and each counts in its own place here.
int s_anPluginCalls[13];
template <int N>
void tCountedPlugin()
{
    ++s_anPluginCalls[N];
}
}

TEST_F(CmdFrame, ZoomStepsShowTheirPercentageAndStopAtTheEnds)
{
    Open(2);
    // A null status marks a command that must change nothing: the text stays "-" and no event
    // fires. That covers zooming in at step 23, out at step 0 and resetting at step 10. From 10
    // one step in gives 11 and "110%", and resetting from 17 gives 10 and "100%".
    struct tsCase
    {
        int nStart;
        int nID;
        int nZoom;
        const wchar_t* sStatus;
    } aCases[] = {
        {10, 26075, 11, L"110%"}, {23, 26075, 23, nullptr}, {1, 26076, 0, L"25%"},
        {0, 26076, 0, nullptr},   {10, 26074, 10, nullptr}, {17, 26074, 10, L"100%"},
    };
    for (const tsCase& c : aCases)
    {
        g_nZoom = c.nStart;
        // The dash is a text that no zoom command writes, so an untouched status bar can be told
        // from a rewritten one.
        m_pFrame->SetStatusTextSafe(L"-", 0);
        tcTriggerCount fired(Evt_PreviewOptionChanged);
        Run(c.nID);
        EXPECT_EQ(g_nZoom, c.nZoom) << c.nStart << " " << c.nID;
        EXPECT_EQ(Status0(), c.sStatus ? c.sStatus : L"-") << c.nStart << " " << c.nID;
        EXPECT_EQ(fired.n, c.sStatus ? 1 : 0);
    }
    // Ten steps out from the default reach the smallest factor.
    g_nZoom = g_nZoomDefault;
    // The eleventh run starts at the smallest step and changes nothing, so the text of the tenth
    // is still there.
    for (int i = 0; i < 11; ++i)
        Run(26076);
    EXPECT_EQ(Status0(), L"25%");
    // The zoom is global, so the default is put back for other tests.
    g_nZoom = g_nZoomDefault;
}

TEST_F(CmdFrame, RunOnlyAndStoredViewSwitchesFlipTheirFlagAndCheckMark)
{
    Open(2);
    // A null key marks a switch that is not looked up in the settings file, and a null event one
    // for which no trigger is counted.
    struct tsCase
    {
        int nID;
        bool* pFlag;
        const wchar_t* sKey;
        tcEvent* pEvent;
    } aCases[] = {
        {26046, &g_Options.m_bShowTagged, nullptr, &Evt_PreviewOptionChanged},
        {26061, &g_Options.m_bViewFanouts, nullptr, &Evt_PreviewOptionChanged},
        {26068, &g_Options.m_bUseColoursInAttributesWindow, L"UseColoursInAttributesWindow", &Evt_OptionsFontsChanged},
        {26069, &g_Options.m_bWideToolsWindow, L"WideToolsWindow", &Evt_OptionsLayoutChanged},
        {26070, &g_Options.m_bTreeViewDragAndDrop, L"TreeViewDragAndDrop", nullptr},
        {26106, &g_Options.m_bUnderlineLinks, L"UnderlineLinks", &Evt_PreviewOptionChanged},
        {26107, &g_Options.m_bShowAll, nullptr, &Evt_PreviewOptionChanged},
    };
    for (const tsCase& c : aCases)
    {
        const bool bBefore = *c.pFlag;
        // Made just before the command, so it counts the triggers of the first flip; rows without
        // an event have no counter.
        std::unique_ptr<tcTriggerCount> pFired(c.pEvent ? new tcTriggerCount(*c.pEvent) : nullptr);
        Run(c.nID);
        EXPECT_EQ(*c.pFlag, !bBefore) << c.nID;
        EXPECT_EQ(Checked(c.nID), !bBefore) << c.nID;
        if (pFired)
        {
            EXPECT_EQ(pFired->n, 1) << c.nID;
        }
        if (c.sKey)
        {
            // Read leaves the variable alone when the key is missing. Starting from the old value,
            // a setting that was never written fails the check below.
            bool bStored = bBefore;
            g_pConfig->Read(wxString(L"/UserInterface/") + c.sKey, &bStored);
            EXPECT_EQ(bStored, !bBefore) << c.nID;
        }
        // The second run must bring the flag back, which also leaves the shared options as they
        // were.
        Run(c.nID);
        EXPECT_EQ(*c.pFlag, bBefore) << c.nID;
    }
}

TEST_F(CmdFrame, HtmlEngineChoiceIsOnlyWrittenChecksItsItemAndAsksForARestart)
{
    Open(1);
    for (int nID : {26065, 26066})
    {
        Run(nID);
        // Neither choice stores -1, so a missing setting shows up as a failure.
        long nStored = -1;
        g_pConfig->Read(L"/WebLayoutEngine/SelectedBrowserComponent", &nStored);
        // The first item stores 0 and the second 2; the check marks follow the stored choice, with
        // just one of the two set.
        EXPECT_EQ(nStored, nID == 26065 ? 0 : 2);
        EXPECT_EQ(Checked(26065), nID == 26065);
        EXPECT_EQ(Checked(26066), nID == 26066);
    }
    const std::string sLog = Log();
    size_t nCount = 0;
    const std::string sRestart = wxString(tLocText("OPTIONS_CHANGE_MUST_RESTART")).utf8_string();
    for (size_t n = sLog.find(sRestart); n != std::string::npos; n = sLog.find(sRestart, n + 1))
        ++nCount;
    // With no user to ask, the restart notice goes to the log, once for each of the two choices.
    EXPECT_EQ(nCount, 2u);
}

TEST_F(CmdFrame, TaggingTwiceLeavesTheEntryUntaggedAndNothingHappensWithoutASection)
{
    tcDocument* pDoc = Open(2);
    CSection* p = Selected();
    ASSERT_NE(p, nullptr);
    tcEntry* pApple = pDoc->GetSection(0) ? static_cast<tcLanguage*>(pDoc->GetSection(0))->GetEntry(0) : nullptr;
    ASSERT_NE(pApple, nullptr);
    p->SetSelectedEntry(pApple->GetID(), true);
    // Set by hand, so that finding it false afterwards shows that the command dealt with it.
    p->m_bRefreshListRows = true;
    Run(26034);
    EXPECT_TRUE(p->IsTagged(pApple));
    EXPECT_FALSE(p->m_bRefreshListRows);
    Run(26034);
    EXPECT_FALSE(p->IsTagged(pApple));
    // Without a document the command finds no section.
    m_pFrame->OnDocumentChanged(nullptr);
    g_App.AppSetDoc(nullptr);
    Run(26034);
    // The handler still ran; it just found no section to work on.
    EXPECT_EQ(m_pFrame->m_sLastHandler, "OnTagEntry");
}

TEST_F(CmdFrame, CopyHeadwordPutsItOnTheClipboard)
{
    tcDocument* pDoc = Open(2);
    CSection* p = Selected();
    ASSERT_NE(p, nullptr);
    p->SetSelectedEntry(static_cast<tcLanguage*>(pDoc->GetSection(0))->GetEntry(1)->GetID(), true);
    // Other text is put on the clipboard first, so a "pear" left there earlier cannot pass for the
    // command's work.
    tCopyTextToClipboard(std::wstring(L"-"));
    Run(26054);
    EXPECT_EQ(tCopyTextFromClipboard(), L"pear");
}

TEST_F(CmdFrame, CommandsForLaterReceiversReachThemOnlyWithWhatTheyNeed)
{
    // The frame's own start-up fills the command layer's hooks.
    tServiceHooks().Commands = tsCommandHooks();
    // Both tables are emptied before the frame opens, so a hook found set below was set by this
    // start and not left by an earlier test.
    tServiceHooks().MultiDoc = tsMultiDocHooks();
    tcDocument* pDoc = Open(2);
    const tsCommandHooks& hooks = tServiceHooks().Commands;
    EXPECT_TRUE(hooks.fEditItemNode);
    EXPECT_TRUE(hooks.fOpenStylesDialog);
    EXPECT_TRUE(hooks.fOpenDupFinder);
    EXPECT_TRUE(hooks.fCloseDupFinder);
    EXPECT_TRUE(hooks.fSectionEditor);
    EXPECT_TRUE(hooks.fAddChildRugInsert);
    const tsMultiDocHooks& multidoc = tServiceHooks().MultiDoc;
    EXPECT_TRUE(multidoc.fShowAll);
    EXPECT_TRUE(multidoc.fCommand);
    EXPECT_TRUE(multidoc.fDocuments);
    EXPECT_TRUE(multidoc.fFindDocumentByPath);
    EXPECT_TRUE(multidoc.fAutoAddAllEntries);
    // The web and image searches open their addresses for the selected entry.
    qtest::tcFakeProgram opener("xdg-open", "printf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    // The script run as xdg-open appends its arguments to a file in its own folder, one line for
    // each call.
    const std::string sOpened = opener.Dir() + "/opened.txt";
    Selected()->SetSelectedEntry(static_cast<tcLanguage*>(pDoc->GetSection(0))->GetEntry(1)->GetID(), true);
    // What the commands log: the error check names each window it checks,
    // the user-management dialog says that nobody answers it.
    const auto fCount = [](const std::string& sText, const std::string& sWhat) {
        size_t n = 0;
        for (size_t i = sText.find(sWhat); i != std::string::npos; i = sText.find(sWhat, i + sWhat.size()))
            ++n;
        return n;
    };
    // At this size the user dialog should measure 900 by 750, which is checked further down.
    m_pFrame->SetSize(1080, 900);
    CController controller;
    // The controller is a local object; the pointer is taken back below, before the object ends.
    tSetController(&controller);
    // The statistics commands show the page in the section window.
    Run(26090);
    EXPECT_NE(Selected()->m_sPreviewHTML.find("<a name=\"pare\"></a>"), std::string::npos);
    Run(26091);
    EXPECT_NE(Selected()->m_sPreviewHTML.find("<a name=\"elem\"></a>"), std::string::npos);
    // The second statistics page replaces the first in the same window, so the anchor of the first
    // is gone.
    EXPECT_EQ(Selected()->m_sPreviewHTML.find("<a name=\"pare\"></a>"), std::string::npos);
    const std::wstring sOldHost = tGetFaultReportHost();
    // The host is emptied for this run of commands and put back straight after it.
    tSetFaultReportHost(L"");
    std::string sLog = qtest::tCaptureStdout([&] {
        for (int nID : {26093, 26336, 26337, 26338, 26340, 26088, 26082, 26083})
            Run(nID);
    });
    tSetFaultReportHost(sOldHost);
    // Two sections mean two section windows, and each is checked once.
    EXPECT_EQ(fCount(sLog, "DoErrorCheck"), 2u) << sLog;
    EXPECT_EQ(fCount(sLog, "CDlgUsers: nobody to answer"), 1u) << sLog;
    // No guide is installed here: the user guide command says so.
    EXPECT_EQ(fCount(sLog, "No user guide is installed"), 1u) << sLog;
    // With a user the dialog opens over the frame at the users' size at
    // least (its contents may ask for more).
    wxSize users;
    // The dialog opens only when there is a user to answer, so this one command runs with the
    // driver in place of a user.
    tPromptSetNoUserInteraction(false);
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        if (dynamic_cast<CDlgUsers*>(pDialog) && pDialog->GetParent() == m_pFrame)
            users = pDialog->GetSize();
        pDialog->EndModal(wxID_CANCEL);
    });
    Run(26088);
    tPromptSetDialogDriver({});
    tPromptSetNoUserInteraction(true);
    EXPECT_GE(users.GetWidth(), 900);
    EXPECT_GE(users.GetHeight(), 750);
    // Each address opens in a process of its own, so they may arrive in
    // any order. Without a maker host the site pages open nothing.
    const auto fOpened = [&] {
        std::vector<std::string> as;
        std::istringstream in(qtest::ReadFile(sOpened));
        for (std::string sLine; std::getline(in, sLine);)
            as.push_back(sLine);
        std::sort(as.begin(), as.end());
        return as;
    };
    std::vector<std::string> asSearches = {tToUTF8(tMakeWebSearchURL(L"pear", 0)),
                                           tToUTF8(tMakeWebSearchURL(L"pear", 1))};
    // Both lists are sorted, because the order in which the processes write is not fixed.
    std::sort(asSearches.begin(), asSearches.end());
    // The opened programs run on after the commands return, so the file is read again until both
    // lines are there.
    EXPECT_TRUE(qtest::PumpUntil([&] { return fOpened() == asSearches; })) << qtest::ReadFile(sOpened);
    tSetController(nullptr);
    // Without a document the document commands reach nothing.
    m_pFrame->OnDocumentChanged(nullptr);
    g_App.AppSetDoc(nullptr);
    sLog = qtest::tCaptureStdout([&] {
        for (int nID : {26080, 26090, 26091, 26088, 26082})
            Run(nID);
    });
    EXPECT_EQ(fCount(sLog, "DoErrorCheck"), 0u) << sLog;
    EXPECT_EQ(fCount(sLog, "CDlgUsers"), 0u) << sLog;
    // The file still holds the two searches from before and nothing new.
    EXPECT_EQ(fOpened(), asSearches);
    // The error check finds no document itself, and checks no window.
    sLog = qtest::tCaptureStdout([&] { Run(26093); });
    EXPECT_EQ(m_pFrame->m_sLastHandler, "OnDictionaryErrorCheck");
    EXPECT_EQ(fCount(sLog, "DoErrorCheck"), 0u) << sLog;
}

TEST(FrameDialogSizes, FollowTheFrameAboveTheirThresholds)
{
    // Each side is a share of the frame, rounded down: eight ninths for the large size, five
    // sixths for the users' size, and at least 620 by 440. For 1000 by 600 this gives 888 by 533
    // and 833 by 500. At 698 by 800 the large width is just 620, while five sixths would be 581
    // and is raised to 620.
    struct tsCase
    {
        wxSize frame, large, users;
    } aCases[] = {
        {{1080, 900}, {960, 800}, {900, 750}},
        {{640, 480}, {620, 440}, {620, 440}},
        {{1000, 600}, {888, 533}, {833, 500}},
        {{698, 800}, {620, 711}, {620, 666}},
        {{699, 497}, {621, 441}, {620, 440}},
    };
    for (const tsCase& c : aCases)
    {
        EXPECT_EQ(tLargeDialogSize(c.frame), c.large) << c.frame.x << "x" << c.frame.y;
        EXPECT_EQ(tUserDialogSize(c.frame), c.users) << c.frame.x << "x" << c.frame.y;
    }
}

TEST_F(CmdFrame, UserStatisticsOpenAtTheFramesSize)
{
    Open(1);
    wxSize asked;
    tPromptSetNoUserInteraction(false);
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        // Only a dialog that belongs to the frame counts; if none came, the size would stay unset
        // and the check fail.
        if (pDialog->GetParent() == m_pFrame)
            asked = pDialog->GetSize();
        pDialog->EndModal(wxID_CANCEL);
    });
    m_pFrame->SetSize(1000, 600);
    Run(26092);
    tPromptSetDialogDriver({});
    // This is the large size for a frame of 1000 by 600, not the 833 by 500 of the user dialog.
    EXPECT_EQ(asked, wxSize(888, 533));
}

TEST_F(CmdFrame, TheTwelfthToolItemRunsTheTwelfthPlugin)
{
    Open(1);
    void (*afn[13])() = {&tCountedPlugin<0>, &tCountedPlugin<1>, &tCountedPlugin<2>,  &tCountedPlugin<3>,
                         &tCountedPlugin<4>, &tCountedPlugin<5>, &tCountedPlugin<6>,  &tCountedPlugin<7>,
                         &tCountedPlugin<8>, &tCountedPlugin<9>, &tCountedPlugin<10>, &tCountedPlugin<11>,
                         &tCountedPlugin<12>};
    // Tool plug-ins the program registered come first.
    int nBefore = 0;
    // The menu numbers tool plug-ins in the order of registration, and those already there move
    // the test's own back by this many places.
    for (unsigned i = 0; i < g_pPluginRegistry->GetNumPlugins(); ++i)
        nBefore += g_pPluginRegistry->GetPlugin(i).nKind == 0;
    std::vector<_tGUID> aIDs;
    for (int i = 0; i < 13; ++i)
    {
        _tGUID id{};
        id.m_aBytes[0] = 0x5c;
        // The second byte makes the thirteen ids different from one another.
        id.m_aBytes[1] = static_cast<unsigned char>(i);
        aIDs.push_back(id);
        g_pPluginRegistry->RegisterToolPlugin(id, wxString::Format("Tool %d", i), "", afn[i]);
        s_anPluginCalls[i] = 0;
    }
    // Items count from 26115, so adding 11 after the plug-ins already present reaches the test's
    // twelfth, number 11. The next command lies beyond the last plug-in and must run nothing.
    Run(26115 + nBefore + 11);
    Run(26115 + nBefore + 40);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(s_anPluginCalls[i], i == 11 ? 1 : 0) << i;
    // The registry outlives the test, so the thirteen are taken out again.
    for (const _tGUID& id : aIDs)
        g_pPluginRegistry->UnregisterPlugin(id);
    EXPECT_NE(Log().find("OnToolsPlugin: Invoking plugin Tool 11"), std::string::npos);
}

TEST_F(CmdFrame, WindowSwapActsOnlyOnExactlyTwoWindows)
{
    for (int n : {1, 2, 3})
    {
        // The frame lets go of the old document before Open replaces it.
        Close();
        Open(n);
        // A copy of the list, since the command changes the list itself.
        const std::vector<CWQWindow*> aBefore = g_apWQWindows;
        Run(26205);
        std::vector<CWQWindow*> aExpected = aBefore;
        // With one or three windows the expected order stays as it was.
        if (n == 2)
            std::swap(aExpected[0], aExpected[1]);
        EXPECT_EQ(g_apWQWindows, aExpected) << n;
    }
}

TEST_F(CmdFrame, NextStyleSetWrapsAndNeedsTwoSets)
{
    tcDocument* pDoc = Open(1);
    // With a single set there is nothing to change to, so number 0 stays.
    Run(26109);
    EXPECT_EQ(pDoc->GetCurrentStyleSet(), 0);
    pDoc->AddStyleSet(new tcStyles(L"B"));
    pDoc->AddStyleSet(new tcStyles(L"C"));
    // Number 2 is the last of three sets, so the next one is 0 again.
    pDoc->SetCurrentStyleSet(2);
    // Made after the sets were added and chosen, so that just the command's own trigger is
    // counted.
    tcTriggerCount fired(Evt_StylesChanged);
    Run(26109);
    EXPECT_EQ(pDoc->GetCurrentStyleSet(), 0);
    EXPECT_EQ(fired.n, 1);
}

TEST_F(CmdFrame, ColourFilesSetAndEmptyTheStylesColours)
{
    tcDocument* pDoc = Open(1);
    tcStyles* pStyles = pDoc->GetStyleSet(0);
    tcStyle* pEntry = pStyles->FindElementStyleByName(L"Entry");
    tcStyle* pLemma = pStyles->FindAttributeStyleByName(L"Entry", L"LemmaSign");
    tcStyle* pSense = pStyles->FindElementStyleByName(L"Sense");
    ASSERT_TRUE(pEntry && pLemma && pSense);
    // No file below names this style, so its colour has to be gone after the first load.
    pSense->sColourF = L"123456";
    const std::string sFile = m_sDir + "/Colours.txt";
    std::string sAsked;
    std::vector<std::wstring> asShown;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        asShown.push_back(sText);
        return wxYES;
    });
    // Captured by reference: each change of this string decides which file the next load or save
    // gets.
    std::wstring sChosen;
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>& a) {
        sAsked = wxString(r.sWildcard).utf8_string();
        a = {sChosen};
        return true;
    });
    tPromptSetNoUserInteraction(false);
    // The first file gives text and background colours; a missing background stays empty and
    // "0000ff" keeps its small letters. In the second "red" is not a colour in six hex digits and
    // sets nothing, while the colours of the first file are gone. The third begins with a byte
    // order mark, which is passed over, and names an unknown and an empty style, which are
    // ignored. Its mark is a string of its own because the "E" that follows would otherwise be
    // read as part of the last hex escape.
    struct tsCase
    {
        const char* sLines;
        const wchar_t *sEntryF, *sEntryB, *sLemmaF, *sLemmaB;
    } aCases[] = {
        {"Entry|FF0000,FFFF00\nEntry/LemmaSign|0000ff\n", L"FF0000", L"FFFF00", L"0000ff", L""},
        {"Entry|red\n", L"", L"", L"", L""},
        {"\xEF\xBB\xBF" "Entry/LemmaSign|00FF00,\nNoSuch|FFFFFF\n|000000\n", L"", L"", L"00FF00", L""},
    };
    for (const tsCase& c : aCases)
    {
        // The same file is written anew for each case, so each load also has to clear what the
        // last one set.
        qtest::WriteFile(sFile, c.sLines);
        sChosen = wxString::FromUTF8(sFile).ToStdWstring();
        Run(26096);
        EXPECT_EQ(pEntry->sColourF, c.sEntryF) << c.sLines;
        EXPECT_EQ(pEntry->sColourB, c.sEntryB) << c.sLines;
        EXPECT_EQ(pLemma->sColourF, c.sLemmaF) << c.sLines;
        EXPECT_EQ(pLemma->sColourB, c.sLemmaB) << c.sLines;
        // Styles the file does not name end without colours.
        EXPECT_EQ(pSense->sColourF, L"") << c.sLines;
    }
    EXPECT_NE(sAsked.find("(*.txt)|*.txt|"), std::string::npos);
    // Save, change, load: the same colours come back.
    pEntry->sColourF = L"ABCDEF";
    pEntry->sColourB = L"010203";
    const std::string sSaved = m_sDir + "/Saved.txt";
    sChosen = wxString::FromUTF8(sSaved).ToStdWstring();
    Run(26097);
    // Emptied after saving, so that the colours can only come back from the file.
    pEntry->sColourF = L"";
    pLemma->sColourF = L"";
    Run(26096);
    EXPECT_EQ(pEntry->sColourF, L"ABCDEF");
    EXPECT_EQ(pEntry->sColourB, L"010203");
    // The green was set by the last case of the table and went through the saved file.
    EXPECT_EQ(pLemma->sColourF, L"00FF00");
    // A file that cannot be written is reported.
    sChosen = wxString::FromUTF8(m_sDir + "/missing/Colours.txt").ToStdWstring();
    // Earlier commands may have shown messages; only the one about the failed save should count.
    asShown.clear();
    Run(26097);
    EXPECT_EQ(asShown, std::vector<std::wstring>{tLocText("FILE_COULD_NOT_SAVE")});
}

TEST_F(CmdFrame, SavedDTDReloadsAndAFailedWriteKeepsTheOldFile)
{
    tcDocument* pDoc = Open(1);
    // The working folder is noted to show that a cancelled save leaves it alone.
    char acCwd[4096];
    ASSERT_NE(getcwd(acCwd, sizeof acCwd), nullptr);
    std::wstring sChosen;
    bool bCancel = false;
    std::wstring sDefaultFile;
    tPromptSetNoUserInteraction(false);
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>& a) {
        sDefaultFile = r.sDefaultFile;
        // Returning false is what Cancel does; the suggested name has been noted by then, so it
        // can be checked in that case too.
        if (bCancel)
            return false;
        a = {sChosen};
        return true;
    });
    // Cancel writes nothing and keeps the working folder.
    bCancel = true;
    Run(26086);
    EXPECT_EQ(sDefaultFile, L"DTD.wqdtd");
    char acAfter[4096];
    ASSERT_NE(getcwd(acAfter, sizeof acAfter), nullptr);
    EXPECT_STREQ(acAfter, acCwd);
    // OK writes a file that loads into an empty schema.
    bCancel = false;
    const std::string sFile = m_sDir + "/Saved.wqdtd";
    sChosen = wxString::FromUTF8(sFile).ToStdWstring();
    Run(26086);
    {
        tcDocument fresh;
        fresh.CreateDoc(L"Vantor");
        ASSERT_EQ(tLoadDTDFile(&fresh, wxString::FromUTF8(sFile), nullptr), 0);
        // Asserted first, because the next line uses the element in both documents.
        ASSERT_NE(fresh.GetDTD()->GetElementByID(4), nullptr);
        EXPECT_STREQ(fresh.GetDTD()->GetElementByID(4)->GetName(), pDoc->GetDTD()->GetElementByID(4)->GetName());
        // The style sets travel with the file too, not just the elements.
        EXPECT_EQ(fresh.GetNumStyleSets(), pDoc->GetNumStyleSets());
        fresh.DeleteDoc();
    }
    // A target that the finished file cannot replace (a folder) and one in a
    // missing folder both fail, keep what was there and say so.
    const std::string sFolder = m_sDir + "/Occupied.wqdtd";
    ASSERT_TRUE(wxMkdir(wxString::FromUTF8(sFolder)));
    // A file inside keeps the folder from being empty, and shows afterwards that the failed save
    // left the contents alone.
    qtest::WriteFile(sFolder + "/keep.txt", "kept");
    std::vector<std::wstring> asShown;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        asShown.push_back(sText);
        return wxOK;
    });
    for (const std::string& sTarget : {sFolder, m_sDir + "/missing/DTD.wqdtd"})
    {
        sChosen = wxString::FromUTF8(sTarget).ToStdWstring();
        Run(26086);
    }
    EXPECT_EQ(qtest::ReadFile(sFolder + "/keep.txt"), "kept");
    // Two failed saves, each reported once with the same message.
    EXPECT_EQ(asShown, std::vector<std::wstring>(2, tLocText("FILE_COULD_NOT_SAVE")));
}

namespace
{
// A shared data source whose lock the test can read and refuse.
class CmdLockIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return "lock"; }
    // Answers with what the last lock or unlock request left behind, so the command sees its own
    // effect on its next run.
    bool CheckDocLock() override { return m_bLocked; }
    bool RequestDocLock() override
    {
        // Requests are counted apart from the state, so a test can tell a request that was never
        // made from one that changed nothing.
        ++m_nLocks;
        m_bLocked = true;
        return true;
    }
    bool RequestDocUnlock() override
    {
        ++m_nUnlocks;
        m_bLocked = false;
        return true;
    }
    bool m_bLocked = false;
    int m_nLocks = 0;
    int m_nUnlocks = 0;
};
}

TEST_F(CmdFrame, LockAndUnlockFollowTheAnswerAboutUnsavedChanges)
{
    tcDocument* pDoc = Open(1);
    CmdLockIO io;
    g_App.AppSetIO(&io);
    // The same id locks a source that is not locked and unlocks one that is.
    Run(26087);
    EXPECT_EQ(io.m_nLocks, 1);
    EXPECT_TRUE(io.m_bLocked);
    // Unsaved changes and No: stays locked, nothing saved.
    pDoc->SetDirty();
    int nAsked = 0;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) {
        ++nAsked;
        return wxNO;
    });
    // The question should reach the answerer above, which stands for a user who is present.
    tPromptSetNoUserInteraction(false);
    Run(26087);
    EXPECT_EQ(nAsked, 1);
    // The answer No stops the command before it asks the source for the unlock.
    EXPECT_EQ(io.m_nUnlocks, 0);
    EXPECT_TRUE(io.m_bLocked);
    EXPECT_TRUE(pDoc->IsDirty());
    // Without unsaved changes the unlock needs no question.
    pDoc->ClearDirty();
    Run(26087);
    // Still one question: a document without changes is unlocked straight away.
    EXPECT_EQ(nAsked, 1);
    EXPECT_EQ(io.m_nUnlocks, 1);
    EXPECT_FALSE(io.m_bLocked);
    // The source is a local object, so the application lets go of it before it ends.
    g_App.AppSetIO(nullptr);
}

TEST_F(CmdFrame, PropertiesApplyTheChoiceAndConvertOnlyOnYes)
{
    for (int nAnswer : {wxNO, wxYES})
    {
        // Both answers start from a fresh document with one section.
        Close();
        tcDocument* pDoc = Open(1);
        tcDictionary* pRoot = pDoc->GetDictionary();
        // The user fills the dialog and presses OK.
        tPromptSetDialogDriver([](wxDialog* pDialog) {
            auto* p = dynamic_cast<CDlgDocumentProperties*>(pDialog);
            // Any other dialog that comes up is cancelled, so the driver does not leave it
            // waiting.
            if (!p)
                return pDialog->EndModal(wxID_CANCEL);
            p->m_sName = L"Fruit";
            // The choice counts from 0, so 1 stands for two sections; the second gets the name
            // "Dutch".
            p->m_nSectionsChoice = 1;
            p->m_asSectionName[0] = L"Englisch";
            p->m_asSectionName[1] = L"Dutch";
            p->m_anSectionOptions[1] = 3;
            p->EndModal(wxID_OK);
        });
        // This answers the question about converting the document, which comes after the dialog's
        // own OK.
        tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) { return nAnswer; });
        tPromptSetNoUserInteraction(false);
        Run(26084);
        tPromptSetNoUserInteraction(true);
        tPromptSetDialogDriver({});
        // On No the document keeps its one section, yet the new names are applied all the same, as
        // the next checks show.
        EXPECT_EQ(pRoot->GetNumSections(), nAnswer == wxYES ? 2 : 1);
        EXPECT_EQ(pRoot->GetAttributeDisplayAsString(pRoot->GetElement()->FindAttributeByID(1), L","), L"Fruit");
        // The new section name may show in the tab's title or in the section's own attribute;
        // either is enough.
        EXPECT_EQ(m_pFrame->GetTabTitle(0).find(L"Englisch") != std::wstring::npos ||
                      pRoot->GetLanguage(0)->GetAttributeDisplayAsString(
                          pRoot->GetLanguage(0)->GetElement()->FindAttributeByID(1), L",") == L"Englisch",
                  true);
        EXPECT_TRUE(pDoc->IsDirty());
        EXPECT_TRUE(pDoc->m_bRootNodeChanged);
        if (nAnswer == wxYES)
        {
            // The frame has followed the conversion and shows a window for the added section.
            EXPECT_EQ(tGetNumWQWindowsOfType(WQWINDOW_SECTION), 2u);
        }
    }
}

// Without a user, the document properties and the preview's print command
// answer at once, as if cancelled: no dialog waits for anyone.
TEST_F(CmdFrame, WithoutAUserPropertiesAndPreviewPrintOpenNoDialog)
{
    tcDocument* pDoc = Open(1);
    int nDialogs = 0;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        ++nDialogs;
        pDialog->EndModal(wxID_CANCEL);
    });
    // Making the document may have marked it as changed; cleared here, a later mark could only
    // come from the commands.
    pDoc->ClearDirty();
    Run(26084);
    ASSERT_NE(Selected(), nullptr);
    // The print command belongs to the preview, so it is sent to the section window itself and not
    // through the frame's menu.
    wxCommandEvent print(wxEVT_MENU, 12309);
    Selected()->GetEventHandler()->ProcessEvent(print);
    RunPending();
    // The driver would have counted a dialog; the two log lines below show that the commands were
    // reached and gave up.
    EXPECT_EQ(nDialogs, 0);
    EXPECT_FALSE(pDoc->IsDirty()) << "nothing changed";
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("CDlgDocumentProperties: no user to answer"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("Preview_Print: no user to answer"), std::string::npos) << sLog;
}

TEST(RAYTHelpPage, GroupsEscapingAndEmptyCells)
{
    // The groups run: none, Accents, Other, Accents, Accents. A heading row comes where the group
    // changes and not once for each group, so Accents gets two and Other one.
    std::vector<tsRAYTRule> aRules(5);
    aRules[0].m_sFrom = L"a<";
    aRules[0].m_sTo = L"\u00e4";
    aRules[1].m_sFrom = L"&e";
    aRules[1].m_sTo = L"\u00e9";
    aRules[1].m_sGroup = L"Accents";
    aRules[1].m_sDescription = L"e acute";
    aRules[2].m_sFrom = L"o";
    aRules[2].m_sGroup = L"Other";
    aRules[3].m_sFrom = L"u";
    aRules[3].m_sGroup = L"Accents";
    aRules[4].m_sFrom = L"i";
    aRules[4].m_sGroup = L"Accents";
    const std::string s = tBuildRAYTHelpPage(aRules, true, false);
    auto count = [&](const std::string& sWhat) {
        size_t n = 0;
        for (size_t k = s.find(sWhat); k != std::string::npos; k = s.find(sWhat, k + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("<b>Accents</b>"), 2u);
    EXPECT_EQ(count("<b>Other</b>"), 1u);
    EXPECT_EQ(count("<b>&nbsp;</b>"), 0u) << "rules without a group that come first get no group row";
    // The signs < and & of the rules must arrive escaped, or they would be read as markup.
    EXPECT_NE(s.find(">a&lt;</font>"), std::string::npos);
    EXPECT_NE(s.find(">&amp;e</font>"), std::string::npos);
    // The page is written as UTF-8, so the letter ä is these two bytes.
    EXPECT_NE(s.find("\xc3\xa4"), std::string::npos);
    EXPECT_NE(s.find("margin:0px\">e acute</td>"), std::string::npos);
    // A rule without a description gets a space that does not break, so its cell is not empty.
    EXPECT_NE(s.find("margin:0px\">&nbsp;</td></tr>\r\n"), std::string::npos);
    EXPECT_NE(s.find("You can print this"), std::string::npos);
    EXPECT_NE(s.find("font-family: Arial,Times New Roman"), std::string::npos);
    // No rules: the heading and an empty table; no heading for the plain engine.
    const std::string sEmpty = tBuildRAYTHelpPage({}, false, true);
    EXPECT_EQ(sEmpty.find("You can print this"), std::string::npos);
    EXPECT_NE(sEmpty.find("<td valign=top><table border=0 cellspacing=0 cellpadding=0>\r\n</table></td>\r\n"),
              std::string::npos);
    EXPECT_NE(sEmpty.find("Arial Unicode MS,Arial,Times New Roman"), std::string::npos);
    // The page is HTML that a strict parser reads without errors.
    const std::string sDir = qtest::MakeTempDir("rayt-page");
    qtest::WriteFile(sDir + "/page.html", s);
    const std::string sCommand = "xmllint --html --noout " + sDir + "/page.html 2>" + sDir + "/errors.txt";
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint missing";
    EXPECT_EQ(std::system(sCommand.c_str()), 0);
    // The messages are checked next to the exit code, so a complaint printed by a run that ends
    // with 0 still fails the test.
    EXPECT_EQ(qtest::ReadFile(sDir + "/errors.txt"), "");
}

TEST_F(CmdFrame, RAYTHelpKeepsOneWindowPlacedForAtLeast200Pixels)
{
    Open(1);
    // Sides below 200 count as 200. From a half of 100 the left edge is 100 + 10, the width 100 -
    // 20, the top 100 - 40 and the height 100 + 20. For 1000 by 800 the halves are 500 and 400,
    // which gives 510, 480, 360 and 420.
    EXPECT_EQ(tRAYTHelpRect(wxSize(150, 100)), wxRect(110, 60, 80, 120));
    EXPECT_EQ(tRAYTHelpRect(wxSize(1000, 800)), wxRect(510, 360, 480, 420));
    Run(26196);
    wxWindow* pFirst = m_pFrame->m_pHelpWindow;
    ASSERT_NE(dynamic_cast<CDlgHelp*>(pFirst), nullptr);
    Run(26196);
    // Gives a window that was closed by the second command time to go.
    qtest::PumpEvents(5);
    int nHelp = 0;
    // A closed window can stay in the toolkit's list until it is deleted, so those on their way
    // out are not counted.
    for (wxWindow* pTop : wxTopLevelWindows)
        if (dynamic_cast<CDlgHelp*>(pTop) && !pTop->IsBeingDeleted() && !wxPendingDelete.Member(pTop))
            ++nHelp;
    EXPECT_EQ(nHelp, 1);
    EXPECT_NE(dynamic_cast<CDlgHelp*>(m_pFrame->m_pHelpWindow), nullptr);
    if (const char* sShots = std::getenv("QUARN_SCREENSHOT_DIR"))
    {
        // The plain view paints into the screenshot at once.
        const int64_t nProvider = g_nHTMLProvider;
        // The engine and the rules are changed just for this picture. Both are put back once the
        // command has returned, before the screenshot is taken.
        g_nHTMLProvider = 0;
        const auto aRules = g_Options.m_aRAYT;
        g_Options.m_aRAYT.resize(3);
        g_Options.m_aRAYT[0].m_sFrom = L"a:";
        g_Options.m_aRAYT[0].m_sTo = L"\u00e4";
        g_Options.m_aRAYT[1].m_sFrom = L"e'";
        g_Options.m_aRAYT[1].m_sTo = L"\u00e9";
        g_Options.m_aRAYT[1].m_sGroup = L"Accents";
        g_Options.m_aRAYT[1].m_sDescription = L"e acute";
        g_Options.m_aRAYT[2].m_sFrom = L"<<";
        g_Options.m_aRAYT[2].m_sTo = L"\u00ab";
        g_Options.m_aRAYT[2].m_sGroup = L"Quotes";
        Run(26196);
        g_Options.m_aRAYT = aRules;
        g_nHTMLProvider = nProvider;
        qtest::PumpEvents(300);
        qtest::SaveScreenshot((std::string(sShots) + "/rayt-help.png").c_str());
    }
}

TEST_F(CmdFrame, RAYTSwitchFlipsChecksAndIsStored)
{
    Open(1);
    const bool bBefore = g_Options.m_bEnableRAYT;
    // Works from either starting value: the first run flips the switch and its check mark, the
    // second brings it back.
    Run(26195);
    EXPECT_EQ(g_Options.m_bEnableRAYT, !bBefore);
    EXPECT_EQ(Checked(26195), !bBefore);
    Run(26195);
    EXPECT_EQ(g_Options.m_bEnableRAYT, bBefore);
}

TEST_F(CmdFrame, WordCountReportHasOneTableOrOnePerSectionToo)
{
    for (int n : {1, 3})
    {
        Close();
        tcDocument* pDoc = Open(n);
        tsWordCountRun run;
        ASSERT_TRUE(tCountDocumentWords(pDoc->GetDictionary(), run));
        // A document with one section has a single record. With more, record 0 is the whole
        // document and one for each section follows, so three sections give four.
        ASSERT_EQ(run.aRecords.size(), n == 1 ? 1u : 4u);
        const std::string s = tBuildWordCountReport(pDoc->GetDictionary(), run);
        size_t nTables = 0;
        for (size_t k = s.find("<table"); k != std::string::npos; k = s.find("<table", k + 1))
            ++nTables;
        // Each record takes two tables: 2 for one record and 8 for four.
        EXPECT_EQ(nTables, n == 1 ? 2u : 8u);
        if (n == 3)
        {
            EXPECT_NE(s.find("<b>Section 1/3 English</b>"), std::string::npos);
            EXPECT_NE(s.find("<b>Section 3/3 German</b>"), std::string::npos);
            EXPECT_NE(s.find("<b>Section 2/3</b>"), std::string::npos);
            // Each section's two headwords; the total is their sum.
            uint64_t nSum = 0;
            // Counting starts at 1, because record 0 is the total that the sum is compared with.
            for (size_t j = 1; j < run.anStyled.size(); ++j)
                nSum += run.anStyled[j];
            EXPECT_EQ(run.anStyled[0], nSum);
            EXPECT_GT(run.anStyled[1], 0u);
        }
        else
            EXPECT_EQ(s.find("Section"), std::string::npos);
        // The data words of record 0 include the root's attribute values.
        pDoc->GetDictionary()->SetAttributeSByID(1, L"Three word title");
        tsWordCountRun again;
        ASSERT_TRUE(tCountDocumentWords(pDoc->GetDictionary(), again));
        // The title set above has three words, and the second count must be higher by just these.
        EXPECT_EQ(again.aRecords[0].nWords, run.aRecords[0].nWords + 3);
        Run(26112);
        EXPECT_NE(g_pHTMLPopup, nullptr);
        if (const char* sShots = std::getenv("QUARN_SCREENSHOT_DIR"))
        {
            // The popup opened by the first run is closed, so that the next run makes a new one
            // with the plain engine chosen below.
            tHTMLPopupClose();
            const int64_t nProvider = g_nHTMLProvider;
            g_nHTMLProvider = 0;
            Run(26112);
            g_nHTMLProvider = nProvider;
            qtest::PumpEvents(300);
            qtest::SaveScreenshot((std::string(sShots) + "/wordcount-" + std::to_string(n) + ".png").c_str());
        }
        tHTMLPopupClose();
    }
}

TEST_F(CmdFrame, CancellingInTheSecondSectionShowsNoPage)
{
    Open(2);
    tPromptSetNoUserInteraction(false);
    // Progress is shown only after some time has passed. With a clock that jumps ahead at each
    // reading, the dialogs come up without real waiting.
    tcStopWatch::SetClock(&tCmdSteppingClock);
    int nDialogs = 0;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        auto* pProgress = dynamic_cast<wxGenericProgressDialog*>(pDialog);
        // Other dialogs are not counted, because the first condition already ends the test of the
        // second. The first progress dialog is left to run and the second one is cancelled.
        if (!pProgress || ++nDialogs != 2)
            return;
        if (wxWindow* pCancel = pProgress->FindWindow(wxID_CANCEL))
        {
            wxCommandEvent ev(wxEVT_BUTTON, wxID_CANCEL);
            // The event goes to the button's own handler, which is what a click on it would do.
            ev.SetEventObject(pCancel);
            pCancel->GetEventHandler()->ProcessEvent(ev);
        }
    });
    Run(26112);
    // The clock is shared by all stopwatches, so the real one is put back at once.
    tcStopWatch::SetClock(nullptr);
    EXPECT_EQ(nDialogs, 2);
    EXPECT_EQ(g_pHTMLPopup, nullptr);
    for (wxWindow* pTop : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<wxGenericProgressDialog*>(pTop), nullptr) << "the dialog is closed";
}

TEST_F(CmdFrame, AfterARestartOnlyTheStoredSwitchesKeepTheirState)
{
    Open(1);
    // The values from before are kept so that the shared options can be put back at the end.
    const bool bShowAll = g_Options.m_bShowAll, bUnderline = g_Options.m_bUnderlineLinks;
    const bool bColours = g_Options.m_bUseColoursInAttributesWindow;
    // The three switches start from off, so that running each command once turns them on, as the
    // check below needs.
    g_Options.m_bShowTagged = g_Options.m_bViewFanouts = g_Options.m_bShowAll = false;
    for (int nID : {26046, 26061, 26107, 26106, 26068})
        Run(nID);
    ASSERT_TRUE(g_Options.m_bShowTagged && g_Options.m_bViewFanouts && g_Options.m_bShowAll);
    // A new start reads the same settings file.
    Close();
    // The open settings are dropped and the same file is opened again, so the options below come
    // from the file and not from memory.
    tDeleteSettingsFile();
    tCreateSettingsFile(wxString::FromUTF8(m_sDir + "/wqTerm.conf"));
    LoadOptions();
    EXPECT_FALSE(g_Options.m_bShowTagged);
    EXPECT_FALSE(g_Options.m_bViewFanouts);
    EXPECT_FALSE(g_Options.m_bShowAll);
    // These two went through the file and keep the flipped value, while the three above came back
    // as off.
    EXPECT_EQ(g_Options.m_bUnderlineLinks, !bUnderline);
    EXPECT_EQ(g_Options.m_bUseColoursInAttributesWindow, !bColours);
    // The menus of the new start show the same.
    OpenFrame();
    EXPECT_FALSE(Checked(26046));
    EXPECT_FALSE(Checked(26107));
    g_Options.m_bUnderlineLinks = bUnderline;
    g_Options.m_bUseColoursInAttributesWindow = bColours;
    g_Options.m_bShowAll = bShowAll;
    // The values put back are written as well, so that the file agrees with them.
    SaveOptions();
}

TEST_F(CmdFrame, SectionCommandsReachTheSelectedSectionWindow)
{
    tcDocument* pDoc = Open(2);
    CSection* p = Selected();
    ASSERT_NE(p, nullptr);
    p->SetSelectedEntry(static_cast<tcLanguage*>(pDoc->GetSection(0))->GetEntry(0)->GetID(), true);
    // Each command reaches the window's own command handler, which logs it.
    const std::pair<int, std::string> aRows[] = {
        {26033, "DoCommand1: 0"}, {26053, "DoCommand1: 1"}, {26057, "DoCommand1: 3"},
        {26052, "DoCommand1: 5"}, {26073, "DoCommand2"},
    };
    // The log since the last look (opening the log starts it afresh).
    auto NewLog = [this] {
        const std::string s = Log();
        // Reading the log closes it, so it is opened again here and the fixture is told; without
        // that, later lines would not reach the next look.
        vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
        m_bLogOpen = true;
        return s;
    };
    // This look throws away what opening the frame has logged, so the first row sees just its own
    // command.
    NewLog();
    for (const auto& row : aRows)
    {
        Run(row.first);
        EXPECT_NE(NewLog().find(row.second), std::string::npos) << row.first;
    }
    // Next tagged selects the tagged last row; view tagged shows it as a page.
    const unsigned nRows = static_cast<unsigned>(p->m_apSorted.size());
    // With fewer than two rows the selected first and the tagged last entry would be the same, and
    // moving to the next tagged one would show nothing.
    ASSERT_GE(nRows, 2u);
    p->SetSelectedEntry(p->GetSortedEntryAt(0)->GetID(), true);
    p->Tag(p->GetSortedEntryAt(nRows - 1));
    Run(26047);
    qtest::PumpEvents(10);
    EXPECT_EQ(p->GetSelectedEntry(), p->GetSortedEntryAt(nRows - 1));
    // Emptied first, so that the page found below comes from this command.
    p->m_sPreviewHTML.clear();
    Run(26048);
    EXPECT_NE(p->m_sPreviewHTML.find("</body></html>"), std::string::npos);
    // Without a document no section window is selected: nothing arrives.
    m_pFrame->OnDocumentChanged(nullptr);
    g_App.AppSetDoc(nullptr);
    for (const auto& row : aRows)
        Run(row.first);
    // All rows ran before this look, so one search for each handler name covers them together.
    const std::string sAfter = NewLog();
    EXPECT_EQ(sAfter.find("DoCommand1: "), std::string::npos);
    EXPECT_EQ(sAfter.find("DoCommand2"), std::string::npos);
}

namespace
{
// What the trace held at each moment a probe looked while one command ran:
// any toolkit event, any document event and any question or dialog.
struct tcTraceProbe : wxEventFilter
{
    tcTraceProbe()
    {
        // The filter sees the toolkit's events before their handlers do, which gives many moments
        // to look while a command runs.
        wxEvtHandler::AddFilter(this);
        for (tcEvent* e : {&Evt_NodeInserted, &Evt_NodeRemoved, &Evt_EntryChanged, &Evt_AttributeModified,
                           &Evt_LinkedViewModeChanged, &Evt_PreviewOptionChanged})
            e->AddHandler(this, &OnModelEvent);
        // The copy commands end at the clipboard.
        s_pProbe = this;
        // The whole table is kept for the destructor; only the clipboard entry of the copy is
        // changed.
        m_OldWindows = tGetLibraryWindows();
        tsLibraryWindows windows = m_OldWindows;
        // The table takes a plain function, which cannot capture this object, so it goes through
        // s_pProbe. That pointer has to be set before the table is installed, and just one probe
        // may exist at a time.
        windows.pfnCopyTextToClipboard = [](const wxString&) {
            s_pProbe->Look();
            return true;
        };
        tSetLibraryWindows(windows);
        Evt_CLang_SelectedNodeChanged.AddHandler(this, &OnModelEvent);
        tPromptSetAnswerer([this](const std::wstring&, const std::wstring&, long, int nDefault) {
            Look();
            // The default answer lets the command go on as if nobody had looked.
            return nDefault;
        });
        tPromptSetDialogDriver([this](wxDialog* pDialog) {
            Look();
            pDialog->EndModal(wxID_CANCEL);
        });
    }
    ~tcTraceProbe() override
    {
        // Everything the constructor installed is taken out again, since each of these places
        // holds a pointer to this object.
        wxEvtHandler::RemoveFilter(this);
        for (tcEvent* e : {&Evt_NodeInserted, &Evt_NodeRemoved, &Evt_EntryChanged, &Evt_AttributeModified,
                           &Evt_LinkedViewModeChanged, &Evt_PreviewOptionChanged})
            e->RemoveHandler(this);
        tSetLibraryWindows(m_OldWindows);
        s_pProbe = nullptr;
        Evt_CLang_SelectedNodeChanged.RemoveHandler(this);
        tPromptSetAnswerer({});
        tPromptSetDialogDriver({});
    }
    int FilterEvent(wxEvent&) override
    {
        Look();
        // Skip leaves the event to its usual handlers, so watching does not change what the
        // command does.
        return Event_Skip;
    }
    static void OnModelEvent(tcEvent*, void* p, void*, void*) { static_cast<tcTraceProbe*>(p)->Look(); }
    void Look()
    {
        // The switch keeps out events from before and after the command. The set holds each
        // different trace text once, however often it was seen.
        if (bOn)
            setSeen.insert(tDebugContextString());
    }
    // Whether one look saw the name among the open scopes.
    bool Saw(const std::wstring& sName) const
    {
        for (const std::wstring& s : setSeen)
            if ((L"," + s + L",").find(L"," + sName + L",") != std::wstring::npos)
                return true;
        return false;
    }
    bool bOn = false;
    std::set<std::wstring> setSeen;
    static tcTraceProbe* s_pProbe;
    tsLibraryWindows m_OldWindows;
};
tcTraceProbe* tcTraceProbe::s_pProbe = nullptr;

// A current source whose entries can be restored; it has nothing to restore
// them from.
class tcRestorableIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return L"restorable.src"; }
    // Without this answer the restore command would have no source to turn to.
    bool CanRestore() override { return true; }
};
} // namespace

TEST_F(CmdFrame, EditViewAndEntryCommandsRunInsideTheirTraceScopes)
{
    ASSERT_NE(Open(1), nullptr);
    CSection* p = Selected();
    ASSERT_NE(p, nullptr);
    tcRestorableIO io;
    g_App.AppSetIO(&io);
    CController controller;
    tSetController(&controller);
    tPromptSetNoUserInteraction(false);
    // Each command starts on the row from which it has something to do.
    const struct
    {
        int nID;
        const wchar_t* sScope;
        // Going to the first or the previous entry has no effect on the first row, so those two
        // commands start from the last one.
        bool bFromLast;
    } aRows[] = {
        {26031, L"Restore", false}, {26030, L"Find", false},     {26032, L"Replace", false},
        {26077, L"ENew", false},    {26078, L"EDup", false},     {26079, L"EDel", false},
        {12293, L"EFir", true},     {12296, L"ELas", false},     {12295, L"ENex", false},
        {12294, L"EPre", true},     {26054, L"CopyLS", false},   {26056, L"CopyHTML", false},
        {26058, L"Linked", false},  {26061, L"Fanouts", false},  {26080, L"DelT", false},
    };
    const bool bLinked = g_bLinkedView;
    const bool bFanouts = g_Options.m_bViewFanouts;
    for (const auto& row : aRows)
    {
        // Checked again in each turn, because the commands before may have added or removed
        // entries.
        ASSERT_GE(p->m_apSorted.size(), 2u);
        auto* pEntry = static_cast<tcEntry*>(
            p->GetSortedEntryAt(row.bFromLast ? static_cast<unsigned>(p->m_apSorted.size()) - 1 : 0u));
        ASSERT_NE(pEntry, nullptr);
        p->SetSelectedEntry(pEntry->GetID(), true);
        // Restore asks for an entry that changed since it was saved, and
        // deleting the tagged entries for one that is tagged.
        pEntry->SetChanged(true, false);
        if (row.nID == 26080)
            p->Tag(pEntry);
        // Events left over from selecting and tagging are run now, before the probe starts to
        // look.
        RunPending();
        tcTraceProbe probe;
        probe.bOn = true;
        Run(row.nID);
        probe.bOn = false;
        EXPECT_TRUE(probe.Saw(row.sScope)) << row.nID << " " << wxString(row.sScope).utf8_string();
        // The texts gathered during the command are replaced by the single one that holds now, so
        // the same search tells whether the scope was closed again.
        probe.setSeen = {tDebugContextString()};
        EXPECT_FALSE(probe.Saw(row.sScope)) << row.nID << " still open after the command";
        // The find window may stay open after its command; hidden, it does not get in the way of
        // the next row.
        if (wxWindow* pFind = m_pFrame->GetFindDialog())
            pFind->Hide();
    }
    // Two of the commands flip these switches, so the values from before are put back.
    g_bLinkedView = bLinked;
    g_Options.m_bViewFanouts = bFanouts;
    // The controller and the source are local objects, so the global pointers to them are cleared
    // before they end.
    tSetController(nullptr);
    tPromptSetNoUserInteraction(true);
    g_App.AppSetIO(nullptr);
}
