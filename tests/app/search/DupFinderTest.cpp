// The duplicate finder: the match-string normaliser, duplicate groups of a
// run, the "Duplicates" filter each section window gets (one per window,
// whatever the number of runs), and the finder window's list.
#include "../../support/vkSectionFixture.h"
#include "vkMultiDocFixture.h"
#include "vkScreenshot.h"

#include "model/vkNodeSet.h"
#include "foundation/vkProperties.h"
#include "foundation/vkUtils.h"
#include "settings/vkAppProperties.h"
#include "services/vkEntryHelpers.h"
#include "services/vkServiceHooks.h"
#include "search/DlgDupFinder.h"
#include "search/vkDupFinder.h"

#include <wx/listctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <set>

namespace
{
tsDupFinderOptions DfOptions(const char* sSwitches)
{
    // Letters switch an option away from its default: c case-sensitive,
    // f front punctuation kept, e end punctuation kept, d definitions, p
    // part of speech.
    tsDupFinderOptions o;
    const std::string s(sSwitches);
    // The two punctuation options are on by default, so their letters are tested the other way
    // round. An empty string therefore gives: ignore case, strip both ends, and compare terms
    // alone.
    o.bCaseSensitive = s.find('c') != std::string::npos;
    o.bIgnorePunctuationFront = s.find('f') == std::string::npos;
    o.bIgnorePunctuationEnd = s.find('e') == std::string::npos;
    o.bIncludeDefinitions = s.find('d') != std::string::npos;
    o.bIncludePartOfSpeech = s.find('p') != std::string::npos;
    return o;
}

// The finder reads its options from the application properties, so they have to be written there
// and not just passed on. They are declared first, and as they outlive a test, TearDown writes the
// defaults back.
void DfSetOptions(const char* sSwitches)
{
    const tsDupFinderOptions o = DfOptions(sSwitches);
    tDeclareDupFinderOptions();
    tcProperties* p = tGetAppProperties();
    p->SetBool(L"/DuplicateFinder", L"CaseSensitive", o.bCaseSensitive);
    p->SetBool(L"/DuplicateFinder", L"IgnorePunctuationFront", o.bIgnorePunctuationFront);
    p->SetBool(L"/DuplicateFinder", L"IgnorePunctuationEnd", o.bIgnorePunctuationEnd);
    p->SetBool(L"/DuplicateFinder", L"IncludeDefinitions", o.bIncludeDefinitions);
    p->SetBool(L"/DuplicateFinder", L"IncludePartOfSpeech", o.bIncludePartOfSpeech);
}

// The map also holds strings that occur only once. Only a string shared by two or more entries
// counts as a duplicate group.
size_t DfDuplicateGroups()
{
    size_t n = 0;
    for (const auto& g : g_DupMatchGroups)
        n += g.second.size() >= 2 ? 1 : 0;
    return n;
}
}

