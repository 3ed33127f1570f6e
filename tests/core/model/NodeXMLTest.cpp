/*
 * Checks how node trees are read from XML text and written back to it, including error nodes, IDs,
 * cross-references, escaping, replacing children in place, and types created while parsing. Most
 * tests build a small document through tcXMLDoc or a struct derived from it, parse a string with
 * some node as the parent, and compare the outcome with the one-line form that DescribeNodes
 * gives. Parsing into a vector leaves the new nodes to the test, which frees them or hangs them in
 * a tree, while parsing with a null vector reworks the children of the node itself. The switch for
 * creating types and the application's current document live outside the fixtures, so tests that
 * change them reset them before they end.
 */
#include "model/vkIDAssigner.h"
#include "foundation/vkUtils.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkNodeXML.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"

#include "../../support/DocTestSupport.h"
#include "../../support/XMLExportFixture.h"
#include "../../support/vkCaptureStdout.h"
#include "../../support/vkTestProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// "T:text", "C:text", "E<code>", or the element name, for each node.
template <typename tList>
std::wstring DescribeNodes(const tList& a)
{
    std::wstring s;
    for (tcNode* p : a)
    {
        // The separator goes before each piece but the first, so an empty list gives an empty
        // string. A text node without characters would still show as "T:", which means that an
        // expected L"" stands for no node at all.
        if (!s.empty())
            s += L"|";
        // The class has to be tested before the cast, because static_cast checks nothing at run
        // time. Elements show by name alone; their attributes and children need separate checks in
        // the tests.
        if (p->IsClass(NODE_TEXTNODE))
            s += L"T:" + static_cast<tcText*>(p)->GetTextStr();
        else if (p->IsClass(NODE_CDATA))
            s += L"C:" + static_cast<tcCDATA*>(p)->GetTextStr();
        else if (p->IsClass(NODE_ERROR))
            s += L"E" + std::to_wstring(static_cast<tcErrorNode*>(p)->GetErrorType());
        else
            s += p->GetElementName();
    }
    return s;
}

// Document for the parse tests, with one more attribute on type 8, the type written as TE. Types 4
// and 5 are Entry and Sense in the same DTD, and the tests use these numbers throughout.
struct tcXMLDoc : qdoc::tcTestDoc
{
    tcXMLDoc() : qdoc::tcTestDoc(false)
    {
        // The fixed value is given in its escaped form. That is why the case table accepts
        // fx="F&amp;" but answers fx="G" with E21. The writer does not add fx to a TE that never
        // set it, so the expected output further down has no such attribute.
        qnode::AddAttr(doc.GetDTD()->GetElementByID(8), 2, ATTR_CDATA, ATTRDEF_FIXED, L"F&amp;", nullptr, L"fx");
    }
    // The node comes back outside the tree. A test either adds it to a parent or deletes it
    // itself.
    tcNode* Sense() { return doc.AllocateElementByID(5, true, false); }
    // The parsed nodes land in the returned vector and not under pParent, which gives the context
    // they are parsed in. A references node as parent is special: valid reflemma items become
    // records of that node even here, and so do not show up in the vector.
    std::vector<tcNode*> Parse(tcNode* pParent, const std::wstring& s, bool* pOK = nullptr)
    {
        std::vector<tcNode*> a;
        bool bOK = pParent->ParseXML(wxString(s), &doc, -1, &a);
        if (pOK)
            *pOK = bOK;
        return a;
    }
    // For nodes that are still outside a tree. A parsed node that was added to a parent must not
    // go through here, or the tree would be left with a dangling pointer. The vector is cleared so
    // that it can take the next parse.
    static void Free(std::vector<tcNode*>& a)
    {
        for (tcNode* p : a)
            delete p;
        a.clear();
    }
};

// One row of the table below. bOK is the return value of ParseXML and sNodes the node list as
// DescribeNodes prints it; rows with an error code in sNodes expect false.
struct tsParseCase
{
    const wchar_t* sInput;
    bool bOK;
    const wchar_t* sNodes;
};

// An error node marks where the parser gave up, and the input stays as raw text around it: the T:
// pieces of a failing row, joined, give the input again. For "a< b" they are "a<" and " b", with
// E15 between them. Where the mark sits depends on the error, so "a>b" is cut before the ">" and
// gives "a", E16, ">b".
TEST(NodeXMLParse, InputsGiveTheExpectedNodeSequence)
{
    // References are decoded once, so "&amp;lt;" becomes the four characters "&lt;" and not "<". A
    // failing stretch is not decoded at all: "a&amp;<b" keeps its "&amp;". Adjacent CDATA sections
    // are joined where they split a "]]>", as in "a]]" followed by ">b", but "a" followed by "b"
    // stays two nodes. An empty section gives no node.
    const tsParseCase aCases[] = {
        {L"plain", true, L"T:plain"},
        {L"a&lt;b", true, L"T:a<b"},
        // Numeric references stay references.
        {L"AT&amp;T &#60;x&#x3E; &quot;q&apos;", true, L"T:AT&T &#60;x&#x3E; \"q'"},
        {L"a & b &nbsp; &#0; &#xD800; &amp", true, L"T:a & b &nbsp; &#0; &#xD800; &amp"},
        {L"&amp;lt;<TE>&lt;</TE>", true, L"T:&lt;|TE"},
        {L"a&amp;<b", false, L"T:a&amp;<b|E15"},
        {L"a< b", false, L"T:a<|E15|T: b"},
        {L"a<b", false, L"T:a<b|E15"},
        {L"a>b", false, L"T:a|E16|T:>b"},
        {L"a/>b", false, L"T:a/|E17|T:>b"},
        {L"x<>y", false, L"T:x<|E18|T:>y"},
        {L"x</Sense>", false, L"T:x|E19|T:</Sense>"},
        {L"a<TE x<", false, L"T:a<TE x|E15|T:<"},
        {L"q<Foo>t</Foo>", false, L"T:q|E1|T:<Foo>t</Foo>"},
        {L"<TE a1=\"v\">w</TE>z", true, L"TE|T:z"},
        {L"<TE  a1 = \"v\"  >w</TE>", true, L"TE"},
        {L"<TE/><TE />", true, L"TE|TE"},
        {L"<TE \"v\"></TE>", false, L"T:<TE |E2|T:\"v\"></TE>"},
        {L"<TE =\"v\"></TE>", false, L"T:<TE |E3|T:=\"v\"></TE>"},
        {L"<TE a1></TE>", false, L"T:<TE a|E4|T:1></TE>"},
        {L"<TE a1=></TE>", false, L"T:<TE a1=|E5|T:></TE>"},
        {L"<TE a1='v'></TE>", false, L"T:<TE a1=|E6|T:'v'|E7|T:></TE>"},
        {L"<TE a1=v\"></TE>", false, L"T:<TE a1=|E6|T:v\"></TE>"},
        {L"<TE a1=\"v></TE>", false, L"T:<TE a1=\"v|E7|T:></TE>"},
        {L"<TE a1=\"v\"v\"></TE>", false, L"T:<TE a1=\"v|E8|T:\"v\"></TE>"},
        {L"<TE a1=\"v\" a1=\"w\"></TE>", false, L"T:<TE a1=\"v\" a1=|E9|T:\"w\"></TE>"},
        {L"<TE id=\"x\"></TE>", false, L"T:<TE id=\"x\"|E10|T:></TE>"},
        {L"<TE fx=\"F&amp;\"></TE>", true, L"TE"},
        {L"<TE fx=\"G\"></TE>", false, L"T:<TE fx=\"G|E21|T:\"></TE>"},
        {L"<TE zz=\"v\"></TE>", false, L"T:<TE zz|E12|T:=\"v\"></TE>"},
        {L"<TE>a</T<E>", false, L"T:<TE>a</T|E14|T:<E>"},
        {L"<TE>a", false, L"T:<TE>|E20|T:a"},
        {L"<TE>a</TE >", false, L"T:<TE>|E20|T:a</TE >"},
        {L"<TE>a</TE x", false, L"T:<TE>a</TE|E22|T: x"},
        {L"<![CDATA[a<b]]>z", true, L"C:a<b|T:z"},
        {L"<![CDATA[]]>", true, L""},
        {L"<![CDATA[a", false, L"T:<![CDATA[a|E15"},
        // A "]]>" of the content, written split over two sections.
        {L"<![CDATA[a]]]]><![CDATA[>b]]>z", true, L"C:a]]>b|T:z"},
        {L"<![CDATA[a]]]]><![CDATA[>]]]]><![CDATA[>]]>", true, L"C:a]]>]]>"},
        {L"<![CDATA[a]]><![CDATA[b]]>", true, L"C:a|C:b"},
        {L"", true, L""},
    };
    // One document and one parent serve all rows. That works because parsing into a vector leaves
    // the children of pSense alone and the nodes of a row are freed before the next row starts.
    tcXMLDoc d;
    tcNode* pSense = d.Sense();
    for (const tsParseCase& c : aCases)
    {
        bool bOK = false;
        std::vector<tcNode*> a = d.Parse(pSense, c.sInput, &bOK);
        EXPECT_EQ(c.bOK, bOK) << c.sInput;
        EXPECT_EQ(std::wstring(c.sNodes), DescribeNodes(a)) << c.sInput;
        tcXMLDoc::Free(a);
    }
    delete pSense;
}

