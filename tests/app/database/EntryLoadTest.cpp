// Opening a database document step by step, cross-reference types,
// check-outs, entries loaded on demand and in bulk, and restoring entries.
#include "database/vkODBC.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkPrompt.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"

#include "../../support/vkDbDocumentFixture.h"
#include "../../support/vkDbBackends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <functional>

using namespace qtest;

namespace
{
// Stands between the item IDs when one tree row stores several values of a list attribute.
const wchar_t* const SEP = L"&___kelvonilex__list__separator___;";

// Sense (10000, with a text and a multi-list attribute) and references
// (10001) nodes, two cross-reference types, one section and the entries 5,
// 40, 50 and 60 with their rows: 5 points to 40 (senses 41, 42) and to 50,
// 50 points back to 5, 60 stands alone.
void tTermbase(tcDbDocumentFixture& fx, bool bRows = true)
{
    // A failed ASSERT in a helper returns from the helper alone, so the calling test carries on
    // with what has been inserted so far.
    ASSERT_TRUE(fx.AddSkeleton());
    ASSERT_TRUE(fx.Insert(L"elements", L"id,classid,name,flags,sortorder",
                          {{10000, 0, L"Sense", 0, 3}, {10001, 6, L"References", 0, 4}}));
    // Definition holds free text. Domain names list 1, so its stored values are item IDs from that
    // list, such as 12 for law.
    ASSERT_TRUE(fx.Insert(L"attributes", L"id,element_id,name,datatype,attrtype,defvalue,list,flags,sortorder",
                          {{10, 10000, L"Definition", 0, 0, L"", 0, 0, 10}, {11, 10000, L"Domain", 3, 0, L"", 1, 0, 11}}));
    ASSERT_TRUE(fx.Insert(L"lists", L"list_id,name,sortorder", {{1, L"Domains", 0}}));
    // The item IDs do not follow the sort order: 15 stands before 13.
    ASSERT_TRUE(fx.Insert(L"listitems", L"item_id,list_id,name,sortorder",
                          {{12, 1, L"law", 0}, {15, 1, L"art", 1}, {13, 1, L"sea", 2}}));
    ASSERT_TRUE(fx.Insert(L"relations", L"element_id,child_id,type_id,flags,sortorder",
                          {{4, 10000, 1, 0, 2}, {4, 10001, 1, 0, 3}, {10000, 10001, 1, 0, 4}}));
    // Inserted against the sort order, so a loader that kept the insertion order or lacked the
    // sorting would put Synonym first.
    ASSERT_TRUE(fx.Insert(L"reference_types", L"id,name,sortorder", {{3, L"Synonym", 1}, {2, L"See", 0}}));
    ASSERT_TRUE(fx.Insert(L"reference_labelsets", L"id,name", {{7, L"Zulu"}, {2, L"English"}, {5, L"French"}}));
    // The labelset column is a zero-based position among the sets ordered by ID, not an ID. With
    // the sets 2, 5 and 7, position 1 is French and position 3 names no set.
    ASSERT_TRUE(fx.Insert(L"reference_labels", L"labelset,id,name,plural",
                          {{1, 2, L"voir", L"voir"}, {0, 99, L"unknown type", L"kept"}, {3, 2, L"no set", L"x"}}));
    ASSERT_TRUE(fx.Insert(L"sections", L"node_id,name,options,alphabetql,sortmethod_index", {{20, L"English", 0, L"", -1}}));
    ASSERT_TRUE(fx.Insert(L"entries", L"node_id,section_id,name,number,deleted,modified",
                          {{5, 20, L"five", 0, 0, wxDateTime::Now()},
                           {40, 20, L"forty", 0, 0, wxDateTime::Now()},
                           {50, 20, L"fifty", 0, 0, wxDateTime::Now()},
                           {60, 20, L"sixty", 0, 0, wxDateTime::Now()}}));
    // Without rows the entries exist but the tree table is empty, which suits tests that hand
    // their own rows to ProcessLoad.
    if (!bRows)
        return;
    // In a row with a negative sort order node_id is the parent: {5, 5, 10000, 500, -2} puts Sense
    // 500 below entry 5, and type 13 puts a text there. Sort order 0 marks an attribute value of
    // node_id. A positive one marks a reference to the entry in data, or, with type -1, a sense of
    // the reference before it.
    ASSERT_TRUE(fx.Insert(L"tree", L"node_id,entry_id,type_id,data,sortorder",
                          {{5, L"5", 10000, L"500", -2},
                           {5, L"5", 10001, L"501", -1},
                           {500, L"5", 13, L"hello", -1},
                           {500, L"5", 10, L"a definition", 0},
                           {500, L"5", 11, std::wstring(L"12") + SEP + L"15", 0},
                           {501, L"5", 2, L"40", 1},
                           {501, L"5", -1, L"41", 2},
                           {501, L"5", -1, L"42", 3},
                           {501, L"5", 3, L"50", 4},
                           {40, L"40", 10000, L"41", -2},
                           {40, L"40", 10000, L"42", -1},
                           {50, L"50", 10001, L"502", -1},
                           {502, L"50", 2, L"5", 1},
                           {60, L"60", 10000, L"600", -1}}));
}

// Opens the document through every step; the results of the calls.
std::vector<int> tOpen(tcODBC& s, tcDocument& doc, const tcDbDocumentFixture& fx, std::vector<std::wstring>* pTexts = nullptr,
                       std::vector<int>* pProgress = nullptr)
{
    // The document and the log-on data have to be in place before the data source is opened and
    // the steps run.
    s.SetDoc(&doc);
    s.SetAuthCredentials(L"ann", DbFixturePassword());
    std::vector<int> a;
    // An empty result means that the data source did not open and no step was run.
    if (s.OpenDatasource(fx.SourceText().c_str()) != 1)
        return a;
    std::vector<wchar_t> aBuffer(8192, 0);
    // A start value that is no percentage, so a call that failed to set it would show up in
    // pProgress.
    int nPercent = -7;
    // The limit keeps a load that never reports its end from hanging the test. A full open takes
    // eleven calls.
    for (int i = 0; i < 30; ++i)
    {
        // The result is 2 while more steps follow, 0 when the document is open, and -1 when a step
        // failed.
        const int n = s.LoadDictionary(nPercent, aBuffer.data());
        a.push_back(n);
        if (pTexts)
            pTexts->push_back(aBuffer.data());
        if (pProgress)
            pProgress->push_back(nPercent);
        // The check comes after the values are stored, so the closing 0 or -1 and its text are
        // part of the result.
        if (n <= 0)
            break;
    }
    return a;
}

// Null when the document has no dictionary, when the ID is unknown, or when it belongs to a node
// that is not an entry.
tcEntry* tEntry(tcDocument& doc, unsigned nID)
{
    tcDictionary* pRoot = doc.GetDictionary();
    return pRoot ? dynamic_cast<tcEntry*>(pRoot->FindDescendantByID(nID)) : nullptr;
}

// The parameters follow the column order of the tree table, so a call reads like a stored row.
tsTreeRow tRow(int64_t nNode, int32_t nEntry, int64_t nType, const std::wstring& sData, int32_t nSort)
{
    tsTreeRow r;
    r.nNodeID = nNode;
    r.nEntryID = nEntry;
    r.nTypeID = nType;
    // The row owns its text as an array. One extra element is allocated, and the copy takes the
    // closing zero along.
    r.sData.reset(new wchar_t[sData.size() + 1]);
    std::copy(sData.c_str(), sData.c_str() + sData.size() + 1, r.sData.get());
    r.nSortOrder = nSort;
    return r;
}

// The subtree as text: element names with IDs, texts quoted.
std::wstring tShape(tcNode* p)
{
    // The node passed in is not part of the text, just what is below it. Entry 5 with a sense
    // holding a text and a references node gives Sense500('hello'),References501.
    std::wstring s;
    for (unsigned i = 0; i < p->GetNumChildren(); ++i)
    {
        tcNode* c = p->GetChild(static_cast<int>(i));
        if (i)
            s += L",";
        // Texts are tested first, since they are printed by their content and not by element name
        // and ID.
        if (auto* t = dynamic_cast<tcText*>(c))
            s += L"'" + std::wstring(t->GetText()) + L"'";
        else if (c->GetElement())
        {
            s += std::wstring(c->GetElement()->GetName()) + std::to_wstring(c->GetID());
            // Brackets appear only around children, so a node without any ends after its ID, as in
            // Sense41.
            if (c->GetNumChildren())
                s += L"(" + tShape(c) + L")";
        }
        else
            s += L"?";
    }
    return s;
}

// Writes one pair of braces per reference: type, target entry, then the senses. A reference of
// type 2 to entry 40 with the senses 41 and 42 gives {2:40,41,42}.
std::wstring tRefs(tcNode* pRefsNode)
{
    auto* p = dynamic_cast<tcReferences*>(pRefsNode);
    // Keeps a node of another kind apart from a references node without references, which gives an
    // empty text.
    if (!p)
        return L"none";
    std::wstring s;
    for (unsigned i = 0; i < p->GetNumRefEntries(); ++i)
    {
        const unsigned nEntry = p->GetRefEntryID(static_cast<int>(i));
        s += L"{" + std::to_wstring(p->GetRefType(static_cast<int>(i))) + L":" + std::to_wstring(nEntry);
        // Senses are looked up by the target's entry ID and not by the position of the reference.
        for (int k = 0; k < p->GetNumRefSenses(nEntry); ++k)
            s += L"," + std::to_wstring(p->GetRefSenseID(nEntry, k));
        s += L"}";
    }
    return s;
}

// Adds nothing to the base class. It exists so that TEST_P bodies can ask GetParam for the
// backend.
class EntryLoad : public ::testing::TestWithParam<teBackend>
{
};

// This has to be a macro: GTEST_SKIP returns from the function it stands in, and the fixture must
// live in the test's own scope. The guard is declared before the fixture and so outlives it, which
// keeps prompts off while the fixture is torn down.
#define OPEN_OR_SKIP(fx, ...)                                                                                          \
    tcNoUserInteraction noUser_##fx;                                                                                   \
    tcDbDocumentFixture fx;                                                                                            \
    {                                                                                                                  \
        std::string sWhy;                                                                                              \
        if (!fx.Create(GetParam(), 3.1f, &sWhy))                                                                       \
            GTEST_SKIP() << BackendName(GetParam()) << ": " << sWhy;                                                   \
    }
}

