// The TBX writer and its token tables; the TMX, XLIFF and SRX writers.
#include "io/vkExportInterchange.h"
#include "io/vkExportTBX.h"

#include "foundation/vkUtils.h"
#include "io/vkKelvoniDTD.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkLanguage.h"
#include "model/vkSchemaEdit.h"

#include "../../support/XMLExportFixture.h"
#include "vkTestSupport.h"

#include "../../support/DocTestSupport.h"
#include "../../support/vkNativeLoad.h"

#include <gtest/gtest.h>

#include <wx/mstream.h>
#include <unistd.h>

using namespace qxml;

namespace
{
using tcDataPath = qdoc::tcDataPathScope;

// A termbase: entries holding term elements named after languages (each
// with a "Term" attribute) with a note child, and a plain note child.
struct tcTermbase
{
    // Declared before doc, so it is in place when the document is built and goes away after it.
    tcDataPath path;
    tcDocument doc;
    tcDictionary* pRoot = nullptr;
    tcLanguage* pSection = nullptr;

    // Declares the schema first, because the nodes further down are allocated from its types by id
    // or name.
    tcTermbase()
    {
        doc.CreateDoc(L"Termbase");
        tcDTD& dtd = *doc.GetDTD();
        // The ids 1, 2 and 4 are fixed, as nodes are allocated by these numbers below. The other
        // types take the next free id.
        tcElement* pDict = AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
        AddAttr(pDict, 1, ATTR_CDATA, L"Name");
        tcElement* pLang = AddType(dtd, L"Language", 2, NODE_SECTION);
        AddAttr(pLang, 1, ATTR_CDATA, L"Name");
        AddAttr(pLang, 4, ATTR_CDATA, L"AlphabetQuicklinks");
        tcElement* pEntry = AddType(dtd, L"Entry", 4, NODE_ENTRY);
        AddAttr(pEntry, 1, ATTR_CDATA, L"LemmaSign");
        // The first two names are written with a language code, "en" and "de". The third has none,
        // so its langSet is expected without xml:lang.
        for (const wchar_t* s : {L"English", L"German", L"Klingonish"})
        {
            tcElement* pTerm = AddType(dtd, s, dtd.AssignTypeID(), NODE_NODE);
            // Must stay the first attribute of the type, because Term() sets whatever stands at
            // index 0.
            AddAttr(pTerm, dtd.AssignTypeID(), ATTR_CDATA, L"Term");
            AddAttr(pTerm, dtd.AssignTypeID(), ATTR_LIST, L"Gender");
            pEntry->AddChildElement(pTerm, CHILD_ZEROORMORE, 0);
        }
        tcElement* pNote = AddType(dtd, L"note", dtd.AssignTypeID(), NODE_NODE, ELEMENTFLAG_PCDATA);
        // First for the same reason: Note() fills the attribute at index 0.
        AddAttr(pNote, dtd.AssignTypeID(), ATTR_CDATA, L"type");
        AddAttr(pNote, dtd.AssignTypeID(), ATTR_NDATA, L"rank");
        tcElement* pGrp = AddType(dtd, L"descripGrp", dtd.AssignTypeID(), NODE_NODE);
        pGrp->AddChildElement(pNote, CHILD_ZEROORMORE, 0);
        pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        doc.SetDictionary(pRoot);
        pSection = static_cast<tcLanguage*>(doc.AllocateElementByID(2, true, false));
        pSection->SetName(L"Terms");
        pRoot->AddChildLast(pSection);
        // A second section with one entry of its own, so an export of this termbase holds one
        // termEntry more than the test adds.
        tcLanguage* pOther = static_cast<tcLanguage*>(doc.AllocateElementByID(2, true, false));
        pOther->SetName(L"Other");
        pRoot->AddChildLast(pOther);
        // Written after the first section's concepts, in the same body.
        tcEntry* pOtherEntry = Entry(pOther);
        Term(pOtherEntry, L"English", L"second section");
    }
    // Empties the document, and then what it keeps of deleted nodes, while the members are still
    // alive.
    ~tcTermbase()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    // Appends to the first section unless told otherwise. The headword is the same for all
    // entries, and in the expected file of the first test it doesn't appear, since the terms come
    // from the language elements.
    tcEntry* Entry(tcNode* pSectionNode = nullptr)
    {
        tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4, true, false));
        e->SetLemmaSign(L"headword");
        (pSectionNode ? pSectionNode : pSection)->AddChildLast(e);
        return e;
    }
    // The type must already be declared in the schema under this name.
    tcNode* Node(tcNode* pParent, const wchar_t* sType)
    {
        tcNode* p = doc.AllocateElementByName(sType, true, false);
        pParent->AddChildLast(p);
        return p;
    }
    // Relies on the term being the first declared attribute of a language element.
    tcNode* Term(tcNode* pEntry, const wchar_t* sLang, const wchar_t* sTerm)
    {
        tcNode* p = Node(pEntry, sLang);
        p->SetAttributeSByID(p->GetElement()->GetAttribute(0)->GetID(), sTerm);
        return p;
    }
    // With the default empty type the note is expected without a type attribute, as in <note>entry
    // note</note>.
    tcNode* Note(tcNode* pParent, const wchar_t* sText, const wchar_t* sType = L"")
    {
        tcNode* p = Node(pParent, L"note");
        p->SetAttributeSByID(p->GetElement()->GetAttribute(0)->GetID(), sType);
        Text(doc, p, sText);
        return p;
    }
};

// Saves the schema and styles to memory, so two states of the document can be compared byte by
// byte.
std::vector<unsigned char> SchemaBytes(tcDocument& doc)
{
    wxMemoryOutputStream out;
    Save_DTDAndStyles(&out, &doc);
    std::vector<unsigned char> a(out.GetSize());
    out.CopyTo(a.data(), a.size());
    return a;
}

