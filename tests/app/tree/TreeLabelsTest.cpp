/*
 * Builds a few nodes in a small document and compares the label text or colour computed for each
 * with a literal value. Most tests go through Label, which hands the document, the view
 * configuration and the tag set to tMakeTreeNodeLabel, so a test steers the result by changing one
 * of these before the call. Other inputs are global, such as g_bShowIDs and the two parser
 * analyzer containers. A test that fills those has to empty them again, because the next test runs
 * in the same process.
 */
#include "vkTreeFixture.h"

#include "foundation/vkPaths.h"
#include "model/vkStyle.h"
#include "tree/vkElemDisplayItem.h"
#include "tree/vkTagSet.h"
#include "tree/vkTreeLabels.h"
#include "tree/vkTreeViewConfig.h"

#include <wx/colour.h>

using namespace qtree;

namespace
{
// googletest builds a new object for each test, so the configuration and the tag set start fresh.
// The document is declared first and therefore destroyed last, after the two members that can hold
// pointers into it.
class TreeLabels : public ::testing::Test
{
protected:
    std::wstring Label(tcNode* p)
    {
        std::wstring s;
        tMakeTreeNodeLabel(p, &t.doc, &config, &tags, s);
        return s;
    }
    tcTreeDoc t;
    tcTreeViewConfig config;
    tcTagSet tags;
};

// Turns ID display on for one scope. The destructor also runs when a test leaves early, so the
// global cannot leak into later tests; it sets false rather than restoring an earlier value.
struct tsShowIDs
{
    tsShowIDs() { g_bShowIDs = true; }
    ~tsShowIDs() { g_bShowIDs = false; }
};
}

TEST_F(TreeLabels, DefaultLabelsReadAsUsersExpect)
{
    tcNode* pBare = t.Add(t.pEntry, ID_NOTE);
    tcNode* pInline = t.Add(t.pEntry, ID_SENSE);
    t.AddText(pInline, L"red");
    tcNode* pInlineAttr = t.Add(t.pEntry, ID_SENSE);
    t.AddText(pInlineAttr, L"red");
    pInlineAttr->SetAttributeS(t.pGloss, L"fruit");
    tcNode* pInlineCData = t.Add(t.pEntry, ID_NOTE);
    t.AddCDATA(pInlineCData, L"<b>");
    tcNode* pAttrsOnly = t.Add(t.pEntry, ID_SENSE);
    // Gloss is set before Num, yet the expected label lists Num first: the order of the setter
    // calls does not show in the label.
    pAttrsOnly->SetAttributeS(t.pGloss, L"fruit");
    pAttrsOnly->SetAttributeI(t.pNum, 2);
    // With two texts below one parent, the case looks at a text node itself, whose label is just
    // its quoted content.
    tcNode* pTwoTexts = t.Add(t.pEntry, ID_SENSE);
    tcNode* pSiblingText = t.AddText(pTwoTexts, L"big");
    t.AddText(pTwoTexts, L"tree");
    tcNode* pFixed = t.Add(t.pEntry, ID_BLOCK);
    // Only attributes 30 and 34 are set here. "Fixed=fx" in the expected label comes from the
    // schema default, while the fixed attributes Hidden and Script must not appear.
    pFixed->SetAttributeSByID(30, L"s");
    pFixed->SetAttributeSByID(34, L"p");
    tcNode* pRtl = t.Add(t.pEntry, ID_SENSE);
    // This attribute carries the right-to-left flag, so its value is expected between U+202E
    // (right-to-left override) and U+202C (end of the override), which keeps the rest of the label
    // in normal direction.
    pRtl->SetAttributeS(t.pRtl, L"abc");

    const std::wstring sNum = pAttrsOnly->GetAttributeDeprecatedAsString(t.pNum, nullptr);
    struct
    {
        tcNode* pNode;
        std::wstring sLabel;
    } aCases[] = {
        {pBare, L"Note"},
        {pInline, L"Sense -> Text: 'red'"},
        {pInlineAttr, L"Sense -> Text: 'red' Gloss=fruit"},
        {pInlineCData, L"Note -> CDATA: '<b>'"},
        {pAttrsOnly, L"Sense:  Num=2, Gloss=fruit"},
        {pSiblingText, L"'big'"},
        // Non-fixed first (NOTREE does not hide them), then the fixed ones
        // without NOTREE and scripts.
        {pFixed, L"Block:  Shown=s, Plain=p, Fixed=fx"},
        {pRtl, L"Sense:  Rtl=\u202Eabc\u202C"},
        {nullptr, L"ERROR_NULL_NODE"},
    };
    // The table includes a null node, so the failure message has to test the pointer before it
    // asks for an element name.
    for (const auto& c : aCases)
        EXPECT_EQ(c.sLabel, Label(c.pNode)) << (c.pNode ? c.pNode->GetElementName() : L"null");

    // The separator goes between attributes only; the two spaces after the colon stay as they are.
    config.m_sAttributeSeparator = L" | ";
    EXPECT_EQ(L"Sense:  Num=2 | Gloss=fruit", Label(pAttrsOnly));
}

