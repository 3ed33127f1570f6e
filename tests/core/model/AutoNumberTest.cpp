// Child-relation checks, renumbering of same-type siblings, the numbering
// styles and their display by level, masked counting and homonym numbers.
#include "languages/vkSort.h"
#include "model/vkSortMethod.h"
#include "model/vkAttrList.h"
#include "model/vkAutoNumber.h"
#include "model/vkMask.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"

#include "../../support/DocTestSupport.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <cwchar>
#include <memory>

using namespace qnode;

namespace
{
// P holds senses S (automatic number, a label, nesting allowed) and B.
struct tcTree
{
    // Declared first because the initializers below use it. Members are destroyed in reverse
    // order, so root and its nodes go before the element types they refer to.
    tcDTD dtd;
    tcElement* P = AddType(dtd, L"P", 100);
    tcElement* S = AddType(dtd, L"S", 101);
    tcElement* B = AddType(dtd, L"B", 102);
    tcAttribute* pNum = AddAttr(S, 1, ATTR_NDATA, ATTRDEF_AUTONUMBER);
    tcAttrList* pList = NewList(dtd, L"Labels", {1, 2});
    tcAttribute* pLabel = AddAttr(S, 2, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, pList, L"label");
    std::unique_ptr<tcNode> root{Make(P)};

    tcTree()
    {
        P->AddChildElement(S, CHILD_ZEROORMORE, 0);
        P->AddChildElement(B, CHILD_ONE, 0);
        S->AddChildElement(S, CHILD_ZEROORMORE, 0);
    }
    // The new node belongs to the tree; the returned pointer is for looking at it and must not be
    // deleted.
    tcNode* Add(tcNode* pParent, tcElement* e)
    {
        tcNode* n = Make(e);
        pParent->AddChildOrdered(n); // renumbers, as the editors insert
        return n;
    }
};

// The vector holds one entry for each nesting level. After the style come three flags: show
// always, show when there are siblings (breadth), and show when there are nested senses (depth).
// The caller receives a new object.
tcStyleAttribute* LevelStyle(std::vector<tcAutoNumber> aLevels)
{
    auto* p = new tcStyleAttribute;
    p->aAutoNumber = std::move(aLevels);
    return p;
}
}

TEST(AutoNumber, SiblingsOfOneTypeAreNumberedAndOthersSkipped)
{
    tcTree t;
    tcNode* a1 = t.Add(t.root.get(), t.S);
    tcNode* a2 = t.Add(t.root.get(), t.S);
    tcNode* b = t.Add(t.root.get(), t.B);
    EXPECT_EQ(a1->GetAttributeI(t.pNum), 1);
    EXPECT_EQ(a2->GetAttributeI(t.pNum), 2);
    // A text node between them and B moved to the front change nothing.
    t.root->InsertChild(1, new tcText(L"x", 1));
    // RemoveChild detaches b without deleting it, since the same node is inserted again on the
    // next line.
    t.root->RemoveChild(b);
    t.root->InsertChild(0, b);
    EXPECT_EQ(a1->GetAttributeI(t.pNum), 1);
    EXPECT_EQ(a2->GetAttributeI(t.pNum), 2);
    // Created after the insertions, so it records just what the next call sends. Numbers that are
    // already right must give false and no event, otherwise every check would look like a change
    // to the document.
    qdoc::tcEventRecorder rec({&Evt_AttributeModified});
    EXPECT_FALSE(CalculateAutoNumberingForElement(t.root.get(), t.S->GetID()));
    EXPECT_EQ(rec.Count(L"Evt_AttributeModified"), 0);
    // A wrong number makes the call return true and puts 1 back.
    a1->SetAttributeI(t.pNum, 9);
    EXPECT_TRUE(CalculateAutoNumberingForElement(t.root.get(), t.S->GetID()));
    EXPECT_EQ(a1->GetAttributeI(t.pNum), 1);
    // A null parent and an unknown type ID both count as nothing changed.
    EXPECT_FALSE(CalculateAutoNumberingForElement(nullptr, t.S->GetID()));
    EXPECT_FALSE(CalculateAutoNumberingForElement(t.root.get(), 555));
}

