// TBX files of other tools, opened through the registered TBX importer and
// saved back: every concept, language section, term and data category comes
// back at its level with its attributes and text.
#include "importers/ImportInterchange.h"
#include "importers/ImportTBX.h"

#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "io/vkExportInterchange.h"
#include "io/vkExportOptions.h"
#include "io/vkExportTBX.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkNode.h"
#include "model/vkSpecialType.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"
#include "services/vkDefaultDTDs.h"
#include "users/DlgKelvoniTerm.h"

#include "../../support/XMLExportFixture.h"
#include "InterchangeDeclarations.h"
#include "vkNewTermbase.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace xc = XERCES_CPP_NAMESPACE;

std::string Narrow(const XMLCh* p)
{
    std::u16string s(p ? reinterpret_cast<const char16_t*>(p) : u"");
    return tToUTF8(std::wstring(s.begin(), s.end()));
}

bool TbxBlank(const std::string& s)
{
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

// One line per element (its name and sorted attributes) and per text,
// indented by depth. Comments, processing instructions and the document
// type are not data; blank text between elements is indentation.
void Canon(const xc::DOMNode* pNode, int nDepth, std::string& out)
{
    for (const xc::DOMNode* p = pNode->getFirstChild(); p; p = p->getNextSibling())
    {
        const std::string sIndent(static_cast<size_t>(nDepth) * 2, ' ');
        if (p->getNodeType() == xc::DOMNode::TEXT_NODE || p->getNodeType() == xc::DOMNode::CDATA_SECTION_NODE)
        {
            const std::string s = Narrow(p->getNodeValue());
            if (!TbxBlank(s))
                out += sIndent + "\"" + s + "\"\n";
            continue;
        }
        if (p->getNodeType() != xc::DOMNode::ELEMENT_NODE)
            continue;
        std::vector<std::string> aAttrs;
        const xc::DOMNamedNodeMap* pAttrs = p->getAttributes();
        for (XMLSize_t i = 0; pAttrs && i < pAttrs->getLength(); ++i)
            aAttrs.push_back(Narrow(pAttrs->item(i)->getNodeName()) + "=\"" +
                             Narrow(pAttrs->item(i)->getNodeValue()) + "\"");
        std::sort(aAttrs.begin(), aAttrs.end());
        out += sIndent + "<" + Narrow(p->getNodeName());
        for (const std::string& s : aAttrs)
            out += " " + s;
        out += ">\n";
        Canon(p, nDepth + 1, out);
    }
}

// What fOut writes of the parsed TBX file (nothing when it does not
// parse); what comes from outside the file (its DTD) is not read.
template <typename tfOut> std::string ParsedTBX(const std::string& sPath, bool bComments, tfOut fOut)
{
    xc::XMLPlatformUtils::Initialize();
    std::string out;
    {
        xc::XercesDOMParser parser;
        parser.setValidationScheme(xc::XercesDOMParser::Val_Never);
        parser.setDoNamespaces(false);
        parser.setLoadExternalDTD(false);
        parser.setCreateEntityReferenceNodes(false);
        parser.setCreateCommentNodes(bComments);
        const std::string sText = qtest::ReadFile(sPath);
        xc::MemBufInputSource in(reinterpret_cast<const XMLByte*>(sText.data()), sText.size(), "tbx");
        parser.parse(in);
        if (parser.getErrorCount() == 0 && parser.getDocument())
            fOut(parser.getDocument(), out);
    }
    xc::XMLPlatformUtils::Terminate();
    return out;
}

// The canonical lines of a TBX file.
std::string CanonicalTBX(const std::string& sPath)
{
    return ParsedTBX(sPath, false, [](const xc::DOMDocument* pDoc, std::string& out) { Canon(pDoc, 0, out); });
}

// Each comment and instruction inside the root with its place: the path of
// elements (with the elements before each among its siblings) down to its
// parent, and the parent's elements before it.
void Placed(const xc::DOMNode* pNode, const std::string& sPath, std::string& out)
{
    int nElements = 0;
    for (const xc::DOMNode* p = pNode->getFirstChild(); p; p = p->getNextSibling())
        switch (p->getNodeType())
        {
        case xc::DOMNode::COMMENT_NODE:
            out += sPath + " @" + std::to_string(nElements) + ": <!--" + Narrow(p->getNodeValue()) + "-->\n";
            break;
        case xc::DOMNode::PROCESSING_INSTRUCTION_NODE:
            out += sPath + " @" + std::to_string(nElements) + ": <?" + Narrow(p->getNodeName()) + " " +
                   Narrow(p->getNodeValue()) + "?>\n";
            break;
        case xc::DOMNode::ELEMENT_NODE:
            Placed(p, sPath + "/" + Narrow(p->getNodeName()) + "[" + std::to_string(nElements) + "]", out);
            ++nElements;
            break;
        default: break;
        }
}

std::string PlacedMarkup(const std::string& sPath)
{
    return ParsedTBX(sPath, true, [](const xc::DOMDocument* pDoc, std::string& out) {
        if (const xc::DOMElement* pRoot = pDoc->getDocumentElement())
            Placed(pRoot, Narrow(pRoot->getNodeName()), out);
    });
}

// The lines that differ first, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n])
        ++n;
    const size_t nLine = a.rfind('\n', n == 0 ? 0 : n - 1);
    const size_t nFrom = nLine == std::string::npos ? 0 : nLine + 1;
    return "source: " + a.substr(nFrom, 300) + "\nsaved:  " + b.substr(std::min(nFrom, b.size()), 300);
}
}

namespace
{
// Reads the TBX file into the document through the importer (all
// languages unless aLangs names some); the load's result.
int LoadTBX(tcDocument& doc, const std::string& sPath, bool bLoadAll = true, const std::set<std::wstring>& aLangs = {})
{
    CTBXImporter io;
    io.m_bLoadAllLanguages = bLoadAll;
    io.m_SelectedLanguages = aLangs;
    io.OpenDatasource(tFromUTF8(sPath).c_str());
    io.AttachDoc(&doc);
    int nPercent = 0;
    wchar_t sMessage[64] = {0};
    const int nResult = io.LoadDictionary(nPercent, sMessage);
    io.DetachDoc();
    return nResult;
}

// Reads the file through the registered TBX type into the document and
// saves it back as TBX; false when either fails.
bool OpenAndSaveAsTBX(tcDocument& doc, const std::string& sSource, const std::string& sSaved)
{
    _tGUID type{};
    if (!g_pIORegistry->GetIOTypeFromTag(L"TBXImporter", type))
        return false;
    std::unique_ptr<tcIO> pIO(g_pIORegistry->AllocateIO(type));
    if (!pIO)
        return false;
    doc.CreateDoc(L"Terminology");
    pIO->AttachDoc(&doc);
    pIO->OpenDatasource(tFromUTF8(sSource).c_str());
    int nPercent = 0;
    wchar_t sMessage[64] = {0};
    const bool bDone =
        pIO->LoadDictionary(nPercent, sMessage) == 0 && pIO->SaveAs(tFromUTF8(sSaved).c_str(), nullptr) >= 0;
    pIO->DetachDoc();
    return bDone;
}

// Saves the document in the native format, reopens that file and writes the
// reopened document as TBX; false when a step fails.
bool NativeSaveReopenAndWriteTBX(tcDocument& doc, const std::string& sNative, const std::string& sTBX)
{
    {
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        const bool bSaved = file.SaveAs(tFromUTF8(sNative).c_str(), nullptr) >= 0;
        file.DetachDoc();
        if (!bSaved)
            return false;
    }
    tcDocument again;
    again.CreateDoc(L"");
    tcKelvoniFile file;
    file.AttachDoc(&again);
    file.OpenDatasource(tFromUTF8(sNative).c_str());
    int nPercent = 0;
    std::vector<wchar_t> aMessage(8192, 0);
    int nResult = 0;
    do
        nResult = file.LoadDictionary(nPercent, aMessage.data());
    while (nResult >= 1);
    file.DetachDoc();
    if (nResult == 0)
    {
        SExportOptions options;
        tsXMLExportOptions xml;
        nResult = OutputTBX(&again, *again.GetDictionary(), tFromUTF8(sTBX).c_str(), options, &xml);
    }
    again.DeleteDoc();
    again.ClearDeleted();
    return nResult == 0;
}
}

