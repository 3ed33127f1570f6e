// The document protocol on the real server: node IDs, check-outs across
// sessions, saves reaching the other sessions' polls, deletions, and what
// the server refuses.
#include "vkFrameFaceDouble.h"
#include "vkServerFixture.h"
#include "../../support/HTTPServerTestClient.h"
#include "vkTestSupport.h"

#include "dbcache/vkNodeBinaryStream.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkThreads.h"
#include "io/vkKelvoniBlocks.h"
#include "model/vkIDAssigner.h"
#include "model/vkMainThreadQueue.h"
#include "model/vkNodeHelpers.h"
#include "server/vkServerTransport.h"
#include "services/vkToolPlugins.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>


#include <atomic>
#include <chrono>
#include <set>
#include <thread>

using namespace qserver;

namespace
{
std::string ToUTF8(const std::wstring& s) { return wxString(s).ToStdString(wxConvUTF8); }

// The reply's members as text. In Status, 1 is a free entry, 2 one held by the asking session, 3
// one held by another session, and 0 the answer without a session.
struct tcCheckoutReply
{
    std::wstring sSucceeded, sStatus, sUserID;
};

// Gives each test five entries, word0 to word4, with one term each, w0 to w4, and the log-ons.
// Tests call Start themselves, because options and additional users are set up before the server
// runs. Sessions are passed to each helper by hand, so one test can act as several clients.
class DocumentProtocol : public tcServerTest
{
protected:
    void SetUp() override
    {
        tcServerTest::SetUp();
        for (int i = 0; i < 5; ++i)
            aEntries.push_back(tb->AddEntry(tb->pEnglish, L"word" + std::to_wstring(i), {L"w" + std::to_wstring(i)}));
        EnableUsers();
    }

    // The parameters as the client writes them, with the session.
    static std::string JSON(tptree params, const std::string& sSession)
    {
        // An empty session leaves the member out, which is how the tests call as someone who is
        // not logged on.
        if (!sSession.empty())
            params.put(L"authsessionid", wxString::FromUTF8(sSession).ToStdWstring());
        std::wstring sJSON;
        tWriteJSONTree(params, sJSON);
        // Line ends after the JSON are cut off because the text is put into a request URL or used
        // as a body of exact length.
        while (!sJSON.empty() && sJSON.back() == L'\n')
            sJSON.pop_back();
        return ToUTF8(sJSON);
    }
    // The method's result object.
    tptree Call(const std::string& sMethod, tptree params, const std::string& sSession = "")
    {
        const std::string sBody = Body(RPC(sMethod, JSON(params, sSession)));
        tptree reply;
        EXPECT_TRUE(tReadJSONTree(sBody, reply)) << sBody;
        // A reply without a result becomes an empty tree, so a caller that reads a member gets its
        // own default instead of an exception.
        auto p = reply.get_child_optional(L"result");
        return p ? *p : tptree();
    }
    tptree Call(const std::string& sMethod, const std::string& sSession) { return Call(sMethod, tptree(), sSession); }

    // Writes the entry as it stands in memory now. Tests use this to make a client's changed copy:
    // set a new lemma sign, take the hex, then put the old sign back so that the served entry is
    // unchanged until the save arrives.
    std::wstring Hex(tcNode* pEntry)
    {
        wxMemoryOutputStream out;
        EXPECT_TRUE(TestCached_WriteNodeToStream(tb->pDoc.get(), &out, pEntry, true));
        std::vector<unsigned char> a(out.GetLength());
        out.CopyTo(a.data(), a.size());
        return tBinToHexHelper(a.data(), static_cast<int>(a.size()));
    }

    // An "io.SaveEntries" object.
    static tptree Object(unsigned nID, const std::wstring& sHex, int nSection)
    {
        tptree o;
        o.put(L"NodeData", sHex);
        o.put(L"NodeID", std::to_wstring(nID));
        o.put(L"NodeSection", std::to_wstring(nSection));
        return o;
    }
    static tptree SaveParams(const std::vector<tptree>& aNew, const std::vector<tptree>& aChanged)
    {
        // Both lists are written even when empty. Children with an empty key are how the property
        // tree holds the elements of an array.
        tptree p;
        tptree& n = p.push_back(std::make_pair(std::wstring(L"New"), tptree()))->second;
        for (const tptree& o : aNew)
            n.push_back(std::make_pair(std::wstring(), o));
        tptree& c = p.push_back(std::make_pair(std::wstring(L"Changed"), tptree()))->second;
        for (const tptree& o : aChanged)
            c.push_back(std::make_pair(std::wstring(), o));
        return p;
    }
    tptree Save(const std::vector<tptree>& aNew, const std::vector<tptree>& aChanged, const std::string& sSession)
    {
        return Call("io.SaveEntries", SaveParams(aNew, aChanged), sSession);
    }
    // The packets of one poll, in order.
    std::vector<std::wstring> Poll(const std::string& sSession, bool* pDropped = nullptr)
    {
        // A poll takes the packets out of the session's queue, so a second poll without a save in
        // between returns none. It also counts as hearing from the session.
        const tptree r = Call("io.PollForUpdates", sSession);
        if (pDropped)
            *pDropped = tGetParamBool(r, L"UpdatesDropped", false);
        std::vector<std::wstring> a;
        if (auto p = r.get_child_optional(L"Updates"))
            for (const auto& kv : *p)
                a.push_back(kv.second.data());
        return a;
    }
    tcCheckoutReply Checkout(const char* sMethod, unsigned nID, const std::string& sSession)
    {
        // Requests and status queries take the same parameter and answer with the same three
        // members, so one helper does for both. A member missing from the reply comes back as "?",
        // which matches no expected value.
        tptree p;
        p.put(L"ID", std::to_wstring(nID));
        const tptree r = Call(sMethod, p, sSession);
        return {tGetParamString(r, L"Succeeded", L"?"), tGetParamString(r, L"Status", L"?"),
                tGetParamString(r, L"UserID", L"?")};
    }

    // A reader: logs on, may change nothing.
    void AddReader()
    {
        tcUser* p = tb->pDoc->GetUserManager()->AddUser(L"reader", L"pw3", L"Reader", L"", nullptr);
        // Removing these three rights leaves a user who can log on and read but is refused by the
        // writing methods.
        for (int n : {PRIVILEGE_CREATE_ENTRIES, PRIVILEGE_EDIT_ENTRIES, PRIVILEGE_DELETE_ENTRIES})
            p->RemovePrivilege(n);
    }
    // The hex of a new entry with the given ID and one English term node.
    std::wstring NewEntryHex(unsigned nID, unsigned nTermID, const wchar_t* sLemma)
    {
        // The model is allocated from the document but not put into a section, so the server does
        // not serve it. Its IDs are set by hand, which lets a test claim an ID that its session
        // was not given.
        tcEntry* pModel = static_cast<tcEntry*>(tb->pDoc->AllocateElementByID(ID_ENTRY, false, false));
        pModel->SetID(nID);
        pModel->SetLemmaSign(sLemma);
        tcNode* t = tb->pDoc->AllocateElementByID(ID_EN, false, false);
        t->SetID(nTermID);
        t->SetAttributeSByID(A_TERM, sLemma);
        pModel->AddChildLast(t);
        const std::wstring sHex = Hex(pModel);
        // The hex is a complete copy, so the model and the term under it can be freed before the
        // save is sent.
        tb->pDoc->DeleteTreeFromMem(pModel);
        return sHex;
    }
    std::vector<unsigned> AssignIDs(const std::string& sSession, int nNum, std::wstring* pError = nullptr)
    {
        tptree p;
        p.put(L"Num", std::to_wstring(nNum));
        const tptree r = Call("io.AssignIDs", p, sSession);
        // Overwritten on each call, with an empty string when the reply has no error, so a caller
        // can reuse one variable without seeing an old message.
        if (pError)
            *pError = tGetParamString(r, L"ErrorInfo", L"");
        std::vector<unsigned> a;
        if (auto pIDs = r.get_child_optional(L"IDs"))
            for (const auto& kv : *pIDs)
                a.push_back(tStringToID(kv.second.data().c_str()));
        return a;
    }

