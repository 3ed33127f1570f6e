// The XML importers: text rules, schema inference and attribute values,
// declarations, the native reader on documents the XML writer produced
// (new document and merge), cross-references, diagnostics, hostile input,
// the entity resolver, cancelling through the progress interface, the
// generic importer and the registration.
#include "importers/ImportXML.h"
#include "importers/ImportTBX.h"

#include "foundation/vkUtils.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkIDAssigner.h"
#include "io/vkExportXML.h"
#include "io/vkIORegistry.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"
#include "model/vkLanguage.h"
#include "model/vkSchemaEdit.h"
#include "model/vkNode.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"
#include "settings/vkOptions.h"
#include "commands/vkStartupSettings.h"
#include "scripting/vkInterfaces.h"

#include "../../support/XMLExportFixture.h"
#include "../../support/vkEndToEnd.h"
#include "../../support/vkLogCapture.h"
#include "vkEnglishCatalogue.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// Widens byte by byte, so a string comes through unchanged only when it is plain ASCII. The paths
// and names passed here are built from such text; a path that may hold UTF-8 goes through
// tFromUTF8 instead, as the TBX test does.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A document ready for a load: CreateDoc has run, no root yet.
struct tsFreshDoc
{
    // Locals declared after the fixture are destroyed before it. An importer declared later in the
    // same scope is therefore gone by the time the document is taken down, and the tests keep to
    // that order.
    tcDocument doc;
    tsFreshDoc() { doc.CreateDoc(L"Vantor"); }
    ~tsFreshDoc()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
};

// Runs one whole load the way the tests need it: open the source, attach the document, read,
// detach. It detaches whatever the result, while the importer keeps its load errors, so a test can
// still ask for them afterwards. The tests expect 0 for a load that was carried out, even one that
// was cancelled or refused single records, and -1 for a file that was not opened.
int Load(CXMLImporter& imp, tcDocument& doc, const std::string& sPath, bool bMerge = false)
{
    imp.OpenDatasource(W(sPath).c_str());
    imp.AttachDoc(&doc);
    int nPercent = 0;
    // The importer receives a bare pointer without a length, so the buffer is made generous. It is
    // zero-filled, so it reads as an empty string until something is written to it. No test looks
    // at its text or at the percentage.
    std::vector<wchar_t> buf(8192, 0);
    const int n = bMerge ? imp.LoadMerge(nPercent, buf.data()) : imp.LoadDictionary(nPercent, buf.data());
    imp.DetachDoc();
    return n;
}

// Gives back the path, so a test can write and load in one expression. Loops use the same file
// name for each of their cases, which works because a case is loaded before the next one is
// written.
std::string WriteTemp(const std::string& sName, const std::string& sText)
{
    const std::string sPath = qtest::MakeTempDir("xmlimport") + "/" + sName;
    qtest::WriteFile(sPath, sText);
    return sPath;
}

// Joins the load errors, one to a line, in UTF-8, for the message of a failed assertion.
// GoogleTest evaluates the streamed part only on failure, so a passing test does not pay for it.
std::string Errors(const tcIO& io)
{
    std::string s;
    for (const std::wstring& e : io.GetLoadErrors())
        s += tToUTF8(e) + "\n";
    return s;
}

// Matches a part of a message, so a test need not repeat the node IDs or file positions around it.
// It is false when there are no errors at all; an empty part would match the first error there is.
bool AnyErrorContains(const tcIO& io, const std::wstring& sPart)
{
    for (const std::wstring& e : io.GetLoadErrors())
        if (e.find(sPart) != std::wstring::npos)
            return true;
    return false;
}

// The writing half of the round trips. Only the form of the references varies; the other export
// options keep their defaults. The check is an EXPECT because an ASSERT returns without a value
// and cannot stand in a function that returns a string, so after a failed write the caller goes on
// and its own load check reports the rest.
std::string WrittenXML(tcDocument& doc, const std::string& sPath, bool bRefsAsText)
{
    tcExportXML w;
    tsXMLExportOptions o;
    o.bCrossReferencesAsText = bRefsAsText;
    SExportOptions eo;
    EXPECT_EQ(0, w.WriteXML(&doc, W(sPath).c_str(), eo, &o)) << tToUTF8(w.GetLastError());
    return sPath;
}

// What a document XML file carries of an entry, independent of node IDs,
// attribute order and the writer's name changes: headword, homonym number,
// the values of a few attributes, the element structure and the
// references by target headword.
void ElementNames(tcNode* p, std::wstring& s)
{
    // Walks depth first and puts the closing bracket after the children, so a Note inside a Sense
    // gives another string than a Note following a Sense. Nodes that are no elements are left out,
    // so a difference in text alone does not show in the result.
    for (tcNode* c : p->GetChildren())
        if (c->IsElementNode())
        {
            s += L"<";
            s += c->GetElementName();
            ElementNames(c, s);
            s += L">";
        }
}

// Calls fVisit with each references node of the entry and the index of
// each of its references.
template <typename tfVisit>
void ForEachReference(tcEntry* pEntry, tfVisit fVisit)
{
    std::vector<tcNode*> aRefs;
    pEntry->FindDescendantsOfClassType(NODE_REFERENCES, aRefs);
    for (tcNode* p : aRefs)
    {
        tcReferences* r = static_cast<tcReferences*>(p);
        // The visitor gets the index of the record and not the ID of the target, because one
        // references node can hold two records for the same entry, for instance a type 1 and a
        // type 2 reference to one "pear". An ID could not tell those two apart.
        for (unsigned i = 0; i < r->GetNumRefEntries(); ++i)
            fVisit(r, static_cast<int>(i));
    }
}

// Builds one comparable line per entry. A reference reads as target, homonym number, type and
// number of senses: " ->pear#2:1/1" is a type 1 reference to the second "pear" that names one
// sense. Two documents can be compared this way although their node IDs differ.
std::wstring EntryText(tcEntry* pEntry)
{
    std::wstring s = pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"";
    s += L"#" + std::to_wstring(pEntry->GetHomNum());
    // The names are taken in this fixed order, so the order of the attributes in either schema has
    // no influence. A type without one of them adds nothing, while an attribute that is there with
    // an empty value still leaves its name and the equals sign in the line.
    for (const wchar_t* sName : {L"Changed", L"POS", L"Usage", L"Kind", L"Weight"})
        if (tcAttribute* pAttr = pEntry->GetElement()->FindAttributeByName(sName))
            s += std::wstring(L" ") + sName + L"=" + pEntry->GetAttributeDisplayAsString(pAttr, L",");
    ElementNames(pEntry, s);
    ForEachReference(pEntry, [&](tcReferences* r, int i) {
        tcEntry* pTarget = r->GetRefEntry(i);
        if (r->GetRefType(i) == 0)
            return; // a type without a label has no text form
        s += L" ->";
        // An unresolved reference is spelled out as "?" with homonym number -1, so it shows up as
        // a difference in the comparison and is not passed over.
        s += pTarget && pTarget->GetLemmaSign() ? pTarget->GetLemmaSign() : L"?";
        s += L"#" + std::to_wstring(pTarget ? pTarget->GetHomNum() : -1);
        s += L":" + std::to_wstring(r->GetRefType(i));
        // Only the number of senses goes into the line, not which senses they are. Tests that
        // depend on the particular sense look it up themselves.
        s += L"/" + std::to_wstring(r->GetNumRefSensesOfRecord(i));
    });
    return s;
}

// Lists a section line followed by the lines of its entries, section after section. Index 0 is
// thus the first section's name and index 1 its first entry, which the test of two reference types
// relies on. Order counts when two lists are compared. Without a dictionary the list is empty, so
// a test that expects text must not compare two empty documents.
std::vector<std::wstring> DocText(tcDocument& doc)
{
    std::vector<std::wstring> a;
    tcDictionary* pRoot = doc.GetDictionary();
    if (!pRoot)
        return a;
    for (int i = 0; i < pRoot->GetNumSections(); ++i)
    {
        tcLanguage* pSection = pRoot->GetLanguage(i);
        a.push_back(L"section " + std::wstring(pSection->GetName().wc_str()));
        for (int e = 0; e < pSection->GetNumEntries(); ++e)
            a.push_back(EntryText(pSection->GetEntry(e)));
    }
    return a;
}

// Gathers the IDs of the element nodes, the starting node among them. Repeated IDs stay in the
// list on purpose: the callers put it into a set as well and compare the sizes, so one ID used
// twice makes the set smaller than the list.
void CollectIDs(tcNode* p, std::vector<unsigned>& a)
{
    if (p->IsElementNode())
        a.push_back(p->GetID());
    for (tcNode* c : p->GetChildren())
        CollectIDs(c, a);
}

// A progress interface that answers "stop" from its nth call on.
class tcStoppingProgress : public tcInterface
{
public:
    explicit tcStoppingProgress(int nStopAt) : m_nStopAt(nStopAt) {}
    // Calls of another name, or with another number of arguments, are answered with "go on" and
    // are not counted, so only progress steps move the stop nearer.
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override
    {
        if (sMethod != "UpdateProgress" || asArgs.size() != 1)
            return true;
        m_asTexts.push_back(asArgs[0]);
        // The text is stored before the count is compared, so the call that stops is recorded too.
        // With m_nStopAt at 3 the first two calls give 1 < 3 and 2 < 3, so true; the third gives 3
        // < 3, so false, and so does each later one.
        return static_cast<int>(m_asTexts.size()) < m_nStopAt;
    }
    int m_nStopAt;
    std::vector<std::wstring> m_asTexts;
};
}

// ---------------------------------------------------------------------------
// Text rules

TEST(XMLImportText, ConversionsAndUnescapePathsFollowTheirRules)
{
    // The two conversions differ only where an escaped ampersand hides another reference.
    // "&amp;quot;" becomes "&quot;" in one pass and a quotation mark in two, while "&amp;lt;" ends
    // as "&lt;" in both. An unknown reference and a lone ampersand pass through unchanged.
    struct
    {
        const wchar_t* sIn;
        const wchar_t* sTwoPass; // XMLChToString
        const wchar_t* sOnePass; // XMLChToWString
    } aCases[] = {
        {L"plain", L"plain", L"plain"},
        {L"&amp;quot;", L"\"", L"&quot;"},
        {L"&amp;lt;b&gt;", L"&lt;b>", L"&lt;b>"},
        {L"&amp;quot;&lt;", L"\"<", L"&quot;<"},
        {L"a &apos;q&apos; &amp; b", L"a 'q' & b", L"a 'q' & b"},
        {L"&unknown; &", L"&unknown; &", L"&unknown; &"},
        {L"\U0001F600x", L"\U0001F600x", L"\U0001F600x"},
    };
    for (const auto& c : aCases)
    {
        // The parser's characters are UTF-16 units, while wchar_t can hold a whole code point, so
        // the input is converted by hand first. On a platform with two-byte wchar_t the first
        // branch is not reached and the units are copied as they are.
        const std::u16string s16 = [&] {
            std::u16string s;
            for (const wchar_t* p = c.sIn; *p; ++p)
                if (static_cast<unsigned>(*p) >= 0x10000)
                {
                    // Splits a character above the basic plane into a surrogate pair. For U+1F600
                    // the offset is 0xF600; its upper bits give 0x3D and so 0xD83D, its lower ten
                    // bits give 0x200 and so 0xDE00.
                    const unsigned v = static_cast<unsigned>(*p) - 0x10000;
                    s.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
                    s.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
                }
                else
                    s.push_back(static_cast<char16_t>(*p));
            return s;
        }();
        std::wstring sTwo, sOne;
        XMLChToString(s16.c_str(), sTwo);
        XMLChToWString(s16.c_str(), sOne);
        EXPECT_EQ(std::wstring(c.sTwoPass), sTwo) << tToUTF8(c.sIn);
        EXPECT_EQ(std::wstring(c.sOnePass), sOne) << tToUTF8(c.sIn);
    }
    // The string starts with content, so the check shows that a null input empties the target.
    // Left at its default it would pass even if the function returned without touching it.
    std::wstring sNull = L"x";
    XMLChToString(nullptr, sNull);
    EXPECT_TRUE(sNull.empty());
}

TEST(XMLImportText, BooleansAreTheFiveLowerCaseWordsOnly)
{
    for (const wchar_t* s : {L"1", L"yes", L"y", L"true", L"t"})
        EXPECT_TRUE(ParseXMLBool(s)) << tToUTF8(s);
    // Whatever is not one of the five words is false and not an error. "Yes" and "TRUE" show that
    // case is not folded, " 1" that blanks are not trimmed, and the empty string counts as false
    // as well.
    for (const wchar_t* s : {L"0", L"no", L"n", L"false", L"f", L"Yes", L"TRUE", L"", L" 1"})
        EXPECT_FALSE(ParseXMLBool(s)) << tToUTF8(s);
}