TEST(TBXRoundTrip, PublicAndStandardFilesComeBackWhole)
{
    tApp()->SetNoUserInteraction(true);
    Init_TBXImporter();
    _tGUID type{};
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"TBXImporter", type));
    const struct
    {
        const char* sFile;
        // The root element the file is written back with.
        const char* sRoot;
        // Data categories of the source, counted in the saved file.
        std::vector<std::pair<std::string, int>> aCounts;
    } aCases[] = {
        {"weblate-cs.tbx", "<martif", {{"<term>", 8}, {"<langSet ", 8}, {"<termEntry", 4}}},
        {"weblate-fr-extended-metadata.tbx",
         "<martif",
         {{"<termEntry id=", 3}, {"<term id=", 6}, {"<descrip ", 5}, {"<note", 3}, {"<termNote ", 4}}},
        {"martif-ntig.tbx",
         "<martif",
         {{"<ntig>", 2}, {"<termGrp>", 2}, {"<tig>", 1}, {"<encodingDesc>", 1}, {"<termNote ", 2}}},
        {"tbx2019-dca.tbx",
         "<tbx",
         {{"<conceptEntry id=", 2}, {"<langSec ", 4}, {"<termSec>", 6}, {"<transacGrp>", 3}, {"<xref ", 2},
          {"<ref ", 1}, {"<note>", 2}, {"<descripGrp>", 2}, {"<hi ", 2}}},
        {"tbx2019-dct.tbx",
         "<tbx",
         {{"<conceptEntry id=", 2}, {"<termSec>", 4}, {"<min:partOfSpeech>", 3}, {"<basic:definition>", 2},
          {"<basic:crossReference ", 1}}},
        // Escaped markup in terms, text and values is written escaped once;
        // the back matter the body points at is kept in place.
        {"martif-basic-back.tbx",
         "<martif",
         {{"<term>AT&amp;amp;T</term>", 1}, {"&amp;lt;b&amp;gt;bold", 1}, {"<back>", 1}, {"<refObject id=", 2},
          {"<item type=\"email\">", 2}, {"reviewer &amp;amp; editor", 1}, {"target=\"p2\"", 1}}},
        {"tbx2019-back.tbx",
         "<tbx",
         {{"<term>Q&amp;amp;A</term>", 1}, {"<refObjectSec type=\"respPerson\">", 1}, {"<item ", 3},
          {"<langSec xml:lang=\"en\">", 2}, {"<termSec>", 4}}},
        // Files of other tools: a martif with a DOCTYPE and comments beside
        // the root, empty data categories, a TBX 2019 file with xml-model
        // instructions, back matter, several language sections of one language.
        {"omegat-sampleTBXfile.tbx", "<martif", {{"<termEntry id=", 1}, {"<langSet ", 2}, {"<term id=", 2}}},
        {"pontoon-valid_mozilla_terminology.tbx",
         "<martif",
         {{"<termEntry id=", 4}, {"<descrip type=\"definition\"", 4}, {"<termNote type=\"partOfSpeech\"", 8}}},
        {"pontoon-tbx3-basic-dca.tbx", "<tbx", {{"<conceptEntry id=", 1}, {"<langSec ", 2}, {"<descripGrp>", 1}}},
        {"convert-tbx-basic-back.tbx",
         "<martif",
         {{"<back>", 1}, {"<refObjectList type=\"respPerson\">", 1}, {"<item type=\"fn\">John Smith</item>", 1}}},
        {"convert-tbx-basic-status.tbx",
         "<martif",
         {{"<termEntry id=", 1}, {"<langSet xml:lang=\"EN\">", 4}, {"<termNote ", 4}}},
        // Comments and instructions inside concepts stay in their places.
        {"martif-concept-comments.tbx",
         "<martif",
         {{"<!--", 9}, {"<?review status=", 3}, {"<termEntry id=", 2}}},
        // ... and those between concepts and between the root's and the
        // text's children.
        {"martif-body-comments.tbx", "<martif", {{"<!--", 9}, {"<?review batch=", 2}, {"<?export ", 1}}},
        // TBX-Min goes back as TBX-Min: its root, its header as it stood,
        // the body directly in the root.
        {"tbxmin-header.tbx",
         "<TBX dialect=\"TBX-Min\">",
         {{"<header><id>TBX-Min sample</id>", 1}, {"<languages source=\"en\" target=\"de\"", 1},
          {"<license>CC BY 4.0</license>", 1}, {"<entry id=", 2}, {"<langGroup xml:lang=", 4}, {"<termGroup>", 4},
          {"<text>", 0}, {"<martif", 0}}},
        // A TBX-Min file written with the TBX 2 names goes back with them.
        {"tbxmin-martif-names.tbx",
         "<TBX dialect=\"TBX-Min\">",
         {{"<termEntry id=", 2}, {"<langSet xml:lang=", 4}, {"<tig>", 4}, {"<entry", 0}, {"<langGroup", 0},
          {"<termGroup>", 0}}},
    };
    const std::string sDir = qtest::MakeTempDir("tbxroundtrip");
    for (const auto& c : aCases)
    {
        const std::string sSource = std::string(QUARN_TEST_DATA_DIR) + "/tbx/" + c.sFile;
        const std::string sSaved = sDir + "/" + c.sFile;
        std::unique_ptr<tcIO> pIO(g_pIORegistry->AllocateIO(type));
        ASSERT_TRUE(pIO) << c.sFile;
        tcDocument doc;
        doc.CreateDoc(L"Terminology");
        pIO->AttachDoc(&doc);
        pIO->OpenDatasource(tFromUTF8(sSource).c_str());
        int nPercent = 0;
        wchar_t sMessage[64] = {0};
        ASSERT_EQ(pIO->LoadDictionary(nPercent, sMessage), 0) << c.sFile;
        EXPECT_TRUE(pIO->GetLoadErrors().empty()) << c.sFile << ": " << tToUTF8(pIO->GetLoadErrors().front());
        ASSERT_GE(pIO->SaveAs(tFromUTF8(sSaved).c_str(), nullptr), 0) << c.sFile;
        pIO->DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();

        const std::string sOut = qtest::ReadFile(sSaved);
        EXPECT_NE(sOut.find(c.sRoot), std::string::npos) << c.sFile;
        for (const auto& count : c.aCounts)
        {
            int n = 0;
            for (size_t p = 0; (p = sOut.find(count.first, p)) != std::string::npos; ++p)
                ++n;
            EXPECT_EQ(n, count.second) << c.sFile << ": " << count.first;
        }
        const std::string sWant = CanonicalTBX(sSource);
        const std::string sGot = CanonicalTBX(sSaved);
        ASSERT_FALSE(sWant.empty()) << c.sFile;
        EXPECT_EQ(sGot, sWant) << c.sFile << "\n" << FirstDifference(sWant, sGot);
        EXPECT_EQ(qdecl::Declarations(sSaved), qdecl::Declarations(sSource))
            << c.sFile << "\n" << sOut.substr(0, 1500);
        EXPECT_EQ(PlacedMarkup(sSaved), PlacedMarkup(sSource)) << c.sFile << "\n" << sOut.substr(0, 3000);
    }
    Done_TBXImporter();
    tApp()->SetNoUserInteraction(false);
}