    // The document owns these entries. After a deletion the pointer must not be used, so tests
    // read the ID beforehand.
    std::vector<tcEntry*> aEntries;
};
}


TEST_F(DocumentProtocol, AssignIDsHandsOutTheAskedCountsAndNeverTheSameIDTwice)
{
    Start();
    const std::string s = LogOn("Maria", "secret");
    ASSERT_FALSE(s.empty());
    // An absent or negative count gives the default of 50, zero gives a list that is present but
    // empty, and 200000 is cut to 1000.
    struct
    {
        const wchar_t* sNum; // null: absent
        size_t nExpected;
    } aCases[] = {{nullptr, 50}, {L"-5", 50}, {L"0", 0}, {L"7", 7}, {L"200000", 1000}};
    // Kept across the cases, so an ID repeated by a later call is caught as well: 50 + 50 + 0 + 7
    // + 1000 makes 1107 different IDs.
    std::set<std::wstring> seen;
    for (const auto& c : aCases)
    {
        tptree p;
        if (c.sNum)
            p.put(L"Num", c.sNum);
        const tptree r = Call("io.AssignIDs", p, s);
        auto pIDs = r.get_child_optional(L"IDs");
        ASSERT_TRUE(pIDs) << (c.sNum ? "given" : "absent");
        EXPECT_EQ(c.nExpected, pIDs->size());
        for (const auto& kv : *pIDs)
            EXPECT_TRUE(seen.insert(kv.second.data()).second) << "repeated " << ToUTF8(kv.second.data());
    }
    // Without a session nothing is handed out.
    EXPECT_FALSE(Call("io.AssignIDs", tptree()).get_child_optional(L"IDs"));
    const unsigned nNext = tGetParamID(Call("io.RetrieveNextID", s), L"NextID", 0);
    EXPECT_EQ(0u, seen.count(std::to_wstring(nNext)));
    EXPECT_NE(0u, nNext);
}

TEST_F(DocumentProtocol, CheckOutsOfTwoSessionsFollowTheTable)
{
    Start();
    const std::string a = LogOn("Maria", "secret"), b = LogOn("ben", "pw2");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    const std::wstring sMaria = std::to_wstring(tb->pMaria->m_nID), sBen = std::to_wstring(tb->pBen->m_nID);
    const unsigned id = aEntries[0]->GetID();
    // The steps build on each other. The holder may ask again and still succeeds. The other
    // session's refused request gives user 0, while its status query names the holder.
    struct
    {
        const char* sMethod;
        const std::string* pSession;
        std::wstring sSucceeded, sStatus, sUser;
    } aSteps[] = {
        {"io.GetCheckoutStatus", &a, L"true", L"1", L"0"},
        {"io.RequestCheckout", &a, L"true", L"2", sMaria},
        {"io.RequestCheckout", &a, L"true", L"2", sMaria},
        {"io.RequestCheckout", &b, L"false", L"3", L"0"},
        {"io.GetCheckoutStatus", &b, L"true", L"3", sMaria},
        {"io.GetCheckoutStatus", &a, L"true", L"2", sMaria},
    };
    int nStep = 0;
    for (const auto& step : aSteps)
    {
        const tcCheckoutReply r = Checkout(step.sMethod, id, *step.pSession);
        EXPECT_EQ(step.sSucceeded, r.sSucceeded) << "step " << nStep;
        EXPECT_EQ(step.sStatus, r.sStatus) << "step " << nStep;
        EXPECT_EQ(step.sUser, r.sUserID) << "step " << nStep;
        ++nStep;
    }
    // Without a session: no status at all.
    const tcCheckoutReply none = Checkout("io.RequestCheckout", id, "");
    EXPECT_EQ(L"false", none.sSucceeded);
    EXPECT_EQ(L"0", none.sStatus);
    // Releasing frees the entry for the other session.
    EXPECT_EQ(L"1", tGetParamString(Call("io.ReleaseCheckouts", a), L"Released", L""));
    const tcCheckoutReply after = Checkout("io.RequestCheckout", id, b);
    EXPECT_EQ(L"true", after.sSucceeded);
    EXPECT_EQ(sBen, after.sUserID);
}

// Two sessions of one user (two programs logged on as her) are two holders:
// the second is refused the first's entry and may not save over it, and
// a release, a save or an end of one leaves the other's rows as they are.
TEST_F(DocumentProtocol, TwoSessionsOfOneUserAreTwoHoldersAndEachReleasesOnlyItsOwn)
{
    Start();
    const std::string a1 = LogOn("Maria", "secret"), a2 = LogOn("Maria", "secret");
    ASSERT_FALSE(a1.empty());
    ASSERT_FALSE(a2.empty());
    ASSERT_NE(a1, a2);
    const std::wstring sMaria = std::to_wstring(tb->pMaria->m_nID);
    tcEntry* e = aEntries[0];
    const unsigned id = e->GetID(), idOther = aEntries[1]->GetID();
    // The user ID is the same in both sessions, so only the session can decide. The second is
    // refused with status 3, although the status query names its own user as the holder.
    struct
    {
        const char* sMethod;
        const std::string* pSession;
        unsigned nID;
        std::wstring sSucceeded, sStatus, sUser;
    } aSteps[] = {
        {"io.RequestCheckout", &a1, id, L"true", L"2", sMaria},
        {"io.RequestCheckout", &a2, id, L"false", L"3", L"0"},
        {"io.GetCheckoutStatus", &a2, id, L"true", L"3", sMaria},
        {"io.GetCheckoutStatus", &a1, id, L"true", L"2", sMaria},
        {"io.RequestCheckout", &a2, idOther, L"true", L"2", sMaria},
        {"io.GetCheckoutStatus", &a1, idOther, L"true", L"3", sMaria},
    };
    int nStep = 0;
    for (const auto& step : aSteps)
    {
        const tcCheckoutReply r = Checkout(step.sMethod, step.nID, *step.pSession);
        EXPECT_EQ(step.sSucceeded, r.sSucceeded) << "step " << nStep;
        EXPECT_EQ(step.sStatus, r.sStatus) << "step " << nStep;
        EXPECT_EQ(step.sUser, r.sUserID) << "step " << nStep;
        ++nStep;
    }
    // The second session's save of the first's entry is refused, said so.
    const std::wstring sOld = e->GetLemmaSign();
    // The renamed copy exists only in the hex. With the old sign restored, a lemma sign that
    // changes later can only have come from a save.
    e->SetLemmaSign(L"saved by the second session");
    const std::wstring sHex = Hex(e);
    e->SetLemmaSign(sOld.c_str());
    const tptree r = Save({}, {Object(id, sHex, 0)}, a2);
    EXPECT_EQ(sOld, e->GetLemmaSign());
    // The reasons come as a list, so they are joined and searched for the one phrase that matters.
    std::wstring sWhy;
    if (auto p = r.get_child_optional(L"RefusedWhy"))
        for (const auto& kv : *p)
            sWhy += kv.second.data();
    EXPECT_NE(std::wstring::npos, sWhy.find(L"in another session")) << ToUTF8(sWhy);
    // Each release frees its own session's rows only.
    EXPECT_EQ(L"1", tGetParamString(Call("io.ReleaseCheckouts", a2), L"Released", L""));
    EXPECT_EQ(L"2", Checkout("io.GetCheckoutStatus", id, a1).sStatus);
    EXPECT_EQ(L"3", Checkout("io.GetCheckoutStatus", id, a2).sStatus);
    EXPECT_EQ(L"1", Checkout("io.GetCheckoutStatus", idOther, a1).sStatus);
    // The holder's own save goes through and gives the entry back.
    Save({}, {Object(id, sHex, 0)}, a1);
    EXPECT_STREQ(L"saved by the second session", e->GetLemmaSign());
    EXPECT_EQ(L"true", Checkout("io.RequestCheckout", id, a2).sSucceeded);
    // Nothing is left to release, since the save above already gave the entry back. The second
    // session has taken it since, so the first now sees status 3.
    EXPECT_EQ(L"0", tGetParamString(Call("io.ReleaseCheckouts", a1), L"Released", L""));
    EXPECT_EQ(L"3", Checkout("io.GetCheckoutStatus", id, a1).sStatus);
}

