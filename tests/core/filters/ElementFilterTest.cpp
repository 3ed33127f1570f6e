// Element and structure filters: child counts, element types, sibling
// positions, homographs, inline markup, attribute values and list items.
#include "NodeFilterSupport.h"

#include "filters/vkFilterElement.h"
#include "foundation/vkGUID.h"
#include "foundation/vkLocalisation.h"

#include <gtest/gtest.h>

#include <memory>

using qfnode::tcFixture;

TEST(ElementFilter, TypeGUIDsAndDisplayTexts)
{
    tcFixture f;
    tcFilterElementChild childDefault, childCount, childText;
    childCount.m_pParentElement = f.pSenseT;
    childCount.m_pChildElement = f.pTET;
    // A count of 2 with comparison 1 shows as ">=2". The default-built filter has no count to
    // show, so its text has no brackets.
    childCount.m_nCount = 2;
    childCount.m_nCompare = 1;
    childText.m_nChildClass = NODE_TEXTNODE;
    tcFilterElementChild childOddCompare;
    childOddCompare.m_nCount = 0;
    // 7 is none of the comparisons from -2 to 2. The text falls back to ">", although a comparison
    // outside that range lets no count pass.
    childOddCompare.m_nCompare = 7;
    tcFilterElement element;
    element.m_pElement = f.pSenseT;
    tcFilterNotElement notElement;
    notElement.m_pElement = f.pEntryT;
    tcFilterFirstChild first;
    tcFilterLastChild last;
    tcFilterHomographs homographs;
    tcFilterMarkup markup;
    tcFilterAttribute attr, attrEmpty;
    attr.m_pElement = attrEmpty.m_pElement = f.pSenseT;
    attr.m_pAttribute = attrEmpty.m_pAttribute = f.pDef;
    attrEmpty.m_bEmpty = true;
    tcFilterList list, listItem, listGone;
    list.m_pList = listItem.m_pList = listGone.m_pList = f.pPos;
    listItem.m_nItemID = 2;
    // No item of the list has this ID, so the text falls back to the name of the list, as when no
    // item is chosen.
    listGone.m_nItemID = 99;
    const struct
    {
        tcFilter* p;
        const wchar_t* sGUID;
        std::wstring sText;
    } aCases[] = {
        {&childDefault, L"B5A8022975A6A849BE3D18863127A1A6", L"(Node)->*"},
        {&childCount, L"B5A8022975A6A849BE3D18863127A1A6", L"Sense->TE [>=2]"},
        {&childText, L"B5A8022975A6A849BE3D18863127A1A6",
         L"(Node)->" + std::wstring(g_LocEngine.FindTranslation("TEXTNODE"))},
        {&childOddCompare, L"B5A8022975A6A849BE3D18863127A1A6", L"(Node)->* [>0]"},
        {&element, L"0E129268E710244BA5D6DB5E8E0EE661", L"Sense"},
        {&notElement, L"08CDDD524AF4564CA2D0F1BFC0FFCAEB", L"Not:Entry"},
        {&first, L"08CDDD524AF4564CA2D0F1BFC0FFCAEB", L"IsFirstChildNode"},
        {&last, L"08CDDD524AF4564CA2D0F1BFC0FFCAEB", L"IsLastChildNode"},
        {&homographs, L"D2EC37035A8E394992F34E388C8D9B6D", g_LocEngine.FindTranslation("FILTER_HOMOGRAPHS")},
        {&markup, L"0D4AAF9BE0B117489EDDCED1CC519295", g_LocEngine.FindTranslation("FILTER_MARKUP")},
        {&attr, L"8464141289FE0040A46B7DBC5F9DE69A", L"Sense::def"},
        {&attrEmpty, L"8464141289FE0040A46B7DBC5F9DE69A", L"IsEmpty( Sense::def )"},
        {&list, L"F6D5D5E1ACB38E42BCB246263C2C0650", L"Pos"},
        {&listItem, L"F6D5D5E1ACB38E42BCB246263C2C0650", L"verb"},
        {&listGone, L"F6D5D5E1ACB38E42BCB246263C2C0650", L"Pos"},
    };
    for (const auto& c : aCases)
    {
        // The type GUID does not identify a filter uniquely: the not-element, first-child and
        // last-child filters share one, and only their texts tell them apart.
        EXPECT_EQ(c.sGUID, tGUIDToString(c.p->GetFilterTypeGUID())) << c.sText;
        EXPECT_EQ(c.sText, c.p->GetFilterString());
        EXPECT_TRUE(c.p->RequiresLoadedEntries()) << c.sText;
    }
}

