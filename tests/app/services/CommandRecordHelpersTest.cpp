// The small helpers that fill command records, sizes travelling as float
// variants, and pop-up menus handed to the test seam instead of the screen.
#include "../../support/CommandDescTestSupport.h"

#include "foundation/vkPrompt.h"
#include "services/vkCommandDescMenus.h"

#include <wx/frame.h>
#include <wx/menu.h>

namespace
{
// Raised by tCount and shared by the tests here. Command records hold a plain function pointer,
// which can capture nothing, so the count has to live at namespace scope.
int g_nCalls = 0;
void tCount() { ++g_nCalls; }
} // namespace

TEST(CommandRecordHelpers, CheckedDescriptionAndFunctionRecords)
{
    tsCommandDesc d(nullptr, "Method");
    tSetCommandChecked(d, true);
    EXPECT_EQ(d.m_Properties[L"checked"], L"t");
    tSetCommandChecked(d, false);
    EXPECT_EQ(d.m_Properties[L"checked"], L"f");
    tSetCommandDescription(d, L"Help");
    EXPECT_EQ(d.m_Properties[L"description"], L"Help");

    // Made anew: nothing of the old record survives.
    d.m_asArgs = {L"a"};
    // The record goes in with a method name, two properties and one argument; it comes out with
    // the title, the function and the icon as its single property.
    tInitFunctionCommand(d, L"Title", &tCount, L"/icons/x.png");
    EXPECT_EQ(d.m_sTitle, L"Title");
    EXPECT_EQ(d.m_pfnFunction, &tCount);
    EXPECT_EQ(d.m_Properties.size(), 1u);
    EXPECT_EQ(d.m_Properties[L"icon"], L"/icons/x.png");
    EXPECT_TRUE(d.m_sMethod.empty());
    EXPECT_TRUE(d.m_asArgs.empty());
    EXPECT_EQ(d.m_pInterface, nullptr);

    tsCommandDesc parent;
    tsCommandDesc& child = tAddFunctionCommand(parent, L"Child", &tCount);
    ASSERT_EQ(parent.m_aChildren.size(), 1u);
    // The reference returned is the element stored in the parent, not a copy, so changes made
    // through it reach the parent.
    EXPECT_EQ(&child, &parent.m_aChildren[0]);
    EXPECT_EQ(child.m_sTitle, L"Child");
    EXPECT_EQ(child.m_pfnFunction, &tCount);
}

TEST(CommandRecordHelpers, FloatAndDoubleVariantsKeepTheirKindAndReadAsShortText)
{
    struct tsCase
    {
        tcVariant v;
        int32_t nKind;
        const wchar_t* sText;
    };
    // 0.1f is about 0.10000000149 once widened to double, so the expected "0.1" shows that the
    // text follows the variant's own kind.
    const tsCase aCases[] = {
        {tcVariant(8.0f), tcVariant::KIND_FLOAT, L"8"},
        {tcVariant(-1.0f), tcVariant::KIND_FLOAT, L"-1"},
        {tcVariant(0.1f), tcVariant::KIND_FLOAT, L"0.1"},
        {tcVariant(12.5), tcVariant::KIND_DOUBLE, L"12.5"},
        {tcVariant(0.1), tcVariant::KIND_DOUBLE, L"0.1"},
    };
    for (const tsCase& c : aCases)
    {
        EXPECT_EQ(c.v.GetKind(), c.nKind);
        EXPECT_EQ(c.v.ToArgString(), c.sText);
    }
    EXPECT_FLOAT_EQ(tcVariant(9.5f).GetFloat(), 9.5f);
    EXPECT_DOUBLE_EQ(tcVariant(9.25).GetDouble(), 9.25);
}

TEST(CommandRecordHelpers, APopupHandedToTheSeamIsBuiltWithoutAUserAndItsChoiceRuns)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    tPromptSetNoUserInteraction(true);
    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, "Popup");
    g_nCalls = 0;
    std::vector<tsCommandDesc> a;
    a.emplace_back();
    tInitFunctionCommand(a.back(), L"Count", &tCount, std::wstring());
    int nShown = 0;
    wxEvtHandler* pDuring = nullptr;
    g_fnShowPopupMenu = [&](wxWindow* pWindow, wxMenu* pMenu) {
        ++nShown;
        pDuring = pWindow->GetEventHandler();
        // The ID is read from the built menu, so the test does not depend on how the helper
        // numbers its items.
        wxCommandEvent event(wxEVT_MENU, pMenu->GetMenuItems()[0]->GetId());
        pWindow->GetEventHandler()->ProcessEvent(event);
    };
    PopupMenuHelper(pFrame, a, L"");
    EXPECT_EQ(nShown, 1);
    EXPECT_EQ(g_nCalls, 1);
    // The window's event handler is another one while the menu is open and the frame itself again
    // afterwards, so the helper has to take off whatever it put on.
    EXPECT_NE(pDuring, pFrame);
    EXPECT_EQ(pFrame->GetEventHandler(), pFrame);
    // Without the seam and without a user: nothing is shown or run.
    g_fnShowPopupMenu = nullptr;
    PopupMenuHelper(pFrame, a, L"");
    wxMenu menu;
    tShowPopupMenu(pFrame, &menu);
    EXPECT_EQ(g_nCalls, 1);
    tPromptSetNoUserInteraction(false);
    // Destroy defers the deletion of a frame, so events are pumped to let it happen before the
    // test ends.
    pFrame->Destroy();
    qtest::PumpEvents(10);
}
