// A document read back from its own document XML is the same document: its
// text, HTML and RTF exports equal the original's, and an export that finds
// nothing to write in a section with entries fails instead of succeeding.
#include "importers/ImportXML.h"

#include "export/vkExportHTML.h"
#include "export/vkExportRTF.h"
#include "export/vkExportText.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"

#include "../../support/XMLExportFixture.h"
#include "vkExportFixture.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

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
