/*
 * Checks the text that display items produce for a node: attribute values with optional name,
 * numbering and direction marks, query results cut to a length, and several items joined into one
 * line. The fixture registers numbering styles for two element types and selects the style set
 * before a test adds its nodes. Most checks go through Text(), which runs one temporary item on
 * one node. The configuration is passed to items by pointer, so a test can change it between
 * calls.
 */
#include "vkTreeFixture.h"

#include "model/vkAutoNumber.h"
#include "tree/vkElemDisplayItem.h"
#include "tree/vkTreeViewConfig.h"

using namespace qtree;

namespace
{
class DisplayItems : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* pStyle = new tcStyleAttribute;
        pStyle->pElement = t.pSenseType;
        pStyle->pAttribute = t.pNum;
        // One numbering style per nesting level: a sense directly in the entry uses the first, a
        // sense within a sense the second. Deeper levels stay with the last one, which the case
        // for pDeeper checks.
        pStyle->aAutoNumber.resize(2);
        pStyle->aAutoNumber[0].eStyle = AUTONUMBER_ALPHABETL;
        pStyle->aAutoNumber[1].eStyle = AUTONUMBER_ROMANU;
        t.pStyles->AddStyle(pStyle);
        auto* pAutoStyle = new tcStyleAttribute;
        pAutoStyle->pElement = t.pAutoType;
        pAutoStyle->pAttribute = t.pAutoNum;
        pAutoStyle->aAutoNumber.resize(1);
        // A roman style is set here on purpose: the case for pAuto expects the plain attribute
        // text even with numbering asked for, which would prove nothing without a style.
        pAutoStyle->aAutoNumber[0].eStyle = AUTONUMBER_ROMANU;
        t.pStyles->AddStyle(pAutoStyle);
        t.doc.SetCurrentStyleSet(0);
    }
    // Taking an rvalue lets the cases pass a temporary item. The string starts empty, so this
    // helper cannot tell replacing from appending; the joining test checks that separately.
    std::wstring Text(tcElemDisplayItem&& item, tcNode* pNode)
    {
        std::wstring s;
        item.GetDisplayText(pNode, s);
        return s;
    }
    // Expected numbers come from the numbering helper, so the cases check which style is picked
    // and not how it spells a number.
    static std::wstring Style(int n, teAutoNumberStyle e) { return AutoNumberHelper_GetString(n, e).ToStdWstring(); }
    tcTreeDoc t;
    tcTreeViewConfig config;
};
}

