/*
 * Pins down the schemas that the builder functions create in a new document: element types,
 * attributes, child relations, output order, styles, lists and labels. The tests create a
 * document, run one or more builders on it and compare the result with literal tables through
 * CheckElements, CheckAttributes and OrderNames. Builders depend on each other's results, so the
 * order of calls matters: the part of speech items need the list made by the default dictionary
 * schema, and the label sets are built from sections and filled lists. A change to a schema table
 * has to be repeated in the expected rows here.
 */
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkAttrList.h"
#include "model/vkDefaultSchemas.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"

#include "../../support/DocTestSupport.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// Owns a fresh document without a schema; a test calls the builder it needs. The destructor
// deletes the content first and then clears what was deleted, before the document member itself
// goes away.
struct tcNewDoc
{
    tcDocument doc;
    tcNewDoc() { doc.CreateDoc(L"Vantor"); }
    ~tcNewDoc()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    // Looks a type up by name. CheckAttributes asserts the result before using it, but several
    // tests dereference it directly, so a renamed type would crash them instead of failing an
    // expectation.
    tcElement* E(const wchar_t* s) { return doc.GetDTD()->FindElementByName(s); }
};

// One expected element type. Rows are matched by position in the DTD, not by ID.
struct tsElementRow
{
    const wchar_t* sName;
    unsigned uID;
    int nClass;
    unsigned uFlags;
};

// One expected attribute, found by the names of its element and of itself, so the order of these
// rows is free.
struct tsAttrRow
{
    const wchar_t* sElement;
    const wchar_t* sName;
    teType eType;
    teDefaultType eKind;
    unsigned uID;
    unsigned uFlags;
};

// Compares the complete list of types: the row count must equal the number of elements, so an
// added or dropped type fails too. A failed ASSERT leaves only this helper, and the calling test
// goes on with its next statement.
void CheckElements(tcNewDoc& t, const std::vector<tsElementRow>& rows)
{
    // Must stop here on a mismatch, since the loop uses the row index to fetch the element.
    ASSERT_EQ(rows.size(), t.doc.GetDTD()->GetNumElements());
    for (size_t i = 0; i < rows.size(); i++)
    {
        tcElement* e = t.doc.GetDTD()->GetElement(static_cast<int>(i));
        SCOPED_TRACE(rows[i].sName);
        EXPECT_STREQ(rows[i].sName, e->GetName());
        EXPECT_EQ(rows[i].uID, e->GetID());
        EXPECT_EQ(rows[i].nClass, e->GetClass());
        EXPECT_EQ(rows[i].uFlags, e->GetFlags());
    }
}

// Checks just the attributes listed. Others may exist on the same element without a failure,
// unlike the element check, which covers the whole list.
void CheckAttributes(tcNewDoc& t, const std::vector<tsAttrRow>& rows)
{
    for (const tsAttrRow& r : rows)
    {
        // Names the row in a failure message, for example Lemma/LemmaSign, because the
        // expectations below show only the differing values.
        SCOPED_TRACE(std::wstring(r.sElement) + L"/" + r.sName);
        tcElement* e = t.E(r.sElement);
        ASSERT_NE(nullptr, e);
        tcAttribute* a = e->FindAttributeByName(r.sName);
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(r.eType, a->GetType());
        EXPECT_EQ(r.eKind, a->GetDefaultType());
        EXPECT_EQ(r.uID, a->GetID());
        EXPECT_EQ(r.uFlags, a->GetFlags());
    }
}

// Flattens the output order of one element type into names, so that attributes and child elements,
// which are mixed in one list, can be compared with a plain vector.
std::vector<std::wstring> OrderNames(tcOrder* pOrder, tcElement* e)
{
    std::vector<std::wstring> a;
    tcElementOrderItems* pList = pOrder->GetOrderElement(e);
    for (unsigned i = 0; i < pList->GetNumOrderItems(); i++)
    {
        // The type decides which cast is valid. An item that is neither an attribute nor an
        // element is written as #text.
        tcOrderItem* p = pList->GetOrderItem(i);
        if (p->GetType() == ORDER_ATTRIBUTE)
            a.push_back(static_cast<tcOrderAttribute*>(p)->GetAttribute()->GetName());
        else if (p->GetType() == ORDER_ELEMENT)
            a.push_back(static_cast<tcOrderElement*>(p)->GetElement()->GetName());
        else
            a.push_back(L"#text");
    }
    return a;
}
} // namespace

