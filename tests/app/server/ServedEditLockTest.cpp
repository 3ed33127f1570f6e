// Edits of a served document from scripts and imports against request
// threads: a script's edit is whole in every reply and seen by the next one,
// a dialog that waits for the user leaves the document answering, and a
// closed document's search copy goes with it.
#include "vkServerFixture.h"
#include "../../support/vkTestSupport.h"
#include "../../support/NodeTestSupport.h"

#include "server/vkServedDocument.h"
#include "server/vkServerMethods.h"
#include "server/vkServerTransport.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkUtils.h"
#include "compare/vkDTDMerge.h"
#include "importers/DlgImportCSV.h"
#include "services/vkMessageBox.h"
#include "importers/ImportCSV.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "lua/vkLuaAPI.h"
#include "model/vkMainThreadQueue.h"
#include "services/vkModifyGate.h"
#include "shell/vkAppEvents.h"
#include "tools/vkTools.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using namespace qserver;

namespace
{
constexpr int kEntries = 10000;

// The entry IDs and the match count of a "Search" reply; false when the
// reply is not a whole result.
bool ReadSearch(const std::string& sBody, std::vector<unsigned>& aIDs, int& nMatches)
{
    aIDs.clear();
    tptree t;
    if (!tReadJSONTree(sBody, t))
        return false;
    auto it = t.find(L"result");
    if (it == t.not_found())
        return false;
    const tptree& r = it->second;
    nMatches = tStringToInt(r.get<std::wstring>(L"num_matches", L"-1").c_str());
    for (const wchar_t* sList : {L"matches_exact", L"matches_inexact"})
        if (auto pList = r.get_child_optional(sList))
            for (const auto& kv : *pList)
                aIDs.push_back(static_cast<unsigned>(tStringToInt(kv.second.get<std::wstring>(L"idEntry", L"0").c_str())));
    return nMatches >= 0 && static_cast<size_t>(nMatches) == aIDs.size();
}

class ServedEdits : public tcServerTest
{
protected:
    void SetUp() override
    {
        tcServerTest::SetUp();
        for (int i = 0; i < kEntries; ++i)
            tb->AddEntry(tb->pEnglish, L"word" + std::to_wstring(i), {L"word" + std::to_wstring(i)},
                         {L"mot" + std::to_wstring(i)});
        static const bool s_bRegistered = tLuaRegisterAPI() == 1;
        ASSERT_TRUE(s_bRegistered);
        m_sDir = qtest::MakeTempDir("servededits");
        tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int nDefault) { return nDefault; });
        Start();
    }
    void TearDown() override
    {
        tPromptSetAnswerer({});
        tPromptSetFileAnswerer({});
        tPromptSetDialogDriver(nullptr);
        tServerReleaseGuiEdit();
        tcServerTest::TearDown();
    }
    // Runs Tools > Run Lua script on a script of that text.
    void RunTool(const std::string& sScript)
    {
        const std::string sPath = m_sDir + "/tool.lua";
        qtest::WriteFile(sPath, sScript);
        tPromptSetFileAnswerer([sPath](const tsPromptFileRequest&, std::vector<std::wstring>& a) {
            a = {wxString::FromUTF8(sPath.c_str()).ToStdWstring()};
            return true;
        });
        Tools_Lua();
        tPromptSetFileAnswerer({});
    }
    std::string Search(const std::string& sQuery, CURL* pReuse = nullptr)
    {
        return Get(nPort, RPC("Search", "{\"SearchQuery\":\"" + sQuery + "\"}"), pReuse).sBody;
    }
    int Matches(const std::string& sQuery)
    {
        std::vector<unsigned> a;
        int n = -1;
        EXPECT_TRUE(ReadSearch(Search(sQuery), a, n)) << sQuery;
        return n;
    }
    std::string m_sDir;
};
}

TEST_F(ServedEdits, AScriptsEditIsSeenByTheNextSearch)
{
    // The search copy is made before the script runs.
    EXPECT_EQ(1, Matches("word9917"));
    EXPECT_EQ(0, Matches("zebrafish"));
    RunTool("function main()\n"
            "  local s = tApp():GetCurrentDoc():GetDictionary():GetLanguage(0)\n"
            "  s:GetEntry(9917):GetChild(0):SetAttributeSByID(30, 'zebrafish')\n"
            "end\n");
    EXPECT_FALSE(tServerGuiEditLocked());
    EXPECT_FALSE(tb->pDoc->LockedForWriting());
    std::vector<unsigned> aIDs;
    int n = -1;
    ASSERT_TRUE(ReadSearch(Search("zebrafish"), aIDs, n));
    ASSERT_EQ(1, n);
    EXPECT_EQ(tb->pEnglish->GetEntry(9917)->GetID(), aIDs[0]);
    // The French term was left, the English one is gone.
    EXPECT_EQ(1, Matches("mot9917"));
    std::vector<unsigned> aOld;
    ASSERT_TRUE(ReadSearch(Search("word9917"), aOld, n));
    EXPECT_EQ(aOld.end(), std::find(aOld.begin(), aOld.end(), aIDs[0]));
}

