// The compare dialog against the real frame and its section windows: adding
// and deleting go through the section of the compared entries.
#include "../../support/vkFrameFixture.h"
#include "vkCompareTestDocs.h"

#include "compare/vkCompareList.h"
#include "compare/vkDlgCompare.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkPrompt.h"
#include "section/Section.h"
#include "services/vkWindowList.h"

#include <wx/listctrl.h>
#include <wx/notebook.h>

using namespace qcmptest;

namespace
{
class CompareFrame : public tcFrameTest
{
protected:
    void TearDown() override
    {
        delete m_pDlg;
        m_pDlg = nullptr;
        if (m_pFrame)
            m_pFrame->OnDocumentChanged(nullptr);
        g_App.AppSetDoc(nullptr);
        g_App.aSections.clear();
        if (m_pOldRegistry)
            g_pIORegistry = m_pOldRegistry;
        tcFrameTest::TearDown();
    }
    std::wstring SaveOther(tcCmpDoc& R)
    {
        m_pOldRegistry = g_pIORegistry;
        g_pIORegistry = &m_Registry;
        tRegisterKelvoniFile(g_pIORegistry, nullptr);
        const std::wstring sPath = wxString::FromUTF8((m_sDir + "/other.wqdict").c_str()).ToStdWstring();
        tcKelvoniFile file;
        file.AttachDoc(&R.d.doc);
        EXPECT_GE(file.SaveAs(sPath.c_str(), nullptr), 0);
        file.DetachDoc();
        return sPath;
    }
    tcIORegistry m_Registry;
    tcIORegistry* m_pOldRegistry = nullptr;
    CDlgCompare* m_pDlg = nullptr;
};
}

TEST_F(CompareFrame, AddAndDeleteGoThroughTheRealSectionWindow)
{
    OpenFrame();
    tcCmpDoc L, R;
    L.Add({L"a", L"b"});
    R.Add({L"b", L"c"});
    const std::wstring sPath = SaveOther(R);
    g_App.AppSetDoc(&L.d.doc);
    g_App.aSections.clear();
    m_pFrame->OnDocumentChanged(&L.d.doc);
    qtest::PumpEvents(20);
    CSection* pSection = m_pFrame->GetSectionWindow(L.pSection);
    ASSERT_NE(pSection, nullptr);

    wxSize size(700, 500);
    m_pDlg = new CDlgCompare(sPath.c_str(), m_pFrame, &L.d.doc, size, false);
    m_pDlg->Show();
    qtest::PumpEvents(20);
    ASSERT_EQ(m_pDlg->m_apCompareItems.size(), 3u);
    tsCompareItem* pOnlyRight = m_pDlg->m_apCompareItems[2];
    ASSERT_EQ(pOnlyRight->pLeft, nullptr);
    m_pDlg->DoAdd(pOnlyRight, m_pDlg->FindRow(pOnlyRight));
    qtest::PumpEvents(20);
    ASSERT_NE(pOnlyRight->pLeft, nullptr);
    EXPECT_EQ(L.pSection->GetNumEntries(), 3);
    // The section shows and selects the new entry.
    EXPECT_EQ(pSection->GetSelectedEntry(), pOnlyRight->pLeft);

    // Deleting the entry only in the current document drops its item
    // through the document's delete event.
    tsCompareItem* pOnlyLeft = m_pDlg->m_apCompareItems[0];
    ASSERT_EQ(pOnlyLeft->pRight, nullptr);
    m_pDlg->DoDeleteLeft(pOnlyLeft);
    qtest::PumpEvents(20);
    EXPECT_EQ(L.pSection->GetNumEntries(), 2);
    EXPECT_EQ(m_pDlg->m_apCompareItems.size(), 2u);
    EXPECT_EQ(m_pDlg->m_pList->GetItemCount(), 2);
    // The documents end with this scope: the frame lets go of them first.
    delete m_pDlg;
    m_pDlg = nullptr;
    m_pFrame->OnDocumentChanged(nullptr);
    g_App.AppSetDoc(nullptr);
    g_App.aSections.clear();
}

TEST_F(CompareFrame, ACompareWindowDestroyedFromOutsideLeavesTheFrameNothingToCloseOnDocumentClose)
{
    OpenFrame();
    tcCmpDoc L, R;
    L.Add({L"a", L"b"});
    R.Add({L"b", L"c"});
    const std::wstring sPath = SaveOther(R);
    g_App.AppSetDoc(&L.d.doc);
    g_App.aSections.clear();
    m_pFrame->OnDocumentChanged(&L.d.doc);
    qtest::PumpEvents(20);
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>& aPaths) {
        aPaths = {sPath};
        return true;
    });
    m_pFrame->DoFileCompare(false);
    tPromptSetFileAnswerer({});
    wxWindow* pDialog = m_pFrame->GetCompareDialog();
    ASSERT_NE(pDialog, nullptr);
    qtest::PumpEvents(20);
    // Neither its close button nor the frame: the window is simply gone.
    pDialog->Destroy();
    wxTheApp->ProcessIdle();
    qtest::PumpEvents(20);
    EXPECT_EQ(m_pFrame->GetCompareDialog(), nullptr);
    // Closing the document destroys the frame's modeless windows (the
    // document itself belongs to the test).
    m_pFrame->OnDocumentChanged(nullptr);
    g_App.AppSetDoc(nullptr);
    m_pFrame->OnDocumentDeleting(&L.d.doc);
    wxTheApp->ProcessIdle();
    EXPECT_EQ(m_pFrame->GetCompareDialog(), nullptr);
}

TEST_F(CompareFrame, TheTwoSectionListsShareTheirBoxInTheDialogOfASmallScreen)
{
    OpenFrame();
    tcCmpDoc L, R;
    L.Add({L"a"});
    R.Add({L"a"});
    const std::wstring sPath = SaveOther(R);
    g_App.AppSetDoc(&L.d.doc);
    // What an 800x600 screen's main window leaves the dialog.
    wxSize size(775, 554);
    m_pDlg = new CDlgCompare(sPath.c_str(), m_pFrame, &L.d.doc, size, false);
    m_pDlg->Show();
    m_pDlg->m_pNotebook->SetSelection(1);
    qtest::PumpEvents(20);
    const int nLeft = m_pDlg->m_pLeftLanguageList->GetSize().x;
    const int nRight = m_pDlg->m_pRightLanguageList->GetSize().x;
    // Below about 76 pixels the toolkit cannot draw a list's scroll bars.
    EXPECT_GE(nRight, 76);
    EXPECT_NEAR(nLeft, nRight, 4);
    delete m_pDlg;
    m_pDlg = nullptr;
    g_App.AppSetDoc(nullptr);
}
