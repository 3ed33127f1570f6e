// The log-on dialog and the document log-on, driven under the test display;
// the missing-font message; the question before a document goes; the
// labels of the recent-documents menu.
#include "../../support/vkFrameFixture.h"

#include "foundation/vkPrompt.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"
#include "services/vkMRU.h"
#include "services/vkServiceHooks.h"
#include "settings/vkOptions.h"
#include "users/vkDlgLogon.h"
#include "shell/vkDocumentOpen.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"

#include "../../support/DocTestSupport.h"

#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>

namespace
{
// Drives the log-on dialog, the unsaved-changes question, the missing-font text and the
// recent-files menu without a person at the screen. The fixture holds a document with one user and
// enabled user management; a test gives its steps to Drive, calls the log-on function, and the
// prompt layer hands each dialog to the next step. Enter fills the fields and presses OK, while a
// dialog beyond the last step is cancelled. The prompt hooks, options and service hooks are shared
// by the process, so they are put back after use.
class Logon : public tcFrameTest
{
protected:
    void SetUp() override
    {
        tcFrameTest::SetUp();
        // The base may skip the test, and its return does not end this method; the skip has to be
        // asked for here before the document is made.
        if (IsSkipped())
            return;
        m_Doc.CreateDoc(L"test");
        m_pUsers = m_Doc.GetUserManager();
        m_pUsers->AddUser(L"anna", L"secret", L"Anna", L"", nullptr);
        m_pUsers->SetEnabled(true);
    }
    void TearDown() override
    {
        // The installed driver captures this fixture, so it is removed before the fixture goes
        // away. This also runs after a skipped set-up, where m_pUsers is still null.
        tPromptSetDialogDriver(nullptr);
        tPromptSetAnswerer(nullptr);
        tPromptSetNoUserInteraction(false);
        // The user manager came from the document, so the log-off has to come before DeleteDoc.
        if (m_pUsers)
            m_pUsers->Logoff(false);
        m_Doc.DeleteDoc();
        tcFrameTest::TearDown();
    }
    // Each step sees the shown dialog, may fill it and ends it.
    void Drive(std::vector<std::function<void(CDlgLogon*)>> aSteps)
    {
        // Starting again at zero lets a test call Drive several times and check the number of
        // dialogs of each part by itself. Drive({}) cancels the first dialog, so a count of 0
        // afterwards means that none was shown.
        m_nShown = 0;
        // The steps are copied because the dialogs come after Drive has returned. What a step
        // itself captures by reference must live until the driver is replaced.
        tPromptSetDialogDriver([this, aSteps](wxDialog* pDialog) {
            auto* pDlg = dynamic_cast<CDlgLogon*>(pDialog);
            ASSERT_NE(pDlg, nullptr);
            const size_t n = static_cast<size_t>(m_nShown++);
            if (n < aSteps.size())
                aSteps[n](pDlg);
            else
                pDlg->EndModal(wxID_CANCEL);
        });
    }
    static void Enter(CDlgLogon* p, const wchar_t* sUser, const wchar_t* sPassword)
    {
        p->m_pUserName->SetValue(sUser);
        p->m_pPassword->SetValue(sPassword);
        // OK is sent as a button event so that the dialog's own handling of the button runs; a
        // bare EndModal would pass it by.
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(p);
        p->ProcessWindowEvent(ok);
    }
    tcDocument m_Doc;
    tcUserManager* m_pUsers = nullptr;
    int m_nShown = 0;
};
}