TEST_F(TreeLabels, EntryShowsLemmaSignAndHomonymFirst)
{
    t.pEntry->SetAttributeI(t.pHom, 2);
    EXPECT_EQ(L"Entry: apple[2]  LemmaSign=apple, HomonymNumber=2", Label(t.pEntry));
    // Homonym number 0 counts as no number: "apple[2]" becomes plain "apple". Only the start of
    // the label is compared, which leaves open how the zero appears in the attribute list.
    t.pEntry->SetAttributeI(t.pHom, 0);
    EXPECT_EQ(0u, Label(t.pEntry).find(L"Entry: apple  LemmaSign=apple"));
}

TEST_F(TreeLabels, LongLemmaSignContributesItsFirst1500Characters)
{
    const std::wstring sLong(2000, L'x');
    t.pEntry->SetLemmaSign(sLong.c_str());
    const std::wstring s = Label(t.pEntry);
    // 7 is the length of "Entry: " and 12 that of "  LemmaSign=", so 3519 characters are compared.
    // The heading is cut to 1500 characters, but the attribute list repeats all 2000.
    EXPECT_EQ(L"Entry: " + std::wstring(1500, L'x') + L"  LemmaSign=" + sLong, s.substr(0, 7 + 1500 + 12 + 2000));
    // The finished label exceeds tTREE_LABEL_MAX, so that constant is no cap on the whole string.
    EXPECT_GT(s.size(), tTREE_LABEL_MAX);
}

TEST_F(TreeLabels, ErrorNodeIsNeverMarked)
{
    tcNode* pError = t.AddError(t.pEntry);
    const std::wstring sPlain = Label(pError);
    EXPECT_EQ(0u, sPlain.find(L"error: "));
    EXPECT_EQ(L']', sPlain.back());
    // The node is tagged, cut and hash-marked at once; each of these would put a marker on an
    // ordinary node, but the label must equal the one taken before.
    tags.Add(pError);
    t.doc.Cut(pError);
    g_setParserAnalyzerHashNodes.insert(pError);
    EXPECT_EQ(sPlain, Label(pError));
    // The global set holds raw node pointers. Left in place, they would outlive this document and
    // could match a later node at the same address.
    g_setParserAnalyzerHashNodes.clear();
    t.doc.Cut(nullptr);
}

TEST_F(TreeLabels, TagClipboardAndMaskMarkersReadFromTheLeft)
{
    t.MaskSlang();
    tcNode* pSense = t.Add(t.pEntry, ID_SENSE);
    pSense->SetAttributeListID(t.pRegister, t.uSlang);
    tags.Add(pSense);
    t.doc.Cut(pSense);
    EXPECT_EQ(L"[tag] [8<] Sense:  Register=slang [Excluded]", Label(pSense));
    // Copying the node that was cut replaces the "[8<]" marker with "[C]"; the two never stand
    // together here.
    t.doc.CopyNode(pSense);
    EXPECT_EQ(L"[tag] [C] Sense:  Register=slang [Excluded]", Label(pSense));
    t.doc.Cut(nullptr);
}

TEST_F(TreeLabels, ParserAnalyzerMarkersFollowTheHashMark)
{
    tcNode* pNote = t.Add(t.pEntry, ID_NOTE);
    tcNode* pOther = t.Add(t.pEntry, ID_NOTE);
    const std::wstring sA = L"noun", sB = L"plural", sC = L"foreign";
    // The list stored under pNote also holds an entry whose own node is pOther. It is skipped in
    // both labels, so "foreign" appears nowhere. The entries keep pointers to the strings, which
    // must live until the map is cleared.
    g_mapParserAnalyzerMarkers[pNote] = {{pNote, &sA, 0}, {pOther, &sC, 0}, {pNote, &sB, 0}};
    g_setParserAnalyzerHashNodes.insert(pNote);
    EXPECT_EQ(L"#[noun][plural]Note", Label(pNote));
    EXPECT_EQ(L"Note", Label(pOther));
    g_mapParserAnalyzerMarkers.clear();
    g_setParserAnalyzerHashNodes.clear();
}

