/*
 * Checks where message boxes, file choosers, modal dialogs and the error report get their answer:
 * from an installed callback, from the caller's default or from a dialog's own event loop. The
 * tests install callbacks through free setter functions, call the prompt or report functions, and
 * compare what the callbacks recorded with what came back. The no-interaction switch and a call
 * from a worker thread both close the way to the callbacks. The fixture removes the callbacks
 * after each of its tests, while the support address and the crash-message flag are put back by
 * the tests that set them.
 */
#include "foundation/vkErrorReport.h"
#include "foundation/vkPrompt.h"

#include "vkCaptureStdout.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/defs.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using qtest::tCaptureStdout;

namespace
{
// Puts the prompt layer back as the tests found it.
class Prompt : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The installed lambdas capture locals of the test body by reference, so one that stayed
        // installed would write to dead variables at the next prompt.
        tPromptSetAnswerer(nullptr);
        tPromptSetFileAnswerer(nullptr);
        tPromptSetDialogDriver(nullptr);
        tPromptSetNoUserInteraction(false);
    }
};

// Holds copies of the strings, because the answerer is handed references that need not outlive the
// call.
struct tsMessageAsked
{
    std::wstring sText, sTitle;
    long nStyle;
};
}

TEST_F(Prompt, WithoutUserInteractionLogsTheKindAndAnswersTheDefault)
{
    int nAnswererCalls = 0;
    // This answerer says wxYES while every call below passes wxNO as its default, so the returned
    // value alone tells which of the two was used.
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) {
        ++nAnswererCalls;
        return wxYES;
    });
    tPromptSetNoUserInteraction(true);
    EXPECT_TRUE(tPromptNoUserInteraction());
    // The word after "MSG:" follows the icon flag in the style. A style with no icon, the plain
    // wxOK of the last row, logs the text with no kind before it.
    struct
    {
        long nStyle;
        const char* sLine;
    } aCases[] = {
        {wxOK | wxICON_WARNING, "MSG:WARNING:Disk low\n"},
        {wxOK | wxICON_ERROR, "MSG:ERROR:Disk low\n"},
        {wxYES_NO | wxICON_QUESTION, "MSG:QUESTION:Disk low\n"},
        {wxOK | wxICON_INFORMATION, "MSG:INFO:Disk low\n"},
        {wxOK, "MSG:Disk low\n"},
    };
    for (const auto& c : aCases)
    {
        int nAnswer = 0;
        std::string sOut = tCaptureStdout([&] { nAnswer = tPromptMessageBox(L"Disk low", L"Title", c.nStyle, wxNO); });
        EXPECT_EQ(nAnswer, wxNO);
        // A substring search lets other output share the captured stream; the newline in the
        // expected line proves that the message ends the line.
        EXPECT_NE(sOut.find(c.sLine), std::string::npos) << sOut;
    }
    EXPECT_EQ(nAnswererCalls, 0);
}

TEST_F(Prompt, OffTheMainThreadNothingIsAskedAndTheDefaultComesBack)
{
    int nAnswererCalls = 0;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) {
        ++nAnswererCalls;
        return wxYES;
    });
    int nAnswer = 0;
    std::string sOut = tCaptureStdout([&] {
        // The join stays inside the capture, so the worker has finished before capturing ends and
        // before nAnswer is read. wxCANCEL is not a button of a wxYES_NO box, which shows that the
        // default is handed back as given.
        std::thread([&] { nAnswer = tPromptMessageBox(L"Q?", L"T", wxYES_NO | wxICON_QUESTION, wxCANCEL); }).join();
    });
    EXPECT_EQ(nAnswer, wxCANCEL);
    EXPECT_EQ(nAnswererCalls, 0);
    EXPECT_EQ(sOut.find("MSG:"), std::string::npos);
}

