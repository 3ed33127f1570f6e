// Opening a served document from the real frame: File/Open's type, the
// address dialog and the log-on dialog typed into as a user would, then the
// entry list read back from the section window.
#include "vkClientFixture.h"

#include "../../support/vkFrameFixture.h"
#include "../../support/vkDialogKeys.h"

#include "foundation/vkPrompt.h"
#include "settings/vkOptions.h"
#include "panels/Section_Attributes.h"
#include "section/Section.h"
#include "server/ClientIO.h"
#include "services/vkTextInput.h"
#include "users/vkDlgLogon.h"
#include "services/vkWindowList.h"

#include <gtest/gtest.h>

#include <wx/stattext.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

using namespace qserver;

namespace
{
// The value only has to be the same where the type is registered and where DoFileOpen asks for it.
const _tGUID g_TestClientGUID = {{0x5B, 0x3E, 0x71, 0x0C, 0x2D, 0x94, 0x4A, 0x61, 0x8E, 0x07, 0xC4, 0x19, 0xA2, 0x6F,
                                  0x30, 0x18}};

// Each test gets a served program of its own on a free port, with the client's data source
// registered under the test's GUID before the frame opens. Tests install a dialog driver, a
// callback that is handed each dialog and must close it, and then call DoFileOpen.
class ClientOpenDialog : public tcRegistryFrameTest
{
protected:
    void SetUp() override
    {
        tcRegistryFrameTest::SetUp();
        // A skip in the base class returns only from the base's SetUp, so it has to be checked
        // here, or a server would be started for a test that does not run.
        if (IsSkipped())
            return;
        sDir = qtest::MakeTempDir("client-open");
        {
            // The local termbase is needed only to write the file; it is gone before the server
            // starts, and only the path in sDoc is kept.
            std::unique_ptr<tcServedTermbase> pLocal;
            sDoc = WriteFixture(sDir, pLocal, WithUsers());
        }
        nPort = static_cast<unsigned>(qtest::FreeLoopbackPort());
        StartServedProgram(sDir, sDoc, nPort, 1, pProgram);
        m_Registry.RegisterIO(g_TestClientGUID, 0x117, L"wqclient", L"Open document by connecting to daDoravi",
                              &tAllocateClientIO, &tSelectDatasource_WQClient);
        // Message boxes answer their default.
        tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int nDefault) { return nDefault; });
        OpenFrame();
    }
    void TearDown() override
    {
        // The drivers capture locals of the test body by reference, and those no longer exist
        // here, so the driver goes before the base class closes anything that might show a dialog.
        // The server is stopped last, so that it still answers while the frame is taken down.
        // After a skipped SetUp, pProgram is empty and resetting it does nothing.
        tPromptSetDialogDriver(nullptr);
        tcRegistryFrameTest::TearDown();
        pProgram.reset();
    }
    // Called from SetUp, not from a constructor, so a derived fixture's override takes effect.
    virtual bool WithUsers() const { return true; }


    std::string sDir, sDoc;
    unsigned nPort = 0;
    std::unique_ptr<tcRunningProgram> pProgram;
};
}

