// The document checks of the administration dialog on small documents in
// memory, and the repair: references keep resolving, the root and the
// sections keep their IDs, and the repaired document survives a database.
#include "database/DlgAdmin.h"
#include "database/vkAdminAnalysis.h"

#include "model/vkNodeHelpers.h"
#include "model/vkRefCache.h"
#include "model/vkSpecialType.h"

#include "../../support/vkTestSupport.h"
#include "../../support/vkSaveFixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace qtest;
using namespace qsave;

namespace
{
// Three sense-level nodes that share one ID: the first sense of apple, the
// sense of bank that apple's reference names, and the German sense.
struct tsThreeSevens
{
    // Looks up both entries by lemma sign and copies the ID of bank's sense to the other two. That
    // sense keeps its own ID, so apple's reference goes on naming it while the ID is no longer
    // unique.
    explicit tsThreeSevens(tcSaveTermbase& tb)
    {
        tcNode* pApple = tb.pEnglish->GetChild(0);
        tcNode* pBank = nullptr;
        for (unsigned i = 0; i < tb.pEnglish->GetNumChildren(); ++i)
        {
            auto* e = dynamic_cast<tcEntry*>(tb.pEnglish->GetChild(static_cast<int>(i)));
            if (e->GetLemmaSign() && std::wstring(e->GetLemmaSign()) == L"bank")
                pBank = e;
            if (e->GetLemmaSign() && std::wstring(e->GetLemmaSign()) == L"apple")
                pApple = e;
        }
        pAppleSense = pApple->GetChild(0);
        pBankSense = pBank->GetChild(0);
        pGermanSense = tb.pGerman->GetChild(0)->GetChild(0);
        nID = pBankSense->GetID();
        pAppleSense->SetID(nID);
        pGermanSense->SetID(nID);
    }
    tcNode* pAppleSense;
    tcNode* pBankSense;
    tcNode* pGermanSense;
    unsigned nID;
};
}

TEST(AdminAnalysis, ThreeNodesWithOneIDGiveTwoPairsInTreeOrder)
{
    tcSaveTermbase tb;
    tsThreeSevens seven(tb);
    std::vector<tcNode*> a;
    tFindDuplicateIDs(&tb.doc, a);
    // The result is a flat list of pairs. Three nodes A, B, C with one ID give (A,B) and (B,C),
    // four elements in all, with the middle node listed twice.
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0], seven.pAppleSense);
    EXPECT_EQ(a[1], seven.pBankSense);
    EXPECT_EQ(a[2], seven.pBankSense);
    EXPECT_EQ(a[3], seven.pGermanSense);
    const auto aGroups = tDuplicateGroups(a);
    ASSERT_EQ(aGroups.size(), 1u);
    // Grouping joins pairs that share an ID, so the node listed twice counts once: four elements
    // become three nodes.
    EXPECT_EQ(aGroups[0].size(), 3u);
    // Which node is kept depends on what references name, so both caches are rebuilt after the IDs
    // were changed and before the keeper is asked for.
    tb.pEnglish->RebuildRefCache(true);
    tb.pGerman->RebuildRefCache(true);
    EXPECT_EQ(tDuplicateKeeper(aGroups[0]), seven.pBankSense) << "the sense a reference names keeps the ID";

    // A section sharing an entry's ID: the section is never the one to move.
    tcNode* pEntry = tb.pGerman->GetChild(0);
    // The same vector is filled again below; the groups of the earlier search are still among the
    // results, so the loop picks out the one that holds the section.
    tb.pEnglish->SetID(pEntry->GetID());
    tFindDuplicateIDs(&tb.doc, a);
    bool bFound = false;
    for (const auto& g : tDuplicateGroups(a))
        if (std::find(g.begin(), g.end(), tb.pEnglish) != g.end())
        {
            bFound = true;
            EXPECT_EQ(tDuplicateKeeper(g), tb.pEnglish);
        }
    // Without this check the test would pass if no group held the section, since the loop would
    // then compare nothing.
    EXPECT_TRUE(bFound);

    std::vector<tcNode*> aZero;
    seven.pGermanSense->SetID(0);
    tFindZeroIDs(&tb.doc, aZero);
    EXPECT_EQ(aZero, std::vector<tcNode*>{seven.pGermanSense});
    tcDocument empty;
    // The vector still holds pairs from the search above, so finding it empty shows that the
    // function clears its output first.
    tFindDuplicateIDs(&empty, a);
    EXPECT_TRUE(a.empty());
}

