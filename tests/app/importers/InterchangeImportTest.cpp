// TMX, XLIFF and SRX documents: the frame each root element builds, the
// text rules of each format, and the round trip open, save, reopen; saves
// that fail keep the old file.
#include "importers/ImportInterchange.h"

#include "io/vkExportInterchange.h"
#include "foundation/vkUtils.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"

#include "export/vkSortedEntry.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"

#include "../../support/vkEndToEnd.h"
#include "vkTestSchema.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Widens byte by byte, which is right for ASCII only: the two bytes of a UTF-8 letter would become
// two wide characters. The strings passed in are file paths the tests build themselves.
std::wstring IcW(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// One load from start to finish, held as an object: the constructor creates the document and runs
// the importer on the file, the destructor takes both down again. Tests look at nResult first,
// since a refused file may leave the document without a dictionary. Two of these can live side by
// side, which is how the round-trip tests compare a document with its reopened copy.
struct tsIcLoaded
{
    // Declared before pIO, so the importer is destroyed first and the document it was attached to
    // goes last.
    tcDocument doc;
    // Takes ownership of the importer handed to the constructor, so callers pass a fresh object
    // from new and do not delete it.
    std::unique_ptr<CInterchangeImporter> pIO;
    // Starts at -2, which is neither the 0 of a good load nor the -1 the tests expect of a refused
    // one, and is overwritten by what LoadDictionary returns.
    int nResult = -2;
    tsIcLoaded(CInterchangeImporter* p, const std::string& sPath) : pIO(p)
    {
        // The order matters: the document exists and the file is named before the importer is
        // attached, and the load runs last because it fills the attached document. The values left
        // in n and buf are not looked at; the tests read the messages from GetLoadErrors instead.
        doc.CreateDoc(L"Vantor");
        pIO->OpenDatasource(IcW(sPath).c_str());
        pIO->AttachDoc(&doc);
        int n = 0;
        wchar_t buf[256] = {0};
        nResult = pIO->LoadDictionary(n, buf);
    }
    ~tsIcLoaded()
    {
        // The importer lets go of the document before its nodes are deleted. ClearDeleted comes
        // after DeleteDoc, to clear what the deletion set aside.
        pIO->DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    // Gives null instead of failing when a refused load left no dictionary. The formats tested
    // here build a single section, so index 0 is the whole content.
    tcLanguage* Section() { return doc.GetDictionary() ? doc.GetDictionary()->GetLanguage(0) : nullptr; }
};

// Writes the text to a file in a temporary directory made for this call and returns its path. The
// failing-save test lists that directory afterwards and relies on finding nothing there but its
// own files. The text is written as given, so fixtures may hold UTF-16 or deliberately broken
// bytes.
std::string IcTemp(const std::string& sName, const std::string& sText)
{
    const std::string s = qtest::MakeTempDir("interchange") + "/" + sName;
    qtest::WriteFile(s, sText);
    return s;
}

// The tree as text: element names, attributes by name in schema order,
// text and CDATA; node IDs and program attributes left out.
void IcTree(tcNode* p, std::wstring& s)
{
    // Writes the children of p but not p itself, then descends. A unit <tu tuid="5"> holding the
    // text a comes out as <tu tuid=5>'a'</>. The closing mark carries no name, as the nesting
    // already tells which element it ends.
    for (tcNode* c : p->GetChildren())
    {
        if (c->GetClassType() == NODE_TEXTNODE)
        {
            s += L"'" + static_cast<tcText*>(c)->GetTextStr() + L"'";
            continue;
        }
        // Text nodes have left the loop above, so a node without an element is taken for CDATA.
        // Its content is not put into the string: comparing two trees shows that the node is there
        // and in its place, and tests that care about the content read the saved bytes.
        if (!c->GetElement())
        {
            s += L"[cdata]";
            continue;
        }
        s += L"<" + std::wstring(c->GetElementName());
        tcElement* e = c->GetElement();
        for (unsigned i = 0; i < e->GetNumAttributes(); ++i)
        {
            tcAttribute* a = e->GetAttribute(static_cast<int>(i));
            const std::wstring v = c->GetAttributeDisplayAsString(a, L",");
            const std::wstring n = a->GetName();
            // An attribute with an empty value is left out, so <tu tuid=""/> and <tu/> both read
            // <tu></>. The three names skipped here are attributes the program adds itself, which
            // would otherwise show up on nodes whose file has no such thing.
            if (!v.empty() && n != L"LemmaSign" && n != L"HomonymNumber" && n != L"Incomplete")
                s += L" " + n + L"=" + v;
        }
        s += L">";
        IcTree(c, s);
        s += L"</>";
    }
}

// The section's own name and attributes are not in the result, because IcTree starts with the
// children. For TMX and SRX the root element is an entry below the section and so is included; for
// XLIFF the root is the section, and its attributes need a check of their own. Without a section
// the string is empty.
std::wstring IcTreeOf(tsIcLoaded& l)
{
    std::wstring s;
    if (l.Section())
        IcTree(l.Section(), s);
    return s;
}

// Holds one case of each text rule: escaped markup in the first segment, a CDATA section in the
// second, indentation between the elements, and a comment behind the root that must not count as
// damage.
const char* const kTMX = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<tmx version=\"1.4\">\n"
                         "  <header creationtool=\"t\" creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"x\"\n"
                         "          adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n"
                         "  <body>\n"
                         "    <tu tuid=\"5\">\n"
                         "      <tuv xml:lang=\"en\"><seg>a&lt;b &amp; c</seg></tuv>\n"
                         "      <tuv xml:lang=\"de\"><seg><![CDATA[x<y]]></seg></tuv>\n"
                         "    </tu>\n"
                         "  </body>\n"
                         "</tmx>\n<!-- after the root -->\n";
}

// TMX has no level that fits a section, so the frame is made up: element 1 is xml, element 2 the
// section tmxdoc, and the file's own root comes in as the entry type with ID 4. The round trip
// depends on this frame, as the saved file must begin at tmx and not at the two elements above it.
TEST(TMXImport, TheTmxElementIsTheOneEntryOfAnUnnamedSectionOfATMXDocument)
{
    tsIcLoaded l(new CTMXImporter(), IcTemp("a.tmx", kTMX));
    ASSERT_EQ(l.nResult, 0);
    EXPECT_EQ(l.doc.GetDocumentType(), L"TMX");
    tcDTD* pDTD = l.doc.GetDTD();
    EXPECT_STREQ(pDTD->GetElementByID(1)->GetName(), L"xml");
    EXPECT_STREQ(pDTD->GetElementByID(2)->GetName(), L"tmxdoc");
    EXPECT_STREQ(pDTD->GetElementByID(4)->GetName(), L"tmx");
    ASSERT_EQ(l.doc.GetDictionary()->GetNumSections(), 1);
    ASSERT_EQ(l.Section()->GetNumChildren(), 1u);
    // The entry is the tmx element itself, so the version attribute of the root is found on it and
    // not on the section.
    tcNode* pEntry = l.Section()->GetChild(0);
    EXPECT_EQ(pEntry->GetAttributeDisplayAsString(pEntry->GetElement()->FindAttributeByName(L"version"), L","), L"1.4");
    const std::wstring s = IcTreeOf(l);
    // The id of a unit stays an attribute; text is kept as the parser
    // delivers it, CDATA becomes a CDATA node.
    EXPECT_NE(s.find(L"<tu tuid=5>"), std::wstring::npos) << s;
    EXPECT_NE(s.find(L"'a<b & c'"), std::wstring::npos) << s;
    EXPECT_NE(s.find(L"[cdata]"), std::wstring::npos) << s;
    tcElement* pTuv = pDTD->FindElementByName(L"tuv");
    ASSERT_NE(pTuv, nullptr);
    // The load also sets up styles: a tuv is set apart from the next one by two line breaks in the
    // first style set.
    EXPECT_EQ(l.doc.GetStyleSet(0)->FindElementStyle(pTuv)->sBetween, L"%n%n");
}

TEST(TMXImport, LoneEmptyAndSeveralAttributesAndThousandsOfNamesLoadWhole)
{
    // More distinct element and attribute names than the reader converts
    // once and keeps, so the later ones take the uncached way.
    std::string sTMX = "<?xml version=\"1.0\"?>\n<tmx version=\"1.4\"><header srclang=\"en\"/><body>\n"
                       "<tu tuid=\"1\" srclang=\"en\" creationid=\"x\"><prop type=\"t\">v</prop></tu>\n"
                       "<tu tuid=\"\"/><tu tuid=\"a&amp;b &amp;lt;\"/><tu>";
    // Collects the expected tree in the same loop that builds the input, so both come from the
    // same numbers. For i = 7 the input is <n7 k7="v7"/> and the expected piece is <n7 k7=v7></>.
    std::wstring sNames;
    for (int i = 0; i < 5000; ++i)
    {
        const std::string n = std::to_string(i);
        sTMX += "<n" + n + " k" + n + "=\"v" + n + "\"/>";
        sNames += L"<n" + std::to_wstring(i) + L" k" + std::to_wstring(i) + L"=v" + std::to_wstring(i) + L"></>";
    }
    sTMX += "</tu></body></tmx>\n";
    tsIcLoaded l(new CTMXImporter(), IcTemp("names.tmx", sTMX));
    ASSERT_EQ(l.nResult, 0);
    EXPECT_TRUE(l.pIO->GetLoadErrors().empty());
    const std::wstring s = IcTreeOf(l);
    // Several attributes are defined in name order; an empty one is kept
    // empty; the parser's &amp; is one &, and a value's "&lt;" stays the
    // four characters the parser delivered.
    EXPECT_NE(s.find(L"<tu creationid=x srclang=en tuid=1><prop type=t>'v'</></>"), std::wstring::npos) << s.substr(0, 400);
    // The value a&amp;b &amp;lt; is unescaped exactly once and gives a&b &lt;. A second pass would
    // turn the rest into a bare <. The unit before it shows no attribute because IcTree leaves
    // empty values out.
    EXPECT_NE(s.find(L"</><tu></><tu tuid=a&b &lt;></><tu>"), std::wstring::npos) << s.substr(0, 400);
    EXPECT_NE(s.find(L"<tu>" + sNames + L"</>"), std::wstring::npos);
    // The last name made is looked up on its own: a mix-up between names converted early and late
    // would show as a wrong name or as a second attribute on this element.
    tcElement* pLast = l.doc.GetDTD()->FindElementByName(L"n4999");
    ASSERT_NE(pLast, nullptr);
    ASSERT_EQ(pLast->GetNumAttributes(), 1u);
    EXPECT_STREQ(pLast->GetAttribute(0)->GetName(), L"k4999");
}

// Checks the saved file from two sides: an outside validator confirms that it is TMX, and a second
// load confirms that nothing changed in between. Either alone would miss something, as a valid
// file may have lost units and a readable one may break the DTD.
TEST(TMXImport, SavedFileIsValidTMXAndReopensToTheSameTree)
{
    const std::string sDir = qtest::MakeTempDir("tmxsave");
    tsIcLoaded l(new CTMXImporter(), IcTemp("a.tmx", kTMX));
    ASSERT_EQ(l.nResult, 0);
    const std::string sOut = sDir + "/out.tmx";
    ASSERT_GE(l.pIO->SaveAs(IcW(sOut).c_str(), nullptr), 0);
    // The file declares itself standalone; an external DTD would make its
    // indentation count, so the check reads a copy without the declaration.
    const std::string sText = qtest::ReadFile(sOut);
    // Cuts everything up to and including the ?> of the XML declaration. This relies on the saved
    // file starting with one, as the first ?> found is taken for its end.
    qtest::WriteFile(sOut + ".v", sText.substr(sText.find("?>") + 2));
    const std::string sDTD = std::string(QUARN_TEST_DATA_DIR) + "/tmx14.dtd";
    const std::string sCmd =
        "xmllint --noout --nonet --dtdvalid '" + sDTD + "' '" + sOut + ".v' 2>" + sDir + "/lint.txt";
    // The command gives 0 only when xmllint ran and accepted the file, so a machine without
    // xmllint fails here too. Its messages are sent to a file so that they can be shown with the
    // saved text.
    EXPECT_EQ(std::system(sCmd.c_str()), 0) << qtest::ReadFile(sDir + "/lint.txt") << sText;
    tsIcLoaded again(new CTMXImporter(), sOut);
    ASSERT_EQ(again.nResult, 0);
    EXPECT_EQ(IcTreeOf(again), IcTreeOf(l));
    // A plain save goes to the file of the last Save As.
    std::vector<tcEntry*> aNone;
    // An empty list of entries is passed, and the save must still succeed and leave the datasource
    // pointing at the same file.
    EXPECT_GE(again.pIO->Save(aNone), 0);
    EXPECT_EQ(again.pIO->GetDatasource().ToStdWstring(), IcW(sOut));
}

TEST(TMXImport, SaveAsWithoutANameFailsAndWritesNothing)
{
    tsIcLoaded l(new CTMXImporter(), IcTemp("a.tmx", kTMX));
    EXPECT_LT(l.pIO->SaveAs(nullptr, nullptr), 0);
    EXPECT_TRUE(l.pIO->GetDatasource().empty());
}

// The failure is real and not simulated: a child process gets a file-size limit that the document
// cannot fit into, and its Save runs into it. The parent then checks that the file on disk has the
// bytes it had before the fork, and that the directory is as it was.
TEST(TMXImport, AFailingSaveKeepsTheOriginalByteForByte)
{
    const std::string sPath = IcTemp("keep.tmx", kTMX);
    tsIcLoaded l(new CTMXImporter(), sPath);
    ASSERT_EQ(l.nResult, 0);
    // Make the document large enough that the writer hits a small file-size
    // limit in a child process.
    tcNode* pEntry = l.Section()->GetChild(0);
    tcText* pText = static_cast<tcText*>(l.doc.AllocateTextNode());
    pText->SetText(std::wstring(20000, L'x').c_str());
    // Child 0 of the entry is the header and child 1 the body, since the indentation between them
    // makes no nodes. The 20000 characters need at least as many bytes in the file, well past the
    // limit of 4096.
    pEntry->GetChild(1)->AddChildLast(pText);
    const std::string sBefore = qtest::ReadFile(sPath);
    // The child has its own copy of the loaded document and its own limits. Setting the limit in
    // the test process itself would hit everything written afterwards, including the test's own
    // list file and report.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        // By default this signal kills the process that writes past the limit. Ignored, it lets
        // the write return an error instead, which is the path the save has to handle.
        signal(SIGXFSZ, SIG_IGN);
        rlimit r{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &r);
        std::vector<tcEntry*> aNone;
        // The exit code is turned round: 0 means the save failed as it should. _exit leaves at
        // once, so the child runs neither the destructors nor the test framework's closing work,
        // which belong to the parent.
        _exit(l.pIO->Save(aNone) < 0 ? 0 : 1);
    }
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    // A child ended by a signal has no exit code to read, so a crash during the save is caught
    // here and not mistaken for a result.
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(WEXITSTATUS(nStatus), 0) << "the save reported success";
    EXPECT_EQ(qtest::ReadFile(sPath), sBefore);
    // No temporary file stays beside the original.
    const std::string sDir = sPath.substr(0, sPath.rfind('/'));
    const std::string sList = sDir + "/list.txt";
    // The shell creates list.txt before ls starts, so the list names itself. ls -A also shows
    // names that begin with a dot, so a hidden temporary file would be noticed.
    std::system(("ls -A '" + sDir + "' > '" + sList + "'").c_str());
    EXPECT_EQ(qtest::ReadFile(sList), "keep.tmx\nlist.txt\n");
}

