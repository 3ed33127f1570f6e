// A document read back from its own document XML is the same document: its
// text, HTML and RTF exports equal the original's, and an export that finds
// nothing to write in a section with entries fails instead of succeeding.
// A document XML file read and written again keeps every entry, value,
// reference, node ID and time stamp.
#include "importers/ImportTBX.h"
#include "importers/ImportXML.h"

#include "export/vkExportHTML.h"
#include "export/vkExportRTF.h"
#include "export/vkExportText.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"
#include "io/vkKelvoniFile.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkReference.h"

#include "../../support/XMLExportFixture.h"
#include "vkExportFixture.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace
{
std::wstring tRereadPath(const std::string& s) { return tFromUTF8(s); }

// The document written as document XML and read into a fresh document.
struct tsReread
{
    tcDocument doc;
    std::string sErrors;
    tsReread(tcDocument& original, const std::string& sDir)
    {
        doc.CreateDoc(L"Vantor");
        const std::string sPath = sDir + "/doc.xml";
        tcExportXML w;
        tsXMLExportOptions o;
        SExportOptions eo;
        EXPECT_EQ(0, w.WriteXML(&original, tRereadPath(sPath).c_str(), eo, &o)) << tToUTF8(w.GetLastError());
        CXMLImporter imp;
        imp.OpenDatasource(tRereadPath(sPath).c_str());
        imp.AttachDoc(&doc);
        int nPercent = 0;
        std::vector<wchar_t> buf(8192, 0);
        EXPECT_EQ(0, imp.LoadDictionary(nPercent, buf.data()));
        imp.DetachDoc();
        for (const std::wstring& e : imp.GetLoadErrors())
            sErrors += tToUTF8(e) + "\n";
    }
    ~tsReread()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
};

// What varies between two runs of one export: dates and program builds.
std::string tStableExport(std::string s)
{
    s = std::regex_replace(s, std::regex("\\\\creatim[^}]*"), "");
    s = std::regex_replace(s, std::regex("<meta name=\"(date|generator)\"[^>]*>"), "");
    return s;
}

typedef int (*tfSectionExport)(tcDocument*, tcLanguage*, const std::wstring&);

int tRereadText(tcDocument* pDoc, tcLanguage*, const std::wstring& sPath)
{
    SExportOptions options;
    return tExportTextFile(pDoc, sPath, nullptr, options) ? 0 : -1;
}
int tRereadHTML(tcDocument* pDoc, tcLanguage* pSection, const std::wstring& sPath)
{
    return Test_ExportHTML(pDoc, pSection, sPath.c_str());
}
int tRereadRTF(tcDocument* pDoc, tcLanguage* pSection, const std::wstring& sPath)
{
    return Test_ExportRTF(pDoc, pSection, sPath.c_str());
}
}

TEST(DocumentXMLReread, EveryExportEqualsTheOriginals)
{
    qxml::tcXMLTestDoc t(true);
    const std::string sDir = qtest::MakeTempDir("docxmlexports");
    tsReread r(t.doc, sDir);
    ASSERT_TRUE(r.sErrors.empty()) << r.sErrors;
    const struct
    {
        const char* sName;
        tfSectionExport fExport;
    } aExports[] = {{"txt", &tRereadText}, {"html", &tRereadHTML}, {"rtf", &tRereadRTF}};
    for (const auto& e : aExports)
    {
        SCOPED_TRACE(e.sName);
        const std::string sOriginal = sDir + "/original." + e.sName;
        const std::string sReread = sDir + "/reread." + e.sName;
        ASSERT_EQ(0, e.fExport(&t.doc, t.doc.GetDictionary()->GetLanguage(0), tRereadPath(sOriginal)));
        tcLanguage* pSection = r.doc.GetDictionary()->GetLanguage(0);
        ASSERT_TRUE(pSection);
        ASSERT_EQ(0, e.fExport(&r.doc, pSection, tRereadPath(sReread)));
        const std::string sWant = qtest::ReadFile(sOriginal);
        EXPECT_NE(std::string::npos, sWant.find("apple")) << sWant;
        EXPECT_EQ(tStableExport(sWant), tStableExport(qtest::ReadFile(sReread)));
    }
}