// The body of the file: everything after the header comments.
std::string Body(const std::string& s)
{
    size_t n = s.find("-->\n<");
    // Skips to the first tag after the comment naming the program, so versions in the header don't
    // matter. If the name is missing, both searches give npos and the whole text is returned.
    n = s.find("<", s.find("Kelvora"));
    return n == std::string::npos ? s : s.substr(n);
}

// Exports, checks with xmllint that the file is well-formed, and returns its bytes. The path is
// widened byte by byte, which is right for plain ASCII paths.
std::string WriteTBX(tcDocument& doc, const std::string& sPath)
{
    tcDictionary* pRoot = doc.GetDictionary();
    tsXMLExportOptions o;
    EXPECT_EQ(0, OutputTBX(&doc, *pRoot, std::wstring(sPath.begin(), sPath.end()).c_str(), SExportOptions(), &o));
    std::string sOut;
    EXPECT_EQ(0, RunCommand("xmllint --noout --nonet " + Quote(sPath), &sOut)) << sOut;
    return qtest::ReadFile(sPath);
}
}

TEST(ExportTBX, TigModeHeaderLangSetsAndLineBreaks)
{
    tcTermbase t;
    tcEntry* e = t.Entry();
    // The "%n" inside the value is a line break, and comes out as a line feed within <term>.
    tcNode* pEn1 = t.Term(e, L"English", L"apple%ntree");
    tcNode* pDef = t.Note(pEn1, L"fruit & tree", L"def");
    // Follows the text node in the same note. The text is escaped on writing, while the section
    // keeps its "<raw>" as it is.
    tcCDATA* pC = static_cast<tcCDATA*>(t.doc.AllocateCDataNode());
    pC->SetText(L"<raw>");
    pDef->AddChildLast(pC);
    // A second English term joins the langSet of the first as a further tig, without opening a new
    // langSet.
    t.Term(e, L"English", L"apple");
    t.Term(e, L"German", L"Apfel");
    t.Term(e, L"Klingonish", L"qa'");
    // Added after the terms, yet expected before the langSets, so the writer can't simply follow
    // the order of the children.
    t.Note(e, L"entry note");
    // Error nodes are placed directly in the entry and inside a note, to cover both levels.
    e->AddChildLast(t.doc.AllocateErrorNode());
    pDef->AddChildLast(t.doc.AllocateErrorNode());

    // The element count, the schema bytes and the node count are taken before the export and
    // compared after it, since writing must not alter the user's document.
    const unsigned nElements = t.doc.GetDTD()->GetNumElements();
    const std::vector<unsigned char> aSchema = SchemaBytes(t.doc);
    const unsigned nDescendants = static_cast<unsigned>(t.pRoot->GetNumDescendants());
    const std::string sDir = qtest::MakeTempDir("tbx");
    const std::string sFirst = WriteTBX(t.doc, sDir + "/a.tbx");
    // Compares the whole body, so order, indentation and omissions are fixed together. The host in
    // the encodingDesc is read from the program's own constant.
    EXPECT_EQ(Body(sFirst),
              "<martif type=\"TBX\" xml:lang=\"en\">\n"
              "\t<martifHeader>\n"
              "\t\t<fileDesc>\n"
              "\t\t\t<sourceDesc>\n"
              "\t\t\t\t<p/>\n"
              "\t\t\t</sourceDesc>\n"
              "\t\t</fileDesc>\n"
              "\t\t<encodingDesc>\n"
              "\t\t\t<p>" + tToUTF8(g_sTBXXCSHost) + "/fileadmin/standards/tbx/TBXXCSV02.XCS</p>\n"
              "\t\t</encodingDesc>\n"
              "\t</martifHeader>\n"
              "\t<text>\n"
              "\t\t<body>\n"
              "\t\t\t<termEntry>\n"
              "\t\t\t\t<note>entry note</note>\n"
              "\t\t\t\t<langSet xml:lang=\"en\">\n"
              "\t\t\t\t\t<tig>\n"
              "\t\t\t\t\t\t<term>apple\ntree</term>\n"
              "\t\t\t\t\t\t<note type=\"def\">fruit &amp; tree<![CDATA[<raw>]]></note>\n"
              "\t\t\t\t\t</tig>\n"
              "\t\t\t\t\t<tig>\n"
              "\t\t\t\t\t\t<term>apple</term>\n"
              "\t\t\t\t\t</tig>\n"
              "\t\t\t\t</langSet>\n"
              "\t\t\t\t<langSet xml:lang=\"de\">\n"
              "\t\t\t\t\t<tig>\n"
              "\t\t\t\t\t\t<term>Apfel</term>\n"
              "\t\t\t\t\t</tig>\n"
              "\t\t\t\t</langSet>\n"
              "\t\t\t\t<langSet>\n"
              "\t\t\t\t\t<tig>\n"
              "\t\t\t\t\t\t<term>qa'</term>\n"
              "\t\t\t\t\t</tig>\n"
              "\t\t\t\t</langSet>\n"
              "\t\t\t</termEntry>\n"
              "\t\t\t<termEntry>\n"
              "\t\t\t\t<langSet xml:lang=\"en\">\n"
              "\t\t\t\t\t<tig>\n"
              "\t\t\t\t\t\t<term>second section</term>\n"
              "\t\t\t\t\t</tig>\n"
              "\t\t\t\t</langSet>\n"
              "\t\t\t</termEntry>\n"
              "\t\t</body>\n"
              "\t</text>\n"
              "</martif>\n");
    // The plain note is written whole under termEntry, before the language
    // sections as TBX has the concept's data, and the root names the first
    // language. Error nodes have no element type and are left out.
    EXPECT_NE(std::string::npos, sFirst.find("<!-- Kelvora - TBX version 0.05 -->\n"));
    // The user's document is as it was: schema, tree, node count.
    EXPECT_EQ(nElements, t.doc.GetDTD()->GetNumElements());
    // Catches changes that leave the number of elements the same, such as an added attribute.
    EXPECT_EQ(aSchema, SchemaBytes(t.doc));
    EXPECT_EQ(nDescendants, static_cast<unsigned>(t.pRoot->GetNumDescendants()));
    // An equal second export shows that the first left nothing behind that affects writing.
    EXPECT_EQ(Body(sFirst), Body(WriteTBX(t.doc, sDir + "/b.tbx")));
}