TEST(DefaultSchemasTest, EmptyDictionarySchemaMatchesItsTables)
{
    tcNewDoc t;
    CreateEmptyVantorDTD(&t.doc);
    ASSERT_EQ(1, t.doc.GetNumStyleSets());
    EXPECT_STREQ(L"Default styles", t.doc.GetStyleSet(0)->GetName());
    EXPECT_EQ(0, t.doc.GetCurrentStyleSet());
    // The IDs have gaps (1, 2, 4, 6), so neither the ID nor the class can serve as an index into
    // this list.
    CheckElements(t, {{L"Dictionary", 1, 1, 15}, {L"Language", 2, 2, 15}, {L"Lemma", 4, 4, 3},
                      {L"References", 6, 6, 2}});
    CheckAttributes(t, {{L"Lemma", L"Incomplete", ATTR_NDATA, ATTRDEF_IMPLIED, 8, 134},
                        {L"Lemma", L"LemmaSign", ATTR_CDATA, ATTRDEF_REQUIRED, 1, 2},
                        {L"Lemma", L"HomonymNumber", ATTR_NDATA, ATTRDEF_IMPLIED, 6, 28},
                        {L"Dictionary", L"SoundPath", ATTR_CDATA, ATTRDEF_IMPLIED, 8, 1},
                        {L"Language", L"Options", ATTR_NDATA, ATTRDEF_IMPLIED, 2, 1},
                        {L"Language", L"xml:lang", ATTR_CDATA, ATTRDEF_IMPLIED, 10000, 0}});
    tcElement* pDict = t.E(L"Dictionary");
    ASSERT_EQ(1u, pDict->GetNumChildren());
    EXPECT_EQ(CHILD_ONEORMORE, pDict->GetChildRelation(0)->eConstraint);
    EXPECT_EQ(CHILDFLAG_READONLY, pDict->GetChildRelation(0)->nFlags);
    EXPECT_EQ(0u, t.E(L"References")->GetNumChildren());
    // ID 4 is Lemma, as in the table above.
    tcStyleElement* p = t.doc.GetStyleSet(0)->FindElementStyleByID(4);
    ASSERT_NE(nullptr, p);
    EXPECT_STREQ(L"Arial", p->GetFont());
    // The float comparisons are exact on purpose; 10, -5, 5 and 4 have exact binary forms, so no
    // tolerance is needed.
    EXPECT_EQ(10.0f, p->fSize);
    EXPECT_TRUE(p->bParagraph);
    EXPECT_EQ(-5.0f, p->fIndent);
    EXPECT_EQ(5.0f, p->fIndentL);
    EXPECT_EQ(4.0f, p->fSpaceA);
    tcStyleAttribute* h = t.doc.GetStyleSet(0)->FindAttributeStyleByName(L"Lemma", L"HomonymNumber");
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(8.0f, h->fSize);
    EXPECT_EQ(STYLE_ON, h->nSup);
    EXPECT_STREQ(L"102060", h->GetColourF());
}