TEST_F(ServedEdits, SearchesDuringAScriptOfAThousandEditsSeeItWholeOrNotAtAll)
{
    // The script renames the English terms of 1,000 entries and deletes 100
    // others.
    const std::string sScript = "function main()\n"
                                "  local s = tApp():GetCurrentDoc():GetDictionary():GetLanguage(0)\n"
                                "  local doomed = {}\n"
                                "  for i = 5000, 5099 do doomed[#doomed + 1] = s:GetEntry(i) end\n"
                                "  for i = 0, 999 do\n"
                                "    s:GetEntry(i):GetChild(0):SetAttributeSByID(30, 'renamed' .. i)\n"
                                "    if i % 10 == 0 then tDeleteEntry(s, doomed[i / 10 + 1], true) end\n"
                                "  end\n"
                                "end\n";
    std::set<unsigned> setBefore;
    for (int i = 0; i < tb->pEnglish->GetNumEntries(); ++i)
        setBefore.insert(tb->pEnglish->GetEntry(i)->GetID());
    const std::vector<std::string> aQueries = {"renamed", "word50", "mot"};
    std::map<std::string, int> mapBefore;
    for (const std::string& q : aQueries)
        mapBefore[q] = Matches(q);
    ASSERT_EQ(0, mapBefore["renamed"]);

    std::atomic<bool> bStop{false};
    std::atomic<int> nReplies{0};
    std::vector<std::string> aFaults[8];
    std::vector<std::pair<std::string, int>> aCounts[8];
    std::vector<std::vector<unsigned>> aSeen(8);
    std::vector<std::thread> aThreads;
    for (int t = 0; t < 8; ++t)
        aThreads.emplace_back([&, t] {
            CURL* c = curl_easy_init();
            for (size_t k = 0; !bStop || k < aQueries.size(); ++k)
            {
                const std::string& sQuery = aQueries[(k + t) % aQueries.size()];
                const std::string sBody = Search(sQuery, c);
                std::vector<unsigned> aIDs;
                int n = -1;
                if (!ReadSearch(sBody, aIDs, n))
                    aFaults[t].push_back("not a whole reply: " + sBody.substr(0, 200));
                aCounts[t].emplace_back(sQuery, n);
                aSeen[t].insert(aSeen[t].end(), aIDs.begin(), aIDs.end());
                ++nReplies;
            }
            curl_easy_cleanup(c);
        });
    // The clients are under way before the script starts.
    while (nReplies < 16)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    RunTool(sScript);
    bStop = true;
    for (std::thread& t : aThreads)
        t.join();
    EXPECT_EQ(kEntries - 100, tb->pEnglish->GetNumEntries());
    std::map<std::string, int> mapAfter;
    for (const std::string& q : aQueries)
        mapAfter[q] = Matches(q);
    EXPECT_EQ(1000, mapAfter["renamed"]);
    EXPECT_EQ(mapBefore["mot"] - 100, mapAfter["mot"]);
    // Each reply saw the document before the script or after it.
    for (int t = 0; t < 8; ++t)
    {
        for (const std::string& s : aFaults[t])
            ADD_FAILURE() << "client " << t << ": " << s;
        for (const auto& [sQuery, n] : aCounts[t])
            EXPECT_TRUE(n == mapBefore[sQuery] || n == mapAfter[sQuery])
                << "client " << t << ": " << sQuery << " matched " << n << ", before " << mapBefore[sQuery]
                << ", after " << mapAfter[sQuery];
    }
    // Every entry a reply named was an entry of the document.
    for (const auto& a : aSeen)
        for (unsigned nID : a)
            EXPECT_TRUE(setBefore.count(nID)) << nID;
}

