// Conversion of documents whose element text lives in the text-content
// attribute (ID 0) to text child nodes.
#include "model/vkPCDATAConversion.h"

#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <functional>
#include <string>

namespace
{
// Marks a style setting left open, so the long argument lists below show which settings a style
// really fixes.
const int I = STYLE_INHERIT;

// A legacy document: entries (4) whose text is attribute 0, inline "i"
// elements (20) with text attribute 0 whose style supplies a blank, and
// "pos" elements (21) whose attribute 0 is a list; one style set.
struct tcLegacyDoc
{
    tcDocument doc;
    // These pointers are borrowed from doc and stay in use after the conversion; the fixture frees
    // none of them itself.
    tcElement* pEntry = nullptr;
    tcElement* pI = nullptr;
    tcElement* pPOS = nullptr;
    tcLanguage* pSection = nullptr;

    // Builds in dependency order: style set, element types, attributes, styles, then the nodes,
    // which are allocated by type ID and so need their types first. With bStyleSet false the
    // schema and nodes are the same but there is no style set to convert against.
    explicit tcLegacyDoc(bool bStyleSet = true)
    {
        doc.CreateDoc(L"");
        if (bStyleSet)
            doc.AddStyleSet(new tcStyles(L"Main"));
        tcElement* pRoot = AddElement(&doc, L"Dictionary", NODE_DICTIONARY, 1, 0, false, nullptr);
        tcElement* pLang = AddElement(&doc, L"Language", NODE_SECTION, 2, 0, false, nullptr);
        pEntry = AddElement(&doc, L"Entry", NODE_ENTRY, 4, 0, false, nullptr);
        pI = AddElement(&doc, L"i", NODE_NODE, 20, 0, false, nullptr);
        pPOS = AddElement(&doc, L"pos", NODE_NODE, 21, 0, false, nullptr);
        AddElementChild(&doc, pRoot, pLang, CHILD_ONEORMORE, 0);
        AddElementChild(&doc, pLang, pEntry, CHILD_ZEROORMORE, 0);
        AddElementAttribute(&doc, pLang, L"Name", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 1, 0, false, true);
        AddElementAttribute(&doc, pEntry, L"LemmaSign", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 1, 0, false, true);
        // Three fillers between LemmaSign and Text. The entry's attributes are added with IDs 1,
        // 30, 31, 32, 0, so Text stands at index 4 of the output order, which the output order
        // case asserts before it moves it.
        for (int k = 0; k < 3; ++k)
            AddElementAttribute(&doc, pEntry, (L"Extra" + std::to_wstring(k)).c_str(), ATTR_CDATA, ATTRDEF_IMPLIED,
                                nullptr, 30 + k, 0, false, true);
        tcAttribute* pText =
            AddElementAttribute(&doc, pEntry, L"Text", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 0, 0, false, true);
        tcAttribute* pIText =
            AddElementAttribute(&doc, pI, L"Text", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 0, 0, false, true);
        tcAttribute* pPOSText = AddElementListAttribute(&doc, pPOS, L"Text", L"POS", ATTR_LIST, ATTRDEF_IMPLIED,
                                                        nullptr, 0, 0);
        // The list must exist before the conversion, because a list-valued attribute 0 is treated
        // differently from a plain text one.
        if (!pPOSText->GetList())
            pPOSText->SetList(tEnsureListExists(doc.GetDTD(), L"POS"));
        AddElementChild(&doc, pEntry, pI, CHILD_ZEROORMORE, 0);
        AddElementChild(&doc, pEntry, pPOS, CHILD_ZEROORMORE, 0);
        // Size is fixed at 12 and font and bold are left open, while the text attribute's style
        // below has Serif, 9 and bold. That one pair shows both outcomes of the merge: 12 stays,
        // Serif and bold are taken over. The brackets are the texts to be written around the
        // value.
        tAddStyleElement(&doc, pEntry, nullptr, 12.0f, I, I, I, I, I, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr);
        tAddStyleAttribute(&doc, pEntry, pText, L"Serif", 9.0f, STYLE_ON, I, I, I, I, nullptr, nullptr, L"[", L"]",
                           L"FF0000", nullptr, nullptr, nullptr, nullptr);
        // A size of 0 counts as left open, so the 7 of the text attribute's style can move up to
        // the element. The blank is the text this style puts before each element.
        tAddStyleElement(&doc, pI, nullptr, 0.0f, I, I, I, I, I, L" ", nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr);
        tAddStyleAttribute(&doc, pI, pIText, nullptr, 7.0f, I, I, I, I, I, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr);
        if (bStyleSet)
        {
            // The border is set on the style object itself, which can be looked up only once the
            // call above has added it. It stays inside the condition because GetStyleSet(0) is
            // dereferenced.
            doc.GetStyleSet(0)->FindAttributeStyle(pI, pIText)->BorderT.SetBorderStyle(BORDER_DOTTED);
            tAddStyleAttribute(&doc, pPOS, pPOSText, nullptr, -1.0f, I, I, I, I, I, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        }
        tcDictionary* pDict = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        doc.SetDictionary(pDict);
        pSection = static_cast<tcLanguage*>(doc.AllocateElementByID(2, true, false));
        pDict->AddChildLast(pSection);
    }
    ~tcLegacyDoc()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    // Stores the text unparsed in attribute 0, markup included; turning it into child nodes is
    // left to the conversion. The returned entry is converted in place, so a test may go on using
    // the pointer afterwards.
    tcEntry* AddEntry(const wchar_t* sText)
    {
        tcEntry* p = static_cast<tcEntry*>(doc.AllocateElementByID(4, true, false));
        pSection->InsertEntry(p);
        p->SetAttributeSByID(0, sText);
        return p;
    }
    // Needs the style set, so it is not for a document built with bStyleSet false.
    tcElementOrderItems* EntryOrder() { return doc.GetStyleSet(0)->GetOrder()->GetOrderElement(pEntry); }
};

// Ends each child with a bar so that node boundaries show: texts "a" and "b" give "a|b|", one text
// "ab" gives "ab|". A node without children gives an empty string.
std::string Children(tcNode* p)
{
    std::wstring s;
    for (tcNode* c : p->GetChildren())
        s += c->GenerateXML(true, false, false) + L"|";
    return wxString(s).utf8_str().data();
}

class PCDATAConversion : public ::testing::Test
{
protected:
    // Without interaction the conversion goes ahead unasked; the case about declining turns
    // prompting back on.
    void SetUp() override { tApp()->SetNoUserInteraction(true); }
    // These settings are global and would leak into later tests. The answerer has to go as well,
    // since the one installed below refers to a local variable of its case.
    void TearDown() override
    {
        tApp()->SetNoUserInteraction(false);
        tPromptSetAnswerer(nullptr);
        g_bTreePCDATAUpgradeWarning = true;
    }
};
}

TEST_F(PCDATAConversion, CasesOfTheConversion)
{
    struct tsCase
    {
        const char* sWhat;
        // Returns void because the ASSERT macros leave the function they stand in. A failed one
        // therefore ends its own case only, and the loop goes on with the next.
        std::function<void(tcLegacyDoc&)> fRun;
    } aCases[] = {
        {"a blank before an inline element is the style's; the outer texts wrap the value",
         [](tcLegacyDoc& d) {
             tcEntry* p = d.AddEntry(L"big <i>dog</i>");
             ASSERT_TRUE(tConvertDocumentFromOldAttrPCDATAModel(&d.doc));
             // The blank after "big" is dropped, since the style of the inline element already
             // writes one. "[" joins the first text node, but the value ends in an element, so "]"
             // becomes a text node of its own.
             EXPECT_EQ("[big|<i>dog</i>|]|", Children(p));
             EXPECT_EQ(nullptr, d.pEntry->FindAttributeByID(0));
             EXPECT_TRUE(d.pEntry->AllowsPCDATA());
             EXPECT_FALSE(tDocumentUsesOldPCDATAModel(&d.doc));
             EXPECT_TRUE(tDocumentUsesNewPCDATAModel(&d.doc));
         }},
        {"a node with a text child keeps its children",
         [](tcLegacyDoc& d) {
             tcEntry* p = d.AddEntry(L"ignored");
             tcText* pText = static_cast<tcText*>(d.doc.AllocateTextNode());
             pText->SetText(L"kept");
             // Attribute 0 and a text child are both present here; the child wins and "ignored"
             // does not reach the tree.
             p->AddChildLast(pText);
             ASSERT_TRUE(tConvertDocumentFromOldAttrPCDATAModel(&d.doc));
             EXPECT_EQ("kept|", Children(p));
         }},
        {"a list-valued text attribute stays under a new ID; parsed list text becomes its item",
         [](tcLegacyDoc& d) {
             tcEntry* p = d.AddEntry(L"<pos>noun</pos>");
             // Fetched beforehand, because the attribute loses ID 0 in the conversion and could
             // not be found by it later.
             tcAttribute* pList = d.pPOS->FindAttributeByID(0);
             ASSERT_TRUE(tConvertDocumentFromOldAttrPCDATAModel(&d.doc));
             ASSERT_NE(nullptr, pList->GetList());
             EXPECT_NE(0u, pList->GetID());
             EXPECT_EQ(pList, d.pPOS->FindAttributeByName(L"Text"));
             tcNode* pPOS = p->GetNthChildOfElementType(21, 0);
             ASSERT_NE(nullptr, pPOS);
             EXPECT_EQ(0u, pPOS->GetNumChildren());
             // Zero means not found. Without this check the comparison below would also pass if
             // both sides were zero.
             ASSERT_NE(0u, pList->GetList()->FindByText(L"noun"));
             EXPECT_EQ(pList->GetList()->FindByText(L"noun"), pPOS->GetAttributeListID(pList));
         }},
        {"the element style takes what it leaves open; borders always",
         [](tcLegacyDoc& d) {
             ASSERT_TRUE(tConvertDocumentFromOldAttrPCDATAModel(&d.doc));
             tcStyles* pSet = d.doc.GetStyleSet(0);
             tcStyleElement* pEntry = pSet->FindElementStyle(d.pEntry);
             EXPECT_EQ(12.0f, pEntry->fSize);
             EXPECT_EQ(L"Serif", pEntry->sFont);
             EXPECT_EQ(STYLE_ON, pEntry->nB);
             tcStyleElement* pI = pSet->FindElementStyle(d.pI);
             EXPECT_EQ(7.0f, pI->fSize);
             EXPECT_EQ(BORDER_DOTTED, pI->BorderT.GetBorderStyle());
         }},
        {"the text takes the place of the old attribute in the output order",
         [](tcLegacyDoc& d) {
             tcElementOrderItems* pItems = d.EntryOrder();
             const int a = pItems->FindIndexAttribute(0);
             ASSERT_EQ(4, a);
             // Attribute 0 at 1: the items before it move down.
             for (int k = a; k > 1; --k)
                 pItems->SwopItems(static_cast<unsigned>(k), static_cast<unsigned>(k - 1));
             // By attribute ID the order is now 1, 0, 30, 31, 32. Allowing text first adds a text
             // item further down, so the conversion has to move an existing item instead of only
             // adding one. It lands at 1 and attribute 0 goes, which leaves 30 at 2.
             tEnsureElementAllowsPCDATA(&d.doc, d.pEntry);
             const int p = pItems->FindIndexPCDATA();
             ASSERT_GT(p, 1);
             ASSERT_TRUE(tConvertDocumentFromOldAttrPCDATAModel(&d.doc));
             EXPECT_EQ(1, pItems->FindIndexPCDATA());
             EXPECT_EQ(2, pItems->FindIndexAttribute(30));
         }},
        {"a value that does not parse is kept as one text node",
         [](tcLegacyDoc& d) {
             tcEntry* p = d.AddEntry(L"a <i>b");
             ASSERT_TRUE(tConvertDocumentFromOldAttrPCDATAModel(&d.doc));
             ASSERT_EQ(1u, p->GetNumChildren());
             ASSERT_TRUE(p->GetChild(0)->IsClass(NODE_TEXTNODE));
             // The unclosed tag stays as literal characters, and the brackets of the style are not
             // put around it.
             EXPECT_STREQ(L"a <i>b", static_cast<tcText*>(p->GetChild(0))->GetText());
         }},
        {"the user declines: nothing changes",
         [](tcLegacyDoc& d) {
             // Prompting stays on and the answerer stays installed until TearDown, which runs
             // after the whole table, so this case has to remain the last one.
             tApp()->SetNoUserInteraction(false);
             std::wstring sAsked;
             tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
                 sAsked = sText;
                 return wxNO;
             });
             tcEntry* p = d.AddEntry(L"text");
             EXPECT_FALSE(tConvertDocumentFromOldAttrPCDATAModel(&d.doc));
             EXPECT_NE(std::wstring::npos, sAsked.find(L"Proceed with conversion?"));
             EXPECT_NE(std::wstring::npos, sAsked.find(g_sPCDATAConversionSupportAddress));
             EXPECT_EQ(0u, p->GetNumChildren());
             EXPECT_TRUE(tDocumentUsesOldPCDATAModel(&d.doc));
         }},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        // Each case gets a fresh document, as the conversion changes schema, styles and nodes for
        // good.
        tcLegacyDoc d;
        c.fRun(d);
    }
}

