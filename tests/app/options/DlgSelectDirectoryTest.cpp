// The folder chooser under the display: OK follows whether the path names
// an existing folder, Browse goes through the prompt layer's folder
// answerer, and the three results are read after the modal run.
#include "vkEnglishCatalogue.h"
#include "vkPressButton.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include "foundation/vkPrompt.h"
#include "options/vkDlgSelectDirectory.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The fixture gives each test two existing folders and one list of three file types, so a test can
// start from a good path, a missing one or a second one to browse to.
class DlgSelectDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp here, so without a display no folder is made and the test
        // body does not run, while TearDown still does.
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
        qtest::LoadEnglishCatalogueOnce();
        m_sFolder = qtest::MakeTempDir("chooser");
        m_sOther = qtest::MakeTempDir("chooser-other");
    }
    void TearDown() override
    {
        // The driver and the answerer outlive a test, and the tests install lambdas that capture
        // their own locals by reference. Both are reset here, or a later dialog would call into a
        // stack frame that is gone.
        tPromptSetDialogDriver(nullptr);
        tPromptSetFileAnswerer(nullptr);
    }
    // Types the whole path as the field's change would report it.
    static void Type(CDlgSelectDirectory* p, const std::string& sPath) { p->m_pPath->SetValue(wxString::FromUTF8(sPath)); }

    std::string m_sFolder;
    std::string m_sOther;
    const std::vector<std::wstring> m_asTypes{L"Text (*.txt)", L"Web pages (*.htm;*.html)", L"All files (*.*)"};
};
}

TEST_F(DlgSelectDirectory, OKIsOnlyOpenWhileThePathIsAnExistingFolder)
{
    // The cases run on one dialog in this order, so OK has to open and close again as the path
    // changes. The last one leaves the first folder through ".." and enters the second by its last
    // path component, so the path is judged by where it leads and not by its spelling.
    struct
    {
        std::string sTyped;
        bool bEnabled;
    } aCases[] = {
        {m_sFolder, true},
        {m_sFolder + "/missing", false},
        {"", false},
        {qtest::TempRoot(), true},
        {m_sFolder + "/../" + m_sOther.substr(m_sOther.rfind('/') + 1), true},
    };
    // A file is not a folder.
    qtest::WriteFile(m_sFolder + "/file.txt", "x");
    CDlgSelectDirectory dlg(nullptr, m_asTypes, wxString::FromUTF8(m_sFolder + "/missing").ToStdWstring());
    EXPECT_EQ(dlg.GetTitle(), L"Choose a folder");
    EXPECT_FALSE(dlg.m_pOK->IsEnabled()) << "a missing initial folder leaves OK closed";
    for (const auto& c : aCases)
    {
        Type(&dlg, c.sTyped);
        EXPECT_EQ(dlg.m_pOK->IsEnabled(), c.bEnabled) << c.sTyped;
    }
    Type(&dlg, m_sFolder + "/file.txt");
    EXPECT_FALSE(dlg.m_pOK->IsEnabled());
}

TEST_F(DlgSelectDirectory, OKOverAnExistingFolderGivesTheThreeResults)
{
    CDlgSelectDirectory dlg(nullptr, m_asTypes, wxString::FromUTF8(m_sFolder).ToStdWstring());
    EXPECT_TRUE(dlg.m_pOK->IsEnabled());
    EXPECT_EQ(dlg.GetFileType(), L"Text (*.txt)");
    EXPECT_TRUE(dlg.IsRecursive());
    bool bShown = false;
    // The driver is handed the dialog during ShowModal, the one time when IsShown can be true.
    // Without it the modal run would wait for a user.
    tPromptSetDialogDriver([&](wxDialog* p) {
        bShown = p->IsShown();
        if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        {
            qtest::PumpEvents(200);
            qtest::SaveScreenshot((std::string(sDir) + "/folderchooser.png").c_str());
        }
        auto* pDlg = static_cast<CDlgSelectDirectory*>(p);
        // Index 2 is the third entry of m_asTypes, "All files (*.*)". Both controls are moved off
        // the values checked above, so the results below must come from the controls and not from
        // the initial state.
        pDlg->m_pFileType->SetSelection(2);
        pDlg->m_pRecursive->SetValue(false);
        qtest::PressButton(p, wxID_OK);
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_TRUE(bShown);
    EXPECT_EQ(dlg.GetPath(), wxString::FromUTF8(m_sFolder).ToStdWstring());
    EXPECT_EQ(dlg.GetFileType(), L"All files (*.*)");
    EXPECT_FALSE(dlg.IsRecursive());
}

TEST_F(DlgSelectDirectory, BrowseAsksForAFolderAndCancelLeavesThePath)
{
    const std::wstring sTyped = wxString::FromUTF8(m_sFolder + "/typed").ToStdWstring();
    CDlgSelectDirectory dlg(nullptr, m_asTypes, sTyped);
    std::vector<tsPromptFileRequest> aRequests;
    bool bAnswer = false;
    // One answerer plays both roles: with bAnswer false it records the request and reports a
    // cancel without filling aPaths, with true it hands back the second folder.
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& request, std::vector<std::wstring>& aPaths) {
        aRequests.push_back(request);
        if (bAnswer)
            aPaths.assign(1, wxString::FromUTF8(m_sOther).ToStdWstring());
        return bAnswer;
    });
    qtest::PressButton(&dlg, ID_SELECTDIRECTORY_BROWSE);
    ASSERT_EQ(aRequests.size(), 1u);
    EXPECT_EQ(aRequests[0].eKind, tePromptFileKind::Folder);
    EXPECT_EQ(aRequests[0].sTitle, L"Choose a directory");
    // The prompt starts from the typed text even though that folder does not exist.
    EXPECT_EQ(aRequests[0].sDefaultFolder, sTyped);
    EXPECT_EQ(dlg.GetPath(), sTyped);
    EXPECT_FALSE(dlg.m_pOK->IsEnabled());

    bAnswer = true;
    qtest::PressButton(&dlg, ID_SELECTDIRECTORY_BROWSE);
    EXPECT_EQ(dlg.GetPath(), wxString::FromUTF8(m_sOther).ToStdWstring());
    EXPECT_TRUE(dlg.m_pOK->IsEnabled());
}

TEST_F(DlgSelectDirectory, WithoutFileTypesTheTypeIsEmpty)
{
    // With no types there is nothing to select, and the empty path keeps OK closed, so closing the
    // dialog is the way out used below.
    CDlgSelectDirectory dlg(nullptr, {}, std::wstring());
    EXPECT_EQ(dlg.GetFileType(), L"");
    EXPECT_FALSE(dlg.m_pOK->IsEnabled());
    tPromptSetDialogDriver([&](wxDialog* p) { p->Close(); });
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
}
