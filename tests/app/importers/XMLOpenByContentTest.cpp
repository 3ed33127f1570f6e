// An XML file opened by its path (the command line, File/Open) is read by
// the reader its content needs: the program's own document XML by its own
// reader, any other XML with a schema inferred from it, and a file neither
// can read is refused with the reader's reason.
#include "importers/ImportXML.h"

#include "foundation/vkAppContext.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"
#include "io/vkKelvoniFile.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"
#include "section/Section.h"
#include "section/vkEntryListCtrl.h"
#include "services/vkWindowList.h"
#include "shell/vkDocumentOpen.h"

#include "../../support/vkFrameFixture.h"
#include <wx/dialog.h>
#include "vkExportFixture.h"
#include "vkNativeLoad.h"
#include "vkScreenshot.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace xc = xercesc;

// Copies one UTF-16 unit into one wchar_t and stops at the terminating zero; a null pointer gives
// an empty string, so callers pass on what the DOM returns unchecked.
std::wstring Wide(const XMLCh* p)
{
    std::wstring s;
    for (; p && *p; ++p)
        s += static_cast<wchar_t>(*p);
    return s;
}

// One line per element, in document order: its name, the attributes that
// carry a value (sorted by name) and its text, as the generic import keeps
// text (line feeds and tabs left out, blank-only text dropped).
void ListDOM(const xc::DOMElement* p, std::vector<std::wstring>& a)
{
    // Attributes with an empty value are left out here and in ListTree, because the tree is asked
    // for each attribute its element type has, and one that a node lacks must not make the lists
    // differ.
    std::vector<std::pair<std::wstring, std::wstring>> aAttrs;
    const xc::DOMNamedNodeMap* pAttrs = p->getAttributes();
    for (XMLSize_t i = 0; pAttrs && i < pAttrs->getLength(); ++i)
        if (const std::wstring sValue = Wide(pAttrs->item(i)->getNodeValue()); !sValue.empty())
            aAttrs.emplace_back(Wide(pAttrs->item(i)->getNodeName()), sValue);
    // Sorting takes the order of the attributes out of the comparison: the DOM map and the element
    // type may each hold them in an order of their own.
    std::sort(aAttrs.begin(), aAttrs.end());
    std::wstring sLine = Wide(p->getTagName());
    for (const auto& kv : aAttrs)
        sLine += L" " + kv.first + L"=" + kv.second;
    std::wstring sText;
    // Only direct text children count, and their pieces are joined across child elements:
    // <a>x<b/>y</a> gives the line "a [xy]" and then "b []".
    for (const xc::DOMNode* c = p->getFirstChild(); c; c = c->getNextSibling())
        if (c->getNodeType() == xc::DOMNode::TEXT_NODE)
        {
            // Line feeds and tabs go before the test for blanks, so the indentation "\n\t  "
            // shrinks to two spaces and is dropped, while "\n a\tb" stays as " ab" with its space.
            std::wstring s = Wide(c->getNodeValue());
            s.erase(std::remove_if(s.begin(), s.end(), [](wchar_t ch) { return ch == L'\n' || ch == L'\t'; }),
                    s.end());
            if (s.find_first_not_of(L' ') != std::wstring::npos)
                sText += s;
        }
    a.push_back(sLine + L" [" + sText + L"]");
    for (const xc::DOMElement* c = p->getFirstElementChild(); c; c = c->getNextElementSibling())
        ListDOM(c, a);
}

// Lists the file with a plain Xerces parse, independent of the program's readers, as the expected
// side for ListTree. A parse that yields no root element gives an empty list.
std::vector<std::wstring> ListFile(const std::string& sPath)
{
    std::vector<std::wstring> a;
    // The inner block destroys the parser and its input source before Terminate, since no Xerces
    // object may outlive the library's shutdown.
    xc::XMLPlatformUtils::Initialize();
    {
        xc::XercesDOMParser parser;
        parser.setValidationScheme(xc::XercesDOMParser::Val_Never);
        std::u16string sPath16;
        for (wchar_t c : tFromUTF8(sPath))
            sPath16 += static_cast<char16_t>(c);
        xc::LocalFileInputSource in(sPath16.c_str());
        parser.parse(in);
        if (parser.getDocument() && parser.getDocument()->getDocumentElement())
            ListDOM(parser.getDocument()->getDocumentElement(), a);
    }
    xc::XMLPlatformUtils::Terminate();
    return a;
}

