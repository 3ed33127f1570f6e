// TMX and XLIFF files of other tools open through the registered importer,
// save back in their own format and come back whole: every element,
// attribute and text (whitespace and inline codes included) as the source
// has it, read by an independent parser; what the file declares about
// itself (encoding, byte-order mark, DOCTYPE, instructions and comments
// beside the root) comes back; the saved file validates where the source
// does.
#include "importers/ImportInterchange.h"

#include "io/vkExportInterchange.h"
#include "io/vkExportOptions.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "model/vkDictionary.h"
#include "model/vkDocChecks.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"

#include "InterchangeDeclarations.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace xc = xercesc;

using qdecl::Utf8;

// True for an empty string as well, since nothing is found in it. Only the four whitespace
// characters of XML count, so a no-break space is text.
bool Blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// The content of a file as a reader of the format sees it: elements by
// qualified name, attributes sorted, text and CDATA exactly; comments and
// processing instructions left out; whitespace-only text between the
// elements of element-only content (no text of its own, not a mixed-content
// element of the format nor inside one, no xml:space="preserve") is
// indentation and left out. Comments inside the root are kept, in place.
class tcCanon
{
public:
    // The names are local ones, without a namespace prefix, because Element() strips the prefix
    // before it looks a name up.
    explicit tcCanon(std::set<std::string> aMixed) : m_aMixed(std::move(aMixed)) {}