// ==== the opening sequence ====================================================

TEST(EntryLoadOpen, ASchema31DatabaseOpensInElevenCallsWithTheStepTexts)
{
    QTEST_FIXTURE(fx);
    tTermbase(fx);
    tcTestDocument d;
    tcODBC s;
    std::vector<std::wstring> aTexts;
    std::vector<int> aProgress;
    const std::vector<int> a = tOpen(s, d.doc, fx, &aTexts, &aProgress);
    // Ten calls that ask for another one, then the call that finishes.
    EXPECT_EQ(a, (std::vector<int>{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0}));
    ASSERT_EQ(aTexts.size(), 11u);
    const std::vector<std::wstring> aWant = {L"Loading sort orders",   L"Loading DTD",          L"Loading cross-reference types",
                                             L"Loading plugins",       L"Loading styles",       L"Info",
                                             L"Loading document",      L"Loading special types", L"Opening checkouts table",
                                             L"Opening checkouts table", L"Opening checkouts table"};
    EXPECT_EQ(aTexts, aWant);
    EXPECT_EQ(aProgress, (std::vector<int>{0, 0, 1, 2, 3, 3, 4, 5, 6, 6, 6}));
    // The step counter is back at its start after a complete open, while a failed open leaves it
    // at the failing step.
    EXPECT_EQ(s.m_nLoadStep, 0);
    ASSERT_TRUE(tEntry(d.doc, 5));
    EXPECT_FALSE(s.IsEntryLoaded(5)) << "entries open as shells";
}

