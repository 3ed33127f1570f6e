/*
 * Checks how two documents' entries are paired into compare items, which keys decide the pairing,
 * and whether the counters stay true when items change afterwards. Most tests fill a left and a
 * right document, attach both to an engine, run CompareDatabases and compare the item list with
 * expected texts. The key tests call the key functions directly, since the order of the walk rests
 * on them. The index-by attribute is shared state outside the documents: tests set it before a
 * comparison and clear it afterwards, or later tests would inherit it. The state tests go on to
 * delete and recompare items and look at counters, selection and view.
 */
#include "vkCompareTestDocs.h"

#include "compare/vkCompareText.h"
#include "model/vkAttrList.h"
#include "services/vkEntryHelpers.h"
#include "settings/vkOptions.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace qcmptest;

namespace
{
// One table row. In the expected texts "-" marks an entry only on the left, "+" one only on the
// right, "=" an equal pair and, in later tests, "!" a pair that differs.
struct tsWalkCase
{
    const char* sName;
    std::vector<std::wstring> aLeft, aRight;
    std::vector<std::wstring> aExpected;
};
}

TEST(CompareWalk, PairsSortedListsAsTable)
{
    // In "overlap", a is smaller than b and stands alone, b and c meet their partners, and d is
    // left over on the right. In "duplicate left" the only x on the right is used up by the first
    // x, so the second stays single.
    const std::vector<tsWalkCase> aCases = {
        {"overlap", {L"a", L"b", L"c"}, {L"b", L"c", L"d"}, {L"-a", L"=b", L"=c", L"+d"}},
        {"duplicate left", {L"x", L"x"}, {L"x"}, {L"=x", L"-x"}},
        {"left empty", {}, {L"p", L"q"}, {L"+p", L"+q"}},
        {"right empty", {L"p"}, {}, {L"-p"}},
        {"both empty", {}, {}, {}},
    };
    for (const tsWalkCase& c : aCases)
    {
        tcCmpDoc L, R;
        L.Add(c.aLeft);
        R.Add(c.aRight);
        tcCompareEngine e;
        Attach(e, L, R);
        e.CompareDatabases();
        EXPECT_EQ(Describe(e), c.aExpected) << c.sName;
        EXPECT_TRUE(e.CountersConsistent()) << c.sName;
    }
}

TEST(CompareWalk, CountersAndDifferentPairs)
{
    tcCmpDoc L, R;
    std::vector<tcEntry*> aL = L.Add({L"a", L"b", L"c"});
    R.Add({L"b", L"c", L"d"});
    // Gives the left c a text that the right c lacks. The keys stay equal, so the two still pair,
    // but as a differing pair.
    L.Text(L.Node(aL[2], 5), L"changed");
    tcCompareEngine e;
    Attach(e, L, R);
    e.CompareDatabases();
    EXPECT_EQ(Describe(e), (std::vector<std::wstring>{L"-a", L"=b", L"!c", L"+d"}));
    EXPECT_EQ(e.m_nSame, 1);
    EXPECT_EQ(e.m_nDifferent, 1);
    EXPECT_EQ(e.m_nOnlyInCurrent, 1);
    EXPECT_EQ(e.m_nOnlyInOther, 1);
    // Item 2 is the pair c; its one difference exists on the left only.
    EXPECT_EQ(e.m_apCompareItems[2]->nOnlyLeft, 1);
}

TEST(CompareWalk, ListOutOfSortOrderStillPairs)
{
    // The right section keeps its entries in an order its sort does not
    // give (as with another sort method): every equal key must still meet.
    tcCmpDoc L, R;
    // A plain merge over the stored order d, c, b would give -b, -c, =d, +c, +b, because b and c
    // are smaller than the d it meets first.
    L.Add({L"b", L"c", L"d"});
    R.Append(L"d");
    R.Append(L"c");
    R.Append(L"b");
    tcCompareEngine e;
    Attach(e, L, R);
    e.CompareDatabases();
    EXPECT_EQ(Describe(e), (std::vector<std::wstring>{L"=b", L"=c", L"=d"}));
}

