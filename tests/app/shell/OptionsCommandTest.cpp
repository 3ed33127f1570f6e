// Tools/Options and the localisation editor from the main frame: a shortcut
// changed in the dialog and confirmed with OK is in /Keyboard and comes
// back at the next start, also of the real program; Cancel saves nothing;
// the editor opens modeless at its size and a second one replaces it.
#include "../../support/vkEndToEnd.h"
#include "../../support/vkFrameFixture.h"
#include "vkPressButton.h"

#include "options/vkDlgLocalise.h"
#include "options/vkDlgOptions.h"
#include "options/vkKeyboardShortcutChooser.h"
#include "settings/vkOptions.h"
#include "options/vkOptionsKeyboard.h"
#include "options/vkFieldEditControl.h"
#include "services/vkFrameCommands.h"

#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/notebook.h>

#include <string>

namespace
{
// Each test runs against its own fresh g_Options with the default menu items and shortcuts. The
// caller's options are put aside in SetUp and put back in TearDown, so a shortcut added by one
// test does not reach the next.
class OptionsCommand : public tcFrameTest
{
protected:
    void SetUp() override
    {
        tcFrameTest::SetUp();
        // A skip raised in the base SetUp only ends that function, so it has to be asked for here.
        // TearDown asks the same question, because m_OldOptions is filled only past this point.
        if (IsSkipped())
            return;
        m_OldOptions = g_Options;
        g_Options = COptions();
        AddDefaultUIItems(g_Options);
        LoadDefaultKeyboardShortcuts(g_Options);
    }
    void TearDown() override
    {
        tPromptSetDialogDriver(nullptr);
        if (!IsSkipped())
            g_Options = m_OldOptions;
        tcFrameTest::TearDown();
    }
    // Runs Tools/Options; in the dialog a new shortcut Ctrl+Alt+W typing
    // "typed" is added and the dialog ends with nButton.
    bool RunOptions(int nCommand, int nButton)
    {
        // Stays false when no CDlgOptions came up, which is how a test learns that the dialog was
        // suppressed.
        bool bDriven = false;
        tPromptSetDialogDriver([&](wxDialog* p) {
            auto* pDlg = dynamic_cast<CDlgOptions*>(p);
            if (!pDlg)
                return;
            bDriven = true;
            // If page 1 is something else, the dialog still gets its closing button below, so the
            // run ends and HasTyped reports the missing shortcut.
            auto* pKeyboard = dynamic_cast<COptionsKeyboard*>(pDlg->m_pNotebook->GetPage(1));
            if (pKeyboard)
            {
                // The press has to come before the key and the text, which are meant for the new
                // entry.
                qtest::PressButton(pKeyboard, 6410);
                pKeyboard->m_pKey->SetShortcut('W', true, true, false);
                pKeyboard->m_pText->SetValue(L"typed");
            }
            qtest::PressButton(p, nButton);
        });
        // Cleared so that a handler name read after the call stems from this command and not from
        // an earlier one.
        m_pFrame->m_sLastHandler.clear();
        tPostUICommand(nCommand);
        // The dialog opens and is driven inside this loop. The driver therefore has to be
        // installed before it, and removed after it because it holds references to locals of this
        // function.
        for (int i = 0; i < 3; ++i)
            wxTheApp->ProcessPendingEvents();
        tPromptSetDialogDriver(nullptr);
        return bDriven;
    }
    static bool HasTyped(const COptions& o)
    {
        for (const tsKeyboardShortcut& k : o.m_aShortcuts)
            if (k.m_nKeyCode == 'W' && k.m_bControl && k.m_bAlt && !k.m_bShift && k.m_sText == L"typed")
                return true;
        return false;
    }

    COptions m_OldOptions;
};
}  // namespace

