// A served document and its clients, both ways: a client's save is stored
// as the serving program's own edit, the program's edits and saves reach
// every client's next poll, a check-out loads what is stored, a stale save
// is refused, and a close or stop of the server is told to its clients.
#include "../../support/vkFrameFixture.h"
#include "../../support/vkLogCapture.h"
#include "vkClientFixture.h"
#include "vkServerFixture.h"

#include "foundation/vkLogHeld.h"
#include "foundation/vkPrompt.h"
#include "model/vkMainThreadQueue.h"
#include "scripting/vkScripts.h"
#include "server/ClientIO.h"
#include "server/vkDocumentServer.h"
#include "server/vkServedDocument.h"
#include "settings/vkOptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace qserver;

namespace
{
// A client program's document opened through the server as one user.
struct tcServedClient : tcClientConnection
{
    using tcClientConnection::tcClientConnection;
    tcLanguage* Section() { return static_cast<tcLanguage*>(doc.GetSection(0)); }
    tcEntry* Entry(unsigned nID) { return Section()->FindEntryByID(nID); }
    // The entry, loaded whole.
    tcEntry* Loaded(unsigned nID)
    {
        tcEntry* e = Entry(nID);
        bool bDeleted = false;
        EXPECT_TRUE(e && io.LoadEntry(e, bDeleted, true)) << nID;
        return e;
    }
    bool CheckOut(tcEntry* e)
    {
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        return io.RequestCheckout(e, status, eChanged);
    }
    int Save()
    {
        std::vector<tcEntry*> aUnused;
        return io.Save(aUnused);
    }
};

// An edit of the lemma as a user of a program makes it.
void EditLemma(tcEntry* e, const wchar_t* sLemma)
{
    e->SetLemmaSign(sLemma);
    e->SetChanged(true, false);
}

std::wstring Lemma(tcEntry* e) { return e && e->GetLemmaSign() ? e->GetLemmaSign() : L"(none)"; }

class ServedClientEdits : public tcServerTest
{
protected:
    void SetUp() override
    {
        tcServerTest::SetUp();
        tPromptSetNoUserInteraction(true);
        for (int i = 0; i < 20; ++i)
            aIDs.push_back(tb->AddEntry(tb->pEnglish, L"w" + std::to_wstring(100 + i), {L"t"})->GetID());
        EnableUsers();
        Start();
    }
    void TearDown() override
    {
        // The saves the requests queued, without a window to run them.
        tRunMainThreadCalls();
        tPromptSetNoUserInteraction(false);
        tcServerTest::TearDown();
    }
    tcEntry* Served(int n) { return tb->pEnglish->FindEntryByID(aIDs[n]); }
    // An edit of the serving program (its window, a script, an import):
    // under the edit lock, marked changed, the document dirty.
    void ProgramEdit(int n, const wchar_t* sLemma)
    {
        tcServedEditLock edit(tb->pDoc.get());
        EditLemma(Served(n), sLemma);
        tb->pDoc->SetDirty();
    }
    // The serving program's save: its entries are no longer changed.
    void ProgramSave()
    {
        tcServedEditLock edit(tb->pDoc.get());
        for (tcNode* p : tb->pEnglish->GetChildren())
            static_cast<tcEntry*>(p)->ClearEditedFlags();
        tb->pDoc->ClearDirty();
    }

    std::vector<unsigned> aIDs;
};
} // namespace

TEST_F(ServedClientEdits, AClientsSaveIsStoredAsTheProgramsOwnEditAndItsQueuedSaveWritesIt)
{
    tcServedClient a(nPort, L"Maria", L"secret");
    ASSERT_EQ(0, a.nLoad);
    tb->pDoc->ClearDirty();
    tcEntry* e = a.Loaded(aIDs[5]);
    ASSERT_TRUE(a.CheckOut(e));
    EditLemma(e, L"saved by Maria");
    ASSERT_EQ(1, a.Save());
    // Changed and unsaved on the server until its own save runs.
    EXPECT_EQ(L"saved by Maria", Lemma(Served(5)));
    EXPECT_TRUE(Served(5)->HasChanged());
    EXPECT_TRUE(tb->pDoc->IsDirty());
    // A new entry of the client is new on the server as well.
    tcEntry* pNew = static_cast<tcEntry*>(a.doc.AllocateElementByID(ID_ENTRY, true, false));
    pNew->SetLemmaSign(L"new by Maria");
    pNew->SetNew(true, false);
    a.Section()->InsertEntry(pNew);
    ASSERT_EQ(1, a.Save());
    tcEntry* pServedNew = tb->pEnglish->FindEntryByID(pNew->GetID());
    ASSERT_NE(nullptr, pServedNew);
    EXPECT_TRUE(pServedNew->IsNew());
    EXPECT_TRUE(pServedNew->HasChanged());
}