    // Gives the canonical text of one file. A file that does not parse gives an empty string with
    // the message in sError; a success leaves sError as it was, so a caller that passes the same
    // string twice has to check it in between.
    std::string Of(const std::string& sPath, std::string& sError)
    {
        // The DOM tree belongs to the parser and goes with it, which is why the whole text is
        // built before this method returns and no node is handed out.
        xc::XercesDOMParser parser;
        parser.setDoNamespaces(true);
        // Neither validation nor an external DTD may play a part here: a DOCTYPE can name
        // "tmx14.dtd" without such a file lying beside the document. The internal subset is still
        // read, so entities declared there are known.
        parser.setValidationScheme(xc::XercesDOMParser::Val_Never);
        parser.setLoadExternalDTD(false);
        // Entities come out as plain text in the tree. With brand declared as "Acme &amp; Co", the
        // segment text "&brand; " reads as "Acme & Co ", so a saved file may keep the reference or
        // write its text and still compare equal.
        parser.setCreateEntityReferenceNodes(false);
        parser.setCreateCommentNodes(true);
        // HandlerBase ignores warnings and recoverable errors and throws on a fatal one, so only a
        // file that is not well-formed ends in the catch below. The parser keeps just a pointer to
        // the handler, which therefore has to live as long as the parsing does.
        xc::HandlerBase errors;
        parser.setErrorHandler(&errors);
        try
        {
            parser.parse(sPath.c_str());
        }
        catch (const xc::SAXParseException& e)
        {
            sError = Utf8(e.getMessage());
            return std::string();
        }
        xc::DOMDocument* pDoc = parser.getDocument();
        std::string s;
        // A document without a root gives an empty string and no error. The caller has to rule
        // that out for the source, since two empty results would be equal.
        if (pDoc && pDoc->getDocumentElement())
            Element(pDoc->getDocumentElement(), false, false, s);
        return s;
    }

private:
    // Appends one element and, by recursion, all below it. Both flags are passed by value: what an
    // element sets holds for its own content and its descendants and does not leak to its
    // siblings.
    void Element(xc::DOMElement* e, bool bInline, bool bPreserve, std::string& s)
    {
        const std::string sName = Utf8(e->getTagName());
        // "sdl:cxt-def" becomes "cxt-def"; a name without a colon is taken from position 0. The
        // output below still uses the qualified name, so a changed prefix shows as a difference.
        const std::string sLocal = sName.substr(sName.find(':') == std::string::npos ? 0 : sName.find(':') + 1);
        // Once inside mixed content, everything below stays inside it. A blank within a code that
        // is nested in a segment is thus kept, even where the nested element is not in the set.
        bInline = bInline || m_aMixed.count(sLocal) > 0;
        std::vector<std::string> aAttrs;
        xc::DOMNamedNodeMap* pAttrs = e->getAttributes();
        for (XMLSize_t i = 0; pAttrs && i < pAttrs->getLength(); ++i)
        {
            xc::DOMNode* a = pAttrs->item(i);
            const std::string n = Utf8(a->getNodeName()), v = Utf8(a->getNodeValue());
            // The value goes in as parsed, with its references resolved, so "&#60;" and "&lt;" in
            // two files compare equal. An empty value still gives n="", which tells an attribute
            // that was dropped from one that is empty.
            aAttrs.push_back(n + "=\"" + v + "\"");
            // The nearest xml:space decides: "default" on an inner element ends a "preserve"
            // inherited from an outer one.
            if (n == "xml:space")
                bPreserve = v == "preserve";
        }
        // The order of attributes carries no meaning in XML, so a writer may change it; sorting
        // keeps that from counting as a difference.
        std::sort(aAttrs.begin(), aAttrs.end());
        s += "<" + sName;
        for (const std::string& a : aAttrs)
            s += " " + a;
        s += ">";
        // A first pass over the children, because whether the blanks before the first element are
        // indentation depends on what comes after them. In "<p> <b/>x</p>" the "x" at the end
        // makes the leading blank content.
        bool bText = false, bElements = false;
        for (xc::DOMNode* c = e->getFirstChild(); c; c = c->getNextSibling())
        {
            const auto t = c->getNodeType();
            bElements = bElements || t == xc::DOMNode::ELEMENT_NODE;
            // A CDATA section counts as text even when it holds only blanks, since nobody indents
            // with CDATA.
            bText = bText || t == xc::DOMNode::CDATA_SECTION_NODE ||
                    (t == xc::DOMNode::TEXT_NODE && !Blank(Utf8(c->getNodeValue())));
        }
        // Blanks are dropped only where all four conditions fail. "<target> </target>" has no
        // child element and keeps its blank as ' ', while the line feed and indentation between
        // <body> and <tu> belong to an element with element children only, and go.
        const bool bKeepBlanks = bPreserve || bInline || bText || !bElements;
        // Adjacent text nodes are gathered here and written as one run, so the way the parser
        // splits a text has no effect on the result. A processing instruction does not flush:
        // "a<?p?>b" gives 'ab'.
        std::string sText;
        // Has to run before anything else is appended to s, or the text would land behind the node
        // that follows it. It clears the run even when the run is left out, so dropped indentation
        // does not join the next text.
        auto Flush = [&]() {
            if (!sText.empty() && (bKeepBlanks || !Blank(sText)))
                s += "'" + sText + "'";
            sText.clear();
        };
        for (xc::DOMNode* c = e->getFirstChild(); c; c = c->getNextSibling())
            switch (c->getNodeType())
            {
            case xc::DOMNode::TEXT_NODE: sText += Utf8(c->getNodeValue()); break;
            // Brackets mark CDATA and quotes mark plain text: the same "x" comes out as [x] or
            // 'x'. A CDATA section that is saved as escaped text is therefore reported as a
            // change.
            case xc::DOMNode::CDATA_SECTION_NODE:
                Flush();
                s += "[" + Utf8(c->getNodeValue()) + "]";
                break;
            case xc::DOMNode::ELEMENT_NODE:
                Flush();
                // The flags handed down are the ones updated for this element, not those it was
                // called with.
                Element(static_cast<xc::DOMElement*>(c), bInline, bPreserve, s);
                break;
            case xc::DOMNode::COMMENT_NODE:
                Flush();
                s += "<!--" + Utf8(c->getNodeValue()) + "-->";
                break;
            default: break;
            }
        // Text behind the last child has no later node to flush it, for example the "zu\tbeenden"
        // that ends a target.
        Flush();
        // The line feed has no counterpart in the file; it breaks the canonical text into lines so
        // that a failed comparison can be shown as a line-by-line difference.
        s += "</" + sName + ">\n";
    }

    std::set<std::string> m_aMixed;
};