// What a TBX file holds beside its concepts (back matter, DOCTYPE, comments,
// instructions, encoding) stays with the document through a native save and
// reopen, and a TBX written from the reopened document still has it.
TEST(TBXRoundTrip, BackMatterAndDeclarationsSurviveANativeSaveAndReopen)
{
    tApp()->SetNoUserInteraction(true);
    Init_TBXImporter();
    _tGUID type{};
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"TBXImporter", type));
    const std::string sDir = qtest::MakeTempDir("tbxnative");
    for (const char* sFile : {"martif-basic-back.tbx", "tbx2019-back.tbx", "omegat-sampleTBXfile.tbx",
                              "pontoon-valid_mozilla_terminology.tbx", "pontoon-tbx3-basic-dca.tbx",
                              "convert-tbx-basic-back.tbx", "convert-tbx-basic-status.tbx",
                              "martif-concept-comments.tbx", "martif-body-comments.tbx"})
    {
        const std::string sSource = std::string(QUARN_TEST_DATA_DIR) + "/tbx/" + sFile;
        const std::string sNative = sDir + "/" + sFile + ".wqdict";
        const std::string sSaved = sDir + "/" + sFile;
        {
            std::unique_ptr<tcIO> pIO(g_pIORegistry->AllocateIO(type));
            tcDocument doc;
            doc.CreateDoc(L"Terminology");
            pIO->AttachDoc(&doc);
            pIO->OpenDatasource(tFromUTF8(sSource).c_str());
            int nPercent = 0;
            wchar_t sMessage[64] = {0};
            ASSERT_EQ(pIO->LoadDictionary(nPercent, sMessage), 0) << sFile;
            pIO->DetachDoc();
            ASSERT_TRUE(NativeSaveReopenAndWriteTBX(doc, sNative, sSaved)) << sFile;
            doc.DeleteDoc();
            doc.ClearDeleted();
        }
        const std::string sWant = CanonicalTBX(sSource);
        const std::string sGot = CanonicalTBX(sSaved);
        EXPECT_EQ(sGot, sWant) << sFile << "\n" << FirstDifference(sWant, sGot);
        EXPECT_EQ(qdecl::Declarations(sSaved), qdecl::Declarations(sSource)) << sFile;
        EXPECT_EQ(PlacedMarkup(sSaved), PlacedMarkup(sSource)) << sFile;
    }
    Done_TBXImporter();
    tApp()->SetNoUserInteraction(false);
}

// Markup between concepts stays before the concept it stood before: when
// only some languages are read every concept is still read, so all of it
// comes back; a concept left out of the export takes the markup before it
// along rather than leaving it before another concept.
TEST(TBXRoundTrip, MarkupBetweenConceptsIsKeptOrLeftOutWithItsConcept)
{
    const std::string sSource = std::string(QUARN_TEST_DATA_DIR) + "/tbx/martif-body-comments.tbx";
    const std::string sAll = PlacedMarkup(sSource);
    // Without the second concept: one comment fewer, and one concept fewer
    // before those after it.
    std::string sWithoutSecond;
    for (size_t n = 0; n < sAll.size();)
    {
        const size_t e = sAll.find('\n', n) + 1;
        std::string sLine = sAll.substr(n, e - n);
        n = e;
        if (sLine.find("between the first and the second") != std::string::npos)
            continue;
        const size_t nAt = sLine.find("/body[0] @3");
        if (nAt != std::string::npos)
            sLine.replace(nAt, 11, "/body[0] @2");
        sWithoutSecond += sLine;
    }
    ASSERT_NE(sWithoutSecond, sAll);
    const struct
    {
        const char* sName;
        bool bLoadAll;
        std::set<std::wstring> aLangs;
        bool bLeaveOutSecond;
        const std::string& sWant;
    } aCases[] = {
        {"all", true, {}, false, sAll},
        {"german only", false, {L"de"}, false, sAll},
        {"second concept filtered out", true, {}, true, sWithoutSecond},
    };
    tApp()->SetNoUserInteraction(true);
    const std::string sDir = qtest::MakeTempDir("tbxbodymarkup");
    for (const auto& c : aCases)
    {
        const std::string sSaved = sDir + "/" + c.sName + ".tbx";
        tcDocument doc;
        doc.CreateDoc(L"Terminology");
        ASSERT_EQ(LoadTBX(doc, sSource, c.bLoadAll, c.aLangs), 0) << c.sName;
        tcLanguage* pSection = doc.GetDictionary()->GetLanguage(0);
        ASSERT_EQ(pSection->GetNumChildren(), 3) << c.sName;
        SExportOptions options;
        if (c.bLeaveOutSecond)
        {
            static_cast<tcEntry*>(pSection->GetChild(1))->SetIncomplete(true);
            options.bIncludeIncomplete = false;
        }
        tsXMLExportOptions xml;
        ASSERT_EQ(OutputTBX(&doc, *doc.GetDictionary(), tFromUTF8(sSaved).c_str(), options, &xml), 0) << c.sName;
        doc.DeleteDoc();
        doc.ClearDeleted();
        EXPECT_EQ(PlacedMarkup(sSaved), c.sWant) << c.sName << "\n" << qtest::ReadFile(sSaved);
        const std::string sOut = qtest::ReadFile(sSaved);
        EXPECT_EQ(sOut.find("between the first and the second") == std::string::npos, c.bLeaveOutSecond) << c.sName;
    }
    tApp()->SetNoUserInteraction(false);
}

// A document that keeps no header of its file (one the file's header was
// taken from is gone) gets the default header, also when it has language
// sections of one language to write apart.
TEST(TBXRoundTrip, AFrameWithoutItsHeaderGetsTheDefaultHeader)
{
    tApp()->SetNoUserInteraction(true);
    const std::string sSource = std::string(QUARN_TEST_DATA_DIR) + "/tbx/convert-tbx-basic-status.tbx";
    const std::string sSaved = qtest::MakeTempDir("tbxnoheader") + "/saved.tbx";
    tcDocument doc;
    doc.CreateDoc(L"Terminology");
    ASSERT_EQ(LoadTBX(doc, sSource), 0);
    tsInterchangeFrame frame = tGetInterchangeFrame(&doc);
    ASSERT_TRUE(frame.Find(g_sFrameSeparateLangSets));
    ASSERT_EQ(frame.mapParts.erase(g_sFrameHeader), 1u);
    tSetInterchangeFrame(&doc, frame);
    SExportOptions options;
    tsXMLExportOptions xml;
    ASSERT_EQ(OutputTBX(&doc, *doc.GetDictionary(), tFromUTF8(sSaved).c_str(), options, &xml), 0);
    doc.DeleteDoc();
    doc.ClearDeleted();
    const std::string sOut = qtest::ReadFile(sSaved);
    EXPECT_NE(sOut.find("<fileDesc>"), std::string::npos) << sOut.substr(0, 800);
    EXPECT_NE(sOut.find("<encodingDesc>"), std::string::npos) << sOut.substr(0, 800);
    tApp()->SetNoUserInteraction(false);
}

