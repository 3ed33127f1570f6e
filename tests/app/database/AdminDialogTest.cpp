// The administration dialog as a user meets it: from Tools/Admin on the main
// frame, its buttons clicked on the display, the report read back and saved
// through the file chooser, and its two switches.
#include "database/DlgAdmin.h"

#include "foundation/vkLinkToken.h"
#include "shell/vkRegistrations.h"
#include "foundation/vkPaths.h"
#include "tree/Edit.h"

#include "../../support/vkFrameFixture.h"
#include "vkDisplayInputLock.h"
#include "vkPressButton.h"
#include "../../support/vkSaveFixture.h"
#include "vkScreenshot.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/uiaction.h>

#include <cstdlib>

using namespace qsave;

namespace
{
// Fixture that reaches the dialog through the frame's own menu handling. Its tests hand the global
// application pointers to objects on their own stack and install prompt answerers, so both have to
// be taken back before the next test.
class AdminDialog : public tcFrameTest
{
protected:
    // GoogleTest calls this after a failed ASSERT too, so the cleanup does not depend on the test
    // body reaching its last lines.
    void TearDown() override
    {
        if (!IsSkipped())
        {
            // The answerers capture locals of the test body by reference, and those are gone by
            // now; replacing them with empty ones keeps a later prompt from calling into them.
            tPromptSetFileAnswerer({});
            tPromptSetAnswerer({});
            if (m_pFrame)
                m_pFrame->OnDocumentChanged(nullptr);
            g_App.AppSetIO(nullptr);
            g_App.AppSetDoc(nullptr);
        }
        // Comes last because the steps above still use the frame.
        tcFrameTest::TearDown();
    }

    // Sends the menu command straight to the frame and lets events run before looking at the
    // result. Gives null when the frame holds no dialog or one of another class, so callers assert
    // on it first.
    CDlgAdmin* OpenFromTheToolsMenu()
    {
        wxCommandEvent e(wxEVT_MENU, 26197);
        m_pFrame->GetEventHandler()->ProcessEvent(e);
        qtest::PumpEvents(50);
        return dynamic_cast<CDlgAdmin*>(m_pFrame->m_pAdminDialog);
    }

    // A real click in the middle of the control.
    void Click(wxWindow* p)
    {
        wxUIActionSimulator sim;
        // The simulator takes screen coordinates: a control at (100, 200) sized 80 by 24 is
        // clicked at (140, 212). The events pumped before the click let the move be handled first.
        sim.MouseMove(p->GetScreenRect().GetPosition() + wxPoint(p->GetSize().x / 2, p->GetSize().y / 2));
        qtest::PumpEvents(30);
        sim.MouseClick();
        qtest::PumpEvents(80);
    }
};
}

