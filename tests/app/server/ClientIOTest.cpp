// The served-document data source against the real program: one wqTerm
// serves a termbase, the test opens it with tcClientIO (twice, as two
// users), loads, edits, saves and polls.
#include "vkClientFixture.h"

#include "foundation/vkPrompt.h"
#include "io/vkCheckout.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "model/vkNodeCompare.h"
#include "server/ClientIO.h"
#include "shell/vkRegistrations.h"
#include "../../support/vkTestProcess.h"
#include "../../support/vkTestSupport.h"

#include <gtest/gtest.h>

#include <wx/utils.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cwchar>

using namespace qserver;

namespace
{
// One client: a document of its own opened through the server.
struct tcClient
{
    tcClient(unsigned nPort, const std::wstring& sUser, const std::wstring& sPassword)
    {
        doc.CreateDoc(L"");
        io.AttachDoc(&doc);
        io.SetAuthCredentials(sUser, sPassword);
        nOpen = io.OpenDatasource((L"http://127.0.0.1:" + std::to_wstring(nPort) + L"/jsonrpc/").c_str());
        if (nOpen > 0)
        {
            int nPercent = 0;
            std::vector<wchar_t> aBuffer(8192);
            nLoad = io.LoadDictionary(nPercent, aBuffer.data());
        }
    }
    ~tcClient()
    {
        io.DetachDoc();
        if (tcUserManager* p = doc.GetUserManager())
            p->Logoff(false);
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    tcLanguage* Section(int i) { return static_cast<tcLanguage*>(doc.GetSection(i)); }
    std::vector<std::wstring> Calls(const std::wstring& sPrefix) const
    {
        std::vector<std::wstring> a;
        for (const std::wstring& s : io.GetCallLog())
            if (s.compare(0, sPrefix.size(), sPrefix) == 0)
                a.push_back(s);
        return a;
    }

    tcDocument doc;
    tcClientIO io;
    int nOpen = 0;
    int nLoad = -1;
};

class ClientIOProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sDir = qtest::MakeTempDir("client-io");
        sDoc = WriteFixture(sDir, pLocal);
        nPort = static_cast<unsigned>(qtest::FreeLoopbackPort());
        StartServer();
    }
    void StartServer() { StartServedProgram(sDir, sDoc, nPort, ++nStarts, pProgram); }

    std::string sDir, sDoc;
    std::unique_ptr<tcServedTermbase> pLocal;
    unsigned nPort = 0;
    int nStarts = 0;
    std::unique_ptr<tcRunningProgram> pProgram;
};

tcEntry* NthEntry(tcLanguage* pSection, int n) { return static_cast<tcEntry*>(pSection->GetChild(n)); }
}

