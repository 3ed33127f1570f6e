// The formatted XML export: text escaping and markup elements, tag names
// renamed where the schema uses them, style variants, the files of a
// two-section document (well-formed, byte for byte), entry IDs and
// reference targets, the nothing-to-do and cancel paths, and a one-line
// stylesheet run through xsltproc afterwards.
#include "exporters/ExportXMLFormatted.h"

#include "foundation/vkExternalTools.h"
#include "foundation/vkPrompt.h"
#include "io/vkExportOptions.h"
#include "model/vkDTD.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "settings/vkOptions.h"

#include "vkEnglishCatalogue.h"
#include "vkExportFixture.h"
#include "vkTestSchema.h"
#include "vkTestProcess.h"
#include "vkTestSupport.h"

#include "vkCaptureStdout.h"

#include "model/vkTextNode.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <cstdlib>
#include <string>
#include <vector>

using qtest::tcExportFixture;

namespace
{
// Save dialogs answered from a list (an empty answer cancels); message
// boxes recorded.
struct tcXMLFDialogs
{
    // Installs shared answerers whose lambdas hold this, so the object must stay in place and
    // outlive the export. Only one should live at a time, since the destructor sets both answerers
    // to null, whoever installed them.
    explicit tcXMLFDialogs(std::vector<std::string> asAnswers) : m_asAnswers(std::move(asAnswers))
    {
        tPromptSetNoUserInteraction(false);
        tPromptSetFileAnswerer([this](const tsPromptFileRequest& r, std::vector<std::wstring>& aPaths) {
            asTitles.push_back(r.sTitle);
            // Running out of answers cancels just like an empty one. nAsked grows on both paths,
            // so it is the index of the next answer and also the number of dialogs shown.
            if (nAsked >= m_asAnswers.size() || m_asAnswers[nAsked].empty())
            {
                ++nAsked;
                return false;
            }
            aPaths.push_back(wxString(m_asAnswers[nAsked++]).ToStdWstring());
            return true;
        });
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int nDefault) {
            asMessages.push_back(sText);
            return nDefault;
        });
    }
    ~tcXMLFDialogs()
    {
        tPromptSetFileAnswerer(nullptr);
        tPromptSetAnswerer(nullptr);
    }
    std::vector<std::string> m_asAnswers;
    size_t nAsked = 0;
    std::vector<std::wstring> asTitles;
    std::vector<std::wstring> asMessages;
};

std::string tText(const std::wstring& s)
{
    // One flag per tag, passed to tXMLFText along with the text. All must be false again
    // afterwards, or a code left open in one piece of text would carry over into the next.
    std::array<bool, XMLF_NUM_TAGS> abOpen{};
    const std::wstring sOut = tXMLFText(s, tDefaultXMLFTags(), abOpen);
    for (bool b : abOpen)
        EXPECT_FALSE(b) << "every piece closes what it opened";
    return wxString(sOut).ToStdString(wxConvUTF8);
}

struct tcSettingScope
{
    tcSettingScope(const wchar_t* sKey, const wchar_t* sValue) : m_sKey(sKey)
    {
        tGetOptions()->SetProperty(tTYPE_STRING, L"/Exporters/XMLFormatted", sKey, sValue);
    }
    // Writes an empty string rather than restoring an earlier value, so a test cannot count on a
    // setting made before the scope began.
    ~tcSettingScope() { tGetOptions()->SetString(L"/Exporters/XMLFormatted", m_sKey, L""); }
    std::wstring m_sKey;
};
}