TEST(NodeXMLParse, AListValueOutsideTheListIsAnInvalidValue)
{
    tcXMLDoc d;
    tcDTD& dtd = *d.doc.GetDTD();
    tcAttrList* pList = new tcAttrList(L"POS");
    // The DTD gets the list while it is still empty; the item is added afterwards through the same
    // pointer. The test does not delete the list.
    dtd.AddAttrListLoad(pList);
    pList->AddListItem(11, L"noun", true);
    tcElement* pThing = qnode::AddType(dtd, L"Thing", 40);
    // The attribute is bound to pList, so a value has to be one of the list's items to be
    // accepted.
    qnode::AddAttr(pThing, 1, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, pList, L"pos");
    tcNode* pSense = d.Sense();
    // In the second row the text breaks off after the value and before its closing quote: "verb"
    // is read whole, looked up, and refused with E13. The trailing "a" becomes part of the
    // remaining text.
    const struct
    {
        const wchar_t* sInput;
        bool bOK;
        const wchar_t* sNodes;
    } aCases[] = {
        {L"<Thing pos=\"noun\"/>", true, L"Thing"},
        {L"<Thing pos=\"verb\"/>a", false, L"T:<Thing pos=\"verb|E13|T:\"/>a"},
    };
    for (const auto& c : aCases)
    {
        bool bOK = false;
        std::vector<tcNode*> a = d.Parse(pSense, c.sInput, &bOK);
        EXPECT_EQ(c.bOK, bOK) << c.sInput;
        EXPECT_EQ(std::wstring(c.sNodes), DescribeNodes(a)) << c.sInput;
        tcXMLDoc::Free(a);
    }
    // A refused value must not be added to the list as a side effect, so "noun" is still the
    // single item.
    EXPECT_EQ(1u, pList->GetNumItems());
    delete pSense;
}

// Finding the end tag means counting nested start tags of the same name, both as "<Sense>" and as
// "<Sense id=...". If either form were missed, the outer element would close at the first
// "</Sense>" and "y" would fall outside it. The three inputs put the attribute on neither tag, on
// the outer one and on the inner one.
TEST(NodeXMLParse, NestedElementsOfTheSameNameAreMatchedByExactName)
{
    tcXMLDoc d;
    tcNode* pEntry = d.doc.AllocateElementByID(4, true, false);
    for (const wchar_t* s : {L"<Sense><Sense>x</Sense>y</Sense>", L"<Sense id=\"9000\"><Sense>x</Sense>y</Sense>",
                             L"<Sense><Sense id=\"9001\">x</Sense>y</Sense>"})
    {
        std::vector<tcNode*> a = d.Parse(pEntry, s);
        // Has to stop the test on failure, since a[0] is read next.
        ASSERT_EQ(1u, a.size()) << s;
        EXPECT_EQ(L"Sense|T:y", DescribeNodes(a[0]->GetChildren())) << s;
        EXPECT_EQ(L"T:x", DescribeNodes(a[0]->GetChild(0)->GetChildren())) << s;
        tcXMLDoc::Free(a);
    }
    delete pEntry;
}

// An element whose tags match survives an error in its content. The marks stay inside it, and
// parsing goes on normally after its end tag, which is why "tail" is a sibling of the Sense and
// not part of the leftover text.
TEST(NodeXMLParse, ErrorInsideContentKeepsTheRestOfTheInputAsText)
{
    tcXMLDoc d;
    tcNode* pEntry = d.doc.AllocateElementByID(4, true, false);
    bool bOK = true;
    std::vector<tcNode*> a = d.Parse(pEntry, L"<Sense>a>b</Sense>tail", &bOK);
    EXPECT_FALSE(bOK);
    EXPECT_EQ(L"Sense|T:tail", DescribeNodes(a));
    EXPECT_EQ(L"T:a|E16|T:>b", DescribeNodes(a[0]->GetChildren()));
    tcXMLDoc::Free(a);
    delete pEntry;
}

TEST(NodeXMLWrite, ElementsAttributesIDsAndCDATA)
{
    tcXMLDoc d;
    tcEntry* pEntry = d.Entry(L"a<b & \"c\"");
    tcNode* pSense = d.Sense();
    pEntry->AddChildLast(pSense);
    tcNode* pTE = d.doc.AllocateElementByID(8, true, false);
    pTE->SetAttributeSByID(1, L"x&y");
    pSense->AddChildLast(pTE);
    // The constructor takes the characters and their count. The "<" is stored as it is and escaped
    // by the writer.
    pTE->AddChildLast(new tcText(L"one <", 5));
    tcCDATA* pC = new tcCDATA;
    pC->SetText(L"<raw>");
    pTE->AddChildLast(pC);
    // The error node is there to show that it leaves no trace in the output: nothing follows the
    // CDATA section in the expected strings.
    tcErrorNode* pE = new tcErrorNode;
    pE->SetErrorType(PARSEERROR_UNESCAPEDLT);
    pTE->AddChildLast(pE);

    const std::wstring sE = std::to_wstring(pEntry->GetID()), sS = std::to_wstring(pSense->GetID()),
                       sT = std::to_wstring(pTE->GetID());
    // With all three arguments true the output has the children, the node IDs and CDATA sections.
    // Attributes of the entry without a value are still written, as with Frequency="", and a quote
    // inside a value becomes &quot;.
    EXPECT_EQ(L"<Entry id=\"" + sE + L"\" LemmaSign=\"a&lt;b &amp; &quot;c&quot;\" Frequency=\"\" HomonymNumber=\"\" "
              L"Notes=\"\"><Sense id=\"" + sS + L"\"><TE id=\"" + sT +
                  L"\" a1=\"x&amp;y\">one &lt;<![CDATA[<raw>]]></TE></Sense></Entry>",
              pEntry->GenerateXML(true, true, true));
    // The third argument chooses between a CDATA section and escaped text for the same content:
    // with false, "<raw>" comes out as "&lt;raw&gt;".
    EXPECT_EQ(L"<TE a1=\"x&amp;y\">one &lt;&lt;raw&gt;</TE>", pTE->GenerateXML(true, false, false));
    // With the first argument false the content is left out but the start and end tags are both
    // written.
    EXPECT_EQ(L"<TE a1=\"x&amp;y\"></TE>", pTE->GenerateXML(false, false, true));
    // GenerateXMLChildren has no argument for the children; its two arguments stand for the IDs
    // and the CDATA sections.
    EXPECT_EQ(L"one &lt;<![CDATA[<raw>]]>", pTE->GenerateXMLChildren(false, true));
    // A CDATA node has characters but no child nodes, so there is nothing to write.
    EXPECT_EQ(L"", pC->GenerateXMLChildren(true, true));
    delete pEntry;
}

// The entry XML handed to another program is read by another XML reader as
// the entry: a reference to one of the document's entities stands as its
// characters, a carriage return stays one, and the empty attributes of the
// entry are left out; inside the program the entry XML keeps all three.
TEST(NodeXMLWrite, EntryXMLHandedOutReadsInAnotherReaderAsTheEntry)
{
    tcXMLDoc d;
    // Without this entity in the DTD there would be no character to put in place of "&ndash;" when
    // the entry is handed out.
    ASSERT_TRUE(d.doc.GetDTD()->AddEntity(L"ndash", L"\u2013"));
    tcNode* pSection = d.doc.AllocateElementByID(2, true, false);
    d.pRoot->AddChildLast(pSection);
    tcEntry* pEntry = d.Entry(L"comma &ndash; <b>");
    pSection->AddChildLast(pEntry);
    tcNode* pSense = d.Sense();
    pEntry->AddChildLast(pSense);
    tcNode* pTE = d.doc.AllocateElementByID(8, true, false);
    pTE->SetAttributeSByID(1, L"x &ndash; y");
    pSense->AddChildLast(pTE);
    // The count of 20 covers the reference as it is spelled and both line end characters: 3 + 7 +
    // 3 + 2 + 5.
    pTE->AddChildLast(new tcText(L"one&ndash;two\r\nthree", 20));

    // The form used inside the program, written here for contrast: the reference and the empty
    // Notes attribute are both still in it.
    const std::wstring sInside = pEntry->GenerateXML(true, false, true);
    EXPECT_NE(std::wstring::npos, sInside.find(L"&ndash;")) << tToUTF8(sInside);
    EXPECT_NE(std::wstring::npos, sInside.find(L"Notes=\"\"")) << tToUTF8(sInside);

    const std::wstring sOut = tStandaloneEntryXML(pEntry, false, false);
    EXPECT_EQ(L"<Entry LemmaSign=\"comma \u2013 &lt;b&gt;\"><Sense><TE a1=\"x \u2013 y\">one\u2013two&#xD;\nthree</TE>"
              L"</Sense></Entry>",
              sOut);
    // With true as the second argument the node's own tag is dropped and its content alone is
    // written, so the Sense does not appear.
    EXPECT_EQ(L"<TE a1=\"x \u2013 y\">one\u2013two&#xD;\nthree</TE>", tStandaloneEntryXML(pSense, true, false));

    // Another reader takes it whole, with the carriage return.
    const std::string sPath = qtest::MakeTempDir("entryxmlout") + "/entry.xml";
    qtest::WriteFile(sPath, tToUTF8(sOut));
    std::string sRead;
    // An XML reader turns a raw CR LF into a single LF, so a carriage return survives only if it
    // was written as a reference. Canonical output spells a CR in text as "&#xD;", and finding
    // that in what xmllint prints shows that the character itself was read. The exit code is zero
    // only if the file parsed.
    ASSERT_EQ(0, qxml::RunCommand("xmllint --nonet --c14n " + qxml::Quote(sPath), &sRead)) << sRead;
    EXPECT_NE(std::string::npos, sRead.find(tToUTF8(L"one\u2013two&#xD;\nthree"))) << sRead;
}