TEST_F(ServedClientEdits, TheProgramsEditsSavesAndDeletionsReachEveryClientsNextPoll)
{
    tcServedClient a(nPort, L"Maria", L"secret");
    tcServedClient b(nPort, L"ben", L"pw2");
    ASSERT_EQ(0, a.nLoad);
    ASSERT_EQ(0, b.nLoad);
    for (tcServedClient* c : {&a, &b})
    {
        c->Loaded(aIDs[2]);
        ASSERT_TRUE(c->io.PollForUpdates());
    }
    ProgramEdit(2, L"edited on the server");
    ProgramSave();
    // A new entry and a deletion of the program as well.
    tcEntry* pNew = static_cast<tcEntry*>(tb->pDoc->AllocateElementByID(ID_ENTRY, true, false));
    {
        tcServedEditLock edit(tb->pDoc.get());
        pNew->SetLemmaSign(L"new on the server");
        tb->pEnglish->InsertEntry(pNew);
        pNew->SetNew(true, true);
        pNew->SetChanged(true, true);
        tDeleteEntry(tb->pEnglish, Served(7), true);
    }
    for (tcServedClient* c : {&a, &b})
    {
        ASSERT_TRUE(c->io.PollForUpdates());
        EXPECT_EQ(L"edited on the server", Lemma(c->Entry(aIDs[2])));
        EXPECT_FALSE(c->Entry(aIDs[2])->HasChanged());
        EXPECT_EQ(L"new on the server", Lemma(c->Entry(pNew->GetID())));
        EXPECT_EQ(nullptr, c->Entry(aIDs[7]));
        EXPECT_EQ(unsigned(aIDs.size()), c->Section()->GetNumChildren());
    }
    // Each change once: the next poll brings nothing.
    const std::string sQuiet = tCaptureLog([&] { EXPECT_TRUE(a.io.PollForUpdates()); });
    EXPECT_EQ("", sQuiet);
}

TEST_F(ServedClientEdits, ACheckOutLoadsAnEntryStoredSinceAndAStaleSaveIsRefusedNotWrittenOver)
{
    tcServedClient a(nPort, L"Maria", L"secret");
    ASSERT_EQ(0, a.nLoad);

    // Changed on the server after this copy was loaded: the check-out
    // brings what is stored, and the edit starts from it.
    tcEntry* e3 = a.Loaded(aIDs[3]);
    ProgramEdit(3, L"stored by the program");
    ASSERT_TRUE(a.CheckOut(e3));
    EXPECT_EQ(L"stored by the program", Lemma(e3));
    EditLemma(e3, L"Maria after the program");
    ASSERT_EQ(1, a.Save());
    EXPECT_EQ(L"Maria after the program", Lemma(Served(3)));

    // Checked out, then changed on the server before the save: refused.
    // Once with the poll between (the edit here stays, its save is
    // refused), once without.
    for (bool bPoll : {true, false})
    {
        const int n = bPoll ? 4 : 6;
        tcEntry* e = a.Loaded(aIDs[n]);
        ASSERT_TRUE(a.CheckOut(e));
        EditLemma(e, L"stale copy");
        ProgramEdit(n, L"the newer one");
        std::string sOut;
        if (bPoll)
        {
            sOut += tCaptureLog([&] { EXPECT_TRUE(a.io.PollForUpdates()); });
            EXPECT_EQ(L"stale copy", Lemma(e)) << "the poll kept the edit in progress";
        }
        // A refused save is no success.
        sOut += tCaptureLog([&] { EXPECT_EQ(-1, a.Save()); });
        EXPECT_EQ(L"the newer one", Lemma(Served(n))) << bPoll;
        // Told, and the copy here shows what is stored.
        EXPECT_FALSE(tVisibleWarnings(sOut).empty()) << sOut;
        EXPECT_EQ(L"the newer one", Lemma(e)) << bPoll;
        EXPECT_FALSE(e->HasChanged());
    }
}

