// The don't-show-again message box: when it answers without showing, which
// buttons and default it builds for a style, and that a tick is stored only
// when the user confirms. The box runs modally, driven through the prompt
// layer's dialog driver.
#include "vkEnglishCatalogue.h"
#include "vkLogCapture.h"
#include "vkPressButton.h"
#include "vkScreenshot.h"
#include "../../support/vkSettingsFixture.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "options/vkMessageBoxDontShowAgain.h"
#include "settings/vkOptions.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace
{
// SetUp declares this one boolean, Ask hands its path to the box, and Stored reads it back.
const wchar_t* const kPath = L"/UserInterface/TreeView";
const wchar_t* const kKey = L"DontShowNodeDeleteWarning";

// Each test gets a settings file from the base fixture and a tcOptions of its own, in which the
// preference starts as "0". Tests open the box through Ask; its return value, m_nShown and Stored
// then tell what came of it.
class DontShowAgain : public tcSettingsFileTest
{
protected:
    void SetUp() override
    {
        tcSettingsFileTest::SetUp();
        // A skip here leaves m_pOptions null. TearDown still runs, and resetting a null pointer
        // does nothing.
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
        qtest::LoadEnglishCatalogueOnce();
        OpenSettings();
        m_pOptions = std::make_unique<tcOptions>();
        m_pOptions->AddProperty(tTYPE_BOOL, kPath, kKey, L"0", L"Don't show warning every time");
    }
    void TearDown() override
    {
        tPromptSetDialogDriver(nullptr);
        m_pOptions.reset();
        tcSettingsFileTest::TearDown();
    }
    // Shows the box; fDrive acts in it and ends it. The number of boxes shown
    // goes to m_nShown.
    int Ask(long nStyle, const std::function<void(wxDialog*)>& fDrive, tcOptions* pOptions, const wchar_t* sKey)
    {
        // The lambda holds a reference to fDrive, so it must be taken out again before Ask
        // returns. Left in place, a later box would call a function that no longer exists.
        tPromptSetDialogDriver([&](wxDialog* p) {
            ++m_nShown;
            EXPECT_STREQ(p->GetClassInfo()->GetClassName(), L"CMessageBoxDontShowAgain");
            fDrive(p);
        });
        // The answer is not the button's identifier: in the table below, wxID_YES gives 2, wxID_OK
        // gives 4 and wxID_CANCEL gives 16.
        const int n = tMessageBoxDontShowAgain(pOptions, kPath, sKey, L"Delete the node and everything below it?",
                                               L"Confirm", nStyle, nullptr, true);
        tPromptSetDialogDriver(nullptr);
        return n;
    }
    // SetValue raises no event in wxWidgets, so the checkbox event of a real click is built and
    // sent by hand. ProcessEvent returns after the handlers have run, so a button may be pressed
    // straight afterwards.
    static void Tick(wxDialog* p)
    {
        auto* pBox = dynamic_cast<wxCheckBox*>(p->FindWindow(ID_DONTSHOWAGAIN));
        ASSERT_NE(pBox, nullptr);
        pBox->SetValue(true);
        wxCommandEvent event(wxEVT_CHECKBOX, ID_DONTSHOWAGAIN);
        event.SetInt(1);
        event.SetEventObject(pBox);
        pBox->GetEventHandler()->ProcessEvent(event);
    }
    bool Stored() const { return m_pOptions->GetBool(kPath, kKey, false); }

    std::unique_ptr<tcOptions> m_pOptions;
    int m_nShown = 0;
};
}

TEST_F(DontShowAgain, ATickCountsOnlyWhenTheUserConfirms)
{
    struct
    {
        long nStyle;
        int nButton;
        int nAnswer;
        bool bStored;
    } aCases[] = {
        // No carries Cancel's identifier, so No answers Cancel.
        {0x18A, wxID_CANCEL, 16, false},
        {0x18A, wxID_YES, 2, true},
        {0x804, wxID_OK, 4, true},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.nStyle << " button " << std::dec << c.nButton);
        // The option set lives through the whole loop. Without this reset, the tick stored by the
        // 0x18A Yes row would keep the 0x804 box from opening.
        m_pOptions->SetBool(kPath, kKey, false);
        m_nShown = 0;
        int nAnswer = 0;
        const std::string sLog = tCaptureLog([&] {
            nAnswer = Ask(c.nStyle, [&](wxDialog* p) { Tick(p); qtest::PressButton(p, c.nButton); }, m_pOptions.get(),
                          kKey);
        });
        EXPECT_EQ(nAnswer, c.nAnswer);
        // The box's own texts are in the catalogue.
        EXPECT_EQ(sLog.find("Not found"), std::string::npos) << sLog;
        EXPECT_EQ(m_nShown, 1);
        EXPECT_EQ(Stored(), c.bStored);
        // The next call shows nothing once the tick is stored.
        m_nShown = 0;
        // The button follows from bit 0x4: 0x804 & 0x4 is 4, so OK is pressed, while 0x18A & 0x4
        // is 0, so Cancel is. The lambda runs only if a box opens, which the table expects after
        // the first row alone.
        const int nNext = Ask(c.nStyle, [&](wxDialog* p) { qtest::PressButton(p, c.nStyle & 0x4 ? wxID_OK : wxID_CANCEL); },
                              m_pOptions.get(), kKey);
        EXPECT_EQ(m_nShown, c.bStored ? 0 : 1);
        // A suppressed box answers 2 whatever the style: 0x804 gives 2 here, though pressing its
        // OK gave 4.
        EXPECT_EQ(nNext, c.bStored ? 2 : 16);
    }
    // Written to the settings file at once: a fresh set declaring it reads it.
    FileBytes();
    // The last row left true stored and the declaration here says "0", so a true result must come
    // from the file.
    tcOptions reread;
    reread.AddProperty(tTYPE_BOOL, kPath, kKey, L"0", L"Don't show warning every time");
    EXPECT_TRUE(reread.GetBool(kPath, kKey, false));
}