namespace
{
// Two file elements, so that the section gets more than one entry. The first holds escaped text
// and CDATA, the second an ampersand and quotes, which need no escape in element text.
const char* const kXLIFF = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
                           " <file original=\"a.txt\" source-language=\"en\" datatype=\"plaintext\">\n"
                           "  <body>\n"
                           "   <trans-unit id=\"1\"><source>a&lt;b</source><target><![CDATA[c<d]]></target>"
                           "</trans-unit>\n"
                           "  </body>\n"
                           " </file>\n"
                           " <file original=\"b.txt\" source-language=\"en\" datatype=\"plaintext\">\n"
                           "  <body><trans-unit id=\"2\"><source>two &amp; \"q\"</source></trans-unit></body>\n"
                           " </file>\n"
                           "</xliff>\n";
}

// Unlike TMX and SRX, the root here is itself the section: it has ID 2, the place tmxdoc takes in
// a TMX document. Its version attribute is therefore read from the section, and the children of
// the section are the entries.
TEST(XLIFFImport, TheXliffElementIsTheSectionAndEachFileAnEntry)
{
    tsIcLoaded l(new CXLIFFImporter(), IcTemp("a.xlf", kXLIFF));
    ASSERT_EQ(l.nResult, 0) << l.pIO->GetLoadErrors().size();
    EXPECT_EQ(l.doc.GetDocumentType(), L"XLIFF");
    EXPECT_STREQ(l.doc.GetDTD()->GetElementByID(2)->GetName(), L"xliff");
    tcLanguage* pSection = l.Section();
    ASSERT_NE(pSection, nullptr);
    EXPECT_EQ(pSection->GetAttributeDisplayAsString(pSection->GetElement()->FindAttributeByName(L"version"), L","),
              L"1.2");
    ASSERT_EQ(pSection->GetNumChildren(), 2u);
    EXPECT_STREQ(pSection->GetChild(0)->GetElementName(), L"file");
    const std::wstring s = IcTreeOf(l);
    // XLIFF text is stored as the parser delivers it.
    EXPECT_NE(s.find(L"'a<b'"), std::wstring::npos) << s;
    EXPECT_NE(s.find(L"<trans-unit id=1>"), std::wstring::npos) << s;
}

