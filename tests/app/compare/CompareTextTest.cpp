/*
 * Runs the character comparison, the marker insertion and the text replacement over tables of
 * strings, then the saving and rebuilding of references that point to senses inside an entry. The
 * text tests hand mark lists from one format to another: a mark is a position and a length, and a
 * length of zero stands for text missing at that place. The reference tests share a small document
 * with one entry holding the senses and another holding the references, so the senses can be
 * removed while the references' owner stays. A removed sense is remembered as a path of sense
 * numbers, and that path is later walked down the entry to find a new target.
 */
#include "vkCompareTestDocs.h"

#include "compare/vkCompareText.h"
#include "model/vkRefCache.h"

#include <gtest/gtest.h>

using namespace qcmptest;

namespace
{
// Joins the marks without a separator, so an empty list gives an empty string and one string
// comparison checks count, order and values together.
std::string Marks(const tcCharMarks& a)
{
    std::string s;
    for (const tsCharMark& m : a)
        s += "(" + std::to_string(m.nPos) + "," + std::to_string(m.nLength) + ")";
    return s;
}
}

TEST(CompareCharDifferences, Table)
{
    struct tsCase
    {
        const wchar_t* a;
        const wchar_t* b;
        const char* sMA;
        const char* sMB;
    };
    // Each side's marks count in its own text. For aXbYc against abc, X and Y are marked at 1 and
    // 3 on the left, while the right gets empty marks at 1 and 2, where they would stand. Text
    // that only continues on the right gives no mark, as in abc against abcdef. A null left side
    // is not the same as an empty one: only null marks the whole right text.
    const tsCase aCases[] = {
        {L"abXcd", L"abcd", "(2,1)", "(2,0)"},
        {L"ac", L"abc", "(1,1)", "(1,0)"},
        {L"abc", L"abcdef", "", ""},
        {L"same", L"same", "", ""},
        {nullptr, L"xyz", "(0,0)", "(0,3)"},
        {L"xy", nullptr, "(0,2)", "(0,0)"},
        {nullptr, nullptr, "", ""},
        {L"", L"anything", "", ""},
        {L"abc", L"", "(0,3)", "(0,0)"},
        {L"abcde", L"abz", "(2,3)", "(2,0)"},
        {L"aXbYc", L"abc", "(1,1)(3,1)", "(1,0)(2,0)"},
    };
    for (const tsCase& c : aCases)
    {
        tcCharMarks ma, mb;
        tFindCharDifferences(c.a, c.b, ma, mb);
        EXPECT_EQ(Marks(ma), c.sMA) << (c.a ? wxString(c.a) : wxString("(null)")) << " / "
                                    << (c.b ? wxString(c.b) : wxString("(null)"));
        EXPECT_EQ(Marks(mb), c.sMB);
    }
    // The lists are appended to, never cleared.
    tcCharMarks ma{{9, 9}}, mb;
    tFindCharDifferences(L"ab", L"b", ma, mb);
    EXPECT_EQ(Marks(ma), "(9,9)(0,1)");
}

TEST(CompareCharDifferences, MarkerInsertion)
{
    struct tsCase
    {
        const wchar_t* sText;
        tcCharMarks aMarks;
        const wchar_t* sExpected;
    };
    // Positions refer to the text before any marker goes in, so {3,0} still lands before d
    // although the markers around b have lengthened the string. Positions outside the text are
    // clamped: 9 goes to the end and -2 to the start.
    const tsCase aCases[] = {
        // A run ending at the text's end is closed after its last character.
        {L"abcdef", {{4, 2}}, L"abcd___wqinsstart___ef___wqinsend___"},
        {L"abcdef", {{9, 0}}, L"abcdef___wqdeletion___"},
        {L"abcdef", {{1, 1}, {3, 0}}, L"a___wqinsstart___b___wqinsend___c___wqdeletion___def"},
        {L"abc", {{-2, 0}}, L"___wqdeletion___abc"},
        {L"", {{0, 0}}, L"___wqdeletion___"},
        {L"", {{3, 2}}, L"___wqinsstart______wqinsend___"},
        {L"abc", {}, L"abc"},
    };
    for (const tsCase& c : aCases)
        EXPECT_EQ(tInsertCharMarkers(c.sText, c.aMarks), c.sExpected) << wxString(c.sText);
}

TEST(CompareCharDifferences, ReplaceAllFromStart)
{
    struct tsCase
    {
        const char* sText;
        const char* sFind;
        const char* sWith;
        const char* sExpected;
    };
    // The search starts over after each replacement. The text aab becomes ab and then b, and xxxx
    // becomes xxx, xx and x; a single pass would stop at ab and xx.
    const tsCase aCases[] = {
        {"a\nb\n\n", "\n", "<br>", "a<br>b<br><br>"},
        {"none", "x", "y", "none"},
        // A replacement that forms a new occurrence with what precedes it.
        {"aab", "ab", "b", "b"},
        {"xxxx", "xx", "x", "x"},
    };
    for (const tsCase& c : aCases)
    {
        std::string s = c.sText;
        tReplaceAllFromStart(s, c.sFind, c.sWith);
        EXPECT_EQ(s, c.sExpected) << c.sText;
    }
}

