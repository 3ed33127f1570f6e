// The tick's own actions on list attributes, filters, the corpus, node
// context menus, styles and check-outs, on real windows under the test
// display.
#include "vkSelfTestSupport.h"
#include "vkStressWindowTest.h"

#include "corpus/Corpus.h"
#include "corpus/DlgCorpSearch.h"
#include "model/vkFilter.h"
#include "foundation/vkGUID.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "model/vkAttribute.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"
#include "selftest/vkSelfTestActions.h"
#include "tree/LemmaTree.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <thread>

namespace
{
// Cancels any modal dialog that a context-menu command opens, as a user
// would who wanted none of them.
class tcModalCanceller : public wxTimer
{
public:
    // Fires every 100 ms until the object goes. ShowModal runs an event loop of its own, so the
    // timer still gets through while the test itself is held up inside the dialog.
    tcModalCanceller() { Start(100); }
    void Notify() override
    {
        // The list holds frames as well as dialogs. The cast and IsModal filter it, because
        // EndModal may only be called on a dialog that is being shown modally.
        for (wxWindow* p : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(p); d && d->IsModal())
                d->EndModal(wxID_CANCEL);
    }
};

// A passing filter, enough for a section to count as filtered.
class tcAllFilter : public tcFilter
{
public:
    // Adds no highlights and hides no entry, so the section's list stays complete while a filter
    // is set.
    bool Pass(tcNode*, std::vector<tsHighlight>*) override { return true; }
};

// A multi-user source whose store holds other headwords for some entries
// and reports other check-outs for some.
class tcStoreIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return L"store"; }
    // Leaves the status as the caller passed it unless the entry is in m_setNotOurs, and counts
    // each question, so a test can tell a source that was not asked from one that had nothing to
    // report.
    void GetCheckoutStatus(tcNode* pEntry, tcCheckout& status, bool) override
    {
        ++m_nAsked;
        if (m_setNotOurs.count(pEntry->GetID()))
            status.m_nStatus = CHECKOUT_NOTCHECKEDOUT;
    }
    // Works on the given entry itself: its headword is overwritten with the stored one and the
    // same pointer is returned. The headword is noted first, so m_asRestored holds the names from
    // before the overwrite. An entry without a stored headword comes back unchanged.
    tcEntry* Restore(tcEntry* pEntry) override
    {
        m_asRestored.push_back(pEntry->GetLemmaSign());
        auto it = m_mapStored.find(pEntry->GetID());
        if (it != m_mapStored.end())
            pEntry->SetLemmaSign(it->second.c_str());
        return pEntry;
    }
    std::map<unsigned, std::wstring> m_mapStored;
    // IDs of entries to be reported as not checked out; the others keep the status they were asked
    // with.
    std::set<unsigned> m_setNotOurs;
    std::vector<std::wstring> m_asRestored;
    int m_nAsked = 0;
};

class StressTestTickActions : public qself::tcStressWindowTest
{
protected:
    void SetUp() override
    {
        qself::tcStressWindowTest::SetUp();
        // A skip in the base class returns only from the base SetUp, so it has to be asked for
        // here before the rest is prepared. TearDown asks again, for the same reason.
        if (IsSkipped())
            return;
        qself::tResetStressTests();
        g_App.SetNoUserInteraction(true);
        tInstallSelfTestEditActions();
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            // The application lets go of the source and the document before the base class takes
            // down what they were used with.
            g_App.AppSetIO(nullptr);
            g_App.AppSetDoc(nullptr);
            qself::tResetStressTests();
            g_App.SetNoUserInteraction(false);
        }
        qself::tcStressWindowTest::TearDown();
    }

};

// Asks only for the items in aItems; a change to another item of the attribute would not show in
// the result.
std::set<unsigned> tTags(tcEntry* e, tcAttribute* a, const std::vector<unsigned>& aItems)
{
    std::set<unsigned> s;
    for (unsigned n : aItems)
        if (e->HasAttributeListID(a, n))
            s.insert(n);
    return s;
}
}

