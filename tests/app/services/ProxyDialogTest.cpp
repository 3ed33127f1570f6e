// The proxy settings dialog, shown modally under the test display: what it
// shows, what OK and Cancel store, and where the password goes.
#include "../../support/vkSettingsFixture.h"
#include "vkCaptureStdout.h"
#include "vkEnglishCatalogue.h"
#include "vkPressButton.h"
#include "vkScreenshot.h"

#include "foundation/vkCredentialStore.h"
#include "foundation/vkPrompt.h"
#include "services/vkDlgProxy.h"
#include "services/vkDlgUpdate.h"
#include "services/vkMessageBox.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace
{
// Drives the modal dialog without a user. Run installs a driver that fills the fields and presses
// a button, and afterwards m_sLog holds what was printed and m_asOtherBoxes the texts of message
// boxes that came up.
class ProxyDialog : public tcSettingsFileTest
{
protected:
    void SetUp() override
    {
        // Comes before the skip, because googletest calls TearDown after a skipped SetUp too, and
        // the base TearDown needs its SetUp to have run.
        tcSettingsFileTest::SetUp();
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        // The tests compare English texts, such as the title and the session-only message.
        qtest::LoadEnglishCatalogueOnce();
    }
    void TearDown() override
    {
        // Run removes its driver itself; this covers a Run left early by an exception. The driver
        // refers to locals of Run and must not outlive it.
        tPromptSetDialogDriver(nullptr);
        tcSettingsFileTest::TearDown();
    }
    // Shows the dialog modally; fDrive fills it and presses a button. Any
    // other dialog (a message box) is recorded and closed.
    int Run(const std::function<void(CDlgProxy*)>& fDrive)
    {
        // Declared out here because the capturing lambda's own result is the printed text. Each
        // Run replaces m_sLog but appends to m_asOtherBoxes, so after two runs the log is that of
        // the second alone.
        int nResult = 0;
        m_sLog = qtest::tCaptureStdout([&] {
            // Must be installed before ShowModal, which blocks until the dialog is ended. For the
            // same reason fDrive has to press a button, or Run does not return.
            tPromptSetDialogDriver([&](wxDialog* pDialog) {
                if (auto* pProxy = dynamic_cast<CDlgProxy*>(pDialog))
                    fDrive(pProxy);
                else
                {
                    // Looks at direct children only, so a text nested in a panel would not be
                    // recorded.
                    for (wxWindow* p : pDialog->GetChildren())
                        if (auto* pText = dynamic_cast<wxStaticText*>(p))
                            m_asOtherBoxes.push_back(pText->GetLabel().ToStdString(wxConvUTF8));
                    // Ends the box so that the code that opened it can carry on while the proxy
                    // dialog is still up.
                    pDialog->EndModal(wxID_OK);
                }
            });
            // Built inside the capture, so output from the constructor lands in m_sLog as well.
            CDlgProxy dialog(nullptr);
            nResult = dialog.ShowModal();
        });
        tPromptSetDialogDriver(nullptr);
        return nResult;
    }
    std::string m_sLog;
    std::vector<std::string> m_asOtherBoxes;
};
}  // namespace

// The settings file starts with the password in clear under proxypass. The dialog must show it,
// and it must have left the file for the credential store even though the dialog ends with Cancel.
TEST_F(ProxyDialog, ShowsTheStoredValuesWithThePasswordMasked)
{
    OpenSettings("[Settings]\nproxy=proxy.example:3128\nproxyuser=ann\nproxypass=old-clear-pw\n");
    std::wstring sProxy, sUser, sPassword;
    // Both flags start as the opposite of what is expected, so the checks fail if the driver never
    // ran.
    bool bMasked = false, bUserMasked = true;
    wxString sTitle;
    const int nResult = Run([&](CDlgProxy* p) {
        sTitle = p->GetTitle();
        sProxy = p->m_pProxy->GetValue().ToStdWstring();
        sUser = p->m_pUser->GetValue().ToStdWstring();
        sPassword = p->m_pPassword->GetValue().ToStdWstring();
        bMasked = p->m_pPassword->HasFlag(wxTE_PASSWORD);
        bUserMasked = p->m_pUser->HasFlag(wxTE_PASSWORD);
        // The control IDs and the member pointers must name the same three fields.
        EXPECT_EQ(p->FindWindow(ID_PROXY_ADDRESS), p->m_pProxy);
        EXPECT_EQ(p->FindWindow(ID_PROXY_USERNAME), p->m_pUser);
        EXPECT_EQ(p->FindWindow(ID_PROXY_PASSWORD), p->m_pPassword);
        // Taken only when the environment variable names a target file; a normal run skips it.
        if (const char* sShot = std::getenv("QUARN_SCREENSHOT"))
        {
            p->Raise();
            // Gives the raised dialog time to paint before the picture is taken.
            qtest::PumpEvents(300);
            qtest::SaveScreenshot(sShot);
        }
        qtest::PressButton(p, wxID_CANCEL);
    });
    EXPECT_EQ(nResult, wxID_CANCEL);
    EXPECT_EQ(sTitle, "Proxy settings");
    EXPECT_EQ(sProxy, L"proxy.example:3128");
    EXPECT_EQ(sUser, L"ann");
    EXPECT_EQ(sPassword, L"old-clear-pw");
    EXPECT_TRUE(bMasked);
    EXPECT_FALSE(bUserMasked);
    // The clear password of the older installation moved into the store.
    EXPECT_EQ(FileBytes().find("old-clear-pw"), std::string::npos);
    std::wstring s;
    ASSERT_TRUE(tCredentialStoreGet(L"/Settings", L"proxypass", s));
    EXPECT_EQ(s, L"old-clear-pw");
    EXPECT_EQ(m_sLog.find("old-clear-pw"), std::string::npos);
}

