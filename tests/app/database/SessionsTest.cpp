// Sessions of a database document: a holder whose program went silent
// loses its check-out to a user who takes it over, finds the loss when it
// is heard from again, and a session that ended abnormally is reported at
// its user's next start; the log-on flag follows the user's sessions.
#include "database/vkODBC.h"
#include "database/vkODBCIDAssigner.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "io/vkCheckout.h"
#include "io/vkIORegistry.h"
#include "library/vkLibInit.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"
#include "services/vkRecoveryFiles.h"
#include "settings/vkConfig.h"
#include "shell/vkRegistrations.h"

#include "vkFileLocker.h"
#include "../../support/vkFileSizeLimit.h"
#include "vkTwoInstances.h"
#include "../../support/vkLogCapture.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/progdlg.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qtest;
using qpoll::tcClockedODBC;
using qpoll::tcPollPromptRecorder;
using qpoll::tsTwoInstances;

namespace
{
class SessionServers : public ::testing::TestWithParam<teBackend>
{
};

std::string tBackendLabel(const ::testing::TestParamInfo<teBackend>& i) { return BackendName(i.param); }

// A process number that no process of this machine has any more.
int tDeadPid()
{
    const pid_t n = fork();
    if (n == 0)
        _exit(0);
    int nStatus = 0;
    waitpid(n, &nStatus, 0);
    return static_cast<int>(n);
}

// A program of this machine killed a moment ago whose parent has not reaped
// it yet: a zombie until the object goes.
class tcZombie
{
public:
    tcZombie()
    {
        m_nPid = fork();
        if (m_nPid == 0)
            for (;;)
                pause();
        if (m_nPid < 0)
            return;
        kill(m_nPid, SIGKILL);
        for (int i = 0; i < 500 && State() != 'Z'; ++i)
            usleep(10000);
    }
    ~tcZombie()
    {
        int nStatus = 0;
        if (m_nPid > 0)
            waitpid(m_nPid, &nStatus, 0);
    }
    int Pid() const { return static_cast<int>(m_nPid); }
    char State() const
    {
        std::ifstream in("/proc/" + std::to_string(m_nPid) + "/stat");
        std::string s;
        std::getline(in, s);
        const size_t n = s.rfind(')');
        return n != std::string::npos && n + 2 < s.size() ? s[n + 2] : '?';
    }

private:
    pid_t m_nPid = -1;
};

// The IO type the controller asks about, with its multi-user flag.
struct tsOdbcType
{
    tsOdbcType()
    {
        pOld = g_pIORegistry;
        if (!g_pIORegistry)
            g_pIORegistry = &registry;
        if (!g_pIORegistry->GetIOTypeFromTag(L"odbc", type))
            tRegisterIOTypes();
        g_pIORegistry->GetIOTypeFromTag(L"odbc", type);
    }
    ~tsOdbcType() { g_pIORegistry = pOld; }
    tcIORegistry registry;
    tcIORegistry* pOld;
    _tGUID type;
};

int tLoggedIn(tsTwoInstances& t, const wchar_t* sUser)
{
    t.Quiet();
    int n = -1;
    if (t.b.m_pDb->ExecSql(L"SELECT loggedin FROM " + t.sPrefix + L"users WHERE name = ?", {tsDbValue(sUser).m}) &&
        t.b.m_pDb->GetNext())
    {
        int32_t v = 0;
        if (t.b.m_pDb->GetDataInt(1, v))
            n = v;
    }
    t.b.m_pDb->CommitTrans();
    return n;
}

int tSessionState(tsTwoInstances& t, int nSession)
{
    t.Quiet();
    int n = -1;
    if (t.b.m_pDb->ExecSql(L"SELECT state FROM " + t.sPrefix + L"sessions WHERE session_id = ?",
                           {tsDbValue(nSession).m}) &&
        t.b.m_pDb->GetNext())
    {
        int32_t v = 0;
        if (t.b.m_pDb->GetDataInt(1, v))
            n = v;
    }
    t.b.m_pDb->CommitTrans();
    return n;
}

// The two programs on a new database of the backend, without a user to
// answer their starts.
bool tMakeWithoutUser(tsTwoInstances& t, teBackend e, std::string* pWhy)
{
    tcNoUserInteraction noUser;
    return t.Make(e, pWhy);
}

// Another program of Ann's on t's database, its questions answered with
// nAnswer and recorded until it goes; going, it detaches its document.
struct tsAnnsProgram
{
    explicit tsAnnsProgram(int nAnswer) : prompts(nAnswer) {}
    ~tsAnnsProgram() { io.DetachDoc(); }
    // The start, and the end of the read it leaves open.
    bool Open(const tsTwoInstances& t, std::string* pWhy)
    {
        if (!qsave::OpenAll(io, doc.doc, t.sSource, L"ann", DbFixturePassword(), pWhy))
            return false;
        io.m_pDb->CommitTrans();
        return true;
    }
    // The last question that says sPart, or nothing.
    std::wstring Question(const std::wstring& sPart) const
    {
        std::wstring sText;
        for (const auto& s : prompts.aTexts)
            if (s.find(sPart) != std::wstring::npos)
                sText = s;
        return sText;
    }
    // Every question asked, for a failure's message.
    std::wstring Asked() const
    {
        std::wstring sAll;
        for (const auto& s : prompts.aTexts)
            sAll += s + L"\n---\n";
        return sAll;
    }
    tcTestDocument doc;
    tcClockedODBC io;
    tcPollPromptRecorder prompts;
};
}

// Ann holds the bank and has changed it; Bob is refused while Ann's program
// beats, is offered the take-over once it went silent (an old heartbeat, or
// a process of this machine that is gone), and gets the entry. Ann's next
// heartbeat finds the loss: her version goes to a recovery file, the entry
// shows the stored version again and her save leaves Bob's entry alone.
TEST_P(SessionServers, ASilentHoldersCheckOutIsTakenOverAndTheHolderFindsItLost)
{
    tsTwoInstances t;
    std::string sWhy;
    {
        tcNoUserInteraction noUser;
        if (GetParam() != BACKEND_SQLITE && !BackendConnectInfo(GetParam(), t.info, &sWhy))
            GTEST_SKIP() << BackendName(GetParam()) << " not available: " << sWhy;
        ASSERT_TRUE(t.Make(GetParam(), &sWhy)) << sWhy;
    }
    ASSERT_GT(t.a.m_nSessionID, 0);
    ASSERT_GT(t.b.m_nSessionID, 0);
    EXPECT_NE(t.a.m_nSessionID, t.b.m_nSessionID);
    tsOdbcType odbc;
    t.b.SetDatasourceType(odbc.type);
    // Every question looks again.
    t.b.m_nSilenceCacheMs = -1;
    tcEntry* pBankA = t.Find(t.docA.doc, L"bank");
    tcEntry* pBankB = t.Find(t.docB.doc, L"bank");
    ASSERT_TRUE(pBankA && pBankB);
    const unsigned nBank = pBankA->GetID();
    {
        tcNoUserInteraction noUser;
        tcCheckout sa;
        teChangedStatus ea = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(t.a.RequestCheckout(pBankA, sa, ea));
        t.Quiet();
    }
    pBankA->SetLemmaSign(L"bank of ann");
    pBankA->SetChanged(true, false);
    EXPECT_TRUE(t.a.SessionHeartbeat(true));
    t.Quiet();

    tcCheckoutControllerIO controller(&t.docB.doc, &t.b);
    {
        tcPollPromptRecorder prompts(wxYES);
        EXPECT_FALSE(controller.RequestModify(pBankB, false, nullptr, nullptr)) << "Ann's program beats";
        t.Quiet();
        ASSERT_EQ(prompts.aTexts.size(), 1u);
        EXPECT_EQ(prompts.aTexts[0], L"Sorry, that entry is checked out to another user. (ann)");
    }
    // Overdue but not yet silent: still refused, saying so and when the
    // check-out can be taken over; the direct request says the same.
    {
        ASSERT_TRUE(t.Sql(L"UPDATE $sessions SET heartbeat = ? WHERE session_id = ?",
                          {wxDateTime::Now() - wxTimeSpan::Seconds(100), t.a.m_nSessionID}));
        tcPollPromptRecorder prompts(wxYES);
        EXPECT_FALSE(controller.RequestModify(pBankB, false, nullptr, nullptr)) << "not silent yet";
        t.Quiet();
        ASSERT_EQ(prompts.aTexts.size(), 1u);
        const std::wstring sOverdue = L"Sorry, that entry is checked out to another user. (ann)\nann's program on "
                                      L"this machine (process " +
                                      std::to_wstring(getpid()) + L") has not been heard from for 1";
        EXPECT_EQ(prompts.aTexts[0].rfind(sOverdue, 0), 0u) << Narrow(prompts.aTexts[0]);
        EXPECT_NE(prompts.aTexts[0].find(L" s; unless it is heard from again, the check-out can be taken over in "),
                  std::wstring::npos)
            << Narrow(prompts.aTexts[0]);
        tcCheckout refused;
        teChangedStatus e = CHANGEDSTATUS_NONE;
        EXPECT_FALSE(t.b.RequestCheckout(pBankB, refused, e));
        t.Quiet();
        EXPECT_NE(refused.m_sWhy.find(L"has not been heard from for 1"), std::wstring::npos) << Narrow(refused.m_sWhy);
    }

    struct tsSilence
    {
        const char* sWhat;
        const wchar_t* sStatement;
        std::vector<tsDbValue> aValues;
        // How the take-over question names the holder's program.
        std::wstring sAsked;
    };
    const std::wstring sEnded = L"checked out to ann. ann's program on this machine (process ";
    const int nDeadPid = tDeadPid();
    const std::wstring sSilent = L"checked out to ann, whose program has not been heard from";
    const wxDateTime dtOld(1, wxDateTime::Jan, 2001, 10, 0, 0);
    tcZombie zombie;
    ASSERT_EQ(zombie.State(), 'Z');
    const std::vector<tsSilence> aSilences = {
        {"a process killed and not reaped yet", L"UPDATE $sessions SET pid = ? WHERE session_id = ?",
         {zombie.Pid(), t.a.m_nSessionID}, sEnded + std::to_wstring(zombie.Pid()) + L") has ended"},
        {"an old heartbeat", L"UPDATE $sessions SET heartbeat = ? WHERE session_id = ?",
         {dtOld, t.a.m_nSessionID}, sSilent},
        {"a process that is gone", L"UPDATE $sessions SET pid = ? WHERE session_id = ?",
         {nDeadPid, t.a.m_nSessionID}, sEnded + std::to_wstring(nDeadPid) + L") has ended"},
    };
    for (const tsSilence& c : aSilences)
    {
        SCOPED_TRACE(c.sWhat);
        // Ann's program beats again, then goes silent in this way.
        ASSERT_TRUE(t.Sql(L"UPDATE $sessions SET heartbeat = ?, pid = ? WHERE session_id = ?",
                          {wxDateTime::Now(), static_cast<int>(getpid()), t.a.m_nSessionID}));
        ASSERT_TRUE(t.a.SessionHeartbeat(true));
        t.Quiet();
        ASSERT_TRUE(t.Sql(c.sStatement, c.aValues));
        tcCheckout sb;
        t.b.GetCheckoutStatus(pBankB, sb, false);
        t.Quiet();
        EXPECT_EQ(sb.m_nStatus, CHECKOUT_CHECKEDOUT);
        EXPECT_TRUE(sb.m_bHolderSilent);
        EXPECT_EQ(sb.m_nUserID, t.docA.doc.GetCurrentUser()->m_nID);
        // A silent status question (no user to ask) does not look.
        tcCheckout sq;
        t.b.GetCheckoutStatus(pBankB, sq, true);
        t.Quiet();
        EXPECT_FALSE(sq.m_bHolderSilent);
        // Bob says no: nothing changes.
        {
            tcPollPromptRecorder prompts(wxNO);
            EXPECT_FALSE(controller.RequestModify(pBankB, false, nullptr, nullptr));
            t.Quiet();
            ASSERT_EQ(prompts.aTexts.size(), 1u);
            EXPECT_NE(prompts.aTexts[0].find(c.sAsked), std::wstring::npos) << Narrow(prompts.aTexts[0]);
            EXPECT_EQ(t.Checkouts()[static_cast<int>(nBank)], static_cast<int>(t.docA.doc.GetCurrentUser()->m_nID));
        }
    }
    {
        tcPollPromptRecorder prompts(wxYES);
        // The entry comes from the database first, so this edit is refused;
        // the next one goes ahead.
        controller.RequestModify(pBankB, false, nullptr, nullptr);
        t.Quiet();
        EXPECT_TRUE(controller.RequestModify(pBankB, false, nullptr, nullptr));
        t.Quiet();
    }
    EXPECT_EQ(t.Checkouts(), (std::map<int, int>{{static_cast<int>(nBank),
                                                   static_cast<int>(t.docB.doc.GetCurrentUser()->m_nID)}}));
    EXPECT_EQ(t.b.GetNumCheckouts(), 1);

    // Ann is heard from again.
    std::string sHome = MakeTempDir("sessions-lost");
    tcEnvGuard data("XDG_DATA_HOME", sHome.c_str());
    const std::string sHeard = tCaptureLog([&] {
        tcNoUserInteraction noUser;
        EXPECT_TRUE(t.a.SessionHeartbeat(true));
        t.Quiet();
    });
    // She is told who has the entry now.
    EXPECT_NE(sHeard.find("[bank of ann] was taken over by " + Narrow(t.docB.doc.GetCurrentUser()->m_sName) +
                          " while this program"),
              std::string::npos)
        << sHeard;
    EXPECT_EQ(t.a.m_aLostCheckouts, std::vector<unsigned>{nBank});
    EXPECT_EQ(t.a.GetNumCheckouts(), 0);
    EXPECT_FALSE(pBankA->HasChanged());
    wxArrayString aFiles;
    wxDir::GetAllFiles(wxString::FromUTF8(sHome), &aFiles, L"entry_*.xml");
    ASSERT_EQ(aFiles.size(), 1u);
    EXPECT_NE(ReadFile(aFiles[0].ToStdString()).find("bank of ann"), std::string::npos) << "Ann's version is kept";
    EXPECT_EQ(std::wstring(pBankA->GetLemmaSign()), L"bank") << "the entry shows what is stored";
    // Ann's save writes nothing over Bob's entry; the first says that her
    // change was not stored, the next has nothing to say.
    std::vector<tcEntry*> aChanged;
    {
        tcNoUserInteraction noUser;
        EXPECT_EQ(t.a.Save(aChanged), -1);
        t.Quiet();
        t.a.ClearSaveErrors();
        EXPECT_EQ(t.a.Save(aChanged), 0);
        t.Quiet();
    }
    EXPECT_EQ(t.Checkouts().size(), 1u);
    t.Quiet();
    ASSERT_TRUE(t.b.m_pDb->ExecSql(L"SELECT name FROM " + t.sPrefix + L"entries WHERE node_id = ?",
                                   {tsDbValue(static_cast<int>(nBank)).m}));
    ASSERT_TRUE(t.b.m_pDb->GetNext());
    std::wstring sName;
    t.b.m_pDb->GetDataText(1, sName);
    t.b.m_pDb->CommitTrans();
    EXPECT_EQ(sName, L"bank");
}