TEST_F(ClientOpenDialog, TheTypedAddressAndARetriedLogOnOpenTheServedEntries)
{
    int nLogons = 0;
    std::string sTypedServer, sTypedPort;
    std::vector<wxString> aMessages;
    // One driver serves the whole opening: the log-on dialog is known by its class, the address
    // dialog by its two text fields with consecutive IDs, and other modal dialogs are simply
    // accepted.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        if (auto* pLogon = dynamic_cast<CDlgLogon*>(pDialog))
        {
            // Counted before use, so the first dialog is number 1 and gets the wrong password, and
            // the second gets the right one.
            ++nLogons;
            // Read before anything is typed. A hidden message is recorded as an empty string,
            // which is what the first dialog is expected to give.
            aMessages.push_back(pLogon->m_pMessage->IsShown() ? pLogon->m_pMessage->GetLabel() : wxString());
            // The retry comes with both fields empty.
            EXPECT_TRUE(pLogon->m_pUserName->GetValue().empty());
            EXPECT_TRUE(pLogon->m_pPassword->GetValue().empty());
            qtest::TypeInto(pLogon->m_pUserName, "Maria");
            qtest::TypeInto(pLogon->m_pPassword, nLogons == 1 ? "wrong" : "secret");
            if (nLogons <= 2)
                qtest::Shot(nLogons == 1 ? "client-logon.png" : "client-logon-refused.png");
            qtest::PressOK(pLogon);
            return;
        }
        auto* pServer = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD));
        auto* pPort = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD + 1));
        if (pServer && pPort)
        {
            qtest::TypeInto(pServer, "127.0.0.1");
            qtest::TypeInto(pPort, std::to_string(nPort));
            // Read back from the controls, so the checks below see what the simulated keys really
            // produced.
            sTypedServer = pServer->GetValue().ToStdString();
            sTypedPort = pPort->GetValue().ToStdString();
            qtest::Shot("client-address.png");
            qtest::PressOK(pDialog);
        }
        else if (pDialog->IsModal())
            // The font check's notice and the like.
            pDialog->EndModal(wxID_OK);
    });
    m_pFrame->DoFileOpen(g_TestClientGUID);
    // The fixture's document has two sections, and the opening counts as done when both windows
    // are there.
    ASSERT_TRUE(qtest::PumpUntil([&] { return tGetNumWQWindows() == 2; }, 30000));
    EXPECT_EQ("127.0.0.1", sTypedServer);
    EXPECT_EQ(std::to_string(nPort), sTypedPort);
    EXPECT_EQ(2, nLogons);
    // The retry says why it is back.
    ASSERT_EQ(2u, aMessages.size());
    EXPECT_EQ("", aMessages[0]);
    EXPECT_EQ("Log-on refused: wrong user name or password", aMessages[1]);
    EXPECT_EQ(L"127.0.0.1", tGetOptions()->GetStringS(L"/wqClient", L"Server", L""));
    EXPECT_EQ(std::to_wstring(nPort), tGetOptions()->GetStringS(L"/wqClient", L"Port", L""));
    auto* pIO = dynamic_cast<tcClientIO*>(g_App.GetCurrentIO());
    ASSERT_NE(nullptr, pIO);
    EXPECT_EQ(L"http://127.0.0.1:" + std::to_wstring(nPort) + L"/jsonrpc/", pIO->GetDatasource().ToStdWstring());
    CSection* pFirst = dynamic_cast<CSection*>(tGetWQWindow(0));
    ASSERT_NE(nullptr, pFirst);
    // The window can exist before its list is filled, so the row count is waited for rather than
    // checked once.
    ASSERT_TRUE(qtest::PumpUntil([&] { return pFirst->m_pEntryList->GetItemCount() == N_ENGLISH; }, 10000));
    // The blank after the number keeps a longer one such as en10001 from matching. First row, last
    // row and row count together show that the list arrived whole and in order.
    EXPECT_TRUE(pFirst->m_pEntryList->GetItemText(0).StartsWith(L"en1000 "));
    EXPECT_TRUE(pFirst->m_pEntryList->GetItemText(N_ENGLISH - 1).StartsWith(L"en1499 "));
    qtest::PumpEvents(300);
    qtest::Shot("client-opened.png");
}

TEST_F(ClientOpenDialog, ACancelledLogOnOpensNothing)
{
    // The address is accepted first, because the log-on dialog only comes after it; the cancel is
    // therefore tested at the second step of the opening.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        if (dynamic_cast<CDlgLogon*>(pDialog))
        {
            pDialog->EndModal(wxID_CANCEL);
            return;
        }
        auto* pServer = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD));
        auto* pPort = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD + 1));
        if (pServer && pPort)
        {
            pServer->SetValue("127.0.0.1");
            pPort->SetValue(std::to_string(nPort));
            qtest::PressOK(pDialog);
        }
    });
    m_pFrame->DoFileOpen(g_TestClientGUID);
    // Nothing is expected to appear, so there is no condition to wait for; a short pump lets late
    // events open a window if they wrongly would.
    qtest::PumpEvents(300);
    EXPECT_EQ(nullptr, g_App.GetCurrentDoc());
    EXPECT_EQ(nullptr, g_App.GetCurrentIO());
    EXPECT_EQ(0u, tGetNumWQWindows());
}