// Each round compares the tags before and after action 23. With two items at most two flips in a
// row can add a tag, so twelve rounds are certain to contain both an addition and a removal,
// whatever the seed.
TEST_F(StressTestTickActions, F2AttrFlipsOneItemOfTheMultiListAndNothingElse)
{
    qtest::tsExportFixtureOptions o;
    o.bEntries = false;
    qtest::tcExportFixture& f = Doc(o);
    qtest::tsCheckFixture c;
    qtest::BuildCheckFixture(f, c);
    CSection* p = OpenDocumentWindow(f);
    Select(p, c.pBank1);
    const std::vector<unsigned> aItems = {c.nFood, c.nFinance};
    std::srand(5);
    int nAdded = 0, nRemoved = 0;
    for (int i = 0; i < 12; ++i)
    {
        const std::set<unsigned> before = tTags(c.pBank1, c.pTags, aItems);
        const std::wstring sLemma = c.pBank1->GetLemmaSign();
        Perform(23);
        const std::set<unsigned> after = tTags(c.pBank1, c.pTags, aItems);
        std::vector<unsigned> aDiff;
        // Works on sorted ranges, which std::set provides, and yields the items found in just one
        // of them. An added and a removed tag both count as one difference.
        std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                      std::back_inserter(aDiff));
        ASSERT_EQ(aDiff.size(), 1u) << "round " << i;
        (after.size() > before.size() ? nAdded : nRemoved)++;
        EXPECT_EQ(c.pBank1->GetLemmaSign(), sLemma);
    }
    EXPECT_GT(nAdded, 0);
    EXPECT_GT(nRemoved, 0);

    // No window, no selection, or no multi-list attribute: nothing changes.
    p->SetSelectedEntry(0, false);
    // The XML of the whole entry is compared, so a change anywhere in it would be noticed, not
    // only one to the two tags.
    const std::wstring sXML = c.pBank1->GenerateXML(true, true, true);
    Perform(23);
    EXPECT_EQ(c.pBank1->GenerateXML(true, true, true), sXML);
}

TEST_F(StressTestTickActions, F2AttrLeavesAnEntryWithoutMultiListsAlone)
{
    qtest::tcExportFixture& f = Doc();
    CSection* p = OpenDocumentWindow(f);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    Select(p, pApple);
    // Apple has no attribute of the kind the action looks for. Four runs must leave both its XML
    // and the document's dirty flag alone; an action that marked the document as changed without
    // changing it would fail as well.
    const std::wstring sXML = pApple->GenerateXML(true, true, true);
    for (int i = 0; i < 4; ++i)
        Perform(23);
    EXPECT_EQ(pApple->GenerateXML(true, true, true), sXML);
    EXPECT_FALSE(f.doc.IsDirty());
}

