// The stress-test framework: the weighted walk, random choices and ticks,
// random texts, and every control action on real controls under the GUI.
#include "gui/vkStressTestControls.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <set>

namespace
{
// Counts how often it was performed.
class tcCountingAction : public tcActionFunc
{
public:
    explicit tcCountingAction(int* pCount) : m_pCount(pCount) {}
    void DoAction() override { ++*m_pCount; }

private:
    int* m_pCount;
};

class tcTester : public tcStressTestGenericActionList
{
public:
    void WindowGone() { m_nTickResult = -1; }
};

TEST(StressTestTest, WeightedWalkStopsAtTheEntryHoldingTheValue)
{
    tcActionList list;
    list.AddAction(1, 5, "first", "", nullptr);
    list.AddAction(2, 0, "never", "", nullptr);
    list.AddAction(3, 3, "third", "", nullptr);
    EXPECT_EQ(8u, list.GetTotalWeights());
    const struct
    {
        int w;
        int nIndex;
    } kWalk[] = {{0, 0}, {1, 0}, {5, 0}, {6, 2}, {8, 2}, {9, 3}, {100, 3}};
    for (const auto& k : kWalk)
        EXPECT_EQ(k.nIndex, list.GetActionByWeightedIndex(k.w)) << "w=" << k.w;

    std::srand(11);
    std::set<int> aSeen;
    for (int i = 0; i < 400; ++i)
        aSeen.insert(list.GenerateRandomAction());
    EXPECT_EQ((std::set<int>{0, 2}), aSeen);

    EXPECT_EQ(3u, list.GetActionByIndex(2)->m_uID);
    EXPECT_EQ(nullptr, list.GetActionByIndex(3));
    EXPECT_EQ("third", list.GetActionByID(3)->m_sName);
    EXPECT_EQ(nullptr, list.GetActionByID(4));
}

TEST(StressTestTest, EmptyAndZeroWeightListsPerformNothing)
{
    tcTester empty;
    EXPECT_EQ(-1, empty.GetActionList().GenerateRandomAction());
    EXPECT_EQ(0, empty.Tick());

    int nCount = 0;
    tcTester zero;
    zero.GetActionList().AddAction(1, 0, "a", "", new tcCountingAction(&nCount));
    zero.GetActionList().AddAction(2, 0, "b", "", new tcCountingAction(&nCount));
    EXPECT_EQ(-1, zero.GetActionList().GenerateRandomAction());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(0, zero.Tick());
    EXPECT_EQ(0, nCount);
    zero.WindowGone();
    EXPECT_EQ(-1, zero.Tick());
}

TEST(StressTestTest, RepeatedIdPerformsTheLastEntryAdded)
{
    int nFirst = 0, nLast = 0, nOther = 0;
    tcTester tester;
    tester.GetActionList().AddAction(7, 4, "first", "", new tcCountingAction(&nFirst));
    tester.GetActionList().AddAction(8, 0, "other", "", new tcCountingAction(&nOther));
    tester.GetActionList().AddAction(7, 0, "last", "", new tcCountingAction(&nLast));
    EXPECT_EQ(3u, tester.GetActionList().GetNumActions());
    for (int i = 0; i < 5; ++i)
        tester.Tick();
    EXPECT_EQ(0, nFirst);
    EXPECT_EQ(5, nLast);
    EXPECT_EQ(0, nOther);
    EXPECT_EQ("last", tester.GetActionList().GetActionByID(7)->m_sName);
}

TEST(StressTestTest, RandomJumbleLengthsAndCharacters)
{
    const struct
    {
        int nShortest, nLongest;
        const wchar_t* sSet;
        int nMin, nMax;
    } kCases[] = {
        {3, 3, L"ab", 3, 3},     {2, 5, L"x", 2, 5},  {0, 0, L"ab", 0, 0},
        {5, 2, L"ab", 5, 5},     {-3, -1, L"ab", 0, 0}, {1, 3, L"\u00e9\u4e2d", 1, 3},
    };
    std::srand(3);
    for (const auto& k : kCases)
        for (int r = 0; r < 20; ++r)
        {
            const std::wstring s = tGenRandomJumble(k.nShortest, k.nLongest, k.sSet);
            EXPECT_GE(int(s.size()), k.nMin);
            EXPECT_LE(int(s.size()), k.nMax);
            EXPECT_EQ(std::wstring::npos, s.find_first_not_of(k.sSet));
        }
    EXPECT_EQ(L"xxxx", tGenRandomJumble(4, 4, L"x"));

    // No set: an empty text, and the generator is not drawn from.
    for (const wchar_t* sSet : {static_cast<const wchar_t*>(nullptr), L""})
    {
        std::srand(5);
        const int nExpected = std::rand();
        std::srand(5);
        EXPECT_EQ(L"", tGenRandomJumble(1, 9, sSet));
        EXPECT_EQ(nExpected, std::rand());
    }
}

// --- Control actions under the GUI --------------------------------------------

enum
{
    ID_BUTTON = 100,
    ID_CHECK,
    ID_CHOICE,
    ID_LIST,
    ID_BOOK,
    ID_TEXT,
};

struct tsEvent
{
    wxEventType eType;
    int nID;
    int nInt;
    wxString sString;
    wxObject* pObject;
    long nItem;
};

// A frame with one control of each kind; records every event they send.
class tcControlFrame : public wxFrame
{
public:
    tcControlFrame() : wxFrame(nullptr, wxID_ANY, "Stress test controls")
    {
        wxPanel* pPanel = new wxPanel(this);
        wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
        pButton = new wxButton(pPanel, ID_BUTTON, "Press");
        pCheck = new wxCheckBox(pPanel, ID_CHECK, "Check");
        const wxString asChoices[] = {"one", "two", "three"};
        pChoice = new wxChoice(pPanel, ID_CHOICE, wxDefaultPosition, wxDefaultSize, 3, asChoices);
        pList = new wxListCtrl(pPanel, ID_LIST, wxDefaultPosition, wxSize(200, 100), wxLC_REPORT);
        pList->InsertColumn(0, "Row");
        for (int i = 0; i < 3; ++i)
            pList->InsertItem(i, wxString::Format("row %d", i));
        pBook = new wxNotebook(pPanel, ID_BOOK);
        for (int i = 0; i < 3; ++i)
            pBook->AddPage(new wxPanel(pBook), wxString::Format("Page %d", i));
        pText = new wxTextCtrl(pPanel, ID_TEXT, "start");
        for (wxWindow* w : std::initializer_list<wxWindow*>{pButton, pCheck, pChoice, pList, pBook, pText})
            pSizer->Add(w, 0, wxEXPAND | wxALL, 2);
        pPanel->SetSizer(pSizer);
        SetClientSize(300, 400);
        for (const auto& e : {wxEVT_BUTTON, wxEVT_CHECKBOX, wxEVT_CHOICE, wxEVT_TEXT})
            Bind(e, [this](wxCommandEvent& ev) { Record(ev, -1); });
        Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& ev) { Record(ev, ev.GetIndex()); });
        for (const auto& e : {wxEVT_NOTEBOOK_PAGE_CHANGING, wxEVT_NOTEBOOK_PAGE_CHANGED})
            Bind(e, [this](wxBookCtrlEvent& ev) { Record(ev, ev.GetSelection()); });
    }

    void Record(wxCommandEvent& ev, long nItem)
    {
        aEvents.push_back({ev.GetEventType(), ev.GetId(), ev.GetInt(), ev.GetString(), ev.GetEventObject(), nItem});
        ev.Skip();
    }
    // The events recorded after the pending ones ran, then forgotten.
    std::vector<tsEvent> Take()
    {
        qtest::PumpEvents(30);
        std::vector<tsEvent> a;
        a.swap(aEvents);
        return a;
    }
    long SelectedRow() const { return pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

    wxButton* pButton;
    wxCheckBox* pCheck;
    wxChoice* pChoice;
    wxListCtrl* pList;
    wxNotebook* pBook;
    wxTextCtrl* pText;
    std::vector<tsEvent> aEvents;
};

class StressTestGuiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        f = new tcControlFrame;
        f->Show();
        qtest::PumpEvents(100);
        f->Take();
    }
    void TearDown() override
    {
        if (f)
            f->Destroy();
        qtest::PumpEvents(20);
    }
    tcControlFrame* f = nullptr;
};

TEST_F(StressTestGuiTest, ButtonCheckBoxAndChoiceQueueTheirEvents)
{
    tcActionPressButton(f, ID_BUTTON).DoAction();
    std::vector<tsEvent> a = f->Take();
    ASSERT_EQ(1u, a.size());
    EXPECT_EQ(wxEVT_BUTTON, a[0].eType);
    EXPECT_EQ(ID_BUTTON, a[0].nID);
    EXPECT_EQ(nullptr, a[0].pObject);

    tcActionToggleCheckbox toggle(f, ID_CHECK);
    for (int nValue : {1, 0})
    {
        toggle.DoAction();
        EXPECT_EQ(nValue == 1, f->pCheck->GetValue());
        a = f->Take();
        ASSERT_EQ(1u, a.size());
        EXPECT_EQ(wxEVT_CHECKBOX, a[0].eType);
        EXPECT_EQ(ID_CHECK, a[0].nID);
        EXPECT_EQ(nValue, a[0].nInt);
        EXPECT_EQ(f->pCheck, a[0].pObject);
    }

    std::srand(1);
    std::set<int> aPicked;
    tcActionRandomChoiceSelect choose(f, ID_CHOICE);
    for (int i = 0; i < 30; ++i)
    {
        choose.DoAction();
        const int nSel = f->pChoice->GetSelection();
        aPicked.insert(nSel);
        a = f->Take();
        ASSERT_EQ(1u, a.size());
        EXPECT_EQ(wxEVT_CHOICE, a[0].eType);
        EXPECT_EQ(nSel, a[0].nInt);
        EXPECT_EQ(f->pChoice->GetString(nSel), a[0].sString);
        EXPECT_EQ(f->pChoice, a[0].pObject);
    }
    EXPECT_EQ((std::set<int>{0, 1, 2}), aPicked);
}