// The counterpart of ListDOM for the opened document. Both must build their lines in the same
// format and the same parent-before-children order, as the two lists are compared for equality; a
// change to one needs the same change in the other.
void ListTree(tcNode* p, std::vector<std::wstring>& a)
{
    std::vector<std::pair<std::wstring, std::wstring>> aAttrs;
    tcElement* pType = p->GetElement();
    for (unsigned i = 0; pType && i < pType->GetNumAttributes(); ++i)
    {
        tcAttribute* pAttr = pType->GetAttribute(static_cast<int>(i));
        if (const std::wstring sValue = p->GetAttributeDisplayAsString(pAttr, L","); !sValue.empty())
            aAttrs.emplace_back(pAttr->GetName(), sValue);
    }
    std::sort(aAttrs.begin(), aAttrs.end());
    std::wstring sLine = p->GetElementName();
    for (const auto& kv : aAttrs)
        sLine += L" " + kv.first + L"=" + kv.second;
    std::wstring sText;
    // Line feeds and tabs are not removed here as they are in ListDOM. The import is expected to
    // have left them out already, so one that it kept would show as a difference.
    for (tcNode* c : p->GetChildren())
        if (auto* t = dynamic_cast<tcText*>(c))
            if (t->GetTextStr().find_first_not_of(L' ') != std::wstring::npos)
                sText += t->GetTextStr();
    a.push_back(sLine + L" [" + sText + L"]");
    for (tcNode* c : p->GetChildren())
        if (!dynamic_cast<tcText*>(c))
            ListTree(c, a);
}

// Ends each text with a bar, so that a search for "clear|" finds only a text that ends there:
// "clear" and "obvious" in two nodes give "clear|obvious|", whereas a single text "clear sky"
// would not match.
std::wstring AllText(tcNode* p)
{
    std::wstring s;
    for (tcNode* c : p->GetChildren())
    {
        if (auto* t = dynamic_cast<tcText*>(c))
            s += t->GetTextStr() + L"|";
        s += AllText(c);
    }
    return s;
}

std::string DataFile(const char* sName) { return std::string(QUARN_TEST_DATA_DIR) + "/dictionaries/" + sName; }

// Registers both XML readers and the native format, so that an open has a real choice to make
// between them. Tests hand a fixture file to Open and then look at the document it returns, or at
// the log when the open is refused.
class XMLOpenByContent : public tcRegistryFrameTest
{
protected:
    void SetUp() override
    {
        tcRegistryFrameTest::SetUp();
        // A skip in the base class only returns from the base's own SetUp, so it has to be asked
        // for here before anything is registered.
        if (IsSkipped())
            return;
        m_Registry.RegisterIO(g_XMLImporterGUID, 96, L"XMLImporter", L"XML", &AllocateIO_XMLImporter,
                              &SelectDataSource_XMLImporter);
        m_Registry.RegisterIO(g_GenericXMLGUID, 96, L"xmlgeneric", L"Generic XML", &AllocateIO_XMLImporterGeneric,
                              &SelectDataSource_XMLImporterGeneric);
        tRegisterKelvoniFile(&m_Registry, nullptr);
        // A batch run: the importers' option dialogs stay closed.
        tApp()->SetNoUserInteraction(true);
    }
    // The flag belongs to the application and outlives this fixture, so it is put back for later
    // tests. It is cleared after the base teardown, which therefore still runs without user
    // interaction.
    void TearDown() override
    {
        tcRegistryFrameTest::TearDown();
        tApp()->SetNoUserInteraction(false);
    }
    // Opens the file by its path as the command line does; the copy ends
    // in ".xml" whatever the fixture is called.
    tcDocument* Open(const std::string& sSource)
    {
        // The counter gives each open a file of its own, "1.xml" and then "2.xml", so a test that
        // opens two sources does not overwrite the first copy while its document may still be
        // open.
        const std::string sPath = m_sDir + "/" + std::to_string(++m_nOpened) + ".xml";
        qtest::WriteFile(sPath, qtest::ReadFile(sSource));
        // The frame is made at the first open and used again by later ones in the same test.
        if (!m_pFrame)
            OpenFrame();
        std::wstring sName = tFromUTF8(sPath);
        m_pFrame->OpenDocument(sName, true, false);
        // Pending events are handled before the current document is read. The refusal test relies
        // on this being null when the file could not be opened.
        qtest::PumpEvents(10);
        return g_App.GetCurrentDoc();
    }
    int m_nOpened = 0;
};
}