TEST(DocumentXMLReread, AnExportThatWritesNoEntryOfASectionFails)
{
    qxml::tcXMLTestDoc t(true);
    tcLanguage* pSection = t.doc.GetDictionary()->GetLanguage(0);
    ASSERT_TRUE(pSection);
    ASSERT_GT(pSection->GetNumEntries(), 0);
    // A notes role on the whole entry element hides every entry.
    pSection->m_aNotesDesc = {tcAttributeDesc(4, 0)};
    const std::string sDir = qtest::MakeTempDir("docxmlnoentry");
    const struct
    {
        const char* sName;
        tfSectionExport fExport;
    } aExports[] = {{"txt", &tRereadText}, {"html", &tRereadHTML}, {"rtf", &tRereadRTF}};
    for (const auto& e : aExports)
    {
        SCOPED_TRACE(e.sName);
        EXPECT_NE(0, e.fExport(&t.doc, pSection, tRereadPath(sDir + "/out." + e.sName)));
    }
    // The same section with its entries visible writes them.
    pSection->m_aNotesDesc.clear();
    for (const auto& e : aExports)
    {
        SCOPED_TRACE(e.sName);
        EXPECT_EQ(0, e.fExport(&t.doc, pSection, tRereadPath(sDir + "/out." + e.sName)));
    }
}

// ---------------------------------------------------------------------------
// A document XML file read and written again with the options it was
// written with gives the file back.

namespace
{
bool tReadDocumentXML(tcDocument& doc, const std::string& sPath, std::string& sErrors)
{
    CXMLImporter imp;
    imp.OpenDatasource(tRereadPath(sPath).c_str());
    imp.AttachDoc(&doc);
    int nPercent = 0;
    std::vector<wchar_t> buf(8192, 0);
    const int n = imp.LoadDictionary(nPercent, buf.data());
    imp.DetachDoc();
    for (const std::wstring& e : imp.GetLoadErrors())
        sErrors += tToUTF8(e) + "\n";
    return n == 0;
}

// The two forms of the writer's golden files: references by ID and list
// values as IDs, or references, list values (German labels in the first
// section) and empty attributes by text.
std::string tWriteDocumentXML(tcDocument& doc, const std::string& sPath, bool bText)
{
    tsXMLExportOptions o;
    SExportOptions eo;
    tcExportXML w;
    if (bText)
    {
        o.bCrossReferencesAsText = true;
        o.bListAttributesAsText = true;
        o.bUseHiddenCharactersForPCDATA = true;
        o.bExportEmptyAttributes = true;
        eo.bNoIdExport = true;
        tsXMLSectionOptions so;
        so.nRefLabelSet = 0;
        if (tcAttrList* pPOS = doc.GetDTD()->FindListByName(L"Part of speech"))
            so.mapLabelSets.Set(static_cast<int>(pPOS->GetID()), 0);
        w.SetSectionOptions(0, so);
    }
    EXPECT_EQ(0, w.WriteXML(&doc, tRereadPath(sPath).c_str(), eo, &o)) << tToUTF8(w.GetLastError());
    return qxml::Masked(qtest::ReadFile(sPath));
}

// The document body: from the dictionary element on.
std::string tBody(const std::string& sXML)
{
    const size_t n = sXML.find("\n<Dictionary");
    return n == std::string::npos ? std::string() : sXML.substr(n);
}

// The lines of the body that start with one of the tags, in order.
std::vector<std::string> tTagLines(const std::string& sXML, const std::vector<std::string>& asTags)
{
    std::vector<std::string> a;
    const std::string sBody = tBody(sXML);
    size_t nPos = 0;
    while (nPos < sBody.size())
    {
        size_t nEnd = sBody.find('\n', nPos);
        if (nEnd == std::string::npos)
            nEnd = sBody.size();
        const std::string sLine = sBody.substr(nPos, nEnd - nPos);
        const size_t nStart = sLine.find_first_not_of('\t');
        for (const std::string& sTag : asTags)
            if (nStart != std::string::npos && sLine.compare(nStart, sTag.size(), sTag) == 0)
                a.push_back(sLine);
        nPos = nEnd + 1;
    }
    return a;
}

struct tsReadDoc
{
    tcDocument doc;
    std::string sErrors;
    tsReadDoc() { doc.CreateDoc(L"Vantor"); }
    ~tsReadDoc()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
};
}