TEST(AutoNumber, StylesAsATable)
{
    // Numbers a style cannot show mostly fall back to decimal, such as 27 as a letter or 21 in a
    // circle. Zero gives empty text for letters and Roman numerals but "0" for plain numbers.
    // Roman numerals repeat the thousands sign, so 4000 is mmmm.
    const struct
    {
        int n;
        // Kept as int so that the table can also hold 99, which is no style; it and AUTONUMBER_MAX
        // give decimal text.
        int eStyle;
        // The Greek style runs over 24 letters counted from 1: sigma is the 18th, omega the 24th,
        // and 26 wraps round to the 2nd, beta. Zero gives alpha as well. The negative circled
        // digits come from two Unicode ranges: 10 is U+277F, while 11 starts at U+24EB, which
        // makes 15 U+24EF.
        std::wstring sText;
    } aCases[] = {
        {3, AUTONUMBER_ALPHABETL, L"c"},
        {27, AUTONUMBER_ALPHABETL, L"27"},
        {0, AUTONUMBER_ALPHABETL, L""},
        {26, AUTONUMBER_ALPHABETU, L"Z"},
        {0, AUTONUMBER_NUMBERS, L"0"},
        {-4, AUTONUMBER_NUMBERS, L"-4"},
        {5, AUTONUMBER_HIDE, L""},
        {1994, AUTONUMBER_ROMANU, L"MCMXCIV"},
        {4000, AUTONUMBER_ROMANL, L"mmmm"},
        {0, AUTONUMBER_ROMANL, L""},
        {1, AUTONUMBER_CIRCLEDDIGIT, L"\u2460"},
        {20, AUTONUMBER_CIRCLEDDIGIT, L"\u2473"},
        {21, AUTONUMBER_CIRCLEDDIGIT, L"21"},
        {20, AUTONUMBER_PARENTHESIZEDDIGIT, L"\u2487"},
        {1, AUTONUMBER_DIGITFULLSTOP, L"\u2488"},
        {26, AUTONUMBER_PARENTHESIZEDLATIN, L"\u24b5"},
        {1, AUTONUMBER_CIRCLEDLATINL, L"\u24d0"},
        {26, AUTONUMBER_CIRCLEDLATINU, L"\u24cf"},
        {10, AUTONUMBER_DOUBLECIRCLEDDIGIT, L"\u24fe"},
        {11, AUTONUMBER_DOUBLECIRCLEDDIGIT, L"11"},
        {10, AUTONUMBER_NEGCIRCLEDDIGIT, L"\u277f"},
        {15, AUTONUMBER_NEGCIRCLEDDIGIT, L"\u24ef"},
        {21, AUTONUMBER_NEGCIRCLEDDIGIT, L"21"},
        {10, AUTONUMBER_CIRCLEDSANSSERIFDIGIT, L"\u2789"},
        {1, AUTONUMBER_NEGCIRCLEDSANSSERIFDIGIT, L"\u278a"},
        {0, AUTONUMBER_GREEKALPHABETL, L"\u03b1"},
        {18, AUTONUMBER_GREEKALPHABETL, L"\u03c3"}, // the final sigma is left out
        {24, AUTONUMBER_GREEKALPHABETL, L"\u03c9"},
        {26, AUTONUMBER_GREEKALPHABETL, L"\u03b2"},
        {5, AUTONUMBER_MAX, L"5"},
        {5, 99, L"5"},
    };
    // The message names number and style, since the rows share this one check.
    for (const auto& c : aCases)
        EXPECT_EQ(AutoNumberHelper_GetString(c.n, static_cast<teAutoNumberStyle>(c.eStyle)).ToStdWstring(), c.sText)
            << c.n << " style " << c.eStyle;
}