TEST(ExportTBX, NtigModeAndHeaderEntry)
{
    tcTermbase t;
    tcDTD& dtd = *t.doc.GetDTD();
    // The types ntig and termGrp are declared without making a node of either, and the terms are
    // still expected inside them, where the first test has tig.
    AddType(dtd, L"ntig", dtd.AssignTypeID(), NODE_NODE);
    AddType(dtd, L"termGrp", dtd.AssignTypeID(), NODE_NODE);
    AddType(dtd, L"encodingDesc", dtd.AssignTypeID(), NODE_NODE);
    // This entry holds an encodingDesc, so its content is expected in the martifHeader in place of
    // the default one.
    tcEntry* pHeader = t.Entry();
    tcNode* pEnc = t.Node(pHeader, L"encodingDesc");
    t.Note(pEnc, L"own header");
    tcEntry* e = t.Entry();
    t.Term(e, L"English", L"one");
    t.Term(e, L"English", L"two");
    tcEntry* e2 = t.Entry();
    tcNode* pT = t.Term(e2, L"German", L"eins");
    // Nested below a term and left empty, so it must come out at its depth as <note/>.
    t.Node(t.Node(pT, L"descripGrp"), L"note");
    const std::string sDir = qtest::MakeTempDir("tbxntig");
    const std::string s = Body(WriteTBX(t.doc, sDir + "/a.tbx"));
    EXPECT_NE(std::string::npos, s.find("\t<martifHeader>\n\t\t<encodingDesc>\n\t\t\t<note>own header</note>"));
    // Four entries are in the document: the header, e, e2 and the one in the other section. The
    // header isn't written as a concept, which leaves three.
    EXPECT_EQ(3u, [&] {
        size_t n = 0;
        for (size_t p = 0; (p = s.find("<termEntry>", p)) != std::string::npos; ++p)
            ++n;
        return n;
    }()) << "the header entry is no term entry; the other section's entry is one";
    // Both English terms share one langSet, each in its own ntig with its own termGrp.
    EXPECT_NE(std::string::npos,
              s.find("<langSet xml:lang=\"en\">\n"
                     "\t\t\t\t\t<ntig>\n\t\t\t\t\t\t<termGrp>\n\t\t\t\t\t\t\t<term>one</term>\n"
                     "\t\t\t\t\t\t</termGrp>\n\t\t\t\t\t</ntig>\n"
                     "\t\t\t\t\t<ntig>\n\t\t\t\t\t\t<termGrp>\n\t\t\t\t\t\t\t<term>two</term>\n"))
        << s;
    EXPECT_NE(std::string::npos, s.find("<descripGrp>\n\t\t\t\t\t\t<note/>\n")) << s;
}

TEST(ExportTBX, DocumentWithoutSectionsStillHasARootElement)
{
    tcTermbase t;
    // Takes the first child again and again, as the rest move up. Afterwards t.pSection points to
    // a deleted node, so t.Entry() can't be used with its default here.
    while (t.pRoot->GetNumChildren() > 0)
    {
        tcNode* p = t.pRoot->GetChild(0);
        t.doc.DeleteTreeFromDoc(p);
        delete p;
    }
    const std::string sDir = qtest::MakeTempDir("tbxempty");
    // The body is written as an empty element and not left out, so the frame around it stays
    // complete.
    EXPECT_NE(std::string::npos, WriteTBX(t.doc, sDir + "/a.tbx").find("\t\t<body/>\n"));
}

namespace
{
const std::string kCoreSchema = std::string(QUARN_TEST_DATA_DIR) + "/tbx/martif-core.rng";

// Whether the file validates against the TBX core structure; sOut gets
// what the validator said.
bool ValidCore(const std::string& sPath, std::string& sOut)
{
    // xmllint returns 0 for a valid file. The --nonet option keeps it from loading anything over
    // the network.
    return RunCommand("xmllint --noout --nonet --relaxng " + Quote(kCoreSchema) + " " + Quote(sPath), &sOut) == 0;
}

// Counts matches that don't overlap. The part must not be empty, or the position would stop
// advancing and the loop would not end.
size_t Count(const std::string& s, const std::string& sPart)
{
    size_t n = 0;
    for (size_t p = 0; (p = s.find(sPart, p)) != std::string::npos; p += sPart.size())
        ++n;
    return n;
}
}