TEST(EntryLoadOpen, AFailingStepStopsWithItsMessageAndKeepsItsStep)
{
    QTEST_FIXTURE(fx);
    ASSERT_TRUE(fx.AddSkeleton());
    // The skeleton stays intact except for this table, so the steps before the cross-reference
    // types still succeed.
    ASSERT_TRUE(fx.Exec(L"DROP TABLE " + fx.Prefix() + L"reference_types"));
    tcTestDocument d;
    tcODBC s;
    const std::vector<int> a = tOpen(s, d.doc, fx);
    // The text of a call announces the work of the next one. The third call announces the
    // cross-reference types, and the fourth tries to load them and meets the missing table.
    EXPECT_EQ(a, (std::vector<int>{2, 2, 2, -1}));
    EXPECT_EQ(s.m_nLoadStep, 3);
    ASSERT_FALSE(s.GetLoadErrors().empty());
    EXPECT_EQ(s.GetLoadErrors().back(), L"Loading cross references failed");
    EXPECT_GT(d.doc.GetNumSortMethods(), 0) << "what earlier steps loaded stays";
}

TEST(EntryLoadOpen, CrossReferenceTypesAndLabelSetsComeInTheirOrder)
{
    QTEST_FIXTURE(fx);
    tTermbase(fx);
    tcTestDocument d;
    tcODBC s;
    tOpen(s, d.doc, fx);
    tcDTD* pDTD = d.doc.GetDTD();
    ASSERT_EQ(pDTD->GetNumCrossRefTypes(), 2u);
    // See comes first through its sort order 0, although it was inserted after Synonym.
    EXPECT_EQ(pDTD->GetCrossRefTypeByIndex(0)->GetID(), 2);
    EXPECT_STREQ(pDTD->GetCrossRefTypeByIndex(1)->GetName(), L"Synonym");
    ASSERT_EQ(pDTD->GetNumRefLabelSets(), 3u);
    EXPECT_STREQ(pDTD->GetRefLabelSet(0)->GetName(), L"English") << "id 2";
    EXPECT_STREQ(pDTD->GetRefLabelSet(1)->GetName(), L"French") << "id 5";
    EXPECT_STREQ(pDTD->GetRefLabelSet(2)->GetName(), L"Zulu") << "id 7";
    // The label row has labelset 1, which is the second set in ID order, and type 2.
    EXPECT_STREQ(pDTD->GetRefLabelSet(1)->GetLabelS(2), L"voir");
    EXPECT_TRUE(pDTD->GetRefLabelSet(0)->HasLabel(99)) << "a label for an unloaded type is kept";
    EXPECT_EQ(pDTD->GetRefLabelSet(2)->GetNumLabels(), 0u) << "a label naming no set is dropped";
}

TEST(EntryLoadOpen, CheckoutsOfThisUserAreLoadedAndKeptAsCheckedOut)
{
    QTEST_FIXTURE(fx);
    tTermbase(fx);
    // ann is user 1, bob user 2; 77 names an entry someone deleted.
    ASSERT_TRUE(fx.Insert(L"checkouts", L"node_id,user_id,modified",
                          {{5, 1, wxDateTime::Now()}, {77, 1, wxDateTime::Now()}, {60, 2, wxDateTime::Now()}}));
    tcTestDocument d;
    tcODBC s;
    const std::vector<int> a = tOpen(s, d.doc, fx);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.back(), 0);
    // Of the three rows one remains: 77 has no entry in the document, and 60 is checked out by
    // bob.
    ASSERT_EQ(s.m_mapCheckedOut.size(), 1u);
    EXPECT_EQ(s.m_mapCheckedOut.begin()->first, 5u);
    EXPECT_EQ(s.m_mapLoadedEntries.count(5), 0u) << "a checked-out entry is not in the loaded map";
    tcEntry* p5 = tEntry(d.doc, 5);
    ASSERT_TRUE(p5);
    // A checked-out entry gets its content during the open, without a call to LoadEntry.
    EXPECT_EQ(tShape(p5), L"Sense500('hello'),References501");
    EXPECT_EQ(s.m_mapCheckedOut.count(60), 0u) << "another user's check-out";
    EXPECT_EQ(s.GetNumCheckouts(), 1);
}