TEST(CompareWalk, NodeIDModePairsMovedEntries)
{
    tcCmpDoc L, R;
    L.Add({L"a", L"b", L"c"});
    std::vector<tcEntry*> aR = R.Add({L"a", L"b", L"c"});
    // The test depends on both documents giving the same ID to entries added in the same order;
    // without that, ID mode would have nothing to pair.
    ASSERT_EQ(aR[1]->GetID(), L.pSection->GetEntry(1)->GetID());
    // The renamed entry keeps its ID, and the sort moves it behind c, so its key and its position
    // have both changed.
    aR[1]->SetLemmaSign(L"z");
    R.pSection->ResortEntries(false, false, false);
    {
        // First the normal walk by headword: the left b finds no partner and the right z is left
        // over at the end.
        tcCompareEngine e;
        Attach(e, L, R);
        e.CompareDatabases();
        EXPECT_EQ(Describe(e), (std::vector<std::wstring>{L"=a", L"-b", L"=c", L"+z"}));
    }
    tcCompareEngine e;
    Attach(e, L, R);
    e.m_CompareState.bCompareByNodeID = true;
    e.CompareDatabases();
    // Three items instead of four: the left b and the right z are now one pair.
    ASSERT_EQ(e.m_apCompareItems.size(), 3u);
    for (tsCompareItem* p : e.m_apCompareItems)
        EXPECT_TRUE(p->pLeft && p->pRight && p->pLeft->GetID() == p->pRight->GetID());
    EXPECT_EQ(e.m_nDifferent, 1); // the renamed entry's headword differs
}

TEST(CompareWalk, TermbaseKeysWithAndWithoutIndexBy)
{
    // The expected texts name entries by headword, 1 and 2 on the left, 3 and 4 on the right. Keys
    // are made from the terms, so "1=3" means that the terms matched although the headwords
    // differ.
    struct tsCase
    {
        const char* sName;
        int nIndexBy; // 0 none, 1 the term, 2 the abbreviation
        bool bRightHasAbbr;
        std::vector<std::wstring> aExpected;
    };
    // Left terms: (cat, c), (dog, d); right: (cat, c), (dog, x).
    const std::vector<tsCase> aCases = {
        // Keys "cat ; c", "dog ; d" against "cat ; c", "dog ; x".
        {"special type", 0, true, {L"1=3", L"-2", L"+4"}},
        // Keys "cat", "dog" by the attribute on both sides.
        {"index-by both", 1, true, {L"1=3", L"2=4"}},
        // The right has no abbreviation: "c", "d" against "cat", "dog".
        {"index-by left only", 2, false, {L"-1", L"+3", L"-2", L"+4"}},
    };
    // Trace of the last case: the keys sort as "c", "cat", "d", "dog", and no two are equal, so
    // the walk alternates between left and right: -1, +3, -2, +4.
    for (const tsCase& c : aCases)
    {
        tcCmpDoc L(true), R(true, c.bRightHasAbbr);
        std::vector<tcEntry*> aL = L.Add({L"1", L"2"});
        std::vector<tcEntry*> aR = R.Add({L"3", L"4"});
        L.Term(aL[0], L"cat", L"c");
        L.Term(aL[1], L"dog", L"d");
        R.Term(aR[0], L"cat", L"c");
        R.Term(aR[1], L"dog", L"x");
        // The attribute is taken from the left document. The right side has to find its own
        // counterpart, which fails when it was built without the abbreviation.
        tSetIndexByAttribute(c.nIndexBy == 1 ? L.pTermAttr : (c.nIndexBy == 2 ? L.pTermAttr2 : nullptr));
        tcCompareEngine e;
        Attach(e, L, R);
        e.CompareDatabases();
        // Cleared as soon as the walk is done; the items and the engine's state already hold the
        // result.
        tSetIndexByAttribute(nullptr);
        std::vector<std::wstring> a;
        auto lemma = [](tcNode* n) { return std::wstring(static_cast<tcEntry*>(n)->GetLemmaSign()); };
        for (const tsCompareItem* p : e.m_apCompareItems)
        {
            if (p->pLeft && p->pRight)
                a.push_back(lemma(p->pLeft) + L"=" + lemma(p->pRight));
            else if (p->pLeft)
                a.push_back(L"-" + lemma(p->pLeft));
            else
                a.push_back(L"+" + lemma(p->pRight));
        }
        EXPECT_EQ(a, c.aExpected) << c.sName;
        if (c.nIndexBy == 2)
        {
            EXPECT_TRUE(e.m_CompareState.pTermAttrLeft != nullptr && e.m_CompareState.pTermAttrRight == nullptr);
        }
        EXPECT_TRUE(e.CountersConsistent()) << c.sName;
    }
}