// Elements whose blanks count even where only codes stand around them. In "<seg><ph/> <ph/></seg>"
// there is no text but the blank, and without "seg" in this set it would be taken for indentation.
const std::set<std::string> kTMXMixed = {"seg", "bpt", "ept", "it", "ph", "ut", "sub", "hi", "note", "prop"};
// In a rule's pattern a blank or a line feed is something to match, so
// "<afterbreak>\n</afterbreak>" has to come back with its line feed.
const std::set<std::string> kSRXMixed = {"beforebreak", "afterbreak"};
const std::set<std::string> kXLIFFMixed = {"source", "target", "seg-source", "mrk", "g",       "sub", "bpt",
                                           "ept",    "ph",     "it",         "note", "context", "prop"};

enum teSchema
{
    kNoSchema,
    kTMXDTD,
    kXLIFFSchema,
    kSRXRules
};

std::string Data(const std::string& s) { return std::string(QUARN_TEST_DATA_DIR) + "/" + s; }

// 0 when xmllint finds the file valid against the format's published
// schema; the file's declaration is left out, since a standalone document
// with an external DTD may not have indentation in element content.
int Validate(const std::string& sPath, teSchema eSchema, std::string& sOut)
{
    const std::string sDir = qtest::MakeTempDir("ic-lint");
    std::string sCmd;
    if (eSchema == kTMXDTD)
    {
        const std::string sText = qtest::ReadFile(sPath);
        // Cuts off the XML declaration. For '<?xml version="1.0" encoding="UTF-8"?>' the "?>" is
        // found at 36 and n is 38, so the copy starts with the line feed behind it. A file that
        // begins with a byte-order mark does not match the five characters and is copied whole.
        const size_t n = sText.compare(0, 5, "<?xml") == 0 ? sText.find("?>") + 2 : 0;
        qtest::WriteFile(sDir + "/v.tmx", sText.substr(n));
        // With --dtdvalid the DTD given here is used whatever the DOCTYPE of the file says, and
        // --nonet keeps xmllint from fetching anything. The paths are put in single quotes for the
        // shell.
        sCmd = "xmllint --noout --nonet --dtdvalid '" + Data("tmx14.dtd") + "' '" + sDir + "/v.tmx'";
    }
    else if (eSchema == kSRXRules)
        return 1; // no schema of SRX is at hand
    else
        sCmd = "xmllint --noout --nonet --schema '" + Data("xliff-core-1.2-strict.xsd") + "' '" + sPath + "'";
    // The result is a status in the platform's encoding, good only for a comparison with 0. It is
    // also nonzero when xmllint cannot be started; the source then does not count as valid and the
    // saved file is not checked against a schema. Both output streams go to the file, so sOut can
    // explain a failure.
    const int n = std::system((sCmd + " >'" + sDir + "/lint.txt' 2>&1").c_str());
    sOut = qtest::ReadFile(sDir + "/lint.txt");
    return n;
}

// One row of the table below. sTag does more than find the importer: it also chooses the set of
// mixed elements and, in the native test, the writer. The extension of sFile is used again for the
// saved file.
struct tsCase
{
    const char* sFile;   // under tests/data/interchange, or a name for sText
    const char* sTag;    // the registered importer
    teSchema eSchema;    // the format's schema, used where the source validates
    const char* sText;   // a small case written by the test; null for a fixture
};

// Cases of inline codes the collected files do not show.
const char* const kBxExIt =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
    " <file original=\"a.txt\" source-language=\"en\" target-language=\"de\" datatype=\"plaintext\">\n"
    "  <body>\n"
    "   <group id=\"outer\">\n"
    "    <group id=\"inner\">\n"
    "     <trans-unit id=\"1\">\n"
    "      <source>Press <bx id=\"1\"/>(Decrease)<ex id=\"1\"/> or <g id=\"2\">Cancel</g></source>\n"
    "      <target state=\"translated\"><g id=\"1\">Speichern</g>, um <x id=\"3\"/> <x id=\"4\"/>\n"
    "zu\tbeenden</target>\n"
    "      <note from=\"dev\">two  spaces</note>\n"
    "     </trans-unit>\n"
    "    </group>\n"
    "   </group>\n"
    "   <trans-unit id=\"2\"><source><it id=\"5\" pos=\"open\">&lt;b&gt;</it>x<ph id=\"6\">&amp;nbsp;</ph></source>"
    "<target> </target></trans-unit>\n"
    "  </body>\n"
    " </file>\n"
    "</xliff>\n";