namespace
{
size_t Occurrences(const std::string& s, const std::string& sPart)
{
    size_t n = 0;
    for (size_t p = 0; (p = s.find(sPart, p)) != std::string::npos; p += sPart.size())
        ++n;
    return n;
}

// The source read through the importer and written back as TBX; the saved
// text, empty when either failed.
std::string ReadAndWriteBack(const std::string& sSource, const std::string& sName)
{
    const std::string sDir = qtest::MakeTempDir("tbxback");
    const std::string sPath = sDir + "/" + sName;
    const std::string sSaved = sDir + "/saved.tbx";
    qtest::WriteFile(sPath, sSource);
    tcDocument doc;
    doc.CreateDoc(L"Terminology");
    std::string sOut;
    if (LoadTBX(doc, sPath) == 0)
    {
        SExportOptions options;
        tsXMLExportOptions xml;
        if (OutputTBX(&doc, *doc.GetDictionary(), tFromUTF8(sSaved).c_str(), options, &xml) == 0)
            sOut = qtest::ReadFile(sSaved);
    }
    doc.DeleteDoc();
    doc.ClearDeleted();
    return sOut;
}
}

// Older exports hold a martif with only its text: read from the file, the
// document goes back the way it came, with its DOCTYPE, no header made up
// and each term in a tig of its own.
TEST(TBXRoundTrip, AMartifWithoutItsHeaderGoesBackAsTheFileHadIt)
{
    tApp()->SetNoUserInteraction(true);
    std::string sSource = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE martif SYSTEM \"TBXcoreStructV02.dtd\">\n"
                          "<martif type=\"TBX\" xml:lang=\"en\">\n<text>\n<body>\n";
    for (int i = 0; i < 5; ++i)
        sSource += "<termEntry id=\"c" + std::to_string(i) + "\">\n<langSet xml:lang=\"en\"><tig><term>t" +
                   std::to_string(i) + "</term></tig></langSet>\n<langSet xml:lang=\"de\"><tig><term>d" +
                   std::to_string(i) + "</term></tig><tig><term>e" + std::to_string(i) +
                   "</term></tig></langSet>\n</termEntry>\n";
    sSource += "</body>\n</text>\n</martif>\n";
    const std::string sOut = ReadAndWriteBack(sSource, "noheader.tbx");
    ASSERT_FALSE(sOut.empty());
    EXPECT_NE(sOut.find("<!DOCTYPE martif SYSTEM \"TBXcoreStructV02.dtd\">"), std::string::npos) << sOut;
    for (const char* sPart : {"<martifHeader", "<tig>", "<term>", "<langSet ", "<termEntry "})
        EXPECT_EQ(Occurrences(sOut, sPart), Occurrences(sSource, sPart)) << sPart << "\n" << sOut;
    const std::string sDir = qtest::MakeTempDir("tbxcanon");
    qtest::WriteFile(sDir + "/source.tbx", sSource);
    qtest::WriteFile(sDir + "/saved.tbx", sOut);
    const std::string sA = CanonicalTBX(sDir + "/source.tbx"), sB = CanonicalTBX(sDir + "/saved.tbx");
    EXPECT_FALSE(sA.empty());
    EXPECT_EQ(sA, sB) << FirstDifference(sA, sB);
    tApp()->SetNoUserInteraction(false);
}

// Terms that the file had in one term section (several in one termGrp of
// an ntig) go back into that one section, in their order, beside sections
// of one term each; none comes back with a section of its own.
TEST(TBXRoundTrip, TermsOfOneTermSectionGoBackIntoThatSection)
{
    tApp()->SetNoUserInteraction(true);
    const struct
    {
        const char* sName;
        const char* sLangSet;
    } aCases[] = {
        {"two terms", "<ntig><termGrp><term>Uhr</term><term>Zeitmesser</term></termGrp></ntig>"},
        {"three terms",
         "<ntig><termGrp><term>Uhr</term><term>Zeitmesser</term><term>Chronometer</term></termGrp></ntig>"},
        {"beside sections of one term",
         "<ntig><termGrp><term>Zeit</term></termGrp></ntig>"
         "<ntig><termGrp><term>Uhr</term><term>Zeitmesser</term>"
         "<termNote type=\"partOfSpeech\">noun</termNote></termGrp></ntig>"
         "<ntig><termGrp><term>Wecker</term></termGrp></ntig>"},
    };
    const std::string sDir = qtest::MakeTempDir("tbxtermgroups");
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        const std::string sSource = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                "<martif type=\"TBX\" xml:lang=\"de\">\n<text>\n<body>\n"
                                                "<termEntry id=\"c1\">\n<langSet xml:lang=\"de\">") +
                                    c.sLangSet + "</langSet>\n</termEntry>\n</body>\n</text>\n</martif>\n";
        const std::string sOut = ReadAndWriteBack(sSource, "groups.tbx");
        ASSERT_FALSE(sOut.empty());
        for (const char* sPart : {"<ntig>", "<termGrp>", "<term>"})
            EXPECT_EQ(Occurrences(sOut, sPart), Occurrences(sSource, sPart)) << sPart << "\n" << sOut;
        qtest::WriteFile(sDir + "/source.tbx", sSource);
        qtest::WriteFile(sDir + "/saved.tbx", sOut);
        const std::string sA = CanonicalTBX(sDir + "/source.tbx"), sB = CanonicalTBX(sDir + "/saved.tbx");
        EXPECT_FALSE(sA.empty());
        EXPECT_EQ(sA, sB) << FirstDifference(sA, sB);
    }
    tApp()->SetNoUserInteraction(false);
}

// An older martif's language sets that name their language with lang keep
// their terms and are written back with lang; those with xml:lang keep it.
TEST(TBXRoundTrip, LangSetsNamedWithLangAreReadWholeAndWrittenBackWithLang)
{
    tApp()->SetNoUserInteraction(true);
    const std::string sSource =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<martif type=\"TBX\" lang=\"ko\">\n"
        "<martifHeader><fileDesc><sourceDesc><p>glossary</p></sourceDesc></fileDesc></martifHeader>\n"
        "<text>\n<body>\n"
        "<termEntry id=\"c1\">\n<langSet lang=\"ko\"><tig><term>\xEC\x82\xAC\xEA\xB3\xBC</term></tig></langSet>\n"
        "<langSet lang=\"en\"><tig><term>apple</term></tig></langSet>\n</termEntry>\n"
        "<termEntry id=\"c2\">\n<langSet lang=\"ko\"><tig><term>\xEB\xB0\xB0</term></tig></langSet>\n"
        "<langSet xml:lang=\"en\"><tig><term>pear</term></tig></langSet>\n</termEntry>\n"
        "</body>\n</text>\n</martif>\n";
    const std::string sDir = qtest::MakeTempDir("tbxlang");
    qtest::WriteFile(sDir + "/source.tbx", sSource);
    tcDocument doc;
    doc.CreateDoc(L"Terminology");
    ASSERT_EQ(LoadTBX(doc, sDir + "/source.tbx"), 0);
    tcNode* pSection = doc.GetDictionary()->GetSection(0);
    size_t nTerms = 0;
    for (tcNode* pEntry : pSection->GetChildren())
        nTerms += pEntry->GetNumChildren();
    EXPECT_EQ(nTerms, 4u);
    doc.DeleteDoc();
    doc.ClearDeleted();
    const std::string sOut = ReadAndWriteBack(sSource, "lang.tbx");
    ASSERT_FALSE(sOut.empty());
    EXPECT_EQ(Occurrences(sOut, "<langSet lang="), 3u) << sOut;
    EXPECT_EQ(Occurrences(sOut, "<langSet xml:lang=\"en\">"), 1u) << sOut;
    qtest::WriteFile(sDir + "/saved.tbx", sOut);
    const std::string sA = CanonicalTBX(sDir + "/source.tbx"), sB = CanonicalTBX(sDir + "/saved.tbx");
    EXPECT_FALSE(sA.empty());
    EXPECT_EQ(sA, sB) << FirstDifference(sA, sB);
    tApp()->SetNoUserInteraction(false);
}