TEST_F(TreeLabels, ShownIDsEndAReferencesLabelWithTheEntryIDs)
{
    tsShowIDs ids;
    tcReferences* pRefs = static_cast<tcReferences*>(t.Add(t.pEntry, ID_REFS));
    pRefs->AddRefEntry(101u, 0u);
    pRefs->AddRefEntry(205u, 0u);
    const std::wstring s = Label(pRefs);
    EXPECT_EQ(0u, s.find(L"References:  " + std::to_wstring(pRefs->GetID()) + L"(6:6) "));
    // " (101, 205)" has 11 characters, so this compares exactly the tail. The text between the
    // prefix checked above and this tail is left open.
    EXPECT_EQ(L" (101, 205)", s.substr(s.size() - 11));
    tcReferences* pEmpty = static_cast<tcReferences*>(t.Add(t.pEntry, ID_REFS));
    const std::wstring sEmpty = Label(pEmpty);
    // A node without reference entries still gets its brackets, here the last 3 characters.
    EXPECT_EQ(L" ()", sEmpty.substr(sEmpty.size() - 3));
}

TEST_F(TreeLabels, DisplayItemsReplaceTheDefaultLabel)
{
    tcNode* pSense = t.Add(t.pEntry, ID_SENSE);
    pSense->SetAttributeS(t.pGloss, L"fruit");
    // Both items yield nothing: one queries an attribute the schema lacks, the other reads one
    // that is not set. The label is then empty and does not fall back to the default, although
    // Gloss has a value.
    config.m_mapDisplayItems[t.pSenseType] = {new tcElemDisplayItemQuery(L"@Missing", 0),
                                              new tcElemDisplayItemAttr(&t.doc, t.pRtl, false, -1, &config)};
    EXPECT_EQ(L"", Label(pSense));
    tags.Add(pSense);
    EXPECT_EQ(L"[tag] ", Label(pSense));
    config.m_mapDisplayItems[t.pSenseType].push_back(new tcElemDisplayText(L"fixed"));
    config.m_mapDisplayItems[t.pSenseType].push_back(new tcElemDisplayItemQuery(L"@Gloss", 0));
    // The two empty items at the front add no stray spaces; a single space joins the two that have
    // text.
    EXPECT_EQ(L"[tag] fixed fruit", Label(pSense));
}

TEST_F(TreeLabels, ColoursFollowKindAndStyles)
{
    tcNode* pSense = t.Add(t.pEntry, ID_SENSE);
    tcNode* pText = t.AddText(pSense, L"a");
    t.AddText(pSense, L"b");
    tcNode* pCData = t.AddCDATA(pSense, L"c");
    tcNode* pError = t.AddError(t.pEntry);
    tcNode* pNote = t.Add(t.pEntry, ID_NOTE);
    // Index 0 is the fixture's only style set, the one that receives both styles below.
    t.doc.SetCurrentStyleSet(0);
    auto* pSenseStyle = new tcStyleElement;
    pSenseStyle->pElement = t.pSenseType;
    // Colours are six hex digits without a leading sign. The sense takes this one, while the note,
    // which has no style, keeps the default "909090".
    pSenseStyle->SetColourF(L"123456");
    t.pStyles->AddStyle(pSenseStyle);
    auto* pLemmaStyle = new tcStyleAttribute;
    pLemmaStyle->pElement = t.pEntryType;
    pLemmaStyle->pAttribute = t.pLemma;
    pLemmaStyle->SetColourF(L"AA0011");
    t.pStyles->AddStyle(pLemmaStyle);

    struct
    {
        tcNode* pNode;
        const char* sColour;
    } aCases[] = {
        {nullptr, "808080"}, {pText, "5080B0"},  {pCData, "5080C0"},   {pError, "FF0000"},
        {pSense, "123456"},  {pNote, "909090"}, {t.pEntry, "AA0011"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.sColour, tGetTreeItemColourText(c.pNode, &t.doc)) << c.sColour;
    // The wxColour form must agree with the text form: "5080B0" splits into the bytes 0x50, 0x80
    // and 0xB0.
    EXPECT_EQ(wxColour(0x50, 0x80, 0xB0), tGetTreeItemColour(pText, &t.doc));

    // Without a style of its lemma sign the entry takes the set's text colour.
    pLemmaStyle->SetColourF(L"");
    EXPECT_EQ(tGetColourF(t.pStyles), tGetTreeItemColourText(t.pEntry, &t.doc));
}
