// The editor's stress tester over seeded ticks, and the frame's opener of
// the editor under the right to edit the schema.
#include "options/vkMessageBoxDontShowAgain.h"
#include "vkDTDFixture.h"

#include "../../support/vkFrameFixture.h"

#include "model/vkUser.h"
#include "tree/vkStressTestStack.h"

#include <wx/notebook.h>
#include <wx/stattext.h>

#include <cstdlib>

namespace qdtd
{
namespace
{
// Counts which action ran by the list and notebook events they cause.
class tcTickCounter : public wxEvtHandler
{
public:
    void OnList(wxListEvent& e)
    {
        ++nList;
        e.Skip();
    }
    void OnPage(wxBookCtrlEvent& e)
    {
        ++nPage;
        e.Skip();
    }
    int nList = 0;
    int nPage = 0;
};
}

TEST_F(tcDTDDialogTest, TesterRegistersItsTwoActionsOnceBeforeThoseOfTheStylePages)
{
    Open();
    tcStressTest_DlgDTD tester(pDlg, 0);
    // Its own two, then the 29 of the style pages.
    ASSERT_EQ(31u, tester.GetActionList().GetNumActions());
    EXPECT_EQ("List_Elements", tester.GetActionList().GetActionByIndex(0)->m_sName);
    EXPECT_EQ("Notebook_DlgDTD", tester.GetActionList().GetActionByIndex(1)->m_sName);
    EXPECT_EQ("List_Elements", tester.GetActionList().GetActionByID(ID_DTD_ELEMENT_LIST)->m_sName);
    EXPECT_EQ(5u, tester.GetActionList().GetActionByID(ID_DTD_ELEMENT_LIST)->m_uWeight);
    EXPECT_EQ(1u, tester.GetActionList().GetActionByID(ID_DTD_NOTEBOOK)->m_uWeight);
    tester.InitTester();
    EXPECT_EQ(31u, tester.GetActionList().GetNumActions());
}

TEST_F(tcDTDDialogTest, AboutOneTickInAHundredEndsTheDialogAndListActionsOutnumberPagesFiveToOne)
{
    Open();
    // A second page, so that page changes can be seen.
    pDlg->m_pNotebook->AddPage(new wxPanel(pDlg->m_pNotebook), L"Second", false);
    tcTickCounter counter;
    pDlg->m_pElementList->Bind(wxEVT_LIST_ITEM_SELECTED, &tcTickCounter::OnList, &counter);
    pDlg->m_pNotebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &tcTickCounter::OnPage, &counter);
    tcStressTest_DlgDTD tester(pDlg, 0);
    std::srand(1234);
    int nEnds = 0;
    const int nTicks = 6000;
    for (int i = 0; i < nTicks; ++i)
    {
        EXPECT_EQ(0, tester.Tick());
        if (!tester.m_pDlg)
        {
            ++nEnds;
            tester.m_pDlg = pDlg;
        }
    }
    qtest::PumpEvents(10);
    EXPECT_GT(nEnds, nTicks / 200);
    EXPECT_LT(nEnds, nTicks / 50);
    // Choosing the row or page already selected raises no event: one pick
    // in six of the list's rows, one in as many as there are pages.
    const double fList = counter.nList * 6.0 / 5.0;
    const double nPages = static_cast<double>(pDlg->m_pNotebook->GetPageCount());
    const double fPages = counter.nPage * nPages / (nPages - 1.0);
    const double fRatio = fPages > 0 ? fList / fPages : 0;
    EXPECT_GT(fRatio, 4.0) << counter.nList << " " << counter.nPage;
    EXPECT_LT(fRatio, 6.3) << counter.nList << " " << counter.nPage;
    EXPECT_GE(pDlg->m_nSelectedElement, 0);
}

TEST_F(tcDTDDialogTest, ATickAfterTheTesterEndedTheDialogDoesNothing)
{
    Open();
    tcStressTest_DlgDTD tester(pDlg, 0);
    tester.m_pDlg = nullptr;
    const int nBefore = pDlg->m_nSelectedElement;
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(0, tester.Tick());
    EXPECT_EQ(nBefore, pDlg->m_nSelectedElement);
}

