// The extension commands: installing archives into the extensions folder,
// the maker's extensions page, and the table of optional external tools.
#include "../../support/vkFrameFixture.h"
#include "vkCaptureStdout.h"
#include "vkEnglishCatalogue.h"
#include "vkScreenshot.h"

#include "foundation/vkExternalTools.h"
#include "io/vkXSLTProc.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "settings/vkAppProperties.h"
#include "tools/vkExtensionsTools.h"
#include "services/vkMessageBox.h"
#include "services/vkAssertReports.h"
#include "preview/vkHTMLPopup.h"
#include "preview/vkHtmlProvider.h"

#include <wx/html/htmlwin.h>
#include <wx/stattext.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cstdlib>
#include <map>
#include <string>

namespace
{
// A ZIP archive of (name, content) entries.
std::string Zip(const std::string& sPath, const std::vector<std::pair<std::string, std::string>>& aEntries)
{
    wxFFileOutputStream file(wxString::FromUTF8(sPath), wxT("wb"));
    wxZipOutputStream zip(file);
    for (const auto& e : aEntries)
    {
        zip.PutNextEntry(wxString::FromUTF8(e.first));
        zip.Write(e.second.data(), e.second.size());
    }
    zip.Close();
    return sPath;
}

class ExtensionsTools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        qtest::LoadEnglishCatalogueOnce();
        // As start-up names the edition.
        if (g_sAppName.empty())
            g_sAppName = L"wqTerm";
        m_SavedTools = g_ExternalTools.Map();
        tPromptSetNoUserInteraction(false);
        tPromptSetDialogDriver([this](wxDialog* pDialog) {
            if (dynamic_cast<tcMessageBox*>(pDialog))
            {
                std::string sText;
                for (wxWindow* p : pDialog->GetChildren())
                    if (auto* pText = dynamic_cast<wxStaticText*>(p))
                        sText += pText->GetLabel().ToStdString(wxConvUTF8);
                m_asBoxes.push_back(pDialog->GetTitle().ToStdString(wxConvUTF8) + "|" + sText);
            }
            pDialog->EndModal(wxID_OK);
        });
    }
    void TearDown() override
    {
        tPromptSetDialogDriver(nullptr);
        tPromptSetFileAnswerer(nullptr);
        tPromptSetAnswerer(nullptr);
        tHTMLPopupClose();
        qtest::PumpEvents(20);
        g_ExternalTools.Map() = m_SavedTools;
        tSetFaultReportHost(L"");
    }
    std::map<std::wstring, std::wstring> m_SavedTools;
    std::vector<std::string> m_asBoxes;
};
}  // namespace

TEST_F(ExtensionsTools, InstalledArchivesAreNamedInOneInformationBox)
{
    const std::string sDir = qtest::MakeTempDir("extensions");
    const std::string sA = Zip(sDir + "/spell-en.zip", {{"spell/en.dic", "words"}});
    const std::string sB = Zip(sDir + "/tool.zip", {{"bin/tool", "T"}});
    std::vector<std::wstring> asAsked;
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>& aPaths) {
        aPaths = {tFromUTF8(sA), tFromUTF8(sB)};
        return true;
    });
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        asAsked.push_back(sText);
        return wxYES;
    });
    const std::string sLog = qtest::tCaptureStdout([] { Tools_InstallExtensions(); });
    EXPECT_NE(sLog.find("Tools_InstallExtensions"), std::string::npos);
    EXPECT_EQ(asAsked.size(), 1u);
    const std::string sFolder = tToUTF8(tGetExtensionsFolder());
    EXPECT_EQ(sFolder, tToUTF8(tGetUserDocumentsFolder()) + "/wqTerm/Plugins");
    EXPECT_EQ(qtest::ReadFile(sFolder + "/spell/en.dic"), "words");
    EXPECT_EQ(qtest::ReadFile(sFolder + "/bin/tool"), "T");
    ASSERT_EQ(m_asBoxes.size(), 1u);
    EXPECT_EQ(m_asBoxes[0], "Information|Successfully installed the following:\n\n" + sA + "\n" + sB +
                                "\n\nPlease restart the application for the changes to take effect.");
}

TEST_F(ExtensionsTools, ACancelledChoiceShowsNothing)
{
    int nChoices = 0;
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>&) {
        ++nChoices;
        return false;
    });
    Tools_InstallExtensions();
    EXPECT_EQ(nChoices, 1);
    EXPECT_TRUE(m_asBoxes.empty());
    // Declining the confirmation installs nothing and tells nothing either.
    const std::string sDir = qtest::MakeTempDir("declined");
    const std::string sZip = Zip(sDir + "/x.zip", {{"declined.txt", "D"}});
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>& aPaths) {
        aPaths = {tFromUTF8(sZip)};
        return true;
    });
    tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int) { return wxNO; });
    Tools_InstallExtensions();
    EXPECT_TRUE(m_asBoxes.empty());
    EXPECT_TRUE(qtest::ReadFile(tToUTF8(tGetExtensionsFolder()) + "/declined.txt").empty());
}