// An empty field means "keep what is stored", not "clear it". The first run empties user and
// password and changes only the address; the second changes user and password and leaves the
// address as the dialog filled it.
TEST_F(ProxyDialog, OkStoresOnlyTheFieldsThatAreNotEmpty)
{
    OpenSettings("[Settings]\nproxy=old.example:1\nproxyuser=ann\n");
    ASSERT_TRUE(tCredentialStoreSet(L"/Settings", L"proxypass", L"old-pw"));
    // Of the three stored values only old.example:1 is replaced; ann and old-pw survive their
    // emptied fields.
    EXPECT_EQ(Run([](CDlgProxy* p) {
                  p->m_pProxy->SetValue("new.example:8080");
                  p->m_pUser->SetValue("");
                  p->m_pPassword->SetValue("");
                  qtest::PressButton(p, wxID_OK);
              }),
              wxID_OK);
    EXPECT_EQ(Entry(L"/Settings", L"proxy"), "new.example:8080");
    EXPECT_EQ(Entry(L"/Settings", L"proxyuser"), "ann");
    std::wstring s;
    ASSERT_TRUE(tCredentialStoreGet(L"/Settings", L"proxypass", s));
    EXPECT_EQ(s, L"old-pw");

    // The address field is not touched here, so OK stores new.example:8080 again, which the update
    // dialog shows further down.
    EXPECT_EQ(Run([](CDlgProxy* p) {
                  p->m_pUser->SetValue("bob");
                  p->m_pPassword->SetValue("new-secret-pw");
                  qtest::PressButton(p, wxID_OK);
              }),
              wxID_OK);
    EXPECT_EQ(Entry(L"/Settings", L"proxyuser"), "bob");
    ASSERT_TRUE(tCredentialStoreGet(L"/Settings", L"proxypass", s));
    EXPECT_EQ(s, L"new-secret-pw");
    // Written at once, and the password nowhere in the file or the log.
    const std::string sFile = qtest::ReadFile(m_sFile);
    // Reads the file's bytes instead of asking for the entry, so a value held only in memory would
    // not pass.
    EXPECT_NE(sFile.find("proxyuser=bob"), std::string::npos) << sFile;
    EXPECT_EQ(sFile.find("new-secret-pw"), std::string::npos);
    // Not even the key may appear: the password belongs in the credential store alone.
    EXPECT_EQ(sFile.find("proxypass"), std::string::npos);
    // Covers the second run's output, the one in which this password was typed.
    EXPECT_EQ(m_sLog.find("new-secret-pw"), std::string::npos);
    // With a working store the password is saved without a message box, unlike in the tests that
    // use CREDENTIALS_NONE.
    EXPECT_TRUE(m_asOtherBoxes.empty());

    // The update dialog holds what was stored, for its transfer.
    CDlgUpdate* pUpdate = tShowUpdateDialog(nullptr);
    EXPECT_EQ(pUpdate->m_sProxy, L"new.example:8080");
    EXPECT_EQ(pUpdate->m_sProxyUser, L"bob");
    EXPECT_EQ(pUpdate->m_sProxyPassword, L"new-secret-pw");
    tCloseUpdateDialog();
    qtest::PumpEvents(20);
    // An idle pass lets wxWidgets delete windows that are queued for destruction before the
    // fixture is torn down.
    wxTheApp->ProcessIdle();
}

// All three fields are overwritten with values unlike the stored ones, so a single field saved in
// spite of Cancel would show.
TEST_F(ProxyDialog, CancelKeepsTheOldValues)
{
    OpenSettings("[Settings]\nproxy=old.example:1\nproxyuser=ann\n");
    ASSERT_TRUE(tCredentialStoreSet(L"/Settings", L"proxypass", L"old-pw"));
    EXPECT_EQ(Run([](CDlgProxy* p) {
                  p->m_pProxy->SetValue("typed.example:2");
                  p->m_pUser->SetValue("typed");
                  p->m_pPassword->SetValue("typed-pw");
                  qtest::PressButton(p, wxID_CANCEL);
              }),
              wxID_CANCEL);
    EXPECT_EQ(Entry(L"/Settings", L"proxy"), "old.example:1");
    EXPECT_EQ(Entry(L"/Settings", L"proxyuser"), "ann");
    std::wstring s;
    ASSERT_TRUE(tCredentialStoreGet(L"/Settings", L"proxypass", s));
    EXPECT_EQ(s, L"old-pw");
}

