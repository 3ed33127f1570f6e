// Statistics links in real section windows: the sibling-pattern controller
// filters every window once, the child-parent filter link reaches one or
// all sections, and the field distribution shows in the web view.
#include "../../support/vkSectionFixture.h"

#include "commands/vkController.h"
#include "model/vkEvent.h"
#include "services/vkFrameCommands.h"
#include "preview/vkHTMLPopup.h"
#include "statistics/vkStatsClick.h"
#include "statistics/vkStatsController.h"
#include "vkScreenshot.h"

#include <wx/stopwatch.h>

#include <cstdlib>
#include <functional>

namespace
{
// Tests fDone before the clock, so a condition that already holds succeeds even with nMs at 0.
// Events are pumped between tries because the windows under test live in this process and need
// them to make progress.
bool SLWaitFor(const std::function<bool()>& fDone, int nMs = 20000)
{
    wxStopWatch watch;
    while (!fDone())
    {
        if (watch.Time() > nMs)
            return false;
        qtest::PumpEvents(20);
    }
    return true;
}

// Tests that compare p1 and p2 call OpenTwo first; until then the pointers are null and the
// baselines n1 and n2 are 0.
class StatsLinksWindow : public tcSectionTest
{
protected:
    void OpenTwo()
    {
        qtest::tcExportFixture& f = Doc();
        OpenFrame(std::string(), wxSize(1100, 760));
        p1 = OpenSection(&f.doc, f.pSection1);
        p2 = OpenSection(&f.doc, f.pSection2);
        qtest::PumpEvents(20);
        tInstallStatsController();
        // The baselines are taken once the windows are open, so tests count only the conditions
        // they add, whatever a new window starts with.
        n1 = p1->m_aFilterConditions.size();
        n2 = p2->m_aFilterConditions.size();
    }
    // Gives the headwords in display order. Sorted nodes that are not entries are skipped, so the
    // result can be shorter than m_apSorted.
    static std::vector<std::wstring> Rows(CSection* p)
    {
        std::vector<std::wstring> a;
        for (unsigned i = 0; i < p->m_apSorted.size(); ++i)
            if (auto* e = dynamic_cast<tcEntry*>(p->GetSortedEntryAt(i)))
                a.push_back(e->GetLemmaSignL());
        return a;
    }
    // Goes through the interface by method name, as a caller outside the class would, so the name
    // lookup and the argument checks are exercised too.
    tcVariant Call(const char* sMethod, std::vector<tcVariant> aArgs)
    {
        return g_pInterfaceStatsController->ICallMethodNew(sMethod, aArgs);
    }
    tcVariant Doc0() { return tcVariant(static_cast<void*>(&Doc().doc)); }
    CSection* p1 = nullptr;
    CSection* p2 = nullptr;
    size_t n1 = 0, n2 = 0;
};

const int32_t SENSE = 5;
} // namespace

