// The section window's notebook builds its search, format, filter, corpus
// and XML editor pages when they are first shown or asked for; until then
// each tab holds an empty placeholder, and what the tab shows then is the
// page itself.
#include "../../support/vkDialogKeys.h"
#include "../../support/vkSectionFixture.h"

#include "corpus/DlgCorpSearch.h"
#include "panels/Section_FilterPanel.h"
#include "panels/Section_Format.h"
#include "panels/Section_Search.h"
#include "panels/WQXMLEditor.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>

#include <functional>

namespace
{
// One row drives one pass of the page-building test. nPage counts from zero and serves as tab
// index, tab image index and index into m_apPanels alike; screenshot names add one, so page 2 is
// saved as section-page-3.png.
struct tsPageCase
{
    const char* sName;
    size_t nPage;
    const char* sTitle;
    bool bPostEvent; // a page-changed event instead of a selection
    // Reads a control of the built page back: empty when it is as expected.
    std::function<std::string(CSection*)> fCheck;
};

// The rows cover pages 2 to 6, the same range the loops in the test check for null. A check
// returns its complaint as text, so a failed comparison with "" prints the reason.
const tsPageCase g_aPageCases[] = {
    {"search", 2, "F3", false,
     [](CSection* p)
     { return p->m_pSearchPanel && p->m_pSearchPanel->m_pSearchText ? "" : "no search text control"; }},
    {"format", 3, "F4", false,
     [](CSection* p)
     {
         // Each pointer is tested before the next is followed, so a half-built page gives the
         // message instead of a crash.
         return p->m_pFormat && p->m_pFormat->m_pSortBy && p->m_pFormat->m_pSortBy->GetCount() > 0
                    ? ""
                    : "no sort-by choices";
     }},
    {"filter", 4, "F5", true,
     [](CSection* p)
     {
         return p->m_pFilterPanel && p->m_pFilterPanel->m_pIncludeMode &&
                        p->m_pFilterPanel->m_pIncludeMode->GetSelection() == 0
                    ? ""
                    : "include mode not 'all entries'";
     }},
    {"corpus", 5, "F6", true,
     [](CSection* p) { return p->m_pCorpusSearch && p->m_pCorpusSearch->GetGrid() ? "" : "no corpus grid"; }},
    {"XML editor", 6, "XML editor (F7)", false,
     [](CSection* p)
     {
         if (!p->m_pXMLEditor)
             return "no editor";
         // A window opened without a selection edits nothing yet.
         return p->m_pXMLEditor->GetEditNode() == p->m_pSelectedNode ? "" : "not editing the selected node";
     }},
};
} // namespace

TEST_F(tcSectionTest, HiddenNotebookPagesAreBuiltWhenTheirTabIsFirstSelected)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    // Each case opens its own window, since a page once built stays built and would spoil the next
    // case's null checks.
    for (const tsPageCase& c : g_aPageCases)
    {
        CSection* p = OpenSection(&f.doc, f.pSection1);
        qtest::PumpEvents(20);
        wxNotebook* pBook = p->m_pNotebook;
        ASSERT_NE(pBook, nullptr) << c.sName;
        // What the user sees is unchanged: seven tabs, F2 shown.
        ASSERT_EQ(pBook->GetPageCount(), 7u) << c.sName;
        EXPECT_EQ(pBook->GetSelection(), 1) << c.sName;
        EXPECT_EQ(pBook->GetPageText(c.nPage), c.sTitle) << c.sName;
        EXPECT_EQ(pBook->GetPageImage(c.nPage), static_cast<int>(c.nPage)) << c.sName;
        for (size_t i = 2; i < 7; ++i)
            EXPECT_EQ(p->m_apPanels[i], nullptr) << c.sName << ": page " << i << " built at start";

        // SetSelection changes the tab and sends its event before returning. The posted event is
        // only queued, reaches its handler in the PumpEvents below, and reports a change without
        // making one, so the selection is not checked for those rows.
        if (c.bPostEvent)
        {
            // The last argument is the old selection: 1, the tab checked above as selected on
            // opening.
            wxBookCtrlEvent e(wxEVT_NOTEBOOK_PAGE_CHANGED, pBook->GetId(), static_cast<int>(c.nPage), 1);
            e.SetEventObject(pBook);
            wxPostEvent(pBook, e);
        }
        else
            pBook->SetSelection(c.nPage);
        qtest::PumpEvents(20);

        ASSERT_NE(p->m_apPanels[c.nPage], nullptr) << c.sName;
        // The tab must hold the built page itself, not a placeholder beside or around it. A page
        // swapped in by removal and insertion takes its title and image from the insert call, so
        // both are compared again.
        EXPECT_EQ(pBook->GetPage(c.nPage), p->m_apPanels[c.nPage]) << c.sName;
        EXPECT_EQ(pBook->GetPageCount(), 7u) << c.sName;
        EXPECT_EQ(pBook->GetPageText(c.nPage), c.sTitle) << c.sName;
        EXPECT_EQ(pBook->GetPageImage(c.nPage), static_cast<int>(c.nPage)) << c.sName;
        if (!c.bPostEvent)
        {
            EXPECT_EQ(pBook->GetSelection(), static_cast<int>(c.nPage)) << c.sName;
        }
        EXPECT_EQ(c.fCheck(p), "") << c.sName;
        qtest::Shot((std::string("section-page-") + std::to_string(c.nPage + 1) + ".png").c_str());
        for (size_t i = 2; i < 7; ++i)
        {
            if (i != c.nPage)
            {
                EXPECT_EQ(p->m_apPanels[i], nullptr) << c.sName << ": page " << i << " built with it";
            }
        }
        CloseSection(p);
        qtest::PumpEvents(10);
    }
}