// A disk too full for the sessions table: the program that opens the
// document says once that its session is not recorded, what that costs and
// the database's reason, not only in its log.
TEST(Sessions, ASessionsTableTheDiskCannotHoldIsSaidWithItsReason)
{
    tsTwoInstances t;
    std::string sWhy;
    ASSERT_TRUE(tMakeWithoutUser(t, BACKEND_SQLITE, &sWhy)) << sWhy;
    t.Quiet();
    if (access("/usr/bin/sqlite3", X_OK) != 0)
        GTEST_SKIP() << "the sqlite3 shell is not installed; scripts/setup installs it";
    ASSERT_TRUE(t.Sql(L"DROP TABLE $sessions", {}));
    t.Quiet();
    const std::string sFile = wxString(t.a.SQLiteFilePath()).utf8_string();
    // Its pages leave the file.
    std::string sVacuum;
    ASSERT_EQ(RunProgram({"/usr/bin/sqlite3", sFile, "VACUUM;"}, std::string(), &sVacuum), 0) << sVacuum;
    struct stat st;
    ASSERT_EQ(stat(sFile.c_str(), &st), 0);
    tcNoUserInteraction noUser;
    tcTestDocument docC;
    tcODBC c;
    std::string sOut;
    {
        // No page more for the file: a new table cannot be made in it.
        tcFileSizeLimit full(static_cast<rlim_t>(st.st_size));
        sOut = tCaptureLog([&] { qsave::OpenAll(c, docC.doc, t.sSource, L"ann", DbFixturePassword(), &sWhy); });
    }
    std::vector<std::string> aSaid;
    for (const std::string& s : tVisibleWarnings(sOut))
        if (s.find("this program's session") != std::string::npos)
            aSaid.push_back(s);
    ASSERT_EQ(aSaid.size(), 1u) << sOut.substr(0, 6000);
    EXPECT_NE(aSaid[0].find("Check-outs of a program that ends abnormally cannot be found"), std::string::npos)
        << aSaid[0];
    // The reason is the making of the table, not what a later read of the
    // table that is not there reports.
    EXPECT_EQ(aSaid[0].find("no such table"), std::string::npos) << aSaid[0];
    EXPECT_TRUE(aSaid[0].find("disk is full") != std::string::npos ||
                aSaid[0].find("the disk may be full") != std::string::npos)
        << aSaid[0];
    if (c.m_pDb)
        c.m_pDb->CommitTrans();
    c.DetachDoc();
}

// A check-out taken over from a program that ended normally, or that a
// later start found dead, is logged with what the sessions table knows of
// it: how it ended and when it was last heard from.
TEST(Sessions, ATakeOverIsLoggedWithHowAndWhenTheHoldersSessionEnded)
{
    tsTwoInstances t;
    std::string sWhy;
    ASSERT_TRUE(tMakeWithoutUser(t, BACKEND_SQLITE, &sWhy)) << sWhy;
    tsOdbcType odbc;
    t.b.SetDatasourceType(odbc.type);
    t.b.m_nSilenceCacheMs = -1;
    const int nSession = t.a.m_nSessionID;
    ASSERT_GT(nSession, 0);
    for (const wchar_t* sName : {L"bank", L"apple"})
    {
        tcNoUserInteraction noUser;
        tcCheckout sa;
        teChangedStatus ea = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(t.a.RequestCheckout(t.Find(t.docA.doc, sName), sa, ea)) << Narrow(sName);
        t.Quiet();
    }
    // Ann's program ends normally, keeping its check-outs.
    t.a.EndSession();
    t.Quiet();
    const wxDateTime dtOld(1, wxDateTime::Jan, 2001, 10, 0, 0);
    struct tsCase
    {
        const wchar_t* sEntry;
        const char* sEnded;
        std::function<void()> fBefore;
    } aCases[] = {
        {L"bank", "ended normally at ", [] {}},
        {L"apple", "did not end normally and was last heard from at 2001-01-01 10:00:00",
         [&] {
             ASSERT_TRUE(
                 t.Sql(L"UPDATE $sessions SET state = 2, heartbeat = ? WHERE session_id = ?", {dtOld, nSession}));
         }},
    };
    tcCheckoutControllerIO controller(&t.docB.doc, &t.b);
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(Narrow(c.sEntry));
        c.fBefore();
        tcEntry* pEntry = t.Find(t.docB.doc, c.sEntry);
        ASSERT_TRUE(pEntry);
        const std::string sLog = tCaptureLog([&] {
            tcPollPromptRecorder prompts(wxYES);
            controller.RequestModify(pEntry, false, nullptr, nullptr);
            t.Quiet();
            controller.RequestModify(pEntry, false, nullptr, nullptr);
            t.Quiet();
        });
        EXPECT_EQ(t.Checkouts()[static_cast<int>(pEntry->GetID())],
                  static_cast<int>(t.docB.doc.GetCurrentUser()->m_nID));
        EXPECT_NE(sLog.find("whose session " + std::to_string(nSession) + " " + c.sEnded), std::string::npos)
            << sLog;
        EXPECT_EQ(sLog.find("an unknown time"), std::string::npos) << sLog;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SessionServers, ::testing::Values(BACKEND_SQLITE, BACKEND_POSTGRESQL),
                         tBackendLabel);

// Ann's first program dies holding two check-outs, one of them changed and
// kept by its heartbeat. Her next start is told so, with the headwords and
// the folder of the unsaved entry; given back, the rows go. While another
// of her programs runs, closing one leaves her logged on.
TEST(Sessions, AnAbnormalEndIsReportedAtTheNextStartAndTheLogOnFollowsTheSessions)
{
    std::string sHome = MakeTempDir("sessions-dead");
    tcEnvGuard data("XDG_DATA_HOME", sHome.c_str());
    tsTwoInstances t;
    std::string sWhy;
    ASSERT_TRUE(tMakeWithoutUser(t, BACKEND_SQLITE, &sWhy)) << sWhy;
    tcEntry* pBank = t.Find(t.docA.doc, L"bank");
    tcEntry* pApple = t.Find(t.docA.doc, L"apple");
    ASSERT_TRUE(pBank && pApple);
    {
        tcNoUserInteraction noUser;
        for (tcEntry* p : {pBank, pApple})
        {
            tcCheckout s;
            teChangedStatus e = CHANGEDSTATUS_NONE;
            ASSERT_TRUE(t.a.RequestCheckout(p, s, e));
            t.Quiet();
        }
        pBank->SetLemmaSign(L"bank unsaved");
        pBank->SetChanged(true, false);
        ASSERT_TRUE(t.a.SessionHeartbeat(true));
        t.Quiet();
    }
    const int nDead = t.a.m_nSessionID;
    ASSERT_TRUE(wxFileExists(t.a.SessionRecoveryFolder(nDead) + L"/entry_" + std::to_wstring(pBank->GetID()) + L".xml"));

    // A second program of Ann's, while the first still runs: nothing to
    // report, and closing it leaves her logged on.
    {
        tsAnnsProgram next(wxNO);
        ASSERT_TRUE(next.Open(t, &sWhy)) << sWhy;
        EXPECT_EQ(next.prompts.Count(L"did not end normally"), 0);
        EXPECT_EQ(next.prompts.Count(L"already a user with this name"), 0) << "a second program of a user is supported";
        EXPECT_GT(next.io.m_nSessionID, nDead);
    }
    EXPECT_EQ(tLoggedIn(t, L"ann"), 1) << "the first program still runs";
    EXPECT_EQ(tSessionState(t, nDead), 1);

    // The first dies.
    ASSERT_TRUE(t.Sql(L"UPDATE $sessions SET pid = ? WHERE session_id = ?", {tDeadPid(), nDead}));
    {
        tsAnnsProgram next(wxNO);
        ASSERT_TRUE(next.Open(t, &sWhy)) << sWhy;
        ASSERT_EQ(next.prompts.Count(L"did not end normally"), 1);
        EXPECT_EQ(next.prompts.Count(L"already a user with this name"), 0) << "the session's report says it";
        const std::wstring sText = next.Question(L"did not end normally");
        EXPECT_NE(sText.find(L"It held 2 entries checked out: \"apple\", \"bank\"."), std::wstring::npos)
            << Narrow(sText);
        EXPECT_NE(sText.find(L"Its unsaved changes to 1 entry were kept"), std::wstring::npos) << Narrow(sText);
        EXPECT_NE(sText.find(next.io.SessionRecoveryFolder(nDead)), std::wstring::npos) << Narrow(sText);
        EXPECT_NE(sText.find(L"Keep these entries checked out to you?"), std::wstring::npos);
        EXPECT_TRUE(t.Checkouts().empty()) << "given back";
        EXPECT_EQ(next.io.GetNumCheckouts(), 0);
        EXPECT_EQ(tSessionState(t, nDead), 2);
    }
    // Ann's dead program no longer counts: her last program closed.
    EXPECT_EQ(tLoggedIn(t, L"ann"), 0);
    EXPECT_EQ(tLoggedIn(t, L"bob"), 1);
}

namespace
{
// The entries whose unsaved versions the session's folder holds.
std::vector<unsigned> tRecoveryEntries(tcODBC& s)
{
    std::vector<unsigned> a;
    wxArrayString aFiles;
    if (wxDirExists(s.SessionRecoveryFolder(s.m_nSessionID)))
        wxDir::GetAllFiles(s.SessionRecoveryFolder(s.m_nSessionID), &aFiles, L"entry_*.xml", wxDIR_FILES);
    for (const wxString& f : aFiles)
    {
        unsigned long n = 0;
        if (wxFileName(f).GetName().Mid(6).ToULong(&n))
            a.push_back(static_cast<unsigned>(n));
    }
    std::sort(a.begin(), a.end());
    return a;
}
}