TEST(CompareKeys, TermCompareStrings)
{
    tcCmpDoc D(true);
    std::vector<tcEntry*> a = D.Add({L"1", L"2", L"3"});
    D.Term(a[0], L"cat", L"c");
    D.Term(a[1], L"", L"");
    tcSpecialType* pType = D.d.doc.FindSpecial(SPECIAL_TERM_TERM, false);
    // With attribute and type, the other term value follows in brackets; the attribute alone gives
    // just its value; the type alone joins the values with " ; ". If nothing is left to show, the
    // key is "-".
    EXPECT_EQ(GetTermCompareString(a[0], D.pTermAttr, pType), L"cat [c]");
    EXPECT_EQ(GetTermCompareString(a[0], D.pTermAttr, nullptr), L"cat");
    EXPECT_EQ(GetTermCompareString(a[0], nullptr, pType), L"cat ; c");
    EXPECT_EQ(GetTermCompareString(a[1], D.pTermAttr, pType), L"-");
    // This entry was never given a term, while the one before has a term with empty values. Both
    // end as "-".
    EXPECT_EQ(GetTermCompareString(a[2], nullptr, pType), L"-");
    EXPECT_EQ(GetTermCompareString(a[2], nullptr, nullptr), L"-");

    tsCompareState st;
    st.pDocLeft = &D.d.doc;
    st.pTermAttrLeft = st.pTermAttrRight = D.pTermAttr;
    EXPECT_EQ(CompareEntryKeys(st, D.pSection, a[1], a[2]), 0); // "-" against "-"
    // The entry without a value sorts before "cat", so such entries come first.
    EXPECT_LT(CompareEntryKeys(st, D.pSection, a[1], a[0]), 0);
}

namespace
{
// A term type whose "Status" list attribute also counts as a term value:
// keys that take it are not made of plain texts.
tcAttribute* AddStatusTerm(tcCmpDoc& D)
{
    // Selecting the attribute into the term type is what makes it part of the keys; the attribute
    // is returned so that tests can set its value.
    tcAttribute* pAttr = D.AddStatusAttr();
    D.d.doc.FindSpecial(SPECIAL_TERM_TERM, false)->Select(pAttr);
    return pAttr;
}
}

TEST(CompareKeys, PlainKeysAreTheFullKeysOrRefused)
{
    tcCmpDoc D(true);
    std::vector<tcEntry*> a = D.Add({L"1", L"2", L"3"});
    D.Term(a[0], L"cat", L"c");
    D.Term(a[1], L"", L"");
    tcSpecialType* pType = D.d.doc.FindSpecial(SPECIAL_TERM_TERM, false);
    // The plain keys are a shortcut for the full ones, so each combination here must be accepted
    // and give exactly the full key. The last row has no entry at all.
    struct
    {
        tcNode* pEntry;
        tcAttribute* pAttr;
        tcSpecialType* pType;
    } aPlain[] = {{a[0], D.pTermAttr, pType}, {a[0], nullptr, pType}, {a[1], D.pTermAttr, pType},
                  {a[2], nullptr, pType},     {a[2], nullptr, nullptr}, {nullptr, nullptr, pType}};
    for (const auto& c : aPlain)
    {
        // Starts with other text, so a key that was appended or not written would show.
        std::wstring s = L"old";
        EXPECT_TRUE(tGetPlainTermCompareString(c.pEntry, c.pAttr, c.pType, s));
        EXPECT_EQ(s, GetTermCompareString(c.pEntry, c.pAttr, c.pType));
    }
    // A list value, as a term value or as the index-by attribute, is left
    // to the full form, set or not.
    tcCmpDoc E(true);
    tcAttribute* pStatus = AddStatusTerm(E);
    tcSpecialType* pTypeE = E.d.doc.FindSpecial(SPECIAL_TERM_TERM, false);
    std::vector<tcEntry*> b = E.Add({L"1", L"2", L"3"});
    // List ID 7 reads as "approved" in the full keys below.
    E.Term(b[0], L"cat", L"c")->SetAttributeListID(pStatus, 7);
    E.Term(b[1], L"dog", L"d");
    std::wstring s;
    // False means that the caller has to build the full key. The text in s is not looked at after
    // a refusal.
    EXPECT_FALSE(tGetPlainTermCompareString(b[0], nullptr, pTypeE, s));
    EXPECT_EQ(GetTermCompareString(b[0], nullptr, pTypeE), L"cat ; c ; approved");
    // This entry has no status, and its full key shows none, but the type still contains a list
    // attribute, so the short way is refused.
    EXPECT_FALSE(tGetPlainTermCompareString(b[1], nullptr, pTypeE, s));
    EXPECT_EQ(GetTermCompareString(b[1], nullptr, pTypeE), L"dog ; d");
    EXPECT_FALSE(tGetPlainTermCompareString(b[0], pStatus, nullptr, s));
    EXPECT_EQ(GetTermCompareString(b[0], pStatus, nullptr), L"approved");
    // An entry without a term never reaches the list value.
    EXPECT_TRUE(tGetPlainTermCompareString(b[2], nullptr, pTypeE, s));
    EXPECT_EQ(s, L"-");
}

