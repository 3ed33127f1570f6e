// Tree navigation, the node query paths, emptiness, attribute copies and
// tree copies on one small dictionary.
#include "model/vkAttrList.h"
#include "model/vkNodeHelpers.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"
#include "foundation/vkXML.h"

#include "../../support/DocTestSupport.h"

#include <gtest/gtest.h>

using namespace qdoc;
using namespace qnode;

namespace
{
// Entry "house" with two senses (a multi-list label attribute, an integer
// and an "id" text on the second), the second sense holding a TE and text.
struct tcHelpersDoc : tcTestDoc
{
    tcLanguage* s = nullptr;
    tcEntry* e = nullptr;
    tcNode* s1 = nullptr;
    tcNode* s2 = nullptr;
    tcNode* te = nullptr;
    tcAttrList* pList = nullptr;
    tcElement* pSense = nullptr;

    tcHelpersDoc()
    {
        pRoot->CreateMonolingual(L"D", L"L", 0, L"", L"");
        s = pRoot->GetLanguage(0);
        pSense = doc.GetDTD()->GetElementByID(5);
        // Lets a sense hold text beside its child elements. The second sense needs this, and so do
        // the tests that store a note as text.
        pSense->SetAllowPCDATA(true);
        pList = new tcAttrList(L"Labels");
        // The list gets an ID from the schema before it is added to it.
        pList->SetID(doc.GetDTD()->AssignListID());
        pList->AddListItem(3, L"three", true);
        pList->AddListItem(4, L"four", true);
        doc.GetDTD()->AddAttrListLoad(pList);
        // The attributes are defined before the senses are allocated below, so both senses are
        // made from the complete type.
        AddAttr(pSense, 20, ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, pList, L"labels");
        AddAttr(pSense, 21, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"level");
        AddAttr(pSense, 60, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"xml:lang");
        e = Entry(L"house");
        s->AddChildLast(e);
        // The first sense stays blank and the second is filled, so a test can set a node without
        // values against one with values.
        s1 = doc.AllocateElementByID(5, true, false);
        s2 = doc.AllocateElementByID(5, true, false);
        e->AddChildLast(s1);
        e->AddChildLast(s2);
        te = doc.AllocateElementByID(8, true, false);
        s2->AddChildLast(te);
        s2->AddChildLast(new tcText(L"sense two", 9));
        s2->SetAttributeI(pSense->FindAttributeByName(L"level"), 7);
        s2->AddAttributeListID(pSense->FindAttributeByName(L"labels"), 3);
        s2->AddAttributeListID(pSense->FindAttributeByName(L"labels"), 4);
    }
};
}

TEST(NodeHelpers, PositionLookUpsFindEntrySectionRootAndDocument)
{
    tcHelpersDoc f;
    // The search climbs from the TE over the second sense to the entry, and the calls below go
    // further up, to the section, the dictionary and the document.
    EXPECT_EQ(tGetNodeEntry(f.te), f.e);
    EXPECT_TRUE(tIsEntryNode(f.e));
    EXPECT_FALSE(tIsEntryNode(f.s1));
    EXPECT_EQ(tGetNodeSection(f.te), f.s);
    EXPECT_EQ(tGetNodeDictionary(f.te), f.pRoot);
    EXPECT_EQ(tGetNodeDoc(f.te), &f.doc);
    EXPECT_EQ(tGetNodeEntry(nullptr), nullptr);
    EXPECT_EQ(tGetNodeDoc(nullptr), nullptr);

    // A subentry is no entry, but the closest lemma parent inside it.
    tcElement* pSub = AddType(*f.doc.GetDTD(), L"Sub", 30, NODE_SUBENTRY);
    tcNode* sub = f.doc.AllocateElement(pSub, true, false);
    f.s1->AddChildLast(sub);
    tcNode* inner = f.doc.AllocateElementByID(8, true, false);
    sub->AddChildLast(inner);
    EXPECT_FALSE(tIsEntryNode(sub));
    // The search for the entry passes over the subentry and goes on up to "house".
    EXPECT_EQ(tGetNodeEntry(sub), f.e);
    EXPECT_EQ(GetClosestLemmaParent(inner), sub);

    // A detached tree has no document.
    tcNode* loose = f.doc.AllocateElementByID(5, true, false);
    EXPECT_EQ(tGetNodeDoc(loose), nullptr);
    // The tree has no parent to release it, so the test does.
    delete loose;
}

