// Opening a database document from the real frame: File/Open's "odbc"
// type, the data-source dialog and the log-on dialog typed into as a user
// would, then the entry lists read back from the section windows.
#include "../../support/vkEndToEnd.h"
#include "../../support/vkFrameFixture.h"
#include "../../support/vkDbDocumentFixture.h"
#include "../../support/vkDialogKeys.h"

#include "database/vkODBC.h"
#include "foundation/vkPrompt.h"
#include "settings/vkOptions.h"
#include "section/Section.h"
#include "services/vkTextInput.h"
#include "users/vkDlgLogon.h"
#include "services/vkWindowList.h"

#include <gtest/gtest.h>
#include <wx/progdlg.h>
#include <wx/generic/progdlgg.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace
{
// The "odbc" row's identifier of the program's table.
const _tGUID g_TestODBCGUID = {{0x5B, 0x3E, 0x71, 0x0C, 0x2D, 0x94, 0x4A, 0x61, 0x8E, 0x07, 0xC4, 0x19, 0xA2, 0x6F,
                                0x30, 0x02}};

// Fixture shared by the tests below: SetUp() fills a database with two sections of different
// sizes, registers the "odbc" type and opens the real frame. A subclass picks another server by
// overriding Backend(), which SetUp() calls once the object is complete, so the override takes
// effect.
class OpenDatabaseDialog : public tcRegistryFrameTest
{
protected:
    void SetUp() override
    {
        // Skipped before the frame's set-up, which a skip would leave
        // half undone.
        tsDbConnectInfo info;
        std::string sServer;
        // GTEST_SKIP returns from SetUp() at once. GoogleTest still runs TearDown() afterwards, so
        // that one must cope with an fx that was never created.
        if (!qtest::BackendConnectInfo(Backend(), info, &sServer))
            GTEST_SKIP() << qtest::BackendName(Backend()) << " server not available: " << sServer;
        tcRegistryFrameTest::SetUp();
        // A skip inside the base SetUp() returns only from that function, so it has to be asked
        // about here before going on.
        if (IsSkipped())
            return;
        std::string sWhy;
        // A failed ASSERT leaves only SetUp(), but the fatal failure it records keeps the test
        // body from running.
        ASSERT_TRUE(fx.Create(Backend(), 3.1f, &sWhy)) << sWhy;
        ASSERT_TRUE(fx.AddSkeleton());
        ASSERT_TRUE(fx.Insert(L"sections", L"node_id,name,options,alphabetql,sortmethod_index",
                              {{20, L"English", 0, L"", -1}, {10, L"Zulu", 0, L"", -1}}));
        // The English entries go in as cat, apple, bee and the Zulu ones as inja, ikati. Neither
        // is in alphabetical order, so a sorted list on screen can't come from the order of
        // insertion. The counts, 3 and 2, also tell the two sections apart later.
        ASSERT_TRUE(fx.Insert(L"entries", L"node_id,section_id,name,number,deleted,modified",
                              {{101, 20, L"cat", 0, 0, wxDateTime::Now()},
                               {102, 20, L"apple", 0, 0, wxDateTime::Now()},
                               {103, 20, L"bee", 0, 0, wxDateTime::Now()},
                               {104, 10, L"inja", 0, 0, wxDateTime::Now()},
                               {105, 10, L"ikati", 0, 0, wxDateTime::Now()}}));
        // The tests hand this same GUID to DoFileOpen(), so the type must be registered before the
        // first open.
        m_Registry.RegisterIO(g_TestODBCGUID, 0x11F, L"odbc", L"ODBC database", &tAllocateIO_ODBC,
                              &tSelectDatasource_ODBC);
        // Every plain prompt gets its default answer, so no message box waits for a user. The
        // dialogs themselves are left to the driver each test sets.
        tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int nDefault) { return nDefault; });
        tPromptSetNoUserInteraction(false);
        OpenFrame();
        // The database log-on of a server, where the frame's settings keep it.
        fx.RememberDbLogon();
    }
    void TearDown() override
    {
        // The drivers capture locals of the test body by reference, and those are gone by now. The
        // driver must be removed before the base class closes the frame, or a late dialog would
        // call into dead variables.
        tPromptSetDialogDriver(nullptr);
        // The statement hook holds such references too, and closing the document may still send
        // statements. With no document open the cast gives null and there is nothing to clear.
        if (auto* pIO = dynamic_cast<tcODBC*>(g_App.GetCurrentIO()); pIO && pIO->m_pDb)
            pIO->m_pDb->SetStatementHook({});
        tcRegistryFrameTest::TearDown();
    }
    virtual qtest::teBackend Backend() const { return qtest::BACKEND_SQLITE; }
    std::vector<std::wstring> Items(CSection* p)
    {
        // The first column of each row, in the order shown. A null section gives an empty list.
        std::vector<std::wstring> a;
        for (int i = 0; p && i < p->m_pEntryList->GetItemCount(); ++i)
            a.push_back(p->m_pEntryList->GetItemText(i).ToStdWstring());
        return a;
    }
    // The data-source dialog answered with the fixture's database: false for
    // any other dialog.
    bool AnswerSource(wxDialog* pDialog)
    {
        auto* pName = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD));
        auto* pPrefix = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD + 1));
        // The two consecutive field IDs identify the dialog. If either is absent or is no text
        // control, the dialog is left unanswered for the caller.
        if (!pName || !pPrefix)
            return false;
        pName->SetValue(fx.Info().sConnectionString);
        pPrefix->SetValue(fx.Prefix());
        qtest::PressOK(pDialog);
        return true;
    }

    qtest::tcDbDocumentFixture fx;
};
}

