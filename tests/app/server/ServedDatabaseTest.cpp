// A database document served by the real program, with this process as a
// client program: the client's save lands in the database file by the
// server's own save, the program's edit reaches the client's next poll, and
// the client hears of the program's close and turns read-only.
#include "../database/vkTwoInstances.h"
#include "vkRunningProgram.h"
#include "vkServerFixture.h"

#include "database/vkODBC.h"
#include "foundation/vkPrompt.h"
#include "server/ClientIO.h"
#include "scripting/vkScripts.h"
#include "../../support/vkDbDocumentFixture.h"
#include "../../support/vkTestSupport.h"
#include "../../support/vkLogCapture.h"
#include "../../support/vkFileSizeLimit.h"
#include "dbcache/tcDbTable.h"

#include <gtest/gtest.h>

#include <wx/dir.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <optional>
#include <thread>

using namespace qserver;

namespace
{
std::wstring NoteOf(tcEntry* e);
void Quiet(tcODBC& s);

// Whether the database file holds the text now, as the database itself
// answers another reader (in UTF-8 or UTF-16, as text or in a blob).
bool FileHolds(const std::wstring& sConnection, const std::wstring& sText)
{
    const size_t nAt = sConnection.find(L"Database=");
    if (nAt == std::wstring::npos)
        return false;
    const std::wstring sFile = sConnection.substr(nAt + 9, sConnection.find(L';', nAt) - nAt - 9);
    // Waits for a writer of the moment rather than read nothing; a dump
    // that a busy file cut short is read again, since it tells nothing of
    // what the file holds.
    std::string sDump;
    for (int nTry = 0; nTry < 6; ++nTry)
    {
        FILE* p =
            popen(("sqlite3 -readonly -cmd '.timeout 10000' '" + qtest::Narrow(sFile) + "' .dump 2>&1").c_str(), "r");
        sDump.clear();
        char aBuf[65536];
        for (size_t n; p && (n = fread(aBuf, 1, sizeof aBuf, p)) > 0;)
            sDump.append(aBuf, n);
        // A shell that ended with a failure read less than the file holds,
        // whatever words its message used.
        const int nStatus = p ? pclose(p) : -1;
        if (nStatus == 0 && sDump.find("database is locked") == std::string::npos &&
            sDump.find("ERROR") == std::string::npos)
            break;
    }
    std::string sHex8, sHex16;
    static const char* kHex = "0123456789abcdef";
    for (wchar_t c : sText)
    {
        sHex8 += {kHex[(c >> 4) & 15], kHex[c & 15]};
        sHex16 += {kHex[(c >> 4) & 15], kHex[c & 15], '0', '0'};
    }
    std::string sLower = sDump;
    for (char& c : sLower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return sDump.find(qtest::Narrow(sText)) != std::string::npos || sLower.find(sHex8) != std::string::npos ||
           sLower.find(sHex16) != std::string::npos;
}

// Waits for a step of a real program: nMs is scaled by the build and the
// machine's load.
bool WaitFor(const std::function<bool()>& f, int nMs)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(nMs));
    while (std::chrono::steady_clock::now() < tEnd)
    {
        if (f())
            return true;
        // The event loop runs meanwhile, as a program's does: a client that
        // found its server silent hears it answer again from its watch.
        qtest::PumpEvents(250);
    }
    return f();
}

// Opens the database that the program on the port serves in doc as the
// user; false (with the failure added) when it did not open.
bool tOpenClient(unsigned nPort, tcDocument& doc, tcClientIO& io, const wchar_t* sUser, const std::wstring& sPassword)
{
    doc.CreateDoc(L"");
    io.AttachDoc(&doc);
    io.SetAuthCredentials(sUser, sPassword);
    // The serving program's answers are bounded as any step of a real
    // program is.
    io.SetReplyTimeouts(qtest::BoundMs(tcClientIO::REPLY_TIMEOUT_SECONDS * 1000) / 1000,
                        qtest::BoundMs(tcClientIO::WATCH_REPLY_TIMEOUT_SECONDS * 1000) / 1000);
    int nPercent = 0;
    std::vector<wchar_t> aBuffer(8192);
    if (io.OpenDatasource((L"http://127.0.0.1:" + std::to_wstring(nPort) + L"/jsonrpc/").c_str()) != 1 ||
        io.LoadDictionary(nPercent, aBuffer.data()) != 0)
    {
        ADD_FAILURE() << "the client could not open the served database";
        return false;
    }
    return true;
}

// Serves the database sSource from a program of its own and opens it in
// doc as bob through io; the program, or null (with the failure added) when
// a step failed.
std::unique_ptr<tcRunningProgram> tServeAndOpen(const char* sTag, const std::wstring& sSource, tcDocument& doc,
                                                tcClientIO& io, unsigned& nPort)
{
    const std::string sHome = qtest::MakeTempDir(sTag) + "/home";
    mkdir(sHome.c_str(), 0700);
    nPort = static_cast<unsigned>(qtest::FreeLoopbackPort());
    const std::string sDoc = "ann:" + qtest::Narrow(qtest::DbFixturePassword()) + "?odbc|" + qtest::Narrow(sSource);
    auto pProgram = std::make_unique<tcRunningProgram>(
        sHome, std::vector<std::string>{"--serversetting", "port=" + std::to_string(nPort), "--serverstart", sDoc});
    const unsigned nAt = nPort;
    // The last answer is told with a failure: no answer, or one without
    // the document, says which step the program had not reached.
    tsHTTPReply last;
    if (!WaitFor(
            [&] {
                last = Get(nAt, RPC("ServerStatus"));
                return last.sBody.find("\"databases\":\"1\"") != std::string::npos;
            },
            60000))
    {
        ADD_FAILURE() << "the program did not serve the database; its last status answer: "
                      << (last.bOK ? std::to_string(last.nStatus) + " " + last.sBody : std::string("none")) << "\n"
                      << pProgram->HowItEnded() << "\n"
                      << pProgram->Log() << "\n--- its server log:\n"
                      << pProgram->ServerLog();
        return nullptr;
    }
    return tOpenClient(nPort, doc, io, L"bob", L"pw2") ? std::move(pProgram) : nullptr;
}

// Opens the served database in doc as a further client, logged on as ann.
bool tOpenAnotherClient(unsigned nPort, tcDocument& doc, tcClientIO& io)
{
    return tOpenClient(nPort, doc, io, L"ann", qtest::DbFixturePassword());
}

// A new database of the backend holding the small save fixture; false
// with why.
bool tNewServedDatabase(qtest::teBackend eBackend, std::wstring& sSource, tsDbConnectInfo& info, std::string& sWhy)
{
    if (!qpoll::NewTwoInstanceTarget(eBackend, sSource, info, &sWhy))
        return false;
    qsave::tcSaveTermbase tb;
    tcODBC s;
    s.SetDoc(&tb.doc);
    if (s.SaveAs(sSource.c_str(), nullptr) != 1)
    {
        sWhy = "the fixture could not be saved to the database";
        return false;
    }
    return true;
}

// A served database (SQLite unless told) holding the save fixture and two
// clients of it, A logged on as bob and B as ann; their recovery files go
// into a folder of the test's.
struct tcTwoServedClients
{
    explicit tcTwoServedClients(const char* sTag, qtest::teBackend eBackend = qtest::BACKEND_SQLITE)
        : sClientData(qtest::MakeTempDir(std::string(sTag) + "-client")), data("XDG_DATA_HOME", sClientData.c_str())
    {
        std::string sWhy;
        if (!tNewServedDatabase(eBackend, sSource, info, sWhy))
        {
            ADD_FAILURE() << sWhy;
            return;
        }
        // The serving program has no remembered log-on of a database
        // server: it is given in the connection text.
        std::wstring sServed = sSource;
        if (!info.sUser.empty())
            sServed.insert(sServed.find(L'|'), L";UID=" + info.sUser + L";PWD=" + info.sPassword);
        pProgram = tServeAndOpen(sTag, sServed, docA, ioA, nPort);
        bOpen = pProgram && tOpenAnotherClient(nPort, docB, ioB);
    }
    ~tcTwoServedClients()
    {
        pProgram.reset();
        for (auto* p : {&ioA, &ioB})
            if (tcDocument* pDoc = p->GetDoc())
            {
                p->DetachDoc();
                pDoc->DeleteDoc();
                pDoc->ClearDeleted();
            }
    }

    // Opens the database directly, as the program of another user (ann) on
    // it does; false with the failure added.
    bool OpenDirect(tcODBC& direct, tcDocument& doc)
    {
        std::string sWhy;
        const bool bOpen = qsave::OpenAll(direct, doc, sSource, L"ann", qtest::DbFixturePassword(), &sWhy);
        EXPECT_TRUE(bOpen) << sWhy;
        Quiet(direct);
        return bOpen;
    }

    qtest::tcNoUserInteraction noUser;
    std::string sClientData;
    qtest::tcEnvGuard data;
    tsDbConnectInfo info;
    std::wstring sSource;
    unsigned nPort = 0;
    tcDocument docA, docB;
    tcClientIO ioA, ioB;
    std::unique_ptr<tcRunningProgram> pProgram;
    bool bOpen = false;
};
} // namespace