namespace
{
// An entry with senses numbered by their auto-number attribute, and a second
// entry whose references point into them.
struct tcSenseDoc
{
    tcCmpDoc D;
    tcEntry* pEntry = nullptr;
    tcEntry* pReferrer = nullptr;
    tcReferences* pRefs = nullptr;
    tcAttribute* pNum = nullptr;

    tcSenseDoc()
    {
        std::vector<tcEntry*> a = D.Add({L"bank", L"river"});
        pEntry = a[0];
        pReferrer = a[1];
        pNum = D.d.doc.GetDTD()->GetElementByID(5)->FindAttributeByID(ATTR_SENSENUM);
        // The references hang under the second entry, so this pointer stays valid when the first
        // entry loses its children.
        pRefs = static_cast<tcReferences*>(D.Node(pReferrer, ID_REFS));
    }
    tcNode* Sense(tcNode* pParent, int n)
    {
        // Element type 5 serves as the sense type, at the top level as well as nested.
        tcNode* p = D.Node(pParent, 5);
        p->SetAttributeI(pNum, n);
        return p;
    }
};
}

TEST(CompareSenseRefs, TwoRefsIntoOneDeletedChild)
{
    tcSenseDoc s;
    tcNode* s1 = s.Sense(s.pEntry, 1);
    tcNode* s11 = s.Sense(s1, 1);
    tcNode* s2 = s.Sense(s.pEntry, 2);
    // The nested sense is referenced before its parent, and the saved paths are expected in this
    // order of adding, not in tree order.
    s.pRefs->AddRefSense(s.pEntry->GetID(), s11->GetID(), 3);
    s.pRefs->AddRefSense(s.pEntry->GetID(), s1->GetID(), 3);
    s.pRefs->AddRefSense(s.pEntry->GetID(), s2->GetID(), 3);
    std::vector<tsSenseRef> aRefs;
    RemoveChildrenSaveSenseRefs(&s.D.d.doc, s.pEntry, s.pEntry, aRefs);
    EXPECT_EQ(s.pEntry->GetNumChildren(), 0u);
    ASSERT_EQ(aRefs.size(), 3u);
    EXPECT_EQ(aRefs[0].anSenseNumbers, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(aRefs[1].anSenseNumbers, (std::vector<int32_t>{1}));
    EXPECT_EQ(aRefs[2].anSenseNumbers, (std::vector<int32_t>{2}));
    EXPECT_EQ(aRefs[0].nRefType, 3u);
    // The references to the removed senses must be gone too, or they would name IDs that no longer
    // exist.
    EXPECT_EQ(s.pRefs->GetNumRefSenses(s.pEntry->GetID()), 0);
}

TEST(CompareSenseRefs, PathLandsOnDeepestExistingSense)
{
    tcSenseDoc s;
    tcNode* s1 = s.Sense(s.pEntry, 1);
    tcNode* s2 = s.Sense(s.pEntry, 2);
    s.Sense(s2, 1);
    (void)s1;
    tsSenseRef ref;
    ref.pReferences = s.pRefs;
    ref.nRefType = 1;
    // The path starts at the top level: 2 finds s2, whose only child has number 1 and not 3, so
    // the reference falls back to s2.
    ref.anSenseNumbers = {2, 3};
    tsSenseRef stop = ref;
    // A level of -1 has no number to look for and ends the walk at s2 as well. Both references are
    // added although they share a target.
    stop.anSenseNumbers = {2, -1};
    std::vector<tsSenseRef> aRefs{ref, stop};
    TryRecreateSenseRefs(s.pEntry, aRefs);
    ASSERT_EQ(s.pRefs->GetNumRefSenses(s.pEntry->GetID()), 2);
    EXPECT_EQ(s.pRefs->GetRefSenseID(s.pEntry->GetID(), 0), s2->GetID());
    EXPECT_EQ(s.pRefs->GetRefSenseID(s.pEntry->GetID(), 1), s2->GetID());
}

TEST(CompareSenseRefs, FailedFirstLevelIsReportedNotRecreated)
{
    tcSenseDoc s;
    s.Sense(s.pEntry, 1);
    tsSenseRef ref;
    ref.pReferences = s.pRefs;
    // No top-level sense has number 5, so there is no deeper match to fall back on and the entry
    // itself is not taken as target.
    ref.anSenseNumbers = {5};
    tsSenseRef minus = ref;
    minus.anSenseNumbers = {-1};
    std::vector<tsSenseRef> aRefs{ref, minus};
    TryRecreateSenseRefs(s.pEntry, aRefs);
    EXPECT_EQ(s.pRefs->GetNumRefSenses(s.pEntry->GetID()), 0);
}

TEST(CompareSenseRefs, SenseWithoutAutoNumberRecordsMinusOne)
{
    tcCmpDoc D;
    tcEntry* e = D.Add({L"x"})[0];
    tcNode* pNote = D.Node(e, 8); // an element type without auto-number
    EXPECT_EQ(tGetSenseNumber(pNote), -1);
    tsSenseRef ref;
    CollectSensePath(pNote, ref);
    EXPECT_EQ(ref.anSenseNumbers, std::vector<int32_t>{-1});
    // The path holds the node but not the entry above it, with one ID beside each number.
    EXPECT_EQ(ref.anNodeIDs, std::vector<uint32_t>{pNote->GetID()});
}