TEST_F(StatsLinksWindow, ControllerFiltersEverySectionWindowOnce)
{
    OpenTwo();
    const std::vector<std::wstring> aAll1 = Rows(p1);
    ASSERT_EQ(aAll1.size(), 4u);
    ASSERT_EQ(Rows(p2).size(), 1u);
    // Entries with a sense child: apple and bank 1; the Arabic section has none.
    tcVariant r = Call("FilterSiblingPattern", {Doc0(), tcVariant(static_cast<void*>(p1)), tcVariant(int32_t(2)),
                                                tcVariant(SENSE), tcVariant(int32_t(0))});
    // The count 2 covers the two IDs after it, SENSE and 0. The call names p1 alone, yet the
    // checks below expect one new condition in each window.
    EXPECT_EQ(r.GetKind(), tcVariant::KIND_BOOL);
    EXPECT_TRUE(r.GetBool());
    qtest::PumpEvents(20);
    EXPECT_EQ(p1->m_aFilterConditions.size(), n1 + 1);
    EXPECT_EQ(p2->m_aFilterConditions.size(), n2 + 1);
    EXPECT_EQ(Rows(p1), (std::vector<std::wstring>{L"apple", L"bank"}));
    // An empty list still needs its condition counted above: no rows alone would not show that the
    // filter was added just once.
    EXPECT_TRUE(Rows(p2).empty());
    // Each window has its own filter object.
    EXPECT_NE(p1->m_aFilterConditions.back().pFilter, p2->m_aFilterConditions.back().pFilter);

    // Adjacent: nodes whose first child is a sense.
    r = Call("FilterSiblingPatternAdjacent", {Doc0(), tcVariant(static_cast<void*>(p1)), tcVariant(int32_t(-1)),
                                              tcVariant(int32_t(0)), tcVariant(int32_t(0)), tcVariant(SENSE)});
    EXPECT_TRUE(r.GetBool());
    // Conditions stack: this one joins the sibling condition, and the two rows left already
    // satisfy both.
    EXPECT_EQ(p1->m_aFilterConditions.size(), n1 + 2);
    EXPECT_EQ(p2->m_aFilterConditions.size(), n2 + 2);
    EXPECT_EQ(Rows(p1).size(), 2u);

    // Too few arguments, an unknown document or method: nothing changes.
    struct
    {
        const char* sMethod;
        std::vector<tcVariant> aArgs;
        // The result tells whether the method name is known, not whether a filter was applied.
        // Calls with unusable arguments still return true; only the lower-case name, which matches
        // no method, returns false.
        bool bResult;
    } aNothing[] = {
        {"FilterSiblingPattern", {}, true},
        {"FilterSiblingPatternAdjacent", {}, true},
        {"FilterSiblingPattern", {Doc0(), tcVariant(static_cast<void*>(p1))}, true},
        {"FilterSiblingPatternAdjacent",
         {Doc0(), tcVariant(static_cast<void*>(p1)), tcVariant(int32_t(-1)), tcVariant(int32_t(0)),
          tcVariant(int32_t(0))},
         true},
        {"FilterSiblingPattern", {tcVariant(int32_t(7)), tcVariant(int32_t(0)), tcVariant(int32_t(1)), tcVariant(SENSE)},
         true},
        {"FilterSiblingPattern", {tcVariant(static_cast<void*>(p2)), tcVariant(int32_t(0)), tcVariant(int32_t(1)),
                                  tcVariant(SENSE)},
         true},
        {"filtersiblingpattern", {Doc0(), tcVariant(static_cast<void*>(p1)), tcVariant(int32_t(1)), tcVariant(SENSE)},
         false},
    };
    for (const auto& c : aNothing)
    {
        EXPECT_EQ(Call(c.sMethod, c.aArgs).GetBool(), c.bResult) << c.sMethod << " " << c.aArgs.size();
        // Checked after every call, so a stray condition is pinned to the case that added it.
        EXPECT_EQ(p1->m_aFilterConditions.size(), n1 + 2);
        EXPECT_EQ(p2->m_aFilterConditions.size(), n2 + 2);
    }
    // n above the IDs given reads only those given.
    EXPECT_TRUE(Call("FilterSiblingPattern",
                     {Doc0(), tcVariant(static_cast<void*>(p1)), tcVariant(int32_t(40)), tcVariant(SENSE)})
                    .GetBool());
    // The count of 40 is cut to the single ID given. This third condition selects the same
    // entries, so the rows stay apple and bank.
    EXPECT_EQ(p1->m_aFilterConditions.size(), n1 + 3);
    EXPECT_EQ(Rows(p1), (std::vector<std::wstring>{L"apple", L"bank"}));
}

TEST_F(StatsLinksWindow, SiblingPatternLinkFromTheSectionFiltersBothWindowsOnce)
{
    OpenTwo();
    // The link carries only the ID, with no count or window. It is clicked in p1, but the filter
    // has to arrive in p2 as well.
    EXPECT_TRUE(CSection::SectionLinkClick(p1, L"vantor://FILTER_SIBLING_PATTERN_wqcmdsep_5/"));
    qtest::PumpEvents(20);
    EXPECT_EQ(p1->m_aFilterConditions.size(), n1 + 1);
    EXPECT_EQ(p2->m_aFilterConditions.size(), n2 + 1);
    EXPECT_EQ(Rows(p1), (std::vector<std::wstring>{L"apple", L"bank"}));
}