// A user who may only read, as a client: an edit made without a check-out
// (as a script makes one), a new entry and a deletion are each refused by
// the server with its reason, said once, and Save answers false; nothing
// is stored, and what the user typed stays marked unsaved.
TEST_F(ServedClientEdits, AReadOnlyUsersEditNewEntryAndDeletionAreEachRefusedAndNothingIsStored)
{
    tcUser* pReader = tb->pDoc->GetUserManager()->AddUser(L"reader", L"pw3", L"Reader", L"", nullptr);
    for (int n : {PRIVILEGE_CREATE_ENTRIES, PRIVILEGE_EDIT_ENTRIES, PRIVILEGE_DELETE_ENTRIES})
        pReader->RemovePrivilege(n);
    tb->pDoc->ClearDirty();
    const struct
    {
        const char* sCase;
        const char* sSaid;
    } aCases[] = {{"edit", "may not edit entries"}, {"new", "no ID"}, {"delete", "may not delete entries"}};
    for (const auto& c : aCases)
    {
        const std::string sCase = c.sCase;
        tcServedClient a(nPort, L"reader", L"pw3");
        ASSERT_EQ(0, a.nLoad) << sCase;
        tcEntry* e = a.Loaded(aIDs[2]);
        ASSERT_NE(nullptr, e);
        tcEntry* pNew = nullptr;
        if (sCase == "edit")
            EditLemma(e, L"edited by a reader");
        else if (sCase == "new")
        {
            pNew = static_cast<tcEntry*>(a.doc.AllocateElementByID(ID_ENTRY, true, false));
            pNew->SetLemmaSign(L"new by a reader");
            pNew->SetNew(true, false);
            a.Section()->InsertEntry(pNew);
        }
        else
            ASSERT_TRUE(tDeleteEntry(a.Section(), e, true));
        const std::string sOut = tCaptureLog([&] { EXPECT_EQ(-1, a.Save()) << sCase; });
        const std::vector<std::string> aSaid = tVisibleWarnings(sOut);
        ASSERT_EQ(1u, aSaid.size()) << sCase << "\n" << sOut;
        EXPECT_NE(std::string::npos, aSaid[0].find(c.sSaid)) << sCase << ": " << aSaid[0];
        // Nothing stored on the server.
        ASSERT_NE(nullptr, Served(2)) << sCase;
        EXPECT_EQ(L"w102", Lemma(Served(2))) << sCase;
        EXPECT_TRUE(tb->pEnglish->FindEntries(L"new by a reader").empty()) << sCase;
        EXPECT_EQ(aIDs.size(), tb->pEnglish->GetNumChildren()) << sCase;
        EXPECT_FALSE(tb->pDoc->IsDirty()) << sCase;
        // Unsaved here, not taken for stored.
        if (sCase == "edit")
        {
            EXPECT_EQ(L"edited by a reader", Lemma(e));
            EXPECT_TRUE(e->HasChanged());
        }
        else if (sCase == "new")
            EXPECT_TRUE(pNew->IsNew());
        else
        {
            // The deleted entry comes back with the next poll.
            a.doc.ClearDeleted();
            ASSERT_TRUE(a.io.PollForUpdates());
            EXPECT_NE(nullptr, a.Entry(aIDs[2]));
        }
    }
    // The server answers the refused write methods with their refusal, not
    // with the empty result of a success.
    const std::string sSession = LogOn("reader", "pw3");
    ASSERT_FALSE(sSession.empty());
    const std::string sID = std::to_string(aIDs[3]);
    for (const std::string& sCall :
         {RPC("io.SaveDeleted", "{\"authsessionid\":\"" + sSession + "\",\"DeletedNodeID\":\"" + sID + "\"}"),
          RPC("io.SaveEntries", "{\"authsessionid\":\"" + sSession + "\",\"New\":[],\"Changed\":[{\"NodeID\":\"" + sID +
                                    "\",\"NodeData\":\"00\",\"NodeSection\":\"0\"}]}")})
    {
        const std::string sBody = Body(sCall);
        EXPECT_NE(std::string::npos, sBody.find("\"error\":{\"ErrorInfo\":\"You may not")) << sBody;
    }
    EXPECT_NE(nullptr, Served(3));
}