// Numbers count up within a run of equal lemma signs, and an entry without an equal neighbour has
// none. Kiwi 1, 2, 2 is therefore wrong at the third entry, and the single Zebra is wrong with 1.
TEST(AdminAnalysis, HomonymNumbersFollowRunsOfEqualLemmaSignsExceptInATermbase)
{
    tcSaveTermbase tb;
    tb.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", wxString(L"Dictionary"));
    ASSERT_FALSE(tIsTermDocument(&tb.doc));
    tcEntry* k1 = tb.AddEntry(tb.pGerman, L"Kiwi", nullptr, L"");
    tcEntry* k2 = tb.AddEntry(tb.pGerman, L"Kiwi", nullptr, L"");
    tcEntry* k3 = tb.AddEntry(tb.pGerman, L"Kiwi", nullptr, L"");
    tcEntry* lone = tb.AddEntry(tb.pGerman, L"Zebra", nullptr, L"");
    k1->SetHomNum(1);
    k2->SetHomNum(2);
    k3->SetHomNum(2);
    lone->SetHomNum(1);
    std::vector<tcNode*> a;
    tFindIncorrectHomonymNumbers(&tb.doc, a);
    std::set<tcNode*> aGerman;
    // The sample document brings a finding of its own in the English section; keeping German
    // entries alone lets the set be compared exactly.
    for (tcNode* p : a)
        if (p->GetParent() == tb.pGerman)
            aGerman.insert(p);
    EXPECT_EQ(aGerman, (std::set<tcNode*>{k3, lone}));
    // The stored bank has homonym number 2 without a neighbour.
    EXPECT_EQ(a.size(), 3u);

    // Changing only the document type, with all numbers left as they are, must make the findings
    // disappear.
    tb.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", wxString(L"Terminology"));
    ASSERT_TRUE(tIsTermDocument(&tb.doc));
    tFindIncorrectHomonymNumbers(&tb.doc, a);
    EXPECT_TRUE(a.empty());
}

TEST(AdminAnalysis, EachMissingSenseAndEachMissingEntryIsListedOnce)
{
    tcSaveTermbase tb;
    auto* pRefs = dynamic_cast<tcReferences*>(tb.pGerman->GetChild(0)->GetChild(0)->GetChild(0));
    ASSERT_NE(pRefs, nullptr);
    // The entry of an existing reference is used again, so that the two senses added to it are
    // missing while the entry itself is found. They must not turn up in the entry list.
    const unsigned nBank = pRefs->GetRefEntryID(1);
    pRefs->AddRefSense(nBank, 99991, 1);
    pRefs->AddRefSense(nBank, 99992, 1);
    pRefs->AddRefEntry(88888, 1);
    std::vector<tcNode*> aEntries, aSenses;
    tFindInvalidRefs(&tb.doc, aEntries, aSenses);
    EXPECT_EQ(aEntries, std::vector<tcNode*>{pRefs});
    // The same node is listed once for each missing sense, so the length of the list is the number
    // of bad references, not of nodes.
    EXPECT_EQ(aSenses, (std::vector<tcNode*>{pRefs, pRefs}));
}

TEST(AdminAnalysis, ReportCellsKeepThirtyCharactersAndCutThirtyOne)
{
    const std::wstring s30(30, L'x'), s31(31, L'y');
    EXPECT_EQ(tAdminCutText(s30), s30);
    // One character over the limit cuts the text down to 28 characters and adds three dots.
    EXPECT_EQ(tAdminCutText(s31), std::wstring(28, L'y') + L"...");
    EXPECT_EQ(tAdminCutText(L""), L"");
}

// ==== the repair =============================================================

namespace
{
// Relies on the reference caches of the sections; after IDs have changed, rebuild them before
// calling this.
bool tAllReferencesResolve(tcDocument& doc)
{
    std::vector<tcNode*> aEntries, aSenses;
    tFindInvalidRefs(&doc, aEntries, aSenses);
    return aEntries.empty() && aSenses.empty();
}
}