TEST_F(DocumentProtocol, SavesReachEveryOtherSessionOnceInSaveOrder)
{
    Start();
    // Session c belongs to the same user as the saver a, yet it counts as another session and must
    // get the packets too.
    const std::string a = LogOn("Maria", "secret"), b = LogOn("ben", "pw2"), c = LogOn("Maria", "secret");
    ASSERT_FALSE(c.empty());
    // The test works on the same document the server serves, so these changes are in place before
    // the save. What is checked here is the packets, not the storing.
    aEntries[1]->SetLemmaSign(L"changed1");
    aEntries[2]->SetLemmaSign(L"changed2");
    aEntries[3]->SetLemmaSign(L"changed3");
    const std::vector<tptree> aChanged = {Object(aEntries[1]->GetID(), Hex(aEntries[1]), 0),
                                          Object(aEntries[2]->GetID(), Hex(aEntries[2]), 0),
                                          Object(aEntries[3]->GetID(), Hex(aEntries[3]), 0)};
    Save({}, aChanged, a);
    // A session hears only of saves made after its log-on, so this one must find an empty queue.
    const std::string late = LogOn("ben", "pw2");
    for (const std::string* p : {&b, &c})
    {
        const std::vector<std::wstring> aPackets = Poll(*p);
        ASSERT_EQ(3u, aPackets.size());
        for (int i = 0; i < 3; ++i)
        {
            // A find result of 0 means the packet starts with this text. The entries were sent in
            // the order 1, 2, 3, so packet i must name entry i + 1.
            EXPECT_EQ(0u, aPackets[i].find(L"{\"\":{\"New\":\"false\",\"NodeData\":\"")) << i;
            EXPECT_NE(std::wstring::npos,
                      aPackets[i].find(L"\"NodeID\":\"" + std::to_wstring(aEntries[i + 1]->GetID()) + L"\"," +
                                       L"\"NodeSection\":\"0\"}}\n"))
                << i;
        }
        EXPECT_TRUE(Poll(*p).empty());
    }
    // The saving session gets no packet of its own save.
    EXPECT_TRUE(Poll(a).empty());
    EXPECT_TRUE(Poll(late).empty());
}

TEST_F(DocumentProtocol, TheEntriesOfOneSaveReachTheServedCopyTogether)
{
    // A reader of the served copy (as the GUI thread's save is) finds none
    // or all of one request's entries, never a part.
    constexpr int N = 300;
    // Many entries make the save long enough for the reader thread to have a chance of looking in
    // the middle of it.
    std::vector<tcEntry*> aMany;
    for (int i = 0; i < N; ++i)
        aMany.push_back(tb->AddEntry(tb->pEnglish, L"plain" + std::to_wstring(i), {L"p" + std::to_wstring(i)}));
    Start();
    const std::string a = LogOn("Maria", "secret");
    std::vector<tptree> aChanged;
    // Each served entry has its plain name back before the reader starts, so a name beginning with
    // "unit" can only come from the save.
    for (tcEntry* pEntry : aMany)
    {
        const std::wstring sOld = pEntry->GetLemmaSign();
        pEntry->SetLemmaSign((L"unit" + sOld).c_str());
        aChanged.push_back(Object(pEntry->GetID(), Hex(pEntry), 0));
        pEntry->SetLemmaSign(sOld.c_str());
    }
    std::atomic<bool> bDone{false};
    std::atomic<int> nLooks{0}, nParts{0};
    // The document's own readers-writer lock. Taking it shared is what makes a look comparable
    // with any other reader's.
    tcSharedMutex* pLock = tb->pDoc->GetReadersWriter()->m_pMutex;
    std::thread reader([&] {
        while (!bDone)
        {
            // While a writer holds the lock the attempt fails and the loop tries again, so only
            // looks made under the lock are counted.
            if (!pLock->try_lock_shared())
                continue;
            int nSeen = 0;
            // rfind with position 0 tests only the start of the name. The count is 0 before the
            // save and 300 after it; anything from 1 to 299 is a part of the save.
            for (tcEntry* pEntry : aMany)
                nSeen += std::wstring(pEntry->GetLemmaSign()).rfind(L"unit", 0) == 0;
            pLock->unlock_shared();
            ++nLooks;
            if (nSeen > 0 && nSeen < N)
                ++nParts;
        }
    });
    // As the client sends a save: too long for a request line.
    const tsHTTPReply r = Post(nPort, "/jsonrpc/io.SaveEntries/", JSON(SaveParams({}, aChanged), a), a);
    // Set only once the reply is in, so the reader looks during the whole request. Joining comes
    // before the failing checks could return and leave the thread running.
    bDone = true;
    reader.join();
    EXPECT_EQ(200, r.nStatus) << r.sBody;
    // Without at least one look, the absence of partial looks would prove nothing.
    EXPECT_GT(nLooks.load(), 0);
    EXPECT_EQ(nParts.load(), 0) << "looks that found part of the save: " << nParts << " of " << nLooks;
    for (tcEntry* pEntry : aMany)
        EXPECT_EQ(0u, std::wstring(pEntry->GetLemmaSign()).find(L"unit"));
}

TEST_F(DocumentProtocol, ADeletionReachesTheOthersAsTheExactPacket)
{
    Start();
    const std::string a = LogOn("Maria", "secret"), b = LogOn("ben", "pw2");
    const unsigned id = aEntries[4]->GetID();
    // ID 0 and an ID that no node has are ignored without a packet; only the real entry's deletion
    // reaches the other session.
    struct
    {
        unsigned nID;
        size_t nPackets;
    } aCases[] = {{0, 0}, {999999, 0}, {id, 1}};
    for (const auto& c : aCases)
    {
        tptree p;
        p.put(L"DeletedNodeID", std::to_wstring(c.nID));
        Call("io.SaveDeleted", p, a);
        const std::vector<std::wstring> aPackets = Poll(b);
        ASSERT_EQ(c.nPackets, aPackets.size()) << c.nID;
        if (c.nPackets)
        {
            // Compared as a whole, because a client reads this exact form. Unlike the packets of a
            // save it has no line end after the last brace.
            EXPECT_EQ(L"{\"\":{\"Command\":\"NodeDeleted\",\"DeletedNodeID\":\"" + std::to_wstring(id) + L"\"}}",
                      aPackets[0]);
        }
    }
    // Looked up by the ID noted earlier, since the entry object is gone by now.
    EXPECT_EQ(nullptr, tb->pEnglish->FindEntryByID(id));
}