TEST_F(AdminDialog, AnalyseThenRepairFromTheToolsMenuAndSaveTheReport)
{
    tcSaveTermbase tb;
    // Two nodes with one ID and a reference to a missing entry.
    tcNode* pGermanSense = tb.pGerman->GetChild(0)->GetChild(0);
    tcNode* pApple = nullptr;
    for (unsigned i = 0; i < tb.pEnglish->GetNumChildren(); ++i)
    {
        auto* e = dynamic_cast<tcEntry*>(tb.pEnglish->GetChild(static_cast<int>(i)));
        if (e && e->GetLemmaSign() && std::wstring(e->GetLemmaSign()) == L"apple")
            pApple = e;
    }
    ASSERT_NE(pApple, nullptr);
    // One ID on exactly two nodes makes the single duplicate pair the analysis has to count
    // further down.
    const unsigned nShared = pApple->GetChild(0)->GetID();
    pGermanSense->SetID(nShared);
    auto* pRefs = dynamic_cast<tcReferences*>(pGermanSense->GetChild(0));
    ASSERT_NE(pRefs, nullptr);
    pRefs->AddRefEntry(88888, 1);
    OpenFrame();
    g_App.AppSetDoc(&tb.doc);
    CDlgAdmin* pDlg = OpenFromTheToolsMenu();
    ASSERT_NE(pDlg, nullptr);
    ASSERT_TRUE(pDlg->IsShown());
    EXPECT_NE(pDlg->GetReport().find("Advanced database administration"), std::string::npos);
    EXPECT_FALSE(pDlg->FindWindow(6253)->IsEnabled()) << "no database: nothing to optimise";

    // Save before any analysis: nothing to save.
    std::vector<std::wstring> aMessages;
    // Stays installed for the rest of the test, so later prompts are answered with OK as well and
    // land in the same vector.
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        aMessages.push_back(sText);
        return wxOK;
    });
    qtest::PressButton(pDlg, 6251);
    ASSERT_EQ(aMessages.size(), 1u);
    EXPECT_EQ(aMessages[0], tLocText("ADMIN_NO_RESULTS"));

    // Held to the end of the test, as real clicks follow on the analysis, the repair and both
    // check boxes. The dialog is raised because a simulated click goes to whatever window lies on
    // top at that point.
    tcDisplayInputLock lock;
    pDlg->Raise();
    qtest::PumpEvents(50);
    Click(pDlg->FindWindow(6249));
    if (!pDlg->IsAnalysed())
        GTEST_SKIP() << "the display did not deliver the click";
    const std::string sReport = pDlg->GetReport();
    EXPECT_NE(sReport.find("Duplicate ID pairs found: 1"), std::string::npos);
    EXPECT_NE(sReport.find("Invalid cross-references: 1"), std::string::npos);
    // Checks that the link names the shared ID and carries a token parameter, not what the token's
    // value is.
    EXPECT_NE(sReport.find("vantor://FILTER_NODE_ID/" + std::to_string(nShared) + "?wqt="), std::string::npos);
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/admin_analysis.png").c_str());
    else
        qtest::SaveScreenshot((m_sDir + "/admin_analysis.png").c_str());

    Click(pDlg->FindWindow(6250));
    EXPECT_TRUE(pDlg->IsRepaired());
    EXPECT_NE(pDlg->GetReport().find("Database repair results"), std::string::npos);
    EXPECT_NE(pDlg->GetReport().find("Removing invalid reference on entry: Apfel"), std::string::npos);
    // Of the two nodes sharing the ID, the German sense is the one that must get another.
    EXPECT_NE(pGermanSense->GetID(), nShared);
    // Two references remain after one was added and one removed, so the term base's own two
    // outlive the repair.
    EXPECT_EQ(pRefs->GetNumRefEntries(), 2u);
    EXPECT_TRUE(tb.doc.IsDirty());
    // A second repair of the same analysis does nothing.
    const std::string sLog = pDlg->GetReport();
    qtest::PressButton(pDlg, 6250);
    EXPECT_EQ(pDlg->GetReport(), sLog);

    const std::string sFile = m_sDir + "/report.html";
    std::wstring sDefault;
    // Stands in for the file chooser: notes the name the dialog proposes, hands back the test's
    // path and returns true as for a confirmed choice.
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>& aPaths) {
        sDefault = r.sDefaultFile;
        aPaths = {wxString::FromUTF8(sFile).ToStdWstring()};
        return true;
    });
    qtest::PressButton(pDlg, 6251);
    EXPECT_EQ(sDefault, tLocText("ADMIN_FILENAME_REPAIR"));
    EXPECT_EQ(qtest::ReadFile(sFile), pDlg->GetReport());

    // The information page leaves nothing to save.
    qtest::PressButton(pDlg, 6252);
    EXPECT_NE(pDlg->GetReport().find("Next ID: "), std::string::npos);
    // Emptied first so that the count below covers this one press and not the prompts gathered
    // since the start.
    aMessages.clear();
    qtest::PressButton(pDlg, 6251);
    EXPECT_EQ(aMessages.size(), 1u);

    // The two switches, clicked on the display, and off again when the
    // dialog goes.
    auto* pShowIDs = dynamic_cast<wxCheckBox*>(pDlg->FindWindow(6255));
    auto* pAdvanced = dynamic_cast<wxCheckBox*>(pDlg->FindWindow(6256));
    Click(pShowIDs);
    Click(pAdvanced);
    EXPECT_TRUE(pShowIDs->GetValue());
    EXPECT_TRUE(g_bShowIDs);
    EXPECT_TRUE(pAdvanced->GetValue());
    EXPECT_TRUE(g_bAdminAdvanced);
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/admin_repair.png").c_str());
    else
        qtest::SaveScreenshot((m_sDir + "/admin_repair.png").c_str());

    // Close hides; the frame destroys the dialog with the document.
    qtest::PressButton(pDlg, wxID_OK);
    EXPECT_FALSE(pDlg->IsShown());
    m_pFrame->OnDocumentChanged(nullptr);
    g_App.AppSetDoc(nullptr);
    wxCommandEvent e(wxEVT_MENU, 26197);
    m_pFrame->GetEventHandler()->ProcessEvent(e);
    qtest::PumpEvents(20);
    // Read from the frame again instead of through pDlg, which may be gone since the document
    // change; deleting a null pointer does nothing. With the dialog gone, both global switches
    // must be off.
    delete m_pFrame->m_pAdminDialog;
    m_pFrame->m_pAdminDialog = nullptr;
    EXPECT_FALSE(g_bShowIDs);
    EXPECT_FALSE(g_bAdminAdvanced);
}