// A document not read from TBX: the fields of its entries and terms are
// TBX data categories at their levels, list values their item texts.
TEST(ExportTBX, FieldsOfEntriesAndTermsAreDataCategoriesThatValidate)
{
    tcTermbase t;
    tcDTD& dtd = *t.doc.GetDTD();
    // Id 4 is the entry type declared by tcTermbase.
    tcElement* pEntryType = dtd.GetElementByID(4);
    AddAttr(pEntryType, 7, ATTR_CDATA, L"Notes");
    // The two stamps are told apart by the kind of their default: created is expected as
    // "origination", changed as "modification".
    AddAttr(pEntryType, dtd.AssignTypeID(), ATTR_CDATA, L"Created", ATTRDEF_DATECREATED);
    AddAttr(pEntryType, dtd.AssignTypeID(), ATTR_CDATA, L"Modified", ATTRDEF_DATECHANGED);
    // Lists and their items draw ids from the same counter. The item's id is kept because the
    // value is set by id, while the file must show its text, "neuter".
    tcAttrList* pGenders = new tcAttrList(L"Genders");
    pGenders->SetID(dtd.AssignListID());
    const unsigned nNeuter = dtd.AssignListID();
    pGenders->AddListItem(static_cast<int>(nNeuter), L"neuter", true);
    dtd.AddAttrListLoad(pGenders);
    tcElement* pEnglish = dtd.FindElementByName(L"English");
    // The constructor gave Gender to each language type without a list, so it needs one before an
    // item can be set.
    tcAttribute* pGender = pEnglish->FindAttributeByName(L"Gender");
    pGender->SetList(pGenders);
    AddAttr(pEnglish, dtd.AssignTypeID(), ATTR_CDATA, L"Definition");
    tcAttrList* pTypes = new tcAttrList(L"Types");
    pTypes->SetID(dtd.AssignListID());
    const unsigned nContext = dtd.AssignListID();
    pTypes->AddListItem(static_cast<int>(nContext), L"context", true);
    dtd.AddAttrListLoad(pTypes);
    // Here the type of the data category is itself a list value, so type="context" depends on
    // looking up the item's text.
    tcElement* pDescrip = AddType(dtd, L"descrip", dtd.AssignTypeID(), NODE_NODE, ELEMENTFLAG_PCDATA);
    AddAttr(pDescrip, dtd.AssignTypeID(), ATTR_LIST, L"type", ATTRDEF_IMPLIED, nullptr, pTypes);

    tcEntry* e = t.Entry();
    e->SetAttributeS(pEntryType->FindAttributeByName(L"Notes"), L"check & spell");
    // Holds a time as well, which <date> may not have: the expected file has 2026-12-30 as the
    // date and the full stamp in a note.
    e->SetAttributeS(pEntryType->FindAttributeByName(L"Created"), L"2026-12-30 18:05:00");
    // Can't be read as a date, so the group is expected without <date> and with the text in its
    // note.
    e->SetAttributeS(pEntryType->FindAttributeByName(L"Modified"), L"yesterday");
    tcNode* pApple = t.Term(e, L"English", L"apple");
    pApple->SetAttributeListID(pGender, nNeuter);
    // Becomes a descrip of type "definition", while the Gender beside it becomes a termNote that
    // keeps the field's name.
    pApple->SetAttributeS(pEnglish->FindAttributeByName(L"Definition"), L"a fruit");
    t.Term(e, L"German", L"Apfel");
    tcNode* pContext = t.Node(e, L"descrip");
    pContext->SetAttributeListID(pDescrip->FindAttributeByName(L"type"), nContext);
    Text(t.doc, pContext, L"apples and pears");

    const std::string sDir = qtest::MakeTempDir("tbxfields");
    const std::string s = Body(WriteTBX(t.doc, sDir + "/a.tbx"));
    std::string sOut;
    // Checked before the text comparison, since exact text alone wouldn't show that the order of
    // elements is allowed.
    EXPECT_TRUE(ValidCore(sDir + "/a.tbx", sOut)) << sOut << s;
    // Position 0 means that the body starts with this element.
    EXPECT_EQ(0u, s.find("<martif type=\"TBX\" xml:lang=\"en\">\n")) << s;
    // The entry's own fields come before its descrip child, and both before the first langSet. The
    // last line shows that German, which has no fields set, still follows.
    EXPECT_NE(std::string::npos,
              s.find("\t\t\t<termEntry>\n"
                     "\t\t\t\t<note>check &amp; spell</note>\n"
                     "\t\t\t\t<transacGrp>\n"
                     "\t\t\t\t\t<transac type=\"transactionType\">origination</transac>\n"
                     "\t\t\t\t\t<date>2026-12-30</date>\n"
                     "\t\t\t\t\t<note>2026-12-30 18:05:00</note>\n"
                     "\t\t\t\t</transacGrp>\n"
                     "\t\t\t\t<transacGrp>\n"
                     "\t\t\t\t\t<transac type=\"transactionType\">modification</transac>\n"
                     "\t\t\t\t\t<note>yesterday</note>\n"
                     "\t\t\t\t</transacGrp>\n"
                     "\t\t\t\t<descrip type=\"context\">apples and pears</descrip>\n"
                     "\t\t\t\t<langSet xml:lang=\"en\">\n"
                     "\t\t\t\t\t<tig>\n"
                     "\t\t\t\t\t\t<term>apple</term>\n"
                     "\t\t\t\t\t\t<termNote type=\"Gender\">neuter</termNote>\n"
                     "\t\t\t\t\t\t<descrip type=\"definition\">a fruit</descrip>\n"
                     "\t\t\t\t\t</tig>\n"
                     "\t\t\t\t</langSet>\n"
                     "\t\t\t\t<langSet xml:lang=\"de\">\n"))
        << s;
}