TEST_F(ServedEdits, ADialogThatWaitsLeavesTheDocumentAnsweringAndTheEditLockedAgainAfter)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "needs a display";
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowEntryList", L"ON");
    tGetServerController().m_apServers.back()->InitSettings();
    const std::string sPath = m_sDir + "/two.csv";
    qtest::WriteFile(sPath, "cat;Katze\ndog;Hund\n");
    tcIORegistry reg;
    reg.RegisterIO(g_CSVImporterGUID, 0x8A0, L"csv", L"CSV", &AllocateIO_CSVImporter, &SelectDataSource_CSVImporter);
    // Each way in which an edit holds the lock when the dialog comes.
    enum teHeld
    {
        GATE,
        MERGE
    };
    for (teHeld eHeld : {GATE, MERGE})
    {
        SCOPED_TRACE(eHeld == GATE ? "the gate's edit" : "a merge's lock");
        std::unique_ptr<tcServedEditLock> pMerge;
        if (eHeld == GATE)
        {
            ASSERT_TRUE(tRequestModify(tb->pEnglish->GetEntry(0), true));
            ASSERT_TRUE(tServerGuiEditLocked());
        }
        else
        {
            pMerge = std::make_unique<tcServedEditLock>(tb->pDoc.get());
            ASSERT_TRUE(pMerge->Held());
        }
        ASSERT_TRUE(tb->pDoc->LockedForWriting());
        long long nMs = -1;
        std::string sReply;
        bool bLockedInDialog = true;
        std::thread client;
        tPromptSetDialogDriver([&](wxDialog* p) {
            auto* pDlg = dynamic_cast<CDlgImportCSV*>(p);
            if (!pDlg)
                return;
            // Once the dialog's own loop runs.
            pDlg->CallAfter([&, pDlg] {
                bLockedInDialog = tb->pDoc->LockedForWriting();
                auto pDone = std::make_shared<std::promise<std::string>>();
                std::future<std::string> done = pDone->get_future();
                const auto t0 = std::chrono::steady_clock::now();
                client = std::thread([this, pDone] { pDone->set_value(Body(RPC("EntryList"))); });
                if (done.wait_for(std::chrono::seconds(1)) == std::future_status::ready)
                {
                    nMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
                              .count();
                    sReply = done.get();
                }
                pDlg->EndModal(wxID_CANCEL);
            });
        });
        tcIO* pIO = reg.AllocateIO(g_CSVImporterGUID);
        ASSERT_EQ(1, pIO->OpenDatasource(wxString::FromUTF8(sPath.c_str()).wc_str()));
        pIO->AttachDoc(tb->pDoc.get());
        int n = 0;
        EXPECT_EQ(0, pIO->LoadMerge(n, nullptr));
        // The edit goes on under the lock again.
        EXPECT_TRUE(tb->pDoc->LockedForWriting());
        EXPECT_EQ(eHeld == GATE, tServerGuiEditLocked());
        pIO->DetachDoc();
        delete pIO;
        tPromptSetDialogDriver(nullptr);
        pMerge.reset();
        tServerReleaseGuiEdit();
        EXPECT_FALSE(tb->pDoc->LockedForWriting());
        if (client.joinable())
            client.join();
        EXPECT_FALSE(bLockedInDialog);
        ASSERT_GE(nMs, 0) << "no answer within 1 s while the dialog waited";
        EXPECT_NE(std::string::npos, sReply.find("\"numentries\":\"" + std::to_string(kEntries) + "\"")) << sReply;
    }
}

// The DTD merge changes the served document's schema under its lock, and
// gives the lock back while its message box waits.
TEST_F(ServedEdits, TheDTDMergeIsOneEditThatAnswersWhileItsMessageWaits)
{
    tcAttrList orphan(L"Orphan");
    tcDocument other;
    tcElement* pType = qnode::AddType(*other.GetDTD(), L"Remark", 901);
    tcAttribute* pKind = qnode::AddAttr(pType, 902, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, &orphan, L"Kind");
    const unsigned long long nStamp = tServerEditStamp(tb->pDoc.get());
    bool bLockedInBox = true;
    int nBoxes = 0;
    std::string sReply;
    tPromptSetDialogDriver([&](wxDialog* p) {
        if (!dynamic_cast<tcMessageBox*>(p))
            return;
        ++nBoxes;
        p->CallAfter([&, p] {
            bLockedInBox = tb->pDoc->LockedForWriting();
            sReply = Body(RPC("EntryList"));
            p->EndModal(wxID_OK);
        });
    });
    DoMergeDTD(tb->pDoc.get(), &other);
    tPromptSetDialogDriver(nullptr);
    pKind->SetList(nullptr);
    EXPECT_EQ(nBoxes, 1);
    EXPECT_FALSE(bLockedInBox);
    EXPECT_NE(std::string::npos, sReply.find("\"numentries\":\"" + std::to_string(kEntries) + "\"")) << sReply;
    EXPECT_FALSE(tb->pDoc->LockedForWriting());
    EXPECT_NE(tb->pDoc->GetDTD()->FindElementByName(L"Remark"), nullptr);
    EXPECT_NE(tServerEditStamp(tb->pDoc.get()), nStamp);
}

// Pumps with the calls queued for the GUI thread run, as its idle time runs
// them, until fDone.
bool PumpQueued(const std::function<bool()>& fDone)
{
    return qtest::PumpUntil([&] {
        tRunMainThreadCalls();
        return fDone();
    });
}

