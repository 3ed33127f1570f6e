// GUI edits of a served document against request threads: the edits hold
// the document's write lock until the GUI is idle, so replies see each edit
// whole or not at all; the kept "EntryList" reply is renewed by every change.
#include "vkServerFixture.h"
#include "../../support/vkSectionFixture.h"

#include "server/vkServedDocument.h"
#include "server/vkServerTransport.h"

#include "dtdeditor/DlgDTD.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkUtils.h"
#include "model/vkMainThreadQueue.h"
#include "preview/vkEntry2HTML.h"
#include "services/vkEntryHelpers.h"
#include "services/vkModifyGate.h"
#include "services/vkServiceHooks.h"
#include "shell/vkAppEvents.h"
#include "tools/vkTools.h"
#include "tools/vkToolsUtilities.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <set>
#include <thread>

using namespace qserver;

namespace
{
// The names of an "EntryList" reply by entry ID; false when the reply is
// not a whole, valid list.
bool ReadEntryList(const std::string& sBody, bool bEnvelope, std::map<std::wstring, std::wstring>& names)
{
    names.clear();
    tptree t;
    if (!tReadJSONTree(sBody, t))
        return false;
    const tptree* pResult = &t;
    if (bEnvelope)
    {
        auto it = t.find(L"result");
        if (it == t.not_found() || t.get<std::wstring>(L"id", L"") != L"unused")
            return false;
        pResult = &it->second;
    }
    if (pResult->get<std::wstring>(L"succeeded", L"") != L"y")
        return false;
    auto itEntries = pResult->find(L"entries");
    if (itEntries == pResult->not_found())
        return false;
    for (const auto& kv : itEntries->second)
        names[kv.first] = kv.second.data();
    return std::to_wstring(names.size()) == pResult->get<std::wstring>(L"numentries", L"");
}

// The tree the method builds, written by the tree writer.
std::string TreeWritten(const std::vector<tsEntryListItem>& aList, bool bEnvelope)
{
    tptree reply;
    if (bEnvelope)
    {
        tPutEntryListResult(reply.push_back(std::make_pair(std::wstring(L"result"), tptree()))->second, aList);
        reply.put(L"id", L"unused");
    }
    else
        tPutEntryListResult(reply, aList);
    std::wstring s;
    EXPECT_TRUE(tWriteJSONTree(reply, s));
    return tToUTF8(s);
}

// What the reply of "EntryList" must be, built from the document as the
// method builds it, for the JSON-RPC envelope or the plain object.
std::string ExpectedEntryList(bool bEnvelope)
{
    tcVantorServer direct;
    direct.m_bGuestAllowEntryList = true;
    return TreeWritten(direct.EntryList(L"", 0), bEnvelope);
}

class ServedEntryList : public tcServerTest
{
protected:
    // Both wire forms, as the logged-on user.
    std::string List() { return Body(RPC("EntryList", "{\"authsessionid\":\"" + sID + "\"}")); }
    std::string PlainList() { return Body("/api/EntryList/?authsessionid=" + sID); }
    void ExpectFreshLists(const char* sAfter)
    {
        EXPECT_EQ(ExpectedEntryList(true), List()) << "after " << sAfter;
        EXPECT_EQ(ExpectedEntryList(false), PlainList()) << "after " << sAfter;
    }
    std::string WithSession(const std::string& sMembers) { return "{\"authsessionid\":\"" + sID + "\"," + sMembers + "}"; }
    std::string sID;
    std::wstring NameOf(const std::string& sBody, unsigned nID)
    {
        std::map<std::wstring, std::wstring> names;
        EXPECT_TRUE(ReadEntryList(sBody, true, names)) << sBody;
        auto it = names.find(std::to_wstring(nID));
        return it == names.end() ? std::wstring(L"(none)") : it->second;
    }
};
}

TEST(EntryListJSON, WritesTheBytesTheTreeWriterWrites)
{
    const std::vector<std::vector<tsEntryListItem>> aCases = {
        {},
        {{7, L""}},
        {{1, L"plain"}, {2, L"quote \" back \\ slash / tab \t nl \n cr \r bs \b ff \f"}},
        {{3, std::wstring(L"nul \0 x", 7)}, {4, L"\x01\x1F\x7F"}, {5, L"caf\u00E9 \u00FF \u0100 \uFFFF"}},
        {{6, L"\U0001F600 \U0010FFFF"}, {7, std::wstring(1, wchar_t(0x110000))}, {7, L"same id twice"}},
        {{4294967295u, L"-"}},
    };
    for (size_t i = 0; i < aCases.size(); ++i)
        for (bool bEnvelope : {true, false})
            EXPECT_EQ(TreeWritten(aCases[i], bEnvelope), tToUTF8(tEntryListJSON(aCases[i], bEnvelope)))
                << "case " << i << (bEnvelope ? " in the envelope" : " alone");
}

