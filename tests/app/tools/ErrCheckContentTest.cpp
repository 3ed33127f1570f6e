// The content checks of the error check: markup and brackets, redundant
// blanks and their repair, entities, inline references, duplicate
// translations, and the entry error list of the preview.
#include "vkErrCheckTestDoc.h"
#include "vkEnglishCatalogue.h"
#include "vkExportFixture.h"

#include "export/vkExportFormatted.h"
#include "filters/vkFilterNode.h"
#include "model/vkHighlight.h"
#include "foundation/vkLocalisation.h"
#include "model/vkMask.h"
#include "model/vkReference.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"
#include "services/vkEntryHelpers.h"
#include "tools/vkErrCheck.h"

#include <gtest/gtest.h>

using qerrcheck::tcCheckDoc;

namespace
{
// Calls the content checks directly, on short strings or on a small document built within the
// test, and compares the exact messages, nodes or values they give. Pure text rules run from
// tables of cases, with Messages wrapping the markup check so that its message list and its
// verdict can be compared together. The document checks fill a vector with records or nodes, whose
// order is compared as well. The tests of entry errors share a fixture that loads the English
// catalogue, since they compare whole message texts.
std::vector<std::wstring> Messages(const wchar_t* s, bool* pSound = nullptr)
{
    std::vector<std::wstring> a;
    const bool bSound = tCheckMarkupAndBrackets(s, a);
    if (pSound)
        *pSound = bSound;
    return a;
}

using tvs = std::vector<std::wstring>;
} // namespace

TEST(ErrCheckMarkup, TextsGiveTheirMessages)
{
    struct tsCase
    {
        const wchar_t* sText;
        tvs aMessages;
    };
    // Open tags and brackets nest, and the innermost must close first. In "%b%iword%b%i" the
    // second %b meets an open i, so the result is the single message "%b", with nothing added for
    // what is still open. A closing bracket without an opening one names the missing opener, as
    // "a]" gives "[". Whatever is open at the end is listed from the inside out: "%Bx%b" gives b,
    // then B, because case matters. The same tag opens and closes in turn, so the third %b in
    // "%b%b%b" is left open.
    const tsCase aCases[] = {
        {nullptr, {}},
        {L"", {}},
        {L"plain text", {}},
        {L"%", {L"MARKUP TAG '%' at end of line"}},
        {L"abc%", {L"MARKUP TAG '%' at end of line"}},
        {L"%%", {}},
        {L"%n", {}},
        {L"100%% sure", {}},
        {L"%x", {L"UNKNOWN MARKUP TAG '%x'"}},
        {L"%(", {L"UNKNOWN MARKUP TAG '%('"}},
        {L"%bbold%b", {}},
        {L"%bbold", {L"UNCLOSED b"}},
        {L"%b%iword%b%i", {L"%b"}},
        {L"(a[b)c]", {L")"}},
        {L"a]", {L"["}},
        {L"a}", {L"{"}},
        {L"((", {L"UNCLOSED (", L"UNCLOSED ("}},
        {L"%Bx%b", {L"UNCLOSED b", L"UNCLOSED B"}},
        {L"%Bx%bx%B", {L"%B"}},
        {L"%b(%b)", {L"%b"}},
        {L"(%b)%b", {L")"}},
        {L"{[(%s%u%ux%s)]}", {}},
        {L"%b%b%b", {L"UNCLOSED b"}},
    };
    for (const tsCase& c : aCases)
    {
        bool bSound = false;
        EXPECT_EQ(Messages(c.sText, &bSound), c.aMessages) << (c.sText ? c.sText : L"(null)");
        // The return value must agree with the list: true exactly when there is no message.
        EXPECT_EQ(bSound, c.aMessages.empty()) << (c.sText ? c.sText : L"(null)");
    }
}

