// The document XML writer: the golden file of a small document, well-formed
// and valid output, escaping, the stylesheet beside the file, and failed
// writes that keep the old file.
#include "io/vkExportXML.h"

#include "foundation/vkUtils.h"
#include "foundation/vkXML.h"
#include "io/vkKelvoniFile.h"
#include "io/vkXMLOutput.h"
#include "model/vkDTD.h"
#include "model/vkNodeHelpers.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"

#include "../../support/XMLExportFixture.h"
#include "../../support/vkCaptureStdout.h"
#include "../../support/vkNativeLoad.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

using namespace qxml;

namespace
{
// Writes the document with a fresh tcExportXML and gives back the bytes of the file. A failed
// write is recorded with EXPECT, since ASSERT cannot be used in a function that returns a value,
// so the file is read even then.
std::string WrittenXML(tcDocument& doc, const std::string& sPath, tsXMLExportOptions o = tsXMLExportOptions(),
                       SExportOptions eo = SExportOptions())
{
    tcExportXML w;
    // Copies byte by byte, one wide character for each, which is right for ASCII paths only.
    const std::wstring sPathW(sPath.begin(), sPath.end());
    EXPECT_EQ(0, w.WriteXML(&doc, sPathW.c_str(), eo, &o)) << tToUTF8(w.GetLastError());
    return qtest::ReadFile(sPath);
}

// Compares the masked output with a stored file. The stored text is not masked when read, so it
// must already be in masked form, as the update branch writes it.
void ExpectGolden(const std::string& sActual, const std::string& sGoldenName)
{
    const std::string sGoldenPath = std::string(QUARN_TEST_DATA_DIR) + "/" + sGoldenName;
    const std::string sMasked = Masked(sActual);
    // Setting the variable to any value, even an empty one, rewrites the golden file first. The
    // comparison below then holds trivially, so such a run checks nothing.
    if (getenv("QUARN_UPDATE_GOLDEN"))
        qtest::WriteFile(sGoldenPath, sMasked);
    EXPECT_EQ(qtest::ReadFile(sGoldenPath), sMasked) << "golden file " << sGoldenName;
}

// An output that stops accepting bytes after a budget.
class tcFailingOutput : public tcXMLOutput
{
public:
    explicit tcFailingOutput(long nBudget) : m_nBudget(nBudget) {}

protected:
    // Passes on at most what is left of the budget, then fails like a full disk. With a budget of
    // 100 and a first call of 4096 bytes, 100 go to the base class; the next call returns -1.
    // Callers thus meet both a short write and an error.
    long WriteBytes(int nFD, const char* p, size_t n) override
    {
        if (m_nBudget <= 0)
        {
            // The failed-write test looks for this error's system text in GetLastError, so errno
            // has to be set before returning.
            errno = ENOSPC;
            return -1;
        }
        long k = std::min<long>(static_cast<long>(n), m_nBudget);
        m_nBudget -= k;
        return tcXMLOutput::WriteBytes(nFD, p, static_cast<size_t>(k));
    }

private:
    long m_nBudget;
};

class tcFailingWriter : public tcExportXML
{
public:
    explicit tcFailingWriter(long nBudget) : m_nBudget(nBudget) {}

protected:
    // The writer's own m_nBudget is never reduced, so an XML file and a stylesheet written through
    // separate outputs would each start with the full amount.
    tcXMLOutput* NewOutput() override { return new tcFailingOutput(m_nBudget); }

private:
    long m_nBudget;
};
}

TEST(ExportXML, GoldenFileWithIDsAndReferencesByID)
{
    tcXMLTestDoc t;
    const std::string sDir = qtest::MakeTempDir("xmlgolden");
    ExpectGolden(WrittenXML(t.doc, sDir + "/doc.xml"), "xmlexport_ids.xml");
}

// Uses its own writer instead of WrittenXML because the section options must be set on the writer
// before WriteXML runs.
TEST(ExportXML, GoldenFileWithTextReferencesListTextsAndHiddenCharacters)
{
    tcXMLTestDoc t;
    const std::string sDir = qtest::MakeTempDir("xmlgolden");
    tsXMLExportOptions o;
    o.bCrossReferencesAsText = true;
    o.bListAttributesAsText = true;
    o.bUseHiddenCharactersForPCDATA = true;
    o.bExportEmptyAttributes = true;
    SExportOptions eo;
    eo.bNoIdExport = true;
    tcExportXML w;
    tsXMLSectionOptions so;
    so.nRefLabelSet = 0;
    // The map is keyed by the attribute list's ID, not by its index in the DTD.
    so.mapLabelSets.Set(static_cast<int>(t.doc.GetDTD()->GetAttrList(0)->GetID()), 0);
    w.SetSectionOptions(0, so);
    const std::string sPath = sDir + "/doc.xml";
    // ASSERT stops here on failure, so that a missing or partial file is not compared, or stored
    // as the new golden file.
    ASSERT_EQ(0, w.WriteXML(&t.doc, std::wstring(sPath.begin(), sPath.end()).c_str(), eo, &o));
    ExpectGolden(qtest::ReadFile(sPath), "xmlexport_text.xml");
}