// DoFileOpen() brings up the dialogs, the driver answers each by its kind, and the test then
// checks the stored settings and the rows of both windows. The second half calls the data-source
// dialog alone, to see what it starts with and what an empty prefix does.
TEST_F(OpenDatabaseDialog, TheTypedDataSourceAndLogOnOpenBothSections)
{
    // Each wide character is cut to one char, which keeps the text intact only while it is ASCII.
    const std::string sName(fx.Info().sConnectionString.begin(), fx.Info().sConnectionString.end());
    const std::string sPrefix(fx.Prefix().begin(), fx.Prefix().end());
    // The "?" tells a dialog that never came up from one whose field was empty, since the empty
    // string is the value expected on first use.
    std::wstring sFirstName = L"?", sFirstPrefix = L"?";
    int nLogons = 0;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        if (auto* pLogon = dynamic_cast<CDlgLogon*>(pDialog))
        {
            ++nLogons;
            qtest::TypeInto(pLogon->m_pUserName, "ann");
            qtest::TypeInto(pLogon->m_pPassword, "secret");
            qtest::PressOK(pLogon);
            return;
        }
        auto* pName = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD));
        auto* pPrefix = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD + 1));
        if (pName && pPrefix)
        {
            // Read before the fields are overwritten, as these are the values the dialog itself
            // offered.
            sFirstName = pName->GetValue().ToStdWstring();
            sFirstPrefix = pPrefix->GetValue().ToStdWstring();
            pName->SetValue(wxString::FromUTF8(sName));
            qtest::TypeInto(pPrefix, sPrefix);
            qtest::Shot("odbc-datasource.png");
            qtest::PressOK(pDialog);
        }
        else if (pDialog->IsModal())
            pDialog->EndModal(wxID_OK);
    });
    m_pFrame->DoFileOpen(g_TestODBCGUID);
    ASSERT_TRUE(qtest::PumpUntil([&] { return tGetNumWQWindows() == 2; }, 30000));
    EXPECT_EQ(sFirstName, L"") << "first use";
    EXPECT_EQ(sFirstPrefix, L"wq_");
    EXPECT_GE(nLogons, 1);
    EXPECT_EQ(tGetOptions()->GetStringS(L"/ODBC", L"LastPrefix", L""), fx.Prefix());
    EXPECT_EQ(tGetOptions()->GetStringS(L"/ODBC", L"LastDatasource", L""), fx.Info().sConnectionString);
    auto* pIO = dynamic_cast<tcODBC*>(g_App.GetCurrentIO());
    ASSERT_NE(nullptr, pIO);
    std::vector<std::vector<std::wstring>> aLists;
    for (unsigned i = 0; i < 2; ++i)
    {
        auto* p = dynamic_cast<CSection*>(tGetWQWindow(i));
        ASSERT_NE(nullptr, p);
        // The result is not checked here: a list that stays empty fails the size checks below.
        qtest::PumpUntil([&] { return p->m_pEntryList->GetItemCount() > 0; }, 10000);
        aLists.push_back(Items(p));
    }
    // The order of the windows is not relied on. Longest first puts English (3 rows) at index 0
    // and Zulu (2 rows) at 1, which works only while the sizes differ.
    std::sort(aLists.begin(), aLists.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    ASSERT_EQ(aLists[0].size(), 3u);
    ASSERT_EQ(aLists[1].size(), 2u);
    // rfind with position 0 matches only at the start, so a row may carry more text after the
    // name.
    EXPECT_TRUE(aLists[0][0].rfind(L"apple", 0) == 0) << aLists[0][0];
    EXPECT_TRUE(aLists[0][2].rfind(L"cat", 0) == 0) << aLists[0][2];
    EXPECT_TRUE(aLists[1][0].rfind(L"ikati", 0) == 0) << aLists[1][0];
    qtest::PumpEvents(300);
    qtest::Shot("odbc-opened.png");

    // The next choice starts from the confirmed values.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        auto* pName = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD));
        auto* pPrefix = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD + 1));
        if (pName && pPrefix)
        {
            sFirstName = pName->GetValue().ToStdWstring();
            sFirstPrefix = pPrefix->GetValue().ToStdWstring();
            pPrefix->SetValue(L"");
            qtest::PressOK(pDialog);
        }
    });
    // A value the dialog would not produce, so any write to the output on refusal shows.
    std::wstring sOut = L"untouched";
    EXPECT_FALSE(tSelectDatasource_ODBC(sOut)) << "an empty prefix";
    EXPECT_EQ(sOut, L"untouched");
    EXPECT_EQ(sFirstName, fx.Info().sConnectionString);
    EXPECT_EQ(sFirstPrefix, fx.Prefix());
    EXPECT_EQ(tGetOptions()->GetStringS(L"/ODBC", L"LastPrefix", L""), fx.Prefix()) << "nothing stored";
}