TEST_F(ExtensionsTools, TheToolTableShowsNamesAndValuesLiterally)
{
    g_ExternalTools.clear();
    const std::string sEmpty = tBuildExtensionsPage();
    EXPECT_NE(sEmpty.find("<h2>Optional External Tools</h2><p></p></body></html>"), std::string::npos) << sEmpty;

    g_ExternalTools[L"xsltproc"] = L"/usr/bin/xsltproc";
    g_ExternalTools[L"a<b>&c"] = L"/opt/x&y/<tool>";
    g_ExternalTools[L"pdftotext"] = L"";
    const std::string sPage = tBuildExtensionsPage();
    EXPECT_EQ(sPage.rfind("<!DOCTYPE html>", 0), 0u) << sPage.substr(0, 80);
    EXPECT_NE(sPage.find("<title>-</title>"), std::string::npos);
    EXPECT_NE(sPage.find("style=\"font-family: Arial,Verdana;font-size:1em\""), std::string::npos);
    // In key order, each escaped.
    EXPECT_NE(sPage.find("<p><b>a&lt;b&gt;&amp;c</b> : /opt/x&amp;y/&lt;tool&gt;<br>"
                         "<b>pdftotext</b> : <br><b>xsltproc</b> : /usr/bin/xsltproc<br></p></body></html>"),
              std::string::npos)
        << sPage;
    EXPECT_EQ(sPage.find("<tool>"), std::string::npos);

    // Read back from the plain HTML window: the text the user sees.
    const int64_t nEngine = g_nHTMLProvider;
    g_nHTMLProvider = 0;
    Tools_ShowExtensions();
    g_nHTMLProvider = nEngine;
    ASSERT_NE(g_pHTMLPopup, nullptr);
    EXPECT_EQ(g_pHTMLPopup->GetTitle(), "Extensions");
    EXPECT_EQ(g_pHTMLPopup->GetSize(), wxSize(900, 600));
    auto* pView = g_pHTMLPopupProvider ? dynamic_cast<wxHtmlWindow*>(g_pHTMLPopupProvider->GetWindow()) : nullptr;
    ASSERT_NE(pView, nullptr);
    const std::string sShown = pView->ToText().ToStdString(wxConvUTF8);
    EXPECT_NE(sShown.find("Optional External Tools"), std::string::npos) << sShown;
    EXPECT_NE(sShown.find("a<b>&c : /opt/x&y/<tool>"), std::string::npos) << sShown;
    if (const char* sShot = std::getenv("QUARN_SCREENSHOT"))
    {
        g_pHTMLPopup->Move(100, 100);
        qtest::PumpEvents(500);
        qtest::SaveScreenshot(sShot);
    }
}

TEST_F(ExtensionsTools, TheExtensionsPageOpensOnlyWithAMakerHost)
{
    qtest::tcFakeProgram opener("xdg-open", "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    const std::string sOpened = opener.Dir() + "/opened.txt";
    tSetFaultReportHost(L"");
    EXPECT_EQ(tGetMakerPage(L"/extensions/"), L"");
    // Without a host the user hears why nothing opens.
    std::vector<std::wstring> asSaid;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int nDefault) {
        asSaid.push_back(sText);
        return nDefault;
    });
    Tools_GetExtensions(tGetMakerPage(L"/extensions/"));
    tPromptSetAnswerer({});
    ASSERT_EQ(asSaid.size(), 1u);
    EXPECT_EQ(asSaid[0].rfind(L"The extensions page cannot be opened", 0), 0u);
    qtest::PumpEvents(300);
    EXPECT_TRUE(qtest::ReadFile(sOpened).empty());

    tSetFaultReportHost(L"maker.example/");
    Tools_GetExtensions(tGetExtensionsPage());
    tSetFaultReportHost(L"");
    ASSERT_TRUE(qtest::PumpUntil([&] { return !qtest::ReadFile(sOpened).empty(); }));
    EXPECT_EQ(qtest::ReadFile(sOpened), "https://maker.example/extensions/\n");
}

TEST_F(ExtensionsTools, TheLibrarysMissingXsltprocWarningGetsTheExtensionsPage)
{
    // As start-up does; the library names the page in its warning.
    for (const auto& c : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"maker.example", L"https://maker.example/extensions/"}, {L"", L""}})
    {
        tSetFaultReportHost(c.first);
        tInitExtensionsPage();
        EXPECT_EQ(tGetExtensionsPageAddress(), c.second) << c.first;
    }
}

TEST_F(tcFrameTest, TheFramesExtensionCommandsReachTheTools)
{
    OpenFrame();
    g_ExternalTools[L"frame-check"] = L"x";
    wxCommandEvent show(wxEVT_MENU, 26200);
    m_pFrame->ProcessWindowEvent(show);
    ASSERT_NE(g_pHTMLPopup, nullptr);
    EXPECT_EQ(g_pHTMLPopup->GetTitle(), "Extensions");
    EXPECT_EQ(m_pFrame->m_nLastMenuCommand, 26200);
    tHTMLPopupClose();
    g_ExternalTools.erase(L"frame-check");

    // The install asks the user for the archives, whatever an earlier test
    // of the process left.
    tPromptSetNoUserInteraction(false);
    int nChoices = 0;
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>&) {
        ++nChoices;
        EXPECT_EQ(r.eKind, tePromptFileKind::OpenMulti);
        return false;
    });
    wxCommandEvent install(wxEVT_MENU, 26198);
    m_pFrame->ProcessWindowEvent(install);
    EXPECT_EQ(nChoices, 1);
    tPromptSetFileAnswerer(nullptr);
    qtest::PumpEvents(20);
}