TEST(DupMatchString, NormalisesAsTheOptionsSay)
{
    // A null definition or part of speech adds nothing, while an empty one still adds its mark:
    // term becomes "term|" or "term()". Trimming and lower case apply to the definition as well,
    // so " Def " ends as "def". Stripping is limited: ".,.,word" loses three marks and keeps the
    // second comma, giving ",word". A term made up of dots alone becomes empty, yet with a
    // definition it still yields the usable key "|a dot row".
    struct
    {
        const wchar_t* sTerm;
        const wchar_t* sDefinition;
        const wchar_t* sPOS;
        const char* sSwitches;
        const wchar_t* sExpected;
    } const aCases[] = {
        {L"  House ", nullptr, nullptr, "", L"house"},
        {L"House", nullptr, nullptr, "c", L"House"},
        {L".com", nullptr, nullptr, "", L"com"},
        {L".com", nullptr, nullptr, "f", L".com"},
        {L"word:", nullptr, nullptr, "", L"word"},
        {L"word:", nullptr, nullptr, "e", L"word:"},
        {L"::word", nullptr, nullptr, "", L"word"},
        {L".,.,word", nullptr, nullptr, "", L",word"},
        {L"word,.,.", nullptr, nullptr, "", L"word,"},
        {L"...", nullptr, nullptr, "", L""},
        {L"...", L"a dot row", nullptr, "d", L"|a dot row"},
        {L"term", L"", nullptr, "d", L"term|"},
        {L"term", L" Def ", nullptr, "d", L"term|def"},
        {L"term", nullptr, nullptr, "d", L"term"},
        {L"term", nullptr, L"noun", "p", L"term(noun)"},
        {L"term", nullptr, L"", "p", L"term()"},
        {L"Term", L"D", L"N", "cdp", L"Term|D(N)"},
        {L"   ", nullptr, nullptr, "", L""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tDupMatchString(c.sTerm, c.sDefinition, c.sPOS, DfOptions(c.sSwitches)), c.sExpected)
            << tToUTF8(c.sTerm) << " [" << c.sSwitches << "]";
}

// Each test gets a fresh termbase with two languages and two sections, set as the application's
// document. The finder keeps its results in globals, so the fixture has to clear those as well as
// its own objects.
class tcDupFinderTest : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        if (IsSkipped())
            return;
        OpenFrame();
        DfSetOptions("");
        m_pTermbase = std::make_unique<qmdoc::tsTermbase>(2);
        m_pTermbase->AddSecondSection();
        g_App.AppSetDoc(&m_pTermbase->doc);
    }
    void TearDown() override
    {
        // Only look the controller up here; with false none is made, and the result may be null
        // when a test never ran the finder.
        if (CDupFinderController* p = tDupFinderControllerOf(&m_pTermbase->doc, false))
            p->DoneDupFinder();
        // The hook is emptied and installed again, so the call below surely reaches the finder's
        // own close function.
        tServiceHooks().Commands.fCloseDupFinder = nullptr;
        tInstallDupFinderHooks();
        tServiceHooks().Commands.fCloseDupFinder(&m_pTermbase->doc);
        // The termbase is freed last. Section windows, the application's document pointer and the
        // duplicate maps all refer to its document or entries, so they have to let go first.
        CloseSections();
        g_App.AppSetDoc(nullptr);
        g_DupMatchGroups.clear();
        g_DupEntryStrings.clear();
        g_DupEntries.ClearNodes();
        DfSetOptions("");
        m_pTermbase.reset();
        tcSectionTest::TearDown();
    }
    // The first run starts the controller, which includes a search; later runs on the same
    // document only search again. Pumping events lets the window catch up before a test reads it.
    void Run()
    {
        CDupFinderController* p = tDupFinderControllerOf(&m_pTermbase->doc, true);
        if (!p->GetDocument())
            p->InitDupFinder(m_pFrame, &m_pTermbase->doc);
        else
            p->DoFind();
        qtest::PumpEvents(20);
    }
    // Null when the finder has not been started or has no panel, so tests assert the pointer
    // before using it.
    CDupFinderListCtrl* List()
    {
        CDupFinderController* p = tDupFinderControllerOf(&m_pTermbase->doc, false);
        return p && p->GetPanel() ? p->GetPanel()->GetDuplicateListCtrl() : nullptr;
    }
    std::unique_ptr<qmdoc::tsTermbase> m_pTermbase;
};

TEST_F(tcDupFinderTest, GroupsFollowTheOptions)
{
    // By default house, dog and cat form three groups. The tree entry holds the same word in both
    // languages, but one entry is no duplicate of itself. The two cat entries lie in different
    // sections and still match.
    qmdoc::tsTermbase& t = *m_pTermbase;
    t.Add({L"House"});
    t.Add({L"house"});
    t.Add({L"tree", L"tree"});
    t.Add({L"dog"}, 0, L"an animal");
    t.Add({L"dog"}, 0, L"a device");
    t.Add({L"cat"}, 0, nullptr, nullptr, t.pSection2);
    t.Add({L"cat:"});
    struct
    {
        const char* sSwitches;
        size_t nGroups;
    } const aCases[] = {{"", 3}, {"c", 2}, {"d", 2}, {"e", 2}};
    for (const auto& c : aCases)
    {
        DfSetOptions(c.sSwitches);
        Run();
        EXPECT_EQ(DfDuplicateGroups(), c.nGroups) << c.sSwitches;
    }
}