TEST(ServedDatabase, AClientsSaveIsStoredTheProgramsEditReachesTheClientAndTheCloseIsTold)
{
    qtest::tcNoUserInteraction noUser;
    tsDbConnectInfo info;
    std::wstring sSource;
    std::string sWhy;
    ASSERT_TRUE(qpoll::NewTwoInstanceTarget(qtest::BACKEND_SQLITE, sSource, info, &sWhy)) << sWhy;
    {
        qsave::tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(1, s.SaveAs(sSource.c_str(), nullptr));
    }
    unsigned nPort = 0;
    tcDocument doc;
    tcClientIO io;
    auto pProgram = tServeAndOpen("served-db", sSource, doc, io, nPort);
    ASSERT_TRUE(pProgram);
    tcEntry* pBank = nullptr;
    for (tcNode* p : doc.GetSection(0)->GetChildren())
        if (std::wstring(static_cast<tcEntry*>(p)->GetLemmaSign()) == L"bank")
            pBank = static_cast<tcEntry*>(p);
    ASSERT_NE(nullptr, pBank);

    // Bob's save: in the file once the program's queued save ran.
    bool bDeleted = false;
    ASSERT_TRUE(io.LoadEntry(pBank, bDeleted, true));
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(io.RequestCheckout(pBank, status, eChanged));
    pBank->SetAttributeSByID(qsave::A_NOTE, L"noted by bob");
    pBank->SetChanged(true, false);
    std::vector<tcEntry*> aUnused;
    ASSERT_EQ(1, io.Save(aUnused));
    EXPECT_TRUE(WaitFor([&] { return FileHolds(info.sConnectionString, L"noted by bob"); }, 30000))
        << pProgram->Log();

    // The program's own edit (through its edit method, as a web page makes
    // it): in Bob's copy at his next poll, and in the file.
    const std::string sAuth =
        Get(nPort, RPC("Auth", "{\"username\":\"ann\",\"password\":\"" + qtest::Narrow(qtest::DbFixturePassword()) +
                                   "\"}"))
            .sBody;
    const size_t nAt = sAuth.find("\"authsessionid\":\"");
    ASSERT_NE(std::string::npos, nAt) << sAuth;
    const std::string sAnn = sAuth.substr(nAt + 17, 32);
    const std::string sID = std::to_string(pBank->GetID());
    const std::string sEdit =
        Get(nPort, RPC("EditEntry", "{\"authsessionid\":\"" + sAnn + "\",\"entryid\":\"" + sID +
                                        "\",\"fieldlist\":{\"0\":{\"idNode\":\"" + sID +
                                        "\",\"AttrName\":\"Note\",\"AttrValue\":\"edited by ann\"}}}"))
            .sBody;
    ASSERT_NE(std::string::npos, sEdit.find("\"succeeded\":\"y\"")) << sEdit;
    ASSERT_TRUE(io.PollForUpdates());
    EXPECT_STREQ(L"edited by ann", pBank->GetAttributeSByID(qsave::A_NOTE));
    EXPECT_TRUE(WaitFor([&] { return FileHolds(info.sConnectionString, L"edited by ann"); }, 30000))
        << pProgram->Log();

    // The program ends (as its window's close does) while Bob polls twice
    // a second: he hears of it within two polls of its end and his copy
    // turns read-only.
    ASSERT_TRUE(pProgram->SignalProgram(SIGTERM));
    int nPollsAfterEnd = 0;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(20000));
    while (io.GetServerEnded().empty() && std::chrono::steady_clock::now() < tEnd)
    {
        io.PollForUpdates();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (!pProgram->WaitForProgramEnd(0))
            continue;
        if (++nPollsAfterEnd > 2)
            break;
    }
    EXPECT_FALSE(io.GetServerEnded().empty()) << pProgram->HowItEnded();
    EXPECT_EQ(nullptr, doc.GetCurrentUser());
    EXPECT_FALSE(io.RequestCheckout(pBank, status, eChanged));

    io.DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
}

// Another program on the same database holds the entry a client wants: the
// client's check-out is refused as that program's own would be, and a save
// of the entry without one is refused too, the holder's version left as it
// is in the database and in the served copy, the client's text kept.
TEST(ServedDatabase, AClientsSaveOfAnEntryAnotherProgramHoldsIsNotWrittenOverTheHolder)
{
    qtest::tcNoUserInteraction noUser;
    tsDbConnectInfo info;
    std::wstring sSource;
    std::string sWhy;
    ASSERT_TRUE(qpoll::NewTwoInstanceTarget(qtest::BACKEND_SQLITE, sSource, info, &sWhy)) << sWhy;
    {
        qsave::tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(1, s.SaveAs(sSource.c_str(), nullptr));
    }
    qtest::tcTestDocument otherDoc;
    tcODBC other;
    ASSERT_TRUE(qsave::OpenAll(other, otherDoc.doc, sSource, L"bob", L"pw2", &sWhy)) << sWhy;
    tcCheckout held;
    teChangedStatus eHeld = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(other.RequestCheckout(qpoll::tsTwoInstances::Find(otherDoc.doc, L"bank"), held, eHeld));
    // An open read on the embedded file would hold up the program's writes.
    other.m_pDb->CommitTrans();

    unsigned nPort = 0;
    tcDocument doc;
    tcClientIO io;
    auto pProgram = tServeAndOpen("served-db-held", sSource, doc, io, nPort);
    ASSERT_TRUE(pProgram);
    tcEntry* pBank = qpoll::tsTwoInstances::Find(doc, L"bank");
    ASSERT_NE(nullptr, pBank);
    bool bDeleted = false;
    ASSERT_TRUE(io.LoadEntry(pBank, bDeleted, true));
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    EXPECT_FALSE(io.RequestCheckout(pBank, status, eChanged));
    EXPECT_EQ(CHECKOUT_CHECKEDOUT, status.m_nStatus);
    // The reply's reason names the holder, which its code does not.
    EXPECT_EQ(L"It is checked out in the database to bob.", status.m_sWhy);
    EXPECT_EQ(0, io.GetNumCheckouts());
    pBank->SetAttributeSByID(qsave::A_NOTE, L"noted by bob");
    pBank->SetChanged(true, false);
    std::vector<tcEntry*> aUnused;
    const std::string sOut = tCaptureLog([&] { EXPECT_EQ(-1, io.Save(aUnused)); });
    EXPECT_NE(std::string::npos, sOut.find("your changes to it were not saved")) << sOut;
    // The client's copy shows the served one again, which never held it.
    EXPECT_NE(L"noted by bob", NoteOf(pBank));
    ASSERT_FALSE(io.GetLastKeptVersion().empty());
    EXPECT_NE(std::string::npos, qtest::ReadFile(qtest::Narrow(io.GetLastKeptVersion())).find("noted by bob"));
    std::remove(qtest::Narrow(io.GetLastKeptVersion()).c_str());
    // Nothing of it reaches the database, nor waits in the served copy for
    // the next save.
    std::this_thread::sleep_for(std::chrono::milliseconds(qtest::ScaledMs(1500)));
    EXPECT_FALSE(FileHolds(info.sConnectionString, L"noted by bob"));
    EXPECT_EQ(1, other.GetNumCheckouts());

    // Bob's program is gone without giving the entry back: the client is
    // told so, and who can take the check-out over.
    const pid_t nDead = fork();
    if (nDead == 0)
        _exit(0);
    ASSERT_GT(nDead, 0);
    waitpid(nDead, nullptr, 0);
    ASSERT_TRUE(other.m_pDb->ExecSql(L"UPDATE " + sSource.substr(sSource.find(L'|') + 1) +
                                         L"sessions SET pid = ? WHERE session_id = ?",
                                     {qtest::tsDbValue(static_cast<int>(nDead)).m,
                                      qtest::tsDbValue(other.m_nSessionID).m}) &&
                other.m_pDb->CommitTrans());
    const std::wstring sEnded = L"bob's program on this machine (process " + std::to_wstring(nDead) +
                                L") has ended without giving the entry back";
    tcCheckout gone;
    // The serving program looks at a holder again after a few seconds.
    EXPECT_TRUE(WaitFor(
        [&] {
            io.GetCheckoutStatus(pBank, gone, false);
            return gone.m_sWhy.find(sEnded) != std::wstring::npos;
        },
        30000))
        << qtest::Narrow(gone.m_sWhy);
    EXPECT_EQ(CHECKOUT_CHECKEDOUT, gone.m_nStatus);
    EXPECT_NE(std::wstring::npos, gone.m_sWhy.find(L"Only the user of the serving program can take the check-out over."))
        << qtest::Narrow(gone.m_sWhy);
    EXPECT_FALSE(io.RequestCheckout(pBank, status, eChanged));
    EXPECT_EQ(0u, status.m_sWhy.rfind(L"It is checked out in the database to bob. " + sEnded, 0))
        << qtest::Narrow(status.m_sWhy);

    pProgram.reset();
    io.DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
    other.DetachDoc();
    other.ODBC_Destroy();
}

