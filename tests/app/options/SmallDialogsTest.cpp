// The search box's geometry, the widget dialog's answers and the source
// viewer's lexer, keywords and OK listeners, under the display.
#include "vkEnglishCatalogue.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "options/vkDlgViewSource.h"
#include "options/vkFieldEditControl.h"
#include "options/vkSearchBox.h"
#include "options/vkWidgetDialog.h"
#include "settings/vkOptions.h"
#include "settings/vkRAYT.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Does nothing unless QUARN_SCREENSHOT_DIR is set. Events are pumped first, since a window just
// shown may not have painted yet.
void tShotAs(const char* sName)
{
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
    {
        qtest::PumpEvents(200);
        qtest::SaveScreenshot((std::string(sDir) + "/" + sName + ".png").c_str());
    }
}

// Sends the command event of a click straight to the button. Command events travel up to the
// parents, so a handler in the dialog gets it too, and the handlers have finished when this
// returns.
void tPress(wxWindow* pButton)
{
    ASSERT_NE(pButton, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, pButton->GetId());
    event.SetEventObject(pButton);
    pButton->GetEventHandler()->ProcessEvent(event);
}

// SetUp points the global data path at the build's program folder, where the search box finds its
// icon, and TearDown puts the old path back.
class SmallDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
        qtest::LoadEnglishCatalogueOnce();
        m_sDataPath = g_sDataPath;
        g_sDataPath = QUARN_BIN_DIR;
    }
    void TearDown() override
    {
        tPromptSetDialogDriver(nullptr);
        // When SetUp skips, it has not saved the path yet, but TearDown still runs. Restoring
        // without this check would put an empty path into the global.
        if (qtest::HaveGui())
            g_sDataPath = m_sDataPath;
    }
    wxString m_sDataPath;
};
}

TEST_F(SmallDialogs, SearchBoxCentresItsIconAndGivesTheFieldTheRest)
{
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, L"search", wxPoint(0, 0), wxSize(400, 120));
    auto* pBox = new CSearchBox(pFrame, 11819, 11929);
    ASSERT_TRUE(pBox->m_Icon.IsOk()) << "the icon comes with the program";
    EXPECT_EQ(pBox->m_pText->GetId(), 11819);
    EXPECT_EQ(pBox->m_pButton->GetId(), 11929);
    EXPECT_TRUE(pBox->m_pText->HasFlag(wxTE_PROCESS_ENTER));
    EXPECT_FALSE(pBox->m_pText->IsMultiLine());
    // The expected positions follow from the icon's size, with 2 pixels left on each side of it. A
    // 16 by 16 icon in a client height of 40 would sit at x 2, y 12, and the field would start at
    // x 20.
    const int w = pBox->m_Icon.GetWidth();
    const int h = pBox->m_Icon.GetHeight();
    pFrame->Show();
    struct
    {
        wxSize size;
    } aCases[] = {{{200, 40}}, {{200, 64}}, {{360, 40}}, {{140, 48}}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.size.x << "x" << c.size.y);
        pBox->SetSize(wxRect(wxPoint(4, 4), c.size));
        qtest::PumpEvents(30);
        // The layout is measured against the client area, which a border can make smaller than the
        // size set above.
        const wxSize client = pBox->GetClientSize();
        EXPECT_EQ(pBox->m_pButton->GetRect(), wxRect(2, (client.y - h) / 2, w, h));
        EXPECT_EQ(pBox->m_pText->GetRect(), wxRect(w + 4, 0, client.x - w - 4, client.y));
    }
    tShotAs("searchbox");
    // No width: the children stay where they were.
    const wxRect textBefore = pBox->m_pText->GetRect();
    wxSizeEvent event(wxSize(0, 0));
    pBox->SetClientSize(0, 30);
    // OnSize is called directly, so the case does not depend on the platform sending an event for
    // an empty size.
    pBox->OnSize(event);
    // A platform may refuse a client width of 0; the comparison counts only where the box really
    // has no width.
    if (pBox->GetClientSize().x < 1)
    {
        EXPECT_EQ(pBox->m_pText->GetRect(), textBefore);
    }
    pFrame->Destroy();
    wxTheApp->ProcessIdle();
}