TEST_F(ClientIOProcess, OpensStubsLoadsInBatchesAndMatchesTheServedStructure)
{
    tcClient a(nPort, L"Maria", L"secret");
    ASSERT_EQ(1, a.nOpen);
    ASSERT_EQ(0, a.nLoad);
    ASSERT_EQ(2, a.doc.GetNumSections());
    EXPECT_EQ(unsigned(N_ENGLISH), a.Section(0)->GetNumChildren());
    EXPECT_EQ(unsigned(N_FRENCH), a.Section(1)->GetNumChildren());
    EXPECT_EQ(size_t(N_ENGLISH + N_FRENCH), a.io.GetNumStubs());
    EXPECT_EQ(0u, NthEntry(a.Section(0), 0)->GetNumChildren());
    // Logged on as the user of the session, without a password check here.
    ASSERT_NE(nullptr, a.doc.GetCurrentUser());
    EXPECT_EQ(L"Maria", a.doc.GetCurrentUser()->m_sName);
    EXPECT_TRUE(a.doc.GetUserManager()->FindUserByName(L"Maria")->m_sPassword.empty());

    // One entry on demand, then the rest in batches of 400.
    bool bDeleted = true;
    EXPECT_TRUE(a.io.LoadEntry(NthEntry(a.Section(0), 3), bDeleted, true));
    EXPECT_FALSE(bDeleted);
    EXPECT_EQ(1u, NthEntry(a.Section(0), 3)->GetNumChildren());
    a.io.ClearCallLog();
    // Not yet loaded: the one entry above does not count.
    a.io.MarkAsStubOnly(NthEntry(a.Section(0), 3));
    NthEntry(a.Section(0), 3)->DeleteAllChildren();
    bool b1 = false, b2 = false;
    EXPECT_TRUE(a.io.LoadAll(nullptr, false, nullptr, b1, b2));
    EXPECT_EQ(std::vector<std::wstring>({L"io.LoadEntries 400", L"io.LoadEntries 400", L"io.LoadEntries 1"}),
              a.Calls(L"io.LoadEntries"));
    EXPECT_EQ(0u, a.io.GetNumStubs());
    // Everything loaded: nothing more is asked.
    a.io.ClearCallLog();
    EXPECT_TRUE(a.io.LoadAll(nullptr, false, nullptr, b1, b2));
    EXPECT_TRUE(a.io.GetCallLog().empty());

    // Entry by entry: the serving program gives its sections their language
    // codes when it loads the document, so the sections' own attributes
    // differ from the file's.
    tsCompareContext ctx;
    ctx.bCompareNodeIDs = true;
    for (int i = 0; i < 2; ++i)
    {
        tcNode* pServed = a.doc.GetSection(i);
        tcNode* pFile = pLocal->pDoc->GetSection(i);
        ASSERT_EQ(pFile->GetNumChildren(), pServed->GetNumChildren()) << "section " << i;
        for (unsigned n = 0; n < pFile->GetNumChildren(); ++n)
            EXPECT_TRUE(pServed->GetChild(n)->CompareTree(pFile->GetChild(n), ctx)) << "section " << i << " entry " << n;
    }
}

TEST_F(ClientIOProcess, ASaveGoesAsOneRequestAndReachesTheOtherClientsPoll)
{
    tcClient a(nPort, L"Maria", L"secret");
    tcClient b(nPort, L"ben", L"pw2");
    ASSERT_EQ(0, a.nLoad);
    ASSERT_EQ(0, b.nLoad);
    // Three changed entries, each checked out first.
    for (int i = 0; i < 3; ++i)
    {
        tcEntry* e = NthEntry(a.Section(0), i);
        bool bDeleted = false;
        ASSERT_TRUE(a.io.LoadEntry(e, bDeleted, true));
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(a.io.RequestCheckout(e, status, eChanged));
        EXPECT_EQ(CHECKOUT_CHECKEDOUTSELF, status.m_nStatus);
        e->SetAttributeSByID(A_LEMMA, (L"changed" + std::to_wstring(i)).c_str());
        e->SetChanged(true, false);
    }
    EXPECT_EQ(3, a.io.GetNumCheckouts());
    // Ben cannot take one of them.
    {
        tcEntry* e = b.Section(0)->FindEntryByID(NthEntry(a.Section(0), 1)->GetID());
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        EXPECT_FALSE(b.io.RequestCheckout(e, status, eChanged));
        b.io.GetCheckoutStatus(e, status, true);
        EXPECT_EQ(CHECKOUT_CHECKEDOUT, status.m_nStatus);
        EXPECT_EQ(pLocal->pMaria->m_nID, status.m_nUserID);
    }
    // 45 new entries over both sections; their IDs come from the server.
    a.io.ClearCallLog();
    std::vector<unsigned> aNewIDs;
    for (int i = 0; i < 45; ++i)
    {
        tcEntry* e = static_cast<tcEntry*>(a.doc.AllocateElementByID(ID_ENTRY, true, false));
        ASSERT_NE(0u, e->GetID());
        e->SetLemmaSign((L"new" + std::to_wstring(100 + i)).c_str());
        e->SetNew(true, false);
        a.Section(i < 30 ? 0 : 1)->InsertEntry(e);
        aNewIDs.push_back(e->GetID());
    }
    EXPECT_EQ(std::vector<std::wstring>({L"io.AssignIDs"}), a.Calls(L"io.AssignIDs"));
    std::vector<tcEntry*> aUnused;
    EXPECT_EQ(1, a.io.Save(aUnused));
    // One request, which the server stores whole or not at all.
    EXPECT_EQ(std::vector<std::wstring>({L"io.SaveEntries 45/3"}), a.Calls(L"io.SaveEntries"));
    EXPECT_EQ(0, a.io.GetNumCheckouts());

    // Ben's poll brings all 48.
    ASSERT_TRUE(b.io.PollForUpdates());
    EXPECT_STREQ(L"changed1", b.Section(0)->FindEntryByID(NthEntry(a.Section(0), 1)->GetID())->GetLemmaSign());
    for (size_t i = 0; i < aNewIDs.size(); ++i)
    {
        tcEntry* e = b.Section(i < 30 ? 0 : 1)->FindEntryByID(aNewIDs[i]);
        ASSERT_NE(nullptr, e) << i;
        EXPECT_TRUE(b.io.IsFullyLoaded(aNewIDs[i]));
    }
    EXPECT_EQ(unsigned(N_ENGLISH + 30), b.Section(0)->GetNumChildren());
    // Saved: Ben may check the entry out now.
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    EXPECT_TRUE(b.io.RequestCheckout(b.Section(0)->FindEntryByID(NthEntry(a.Section(0), 1)->GetID()), status,
                                     eChanged));
}