namespace
{
// The note of the entry as the database holds it, read by a program of its
// own on the file.
std::wstring StoredNote(const std::wstring& sSource, unsigned nID)
{
    qtest::tcTestDocument doc;
    tcODBC reader;
    std::string sWhy;
    std::wstring s = L"(unreadable)";
    if (qsave::OpenAll(reader, doc.doc, sSource, L"bob", L"pw2", &sWhy))
    {
        if (tcEntry* e = qpoll::tsTwoInstances::FindID(doc.doc, nID))
        {
            bool bDeleted = false;
            reader.LoadEntry(e, bDeleted, false);
            const wchar_t* p = e->GetAttributeSByID(qsave::A_NOTE);
            s = p ? p : L"";
        }
        if (reader.m_pDb)
            reader.m_pDb->CommitTrans();
    }
    reader.DetachDoc();
    reader.ODBC_Destroy();
    return s;
}

std::wstring NoteOf(tcEntry* e)
{
    const wchar_t* p = e ? e->GetAttributeSByID(qsave::A_NOTE) : nullptr;
    return p ? p : L"";
}

// The other program's read transactions would hold up the serving
// program's writes on the embedded file.
void Quiet(tcODBC& s)
{
    if (s.m_pDb && tDbTableOpenTransactions(s.m_pDb).empty())
        s.m_pDb->CommitTrans();
}
} // namespace

// Three programs on one database: the serving program, a client of it, and a
// program that opens the database directly. They take turns on one entry;
// each turn starts from what the other saved, so every edit is found once,
// and the client's view equals the database after its next poll.
namespace
{
void TakeTurns(qtest::teBackend eBackend)
{
    qtest::tcNoUserInteraction noUser;
    tsDbConnectInfo info;
    std::wstring sSource;
    std::string sWhy;
    ASSERT_TRUE(qpoll::NewTwoInstanceTarget(eBackend, sSource, info, &sWhy)) << sWhy;
    {
        qsave::tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(1, s.SaveAs(sSource.c_str(), nullptr));
    }
    // The serving program has no remembered log-on of the database server:
    // it is given in the connection text.
    std::wstring sServed = sSource;
    if (!info.sUser.empty())
        sServed.insert(sServed.find(L'|'), L";UID=" + info.sUser + L";PWD=" + info.sPassword);
    unsigned nPort = 0;
    tcDocument doc;
    tcClientIO io;
    auto pProgram = tServeAndOpen("served-db-turns", sServed, doc, io, nPort);
    ASSERT_TRUE(pProgram);
    tcEntry* pBank = qpoll::tsTwoInstances::Find(doc, L"bank");
    ASSERT_NE(nullptr, pBank);
    const unsigned nBank = pBank->GetID();
    bool bDeleted = false;
    ASSERT_TRUE(io.LoadEntry(pBank, bDeleted, true));

    qtest::tcTestDocument directDoc;
    tcODBC direct;
    ASSERT_TRUE(qsave::OpenAll(direct, directDoc.doc, sSource, L"ann", qtest::DbFixturePassword(), &sWhy)) << sWhy;
    Quiet(direct);

    std::wstring sExpected = NoteOf(pBank);
    const int kTurns = 10;
    for (int i = 0; i < kTurns; ++i)
    {
        SCOPED_TRACE("turn " + std::to_string(i));
        // The client: its check-out waits until the direct program's save
        // gave the entry back, and brings what that saved.
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(WaitFor([&] { return io.RequestCheckout(pBank, status, eChanged); }, 30000)) << pProgram->Log();
        ASSERT_EQ(sExpected, NoteOf(pBank));
        sExpected += L" b" + std::to_wstring(i);
        pBank->SetAttributeSByID(qsave::A_NOTE, sExpected.c_str());
        pBank->SetChanged(true, false);
        std::vector<tcEntry*> aUnused;
        ASSERT_EQ(1, io.Save(aUnused)) << pProgram->Log();

        // The direct program: its check-out waits until the serving
        // program's save wrote the client's edit and gave the entry back.
        tcEntry* pDirect = nullptr;
        ASSERT_TRUE(WaitFor(
            [&] {
                pDirect = qpoll::tsTwoInstances::FindID(directDoc.doc, nBank);
                tcCheckout s;
                teChangedStatus e = CHANGEDSTATUS_NONE;
                const bool b = pDirect && direct.RequestCheckout(pDirect, s, e);
                Quiet(direct);
                return b;
            },
            30000))
            << pProgram->Log();
        pDirect = qpoll::tsTwoInstances::FindID(directDoc.doc, nBank);
        ASSERT_NE(nullptr, pDirect);
        ASSERT_TRUE(direct.LoadEntry(pDirect, bDeleted, false));
        ASSERT_EQ(sExpected, NoteOf(pDirect));
        sExpected += L" a" + std::to_wstring(i);
        pDirect->SetAttributeSByID(qsave::A_NOTE, sExpected.c_str());
        pDirect->SetChanged(true, false);
        std::vector<tcEntry*> aWritten;
        ASSERT_EQ(0, direct.Save(aWritten));
        Quiet(direct);
    }
    // Every one of the twenty edits is stored, once, in order.
    EXPECT_EQ(sExpected, StoredNote(sSource, nBank));
    // The client hears of the last one at a poll after the serving program
    // looked at the database, with no check-out of its own.
    EXPECT_TRUE(WaitFor(
        [&] {
            io.PollForUpdates();
            return NoteOf(qpoll::tsTwoInstances::FindID(doc, nBank)) == sExpected;
        },
        40000))
        << qtest::Narrow(NoteOf(qpoll::tsTwoInstances::FindID(doc, nBank))) << "\n"
        << pProgram->Log();

    pProgram.reset();
    direct.DetachDoc();
    direct.ODBC_Destroy();
    io.DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
}
} // namespace

TEST(ServedDatabase, AClientAndADirectProgramTakingTurnsLoseNoEditAndTheClientFollowsTheDatabase)
{
    TakeTurns(qtest::BACKEND_SQLITE);
}

TEST(ServedDatabase, AClientAndADirectProgramTakingTurnsOnPostgreSQLLoseNoEdit)
{
    TakeTurns(qtest::BACKEND_POSTGRESQL);
}

// Two clients of the serving program and a program on the file itself save
// at the same moments, each its own entry, twenty times: a save answered
// as done is in the database at once, one refused is refused to its
// sender, and the last stored version of each entry is its last save.
TEST(ServedDatabase, TwoClientsAndADirectProgramSavingAtOnceStoreEverySaveTheyAreToldOf)
{
    tcTwoServedClients two("served-db-three");
    ASSERT_TRUE(two.bOpen);
    const tsDbConnectInfo& info = two.info;
    const std::wstring& sSource = two.sSource;
    tcDocument &docA = two.docA, &docB = two.docB;
    tcClientIO &ioA = two.ioA, &ioB = two.ioB;
    const auto& pProgram = two.pProgram;
    std::string sWhy;
    qtest::tcTestDocument directDoc;
    tcODBC direct;
    ASSERT_TRUE(qsave::OpenAll(direct, directDoc.doc, sSource, L"bob", L"pw2", &sWhy)) << sWhy;
    Quiet(direct);

    struct tsParty
    {
        const char* sName;
        std::function<int(const std::wstring&)> fSave;
        std::vector<std::wstring> aStored;
        int nRefused = 0;
        std::string sUntold;
    };
    // One edit and save of the party's entry; 1 when told it is stored.
    auto fClient = [&](tcDocument& doc, tcClientIO& io, const wchar_t* sLemma) {
        return [&doc, &io, sLemma](const std::wstring& sNote) {
            tcEntry* p = qpoll::tsTwoInstances::Find(doc, sLemma);
            bool bDeleted = false;
            tcCheckout status;
            teChangedStatus eChanged = CHANGEDSTATUS_NONE;
            if (!p || !io.LoadEntry(p, bDeleted, true) || !io.RequestCheckout(p, status, eChanged))
                return 0;
            p->SetAttributeSByID(qsave::A_NOTE, sNote.c_str());
            p->SetChanged(true, false);
            std::vector<tcEntry*> aUnused;
            return io.Save(aUnused) >= 0 ? 1 : 0;
        };
    };
    tsParty aParties[] = {
        {"client one", fClient(docA, ioA, L"bank"), {}, 0, {}},
        {"client two", fClient(docB, ioB, L"apple"), {}, 0, {}},
        {"the direct program",
         [&](const std::wstring& sNote) {
             tcEntry* p = qpoll::tsTwoInstances::Find(directDoc.doc, L"Apfel");
             bool bDeleted = false;
             tcCheckout status;
             teChangedStatus eChanged = CHANGEDSTATUS_NONE;
             const bool bHeld = p && direct.RequestCheckout(p, status, eChanged) && direct.LoadEntry(p, bDeleted, false);
             Quiet(direct);
             if (!bHeld)
                 return 0;
             p->SetAttributeSByID(qsave::A_NOTE, sNote.c_str());
             p->SetChanged(true, false);
             std::vector<tcEntry*> aWritten;
             direct.ClearSaveErrors();
             const int n = direct.Save(aWritten);
             Quiet(direct);
             return n == 0 ? 1 : 0;
         },
         {},
         0,
         {}}};
    const int kSaves = 20;
    std::vector<std::thread> aThreads;
    for (tsParty& party : aParties)
        aThreads.emplace_back([&party, &info] {
            for (int i = 0; i < kSaves; ++i)
            {
                const std::wstring sNote = wxString::FromUTF8(party.sName).ToStdWstring() + L" save " + std::to_wstring(i);
                if (party.fSave(sNote) == 1)
                {
                    party.aStored.push_back(sNote);
                    // Told it is stored: the file holds it now.
                    if (!FileHolds(info.sConnectionString, sNote) && party.sUntold.empty())
                    {
                        // Whether it came late or never, for the report.
                        std::this_thread::sleep_for(std::chrono::seconds(3));
                        party.sUntold = qtest::Narrow(sNote) +
                                        (FileHolds(info.sConnectionString, sNote) ? " (in the file 3 s later)"
                                                                                  : " (not in the file 3 s later)");
                    }
                }
                else
                    ++party.nRefused;
            }
        });
    for (std::thread& t : aThreads)
        t.join();
    for (const tsParty& party : aParties)
    {
        SCOPED_TRACE(party.sName);
        EXPECT_TRUE(party.sUntold.empty()) << party.sUntold << " was answered as stored and is not\n"
                                           << pProgram->Log();
        EXPECT_FALSE(party.aStored.empty()) << party.nRefused << " refused";
        if (!party.aStored.empty())
        {
            EXPECT_TRUE(FileHolds(info.sConnectionString, party.aStored.back()));
        }
    }

    direct.DetachDoc();
    direct.ODBC_Destroy();
}

