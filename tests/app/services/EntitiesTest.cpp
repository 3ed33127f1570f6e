/*
 * Checks the expansion of numeric character entities, first on plain strings and then on the text
 * and attribute values of nodes. Two notations are covered, each with its own string function:
 * hexadecimal with "&#x" and a decimal short form without the "#". The node function applies both,
 * and the tests watch its events to see that a value is stored once, and only when it really
 * changes. List attributes are special, because their value is the ID of a list item and not free
 * text.
 */
#include "services/vkEntities.h"

#include "vkEventRecorder.h"
#include "vkExportFixture.h"

#include "model/vkAttrList.h"
#include "model/vkTextNode.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <string>

TEST(Entities, HexadecimalForm)
{
    // The prefix needs a lower-case x, and leading zeros do no harm. A zero entity is removed and
    // still counts as replaced, so "a&#x0;b" gives "ab" and true. "&#x100000041;" would turn into
    // "A" if only its low 32 bits were kept, so it has to stay as it is.
    struct
    {
        const wchar_t* sIn;
        const wchar_t* sOut;
        bool bReplaced;
    } aCases[] = {
        {L"x&#x41;y", L"xAy", true},
        {L"&#X41;", L"&#X41;", false},
        {L"&#x;", L"&#x;", false},
        {L"a&#x0;b", L"ab", true},
        {L"&#x62;&#x63;", L"bc", true},
        {L"&#x1F334;", L"\U0001F334", true},
        {L"&#x10FFFF;", L"\U0010FFFF", true},
        {L"&#x0000000041;", L"A", true},
        // Not Unicode scalar values: left as they are.
        {L"&#x110000;", L"&#x110000;", false},
        {L"&#xD800;", L"&#xD800;", false},
        {L"&#xDFFF;x&#x41;", L"&#xDFFF;xA", true},
        {L"&#x100000041;", L"&#x100000041;", false},
        {L"&65;", L"&65;", false},
        {L"", L"", false},
    };
    for (const auto& c : aCases)
    {
        // The function edits its argument in place, so each case works on a copy.
        std::wstring s = c.sIn;
        EXPECT_EQ(c.bReplaced, tStrExpandHexEntities(s)) << c.sIn;
        EXPECT_EQ(std::wstring(c.sOut), s) << c.sIn;
    }
}

TEST(Entities, DecimalShortForm)
{
    // The limits match the hexadecimal cases: 1114111 is 0x10FFFF, the last code point, and 55296
    // is 0xD800, the first surrogate. 4294967361 is 2^32 + 65 and would become "A" on a 32-bit
    // overflow. The usual form "&#65;" is not touched here.
    struct
    {
        const wchar_t* sIn;
        const wchar_t* sOut;
        bool bReplaced;
    } aCases[] = {
        {L"&65;&66;", L"AB", true},
        {L"&#65;", L"&#65;", false},
        {L"a&0;b", L"ab", true},
        {L"&233;t&233;", L"\u00E9t\u00E9", true},
        {L"&1114111;", L"\U0010FFFF", true},
        {L"&1114112;", L"&1114112;", false},
        {L"&55296;", L"&55296;", false},
        // More digits than 32 bits hold do not wrap round to a character.
        {L"&99999999999;", L"&99999999999;", false},
        {L"&4294967361;", L"&4294967361;", false},
        {L"&;", L"&;", false},
    };
    for (const auto& c : aCases)
    {
        wxString s = c.sIn;
        EXPECT_EQ(c.bReplaced, tStrExpandNumericEntities(s)) << c.sIn;
        EXPECT_EQ(std::wstring(c.sOut), s.ToStdWstring()) << c.sIn;
    }
}

namespace
{
class EntitiesOnNodes : public ::testing::Test
{
protected:
    qtest::tcExportFixture f;
};
}

