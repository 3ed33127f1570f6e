// The filter panel (F5) inside a real section window: ticks, modes, Apply,
// Unapply, Reset, tagging, temporary and special filters, the depth
// plug-ins and installing Lua filter files, read back from the controls.
#include "../../support/vkSectionFixture.h"

#include "filters/vkFilterLua.h"
#include "filters/vkFilterNode.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkProgressDialog.h"
#include "model/vkLanguage.h"
#include "settings/vkAppProperties.h"
#include "panels/Section_Filter.h"
#include "panels/Section_FilterPanel.h"
#include "panels/vkSpecialFilters.h"
#include "preview/vkSectionPreview.h"
#include "services/vkLoadGuards.h"
#include "vkScreenshot.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>
#include <wx/radiobox.h>

#include <atomic>
#include <cstdlib>
#include <functional>

namespace
{
// Counts its objects, so that a test sees when the section deletes one.
class tcCountedFilter : public tcFilter
{
public:
    // Without a function the filter passes every node. The counter is shared by all tests, so a
    // test compares it with the value it read at its start and not with zero.
    explicit tcCountedFilter(std::function<bool(tcNode*)> f = nullptr) : m_f(std::move(f)) { ++s_nAlive; }
    ~tcCountedFilter() override { --s_nAlive; }
    bool Pass(tcNode* p, std::vector<tsHighlight>*) override { return m_f ? m_f(p) : true; }
    std::wstring GetFilterString() override { return L"Counted"; }
    // Answering false lets the section apply these filters without asking the data source to load
    // everything.
    bool RequiresLoadedEntries() override { return false; }
    // Kept open so that a test can change the rule of a filter the section already holds.
    std::function<bool(tcNode*)> m_f;
    static inline int s_nAlive = 0;
};

// A data source whose load-all the user cancels.
class tcRefusingIO : public tcNamedIO
{
public:
    tcRefusingIO() : tcNamedIO("refusing") {}
    // Reports the cancel in both ways a caller may look at, the flag and the return value, and
    // counts the call so that a test can tell a refused load from one that was not asked for.
    bool LoadAll(tcLanguage*, bool, tcNode*, bool& bCancelled, bool&) override
    {
        ++m_nAsked;
        bCancelled = true;
        return false;
    }
    int m_nAsked = 0;
};

std::atomic<int64_t> g_nFilterPanelNow{0};
// Each reading moves the time on by 100, so code that measures elapsed time sees it pass without
// the test having to wait.
int64_t FilterPanelClock() { return g_nFilterPanelNow += 100; }

class tcFilterPanelTest : public tcSectionTest
{
protected:
    // The answerers and the clock are global, and the answerers hold references to local variables
    // of the test. They are removed here because this runs even when an ASSERT has ended the test
    // early; otherwise a later test could call into variables that are gone.
    void TearDown() override
    {
        tPromptSetTextAnswerer(nullptr);
        tPromptSetFileAnswerer(nullptr);
        tcStopWatch::SetClock(nullptr);
        g_bInRequestLoad = false;
        tcSectionTest::TearDown();
    }
    // The events are pumped before returning so that the section's first refresh has run and the
    // controls are in the state the tests expect.
    CSection* Open(const wxSize& size = wxSize(1100, 700))
    {
        OpenFrame(std::string(), wxSize(1200, 800));
        CSection* p = OpenSection(&Doc().doc, Doc().pSection1, size);
        qtest::PumpEvents(50);
        return p;
    }
    static CFilter* Panel(CSection* p) { return p->FilterPage(); }
    // The row of the first condition shown with that text.
    static int Row(CSection* p, const std::wstring& sText)
    {
        for (size_t i = 0; i < p->m_aFilterConditions.size(); ++i)
            if (p->m_aFilterConditions[i].pFilter->GetFilterString() == sText)
                return static_cast<int>(i);
        return -1;
    }
    // Ticks or unticks a row as the user does: the box, then its event.
    static void Tick(wxCheckListBox* pList, int nRow, bool bOn)
    {
        // Setting a tick from code sends no event in wxWidgets, so the event is made by hand with
        // the row as its number. wxPostEvent merely queues it; the pumping is what gets the
        // handler run before the caller looks at the result.
        pList->Check(static_cast<unsigned>(nRow), bOn);
        wxCommandEvent ev(wxEVT_CHECKLISTBOX, pList->GetId());
        ev.SetInt(nRow);
        ev.SetEventObject(pList);
        wxPostEvent(pList, ev);
        qtest::PumpEvents(20);
    }
    static void Click(wxWindow* pButton)
    {
        wxCommandEvent ev(wxEVT_BUTTON, pButton->GetId());
        ev.SetEventObject(pButton);
        wxPostEvent(pButton, ev);
        qtest::PumpEvents(50);
    }
    static void Menu(CFilter* pPanel, int nID)
    {
        // A menu command is told apart by its ID alone, so it is posted straight to the panel
        // without opening a menu.
        wxCommandEvent ev(wxEVT_MENU, nID);
        wxPostEvent(pPanel, ev);
        qtest::PumpEvents(50);
    }
    static int Rows(CSection* p) { return p->m_pEntryList->GetItemCount(); }
    std::string Shot(const std::string& sName)
    {
        // Gives the window time to finish painting before the picture is taken.
        qtest::PumpEvents(200);
        const std::string sDir = std::string(QUARN_BIN_DIR) + "/../screenshots";
        wxFileName::Mkdir(wxString::FromUTF8(sDir), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        const std::string sFile = sDir + "/" + sName + ".png";
        qtest::SaveScreenshot(sFile.c_str());
        return sFile;
    }
};
} // namespace

TEST_F(tcFilterPanelTest, TheF5PageListsTheConditionsAndStartsDisabled)
{
    CSection* p = Open();
    CFilter* pPanel = Panel(p);
    ASSERT_NE(pPanel, nullptr);
    // Pages count from 0, so the page behind F5 has index 4, in the section's own array as in the
    // notebook.
    EXPECT_EQ(p->m_apPanels[4], pPanel);
    EXPECT_EQ(p->m_pNotebook->GetPage(4), pPanel);
    const unsigned n = static_cast<unsigned>(p->m_aFilterConditions.size());
    // Guards the two comparisons below, which would also hold for a catalogue that failed to load
    // and left everything at zero.
    ASSERT_GT(n, 40u);
    EXPECT_EQ(pPanel->m_pFilterFieldsI->GetCount(), n);
    EXPECT_EQ(pPanel->m_pFilterFieldsE->GetCount(), n);
    // An indented condition: the items of the part-of-speech list.
    const int nNoun = Row(p, L"noun");
    ASSERT_GE(nNoun, 0);
    // The four spaces belong to the row and not to the filter: Row finds the condition by its
    // plain text "noun".
    EXPECT_EQ(pPanel->m_pFilterFieldsI->GetString(static_cast<unsigned>(nNoun)), L"    noun");
    EXPECT_EQ(pPanel->m_pFilterFieldsE->GetString(0), L"[No entries]");
    EXPECT_EQ(pPanel->m_pIncludeMode->GetSelection(), 0);
    EXPECT_EQ(pPanel->m_pIncludeMode->GetString(0), L"All entries");
    EXPECT_EQ(pPanel->m_pSubtractMode->GetString(0), L"No entries");
    EXPECT_EQ(pPanel->m_pIncludeMode->GetString(3), L"All on same node");
    // Until the first refresh of the controls; the section's first refresh
    // has run by now and enabled them, the Unapply button excepted.
    EXPECT_TRUE(pPanel->m_pApply->IsEnabled());
    // No filter is in force yet, so there is nothing to take off.
    EXPECT_FALSE(pPanel->m_pUnapply->IsEnabled());
    EXPECT_TRUE(pPanel->m_pReset->IsEnabled());
    EXPECT_NE(pPanel->m_pApply->GetToolTipText().Find("Apply the selected conditions"), wxNOT_FOUND);
}

TEST_F(tcFilterPanelTest, TickApplyResetUnapply)
{
    CSection* p = Open();
    CFilter* pPanel = Panel(p);
    const int nAll = Rows(p);
    ASSERT_EQ(nAll, 4);
    const int nSense = Row(p, L"Sense");
    ASSERT_GE(nSense, 0);

    // The first tick switches mode 0 to 1; unticking leaves it there.
    Tick(pPanel->m_pFilterFieldsI, nSense, true);
    EXPECT_EQ(p->m_SpecialFilters.nIncludeMode, 1);
    EXPECT_EQ(pPanel->m_pIncludeMode->GetSelection(), 1);
    ASSERT_EQ(p->m_SpecialFilters.apInclude.size(), 1u);
    Tick(pPanel->m_pFilterFieldsI, nSense, false);
    EXPECT_TRUE(p->m_SpecialFilters.apInclude.empty());
    EXPECT_EQ(pPanel->m_pIncludeMode->GetSelection(), 1);
    Tick(pPanel->m_pFilterFieldsI, nSense, true);

    // Ticks that arrive while the panel sets its own ticks are ignored.
    pPanel->m_nUpdating = 1;
    Tick(pPanel->m_pFilterFieldsE, nSense, true);
    pPanel->m_nUpdating = 0;
    EXPECT_TRUE(p->m_SpecialFilters.apSubtract.empty());
    EXPECT_EQ(p->m_SpecialFilters.nSubtractMode, 0);
    // The box itself was ticked although the section took no notice. The update sets the boxes
    // from the section's lists and so removes the stray tick.
    pPanel->UpdateFilterControls();
    EXPECT_FALSE(pPanel->m_pFilterFieldsE->IsChecked(static_cast<unsigned>(nSense)));

    Click(pPanel->m_pApply);
    EXPECT_EQ(Rows(p), 2) << "apple and bank 1 have senses";
    EXPECT_NE(p->GetSectionFilter(), nullptr);
    EXPECT_TRUE(pPanel->m_pUnapply->IsEnabled());
    // The caption counts the ticked conditions; with none it goes back to the plain word, as
    // checked after Reset.
    EXPECT_EQ(pPanel->m_pIncludeMode->GetLabel(), L"[1] Include");
    EXPECT_TRUE(pPanel->m_pFilterFieldsI->IsChecked(static_cast<unsigned>(nSense)));
    Shot("filterpanel-applied");

    // Subtract: hide the nouns.
    const int nNoun = Row(p, L"noun");
    Tick(pPanel->m_pFilterFieldsE, nNoun, true);
    EXPECT_EQ(pPanel->m_pSubtractMode->GetSelection(), 1);
    Click(pPanel->m_pApply);
    // Sense lets two entries in, and subtracting noun takes both out again.
    EXPECT_EQ(Rows(p), 0) << "both entries with senses are nouns";

    // Reset clears ticks and modes but keeps the filter in force.
    Click(pPanel->m_pReset);
    EXPECT_EQ(Rows(p), 0);
    EXPECT_NE(p->GetSectionFilter(), nullptr);
    EXPECT_TRUE(p->m_SpecialFilters.apInclude.empty());
    EXPECT_TRUE(p->m_SpecialFilters.apSubtract.empty());
    EXPECT_EQ(pPanel->m_pIncludeMode->GetSelection(), 0);
    EXPECT_EQ(pPanel->m_pSubtractMode->GetSelection(), 0);
    EXPECT_EQ(pPanel->m_pIncludeMode->GetLabel(), L"Include");
    for (unsigned i = 0; i < pPanel->m_pFilterFieldsI->GetCount(); ++i)
        ASSERT_FALSE(pPanel->m_pFilterFieldsI->IsChecked(i) || pPanel->m_pFilterFieldsE->IsChecked(i)) << i;

    Click(pPanel->m_pUnapply);
    EXPECT_EQ(Rows(p), nAll);
    EXPECT_EQ(p->GetSectionFilter(), nullptr);
    EXPECT_FALSE(pPanel->m_pUnapply->IsEnabled());

    // Apply with nothing ticked passes every entry, and can be unapplied.
    Click(pPanel->m_pApply);
    EXPECT_EQ(Rows(p), nAll);
    EXPECT_TRUE(pPanel->m_pUnapply->IsEnabled());
}

TEST_F(tcFilterPanelTest, LayoutKeepsTheRadioBoxesAboveTheirListsAtTwoSizes)
{
    CSection* p = Open();
    CFilter* pPanel = Panel(p);
    p->m_pNotebook->SetSelection(4);
    for (const wxSize& size : {wxSize(520, 420), wxSize(300, 260)})
    {
        pPanel->SetSize(size);
        // Called directly, so that the positions are final here whether or not a size event has
        // been delivered yet.
        pPanel->LayoutControls(size.x, size.y);
        // The page scrolls where it is smaller than its controls need: they
        // fill the scrolled area, never squeezed below their least size.
        const wxSize area = pPanel->GetVirtualSize();
        EXPECT_GE(area.x, size.x);
        EXPECT_GE(area.y, size.y);
        const wxRect rI = pPanel->m_pIncludeMode->GetRect();
        const wxRect rE = pPanel->m_pSubtractMode->GetRect();
        const wxRect lI = pPanel->m_pFilterFieldsI->GetRect();
        const wxRect lE = pPanel->m_pFilterFieldsE->GetRect();
        const wxRect bA = pPanel->m_pApply->GetRect();
        const wxRect bU = pPanel->m_pUntag->GetRect();
        EXPECT_EQ(rI.GetTopLeft(), wxPoint(0, 0));
        EXPECT_EQ(lI.y, rI.GetHeight());
        EXPECT_EQ(lE.x, rE.x);
        // GetRight is the last column inside the rectangle, hence the + 1: a list at x 0 that is
        // 200 wide ends at 199, and its neighbour has to start at 200. The same goes for
        // GetBottom. Equality rules out both a gap and an overlap.
        EXPECT_EQ(lI.GetRight() + 1, lE.x) << "the lists share the width left of the buttons";
        EXPECT_EQ(lE.GetRight() + 1, bA.x);
        EXPECT_EQ(bA.GetRight() + 1, area.x);
        EXPECT_EQ(bU.GetBottom() + 1, area.y);
        EXPECT_EQ(lI.GetBottom() + 1, area.y);
        // Apply starts at the top of the page, so its height is where Unapply has to begin.
        EXPECT_EQ(pPanel->m_pUnapply->GetRect().y, bA.GetHeight());
        // Below its best size a radio box would cut off its captions.
        for (wxRadioBox* pBox : {pPanel->m_pIncludeMode, pPanel->m_pSubtractMode})
            EXPECT_GE(pBox->GetSize().x, pBox->GetBestSize().x) << size.x << "x" << size.y;
        // Reset belongs to the group at the top and Untag to the one at the bottom edge, so a page
        // that is too low would push them into each other.
        EXPECT_GT(bU.y, pPanel->m_pReset->GetRect().GetBottom()) << "the button columns do not overlap";
    }
    // At the larger size nothing scrolls.
    pPanel->SetSize(wxSize(520, 420));
    pPanel->LayoutControls(520, 420);
    EXPECT_EQ(pPanel->GetVirtualSize(), wxSize(520, 420));
    // The test has sized the panel by hand, so it gets the size of a real notebook page again
    // before the picture is taken.
    pPanel->SetSize(p->m_pNotebook->GetPage(0)->GetSize());
    const wxSize size = pPanel->GetClientSize();
    pPanel->LayoutControls(size.x, size.y);
    Shot("filterpanel-layout");
}

TEST_F(tcFilterPanelTest, ASecondApplyReplacesTheCombinersOnlyAfterInstalling)
{
    CSection* p = Open();
    const int nSense = Row(p, L"Sense");
    const int nNoun = Row(p, L"noun");
    // The ticks are written straight into the section's state; ApplyFilter reads that and not the
    // check boxes.
    p->m_SpecialFilters.apInclude = {p->m_aFilterConditions[nSense].pFilter, p->m_aFilterConditions[nNoun].pFilter};
    p->m_SpecialFilters.nIncludeMode = 2;
    p->ApplyFilter();
    // Two includes need one combiner. The conditions themselves are not in this list, as they
    // belong to the condition list and must outlive the combiner.
    ASSERT_EQ(p->m_apFiltersToDelete.size(), 1u);
    tcFilter* pFirst = p->m_apFiltersToDelete[0];
    EXPECT_EQ(p->GetSectionFilter(), pFirst);
    EXPECT_EQ(Rows(p), 2);
    p->m_SpecialFilters.nIncludeMode = 1;
    p->ApplyFilter();
    ASSERT_EQ(p->m_apFiltersToDelete.size(), 1u);
    // The addresses are sure to differ only if the new combiner is made while the old one still
    // exists; freed first, its memory could be handed out again. The row count would not show the
    // exchange, because it is 2 in both modes.
    EXPECT_NE(p->m_apFiltersToDelete[0], pFirst);
    EXPECT_EQ(p->GetSectionFilter(), p->m_apFiltersToDelete[0]);
    EXPECT_EQ(Rows(p), 2);

    // A refused load keeps what is in force and frees the fresh objects.
    tcFilter* pInForce = p->GetSectionFilter();
    p->m_SpecialFilters.nIncludeMode = 3;
    tcRefusingIO io;
    // The object lives on the stack of this test, so the application has to be given null again
    // before the test returns.
    g_App.AppSetIO(&io);
    p->ApplyFilter();
    EXPECT_EQ(io.m_nAsked, 1);
    // The new tree for mode 3 is given up at the refused load, so neither the filter in force nor
    // the list of objects to delete may have changed.
    EXPECT_EQ(p->GetSectionFilter(), pInForce);
    EXPECT_EQ(p->m_apFiltersToDelete.size(), 1u);
    EXPECT_EQ(p->m_apFiltersToDelete[0], pInForce);
    // A filter that needs no loaded entries goes in without the load.
    p->m_SpecialFilters.apInclude = {p->m_aFilterConditions[0].pFilter};
    p->ApplyFilter();
    // A single tick needs no combiner, so the condition itself becomes the section's filter.
    EXPECT_EQ(p->GetSectionFilter(), p->m_aFilterConditions[0].pFilter) << "[No entries]";
    EXPECT_EQ(Rows(p), 0);
    // Stepping and tagging stop at the refused load too.
    p->Filter_Tag();
    EXPECT_TRUE(p->m_anTagged.empty());
    EXPECT_EQ(io.m_nAsked, 2) << "asked by Tag; the filter that needs no load asked nothing";
    g_App.AppSetIO(nullptr);
}

TEST_F(tcFilterPanelTest, TaggingStopsAtTheEntryWhereTheUserCancelled)
{
    CSection* p = Open();
    tcLanguage* pLang = Doc().pSection1;
    const int N = pLang->GetNumEntries();
    ASSERT_EQ(N, 4);
    // There are just four entries, far too few for much real time to pass, so the test clock
    // supplies the elapsed time. TearDown takes it off again.
    tcStopWatch::SetClock(&FilterPanelClock);
    int nPasses = 0;
    // The second call is for entry 1. ProcessEvent handles the Cancel at once, before this call
    // returns, but the filter still answers true. Entry 1 is therefore tagged and the run stops
    // before entry 2, which makes two tags.
    tcCountedFilter* pFilter = new tcCountedFilter([&](tcNode*) {
        // The user presses Cancel while entry 1 is tested.
        if (++nPasses == 2)
            for (wxWindow* pTop : wxTopLevelWindows)
                if (auto* pDialog = dynamic_cast<wxGenericProgressDialog*>(pTop))
                    if (wxWindow* pCancel = pDialog->FindWindow(wxID_CANCEL))
                    {
                        wxCommandEvent ev(wxEVT_BUTTON, wxID_CANCEL);
                        ev.SetEventObject(pCancel);
                        pCancel->GetEventHandler()->ProcessEvent(ev);
                    }
        return true;
    });
    p->AddTemporaryUserFilter(pFilter);
    p->m_SpecialFilters.apInclude = {pFilter};
    p->m_SpecialFilters.nIncludeMode = 1;
    // Cleared so that the true found below can only come from the tagging.
    p->m_bRefreshListRows = false;
    p->Filter_Tag();
    EXPECT_EQ(nPasses, 2) << "no entry after the cancel is tested";
    EXPECT_EQ(p->m_anTagged.size(), 2u);
    EXPECT_TRUE(p->IsTagged(pLang->GetEntry(0)));
    EXPECT_TRUE(p->IsTagged(pLang->GetEntry(1)));
    EXPECT_FALSE(p->IsTagged(pLang->GetEntry(2)));
    EXPECT_TRUE(p->m_bRefreshListRows);
    for (wxWindow* pTop : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<wxGenericProgressDialog*>(pTop), nullptr) << "the dialog is closed";

    // Untag every match: no cancel this time.
    nPasses = 100;
    p->Filter_Untag();
    EXPECT_TRUE(p->m_anTagged.empty());
    // Tagging with a filter that matches nothing refreshes nothing.
    pFilter->m_f = [](tcNode*) { return false; };
    p->m_bRefreshListRows = false;
    p->m_bRefreshPreview = false;
    p->Filter_Tag();
    EXPECT_FALSE(p->m_bRefreshListRows);
    EXPECT_FALSE(p->m_bRefreshPreview);
}

TEST_F(tcFilterPanelTest, TemporaryFiltersPastTheLimitBelongToTheSectionWithoutARow)
{
    CSection* p = Open();
    CFilter* pPanel = Panel(p);
    // Other tests may have left a different count, so all later counts are taken relative to this
    // one.
    const int nAliveBefore = tcCountedFilter::s_nAlive;
    const size_t nCatalogue = p->m_aFilterConditions.size();
    // Fill the list to exactly 10,000 conditions (without panel rows: the
    // limit reads the condition list).
    while (p->m_aFilterConditions.size() < 10000)
        p->AddFilter(new tcCountedFilter(), 0);
    // The filters added by the loop got no rows, so the lists still have the length of the
    // catalogue while the condition list holds 10,000.
    const unsigned nRows = pPanel->m_pFilterFieldsI->GetCount();
    tcCountedFilter* pLast = new tcCountedFilter();
    p->AddTemporaryUserFilter(pLast);
    // At exactly 10,000 one more is still accepted, so the list can reach 10,001. The next filter
    // finds more than 10,000 and gets no place.
    ASSERT_EQ(p->m_aFilterConditions.size(), 10001u);
    EXPECT_EQ(p->m_aFilterConditions.back().pFilter, pLast);
    EXPECT_EQ(pPanel->m_pFilterFieldsI->GetCount(), nRows + 1);
    // The star in front marks a temporary filter in the panel.
    EXPECT_EQ(pPanel->m_pFilterFieldsE->GetString(nRows), L"*  Counted");

    tcCountedFilter* pOver = new tcCountedFilter([](tcNode* pNode) {
        return pNode && pNode->GetID() % 2 == 0;
    });
    p->AddTemporaryUserFilter(pOver);
    EXPECT_EQ(p->m_aFilterConditions.size(), 10001u);
    EXPECT_EQ(pPanel->m_pFilterFieldsI->GetCount(), nRows + 1) << "no row past the limit";
    // A filter without a row can still be applied: the section uses the pointer and does not look
    // for it in the condition list.
    p->ApplySpecialFilter(pOver);
    EXPECT_EQ(p->GetSectionFilter(), pOver);
    // The fillers number 10,000 less the catalogue, and pLast and pOver make two more. With a
    // catalogue of 60, that is 9,940 + 2 = 9,942.
    EXPECT_EQ(tcCountedFilter::s_nAlive - nAliveBefore, static_cast<int>(10000 - nCatalogue) + 2);
    // The rebuild takes the filter off first, then deletes it with the rest.
    p->RebuildAllFilters();
    EXPECT_EQ(p->GetSectionFilter(), nullptr);
    // Returning to the starting count proves that pOver was deleted too, although the condition
    // list did not contain it.
    EXPECT_EQ(tcCountedFilter::s_nAlive, nAliveBefore);
    EXPECT_LT(p->m_aFilterConditions.size(), 200u);
    EXPECT_EQ(pPanel->m_pFilterFieldsI->GetCount(), p->m_aFilterConditions.size());
}

TEST_F(tcFilterPanelTest, TwoSpecialFiltersInARowLeaveTheSecond)
{
    CSection* p = Open();
    CFilter* pPanel = Panel(p);
    tcEntry* pApple = Doc().Find(Doc().pSection1, L"apple");
    tcEntry* pCherry = Doc().Find(Doc().pSection1, L"cherry");
    // Made with new because the section takes over a temporary filter and deletes it at the next
    // rebuild; an object on the stack must not be passed in.
    tcFilterEntrySet* pFirst = new tcFilterEntrySet();
    pFirst->m_setEntries.insert(pApple);
    tcFilterEntrySetID* pSecond = new tcFilterEntrySetID();
    pSecond->m_setIDs = {pApple->GetID(), pCherry->GetID()};
    p->AddTemporaryUserFilter(pFirst);
    p->ApplySpecialFilter(pFirst);
    EXPECT_EQ(Rows(p), 1);
    p->AddTemporaryUserFilter(pSecond);
    p->ApplySpecialFilter(pSecond);
    EXPECT_EQ(Rows(p), 2);
    // A special filter replaces the ticks instead of joining them. Had the first one stayed
    // ticked, mode 1 would still show two rows, so the list itself is compared.
    EXPECT_EQ(p->m_SpecialFilters.apInclude, (std::vector<tcFilter*>{pSecond}));
    EXPECT_EQ(p->m_SpecialFilters.nIncludeMode, 1);
    EXPECT_EQ(p->GetSectionFilter(), pSecond);
    // Temporary filters are added at the end, so the last row is the second filter and the one
    // before it the first.
    const unsigned nLast = pPanel->m_pFilterFieldsI->GetCount() - 1;
    EXPECT_TRUE(pPanel->m_pFilterFieldsI->IsChecked(nLast));
    EXPECT_FALSE(pPanel->m_pFilterFieldsI->IsChecked(nLast - 1));
    EXPECT_EQ(pPanel->m_pIncludeMode->GetSelection(), 1);
    // Null is ignored; it does not take the filter off.
    p->ApplySpecialFilter(nullptr);
    EXPECT_EQ(p->GetSectionFilter(), pSecond);
}

TEST_F(tcFilterPanelTest, DepthPluginsAskThroughThePromptLayer)
{
    CSection* p = Open();
    CFilter* pPanel = Panel(p);
    const size_t nBefore = p->m_aFilterConditions.size();
    std::vector<std::wstring> asAsked;
    std::wstring sAnswer;
    // Stands in for the dialog. asTexts brings in the suggested text and carries the answer back,
    // and false means cancel. The question is noted down before the answer is decided, so that
    // cancelled prompts are recorded as well.
    tPromptSetTextAnswerer([&](const std::wstring&, const std::wstring& sCaption,
                               const std::vector<std::wstring>& asLabels, std::vector<std::wstring>& asTexts) {
        asAsked.push_back(sCaption + L"|" + (asLabels.empty() ? L"" : asLabels[0]) + L"|" + asTexts[0]);
        if (sAnswer.empty())
            return false;
        asTexts[0] = sAnswer;
        return true;
    });
    // Cancel creates nothing.
    EXPECT_EQ(SpecialFilter_Depth(&Doc().doc, p), 0);
    EXPECT_EQ(p->m_aFilterConditions.size(), nBefore);
    ASSERT_EQ(asAsked.size(), 1u);
    // The last part is the depth suggested to the user, 1.
    EXPECT_EQ(asAsked[0], L"Select depth for filter.|Enter the depth for the new filter.|1");
    // Depth 0 is accepted.
    sAnswer = L"0";
    // The offset from the first ID picks the plug-in: 0 asks for a node depth and 1 for a nested
    // depth. Offset 2 is past the end and has to do nothing.
    Menu(pPanel, ID_FILTER_MOREFILTERS_FIRST);
    ASSERT_EQ(p->m_aFilterConditions.size(), nBefore + 1);
    EXPECT_NE(dynamic_cast<tcFilterNodeDepth*>(p->m_aFilterConditions.back().pFilter), nullptr);
    // Rows count from 0, so the old number of conditions is the index of the new last row.
    EXPECT_EQ(pPanel->m_pFilterFieldsI->GetString(static_cast<unsigned>(nBefore)), L"*  Node depth (0)");
    EXPECT_EQ(p->GetSectionFilter(), p->m_aFilterConditions.back().pFilter);
    EXPECT_EQ(Rows(p), 4) << "every entry is at depth 0 of itself";
    sAnswer = L"2";
    Menu(pPanel, ID_FILTER_MOREFILTERS_FIRST + 1);
    ASSERT_EQ(p->m_aFilterConditions.size(), nBefore + 2);
    EXPECT_NE(dynamic_cast<tcFilterNodeNestedDepth*>(p->m_aFilterConditions.back().pFilter), nullptr);
    // Out of range is a cancel; so are ids past the plug-ins.
    sAnswer = L"101";
    EXPECT_EQ(SpecialFilter_NestedDepth(&Doc().doc, p), 0);
    Menu(pPanel, ID_FILTER_MOREFILTERS_FIRST + 2);
    EXPECT_EQ(p->m_aFilterConditions.size(), nBefore + 2);
}

TEST_F(tcFilterPanelTest, InstallingALuaFilterTwiceRebuildsTheConditionsEachTime)
{
    const std::string sHome = qtest::MakeTempDir("filterhome");
    const char* sOldHome = std::getenv("HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after the setenv
    // below.
    const std::string sRestoreHome = sOldHome ? sOldHome : "";
    // Both variables are changed before the documents folder is asked for and the section is
    // opened, so that the scripts are installed below the temporary folder and not among the real
    // user's files.
    setenv("HOME", sHome.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (sHome + "/.config").c_str(), 1);
    const std::wstring sDocs = tGetUserDocumentsFolder();
    wxFileName::Mkdir(sDocs, 0700, wxPATH_MKDIR_FULL);
    const std::string sSource = sHome + "/check.lua";
    qtest::WriteFile(sSource, "function main() return 1 end\n");

    CSection* p = Open();
    CFilter* pPanel = Panel(p);
    int nAsked = 0;
    // Answers the file prompt with the script written above, and checks on the way that the prompt
    // offers Lua files.
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& request, std::vector<std::wstring>& aPaths) {
        ++nAsked;
        EXPECT_EQ(request.sWildcard, L"Lua files (*.lua)|*.lua");
        aPaths = {wxString::FromUTF8(sSource).ToStdWstring()};
        return true;
    });
    // A filter in force from ticked conditions.
    Tick(pPanel->m_pFilterFieldsI, Row(p, L"Sense"), true);
    Click(pPanel->m_pApply);
    // Without a filter in force, the check after the installation that it has been taken off would
    // prove nothing.
    ASSERT_NE(p->GetSectionFilter(), nullptr);