// The drivers would press a button with another answer, 4 for OK and 16 for Cancel, so a result of
// 2 also shows that no button was involved.
TEST_F(DontShowAgain, AStoredPreferenceOrNoUserAnswersYesWithoutABox)
{
    m_pOptions->SetBool(kPath, kKey, true);
    EXPECT_EQ(Ask(0x804, [&](wxDialog* p) { qtest::PressButton(p, wxID_OK); }, m_pOptions.get(), kKey), 2);
    EXPECT_EQ(m_nShown, 0);

    m_pOptions->SetBool(kPath, kKey, false);
    // The flag is global, so it goes back directly after the call, before a check can end the
    // test.
    g_App.SetNoUserInteraction(true);
    const int n = Ask(0x18A, [&](wxDialog* p) { qtest::PressButton(p, wxID_CANCEL); }, m_pOptions.get(), kKey);
    g_App.SetNoUserInteraction(false);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(m_nShown, 0);
    EXPECT_FALSE(Stored());
}

TEST_F(DontShowAgain, TheStyleChoosesButtonsAndTheDefault)
{
    struct
    {
        long nStyle;
        std::vector<int> anButtons;  // in row order
        int nDefault;
    } aCases[] = {
        {0x18A, {wxID_YES, wxID_CANCEL}, wxID_CANCEL},
        {0x804, {wxID_OK}, wxID_OK},
        {0x1A, {wxID_YES, wxID_CANCEL, wxID_CANCEL}, wxID_YES},
        {0x96, {wxID_OK, wxID_YES, wxID_CANCEL}, wxID_CANCEL},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.nStyle);
        Ask(c.nStyle, [&](wxDialog* p) {
            // wxWidgets lists children in creation order, so the comparison covers the order and
            // the number of the buttons. The checkbox and the texts drop out because the cast
            // gives null for them.
            std::vector<int> anIDs;
            for (wxWindow* pChild : p->GetChildren())
                if (auto* pButton = dynamic_cast<wxButton*>(pChild))
                    anIDs.push_back(pButton->GetId());
            EXPECT_EQ(anIDs, c.anButtons);
            auto* pDefault = dynamic_cast<wxButton*>(p->GetDefaultItem());
            ASSERT_NE(pDefault, nullptr);
            EXPECT_EQ(pDefault->GetId(), c.nDefault);
            // No and Cancel share wxID_CANCEL, so the identifier alone cannot tell which is the
            // default; the label can.
            if (c.nStyle == 0x18A)
            {
                EXPECT_EQ(pDefault->GetLabelText(), L"No") << "Return answers No";
            }
            if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"); sDir && c.nStyle == 0x18A)
            {
                qtest::PumpEvents(200);
                qtest::SaveScreenshot((std::string(sDir) + "/dontshowagain.png").c_str());
            }
            // Nothing was ticked, so the preference stays false and the box of the next row still
            // opens.
            p->Close();
        }, m_pOptions.get(), kKey);
    }
}

TEST_F(DontShowAgain, WithoutASetOrKeyThereIsNoBoxToTick)
{
    // The cast gives both list elements one type; a bare nullptr beside a tcOptions* would not let
    // the list's type be deduced.
    for (tcOptions* pOptions : {static_cast<tcOptions*>(nullptr), m_pOptions.get()})
    {
        // Each pass leaves out one half: first no set but a real key, then a real set with an
        // empty key. Either way the box still opens and Yes still answers 2.
        const wchar_t* sKey = pOptions ? L"" : kKey;
        m_nShown = 0;
        const int n = Ask(0x18A, [&](wxDialog* p) {
            EXPECT_EQ(p->FindWindow(ID_DONTSHOWAGAIN), nullptr);
            qtest::PressButton(p, wxID_YES);
        }, pOptions, sKey);
        EXPECT_EQ(n, 2);
        EXPECT_EQ(m_nShown, 1);
    }
    EXPECT_FALSE(Stored());
}