// Every entry with each of its attributes ("Created by" as the user's name,
// a list value given by the label of another label set, empty ones of the
// text form) and every reference (one without a type too) comes back, with
// the node IDs of the file.
TEST(DocumentXMLReread, TheWritersFilesReadAndWrittenAgainKeepEveryAttributeAndReference)
{
    const std::string sDir = qtest::MakeTempDir("docxmlagain");
    for (bool bText : {false, true})
    {
        const std::string sName = bText ? "xmlexport_text.xml" : "xmlexport_ids.xml";
        SCOPED_TRACE(sName);
        const std::string sFile = qtest::ReadFile(std::string(QUARN_TEST_DATA_DIR) + "/" + sName);
        tsReadDoc d;
        ASSERT_TRUE(tReadDocumentXML(d.doc, std::string(QUARN_TEST_DATA_DIR) + "/" + sName, d.sErrors)) << d.sErrors;
        EXPECT_TRUE(d.sErrors.empty()) << d.sErrors;
        const std::string sAgain = tWriteDocumentXML(d.doc, sDir + "/" + sName, bText);
        const std::vector<std::string> asTags = {"<Dictionary", "<Language", "<Entry", "<Sense", "<References",
                                                 "<reftypegroup", "<reference", "<reflemma"};
        const std::vector<std::string> aWant = tTagLines(sFile, asTags);
        ASSERT_GE(aWant.size(), 12u);
        EXPECT_EQ(aWant, tTagLines(sAgain, asTags)) << sAgain;

        // The list gained no item and no label: "Substantiv" is the noun.
        tcAttrList* pPOS = d.doc.GetDTD()->FindListByName(L"Part of speech");
        ASSERT_TRUE(pPOS);
        EXPECT_EQ(2u, pPOS->GetNumItems());
        ASSERT_EQ(1u, pPOS->GetNumLabelSets());
        EXPECT_EQ(2u, pPOS->GetLabelSet(0)->GetNumLabels());
        tcLanguage* pFirst = d.doc.GetDictionary()->GetLanguage(0);
        tcEntry* pApple = pFirst->GetNumEntries() > 0 ? pFirst->GetEntry(0) : nullptr;
        ASSERT_TRUE(pApple);
        ASSERT_EQ(std::wstring(L"apple"), pApple->GetLemmaSign());
        tcElement* pEntryType = pApple->GetElement();
        EXPECT_EQ(std::wstring(L"noun"), pApple->GetAttributeDisplayAsString(pEntryType->FindAttributeByName(L"POS"), L","));
        // The user the file names is one the document keeps, as a former
        // user: the document asks for no log-on.
        EXPECT_EQ(std::wstring(L"alice"),
                  pApple->GetAttributeDisplayAsString(pEntryType->FindAttributeByName(L"Created.by"), L","));
        EXPECT_EQ(0u, d.doc.GetUserManager()->GetNumActiveUsers());
    }
}

// The writer's document without content its schema does not allow (no
// error node) and without text attributes of the old model (read back as
// the text they hold): written in either form, read and written again, it
// is the same file but its time stamp; a group of references named by its
// plural label too.
TEST(DocumentXMLReread, AWrittenDocumentReadAndWrittenAgainIsTheSameFile)
{
    const std::string sDir = qtest::MakeTempDir("docxmlsame");
    for (bool bText : {false, true})
    {
        SCOPED_TRACE(bText ? "text" : "ids");
        qxml::tcXMLTestDoc t(true);
        // A role given twice is one role.
        t.pFirst->m_aSenseDesc.resize(1);
        // The old model's text attribute is read into the text it stands for.
        std::vector<tcNode*> aDefs;
        t.pApple->FindDescendantsOfElementType(7, aDefs);
        for (tcNode* pDef : aDefs)
            t.doc.DeleteTreeFromDoc(pDef);
        // Two references of one type: the text form names their group by
        // the plural label.
        std::vector<tcNode*> aRefs;
        t.pApple->FindDescendantsOfClassType(NODE_REFERENCES, aRefs);
        ASSERT_EQ(1u, aRefs.size());
        static_cast<tcReferences*>(aRefs[0])->AddRefEntry(t.pPear2->GetID(), 1);
        const std::string sFirst = tWriteDocumentXML(t.doc, sDir + "/first.xml", bText);
        if (bText)
        {
            EXPECT_NE(std::string::npos, sFirst.find("reftype=\"see all\"")) << sFirst;
        }
        tsReadDoc d;
        ASSERT_TRUE(tReadDocumentXML(d.doc, sDir + "/first.xml", d.sErrors)) << d.sErrors;
        EXPECT_EQ(sFirst, tWriteDocumentXML(d.doc, sDir + "/again.xml", bText));
    }
}