TEST_F(ClientIOProcess, AVanishedServerEndsTheClientsSessionAfterABoundedNumberOfPollsWithItsEditKept)
{
    tcClient a(nPort, L"Maria", L"secret");
    ASSERT_EQ(0, a.nLoad);
    EXPECT_TRUE(a.io.PollForUpdates());
    // An edit not yet saved when the server goes.
    tcEntry* e = NthEntry(a.Section(0), 2);
    bool bDeleted = false;
    ASSERT_TRUE(a.io.LoadEntry(e, bDeleted, true));
    e->SetLemmaSign(L"kept here");
    e->SetChanged(true, false);
    pProgram.reset();
    a.io.ClearCallLog();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 1; i < tcClientIO::MAX_FAILED_POLLS; ++i)
    {
        EXPECT_FALSE(a.io.PollForUpdates());
        EXPECT_EQ(i, a.io.GetFailedPolls());
        EXPECT_TRUE(a.io.GetServerEnded().empty());
    }
    EXPECT_FALSE(a.io.PollForUpdates());
    EXPECT_EQ(L"ServerGone", a.io.GetServerEnded());
    // Each try waits at most the short poll time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - t0,
              std::chrono::seconds(tcClientIO::MAX_FAILED_POLLS * tcClientIO::POLL_CONNECT_TIMEOUT_SECONDS + 1));
    EXPECT_EQ(size_t(tcClientIO::MAX_FAILED_POLLS), a.io.GetCallLog().size());
    // Read-only, the edit still on screen, and nothing more is asked.
    EXPECT_EQ(nullptr, a.doc.GetCurrentUser());
    EXPECT_FALSE(a.io.HasUserIdleWork());
    EXPECT_STREQ(L"kept here", e->GetLemmaSign());
    EXPECT_TRUE(e->HasChanged());
    EXPECT_TRUE(a.io.PollForUpdates());
    EXPECT_EQ(size_t(tcClientIO::MAX_FAILED_POLLS), a.io.GetCallLog().size());
}

TEST_F(ClientIOProcess, AServerRestartedOnTheSamePortTellsTheOldSessionItEnded)
{
    tcClient a(nPort, L"Maria", L"secret");
    ASSERT_EQ(0, a.nLoad);
    EXPECT_TRUE(a.io.PollForUpdates());
    pProgram.reset();
    EXPECT_FALSE(a.io.PollForUpdates());
    EXPECT_EQ(1, a.io.GetFailedPolls());
    StartServer();
    // The new server answers, but knows nothing of the old session.
    EXPECT_TRUE(a.io.PollForUpdates());
    EXPECT_EQ(0, a.io.GetFailedPolls());
    EXPECT_EQ(L"SessionEnded", a.io.GetServerEnded());
    EXPECT_EQ(nullptr, a.doc.GetCurrentUser());
}