// A lone blank between two codes, a line feed inside a segment and a segment of two blanks must
// all survive. "&#xD;" is the hard one: a carriage return written as a raw character is turned
// into a line feed by the next parser, so it has to be saved as a character reference again.
const char* const kTMXInline =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<tmx version=\"1.4\">\n"
    "  <header creationtool=\"t\" creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"x\" adminlang=\"en\""
    " srclang=\"en\" datatype=\"plaintext\"/>\n"
    "  <body>\n"
    "    <tu tuid=\"1\">\n"
    "      <tuv xml:lang=\"en\"><seg><it pos=\"begin\" x=\"1\">&lt;i&gt;</it>a<ph x=\"2\"/> <ph x=\"3\"/>\n"
    "b&#xD;c</seg></tuv>\n"
    "      <tuv xml:lang=\"de\"><seg>  </seg></tuv>\n"
    "    </tu>\n"
    "  </body>\n"
    "</tmx>\n";

// Strings a CAT tool exported HTML-escaped: the file holds "&amp;lt;", the
// text is "&lt;", in segments, notes, props, inline codes and values.
const char* const kTMXEscaped =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<tmx version=\"1.4\">\n"
    "  <header creationtool=\"t\" creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"x\" adminlang=\"en\""
    " srclang=\"en\" datatype=\"html\">\n"
    "    <note>&amp;amp; stays &amp;amp;</note>\n"
    "    <prop type=\"x-escaped\">a &amp;lt; b</prop>\n"
    "  </header>\n"
    "  <body>\n"
    "    <tu tuid=\"a&amp;lt;1&amp;gt;\" creationid=\"AT&amp;amp;T\" changeid=\"\">\n"
    "      <tuv xml:lang=\"en\"><seg>&amp;lt;b&amp;gt;Bold&amp;lt;/b&amp;gt; &amp;amp; <bpt i=\"1\" x=\"&amp;lt;\">"
    "&amp;lt;i&amp;gt;</bpt>x<ept i=\"1\">&lt;/i&gt;</ept> &amp;nbsp;<ph x=\"&amp;amp;\"/></seg></tuv>\n"
    "      <tuv xml:lang=\"de\"><seg>&amp;lt;</seg></tuv>\n"
    "    </tu>\n"
    "  </body>\n"
    "</tmx>\n";
// The same double escaping in XLIFF, here also in attributes of an element from another namespace.
// The text of the note starts with "&quot;", not with a quotation mark, and has to be escaped once
// more on saving. The empty descr and extradata must come back as empty attributes and not be
// dropped.
const char* const kXLIFFEscaped =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\" xmlns:sdl=\"http://sdl.com/FileTypes/SdlXliff/1.0\">\n"
    " <file original=\"a&amp;amp;b.html\" source-language=\"en\" target-language=\"fr\" datatype=\"html\">\n"
    "  <header><sdl:cxt-defs><sdl:cxt-def id=\"1\" type=\"x\" name=\"&amp;lt;p&amp;gt;\" descr=\"\"/></sdl:cxt-defs>"
    "</header>\n"
    "  <body>\n"
    "   <trans-unit id=\"1\" resname=\"key&amp;amp;1\" extradata=\"\">\n"
    "    <source>&amp;lt;b&amp;gt;Save&amp;lt;/b&amp;gt; &amp;amp; close</source>\n"
    "    <target>&amp;lt;b&amp;gt;Enregistrer&amp;lt;/b&amp;gt; &amp;amp; fermer</target>\n"
    "    <note>&amp;quot;quoted&amp;quot; &lt;not a tag&gt;</note>\n"
    "   </trans-unit>\n"
    "  </body>\n"
    " </file>\n"
    "</xliff>\n";

