/*
 * Converts document nodes to JSON text and JSON text back to nodes, and compares both with exact
 * expected output. The writer half builds detached nodes from types that tcWriterDoc adds to its
 * document, so the document has to outlive the node. The reader half parses under the root node of
 * a tcReaderDoc and compares the returned number and a dump of the tree. Parsing adds types and
 * attributes to the document's type definition as well as nodes, so inputs that must not influence
 * each other get a document of their own.
 */
#include "ScriptTestSupport.h"

#include "foundation/vkUtils.h"
#include "scripting/vkNodeJSON.h"

#include <gtest/gtest.h>

#include <string>

using namespace qscript;

namespace
{
// A detached element node of a type with the given attribute names.
struct tcWriterDoc
{
    tcDocument doc;
    tcDTD* pDTD;
    tcWriterDoc()
    {
        doc.CreateDoc(L"Vantor");
        pDTD = doc.GetDTD();
    }
    ~tcWriterDoc()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    // Attribute IDs count up from 100 in the order of the names, so GetAttribute(0) is the first
    // name passed. The count starts again at 100 for each type.
    tcElement* Type(const wchar_t* sName, unsigned id, std::vector<const wchar_t*> asAttrs, int nClass = NODE_NODE)
    {
        tcElement* e = qnode::AddType(*pDTD, sName, id, nClass);
        unsigned a = 100;
        for (const wchar_t* s : asAttrs)
            qnode::AddAttr(e, a++, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, s);
        return e;
    }
};
}

TEST(NodeJSONWriter, WritesTheEntryExampleByteForByte)
{
    tcWriterDoc w;
    tcElement* e = w.Type(L"Lemma", 4, {L"LemmaSign", L"Frequency"}, NODE_ENTRY);
    std::unique_ptr<tcNode> p(w.doc.AllocateElement(e, false, false));
    p->SetID(12);
    // Frequency is left unset on purpose: the expected text shows that it is still written, with
    // an empty value.
    p->SetAttributeS(e->GetAttribute(0), L"dog");
    p->AddChildLast(new tcText(L"x", 1));
    std::wstring s;
    tGenerateJSON(p.get(), s);
    EXPECT_EQ(s, L"{\r\n"
                 L"\"__wqElementName__\":\"Lemma\",\r\n"
                 L"\"__wqNodeID__\":12,\r\n"
                 L"\"LemmaSign\":\"dog\",\r\n"
                 L"\"Frequency\":\"\",\r\n"
                 L"\"__wqChildren__\":[{\r\n\"text\":\"x\"}\r\n"
                 L"]\r\n"
                 L"}");
}

TEST(NodeJSONWriter, ANodeWithoutAttributesOrChildrenEndsAfterItsID)
{
    tcWriterDoc w;
    std::unique_ptr<tcNode> p(w.doc.AllocateElement(w.Type(L"Bare", 10000, {}), false, false));
    p->SetID(7);
    std::wstring s = L"prefix";
    tGenerateJSON(p.get(), s);
    // Without children there is no __wqChildren__ member, and so no comma after the ID. The text
    // already in the string stays in front.
    EXPECT_EQ(s, L"prefix{\r\n\"__wqElementName__\":\"Bare\",\r\n\"__wqNodeID__\":7\r\n}");
    // A second call appends a second object.
    tGenerateJSON(p.get(), s);
    EXPECT_EQ(s, L"prefix{\r\n\"__wqElementName__\":\"Bare\",\r\n\"__wqNodeID__\":7\r\n}"
                 L"{\r\n\"__wqElementName__\":\"Bare\",\r\n\"__wqNodeID__\":7\r\n}");
}

