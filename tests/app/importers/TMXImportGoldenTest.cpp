// A TMX file opens into exactly the document it opened into before: the
// document XML of the imported document (schema, node IDs, attributes,
// texts) and the TMX written back from it are compared byte for byte with
// the stored copies under tests/data/interchange/golden. Any change to how
// the importer builds its nodes must leave both as they are.
//
// QUARN_WRITE_TMX_GOLDEN=1 writes the stored copies instead of comparing.
#include "importers/ImportInterchange.h"

#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"
#include "io/vkIORegistry.h"
#include "model/vkDocument.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <xercesc/util/PlatformUtils.hpp>

#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

namespace xc = XERCES_CPP_NAMESPACE;

namespace
{
std::string Data(const std::string& s) { return std::string(QUARN_TEST_DATA_DIR) + "/" + s; }

// A memory as translation tools write one: indented, with paired inline
// codes holding escaped markup in a quarter of the segments, non-ASCII text.
std::string GeneratedMemory()
{
    std::ostringstream f;
    f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n"
         "  <header creationtool=\"bench\" creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"x\""
         " adminlang=\"en\" srclang=\"en-US\" datatype=\"plaintext\"/>\n  <body>\n";
    for (int i = 0; i < 40; ++i)
    {
        f << "    <tu tuid=\"" << i << "\">\n      <tuv xml:lang=\"en-US\">\n        <seg>";
        if (i % 4 == 0)
            f << "Press <bpt i=\"1\">&lt;b&gt;</bpt>Save<ept i=\"1\">&lt;/b&gt;</ept> to keep " << i;
        else
            f << "The source sentence of unit " << i;
        f << "</seg>\n      </tuv>\n      <tuv xml:lang=\"de-DE\">\n        <seg>";
        if (i % 4 == 0)
            f << "Dr\xC3\xBC" "cken Sie <bpt i=\"1\">&lt;b&gt;</bpt>Speichern<ept i=\"1\">&lt;/b&gt;</ept> " << i;
        else
            f << "Der Zielsatz der Einheit " << i;
        f << "</seg>\n      </tuv>\n    </tu>\n";
    }
    f << "  </body>\n</tmx>\n";
    return f.str();
}

// What the document XML says of the program's build and the time of writing.
std::string Stable(const std::string& s)
{
    return std::regex_replace(s, std::regex("<!-- Generated [^>]*-->"), "<!-- Generated -->");
}

class tcTMXImportGolden : public ::testing::TestWithParam<const char*>
{
protected:
    static void SetUpTestSuite()
    {
        xc::XMLPlatformUtils::Initialize();
        Init_TMXImporter();
    }
    static void TearDownTestSuite()
    {
        Done_TMXImporter();
        xc::XMLPlatformUtils::Terminate();
    }
};
}

TEST_P(tcTMXImportGolden, OpensIntoTheSameDocumentAsBefore)
{
    const std::string sName = GetParam();
    const std::string sDir = qtest::MakeTempDir("tmx-golden");
    std::string sSource = Data("interchange/" + sName);
    if (sName == "generated.tmx")
    {
        sSource = sDir + "/" + sName;
        qtest::WriteFile(sSource, GeneratedMemory());
    }
    _tGUID type{};
    ASSERT_TRUE(g_pIORegistry && g_pIORegistry->GetIOTypeFromTag(L"TMXImporter", type));
    std::unique_ptr<tcIO> pIO(g_pIORegistry->AllocateIO(type));
    ASSERT_NE(pIO, nullptr);
    tcDocument doc;
    doc.CreateDoc(L"Vantor");
    pIO->OpenDatasource(tFromUTF8(sSource).c_str());
    pIO->AttachDoc(&doc);
    int nPercent = 0;
    wchar_t sMessage[256] = {0};
    ASSERT_EQ(pIO->LoadDictionary(nPercent, sMessage), 0);

    const std::string sXML = sDir + "/doc.xml";
    tcExportXML w;
    tsXMLExportOptions o;
    SExportOptions eo;
    ASSERT_EQ(0, w.WriteXML(&doc, tFromUTF8(sXML).c_str(), eo, &o)) << tToUTF8(w.GetLastError());
    const std::string sTMX = sDir + "/saved.tmx";
    ASSERT_GE(pIO->SaveAs(tFromUTF8(sTMX).c_str(), nullptr), 0);
    pIO->DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();

    const std::string sGolden = Data("interchange/golden/" + sName);
    const std::string sDocXML = Stable(qtest::ReadFile(sXML));
    const std::string sSaved = qtest::ReadFile(sTMX);
    ASSERT_FALSE(sDocXML.empty());
    ASSERT_FALSE(sSaved.empty());
    if (std::getenv("QUARN_WRITE_TMX_GOLDEN"))
    {
        qtest::WriteFile(sGolden + ".xml", sDocXML);
        qtest::WriteFile(sGolden + ".saved.tmx", sSaved);
        return;
    }
    EXPECT_EQ(sDocXML, qtest::ReadFile(sGolden + ".xml"));
    EXPECT_EQ(sSaved, qtest::ReadFile(sGolden + ".saved.tmx"));
}

INSTANTIATE_TEST_SUITE_P(TMX, tcTMXImportGolden,
                         ::testing::Values("generated.tmx", "okapi-sampleTMX2.tmx", "okapi-confusion.tmx",
                                           "okapi-Paragraph_TM.tmx", "okapi-tmxfilter-ut.tmx",
                                           "okapi-a_small_test-utf16.tmx", "lisa-ImportTest2C.tmx",
                                           "lisa-ExportTest1B.tmx"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string s = info.param;
                             for (char& c : s)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return s;
                         });