TEST_F(Logon, DialogPrefillsFocusesAndWipesItsCopyOfThePassword)
{
    struct tsSeen
    {
        std::wstring sUser, sPassword;
        bool bPasswordFocused = false;
        long nFrom = 0, nTo = 0;
    } seen;
    // Kept so that the dialog's members can be looked at after the call has returned.
    CDlgLogon* pShown = nullptr;
    Drive({[&](CDlgLogon* p) {
        pShown = p;
        seen.sUser = p->m_pUserName->GetValue().ToStdWstring();
        seen.sPassword = p->m_pPassword->GetValue().ToStdWstring();
        seen.bPasswordFocused = wxWindow::FindFocus() == p->m_pPassword;
        p->m_pPassword->GetSelection(&seen.nFrom, &seen.nTo);
        Enter(p, L"bob", L"sixsix");
    }});
    std::wstring sUser = L"anna", sPassword = L"old";
    ASSERT_TRUE(GetUserNameAndPassword(nullptr, sUser, sPassword, L"Log on"));
    EXPECT_EQ(seen.sUser, L"anna");
    EXPECT_EQ(seen.sPassword, L"old");
    EXPECT_TRUE(seen.bPasswordFocused);
    // The prefilled password "old" is selected from 0 to 3, as a whole, so typing replaces it.
    EXPECT_EQ(seen.nFrom, 0);
    EXPECT_EQ(seen.nTo, 3);
    EXPECT_EQ(sUser, L"bob");
    EXPECT_EQ(sPassword, L"sixsix");
    // The dialog is destroyed later; its copy is wiped already.
    ASSERT_NE(pShown, nullptr);
    // Six characters were typed, so six filler letters stand in both the member and the field: the
    // length stays and the text is gone.
    EXPECT_EQ(pShown->m_sPassword, L"DDDDDD");
    EXPECT_EQ(pShown->m_pPassword->GetValue(), "DDDDDD");
    // Pending destruction may happen in here, so pShown must not be used from this line on.
    qtest::PumpEvents(5);

    // Without a remembered name the user-name field has the focus; Cancel
    // leaves the caller's strings alone.
    bool bUserFocused = false;
    Drive({[&](CDlgLogon* p) {
        bUserFocused = wxWindow::FindFocus() == p->m_pUserName;
        p->m_pUserName->SetValue("x");
        p->EndModal(wxID_CANCEL);
    }});
    // The name is empty this time, which moves the focus to the name field. The typed "x" must not
    // reach sEmpty, because the dialog ends with Cancel.
    std::wstring sEmpty, sPw = L"keep";
    EXPECT_FALSE(GetUserNameAndPassword(nullptr, sEmpty, sPw, L"Log on"));
    EXPECT_TRUE(bUserFocused);
    EXPECT_EQ(sEmpty, L"");
    EXPECT_EQ(sPw, L"keep");
    EXPECT_EQ(Log().find("sixsix"), std::string::npos);
}

TEST_F(Logon, DocumentLogOnRetriesUntilItSucceedsOrIsCancelled)
{
    // Wrong, then right: two dialogs, the second prefilled with what was typed.
    // The second one says why it is back; the first one says nothing.
    std::wstring sSecondUser;
    std::vector<wxString> aMessages;
    // A hidden message label counts as no message, whatever text it holds.
    const auto tMessage = [](CDlgLogon* p) { return p->m_pMessage->IsShown() ? p->m_pMessage->GetLabel() : wxString(); };
    Drive({[&](CDlgLogon* p) {
               aMessages.push_back(tMessage(p));
               // The name is typed in capitals although the user was added as "anna": the second
               // dialog logs on with the same spelling, so case does not matter in the name.
               Enter(p, L"ANNA", L"Wr0ngPw");
           },
           [&](CDlgLogon* p) {
               aMessages.push_back(tMessage(p));
               sSecondUser = p->m_pUserName->GetValue().ToStdWstring();
               Enter(p, L"ANNA", L"secret");
           }});
    // Empty credentials mean that nothing was handed in, so the first dialog comes without a
    // refusal.
    EXPECT_TRUE(tDoDocumentAuthentication(&m_Doc, L"", L""));
    EXPECT_EQ(m_nShown, 2);
    EXPECT_EQ(sSecondUser, L"ANNA");
    ASSERT_EQ(aMessages.size(), 2u);
    EXPECT_EQ(aMessages[0], "");
    EXPECT_EQ(aMessages[1], "Log-on refused: wrong user name or password");
    ASSERT_NE(m_pUsers->GetLoggedOnUser(), nullptr);
    // Logged on already: no dialog.
    Drive({});
    EXPECT_TRUE(tDoDocumentAuthentication(&m_Doc, L"", L""));
    EXPECT_EQ(m_nShown, 0);
    m_pUsers->Logoff(false);

    // Cancel answers the allow-without-log-on flag.
    for (bool bAllow : {true, false})
    {
        // With the flag set a cancelled log-on still lets the document open, without it the answer
        // is false. Either way one dialog is shown and nobody is logged on.
        m_pUsers->m_bAllowWithoutLogon = bAllow;
        Drive({});
        EXPECT_EQ(tDoDocumentAuthentication(&m_Doc, L"", L""), bAllow);
        EXPECT_EQ(m_nShown, 1);
        EXPECT_EQ(m_pUsers->GetLoggedOnUser(), nullptr);
    }
    // The caller's correct credentials need no dialog.
    Drive({});
    EXPECT_TRUE(tDoDocumentAuthentication(&m_Doc, L"Anna", L"secret"));
    EXPECT_EQ(m_nShown, 0);
    m_pUsers->Logoff(false);
    // Without a user a wrong password answers the flag, without a dialog.
    tPromptSetNoUserInteraction(true);
    // The counter is raised next to the prompt layer's own switch and lowered straight after the
    // call, since other code shares it.
    ++g_nNoUserInteraction;
    m_pUsers->m_bAllowWithoutLogon = false;
    EXPECT_FALSE(tDoDocumentAuthentication(&m_Doc, L"anna", L"nope"));
    --g_nNoUserInteraction;
    EXPECT_EQ(m_nShown, 0);
    const std::string sLog = Log();
    // Neither the right password nor one of the refused ones may appear in the log.
    EXPECT_EQ(sLog.find("secret"), std::string::npos);
    EXPECT_EQ(sLog.find("Wr0ngPw"), std::string::npos);
    EXPECT_EQ(sLog.find("nope"), std::string::npos);
}