TEST(NodeHelpers, QueryPathsOnOneEntry)
{
    tcHelpersDoc f;
    // IDs are handed out at run time, so the expected text is made from the node instead of being
    // written out.
    const std::wstring id2 = std::to_wstring(f.s2->GetID());
    // One @ gives an attribute as shown and two give it as stored: the labels of the second sense
    // read "three,four" or "3,4". Steps count from 1, so Sense[2] is the second sense, and Sense
    // alone takes the first, whose level is 0. The path "./../../Sense/text()" goes from the TE up
    // to the entry and down into the first sense, which has no text. A step that finds nothing
    // gives an empty string.
    const struct
    {
        tcNode* pStart;
        const wchar_t* sPath;
        std::wstring sExpected;
    } aCases[] = {
        {f.e, L"@LemmaSign", L"house"},
        {f.e, L"@@HomonymNumber", L"0"},
        {f.e, L"@id", std::to_wstring(f.e->GetID())},
        {f.e, L"@missing", L""},
        {f.s1, L"@@labels", L"0"},  // a multi-list without items, raw
        {f.s1, L"@labels", L""},    // and shown
        {f.s2, L"@@labels", L"3,4"},
        {f.s2, L"@labels", L"three,four"},
        {f.s2, L"@@level", L"7"},
        {f.e, L"Sense[2]/@@id", id2},
        {f.e, L"Sense[2]/@@level", L"7"},
        {f.e, L"Sense[0]/@@id", std::to_wstring(f.e->GetID())}, // index 0 is ignored
        {f.e, L"Sense[3]/@@id", L""},
        {f.e, L"Sense/@@level", L"0"},
        {f.e, L"Nothing/@@id", L""},
        {f.te, L"../text()", L"sense two"},
        {f.te, L"./../../Sense/text()", L""},
        {f.e, L"Sense[2]/text()", L"sense two"},
        {f.e, L"Sense[2]", L"<TE a1=\"\"></TE>sense two"}, // the children's XML
        {f.s2, L"/", L"<TE a1=\"\"></TE>sense two"},
        {f.e, L"", L""},
        {f.e, L"..//..//..//..", L""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tQueryS(c.pStart, c.sPath), c.sExpected) << c.sPath;
    EXPECT_EQ(tQuery(f.e, L"@LemmaSign"), wxString(L"house"));
    // A null node or a null path gives an empty string as well.
    EXPECT_EQ(tQueryS(nullptr, L"@id"), L"");
    EXPECT_EQ(tQueryS(f.e, nullptr), L"");
}

TEST(NodeHelpers, IdQueryPrefersAnAttributeNamedIdAndIsEmptyOnText)
{
    tcHelpersDoc f;
    tcElement* pTE = f.doc.GetDTD()->GetElementByID(8);
    AddAttr(pTE, 40, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"id");
    // Allocated after the type got its "id" attribute, unlike the TE of the fixture, so this node
    // is made with it.
    tcNode* te = f.doc.AllocateElementByID(8, true, false);
    f.s1->AddChildLast(te);
    te->SetAttributeS(pTE->FindAttributeByName(L"id"), L"own");
    // The attribute wins over the node's own number, which the path would return otherwise.
    EXPECT_EQ(tQueryS(te, L"@id"), L"own");
    // Child 1 is the text node behind the TE. It gives no ID in either form.
    EXPECT_EQ(tQueryS(f.s2->GetChild(1), L"@id"), L"");
    EXPECT_EQ(tQueryS(f.s2->GetChild(1), L"@@id"), L"");
}

TEST(NodeHelpers, EntryFriendlyStringFallsBackToIdAndCutsLongText)
{
    tcHelpersDoc f;
    tcEntry* blank = f.Entry(L"");
    // A known ID makes the fallback text predictable.
    blank->SetID(17);
    EXPECT_EQ(tGetEntryFriendlyString(&f.doc, blank, 0), L"[id=17]");
    tcEntry* longer = f.Entry(L"abcdefgh");
    // The limit counts characters of the headword and not the dots, so a limit of 5 gives 8
    // characters in all. In the next line the limit equals the length and nothing is cut.
    EXPECT_EQ(tGetEntryFriendlyString(&f.doc, longer, 5), L"abcde...");
    EXPECT_EQ(tGetEntryFriendlyString(&f.doc, longer, 8), L"abcdefgh");
    EXPECT_EQ(tGetEntryFriendlyString(&f.doc, nullptr, 0), L"(null)");
    delete blank;
    delete longer;
}

TEST(NodeHelpers, ListItemAndValueTests)
{
    tcHelpersDoc f;
    // The entry has no labels itself. With true the search goes down into the senses and finds
    // item 4 on the second one, and with false it stays at the entry.
    EXPECT_TRUE(tHasListItem(f.e, f.pList, 4, true)); // passes over the text node
    EXPECT_FALSE(tHasListItem(f.e, f.pList, 4, false));
    EXPECT_FALSE(tHasListItem(f.e, f.pList, 9, true));
    tcAttribute* pLevel = f.pSense->FindAttributeByName(L"level");
    EXPECT_TRUE(tAttributeHasValue(f.s2, pLevel, false));
    // The level of this sense was never set. It reads as 0, which counts as having no value.
    EXPECT_FALSE(tAttributeHasValue(f.s1, pLevel, false));
    tcAttribute* pFixed = AddAttr(f.pSense, 22, ATTR_NDATA, ATTRDEF_FIXED, L"5", nullptr, L"fixed");
    // Made after the fixed attribute was added to the type. Whether its default of 5 counts as a
    // value is up to the last argument.
    tcNode* fresh = f.doc.AllocateElementByID(5, true, false);
    EXPECT_FALSE(tAttributeHasValue(fresh, pFixed, false));
    EXPECT_TRUE(tAttributeHasValue(fresh, pFixed, true));
    delete fresh;
    EXPECT_FALSE(tElementIsEmpty(f.s2));
    tcNode* bare = f.doc.AllocateElementByID(5, true, false);
    // The type now has a fixed attribute with a default, and a node without anything of its own
    // still counts as empty.
    EXPECT_TRUE(tElementIsEmpty(bare));
    delete bare;
}

TEST(NodeHelpers, CopyingAnEmptyValueLeavesTheTargetAlone)
{
    tcHelpersDoc f;
    tcAttribute* pLevel = f.pSense->FindAttributeByName(L"level");
    tcAttribute* pLabels = f.pSense->FindAttributeByName(L"labels");
    // A value that is set does get copied: the first sense takes over the 7.
    tCopyAttribute(f.s2, pLevel, f.s1, pLevel);
    EXPECT_EQ(f.s1->GetAttributeI(pLevel), 7);
    f.s1->SetAttributeI(pLevel, 2);
    tcNode* bare = f.doc.AllocateElementByID(5, true, false);
    // An empty text never overwrites; a multi-list copies its IDs.
    tcElement* pTE = f.doc.GetDTD()->GetElementByID(8);
    tcNode* te2 = f.doc.AllocateElementByID(8, true, false);
    te2->SetAttributeS(pTE->GetAttribute(0), L"kept");
    // The source text is empty, so "kept" must survive.
    tCopyAttribute(f.te, pTE->GetAttribute(0), te2, pTE->GetAttribute(0));
    EXPECT_STREQ(te2->GetAttributeS(pTE->GetAttribute(0)), L"kept");
    // The target starts without labels and ends up with the same two IDs in the same order.
    tCopyAttribute(f.s2, pLabels, bare, pLabels);
    EXPECT_EQ(*bare->GetAttributeListN(pLabels), (std::vector<unsigned>{3, 4}));
    delete bare;
    delete te2;
}

TEST(NodeHelpers, CopyAttributesByNameThenIntoFreeSlots)
{
    tcHelpersDoc f;
    tcDTD& dtd = *f.doc.GetDTD();
    // The IDs of the two types are set against their names: "same" is 1 here and 2 in B, where the
    // ID 2 of A belongs to "odd". Matching by ID would put "O" into "same".
    tcElement* a = AddType(dtd, L"A", 50);
    tcElement* b = AddType(dtd, L"B", 51);
    AddAttr(a, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"same");
    AddAttr(a, 2, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"odd");
    AddAttr(a, 3, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"extra");
    AddAttr(b, 1, ATTR_CDATA, ATTRDEF_FIXED, L"f", nullptr, L"fixed");
    AddAttr(b, 2, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"same");
    AddAttr(b, 3, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"free");
    tcNode* src = f.doc.AllocateElement(a, true, false);
    tcNode* dst = f.doc.AllocateElement(b, true, false);
    src->SetAttributeS(a->GetAttribute(0), L"S");
    src->SetAttributeS(a->GetAttribute(1), L"O");
    src->SetAttributeS(a->GetAttribute(2), L"E");
    // Collects the source attributes that found no place. Of three sources one matches by name and
    // one takes the free slot. The fixed attribute of B isn't used as a slot, so one source is
    // left over.
    std::vector<tcAttribute*> aLeft;
    tCopyAttributes(src, dst, &aLeft);
    EXPECT_STREQ(dst->GetAttributeS(b->GetAttribute(1)), L"S");
    // One of the two unmatched sources fills the free slot, the other is left.
    ASSERT_EQ(aLeft.size(), 1u);
    const std::wstring sFree = dst->GetAttributeS(b->GetAttribute(2));
    // Which of the two gets the slot isn't settled, so both outcomes pass, as long as the leftover
    // is the other one.
    EXPECT_TRUE((sFree == L"O" && aLeft[0] == a->GetAttribute(2)) ||
                (sFree == L"E" && aLeft[0] == a->GetAttribute(1)));
    delete src;
    delete dst;
}

TEST(NodeHelpers, CloneTreeMakesADetachedCopyWithNewIds)
{
    tcHelpersDoc f;
    tcNode* copy = tCloneTree(&f.doc, f.s2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetParent(), nullptr);
    // The copy and its TE get IDs of their own, while type, text, labels and level must equal
    // those of the source.
    EXPECT_NE(copy->GetID(), f.s2->GetID());
    EXPECT_EQ(copy->GetElement(), f.s2->GetElement());
    ASSERT_EQ(copy->GetNumChildren(), 2u);
    EXPECT_NE(copy->GetChild(0)->GetID(), f.te->GetID());
    EXPECT_EQ(tQueryS(copy, L"text()"), L"sense two");
    EXPECT_EQ(tQueryS(copy, L"@@labels"), L"3,4");
    EXPECT_EQ(tQueryS(copy, L"@@level"), L"7");
    // Without a document or a source there is no copy, and the result is null.
    EXPECT_EQ(tCloneTree(nullptr, f.s2), nullptr);
    EXPECT_EQ(tCloneTree(&f.doc, nullptr), nullptr);
    delete copy;
}

TEST(NodeHelpers, NotesGoIntoTheFirstNotesNodeOrNowhere)
{
    tcHelpersDoc f;
    // The pair is an element type ID and an attribute ID. When no node of that type is in the
    // entry the call fails, and it doesn't create one: the first sense stays without children.
    f.s->m_aNotesDesc = {tcAttributeDesc(77, 1)}; // no node of that type
    EXPECT_FALSE(tSetNotes(f.e, f.s, L"x"));
    EXPECT_EQ(f.s1->GetNumChildren(), 0u);
    // With this pair the note becomes a text child, and it goes into the first sense although the
    // second has the same type.
    f.s->m_aNotesDesc = {tcAttributeDesc(5, 99)}; // senses take text content
    EXPECT_TRUE(tSetNotes(f.e, f.s, L"note"));
    EXPECT_EQ(tGetNotes(f.e, f.s), wxString(L"note"));
    EXPECT_EQ(f.s1->GetNumChildren(), 1u);
    // Type 4 is the entry itself, so the search has to include the node it starts from.
    f.s->m_aNotesDesc = {tcAttributeDesc(4, 7)};
    EXPECT_TRUE(tSetNotes(f.e, f.s, L"on entry"));
    EXPECT_EQ(tGetNotes(f.e, f.s), wxString(L"on entry"));
}

// A note in a text element is character data: the text node holds the
// characters typed, and the XML of the node's children escapes them once.
TEST(NodeHelpers, ANoteInTextContentIsStoredAsCharacterData)
{
    // sNote is both what is typed and what the text node must hold, and sXML is what tGetNotes
    // returns. A "<" comes back as "&lt;", and the "&" of a typed "&amp;" is escaped again. The
    // numeric reference "&#233;" comes back unchanged.
    struct tsCase
    {
        const wchar_t* sNote;
        const wchar_t* sXML;
    } aCases[] = {
        {L"a < b & c", L"a &lt; b &amp; c"},
        {L"<b>not bold</b>", L"&lt;b&gt;not bold&lt;/b&gt;"},
        // No schema entity "amp" here: the five characters are text.
        {L"fish &amp; chips", L"fish &amp;amp; chips"},
        {L"caf&#233;", L"caf&#233;"},
        {L"plain", L"plain"},
    };
    for (const tsCase& c : aCases)
    {
        // A new document for each case, so that the first sense starts empty and exactly one child
        // is expected.
        tcHelpersDoc f;
        f.s->m_aNotesDesc = {tcAttributeDesc(5, 99)};
        SCOPED_TRACE(wxString(c.sNote).utf8_str().data());
        ASSERT_TRUE(tSetNotes(f.e, f.s, c.sNote));
        ASSERT_EQ(f.s1->GetNumChildren(), 1u);
        const tcText* pText = static_cast<const tcText*>(f.s1->GetChild(0));
        ASSERT_TRUE(tIsTextNode(pText));
        EXPECT_EQ(pText->GetTextStr(), c.sNote);
        EXPECT_EQ(tGetNotes(f.e, f.s), wxString(c.sXML)) << "the XML of the node's children";
    }
    tcHelpersDoc f;
    f.s->m_aNotesDesc = {tcAttributeDesc(5, 99)};
    ASSERT_TRUE(tSetNotes(f.e, f.s, L"a < b & c"));
    // Unescaping what tGetNotes returns gives back the characters typed, so reading a note and
    // storing it again needs this step in between.
    EXPECT_EQ(tUnescapeXMLCharacters(&f.doc, tGetNotes(f.e, f.s).wc_str()), wxString(L"a < b & c"));
}

TEST(NodeHelpers, InheritedLanguageTagComesFromTheNearestAncestor)
{
    tcHelpersDoc f;
    // The tag is set on the second sense. The TE inside it inherits "de", but the first sense is a
    // sibling and not below it, and nothing above it has a tag, so its result is empty.
    f.s2->SetAttributeS(f.pSense->FindAttributeByName(L"xml:lang"), L"de");
    EXPECT_EQ(tGetXMLLangAttr(f.pSense), f.pSense->FindAttributeByName(L"xml:lang"));
    EXPECT_EQ(tGetInheritedXMLLang(f.te), L"de");
    EXPECT_EQ(tGetInheritedXMLLang(f.s1), L"");
}