TEST_F(Prompt, AnInstalledAnswererTakesThePlaceOfTheDialog)
{
    std::vector<tsMessageAsked> aAsked;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring& sTitle, long nStyle, int) {
        aAsked.push_back({sText, sTitle, nStyle});
        return wxYES;
    });
    EXPECT_EQ(tPromptMessageBox(L"Proceed?", L"Confirm", wxYES_NO | wxICON_QUESTION, wxNO), wxYES);
    ASSERT_EQ(aAsked.size(), 1u);
    EXPECT_EQ(aAsked[0].sText, L"Proceed?");
    EXPECT_EQ(aAsked[0].sTitle, L"Confirm");
    EXPECT_EQ(aAsked[0].nStyle, wxYES_NO | wxICON_QUESTION);

    // Removing it leaves the dialog; without a display that is the default.
    tPromptSetAnswerer(nullptr);
    // With a display this call would open a real box and wait for a person, so it runs only
    // without one.
    if (!qtest::HaveGui())
    {
        EXPECT_EQ(tPromptMessageBox(L"Again?", L"T", wxYES_NO, wxNO), wxNO);
    }
}

TEST_F(Prompt, ErrorReportAsksFirstWithTheCrashTextAndStopsOnNo)
{
    std::vector<tsMessageAsked> aAsked;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring& sTitle, long nStyle, int) {
        aAsked.push_back({sText, sTitle, nStyle});
        return wxNO;
    });
    // TearDown does not touch this flag; the last statement of the test turns it off again.
    tSetCrashMessageShown(true);
    // Without a support address the message and the log's place are shown,
    // and no report is asked.
    tSendErrorReport(L"It broke. ", L"Error", L"App - report", L"/var/log/err.txt", true);
    ASSERT_EQ(aAsked.size(), 1u);
    // rfind with start 0 can match at index 0 only, so this is a test for a prefix: the caller's
    // message has to open the text.
    EXPECT_EQ(aAsked[0].sText.rfind(L"It broke. ", 0), 0u);
    EXPECT_NE(aAsked[0].sText.find(L"/var/log/err.txt"), std::wstring::npos);
    EXPECT_EQ(aAsked[0].sText.find(L"APPLICATION_CRASH_MESSAGE2"), std::wstring::npos);
    // wxYES_NO is a mask of two bits, and a nonzero result would mean that a yes or no button was
    // offered. Here the box only informs.
    EXPECT_FALSE(aAsked[0].nStyle & wxYES_NO);
    // Nor is anything mailed without a question: a log report has no address.
    aAsked.clear();
    tSendErrorReport(L"", L"Error", L"App - log report", L"/nonexistent", false);
    EXPECT_TRUE(aAsked.empty());
    tSetSupportAddress(L"help@example.org");
    tSendErrorReport(L"It broke. ", L"Error", L"App - report", L"/nonexistent", true);
    // The address is put back before the assertions, because a failing ASSERT leaves the test at
    // once and a later test expects to find no address set.
    tSetSupportAddress(L"");
    ASSERT_EQ(aAsked.size(), 1u);
    EXPECT_EQ(aAsked[0].sText.rfind(L"It broke. ", 0), 0u);
    // With an address set the same call turns into a question: this text appears, the style gains
    // the yes and no buttons, and the wxNO from the answerer ends it there.
    EXPECT_NE(aAsked[0].sText.find(L"APPLICATION_CRASH_MESSAGE2"), std::wstring::npos);
    EXPECT_EQ(aAsked[0].sTitle, L"Error");
    EXPECT_TRUE(aAsked[0].nStyle & wxYES_NO);

    // Without user interaction nothing is asked at all.
    aAsked.clear();
    tPromptSetNoUserInteraction(true);
    tSendErrorReport(L"m", L"t", L"s", L"/nonexistent", true);
    EXPECT_TRUE(aAsked.empty());
    tSetCrashMessageShown(false);
}

TEST(ErrorReport, MailLinkHoldsTheEscapedEndOfTheFile)
{
    const std::string sDir = qtest::MakeTempDir("report");
    const std::string sPath = sDir + "/log.txt";
    // The file is longer than the link's limit, so the test can see which end is kept. The two
    // bytes C3 A9 are one character in UTF-8, which makes the added tail seven characters long.
    std::string sText(2000, 'a');
    sText += "\xC3\xA9?x=1&y";
    qtest::WriteFile(sPath, sText);
    // Widening the path byte by byte is right for ASCII paths only.
    const std::wstring sLink = tErrorReportMailLink(L"App - Assertion Error Report", std::wstring(sPath.begin(), sPath.end()));

    // The limit is 1024 characters counted before escaping: 1017 letters plus the seven of the
    // tail. Counting bytes would leave 1016 letters, and counting after escaping would leave fewer
    // still.
    std::wstring sTail(1024 - 7, L'a');
    sTail += L"\x00E9%qmark;x%equals;1%amp;y";
    EXPECT_EQ(sLink, L"mailto:" + tGetSupportAddress() + L"?Subject=\"App - Assertion Error Report\"&Body=\"" + sTail + L"\"");

    // A file that cannot be read still gives a complete link, with nothing in its body.
    EXPECT_EQ(tErrorReportMailLink(L"S", L"/no/such/file"), L"mailto:" + tGetSupportAddress() + L"?Subject=\"S\"&Body=\"\"");
}