TEST_F(ClientOpenDialog, EmptiedFieldsGiveTheLoopbackNameAndPort80AndCancelKeepsTheSettings)
{
    // The order of the rows matters, since the settings carry over from one to the next. The first
    // turns empty fields into "localhost" and "80"; the second stores " host " with its blanks,
    // which also go into the address unchanged; the third is cancelled, so it expects the second
    // row's " host " and "8080" again.
    struct
    {
        const char* sServer;
        const char* sPort;
        bool bOK;
        const wchar_t* sAddress; // null: cancelled
        const wchar_t* sServerSetting;
        const wchar_t* sPortSetting;
    } aCases[] = {
        {"", "", true, L"http://localhost:80/jsonrpc/", L"localhost", L"80"},
        {" host ", "8080", true, L"http:// host :8080/jsonrpc/", L" host ", L"8080"},
        {"other", "1", false, nullptr, L" host ", L"8080"},
    };
    for (const auto& c : aCases)
    {
        tPromptSetDialogDriver([&](wxDialog* pDialog) {
            auto* pServer = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD));
            auto* pPort = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD + 1));
            if (!pServer || !pPort)
                return;
            pServer->SetValue(c.sServer);
            pPort->SetValue(c.sPort);
            if (c.bOK)
                qtest::PressOK(pDialog);
            else
                pDialog->EndModal(wxID_CANCEL);
        });
        // A text the dialog cannot produce, so a cancelled call that wrote to its output would
        // show.
        std::wstring sOut = L"untouched";
        EXPECT_EQ(c.bOK, tSelectDatasource_WQClient(sOut)) << c.sServer;
        EXPECT_EQ(c.sAddress ? std::wstring(c.sAddress) : std::wstring(L"untouched"), sOut);
        // The default "?" differs from every expected value, so a setting that was not stored
        // fails instead of matching by chance.
        EXPECT_EQ(c.sServerSetting, tGetOptions()->GetStringS(L"/wqClient", L"Server", L"?"));
        EXPECT_EQ(c.sPortSetting, tGetOptions()->GetStringS(L"/wqClient", L"Port", L"?"));
    }
}

namespace
{
// Same frame, server and registration, but the served document has no users. Tests written for the
// base fixture are not run again for this one.
class ClientOpenDialogWithoutUsers : public ClientOpenDialog
{
protected:
    bool WithUsers() const override { return false; }
};
} // namespace

TEST_F(ClientOpenDialogWithoutUsers, AServedDocumentThatNeedsNoLogOnOpensWithoutOne)
{
    std::vector<std::wstring> asMessages;
    // Replaces the answerer from SetUp, so that message boxes are kept as well as answered; any
    // that comes up during the opening is reported as a failure below.
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int nDefault) {
        asMessages.push_back(sText);
        return nDefault;
    });
    int nLogons = 0;
    std::wstring sAddressText;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        if (auto* pLogon = dynamic_cast<CDlgLogon*>(pDialog))
        {
            // Not expected here. Counting and cancelling it lets the test go on to fail at the
            // nLogons check instead of waiting on an open dialog.
            ++nLogons;
            pLogon->EndModal(wxID_CANCEL);
            return;
        }
        auto* pServer = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD));
        auto* pPort = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD + 1));
        if (pServer && pPort)
        {
            // Gathered before typing, from the dialog's direct text-control children, which
            // include the one that holds its explanation.
            for (wxWindow* p : pDialog->GetChildren())
                if (auto* pText = dynamic_cast<wxTextCtrl*>(p))
                    sAddressText += pText->GetValue().ToStdWstring() + L"\n";
            qtest::TypeInto(pServer, "127.0.0.1");
            qtest::TypeInto(pPort, std::to_string(nPort));
            qtest::PressOK(pDialog);
        }
        else if (pDialog->IsModal())
            pDialog->EndModal(wxID_OK);
    });
    m_pFrame->DoFileOpen(g_TestClientGUID);
    // A message also ends the wait, so a failed opening is reported at once and not after 30
    // seconds.
    ASSERT_TRUE(qtest::PumpUntil([&] { return tGetNumWQWindows() == 2 || !asMessages.empty(); }, 30000));
    // The address dialog names the menu item as the menu bar has it.
    EXPECT_NE(sAddressText.find(L"Tools > Start daDoravi"), std::wstring::npos) << sAddressText;
    EXPECT_EQ(0, nLogons);
    // Comes before the check of the window count, which would stop the test before the messages
    // that explain it were printed.
    for (const std::wstring& s : asMessages)
        ADD_FAILURE() << wxString(s).ToStdString();
    ASSERT_EQ(2u, tGetNumWQWindows());
    ASSERT_NE(nullptr, dynamic_cast<tcClientIO*>(g_App.GetCurrentIO()));
    CSection* pFirst = dynamic_cast<CSection*>(tGetWQWindow(0));
    ASSERT_NE(nullptr, pFirst);
    ASSERT_TRUE(qtest::PumpUntil([&] { return pFirst->m_pEntryList->GetItemCount() == N_ENGLISH; }, 10000));
    EXPECT_TRUE(pFirst->m_pEntryList->GetItemText(0).StartsWith(L"en1000 "));
    qtest::PumpEvents(300);
    qtest::Shot("client-opened-without-users.png");
}