TEST(XMLImportText, CharacterDataRules)
{
    // Tabs and line feeds are dropped and not turned into blanks, so "a", tab, "b" becomes "ab"; a
    // carriage return stays. Preserving keeps all three. Escaping covers the angle brackets and
    // both quotation marks but leaves the ampersand alone, so references already in the text are
    // not escaped a second time.
    struct
    {
        const wchar_t* sIn;
        // With the zero-width rule on, one such space is taken from each end and no more. Two in
        // front and one behind therefore leave one in front: the text that really began with one
        // keeps it.
        bool bPreserve, bZeroWidth, bEscape;
        const wchar_t* sOut;
    } aCases[] = {
        {L"a\tb\nc\rd", false, false, false, L"abc\rd"},
        {L"a\tb\nc\rd", true, false, false, L"a\tb\nc\rd"},
        {L"<&\"'>", false, false, true, L"&lt;&&quot;&apos;&gt;"},
        {L"<&\"'>", false, false, false, L"<&\"'>"},
        {L"\u200B\u200Bx\u200B", false, true, false, L"\u200Bx"},
        {L"\u200Bx\u200B", false, false, false, L"\u200Bx\u200B"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(std::wstring(c.sOut), tXMLImportText(c.sIn, c.bPreserve, c.bZeroWidth, c.bEscape))
            << tToUTF8(c.sIn);
}

// Character data read by the native reader: the text rules apply to each
// piece the parser delivers (an entity reference splits the text), and the
// pieces are joined into one text node that holds the text decoded once.
TEST(XMLImportText, TheReaderAppliesTheRulesToEachPieceAndJoinsThem)
{
    // The entity "e" stands for "mid" and forces the parser to deliver the text in parts. In "t",
    // tab, "&e;", line feed, "u" the three parts are cleaned separately to "t", "mid" and "u" and
    // joined to "tmidu". The row with "&amp;lt;" shows that the joined text is decoded once: it
    // keeps "&lt;" where a second pass would leave a bare bracket.
    struct
    {
        const char* sContent;
        // The last two rows differ in this switch alone. The parts are space-x, space-m-space and
        // a lone space. With the rule on each part loses a space at its ends, which leaves "x",
        // "m" and nothing, so "xm"; with it off all the zero-width spaces stay. Applied to the
        // joined text, the rule would have left the inner one.
        bool bZeroWidth;
        const wchar_t* sText;
    } aCases[] = {
        {"a\tb\nc", false, L"abc"},
        {"x&e;y", false, L"xmidy"},
        {"1 &amp;lt; 2 &lt; 3", false, L"1 &lt; 2 < 3"},
        {"&quot;q&e;'", false, L"\"qmid'"},
        {"t\t&e;\nu", false, L"tmidu"},
        {"\xE2\x80\x8Bx&z;\xE2\x80\x8B", true, L"xm"},
        {"\xE2\x80\x8Bx&z;\xE2\x80\x8B", false, L"\u200Bx\u200Bm\u200B\u200B"},
    };
    for (const auto& c : aCases)
    {
        std::string sXML = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
        // The rule is switched on by a comment in the file itself, which stands ahead of the
        // DOCTYPE and so is read before any character data.
        if (c.bZeroWidth)
            sXML += "<!-- UseZeroWidthSpacesToPreventConversionOfPCDataToElements: ON -->\n";
        sXML += "<!DOCTYPE Dictionary [<!ENTITY e \"mid\"><!ENTITY z \"&#x200B;m&#x200B;\">]>"
                "<Dictionary><Language Name=\"x\"><Lemma LemmaSign=\"w\"><Sense>";
        sXML += c.sContent;
        sXML += "<Note>n</Note></Sense></Lemma></Language></Dictionary>";
        const std::string sPath = WriteTemp("pieces.xml", sXML);
        tsFreshDoc d;
        CXMLImporter imp;
        ASSERT_EQ(0, Load(imp, d.doc, sPath)) << Errors(imp);
        tcNode* pSense = d.doc.GetDictionary()->GetLanguage(0)->GetEntry(0)->GetChild(0);
        // The sense must have two children, the text and the Note after it. Parts that were not
        // joined would show up here as extra text nodes.
        ASSERT_EQ(2u, pSense->GetNumChildren()) << c.sContent;
        ASSERT_EQ(NODE_TEXTNODE, pSense->GetChild(0)->GetClassType()) << c.sContent;
        const wchar_t* sText = static_cast<tcText*>(pSense->GetChild(0))->GetText();
        EXPECT_EQ(std::wstring(c.sText), std::wstring(sText ? sText : L"")) << c.sContent;
    }
}

TEST(XMLImportText, CDATAIsItsOwnNodeOnlyWhenAskedFor)
{
    const std::string sPath = WriteTemp("cdata.xml", "<Dictionary><Language Name=\"x\"><Lemma LemmaSign=\"a\">"
                                                     "<Sense>one <![CDATA[<two>]]> three</Sense></Lemma></Language>"
                                                     "</Dictionary>");
    // The same content is read both ways. By default the marked section is merged with the text
    // around it into a single node, its brackets now plain characters. With the flag set the sense
    // gets three nodes, text, CDATA and text, so where the section began and ended is kept.
    for (bool bImport : {false, true})
    {
        tsFreshDoc d;
        CXMLImporter imp;
        imp.m_bImportCDATA = bImport;
        ASSERT_EQ(0, Load(imp, d.doc, sPath)) << Errors(imp);
        tcNode* pSense = d.doc.GetDictionary()->GetLanguage(0)->GetEntry(0)->GetChild(0);
        ASSERT_TRUE(pSense);
        if (!bImport)
        {
            ASSERT_EQ(1u, pSense->GetNumChildren());
            EXPECT_EQ(std::wstring(L"one <two> three"),
                      static_cast<tcText*>(pSense->GetChild(0))->GetTextStr());
        }
        else
        {
            ASSERT_EQ(3u, pSense->GetNumChildren());
            EXPECT_EQ(NODE_CDATA, pSense->GetChild(1)->GetClassType());
            EXPECT_EQ(std::wstring(L"<two>"), static_cast<tcCDATA*>(pSense->GetChild(1))->GetTextStr());
        }
    }
}

// ---------------------------------------------------------------------------
// Schema inference and values

TEST(XMLSchemaInference, InstanceOrderAddsASecondRelationOrAllowsText)
{
    // The declared model is Child1, Child2, and the instances come as Child1, Child2, Child1. The
    // third does not fit after Child2. Without the preference the schema gains a third relation, a
    // second one for Child1; with it the two relations stay and the type is opened to text.
    for (bool bPrefer : {false, true})
    {
        tsFreshDoc d;
        CXMLImporter imp;
        imp.AttachDoc(&d.doc);
        imp.m_Options.m_bPreferPCDATAToSecondChild = bPrefer;
        // This call comes first because the first type in an empty schema becomes the dictionary
        // with ID 1. If it were left out, "Parent" would take that place and be no ordinary parent
        // for the test.
        tcElement* pRoot = imp.EnsureElementType(&d.doc, L"Anything", nullptr, nullptr, CHILD_ZEROORMORE);
        ASSERT_TRUE(pRoot);
        EXPECT_EQ(1u, pRoot->GetID()) << "the first type of an empty schema is the dictionary";
        EXPECT_EQ(NODE_DICTIONARY, pRoot->GetClass());
        tcElement* pParent = imp.EnsureElementType(&d.doc, L"Parent", nullptr, nullptr, CHILD_ZEROORMORE);
        imp.ReadContentModel(pParent, L"(Child1,Child2)");
        ASSERT_EQ(2u, pParent->GetNumChildren());
        tcNode* pNode = d.doc.AllocateElement(pParent, true, false);
        for (const wchar_t* sChild : {L"Child1", L"Child2", L"Child1"})
        {
            tcElement* p = imp.EnsureElementType(&d.doc, sChild, pParent, pNode, CHILD_ZEROORMORE);
            // Each child is linked before the next type is asked for. The call receives the parent
            // node, and the third one can find its instance out of order only because the first
            // two already stand there.
            pNode->AddChildLast(d.doc.AllocateElement(p, true, false));
        }
        EXPECT_EQ(bPrefer ? 2u : 3u, pParent->GetNumChildren()) << bPrefer;
        EXPECT_EQ(bPrefer, pParent->AllowsPCDATA());
        // The node was never put under the document's root, so the test frees it itself, while the
        // document and its schema are still there.
        d.doc.DeleteTreeFromMem(pNode);
        imp.DetachDoc();
    }
}

TEST(XMLSchemaInference, WellKnownNamesGetTheirFixedIDsAndClasses)
{
    tsFreshDoc d;
    CXMLImporter imp;
    imp.AttachDoc(&d.doc);
    // Takes ID 1 and the dictionary class, so the names in the table are judged by the name rules
    // and not by being the first type.
    imp.EnsureElementType(&d.doc, L"Root", nullptr, nullptr, CHILD_ZEROORMORE);
    struct
    {
        const wchar_t* sName;
        unsigned nID;
        int nClass;
    } aCases[] = {{L"Sense", 5, NODE_NODE},     {L"Ejemplo", 9, NODE_NODE}, {L"Sublema", 7, NODE_SUBENTRY},
                  {L"Definition", 10, NODE_NODE}, {L"TE", 8, NODE_NODE}};
    // The fixed IDs depend on the name, and several languages share them: "Ejemplo" takes 9 as
    // "Sense" takes 5. "Sublema" also gets a class of its own, which a plain element type would
    // not have. Each ID occurs once in the table, so no row here competes for a taken one.
    for (const auto& c : aCases)
    {
        tcElement* p = imp.EnsureElementType(&d.doc, c.sName, nullptr, nullptr, CHILD_ZEROORMORE);
        ASSERT_TRUE(p);
        EXPECT_EQ(c.nID, p->GetID()) << tToUTF8(c.sName);
        EXPECT_EQ(c.nClass, p->GetClass()) << tToUTF8(c.sName);
    }
    // A second name of a taken fixed ID gets a free one.
    tcElement* pOther = imp.EnsureElementType(&d.doc, L"Acepción", nullptr, nullptr, CHILD_ZEROORMORE);
    ASSERT_TRUE(pOther);
    EXPECT_NE(5u, pOther->GetID());
    // Inserting into the set reports false for a value that is already there, so the loop checks
    // that no two types of the schema share an ID, the type just given a free one included.
    std::set<unsigned> ids;
    for (unsigned i = 0; i < d.doc.GetDTD()->GetNumElements(); ++i)
        EXPECT_TRUE(ids.insert(d.doc.GetDTD()->GetElement(static_cast<int>(i))->GetID()).second);
    imp.DetachDoc();
}

// Shows how a declared model is flattened into a list of child relations, each with one
// constraint, and when the type is opened to text besides.
TEST(XMLSchemaInference, ContentModelsBecomeRelations)
{
    tsFreshDoc d;
    CXMLImporter imp;
    imp.AttachDoc(&d.doc);
    imp.EnsureElementType(&d.doc, L"Root", nullptr, nullptr, CHILD_ZEROORMORE);
    struct
    {
        const wchar_t* sModel;
        // The numbers are the constraints as stored: 0 for a plain child, 1 for the star, 2 for
        // the plus and 3 for the question mark. In "(a,(b|c)*,d?)" the star of the group is handed
        // to b and to c, so both get 1.
        const char* sExpected; // child:constraint ...
        // The model with a group inside the sequence also allows text, although it names no
        // #PCDATA, whereas the flat "(a+,b*)" does not. EMPTY gives neither children nor text.
        bool bText;
    } aCases[] = {
        {L"(a,(b|c)*,d?)", "a:0 b:1 c:1 d:3", true},
        {L"(a+,b*)", "a:2 b:1", false},
        {L"(#PCDATA|x|y)*", "x:1 y:1", true},
        {L"EMPTY", "", false},
    };
    int n = 0;
    for (const auto& c : aCases)
    {
        // The counter gives each model a type of its own, E0 to E3. With one shared name the later
        // models would be read into a type that already has relations.
        tcElement* p =
            imp.EnsureElementType(&d.doc, L"E" + std::to_wstring(n++), nullptr, nullptr, CHILD_ZEROORMORE);
        imp.ReadContentModel(p, c.sModel);
        std::string s;
        for (unsigned i = 0; i < p->GetNumChildren(); ++i)
            s += (i ? " " : "") + tToUTF8(p->GetChildElement(static_cast<int>(i))->GetName()) + ":" +
                 std::to_string(p->GetChildRelation(static_cast<int>(i))->eConstraint);
        EXPECT_EQ(c.sExpected, s) << tToUTF8(c.sModel);
        EXPECT_EQ(c.bText, p->AllowsPCDATA()) << tToUTF8(c.sModel);
    }
    imp.DetachDoc();
}

// Sets one attribute of each kind from text and checks what is stored, since the same digits mean
// a number for one type and a list item's ID for another.
TEST(XMLAttributeValues, EachTypeStoresItsOwnWay)
{
    tsFreshDoc d;
    CXMLImporter imp;
    imp.AttachDoc(&d.doc);
    tcElement* pRoot = imp.EnsureElementType(&d.doc, L"Root", nullptr, nullptr, CHILD_ZEROORMORE);
    tcElement* p = imp.EnsureElementType(&d.doc, L"Item", nullptr, nullptr, CHILD_ZEROORMORE);
    (void)pRoot;
    tcDTD* pDTD = d.doc.GetDTD();
    tcAttrList* pList = tEnsureListExists(pDTD, L"colours");
    // The item's ID is kept from the call and used below both as input and as the expected value,
    // so the test does not depend on how the schema numbers its items.
    const unsigned nRed = Helper_AddListItem(pDTD, pList, L"red");
    tCreateAttribute(&d.doc, p, L"t", ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
    tCreateAttribute(&d.doc, p, L"n", ATTRDEF_IMPLIED, ATTR_NDATA, false, 0);
    tcAttribute* pL = tCreateAttribute(&d.doc, p, L"l", ATTRDEF_IMPLIED, ATTR_LIST, false, 0);
    pL->SetList(pList);
    tcAttribute* pLN = tCreateAttribute(&d.doc, p, L"ln", ATTRDEF_IMPLIED, ATTR_LISTN, false, 0);
    pLN->SetList(pList);
    tcNode* pNode = d.doc.AllocateElement(p, true, false);
    // A text attribute stores what it is given. The reference stays as four characters and is not
    // decoded at this point.
    imp.SetAttributeFromText(pNode, L"t", L"a &lt; b");
    EXPECT_EQ(std::wstring(L"a &lt; b"), pNode->GetAttributeSByName(L"t"));
    // The number is read leniently: the blank in front and the grouping comma are skipped, and
    // reading ends at the first character that does not belong to it, so " -1,234x" gives -1234.
    imp.SetAttributeFromText(pNode, L"n", L" -1,234x");
    EXPECT_EQ(-1234, pNode->GetAttributeI(p->FindAttributeByName(L"n")));
    // Digits on a list attribute are taken as the ID of an item and not as its text. An ID the
    // list does not have leaves the attribute unset and gives a load error, as the 7777 below
    // shows.
    imp.SetAttributeFromText(pNode, L"l", std::to_wstring(nRed));
    EXPECT_EQ(nRed, pNode->GetAttributeListID(pL));
    imp.SetAttributeFromText(pNode, L"l", L"7777");
    EXPECT_EQ(0u, pNode->GetAttributeListID(pL));
    EXPECT_TRUE(AnyErrorContains(imp, L"has list item id (7777) that does not exist"));
    // Cleared so that the next check of an empty error list speaks about the value 0 alone. Zero
    // means no item and is accepted without a message, unlike another unknown ID.
    imp.ClearLoadErrors();
    imp.SetAttributeFromText(pNode, L"l", L"0");
    EXPECT_EQ(0u, pNode->GetAttributeListID(pL));
    EXPECT_TRUE(imp.GetLoadErrors().empty());
    // Text that is no number is looked up by name, and a name the list lacks is added to it. That
    // is why "green" has an ID afterwards although only "red" was put into the list.
    imp.SetAttributeFromText(pNode, L"l", L"green");
    const unsigned nGreen = pList->FindByText(L"green");
    EXPECT_NE(0u, nGreen);
    EXPECT_EQ(nGreen, pNode->GetAttributeListID(pL));
    // Four parts go in and two values come out: red, then "blue", which is added to the list, then
    // red again, which is not stored twice, then 9999, which is refused with an error. The good
    // parts are kept although one of them fails.
    imp.SetAttributeFromText(pNode, L"ln",
                             std::to_wstring(nRed) + L"&kelvonilex__list__seperator;blue&kelvonilex__list__seperator;" +
                                 std::to_wstring(nRed) + L"&kelvonilex__list__seperator;9999");
    const std::vector<unsigned>* pIDs = pNode->GetAttributeListN(pLN);
    ASSERT_TRUE(pIDs);
    EXPECT_EQ(2u, pIDs->size());
    EXPECT_TRUE(AnyErrorContains(imp, L"(9999)"));
    imp.SetAttributeFromText(pNode, L"missing", L"x"); // no such attribute: nothing
    d.doc.DeleteTreeFromMem(pNode);
    imp.DetachDoc();
}

// Checks how the comments ahead of an attribute declaration refine it, and how the types find
// their fixed places when the file calls them by names of its own.
TEST(XMLDeclarations, MetadataCommentsSetTheNextAttribute)
{
    // An ATTDATA comment holds four values: type, list, default and writing direction. It applies
    // to the one declaration after it, so Extra, which has none of its own, is read plainly. The
    // list name is quoted because it holds a comma, which would otherwise split it into two
    // values. The comment ahead of Bad has three values and is rejected.
    const std::string sPath = WriteTemp(
        "meta.xml", "<?xml version=\"1.0\"?>\n"
                    "<!DOCTYPE kelvonilexicon [\n"
                    "<!ELEMENT kelvonilexicon (dtd,styleset*,Dict)>\n"
                    "<!ELEMENT Dict (Lang*)>\n<!ELEMENT Lang (Entry*)>\n<!ELEMENT Entry (Refs?)>\n"
                    "<!ELEMENT Refs (reftypegroup*)>\n"
                    "<!-- ATTDATA CDATA,,#IMPLIED,ltr -->\n<!ATTLIST Dict Name CDATA #IMPLIED>\n"
                    "<!ATTLIST Dict Extra CDATA #IMPLIED>\n"
                    "<!-- ATTDATA LNDATA,\"Colours, bright\",#IMPLIED,rtl -->\n<!ATTLIST Entry Col CDATA #IMPLIED>\n"
                    "<!-- ATTDATA CDATA,x,#IMPLIED -->\n<!ATTLIST Entry Bad CDATA #IMPLIED>\n"
                    "]>\n<kelvonilexicon><dtd/><Dict Name=\"d\"><Lang Name=\"x\"/></Dict></kelvonilexicon>\n");
    tsFreshDoc d;
    CXMLImporter imp;
    ASSERT_EQ(0, Load(imp, d.doc, sPath)) << Errors(imp);
    tcDTD* pDTD = d.doc.GetDTD();
    // The wrapper is declared first but does not become type 1. Dict, Lang and Entry get 1, 2 and
    // 4 although their names are not the usual ones, so the places come from the structure of the
    // file and not from the names.
    EXPECT_EQ(std::wstring(L"Dict"), pDTD->GetElementByID(1)->GetName());
    EXPECT_EQ(std::wstring(L"Lang"), pDTD->GetElementByID(2)->GetName());
    EXPECT_EQ(std::wstring(L"Entry"), pDTD->GetElementByID(4)->GetName());
    // The container of references is recognised under its own name: it gets ID 6 and the
    // references class, and no second type called References is made beside it.
    tcElement* pRefs = pDTD->FindElementByName(L"Refs");
    ASSERT_TRUE(pRefs);
    EXPECT_EQ(6u, pRefs->GetID());
    EXPECT_EQ(NODE_REFERENCES, pRefs->GetClass());
    EXPECT_EQ(nullptr, pDTD->FindElementByName(L"References"));
    tcAttribute* pCol = pDTD->GetElementByID(4)->FindAttributeByName(L"Col");
    ASSERT_TRUE(pCol);
    // Stored as a multiple-value list although the declaration itself says CDATA; the comment
    // ahead of it decides the type, and its fourth value sets the right-to-left flag.
    EXPECT_EQ(ATTR_LISTN, pCol->GetType());
    EXPECT_TRUE(pCol->TestFlag(ATTRFLAG_RTL));
    ASSERT_TRUE(pCol->GetList()) << "an unsupplied list is made when the root starts";
    EXPECT_EQ(std::wstring(L"Colours, bright"), pCol->GetList()->GetName());
    EXPECT_TRUE(AnyErrorContains(imp, L"too many or too few values")) << Errors(imp);
    // A rejected comment costs only its refinement. The attribute itself is still made, with the
    // type its declaration gives.
    tcAttribute* pBad = pDTD->GetElementByID(4)->FindAttributeByName(L"Bad");
    ASSERT_TRUE(pBad) << "read without metadata";
    EXPECT_EQ(ATTR_CDATA, pBad->GetType());
}

// Reads a file that has a DTD but none of the native metadata, so lists and relations can come
// from the declarations alone.
TEST(XMLDeclarations, ForeignEnumerationsBecomeLists)
{
    const std::string sPath =
        WriteTemp("enum.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ELEMENT r (s*)>\n<!ELEMENT s (e*)>\n"
                              "<!ELEMENT e (a,(b|c)*,d?)>\n<!ELEMENT a (#PCDATA)>\n<!ELEMENT b EMPTY>\n"
                              "<!ELEMENT c EMPTY>\n<!ELEMENT d EMPTY>\n<!ATTLIST e f (yes|no) \"no\">\n]>\n"
                              "<r><s><e f=\"yes\"><a>x</a></e></s></r>\n");
    tsFreshDoc d;
    CXMLImporter imp;
    ASSERT_EQ(0, Load(imp, d.doc, sPath)) << Errors(imp);
    tcDTD* pDTD = d.doc.GetDTD();
    // The list made for an enumeration is named after the element and the attribute, here "e" and
    // "f", joined by an underscore. Equal attribute names on two elements thus do not meet in one
    // list.
    tcAttrList* pList = pDTD->FindListByName(L"e_f");
    ASSERT_TRUE(pList);
    EXPECT_NE(0u, pList->FindByText(L"yes"));
    EXPECT_NE(0u, pList->FindByText(L"no"));
    tcElement* pE = pDTD->FindElementByName(L"e");
    ASSERT_TRUE(pE);
    // The group inside the sequence opens the type to text, as in the test of the content models,
    // while a, b, c and d each become a relation.
    EXPECT_TRUE(pE->AllowsPCDATA());
    EXPECT_EQ(4u, pE->GetNumChildren());
}

// A record of the file's head that lacks an attribute it needs is refused
// with the load error of the first one missing (in the reader's order), and
// the load goes on: the entry after it is read.
TEST(XMLDeclarations, RecordsLackingARequiredAttributeAreRefusedWithTheFirstMissingOne)
{
    // One case fills one of three places in the file: the schema records, the style set or the
    // references of the first entry. The other two stay empty, so an error can be traced to the
    // record under test.
    struct tsCase
    {
        const char* sDTD;
        const char* sStyleSet;
        const char* sReferences;
        const wchar_t* sError;
    };
    // The rows for one kind of record add an attribute at a time, which fixes the order of the
    // checks: a list without an ID is refused for the ID, and one with an ID but no name for the
    // name. Records in front of the one under test are complete, so they are accepted and leave no
    // message of their own.
    const tsCase aCases[] = {
        {"<dtdlist name=\"L\"/>", "", "", L"dtdlist with no id, not added."},
        {"<dtdlist id=\"30\"/>", "", "", L"dtdlist with no name, not added."},
        {"<dtdlist id=\"30\" name=\"L\"/><dtdlistitem/>", "", "", L"dtdlistitem with no id, not added."},
        {"<dtdlist id=\"30\" name=\"L\"/><dtdlistitem id=\"1\"/>", "", "", L"dtdlistitem with no name, not added."},
        {"<dtdlist id=\"30\" name=\"L\"/><listlabelset/>", "", "", L"listlabelset with no name, not added."},
        {"<dtdlist id=\"30\" name=\"L\"/><listlabelset name=\"S\"/><listlabel/>", "", "",
         L"listlabel with no listitemid, not added."},
        {"<dtdlist id=\"30\" name=\"L\"/><listlabelset name=\"S\"/><listlabel listitemid=\"1\"/>", "", "",
         L"listlabel with no name, not added."},
        {"<xreftype/>", "", "", L"cross reference type with no id specified, not added."},
        {"<xreftype id=\"4\"/>", "", "", L"cross reference type with no name specified, not added."},
        {"<xreflabelset name=\"R\"/><xreflabel/>", "", "",
         L"cross reference label with no type id specified, not added."},
        {"<xreflabelset name=\"R\"/><xreflabel xreftypeid=\"1\"/>", "", "",
         L"cross reference label with no labels specified, not added."},
        {"<xreflabelset name=\"R\"/><xreflabel xreftypeid=\"1\" labels=\"a\"/>", "", "",
         L"cross reference label with no labelp specified, not added."},
        {"", "<order><order_element/></order>", "", L"Order element with no name - ignored"},
        {"", "<order><order_element elementname=\"Lemma\"><order_item/></order_element></order>", "",
         L"order_item with no valid type attribute: not added"},
        {"", "<order><order_element elementname=\"Lemma\"><order_item type=\"element\"/></order_element></order>",
         "", L"order_item with no valid name attribute: not added"},
        {"",
         "<order><order_element elementname=\"Lemma\"><order_item type=\"element\" name=\"Sense\"/>"
         "</order_element></order>",
         "", L"order_item with no valid visible attribute: not added"},
        {"", "<style type=\"attribute\" elementname=\"Lemma\" attributename=\"LemmaSign\"><style_autonumber/></style>",
         "", L"style_autonumber with invalid type attribute: not added"},
        {"",
         "<style type=\"attribute\" elementname=\"Lemma\" attributename=\"LemmaSign\">"
         "<style_autonumber type=\"1\" always=\"yes\" breadth=\"no\"/></style>",
         "", L"style_autonumber with invalid depth attribute: not added"},
        {"", "", "<reftypegroup/>", L"reftypegroup with no reftype specified, not added."},
        {"", "", "<reflemma lemmaid=\"5\"/>", L"reflemma with no lemmaid or type specified, not added."},
        {"", "", "<reflemma type=\"1\"/>", L"reflemma with no lemmaid or type specified, not added."},
        {"", "", "<reftypegroup reftype=\"SEE\"><reference homonym=\"1\"/></reftypegroup>",
         L"reference with no target specified, not added."},
        {"", "", "<reflemma lemmaid=\"5\" type=\"1\"><refsense/></reflemma>",
         L"refsense with no senseid specified, not added."},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(tToUTF8(c.sError));
        // The wrapper is written only when the case has something to put into it, so the other
        // cases have no style set at all.
        const std::string sStyleSet =
            *c.sStyleSet ? std::string("<styleset name=\"Print\">") + c.sStyleSet + "</styleset>" : "";
        const std::string sPath = WriteTemp(
            "required.xml", std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE kelvonilexicon [\n"
                                        "<!ELEMENT Lemma (Sense*)>\n<!ATTLIST Lemma LemmaSign CDATA #IMPLIED>\n"
                                        "<!ELEMENT Sense (#PCDATA)>\n]>\n<kelvonilexicon><dtd>") +
                                c.sDTD + "</dtd>" + sStyleSet +
                                "<Dictionary><Language Name=\"en\"><Lemma LemmaSign=\"a\"><References>" +
                                c.sReferences +
                                "</References></Lemma><Lemma LemmaSign=\"b\"/></Language></Dictionary>"
                                "</kelvonilexicon>\n");
        tsFreshDoc d;
        CXMLImporter imp;
        // A refused record is a load error and not a failed load, so the result stays 0.
        ASSERT_EQ(0, Load(imp, d.doc, sPath)) << Errors(imp);
        const std::vector<std::wstring> aErrors = imp.GetLoadErrors();
        // Counts the one expected message and does not compare the whole list, so the file may
        // give other messages too. Exactly one is required: a record that lacks several attributes
        // must not be reported once for each.
        EXPECT_EQ(1, std::count(aErrors.begin(), aErrors.end(), std::wstring(c.sError))) << Errors(imp);
        for (const tsCase& o : aCases)
        {
            // Compared by text and not by position, because the two reflemma rows share one
            // message. Skipping only the case itself would make each of them fail on the other.
            if (std::wstring(o.sError) == c.sError)
                continue;
            EXPECT_EQ(0, std::count(aErrors.begin(), aErrors.end(), std::wstring(o.sError))) << Errors(imp);
        }
        // The second entry follows the refused record in the file. Two children in the section
        // show that reading went on past it.
        EXPECT_EQ(2u, d.doc.GetDictionary()->GetLanguage(0)->GetNumChildren()) << "the load goes on";
        if (std::wstring(c.sError) == L"dtdlist with no id, not added.")
        {
            EXPECT_EQ(nullptr, d.doc.GetDTD()->FindListByName(L"L")) << "a refused list is not added";
        }
    }
}


namespace
{
// A native file whose head holds the given "dtd" children and whose one
// section has the file ID 5.
std::string SchemaRecordsFile(const std::string& sDTDChildren)
{
    // Declares two list attributes on Lemma: Kind uses the list "L", which a caller can supply in
    // its records, and Other the list "Never", which no caller supplies. The section's ID 5 is the
    // number that the records for special roles refer to.
    return WriteTemp("records.xml",
                     "<?xml version=\"1.0\"?>\n<!DOCTYPE kelvonilexicon [\n"
                     "<!ELEMENT kelvonilexicon (dtd,styleset*,Dictionary)>\n<!ELEMENT Dictionary (Language*)>\n"
                     "<!ELEMENT Language (Lemma*)>\n"
                     "<!ELEMENT Lemma (Sense*)>\n<!ATTLIST Lemma LemmaSign CDATA #IMPLIED>\n"
                     "<!-- ATTDATA LDATA,L,#IMPLIED,ltr -->\n<!ATTLIST Lemma Kind CDATA #IMPLIED>\n"
                     "<!-- ATTDATA LDATA,Never,#IMPLIED,ltr -->\n<!ATTLIST Lemma Other CDATA #IMPLIED>\n"
                     "<!ELEMENT Sense (#PCDATA)>\n]>\n<kelvonilexicon><dtd>" +
                         sDTDChildren +
                         "</dtd><Dictionary><Language id=\"5\" Name=\"en\"><Lemma LemmaSign=\"a\"/></Language>"
                         "</Dictionary></kelvonilexicon>\n");
}
}

// Special roles are kept in file order and applied to the section of their
// number: a sense role needs no attribute, the other roles do; attribute
// order does not matter, an unknown attribute drops the record with one
// message, and roles of a missing section or an unknown kind are never
// applied.
TEST(XMLSchemaRecords, SpecialRolesGoToTheirSectionAsTheRecordsSay)
{
    // The kinds as the checks below show them: 0 is a term role, 1 frequency, 2 sense, 3 the
    // output headword and 4 notes. The second record lacks its attribute and gives the warning.
    // The fourth has its attributes in another order and is accepted. The fifth has one attribute
    // too many and is dropped as a whole, and the last two name a section and a kind that do not
    // exist.
    const std::string sPath = SchemaRecordsFile(
        "<specialtypes>"
        "<special type=\"2\" section=\"5\" elem=\"Sense\"/>"
        "<special type=\"0\" section=\"5\" elem=\"Lemma\"/>"
        "<special type=\"3\" section=\"5\" attr=\"LemmaSign\" elem=\"Lemma\"/>"
        "<special section=\"5\" type=\"4\" attr=\"Kind\" elem=\"Lemma\"/>"
        "<special type=\"1\" section=\"5\" attr=\"LemmaSign\" elem=\"Lemma\" extra=\"x\"/>"
        "<special type=\"0\" section=\"9\" attr=\"LemmaSign\" elem=\"Lemma\"/>"
        "<special type=\"7\" section=\"5\" attr=\"LemmaSign\" elem=\"Lemma\"/>"
        "</specialtypes>");
    tsFreshDoc d;
    CXMLImporter imp;
    ASSERT_EQ(0, Load(imp, d.doc, sPath)) << Errors(imp);
    // The whole list is compared, so these two messages, in file order, are all there is. The
    // records for section 9 and of kind 7 are passed over without a word.
    const std::vector<std::wstring> aWant = {L"Warning: Special type element with missing attributes",
                                             L"Invalid attribute type \"extra\" on special type element."};
    EXPECT_EQ(aWant, imp.GetLoadErrors()) << Errors(imp);
    tcDTD* pDTD = d.doc.GetDTD();
    tcElement* pLemma = pDTD->FindElementByName(L"Lemma");
    tcElement* pSense = pDTD->FindElementByName(L"Sense");
    ASSERT_TRUE(pLemma && pSense);
    const unsigned nLemmaSign = pLemma->FindAttributeByName(L"LemmaSign")->GetID();
    const unsigned nKind = pLemma->FindAttributeByName(L"Kind")->GetID();
    tcLanguage* pSection = d.doc.GetDictionary()->GetLanguage(0);
    // A new section starts with the schema's default roles; the file's
    // roles are appended to them.
    auto Has = [](const std::vector<tcAttributeDesc>& a, unsigned nElement, unsigned nAttribute) {
        // Counts the matches and does not stop at the first, so a role that was applied twice
        // fails the test as well.
        return std::count_if(a.begin(), a.end(), [&](const tcAttributeDesc& x) {
            return x.idElement == nElement && x.idAttribute == nAttribute;
        });
    };
    // Attribute 0 means that the role rests on the element alone, which a sense role is allowed to
    // do.
    EXPECT_EQ(1, Has(pSection->m_aSenseDesc, pSense->GetID(), 0));
    EXPECT_EQ(1, Has(pSection->m_aOutputLemmaSignDesc, pLemma->GetID(), nLemmaSign));
    EXPECT_EQ(1, Has(pSection->m_aNotesDesc, pLemma->GetID(), nKind));
    EXPECT_EQ(0, Has(pSection->m_aTEDesc, pLemma->GetID(), nLemmaSign))
        << "the term role of section 9 has no section to go to";
    EXPECT_NE(nLemmaSign, pSection->m_FreqDesc.idAttribute) << "the record with the extra attribute is dropped";
}

// Lists read into one list per name, move the next list ID past their own,
// bind the attributes declared with their name and refuse items and labels
// whose IDs are no numbers: an item as a load error and a visible warning,
// a label as a visible warning only.
TEST(XMLSchemaRecords, ListsItemsAndLabelsFollowTheirRules)
{
    unsigned nNext = 0;
    {
        // Asks a blank document for its first free list ID instead of fixing a number here. The
        // scope ends before the real load, so the two documents never exist side by side.
        tsFreshDoc d0;
        nNext = d0.doc.GetDTD()->GetNextListID();
    }
    const std::string sNext = std::to_string(nNext);
    // Both lists are called "L", but the second has an ID 40 higher. The items "a" and "b" come
    // from different list elements, and "x" and "y" stand where a number is needed, so one item
    // and one label are to be refused.
    const std::string sPath = SchemaRecordsFile(
        "<dtdlist id=\"" + sNext + "\" name=\"L\"><dtdlistitem id=\"1\" name=\"a\"/></dtdlist>"
        "<dtdlist id=\"" + std::to_string(nNext + 40) + "\" name=\"L\"><dtdlistitem id=\"2\" name=\"b\"/>"
        "<dtdlistitem id=\"x\" name=\"c\"/>"
        "<listlabelset name=\"S\"><listlabel listitemid=\"1\" name=\"A\"/><listlabel listitemid=\"y\" name=\"z\"/>"
        "</listlabelset></dtdlist>");
    tsFreshDoc d;
    CXMLImporter imp;
    std::string sOut;
    // An ASSERT inside the lambda leaves only the lambda, so after a failed load the checks below
    // still run. The log is captured because the refused label can be seen nowhere else.
    sOut = tCaptureLog([&] { ASSERT_EQ(0, Load(imp, d.doc, sPath)) << Errors(imp); });
    // One load error, for the item. The label is looked for among the visible warnings further
    // down, where the item has to appear too.
    EXPECT_EQ(std::vector<std::wstring>{L"dtdlistitem: Invalid list item ID (x,c)"}, imp.GetLoadErrors())
        << Errors(imp);
    const std::vector<std::string> aWarnings = tVisibleWarnings(sOut);
    EXPECT_EQ(1, std::count_if(aWarnings.begin(), aWarnings.end(), [](const std::string& s) {
                  return s.find("dtdlistitem: Invalid list item ID (x,c)") != std::string::npos;
              })) << sOut;
    EXPECT_EQ(1, std::count_if(aWarnings.begin(), aWarnings.end(), [](const std::string& s) {
                  return s.find("listlabel: Invalid list item ID (y,z)") != std::string::npos;
              })) << sOut;
    tcDTD* pDTD = d.doc.GetDTD();
    tcAttrList* pList = pDTD->FindListByName(L"L");
    ASSERT_TRUE(pList);
    EXPECT_EQ(nNext, pList->GetID()) << "the second list of the name is read into the first";
    // The refused item is gone and the other two stand in file order, although they were read from
    // two list elements.
    ASSERT_EQ(2u, pList->GetNumItems());
    EXPECT_EQ(std::wstring(L"a"), pList->GetItemText(0));
    EXPECT_EQ(std::wstring(L"b"), pList->GetItemText(1));
    ASSERT_EQ(1u, pList->GetNumLabelSets());
    EXPECT_EQ(1u, pList->GetLabelSet(0)->GetNumLabels());
    EXPECT_EQ(std::wstring(L"A"), pList->GetLabelSet(0)->GetLabelByID(1));
    tcElement* pLemma = pDTD->FindElementByName(L"Lemma");
    ASSERT_TRUE(pLemma);
    EXPECT_EQ(pList, pLemma->FindAttributeByName(L"Kind")->GetList());
    tcAttrList* pNever = pLemma->FindAttributeByName(L"Other")->GetList();
    ASSERT_TRUE(pNever) << "a list the file never gives is made empty";
    EXPECT_EQ(std::wstring(L"Never"), pNever->GetName());
    EXPECT_EQ(0u, pNever->GetNumItems());
    // With n as the first free ID, the file's list takes n and moves the next one to n + 1, which
    // the empty list "Never" then gets, leaving n + 2. The ID n + 40 moved nothing, since its list
    // was read into the first.
    EXPECT_EQ(nNext + 1, pNever->GetID()) << "the file's list of the next list ID moved it one higher";
    EXPECT_EQ(nNext + 2, pDTD->GetNextListID());
}
// ---------------------------------------------------------------------------
// The native reader on the writer's documents

class XMLRoundTrip : public ::testing::TestWithParam<bool>
{
};

// Runs once with references written by ID and once by text. Both forms have to lead to the same
// document, so the expected values do not depend on the parameter.
TEST_P(XMLRoundTrip, WrittenDocumentLoadsToAnEqualTree)
{
    qxml::tcXMLTestDoc t(true);
    const std::string sPath = WrittenXML(t.doc, qtest::MakeTempDir("xmlround") + "/doc.xml", GetParam());
    tsFreshDoc d;
    CXMLImporter imp;
    ASSERT_EQ(0, Load(imp, d.doc, sPath)) << Errors(imp);
    // Covers the entries; what follows covers the schema, which the entry lines do not show.
    EXPECT_EQ(DocText(t.doc), DocText(d.doc)) << Errors(imp);

    tcDTD* pDTD = d.doc.GetDTD();
    tcElement* pEntry = pDTD->GetElementByID(4);
    ASSERT_TRUE(pEntry);
    EXPECT_EQ(std::wstring(L"Entry"), pEntry->GetName());
    struct
    {
        // Each attribute stands for another pair of type and default. Most of these cannot be said
        // in a plain attribute declaration, so they survive only if the writer's metadata and the
        // reader agree.
        const wchar_t* sName;
        teType eType;
        teDefaultType eDefault;
    } aAttrs[] = {{L"POS", ATTR_LIST, ATTRDEF_IMPLIED},         {L"Usage", ATTR_LISTN, ATTRDEF_IMPLIED},
                  {L"Status", ATTR_CDATA, ATTRDEF_FIXED},       {L"Script", ATTR_LUASCRIPT, ATTRDEF_IMPLIED},
                  {L"Weight", ATTR_NDATA, ATTRDEF_REQUIRED},    {L"Sound", ATTR_CDATA, ATTRDEF_SOUNDFILE},
                  {L"Sorted.usage", ATTR_LISTNS, ATTRDEF_IMPLIED}, {L"Changed", ATTR_NDATA, ATTRDEF_DATECHANGED}};
    for (const auto& a : aAttrs)
    {
        tcAttribute* p = pEntry->FindAttributeByName(a.sName);
        ASSERT_TRUE(p) << tToUTF8(a.sName);
        EXPECT_EQ(a.eType, p->GetType()) << tToUTF8(a.sName);
        EXPECT_EQ(a.eDefault, p->GetDefaultType()) << tToUTF8(a.sName);
    }
    EXPECT_TRUE(pEntry->FindAttributeByName(L"POS")->TestFlag(ATTRFLAG_RTL));
    EXPECT_EQ(std::wstring(L"draft"), pEntry->FindAttributeByName(L"Status")->GetDefault());
    tcAttribute* pHom = pEntry->FindAttributeByName(L"HomonymNumber");
    ASSERT_TRUE(pHom);
    // The homonym number has a fixed attribute ID of its own, so it is checked by number as well
    // as by name.
    EXPECT_EQ(6u, pHom->GetID());
    tcAttrList* pPOS = pDTD->FindListByName(L"Part of speech");
    ASSERT_TRUE(pPOS);
    EXPECT_EQ(2u, pPOS->GetNumItems());
    ASSERT_EQ(1u, pPOS->GetNumLabelSets());
    // The label is fetched by the item ID of the source document, so the check also shows that
    // items keep their IDs on the way through the file.
    EXPECT_EQ(std::wstring(L"Substantiv"), pPOS->GetLabelSet(0)->GetLabelByID(t.nNoun));
    ASSERT_TRUE(pDTD->FindListByName(L"Usage, \"label\""));
    // The same list object and not just an equal one: the attribute must be bound to the list of
    // the schema, or later changes to the list would pass it by.
    EXPECT_EQ(pPOS, pEntry->FindAttributeByName(L"POS")->GetList());
    ASSERT_TRUE(pDTD->GetCrossRefTypeByID(2));
    EXPECT_EQ(std::wstring(L"Compare"), pDTD->GetCrossRefTypeByID(2)->GetName());
    ASSERT_EQ(1u, pDTD->GetNumRefLabelSets());
    // The label contains angle brackets and so shows that such characters are escaped on writing
    // and decoded again on reading.
    EXPECT_EQ(std::wstring(L"cf. <all>"), pDTD->GetRefLabelSet(0)->GetLabelP(2));
    ASSERT_TRUE(pDTD->FindElementByName(L"Pre"));

    // Special roles of the first section, and xml:space kept in Pre.
    tcLanguage* pFirst = d.doc.GetDictionary()->GetLanguage(0);
    ASSERT_EQ(1u, pFirst->m_aSenseDesc.size());
    EXPECT_EQ(5u, pFirst->m_aSenseDesc[0].idElement);
    EXPECT_EQ(pEntry->FindAttributeByName(L"Weight")->GetID(), pFirst->m_FreqDesc.idAttribute);
    std::vector<tcNode*> aPre;
    d.doc.GetDictionary()->FindDescendantsOfElementType(pDTD->FindElementByName(L"Pre")->GetID(), aPre);
    ASSERT_EQ(1u, aPre.size());
    EXPECT_EQ(std::wstring(L"  two  blanks "), static_cast<tcText*>(aPre[0]->GetChild(0))->GetTextStr());

    // Every node ID once, the allocator above all of them.
    std::vector<unsigned> aIDs;
    CollectIDs(d.doc.GetDictionary(), aIDs);
    std::set<unsigned> ids(aIDs.begin(), aIDs.end());
    // Equal sizes mean that no ID occurs twice. The dictionary itself is among the collected
    // nodes, so the set cannot be empty and taking its largest member is valid.
    EXPECT_EQ(aIDs.size(), ids.size());
    EXPECT_GT(d.doc.GetIDAssigner()->GetNextID(), *ids.rbegin());
}

// Documents found by the document XML's fuzz harness: read, written again
// in both reference forms and read back, each is the document it was.
TEST(XMLRoundTrip, DocumentsOfTheFuzzHarnessReadBackTheSame)
{
    // The first load gives the reference text. The document is then written and read again, and
    // the second reading has to match the first. Each file goes through both reference forms with
    // fresh documents, so nothing carries over from one form to the other.
    for (const char* sName : {"xmlexport_refs_two_types.xml", "xmlexport_ids_section_name_declared_otherwise.xml"})
        for (bool bRefsAsText : {false, true})
        {
            SCOPED_TRACE(std::string(sName) + (bRefsAsText ? " text" : " ids"));
            tsFreshDoc a;
            CXMLImporter impA;
            ASSERT_EQ(0, Load(impA, a.doc, std::string(QUARN_TEST_DATA_DIR) + "/" + sName)) << Errors(impA);
            const std::vector<std::wstring> aRead = DocText(a.doc);
            // Both sections keep their names, whatever the schema calls the attribute.
            EXPECT_EQ(1, std::count(aRead.begin(), aRead.end(), L"section English"));
            EXPECT_EQ(1, std::count(aRead.begin(), aRead.end(), L"section German"));
            const std::string sPath = WrittenXML(a.doc, qtest::MakeTempDir("xmlfuzzcases") + "/doc.xml", bRefsAsText);
            tsFreshDoc b;
            CXMLImporter impB;
            ASSERT_EQ(0, Load(impB, b.doc, sPath)) << Errors(impB);
            EXPECT_EQ(aRead, DocText(b.doc)) << qtest::ReadFile(sPath);
        }
}

// A "see" and a "cf." to one entry stay two references of their own types,
// the sense with the one that names it.
TEST(XMLCrossReferences, TwoTypesToOneTargetStayApart)
{
    tsFreshDoc d;
    CXMLImporter imp;
    ASSERT_EQ(0, Load(imp, d.doc, std::string(QUARN_TEST_DATA_DIR) + "/xmlexport_refs_two_types.xml")) << Errors(imp);
    const std::vector<std::wstring> aText = DocText(d.doc);
    ASSERT_GE(aText.size(), 2u);
    // Index 0 is the section line, so 1 is the first entry. The expected part reads: second
    // "pear", type 1, with one sense, followed by the same target with type 2 and no sense. Had
    // the two records been merged, there would be one arrow and one type.
    EXPECT_NE(std::wstring::npos, aText[1].find(L" ->pear#2:1/1 ->pear#2:2/0")) << aText[1];
}

// Searches the first section only and gives the first entry with that headword, or null. Where a
// headword has homonyms, the tests here look the entries up in another way.
tcEntry* EntryByLemma(tcDocument& doc, const wchar_t* sLemma)
{
    tcLanguage* pSection = doc.GetDictionary()->GetLanguage(0);
    for (int i = 0; pSection && i < pSection->GetNumEntries(); ++i)
        if (pSection->GetEntry(i)->GetLemmaSignL() == sLemma)
            return pSection->GetEntry(i);
    return nullptr;
}

// A value typed into a field comes back from the document XML as typed:
// line breaks and tabs as character references, ampersands escaped once.
// Numeric references stand for their characters in the file and come back
// as those characters; references to the document's entities stay
// references, as in a text.
TEST(XMLRoundTrip, AttributeValuesComeBackAsTyped)
{
    const struct
    {
        const wchar_t* sTyped;
        const wchar_t* sRead;
    } aCases[] = {
        {L"R&D", L"R&D"},
        {L"a < b > c", L"a < b > c"},
        // The reader declares the predefined names as the document's
        // entities: an "&" of the file that would start one is written as
        // the document's "&amp;", which shows the character.
        {L"&amp;", L"&amp;amp;"},
        {L"AT&T &nbsp;", L"AT&T &nbsp;"},
        {L"tab\there", L"tab\there"},
        {L"two\nlines", L"two\nlines"},
        {L"cr\rhere", L"cr\rhere"},
        {L"\"quoted\" 'too'", L"\"quoted\" 'too'"},
        {L"&#233;", L"\u00E9"},
        {L"x &abbr; y", L"x &abbr; y"},
        // "lt" is one of this document's entities, "gt" is not.
        {L"&lt;b&gt;", L"<b&amp;gt;"},
    };
    const std::string sDir = qtest::MakeTempDir("xmlvalues");
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(tToUTF8(c.sTyped));
        // A new source document for each case, so the value set for one case cannot be taken for
        // the result of the next.
        qxml::tcXMLTestDoc t(true);
        tcEntry* pApple = EntryByLemma(t.doc, L"apple");
        ASSERT_TRUE(pApple);
        tcAttribute* pKind = pApple->GetElement()->FindAttributeByName(L"Kind");
        ASSERT_TRUE(pKind);
        pApple->SetAttributeS(pKind, c.sTyped);
        const std::string sPath = WrittenXML(t.doc, sDir + "/values.xml", false);
        tsFreshDoc d;
        CXMLImporter imp;
        ASSERT_EQ(0, Load(imp, d.doc, sPath)) << Errors(imp);
        tcEntry* pRead = EntryByLemma(d.doc, L"apple");
        ASSERT_TRUE(pRead);
        // Looked up again, because an attribute belongs to the schema of its own document. The
        // pointer found in the source means nothing in the document that was read.
        tcAttribute* pReadKind = pRead->GetElement()->FindAttributeByName(L"Kind");
        ASSERT_TRUE(pReadKind);
        EXPECT_EQ(std::wstring(c.sRead), pRead->GetAttributeDisplayAsString(pReadKind, L","));
    }
}

INSTANTIATE_TEST_SUITE_P(ReferenceForms, XMLRoundTrip, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "ByText" : "ByID"; });

// Headword and notes roles on an element alone are written without "attr".
TEST(XMLRoundTrip, ElementOnlyRolesLoadWithoutErrors)
{
    qxml::tcXMLTestDoc t(true);
    // Adds a notes role on type 9 and an output headword role on type 5, both with attribute 0,
    // which stands for the element alone. They are added before writing, as the file is the only
    // thing the second document gets to see.
    t.pFirst->m_aNotesDesc.push_back(tcAttributeDesc(9, 0));
    t.pFirst->m_aOutputLemmaSignDesc.push_back(tcAttributeDesc(5, 0));
    const std::string sPath = WrittenXML(t.doc, qtest::MakeTempDir("xmlroles") + "/doc.xml", false);
    tsFreshDoc d;
    CXMLImporter imp;
    ASSERT_EQ(0, Load(imp, d.doc, sPath));
    // The result 0 alone would not be enough: a role refused for its missing attribute would leave
    // a message here and still let the load succeed.
    EXPECT_TRUE(imp.GetLoadErrors().empty()) << Errors(imp);
    tcLanguage* pFirst = d.doc.GetDictionary()->GetLanguage(0);
    auto Has = [](const std::vector<tcAttributeDesc>& a, unsigned nElement) {
        for (const tcAttributeDesc& x : a)
            if (x.idElement == nElement && x.idAttribute == 0)
                return true;
        return false;
    };
    // The types are found by name in the document that was read, so the check holds even if the
    // reader numbers them differently from the source.
    tcElement* pPre = d.doc.GetDTD()->FindElementByName(L"Pre");
    tcElement* pSense = d.doc.GetDTD()->FindElementByName(L"Sense");
    ASSERT_TRUE(pPre && pSense);
    EXPECT_TRUE(Has(pFirst->m_aNotesDesc, pPre->GetID()));
    EXPECT_TRUE(Has(pFirst->m_aOutputLemmaSignDesc, pSense->GetID()));
}

// A termbase read from a TBX file whose concepts and terms carry ids of
// their own: written as document XML, every tag is XML (the node ID under
// the prefixed name where the type has an "id"), the internal DTD declares
// both, and the program's own import gives back the ids and the references.
namespace
{
// Element name and own "id" of every element node, in tree order.
std::vector<std::wstring> OwnIDs(tcNode* p)
{
    // Uses a stack of its own instead of recursion. A type without an "id" gives a dash and one
    // whose "id" is unset gives an empty text, so the two differ in a comparison.
    std::vector<std::wstring> a;
    std::vector<tcNode*> aStack{p};
    while (!aStack.empty())
    {
        tcNode* n = aStack.back();
        aStack.pop_back();
        if (!n->IsElementNode())
            continue;
        tcAttribute* pID = n->GetElement()->FindAttributeByName(L"id");
        const std::wstring sOwn = pID ? n->GetAttributeDisplayAsString(pID, L",") : L"-";
        a.push_back(std::wstring(n->GetElementName()) + L"=" + sOwn);
        // The children are kept in a local because the two reverse iterators must come from one
        // and the same container. They are pushed from last to first, so the first child is on top
        // and is visited next, which gives tree order.
        const tcNodeChildren aChildren = n->GetChildren();
        for (auto it = aChildren.rbegin(); it != aChildren.rend(); ++it)
            aStack.push_back(*it);
    }
    return a;
}

// Finds an entry by the id the termbase gave it, which stays the same across a round trip, while
// node IDs need not. It is null if no entry has that id, and also if the entry type has no such
// attribute, in which case the loop does not start.
tcEntry* EntryWithOwnID(tcDocument& doc, const wchar_t* sID)
{
    tcLanguage* pSection = doc.GetDictionary()->GetLanguage(0);
    tcAttribute* pID = doc.GetDTD()->GetElementByID(4)->FindAttributeByName(L"id");
    for (int i = 0; pID && i < pSection->GetNumEntries(); ++i)
        if (pSection->GetEntry(i)->GetAttributeDisplayAsString(pID, L",") == sID)
            return pSection->GetEntry(i);
    return nullptr;
}

// The target's own id and the referenced sense's own id, per reference.
std::vector<std::wstring> ReferencesOf(tcEntry* pEntry)
{
    // The first line of OwnIDs is the node itself, ahead of whatever lies below it, so taking the
    // front gives the name and id of the target or sense. A target that cannot be found becomes
    // "?", and a sense that cannot be found is left out.
    std::vector<std::wstring> a;
    ForEachReference(pEntry, [&](tcReferences* r, int i) {
        tcEntry* pTarget = r->GetRefEntry(i);
        const unsigned nEntryID = r->GetRefEntryID(i);
        std::wstring s = pTarget ? OwnIDs(pTarget).front() : L"?";
        for (int k = 0; k < r->GetNumRefSenses(nEntryID); ++k)
            if (tcNode* pSense = r->GetRefSense(nEntryID, k))
                s += L" " + OwnIDs(pSense).front();
        a.push_back(s);
    });
    return a;
}
}

TEST(XMLRoundTrip, TermbaseWithIdsOfItsOwnIsValidXMLAndReadsBack)
{
    // Interaction is switched off before the TBX importer is made, so that no question waits for a
    // user. The old setting is put back at the end, since the application object is shared with
    // the tests that follow.
    const bool bOld = tApp()->GetNoUserInteraction();
    tApp()->SetNoUserInteraction(true);
    Init_TBXImporter();
    _tGUID type{};
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"TBXImporter", type));
    tsFreshDoc t;
    {
        // The registry hands out an importer that the caller owns. The scope ends its life once
        // the document is detached and before the test starts to change that document.
        std::unique_ptr<tcIO> pIO(g_pIORegistry->AllocateIO(type));
        pIO->AttachDoc(&t.doc);
        pIO->OpenDatasource(
            tFromUTF8(std::string(QUARN_TEST_DATA_DIR) + "/tbx/weblate-fr-extended-metadata.tbx").c_str());
        int nPercent = 0;
        wchar_t sMessage[64] = {0};
        ASSERT_EQ(0, pIO->LoadDictionary(nPercent, sMessage));
        pIO->DetachDoc();
    }
    // A reference from the first concept to the third and its English term.
    tcElement* pRefsType = AddElement(&t.doc, L"References", NODE_REFERENCES, 6, 0, false, nullptr);
    AddElementChild(&t.doc, t.doc.GetDTD()->GetElementByID(4), pRefsType, CHILD_ZEROORONE, 0);
    t.doc.GetDTD()->AddCrossRefType(new tcRefType(1, L"See"));
    tcEntry* pFirst = EntryWithOwnID(t.doc, L"e001");
    tcEntry* pThird = EntryWithOwnID(t.doc, L"e003");
    ASSERT_TRUE(pFirst && pThird);
    tcNode* pThirdTerm = pThird->GetChild(0);
    ASSERT_EQ(L"en=e003-en", OwnIDs(pThirdTerm).front());
    // Terms stand as senses here, so that a reference can name one.
    t.doc.GetDictionary()->GetLanguage(0)->m_aSenseDesc.push_back(tcAttributeDesc(pThirdTerm->GetElementTypeID(), 0));
    tcReferences* pRefs = static_cast<tcReferences*>(t.doc.AllocateElementByID(6, true, false));
    // A reference is stored by node IDs, of the entry, the sense and then the type. The ids from
    // the termbase play no part in it, which is why both kinds of ID have to come through the file
    // side by side.
    pRefs->AddRefSense(pThird->GetID(), pThirdTerm->GetID(), 1);
    pFirst->AddChildLast(pRefs);
    const std::vector<std::wstring> aWantRefs = {L"Entry=e003 en=e003-en"};
    // The same list is expected after reading. Checking it on the source first makes sure that a
    // later failure comes from the file and not from how the reference was built.
    ASSERT_EQ(aWantRefs, ReferencesOf(pFirst));

    const std::string sDir = qtest::MakeTempDir("xmlownid");
    const std::string sPath = WrittenXML(t.doc, sDir + "/termbase.xml", false);
    const std::string sXML = qtest::ReadFile(sPath);
    // The entry's tag carries both: the node ID under the prefixed name and the termbase's id as
    // plain "id". Two attributes of one name on a tag would not be well-formed XML.
    EXPECT_NE(std::string::npos, sXML.find("<Entry kelvonilex__id=\"" + std::to_string(pFirst->GetID()) +
                                          "\" id=\"e001\">"));
    EXPECT_NE(std::string::npos, sXML.find("<!ATTLIST Entry kelvonilex__id CDATA #IMPLIED>\n"));
    // The references type has no "id" of its own, so here the plain name is free and holds the
    // node ID.
    EXPECT_NE(std::string::npos, sXML.find("<References id=\""));
    std::string sOut;
    // The first run checks that the file is well-formed, the second checks it against its internal
    // DTD as well. The output has to be empty too, since xmllint can print a warning and still
    // report success.
    EXPECT_EQ(0, qxml::RunCommand("xmllint --noout --nonet " + qxml::Quote(sPath), &sOut)) << sOut;
    EXPECT_EQ("", sOut);
    EXPECT_EQ(0, qxml::RunCommand("xmllint --noout --nonet --valid " + qxml::Quote(sPath), &sOut)) << sOut;
    EXPECT_EQ("", sOut);

    // Read back: the ids are the schema's own again, the references find
    // their concept and term through the node IDs.
    {
        tsFreshDoc d;
        CXMLImporter imp;
        ASSERT_EQ(0, Load(imp, d.doc, sPath)) << Errors(imp);
        EXPECT_TRUE(imp.GetLoadErrors().empty()) << Errors(imp);
        EXPECT_EQ(OwnIDs(t.doc.GetDictionary()), OwnIDs(d.doc.GetDictionary()));
        // The prefixed attribute belongs to the file format. If the reader took its declaration
        // for an ordinary one, each type would gain an attribute that its source never had.
        for (unsigned i = 0; i < d.doc.GetDTD()->GetNumElements(); ++i)
            EXPECT_EQ(nullptr, d.doc.GetDTD()->GetElement(static_cast<int>(i))->FindAttributeByName(L"kelvonilex__id"));
        tcEntry* pRead = EntryWithOwnID(d.doc, L"e001");
        ASSERT_TRUE(pRead);
        EXPECT_EQ(aWantRefs, ReferencesOf(pRead));
    }

    // Written without node IDs, a plain "id" is the type's own, as the
    // entry XML parser reads it.
    {
        tcExportXML w;
        tsXMLExportOptions o;
        SExportOptions eo;
        // Without node IDs nothing competes for the plain name, so the prefixed one should not
        // appear on the tags, while the termbase's ids stay. References are not compared here,
        // because by ID they have nothing to refer to.
        eo.bNoIdExport = true;
        const std::string sNoIDs = sDir + "/noids.xml";
        ASSERT_EQ(0, w.WriteXML(&t.doc, W(sNoIDs).c_str(), eo, &o)) << tToUTF8(w.GetLastError());
        const std::string sText = qtest::ReadFile(sNoIDs);
        EXPECT_EQ(std::string::npos, sText.find("kelvonilex__id=\""));
        EXPECT_NE(std::string::npos, sText.find(" id=\"e001\""));
        tsFreshDoc d;
        CXMLImporter imp;
        ASSERT_EQ(0, Load(imp, d.doc, sNoIDs)) << Errors(imp);
        EXPECT_EQ(OwnIDs(t.doc.GetDictionary()), OwnIDs(d.doc.GetDictionary()));
        EXPECT_TRUE(EntryWithOwnID(d.doc, L"e003"));
    }

    // A file of the earlier form, where "id" is the node ID and the type's
    // own id is unset, still reads with its references.
    std::string sOldForm = sXML;
    // Removes the termbase's ids, which all start with "e00". The search for the closing quotation
    // mark starts at n + 6, inside the value. For " id=", quote, "e001", quote, it finds n + 9, so
    // ten characters go, the blank in front included. Each round removes what it found, so the
    // loop ends.
    for (size_t n; (n = sOldForm.find(" id=\"e00")) != std::string::npos;)
        sOldForm.erase(n, sOldForm.find('"', n + 6) + 1 - n);
    // Only now does the prefixed name become the plain one. In the other order the tags would for
    // a while hold two "id" attributes, and the first loop is what keeps them down to one. The
    // declarations are shortened as well, which leaves "id" declared twice for some types.
    for (size_t n; (n = sOldForm.find("kelvonilex__id")) != std::string::npos;)
        sOldForm.erase(n, std::strlen("kelvonilex__"));
    const std::string sOldPath = sDir + "/old.xml";
    qtest::WriteFile(sOldPath, sOldForm);
    {
        tsFreshDoc d;
        CXMLImporter imp;
        ASSERT_EQ(0, Load(imp, d.doc, sOldPath)) << Errors(imp);
        // That form declared "id" twice where the type had one of its own.
        for (const std::wstring& e : imp.GetLoadErrors())
            EXPECT_NE(std::wstring::npos, e.find(L"attribute 'id' has already been declared")) << tToUTF8(e);
        tcLanguage* pSection = d.doc.GetDictionary()->GetLanguage(0);
        ASSERT_EQ(3, pSection->GetNumEntries());
        std::vector<tcNode*> aRefs;
        d.doc.GetDictionary()->FindDescendantsOfClassType(NODE_REFERENCES, aRefs);
        ASSERT_EQ(1u, aRefs.size());
        tcReferences* r = static_cast<tcReferences*>(aRefs[0]);
        ASSERT_EQ(1u, r->GetNumRefEntries());
        tcEntry* pTarget = r->GetRefEntry(0);
        ASSERT_TRUE(pTarget);
        tcNode* pTerm = pTarget->GetChild(0);
        ASSERT_TRUE(pTerm);
        // The termbase's ids were cut out of this file, so the target has to be recognised by the
        // text of its term.
        tcAttribute* pTermText = pTerm->GetElement()->FindAttributeByName(L"Term");
        ASSERT_TRUE(pTermText);
        EXPECT_EQ(L"combo box", pTerm->GetAttributeDisplayAsString(pTermText, L","));
        ASSERT_EQ(1, r->GetNumRefSenses(r->GetRefEntryID(0)));
        // Compares the node itself: the sense found through the reference is the very term under
        // the target entry and not a copy or another node with the same text.
        EXPECT_EQ(pTerm, r->GetRefSense(r->GetRefEntryID(0), 0));
    }
    Done_TBXImporter();
    tApp()->SetNoUserInteraction(bOld);
}