// A UTF-8 byte-order mark, a DOCTYPE with an internal subset, instructions
// and comments before and after the root.
const char* const kDeclared =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<!-- Created by a localisation tool -->\n"
    "<?xml-stylesheet type=\"text/xsl\" href=\"view.xsl\"?>\n"
    "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\" [\n  <!ENTITY brand \"Acme &amp; Co\">\n  <!-- in the subset > -->\n]>\n"
    "<tmx version=\"1.4\">\n"
    "  <header creationtool=\"t\" creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"x\" adminlang=\"en\""
    " srclang=\"en\" datatype=\"plaintext\"/>\n"
    "  <!-- before the body -->\n"
    "  <body>\n    <!-- first unit -->\n    <tu><tuv xml:lang=\"en\"><seg>&brand; <!-- in a segment -->ünïcödé</seg></tuv>"
    "<!-- after the variant --><?tool keep=\"yes\"?></tu>\n    <!-- at the end of the body -->\n  </body>\n"
    "</tmx>\n<!-- after the root -->\n<?done yes?>\n";

// SRX rule files as rule editors write them: comments everywhere (one over
// several lines), an extension namespace with its own elements, patterns
// holding markup characters, CDATA and line feeds, a rule without a before
// side and an empty after side, and an SRX 1.0 file with its maprule.
const char* const kSRX20 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- Segmentation rules for the team -->\n"
    "<srx xmlns=\"http://www.lisa.org/srx20\" xmlns:ext=\"http://example.org/srx-extensions\" version=\"2.0\">\n"
    "    <header segmentsubflows=\"yes\" cascade=\"yes\">\n"
    "        <formathandle type=\"start\" include=\"no\"/>\n"
    "        <formathandle type=\"end\" include=\"yes\"/>\n"
    "        <ext:options oneSegmentIncludesAll=\"no\" trimLeadingWhitespaces=\"yes\"/>\n"
    "        <ext:sample language=\"en\">Mr. Holmes is here. He came\nfrom the U.K. &lt;b&gt;Why?&lt;/b&gt;</ext:sample>\n"
    "    </header>\n"
    "    <body>\n"
    "        <languagerules>\n"
    "            <!-- Default rules:\n"
    "                 exceptions first, then breaks -->\n"
    "            <languagerule languagerulename=\"Default\">\n"
    "                <rule break=\"no\">\n"
    "                    <!-- titles -->\n"
    "                    <beforebreak>\\b(Mr|Mrs|Dr)\\.</beforebreak>\n"
    "                    <afterbreak>\\s</afterbreak>\n"
    "                </rule>\n"
    "                <rule break=\"no\"><beforebreak>(?&lt;=\\p{Lu})\\.</beforebreak><afterbreak>\\p{Lu}</afterbreak></rule>\n"
    "                <rule break=\"yes\">\n"
    "                    <beforebreak><![CDATA[[\\.\\?!]+[\"']?]]></beforebreak>\n"
    "                    <afterbreak>\\s+\\p{Lu}</afterbreak>\n"
    "                </rule>\n"
    "                <rule>\n"
    "                    <afterbreak>\n</afterbreak>\n"
    "                </rule>\n"
    "                <rule break=\"yes\"><beforebreak>[\\u3002\\uff01]</beforebreak><afterbreak/></rule>\n"
    "            </languagerule>\n"
    "        </languagerules>\n"
    "        <maprules>\n"
    "            <!-- every language -->\n"
    "            <languagemap languagepattern=\".*\" languagerulename=\"Default\"/>\n"
    "        </maprules>\n"
    "    </body>\n"
    "</srx>\n"
    "<!-- end of the rules -->\n";
// Differs from the 2.0 file in shape: no namespace, an XML declaration without an encoding, and a
// maprule element around the languagemap. A comment stands between two rules, where it has to
// stay.
const char* const kSRX10 =
    "<?xml version=\"1.0\"?>\n"
    "<srx version=\"1.0\">\n"
    "  <header segmentsubflows=\"yes\"><formathandle type=\"isolated\" include=\"yes\"/></header>\n"
    "  <body>\n"
    "    <languagerules>\n"
    "      <languagerule languagerulename=\"English\">\n"
    "        <rule break=\"no\"><beforebreak>\\sMr\\.</beforebreak><afterbreak>\\s</afterbreak></rule>\n"
    "        <!-- a break before an upper-case letter -->\n"
    "        <rule break=\"yes\"><beforebreak>\\.</beforebreak><afterbreak>\\s+\\p{Lu}</afterbreak></rule>\n"
    "      </languagerule>\n"
    "    </languagerules>\n"
    "    <maprules>\n"
    "      <maprule maprulename=\"Default\">\n"
    "        <languagemap languagepattern=\"EN.*\" languagerulename=\"English\"/>\n"
    "      </maprule>\n"
    "    </maprules>\n"
    "  </body>\n"
    "</srx>\n";