namespace
{
// Holds every piece of the next search copy but the first on the thread
// that made it, made and not yet handed to searches, until released or a
// bound passed: the copy is being made meanwhile, its thread holding the
// document's read lock.
class tcCopyHold
{
public:
    explicit tcCopyHold(tcVantorServer& server) : m_Server(server)
    {
        // Shared with the watch: a copy made on may still call it.
        std::shared_ptr<tsState> p = m_pState;
        server.WatchSearchCopyPieces([p](size_t n) {
            if (n == 0)
                return;
            std::unique_lock<std::mutex> lock(p->mutex);
            ++p->nHeld;
            if (!p->released.wait_for(lock, std::chrono::milliseconds(qtest::BoundMs(20000)),
                                      [&] { return p->bRelease; }))
                p->bBoundPassed = true;
        });
    }
    ~tcCopyHold()
    {
        Release();
        m_Server.WatchSearchCopyPieces(nullptr);
    }
    tcCopyHold(const tcCopyHold&) = delete;
    tcCopyHold& operator=(const tcCopyHold&) = delete;
    void Release()
    {
        {
            std::lock_guard<std::mutex> guard(m_pState->mutex);
            m_pState->bRelease = true;
        }
        m_pState->released.notify_all();
    }
    // Pieces held so far.
    size_t Held()
    {
        std::lock_guard<std::mutex> guard(m_pState->mutex);
        return m_pState->nHeld;
    }
    bool BoundPassed()
    {
        std::lock_guard<std::mutex> guard(m_pState->mutex);
        return m_pState->bBoundPassed;
    }

private:
    struct tsState
    {
        std::mutex mutex;
        std::condition_variable released;
        size_t nHeld = 0;
        bool bRelease = false;
        bool bBoundPassed = false;
    };
    tcVantorServer& m_Server;
    std::shared_ptr<tsState> m_pState = std::make_shared<tsState>();
};
}

TEST_F(ServedEdits, ClosingTheServedDocumentDropsItsSearchCopy)
{
    tcVantorServer& server = *tGetServerController().m_apServers.back();
    EXPECT_EQ(1, Matches("word9917"));
    // A search does not wait for the copy it asked for.
    EXPECT_TRUE(PumpQueued([&] { return !server.MakesSearchCopyAhead() && server.KeepsSearchCopy(); }));
    tServerDetachDocument(tb->pDoc.get());
    EXPECT_FALSE(server.KeepsSearchCopy());
    // Served again: a copy is made afresh.
    tServerAttachDocument(tb->pDoc.get());
    EXPECT_EQ(1, Matches("word9917"));
    EXPECT_TRUE(PumpQueued([&] { return !server.MakesSearchCopyAhead() && server.KeepsSearchCopy(); }));
}

// The search copy is made when the document is served, before any search;
// searches made right after the open, while it is made and after it answer
// alike.
TEST_F(ServedEdits, TheSearchCopyIsMadeAtOpenAndSearchesMeanwhileAnswerAsAfter)
{
    tcVantorServer& server = *tGetServerController().m_apServers.back();
    ASSERT_TRUE(PumpQueued([&] { return !server.MakesSearchCopyAhead(); }));
    EXPECT_TRUE(server.KeepsSearchCopy());
    const std::vector<std::string> aQueries = {"word99", "mot123", "word1", "zzz"};
    std::vector<std::string> aAfter;
    for (const std::string& s : aQueries)
        aAfter.push_back(Search(s));
    EXPECT_EQ(1111, Matches("word1"));
    for (int nRound = 0; nRound < 5; ++nRound)
    {
        SCOPED_TRACE(nRound);
        tServerDetachDocument(tb->pDoc.get());
        EXPECT_FALSE(server.KeepsSearchCopy());
        tServerAttachDocument(tb->pDoc.get());
        ASSERT_TRUE(PumpQueued([&] { return server.MakesSearchCopyAhead() || server.KeepsSearchCopy(); }));
        std::vector<std::future<std::string>> aReplies;
        for (int nClient = 0; nClient < 4; ++nClient)
            aReplies.push_back(std::async(std::launch::async, [&, nClient] {
                return Search(aQueries[static_cast<size_t>(nClient)]);
            }));
        for (size_t i = 0; i < aReplies.size(); ++i)
            EXPECT_EQ(aAfter[i], aReplies[i].get()) << aQueries[i];
        ASSERT_TRUE(PumpQueued([&] { return !server.MakesSearchCopyAhead(); }));
        EXPECT_TRUE(server.KeepsSearchCopy());
    }
}

// A search that comes while the copy is made does not wait for the pieces
// still being made: it walks their entries and searches the pieces made
// through the copy, and answers as a search after the copy.
TEST_F(ServedEdits, ASearchWhileTheCopyIsHalfMadeAnswersWithoutWaitingAsAfter)
{
    tcVantorServer& server = *tGetServerController().m_apServers.back();
    ASSERT_TRUE(PumpQueued([&] { return !server.MakesSearchCopyAhead() && server.KeepsSearchCopy(); }));
    // In the first piece, the last, in all of them and in none.
    const std::vector<std::string> aQueries = {"mot123", "word9999", "word1", "mot40", "zzz"};
    std::vector<std::string> aAfter;
    for (const std::string& s : aQueries)
        aAfter.push_back(Search(s));
    // Every piece but the first is held made and not yet handed to searches
    // until the searches are answered, or a bound passed (they waited).
    tcCopyHold hold(server);
    tServerDetachDocument(tb->pDoc.get());
    tServerAttachDocument(tb->pDoc.get());
    ASSERT_TRUE(PumpQueued([&] { return hold.Held() > 0; }));
    EXPECT_FALSE(server.KeepsSearchCopy());
    for (size_t i = 0; i < aQueries.size(); ++i)
        EXPECT_EQ(aAfter[i], Search(aQueries[i])) << aQueries[i];
    EXPECT_FALSE(hold.BoundPassed()) << "the searches waited for the copy";
    hold.Release();
    ASSERT_TRUE(PumpQueued([&] { return !server.MakesSearchCopyAhead() && server.KeepsSearchCopy(); }));
    EXPECT_EQ(1111, Matches("word1"));
    EXPECT_EQ(aAfter[1], Search(aQueries[1]));
}