TEST(AutoNumber, BreadthShowsSiblingsAndDepthShowsNesting)
{
    tcTree t;
    // The first style asks for siblings only; the second is satisfied by either siblings or nested
    // senses.
    std::unique_ptr<tcStyleAttribute> breadth(LevelStyle({{AUTONUMBER_ALPHABETL, false, true, false}}));
    std::unique_ptr<tcStyleAttribute> both(LevelStyle({{AUTONUMBER_ALPHABETL, false, true, true}}));
    tcNode* s1 = t.Add(t.root.get(), t.S);
    // s1 has neither a sibling nor a nested sense yet, so both styles show nothing although its
    // stored number is 1.
    EXPECT_EQ(tGetAutoNumberString(s1, t.pNum, breadth.get(), false, nullptr), wxString());
    EXPECT_EQ(tGetAutoNumberString(s1, t.pNum, both.get(), false, nullptr), wxString());
    tcNode* sub = t.Add(s1, t.S);
    // s1 is still without a sibling; the nested sense alone meets the depth condition.
    EXPECT_EQ(tGetAutoNumberString(s1, t.pNum, both.get(), false, nullptr), wxString(L"a"));
    // One level only: the nested sense shows its decimal number.
    EXPECT_EQ(tGetAutoNumberString(sub, t.pNum, both.get(), false, nullptr), wxString(L"1"));
    // The second sense gives both a sibling, so from here the breadth style shows them.
    tcNode* s2 = t.Add(t.root.get(), t.S);
    EXPECT_EQ(tGetAutoNumberString(s1, t.pNum, breadth.get(), false, nullptr), wxString(L"a"));
    EXPECT_EQ(tGetAutoNumberString(s2, t.pNum, breadth.get(), false, nullptr), wxString(L"b"));
    // Without a style the stored number is shown in decimal.
    EXPECT_EQ(tGetAutoNumberString(s2, t.pNum, nullptr, false, nullptr), wxString(L"2"));
    // The 5 replaces the stored number and the last argument stands for the number of siblings.
    // With 1 the breadth condition fails; with 2 the fifth letter appears.
    EXPECT_EQ(tGetAutoNumberStringOverrideNumber(s2, nullptr, breadth.get(), 5, 1), wxString());
    EXPECT_EQ(tGetAutoNumberStringOverrideNumber(s2, nullptr, breadth.get(), 5, 2), wxString(L"e"));
    // The always flag needs neither siblings nor nesting.
    std::unique_ptr<tcStyleAttribute> always(LevelStyle({{AUTONUMBER_ROMANU, true, false, false}}));
    EXPECT_EQ(tGetAutoNumberString(s2, t.pNum, always.get(), false, nullptr), wxString(L"II"));
}

TEST(AutoNumber, MaskedModeCountsOnlyUnmaskedNeighbours)
{
    tcTree t;
    tcNode* s1 = t.Add(t.root.get(), t.S);
    tcNode* s2 = t.Add(t.root.get(), t.S);
    tcNode* s3 = t.Add(t.root.get(), t.S);
    // Item 2 is the one the mask below names, so s2 becomes the masked sense.
    s2->SetAttributeListID(t.pLabel, 2);
    tcStyles styles(L"set");
    auto* pMask = new tcMask;
    pMask->m_pList = t.pList;
    pMask->m_aItems = {2};
    styles.GetMasks()->AddMask(pMask);
    tcStyleAttribute* pStyle = LevelStyle({{AUTONUMBER_NUMBERS, false, true, false}});
    // Here the style is not passed in but has to be found in the set, so it names the element and
    // the attribute it is for.
    pStyle->pElement = t.S;
    pStyle->pAttribute = t.pNum;
    styles.AddStyle(pStyle);
    // In masked mode s3 is number 2, because s2 before it is not counted. s2 itself still gets 2,
    // one more than the unmasked senses before it. Without masked mode s3 keeps its stored 3.
    EXPECT_EQ(tGetAutoNumbersString(s1, &styles, true), wxString(L"1"));
    EXPECT_EQ(tGetAutoNumbersString(s2, &styles, true), wxString(L"2"));
    EXPECT_EQ(tGetAutoNumbersString(s3, &styles, true), wxString(L"2"));
    EXPECT_EQ(tGetAutoNumbersString(s3, &styles, false), wxString(L"3"));
    // Alone among unmasked siblings, breadth is not met.
    s1->SetAttributeListID(t.pLabel, 2);
    EXPECT_EQ(tGetAutoNumbersString(s3, &styles, true), wxString());
    // Without styles there are no masks to apply, so masked mode shows the stored number too.
    EXPECT_EQ(tGetAutoNumbersString(s3, nullptr, true), wxString(L"3"));
}