// A label of any of a list's label sets stands for its item, in a single
// and in a multiple list value.
TEST(DocumentXMLReread, AListLabelOfAnyLabelSetIsReadAsItsItem)
{
    std::string sFile = qtest::ReadFile(std::string(QUARN_TEST_DATA_DIR) + "/xmlexport_text.xml");
    // The German section's entry names the verb by its German label.
    const std::string sBirne = "<Entry LemmaSign=\"Birne\" POS=\"\"";
    const size_t n = sFile.find(sBirne);
    ASSERT_NE(std::string::npos, n);
    sFile.replace(n, sBirne.size(), "<Entry LemmaSign=\"Birne\" POS=\"Verb\"");
    const std::string sPath = qtest::MakeTempDir("docxmllabel") + "/labels.xml";
    qtest::WriteFile(sPath, sFile);
    tsReadDoc d;
    ASSERT_TRUE(tReadDocumentXML(d.doc, sPath, d.sErrors)) << d.sErrors;
    tcAttrList* pPOS = d.doc.GetDTD()->FindListByName(L"Part of speech");
    ASSERT_TRUE(pPOS);
    EXPECT_EQ(2u, pPOS->GetNumItems());
    tcLanguage* pSecond = d.doc.GetDictionary()->GetLanguage(1);
    ASSERT_TRUE(pSecond && pSecond->GetNumEntries() == 1);
    tcEntry* pBirne = pSecond->GetEntry(0);
    EXPECT_EQ(std::wstring(L"verb"),
              pBirne->GetAttributeDisplayAsString(pBirne->GetElement()->FindAttributeByName(L"POS"), L","));
}

// Reading an entry is no change of it: a time stamp of the file stays, and
// an entry without one gets none.
TEST(DocumentXMLReread, ReadingAnEntryStampsNoTimeOnIt)
{
    std::string sFile = qtest::ReadFile(std::string(QUARN_TEST_DATA_DIR) + "/xmlexport_ids.xml");
    const std::string sNumber = "<!-- ATTDATA NDATA,,#DATECHANGED,ltr -->";
    const size_t n = sFile.find(sNumber);
    ASSERT_NE(std::string::npos, n);
    sFile.replace(n, sNumber.size(), "<!-- ATTDATA CDATA,,#DATECHANGED,ltr -->");
    const std::string sStamp = "Changed=\"1234\"";
    const size_t k = sFile.find(sStamp);
    ASSERT_NE(std::string::npos, k);
    sFile.replace(k, sStamp.size(), "Changed=\"2001-02-03 04:05:06\"");
    const std::string sPath = qtest::MakeTempDir("docxmlstamp") + "/stamps.xml";
    qtest::WriteFile(sPath, sFile);
    tsReadDoc d;
    ASSERT_TRUE(tReadDocumentXML(d.doc, sPath, d.sErrors)) << d.sErrors;
    tcLanguage* pFirst = d.doc.GetDictionary()->GetLanguage(0);
    ASSERT_TRUE(pFirst && pFirst->GetNumEntries() == 3);
    tcAttribute* pChanged = pFirst->GetEntry(0)->GetElement()->FindAttributeByName(L"Changed");
    ASSERT_TRUE(pChanged && pChanged->GetType() == ATTR_CDATA);
    EXPECT_EQ(std::wstring(L"2001-02-03 04:05:06"), pFirst->GetEntry(0)->GetAttributeDisplayAsString(pChanged, L","));
    EXPECT_EQ(std::wstring(), pFirst->GetEntry(1)->GetAttributeDisplayAsString(pChanged, L","));
}