TEST(ErrCheckMarkup, OnlyTextAttributesAndTextNodesAreExamined)
{
    tcCheckDoc t;
    tcEntry* pEntry = t.Entry(L"(open");
    pEntry->SetAttributeS(t.pNotes, L"%bx");
    // A list value whose item text would be faulty as text.
    pEntry->SetAttributeListID(t.pTags, 1);
    tcNode* pSense = t.Child(pEntry, 5);
    tcNode* pTE = t.TE(pSense, L"fine");
    tcNode* pText = t.Text(pTE, L"x)");
    std::vector<tsMarkupError> aRecords;
    // The walk starts at the entry itself, so its own attributes are examined before the nodes
    // below it.
    pEntry->ForAllNodes(&tCollectMarkupErrorsVisitor, &aRecords);
    // Fatal on a wrong size, because the lines below index the vector.
    ASSERT_EQ(aRecords.size(), 3u);
    EXPECT_EQ(aRecords[0].pNode, pEntry);
    // Attribute 1 holds the lemma sign given to Entry, here "(open".
    EXPECT_EQ(aRecords[0].pAttribute, pEntry->GetElement()->FindAttributeByID(1));
    EXPECT_EQ(aRecords[0].asMessages, tvs{L"UNCLOSED ("});
    EXPECT_EQ(aRecords[1].pNode, pEntry);
    EXPECT_EQ(aRecords[1].pAttribute, t.pNotes);
    EXPECT_EQ(aRecords[1].asMessages, tvs{L"UNCLOSED b"});
    EXPECT_EQ(aRecords[2].pNode, pText);
    // A null attribute marks a fault in the node's own text rather than in one of its attributes.
    EXPECT_EQ(aRecords[2].pAttribute, nullptr);
    EXPECT_EQ(aRecords[2].asMessages, tvs{L")"});

    // One record for the faulty attribute, one for the faulty text child.
    pEntry->SetAttributeS(pEntry->GetElement()->FindAttributeByID(1), L"sound");
    // An empty value is enough to end the record; the attribute need not be removed.
    pEntry->SetAttributeS(t.pNotes, L"");
    // Now the TE is faulty twice over: its attribute lacks a closing bracket, and its text child
    // "x)" still lacks an opening one. The attribute is reported first.
    pTE->SetAttributeS(t.pTE, L"[x");
    aRecords.clear();
    pEntry->ForAllNodes(&tCollectMarkupErrorsVisitor, &aRecords);
    ASSERT_EQ(aRecords.size(), 2u);
    EXPECT_EQ(aRecords[0].pNode, pTE);
    EXPECT_EQ(aRecords[0].pAttribute, t.pTE);
    EXPECT_EQ(aRecords[1].pNode, pText);
    EXPECT_EQ(aRecords[1].pAttribute, nullptr);

    tcFilterMarkupOrBracketError filter;
    // Without a highlight vector the filter gives just its verdict.
    EXPECT_TRUE(filter.Pass(pEntry, nullptr));
    std::vector<tsHighlight> aHighlights;
    EXPECT_TRUE(filter.Pass(pEntry, &aHighlights));
    ASSERT_EQ(aHighlights.size(), 2u);
    EXPECT_EQ(aHighlights[0].pAttribute, t.pTE);
    // The border tells the two kinds apart: dashed for an attribute, double for a text node.
    EXPECT_EQ(aHighlights[0].Style.BorderL.GetBorderStyle(), BORDER_DASHED);
    EXPECT_EQ(aHighlights[1].pNode, pText);
    EXPECT_EQ(aHighlights[1].Style.BorderT.GetBorderStyle(), BORDER_DOUBLE);
    // The vector still holds the two earlier highlights, which shows that an entry that does not
    // pass adds none.
    EXPECT_FALSE(filter.Pass(t.Entry(L"clean"), &aHighlights));
    EXPECT_EQ(aHighlights.size(), 2u);
}

TEST(ErrCheckWhitespace, BlankTestAndCollapse)
{
    struct tsCase
    {
        const wchar_t* sText;
        bool bRedundant;
        const wchar_t* sCollapsed;
    };
    const tsCase aCases[] = {
        {nullptr, false, L""},
        {L"", false, L""},
        {L" a", true, L"a"},
        {L"a ", true, L"a"},
        {L"a  b", true, L"a b"},
        {L"a b", false, L"a b"},
        {L"a\tb", false, L"a\tb"},
        {L"a\t\tb", false, L"a\t\tb"},
        {L"\u00a0", false, L"\u00a0"},
        {L"a\u00a0 b", false, L"a\u00a0 b"},
        {L"  a   b  ", true, L"a b"},
        {L"   ", true, L""},
        {L" ", true, L""},
        {L"\t a", false, L"\t a"},
    };
    for (const tsCase& c : aCases)
    {
        const std::wstring sName = c.sText ? c.sText : L"(null)";
        EXPECT_EQ(tHasRedundantWhitespace(c.sText), c.bRedundant) << sName;
        EXPECT_EQ(tCollapseRedundantWhitespace(c.sText), c.sCollapsed) << sName;
    }
}

