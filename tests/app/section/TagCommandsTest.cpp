// The Edit menu's tag commands and Delete tagged entries over two section
// windows of one document, posted to the real frame.
#include "../../support/vkTenRowFixture.h"

#include "commands/vkController.h"
#include "commands/vkTagCommands.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkUser.h"
#include "shell/KelvoniLexFrm.h"

#include <wx/progdlg.h>

namespace
{
// Posts tag commands by number and checks which rows of two windows, A and B, over one document
// end up tagged, filtered or deleted. The fixture opens both windows and installs a controller, so
// a posted number travels through the event queue to the controller and on to the windows. Three
// of the four deletion tests call the controller directly instead, with scripted answers to its
// prompts. The prompt hooks, the clock, the controller pointer and the all-sections switch are
// globals, so the teardown resets them before the base fixture's own teardown runs.
int64_t s_nTagClock = 0;
// Advances by 100 at each reading, so measured time depends on how often the clock is read and not
// on the machine. The counter runs on from one test to the next, so just differences between
// readings mean anything.
int64_t TagSteppingClock() { return s_nTagClock += 100; }

class tcTagCommandTest : public tcTagTest
{
protected:
    void SetUp() override
    {
        tcTagTest::SetUp();
        // A skip inside the base SetUp returns here like a normal call, so the flag has to be
        // asked before windows are opened on a fixture that was not built.
        if (IsSkipped())
            return;
        // Earlier tests of the process may have left a user in place.
        tPromptSetNoUserInteraction(true);
        m_pA = OpenTen();
        m_pB = OpenSection(&Doc().doc, Doc().pSection1);
        qtest::PumpEvents(10);
        g_App.AppSetDoc(&Doc().doc);
        tSetController(&m_Controller);
        g_App.nSelectedSection = 1;
    }
    void TearDown() override
    {
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer(nullptr);
        tPromptSetDialogDriver(nullptr);
        tcStopWatch::SetClock(nullptr);
        // The controller is a member and dies with the fixture, so the global pointer to it is
        // cleared first.
        tSetController(nullptr);
        g_App.AppSetDoc(nullptr);
        tcSettings::bAllSections = false;
        tcTagTest::TearDown();
    }
    // Focus changes move the selected section; the test decides it.
    void Post(int nID)
    {
        qtest::PumpEvents(5);
        g_App.nSelectedSection = m_nCurrent;
        tPostUICommand(nID);
        for (int i = 0; i < 3; ++i)
            wxTheApp->ProcessPendingEvents();
        qtest::PumpEvents(5);
    }
    // The index Post writes just before the command goes out: 1 selects window B, -1 stands for no
    // selected window.
    int m_nCurrent = 1;
    static std::vector<int> AllRows(CSection* p)
    {
        std::vector<int> an;
        for (int i = 0; i < static_cast<int>(p->m_apSorted.size()); ++i)
            an.push_back(i);
        return an;
    }
    tcEntry* Entry(const wchar_t* sLemma) { return Doc().Find(Doc().pSection1, sLemma); }
    size_t NumEntries() { return static_cast<size_t>(Doc().pSection1->GetNumEntries()); }

    CController m_Controller;
    CSection* m_pA = nullptr;
    CSection* m_pB = nullptr;
};
} // namespace

