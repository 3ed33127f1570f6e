// Inputs that fuzzing found (tests/data/fuzz/<reader>/), each read the way
// its fuzz target reads it: refused with the message it names, or loaded,
// and a loaded document XML file written again reads back to the same tree.
// Under the sanitizer build the same loads show leaks and bad accesses.
#include "importers/ImportInterchange.h"
#include "importers/ImportTBX.h"
#include "importers/ImportXML.h"
#include "importers/ImporterCEDICT.h"

#include "foundation/vkAppContext.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"

#include "vkEnglishCatalogue.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct tsFuzzDoc
{
    tcDocument doc;
    tsFuzzDoc() { doc.CreateDoc(L"Vantor"); }
    ~tsFuzzDoc()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
};

int FuzzLoad(tcIO& io, tcDocument& doc, const std::string& sPath)
{
    io.OpenDatasource(tFromUTF8(sPath).c_str());
    io.AttachDoc(&doc);
    int nPercent = 0;
    std::vector<wchar_t> aMessage(8192, 0);
    const int n = io.LoadDictionary(nPercent, aMessage.data());
    io.DetachDoc();
    return n;
}

std::unique_ptr<tcIO> FuzzReaderFor(const std::string& sReader)
{
    if (sReader == "docxml")
        return std::make_unique<CXMLImporter>();
    if (sReader == "tmx")
        return std::make_unique<CTMXImporter>();
    if (sReader == "xliff1" || sReader == "xliff2")
        return std::make_unique<CXLIFFImporter>();
    if (sReader == "srx")
        return std::make_unique<CSRXImporter>();
    if (sReader == "tbx")
    {
        auto p = std::make_unique<CTBXImporter>();
        p->m_bLoadAllLanguages = true;
        return p;
    }
    if (sReader == "cedict")
        return std::make_unique<CImporterCEDICT>();
    return nullptr;
}

std::string FuzzErrorsOf(const tcIO& io)
{
    std::string s;
    for (const std::wstring& e : io.GetLoadErrors())
        s += tToUTF8(e) + "\n";
    return s;
}

struct tsFuzzCase
{
    const char* sReader;
    const char* sFile;
    // Empty: the file loads; else a part of the load error that refuses it.
    const wchar_t* sRefusedWith;
};

const tsFuzzCase kFuzzCases[] = {
    // A broken content model inside the internal subset: the parser
    // dropped the declaration it was building.
    {"docxml", "children-model-broken-in-dtd.xml", L"parameter entity references are not allowed"},
};
}

TEST(FuzzRegression, EveryFoundInputIsReadAsItsTargetReadsIt)
{
    qtest::LoadEnglishCatalogueOnce();
    tApp()->SetNoUserInteraction(true);
    const std::string sData = std::string(QUARN_TEST_DATA_DIR) + "/fuzz/";
    for (const tsFuzzCase& c : kFuzzCases)
    {
        const std::string sPath = sData + c.sReader + "/" + c.sFile;
        SCOPED_TRACE(sPath);
        ASSERT_TRUE(std::filesystem::exists(sPath));
        tsFuzzDoc d;
        std::unique_ptr<tcIO> pIO = FuzzReaderFor(c.sReader);
        ASSERT_TRUE(pIO);
        const int nResult = FuzzLoad(*pIO, d.doc, sPath);
        if (*c.sRefusedWith)
        {
            EXPECT_NE(0, nResult);
            bool bNamed = false;
            for (const std::wstring& e : pIO->GetLoadErrors())
                bNamed = bNamed || e.find(c.sRefusedWith) != std::wstring::npos;
            EXPECT_TRUE(bNamed) << FuzzErrorsOf(*pIO);
            continue;
        }
        ASSERT_EQ(0, nResult) << FuzzErrorsOf(*pIO);
        if (std::string(c.sReader) != "docxml")
            continue;
        const std::string sSaved = qtest::MakeTempDir("fuzzregression") + "/saved.xml";
        tcExportXML w;
        tsXMLExportOptions o;
        SExportOptions eo;
        ASSERT_EQ(0, w.WriteXML(&d.doc, tFromUTF8(sSaved).c_str(), eo, &o));
        tsFuzzDoc again;
        CXMLImporter reread;
        ASSERT_EQ(0, FuzzLoad(reread, again.doc, sSaved)) << FuzzErrorsOf(reread);
        EXPECT_EQ(d.doc.GetDictionary()->GenerateXML(true, true, true),
                  again.doc.GetDictionary()->GenerateXML(true, true, true));
    }
    tApp()->SetNoUserInteraction(false);
}

// Every file under tests/data/fuzz/ of these readers has its row above.
TEST(FuzzRegression, EveryFileOfTheFoldersHasACase)
{
    const std::string sData = std::string(QUARN_TEST_DATA_DIR) + "/fuzz/";
    for (const char* sReader : {"docxml", "tmx", "xliff1", "xliff2", "srx", "tbx", "cedict"})
    {
        std::error_code ec;
        for (const auto& f : std::filesystem::directory_iterator(sData + sReader, ec))
        {
            bool bListed = false;
            for (const tsFuzzCase& c : kFuzzCases)
                bListed = bListed || (std::string(c.sReader) == sReader && f.path().filename() == c.sFile);
            EXPECT_TRUE(bListed) << f.path();
        }
    }
}
