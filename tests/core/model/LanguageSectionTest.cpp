/*
 * Exercises the ordered entry list of a dictionary section: comparing lemma signs, inserting,
 * numbering homonyms, re-sorting, searching, and keeping its attribute descriptors in step with
 * the schema. Most tests build a tcSectionDoc, whose comparer goes by character code, fill the
 * section and compare it with a Listing of "lemma/number" strings, where number 0 means
 * unnumbered. Entries put in through InsertEntry land in order, while those put in through
 * AddChildLast stay where they are until ResortEntries runs. Two tests run random data through two
 * sections side by side. Events and the check-out hook are global, so tests that watch them record
 * calls around the step under test.
 */
#include "io/vkCheckout.h"
#include "languages/vkSort.h"
#include "model/vkCheckoutController.h"
#include "model/vkSortMethod.h"

#include "../../support/DocTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <random>

namespace
{
using qdoc::Listing;
using qdoc::tcEventRecorder;
using qdoc::tcTestDoc;

// Compares by character code and remembers the last texts it was given.
struct tcCodeSort : tcSort
{
    std::wstring sLastA, sLastB;
    int Cmp(const wchar_t* a, const wchar_t* b) override
    {
        sLastA = a;
        sLastB = b;
        int r = std::wcscmp(a, b);
        // wcscmp promises only the sign of its result. The tests expect exactly -1, 0 or 1, so the
        // result is folded to these.
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
};

// A document with one section sorted by character code.
struct tcSectionDoc : tcTestDoc
{
    tcSortMethod method;
    // Kept as a member as well as given to the method, so that a test can read the last compared
    // texts.
    tcCodeSort* pSort = new tcCodeSort;
    tcLanguage* s = nullptr;