// A row without a text of its own names a file that has to exist under interchange in the test
// data. The file names also become the test names, so they must stay different after their
// punctuation is replaced by underscores.
const tsCase kCases[] = {
    {"okapi-sampleTMX2.tmx", "TMXImporter", kTMXDTD, nullptr},
    {"okapi-confusion.tmx", "TMXImporter", kTMXDTD, nullptr},
    {"okapi-Paragraph_TM.tmx", "TMXImporter", kTMXDTD, nullptr},
    {"okapi-tmxfilter-ut.tmx", "TMXImporter", kTMXDTD, nullptr},
    {"okapi-a_small_test-utf16.tmx", "TMXImporter", kTMXDTD, nullptr},
    {"okapi-Manual-12-AltTrans.xlf", "XLIFFImporter", kXLIFFSchema, nullptr},
    {"okapi-segsource.xlf", "XLIFFImporter", kXLIFFSchema, nullptr},
    {"okapi-RB-12-Test02.xlf", "XLIFFImporter", kXLIFFSchema, nullptr},
    {"okapi-JMP-11-Test01.xlf", "XLIFFImporter", kXLIFFSchema, nullptr},
    {"okapi-iws-test1_es.xlf", "XLIFFImporter", kXLIFFSchema, nullptr},
    {"lisa-ImportTest2C.tmx", "TMXImporter", kTMXDTD, nullptr},
    {"lisa-ExportTest1B.tmx", "TMXImporter", kTMXDTD, nullptr},
    {"okapi-NSTest01.xlf", "XLIFFImporter", kXLIFFSchema, nullptr},
    {"inline-bx-ex-it-groups.xlf", "XLIFFImporter", kXLIFFSchema, kBxExIt},
    {"inline-it-ph-cr.tmx", "TMXImporter", kTMXDTD, kTMXInline},
    {"html-escaped.tmx", "TMXImporter", kTMXDTD, kTMXEscaped},
    {"html-escaped.xlf", "XLIFFImporter", kNoSchema, kXLIFFEscaped},
    {"declared-bom.tmx", "TMXImporter", kNoSchema, kDeclared},
    {"rules-2.srx", "SRXImporter", kSRXRules, kSRX20},
    {"rules-1.srx", "SRXImporter", kSRXRules, kSRX10},
};

// Any tag other than the TMX and SRX ones gets the XLIFF set, so a row for a further format needs
// its own branch here. The reference stays valid, since the sets live as long as the program.
const std::set<std::string>& MixedOf(const tsCase& c)
{
    const std::string sTag = c.sTag;
    return sTag == "TMXImporter" ? kTMXMixed : sTag == "SRXImporter" ? kSRXMixed : kXLIFFMixed;
}

class tcInterchangeRoundTrip : public ::testing::TestWithParam<tsCase>
{
protected:
    // Runs once for all rows and not for each. The tests look their importers up by tag in
    // g_pIORegistry, which relies on the three Init calls made here.
    static void SetUpTestSuite()
    {
        // Xerces has to be initialised before the first parser is made and terminated after the
        // last one is gone. The parser in tcCanon::Of() is local to the call, so none is left when
        // the suite is torn down.
        xc::XMLPlatformUtils::Initialize();
        Init_TMXImporter();
        Init_XLIFFImporter();
        Init_SRXImporter();
    }
    static void TearDownTestSuite()
    {
        Done_TMXImporter();
        Done_XLIFFImporter();
        Done_SRXImporter();
        xc::XMLPlatformUtils::Terminate();
    }
};
}