// The saved file is checked against the strict schema as it stands; no declaration has to be cut
// off as in the TMX test. The version and namespace on the root lie outside what IcTreeOf
// compares, so of the two checks only the schema looks at them.
TEST(XLIFFImport, SavedFileIsWellFormedSchemaValidAndReopensToTheSameTree)
{
    const std::string sDir = qtest::MakeTempDir("xlfsave");
    tsIcLoaded l(new CXLIFFImporter(), IcTemp("a.xlf", kXLIFF));
    ASSERT_EQ(l.nResult, 0);
    const std::string sOut = sDir + "/out.xlf";
    ASSERT_GE(l.pIO->SaveAs(IcW(sOut).c_str(), nullptr), 0);
    const std::string sXSD = std::string(QUARN_TEST_DATA_DIR) + "/xliff-core-1.2-strict.xsd";
    const std::string sCmd = "xmllint --noout --nonet --schema '" + sXSD + "' '" + sOut + "' 2>" + sDir + "/lint.txt";
    EXPECT_EQ(std::system(sCmd.c_str()), 0) << qtest::ReadFile(sDir + "/lint.txt") << qtest::ReadFile(sOut);
    tsIcLoaded again(new CXLIFFImporter(), sOut);
    ASSERT_EQ(again.nResult, 0);
    EXPECT_EQ(IcTreeOf(again), IcTreeOf(l));
}

// A root without files is a valid, empty document: the section must exist so that entries can be
// added to it, and the load counts as a success. A null section here would mean that the frame is
// built only once a first entry arrives.
TEST(XLIFFImport, AnEmptyXliffGivesOneEmptySectionAndSucceeds)
{
    tsIcLoaded l(new CXLIFFImporter(), IcTemp("e.xlf", "<xliff version=\"1.2\"/>"));
    ASSERT_EQ(l.nResult, 0);
    ASSERT_NE(l.Section(), nullptr);
    EXPECT_EQ(l.Section()->GetNumChildren(), 0u);
}

namespace
{
// Rules are regular expressions, where a backslash, a < or a blank carries meaning, so this
// fixture has an escaped dot, a lookbehind inside CDATA and xml:space="preserve" on the root. The
// comment and the instruction behind the root must be accepted at load.
const char* const kSRX = "<?xml version=\"1.0\"?>\n"
                         "<srx version=\"2.0\" xml:space=\"preserve\">\n"
                         "<header segmentsubflows=\"yes\"/>\n"
                         "<body><languagerules><languagerule languagerulename=\"Default\">\n"
                         "<rule break=\"no\"><beforebreak>\\bMr\\.</beforebreak><afterbreak>\\s</afterbreak></rule>\n"
                         "<rule break=\"yes\"><beforebreak><![CDATA[(?<=\\w)\\.]]></beforebreak>"
                         "<afterbreak>\\s</afterbreak></rule>\n"
                         "</languagerule></languagerules>\n"
                         "<maprules><languagemap languagepattern=\".*\" languagerulename=\"Default\"/></maprules>\n"
                         "</body></srx>\n<!-- after the root -->\n<?after yes?>\n";
}

// The frame is built as for TMX: a made-up section srxdoc with ID 2, and the root of the file as
// the only entry, with ID 4.
TEST(SRXImport, TheSrxElementIsTheOneEntryAndNodeIDsAreNew)
{
    tsIcLoaded l(new CSRXImporter(), IcTemp("a.srx", kSRX));
    ASSERT_EQ(l.nResult, 0);
    EXPECT_STREQ(l.doc.GetDTD()->GetElementByID(2)->GetName(), L"srxdoc");
    EXPECT_STREQ(l.doc.GetDTD()->GetElementByID(4)->GetName(), L"srx");
    ASSERT_EQ(l.Section()->GetNumChildren(), 1u);
    const std::wstring s = IcTreeOf(l);
    EXPECT_NE(s.find(L"[cdata]"), std::wstring::npos) << s;
    EXPECT_NE(s.find(L"xml:space=preserve"), std::wstring::npos) << s;
}

// The tree comparison covers elements, attributes and text. What it leaves out, the content of
// CDATA and the comment behind the root, is looked up in the saved bytes by the end-to-end test at
// the end.
TEST(SRXImport, SavedFileReopensToTheSameTree)
{
    const std::string sDir = qtest::MakeTempDir("srxsave");
    tsIcLoaded l(new CSRXImporter(), IcTemp("a.srx", kSRX));
    ASSERT_EQ(l.nResult, 0);
    const std::string sOut = sDir + "/out.srx";
    ASSERT_GE(l.pIO->SaveAs(IcW(sOut).c_str(), nullptr), 0);
    tsIcLoaded again(new CSRXImporter(), sOut);
    ASSERT_EQ(again.nResult, 0);
    EXPECT_EQ(IcTreeOf(again), IcTreeOf(l));
}

namespace
{
// Every trans-unit's id under a node, in document order, at any depth.
void IcUnitIDs(tcNode* p, std::wstring& s)
{
    // A unit's id is added before its own children are visited, which gives document order. Each
    // id is followed by a blank, so expected strings end in one, as in "u1 u2 ". Only the
    // unprefixed name trans-unit matches, and text and CDATA are skipped for having no element.
    for (tcNode* c : p->GetChildren())
    {
        if (!c->GetElement())
            continue;
        if (std::wstring(c->GetElementName()) == L"trans-unit")
            s += c->GetAttributeDisplayAsString(c->GetElement()->FindAttributeByName(L"id"), L",") + L" ";
        IcUnitIDs(c, s);
    }
}

// Looks for a text node of nothing but blanks, tabs and line ends whose direct parent has the
// given name, at any depth below p. An empty text node counts as blank too, because the search for
// another character finds none there.
bool IcHasBlankTextUnder(tcNode* p, const std::wstring& sElement)
{
    for (tcNode* c : p->GetChildren())
    {
        if (c->GetClassType() == NODE_TEXTNODE && p->GetElement() && sElement == p->GetElementName() &&
            static_cast<tcText*>(c)->GetTextStr().find_first_not_of(L" \t\r\n") == std::wstring::npos)
            return true;
        if (IcHasBlankTextUnder(c, sElement))
            return true;
    }
    return false;
}
}

// Whitespace between structural elements is layout and must not become nodes, while the same
// characters inside a segment are content. Telling them apart wrongly would either fill the
// document with blank nodes or join words between inline codes.
TEST(InterchangeText, IndentationIsNoNodeWhileBlanksInsideSegmentsStay)
{
    const char* const sTMX = "<tmx version=\"1.4\">\n  <header srclang=\"en\"/>\n  <body>\n    <tu>\n"
                             "      <tuv xml:lang=\"en\">\n        <seg><ph x=\"1\"/> <ph x=\"2\"/>\n\ta</seg>\n"
                             "      </tuv>\n      <tuv xml:lang=\"de\"><seg> </seg></tuv>\n      <tuv xml:lang=\"fr\">"
                             "<x:meta xmlns:x=\"urn:x\">\n  </x:meta></tuv>\n    </tu>\n  </body>\n</tmx>\n";
    tsIcLoaded l(new CTMXImporter(), IcTemp("blank.tmx", sTMX));
    ASSERT_EQ(l.nResult, 0);
    tcNode* pEntry = l.Section()->GetChild(0);
    // Only the structural elements are listed. Blank text under seg or x:meta is expected, and is
    // checked further down.
    for (const wchar_t* s : {L"tmx", L"body", L"tu", L"tuv"})
        EXPECT_FALSE(IcHasBlankTextUnder(l.Section(), s)) << s;
    const std::wstring s = IcTreeOf(l);
    // Between inline codes, with the line break and tab of the segment;
    // a segment that is one blank; an element that holds only whitespace,
    // under its prefixed name.
    EXPECT_NE(s.find(L"<seg><ph x=1></>' '<ph x=2></>'\n\ta'</>"), std::wstring::npos) << s;
    EXPECT_NE(s.find(L"<seg>' '</>"), std::wstring::npos) << s;
    EXPECT_NE(s.find(L"<x:meta xmlns:x=urn:x>'\n  '</>"), std::wstring::npos) << s;
    // The header and the body alone; each stretch of indentation kept by mistake would add to the
    // count.
    EXPECT_EQ(pEntry->GetNumChildren(), 2u);
}