// A client's edit that comes while the copy is being made waits for it: the
// copy's thread holds the document's read lock until its last piece is
// made, so that no entry it reads is changed or freed under it; the next
// search finds the edit.
TEST_F(ServedEdits, AClientsEditWhileTheSearchCopyIsMadeWaitsForItAndTheNextSearchFindsIt)
{
    tcVantorServer& server = *tGetServerController().m_apServers.back();
    ASSERT_TRUE(PumpQueued([&] { return !server.MakesSearchCopyAhead() && server.KeepsSearchCopy(); }));
    EnableUsers();
    const std::string sID = LogOn("Maria", "secret");
    ASSERT_FALSE(sID.empty());
    auto Found = [&](const std::string& sQuery) {
        std::vector<unsigned> aIDs;
        int n = -1;
        EXPECT_TRUE(ReadSearch(
            Body(RPC("Search", "{\"authsessionid\":\"" + sID + "\",\"SearchQuery\":\"" + sQuery + "\"}")), aIDs, n))
            << sQuery;
        return aIDs;
    };
    ASSERT_TRUE(Found("quokka").empty());
    tcCopyHold hold(server);
    tServerDetachDocument(tb->pDoc.get());
    tServerAttachDocument(tb->pDoc.get());
    ASSERT_TRUE(PumpQueued([&] { return hold.Held() > 0; }));
    tcEntry* pEntry = tb->pEnglish->GetEntry(9917);
    const std::string sEdit =
        RPC("EditEntry", "{\"authsessionid\":\"" + sID + "\",\"entryid\":\"" + std::to_string(pEntry->GetID()) +
                             "\",\"fieldlist\":[{\"idNode\":\"" + std::to_string(pEntry->GetChild(0)->GetID()) +
                             "\",\"AttrName\":\"Term\",\"AttrValue\":\"quokka\"}]}");
    auto edit = std::async(std::launch::async, [&] { return Body(sEdit); });
    // Queued for the write lock, the edit keeps new readers out: it waits
    // for the copy, which is held.
    tcReadersWriter* pRW = tb->pDoc->GetReadersWriter();
    ASSERT_TRUE(qtest::PumpUntil([&] {
        tcReadersWriterReadLock read(pRW, std::try_to_lock);
        return !read.Held();
    })) << "the edit did not wait for the copy";
    EXPECT_EQ(std::future_status::timeout, edit.wait_for(std::chrono::seconds(0)));
    EXPECT_FALSE(server.KeepsSearchCopy());
    hold.Release();
    const std::string sReply = edit.get();
    EXPECT_NE(std::string::npos, sReply.find("\"succeeded\":\"y\"")) << sReply;
    ASSERT_TRUE(PumpQueued([&] { return !server.MakesSearchCopyAhead() && server.KeepsSearchCopy(); }));
    EXPECT_FALSE(hold.BoundPassed());
    EXPECT_EQ(std::vector<unsigned>{pEntry->GetID()}, Found("quokka"));
    EXPECT_EQ(1111u, Found("word1").size());
}

// A close or an edit of the GUI while the copy is made does not wait for it
// to end: the close leaves no copy, and after the edit the copy is made
// again and answers as before.
TEST_F(ServedEdits, ACloseOrAGuiEditWhileTheSearchCopyIsMadeLeavesNoStaleCopy)
{
    tcVantorServer& server = *tGetServerController().m_apServers.back();
    ASSERT_TRUE(PumpQueued([&] { return !server.MakesSearchCopyAhead(); }));
    const std::string sBefore = Search("word12");
    for (bool bClose : {true, false})
        for (int nRound = 0; nRound < 5; ++nRound)
        {
            SCOPED_TRACE(testing::Message() << (bClose ? "close " : "edit ") << nRound);
            tServerDetachDocument(tb->pDoc.get());
            tServerAttachDocument(tb->pDoc.get());
            ASSERT_TRUE(PumpQueued([&] { return server.MakesSearchCopyAhead() || server.KeepsSearchCopy(); }));
            if (bClose)
            {
                tServerDetachDocument(tb->pDoc.get());
                EXPECT_FALSE(server.KeepsSearchCopy());
                ASSERT_TRUE(PumpQueued([&] { return !server.MakesSearchCopyAhead(); }));
                EXPECT_FALSE(server.KeepsSearchCopy());
                tServerAttachDocument(tb->pDoc.get());
            }
            else
            {
                tServerLockForGuiEdit(tb->pDoc.get());
                EXPECT_TRUE(tb->pDoc->LockedForWriting());
                tServerReleaseGuiEdit();
            }
            ASSERT_TRUE(PumpQueued([&] { return !server.MakesSearchCopyAhead() && server.KeepsSearchCopy(); }));
            EXPECT_EQ(sBefore, Search("word12"));
        }
}