// Loads a document and then merges a near copy of it into the same one, so that practically all
// IDs of the second file are taken already. What was open has to stay as it was and the newcomers
// have to give way.
TEST(XMLMerge, OverlappingIDsStayUniqueAndTheOpenSchemaIsKept)
{
    qxml::tcXMLTestDoc t(true);
    const std::string sPath = WrittenXML(t.doc, qtest::MakeTempDir("xmlmerge") + "/doc.xml", false);
    // A second file whose container type has its own name.
    std::string sOther = qtest::ReadFile(sPath);
    for (const std::string& s : {std::string("References"), std::string("Language")})
    {
        const std::string sTo = s == "References" ? "Refs" : "Language";
        // The name is replaced in tags and declarations alike, so the second file stays consistent
        // in itself. The search goes on behind the text just put in and so cannot find its own
        // result again.
        for (size_t n = 0; (n = sOther.find(s, n)) != std::string::npos; n += sTo.size())
            sOther.replace(n, s.size(), sTo);
    }
    const size_t nNameAt = sOther.find("Name=\"German\"");
    ASSERT_NE(std::string::npos, nNameAt);
    // Name, equals sign, two quotation marks and "German" make 13 characters. "French" is as long,
    // so the rest of the file does not move.
    sOther.replace(nNameAt, 13, "Name=\"French\"");
    const std::string sOtherPath = WriteTemp("other.xml", sOther);

    tsFreshDoc d;
    {
        CXMLImporter imp;
        ASSERT_EQ(0, Load(imp, d.doc, sPath)) << Errors(imp);
    }
    // The schema pointer and the type with ID 6 are kept across the merge and compared afterwards,
    // which shows that the open schema is carried on and not replaced by an equal one.
    tcDTD* pDTD = d.doc.GetDTD();
    const unsigned nTypes = pDTD->GetNumElements();
    tcElement* pRefsType = pDTD->GetElementByID(6);
    ASSERT_TRUE(pRefsType);
    std::vector<tcNode*> aRefsBefore;
    d.doc.GetDictionary()->FindDescendantsOfClassType(NODE_REFERENCES, aRefsBefore);
    const size_t nEntriesBefore = DocText(d.doc).size();
    {
        CXMLImporter imp;
        ASSERT_EQ(0, Load(imp, d.doc, sOtherPath, true)) << Errors(imp);
    }
    EXPECT_EQ(pRefsType, pDTD->GetElementByID(6)) << "the open container type stays";
    EXPECT_EQ(std::wstring(L"References"), pDTD->GetElementByID(6)->GetName());
    // The merge may add types to the schema, but it must not take any away.
    EXPECT_GE(pDTD->GetNumElements(), nTypes);
    // Nodes from before the merge have to be in the tree still, and the same objects: entries that
    // were open are not rebuilt.
    for (tcNode* p : aRefsBefore)
        EXPECT_TRUE(d.doc.GetDictionary()->FindDescendant(p));
    // A section whose name is open already takes in the entries from the file, so the first one
    // now holds those of both loads. French is new and is appended as the third, while German
    // stays as it was.
    ASSERT_EQ(3, d.doc.GetDictionary()->GetNumSections());
    EXPECT_EQ(std::wstring(L"French"), d.doc.GetDictionary()->GetLanguage(2)->GetName().ToStdWstring());
    EXPECT_EQ(6, d.doc.GetDictionary()->GetLanguage(0)->GetNumEntries());
    EXPECT_GT(DocText(d.doc).size(), nEntriesBefore);
    std::vector<unsigned> aIDs;
    CollectIDs(d.doc.GetDictionary(), aIDs);
    std::set<unsigned> ids(aIDs.begin(), aIDs.end());
    EXPECT_EQ(aIDs.size(), ids.size()) << "node IDs are unique after the merge";
    EXPECT_GT(d.doc.GetIDAssigner()->GetNextID(), *ids.rbegin());
    // The merged references resolved to the merged entries.
    std::vector<tcNode*> aRefs;
    d.doc.GetDictionary()->FindDescendantsOfClassType(NODE_REFERENCES, aRefs);
    // One references node comes from each load, and both have their three targets. The merged one
    // refers to entries whose IDs changed on the way in, so its references must have been carried
    // over to the new IDs.
    ASSERT_EQ(2u, aRefs.size());
    for (tcNode* p : aRefs)
        EXPECT_EQ(3u, static_cast<tcReferences*>(p)->GetNumRefEntries());
}