TEST(XMLFText, EscapingAndMarkupTable)
{
    // Codes are read from left to right, so a doubled percent sign is used up as a literal one
    // first: %%b gives %b as text, not bold. A percent sign before an unknown code stays, as in
    // 50% off, and a code left open is closed at the end. An ampersand is escaped even where the
    // text already looks like an entity. CR is written as a character reference, since an XML
    // parser turns a raw CR or CR LF into LF.
    const struct
    {
        const wchar_t* sIn;
        const char* sOut;
    } aCases[] = {
        {L"a<b&c", "a&lt;b&amp;c"},
        {L"x>y", "x&gt;y"},
        {L"it's \"q\"", "it&apos;s &quot;q&quot;"},
        {L"&amp;", "&amp;amp;"},
        {L"%bbold%b plain", "<Bold>bold</Bold> plain"},
        {L"%bopen", "<Bold>open</Bold>"},
        {L"100%%", "100%"},
        {L"%%b stays", "%b stays"},
        {L"one%ntwo", "one\ntwo"},
        {L"%%n", "%n"},
        {L"%Ia%I %Bb%B", "<AlwaysItalic>a</AlwaysItalic> <AlwaysBold>b</AlwaysBold>"},
        {L"%ii%i%uu%u%rr%r%ll%l%kk%k",
         "<Italic>i</Italic><Underline>u</Underline><Superscript>r</Superscript><Subscript>l</Subscript>"
         "<Strikeout>k</Strikeout>"},
        {L"%b%ibi%i%b", "<Bold><Italic>bi</Italic></Bold>"},
        {L"50% off", "50% off"},
        {L"cr\r\nlf and\rlone", "cr&#xD;\nlf and&#xD;lone"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.sOut, tText(c.sIn)) << wxString(c.sIn);
}

// Overlapping and unclosed codes still give properly nested elements.
TEST(XMLFText, OverlappingCodesNestProperly)
{
    // To close an outer element, the inner ones are closed first and opened again after it. In
    // %bA%iB%bC%i the second %b therefore writes both end tags, then a new Italic around C. In
    // %%%b the first two signs make a literal percent and the rest opens Bold, which the end of
    // the text closes empty.
    const struct
    {
        const wchar_t* sIn;
        const char* sOut;
    } aCases[] = {
        {L"%iitalic %bbold", "<Italic>italic <Bold>bold</Bold></Italic>"},
        {L"%bA%iB%bC%i", "<Bold>A<Italic>B</Italic></Bold><Italic>C</Italic>"},
        {L"%i%bx%b%i", "<Italic><Bold>x</Bold></Italic>"},
        {L"%%%b", "%<Bold></Bold>"},
    };
    for (const auto& c : aCases)
    {
        const std::string s = tText(c.sIn);
        EXPECT_EQ(c.sOut, s) << wxString(c.sIn);
        const std::string sFile = qtest::MakeTempDir("xmlf-nest") + "/t.xml";
        qtest::WriteFile(sFile, "<r>" + s + "</r>");
        EXPECT_TRUE(qtest::XMLWellFormed(sFile)) << s;
    }
}

TEST(XMLFTags, NamesTheSchemaUsesAreRenamed)
{
    // A clashing name gets the first number from 1 that the schema does not use: with Bold and
    // Bold1 taken, the tag becomes Bold2. Bold1 alone is no clash, so Bold stays.
    const struct
    {
        std::vector<const wchar_t*> asElements;
        const wchar_t* sBold;
        const wchar_t* sItalic;
    } aCases[] = {
        {{}, L"Bold", L"Italic"},
        {{L"Bold"}, L"Bold1", L"Italic"},
        {{L"Bold", L"Bold1"}, L"Bold2", L"Italic"},
        {{L"Bold1"}, L"Bold", L"Italic"},
        {{L"Italic", L"Bold"}, L"Bold1", L"Italic1"},
    };
    for (const auto& c : aCases)
    {
        tcExportFixture f;
        unsigned uID = 900;
        for (const wchar_t* s : c.asElements)
            qtest::AddType(*f.doc.GetDTD(), s, uID++, 0);
        tXMLFTags asTags = tDefaultXMLFTags();
        tRenameClashingXMLFTags(&f.doc, asTags);
        EXPECT_EQ(c.sBold, asTags[2]);
        EXPECT_EQ(c.sItalic, asTags[0]);
    }
}

TEST(XMLFVariants, EachDistinctFormattingKeepsItsNumber)
{
    bool bRaw = false;
    CXMLF x(L"", L"", &bRaw);
    tcStyle set;
    tcStyle a = set, b = set, c = set;
    a.nB = STYLE_ON;
    b.nI = STYLE_ON;
    c.fSize = 20.0f;
    tcStyle sameButTexts = set;
    sameButTexts.sBeforeO = L"(";
    sameButTexts.m_sLuaModifier = L"x";
    std::vector<std::wstring> asNames;
    // Numbers are given in order of first use and remembered by the exporter object, so a, b and c
    // get 1, 2 and 3 and the repeats of b and a get their old ones. sameButTexts differs from the
    // set only in its text before and its modifier, which do not count as formatting here, so its
    // name gets no suffix.
    for (const tcStyle* p : {&a, &b, &c, &b, &sameButTexts, &a})
    {
        std::wstring s = L"Lemma";
        x.AppendStyleVariantSuffix(&set, p, s);
        asNames.push_back(s);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"Lemma__1", L"Lemma__2", L"Lemma__3", L"Lemma__2", L"Lemma", L"Lemma__1"}),
              asNames);
    std::wstring sNoSet = L"Sense";
    x.AppendStyleVariantSuffix(nullptr, &a, sNoSet);
    EXPECT_EQ(L"Sense", sNoSet);
    tcStyle nan = set;
    // NaN equals nothing, itself included, so a style with such a size does not match even when
    // both arguments are one object.
    nan.fSize = std::nanf("");
    EXPECT_FALSE(tIsSameStyle(nan, nan));
}

