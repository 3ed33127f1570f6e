// Connecting to a database document and logging on: the remembered
// database log-on, the extra connections, the users table, the document
// log-on (handed in, or through the real log-on dialog under Xvfb) and the
// refusal of old databases.
#include "database/vkODBC.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkCredentialStore.h"
#include "foundation/vkEncryption.h"
#include "foundation/vkPrompt.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"
#include "settings/vkConfig.h"
#include "selftest/vkStressTestSystem.h"
#include "services/vkAssertReports.h"
#include "users/vkDlgLogon.h"

#include "../../support/vkCaptureStdout.h"
#include "../../support/vkDbDocumentFixture.h"
#include "../../support/vkEnglishCatalogue.h"
#include "../../support/vkPressButton.h"
#include "../../support/vkScreenshot.h"
#include "../../support/vkTestSupport.h"
#include "../../support/vkDbBackends.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

using namespace qtest;

namespace
{

// Message boxes are recorded and answered; dialogs may be shown.
class tcAnswering
{
public:
    // With the default of -1 each box gets its own default button as the answer; a value of 0 or
    // more, such as wxOK, is given to each box whatever it asks.
    explicit tcAnswering(int nAnswer = -1) : m_bWasNoUser(tPromptNoUserInteraction())
    {
        tPromptSetNoUserInteraction(false);
        // The answerer holds a pointer to this object, so an instance must stay where it was
        // built. There is one global answerer, so two instances must not overlap: the end of the
        // inner one would leave the outer one recording nothing.
        tPromptSetAnswerer([this, nAnswer](const std::wstring& sText, const std::wstring& sTitle, long, int nDefault) {
            m_aTexts.push_back(sTitle + L": " + sText);
            return nAnswer < 0 ? nDefault : nAnswer;
        });
    }
    ~tcAnswering()
    {
        // Removed before m_aTexts is destroyed, because the lambda writes into that vector.
        tPromptSetAnswerer(nullptr);
        tPromptSetNoUserInteraction(m_bWasNoUser);
    }
    // Finds a part of the text in title and message alike, as both are stored joined as "title:
    // text".
    bool Saw(const std::wstring& sPart) const
    {
        for (const std::wstring& s : m_aTexts)
            if (s.find(sPart) != std::wstring::npos)
                return true;
        return false;
    }
    std::vector<std::wstring> m_aTexts;

private:
    bool m_bWasNoUser;
};

// Puts back the value it found rather than a fixed one, so these guards may be nested.
struct tcNoUser
{
    tcNoUser() : m_bWas(tPromptNoUserInteraction()) { tPromptSetNoUserInteraction(true); }
    ~tcNoUser() { tPromptSetNoUserInteraction(m_bWas); }
    bool m_bWas;
};

// Records the log-on of every connection and refuses the ones asked for.
class tcRecordingSource : public tcODBC
{
public:
    // Each attempt is noted before it is judged, so refused connections appear in the lists too.
    // Attempts count from 1: with m_aRefused = {3} the first two calls reach the real
    // OpenConnection and the third returns null with an error text.
    std::unique_ptr<tcDbConnection> OpenConnection(const tsDbConnectInfo& info, std::wstring* pError) override
    {
        m_aUsers.push_back(info.sUser);
        m_aPasswordGiven.push_back(!info.sPassword.empty());
        const int n = static_cast<int>(m_aUsers.size());
        if (std::find(m_aRefused.begin(), m_aRefused.end(), n) != m_aRefused.end())
        {
            if (pError)
                *pError = L"refused by the test";
            return nullptr;
        }
        return tcODBC::OpenConnection(info, pError);
    }
    std::vector<std::wstring> m_aUsers;
    // Runs parallel to m_aUsers. It keeps just the fact that a password came along, not its text.
    std::vector<bool> m_aPasswordGiven;
    std::vector<int> m_aRefused;
};

// Reads through the fixture's connection, not the one under test. The result is -1 when the query
// fails or finds no row, so a missing user cannot pass for one who is logged out (0).
int tLoggedInFlag(tcDbDocumentFixture& fx, int nUser)
{
    tcDbConnection* p = fx.Db();
    int32_t n = -1;
    if (p->ExecSql(L"SELECT loggedin FROM " + fx.Prefix() + L"users WHERE user_id = " + std::to_wstring(nUser)) &&
        p->GetNext())
        p->GetDataInt(1, n);
    // Ends the transaction of the read in the failing case as well, so the fixture's connection
    // does not stay inside it while the source goes on working.
    p->CommitTrans();
    return n;
}

// A missing settings file, a missing entry and an empty entry give the same empty string; tests
// that must tell them apart ask HasEntry instead.
wxString tConfigValue(const tcODBC& s, const wchar_t* sKey)
{
    return g_pConfig ? g_pConfig->Read(s.LogonConfigPath() + L"/" + sKey, wxString()) : wxString();
}

}