// Loads the source with its importer and saves it with the same object, then compares both files
// three ways: by canonical content, by declarations, and by schema where the source passes that.
TEST_P(tcInterchangeRoundTrip, SavedFileHoldsEveryUnitAndTextOfTheSource)
{
    const tsCase& c = GetParam();
    const std::string sDir = qtest::MakeTempDir("ic-roundtrip");
    std::string sSource = Data(std::string("interchange/") + c.sFile);
    // A case with its own text is first written under its name into the temporary directory. From
    // there on it is a file like the fixtures, with the extension its format needs.
    if (c.sText)
    {
        sSource = sDir + "/" + c.sFile;
        qtest::WriteFile(sSource, c.sText);
    }
    ASSERT_NE(g_pIORegistry, nullptr);
    _tGUID type{};
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(wxString::FromUTF8(c.sTag).ToStdWstring().c_str(), type));
    std::unique_ptr<tcIO> pIO(g_pIORegistry->AllocateIO(type));
    ASSERT_NE(pIO, nullptr);
    tcDocument doc;
    doc.CreateDoc(L"Vantor");
    pIO->OpenDatasource(wxString::FromUTF8(sSource.c_str()).ToStdWstring().c_str());
    pIO->AttachDoc(&doc);
    int nPercent = 0;
    wchar_t sMessage[256] = {0};
    // One call has to finish the import and return 0; a positive value, which the native test
    // below takes as a request to go on, counts as a failure here.
    ASSERT_EQ(pIO->LoadDictionary(nPercent, sMessage), 0);
    // The messages are joined into one string and compared with an empty one, so that a failure
    // prints all of them and not just their number.
    std::string sErrors;
    for (const std::wstring& s : pIO->GetLoadErrors())
        sErrors += wxString(s).ToStdString() + "\n";
    EXPECT_EQ(sErrors, "");
    // The importer's styles are consistent: opening needs no repair.
    EXPECT_GT(doc.GetNumStyleSets(), 0);
    EXPECT_TRUE(tCheckStyles(&doc, false)) << c.sFile;

    // Taken from the last dot, so "okapi-segsource.xlf" is saved as "saved.xlf" and the source
    // itself is not overwritten.
    const std::string sExt = sSource.substr(sSource.rfind('.'));
    const std::string sOut = sDir + "/saved" + sExt;
    ASSERT_GE(pIO->SaveAs(wxString::FromUTF8(sOut.c_str()).ToStdWstring().c_str(), nullptr), 0);
    // The importer was created before the document and outlives it, so it has to let go of the
    // document before that is emptied and destroyed.
    pIO->DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();

    tcCanon canon(MixedOf(c));
    std::string sError;
    const std::string sBefore = canon.Of(sSource, sError);
    ASSERT_EQ(sError, "");
    // Without this check, a source that yields nothing and a saved file that yields nothing would
    // pass as equal.
    ASSERT_FALSE(sBefore.empty());
    const std::string sAfter = canon.Of(sOut, sError);
    // Prints the saved file when it does not parse. As the source has already passed its own check
    // of sError, a message found here comes from the saved file.
    ASSERT_EQ(sError, "") << qtest::ReadFile(sOut);
    EXPECT_EQ(sAfter, sBefore) << qtest::ReadFile(sOut);

    // What the file declares about itself comes back in its places.
    EXPECT_EQ(qdecl::Declarations(sOut), qdecl::Declarations(sSource)) << qtest::ReadFile(sOut).substr(0, 2000);

    // The source is checked first because some files from other tools do not follow the schema
    // themselves; only a source that is valid obliges the saved file to be so. The second call
    // replaces the messages in sLint with those of the saved file.
    std::string sLint;
    if (Validate(sSource, c.eSchema, sLint) == 0)
    {
        EXPECT_EQ(Validate(sOut, c.eSchema, sLint), 0) << sLint << qtest::ReadFile(sOut);
    }
}

