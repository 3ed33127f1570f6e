// The real program serves a termbase to 64 (and 256) keep-alive clients at once: a
// mix of look-ups, list and search pages, document-protocol reads and
// writes through the API, while its GUI thread saves what the writes
// changed. Every read must answer what one client alone gets, every write
// must land once, and the program must not grow.
#include "foundation/vkUtils.h"
#include "vkServerFixture.h"

#include "vkRunningProgram.h"
#include "../../support/HTTPServerTestClient.h"
#include "../../support/vkExportFixture.h"
#include "../../support/vkTestProcess.h"
#include "../../support/vkTestSupport.h"

#include "foundation/vkUtils.h"
#include "io/vkKelvoniFile.h"
#include "server/vkServerTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

using namespace qserver;

namespace
{
const int kReadEntries = 30;
const size_t kMaxWritesPerClient = 40;
const int kClients = 64;

// One keep-alive connection; a closed one counts and is opened again.
class tcKeptClient
{
public:
    explicit tcKeptClient(unsigned nPort) : m_nPort(nPort) {}
    qhttp::tsReply Get(const std::string& sTarget)
    {
        if (!m_pConnection)
            m_pConnection = std::make_unique<qhttp::tcTestClient>(m_nPort, 20000);
        qhttp::tsReply r;
        if (m_pConnection->Send(qhttp::tGet(sTarget)))
            r = m_pConnection->ReadReply();
        if (r.nStatus == 0 || r.Header("connection") == "close")
        {
            m_pConnection.reset();
            ++m_nReconnects;
        }
        return r;
    }
    int m_nReconnects = 0;

private:
    unsigned m_nPort;
    std::unique_ptr<qhttp::tcTestClient> m_pConnection;
};

// Memory the load may leave held once the program gave back what it freed:
// the terms the capped writes add, the replies kept for the entries, and the
// caches of request threads the short warm-up did not reach on a slow
// machine (up to 10 MiB seen on two cores). Fixed, whatever the speed.
const long kHeldAfterLoadKiB = 24 * 1024;

// The memory the program holds once it was idle long enough to give freed
// memory back (it does so 6 to 8 s after the requests stop): the least of
// what it holds over the following seconds.
long HeldKiB(const tcRunningProgram& program)
{
    long nLeast = 0;
    for (int i = 0; i < 32; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const long n = program.AnonymousKiB();
        if (i >= 20 && n > 0 && (nLeast == 0 || n < nLeast))
            nLeast = n;
    }
    return nLeast;
}

std::string Session(const std::string& sID) { return "\"authsessionid\":\"" + sID + "\""; }

std::string LogOn(tcKeptClient& c)
{
    const std::string s = c.Get(RPC("Auth", "{\"username\":\"Maria\",\"password\":\"secret\"}")).sBody;
    const size_t n = s.find("\"authsessionid\":\"");
    return n == std::string::npos ? std::string() : s.substr(n + 17, 32);
}

// The reads of the mix, for a session: none of them touches what the
// writes change.
std::vector<std::string> ReadTargets(const std::string& sID, const std::vector<unsigned>& aReadIDs)
{
    std::vector<std::string> a = {
        RPC("ServerStatus"),
        RPC("EntryList", "{" + Session(sID) + "}"),
        "/api/EntryList/?authsessionid=" + sID,
        "/search/?q=" + Escape("{\"query\":\"word1\"}"),
        "/search/?q=" + Escape("{\"query\":\"term2\"}"),
        "/?q=mot3",
    };
    for (unsigned nID : aReadIDs)
    {
        a.push_back(RPC("searchbyid", "{" + Session(sID) + ",\"id\":\"" + std::to_string(nID) + "\"}"));
        a.push_back(RPC("io.LoadEntry", "{" + Session(sID) + ",\"entryid\":\"" + std::to_string(nID) + "\"}"));
    }
    a.push_back(RPC("Search", "{" + Session(sID) + ",\"SearchQuery\":\"word1\"}"));
    a.push_back(RPC("Search", "{" + Session(sID) + ",\"SearchQuery\":\"mot\"}"));
    return a;
}

struct tsRun
{
    std::atomic<int> nCalls{0};
    std::atomic<int> nWrong{0};
    std::atomic<int> nReconnects{0};
    std::mutex mutex;
    std::vector<std::string> aFirstWrong;
    // Per client: the terms its writes added.
    std::vector<std::vector<std::wstring>> aAdded = std::vector<std::vector<std::wstring>>(kClients);
    // Replies the listener refused (503).
    std::atomic<int> nRefused{0};
    std::vector<float> aLatencyMs;
};

// nClients clients for the given time; bWrite: every sixteenth call adds a
// term to the client's own entry of the second section.
void RunMix(unsigned nPort, double dSeconds, bool bWrite, const std::vector<unsigned>& aReadIDs,
            const std::vector<unsigned>& aWriteIDs, const std::map<std::string, std::string>& expected,
            const std::vector<std::string>& aExpectedOrder, tsRun& run, int nRound, int nClients = kClients)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::duration<double>(dSeconds);
    run.aAdded.resize(static_cast<size_t>(std::max(nClients, kClients)));
    std::vector<std::thread> aThreads;
    for (int k = 0; k < nClients; ++k)
        aThreads.emplace_back([&, k] {
            tcKeptClient c(nPort);
            const std::string sID = LogOn(c);
            const std::vector<std::string> aTargets = ReadTargets(sID, aReadIDs);
            std::mt19937 rng(static_cast<unsigned>(k * 7919 + nRound));
            std::vector<float> aLatency;
            for (int n = 0; std::chrono::steady_clock::now() < tEnd; ++n)
            {
                const auto t0 = std::chrono::steady_clock::now();
                // The writes are capped, so that the document's own growth
                // stays the same however fast the machine serves, and the
                // memory check after the run sees leaks, not new terms.
                if (bWrite && run.aAdded[k].size() < kMaxWritesPerClient && rng() % 16 == 0)
                {
                    const std::wstring sTerm =
                        L"t" + std::to_wstring(k) + L"r" + std::to_wstring(nRound) + L"n" + std::to_wstring(n);
                    const qhttp::tsReply r =
                        c.Get(RPC("AddTerms", "{" + Session(sID) + ",\"entryid\":\"" + std::to_string(aWriteIDs[k]) +
                                                  "\",\"fields\":{\"French/Term\":\"" + tToUTF8(sTerm) + "\"}}"));
                    if (r.nStatus == 200 && r.sBody.find("\"succeeded\":\"y\"") != std::string::npos)
                        run.aAdded[k].push_back(sTerm);
                    else
                    {
                        ++run.nWrong;
                        std::lock_guard<std::mutex> lock(run.mutex);
                        if (run.aFirstWrong.size() < 5)
                            run.aFirstWrong.push_back("AddTerms -> " + std::to_string(r.nStatus) + " " + r.sBody);
                    }
                }
                else
                {
                    const size_t i = rng() % aTargets.size();
                    const qhttp::tsReply r = c.Get(aTargets[i]);
                    const std::string& sExpected = expected.at(aExpectedOrder[i]);
                    if (r.nStatus == 503)
                        ++run.nRefused;
                    if (r.nStatus != 200 || r.sBody != sExpected)
                    {
                        ++run.nWrong;
                        std::lock_guard<std::mutex> lock(run.mutex);
                        if (run.aFirstWrong.size() < 5)
                            run.aFirstWrong.push_back(aExpectedOrder[i] + " -> " + std::to_string(r.nStatus) + " " +
                                                      r.sBody.substr(0, 300));
                    }
                }
                aLatency.push_back(std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0)
                                       .count());
                ++run.nCalls;
            }
            run.nReconnects += c.m_nReconnects;
            std::lock_guard<std::mutex> lock(run.mutex);
            run.aLatencyMs.insert(run.aLatencyMs.end(), aLatency.begin(), aLatency.end());
        });
    for (auto& t : aThreads)
        t.join();
}
}

