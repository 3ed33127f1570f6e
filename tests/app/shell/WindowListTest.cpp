// The registered-window list and the document-window base, with real
// panels under a real frame.
#include "vkTestSupport.h"

#include "foundation/vkLog.h"
#include "services/vkWindowList.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// A document window of a chosen type that counts its refreshes and focus
// notices.
class CTestWindow : public CWQWindow
{
public:
    // The window is a child of pParent, so the parent deletes it; the tests create these with new
    // and leave the deletion to the frame.
    CTestWindow(wxWindow* pParent, int nType)
        : CWQWindow(pParent, wxID_ANY, wxDefaultPosition, wxSize(20, 20), 0, "test"), m_nType(nType)
    {
    }
    int GetWindowType() override { return m_nType; }
    // Counts and does nothing else, so the count equals the number of times the list called this
    // window.
    void RefreshWindow() override { ++m_nRefreshes; }
    void OnWQSetFocus() override { ++m_nFocus; }
    int m_nType;
    int m_nRefreshes = 0;
    int m_nFocus = 0;
};

class WindowList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at this point, so without a display m_pFrame stays null;
        // TearDown still runs and has to cope with that.
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        // The list is a global that outlives a test. Entries left in it by earlier code would
        // shift the indexes and counts that the tests compare.
        g_apWQWindows.clear();
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "windows");
    }
    void TearDown() override
    {
        // The list holds plain pointers to children of the frame, so it is emptied before the
        // frame and its children go.
        g_apWQWindows.clear();
        if (m_pFrame)
            m_pFrame->Destroy();
        // Destroy() on a top-level window only queues the deletion. Running the event loop for a
        // moment lets it happen before the next test begins.
        qtest::PumpEvents(10);
    }
    CTestWindow* Make(int nType = WQWINDOW_SECTION) { return new CTestWindow(m_pFrame, nType); }
    wxFrame* m_pFrame = nullptr;
};

// Names of the registered windows in list order.
std::string tOrder(const std::vector<std::pair<CWQWindow*, char>>& names)
{
    std::string s;
    // Reads the list through its public index functions. A window registered twice gives its
    // letter twice, and one that is missing from names adds nothing, so the string comes out
    // shorter than the list.
    for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
        for (const auto& n : names)
            if (n.first == tGetWQWindow(i))
                s += n.second;
    return s;
}
}

TEST_F(WindowList, EmptyListAnswersNothing)
{
    EXPECT_EQ(tGetNumWQWindows(), 0u);
    EXPECT_EQ(tGetWQWindow(0), nullptr);
    // The window exists but was not registered. Not found is reported as the largest uint32_t,
    // which cannot be mistaken for index 0.
    EXPECT_EQ(tFindWQWindowIndex(Make()), static_cast<uint32_t>(-1));
    EXPECT_EQ(tGetNumWQWindowsOfType(WQWINDOW_SECTION), 0u);
    EXPECT_EQ(tGetWQWindowOfType(0, WQWINDOW_SECTION), nullptr);
    // Refreshing and removing must both cope with an empty list; the count afterwards shows that
    // the removal did not wrap below zero.
    tRefreshAllWQWindows();
    tRemoveWQWindow(Make());
    EXPECT_EQ(tGetNumWQWindows(), 0u);
}

TEST_F(WindowList, AddInsertRemoveAndFindKeepTheOrder)
{
    CTestWindow* A = Make();
    CTestWindow* B = Make();
    CTestWindow* C = Make();
    CTestWindow* D = Make();
    CTestWindow* X = Make(7);
    // X has type 7 and the other four are sections, so the same list serves the order checks and
    // the type filter below.
    const std::vector<std::pair<CWQWindow*, char>> names = {{A, 'A'}, {B, 'B'}, {C, 'C'}, {D, 'D'}, {X, 'X'}};

    // Each step acts on the list left by the step before.
    struct tsStep
    {
        const char* sWhat;
        std::function<void()> fAct;
        const char* sOrder;
    } aSteps[] = {
        {"append A B C", [&] { tAddWQWindow(A); tAddWQWindow(B); tAddWQWindow(C); }, "ABC"},
        {"insert D at 1", [&] { tInsertWQWindow(1, D); }, "ADBC"},
        {"remove B", [&] { tRemoveWQWindow(B); }, "ADC"},
        {"remove an unregistered window", [&] { tRemoveWQWindow(B); }, "ADC"},
        {"insert at the count appends", [&] { tInsertWQWindow(3, X); }, "ADCX"},
        {"A twice", [&] { tAddWQWindow(A); }, "ADCXA"},
        {"first A goes", [&] { tRemoveWQWindow(A); }, "DCXA"},
        {"insert at 0", [&] { tInsertWQWindow(0, B); }, "BDCXA"},
    };
    for (const auto& step : aSteps)
    {
        step.fAct();
        // The whole order is compared after each step, for example ABC becomes ADBC once D is
        // inserted at 1. The label tells which step failed, since a wrong step also spoils the
        // ones after it.
        EXPECT_EQ(tOrder(names), step.sOrder) << step.sWhat;
    }
    // The final order is B D C X A, so C is at 2, A at 4, and index 5 is the first one past the
    // end.
    EXPECT_EQ(tFindWQWindowIndex(C), 2u);
    EXPECT_EQ(tFindWQWindowIndex(A), 4u);
    EXPECT_EQ(tGetWQWindow(5), nullptr);
    // Type filter: B D C A are sections, X is not.
    EXPECT_EQ(tGetNumWQWindowsOfType(WQWINDOW_SECTION), 4u);
    EXPECT_EQ(tGetNumWQWindowsOfType(7), 1u);
    EXPECT_EQ(tGetWQWindowOfType(2, WQWINDOW_SECTION), C);
    // The index counts matching windows and not list places: A is section number 3 although it
    // stands at list index 4, because X is passed over.
    EXPECT_EQ(tGetWQWindowOfType(3, WQWINDOW_SECTION), A);
    EXPECT_EQ(tGetWQWindowOfType(4, WQWINDOW_SECTION), nullptr);
    EXPECT_EQ(tGetWQWindowOfType(0, 7), X);
    EXPECT_EQ(tGetWQWindowOfType(1, 7), nullptr);
}