TEST_F(DocumentProtocol, ADeletionWhoseSaveFailsIsNotedInTheServerLog)
{
    Start();
    const std::string a = LogOn("Maria", "secret");
    const std::string sLine = "[SaveDeleted] ERROR: Failed to save document";
    struct
    {
        bool bSaves;
        bool bNoted;
    } aCases[] = {{true, false}, {false, true}};
    int nCase = 0;
    for (const auto& c : aCases)
    {
        // A fresh frame for each case, whose fnSave decides whether saving the document succeeds.
        tcFrameFaceDouble frame;
        int nSaves = 0;
        frame.fnSave = [&] {
            ++nSaves;
            return c.bSaves;
        };
        // The log grows across cases, so its length beforehand marks where this case's lines
        // begin; otherwise a line from an earlier case could be found.
        const size_t nBefore = qtest::ReadFile(ToUTF8(tServerLogPath())).size();
        tptree p;
        // Each case deletes an entry of its own, as the one from the case before no longer exists.
        p.put(L"DeletedNodeID", std::to_wstring(aEntries[nCase++]->GetID()));
        Call("io.SaveDeleted", p, a);
        // The document is saved on the main thread, which is this one and was busy waiting for the
        // reply. Running the waiting calls here carries out the save, and with it the log line,
        // before the checks.
        tRunMainThreadCalls();
        EXPECT_EQ(1, nSaves);
        const std::string sNew = qtest::ReadFile(ToUTF8(tServerLogPath())).substr(nBefore);
        EXPECT_EQ(c.bNoted, sNew.find(sLine) != std::string::npos) << sNew;
    }
}

TEST_F(DocumentProtocol, ASectionIndexOutOfRangeSavesIntoSectionZero)
{
    Start();
    const std::string a = LogOn("Maria", "secret"), b = LogOn("ben", "pw2");
    // The document has two sections, 0 and 1, so -1 and 2 are the nearest indices outside on
    // either side.
    for (int nSection : {-1, 2})
    {
        tptree p;
        p.put(L"Num", L"1");
        // A new entry is accepted only with an ID the session was given, so one is fetched for
        // each round.
        const unsigned nID =
            tStringToID(Call("io.AssignIDs", p, a).get_child(L"IDs").begin()->second.data().c_str());
        tcEntry* pModel = static_cast<tcEntry*>(tb->pDoc->AllocateElementByID(ID_ENTRY, false, false));
        pModel->SetID(nID);
        pModel->SetLemmaSign(L"brand new");
        const std::wstring sHex = Hex(pModel);
        tb->pDoc->DeleteTreeFromMem(pModel);
        Save({Object(nID, sHex, nSection)}, {}, a);
        tcEntry* pSaved = tb->pEnglish->FindEntryByID(nID);
        ASSERT_NE(nullptr, pSaved) << nSection;
        EXPECT_STREQ(L"brand new", pSaved->GetLemmaSign());
        const std::vector<std::wstring> aPackets = Poll(b);
        ASSERT_EQ(1u, aPackets.size());
        EXPECT_EQ(0u, aPackets[0].find(L"{\"\":{\"New\":\"true\""));
        // The packet names the section the entry went into, not the index that was sent, so the
        // other clients put it in the same place.
        EXPECT_NE(std::wstring::npos, aPackets[0].find(L"\"NodeSection\":\"0\"}}"));
    }
}

TEST_F(DocumentProtocol, AChangedSaveByAUserWithoutTheCheckOutIsRefused)
{
    Start();
    const std::string a = LogOn("Maria", "secret"), b = LogOn("ben", "pw2");
    tcEntry* e = aEntries[0];
    const unsigned id = e->GetID();
    // The check-out by the other session is what makes the save below a refused one; an entry that
    // nobody holds can be changed without asking first.
    ASSERT_EQ(L"true", Checkout("io.RequestCheckout", id, b).sSucceeded);
    // Maria's copy of the entry, renamed.
    const std::wstring sOld = e->GetLemmaSign();
    e->SetLemmaSign(L"overwritten");
    const std::wstring sHex = Hex(e);
    e->SetLemmaSign(sOld.c_str());
    Save({}, {Object(id, sHex, 0)}, a);
    EXPECT_EQ(sOld, e->GetLemmaSign());
    // A refused save must not be announced either, or the other clients would show a change the
    // server does not have.
    EXPECT_TRUE(Poll(b).empty());
    // Ben still holds it, and his own save goes through and releases it.
    EXPECT_EQ(L"3", Checkout("io.GetCheckoutStatus", id, a).sStatus);
    // The very same data is accepted from the holder, so the refusal above was due to the
    // check-out and not to the content.
    Save({}, {Object(id, sHex, 0)}, b);
    EXPECT_STREQ(L"overwritten", e->GetLemmaSign());
    EXPECT_EQ(L"1", Checkout("io.GetCheckoutStatus", id, a).sStatus);
}

TEST_F(DocumentProtocol, ANewObjectWithAnExistingIDUpdatesThatEntryInPlace)
{
    Start();
    const std::string a = LogOn("Maria", "secret");
    tcEntry* e = aEntries[2];
    // Counted before the save, so that a second entry with the same ID would show up as one more
    // child.
    const size_t nBefore = tb->pEnglish->GetNumChildren();
    const std::wstring sOld = e->GetLemmaSign();
    e->SetLemmaSign(L"same id");
    const std::wstring sHex = Hex(e);
    e->SetLemmaSign(sOld.c_str());
    // Logged on before the save, so its queue is there to receive the packet.
    const std::string b = LogOn("ben", "pw2");
    ASSERT_EQ(L"true", Checkout("io.RequestCheckout", e->GetID(), a).sSucceeded);
    // The object is sent in the list of new entries, but its ID is already in the document, which
    // turns it into a change of that entry.
    Save({Object(e->GetID(), sHex, 0)}, {}, a);
    EXPECT_EQ(nBefore, tb->pEnglish->GetNumChildren());
    EXPECT_STREQ(L"same id", e->GetLemmaSign());
    // The entry came with one term and still has one: the sent content replaces the old and is not
    // added to it.
    EXPECT_EQ(1u, e->GetNumChildren());
    // Saved as a change: the others hear of a changed entry, and the
    // check-out ends as with any saved change.
    const std::vector<std::wstring> aPackets = Poll(b);
    ASSERT_EQ(1u, aPackets.size());
    EXPECT_EQ(0u, aPackets[0].find(L"{\"\":{\"New\":\"false\""));
    EXPECT_EQ(L"1", Checkout("io.GetCheckoutStatus", e->GetID(), a).sStatus);
    // By a user who does not hold it, it is refused like any change.
    ASSERT_EQ(L"true", Checkout("io.RequestCheckout", e->GetID(), b).sSucceeded);
    e->SetLemmaSign(L"again");
    const std::wstring sHex2 = Hex(e);
    e->SetLemmaSign(L"same id");
    Save({Object(e->GetID(), sHex2, 0)}, {}, a);
    EXPECT_STREQ(L"same id", e->GetLemmaSign());
}