TEST(ErrCheckWhitespace, RepairStampsOnlyAttributesAndLeavesFixedValues)
{
    tcCheckDoc t;
    // Only a fixed attribute (its default) holds redundant blanks.
    tcEntry* pFixedOnly = t.Entry(L"fixed");
    // The result tells whether redundant blanks were found, not whether they were removed: the
    // fixed value makes the call return true although it stays as it was. The last argument
    // chooses between repairing and just looking.
    EXPECT_TRUE(tFixRedundantWhitespace(&t.d.doc, pFixedOnly, true));
    EXPECT_STREQ(pFixedOnly->GetAttributePStrValue(t.pFixed), L"  fixed  text");
    EXPECT_TRUE(tFixRedundantWhitespace(&t.d.doc, pFixedOnly, false));

    // Text nodes are repaired without a stamp.
    t.pFixed->SetDefault(L"fixed text");
    tcEntry* pEntry = t.Entry(L"word");
    tcNode* pTE = t.TE(t.Child(pEntry, 5), L"ok");
    tcNode* pText = t.Text(pTE, L" two  blanks ");
    // "old" serves as a marker in the change attribute: if it is still there after a repair, no
    // stamp was written.
    pEntry->SetAttributeS(t.pChanged, L"old");
    pTE->SetAttributeS(t.pChanged, L"old");
    // A call that just looks must report the blanks and leave the text alone.
    EXPECT_TRUE(tFixRedundantWhitespace(&t.d.doc, pEntry, false));
    EXPECT_STREQ(static_cast<tcText*>(pText)->GetText(), L" two  blanks ");
    EXPECT_TRUE(tFixRedundantWhitespace(&t.d.doc, pEntry, true));
    EXPECT_STREQ(static_cast<tcText*>(pText)->GetText(), L"two blanks");
    EXPECT_STREQ(pEntry->GetAttributePStrValue(t.pChanged), L"old");
    // After the repair nothing is left to find, so the same call now gives false.
    EXPECT_FALSE(tFixRedundantWhitespace(&t.d.doc, pEntry, false));

    // A text attribute is repaired and the node and its ancestors stamped.
    pTE->SetAttributeS(t.pTE, L"a  b");
    EXPECT_TRUE(tFixRedundantWhitespace(&t.d.doc, pEntry, true));
    EXPECT_STREQ(pTE->GetAttributePStrValue(t.pTE), L"a b");
    // The blank was in the TE, yet the entry above it has lost its marker.
    EXPECT_STRNE(pEntry->GetAttributePStrValue(t.pChanged), L"old");

    // The filter passes on a blank anywhere below and marks the entry once.
    tcNode* pSense2 = t.Child(pEntry, 5);
    // Two faults in separate nodes, to show that they lead to one highlight on the entry and not
    // to two.
    t.TE(pSense2, L"x  y");
    t.TE(pSense2, L" z");
    tcFilterRedundantWhitespace filter;
    std::vector<tsHighlight> aHighlights;
    EXPECT_TRUE(filter.Pass(pEntry, &aHighlights));
    ASSERT_EQ(aHighlights.size(), 1u);
    EXPECT_EQ(aHighlights[0].pNode, pEntry);
    EXPECT_EQ(aHighlights[0].pAttribute, nullptr);
    EXPECT_EQ(aHighlights[0].Style.BorderR.GetBorderStyle(), BORDER_DOUBLE);
    EXPECT_EQ(aHighlights[0].Style.BorderR.GetWidth(), 2.0f);
    EXPECT_FALSE(filter.Pass(t.Entry(L"clean"), &aHighlights));
    EXPECT_EQ(aHighlights.size(), 1u);
}