// ---------------------------------------------------------------------------
// Cross-references by text

TEST(XMLCrossReferences, TextFormsResolveHomonymsAndSenseLists)
{
    // The source entry stands ahead of its targets, so the references can be resolved only once
    // the entries have been read. They cover a target without a homonym number, a list with a
    // range, a reversed range, zero, a number after a prefix, a sense that does not exist and a
    // headword that does not exist. After them come an unknown type label and a sense without a
    // lemma around it.
    const std::string sPath = WriteTemp(
        "refs.xml",
        "<Dictionary><Language Name=\"x\">"
        "<Lemma LemmaSign=\"src\"><References>"
        "<reftypegroup reftype=\"SEE\">"
        "<reference target=\"pear\"/>"
        "<reference target=\"pear\" homonym=\"2\" senses=\"2, 4-5\"/>"
        "<reference target=\"pear\" homonym=\"2\" senses=\"5-3\"/>"
        "<reference target=\"pear\" homonym=\"2\" senses=\"0\"/>"
        "<reference target=\"pear\" homonym=\"2\" senses=\"x:3\"/>"
        "<reference target=\"pear\" homonym=\"2\" senses=\"9\"/>"
        "<reference target=\"none\"/>"
        "</reftypegroup>"
        "<reftypegroup reftype=\"nosuchlabel\"><reference target=\"pear\"/></reftypegroup>"
        "<refsense senseid=\"1\"/>"
        "</References></Lemma>"
        "<Lemma LemmaSign=\"pear\" HomonymNumber=\"1\"><Sense/></Lemma>"
        "<Lemma LemmaSign=\"pear\" HomonymNumber=\"2\"><Sense/><Sense/><Sense/><Sense/><Sense/></Lemma>"
        "</Language></Dictionary>");
    tsFreshDoc d;
    CXMLImporter imp;
    ASSERT_EQ(0, Load(imp, d.doc, sPath)) << Errors(imp);
    tcLanguage* pSection = d.doc.GetDictionary()->GetLanguage(0);
    // Checked access: if the headword is not found, an exception fails the test here and no
    // invalid pointer is used.
    tcEntry* pSrc = pSection->FindEntries(L"src").at(0);
    std::vector<tcEntry*> aPears = pSection->FindEntries(L"pear");
    ASSERT_EQ(2u, aPears.size());
    // The order in which homonyms are returned is not relied on; the number decides which of the
    // two is meant.
    tcEntry* pPear2 = aPears[0]->GetHomNum() == 2 ? aPears[0] : aPears[1];
    std::vector<tcNode*> aRefs;
    pSrc->FindDescendantsOfClassType(NODE_REFERENCES, aRefs);
    ASSERT_EQ(1u, aRefs.size());
    tcReferences* r = static_cast<tcReferences*>(aRefs[0]);
    ASSERT_TRUE(r->HasRefEntry(pPear2->GetID()));
    // 2, 4, 5 then 5, then 1, then 3; sense 9 is missing.
    std::vector<unsigned> aSenses;
    // Turns the stored sense IDs back into positions counted from 1, as the file counts them,
    // since the IDs themselves are given out during the load and cannot be written down here.
    for (int n = 0; n < r->GetNumRefSenses(pPear2->GetID()); ++n)
    {
        const unsigned nID = r->GetRefSenseID(pPear2->GetID(), n);
        for (unsigned k = 0; k < pPear2->GetNumChildren(); ++k)
            if (pPear2->GetChild(static_cast<int>(k))->GetID() == nID)
                aSenses.push_back(k + 1);
    }
    std::set<unsigned> senses(aSenses.begin(), aSenses.end());
    // Compared as a set, so it does not matter that sense 5 is named twice. The zero is read as
    // the first sense, and only the 9 is left over and reported below.
    EXPECT_EQ((std::set<unsigned>{1, 2, 3, 4, 5}), senses);
    EXPECT_TRUE(AnyErrorContains(imp, L"sense number #9 of entry id")) << Errors(imp);
    EXPECT_TRUE(AnyErrorContains(imp, L"lemma #none , as no such lemma exists.")) << Errors(imp);
    EXPECT_TRUE(AnyErrorContains(imp, L"invalid type provided [nosuchlabel]")) << Errors(imp);
    EXPECT_TRUE(AnyErrorContains(imp, L"refsense with no reflemma specified, not added.")) << Errors(imp);
}