TEST_F(Logon, GivenCredentialsThatFailBringTheDialogBackSayingWhy)
{
    // Handed-in credentials refused: the first dialog already says why.
    wxString sShown;
    Drive({[&](CDlgLogon* p) {
        sShown = p->m_pMessage->IsShown() ? p->m_pMessage->GetLabel() : wxString();
        Enter(p, L"anna", L"secret");
    }});
    // An unknown name gets the same text as a wrong password. The dialog's step then logs on as
    // anna, which makes the call succeed.
    EXPECT_TRUE(tDoDocumentAuthentication(&m_Doc, L"nobody", L"secret"));
    EXPECT_EQ(m_nShown, 1);
    EXPECT_EQ(sShown, "Log-on refused: wrong user name or password");
    m_pUsers->Logoff(false);
    // Cancel where the document allows it: open, read-only.
    m_pUsers->m_bAllowWithoutLogon = true;
    Drive({});
    EXPECT_TRUE(tDoDocumentAuthentication(&m_Doc, L"", L""));
    // The answer depends on user management being enabled as well as on nobody being logged on:
    // the same document gives false once it is switched off below.
    EXPECT_TRUE(tOpenedWithoutLogon(&m_Doc));
    m_pUsers->SetEnabled(false);
    EXPECT_FALSE(tOpenedWithoutLogon(&m_Doc)) << "without user management nobody needs to log on";
}

TEST_F(Logon, WhileTheStressTestsRunTheirConfiguredUserLogsOnWithoutADialog)
{
    tsStressTestHooks hooks;
    hooks.fRunning = [] { return true; };
    std::wstring sTestPassword = L"secret";
    // The password is captured by reference, so the later change to "wrong" also reaches the copy
    // of the hooks stored in tServiceHooks.
    hooks.fLogon = [&](std::wstring& sUser, std::wstring& sPassword) {
        sUser = L"Anna";
        sPassword = sTestPassword;
    };
    tServiceHooks().StressTests = hooks;
    Drive({});
    EXPECT_TRUE(tDoDocumentAuthentication(&m_Doc, L"", L""));
    EXPECT_EQ(m_nShown, 0);
    ASSERT_NE(m_pUsers->GetLoggedOnUser(), nullptr);
    EXPECT_NE(Log().find("Attempt monkey login"), std::string::npos);
    m_pUsers->Logoff(false);
    // A configured password that fails leaves the ordinary dialog.
    sTestPassword = L"wrong";
    Drive({});
    m_pUsers->m_bAllowWithoutLogon = false;
    EXPECT_FALSE(tDoDocumentAuthentication(&m_Doc, L"", L""));
    // The refused test password leads to one dialog, which the empty step list cancels; with the
    // flag off the result is false.
    EXPECT_EQ(m_nShown, 1);
    // The stored hooks refer to a local string of this test, so they are replaced before it ends.
    tServiceHooks().StressTests = tsStressTestHooks();
    EXPECT_EQ(Log().find("secret"), std::string::npos);
}

