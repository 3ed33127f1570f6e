/*
 * Takes the application frame through File > New and two menu commands with nobody at the
 * keyboard. Hooks answer the message prompts, fill in the text prompt and close the modal dialogs.
 * They run inside the frame's own calls, so the dialog hook can log each dialog in aSeen and check
 * the user manager while a dialog is still up. The test body then checks the document that
 * results, and TearDown removes the hooks before it closes that document.
 */
#include "users/DlgKelvoniTerm.h"
#include "users/DlgUserStats.h"
#include "users/DlgUsers.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"

#include "../../support/vkFrameFixture.h"

#include <wx/checkbox.h>

#include <string>
#include <vector>

namespace
{
class UsersFrame : public tcFrameTest
{
protected:
    void TearDown() override
    {
        if (!IsSkipped())
        {
            // The hooks go first: the dialog driver captures the test's aSeen by reference, and
            // that local is gone once the test body has returned. A dialog raised while the
            // document closes must not reach it.
            tPromptSetDialogDriver({});
            tPromptSetTextAnswerer({});
            tPromptSetAnswerer({});
            // The new document goes with its windows, unsaved and unasked.
            if (m_pFrame && g_App.GetCurrentDoc())
            {
                tPromptSetNoUserInteraction(true);
                m_pFrame->TryCloseCurrentDocument();
                tPromptSetNoUserInteraction(false);
            }
        }
        tcFrameTest::TearDown();
    }
};
}  // namespace

// File > New: the properties dialog, then the users dialog; the first
// active user is logged on when it closes. The frame's two commands then
// open the real dialogs.
TEST_F(UsersFrame, NewTermbaseRunsTheUsersDialogAndLogsTheFirstUserOn)
{
    std::vector<std::string> aSeen;
    tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int) { return wxOK; });
    tPromptSetTextAnswerer([](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                              std::vector<std::wstring>& asTexts) {
        asTexts = {L"editor", L"The Editor", L"", L"pw", L"pw"};
        return true;
    });
    tPromptSetDialogDriver([&](wxDialog* p) {
        if (auto* pProps = dynamic_cast<CDlgTermProperties*>(p))
        {
            aSeen.push_back("properties");
            pProps->m_pPanelLanguages->AddLanguage(L"English", L"en");
            // EndModal lets the modal loop return; without it DoFileNew would wait here.
            pProps->EndModal(wxID_OK);
        }
        else if (auto* pUsers = dynamic_cast<CDlgUsers*>(p))
        {
            aSeen.push_back("users");
            // The name was pushed just above, so the size is 2 during File > New and 3 when the
            // users command opens the dialog again.
            if (aSeen.size() > 2)
            {
                // From the frame's command: the new user is at work.
                EXPECT_EQ(pUsers->m_pUsers->m_aUsers[0], pUsers->m_pUsers->GetLoggedOnUser());
                pUsers->EndModal(wxID_OK);
                return;
            }
            EXPECT_EQ(nullptr, pUsers->m_pUsers->GetLoggedOnUser());
            pUsers->ForceEnableUserManagement();
            qtest::PressButton(pUsers->m_pPage, ID_USERS_ADD);
            EXPECT_EQ(1u, pUsers->m_pUsers->m_aUsers.size());
            pUsers->EndModal(wxID_OK);
        }
        else if (auto* pStats = dynamic_cast<CDlgUserStats*>(p))
        {
            aSeen.push_back("stats");
            pStats->EndModal(wxID_OK);
        }
        else if (p->IsModal())
            p->EndModal(wxID_OK);
    });
    CFrameWindow* pFrame = OpenFrame();
    pFrame->DoFileNew();
    RunPending();
    tcDocument* pDoc = g_App.GetCurrentDoc();
    ASSERT_NE(nullptr, pDoc);
    tcUserManager* pUsers = pDoc->GetUserManager();
    ASSERT_EQ(1u, pUsers->m_aUsers.size());
    EXPECT_EQ(pUsers->m_aUsers[0], pUsers->GetLoggedOnUser());
    EXPECT_TRUE(pUsers->IsEnabled());
    EXPECT_TRUE(pDoc->IsDirty());

    // ProcessEvent handles the event before it returns, so both dialogs are already in aSeen when
    // the lists are compared.
    wxCommandEvent users(wxEVT_MENU, 26088);
    pFrame->GetEventHandler()->ProcessEvent(users);
    wxCommandEvent stats(wxEVT_MENU, 26092);
    pFrame->GetEventHandler()->ProcessEvent(stats);
    EXPECT_EQ((std::vector<std::string>{"properties", "users", "users", "stats"}), aSeen);
}
