/*
 * Tests the three ways tMessageBox can behave: off the main thread it neither shows nor logs the
 * text, without a user it writes one log line, and with a user it shows a modal dialog. A dialog
 * driver takes the user's place: it receives the shown dialog, and the display tests copy its
 * contents there and end it with OK. The driver and the no-user switch are global, so the fixture
 * resets both after each test.
 */
#include "../../support/CommandDescTestSupport.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "services/vkMessageBox.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <thread>

namespace
{
class MessageBox : public ::testing::Test
{
protected:
    void TearDown() override
    {
        tPromptSetDialogDriver(nullptr);
        tPromptSetNoUserInteraction(false);
    }
};

// What the driver read from one shown box.
struct tsShownBox
{
    bool bIsMessageBox = false;
    wxString sTitle;
    std::vector<wxString> asTexts;
    // A list, so that a box without an icon can be told from one with exactly one.
    std::vector<wxBitmap> aIcons;
    wxString sButton;
};

// Copies everything the checks need while the dialog still exists. Texts and icons are taken from
// its direct children only; other controls are passed over.
tsShownBox tReadBox(wxDialog* pDialog)
{
    tsShownBox box;
    box.bIsMessageBox = dynamic_cast<tcMessageBox*>(pDialog) != nullptr;
    box.sTitle = pDialog->GetTitle();
    for (wxWindow* pChild : pDialog->GetChildren())
    {
        if (auto* pText = dynamic_cast<wxStaticText*>(pChild))
            box.asTexts.push_back(pText->GetLabel());
        else if (auto* pIcon = dynamic_cast<wxStaticBitmap*>(pChild))
            box.aIcons.push_back(pIcon->GetBitmap());
    }
    // Looked up by ID, which also finds a button nested inside another window.
    if (wxWindow* pOK = pDialog->FindWindow(wxID_OK))
        box.sButton = pOK->GetLabel();
    return box;
}
}

TEST_F(MessageBox, OffTheMainThreadNothingIsShownOrLogged)
{
    int nDriven = 0;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        ++nDriven;
        // Should a box appear after all, it is closed at once, so the test fails on the count and
        // does not hang.
        pDialog->EndModal(wxID_OK);
    });
    for (bool bNoUser : {true, false})
    {
        tPromptSetNoUserInteraction(bNoUser);
        const std::string sOut = tCaptureLog([] {
            std::thread worker([] { tMessageBox(L"From a worker", L"Title", wxICON_INFORMATION); });
            worker.join();
            // Gives anything the worker may have queued for the main thread a chance to run before
            // the capture ends.
            qtest::PumpEvents(50);
        });
        EXPECT_EQ(sOut.find("From a worker"), std::string::npos) << sOut;
    }
    EXPECT_EQ(nDriven, 0);
}

TEST_F(MessageBox, WithoutAUserEachStyleLogsItsOwnVisibleLine)
{
    tPromptSetNoUserInteraction(true);
    int nDriven = 0;
    tPromptSetDialogDriver([&](wxDialog*) { ++nDriven; });
    struct
    {
        const wchar_t* sText;
        int nStyle;
        // A kind word appears only when the style is exactly one of the four icon flags; 0,
        // negative, combined and unknown values give plain "MSG:". A null text is logged as empty,
        // and "50%s" comes out unchanged because the text is not used as a format.
        const char* sLine;
    } aCases[] = {
        {L"Saved", wxICON_INFORMATION, "MSG:INFO:Saved"},
        {L"Disk low", wxICON_EXCLAMATION, "MSG:WARNING:Disk low"},
        {L"Broken", wxICON_ERROR, "MSG:ERROR:Broken"},
        {L"Sure?", wxICON_QUESTION, "MSG:QUESTION:Sure?"},
        {L"Plain", 0, "MSG:Plain"},
        {L"Negative", -5, "MSG:Negative"},
        // Combined or unknown flags have no kind word.
        {L"Mixed", wxICON_ERROR | wxICON_INFORMATION, "MSG:Mixed"},
        {L"Other", 4096, "MSG:Other"},
        {nullptr, wxICON_INFORMATION, "MSG:INFO:"},
        {L"\u00c9t\u00e9 50%s", 0, "MSG:\xc3\x89t\xc3\xa9 50%s"},
    };
    for (const auto& c : aCases)
    {
        const std::string sOut = tCaptureLog([&] { tMessageBox(c.sText, nullptr, c.nStyle); });
        const std::vector<std::string> asWarnings = tVisibleWarnings(sOut);
        ASSERT_EQ(asWarnings.size(), 1u) << sOut;
        EXPECT_EQ(asWarnings[0], c.sLine);
    }
    EXPECT_EQ(nDriven, 0);
}

TEST_F(MessageBox, WithAUserTheBoxShowsTextIconAndOKUntilAcknowledged)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    struct
    {
        int nStyle;
        // Here an unknown flag such as 4096 gets the error icon, although the log line has no kind
        // word for it, while 0 and -1 show no icon.
        wxArtID art;  // empty: no icon
    } aCases[] = {
        {0, wxArtID()},
        {-1, wxArtID()},
        {wxICON_EXCLAMATION, wxART_WARNING},
        {wxICON_ERROR, wxART_ERROR},
        {wxICON_QUESTION, wxART_QUESTION},
        {wxICON_INFORMATION, wxART_INFORMATION},
        {4096, wxART_ERROR},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nStyle);
        std::vector<tsShownBox> aShown;
        tPromptSetDialogDriver([&](wxDialog* pDialog) {
            aShown.push_back(tReadBox(pDialog));
            // tMessageBox blocks in the modal loop until this call ends it.
            pDialog->EndModal(wxID_OK);
        });
        tMessageBox(L"The export is finished.", L"Export", c.nStyle);
        ASSERT_EQ(aShown.size(), 1u);
        const tsShownBox& box = aShown[0];
        EXPECT_TRUE(box.bIsMessageBox);
        EXPECT_EQ(box.sTitle, "Export");
        EXPECT_EQ(box.asTexts, std::vector<wxString>{"The export is finished."});
        // Compared with the translation, so the check does not depend on the language in use.
        EXPECT_EQ(box.sButton, wxString(g_LocEngine.FindTranslation("DIALOG_OK")));
        if (c.art.empty())
            EXPECT_TRUE(box.aIcons.empty());
        else
        {
            ASSERT_EQ(box.aIcons.size(), 1u);
            EXPECT_TRUE(tSameBitmap(box.aIcons[0], wxArtProvider::GetBitmap(c.art, wxART_MESSAGE_BOX)));
        }
    }
}

TEST_F(MessageBox, ANullTitleIsTheApplicationNameAndALongTextIsWrapped)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    std::vector<tsShownBox> aShown;
    int nWidth = 0;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        aShown.push_back(tReadBox(pDialog));
        // Measured here because the dialog is no longer available once tMessageBox has returned.
        nWidth = pDialog->GetSize().GetWidth();
        pDialog->EndModal(wxID_OK);
    });
    std::wstring sLong;
    // Sixty times five characters gives 300 without a line break, so a newline found in the label
    // below must come from wrapping.
    for (int i = 0; i < 60; ++i)
        sLong += L"word ";
    tMessageBox(sLong.c_str());
    ASSERT_EQ(aShown.size(), 1u);
    EXPECT_EQ(aShown[0].sTitle, wxString(g_LocEngine.FindTranslation("APPLICATION_NAME")));
    ASSERT_EQ(aShown[0].asTexts.size(), 1u);
    EXPECT_NE(aShown[0].asTexts[0].Find('\n'), wxNOT_FOUND);
    EXPECT_LT(nWidth, 700);
}