TEST(ServerProgramLoad, SixtyFourKeepAliveClientsGetTheAnswersOfOneAndEveryWriteLandsOnce)
{
    const std::string sHome = qtest::MakeTempDir("server-load");
    const std::string sDoc = sHome + "/served.wqdict";
    {
        qtest::tcExportFixture dataPath;
        tcServedTermbase tb;
        for (int i = 0; i < kReadEntries; ++i)
            tb.AddEntry(tb.pEnglish, L"word" + std::to_wstring(i), {L"word" + std::to_wstring(i), L"term" + std::to_wstring(i)},
                        {L"mot" + std::to_wstring(i)});
        for (int k = 0; k < kClients; ++k)
            tb.AddEntry(tb.pFrench, L"w" + std::to_wstring(k), {}, {L"base" + std::to_wstring(k)});
        tb.pDoc->GetUserManager()->SetEnabled(true);
        tcKelvoniFile file;
        file.AttachDoc(tb.pDoc.get());
        ASSERT_GE(file.SaveAs(wxString::FromUTF8(sDoc).wc_str(), nullptr), 0);
        file.DetachDoc();
    }
    std::map<std::wstring, std::multiset<std::wstring>> before;
    ASSERT_TRUE(ReadSavedTerms(sDoc, before));

    const unsigned nPort = qtest::FreeLoopbackPort();
    tcRunningProgram program(sHome, {"--serversetting", "port=" + std::to_string(nPort), "--serverstart", sDoc});
    ASSERT_TRUE(qtest::PumpUntil(
        [&] { return Get(nPort, RPC("ServerStatus")).sBody.find("\"databases\":\"1\"") != std::string::npos; }, 60000))
        << program.Log();

    // One client alone: the entries' IDs and the answer of every read.
    tcKeptClient single(nPort);
    const std::string sID = LogOn(single);
    ASSERT_FALSE(sID.empty());
    tptree lists;
    ASSERT_TRUE(tReadJSONTree(single.Get(RPC("EntryLists", "{" + Session(sID) + "}")).sBody, lists));
    std::vector<unsigned> aReadIDs, aWriteIDs(kClients, 0);
    for (const auto& kv : lists.get_child(L"result.entries"))
        aReadIDs.push_back(static_cast<unsigned>(std::stoul(kv.first)));
    for (const auto& kv : lists.get_child(L"result.entries1"))
    {
        // The name holds the headword "w<k>" or the entry's one term "base<k>".
        const std::wstring& sName = kv.second.data();
        const size_t n = sName.find(L"base");
        const size_t nDigits = n != std::wstring::npos ? n + 4 : sName.rfind(L'w') + 1;
        ASSERT_LT(nDigits, sName.size()) << tToUTF8(sName);
        aWriteIDs.at(std::stoul(sName.substr(nDigits))) = static_cast<unsigned>(std::stoul(kv.first));
    }
    ASSERT_EQ(static_cast<size_t>(kReadEntries), aReadIDs.size());
    ASSERT_EQ(0, std::count(aWriteIDs.begin(), aWriteIDs.end(), 0u));
    // Keyed by the target with the session taken out, so that each client's
    // own session finds them.
    std::map<std::string, std::string> expected;
    const std::vector<std::string> aOrder = ReadTargets("SESSION", aReadIDs);
    {
        const std::vector<std::string> aMine = ReadTargets(sID, aReadIDs);
        for (size_t i = 0; i < aMine.size(); ++i)
        {
            const qhttp::tsReply r = single.Get(aMine[i]);
            ASSERT_EQ(200, r.nStatus) << aMine[i];
            expected[aOrder[i]] = r.sBody;
        }
        // The reads find what they look for, so that a short answer shows.
        EXPECT_NE(std::string::npos, expected[aOrder[1]].find("\"numentries\":\"30\"")) << expected[aOrder[1]];
        EXPECT_NE(std::string::npos, expected[aOrder[6]].find("entryhtml")) << expected[aOrder[6]];
        EXPECT_NE(std::string::npos, expected[aOrder[7]].find("\"entry\"")) << expected[aOrder[7]];
    }

    // A short round first, so that threads, buffers and the kept replies
    // exist before the memory is taken.
    tsRun warm;
    RunMix(nPort, 3, true, aReadIDs, aWriteIDs, expected, aOrder, warm, 0);
    EXPECT_EQ(0, warm.nWrong.load()) << program.HowItEnded();
    for (const std::string& s : warm.aFirstWrong)
        ADD_FAILURE() << s;

    const long nKiBBefore = HeldKiB(program);
    ASSERT_GT(nKiBBefore, 0) << program.HowItEnded();

    tsRun run;
    RunMix(nPort, 30, true, aReadIDs, aWriteIDs, expected, aOrder, run, 1);
    std::sort(run.aLatencyMs.begin(), run.aLatencyMs.end());
    const auto Percentile = [&](double d) {
        return run.aLatencyMs.empty() ? 0.f : run.aLatencyMs[static_cast<size_t>(d * (run.aLatencyMs.size() - 1))];
    };
    std::printf("%d calls in 30 s (%.0f/s), p50 %.2f ms, p99 %.2f ms, %d reconnects\n", run.nCalls.load(),
                run.nCalls.load() / 30.0, Percentile(0.5), Percentile(0.99), run.nReconnects.load());
    EXPECT_EQ(0, run.nWrong.load()) << program.HowItEnded();
    for (const std::string& s : run.aFirstWrong)
        ADD_FAILURE() << s;
    EXPECT_GT(run.nCalls.load(), 5000 / qtest::TimeScale());
    // Kept alive: no client had to connect again.
    EXPECT_EQ(0, run.nReconnects.load());

    // The document the program saves holds every added term once, and the
    // rest as it was.
    std::map<std::wstring, std::multiset<std::wstring>> want = before;
    size_t nAdded = 0;
    for (const tsRun* p : {&warm, &run})
        for (int k = 0; k < kClients; ++k)
            for (const std::wstring& s : p->aAdded[k])
            {
                want[L"w" + std::to_wstring(k)].insert(s);
                ++nAdded;
            }
    EXPECT_GT(nAdded, 500u / qtest::TimeScale());
    std::map<std::wstring, std::multiset<std::wstring>> saved;
    bool bEqual = false;
    for (int i = 0; i < 60 && !bEqual; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (!ReadSavedTerms(sDoc, saved))
            continue;
        bEqual = true;
        for (auto& [sLemma, terms] : want)
        {
            const std::multiset<std::wstring>& got = saved[sLemma];
            if (got != terms)
            {
                bEqual = false;
                if (i == 59)
                    ADD_FAILURE() << tToUTF8(sLemma) << ": " << got.size() << " terms saved, " << terms.size()
                                  << " expected";
            }
        }
    }
    EXPECT_TRUE(bEqual) << program.HowItEnded();
    EXPECT_EQ(want.size(), saved.size());

    const long nKiBAfter = HeldKiB(program);
    std::printf("held before %ld KiB, after %ld KiB (resident %ld KiB)\n", nKiBBefore, nKiBAfter,
                program.ResidentKiB());
#ifndef QUARN_SANITIZED
    // Under the address sanitizer freed memory waits in its quarantine, so
    // the resident size says nothing of leaks; its own leak check does.
    // What the load may leave held is fixed, whatever the machine's speed
    // (see kHeldAfterLoadKiB). A leak of a hundred bytes a call, or freed
    // memory the program keeps, is more than that.
    EXPECT_LE(nKiBAfter, nKiBBefore + kHeldAfterLoadKiB);
#endif
    // Every request served said so in its line of the server log.
    const std::string sLog = program.ServerLog();
    const size_t nFailed = sLog.find(" FAILED\n");
    EXPECT_EQ(std::string::npos, nFailed) << sLog.substr(nFailed == std::string::npos ? 0 : nFailed, 2000);
}