// The fixture has no whitespace between its elements, so all indentation in the output comes from
// the writer. It may indent where an element holds only elements, but within source or target an
// added line break would become part of the text.
TEST(InterchangeText, MixedContentIsSavedWithoutAddedWhitespaceAndStructureStaysIndented)
{
    const char* const sXLIFF =
        "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"><file original=\"a\" "
        "source-language=\"en\" datatype=\"plaintext\"><body><trans-unit id=\"1\"><source>(Decrease)<g id=\"1\">"
        "</g> or <g id=\"2\">Cancel</g></source><target><g id=\"1\">Speichern</g>, um</target><note>a\r\nb</note>"
        "</trans-unit></body></file></xliff>";
    tsIcLoaded l(new CXLIFFImporter(), IcTemp("mixed.xlf", sXLIFF));
    ASSERT_EQ(l.nResult, 0);
    const std::string sOut = qtest::MakeTempDir("xlfmixed") + "/out.xlf";
    ASSERT_GE(l.pIO->SaveAs(IcW(sOut).c_str(), nullptr), 0);
    const std::string s = qtest::ReadFile(sOut);
    // The blanks around the word "or" must survive as they are. The empty pair of g tags comes
    // back as one closed tag, which means the same in XML.
    EXPECT_NE(s.find("<source>(Decrease)<g id=\"1\"/> or <g id=\"2\">Cancel</g></source>"), std::string::npos) << s;
    EXPECT_NE(s.find("<target><g id=\"1\">Speichern</g>, um</target>"), std::string::npos) << s;
    // The parser reads the file's CR LF as a line feed; the file's line
    // end (its only one) is written again, also between the elements.
    EXPECT_NE(s.find("<note>a\r\nb</note>"), std::string::npos) << s;
    // One tab for each level: file stands at one, body at two, trans-unit at three and source at
    // four.
    EXPECT_NE(s.find("\r\n\t\t\t<trans-unit id=\"1\">\r\n\t\t\t\t<source>"), std::string::npos) << s;
}

// Units may lie at any depth and below elements of other namespaces. Here u1 is two groups deep,
// u2 one, u3 inside a foreign wrapper and u4 directly in the body; each must arrive, in this
// order. The foreign elements beside the file become children of the section in their places, one
// of them after the file.
TEST(XLIFFImport, UnitsInNestedGroupsAndForeignElementsBesideFilesImportWholeAndInPlace)
{
    const char* const sXLIFF =
        "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\" "
        "xmlns:j=\"urn:jobs\">\n <j:job-group><j:job id=\"7\"/></j:job-group>\n <j:job id=\"8\"/>\n"
        " <file original=\"a\" source-language=\"en\" datatype=\"plaintext\">\n  <header><j:job-group><j:job/>"
        "</j:job-group></header>\n  <body>\n   <group id=\"g1\"><group id=\"g2\">\n"
        "    <trans-unit id=\"u1\"><source>one</source><target state=\"final\">eins</target><note>n</note>"
        "<alt-trans><target>ein</target></alt-trans></trans-unit>\n   </group>\n"
        "    <trans-unit id=\"u2\"><source>two</source></trans-unit>\n   </group>\n"
        "   <j:wrap><trans-unit id=\"u3\"><source>three</source></trans-unit></j:wrap>\n"
        "   <trans-unit id=\"u4\"><source>four</source></trans-unit>\n  </body>\n </file>\n"
        " <j:job-group/>\n</xliff>\n";
    tsIcLoaded l(new CXLIFFImporter(), IcTemp("groups.xlf", sXLIFF));
    ASSERT_EQ(l.nResult, 0);
    EXPECT_TRUE(l.pIO->GetLoadErrors().empty());
    std::wstring sNames;
    // The names are compared as the file writes them, which is what tInterchangeFileName gives for
    // the name held in the document. The first and the last element have the same one.
    for (tcNode* c : l.Section()->GetChildren())
        sNames += tInterchangeFileName(c->GetElementName()) + L" ";
    EXPECT_EQ(sNames, L"j:job-group j:job file j:job-group ");
    std::wstring sIDs;
    IcUnitIDs(l.Section(), sIDs);
    EXPECT_EQ(sIDs, L"u1 u2 u3 u4 ");
    const std::wstring s = IcTreeOf(l);
    // The target inside alt-trans is a proposal and must stay nested there, apart from the unit's
    // own target.
    EXPECT_NE(s.find(L"<target state=final>'eins'</><note>'n'</><alt-trans><target>'ein'</></>"), std::wstring::npos)
        << s;
    const std::string sOut = qtest::MakeTempDir("xlfgroups") + "/out.xlf";
    ASSERT_GE(l.pIO->SaveAs(IcW(sOut).c_str(), nullptr), 0);
    tsIcLoaded again(new CXLIFFImporter(), sOut);
    ASSERT_EQ(again.nResult, 0);
    EXPECT_EQ(IcTreeOf(again), s);
}

// A load that stops half-way must not look like a short but good document, because saving it would
// drop the rest of the file. Each case has complete units before the damage, so the importer has
// something to show and must refuse all the same.
TEST(InterchangeImport, AFileThatCannotBeReadToItsEndIsAFailedLoad)
{
    struct tsCase
    {
        bool bXLIFF;
        const char* sText;
    } const aCases[] = {
        // Not well-formed half-way.
        {true, "<xliff version=\"1.2\"><file original=\"a\"><body><trans-unit id=\"1\"><source>a</source>"
               "</trans-unit><trans-unit id=\"2\"><source>b</target></trans-unit></body></file></xliff>"},
        {false, "<tmx version=\"1.4\"><header/><body><tu><tuv xml:lang=\"en\"><seg>a</seg></tuv></tu>"
                "<tu><tuv xml:lang=\"en\"><seg>b</seg></tu></body></tmx>"},
        // Ends before its root element does.
        {false, "<tmx version=\"1.4\"><header/><body><tu><tuv xml:lang=\"en\"><seg>a</seg></tuv></tu>"},
    };
    for (const tsCase& c : aCases)
    {
        // The casts are needed because the two branches have different class types, and the
        // conditional operator does not find their common base by itself.
        tsIcLoaded l(c.bXLIFF ? static_cast<CInterchangeImporter*>(new CXLIFFImporter())
                              : static_cast<CInterchangeImporter*>(new CTMXImporter()),
                     IcTemp(c.bXLIFF ? "bad.xlf" : "bad.tmx", c.sText));
        EXPECT_EQ(l.nResult, -1) << c.sText;
        const std::vector<std::wstring>& a = l.pIO->GetLoadErrors();
        ASSERT_FALSE(a.empty());
        // This message is looked for in the last place, so whatever the parser itself reports
        // comes before it.
        EXPECT_NE(a.back().find(L"could not be read to its end"), std::wstring::npos) << a.back();
    }
}

// Each fixture has two lines before the 15 plain ones, so the bad line is number 18 in both. Its
// tags take 4 + 19 + 5 = 28 characters, the valid letter is the 29th, and the byte 0xFC stands in
// column 30. Counting bytes instead of characters would give 31.
TEST(InterchangeImport, AnEncodingErrorNamesThePlaceOfTheFirstBadByte)
{
    // windows-1254 bytes in a file that declares UTF-8, on line 18 after 29
    // characters (one of them two bytes of UTF-8); the parser's decoder
    // reports the start of the block it was decoding.
    std::string sLines;
    for (int i = 0; i < 15; ++i)
        sLines += "<tu><tuv xml:lang=\"en\"><seg>plain line</seg></tuv></tu>\n";
    // The literal is split after \xE7 because the e that follows is a hex digit and would be read
    // as part of the escape.
    const std::string sBad = "<tu><tuv xml:lang=\"tr\"><seg>\xC3\xBC\xFCrk\xE7" "e \xFE\xF0</seg></tuv></tu>\n";
    const struct
    {
        bool bXLIFF;
        std::string sText;
    } aCases[] = {
        {false, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header srclang=\"en\"/><body>\n" +
                    sLines + sBad + "</body></tmx>\n"},
        {true, "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\"><file original=\"a\"><body><trans-unit id=\"1\">\n" +
                   sLines + sBad + "</trans-unit></body></file></xliff>\n"},
    };
    for (const auto& c : aCases)
    {
        tsIcLoaded l(c.bXLIFF ? static_cast<CInterchangeImporter*>(new CXLIFFImporter())
                              : static_cast<CInterchangeImporter*>(new CTMXImporter()),
                     IcTemp(c.bXLIFF ? "bad.xlf" : "bad.tmx", c.sText));
        EXPECT_EQ(l.nResult, -1);
        // The place may be in any of the messages, so they are joined before the search.
        std::wstring sErrors;
        for (const std::wstring& s : l.pIO->GetLoadErrors())
            sErrors += s + L"\n";
        EXPECT_NE(sErrors.find(L"at line 18 , column 30 : the byte 0xFC is not UTF-8"), std::wstring::npos)
            << tToUTF8(sErrors);
    }
}