    tcSectionDoc()
    {
        method.SetSort(pSort);
        pRoot->CreateMonolingual(L"D", L"L", 0, L"", L"");
        s = pRoot->GetLanguage(0);
        s->SetSortMethod(&method);
    }
    // Goes through InsertEntry, so the comparer decides the position. Tests that need a list out
    // of order call AddChildLast themselves.
    tcEntry* Add(const wchar_t* sLemma, int nHom = 0)
    {
        tcEntry* e = Entry(sLemma, nHom);
        s->InsertEntry(e);
        return e;
    }
};

TEST(LanguageSectionTest, MarkupCodesAreIgnoredWhenLemmaSignsAreCompared)
{
    tcSectionDoc t;
    struct
    {
        const wchar_t* sIn;
        const wchar_t* sSeen;
    } cases[] = {
        {L"%bword%b", L"word"}, {L"%%b", L"%b"},      {L"end%", L"end%"},   {L"%xy", L"%xy"},
        {L"%Bbo%Ild", L"bold"}, {L"a%%", L"a%"},      {L"%k%l%n%r%s%u", L""}, {L"%", L"%"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::string(c.sIn, c.sIn + std::wcslen(c.sIn)));
        // The result does not matter here. The call only makes the comparer record the text it
        // receives as its first argument.
        t.s->CmpLemmaSignsSS(c.sIn, L"z");
        EXPECT_EQ(c.sSeen, t.pSort->sLastA);
    }
    EXPECT_EQ(0, t.s->CmpLemmaSignsSS(L"%bword%b", L"word"));
    // A null lemma sign sorts after a text, and two nulls are equal.
    EXPECT_EQ(1, t.s->CmpLemmaSignsSS(nullptr, L"a"));
    EXPECT_EQ(-1, t.s->CmpLemmaSignsSS(L"a", nullptr));
    EXPECT_EQ(0, t.s->CmpLemmaSignsSS(nullptr, nullptr));
    // Entry comparison publishes the entries only while it runs.
    tcEntry* a = t.Entry(L"a");
    tcEntry* b = t.Entry(L"b");
    EXPECT_EQ(-1, t.s->CmpLemmaSigns(a, b));
    // These globals must be null again after the comparison, or they would still point at the
    // entries deleted below.
    EXPECT_EQ(nullptr, gCurrentSortCmp1);
    EXPECT_EQ(nullptr, gCurrentSortSection);
    // Neither entry was inserted into the section, so the test deletes them itself.
    delete a;
    delete b;
}

// Insertion places a new entry after every entry that compares less or
// equal under the insertion tie-break.
TEST(LanguageSectionTest, InsertionTieBreaksAsATable)
{
    // Pairs are lemma sign and homonym number, and nPosition is the index the new entry must get.
    // In the fourth row the existing a/0 counts as less than the new a/3, so a/3 goes to position
    // 1 even though a full sort would put the unnumbered entry first.
    struct
    {
        std::vector<std::pair<const wchar_t*, int>> aExisting;
        std::pair<const wchar_t*, int> inserted;
        int nPosition;
    } cases[] = {
        {{{L"a", 1}, {L"a", 2}}, {L"a", 0}, 2}, // unnumbered after every numbered homonym
        {{{L"a", 1}, {L"a", 2}}, {L"a", 1}, 1}, // equal number: after the equal one
        {{{L"a", 0}}, {L"a", 0}, 1},
        {{{L"a", 0}}, {L"a", 3}, 1},
        {{{L"a", 2}, {L"a", 3}}, {L"a", 1}, 0},
        {{{L"b", 0}}, {L"a", 0}, 0},
        {{{L"a", 0}, {L"c", 0}}, {L"b", 0}, 1},
        {{}, {L"a", 0}, 0},
    };
    for (const auto& c : cases)
    {
        tcSectionDoc t;
        for (const auto& e : c.aExisting)
            t.Add(e.first, e.second);
        tcEntry* e = t.Entry(c.inserted.first, c.inserted.second);
        EXPECT_EQ(c.nPosition, t.s->InsertEntry(e));
        EXPECT_EQ(e, t.s->GetEntry(c.nPosition));
    }

    tcSectionDoc t;
    tcEntry* u = t.Entry(L"a");
    tcEntry* n = t.Entry(L"a", 1);
    // Sorting order puts the unnumbered entry first, insertion puts it last.
    EXPECT_EQ(-1, t.s->CmpLemmaSignsAndHomNum(u, n));
    // The insertion comparison answers -1 whichever of the two comes first, so an existing entry
    // stays ahead of a new one when just one of them is numbered. It is therefore no consistent
    // order for sorting, and ResortEntries below gives the opposite result for this pair.
    EXPECT_EQ(-1, t.s->CmpLemmaSignsAndHomNumInsert(n, u));
    EXPECT_EQ(-1, t.s->CmpLemmaSignsAndHomNumInsert(u, n));
    t.s->InsertEntry(n);
    t.s->InsertEntry(u);
    EXPECT_EQ((std::vector<std::wstring>{L"a/1", L"a/0"}), Listing(t.s));
    t.s->ResortEntries(false, false, false);
    EXPECT_EQ((std::vector<std::wstring>{L"a/0", L"a/1"}), Listing(t.s));
}

TEST(LanguageSectionTest, HomonymNumbersAsATable)
{
    // A run of several homonyms is numbered from 1 in list order, and a lone entry gets 0. Only
    // entries whose number changes are reported: 2, 2, 5 becomes 1, 2, 3, and the middle entry
    // already had its 2, so positions 0 and 2 are listed.
    struct
    {
        std::vector<int> aBefore;
        std::vector<int> aAfter;
        std::vector<int> aReported; // positions
    } cases[] = {
        {{3}, {0}, {0}},
        {{0}, {0}, {}},
        {{2, 2, 5}, {1, 2, 3}, {0, 2}},
        {{1, 2}, {1, 2}, {}},
        {{0, 0}, {1, 2}, {0, 1}},
    };
    for (const auto& c : cases)
    {
        tcSectionDoc t;
        std::vector<tcEntry*> a;
        for (int h : c.aBefore)
            a.push_back(t.Add(L"w", h));
        // A lone entry with number 4 would itself drop to 0 if it were renumbered. It is missing
        // from the expected list, so the call must stay within the run of a[0].
        t.Add(L"other", 4);
        std::vector<tcEntry*> changed;
        t.s->FixHomonymNumbers(a[0], changed);
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_EQ(c.aAfter[i], a[i]->GetHomNum());
        std::vector<tcEntry*> want;
        for (int i : c.aReported)
            want.push_back(a[size_t(i)]);
        EXPECT_EQ(want, changed);
        for (tcEntry* e : changed)
            EXPECT_TRUE(e->HasChanged());
    }
}

TEST(LanguageSectionTest, ChangedLemmaSignMovesTheEntryAndRenumbersBothGroups)
{
    {
        tcSectionDoc t;
        tcEntry* x1 = t.Add(L"x", 1);
        tcEntry* x2 = t.Add(L"x", 2);
        tcEntry* x3 = t.Add(L"x", 3);
        tcEntry* y = t.Add(L"y");
        tcEventRecorder rec({&Evt_NodeInserted, &Evt_NodeRemoved, &Evt_NodePostRemove});
        // The sign changes while the entry still stands among the x entries. OnLemmaSignChanged
        // then has to move it, and the recorder proves that the move raises no node events.
        x2->SetLemmaSign(L"y");
        std::vector<tcEntry*> changed;
        t.s->OnLemmaSignChanged(x2, changed);
        EXPECT_TRUE(rec.aCalls.empty());
        // Once x2 has left, x3 closes the gap and goes from 3 to 2. In the y run the unnumbered y
        // becomes 1, and x2 lands behind it with the 2 it already carried. So x3 and y are
        // reported, and x2 is not.
        EXPECT_EQ((std::vector<std::wstring>{L"x/1", L"x/2", L"y/1", L"y/2"}), Listing(t.s));
        EXPECT_EQ(x1, t.s->GetEntry(0));
        EXPECT_EQ(x3, t.s->GetEntry(1));
        EXPECT_EQ(y, t.s->GetEntry(2));
        EXPECT_EQ(x2, t.s->GetEntry(3));
        EXPECT_EQ((std::vector<tcEntry*>{x3, y}), changed);
    }
    {
        tcSectionDoc t;
        t.Add(L"x", 1);
        tcEntry* x2 = t.Add(L"x", 2);
        t.Add(L"x", 3);
        t.Add(L"y");
        x2->SetLemmaSign(L"y");
        std::vector<tcEntry*> changed;
        // With false as the last argument the entry moves but the numbers stay: x/3 keeps its gap,
        // y remains unnumbered and x2 takes its 2 along.
        t.s->OnLemmaSignChanged(x2, changed, false);
        EXPECT_EQ((std::vector<std::wstring>{L"x/1", L"x/3", L"y/0", L"y/2"}), Listing(t.s));
        // What the search found with the new lemma sign at the old place.
        EXPECT_EQ((std::vector<tcEntry*>{x2}), changed);
    }
}

TEST(LanguageSectionTest, ResortSortsWithoutNodeEventsAndRenumbersOnRequest)
{
    tcSectionDoc t;
    // Appended out of order, as a loader would.
    const wchar_t* aLemmas[] = {L"c", L"a", L"b", L"a"};
    for (const wchar_t* s : aLemmas)
        t.s->AddChildLast(t.Entry(s));
    tcEventRecorder rec({&Evt_NodeInserted, &Evt_NodeRemoved, &Evt_LemmasResorted, &Evt_AttributeModified});
    // With all three flags false the call only reorders. The equal a entries stay at 0 and none of
    // the recorded events fire.
    t.s->ResortEntries(false, false, false);
    EXPECT_EQ((std::vector<std::wstring>{L"a/0", L"a/0", L"b/0", L"c/0"}), Listing(t.s));
    EXPECT_TRUE(rec.aCalls.empty());

    // The two a entries become 1 and 2, while b and c are alone and already 0. That gives two
    // attribute events.
    t.s->ResortEntries(true, true, true);
    EXPECT_EQ((std::vector<std::wstring>{L"a/1", L"a/2", L"b/0", L"c/0"}), Listing(t.s));
    EXPECT_TRUE(t.s->GetEntry(0)->HasChanged());
    // Must stop the test on failure, because the next line reads the first recorded call.
    ASSERT_EQ(1, rec.Count(L"Evt_LemmasResorted"));
    EXPECT_EQ(t.s, std::get<1>(rec.aCalls[0]));
    // The renumbering's attribute events arrive after the re-sort event.
    EXPECT_EQ(2, rec.Count(L"Evt_AttributeModified"));
    EXPECT_EQ(0, rec.Count(L"Evt_NodeInserted"));
}

// What the shared-source check-out saw: each entry and whether it was already
// marked changed when it was offered.
std::vector<std::pair<tcNode*, bool>> g_aOffered;
// Works as a free function without state of its own, so it writes to the global list, which is
// cleared before each use. HasChanged is read at the moment of the offer, since by the end of the
// re-sort the entry is marked and the order could no longer be seen.
void RecordOffer(tcNode* pEntry)
{
    g_aOffered.push_back({pEntry, static_cast<tcEntry*>(pEntry)->HasChanged()});
}

TEST(LanguageSectionTest, ResortOffersRenumberedEntriesForCheckoutOnlyWhenMarking)
{
    // An offer needs both flags: renumbering without marking, or marking without renumbering,
    // offers nothing.
    struct
    {
        bool bFix, bMark;
        size_t nOffered;
    } cases[] = {{true, true, 3}, {true, false, 0}, {false, true, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fix " << c.bFix << " mark " << c.bMark);
        tcSectionDoc t;
        t.s->AddChildLast(t.Entry(L"b", 4));
        t.s->AddChildLast(t.Entry(L"a"));
        t.s->AddChildLast(t.Entry(L"c"));
        t.s->AddChildLast(t.Entry(L"a", 1));
        g_aOffered.clear();
        tSetSharedSourceCheckout(&RecordOffer);
        t.s->ResortEntries(c.bFix, false, c.bMark);
        // Comes before the ASSERT below, which returns from the test on failure and would
        // otherwise skip this call and leave the recorder in place.
        tInstallSharedSourceCheckout();
        ASSERT_EQ(c.nOffered, g_aOffered.size());
        // The checks below read offers 0 to 2, so the cases without offers end here.
        if (c.nOffered == 0)
            continue;
        // a/0 becomes 1 and a/1 becomes 2 (unnumbered sorts first), b/4 loses its number; c keeps 0.
        EXPECT_EQ((std::vector<std::wstring>{L"a/1", L"a/2", L"b/0", L"c/0"}), Listing(t.s));
        EXPECT_EQ(t.s->GetEntry(0), g_aOffered[0].first);
        EXPECT_EQ(t.s->GetEntry(1), g_aOffered[1].first);
        EXPECT_EQ(t.s->GetEntry(2), g_aOffered[2].first);
        for (const auto& offer : g_aOffered)
        {
            EXPECT_FALSE(offer.second) << "offered after it was marked";
            EXPECT_TRUE(static_cast<tcEntry*>(offer.first)->HasChanged());
        }
        // c was unnumbered and alone before the re-sort, so its number did not change and it must
        // not be marked.
        EXPECT_FALSE(t.s->GetEntry(3)->HasChanged());
    }
}

TEST(LanguageSectionTest, ExactFindsReturnTheWholeRunInListOrder)
{
    tcSectionDoc t;
    for (const wchar_t* s : {L"a", L"b", L"c", L"d", L"e", L"f", L"g"})
        t.Add(s);
    // New equal entries go behind the existing ones, so the run is d, d2, d3 at positions 3 to 5.
    tcEntry* d2 = t.Add(L"d");
    tcEntry* d3 = t.Add(L"d");
    std::vector<tcEntry*> hits = t.s->FindEntries(L"d");
    ASSERT_EQ(3u, hits.size());
    EXPECT_EQ(t.s->GetEntry(3), hits[0]);
    EXPECT_EQ(d3, hits[2]);
    EXPECT_TRUE(t.s->EntryExists(L"g"));
    // "dd" would sort between d and e, so a prefix match is not enough. The "h" below would sort
    // past the last entry, which tests the end of the list.
    EXPECT_FALSE(t.s->EntryExists(L"dd"));
    EXPECT_TRUE(t.s->FindEntries(L"h").empty());
    EXPECT_TRUE(t.s->FindEntries(nullptr).empty());
    EXPECT_EQ(3, t.s->GetNumExactHomonyms(d2));
    EXPECT_EQ(d2, t.s->FindEntryByID(d2->GetID()));
    EXPECT_EQ(nullptr, t.s->FindEntryByID(999999));

    // An entry outside the section has no index, although its sign matches three entries. It still
    // serves as a search key: FindAllExactHomonyms returns the three that are in the section and
    // not the foreign one.
    tcEntry* foreign = t.Entry(L"d");
    EXPECT_EQ(-1, t.s->FindLemmaIndex(foreign));
    std::vector<tcEntry*> run;
    t.s->FindAllExactHomonyms(foreign, run);
    EXPECT_EQ(3u, run.size());
    delete foreign;

    std::vector<tcEntry*> loose;
    tcEntry* cafe = t.Add(L"Caf\u00e9-au");
    // The loose search finds the entry in spite of its capital letter, accent and hyphen.
    t.s->FindEntriesInexactLinear(L"cafeau", loose);
    EXPECT_EQ((std::vector<tcEntry*>{cafe}), loose);
    // Emptied first, so that the final check shows that a null text adds nothing.
    loose.clear();
    t.s->FindEntriesInexact(nullptr, loose);
    t.s->FindEntriesInexactLinear(nullptr, loose);
    EXPECT_TRUE(loose.empty());
}

TEST(LanguageSectionTest, SectionWithoutSortMethodAppendsAndMatchesEverything)
{
    tcTestDoc t;
    t.pRoot->CreateMonolingual(L"D", L"L", 0, L"", L"");
    tcLanguage* s = t.pRoot->GetLanguage(0);
    s->SetSortMethod(nullptr);
    // The list is still empty, so there is nothing to match. Once it holds entries, any text
    // counts as equal to them, which is why "zzz" is found below and returns both.
    EXPECT_FALSE(s->EntryExists(L"x"));
    tcEntry* b = t.Entry(L"b");
    tcEntry* a = t.Entry(L"a", 3);
    // Without a sort method InsertEntry appends: b gets 0 and a gets 1, although a sorts first by
    // character code.
    EXPECT_EQ(0, s->InsertEntry(b));
    EXPECT_EQ(1, s->InsertEntry(a));
    EXPECT_TRUE(s->EntryExists(L"zzz"));
    EXPECT_EQ(2u, s->FindEntries(L"zzz").size());
    std::vector<tcEntry*> changed;
    // If renumbering took all entries as one run here, b and a would become 1 and 2. The unchanged
    // listing shows that it does nothing without a sort method.
    s->FixHomonymNumbers(a, changed);
    s->ResortEntries(true, true, false);
    EXPECT_EQ((std::vector<std::wstring>{L"b/0", L"a/3"}), Listing(s));
    EXPECT_TRUE(changed.empty());
}

// A sort method whose plug-in is not registered has no comparer.
TEST(LanguageSectionTest, SectionWhoseSortPluginIsMissingDoesNoHarm)
{
    tcTestDoc t;
    tcSortMethod missing;
    missing.Init(tSortGUIDFromHex("0102030405060708090A0B0C0D0E0F10"));
    ASSERT_EQ(nullptr, missing.GetSort());
    t.pRoot->CreateMonolingual(L"D", L"L", 0, L"", L"");
    tcLanguage* s = t.pRoot->GetLanguage(0);
    s->SetSortMethod(&missing);
    // The section has a sort method but no comparer to call. Unlike the section with a null sort
    // method, it still tells texts apart: "c" finds two entries and "b" finds none.
    EXPECT_FALSE(s->HasComparer());
    tcEntry* c = t.Entry(L"c", 2);
    tcEntry* a = t.Entry(L"a", 7);
    // Has the lemma c inside markup codes, so finding it by "c" shows that codes are ignored even
    // without a comparer.
    tcEntry* c2 = t.Entry(L"%bc%b", 5);
    EXPECT_EQ(0, s->InsertEntry(c));
    EXPECT_EQ(1, s->InsertEntry(a));
    s->InsertEntries({c2});
    EXPECT_EQ((std::vector<tcEntry*>{c, c2}), s->FindEntries(L"c"));
    EXPECT_FALSE(s->EntryExists(L"b"));
    EXPECT_EQ(2, s->GetNumExactHomonyms(c));

    std::vector<tcEntry*> changed;
    // a/7 stands alone and would drop to 0 with a comparer. Here the number must stay.
    s->FixHomonymNumbers(a, changed);
    s->ResortEntries(true, true, true);
    // The new sign takes effect but the entry does not move: zz/2 remains first in the listing.
    c->SetLemmaSign(L"zz");
    s->OnLemmaSignChanged(c, changed);
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ((std::vector<std::wstring>{L"zz/2", L"a/7", L"%bc%b/5"}), Listing(s));
}

// Inserting many entries at once gives what inserting them one by one
// gives, whether or not the fast path applies.
TEST(LanguageSectionTest, BulkInsertionMatchesOneByOneInsertion)
{
    // The fixed seed repeats the same data in each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    for (int nMode = 0; nMode < 3; ++nMode)
    {
        SCOPED_TRACE(nMode);
        std::vector<std::pair<std::wstring, int>> aData;
        for (int i = 0; i < 300; ++i)
        {
            std::wstring s(1, wchar_t(L'a' + rng() % 8));
            s += wchar_t(L'a' + rng() % 3);
            // Mode 0 leaves all entries unnumbered, mode 1 gives numbers 1 to 4, and mode 2 mixes
            // unnumbered entries with 1 and 2. With 8 times 3 possible lemmas for 300 entries,
            // most insertions meet homonyms.
            int h = nMode == 0 ? 0 : nMode == 1 ? int(rng() % 4) + 1 : int(rng() % 3);
            aData.emplace_back(s, h);
        }
        tcSectionDoc one, bulk;
        std::vector<tcEntry*> aBulk;
        for (size_t i = 0; i < aData.size(); ++i)
        {
            // Half already there, half inserted later.
            tcEntry* e1 = one.Entry(aData[i].first.c_str(), aData[i].second);
            tcEntry* e2 = bulk.Entry(aData[i].first.c_str(), aData[i].second);
            // Attribute 7 holds the creation index. Pointers differ between the two documents and
            // many entries share sign and number, so this is what shows whether equal entries
            // ended up in the same order.
            e1->SetAttributeSByID(7, std::to_wstring(i).c_str());
            e2->SetAttributeSByID(7, std::to_wstring(i).c_str());
            one.s->InsertEntry(e1);
            if (i < aData.size() / 2)
                bulk.s->InsertEntry(e2);
            else
                aBulk.push_back(e2);
        }
        bulk.s->InsertEntries(aBulk);
        ASSERT_EQ(one.s->GetNumEntries(), bulk.s->GetNumEntries());
        for (int i = 0; i < one.s->GetNumEntries(); ++i)
            ASSERT_STREQ(one.s->GetEntry(i)->GetAttributeSByID(7), bulk.s->GetEntry(i)->GetAttributeSByID(7)) << i;
    }
}

namespace
{
// Renumbering as a plain walk over the whole run: what the section's own
// renumbering must give, numbers, marks and report order alike.
void ReferenceFixHomonymNumbers(tcLanguage* s, tcEntry* pEntry, std::vector<tcEntry*>& aChanged)
{
    // Mirrors the rule that numbers are left alone when there is no comparer.
    if (!pEntry || !pEntry->HasHomNumAttribute() || !s->HasComparer())
        return;
    std::vector<tcEntry*> aGroup;
    s->FindAllExactHomonyms(pEntry, aGroup);
    // An entry alone in its run, or one whose run comes back empty, must not carry a number.
    if (aGroup.size() <= 1)
    {
        if (pEntry->GetHomNum() != 0)
        {
            pEntry->SetHomNum(0);
            pEntry->SetChanged(true, false);
            aChanged.push_back(pEntry);
        }
        return;
    }
    // The entry at index i gets i + 1. One that already has its number is neither marked nor
    // reported.
    for (size_t i = 0; i < aGroup.size(); ++i)
        if (aGroup[i]->GetHomNum() != static_cast<int>(i + 1))
        {
            aGroup[i]->SetHomNum(static_cast<int>(i + 1));
            aGroup[i]->SetChanged(true, false);
            aChanged.push_back(aGroup[i]);
        }
}
} // namespace

// Two sections take the same random steps (renumber an entry, spoil a
// number, move an entry to another run at either end); one renumbers
// itself, the other through the plain walk. After every step both hold the
// same entries in the same order with the same numbers and marks, and both
// reported the same entries.
TEST(LanguageSectionTest, RenumberingMatchesAPlainWalkOnRandomRuns)
{
    std::mt19937 rng(77);
    const wchar_t* asLemmas[] = {L"a", L"b", L"c", L"d"};
    for (int nRound = 0; nRound < 20; ++nRound)
    {
        SCOPED_TRACE(nRound);
        tcSectionDoc mine, plain;
        const int nEntries = 20 + int(rng() % 60);
        for (int i = 0; i < nEntries; ++i)
        {
            // The first ten rounds use two lemmas, which makes the runs long. The later ones use
            // four.
            const wchar_t* sLemma = asLemmas[rng() % (nRound < 10 ? 2 : 4)];
            // About three entries in four start unnumbered and the rest get 0 to 5, so the runs
            // begin with gaps and duplicates.
            const int nHom = int(rng() % 4) == 0 ? int(rng() % 6) : 0;
            tcEntry* e1 = mine.Entry(sLemma, nHom);
            tcEntry* e2 = plain.Entry(sLemma, nHom);
            e1->SetAttributeSByID(7, std::to_wstring(i).c_str());
            e2->SetAttributeSByID(7, std::to_wstring(i).c_str());
            mine.s->InsertEntry(e1);
            plain.s->InsertEntry(e2);
        }
        // Twins are matched by attribute 7, as they are different objects. An ASSERT inside this
        // lambda leaves only the lambda, so the caller has to check HasFatalFailure afterwards.
        auto same = [&](const std::vector<tcEntry*>& a1, const std::vector<tcEntry*>& a2) {
            ASSERT_EQ(a1.size(), a2.size());
            for (size_t i = 0; i < a1.size(); ++i)
                ASSERT_STREQ(a1[i]->GetAttributeSByID(7), a2[i]->GetAttributeSByID(7)) << i;
            ASSERT_EQ(Listing(mine.s), Listing(plain.s));
            for (int i = 0; i < mine.s->GetNumEntries(); ++i)
            {
                ASSERT_STREQ(mine.s->GetEntry(i)->GetAttributeSByID(7), plain.s->GetEntry(i)->GetAttributeSByID(7));
                ASSERT_EQ(mine.s->GetEntry(i)->HasChanged(), plain.s->GetEntry(i)->HasChanged()) << i;
            }
        };
        for (int nStep = 0; nStep < 200; ++nStep)
        {
            // A move removes an entry and puts it back within the same step, so the count stays
            // nEntries and k is a valid index. The previous check showed equal order, so position
            // k holds twins in both sections.
            const int k = int(rng() % unsigned(nEntries));
            tcEntry* e1 = mine.s->GetEntry(k);
            tcEntry* e2 = plain.s->GetEntry(k);
            std::vector<tcEntry*> a1, a2;
            // Values 2 and 3 both reach the default, so about half of the steps only renumber.
            switch (rng() % 4)
            {
            case 0:
            {
                // A number spoiled from outside, as an edit of the field does.
                const int nHom = int(rng() % 8);
                // The number is not repaired in this step. It stays wrong until a later step
                // renumbers that run.
                e1->SetHomNum(nHom);
                e2->SetHomNum(nHom);
                break;
            }
            case 1:
            {
                // The entry leaves its run for another one; it joins at the
                // end unnumbered, or at the start with number 1.
                const wchar_t* sLemma = asLemmas[rng() % 4];
                // Drawn before the loop, so that both sections make the same move. Drawing inside
                // it would give them different data.
                const int nHom = rng() % 2 ? 0 : 1;
                for (const bool bMine : {true, false})
                {
                    tcLanguage* s = bMine ? mine.s : plain.s;
                    tcEntry* e = bMine ? e1 : e2;
                    std::vector<tcEntry*>& a = bMine ? a1 : a2;
                    auto fix = [&](tcEntry* p) {
                        if (bMine)
                            s->FixHomonymNumbers(p, a);
                        else
                            ReferenceFixHomonymNumbers(s, p, a);
                    };
                    // Taken before the removal. Afterwards nAt is the index of the former
                    // successor and nAt - 1 that of the predecessor.
                    const int nAt = s->FindIndex(e);
                    s->RemoveChild(e);
                    // The rest of the old run may lie on either side of the gap, so both
                    // neighbours are renumbered. With nAt 5, these are the entries now at 4 and 5.
                    // An unnumbered entry, or one that stood last in the list, skips this in both
                    // sections alike.
                    if (e->GetHomNum() != 0 && nAt < s->GetNumEntries())
                    {
                        if (nAt > 0)
                            fix(s->GetEntry(nAt - 1));
                        fix(s->GetEntry(nAt));
                    }
                    // Sign and number are set while the entry is outside the list, so InsertEntry
                    // places it by its final values.
                    e->SetLemmaSign(sLemma);
                    e->SetHomNum(nHom);
                    s->InsertEntry(e);
                }
                mine.s->FixHomonymNumbers(e1, a1);
                ReferenceFixHomonymNumbers(plain.s, e2, a2);
                break;
            }
            default:
                mine.s->FixHomonymNumbers(e1, a1);
                ReferenceFixHomonymNumbers(plain.s, e2, a2);
                break;
            }
            same(a1, a2);
            // Without this the loop would go on with sections that already differ, and one
            // mismatch would bring a flood of further failures.
            if (HasFatalFailure())
                return;
        }
    }
}

TEST(LanguageSectionTest, SchemaChangesKeepTheDescriptorsValid)
{
    tcSectionDoc t;
    tcDTD* pDTD = t.doc.GetDTD();
    // The same IDs changed in another document's schema change nothing here.
    {
        tcTestDoc other;
        tcAttribute* pOtherFreq = other.doc.GetDTD()->GetElementByID(4)->FindAttributeByID(3);
        pOtherFreq->SetID(33);
        // The event passes the attribute, which already has its new ID, and the old ID packed into
        // the pointer argument. This attribute belongs to the other document's schema, so the
        // descriptor here must stay at 4, 3.
        Evt_ElementAttributeIDChanged.Trigger(pOtherFreq, reinterpret_cast<void*>(uintptr_t(3)));
        EXPECT_EQ(tcAttributeDesc(4, 3), t.s->m_FreqDesc);
    }
    tcAttribute* pFreq = pDTD->GetElementByID(4)->FindAttributeByID(3);
    pFreq->SetID(30);
    Evt_ElementAttributeIDChanged.Trigger(pFreq, reinterpret_cast<void*>(uintptr_t(3)));
    // The same event for the section's own schema turns the pair 4, 3 into 4, 30. The sense
    // descriptor names element 5 and is not touched.
    EXPECT_EQ(tcAttributeDesc(4, 30), t.s->m_FreqDesc);
    EXPECT_EQ((std::vector<tcAttributeDesc>{{5, 0}}), t.s->m_aSenseDesc);

    // The frequency attribute goes: the pair is cleared, and stays cleared.
    pDTD->GetElementByID(4)->DeleteAttribute(pFreq);
    EXPECT_EQ(tcAttributeDesc(0, 0), t.s->m_FreqDesc);
    pDTD->DeleteElement(pDTD->GetElementByID(5));
    // Triggered after the element has left the schema. Only the list that named element 5 is
    // emptied, while the descriptors for elements 4 and 8 stay.
    Evt_ElementDeleted.Trigger(pDTD, nullptr);
    EXPECT_TRUE(t.s->m_aSenseDesc.empty());
    EXPECT_EQ((std::vector<tcAttributeDesc>{{8, 1}}), t.s->m_aTEDesc);
    EXPECT_EQ((std::vector<tcAttributeDesc>{{4, 1}}), t.s->m_aOutputLemmaSignDesc);
    EXPECT_EQ((std::vector<tcAttributeDesc>{{4, 7}}), t.s->m_aNotesDesc);
    EXPECT_EQ(tcAttributeDesc(0, 0), t.s->m_FreqDesc);
}

TEST(LanguageSectionTest, SectionAttributesAndClassInformation)
{
    tcSectionDoc t;
    EXPECT_EQ(NODE_SECTION, t.s->GetClassType());
    // The section counts as the general node kind too, but not as an entry.
    EXPECT_TRUE(t.s->IsKindOfClass(NODE_NODE));
    EXPECT_FALSE(t.s->IsKindOfClass(NODE_ENTRY));
    EXPECT_STREQ(L"NODE_SECTION", t.s->GetClassName());
    EXPECT_EQ(t.pRoot, t.s->GetDictionary());
    t.s->SetAlphabetQuicklinks(L"abc");
    EXPECT_EQ(L"abc", t.s->GetAlphabetQuicklinks());
    EXPECT_EQ(L"", t.s->GetSearchScript());
    EXPECT_TRUE(t.s->m_bRebuildRefCache);
    EXPECT_FALSE(t.s->m_bRecollectRefCache);
}
}

TEST(LanguageSectionTest, LemmaIndexIsTheChildPositionAlsoOutOfOrder)
{
    tcSectionDoc t;
    for (const wchar_t* s : {L"b", L"d", L"d", L"d", L"f", L"h", L"k", L"m"})
        t.Add(s);
    // The middle one of three equal d entries, which stand at positions 1 to 3. They compare
    // equal, so the loop below passes only if the index goes by identity and not by the first
    // match.
    tcEntry* moved = t.s->GetEntry(2);
    for (int i = 0; i < t.s->GetNumEntries(); ++i)
        EXPECT_EQ(i, t.s->FindLemmaIndex(t.s->GetEntry(i))) << i;
    // A changed sign not yet put back in order: the run of its new sign
    // misses it, its position stays the answer.
    moved->SetLemmaSign(L"zz");
    EXPECT_EQ(2, t.s->FindLemmaIndex(moved));
    moved->SetLemmaSign(L"a");
    EXPECT_EQ(2, t.s->FindLemmaIndex(moved));
    tcEntry* last = t.s->GetEntry(7);
    // Here the new sign does have a run, near the front of the list, but this entry is not in it.
    // The answer must still be its real position, 7.
    last->SetLemmaSign(L"d");
    EXPECT_EQ(7, t.s->FindLemmaIndex(last));

    EXPECT_EQ(-1, t.s->FindLemmaIndex(nullptr));
    tcEntry* removed = t.s->GetEntry(0);
    // Taking out the first entry moves the others up, so moved goes from 2 to 1. The removed entry
    // still exists afterwards and is deleted by the test.
    t.s->RemoveLemma(removed);
    EXPECT_EQ(-1, t.s->FindLemmaIndex(removed));
    EXPECT_EQ(1, t.s->FindLemmaIndex(moved));
    delete removed;

    // Without a comparer the children are in insertion order.
    tcSectionDoc u;
    // Insertion now appends, so y stays ahead of x. A search that relied on sorted order could
    // miss them.
    u.s->SetSortMethod(nullptr);
    tcEntry* y = u.Add(L"y");
    tcEntry* x = u.Add(L"x");
    EXPECT_EQ(0, u.s->FindLemmaIndex(y));
    EXPECT_EQ(1, u.s->FindLemmaIndex(x));
}