// Two writing clients of the serving program and a program on the file
// itself take turns on one entry, while the clients save other entries in
// between, for many rounds and several runs: whoever holds the entry is
// its only holder (a client's check-out stays held in the database over
// another client's save), and every saved edit is stored once, in order.
TEST(ServedDatabase, TwoClientsAndADirectProgramTakingTurnsNeverHoldOneEntryAtOnce)
{
    const int kRuns = 5, kRounds = 40;
    for (int nRun = 0; nRun < kRuns; ++nRun)
    {
        SCOPED_TRACE("run " + std::to_string(nRun));
        tcTwoServedClients two("served-db-holders");
        ASSERT_TRUE(two.bOpen);
        qtest::tcTestDocument directDoc;
        tcODBC direct;
        ASSERT_TRUE(two.OpenDirect(direct, directDoc.doc));
        const unsigned nBank = qpoll::tsTwoInstances::Find(two.docA, L"bank")->GetID();
        const unsigned nApple = qpoll::tsTwoInstances::Find(two.docA, L"apple")->GetID();
        std::wstring sExpected = StoredNote(two.sSource, nBank);
        bool bDeleted = false;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        // A client's check-out of the entry, its edit and its save.
        auto fClientTakes = [&](tcDocument& doc, tcClientIO& io, unsigned nID) {
            tcEntry* e = qpoll::tsTwoInstances::FindID(doc, nID);
            tcCheckout status;
            return e && io.LoadEntry(e, bDeleted, true) &&
                   WaitFor([&] { return io.RequestCheckout(e, status, eChanged); }, 30000);
        };
        auto fClientSaves = [&](tcDocument& doc, tcClientIO& io, unsigned nID, const std::wstring& sNote) {
            tcEntry* e = qpoll::tsTwoInstances::FindID(doc, nID);
            e->SetAttributeSByID(qsave::A_NOTE, sNote.c_str());
            e->SetChanged(true, false);
            std::vector<tcEntry*> aUnused;
            return io.Save(aUnused);
        };
        auto fDirectTakes = [&]() {
            tcEntry* e = qpoll::tsTwoInstances::FindID(directDoc.doc, nBank);
            tcCheckout status;
            const bool b = e && direct.RequestCheckout(e, status, eChanged);
            Quiet(direct);
            return b;
        };
        for (int nRound = 0; nRound < kRounds; ++nRound)
        {
            SCOPED_TRACE("round " + std::to_string(nRound));
            const std::wstring sRound = std::to_wstring(nRound);
            // A holds the entry; B saves another entry meanwhile.
            ASSERT_TRUE(fClientTakes(two.docA, two.ioA, nBank)) << two.pProgram->Log();
            ASSERT_EQ(sExpected, NoteOf(qpoll::tsTwoInstances::FindID(two.docA, nBank)));
            ASSERT_TRUE(fClientTakes(two.docB, two.ioB, nApple));
            ASSERT_EQ(1, fClientSaves(two.docB, two.ioB, nApple, L"apple " + sRound)) << two.pProgram->HowItEnded();
            // Nobody else may take it while A holds it.
            ASSERT_FALSE(fDirectTakes()) << "the direct program took the entry a client holds";
            tcCheckout statusB;
            tcEntry* pB = qpoll::tsTwoInstances::FindID(two.docB, nBank);
            ASSERT_FALSE(two.ioB.RequestCheckout(pB, statusB, eChanged)) << "two clients hold the entry";
            sExpected += L" a" + sRound;
            ASSERT_EQ(1, fClientSaves(two.docA, two.ioA, nBank, sExpected)) << two.pProgram->Log();

            // The direct program's turn, then B's.
            ASSERT_TRUE(WaitFor(fDirectTakes, 30000)) << two.pProgram->Log();
            tcEntry* pDirect = qpoll::tsTwoInstances::FindID(directDoc.doc, nBank);
            ASSERT_TRUE(direct.LoadEntry(pDirect, bDeleted, false));
            ASSERT_EQ(sExpected, NoteOf(pDirect));
            sExpected += L" d" + sRound;
            pDirect->SetAttributeSByID(qsave::A_NOTE, sExpected.c_str());
            pDirect->SetChanged(true, false);
            std::vector<tcEntry*> aWritten;
            ASSERT_EQ(0, direct.Save(aWritten));
            Quiet(direct);
            ASSERT_TRUE(fClientTakes(two.docB, two.ioB, nBank)) << two.pProgram->Log();
            ASSERT_EQ(sExpected, NoteOf(qpoll::tsTwoInstances::FindID(two.docB, nBank)));
            ASSERT_FALSE(fDirectTakes()) << "the direct program took the entry a client holds";
            sExpected += L" b" + sRound;
            ASSERT_EQ(1, fClientSaves(two.docB, two.ioB, nBank, sExpected)) << two.pProgram->Log();
        }
        EXPECT_EQ(sExpected, StoredNote(two.sSource, nBank));
        direct.DetachDoc();
        direct.ODBC_Destroy();
    }
}

// Two writing clients take turns on one entry of a served database
// without polling in between, as users at work do: when they poll at last,
// neither puts the other's earlier save over its own later one, and each
// shows what the database holds.
TEST(ServedDatabase, TwoWritingClientsTakingTurnsEachShowWhatTheDatabaseHoldsAfterTheirPolls)
{
    tcTwoServedClients two("served-db-turns");
    ASSERT_TRUE(two.bOpen);
    tcEntry* pFirst = qpoll::tsTwoInstances::Find(two.docA, L"bank");
    ASSERT_NE(nullptr, pFirst);
    const unsigned nID = pFirst->GetID();
    struct tsClient
    {
        tcDocument& doc;
        tcClientIO& io;
        const wchar_t* sName;
    } aClients[] = {{two.docB, two.ioB, L"ann"}, {two.docA, two.ioA, L"bob"}};
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        SCOPED_TRACE("round " + std::to_string(nRound));
        for (tsClient& c : aClients)
        {
            tcEntry* e = qpoll::tsTwoInstances::FindID(c.doc, nID);
            ASSERT_NE(nullptr, e);
            bool bDeleted = false;
            tcCheckout status;
            teChangedStatus eChanged = CHANGEDSTATUS_NONE;
            ASSERT_TRUE(c.io.LoadEntry(e, bDeleted, true));
            // The serving program refuses a check-out its busy GUI thread
            // did not take up within its own wait; asked again, as a user
            // would.
            ASSERT_TRUE(WaitFor([&] { return c.io.RequestCheckout(e, status, eChanged); }, 30000));
            e->SetAttributeSByID(qsave::A_NOTE, (std::wstring(c.sName) + L" " + std::to_wstring(nRound)).c_str());
            e->SetChanged(true, false);
            std::vector<tcEntry*> aUnused;
            ASSERT_EQ(1, c.io.Save(aUnused));
        }
        const std::wstring sStored = StoredNote(two.sSource, nID);
        EXPECT_EQ(L"bob " + std::to_wstring(nRound), sStored);
        // The polls of idle programs: each brings what waited for it.
        for (int nPoll = 0; nPoll < 2; ++nPoll)
            for (tsClient& c : aClients)
            {
                ASSERT_TRUE(c.io.PollForUpdates());
                tcEntry* e = qpoll::tsTwoInstances::FindID(c.doc, nID);
                ASSERT_NE(nullptr, e);
                EXPECT_EQ(sStored, NoteOf(e)) << c.sName << " poll " << nPoll;
                EXPECT_FALSE(e->HasChanged());
            }
    }
}