// ==== rows into nodes =========================================================

class ProcessLoadRows : public ::testing::Test
{
protected:
    // Gives each test an opened document whose entries are empty shells. The tree table has no
    // rows, so what appears below an entry comes from the rows passed to Load. A fatal failure
    // raised directly in here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(fx.Create(BACKEND_SQLITE, 3.1f, &m_sWhy)) << m_sWhy;
        tTermbase(fx, false);
        ASSERT_EQ(tOpen(s, d.doc, fx).back(), 0);
    }
    bool Load(std::vector<tsTreeRow> aRows, bool bForce = false)
    {
        // Starts as true so that the check below shows that ProcessLoad itself sets it to false.
        bool bInvalidated = true;
        const bool b = s.ProcessLoad(bInvalidated, bForce, nullptr, aRows);
        EXPECT_FALSE(bInvalidated);
        return b;
    }
    // Members are destroyed in reverse order: the connection goes before the document it points
    // to, and this guard goes last, so nothing prompts during the teardown.
    tcNoUserInteraction noUser;
    std::string m_sWhy;
    tcDbDocumentFixture fx;
    tcTestDocument d;
    tcODBC s;
};

TEST_F(ProcessLoadRows, ChildrenFollowTheirSortOrderWhateverTheNodeIDsAndRowOrder)
{
    std::vector<tsTreeRow> a;
    // The IDs fall while the sort order rises from -3 to -1, so sorting by ID would give the
    // opposite result.
    a.push_back(tRow(5, 5, 10000, L"900", -3));
    a.push_back(tRow(5, 5, 10000, L"800", -2));
    // Comes before the row that creates node 700, so the loader cannot rely on a parent being
    // there when its child's row is read.
    a.push_back(tRow(700, 5, 13, L"under a later parent", -1));
    a.push_back(tRow(5, 5, 10000, L"700", -1));
    // No row creates node 9999. The text is not lost but ends up directly below the entry, after
    // the other children.
    a.push_back(tRow(9999, 5, 13, L"orphan", -1));
    ASSERT_TRUE(Load(std::move(a)));
    EXPECT_EQ(tShape(tEntry(d.doc, 5)), L"Sense900,Sense800,Sense700('under a later parent'),'orphan'");
    EXPECT_TRUE(s.IsEntryLoaded(5));
}

TEST_F(ProcessLoadRows, ReferencesSensesListsAndUnknownRows)
{
    std::vector<tsTreeRow> a;
    // The rows that cannot be placed are mixed with good ones. They are dropped one by one, and
    // the load as a whole still succeeds.
    a.push_back(tRow(5, 5, 10000, L"500", -2));
    a.push_back(tRow(5, 5, 10001, L"501", -1));
    a.push_back(tRow(5, 5, 77777, L"502", -1)); // an element type the schema lacks
    a.push_back(tRow(500, 5, 11, std::wstring(L"12") + SEP + L"15", 0));
    a.push_back(tRow(500, 5, 10, L"def", 0));
    a.push_back(tRow(500, 5, 4242, L"no such attribute", 0));
    a.push_back(tRow(4444, 5, 10, L"no such node", 0));
    a.push_back(tRow(500, 5, 2, L"60", 1)); // not a references node
    // A sense belongs to the reference row before it in the same node. Here there is none yet, so
    // the 9 turns up nowhere.
    a.push_back(tRow(501, 5, -1, L"9", 1)); // sense before any entry
    a.push_back(tRow(501, 5, 2, L"40", 2));
    // This row and the next attach to entry 40, the last reference read. The row for entry 50 then
    // starts a new reference without senses.
    a.push_back(tRow(501, 5, -1, L"41", 3));
    a.push_back(tRow(501, 5, -1, L"42", 4));
    a.push_back(tRow(501, 5, 3, L"50", 5));
    a.push_back(tRow(8888, 5, 2, L"40", 6)); // references node absent
    ASSERT_TRUE(Load(std::move(a)));
    tcEntry* p5 = tEntry(d.doc, 5);
    EXPECT_EQ(tShape(p5), L"Sense500,References501");
    tcNode* pSense = p5->GetChild(0);
    tcElement* pSenseType = pSense->GetElement();
    EXPECT_EQ(pSense->GetAttributeRawAsString(pSenseType->FindAttributeByID(10), SEP), L"def");
    // The second argument is the separator for the output: the value stored with SEP comes back
    // joined by a comma. Raw means the item IDs 12 and 15, not the names law and art.
    EXPECT_EQ(pSense->GetAttributeRawAsString(pSenseType->FindAttributeByID(11), L","), L"12,15");
    EXPECT_EQ(tRefs(p5->GetChild(1)), L"{2:40,41,42}{3:50}");
    // The headword comes from the entries table, and loading tree rows leaves it as it was.
    EXPECT_STREQ(p5->GetLemmaSign(), L"five");
}

