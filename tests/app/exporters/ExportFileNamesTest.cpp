// What every export of a document without a name proposes for its file,
// and where a run without a user puts the file: in the folder of the
// document's own file, else in the user's documents folder, never in the
// working folder.
#include "exporters/ExportXMLFormatted.h"
#include "exporters/ExporterCSV.h"

#include "export/vkExportFileNames.h"
#include "export/vkExportHTML.h"
#include "export/vkExportLists.h"
#include "export/vkExportRTF.h"
#include "export/vkExportText.h"
#include "export/vkHTMLGenerator.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"
#include "io/vkIO.h"

#include "vkExportFixture.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

using qtest::tcExportFixture;

namespace
{
// One export procedure as the program calls it; CSV asks for its file
// alone and writes nothing here.
struct tsExportCase
{
    const char* sName;
    std::function<void(tcDocument&)> fnRun;
    // What a proposed name of a document without a name starts with; null
    // for the shared export name.
    const wchar_t* sUnnamed = nullptr;
};

std::vector<tsExportCase> tExports()
{
    return {
        {"headword list", [](tcDocument& d) { Export_LemmaSigns(&d, SExportOptions(), nullptr); }},
        {"index", [](tcDocument& d) { Export_Index(&d, SExportOptions(), nullptr); }},
        {"XML",
         [](tcDocument& d) {
             tsXMLExportOptions xml;
             Export_XML(&d, SExportOptions(), &xml);
         }},
        {"text", [](tcDocument& d) { Export_Text(&d, SExportOptions(), nullptr); }},
        {"HTML",
         [](tcDocument& d) {
             tsHTMLOptions html;
             Export_HTML(&d, SExportOptions(), &html);
         }},
        {"RTF", [](tcDocument& d) { Export_RTF(&d, SExportOptions(), nullptr); }},
        {"formatted XML", [](tcDocument& d) { Export_XMLF(&d, SExportOptions(), nullptr); }},
        {"CSV",
         [](tcDocument& d) {
             g_App.AppSetDoc(&d);
             g_App.nSelectedSection = 0;
             std::wstring sPath;
             if (tSelectCSVExportFile(sPath))
                 qtest::WriteFile(tToUTF8(sPath), "x");
             g_App.nSelectedSection = -1;
             g_App.AppSetDoc(nullptr);
         },
         L"(Unnamed) - "},
    };
}

// A file-based IO over a document, as the program holds the open file.
class tcFileIO : public tcIO
{
public:
    explicit tcFileIO(std::wstring sPath) : m_sPath(std::move(sPath)) {}
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return m_sPath; }

private:
    std::wstring m_sPath;
};

std::set<std::string> tFilesIn(const std::string& sFolder)
{
    std::set<std::string> a;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(sFolder, ec))
        a.insert(e.path().filename().string());
    return a;
}

// The files that fn adds to the folder.
std::set<std::string> tNewFiles(const std::string& sFolder, const std::function<void()>& fn)
{
    const std::set<std::string> aBefore = tFilesIn(sFolder);
    fn();
    std::set<std::string> aNew;
    for (const std::string& s : tFilesIn(sFolder))
        if (!aBefore.count(s))
            aNew.insert(s);
    return aNew;
}

struct tsBatchRun
{
    tsBatchRun() { tPromptSetNoUserInteraction(true); }
    ~tsBatchRun() { tPromptSetNoUserInteraction(false); }
};
}

TEST(ExportFileNames, EveryExportOfAnUnnamedDocumentProposesAVisibleName)
{
    for (const tsExportCase& c : tExports())
    {
        tcExportFixture f;
        ASSERT_EQ(f.pRoot->GetAttributeSByID(1), std::wstring()) << "the fixture's document has no name";
        std::vector<std::wstring> asProposed;
        tPromptSetNoUserInteraction(false);
        tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>&) {
            asProposed.push_back(r.sDefaultFile);
            return false;
        });
        c.fnRun(f.doc);
        tPromptSetFileAnswerer(nullptr);
        ASSERT_FALSE(asProposed.empty()) << c.sName;
        const std::wstring& s = asProposed.front();
        EXPECT_FALSE(s.empty()) << c.sName;
        EXPECT_NE(s.front(), L'.') << c.sName << ": " << tToUTF8(s);
        EXPECT_NE(s.front(), L' ') << c.sName << ": " << tToUTF8(s);
        const std::wstring sStart = c.sUnnamed ? c.sUnnamed : tExportBaseName(&f.doc);
        EXPECT_EQ(s.rfind(sStart, 0), 0u) << c.sName << ": " << tToUTF8(s);
    }
    tcExportFixture f;
    EXPECT_EQ(tExportBaseName(&f.doc), L"Untitled");
    f.pRoot->SetAttributeSByID(1, L"Fruit");
    EXPECT_EQ(tExportBaseName(&f.doc), L"Fruit");
}