TEST(DbLogon, HandedInCredentialsLogOnLoadTheUsersAndMarkTheUserLoggedIn)
{
    QTEST_FIXTURE(fx);
    ASSERT_TRUE(fx.AddSkeleton());
    // The privilege text lists what is revoked, and the "x" in it is no number. The last two
    // arguments are the logged-in mark (0) and the deleted mark (1).
    ASSERT_TRUE(fx.AddUser(7, L"cid", L"100,x,302", 0, 1));
    // Declared before the source and so destroyed after it: the source keeps a pointer to the
    // document, and its destructor still looks up the logged-on user there.
    tcTestDocument d;
    tcODBC s;
    s.SetDoc(&d.doc);
    s.m_nNumThreads = 0;
    s.SetAuthCredentials(L"ann", DbFixturePassword());
    tcNoUser noUser;
    ASSERT_EQ(s.OpenDatasource(fx.SourceText().c_str()), 1);
    EXPECT_EQ(s.m_nLoadStep, 0);
    tcUserManager* pUsers = d.doc.GetUserManager();
    EXPECT_TRUE(pUsers->IsEnabled());
    EXPECT_FALSE(pUsers->m_bAllowWithoutLogon);
    // The skeleton brings two users, ann with ID 1 and bob with ID 2, and cid is the third. The
    // next free ID follows the highest one, 7 + 1 = 8, not the number of users.
    ASSERT_EQ(pUsers->m_aUsers.size(), 3u);
    EXPECT_EQ(pUsers->m_nNextUserID, 8u);
    ASSERT_TRUE(pUsers->GetLoggedOnUser());
    EXPECT_EQ(pUsers->GetLoggedOnUser()->m_sName, L"ann");
    tcUser* pCid = pUsers->FindUserByID(7);
    ASSERT_TRUE(pCid);
    // From "100,x,302" the numbers 100 and 302 are taken away and the "x" between them is skipped
    // without stopping the parse. 101 is not in the list, so it stays granted.
    EXPECT_FALSE(pCid->HasPrivilege(100));
    EXPECT_FALSE(pCid->HasPrivilege(302));
    EXPECT_TRUE(pCid->HasPrivilege(101));
    EXPECT_TRUE(pCid->m_bDeleted);
    EXPECT_FALSE(pUsers->FindUserByID(2)->HasPrivilege(100));
    EXPECT_EQ(tLoggedInFlag(fx, 1), 1);
    EXPECT_EQ(tConfigValue(s, L"Username"), L"") << "a handed-in log-on is not remembered";
}

TEST(DbLogon, WithoutAUserToAskAFailedLogOnRefusesQuietly)
{
    QTEST_FIXTURE(fx);
    ASSERT_TRUE(fx.AddSkeleton());
    // The first round hands in no credentials at all, the second hands in wrong ones. Both must
    // end the same way.
    for (const wchar_t* sPassword : {L"", L"wrong"})
    {
        tcTestDocument d;
        tcODBC s;
        s.SetDoc(&d.doc);
        s.m_nNumThreads = 0;
        if (*sPassword)
            s.SetAuthCredentials(L"ann", sPassword);
        tcNoUser noUser;
        // 0 stands for a refused log-on. The empty error list checked next is what makes the
        // refusal quiet.
        EXPECT_EQ(s.OpenDatasource(fx.SourceText().c_str()), 0);
        EXPECT_TRUE(s.GetLoadErrors().empty());
        EXPECT_EQ(tLoggedInFlag(fx, 1), 0);
        for (wxWindow* p : wxTopLevelWindows)
            EXPECT_FALSE(dynamic_cast<CDlgLogon*>(p)) << "no dialog without user interaction";
    }
}