TEST_F(ServedClientEdits, ClosingTheDocumentIsToldAtTheNextPollAndTheClientTurnsReadOnly)
{
    tcServedClient a(nPort, L"Maria", L"secret");
    ASSERT_EQ(0, a.nLoad);
    tcEntry* e = a.Loaded(aIDs[1]);
    ASSERT_TRUE(a.io.PollForUpdates());
    ASSERT_NE(nullptr, a.doc.GetCurrentUser());
    // As the program's close does.
    tServerDetachDocument(tb->pDoc.get());
    const std::string sOut = tCaptureLog([&] { EXPECT_TRUE(a.io.PollForUpdates()); });
    EXPECT_EQ(L"DocumentClosed", a.io.GetServerEnded());
    ASSERT_EQ(1u, tVisibleWarnings(sOut).size()) << sOut;
    EXPECT_NE(std::string::npos, tVisibleWarnings(sOut)[0].find("read-only")) << sOut;
    EXPECT_EQ(nullptr, a.doc.GetCurrentUser());
    EXPECT_FALSE(a.CheckOut(e));
    EditLemma(e, L"after the close");
    EXPECT_EQ(-1, a.Save());
    tServerAttachDocument(tb->pDoc.get());
    EXPECT_EQ(L"w101", Lemma(Served(1)));
}

TEST_F(ServedClientEdits, StoppingTheServerIsToldToAPollingClientBeforeTheListenerGoes)
{
    tcServedClient a(nPort, L"Maria", L"secret");
    ASSERT_EQ(0, a.nLoad);
    ASSERT_TRUE(a.io.PollForUpdates());
    // The client polls as an idle program does, on a thread of its own here
    // because the stop holds this one.
    std::atomic<bool> bDone{false};
    std::thread poller([&] {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(10000));
        while (a.io.GetServerEnded().empty() && std::chrono::steady_clock::now() < tEnd)
        {
            a.io.PollForUpdates();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        bDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    tStopVantorServer();
    poller.join();
    EXPECT_EQ(L"ServerStopped", a.io.GetServerEnded());
    EXPECT_EQ(nullptr, a.doc.GetCurrentUser());
}

// Two writing clients take turns on one entry without polling in between
// (as a user at work does: the idle poll comes only after half a minute
// without a key). The update of the first one's earlier save waits in the
// second one's queue; its poll must not put that older text over its own
// newer save. After both polled, each shows what is stored.
TEST_F(ServedClientEdits, APollNeverPutsAnOlderSaveOverTheClientsNewerOne)
{
    tcServedClient a(nPort, L"Maria", L"secret");
    tcServedClient b(nPort, L"ben", L"pw2");
    ASSERT_EQ(0, a.nLoad);
    ASSERT_EQ(0, b.nLoad);
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        SCOPED_TRACE("round " + std::to_string(nRound));
        for (tcServedClient* c : {&b, &a})
        {
            tcEntry* e = c->Loaded(aIDs[8]);
            ASSERT_TRUE(c->CheckOut(e));
            const std::wstring sText = (c == &a ? L"Maria " : L"ben ") + std::to_wstring(nRound);
            EditLemma(e, sText.c_str());
            ASSERT_EQ(1, c->Save());
            EXPECT_EQ(sText, Lemma(Served(8)));
        }
        for (tcServedClient* c : {&a, &b})
        {
            ASSERT_TRUE(c->io.PollForUpdates());
            EXPECT_EQ(Lemma(Served(8)), Lemma(c->Entry(aIDs[8]))) << (c == &a ? "Maria" : "ben");
            EXPECT_FALSE(c->Entry(aIDs[8])->HasChanged());
        }
    }
}

// A client's check-out lapsed while its program was silent, and another
// user took the entry and is editing it: the first client's save is
// refused naming the holder, its text kept in a file, and its entry shows
// what is stored, not the refused text; its next check-out asks the server
// again and brings the other user's save.
TEST_F(ServedClientEdits, ASaveAfterATakeOverIsRefusedAndTheEntryShowsWhatIsStored)
{
    tcServedClient a(nPort, L"Maria", L"secret");
    tcServedClient b(nPort, L"ben", L"pw2");
    ASSERT_EQ(0, a.nLoad);
    ASSERT_EQ(0, b.nLoad);
    tGetServerController().m_apServers.back()->m_nCheckoutStaleSeconds = 1;
    tcEntry* ea = a.Loaded(aIDs[9]);
    ASSERT_TRUE(a.CheckOut(ea));
    EditLemma(ea, L"Maria's, taken over");
    // Maria's program is silent; ben's is not.
    for (int i = 0; i < 6; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(b.io.PollForUpdates());
    }
    tcEntry* eb = b.Loaded(aIDs[9]);
    ASSERT_TRUE(b.CheckOut(eb));
    const std::string sOut = tCaptureLog([&] { EXPECT_EQ(-1, a.Save()); });
    const std::vector<std::string> aSaid = tVisibleWarnings(sOut);
    ASSERT_EQ(1u, aSaid.size()) << sOut;
    EXPECT_NE(std::string::npos, aSaid[0].find("checked out by ben")) << aSaid[0];
    EXPECT_EQ(L"w109", Lemma(Served(9)));
    EXPECT_EQ(L"w109", Lemma(ea)) << "the stored text, not the refused one";
    EXPECT_FALSE(ea->HasChanged());
    ASSERT_FALSE(a.io.GetLastKeptVersion().empty());
    EXPECT_NE(std::string::npos,
              qtest::ReadFile(wxString(a.io.GetLastKeptVersion()).utf8_string()).find("taken over"));
    EditLemma(eb, L"ben's");
    ASSERT_EQ(1, b.Save());
    ASSERT_TRUE(a.CheckOut(ea));
    EXPECT_EQ(L"ben's", Lemma(ea));
}

namespace
{
// The same served document, its server taking request bodies of 256 KiB
// at most.
class ServedClientBodyLimit : public ServedClientEdits
{
protected:
    void SetUp() override
    {
        tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"MaxBodyBytes", L"262144");
        ServedClientEdits::SetUp();
    }
    void TearDown() override
    {
        ServedClientEdits::TearDown();
        tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"MaxBodyBytes", L"67108864");
    }
};
} // namespace