TEST_F(tcDupFinderTest, TheIndexByAttributeChoosesTheTermType)
{
    qmdoc::tsTermbase& t = *m_pTermbase;
    tcEntry* a = t.Add({L"one"}, 0);
    tcEntry* b = t.Add({L"two"}, 0);
    t.AddTerm(a, L"same", 1);
    t.AddTerm(b, L"same", 1);
    Run();
    // The shared word sits in the second term type, while the run compares the first one, where
    // "one" and "two" differ.
    EXPECT_EQ(DfDuplicateGroups(), 0u);
    tcAttribute* pOld = g_pIndexByAttribute;
    g_pIndexByAttribute = t.apTerms[1];
    Run();
    // The index attribute is a global and points into this test's termbase, so it is put back as
    // soon as the run is over.
    g_pIndexByAttribute = pOld;
    EXPECT_EQ(DfDuplicateGroups(), 1u);
}

TEST_F(tcDupFinderTest, TheListNumbersShownGroupsAndAlternatesTheirBackground)
{
    qmdoc::tsTermbase& t = *m_pTermbase;
    // The entries form two groups, alpha with two members and beta with three, as "beta." loses
    // its full stop and the third beta comes from the other section. "single" has no partner and
    // must take neither a row nor a number, which leaves five rows.
    tcEntry* a = t.Add({L"alpha"});
    t.AddTerm(a, L"Alpha-de", 1);
    t.AddTerm(a, L"Alpha-zwei", 1);
    t.Add({L"Alpha"});
    t.Add({L"single"});
    t.Add({L"beta"});
    t.Add({L"beta."});
    t.Add({L"beta"}, 0, nullptr, nullptr, t.pSection2);
    OpenSection(&t.doc, t.pSection);
    OpenSection(&t.doc, t.pSection2);
    Run();
    CDupFinderListCtrl* pList = List();
    ASSERT_NE(pList, nullptr);
    // Five fixed columns come first, then one for each language of the termbase, so the languages
    // start at column 5.
    ASSERT_EQ(pList->GetColumnCount(), 7);
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    pList->GetColumn(5, column);
    EXPECT_EQ(column.GetText(), L"English");
    pList->GetColumn(6, column);
    EXPECT_EQ(column.GetText(), L"German");
    ASSERT_EQ(pList->GetItemCount(), 5);
    // The group number and the match string stand only in the first row of a group, while the
    // position, such as 2/3, stands in every row.
    const wchar_t* const aExpected[][4] = {
        {L"1", L"1/2", L"alpha", L""}, {L"", L"2/2", L"", L""},   {L"2", L"1/3", L"beta", L""},
        {L"", L"2/3", L"", L""},       {L"", L"3/3", L"", L""},
    };
    for (int r = 0; r < 5; ++r)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(pList->GetItemText(r, c), aExpected[r][c]) << r << "," << c;
        EXPECT_EQ(pList->GetItemText(r, 4), L"2026-01-02") << r;
        // Shading changes by group and not by row: the two alpha rows are grey and the three beta
        // rows are not.
        EXPECT_EQ(pList->GetItemBackgroundColour(r) == wxColour(220, 220, 220), r < 2) << r;
    }
    // The entry with two German terms shows both.
    bool bBoth = false;
    for (int r = 0; r < 2; ++r)
        bBoth = bBoth || pList->GetItemText(r, 6) == L"Alpha-de,Alpha-zwei";
    EXPECT_TRUE(bBoth);
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
    {
        tDupFinderControllerOf(&t.doc, false)->GetDialog()->Raise();
        qtest::PumpEvents(200);
        qtest::SaveScreenshot((std::string(sDir) + "/dupfinder.png").c_str());
    }
}