TEST(NodeXMLRoundTrip, WrittenEntryReadsBackWithTheSameContent)
{
    tcXMLDoc d;
    // The lemma is meant literally, as the characters "a&lt;b". The writer has to escape its "&"
    // again and the parser to decode it just once, or a plain "<" would come back.
    tcEntry* pEntry = d.Entry(L"a&lt;b");
    pEntry->SetFrequency(7);
    tcNode* pSense = d.Sense();
    pEntry->AddChildLast(pSense);
    tcNode* pTE = d.doc.AllocateElementByID(8, true, false);
    pSense->AddChildLast(pTE);
    pTE->AddChildLast(new tcText(L"w \"q\" &amp;", 11));
    tcCDATA* pC = new tcCDATA;
    pC->SetText(L"<b>&");
    pTE->AddChildLast(pC);

    const std::wstring sXML = pEntry->GenerateXML(true, true, true);
    // A parent of type 2, the section type that holds entries in the other tests. It only gives
    // the parse its context and stays empty.
    tcNode* pHolder = d.doc.AllocateElementByID(2, true, false);
    bool bOK = false;
    std::vector<tcNode*> a = d.Parse(pHolder, sXML, &bOK);
    EXPECT_TRUE(bOK);
    ASSERT_EQ(1u, a.size());
    EXPECT_EQ(sXML, a[0]->GenerateXML(true, true, true));
    // The copy can take the ID because pEntry was never added to the document's tree. An ID that a
    // node of the tree holds would be replaced by a new one.
    EXPECT_EQ(pEntry->GetID(), a[0]->GetID());
    // Attribute 3 of an entry is the value that SetFrequency stored above.
    EXPECT_EQ(7, static_cast<tcEntry*>(a[0])->GetAttributeIByID(3));
    tcXMLDoc::Free(a);
    delete pHolder;
    delete pEntry;
}

// The texts look like tags, references and a CDATA section on purpose. Each has to come back as
// exactly one text node, neither taken for markup nor split at something like "&#z;", which is no
// valid reference.
TEST(NodeXMLRoundTrip, DecodedTextsComeBackCharacterForCharacter)
{
    const wchar_t* const aTexts[] = {
        L"Concept note with <angle> & \"quotes\"",
        L"AT&T; a&&b & <<>> '",
        L"</TE><TE>",
        L"x &nbsp; y &#z;",
        L"<![CDATA[no]]>",
    };
    tcXMLDoc d;
    for (const wchar_t* sText : aTexts)
    {
        tcNode* pTE = d.doc.AllocateElementByID(8, true, false);
        tcText* pText = new tcText;
        // SetText is given the plain characters, so escaping is left to GenerateXML.
        pText->SetText(sText);
        pTE->AddChildLast(pText);
        const std::wstring sXML = pTE->GenerateXML(true, false, true);
        tcNode* pHolder = d.Sense();
        bool bOK = false;
        std::vector<tcNode*> a = d.Parse(pHolder, sXML, &bOK);
        EXPECT_TRUE(bOK) << sXML;
        ASSERT_EQ(1u, a.size()) << sXML;
        ASSERT_EQ(1u, a[0]->GetNumChildren()) << sXML;
        ASSERT_TRUE(a[0]->GetChild(0)->IsClass(NODE_TEXTNODE)) << sXML;
        EXPECT_EQ(std::wstring(sText), static_cast<tcText*>(a[0]->GetChild(0))->GetTextStr()) << sXML;
        tcXMLDoc::Free(a);
        delete pHolder;
        delete pTE;
    }
}

TEST(NodeXMLParse, IncomingIDsAreKeptOnlyWhenUnused)
{
    tcXMLDoc d;
    tcNode* pSense = d.Sense();
    // The Sense has to be in the tree for its ID to count as used.
    d.pRoot->AddChildLast(pSense);
    const unsigned uUsed = pSense->GetID();
    std::vector<tcNode*> a = d.Parse(pSense, L"<TE id=\"" + std::to_wstring(uUsed) +
                                                 L"\"></TE><TE id=\"5000\"></TE><TE id=\"5000\"></TE>");
    ASSERT_EQ(3u, a.size());
    // The first TE asks for the ID of the Sense and gets another one.
    EXPECT_NE(uUsed, a[0]->GetID());
    EXPECT_EQ(5000u, a[1]->GetID());
    // The second "5000" is refused although the first node with it is not in the tree either: IDs
    // handed out earlier in the same parse count as used too.
    EXPECT_NE(5000u, a[2]->GetID());
    // The assigner has moved past the ID that came in, so nodes allocated later cannot be given
    // 5000 again.
    EXPECT_GT(d.doc.GetIDAssigner()->GetNextID(), 5000u);
    tcXMLDoc::Free(a);
}

// A type with an attribute of its own named "id" (a termbase's concept
// identifier) carries the node ID under the prefixed name, so the tag stays
// XML; text without the prefixed name still gives "id" to the node ID.
TEST(NodeXMLRoundTrip, TypeWithItsOwnIdKeepsBothUnderTwoNames)
{
    tcXMLDoc d;
    tcElement* pType = d.doc.GetDTD()->GetElementByID(8);
    // TE now has an attribute of its own under the name that otherwise carries the node ID.
    qnode::AddAttr(pType, 3, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"id");
    tcNode* pSense = d.Sense();
    d.pRoot->AddChildLast(pSense);
    tcNode* pTE = d.doc.AllocateElementByID(8, true, false);
    pTE->SetAttributeSByID(3, L"c1");
    pSense->AddChildLast(pTE);
    const std::wstring sID = std::to_wstring(pTE->GetID());
    const std::wstring sXML = pTE->GenerateXML(true, true, true);
    EXPECT_EQ(L"<TE kelvonilex__id=\"" + sID + L"\" a1=\"\" id=\"c1\"></TE>", sXML);
    // Without node IDs the prefixed attribute goes away, and "id" is still the type's own value.
    EXPECT_EQ(L"<TE a1=\"\" id=\"c1\"></TE>", pTE->GenerateXML(true, false, true));

    // Takes pTE out of the tree so that its ID is free for the parsed copy; otherwise a[0] would
    // get a new ID and the checks below would fail. From here on the test owns pTE and deletes it
    // at the end.
    pSense->RemoveChild(pTE);
    bool bOK = false;
    std::vector<tcNode*> a = d.Parse(pSense, sXML + L"<TE id=\"5000\"></TE>", &bOK);
    EXPECT_TRUE(bOK);
    ASSERT_EQ(2u, a.size());
    EXPECT_EQ(pTE->GetID(), a[0]->GetID());
    EXPECT_EQ(L"c1", a[0]->GetAttributeDisplayAsString(pType->FindAttributeByID(3), L","));
    EXPECT_EQ(sXML, a[0]->GenerateXML(true, true, true));
    // Without the prefixed name, "id" is the type's own attribute.
    EXPECT_NE(5000u, a[1]->GetID());
    EXPECT_EQ(L"5000", a[1]->GetAttributeDisplayAsString(pType->FindAttributeByID(3), L","));
    tcXMLDoc::Free(a);
    delete pTE;
}