// An entry larger than the server accepts: the save is false and says so
// with the limit, nothing of it is stored, the edit stays unsaved here and
// is kept in the recovery folder; shortened, it saves.
TEST_F(ServedClientBodyLimit, AnEntryLargerThanTheServerAcceptsIsRefusedWithWhyAndTheEditKept)
{
    tcServedClient a(nPort, L"Maria", L"secret");
    ASSERT_EQ(0, a.nLoad);
    tcEntry* e = a.Loaded(aIDs[4]);
    ASSERT_TRUE(a.CheckOut(e));
    const std::wstring sLong = L"too long " + std::wstring(300000, L'z');
    EditLemma(e, sLong.c_str());
    const std::string sOut = tCaptureLog([&] { EXPECT_EQ(-1, a.Save()); });
    const std::vector<std::string> aSaid = tVisibleWarnings(sOut);
    ASSERT_EQ(1u, aSaid.size()) << sOut.substr(0, 4000);
    EXPECT_NE(std::string::npos, aSaid[0].find("The entry \"too long zz")) << aSaid[0];
    EXPECT_NE(std::string::npos, aSaid[0].find("is larger than the server accepts (128 KB at most)")) << aSaid[0];
    EXPECT_LT(aSaid[0].size(), 1000u);
    EXPECT_EQ(L"w104", Lemma(Served(4)));
    EXPECT_TRUE(e->HasChanged());
    EXPECT_TRUE(sLong == e->GetLemmaSign());
    ASSERT_FALSE(a.io.GetLastKeptVersion().empty());
    EXPECT_NE(std::string::npos,
              qtest::ReadFile(wxString(a.io.GetLastKeptVersion()).utf8_string()).find("too long zzzzzzzz"));
    EditLemma(e, L"short again");
    EXPECT_EQ(1, a.Save());
    EXPECT_EQ(L"short again", Lemma(Served(4)));
}