TEST_F(DocumentProtocol, NodeDataThatDoesNotReadLeavesTheEntryAsItWas)
{
    Start();
    const std::string a = LogOn("Maria", "secret"), b = LogOn("ben", "pw2");
    tcEntry* e = aEntries[1];
    const std::wstring sGood = Hex(e);
    // Two hex digits make one byte, so the second case replaces bytes 8 to 11, which are
    // characters 16 to 23, and keeps the rest. The last case fails before there are any bytes to
    // read.
    struct
    {
        const char* sCase;
        std::wstring sHex;
    } aCases[] = {
        {"cut in half", sGood.substr(0, sGood.size() / 2)},
        {"attribute count wrong", sGood.substr(0, 16) + L"09000000" + sGood.substr(24)},
        {"not hex", L"ZZZZZZZZZZZZZZZZZZZZZZZZ"},
    };
    for (const auto& c : aCases)
    {
        // The cases share one entry, which works only because each failed read leaves it whole:
        // same term count, same name, and nothing sent to the other session.
        Save({}, {Object(e->GetID(), c.sHex, 0)}, a);
        EXPECT_EQ(1u, e->GetNumChildren()) << c.sCase;
        EXPECT_STREQ(L"word1", e->GetLemmaSign()) << c.sCase;
        EXPECT_TRUE(Poll(b).empty()) << c.sCase;
    }
}

TEST_F(DocumentProtocol, ConstructionDataCarriesNoPasswords)
{
    Start();
    const std::string a = LogOn("Maria", "secret");
    const tptree r = Call("io.GetDocumentConstructionData", a);
    EXPECT_EQ(L"2", tGetParamString(r, L"NumSections", L""));
    EXPECT_FALSE(tGetParamString(r, L"DTD", L"").empty());
    int n = 0;
    // The helper returns a new array and sets n to its length in bytes; the array form of
    // unique_ptr frees it with delete[].
    std::unique_ptr<unsigned char[]> p(tHexToBinHelper(tGetParamString(r, L"Users", L""), n));
    ASSERT_GT(n, 0);
    // A second, empty document reads the user block as a client would, so the check is on what the
    // block really holds.
    tcDocument other;
    other.CreateDoc(L"");
    wxMemoryInputStream in(p.get(), static_cast<size_t>(n));
    ReadBlock_Users(&in, static_cast<unsigned>(n), &other);
    tcUserManager* pUsers = other.GetUserManager();
    ASSERT_EQ(2u, pUsers->GetNumActiveUsers());
    for (unsigned i = 0; i < 2; ++i)
        EXPECT_TRUE(pUsers->GetActiveUser(i)->m_sPassword.empty());
    // The server's own users keep theirs.
    EXPECT_FALSE(tb->pMaria->m_sPassword.empty());
    // Without a session there is no construction data, and the reply says why.
    const tptree none = Call("io.GetDocumentConstructionData", "");
    EXPECT_TRUE(tGetParamString(none, L"DTD", L"").empty());
    EXPECT_TRUE(tGetParamString(none, L"Users", L"").empty());
    EXPECT_NE(tGetParamString(none, L"ErrorInfo", L"").find(L"log-on is required"), std::wstring::npos);
    // Last, because pUsers belongs to this document and is read above.
    other.DeleteDoc();
}

TEST_F(DocumentProtocol, AnOverflowingQueueIsDroppedAndThePollSaysSo)
{
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"MaxUpdateQueue", L"2");
    Start();
    const std::string a = LogOn("Maria", "secret"), b = LogOn("ben", "pw2");
    // Two packets fill the other session's queue. The third overflows it: the two are thrown away,
    // the loss is noted, and the third packet starts the queue again, so only the entry with index
    // 2 arrives.
    for (int i = 0; i < 3; ++i)
        Save({}, {Object(aEntries[i]->GetID(), Hex(aEntries[i]), 0)}, a);
    bool bDropped = false;
    const std::vector<std::wstring> aPackets = Poll(b, &bDropped);
    EXPECT_TRUE(bDropped);
    ASSERT_EQ(1u, aPackets.size());
    EXPECT_NE(std::wstring::npos, aPackets[0].find(L"\"NodeID\":\"" + std::to_wstring(aEntries[2]->GetID())));
    // The loss is told once. A flag that stayed set would make the client reload at each poll.
    Poll(b, &bDropped);
    EXPECT_FALSE(bDropped);
    // The options outlive the test, so the cap is put back for the tests that follow.
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"MaxUpdateQueue", L"10000");
}

// Many sessions that do not poll hold their queues to one cap together: the
// one heard from longest ago reloads, the others keep every update.
TEST_F(DocumentProtocol, AllQueuesTogetherAreCappedAndTheLongestUnheardSessionReloads)
{
    // Four packets at most in all queues together. It is set before the server starts, like the
    // other limits in these tests.
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"MaxQueuedUpdates", L"4");
    Start();
    const std::string a = LogOn("Maria", "secret"), b = LogOn("ben", "pw2"), c = LogOn("ben", "pw2");
    bool bDropped = false;
    // This poll makes c the more recently heard of the two waiting sessions, so b is the one to
    // lose its queue.
    EXPECT_TRUE(Poll(c, &bDropped).empty());
    // Each save queues one packet for b and one for c. Two saves reach the cap of 4, and the third
    // would make 6, so b's queue is dropped and c keeps its 3.
    for (int i = 0; i < 3; ++i)
        Save({}, {Object(aEntries[i]->GetID(), Hex(aEntries[i]), 0)}, a);
    EXPECT_EQ(3u, Poll(c, &bDropped).size());
    EXPECT_FALSE(bDropped);
    // Nothing is left for b, not even the newest packet; the flag alone tells it to reload.
    EXPECT_TRUE(Poll(b, &bDropped).empty());
    EXPECT_TRUE(bDropped);
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"MaxQueuedUpdates", L"200000");
}

TEST_F(DocumentProtocol, LoadEntriesSkipsUnknownIDsAndNonEntries)
{
    Start();
    const std::string a = LogOn("Maria", "secret");
    tptree p;
    tptree& list = p.push_back(std::make_pair(std::wstring(L"entries"), tptree()))->second;
    // Two of the four IDs are entries. One is unknown, and the last belongs to a term inside an
    // entry, which may not be loaded as if it were an entry itself.
    for (unsigned id : {aEntries[0]->GetID(), 999999u, aEntries[3]->GetID(), aEntries[0]->GetChild(0)->GetID()})
        list.push_back(std::make_pair(std::wstring(), tptree(std::to_wstring(id))));
    const tptree r = Call("io.LoadEntries", p, a);
    ASSERT_TRUE(r.get_child_optional(L"entries"));
    EXPECT_EQ(2u, r.get_child(L"entries").size());
    tptree one;
    one.put(L"entryid", std::to_wstring(aEntries[0]->GetChild(0)->GetID()));
    EXPECT_FALSE(Call("io.LoadEntry", one, a).get_child_optional(L"entry"));
    one.put(L"entryid", std::to_wstring(aEntries[0]->GetID()));
    // The server writes an entry in the same form as the test's Hex, so the two texts can be
    // compared directly.
    EXPECT_EQ(Hex(aEntries[0]), tGetParamString(Call("io.LoadEntry", one, a), L"entry", L""));
}

TEST_F(DocumentProtocol, AnExpiredSessionTakesItsUpdateQueueWithIt)
{
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"SessionTimeoutSeconds", L"1");
    Start();
    const std::string a = LogOn("Maria", "secret"), b = LogOn("ben", "pw2");
    Save({}, {Object(aEntries[0]->GetID(), Hex(aEntries[0]), 0)}, a);
    // The server started by this test is the last in the list.
    tcVantorServer* pServer = tGetServerController().m_apServers.back().get();
    const std::wstring sB = wxString::FromUTF8(b).ToStdWstring();
    // The save made the queue for the session that waits, so there is something to be removed
    // later.
    EXPECT_EQ(1u, pServer->m_mapUpdateQueues.count(sB));
    // More than twice the timeout of one second, so the session has run out whatever the rounding.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_TRUE(Poll(b).empty());
    EXPECT_EQ(0u, pServer->m_mapUpdateQueues.count(sB));
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"SessionTimeoutSeconds", L"3600");
}