TEST_F(AdminDialog, TheDuplicateLinkRunsTheIDOnlyAnalysisAndForeignLinksAreRefused)
{
    tcSaveTermbase tb;
    OpenFrame();
    g_App.AppSetDoc(&tb.doc);
    CDlgAdmin* pDlg = OpenFromTheToolsMenu();
    ASSERT_NE(pDlg, nullptr);
    // The return value only says that the link is one of the dialog's own: it is true even without
    // the token. Whether anything ran shows in IsAnalysed.
    EXPECT_TRUE(pDlg->OnLinkClicked(L"vantor://ANALYZE_DUP_IDS/"));
    EXPECT_FALSE(pDlg->IsAnalysed()) << "a link without the token runs nothing";
    EXPECT_TRUE(pDlg->OnLinkClicked(wxString(L"vantor://ANALYZE_DUP_IDS/") + tLinkTokenSuffix()));
    EXPECT_TRUE(pDlg->IsAnalysed());
    EXPECT_NE(pDlg->GetReport().find("Problems with homonym numbers: 0"), std::string::npos);
    EXPECT_TRUE(pDlg->OnLinkClicked(wxString(L"vantor://FILTER_NODE_ID/424242") + tLinkTokenSuffix()));
    EXPECT_FALSE(pDlg->OnLinkClicked(L"vantor://SOMETHING_ELSE/"));
    m_pFrame->OnDocumentChanged(nullptr);
    g_App.AppSetDoc(nullptr);
}

namespace
{
// A document source with check-outs that only counts its document locks.
class tcLockCountingIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return L""; }
    // Counts refused requests too, while m_bHeld follows the answer given. One refusal and one
    // grant therefore make two locks but a single unlock.
    bool RequestDocLock() override
    {
        ++m_nLocks;
        m_bHeld = m_bGrant;
        return m_bGrant;
    }
    bool RequestDocUnlock() override
    {
        ++m_nUnlocks;
        m_bHeld = false;
        return true;
    }
    bool m_bGrant = true;
    bool m_bHeld = false;
    int m_nLocks = 0;
    int m_nUnlocks = 0;
};
}

TEST_F(AdminDialog, TheRepairHoldsTheDocumentLockOnlyWhileItRuns)
{
    tcSaveTermbase tb;
    auto* pRefs = dynamic_cast<tcReferences*>(tb.pGerman->GetChild(0)->GetChild(0)->GetChild(0));
    ASSERT_NE(pRefs, nullptr);
    pRefs->AddRefEntry(88888, 1);
    OpenFrame();
    tcLockCountingIO io;
    _tGUID type;
    // Remembers whether the types were there already, so that the end of the test unregisters only
    // what it registered. The lookup also fills in the type, hence its repetition after
    // registering.
    const bool bRegistered = g_pIORegistry && g_pIORegistry->GetIOTypeFromTag(L"cached", type);
    if (!bRegistered)
        tRegisterIOTypes();
    ASSERT_TRUE(g_pIORegistry && g_pIORegistry->GetIOTypeFromTag(L"cached", type));
    io.SetDatasourceType(type);
    io.SetDoc(&tb.doc);
    g_App.AppSetDoc(&tb.doc);
    g_App.AppSetIO(&io);
    tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int) { return wxOK; });
    // Built directly, without the menu. Declared after the term base and the IO, it is destroyed
    // before both.
    CDlgAdmin dlg(m_pFrame, &tb.doc);
    dlg.Analyze();
    ASSERT_EQ(dlg.m_apInvalidRefs.size(), 1u);

    // Refused: nothing changes and nothing is to be released.
    io.m_bGrant = false;
    const std::string sBefore = dlg.GetReport();
    // A refusal must leave the analysis usable: the dialog does not count as repaired, so the next
    // call can still do the work.
    dlg.Repair();
    EXPECT_EQ(io.m_nLocks, 1);
    EXPECT_EQ(io.m_nUnlocks, 0);
    EXPECT_FALSE(dlg.IsRepaired());
    EXPECT_EQ(dlg.GetReport(), sBefore);

    io.m_bGrant = true;
    dlg.Repair();
    // The counters run on from the refused attempt: one request then and one now, with only the
    // granted one released.
    EXPECT_EQ(io.m_nLocks, 2);
    EXPECT_EQ(io.m_nUnlocks, 1) << "released when the repair ends";
    EXPECT_FALSE(io.m_bHeld);
    EXPECT_TRUE(dlg.IsRepaired());
    g_App.AppSetIO(nullptr);
    g_App.AppSetDoc(nullptr);
    if (!bRegistered)
        tUnregisterIOTypes();
}