TEST_F(ProcessLoadRows, SkippedRowsLoadedCheckedOutDeletedAndMissingEntries)
{
    tcEntry* p40 = tEntry(d.doc, 40);
    tcEntry* p50 = tEntry(d.doc, 50);
    tcEntry* p60 = tEntry(d.doc, 60);
    // The maps are filled by hand to put the entries into their states without the calls that
    // normally lead there.
    s.m_mapCheckedOut[50] = p50;
    s.m_mapLoadedEntries[40] = p40;
    // The entry leaves the document, but the object stays alive, since its children are counted
    // further down.
    d.doc.DeleteTreeFromDoc(p60);
    std::vector<tsTreeRow> a;
    a.push_back(tRow(40, 40, 10000, L"410", -1));
    a.push_back(tRow(50, 50, 10000, L"510", -1));
    a.push_back(tRow(60, 60, 10000, L"610", -1));
    a.push_back(tRow(123, 123, 10000, L"1230", -1)); // no such entry at all
    // Comes last on purpose: the four entries skipped before it must not keep this one from being
    // loaded.
    a.push_back(tRow(5, 5, 10000, L"500", -1));
    ASSERT_TRUE(Load(std::move(a)));
    EXPECT_EQ(p40->GetNumChildren(), 0u) << "loaded";
    EXPECT_EQ(p50->GetNumChildren(), 0u) << "checked out";
    EXPECT_EQ(p60->GetNumChildren(), 0u) << "deleted";
    EXPECT_EQ(tShape(tEntry(d.doc, 5)), L"Sense500");
    std::vector<tsTreeRow> b;
    b.push_back(tRow(50, 50, 10000, L"510", -1));
    // The same kind of row that was skipped above is now applied, because the second argument of
    // Load is passed on as force.
    ASSERT_TRUE(Load(std::move(b), true));
    EXPECT_EQ(tShape(p50), L"Sense510") << "force applies a checked-out entry's rows";
    // Even a forced load does not put the entry into the loaded map, so an entry does not stand in
    // both maps.
    EXPECT_EQ(s.m_mapLoadedEntries.count(50), 0u);
}

TEST_F(ProcessLoadRows, EntriesAreFoundAfterOthersLeftTheirSection)
{
    // The first load learns where the entries stand: fifty, five, forty,
    // sixty; then fifty goes and the others move up.
    std::vector<tsTreeRow> a;
    a.push_back(tRow(5, 5, 10000, L"500", -1));
    ASSERT_TRUE(Load(std::move(a)));
    tcEntry* p50 = tEntry(d.doc, 50);
    // Forty moves from position 2 to 1 and sixty from 3 to 2, so positions remembered from the
    // first load no longer fit.
    d.doc.DeleteTreeFromDoc(p50);
    std::vector<tsTreeRow> b;
    b.push_back(tRow(40, 40, 10000, L"410", -1));
    // A row for the deleted entry stands between the others. It must be skipped and not land in
    // whichever entry now has its old place.
    b.push_back(tRow(50, 50, 10000, L"510", -1));
    b.push_back(tRow(60, 60, 10000, L"610", -1));
    ASSERT_TRUE(Load(std::move(b)));
    EXPECT_EQ(tShape(tEntry(d.doc, 40)), L"Sense410");
    EXPECT_EQ(tShape(tEntry(d.doc, 60)), L"Sense610");
    // Five was loaded first and moved up as well. Its content must not be changed by the second
    // load.
    EXPECT_EQ(tShape(tEntry(d.doc, 5)), L"Sense500");
    EXPECT_EQ(p50->GetNumChildren(), 0u) << "deleted";
    EXPECT_FALSE(s.IsEntryLoaded(50));
}

TEST_F(ProcessLoadRows, EmptyingKeepsTheHeadwordAndResetsOtherValues)
{
    std::vector<tsTreeRow> a;
    a.push_back(tRow(5, 5, 10000, L"500", -1));
    a.push_back(tRow(500, 5, 10, L"first", 0));
    ASSERT_TRUE(Load(std::move(a)));
    // Without this, entry 5 would count as loaded and the second load would skip its rows.
    s.m_mapLoadedEntries.clear();
    std::vector<tsTreeRow> b;
    b.push_back(tRow(5, 5, 10000, L"501", -1));
    ASSERT_TRUE(Load(std::move(b)));
    tcEntry* p5 = tEntry(d.doc, 5);
    // Sense 500 is gone and not just joined by 501: a load empties the entry before it fills it.
    EXPECT_EQ(tShape(p5), L"Sense501");
    // The definition belonged to the old sense, and no row of the second load sets one.
    EXPECT_EQ(p5->GetChild(0)->GetAttributeRawAsString(p5->GetChild(0)->GetElement()->FindAttributeByID(10), SEP), L"");
    EXPECT_STREQ(p5->GetLemmaSign(), L"five");
}

// ==== the statement ===========================================================