TEST_F(DocumentProtocol, EveryWriteMethodAsksForTheRightAndHonoursAnotherUsersCheckOut)
{
    AddReader();
    Start();
    const std::string a = LogOn("Maria", "secret"), b = LogOn("ben", "pw2"), r = LogOn("reader", "pw3");
    ASSERT_FALSE(r.empty());
    tcEntry* e = aEntries[1];
    const unsigned id = e->GetID();
    const unsigned nTerm = e->GetChild(0)->GetID();
    // Ben holds the entry; Maria has every right but not the check-out.
    ASSERT_EQ(L"true", Checkout("io.RequestCheckout", id, b).sSucceeded);
    e->SetLemmaSign(L"overwritten");
    const std::wstring sChanged = Hex(e);
    e->SetLemmaSign(L"word1");
    // Asking for the next ID does not use it up, so the same number must come back after each
    // refused call. A refused call that still took IDs would move it.
    const unsigned nNext = tGetParamID(Call("io.RetrieveNextID", a), L"NextID", 0);
    // Builds parameters that are complete for each method, so a refusal can only come from the
    // missing right or the check-out. The holder's EditEntry at the end uses the same ones and
    // succeeds.
    auto Params = [&](const std::string& sMethod) {
        tptree p;
        if (sMethod == "EditEntry")
        {
            p.put(L"entryid", std::to_wstring(id));
            tptree f;
            f.put(L"idNode", std::to_wstring(nTerm));
            f.put(L"AttrName", L"Term");
            f.put(L"AttrValue", L"edited");
            p.push_back(std::make_pair(std::wstring(L"fieldlist"), tptree()))
                ->second.push_back(std::make_pair(std::wstring(), f));
        }
        else if (sMethod == "AddTerms")
        {
            p.put(L"entryid", std::to_wstring(id));
            p.push_back(std::make_pair(std::wstring(L"fields"), tptree()))->second.put(L"English/Term", L"added");
        }
        else if (sMethod == "io.SaveDeleted")
            p.put(L"DeletedNodeID", std::to_wstring(id));
        else if (sMethod == "io.RequestCheckout")
            p.put(L"ID", std::to_wstring(id));
        else if (sMethod == "io.AssignIDs")
            p.put(L"Num", L"5");
        else if (sMethod == "newentry")
            p.put(L"entry", L"intruder");
        return p;
    };
    // The reader lacks the rights, whoever holds the entry. The other user has them and is stopped
    // by the check-out, so only methods that touch the held entry are listed for her.
    const struct
    {
        const char* sWho;
        const std::string* pSession;
        const char* sMethod;
    } aCases[] = {
        {"reader", &r, "EditEntry"},       {"reader", &r, "AddTerms"},     {"reader", &r, "io.SaveDeleted"},
        {"reader", &r, "io.SaveEntries"},  {"reader", &r, "io.RequestCheckout"}, {"reader", &r, "io.AssignIDs"},
        {"reader", &r, "newentry"},        {"Maria", &a, "EditEntry"},    {"Maria", &a, "AddTerms"},
        {"Maria", &a, "io.SaveDeleted"},   {"Maria", &a, "io.SaveEntries"}, {"Maria", &a, "io.RequestCheckout"},
    };
    for (const auto& c : aCases)
    {
        const std::string sCase = std::string(c.sWho) + " " + c.sMethod;
        tptree reply;
        if (std::string(c.sMethod) == "io.SaveEntries")
            reply = Save({}, {Object(id, sChanged, 0)}, *c.pSession);
        else
            reply = Call(c.sMethod, Params(c.sMethod), *c.pSession);
        // The methods report success in two ways, "y" under one spelling and "true" under another,
        // so both are ruled out.
        EXPECT_NE(L"y", tGetParamString(reply, L"succeeded", L"")) << sCase;
        EXPECT_NE(L"true", tGetParamString(reply, L"Succeeded", L"")) << sCase;
        EXPECT_FALSE(reply.get_child_optional(L"IDs")) << sCase;
        // A fatal check, because the lines after it read through e, which would be invalid had the
        // entry been deleted.
        ASSERT_EQ(e, tb->pEnglish->FindEntryByID(id)) << sCase;
        EXPECT_STREQ(L"word1", e->GetLemmaSign()) << sCase;
        ASSERT_EQ(1u, e->GetNumChildren()) << sCase;
        EXPECT_EQ(L"w1", tQueryS(e->GetChild(0), L"@Term")) << sCase;
        EXPECT_EQ(L"3", Checkout("io.GetCheckoutStatus", id, a).sStatus) << sCase;
        EXPECT_EQ(nNext, tGetParamID(Call("io.RetrieveNextID", a), L"NextID", 0)) << sCase;
        EXPECT_TRUE(tb->pEnglish->FindEntries(L"intruder").empty()) << sCase;
        EXPECT_TRUE(Poll(b).empty()) << sCase;
    }
    // A reader checks out nothing, and nobody an entry that is not there.
    EXPECT_EQ(L"false", Checkout("io.RequestCheckout", aEntries[2]->GetID(), r).sSucceeded);
    EXPECT_EQ(L"1", Checkout("io.GetCheckoutStatus", aEntries[2]->GetID(), a).sStatus);
    EXPECT_EQ(L"false", Checkout("io.RequestCheckout", 4000000000u, a).sSucceeded);
    // A term's ID names a node that exists but is not an entry, and only entries can be checked
    // out.
    EXPECT_EQ(L"false", Checkout("io.RequestCheckout", nTerm, a).sSucceeded);
    // After all the refused requests the table still holds one row, the holder's.
    EXPECT_TRUE(tServerCheckoutsOf(tb->pDoc->GetHandle()).count(id));
    EXPECT_EQ(1u, tServerCheckoutsOf(tb->pDoc->GetHandle()).size());
    // The holder's own edit goes through.
    EXPECT_EQ(L"y", tGetParamString(Call("EditEntry", Params("EditEntry"), b), L"succeeded", L""));
    EXPECT_EQ(L"edited", tQueryS(e->GetChild(0), L"@Term"));
}

TEST_F(DocumentProtocol, ACheckOutWhoseSessionFellSilentLapses)
{
    Start();
    const std::string a = LogOn("Maria", "secret"), b = LogOn("ben", "pw2");
    tcVantorServer* pServer = tGetServerController().m_apServers.back().get();
    // Set directly on the running server, so that a check-out goes stale after one second.
    pServer->m_nCheckoutStaleSeconds = 1;
    const unsigned id = aEntries[0]->GetID();
    ASSERT_EQ(L"true", Checkout("io.RequestCheckout", id, b).sSucceeded);
    // Refused while the holder has only just been heard from, so the later success is due to the
    // silence.
    EXPECT_EQ(L"false", Checkout("io.RequestCheckout", id, a).sSucceeded);
    // Ben's program goes quiet; Maria keeps working.
    for (int i = 0; i < 5; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Poll(a);
    }
    const tcCheckoutReply r = Checkout("io.RequestCheckout", id, a);
    EXPECT_EQ(L"true", r.sSucceeded);
    EXPECT_EQ(std::to_wstring(tb->pMaria->m_nID), r.sUserID);
}