TEST(ErrorReport, UTF16FilesAreReadByTheirByteOrderMark)
{
    const std::string sPath = qtest::MakeTempDir("report16") + "/log16.txt";
    // The length 6 is given because the text holds NUL bytes, at which a plain literal would be
    // cut. The literal is split after \xFE since the following 'a' is a hex digit and would join
    // the escape. FF FE marks little-endian order, so the rest reads as "a=".
    qtest::WriteFile(sPath, std::string("\xFF\xFE" "a\0=\0", 6));
    EXPECT_EQ(tErrorReportMailLink(L"S", std::wstring(sPath.begin(), sPath.end())),
              L"mailto:" + tGetSupportAddress() + L"?Subject=\"S\"&Body=\"a%equals;\"");
}

TEST(ErrorReport, SupportAddressIsASettingEmptyByDefault)
{
    const std::wstring sDefault = tGetSupportAddress();
    EXPECT_TRUE(sDefault.empty());
    tSetSupportAddress(L"help@example.org");
    EXPECT_EQ(tErrorReportMailLink(L"S", L"/none").rfind(L"mailto:help@example.org?", 0), 0u);
    tSetSupportAddress(sDefault);
}

namespace
{
// Runs the event loop until the condition holds or about 10 s have passed.
template <class tfCondition>
bool tWaitUntil(tfCondition fCondition)
{
    // The condition is tested before each pump, so one that already holds returns without running
    // any events.
    for (int i = 0; i < 1000 && !fCondition(); ++i)
        qtest::PumpEvents(10);
    // Asked once more, as the last pump may have been the one that fulfilled it.
    return fCondition();
}
}

TEST_F(Prompt, GatesOpenOnlyForAUserOnTheMainThreadWithAGui)
{
    // The file answerer affects the file gate alone, and it does not lift the other two bars: with
    // no user, or on a worker, every gate stays shut even when it is installed.
    struct
    {
        bool bNoUser;
        bool bWorker;
        bool bAnswerer;
        bool bModal;  // and progress
        bool bFile;
    } const aCases[] = {
        {false, false, false, true, true},
        {true, false, false, false, false},
        {false, true, false, false, false},
        {false, false, true, true, true},
        {true, false, true, false, false},
        {false, true, true, false, false},
    };
    for (const auto& c : aCases)
    {
        // The flags print as digits, so "010" names the row with only the worker set.
        SCOPED_TRACE(std::to_string(c.bNoUser) + std::to_string(c.bWorker) + std::to_string(c.bAnswerer));
        tPromptSetNoUserInteraction(c.bNoUser);
        // Both branches of the conditional must have one type, hence the explicit wrapper around
        // the lambda. The empty function in the other branch removes the answerer left by the
        // previous row.
        tPromptSetFileAnswerer(c.bAnswerer ? tfPromptFileAnswerer([](const tsPromptFileRequest&, std::vector<std::wstring>&) {
            return false;
        })
                                           : tfPromptFileAnswerer());
        bool bModal = false, bProgress = false, bFile = false;
        auto tAsk = [&] {
            bModal = tPromptMayShowModal();
            bProgress = tPromptMayShowProgress();
            bFile = tPromptMayAskFile();
        };
        if (c.bWorker)
            std::thread(tAsk).join();
        else
            tAsk();
        // Without a display only an answerer can answer a chooser.
        const bool bGui = qtest::HaveGui();
        EXPECT_EQ(bModal, c.bModal && bGui);
        EXPECT_EQ(bProgress, c.bModal && bGui);
        // Without a display the row with only an answerer still opens the file gate, while the row
        // with nothing set does not.
        EXPECT_EQ(bFile, c.bFile && (bGui || c.bAnswerer));
    }
    tPromptSetFileAnswerer(nullptr);
}

