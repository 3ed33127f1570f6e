// Usage examples from the corpus program's interchange text, added by a real
// section window below the selected node.
#include "vkTestSchema.h"
#include "../../support/vkSectionFixture.h"

#include "foundation/vkPrompt.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "settings/vkOptions.h"

#include <string>

// These cases pin a single decoding pass: an ampersand that decoding has just produced is not read
// again together with the text after it. So "&amp;lt;" ends as "&lt;" and never becomes "<".
TEST(CorpusExamples, BasicEntitiesAreDecodedOnceEach)
{
    const std::pair<const wchar_t*, const wchar_t*> aCases[] = {
        {L"a &lt;b&gt; &apos;c&apos; &quot;d&quot; &amp; e", L"a <b> 'c' \"d\" & e"},
        {L"&amp;lt;", L"&lt;"},
        {L"&amp;amp;", L"&amp;"},
        {L"&lt;&lt;", L"<<"},
        {L"no references", L"no references"},
        {L"", L""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tUnescapeBasicEntities(c.first), c.second) << wxString(c.first);
}

namespace
{
class tcExampleTest : public tcSectionTest
{
protected:
    // The prompt settings and the two patterns live outside the fixture, so a value left behind
    // would reach the next test. They are reset before the base class takes the window and
    // document down.
    void TearDown() override
    {
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer(nullptr);
        for (const wchar_t* s : {L"RegexExtractTranslation", L"RegexExtractExample"})
            tGetOptions()->SetProperty(tTYPE_STRING, L"/Corpus", s, "");
        tcSectionTest::TearDown();
    }
    // Element type 9 (the subentry here) made the usage example: example 1,
    // source 3, "Translation".
    CSection* Open(bool bExampleType = true)
    {
        qtest::tcExportFixture& f = Doc();
        // With false, the element that would be found under ID 9 is moved to 99. The three
        // attribute pointers then stay null, so a test that opens this way must not read example
        // values.
        if (bExampleType)
        {
            m_pExample = qtest::AddAttr(f.pSubentryElement, 1, ATTR_CDATA, L"Example");
            m_pSource = qtest::AddAttr(f.pSubentryElement, 3, ATTR_CDATA, L"Source");
            m_pTranslation = qtest::AddAttr(f.pSubentryElement, 50, ATTR_CDATA, L"Translation");
        }
        else
            f.pSubentryElement->SetID(99);
        OpenFrame();
        CSection* p = OpenSection(&f.doc, f.pSection1);
        qtest::PumpEvents(10);
        m_pApple = f.Find(f.pSection1, L"apple");
        // The entry is selected first and the loop then moves the selection down to its sense,
        // which is the state the example tests start from.
        p->SetSelectedEntry(m_pApple->GetID(), true);
        // A sense cannot hold the example; its entry can.
        for (tcNode* c : m_pApple->GetChildren())
            if (c->GetElement() == f.pSenseElement)
                p->SetSelectedNode(c, true);
        return p;
    }
    // Collects the direct subentry children of apple in document order. The vector is a snapshot,
    // so call this again after adding. Open() must have set m_pApple before.
    std::vector<tcNode*> Examples()
    {
        std::vector<tcNode*> a;
        for (tcNode* c : m_pApple->GetChildren())
            if (c->GetElement() == Doc().pSubentryElement)
                a.push_back(c);
        return a;
    }
    // These pointers are set by Open() and belong to the document's schema, so nothing here frees
    // them.
    tcAttribute* m_pExample = nullptr;
    tcAttribute* m_pSource = nullptr;
    tcAttribute* m_pTranslation = nullptr;
    tcEntry* m_pApple = nullptr;
};
} // namespace

TEST_F(tcExampleTest, EachSentenceWithTextBecomesAnExampleWithItsSource)
{
    CSection* p = Open();
    // If the entry itself were selected, the test would not show that an example requested at a
    // sense lands at the entry above it.
    ASSERT_NE(p->GetSelectedNode(), m_pApple);
    // Both change marks are cleared after the setup, so only the import can set them again for the
    // checks below.
    Doc().doc.ClearDirty();
    m_pApple->SetChanged(false, false);
    p->AddExampleFromXML(L"<wqCorpus><sentence>He said &amp;lt;hi&amp;gt; &amp;amp;amp;<source>BNC &amp; A1</source></sentence>"
                         L"<sentence><source>only a source</source></sentence>"
                         L"<source>Second one</source></wqCorpus>");
    const std::vector<tcNode*> a = Examples();
    // This has to stop the test on failure, because the lines below index the vector.
    ASSERT_EQ(a.size(), 2u);
    // The text is decoded twice, once by the XML parser and once for the sentence: "&amp;lt;"
    // becomes "&lt;" and then "<", while "&amp;amp;amp;" becomes "&amp;amp;" and then "&amp;".
    EXPECT_EQ(a[0]->GetAttributeDisplayAsString(m_pExample, nullptr), L"He said <hi> &amp;");
    EXPECT_EQ(a[0]->GetAttributeDisplayAsString(m_pSource, nullptr), L"BNC & A1");
    // The sentence holding only a source has no text of its own and gives no example. The source
    // element directly below the root does give one: its text is taken as the sentence, with an
    // empty source.
    EXPECT_EQ(a[1]->GetAttributeDisplayAsString(m_pExample, nullptr), L"Second one");
    EXPECT_EQ(a[1]->GetAttributeDisplayAsString(m_pSource, nullptr), L"");
    EXPECT_TRUE(Doc().doc.IsDirty());
    EXPECT_TRUE(m_pApple->HasChanged());

    // Not the interchange text, or broken XML: nothing is added.
    p->AddExampleFromXML(L" <wqCorpus><sentence>x</sentence></wqCorpus>");
    // The sentence is readable up to its misspelt end tag, yet it is not added either: one error
    // rejects the whole text.
    p->AddExampleFromXML(L"<wqCorpus><sentence>x</sentense></wqCorpus>");
    // The first of the two texts differs from a valid one just by its leading blank, so the root
    // tag has to be the very first thing.
    EXPECT_EQ(Examples().size(), 2u);
    EXPECT_EQ(p->AddExample(L"", L"src"), nullptr);
}

TEST_F(tcExampleTest, RegularExpressionsExtractTheTranslationAndTheExample)
{
    CSection* p = Open();
    // The group of the first pattern yields "Guten Morgen". The second captures "Good morning " up
    // to the bracket, and the stored example has lost the trailing blank.
    tGetOptions()->SetProperty(tTYPE_STRING, L"/Corpus", L"RegexExtractTranslation", "\\[(.*)\\]");
    tGetOptions()->SetProperty(tTYPE_STRING, L"/Corpus", L"RegexExtractExample", "^(.*)\\[");
    tcNode* pNode = p->AddExample(L"Good morning [Guten Morgen]", L"");
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->GetAttributeDisplayAsString(m_pExample, nullptr), L"Good morning");
    EXPECT_EQ(pNode->GetAttributeDisplayAsString(m_pTranslation, nullptr), L"Guten Morgen");
    // A pattern without a capture group leaves the whole sentence.
    tGetOptions()->SetProperty(tTYPE_STRING, L"/Corpus", L"RegexExtractExample", "morning");
    pNode = p->AddExample(L"Good morning [Guten Morgen]", L"");
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->GetAttributeDisplayAsString(m_pExample, nullptr), L"Good morning [Guten Morgen]");
}

TEST_F(tcExampleTest, WithoutTheExampleTypeEachSentenceReportsOnceInBatchMode)
{
    CSection* p = Open(false);
    tPromptSetNoUserInteraction(true);
    p->AddExampleFromXML(L"<wqCorpus><sentence>one</sentence><sentence>two</sentence></wqCorpus>");
    // Examples() compares element pointers and not IDs, so putting ID 9 back does not affect the
    // count that follows.
    Doc().pSubentryElement->SetID(9);
    EXPECT_TRUE(Examples().empty());
    const std::string sLog = Log();
    size_t nMessages = 0;
    const std::string sText = "MSG:The DTD of this document does not have a usage example 'special type' "
                              "element (set element ID 9)";
    for (size_t n = sLog.find(sText); n != std::string::npos; n = sLog.find(sText, n + 1))
        ++nMessages;
    // Two sentences give two messages. The size test keeps the subtraction from wrapping below
    // zero on a log shorter than 3000 bytes, where substr would throw.
    EXPECT_EQ(nMessages, 2u) << sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0);
}