TEST(NodeJSONWriter, EscapesValuesOntoOneLineAndWritesOtherLeavesEmpty)
{
    tcWriterDoc w;
    tcElement* e = w.Type(L"Note", 10000, {L"text"});
    std::unique_ptr<tcNode> p(w.doc.AllocateElement(e, false, false));
    p->SetID(3);
    // The literal is split after \x01 because a hex escape takes in all hex digits that follow:
    // \x01f would be the single character 0x1F.
    p->SetAttributeS(e->GetAttribute(0), L"a\"b\\c\nd\te\x01" L"f\u00e9\u4e2d");
    p->AddChildLast(w.doc.AllocateCDataNode());
    p->AddChildLast(new tcText(L"q\"\r", 3));
    std::wstring s;
    tGenerateJSON(p.get(), s);
    EXPECT_EQ(s, L"{\r\n\"__wqElementName__\":\"Note\",\r\n\"__wqNodeID__\":3,\r\n"
                 L"\"text\":\"a\\\"b\\\\c\\nd\\te\\u0001f\u00e9\u4e2d\",\r\n"
                 L"\"__wqChildren__\":[{\r\n},\r\n{\r\n\"text\":\"q\\\"\\r\"}\r\n]\r\n}");
}

TEST(NodeJSONWriter, NarrowEscapersOnlyEscapeTheQuote)
{
    struct
    {
        std::string sIn, sOut;
    } aCases[] = {
        {"a\"b\\c", "a\\\"b\\c"},
        {"", ""},
        {"\"\"", "\\\"\\\""},
        {"line\nnext\x01", "line\nnext\x01"},
        {"\xc3\xa9\"", "\xc3\xa9\\\""},
    };
    for (const auto& c : aCases)
    {
        // Both forms are held to the same table. Backslashes and control characters pass through
        // here, whereas the wide node writer above escapes them.
        EXPECT_EQ(wqJSONEscape(c.sIn), c.sOut) << c.sIn;
        std::string s = "x:";
        wqStrAppendJSONEscaped(s, c.sIn);
        EXPECT_EQ(s, "x:" + c.sOut);
    }
}

namespace
{
// A document whose root type is "Import" (element 1) with an entry type 4,
// parsed under its root node.
struct tcReaderDoc
{
    tcDocument doc;
    tcNode* pRoot;
    tcReaderDoc()
    {
        tPromptSetNoUserInteraction(true);
        doc.CreateDoc(L"Vantor");
        qnode::AddType(*doc.GetDTD(), L"Import", 1);
        qnode::AddType(*doc.GetDTD(), L"Record", 4);
        pRoot = doc.AllocateElementByID(1, true, false);
        doc.SetDocumentRoot(pRoot);
    }
    ~tcReaderDoc()
    {
        doc.DeleteDoc();
        tPromptSetNoUserInteraction(false);
    }
    // Gives -1 when the text was read to its end, otherwise the offset where reading stopped: for
    // {"a":1,} that is 7, the brace after the comma. A top-level array or string gives 0.
    int Parse(const std::string& s) { return tcParseToDocTreeJSON().Parse(s.c_str(), pRoot, &doc, nullptr); }
};
}

TEST(NodeJSONReader, MapsJSONOntoNodes)
{
    struct
    {
        const char* sJSON;
        int nResult;
        // Attributes stand in braces, children in parentheses. A scalar member of the root object
        // becomes an attribute of the root, while inside a nested object it becomes a child node
        // carrying an attribute of its own name. An object in an array becomes a Record.
        const wchar_t* sDump;
    } aCases[] = {
        {"{}", -1, L"Import"},
        {" { } ", -1, L"Import"},
        {"[1,2]", 0, L"Import"},
        {"\"s\"", 0, L"Import"},
        {"{\"n\":5,\"big\":5000000000,\"x\":1.5,\"z\":null}", -1, L"Import{n=5}"},
        {"{\"t\":true,\"f\":false}", -1, L"Import{t=1,f=0}"},
        {"{\"s\":\"caf\xc3\xa9\"}", -1, L"Import{s=caf\u00e9}"},
        {"{\"a\":[\"x\",7,true]}", -1, L"Import(value(\"x\") value(\"7\") value(\"true\"))"},
        {"{\"a\":[{\"b\":\"1\"},{\"c\":2}]}", -1, L"Import(Record(b{b=1}) Record(c{c=2}))"},
        {"{\"k\":{\"m\":\"v\",\"\":\"w\"}}", -1, L"Import(m{m=v} object{object=w})"},
        {"{\"k\":{\"o\":{\"p\":3}}}", -1, L"Import(o(p{p=3}))"},
        {"{\"a\":[[1],2]}", -1, L"Import(value(\"2\"))"},
        {"{\"a\":[null,1.5]}", -1, L"Import(value(\"\") value(\"\"))"},
        {"{} x", 3, L"Import"},
        {"{\"a\":", 5, L"Import"},
        {"", 0, L"Import"},
        {"{\"a\":1,}", 7, L"Import"},
    };
    for (const auto& c : aCases)
    {
        tcReaderDoc r;
        EXPECT_EQ(r.Parse(c.sJSON), c.nResult) << c.sJSON;
        EXPECT_EQ(Dump(r.pRoot), c.sDump) << c.sJSON;
    }
}