TEST(EntryLoadQuery, TheStatementPerDialect)
{
    // The first half of the union finds the entries that entry 5 refers to, the second those that
    // refer to it. A positive sort order with a type other than -1 picks reference rows and leaves
    // out their senses.
    struct tsCase
    {
        const char* sWhat;
        tsEntryQueryDialect d;
        // When false, the statement also asks for the entry's own rows. When true, that part is
        // missing and the entries in aExclude are left out with NOT IN.
        bool bPresent;
        std::wstring sWant;
    };
    // Passed in all four cases, but it shows up in the two statements where the entry is present.
    const std::vector<unsigned> aExclude{17, 23, 5};
    const tsCase aCases[] = {
        {"PostgreSQL, absent: the indexed form of the data text",
         {DBMS_POSTGRES, false, L"", L"", L"wq_tree", 15},
         false,
         L"SELECT DISTINCT wq_tree.* from wq_tree, (SELECT data AS entry_id FROM wq_tree WHERE (entry_id = '5' and "
         L"sortorder > 0 and type_id != -1) union SELECT entry_id FROM wq_tree WHERE ((sortorder > 0 and type_id != -1 "
         L"and substr(data,1,500) = '5') or (entry_id = '5'))) temp WHERE wq_tree.entry_id = temp.entry_id ORDER BY "
         L"wq_tree.entry_id,wq_tree.node_id,wq_tree.sortorder"},
        {"plain, present",
         {DBMS_MY_SQL, false, L"", L"", L"wq_tree", 10},
         true,
         L"SELECT DISTINCT wq_tree.* from wq_tree, (SELECT data AS entry_id FROM wq_tree WHERE (entry_id = '5' and "
         L"sortorder > 0 and type_id != -1) union SELECT entry_id FROM wq_tree WHERE ((sortorder > 0 and type_id != -1 "
         L"and data = '5') )AND entry_id NOT IN('17','23','5')) temp WHERE wq_tree.entry_id = temp.entry_id ORDER BY "
         L"wq_tree.entry_id,wq_tree.node_id,wq_tree.sortorder"},
        {"Oracle",
         {DBMS_ORACLE, true, L"to_char(", L")", L"T", 19},
         false,
         L"SELECT DISTINCT T.\"node_id\",T.\"entry_id\",T.\"type_id\",to_char(T.\"data\"),T.\"sortorder\" from T, "
         L"(SELECT to_char(\"data\") AS \"entry_id\" FROM T WHERE (\"entry_id\" = '5' and \"sortorder\" > 0 and "
         L"\"type_id\" != -1) union SELECT to_char(\"entry_id\") FROM T WHERE ((\"sortorder\" > 0 and \"type_id\" != -1 "
         L"and to_char(\"data\") = '5') or (\"entry_id\" = '5'))) temp WHERE T.\"entry_id\" = temp.\"entry_id\" ORDER "
         L"BY T.\"entry_id\",T.\"node_id\",T.\"sortorder\""},
        {"SQL Server 8",
         {DBMS_MS_SQL_SERVER, true, L"CAST(", L" AS NVARCHAR)", L"T", 8},
         true,
         L"SELECT T.* from T, (SELECT CAST(\"data\" AS NVARCHAR) AS \"entry_id\" FROM T WHERE (\"entry_id\" LIKE '5' "
         L"and \"sortorder\" > 0 and \"type_id\" != -1) union SELECT CAST(\"entry_id\" AS NVARCHAR) FROM T WHERE "
         L"((\"sortorder\" > 0 and \"type_id\" != -1 and \"data\" LIKE '5') )AND \"entry_id\" NOT "
         L"IN('17','23','5')) temp WHERE T.\"entry_id\" LIKE temp.\"entry_id\" ORDER BY "
         L"T.\"entry_id\",T.\"node_id\",T.\"sortorder\""},
    };
    // Compared as whole texts, so a change in spacing or brackets fails too. The label tells which
    // dialect it was.
    for (const tsCase& c : aCases)
        EXPECT_EQ(tODBCEntryQuery(c.d, 5, c.bPresent, aExclude), c.sWant) << c.sWhat;
}

TEST(EntryLoadQuery, BatchesWorkersAndProgressTexts)
{
    EXPECT_EQ(tODBCBatchWhere(false, {12, 15, 16}, 0, 3), L"entry_id IN('12','15','16')");
    // Starts at index 1, so the first 12 is left out. The second 12 lies in the range and stays:
    // IDs are written as given, without removing duplicates.
    EXPECT_EQ(tODBCBatchWhere(true, {12, 15, 16, 12}, 1, 4), L"\"entry_id\" IN('15','16','12')");
    // The columns are IDs, batch size, worker tables and the expected number of workers. The
    // values fit IDs divided by batch size, cut to a whole number, at most the number of tables
    // and at least 1: 250 / 200 gives 1, and 2000 / 200 gives 10, held down to 6.
    const int aWorkers[][4] = {{150, 200, 6, 1}, {250, 200, 6, 1}, {2000, 200, 6, 6}, {2000, 200, 0, 1}, {0, 200, 6, 1}};
    for (const auto& w : aWorkers)
        EXPECT_EQ(tODBCBulkWorkers(w[0], w[1], w[2]), w[3]) << w[0] << " IDs, " << w[2] << " tables";
    // The percentages fit (done - 1) * 100 / total, cut to a whole number: 999 * 100 / 1000 gives
    // 99 and 9 * 100 / 10 gives 90. So a finished load does not show 100%.
    EXPECT_EQ(tODBCBulkProgressText(1000, 1000, 250.0, 4), L"99% 1000/1000. 250 entries/second.");
    EXPECT_EQ(tODBCBulkProgressText(10, 10, 2.0, 30), L"90% 10/10. 2 entries/second.");
    // 800 entries are left at 10 a second, which is 80 seconds or 01:20. With the 20 seconds
    // already spent the total is 100 seconds or 01:40.
    EXPECT_EQ(tODBCBulkProgressText(200, 1000, 10.0, 20),
              L"19% 200/1000. 10 entries/second. Elapsed:20s ~Remaining:01:20 ~Total:01:40");
    // One entry is left, under four seconds of work, and the remaining and total times are
    // missing. 3725 seconds are 1 hour, 2 minutes and 5 seconds, and the rate of 0.268 is cut to
    // 0.
    EXPECT_EQ(tODBCBulkProgressText(999, 1000, 0.268, 3725),
              L"99% 999/1000. 0 entries/second. Elapsed:1:02:05");
    // Below a minute the text is plain seconds. From there on it is minutes and seconds: 75 is 60
    // + 15.
    EXPECT_EQ(tFormatDuration(59), L"59s");
    EXPECT_EQ(tFormatDuration(75), L"01:15");
}