TEST_F(StressTestGuiTest, ListActionsSelectARowAndDoubleClickActivates)
{
    tcAction_wxListCtrlRandomSelect(f, ID_LIST).DoAction();
    const long nRow = f->SelectedRow();
    ASSERT_GE(nRow, 0);
    EXPECT_EQ(wxLIST_STATE_FOCUSED, f->pList->GetItemState(nRow, wxLIST_STATE_FOCUSED));
    for (const tsEvent& e : f->Take())
        EXPECT_NE(wxEVT_LIST_ITEM_ACTIVATED, e.eType);

    tcAction_wxListCtrlDoubleClick(f, ID_LIST).DoAction();
    EXPECT_GE(f->SelectedRow(), 0);
    std::vector<tsEvent> a = f->Take();
    int nActivated = 0;
    for (const tsEvent& e : a)
        if (e.eType == wxEVT_LIST_ITEM_ACTIVATED)
        {
            ++nActivated;
            EXPECT_EQ(ID_LIST, e.nID);
            EXPECT_EQ(-1, e.nItem);
        }
    EXPECT_EQ(1, nActivated);
}

TEST_F(StressTestGuiTest, NotebookPageChangesAsByAClick)
{
    const struct
    {
        int nPage;
        int nExpected;
    } kPages[] = {{2, 2}, {4, 1}, {3, 0}};
    for (const auto& k : kPages)
    {
        tcAction_wxNotebookSelect(f, ID_BOOK, k.nPage).DoAction();
        EXPECT_EQ(k.nExpected, f->pBook->GetSelection());
        std::vector<tsEvent> a = f->Take();
        ASSERT_EQ(2u, a.size()) << "page " << k.nPage;
        EXPECT_EQ(wxEVT_NOTEBOOK_PAGE_CHANGING, a[0].eType);
        EXPECT_EQ(wxEVT_NOTEBOOK_PAGE_CHANGED, a[1].eType);
        EXPECT_EQ(k.nExpected, a[1].nItem);
    }
    std::srand(2);
    std::set<int> aPages;
    for (int i = 0; i < 30; ++i)
    {
        tcAction_wxNotebookSelect(f, ID_BOOK, -1).DoAction();
        aPages.insert(f->pBook->GetSelection());
    }
    EXPECT_EQ((std::set<int>{0, 1, 2}), aPages);
}