// The text of every definition of the entry's senses, in order.
std::wstring SensesOf(tcEntry* e)
{
    std::wstring s;
    for (unsigned i = 0; e && i < e->GetNumChildren(); ++i)
        if (const wchar_t* p = e->GetChild(static_cast<int>(i))->GetAttributeSByID(qsave::A_DEF))
            s += p;
    return s;
}

// Entries far longer than an address takes, saved by one client of a
// served SQLite database, are read whole by the other client at its poll
// and by a load of a third. (Their text is spread over senses: the
// database takes no single text over 250,000 characters, and refuses one
// saying so.)
TEST(ServedDatabase, LongEntriesSavedByOneClientAreReadWholeByAnother)
{
    tcTwoServedClients two("served-db-long");
    ASSERT_TRUE(two.bOpen);
    tcEntry* pFirst = qpoll::tsTwoInstances::Find(two.docA, L"bank");
    ASSERT_NE(nullptr, pFirst);
    const unsigned nID = pFirst->GetID();
    std::wstring sSaved;
    for (const size_t nChars : {size_t(300) << 10, size_t(1) << 20})
    {
        SCOPED_TRACE(nChars);
        tcEntry* e = qpoll::tsTwoInstances::FindID(two.docA, nID);
        bool bDeleted = false;
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(two.ioA.LoadEntry(e, bDeleted, true));
        ASSERT_TRUE(WaitFor([&] { return two.ioA.RequestCheckout(e, status, eChanged); }, 30000));
        for (size_t nAdded = 0; nAdded < nChars;)
        {
            std::wstring sText;
            for (size_t i = 0; sText.size() < std::min<size_t>(200000, nChars - nAdded); ++i)
                sText += static_cast<wchar_t>(L'a' + (nAdded + i) % 26);
            tcNode* pSense = two.docA.AllocateElementByID(qsave::T_SENSE, true, false);
            ASSERT_NE(0u, pSense->GetID());
            pSense->SetAttributeSByID(qsave::A_DEF, sText.c_str());
            e->AddChildLast(pSense);
            nAdded += sText.size();
        }
        e->SetChanged(true, false);
        sSaved = SensesOf(e);
        std::vector<tcEntry*> aUnused;
        ASSERT_EQ(1, two.ioA.Save(aUnused));
        ASSERT_TRUE(two.ioB.PollForUpdates());
        const std::wstring sPolled = SensesOf(qpoll::tsTwoInstances::FindID(two.docB, nID));
        EXPECT_EQ(sSaved.size(), sPolled.size());
        EXPECT_TRUE(sSaved == sPolled);
    }
    EXPECT_GT(sSaved.size(), size_t(1) << 20);
    tcDocument docC;
    tcClientIO ioC;
    ASSERT_TRUE(tOpenAnotherClient(two.nPort, docC, ioC));
    tcEntry* ec = qpoll::tsTwoInstances::FindID(docC, nID);
    bool bDeleted = false;
    ASSERT_TRUE(ec && ioC.LoadEntry(ec, bDeleted, true));
    EXPECT_EQ(sSaved.size(), SensesOf(ec).size());
    EXPECT_TRUE(sSaved == SensesOf(ec));
    ioC.DetachDoc();
    docC.DeleteDoc();
    docC.ClearDeleted();
}

// A client's copy older than the database (it edited without checking out,
// as a script may): the save is refused, the client is told, its copy shows
// what is stored, and its text is kept in a file.
TEST(ServedDatabase, AClientsSaveOnACopyOlderThanTheDatabaseIsRefusedWithItsTextKept)
{
    qtest::tcNoUserInteraction noUser;
    tsDbConnectInfo info;
    std::wstring sSource;
    std::string sWhy;
    ASSERT_TRUE(qpoll::NewTwoInstanceTarget(qtest::BACKEND_SQLITE, sSource, info, &sWhy)) << sWhy;
    {
        qsave::tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(1, s.SaveAs(sSource.c_str(), nullptr));
    }
    unsigned nPort = 0;
    tcDocument doc;
    tcClientIO io;
    auto pProgram = tServeAndOpen("served-db-stale", sSource, doc, io, nPort);
    ASSERT_TRUE(pProgram);
    tcEntry* pBank = qpoll::tsTwoInstances::Find(doc, L"bank");
    ASSERT_NE(nullptr, pBank);
    const unsigned nBank = pBank->GetID();
    bool bDeleted = false;
    ASSERT_TRUE(io.LoadEntry(pBank, bDeleted, true));

    // The direct program saves the entry after the client loaded it.
    {
        qtest::tcTestDocument directDoc;
        tcODBC direct;
        ASSERT_TRUE(qsave::OpenAll(direct, directDoc.doc, sSource, L"ann", qtest::DbFixturePassword(), &sWhy))
            << sWhy;
        tcEntry* pDirect = qpoll::tsTwoInstances::FindID(directDoc.doc, nBank);
        ASSERT_NE(nullptr, pDirect);
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(direct.RequestCheckout(pDirect, status, eChanged));
        ASSERT_TRUE(direct.LoadEntry(pDirect, bDeleted, false));
        pDirect->SetAttributeSByID(qsave::A_NOTE, L"stored by the direct program");
        pDirect->SetChanged(true, false);
        std::vector<tcEntry*> aWritten;
        ASSERT_EQ(0, direct.Save(aWritten));
        Quiet(direct);
        direct.DetachDoc();
        direct.ODBC_Destroy();
    }

    pBank->SetAttributeSByID(qsave::A_NOTE, L"typed by bob on the old copy");
    pBank->SetChanged(true, false);
    std::vector<tcEntry*> aUnused;
    std::string sOut;
    sOut = tCaptureLog([&] { EXPECT_EQ(-1, io.Save(aUnused)); });
    EXPECT_NE(std::string::npos, sOut.find("was changed by another user after it was loaded here")) << sOut;
    EXPECT_EQ(L"stored by the direct program", NoteOf(qpoll::tsTwoInstances::FindID(doc, nBank)));
    EXPECT_FALSE(qpoll::tsTwoInstances::FindID(doc, nBank)->HasChanged());
    ASSERT_FALSE(io.GetLastKeptVersion().empty()) << sOut;
    EXPECT_NE(std::string::npos, qtest::ReadFile(qtest::Narrow(io.GetLastKeptVersion())).find("typed by bob on the old copy"));
    EXPECT_EQ(L"stored by the direct program", StoredNote(sSource, nBank)) << pProgram->Log();
    std::remove(qtest::Narrow(io.GetLastKeptVersion()).c_str());

    pProgram.reset();
    io.DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
}

// The serving program took the client's edit, but its own save into the
// database refuses it: another program took the entry's check-out over
// meanwhile. The client's save is refused to the client (false, the taker
// named, its text kept in its own recovery folder); the serving program
// keeps no file of it and shows no save error for it.
TEST(ServedDatabase, AClientsSaveTheDatabaseRefusesIsRefusedToTheClientWithItsTextKeptThere)
{
    qtest::tcNoUserInteraction noUser;
    const std::string sClientData = qtest::MakeTempDir("served-db-refused-client");
    qtest::tcEnvGuard data("XDG_DATA_HOME", sClientData.c_str());
    tsDbConnectInfo info;
    std::wstring sSource;
    std::string sWhy;
    ASSERT_TRUE(qpoll::NewTwoInstanceTarget(qtest::BACKEND_SQLITE, sSource, info, &sWhy)) << sWhy;
    {
        qsave::tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(1, s.SaveAs(sSource.c_str(), nullptr));
    }
    unsigned nPort = 0;
    tcDocument doc;
    tcClientIO io;
    auto pProgram = tServeAndOpen("served-db-refused", sSource, doc, io, nPort);
    ASSERT_TRUE(pProgram);
    tcEntry* pBank = qpoll::tsTwoInstances::Find(doc, L"bank");
    ASSERT_NE(nullptr, pBank);
    const unsigned nBank = pBank->GetID();
    bool bDeleted = false;
    ASSERT_TRUE(io.LoadEntry(pBank, bDeleted, true));
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(io.RequestCheckout(pBank, status, eChanged));

    // Bob's program takes the serving program's check-out over.
    {
        qtest::tcTestDocument directDoc;
        tcODBC direct;
        ASSERT_TRUE(qsave::OpenAll(direct, directDoc.doc, sSource, L"bob", L"pw2", &sWhy)) << sWhy;
        Quiet(direct);
        const std::wstring sPrefix = sSource.substr(sSource.find(L'|') + 1);
        ASSERT_TRUE(direct.m_pDb->ExecSql(L"UPDATE " + sPrefix + L"checkouts SET user_id = ?, session_id = ? WHERE "
                                                                 L"node_id = ?",
                                          {qtest::tsDbValue(static_cast<int>(directDoc.doc.GetCurrentUser()->m_nID)).m,
                                           qtest::tsDbValue(direct.m_nSessionID).m,
                                           qtest::tsDbValue(static_cast<int>(nBank)).m}));
        ASSERT_TRUE(direct.m_pDb->CommitTrans());
        direct.DetachDoc();
        direct.ODBC_Destroy();
    }

    pBank->SetAttributeSByID(qsave::A_NOTE, L"typed by the client");
    pBank->SetChanged(true, false);
    std::vector<tcEntry*> aUnused;
    int nSaved = 0;
    const std::string sOut = tCaptureLog([&] { nSaved = io.Save(aUnused); });
    EXPECT_EQ(-1, nSaved) << sOut;
    EXPECT_NE(std::string::npos, sOut.find("bob")) << "the taker is named\n" << sOut;
    ASSERT_FALSE(io.GetLastKeptVersion().empty()) << sOut;
    EXPECT_EQ(0u, io.GetLastKeptVersion().find(wxString::FromUTF8(sClientData).ToStdWstring()))
        << "kept on the client's machine: " << qtest::Narrow(io.GetLastKeptVersion());
    EXPECT_NE(std::string::npos, qtest::ReadFile(qtest::Narrow(io.GetLastKeptVersion())).find("typed by the client"));
    EXPECT_NE(L"typed by the client", StoredNote(sSource, nBank)) << pProgram->Log();
    const std::string sProgramLog = pProgram->Log();
    EXPECT_EQ(std::string::npos, sProgramLog.find("ShowSaveErrors: ")) << sProgramLog;
    EXPECT_EQ(std::string::npos, sProgramLog.find("MSG:")) << sProgramLog;
    wxArrayString aFiles;
    wxDir::GetAllFiles(wxString::FromUTF8(pProgram->Home()), &aFiles, L"entry_*.xml");
    EXPECT_EQ(0u, aFiles.size()) << "no copy of the client's text stays with the serving program";

    pProgram.reset();
    io.DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
}