TEST(NodeXMLParse, NestingBeyondTheCapGivesAnErrorNode)
{
    tcXMLDoc d;
    tcNode* pEntry = d.doc.AllocateElementByID(4, true, false);
    std::wstring s;
    // Fifty levels more than the cap, with matching end tags, so that the depth is the one thing
    // wrong with the input.
    for (int i = 0; i < gnMaxParseXMLDepth + 50; ++i)
        s += L"<Sense>";
    s += L"x";
    for (int i = 0; i < gnMaxParseXMLDepth + 50; ++i)
        s += L"</Sense>";
    bool bOK = true;
    std::vector<tcNode*> a = d.Parse(pEntry, s, &bOK);
    EXPECT_FALSE(bOK);
    ASSERT_EQ(1u, a.size());
    tcNode* p = a[0];
    int nDepth = 0;
    // Follows the first child for as long as it is a plain element, which is class 0. Error and
    // text nodes have other classes, so the walk ends at the deepest element that was built.
    while (p->GetNumChildren() && p->GetChild(0)->IsClass(0))
        p = p->GetChild(0), ++nDepth;
    EXPECT_LT(nDepth, gnMaxParseXMLDepth);
    // The first 12 characters are enough: "E0|" is 3, "T:" is 2 and "<Sense>" is 7. What follows
    // is the rest of the start tags, kept as text instead of being parsed deeper.
    EXPECT_EQ(L"E0|T:<Sense>", DescribeNodes(p->GetChildren()).substr(0, 12));
    // The whole tree holds a single error, so the levels above the cap do not each add one of
    // their own.
    EXPECT_EQ(1, a[0]->GetNumDescendantsOfClassType(NODE_ERROR));
    tcXMLDoc::Free(a);
    delete pEntry;
}

// With a null vector and 0, ParseXML compares the parsed nodes with the present children and keeps
// those that are equal. The pointer comparisons check that the very same objects stay, which
// matters to code that holds pointers to them.
TEST(NodeXMLParse, ReplaceModeKeepsUnchangedChildren)
{
    tcXMLDoc d;
    tcNode* pSense = d.Sense();
    d.pRoot->AddChildLast(pSense);
    tcNode* pTE1 = d.doc.AllocateElementByID(8, true, false);
    pTE1->SetAttributeSByID(1, L"one");
    tcNode* pTE2 = d.doc.AllocateElementByID(8, true, false);
    pSense->AddChildLast(pTE1);
    pSense->AddChildLast(new tcText(L"mid", 3));
    pSense->AddChildLast(pTE2);
    tcNode* pMid = pSense->GetChild(1);

    std::wstring sXML = pSense->GenerateXMLChildren(true, true);
    {
        qnode::tcNodeEventLog log;
        EXPECT_TRUE(pSense->ParseXML(wxString(sXML), &d.doc, 0, nullptr));
        // Text equal to the present content must not insert anything, not even for a moment.
        EXPECT_EQ(0, log.Count(L"NodeInserted"));
    }
    ASSERT_EQ(3u, pSense->GetNumChildren());
    EXPECT_EQ(pTE1, pSense->GetChild(0));
    EXPECT_EQ(pMid, pSense->GetChild(1));
    EXPECT_EQ(pTE2, pSense->GetChild(2));

    // The second element changes: the others stay, it is replaced.
    const unsigned uTE2 = pTE2->GetID();
    std::wstring sChanged = pTE1->GenerateXML(true, true, true) + L"mid" + L"<TE id=\"" +
                            std::to_wstring(pTE2->GetID()) + L"\" a1=\"new\"></TE>";
    EXPECT_TRUE(pSense->ParseXML(wxString(sChanged), &d.doc, 0, nullptr));
    ASSERT_EQ(3u, pSense->GetNumChildren());
    EXPECT_EQ(pTE1, pSense->GetChild(0));
    EXPECT_EQ(pMid, pSense->GetChild(1));
    EXPECT_STREQ(L"new", pSense->GetChild(2)->GetAttributeSByID(1));
    // The new node takes over the ID of the one it replaces. Parsing into a vector behaves
    // differently: there an ID held by a node of the tree is not given to the parsed node.
    EXPECT_EQ(uTE2, pSense->GetChild(2)->GetID());
}

// The text lists the children in the order four, two, one, three. They have to be moved into that
// order as the same objects, not deleted and built again.
TEST(NodeXMLParse, ReplaceModeKeepsChildrenTheTextNamesInAnotherOrder)
{
    tcXMLDoc d;
    tcNode* pSense = d.Sense();
    d.pRoot->AddChildLast(pSense);
    std::vector<tcNode*> a;
    for (const wchar_t* s : {L"one", L"two", L"three", L"four"})
    {
        a.push_back(d.doc.AllocateElementByID(8, true, false));
        a.back()->SetAttributeSByID(1, s);
        pSense->AddChildLast(a.back());
    }
    // Each child's twin lies before the previous one's in the text.
    const std::wstring sXML = a[3]->GenerateXML(true, true, true) + a[1]->GenerateXML(true, true, true) +
                              a[0]->GenerateXML(true, true, true) + a[2]->GenerateXML(true, true, true);
    EXPECT_TRUE(pSense->ParseXML(wxString(sXML), &d.doc, 0, nullptr));
    ASSERT_EQ(4u, pSense->GetNumChildren());
    EXPECT_EQ(a[3], pSense->GetChild(0));
    EXPECT_EQ(a[1], pSense->GetChild(1));
    EXPECT_EQ(a[0], pSense->GetChild(2));
    EXPECT_EQ(a[2], pSense->GetChild(3));
}

// The text yields one node "same", and both children equal it. One parsed node may thus account
// for several children, and neither of them is removed.
TEST(NodeXMLParse, TwoChildrenEqualToOneParsedNodeBothStayInReplaceMode)
{
    tcXMLDoc d;
    tcNode* pSense = d.Sense();
    d.pRoot->AddChildLast(pSense);
    pSense->AddChildLast(new tcText(L"same", 4));
    pSense->AddChildLast(new tcText(L"same", 4));
    tcNode* p0 = pSense->GetChild(0);
    tcNode* p1 = pSense->GetChild(1);
    EXPECT_TRUE(pSense->ParseXML(wxString(L"same"), &d.doc, 0, nullptr));
    ASSERT_EQ(2u, pSense->GetNumChildren());
    EXPECT_EQ(p0, pSense->GetChild(0));
    EXPECT_EQ(p1, pSense->GetChild(1));
}

TEST(NodeXMLParse, ReferenceItemErrorsKeepTheTextAfterTheErrorNode)
{
    tcXMLDoc d;
    tcElement* pRefType = qnode::AddType(*d.doc.GetDTD(), L"Refs", 30, NODE_REFERENCES);
    // Made straight from its type and never added to the tree, so the test deletes it at the end.
    tcNode* pRefs = qnode::Make<tcReferences>(pRefType);
    tcEntry* pTarget = d.Entry(L"t");
    d.pRoot->AddChildLast(pTarget);
    const std::wstring sId = std::to_wstring(pTarget->GetID());
    // Three items that must be refused: a lemmaid of 0, an attribute that reflemma does not have,
    // and a refsense with an empty senseid. In the last one the entry itself could be found, yet
    // its bad sense spoils the whole item.
    for (const std::wstring& s : {std::wstring(L"a<reflemma lemmaid=\"0\" type=\"1\"></reflemma>b"),
                                  L"a<reflemma lemmaid=\"" + sId + L"\" type=\"1\" x=\"2\"></reflemma>b",
                                  L"a<reflemma lemmaid=\"" + sId + L"\" type=\"1\"><refsense senseid=\"\"/></reflemma>b"})
    {
        std::vector<tcNode*> a = d.Parse(pRefs, s);
        // The item without the "a" in front and the "b" behind it.
        std::wstring sBody = s.substr(1, s.size() - 2);
        // Here the error node comes first, and the text before the item is joined with the raw
        // item into one text node. The "b" after it is a node of its own.
        EXPECT_EQ(L"E11|T:a" + sBody + L"|T:b", DescribeNodes(a)) << s;
        EXPECT_EQ(0u, static_cast<tcReferences*>(pRefs)->GetNumRefEntries());
        tcXMLDoc::Free(a);
    }
    std::vector<tcNode*> a = d.Parse(pRefs, L"a<reflemma lemmaid=\"" + sId + L"\" type=\"3\"></reflemma>b");
    // A valid item leaves no node behind. It has become a record of pRefs, and just the text on
    // both sides is returned.
    EXPECT_EQ(L"T:a|T:b", DescribeNodes(a));
    ASSERT_EQ(1u, static_cast<tcReferences*>(pRefs)->GetNumRefEntries());
    EXPECT_EQ(pTarget->GetID(), static_cast<tcReferences*>(pRefs)->GetRefEntryID(0));
    EXPECT_EQ(3u, static_cast<tcReferences*>(pRefs)->GetRefType(0));
    tcXMLDoc::Free(a);
    delete pRefs;
}
}