TEST(DefaultSchemasTest, EmptyTermbaseSchemaMatchesItsTables)
{
    tcNewDoc t;
    CreateEmptyTermDTD(&t.doc);
    CheckElements(t, {{L"Termbase", 1, 1, 15}, {L"Section", 2, 2, 15}, {L"Entry", 4, 4, 3}});
    CheckAttributes(t, {{L"Entry", L"Incomplete", ATTR_NDATA, ATTRDEF_IMPLIED, 8, 134},
                        {L"Termbase", L"URL", ATTR_CDATA, ATTRDEF_IMPLIED, 5, 1},
                        {L"Section", L"AlphabetQuicklinks", ATTR_CDATA, ATTRDEF_IMPLIED, 4, 1}});
    // The Language type of the dictionary schema has xml:lang with ID 10000, while the section
    // type of a termbase must not have it.
    EXPECT_EQ(nullptr, t.E(L"Section")->FindAttributeByName(L"xml:lang"));
    tcStyleElement* p = t.doc.GetStyleSet(0)->FindElementStyleByID(4);
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(p->bParagraph);
    EXPECT_EQ(8.0f, p->fSpaceB);
}

TEST(DefaultSchemasTest, DefaultDictionarySchemaMatchesItsTables)
{
    tcNewDoc t;
    CreateDefaultVantorDTD(&t.doc);
    // The rows follow the DTD list and not the IDs: TE (8) stands after Definition (10), and
    // References (6) comes last.
    CheckElements(t, {{L"Dictionary", 1, 1, 15},
                      {L"Language", 2, 2, 15},
                      {L"Lemma", 4, 4, 3},
                      {L"Sense", 5, 0, 0},
                      {L"Example", 9, 0, 0},
                      {L"Subentry", 7, 7, 0},
                      {L"Definition", 10, 0, 0},
                      {L"TE", 8, 0, 0},
                      {L"References", 6, 6, 2}});
    // Attribute IDs are unique within one element type only: ID 1 is Definition in Definition and
    // TE in TE. Flags can differ for the same name as well, as Frequency has 8 in Lemma and 0 in
    // Subentry.
    CheckAttributes(t, {{L"Lemma", L"Frequency", ATTR_NDATA, ATTRDEF_IMPLIED, 3, 8},
                        {L"Lemma", L"Modified", ATTR_CDATA, ATTRDEF_DATECHANGED, 10001, 0},
                        {L"Lemma", L"Created", ATTR_CDATA, ATTRDEF_DATECREATED, 10002, 0},
                        {L"Language", L"xml:lang", ATTR_CDATA, ATTRDEF_IMPLIED, 10000, 0},
                        {L"Subentry", L"Frequency", ATTR_NDATA, ATTRDEF_IMPLIED, 3, 0},
                        {L"Definition", L"Definition", ATTR_CDATA, ATTRDEF_REQUIRED, 1, 0},
                        {L"TE", L"TE", ATTR_CDATA, ATTRDEF_REQUIRED, 1, 0},
                        {L"Lemma", L"UsageLabel", ATTR_LISTN, ATTRDEF_IMPLIED, 10003, 0},
                        {L"Lemma", L"PartOfSpeech", ATTR_LISTN, ATTRDEF_IMPLIED, 10006, 0}});
    // Expected child types in relation order. Sense lists itself, so senses can be nested, and it
    // shares Subentry with Lemma.
    const struct
    {
        const wchar_t* sParent;
        std::vector<std::wstring> aChildren;
    } relations[] = {{L"Lemma", {L"References", L"Sense", L"Subentry"}},
                     {L"Sense", {L"References", L"Definition", L"TE", L"Example", L"Subentry", L"Sense"}},
                     {L"Subentry", {L"References", L"Sense"}}};
    for (const auto& r : relations)
    {
        std::vector<std::wstring> a;
        for (unsigned i = 0; i < t.E(r.sParent)->GetNumChildren(); i++)
            a.push_back(t.E(r.sParent)->GetChildElement(i)->GetName());
        // Comparing whole vectors covers the number, the names and the order of the relations at
        // once.
        EXPECT_EQ(r.aChildren, a) << r.sParent;
    }
    tcOrder* pOrder = t.doc.GetOrderByIndex(0);
    // Attributes and child types share one order: References stands between the attributes Deriv
    // and PartOfSpeech.
    EXPECT_EQ((std::vector<std::wstring>{L"Frequency", L"Incomplete", L"LemmaSign", L"HomonymNumber",
                                         L"Pronunciation", L"Deriv", L"References", L"PartOfSpeech", L"UsageLabel",
                                         L"Sense", L"Subentry", L"Etymology", L"Notes", L"Modified", L"Created"}),
              OrderNames(pOrder, t.E(L"Lemma")));
    tcElementOrderItems* pList = pOrder->GetOrderElement(t.E(L"Lemma"));
    // By the list above, item 0 is Frequency, which is in the order but hidden, and item 1 is
    // Incomplete, which is shown.
    EXPECT_FALSE(pList->GetOrderItem(0)->IsVisible());
    EXPECT_TRUE(pList->GetOrderItem(1)->IsVisible());

    tcStyles* pSet = t.doc.GetStyleSet(0);
    // Expected foreground colour and separator per element type. An empty separator is an
    // expectation of its own, not a row left out.
    const struct
    {
        const wchar_t* sElement;
        const wchar_t* sColourF;
        const wchar_t* sBetween;
    } elementStyles[] = {{L"Lemma", L"FFFFFF", L""},     {L"Sense", L"F4F7C8", L";"}, {L"References", L"AADDFF", L" "},
                         {L"Subentry", L"FF6666", L","}, {L"Example", L"F2F79D", L""}, {L"Definition", L"B3F2F1", L";"},
                         {L"TE", L"7BDC7B", L","}};
    for (const auto& r : elementStyles)
    {
        tcStyleElement* p = pSet->FindElementStyleByName(r.sElement);
        ASSERT_NE(nullptr, p) << r.sElement;
        EXPECT_STREQ(r.sColourF, p->GetColourF()) << r.sElement;
        EXPECT_STREQ(r.sBetween, p->GetBetween()) << r.sElement;
    }
    // Lemma is the one type here whose background is checked too: FFFFFF on 000000.
    EXPECT_STREQ(L"000000", pSet->FindElementStyleByID(4)->GetColourB());
    EXPECT_STREQ(L"Times New Roman", pSet->FindElementStyleByName(L"Example")->GetFont());
    // Expected attribute styles. The spaces inside the texts count: Deriv has a blank before its
    // opening bracket, UsageLabel has none.
    const struct
    {
        const wchar_t* sElement;
        const wchar_t* sAttr;
        float fSize;
        int nB, nI;
        const wchar_t* sColourF;
        const wchar_t* sBeforeI;
        const wchar_t* sAfterI;
    } attrStyles[] = {{L"Lemma", L"Pronunciation", -1, -1, 1, L"F7D893", L" /", L"/"},
                      {L"Lemma", L"Deriv", -1, 1, -1, L"FF8010", L" (=", L")"},
                      {L"Lemma", L"Created", 9, -1, 1, L"AAAAAA", L" [", L"]"},
                      {L"Subentry", L"LemmaSign", -1, 1, -1, L"", L" ", L""},
                      {L"Lemma", L"UsageLabel", -1, -1, 1, L"FFB573", L"(", L")"}};
    for (const auto& r : attrStyles)
    {
        tcStyleAttribute* p = pSet->FindAttributeStyleByName(r.sElement, r.sAttr);
        ASSERT_NE(nullptr, p) << r.sAttr;
        EXPECT_EQ(r.fSize, p->fSize) << r.sAttr;
        EXPECT_EQ(r.nB, p->nB) << r.sAttr;
        EXPECT_EQ(r.nI, p->nI) << r.sAttr;
        EXPECT_STREQ(r.sColourF, p->GetColourF()) << r.sAttr;
        EXPECT_STREQ(r.sBeforeI, p->GetBeforeI()) << r.sAttr;
        EXPECT_STREQ(r.sAfterI, p->GetAfterI()) << r.sAttr;
    }
    tcSpecialType* pSpecial = t.doc.FindSpecial(SPECIAL_LEX_LEMMASIGN, false);
    ASSERT_NE(nullptr, pSpecial);
    // The pairs are an element ID and an attribute ID. Lemma (4) and Subentry (7) must both have
    // their attribute 1 selected.
    EXPECT_TRUE(pSpecial->IsSelected(4, 1));
    EXPECT_TRUE(pSpecial->IsSelected(7, 1));
    // The property holds one name and its alternative per line, parted by a colon, and the last
    // line ends with a newline as well.
    EXPECT_EQ(L"TE:Translation Equivalent\nLemma:Entry\n",
              t.doc.GetProperties()->GetStringS(L"DTD", L"AlternativeFieldNames", L""));
}