TEST(AutoNumber, ChildRelationChecks)
{
    tcTree t;
    tcElement* Q = AddType(t.dtd, L"Q", 103);
    // At most one Q is allowed, so a single one closes the relation, while S under
    // CHILD_ZEROORMORE stays open. An ID without a relation to P, such as 999, is refused.
    t.P->AddChildElement(Q, CHILD_ZEROORONE, 0);
    EXPECT_TRUE(tMayAddMoreChildren(t.root.get(), t.S->GetID()));
    EXPECT_TRUE(tMayAddMoreChildren(t.root.get(), Q->GetID()));
    t.Add(t.root.get(), Q);
    EXPECT_FALSE(tMayAddMoreChildren(t.root.get(), Q->GetID()));
    EXPECT_FALSE(tMayAddMoreChildren(t.root.get(), 999));
    tcNode* b = t.Add(t.root.get(), t.B);
    EXPECT_TRUE(tMayNotDelete(b)); // the only child under CHILD_ONE
    tcNode* s1 = t.Add(t.root.get(), t.S);
    // CHILD_ZEROORMORE sets no minimum, so even the only S may go.
    EXPECT_FALSE(tMayNotDelete(s1));
    tcElement* R = AddType(t.dtd, L"R", 104);
    t.P->AddChildElement(R, CHILD_ONEORMORE, 0);
    tcNode* r1 = t.Add(t.root.get(), R);
    // The only child under CHILD_ONEORMORE has to stay. Once there is a second, either of the two
    // may be deleted.
    EXPECT_TRUE(tMayNotDelete(r1));
    tcNode* r2 = t.Add(t.root.get(), R);
    EXPECT_FALSE(tMayNotDelete(r1));
    EXPECT_FALSE(tMayNotDelete(r2));
    // The root has no parent whose relation could be broken.
    EXPECT_FALSE(tMayNotDelete(t.root.get()));
}

TEST(AutoNumber, FixRepairsStaleNumbersOfAWholeEntry)
{
    tcTree t;
    std::unique_ptr<tcEntry> pEntry{Make<tcEntry>(t.P)};
    tcNode* s1 = t.Add(pEntry.get(), t.S);
    tcNode* s2 = t.Add(pEntry.get(), t.S);
    tcNode* sub1 = t.Add(s2, t.S);
    tcNode* sub2 = t.Add(s2, t.S);
    // Add has already numbered them correctly, so the numbers are spoiled here to give the repair
    // something to do.
    for (tcNode* n : {s1, s2, sub1, sub2})
        n->SetAttributeI(t.pNum, 0);
    // A null entry has to be accepted as well.
    tcEntry* e = nullptr;
    tFixAutoNumbering(e);
    tFixAutoNumbering(pEntry.get());
    EXPECT_EQ(s1->GetAttributeI(t.pNum), 1);
    EXPECT_EQ(s2->GetAttributeI(t.pNum), 2);
    // Numbering starts again at 1 under each parent, so the senses inside s2 do not carry on from
    // it.
    EXPECT_EQ(sub1->GetAttributeI(t.pNum), 1);
    EXPECT_EQ(sub2->GetAttributeI(t.pNum), 2);
    EXPECT_EQ(GetSenseNumber(sub2), 2);
}