TEST_F(tcDupFinderTest, ASecondRunLeavesOneFilterPerSectionAndADeletedEntryWarns)
{
    qmdoc::tsTermbase& t = *m_pTermbase;
    tcEntry* a = t.Add({L"same"});
    tcEntry* b = t.Add({L"same"});
    tcEntry* c = t.Add({L"other"});
    CSection* p1 = OpenSection(&t.doc, t.pSection);
    CSection* p2 = OpenSection(&t.doc, t.pSection2);
    Run();
    // Each open section window must have its own filter after the first run, looked up by the
    // window and its serial number. It lets both members of the pair through and holds back the
    // single entry.
    tcFilterDuplicates* f1 = tFindDuplicatesFilter(p1, p1->GetSerial());
    ASSERT_NE(f1, nullptr);
    ASSERT_NE(tFindDuplicatesFilter(p2, p2->GetSerial()), nullptr);
    EXPECT_TRUE(f1->Pass(a, nullptr));
    EXPECT_TRUE(f1->Pass(b, nullptr));
    EXPECT_FALSE(f1->Pass(c, nullptr));
    // "Re-apply" runs the detection again.
    CDupFinderPanel* pPanel = tDupFinderControllerOf(&t.doc, false)->GetPanel();
    wxWindow* pApply = pPanel->m_ControlMap.GetControlByName(L"Apply");
    ASSERT_NE(pApply, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, pApply->GetId());
    click.SetEventObject(pApply);
    // The click is sent directly to the button's handler, and the log captured during the call
    // shows that it led to a new search.
    const std::string sRerun = tCaptureLog([&] { pApply->GetEventHandler()->ProcessEvent(click); });
    EXPECT_NE(sRerun.find("DoFind"), std::string::npos);
    // The same pointer means that the second run updated the filter in place. Two section windows
    // and two runs must add up to two additions in the log, not four.
    EXPECT_EQ(tFindDuplicatesFilter(p1, p1->GetSerial()), f1);
    const std::string sLog = Log();
    size_t nAdded = 0;
    for (size_t p = sLog.find("AddTemporaryUserFilter"); p != std::string::npos;
         p = sLog.find("AddTemporaryUserFilter", p + 1))
        ++nAdded;
    EXPECT_EQ(nAdded, 2u);

    // A deleted member leaves the set; its partner still passes until the
    // next run, and selecting the deleted row warns.
    CDupFinderListCtrl* pList = List();
    ASSERT_NE(pList, nullptr);
    ASSERT_EQ(pList->GetItemCount(), 2);
    // Find the row before the entry is deleted, because either member of the pair may come first
    // in the list.
    long nRowOfA = pList->GetRowEntry(0) == a ? 0 : 1;
    t.doc.DeleteTreeFromDoc(a);
    EXPECT_FALSE(f1->Pass(a, nullptr));
    EXPECT_TRUE(f1->Pass(b, nullptr));
    // The panel's handler is called with a hand-made event, so the test does not depend on focus
    // or on the mouse. The row is still in the list although its entry has gone, and the warning
    // covers exactly that state.
    wxListEvent e(wxEVT_LIST_ITEM_SELECTED, pList->GetId());
    e.m_itemIndex = nRowOfA;
    const auto aWarnings = tVisibleWarnings(tCaptureLog([&] { tDupFinderControllerOf(&t.doc, false)->GetPanel()->OnListItemSelected(e); }));
    ASSERT_EQ(aWarnings.size(), 1u);
    EXPECT_EQ(aWarnings[0], "Warning: Entry appears to have been deleted");
}