TEST(DefaultSchemasTest, ListAttributesAreNotAddedTwice)
{
    tcNewDoc t;
    // This builder already leaves UsageLabel and PartOfSpeech on Lemma, as the attribute table of
    // the previous test shows. The explicit call below therefore meets existing attributes and
    // must leave their number alone.
    CreateDefaultVantorDTD(&t.doc);
    unsigned n = t.E(L"Lemma")->GetNumAttributes();
    CreatePOSAndLabelLists(&t.doc);
    EXPECT_EQ(n, t.E(L"Lemma")->GetNumAttributes());
}

TEST(DefaultSchemasTest, FeatureBuildersAddTheirRecords)
{
    tcNewDoc t;
    // Called before a schema exists: there is no list to fill, and the builder must not make one.
    CreateDefaultPOSs(&t.doc);
    EXPECT_EQ(0u, t.doc.GetDTD()->GetNumLists());
    CreateDefaultVantorDTD(&t.doc);
    // The same call now finds the list created by the schema and fills it with 14 items, indexes 0
    // to 13.
    CreateDefaultPOSs(&t.doc);
    tcAttrList* pPOS = t.doc.GetDTD()->FindListByName(L"Part of speech");
    ASSERT_NE(nullptr, pPOS);
    ASSERT_EQ(14u, pPOS->GetNumItems());
    EXPECT_STREQ(L"noun", pPOS->GetItemText(0));
    EXPECT_STREQ(L"proverb", pPOS->GetItemText(13));
    CreateDefaultEntities(&t.doc);
    EXPECT_EQ(25u, t.doc.GetDTD()->GetNumEntities());
    CreateDefaultRefLabels(&t.doc);
    // Asserted, because the next line reads label set 0 and would have nothing to read if the
    // count were wrong.
    ASSERT_EQ(5u, t.doc.GetDTD()->GetNumCrossRefTypes());
    EXPECT_STREQ(L"SYNONYMS", t.doc.GetDTD()->GetRefLabelSet(0)->GetLabelP(3));
}