TEST(ElementFilter, CheckCountTable)
{
    tcFilterElementChild f;
    f.m_nCount = 2;
    const struct
    {
        // With a wanted count of 2 the codes read: -2 fewer, -1 at most, 0 exactly, 1 at least, 2
        // more. The last row shows that a code beyond these accepts nothing.
        int nCompare;
        bool b1, b2, b3;
    } aCases[] = {
        {-2, true, false, false}, {-1, true, true, false}, {0, false, true, false},
        {1, false, true, true},   {2, false, false, true}, {3, false, false, false},
    };
    for (const auto& c : aCases)
    {
        f.m_nCompare = c.nCompare;
        EXPECT_EQ(c.b1, f.CheckCount(1)) << c.nCompare;
        EXPECT_EQ(c.b2, f.CheckCount(2)) << c.nCompare;
        EXPECT_EQ(c.b3, f.CheckCount(3)) << c.nCompare;
    }
}

TEST(ElementFilter, ChildCountOfSensesWithZeroTwoAndThreeTEs)
{
    tcFixture f;
    tcEntry* e = f.Add(f.B, L"counted");
    const wchar_t* aNames[] = {L"x0", L"x2", L"x3"};
    for (int i = 0; i < 3; ++i)
    {
        tcNode* s = f.Sense(e, aNames[i]);
        // The loop gives the senses 0, 2 and 3 children for i = 0, 1 and 2, which is what their
        // names say. No sense has just one, so "at least 2" and "more than 2" differ only in x2.
        for (int k = 0; k < (i == 0 ? 0 : i + 1); ++k)
            s->AddChildLast(f.doc.AllocateElementByID(8, true, false));
    }
    tcFilterElementChild c;
    c.m_pParentElement = f.pSenseT;
    c.m_pChildElement = f.pTET;
    c.m_nCount = 2;
    c.m_nCompare = 1;
    EXPECT_EQ(L"x2 x3", f.MarksOf(c, e));
    // Passing null for the marks must not change the verdict.
    EXPECT_TRUE(c.Pass(e, nullptr));
    c.m_nCompare = 2;
    EXPECT_EQ(L"x3", f.MarksOf(c, e));
    // Exactly zero is a real request and finds the sense without children. It differs from the
    // default count of -1, which asks for at least one child.
    c.m_nCount = 0;
    c.m_nCompare = 0;
    EXPECT_EQ(L"x0", f.MarksOf(c, e));
}

// Child-count filters over section A without a vector, and their marks on
// bank.
TEST(ElementFilter, ChildCountTable)
{
    tcFixture f;
    const struct
    {
        const char* sWhat;
        tcElement* pParent;
        tcElement* pChild;
        // A count of -1 with comparison 0 is met by a single child. "Fewer than one" is written as
        // count 1 with comparison -2, and only mouse, which has no children, passes it. A child
        // class of NODE_ENTRY matches nothing even when the count asked for is "at least 0".
        int nCount, nCompare, nClass;
        const wchar_t* sPassing;
        const wchar_t* sBankMarks;
    } aCases[] = {
        {"defaults: some element node has a child", nullptr, nullptr, -1, 0, 0, L"bank Bank house",
         L"bank s1"},
        {"senses with a sense child", f.pSenseT, f.pSenseT, -1, 0, 0, L"Bank", L""},
        {"element nodes with a text child", nullptr, nullptr, -1, 0, NODE_TEXTNODE, L"bank", L"bank"},
        {"element nodes without text children", nullptr, nullptr, 0, 0, NODE_TEXTNODE,
         L"bank Bank house mouse", L"s1 te1 s2"},
        {"entries with exactly three children", f.pEntryT, nullptr, 3, 0, 0, L"bank", L"bank"},
        {"entries with fewer than one child", f.pEntryT, nullptr, 1, -2, 0, L"mouse", L""},
        {"another child class never matches", nullptr, nullptr, -1, 0, NODE_ENTRY, L"", L""},
        {"another child class with a count", nullptr, nullptr, 0, 1, NODE_ENTRY, L"", L""},
    };
    for (const auto& c : aCases)
    {
        tcFilterElementChild fc;
        fc.m_pParentElement = c.pParent;
        fc.m_pChildElement = c.pChild;
        fc.m_nCount = c.nCount;
        fc.m_nCompare = c.nCompare;
        fc.m_nChildClass = c.nClass;
        // Passing works without a mark vector and MarksOf with one, so each row tests the verdict
        // and the marks separately. In the first row house passes although the marks column is
        // about bank only.
        EXPECT_EQ(c.sPassing, f.Passing(fc, f.A)) << c.sWhat;
        EXPECT_EQ(c.sBankMarks, f.MarksOf(fc, f.bank)) << c.sWhat;
    }
}