// A long save of a session the server no longer knows (it expired, or the
// server started again) is refused as such, not as too large, with the
// edit kept.
TEST_F(ServedClientBodyLimit, ALongSaveOfAnEndedSessionIsRefusedAsSuchWithTheEditKept)
{
    tcServedClient a(nPort, L"Maria", L"secret");
    ASSERT_EQ(0, a.nLoad);
    tcEntry* e = a.Loaded(aIDs[6]);
    ASSERT_TRUE(a.CheckOut(e));
    EditLemma(e, (L"ended " + std::wstring(40000, L'y')).c_str());
    {
        tcVantorServer* pServer = tGetServerController().m_apServers.back().get();
        tcMutexLocker lock(pServer->m_pMutex.get());
        pServer->DropSession(a.io.GetSessionID());
    }
    const std::string sOut = tCaptureLog([&] { EXPECT_EQ(-1, a.Save()); });
    const std::vector<std::string> aSaid = tVisibleWarnings(sOut);
    ASSERT_EQ(1u, aSaid.size()) << sOut.substr(0, 4000);
    EXPECT_NE(std::string::npos, aSaid[0].find("no longer knows this program's session")) << aSaid[0];
    EXPECT_EQ(std::string::npos, aSaid[0].find("larger")) << aSaid[0];
    EXPECT_EQ(L"w106", Lemma(Served(6)));
    EXPECT_TRUE(e->HasChanged());
    ASSERT_FALSE(a.io.GetLastKeptVersion().empty());
    EXPECT_NE(std::string::npos,
              qtest::ReadFile(wxString(a.io.GetLastKeptVersion()).utf8_string()).find("ended yyyyyyyy"));
}

TEST_F(ServedClientEdits, TheStatusListsOnlyLiveSessionsWithTheirUsers)
{
    auto Sessions = [] {
        std::multiset<std::wstring> users;
        for (const auto& kv : tGetServerStatusInfoMap())
            if (kv.first.find(L"/Username") != std::wstring::npos)
                users.insert(kv.second);
        return users;
    };
    {
        tcServedClient a(nPort, L"Maria", L"secret");
        {
            tcServedClient b(nPort, L"ben", L"pw2");
            ASSERT_EQ(0, b.nLoad);
            EXPECT_EQ(std::multiset<std::wstring>({L"Maria", L"ben"}), Sessions());
        }
        // Ben's program closed the document.
        EXPECT_EQ(std::multiset<std::wstring>({L"Maria"}), Sessions());
        // A user who is gone takes the session along.
        tb->pDoc->GetUserManager()->PurgeUser(tb->pMaria);
        EXPECT_TRUE(Sessions().empty());
    }
    EXPECT_TRUE(Sessions().empty());
}

namespace
{
// The serving program's real window over a served document.
class ServedWindow : public tcFrameTest
{
protected:
    void SetUp() override
    {
        tcFrameTest::SetUp();
        if (IsSkipped())
            return;
        tcOptions* p = tGetOptions();
        p->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"Port", L"0");
        p->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"SessionTimeoutSeconds", L"3600");
        tPromptSetNoUserInteraction(true);
        g_App.SetNoUserInteraction(true);
        tb.reset(new tcServedTermbase);
        for (int i = 0; i < 5; ++i)
            aIDs.push_back(tb->AddEntry(tb->pEnglish, L"w" + std::to_wstring(i), {L"t"})->GetID());
        tb->pDoc->GetUserManager()->SetEnabled(true);
        pFrame = OpenFrame();
        pFrame->fnSave = [this] {
            ++nSaves;
            bSavedChanged = tb->pEnglish->FindEntryByID(aIDs[2])->HasChanged();
            tb->pDoc->ClearDirty();
            return true;
        };
        g_App.AppSetDoc(tb->pDoc.get());
        tServerAttachDocument(tb->pDoc.get());
        tServerManagerInit();
        tStartVantorServer(false);
        ASSERT_TRUE(tServerRunning());
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            tStopVantorServer();
            tPromptSetAnswerer({});
            tServerDetachDocument(tb->pDoc.get());
            g_App.AppSetDoc(nullptr);
            CloseFrame();
            tb.reset();
            tPromptSetNoUserInteraction(false);
            g_App.SetNoUserInteraction(false);
        }
        tcFrameTest::TearDown();
    }

    std::unique_ptr<tcServedTermbase> tb;
    std::vector<unsigned> aIDs;
    tcTestFrame* pFrame = nullptr;
    int nSaves = 0;
    bool bSavedChanged = false;
};
} // namespace