TEST_F(tcTagCommandTest, PostedTagCommandsActOnAllOrTheSelectedWindow)
{
    const std::vector<int> anNone;
    Post(26035);
    EXPECT_EQ(TaggedRows(m_pA), AllRows(m_pA));
    EXPECT_EQ(TaggedRows(m_pB), AllRows(m_pB));
    Post(26037);
    EXPECT_EQ(TaggedRows(m_pA), anNone);
    EXPECT_EQ(TaggedRows(m_pB), anNone);
    // The current section is B.
    Post(26040);
    EXPECT_EQ(TaggedRows(m_pA), anNone);
    EXPECT_EQ(TaggedRows(m_pB), AllRows(m_pB));
    Post(26043);
    EXPECT_EQ(TaggedRows(m_pB), anNone);
    Post(26038);
    EXPECT_EQ(m_pA->m_anTagged.size(), 10u);
    // A keeps its ten tags while B is cleared, which tells the current-window command from the one
    // for all windows.
    Post(26042);
    EXPECT_EQ(TaggedRows(m_pB), anNone);
    EXPECT_EQ(m_pA->m_anTagged.size(), 10u);
    Post(26037);

    // Tag range only where an entry is selected.
    TagRows(m_pA, {1});
    Select(m_pA, 3);
    Post(26036);
    EXPECT_EQ(TaggedRows(m_pA), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(TaggedRows(m_pB), anNone);
    TagRows(m_pB, {0});
    Select(m_pB, 2);
    Post(26041);
    EXPECT_EQ(TaggedRows(m_pB), (std::vector<int>{0, 1, 2}));

    // Filter tagged: the current one, then every window.
    Post(26044);
    EXPECT_EQ(m_pB->m_apSorted.size(), 3u);
    Post(26039);
    EXPECT_EQ(m_pA->m_apSorted.size(), 3u);
    EXPECT_EQ(m_pB->m_apSorted.size(), 3u);

    // No selected window: the current-section commands only log.
    m_nCurrent = -1;
    Post(26040);
    // Called without the queue, again with no window selected; the three tags B got from its range
    // must survive both calls.
    m_Controller.DoTagCommand(10);
    EXPECT_EQ(m_pB->m_anTagged.size(), 3u);
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("cmd,TAG_CURRENTSECTION_TAGALL"), std::string::npos);
    EXPECT_NE(sLog.find("cmd,TAG_ALLSECTIONS_FILTERTAGGED"), std::string::npos);
}

TEST_F(tcTagCommandTest, TargetWindowsFollowTheAllSectionsSwitch)
{
    EXPECT_TRUE(tGetTargetSectionWindows(nullptr).empty());
    EXPECT_EQ(tGetTargetSectionWindows(m_pB), std::vector<tiSectionFace*>{m_pB});
    // From here a null window is as good as B: both calls give A and B, in the order they were
    // opened.
    tcSettings::bAllSections = true;
    EXPECT_EQ(tGetTargetSectionWindows(nullptr), (std::vector<tiSectionFace*>{m_pA, m_pB}));
    EXPECT_EQ(tGetTargetSectionWindows(m_pB), (std::vector<tiSectionFace*>{m_pA, m_pB}));
}

TEST_F(tcTagCommandTest, DeleteTaggedKeepsHiddenEntriesAndDeletesSharedOnesOnce)
{
    tcEntry* p1 = Entry(L"e1");
    tcEntry* p2 = Entry(L"e2");
    tcEntry* p5 = Entry(L"e5");
    m_pA->Tag(p1);
    m_pA->Tag(p2);
    m_pB->Tag(p2);
    // Hidden in A by its filter, yet tagged.
    m_pA->FilterTagged();
    m_pA->Tag(p5);
    ASSERT_FALSE(m_pA->IsEntryVisible(p5));
    Post(26080);
    // Ten entries less e1 and e2 leave eight. e2 is tagged in both windows, and a second try at it
    // through B would be logged as a remote deletion, hence the log check below.
    EXPECT_EQ(NumEntries(), 8u);
    EXPECT_EQ(Entry(L"e1"), nullptr);
    EXPECT_EQ(Entry(L"e2"), nullptr);
    EXPECT_NE(Entry(L"e5"), nullptr);
    const std::string sLog = Log();
    EXPECT_EQ(sLog.find("remotely deleted"), std::string::npos);
}