namespace
{
// A default dictionary with a root of nSections sections.
struct tcDictDoc : tcNewDoc
{
    // Members are constructed before the constructor body runs, so this scope is in place when the
    // schema is built. That matters because building the schema reads a colours file from under
    // the data path.
    qdoc::tcDataPathScope path;
    explicit tcDictDoc(int nSections, const wchar_t* sFirstName = L"")
    {
        CreateDefaultVantorDTD(&doc);
        doc.SetupDefaultSorting();
        // The schema has to come first, since the root is allocated from its element type with ID
        // 1. The cast is not checked and relies on that type giving a tcDictionary.
        tcDictionary* pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        doc.SetDictionary(pRoot);
        for (int i = 0; i < nSections; i++)
            pRoot->AddLanguage(i == 0 ? wxString(sFirstName) : wxString(L"Second"), 0);
    }
};
} // namespace

TEST(DefaultSchemasTest, AutonumberingDependsOnTheNumberOfSections)
{
    // A new document is built on each pass, so the settings for one section cannot leak into the
    // pass with two.
    for (int nSections : {1, 2})
    {
        tcDictDoc t(nSections, L"A");
        ASSERT_EQ(nSections, t.doc.GetNumSections());
        SetupDefaultAutonumbering(&t.doc);
        tcElement* pSense = t.E(L"Sense");
        // The numbering attribute is expected at index 0, in front of the attributes Sense had
        // before.
        tcAttribute* a = pSense->GetAttribute(0);
        EXPECT_STREQ(L"SenseNumber", a->GetName());
        EXPECT_EQ(ATTRDEF_AUTONUMBER, a->GetDefaultType());
        tcStyles* pSet = t.doc.GetStyleSet(0);
        tcStyleAttribute* pStyle = pSet->FindAttributeStyle(pSense, a);
        ASSERT_NE(nullptr, pStyle);
        // Three levels are needed before indexes 0 and 2 can be read below.
        ASSERT_EQ(3u, pStyle->aAutoNumber.size());
        EXPECT_EQ(AUTONUMBER_ROMANL, pStyle->aAutoNumber[2].eStyle);
        // With one section the first level has bBreadth set; with two it is off. bDepth is on in
        // both cases.
        EXPECT_EQ(nSections == 1, pStyle->aAutoNumber[0].bBreadth);
        EXPECT_TRUE(pStyle->aAutoNumber[0].bDepth);
        // The default schema gives Sense a semicolon between items. One section clears it, two
        // sections keep it.
        EXPECT_STREQ(nSections == 1 ? L"" : L";", pSet->FindElementStyle(pSense)->GetBetween());
        EXPECT_EQ(0, pSet->GetOrder()->GetOrderElement(pSense)->FindIndexAttribute(a->GetID()));
    }
}

