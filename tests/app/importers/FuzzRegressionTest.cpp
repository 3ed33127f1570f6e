// Inputs that fuzzing found (tests/data/fuzz/<reader>/), each read the way
// its fuzz target reads it: refused with the message it names, or loaded,
// and a loaded file written again in its format reads back to the same
// tree. Under the sanitizer build the same loads show leaks and bad
// accesses.
#include "importers/ImportInterchange.h"
#include "importers/ImportTBX.h"
#include "importers/ImportXML.h"
#include "importers/ImporterCEDICT.h"

#include "foundation/vkAppContext.h"
#include "foundation/vkUtils.h"
#include "io/vkExportInterchange.h"
#include "io/vkExportOptions.h"
#include "io/vkExportTBX.h"
#include "io/vkExportXML.h"
#include "io/vkKelvoniFile.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "server/vkServerTransport.h"

#include "vkEnglishCatalogue.h"
#include "vkFuzzCanon.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct tsFuzzDoc
{
    tcDocument doc;
    explicit tsFuzzDoc(const std::string& sReader) { doc.CreateDoc(sReader == "tbx" ? L"Terminology" : L"Vantor"); }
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
    int n;
    do
        n = io.LoadDictionary(nPercent, aMessage.data());
    while (n >= 1);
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
    if (sReader == "native")
        return std::make_unique<tcKelvoniFile>();
    return nullptr;
}

// The format's writer, as the fuzz target writes a loaded file back; 0 when
// it wrote the file.
int FuzzWriteBack(const std::string& sReader, tcDocument& doc, const std::string& sPath)
{
    SExportOptions eo;
    tsXMLExportOptions o;
    const std::wstring sOut = tFromUTF8(sPath);
    tcDictionary& root = *doc.GetDictionary();
    if (sReader == "docxml")
    {
        tcExportXML w;
        return w.WriteXML(&doc, sOut.c_str(), eo, &o);
    }
    if (sReader == "tmx")
        return OutputTMX(&doc, root, sOut.c_str(), eo, &o);
    if (sReader == "xliff1" || sReader == "xliff2")
        return OutputXLIFF(&doc, root, sOut.c_str(), eo, &o);
    if (sReader == "srx")
        return OutputSRX(&doc, root, sOut.c_str(), eo, &o);
    if (sReader == "tbx")
        return OutputTBX(&doc, root, sOut.c_str(), eo, &o);
    if (sReader == "native")
    {
        tcKelvoniFile f;
        f.AttachDoc(&doc);
        const int n = f.SaveAs(sOut.c_str(), nullptr);
        f.DetachDoc();
        return n < 0 ? n : 0;
    }
    return -1;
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
    // An attribute type named in the styles by a name XML cannot hold: it
    // came back from the file written again under another name.
    {"docxml", "order-item-name-not-xml.xml", L""},
    // A root attribute TBX does not define: the writer left it out.
    {"tbx", "foreign-root-attribute.tbx", L""},
    // Text directly in a concept, language and term section was read as
    // text and saved as the notes TBX holds it in: read back, it differed.
    {"tbx", "text-in-concept-language-term.tbx", L""},
    {"tbx", "apostrophe-in-a-term-section.tbx", L""},
    // Two terms of one term group came back with an empty term group of
    // their own beside the first.
    {"tbx", "two-terms-in-one-term-group.tbx", L""},
    // Another root read as XLIFF took a node that was no section for the
    // section; as document XML its entry type took the section's type away.
    {"xliff1", "section-taken-from-a-foreign-root.xlf", L"This file is not XLIFF"},
    {"docxml", "entry-named-as-its-section.xml", L"has the name of the root or section element"},
};

// Request bodies of the server's JSON reader, and whether it reads them.
struct tsJSONCase
{
    const char* sFile;
    bool bRead;
};

const tsJSONCase kJSONCases[] = {
    // The parser stopped at a zero byte and took what came before for the
    // whole body.
    {"text-zero-byte-then-bytes.json", false},
    {"object-zero-byte-then-object.json", false},
    // Zero bytes after the text end it harmlessly.
    {"object-ended-by-zero-bytes.json", true},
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
        tsFuzzDoc d(c.sReader);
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
        if (std::string(c.sReader) == "cedict")
            continue;
        const std::string sSaved = qtest::MakeTempDir("fuzzregression") + "/saved" + sPath.substr(sPath.rfind('.'));
        ASSERT_EQ(0, FuzzWriteBack(c.sReader, d.doc, sSaved));
        tsFuzzDoc again(c.sReader);
        std::unique_ptr<tcIO> pReread = FuzzReaderFor(c.sReader);
        ASSERT_EQ(0, FuzzLoad(*pReread, again.doc, sSaved)) << FuzzErrorsOf(*pReread);
        EXPECT_EQ(qfuzz::CanonicalTree(d.doc.GetDictionary()->GenerateXML(true, true, true)),
                  qfuzz::CanonicalTree(again.doc.GetDictionary()->GenerateXML(true, true, true)));
    }
    tApp()->SetNoUserInteraction(false);
}

// Request bodies of the server's JSON reader: refused, or read to a tree
// that the writer writes and the reader reads back the same.
TEST(FuzzRegression, JSONBodiesAreReadAsTheirTargetReadsThem)
{
    const std::string sData = std::string(QUARN_TEST_DATA_DIR) + "/fuzz/jsonrpc/";
    for (const tsJSONCase& c : kJSONCases)
    {
        SCOPED_TRACE(c.sFile);
        std::ifstream f(sData + c.sFile, std::ios::binary);
        ASSERT_TRUE(f.good());
        const std::string sBody((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        tptree tree;
        ASSERT_EQ(c.bRead, tReadJSONTree(sBody, tree));
        if (!c.bRead)
            continue;
        std::wstring sJSON;
        ASSERT_TRUE(tWriteJSONTree(tree, sJSON));
        tptree again;
        ASSERT_TRUE(tReadJSONTree(tToUTF8(sJSON), again));
        EXPECT_TRUE(again == tree) << tToUTF8(sJSON);
    }
}

// Every file under tests/data/fuzz/ of these readers has its row above.
TEST(FuzzRegression, EveryFileOfTheFoldersHasACase)
{
    const std::string sData = std::string(QUARN_TEST_DATA_DIR) + "/fuzz/";
    for (const char* sReader : {"native", "docxml", "tmx", "xliff1", "xliff2", "srx", "tbx", "cedict", "jsonrpc"})
    {
        std::error_code ec;
        for (const auto& f : std::filesystem::directory_iterator(sData + sReader, ec))
        {
            bool bListed = false;
            for (const tsFuzzCase& c : kFuzzCases)
                bListed = bListed || (std::string(c.sReader) == sReader && f.path().filename() == c.sFile);
            for (const tsJSONCase& c : kJSONCases)
                bListed = bListed || (std::string(sReader) == "jsonrpc" && f.path().filename() == c.sFile);
            EXPECT_TRUE(bListed) << f.path();
        }
    }
}