TEST(ExportXML, OutputIsWellFormedUnderEveryOptionMix)
{
    tcXMLTestDoc t;
    const std::string sDir = qtest::MakeTempDir("xmlwf");
    // Five options give 32 mixes, one bit for each. Mask 5, for example, is bits 1 and 4:
    // cross-references as text, with a stylesheet.
    for (int nMask = 0; nMask < 32; ++nMask)
    {
        tsXMLExportOptions o;
        o.bCrossReferencesAsText = nMask & 1;
        o.bListAttributesAsText = nMask & 2;
        o.bXSLStylesheet = nMask & 4;
        o.bUseHiddenCharactersForPCDATA = nMask & 8;
        o.bExportEmptyAttributes = nMask & 16;
        // A name of its own for each mask makes sure that the stylesheet checked below was written
        // in this pass and is not left from an earlier one.
        const std::string sPath = sDir + "/doc" + std::to_string(nMask) + ".xml";
        WrittenXML(t.doc, sPath, o);
        std::string sOut;
        EXPECT_EQ(0, RunCommand("xmllint --noout --nonet " + Quote(sPath), &sOut)) << nMask << "\n" << sOut;
        if (o.bXSLStylesheet)
        {
            const std::string sXSL = sDir + "/doc" + std::to_string(nMask) + ".xsl";
            EXPECT_EQ(0, RunCommand("xmllint --noout --nonet " + Quote(sXSL), &sOut)) << nMask << "\n" << sOut;
        }
    }
}

TEST(ExportXML, DocumentThatSatisfiesItsSchemaIsValid)
{
    // The flag asks the fixture for the document used here for validation; the well-formedness
    // tests do without it, as they never pass --valid.
    tcXMLTestDoc t(true);
    const std::string sDir = qtest::MakeTempDir("xmlvalid");
    for (bool bText : {false, true})
    {
        tsXMLExportOptions o;
        o.bCrossReferencesAsText = bText;
        o.bListAttributesAsText = bText;
        const std::string sPath = sDir + "/doc.xml";
        WrittenXML(t.doc, sPath, o);
        std::string sOut;
        EXPECT_EQ(0, RunCommand("xmllint --noout --nonet --valid " + Quote(sPath), &sOut)) << sOut;
        // Looks at the messages as well as the exit status, since xmllint can print a validity
        // warning and still succeed.
        EXPECT_EQ(std::string::npos, sOut.find("validity")) << sOut;
    }
}

namespace
{
// Runs the stylesheet over the file beside it into out.html; what xsltproc
// says goes into sMessages.
std::string TransformedPage(const std::string& sDir, const std::string& sXML, std::string& sMessages)
{
    // No stylesheet is named, so xsltproc takes the one from the file's xml-stylesheet
    // instruction. Standard output goes to out.html, which leaves only the messages for sMessages.
    EXPECT_EQ(0, RunCommand("cd " + Quote(sDir) + " && xsltproc --nonet " + Quote(sXML) + " > out.html", &sMessages))
        << sMessages;
    return sDir + "/out.html";
}

// What an HTML parser finds at an XPath of the page.
std::string PageXPath(const std::string& sHTML, const std::string& sXPath)
{
    std::string sOut;
    // The exit status is not looked at. An XPath that finds nothing yields a text that differs
    // from what the caller expects, and the caller's comparison reports it.
    RunCommand("xmllint --html --nonet --xpath " + Quote(sXPath) + " " + Quote(sHTML), &sOut);
    // Drops the line end xmllint adds, so that results compare directly with texts such as "1" or
    // "pear".
    if (!sOut.empty() && sOut.back() == '\n')
        sOut.pop_back();
    return sOut;
}

// The text of the page's body as a reader sees it: tags dropped, the
// escapes xsltproc writes read, runs of white space as one blank. (The page
// names no character set, so an HTML parser would read it as Latin-1.)
std::string PageText(const std::string& sHTML)
{
    const std::string sPage = qtest::ReadFile(sHTML);
    const size_t nBody = sPage.find("<body");
    std::string sText;
    bool bTag = false;
    // Starts at the "<" of the body tag, so the tag itself is dropped as well. Without a body tag
    // the whole page is read.
    for (size_t i = nBody == std::string::npos ? 0 : nBody; i < sPage.size(); ++i)
    {
        const char c = sPage[i];
        // Tags vanish without leaving a blank: "a<b>x</b>y" gives "axy". Blanks between words must
        // therefore come from the page itself, which the glossary test relies on.
        if (c == '<' || c == '>')
            bTag = c == '<';
        else if (!bTag)
            sText += c;
    }
    // The ampersand comes last so that "&amp;lt;" ends as "&lt;" and is not read a second time
    // into "<". Each replacement shortens the text, so the inner loop ends.
    for (const auto& r : {std::make_pair("&lt;", "<"), std::make_pair("&gt;", ">"), std::make_pair("&quot;", "\""),
                          std::make_pair("&amp;", "&")})
        for (size_t n; (n = sText.find(r.first)) != std::string::npos;)
            sText.replace(n, std::strlen(r.first), r.second);
    std::string sOut;
    bool bBlank = false;
    for (char c : sText)
    {
        // Only these four characters are folded. Blanks at the ends are shortened but not removed:
        // "\n a \t b\n" gives " a b ".
        const bool b = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (b && !bBlank)
            sOut += ' ';
        else if (!b)
            sOut += c;
        bBlank = b;
    }
    return sOut;
}

// Joins the text nodes directly under the node; text deeper down is not collected.
std::string TextOf(tcNode* p)
{
    std::wstring s;
    for (tcNode* c : p->GetChildren())
        if (c->IsClass(NODE_TEXTNODE))
            s += static_cast<tcText*>(c)->GetTextStr();
    return tToUTF8(s);
}
}