TEST(NodeJSONReader, NewKeysBecomeChildTypesOfTheNodesTypeAndNodesGetIDs)
{
    tcReaderDoc r;
    // Taken before parsing, so that a type made by the parser can be told by its ID.
    const unsigned uNextType = r.doc.GetDTD()->GetNextTypeID();
    ASSERT_EQ(r.Parse("{\"Gloss\":{\"Lang\":\"en\"},\"n\":1}"), -1);
    // The object member itself makes no node; its member does.
    EXPECT_EQ(r.doc.GetDTD()->FindElementByName(std::wstring(L"Gloss")), nullptr);
    tcElement* pLang = r.doc.GetDTD()->FindElementByName(std::wstring(L"Lang"));
    ASSERT_NE(pLang, nullptr);
    EXPECT_GE(pLang->GetID(), uNextType);
    // Gloss makes no type, so Lang hangs directly under Import, element 1.
    EXPECT_GE(r.doc.GetDTD()->GetElementByID(1)->GetChildIndexByID(pLang->GetID()), 0);
    EXPECT_TRUE(r.doc.GetDTD()->GetElementByID(1)->FindAttributeByName(L"n"));
    ASSERT_EQ(r.pRoot->GetNumChildren(), 1u);
    EXPECT_GT(r.pRoot->GetChild(0)->GetID(), r.pRoot->GetID());
}

TEST(NodeJSONReader, WarnsOfUnhandledArrayItems)
{
    tcReaderDoc r;
    std::string sOut = CaptureOutput([&] { r.Parse("{\"a\":[[1],null]}"); });
    EXPECT_NE(sOut.find("warning unhandled entry data array"), std::string::npos) << sOut;
    EXPECT_NE(sOut.find("warning unhandled data"), std::string::npos) << sOut;
}

TEST(NodeJSONReader, DeepNestingIsAParseErrorNotACrash)
{
    const size_t n = 100000;
    struct
    {
        std::string sJSON;
        // The offset of the first bracket beyond the cap. In the second row the object uses up one
        // level and five characters, hence 5 + cap - 1; in the third each level is five characters
        // long, hence 5 * cap.
        int nResult;
    } aCases[] = {
        {std::string(n, '[') + std::string(n, ']'), gnMaxParseJSONDepth},
        {"{\"a\":" + std::string(n, '[') + std::string(n, ']') + "}", 5 + gnMaxParseJSONDepth - 1},
        {[&] {
             std::string s;
             for (size_t i = 0; i < n; ++i)
                 s += "{\"a\":";
             return s + "1" + std::string(n, '}');
         }(),
         5 * (gnMaxParseJSONDepth)},
    };
    for (const auto& c : aCases)
    {
        tcReaderDoc r;
        EXPECT_EQ(r.Parse(c.sJSON), c.nResult);
        // The levels read before the error leave nothing behind under the root.
        EXPECT_EQ(r.pRoot->GetNumChildren(), 0u);
    }
    // Up to the cap, nesting is read.
    tcReaderDoc r;
    std::string s;
    for (int i = 0; i < gnMaxParseJSONDepth; ++i)
        s += "{\"a\":";
    EXPECT_EQ(r.Parse(s + "1" + std::string(gnMaxParseJSONDepth, '}')), -1);
    // One less than the depth, because the outermost object is the root itself: three levels, as
    // in {"k":{"o":{"p":3}}}, give the two nodes o and p.
    EXPECT_EQ(r.pRoot->GetNumDescendants(), gnMaxParseJSONDepth - 1);
}