TEST_F(ClientIOProcess, AWrongPasswordFailsTheOpenWithoutADialog)
{
    tPromptSetNoUserInteraction(true);
    {
        tcClient a(nPort, L"Maria", L"wrong");
        EXPECT_EQ(0, a.nOpen);
        EXPECT_TRUE(a.io.GetSessionID().empty());
        EXPECT_EQ(std::vector<std::wstring>({L"ServerStatus", L"Auth"}), a.io.GetCallLog());
    }
    tPromptSetNoUserInteraction(false);
}

// A log-on right after a failure from the same address is told the wait
// it must keep; the client waits that long and tries again.
TEST_F(ClientIOProcess, ALogOnWithinTheWaitOfAFailureWaitsAndTriesAgain)
{
    tPromptSetNoUserInteraction(true);
    // A loaded machine may let the first wait (300 ms) pass before the next
    // log-on arrives, which is then checked at once; each failure doubles
    // the wait, so a later round falls within one.
    bool bToldToWait = false;
    for (int nRound = 0; nRound < 5 && !bToldToWait; ++nRound)
    {
        {
            tcClient a(nPort, L"Maria", L"wrong");
            EXPECT_EQ(0, a.nOpen);
        }
        const auto t0 = std::chrono::steady_clock::now();
        tcClient b(nPort, L"Maria", L"secret");
        const auto tOpened = std::chrono::steady_clock::now();
        EXPECT_EQ(1, b.nOpen);
        EXPECT_FALSE(b.io.GetSessionID().empty());
        const size_t nAuth = b.Calls(L"Auth").size();
        EXPECT_TRUE(nAuth == 1u || nAuth == 2u) << nAuth;
        if (nAuth == 2u)
        {
            bToldToWait = true;
            // The wait is given in whole seconds.
            EXPECT_GE(tOpened - t0, std::chrono::milliseconds(900));
        }
    }
    EXPECT_TRUE(bToldToWait);
    tPromptSetNoUserInteraction(false);
}

// A save of 55 changed entries is one request, stored whole: the other
// client's poll brings all 55.
TEST_F(ClientIOProcess, ASaveOfFiftyFiveEntriesIsOneRequest)
{
    tcClient a(nPort, L"Maria", L"secret");
    tcClient b(nPort, L"ben", L"pw2");
    ASSERT_EQ(0, a.nLoad);
    ASSERT_EQ(0, b.nLoad);
    for (int i = 0; i < 55; ++i)
    {
        tcEntry* e = NthEntry(a.Section(0), 100 + i);
        bool bDeleted = false;
        ASSERT_TRUE(a.io.LoadEntry(e, bDeleted, true));
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(a.io.RequestCheckout(e, status, eChanged));
        e->SetAttributeSByID(A_LEMMA, (L"one of 55: " + std::to_wstring(i)).c_str());
        e->SetChanged(true, false);
    }
    a.io.ClearCallLog();
    std::vector<tcEntry*> aUnused;
    EXPECT_EQ(1, a.io.Save(aUnused));
    EXPECT_EQ(std::vector<std::wstring>({L"io.SaveEntries 0/55"}), a.Calls(L"io.SaveEntries"));
    ASSERT_TRUE(b.io.PollForUpdates());
    for (int i = 0; i < 55; ++i)
        EXPECT_EQ(L"one of 55: " + std::to_wstring(i),
                  std::wstring(b.Section(0)->FindEntryByID(NthEntry(a.Section(0), 100 + i)->GetID())->GetLemmaSign()))
            << i;
}