TEST(CompareWalk, LargeTermbasesPairByEveryKindOfKey)
{
    // Enough entries for the keys to be built side by side; every seventh
    // term also has a list value, whose key is built the long way.
    tcCmpDoc L(true), R(true);
    tcAttribute* pStatusL = AddStatusTerm(L);
    tcAttribute* pStatusR = AddStatusTerm(R);
    // A fixed seed makes the generator give the same numbers on each run, so a failure can be
    // repeated.
    std::mt19937 rng(3);
    std::vector<std::wstring> aNames;
    // The numbers run from 100000 to 105999 and all have six digits, so their order as text is
    // their order as numbers.
    for (int i = 0; i < 6000; ++i)
        aNames.push_back(L"t" + std::to_wstring(100000 + i));
    std::vector<std::wstring> aKeysL, aKeysR;
    for (int nSide = 0; nSide < 2; ++nSide)
    {
        tcCmpDoc& D = nSide ? R : L;
        tcAttribute* pStatus = nSide ? pStatusR : pStatusL;
        std::vector<std::wstring> aLemmas;
        std::vector<int> aWhich;
        for (int i = 0; i < int(aNames.size()); ++i)
            if (rng() % 5) // each side lacks about a fifth
            {
                aLemmas.push_back(aNames[size_t(i)]);
                // Remembers which name each kept entry came from, because positions in the
                // shortened list no longer match i.
                aWhich.push_back(i);
            }
        std::vector<tcEntry*> a = D.Add(aLemmas);
        for (size_t k = 0; k < a.size(); ++k)
        {
            const int i = aWhich[k];
            // The right side changes the list value of a few entries.
            tcNode* pTerm = D.Term(a[k], aNames[size_t(i)].c_str(), L"x");
            // Multiples of 21 are also multiples of 7, so those entries carry 7 on the left and 9
            // on the right. The others in the seventh row carry 7 on both sides and can still
            // pair.
            if (i % 7 == 0)
                pTerm->SetAttributeListID(pStatus, nSide && i % 21 == 0 ? 9 : 7);
        }
    }
    tcCompareEngine e;
    Attach(e, L, R);
    e.CompareDatabases();
    ASSERT_TRUE(e.CountersConsistent());
    // Every item pairs equal keys, or stands alone where the other side has
    // no entry of that key; the keys rise through the walk.
    tcSpecialType* pTypeL = L.d.doc.FindSpecial(SPECIAL_TERM_TERM, false);
    tcSpecialType* pTypeR = R.d.doc.FindSpecial(SPECIAL_TERM_TERM, false);
    // The names differ within a side, so its keys do too, and the size of a set can stand for the
    // number of entries.
    std::set<std::wstring> asL, asR;
    for (int i = 0; i < L.pSection->GetNumEntries(); ++i)
        asL.insert(GetTermCompareString(L.pSection->GetEntry(i), nullptr, pTypeL));
    for (int i = 0; i < R.pSection->GetNumEntries(); ++i)
        asR.insert(GetTermCompareString(R.pSection->GetEntry(i), nullptr, pTypeR));
    std::wstring sPrev;
    size_t nPairs = 0, nLeft = 0, nRight = 0;
    for (const tsCompareItem* p : e.m_apCompareItems)
    {
        const std::wstring sL = p->pLeft ? GetTermCompareString(p->pLeft, nullptr, pTypeL) : L"";
        const std::wstring sR = p->pRight ? GetTermCompareString(p->pRight, nullptr, pTypeR) : L"";
        // A pair has equal keys, so either side would do; a single item has only one.
        const std::wstring& sKey = p->pLeft ? sL : sR;
        if (p->pLeft && p->pRight)
        {
            ASSERT_EQ(sL, sR);
            ++nPairs;
        }
        else if (p->pLeft)
        {
            // An item standing alone although its key exists on the other side would be a pair
            // that the walk missed.
            ASSERT_EQ(asR.count(sL), 0u) << sL;
            ++nLeft;
        }
        else
        {
            ASSERT_EQ(asL.count(sR), 0u) << sR;
            ++nRight;
        }
        // The order is tested with the section's own comparison, not with the string operator,
        // which may order texts differently. The empty start text has to sort before the first
        // key.
        ASSERT_LE(L.pSection->CmpLemmaSignsSS(sPrev.c_str(), sKey.c_str()), 0) << sPrev << " " << sKey;
        sPrev = sKey;
    }
    size_t nCommon = 0;
    for (const std::wstring& k : asL)
        nCommon += asR.count(k);
    // Every key found on both sides must have given one pair; what remains on each side must have
    // given a single item.
    EXPECT_EQ(nPairs, nCommon);
    EXPECT_EQ(nLeft, asL.size() - nCommon);
    EXPECT_EQ(nRight, asR.size() - nCommon);
    EXPECT_GT(nLeft, 0u);
    // Each side keeps about four names in five, so about 16 of 25, or 3840 of 6000, are on both. A
    // few lose their partner through the changed list value, which leaves room above 3000.
    EXPECT_GT(nPairs, 3000u);
}