// The shipped sample dictionary: each entry a concept whose headword is the
// term of its section's language, with its senses' data.
TEST(ExportTBX, SampleDictionaryKeepsItsHeadwordsAndValidates)
{
    tcDataPath path;
    tcDocument doc;
    doc.CreateDoc(L"Sample");
    const std::string sSample = std::string(QUARN_BIN_DIR) + "/Samples/Sample glossary.wqdict";
    // Nothing below makes sense without the sample, so the test stops here if it can't be loaded.
    ASSERT_TRUE(qtest::LoadNativeFile(doc, sSample));
    tcLanguage* pFirst = doc.GetDictionary()->GetLanguage(0);
    ASSERT_NE(nullptr, pFirst);
    const std::string sDir = qtest::MakeTempDir("tbxsample");
    const std::string s = WriteTBX(doc, sDir + "/sample.tbx");
    std::string sOut;
    EXPECT_TRUE(ValidCore(sDir + "/sample.tbx", sOut)) << sOut;
    EXPECT_NE(std::string::npos, s.find("<martif type=\"TBX\" xml:lang=\"en\">"));
    // One entry checked in full, with its part of speech and definition taken from below the
    // headword.
    EXPECT_NE(std::string::npos,
              s.find("\t\t\t\t<langSet xml:lang=\"en\">\n"
                     "\t\t\t\t\t<tig>\n"
                     "\t\t\t\t\t\t<term>backup</term>\n"
                     "\t\t\t\t\t\t<termNote type=\"partOfSpeech\">n</termNote>\n"
                     "\t\t\t\t\t\t<descrip type=\"definition\">A copy of data kept so that it can be restored after a "
                     "loss.</descrip>\n"))
        << s.substr(0, 2000);
    // Both sections, each headword a term.
    size_t nEntries = 0;
    for (int n = 0; n < doc.GetDictionary()->GetNumSections(); ++n)
    {
        tcLanguage* pSection = doc.GetDictionary()->GetLanguage(n);
        nEntries += pSection->GetNumEntries();
        for (unsigned i = 0; i < static_cast<unsigned>(pSection->GetNumEntries()); ++i)
        {
            // Searched for as it stands, without escaping, which works as long as the sample's
            // headwords hold no "&" or "<".
            const std::string sSign =
                tToUTF8(static_cast<tcEntry*>(pSection->GetChild(static_cast<int>(i)))->GetLemmaSign());
            EXPECT_NE(std::string::npos, s.find("<term>" + sSign + "</term>")) << sSign;
        }
    }
    EXPECT_EQ(2, doc.GetDictionary()->GetNumSections());
    // Equal numbers of concepts and terms, together with the search for each headword, show that
    // none is lost or written twice.
    EXPECT_EQ(nEntries, Count(s, "<termEntry>"));
    EXPECT_EQ(nEntries, Count(s, "<term>"));
    EXPECT_EQ(pFirst->GetNumEntries(), Count(s, "<langSet xml:lang=\"en\">"));
    // With exactly two sections, whatever isn't in the first must be in the French one.
    EXPECT_EQ(nEntries - pFirst->GetNumEntries(), Count(s, "<langSet xml:lang=\"fr\">"));
    // Left open without ">" so that an element with attributes would be found too.
    EXPECT_EQ(std::string::npos, s.find("<Sense"));
    // This document has no fixture to empty it, so the test does it by hand.
    doc.DeleteDoc();
    doc.ClearDeleted();
}

// A dictionary with several senses, nested elements, list values, stamps
// and cross-references: every entry comes out as a valid concept named by
// its headword, with the headwords its references point at.
TEST(ExportTBX, ADictionaryWithSensesAndReferencesIsWrittenWholeAndValidates)
{
    tcDataPath path;
    // Brings its own dictionary, built by the test support, so the counts below depend on what is
    // set up there.
    tcXMLTestDoc t(true);
    const std::string sDir = qtest::MakeTempDir("tbxdict");
    const std::string s = Body(WriteTBX(t.doc, sDir + "/d.tbx"));
    std::string sOut;
    EXPECT_TRUE(ValidCore(sDir + "/d.tbx", sOut)) << sOut << s;
    EXPECT_EQ(4u, Count(s, "<termEntry>")) << s;
    EXPECT_EQ(1u, Count(s, "<term>apple</term>")) << s;
    // Two entries share this headword, and both must become concepts of their own.
    EXPECT_EQ(2u, Count(s, "<term>pear</term>")) << s;
    // The parts cover list values, stamps, cross-references and escaping. In the definition the
    // ">" after "]]" has to be escaped, because XML doesn't allow that sequence in character data.
    for (const char* sPart :
         {"<descrip type=\"POS\">noun</descrip>", "<descrip type=\"Usage\">formal</descrip>",
          "<descrip type=\"Usage\">slang &amp; rude</descrip>", "<transacNote type=\"responsibility\">alice</transacNote>",
          "<descrip type=\"definition\">a &lt; b &amp; c &lt; d keep ]]&gt; this</descrip>",
          "<termNote type=\"Def\">good &amp; fine</termNote>", "<ref type=\"crossReference\">pear</ref>",
          "<ref type=\"crossReference\">apple</ref>", "<langSet xml:lang=\"en\">"})
        EXPECT_NE(std::string::npos, s.find(sPart)) << sPart << "\n" << s;
    // The second section is written too.
    EXPECT_NE(std::string::npos, s.find("Birne"));
}