TEST_F(tcSectionTest, AccessorsBuildThePageInItsTabAndStateSetBeforeIsShown)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    qtest::PumpEvents(20);
    ASSERT_EQ(p->m_pFilterPanel, nullptr);
    // The auto-check is switched on while the filter page does not exist.
    p->SetRealtimeFilterCheck(true, false);
    CFilter* pFilter = p->FilterPage();
    ASSERT_NE(pFilter, nullptr);
    // No events are pumped between these calls and their checks, so a page has to be in its tab by
    // the time the accessor returns.
    EXPECT_EQ(p->FilterPage(), pFilter) << "built once";
    EXPECT_EQ(p->m_pNotebook->GetPage(4), pFilter);
    EXPECT_EQ(p->m_pNotebook->GetSelection(), 1) << "asking for a page does not show it";
    // find leaves the map as it is, where operator[] would add a null entry for a missing ID.
    auto it = pFilter->m_mapControls.find(ID_FILTER_AUTOCHECK);
    ASSERT_NE(it, pFilter->m_mapControls.end());
    auto* pBox = dynamic_cast<wxCheckBox*>(it->second);
    ASSERT_NE(pBox, nullptr);
    // The box did not exist when the check was switched on, so the value must have been kept
    // elsewhere and applied during building.
    EXPECT_TRUE(pBox->GetValue());

    // The face's accessors never answer null for a page not yet built.
    EXPECT_NE(p->GetSearchPanel(), nullptr);
    EXPECT_NE(p->GetCorpusSearch(), nullptr);
    EXPECT_EQ(p->m_pNotebook->GetPage(2), p->m_pSearchPanel);
    EXPECT_EQ(p->m_pNotebook->GetPage(5), p->m_pCorpusSearch);
    EXPECT_EQ(p->m_pNotebook->GetPageCount(), 7u);
}

TEST_F(tcSectionTest, TheXMLEditorBuiltLateShowsTheEntrySelectedBeforeAndFollowsLaterOnes)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    qtest::PumpEvents(20);
    ASSERT_EQ(p->m_pXMLEditor, nullptr);
    ASSERT_GE(p->m_pEntryList->GetItemCount(), 2);
    // No editor exists to be told of this selection; once built, it has to pick up the window's
    // current node by itself.
    p->SetSelectedEntry(p->GetLemmaListEntry(1)->GetID());
    ASSERT_EQ(p->m_pSelectedEntry, p->GetLemmaListEntry(1));
    // F7's command shows the page.
    wxCommandEvent e;
    // The handler is called directly with an empty event, and its number is the zero-based page
    // index, 6.
    p->OnNotebookPage6(e);
    qtest::PumpEvents(10);
    ASSERT_NE(p->m_pXMLEditor, nullptr);
    EXPECT_EQ(p->m_pNotebook->GetSelection(), 6);
    EXPECT_EQ(p->m_pXMLEditor->GetEditNode(), p->m_pSelectedNode);
    const wxString sSecond = p->m_pXMLEditor->GetText();
    EXPECT_FALSE(sSecond.empty());
    qtest::Shot("section-page-7-selected.png");
    p->SetSelectedEntry(p->GetLemmaListEntry(0)->GetID());
    qtest::PumpEvents(10);
    EXPECT_EQ(p->m_pXMLEditor->GetEditNode(), p->m_pSelectedNode);
    // The node alone could match while the old text stayed on display, so the text must differ
    // too.
    EXPECT_NE(p->m_pXMLEditor->GetText(), sSecond);
    EXPECT_EQ(p->XMLEditorPage(), p->m_pXMLEditor) << "built once";
    EXPECT_EQ(p->m_pNotebook->GetPageCount(), 7u);
}