// Reads the saved bytes instead of comparing trees, because the tree text leaves empty values out
// and would not notice a lost descr="" or resname="". The foreign elements came without whitespace
// between them and must be written without it, though the structure around them may be indented.
TEST(XLIFFImport, ForeignElementsWithoutIndentationAndEmptyValuesComeBackSo)
{
    const char* const sXLIFF =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\" xmlns:sdl=\"http://sdl.com/FileTypes/"
        "SdlXliff/1.0\">\n"
        "<file original=\"a\" source-language=\"en\" datatype=\"x-sdlfilterframework2\">\n"
        "<header><sdl:cxt-defs><sdl:cxt-def id=\"1\" type=\"x-tm\" name=\"Table\" descr=\"\"><sdl:props><sdl:value "
        "key=\"k\"></sdl:value></sdl:props></sdl:cxt-def></sdl:cxt-defs></header>\n"
        "<body><trans-unit id=\"u\" resname=\"\"><source>a</source></trans-unit></body>\n"
        "</file>\n</xliff>\n";
    tsIcLoaded l(new CXLIFFImporter(), IcTemp("sdl.xlf", sXLIFF));
    ASSERT_EQ(l.nResult, 0);
    const std::string sOut = qtest::MakeTempDir("xlfsdl") + "/out.xlf";
    ASSERT_GE(l.pIO->SaveAs(IcW(sOut).c_str(), nullptr), 0);
    const std::string s = qtest::ReadFile(sOut);
    // Attributes are written in the schema's (name) order.
    EXPECT_NE(s.find("<sdl:cxt-defs><sdl:cxt-def descr=\"\" id=\"1\" name=\"Table\" type=\"x-tm\"><sdl:props>"
                     "<sdl:value key=\"k\"/></sdl:props></sdl:cxt-def></sdl:cxt-defs>"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("<trans-unit id=\"u\" resname=\"\">"), std::string::npos) << s;
}

// The text is unescaped at load and must be escaped once at save. Without that the file would no
// longer be well-formed, and a double escape would turn a&lt;b into a&amp;lt;b, a different rule.
TEST(SRXImport, MarkupCharactersOfARuleComeBackAsTheyWere)
{
    const char* const sSRX = "<?xml version=\"1.0\"?>\n<srx version=\"2.0\"><header segmentsubflows=\"yes\"/>"
                             "<body><languagerules><languagerule languagerulename=\"x\">"
                             "<rule break=\"no\"><beforebreak>a&lt;b &amp; c</beforebreak><afterbreak>\\s</afterbreak>"
                             "</rule></languagerule></languagerules></body></srx>\n";
    tsIcLoaded l(new CSRXImporter(), IcTemp("m.srx", sSRX));
    ASSERT_EQ(l.nResult, 0);
    const std::string sOut = qtest::MakeTempDir("srxmarkup") + "/out.srx";
    ASSERT_GE(l.pIO->SaveAs(IcW(sOut).c_str(), nullptr), 0);
    EXPECT_NE(qtest::ReadFile(sOut).find("<beforebreak>a&lt;b &amp; c</beforebreak>"), std::string::npos)
        << qtest::ReadFile(sOut);
}

// XML allows one root element, with only comments, instructions and whitespace behind it. Anything
// more is content the document has no place for, so the load is refused even though the first root
// was read whole. The last three cases keep the check from being too strict.
TEST(InterchangeImport, ASecondRootIsDamageWhileCommentsAfterTheRootAreNot)
{
    const std::string sTMX = "<?xml version=\"1.0\"?>\n<tmx version=\"1.4\"><header srclang=\"en\"/><body>"
                             "<tu><tuv xml:lang=\"en\"><seg>a</seg></tuv></tu></body></tmx>\n";
    const std::string sXLIFF = "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\"><file original=\"a\"><body>"
                               "<trans-unit id=\"1\"><source>a</source></trans-unit></body></file></xliff>\n";
    // The copy starts at the root tag and so leaves the XML declaration out. A second declaration
    // in mid-file would be an error in itself, and the case would no longer test the second root.
    const std::string sTMXRoot = sTMX.substr(sTMX.find("<tmx"));
    const std::string sXLIFFRoot = sXLIFF.substr(sXLIFF.find("<xliff"));
    const std::string sSRX = "<srx version=\"2.0\"><header/><body><maprules/></body></srx>\n";
    enum teKind
    {
        TMX,
        XLIFF,
        SRX
    };
    const struct
    {
        const char* sName;
        teKind eKind;
        std::string sText;
        int nResult;
    } aCases[] = {
        {"TMX root copied", TMX, sTMX + sTMXRoot, -1},
        {"TMX with another root holding a unit", TMX,
         sTMX + "<body><tu><tuv xml:lang=\"en\"><seg>b</seg></tuv></tu></body>\n", -1},
        {"TMX with text after the root", TMX, sTMX + "junk\n", -1},
        {"XLIFF root copied", XLIFF, sXLIFF + sXLIFFRoot, -1},
        {"XLIFF with another root holding a unit", XLIFF,
         sXLIFF + "<file original=\"b\"><body><trans-unit id=\"2\"><source>b</source></trans-unit></body></file>\n",
         -1},
        {"SRX with an empty element after the root", SRX, sSRX + "<after/>", -1},
        {"TMX with a comment, an instruction and blank lines after the root", TMX,
         sTMX + "<!-- after -->\n<?done yes?>\n\n  \n", 0},
        {"XLIFF with a comment after the root", XLIFF, sXLIFF + "<!-- after -->\n", 0},
        {"SRX with a comment after the root", SRX, sSRX + "<!-- after -->", 0},
    };
    for (const auto& c : aCases)
    {
        CInterchangeImporter* pIO = c.eKind == TMX     ? static_cast<CInterchangeImporter*>(new CTMXImporter())
                                    : c.eKind == XLIFF ? static_cast<CInterchangeImporter*>(new CXLIFFImporter())
                                                       : static_cast<CInterchangeImporter*>(new CSRXImporter());
        tsIcLoaded l(pIO, IcTemp(c.eKind == TMX ? "two.tmx" : c.eKind == XLIFF ? "two.xlf" : "two.srx", c.sText));
        EXPECT_EQ(l.nResult, c.nResult) << c.sName;
        const std::vector<std::wstring>& a = l.pIO->GetLoadErrors();
        if (c.nResult == 0)
        {
            EXPECT_TRUE(a.empty()) << c.sName << ": " << tToUTF8(a.empty() ? std::wstring() : a[0]);
            continue;
        }
        ASSERT_FALSE(a.empty()) << c.sName;
        // The whole message is compared here, not a part of it, so a change to its wording has to
        // be made in this test too.
        EXPECT_EQ(a.back(),
                  L"The file could not be read to its end, so it is not opened: saving it would lose the rest.")
            << c.sName;
    }
}

// The bytes and the declared encoding contradict each other, and the message must say which is
// which. A user who sees only that some byte is invalid would look for a damaged letter, when in
// fact the whole file is in another encoding.
TEST(InterchangeImport, AnEncodingClashNamesTheByteInHexAndWhatTheBytesLookLike)
{
    const auto UTF16LE = [](const std::string& s) {
        std::string r;
        for (size_t i = 0; i < s.size();)
        {
            // The fixtures below hold ASCII and two-byte UTF-8 only.
            unsigned c = static_cast<unsigned char>(s[i]);
            // Joins the two bytes into one code. For C3 A9 this is (3 << 6) | 0x29 = 0xE9, written
            // as E9 00. That is why the UTF-16 cases expect the byte 0xE9 to be named: it is what
            // a decoder set to UTF-8 trips over.
            if (c >= 0xC0 && i + 1 < s.size())
                c = ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F), i += 2;
            else
                ++i;
            // The low byte goes first, as little-endian asks. For ASCII the second byte is zero,
            // the pattern the message describes.
            r += static_cast<char>(c & 0xFF);
            r += static_cast<char>(c >> 8);
        }
        return r;
    };
    const std::string sTMX = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header srclang=\"en\"/>"
                             "<body><tu><tuv xml:lang=\"fr\"><seg>caf\xC3\xA9</seg></tuv></tu></body></tmx>\n";
    const std::string sAscii = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header "
                               "srclang=\"en\"/><body/></tmx>\n";
    // A real UTF-16 file (with its mark) whose declaration is made to name UTF-8.
    const std::string sTool =
        qtest::ReadFile(std::string(QUARN_TEST_DATA_DIR) + "/interchange/okapi-a_small_test-utf16.tmx");
    const std::string sOldDeclaration = UTF16LE("<?xml version=\"1.0\"?>");
    // Makes sure that the bytes after the two-byte mark are the declaration about to be replaced.
    // If the data file began differently, the cut below would fall in the wrong place and the case
    // would test some other damage.
    ASSERT_EQ(sTool.compare(2, sOldDeclaration.size(), sOldDeclaration), 0);
    const std::string sToolUTF16 = sTool.substr(0, 2) + UTF16LE("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") +
                                   sTool.substr(2 + sOldDeclaration.size());
    const struct
    {
        const char* sName;
        std::string sBytes;
        // Each of these must occur somewhere in the joined messages. The ASCII-only cases in
        // UTF-16 name no bad byte, because ASCII letters and zero bytes are all valid UTF-8; there
        // only the look of the whole gives the clash away.
        std::vector<std::wstring> aExpect;
    } aCases[] = {
        {"UTF-16 with its mark", "\xFF\xFE" + UTF16LE(sTMX),
         {L"the byte 0xE9 at byte offset", L"the file starts with the byte-order mark of UTF-16 little-endian but "
                                           L"declares the encoding \"UTF-8\""}},
        {"UTF-16 without a mark", UTF16LE(sTMX),
         {L"the byte 0xE9 at byte offset", L"the bytes look like UTF-16 little-endian (every other byte is zero) but "
                                           L"the file declares the encoding \"UTF-8\""}},
        {"UTF-16 text of ASCII only", UTF16LE(sAscii),
         {L"the bytes look like UTF-16 little-endian (every other byte is zero) but the file declares the encoding "
          L"\"UTF-8\""}},
        {"a UTF-16 file of another tool declared as UTF-8", sToolUTF16,
         {L"the file starts with the byte-order mark of UTF-16 little-endian but declares the encoding \"UTF-8\""}},
        {"a Latin-1 byte in UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header/><body>"
                                    "<tu><tuv xml:lang=\"fr\"><seg>caf\xE9</seg></tuv></tu></body></tmx>\n",
         {L"at line 2 , column 66 : the byte 0xE9 is not UTF-8"}},
        // Read as declared it would open with every letter past ASCII turned
        // into two to four Latin-1 ones, and nothing said.
        {"a UTF-8 mark before a Latin-1 declaration",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<tmx version=\"1.4\"><header srclang=\"en\"/>"
         "<body><tu><tuv xml:lang=\"fr\"><seg>caf\xC3\xA9 \xF0\x9F\x98\x80</seg></tuv></tu></body></tmx>\n",
         {L"at line 1 , column 1 : the file starts with the byte-order mark of UTF-8 but declares the encoding "
          L"\"ISO-8859-1\""}},
        {"a UTF-8 mark before a windows-1252 declaration, ASCII only",
         "\xEF\xBB\xBF<?xml version='1.0' encoding='windows-1252'?>\n" + sAscii.substr(sAscii.find('\n') + 1),
         {L"at line 1 , column 1 : the file starts with the byte-order mark of UTF-8 but declares the encoding "
          L"\"windows-1252\""}},
    };
    for (const auto& c : aCases)
    {
        tsIcLoaded l(new CTMXImporter(), IcTemp("clash.tmx", c.sBytes));
        EXPECT_EQ(l.nResult, -1) << c.sName;
        std::wstring sErrors;
        for (const std::wstring& s : l.pIO->GetLoadErrors())
            sErrors += s + L"\n";
        for (const std::wstring& s : c.aExpect)
            EXPECT_NE(sErrors.find(s), std::wstring::npos) << c.sName << "\n" << tToUTF8(sErrors);
        // No raw byte or replacement character stands in the message.
        EXPECT_EQ(sErrors.find(L'\uFFFD'), std::wstring::npos) << c.sName;
        // An empty pair of quotes would mean that the message tried to quote a character and had
        // nothing to show.
        EXPECT_EQ(sErrors.find(L"''"), std::wstring::npos) << c.sName << "\n" << tToUTF8(sErrors);
    }
}

