// Format > Styles through the controller: the editor in styles mode on the
// entry element type, only for a user with the schema right and never
// while a stress test runs.
#include "vkDTDFixture.h"

#include "../../support/vkFrameFixture.h"

#include "services/vkServiceHooks.h"
#include "commands/vkDocController.h"
#include "dtdeditor/DlgDTD_Styles.h"
#include "model/vkUser.h"

#include <wx/notebook.h>

namespace qdtd
{
namespace
{
class StylesCommand : public tcFrameTest
{
protected:
    void SetUp() override
    {
        bWasQuiet = g_App.GetNoUserInteraction();
        tcFrameTest::SetUp();
    }
    void TearDown() override
    {
        g_App.SetNoUserInteraction(bWasQuiet);
        tPromptSetDialogDriver(nullptr);
        tcFrameTest::TearDown();
    }
    // The number of styles editors that came up for one Format > Styles.
    int PostAndCount()
    {
        int nShown = 0;
        tPromptSetDialogDriver([&](wxDialog* pDialog) {
            if (auto* pEditor = dynamic_cast<CDlgDTD*>(pDialog))
            {
                ++nShown;
                EXPECT_TRUE(pEditor->m_bStylesMode);
                EXPECT_EQ(nullptr, pEditor->m_pStructure);
                ASSERT_NE(nullptr, pEditor->m_pStyles);
                EXPECT_EQ(pEditor->m_pStyles, pEditor->m_pNotebook->GetCurrentPage());
                // The entry element type is preselected on the styles page.
                ASSERT_NE(nullptr, pEditor->m_pSelectedElement);
                EXPECT_EQ(4u, pEditor->m_pSelectedElement->GetID());
                EXPECT_EQ(pEditor->m_pSelectedElement, pEditor->m_pStyles->m_pLastElement);
                EXPECT_EQ(0, pEditor->m_pStyles->m_nCurStyle);
                pEditor->EndModal(wxID_OK);
            }
        });
        // What the frame's Format > Styles asks the document's controller.
        if (pController)
            pController->OnSignal(26094, nullptr);
        else
        {
            wxCommandEvent e(wxEVT_MENU, 26094);
            m_pFrame->GetEventHandler()->AddPendingEvent(e);
            RunPending();
        }
        qtest::PumpEvents(30);
        tPromptSetDialogDriver(nullptr);
        return nShown;
    }
    CDocController* pController = nullptr;
    bool bWasQuiet = false;
};
}

TEST_F(StylesCommand, OpensTheStylesEditorOnTheEntryTypeOnlyForAUserWhoMayEditTheSchema)
{
    OpenFrame();
    tcDTDDoc t;
    // The document's controller, as a load makes it.
    CDocController dc;
    dc.Init(m_pFrame, &t.doc);
    pController = &dc;
    g_App.SetNoUserInteraction(false);
    EXPECT_EQ(1, PostAndCount());

    tcUserManager* pUsers = t.doc.GetUserManager();
    tcUser* pUser = pUsers->AddUser(L"editor", L"pw", L"", L"", nullptr);
    pUsers->SetEnabled(true);
    pUsers->ForceLogon(pUser);
    pUser->RemovePrivilege(100);
    EXPECT_EQ(0, PostAndCount());
    pController = nullptr;
}

TEST_F(StylesCommand, WithoutAUserTheEditorIsNotShown)
{
    OpenFrame();
    tcDTDDoc t;
    g_App.SetNoUserInteraction(true);
    EXPECT_EQ(0, PostAndCount());
    ASSERT_TRUE(static_cast<bool>(tServiceHooks().Commands.fOpenStylesDialog));
    EXPECT_FALSE(tServiceHooks().Commands.fOpenStylesDialog(&t.doc, t.pEntryType, 620, 440));
}
}