// Goes through the three situations in turn: a frame without a document window, a window without a
// filter, and a window with one. The first and last log the closing line, and only the last may
// reach the panel's OnUnapply.
TEST_F(StressTestTickActions, FilterUnapplyTakesTheSectionsFilterAway)
{
    qtest::tcExportFixture& f = Doc();
    // Without a window the action still logs its frame.
    OpenFrame();
    std::string sLog = Perform(36);
    EXPECT_NE(sLog.find("FILTER:Unapply filter"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("FILTER:Done unapply filter"), std::string::npos) << sLog;
    CloseFrame();

    CSection* p = OpenDocumentWindow(f);
    // No filter: the panel is not asked (it would complain).
    sLog = Perform(36);
    EXPECT_EQ(sLog.find("OnUnapply"), std::string::npos) << sLog;

    tcAllFilter filter;
    // The document is given a pointer to a local object. The later check that the current filter
    // is null therefore also shows that the document has dropped it before the object goes out of
    // scope.
    f.doc.SetFilter(0, &filter);
    p->RebuildLemmaList();
    qtest::PumpEvents(20);
    sLog = Perform(36);
    EXPECT_NE(sLog.find("OnUnapply"), std::string::npos) << sLog;
    EXPECT_EQ(f.doc.GetCurrentFilter(0), nullptr);
    EXPECT_NE(sLog.find("FILTER:Done unapply filter"), std::string::npos);
}

TEST_F(StressTestTickActions, CorpusLosesOneTextAndTheSearchPanelTogglesItsAutoSearch)
{
    qtest::tcExportFixture& f = Doc();
    CSection* p = OpenDocumentWindow(f);
    ASSERT_NE(p->Corpus(), nullptr);
    CCorpus* c = p->Corpus();
    // An empty corpus: nothing removed, document untouched.
    while (c->GetNumTexts() > 0)
        c->RemoveTextByIndex(0);
    // Emptying the corpus is itself a change, so the flag is cleared here; whatever IsDirty says
    // afterwards comes from the action alone.
    f.doc.ClearDirty();
    std::string sLog = Perform(49);
    EXPECT_EQ(sLog.find("CORPUS:Remove"), std::string::npos) << sLog;
    EXPECT_FALSE(f.doc.IsDirty());

    // The texts are files of the tester's folder; this test takes its own
    // away again.
    const std::filesystem::path folder(wxString(tStressTestGeneratedFilesFolder()).utf8_string());
    // With the error code passed in, a folder that does not exist gives an empty set instead of an
    // exception, so the list can be taken before the first text file has been written.
    const auto listing = [&] {
        std::set<std::filesystem::path> s;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            s.insert(entry.path());
        return s;
    };
    const std::set<std::filesystem::path> before = listing();
    std::srand(4);
    for (int i = 0; i < 3; ++i)
        Perform(48);
    // Only paths that were not there before the three actions are deleted, so files of other runs
    // stay. The corpus still counts three texts after its files are gone.
    for (const auto& path : listing())
        if (!before.count(path))
            std::filesystem::remove(path);
    ASSERT_EQ(c->GetNumTexts(), 3u);
    f.doc.ClearDirty();
    sLog = Perform(49);
    // The logged number is the one before the removal, 3, while the corpus holds 2 afterwards.
    EXPECT_NE(sLog.find("[NumTexts 3]"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("CORPUS:Removed"), std::string::npos) << sLog;
    EXPECT_EQ(c->GetNumTexts(), 2u);
    EXPECT_TRUE(f.doc.IsDirty());
    // The corpus is not left locked: another thread's lock gets through.
    bool bLocked = false;
    // The lock has to be tried from another thread, since a thread that already held it might be
    // let through again. If the action had kept the lock, the join below would wait for good
    // instead of reporting a failure. bLocked is read only after the join, so the two threads do
    // not touch it at once.
    std::thread t([&] {
        c->Lock();
        bLocked = true;
        c->Unlock();
    });
    t.join();
    EXPECT_TRUE(bLocked);

    ASSERT_NE(p->CorpusSearchPage(), nullptr);
    // The setting is compared with its state at the start, not with a fixed value. The second run
    // has to bring that state back.
    const bool bAuto = p->CorpusSearchPage()->GetAutoSearch();
    Perform(50);
    EXPECT_NE(p->CorpusSearchPage()->GetAutoSearch(), bAuto);
    Perform(50);
    EXPECT_EQ(p->CorpusSearchPage()->GetAutoSearch(), bAuto);
}

TEST_F(StressTestTickActions, NodeMenusRunOneCommandOfTheEntrysOwnNodes)
{
    qtest::tcExportFixture& f = Doc();
    CSection* p = OpenDocumentWindow(f);
    // Has to exist before the first command runs, because a command that opens a modal dialog
    // would otherwise hold up the test.
    tcModalCanceller canceller;
    // An entry without descendants offers nothing to pick.
    tcEntry* pCherry = f.Find(f.pSection1, L"cherry");
    Select(p, pCherry);
    for (int nId : {68, 70})
        EXPECT_EQ(Perform(nId).find("NodeEditMenuCmd"), std::string::npos);

    int nRuns = 0;
    // Twelve seeds with two actions each give up to 24 runs. A fixed seed makes the pick
    // repeatable, and the varying ones spread it over different nodes and commands.
    for (unsigned nSeed = 1; nSeed <= 12; ++nSeed)
        for (int nId : {68, 70})
        {
            // The entry is looked up again for each run, because a command of an earlier run may
            // have taken it out of the section. If it is gone, the remaining runs do nothing.
            tcEntry* pApple = f.Find(f.pSection1, L"apple");
            if (!pApple)
                break;
            Select(p, pApple);
            std::srand(nSeed);
            const std::string sLog = Perform(nId);
            qtest::PumpEvents(20);
            EXPECT_EQ(sLog.find("INVALID NODE"), std::string::npos) << sLog;
            // Contains the section and the ID of apple, so a command run on some other entry would
            // not be counted.
            const std::string sPrefix = "[DO:NodeEditMenuCmd:Section=0,EntryID=" + std::to_string(pApple->GetID()) + ",";
            if (sLog.find(sPrefix) != std::string::npos)
                ++nRuns;
        }
    // A run may end without a command, so only more than 4 of the 24 are asked for.
    EXPECT_GT(nRuns, 4);
    // Whatever the commands did, the section's caches still match its tree.
    const std::string sChecks = qtest::tCaptureStdout([&] { DoRefCacheConsistencyChecks(&f.doc, true); });
    EXPECT_EQ(sChecks.find("REFCACHECHECKFAIL:"), std::string::npos) << sChecks;
}

// Runs action 72 under thirty seeds and reads the background colour of the entry style after each,
// then deletes that style and expects the action to stay silent.
TEST_F(StressTestTickActions, StylesRecolourTheEntryStyleOnlyWhenThereIsOne)
{
    qtest::tcExportFixture& f = Doc();
    OpenDocumentWindow(f);
    tcStyles* pStyles = f.doc.GetStyleSet(f.doc.GetCurrentStyleSet());
    ASSERT_NE(pStyles, nullptr);
    tcStyleElement* st = pStyles->FindElementStyleByID(4);
    ASSERT_NE(st, nullptr);
    std::set<std::wstring> seen;
    for (unsigned nSeed = 1; nSeed <= 30; ++nSeed)
    {
        std::srand(nSeed);
        const std::string sLog = Perform(72);
        EXPECT_NE(sLog.find("Call tStyleChanged: Done"), std::string::npos) << sLog;
        // The getter may return null, which must not reach the std::wstring; it becomes an empty
        // text and fails the length check that follows.
        const std::wstring s = st->GetColourB() ? st->GetColourB() : L"";
        ASSERT_EQ(s.size(), 6u) << wxString(s);
        seen.insert(s);
        // The colour is either one of these four or a mixed one with each channel from 236 to 255.
        // The four need their own test, as E0 is 224 and would fall below that range.
        if (s != L"FFFFFF" && s != L"FFE0E0" && s != L"E0FFE0" && s != L"E0E0FF")
            for (int k = 0; k < 3; ++k)
            {
                // Takes two hexadecimal digits for each channel: for ECF5FF the three rounds give
                // 236, 245 and 255.
                const long n = std::wcstol(s.substr(static_cast<size_t>(k) * 2, 2).c_str(), nullptr, 16);
                EXPECT_GE(n, 236) << wxString(s);
                EXPECT_LE(n, 255) << wxString(s);
            }
    }
    // There are only four fixed colours, so a fifth different one proves that mixed colours were
    // drawn too.
    EXPECT_GT(seen.size(), 4u);

    // No element style for entries: nothing changes, nothing announced.
    pStyles->DeleteStyle(st);
    EXPECT_EQ(pStyles->FindElementStyleByID(4), nullptr);
    const std::string sLog = Perform(72);
    EXPECT_EQ(sLog.find("Call tStyleChanged"), std::string::npos) << sLog;
}

// Three entries differ from the store, and only one may be reported. Apple is held here and has no
// unsaved changes, so the difference is an error; cherry has unsaved changes that explain it; bank
// is not checked out here, so its stored text does not matter.
TEST_F(StressTestTickActions, CheckedOutEntriesThatReadBackDifferentlyAreReported)
{
    qtest::tcExportFixture& f = Doc();
    OpenDocumentWindow(f);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcEntry* pCherry = f.Find(f.pSection1, L"cherry");
    tcEntry* pBank = f.Find(f.pSection1, L"bank", 1);
    tcEntry* pSalaam = f.Find(f.pSection2, L"salaam");
    tcStoreIO io;
    io.m_mapStored[pApple->GetID()] = L"apples";
    io.m_mapStored[pCherry->GetID()] = L"cherries";
    io.m_mapStored[pBank->GetID()] = L"banks";
    io.m_setNotOurs.insert(pBank->GetID());
    g_App.AppSetIO(&io);

    // A source without check-outs (a plain file) is not asked.
    std::string sLog = Perform(76);
    EXPECT_EQ(io.m_nAsked, 0);
    EXPECT_EQ(sLog.find("ERROR: Entry checked out"), std::string::npos);

    const _tGUID type = tStringToGUID(L"5EED0000000000000000000000000076");
    // Makes the type known as a network source, which is what turns the check on. The two
    // callbacks are never needed to create or choose a source here, because the test passes its
    // own object to the application.
    g_pIORegistry->RegisterIO(
        type, IOFLAG_NETWORK | IOFLAG_OPEN, L"monkeystore", L"Store", []() -> tcIO* { return nullptr; },
        [](std::wstring&) { return false; });
    io.SetDatasourceType(type);
    // Cherry has unsaved changes: the store's copy is allowed to differ.
    pCherry->SetChanged(true, false);
    sLog = Perform(76);
    // The registry outlives the test, so the type is taken out as soon as the action has run.
    g_pIORegistry->Unregister(type);
    // The message shows the headword read back from the store, apples, since Restore has by then
    // overwritten the one in the entry.
    EXPECT_NE(sLog.find("ERROR: Entry checked out and modified but not dirty! [" + std::to_string(pApple->GetID()) +
                        "] [apples]"),
              std::string::npos)
        << sLog;
    EXPECT_EQ(qself::tCount(sLog, "ERROR: Entry checked out and modified but not dirty!"), 1) << sLog;
    // Every entry of both sections was asked; only those held here were
    // read back.
    EXPECT_EQ(io.m_nAsked, static_cast<int>(f.pSection1->GetNumChildren() + f.pSection2->GetNumChildren()) - 1);
    // The entry counted here is another one with the same headword; pBank itself is listed as not
    // checked out and so is not read back.
    EXPECT_EQ(std::count(io.m_asRestored.begin(), io.m_asRestored.end(), L"bank"), 1);
    // Salaam belongs to the second section, which shows that the check does not stop after the
    // first.
    EXPECT_NE(std::find(io.m_asRestored.begin(), io.m_asRestored.end(), std::wstring(pSalaam->GetLemmaSign())),
              io.m_asRestored.end());
    // Had cherry been restored, its unsaved headword would have been replaced by cherries.
    EXPECT_EQ(std::wstring(pCherry->GetLemmaSign()), L"cherry");
}

TEST_F(StressTestTickActions, SubElementActionsStayBelowTheSelectedEntry)
{
    qtest::tcExportFixture& f = Doc();
    CSection* p = OpenDocumentWindow(f);
    tcModalCanceller canceller;
    auto tNodes = [](tcEntry* e) {
        std::vector<tcNode*> a;
        e->GetAllDescendants(a);
        return a;
    };
    // An entry without descendants: nothing is selected or deleted.
    tcEntry* pCherry = f.Find(f.pSection1, L"cherry");
    Select(p, pCherry);
    // The list includes the entry itself, so a size of 1 means that there is nothing below it. The
    // limits of 2 further down follow from this.
    ASSERT_EQ(tNodes(pCherry).size(), 1u);
    const std::wstring sCherry = pCherry->GenerateXML(true, true, true);
    tcNode* pSelected = p->GetSelectedNode();
    for (int nId : {25, 26})
        Perform(nId);
    EXPECT_EQ(pCherry->GenerateXML(true, true, true), sCherry);
    EXPECT_EQ(p->GetSelectedNode(), pSelected);

    // SELECTSUBELEMENT picks among the entry and its descendants.
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    Select(p, pApple);
    bool bEntry = false, bBelow = false;
    // Twenty seeds are tried because both outcomes, the entry itself and a node below it, have to
    // turn up at least once.
    for (unsigned nSeed = 1; nSeed <= 20; ++nSeed)
    {
        std::srand(nSeed);
        Perform(25);
        tcNode* pNode = p->GetSelectedNode();
        // The entry is compared separately, and any other node has to be found below apple by its
        // address. A selection in another entry fails.
        ASSERT_TRUE(pNode == pApple || pApple->FindDescendantByMemoryAddress(reinterpret_cast<long>(pNode)));
        (pNode == pApple ? bEntry : bBelow) = true;
    }
    EXPECT_TRUE(bEntry);
    EXPECT_TRUE(bBelow);

    // DELETESUBELEMENT presses Delete on a descendant, never on the entry.
    const size_t nBefore = tNodes(pApple).size();
    ASSERT_GE(nBefore, 2u);
    // Stops early once only the entry is left in the list, as the action then has nothing to
    // delete.
    for (unsigned nSeed = 1; nSeed <= 6 && tNodes(pApple).size() >= 2; ++nSeed)
    {
        std::srand(nSeed);
        Perform(26);
        qtest::PumpEvents(20);
        // The same entry, not just one of that name, has to survive each Delete; otherwise the
        // next round would work on a wrong pointer.
        ASSERT_EQ(f.Find(f.pSection1, L"apple"), pApple);
    }
    EXPECT_LT(tNodes(pApple).size(), nBefore);
}

TEST_F(StressTestTickActions, ZeroIdAndExportPrivilegeActionsChangeOneThing)
{
    qtest::tcExportFixture& f = Doc();
    CSection* p = OpenDocumentWindow(f);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    Select(p, pApple);
    // Nodes without an element are left out of the count, even if their ID is 0.
    auto tZeroElements = [pApple] {
        std::vector<tcNode*> a;
        pApple->GetAllDescendants(a);
        return std::count_if(a.begin(), a.end(), [](tcNode* n) { return n->GetElement() && n->GetID() == 0; });
    };
    // MONKEY_SET_ZERO_ID: at most one element node loses its ID per action.
    long nZero = tZeroElements();
    // Starting from none, every zero ID seen later is the work of the action.
    ASSERT_EQ(nZero, 0);
    for (unsigned nSeed = 1; nSeed <= 8; ++nSeed)
    {
        std::srand(nSeed);
        Perform(74);
        const long n = tZeroElements();
        // An equal count is allowed, because a run may pick a node whose ID is already 0 or change
        // nothing. Over the eight seeds at least one ID has to be cleared.
        EXPECT_LE(n, nZero + 1);
        nZero = n;
    }
    EXPECT_GT(nZero, 0);

    // MONKEY_USERS (75): the export privilege of the one user flips each time.
    Perform(75);
    EXPECT_FALSE(f.doc.IsDirty());
    tcUser* pUser = f.doc.GetUserManager()->AddUser(L"alice", L"pw", L"Alice", L"", nullptr);
    ASSERT_NE(pUser, nullptr);
    // Adding the user may have set both flags, so they are cleared to show that the action sets
    // them itself.
    f.doc.ClearDirty();
    f.doc.m_bUsersChanged = false;
    const bool bHad = pUser->HasPrivilege(400);
    // Built from the privilege found at the start, so the test holds whether a new user has it or
    // not: the first run turns it over and the second brings it back.
    for (bool bExpected : {!bHad, bHad})
    {
        Perform(75);
        EXPECT_EQ(pUser->HasPrivilege(400), bExpected);
        EXPECT_TRUE(f.doc.IsDirty());
        EXPECT_TRUE(f.doc.m_bUsersChanged);
    }
}