namespace
{
// A section with a target entry of two senses, and a references type.
struct tcRefXMLDoc : tcXMLDoc
{
    // These point at nodes in the document's tree and at a type of its DTD. A test that takes one
    // of the nodes out, as with pTarget further down, has to delete that node itself.
    tcLanguage* pSection = nullptr;
    tcEntry* pTarget = nullptr;
    tcNode* aSenses[2] = {};
    tcElement* pRefType = nullptr;
    tcRefXMLDoc()
    {
        pRefType = qnode::AddType(*doc.GetDTD(), L"Refs", 6, NODE_REFERENCES);
        // Lets an Entry, type 4, hold any number of Refs nodes.
        doc.GetDTD()->GetElementByID(4)->AddChildElement(pRefType, CHILD_ZEROORMORE, 0);
        pSection = static_cast<tcLanguage*>(doc.AllocateElementByID(2, true, false));
        pRoot->AddChildLast(pSection);
        pTarget = Entry(L"target");
        // Loops by reference to the pointers, so that the new nodes are stored in the array
        // itself.
        for (tcNode*& p : aSenses)
        {
            p = Sense();
            pTarget->AddChildLast(p);
        }
        // References are looked up in the document's tree, so the target must hang in it before a
        // test parses a reflemma that names it.
        pSection->AddChildLast(pTarget);
    }
    // An entry "from" of the section: a references node to the target and
    // its first sense, then a sense holding "after".
    tcEntry* EntryWithReferencesThenASense()
    {
        tcEntry* pEntry = Entry(L"from");
        pSection->AddChildLast(pEntry);
        tcReferences* pRefs = static_cast<tcReferences*>(doc.AllocateElement(pRefType, true, false));
        pEntry->AddChildLast(pRefs);
        // The record for the entry comes first; the sense record then goes under the same target,
        // with the same type 2.
        pRefs->AddRefEntry(pTarget->GetID(), 2);
        pRefs->AddRefSense(pTarget->GetID(), aSenses[0]->GetID(), 2);
        tcNode* pSense = Sense();
        pEntry->AddChildLast(pSense);
        pSense->AddChildLast(new tcText(L"after", 5));
        return pEntry;
    }
};

TEST(NodeXMLWrite, ReferencesAreWrittenAsReflemmaWithTheirSensesAndReadBack)
{
    tcRefXMLDoc d;
    tcEntry* pEntry = d.Entry(L"from");
    tcReferences* pRefs = static_cast<tcReferences*>(d.doc.AllocateElement(d.pRefType, true, false));
    pEntry->AddChildLast(pRefs);
    d.pSection->AddChildLast(pEntry);
    const unsigned idT = d.pTarget->GetID();
    pRefs->AddRefEntry(idT, 2);
    pRefs->AddRefSense(idT, d.aSenses[1]->GetID(), 2);

    const std::wstring sT = std::to_wstring(idT), sS = std::to_wstring(d.aSenses[1]->GetID());
    // The type is written once, on the reflemma, and a sense is an empty refsense element inside
    // it.
    const std::wstring sExpected =
        L"<Refs><reflemma lemmaid=\"" + sT + L"\" type=\"2\"><refsense senseid=\"" + sS + L"\"/></reflemma></Refs>";
    EXPECT_EQ(sExpected, pRefs->GenerateXML(true, false, false));

    // Read back into another entry of the same document: the same record.
    tcEntry* pOther = d.Entry(L"other");
    d.pSection->AddChildLast(pOther);
    bool bOK = false;
    std::vector<tcNode*> a = d.Parse(pOther, sExpected, &bOK);
    EXPECT_TRUE(bOK);
    ASSERT_EQ(1u, a.size());
    ASSERT_TRUE(a[0]->IsClass(NODE_REFERENCES));
    tcReferences* pBack = static_cast<tcReferences*>(a[0]);
    ASSERT_EQ(1u, pBack->GetNumRefEntries());
    EXPECT_EQ(idT, pBack->GetRefEntryID(0));
    EXPECT_EQ(2u, pBack->GetRefType(0));
    ASSERT_EQ(1, pBack->GetNumRefSenses(idT));
    EXPECT_EQ(d.aSenses[1]->GetID(), pBack->GetRefSenseID(idT, 0));
    // pBack now belongs to pOther, which is why the vector is not freed.
    pOther->AddChildLast(pBack);
    EXPECT_EQ(sExpected, pBack->GenerateXML(true, false, false));

    // A sense of another entry is refused with the record.
    const std::wstring sWrong = L"<Refs><reflemma lemmaid=\"" + sT + L"\" type=\"2\"><refsense senseid=\"" +
                                std::to_wstring(pEntry->GetID()) + L"\"/></reflemma></Refs>";
    std::vector<tcNode*> b = d.Parse(pOther, sWrong, &bOK);
    EXPECT_FALSE(bOK);
    ASSERT_FALSE(b.empty());
    // The Refs element is still built and comes first; it just holds no record.
    EXPECT_EQ(0u, static_cast<tcReferences*>(b[0])->GetNumRefEntries());
    tcXMLDoc::Free(b);
}

TEST(NodeXMLParse, ReferencesResolveInTheDocumentParsedIntoNotTheCurrentOne)
{
    tcRefXMLDoc d;
    tcRefXMLDoc current;
    // Makes a different document the current one, so that a lookup through the application instead
    // of the document passed in would miss the target.
    tApp()->AppSetDoc(&current.doc);
    tcReferences* pRefs = static_cast<tcReferences*>(d.doc.AllocateElement(d.pRefType, true, false));
    // The current document has no entry of that ID unless the IDs collide;
    // make them differ.
    const unsigned idT = d.pTarget->GetID();
    current.pTarget->SetID(idT + 1000);
    std::vector<tcNode*> a =
        d.Parse(pRefs, L"<reflemma lemmaid=\"" + std::to_wstring(idT) + L"\" type=\"1\"></reflemma>");
    // Reset before the checks, because "current" is a local and the application must not keep a
    // pointer to it after the test ends.
    tApp()->AppSetDoc(nullptr);
    // The item went into pRefs as a record, so no node is left for the vector.
    EXPECT_TRUE(a.empty());
    ASSERT_EQ(1u, pRefs->GetNumRefEntries());
    EXPECT_EQ(idT, pRefs->GetRefEntryID(0));
    delete pRefs;
}

// A TE in the tree with text children, for calling ParseXML on a text node itself. With a null
// vector that call reworks the node and its siblings under the TE.
struct tcReparse : tcXMLDoc
{
    tcNode* pTE = nullptr;
    tcReparse()
    {
        pTE = doc.AllocateElementByID(8, true, false);
        pRoot->AddChildLast(pTE);
    }
    tcText* Add(const wchar_t* s)
    {
        tcText* p = new tcText(s, static_cast<unsigned int>(wcslen(s)));
        pTE->AddChildLast(p);
        return p;
    }
};

// An edit without markup changes the characters in place, so pointers to the node stay valid.
TEST(TextReparse, PlainEditKeepsTheSameNodeWithTheNewText)
{
    tcReparse r;
    tcText* p = r.Add(L"old");
    EXPECT_TRUE(p->ParseXML(wxString(L"new text"), &r.doc, 0, nullptr));
    ASSERT_EQ(1u, r.pTE->GetNumChildren());
    EXPECT_EQ(p, r.pTE->GetChild(0));
    EXPECT_EQ(L"new text", p->GetTextStr());
}

TEST(TextReparse, MarkupAroundTheMiddleWordMakesAnElement)
{
    tcReparse r;
    tcText* p = r.Add(L"one two three");
    EXPECT_TRUE(p->ParseXML(wxString(L"one <TE>two</TE> three"), &r.doc, 0, nullptr));
    EXPECT_EQ(L"T:one |TE|T: three", DescribeNodes(r.pTE->GetChildren()));
    // The node that was parsed keeps the first piece, "one ", and the element and the last piece
    // are added after it.
    EXPECT_EQ(p, r.pTE->GetChild(0));
    EXPECT_EQ(L"T:two", DescribeNodes(r.pTE->GetChild(1)->GetChildren()));
}

// No empty text node may stay behind. The node that was parsed is the one that survives: it takes
// over the "a" before it and moves to place 0, while "c" after it stays a separate node.
TEST(TextReparse, EmptiedNodeAbsorbsThePrecedingText)
{
    tcReparse r;
    r.Add(L"a");
    tcText* p = r.Add(L"b");
    r.Add(L"c");
    EXPECT_TRUE(p->ParseXML(wxString(L""), &r.doc, 0, nullptr));
    EXPECT_EQ(L"T:a|T:c", DescribeNodes(r.pTE->GetChildren()));
    EXPECT_EQ(p, r.pTE->GetChild(0));
}

TEST(TextReparse, ErrorsStayInTheTreeAndAreReparsedAway)
{
    tcReparse r;
    tcText* p = r.Add(L"x");
    // For a text node the call returns true even though an error node ends up in the tree; the
    // same kind of failure gives false when an element parses its content.
    EXPECT_TRUE(p->ParseXML(wxString(L"a<TE>b"), &r.doc, 0, nullptr));
    EXPECT_EQ(L"T:a<TE>|E20|T:b", DescribeNodes(r.pTE->GetChildren()));
    tcText* pFirst = static_cast<tcText*>(r.pTE->GetChild(0));
    // Parsing the first text again without the bad tag also clears the error node beside it.
    EXPECT_TRUE(pFirst->ParseXML(wxString(L"a"), &r.doc, 0, nullptr));
    std::wstring sAll;
    // Joins the remaining nodes instead of counting them, so the test holds whether "a" and "b"
    // are merged or stay apart.
    for (tcNode* c : r.pTE->GetChildren())
    {
        ASSERT_TRUE(c->IsClass(NODE_TEXTNODE));
        sAll += static_cast<tcText*>(c)->GetTextStr();
    }
    EXPECT_EQ(L"ab", sAll);
}

// With a vector the call returns the nodes and leaves the tree alone, so "x" is still the text of
// the TE.
TEST(TextReparse, WithAVectorItIsThePlainParse)
{
    tcReparse r;
    tcText* p = r.Add(L"x");
    std::vector<tcNode*> a;
    EXPECT_TRUE(p->ParseXML(wxString(L"<TE>y</TE>"), &r.doc, -1, &a));
    EXPECT_EQ(L"TE", DescribeNodes(a));
    EXPECT_EQ(L"T:x", DescribeNodes(r.pTE->GetChildren()));
    tcXMLDoc::Free(a);
}
}

