/*
 * Tests how a missing font or colour is filled in from related styles, over a small schema that is
 * built anew for each test. The fixture holds the document and the style list; the functions under
 * test take the list with element and attribute ids, and reach the schema through the document
 * given to g_App. Table rows empty the list and refill it before they query, so a result depends
 * on that row's values.
 */
#include "foundation/vkFonts.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkStyle.h"
#include "services/vkStyleFallbacks.h"
#include "vkTestSchema.h"

#include <gtest/gtest.h>

namespace
{
// Section (2) > Entry (4) > Sense (10) > Example (11); Loop (12) is its own
// parent and hangs under nothing else; Orphan (13) has no parent. Entry has
// attribute 1, Sense attribute 20, Example attribute 30.
class StyleFallbacks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        doc.CreateDoc(L"Test");
        tcDTD& dtd = *doc.GetDTD();
        tcElement* pSection = qtest::AddType(dtd, L"Section", 2, NODE_SECTION);
        pEntry = qtest::AddType(dtd, L"Entry", 4, NODE_ENTRY);
        pSense = qtest::AddType(dtd, L"Sense", 10, NODE_NODE);
        pExample = qtest::AddType(dtd, L"Example", 11, NODE_NODE);
        pLoop = qtest::AddType(dtd, L"Loop", 12, NODE_NODE);
        pOrphan = qtest::AddType(dtd, L"Orphan", 13, NODE_NODE);
        pLemma = qtest::AddAttr(pEntry, 1, ATTR_CDATA, L"Lemma");
        pSenseAttr = qtest::AddAttr(pSense, 20, ATTR_CDATA, L"Gloss");
        pExampleAttr = qtest::AddAttr(pExample, 30, ATTR_CDATA, L"Text");
        qtest::AddAttr(pLoop, 40, ATTR_CDATA, L"L");
        pSection->AddChildElement(pEntry, CHILD_ZEROORMORE, 0);
        pEntry->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
        pSense->AddChildElement(pExample, CHILD_ZEROORMORE, 0);
        pLoop->AddChildElement(pLoop, CHILD_ZEROORMORE, 0);
        // The lookups take no document argument, so the global application object must point at
        // this one before a test body runs.
        g_App.AppSetDoc(&doc);
        // The set holds names in lower case. Adding one here makes the font cases independent of
        // the machine's fonts; TearDown removes it because the set is global.
        g_FontFacesLower.insert(L"installed face");
    }
    void TearDown() override
    {
        g_FontFacesLower.erase(L"installed face");
        g_App.AppDeleteDoc();
    }
    // The style is already in the list when the caller sets a font or colour through the returned
    // pointer, so the lookups see values assigned afterwards.
    tcStyle* ElementStyle(tcElement* e)
    {
        auto* s = new tcStyleElement;
        s->pElement = e;
        styles.AddStyle(s);
        return s;
    }
    tcStyle* AttributeStyle(tcElement* e, tcAttribute* a)
    {
        auto* s = new tcStyleAttribute;
        s->pElement = e;
        s->pAttribute = a;
        styles.AddStyle(s);
        return s;
    }

    tcDocument doc;
    tcStyles styles{L"Test"};
    tcElement *pEntry = nullptr, *pSense = nullptr, *pExample = nullptr, *pLoop = nullptr, *pOrphan = nullptr;
    tcAttribute *pLemma = nullptr, *pSenseAttr = nullptr, *pExampleAttr = nullptr;
};
}

// The expected ids are the AddChildElement calls of SetUp read backwards: 11 is allowed in 10, 10
// in 4 and 4 in 2. Minus one covers both an element without a parent and an id the schema lacks.
TEST_F(StyleFallbacks, ParentsAreTheFirstElementAllowingTheChild)
{
    EXPECT_EQ(10, GetParentID(11));
    EXPECT_EQ(4, GetParentID(10));
    EXPECT_EQ(2, GetParentID(4));
    EXPECT_EQ(-1, GetParentID(2));
    EXPECT_EQ(12, GetParentID(12));
    EXPECT_EQ(-1, GetParentID(13));
    EXPECT_EQ(-1, GetParentID(999));
}