// Headwords far longer than an address takes are saved by one client and
// read whole by another, at its poll and by a load of its own.
TEST_F(ClientIOProcess, LongHeadwordsSavedByOneClientAreReadWholeByAnother)
{
    tcClient a(nPort, L"Maria", L"secret");
    tcClient b(nPort, L"ben", L"pw2");
    ASSERT_EQ(0, a.nLoad);
    ASSERT_EQ(0, b.nLoad);
    std::vector<std::pair<unsigned, std::wstring>> aSaved;
    for (const size_t nChars : {size_t(200) << 10, size_t(300) << 10, size_t(1) << 20})
    {
        SCOPED_TRACE(nChars);
        tcEntry* e = NthEntry(a.Section(0), static_cast<int>(10 + aSaved.size()));
        bool bDeleted = false;
        ASSERT_TRUE(a.io.LoadEntry(e, bDeleted, true));
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(a.io.RequestCheckout(e, status, eChanged));
        std::wstring sLemma = L"long ";
        for (size_t i = 0; sLemma.size() < nChars; ++i)
            sLemma += static_cast<wchar_t>(L'a' + i % 26);
        e->SetAttributeSByID(A_LEMMA, sLemma.c_str());
        e->SetChanged(true, false);
        std::vector<tcEntry*> aUnused;
        ASSERT_EQ(1, a.io.Save(aUnused));
        aSaved.emplace_back(e->GetID(), sLemma);
        ASSERT_TRUE(b.io.PollForUpdates());
        const tcEntry* eb = b.Section(0)->FindEntryByID(e->GetID());
        ASSERT_TRUE(eb && eb->GetLemmaSign());
        EXPECT_EQ(sLemma.size(), std::wcslen(eb->GetLemmaSign()));
        EXPECT_TRUE(sLemma == eb->GetLemmaSign());
    }
    tcClient c(nPort, L"ben", L"pw2");
    ASSERT_EQ(0, c.nLoad);
    for (const auto& [nID, sLemma] : aSaved)
    {
        tcEntry* e = c.Section(0)->FindEntryByID(nID);
        ASSERT_NE(nullptr, e);
        bool bDeleted = false;
        ASSERT_TRUE(c.io.LoadEntry(e, bDeleted, true));
        ASSERT_TRUE(e->GetLemmaSign());
        EXPECT_EQ(sLemma.size(), std::wcslen(e->GetLemmaSign()));
        EXPECT_TRUE(sLemma == e->GetLemmaSign());
    }
}

namespace
{
class ClientIOWithoutUsers : public ClientIOProcess
{
protected:
    void SetUp() override
    {
        sDir = qtest::MakeTempDir("client-io-nousers");
        sDoc = WriteFixture(sDir, pLocal, false);
        nPort = static_cast<unsigned>(qtest::FreeLoopbackPort());
        StartServer();
    }
};
} // namespace

TEST_F(ClientIOWithoutUsers, ADocumentThatNeedsNoLogOnOpensWithoutOne)
{
    const std::string sStatus = Get(nPort, RPC("ServerStatus")).sBody;
    ASSERT_NE(sStatus.find("\"authrequired\":\"none\""), std::string::npos) << sStatus;
    tcClient a(nPort, L"", L"");
    ASSERT_EQ(1, a.nOpen);
    ASSERT_EQ(0, a.nLoad) << (a.io.GetLoadErrors().empty() ? std::wstring() : a.io.GetLoadErrors()[0]);
    EXPECT_TRUE(a.io.GetLoadErrors().empty());
    EXPECT_TRUE(a.Calls(L"Auth").empty());
    ASSERT_EQ(2, a.doc.GetNumSections());
    EXPECT_EQ(unsigned(N_ENGLISH), a.Section(0)->GetNumChildren());
    EXPECT_EQ(unsigned(N_FRENCH), a.Section(1)->GetNumChildren());
    // Its entries load on demand too, one and in batches.
    bool bDeleted = true;
    ASSERT_TRUE(a.io.LoadEntry(NthEntry(a.Section(0), 3), bDeleted, true));
    EXPECT_FALSE(bDeleted);
    EXPECT_EQ(1u, NthEntry(a.Section(0), 3)->GetNumChildren());
    bool b1 = false, b2 = false;
    EXPECT_TRUE(a.io.LoadAll(nullptr, false, nullptr, b1, b2));
    EXPECT_EQ(0u, a.io.GetNumStubs());
}

TEST_F(ClientIOProcess, AConstructionDataRefusalNamesItsReason)
{
    // Without a session the served document (which has users) is refused,
    // and the refusal says why rather than answering nothing.
    const std::string sReply = Get(nPort, RPC("io.GetDocumentConstructionData")).sBody;
    EXPECT_NE(sReply.find("A log-on is required"), std::string::npos) << sReply;
    EXPECT_EQ(sReply.find("\"DTD\""), std::string::npos) << sReply;
}