// A document read from TMX holds segments, no terms: TBX refuses it before
// anything is written, and Save As says why and what it can be saved as.
TEST(TBXRoundTrip, ADocumentReadFromTMXIsRefusedAsTBX)
{
    tApp()->SetNoUserInteraction(true);
    const std::string sSource = std::string(QUARN_TEST_DATA_DIR) + "/interchange/lisa-ExportTest1B.tmx";
    const std::string sSaved = qtest::MakeTempDir("tmxastbx") + "/saved.tbx";
    tcDocument doc;
    doc.CreateDoc(L"Vantor");
    CTMXImporter io;
    io.OpenDatasource(tFromUTF8(sSource).c_str());
    io.AttachDoc(&doc);
    int nPercent = 0;
    wchar_t sMessage[64] = {0};
    ASSERT_EQ(io.LoadDictionary(nPercent, sMessage), 0);
    io.DetachDoc();
    SExportOptions options;
    tsXMLExportOptions xml;
    EXPECT_EQ(OutputTBX(&doc, *doc.GetDictionary(), tFromUTF8(sSaved).c_str(), options, &xml), -1);
    EXPECT_FALSE(wxFileExists(sSaved));
    const std::wstring sRefusal = tInterchangeSaveAsRefusal(&doc, g_TBXImporterGUID);
    EXPECT_NE(sRefusal.find(L"read from a TMX, XLIFF or SRX file"), std::wstring::npos) << tToUTF8(sRefusal);
    EXPECT_EQ(sRefusal.find(L"TBX,"), std::wstring::npos) << tToUTF8(sRefusal);
    EXPECT_EQ(tInterchangeSaveAsRefusal(&doc, g_TMXImporterGUID), L"");
    doc.DeleteDoc();
    doc.ClearDeleted();
    tApp()->SetNoUserInteraction(false);
}

namespace
{
// Each element of the subtree as "name[type]=text", the type attribute's
// value and the element's own text.
void DataCategories(tcNode* pNode, std::multiset<std::wstring>& aOut)
{
    for (tcNode* p : pNode->GetChildren())
    {
        if (!p || !p->GetElement())
            continue;
        std::wstring s = p->GetElementName();
        if (tcAttribute* pType = p->GetElement()->FindAttributeByName(L"type"))
            s += L"[" + p->GetAttributeDisplayAsString(pType, L",") + L"]";
        std::wstring sText;
        for (tcNode* c : p->GetChildren())
            if (c && c->GetClassType() == NODE_TEXTNODE)
                sText += static_cast<tcText*>(c)->GetText();
        aOut.insert(s + L"=" + sText);
        DataCategories(p, aOut);
    }
}

tcAttribute* FieldOfKind(tcElement* pElement, teDefaultType eKind)
{
    for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
        if (pElement->GetAttribute(static_cast<int>(i))->GetDefaultType() == eKind)
            return pElement->GetAttribute(static_cast<int>(i));
    return nullptr;
}
}

// A termbase made as File/New makes one, with users: written as TBX it holds
// the core structure's data categories (nothing as attributes of term or
// termEntry), and the TBX import reads every field back.
TEST(TBXRoundTrip, ANewTermbaseWritesItsFieldsAsDataCategoriesThatReadBack)
{
    tApp()->SetNoUserInteraction(true);
    const wxString sOldData = g_sDataPath;
    g_sDataPath = QUARN_BIN_DIR;
    tcDocument doc;
    tcDictionary* pRoot = qtest::MakeNewTermbase(doc, {{L"English", L"en"}, {L"German", L"de"}}, L"T", L"test", true);
    ASSERT_NE(nullptr, doc.GetUserManager());
    doc.GetUserManager()->AddUserLoad(1, L"ann", L"", L"", L"");
    doc.GetUserManager()->AddUserLoad(2, L"bob", L"", L"", L"");

    tcElement* pEntryType = doc.GetDTD()->GetElementByID(4);
    tcNode* pEntry = doc.AllocateElementByID(4, true, false);
    doc.GetSection(0)->AddChildOrdered(pEntry);
    pEntry->SetAttributeS(pEntryType->FindAttributeByName(L"Notes"), L"check the plural");
    pEntry->SetAttributeS(FieldOfKind(pEntryType, ATTRDEF_DATECREATED), L"2026-12-30 10:11:12");
    pEntry->SetAttributeS(FieldOfKind(pEntryType, ATTRDEF_DATECHANGED), L"2026-12-31 09:00:00");
    pEntry->SetAttributeI(FieldOfKind(pEntryType, ATTRDEF_USERCREATED), 1);
    pEntry->SetAttributeI(FieldOfKind(pEntryType, ATTRDEF_USERCHANGED), 2);
    tcElement* pEnglish = doc.GetDTD()->FindElementByName(L"English");
    ASSERT_NE(nullptr, pEnglish);
    tcNode* pTerm = pEntry->GetNthChildOfElementType(pEnglish->GetID(), 0);
    if (!pTerm)
    {
        pTerm = doc.AllocateElement(pEnglish, true, false);
        pEntry->AddChildOrdered(pTerm);
    }
    pTerm->SetAttributeS(pEnglish->FindAttributeByName(L"Term"), L"backup");
    tcAttribute* pPOS = pEnglish->FindAttributeByName(L"PartOfSpeech");
    ASSERT_TRUE(pPOS && pPOS->GetList());
    pTerm->AddAttributeListID(pPOS, pPOS->GetList()->FindByText(L"noun"));
    pTerm->SetAttributeS(pEnglish->FindAttributeByName(L"Definition"), L"A copy kept for a loss");
    pTerm->SetAttributeS(FieldOfKind(pEnglish, ATTRDEF_DATECREATED), L"2026-12-29 08:00:00");

    const std::string sDir = qtest::MakeTempDir("tbxnew");
    const std::string sPath = sDir + "/new.tbx";
    SExportOptions options;
    tsXMLExportOptions xml;
    ASSERT_EQ(0, OutputTBX(&doc, *pRoot, tFromUTF8(sPath).c_str(), options, &xml));
    doc.DeleteDoc();
    doc.ClearDeleted();
    const std::string sOut = qtest::ReadFile(sPath);
    std::string sCheck;
    EXPECT_EQ(0, qxml::RunCommand("xmllint --noout --nonet --relaxng " +
                                qxml::Quote(std::string(QUARN_TEST_DATA_DIR) + "/tbx/martif-core.rng") + " " + qxml::Quote(sPath),
                            &sCheck))
        << sCheck << sOut;
    EXPECT_NE(std::string::npos, sOut.find("<martif type=\"TBX\" xml:lang=\"en\">")) << sOut;

    tcDocument back;
    back.CreateDoc(L"Terminology");
    ASSERT_EQ(0, LoadTBX(back, sPath));
    ASSERT_EQ(1u, back.GetSection(0)->GetNumChildren());
    std::multiset<std::wstring> aData;
    DataCategories(back.GetSection(0)->GetChild(0), aData);
    for (const wchar_t* s : {L"note=check the plural", L"transac[transactionType]=origination",
                             L"transacNote[responsibility]=ann", L"date=2026-12-30",
                             L"transac[transactionType]=modification", L"transacNote[responsibility]=bob",
                             L"date=2026-12-31", L"termNote[partOfSpeech]=noun",
                             L"descrip[definition]=A copy kept for a loss", L"date=2026-12-29",
                             // TBX dates are days; the time of day stays in a note.
                             L"note=2026-12-30 10:11:12", L"note=2026-12-29 08:00:00"})
        EXPECT_LE(1u, aData.count(s)) << tToUTF8(s) << "\n" << sOut;
    std::wstring sTerms;
    for (tcNode* c : back.GetSection(0)->GetChild(0)->GetChildren())
        if (tcAttribute* a = c->GetElement() ? c->GetElement()->FindAttributeByName(L"Term") : nullptr)
            sTerms += c->GetAttributeDisplayAsString(a, L",") + L";";
    // The German term was never filled in: it is no term of the file.
    EXPECT_EQ(L"backup;", sTerms) << sOut;
    EXPECT_EQ(std::string::npos, sOut.find("<term></term>")) << sOut;
    back.DeleteDoc();
    back.ClearDeleted();
    g_sDataPath = sOldData;
    tApp()->SetNoUserInteraction(false);
}

