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
#include "../../support/vkDbDocumentFixture.h"
#include "../../support/vkTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace qserver;

namespace
{
// Whether the database file holds the text now, as the database itself
// answers another reader (in UTF-8 or UTF-16, as text or in a blob).
bool FileHolds(const std::wstring& sConnection, const std::wstring& sText)
{
    const size_t nAt = sConnection.find(L"Database=");
    if (nAt == std::wstring::npos)
        return false;
    const std::wstring sFile = sConnection.substr(nAt + 9, sConnection.find(L';', nAt) - nAt - 9);
    FILE* p = popen(("sqlite3 -readonly '" + qtest::Narrow(sFile) + "' .dump 2>&1").c_str(), "r");
    std::string sDump;
    char aBuf[65536];
    for (size_t n; p && (n = fread(aBuf, 1, sizeof aBuf, p)) > 0;)
        sDump.append(aBuf, n);
    if (p)
        pclose(p);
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

bool WaitFor(const std::function<bool()>& f, int nMs)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::ScaledMs(nMs));
    while (std::chrono::steady_clock::now() < tEnd)
    {
        if (f())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return f();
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
    if (!WaitFor([&] { return Get(nAt, RPC("ServerStatus")).sBody.find("\"databases\":\"1\"") != std::string::npos; },
                 60000))
    {
        ADD_FAILURE() << "the program did not serve the database\n" << pProgram->Log();
        return nullptr;
    }
    doc.CreateDoc(L"");
    io.AttachDoc(&doc);
    io.SetAuthCredentials(L"bob", L"pw2");
    int nPercent = 0;
    std::vector<wchar_t> aBuffer(8192);
    if (io.OpenDatasource((L"http://127.0.0.1:" + std::to_wstring(nPort) + L"/jsonrpc/").c_str()) != 1 ||
        io.LoadDictionary(nPercent, aBuffer.data()) != 0)
    {
        ADD_FAILURE() << "the client could not open the served database";
        return nullptr;
    }
    return pProgram;
}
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
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (io.GetServerEnded().empty() && std::chrono::steady_clock::now() < tEnd)
    {
        io.PollForUpdates();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (!pProgram->WaitForProgramEnd(0))
            continue;
        if (++nPollsAfterEnd > 2)
            break;
    }
    EXPECT_FALSE(io.GetServerEnded().empty()) << pProgram->Log();
    EXPECT_EQ(nullptr, doc.GetCurrentUser());
    EXPECT_FALSE(io.RequestCheckout(pBank, status, eChanged));

    io.DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
}

// Another program on the same database holds the entry a client saves: the
// serving program cannot take the entry's check-out, so its save leaves the
// stored entry as the holder has it and says why.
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
    // The server's own table knows nothing of the database's holder.
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(io.RequestCheckout(pBank, status, eChanged));
    pBank->SetAttributeSByID(qsave::A_NOTE, L"noted by bob");
    pBank->SetChanged(true, false);
    std::vector<tcEntry*> aUnused;
    io.Save(aUnused);

    EXPECT_TRUE(WaitFor([&] { return pProgram->Log().find("is checked out by another user") != std::string::npos; },
                        30000))
        << pProgram->Log();
    EXPECT_NE(std::string::npos, pProgram->Log().find("could not be checked out for a client")) << pProgram->Log();
    EXPECT_FALSE(FileHolds(info.sConnectionString, L"noted by bob"));
    EXPECT_EQ(1, other.GetNumCheckouts());

    pProgram.reset();
    io.DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
    other.DetachDoc();
    other.ODBC_Destroy();
}