// The database refuses a client's save (the serving program's disk is full,
// a statement of the save fails as a trigger that raises makes it): the
// client is told and keeps its text
// and its check-out, and the serving program's copy holds what the
// database holds, so that another client's poll, load and check-out hand
// on nothing of the refused text, and the direct program finds the entry
// held. Once the database takes writes again, the first client's next save
// stores its text, not refused as changed by another.
TEST(ServedDatabase, ASaveTheDatabaseRefusesReachesNoOtherClientAndItsSenderKeepsTheEntry)
{
    struct tsRefusal
    {
        const char* sName;
        qtest::teBackend eBackend;
        // "$" stands for the tables' prefix, "#" for the entry's ID.
        std::vector<std::wstring> aOn, aOff;
        // The serving program may write no file beyond the database's size.
        bool bFull;
    } aRefusals[] = {
        {"SQLite, the disk full", qtest::BACKEND_SQLITE, {}, {}, true},
        {"SQLite, a trigger that raises",
         qtest::BACKEND_SQLITE,
         {L"CREATE TRIGGER $refuse BEFORE UPDATE ON $entries WHEN OLD.node_id = # BEGIN SELECT RAISE(ABORT, 'the "
          L"test refuses the write'); END"},
         {L"DROP TRIGGER $refuse"},
         false},
        {"PostgreSQL, a trigger that raises",
         qtest::BACKEND_POSTGRESQL,
         {L"CREATE FUNCTION $refuse() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN PERFORM pg_sleep(2); RAISE "
          L"EXCEPTION ''the test refuses the write''; END'",
          L"CREATE TRIGGER $refuse BEFORE UPDATE ON $entries FOR EACH ROW WHEN (OLD.node_id = #) EXECUTE PROCEDURE "
          L"$refuse()"},
         {L"DROP TRIGGER $refuse ON $entries", L"DROP FUNCTION $refuse()"},
         false},
    };
    for (const tsRefusal& refusal : aRefusals)
    {
        SCOPED_TRACE(refusal.sName);
        // A program that is to meet a full disk is started so that it
        // lives through it.
        std::optional<qtest::tcFileSizeSignalIgnored> ignored;
        if (refusal.bFull)
            ignored.emplace();
        tcTwoServedClients two("served-db-refusal", refusal.eBackend);
        ASSERT_TRUE(two.bOpen);
        qtest::tcProgramFileSizeLimit full(two.pProgram->Pid());
        // Long enough that the database must grow to store it.
        const std::wstring sRefused = L"refused by the database " + std::wstring(30000, L'x');
        tcEntry* pA = qpoll::tsTwoInstances::Find(two.docA, L"bank");
        ASSERT_NE(nullptr, pA);
        const unsigned nBank = pA->GetID();
        const std::wstring sStored = StoredNote(two.sSource, nBank);
        qtest::tcTestDocument directDoc;
        tcODBC direct;
        ASSERT_TRUE(two.OpenDirect(direct, directDoc.doc));
        const std::wstring sPrefix = two.sSource.substr(two.sSource.find(L'|') + 1);
        auto fSql = [&](const std::vector<std::wstring>& aStatements) {
            for (std::wstring s : aStatements)
            {
                for (size_t i; (i = s.find(L'$')) != std::wstring::npos;)
                    s.replace(i, 1, sPrefix);
                for (size_t i; (i = s.find(L'#')) != std::wstring::npos;)
                    s.replace(i, 1, std::to_wstring(nBank));
                EXPECT_TRUE(direct.m_pDb->ExecSql(s)) << qtest::Narrow(s) << ": "
                                                      << qtest::Narrow(direct.m_pDb->GetLastError());
                direct.m_pDb->CommitTrans();
            }
        };

        bool bDeleted = false;
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(two.ioA.LoadEntry(pA, bDeleted, true));
        ASSERT_TRUE(WaitFor([&] { return two.ioA.RequestCheckout(pA, status, eChanged); }, 30000));
        fSql(refusal.aOn);
        if (refusal.bFull)
        {
            struct stat st = {};
            const std::wstring& sConnection = two.info.sConnectionString;
            const size_t nAt = sConnection.find(L"Database=") + 9;
            ASSERT_EQ(0, stat(qtest::Narrow(sConnection.substr(nAt, sConnection.find(L';', nAt) - nAt)).c_str(), &st));
            ASSERT_TRUE(full.Set(static_cast<rlim_t>(st.st_size)));
        }
        pA->SetAttributeSByID(qsave::A_NOTE, sRefused.c_str());
        // A new node too, with an ID the server hands out: the same save
        // sent again carries it again.
        const size_t nChildren = pA->GetChildren().size();
        tcNode* pSense = two.docA.AllocateElementByID(qsave::T_SENSE, true, false);
        ASSERT_NE(nullptr, pSense);
        ASSERT_NE(0u, pSense->GetID());
        pSense->SetAttributeSByID(qsave::A_DEF, L"a sense added in the refused save");
        pA->AddChildLast(pSense);
        pA->SetChanged(true, false);
        std::vector<tcEntry*> aUnused;
        std::string sOut;
        int nSaved = 0;
        std::atomic<bool> bSaving{true};
        std::thread saving([&] {
            sOut = tCaptureLog([&] { nSaved = two.ioA.Save(aUnused); });
            bSaving = false;
        });
        // The other client polls while the database is at the save (the
        // trigger on PostgreSQL takes its time): nothing of it arrives.
        int nPolls = 0, nHandedOn = 0;
        while (bSaving)
        {
            ++nPolls;
            two.ioB.PollForUpdates();
            if (NoteOf(qpoll::tsTwoInstances::FindID(two.docB, nBank)) != sStored)
                ++nHandedOn;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        saving.join();
        EXPECT_EQ(0, nHandedOn) << "of " << nPolls << " polls during the save";
        EXPECT_EQ(-1, nSaved);
        EXPECT_NE(std::string::npos, sOut.find("could not store your save")) << sOut;
        EXPECT_TRUE(pA->HasChanged()) << "the text stays unsaved at its client";
        EXPECT_TRUE(sRefused == NoteOf(pA));
        EXPECT_EQ(qtest::Narrow(sStored), qtest::Narrow(StoredNote(two.sSource, nBank)).substr(0, 40));

        // The other client: its poll, its load and its check-out.
        tcEntry* pB = qpoll::tsTwoInstances::FindID(two.docB, nBank);
        ASSERT_NE(nullptr, pB);
        EXPECT_TRUE(two.ioB.PollForUpdates());
        EXPECT_EQ(qtest::Narrow(sStored), qtest::Narrow(NoteOf(qpoll::tsTwoInstances::FindID(two.docB, nBank))).substr(0, 40))
            << "after its poll";
        pB = qpoll::tsTwoInstances::FindID(two.docB, nBank);
        ASSERT_TRUE(two.ioB.LoadEntry(pB, bDeleted, true));
        EXPECT_EQ(qtest::Narrow(sStored), qtest::Narrow(NoteOf(pB)).substr(0, 40)) << "loaded";
        EXPECT_EQ(nChildren, pB->GetChildren().size()) << "loaded";
        tcCheckout statusB;
        EXPECT_FALSE(two.ioB.RequestCheckout(pB, statusB, eChanged)) << "the first client still holds it";
        EXPECT_EQ(CHECKOUT_CHECKEDOUT, statusB.m_nStatus);
        EXPECT_EQ(qtest::Narrow(sStored), qtest::Narrow(NoteOf(pB)).substr(0, 40)) << "after its check-out";
        // The direct program finds the entry held.
        tcEntry* pDirect = qpoll::tsTwoInstances::FindID(directDoc.doc, nBank);
        ASSERT_NE(nullptr, pDirect);
        tcCheckout statusDirect;
        EXPECT_FALSE(direct.RequestCheckout(pDirect, statusDirect, eChanged));
        Quiet(direct);

        // Room again: the same client's next save stores its text.
        fSql(refusal.aOff);
        full.Lift();
        sOut = tCaptureLog([&] { EXPECT_EQ(1, two.ioA.Save(aUnused)); });
        EXPECT_EQ(std::string::npos, sOut.find("changed by another user")) << sOut;
        EXPECT_TRUE(sRefused == StoredNote(two.sSource, nBank)) << two.pProgram->Log();
        EXPECT_TRUE(WaitFor(
            [&] {
                two.ioB.PollForUpdates();
                return NoteOf(qpoll::tsTwoInstances::FindID(two.docB, nBank)) == sRefused;
            },
            30000));
        pB = qpoll::tsTwoInstances::FindID(two.docB, nBank);
        EXPECT_TRUE(WaitFor([&] { return two.ioB.RequestCheckout(pB, statusB, eChanged); }, 30000));
        EXPECT_TRUE(sRefused == NoteOf(pB));
        EXPECT_EQ(nChildren + 1, pB->GetChildren().size()) << "the new node came with it";
        Quiet(direct);
        direct.DetachDoc();
        direct.ODBC_Destroy();
    }
}

// The serving program is killed while a client holds an unsaved edit: the
// client notices within seconds without a call of its own, says so once,
// turns read-only and keeps the edit in its recovery folder.
TEST(ServedDatabase, AClientHoldingAnEditHearsOfItsServersDeathWithinSecondsAndKeepsTheEdit)
{
    qtest::tcNoUserInteraction noUser;
    const std::string sClientData = qtest::MakeTempDir("served-db-killed-client");
    qtest::tcEnvGuard data("XDG_DATA_HOME", sClientData.c_str());
    tsDbConnectInfo info;
    std::wstring sSource;
    std::string sWhy;
    ASSERT_TRUE(qpoll::NewTwoInstanceTarget(qtest::BACKEND_SQLITE, sSource, info, &sWhy)) << sWhy;
    {
        qsave::tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(1, s.SaveAs(sSource.c_str(), nullptr));
    }
    unsigned nPort = 0;
    tcDocument doc;
    tcClientIO io;
    auto pProgram = tServeAndOpen("served-db-killed", sSource, doc, io, nPort);
    ASSERT_TRUE(pProgram);
    tcEntry* pBank = qpoll::tsTwoInstances::Find(doc, L"bank");
    ASSERT_NE(nullptr, pBank);
    bool bDeleted = false;
    ASSERT_TRUE(io.LoadEntry(pBank, bDeleted, true));
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(io.RequestCheckout(pBank, status, eChanged));
    pBank->SetAttributeSByID(qsave::A_NOTE, L"unsaved when the server died");
    pBank->SetChanged(true, false);
    // Still served: the watch finds nothing to say.
    std::string sOut = tCaptureLog([&] { qtest::PumpEvents(qtest::ScaledMs(4000)); });
    EXPECT_TRUE(io.GetServerEnded().empty()) << sOut;

    ASSERT_TRUE(pProgram->SignalProgram(SIGKILL));
    ASSERT_TRUE(pProgram->WaitForProgramEnd(qtest::BoundMs(10000)));
    const auto tKilled = std::chrono::steady_clock::now();
    sOut = tCaptureLog([&] {
        const auto nBound = std::chrono::milliseconds(qtest::BoundMs(10000));
        while (io.GetServerEnded().empty() && std::chrono::steady_clock::now() - tKilled < nBound)
            qtest::PumpEvents(100);
        // Said once, however long it stays gone.
        qtest::PumpEvents(qtest::ScaledMs(3000));
    });
    EXPECT_EQ(L"ServerGone", io.GetServerEnded()) << sOut;
    EXPECT_EQ(nullptr, doc.GetCurrentUser()) << "read-only";
    const std::vector<std::string> aWarnings = tVisibleWarnings(sOut);
    ASSERT_EQ(1u, aWarnings.size()) << sOut;
    EXPECT_NE(std::string::npos, aWarnings[0].find("kept in")) << aWarnings[0];
    wxArrayString aFiles;
    wxDir::GetAllFiles(wxString::FromUTF8(sClientData), &aFiles, L"entry_*.xml");
    ASSERT_EQ(1u, aFiles.size());
    EXPECT_NE(std::string::npos, qtest::ReadFile(aFiles[0].ToStdString()).find("unsaved when the server died"));

    pProgram.reset();
    io.DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
}

// Passwords given to a serving program and to its clients on the command
// line stand in neither one's process arguments while they run; a script
// gives the client's in the environment instead.
TEST(ServedDatabase, NoPasswordStandsInTheArgumentsOfAServingProgramOrOfItsClients)
{
    qtest::tcNoUserInteraction noUser;
    tsDbConnectInfo info;
    std::wstring sSource;
    std::string sWhy;
    ASSERT_TRUE(qpoll::NewTwoInstanceTarget(qtest::BACKEND_SQLITE, sSource, info, &sWhy)) << sWhy;
    {
        qsave::tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(1, s.SaveAs(sSource.c_str(), nullptr));
    }
    const std::string sServerPassword = qtest::Narrow(qtest::DbFixturePassword());
    const std::string sDir = qtest::MakeTempDir("served-db-args");
    const unsigned nPort = static_cast<unsigned>(qtest::FreeLoopbackPort());
    mkdir((sDir + "/server").c_str(), 0700);
    tcRunningProgram server(sDir + "/server",
                            {"--serversetting", "port=" + std::to_string(nPort), "--serverstart",
                             "ann:" + sServerPassword + "?odbc|" + qtest::Narrow(sSource)});
    ASSERT_TRUE(WaitFor(
        [&] { return Get(nPort, RPC("ServerStatus")).sBody.find("\"databases\":\"1\"") != std::string::npos; },
        60000))
        << server.Log();
    const std::string sAddress = "?wqclient|http://127.0.0.1:" + std::to_string(nPort) + "/jsonrpc/";
    mkdir((sDir + "/typed").c_str(), 0700);
    mkdir((sDir + "/script").c_str(), 0700);
    tcRunningProgram typed(sDir + "/typed", {"bob:pw2" + sAddress});
    std::unique_ptr<tcRunningProgram> pScript;
    {
        qtest::tcEnvGuard password("WQTERM_PASSWORD", "pw2");
        pScript = std::make_unique<tcRunningProgram>(sDir + "/script", std::vector<std::string>{"bob" + sAddress});
    }
    struct tsCase
    {
        const char* sWhat;
        tcRunningProgram* p;
        std::string sPassword;
    } aCases[] = {{"the serving program", &server, sServerPassword},
                  {"a client given its password", &typed, "pw2"},
                  {"a client whose script gives the password in the environment", pScript.get(), "pw2"}};
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        if (c.p != &server)
        {
            EXPECT_TRUE(WaitFor([&] { return c.p->Log().find("ForceLogon") != std::string::npos; }, 60000))
                << c.p->HowItEnded();
            std::this_thread::sleep_for(std::chrono::milliseconds(qtest::ScaledMs(1500)));
            EXPECT_EQ(std::string::npos, c.p->Log().find("Log-on refused")) << c.p->Log();
        }
        const pid_t nPid = c.p->Pid();
        ASSERT_GT(nPid, 0) << c.p->HowItEnded();
        std::string sArgs = qtest::ReadFile("/proc/" + std::to_string(nPid) + "/cmdline");
        for (char& ch : sArgs)
            if (ch == 0)
                ch = ' ';
        EXPECT_EQ(std::string::npos, sArgs.find(":" + c.sPassword + "?")) << sArgs;
        FILE* pPs = popen(("ps -o args= -p " + std::to_string(nPid)).c_str(), "r");
        std::string sPs;
        char aBuf[4096];
        for (size_t n; pPs && (n = fread(aBuf, 1, sizeof aBuf, pPs)) > 0;)
            sPs.append(aBuf, n);
        if (pPs)
            pclose(pPs);
        EXPECT_FALSE(sPs.empty());
        EXPECT_EQ(std::string::npos, sPs.find(":" + c.sPassword + "?")) << sPs;
        if (c.p != pScript.get())
        {
            EXPECT_NE(std::string::npos, sPs.find(":***?")) << sPs;
        }
    }
}