TEST(ErrCheckEntities, ReferencesAgainstTheDTDsEntities)
{
    struct tsCase
    {
        const wchar_t* sText;
        bool bDefineAmp;
        size_t nItems;
    };
    // A reference is the text between "&" and ";", looked up as it stands among the DTD's
    // entities. Character references and "&lt;" get no special treatment, so they count as
    // undefined unless the DTD has them. "a & b" has no semicolon and gives nothing, "&;" has an
    // empty name and counts, "& amp;" looks for " amp" with its blank, and "&&amp;" looks for
    // "&amp". Case matters, so "&Amp;" does not match amp.
    const tsCase aCases[] = {
        {L"AT&amp;T", false, 1},
        {L"AT&amp;T", true, 0},
        {L"&#x25B6;", true, 1},
        {L"&lt;", true, 1},
        {L"a & b", true, 0},
        {L"&;", true, 1},
        {L"&x; &y; &z;", false, 3},
        {L"&Amp;", true, 1},
        {L"& amp;", true, 1},
        // The name runs from the first "&" to the next ";".
        {L"&&amp;", true, 1},
    };
    for (const tsCase& c : aCases)
    {
        // A new document for each row, so that an entity defined for one row is not known to the
        // next.
        tcCheckDoc t;
        if (c.bDefineAmp)
            t.pDTD->AddEntity(L"amp", L"&");
        tcEntry* pEntry = t.Entry(L"e");
        // The TE's own attribute is empty, which leaves the text child as the one place where a
        // reference can be found.
        tcNode* pText = t.Text(t.TE(t.Child(pEntry, 5), L""), c.sText);
        std::vector<tcNode*> apNodes;
        tFindUndefinedEntities(t.pSection, apNodes);
        EXPECT_EQ(apNodes.size(), c.nItems) << c.sText << " amp " << c.bDefineAmp;
        // A node is listed once for each undefined reference, so "&x; &y; &z;" gives the same text
        // node three times.
        for (tcNode* p : apNodes)
            EXPECT_EQ(p, pText);
    }

    // A node with one in a text attribute, one in a list value and one in
    // its text child: three items, the section node itself not examined.
    tcCheckDoc t;
    const std::unordered_set<std::wstring> setNone;
    EXPECT_FALSE(tIsDefinedEntityName(setNone, L"amp"));
    EXPECT_TRUE(tIsDefinedEntityName({L"amp"}, L"amp"));
    EXPECT_FALSE(tIsDefinedEntityName({L"amp"}, L"AMP"));
    t.pSection->SetAttributeSByID(1, L"&sec;");
    tcEntry* pEntry = t.Entry(L"e");
    pEntry->SetAttributeS(t.pNotes, L"&n;");
    pEntry->AddAttributeListID(t.pTags, 1);
    // Fatal, because the list value counts here just for the "&b;" in its display text.
    ASSERT_EQ(pEntry->GetAttributeDisplayAsString(t.pTags, L""), L"a&b;c");
    tcNode* pSense = t.Child(pEntry, 5);
    tcNode* pText = t.Text(pSense, L"&t;");
    std::vector<tcNode*> apNodes;
    tFindUndefinedEntities(t.pSection, apNodes);
    // The entry comes twice, for its notes and for its list value, and then the text child.
    EXPECT_EQ(apNodes, (std::vector<tcNode*>{pEntry, pEntry, pText}));
}

