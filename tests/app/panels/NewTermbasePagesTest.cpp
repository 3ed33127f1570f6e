// A termbase made by File > New shows its concepts on the F1 and F2 pages at
// once, before it was ever saved, and its "Incomplete" box can be ticked by
// a user who holds every right.
#include "panels/Section_Attributes.h"
#include "section/Section.h"
#include "users/DlgKelvoniTerm.h"
#include "users/DlgUsers.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"

#include "../../support/vkCaptureStdout.h"
#include "../../support/vkFrameFixture.h"
#include "../../support/vkScreenshot.h"
#include "../../support/vkPressButton.h"

#include <wx/checkbox.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
class NewTermbasePages : public tcFrameTest
{
protected:
    // File > New of a termbase of English and German (bUser: with the first
    // user the users dialog makes, logged on), and two concepts typed as the
    // new-entry box takes them; its section window, or null.
    CSection* NewTermbaseOfTwoConcepts(bool bUser)
    {
        tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int nDefault) { return nDefault; });
        tPromptSetTextAnswerer([](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                                  std::vector<std::wstring>& asTexts) {
            asTexts = {L"editor", L"The Editor", L"", L"pw", L"pw"};
            return true;
        });
        tPromptSetDialogDriver([bUser](wxDialog* p) {
            if (auto* pProps = dynamic_cast<CDlgTermProperties*>(p))
            {
                pProps->m_pPanelLanguages->AddLanguage(L"English", L"en");
                pProps->m_pPanelLanguages->AddLanguage(L"German", L"de");
                pProps->EndModal(wxID_OK);
            }
            else if (auto* pUsers = dynamic_cast<CDlgUsers*>(p); pUsers && bUser)
            {
                pUsers->ForceEnableUserManagement();
                qtest::PressButton(pUsers->m_pPage, ID_USERS_ADD);
                pUsers->EndModal(wxID_OK);
            }
            else if (p->IsModal())
                p->EndModal(wxID_OK);
        });
        CFrameWindow* pFrame = m_pFrame ? m_pFrame : OpenFrame();
        if (g_App.GetCurrentDoc())
        {
            tPromptSetNoUserInteraction(true);
            pFrame->TryCloseCurrentDocument();
            tPromptSetNoUserInteraction(false);
        }
        pFrame->DoFileNew();
        RunPending();
        tPromptSetDialogDriver({});
        CSection* pSection = g_App.GetCurrentDoc() ? pFrame->GetSelectedSectionWindow() : nullptr;
        if (!pSection)
            return nullptr;
        // Two concepts, typed as the new-entry box takes them.
        tPromptSetNoUserInteraction(true);
        pSection->EntryNew(L"water#Wasser\rfire#Feuer");
        tPromptSetNoUserInteraction(false);
        qtest::PumpEvents(100);
        RunPending();
        return pSection;
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            tPromptSetDialogDriver({});
            tPromptSetTextAnswerer({});
            tPromptSetAnswerer({});
            if (m_pFrame && g_App.GetCurrentDoc())
            {
                tPromptSetNoUserInteraction(true);
                m_pFrame->TryCloseCurrentDocument();
            }
            tPromptSetNoUserInteraction(false);
        }
        tcFrameTest::TearDown();
    }
};

// The texts the F1 page's fields show.
std::vector<std::wstring> tShownTexts(CAttributes1* p)
{
    std::vector<std::wstring> a;
    for (const tsF1Control& r : p->m_aControls)
    {
        if (r.pText && r.pText->IsShown())
            a.push_back(r.pText->GetValue().ToStdWstring());
        if (r.paSubControls)
            for (const tsF1Control& s : *r.paSubControls)
                if (s.pText && s.pText->IsShown())
                    a.push_back(s.pText->GetValue().ToStdWstring());
    }
    return a;
}
} // namespace

TEST_F(NewTermbasePages, TheF1PageOfANewTermbaseShowsTheTermsOfItsNewConceptsAtOnce)
{
  // Without users, and with the first user the users dialog made and
  // logged on.
  for (const bool bUser : {false, true})
  {
    SCOPED_TRACE(bUser ? "with a user" : "without users");
    CSection* pSection = NewTermbaseOfTwoConcepts(bUser);
    ASSERT_NE(nullptr, pSection);
    ASSERT_EQ(2u, pSection->m_apSorted.size());
    for (unsigned i = 0; i < 2; ++i)
    {
        pSection->SelectListRow(static_cast<int>(i), false);
        pSection->m_pNotebook->SetSelection(0);
        qtest::PumpEvents(100);
        RunPending();
        const std::vector<std::wstring> aShown = tShownTexts(pSection->m_pAttributes1);
        const bool bWater = std::find(aShown.begin(), aShown.end(), L"water") != aShown.end();
        const bool bFire = std::find(aShown.begin(), aShown.end(), L"fire") != aShown.end();
        EXPECT_TRUE(bWater != bFire) << "row " << i;
        const std::wstring sOther = bWater ? L"Wasser" : L"Feuer";
        EXPECT_NE(std::find(aShown.begin(), aShown.end(), sOther), aShown.end()) << "row " << i;
        wxCheckBox* pIncomplete = pSection->m_pAttributes1->m_pIncompleteCheckBox;
        ASSERT_NE(nullptr, pIncomplete);
        EXPECT_TRUE(pIncomplete->IsEnabled());
    }
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + (bUser ? "/new-termbase-f1-user.png" : "/new-termbase-f1.png")).c_str());
  }
}

// The new termbase's first page, shown for each concept, is laid out without
// a line of the toolkit's on standard error: no field is given less than
// its scroll bars need.
TEST_F(NewTermbasePages, TheFirstPageOfANewTermbaseIsLaidOutWithoutTheToolkitsComplaints)
{
    CSection* pSection = nullptr;
    const std::string sErr = qtest::tCaptureStderr([&] {
        pSection = NewTermbaseOfTwoConcepts(false);
        for (int i : {0, 1, 0})
        {
            if (!pSection || pSection->m_apSorted.size() != 2u)
                break;
            pSection->SelectListRow(i, false);
            pSection->m_pNotebook->SetSelection(0);
            qtest::PumpEvents(100);
            RunPending();
        }
    });
    ASSERT_NE(nullptr, pSection);
    EXPECT_EQ(2u, pSection->m_apSorted.size());
    EXPECT_EQ(qtest::tFirstToolkitComplaint(sErr), "") << sErr;
}