TEST(CompareInit, TermFields)
{
    {
        tcCmpDoc L, R;
        tsCompareState st;
        st.pDocLeft = &L.d.doc;
        st.pDocRight = &R.d.doc;
        // Neither document has terms, so all four term fields stay empty.
        InitCompare(st);
        EXPECT_FALSE(st.pTermAttrLeft || st.pTermAttrRight || st.pTermTypeLeft || st.pTermTypeRight);
    }
    {
        tcCmpDoc L, R(true);
        tSetIndexByAttribute(L.pTermAttr);
        tsCompareState st;
        st.pDocLeft = &L.d.doc;
        st.pDocRight = &R.d.doc;
        InitCompare(st);
        tSetIndexByAttribute(nullptr);
        // Only the other document is a termbase.
        EXPECT_TRUE(st.pTermTypeRight != nullptr);
        EXPECT_TRUE(st.pTermAttrLeft == nullptr && st.pTermAttrRight == nullptr && st.pTermTypeLeft == nullptr);
    }
    {
        tcCmpDoc L(true), R(true);
        // Both documents have the second attribute, so each side must end with its own copy, not
        // with a pointer into the other document.
        tSetIndexByAttribute(L.pTermAttr2);
        tsCompareState st;
        st.pDocLeft = &L.d.doc;
        st.pDocRight = &R.d.doc;
        InitCompare(st);
        tSetIndexByAttribute(nullptr);
        EXPECT_EQ(st.pTermAttrLeft, L.pTermAttr2);
        EXPECT_EQ(st.pTermAttrRight, R.pTermAttr2); // found by element and attribute name
    }
}