TEST_F(ServedEntryList, AKeptListIsRenewedByEveryChangeAndNeverServedStale)
{
    tcEntry* pCat = tb->AddEntry(tb->pEnglish, L"cat", {L"cat"}, {L"chat"});
    tcEntry* pDog = tb->AddEntry(tb->pEnglish, L"dog", {L"dog"}, {L"chien"});
    tb->AddEntry(tb->pEnglish, L"emoji", {L"\U0001F600 face"});
    EnableUsers();
    Start();
    sID = LogOn("Maria", "secret");
    ASSERT_FALSE(sID.empty());
    ExpectFreshLists("the start");
    // Asked again unchanged: the same bytes.
    ExpectFreshLists("nothing");
    EXPECT_EQ(L"cat|chat", NameOf(List(), pCat->GetID()));
    // A caller without a session gets no list, although one is kept.
    EXPECT_EQ(L"(none)", NameOf(Body("/jsonrpc/EntryList/"), pCat->GetID()));
    EXPECT_EQ(std::string::npos, Body("/api/EntryList/").find("chat"));

    // A request's edit.
    const std::string sTerm = std::to_string(pCat->GetChild(0)->GetID());
    Body(RPC("EditEntry", WithSession("\"entryid\":\"" + std::to_string(pCat->GetID()) +
                                      "\",\"fieldlist\":[{\"idNode\":\"" + sTerm +
                                      "\",\"AttrName\":\"Term\",\"AttrValue\":\"kitten\"}]")));
    EXPECT_EQ(L"kitten|chat", NameOf(List(), pCat->GetID()));
    ExpectFreshLists("a request's edit");

    // A request's new entry.
    const int nBefore = tb->pEnglish->GetNumEntries();
    Body(RPC("newentry", WithSession("\"entry\":\"mouse\"")));
    ASSERT_EQ(nBefore + 1, tb->pEnglish->GetNumEntries());
    EXPECT_NE(List().find("\"numentries\":\"" + std::to_string(nBefore + 1) + "\""), std::string::npos);
    ExpectFreshLists("a request's new entry");

    // A GUI edit: the gate, then the change, then the idle turn.
    ASSERT_TRUE(tRequestModify(pDog, true));
    EXPECT_TRUE(tServerGuiEditLocked());
    pDog->GetChild(0)->SetAttributeSByID(A_TERM, L"hound");
    tAppIdle();
    EXPECT_FALSE(tServerGuiEditLocked());
    EXPECT_EQ(L"hound|chien", NameOf(List(), pDog->GetID()));
    ExpectFreshLists("a GUI edit");

    // A GUI deletion.
    const unsigned nDog = pDog->GetID();
    ASSERT_TRUE(tRequestModify(pDog, true));
    tb->pEnglish->RemoveChild(pDog);
    tb->pDoc->DeleteTreeFromMem(pDog);
    tAppIdle();
    EXPECT_EQ(L"(none)", NameOf(List(), nDog));
    ExpectFreshLists("a GUI deletion");
}

TEST_F(ServedEntryList, ToolsThatMayGoOnEditAsOneGuiEdit)
{
    Start();
    ASSERT_EQ(g_App.GetCurrentDoc(), tb->pDoc.get());
    ASSERT_TRUE(tToolHasDocLock());
    EXPECT_TRUE(tServerGuiEditLocked());
    tAppIdle();
    EXPECT_FALSE(tServerGuiEditLocked());
}

TEST_F(ServedEntryList, TheSchemaEditorEditsAsOneGuiEditPerCommand)
{
    Start();
    auto command = [](wxWindow* pWindow) {
        wxCommandEvent event(wxEVT_CHECKBOX, wxID_ANY);
        event.SetEventObject(pWindow);
        pWindow->GetEventHandler()->ProcessEvent(event);
    };
    auto* pDialog = new CDlgDTD(nullptr, tb->pDoc.get(), wxSize(900, 600), 0, nullptr);
    command(pDialog);
    EXPECT_TRUE(tServerGuiEditLocked());
    tAppIdle();
    EXPECT_FALSE(tServerGuiEditLocked());
    delete pDialog;
    tAppIdle();
    ASSERT_FALSE(tServerGuiEditLocked());
    // Closed, the editor no longer makes commands edits.
    wxFrame other(nullptr, wxID_ANY, "other");
    command(&other);
    EXPECT_FALSE(tServerGuiEditLocked());
}