// The data source is accepted and only the log-on is cancelled, so the open stops after an IO has
// been chosen; document, IO and windows must all be gone again.
TEST_F(OpenDatabaseDialog, ACancelledLogOnLeavesNothingOpen)
{
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        if (dynamic_cast<CDlgLogon*>(pDialog))
        {
            pDialog->EndModal(wxID_CANCEL);
            return;
        }
        AnswerSource(pDialog);
    });
    m_pFrame->DoFileOpen(g_TestODBCGUID);
    qtest::PumpEvents(300);
    EXPECT_EQ(nullptr, g_App.GetCurrentDoc());
    EXPECT_EQ(nullptr, g_App.GetCurrentIO());
    EXPECT_EQ(0u, tGetNumWQWindows());
}

namespace
{
// Runs the cancel test once for each server of the instantiation below. The helpers read the
// database through the fixture's own connection, not the program's.
class OpenDatabaseCancel : public OpenDatabaseDialog, public ::testing::WithParamInterface<qtest::teBackend>
{
protected:
    qtest::teBackend Backend() const override { return GetParam(); }
    // The first column of each row of a query of the test's own.
    std::vector<int> Ints(const std::wstring& sSQL)
    {
        std::vector<int> a;
        tcDbConnection* p = fx.Db();
        if (p->ExecSql(sSQL))
            while (p->GetNext())
            {
                // Stays -1 if GetDataInt() writes nothing, so such a value stands out from a real
                // 0.
                int32_t n = -1;
                p->GetDataInt(1, n);
                a.push_back(n);
            }
        // Ends the transaction of the read, also after a failed statement, so that this connection
        // holds nothing open while the program works on the same tables. A failed query returns an
        // empty list.
        p->CommitTrans();
        return a;
    }
    // Flattens what an open could change into one list: the log-in flag of each user, the lock
    // holder, the number of entries, then the checked-out node IDs. Two calls can then be compared
    // with ==, and the ORDER BY clauses keep the order stable.
    std::vector<int> State()
    {
        const std::wstring& P = fx.Prefix();
        std::vector<int> a = Ints(L"SELECT loggedin FROM " + P + L"users ORDER BY user_id");
        for (const wchar_t* s : {L"SELECT database_lock_user_id FROM ", L"SELECT count(*) FROM "})
        {
            // Index 7 is the first character after "SELECT ": the 'd' of database_lock_user_id
            // picks the info table, the 'c' of count(*) the entries table.
            const std::vector<int> b = Ints(s + P + (s[7] == L'd' ? L"info" : L"entries"));
            a.insert(a.end(), b.begin(), b.end());
        }
        const std::vector<int> c = Ints(L"SELECT node_id FROM " + P + L"checkouts ORDER BY node_id");
        a.insert(a.end(), c.begin(), c.end());
        return a;
    }
};

// The first progress dialog on screen, or null. Hidden ones are passed over, so one that is closed
// but not yet destroyed does not count.
wxGenericProgressDialog* tOpenProgressDialog()
{
    for (wxWindow* p : wxTopLevelWindows)
        if (auto* pDialog = dynamic_cast<wxGenericProgressDialog*>(p); pDialog && pDialog->IsShown())
            return pDialog;
    return nullptr;
}
}