// Below MaxConnections every request of an accepted connection is served,
// however many wait for a thread.
TEST(ServerProgramLoad, TwoHundredFiftySixKeepAliveClientsAreServedWithoutARefusal)
{
    const std::string sHome = qtest::MakeTempDir("server-load-256");
    const std::string sDoc = sHome + "/served.wqdict";
    {
        qtest::tcExportFixture dataPath;
        tcServedTermbase tb;
        for (int i = 0; i < kReadEntries; ++i)
            tb.AddEntry(tb.pEnglish, L"word" + std::to_wstring(i), {L"word" + std::to_wstring(i), L"term" + std::to_wstring(i)},
                        {L"mot" + std::to_wstring(i)});
        tb.pDoc->GetUserManager()->SetEnabled(true);
        tcKelvoniFile file;
        file.AttachDoc(tb.pDoc.get());
        ASSERT_GE(file.SaveAs(wxString::FromUTF8(sDoc).wc_str(), nullptr), 0);
        file.DetachDoc();
    }
    const unsigned nPort = qtest::FreeLoopbackPort();
    tcRunningProgram program(sHome, {"--serversetting", "port=" + std::to_string(nPort), "--serverstart", sDoc});
    ASSERT_TRUE(qtest::PumpUntil(
        [&] { return Get(nPort, RPC("ServerStatus")).sBody.find("\"databases\":\"1\"") != std::string::npos; }, 60000))
        << program.Log();
    tcKeptClient single(nPort);
    const std::string sID = LogOn(single);
    ASSERT_FALSE(sID.empty());
    tptree lists;
    ASSERT_TRUE(tReadJSONTree(single.Get(RPC("EntryLists", "{" + Session(sID) + "}")).sBody, lists));
    std::vector<unsigned> aReadIDs;
    for (const auto& kv : lists.get_child(L"result.entries"))
        aReadIDs.push_back(static_cast<unsigned>(std::stoul(kv.first)));
    ASSERT_EQ(static_cast<size_t>(kReadEntries), aReadIDs.size());
    std::map<std::string, std::string> expected;
    const std::vector<std::string> aOrder = ReadTargets("SESSION", aReadIDs);
    const std::vector<std::string> aMine = ReadTargets(sID, aReadIDs);
    for (size_t i = 0; i < aMine.size(); ++i)
    {
        const qhttp::tsReply r = single.Get(aMine[i]);
        ASSERT_EQ(200, r.nStatus) << aMine[i];
        expected[aOrder[i]] = r.sBody;
    }
    EXPECT_NE(std::string::npos, expected[aOrder.back()].find("\"num_matches\":\"30\"")) << expected[aOrder.back()];
    tsRun run;
    RunMix(nPort, 30, false, aReadIDs, {}, expected, aOrder, run, 0, 256);
    std::sort(run.aLatencyMs.begin(), run.aLatencyMs.end());
    std::printf("256 clients: %d calls in 30 s (%.0f/s), p99 %.2f ms, %d refused, %d reconnects\n", run.nCalls.load(),
                run.nCalls.load() / 30.0,
                run.aLatencyMs.empty() ? 0.f : run.aLatencyMs[static_cast<size_t>(0.99 * (run.aLatencyMs.size() - 1))],
                run.nRefused.load(), run.nReconnects.load());
    EXPECT_EQ(0, run.nRefused.load());
    EXPECT_EQ(0, run.nWrong.load());
    for (const std::string& s : run.aFirstWrong)
        ADD_FAILURE() << s;
    EXPECT_EQ(0, run.nReconnects.load());
    EXPECT_GT(run.nCalls.load(), 5000 / qtest::TimeScale());
}