// The schema the tests check with refuses what the writer used to write.
TEST(ExportTBX, CoreSchemaRefusesFieldsAsAttributesAndAMissingLanguage)
{
    // The placeholders mark where a case puts its parts: %E before the langSet, %T inside the term
    // tag, and %N after the term. With all three empty the entry is valid.
    const std::string sEntry = "<termEntry>%E<langSet xml:lang=\"en\"><tig><term%T>apple</term>%N</tig></langSet>"
                               "</termEntry>";
    // A case supplies the attributes of the root, the three parts for the template, and whether
    // the result may pass.
    struct tsCase
    {
        const char* sName;
        const char* sRoot;
        const char* sEntryData;
        const char* sTermAttrs;
        const char* sTermData;
        bool bValid;
    };
    // The first row proves that the schema accepts the good form. The others change one thing
    // each, so a refusal points to that one thing.
    const tsCase aCases[] = {
        {"data categories", " xml:lang=\"en\"", "<note>n</note>", " id=\"t1\"",
         "<termNote type=\"partOfSpeech\">noun</termNote><descrip type=\"definition\">d</descrip>"
         "<transacGrp><transac type=\"transactionType\">origination</transac><transacNote "
         "type=\"responsibility\">ann</transacNote><date>2026-12-30</date></transacGrp>",
         true},
        {"Definition on term", " xml:lang=\"en\"", "", " Definition=\"d\"", "", false},
        {"Notes on termEntry", " xml:lang=\"en\"", "", "", "", false},
        {"martif without xml:lang", "", "", "", "", false},
        {"date with a time", " xml:lang=\"en\"", "", "",
         "<transacGrp><transac type=\"transactionType\">origination</transac><date>2026-12-30 18:00:00</date>"
         "</transacGrp>",
         false},
        {"termNote without type", " xml:lang=\"en\"", "", "", "<termNote>noun</termNote>", false},
        {"concept data after the terms", " xml:lang=\"en\"", "", "", "", false},
    };
    const std::string sDir = qtest::MakeTempDir("tbxschema");
    for (const tsCase& c : aCases)
    {
        // Starts from a fresh copy of the template. Each placeholder occurs once, so one
        // replacement is enough.
        std::string sBody = sEntry;
        sBody.replace(sBody.find("%E"), 2, c.sEntryData);
        sBody.replace(sBody.find("%T"), 2, c.sTermAttrs);
        sBody.replace(sBody.find("%N"), 2, c.sTermData);
        // This case and the next are made by editing the text, chosen by name. Renaming the row
        // alone would leave a valid body and fail the test. The 11 is the length of "<termEntry>".
        if (std::string(c.sName) == "Notes on termEntry")
            sBody.replace(0, 11, "<termEntry Notes=\"n\">");
        // Goes in before the closing tag and so after the langSet, where concept data isn't
        // allowed.
        if (std::string(c.sName) == "concept data after the terms")
            sBody.insert(sBody.find("</termEntry>"), "<note>n</note>");
        const std::string sPath = sDir + "/case.tbx";
        // Wraps the entry in the smallest frame the schema accepts, so a refusal comes from the
        // case. The same file is overwritten for each row.
        qtest::WriteFile(sPath, "<?xml version=\"1.0\"?>\n<martif type=\"TBX\"" + std::string(c.sRoot) +
                                    "><martifHeader><fileDesc><sourceDesc><p/></sourceDesc></fileDesc>"
                                    "</martifHeader><text><body>" +
                                    sBody + "</body></text></martif>\n");
        std::string sOut;
        EXPECT_EQ(c.bValid, ValidCore(sPath, sOut)) << c.sName << "\n" << sOut;
    }
}

TEST(ExportTBX, TokenTables)
{
    InitTBXTokens();
    // A second call must not change the tables, for instance by adding the names again.
    InitTBXTokens();
    struct tsCase
    {
        const wchar_t* sName;
        int nToken;
        const wchar_t* sOutput;
    };
    // The lookup ignores case: "termEntry" and "TERMENTRY" both give 7, and the output name is in
    // lower case. A name that isn't in the tables gives 41 and an empty output.
    const tsCase aCases[] = {
        {L"termEntry", 7, L"termentry"}, {L"TERMENTRY", 7, L"termentry"}, {L"descripGrp", 21, L"descripgrp"},
        {L"langSet", 10, L"langset"},    {L"date", 42, L"date"},          {L"sourceDesc", 40, L"sourcedesc"},
        {L"martif", 0, L"martif"},       {L"tbx", 41, L""},               {L"", 41, L""},
    };
    for (const tsCase& c : aCases)
    {
        EXPECT_EQ(c.nToken, GetTokenFromInputString(c.sName)) << tToUTF8(c.sName);
        EXPECT_EQ(c.nToken, GetTokenFromOutputString(c.sName)) << tToUTF8(c.sName);
        EXPECT_EQ(c.sOutput, GetOutputFromTokenString(c.sName)) << tToUTF8(c.sName);
    }
    // Output token 24 has no input counterpart, so it gives the same 41 as an unknown name.
    EXPECT_EQ(41, GetInputTokenFromOutputToken(24));
    EXPECT_EQ(41, GetInputTokenFromOutputToken(41));
    // Apart from those two, the numbers on both sides agree, so 7 must give 7.
    for (int n = 0; n <= 42; ++n)
    {
        if (n != 24 && n != 41)
        {
            EXPECT_EQ(n, GetInputTokenFromOutputToken(n));
        }
    }
}

namespace
{
// A document shaped as the interchange importers shape one: the file's top
// element is the single entry of a section (TMX, SRX) or the section holds
// the file's elements (XLIFF).
struct tcInterchangeDoc
{
    tcDocument doc;
    tcDictionary* pRoot = nullptr;
    tcDTD* pDTD = nullptr;