TEST(XMLRootElementName, IsReadPastTheDeclarationCommentsAndDocumentType)
{
    const std::string sDir = qtest::MakeTempDir("xmlroot");
    struct tsCase
    {
        // A std::string with an explicit length carries the UTF-16 samples, whose zero bytes would
        // end a plain literal: two bytes of byte order mark and four characters of two bytes make
        // the 10 given for "<a/>".
        std::string sBytes;
        std::wstring sRoot;
    } aCases[] = {
        {"<?xml version=\"1.0\"?>\n<!-- a > b -->\n<JMdict><entry/></JMdict>", L"JMdict"},
        {"\xEF\xBB\xBF<kelvonilexicon>\n</kelvonilexicon>", L"kelvonilexicon"},
        {"<!DOCTYPE xdxf SYSTEM \"x.dtd\">\n<xdxf/>", L"xdxf"},
        {"<?xml version=\"1.0\"?><!DOCTYPE kelvonilexicon [\n<!ELEMENT kelvonilexicon ANY>]><kelvonilexicon/>",
         L"kelvonilexicon"},
        {std::string("\xFF\xFE<\0a\0/\0>\0", 10), L"a"},
        {std::string("\xFE\xFF\0<\0b\0>", 8), L"b"},
        {"<root\tx=\"1\">", L"root"},
        {"not xml at all", L""},
        {"<!-- never closed", L""},
        {"", L""},
    };
    int n = 0;
    // The samples aim at what could mislead a simple scan: a ">" inside a comment, a document type
    // with declarations in brackets, a tab right after the name. The root's name is wanted even if
    // the element is never closed; without a root tag the answer is empty.
    for (const tsCase& c : aCases)
    {
        const std::string sPath = sDir + "/" + std::to_string(++n) + ".xml";
        qtest::WriteFile(sPath, c.sBytes);
        EXPECT_EQ(c.sRoot, tXMLRootElementName(tFromUTF8(sPath))) << n;
    }
    // A file that does not exist gives an empty name too, the same answer as for a file without a
    // root.
    EXPECT_EQ(L"", tXMLRootElementName(tFromUTF8(sDir + "/missing.xml")));
}

TEST(XMLRootElementName, OnlyTheProgramsOwnDocumentXMLStaysWithItsReader)
{
    const std::string sDir = qtest::MakeTempDir("xmlshape");
    struct tsCase
    {
        std::string sBytes;
        // False also covers what is not XML at all: such a file goes to the program's own reader,
        // which then gives the reason for the refusal.
        bool bGeneric;
    } aCases[] = {
        {"<kelvonilexicon><dtd/><styleset/><Dictionary/></kelvonilexicon>", false},
        {"<?xml version=\"1.0\"?>\n<!-- a comment -->\n<kelvonilexicon><Dictionary/></kelvonilexicon>", false},
        // Three levels of one name each are not the program's XML: a ranges
        // file lost its ranges' names and every id to the program's reader.
        {"<Dictionary><Language Name=\"en\"><Lemma a=\"x>y\"><Sense/></Lemma><Lemma/></Language>"
         "<Language><!-- <b/> --><Lemma/></Language></Dictionary>",
         true},
        {"<lift-ranges><range id=\"a\"><range-element id=\"b\"/></range><range id=\"c\"/></lift-ranges>", true},
        {"<JMdict><entry><ent_seq>1</ent_seq><r_ele/></entry></JMdict>", true},
        {"<xdxf><full_name/><ar><k>a</k></ar></xdxf>", true},
        {"<TEI><teiHeader/><text/></TEI>", true},
        {"<root/>", true},
        {"not xml", false},
        {"</end>", false},
    };
    int n = 0;
    for (const tsCase& c : aCases)
    {
        const std::string sPath = sDir + "/" + std::to_string(++n) + ".xml";
        qtest::WriteFile(sPath, c.sBytes);
        EXPECT_EQ(c.bGeneric, tXMLOpensWithGenericImporter(tFromUTF8(sPath))) << c.sBytes;
    }
}