TEST(ErrCheckEntities, AUserAttributeIsScannedByItsUsersNameAndANumberIsNot)
{
    tcCheckDoc t;
    // Both attributes hold numbers. This one is displayed as the name of the user with that ID,
    // the next one as a plain number.
    tcAttribute* pBy = qnode::AddAttr(t.pEntryType, 24, ATTR_NDATA, ATTRDEF_USERCREATED, nullptr, nullptr, L"By");
    tcAttribute* pCount = qnode::AddAttr(t.pEntryType, 25, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Count");
    tcUser* pUser = t.d.doc.GetUserManager()->AddUser(L"ann&co;", L"pw", L"Ann", L"", nullptr);
    tcEntry* pEntry = t.Entry(L"e");
    pEntry->SetAttributeI(pBy, static_cast<int>(pUser->m_nID));
    pEntry->SetAttributeI(pCount, 7);
    // The stored value is just an ID; the reference "&co;" appears once it is shown as a name.
    ASSERT_EQ(pEntry->GetAttributeDisplayAsString(pBy, L""), L"ann&co;");
    std::vector<tcNode*> apNodes;
    tFindUndefinedEntities(t.pSection, apNodes);
    EXPECT_EQ(apNodes, std::vector<tcNode*>{pEntry});
}

TEST(ErrCheckReferences, TargetsAreLookedUpInTheSectionOnly)
{
    tcCheckDoc t;
    // Made in sorted order, as a section keeps its entries.
    tcEntry* pEmpty = t.Entry(L"empty");
    tcEntry* pFrom = t.Entry(L"from");
    pFrom->SetAttributeS(t.pRef, L"elsewhere");
    tcEntry* pGood = t.Entry(L"good");
    pGood->SetAttributeS(t.pRef, L"target");
    tcEntry* pTarget = t.Entry(L"target");
    t.Entry(L"elsewhere", t.pOther);
    std::vector<tcNode*> apNodes;
    // No reference-target role: nothing is reported.
    tcSpecialType* pRole = t.d.doc.FindSpecial(SPECIAL_REFTARGET, false);
    if (pRole)
        pRole->aDesc.clear();
    tFindInvalidInlineReferences(t.pSection, apNodes);
    EXPECT_TRUE(apNodes.empty());

    // With true the result is used without a null test, and from here on t.pRef is the attribute
    // whose values are checked.
    t.d.doc.FindSpecial(SPECIAL_REFTARGET, true)->Select(t.pRef);
    tFindInvalidInlineReferences(t.pSection, apNodes);
    // The empty values, and the target only in the other section.
    EXPECT_EQ(apNodes, (std::vector<tcNode*>{pEmpty, pFrom, pTarget}));
}

TEST(ErrCheckDuplicates, ExactComparisonOfTranslations)
{
    struct tsCase
    {
        std::vector<const wchar_t*> asTEs;
        bool bDuplicate;
    };
    // Whole texts are compared with regard to case: "House" differs from "house", and "a" from
    // "ab". Equal texts need not be neighbours, as "house", "home", "house" shows. Two empty
    // translations are equal to each other, but a single one has no partner.
    const tsCase aCases[] = {
        {{}, false},
        {{L"house"}, false},
        {{L""}, false},
        {{L"house", L"House"}, false},
        {{L"house", L"home", L"house"}, true},
        {{L"", L""}, true},
        {{L"a", L"ab"}, false},
    };
    for (const tsCase& c : aCases)
    {
        tcCheckDoc t;
        tcEntry* pEntry = t.Entry(L"e");
        tcNode* pSense = t.Child(pEntry, 5);
        for (const wchar_t* s : c.asTEs)
            t.TE(pSense, s);
        EXPECT_EQ(tHasDuplicateTranslations(pEntry), c.bDuplicate) << c.asTEs.size();
    }
    EXPECT_FALSE(tHasDuplicateTranslations(nullptr));
}

class ErrCheckEntryErrors : public ::testing::Test
{
protected:
    void SetUp() override { qtest::LoadEnglishCatalogueOnce(); }
    // Turns the messages into std::wstring, so that a whole list can be compared with a tvs value
    // in one step.
    static std::vector<std::wstring> Texts(const std::vector<tcError>& a)
    {
        std::vector<std::wstring> as;
        for (const tcError& e : a)
            as.push_back(e.m_sMessage.ToStdWstring());
        return as;
    }
};

TEST_F(ErrCheckEntryErrors, DTDViolationsAndParseErrorsAsMessages)
{
    tcCheckDoc t;
    std::vector<tcError> aErrors;
    GetEntryErrors(nullptr, aErrors);
    tcEntry* pClean = t.Entry(L"clean");
    GetEntryErrors(pClean, aErrors);
    EXPECT_TRUE(aErrors.empty());

    // Text in a sense, which allows none; two definitions where one at most.
    tcEntry* pEntry = t.Entry(L"e");
    tcNode* pSense = t.Child(pEntry, 5);
    t.Text(pSense, L"loose");
    t.Child(pSense, 10);
    t.Child(pSense, 10);
    // Kept in a variable because its error text is needed for the expected message after the node
    // has gone into the tree.
    auto* pError = new tcErrorNode();
    pSense->AddChildLast(pError);
    GetEntryErrors(pEntry, aErrors);
    const std::wstring sText = tLocText("TEXTNODE");
    // A lower bound is enough: the first two messages and the last are checked, and others may
    // stand between them.
    ASSERT_GE(aErrors.size(), 3u);
    // The broken count comes before the disallowed text, although the text was added to the sense
    // first.
    EXPECT_EQ(aErrors[0].m_sMessage, L"CHILD RELATION: Sense->Definition [" +
                                         std::wstring(tGetChildConstraintName(CHILD_ZEROORONE)) + L"]");
    EXPECT_EQ(aErrors[1].m_sMessage, L"CHILD RELATION: Sense->" + sText);
    EXPECT_EQ(aErrors.back().m_sMessage, L"PARSE: " + pError->GetErrorText());
    for (const tcError& e : aErrors)
    {
        // These messages carry neither a node nor an attribute, in contrast to the missing-file
        // and reference errors tested below.
        EXPECT_EQ(e.m_pNode, nullptr);
        EXPECT_EQ(e.m_pAttribute, nullptr);
    }

    // CHILD_ONE broken: none of the required child.
    aErrors.clear();
    // The rule changes after the entry was made, so the entry that gave no errors before now
    // breaks it without being touched.
    t.pEntryType->AddChildElement(t.pDefType, CHILD_ONE, 0);
    GetEntryErrors(pClean, aErrors);
    EXPECT_EQ(Texts(aErrors), tvs{L"CHILD RELATION: Entry->Definition [" +
                                  std::wstring(tGetChildConstraintName(CHILD_ONE)) + L"]"});
}

TEST_F(ErrCheckEntryErrors, MissingFileComesFirstAsALinkToItsAttribute)
{
    tcCheckDoc t;
    // The definition type marks the text value as the path of an image file, which is what the
    // missing-file check looks for.
    tcAttribute* pImage =
        qnode::AddAttr(t.pSenseType, 30, ATTR_CDATA, ATTRDEF_IMAGEFILE, nullptr, nullptr, L"Image");
    tcEntry* pEntry = t.Entry(L"e");
    tcNode* pSense = t.Child(pEntry, 5);
    pSense->SetAttributeS(pImage, L"/nonexistent/folder/picture.png");
    t.Text(pSense, L"loose");
    std::vector<tcError> aErrors;
    GetEntryErrors(pEntry, aErrors);
    ASSERT_EQ(aErrors.size(), 2u);
    tcFilterMissingFile filter;
    // The message is the filter's own text, so the filter object is needed for nothing but this
    // comparison.
    EXPECT_EQ(aErrors[0].m_sMessage, filter.GetFilterString());
    EXPECT_EQ(aErrors[0].m_pNode, pSense);
    // The missing-file filter marks the node that holds the file.
    EXPECT_EQ(aErrors[0].m_pAttribute, nullptr);
    EXPECT_EQ(aErrors[1].m_sMessage, L"CHILD RELATION: Sense->" + tLocText("TEXTNODE"));
    EXPECT_EQ(aErrors[1].m_pNode, nullptr);
}

TEST_F(ErrCheckEntryErrors, MaskedReferenceWarnsOncePerStyleSet)
{
    qtest::tsExportFixtureOptions o;
    o.bEntries = false;
    qtest::tcExportFixture f(o);
    qtest::tsCheckFixture c;
    qtest::BuildCheckFixture(f, c);
    // cherry refers to bank 2, a verb, which the fixture's style set masks.
    std::vector<tcError> aErrors;
    // Called directly, this gives the reference warnings alone, so an exact count can be checked.
    tGetEntryRefErrors(&f.doc, c.pCherry, aErrors);
    ASSERT_EQ(aErrors.size(), 1u);
    EXPECT_EQ(aErrors[0].m_sMessage, L"Warning: Cross-reference to entry that is excluded/hidden by a styleset mask (" +
                                         std::wstring(f.pStyles->GetName()) + L")");
    EXPECT_EQ(aErrors[0].m_pNode, static_cast<tcNode*>(c.pCherryRefs));

    // A second, unnamed set that masks verbs too: one more warning, same node.
    auto* pAlso = new tcStyles(L"");
    auto* pMask = new tcMask;
    pMask->m_pList = f.pPOSList;
    pMask->m_aItems.push_back(static_cast<int32_t>(f.nVerb));
    pAlso->GetMasks()->AddMask(pMask);
    f.doc.AddStyleSet(pAlso);
    aErrors.clear();
    GetEntryErrors(c.pCherry, aErrors);
    // GetEntryErrors adds the entry's other errors after the warnings, so just a minimum is known
    // here.
    ASSERT_GE(aErrors.size(), 2u);
    EXPECT_EQ(aErrors[0].m_pNode, static_cast<tcNode*>(c.pCherryRefs));
    EXPECT_EQ(aErrors[1].m_pNode, static_cast<tcNode*>(c.pCherryRefs));
    EXPECT_EQ(aErrors[1].m_sMessage,
              L"Warning: Cross-reference to entry that is excluded/hidden by a styleset mask ()");
    // The parse error of cherry's sense comes last.
    EXPECT_EQ(aErrors.back().m_sMessage.substr(0, 7), L"PARSE: ");
    // Without a document or an entry: nothing.
    aErrors.clear();
    tGetEntryRefErrors(nullptr, c.pCherry, aErrors);
    tGetEntryRefErrors(&f.doc, nullptr, aErrors);
    EXPECT_TRUE(aErrors.empty());
}