TEST_F(Prompt, AFileAnswererAnswersPathsOrCancel)
{
    std::vector<tePromptFileKind> aKinds;
    bool bOk = true;
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>& aPaths) {
        aKinds.push_back(r.eKind);
        aPaths = {L"/p/1", L"/p/2"};
        return bOk;
    });
    tsPromptFileRequest request;
    request.eKind = tePromptFileKind::OpenMulti;
    // The stale entry shows that the answer replaces the list instead of being appended to it.
    std::vector<std::wstring> aPaths{L"stale"};
    EXPECT_EQ(tPromptAskFile(request, aPaths), wxID_OK);
    EXPECT_EQ(aPaths, (std::vector<std::wstring>{L"/p/1", L"/p/2"}));
    bOk = false;
    request.eKind = tePromptFileKind::Folder;
    EXPECT_EQ(tPromptAskFile(request, aPaths), wxID_CANCEL);
    // The answerer filled in two paths before it returned false, so the prompt itself must empty
    // the list on cancel.
    EXPECT_TRUE(aPaths.empty());
    EXPECT_EQ(aKinds, (std::vector<tePromptFileKind>{tePromptFileKind::OpenMulti, tePromptFileKind::Folder}));
    tPromptSetFileAnswerer(nullptr);
}

TEST_F(Prompt, TheDriverGetsEveryModalDialogOnceItsLoopRuns)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "needs a display";
    // A dialog that the library does not show itself, with a text to type.
    wxDialog dlg(nullptr, wxID_ANY, L"Rename");
    // The dialog is the parent of both controls and deletes them, so the plain new needs no
    // matching delete.
    wxTextCtrl* pText = new wxTextCtrl(&dlg, wxID_ANY, L"old");
    new wxButton(&dlg, wxID_OK, L"OK");
    std::vector<std::wstring> aSeen;
    bool bInLoop = false;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        bInLoop = pDialog->IsModal() && wxEventLoopBase::GetActive() != nullptr;
        // The value is read before it is changed below, which is why the record says "old".
        aSeen.push_back(pDialog->GetTitle().ToStdWstring() + L":" +
                        static_cast<wxTextCtrl*>(pDialog->FindWindow(pText->GetId()))->GetValue().ToStdWstring());
        pText->SetFocus();
        pText->ChangeValue(L"new");
        wxWindow* pOk = pDialog->FindWindow(wxID_OK);
        // The click is made by hand and climbs from the button to the dialog, whose standard
        // handling of wxID_OK ends the modal loop. Without it ShowModal would not return.
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(pOk);
        pOk->GetEventHandler()->ProcessEvent(click);
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_TRUE(bInLoop);
    EXPECT_EQ(aSeen, (std::vector<std::wstring>{L"Rename:old"}));
    EXPECT_EQ(pText->GetValue(), L"new");

    // Without a driver the toolkit's own loop runs on; a queued end stops it.
    tPromptSetDialogDriver(nullptr);
    bool bEnded = false;
    // Queued before ShowModal, which blocks; the loop it starts then runs the call and is ended by
    // it.
    wxTheApp->CallAfter([&] {
        bEnded = true;
        dlg.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(bEnded);
    EXPECT_EQ(aSeen.size(), 1u);
}

TEST_F(Prompt, ADialogForgottenBeforeItsTurnIsNeverDriven)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "needs a display";
    int nDriven = 0;
    tPromptSetDialogDriver([&](wxDialog*) { ++nDriven; });
    {
        wxDialog dlg(nullptr, wxID_ANY, L"Gone");
        tPromptDriveDialog(&dlg);
        // Withdraws the queued turn while the dialog still exists; the turn would otherwise come
        // after the block has destroyed it.
        tPromptForgetDialog(&dlg);
    }
    wxDialog kept(nullptr, wxID_ANY, L"Kept");
    tPromptDriveDialog(&kept);
    EXPECT_TRUE(tWaitUntil([&] { return nDriven > 0; }));
    // The wait above stops at the first call, so more events are run to let a second one show. A
    // count of 1 then belongs to the kept dialog alone.
    qtest::PumpEvents(50);
    EXPECT_EQ(nDriven, 1);
    // The queue must not be left with a pointer to a dialog that is about to be destroyed.
    tPromptForgetDialog(&kept);
}