// The sample written as document XML, read and written again: the schema
// stays as it was (no relation's constraint of the fresh document's, no
// type it lacked), and every entry keeps its node ID and its values.
TEST(DocumentXMLReread, TheFirstReadOfTheSampleChangesNeitherItsSchemaNorItsIDs)
{
    const std::string sDir = qtest::MakeTempDir("docxmlsample");
    const std::string sSample = sDir + "/Sample glossary.wqdict";
    qtest::WriteFile(sSample, qtest::ReadFile(QUARN_BIN_DIR "/Samples/Sample glossary.wqdict"));
    tsReadDoc original;
    {
        tcKelvoniFile file;
        file.OpenDatasource(tRereadPath(sSample).c_str());
        file.AttachDoc(&original.doc);
        int nPercent = 0, nResult = 0;
        std::vector<wchar_t> aMessage(8192, 0);
        do
            nResult = file.LoadDictionary(nPercent, aMessage.data());
        while (nResult >= 1);
        file.DetachDoc();
        ASSERT_EQ(0, nResult);
    }
    const std::string sFirst = tWriteDocumentXML(original.doc, sDir + "/first.xml", false);
    tsReadDoc d;
    ASSERT_TRUE(tReadDocumentXML(d.doc, sDir + "/first.xml", d.sErrors)) << d.sErrors;
    const std::string sAgain = tWriteDocumentXML(d.doc, sDir + "/again.xml", false);
    EXPECT_TRUE(d.sErrors.empty()) << d.sErrors;
    // The schema, the style sets and the document's own records as they were.
    EXPECT_EQ(sFirst.substr(0, sFirst.size() - tBody(sFirst).size()), sAgain.substr(0, sAgain.size() - tBody(sAgain).size()));
    // Each entry with its ID and values; the file carries no sort method, so
    // the order of a section follows the reader's.
    const std::vector<std::string> asTags = {"<Dictionary", "<Language", "<Entry", "<Sense", "<References",
                                             "<reflemma"};
    std::vector<std::string> aWant = tTagLines(sFirst, asTags);
    std::vector<std::string> aGot = tTagLines(sAgain, asTags);
    ASSERT_GT(aWant.size(), 100u);
    std::sort(aWant.begin(), aWant.end());
    std::sort(aGot.begin(), aGot.end());
    EXPECT_EQ(aWant, aGot);
    // A third round changes nothing more.
    tsReadDoc again;
    ASSERT_TRUE(tReadDocumentXML(again.doc, sDir + "/again.xml", again.sErrors)) << again.sErrors;
    EXPECT_EQ(sAgain, tWriteDocumentXML(again.doc, sDir + "/third.xml", false));
}

// A termbase read from TBX (the file's header kept in an element of its
// own beside the entries) settles at once: its document XML, read and written
// again, is the same file but its time stamp.
TEST(DocumentXMLReread, ATBXBornTermbaseWrittenReadAndWrittenIsTheSameFile)
{
    const bool bOld = tApp()->GetNoUserInteraction();
    tApp()->SetNoUserInteraction(true);
    Init_TBXImporter();
    const std::string sDir = qtest::MakeTempDir("docxmltbx");
    tsReadDoc original;
    {
        CTBXImporter io;
        io.m_bLoadAllLanguages = true;
        io.OpenDatasource(tRereadPath(QUARN_TEST_DATA_DIR "/tbx/martif-basic-back.tbx").c_str());
        io.AttachDoc(&original.doc);
        int nPercent = 0, nResult = 0;
        std::vector<wchar_t> aMessage(8192, 0);
        do
            nResult = io.LoadDictionary(nPercent, aMessage.data());
        while (nResult >= 1);
        io.DetachDoc();
        ASSERT_EQ(0, nResult);
    }
    const std::string sFirst = tWriteDocumentXML(original.doc, sDir + "/first.xml", false);
    ASSERT_NE(std::string::npos, sFirst.find("martifHeader")) << sFirst;
    tsReadDoc d;
    ASSERT_TRUE(tReadDocumentXML(d.doc, sDir + "/first.xml", d.sErrors)) << d.sErrors;
    const std::string sAgain = tWriteDocumentXML(d.doc, sDir + "/again.xml", false);
    EXPECT_EQ(sFirst, sAgain);
    tApp()->SetNoUserInteraction(bOld);
}
