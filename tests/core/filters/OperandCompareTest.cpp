// Operand comparison: the twelve relations between an attribute's value and
// a second attribute, a fixed value or a query, compiled and run over nodes.
#include "vkExportFixture.h"

#include "filters/vkOperandCompare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct tcCompareDoc
{
    qtest::tcExportFixture f{NoEntries()};
    qtest::tsCheckFixture c;
    tcCompareDoc() { qtest::BuildCheckFixture(f, c); }
    static qtest::tsExportFixtureOptions NoEntries()
    {
        qtest::tsExportFixtureOptions o;
        o.bEntries = false;
        return o;
    }
    // A sense of a new entry with the two texts.
    tcNode* Sense(const wchar_t* sDef, const wchar_t* sNote)
    {
        tcEntry* e = f.AddEntry(f.pSection1, L"cmp");
        tcNode* s = qtest::AddChildOfType(f, e, f.pSenseElement);
        s->SetAttributeS(c.pDef, sDef);
        s->SetAttributeS(c.pNote, sNote);
        return s;
    }
};

struct tsHit
{
    const tcNode* pNode;
    const tcAttribute* pAttr;
    bool operator==(const tsHit& o) const { return pNode == o.pNode && pAttr == o.pAttr; }
};

std::vector<tsHit> Hits(tcOperandCompare& cmp, tcNode* pNode, bool* pAny = nullptr)
{
    tcOperandCompareQuery query(&cmp);
    std::vector<tsSearchResult> aHits;
    const bool bAny = query.FindMatches(pNode, aHits);
    if (pAny)
        *pAny = bAny;
    std::vector<tsHit> r;
    for (const tsSearchResult& h : aHits)
    {
        EXPECT_EQ(h.m_nPos, 0xFFFFFFFFu);
        EXPECT_EQ(h.m_nLen, 0xFFFFFFFFu);
        EXPECT_EQ(h.m_pMatchText, nullptr);
        r.push_back({h.m_pNode, h.m_pAttribute});
    }
    EXPECT_EQ(bAny, !r.empty());
    return r;
}
}

// One row per pair of values; one column per relation 0 to 11, then two
// unknown relations (12 and -1), "1" where the relation holds.
TEST(OperandCompare, EveryRelationOnPairsOfValues)
{
    tcCompareDoc d;
    struct tsRow
    {
        const wchar_t* sA;
        const wchar_t* sB;
        const char* sHolds;
    };
    //                        = != <  <= >  >= c  !c in !in e !e ?  ?
    const tsRow aRows[] = {
        {L"10", L"9",        "0" "1" "1" "1" "0" "0" "0" "1" "0" "1" "0" "1" "0" "0"},
        {L"9", L"10",        "0" "1" "0" "0" "1" "1" "0" "1" "0" "1" "0" "1" "0" "0"},
        {L"", L"",           "1" "0" "0" "1" "0" "1" "1" "0" "1" "0" "1" "0" "0" "0"},
        {L"abc", L"",        "0" "1" "0" "0" "1" "1" "1" "0" "0" "1" "0" "1" "0" "0"},
        {L"", L"abc",        "0" "1" "1" "1" "0" "0" "0" "1" "1" "0" "1" "0" "0" "0"},
        {L"abc", L"b",       "0" "1" "1" "1" "0" "0" "1" "0" "0" "1" "0" "1" "0" "0"},
        {L"b", L"abc",       "0" "1" "0" "0" "1" "1" "0" "1" "1" "0" "0" "1" "0" "0"},
        {L"ab", L"abc",      "0" "1" "1" "1" "0" "0" "0" "1" "1" "0" "0" "1" "0" "0"},
        {L"Abc", L"abc",     "0" "1" "1" "1" "0" "0" "0" "1" "0" "1" "0" "1" "0" "0"},
        {L"same", L"same",   "1" "0" "0" "1" "0" "1" "1" "0" "1" "0" "0" "1" "0" "0"},
    };
    const int aRelations[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1};
    for (const tsRow& row : aRows)
    {
        tcNode* pSense = d.Sense(row.sA, row.sB);
        for (size_t i = 0; i < 14; ++i)
        {
            const bool bHolds = row.sHolds[i] == '1';
            // Against the second attribute: one hit per attribute.
            tcOperandCompare byAttribute;
            byAttribute.m_Config.m_Operand1.m_pAttribute = d.c.pDef;
            byAttribute.m_Config.m_Operand2.m_pAttribute = d.c.pNote;
            byAttribute.m_Config.m_nCompareType = aRelations[i];
            byAttribute.CompileConfig();
            EXPECT_EQ(Hits(byAttribute, pSense),
                      bHolds ? (std::vector<tsHit>{{pSense, d.c.pDef}, {pSense, d.c.pNote}}) : std::vector<tsHit>{})
                << "'" << wxString(row.sA) << "' '" << wxString(row.sB) << "' relation " << aRelations[i];
            // Against a fixed value: one hit.
            tcOperandCompare byValue;
            byValue.m_Config.m_Operand1.m_pAttribute = d.c.pDef;
            byValue.m_Config.m_Operand2.m_sValue = row.sB;
            byValue.m_Config.m_nCompareType = aRelations[i];
            byValue.CompileConfig();
            EXPECT_EQ(Hits(byValue, pSense), (bHolds ? std::vector<tsHit>{{pSense, d.c.pDef}} : std::vector<tsHit>{}))
                << "relation " << aRelations[i];
            EXPECT_EQ(tOperandRelationHolds(aRelations[i], row.sA, row.sB), bHolds);
        }
    }
}