TEST(XMLCrossReferences, ManyReferencesByIDResolveThroughTheIDMap)
{
    const int nEntries = 2000;
    std::string s = "<kelvonilexicon><Dictionary id=\"1\"><Language id=\"2\" Name=\"x\">";
    for (int i = 0; i < nEntries; ++i)
    {
        // Each entry takes three IDs: number 0 gets 100 for itself, 101 for its sense and 102 for
        // its references, and number 1 starts at 103. The references of entry 0 thus name 103 and
        // sense 104. The modulo sends the last one, 6097, back to 100, so both forward and
        // backward references occur.
        const int nID = 100 + i * 3;
        s += "<Lemma id=\"" + std::to_string(nID) + "\" LemmaSign=\"w" + std::to_string(i) + "\"><Sense id=\"" +
             std::to_string(nID + 1) + "\"/><References id=\"" + std::to_string(nID + 2) + "\"><reflemma lemmaid=\"" +
             std::to_string(100 + ((i + 1) % nEntries) * 3) + "\" type=\"1\"><refsense senseid=\"" +
             std::to_string(100 + ((i + 1) % nEntries) * 3 + 1) + "\"/></reflemma></References></Lemma>";
    }
    s += "</Language></Dictionary></kelvonilexicon>";
    const std::string sPath = WriteTemp("byid.xml", s);
    tsFreshDoc d;
    CXMLImporter imp;
    ASSERT_EQ(0, Load(imp, d.doc, sPath)) << Errors(imp);
    // No message at all: one reference that found no target among the 2000 would show here, before
    // the nodes are looked at one by one.
    EXPECT_TRUE(imp.GetLoadErrors().empty()) << Errors(imp);
    std::vector<tcNode*> aRefs;
    d.doc.GetDictionary()->FindDescendantsOfClassType(NODE_REFERENCES, aRefs);
    ASSERT_EQ(static_cast<size_t>(nEntries), aRefs.size());
    for (tcNode* p : aRefs)
    {
        tcReferences* r = static_cast<tcReferences*>(p);
        ASSERT_EQ(1u, r->GetNumRefEntries());
        EXPECT_EQ(1, r->GetNumRefSenses(r->GetRefEntryID(0)));
    }
}