TEST(ExportXML, StylesheetTurnsTheFileIntoHTML)
{
    tcXMLTestDoc t(true);
    const std::string sDir = qtest::MakeTempDir("xmlxsl");
    for (bool bText : {false, true})
    {
        tsXMLExportOptions o;
        o.bXSLStylesheet = true;
        o.bCrossReferencesAsText = bText;
        // The blank in the file name is there to show that the link is percent-encoded while the
        // file on disk keeps its plain name.
        const std::string sXML = WrittenXML(t.doc, sDir + "/my dict.xml", o);
        // Beside the file under its own stem; the link is the bare name as
        // a URL.
        EXPECT_NE(std::string::npos, sXML.find("<?xml-stylesheet type=\"text/xsl\" href=\"my%20dict.xsl\"?>\n"));
        std::string sHTML;
        // sHTML receives the messages of xsltproc, not the page, which goes to out.html. ASSERT,
        // because the checks below read that page.
        ASSERT_EQ(0, RunCommand("cd " + Quote(sDir) + " && xsltproc --nonet " + Quote(sDir + "/my dict.xml") + " > out.html",
                         &sHTML))
            << sHTML;
        std::string sOut;
        EXPECT_EQ(0, RunCommand("xmllint --noout --html " + Quote(sDir + "/out.html"), &sOut)) << sOut;
        const std::string sPage = qtest::ReadFile(sDir + "/out.html");
        EXPECT_NE(std::string::npos, sPage.find("<table border=\"1\">"));
        EXPECT_NE(std::string::npos, sPage.find("apple"));
        // The element's text and a text-content attribute's value.
        const std::string sText = PageText(sDir + "/out.html");
        // PageText reads the page's escapes, so text escaped once too often would show here as "a
        // &lt; b" and fail.
        EXPECT_NE(std::string::npos, sText.find("a < b & c")) << sText;
        EXPECT_NE(std::string::npos, sText.find("good & fine")) << sText;
    }
}