// A stress run logs on with its configuration's user and password, whatever
// was handed in, and never writes the password to the log.
TEST(DbLogon, AStressRunLogsOnAsItsConfigurationSays)
{
    QTEST_FIXTURE(fx);
    ASSERT_TRUE(fx.AddSkeleton());
    tInstallStressTestSystem();
    // The SQL log of stress runs goes into the working folder: the test's own.
    const wxString sOldFolder = wxGetCwd();
    ASSERT_TRUE(wxSetWorkingDirectory(wxString::FromUTF8(qtest::MakeTempDir("logon-stress"))));
    // The second row shows that the configured name is matched without regard to case: "BOB" logs
    // on the user stored as "bob". The third has a known user with a wrong password and must be
    // refused.
    const struct
    {
        const wchar_t* sUser;
        const wchar_t* sPassword;
        int nResult;
    } aCases[] = {{L"bob", DbFixturePassword(), 1}, {L"BOB", DbFixturePassword(), 1}, {L"bob", L"n0t-the-pw", 0}};
    for (const auto& c : aCases)
    {
        tStressTestApplyConfigLine(std::wstring(L"user = ") + c.sUser);
        tStressTestApplyConfigLine(std::wstring(L"password=") + c.sPassword);
        // A global flag, raised just for the open and lowered before the checks, so a failing
        // check cannot leave it set for the next test.
        g_bStressTestsRunning = true;
        tcTestDocument d;
        tcODBC s;
        s.SetDoc(&d.doc);
        s.m_nNumThreads = 0;
        // Valid credentials of another user, handed in on purpose: if they were used, ann would be
        // logged on and the check for bob below would fail.
        s.SetAuthCredentials(L"ann", DbFixturePassword());
        tcNoUser noUser;
        // A start value that no case expects, so a call that never ran would show up as a failure.
        int nResult = -2;
        const std::string sLog = tCaptureStdout([&] { nResult = s.OpenDatasource(fx.SourceText().c_str()); });
        g_bStressTestsRunning = false;
        EXPECT_EQ(nResult, c.nResult) << Narrow(c.sUser);
        tcUser* pUser = d.doc.GetUserManager()->GetLoggedOnUser();
        EXPECT_EQ(pUser ? pUser->m_sName : std::wstring(), c.nResult == 1 ? L"bob" : L"");
        // The log carries the name as configured, "BOB" in the second round, while the logged-on
        // user checked above carries the stored spelling.
        EXPECT_NE(sLog.find("Logging in as MONKEY: [" + Narrow(c.sUser) + "]"), std::string::npos) << sLog;
        EXPECT_EQ(sLog.find(Narrow(c.sPassword)), std::string::npos) << "the password stays out of the log";
        s.DetachDoc();
    }
    // The monkey's name and password, the hooks and the working folder belong to the whole
    // process, so they are put back for the tests that follow.
    g_sMonkeyUsername = L"Admin";
    g_sMonkeyPassword.clear();
    tServiceHooks().StressTests = tsStressTestHooks();
    wxSetWorkingDirectory(sOldFolder);
}