TEST(DefaultSchemasTest, LabelSetsAreNamedAfterSectionsOrTheirNumber)
{
    // The first section gets an empty name to force the fallback to a number.
    tcDictDoc t(2, L"");
    // Fills the list before the label sets are made from it, which is how each set can come to 14
    // labels.
    CreateDefaultPOSs(&t.doc);
    CreateDefaultLabelSets(&t.doc);
    tcAttrList* pPOS = t.doc.GetDTD()->FindListByName(L"Part of speech");
    ASSERT_EQ(2u, pPOS->GetNumLabelSets());
    // The number counts from 1, so the unnamed section at index 0 gives the set name 1, while the
    // second section passes on its own name.
    EXPECT_STREQ(L"1", pPOS->GetLabelSet(0)->GetName());
    EXPECT_STREQ(L"Second", pPOS->GetLabelSet(1)->GetName());
    EXPECT_EQ(14u, pPOS->GetLabelSet(0)->GetNumLabels());
    // Labels are looked up by item ID, so the index 0 is first turned into the ID of that item.
    EXPECT_STREQ(L"noun", pPOS->GetLabelSet(0)->GetLabelByID(pPOS->GetItemID(0)));
}

TEST(DefaultSchemasTest, ColoursFileUnderDataPathRecoloursTheNewSchema)
{
    qdoc::tcDataPathScope scope;
    std::string sDir = qtest::MakeTempDir("datapath");
    ASSERT_EQ(0, mkdir((sDir + "/Colours").c_str(), 0700));
    // Each line has a target, a bar and its colours. Lemma|112233,445566 sets foreground and
    // background of an element type; a slash in the target names an attribute, which gets one
    // colour here.
    qtest::WriteFile(sDir + "/Colours/Default.txt", "Lemma|112233,445566\nLemma/LemmaSign|ABCDEF\n");
    // Has to be set before the schema is created, because the colours are read while the builder
    // runs.
    g_sDataPath = wxString::FromUTF8(sDir);
    tcNewDoc t;
    CreateDefaultVantorDTD(&t.doc);
    tcStyles* pSet = t.doc.GetStyleSet(0);
    EXPECT_STREQ(L"112233", pSet->FindElementStyleByID(4)->GetColourF());
    EXPECT_STREQ(L"445566", pSet->FindElementStyleByID(4)->GetColourB());
    EXPECT_STREQ(L"ABCDEF", pSet->FindAttributeStyleByName(L"Lemma", L"LemmaSign")->GetColourF());
    // Sense is absent from the file and ends up with no colour at all, not with its built-in
    // F4F7C8. The file replaces the default colours as a whole.
    EXPECT_STREQ(L"", pSet->FindElementStyleByName(L"Sense")->GetColourF());
    EXPECT_TRUE(t.doc.m_bStylesChanged);
}