// Entries of a file out of headword order still load sorted; of two nodes
// given one ID in the file the later is the one a reference by ID finds.
TEST(XMLCrossReferences, RepeatedFileIDsResolveToTheLaterNodeAndEntriesLoadSorted)
{
    // ID 10 is given to "pear" and then to "quince", and 11 to a sense of each. The references of
    // "banana" name 10 with sense 11, which fits "quince", and 20 with sense 11, which is a sense
    // but not one of that entry.
    const std::string sPath = WriteTemp(
        "repeated.xml",
        "<kelvonilexicon><Dictionary id=\"1\"><Language id=\"2\" Name=\"x\">"
        "<Lemma id=\"10\" LemmaSign=\"pear\"><Sense id=\"11\"/></Lemma>"
        "<Lemma id=\"20\" LemmaSign=\"apple\"><Sense id=\"21\"/></Lemma>"
        "<Lemma id=\"10\" LemmaSign=\"quince\"><Sense id=\"11\"/><Sense id=\"12\"/></Lemma>"
        "<Lemma id=\"30\" LemmaSign=\"banana\"><References id=\"31\">"
        "<reflemma lemmaid=\"10\" type=\"1\"><refsense senseid=\"11\"/></reflemma>"
        "<reflemma lemmaid=\"20\" type=\"1\"><refsense senseid=\"11\"/></reflemma>"
        "</References></Lemma>"
        "<Lemma id=\"40\" LemmaSign=\"apple\"/>"
        "</Language></Dictionary></kelvonilexicon>");
    tsFreshDoc d;
    CXMLImporter imp;
    ASSERT_EQ(0, Load(imp, d.doc, sPath)) << Errors(imp);
    tcLanguage* pSection = d.doc.GetDictionary()->GetLanguage(0);
    std::vector<std::wstring> aHeadwords;
    for (int i = 0; i < pSection->GetNumEntries(); ++i)
        aHeadwords.push_back(pSection->GetEntry(i)->GetLemmaSign());
    EXPECT_EQ((std::vector<std::wstring>{L"apple", L"apple", L"banana", L"pear", L"quince"}), aHeadwords);
    // The two apples keep the file's order.
    EXPECT_EQ(1u, pSection->GetEntry(0)->GetNumChildren());
    // The first apple of the file has a sense and the second has none, so the number of children
    // tells which of the two equal headwords comes first.
    EXPECT_EQ(0u, pSection->GetEntry(1)->GetNumChildren());
    tcEntry* pQuince = pSection->FindEntries(L"quince").at(0);
    tcEntry* pApple = pSection->GetEntry(0);
    std::vector<tcNode*> aRefs;
    pSection->FindEntries(L"banana").at(0)->FindDescendantsOfClassType(NODE_REFERENCES, aRefs);
    ASSERT_EQ(1u, aRefs.size());
    tcReferences* r = static_cast<tcReferences*>(aRefs[0]);
    ASSERT_EQ(2u, r->GetNumRefEntries());
    // The reference is checked against the ID the node has now. At least one of the two nodes
    // cannot have kept the 10 from the file, so that number would prove nothing.
    EXPECT_TRUE(r->HasRefEntry(pQuince->GetID()));
    EXPECT_TRUE(r->HasRefEntry(pApple->GetID()));
    ASSERT_EQ(1, r->GetNumRefSenses(pQuince->GetID()));
    EXPECT_EQ(pQuince->GetChild(0)->GetID(), r->GetRefSenseID(pQuince->GetID(), 0));
    // Sense 11 is now quince's, not apple's.
    EXPECT_EQ(0, r->GetNumRefSenses(pApple->GetID()));
    EXPECT_TRUE(AnyErrorContains(imp, L"no such sense exists under this entry")) << Errors(imp);
}