// The node-walking structure filters: marks on each entry of section A.
TEST(ElementFilter, StructureWalkTable)
{
    tcFixture f;
    // noType never gets an element, and an unset element must match no node rather than match
    // every node. notNothing below checks the same for the negated filter.
    tcFilterElement sense, noType;
    sense.m_pElement = f.pSenseT;
    tcFilterNotElement notEntry, notNothing;
    notEntry.m_pElement = f.pEntryT;
    tcFilterFirstChild first;
    tcFilterLastChild last;
    const struct
    {
        const char* sWhat;
        tcFilter* p;
        // The marks stand in the order of aEntries below, and the two arrays are read with the
        // same index. An only child, such as te1 or s6, appears in both the first-child and the
        // last-child row. The entry itself is marked when it is the first or last of its section.
        const wchar_t* aMarks[4]; // bank, Bank, house, mouse
    } aCases[] = {
        {"element Sense", &sense, {L"s1 s2", L"s3 s4 s5", L"s6", L""}},
        {"element unset matches nothing, not even text", &noType, {L"", L"", L"", L""}},
        {"not the entry element", &notEntry, {L"s1 te1 s2", L"s3 s4 s5", L"s6", L""}},
        {"not-element unset", &notNothing, {L"", L"", L"", L""}},
        {"first child, the section's first entry included", &first, {L"bank s1 te1", L"s3 s4 s5", L"s6", L""}},
        {"last child, the section's last entry included", &last, {L"te1 s2", L"s3 s4 s5", L"s6", L"mouse"}},
    };
    tcEntry* aEntries[] = {f.bank, f.Bank, f.house, f.mouse};
    for (const auto& c : aCases)
        for (int i = 0; i < 4; ++i)
        {
            bool bPassed = false;
            EXPECT_EQ(c.aMarks[i], f.MarksOf(*c.p, aEntries[i], &bPassed)) << c.sWhat << " entry " << i;
            // An entry passes exactly when it has at least one mark, so the expected verdict is
            // derived from the mark string. The next check asks again without a vector.
            EXPECT_EQ(*c.aMarks[i] != 0, bPassed) << c.sWhat << " entry " << i;
            EXPECT_EQ(*c.aMarks[i] != 0, c.p->Pass(aEntries[i], nullptr)) << c.sWhat << " entry " << i;
        }
}

TEST(ElementFilter, HomographsCompareLooselyWithTheNeighbours)
{
    tcFixture f;
    tcFilterHomographs h;
    // The neighbours bank and Bank differ only in case and count as homographs; both are reported,
    // not just the second.
    EXPECT_EQ(L"bank Bank", f.Passing(h, f.A));
    EXPECT_EQ(L"", f.Passing(h, f.B));
    EXPECT_EQ(L"bank@LemmaSign", f.MarksOf(h, f.bank));
    // A node inside the entry stands for its entry.
    EXPECT_EQ(L"Bank@LemmaSign", f.MarksOf(h, f.s5));

    // Asked out of order, the answers are the same.
    std::vector<bool> aBackwards;
    for (int i = f.A->GetNumEntries() - 1; i >= 0; --i)
        aBackwards.push_back(h.Pass(f.A->GetEntry(i), nullptr));
    // The order is mouse, house, Bank, bank. An answer that relied on the entry asked about before
    // would differ from the forward walk.
    EXPECT_EQ((std::vector<bool>{false, false, true, true}), aBackwards);

    // The last entry compares only with the one before it.
    f.Add(f.A, L"mouse-");
    // Adding "mouse-" also turns "mouse" into a homograph: the hyphen is ignored, and an entry's
    // answer depends on its current neighbours.
    EXPECT_EQ(L"bank Bank mouse mouse-", f.Passing(h, f.A));

    // One entry alone, an empty headword and a tree outside any section.
    tcLanguage* C = f.pRoot->AddLanguage(L"C", 0);
    // Section A has the same headword, but neighbours are looked for only within the entry's own
    // section.
    f.Add(C, L"bank");
    EXPECT_EQ(L"", f.Passing(h, C));
    f.bank->SetLemmaSign(L"");
    f.Bank->SetLemmaSign(L"");
    // The two neighbours now have equal headwords, both empty, and empty headwords are never
    // homographs.
    EXPECT_FALSE(h.Pass(f.bank, nullptr));
    // This entry is in no section, so nothing else deletes it and the test holds it in a
    // unique_ptr.
    std::unique_ptr<tcEntry> pLoose(f.Entry(L"bank"));
    EXPECT_FALSE(h.Pass(pLoose.get(), nullptr));
    EXPECT_FALSE(h.Pass(nullptr, nullptr));
}