TEST_F(StatsLinksWindow, ChildSectionLinkFiltersOneOrEverySection)
{
    OpenTwo();
    CController controller;
    controller.Init(false);
    tSetController(&controller);
    // The document existed before this controller, so its creation event is triggered by hand to
    // give it a document controller. The assertion stops the test if that did not happen.
    Evt_CreateDoc.Trigger(nullptr, &Doc().doc);
    ASSERT_NE(controller.GetDocController(&Doc().doc), nullptr);
    const size_t nAll1 = Rows(p1).size();
    // Bad section indexes and too few parts change nothing.
    for (const wchar_t* s : {L"vantor://FILTER_CHILD_SECTION_wqcmdsep_-1,4,5/",
                             L"vantor://FILTER_CHILD_SECTION_wqcmdsep_3,4,5/", L"vantor://FILTER_CHILD_SECTION_wqcmdsep_0,4/",
                             L"vantor://FILTER_CHILD_SECTION_wqcmdsep_0,4,4444/"})
    {
        // The click counts as handled even when it does nothing. Valid indexes here are 0 and 1,
        // and 2 stands for both, so -1 and 3 are refused. The last link has a good section and all
        // three parts, but the ID 4444 still leaves the rows as they were.
        EXPECT_TRUE(CSection::SectionLinkClick(p1, s)) << wxString(s);
        qtest::PumpEvents(10);
        EXPECT_EQ(Rows(p1).size(), nAll1) << wxString(s);
        EXPECT_EQ(p1->m_aFilterConditions.size(), n1);
    }
    // Section 0 only.
    EXPECT_TRUE(CSection::SectionLinkClick(p2, L"vantor://FILTER_CHILD_SECTION_wqcmdsep_0,4,5/"));
    qtest::PumpEvents(20);
    EXPECT_EQ(Rows(p1), (std::vector<std::wstring>{L"apple", L"bank"}));
    EXPECT_EQ(p2->m_aFilterConditions.size(), n2);
    EXPECT_EQ(Rows(p2).size(), 1u);
    // n = 2: both sections.
    EXPECT_TRUE(CSection::SectionLinkClick(p1, L"vantor://FILTER_CHILD_SECTION_wqcmdsep_2,4,5/"));
    qtest::PumpEvents(20);
    // p2 had no condition from the previous link, so exactly one is new, and its only entry has no
    // sense child to keep it listed.
    EXPECT_EQ(p2->m_aFilterConditions.size(), n2 + 1);
    EXPECT_TRUE(Rows(p2).empty());
    // Undone in reverse order: the document leaves first, then the global pointer is cleared
    // before the local controller shuts down and goes out of scope.
    Evt_DeleteDoc.Trigger(nullptr, &Doc().doc);
    tSetController(nullptr);
    controller.Done();
}

TEST_F(StatsLinksWindow, FieldDistributionInTheWebView)
{
    g_nHTMLProvider = 2;
    qtest::tcExportFixture& f = Doc();
    // The running number keeps headwords distinct when the letters repeat after 26: 0 gives aword0
    // and 26 gives aword26. Together with the fixture's four entries the section holds 64.
    for (int i = 0; i < 60; ++i)
        f.AddSense(f.AddEntry(f.pSection1, (std::wstring(1, wchar_t(L'a' + i % 26)) + L"word" + std::to_wstring(i)).c_str()),
                   L"meaning");
    OpenFrame(std::string(), wxSize(1100, 760));
    p1 = OpenSection(&f.doc, f.pSection1);
    p1->UpdateLayout();
    // Answers file prompts with false during the click, so the test can't hang on a dialog. It is
    // removed straight afterwards so that it doesn't reach later tests.
    tPromptSetFileAnswerer([](const tsPromptFileRequest&, std::vector<std::wstring>&) { return false; });
    EXPECT_TRUE(CSection::SectionLinkClick(p1, L"vantor://STATS_FIELD_DISTRIBUTION/"));
    tPromptSetFileAnswerer(nullptr);
    ASSERT_NE(g_pHTMLPopupProvider, nullptr);
    ASSERT_TRUE(g_pHTMLPopupProvider->SupportsScripts());
    EXPECT_EQ(g_pHTMLPopup->GetTitle(), "Stats: Field distribution");
    const wxSize screen = wxGetDisplaySize();
    // The width is capped at 1000 and otherwise leaves 100 pixels of the screen free: a screen
    // 1920 wide gives 1000, one 1024 wide gives 924.
    EXPECT_EQ(g_pHTMLPopup->GetSize().GetWidth(), std::min(screen.GetWidth() - 100, 1000));
    auto Script = [&](const char* s) { return g_pHTMLPopupProvider->RunScriptWithResult(s); };
    // The page loads while events are pumped, so its two blue-framed tables are polled for. Script
    // results are compared as text, hence "2". On a timeout the page's text is printed.
    EXPECT_TRUE(SLWaitFor([&] { return Script("document.querySelectorAll('table[style*=\"solid blue\"]').length") == "2"; }))
        << Script("document.body.innerText");
    EXPECT_NE(Script("document.body.innerText").find("Sense"), std::string::npos);
    // The section's plots are 63 columns wide (64 entries).
    EXPECT_EQ(Script("String(document.querySelector('table[width]').getBoundingClientRect().width)"), "63");
    // The condition never holds, so this simply pumps events for 1.5 seconds to let the page paint
    // before the picture; the result is ignored.
    SLWaitFor([] { return false; }, 1500);
    // A picture is saved only when the variable is set; ordinary runs write none.
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/statistics-field-distribution.png").c_str());
    tHTMLPopupClose();
}
