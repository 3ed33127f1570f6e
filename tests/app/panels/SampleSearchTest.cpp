// The search page and a quick filter on the sample glossary in the real
// frame: F3, a word typed into the search field and Enter give highlighted
// results in the web view; Quick-filter "Current entry" leaves one entry.
#include "../../support/vkSectionFixture.h"

#include "commands/vkController.h"
#include "foundation/vkPrompt.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "options/vkFieldEditControl.h"
#include "panels/Section_FilterPanel.h"
#include "panels/Section_Search.h"
#include "vkDisplayInputLock.h"
#include "vkScreenshot.h"

#include <wx/notebook.h>
#include <wx/uiaction.h>

#include <cstdlib>

TEST_F(tcSectionTest, SearchingTheSampleGlossaryFromF3HighlightsTheHits)
{
    const std::string sCopy = CopyOfSample();
    if (sCopy.empty())
        GTEST_SKIP() << "no sample glossary in " << QUARN_BIN_DIR "/Samples";
    // Put back what later tests in this process rely on, even after a
    // failed assertion.
    struct tsRestore
    {
        bool bNoUser = tPromptNoUserInteraction();
        int64_t nProvider = g_nHTMLProvider;
        ~tsRestore()
        {
            tPromptSetNoUserInteraction(bNoUser);
            g_nHTMLProvider = nProvider;
            tSetController(nullptr);
        }
    } restore;
    tPromptSetNoUserInteraction(true);
    g_nHTMLProvider = 2;
    CController controller;
    tSetController(&controller);
    OpenFrame(std::string(), wxSize(1200, 800));
    std::wstring sName = wxString::FromUTF8(sCopy).ToStdWstring();
    m_pFrame->OpenDocument(sName, true, false);
    qtest::PumpEvents(30);
    CSection* p = m_pFrame->GetSelectedSectionWindow();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->SearchPage());
    CSearch* s = p->SearchPage();

    // F3 selects the page and focuses the search field.
    wxCommandEvent f3(wxEVT_MENU, ID_SECTION_PAGE_F1 + 2);
    p->GetEventHandler()->ProcessEvent(f3);
    qtest::PumpEvents(50);
    EXPECT_EQ(p->m_pNotebook->GetSelection(), 2);
    {
        tcDisplayInputLock lock;
        s->m_pSearchText->SetFocus();
        qtest::PumpEvents(30);
        wxUIActionSimulator sim;
        sim.Text("data");
        qtest::PumpUntil([&] { return s->GetSearchText() == L"data"; }, 5000);
        sim.Char(WXK_RETURN);
        qtest::PumpUntil([&] { return !p->m_SearchResults.m_sSearchText.empty(); }, 5000);
    }
    if (p->m_SearchResults.m_sSearchText.empty())
    {
        // A display that takes no synthetic keys: the same request as Enter.
        s->m_pSearchText->ChangeValue(L"data");
        wxCommandEvent enter(wxEVT_TEXT_ENTER, ID_SEARCH_TEXT);
        s->GetEventHandler()->ProcessEvent(enter);
    }
    EXPECT_EQ(p->m_SearchResults.m_sSearchText, L"data");
    ASSERT_GT(p->m_SearchResults.m_nEntries, 0u);
    EXPECT_NE(p->m_sSearchResultsHTML.find("background-color:#73D69B"), std::string::npos);
    CHtmlProvider* pView = s->GetResultsView();
    if (pView && pView->SupportsScripts())
    {
        const bool bShown = qtest::PumpUntil(
            [&] {
                return pView->RunScriptWithResult("document.querySelectorAll('td[id^=srs]').length") ==
                       std::to_string(p->m_SearchResults.m_nEntries);
            },
            20000);
        EXPECT_TRUE(bShown) << pView->RunScriptWithResult("document.body ? document.body.innerHTML.length : -1");
    }
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
    {
        // The web view paints a while after its page has loaded.
        qtest::PumpEvents(2000);
        qtest::SaveScreenshot((std::string(sDir) + "/sample-f3-search.png").c_str());
    }

    // Quick-filter "Current entry" leaves the selected entry alone.
    tcEntry* pPick = p->GetLemmaListEntry(2);
    ASSERT_TRUE(pPick);
    p->SetSelectedEntry(pPick->GetID(), true);
    wxCommandEvent quick(wxEVT_MENU, ID_FILTER_QUICK_FIRST + 3);
    p->FilterPage()->GetEventHandler()->ProcessEvent(quick);
    qtest::PumpEvents(50);
    ASSERT_EQ(p->m_apSorted.size(), 1u);
    EXPECT_EQ(p->GetLemmaListEntry(0), pPick);
    EXPECT_EQ(p->m_pEntryList->GetItemCount(), 1);
    p->m_pNotebook->SetSelection(4);
    qtest::PumpEvents(600);
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/sample-quickfilter-current.png").c_str());
    m_pFrame->TryCloseCurrentDocument();
    qtest::PumpEvents(30);
    tSetController(nullptr);
}