namespace
{
// Turns parse-time schema growth on for one scope.
struct tcAutoCreateOn
{
    // The member initialiser runs before the constructor's body, so the old value is saved before
    // the switch is turned on. The destructor puts it back even when an ASSERT leaves the test
    // early; later tests rely on the switch being off.
    bool bOld = tcNodeParseSettings::m_bParseAutoCreateElements;
    tcAutoCreateOn() { tcNodeParseSettings::m_bParseAutoCreateElements = true; }
    ~tcAutoCreateOn() { tcNodeParseSettings::m_bParseAutoCreateElements = bOld; }
};

// The order counts: types created one after another are expected to take these colours in turn and
// start again after the eleventh. The comparison is exact, including upper and lower case.
const wchar_t* const gaPalette[] = {L"",       L"963c3c", L"AD4A18", L"AD9410", L"6B6B21", L"425A10",
                                    L"184A18", L"004A4A", L"005263", L"08215A", L"21004A"};

// With one style set, so that created types get styles.
struct tcStyledXMLDoc : tcXMLDoc
{
    tcStyledXMLDoc() { doc.AddStyleSet(new tcStyles(L"Main")); }
};

// Gives the place of a colour in gaPalette, or -1 if it is not there. The 11 here and the one in
// the cycle test both stand for the size of the palette and have to change with it.
int PaletteIndex(const std::wstring& s)
{
    for (int i = 0; i < 11; ++i)
        if (s == gaPalette[i])
            return i;
    return -1;
}
} // namespace

TEST(NodeXMLAutoCreate, UnknownElementAndAttributeAreCreatedWhenSwitchedOn)
{
    tcStyledXMLDoc d;
    tcAutoCreateOn on;
    tcNode* pSense = d.Sense();
    tcElement* pSenseType = pSense->GetElement();
    tcDTD* pDTD = d.doc.GetDTD();
    // AssignTypeID uses up the ID it returns. If it gives n, the next type created gets n + 1.
    const unsigned uNextID = pDTD->AssignTypeID() + 1;
    bool bOK = false;
    std::vector<tcNode*> a = d.Parse(pSense, L"<Gloss note=\"n1\">hi</Gloss>", &bOK);
    EXPECT_TRUE(bOK);
    ASSERT_EQ(1u, a.size());
    EXPECT_EQ(L"Gloss", DescribeNodes(a));
    tcElement* pGloss = pDTD->FindElementByName(L"Gloss");
    ASSERT_NE(nullptr, pGloss);
    EXPECT_EQ(uNextID, pGloss->GetID());
    EXPECT_EQ(0, pGloss->GetClass());
    // Without PCDATA the new type could not hold the "hi" of this very input.
    EXPECT_TRUE(pGloss->AllowsPCDATA());
    // The new type is also made a permitted child of the parent's type, not just added to the DTD.
    EXPECT_NE(nullptr, pSenseType->FindChildByID(pGloss->GetID()));
    tcAttribute* pNote = pGloss->FindAttributeByName(L"note");
    ASSERT_NE(nullptr, pNote);
    EXPECT_EQ(ATTR_CDATA, pNote->GetType());
    EXPECT_EQ(ATTRDEF_IMPLIED, pNote->GetDefaultType());
    EXPECT_EQ(L"n1", a[0]->GetAttributeDisplayAsString(pNote, L","));
    EXPECT_EQ(L"T:hi", DescribeNodes(a[0]->GetChildren()));
    ASSERT_GT(d.doc.GetNumStyleSets(), 0);
    // A created type needs a style in each style set of the document, not in the current one
    // alone.
    for (int i = 0; i < d.doc.GetNumStyleSets(); ++i)
    {
        tcStyleElement* pStyle = d.doc.GetStyleSet(i)->FindElementStyle(pGloss);
        ASSERT_NE(nullptr, pStyle);
        EXPECT_EQ(STYLE_INHERIT, pStyle->GetBold());
        EXPECT_EQ(STYLE_INHERIT, pStyle->GetItalics());
        EXPECT_EQ(std::wstring(L" "), pStyle->GetBeforeO());
        EXPECT_EQ(std::wstring(L","), pStyle->GetBetween());
        // Any place in the palette will do, because where the cycle stands depends on the types
        // created before.
        EXPECT_GE(PaletteIndex(pStyle->GetColourF()), 0);
    }
    // A known element with an unknown attribute: only the attribute is made.
    std::vector<tcNode*> b = d.Parse(pSense, L"<TE extra=\"x\">w</TE>", &bOK);
    EXPECT_TRUE(bOK);
    EXPECT_EQ(L"TE", DescribeNodes(b));
    EXPECT_NE(nullptr, pDTD->GetElementByID(8)->FindAttributeByName(L"extra"));
    tcXMLDoc::Free(a);
    tcXMLDoc::Free(b);
    delete pSense;
}

TEST(NodeXMLAutoCreate, SwitchedOffUnknownNamesStayErrors)
{
    tcStyledXMLDoc d;
    // Guards against a switch left on elsewhere, which would make the errors below vanish.
    ASSERT_FALSE(tcNodeParseSettings::m_bParseAutoCreateElements);
    tcNode* pSense = d.Sense();
    bool bOK = true;
    std::vector<tcNode*> a = d.Parse(pSense, L"q<Foo>t</Foo>", &bOK);
    EXPECT_FALSE(bOK);
    EXPECT_EQ(L"T:q|E1|T:<Foo>t</Foo>", DescribeNodes(a));
    tcXMLDoc::Free(a);
    a = d.Parse(pSense, L"<TE zz=\"v\"></TE>", &bOK);
    EXPECT_FALSE(bOK);
    EXPECT_EQ(L"T:<TE zz|E12|T:=\"v\"></TE>", DescribeNodes(a));
    // The failed parse must not leave a type behind.
    EXPECT_EQ(nullptr, d.doc.GetDTD()->FindElementByName(L"Foo"));
    tcXMLDoc::Free(a);
    delete pSense;
}

TEST(NodeXMLAutoCreate, ColoursCycleThroughThePaletteAndExampleNamesAreItalic)
{
    tcStyledXMLDoc d;
    tcStyles* pStyles = d.doc.GetCurrentStyles();
    ASSERT_NE(nullptr, pStyles);
    int nFirst = -1;
    // Twelve types for eleven colours: the last one has to come round to the colour of the first,
    // as (nFirst + 11) % 11 is nFirst again. The start is read from the first type and not
    // assumed.
    for (int i = 0; i < 12; ++i)
    {
        std::wstring sName = L"Auto" + std::to_wstring(i);
        // Works without a DTD or a parent, from the document alone.
        tcElement* p = tCreateElementTypeAnotherNewHelper(nullptr, &d.doc, sName, false);
        ASSERT_NE(nullptr, p);
        tcStyleElement* pStyle = pStyles->FindElementStyle(p);
        ASSERT_NE(nullptr, pStyle);
        // With false as the last argument the style has no text before the content, whereas the
        // type created by a parse above got a space.
        EXPECT_EQ(std::wstring(L""), pStyle->GetBeforeO());
        const int n = PaletteIndex(pStyle->GetColourF());
        if (i == 0)
            nFirst = n;
        EXPECT_EQ((nFirst + i) % 11, n) << sName;
    }
    // "Example" and "example" inside a name make the style italic, but "EXAMPLE" does not, so the
    // case of the letters matters.
    const struct
    {
        const wchar_t* sName;
        int nItalic;
    } aCases[] = {{L"usageExample", STYLE_ON}, {L"myexamples", STYLE_ON}, {L"EXAMPLE", STYLE_INHERIT}};
    for (const auto& c : aCases)
    {
        tcElement* p = tParseAutoCreateElementHelper(&d.doc, nullptr, nullptr, c.sName, false);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(c.nItalic, pStyles->FindElementStyle(p)->GetItalics()) << c.sName;
    }
    // Without a document there is nothing to create the type in, and the answer is null.
    EXPECT_EQ(nullptr, tParseAutoCreateElementHelper(nullptr, nullptr, nullptr, L"X", true));
}

