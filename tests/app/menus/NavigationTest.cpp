// Stepping the keyboard focus between real section windows of the frame.
#include "../../support/vkFrameFixture.h"

#include "commands/vkInterfaceLambda.h"
#include "foundation/vkAppContext.h"
#include "services/vkTabs.h"
#include "services/vkWindowList.h"
#include "commands/vkSectionNavigation.h"

#include <wx/textctrl.h>

namespace
{
class CSectionStandIn : public CWQWindow
{
public:
    explicit CSectionStandIn(wxWindow* pParent)
        : CWQWindow(pParent, wxID_ANY, wxPoint(0, 0), wxSize(100, 80), 0, "section")
    {
        // A control inside, as a section window has: the focus may sit in it.
        m_pText = new wxTextCtrl(this, wxID_ANY, "", wxPoint(2, 2), wxSize(80, 24));
    }
    int GetWindowType() override { return WQWINDOW_SECTION; }
    wxTextCtrl* m_pText;
};


class Navigation : public tcFrameTest
{
protected:
    void SetUp() override
    {
        tcFrameTest::SetUp();
        if (IsSkipped())
            return;
        OpenFrame();
    }
    void TearDown() override
    {
        for (CSectionStandIn* p : m_apWindows)
            tRemoveWQWindow(p);
        m_apWindows.clear();
        if (m_pFrame)
        {
            m_pFrame->m_bTabbedMode = false;
            m_pFrame->m_pTabs = nullptr;
        }
        delete m_pTabs;
        tcFrameTest::TearDown();
    }
    void AddWindows(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            auto* p = new CSectionStandIn(m_pFrame);
            tAddWQWindow(p);
            m_apWindows.push_back(p);
        }
        qtest::PumpEvents(20);
    }
    // Focus into window i's control and let it settle.
    void FocusInto(int i)
    {
        m_apWindows[size_t(i)]->m_pText->SetFocus();
        qtest::PumpEvents(30);
    }
    int Focused()
    {
        CWQWindow* p = m_pFrame->GetSelectedWindow();
        for (size_t i = 0; i < m_apWindows.size(); ++i)
            if (m_apWindows[i] == p)
                return int(i);
        return -1;
    }
    int Run(void (*pfn)())
    {
        pfn();
        qtest::PumpEvents(30);
        return Focused();
    }

    std::vector<CSectionStandIn*> m_apWindows;
    CTabs* m_pTabs = nullptr;
};
}

TEST_F(Navigation, WithOneWindowEachCommandOnlyWritesItsUsageLine)
{
    AddWindows(1);
    FocusInto(0);
    g_App.nSelectedSection = -1;
    for (auto pfn : {&SectionWindowNext, &SectionWindowPrevious, &SectionWindowFirst, &SectionWindowLast})
        pfn();
    EXPECT_EQ(g_App.nSelectedSection, -1);
    const std::string sLog = Log();
    for (const char* s : {"cmd,SectionWindowNext", "cmd,SectionWindowPrevious", "cmd,SectionWindowFirst",
                          "cmd,SectionWindowLast"})
        EXPECT_NE(sLog.find(s), std::string::npos) << s;
}

TEST_F(Navigation, NextAndPreviousWrapAround)
{
    AddWindows(3);
    FocusInto(2);
    ASSERT_EQ(Focused(), 2) << "the focus must sit in the third window for this test";
    EXPECT_EQ(Run(&SectionWindowNext), 0);
    EXPECT_EQ(g_App.nSelectedSection, 0);
    EXPECT_EQ(Run(&SectionWindowPrevious), 2);
    EXPECT_EQ(g_App.nSelectedSection, 2);
    EXPECT_EQ(Run(&SectionWindowPrevious), 1);
    EXPECT_EQ(Run(&SectionWindowFirst), 0);
    EXPECT_EQ(Run(&SectionWindowLast), 2);
    // Outside tabbed mode every window stays visible.
    for (CSectionStandIn* p : m_apWindows)
        EXPECT_TRUE(p->IsShown());
    EXPECT_EQ(m_pFrame->m_pTabs, nullptr);
}

TEST_F(Navigation, WithTheFocusOutsideEveryWindowNextSelectsTheFirst)
{
    AddWindows(3);
    auto* pOutside = new wxTextCtrl(m_pFrame, wxID_ANY, "", wxPoint(300, 300), wxSize(60, 24));
    pOutside->SetFocus();
    qtest::PumpEvents(30);
    ASSERT_EQ(Focused(), -1);
    g_App.nSelectedSection = 2;
    EXPECT_EQ(Run(&SectionWindowPrevious), 0);
    EXPECT_EQ(g_App.nSelectedSection, 0);
    pOutside->SetFocus();
    qtest::PumpEvents(30);
    EXPECT_EQ(Run(&SectionWindowNext), 0);
    pOutside->Destroy();
}

TEST_F(Navigation, InTabbedModeOnlyTheTargetIsShownAndItsTabSelected)
{
    AddWindows(3);
    m_pTabs = new CTabs(m_pFrame, wxDefaultPosition, wxSize(600, 24));
    m_pTabs->InitTabs({L"1. a", L"2. b", L"3. c"}, 0);
    m_pFrame->m_pTabs = m_pTabs;
    m_pFrame->m_bTabbedMode = true;
    FocusInto(0);
    EXPECT_EQ(Run(&SectionWindowNext), 1);
    EXPECT_FALSE(m_apWindows[0]->IsShown());
    EXPECT_TRUE(m_apWindows[1]->IsShown());
    EXPECT_FALSE(m_apWindows[2]->IsShown());
    EXPECT_EQ(m_pTabs->GetSelection(), 1);
    m_pFrame->m_pTabs = nullptr;
}

TEST_F(Navigation, TheWindowCommandsInterfaceRunsTheCommandsByName)
{
    AddWindows(3);
    FocusInto(1);
    tcInterfaceLambda commands;
    tAddWindowCommandMethods(&commands);
    EXPECT_TRUE(commands.ICallMethodNew0("SectionWindowLast").GetBool());
    qtest::PumpEvents(30);
    EXPECT_EQ(Focused(), 2);
    commands.ICallMethodNew0("SectionWindowFirst");
    qtest::PumpEvents(30);
    EXPECT_EQ(Focused(), 0);
    for (const char* s : {"SectionWindowNext", "SectionWindowPrevious"})
        EXPECT_TRUE(commands.HasMethod(s));
}

TEST_F(Navigation, TheWindowMenuCommandsStepThroughTheWindows)
{
    AddWindows(3);
    FocusInto(1);
    ASSERT_EQ(Focused(), 1) << "the focus must sit in the second window for this test";
    auto post = [&](int nID) {
        wxCommandEvent event(wxEVT_MENU, nID);
        m_pFrame->GetEventHandler()->ProcessEvent(event);
        qtest::PumpEvents(30);
        return Focused();
    };
    EXPECT_EQ(post(26202), 2);
    EXPECT_EQ(post(26202), 0);
    EXPECT_EQ(post(26203), 2);
    EXPECT_EQ(g_App.nSelectedSection, 2);
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("cmd,SectionWindowNext"), std::string::npos);
    EXPECT_NE(sLog.find("cmd,SectionWindowPrevious"), std::string::npos);
}