namespace
{
// The served document opened through File > Open as a user does, its first
// window showing the entries; false (with the failure added) when it did
// not open.
bool OpenServedThroughTheDialog(tcTestFrame* pFrame, unsigned nPort, CSection*& pSection)
{
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        if (auto* pLogon = dynamic_cast<CDlgLogon*>(pDialog))
        {
            pLogon->EndModal(wxID_CANCEL);
            return;
        }
        auto* pServer = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD));
        auto* pPort = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD + 1));
        if (pServer && pPort)
        {
            qtest::TypeInto(pServer, "127.0.0.1");
            qtest::TypeInto(pPort, std::to_string(nPort));
            qtest::PressOK(pDialog);
        }
        else if (pDialog->IsModal())
            pDialog->EndModal(wxID_OK);
    });
    pFrame->DoFileOpen(g_TestClientGUID);
    const bool bOpen = qtest::PumpUntil([&] { return tGetNumWQWindows() == 2; }, 30000);
    // The driver refers to this function's nPort, so it must not outlive the call.
    tPromptSetDialogDriver(nullptr);
    // Null when the windows did not come, which the next condition tests before it touches the
    // list. If only the list fails to fill, the caller gets false with pSection still set.
    pSection = bOpen ? dynamic_cast<CSection*>(tGetWQWindow(0)) : nullptr;
    if (!pSection || !qtest::PumpUntil([&] { return pSection->m_pEntryList->GetItemCount() == N_ENGLISH; }, 10000))
    {
        ADD_FAILURE() << "the served document did not open";
        return false;
    }
    return true;
}

// The text box of the selected entry's English term on the attribute page.
wxTextCtrl* TermField(CSection* pSection)
{
    // Several fields can share the page, so node, attribute and visibility must all match; the
    // first such box is returned, or null when none is shown. The box belongs to the page, not to
    // the caller.
    for (tsF1Control& r : pSection->m_pAttributes1->m_aControls)
        if (r.pNode && r.pNode->GetElement() && r.pNode->GetElement()->GetID() == ID_EN && r.pText &&
            r.pText->IsShown() && r.idAttr == A_TERM)
            return r.pText;
    return nullptr;
}
} // namespace

// A key typed into a field of a served document without users says, once,
// that editing it needs users and where the serving program sets them; the
// field keeps its text, and once the document is closed the client's log
// stays quiet, its idle time too.
TEST_F(ClientOpenDialogWithoutUsers, AKeyInAFieldSaysOnceThatEditingNeedsUsersAndTheClosedDocumentStaysQuiet)
{
    std::vector<std::wstring> asMessages;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int nDefault) {
        asMessages.push_back(sText);
        return nDefault;
    });
    CSection* pSection = nullptr;
    ASSERT_TRUE(OpenServedThroughTheDialog(m_pFrame, nPort, pSection));
    // The page shows the selected entry, so the row is chosen first, and events are pumped before
    // TermField looks for the box.
    pSection->SelectListRow(0, false);
    pSection->m_pNotebook->SetSelection(0);
    qtest::PumpEvents(300);
    wxTextCtrl* pField = TermField(pSection);
    ASSERT_NE(nullptr, pField);
    const wxString sBefore = pField->GetValue();
    // Messages from the opening are dropped, so the count below covers the typing alone.
    asMessages.clear();
    // Interaction is allowed only while the keys are typed; both switches are set back right
    // after.
    tPromptSetNoUserInteraction(false);
    g_App.SetNoUserInteraction(false);
    {
        wxUIActionSimulator sim;
        pField->SetFocus();
        // Simulated keys go to whichever window has the focus, so they must wait until the field
        // has it.
        qtest::PumpUntil([&] { return wxWindow::FindFocus() == pField; }, 3000);
        sim.Char(WXK_END);
        // Events are pumped after each key, so a message raised per key would be counted three
        // times, where one is expected.
        for (char c : std::string("xyz"))
        {
            sim.Char(c);
            qtest::PumpEvents(200);
        }
        qtest::PumpEvents(300);
    }
    g_App.SetNoUserInteraction(true);
    tPromptSetNoUserInteraction(true);
    EXPECT_EQ(sBefore, pField->GetValue()) << "nothing typed is taken";
    ASSERT_EQ(1u, asMessages.size()) << "said once, at the first key";
    EXPECT_NE(asMessages[0].find(L"needs users"), std::wstring::npos) << wxString(asMessages[0]).utf8_string();
    EXPECT_NE(asMessages[0].find(L"Database > User management"), std::wstring::npos)
        << wxString(asMessages[0]).utf8_string();

    ASSERT_TRUE(m_pFrame->TryCloseCurrentDocument());
    // Taken after the close, so lines logged while the document was open or closing are left out
    // of the comparison.
    const size_t nClosedAt = qtest::ReadFile(m_sLog).size();
    // Past the idle time after which an open document would be polled.
    qtest::PumpEvents(33000);
    const std::string sAfter = qtest::ReadFile(m_sLog).substr(nClosedAt);
    EXPECT_EQ(sAfter.find("Client call"), std::string::npos) << sAfter;
    EXPECT_EQ(sAfter.find("Failed to query server status"), std::string::npos) << sAfter;
}