// Writing part of a document under the name of the whole would lose data unnoticed. So the check
// and the writer must agree: where tInterchangeWritesWhole says no, the writer returns -1 and does
// not even create the file, which might otherwise replace a good one.
TEST(InterchangeExport, TheWritersRefuseADocumentTheyCannotWriteWholeAndCreateNoFile)
{
    // A termbase-like document: a named root with two sections of entries.
    tcDocument doc;
    doc.CreateDoc(L"Terms");
    tcDTD& dtd = *doc.GetDTD();
    tcElement* pRoot = qtest::AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
    tcElement* pLang = qtest::AddType(dtd, L"Language", 2, NODE_SECTION);
    tcElement* pEntry = qtest::AddType(dtd, L"Entry", 4, NODE_ENTRY);
    pRoot->AddChildElement(pLang, CHILD_ZEROORMORE, 0);
    pLang->AddChildElement(pEntry, CHILD_ZEROORMORE, 0);
    doc.SetupDefaultSorting();
    // The dictionary is allocated by its type's ID and put into the document before sections are
    // added. The IDs 1, 2 and 4 match the types registered above.
    auto* pDict = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
    doc.SetDictionary(pDict);
    for (const wchar_t* s : {L"en", L"de"})
    {
        tcLanguage* p = pDict->AddLanguage(s, 0);
        p->AddChildOrdered(doc.AllocateElementByID(4, true, false));
    }
    const std::string sDir = qtest::MakeTempDir("refused");
    const struct
    {
        const char* sFile;
        // The three writers share one signature, so one loop can run the same checks on each. The
        // format beside it must be the writer's own, as the two are compared with each other.
        int (*pWriter)(tcDocument*, tcDictionary&, const wchar_t*, const SExportOptions&, tsXMLExportOptions*);
        const tsInterchangeFormat& format;
    } aCases[] = {{"a.tmx", &OutputTMX, g_TMXFormat}, {"a.xlf", &OutputXLIFF, g_XLIFFFormat},
                  {"a.srx", &OutputSRX, g_SRXFormat}};
    for (const auto& c : aCases)
    {
        EXPECT_FALSE(tInterchangeWritesWhole(&doc, c.format)) << c.sFile;
        const std::string sPath = sDir + "/" + c.sFile;
        SExportOptions options;
        tsXMLExportOptions xml;
        EXPECT_EQ(-1, c.pWriter(&doc, *pDict, IcW(sPath).c_str(), options, &xml)) << c.sFile;
        EXPECT_NE(0, access(sPath.c_str(), F_OK)) << c.sFile;
    }
    // Looks at the whole directory, hidden names included, so a temporary file left by a writer is
    // found as well as the output itself.
    EXPECT_EQ(0, std::system(("test -z \"$(ls -A '" + sDir + "')\"").c_str()));
    // This document has no tsIcLoaded around it, so it is taken down by hand, in the order the
    // destructor there uses.
    doc.DeleteDoc();
    doc.ClearDeleted();

    // A document read from a file of the format is written back; the other
    // two writers refuse it.
    tsIcLoaded l(new CTMXImporter(),
                 IcTemp("back.tmx", "<tmx version=\"1.4\"><header srclang=\"en\"/><body><tu><tuv xml:lang=\"en\">"
                                    "<seg>a</seg></tuv></tu></body></tmx>"));
    ASSERT_EQ(l.nResult, 0);
    EXPECT_TRUE(tInterchangeWritesWhole(&l.doc, g_TMXFormat));
    EXPECT_FALSE(tInterchangeWritesWhole(&l.doc, g_XLIFFFormat));
    EXPECT_FALSE(tInterchangeWritesWhole(&l.doc, g_SRXFormat));
    // An empty string means that nothing speaks against saving in the format; otherwise the string
    // is the reason to show. The document came from a TMX file, so it may be saved as TMX but not
    // as XLIFF.
    EXPECT_TRUE(tInterchangeSaveAsRefusal(&l.doc, g_TMXImporterGUID).empty());
    EXPECT_FALSE(tInterchangeSaveAsRefusal(&l.doc, g_XLIFFImporterGUID).empty());
}

TEST(XLIFFImport, FileRowsNameTheLanguagesOfXLIFF1FilesAndOfTheXLIFF2Root)
{
    const struct
    {
        const char* sName;
        const char* sText;
        std::vector<std::wstring> aRows;
    } aCases[] = {
        {"XLIFF 1.2",
         "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"><file original=\"a.txt\" "
         "source-language=\"en\" target-language=\"fr\" datatype=\"plaintext\"><body><trans-unit id=\"1\"><source>a"
         "</source></trans-unit></body></file></xliff>",
         {L"file srclang=en trglang=fr original=a.txt:"}},
        {"XLIFF 2.0",
         "<xliff version=\"2.0\" xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" srcLang=\"en-US\" trgLang=\"de\">"
         "<file id=\"f1\" original=\"one.txt\"><unit id=\"u1\"><segment><source>a</source></segment></unit></file>"
         "<file id=\"f2\"><unit id=\"u2\"><segment><source>b</source></segment></unit></file></xliff>",
         {L"file srclang=en-US trglang=de original=one.txt:", L"file srclang=en-US trglang=de original=:"}},
    };
    for (const auto& c : aCases)
    {
        tsIcLoaded l(new CXLIFFImporter(), IcTemp("rows.xlf", c.sText));
        ASSERT_EQ(l.nResult, 0) << c.sName;
        tcLanguage* pSection = l.Section();
        ASSERT_NE(pSection, nullptr);
        std::vector<std::wstring> aRows;
        for (unsigned i = 0; i < pSection->GetNumChildren(); ++i)
        {
            tcExperimentalXLIFFFile row;
            // The row is used without a view around it: both of its nodes are set to the file
            // entry by hand before its text is asked for. A file without an original attribute
            // still gives a row, with nothing after the equals sign.
            row.pRowNode = row.pValNode = pSection->GetChild(static_cast<int>(i));
            wxString s;
            EXPECT_TRUE(row.GetVal(s));
            aRows.push_back(s.ToStdWstring());
        }
        EXPECT_EQ(aRows, c.aRows) << c.sName;
    }
}