// A refused check-out reads on a client as it does on the database: the
// server's reason (a member the reply adds to its code) names the holder,
// and once the holder's program has been quiet for longer than a running
// one stays, for how long and when its check-out lapses. The box the
// client's user reads carries it under the refusal's first line.
TEST_F(ClientIOProcess, ARefusedCheckOutCarriesTheServersReasonToTheClientsBox)
{
    // Quiet after two seconds, lapsing only after an hour.
    pProgram.reset();
    const std::string sHome = sDir + "/home" + std::to_string(nStarts + 1);
    mkdir(sHome.c_str(), 0700);
    mkdir((sHome + "/config").c_str(), 0700);
    qtest::WriteFile(sHome + "/config/wqTerm.conf", "[Database]\nSessionHeartbeatSeconds=1\nStaleSessionSeconds=3600\n");
    StartServer();
    tcClient a(nPort, L"Maria", L"secret");
    tcClient b(nPort, L"ben", L"pw2");
    ASSERT_EQ(0, a.nLoad);
    ASSERT_EQ(0, b.nLoad);
    tcEntry* pHeld = NthEntry(a.Section(0), 1);
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(a.io.RequestCheckout(pHeld, status, eChanged));
    tcEntry* pRefused = b.Section(0)->FindEntryByID(pHeld->GetID());
    ASSERT_NE(nullptr, pRefused);
    tcCheckout refused;
    EXPECT_FALSE(b.io.RequestCheckout(pRefused, refused, eChanged));
    EXPECT_EQ(CHECKOUT_CHECKEDOUT, refused.m_nStatus);
    EXPECT_EQ(0u, refused.m_nUserID) << "the code's members stay as older peers read them";
    EXPECT_EQ(L"It is checked out to Maria.", refused.m_sWhy);

    // Maria's program goes quiet; Ben keeps asking.
    tcCheckout quiet;
    for (int i = 0; i < 100 && quiet.m_sWhy.empty(); ++i)
    {
        wxMilliSleep(100);
        b.io.GetCheckoutStatus(pRefused, quiet, false);
    }
    EXPECT_EQ(CHECKOUT_CHECKEDOUT, quiet.m_nStatus);
    EXPECT_EQ(pLocal->pMaria->m_nID, quiet.m_nUserID);
    EXPECT_EQ(0u, quiet.m_sWhy.rfind(L"Maria's program has not been heard from for ", 0)) << wxString(quiet.m_sWhy).utf8_string();
    EXPECT_NE(std::wstring::npos, quiet.m_sWhy.find(L" s; unless it is heard from again, the check-out lapses in "))
        << wxString(quiet.m_sWhy).utf8_string();
    EXPECT_FALSE(b.io.RequestCheckout(pRefused, refused, eChanged));
    EXPECT_EQ(0u, refused.m_sWhy.rfind(L"It is checked out to Maria. Maria's program has not been heard from for ", 0))
        << wxString(refused.m_sWhy).utf8_string();

    // What Ben's user reads when the edit is refused.
    _tGUID type;
    ASSERT_TRUE(g_pIORegistry);
    if (!g_pIORegistry->GetIOTypeFromTag(L"wqclient", type))
        tRegisterIOTypes();
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"wqclient", type));
    b.io.SetDatasourceType(type);
    std::vector<std::wstring> aSaid;
    const bool bWasNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(false);
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int nDefault) {
        aSaid.push_back(sText);
        return nDefault;
    });
    tcCheckoutControllerIO controller(&b.doc, &b.io);
    EXPECT_FALSE(controller.RequestModify(pRefused, false, nullptr, nullptr));
    tPromptSetAnswerer({});
    tPromptSetNoUserInteraction(bWasNoUser);
    ASSERT_EQ(1u, aSaid.size());
    EXPECT_EQ(0u, aSaid[0].rfind(L"Sorry, that entry is checked out to another user. (Maria)\nMaria's program has not "
                                 L"been heard from for ",
                                 0))
        << wxString(aSaid[0]).utf8_string();
}