    // The names differ by format: "Language" and "tmx" or "srx" where the entry is the file's top
    // element, "xliff" and "file" where the section is.
    explicit tcInterchangeDoc(const wchar_t* sSectionName, const wchar_t* sTop)
    {
        doc.CreateDoc(L"TMX");
        pDTD = doc.GetDTD();
        tcElement* pDict = AddType(*pDTD, L"Dictionary", 1, NODE_DICTIONARY);
        AddAttr(pDict, 1, ATTR_CDATA, L"Name");
        tcElement* pLang = AddType(*pDTD, sSectionName, 2, NODE_SECTION);
        // Section() fills this field, so its absence from a file shows that the writer left it out
        // and not that it was empty.
        AddAttr(pLang, 4, ATTR_CDATA, L"AlphabetQuicklinks");
        tcElement* pTop = AddType(*pDTD, sTop, 4, NODE_ENTRY);
        AddAttr(pTop, 1, ATTR_CDATA, L"LemmaSign");
        pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        doc.SetDictionary(pRoot);
    }
    // Empties the document before the member itself is destroyed.
    ~tcInterchangeDoc()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    // Declares a type once. If the name exists, the type is returned as it is, and the attributes
    // and flags passed are ignored. Containers pass 0 as flags, since the default allows text.
    tcElement* Type(const wchar_t* sName, std::vector<const wchar_t*> aAttrs, unsigned nFlags = ELEMENTFLAG_PCDATA)
    {
        tcElement* e = pDTD->FindElementByName(sName);
        if (e)
            return e;
        e = AddType(*pDTD, sName, pDTD->AssignTypeID(), NODE_NODE, nFlags);
        for (const wchar_t* a : aAttrs)
            AddAttr(e, pDTD->AssignTypeID(), ATTR_CDATA, a);
        return e;
    }
    // Attributes are looked up by name, so each must have been declared with Type() or AddAttr()
    // before. The node gets its values and text before it is put under its parent.
    tcNode* Node(tcNode* pParent, const wchar_t* sType, std::vector<std::pair<const wchar_t*, const wchar_t*>> aValues,
                 const wchar_t* sText = nullptr)
    {
        tcNode* p = doc.AllocateElementByName(sType, true, false);
        for (const auto& v : aValues)
            p->SetAttributeS(p->GetElement()->FindAttributeByName(v.first), v.second);
        if (sText)
            Text(doc, p, sText);
        pParent->AddChildLast(p);
        return p;
    }
    // Sets the program's own field by its id 4, which must match the id given in the constructor.
    tcNode* Section()
    {
        tcNode* p = doc.AllocateElementByID(2, true, false);
        p->SetAttributeSByID(4, L"a|b|c");
        pRoot->AddChildLast(p);
        return p;
    }
};

// Takes any of the writers through their common signature, checks the result with xmllint and
// returns the bytes.
std::string WriteChecked(int (*fOutput)(tcDocument*, tcDictionary&, const wchar_t*, const SExportOptions&,
                                        tsXMLExportOptions*),
                         tcDocument& doc, const std::string& sPath)
{
    tsXMLExportOptions o;
    SExportOptions eo;
    // Asks for ids to be exported, so the tests can show that these formats still leave the
    // program's ids out.
    eo.bNoIdExport = false;
    EXPECT_EQ(0, fOutput(&doc, *doc.GetDictionary(), std::wstring(sPath.begin(), sPath.end()).c_str(), eo, &o));
    std::string sOut;
    EXPECT_EQ(0, RunCommand("xmllint --noout --nonet " + Quote(sPath), &sOut)) << sOut;
    return qtest::ReadFile(sPath);
}
}

TEST(ExportInterchange, TMXIsValidAgainstItsDTD)
{
    tcInterchangeDoc t(L"Language", L"tmx");
    // The constructor declares just LemmaSign for the top element, so what the format itself needs
    // is added here.
    AddAttr(t.pDTD->GetElementByID(4), t.pDTD->AssignTypeID(), ATTR_CDATA, L"version");
    // The last attribute isn't part of TMX. It gets a value below and must not reach the file.
    t.Type(L"header", {L"creationtool", L"creationtoolversion", L"segtype", L"o-tmf", L"adminlang", L"srclang",
                       L"datatype", L"AlphabetQuicklinks"}, 0);
    t.Type(L"body", {}, 0);
    t.Type(L"tu", {L"tuid", L"segtype"}, 0);
    t.Type(L"tuv", {L"xml:lang"}, 0);
    t.Type(L"seg", {});
    tcNode* pSection = t.Section();
    // Gives LemmaSign a value too, so that leaving it out is really put to the test.
    tcNode* pTMX = t.Node(pSection, L"tmx", {{L"version", L"1.4"}, {L"LemmaSign", L"never written"}});
    t.Node(pTMX, L"header",
           {{L"creationtool", L"t"}, {L"creationtoolversion", L"1"}, {L"segtype", L"sentence"}, {L"o-tmf", L"x"},
            {L"adminlang", L"en"}, {L"srclang", L"en"}, {L"datatype", L"plaintext"}, {L"AlphabetQuicklinks", L"z"}});
    tcNode* pBody = t.Node(pTMX, L"body", {});
    // The empty segtype is expected to be dropped: the file has <tu tuid="1">.
    tcNode* pTU = t.Node(pBody, L"tu", {{L"tuid", L"1"}, {L"segtype", L""}});
    // The document holds text as a parser delivered it; it is escaped once.
    t.Node(t.Node(pTU, L"tuv", {{L"xml:lang", L"en"}}), L"seg", {}, L"Fish <&> chips &amp;");
    t.Node(t.Node(pTU, L"tuv", {{L"xml:lang", L"de"}}), L"seg", {}, L"Fisch & Pommes");
    const std::string sDir = qtest::MakeTempDir("tmx");
    const std::string sPath = sDir + "/a.tmx";
    const std::string s = WriteChecked(OutputTMX, t.doc, sPath);
    // The file declares itself standalone; validated against an external
    // DTD that would make its indentation count, so the check reads a copy
    // without that declaration.
    qtest::WriteFile(sPath + ".v", s.substr(s.find("?>") + 2));
    std::string sOut;
    // Validates against a DTD from the test data, so the file itself needs no DOCTYPE.
    EXPECT_EQ(0, RunCommand("xmllint --noout --nonet --dtdvalid " + Quote(std::string(QUARN_TEST_DATA_DIR) +
                                                                          "/tmx14.dtd") + " " + Quote(sPath + ".v"),
                            &sOut))
        << sOut << s;
    // The text "&amp;" from the document comes out as "&amp;amp;", since its "&" is a character
    // like any other. Neither the section nor the fields of the program show up.
    EXPECT_EQ(Body(s), "<tmx version=\"1.4\">\n"
                       "\t<header creationtool=\"t\" creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"x\" "
                       "adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n"
                       "\t<body>\n"
                       "\t\t<tu tuid=\"1\">\n"
                       "\t\t\t<tuv xml:lang=\"en\">\n"
                       "\t\t\t\t<seg>Fish &lt;&amp;&gt; chips &amp;amp;</seg>\n"
                       "\t\t\t</tuv>\n"
                       "\t\t\t<tuv xml:lang=\"de\">\n"
                       "\t\t\t\t<seg>Fisch &amp; Pommes</seg>\n"
                       "\t\t\t</tuv>\n"
                       "\t\t</tu>\n"
                       "\t</body>\n"
                       "</tmx>\n");
    // The root element follows the comment directly, with nothing around it for the dictionary or
    // the section.
    EXPECT_NE(std::string::npos, s.find("<!-- Kelvora - TMX version 1.00 -->\n<tmx"));
}