TEST(CompareEngineState, CounterInvariantUnderRandomChanges)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 5; ++round)
    {
        tcCmpDoc L, R;
        std::vector<std::wstring> aL, aR;
        for (int i = 0; i < 40; ++i)
        {
            // Forty draws from twenty letters make duplicates likely. About a quarter of the right
            // texts get a "q", which gives keys that the left never has.
            const std::wstring s(1, wchar_t(L'a' + rng() % 20));
            if (rng() % 3)
                aL.push_back(s);
            if (rng() % 3)
                aR.push_back(s + (rng() % 4 ? L"" : L"q"));
        }
        L.Add(aL);
        R.Add(aR);
        tcCompareEngine e;
        Attach(e, L, R);
        // Every item is shown, in item order.
        struct tcItemRowsView : tiCompareView
        {
            explicit tcItemRowsView(const tcCompareEngine& engine) : e(engine) {}
            // Searches the engine's list at each call, since deletions shift the rows; -1 means
            // that the item is not shown.
            int FindRow(const tsCompareItem* p) const override
            {
                for (size_t k = 0; k < e.m_apCompareItems.size(); ++k)
                    if (e.m_apCompareItems[k] == p)
                        return int(k);
                return -1;
            }
            void DeleteRow(int) override { ++nRowsDeleted; }
            const tcCompareEngine& e;
            int nRowsDeleted = 0;
        } view(e);
        e.m_pView = &view;
        // A reference, so it follows the view's counter as rows are deleted.
        const int& nRowsDeleted = view.nRowsDeleted;
        e.CompareDatabases();
        ASSERT_TRUE(e.CountersConsistent());
        // Also ends when the list is empty, because the random pick takes a remainder by its size.
        for (int step = 0; step < 60 && !e.m_apCompareItems.empty(); ++step)
        {
            tsCompareItem* p = e.m_apCompareItems[rng() % e.m_apCompareItems.size()];
            if (rng() % 2 && p->pLeft)
            {
                // Both values are read before the call: deleting the only entry of an item removes
                // the item, and p must not be used after that.
                const bool bPaired = p->pRight != nullptr;
                const size_t nBefore = e.m_apCompareItems.size();
                tcNode* pGone = p->pLeft;
                e.OnEntryPreDelete(pGone);
                // A pair survives as an item of the right entry alone, so the count stays; a
                // left-only item disappears and the count drops by one.
                EXPECT_EQ(e.m_apCompareItems.size(), bPaired ? nBefore : nBefore - 1);
                for (const tsCompareItem* q : e.m_apCompareItems)
                    EXPECT_NE(q->pLeft, pGone);
            }
            else
                e.Recompare(p, -1, p->pLeft, p->pRight);
            ASSERT_TRUE(e.CountersConsistent()) << "round " << round << " step " << step;
        }
        EXPECT_GT(nRowsDeleted, 0);
    }
}

TEST(CompareEngineState, DeletePairAndOneSided)
{
    tcCmpDoc L, R;
    std::vector<tcEntry*> aL = L.Add({L"a", L"b"});
    R.Add({L"b"});
    tcCompareEngine e;
    Attach(e, L, R);
    struct tcRowFourView : tiCompareView
    {
        // Reports row 4 for any item, so a row number passed on can be told from the item's index,
        // which is 1.
        int FindRow(const tsCompareItem*) const override { return 4; }
        void UpdateRow(tsCompareItem*, int n) override { aRows.push_back(n); }
        std::vector<int> aRows;
    } view;
    e.m_pView = &view;
    std::vector<int>& aUpdated = view.aRows;
    e.CompareDatabases();
    // Selects the pair b by hand, so that deleting its left entry touches a selected row.
    e.m_apSelectedItems = {e.m_apCompareItems[1]};
    e.m_anSelectedRows = {4};
    e.OnEntryPreDelete(aL[1]);
    // The pair is now the right entry alone: one less equal, one more only in the other document,
    // and its row is updated, not removed.
    EXPECT_EQ(Describe(e), (std::vector<std::wstring>{L"-a", L"+b"}));
    EXPECT_EQ(e.m_nSame, 0);
    EXPECT_EQ(e.m_nOnlyInOther, 1);
    EXPECT_TRUE(e.m_bPreviewDirty); // the row was selected
    EXPECT_EQ(aUpdated, std::vector<int>{4});
    // Selects the left-only item a, which the next deletion removes completely.
    e.m_apSelectedItems = {e.m_apCompareItems[0]};
    e.m_anSelectedRows = {0};
    e.OnEntryPreDelete(aL[0]);
    EXPECT_EQ(Describe(e), (std::vector<std::wstring>{L"+b"}));
    EXPECT_TRUE(e.m_apSelectedItems.empty()); // no pointer to the freed item stays
    EXPECT_TRUE(e.CountersConsistent());
    // Row -1: the item changes, no row is touched.
    aUpdated.clear();
    e.Recompare(e.m_apCompareItems[0], -1, nullptr, e.m_apCompareItems[0]->pRight);
    EXPECT_TRUE(aUpdated.empty());
    e.CleanExistingCompare();
    EXPECT_TRUE(e.m_apCompareItems.empty() && e.CountersConsistent() && e.m_nOnlyInOther == 0);
}