TEST_P(OpenDatabaseCancel, CancelHalfWayThroughTheReadLeavesNothingOpenAndTheDatabaseAsItWas)
{
    ASSERT_TRUE(fx.Insert(L"checkouts", L"node_id,user_id,modified", {{102, 1, wxDateTime::Now()}}));
    const std::vector<int> aBefore = State();
    // The three zeros are the log-in flags and the lock, 5 is the number of entries from SetUp(),
    // and 102 the check-out just added.
    ASSERT_EQ(aBefore, (std::vector<int>{0, 0, 0, 5, 102}));
    // Cancel is pressed on the open's progress dialog while the document
    // step reads the sections, so that the next report sees it.
    bool bPressed = false, bCancelShown = false;
    std::wstring sShownMessage;
    int nLogons = 0;
    auto fDriver = [&](wxDialog* pDialog) {
        if (auto* pLogon = dynamic_cast<CDlgLogon*>(pDialog))
        {
            ++nLogons;
            // The hook goes in at the log-on, when the IO already has its connection but the
            // document has not been read. Once bPressed is set no new hook is installed, which
            // lets the second open run through.
            if (auto* pIO = dynamic_cast<tcODBC*>(g_App.GetCurrentIO()); pIO && pIO->m_pDb && !bPressed)
                pIO->m_pDb->SetStatementHook([&, pIO](const std::wstring& sSQL, const std::vector<tsDbParam>&) {
                    // Acts once, on the first statement naming the sections table during load step
                    // 7. The statement itself runs in every case, so the cancel comes from the
                    // dialog and not from a failed query.
                    if (bPressed || pIO->m_nLoadStep != 7 || sSQL.find(fx.Prefix() + L"sections") == std::wstring::npos)
                        return DB_HOOK_RUN;
                    wxGenericProgressDialog* pProgress = tOpenProgressDialog();
                    wxWindow* pCancel = pProgress ? pProgress->FindWindow(wxID_CANCEL) : nullptr;
                    // Without a button bPressed stays false, and the next matching statement tries
                    // again.
                    if (!pCancel)
                        return DB_HOOK_RUN;
                    // Set before the click is sent, because statements run while it is handled
                    // come back through this hook.
                    bPressed = true;
                    bCancelShown = pCancel->IsShown() && pCancel->IsEnabled();
                    sShownMessage = pProgress->GetMessage().ToStdWstring();
                    qtest::Shot("odbc-open-cancel.png");
                    wxCommandEvent e(wxEVT_BUTTON, wxID_CANCEL);
                    e.SetEventObject(pCancel);
                    pCancel->GetEventHandler()->ProcessEvent(e);
                    return DB_HOOK_RUN;
                });
            // Counted over both opens: the first four log-ons are answered and a fifth is
            // cancelled, so a log-on that keeps being refused can't loop forever.
            if (nLogons > 4)
            {
                pLogon->EndModal(wxID_CANCEL);
                return;
            }
            pLogon->m_pUserName->SetValue(L"ann");
            pLogon->m_pPassword->SetValue(L"secret");
            qtest::PressOK(pLogon);
            return;
        }
        AnswerSource(pDialog);
    };
    tPromptSetDialogDriver(fDriver);
    m_pFrame->DoFileOpen(g_TestODBCGUID);
    qtest::PumpEvents(300);
    // Checked first, since an open that was never cancelled would make the checks below
    // meaningless.
    ASSERT_TRUE(bPressed) << "the read never reached the document step";
    EXPECT_TRUE(bCancelShown) << "the open's progress dialog offers Cancel";
    EXPECT_EQ(sShownMessage, L"Loading document");
    EXPECT_EQ(nLogons, 1);
    EXPECT_EQ(nullptr, g_App.GetCurrentDoc());
    EXPECT_EQ(nullptr, g_App.GetCurrentIO());
    EXPECT_EQ(0u, tGetNumWQWindows());
    EXPECT_EQ(nullptr, tOpenProgressDialog());
    EXPECT_EQ(State(), aBefore) << "logged out again, no lock, entries and check-outs untouched";

    // A second open goes all the way and finds the check-out.
    bPressed = true;
    m_pFrame->DoFileOpen(g_TestODBCGUID);
    ASSERT_TRUE(qtest::PumpUntil([&] { return tGetNumWQWindows() == 2; }, 30000));
    auto* pIO = dynamic_cast<tcODBC*>(g_App.GetCurrentIO());
    ASSERT_NE(nullptr, pIO);
    EXPECT_EQ(pIO->m_mapCheckedOut.count(102), 1u);
    // The flag State() showed as 0 after the cancel is 1 while the document is open.
    EXPECT_EQ(Ints(L"SELECT loggedin FROM " + fx.Prefix() + L"users WHERE user_id = 1"), std::vector<int>{1});
}

