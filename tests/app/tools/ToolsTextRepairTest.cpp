// The text repairs: hexadecimal references collapsed where they stand for a
// character, and text nodes parsed again.
#include "../../support/DocTestSupport.h"
#include "vkCaptureStdout.h"

#include "tools/vkToolsUtilities.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkTextNode.h"

#include <string>

TEST(HexReferences, CollapsedOnlyWhereTheyNameACharacter)
{
    struct tsCase
    {
        const wchar_t* sIn;
        const wchar_t* sOut;
    } aCases[] = {
        {L"caf&#xe9;", L"caf\u00e9"},
        {L"&#x41;&#x42;c", L"ABc"},
        {L"&#xE9;", L"\u00e9"},
        {L"&#x10FFFF;", L"\U0010FFFF"},
        {L"plain", L"plain"},
        // Left as they stand: no character, no surrogate, nothing beyond the
        // last code point, no digit runs longer than 32 bits hold.
        {L"a&#x0;b", L"a&#x0;b"},
        {L"&#xD800;", L"&#xD800;"},
        {L"&#xDFFF;", L"&#xDFFF;"},
        {L"&#x110000;", L"&#x110000;"},
        {L"&#x100000041;", L"&#x100000041;"},
        {L"&#x0000000041;", L"&#x0000000041;"},
        {L"&#x;", L"&#x;"},
        {L"&#xe9", L"&#xe9"},
        {L"&#xzz;", L"&#xzz;"},
        {L"&#X41;", L"&#X41;"},
        {L"&&#x41;", L"&A"},
    };
    for (const tsCase& c : aCases)
    {
        std::wstring s = c.sIn;
        const bool bChanged = tCollapseHexReferences(s);
        EXPECT_EQ(s, c.sOut) << c.sIn;
        EXPECT_EQ(bChanged, std::wstring(c.sIn) != c.sOut) << c.sIn;
    }
}

namespace
{
struct tcRepairDoc
{
    qdoc::tcTestDoc d{true};
    tcLanguage* pSection = nullptr;
    tcRepairDoc()
    {
        pSection = d.pRoot->AddLanguage(L"English", 0);
        g_App.AppSetDoc(&d.doc);
        tPromptSetNoUserInteraction(true);
    }
    ~tcRepairDoc() { g_App.AppSetDoc(nullptr); }
    tcEntry* Entry(const wchar_t* sLemma)
    {
        tcEntry* e = d.Entry(sLemma);
        pSection->AddChildLast(e);
        e->ClearEditedFlags();
        return e;
    }
    tcText* Text(tcNode* pParent, const wchar_t* s)
    {
        auto* p = static_cast<tcText*>(d.doc.AllocateTextNode());
        p->SetText(s);
        pParent->AddChildLast(p);
        return p;
    }
};
}  // namespace

// Text attributes and text nodes are rewritten; number attributes are not;
// nothing unchanged is stored or announced.
TEST(HexReferences, TextAttributesAndTextNodesOnly)
{
    tcRepairDoc doc;
    // A list attribute whose item text holds a reference.
    tcDTD& dtd = *doc.d.doc.GetDTD();
    auto* pList = new tcAttrList(L"Codes");
    pList->SetID(dtd.AssignListID());
    const unsigned uItem = dtd.AssignListID();
    pList->AddListItem(int(uItem), L"&#x41;", true);
    dtd.AddAttrListLoad(pList);
    tcAttribute* pCode = qnode::AddAttr(dtd.GetElementByID(4), 40, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, pList, L"Code");
    tcEntry* e = doc.Entry(L"caf&#xe9;");
    e->SetAttributeIByID(3, 7);
    e->SetAttributeI(pCode, int(uItem));
    tcText* pText = doc.Text(e, L"x&#x41;");
    tcEntry* pPlain = doc.Entry(L"plain");
    doc.Text(pPlain, L"no references &#x0;");
    pPlain->ClearEditedFlags();
    e->ClearEditedFlags();
    qdoc::tcEventRecorder events({&Evt_AttributeModified, &Evt_NodeModified});
    EXPECT_EQ(tHexEntityCollapseRec(&doc.d.doc, doc.d.doc.GetDocumentRoot()), 2);
    EXPECT_STREQ(e->GetLemmaSign(), L"caf\u00e9");
    EXPECT_EQ(pText->GetTextStr(), L"xA");
    EXPECT_EQ(e->GetAttributeIByID(3), 7);
    EXPECT_EQ(e->GetAttributeI(pCode), int(uItem));
    EXPECT_EQ(e->GetAttributeDisplayAsString(pCode, L","), L"&#x41;");
    EXPECT_TRUE(e->HasChanged());
    EXPECT_FALSE(pPlain->HasChanged());
    EXPECT_EQ(events.aCalls.size(), 2u);

    // A second run finds nothing to do and says nothing.
    events.aCalls.clear();
    EXPECT_EQ(tHexEntityCollapseRec(&doc.d.doc, doc.d.doc.GetDocumentRoot()), 0);
    EXPECT_TRUE(events.aCalls.empty());
}

// Inline markup stored as text becomes nodes; a parse that takes the
// worked-on node out of the tree is reported and the walk goes on with the
// rest of the document.
TEST(ReparseTextNodes, MarkupBecomesNodesAndAParseThatRemovesItsParentWarns)
{
    tcRepairDoc doc;
    tcEntry* pTrap = doc.Entry(L"trap");
    tcNode* pSense = doc.d.doc.AllocateElementByID(5, true, false);
    pTrap->AddChildLast(pSense);
    doc.Text(pSense, L"<TE/>");
    tcEntry* pNext = doc.Entry(L"next");
    doc.Text(pNext, L"<Sense/>");

    // Something reacting to the change takes the sense out of its entry.
    struct tsDetach
    {
        tcNode* pSense;
        bool bDone = false;
        static void On(tcEvent*, void* pContext, void*, void*)
        {
            auto* p = static_cast<tsDetach*>(pContext);
            if (p->bDone || !p->pSense->GetParent())
                return;
            p->bDone = true;
            p->pSense->RemoveNode();
        }
    } detach{pSense};
    Evt_NodeInserted.AddHandler(&detach, &tsDetach::On);
    const std::string sLog = qtest::tCaptureStdout([&] { tParseTextNodes(&doc.d.doc, doc.d.doc.GetDocumentRoot()); });
    Evt_NodeInserted.RemoveHandler(&detach);
    EXPECT_TRUE(detach.bDone);
    EXPECT_NE(sLog.find("[trap] Node parse resulted in recursion being unable to continue"), std::string::npos)
        << sLog;
    // The text node stays, emptied, after the nodes it became.
    ASSERT_GE(pNext->GetNumChildren(), 1u);
    EXPECT_STREQ(pNext->GetChild(0)->GetElementName(), L"Sense");
    delete pSense;
}

// The menu tool marks only the entries it changed.
TEST(ReparseTextNodes, ToolMarksChangedEntriesOnly)
{
    tcRepairDoc doc;
    tcEntry* pMarkup = doc.Entry(L"markup");
    doc.Text(pMarkup, L"<Sense/>");
    tcEntry* pPlain = doc.Entry(L"plain");
    doc.Text(pPlain, L"just text");
    pMarkup->ClearEditedFlags();
    pPlain->ClearEditedFlags();
    qtest::tCaptureStdout([] { Tool_ReparseTextNodes(); });
    EXPECT_TRUE(pMarkup->HasChanged());
    EXPECT_FALSE(pPlain->HasChanged());
    EXPECT_STREQ(pMarkup->GetChild(0)->GetElementName(), L"Sense");
}