TEST_F(tcTagCommandTest, DeleteTaggedSkipsARemoteDeletionWithAWarning)
{
    tPromptSetNoUserInteraction(false);
    std::vector<std::wstring> asQuestions;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        asQuestions.push_back(sText);
        return static_cast<int>(wxYES);
    });
    tcStopWatch::SetClock(&TagSteppingClock);
    tcEntry* p4 = Entry(L"e4");
    m_pA->Tag(Entry(L"e3"));
    m_pA->Tag(p4);
    // Another user's deletion arrives while the progress dialog opens.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        // The lookup in the condition keeps a second progress dialog from deleting the entry again
        // through the old pointer.
        if (dynamic_cast<wxGenericProgressDialog*>(pDialog) && Entry(L"e4"))
            Doc().doc.DeleteTreeFromDoc(p4);
    });
    m_Controller.DeleteTaggedEntries(&Doc().doc);
    ASSERT_EQ(asQuestions.size(), 1u);
    EXPECT_EQ(Entry(L"e3"), nullptr);
    EXPECT_EQ(Entry(L"e4"), nullptr);
    EXPECT_NE(Log().find("Skipping entry that appears to have been remotely deleted"), std::string::npos);
}

TEST_F(tcTagCommandTest, CancelEndsTheWholeCommand)
{
    tPromptSetNoUserInteraction(false);
    tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int) { return static_cast<int>(wxYES); });
    tcStopWatch::SetClock(&TagSteppingClock);
    // Only the first window's dialog is cancelled.
    int nDialogs = 0;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        auto* pProgress = dynamic_cast<wxGenericProgressDialog*>(pDialog);
        // The null test comes first, so nDialogs counts progress dialogs and no other kind.
        if (!pProgress || ++nDialogs != 1)
            return;
        if (wxWindow* pCancel = pProgress->FindWindow(wxID_CANCEL))
        {
            wxCommandEvent ev(wxEVT_BUTTON, wxID_CANCEL);
            ev.SetEventObject(pCancel);
            pCancel->GetEventHandler()->ProcessEvent(ev);
        }
    });
    TagRows(m_pA, {0, 1, 2});
    TagRows(m_pB, {7, 8});
    m_Controller.DeleteTaggedEntries(&Doc().doc);
    tcStopWatch::SetClock(nullptr);
    EXPECT_EQ(nDialogs, 1);
    EXPECT_NE(Entry(L"e7"), nullptr) << "the second window is not processed";
    EXPECT_NE(Entry(L"e8"), nullptr);
    // A can lose at most its three tagged entries, so seven or more of the ten remain if B was
    // left alone.
    EXPECT_GE(NumEntries(), 7u);
}

TEST_F(tcTagCommandTest, DeleteTaggedAsksFirstAndNeedsThePrivilege)
{
    tPromptSetNoUserInteraction(false);
    std::vector<std::wstring> asTitles;
    // Captured by reference, so the test changes the answer between calls without setting a new
    // answerer.
    int nAnswer = wxNO;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring& sTitle, long, int) {
        asTitles.push_back(sTitle);
        return nAnswer;
    });
    // Nothing tagged: the notice only.
    m_Controller.DeleteTaggedEntries(&Doc().doc);
    ASSERT_EQ(asTitles.size(), 1u);
    TagRows(m_pA, {0});
    m_Controller.DeleteTaggedEntries(&Doc().doc);
    EXPECT_EQ(asTitles.size(), 2u);
    EXPECT_EQ(NumEntries(), 10u) << "No keeps everything";
    // User management on and nobody logged on: no right to delete.
    tcUserManager* pUsers = Doc().doc.GetUserManager();
    ASSERT_NE(pUsers, nullptr);
    pUsers->AddUser(L"anna", L"pw", L"Anna", L"", nullptr);
    pUsers->SetEnabled(true);
    nAnswer = wxYES;
    m_Controller.DeleteTaggedEntries(&Doc().doc);
    EXPECT_EQ(asTitles.size(), 2u) << "nothing asked";
    EXPECT_EQ(NumEntries(), 10u);
    pUsers->SetEnabled(false);
    m_Controller.DeleteTaggedEntries(&Doc().doc);
    // The tag on row 0 outlived the refused attempts, so the same call now takes ten entries to
    // nine.
    EXPECT_EQ(NumEntries(), 9u);
}