TEST(ExportInterchange, XLIFFIsValidAgainstTheStrictSchema)
{
    tcInterchangeDoc t(L"xliff", L"file");
    tcElement* pSectionType = t.pDTD->GetElementByID(2);
    // In this format the section is the root element, so version and xmlns belong to its type and
    // not to the entry's.
    AddAttr(pSectionType, t.pDTD->AssignTypeID(), ATTR_CDATA, L"version");
    AddAttr(pSectionType, t.pDTD->AssignTypeID(), ATTR_CDATA, L"xmlns");
    for (const wchar_t* a : {L"original", L"source-language", L"target-language", L"datatype"})
        AddAttr(t.pDTD->GetElementByID(4), t.pDTD->AssignTypeID(), ATTR_CDATA, a);
    t.Type(L"body", {}, 0);
    t.Type(L"trans-unit", {L"id", L"approved"}, 0);
    t.Type(L"source", {});
    t.Type(L"target", {L"state"});
    tcNode* pSection = t.Section();
    pSection->SetAttributeS(pSectionType->FindAttributeByName(L"version"), L"1.2");
    pSection->SetAttributeS(pSectionType->FindAttributeByName(L"xmlns"), L"urn:oasis:names:tc:xliff:document:1.2");
    // Two files side by side are allowed here, because the section around them gives the document
    // its single root.
    for (const wchar_t* sFile : {L"a.txt", L"b.txt"})
    {
        tcNode* pFile = t.Node(pSection, L"file",
                               {{L"original", sFile}, {L"source-language", L"en"}, {L"target-language", L"de"},
                                {L"datatype", L"plaintext"}, {L"LemmaSign", L"x"}});
        // The approved field is left empty. XLIFF takes yes or no there, so an empty attribute
        // would fail the strict schema.
        tcNode* pTU = t.Node(t.Node(pFile, L"body", {}), L"trans-unit", {{L"id", L"1"}, {L"approved", L""}});
        t.Node(pTU, L"source", {}, L"Hello");
        t.Node(pTU, L"target", {{L"state", L""}}, L"Hallo");
    }
    const std::string sDir = qtest::MakeTempDir("xliff");
    const std::string sPath = sDir + "/a.xlf";
    const std::string s = WriteChecked(OutputXLIFF, t.doc, sPath);
    std::string sOut;
    // The schema is stricter than the check for well-formedness in WriteChecked(), as it also
    // refuses unknown attributes and values.
    EXPECT_EQ(0, RunCommand("xmllint --noout --nonet --schema " +
                                Quote(std::string(QUARN_TEST_DATA_DIR) + "/xliff-core-1.2-strict.xsd") + " " +
                                Quote(sPath),
                            &sOut))
        << sOut << s;
    EXPECT_NE(std::string::npos, s.find("<!-- Kelvora - XLIFF version 1.00 -->\n<xliff version=\"1.2\" xmlns="));
    // The section is written as an element here, so its own fields and its id have to be left out
    // one by one.
    EXPECT_EQ(std::string::npos, s.find("AlphabetQuicklinks"));
    EXPECT_EQ(std::string::npos, s.find(" id=\"" + std::to_string(pSection->GetID())));
}

TEST(ExportInterchange, SRXOfOneRootIsWrittenUnwrappedAndOfTwoIsRefusedUnwritten)
{
    tcInterchangeDoc t(L"Language", L"srx");
    AddAttr(t.pDTD->GetElementByID(4), t.pDTD->AssignTypeID(), ATTR_CDATA, L"version");
    // Declared but not used by a node, so the srx element stays empty and is written in its short
    // form.
    t.Type(L"rule", {L"break"});
    t.Node(t.Section(), L"srx", {{L"version", L"2.0"}, {L"LemmaSign", L"x"}});
    const std::string sDir = qtest::MakeTempDir("srx");
    const std::string sPath = sDir + "/a.srx";
    tsXMLExportOptions o;
    // Has to succeed, because the text it writes is the reference for the refused export later on.
    ASSERT_EQ(0, OutputSRX(&t.doc, *t.pRoot, std::wstring(sPath.begin(), sPath.end()).c_str(), SExportOptions(), &o));
    const std::string s = qtest::ReadFile(sPath);
    EXPECT_EQ(Body(s), "<srx version=\"2.0\"/>\n");
    EXPECT_NE(std::string::npos, s.find("<!-- Kelvora - SRX version 1.00 -->\n"));
    // Two top elements would make a file with no single root, which is not
    // XML: nothing is written, and the file there stays as it was.
    t.Node(t.Section(), L"srx", {{L"version", L"2.1"}});
    // Uses the path of the good file again, to show that the refusal comes before that file is
    // opened for writing.
    EXPECT_EQ(-1, OutputSRX(&t.doc, *t.pRoot, std::wstring(sPath.begin(), sPath.end()).c_str(), SExportOptions(), &o));
    EXPECT_EQ(s, qtest::ReadFile(sPath));
    const std::string sNew = sDir + "/b.srx";
    EXPECT_EQ(-1, OutputSRX(&t.doc, *t.pRoot, std::wstring(sNew.begin(), sNew.end()).c_str(), SExportOptions(), &o));
    // A result other than 0 means that the file doesn't exist, so a refused export doesn't leave
    // an empty file at a new path either.
    EXPECT_NE(0, access(sNew.c_str(), F_OK));
}