TEST_F(XMLOpenByContent, AJMdictFileOpensWholeWithAnInferredSchema)
{
    tcDocument* pDoc = Open(DataFile("jmdict-small.xml"));
    ASSERT_NE(nullptr, pDoc);
    ASSERT_NE(nullptr, pDoc->GetDictionary());
    EXPECT_EQ(L"JMdict", std::wstring(pDoc->GetDictionary()->GetElementName()));
    const std::wstring sText = AllText(pDoc->GetDictionary());
    // Each missing text is reported by itself, with the whole text of the document beside it,
    // because EXPECT goes on to the next one.
    for (const wchar_t* s : {L"1000000|", L"ヽ|", L"repetition mark in katakana|", L"明白|", L"めいはく|",
                             L"noun (common) (futsuumeishi)|", L"obvious|", L"clear|"})
        EXPECT_NE(std::wstring::npos, sText.find(s)) << s << "\n" << tToUTF8(sText);
    EXPECT_EQ(std::string::npos, Log().find("Two lemma elements"));
}

TEST_F(XMLOpenByContent, AnXDXFFileOpensWholeWithAnInferredSchema)
{
    tcDocument* pDoc = Open(DataFile("xdxf-small.xdxf.xml"));
    ASSERT_NE(nullptr, pDoc);
    ASSERT_NE(nullptr, pDoc->GetDictionary());
    EXPECT_EQ(L"xdxf", std::wstring(pDoc->GetDictionary()->GetElementName()));
    const std::wstring sText = AllText(pDoc->GetDictionary());
    for (const wchar_t* s : {L"German-English sample|", L"Haus|", L"haʊs|", L"Baum|"})
        EXPECT_NE(std::wstring::npos, sText.find(s)) << s << "\n" << tToUTF8(sText);
    EXPECT_EQ(std::string::npos, Log().find("Two language (section) elements"));
}

// Every element, attribute value and text of a file of another tool comes
// in, and the document opened is not marked unsaved.
TEST_F(XMLOpenByContent, LIFTFilesOpenWholeAndUnchanged)
{
    for (const char* sName : {"ranges.lift-ranges", "thai.lift"})
    {
        const std::string sSource = std::string(QUARN_TEST_DATA_DIR) + "/lift/" + sName;
        tcDocument* pDoc = Open(sSource);
        ASSERT_NE(nullptr, pDoc) << sName;
        ASSERT_NE(nullptr, pDoc->GetDictionary()) << sName;
        std::vector<std::wstring> aTree;
        ListTree(pDoc->GetDictionary(), aTree);
        const std::vector<std::wstring> aFile = ListFile(sSource);
        // Guards the comparison below: ListFile returns an empty list for a file it cannot parse,
        // and a short one would prove little.
        ASSERT_GT(aFile.size(), 20u) << sName;
        // Equality covers number, order, names, attribute values and text at once. The lines carry
        // no depth, so nesting shows only through the order.
        EXPECT_EQ(aFile, aTree) << sName;
        EXPECT_FALSE(pDoc->IsDirty()) << sName;
    }
    EXPECT_EQ(std::string::npos, Log().find("Two language (section) elements"));
}