TEST(XMLFExport, TwoSectionsGiveTwoWellFormedFiles)
{
    qtest::LoadEnglishCatalogueOnce();
    tcExportFixture f;
    const std::string sDir = qtest::MakeTempDir("xmlf");
    tcXMLFDialogs dialogs({sDir + "/one.xml", sDir + "/two.xml"});
    SExportOptions options;
    options.bIncludeIncomplete = true;
    ASSERT_EQ(1, Export_XMLF(&f.doc, options, nullptr));
    ASSERT_EQ(2u, dialogs.asTitles.size());
    EXPECT_NE(std::wstring::npos, dialogs.asTitles[1].find(L"Arabic (2 of 2)")) << dialogs.asTitles[1];
    const std::string sOne = qtest::ReadFile(sDir + "/one.xml");
    const std::string sTwo = qtest::ReadFile(sDir + "/two.xml");
    // The masked verb leaves an empty line; the reference target's headword
    // is framed by the references element of the walk and of the target.
    EXPECT_EQ("<root>\n"
              "<Entry><Entry.LemmaSign>apple</Entry.LemmaSign><Entry.POS>noun</Entry.POS><Sense>a round fruit</Sense>"
              "<References><References>bank</References></References></Entry>\n"
              "<Entry><Entry.LemmaSign>bank</Entry.LemmaSign><Entry.POS>noun</Entry.POS><Sense>money</Sense></Entry>\n"
              "\n"
              "<Entry><Entry.LemmaSign>cherry</Entry.LemmaSign></Entry>\n"
              "</root>\n",
              sOne);
    EXPECT_EQ("<root>\n<Entry><Entry.LemmaSign>salaam</Entry.LemmaSign></Entry>\n</root>\n", sTwo);
    EXPECT_TRUE(qtest::XMLWellFormed(sDir + "/one.xml"));
    EXPECT_TRUE(qtest::XMLWellFormed(sDir + "/two.xml"));
}

// Characters XML cannot hold are left out, with a warning that names the
// entry; the file stays readable by any XML reader.
TEST(XMLFExport, CharactersXMLCannotHoldAreLeftOutAndSaid)
{
    qtest::LoadEnglishCatalogueOnce();
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(nullptr, pApple);
    std::vector<tcNode*> aTexts;
    pApple->FindDescendantsOfClassKind(NODE_TEXTNODE, aTexts);
    ASSERT_FALSE(aTexts.empty());
    // U+0001 and U+FFFE lie outside the characters XML 1.0 allows, even as character references,
    // so they can only be dropped: a and round join to around. The ampersand and angle brackets
    // are allowed and must still come out escaped.
    static_cast<tcText*>(aTexts[0])->SetText(L"a\u0001round\uFFFE fruit & <more>");
    const std::string sDir = qtest::MakeTempDir("xmlf-chars");
    tcXMLFDialogs dialogs({sDir + "/one.xml", sDir + "/two.xml"});
    SExportOptions options;
    options.bIncludeIncomplete = true;
    std::string sLog;
    // An ASSERT inside the lambda returns from the lambda only, so after a failed export the lines
    // below still run.
    sLog = qtest::tCaptureStdout([&] { ASSERT_EQ(1, Export_XMLF(&f.doc, options, nullptr)); });
    const std::string s = qtest::ReadFile(sDir + "/one.xml");
    EXPECT_NE(std::string::npos, s.find("<Sense>around fruit &amp; &lt;more&gt;</Sense>")) << s;
    std::string sLint;
    EXPECT_TRUE(qtest::XMLWellFormed(sDir + "/one.xml", &sLint)) << sLint;
    EXPECT_NE(std::string::npos, sLog.find("characters XML cannot hold (U+0001 U+FFFE) left out in entry 'apple'"))
        << sLog;
}