// The process's live threads of that name (the thread that makes the search
// copy and its helpers): other threads of the process come and go on their
// own, ending late from the tests before.
size_t ThreadsNamed(const std::string& sName)
{
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream in(e.path() / "comm");
        std::string s;
        if (std::getline(in, s) && s == sName)
            ++n;
    }
    return n;
}

// The thread that makes the copy ahead ends once it is made, or once nothing
// is served, and with the server: none is left waiting for work that a
// process could end with.
TEST_F(ServedEdits, TheThreadThatMakesTheSearchCopyEndsWhenItHasNothingLeftToDo)
{
    tcVantorServer& server = *tGetServerController().m_apServers.back();
    // A thread that has said it ends may still be on its way out.
    ASSERT_TRUE(PumpQueued([&] { return !server.RunsSearchCopyAhead() && ThreadsNamed("search copy") == 0; }));
    EXPECT_TRUE(server.KeepsSearchCopy());
    for (bool bClose : {false, true})
    {
        SCOPED_TRACE(bClose ? "closed while made" : "made");
        tServerDetachDocument(tb->pDoc.get());
        tServerAttachDocument(tb->pDoc.get());
        ASSERT_TRUE(PumpQueued([&] { return server.RunsSearchCopyAhead() || server.KeepsSearchCopy(); }));
        if (bClose)
            tServerDetachDocument(tb->pDoc.get());
        ASSERT_TRUE(PumpQueued([&] { return !server.RunsSearchCopyAhead() && ThreadsNamed("search copy") == 0; }))
            << "running: " << server.RunsSearchCopyAhead() << ", threads: " << ThreadsNamed("search copy");
        EXPECT_EQ(!bClose, server.KeepsSearchCopy());
        if (bClose)
            tServerAttachDocument(tb->pDoc.get());
    }
    ASSERT_TRUE(PumpQueued([&] { return !server.MakesSearchCopyAhead() && server.KeepsSearchCopy(); }));
    EXPECT_EQ(1111, Matches("word1"));
    // A stopped server makes no copy ahead, and runs no thread for it.
    tStopVantorServer();
    server.MakeSearchCopyAhead();
    EXPECT_FALSE(server.RunsSearchCopyAhead());
    EXPECT_FALSE(server.MakesSearchCopyAhead());
}

// Searches are answered by the threads that read them, which never wait:
// those that meet the document locked by an edit of the GUI wait for it on
// request threads, more of them than there are reading threads, while
// other calls are read and answered; once the edit ends each answers as
// before it.
TEST_F(ServedEdits, SearchesThatMeetAnEditWaitOnRequestThreadsWhileOtherCallsAreAnswered)
{
    tcVantorServer& server = *tGetServerController().m_apServers.back();
    ASSERT_TRUE(PumpQueued([&] { return !server.MakesSearchCopyAhead() && server.KeepsSearchCopy(); }));
    const std::vector<std::string> aQueries = {"word12", "mot77", "word9", "zzz"};
    std::vector<std::string> aBefore;
    for (const std::string& s : aQueries)
        aBefore.push_back(Search(s));
    tServerLockForGuiEdit(tb->pDoc.get());
    ASSERT_TRUE(tb->pDoc->LockedForWriting());
    const size_t kSearches = 2 * std::max(8u, std::thread::hardware_concurrency());
    std::atomic<size_t> nSent{0};
    std::vector<std::future<std::string>> aReplies;
    for (size_t i = 0; i < kSearches; ++i)
        aReplies.push_back(std::async(std::launch::async, [&, i] {
            ++nSent;
            return Search(aQueries[i % aQueries.size()]);
        }));
    while (nSent < kSearches)
        std::this_thread::yield();
    for (int n = 0; n < 20; ++n)
        ASSERT_NE(std::string::npos, Get(nPort, RPC("ServerStatus")).sBody.find("\"result\"")) << n;
    for (auto& f : aReplies)
        EXPECT_EQ(std::future_status::timeout, f.wait_for(std::chrono::seconds(0)));
    tServerReleaseGuiEdit();
    for (size_t i = 0; i < aReplies.size(); ++i)
        EXPECT_EQ(aBefore[i % aQueries.size()], aReplies[i].get()) << i;
    EXPECT_EQ(aBefore[0], Search(aQueries[0]));
}