TEST_F(Logon, MissingFontsAreListedWithTheirStyles)
{
    // A document without style sets names no font.
    EXPECT_EQ(tBuildMissingFontsText(&m_Doc), L"");
    EXPECT_EQ(tBuildMissingFontsText(nullptr), L"");
    // The check leaves its name in the log even when it finds nothing to report.
    CheckFonts(&m_Doc);
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("CheckFonts"), std::string::npos);
    EXPECT_EQ(sLog.find("Have missing fonts"), std::string::npos);
}

TEST_F(Logon, DirtyDocumentQuestionTable)
{
    tcTestFrame* pFrame = OpenFrame();
    // No recovery copy can be written below a file: a batch run's changed
    // document then stays.
    const std::string sFile = qtest::MakeTempDir("dirty-question") + "/file";
    // A plain file stands where a parent folder is needed, so creating "Backups" below it fails.
    qtest::WriteFile(sFile, "not a folder");
    const std::wstring sOldBackups = g_Options.m_sBackupFolder;
    g_Options.m_sBackupFolder = wxString::FromUTF8(sFile + "/Backups").ToStdWstring();
    // Each row gives the state, the answer and what must follow. Clean documents pass without a
    // question. For a changed one No passes without saving, Cancel stops, and Yes gives the result
    // of the save. In a batch run nothing is asked, and the changed document stays because its
    // recovery copy fails.
    struct tsCase
    {
        bool bDirty;
        bool bBatch;
        int nAnswer;
        bool bSaves;
        bool bResult;
        int nAsked;
    } aCases[] = {
        {false, false, wxYES, true, true, 0},  {true, false, wxNO, true, true, 1},
        {true, false, wxCANCEL, true, false, 1}, {true, false, wxYES, true, true, 1},
        {true, false, wxYES, false, false, 1},  {true, true, wxCANCEL, true, false, 0},
        {false, true, wxCANCEL, true, true, 0},
    };
    for (const auto& c : aCases)
    {
        int nAsked = 0, nSaved = 0;
        tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) {
            ++nAsked;
            return c.nAnswer;
        });
        pFrame->fnSave = [&] {
            ++nSaved;
            return c.bSaves;
        };
        tcDocument doc;
        doc.CreateDoc(L"x");
        if (c.bDirty)
            doc.SetDirty();
        g_App.AppSetDoc(&doc);
        tPromptSetNoUserInteraction(c.bBatch);
        EXPECT_EQ(pFrame->TakeCareOfDirtyDocument(), c.bResult) << c.nAnswer << c.bBatch;
        EXPECT_EQ(nAsked, c.nAsked);
        // A save is expected only if the question was really asked: the first row has wxYES as its
        // answer but a clean document, so it counts 0.
        EXPECT_EQ(nSaved, c.nAnswer == wxYES && c.nAsked ? 1 : 0);
        tPromptSetNoUserInteraction(false);
        // The application lets go of the document before it is deleted, as doc is local to this
        // turn of the loop.
        g_App.AppSetDoc(nullptr);
        doc.DeleteDoc();
    }
    // The function refers to variables of the loop that are gone by now.
    pFrame->fnSave = nullptr;
    g_Options.m_sBackupFolder = sOldBackups;
    // While all entries load nothing is asked and the answer is no.
    g_bLoadAllInProgress = true;
    EXPECT_FALSE(pFrame->TakeCareOfDirtyDocument());
    EXPECT_FALSE(pFrame->TryCloseCurrentDocument());
    g_bLoadAllInProgress = false;
    // With nothing open closing succeeds at once.
    EXPECT_TRUE(pFrame->TryCloseCurrentDocument());
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("Abandoning TakeCareOfDirtyDocument as we are in the middle of a LoadAll"), std::string::npos);
    EXPECT_NE(sLog.find("the unsaved changes could not be kept in a recovery copy (The backup folder could not be "
                        "created.); not closing"),
              std::string::npos);
}