// An outside XML reader gets the CR of a text's CR LF back.
TEST(XMLFExport, ACarriageReturnReachesAnXMLReader)
{
    qtest::LoadEnglishCatalogueOnce();
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(nullptr, pApple);
    std::vector<tcNode*> aTexts;
    pApple->FindDescendantsOfClassKind(NODE_TEXTNODE, aTexts);
    ASSERT_FALSE(aTexts.empty());
    // Written raw, this CR LF would reach the reader as a lone LF, because XML parsers normalise
    // line ends; a character reference escapes that step.
    static_cast<tcText*>(aTexts[0])->SetText(L"one\r\ntwo");
    const std::string sDir = qtest::MakeTempDir("xmlf-cr");
    tcXMLFDialogs dialogs({sDir + "/one.xml", sDir + "/two.xml"});
    SExportOptions options;
    options.bIncludeIncomplete = true;
    qtest::tCaptureStdout([&] { ASSERT_EQ(1, Export_XMLF(&f.doc, options, nullptr)); });
    std::string sRead;
    // Python prints the Sense texts through repr, which shows CR and LF as visible \r and \n. The
    // expected string below therefore holds backslashes, not control characters.
    ASSERT_EQ(0, qtest::RunProgram({"/usr/bin/python3", "-c",
                                    "import sys, xml.etree.ElementTree as E\n"
                                    "print(repr([s.text for s in E.parse(sys.argv[1]).getroot().iter('Sense')]))",
                                    sDir + "/one.xml"},
                                   std::string(), &sRead))
        << sRead;
    EXPECT_NE(std::string::npos, sRead.find("'one\\r\\ntwo'")) << sRead << qtest::ReadFile(sDir + "/one.xml");
}

TEST(XMLFExport, EntryIDsReferenceTargetsAndStyleTextsAreWritten)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcEntry* pBank = f.Find(f.pSection1, L"bank", 1);
    // Changes the fixture's Sense style before the export. The brackets are expected outside the
    // Sense tags, as text of the surrounding element, and on a line of their own.
    if (tcStyleElement* pSense = f.pStyles->FindElementStyle(f.pSenseElement))
    {
        pSense->sBeforeO = L"[";
        pSense->sAfterO = L"]";
        pSense->bParagraph = true;
    }
    // The setting's value becomes the attribute name. 1st id cannot be one as it stands, since an
    // XML name may not start with a digit or hold a space, so it becomes _1st.id.
    const struct
    {
        const wchar_t* sSetting;
        const char* sAttr;
    } aCases[] = {{L"id", "id"}, {L"1st id", "_1st.id"}};
    for (const auto& c : aCases)
    {
        tcSettingScope entry(L"ExportEntryID", c.sSetting);
        tcSettingScope target(L"ExportReferenceTargets", L"target");
        const std::string sDir = qtest::MakeTempDir("xmlf-ids");
        tcXMLFDialogs dialogs({sDir + "/one.xml", sDir + "/two.xml"});
        ASSERT_EQ(1, Export_XMLF(&f.doc, SExportOptions(), nullptr));
        const std::string s = qtest::ReadFile(sDir + "/one.xml");
        const std::string sEntry = std::string("<Entry ") + c.sAttr + "='" + std::to_string(pApple->GetID()) + "'>";
        // Position 0 demands that apple is the first entry and that nothing, not even an XML
        // declaration, comes before the root element.
        EXPECT_EQ(0u, s.find("<root>\n" + sEntry)) << s;
        // The attribute holds the ID of the entry pointed to, bank, not that of apple, in which
        // the reference stands.
        EXPECT_NE(std::string::npos, s.find("<References target='" + std::to_string(pBank->GetID()) + "'>bank"))
            << s;
        EXPECT_NE(std::string::npos, s.find("\n[<Sense>a round fruit</Sense>]\n")) << s;
        EXPECT_TRUE(qtest::XMLWellFormed(sDir + "/one.xml")) << s;
    }
}

TEST(XMLFExport, NothingToDoAndCancelledDialogs)
{
    qtest::tsExportFixtureOptions o;
    o.bEntries = false;
    tcExportFixture empty(o);
    {
        // Each block ends its dialogs before the next begins, because a destructor running later
        // would take away the new answerers. With no entries the export shows one message, opens
        // no dialog and still returns 1.
        tcXMLFDialogs dialogs({});
        EXPECT_EQ(1, Export_XMLF(&empty.doc, SExportOptions(), nullptr));
        EXPECT_EQ(0u, dialogs.nAsked);
        EXPECT_EQ(1u, dialogs.asMessages.size());
    }
    tcExportFixture f;
    const std::string sDir = qtest::MakeTempDir("xmlf-cancel");
    {
        // A cancelled dialog makes the export return 0 and does not undo the section written
        // before it.
        tcXMLFDialogs dialogs({sDir + "/one.xml", ""});
        EXPECT_EQ(0, Export_XMLF(&f.doc, SExportOptions(), nullptr));
        EXPECT_NE("", qtest::ReadFile(sDir + "/one.xml")) << "the first section's file stays";
    }
    {
        // A file that cannot be created ends the export with -1 at once: nAsked stays 1, so the
        // second section is not asked for.
        tcXMLFDialogs dialogs({sDir + "/no such folder/one.xml"});
        EXPECT_EQ(-1, Export_XMLF(&f.doc, SExportOptions(), nullptr));
        EXPECT_EQ(1u, dialogs.nAsked);
    }
    // Only the second section has entries: one dialog, one file.
    qtest::tsExportFixtureOptions o2;
    o2.bEntries = false;
    tcExportFixture second(o2);
    second.AddEntry(second.pSection2, L"salaam");
    tcXMLFDialogs dialogs({sDir + "/only.xml"});
    EXPECT_EQ(1, Export_XMLF(&second.doc, SExportOptions(), nullptr));
    EXPECT_EQ(1u, dialogs.nAsked);
}