TEST_F(ServedWindow, AClientsSaveShowsAsUnsavedAndCloseAsksUntilTheQueuedSaveRan)
{
    tb->pDoc->ClearDirty();
    qtest::PumpEvents(20);
    nSaves = 0;
    tcServedClient a(tServerPort(), L"Maria", L"secret");
    ASSERT_EQ(0, a.nLoad);
    tcEntry* e = a.Loaded(aIDs[2]);
    ASSERT_TRUE(a.CheckOut(e));
    EditLemma(e, L"saved by Maria");
    ASSERT_EQ(1, a.Save());
    // Before the GUI thread is idle again: unsaved, and a close asks.
    EXPECT_NE(wxNOT_FOUND, pFrame->BuildTitle().Find("(*")) << pFrame->BuildTitle();
    std::vector<std::wstring> aAsked;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        aAsked.push_back(sText);
        return static_cast<int>(wxCANCEL);
    });
    // A user at the window, for this question.
    tPromptSetNoUserInteraction(false);
    g_App.SetNoUserInteraction(false);
    EXPECT_FALSE(pFrame->TakeCareOfDirtyDocument());
    g_App.SetNoUserInteraction(true);
    tPromptSetNoUserInteraction(true);
    tPromptSetAnswerer({});
    EXPECT_EQ(1u, aAsked.size());
    // The queued save writes it.
    ASSERT_TRUE(qtest::PumpUntil(
        [&] {
            tRunMainThreadCalls();
            return nSaves > 0;
        },
        10000));
    EXPECT_TRUE(bSavedChanged);
    EXPECT_EQ(L"saved by Maria", Lemma(tb->pEnglish->FindEntryByID(aIDs[2])));
}

// Three of a client's entries, each changed by the serving program after
// the client checked it out: the save is one box, whose first line is the
// reason, naming each entry not stored.
TEST_F(ServedWindow, AClientsThreeRefusedEntriesAreOneBoxWhoseFirstLineIsTheReason)
{
    tb->pDoc->ClearDirty();
    qtest::PumpEvents(20);
    tcServedClient a(tServerPort(), L"Maria", L"secret");
    ASSERT_EQ(0, a.nLoad);
    const std::vector<int> aRefused = {1, 2, 3};
    for (int n : aRefused)
    {
        tcEntry* e = a.Loaded(aIDs[n]);
        ASSERT_TRUE(a.CheckOut(e));
        EditLemma(e, (L"Maria's " + std::to_wstring(n)).c_str());
        tcServedEditLock edit(tb->pDoc.get());
        EditLemma(tb->pEnglish->FindEntryByID(aIDs[n]), (L"the program's " + std::to_wstring(n)).c_str());
        tb->pDoc->SetDirty();
    }
    std::vector<std::wstring> aBoxes;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        aBoxes.push_back(sText);
        return static_cast<int>(wxOK);
    });
    tPromptSetNoUserInteraction(false);
    g_App.SetNoUserInteraction(false);
    {
        // As the frame's save holds what the IO says while it saves.
        tcVisibleWarningsHeld said;
        EXPECT_EQ(-1, a.Save());
        EXPECT_TRUE(pFrame->ShowSaveErrors(-1, &a.io, said.Texts()));
        said.SetSaid();
    }
    g_App.SetNoUserInteraction(true);
    tPromptSetNoUserInteraction(true);
    tPromptSetAnswerer({});
    ASSERT_EQ(1u, aBoxes.size());
    const std::wstring& sBox = aBoxes[0];
    const std::wstring sFirst = sBox.substr(0, sBox.find(L'\n'));
    EXPECT_NE(std::wstring::npos, sFirst.find(L"was changed by another user")) << sBox;
    EXPECT_EQ(std::wstring::npos, sFirst.find(L"Error code")) << sBox;
    for (int n : aRefused)
        EXPECT_NE(std::wstring::npos, sBox.find(L"\"Maria's " + std::to_wstring(n) + L"\"")) << sBox;
}
