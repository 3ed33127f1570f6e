// The served-document client against the in-process server and against
// transports of the test: node IDs in blocks, a cancelled LoadAll, and
// damaged replies.
#include "vkServerFixture.h"
#include "../../support/vkLogCapture.h"

#include "dbcache/vkNodeBinaryStream.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "server/ClientIO.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/mstream.h>

#include <random>
#include <set>

using namespace qserver;

namespace
{
// Forwards to the real transport and lets the test change each reply.
class tcMutatingTransport : public tcClientInterfaceHTTPClientCURL
{
public:
    tcMutatingTransport(const std::wstring& sAddress, std::function<void(std::string&)> fMutate)
        : tcClientInterfaceHTTPClientCURL(sAddress), m_fMutate(std::move(fMutate))
    {
    }
    // Runs the real request first, then lets m_fMutate rewrite the reply body in place; nStatus
    // stays as the transport set it. The result is true whatever the base call returned, so the
    // client has only the reply and the status to judge by. With no function set, the reply passes
    // unchanged.
    bool PostRequestToServer(const std::wstring& sURL, const std::string& sBody, std::string& sReply,
                             long& nStatus) override
    {
        tcClientInterfaceHTTPClientCURL::PostRequestToServer(sURL, sBody, sReply, nStatus);
        if (m_fMutate)
            m_fMutate(sReply);
        return true;
    }

private:
    std::function<void(std::string&)> m_fMutate;
};

class tcTestClientIO : public tcClientIO
{
public:
    // Copied into the transport when MakeTransport runs, so it must be set before that; a later
    // change does not reach a transport already made.
    std::function<void(std::string&)> m_fMutate;

protected:
    tcClientInterface* MakeTransport(const std::wstring& sAddress) override
    {
        return new tcMutatingTransport(sAddress, m_fMutate);
    }
};

// A client document opened through the in-process server.
struct tcLocalClient
{
    // Opens the datasource and loads the dictionary only if that succeeded. A failed open leaves
    // nLoad at -1, so a test that checks nLoad for 0 covers both steps.
    explicit tcLocalClient(unsigned nPort, std::function<void(std::string&)> fMutate = nullptr)
    {
        io.m_fMutate = std::move(fMutate);
        doc.CreateDoc(L"");
        io.AttachDoc(&doc);
        io.SetAuthCredentials(L"Maria", L"secret");
        nOpen = io.OpenDatasource((L"http://127.0.0.1:" + std::to_wstring(nPort) + L"/jsonrpc/").c_str());
        if (nOpen > 0)
        {
            int nPercent = 0;
            std::vector<wchar_t> aBuffer(8192);
            nLoad = io.LoadDictionary(nPercent, aBuffer.data());
        }
    }
    // The io lets go of the document before the document is logged off and deleted.
    ~tcLocalClient()
    {
        io.DetachDoc();
        if (tcUserManager* p = doc.GetUserManager())
            p->Logoff(false);
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    // Counts the logged calls that begin with the prefix; each comparison adds 0 or 1.
    size_t Count(const std::wstring& sPrefix) const
    {
        size_t n = 0;
        for (const std::wstring& s : io.GetCallLog())
            n += s.compare(0, sPrefix.size(), sPrefix) == 0;
        return n;
    }

    // Declared before io, so the io is destroyed first, while the document object still exists.
    tcDocument doc;
    tcTestClientIO io;
    int nOpen = 0;
    int nLoad = -1;
};

// Serves 801 entries split over two sections, with users enabled, and keeps prompts from waiting
// for a user.
class ClientIOReplies : public tcServerTest
{
protected:
    void SetUp() override
    {
        tcServerTest::SetUp();
        tPromptSetNoUserInteraction(true);
        // Even numbers go to English and odd ones to French: 401 and 400 entries, with headwords
        // e10000 to e10800.
        for (int i = 0; i < 801; ++i)
            tb->AddEntry(i % 2 ? tb->pFrench : tb->pEnglish, L"e" + std::to_wstring(10000 + i), {L"t"});
        EnableUsers();
        Start();
    }
    void TearDown() override
    {
        // These settings outlive a test, and TearDown also runs after a failed ASSERT, so the
        // prompts, dialog driver and clock are reset here and not in the tests.
        tPromptSetNoUserInteraction(false);
        tPromptSetDialogDriver(nullptr);
        tcStopWatch::SetClock(nullptr);
        tcServerTest::TearDown();
    }
};

// Each reading moves the clock on by 100, so time passes with the number of readings and not with
// the speed of the machine.
int64_t g_nFakeNow = 0;
int64_t FakeClock() { return g_nFakeNow += 100; }
}

TEST_F(ClientIOReplies, NodeIDsComeInBlocksOfAHundred)
{
    tcLocalClient c(nPort);
    ASSERT_EQ(0, c.nLoad);
    tcIDAssigner* pAssigner = c.doc.GetIDAssigner();
    ASSERT_NE(nullptr, dynamic_cast<tcClientIOIDAssigner*>(pAssigner));
    // Calls made while the dictionary loaded must not count below.
    c.io.ClearCallLog();
    std::set<unsigned> seen;
    // The insert reports false for an ID already seen, so this also proves the IDs distinct.
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(seen.insert(pAssigner->AssignID()).second);
    EXPECT_EQ(1u, c.Count(L"io.AssignIDs"));
    // The first block of 100 is used up, so ID 101 costs the second call.
    EXPECT_TRUE(seen.insert(pAssigner->AssignID()).second);
    EXPECT_EQ(2u, c.Count(L"io.AssignIDs"));
    EXPECT_EQ(0u, seen.count(0u));
    // Handed out on the server: its next free ID lies beyond them.
    EXPECT_GT(pAssigner->RetrieveNextID(), *seen.rbegin());
}

TEST_F(ClientIOReplies, ACancelledLoadAllAnswersFalseAndLeavesTheRestStubs)
{
    // SetUp turned interaction off, but this test needs the progress dialog to come up so that it
    // can be cancelled.
    tPromptSetNoUserInteraction(false);
    tcLocalClient c(nPort);
    ASSERT_EQ(0, c.nLoad);
    tcStopWatch::SetClock(&FakeClock);
    // The progress dialog's Cancel, pressed as soon as it shows.
    tPromptSetDialogDriver([](wxDialog* pDialog) {
        if (wxWindow* pCancel = pDialog->FindWindow(wxID_CANCEL))
        {
            // The click is handed straight to the button's handler, so it takes effect before the
            // driver returns.
            wxCommandEvent e(wxEVT_BUTTON, wxID_CANCEL);
            e.SetEventObject(pCancel);
            pCancel->GetEventHandler()->ProcessEvent(e);
        }
    });
    bool b1 = false, b2 = false;
    EXPECT_FALSE(c.io.LoadAll(nullptr, false, nullptr, b1, b2));
    EXPECT_LT(c.io.GetNumFullyLoaded(), 801u);
    EXPECT_GT(c.io.GetNumStubs(), 0u);
}

TEST_F(ClientIOReplies, DamagedRepliesNeverCrashTheClient)
{
    tcEntry* pEdited = static_cast<tcEntry*>(tb->pEnglish->GetChild(0));
    const std::string sBen = LogOn("ben", "pw2");
    ASSERT_FALSE(sBen.empty());
    // A fixed seed gives the same run of seeds each time.
    std::mt19937 rng(77);
    int nOpened = 0;
    for (int round = 0; round < 60; ++round)
    {
        // Each round has its own generator, seeded by a single draw, so the number of replies in
        // one round does not shift the damage in the next. It is declared before the client, whose
        // transport uses it by reference until the client is gone.
        std::mt19937 local(rng());
        auto fMutate = [&local](std::string& s) {
            // An empty reply must be left alone, since the sizes below are used as divisors. About
            // a third of the others pass unchanged, which lets some rounds get through the load.
            if (s.empty() || local() % 3 == 0)
                return;
            const int nKind = static_cast<int>(local() % 4);
            if (nKind == 0)
                s.resize(local() % s.size());
            else if (nKind == 1)
                for (int k = 0; k < 4; ++k)
                    s[local() % s.size()] = static_cast<char>(local());
            else if (nKind == 2)
            {
                // A hex digit of node data changed: valid JSON, damaged stream.
                const size_t n = s.find("\"entry");
                // The change falls 20 to 39 characters past the match: with n at 100, at index 120
                // to 139, which the size check keeps inside the reply.
                if (n != std::string::npos && n + 40 < s.size())
                    s[n + 20 + local() % 20] = "0123456789ABCDEF"[local() % 16];
            }
            else
                s.insert(local() % s.size(), std::string(local() % 64, '['));
        };
        tcLocalClient c(nPort, fMutate);
        // A client that refuses a damaged load is a good outcome; the round just ends there.
        if (c.nLoad != 0)
            continue;
        ++nOpened;
        bool b1 = false, b2 = false;
        // The result is ignored, as either answer will do for a damaged reply.
        c.io.LoadAll(nullptr, false, nullptr, b1, b2);
        // Another session's save, then a poll through the damaging transport.
        {
            // The entry is written from the served document and saved by a direct call on the
            // server, so this save does not pass through the damaging transport.
            wxMemoryOutputStream out;
            ASSERT_TRUE(TestCached_WriteNodeToStream(tb->pDoc.get(), &out, pEdited, true));
            std::vector<unsigned char> a(out.GetLength());
            out.CopyTo(a.data(), a.size());
            tGetServerController().m_apServers.back()->SaveEntry(wxString::FromUTF8(sBen).ToStdWstring(), false, 0,
                                                                 pEdited->GetID(), a);
        }
        c.io.PollForUpdates();
        std::vector<tcEntry*> aUnused;
        // A damaged load may have left no section or no entry. Where there is one, marking it
        // changed gives Save something to send.
        if (c.doc.GetNumSections() > 0 && c.doc.GetSection(0)->GetNumChildren() > 0)
            static_cast<tcEntry*>(c.doc.GetSection(0)->GetChild(0))->SetChanged(true, false);
        c.io.Save(aUnused);
    }
    // Without this the test would pass even if no round got beyond loading.
    EXPECT_GT(nOpened, 0);
}

TEST_F(ClientIOReplies, AnEntryDeletedByAnotherUserGoesHereAndIsNotSentBack)
{
    tcLocalClient c(nPort);
    ASSERT_EQ(0, c.nLoad);
    const std::string sBen = LogOn("ben", "pw2");
    const unsigned nID = tb->pEnglish->GetChild(3)->GetID();
    tGetServerController().m_apServers.back()->SaveDeleted(wxString::FromUTF8(sBen).ToStdWstring(), nID);
    // The client still has the entry, so its absence below is the work of the poll.
    ASSERT_NE(nullptr, static_cast<tcLanguage*>(c.doc.GetSection(0))->FindEntryByID(nID));
    EXPECT_TRUE(c.io.PollForUpdates());
    EXPECT_EQ(nullptr, static_cast<tcLanguage*>(c.doc.GetSection(0))->FindEntryByID(nID));
    EXPECT_FALSE(c.io.IsStub(nID));
    c.io.ClearCallLog();
    std::vector<tcEntry*> aUnused;
    EXPECT_EQ(1, c.io.Save(aUnused));
    // A deletion that came from the server must not be reported to it as one made here.
    EXPECT_EQ(0u, c.Count(L"io.SaveDeleted"));
}

TEST_F(ClientIOReplies, APollThatBringsNothingWritesNothingAndLoadingAllShowsNoWarning)
{
    tcLocalClient c(nPort);
    ASSERT_EQ(0, c.nLoad);
    // Loading every entry in batches is logged, not shown.
    bool b1 = false, b2 = false;
    const std::string sLoad = tCaptureLog([&] { EXPECT_TRUE(c.io.LoadAll(nullptr, false, nullptr, b1, b2)); });
    EXPECT_NE(std::string::npos, sLoad.find("Batches ")) << sLoad;
    EXPECT_TRUE(tVisibleWarnings(sLoad).empty()) << sLoad;
    // This poll takes in whatever is still waiting after the load; its log is not checked, and the
    // three that follow must log nothing at all.
    ASSERT_TRUE(c.io.PollForUpdates());
    for (int i = 0; i < 3; ++i)
    {
        std::string sPoll;
        sPoll = tCaptureLog([&] { EXPECT_TRUE(c.io.PollForUpdates()); });
        EXPECT_EQ("", sPoll) << "poll " << i;
    }
    // A poll that brings a change still says what it did.
    const std::string sBen = LogOn("ben", "pw2");
    tGetServerController().m_apServers.back()->SaveDeleted(wxString::FromUTF8(sBen).ToStdWstring(),
                                                           tb->pEnglish->GetChild(2)->GetID());
    const std::string sNews = tCaptureLog([&] { EXPECT_TRUE(c.io.PollForUpdates()); });
    EXPECT_NE(std::string::npos, sNews.find("NodeDeleted")) << sNews;
}

// Every entry loads as the server holds it whatever form the replies take:
// blanks, escapes and members that are no tables (read straight from the
// reply), and a member that nests deeper (read through the tree).
TEST_F(ClientIOReplies, LoadAllReadsEveryFormOfReplyAsTheServerHoldsIt)
{
    // An entry's whole content as one byte string, so that two copies can be compared with a plain
    // ==.
    const auto Bytes = [](tcDocument* pDoc, tcNode* pNode) {
        wxMemoryOutputStream out;
        EXPECT_TRUE(TestCached_WriteNodeToStream(pDoc, &out, pNode, true));
        std::string s(out.GetLength(), '\0');
        out.CopyTo(&s[0], s.size());
        return s;
    };
    // The search resumes after the inserted text. The last form needs this: its replacement begins
    // with the very text it looks for and would otherwise be found again without end.
    const auto Replace = [](std::string& s, const std::string& sFrom, const std::string& sTo) {
        for (size_t n = s.find(sFrom); n != std::string::npos; n = s.find(sFrom, n + sTo.size()))
            s.replace(n, sFrom.size(), sTo);
    };
    const std::function<void(std::string&)> aForms[] = {
        nullptr,
        [&](std::string& s) {
            // Goes first so that the members it adds get the blanks of the next step too.
            Replace(s, "{\"result\":{", "{\"id\":{\"a\":{\"b\":\"c\"}}, \"result\" : {\"note\":\"x\",");
            Replace(s, "\":\"", "\" : \"");
            Replace(s, "A", "\\u0041");
        },
        [&](std::string& s) { Replace(s, "{\"result\":{", "{\"result\":{\"deep\":{\"k\":{\"x\":\"1\"}},"); },
    };
    for (size_t nForm = 0; nForm < std::size(aForms); ++nForm)
    {
        SCOPED_TRACE(testing::Message() << "form " << nForm);
        tcLocalClient c(nPort, aForms[nForm]);
        ASSERT_EQ(0, c.nLoad);
        ASSERT_EQ(2, c.doc.GetNumSections());
        bool b1 = false, b2 = false;
        ASSERT_TRUE(c.io.LoadAll(nullptr, false, nullptr, b1, b2));
        EXPECT_EQ(801u, c.io.GetNumFullyLoaded());
        EXPECT_EQ(0u, c.io.GetNumStubs());
        size_t nSame = 0;
        for (int i = 0; i < 2; ++i)
        {
            tcNode* pServed = tb->pDoc->GetSection(i);
            tcNode* pHere = c.doc.GetSection(i);
            ASSERT_EQ(pServed->GetNumChildren(), pHere->GetNumChildren());
            for (unsigned k = 0; k < pHere->GetNumChildren(); ++k)
            {
                tcNode* p = pHere->GetChild(static_cast<int>(k));
                // Looked up by ID, so the two sides need not hold their entries in the same order.
                tcNode* pStored = static_cast<tcLanguage*>(pServed)->FindEntryByID(p->GetID());
                ASSERT_NE(nullptr, pStored);
                nSame += Bytes(tb->pDoc.get(), pStored) == Bytes(&c.doc, p);
            }
        }
        // Summed over both sections, 401 and 400, so a single differing entry fails the form.
        EXPECT_EQ(801u, nSame);
    }
}