TEST(AutoNumber, CondensedRuns)
{
    std::vector<std::vector<unsigned>> aRuns;
    // A run is given by its first and last number, so 1, 2, 3 becomes {1, 3}; a number on its own
    // gives one value.
    tCondenseNumberList({1, 2, 3, 5, 7, 8}, aRuns);
    EXPECT_EQ(aRuns, (std::vector<std::vector<unsigned>>{{1, 3}, {5}, {7, 8}}));
    aRuns.clear();
    // Just a step of exactly one upwards extends a run. Falling and repeated numbers each begin a
    // new one.
    tCondenseNumberList({3, 2, 2}, aRuns);
    EXPECT_EQ(aRuns, (std::vector<std::vector<unsigned>>{{3}, {2}, {2}}));
}

namespace
{
struct tcPlainSort : tcSort
{
    int Cmp(const wchar_t* a, const wchar_t* b) override
    {
        // wcscmp promises only the sign of its result, so it is reduced to -1, 0 or 1.
        const int r = std::wcscmp(a, b);
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
};

// A test document with one language sorted by plain character order. The label attribute is added
// to element 4, the same element that carries the homonym number, so that a mask can hide single
// entries.
struct tcHomonymDoc : qdoc::tcTestDoc
{
    tcSortMethod method;
    tcPlainSort* pSort = new tcPlainSort;
    tcLanguage* s = nullptr;
    tcAttrList* pList = nullptr;
    tcAttribute* pLabel = nullptr;

    tcHomonymDoc()
    {
        pList = NewList(*doc.GetDTD(), L"Labels", {1});
        pLabel = AddAttr(doc.GetDTD()->GetElementByID(4), 30, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, pList, L"label");
        // The sort has to be in the method before the language gets it below, and before Add
        // inserts the first entry.
        method.SetSort(pSort);
        pRoot->CreateMonolingual(L"D", L"L", 0, L"", L"");
        s = pRoot->GetLanguage(0);
        s->SetSortMethod(&method);
    }
    tcEntry* Add(const wchar_t* sLemma, int nHom)
    {
        tcEntry* e = Entry(sLemma, nHom);
        s->InsertEntry(e);
        return e;
    }
};
}

TEST(AutoNumber, RecalculatedHomonymNumbersSkipMaskedEntries)
{
    tcHomonymDoc t;
    tcEntry* x1 = t.Add(L"x", 1);
    tcEntry* x2 = t.Add(L"x", 2);
    tcEntry* x3 = t.Add(L"x", 3);
    tcEntry* y1 = t.Add(L"y", 1);
    tcEntry* y2 = t.Add(L"y", 2);
    // Both carry the label item that the mask added further down will hide. That leaves two
    // visible entries for x and one for y.
    x1->SetAttributeListID(t.pLabel, 1);
    y1->SetAttributeListID(t.pLabel, 1);
    tcAttribute* pHom = t.doc.GetDTD()->GetElementByID(4)->FindAttributeByID(6);
    tcStyles styles(L"set");
    EXPECT_EQ(tGetRecalculatedHomNum(t.s, x2, pHom, &styles), 2); // no masks: stored
    auto* pMask = new tcMask;
    pMask->m_pList = t.pList;
    pMask->m_aItems = {1};
    styles.GetMasks()->AddMask(pMask);
    // With x1 hidden, x2 and x3 move up to 1 and 2. The hidden x1 gives 0, and so does y2, which
    // has no visible homonym left beside it.
    EXPECT_EQ(tGetRecalculatedHomNum(t.s, x2, pHom, &styles), 1);
    EXPECT_EQ(tGetRecalculatedHomNum(t.s, x3, pHom, &styles), 2);
    EXPECT_EQ(tGetRecalculatedHomNum(t.s, x1, pHom, &styles), 0);
    EXPECT_EQ(tGetRecalculatedHomNum(t.s, y2, pHom, &styles), 0);
    // Without a language there are no neighbours to count, so the stored number comes back.
    EXPECT_EQ(tGetRecalculatedHomNum(nullptr, x2, pHom, &styles), 2);
}