// The same files through the native format: imported, saved natively,
// reopened and written back by the format's writer, they still hold every
// element, attribute and text and declare what the source declared.
TEST_P(tcInterchangeRoundTrip, ANativeSaveAndReopenKeepsEveryUnitAndDeclaration)
{
    const tsCase& c = GetParam();
    const std::string sDir = qtest::MakeTempDir("ic-native");
    std::string sSource = Data(std::string("interchange/") + c.sFile);
    if (c.sText)
    {
        sSource = sDir + "/" + c.sFile;
        qtest::WriteFile(sSource, c.sText);
    }
    // The only thing handed from the first half of this test to the second.
    const std::string sNative = sDir + "/doc.wqdict";
    {
        // The importer and its document live in this block alone. They are gone before the file is
        // reopened, so what the writer puts out below can come only from what the native file
        // stored.
        _tGUID type{};
        ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(wxString::FromUTF8(c.sTag).ToStdWstring().c_str(), type));
        std::unique_ptr<tcIO> pIO(g_pIORegistry->AllocateIO(type));
        ASSERT_NE(pIO, nullptr);
        tcDocument doc;
        doc.CreateDoc(L"Vantor");
        pIO->OpenDatasource(wxString::FromUTF8(sSource.c_str()).ToStdWstring().c_str());
        pIO->AttachDoc(&doc);
        int nPercent = 0;
        wchar_t sMessage[256] = {0};
        ASSERT_EQ(pIO->LoadDictionary(nPercent, sMessage), 0);
        pIO->DetachDoc();
        // The document changes hands here: the importer has been detached, and the native file
        // object takes over the same document to save it.
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        ASSERT_GE(file.SaveAs(wxString::FromUTF8(sNative.c_str()).ToStdWstring().c_str(), nullptr), 0);
        file.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    tcDocument doc;
    doc.CreateDoc(L"");
    tcKelvoniFile file;
    file.AttachDoc(&doc);
    file.OpenDatasource(wxString::FromUTF8(sNative.c_str()).ToStdWstring().c_str());
    int nPercent = 0;
    std::vector<wchar_t> aMessage(8192, 0);
    int nResult = 0;
    // The native file loads in steps: 1 or more asks for another call, 0 is the end, and a
    // negative value is a failure that ends the loop too and is caught by the assertion below.
    do
        nResult = file.LoadDictionary(nPercent, aMessage.data());
    while (nResult >= 1);
    // Detached before the result is checked, so that a failed load, which leaves the test at the
    // assertion, does not leave the file object holding a document about to be destroyed.
    file.DetachDoc();
    ASSERT_EQ(nResult, 0);
    const std::string sOut = sDir + "/saved" + sSource.substr(sSource.rfind('.'));
    SExportOptions options;
    tsXMLExportOptions xml;
    const std::wstring sOutW = wxString::FromUTF8(sOut.c_str()).ToStdWstring();
    const std::string sTag = c.sTag;
    // No importer takes part in the writing here: the format's function gets the reopened document
    // directly. The conditional expression compiles only while the three functions share one
    // signature.
    auto* pWriter = sTag == "TMXImporter" ? &OutputTMX : sTag == "SRXImporter" ? &OutputSRX : &OutputXLIFF;
    ASSERT_EQ(pWriter(&doc, *doc.GetDictionary(), sOutW.c_str(), options, &xml), 0);
    doc.DeleteDoc();
    doc.ClearDeleted();

    tcCanon canon(MixedOf(c));
    std::string sError;
    const std::string sBefore = canon.Of(sSource, sError);
    ASSERT_EQ(sError, "");
    const std::string sAfter = canon.Of(sOut, sError);
    ASSERT_EQ(sError, "") << qtest::ReadFile(sOut);
    EXPECT_EQ(sAfter, sBefore) << qtest::ReadFile(sOut);
    EXPECT_EQ(qdecl::Declarations(sOut), qdecl::Declarations(sSource)) << qtest::ReadFile(sOut).substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Files, tcInterchangeRoundTrip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<tsCase>& i) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names: "okapi-sampleTMX2.tmx" becomes "okapi_sampleTMX2_tmx".
                             std::string s = i.param.sFile;
                             // The cast below is needed because isalnum is undefined for negative
                             // values, which a plain char can hold.
                             for (char& ch : s)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return s;
                         });