TEST_F(StyleFallbacks, FontsFallBackFromAttributeToElementToEntryToArial)
{
    struct tsCase
    {
        const char* sName;
        const wchar_t* sAttrFont;
        const wchar_t* sElementFont;
        const wchar_t* sEntryFont;
        std::string sWant;
    } aCases[] = {
        {"attribute's own", L"Installed Face", L"", L"", "Installed Face"},
        {"element's for the attribute", L"", L"installed face", L"", "installed face"},
        {"entry's for the element", L"", L"", L"INSTALLED FACE", "INSTALLED FACE"},
        {"set but not installed counts as not set", L"No Such Face", L"No Such Face", L"installed face",
         "installed face"},
        {"nothing anywhere", L"", L"", L"", "Arial"},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        // Styles of earlier rows would otherwise stay in the list and could answer for this one.
        styles.Destroy();
        AttributeStyle(pSense, pSenseAttr)->sFont = c.sAttrFont;
        ElementStyle(pSense)->sFont = c.sElementFont;
        ElementStyle(pEntry)->sFont = c.sEntryFont;
        // In the first row the name matches the installed face regardless of case, yet comes back
        // as the style spells it. In the fourth, both names on Sense are unknown faces, so the
        // entry's is taken.
        EXPECT_EQ(c.sWant, GetStyleFont(&styles, 10, 20));
    }
    // The last row left just empty fonts in the list. The helper reports that as an empty string,
    // which GetStyleFont turns into Arial.
    EXPECT_EQ("", GetStyleFontHelper(&styles, 10, 20));
    EXPECT_EQ("", GetStyleFontHelper(nullptr, 4, -1));
    EXPECT_EQ("Arial", GetStyleFont(nullptr, 4));
    EXPECT_EQ("", GetStyleFontHelper(&styles, 999, -1));
}

// From 11 the walk goes to 10, 4 and 2. Element 12 is its own parent, so without a step limit its
// walk would not end.
TEST_F(StyleFallbacks, ColoursWalkUpTheSchemaWithTheEntryAndTheFallbackLast)
{
    struct tsCase
    {
        const char* sName;
        int nElement, nAttribute;
        const wchar_t *sExampleAttr, *sExample, *sSense, *sEntry, *sLoop;
        std::string sWant;
    } aCases[] = {
        {"attribute's own", 11, 30, L"112233", L"", L"", L"", L"", "112233"},
        {"element's for the attribute", 11, 30, L"", L"445566", L"", L"", L"", "445566"},
        {"parent element's", 11, -1, L"", L"", L"778899", L"", L"", "778899"},
        {"entry at the end of the walk", 11, -1, L"", L"", L"", L"AABBCC", L"", "AABBCC"},
        {"three characters count as not set", 11, -1, L"", L"123", L"", L"", L"", "909090"},
        {"seven characters count as not set", 11, -1, L"", L"1234567", L"", L"DDEEFF", L"", "DDEEFF"},
        {"no colour in the ancestry", 11, -1, L"", L"", L"", L"", L"", "909090"},
        {"own parent: ten steps, then the entry", 12, -1, L"", L"", L"", L"010203", L"", "010203"},
        {"own parent and no entry colour", 12, -1, L"", L"", L"", L"", L"", "909090"},
        {"no parent: the entry's colour", 13, -1, L"", L"", L"", L"0A0B0C", L"", "0A0B0C"},
        {"the section: entry then fall-back", 2, -1, L"", L"", L"", L"0D0E0F", L"", "0D0E0F"},
        {"entry without colour: fall-back", 4, -1, L"", L"", L"", L"", L"", "909090"},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        styles.Destroy();
        AttributeStyle(pExample, pExampleAttr)->sColourF = c.sExampleAttr;
        ElementStyle(pExample)->sColourF = c.sExample;
        ElementStyle(pSense)->sColourF = c.sSense;
        ElementStyle(pEntry)->sColourF = c.sEntry;
        ElementStyle(pLoop)->sColourF = c.sLoop;
        EXPECT_EQ(c.sWant, GetStyleColour(&styles, c.nElement, c.nAttribute));
    }
}

TEST_F(StyleFallbacks, BackgroundColoursAndTheGivenFallback)
{
    ElementStyle(pSense)->sColourB = L"FFEEDD";
    // Sense has a background colour but no text colour. With false, element 11 inherits FFEEDD
    // from 10; with true, the walk finds nothing and yields the given ABCDEF.
    EXPECT_EQ("FFEEDD", GetStyleColour(&styles, 11, -1, "000000", false));
    EXPECT_EQ("ABCDEF", GetStyleColour(&styles, 11, -1, "ABCDEF", true));
    // A null style list gives an empty string here, not the fall-back colour, whereas GetStyleFont
    // still answers Arial.
    EXPECT_EQ("", GetStyleColour(nullptr, 11));
    EXPECT_EQ("", GetStyleColourHelper(&styles, 10, -1, true));
    EXPECT_EQ("FFEEDD", GetStyleColourHelper(&styles, 10, -1, false));
}