TEST(DbLogon, AnOldPCDATADatabaseOpensOnlyForAConsentingAdministrator)
{
    // Bob is refused although the prepared answer is OK, so consent alone is not enough. Ann is
    // asked, and her answer alone decides between 0 and 1.
    struct
    {
        const wchar_t* sUser;
        int nAnswer;
        int nResult;
        const wchar_t* sSeen;
    } aCases[] = {{L"bob", wxOK, 0, L"must be updated by an administrator"},
                  {L"ann", wxCANCEL, 0, L"Select 'cancel'"},
                  {L"ann", wxOK, 1, L"Select 'cancel'"}};
    for (const auto& c : aCases)
    {
        // A new database with schema 2.0 in each round, so what a consenting administrator set off
        // in one case cannot reach another.
        QTEST_FIXTURE(fx, 2.0f);
        ASSERT_TRUE(fx.AddSkeleton());
        tcTestDocument d;
        tcODBC s;
        s.SetDoc(&d.doc);
        s.m_nNumThreads = 0;
        s.SetAuthCredentials(c.sUser, DbFixturePassword());
        tcAnswering answers(c.nAnswer);
        EXPECT_EQ(s.OpenDatasource(fx.SourceText().c_str()), c.nResult) << Narrow(c.sUser);
        EXPECT_TRUE(answers.Saw(c.sSeen)) << Narrow(c.sUser);
        // The success case reads ann's row, user 1, and expects 1; the refused cases read row 2
        // and expect 0.
        EXPECT_EQ(tLoggedInFlag(fx, c.nResult ? 1 : 2), c.nResult) << Narrow(c.sUser);
    }
}

TEST(DbLogon, AUserStillFlaggedLoggedInIsWarnedAndGetsIn)
{
    QTEST_FIXTURE(fx);
    // Built step by step instead of with AddSkeleton, which already adds ann as user 1 without the
    // logged-in mark this test needs.
    ASSERT_TRUE(fx.AddSkeletonSchema() && fx.AddSortMethod(0, L"S") && fx.AddInfoRow(0));
    ASSERT_TRUE(fx.AddUser(1, L"ann", L"", 1));
    tcTestDocument d;
    tcODBC s;
    s.SetDoc(&d.doc);
    s.m_nNumThreads = 0;
    s.SetAuthCredentials(L"ann", DbFixturePassword());
    // Boxes get their default answer here, so the test also shows that the default lets the user
    // in.
    tcAnswering answers;
    EXPECT_EQ(s.OpenDatasource(fx.SourceText().c_str()), 1);
    EXPECT_TRUE(answers.Saw(L"There is already a user with this name logged into the database"));
}

TEST(DbLogon, ARememberedLogOnWithoutPasswordIsNotUsedAndARefusedWorkerIsLeftOut)
{
    QTEST_FIXTURE(fx);
    tcRecordingSource s;
    // Connect is called directly, without OpenDatasource to split the data source text, so name
    // and prefix are set by hand. LogonConfigPath needs them as well, to find the remembered
    // log-on.
    s.m_sDataSourceName = fx.Info().sConnectionString;
    s.m_sTablePrefix = fx.Prefix();
    if (!g_pConfig)
        tCreateSettingsFile(MakeTempDir("conf") + "/wqTerm.conf");
    g_pConfig->Write(s.LogonConfigPath() + L"/ODBCUsername", L"quarn");
    // The memory backend keeps the test away from the real credential store of the machine.
    tCredentialStoreUse(teCredentialBackend::CREDENTIALS_MEMORY);
    tCredentialStoreRemove(s.LogonConfigPath(), L"ODBCPassword");
    s.m_nNumThreads = 3;
    // Attempt 1 is the main connection and attempts 2 to 4 are the workers, so the second worker
    // is the one refused. Connect still succeeds.
    s.m_aRefused = {3};
    ASSERT_TRUE(s.Connect(true));
    // On the embedded file a last one for the GUI thread's idle work.
    const size_t nBeat = s.m_pDb && s.m_pDb->GetDbmsName().find(L"SQLite") != std::wstring::npos ? 1 : 0;
    ASSERT_EQ(s.m_aUsers.size(), 4u + nBeat) << "the main connection and three attempts";
    EXPECT_EQ(s.m_aUsers[0], L"") << "a name without a password is not used";
    EXPECT_FALSE(s.m_aPasswordGiven[0]);
    // Three asked for and one refused leaves two; the list has no gap for the missing one.
    EXPECT_EQ(s.m_apWorkerDb.size(), 2u);
    // With both halves remembered, both are given.
    tcRecordingSource t;
    // The same name and prefix as the first source lead to the same settings path, which is how
    // the user name written above is found again.
    t.m_sDataSourceName = s.m_sDataSourceName;
    t.m_sTablePrefix = s.m_sTablePrefix;
    t.m_nNumThreads = 0;
    // Stored only now, after the first source has connected, so that one saw just the name and
    // this one sees both halves.
    tCredentialStoreSet(t.LogonConfigPath(), L"ODBCPassword", L"pw");
    ASSERT_TRUE(t.Connect(true));
    EXPECT_EQ(t.m_aUsers[0], L"quarn");
    EXPECT_TRUE(t.m_aPasswordGiven[0]);
    tCredentialStoreRemove(t.LogonConfigPath(), L"ODBCPassword");
    g_pConfig->DeleteEntry(s.LogonConfigPath() + L"/ODBCUsername");
}