TEST_F(tcDupFinderTest, ClickingARowSelectsItsEntryAndReApplyRefillsTheList)
{
    qmdoc::tsTermbase& t = *m_pTermbase;
    tcEntry* a = t.Add({L"beta"});
    tcEntry* b = t.Add({L"beta"});
    tcEntry* c = t.Add({L"beta"});
    t.Add({L"gamma"});
    OpenSection(&t.doc, t.pSection);
    Run();
    CDupFinderListCtrl* pList = List();
    ASSERT_NE(pList, nullptr);
    ASSERT_EQ(pList->GetItemCount(), 3);
    // Rows just outside the list, -1 and 3 for three items, give null and not a neighbouring
    // entry.
    EXPECT_EQ(pList->GetRowEntry(-1), nullptr);
    EXPECT_EQ(pList->GetRowEntry(3), nullptr);
    // Compared as sets, since the order within a group does not matter here.
    EXPECT_EQ((std::set<tcNode*>{pList->GetRowEntry(0), pList->GetRowEntry(1), pList->GetRowEntry(2)}),
              (std::set<tcNode*>{a, b, c}));
    EXPECT_EQ(pList->GetItemText(2, 3), wxString::Format("%d", int(pList->GetRowEntry(2)->GetID())));

    std::vector<tcNode*> aSelected;
    // The lambda captures nothing, so it can serve as a plain function pointer; the vector reaches
    // it through the context argument. The same address identifies the handler when it is removed,
    // which must happen while the vector still exists.
    auto fSelect = [](tcEvent*, void* pContext, void*, void* p2) {
        static_cast<std::vector<tcNode*>*>(pContext)->push_back(static_cast<tcNode*>(p2));
    };
    Evt_SelectEntry.AddHandler(&aSelected, fSelect);
    // A real click on the third row, which is not the first of its group.
    tDupFinderControllerOf(&t.doc, false)->GetDialog()->Raise();
    qtest::PumpEvents(200);
    wxRect rect;
    ASSERT_TRUE(pList->GetItemRect(2, rect));
    wxUIActionSimulator sim;
    // The simulator works in screen coordinates, so the point, 40 pixels into the row and halfway
    // down, is converted from the list's own.
    sim.MouseMove(pList->ClientToScreen(wxPoint(rect.x + 40, rect.y + rect.height / 2)));
    qtest::PumpEvents(50);
    sim.MouseClick();
    qtest::PumpEvents(200);
    Evt_SelectEntry.RemoveHandler(&aSelected);
    EXPECT_EQ(pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 2);
    // One click must send one event, carrying the entry of the clicked row and not that of the
    // first row in its group.
    ASSERT_EQ(aSelected.size(), 1u);
    EXPECT_EQ(aSelected[0], pList->GetRowEntry(2));

    // Re-apply after a new duplicate: the list is rebuilt and the old
    // selection goes with the old rows.
    t.Add({L"gamma"});
    wxWindow* pApply = tDupFinderControllerOf(&t.doc, false)->GetPanel()->m_ControlMap.GetControlByName(L"Apply");
    ASSERT_NE(pApply, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, pApply->GetId());
    click.SetEventObject(pApply);
    pApply->GetEventHandler()->ProcessEvent(click);
    qtest::PumpEvents(20);
    ASSERT_EQ(pList->GetItemCount(), 5);
    EXPECT_EQ(pList->GetSelectedItemCount(), 0);
    const wchar_t* const aGroups[] = {L"1", L"", L"", L"2", L""};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(pList->GetItemText(r, 0), aGroups[r]) << r;
    EXPECT_EQ(pList->GetItemText(3, 2), L"gamma");
    EXPECT_EQ(pList->GetItemBackgroundColour(3) == wxColour(220, 220, 220), false);
}

TEST_F(tcDupFinderTest, ADocumentThatIsNoTermbaseIsRefusedAndTheIndexStays)
{
    m_pTermbase->Add({L"x"});
    m_pTermbase->Add({L"x"});
    Run();
    ASSERT_EQ(DfDuplicateGroups(), 1u);
    // The second document is of another type. Its controller must turn it down before touching the
    // global groups, which still belong to the termbase.
    tcDocument other;
    other.CreateDoc(L"Vantor");
    CDupFinderController controller;
    controller.InitDupFinder(m_pFrame, &other);
    EXPECT_EQ(DfDuplicateGroups(), 1u);
    controller.DoneDupFinder();
}