// A value typed into a field comes back from the TBX file as typed: every
// ampersand escaped once, markup characters, tabs and line breaks kept;
// a reference the document keeps (a numeric one, "amp" of its schema)
// stands for its character in the file.
TEST(TBXRoundTrip, FieldValuesComeBackAsTyped)
{
    tApp()->SetNoUserInteraction(true);
    const wxString sOldData = g_sDataPath;
    g_sDataPath = QUARN_BIN_DIR;
    const struct
    {
        const wchar_t* sTyped;
        const wchar_t* sRead;
    } aCases[] = {
        {L"R&D", L"R&D"},
        {L"a < b > c", L"a < b > c"},
        {L"&amp;", L"&amp;"},
        {L"AT&T &nbsp;", L"AT&T &nbsp;"},
        {L"tab\there", L"tab\there"},
        {L"two\nlines", L"two\nlines"},
        {L"\"quoted\" 'too'", L"\"quoted\" 'too'"},
        {L"caf&#233;", L"caf\u00E9"},
    };
    const std::string sDir = qtest::MakeTempDir("tbxvalues");
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(tToUTF8(c.sTyped));
        tcDocument doc;
        tcDictionary* pRoot = qtest::MakeNewTermbase(doc, {{L"English", L"en"}}, L"T", L"test", true);
        tcElement* pEntryType = doc.GetDTD()->GetElementByID(4);
        tcNode* pEntry = doc.AllocateElementByID(4, true, false);
        doc.GetSection(0)->AddChildOrdered(pEntry);
        pEntry->SetAttributeS(pEntryType->FindAttributeByName(L"Notes"), c.sTyped);
        tcElement* pEnglish = doc.GetDTD()->FindElementByName(L"English");
        ASSERT_NE(nullptr, pEnglish);
        tcNode* pTerm = pEntry->GetNthChildOfElementType(pEnglish->GetID(), 0);
        if (!pTerm)
        {
            pTerm = doc.AllocateElement(pEnglish, true, false);
            pEntry->AddChildOrdered(pTerm);
        }
        pTerm->SetAttributeS(pEnglish->FindAttributeByName(L"Term"), L"term");
        const std::string sPath = sDir + "/values.tbx";
        SExportOptions options;
        tsXMLExportOptions xml;
        ASSERT_EQ(0, OutputTBX(&doc, *pRoot, tFromUTF8(sPath).c_str(), options, &xml));
        doc.DeleteDoc();
        doc.ClearDeleted();
        std::string sCheck;
        EXPECT_EQ(0, qxml::RunCommand("xmllint --noout --nonet " + qxml::Quote(sPath), &sCheck)) << sCheck;

        tcDocument back;
        back.CreateDoc(L"Terminology");
        ASSERT_EQ(0, LoadTBX(back, sPath));
        ASSERT_EQ(1u, back.GetSection(0)->GetNumChildren());
        std::multiset<std::wstring> aData;
        DataCategories(back.GetSection(0)->GetChild(0), aData);
        EXPECT_EQ(1u, aData.count(std::wstring(L"note=") + c.sRead)) << qtest::ReadFile(sPath);
        back.DeleteDoc();
        back.ClearDeleted();
    }
    g_sDataPath = sOldData;
    tApp()->SetNoUserInteraction(false);
}