TEST_F(WindowList, OfTypeCountsTheNthSectionWindow)
{
    CTestWindow* A = Make();
    CTestWindow* B = Make();
    CTestWindow* C = Make();
    tAddWQWindow(A);
    tAddWQWindow(B);
    tAddWQWindow(C);
    EXPECT_EQ(tGetWQWindowOfType(2, WQWINDOW_SECTION), C);
    EXPECT_EQ(tGetWQWindowOfType(3, WQWINDOW_SECTION), nullptr);
}

TEST_F(WindowList, RefreshAllReachesEveryRegistration)
{
    CTestWindow* A = Make();
    CTestWindow* B = Make();
    tAddWQWindow(A);
    tAddWQWindow(B);
    tAddWQWindow(A);
    tRefreshAllWQWindows();
    // A is registered twice and is refreshed twice: the walk goes by registration and does not
    // merge duplicates.
    EXPECT_EQ(A->m_nRefreshes, 2);
    EXPECT_EQ(B->m_nRefreshes, 1);
}

// A window that removes itself while the list is walked.
TEST_F(WindowList, RefreshWalkStopsAtTheShortenedEnd)
{
    struct CLeaving : CTestWindow
    {
        using CTestWindow::CTestWindow;
        void RefreshWindow() override
        {
            // Removing itself here shortens the list while tRefreshAllWQWindows is still walking
            // it. The object stays alive, because the list does not own it.
            ++m_nRefreshes;
            tRemoveWQWindow(this);
        }
    };
    auto* A = new CLeaving(m_pFrame, WQWINDOW_SECTION);
    CTestWindow* B = Make();
    tAddWQWindow(B);
    // A is registered last, so no window moves up into its place when it leaves. B at index 0 has
    // been refreshed by then, and the walk must notice that the count fell from 2 to 1.
    tAddWQWindow(A);
    tRefreshAllWQWindows();
    EXPECT_EQ(tGetNumWQWindows(), 1u);
    EXPECT_EQ(A->m_nRefreshes, 1);
    EXPECT_EQ(B->m_nRefreshes, 1);
}

TEST_F(WindowList, FocusAndClosingAreLoggedAndFocusGoesOn)
{
    const std::string sLog = qtest::MakeTempDir("wlog") + "/wqTerm.log";
    vkLogInit(wxString::FromUTF8(sLog).wc_str());
    CTestWindow* A = Make();
    bool bSkipped = false;
    // The frame's own handler sees the event after the window's when the
    // window lets it go on; check the skip flag on the event itself.
    wxFocusEvent focus(wxEVT_SET_FOCUS, A->GetId());
    focus.SetEventObject(A);
    // Runs the handlers of this window without passing the event up to the parent. A new event is
    // not skipped, so a set flag afterwards means that a handler of the window called Skip().
    A->ProcessWindowEventLocally(focus);
    bSkipped = focus.GetSkipped();
    // The qualified name bypasses virtual dispatch, so the base class version is the one that runs
    // and writes the log line.
    A->CWQWindow::OnWindowClosing();
    // The log is closed before the file is read back below.
    vkLogDone();
    EXPECT_EQ(A->m_nFocus, 1);
    EXPECT_TRUE(bSkipped);
    const std::string sText = qtest::ReadFile(sLog);
    EXPECT_NE(sText.find("OnSetFocus\n"), std::string::npos) << sText;
    EXPECT_NE(sText.find("OnWindowClosing\n"), std::string::npos) << sText;
}