TEST(ElementFilter, MarkupLooksOnlyAtTextValues)
{
    tcFixture f;
    tcFilterMarkup m;
    EXPECT_EQ(L"Bank", f.Passing(m, f.A));
    EXPECT_EQ(L"s3@def", f.MarksOf(m, f.Bank));
    // A list item text with a percent sign is not a text value.
    const int nItem = 4;
    f.pPos->AddListItem(nItem, L"50%", true);
    // mouse now holds the item whose text is "50%". The value is a list ID, not text, so the
    // percent sign in the item's name must not count as markup.
    f.mouse->SetAttributeListID(f.pPosAttr, nItem);
    EXPECT_FALSE(m.Pass(f.mouse, nullptr));
    // Two marked values of one entry.
    f.s1->SetAttributeS(f.pDef, L"x%iy");
    // A percent sign at the very end, with no code letter after it, is enough to count as markup.
    f.bank->SetAttributeS(f.pNotes, L"100%");
    // The entry's own mark comes before that of its sense, although the sense was changed first.
    EXPECT_EQ(L"bank@Notes s1@def", f.MarksOf(m, f.bank));
}

TEST(ElementFilter, AttributeValuePresentOrMissing)
{
    tcFixture f;
    tcFilterAttribute a;
    a.m_pElement = f.pSenseT;
    a.m_pAttribute = f.pDef;
    EXPECT_EQ(L"Bank", f.Passing(a, f.A));
    EXPECT_EQ(L"s3@def", f.MarksOf(a, f.Bank));
    a.m_bEmpty = true;
    // Bank passes with both settings, because s3 has a definition while s4 and s5 have none. The
    // two settings are therefore opposites for a single node but not for an entry.
    EXPECT_EQ(L"bank Bank house", f.Passing(a, f.A));
    EXPECT_EQ(L"s1@def s2@def", f.MarksOf(a, f.bank));
    EXPECT_EQ(L"s4@def s5@def", f.MarksOf(a, f.Bank));
    // No node of the element type: no pass either way.
    EXPECT_FALSE(a.Pass(f.mouse, nullptr));
    a.m_pElement = nullptr;
    // Without an element nothing passes, even while missing values are being looked for.
    EXPECT_FALSE(a.Pass(f.bank, nullptr));
}

// List filter: each value bound to list Pos, by item sought.
TEST(ElementFilter, ListItemTable)
{
    tcFixture f;
    const struct
    {
        const char* sWhat;
        // For item 0 a list attribute matches whatever item it holds, such as house@pos with item
        // 1. A text or number matches 0 only if it names no item: s6@label names item 2 and so is
        // absent from the first row but present in the third.
        int nItem;
        const wchar_t* sHouse;
        const wchar_t* sBank;
    } aCases[] = {
        {"any item; text and numbers that name no item count as 0", 0, L"house@pos s6@tags",
         L"s1@label s1@num s2@label s2@num"},
        {"single list", 1, L"house@pos", L""},
        {"multi-list and item text", 2, L"s6@tags s6@label", L""},
        {"number written as an item text", 3, L"s6@num", L""},
        {"an item nobody holds", 99, L"", L""},
    };
    for (const auto& c : aCases)
    {
        tcFilterList l;
        l.m_pList = f.pPos;
        l.m_nItemID = c.nItem;
        EXPECT_EQ(c.sHouse, f.MarksOf(l, f.house)) << c.sWhat;
        EXPECT_EQ(c.sBank, f.MarksOf(l, f.bank)) << c.sWhat;
        EXPECT_EQ(*c.sHouse != 0, l.Pass(f.house, nullptr)) << c.sWhat;
        EXPECT_EQ(*c.sBank != 0, l.Pass(f.bank, nullptr)) << c.sWhat;
    }
    tcFilterList none;
    // A filter without a list passes nothing and shows an empty text.
    EXPECT_FALSE(none.Pass(f.house, nullptr));
    EXPECT_EQ(L"", none.GetFilterString());
}

TEST(ElementFilter, RegFindFirst)
{
    // 77 is a marker that no match here could produce, which makes it visible whether the function
    // wrote to nLength.
    int nLength = 77;
    EXPECT_EQ(1, tRegFindFirst(L"abbbc", L"b+", nLength));
    // The match is greedy: "b+" takes the three letters b from index 1.
    EXPECT_EQ(3, nLength);
    nLength = 77;
    EXPECT_EQ(-1, tRegFindFirst(L"abbbc", L"x", nLength));
    // Without a match the function returns -1 and leaves the length as it was, so callers must
    // test the result before they use nLength.
    EXPECT_EQ(77, nLength);
    EXPECT_EQ(-1, tRegFindFirst(L"abbbc", L"B", nLength));
    // A pattern that is not a valid regular expression is reported as no match instead of
    // throwing.
    EXPECT_EQ(-1, tRegFindFirst(L"abbbc", L"(", nLength));
    EXPECT_EQ(77, nLength);
}