TEST_F(ServedEdits, RepliesEqualBeforeAndAfterEvictionAndTheLeastRecentlyAskedGoFirst)
{
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowSearchByID", L"ON");
    // A fraction of what the entries' renderings and replies take.
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Memory", L"KeptEntryReplyBytes", L"2097152");
    tcVantorServer& server = *tGetServerController().m_apServers.back();
    server.InitSettings();
    std::vector<unsigned> aIDs;
    for (int i = 0; i < kEntries; ++i)
        aIDs.push_back(tb->pEnglish->GetEntry(i)->GetID());
    auto ByID = [&](unsigned nID, CURL* c) {
        return Get(nPort, RPC("searchbyid", "{\"id\":\"" + std::to_string(nID) + "\"}"), c).sBody;
    };
    CURL* c = curl_easy_init();
    const unsigned nHot = aIDs[42];
    std::vector<std::string> aFirst;
    for (size_t i = 0; i < aIDs.size(); ++i)
    {
        aFirst.push_back(ByID(aIDs[i], c));
        // One entry is asked for all the time: it stays while others go.
        if (i % 16 == 0)
            ByID(nHot, c);
    }
    EXPECT_NE(std::string::npos, aFirst[42].find("entryhtml")) << aFirst[42];
    // Far more was rendered than the store holds: it keeps to its size
    // (an entry over a shard's share stays until the next comes).
    EXPECT_LE(server.KeptEntryBytes(), (2u << 20) + 64 * 8192);
    EXPECT_GT(server.KeptEntryBytes(), (3u << 19));
    EXPECT_TRUE(server.KeepsEntryRendering(nHot));
    EXPECT_FALSE(server.KeepsEntryRendering(aIDs[0]));
    // The ones asked for last are all there, in every part of the store.
    for (size_t i = aIDs.size() - 200; i < aIDs.size(); ++i)
        EXPECT_TRUE(server.KeepsEntryRendering(aIDs[i])) << i;
    // Rendered again or answered from the store, the bytes are the same.
    for (size_t i = 0; i < aIDs.size(); i += 7)
        ASSERT_EQ(aFirst[i], ByID(aIDs[i], c)) << i;
    for (size_t i = aIDs.size(); i-- > aIDs.size() - 200;)
        ASSERT_EQ(aFirst[i], ByID(aIDs[i], c)) << i;
    curl_easy_cleanup(c);
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Memory", L"KeptEntryReplyBytes", L"268435456");
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowSearchByID", L"OFF");
    server.InitSettings();
}

namespace
{
std::vector<unsigned> IDsOf(const tsSearchResults& r)
{
    std::vector<unsigned> a;
    for (const auto* pList : {&r.m_aExact, &r.m_aInexact})
        for (const tsSearchMatch& m : *pList)
            a.push_back(m.m_nEntryID);
    return a;
}
}

TEST_F(ServedEdits, AfterServerEditsAndOtherEditsTheCopyAnswersAsAWalkOverEveryEntry)
{
    EnableUsers();
    const std::string sID = LogOn("Maria", "secret");
    ASSERT_FALSE(sID.empty());
    tcVantorServer& server = *tGetServerController().m_apServers.back();
    const std::wstring sSession = wxString::FromUTF8(sID.c_str()).ToStdWstring();
    const std::vector<std::wstring> aQueries = {L"quokka", L"word9917", L"word99", L"mot17", L"wombat", L"word1"};
    auto Expect = [&](const char* sAfter) {
        for (const std::wstring& q : aQueries)
        {
            tsSearchRequest request;
            request.m_sQuery = q;
            tsSearchResults kept, fresh;
            ASSERT_TRUE(server.Search(sSession, request, kept));
            // A server that kept nothing yet makes its copy afresh.
            tcVantorServer direct;
            tb->pDoc->GetUserManager()->SetEnabled(false);
            ASSERT_TRUE(direct.Search(L"", request, fresh));
            tb->pDoc->GetUserManager()->SetEnabled(true);
            EXPECT_EQ(IDsOf(fresh), IDsOf(kept)) << tToUTF8(q) << " after " << sAfter;
        }
    };
    auto Edit = [&](int nEntry, const std::string& sTerm) {
        tcEntry* pEntry = tb->pEnglish->GetEntry(nEntry);
        const std::string sBody =
            Body(RPC("EditEntry", "{\"authsessionid\":\"" + sID + "\",\"entryid\":\"" + std::to_string(pEntry->GetID()) +
                                      "\",\"fieldlist\":[{\"idNode\":\"" + std::to_string(pEntry->GetChild(0)->GetID()) +
                                      "\",\"AttrName\":\"Term\",\"AttrValue\":\"" + sTerm + "\"}]}"));
        EXPECT_NE(std::string::npos, sBody.find("\"succeeded\":\"y\"")) << sBody;
    };
    Expect("the start");
    // One server edit, then two before the next search.
    Edit(9917, "quokka");
    Expect("a server edit");
    Edit(17, "wombat");
    Edit(9917, "word9917 again");
    Expect("two server edits");
    // An edit of the program's own: nobody noted what it changed.
    ASSERT_TRUE(tRequestModify(tb->pEnglish->GetEntry(5), true));
    tb->pEnglish->GetEntry(5)->GetChild(0)->SetAttributeSByID(A_TERM, L"quokka too");
    tServerReleaseGuiEdit();
    Edit(6, "wombat too");
    Expect("a GUI edit and a server edit");
    // A refused edit takes the lock and changes nothing.
    Body(RPC("EditEntry", "{\"authsessionid\":\"" + sID + "\",\"entryid\":\"424242\",\"fieldlist\":[]}"));
    Edit(7, "quokka three");
    Expect("a refused edit");
}