TEST(ExportFileNames, WithoutAUserTheFileGoesToTheDocumentsFolderOrBesideTheDocument)
{
    const std::string sWorking = tToUTF8(wxGetCwd().ToStdWstring());
    const std::string sDocuments = tToUTF8(tPlatformDocumentsFolder());
    ASSERT_FALSE(sDocuments.empty());
    ASSERT_NE(sDocuments, sWorking);
    for (const tsExportCase& c : tExports())
    {
        tcExportFixture f;
        tsBatchRun batch;
        std::set<std::string> aInWorking;
        const std::set<std::string> aInDocuments =
            tNewFiles(sDocuments, [&] { aInWorking = tNewFiles(sWorking, [&] { c.fnRun(f.doc); }); });
        EXPECT_TRUE(aInWorking.empty()) << c.sName << ": " << *aInWorking.begin();
        ASSERT_FALSE(aInDocuments.empty()) << c.sName;
        const std::string sStart = c.sUnnamed ? tToUTF8(c.sUnnamed) : "Untitled";
        EXPECT_EQ(aInDocuments.begin()->rfind(sStart, 0), 0u) << c.sName << ": " << *aInDocuments.begin();
        for (const std::string& s : aInDocuments)
            std::filesystem::remove_all(sDocuments + "/" + s);
    }

    // A document opened from a file: its exports go beside it.
    tcExportFixture f;
    const std::string sFolder = qtest::MakeTempDir("besidedoc");
    tcFileIO io(tFromUTF8(sFolder + "/Fruit.wqdict"));
    qtest::WriteFile(sFolder + "/Fruit.wqdict", "");
    io.SetDoc(&f.doc);
    tcIO* pOldIO = g_App.GetCurrentIO();
    g_App.AppSetIO(&io);
    EXPECT_EQ(tToUTF8(tExportFolder(&f.doc)), sFolder);
    // A user's chooser starts there too, not in the working folder.
    {
        std::wstring sAskedIn = L"(not asked)";
        tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>&) {
            sAskedIn = r.sDefaultFolder;
            return false;
        });
        EXPECT_EQ(tAskExportFile(&f.doc, L"*.xml", L"Fruit.xml", L"Export"), L"");
        tPromptSetFileAnswerer({});
        EXPECT_EQ(tToUTF8(sAskedIn), sFolder);
    }
    {
        tsBatchRun batch;
        tsXMLExportOptions xml;
        EXPECT_EQ(Export_XML(&f.doc, SExportOptions(), &xml), 1);
    }
    EXPECT_TRUE(wxFileExists(sFolder + "/Untitled.xml"));

    // A name that is the document's own file is refused, never overwritten.
    const std::string sOwn = sFolder + "/Fruit.xml";
    qtest::WriteFile(sOwn, "<own/>");
    tcFileIO own(tFromUTF8(sOwn));
    own.SetDoc(&f.doc);
    g_App.AppSetIO(&own);
    f.doc.GetDictionary()->SetAttributeSByID(1, L"Fruit");
    {
        tsBatchRun batch;
        tsXMLExportOptions xml;
        Export_XML(&f.doc, SExportOptions(), &xml);
    }
    g_App.AppSetIO(pOldIO);
    EXPECT_EQ("<own/>", qtest::ReadFile(sOwn));
    // Another document than the file's goes to the documents folder.
    tcExportFixture other;
    EXPECT_EQ(tToUTF8(tExportFolder(&other.doc)), sDocuments);
}