TEST_F(SmallDialogs, SearchBoxFieldReplacesAsYouType)
{
    // The replacement rules are global, so the old ones are kept here and put back at the end.
    const std::vector<tsRAYTRule> aOldRules = g_Options.m_aRAYT;
    const bool bOldEnabled = g_Options.m_bEnableRAYT;
    tsRAYTRule rule;
    rule.m_sFrom = L"a:";
    rule.m_sTo = L"\u00e4";
    g_Options.m_aRAYT = {rule};
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, L"search", wxPoint(0, 0), wxSize(400, 120));
    auto* pBox = new CSearchBox(pFrame, 11819, 11929);
    pFrame->Show();
    EXPECT_TRUE(pBox->m_pText->HasMarkupInsertion());
    for (bool bEnabled : {true, false})
    {
        g_Options.m_bEnableRAYT = bEnabled;
        pBox->m_pText->ChangeValue(L"Ha");
        // The caret goes to the end so that the colon is typed right after the "a".
        pBox->m_pText->SetInsertionPointEnd();
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = ':';
        key.m_uniChar = L':';
        key.SetEventObject(pBox->m_pText);
        pBox->m_pText->GetEventHandler()->ProcessEvent(key);
        qtest::PumpEvents(10);
        EXPECT_EQ(pBox->m_pText->GetValue().ToStdWstring(), bEnabled ? L"H\u00e4" : L"Ha") << bEnabled;
    }
    g_Options.m_aRAYT = aOldRules;
    g_Options.m_bEnableRAYT = bOldEnabled;
    pFrame->Destroy();
    wxTheApp->ProcessIdle();
}

TEST_F(SmallDialogs, SearchBoxWithoutItsIconGivesTheFieldTheWholeBox)
{
    // Set before the box is built, because its constructor loads the icon. TearDown restores the
    // path.
    g_sDataPath = wxString::FromUTF8(qtest::MakeTempDir("no-icons"));
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, L"search", wxPoint(0, 0), wxSize(400, 120));
    auto* pBox = new CSearchBox(pFrame, 11819, 11929);
    EXPECT_FALSE(pBox->m_Icon.IsOk());
    pFrame->Show();
    pBox->SetSize(wxRect(wxPoint(4, 4), wxSize(200, 40)));
    qtest::PumpEvents(30);
    const wxSize client = pBox->GetClientSize();
    // The usual w + 4 with an icon width of 0: the field starts at 4 and takes the rest.
    EXPECT_EQ(pBox->m_pText->GetRect(), wxRect(4, 0, client.x - 4, client.y));
    pFrame->Destroy();
    wxTheApp->ProcessIdle();
}

TEST_F(SmallDialogs, WidgetDialogHasOnlyItsButtonsAndTheCloseBoxCancels)
{
    struct
    {
        const char* sHow;
        int nAnswer;
    } aCases[] = {{"ok", wxID_OK}, {"cancel", wxID_CANCEL}, {"close", wxID_CANCEL}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sHow);
        CWidgetDialog dlg(nullptr, wxID_ANY, L"Select language", wxDefaultPosition, wxSize(590, 440),
                          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);
        EXPECT_EQ(dlg.GetSize(), wxSize(590, 440));
        std::vector<wxString> asLabels;
        for (wxWindow* p : dlg.GetChildren())
            if (auto* pButton = dynamic_cast<wxButton*>(p))
                asLabels.push_back(pButton->GetLabel());
        EXPECT_EQ(asLabels, (std::vector<wxString>{L"OK", L"Cancel"}));
        // The single item is the button row, so an owner can insert its panel at index 0 and have
        // it above the buttons.
        ASSERT_EQ(dlg.GetSizer()->GetItemCount(), 1u);
        const std::string sHow = c.sHow;
        if (sHow == "ok")
        {
            // As the owner does: its panel goes above the buttons.
            auto* pPanel = new wxPanel(&dlg);
            new wxStaticText(pPanel, wxID_ANY, L"The owner's panel", wxPoint(10, 10));
            // The proportion of 1 gives the panel the spare height.
            dlg.GetSizer()->Insert(0, pPanel, 1, wxEXPAND | wxALL, 3);
            dlg.Layout();
        }
        // Set before ShowModal, which does not return until the driver has ended the dialog.
        tPromptSetDialogDriver([&](wxDialog* p) {
            if (sHow == "ok")
            {
                tShotAs("widgetdialog");
                tPress(p->FindWindow(wxID_OK));
            }
            else if (sHow == "cancel")
                tPress(p->FindWindow(wxID_CANCEL));
            else
                p->Close();
        });
        EXPECT_EQ(dlg.ShowModal(), c.nAnswer);
        tPromptSetDialogDriver(nullptr);
    }
}