// The frame's command 26085 with and without the right to edit the schema.
class DTDEditorCommand : public tcFrameTest
{
protected:
    void TearDown() override
    {
        tPromptSetDialogDriver(nullptr);
        tcFrameTest::TearDown();
    }
    // The number of editors that came up for one posted command; the
    // warning before the editor is answered with nWarningAnswer (a button id)
    // and counted in m_nWarnings.
    int PostAndCount(int nWarningAnswer = wxID_YES)
    {
        int nShown = 0;
        tPromptSetDialogDriver([&, nWarningAnswer](wxDialog* pDialog) {
            if (auto* pBox = dynamic_cast<CMessageBoxDontShowAgain*>(pDialog))
            {
                ++m_nWarnings;
                wxCommandEvent click(wxEVT_BUTTON, nWarningAnswer);
                click.SetEventObject(pBox);
                pBox->ProcessWindowEvent(click);
                return;
            }
            if (!dynamic_cast<CDlgDTD*>(pDialog))
            {
                // Any other box: a refusal; its texts are kept.
                wxString sTexts;
                for (wxWindow* pChild : pDialog->GetChildren())
                    if (auto* pText = dynamic_cast<wxStaticText*>(pChild))
                        sTexts += pText->GetLabel();
                // A wrapped label has line ends where it had blanks.
                sTexts.Replace(L"\n", L" ");
                m_aOtherBoxes.push_back(sTexts.ToStdWstring());
                pDialog->EndModal(wxID_OK);
                return;
            }
            if (auto* pEditor = dynamic_cast<CDlgDTD*>(pDialog))
            {
                ++nShown;
                EXPECT_FALSE(pEditor->m_bStylesMode);
                EXPECT_NE(nullptr, pEditor->m_pStructure);
                EXPECT_EQ(-1, pEditor->m_nSelectedElement);
                // Eight ninths of the frame's 780 by 585, or more where
                // its pages need more.
                wxSize expected(693, 520);
                expected.IncTo(pEditor->GetMinSize());
                EXPECT_EQ(expected, pEditor->GetSize());
                pEditor->EndModal(wxID_OK);
            }
        });
        wxCommandEvent e(wxEVT_MENU, 26085);
        m_pFrame->GetEventHandler()->AddPendingEvent(e);
        RunPending();
        qtest::PumpEvents(30);
        tPromptSetDialogDriver(nullptr);
        return nShown;
    }
    int m_nWarnings = 0;
    std::vector<std::wstring> m_aOtherBoxes;
};

TEST_F(DTDEditorCommand, UnsavedDeletionsKeepTheEditorClosedAndSaySo)
{
    OpenFrame();
    tcDTDDoc t;
    g_App.SetNoUserInteraction(false);
    t.doc.DeleteTreeFromDoc(t.pApple);
    EXPECT_EQ(0, PostAndCount());
    EXPECT_EQ(0, m_nWarnings);
    ASSERT_EQ(m_aOtherBoxes.size(), 1u);
    EXPECT_NE(m_aOtherBoxes[0].find(L"Sorry, you cannot currently edit the DTD if there are unsaved entry DELETIONS."),
              std::wstring::npos);
    t.doc.ClearDeleted();
    EXPECT_EQ(1, PostAndCount());
}

TEST_F(DTDEditorCommand, AnEntryRestoredFromTheStoreIsNoUnsavedDeletion)
{
    OpenFrame();
    tcDTDDoc t;
    g_App.SetNoUserInteraction(false);
    // As Restore leaves it: the edited copy among the deleted nodes, the
    // stored copy in its place under the same ID.
    const unsigned nID = t.pApple->GetID();
    t.doc.DeleteTreeFromDoc(t.pApple);
    ASSERT_FALSE(t.doc.GetDeleted().empty());
    tcEntry* pRestored = t.NewEntry(L"apple");
    pRestored->SetID(nID);
    t.pLang->InsertEntries({pRestored});
    EXPECT_EQ(1, PostAndCount());
    EXPECT_TRUE(m_aOtherBoxes.empty()) << wxString(m_aOtherBoxes.empty() ? std::wstring() : m_aOtherBoxes[0]).utf8_string();
    t.doc.ClearDeleted();
}

TEST_F(DTDEditorCommand, OpensTheEditorOnlyForAUserWhoMayEditTheSchema)
{
    OpenFrame();
    tcDTDDoc t;
    g_App.SetNoUserInteraction(false);
    EXPECT_EQ(1, PostAndCount());
    EXPECT_EQ(1, m_nWarnings);
    EXPECT_TRUE(g_StackModalSubStressTests.empty());
    // No to the warning (the No button means Cancel): no editor.
    EXPECT_EQ(0, PostAndCount(wxID_CANCEL));
    EXPECT_EQ(2, m_nWarnings);

    tcUserManager* pUsers = t.doc.GetUserManager();
    tcUser* pUser = pUsers->AddUser(L"editor", L"pw", L"", L"", nullptr);
    pUsers->SetEnabled(true);
    pUsers->ForceLogon(pUser);
    pUser->RemovePrivilege(100);
    EXPECT_EQ(0, PostAndCount());
    EXPECT_NE(std::string::npos, qtest::ReadFile(m_sLog).find("may not edit the DTD"));
}
}
