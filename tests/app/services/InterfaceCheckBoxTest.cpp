#include "../../support/CommandDescTestSupport.h"

#include "services/vkCommandDescMenus.h"
#include "services/vkInterfaceCheckBox.h"

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

namespace
{
class InterfaceCheckBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        // Apart from the other tests' windows: test processes share the
        // display, and the mouse test must hit this box.
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "Check boxes", wxPoint(900, 650), wxSize(300, 200));
        wxPanel* pPanel = new wxPanel(m_pFrame);
        m_pBox = new wxCheckBox(pPanel, wxID_ANY, "Show masked entries", wxPoint(10, 10));
        m_pFrame->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_anReachedFrame.push_back(e.GetInt()); });
        m_pFrame->Show();
    }
    void TearDown() override
    {
        if (m_pFrame)
            m_pFrame->Destroy();
        qtest::PumpEvents(30);
    }
    void PostState(bool bTicked)
    {
        m_pBox->SetValue(bTicked);
        wxCommandEvent event(wxEVT_CHECKBOX, m_pBox->GetId());
        event.SetInt(bTicked ? 1 : 0);
        event.SetEventObject(m_pBox);
        wxPostEvent(m_pBox->GetEventHandler(), event);
        qtest::PumpEvents(30);
    }

    wxFrame* m_pFrame = nullptr;
    wxCheckBox* m_pBox = nullptr;
    std::vector<int> m_anReachedFrame;
    tcRecordingInterface m_Interface;
    tcEvtHandlerTest m_Handler;
};

// The arguments of each recorded call as text: "t"/"f" for booleans.
std::vector<std::wstring> tArgs(const tcRecordingInterface::tsCall& call)
{
    std::vector<std::wstring> a;
    for (const tcVariant& v : call.aVarArgs)
        a.push_back(v.ToArgString());
    return a;
}
}

TEST_F(InterfaceCheckBox, EachClickCallsTheMethodWithTheNewStateFirst)
{
    struct
    {
        std::vector<tcVariant> aArgs;
        std::vector<std::wstring> asTicked, asUnticked;
    } aCases[] = {
        {{tcVariant(L"a"), tcVariant(L"b")}, {L"t", L"a", L"b"}, {L"f", L"a", L"b"}},
        {{}, {L"t"}, {L"f"}},
    };
    for (const auto& c : aCases)
    {
        m_Interface.m_aCalls.clear();
        LinkIDToInterfaceCallCheckBox(&m_Handler, &m_Interface, m_pBox, m_pBox->GetId(),
                                      "TogglePreviewMaskedEntries", c.aArgs);
        PostState(true);
        PostState(false);
        ASSERT_EQ(m_Interface.m_aCalls.size(), 2u);
        for (const auto& call : m_Interface.m_aCalls)
        {
            EXPECT_EQ(call.sMethod, "TogglePreviewMaskedEntries");
            EXPECT_TRUE(call.bVariant);
        }
        EXPECT_EQ(m_Interface.m_aCalls[0].aVarArgs[0].GetKind(), tcVariant::KIND_BOOL);
        EXPECT_EQ(tArgs(m_Interface.m_aCalls[0]), c.asTicked);
        EXPECT_EQ(tArgs(m_Interface.m_aCalls[1]), c.asUnticked);
    }
    EXPECT_TRUE(m_anReachedFrame.empty());
}

TEST_F(InterfaceCheckBox, TheLaterOfTwoLinksIsUsedOnce)
{
    tcRecordingInterface other;
    LinkIDToInterfaceCallCheckBox(&m_Handler, &m_Interface, m_pBox, m_pBox->GetId(), "First", {tcVariant(L"1")});
    LinkIDToInterfaceCallCheckBox(&m_Handler, &other, m_pBox, m_pBox->GetId(), "Second", {tcVariant(int32_t(2))});
    PostState(true);
    EXPECT_TRUE(m_Interface.m_aCalls.empty());
    ASSERT_EQ(other.m_aCalls.size(), 1u);
    EXPECT_EQ(other.m_aCalls[0].sMethod, "Second");
    EXPECT_EQ(tArgs(other.m_aCalls[0]), (std::vector<std::wstring>{L"t", L"2"}));
}

TEST_F(InterfaceCheckBox, ALinkWithoutInterfaceLetsTheEventTravelOn)
{
    LinkIDToInterfaceCallCheckBox(&m_Handler, nullptr, m_pBox, m_pBox->GetId(), "Nobody", {});
    PostState(true);
    EXPECT_EQ(m_anReachedFrame, std::vector<int>{1});
}

TEST_F(InterfaceCheckBox, WithoutABoxTheLinkIsBoundOnTheHandler)
{
    const int nID = m_pBox->GetId();
    LinkIDToInterfaceCallCheckBox(&m_Handler, &m_Interface, nullptr, nID, "OnHandler", {tcVariant(L"x")});
    wxCommandEvent event(wxEVT_CHECKBOX, nID);
    event.SetInt(1);
    m_Handler.ProcessEvent(event);
    ASSERT_EQ(m_Interface.m_aCalls.size(), 1u);
    EXPECT_EQ(tArgs(m_Interface.m_aCalls[0]), (std::vector<std::wstring>{L"t", L"x"}));
    // Not bound on the box itself.
    PostState(false);
    EXPECT_EQ(m_Interface.m_aCalls.size(), 1u);
    EXPECT_EQ(m_anReachedFrame, std::vector<int>{0});
}

TEST_F(InterfaceCheckBox, TickingAndUntickingWithTheMouseCallsTrueThenFalse)
{
    LinkIDToInterfaceCallCheckBox(&m_Handler, &m_Interface, m_pBox, m_pBox->GetId(), "Clicked", {});
    tcDisplayInputLock input;
    ASSERT_TRUE(tWaitFor([&] { return m_pBox->IsShownOnScreen(); }));
    m_pFrame->Raise();
    qtest::PumpEvents(200);
    wxUIActionSimulator sim;
    const wxPoint point = m_pBox->ClientToScreen(wxPoint(8, m_pBox->GetSize().GetHeight() / 2));
    for (int i = 0; i < 2; ++i)
    {
        sim.MouseMove(point);
        sim.MouseClick();
        const size_t nWant = static_cast<size_t>(i) + 1;
        ASSERT_TRUE(tWaitFor([&] { return m_Interface.m_aCalls.size() >= nWant; }));
    }
    EXPECT_EQ(tArgs(m_Interface.m_aCalls[0]), std::vector<std::wstring>{L"t"});
    EXPECT_EQ(tArgs(m_Interface.m_aCalls[1]), std::vector<std::wstring>{L"f"});
    EXPECT_FALSE(m_pBox->GetValue());
}