TEST(NodeXMLAutoCreate, ExistingTypeIsReusedAndGetsOneChildRelation)
{
    tcStyledXMLDoc d;
    tcDTD* pDTD = d.doc.GetDTD();
    tcElement* pTE = pDTD->GetElementByID(8);
    tcElement* pMade = tCreateElementTypeAnotherNewHelper(pDTD, &d.doc, L"Fresh", true);
    ASSERT_NE(nullptr, pMade);
    // The call takes an ID itself, so uNext is the one that follows. Getting exactly uNext two
    // steps below shows that the repeated creation in between used up no ID.
    const unsigned uNext = pDTD->AssignTypeID() + 1;
    // An existing name changes nothing.
    EXPECT_EQ(pMade, tCreateElementTypeAnotherNewHelper(pDTD, &d.doc, L"Fresh", true));
    EXPECT_EQ(uNext, pDTD->AssignTypeID());
    ASSERT_EQ(nullptr, pTE->FindChildByID(pMade->GetID()));
    const unsigned nBefore = pTE->GetNumChildren();
    // The first call links the existing type to TE as a child, and the second finds the link and
    // adds no other. Parsing the same element many times therefore does not pile up relations.
    EXPECT_EQ(pMade, tParseAutoCreateElementHelper(&d.doc, pDTD, pTE, L"Fresh", true));
    EXPECT_EQ(nBefore + 1, pTE->GetNumChildren());
    EXPECT_EQ(pMade, tParseAutoCreateElementHelper(&d.doc, pDTD, pTE, L"Fresh", true));
    EXPECT_EQ(nBefore + 1, pTE->GetNumChildren());
}

// An entry holding a references node followed by senses reads back node for
// node: nothing after the references becomes text.
TEST(NodeXMLParse, ASenseAfterAReferencesNodeStaysASense)
{
    tcRefXMLDoc d;
    tcEntry* pEntry = d.EntryWithReferencesThenASense();
    tcNode* pSecond = d.Sense();
    pEntry->AddChildLast(pSecond);
    for (const bool bIDs : {false, true})
    {
        SCOPED_TRACE(bIDs ? "with IDs" : "without IDs");
        const std::wstring sXML = pEntry->GenerateXML(true, bIDs, true);
        bool bOK = false;
        std::vector<tcNode*> a = d.Parse(d.pSection, sXML, &bOK);
        EXPECT_TRUE(bOK) << tToUTF8(sXML);
        ASSERT_EQ(1u, a.size()) << tToUTF8(DescribeNodes(a));
        EXPECT_EQ(L"Refs|Sense|Sense", DescribeNodes(a[0]->GetChildren())) << tToUTF8(sXML);
        // The IDs of the text are taken: the copy gets its own.
        d.pSection->AddChildLast(a[0]);
        // With IDs the texts have to differ, because pEntry is still in the tree and the copy
        // could not take its IDs.
        if (!bIDs)
        {
            EXPECT_EQ(sXML, a[0]->GenerateXML(true, bIDs, true));
        }
    }
}

// Tabs, line feeds and CRs of attribute values are written as character
// references, which other XML readers give back as those characters; a
// reference typed into the value gains a zero on the way out and loses it
// on the way in, so both read back as stored. Raw breaks in an attribute
// (text of earlier versions) read as before.
TEST(NodeXMLWrite, BreaksInAttributeValuesAreReferencesAndReadBackAsStored)
{
    // The extra zero keeps a typed "&#x9;" apart from a real tab, which is written as "&#x9;".
    // "&#x0D;" therefore goes out as "&#x00D;" and comes back with one zero. Spellings the writer
    // does not use itself, such as "&#xa;" or "&#9;", need no zero, and "&#x9" without its
    // semicolon is no reference, so its "&" is escaped.
    const struct
    {
        const wchar_t* sValue;
        const wchar_t* sWritten;
    } aCases[] = {
        {L"tab\there", L"tab&#x9;here"},
        {L"two\nlines", L"two&#xA;lines"},
        {L"cr\r\nlf", L"cr&#xD;&#xA;lf"},
        {L"lone\rcr", L"lone&#xD;cr"},
        {L"R&D\t&amp;\n", L"R&amp;D&#x9;&amp;amp;&#xA;"},
        {L"typed &#x9; &#xA; &#x0D;", L"typed &#x09; &#x0A; &#x00D;"},
        {L"left &#xa; &#9; &#x41;", L"left &#xa; &#9; &#x41;"},
        {L"&#x9", L"&amp;#x9"},
    };
    tcXMLDoc d;
    qnode::AddAttr(d.doc.GetDTD()->GetElementByID(5), 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Note");
    tcElement* pSenseType = d.doc.GetDTD()->GetElementByID(5);
    tcAttribute* pNote = pSenseType->FindAttributeByName(L"Note");
    tcAttribute* pLemma = d.doc.GetDTD()->GetElementByID(4)->FindAttributeByName(L"LemmaSign");
    ASSERT_TRUE(pNote && pLemma);
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(tToUTF8(c.sValue));
        // The same value goes into the built-in LemmaSign and into the added Note attribute, since
        // both have to follow the same rules.
        tcEntry* pEntry = d.Entry(c.sValue);
        tcNode* pSense = d.Sense();
        pEntry->AddChildLast(pSense);
        pSense->SetAttributeS(pNote, c.sValue);
        const std::wstring sXML = pEntry->GenerateXML(true, false, true);
        const std::wstring sWritten = c.sWritten;
        EXPECT_EQ(L"<Entry LemmaSign=\"" + sWritten + L"\" Frequency=\"\" HomonymNumber=\"\" Notes=\"\">" +
                      L"<Sense Note=\"" + sWritten + L"\"></Sense></Entry>",
                  sXML);
        bool bOK = false;
        std::vector<tcNode*> a = d.Parse(d.pRoot, sXML, &bOK);
        EXPECT_TRUE(bOK);
        ASSERT_EQ(1u, a.size());
        EXPECT_EQ(c.sValue, a[0]->GetAttributeDisplayAsString(pLemma, L","));
        ASSERT_EQ(1u, a[0]->GetChildren().size());
        EXPECT_EQ(c.sValue, a[0]->GetChildren()[0]->GetAttributeDisplayAsString(pNote, L","));
        // Writing the copy gives the same XML again, so zeros do not add up over repeated saving
        // and loading.
        EXPECT_EQ(sXML, a[0]->GenerateXML(true, false, true));
        tcXMLDoc::Free(a);
        delete pEntry;
    }
    // Raw breaks, as earlier versions wrote them, stay the characters.
    std::vector<tcNode*> a = d.Parse(d.pRoot, L"<Sense Note=\"a\tb\nc\r\nd\"></Sense>");
    ASSERT_EQ(1u, a.size());
    EXPECT_EQ(L"a\tb\nc\r\nd", a[0]->GetAttributeDisplayAsString(pNote, L","));
    tcXMLDoc::Free(a);
}