// An element whose whole text is blank (a one-space note) keeps it; blank
// text between elements stays indentation.
TEST(TBXRoundTrip, BlankTextsOfElementsComeBackWhileIndentationStaysNone)
{
    tApp()->SetNoUserInteraction(true);
    Init_TBXImporter();
    const std::string sDir = qtest::MakeTempDir("tbxblank");
    const std::string sSource = sDir + "/blank.tbx";
    qtest::WriteFile(sSource, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<martif type=\"TBX\" xml:lang=\"en\">\n"
                              "  <martifHeader><fileDesc><sourceDesc><p>x</p></sourceDesc></fileDesc></martifHeader>\n"
                              "  <text>\n    <body>\n"
                              "      <termEntry id=\"c1\">\n"
                              "        <descrip type=\"definition\"> </descrip>\n"
                              "        <note>  </note>\n"
                              "        <langSet xml:lang=\"en\">\n"
                              "          <tig>\n            <term>ball</term>\n            <note> </note>\n"
                              "          </tig>\n"
                              "        </langSet>\n"
                              "      </termEntry>\n"
                              "    </body>\n  </text>\n"
                              "</martif>\n");
    const std::string sSaved = sDir + "/saved.tbx";
    {
        tcDocument doc;
        ASSERT_TRUE(OpenAndSaveAsTBX(doc, sSource, sSaved));
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    const std::string sOut = qtest::ReadFile(sSaved);
    EXPECT_NE(sOut.find("<descrip type=\"definition\"> </descrip>"), std::string::npos) << sOut;
    EXPECT_NE(sOut.find("<note>  </note>"), std::string::npos) << sOut;
    EXPECT_NE(sOut.find("<note> </note>"), std::string::npos) << sOut;
    EXPECT_EQ(CanonicalTBX(sSaved), CanonicalTBX(sSource)) << sOut;
    Done_TBXImporter();
    tApp()->SetNoUserInteraction(false);
}

namespace
{
// The parent's element name of each note of the tree, with its text.
void NotesByParent(tcNode* pNode, std::multiset<std::wstring>& aOut)
{
    for (tcNode* c : pNode->GetChildren())
    {
        if (!c)
            continue;
        if (c->GetElement() && std::wstring(c->GetElementName()) == L"note")
        {
            std::wstring sText;
            for (tcNode* t : c->GetChildren())
                if (t && t->GetClassType() == NODE_TEXTNODE)
                    sText += static_cast<tcText*>(t)->GetText();
            aOut.insert(std::wstring(pNode->GetElement() ? pNode->GetElementName() : L"-") + L": " + sText);
        }
        NotesByParent(c, aOut);
    }
}

void AddTextChild(tcDocument& doc, tcNode* pNode, const wchar_t* sText)
{
    tcText* pText = static_cast<tcText*>(doc.AllocateTextNode());
    pText->SetText(sText);
    pNode->AddChildLast(pText);
}
}

// Text typed into the termbase where TBX holds none (in a concept, a
// language section or a term section) is written as a note of that section
// where the core structure allows one, and reads back as that note. Text a
// file had there is the file's: it goes back where it stood, in no note.
TEST(TBXRoundTrip, TextInATermSectionGoesIntoANoteWhereTheStructureAllowsOne)
{
    tApp()->SetNoUserInteraction(true);
    Init_TBXImporter();
    _tGUID type{};
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"TBXImporter", type));
    const std::string sDir = qtest::MakeTempDir("tbxtigtext");
    const std::string sElsewhere = sDir + "/elsewhere.tbx";
    qtest::WriteFile(sElsewhere, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<martif type=\"TBX\" xml:lang=\"en\">\n"
                                 "  <martifHeader><fileDesc><sourceDesc><p>x</p></sourceDesc></fileDesc></martifHeader>\n"
                                 "  <text>\n    <body>\n"
                                 "      <termEntry>concept words\n"
                                 "        <langSet xml:lang=\"en\">language words\n"
                                 "          <tig>before the term<term>ball</term>after <hi>it</hi></tig>\n"
                                 "        </langSet>\n"
                                 "        <langSet xml:lang=\"de\">\n"
                                 "          <ntig><termGrp>group words<term>Ball</term></termGrp></ntig>\n"
                                 "        </langSet>\n"
                                 "      </termEntry>\n"
                                 "    </body>\n  </text>\n"
                                 "</martif>\n");
    const struct
    {
        std::string sSource;
        bool bTyped;
        // The martif form, which the core schema checks.
        bool bMartif;
        // What the written file's notes hold, by the element they stand in.
        std::vector<std::wstring> aNotes;
    } aCases[] = {
        {std::string(QUARN_TEST_DATA_DIR) + "/tbx/weblate-cs.tbx",
         true,
         true,
         {L"termEntry: R&D < 1", L"langSet: typed in the term", L"tig: typed in the tig\nline two"}},
        {std::string(QUARN_TEST_DATA_DIR) + "/tbx/tbx2019-dca.tbx",
         true,
         false,
         {L"conceptEntry: R&D < 1", L"langSec: typed in the term", L"termSec: typed in the tig\nline two"}},
        {sElsewhere, false, true, {}},
    };
    const std::string sSchema = std::string(QUARN_TEST_DATA_DIR) + "/tbx/martif-core.rng";
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sSource);
        const std::string sSaved = sDir + "/saved.tbx";
        {
            std::unique_ptr<tcIO> pIO(g_pIORegistry->AllocateIO(type));
            ASSERT_TRUE(pIO);
            tcDocument doc;
            doc.CreateDoc(L"Terminology");
            pIO->AttachDoc(&doc);
            pIO->OpenDatasource(tFromUTF8(c.sSource).c_str());
            int nPercent = 0;
            wchar_t sMessage[64] = {0};
            ASSERT_EQ(pIO->LoadDictionary(nPercent, sMessage), 0);
            if (c.bTyped)
            {
                // The second concept: text in the entry, its English term
                // node and that term's section.
                tcNode* pEntry = doc.GetSection(0)->GetChild(1);
                ASSERT_NE(nullptr, pEntry);
                tcNode* pTerm = nullptr;
                tcNode* pTig = nullptr;
                for (tcNode* t : pEntry->GetChildren())
                    for (tcNode* p : t->GetChildren())
                        if (!pTig && p->GetElement() &&
                            (std::wstring(p->GetElementName()) == L"tig" ||
                             std::wstring(p->GetElementName()) == L"termSec"))
                        {
                            pTerm = t;
                            pTig = p;
                        }
                ASSERT_NE(nullptr, pTig);
                AddTextChild(doc, pEntry, L"R&D < 1");
                AddTextChild(doc, pTerm, L"typed in the term");
                AddTextChild(doc, pTig, L"typed in the tig\nline two");
            }
            ASSERT_GE(pIO->SaveAs(tFromUTF8(sSaved).c_str(), nullptr), 0);
            pIO->DetachDoc();
            doc.DeleteDoc();
            doc.ClearDeleted();
        }
        const std::string sOut = qtest::ReadFile(sSaved);
        std::string sCheck;
        // A file with text in its sections never was valid: it stays as it was.
        const std::string sValidate =
            "xmllint --noout --nonet " + (c.bMartif ? "--relaxng " + qxml::Quote(sSchema) + " " : std::string());
        EXPECT_EQ(c.bTyped, 0 == qxml::RunCommand(sValidate + qxml::Quote(sSaved), &sCheck)) << sCheck << sOut;
        if (!c.bTyped)
        {
            EXPECT_NE(0, qxml::RunCommand(sValidate + qxml::Quote(c.sSource), &sCheck));
        }
        if (c.bTyped && c.bMartif)
        {
            EXPECT_NE(std::string::npos, sOut.find("<note>R&amp;D &lt; 1</note>")) << sOut;
            EXPECT_NE(std::string::npos, sOut.find("<term>administrator</term>\n\t\t\t\t\t\t<note>typed in the tig"))
                << sOut;
        }
        else if (!c.bTyped)
        {
            EXPECT_NE(std::string::npos, sOut.find("<termEntry>concept words\n        <langSet xml:lang=\"en\">language "
                                                   "words\n          <tig>before the term<term>ball</term>after "
                                                   "<hi>it</hi></tig>\n        </langSet>"))
                << sOut;
            EXPECT_NE(std::string::npos, sOut.find("<termGrp>group words<term>Ball</term></termGrp>")) << sOut;
            EXPECT_EQ(std::string::npos, sOut.find("<note>")) << sOut;
        }

        // Read back: each text is a note of the section it stood in.
        tcDocument back;
        back.CreateDoc(L"Terminology");
        ASSERT_EQ(0, LoadTBX(back, sSaved));
        std::multiset<std::wstring> aNotes;
        NotesByParent(back.GetSection(0), aNotes);
        std::multiset<std::wstring> aWant;
        for (const std::wstring& s : c.aNotes)
        {
            // The term nodes stand for the language sections.
            if (s.compare(0, 9, L"langSet: ") == 0 || s.compare(0, 9, L"langSec: ") == 0)
                aWant.insert(L"en: " + s.substr(9));
            else if (s.compare(0, 11, L"termEntry: ") == 0)
                aWant.insert(L"Entry: " + s.substr(11));
            else if (s.compare(0, 14, L"conceptEntry: ") == 0)
                aWant.insert(L"Entry: " + s.substr(14));
            else
                aWant.insert(s);
        }
        // The TBX 2019 file has notes of its own.
        for (const std::wstring& s : aWant)
            EXPECT_EQ(1u, aNotes.count(s)) << tToUTF8(s) << "\n" << sOut;
        if (c.bMartif)
        {
            EXPECT_EQ(aWant, aNotes) << sOut;
        }
        back.DeleteDoc();
        back.ClearDeleted();
    }
    Done_TBXImporter();
    tApp()->SetNoUserInteraction(false);
}