// ---------------------------------------------------------------------------
// Diagnostics and hostile input

TEST(XMLDiagnostics, MalformedSnippetsGiveErrorsWithLineAndColumn)
{
    // Covers a wrong end tag, a file that ends inside a tag, an empty file, an attribute given
    // twice and an undeclared entity. In each case the parser gives up, so the result is -1 and
    // the flag that stops parsing is still set after the load. The duplicate attribute stands on
    // the second line, which its message has to name.
    struct
    {
        const char* sText;
        int nResult;
        const wchar_t* sExpect;
    } aCases[] = {
        // A file read part of the way is not opened.
        {"<Dictionary>\n<Language Name=\"x\">\n<Lemma LemmaSign=\"a\"></Language>", -1, L"Fatal error in file"},
        {"<Dictionary", -1, L"Fatal error in file"},
        {"", -1, L"Fatal error in file"},
        {"<?xml version=\"1.0\"?>\n<a b=\"1\" b=\"2\"/>", -1, L"at line 2 , column"},
        {"<Dictionary>&undefined;</Dictionary>", -1, L"Fatal error in file"},
    };
    for (const auto& c : aCases)
    {
        const std::string sPath = WriteTemp("bad.xml", c.sText);
        tsFreshDoc d;
        CXMLImporter imp;
        EXPECT_EQ(c.nResult, Load(imp, d.doc, sPath)) << c.sText;
        EXPECT_TRUE(AnyErrorContains(imp, c.sExpect)) << c.sText << "\n" << Errors(imp);
        EXPECT_TRUE(imp.m_bStopParsing) << c.sText;
    }
}

TEST(XMLDiagnostics, HostileEntitiesGiveLoadErrorsOnly)
{
    const std::string sDir = qtest::MakeTempDir("xmlhostile");
    // A text that occurs in none of the documents themselves. If one of the entity cases took in
    // the content of this file, the text would appear among the entries read.
    qtest::WriteFile(sDir + "/secret.txt", "TOPSECRET");
    struct
    {
        const char* sName;
        std::string sText;
    } aCases[] = {
        {"local file", "<!DOCTYPE Dictionary [<!ENTITY x SYSTEM \"" + sDir +
                           "/secret.txt\">]><Dictionary><Language><Lemma LemmaSign=\"a\"><Sense>&x;</Sense></Lemma>"
                           "</Language></Dictionary>"},
        {"file URL", "<!DOCTYPE Dictionary [<!ENTITY x SYSTEM \"file://" + sDir +
                         "/secret.txt\">]><Dictionary><Language><Lemma LemmaSign=\"a\"><Sense>&x;</Sense></Lemma>"
                         "</Language></Dictionary>"},
        {"parent folder", "<!DOCTYPE Dictionary [<!ENTITY x SYSTEM \"../" +
                              sDir.substr(sDir.rfind('/') + 1) +
                              "/secret.txt\">]><Dictionary><Language><Lemma LemmaSign=\"a\"><Sense>&x;</Sense>"
                              "</Lemma></Language></Dictionary>"},
        {"http DTD", "<!DOCTYPE Dictionary SYSTEM \"http://127.0.0.1:9/x.dtd\"><Dictionary><Language>"
                     "<Lemma LemmaSign=\"a\"><Sense>t</Sense></Lemma></Language></Dictionary>"},
        {"missing DTD", "<!DOCTYPE Dictionary SYSTEM \"nosuch.dtd\"><Dictionary><Language>"
                        "<Lemma LemmaSign=\"a\"><Sense>t</Sense></Lemma></Language></Dictionary>"},
        {"entity bomb", "<!DOCTYPE Dictionary [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
                        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">"
                        "]><Dictionary><Language><Lemma LemmaSign=\"a\"><Sense>&h;</Sense></Lemma></Language>"
                        "</Dictionary>"},
    };
    for (const auto& c : aCases)
    {
        // The document lies one folder below the text file, so relative names in it are taken from
        // there.
        const std::string sPath = sDir + "/sub/doc.xml";
        qtest::MakeTempDir("unused");
        ::mkdir((sDir + "/sub").c_str(), 0700);
        qtest::WriteFile(sPath, c.sText);
        tsFreshDoc d;
        CXMLImporter imp;
        // The result is not checked, because it differs between the cases: some files open and
        // others are refused. What counts is what ended up in the document.
        Load(imp, d.doc, sPath);
        std::wstring sAll;
        // A refused file may leave no dictionary. The collected text then stays empty and the two
        // checks after it hold by themselves.
        if (tcDictionary* pRoot = d.doc.GetDictionary())
        {
            for (int i = 0; i < pRoot->GetNumSections(); ++i)
                for (int e = 0; e < pRoot->GetLanguage(i)->GetNumEntries(); ++e)
                    sAll += pRoot->GetLanguage(i)->GetEntry(e)->GenerateXML(true, false, true);
        }
        EXPECT_EQ(std::wstring::npos, sAll.find(L"TOPSECRET")) << c.sName;
        // The parser stops expanding at its limit; what came before stays.
        EXPECT_LT(sAll.size(), 2000000u) << c.sName;
        // A short text alone could also mean that the reference was quietly dropped, so for this
        // case a load error is required as well.
        if (std::string(c.sName) == "entity bomb")
        {
            EXPECT_FALSE(imp.GetLoadErrors().empty()) << c.sName;
        }
        // A DTD that cannot be had is no reason to refuse the document: its entry is read without
        // it.
        if (std::string(c.sName) == "missing DTD" || std::string(c.sName) == "http DTD")
        {
            ASSERT_TRUE(d.doc.GetDictionary()) << c.sName << "\n" << Errors(imp);
            EXPECT_EQ(1, d.doc.GetDictionary()->GetLanguage(0)->GetNumEntries()) << c.sName;
        }
    }
}

// An entity the parser cannot expand, and the root inside the root, are
// damage in the document XML too: refused, naming the entity or element
// and its line.
TEST(XMLDiagnostics, UndeclaredEntitiesAndNestedRootsAreRefusedNamingThem)
{
    const std::string sLemma = "<Lemma LemmaSign=\"a\"><Sense>s</Sense></Lemma>";
    const struct
    {
        // In the first case the file names an external DTD that is not there. XML then does not
        // make an undeclared entity a fatal error, because the DTD might have declared it, so the
        // parser goes on and the reader has to refuse the file itself. The second case has no DTD,
        // and the same message is expected there. Line numbers count from 1.
        std::string sText;
        // Empty: the file opens.
        const wchar_t* sError;
    } aCases[] = {
        {"<!DOCTYPE Dictionary SYSTEM \"nosuch.dtd\">\n<Dictionary><Language>\n<Lemma LemmaSign=\"a\">"
         "<Sense>x&nbsp;y</Sense></Lemma></Language></Dictionary>",
         L"the entity 'nbsp' used on line 3 is not declared in the file"},
        {"<Dictionary><Language>\n<Lemma LemmaSign=\"a\"><Sense>x&nbsp;y</Sense></Lemma></Language></Dictionary>",
         L"the entity 'nbsp' used on line 2 is not declared in the file"},
        {"<!DOCTYPE Dictionary [<!ENTITY co \"Company\">]><Dictionary><Language><Lemma LemmaSign=\"a\">"
         "<Sense>&co;</Sense></Lemma></Language></Dictionary>",
         L""},
        {"<Dictionary><Language>" + sLemma + "\n<Dictionary><Language>" + sLemma +
             "</Language></Dictionary></Language></Dictionary>",
         L"the root element 'Dictionary' appears again on line 2"},
        {"<Dictionary><Language>" + sLemma + "</Language>\n\n<Dictionary/><Language>" + sLemma +
             "</Language></Dictionary>",
         L"the root element 'Dictionary' appears again on line 3"},
        {"<kelvonilexicon><Dictionary><Language>\n<kelvonilexicon/>" + sLemma +
             "</Language></Dictionary></kelvonilexicon>",
         L"the root element 'kelvonilexicon' appears again on line 2"},
        {"<kelvonilexicon><Dictionary><Language>\n<Dictionary/>" + sLemma +
             "</Language></Dictionary></kelvonilexicon>",
         L"the root element 'Dictionary' appears again on line 2"},
    };
    for (const auto& c : aCases)
    {
        tsFreshDoc d;
        CXMLImporter imp;
        const int n = Load(imp, d.doc, WriteTemp("doc.xml", c.sText));
        if (!*c.sError)
        {
            EXPECT_EQ(n, 0) << c.sText << "\n" << Errors(imp);
            continue;
        }
        EXPECT_EQ(n, -1) << c.sText;
        EXPECT_TRUE(AnyErrorContains(imp, c.sError)) << c.sText << "\n" << Errors(imp);
    }
    // Any XML may repeat its root's name inside.
    tsFreshDoc d;
    // The generic importer does not apply the rule of the single root, since its root can be of
    // any name and may nest.
    CGenericXMLImporterTest imp;
    EXPECT_EQ(Load(imp, d.doc, WriteTemp("generic.xml", "<a><b><a>x</a></b></a>")), 0) << Errors(imp);
}