// The shipped sample glossary in a browser: every headword, part of speech
// and definition with the blanks between them, the section headings as
// cells of their rows, and a stylesheet an XSLT 1.0 processor accepts as
// its own version.
TEST(ExportXML, StylesheetShowsTheSampleGlossaryAsTheProgramDoes)
{
    const std::string sSample = std::string(QUARN_BIN_DIR) + "/Samples/Sample glossary.wqdict";
    tcDocument doc;
    doc.CreateDoc(L"");
    ASSERT_TRUE(qtest::LoadNativeFile(doc, sSample)) << sSample;
    const std::string sDir = qtest::MakeTempDir("xmlsample");
    tsXMLExportOptions o;
    o.bXSLStylesheet = true;
    WrittenXML(doc, sDir + "/sample.xml", o);
    // Position 0 means that the XML declaration is the very start of the file, with no byte-order
    // mark or blank before it.
    EXPECT_EQ(0u, qtest::ReadFile(sDir + "/sample.xsl").find(
                      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<!DOCTYPE stylesheet [\n"));
    EXPECT_NE(std::string::npos, qtest::ReadFile(sDir + "/sample.xsl").find("<xsl:stylesheet version=\"1.0\" "));

    std::string sMessages;
    const std::string sHTML = TransformedPage(sDir, "sample.xml", sMessages);
    // Any message fails the test, even a warning that leaves the exit status at 0.
    EXPECT_EQ("", sMessages);
    std::string sOut;
    EXPECT_EQ(0, RunCommand("xmllint --html --noout --nonet " + Quote(sHTML), &sOut)) << sOut;
    EXPECT_EQ("", sOut);
    // A heading cell inside a data cell would mean that the section heading was put into a row of
    // entries.
    EXPECT_EQ("0", PageXPath(sHTML, "count(//td//th)"));
    // A saved page names its encoding, so that a browser does not guess one.
    EXPECT_EQ("1", PageXPath(sHTML, "count(/html/head/meta[contains(@content, \"charset=UTF-8\")])"));
    // The path asks for rows directly under the table, so a tbody written into the page would make
    // this count fall short.
    EXPECT_EQ("2", PageXPath(sHTML, "count(//table/tr/th)"));
    EXPECT_EQ("0", PageXPath(sHTML, "count(//table/tr/th//a)"));

    const std::string sPage = PageText(sHTML);
    int nDefinitions = 0;
    tcDictionary* pRoot = doc.GetDictionary();
    for (int i = 0; i < pRoot->GetNumSections(); ++i)
        for (int e = 0; e < pRoot->GetLanguage(i)->GetNumEntries(); ++e)
        {
            tcEntry* pEntry = pRoot->GetLanguage(i)->GetEntry(e);
            // Builds one run of text for the whole entry: the headword, then for each sense a
            // blank, its part of speech, a blank and its definition. An entry with two senses must
            // appear as "word pos1 def1 pos2 def2", in that order and unbroken.
            std::string sWant = tToUTF8(pEntry->GetLemmaSign());
            for (tcNode* pSense : pEntry->GetChildren())
            {
                tcAttribute* pPOS = pSense->GetElement()->FindAttributeByName(L"PartOfSpeech");
                // Each child of an entry must have this attribute on its element. The pointer is
                // used on the next line, so the test ends here if it is null.
                ASSERT_TRUE(pPOS);
                sWant += " " + tToUTF8(pSense->GetAttributeDisplayAsString(pPOS, L",")) + " " + TextOf(pSense);
                ++nDefinitions;
            }
            EXPECT_NE(std::string::npos, sPage.find(sWant)) << sWant;
        }
    // Without this, a sample with no senses would pass the loops with no definition checked.
    EXPECT_GT(nDefinitions, 0);
    doc.DeleteDoc();
    doc.ClearDeleted();
}

// Where the entry type has an "id" of its own, anchors and reference links
// use the node IDs under their prefixed name, so that they still meet.
TEST(ExportXML, StylesheetLinksReferencesWhenEntriesHaveAnIdOfTheirOwn)
{
    tcXMLTestDoc t(true);
    tcElement* pEntry = t.doc.GetDTD()->GetElementByID(4);
    AddAttr(pEntry, 40, ATTR_CDATA, L"id", ATTRDEF_IMPLIED);
    // These values differ from the numeric node IDs, so links or anchors built from the entries'
    // own "id" would not match the ones looked for below.
    t.pApple->SetAttributeSByID(40, L"c-apple");
    t.pPear1->SetAttributeSByID(40, L"c-pear");
    // References are shown only with a style of their own.
    tcStyleElement* pRefsStyle = new tcStyleElement();
    pRefsStyle->pElement = t.doc.GetDTD()->GetElementByID(6);
    t.doc.GetCurrentStyles()->AddStyle(pRefsStyle);
    const std::string sDir = qtest::MakeTempDir("xmlxslid");
    tsXMLExportOptions o;
    o.bXSLStylesheet = true;
    const std::string sXML = WrittenXML(t.doc, sDir + "/doc.xml", o);
    EXPECT_NE(std::string::npos, sXML.find(" kelvonilex__id=\"" + std::to_string(t.pApple->GetID()) + "\""));
    std::string sMessages;
    const std::string sHTML = TransformedPage(sDir, "doc.xml", sMessages);
    EXPECT_EQ("", sMessages);
    const std::string sPear = std::to_string(t.pPear1->GetID());
    // Exactly one anchor, as two of the same name would make the link's target ambiguous.
    EXPECT_EQ("1", PageXPath(sHTML, "count(//a[@name=\"" + sPear + "\"])"));
    // normalize-space takes the first matching link and trims its text. Without such a link the
    // result is empty, so this checks both the link's target and that it shows the headword.
    EXPECT_EQ("pear", PageXPath(sHTML, "normalize-space(//a[@href=\"#" + sPear + "\"])"));
}

TEST(ExportXML, StylesheetPathStaysBesideTheTarget)
{
    struct tsCase
    {
        const wchar_t* sTarget;
        const wchar_t* sStylesheet;
    };
    // The extension is replaced whatever its case. A dot in a folder name is not taken for an
    // extension, so "/tmp/a.b/export" just gains ".xsl". A target that already ends in ".xsl" gets
    // a second one, or the stylesheet would overwrite the document.
    const tsCase aCases[] = {
        {L"/data/xml files/out.xml", L"/data/xml files/out.xsl"},
        {L"/tmp/a.b/export", L"/tmp/a.b/export.xsl"},
        {L"out.XML", L"out.xsl"},
        {L"/tmp/style.xsl", L"/tmp/style.xsl.xsl"},
    };
    for (const tsCase& c : aCases)
        EXPECT_EQ(c.sStylesheet, tcExportXML::GetStylesheetPath(c.sTarget)) << tToUTF8(c.sTarget);
}

TEST(ExportXML, EscapingTable)
{
    struct tsCase
    {
        const wchar_t* sIn;
        const wchar_t* sContent;
        bool bBalanced;
    };
    // Each row gives the escaped form and whether the raw text is already a balanced fragment. A
    // lone ">" is legal in XML text, a lone "<" or "]]>" is not. Numeric references with proper
    // digits are kept, while "&#xZZ;" and named ones such as "&lt;" have their ampersand escaped.
    // Tags that cross, as in "<i><b>x</i></b>", are unbalanced. The bell character is dropped.
    const tsCase aCases[] = {
        {L"a < b", L"a &lt; b", false},
        {L"x > y", L"x &gt; y", true},
        {L"&lt;tag&gt;", L"&amp;lt;tag&amp;gt;", true},
        {L"fish & chips", L"fish &amp; chips", true},
        {L"&#x41;&#65;", L"&#x41;&#65;", true},
        {L"&#xZZ;", L"&amp;#xZZ;", true},
        {L"<i>in</i>", L"&lt;i&gt;in&lt;/i&gt;", true},
        {L"<i>open", L"&lt;i&gt;open", false},
        {L"<i><b>x</i></b>", L"&lt;i&gt;&lt;b&gt;x&lt;/i&gt;&lt;/b&gt;", false},
        {L"<br/><a href=\"x\">y</a>", L"&lt;br/&gt;&lt;a href=\"x\"&gt;y&lt;/a&gt;", true},
        {L"<a b=\"<\">", L"&lt;a b=\"&lt;\"&gt;", false},
        {L"bell\x07here", L"bellhere", true},
        {L"end ]]> here", L"end ]]&gt; here", false},
    };
    for (const tsCase& c : aCases)
    {
        EXPECT_EQ(c.sContent, tEscapeXMLContent(nullptr, c.sIn)) << tToUTF8(c.sIn);
        EXPECT_EQ(c.bBalanced, tIsBalancedXMLFragment(c.sIn)) << tToUTF8(c.sIn);
    }
    // A blank becomes a dot, a character not allowed in names an underscore, and a leading digit
    // gets an underscore before it. An empty name becomes "_", since XML has no empty names; the
    // colon of "xml:lang" stays.
    const std::pair<const wchar_t*, const wchar_t*> aNames[] = {
        {L"Part of speech", L"Part.of.speech"}, {L"1st", L"_1st"},  {L"a&b", L"a_b"},
        {L"", L"_"},                            {L"xml:lang", L"xml:lang"}, {L"<x>", L"_x_"},
    };
    for (const auto& n : aNames)
        EXPECT_EQ(n.second, tMakeStrictXMLName(n.first)) << tToUTF8(n.first);
}

TEST(ExportXML, InvalidNamesAndCDATAStayWellFormed)
{
    tcXMLTestDoc t;
    // Needs several rules at once: the leading digit, the blank and the ampersand turn "9
    // pre&post" into "_9.pre_post".
    t.doc.GetDTD()->GetElementByID(9)->SetName(L"9 pre&post");
    t.doc.GetDTD()->GetElementByID(5)->GetAttribute(0)->SetName(L"#num");
    const std::string sDir = qtest::MakeTempDir("xmlnames");
    const std::string sXML = WrittenXML(t.doc, sDir + "/doc.xml");
    EXPECT_NE(std::string::npos, sXML.find("<_9.pre_post id=\"8\" xml:space=\"preserve\">"));
    EXPECT_NE(std::string::npos, sXML.find("<Sense id=\"5\" _num=\"1\">"));
    // "]]>" would end a CDATA section early, so it is split over two. The first holds "keep ]]",
    // the second "> this", and a parser joins them to "keep ]]> this".
    EXPECT_NE(std::string::npos, sXML.find("<![CDATA[keep ]]]]><![CDATA[> this]]>"));
    std::string sOut;
    EXPECT_EQ(0, RunCommand("xmllint --noout --nonet " + Quote(sDir + "/doc.xml"), &sOut)) << sOut;
}

// Characters XML cannot hold are left out of the file, and said once with
// the entry's headword.
TEST(ExportXML, CharactersXMLCannotHoldAreLeftOutAndSaidNamingTheEntry)
{
    tcXMLTestDoc t;
    std::vector<tcNode*> aTexts;
    t.doc.GetDictionary()->FindDescendantsOfClassKind(NODE_TEXTNODE, aTexts);
    ASSERT_FALSE(aTexts.empty());
    static_cast<tcText*>(aTexts[0])->SetText(L"bad\u0001char\uFFFE & more");
    tcNode* pEntry = tGetNodeEntry(aTexts[0]);
    ASSERT_NE(nullptr, pEntry);
    const std::wstring sHeadword = static_cast<tcEntry*>(pEntry)->GetLemmaSign();
    const std::string sDir = qtest::MakeTempDir("xmlchars");
    std::string sXML;
    // Only the write runs inside the capture, so sLog holds what was printed during the export.
    const std::string sLog = qtest::tCaptureStdout([&] { sXML = WrittenXML(t.doc, sDir + "/doc.xml"); });
    EXPECT_NE(std::string::npos, sXML.find("badchar &amp; more")) << sXML;
    std::string sOut;
    EXPECT_EQ(0, RunCommand("xmllint --noout --nonet " + Quote(sDir + "/doc.xml"), &sOut)) << sOut;
    // Both characters are named in one message, by code point, together with the headword.
    EXPECT_NE(std::string::npos,
              sLog.find("characters XML cannot hold (U+0001 U+FFFE) left out in entry '" + tToUTF8(sHeadword) + "'"))
        << sLog;
}

TEST(ExportXML, FailedWriteGivesMinusOneAndKeepsTheOldFile)
{
    tcXMLTestDoc t;
    const std::string sDir = qtest::MakeTempDir("xmlfail");
    const std::string sPath = sDir + "/doc.xml";
    // Budget 0 fails at the first byte, the others partway through. The XML alone must need more
    // than 5000 bytes, or the last budget would let the write succeed and the test fail.
    for (bool bXSL : {false, true})
        for (long nBudget : {0L, 100L, 5000L})
        {
            // Both files are put back before each pass, so every combination starts from the same
            // old content.
            qtest::WriteFile(sPath, "old");
            qtest::WriteFile(sDir + "/doc.xsl", "old xsl");
            tcFailingWriter w(nBudget);
            tsXMLExportOptions o;
            o.bXSLStylesheet = bXSL;
            EXPECT_EQ(-1, w.WriteXML(&t.doc, std::wstring(sPath.begin(), sPath.end()).c_str(), SExportOptions(), &o));
            EXPECT_NE(std::wstring::npos, w.GetLastError().find(L"No space left")) << tToUTF8(w.GetLastError());
            EXPECT_EQ("old", qtest::ReadFile(sPath));
            // Must hold without the stylesheet option as well: a file of that name beside the
            // target is then left alone.
            EXPECT_EQ("old xsl", qtest::ReadFile(sDir + "/doc.xsl"));
        }
    std::string sList;
    RunCommand("ls -A " + Quote(sDir), &sList);
    // ls -A lists names that start with a dot too, so a hidden temporary file from any of the six
    // passes would show.
    EXPECT_EQ("doc.xml\ndoc.xsl\n", sList) << "no temporary file is left behind";
}

TEST(ExportXML, FolderThatCannotBeWrittenGivesMinusOne)
{
    tcXMLTestDoc t;
    tcExportXML w;
    tsXMLExportOptions o;
    EXPECT_EQ(-1, w.WriteXML(&t.doc, L"/nonexistent-folder/doc.xml", SExportOptions(), &o));
    // A null document is reported as a failed write, the same -1 as for a bad path.
    EXPECT_EQ(-1, w.WriteXML(nullptr, L"/tmp/x.xml", SExportOptions(), &o));
}

TEST(ExportXML, ExcludedEntriesAreLeftOut)
{
    tcXMLTestDoc t;
    t.pPear2->SetIncomplete(true);
    SExportOptions eo;
    eo.bIncludeIncomplete = false;
    const std::string sDir = qtest::MakeTempDir("xmlexcl");
    const std::string sXML = WrittenXML(t.doc, sDir + "/doc.xml", tsXMLExportOptions(), eo);
    // The attribute after the ID ties the match to the entry's own tag, and the closing quote
    // keeps ID 1 from matching 12.
    EXPECT_EQ(std::string::npos, sXML.find("id=\"" + std::to_string(t.pPear2->GetID()) + "\" LemmaSign"));
    // Shows that the pattern does fit an entry that is written; otherwise the check above could
    // pass for the wrong reason.
    EXPECT_NE(std::string::npos, sXML.find("id=\"" + std::to_string(t.pPear1->GetID()) + "\" LemmaSign"));
}

TEST(ExportXML, StyleTextsBecomeNestedTags)
{
    tcXMLTestDoc t;
    tcExportXML w;
    // The conversion is called here without WriteXML, so the test sets the document itself.
    w.m_pDoc = &t.doc;
    struct tsCase
    {
        const wchar_t* sIn;
        const wchar_t* sOut;
    };
    // A code opens its tag the first time and closes it the second. In "%b1%i2%b3%i" the second %b
    // closes bold while italic is still open inside it, so italic is closed first and opened again
    // after it: "<b>1<i>2</i></b><i>3</i>". Tags still open at the end are closed innermost first.
    // %n is a single break, not a pair. "100%%" keeps one percent sign, but in "%%b" the code
    // still counts and no sign is left.
    const tsCase aCases[] = {
        {L"%bword", L"<b>word</b>"},
        {L"a%lb%lc", L"a<sub>b</sub>c"},
        {L"%ia%b", L"<i>a<b></b></i>"},
        {L"%b1%i2%b3%i", L"<b>1<i>2</i></b><i>3</i>"},
        {L"%b%ix%i%b", L"<b><i>x</i></b>"},
        {L"x%ny", L"x<br/>y"},
        {L"100%%", L"100%"},
        {L"%%b", L"<b></b>"},
        {L"<a> & %ub", L"&lt;a&gt; &amp; <u>b</u>"},
        {L"%r2%r %k", L"<sup>2</sup> <s></s>"},
    };
    for (const tsCase& c : aCases)
        EXPECT_EQ(c.sOut, w.ConvertVkStylesToXSLTStyles(c.sIn).ToStdWstring()) << tToUTF8(c.sIn);
}

TEST(ExportXML, CommandLineToolWritesXMLStylesheetAndTBX)
{
    const std::string sTool = std::string(QUARN_BIN_DIR) + "/wqdictinfo";
    if (access(sTool.c_str(), X_OK) != 0)
        GTEST_SKIP() << "wqdictinfo is not built";
    tcXMLTestDoc t(true);
    const std::string sDir = qtest::MakeTempDir("xmltool");
    {
        tcKelvoniFile file;
        file.AttachDoc(&t.doc);
        ASSERT_EQ(0, file.SaveAs(tFromUTF8(sDir + "/doc.wqdict").c_str(), nullptr));
        // The document belongs to the fixture and is used no further through this file object, so
        // it is detached before the object ends.
        file.DetachDoc();
    }
    std::string sOut;
    // --xsl takes no path; the stylesheet is expected beside the XML file as doc.xsl.
    EXPECT_EQ(0, RunCommand(Quote(sTool) + " " + Quote(sDir + "/doc.wqdict") + " --xml " + Quote(sDir + "/doc.xml") +
                                " --xsl --tbx " + Quote(sDir + "/doc.tbx"),
                            &sOut))
        << sOut;
    // The two lines must follow each other directly, so the stylesheet gets no line of its own
    // between them.
    EXPECT_NE(std::string::npos, sOut.find("xml: ok\ntbx: ok\n")) << sOut;
    for (const char* s : {"/doc.xml", "/doc.xsl", "/doc.tbx"})
        EXPECT_EQ(0, RunCommand("xmllint --noout --nonet " + Quote(sDir + s), &sOut)) << s << sOut;
    // --xsl without --xml is refused with status 2, as there is no file for the stylesheet to go
    // beside.
    EXPECT_EQ(2, RunCommand(Quote(sTool) + " " + Quote(sDir + "/doc.wqdict") + " --xsl", &sOut));
    // What the library logs while it loads stays out of the tool's output.
    EXPECT_EQ(0, RunCommand(Quote(sTool) + " " + Quote(sDir + "/doc.wqdict") + " --json 0", &sOut)) << sOut;
    EXPECT_EQ(0u, sOut.find('{')) << sOut;
    EXPECT_EQ(0, RunCommand(Quote(sTool) + " --help", &sOut)) << sOut;
    EXPECT_EQ(0u, sOut.find("usage: wqdictinfo FILE")) << sOut;
}

// The output in another encoding: a character cut by the buffer's end is
// joined with its rest, a byte-order mark comes first when asked for, and
// a character the encoding lacks becomes a reference.
TEST(XMLOutput, OtherEncodingsJoinCutCharactersAndReferenceWhatTheyLack)
{
    const std::string sDir = qtest::MakeTempDir("xmlout-enc");
    // Enough to flush several times, with pieces that end inside a
    // character at varying places.
    std::wstring sText;
    // Every third piece is an emoji and "z", 5 bytes in UTF-8; the others take 6. That makes 10000
    // x 5 + 20000 x 6 = 170000 bytes, and the mixed lengths shift where characters fall against a
    // buffer's end. The loop below takes each wide character as a whole code point, which needs a
    // 32-bit wchar_t.
    for (int i = 0; i < 30000; ++i)
        sText += i % 3 ? L"a\u00E9\u20AC" : L"\U0001F600z";
    const struct
    {
        const char* sEncoding;
        bool bBOM;
        std::string sPrefix;
    } aCases[] = {
        {"UTF-16LE", true, "\xFF\xFE"},
        {"UTF-16BE", false, ""},
        {"ISO-8859-1", false, ""},
        {"UTF-8", true, "\xEF\xBB\xBF"},
    };
    for (const auto& c : aCases)
    {
        const std::string sPath = sDir + "/" + c.sEncoding + ".txt";
        {
            tcXMLOutput out;
            ASSERT_TRUE(out.Open(std::wstring(sPath.begin(), sPath.end())));
            // The encoding is set after opening and before the first write, so that it covers the
            // whole file, byte-order mark included.
            ASSERT_TRUE(out.SetEncoding(c.sEncoding, c.bBOM));
            // The first 7 characters go in as wide text and the rest as UTF-8, so both ways of
            // writing must feed the same converter in order. The cut falls between whole
            // characters, just before a euro sign.
            out.WriteW(sText.substr(0, 7));
            out.Write(tToUTF8(sText.substr(7)));
            ASSERT_TRUE(out.Commit()) << c.sEncoding;
        }
        const std::string sBytes = qtest::ReadFile(sPath);
        // Where no mark is asked for the prefix is empty and this holds trivially; a mark written
        // anyway would then show in the full comparison below.
        ASSERT_EQ(sBytes.compare(0, c.sPrefix.size(), c.sPrefix), 0) << c.sEncoding;
        std::string sWant;
        const std::string sName = c.sEncoding;
        for (wchar_t w : sText)
        {
            const uint32_t u = static_cast<uint32_t>(w);
            if (sName == "UTF-8")
                sWant += tToUTF8(std::wstring(1, w));
            else if (sName == "ISO-8859-1")
            {
                // Latin-1 holds code points below 0x100 as one byte, so U+00E9 is the byte E9,
                // while the euro sign becomes "&#x20AC;" and the emoji "&#x1F600;".
                if (u < 0x100)
                    sWant += static_cast<char>(u);
                else
                {
                    char a[16];
                    std::snprintf(a, sizeof a, "&#x%X;", u);
                    sWant += a;
                }
            }
            else
            {
                std::vector<uint32_t> aUnits;
                // Code points from 0x10000 on take two UTF-16 units. For U+1F600 the rest is
                // 0xF600; its upper bits give 0xD800 + 0x3D = 0xD83D, its lower ten bits 0xDC00 +
                // 0x200 = 0xDE00.
                if (u >= 0x10000)
                    aUnits = {0xD800 + ((u - 0x10000) >> 10), 0xDC00 + ((u - 0x10000) & 0x3FF)};
                else
                    aUnits = {u};
                for (uint32_t k : aUnits)
                {
                    // The euro sign, 0x20AC, is written AC 20 in little-endian and 20 AC in
                    // big-endian order.
                    const char lo = static_cast<char>(k & 0xFF), hi = static_cast<char>(k >> 8);
                    sWant += sName == "UTF-16LE" ? std::string{lo, hi} : std::string{hi, lo};
                }
            }
        }
        // EXPECT_TRUE instead of EXPECT_EQ keeps a failure from printing both texts in full; the
        // sizes are shown instead.
        EXPECT_TRUE(sBytes.substr(c.sPrefix.size()) == sWant) << c.sEncoding << ": " << sBytes.size() << " bytes, "
                                                              << sWant.size() + c.sPrefix.size() << " wanted";
    }
    tcXMLOutput none;
    // An unknown encoding is refused by the return value, here on an output that was never opened.
    EXPECT_FALSE(none.SetEncoding("NO-SUCH-ENCODING", true));
}