TEST_F(PCDATAConversion, WithoutAStyleSetOrAnythingToConvertNothingChanges)
{
    {
        tcLegacyDoc d(false);
        tcEntry* p = d.AddEntry(L"text");
        // True does not mean converted: without a style set the call succeeds, yet the text stays
        // in attribute 0 and the old model is still reported.
        EXPECT_TRUE(tConvertDocumentFromOldAttrPCDATAModel(&d.doc));
        EXPECT_EQ(0u, p->GetNumChildren());
        EXPECT_TRUE(tDocumentUsesOldPCDATAModel(&d.doc));
    }
    tcLegacyDoc d;
    // With attribute 0 gone from all three types that had it, the document counts as neither old
    // nor new. The conversion then succeeds without making any type accept text.
    DeleteAttributeHelper(&d.doc, 4, 0);
    DeleteAttributeHelper(&d.doc, 20, 0);
    DeleteAttributeHelper(&d.doc, 21, 0);
    EXPECT_FALSE(tDocumentUsesOldPCDATAModel(&d.doc));
    EXPECT_FALSE(tDocumentUsesNewPCDATAModel(&d.doc));
    EXPECT_TRUE(tConvertDocumentFromOldAttrPCDATAModel(&d.doc));
    EXPECT_FALSE(tDocumentUsesNewPCDATAModel(&d.doc));
}