TEST_F(SmallDialogs, SourceViewerColoursHTMLScriptAndPHPByItsKeywordLists)
{
    const wxString sText = "<div class=\"x\">&amp; <foo>text</foo><!-- note -->\n"
                           "<script>function f() { return foo; }</script>\n"
                           "<?php echo $name; frobnicate(); ?>\n";
    auto* pDlg = new CDlgViewSource(nullptr, sText);
    wxStyledTextCtrl* p = pDlg->m_pEditor;
    EXPECT_EQ(pDlg->GetTitle(), L"Source");
    EXPECT_EQ(pDlg->GetSize(), wxSize(640, 640));
    EXPECT_EQ(p->GetLexer(), wxSTC_LEX_HTML);
    EXPECT_EQ(p->GetText(), sText);
    // Styles the whole text at once. Scintilla otherwise styles text as it is painted, and this
    // dialog has not been shown yet.
    p->Colourise(0, -1);
    auto fStyleOf = [&](const char* sNeedle, int nOffset) {
        // Find gives a character index while GetStyleAt takes a byte position; the two agree
        // because the sample is pure ASCII. The first match counts, so "foo;" lands in the script
        // and not in the <foo> element.
        const int nAt = p->GetText().Find(sNeedle);
        EXPECT_NE(nAt, wxNOT_FOUND) << sNeedle;
        return p->GetStyleAt(nAt + nOffset);
    };
    struct
    {
        const char* sNeedle;
        int nOffset;
        int nStyle;
    } aCases[] = {
        {"<div", 1, wxSTC_H_TAG},             // in the element list
        {"<foo", 1, wxSTC_H_TAGUNKNOWN},      // not in it
        {"class", 0, wxSTC_H_ATTRIBUTEUNKNOWN},  // the element list has no attributes
        {"\"x\"", 0, wxSTC_H_DOUBLESTRING},
        {"&amp;", 1, wxSTC_H_ENTITY},
        {"<!--", 0, wxSTC_H_COMMENT},
        {"function", 0, wxSTC_HJ_KEYWORD},    // in the JavaScript list
        {"foo;", 0, wxSTC_HJ_WORD},           // not in it
        {"echo", 0, wxSTC_HPHP_WORD},         // in the PHP list
        {"$name", 0, wxSTC_HPHP_VARIABLE},
        {"frobnicate", 0, wxSTC_HPHP_DEFAULT},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(fStyleOf(c.sNeedle, c.nOffset), c.nStyle) << c.sNeedle;
    struct
    {
        int nStyle;
        wxColour colour;
    } aColours[] = {{wxSTC_H_TAG, {0, 0, 255}},          {wxSTC_H_ATTRIBUTE, {127, 179, 255}},
                    {wxSTC_H_COMMENT, {179, 179, 179}},  {wxSTC_H_ENTITY, {0, 127, 0}},
                    {wxSTC_HJ_DOUBLESTRING, {127, 0, 127}}, {wxSTC_HPHP_VARIABLE, {0, 127, 0}},
                    {wxSTC_HPHP_OPERATOR, {0, 0, 0}}};
    // Colours are read from the style table, not from the text, so styles the sample never
    // produces, such as wxSTC_H_ATTRIBUTE, can be checked as well.
    for (const auto& c : aColours)
        EXPECT_EQ(p->StyleGetForeground(c.nStyle), c.colour) << c.nStyle;
    pDlg->Show();
    tShotAs("viewsource");
    pDlg->Destroy();
    wxTheApp->ProcessIdle();
}

TEST_F(SmallDialogs, SourceViewerHandsTheEditedTextToItsListenersInOrderOnOKOnly)
{
    auto* pDlg = new CDlgViewSource(nullptr, "<p>old</p>");
    std::vector<std::string> asCalls;
    // Both listeners write to one list, so it shows their order as well as the text each received.
    pDlg->m_aOKListeners.push_back([&](const std::string& s) { asCalls.push_back("first:" + s); });
    pDlg->m_aOKListeners.push_back([&](const std::string& s) { asCalls.push_back("second:" + s); });
    pDlg->Show();
    qtest::PumpEvents(30);

    // The text holds characters of two, three and four UTF-8 bytes, so a conversion that lost any
    // of them would show in the comparison below.
    pDlg->m_pEditor->SetText(wxString::FromUTF8("<p>Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80</p>"));
    tPress(pDlg->FindWindow(wxID_CANCEL));
    EXPECT_TRUE(asCalls.empty()) << "Cancel calls no listener";
    EXPECT_FALSE(pDlg->IsShown());

    // Cancel only hid the window: the edited text is still in the editor, and OK now delivers it.
    pDlg->Show();
    tPress(pDlg->FindWindow(wxID_OK));
    const std::string sUTF8 = "<p>Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80</p>";
    EXPECT_EQ(asCalls, (std::vector<std::string>{"first:" + sUTF8, "second:" + sUTF8}));
    EXPECT_FALSE(pDlg->IsShown()) << "OK hides the modeless viewer";

    // Without listeners OK only closes.
    pDlg->m_aOKListeners.clear();
    pDlg->Show();
    tPress(pDlg->FindWindow(wxID_OK));
    EXPECT_FALSE(pDlg->IsShown());
    // Still the two calls from before, so the cleared listeners were not called again.
    EXPECT_EQ(asCalls.size(), 2u);
    // The buttons only hide the viewer, so whoever created it has to destroy it.
    pDlg->Destroy();
    wxTheApp->ProcessIdle();
}