// The entry list of a dictionary read with an inferred schema names each
// entry by its headword (a LIFT entry by its lexical unit), so that no two
// entries look alike.
TEST_F(XMLOpenByContent, TheEntryListOfALIFTDictionaryShowsDistinctHeadwords)
{
    tcDocument* pDoc = Open(std::string(QUARN_TEST_DATA_DIR) + "/lift/thai.lift");
    ASSERT_NE(nullptr, pDoc);
    CSection* pSection = nullptr;
    // The section is looked for among the application's open windows, and the first one of that
    // type ends the loop.
    for (uint32_t i = 0; i < tGetNumWQWindows() && !pSection; ++i)
        pSection = dynamic_cast<CSection*>(tGetWQWindow(i));
    ASSERT_NE(nullptr, pSection);
    pSection->EnsureBuilt();
    qtest::PumpEvents(50);
    auto* pList = dynamic_cast<CWQListCtrl*>(pSection->m_pEntryList);
    ASSERT_NE(nullptr, pList);
    std::vector<std::wstring> aEntries;
    std::set<std::wstring> aForms;
    for (long i = 0; i < pList->GetItemCount(); ++i)
    {
        // The list is asked for the text of each row directly, so the check does not depend on
        // which rows are painted.
        std::wstring s = pList->OnGetItemText(i, 0).ToStdWstring();
        // Leading spaces are cut off before the comparisons. A row of nothing but spaces becomes
        // an empty string, since substr would throw for a start of npos.
        const size_t nStart = s.find_first_not_of(L' ');
        s = nStart == std::wstring::npos ? std::wstring() : s.substr(nStart);
        // A bare "entry" is collected as well, so an entry without a headword makes the comparison
        // below fail instead of going unnoticed. The space in "entry " keeps out longer names that
        // merely begin alike.
        if (s.compare(0, 6, L"entry ") == 0 || s == L"entry")
            aEntries.push_back(s);
        if (s.compare(0, 5, L"form ") == 0)
            aForms.insert(s);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"entry  น้ำ", L"entry  ไฟ", L"entry  กิน", L"entry  ผู้หญิง"}), aEntries);
    // A form is named by its text, not by its writing system.
    EXPECT_TRUE(aForms.count(L"form  The house is on fire.")) << aForms.size();
    // The picture is taken only when the environment variable is set, and no check depends on it.
    if (const char* sShot = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sShot) + "/lift-entry-list.png").c_str());
}

// An attribute the file gave as empty is written back empty; one the file
// never gave a node is not written for it, also after a native save and
// reopen.
TEST_F(XMLOpenByContent, AnEmptyAttributeStaysAndAnAbsentOneIsNotWritten)
{
    tcDocument* pDoc = Open(std::string(QUARN_TEST_DATA_DIR) + "/lift/thai.lift");
    ASSERT_NE(nullptr, pDoc);
    // Takes only the dictionary's direct children named "entry", each as its generated XML, so the
    // indexes below count entries and not other children.
    auto entries = [](tcDocument* p) {
        std::vector<std::wstring> a;
        for (tcNode* c : p->GetDictionary()->GetChildren())
            if (c->GetElement() && std::wstring(c->GetElementName()) == L"entry")
                a.push_back(c->GenerateXML(true, false, false));
        return a;
    };
    const std::string sNative = m_sDir + "/thai.wqdict";
    {
        tcKelvoniFile file;
        file.AttachDoc(pDoc);
        ASSERT_GE(file.SaveAs(tFromUTF8(sNative).c_str(), nullptr), 0);
        // The file object is detached before it goes out of scope, because pDoc is examined again
        // below.
        file.DetachDoc();
    }
    tcDocument reopened;
    reopened.CreateDoc(L"Vantor");
    ASSERT_TRUE(qtest::LoadNativeFile(reopened, sNative));
    // The same checks run on the document as opened and on its saved and reopened copy, so a loss
    // in the native format shows up apart from one in the import.
    for (tcDocument* p : {pDoc, &reopened})
    {
        const std::vector<std::wstring> a = entries(p);
        ASSERT_EQ(4u, a.size());
        // Only the fourth entry has the deletion date. The first three must not gain an empty one
        // just because their element type has the attribute, while the third entry's empty trait
        // value must stay.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(std::wstring::npos, a[i].find(L"dateDeleted=")) << tToUTF8(a[i]);
        EXPECT_NE(std::wstring::npos, a[3].find(L" dateDeleted=\"2010-01-05T10:00:00Z\"")) << tToUTF8(a[3]);
        EXPECT_NE(std::wstring::npos, a[0].find(L"<trait name=\"morph-type\" value=\"stem\">")) << tToUTF8(a[0]);
        EXPECT_NE(std::wstring::npos, a[2].find(L"<trait name=\"morph-type\" value=\"\">")) << tToUTF8(a[2]);
    }
    reopened.DeleteDoc();
    reopened.ClearDeleted();
}