namespace
{
const char* const kTMXHead = "<tmx version=\"1.4\"><header srclang=\"en\" datatype=\"plaintext\" segtype=\"sentence\" "
                             "adminlang=\"en\" creationtool=\"t\" creationtoolversion=\"1\" o-tmf=\"t\"/><body>\n";
const char* const kXLIFFHead = "<xliff version=\"1.2\"><file original=\"a\" source-language=\"en\" "
                               "datatype=\"plaintext\"><body>\n";
const char* const kSRXHead = "<srx version=\"2.0\"><header segmentsubflows=\"yes\" cascade=\"no\"/><body>\n";

// The text in UTF-16 little-endian with its byte-order mark.
std::string UTF16LE(const std::string& s)
{
    // A zero byte after each character is right only for ASCII, which is what the fixtures using
    // this hold.
    std::string r = "\xFF\xFE";
    for (char c : s)
        r += c, r += '\0';
    return r;
}

// Turns the letter in a test table into an importer: x for XLIFF, s for SRX and anything else for
// TMX. The caller owns the result and hands it on to tsIcLoaded.
CInterchangeImporter* MakeImporter(char cKind)
{
    if (cKind == 'x')
        return new CXLIFFImporter();
    if (cKind == 's')
        return new CSRXImporter();
    return new CTMXImporter();
}
}

// An entity the parser does not expand (undeclared, or declared only in a
// part of the DTD that is never read) would lose its text: the file is
// refused naming it and its line, as when the file has no DOCTYPE. What
// only looks like a reference (in comments, CDATA, instructions, the DTD)
// is none, and declared entities expand as ever.
TEST(InterchangeImport, EntitiesTheParserCannotExpandRefuseTheFileNamingThem)
{
    const std::string sTMXTail = "</body></tmx>";
    const std::string sSeg = "<tu><tuv xml:lang=\"en\"><seg>a&nbsp;b</seg></tuv></tu>\n";
    const struct
    {
        char cKind;
        std::string sText;
        // Empty: the file opens.
        std::string sError;
    } aCases[] = {
        {'t', "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n" + std::string(kTMXHead) + sSeg + sTMXTail,
         "the entity 'nbsp' used on line 3 is not declared in the file"},
        {'t', std::string(kTMXHead) + "\n" + sSeg + sTMXTail,
         "the entity 'nbsp' used on line 3 is not declared in the file"},
        {'t', "<!DOCTYPE tmx>\n" + std::string(kTMXHead) + sSeg + sTMXTail,
         "the entity 'nbsp' used on line 3 is not declared in the file"},
        {'t', "<!DOCTYPE tmx [\n<!ENTITY % ext SYSTEM \"nosuch.ent\">\n%ext;\n]>\n" + std::string(kTMXHead) +
                  "<tu><tuv xml:lang=\"en\"><seg>&copy;</seg></tuv></tu>" + sTMXTail,
         "the entity 'copy' used on line 6 is not declared in the file"},
        {'t', "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">" + std::string(kTMXHead) + "<tu tuid=\"x&#160;&nbsp;\">" +
                  "<tuv xml:lang=\"en\"><seg>a</seg></tuv></tu>" + sTMXTail,
         "the entity 'nbsp' used on line 2 is not declared in the file"},
        {'t', UTF16LE("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n" +
                      std::string(kTMXHead) + sSeg + sTMXTail),
         "the entity 'nbsp' used on line 4 is not declared in the file"},
        {'x', "<!DOCTYPE xliff SYSTEM \"xliff.dtd\">\n" + std::string(kXLIFFHead) +
                  "<trans-unit id=\"1\"><source>a&nbsp;b</source></trans-unit></body></file></xliff>",
         "the entity 'nbsp' used on line 3 is not declared in the file"},
        {'x', std::string(kXLIFFHead) + "<trans-unit id=\"1\"><source>a&nbsp;b</source></trans-unit></body></file>"
                                        "</xliff>",
         "the entity 'nbsp' used on line 2 is not declared in the file"},
        {'s', "<!DOCTYPE srx SYSTEM \"srx.dtd\">\n" + std::string(kSRXHead) +
                  "<languagerules><languagerule languagerulename=\"a&nbsp;\"/></languagerules></body></srx>",
         "the entity 'nbsp' used on line 3 is not declared in the file"},
        // Declared in the subset, beside comments and literals that hold
        // quotes, brackets and ampersands.
        {'t', "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\" [\n<!-- it's ] not &nbsp; -->\n<?pi 'x' &nbsp;?>\n"
              "<!ENTITY co \"C&amp;o ']'\">\n<!ENTITY nb '&#160;'>\n]>\n" +
                  std::string(kTMXHead) + "<!-- &nbsp; --><?pi &nbsp;?><tu><tuv xml:lang=\"en\"><seg>&co;&nb;" +
                  "<![CDATA[&nbsp;]]>&amp;&#x20;</seg></tuv></tu>" + sTMXTail,
         ""},
    };
    for (const auto& c : aCases)
    {
        // The file gets the same neutral name for each format, as the importer is chosen by the
        // table and not by the extension.
        tsIcLoaded l(MakeImporter(c.cKind), IcTemp("e.xml", c.sText));
        std::string sErrors;
        for (const std::wstring& e : l.pIO->GetLoadErrors())
            sErrors += tToUTF8(e) + "\n";
        if (c.sError.empty())
        {
            EXPECT_EQ(l.nResult, 0) << c.sText << "\n" << sErrors;
            // &co; expands to C&o ']' with its inner &amp; resolved, and &nb; to a no-break space.
            // The first quote in the expected string is the one IcTree puts before text. The
            // references in the comment, the instruction and the CDATA section must not have
            // stopped the load.
            EXPECT_NE(IcTreeOf(l).find(L"'C&o ']'\u00A0"), std::wstring::npos) << tToUTF8(IcTreeOf(l));
            continue;
        }
        EXPECT_EQ(l.nResult, -1) << c.sText;
        EXPECT_NE(sErrors.find(c.sError), std::string::npos) << c.sText << "\n" << sErrors;
    }
}

// A DOCTYPE naming a DTD the program holds (here beside the file) has it
// read, and read once, for the whole load; the file opens as without it.
TEST(InterchangeImport, AHeldDTDIsReadOnceByTheLoad)
{
    const struct
    {
        char cKind;
        const char* sDTD;
        std::string sText;
    } aCases[] = {
        {'t', "tmx14.dtd",
         "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n" + std::string(kTMXHead) +
             "<tu><tuv xml:lang=\"en\"><seg>a</seg></tuv></tu></body></tmx>"},
        {'x', "xliff.dtd",
         "<!DOCTYPE xliff PUBLIC \"-//XLIFF//DTD XLIFF//EN\" \"xliff.dtd\">\n" + std::string(kXLIFFHead) +
             "<trans-unit id=\"1\"><source>a</source></trans-unit></body></file></xliff>"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sDTD);
        const std::string sDir = qtest::MakeTempDir("interchange-dtd");
        const std::string sDTD = sDir + "/" + c.sDTD, sFile = sDir + "/f.xml";
        // A small stand-alone DTD that allows any content in either root, so one text serves both
        // cases. It is written before the watch is set, and the writing itself is therefore not
        // seen by it.
        qtest::WriteFile(sDTD, "<!ELEMENT tmx ANY>\n<!ELEMENT xliff ANY>\n");
        qtest::WriteFile(sFile, c.sText);
        // Every open of the DTD, by whatever part of the load.
        const int fdWatch = inotify_init1(IN_NONBLOCK);
        // The descriptor does not block: once the waiting events are read, the next read returns
        // an error at once and the loop below ends instead of waiting for more.
        ASSERT_GE(fdWatch, 0);
        ASSERT_GE(inotify_add_watch(fdWatch, sDTD.c_str(), IN_OPEN), 0);
        int nOpens = 0;
        {
            tsIcLoaded l(MakeImporter(c.cKind), sFile);
            std::string sErrors;
            for (const std::wstring& e : l.pIO->GetLoadErrors())
                sErrors += tToUTF8(e) + "\n";
            EXPECT_EQ(l.nResult, 0) << sErrors;
            EXPECT_NE(IcTreeOf(l).find(L"'a'"), std::wstring::npos) << tToUTF8(IcTreeOf(l));
            // The kernel fills this buffer with inotify_event records, and it is read through a
            // pointer of that type, so it needs that type's alignment.
            alignas(inotify_event) char aEvents[4096];
            ssize_t n;
            while ((n = read(fdWatch, aEvents, sizeof aEvents)) > 0)
                for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(sizeof(inotify_event)))
                {
                    const inotify_event* pEvent = reinterpret_cast<const inotify_event*>(aEvents + i);
                    nOpens += (pEvent->mask & IN_OPEN) ? 1 : 0;
                    // A record is a fixed part followed by len bytes of name. The loop header
                    // steps over the fixed part and this line over the name; together they land on
                    // the next record.
                    i += static_cast<ssize_t>(pEvent->len);
                }
        }
        close(fdWatch);
        EXPECT_EQ(nOpens, 1);
    }
}