TEST_F(DocumentProtocol, NodeIDsComeOnlyFromTheSessionsOwnRangeAndTheCounterNeverWraps)
{
    Start();
    const std::string a = LogOn("Maria", "secret"), b = LogOn("ben", "pw2");
    const unsigned nExistingTerm = aEntries[0]->GetChild(0)->GetID();
    const size_t nBefore = tb->pEnglish->GetNumChildren();
    const std::vector<unsigned> aMine = AssignIDs(a, 4), aBens = AssignIDs(b, 2);
    ASSERT_EQ(4u, aMine.size());
    ASSERT_EQ(2u, aBens.size());
    // Ten past the next ID, so it lies beyond the ranges handed to both sessions.
    const unsigned nUnassigned = tGetParamID(Call("io.RetrieveNextID", a), L"NextID", 0) + 10;
    // The order matters. aMine[0] is refused twice for its term's ID and still works afterwards,
    // so a refused save uses up no ID. Once aMine[1] is in the document, a new entry may not bring
    // it again, yet aMine[2] from that refused save is accepted with the unused aMine[3].
    const struct
    {
        const char* sName;
        unsigned nID, nTermID;
        bool bSaved;
    } aCases[] = {
        {"an ID nobody was given", nUnassigned, aMine[1], false},
        {"another session's IDs", aBens[0], aBens[1], false},
        {"a term with the ID of an existing node", aMine[0], nExistingTerm, false},
        {"one ID twice in one entry", aMine[0], aMine[0], false},
        {"its own IDs", aMine[0], aMine[1], true},
        {"its own IDs once more", aMine[2], aMine[1], false},
        {"its own fresh IDs", aMine[2], aMine[3], true},
    };
    size_t nSaved = 0;
    for (const auto& c : aCases)
    {
        Save({Object(c.nID, NewEntryHex(c.nID, c.nTermID, L"fresh"), 0)}, {}, a);
        // Adds 1 for a case that is to be stored, so the expected number of entries follows the
        // table.
        nSaved += c.bSaved;
        EXPECT_EQ(nBefore + nSaved, tb->pEnglish->GetNumChildren()) << c.sName;
        // Finding the entry is not enough: its first child must carry the sent term ID as well.
        EXPECT_EQ(c.bSaved, tb->pEnglish->FindEntryByID(c.nID) != nullptr && tb->pEnglish->FindEntryByID(c.nID)->GetChild(0) &&
                                tb->pEnglish->FindEntryByID(c.nID)->GetChild(0)->GetID() == c.nTermID)
            << c.sName;
    }
    // The refused entry that claimed this term's ID must not have taken the term from its own
    // entry.
    EXPECT_EQ(aEntries[0], tb->pDoc->GetDictionary()->FindDescendantByID(nExistingTerm)->GetParent());

    // Near the top of the counter: what does not fit is refused as a whole.
    tb->pDoc->GetIDAssigner()->m_nNextID = 0xFFFFFFF0u;
    std::wstring sError;
    EXPECT_TRUE(AssignIDs(a, 20, &sError).empty());
    EXPECT_EQ(L"The document has no node IDs left to assign", sError);
    EXPECT_EQ(0xFFFFFFF0u, tb->pDoc->GetIDAssigner()->m_nNextID);
    // Fifteen IDs run from 0xFFFFFFF0 to 0xFFFFFFFE, which leaves the counter at the highest
    // value, and that one is not handed out.
    const std::vector<unsigned> aLast = AssignIDs(a, 15);
    ASSERT_EQ(15u, aLast.size());
    EXPECT_EQ(0xFFFFFFFEu, aLast.back());
    EXPECT_TRUE(AssignIDs(a, 1, &sError).empty());
    EXPECT_FALSE(sError.empty());
    // Called directly, the assigner answers 0 when nothing is left, so 0 cannot be a node's ID.
    EXPECT_EQ(0u, tb->pDoc->GetIDAssigner()->AssignID());
    // A request is capped.
    tb->pDoc->GetIDAssigner()->m_nNextID = 1000000;
    EXPECT_EQ(1000u, AssignIDs(a, 100000).size());
    // The counter moves by the 1000 IDs given, not by the 100000 asked for.
    EXPECT_EQ(1001000u, tb->pDoc->GetIDAssigner()->m_nNextID);
}

TEST_F(DocumentProtocol, SessionsAndTheirQueuesStayWithinTheirCaps)
{
    AddReader();
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"MaxSessionsPerUser", L"8");
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"MaxUpdateQueueBytes", L"65536");
    Start();
    tcVantorServer* pServer = tGetServerController().m_apServers.back().get();
    // Reads the number of sessions from the server's status, where it is kept as text.
    auto Sessions = [&] {
        std::map<std::wstring, std::wstring> m;
        pServer->GetServerStatusInfo(L"", m);
        return std::stoi(m[L"Server/AuthSessions"]);
    };
    const std::string a = LogOn("Maria", "secret");
    tcEntry* e = aEntries[0];
    // A long name makes each packet big, so that the saves below press on the byte limit and not
    // on the number of packets.
    e->SetLemmaSign(std::wstring(2000, L'x').c_str());
    const std::wstring sBig = Hex(e);
    // Log-ons past the user's cap are refused; the sessions kept go on.
    std::string sLatest;
    int nRefused = 0;
    // Of 200 log-ons 8 succeed and 192 are refused. With the session a of the other user, 9
    // sessions stand.
    for (int i = 0; i < 200; ++i)
    {
        const std::string s = LogOn("reader", "pw3");
        nRefused += s.empty();
        if (!s.empty())
            sLatest = s;
    }
    EXPECT_EQ(192, nRefused);
    EXPECT_EQ(9, Sessions());
    for (int i = 0; i < 20; ++i)
        Save({}, {Object(e->GetID(), sBig, 0)}, a);
    {
        // What the caps bound: the sessions kept, one queue at most for
        // each, and each queue's bytes; 200 log-ons and 20 big saves hold
        // no more than that.
        tcMutexLocker lock(pServer->m_pMutex.get());
        EXPECT_EQ(9u, pServer->m_mapAuthSessions.size());
        EXPECT_LE(pServer->m_mapUpdateQueues.size(), pServer->m_mapAuthSessions.size());
        size_t nQueued = 0;
        for (const auto& kv : pServer->m_mapUpdateQueues)
        {
            // The queue counts characters while the limit is in bytes, so the count is multiplied
            // by the size of wchar_t; at 4 bytes each, 65536 bytes are 16384 characters.
            EXPECT_LE(kv.second.m_nChars * sizeof(wchar_t), 65536u);
            EXPECT_EQ(1u, pServer->m_mapAuthSessions.count(kv.first)) << "a queue outlived its session";
            nQueued += kv.second.m_nChars * sizeof(wchar_t);
        }
        EXPECT_LE(nQueued, 9u * 65536u);
    }
    // The last session taken still works, and learns that it must reload.
    bool bDropped = false;
    Poll(sLatest, &bDropped);
    EXPECT_TRUE(bDropped);
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"MaxSessionsPerUser", L"512");
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"MaxUpdateQueueBytes", L"16777216");
}