TEST_F(OptionsCommand, AShortcutConfirmedWithOKIsStoredAndComesBackAtTheNextStart)
{
    // Both command numbers must reach the same handler. Cancel goes first because g_Options is
    // reset only in SetUp: after the OK case it would still hold the added shortcut, giving 17
    // entries where 16 are expected.
    struct
    {
        int nCommand, nButton;
        bool bStored;
    } aCases[] = {{5022, wxID_CANCEL, false}, {26114, wxID_OK, true}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nCommand);
        OpenFrame();
        ASSERT_TRUE(RunOptions(c.nCommand, c.nButton));
        EXPECT_EQ(m_pFrame->m_sLastHandler, "OnToolsOptions");
        EXPECT_EQ(HasTyped(g_Options), c.bStored);
        // The file is examined only after the frame and the settings object are gone, so the check
        // sees what a finished session leaves on disk.
        CloseFrame();
        tDeleteSettingsFile();
        const std::string sSettings = qtest::ReadFile(m_sDir + "/wqTerm.conf");
        EXPECT_EQ(sSettings.find("[Keyboard]") != std::string::npos, c.bStored);
        // The next start reads the options from the file.
        tCreateSettingsFile(wxString::FromUTF8(m_sDir + "/wqTerm.conf"));
        LoadOptions();
        EXPECT_EQ(HasTyped(g_Options), c.bStored);
        // g_Options still holds the old list when LoadOptions runs. The exact count shows that
        // loading replaces it: appending would give 34 entries instead of 17 in the OK case.
        EXPECT_EQ(g_Options.m_aShortcuts.size(), 16u + (c.bStored ? 1 : 0));
        tDeleteSettingsFile();
    }
}

TEST_F(OptionsCommand, WithoutAUserTheDialogDoesNotOpen)
{
    OpenFrame();
    tPromptSetNoUserInteraction(true);
    EXPECT_FALSE(RunOptions(5022, wxID_OK));
    tPromptSetNoUserInteraction(false);
    EXPECT_FALSE(HasTyped(g_Options));
}

TEST_F(OptionsCommand, TheLocalisationEditorOpensModelessAndASecondReplacesIt)
{
    CFrameWindow* pFrame = OpenFrame();
    EXPECT_EQ(tOpenLocalisationEditor(1), 1);
    auto* pFirst = dynamic_cast<CDlgLocalise*>(pFrame->m_pLocalisationEditor);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_TRUE(pFirst->IsShown());
    EXPECT_FALSE(pFirst->IsModal());
    EXPECT_EQ(pFirst->GetParent(), pFrame);
    EXPECT_EQ(pFirst->GetSize(), tLocalisationEditorSize(pFrame->GetSize()));
    EXPECT_EQ(pFirst->m_sFileName, L"") << "a new catalogue";
    EXPECT_EQ(tOpenLocalisationEditor(0), 1);
    // The old pointer is only compared, not followed, since the first editor may already be
    // destroyed.
    EXPECT_NE(pFrame->m_pLocalisationEditor, pFirst);
    EXPECT_NE(dynamic_cast<CDlgLocalise*>(pFrame->m_pLocalisationEditor), nullptr);
    EXPECT_EQ(pFrame->m_sLastHandler, "OpenLocalisationEditor");
}

TEST_F(OptionsCommand, TheRealProgramStartsWithTheShortcutAndKeepsItInKeyboard)
{
    const std::string sHome = qtest::MakeTempDir("options-e2e");
    const std::string sConfig = sHome + "/config";
    wxMkdir(wxString::FromUTF8(sConfig));
    const std::string sFile = sConfig + "/wqTerm.conf";
    tCreateSettingsFile(wxString::FromUTF8(sFile));
    // Built by hand instead of through OpenFrame, so that the settings land below sHome, the home
    // the real program is given later.
    m_pFrame = new tcTestFrame("wqTerm", wxPoint(10, 10), wxSize(780, 585));
    m_pFrame->Show();
    qtest::PumpEvents(20);
    ASSERT_TRUE(RunOptions(26114, wxID_OK));
    CloseFrame();
    tDeleteSettingsFile();
    // Entries count from 0: the 16 defaults take 0 to 15, so the added one is Entry16. Checking
    // before the program starts separates a failure of the dialog from one of the program.
    ASSERT_NE(qtest::ReadFile(sFile).find("Entry16Text=typed"), std::string::npos);

    // The program loads the options at start and saves them at exit.
    const qe2e::tsRun r = qe2e::tRunAutoExit("", sHome);
    ASSERT_EQ(r.nExit, 0) << r.sStdout;
    EXPECT_NE(r.sSettings.find("[Keyboard]\nEntries=17\n"), std::string::npos) << r.sSettings;
    // 87 is the character code of 'W', and the flags value 3 belongs to Ctrl and Alt without
    // Shift.
    for (const char* s : {"Entry16KeyCode=87\n", "Entry16Text=typed\n", "Entry16Flags=3\n"})
        EXPECT_NE(r.sSettings.find(s), std::string::npos) << s;
}