TEST_F(Logon, RecentLabelsShowTheSourceWithoutItsTypeAndShortenPastSixtyEightCharacters)
{
    // The type "wqdict|" takes 7 characters, so 75 in all leave 68 to show, which still fit. One
    // more gives 69, shortened to three dots and the last 65, again 68.
    const std::wstring s68 = L"wqdict|" + std::wstring(68, L'a');
    const std::wstring s69 = L"wqdict|" + std::wstring(68, L'a') + L"b";
    ASSERT_EQ(s68.size(), 75u);
    EXPECT_EQ(tRecentMenuLabel(s68), s68.substr(7));
    EXPECT_EQ(tRecentMenuLabel(s69), L"..." + s69.substr(s69.size() - 65));

    CFrameWindow* pFrame = OpenFrame();
    auto* pMenu = new wxMenu;
    pFrame->m_pMenuRecent = pMenu;
    pFrame->m_pMRU->m_asFiles.clear();
    pFrame->UpdateMRUMenu();
    // An empty list still gives one item, which cannot be chosen.
    ASSERT_EQ(pMenu->GetMenuItemCount(), 1u);
    EXPECT_FALSE(pMenu->IsEnabled(26014));
    // Added from 12 down to 1, so that 1 is the most recent; the two long names then go on top.
    // Position 2 therefore shows file 1 and position 9 file 8.
    for (int i = 12; i >= 1; --i)
        pFrame->m_pMRU->AddFile((L"wqdict|/d/" + std::to_wstring(i) + L"&x").c_str());
    pFrame->m_pMRU->AddFile(s69.c_str());
    pFrame->m_pMRU->AddFile(s68.c_str());
    pFrame->UpdateMRUMenu();
    // Fourteen files were added, but the menu shows twelve.
    ASSERT_EQ(pMenu->GetMenuItemCount(), 12u);
    EXPECT_EQ(pMenu->FindItemByPosition(0)->GetItemLabel(), wxString(L"&1. " + s68.substr(7)));
    EXPECT_EQ(pMenu->FindItemByPosition(1)->GetItemLabel(), wxString(L"&2. " + tRecentMenuLabel(s69)));
    EXPECT_EQ(pMenu->FindItemByPosition(2)->GetItemLabel(), "&3. /d/1&&x");
    // From the tenth on the items carry no number.
    EXPECT_EQ(pMenu->FindItemByPosition(9)->GetItemLabel(), "/d/8&&x");
    // The test owns this menu, so the frame forgets it before it is deleted.
    pFrame->m_pMenuRecent = nullptr;
    delete pMenu;
}

TEST(MissingFonts, MessageNamesEachFontOnceAndEachStyleThatUsesIt)
{
    qdoc::tcTestDoc d(false);
    auto* pSet = new tcStyles(L"Main");
    d.doc.AddStyleSet(pSet);
    tCreateDefaultStyles(&d.doc, pSet);
    // The default styles name fonts of their own, which may be missing on the test machine;
    // emptied, they leave just the fonts set below.
    for (unsigned i = 0; i < pSet->GetNumStyles(); ++i)
        pSet->GetStyle(i)->sFont.clear();
    // Two missing fonts used by three element styles.
    std::vector<tcStyleElement*> apElementStyles;
    for (unsigned i = 0; i < pSet->GetNumStyles() && apElementStyles.size() < 3; ++i)
        if (pSet->GetStyle(i)->GetType() == STYLE_ELEMENT)
            apElementStyles.push_back(static_cast<tcStyleElement*>(pSet->GetStyle(i)));
    ASSERT_EQ(apElementStyles.size(), 3u);
    apElementStyles[0]->sFont = L"NoSuchFace Qz9";
    apElementStyles[1]->sFont = L"NoSuchFace Qz9";
    apElementStyles[2]->sFont = L"Other Missing Face";
    g_LocEngine.SetLocString("GENERIC_ELEMENT", L"Element");
    const std::wstring s = tBuildMissingFontsText(&d.doc);
    // Searching backwards from position 0 can only match at the start, so this checks how the text
    // begins: each font once, although two styles use the first.
    ASSERT_EQ(s.rfind(L"The following fonts used in the document are not present:\n\nNoSuchFace Qz9\nOther Missing "
                      L"Face\n\nFields using these fonts",
                      0),
              0u)
        << s;
    const std::wstring sFirst = L"NoSuchFace Qz9, Styleset:Main, Element:" +
                                std::wstring(apElementStyles[0]->pElement->GetName()) + L"\n";
    EXPECT_NE(s.find(L"Tools/Options.)\n\n" + sFirst), std::wstring::npos) << s;
    size_t nStyleLines = 0;
    for (size_t n = s.find(L", Styleset:Main, "); n != std::wstring::npos; n = s.find(L", Styleset:Main, ", n + 1))
        ++nStyleLines;
    // One line for each style and not for each font: three styles, two fonts.
    EXPECT_EQ(nStyleLines, 3u);
}