TEST_F(DocumentProtocol, ExpiredSessionsAreSweptWithoutBeingPresentedAgain)
{
    AddReader();
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"SessionTimeoutSeconds", L"1");
    Start();
    tcVantorServer* pServer = tGetServerController().m_apServers.back().get();
    // Taken before the first log-on, so the time measured from here is at least the age of the
    // oldest session.
    const auto tFirst = std::chrono::steady_clock::now();
    const std::string a = LogOn("Maria", "secret");
    ASSERT_FALSE(a.empty());
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(LogOn("reader", "pw3").empty());
    Save({}, {Object(aEntries[0]->GetID(), Hex(aEntries[0]), 0)}, a);
    // Both sizes are read under one lock, so the sum belongs to a single moment.
    auto Count = [&] {
        tcMutexLocker lock(pServer->m_pMutex.get());
        return pServer->m_mapAuthSessions.size() + pServer->m_mapUpdateQueues.size();
    };
    // All six sessions and their queues stand until the first can expire;
    // a slow machine may have passed that second already.
    const size_t nCount = Count();
    if (std::chrono::steady_clock::now() - tFirst < std::chrono::milliseconds(900))
    {
        // Six sessions, plus a queue for each of the five that did not make the save.
        EXPECT_EQ(11u, nCount);
    }
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(5000));
    // Only the maps are looked at and no request is sent, so the sessions can go only by the
    // server's own sweep. The loop ends as soon as both maps are empty, and the time limit keeps a
    // failure from hanging.
    while (Count() > 0 && std::chrono::steady_clock::now() < tEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0u, Count());
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"SessionTimeoutSeconds", L"3600");
}

// The client's calls come as POSTs whose body is the parameters' JSON: each
// is answered as the same call with its parameters in the URL, a log-on in
// a body logs on, and a call the handler does not know is refused alike.
TEST_F(DocumentProtocol, APostCallIsAnsweredAsTheSameCallWithItsParametersInTheURL)
{
    Start();
    const std::string a = LogOn("Maria", "secret");
    ASSERT_FALSE(a.empty());
    const std::wstring sID = std::to_wstring(aEntries[2]->GetID());
    // A null name marks a call without parameters of its own; the session is still sent with it.
    struct
    {
        const char* sMethod;
        const wchar_t* sName;
    } aCalls[] = {{"io.LoadEntry", L"entryid"}, {"io.GetCheckoutStatus", L"ID"}, {"io.EntryLists", nullptr},
                  {"NoSuchMethod", nullptr}};
    for (const auto& c : aCalls)
    {
        SCOPED_TRACE(c.sMethod);
        tptree params;
        if (c.sName)
            params.put(c.sName, sID);
        const std::string sJSON = JSON(params, a);
        const tsHTTPReply get = Get(nPort, RPC(c.sMethod, sJSON));
        const tsHTTPReply post = Post(nPort, "/jsonrpc/" + std::string(c.sMethod) + "/", sJSON, a);
        EXPECT_EQ(200, post.nStatus);
        // The whole bodies are compared, so the unknown method must also be refused in the same
        // words either way.
        EXPECT_EQ(get.sBody, post.sBody);
        EXPECT_NE(std::string::npos, post.sBody.find(std::string(c.sMethod) == "NoSuchMethod" ? "Unknown method"
                                                                                               : "\"result\":{\""))
            << post.sBody;
    }
    // Sent without a session, as a log-on has none yet.
    const tsHTTPReply logon = Post(nPort, "/jsonrpc/Auth/", "{\"username\":\"ben\",\"password\":\"pw2\"}");
    EXPECT_NE(std::string::npos, logon.sBody.find("\"authresult\":\"success\"")) << logon.sBody;
}

// A body is read up to the body limit for a request of a live session
// only; beyond it, or beyond what a stranger's request may hold, the
// request is refused with 413 and the limit said, whoever the address.
TEST_F(DocumentProtocol, ABodyOverItsLimitIsRefusedWith413AndTheLimitSaid)
{
    // The destructor puts the option back even when a fatal check leaves the test early. The
    // constructor runs before Start, so the server comes up with the small limit.
    struct tsLimit
    {
        tsLimit() { tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"MaxBodyBytes", L"300000"); }
        ~tsLimit() { tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"MaxBodyBytes", L"67108864"); }
    } limit;
    Start();
    const std::string a = LogOn("Maria", "secret");
    ASSERT_FALSE(a.empty());
    // ServerStatus with a member as long as the case needs.
    auto Padded = [](size_t nBytes) { return "{\"pad\":\"" + std::string(nBytes, 'x') + "\"}"; };
    // The two bodies of 100000 are under the general limit and are refused only for want of a live
    // session. The last case names a session that does not exist, which counts the same as naming
    // none.
    struct
    {
        const char* sCase;
        size_t nBytes;
        std::string sSession;
        long nStatus;
        const char* sLimit;
    } aCases[] = {
        {"a session's long body", 200000, a, 200, nullptr},
        {"a session's body over the limit", 400000, a, 413, "300000 bytes at most"},
        {"a stranger's short body", 10000, "", 200, nullptr},
        {"a stranger's body past a stranger's share", 100000, "", 413, "names no live session"},
        {"a body naming no live session", 100000, std::string(32, 'a'), 413, "names no live session"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        const tsHTTPReply r = Post(nPort, "/jsonrpc/ServerStatus/", Padded(c.nBytes), c.sSession);
        EXPECT_EQ(c.nStatus, r.nStatus) << r.sBody;
        // A null limit marks a request that is accepted, and then the reply must hold a result.
        if (c.sLimit)
            EXPECT_NE(std::string::npos, r.sBody.find(c.sLimit)) << r.sBody;
        else
            EXPECT_NE(std::string::npos, r.sBody.find("\"result\":{")) << r.sBody;
    }
}

// A save whose body the client did not send whole (it ended, or its
// connection broke) changes nothing and reaches no other session; the same
// save sent whole is stored and reaches them.
TEST_F(DocumentProtocol, ASaveWhoseBodyIsCutOffChangesNothing)
{
    Start();
    const std::string a = LogOn("Maria", "secret"), b = LogOn("ben", "pw2");
    ASSERT_FALSE(b.empty());
    tcEntry* e = aEntries[3];
    // The cut-off save comes first, so the entry still has its first name when the whole one is
    // sent, and the last poll can find only the whole save's packet.
    for (const bool bWhole : {false, true})
    {
        SCOPED_TRACE(bWhole ? "whole" : "cut off");
        e->SetLemmaSign(bWhole ? L"sent whole" : L"cut off");
        const std::string sBody = JSON(SaveParams({}, {Object(e->GetID(), Hex(e), 0)}), a);
        // The new name is now only in the body, so seeing it on the entry again means the save was
        // stored.
        e->SetLemmaSign(L"word3");
        {
            qhttp::tcTestClient client(nPort);
            ASSERT_TRUE(client.Connected());
            // The length given is that of the whole body in both cases. The cut-off one sends half
            // of it and then ends its side, so the server is left with fewer bytes than it was
            // promised.
            ASSERT_TRUE(client.Send("POST /jsonrpc/io.SaveEntries/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                    "Content-Type: application/json\r\nX-Session: " +
                                    a + "\r\nContent-Length: " + std::to_string(sBody.size()) + "\r\n\r\n" +
                                    sBody.substr(0, bWhole ? sBody.size() : sBody.size() / 2)));
            if (bWhole)
                EXPECT_EQ(200, client.ReadReply().nStatus);
            else
                client.ShutdownWrite();
            // The server has seen the end of the connection once it closes
            // its side.
            EXPECT_TRUE(bWhole || client.WaitClosed());
        }
        EXPECT_EQ(std::wstring(bWhole ? L"sent whole" : L"word3"), e->GetLemmaSign());
        // One packet for the stored save and none for the cut-off one.
        EXPECT_EQ(bWhole ? 1u : 0u, Poll(b).size());
    }
}