// ==== on demand, in bulk, restore: on every backend ===========================

TEST_P(EntryLoad, LoadEntryBringsTheEntryAndItsNeighbours)
{
    OPEN_OR_SKIP(fx);
    tTermbase(fx);
    tcTestDocument d;
    tcODBC s;
    ASSERT_EQ(tOpen(s, d.doc, fx).back(), 0);
    tcEntry* p5 = tEntry(d.doc, 5);
    bool bInvalidated = true;
    ASSERT_TRUE(s.LoadEntry(p5, bInvalidated, true));
    EXPECT_FALSE(bInvalidated);
    EXPECT_EQ(tShape(p5), L"Sense500('hello'),References501");
    EXPECT_EQ(tRefs(p5->GetChild(1)), L"{2:40,41,42}{3:50}");
    EXPECT_EQ(p5->GetChild(0)->GetAttributeRawAsString(p5->GetChild(0)->GetElement()->FindAttributeByID(11), L","),
              L"12,15");
    // Entry 40 comes along because 5 refers to it. Entry 60 has no reference in either direction
    // and stays a shell.
    EXPECT_TRUE(s.IsEntryLoaded(40));
    EXPECT_TRUE(s.IsEntryLoaded(50)) << "refers to 5 and is referred to";
    EXPECT_FALSE(s.IsEntryLoaded(60));
    // The neighbours get their full content and are not merely marked as loaded.
    EXPECT_EQ(tShape(tEntry(d.doc, 40)), L"Sense41,Sense42");
    // Again: the loaded neighbours are left out, the entry keeps its content.
    ASSERT_TRUE(s.LoadEntry(p5, bInvalidated, true));
    EXPECT_EQ(tShape(p5), L"Sense500('hello'),References501");
    EXPECT_EQ(tShape(tEntry(d.doc, 40)), L"Sense41,Sense42");
}

TEST_P(EntryLoad, LoadAllOnWorkerConnectionsAndOnTheMainOne)
{
    OPEN_OR_SKIP(fx);
    tTermbase(fx);
    // The same load runs once with three worker connections and once with none, and has to give
    // the same document.
    for (int nThreads : {3, 0})
    {
        tcTestDocument d;
        tcODBC s;
        s.m_nNumThreads = nThreads;
        ASSERT_EQ(tOpen(s, d.doc, fx).back(), 0);
        // Four entries in batches of two make two batches, so two of the three workers get
        // something to do.
        s.m_nEntryBatchSize = 2;
        // Both start as true, so the call must set them itself to pass.
        bool bCancelled = true, bInvalidated = true;
        ASSERT_TRUE(s.LoadAll(nullptr, false, nullptr, bCancelled, bInvalidated));
        EXPECT_FALSE(bCancelled);
        for (unsigned n : {5u, 40u, 50u, 60u})
            EXPECT_TRUE(s.IsEntryLoaded(n)) << n << " threads " << nThreads;
        EXPECT_EQ(tShape(tEntry(d.doc, 5)), L"Sense500('hello'),References501");
        EXPECT_EQ(s.m_LastBulkPass.nBatches, 2);
        // The number of rows tTermbase puts into the tree table: 9 for entry 5, 2 each for 40 and
        // 50, and 1 for 60.
        EXPECT_EQ(s.m_LastBulkPass.nRows, 14);
        // The main connection does the reading just when there are no worker tables.
        EXPECT_EQ(s.m_LastBulkPass.bMainConnection, s.m_apWorkerTreeTables.empty());
        if (nThreads)
        {
            EXPECT_EQ(s.m_apWorkerTreeTables.size(), 3u);
            EXPECT_EQ(s.m_LastBulkPass.nWorkers, 2);
        }
        // Nothing left to load: no pass.
        s.m_LastBulkPass = tsBulkPassInfo();
        ASSERT_TRUE(s.LoadAll(nullptr, false, nullptr, bCancelled, bInvalidated));
        EXPECT_EQ(s.m_LastBulkPass.nBatches, 0);
    }
}

TEST_P(EntryLoad, AFailingBatchQueryFailsTheLoad)
{
    OPEN_OR_SKIP(fx);
    tTermbase(fx);
    tcTestDocument d;
    tcODBC s;
    s.m_nNumThreads = 2;
    ASSERT_EQ(tOpen(s, d.doc, fx).back(), 0);
    // The open's reads left SQLite's read lock on the main connection.
    s.m_pDb->CommitTrans();
    // Dropped after the open, so the document is there and the failure comes from the batch query.
    ASSERT_TRUE(fx.Exec(L"DROP TABLE " + fx.Prefix() + L"tree"));
    bool bCancelled = false, bInvalidated = false;
    EXPECT_FALSE(s.LoadAll(nullptr, false, nullptr, bCancelled, bInvalidated));
    // A failed load must not mark entries as loaded, or they would be taken for complete while
    // still empty.
    EXPECT_FALSE(s.IsEntryLoaded(5));
}