TEST(XMLFExport, TheStyleSetsStylesheetRunsThroughXsltproc)
{
    if (std::system("command -v xsltproc >/dev/null") != 0)
        GTEST_SKIP() << "xsltproc is not installed";
    g_ExternalTools[L"xsltproc"] = L"/usr/bin/xsltproc";
    tcExportFixture f;
    const std::string sDir = qtest::MakeTempDir("xmlf-xslt");
    // The stylesheet is found by name and place: it carries the style set's name and lies in the
    // folder of the exported files.
    const std::string sSheet = sDir + "/" + wxString(f.pStyles->GetName()).ToStdString() + ".xslt";
    // Text output leaves out tags and the XML declaration, so each result is exactly entries= and
    // a number.
    qtest::WriteFile(sSheet, "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                             "<xsl:output method=\"text\"/><xsl:template match=\"/\">entries="
                             "<xsl:value-of select=\"count(//Entry)\"/></xsl:template></xsl:stylesheet>");
    tcXMLFDialogs dialogs({sDir + "/one.xml", sDir + "/two.xml"});
    SExportOptions options;
    options.bIncludeIncomplete = true;
    ASSERT_EQ(1, Export_XMLF(&f.doc, options, nullptr));
    EXPECT_EQ("entries=3", qtest::ReadFile(sDir + "/one.xml_transformed.xml"));
    EXPECT_EQ("entries=1", qtest::ReadFile(sDir + "/two.xml_transformed.xml"));
}

// An attribute named xml:lang (as a document read from TMX has) gives the
// element its xml:lang attribute; no element name holds a colon, so a
// namespace-aware reader reads the file too.
TEST(XMLFExport, AnXmlLangAttributeIsAnAttributeAndNoElementNameHasAColon)
{
    tcExportFixture f;
    tcAttribute* pLang =
        tCreateAttribute(&f.doc, f.pSenseElement, L"xml:lang", ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
    ASSERT_TRUE(pLang);
    // With the attribute in the order too, its value is expected twice: in the xml:lang attribute
    // of Sense and as the text of an element named Sense.xml_lang.
    f.pStyles->GetOrder()->AddElementOrderAttribute(f.pSenseElement, pLang, true);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcNode* pSense = nullptr;
    for (tcNode* p : pApple->GetChildren())
        if (p->GetElement() == f.pSenseElement)
            pSense = p;
    ASSERT_TRUE(pSense);
    pSense->SetAttributeS(pLang, L"en-GB");
    const std::string sDir = qtest::MakeTempDir("xmlf-lang");
    tcXMLFDialogs dialogs({sDir + "/one.xml", sDir + "/two.xml"});
    ASSERT_EQ(1, Export_XMLF(&f.doc, SExportOptions(), nullptr));
    const std::string s = qtest::ReadFile(sDir + "/one.xml");
    EXPECT_NE(std::string::npos, s.find("<Sense xml:lang='en-GB'>")) << s;
    EXPECT_EQ(std::string::npos, s.find("<Sense.xml:lang>")) << s;
    // The colon becomes an underscore because a namespace-aware reader would take Sense.xml for an
    // undeclared prefix. In the attribute name it may stay, as the xml prefix is predefined.
    EXPECT_NE(std::string::npos, s.find("en-GB</Sense.xml_lang>")) << s;
    std::string sOut;
    EXPECT_TRUE(qtest::XMLWellFormed(sDir + "/one.xml", &sOut)) << s;
    // XML without namespaces allows colons in names, so a file can count as well-formed while a
    // checker still complains about a prefix; empty output rules that out.
    EXPECT_EQ("", sOut) << s;
}