TEST(DbLogon, AnOldEncipheredPasswordMovesToTheStoreOnlyWithAConfiguredKey)
{
    QTEST_FIXTURE(fx);
    if (!g_pConfig)
        tCreateSettingsFile(MakeTempDir("conf") + "/wqTerm.conf");
    tCredentialStoreUse(teCredentialBackend::CREDENTIALS_MEMORY);
    const std::wstring sKey = L"00112233445566778899AABBCCDDEEFF";
    ASSERT_TRUE(tSetTextEncryptionKey(sKey));
    unsigned aKey[4];
    // The key has to be set before its words can be fetched. They encipher a value in the old
    // form, which the loop then plants in the settings file.
    ASSERT_TRUE(tGetTextEncryptionKeyWords(aKey));
    const std::wstring sOld = tEncryptStringW(L"old-pw", aKey, 32);
    for (bool bKey : {false, true})
    {
        tcRecordingSource s;
        s.m_sDataSourceName = fx.Info().sConnectionString;
        s.m_sTablePrefix = fx.Prefix();
        s.m_nNumThreads = 0;
        const std::wstring sPath = s.LogonConfigPath();
        g_pConfig->Write(sPath + L"/ODBCUsername", L"quarn");
        g_pConfig->Write(sPath + L"/ODBCPassword", wxString(sOld));
        // The store starts empty in each round, so a password found there after Connect can only
        // have come from the settings file.
        tCredentialStoreRemove(sPath, L"ODBCPassword");
        // Chosen before Connect, because the old value is read and moved during that call.
        tSetTextEncryptionKey(bKey ? sKey : L"");
        ASSERT_TRUE(s.Connect(true));
        std::wstring sStored;
        EXPECT_EQ(tCredentialStoreGet(sPath, L"ODBCPassword", sStored), bKey);
        if (bKey)
        {
            EXPECT_EQ(sStored, L"old-pw");
            EXPECT_FALSE(g_pConfig->HasEntry(sPath + L"/ODBCPassword")) << "the old value leaves the file";
            EXPECT_TRUE(s.m_aPasswordGiven[0]);
        }
        else
        {
            EXPECT_TRUE(g_pConfig->HasEntry(sPath + L"/ODBCPassword")) << "kept for a run with the key";
            EXPECT_FALSE(s.m_aPasswordGiven[0]);
        }
        tCredentialStoreRemove(sPath, L"ODBCPassword");
        g_pConfig->DeleteEntry(sPath + L"/ODBCPassword");
        g_pConfig->DeleteEntry(sPath + L"/ODBCUsername");
    }
    tSetTextEncryptionKey(L"");
}