TEST(OperandCompare, CompileAndCleanup)
{
    tcCompareDoc d;
    tcNode* pSense = d.Sense(L"x", L"x");
    tcOperandCompare cmp;
    cmp.m_Config.m_Operand1.m_pAttribute = d.c.pDef;
    cmp.m_Config.m_Operand2.m_pAttribute = d.c.pNote;
    EXPECT_TRUE(Hits(cmp, pSense).empty());
    EXPECT_FALSE(cmp.DoCompare(pSense, pSense));

    cmp.CompileConfig();
    EXPECT_TRUE(cmp.m_bCompiled);
    EXPECT_EQ(cmp.m_pElement1, d.f.pSenseElement);
    EXPECT_EQ(cmp.m_pElement2, d.f.pSenseElement);
    EXPECT_EQ(Hits(cmp, pSense).size(), 2u);

    // A change counts only once compiled again.
    cmp.m_Config.m_nCompareType = 1;
    EXPECT_EQ(Hits(cmp, pSense).size(), 2u);
    cmp.CompileConfig();
    EXPECT_TRUE(Hits(cmp, pSense).empty());

    cmp.CleanupConfig();
    EXPECT_FALSE(cmp.m_bCompiled);
    EXPECT_EQ(cmp.m_pAttribute1, nullptr);
    EXPECT_EQ(cmp.m_pElement2, nullptr);
    EXPECT_EQ(cmp.m_nCompareType, 0);
    cmp.m_Config.m_nCompareType = 0;
    EXPECT_TRUE(Hits(cmp, pSense).empty());

    // Without a first attribute nothing matches, even "is-empty".
    tcOperandCompare noFirst;
    noFirst.m_Config.m_nCompareType = 10;
    noFirst.CompileConfig();
    EXPECT_TRUE(Hits(noFirst, pSense).empty());
    tcOperandCompareQuery nothing(nullptr);
    std::vector<tsSearchResult> aHits;
    EXPECT_FALSE(nothing.FindMatches(pSense, aHits));
    tcOperandCompareQuery noNode(&cmp);
    EXPECT_FALSE(noNode.FindMatches(nullptr, aHits));
}

