// The overlay editor with real fields: placement, the "%n" line breaks in
// both directions, the shared edit gate and the F12 toggle.
#include "vkDisplayInputLock.h"
#include "vkTestSupport.h"

#include "foundation/vkLog.h"
#include "settings/vkConfig.h"
#include "options/vkDlgOverlay.h"
#include "options/vkFieldEditControl.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <cstdio>

namespace qtest
{
extern bool g_bHaveGui;
}

namespace
{
// Shared with Gate, which is a plain function and has no fixture to keep state in. SetUp puts the
// answer back to true and the count to 0, so a test that turns the answer to false does not affect
// the next one.
bool g_bAnswer = true;
int g_nAsked = 0;
wxWindow* g_pAskedWith = nullptr;
bool Gate(wxWindow* pOwner, void*)
{
    ++g_nAsked;
    g_pAskedWith = pOwner;
    return g_bAnswer;
}

class Overlay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GoogleTest still runs TearDown after a skip in SetUp, with the window pointers null,
        // which is why TearDown tests the same flag before it touches them.
        if (!qtest::g_bHaveGui)
            GTEST_SKIP() << "no display";
        m_sConf = qtest::MakeTempDir("overlay") + "/wqTerm.conf";
        // A new settings file in a new directory comes before the windows, so that no size or
        // position saved earlier can reach an editor opened by a test.
        tCreateSettingsFile(wxString::FromUTF8(m_sConf));
        g_bAnswer = true;
        g_nAsked = 0;
        pFrame = new wxFrame(nullptr, wxID_ANY, L"fields", wxPoint(0, 0), wxSize(400, 200));
        pField = new CTextCtrl(pFrame, wxID_ANY, L"", wxPoint(0, 0), wxSize(300, 30), 0, true);
        pOther = new CTextCtrl(pFrame, wxID_ANY, L"other", wxPoint(0, 40), wxSize(300, 30), 0, true);
        pMulti = new CTextCtrl(pFrame, wxID_ANY, L"", wxPoint(0, 80), wxSize(300, 60), wxTE_MULTILINE, true);
        pFrame->Show();
        qtest::PumpEvents(30);
    }
    void TearDown() override
    {
        if (!qtest::g_bHaveGui)
            return;
        // Destroy on a frame is put off until idle time, so the idle call is what really deletes
        // the fields. An attached editor may go with its field, hence g_pDlgOverlay is tested
        // after that call and not before. The settings file is removed last, when the windows that
        // may still write to it are gone.
        pFrame->Destroy();
        wxTheApp->ProcessIdle();
        if (g_pDlgOverlay)
        {
            g_pDlgOverlay->Destroy();
            g_pDlgOverlay = nullptr;
        }
        wxTheApp->ProcessIdle();
        tDeleteSettingsFile();
    }
    // The command F12 sends, with the field focused.
    void F12(CTextCtrl* p)
    {
        p->SetFocus();
        qtest::PumpEvents(10);
        // The command is handed straight to the field's handler, so these tests depend neither on
        // a real key press nor on the accelerator table.
        wxCommandEvent e(wxEVT_MENU, ID_OVERLAY_COMMAND);
        e.SetEventObject(p);
        p->GetEventHandler()->ProcessEvent(e);
        qtest::PumpEvents(10);
    }
    std::string m_sConf;
    wxFrame* pFrame = nullptr;
    CTextCtrl* pField = nullptr;
    CTextCtrl* pOther = nullptr;
    CTextCtrl* pMulti = nullptr;
};
} // namespace

// A position is held between 0 and the display size less the editor size. For x = 800 and width
// 500 the limit is 1000 - 500 = 500; for y = 600 and height 200 it is 700 - 200 = 500. The rows
// with 499 and 500 stand on either side of that limit, and the last row is pulled in from both
// ends at once.
TEST(OverlayGeometry, SavedPositionsAreClampedIntoTheDisplay)
{
    const wxRect display(0, 0, 1000, 700);
    const struct
    {
        int x, y, w, h;
        wxPoint want;
    } aCases[] = {
        {-1, -1, 500, 200, wxPoint(0, 0)},
        {100, 50, 500, 200, wxPoint(100, 50)},
        {800, 600, 500, 200, wxPoint(500, 500)},
        {499, 499, 500, 200, wxPoint(499, 499)},
        {500, 500, 500, 200, wxPoint(500, 500)},
        {-50, 900, 300, 100, wxPoint(0, 600)},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.want, CDlgOverlay::ClampPosition(c.x, c.y, c.w, c.h, display)) << c.x << "," << c.y;
}

TEST_F(Overlay, TheFirstEditorIsDefaultSizedAtTheTopLeft)
{
    CDlgOverlay dlg(nullptr);
    const wxRect r = dlg.GetRect();
    EXPECT_EQ(wxSize(500, 200), r.GetSize());
    EXPECT_EQ(wxPoint(0, 0), r.GetPosition());
}