// The direct program's new and deleted entries reach the client through the
// serving program's look at the database; its check-out is seen by the
// client's question and refuses the client's check-out and deletion.
TEST(ServedDatabase, ADirectProgramsNewDeletedAndHeldEntriesReachTheClient)
{
    qtest::tcNoUserInteraction noUser;
    tsDbConnectInfo info;
    std::wstring sSource;
    std::string sWhy;
    ASSERT_TRUE(qpoll::NewTwoInstanceTarget(qtest::BACKEND_SQLITE, sSource, info, &sWhy)) << sWhy;
    {
        qsave::tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(1, s.SaveAs(sSource.c_str(), nullptr));
    }
    unsigned nPort = 0;
    tcDocument doc;
    tcClientIO io;
    auto pProgram = tServeAndOpen("served-db-direct", sSource, doc, io, nPort);
    ASSERT_TRUE(pProgram);
    tcEntry* pApple = qpoll::tsTwoInstances::Find(doc, L"apple");
    ASSERT_NE(nullptr, pApple);
    const unsigned nApple = pApple->GetID();
    tcLanguage* pEnglish = static_cast<tcLanguage*>(doc.GetSection(0));
    // The entry without a headword: nothing refers to it.
    tcEntry* pEmpty = qpoll::tsTwoInstances::Find(doc, L"");
    ASSERT_NE(nullptr, pEmpty);
    const unsigned nEmpty = pEmpty->GetID();

    qtest::tcTestDocument directDoc;
    tcODBC direct;
    ASSERT_TRUE(qsave::OpenAll(direct, directDoc.doc, sSource, L"ann", qtest::DbFixturePassword(), &sWhy)) << sWhy;
    tcLanguage* pDirectEnglish = static_cast<tcLanguage*>(directDoc.doc.GetSection(0));
    tcEntry* pNew = static_cast<tcEntry*>(directDoc.doc.AllocateElementByID(4, true, false));
    ASSERT_NE(nullptr, pNew);
    pNew->SetLemmaSign(L"harbour");
    pNew->SetAttributeSByID(qsave::A_NOTE, L"new from the direct program");
    pNew->SetNew(true, false);
    pDirectEnglish->InsertEntry(pNew);
    const unsigned nNew = pNew->GetID();
    ASSERT_TRUE(tDeleteEntry(pDirectEnglish, qpoll::tsTwoInstances::FindID(directDoc.doc, nEmpty), true));
    {
        std::vector<tcEntry*> aWritten;
        ASSERT_EQ(0, direct.Save(aWritten));
        directDoc.doc.ClearDeleted();
        Quiet(direct);
    }
    // Its save gave back what it held; this one it keeps.
    {
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(direct.RequestCheckout(qpoll::tsTwoInstances::FindID(directDoc.doc, nApple), status, eChanged));
        Quiet(direct);
    }

    // At a poll after the serving program looked: the new entry whole, the
    // deleted one gone.
    EXPECT_TRUE(WaitFor(
        [&] {
            io.PollForUpdates();
            return qpoll::tsTwoInstances::FindID(doc, nNew) && !qpoll::tsTwoInstances::FindID(doc, nEmpty);
        },
        40000))
        << pProgram->Log();
    EXPECT_EQ(L"new from the direct program", NoteOf(qpoll::tsTwoInstances::FindID(doc, nNew)));
    EXPECT_TRUE(io.IsFullyLoaded(nNew));

    // The direct program's check-out, as the client sees it.
    pApple = qpoll::tsTwoInstances::FindID(doc, nApple);
    ASSERT_NE(nullptr, pApple);
    tcCheckout status;
    io.GetCheckoutStatus(pApple, status, true);
    EXPECT_EQ(CHECKOUT_CHECKEDOUT, status.m_nStatus);
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    EXPECT_FALSE(io.RequestCheckout(pApple, status, eChanged));

    // Its deletion by the client is refused, and the entry comes back.
    ASSERT_TRUE(tDeleteEntry(pEnglish, pApple, true));
    std::vector<tcEntry*> aUnused;
    const std::string sOut = tCaptureLog([&] { EXPECT_EQ(-1, io.Save(aUnused)) << "a refused deletion is no success"; });
    EXPECT_NE(std::string::npos, sOut.find("was not deleted: another user holds it")) << sOut;
    doc.ClearDeleted();
    ASSERT_TRUE(io.PollForUpdates());
    EXPECT_NE(nullptr, qpoll::tsTwoInstances::FindID(doc, nApple));
    EXPECT_NE(L"(unreadable)", StoredNote(sSource, nApple));
    EXPECT_EQ(1, direct.GetNumCheckouts());

    pProgram.reset();
    direct.DetachDoc();
    direct.ODBC_Destroy();
    io.DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
}