TEST(DbLogon, ARefusedHandedInLogOnFallsBackToTheRealDialogPrefilled)
{
    if (!HaveGui())
        GTEST_SKIP() << "needs a display";
    LoadEnglishCatalogueOnce();
    QTEST_FIXTURE(fx);
    ASSERT_TRUE(fx.AddSkeleton());
    // The remembered name goes into the settings file.
    if (!g_pConfig)
        tCreateSettingsFile(MakeTempDir("conf") + "/wqTerm.conf");
    tcTestDocument d;
    tcODBC s;
    s.SetDoc(&d.doc);
    s.m_nNumThreads = 0;
    s.SetAuthCredentials(L"ann", L"wrong-pw");
    tcAnswering answers;
    // First OK with a wrong password: the dialog comes again; then the right
    // one.
    int nShown = 0;
    // The timer's handler writes to these by reference, so they are declared before the timer and
    // outlive it.
    wxString sPrefilled, sCaption;
    wxTimer timer;
    // OpenDatasource does not return while the modal dialog is open, so the dialog has to be
    // operated from inside its own event loop, which still delivers timer events. The modal test
    // skips a dialog that is closing but still listed.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* p : wxTopLevelWindows)
            if (auto* pDlg = dynamic_cast<CDlgLogon*>(p); pDlg && pDlg->IsShown() && pDlg->IsModal())
            {
                ++nShown;
                if (nShown == 1)
                {
                    sPrefilled = pDlg->m_pUserName->GetValue();
                    sCaption = pDlg->GetTitle();
                    if (const char* sDir = getenv("QUARN_SCREENSHOT_DIR"))
                        SaveScreenshot((std::string(sDir) + "/database-logon.png").c_str());
                }
                // ChangeValue sets the text without sending a text event.
                pDlg->m_pPassword->ChangeValue(nShown == 1 ? L"still-wrong" : DbFixturePassword());
                PressButton(pDlg, wxID_OK);
                return;
            }
    });
    // Start repeats by default. That is needed, as the dialog comes twice and each tick serves one
    // dialog at most.
    timer.Start(300);
    int nResult = -2;
    const std::string sOut = tCaptureStdout([&] { nResult = s.OpenDatasource(fx.SourceText().c_str()); });
    timer.Stop();
    EXPECT_EQ(nResult, 1);
    // Three log-ons are tried: the handed-in password fails without a dialog, the first dialog
    // sends a wrong one, the second the right one.
    EXPECT_EQ(nShown, 2);
    EXPECT_EQ(sPrefilled, L"ann") << "the handed-in name";
    EXPECT_EQ(sCaption, L"Log on to the document");
    // A name that got in through the dialog is remembered, unlike one that was handed in.
    EXPECT_EQ(tConfigValue(s, L"Username"), L"ann");
    EXPECT_EQ(tLoggedInFlag(fx, 1), 1);
    for (const char* sSecret : {"wrong-pw", "still-wrong", "secret"})
        EXPECT_EQ(sOut.find(sSecret), std::string::npos) << "no password in the log: " << sSecret;
    // Guards the checks above, which an empty capture would pass as well.
    EXPECT_NE(sOut.find("GetUserNameAndPassword"), std::string::npos) << "the log was captured";
}

TEST(DbLogon, OnMariaDBEveryConnectionReadsCommittedRows)
{
    tcNoUser noUser;
    tcDbDocumentFixture fx;
    std::string sWhy;
    if (!fx.Create(BACKEND_MARIADB, 3.1f, &sWhy))
        GTEST_SKIP() << "MariaDB: " << sWhy;
    ASSERT_TRUE(fx.AddSkeleton());
    tcTestDocument d;
    tcODBC s;
    s.SetDoc(&d.doc);
    s.m_nNumThreads = 2;
    s.SetAuthCredentials(L"ann", DbFixturePassword());
    ASSERT_EQ(s.OpenDatasource(fx.SourceText().c_str()), 1);
    ASSERT_EQ(s.m_apWorkerDb.size(), 2u);
    // A copy of the pointers, so the main connection can be added without touching the source's
    // own list. The source still owns them all.
    std::vector<tcDbConnection*> a = s.m_apWorkerDb;
    a.push_back(s.m_pDb);
    for (tcDbConnection* p : a)
    {
        std::wstring sLevel;
        // InnoDB's usual default is REPEATABLE-READ, so the expected level shows that it was set
        // on the two workers as well as on the main connection.
        ASSERT_TRUE(p->ExecSql(L"SELECT @@session.tx_isolation"));
        ASSERT_TRUE(p->GetNext());
        ASSERT_TRUE(p->GetDataText(1, sLevel));
        p->CommitTrans();
        EXPECT_EQ(sLevel, L"READ-COMMITTED");
    }
}