TEST(CompareEngineState, OutputTextModeRestoresStyleSet)
{
    tcCmpDoc L, R;
    // Both documents get the same two names after the set they start with, so "Second" has index 1
    // and "Third" index 2.
    for (const wchar_t* s : {L"Second", L"Third"})
    {
        tcStyles* p = new tcStyles(s);
        L.d.doc.AddStyleSet(p);
        tCreateDefaultStyles(&L.d.doc, p);
        tcStyles* q = new tcStyles(s);
        R.d.doc.AddStyleSet(q);
        tCreateDefaultStyles(&R.d.doc, q);
    }
    std::vector<tcEntry*> aL = L.Add({L"a", L"b"});
    std::vector<tcEntry*> aR = R.Add({L"a", L"b"});
    L.Text(L.Node(aL[1], 5), L"one");
    R.Text(R.Node(aR[1], 5), L"two");
    // Set 1 is neither the first nor the last, so a comparison that left the document on another
    // set would be noticed.
    L.d.doc.SetCurrentStyleSet(1);
    tcCompareEngine e;
    Attach(e, L, R);
    e.m_bCompareOutputText = true;
    e.CompareDatabases();
    EXPECT_EQ(Describe(e), (std::vector<std::wstring>{L"=a", L"!b"}));
    // "one" against "two" counts as a single change, not as a removal and an addition.
    EXPECT_EQ(e.m_apCompareItems[1]->nChanges, 1);
    EXPECT_EQ(e.m_apCompareItems[0]->nChanges, 0);
    EXPECT_EQ(L.d.doc.GetCurrentStyleSet(), 1);
    EXPECT_EQ(R.d.doc.GetCurrentStyleSet(), 2); // the namesake of the last set
}

TEST(ComparePreferences, FreshSettings)
{
    tcOptions options;
    tCompareMergeAddPreferences(&options);
    // Each read passes the opposite of the expected value as fallback, so a preference that was
    // not declared fails.
    EXPECT_TRUE(options.GetBool(L"/Compare", L"AttrTypesStrict", false));
    EXPECT_TRUE(options.GetBool(L"/CompareMerge", L"CompareElementTypeIDs", false));
    EXPECT_FALSE(options.GetBool(L"/CompareMerge", L"CompareElementTypesByName", true));
    EXPECT_FALSE(options.GetBool(L"/CompareMerge", L"CompareNodeIDs", true));
    EXPECT_FALSE(options.GetBool(L"/CompareMerge", L"CompareAttributesByName", true));
    EXPECT_FALSE(options.GetBool(L"/CompareMerge", L"EntryListCompareEntriesByNodeID", true));
    EXPECT_TRUE(options.GetBool(L"/CompareMerge", L"SkipDuplicateSubtreesDuringMerge", false));
    tsCompareState st;
    // Both flags start as true, against the declared defaults, so the read below has to overwrite
    // them and not just leave them alone.
    st.bCompareByNodeID = true;
    st.Context.bCompareAttributesByName = true;
    ReadCompareStateSettings(st, &options);
    EXPECT_FALSE(st.bCompareByNodeID);
    EXPECT_FALSE(st.Context.bCompareAttributesByName);
    options.SetBool(L"/CompareMerge", L"EntryListCompareEntriesByNodeID", true);
    // Reading again into the same state picks up the changed preference, so a state can be
    // refreshed without building a new one.
    ReadCompareStateSettings(st, &options);
    EXPECT_TRUE(st.bCompareByNodeID);
    // The state's template starts as specified.
    tsCompareState fresh;
    EXPECT_TRUE(fresh.Context.bAttrTypesStrict && fresh.Context.bCompareElementTypeIDs &&
                fresh.Context.bCompareAutoNumbers);
    EXPECT_FALSE(fresh.Context.bCompareTimestamps || fresh.Context.bCompareNodeIDs ||
                 fresh.Context.bContinueAfterDiff || fresh.Context.bHighlights);
}