TEST(XMLEntityResolver, ServesRelativeNamesFromTheSchemaFoldersInOrder)
{
    const std::string sRoot = qtest::MakeTempDir("xmlresolver");
    // The three paths are globals used by the whole program. They are kept here and put back at
    // the end, so that later tests find the real folders again.
    const wxString sOldApp = g_sAppPath, sOldData = g_sDataPath, sOldLib = g_sLibDataPath;
    g_sAppPath = wxString(W(sRoot + "/app"));
    g_sDataPath = wxString(W(sRoot + "/data"));
    g_sLibDataPath = wxString(W(sRoot + "/nolib"));
    for (const char* s : {"/app", "/app/Resources", "/app/Data", "/data", "/data/Schemas", "/doc"})
        ::mkdir((sRoot + s).c_str(), 0700);
    // The same name lies both in a schema folder and beside the document, so the answer shows
    // which of the two is asked first.
    qtest::WriteFile(sRoot + "/data/Schemas/x.dtd", "");
    qtest::WriteFile(sRoot + "/doc/x.dtd", "");
    qtest::WriteFile(sRoot + "/doc/own.dtd", "");
    CXMLEntityResolver resolver(W(sRoot + "/doc"));
    EXPECT_EQ(W(sRoot + "/data/Schemas/x.dtd"), resolver.Resolve(L"x.dtd"));
    // Written after the resolver was made and after it has answered once. It still finds the new
    // file, so folders are searched at each call, and the program's resources come before the data
    // folder.
    qtest::WriteFile(sRoot + "/app/Resources/x.dtd", "");
    EXPECT_EQ(W(sRoot + "/app/Resources/x.dtd"), resolver.Resolve(L"x.dtd"));
    // Exists only beside the document, so that folder is searched too, but after the schema
    // folders.
    EXPECT_EQ(W(sRoot + "/doc/own.dtd"), resolver.Resolve(L"own.dtd"));
    EXPECT_EQ(4u, CXMLImporter::GetSchemaFolders().size()) << "a missing library folder is not searched";
    // Names that climb to a parent folder, absolute paths and URLs give an empty string, even
    // where the file exists, as with the first one. So do an empty name and one that is found in
    // no folder.
    for (const wchar_t* s : {L"../doc/own.dtd", L"/etc/passwd", L"http://example.org/x.dtd", L"file:///etc/passwd",
                             L"a/../../x.dtd", L"", L"nosuch.dtd"})
        EXPECT_EQ(std::wstring(), resolver.Resolve(s)) << tToUTF8(s);
    g_sAppPath = sOldApp;
    g_sDataPath = sOldData;
    g_sLibDataPath = sOldLib;
}

TEST(XMLProgress, CancelStopsTheLoadAndKeepsWhatWasRead)
{
    std::string s = "<Dictionary><Language Name=\"x\">";
    // More entries than the first progress step needs, so the load is stopped in the middle and
    // not at its end.
    for (int i = 0; i < 90000; ++i)
        s += "<Lemma LemmaSign=\"e" + std::to_string(i) + "\"/>";
    s += "</Language></Dictionary>";
    const std::string sPath = WriteTemp("big.xml", s);
    tsFreshDoc d;
    CXMLImporter imp;
    tcStoppingProgress progress(3); // root, section, then the first step
    imp.SetProgressInterface(&progress);
    // Stopping is not a failure: the result is 0 and the document can be used with what it has.
    ASSERT_EQ(0, Load(imp, d.doc, sPath)) << Errors(imp);
    // Exactly three calls: after the answer "stop" the progress interface is not asked again.
    ASSERT_EQ(3u, progress.m_asTexts.size());
    // The elements are the root, the section and 79,999 entry tags, 80,001 in all. The entry whose
    // tag has just been counted is not loaded yet, so the entries are one behind.
    EXPECT_EQ(std::wstring(L"Loading ... (loaded 79,998 entries, 80,001 elements)"), progress.m_asTexts[2]);
    EXPECT_TRUE(AnyErrorContains(imp, L"WARNING: Loading stopped before completion due to user cancellation"));
    EXPECT_EQ(1u, imp.GetLoadErrors().size()) << Errors(imp);
    // The 80,001st tag is the 79,999th entry, which is not made.
    EXPECT_EQ(79998, d.doc.GetDictionary()->GetLanguage(0)->GetNumEntries());
}

// ---------------------------------------------------------------------------
// The generic importer

TEST(GenericXMLImport, WithoutADTDTheSchemaFollowsTheInstances)
{
    // The root's children come as b, b, c, b. The last b does not fit after c, which gives a
    // second relation for b or, with the preference, opens the type to text. The attributes of c
    // are in reverse name order to show that they are sorted.
    const std::string sPath =
        WriteTemp("generic.xml", "<a x=\"1\" id=\"7\"><b>t\tx</b><b/><c z=\"2\" y=\"3\"/><b/></a>");
    for (bool bPrefer : {false, true})
    {
        tsFreshDoc d;
        CGenericXMLImporterTest imp;
        // Off, so that "id" is read as an ordinary attribute. The root's value 7 must then be
        // found as text, and the root's type keeps ID 1.
        imp.m_bUseIDAttribute = false;
        imp.m_Options.m_bPreferPCDATAToSecondChild = bPrefer;
        ASSERT_EQ(0, Load(imp, d.doc, sPath)) << Errors(imp);
        tcDTD* pDTD = d.doc.GetDTD();
        tcElement* pA = pDTD->FindElementByName(L"a");
        ASSERT_TRUE(pA);
        EXPECT_EQ(1u, pA->GetID());
        EXPECT_EQ(NODE_DICTIONARY, pA->GetClass());
        EXPECT_EQ(bPrefer ? 2u : 3u, pA->GetNumChildren());
        EXPECT_EQ(bPrefer, pA->AllowsPCDATA());
        tcElement* pC = pDTD->FindElementByName(L"c");
        ASSERT_TRUE(pC);
        ASSERT_EQ(2u, pC->GetNumAttributes());
        EXPECT_EQ(std::wstring(L"y"), pC->GetAttribute(0)->GetName()) << "attributes in name order";
        tcDictionary* pRoot = d.doc.GetDictionary();
        ASSERT_TRUE(pRoot);
        EXPECT_EQ(std::wstring(L"1"), pRoot->GetAttributeSByName(L"x"));
        EXPECT_EQ(std::wstring(L"7"), pRoot->GetAttributeSByName(L"id"));
        // All four instances are kept either way; the preference changes the schema and not the
        // content.
        EXPECT_EQ(4u, pRoot->GetNumChildren());
        // The generic importer cleans text by the same rule as the native one, so the tab between
        // the letters is dropped.
        EXPECT_EQ(std::wstring(L"tx"), static_cast<tcText*>(pRoot->GetChild(0)->GetChild(0))->GetTextStr());
        EXPECT_EQ(L"XML", d.doc.GetDocumentType());
    }
}

TEST(GenericXMLImport, WithADTDTheDeclaredModelIsUsed)
{
    const std::string sPath = WriteTemp(
        "genericdtd.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE a [\n<!ELEMENT a (b*,c?)>\n<!ELEMENT b (#PCDATA)>\n"
                          "<!ELEMENT c EMPTY>\n<!ATTLIST c k (on|off) \"on\">\n]>\n<a><b>x</b><b>y</b><c k=\"off\"/></a>");
    tsFreshDoc d;
    CGenericXMLImporterTest imp;
    imp.m_bUseIDAttribute = false;
    ASSERT_EQ(0, Load(imp, d.doc, sPath)) << Errors(imp);
    // The content agrees with the declarations in full, so here not a single message is accepted.
    EXPECT_TRUE(imp.GetLoadErrors().empty()) << Errors(imp);
    tcDTD* pDTD = d.doc.GetDTD();
    tcElement* pA = pDTD->FindElementByName(L"a");
    ASSERT_TRUE(pA);
    ASSERT_EQ(2u, pA->GetNumChildren()) << "instances in declared order add no relation";
    EXPECT_EQ(CHILD_ZEROORONE, pA->GetChildRelation(1)->eConstraint);
    tcElement* pC = pDTD->FindElementByName(L"c");
    ASSERT_TRUE(pC);
    tcAttribute* pK = pC->FindAttributeByName(L"k");
    ASSERT_TRUE(pK);
    EXPECT_EQ(ATTR_LIST, pK->GetType());
    // The third child is the c element. Its value "off" differs from the declared default "on", so
    // the check cannot pass on the default.
    tcNode* pNode = d.doc.GetDictionary()->GetChild(2);
    EXPECT_EQ(pK->GetList()->FindByText(L"off"), pNode->GetAttributeListID(pK));
}

// ---------------------------------------------------------------------------
// Registration

TEST(XMLImporterRegistration, BothTypesRegisterAndGoAgain)
{
    // A registry of the test's own takes the place of the global one, so registering and removing
    // leave the program's importers alone. The old pointer has to be put back before the test
    // returns, because the local registry ends with it.
    tcIORegistry* pOld = g_pIORegistry;
    tcIORegistry registry;
    g_pIORegistry = &registry;
    Init_XMLImporter();
    Init_GenericXMLImporter();
    _tGUID type{};
    ASSERT_TRUE(registry.GetIOTypeFromTag(L"XMLImporter", type));
    // The two types are plain structures without a comparison used here, so their bytes are
    // compared.
    EXPECT_EQ(0, memcmp(&type, &g_XMLImporterGUID, sizeof type));
    ASSERT_TRUE(registry.GetIOTypeFromTag(L"xmlgeneric", type));
    EXPECT_EQ(std::wstring(L"Generic XML-mode XML importer [beta]"), registry.GetIOName(type));
    // Without a user the factories show nothing and read the stored options.
    const bool bOld = tApp()->GetNoUserInteraction();
    tApp()->SetNoUserInteraction(true);
    // The type is still the generic one from the second lookup, so this makes a generic importer.
    // Interaction is off just for this call.
    std::unique_ptr<tcIO> pIO(registry.AllocateIO(type));
    tApp()->SetNoUserInteraction(bOld);
    ASSERT_TRUE(dynamic_cast<CGenericXMLImporterTest*>(pIO.get()));
    EXPECT_FALSE(static_cast<CGenericXMLImporterTest*>(pIO.get())->m_bUseIDAttribute);
    Done_XMLImporter();
    Done_GenericXMLImporter();
    EXPECT_FALSE(registry.GetIOTypeFromTag(L"XMLImporter", type));
    EXPECT_FALSE(registry.GetIOTypeFromTag(L"xmlgeneric", type));
    g_pIORegistry = pOld;
}

// ---------------------------------------------------------------------------
// The program opens a written document from its command line.

TEST(XMLImportEndToEnd, TheProgramOpensADocumentXMLFile)
{
    const std::string sHome = qtest::MakeTempDir("wqterm-xml");
    const std::string sFile = sHome + "/doc.xml";
    // Works on a copy in the folder that also serves as the program's home, so the run leaves the
    // shared test data as it is.
    qtest::WriteFile(sFile, qtest::ReadFile(std::string(QUARN_TEST_DATA_DIR) + "/xmlexport_ids.xml"));
    // The path is put in quotation marks because the arguments are handed over as one command
    // line, where a blank in the folder's name would split it.
    const qe2e::tsRun r = qe2e::tRunAutoExit("'" + sFile + "'", sHome);
    ASSERT_EQ(r.nExit, 0) << r.sStdout;
    std::string sAll;
    for (const std::string& s : r.aLines)
        sAll += s + "\n";
    // This line proves that the native importer was chosen for the file, and the two below it that
    // both sections were opened with their entries.
    EXPECT_NE(sAll.find("XMLImporter:Load:sizeof(XMLCh)=2"), std::string::npos) << sAll;
    EXPECT_NE(sAll.find("Section window opened: English, 3 entries"), std::string::npos) << sAll;
    EXPECT_NE(sAll.find("Section window opened: German, 1 entries"), std::string::npos) << sAll;
}

// With a user the native importer's factory shows the options once before
// it reads them.
TEST(XMLImporterRegistration, TheOptionsDialogShowsTheImporterSettings)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "needs a display";
    qtest::LoadEnglishCatalogueOnce();
    // The settings have to be declared before the factory is called, since it reads the stored
    // options and the last check depends on one of them.
    tDeclareStartupSettings(*tGetOptions());
    tcVantorAppContext* pApp = tApp();
    const bool bOld = pApp->GetNoUserInteraction();
    pApp->SetNoUserInteraction(false);
    std::vector<std::wstring> asTitles;
    // Stands in for the user: it is called with the dialog, records its title and closes it as
    // cancelled, so the modal call returns. Events are run for a moment first, so the dialog is
    // drawn before a picture is taken, which happens only if the folder for screenshots is set.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        asTitles.push_back(pDialog->GetTitle().ToStdWstring());
        qtest::PumpEvents(100);
        if (const char* sShot = std::getenv("QUARN_SCREENSHOT_DIR"))
            qtest::SaveScreenshot((std::string(sShot) + "/xml_import_options.png").c_str());
        pDialog->EndModal(wxID_CANCEL);
    });
    std::unique_ptr<tcIO> pIO(AllocateIO_XMLImporter());
    // Removed as soon as the factory is done. The driver refers to a local list of this test and
    // must not be called after the test has ended.
    tPromptSetDialogDriver(nullptr);
    pApp->SetNoUserInteraction(bOld);
    ASSERT_TRUE(dynamic_cast<CXMLImporter*>(pIO.get()));
    // One title means that the dialog was shown once, neither skipped nor repeated after it was
    // cancelled.
    ASSERT_EQ(1u, asTitles.size());
    EXPECT_EQ(std::wstring(L"XML Import Options"), asTitles[0]);
    // Cancelling still gives the importer, with the stored options.
    EXPECT_TRUE(static_cast<CXMLImporter*>(pIO.get())->m_Options.m_bAutoSort);
}