    // Installing rebuilds the conditions and so deletes the one the filter in force is using. The
    // filter has to come off before that, and the ticks go with it because they point at the same
    // objects.
    Menu(pPanel, ID_FILTER_INSTALL_LUA);
    EXPECT_EQ(nAsked, 1);
    EXPECT_EQ(p->GetSectionFilter(), nullptr) << "unapplied before the conditions went";
    EXPECT_TRUE(p->m_SpecialFilters.apInclude.empty());
    EXPECT_EQ(p->m_SpecialFilters.nIncludeMode, 0);
    EXPECT_EQ(Rows(p), 4);
    // Reads the mode from the condition and the label from the row with the same index, so a list
    // and a panel that have got out of step would show up as well.
    auto luaRows = [&] {
        std::vector<std::wstring> a;
        for (size_t i = 0; i < p->m_aFilterConditions.size(); ++i)
            if (auto* pLua = dynamic_cast<tcFilterLua*>(p->m_aFilterConditions[i].pFilter))
                a.push_back(std::to_wstring(pLua->m_nMode) + L":" + pPanel->m_pFilterFieldsI->GetString(i).ToStdWstring());
        return a;
    };
    EXPECT_EQ(luaRows(), (std::vector<std::wstring>{L"0:Lua[check.lua]"}));
    const wxString sInstalled = wxFileName(sDocs, "").GetPath();
    // The same file again, changed: copied over the first, listed once.
    qtest::WriteFile(sSource, "function main() return 0 end\n");
    Menu(pPanel, ID_FILTER_INSTALL_LUA);
    EXPECT_EQ(nAsked, 2);
    EXPECT_EQ(luaRows(), (std::vector<std::wstring>{L"0:Lua[check.lua]"}));
    // Searched for again after each installation, because the rebuild has replaced the filter
    // objects and an older pointer would be dangling. It stays null when there is no Lua
    // condition.
    tcFilterLua* pLua = nullptr;
    for (tsFilterCondition& c : p->m_aFilterConditions)
        if ((pLua = dynamic_cast<tcFilterLua*>(c.pFilter)))
            break;
    ASSERT_NE(pLua, nullptr);
    // Reads the installed copy and not the source. The changed return value shows that the second
    // installation really overwrote the first.
    EXPECT_EQ(qtest::ReadFile(wxString(pLua->m_sScriptFile).ToStdString()), "function main() return 0 end\n");
    // As an element query it lands in the other folder.
    Menu(pPanel, ID_FILTER_INSTALL_LUA_ELEMENT);
    // The two ways of installing do not replace each other: the same script name is now listed
    // once for each mode.
    EXPECT_EQ(luaRows(), (std::vector<std::wstring>{L"0:Lua[check.lua]", L"1:Lua:Element[check.lua]"}));