// The name function puts the server's name into the test name. A server that can't be reached is
// skipped in SetUp().
INSTANTIATE_TEST_SUITE_P(Backends, OpenDatabaseCancel,
                         ::testing::Values(qtest::BACKEND_SQLITE, qtest::BACKEND_POSTGRESQL),
                         [](const auto& i) { return std::string(qtest::BackendName(i.param)); });

// Unlike the tests above, this one starts the program as its own process and judges it by exit
// code and output lines.
TEST(OpenDatabaseEndToEnd, TheProgramOpensADatabaseNamedOnItsCommandLine)
{
    qtest::tcNoUserInteraction noUser;
    qtest::tcDbDocumentFixture fx;
    std::string sWhy;
    ASSERT_TRUE(fx.Create(qtest::BACKEND_SQLITE, 3.1f, &sWhy)) << sWhy;
    ASSERT_TRUE(fx.AddSkeleton());
    ASSERT_TRUE(fx.Insert(L"sections", L"node_id,name,options,alphabetql,sortmethod_index",
                          {{20, L"English", 0, L"", -1}, {10, L"Zulu", 0, L"", -1}}));
    ASSERT_TRUE(fx.Insert(L"entries", L"node_id,section_id,name,number,deleted,modified",
                          {{101, 20, L"cat", 0, 0, wxDateTime::Now()},
                           {102, 20, L"apple", 0, 0, wxDateTime::Now()},
                           {103, 20, L"bee", 0, 0, wxDateTime::Now()},
                           {104, 10, L"inja", 0, 0, wxDateTime::Now()},
                           {105, 10, L"ikati", 0, 0, wxDateTime::Now()}}));
    // The other process sees the rows only once they are committed.
    fx.Db()->CommitTrans();
    // User and password come before the '?', the type and its source after it.
    const std::wstring sSource = L"ann:secret?odbc|" + fx.SourceText();
    // The single quotes keep a shell from taking the '|' as a pipe.
    const qe2e::tsRun r = qe2e::tRunAutoExit("'" + std::string(sSource.begin(), sSource.end()) + "'");
    ASSERT_EQ(r.nExit, 0) << r.sStdout;
    // Looks within one line at a time, so a text broken over two lines is not found.
    auto has = [&](const std::string& s) {
        for (const std::string& l : r.aLines)
            if (l.find(s) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has("Load Finished")) << r.sStdout;
    EXPECT_TRUE(has("Section window opened: English, 3 entries")) << r.sStdout;
    EXPECT_TRUE(has("Section window opened: Zulu, 2 entries")) << r.sStdout;
    EXPECT_FALSE(has("secret")) << "the password never reaches the log";
}