TEST_F(EntitiesOnNodes, TextNodeDecimalPassCompletesAHexEntity)
{
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    // "&38;" stands for "&", so the decimal pass turns the text into "&#x41;", which the
    // hexadecimal pass turns into "A". In the reverse order the text would end up as "&#x41;".
    tcNode* pSense = f.AddSense(pApple, L"&38;#x41;");
    auto* pText = static_cast<tcText*>(pSense->GetChildren().back());
    tcEventRecorder recorder({&Evt_NodeModified, &Evt_AttributeModified});
    // A null attribute means the text of the node itself.
    EXPECT_TRUE(tExpandNumericEntities(pText, nullptr));
    EXPECT_EQ(std::wstring(L"A"), pText->GetTextStr());
    // Both passes together announce one change, not one each.
    EXPECT_EQ(1u, recorder.Count(&Evt_NodeModified));
}

TEST_F(EntitiesOnNodes, NothingToExpandTouchesNothing)
{
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    // "&#65;" fits neither notation: the decimal form has no "#", and the hexadecimal one needs an
    // x.
    tcNode* pSense = f.AddSense(pApple, L"no entities &#65; here");
    tcEventRecorder recorder({&Evt_NodeModified, &Evt_AttributeModified});
    EXPECT_FALSE(tExpandNumericEntities(nullptr, f.pLemma));
    // An element node without an attribute, a value without entities, a
    // text node without entities, an empty value.
    EXPECT_FALSE(tExpandNumericEntities(pApple, nullptr));
    EXPECT_FALSE(tExpandNumericEntities(pApple, f.pLemma));
    EXPECT_FALSE(tExpandNumericEntities(pSense->GetChildren().back(), nullptr));
    EXPECT_FALSE(tExpandNumericEntities(f.Find(f.pSection1, L"cherry"), f.pPOS));
    EXPECT_TRUE(recorder.aTriggers.empty());
    EXPECT_EQ(std::wstring(L"apple"), std::wstring(pApple->GetLemmaSign()));
}

TEST_F(EntitiesOnNodes, AttributeValuesAreStoredThroughTheirSetter)
{
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"x&#x41;y&66;");
    // The recorder starts after the entry is built, so only the expansion can be counted.
    tcEventRecorder recorder({&Evt_NodeModified, &Evt_AttributeModified});
    EXPECT_TRUE(tExpandNumericEntities(pEntry, f.pLemma));
    EXPECT_EQ(std::wstring(L"xAyB"), std::wstring(pEntry->GetLemmaSign()));
    // The value holds one entity of each kind, yet it is stored and announced once.
    EXPECT_EQ(1u, recorder.Count(&Evt_AttributeModified));
}

TEST_F(EntitiesOnNodes, ListValueIsStoredOnlyWhenTheListHasTheItem)
{
    const unsigned nCatEntity = f.doc.GetDTD()->AssignListID();
    const unsigned nCat = f.doc.GetDTD()->AssignListID();
    const unsigned nDogEntity = f.doc.GetDTD()->AssignListID();
    // Expanded, the first item reads "cat", which is also an item of its own, while the third
    // reads "dog", which is not.
    f.pPOSList->AddListItem(static_cast<int>(nCatEntity), L"c&#x61;t", true);
    f.pPOSList->AddListItem(static_cast<int>(nCat), L"cat", true);
    f.pPOSList->AddListItem(static_cast<int>(nDogEntity), L"d&#x6F;g", true);
    tcEntry* pCat = f.AddEntry(f.pSection1, L"kitty");
    pCat->SetAttributeListID(f.pPOS, nCatEntity);
    tcEntry* pDog = f.AddEntry(f.pSection1, L"puppy");
    pDog->SetAttributeListID(f.pPOS, nDogEntity);

    tcEventRecorder recorder({&Evt_NodeModified, &Evt_AttributeModified});
    EXPECT_TRUE(tExpandNumericEntities(pCat, f.pPOS));
    // The entry now points to the ID of the plain "cat" item.
    EXPECT_EQ(nCat, pCat->GetAttributeListID(f.pPOS));
    EXPECT_EQ(1u, recorder.Count(&Evt_AttributeModified));
    // "dog" is not an item: the value stays and nothing is announced.
    recorder.aTriggers.clear();
    EXPECT_FALSE(tExpandNumericEntities(pDog, f.pPOS));
    EXPECT_EQ(nDogEntity, pDog->GetAttributeListID(f.pPOS));
    EXPECT_TRUE(recorder.aTriggers.empty());
}
