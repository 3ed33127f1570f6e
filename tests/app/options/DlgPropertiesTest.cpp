// The properties dialog and the generic dialog under the display: the icon
// rule, the panel over the prefix, which answer each way of closing gives,
// and the assertion on a null panel. Dialogs run modally, driven through
// the prompt layer's dialog driver.
#include "vkEnglishCatalogue.h"
#include "vkPressButton.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkProperties.h"
#include "foundation/vkAppContext.h"
#include "options/vkDlgProperties.h"
#include "services/vkImages.h"
#include "services/vkPropertiesPanel.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The tests build CDlgProperties and CDlgGeneric over a property set with two settings under
// /Importers/TBX and one elsewhere, and with a small PNG written to a temporary folder as the
// icon. ShowModal would wait for a user, so Run first installs a driver that works on the open
// dialog and ends it, then returns the dialog's answer. Driver and text answerer are set through
// global functions and would outlast a test, so TearDown removes both.
class ShellDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, and the test body is not run.
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
        qtest::LoadEnglishCatalogueOnce();
        m_Props.AddProperty(tTYPE_BOOL, L"/Importers/TBX", L"KeepIDs", L"1", L"Keep the file's IDs");
        m_Props.AddProperty(tTYPE_STRING, L"/Importers/TBX/Names", L"Prefix", L"tbx", L"");
        m_Props.AddProperty(tTYPE_STRING, L"/Exporters/HTML", L"Title", L"", L"");
        const std::string sDir = qtest::MakeTempDir("dialog-icons");
        m_sIcon = sDir + "/icon.png";
        // wxImage can write a PNG only once its handler is registered, so this precedes SaveFile.
        tEnsurePNGHandler();
        wxImage image(16, 16);
        image.SetRGB(wxRect(0, 0, 16, 16), 200, 40, 40);
        ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(m_sIcon), wxBITMAP_TYPE_PNG));
    }
    void TearDown() override
    {
        tPromptSetDialogDriver(nullptr);
        tPromptSetTextAnswerer(nullptr);
    }
    // Runs the dialog modally; fDrive ends it.
    static int Run(wxDialog& dlg, const std::function<void(wxDialog*)>& fDrive)
    {
        // A driver that does not end the dialog leaves ShowModal waiting.
        tPromptSetDialogDriver(fDrive);
        const int n = dlg.ShowModal();
        // The driver refers to locals of the calling test and must not be kept beyond this run.
        tPromptSetDialogDriver(nullptr);
        return n;
    }
    std::wstring Icon() const { return wxString::FromUTF8(m_sIcon).ToStdWstring(); }

    tcProperties m_Props;
    std::string m_sIcon;
};
}

// No path, a path without a file and a real file: the first two leave the dialog without an icon,
// for both dialog classes.
TEST_F(ShellDialogs, AnIconIsSetOnlyFromAnExistingFile)
{
    struct
    {
        std::wstring sIcon;
        bool bSet;
    } aCases[] = {{L"", false}, {Icon() + L".missing", false}, {Icon(), true}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(wxString(c.sIcon).utf8_string());
        CDlgProperties props(nullptr, &m_Props, L"TBX import", L"/Importers/TBX", L"", c.sIcon);
        EXPECT_EQ(!props.GetIcons().IsEmpty(), c.bSet);
        CDlgGeneric generic(nullptr, L"Generic", c.sIcon);
        EXPECT_EQ(!generic.GetIcons().IsEmpty(), c.bSet);
    }
}