namespace
{
// The text runs directly in the node: before its first element child, then
// after each element child (its tail). Comments and instructions are no text.
std::vector<std::string> TextRuns(const xc::DOMNode* pNode)
{
    std::vector<std::string> aRuns(1);
    for (const xc::DOMNode* p = pNode->getFirstChild(); p; p = p->getNextSibling())
        if (p->getNodeType() == xc::DOMNode::TEXT_NODE || p->getNodeType() == xc::DOMNode::CDATA_SECTION_NODE)
            aRuns.back() += Narrow(p->getNodeValue());
        else if (p->getNodeType() == xc::DOMNode::ELEMENT_NODE)
            aRuns.emplace_back();
    return aRuns;
}

// One line per element, in document order: its name, its text and the tail
// of each element child. A blank run counts as it stands in an element that
// holds text between its elements or no element at all; elsewhere it is
// indentation, which the writer makes its own.
void TextsAndTails(const xc::DOMNode* pNode, std::string& out)
{
    for (const xc::DOMNode* p = pNode->getFirstChild(); p; p = p->getNextSibling())
    {
        if (p->getNodeType() != xc::DOMNode::ELEMENT_NODE)
            continue;
        const std::vector<std::string> aRuns = TextRuns(p);
        const bool bExact = aRuns.size() == 1 ||
                            std::any_of(aRuns.begin(), aRuns.end(), [](const std::string& s) { return !TbxBlank(s); });
        out += "<" + Narrow(p->getNodeName()) + ">";
        for (const std::string& s : aRuns)
            out += " [" + (bExact ? s : std::string("~")) + "]";
        out += "\n";
        TextsAndTails(p, out);
    }
}

// The markup from the first start tag to the first end tag after it.
std::string Piece(const std::string& sText, const std::string& sStart, const std::string& sEnd)
{
    const size_t nStart = sText.find(sStart);
    const size_t nEnd = nStart == std::string::npos ? std::string::npos : sText.find(sEnd, nStart);
    return nEnd == std::string::npos ? std::string() : sText.substr(nStart, nEnd + sEnd.size() - nStart);
}

std::string TextsAndTails(const std::string& sPath)
{
    return ParsedTBX(sPath, false,
                     [](const xc::DOMDocument* pDoc, std::string& out) { TextsAndTails(pDoc, out); });
}
}

// Text a file holds between the elements of a concept, a language section,
// a term section or a term group comes back where it stood, blanks and all,
// from the file and through a native save and reopen: a section holding
// such text comes back as the file wrote it, with what it holds. Files
// without such text keep coming back as they did, valid against the core
// structure where they were.
TEST(TBXRoundTrip, TextBetweenTheElementsOfSectionsComesBackWhereItStood)
{
    tApp()->SetNoUserInteraction(true);
    Init_TBXImporter();
    const std::string sDir = qtest::MakeTempDir("tbxtexts");
    const std::string sData = std::string(QUARN_TEST_DATA_DIR) + "/tbx/";
    // The other forms: TBX 2019 and TBX-Min with text in their sections.
    const std::string sTBX2019 = sDir + "/tbx2019-text.tbx";
    qtest::WriteFile(sTBX2019, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<tbx type=\"TBX-Basic\" style=\"dca\" xml:lang=\"en\" xmlns=\"urn:iso:std:iso:30042:ed-2\">\n"
                               "  <tbxHeader><fileDesc><sourceDesc><p>x</p></sourceDesc></fileDesc></tbxHeader>\n"
                               "  <text>\n    <body>\n"
                               "      <conceptEntry id=\"c1\">\n"
                               "        <langSec xml:lang=\"en\">\n"
                               "          <termSec>\n\t    <term>ball</term>\n\t    after the term\n"
                               "            <termNote type=\"partOfSpeech\">noun</termNote>\n          </termSec>\n"
                               "        </langSec>\n"
                               "      </conceptEntry>\n"
                               "    </body>\n  </text>\n"
                               "</tbx>\n");
    const std::string sTBXMin = sDir + "/tbxmin-text.tbx";
    qtest::WriteFile(sTBXMin, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<TBX dialect=\"TBX-Min\">\n"
                              "  <header><id>x</id><languages source=\"en\" target=\"de\"/></header>\n"
                              "  <body>\n"
                              "    <entry id=\"c1\">\n"
                              "      <langGroup xml:lang=\"en\">\n"
                              "        <termGroup>first, <term>ball</term>, then <hi>more</hi></termGroup>\n"
                              "      </langGroup>\n"
                              "    </entry>\n"
                              "  </body>\n"
                              "</TBX>\n");
    std::vector<std::string> aFiles = {sData + "martif-stray-text.tbx", sTBX2019, sTBXMin};
    // The outermost section with text of each.
    const std::pair<std::string, std::string> aPieces[] = {
        {"<termEntry id=\"c1\">", "</termEntry>"}, {"<termSec>", "</termSec>"}, {"<termGroup>", "</termGroup>"}};
    for (const char* s :
         {"weblate-cs.tbx", "weblate-fr-extended-metadata.tbx", "martif-ntig.tbx", "tbx2019-dca.tbx", "tbx2019-dct.tbx",
          "martif-basic-back.tbx", "tbx2019-back.tbx", "omegat-sampleTBXfile.tbx",
          "pontoon-valid_mozilla_terminology.tbx", "pontoon-tbx3-basic-dca.tbx", "convert-tbx-basic-back.tbx",
          "convert-tbx-basic-status.tbx", "martif-concept-comments.tbx", "martif-body-comments.tbx",
          "tbxmin-header.tbx", "tbxmin-martif-names.tbx"})
        aFiles.push_back(sData + s);
    const std::string sValidate =
        "xmllint --noout --nonet --relaxng " + qxml::Quote(sData + "martif-core.rng") + " ";
    for (const std::string& sSource : aFiles)
    {
        SCOPED_TRACE(sSource);
        const size_t nFile = static_cast<size_t>(&sSource - aFiles.data());
        const std::string sSaved = sDir + "/saved.tbx";
        const std::string sNative = sDir + "/saved.wqdict";
        const std::string sAgain = sDir + "/again.tbx";
        {
            tcDocument doc;
            ASSERT_TRUE(OpenAndSaveAsTBX(doc, sSource, sSaved));
            ASSERT_TRUE(NativeSaveReopenAndWriteTBX(doc, sNative, sAgain));
            doc.DeleteDoc();
            doc.ClearDeleted();
        }
        const std::string sWant = TextsAndTails(sSource);
        ASSERT_FALSE(sWant.empty());
        const std::string sGot = TextsAndTails(sSaved);
        EXPECT_EQ(sGot, sWant) << FirstDifference(sWant, sGot) << "\n" << qtest::ReadFile(sSaved);
        const std::string sNativeGot = TextsAndTails(sAgain);
        EXPECT_EQ(sNativeGot, sWant) << FirstDifference(sWant, sNativeGot) << "\n" << qtest::ReadFile(sAgain);
        EXPECT_EQ(CanonicalTBX(sSaved), CanonicalTBX(sSource));
        // Valid against the core structure when the file was (text in a
        // section never is).
        std::string sCheck;
        const bool bValid = qxml::RunCommand(sValidate + qxml::Quote(sSource), &sCheck) == 0;
        EXPECT_EQ(bValid, qxml::RunCommand(sValidate + qxml::Quote(sSaved), &sCheck) == 0) << sCheck;
        EXPECT_EQ(bValid, qxml::RunCommand(sValidate + qxml::Quote(sAgain), &sCheck) == 0) << sCheck;
        if (nFile < std::size(aPieces))
        {
            const auto& piece = aPieces[nFile];
            const std::string sPiece = Piece(qtest::ReadFile(sSource), piece.first, piece.second);
            ASSERT_FALSE(sPiece.empty());
            EXPECT_EQ(Piece(qtest::ReadFile(sSaved), piece.first, piece.second), sPiece);
            EXPECT_EQ(Piece(qtest::ReadFile(sAgain), piece.first, piece.second), sPiece);
        }
    }
    Done_TBXImporter();
    tApp()->SetNoUserInteraction(false);
}