TEST(Sessions, RecoveryFilesHoldOnlyTheEntriesStillUnsaved)
{
    std::string sHome = MakeTempDir("sessions-recovery-files");
    tcEnvGuard data("XDG_DATA_HOME", sHome.c_str());
    tsTwoInstances t;
    std::string sWhy;
    tcNoUserInteraction noUser;
    ASSERT_TRUE(t.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    tcEntry* pBank = t.Find(t.docA.doc, L"bank");
    tcEntry* pApple = t.Find(t.docA.doc, L"apple");
    ASSERT_TRUE(pBank && pApple);
    const unsigned nBank = pBank->GetID(), nApple = pApple->GetID();
    auto fEdit = [&](tcEntry* p, const wchar_t* sLemma) {
        tcCheckout s;
        teChangedStatus e = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(t.a.RequestCheckout(p, s, e));
        t.Quiet();
        p->SetLemmaSign(sLemma);
        p->SetChanged(true, false);
        ASSERT_TRUE(t.a.SessionHeartbeat(true));
        t.Quiet();
    };

    // Saved: its file goes with the save, the next one's stays.
    fEdit(pBank, L"bank edited");
    ASSERT_EQ(tRecoveryEntries(t.a), std::vector<unsigned>{nBank});
    std::vector<tcEntry*> aWritten;
    ASSERT_EQ(t.a.Save(aWritten), 0);
    t.Quiet();
    EXPECT_TRUE(tRecoveryEntries(t.a).empty()) << "the saved entry has no unsaved version";
    fEdit(pApple, L"apple edited");
    EXPECT_EQ(tRecoveryEntries(t.a), std::vector<unsigned>{nApple});

    // Released without a save: the user gave the changes up.
    ASSERT_TRUE(t.a.ReleaseAllCheckouts());
    t.Quiet();
    EXPECT_TRUE(tRecoveryEntries(t.a).empty());

    // Held but no longer changed: the next beat removes it.
    fEdit(pBank, L"bank again");
    ASSERT_EQ(tRecoveryEntries(t.a), std::vector<unsigned>{nBank});
    pBank->ClearEditedFlags();
    ASSERT_TRUE(t.a.SessionHeartbeat(true));
    t.Quiet();
    EXPECT_TRUE(tRecoveryEntries(t.a).empty());
}

TEST(Sessions, RecoveryFilesAndTheirFoldersArePrivateUnderAnOpenMask)
{
    std::string sHome = MakeTempDir("sessions-recovery-modes");
    tcEnvGuard data("XDG_DATA_HOME", sHome.c_str());
    const mode_t nOldMask = ::umask(022);
    struct tsMaskBack
    {
        mode_t n;
        ~tsMaskBack() { ::umask(n); }
    } maskBack{nOldMask};
    tsTwoInstances t;
    std::string sWhy;
    tcNoUserInteraction noUser;
    ASSERT_TRUE(t.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    tcEntry* pBank = t.Find(t.docA.doc, L"bank");
    ASSERT_TRUE(pBank);
    // A root an older version made open to others, and a recovery file
    // already there with an open mode, which the next beat replaces.
    const std::wstring sRoot = tRecoveryRoot();
    ASSERT_TRUE(wxFileName::Mkdir(sRoot, 0755, wxPATH_MKDIR_FULL));
    ::chmod(wxString(sRoot).utf8_string().c_str(), 0755);
    const std::wstring sSession = t.a.SessionRecoveryFolder(t.a.m_nSessionID);
    const std::wstring sFile = sSession + L"/entry_" + std::to_wstring(pBank->GetID()) + L".xml";
    ASSERT_TRUE(wxFileName::Mkdir(sSession, 0755, wxPATH_MKDIR_FULL));
    std::ofstream(wxString(sFile).utf8_string()) << "old";
    ::chmod(wxString(sFile).utf8_string().c_str(), 0644);

    tcCheckout s;
    teChangedStatus e = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(t.a.RequestCheckout(pBank, s, e));
    t.Quiet();
    pBank->SetLemmaSign(L"bank unsaved");
    pBank->SetChanged(true, false);
    ASSERT_TRUE(t.a.SessionHeartbeat(true));
    t.Quiet();
    // The entry a deletion elsewhere throws away.
    const std::wstring sDeleted = tWriteRecoveryFile(pBank);
    ASSERT_FALSE(sDeleted.empty());

    auto fMode = [](const std::wstring& sPath) {
        struct stat st;
        return ::stat(wxString(sPath).utf8_string().c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
    };
    struct tsRow
    {
        const char* sCase;
        std::wstring sPath;
        mode_t nMode;
    };
    const std::wstring sDocument = wxFileName(sSession).GetPath().ToStdWstring();
    for (const tsRow& r : {tsRow{"root", sRoot, 0700}, tsRow{"document folder", sDocument, 0700},
                           tsRow{"session folder", sSession, 0700}, tsRow{"heartbeat file", sFile, 0600},
                           tsRow{"file of a deleted entry", sDeleted, 0600}})
        EXPECT_EQ(fMode(r.sPath), r.nMode) << r.sCase << std::oct << " 0" << fMode(r.sPath);
    EXPECT_NE(ReadFile(wxString(sFile).utf8_string()).find("bank unsaved"), std::string::npos);
}

namespace
{
int tCheckoutSession(tsTwoInstances& t, unsigned nEntry)
{
    t.Quiet();
    int n = -1;
    if (t.b.m_pDb->ExecSql(L"SELECT session_id FROM " + t.sPrefix + L"checkouts WHERE node_id = ?",
                           {tsDbValue(static_cast<int>(nEntry)).m}) &&
        t.b.m_pDb->GetNext())
    {
        int32_t v = 0;
        n = t.b.m_pDb->GetDataInt(1, v) ? v : 0;
    }
    t.b.m_pDb->CommitTrans();
    return n;
}
}

// Two programs of Ann's: the second does not take the first's check-out for
// its own, is refused it while the first beats, may take it over once the
// first went silent although the second itself runs, and the first then
// finds the loss.
TEST(Sessions, TwoProgramsOfOneUserAreToldApartByTheirSessions)
{
    std::string sHome = MakeTempDir("sessions-same-user");
    tcEnvGuard data("XDG_DATA_HOME", sHome.c_str());
    tsTwoInstances t;
    std::string sWhy;
    ASSERT_TRUE(tMakeWithoutUser(t, BACKEND_SQLITE, &sWhy)) << sWhy;
    tsOdbcType odbc;
    tcEntry* pBankA = t.Find(t.docA.doc, L"bank");
    ASSERT_TRUE(pBankA);
    const unsigned nBank = pBankA->GetID();
    {
        tcNoUserInteraction noUser;
        tcCheckout s;
        teChangedStatus e = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(t.a.RequestCheckout(pBankA, s, e));
        t.Quiet();
    }
    EXPECT_EQ(tCheckoutSession(t, nBank), t.a.m_nSessionID);

    tcTestDocument docC;
    tcClockedODBC c;
    {
        tcPollPromptRecorder prompts(wxNO);
        ASSERT_TRUE(qsave::OpenAll(c, docC.doc, t.sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
        c.m_pDb->CommitTrans();
    }
    c.SetDatasourceType(odbc.type);
    c.m_nSilenceCacheMs = -1;
    EXPECT_EQ(c.GetNumCheckouts(), 0) << "the first program's check-out is not the second's";
    tcEntry* pBankC = t.Find(docC.doc, L"bank");
    ASSERT_TRUE(pBankC);
    tcCheckout held;
    c.GetCheckoutStatus(pBankC, held, false);
    c.m_pDb->CommitTrans();
    EXPECT_EQ(held.m_nStatus, CHECKOUT_CHECKEDOUT);
    EXPECT_EQ(held.m_nSessionID, t.a.m_nSessionID);
    EXPECT_FALSE(held.m_bHolderSilent);
    tcCheckoutControllerIO controller(&docC.doc, &c);
    {
        tcPollPromptRecorder prompts(wxYES);
        EXPECT_FALSE(controller.RequestModify(pBankC, false, nullptr, nullptr));
        c.m_pDb->CommitTrans();
        EXPECT_EQ(prompts.Count(L"Sorry, that entry is checked out to another user. (ann, in another program)"), 1);
    }

    // The first program goes silent; the second, which runs, may take over.
    ASSERT_TRUE(t.Sql(L"UPDATE $sessions SET heartbeat = ? WHERE session_id = ?",
                      {wxDateTime(1, wxDateTime::Jan, 2001, 10, 0, 0), t.a.m_nSessionID}));
    {
        tcPollPromptRecorder prompts(wxYES);
        controller.RequestModify(pBankC, false, nullptr, nullptr);
        c.m_pDb->CommitTrans();
        EXPECT_EQ(prompts.Count(L"checked out to ann, whose program has not been heard from"), 1);
        EXPECT_TRUE(controller.RequestModify(pBankC, false, nullptr, nullptr));
        c.m_pDb->CommitTrans();
    }
    EXPECT_EQ(c.GetNumCheckouts(), 1);
    EXPECT_EQ(tCheckoutSession(t, nBank), c.m_nSessionID);

    // The first is heard from again and finds the entry gone to the second.
    {
        tcNoUserInteraction noUser;
        EXPECT_TRUE(t.a.SessionHeartbeat(true));
        t.Quiet();
    }
    EXPECT_EQ(t.a.m_aLostCheckouts, std::vector<unsigned>{nBank});
    EXPECT_EQ(t.a.GetNumCheckouts(), 0);
    EXPECT_EQ(tCheckoutSession(t, nBank), c.m_nSessionID) << "nothing of the first program's took it back";
    c.DetachDoc();
}

// A check-out row from before rows recorded their session is held by an
// unknown session of its user: a later program of that user takes it as
// its own when no other of the user's programs runs.
TEST(Sessions, ARowWithoutASessionIsTheUsersNextProgramsWhenNoOtherRuns)
{
    std::string sHome = MakeTempDir("sessions-old-row");
    tcEnvGuard data("XDG_DATA_HOME", sHome.c_str());
    tsTwoInstances t;
    std::string sWhy;
    ASSERT_TRUE(tMakeWithoutUser(t, BACKEND_SQLITE, &sWhy)) << sWhy;
    tcEntry* pApple = t.Find(t.docB.doc, L"apple");
    ASSERT_TRUE(pApple);
    const unsigned nApple = pApple->GetID();
    const int nAnn = static_cast<int>(t.docA.doc.GetCurrentUser()->m_nID);
    ASSERT_TRUE(t.Sql(L"INSERT INTO $checkouts (node_id, user_id, modified) VALUES (?, ?, ?)",
                      {static_cast<int>(nApple), nAnn, wxDateTime::Now()}));
    // Ann's running program holds it, as far as anybody can tell.
    {
        tsAnnsProgram next(wxNO);
        ASSERT_TRUE(next.Open(t, &sWhy)) << sWhy;
        EXPECT_EQ(next.io.GetNumCheckouts(), 0);
    }
    EXPECT_EQ(tCheckoutSession(t, nApple), 0);
    // Once it has ended, the next program of Ann's takes the row.
    ASSERT_TRUE(t.Sql(L"UPDATE $sessions SET state = 0 WHERE session_id = ?", {t.a.m_nSessionID}));
    tcTestDocument docD;
    tcClockedODBC d;
    {
        tcPollPromptRecorder prompts(wxNO);
        ASSERT_TRUE(qsave::OpenAll(d, docD.doc, t.sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
        d.m_pDb->CommitTrans();
    }
    EXPECT_EQ(d.GetNumCheckouts(), 1);
    EXPECT_EQ(tCheckoutSession(t, nApple), d.m_nSessionID);
    d.DetachDoc();
}

namespace
{
// Ann's program checks the entries out, makes its edits, keeps copies of
// the changed ones at its heartbeat and dies: the session it leaves is
// returned (0 when a step failed).
int tDieHoldingUnsaved(tsTwoInstances& t, const std::vector<tcEntry*>& aEntries, const std::function<void()>& fEdit)
{
    tcNoUserInteraction noUser;
    for (tcEntry* p : aEntries)
    {
        tcCheckout s;
        teChangedStatus e = CHANGEDSTATUS_NONE;
        const bool bHeld = t.a.RequestCheckout(p, s, e);
        t.Quiet();
        if (!bHeld)
            return 0;
    }
    fEdit();
    const bool bBeat = t.a.SessionHeartbeat(true);
    t.Quiet();
    const int nDead = t.a.m_nSessionID;
    return bBeat && t.Sql(L"UPDATE $sessions SET pid = ? WHERE session_id = ?", {tDeadPid(), nDead}) ? nDead : 0;
}

// Ann's program dies with bank and apple edited and unsaved, and is gone:
// bank's ID (0 when a step failed).
unsigned tAnnDiesWithBankAndAppleUnsaved(tsTwoInstances& t)
{
    tcEntry* pBank = t.Find(t.docA.doc, L"bank");
    tcEntry* pApple = t.Find(t.docA.doc, L"apple");
    if (!pBank || !pApple)
        return 0;
    const unsigned nBank = pBank->GetID();
    const int nDead = tDieHoldingUnsaved(t, {pBank, pApple}, [&] {
        pBank->SetLemmaSign(L"bank unsaved");
        pBank->SetChanged(true, false);
        pApple->SetLemmaSign(L"apple unsaved");
        pApple->SetChanged(true, false);
    });
    t.a.m_nSessionID = 0;
    return nDead > 0 ? nBank : 0;
}

// Bob took the entry over, saved it as "bank of bob" and gave it back.
bool tBobSavedItTakenOver(tsTwoInstances& t, unsigned nID)
{
    return t.Sql(L"DELETE FROM $checkouts WHERE node_id = ?", {static_cast<int>(nID)}) &&
           t.TouchEntry(nID, L"bank of bob", 0, 0, t.Later()) &&
           t.Sql(L"UPDATE $entries SET entry_saved_by = ? WHERE node_id = ?",
                 {static_cast<int>(t.docB.doc.GetCurrentUser()->m_nID), static_cast<int>(nID)});
}

// The recovery copies of the entry below the folder.
size_t tRecoveryCopies(const std::string& sHome, unsigned nID)
{
    wxArrayString a;
    wxDir::GetAllFiles(wxString::FromUTF8(sHome), &a, L"entry_" + std::to_wstring(nID) + L"*.xml");
    return a.size();
}
}

// Ann's program dies with an unsaved change kept by its heartbeat. Her next
// program keeps the check-outs, and the change is back in the entry, which
// counts as changed and saves.
TEST(Sessions, AKeptSessionsUnsavedChangesAreRestoredIntoTheDocument)
{
    std::string sHome = MakeTempDir("sessions-restore");
    tcEnvGuard data("XDG_DATA_HOME", sHome.c_str());
    tsTwoInstances t;
    std::string sWhy;
    ASSERT_TRUE(tMakeWithoutUser(t, BACKEND_SQLITE, &sWhy)) << sWhy;
    tcEntry* pBank = t.Find(t.docA.doc, L"bank");
    tcEntry* pApple = t.Find(t.docA.doc, L"apple");
    ASSERT_TRUE(pBank && pApple);
    const unsigned nBank = pBank->GetID();
    const int nDead = tDieHoldingUnsaved(t, {pBank, pApple}, [&] {
        pBank->SetLemmaSign(L"bank unsaved");
        pBank->SetAttributeSByID(qsave::A_NOTE, L"kept note");
        pBank->SetChanged(true, false);
    });
    ASSERT_GT(nDead, 0);

    tcTestDocument docD;
    tcClockedODBC d;
    {
        tcPollPromptRecorder prompts(wxYES);
        ASSERT_TRUE(qsave::OpenAll(d, docD.doc, t.sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
        d.m_pDb->CommitTrans();
        EXPECT_EQ(prompts.Count(L"Kept entries get their unsaved changes back"), 1);
    }
    EXPECT_EQ(d.GetNumCheckouts(), 2);
    EXPECT_EQ(tCheckoutSession(t, nBank), d.m_nSessionID);
    tcEntry* pRestored = t.Find(docD.doc, L"bank unsaved");
    ASSERT_TRUE(pRestored) << "the unsaved headword is back";
    EXPECT_EQ(pRestored->GetID(), nBank);
    EXPECT_TRUE(pRestored->HasChanged());
    const wchar_t* sNote = pRestored->GetAttributeSByID(qsave::A_NOTE);
    EXPECT_EQ(std::wstring(sNote ? sNote : L""), L"kept note");
    EXPECT_EQ(t.Find(docD.doc, L"bank"), nullptr);
    tcEntry* pAppleD = t.Find(docD.doc, L"apple");
    ASSERT_TRUE(pAppleD);
    EXPECT_FALSE(pAppleD->HasChanged()) << "an entry without unsaved changes stays as stored";

    std::vector<tcEntry*> aChanged;
    {
        tcNoUserInteraction noUser;
        EXPECT_EQ(d.Save(aChanged), 0);
        d.m_pDb->CommitTrans();
    }
    t.Quiet();
    ASSERT_TRUE(t.b.m_pDb->ExecSql(L"SELECT name FROM " + t.sPrefix + L"entries WHERE node_id = ?",
                                   {tsDbValue(static_cast<int>(nBank)).m}));
    ASSERT_TRUE(t.b.m_pDb->GetNext());
    std::wstring sName;
    t.b.m_pDb->GetDataText(1, sName);
    t.b.m_pDb->CommitTrans();
    EXPECT_EQ(sName, L"bank unsaved");
    d.DetachDoc();
}

// The run that restored them is killed in turn before it saves: the next
// start offers the same unsaved changes again, and the first session's
// copies are gone, so that no copy stays that nothing offers.
TEST(Sessions, RestoredChangesNotSavedAreOfferedAgainAfterTheNextKill)
{
    std::string sHome = MakeTempDir("sessions-restore-again");
    tcEnvGuard data("XDG_DATA_HOME", sHome.c_str());
    tsTwoInstances t;
    std::string sWhy;
    ASSERT_TRUE(tMakeWithoutUser(t, BACKEND_SQLITE, &sWhy)) << sWhy;
    tcEntry* pBank = t.Find(t.docA.doc, L"bank");
    ASSERT_TRUE(pBank);
    ASSERT_GT(tDieHoldingUnsaved(t, {pBank}, [&] {
        pBank->SetLemmaSign(L"bank unsaved");
        pBank->SetChanged(true, false);
    }), 0);
    const std::wstring sFirst = t.a.SessionRecoveryFolder(t.a.m_nSessionID);

    auto fFiles = [](const std::wstring& sFolder) {
        wxArrayString a;
        if (wxDirExists(sFolder))
            wxDir::GetAllFiles(sFolder, &a, L"entry_*.xml", wxDIR_FILES);
        return a.size();
    };
    for (int nRun = 0; nRun < 2; ++nRun)
    {
        SCOPED_TRACE(nRun == 0 ? "the first restart" : "the restart after the restarted run was killed");
        tcTestDocument docD;
        auto pD = std::make_unique<tcClockedODBC>();
        {
            tcPollPromptRecorder prompts(wxYES);
            ASSERT_TRUE(qsave::OpenAll(*pD, docD.doc, t.sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
            pD->m_pDb->CommitTrans();
        }
        tcEntry* pRestored = t.Find(docD.doc, L"bank unsaved");
        ASSERT_TRUE(pRestored) << "the unsaved headword is back";
        EXPECT_TRUE(pRestored->HasChanged());
        EXPECT_EQ(fFiles(sFirst), 0u) << "the ended session's copies went";
        EXPECT_EQ(fFiles(pD->SessionRecoveryFolder(pD->m_nSessionID)), 1u) << "kept as this session's at once";
        // Killed: no normal end, its session row stays running.
        ASSERT_TRUE(t.Sql(L"UPDATE $sessions SET pid = ? WHERE session_id = ?", {tDeadPid(), pD->m_nSessionID}));
        pD->m_nSessionID = 0;
        pD->m_pDb->CommitTrans();
        pD->DetachDoc();
        t.Quiet();
    }
}

TEST(Sessions, AnotherProgramsLockHoldsTheIdleWorkUpOnlyBrieflyAndIsNamed)
{
    if (access("/usr/bin/sqlite3", X_OK) != 0)
        GTEST_SKIP() << "the sqlite3 shell is not installed; scripts/setup installs it";
    tsTwoInstances t;
    std::string sWhy;
    tcNoUserInteraction noUser;
    ASSERT_TRUE(t.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    const std::wstring sFile = t.a.SQLiteFilePath();
    ASSERT_FALSE(sFile.empty());
    t.Quiet();
    tcFileLocker locker(sFile);
    ASSERT_GT(locker.Pid(), 0);
    // Held once the system lists the lock.
    std::wstring sHolder;
    for (int i = 0; i < 100 && sHolder.find(L"sqlite3") == std::wstring::npos; ++i)
    {
        wxMilliSleep(50);
        sHolder = t.a.LockHolderText();
    }
    EXPECT_NE(sHolder.find(L"sqlite3 on this machine, process "), std::wstring::npos) << Narrow(sHolder);

    // The GUI thread's heartbeat and document check give up quickly and
    // come again; the idle call is no failure.
    t.a.m_nDocCheckInterval = -1;
    t.a.m_nElapsedMicro = 20000 * 1000LL;
    wxStopWatch watch;
    EXPECT_TRUE(t.a.ProcessUserIdleFor(nullptr));
    const long nIdle = watch.Time();
    watch.Start();
    std::string sBeatLog;
    bool bBeat = true;
    sBeatLog = tCaptureLog([&] { bBeat = t.a.SessionHeartbeat(true); });
    EXPECT_FALSE(bBeat) << "the beat could not be written";
    const long nBeat = watch.Time();
    const std::string sFailed = "the heartbeat of session " + std::to_string(t.a.m_nSessionID) + " failed";
    const size_t nFailed = sBeatLog.find(sFailed);
    ASSERT_NE(nFailed, std::string::npos) << sBeatLog;
    const std::string sLine = sBeatLog.substr(nFailed, sBeatLog.find('\n', nFailed) - nFailed);
    // The driver's own words, whatever they are for a file it could not read.
    const std::string sDriver = Narrow(t.a.m_pBeatDb->GetLastError());
    ASSERT_FALSE(sDriver.empty());
    EXPECT_NE(sLine.find("(" + sDriver + ")"), std::string::npos) << sLine;
    EXPECT_LT(nIdle, 250) << "ms of the idle call";
    EXPECT_LT(nBeat, 250) << "ms of the heartbeat";
    EXPECT_TRUE(tDbTableOpenTransactions(t.a.m_pDb).empty());

    // Released: both go through again at once.
    locker.Release();
    EXPECT_TRUE(t.a.SessionHeartbeat(true));
    t.Quiet();
    EXPECT_TRUE(t.a.ProcessUserIdleFor(nullptr));
    t.Quiet();
}

// The embedded file can grow no further, as on a full disk: the save fails
// with one message that says so and names the entry in a few words (never
// the long value it carries), nothing is written and the check-out stays;
// once there is room the same save goes through, with no check-out taken
// for lost.
TEST(Sessions, ASaveOntoAFullDiskSaysSoAndTheSaveAfterRoomIsMadeSucceeds)
{
    tsTwoInstances t;
    std::string sWhy;
    tcNoUserInteraction noUser;
    ASSERT_TRUE(t.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    tcEntry* pApple = t.Find(t.docA.doc, L"apple");
    ASSERT_NE(pApple, nullptr);
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(t.a.RequestCheckout(pApple, status, eChanged));
    t.Quiet();
    auto fPages = [&](const std::wstring& sPragma) {
        std::wstring s;
        EXPECT_TRUE(t.a.m_pDb->ExecSql(L"PRAGMA " + sPragma) && t.a.m_pDb->GetNext() && t.a.m_pDb->GetDataText(1, s))
            << Narrow(sPragma);
        t.a.m_pDb->CommitTrans();
        return s;
    };
    // The file's connection may not add a page to it.
    fPages(L"max_page_count = " + fPages(L"page_count"));
    const std::wstring sLong = L"backup f001" + std::wstring(80000, L'y');
    const std::wstring sLemma = L"apple " + std::wstring(300, L'z');
    pApple->SetLemmaSign(sLemma.c_str());
    pApple->SetAttributeSByID(qsave::A_NOTE, sLong.c_str());
    pApple->SetChanged(true, false);
    std::vector<tcEntry*> aSaved;
    EXPECT_EQ(t.a.Save(aSaved), -1);
    t.Quiet();
    const std::vector<std::wstring> aErrors = t.a.GetSaveErrors();
    ASSERT_EQ(aErrors.size(), 1u);
    EXPECT_NE(aErrors[0].find(L"the disk of the database is full"), std::wstring::npos) << Narrow(aErrors[0]);
    EXPECT_LT(aErrors[0].size(), 400u) << "a few words, not the value: " << Narrow(aErrors[0].substr(0, 400));
    EXPECT_EQ(t.Checkouts()[static_cast<int>(pApple->GetID())], static_cast<int>(t.docA.doc.GetCurrentUser()->m_nID));
    EXPECT_TRUE(pApple->HasChanged()) << "the edit waits for the next save";
    // Tried again on the full file: the same, the check-out row still there.
    t.a.ClearSaveErrors();
    EXPECT_EQ(t.a.Save(aSaved), -1);
    t.Quiet();
    EXPECT_EQ(t.a.GetSaveErrors().size(), 1u);
    EXPECT_EQ(t.Checkouts()[static_cast<int>(pApple->GetID())], static_cast<int>(t.docA.doc.GetCurrentUser()->m_nID));

    fPages(L"max_page_count = 1073741823");
    t.a.ClearSaveErrors();
    int nSaved = -2;
    const std::string sLog = tCaptureLog([&] { nSaved = t.a.Save(aSaved); });
    t.Quiet();
    EXPECT_EQ(nSaved, 0) << Narrow(t.a.GetSaveErrors().empty() ? L"" : t.a.GetSaveErrors()[0]);
    EXPECT_EQ(sLog.find("was taken over by"), std::string::npos) << sLog.substr(0, 2000);
    EXPECT_TRUE(t.Checkouts().empty()) << "the save gave the check-out back";
    // Stored whole, as the other program reads it at its next look.
    bool bGone = false;
    ASSERT_TRUE(t.b.CheckDocUpToDate(nullptr, bGone));
    t.Quiet();
    tcEntry* pStored = tsTwoInstances::FindID(t.docB.doc, pApple->GetID());
    ASSERT_NE(pStored, nullptr);
    EXPECT_EQ(std::wstring(pStored->GetAttributeSByID(qsave::A_NOTE) ? pStored->GetAttributeSByID(qsave::A_NOTE) : L""),
              sLong);
}


// The run that restored them has no user and ends normally without saving:
// nobody gave them up, so the next start offers them again, saying the
// session ended; that start's No gives the check-out back and removes the
// copies, and the start after it is offered nothing.
TEST(Sessions, RestoredChangesARunWithoutAUserLeftUnsavedAreOfferedAgainAndGoOnceDeclined)
{
    std::string sHome = MakeTempDir("sessions-restore-left");
    tcEnvGuard data("XDG_DATA_HOME", sHome.c_str());
    tsTwoInstances t;
    std::string sWhy;
    ASSERT_TRUE(tMakeWithoutUser(t, BACKEND_SQLITE, &sWhy)) << sWhy;
    tcEntry* pBank = t.Find(t.docA.doc, L"bank");
    ASSERT_TRUE(pBank);
    const unsigned nBank = pBank->GetID();
    ASSERT_GT(tDieHoldingUnsaved(t, {pBank}, [&] {
        pBank->SetLemmaSign(L"bank unsaved");
        pBank->SetChanged(true, false);
    }), 0);
    t.a.m_nSessionID = 0;
    auto fFiles = [&]() {
        wxArrayString a;
        wxDir::GetAllFiles(wxString::FromUTF8(sHome), &a, L"entry_*");
        return a.size();
    };
    ASSERT_EQ(fFiles(), 2u) << "the XML and the node stream";

    // A run without a user: it keeps the check-out, gets the change back and
    // ends without saving it.
    {
        tcTestDocument docD;
        auto pD = std::make_unique<tcClockedODBC>();
        tcNoUserInteraction noUser;
        ASSERT_TRUE(qsave::OpenAll(*pD, docD.doc, t.sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
        pD->m_pDb->CommitTrans();
        tcEntry* pRestored = t.Find(docD.doc, L"bank unsaved");
        ASSERT_TRUE(pRestored);
        EXPECT_TRUE(pRestored->HasChanged());
        pD->DetachDoc();
        pD.reset();
        t.Quiet();
    }
    EXPECT_EQ(fFiles(), 2u) << "nobody saved or gave up the change";
    EXPECT_EQ(t.Checkouts()[static_cast<int>(nBank)], static_cast<int>(t.docA.doc.GetCurrentUser()->m_nID));

    // The next start offers them again; No gives them up.
    for (int nRun = 0; nRun < 2; ++nRun)
    {
        SCOPED_TRACE(nRun == 0 ? "the start after the run without a user" : "the start after the declined one");
        tcTestDocument docE;
        auto pE = std::make_unique<tcClockedODBC>();
        tcPollPromptRecorder prompts(wxNO);
        ASSERT_TRUE(qsave::OpenAll(*pE, docE.doc, t.sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
        pE->m_pDb->CommitTrans();
        if (nRun == 0)
        {
            ASSERT_EQ(prompts.Count(L"ended without saving unsaved changes that nobody gave up"), 1)
                << (prompts.aTexts.empty() ? std::string() : Narrow(prompts.aTexts[0]));
            EXPECT_EQ(prompts.Count(L"did not end normally"), 0);
            EXPECT_EQ(prompts.Count(L"with No the unsaved changes are given up and their files removed"), 1);
            EXPECT_TRUE(t.Find(docE.doc, L"bank")) << "the stored version";
        }
        else
            EXPECT_TRUE(prompts.aTexts.empty()) << Narrow(prompts.aTexts[0]);
        EXPECT_EQ(fFiles(), 0u);
        EXPECT_EQ(t.Checkouts().count(static_cast<int>(nBank)), 0u) << "given back";
        pE->DetachDoc();
        pE.reset();
        t.Quiet();
    }
}

namespace
{
// A small file system of its own, unmounted at the end; empty when none can
// be mounted here.
struct tsSmallDisk
{
    explicit tsSmallDisk(const char* sSize)
    {
        const std::string sDir = MakeTempDir("small-disk");
        if (std::system(("mount -t tmpfs -o size=" + std::string(sSize) + " tmpfs '" + sDir + "' 2>/dev/null").c_str()) ==
            0)
            sMount = sDir;
    }
    ~tsSmallDisk()
    {
        if (!sMount.empty())
            std::system(("umount -l '" + sMount + "'").c_str());
    }
    // Fills the disk but for about nLeftKiB.
    bool Fill(long nLeftKiB)
    {
        struct statvfs st;
        if (statvfs(sMount.c_str(), &st) != 0)
            return false;
        const long long nFree = static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
        const long long nFill = nFree - nLeftKiB * 1024;
        if (nFill <= 0)
            return true;
        FILE* p = std::fopen((sMount + "/filler").c_str(), "wb");
        if (!p)
            return false;
        std::vector<char> a(65536, 'x');
        for (long long n = 0; n < nFill; n += static_cast<long long>(a.size()))
            std::fwrite(a.data(), 1, static_cast<size_t>(std::min<long long>(a.size(), nFill - n)), p);
        return std::fclose(p) == 0;
    }
    void MakeRoom() { std::remove((sMount + "/filler").c_str()); }
    // The saved termbase in a file on this disk under the prefix; empty
    // with the reason when it could not be made.
    std::wstring SavedTermbase(const wchar_t* sPrefix, std::string* pWhy) const
    {
        tsDbConnectInfo info;
        // Registers the test's drivers.
        if (!BackendConnectInfo(BACKEND_SQLITE, info, pWhy))
            return std::wstring();
        const std::wstring sSource = tcOdbcTestConfig::SQLite(sMount + "/db.sqlite") + L"|" + sPrefix;
        qsave::tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        if (s.SaveAs(sSource.c_str(), nullptr) != 1)
        {
            *pWhy = "SaveAs failed";
            return std::wstring();
        }
        return sSource;
    }
    std::string sMount;
};
}

// The disk under the embedded file fills while a save commits: the save
// says that the disk is full, nothing counts as saved and the check-outs
// stay; the save after room is made stores every edit that failed, with no
// check-out taken for lost.
TEST(Sessions, ACommitOntoAFullDiskIsSaidAndTheSaveAfterRoomIsMadeStoresEveryEdit)
{
    tsSmallDisk disk("3m");
    if (disk.sMount.empty())
        GTEST_SKIP() << "a small file system cannot be mounted here (mount needs the right to)";
    tcNoUserInteraction noUser;
    std::string sWhy;
    const std::wstring sSource = disk.SavedTermbase(L"fd_", &sWhy);
    ASSERT_FALSE(sSource.empty()) << sWhy;
    tcTestDocument docA;
    tcODBC a;
    ASSERT_TRUE(qsave::OpenAll(a, docA.doc, sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
    tcEntry* pApple = tsTwoInstances::Find(docA.doc, L"apple");
    tcEntry* pBank = tsTwoInstances::Find(docA.doc, L"bank");
    ASSERT_TRUE(pApple && pBank);
    for (tcEntry* p : {pApple, pBank})
    {
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(a.RequestCheckout(p, status, eChanged));
        a.m_pDb->CommitTrans();
    }
    const std::wstring sAppleNote = L"apple note " + std::wstring(200000, L'a');
    const std::wstring sBankNote = L"bank note " + std::wstring(200000, L'b');
    pApple->SetAttributeSByID(qsave::A_NOTE, sAppleNote.c_str());
    pApple->SetChanged(true, false);
    pBank->SetAttributeSByID(qsave::A_NOTE, sBankNote.c_str());
    pBank->SetChanged(true, false);
    // Room for the journal, none for the file to grow by the new rows: the
    // disk is found full when the save commits.
    ASSERT_TRUE(disk.Fill(200));

    std::vector<tcEntry*> aSaved;
    EXPECT_EQ(a.Save(aSaved), -1);
    a.m_pDb->CommitTrans();
    std::string sErrors;
    for (const auto& e : a.GetSaveErrors())
        sErrors += Narrow(e) + "\n";
    EXPECT_NE(sErrors.find("the disk of the database is full"), std::string::npos) << sErrors;
    EXPECT_EQ(sErrors.find("rollback"), std::string::npos) << sErrors;
    EXPECT_EQ(a.GetNumCheckouts(), 2) << "the check-outs stay";
    EXPECT_TRUE(pApple->HasChanged() && pBank->HasChanged()) << "the edits wait for the next save";

    disk.MakeRoom();
    a.ClearSaveErrors();
    int nSaved = -2;
    const std::string sLog = tCaptureLog([&] { nSaved = a.Save(aSaved); });
    a.m_pDb->CommitTrans();
    EXPECT_EQ(nSaved, 0) << (a.GetSaveErrors().empty() ? std::string() : Narrow(a.GetSaveErrors()[0]));
    EXPECT_EQ(sLog.find("was taken over by"), std::string::npos) << sLog.substr(0, 2000);

    // Both edits are stored, as another program reads them.
    tcTestDocument docB;
    tcODBC b;
    ASSERT_TRUE(qsave::OpenAll(b, docB.doc, sSource, L"bob", L"pw2", &sWhy)) << sWhy;
    for (const auto& c : {std::make_pair(pApple->GetID(), &sAppleNote), std::make_pair(pBank->GetID(), &sBankNote)})
    {
        tcEntry* pStored = tsTwoInstances::FindID(docB.doc, c.first);
        ASSERT_NE(pStored, nullptr);
        bool bDeleted = false;
        ASSERT_TRUE(b.LoadEntry(pStored, bDeleted, false));
        const wchar_t* sNote = pStored->GetAttributeSByID(qsave::A_NOTE);
        EXPECT_EQ(std::wstring(sNote ? sNote : L"").substr(0, 20), c.second->substr(0, 20)) << c.first;
        EXPECT_EQ(std::wstring(sNote ? sNote : L"").size(), c.second->size()) << c.first;
    }
    b.m_pDb->CommitTrans();
    b.DetachDoc();
    b.ODBC_Destroy();
    a.DetachDoc();
    a.ODBC_Destroy();
}

// The disk stays full over two saves: the first meets it at the commit, the
// second at its own statements. Neither gives a check-out back nor counts an
// edit as stored; the save after room is made stores every edit, with no
// check-out taken for lost. The check-out rows are counted after each step,
// as another program reads them.
TEST(Sessions, TwoSavesOntoAFullDiskKeepTheCheckoutsAndTheSaveAfterRoomStoresEveryEdit)
{
    tsSmallDisk disk("3m");
    if (disk.sMount.empty())
        GTEST_SKIP() << "a small file system cannot be mounted here (mount needs the right to)";
    tcNoUserInteraction noUser;
    std::string sWhy;
    const std::wstring sSource = disk.SavedTermbase(L"fe_", &sWhy);
    ASSERT_FALSE(sSource.empty()) << sWhy;
    tcTestDocument docA, docB;
    tcODBC a, b;
    ASSERT_TRUE(qsave::OpenAll(a, docA.doc, sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
    a.m_pDb->CommitTrans();
    ASSERT_TRUE(qsave::OpenAll(b, docB.doc, sSource, L"bob", L"pw2", &sWhy)) << sWhy;
    b.m_pDb->CommitTrans();
    tcEntry* pApple = tsTwoInstances::Find(docA.doc, L"apple");
    tcEntry* pBank = tsTwoInstances::Find(docA.doc, L"bank");
    ASSERT_TRUE(pApple && pBank);
    for (tcEntry* p : {pApple, pBank})
    {
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(a.RequestCheckout(p, status, eChanged));
        a.m_pDb->CommitTrans();
    }
    auto fRows = [&] {
        a.m_pDb->CommitTrans();
        EXPECT_TRUE(b.m_pCheckoutsTable->StartRead(L"", L""));
        std::map<int, int> m;
        while (b.m_pCheckoutsTable->SelectNext())
            m[b.m_pCheckoutsTable->GetInt(0)] = b.m_pCheckoutsTable->GetInt(1);
        b.m_pCheckoutsTable->ClearBulkQueryBuffers(true);
        b.m_pDb->CommitTrans();
        return m;
    };
    const int nAnn = static_cast<int>(docA.doc.GetCurrentUser()->m_nID);
    const std::map<int, int> mapHeld = {{static_cast<int>(pApple->GetID()), nAnn},
                                        {static_cast<int>(pBank->GetID()), nAnn}};
    ASSERT_EQ(fRows(), mapHeld);
    std::wstring sAppleNote = L"apple note " + std::wstring(200000, L'a');
    const std::wstring sBankNote = L"bank note " + std::wstring(200000, L'b');
    pApple->SetAttributeSByID(qsave::A_NOTE, sAppleNote.c_str());
    pApple->SetChanged(true, false);
    pBank->SetAttributeSByID(qsave::A_NOTE, sBankNote.c_str());
    pBank->SetChanged(true, false);
    ASSERT_TRUE(disk.Fill(200));

    std::vector<tcEntry*> aSaved;
    for (int nTry = 0; nTry < 2; ++nTry)
    {
        a.ClearSaveErrors();
        EXPECT_EQ(a.Save(aSaved), -1) << nTry;
        a.m_pDb->CommitTrans();
        std::string sErrors;
        for (const auto& e : a.GetSaveErrors())
            sErrors += Narrow(e) + "\n";
        EXPECT_NE(sErrors.find("the disk of the database is full"), std::string::npos) << nTry << ": " << sErrors;
        EXPECT_EQ(sErrors.find("taken over"), std::string::npos) << nTry << ": " << sErrors;
        EXPECT_EQ(fRows(), mapHeld) << nTry << ": no check-out row goes with a failed save";
        EXPECT_EQ(a.GetNumCheckouts(), 2) << nTry;
        EXPECT_TRUE(pApple->HasChanged() && pBank->HasChanged()) << nTry << ": the edits wait for the next save";
        EXPECT_TRUE(std::wstring(pBank->GetAttributeSByID(qsave::A_NOTE)) == sBankNote) << nTry;
        // The user goes on editing between the tries.
        sAppleNote += L" more";
        pApple->SetAttributeSByID(qsave::A_NOTE, sAppleNote.c_str());
        pApple->SetChanged(true, false);
    }
    EXPECT_TRUE(aSaved.empty());

    disk.MakeRoom();
    a.ClearSaveErrors();
    int nSaved = -2;
    const std::string sLog = tCaptureLog([&] { nSaved = a.Save(aSaved); });
    a.m_pDb->CommitTrans();
    EXPECT_EQ(nSaved, 0) << (a.GetSaveErrors().empty() ? std::string() : Narrow(a.GetSaveErrors()[0]));
    EXPECT_EQ(sLog.find("was taken over by"), std::string::npos) << sLog.substr(0, 2000);
    EXPECT_TRUE(fRows().empty()) << "the save gave the check-outs back";

    // Both edits are stored, as a program opened now reads them.
    b.DetachDoc();
    b.ODBC_Destroy();
    tcTestDocument docC;
    tcODBC c;
    ASSERT_TRUE(qsave::OpenAll(c, docC.doc, sSource, L"bob", L"pw2", &sWhy)) << sWhy;
    for (const auto& e : {std::make_pair(pApple->GetID(), static_cast<const std::wstring*>(&sAppleNote)), std::make_pair(pBank->GetID(), &sBankNote)})
    {
        tcEntry* pStored = tsTwoInstances::FindID(docC.doc, e.first);
        ASSERT_NE(pStored, nullptr);
        bool bDeleted = false;
        ASSERT_TRUE(c.LoadEntry(pStored, bDeleted, false));
        const wchar_t* sNote = pStored->GetAttributeSByID(qsave::A_NOTE);
        const std::wstring sStored = sNote ? sNote : L"";
        EXPECT_TRUE(sStored == *e.second) << e.first << ": " << sStored.size() << " characters stored of "
                                          << e.second->size() << ", beginning " << Narrow(sStored.substr(0, 20));
    }
    c.m_pDb->CommitTrans();
    c.DetachDoc();
    c.ODBC_Destroy();
    b.ODBC_Destroy();
    a.DetachDoc();
    a.ODBC_Destroy();
}

// Another program holds the embedded file, and with it the ID counter, past
// the busy timeout while a new entry is made: the entry has no ID, and no
// save stores it so; once the file is free the save gives it an ID. A
// counter that gives none at the save fails it with the reason.
TEST(Sessions, ANewEntryMadeWhileTheIDCounterIsBusyIsNeverStoredWithIDZero)
{
    if (access("/usr/bin/sqlite3", X_OK) != 0)
        GTEST_SKIP() << "the sqlite3 shell is not installed; scripts/setup installs it";
    tsTwoInstances t;
    std::string sWhy;
    tcNoUserInteraction noUser;
    ASSERT_TRUE(t.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    auto* pIDs = dynamic_cast<tcODBCwassigner*>(t.docA.doc.GetIDAssigner());
    ASSERT_NE(pIDs, nullptr);
    auto fNewEntry = [&](const wchar_t* sLemma) {
        // The reserved block is used up: the next ID comes from the counter.
        pIDs->m_nLastIDOfBlock = 0xFFFFFFFFu;
        auto* pNew = static_cast<tcEntry*>(t.docA.doc.AllocateElementByID(4, true, false));
        pNew->SetLemmaSign(sLemma);
        static_cast<tcLanguage*>(t.docA.doc.GetSection(0))->InsertEntry(pNew);
        pNew->SetNew(true, false);
        pNew->SetChanged(true, false);
        return pNew;
    };
    auto fRowsOfIDZero = [&] {
        int n = 0;
        for (const wchar_t* sTable : {L"entries", L"tree"})
        {
            t.Quiet();
            const std::wstring sSQL = L"SELECT COUNT(*) FROM " + t.sPrefix + sTable + L" WHERE node_id = 0";
            std::wstring sCount;
            if (t.b.m_pDb->ExecSql(sSQL) && t.b.m_pDb->GetNext() && t.b.m_pDb->GetDataText(1, sCount))
                n += std::stoi(sCount);
            else
                ADD_FAILURE() << Narrow(sSQL);
            t.b.m_pDb->CommitTrans();
        }
        return n;
    };
    tcEntry* pNew = nullptr;
    {
        t.Quiet();
        tcFileLocker locker(t.a.SQLiteFilePath());
        ASSERT_GT(locker.Pid(), 0);
        for (int i = 0; i < 100 && t.a.LockHolderText().find(L"sqlite3") == std::wstring::npos; ++i)
            wxMilliSleep(50);
        // The GUI thread is not held for the driver's wait at each node
        // made: the save waits for the file once.
        wxStopWatch watch;
        const std::string sOut = tCaptureLog([&] {
            pNew = fNewEntry(L"made while busy");
            for (const wchar_t* sMore : {L"also made while busy", L"made while busy too"})
                EXPECT_EQ(fNewEntry(sMore)->GetID(), 0u);
        });
        EXPECT_LT(watch.Time(), ScaledMs(2000)) << "ms for three new entries";
        EXPECT_EQ(pNew->GetID(), 0u) << "the counter could not be reached";
        EXPECT_TRUE(tVisibleWarnings(sOut).empty()) << "a busy counter is no wrong ID: " << sOut.substr(0, 2000);
        std::vector<tcEntry*> aSaved;
        watch.Start();
        EXPECT_EQ(t.a.Save(aSaved), -1) << "nothing is saved while the file is held";
        EXPECT_LT(watch.Time(), tODBCBusyTimeoutMs() + ScaledMs(2000)) << "ms: the save waits the busy timeout once";
    }
    t.Quiet();
    EXPECT_EQ(fRowsOfIDZero(), 0);
    std::vector<tcEntry*> aSaved;
    ASSERT_EQ(t.a.Save(aSaved), 0) << Narrow(t.a.GetSaveErrors().empty() ? L"" : t.a.GetSaveErrors().back());
    EXPECT_GT(pNew->GetID(), 0u);
    EXPECT_EQ(fRowsOfIDZero(), 0);

    // No ID at the save either: the save fails and says why.
    tcDbTable* pCounter = t.a.m_pIDNextIDTable;
    t.a.m_pIDNextIDTable = nullptr;
    tcEntry* pSecond = fNewEntry(L"no counter at all");
    EXPECT_EQ(pSecond->GetID(), 0u);
    t.a.ClearSaveErrors();
    EXPECT_EQ(t.a.Save(aSaved), -1);
    t.a.m_pIDNextIDTable = pCounter;
    std::wstring sErrors;
    for (const auto& e : t.a.GetSaveErrors())
        sErrors += e;
    EXPECT_NE(sErrors.find(L"The new entry \"no counter at all\" has no ID"), std::wstring::npos) << Narrow(sErrors);
    EXPECT_EQ(fRowsOfIDZero(), 0);
    ASSERT_EQ(t.a.Save(aSaved), 0);
    EXPECT_GT(pSecond->GetID(), 0u);
    EXPECT_EQ(fRowsOfIDZero(), 0);
}

// Another program holds the embedded file locked: opening the document and
// a Save As into the same file are each refused within the busy timeout
// and a second, naming the other program; nothing is written. A program
// closing meanwhile waits no longer either.
TEST(Sessions, OpenAndSaveAsIntoALockedFileAreRefusedWithinTheBusyTimeout)
{
    if (access("/usr/bin/sqlite3", X_OK) != 0)
        GTEST_SKIP() << "the sqlite3 shell is not installed; scripts/setup installs it";
    tsTwoInstances t;
    std::string sWhy;
    tcNoUserInteraction noUser;
    ASSERT_TRUE(t.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    if (!g_pConfig)
        tCreateSettingsFile(wxString::FromUTF8(MakeTempDir("conf") + "/wqTerm.conf"));
    ASSERT_NE(g_pConfig, nullptr);
    const int nTimeoutMs = 1000;
    g_pConfig->Write(L"/Database/BusyTimeoutMs", static_cast<long>(nTimeoutMs));
    struct tsRestore
    {
        ~tsRestore() { g_pConfig->DeleteEntry(L"/Database/BusyTimeoutMs"); }
    } restore;
    const std::wstring sFile = t.a.SQLiteFilePath();
    ASSERT_FALSE(sFile.empty());
    // A third program that closes while the file is locked.
    tcTestDocument docC;
    auto pClosing = std::make_unique<tcClockedODBC>();
    ASSERT_TRUE(qsave::OpenAll(*pClosing, docC.doc, t.sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
    pClosing->m_pDb->CommitTrans();
    t.Quiet();
    tcFileLocker locker(sFile);
    ASSERT_GT(locker.Pid(), 0);
    for (int i = 0; i < 100 && tODBCFileLockHolder(sFile).empty(); ++i)
        wxMilliSleep(50);
    const std::wstring sHolder = L"sqlite3 on this machine, process " + std::to_wstring(locker.Pid());
    ASSERT_EQ(tODBCFileLockHolder(sFile), sHolder);

    struct tsCase
    {
        const char* sWhat;
        std::function<bool(std::wstring&)> fRun;
    } aCases[] = {
        {"an open",
         [&](std::wstring& sErrors) {
             tcTestDocument doc;
             tcODBC s;
             std::string sFail;
             const bool bOpened = qsave::OpenAll(s, doc.doc, t.sSource, L"ann", DbFixturePassword(), &sFail);
             sErrors = wxString::FromUTF8(sFail).ToStdWstring();
             s.DetachDoc();
             return bOpened;
         }},
        {"a Save As under a new prefix",
         [&](std::wstring& sErrors) {
             qsave::tcSaveTermbase tb;
             tcODBC s;
             s.SetDoc(&tb.doc);
             const std::wstring sTarget = t.sSource.substr(0, t.sSource.find(L'|')) + L"|locked_";
             const bool bSaved = s.SaveAs(sTarget.c_str(), nullptr) == 1;
             for (const auto& e : s.GetSaveErrors())
                 sErrors += std::wstring(e) + L"\n";
             return bSaved;
         }},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        wxStopWatch watch;
        std::wstring sErrors;
        EXPECT_FALSE(c.fRun(sErrors));
        const long nMs = watch.Time();
        EXPECT_LT(nMs, nTimeoutMs + ScaledMs(1000)) << "ms";
        EXPECT_GE(nMs, nTimeoutMs - 100) << "ms: the lock was waited for";
        EXPECT_NE(sErrors.find(L"is locked by another program (" + sHolder + L")"), std::wstring::npos)
            << Narrow(sErrors);
    }
    {
        SCOPED_TRACE("a close");
        wxStopWatch watch;
        pClosing->DetachDoc();
        pClosing.reset();
        EXPECT_LT(watch.Time(), nTimeoutMs + ScaledMs(1000)) << "ms";
    }
    locker.Release();
    t.Quiet();
    ASSERT_TRUE(t.b.m_pDb->ExecSql(L"SELECT count(*) FROM sqlite_master WHERE name LIKE 'locked_%'"));
    ASSERT_TRUE(t.b.m_pDb->GetNext());
    int32_t nTables = -1;
    t.b.m_pDb->GetDataInt(1, nTables);
    t.b.m_pDb->CommitTrans();
    EXPECT_EQ(nTables, 0) << "nothing written";
}

// On the GUI thread the wait for another program's lock runs under a
// progress window; its Cancel ends the wait at once, said as such.
TEST(Sessions, AWaitForAnotherProgramsLockShowsAWindowWhoseCancelEndsIt)
{
    if (access("/usr/bin/sqlite3", X_OK) != 0)
        GTEST_SKIP() << "the sqlite3 shell is not installed; scripts/setup installs it";
    if (!HaveGui())
        GTEST_SKIP() << "needs a display";
    tsTwoInstances t;
    std::string sWhy;
    ASSERT_TRUE(tMakeWithoutUser(t, BACKEND_SQLITE, &sWhy)) << sWhy;
    if (!g_pConfig)
        tCreateSettingsFile(wxString::FromUTF8(MakeTempDir("conf") + "/wqTerm.conf"));
    ASSERT_NE(g_pConfig, nullptr);
    const int nTimeoutMs = 30000;
    g_pConfig->Write(L"/Database/BusyTimeoutMs", static_cast<long>(nTimeoutMs));
    // The pointer goes back where it was: once a program started by a later
    // test has held and dropped the display's focus, keys go to the window
    // under the pointer, and a dialog centred there must still get them.
    struct tsRestore
    {
        bool bWasNoUser = tPromptNoUserInteraction();
        wxPoint ptPointer = wxGetMousePosition();
        ~tsRestore()
        {
            g_pConfig->DeleteEntry(L"/Database/BusyTimeoutMs");
            tPromptSetNoUserInteraction(bWasNoUser);
            wxUIActionSimulator().MouseMove(ptPointer);
            PumpEvents(5);
        }
    } restore;
    t.Quiet();
    tcFileLocker locker(t.a.SQLiteFilePath());
    ASSERT_GT(locker.Pid(), 0);
    for (int i = 0; i < 100 && tODBCFileLockHolder(t.a.SQLiteFilePath()).empty(); ++i)
        wxMilliSleep(50);
    tPromptSetNoUserInteraction(false);

    // The pointer moves onto Cancel and clicks, as a user would.
    bool bClicked = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* p : wxTopLevelWindows)
            if (auto* pDialog = dynamic_cast<wxGenericProgressDialog*>(p); pDialog && pDialog->IsShown() && !bClicked)
            {
                wxWindow* pCancel = pDialog->FindWindow(wxID_CANCEL);
                if (!pCancel || !pCancel->IsShownOnScreen())
                    return;
                bClicked = true;
                wxUIActionSimulator sim;
                sim.MouseMove(pCancel->GetScreenRect().GetPosition() +
                              wxPoint(pCancel->GetSize().x / 2, pCancel->GetSize().y / 2));
                sim.MouseClick();
            }
    });
    timer.Start(500);
    qsave::tcSaveTermbase tb;
    tcODBC s;
    s.SetDoc(&tb.doc);
    const std::wstring sTarget = t.sSource.substr(0, t.sSource.find(L'|')) + L"|locked_";
    wxStopWatch watch;
    EXPECT_NE(s.SaveAs(sTarget.c_str(), nullptr), 1);
    const long nMs = watch.Time();
    timer.Stop();
    EXPECT_TRUE(bClicked);
    EXPECT_LT(nMs, nTimeoutMs / 2) << "ms";
    std::wstring sErrors;
    for (const auto& e : s.GetSaveErrors())
        sErrors += std::wstring(e) + L"\n";
    EXPECT_NE(sErrors.find(L"is locked by another program"), std::wstring::npos) << Narrow(sErrors);
    EXPECT_NE(sErrors.find(L"you stopped waiting for it"), std::wstring::npos) << Narrow(sErrors);
}

// A document written by Save As is worked in with a session: its check-outs
// carry it, its heartbeat runs, and once the program is gone (killed, its
// heartbeat old) another user's program can take the check-out over.
TEST(Sessions, ASaveAsStartsASessionWhoseCheckOutsCanBeTakenOver)
{
    tcNoUserInteraction noUser;
    std::wstring sSource;
    tsDbConnectInfo info;
    std::string sWhy;
    ASSERT_TRUE(qpoll::NewTwoInstanceTarget(BACKEND_SQLITE, sSource, info, &sWhy)) << sWhy;
    const std::wstring sPrefix = sSource.substr(sSource.find(L'|') + 1);
    qsave::tcSaveTermbase tb;
    ASSERT_TRUE(tb.doc.GetUserManager()->Logon(L"ann", DbFixturePassword()));
    auto pSaver = std::make_unique<tcODBC>();
    pSaver->SetDoc(&tb.doc);
    ASSERT_EQ(pSaver->SaveAs(sSource.c_str(), nullptr), 1);
    pSaver->AttachDoc(&tb.doc);
    ASSERT_GT(pSaver->m_nSessionID, 0) << "the new document has this program's session";
    tcEntry* pBank = tsTwoInstances::Find(tb.doc, L"bank");
    ASSERT_NE(pBank, nullptr);
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(pSaver->RequestCheckout(pBank, status, eChanged));
    EXPECT_EQ(status.m_nSessionID, pSaver->m_nSessionID) << "the row records the session";
    EXPECT_TRUE(pSaver->SessionHeartbeat(true));
    if (pSaver->m_pDb)
        pSaver->m_pDb->CommitTrans();

    tcTestDocument other;
    tcClockedODBC bob;
    ASSERT_TRUE(qsave::OpenAll(bob, other.doc, sSource, L"bob", L"pw2", &sWhy)) << sWhy;
    bob.m_nSilenceCacheMs = -1;
    if (bob.m_pDb)
        bob.m_pDb->CommitTrans();
    // The saver is gone without a word: its heartbeat is old.
    const int nSession = pSaver->m_nSessionID;
    pSaver->m_nSessionID = 0;
    pSaver->DetachDoc();
    pSaver.reset();
    const wxDateTime dtOld(1, wxDateTime::Jan, 2001, 10, 0, 0);
    ASSERT_TRUE(bob.m_pDb->ExecSql(L"UPDATE " + sPrefix + L"sessions SET heartbeat = ? WHERE session_id = ?",
                                   {tsDbValue(dtOld).m, tsDbValue(nSession).m}));
    ASSERT_TRUE(bob.m_pDb->CommitTrans());
    tcEntry* pBankB = tsTwoInstances::Find(other.doc, L"bank");
    ASSERT_NE(pBankB, nullptr);
    tcCheckout sb;
    bob.GetCheckoutStatus(pBankB, sb, false);
    EXPECT_EQ(sb.m_nStatus, CHECKOUT_CHECKEDOUT);
    EXPECT_EQ(sb.m_nSessionID, nSession);
    EXPECT_TRUE(sb.m_bHolderSilent) << "a holder whose program is gone";
    teChangedStatus eb = CHANGEDSTATUS_NONE;
    EXPECT_TRUE(bob.TakeOverCheckout(pBankB, sb, eb));
    if (bob.m_pDb)
        bob.m_pDb->CommitTrans();
    bob.DetachDoc();
}

// Ann's program dies after a finished save, a copy of an entry it saved
// still in its recovery folder: her next start does not say that anybody
// took that entry over, and the stale copy goes.
TEST(Sessions, ARestartAfterAFinishedSaveReportsNoOwnSavedEntryAsTakenOver)
{
    std::string sHome = MakeTempDir("sessions-own-save");
    tcEnvGuard data("XDG_DATA_HOME", sHome.c_str());
    tsTwoInstances t;
    std::string sWhy;
    ASSERT_TRUE(tMakeWithoutUser(t, BACKEND_SQLITE, &sWhy)) << sWhy;
    tcEntry* pBank = t.Find(t.docA.doc, L"bank");
    ASSERT_NE(pBank, nullptr);
    const std::wstring sFolder = t.a.SessionRecoveryFolder(t.a.m_nSessionID);
    const std::wstring sCopy = sFolder + L"/entry_" + std::to_wstring(pBank->GetID()) + L".xml";
    std::string sLeftOver;
    {
        tcNoUserInteraction noUser;
        tcCheckout s;
        teChangedStatus e = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(t.a.RequestCheckout(pBank, s, e));
        t.Quiet();
        pBank->SetLemmaSign(L"bank saved");
        pBank->SetChanged(true, false);
        ASSERT_TRUE(t.a.SessionHeartbeat(true));
        t.Quiet();
        sLeftOver = ReadFile(Narrow(sCopy));
        ASSERT_FALSE(sLeftOver.empty()) << "the heartbeat kept the unsaved version";
        std::vector<tcEntry*> aSaved;
        ASSERT_EQ(t.a.Save(aSaved), 0);
        t.Quiet();
    }
    // A copy from before the save, as a kill in the wrong moment leaves it.
    WriteFile(Narrow(sCopy), sLeftOver);
    const int nDead = t.a.m_nSessionID;
    ASSERT_TRUE(t.Sql(L"UPDATE $sessions SET pid = ? WHERE session_id = ?", {tDeadPid(), nDead}));
    tsAnnsProgram next(wxNO);
    ASSERT_TRUE(next.Open(t, &sWhy)) << sWhy;
    for (const auto& s : next.prompts.aTexts)
    {
        EXPECT_EQ(s.find(L"taken over"), std::wstring::npos) << Narrow(s);
        EXPECT_EQ(s.find(L"unsaved changes"), std::wstring::npos) << Narrow(s);
    }
    EXPECT_FALSE(wxFileExists(sCopy)) << "the stale copy is removed";
}

// Ann's program dies holding the bank with unsaved changes, and Bob takes
// the check-out over. Her next start is told who has it now, not that
// nothing was held.
TEST(Sessions, ARestartedHolderIsToldWhoTookItsCheckOutsOver)
{
    std::string sHome = MakeTempDir("sessions-taken");
    tcEnvGuard data("XDG_DATA_HOME", sHome.c_str());
    tsTwoInstances t;
    std::string sWhy;
    ASSERT_TRUE(tMakeWithoutUser(t, BACKEND_SQLITE, &sWhy)) << sWhy;
    tcEntry* pBank = t.Find(t.docA.doc, L"bank");
    ASSERT_NE(pBank, nullptr);
    const int nDead = tDieHoldingUnsaved(t, {pBank}, [&] {
        pBank->SetLemmaSign(L"bank unsaved");
        pBank->SetChanged(true, false);
    });
    ASSERT_GT(nDead, 0);
    // Bob's program took it over.
    ASSERT_TRUE(t.Sql(L"UPDATE $checkouts SET user_id = ?, session_id = ? WHERE node_id = ?",
                      {static_cast<int>(t.docB.doc.GetCurrentUser()->m_nID), t.b.m_nSessionID,
                       static_cast<int>(pBank->GetID())}));
    tsAnnsProgram next(wxNO);
    ASSERT_TRUE(next.Open(t, &sWhy)) << sWhy;
    const std::wstring sText = next.Question(L"did not end normally");
    ASSERT_FALSE(sText.empty());
    EXPECT_EQ(sText.find(L"It held no entries checked out"), std::wstring::npos) << Narrow(sText);
    EXPECT_NE(sText.find(L"The entry it held checked out was taken over meanwhile: \"bank\" by bob."),
              std::wstring::npos)
        << Narrow(sText);
    EXPECT_NE(sText.find(L"Its unsaved changes to 1 entry were kept"), std::wstring::npos) << Narrow(sText);
}

// Bob took Ann's check-out over and saved the entry. Whether her save meets
// the take-over or her program's heartbeat finds it first, the entry then
// shows what Bob stored, not her refused text as if it were stored; her
// version is kept in a file, and the save that did not store it says so,
// once. The take-over itself is said once: by the heartbeat that found it,
// after which the save names the entry alone.
TEST(Sessions, AfterATakeOverIsFoundTheEntryShowsWhatIsStoredAndTheSaveSaysFalseOnce)
{
    for (const bool bHeartbeatFirst : {false, true})
    {
        SCOPED_TRACE(bHeartbeatFirst ? "found by the heartbeat" : "found by the save");
        std::string sHome = MakeTempDir("sessions-refused-view");
        tcEnvGuard data("XDG_DATA_HOME", sHome.c_str());
        tsTwoInstances t;
        std::string sWhy;
        tcNoUserInteraction noUser;
        ASSERT_TRUE(t.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
        tcEntry* pApple = t.Find(t.docA.doc, L"apple");
        ASSERT_NE(pApple, nullptr);
        const unsigned nApple = pApple->GetID();
        tcCheckout s;
        teChangedStatus e = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(t.a.RequestCheckout(pApple, s, e));
        t.Quiet();
        pApple->SetLemmaSign(L"apple of ann");
        pApple->SetChanged(true, false);
        // Bob's program took it over and saved his version.
        ASSERT_TRUE(t.Sql(L"UPDATE $checkouts SET user_id = ?, session_id = ? WHERE node_id = ?",
                          {static_cast<int>(t.docB.doc.GetCurrentUser()->m_nID), t.b.m_nSessionID,
                           static_cast<int>(nApple)}));
        ASSERT_TRUE(t.TouchEntry(nApple, L"apple of bob", 0, 0, t.Later()));
        if (bHeartbeatFirst)
        {
            const std::string sHeard = tCaptureLog([&] { t.a.SessionHeartbeat(true); });
            t.Quiet();
            int nSaid = 0;
            for (const std::string& sWarning : tVisibleWarnings(sHeard))
                nSaid += sWarning.find("[apple of ann] was taken over by bob") != std::string::npos &&
                         sWarning.find("were kept in") != std::string::npos;
            EXPECT_EQ(nSaid, 1) << sHeard.substr(0, 2000);
            ASSERT_EQ(t.Find(t.docA.doc, L"apple of ann"), nullptr) << "the refused text is not shown as stored";
        }
        std::vector<tcEntry*> aSaved;
        t.a.ClearSaveErrors();
        EXPECT_EQ(t.a.Save(aSaved), -1) << "the change was not stored";
        t.Quiet();
        std::wstring sErrors;
        for (const auto& sError : t.a.GetSaveErrors())
            sErrors += sError + L"\n";
        if (bHeartbeatFirst)
        {
            EXPECT_NE(sErrors.find(L"Your changes to the entry [apple of ann] were not stored"), std::wstring::npos)
                << Narrow(sErrors);
            EXPECT_EQ(sErrors.find(L"was taken over by"), std::wstring::npos) << "said once, by the heartbeat: "
                                                                              << Narrow(sErrors);
        }
        else
        {
            EXPECT_NE(sErrors.find(L"[apple of ann] was taken over by bob"), std::wstring::npos) << Narrow(sErrors);
            EXPECT_NE(sErrors.find(L"were kept in"), std::wstring::npos) << Narrow(sErrors);
        }
        // The entry read back shows the stored version, unchanged.
        tcEntry* pShown = tsTwoInstances::FindID(t.docA.doc, nApple);
        ASSERT_NE(pShown, nullptr);
        EXPECT_EQ(std::wstring(pShown->GetLemmaSign() ? pShown->GetLemmaSign() : L""), L"apple of bob");
        EXPECT_FALSE(pShown->HasChanged());
        EXPECT_EQ(t.a.GetNumCheckouts(), 0);
        wxArrayString aFiles;
        wxDir::GetAllFiles(wxString::FromUTF8(sHome), &aFiles, L"entry_*.xml");
        EXPECT_EQ(aFiles.size(), 1u) << "her version is kept";
        // Said once: the save after it has nothing refused to tell.
        t.a.ClearSaveErrors();
        EXPECT_EQ(t.a.Save(aSaved), 0) << Narrow(t.a.GetSaveErrors().empty() ? L"" : t.a.GetSaveErrors()[0]);
        t.Quiet();
        EXPECT_EQ(t.Checkouts()[static_cast<int>(nApple)], static_cast<int>(t.docB.doc.GetCurrentUser()->m_nID));
    }
}

// Another program holds the embedded file in an exclusive transaction, which
// shuts out readers too: a check-out's status read and a Save As into a new
// prefix of the same file and the check for other users' changes each wait
// no longer than the busy timeout, in the wait that names the holder, and
// say so.
TEST(Sessions, AnExclusiveLockOnTheFileIsWaitedForAtMostTheBusyTimeoutAndNamed)
{
    if (access("/usr/bin/sqlite3", X_OK) != 0)
        GTEST_SKIP() << "the sqlite3 shell is not installed; scripts/setup installs it";
    tsTwoInstances t;
    std::string sWhy;
    tcNoUserInteraction noUser;
    ASSERT_TRUE(t.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    tcEntry* pApple = t.Find(t.docA.doc, L"apple");
    ASSERT_NE(pApple, nullptr);
    t.Quiet();
    tcFileLocker locker(t.a.SQLiteFilePath());
    ASSERT_GT(locker.Pid(), 0);
    for (int i = 0; i < 100 && t.a.LockHolderText().find(L"sqlite3") == std::wstring::npos; ++i)
        wxMilliSleep(50);
    const long nBound = tODBCBusyTimeoutMs() + ScaledMs(3000);

    // The status is read from the file, not from what this program knows.
    t.a.m_bCheckoutStatusesStale = true;
    wxStopWatch watch;
    tcCheckout status;
    std::string sLog = tCaptureLog([&] { t.a.GetCheckoutStatus(pApple, status, false); });
    long nTook = watch.Time();
    EXPECT_LT(nTook, nBound) << "ms for the status read";
    EXPECT_EQ(status.m_nStatus, CHECKOUT_UNKNOWN);
    EXPECT_NE(sLog.find("the database file is locked by another program (sqlite3"), std::string::npos)
        << "the holder is named: " << sLog.substr(0, 3000);
    // The entry list's quiet reads right after it do not wait all over again.
    watch.Start();
    for (int i = 0; i < 5; ++i)
    {
        tcCheckout quiet;
        t.a.GetCheckoutStatus(pApple, quiet, true);
        EXPECT_EQ(quiet.m_nStatus, CHECKOUT_UNKNOWN);
    }
    EXPECT_LT(watch.Time(), tODBCBusyTimeoutMs()) << "ms for five quiet reads";
    // A batch run's quiet check-outs in that time are refused with the same
    // reason, not with a failure that gives none.
    {
        const bool bWasBatch = vkLogInBatchRun();
        vkLogBatchRun(true);
        tsOdbcType odbc;
        t.a.SetDatasourceType(odbc.type);
        tcCheckoutControllerIO controller(&t.docA.doc, &t.a);
        for (int i = 0; i < 2; ++i)
        {
            ::testing::internal::CaptureStderr();
            const bool bOK = controller.RequestModify(pApple, true, nullptr, nullptr);
            std::fflush(stderr);
            const std::string sErr = ::testing::internal::GetCapturedStderr();
            EXPECT_FALSE(bOK);
            EXPECT_NE(sErr.find("the database file is locked by another program (sqlite3"), std::string::npos)
                << "request " << i << ": " << sErr;
            EXPECT_EQ(sErr.find("Failed to get checkout status"), std::string::npos) << sErr;
        }
        vkLogBatchRun(bWasBatch);
    }

    const std::wstring sNew = t.sSource.substr(0, t.sSource.find(L'|')) + L"|copy" + std::to_wstring(getpid()) + L"_";
    watch.Start();
    int nSaved = 0;
    t.a.ClearSaveErrors();
    sLog = tCaptureLog([&] { nSaved = t.a.SaveAs(sNew.c_str(), nullptr); });
    nTook = watch.Time();
    EXPECT_NE(nSaved, 1) << "nothing is made while the file is held";
    EXPECT_LT(nTook, nBound) << "ms for the Save As";
    std::string sErrors;
    for (const auto& e : t.a.GetSaveErrors())
        sErrors += Narrow(e) + "\n";
    EXPECT_NE(sErrors.find("the database file is locked by another program (sqlite3"), std::string::npos)
        << sErrors << sLog.substr(0, 3000);
    // The check for other users' changes, which the program's Save As makes
    // first when it loads every entry: refused in the same wait, the holder
    // named, not held for the driver's whole wait without a word.
    bool bInvalidated = false;
    bool bChecked = true;
    sLog = tCaptureLog([&] { bChecked = t.a.CheckDocUpToDate(nullptr, bInvalidated); });
    EXPECT_FALSE(bChecked);
    EXPECT_NE(sLog.find("the database file is locked by another program (sqlite3"), std::string::npos)
        << sLog.substr(0, 3000);
    locker.Release();
    t.Quiet();
    // The document is still the program's to work on.
    tcCheckout again;
    teChangedStatus e = CHANGEDSTATUS_NONE;
    EXPECT_TRUE(t.a.RequestCheckout(pApple, again, e));
    t.Quiet();
}

// Ann's program dies holding two entries with unsaved changes; Bob takes one
// over and saves it. Her next start keeps the other and restores its change;
// the one taken over is said once, naming Bob, and her copy of it stays.
TEST(Sessions, ARestartSaysOnceWhoSavedAnEntryTakenOverAndKeepsItsCopy)
{
    std::string sHome = MakeTempDir("sessions-taken-saved");
    tcEnvGuard data("XDG_DATA_HOME", sHome.c_str());
    tsTwoInstances t;
    std::string sWhy;
    ASSERT_TRUE(tMakeWithoutUser(t, BACKEND_SQLITE, &sWhy)) << sWhy;
    const unsigned nBank = tAnnDiesWithBankAndAppleUnsaved(t);
    ASSERT_GT(nBank, 0u);
    ASSERT_TRUE(tBobSavedItTakenOver(t, nBank));
    auto fBankFiles = [&]() { return tRecoveryCopies(sHome, nBank); };
    ASSERT_EQ(fBankFiles(), 1u);

    tsAnnsProgram next(wxYES);
    // She keeps what she held and leaves the copy of the bank for later.
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        next.prompts.aTexts.push_back(sText);
        return sText.find(L"Restore your unsaved") != std::wstring::npos ? wxCANCEL : wxYES;
    });
    ASSERT_TRUE(next.Open(t, &sWhy)) << sWhy;
    EXPECT_TRUE(t.Find(next.doc.doc, L"apple unsaved")) << "the entry still held gets its change back";
    EXPECT_TRUE(t.Find(next.doc.doc, L"bank of bob")) << "the one taken over shows what is stored";
    EXPECT_EQ(next.prompts.Count(L"by bob"), 1) << Narrow(next.Asked());
    EXPECT_EQ(fBankFiles(), 1u) << "her copy of the bank stays";
}

// Ann's program dies holding two entries with unsaved changes; Bob's
// program takes one over and holds it, unsaved. Her next start keeps what
// she still holds and restores its change; the other's copy cannot go back:
// it is named with its holder and where the copy stays, which stays.
TEST_P(SessionServers, ARestartNamesEachCopyItCouldNotPutBackWithItsHolderAndKeepsIt)
{
    std::string sHome = MakeTempDir("sessions-not-put-back");
    tcEnvGuard data("XDG_DATA_HOME", sHome.c_str());
    tsTwoInstances t;
    std::string sWhy;
    ASSERT_TRUE(tMakeWithoutUser(t, GetParam(), &sWhy)) << sWhy;
    const unsigned nBank = tAnnDiesWithBankAndAppleUnsaved(t);
    ASSERT_GT(nBank, 0u);
    ASSERT_TRUE(t.Sql(L"UPDATE $checkouts SET user_id = ?, session_id = ? WHERE node_id = ?",
                      {static_cast<int>(t.docB.doc.GetCurrentUser()->m_nID), t.b.m_nSessionID,
                       static_cast<int>(nBank)}));
    ASSERT_EQ(tRecoveryCopies(sHome, nBank), 1u);

    tsAnnsProgram next(wxYES);
    // She keeps what she held, and is not asked to take the bank back.
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        next.prompts.aTexts.push_back(sText);
        return sText.find(L"Restore your unsaved") != std::wstring::npos ? wxCANCEL : wxYES;
    });
    const std::string sOut = tCaptureLog([&] { ASSERT_TRUE(next.Open(t, &sWhy)); });
    ASSERT_TRUE(sWhy.empty()) << sWhy;
    EXPECT_TRUE(t.Find(next.doc.doc, L"apple unsaved")) << "the entry still held gets its change back";
    // The said text, all its lines.
    const size_t nSaid = sOut.find("could not be put back");
    ASSERT_NE(nSaid, std::string::npos) << sOut.substr(0, 4000);
    const std::string sSaid = sOut.substr(nSaid, sOut.find("\n", sOut.find("\n", nSaid) + 1) - nSaid);
    EXPECT_NE(sSaid.find("\"bank\" (taken over by bob)"), std::string::npos) << sOut.substr(0, 4000);
    EXPECT_NE(sSaid.find("entry_" + std::to_string(nBank)), std::string::npos) << sSaid;
    EXPECT_EQ(sSaid.find("apple"), std::string::npos) << sSaid;
    EXPECT_EQ(tRecoveryCopies(sHome, nBank), 1u) << "her copy of the bank stays";
}

// Ann's program dies holding the bank unsaved; Bob takes it over and saves
// it. Her next start, a run without a user, says so naming Bob and keeps
// her copy; the start after that asks again, and her answer decides: Yes
// puts her version into the entry, checked out to her, and her save stores
// it over Bob's; No gives it up, and the next start asks nothing. Yes while
// Bob holds the entry again restores nothing: said, naming Bob, and her copy
// stays for the start after.
TEST(Sessions, ACopyOfAnEntrySavedByAnotherIsOfferedAtEveryStartUntilTheUserAnswers)
{
    struct tsCase
    {
        const char* sLabel;
        int nAnswer;
        bool bHeldByBob;
    };
    for (const tsCase& k : {tsCase{"restored", wxYES, false}, tsCase{"discarded", wxNO, false},
                            tsCase{"held by Bob again", wxYES, true}})
    {
        SCOPED_TRACE(k.sLabel);
        const int nAnswer = k.nAnswer;
        std::string sHome = MakeTempDir("sessions-taken-offered");
        tcEnvGuard data("XDG_DATA_HOME", sHome.c_str());
        tsTwoInstances t;
        std::string sWhy;
        ASSERT_TRUE(tMakeWithoutUser(t, BACKEND_SQLITE, &sWhy)) << sWhy;
        tcEntry* pBank = t.Find(t.docA.doc, L"bank");
        ASSERT_TRUE(pBank);
        const unsigned nBank = pBank->GetID();
        ASSERT_GT(tDieHoldingUnsaved(t, {pBank},
                                     [&] {
                                         pBank->SetLemmaSign(L"bank unsaved");
                                         pBank->SetChanged(true, false);
                                     }),
                  0);
        t.a.m_nSessionID = 0;
        ASSERT_TRUE(tBobSavedItTakenOver(t, nBank));
        auto fBankFiles = [&]() { return tRecoveryCopies(sHome, nBank); };
        auto fStoredName = [&]() {
            std::wstring s;
            t.Quiet();
            if (t.b.m_pDb->ExecSql(L"SELECT name FROM " + t.sPrefix + L"entries WHERE node_id = ?",
                                   {tsDbValue(static_cast<int>(nBank)).m}) &&
                t.b.m_pDb->GetNext())
                t.b.m_pDb->GetDataText(1, s);
            t.b.m_pDb->CommitTrans();
            return s;
        };

        // A run without a user: said once, naming Bob; nothing given up.
        {
            tcTestDocument docC;
            tcClockedODBC c;
            tcNoUserInteraction noUser;
            const std::string sOut = tCaptureLog([&] {
                ASSERT_TRUE(qsave::OpenAll(c, docC.doc, t.sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
                c.m_pDb->CommitTrans();
            });
            size_t nSaid = 0;
            for (const std::string& s : tVisibleWarnings(sOut + "\n"))
                nSaid += s.find("did not end normally") != std::string::npos;
            EXPECT_EQ(nSaid, 1u) << sOut.substr(0, 3000);
            EXPECT_NE(sOut.find("\"bank of bob\" by bob, who has saved it since"), std::string::npos);
            EXPECT_NE(sOut.find("offered again at the next start"), std::string::npos);
            EXPECT_TRUE(t.Find(docC.doc, L"bank of bob"));
            EXPECT_EQ(fBankFiles(), 1u) << "her copy stays until she answers";
            c.DetachDoc();
        }
        EXPECT_EQ(fBankFiles(), 1u);
        if (k.bHeldByBob)
        {
            ASSERT_TRUE(t.Sql(L"INSERT INTO $checkouts (node_id, user_id, session_id, modified) VALUES (?, ?, ?, ?)",
                              {static_cast<int>(nBank), static_cast<int>(t.docB.doc.GetCurrentUser()->m_nID),
                               t.b.m_nSessionID, wxDateTime::Now()}));
        }

        // The next start asks once; the answer is hers.
        {
            tsAnnsProgram next(wxOK);
            tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
                next.prompts.aTexts.push_back(sText);
                return sText.find(L"Restore your unsaved version of \"bank of bob\"") != std::wstring::npos ? nAnswer
                                                                                                          : wxOK;
            });
            const std::string sOut = tCaptureLog([&] { ASSERT_TRUE(next.Open(t, &sWhy)) << sWhy; });
            EXPECT_EQ(next.prompts.Count(L"Restore your unsaved version of \"bank of bob\""), 1)
                << Narrow(next.Asked());
            EXPECT_EQ(next.prompts.Count(L"by bob"), 1) << Narrow(next.Asked());
            tcEntry* pShown = nullptr;
            for (const wchar_t* s : {L"bank unsaved", L"bank of bob"})
                if (!pShown)
                    pShown = t.Find(next.doc.doc, s);
            ASSERT_TRUE(pShown);
            EXPECT_EQ(pShown->GetID(), nBank);
            if (k.bHeldByBob)
            {
                EXPECT_EQ(std::wstring(pShown->GetLemmaSign()), L"bank of bob");
                EXPECT_FALSE(pShown->HasChanged());
                EXPECT_NE(sOut.find("could not be restored: bob holds it checked out"), std::string::npos)
                    << sOut.substr(0, 3000);
                EXPECT_EQ(fBankFiles(), 1u) << "her copy stays";
            }
            else if (nAnswer == wxYES)
            {
                EXPECT_EQ(std::wstring(pShown->GetLemmaSign()), L"bank unsaved");
                EXPECT_TRUE(pShown->HasChanged());
                EXPECT_EQ(next.io.GetNumCheckouts(), 1) << "checked out to her";
                std::vector<tcEntry*> aWritten;
                EXPECT_EQ(next.io.Save(aWritten), 0);
                next.io.m_pDb->CommitTrans();
                EXPECT_EQ(fStoredName(), L"bank unsaved") << "her save stores her version over Bob's";
            }
            else
            {
                EXPECT_EQ(std::wstring(pShown->GetLemmaSign()), L"bank of bob");
                EXPECT_FALSE(pShown->HasChanged());
                EXPECT_EQ(fStoredName(), L"bank of bob");
            }
            if (!k.bHeldByBob)
            {
                EXPECT_EQ(fBankFiles(), 0u) << "answered: the old copy is gone";
            }
        }

        // Answered: a later start asks nothing of it; else it asks again.
        {
            tsAnnsProgram later(wxOK);
            ASSERT_TRUE(later.Open(t, &sWhy)) << sWhy;
            EXPECT_EQ(later.prompts.Count(L"Restore your unsaved"), k.bHeldByBob ? 1 : 0);
            if (!k.bHeldByBob)
            {
                EXPECT_EQ(later.prompts.Count(L"bank"), 0);
            }
        }
    }
}

// A script's Save As through the document's own source fails on a file
// another program holds: the source stays the document's, as the program's
// own Save As leaves it. Its next check-out and save work, and its session
// still runs.
TEST(Sessions, AFailedSaveAsThroughTheSourceLeavesItTheDocumentsSource)
{
    if (access("/usr/bin/sqlite3", X_OK) != 0)
        GTEST_SKIP() << "the sqlite3 shell is not installed; scripts/setup installs it";
    tsTwoInstances t;
    std::string sWhy;
    tcNoUserInteraction noUser;
    ASSERT_TRUE(t.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    tcEntry* pApple = t.Find(t.docA.doc, L"apple");
    ASSERT_NE(pApple, nullptr);
    const wxString sBefore = t.a.GetDatasource();
    const int nSession = t.a.m_nSessionID;
    ASSERT_GT(nSession, 0);
    t.Quiet();
    {
        // Readers still read: only the write into the file is refused.
        tcFileLocker locker(t.a.SQLiteFilePath(), false);
        ASSERT_GT(locker.Pid(), 0);
        for (int i = 0; i < 100 && t.a.LockHolderText().find(L"sqlite3") == std::wstring::npos; ++i)
            wxMilliSleep(50);
        const std::wstring sNew =
            t.sSource.substr(0, t.sSource.find(L'|')) + L"|copy" + std::to_wstring(getpid()) + L"_";
        t.a.ClearSaveErrors();
        EXPECT_EQ(t.a.SaveAs(sNew.c_str(), nullptr), -1);
        std::string sErrors;
        for (const auto& e : t.a.GetSaveErrors())
            sErrors += Narrow(e) + "\n";
        EXPECT_NE(sErrors.find("locked by another program"), std::string::npos) << sErrors;
    }
    t.Quiet();
    EXPECT_TRUE(t.a.GetDatasource() == sBefore) << "the source stays on its database";
    EXPECT_EQ(t.a.m_nSessionID, nSession);
    EXPECT_EQ(tSessionState(t, nSession), 1) << "the session still runs";
    tcCheckout status;
    teChangedStatus e = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(t.a.RequestCheckout(pApple, status, e)) << "the next check-out works";
    t.Quiet();
    pApple->SetLemmaSign(L"apple after the failed Save As");
    pApple->SetChanged(true, false);
    std::vector<tcEntry*> aSaved;
    t.a.ClearSaveErrors();
    EXPECT_EQ(t.a.Save(aSaved), 0) << Narrow(t.a.GetSaveErrors().empty() ? L"" : t.a.GetSaveErrors()[0]);
    t.Quiet();
    bool bGone = false;
    ASSERT_TRUE(t.b.CheckDocUpToDate(nullptr, bGone));
    t.Quiet();
    EXPECT_NE(t.Find(t.docB.doc, L"apple after the failed Save As"), nullptr);
}

// A script's Save As through the document's own source is refused (a file
// that cannot grow, a file another program holds): the source goes back to
// its database, and once the program ends normally no session of it runs
// there, so that the user's next start is told of no abnormal end.
TEST(Sessions, AFailedSaveAsThroughTheSourceLeavesNoSessionRunningAfterANormalEnd)
{
    if (access("/usr/bin/sqlite3", X_OK) != 0)
        GTEST_SKIP() << "the sqlite3 shell is not installed; scripts/setup installs it";
    for (const bool bLocked : {false, true})
    {
        SCOPED_TRACE(bLocked ? "the file is held by another program" : "the file cannot grow");
        tsTwoInstances t;
        std::string sWhy;
        tcNoUserInteraction noUser;
        ASSERT_TRUE(t.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
        const int nSession = t.a.m_nSessionID;
        ASSERT_GT(nSession, 0);
        t.Quiet();
        const std::wstring sNew =
            t.sSource.substr(0, t.sSource.find(L'|')) + L"|copy" + std::to_wstring(getpid()) + L"_";
        {
            struct stat st;
            ASSERT_EQ(stat(wxString(t.a.SQLiteFilePath()).utf8_string().c_str(), &st), 0);
            std::unique_ptr<tcFileSizeLimit> pFull;
            std::unique_ptr<tcFileLocker> pLocker;
            if (bLocked)
            {
                // Readers still read: only the write into the file is refused.
                pLocker = std::make_unique<tcFileLocker>(t.a.SQLiteFilePath(), false);
                ASSERT_GT(pLocker->Pid(), 0);
                for (int i = 0; i < 100 && t.a.LockHolderText().find(L"sqlite3") == std::wstring::npos; ++i)
                    wxMilliSleep(50);
            }
            else
                pFull = std::make_unique<tcFileSizeLimit>(static_cast<rlim_t>(st.st_size));
            t.a.ClearSaveErrors();
            EXPECT_EQ(t.a.SaveAs(sNew.c_str(), nullptr), -1);
        }
        t.Quiet();
        EXPECT_EQ(t.a.m_nSessionID, nSession) << "the session goes on";
        // The program ends normally.
        t.a.EndSession();
        EXPECT_EQ(tSessionState(t, nSession), 0) << "the session ended normally";
        // Ann's next start, once the program's process is gone, is told of
        // nothing.
        ASSERT_TRUE(t.Sql(L"UPDATE $sessions SET pid = ? WHERE session_id = ?", {tDeadPid(), nSession}));
        tsAnnsProgram next(wxYES);
        ASSERT_TRUE(next.Open(t, &sWhy)) << sWhy;
        EXPECT_EQ(next.prompts.Count(L"did not end normally"), 0);
    }
}

// A script's Save As through the document's own source succeeds, holding a
// check-out: the old database's session ends there as a close ends it (no
// check-out, no log-on and no running session left behind, so that the
// user's next start there is told of no abnormal end), and the new database
// gets the program's session, under which its next check-out is recorded.
TEST_P(SessionServers, ASaveAsThroughTheSourceEndsTheOldSessionAndStartsOneInTheNewDatabase)
{
    tsTwoInstances t;
    std::string sWhy;
    tcNoUserInteraction noUser;
    ASSERT_TRUE(t.Make(GetParam(), &sWhy)) << sWhy;
    const int nOld = t.a.m_nSessionID;
    ASSERT_GT(nOld, 0);
    tcEntry* pApple = t.Find(t.docA.doc, L"apple");
    ASSERT_NE(pApple, nullptr);
    tcCheckout status;
    teChangedStatus e = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(t.a.RequestCheckout(pApple, status, e));
    t.Quiet();
    ASSERT_EQ(t.Checkouts().count(static_cast<int>(pApple->GetID())), 1u);
    const std::wstring sNewPrefix = L"copy" + std::to_wstring(getpid()) + L"_";
    const std::wstring sNew = t.sSource.substr(0, t.sSource.find(L'|')) + L"|" + sNewPrefix;
    {
        // The server's log-on, for the new prefix too.
        tcODBC probe;
        probe.m_sDataSourceName = t.sSource.substr(0, t.sSource.find(L'|'));
        probe.m_sTablePrefix = sNewPrefix;
        RememberDbLogon(probe, t.info);
    }
    t.a.ClearSaveErrors();
    ASSERT_EQ(t.a.SaveAs(sNew.c_str(), nullptr), 1)
        << Narrow(t.a.GetSaveErrors().empty() ? L"" : t.a.GetSaveErrors()[0]);
    t.Quiet();
    EXPECT_TRUE(t.a.GetDatasource() == wxString(sNew)) << "the source serves the new database";
    EXPECT_EQ(tSessionState(t, nOld), 0) << "the old database's session ended normally";
    EXPECT_EQ(tLoggedIn(t, L"ann"), 0) << "Ann is logged off in the old database";
    EXPECT_TRUE(t.Checkouts().empty()) << "the old check-out was given back";

    // The new database's sessions table holds the program's running session.
    const int nNew = t.a.m_nSessionID;
    ASSERT_GT(nNew, 0) << "a session runs in the new database";
    auto newState = [&](int nSession) {
        t.Quiet();
        int n = -1;
        if (t.b.m_pDb->ExecSql(L"SELECT state, pid FROM " + sNewPrefix + L"sessions WHERE session_id = ?",
                               {tsDbValue(nSession).m}) &&
            t.b.m_pDb->GetNext())
        {
            int32_t v = 0, nPid = 0;
            if (t.b.m_pDb->GetDataInt(1, v) && t.b.m_pDb->GetDataInt(2, nPid) && nPid == getpid())
                n = v;
        }
        t.b.m_pDb->CommitTrans();
        return n;
    };
    EXPECT_EQ(newState(nNew), 1) << "the new session runs, named by this program";
    ASSERT_TRUE(t.a.RequestCheckout(pApple, status, e)) << "a check-out in the new database works";
    t.Quiet();
    EXPECT_EQ(status.m_nSessionID, nNew) << "and is recorded under the new session";

    // Ann's next start in the old database, once this program is gone, is
    // told of nothing.
    ASSERT_TRUE(t.Sql(L"UPDATE $sessions SET pid = ? WHERE session_id = ?", {tDeadPid(), nOld}));
    {
        tsAnnsProgram next(wxYES);
        ASSERT_TRUE(next.Open(t, &sWhy)) << sWhy;
        EXPECT_EQ(next.prompts.Count(L"did not end normally"), 0);
        EXPECT_EQ(next.prompts.Count(L"already a user with this name"), 0);
    }
    t.a.EndSession();
    EXPECT_EQ(newState(nNew), 0) << "the new session ends normally";
}