TEST_F(ShellDialogs, PropertiesDialogListsThePrefixAndStoresEditsWhateverTheAnswer)
{
    CDlgProperties dlg(nullptr, &m_Props, L"TBX import", L"/Importers/TBX", L"Settings of the TBX import", L"");
    EXPECT_EQ(dlg.GetSize(), wxSize(750, 370));
    EXPECT_EQ(dlg.GetTitle(), L"TBX import");
    ASSERT_NE(dlg.m_pPanel, nullptr);
    EXPECT_EQ(dlg.m_pPanel->m_pList->GetItemCount(), 2) << "only the settings under the prefix";
    // Paths are shown relative to the prefix, so /Importers/TBX/Names appears as /Names.
    EXPECT_EQ(dlg.m_pPanel->m_pList->GetItemText(1, 0), L"/Names");
    auto* pOK = dynamic_cast<wxButton*>(dlg.FindWindow(wxID_OK));
    ASSERT_NE(pOK, nullptr);
    EXPECT_EQ(dlg.GetDefaultItem(), pOK);
    EXPECT_EQ(dlg.FindWindow(wxID_CANCEL), nullptr);

    // Answers the panel's text prompt with "term", as though the user had typed it.
    tPromptSetTextAnswerer([](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                              std::vector<std::wstring>& asTexts) {
        asTexts.assign(1, L"term");
        return true;
    });
    struct
    {
        bool bCloseBox;
        int nAnswer;
    } aCases[] = {{false, wxID_OK}, {true, 0}};
    for (const auto& c : aCases)
    {
        // Put back for each pass, or the "term" stored by the first pass would satisfy the second.
        m_Props.SetString(L"/Importers/TBX/Names", L"Prefix", L"tbx");
        const int n = Run(dlg, [&](wxDialog* p) {
            if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"); sDir && !c.bCloseBox)
            {
                qtest::PumpEvents(200);
                qtest::SaveScreenshot((std::string(sDir) + "/properties.png").c_str());
            }
            // Row 1 is the Prefix setting. The edit is stored before the dialog is closed, so the
            // way of closing cannot undo it.
            dlg.m_pPanel->EditRow(1);
            if (c.bCloseBox)
                p->Close();
            else
                qtest::PressButton(p, wxID_OK);
        });
        // Callers ignore the answer of the close box (the toolkit gives the
        // only button's); the OK button's is OK.
        if (!c.bCloseBox)
        {
            EXPECT_EQ(n, c.nAnswer);
        }
        EXPECT_EQ(m_Props.GetString(L"/Importers/TBX/Names", L"Prefix", L""), L"term") << "stored by the panel";
    }
}

TEST_F(ShellDialogs, GenericDialogAnswersOKOnlyThroughItsOKButton)
{
    struct
    {
        const char* sHow;
        int nAnswer;
    } aCases[] = {{"ok", wxID_OK}, {"cancel", wxID_CANCEL}, {"close", wxID_CANCEL}, {"escape", wxID_CANCEL}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sHow);
        CDlgGeneric dlg(nullptr, L"Add languages", L"");
        // The dialog is the panel's parent and destroys it, so the test deletes nothing.
        auto* pPanel = new wxPanel(&dlg, wxID_ANY, wxDefaultPosition, wxSize(300, 200));
        new wxStaticText(pPanel, wxID_ANY, L"The caller's panel", wxPoint(10, 10));
        dlg.Init(pPanel);
        ASSERT_EQ(dlg.GetSizer(), dlg.m_pSizer);
        ASSERT_EQ(dlg.m_pSizer->GetItemCount(), 2u);
        EXPECT_EQ(dlg.m_pSizer->GetItem(size_t(0))->GetWindow(), pPanel);
        // Proportion 1 gives the panel the extra height when the dialog grows.
        EXPECT_EQ(dlg.m_pSizer->GetItem(size_t(0))->GetProportion(), 1);
        EXPECT_EQ(dlg.GetDefaultItem(), dlg.FindWindow(wxID_OK));
        // A std::string, so that the comparisons below compare text and not pointers.
        const std::string sHow = c.sHow;
        const int n = Run(dlg, [&](wxDialog* p) {
            if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"); sDir && sHow == "ok")
            {
                qtest::PumpEvents(200);
                qtest::SaveScreenshot((std::string(sDir) + "/generic.png").c_str());
            }
            if (sHow == "ok")
                qtest::PressButton(p, wxID_OK);
            else if (sHow == "cancel")
                qtest::PressButton(p, wxID_CANCEL);
            else if (sHow == "close")
                p->Close();
            else
            {
                // wxDialog handles Escape in the char hook event, so the key is sent as one. It
                // counts as Cancel, like the close box.
                wxKeyEvent key(wxEVT_CHAR_HOOK);
                key.m_keyCode = WXK_ESCAPE;
                key.SetEventObject(p);
                p->GetEventHandler()->ProcessEvent(key);
            }
        });
        EXPECT_EQ(n, c.nAnswer);
    }
}

TEST_F(ShellDialogs, GenericDialogStopsAtANullPanel)
{
    CDlgGeneric dlg(nullptr, L"Generic", L"");
    // The statement runs in a child process, so neither the exit nor the two switches set in it
    // touch the remaining tests.
    EXPECT_EXIT(
        {
            tPromptSetNoUserInteraction(true);
            g_App.SetNoUserInteraction(true);
            dlg.Init(nullptr);
        },
        ::testing::ExitedWithCode(255), "");
}