TEST_F(XMLOpenByContent, TheProgramsOwnDocumentXMLOpensWithItsSectionsAndEntries)
{
    // The exporting fixture lives only in the block below, so its document is gone before the
    // written file is opened.
    const std::string sOwn = m_sDir + "/own-source.xml";
    {
        qtest::tcExportFixture f;
        tcExportXML w;
        tsXMLExportOptions o;
        SExportOptions eo;
        ASSERT_EQ(0, w.WriteXML(&f.doc, tFromUTF8(sOwn).c_str(), eo, &o));
    }
    tcDocument* pDoc = Open(sOwn);
    ASSERT_NE(nullptr, pDoc);
    tcDictionary* pRoot = pDoc->GetDictionary();
    ASSERT_NE(nullptr, pRoot);
    // The counts of sections and entries are asserted before anything is fetched by index, so a
    // short import ends the test there.
    ASSERT_EQ(2, pRoot->GetNumSections());
    tcLanguage* pEnglish = pRoot->GetLanguage(0);
    ASSERT_EQ(4, pEnglish->GetNumEntries());
    EXPECT_EQ(L"apple", std::wstring(pEnglish->GetEntry(0)->GetLemmaSignL()));
    EXPECT_EQ(1, pRoot->GetLanguage(1)->GetNumEntries());
}

TEST_F(XMLOpenByContent, AFileNeitherReaderCanReadIsRefusedWithTheReadersReason)
{
    const std::string sBroken = m_sDir + "/broken-source.xml";
    // Foreign XML cut inside an element, and a file that is no XML at all.
    qtest::WriteFile(sBroken, "<JMdict><entry><ent_seq>1</ent_seq><r_ele><reb>a</reb></r_ele>");
    EXPECT_EQ(nullptr, Open(sBroken));
    const std::string sText = m_sDir + "/text-source.xml";
    qtest::WriteFile(sText, "just some words\n");
    EXPECT_EQ(nullptr, Open(sText));
    // The log is read once after both opens, so it holds the messages of both refusals.
    const std::string sLog = Log();
    // Each refusal names what the parser found, not a binary file's header:
    // the cut file by the generic reader, the text by the program's own.
    EXPECT_EQ(std::string::npos, sLog.find("invalid header")) << sLog;
    EXPECT_NE(std::string::npos, sLog.find("LoadDatasource: Generic XML,")) << sLog;
    EXPECT_NE(std::string::npos, sLog.find("input ended before all started tags were ended")) << sLog;
    EXPECT_NE(std::string::npos, sLog.find("invalid document structure")) << sLog;
    EXPECT_NE(std::string::npos, sLog.find("The document could not be loaded")) << sLog;
}

TEST_F(XMLOpenByContent, FileOpenOffersXMLFilesAndOpensAChosenOneByItsContent)
{
    const std::string sPath = m_sDir + "/chosen.xml";
    qtest::WriteFile(sPath, qtest::ReadFile(DataFile("jmdict-small.xml")));
    std::wstring sWildcard;
    // Stands in for the file dialog: it keeps the wildcard offered and answers with the one path.
    // It refers to local variables, so it must be removed before the test returns.
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>& a) {
        sWildcard = r.sWildcard;
        a.assign(1, tFromUTF8(sPath));
        return true;
    });
    // With a user: the file dialog asks, and the importer's options
    // dialog is closed with OK.
    tApp()->SetNoUserInteraction(false);
    // Without this driver a modal options dialog would wait for a user and the test would hang.
    tPromptSetDialogDriver([](wxDialog* p) {
        if (p->IsModal())
            p->EndModal(wxID_OK);
    });
    OpenFrame();
    // The dialog is opened for the native format, yet the chosen file is XML, so its content has
    // to decide the reader.
    m_pFrame->DoFileOpen(g_KelvoniFileGUID);
    qtest::PumpEvents(10);
    // Both hooks and the flag are reset before the first check, because a failing ASSERT returns
    // at once and would leave them in force for later tests.
    tPromptSetFileAnswerer({});
    tPromptSetDialogDriver(nullptr);
    tApp()->SetNoUserInteraction(true);
    EXPECT_NE(std::wstring::npos, sWildcard.find(L"(*.xml)|*.xml|")) << tToUTF8(sWildcard);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    ASSERT_NE(nullptr, pDoc);
    ASSERT_NE(nullptr, pDoc->GetDictionary());
    EXPECT_EQ(L"JMdict", std::wstring(pDoc->GetDictionary()->GetElementName()));
}