TEST(DbLogon, ARefusedDatabaseLogOnAsksOnceAndRemembersWhatWorked)
{
    if (!HaveGui())
        GTEST_SKIP() << "needs a display";
    LoadEnglishCatalogueOnce();
    tcDbDocumentFixture fx;
    std::string sWhy;
    {
        // Limited to this block: creating the fixture must not open a dialog, but the rest of the
        // test depends on one being shown.
        tcNoUser noUser;
        if (!fx.Create(BACKEND_POSTGRESQL, 3.1f, &sWhy))
            GTEST_SKIP() << "PostgreSQL: " << sWhy;
    }
    tcODBC s;
    s.m_sDataSourceName = fx.Info().sConnectionString;
    s.m_sTablePrefix = fx.Prefix();
    s.m_nNumThreads = 0;
    // Nothing remembered: the driver's own default log-on is refused.
    const std::wstring sPath = s.LogonConfigPath();
    g_pConfig->DeleteEntry(sPath + L"/ODBCUsername");
    tCredentialStoreRemove(sPath, L"ODBCPassword");
    // The first name is accepted and the second refused. The order works because the first round
    // deletes what it remembered, so the second has to ask again.
    for (const wchar_t* sName : {L"quarn", L"nobody-here"})
    {
        tcAnswering answers;
        int nShown = 0;
        wxString sCaption;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* p : wxTopLevelWindows)
                if (auto* pDlg = dynamic_cast<CDlgLogon*>(p); pDlg && pDlg->IsShown() && pDlg->IsModal())
                {
                    ++nShown;
                    sCaption = pDlg->GetTitle();
                    pDlg->m_pUserName->ChangeValue(sName);
                    pDlg->m_pPassword->ChangeValue(L"quarn-test");
                    PressButton(pDlg, wxID_OK);
                    return;
                }
        });
        timer.Start(300);
        bool bConnected = false;
        // Connect(false) may ask the user; the tests that must not see a dialog call
        // Connect(true).
        const std::string sOut = tCaptureStdout([&] { bConnected = s.Connect(false); });
        timer.Stop();
        EXPECT_EQ(nShown, 1) << "asked once";
        EXPECT_EQ(sCaption, L"Log on to the database");
        EXPECT_EQ(sOut.find("quarn-test"), std::string::npos) << "no password in the log";
        std::wstring sStored;
        if (std::wstring(sName) == L"quarn")
        {
            EXPECT_TRUE(bConnected);
            EXPECT_EQ(tConfigValue(s, L"ODBCUsername"), L"quarn");
            EXPECT_TRUE(tCredentialStoreGet(sPath, L"ODBCPassword", sStored));
            EXPECT_EQ(sStored, L"quarn-test");
            EXPECT_FALSE(g_pConfig->HasEntry(sPath + L"/ODBCPassword")) << "never in the settings file";
            // The next connect uses what was remembered, without asking.
            s.ODBC_Destroy();
            // The source can be connected again after ODBC_Destroy, which this check and the
            // second round both rely on.
            EXPECT_TRUE(s.Connect(true));
            s.ODBC_Destroy();
            g_pConfig->DeleteEntry(sPath + L"/ODBCUsername");
            tCredentialStoreRemove(sPath, L"ODBCPassword");
        }
        else
        {
            EXPECT_FALSE(bConnected);
            EXPECT_TRUE(answers.Saw(L"Error: Could not access the DSN, or incorrect Username or Password"));
            // A refused log-on must leave neither half behind, or the next connect would start
            // with it.
            EXPECT_EQ(tConfigValue(s, L"ODBCUsername"), L"");
            EXPECT_FALSE(tCredentialStoreGet(sPath, L"ODBCPassword", sStored));
        }
    }
}