TEST_F(Overlay, LineBreaksTravelBothWaysAndTheCaretStays)
{
    F12(pField);
    ASSERT_NE(nullptr, g_pDlgOverlay);
    CTextCtrl* pOwn = g_pDlgOverlay->GetOwnTextField();
    pField->SetValue(L"one%ntwo");
    EXPECT_EQ(L"one\ntwo", pOwn->GetValue());
    // Position 2 lies inside "one", which both texts share, so the caret can stay there although
    // the whole value is replaced from outside.
    pOwn->SetInsertionPoint(2);
    pField->SetValue(L"one%ntwo%nx");
    EXPECT_EQ(L"one\ntwo\nx", pOwn->GetValue());
    EXPECT_EQ(2, pOwn->GetInsertionPoint());
    // SetValue sends a text event, as ChangeValue would not, and the change has to travel back to
    // the field from here.
    pOwn->SetValue(L"one\ntwo\nthree");
    EXPECT_EQ(L"one%ntwo%nthree", pField->GetValue());
}

TEST_F(Overlay, TheEditorAsksTheFieldsGateWithTheField)
{
    pField->SetOverlayCallback(&Gate, nullptr);
    F12(pField);
    ASSERT_NE(nullptr, g_pDlgOverlay);
    CTextCtrl* pOwn = g_pDlgOverlay->GetOwnTextField();
    EXPECT_EQ(&Gate, pOwn->GetOverlayCallback());
    // Turned to refusal after F12, so that the opening of the editor is not what is being refused.
    g_bAnswer = false;
    EXPECT_FALSE(pOwn->AskOverlayCallback(pOwn->GetOverlayOwnerWindow()));
    EXPECT_EQ(pField, g_pAskedWith);
    // Attaching to its own field is refused and changes nothing.
    g_pDlgOverlay->SetF1(pOwn, pOwn);
    EXPECT_EQ(pField, g_pDlgOverlay->GetAttached());
}

TEST_F(Overlay, TypingInTheEditorIsRefusedKeyByKeyWhenTheFieldRefuses)
{
    tcDisplayInputLock lock;
    pField->SetValue(L"keep");
    pField->SetOverlayCallback(&Gate, nullptr);
    F12(pField);
    ASSERT_NE(nullptr, g_pDlgOverlay);
    CTextCtrl* pOwn = g_pDlgOverlay->GetOwnTextField();
    g_bAnswer = false;
    pOwn->SetFocus();
    wxUIActionSimulator sim;
    sim.MouseMove(pOwn->GetScreenRect().GetPosition() + wxPoint(10, 5));
    qtest::PumpEvents(30);
    // Without the focus the keys would go elsewhere and the count of questions below would fail
    // for a reason that has nothing to do with the gate.
    if (wxWindow::FindFocus() != pOwn)
        GTEST_SKIP() << "the display gives the editor no focus";
    sim.Text("ab");
    qtest::PumpEvents(30);
    EXPECT_EQ(L"keep", pOwn->GetValue());
    EXPECT_EQ(L"keep", pField->GetValue());
    // Two keys give at least two questions; further ones, such as from opening the editor, are
    // allowed.
    EXPECT_GE(g_nAsked, 2);
}

TEST_F(Overlay, F12ShowsHidesAndDeletesAndTheEditorFollowsSingleLineFocus)
{
    F12(pField);
    ASSERT_NE(nullptr, g_pDlgOverlay);
    EXPECT_TRUE(g_pDlgOverlay->IsShown());
    EXPECT_EQ(pField, g_pDlgOverlay->GetAttached());
    // Focus moving to another single-line field takes the editor along; a
    // multi-line field does not.
    pOther->SetFocus();
    qtest::PumpEvents(20);
    EXPECT_EQ(pOther, g_pDlgOverlay->GetAttached());
    EXPECT_EQ(L"other", g_pDlgOverlay->GetOwnTextField()->GetValue());
    pMulti->SetFocus();
    qtest::PumpEvents(20);
    EXPECT_EQ(pOther, g_pDlgOverlay->GetAttached());
    // Hidden, F12 shows it again attached to the field; F12 again deletes it.
    g_pDlgOverlay->Hide();
    F12(pField);
    ASSERT_NE(nullptr, g_pDlgOverlay);
    EXPECT_TRUE(g_pDlgOverlay->IsShown());
    EXPECT_EQ(pField, g_pDlgOverlay->GetAttached());
    F12(pField);
    EXPECT_EQ(nullptr, g_pDlgOverlay);
    // A field that goes takes its editor with it.
    F12(pOther);
    ASSERT_NE(nullptr, g_pDlgOverlay);
    // Deleting a child window takes it out of its parent's list, so the frame does not delete it a
    // second time in TearDown.
    delete pOther;
    pOther = nullptr;
    EXPECT_EQ(nullptr, g_pDlgOverlay);
}

TEST_F(Overlay, MovesAndResizesAreSaved)
{
    F12(pField);
    ASSERT_NE(nullptr, g_pDlgOverlay);
    g_pDlgOverlay->SetSize(40, 30, 320, 150);
    qtest::PumpEvents(50);
    // Both start at 0 and Read leaves them alone when the key is missing, so an unsaved size fails
    // the comparison.
    long nW = 0, nH = 0;
    g_pConfig->Read(L"/Window/Overlay/XSize", &nW);
    g_pConfig->Read(L"/Window/Overlay/YSize", &nH);
    EXPECT_EQ(320, nW);
    EXPECT_EQ(150, nH);
}