TEST(OperandCompare, WhichValuesAreCompared)
{
    tcCompareDoc d;
    tcNode* pEmpty = d.Sense(L"", L"");
    tcNode* pFull = d.Sense(L"abc", L"");
    tcNode* pEntry = pEmpty->GetParent();

    // Both empty under "=": two hits; the same attribute twice: one.
    tcOperandCompare both;
    both.m_Config.m_Operand1.m_pAttribute = d.c.pDef;
    both.m_Config.m_Operand2.m_pAttribute = d.c.pNote;
    both.CompileConfig();
    EXPECT_EQ(Hits(both, pEmpty), (std::vector<tsHit>{{pEmpty, d.c.pDef}, {pEmpty, d.c.pNote}}));
    tcOperandCompare same;
    same.m_Config.m_Operand1.m_pAttribute = d.c.pDef;
    same.m_Config.m_Operand2.m_pAttribute = d.c.pDef;
    same.CompileConfig();
    EXPECT_EQ(Hits(same, pEmpty), (std::vector<tsHit>{{pEmpty, d.c.pDef}}));

    // "is-empty" whatever the second operand.
    tcOperandCompare isEmpty;
    isEmpty.m_Config.m_Operand1.m_pAttribute = d.c.pDef;
    isEmpty.m_Config.m_Operand2.m_sValue = L"anything";
    isEmpty.m_Config.m_nCompareType = 10;
    isEmpty.CompileConfig();
    EXPECT_EQ(Hits(isEmpty, pEmpty), (std::vector<tsHit>{{pEmpty, d.c.pDef}}));
    EXPECT_TRUE(Hits(isEmpty, pFull).empty());

    // Asked about the entry: the entry is of another element and does not
    // match, its sense below does.
    EXPECT_EQ(Hits(isEmpty, pEntry), (std::vector<tsHit>{{pEmpty, d.c.pDef}}));

    // A second attribute of another element never applies: its fixed value
    // is compared instead, and it is still reported.
    tcOperandCompare otherElement;
    otherElement.m_Config.m_Operand1.m_pAttribute = d.c.pDef;
    otherElement.m_Config.m_Operand2.m_pAttribute = d.f.pLemma;
    otherElement.m_Config.m_Operand2.m_sValue = L"abc";
    otherElement.CompileConfig();
    EXPECT_EQ(Hits(otherElement, pFull), (std::vector<tsHit>{{pFull, d.c.pDef}, {pFull, d.f.pLemma}}));
    EXPECT_TRUE(Hits(otherElement, pEmpty).empty());

    // Two nodes: the second operand is read from the second node.
    tcNode* pOther = d.Sense(L"x", L"abc");
    tcOperandCompare across;
    across.m_Config.m_Operand1.m_pAttribute = d.c.pDef;
    across.m_Config.m_Operand2.m_pAttribute = d.c.pNote;
    across.CompileConfig();
    EXPECT_TRUE(across.DoCompare(pFull, pOther));
    EXPECT_FALSE(across.DoCompare(pOther, pFull));
    // A second node of another element gives the fixed value (empty).
    EXPECT_FALSE(across.DoCompare(pFull, pOther->GetParent()));
    EXPECT_TRUE(across.DoCompare(pEmpty, pOther->GetParent()));

    // A query on the second side reads the entry, even with an attribute and
    // a fixed value set; one on the first side reads the node.
    tcOperandCompare byQuery;
    byQuery.m_Config.m_Operand1.m_pAttribute = d.c.pDef;
    byQuery.m_Config.m_Operand2.m_pAttribute = d.c.pNote;
    byQuery.m_Config.m_Operand2.m_sValue = L"abc";
    byQuery.m_Config.m_Operand2.m_sQuery = L"@LemmaSign";
    byQuery.CompileConfig();
    tcNode* pNamed = d.Sense(L"cmp", L"");
    EXPECT_EQ(Hits(byQuery, pNamed).size(), 2u);
    EXPECT_TRUE(Hits(byQuery, pFull).empty());
    byQuery.m_Config.m_Operand1.m_sQuery = L"@Note";
    byQuery.m_Config.m_Operand2.m_sQuery = L"";
    byQuery.m_Config.m_nCompareType = 0;
    tcNode* pNoteIsNote = d.Sense(L"zzz", L"q");
    EXPECT_EQ(Hits(byQuery, pNoteIsNote).size(), 2u);

    // Multi-list values compare as their item texts joined by ",".
    tcOperandCompare tags;
    tags.m_Config.m_Operand1.m_pAttribute = d.c.pTags;
    tags.m_Config.m_Operand2.m_sValue = L"food,finance";
    tags.CompileConfig();
    EXPECT_EQ(Hits(tags, d.c.pApple), (std::vector<tsHit>{{d.c.pApple, d.c.pTags}}));
}