// The format's root inside the root is damage, refused at its start tag
// with its name and line; nothing is set up again for it, and no inner end
// tag ends the load early.
TEST(InterchangeImport, TheRootInsideTheRootIsRefusedAtItsStartTag)
{
    const struct
    {
        char cKind;
        std::string sText;
        std::string sError;
    } aCases[] = {
        {'t', std::string(kTMXHead) + "<tu><tuv xml:lang=\"en\"><seg>a</seg></tuv></tu>\n<tmx version=\"1.4\"/>" +
                  "<tu><tuv xml:lang=\"en\"><seg>b</seg></tuv></tu></body></tmx>",
         "the root element 'tmx' appears again on line 3"},
        {'t', std::string(kTMXHead) + "<tu><tuv xml:lang=\"en\"><seg>\n\n<tmx>a</tmx></seg></tuv></tu></body></tmx>",
         "the root element 'tmx' appears again on line 4"},
        {'x', std::string(kXLIFFHead) + "\n<xliff version=\"1.2\"></xliff><trans-unit id=\"1\"><source>a</source>"
                                        "</trans-unit></body></file></xliff>",
         "the root element 'xliff' appears again on line 3"},
        {'x', "<x:xliff xmlns:x=\"urn:oasis:names:tc:xliff:document:1.2\" version=\"1.2\"><x:file original=\"a\" "
              "source-language=\"en\" datatype=\"plaintext\"><x:body>\n<x:xliff/></x:body></x:file></x:xliff>",
         "the root element 'x:xliff' appears again on line 2"},
        {'s', std::string(kSRXHead) + "<languagerules>\n<srx/></languagerules></body></srx>",
         "the root element 'srx' appears again on line 3"},
    };
    for (const auto& c : aCases)
    {
        tsIcLoaded l(MakeImporter(c.cKind), IcTemp("r.xml", c.sText));
        std::string sErrors;
        for (const std::wstring& e : l.pIO->GetLoadErrors())
            sErrors += tToUTF8(e) + "\n";
        EXPECT_EQ(l.nResult, -1) << c.sText;
        EXPECT_NE(sErrors.find(c.sError), std::string::npos) << c.sText << "\n" << sErrors;
        // A refused load may or may not have built its dictionary by then. If it did, the inner
        // root must not have added a second section to it.
        if (l.doc.GetDictionary())
        {
            EXPECT_EQ(l.doc.GetDictionary()->GetNumSections(), 1) << c.sText;
        }
    }
}

namespace
{
// The text as UTF-16LE with a byte-order mark (the text is ASCII here).
std::string IcUTF16LE(const std::string& s)
{
    std::string out = "\xFF\xFE";
    for (char c : s)
        out += std::string(1, c) + '\0';
    return out;
}

// Undoes IcUTF16LE so that the saved file can be searched like plain text: skips the two bytes of
// the mark and keeps the low byte of each pair. This holds for ASCII only, and an odd byte at the
// end is dropped.
std::string IcFromUTF16LE(const std::string& s)
{
    std::string out;
    for (size_t i = 2; i + 1 < s.size(); i += 2)
        out += s[i];
    return out;
}

// Counts without overlap, moving on by the length of sWhat after each hit. sWhat must not be
// empty, as the search would then find the same place for ever.
size_t IcCount(const std::string& s, const std::string& sWhat)
{
    size_t n = 0;
    for (size_t p = s.find(sWhat); p != std::string::npos; p = s.find(sWhat, p + sWhat.size()))
        ++n;
    return n;
}
}

// An XML parser hands over each line end as a line feed, so the file's own kind has to be
// remembered and put back at save. The test covers CR LF in UTF-16 and UTF-8, and a lone CR, each
// with line breaks between the elements and inside a segment.
TEST(TMXImport, AFileWithCarriageReturnLineEndsComesBackWithItsOwnLineEndsOnly)
{
    const std::string sTMX = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
                             "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n"
                             "<!-- exported -->\n"
                             "<tmx version=\"1.4\">\n"
                             "  <header creationtool=\"t\" creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"x\"\n"
                             "          adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n"
                             "  <body>\n"
                             "    <!-- first -->\n"
                             "    <tu><tuv xml:lang=\"en\"><seg>one\ntwo\nthree</seg></tuv>"
                             "<tuv xml:lang=\"de\"><seg>eins&#xD;zwei</seg></tuv></tu>\n"
                             "  </body>\n"
                             "</tmx>\n";
    const struct
    {
        const char* sName;
        const char* sLineEnd;
        bool bUTF16;
    } aCases[] = {{"crlf16.tmx", "\r\n", true}, {"crlf8.tmx", "\r\n", false}, {"cr8.tmx", "\r", false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        std::string sText = sTMX;
        // The UTF-8 cases change the declaration along with the bytes; left at UTF-16 it would
        // contradict them and the load would be refused.
        if (!c.bUTF16)
            sText.replace(sText.find("UTF-16"), 6, "UTF-8");
        std::string sLines;
        // Only the real line ends of the fixture are exchanged. The reference &#xD; is spelled out
        // in characters and passes through untouched.
        for (char ch : sText)
            sLines += ch == '\n' ? std::string(c.sLineEnd) : std::string(1, ch);
        tsIcLoaded l(new CTMXImporter(), IcTemp(c.sName, c.bUTF16 ? IcUTF16LE(sLines) : sLines));
        ASSERT_EQ(l.nResult, 0);
        const std::string sOut = qtest::MakeTempDir("tmxlineends") + "/" + c.sName;
        ASSERT_GE(l.pIO->SaveAs(IcW(sOut).c_str(), nullptr), 0);
        const std::string sRaw = qtest::ReadFile(sOut);
        const std::string sSaved = c.bUTF16 ? IcFromUTF16LE(sRaw) : sRaw;
        if (c.bUTF16)
        {
            EXPECT_EQ(sRaw.substr(0, 2), "\xFF\xFE");
        }
        // Every line end is the file's; the segment's two stay in it and
        // the character reference stays one.
        const bool bCR = std::string(c.sLineEnd) == "\r";
        // With CR LF, as many line feeds as pairs means that no line feed stands alone. With a
        // lone CR there may be no line feed at all.
        EXPECT_EQ(IcCount(sSaved, "\n"), bCR ? 0u : IcCount(sSaved, "\r\n")) << sSaved;
        // A lower bound, since the writer chooses its own indentation. It keeps the count above
        // from passing on a file written with no line ends at all.
        EXPECT_GE(IcCount(sSaved, c.sLineEnd), 8u) << sSaved;
        EXPECT_NE(sSaved.find(std::string("<seg>one") + c.sLineEnd + "two" + c.sLineEnd + "three</seg>"),
                  std::string::npos)
            << sSaved;
        // A carriage return that is part of the text must be saved as a reference. Written raw, it
        // would be taken for a line end by the next parser and come back as a line feed.
        EXPECT_NE(sSaved.find("<seg>eins&#xD;zwei</seg>"), std::string::npos) << sSaved;
        tsIcLoaded again(new CTMXImporter(), sOut);
        ASSERT_EQ(again.nResult, 0);
        EXPECT_EQ(IcTreeOf(again), IcTreeOf(l));
    }
}

// A rule file named on the command line opens through the SRX importer,
// not as a native document, and saves back whole.
TEST(SRXImportEndToEnd, WqTermOpensAnSRXFileNamedOnTheCommandLine)
{
    // Runs the real program in its own home directory, so the choice of importer is tested from
    // the command line on. The other tests here create the importer themselves and could not
    // notice a file being sent to the wrong one.
    const std::string sHome = qtest::MakeTempDir("srx-e2e");
    const std::string sFile = sHome + "/rules.srx";
    qtest::WriteFile(sFile, kSRX);
    const std::string sScript = sHome + "/save.lua";
    // The script works on the file the program has opened: it logs the number of entries and then
    // the result of SaveAs. Both reach the test through the log lines, as the document lives in
    // the other process. The path is pasted between single quotes and so must not contain one.
    qtest::WriteFile(sScript, "local io = tApp():GetCurrentIO()\n"
                              "tLuaLog('OPENED entries=' .. tostring(io:GetDoc():GetSection(0):GetNumEntries()))\n"
                              "tLuaLog('SAVED ' .. tostring(io:SaveAs('" + sHome + "/saved.srx', nil)))\n");
    const qe2e::tsRun r = qe2e::tRunAutoExit("--runluascript '" + sScript + "' '" + sFile + "'", sHome);
    ASSERT_EQ(r.nExit, 0);
    std::string sAll;
    for (const std::string& s : r.aLines)
        sAll += s + "\n";
    // The log names the importer that took the file. The entry count of 1 fits the frame where srx
    // is the only entry, and SaveAs must report 0.
    EXPECT_NE(sAll.find("LoadDatasource: SRX (Segmentation Rules eXchange)"), std::string::npos) << sAll;
    EXPECT_NE(sAll.find("OPENED entries=1"), std::string::npos) << sAll;
    EXPECT_NE(sAll.find("SAVED 0"), std::string::npos) << sAll;
    const std::string sSaved = qtest::ReadFile(sHome + "/saved.srx");
    // The saved bytes are searched for what the tree text cannot show: the comment behind the
    // root, and the CDATA section with its content unescaped.
    EXPECT_NE(sSaved.find("<!-- after the root -->"), std::string::npos) << sSaved;
    EXPECT_NE(sSaved.find("<![CDATA[(?<=\\w)\\.]]>"), std::string::npos) << sSaved;
}