TEST_F(DisplayItems, AttributeItemsFollowNameNumberingAndDirection)
{
    tcNode* pSense = t.Add(t.pEntry, ID_SENSE);
    tcNode* pEmpty = t.Add(t.pEntry, ID_SENSE);
    pSense->SetAttributeI(t.pNum, 2);
    // The expected text wraps this value in U+202E (right-to-left override) and U+202C (end of
    // override). The marks enclose the value and not the name before it.
    pSense->SetAttributeS(t.pRtl, L"abc");
    // With numbering on, 0 gives no text, though a requested name still appears as "Num=". With
    // numbering off, the stored value is shown.
    pEmpty->SetAttributeI(t.pNum, 0);
    tcNode* pNested = t.Add(pSense, ID_SENSE);
    pNested->SetAttributeI(t.pNum, 3);
    tcNode* pDeeper = t.Add(pNested, ID_SENSE);
    pDeeper->SetAttributeI(t.pNum, 4);
    tcNode* pAuto = t.Add(t.pEntry, ID_AUTO);
    pAuto->SetAttributeI(t.pAutoNum, 3);
    const std::wstring sAutoPlain = pAuto->GetAttributeDeprecatedAsString(t.pAutoNum, nullptr);

    // nNumbering is 1 for letters, -1 for the plain value and 0 to leave the choice to the
    // configuration.
    struct
    {
        tcNode* pNode;
        tcAttribute* pAttr;
        bool bShowName;
        int nNumbering;
        std::wstring sText;
    } aCases[] = {
        {pEmpty, t.pGloss, true, -1, L"Gloss="},
        {pEmpty, t.pNum, false, 1, L""},
        {pEmpty, t.pNum, true, 1, L"Num="},
        {pEmpty, t.pNum, false, -1, pEmpty->GetAttributeDeprecatedAsString(t.pNum, nullptr)},
        {pSense, t.pNum, false, 1, Style(2, AUTONUMBER_ALPHABETL)},
        {pSense, t.pNum, false, -1, L"2"},
        // Mode 0 follows the configuration, which is off here.
        {pSense, t.pNum, false, 0, L"2"},
        {pNested, t.pNum, false, 1, Style(3, AUTONUMBER_ROMANU)},
        {pDeeper, t.pNum, false, 1, Style(4, AUTONUMBER_ROMANU)},
        {pAuto, t.pAutoNum, false, 1, sAutoPlain},
        {pSense, t.pRtl, true, -1, L"Rtl=\u202Eabc\u202C"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.sText, Text(tcElemDisplayItemAttr(&t.doc, c.pAttr, c.bShowName, c.nNumbering, &config), c.pNode))
            << c.pAttr->GetName() << " mode " << c.nNumbering;
    // Guards the helper itself against counting from zero: 2 must not come out as the first
    // letter.
    EXPECT_NE(L"a", Style(2, AUTONUMBER_ALPHABETL));

    config.m_bShowNumberingAsLetters = true;
    EXPECT_EQ(Style(2, AUTONUMBER_ALPHABETL), Text(tcElemDisplayItemAttr(&t.doc, t.pNum, false, 0, &config), pSense));
    // Mode 0 without a configuration falls back to the plain value.
    EXPECT_EQ(L"2", Text(tcElemDisplayItemAttr(&t.doc, t.pNum, false, 0, nullptr), pSense));
}

TEST_F(DisplayItems, QueryItemsCutAtTheirMaximumLength)
{
    // Ten characters are exactly the limit and stay whole; the eleven below are one too many.
    tcNode* pTen = t.Add(t.pEntry, ID_SENSE);
    pTen->SetAttributeS(t.pGloss, L"0123456789");
    tcNode* pEleven = t.Add(t.pEntry, ID_SENSE);
    pEleven->SetAttributeS(t.pGloss, L"0123456789A");
    EXPECT_EQ(L"0123456789", Text(tcElemDisplayItemQuery(L"@Gloss", 10), pTen));
    const std::wstring sCut = Text(tcElemDisplayItemQuery(L"@Gloss", 10), pEleven);
    // The dots come on top of the limit: 10 characters kept plus 3 dots make 13. A limit of 0
    // means no cut.
    EXPECT_EQ(L"0123456789...", sCut);
    EXPECT_EQ(13u, sCut.size());
    EXPECT_EQ(L"0123456789A", Text(tcElemDisplayItemQuery(L"@Gloss", 0), pEleven));
}

TEST_F(DisplayItems, JoiningLeavesNoBlankForEmptyItems)
{
    tcNode* pSense = t.Add(t.pEntry, ID_SENSE);
    tcElemDisplayText text(L"Sense:");
    tcElemDisplayItemQuery none(L"@Gloss", 0);
    tcElemDisplayItemAttr rtl(&t.doc, t.pRtl, false, -1, &config);
    // An empty item brings no blank with it, neither after the text here nor between two empty
    // items below.
    EXPECT_EQ(L"Sense:", tJoinDisplayItems({&text, &none}, pSense));
    EXPECT_EQ(L"", tJoinDisplayItems({&none, &rtl}, pSense));
    pSense->SetAttributeS(t.pGloss, L"g");
    config.m_sAttributeSeparator = L"; ";
    // The empty attribute item at the end adds nothing, and the configured "; " does not show up
    // between the items either.
    EXPECT_EQ(L"Sense: g", tJoinDisplayItems({&text, &none, &rtl}, pSense));
    // The text item replaces what it is given.
    std::wstring s = L"old";
    text.GetDisplayText(pSense, s);
    EXPECT_EQ(L"Sense:", s);
}