// Damages the document in three ways (shared IDs, missing senses, a missing entry), repairs it
// through the dialog, checks the nodes in memory and finally sends the tree through a database.
TEST(AdminRepair, EveryReferenceStillResolvesAndOnlyTheExtraNodesMove)
{
    if (!HaveGui())
        GTEST_SKIP() << "no display";
    // Declared before the dialog so that it outlives it; nobody is there to answer a question
    // during the repair.
    tcNoUserInteraction noUser;
    tcSaveTermbase tb;
    tsThreeSevens seven(tb);
    auto* pRefs = dynamic_cast<tcReferences*>(tb.pGerman->GetChild(0)->GetChild(0)->GetChild(0));
    const unsigned nBank = pRefs->GetRefEntryID(1);
    pRefs->AddRefSense(nBank, 99991, 1);
    pRefs->AddRefSense(nBank, 99992, 1);
    pRefs->AddRefEntry(88888, 1);
    const unsigned nRoot = tb.pDict->GetID(), nEnglish = tb.pEnglish->GetID();
    // The English section shares the ID of one node inside an entry.
    seven.pGermanSense->GetChild(0)->SetID(nEnglish);
    const unsigned nKept = seven.nID;
    {
        // The dialog lives in its own block, so the checks that follow look at the document after
        // it is gone.
        CDlgAdmin dlg(nullptr, &tb.doc);
        dlg.Analyze();
        // The three senses give two pairs and the English section one more: three pairs, stored as
        // six elements, which the report counts as 3.
        EXPECT_EQ(dlg.m_apDups.size(), 6u);
        EXPECT_EQ(dlg.m_apInvalidSenseRefs.size(), 2u);
        EXPECT_EQ(dlg.m_apInvalidRefs.size(), 1u);
        const std::string& r = dlg.GetReport();
        EXPECT_NE(r.find("Duplicate ID pairs found: 3"), std::string::npos);
        EXPECT_NE(r.find("<td><b>" + std::to_string(nKept) + "</b></td>"), std::string::npos)
            << "the second pair of one ID is bold";
        EXPECT_NE(r.find("vantor://FILTER_NODE_ID/" + std::to_string(nKept) + "?wqt="), std::string::npos);
        // Works on what Analyze found, so the order of the two calls matters.
        dlg.Repair();
        EXPECT_TRUE(dlg.IsRepaired());
        EXPECT_NE(dlg.GetReport().find("<p>Done."), std::string::npos);
        EXPECT_NE(dlg.GetReport().find("Removing invalid sense reference on entry"), std::string::npos);
    }
    EXPECT_EQ(seven.pBankSense->GetID(), nKept);
    EXPECT_NE(seven.pAppleSense->GetID(), nKept);
    EXPECT_NE(seven.pGermanSense->GetID(), nKept);
    // Getting away from the shared ID is not enough: the two moved senses must not end up with the
    // same new one.
    EXPECT_NE(seven.pAppleSense->GetID(), seven.pGermanSense->GetID());
    EXPECT_EQ(tb.pDict->GetID(), nRoot);
    EXPECT_EQ(tb.pEnglish->GetID(), nEnglish) << "a section never gets a new ID";
    std::vector<tcNode*> a;
    tFindDuplicateIDs(&tb.doc, a);
    EXPECT_TRUE(a.empty()) << a.size();
    // The caches date from before the repair gave out new IDs and removed references, so they are
    // rebuilt before references are resolved.
    tb.pEnglish->RebuildRefCache(true);
    tb.pGerman->RebuildRefCache(true);
    EXPECT_TRUE(tAllReferencesResolve(tb.doc));
    EXPECT_EQ(pRefs->GetNumRefSenses(nBank), 0);
    // Two references were there at the start and 88888 made three; removing that one leaves two.
    EXPECT_EQ(pRefs->GetNumRefEntries(), 2u) << "the reference to a missing entry is gone";
    auto* pAppleRefs = dynamic_cast<tcReferences*>(tGetNodeEntry(seven.pAppleSense)->GetChild(1)->GetChild(0));
    ASSERT_NE(pAppleRefs, nullptr);
    // Compares the node itself, not its ID, so a reference that resolves to another sense with a
    // fitting number would fail.
    EXPECT_EQ(pAppleRefs->GetRefSense(nBank, 0), seven.pBankSense) << "the reference still names the kept sense";

    // The repaired document goes into a database and comes back whole.
    std::wstring sSource;
    tsDbConnectInfo info;
    std::string sWhy;
    ASSERT_TRUE(BackendConnectInfo(BACKEND_SQLITE, info, &sWhy)) << sWhy;
    // The process ID goes into the prefix, for example "rp4711_" for process 4711, which keeps
    // test runs apart that use the same database.
    sSource = info.sConnectionString + L"|rp" + std::to_wstring(getpid()) + L"_";
    {
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(s.ExportDictionary(sSource.c_str(), SExportOptions(), nullptr), 1);
    }
    tcTestDocument back;
    // A second connection and an empty document are used for loading, so that the tree compared
    // below can come only from what was stored.
    tcODBC s;
    ASSERT_TRUE(OpenAll(s, back.doc, sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
    ExpectSameTree(tb.doc, back.doc);
    EXPECT_TRUE(tAllReferencesResolve(back.doc));
}

TEST(AdminRepair, ADocumentWithoutProblemsHasNothingToRepair)
{
    if (!HaveGui())
        GTEST_SKIP() << "no display";
    tcNoUserInteraction noUser;
    tcSaveTermbase tb;
    // The sample has a finding of its own, the homonym number of bank; this document has to be
    // free of findings before it is analysed.
    for (unsigned i = 0; i < tb.pEnglish->GetNumChildren(); ++i)
        tb.pEnglish->GetChild(static_cast<int>(i))->SetAttributeIByID(6, 0);
    CDlgAdmin dlg(nullptr, &tb.doc);
    dlg.Analyze();
    const std::string& r = dlg.GetReport();
    EXPECT_NE(r.find("Total number of errors found: 0"), std::string::npos) << r;
    EXPECT_EQ(r.find("<table"), std::string::npos);
    wxCommandEvent e;
    // The button handler is called directly with an empty event. With no findings it must leave
    // the dialog unrepaired, even though Analyze has run.
    dlg.OnRepair(e);
    EXPECT_FALSE(dlg.IsRepaired());
}