namespace
{
// Stands for a source that loads entries on demand: the server keeps no
// copy of its texts and walks every entry.
class tcWalkedIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return "on demand"; }
};
}

// The served copy's index answers as the walk over every entry, for short,
// long, accented, Cyrillic, Greek, capitalised, absent and across-texts
// patterns, after server edits that give an entry a pattern and take it
// away again, and after so many edits of one part of the copy that it is
// indexed anew.
TEST_F(ServedEdits, TheIndexedCopyAnswersAsTheWalkAfterEditsGiveAndTakePatterns)
{
    EnableUsers();
    const std::string sID = LogOn("Maria", "secret");
    ASSERT_FALSE(sID.empty());
    tcVantorServer& server = *tGetServerController().m_apServers.back();
    const std::wstring sSession = wxString::FromUTF8(sID.c_str()).ToStdWstring();
    const std::vector<std::wstring> aQueries = {
        L"qu\u00E9bec",        L"QU\u00C9BEC",  L"\u00E9b",      L"\u0434\u043E\u043C", L"\u0414\u041E\u041C",
        L"\u039A\u0391\u0399", L"\u03BA\u03B1\u03B9 x", L"word99", L"WORD9917", L"wo", L"w", L"zzz",
        L"9917mot",            L"word5000 ",    L"ord1",         L"mot42"};
    auto Expect = [&](const char* sAfter) {
        for (const std::wstring& q : aQueries)
        {
            tsSearchRequest request;
            request.m_sQuery = q;
            tsSearchResults kept, walked;
            ASSERT_TRUE(server.Search(sSession, request, kept));
            tcVantorServer direct;
            tcWalkedIO walk;
            tcIO* pWas = g_App.GetCurrentIO();
            g_App.AppSetIO(&walk);
            tb->pDoc->GetUserManager()->SetEnabled(false);
            ASSERT_TRUE(direct.Search(L"", request, walked));
            tb->pDoc->GetUserManager()->SetEnabled(true);
            g_App.AppSetIO(pWas);
            EXPECT_EQ(IDsOf(walked), IDsOf(kept)) << tToUTF8(q) << " after " << sAfter;
        }
    };
    auto Edit = [&](int nEntry, const std::string& sTerm) {
        tcEntry* pEntry = tb->pEnglish->GetEntry(nEntry);
        const std::string sBody =
            Body(RPC("EditEntry", "{\"authsessionid\":\"" + sID + "\",\"entryid\":\"" + std::to_string(pEntry->GetID()) +
                                      "\",\"fieldlist\":[{\"idNode\":\"" + std::to_string(pEntry->GetChild(0)->GetID()) +
                                      "\",\"AttrName\":\"Term\",\"AttrValue\":\"" + sTerm + "\"}]}"));
        EXPECT_NE(std::string::npos, sBody.find("\"succeeded\":\"y\"")) << sBody;
    };
    auto Count = [&](const std::wstring& q) {
        tsSearchRequest request;
        request.m_sQuery = q;
        tsSearchResults r;
        EXPECT_TRUE(server.Search(sSession, request, r));
        return static_cast<int>(IDsOf(r).size());
    };
    const std::wstring sQuebec = L"qu\u00E9bec";
    Expect("the start");
    EXPECT_EQ(0, Count(sQuebec));
    // At the first and last entry of a part and at the document's end.
    Edit(1023, "Qu\xC3\xA9" "bec \xD0\x94\xD0\xBE\xD0\xBC");
    Edit(1024, "\xCE\xBA\xCE\xB1\xCE\xB9 x");
    Edit(kEntries - 1, "QU\xC3\x89" "BEC");
    Expect("three edits gave patterns");
    EXPECT_EQ(2, Count(sQuebec));
    // Taken away again, and one entry loses its own word.
    Edit(1023, "plain");
    Edit(5000, "word");
    Expect("edits took them away");
    EXPECT_EQ(1, Count(L"QU\u00C9BEC"));
    // One edit after another in one part, each seen by a search, until the
    // part is indexed anew.
    for (int i = 2048; i < 2048 + 70; ++i)
    {
        Edit(i, i % 2 ? "qu\xC3\xA9" "bec " + std::to_string(i) : "word" + std::to_string(i + 1));
        ASSERT_EQ(1 + (i - 2048 + 1) / 2, Count(sQuebec)) << i;
    }
    Expect("seventy edits of one part");
    // On both sides of a border between two pieces of the copy, which the
    // first search makes apart.
    Edit(4095, "qu\xC3\xA9" "bec 4095");
    Edit(4096, "qu\xC3\xA9" "bec 4096");
    Expect("edits on both sides of a border");
}