TEST_P(EntryLoad, RestoreInItsFourStates)
{
    OPEN_OR_SKIP(fx);
    tTermbase(fx);
    tcTestDocument d;
    tcODBC s;
    ASSERT_EQ(tOpen(s, d.doc, fx).back(), 0);
    EXPECT_TRUE(s.CanRestore());
    // Unsaved changes to the DTD rule out restoring, as the stored rows belong to the stored DTD.
    d.doc.m_bDTDChanged = true;
    EXPECT_FALSE(s.CanRestore());
    d.doc.m_bDTDChanged = false;
    tcEntry* p5 = tEntry(d.doc, 5);
    tcEntry* p40 = tEntry(d.doc, 40);
    // Neither loaded nor checked out: the stored rows come in.
    EXPECT_EQ(s.Restore(p5), p5);
    EXPECT_EQ(tShape(p5), L"Sense500('hello'),References501");
    // Restoring fills the entry but does not enter it in the loaded map.
    EXPECT_EQ(s.m_mapLoadedEntries.count(5), 0u);
    // Checked out with local edits and a changed headword.
    s.m_mapCheckedOut[5] = p5;
    p5->SetLemmaSign(L"edited");
    // Fetched before the removal, which only detaches the node. The test then owns it and deletes
    // it.
    tcNode* pGone = p5->GetChild(0);
    p5->RemoveChildByIndex(0);
    delete pGone;
    // Set so that the check below can show that the restore clears it.
    p5->SetChanged(true, false);
    EXPECT_EQ(s.Restore(p5), p5);
    EXPECT_EQ(tShape(p5), L"Sense500('hello'),References501");
    // Unlike the loading of tree rows, a restore brings back the stored headword as well.
    EXPECT_STREQ(p5->GetLemmaSign(), L"five");
    EXPECT_FALSE(p5->HasChanged());
    EXPECT_EQ(s.m_mapLoadedEntries.count(5), 0u);
    // Loaded but not checked out: restored in full, not left empty.
    bool bInvalidated = false;
    ASSERT_TRUE(s.LoadEntry(p40, bInvalidated, false));
    // Makes sure that the entry really is in the loaded state, which is the case to be tested.
    ASSERT_EQ(s.m_mapLoadedEntries.count(40), 1u);
    EXPECT_EQ(s.Restore(p40), p40);
    EXPECT_EQ(tShape(p40), L"Sense41,Sense42");
    // Loaded and checked out: nothing restored.
    s.m_mapLoadedEntries[40] = p40;
    s.m_mapCheckedOut[40] = p40;
    EXPECT_EQ(s.Restore(p40), nullptr);
    // A refused restore leaves the content alone and does not empty the entry first.
    EXPECT_EQ(tShape(p40), L"Sense41,Sense42");
    // A new entry.
    s.m_mapCheckedOut.erase(40);
    s.m_mapLoadedEntries.erase(40);
    p40->SetNew(true, false);
    EXPECT_EQ(s.Restore(p40), nullptr);
    EXPECT_EQ(s.Restore(nullptr), nullptr);
}

// Runs the tests of this suite once per backend and skips those that cannot be reached. The
// backend name becomes part of the test name, so it may contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Backends, EntryLoad,
                         ::testing::Values(BACKEND_SQLITE, BACKEND_POSTGRESQL, BACKEND_MARIADB),
                         [](const ::testing::TestParamInfo<teBackend>& i) { return std::string(BackendName(i.param)); });

TEST(EntryLoadIndexes, PostgreSQLGetsAPlainIndexOnTheTreeEntryColumn)
{
    tcNoUserInteraction noUser;
    tcDbDocumentFixture fx;
    std::string sWhy;
    if (!fx.Create(BACKEND_POSTGRESQL, 3.1f, &sWhy))
        GTEST_SKIP() << sWhy;
    std::wstring sTable = fx.Prefix() + L"tree";
    // PostgreSQL folds unquoted names to lower case, and the catalogue comparison below is exact,
    // so the prefix has to be folded in the same way.
    std::transform(sTable.begin(), sTable.end(), sTable.begin(), ::towlower);
    ASSERT_TRUE(fx.Db()->ExecSql(L"SELECT indexdef FROM pg_indexes WHERE tablename = '" + sTable + L"'"));
    std::vector<std::wstring> aDefs;
    // One row per index of the table, with its full definition as text.
    while (fx.Db()->GetNext())
    {
        std::wstring s;
        fx.Db()->GetDataText(1, s);
        aDefs.push_back(s);
    }
    fx.Db()->CommitTrans();
    bool bPlain = false, bSubstr = false;
    for (const std::wstring& s : aDefs)
    {
        // A plain index has the column alone in the brackets. The test for substr keeps a
        // definition that contains both forms from counting as plain.
        bPlain = bPlain || (s.find(L"(entry_id)") != std::wstring::npos && s.find(L"substr") == std::wstring::npos);
        bSubstr = bSubstr || (s.find(L"substr(") != std::wstring::npos && s.find(L"entry_id") != std::wstring::npos);
    }
    EXPECT_TRUE(bPlain) << "equality and IN() on entry_id can use it";
    EXPECT_TRUE(bSubstr) << "the older form stays";
}