    // An untrusted script is not run: Apply leaves the section unfiltered.
    for (tsFilterCondition& c : p->m_aFilterConditions)
        if ((pLua = dynamic_cast<tcFilterLua*>(c.pFilter)))
            break;
    p->m_SpecialFilters.apInclude = {pLua};
    p->m_SpecialFilters.nIncludeMode = 1;
    p->ApplyFilter();
    EXPECT_EQ(p->GetSectionFilter(), nullptr);

    // The windows are closed while the temporary home is still set, so that nothing they do on
    // closing reaches the real one.
    CloseSections();
    if (sRestoreHome.empty())
        unsetenv("HOME");
    else
        setenv("HOME", sRestoreHome.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(tcFilterPanelTest, AutoCheckAndTheRealtimeFlag)
{
    CSection* p = Open();
    CFilter* pPanel = Panel(p);
    auto* pBox = dynamic_cast<wxCheckBox*>(pPanel->m_mapControls[ID_FILTER_AUTOCHECK]);
    ASSERT_NE(pBox, nullptr);
    EXPECT_FALSE(pBox->GetValue());
    p->m_bRefreshPreview = false;
    // With false as the second argument the check box follows the flag. With true, as further
    // down, the flag changes and the box keeps its state.
    p->SetRealtimeFilterCheck(true, false);
    EXPECT_TRUE(pBox->GetValue());
    EXPECT_TRUE(p->m_bRefreshPreview);
    p->m_bRefreshPreview = false;
    p->SetRealtimeFilterCheck(true, false);
    EXPECT_FALSE(p->m_bRefreshPreview) << "the same value does nothing";
    p->SetRealtimeFilterCheck(false, true);
    EXPECT_TRUE(pBox->GetValue()) << "the box is left alone";
    // The user's tick sets the flag.
    pBox->SetValue(false);
    wxCommandEvent ev(wxEVT_CHECKBOX, ID_FILTER_AUTOCHECK);
    ev.SetInt(1);
    ev.SetEventObject(pBox);
    wxPostEvent(pBox, ev);
    qtest::PumpEvents(20);
    EXPECT_TRUE(p->m_bRealtimeFilterCheck);
    // The preview's check gets the panel's filter; Reset switches it off.
    std::vector<tcFilter*> apAllocated;
    // The caller owns what is put into apAllocated and has to delete it. With nothing ticked that
    // is one object, the filter that passes everything.
    tcFilter* pFilter = p->BuildPanelFilterForPreview(apAllocated);
    ASSERT_NE(pFilter, nullptr);
    EXPECT_EQ(apAllocated.size(), 1u);
    for (tcFilter* f : apAllocated)
        delete f;
    Click(pPanel->m_pReset);
    EXPECT_FALSE(p->m_bRealtimeFilterCheck);
    EXPECT_FALSE(pBox->GetValue());
}

TEST_F(tcFilterPanelTest, ASecondWindowOnTheSectionLeavesTheFirstWindowsFilter)
{
    CSection* pA = Open();
    CFilter* pPanel = Panel(pA);
    // Two ticks, so that Apply has to make a combiner, which belongs to this window together with
    // the conditions it refers to.
    Tick(pPanel->m_pFilterFieldsI, Row(pA, L"Sense"), true);
    Tick(pPanel->m_pFilterFieldsI, Row(pA, L"noun"), true);
    Click(pPanel->m_pApply);
    tcFilter* pInstalled = pA->GetSectionFilter();
    ASSERT_NE(pInstalled, nullptr);
    // Shows the same section as the first window. The new window builds conditions of its own and
    // must not take off a filter it did not install.
    CSection* pB = OpenSection(&Doc().doc, Doc().pSection1);
    qtest::PumpEvents(50);
    EXPECT_EQ(pA->GetSectionFilter(), pInstalled);
    // B's own rebuild leaves A's filter too; A's takes its own off first.
    pB->RebuildAllFilters();
    EXPECT_EQ(pA->GetSectionFilter(), pInstalled);
    // Here the installed filter refers to conditions that are about to be deleted, so this window
    // has to take it off first.
    pA->RebuildAllFilters();
    EXPECT_EQ(pA->GetSectionFilter(), nullptr);
    EXPECT_TRUE(pA->m_SpecialFilters.apInclude.empty());
}

TEST_F(tcFilterPanelTest, GoToNextStepsThroughTheMatchesOfTheTickedConditionsAndWraps)
{
    CSection* p = Open();
    ASSERT_GE(p->m_apSorted.size(), 4u);
    // Rows count from 0 in the sorted list, so these are the second and the fourth entry as the
    // user sees them.
    tcEntry* pSecond = p->GetLemmaListEntry(1);
    tcEntry* pFourth = p->GetLemmaListEntry(3);
    tcCountedFilter* pFilter = new tcCountedFilter([&](tcNode* n) { return n == pSecond || n == pFourth; });
    p->AddTemporaryUserFilter(pFilter);
    // Ticked but not applied: stepping works with the ticked conditions, and the list goes on
    // showing all the entries.
    p->m_SpecialFilters.apInclude = {pFilter};
    p->m_SpecialFilters.nIncludeMode = 1;
    // Starts from a known row that does not match itself.
    ASSERT_TRUE(p->SetNodeSelection(p->GetLemmaListEntry(0), p->GetLemmaListEntry(0), 0, false, true));
    // From row 0 the first step reaches row 1 and the next row 3. The third finds nothing further
    // down, starts again at the top and is back at row 1.
    const tcEntry* aExpected[] = {pSecond, pFourth, pSecond};
    for (const tcEntry* pWanted : aExpected)
    {
        p->Filter_Goto();
        EXPECT_EQ(p->m_pSelectedEntry, pWanted);
    }
}