TEST_F(ProxyDialog, APasswordNoStoreTakesLastsForThisRunAndIsNeverWritten)
{
    // Chosen before the settings are opened, so that nothing read from the file can reach a store
    // first.
    tCredentialStoreUse(teCredentialBackend::CREDENTIALS_NONE);
    OpenSettings("[Settings]\nproxy=p.example:1\n");
    Run([](CDlgProxy* p) {
        p->m_pPassword->SetValue("pw-nowhere");
        qtest::PressButton(p, wxID_OK);
    });
    EXPECT_EQ(qtest::ReadFile(m_sFile).find("pw-nowhere"), std::string::npos);
    EXPECT_EQ(m_sLog.find("pw-nowhere"), std::string::npos);
    // Exactly one box tells the user about it. This is an ASSERT because the next line reads
    // element 0.
    ASSERT_EQ(m_asOtherBoxes.size(), 1u);
    EXPECT_NE(m_asOtherBoxes[0].find("for this session only"), std::string::npos) << m_asOtherBoxes[0];
    // With no store and nothing in the file, the value can only come from memory kept after the
    // dialog was destroyed.
    EXPECT_EQ(tReadProxySettings().sPassword, L"pw-nowhere");
    // Shown again, masked, when the dialog opens once more in this run.
    std::wstring sShown;
    // A second dialog object, cancelled, so it only shows what the first one left behind.
    Run([&](CDlgProxy* p) {
        sShown = p->m_pPassword->GetValue().ToStdWstring();
        qtest::PressButton(p, wxID_CANCEL);
    });
    EXPECT_EQ(sShown, L"pw-nowhere");
}

TEST_F(ProxyDialog, WithoutASettingsFileTheFieldsAreEmptyAndOkStoresNothing)
{
    tDeleteSettingsFile();
    // Starts as a non-empty text, so the later check for an empty field also proves that the
    // driver ran.
    std::wstring sProxy = L"x";
    Run([&](CDlgProxy* p) {
        sProxy = p->m_pProxy->GetValue().ToStdWstring();
        p->m_pPassword->SetValue("pw-without-file");
        qtest::PressButton(p, wxID_OK);
    });
    EXPECT_EQ(sProxy, L"");
    std::wstring s;
    // Without a settings file, OK must not put the password in the credential store either.
    EXPECT_FALSE(tCredentialStoreGet(L"/Settings", L"proxypass", s));
}

// Unlike the earlier test without a store, the file here begins with a clear password. It must
// vanish even though there is no store to move it to, and the newly typed one must stay in memory
// only.
TEST_F(ProxyDialog, WithoutAStoreTheNewPasswordLastsForTheRunAndNoPasswordStaysInTheFile)
{
    tCredentialStoreUse(teCredentialBackend::CREDENTIALS_NONE);
    OpenSettings("[Settings]\nproxy=p.example:1\nproxypass=old-clear-pw\n");
    Run([](CDlgProxy* p) {
        p->m_pPassword->SetValue("pw-nowhere");
        qtest::PressButton(p, wxID_OK);
    });
    // This run uses the new one; nothing is remembered without a store,
    // so the clear copy of an older installation is gone too.
    EXPECT_EQ(tReadProxySettings().sPassword, L"pw-nowhere");
    const std::string sFile = qtest::ReadFile(m_sFile);
    EXPECT_EQ(sFile.find("old-clear-pw"), std::string::npos) << sFile;
    // Only the password goes; the other settings in the file remain.
    EXPECT_NE(sFile.find("proxy=p.example:1"), std::string::npos) << sFile;
    EXPECT_EQ(sFile.find("pw-nowhere"), std::string::npos);
    ASSERT_EQ(m_asOtherBoxes.size(), 1u);

    // Once a store takes a password, the clear copy goes.
    tCredentialStoreUse(teCredentialBackend::CREDENTIALS_MEMORY);
    // The same settings file with a store that now accepts passwords: the new one is kept there,
    // and proxypass stays out of the file as a key as well as a value.
    Run([](CDlgProxy* p) {
        p->m_pPassword->SetValue("pw-kept");
        qtest::PressButton(p, wxID_OK);
    });
    EXPECT_EQ(qtest::ReadFile(m_sFile).find("proxypass"), std::string::npos);
    std::wstring s;
    ASSERT_TRUE(tCredentialStoreGet(L"/Settings", L"proxypass", s));
    EXPECT_EQ(s, L"pw-kept");
}