TEST_F(ServedEntryList, ARequestWaitsWhileAGuiEditIsUnderWay)
{
    tcEntry* pCat = tb->AddEntry(tb->pEnglish, L"cat", {L"cat"}, {L"chat"});
    Start();
    ASSERT_EQ(L"cat|chat", NameOf(List(), pCat->GetID()));

    ASSERT_TRUE(tRequestModify(pCat, true));
    pCat->GetChild(0)->SetAttributeSByID(A_TERM, L"half");
    std::atomic<bool> bDone{false};
    std::string sReply;
    std::thread client([&] {
        sReply = List();
        bDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(bDone) << "a request read the document in the middle of a GUI edit";
    pCat->GetChild(1)->SetAttributeSByID(A_TERM, L"done");
    // The GUI thread may read and write under its own lock meanwhile.
    {
        tcReadersWriterReadLock read(tb->pDoc->GetReadersWriter());
        tcReadersWriterWriteLock write(tb->pDoc->GetReadersWriter());
    }
    tAppIdle();
    client.join();
    EXPECT_EQ(L"half|done", NameOf(sReply, pCat->GetID()));

    // Closing the document while a GUI edit holds it waits for nobody.
    ASSERT_TRUE(tRequestModify(pCat, true));
    std::thread late([&] { sReply = List(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tServerDetachDocument(tb->pDoc.get());
    late.join();
    EXPECT_FALSE(tServerGuiEditLocked());
    // Detached: the failure form, nothing stale.
    EXPECT_EQ(L"(none)", NameOf(List(), pCat->GetID()));
    tServerAttachDocument(tb->pDoc.get());
}

TEST_F(ServedEntryList, NoLockIsTakenForADocumentNotServed)
{
    tcEntry* pCat = tb->AddEntry(tb->pEnglish, L"cat", {L"cat"});
    ASSERT_TRUE(tRequestModify(pCat, true));
    EXPECT_FALSE(tServerGuiEditLocked()) << "no server runs";
    Start();
    tcServedTermbase other;
    tcEntry* pOther = other.AddEntry(other.pEnglish, L"x", {L"x"});
    ASSERT_TRUE(tRequestModifyInDocument(other.pDoc.get(), nullptr, pOther, true, nullptr, nullptr));
    EXPECT_FALSE(tServerGuiEditLocked()) << "another document than the served one";
    std::thread([&] { EXPECT_TRUE(tRequestModify(pCat, true)); }).join();
    EXPECT_FALSE(tServerGuiEditLocked()) << "not the GUI thread";
    {
        // The GUI reading the served document: it must not wait for itself.
        tcReadersWriterReadLock read(tb->pDoc->GetReadersWriter());
        EXPECT_TRUE(tRequestModify(pCat, true));
        EXPECT_FALSE(tServerGuiEditLocked()) << "under the GUI's own read guard";
    }
    EXPECT_TRUE(tRequestModify(pCat, true));
    EXPECT_TRUE(tServerGuiEditLocked());
    tAppIdle();
}

// ---- the real section window and tool against hammering clients ----

namespace
{
class ServedSectionEdits : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        if (IsSkipped())
            return;
        tPromptSetNoUserInteraction(true);
        tcOptions* p = tGetOptions();
        p->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"Port", L"0");
        p->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowEntryList", L"OFF");
        p->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowSearchByID", L"ON");
        tb.reset(new tcServedTermbase);
        for (int i = 0; i < 300; ++i)
            tb->AddEntry(tb->pEnglish, L"w" + std::to_wstring(i), {L"word" + std::to_wstring(i)},
                         {L"mot" + std::to_wstring(i)});
        pSwap = tb->AddEntry(tb->pEnglish, L"swap", {L"oldA"}, {L"oldB"});
        g_App.AppSetDoc(tb->pDoc.get());
        tServerAttachDocument(tb->pDoc.get());
        tServerManagerInit();
        OpenFrame();
        pSection = OpenSection(tb->pDoc.get(), tb->pEnglish);
        qtest::PumpEvents(20);
        // New entries take the English term as their index field.
        pOldIndex = g_pIndexByAttribute;
        g_pIndexByAttribute = tb->pEnType->FindAttributeByID(A_TERM);
        tStartVantorServer(false);
        nPort = tServerPort();
    }
    void TearDown() override
    {
        tStopVantorServer();
        if (tb)
            g_pIndexByAttribute = pOldIndex;
        CloseSections();
        // The termbase is the test's: the frame must not close it.
        if (tb && g_App.GetCurrentDoc() == tb->pDoc.get())
            g_App.AppDeleteDoc();
        CloseFrame();
        tb.reset();
        tPromptSetNoUserInteraction(false);
        tcSectionTest::TearDown();
    }
    // Logs on as Maria, over the connection when one is given; the session
    // ID, or "" on failure.
    std::string LogOn(CURL* c = nullptr)
    {
        const std::string s = Get(nPort, RPC("Auth", "{\"username\":\"Maria\",\"password\":\"secret\"}"), c).sBody;
        const size_t n = s.find("\"authsessionid\":\"");
        return n == std::string::npos ? std::string() : s.substr(n + 17, 32);
    }
    // An entry added to the French section once the server runs: under the
    // write lock, as every edit of the served document is made, since the
    // server's own threads read it meanwhile (the search copy is made from
    // the start).
    tcEntry* AddServedEntry(const std::wstring& sLemma, const std::wstring& sTerm)
    {
        tcReadersWriterWriteLock lock(tb->pDoc->GetReadersWriter());
        return tb->AddEntry(tb->pFrench, sLemma, {}, {sTerm});
    }
    // Runs the call as a posted event, then the program's idle turn.
    void OnGuiThread(std::function<void()> f)
    {
        std::atomic<bool> bRan{false};
        wxTheApp->CallAfter([&] {
            f();
            bRan = true;
        });
        ASSERT_TRUE(qtest::PumpUntil([&] { return bRan.load(); }));
        tAppIdle();
    }

    std::unique_ptr<tcServedTermbase> tb;
    tcEntry* pSwap = nullptr;
    CSection* pSection = nullptr;
    tcAttribute* pOldIndex = nullptr;
    unsigned nPort = 0;
};
}

TEST_F(ServedSectionEdits, HammeringClientsSeeEveryGuiEditWholeOrNotAtAll)
{
    const unsigned nSwap = pSwap->GetID();
    const std::wstring sSwap = std::to_wstring(nSwap);
    std::atomic<bool> bStop{false}, bClosing{false};
    std::atomic<int> nLists{0}, nPages{0};
    std::mutex badMutex;
    std::vector<std::string> aBad;
    auto Bad = [&](const std::string& s) {
        std::lock_guard<std::mutex> lock(badMutex);
        if (aBad.size() < 5)
            aBad.push_back(s.substr(0, 300));
    };
    std::vector<std::thread> aClients;
    for (int k = 0; k < 12; ++k)
        aClients.emplace_back([&, k] {
            CURL* c = curl_easy_init();
            std::map<std::wstring, std::wstring> names;
            for (unsigned n = 0; !bStop; ++n)
            {
                if (k % 4 == 3)
                {
                    // The entry page of the entry the tool rewrites.
                    const tsHTTPReply r = Get(nPort, RPC("searchbyid", "{\"id\":\"" + std::to_string(nSwap) + "\"}"), c);
                    const bool bOld = r.sBody.find("oldA") != std::string::npos &&
                                      r.sBody.find("oldB") != std::string::npos;
                    const bool bNew = r.sBody.find("newA") != std::string::npos &&
                                      r.sBody.find("newB") != std::string::npos;
                    // Once the document closes the page may be empty.
                    if (!r.bOK || r.nStatus != 200 || (bOld == bNew && !(bClosing && !bOld)))
                        Bad("page: " + r.sBody);
                    ++nPages;
                    continue;
                }
                const bool bEnvelope = n % 2 == 0;
                const tsHTTPReply r = Get(nPort, bEnvelope ? "/jsonrpc/EntryList/" : "/api/EntryList/", c);
                if (!r.bOK || r.nStatus != 200 || !ReadEntryList(r.sBody, bEnvelope, names))
                {
                    Bad("list: " + r.sBody);
                    continue;
                }
                ++nLists;
                if (bClosing && names.empty())
                    continue;
                const std::wstring sName = names[sSwap];
                if (sName != L"oldA|oldB" && sName != L"newA|newB")
                    Bad("swapped entry: " + tToUTF8(sName));
                // Each batch of new entries is there whole or not at all.
                std::map<std::wstring, int> batches;
                for (const auto& kv : names)
                    if (kv.second.rfind(L"batch", 0) == 0)
                        ++batches[kv.second.substr(0, kv.second.find(L'_'))];
                for (const auto& b : batches)
                    if (b.second != 3)
                        Bad("batch " + tToUTF8(b.first) + ": " + std::to_string(b.second) + " of 3");
            }
            curl_easy_cleanup(c);
        });

    const std::vector<tsCompiledRegexRule> aToNew = tCompileRegexRules(tParseRegexRules({L"old_new"}));
    const std::vector<tsCompiledRegexRule> aToOld = tCompileRegexRules(tParseRegexRules({L"new_old"}));
    std::vector<unsigned> aPrevious;
    int nRounds = 0;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (std::chrono::steady_clock::now() < tEnd || nRounds < 10)
    {
        const std::wstring sBatch = L"batch" + std::to_wstring(nRounds);
        const int nBefore = tb->pEnglish->GetNumEntries();
        OnGuiThread([&] { pSection->EntryNew(sBatch + L"_a\r" + sBatch + L"_b\r" + sBatch + L"_c"); });
        ASSERT_EQ(nBefore + 3, tb->pEnglish->GetNumEntries()) << "the section made the batch";
        OnGuiThread([&] {
            EXPECT_EQ(REGEXENTRY_CHANGED,
                      tXMLRegexReplaceEntry(tb->pDoc.get(), pSwap, nRounds % 2 ? aToOld : aToNew));
        });
        // The batch before this one goes, in one turn of the GUI.
        OnGuiThread([&] {
            for (unsigned nID : aPrevious)
                for (int i = 0; i < tb->pEnglish->GetNumEntries(); ++i)
                    if (tb->pEnglish->GetEntry(i)->GetID() == nID)
                    {
                        EXPECT_TRUE(pSection->EntryDeleteChecked(tb->pEnglish->GetEntry(i), true));
                        break;
                    }
        });
        aPrevious.clear();
        for (int i = 0; i < tb->pEnglish->GetNumEntries(); ++i)
        {
            tcEntry* e = tb->pEnglish->GetEntry(i);
            if (e->GetNumChildren() && std::wstring(e->GetChild(0)->GetAttributeSByID(A_TERM)).rfind(sBatch + L"_", 0) == 0)
                aPrevious.push_back(e->GetID());
        }
        ASSERT_EQ(3u, aPrevious.size());
        ++nRounds;
    }
    // Closing the document under load, right after an edit of the GUI.
    OnGuiThread([&] { pSection->EntryNew(L"last_a\rlast_b\rlast_c"); });
    wxTheApp->CallAfter([&] { tRequestModify(pSwap, true); });
    qtest::PumpEvents(20);
    bClosing = true;
    tServerDetachDocument(tb->pDoc.get());
    qtest::PumpEvents(100);
    bStop = true;
    for (auto& t : aClients)
        t.join();
    tServerAttachDocument(tb->pDoc.get());

    EXPECT_TRUE(aBad.empty()) << aBad.size() << " bad replies, first: " << aBad[0];
    EXPECT_GT(nLists.load(), nRounds) << "lists were read while the GUI edited";
    EXPECT_GT(nPages.load(), 0);
    EXPECT_GE(nRounds, 10);
}

// The GUI renders entries of the served document (its preview, the
// snapshot of an entry a request is about to change) while requests write
// them: a write waits until the rendering is done, or the rendering would
// read a list of children the write is moving. A rendering inside a GUI
// edit, whose lock the GUI holds already, waits for nobody.
TEST_F(ServedSectionEdits, AWriteWaitsWhileTheGuiRendersTheServedDocument)
{
    tcEntry* pEntry = AddServedEntry(L"render", L"base");
    const std::string sID = LogOn();
    ASSERT_FALSE(sID.empty());
    // The document has no file: the save each write asks for is the test's.
    m_pFrame->fnSave = [] { return true; };
    const auto Add = [&](const std::string& sTerm) {
        return Get(nPort, RPC("AddTerms", "{\"authsessionid\":\"" + sID + "\",\"entryid\":\"" +
                                              std::to_string(pEntry->GetID()) +
                                              "\",\"fields\":{\"French/Term\":\"" + sTerm + "\"}}"));
    };
    std::atomic<bool> bDone{false};
    tsHTTPReply reply;
    std::thread client;
    {
        tcPreviewLock rendering;
        client = std::thread([&] {
            reply = Add("added");
            bDone = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(bDone) << "a request wrote the served document while the GUI rendered it";
    }
    client.join();
    EXPECT_NE(std::string::npos, reply.sBody.find("\"succeeded\":\"y\"")) << reply.sBody;
    std::set<std::wstring> terms;
    for (unsigned i = 0; i < pEntry->GetNumChildren(); ++i)
        if (const wchar_t* sTerm = pEntry->GetChild(i)->GetAttributeSByID(A_TERM))
            terms.insert(sTerm);
    EXPECT_EQ(1u, terms.count(L"added"));

    ASSERT_TRUE(tRequestModify(pEntry, true));
    ASSERT_TRUE(tServerGuiEditLocked());
    {
        tcPreviewLock rendering;
    }
    tAppIdle();
    EXPECT_NE(std::string::npos, Add("after").sBody.find("\"succeeded\":\"y\""));
}

// Clients write the very entry the section shows while the GUI keeps up
// with it (the snapshot before each change, the preview, the fields): every
// write lands once, and the GUI, reading between the writes, never reads
// one half done.
TEST_F(ServedSectionEdits, ClientsWritingTheShownEntryWhileTheGuiShowsItLoseNothing)
{
    // The document has no file: the saves the writes ask for are the test's.
    m_pFrame->fnSave = [] { return true; };
    tcEntry* pShown = tb->pEnglish->GetEntry(5);
    OnGuiThread([&] { pSection->SetSelectedEntry(pShown->GetID(), true); });
    const int kClients = 8, kWrites = 15;
    std::atomic<int> nFailed{0}, nRunning{kClients};
    std::vector<std::thread> aClients;
    for (int k = 0; k < kClients; ++k)
        aClients.emplace_back([&, k] {
            CURL* c = curl_easy_init();
            const std::string sID = LogOn(c);
            for (int i = 0; i < kWrites; ++i)
            {
                const tsHTTPReply r =
                    Get(nPort,
                        RPC("AddTerms", "{\"authsessionid\":\"" + sID + "\",\"entryid\":\"" +
                                            std::to_string(pShown->GetID()) + "\",\"fields\":{\"English/Term\":\"c" +
                                            std::to_string(k) + "n" + std::to_string(i) + "\"}}"),
                        c);
                if (r.sBody.find("\"succeeded\":\"y\"") == std::string::npos)
                    ++nFailed;
            }
            curl_easy_cleanup(c);
            --nRunning;
        });
    // The GUI thread keeps showing the entry meanwhile.
    while (nRunning > 0)
    {
        qtest::PumpEvents(5);
        tAppIdle();
    }
    for (auto& t : aClients)
        t.join();
    qtest::PumpEvents(50);
    tAppIdle();
    EXPECT_EQ(0, nFailed.load());
    std::multiset<std::wstring> terms;
    for (unsigned i = 0; i < pShown->GetNumChildren(); ++i)
        if (const wchar_t* sTerm = pShown->GetChild(i)->GetAttributeSByID(A_TERM))
            if (sTerm[0] == L'c')
                terms.insert(sTerm);
    EXPECT_EQ(static_cast<size_t>(kClients * kWrites), terms.size());
    EXPECT_EQ(static_cast<size_t>(kClients * kWrites), std::set<std::wstring>(terms.begin(), terms.end()).size());
}

TEST_F(ServedSectionEdits, SixtyFourClientsReadAndWriteWhileTheGuiEditsAndTheSavedDocumentHoldsEveryEdit)
{
    const int kClients = 64;
    const size_t kMaxWrites = 20;
    // Each client writes to an entry of its own in the section the GUI
    // does not edit; the GUI edits the first section meanwhile.
    std::vector<unsigned> aWriteIDs;
    for (int k = 0; k < kClients; ++k)
        aWriteIDs.push_back(AddServedEntry(L"f" + std::to_wstring(k), L"base" + std::to_wstring(k))->GetID());
    // Read: entries that nobody edits.
    std::vector<unsigned> aReadIDs;
    for (int i = 0; aReadIDs.size() < 20; ++i)
        if (tb->pEnglish->GetEntry(i) != pSwap)
            aReadIDs.push_back(tb->pEnglish->GetEntry(i)->GetID());
    // Without user management: the GUI edits as the one user, and the
    // clients' calls need no session.
    const std::string sDir = qtest::MakeTempDir("served-gui-edits");
    const std::string sFile = sDir + "/served.wqdict";
    // As the frame saves: under the write lock, after a GUI edit gave its
    // own back.
    auto Save = [&] {
        tServerReleaseGuiEdit();
        tcReadersWriterWriteLock lock(tb->pDoc->GetReadersWriter());
        tcKelvoniFile file;
        file.AttachDoc(tb->pDoc.get());
        const int nSaved = file.SaveAs(wxString::FromUTF8(sFile).wc_str(), nullptr);
        file.DetachDoc();
        return nSaved >= 0;
    };
    ASSERT_TRUE(Save());
    std::map<std::wstring, std::multiset<std::wstring>> want;
    ASSERT_TRUE(ReadSavedTerms(sFile, want));

    // What one client alone reads of what nobody edits.
    CURL* pSingle = curl_easy_init();
    auto Reads = [&](const std::string& sID) {
        std::vector<std::string> a = {"/search/?q=" + Escape("{\"query\":\"word1\"}"), "/?q=mot3"};
        for (unsigned nID : aReadIDs)
        {
            const std::string sSession = "\"authsessionid\":\"" + sID + "\"";
            a.push_back(RPC("searchbyid", "{" + sSession + ",\"id\":\"" + std::to_string(nID) + "\"}"));
            a.push_back(RPC("io.LoadEntry", "{" + sSession + ",\"entryid\":\"" + std::to_string(nID) + "\"}"));
        }
        return a;
    };
    const std::string sSingleID = LogOn(pSingle);
    std::vector<std::string> aExpected;
    for (const std::string& s : Reads(sSingleID))
    {
        const tsHTTPReply r = Get(nPort, s, pSingle);
        ASSERT_EQ(200, r.nStatus) << s;
        aExpected.push_back(r.sBody);
    }
    curl_easy_cleanup(pSingle);
    ASSERT_NE(std::string::npos, aExpected[2].find("entryhtml")) << aExpected[2];

    // The GUI saves after the writes, as the program does.
    std::atomic<int> nSaves{0};
    m_pFrame->fnSave = [&] {
        ++nSaves;
        return Save();
    };
    std::atomic<bool> bStop{false};
    std::atomic<int> nCalls{0}, nLists{0};
    std::mutex badMutex;
    std::vector<std::string> aBad;
    auto Bad = [&](const std::string& s) {
        std::lock_guard<std::mutex> lock(badMutex);
        if (aBad.size() < 5)
            aBad.push_back(s.substr(0, 300));
    };
    std::vector<std::vector<std::wstring>> aAdded(kClients);
    std::vector<std::thread> aClients;
    for (int k = 0; k < kClients; ++k)
        aClients.emplace_back([&, k] {
            CURL* c = curl_easy_init();
            const std::string sID = LogOn(c);
            const std::vector<std::string> aReads = Reads(sID);
            std::mt19937 rng(static_cast<unsigned>(k));
            std::map<std::wstring, std::wstring> names;
            for (int n = 0; !bStop; ++n, ++nCalls)
            {
                const unsigned nPick = rng() % 16;
                if (nPick == 0 && aAdded[k].size() < kMaxWrites)
                {
                    const std::wstring sTerm = L"t" + std::to_wstring(k) + L"n" + std::to_wstring(n);
                    const tsHTTPReply r = Get(
                        nPort,
                        RPC("AddTerms", "{\"authsessionid\":\"" + sID + "\",\"entryid\":\"" +
                                            std::to_string(aWriteIDs[k]) + "\",\"fields\":{\"French/Term\":\"" +
                                            tToUTF8(sTerm) + "\"}}"),
                        c);
                    if (r.nStatus == 200 && r.sBody.find("\"succeeded\":\"y\"") != std::string::npos)
                        aAdded[k].push_back(sTerm);
                    else
                        Bad("AddTerms: " + std::to_string(r.nStatus) + " " + r.sBody);
                    continue;
                }
                if (nPick == 1)
                {
                    // The list the GUI changes: whole, with each batch whole.
                    const tsHTTPReply r =
                        Get(nPort, RPC("EntryList", "{\"authsessionid\":\"" + sID + "\"}"), c);
                    if (r.nStatus != 200 || !ReadEntryList(r.sBody, true, names))
                    {
                        Bad("list: " + r.sBody);
                        continue;
                    }
                    ++nLists;
                    std::map<std::wstring, int> batches;
                    int nWords = 0;
                    for (const auto& kv : names)
                        if (kv.second.rfind(L"batch", 0) == 0)
                            ++batches[kv.second.substr(0, kv.second.find(L'_'))];
                        else if (kv.second.rfind(L"word", 0) == 0)
                            ++nWords;
                    if (nWords != 300)
                        Bad("list with " + std::to_string(nWords) + " of the 300 entries");
                    for (const auto& b : batches)
                        if (b.second != 3)
                            Bad("batch " + tToUTF8(b.first) + ": " + std::to_string(b.second) + " of 3");
                    continue;
                }
                const size_t i = rng() % aReads.size();
                const tsHTTPReply r = Get(nPort, aReads[i], c);
                if (r.nStatus != 200 || r.sBody != aExpected[i])
                    Bad(aReads[i] + " -> " + std::to_string(r.nStatus) + " " + r.sBody);
            }
            curl_easy_cleanup(c);
        });

    // The GUI: new entries through the section, a tool's rewrite of one
    // entry, and the deletion of the batch before, each a command of its own.
    const std::vector<tsCompiledRegexRule> aToNew = tCompileRegexRules(tParseRegexRules({L"old_new"}));
    const std::vector<tsCompiledRegexRule> aToOld = tCompileRegexRules(tParseRegexRules({L"new_old"}));
    std::vector<unsigned> aPrevious;
    int nRounds = 0;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < tEnd || nRounds < 10)
    {
        const std::wstring sBatch = L"batch" + std::to_wstring(nRounds);
        OnGuiThread([&] { pSection->EntryNew(sBatch + L"_a\r" + sBatch + L"_b\r" + sBatch + L"_c"); });
        OnGuiThread([&] {
            EXPECT_EQ(REGEXENTRY_CHANGED,
                      tXMLRegexReplaceEntry(tb->pDoc.get(), pSwap, nRounds % 2 ? aToOld : aToNew));
        });
        OnGuiThread([&] {
            for (unsigned nID : aPrevious)
            {
                if (tcEntry* e = tb->pEnglish->FindEntryByID(nID))
                {
                    EXPECT_TRUE(pSection->EntryDeleteChecked(e, true));
                }
            }
        });
        aPrevious.clear();
        for (int i = 0; i < tb->pEnglish->GetNumEntries(); ++i)
        {
            tcEntry* e = tb->pEnglish->GetEntry(i);
            if (e->GetNumChildren() && std::wstring(e->GetChild(0)->GetAttributeSByID(A_TERM)).rfind(sBatch + L"_", 0) == 0)
                aPrevious.push_back(e->GetID());
        }
        ++nRounds;
        // The clients must be stopped before the test ends.
        if (aPrevious.size() != 3u)
        {
            ADD_FAILURE() << "the section made " << aPrevious.size() << " of the 3 entries of " << tToUTF8(sBatch);
            break;
        }
    }
    bStop = true;
    for (auto& t : aClients)
        t.join();
    // The saves the writes queued, then the user's own save.
    qtest::PumpEvents(50);
    tAppIdle();
    EXPECT_GT(nSaves.load(), 0);
    m_pFrame->fnSave = nullptr;
    ASSERT_TRUE(Save());

    EXPECT_TRUE(aBad.empty()) << aBad.size() << " bad replies, first: " << aBad[0];
    // A GUI edit holds the document until the GUI is idle: few calls.
    EXPECT_GT(nCalls.load(), 500);
    EXPECT_GT(nLists.load(), nRounds);
    EXPECT_GE(nRounds, 10);
    // What one client would leave: its terms once each, in its own entry;
    // and what the GUI did: the rewritten entry and the last batch.
    size_t nAdded = 0;
    for (int k = 0; k < kClients; ++k)
        for (const std::wstring& s : aAdded[k])
        {
            want[L"f" + std::to_wstring(k)].insert(s);
            ++nAdded;
        }
    EXPECT_GT(nAdded, 30u);
    const bool bNew = nRounds % 2 == 1;
    want[pSwap->GetLemmaSign()] = bNew ? std::multiset<std::wstring>{L"newA", L"newB"}
                                       : std::multiset<std::wstring>{L"oldA", L"oldB"};
    for (unsigned nID : aPrevious)
    {
        tcEntry* e = tb->pEnglish->FindEntryByID(nID);
        ASSERT_NE(nullptr, e);
        want[e->GetLemmaSign() ? e->GetLemmaSign() : L""].insert(e->GetChild(0)->GetAttributeSByID(A_TERM));
    }
    std::map<std::wstring, std::multiset<std::wstring>> saved;
    ASSERT_TRUE(ReadSavedTerms(sFile, saved));
    EXPECT_EQ(want.size(), saved.size());
    for (const auto& [sLemma, terms] : want)
        EXPECT_EQ(terms, saved[sLemma]) << tToUTF8(sLemma);
}