// The serving program's database is stopped and started again under two
// clients. While the serving program waits for it, a client's check-out
// and save are answered at once, saying the wait (the client does not fall
// silent, as it would after its reply time-out), once per client; the edit
// stays unsaved there, and after the restart the check-outs are granted and
// the save stores the edit.
TEST(ServedDatabase, ACallWhileTheServingProgramWaitsForItsDatabaseIsToldTheWaitAndWorksAfterTheRestart)
{
    qtest::tcNoUserInteraction noUser;
    std::string sWhy;
    qtest::tcPostgreSQLServer* pServer = qtest::SharedPostgreSQL(&sWhy);
    if (!pServer)
        GTEST_SKIP() << "PostgreSQL server not available: " << sWhy;
    tsDbConnectInfo info;
    std::wstring sSource;
    ASSERT_TRUE(qpoll::NewTwoInstanceTarget(qtest::BACKEND_POSTGRESQL, sSource, info, &sWhy)) << sWhy;
    {
        qsave::tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(1, s.SaveAs(sSource.c_str(), nullptr));
    }
    std::wstring sServed = sSource;
    sServed.insert(sServed.find(L'|'), L";UID=" + info.sUser + L";PWD=" + info.sPassword);
    unsigned nPort = 0;
    tcDocument docA, docB;
    tcClientIO ioA, ioB;
    auto pProgram = tServeAndOpen("served-db-outage", sServed, docA, ioA, nPort);
    ASSERT_TRUE(pProgram);
    ASSERT_TRUE(tOpenAnotherClient(nPort, docB, ioB));
    tcEntry* pBank = qpoll::tsTwoInstances::Find(docA, L"bank");
    tcEntry* pApple = qpoll::tsTwoInstances::Find(docB, L"apple");
    ASSERT_TRUE(pBank && pApple);
    bool bDeleted = false;
    ASSERT_TRUE(ioA.LoadEntry(pBank, bDeleted, true));
    ASSERT_TRUE(ioB.LoadEntry(pApple, bDeleted, true));
    // A holds an unsaved edit when the database goes.
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(ioA.RequestCheckout(pBank, status, eChanged)) << pProgram->Log();
    pBank->SetAttributeSByID(qsave::A_NOTE, L"edited before the outage");
    pBank->SetChanged(true, false);

    ASSERT_TRUE(pServer->Halt()) << pServer->Error();
    const auto fServingSays = [&](const char* sText) {
        return WaitFor([&] { return pProgram->Log().find(sText) != std::string::npos; }, 60000);
    };
    const bool bLost = fServingSays("The connection to the database was lost");
    if (!bLost)
        pServer->Restart();
    ASSERT_TRUE(bLost) << pProgram->Log();
    std::vector<tcEntry*> aUnused;
    tcCheckout statusB;
    int nSaved = 0;
    bool bHeldB = true;
    const std::string sOut = tCaptureLog([&] {
        nSaved = ioA.Save(aUnused);
        bHeldB = ioB.RequestCheckout(pApple, statusB, eChanged);
        // Asked again: said once.
        ioB.GetCheckoutStatus(pApple, statusB, false);
    });
    const std::vector<std::string> asSaid = tVisibleWarnings(sOut);
    ASSERT_TRUE(pServer->Restart()) << pServer->Error();
    EXPECT_NE(1, nSaved) << "a save refused is no success";
    EXPECT_FALSE(bHeldB);
    EXPECT_TRUE(statusB.m_bReported);
    EXPECT_FALSE(ioA.IsServerSilent()) << "the save waited for the reply time-out";
    EXPECT_FALSE(ioB.IsServerSilent()) << "the check-out waited for the reply time-out";
    EXPECT_TRUE(pBank->HasChanged()) << "the edit is kept";
    ASSERT_EQ(2u, asSaid.size()) << sOut;
    for (const std::string& s : asSaid)
    {
        EXPECT_NE(s.find("lost the connection to its database"), std::string::npos) << s;
        EXPECT_NE(s.find("is reconnecting"), std::string::npos) << s;
    }

    EXPECT_TRUE(fServingSays("The connection to the database is back after")) << pProgram->Log();
    EXPECT_TRUE(WaitFor([&] { return ioB.RequestCheckout(pApple, statusB, eChanged); }, 30000)) << pProgram->Log();
    EXPECT_TRUE(WaitFor([&] { return ioA.Save(aUnused) == 1; }, 30000)) << pProgram->Log();
    EXPECT_EQ(L"edited before the outage", StoredNote(sSource, pBank->GetID()));

    pProgram.reset();
    for (auto* p : {&ioA, &ioB})
    {
        tcDocument* pDoc = p->GetDoc();
        p->DetachDoc();
        pDoc->DeleteDoc();
        pDoc->ClearDeleted();
    }
}