TEST_F(StressTestGuiTest, RandomTextReplacesTheValue)
{
    tcActionRandomText(f, ID_TEXT, 4, 4, L"xy").DoAction();
    const wxString s = f->pText->GetValue();
    EXPECT_EQ(4u, s.length());
    EXPECT_EQ(wxString::npos, s.find_first_not_of("xy"));
    std::vector<tsEvent> a = f->Take();
    ASSERT_EQ(1u, a.size());
    EXPECT_EQ(wxEVT_TEXT, a[0].eType);

    tcActionRandomText(f, ID_TEXT, 1, 5, nullptr).DoAction();
    EXPECT_EQ("", f->pText->GetValue());
}

TEST_F(StressTestGuiTest, NegativeIdNullWindowAndWrongKindDoNothing)
{
    const int nSelection = f->pChoice->GetSelection();
    std::vector<std::unique_ptr<tcActionFunc>> apActions;
    for (wxWindow* pWindow : {static_cast<wxWindow*>(f), static_cast<wxWindow*>(nullptr)})
    {
        const bool bNull = pWindow == nullptr;
        // With the frame, a negative id, a missing id or a control of
        // another kind; without it, the right ids.
        apActions.emplace_back(new tcActionPressButton(pWindow, bNull ? ID_BUTTON : -1));
        apActions.emplace_back(new tcActionToggleCheckbox(pWindow, bNull ? ID_CHECK : ID_BUTTON));
        apActions.emplace_back(new tcActionToggleCheckbox(pWindow, bNull ? ID_CHECK : -1));
        apActions.emplace_back(new tcActionRandomChoiceSelect(pWindow, bNull ? ID_CHOICE : ID_LIST));
        apActions.emplace_back(new tcAction_wxListCtrlRandomSelect(pWindow, bNull ? ID_LIST : ID_CHOICE));
        apActions.emplace_back(new tcAction_wxListCtrlDoubleClick(pWindow, bNull ? ID_LIST : 999));
        apActions.emplace_back(new tcAction_wxNotebookSelect(pWindow, bNull ? ID_BOOK : ID_TEXT, 1));
        apActions.emplace_back(new tcAction_wxNotebookSelect(pWindow, bNull ? ID_BOOK : -5, 1));
        apActions.emplace_back(new tcActionRandomText(pWindow, bNull ? ID_TEXT : ID_CHECK, 3, 3, L"z"));
    }
    for (auto& p : apActions)
        p->DoAction();
    EXPECT_TRUE(f->Take().empty());
    EXPECT_FALSE(f->pCheck->GetValue());
    EXPECT_EQ(nSelection, f->pChoice->GetSelection());
    EXPECT_EQ(-1, f->SelectedRow());
    EXPECT_EQ(0, f->pBook->GetSelection());
    EXPECT_EQ("start", f->pText->GetValue());
}

TEST_F(StressTestGuiTest, TesterTicksDriveTheControls)
{
    tcTester tester;
    tester.GetActionList().AddAction(ID_CHECK, 1, "toggle", "", new tcActionToggleCheckbox(f, ID_CHECK));
    tester.GetActionList().AddAction(ID_TEXT, 0, "type", "", new tcActionRandomText(f, ID_TEXT, 1, 2, L"q"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, tester.Tick());
    EXPECT_TRUE(f->pCheck->GetValue());
    EXPECT_EQ("start", f->pText->GetValue());
    EXPECT_EQ(3u, f->Take().size());
}
}