// Characters XML cannot hold are left out of entry XML and said once per
// entry, naming it, however often its XML is written (search and preview
// write it again and again); a run (an export) says it once more.
TEST(NodeXMLWrite, CharactersXMLCannotHoldAreLeftOutAndSaidOncePerEntry)
{
    // Counts how often sWhat occurs in s, going on one character after each hit.
    const auto tCountIn = [](const std::string& s, const std::string& sWhat) {
        size_t n = 0;
        for (size_t i = s.find(sWhat); i != std::string::npos; i = s.find(sWhat, i + 1))
            ++n;
        return n;
    };
    tcRefXMLDoc d;
    qnode::AddAttr(d.doc.GetDTD()->GetElementByID(5), 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Note");
    tcAttribute* pNote = d.doc.GetDTD()->GetElementByID(5)->FindAttributeByName(L"Note");
    tcEntry* pEntry = d.Entry(L"ctrl");
    d.pSection->AddChildLast(pEntry);
    tcNode* pSense = d.Sense();
    pEntry->AddChildLast(pSense);
    // This character sits in the Sense's attribute, which is written before its content. It is
    // therefore met first and comes first in the message.
    pSense->SetAttributeS(pNote, L"n\uFFFEote");
    pSense->AddChildLast(new tcText(L"a\u0001b", 3));
    tcCDATA* pCData = static_cast<tcCDATA*>(d.doc.AllocateCDataNode());
    pCData->SetText(L"c\u0001d");
    pSense->AddChildLast(pCData);
    tcEntry* pClean = d.Entry(L"clean");
    d.pSection->AddChildLast(pClean);

    std::wstring sXML, sChildren;
    const std::string sLog = qtest::tCaptureStdout([&] {
        // The entry is written whole and in part 50 times, and both ways count towards the same
        // single message. The clean entry must not cause one.
        for (int i = 0; i < 50; ++i)
        {
            sXML = pEntry->GenerateXML(true, false, true);
            sChildren = pSense->GenerateXMLChildren(false, true);
            pClean->GenerateXML(true, false, true);
        }
    });
    EXPECT_EQ(L"<Entry LemmaSign=\"ctrl\" Frequency=\"\" HomonymNumber=\"\" Notes=\"\"><Sense Note=\"note\">ab"
              L"<![CDATA[cd]]></Sense></Entry>",
              sXML);
    EXPECT_EQ(L"ab<![CDATA[cd]]>", sChildren);
    // Each kind once, in the order met.
    const std::string sSaid = "characters XML cannot hold (U+FFFE U+0001) left out in entry 'ctrl'";
    EXPECT_NE(std::string::npos, sLog.find(sSaid)) << sLog;
    EXPECT_EQ(1u, tCountIn(sLog, "cannot hold")) << sLog;

    // Within a run each entry is said once again, once.
    const std::string sRunLog = qtest::tCaptureStdout([&] {
        // The run lasts as long as this object, here to the end of the lambda.
        tcEntryXMLRun run;
        pEntry->GenerateXML(true, false, true);
        pEntry->GenerateXML(true, false, true);
    });
    EXPECT_EQ(1u, tCountIn(sRunLog, sSaid)) << sRunLog;

    // Outside a run a document's entries are named up to a few; the rest
    // are said in one line.
    std::vector<tcEntry*> aMore;
    // Thirty more entries with a bad character, enough to go past the number that are named one by
    // one.
    for (int i = 0; i < 30; ++i)
    {
        aMore.push_back(d.Entry((L"more" + std::to_wstring(i)).c_str()));
        d.pSection->AddChildLast(aMore.back());
        aMore.back()->AddChildLast(new tcText(L"x\u0001", 2));
    }
    const std::string sMoreLog = qtest::tCaptureStdout([&] {
        for (int nPass = 0; nPass < 2; ++nPass)
            for (tcEntry* p : aMore)
                p->GenerateXML(true, false, true);
    });
    // Nineteen of the thirty are named, which with 'ctrl' above makes 20 for this document. The
    // other 11 share one line, and the second pass adds nothing.
    EXPECT_EQ(19u, tCountIn(sMoreLog, "left out in entry 'more")) << sMoreLog;
    EXPECT_EQ(1u, tCountIn(sMoreLog, "left out of more entries")) << sMoreLog;
}

// A cross-reference item whose target is not in the document parsed into
// (an entry pasted into another document, a copy read back before its
// target) is an error inside the references node, kept there as text; the
// senses after it and the entries after its entry stay nodes.
TEST(NodeXMLParse, AnUnresolvedReferenceStaysInsideItsNodeAndWhatFollowsStaysNodes)
{
    tcRefXMLDoc d;
    tcEntry* pEntry = d.EntryWithReferencesThenASense();
    const unsigned idT = d.pTarget->GetID();
    tcEntry* pNext = d.Entry(L"next");
    d.pSection->AddChildLast(pNext);
    // The item exactly as the writer gives it, because the parser is expected to keep it unchanged
    // as text.
    const std::wstring sRefs = L"<reflemma lemmaid=\"" + std::to_wstring(idT) + L"\" type=\"2\"><refsense senseid=\"" +
                               std::to_wstring(d.aSenses[0]->GetID()) + L"\"/></reflemma>";
    // Written while the target is still in the tree; it is taken out just before the text is read
    // back.
    const std::wstring sXML = pEntry->GenerateXML(true, true, true) + pNext->GenerateXML(true, true, true);
    d.pTarget->RemoveNode();

    tcNode* pScratch = d.doc.AllocateElement(d.pSection->GetElement(), false, true);
    // The false comes from the one bad item. The nodes are put under pScratch all the same, which
    // the checks below depend on.
    EXPECT_FALSE(pScratch->ParseXML(wxString(sXML), &d.doc, 0, nullptr));
    ASSERT_EQ(L"Entry|Entry", DescribeNodes(pScratch->GetChildren()));
    tcNode* pBack = pScratch->GetChildren()[0];
    EXPECT_EQ(L"Refs|Sense", DescribeNodes(pBack->GetChildren()));
    EXPECT_EQ(L"E11|T:" + sRefs, DescribeNodes(pBack->GetChildren()[0]->GetChildren()));
    EXPECT_EQ(L"T:after", DescribeNodes(pBack->GetChildren()[1]->GetChildren()));
    EXPECT_EQ(L"next", std::wstring(static_cast<tcEntry*>(pScratch->GetChildren()[1])->GetLemmaSign()));
    d.doc.DeleteTreeFromMem(pScratch);
    // RemoveNode took the target out of the tree, so the test has to delete it.
    delete d.pTarget;
}

// Text that fails to parse leaves its input beside the error marks; written
// again it is escaped like any text, so that every reader reads it.
TEST(NodeXMLParse, MalformedTextParsedAndWrittenAgainIsWellFormed)
{
    tcXMLDoc d;
    const std::string sDir = qtest::MakeTempDir("malformed-entry-xml");
    // Every text contains at least one error, since the parse below is expected to return false
    // for each.
    const wchar_t* const aTexts[] = {
        L"R&amp;D &amp; Co 3 < 4",
        L"a <b",
        L"x > y",
        L"<Sense>open",
        L"</Sense> after",
        L"<TE a1=\"v\">t</TE> < <TE",
        L"<nosuch>q</nosuch> & more",
    };
    int nFile = 0;
    for (const wchar_t* sText : aTexts)
    {
        SCOPED_TRACE(wxString(sText).utf8_str().data());
        tcNode* pSense = d.Sense();
        d.pRoot->AddChildLast(pSense);
        EXPECT_FALSE(pSense->ParseXML(wxString(sText), &d.doc, 0, nullptr));
        const std::string sPath = sDir + "/" + std::to_string(++nFile) + ".xml";
        {
            // The inner scope closes the stream, so the file is complete on disk before it is
            // checked.
            std::ofstream out(sPath, std::ios::binary);
            out << wxString(pSense->GenerateXML(true, true, true)).utf8_str().data();
        }
        std::string sOutput;
        EXPECT_TRUE(qtest::XMLWellFormed(sPath, &sOutput)) << sOutput;
    }
}

// An editor's write-back: the text parsed once replaces the children, and
// text with an error changes nothing.
TEST(NodeXMLParse, WholeParseReplacesTheChildrenOrChangesNothing)
{
    tcXMLDoc d;
    tcNode* pEntry = d.Entry(L"e");
    d.pRoot->AddChildLast(pEntry);
    ASSERT_TRUE(pEntry->ParseXML(wxString(L"<Sense>one</Sense>"), &d.doc, -1, nullptr));
    const std::wstring sOne = pEntry->GenerateXMLChildren(true, true);
    // Writing the same text back several times must neither double the children nor change their
    // IDs, which are part of sOne.
    for (int n = 0; n < 3; ++n)
        EXPECT_TRUE(tParseXMLWhole(pEntry, wxString(sOne), &d.doc, -1, nullptr));
    EXPECT_EQ(sOne, pEntry->GenerateXMLChildren(true, true));
    std::wstring sError;
    // A plain ParseXML would put the broken text into the tree beside an error node. Here the text
    // is refused as a whole, the message is filled in and the old children stay.
    EXPECT_FALSE(tParseXMLWhole(pEntry, wxString(L"<Sense>two"), &d.doc, -1, &sError));
    EXPECT_FALSE(sError.empty());
    EXPECT_EQ(sOne, pEntry->GenerateXMLChildren(true, true));
    EXPECT_TRUE(tParseXMLWhole(pEntry, wxString(L"<Sense>two</Sense>"), &d.doc, -1, nullptr));
    // Compared without IDs, as the text gave none and the new Sense gets one of its own.
    EXPECT_EQ(L"<Sense>two</Sense>", pEntry->GenerateXMLChildren(false, true));
    // Empty text is valid input and removes the children; it is not treated as an error that
    // changes nothing.
    EXPECT_TRUE(tParseXMLWhole(pEntry, wxString(L""), &d.doc, -1, nullptr));
    EXPECT_EQ(0u, pEntry->GetNumChildren());
}
