// The section window keeps a corpus: it loads the texts stored in the
// document and converts them while the program is idle.
#include "../../support/vkSectionFixture.h"

#include "corpus/Corpus.h"
#include "corpus/CorpusManager.h"
#include "corpus/CorpusSearch.h"
#include "corpus/DlgCorpSearch.h"
#include "vkScreenshot.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "services/vkServiceHooks.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include <cstdlib>

namespace
{
// An earlier run is played by a scratch corpus that saves one text into the document. The section
// opened afterwards must come up with that text loaded and convert it once idle events arrive.
TEST_F(tcSectionTest, SectionLoadsItsCorpusAndConvertsWhenIdle)
{
    qtest::tcExportFixture& f = Doc();
    const std::string sPage = m_sDir + "/page.html";
    qtest::WriteFile(sPage, "<p>Ein Satz");
    {
        // What the configuration of an earlier run stored.
        CCorpus stored(&f.doc, f.pSection1, L"");
        // The name is stored along with the path, so finding "Page" again after loading shows that
        // the entry came from the document.
        stored.AddText(wxString::FromUTF8(sPage).ToStdWstring(), L"Page", L"", false, L"", L"");
        stored.SaveToDocument();
    }
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    ASSERT_NE(p->m_pCorpus, nullptr);
    ASSERT_NE(p->m_pCorpusManager, nullptr);
    ASSERT_EQ(p->m_pCorpus->GetNumTexts(), 1u);
    CText* pText = p->m_pCorpus->GetText(0);
    EXPECT_EQ(pText->GetName(), L"Page");
    // Conversion is driven by idle events, so each round hands the section one directly instead of
    // waiting for the event loop to run dry. The converted path stays empty until the copy exists,
    // which makes it the end condition.
    ASSERT_TRUE(qtest::PumpUntil([&] {
        wxIdleEvent idle;
        p->ProcessWindowEvent(idle);
        return !pText->GetConvertedPath().empty();
    }));
    // The converted copy is plain text: a UTF-8 byte order mark, a line break where the paragraph
    // opened, then the words without the tag.
    EXPECT_EQ(qtest::ReadFile(tToUTF8(pText->GetConvertedPath())), "\xEF\xBB\xBF\r\nEin Satz");
    // The other section has a corpus of its own, empty, made when reached.
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    // The accessor has to run before m_pCorpus is read below, because this corpus is made on
    // demand.
    ASSERT_NE(p2->Corpus(), nullptr);
    EXPECT_EQ(p2->m_pCorpus->GetNumTexts(), 0u);
    CloseSections();
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("~corpusdone"), std::string::npos);
}
// Two lines with one "apple" each must give two grid rows. The text is added to the live corpus
// after the section is open, so nothing needs storing in the document first.
TEST_F(tcSectionTest, TheCorpusPageSearchesTheSectionsTexts)
{
    qtest::tcExportFixture& f = Doc();
    const std::string sText = m_sDir + "/notes.txt";
    qtest::WriteFile(sText, "An apple a day.\nThe apple tree.");
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    ASSERT_NE(p->CorpusSearchPage(), nullptr);
    p->m_pCorpus->AddText(wxString::FromUTF8(sText).ToStdWstring(), L"Notes", L"", false, L"", L"");
    const int nPage = p->m_pNotebook->FindPage(p->CorpusSearchPage());
    // FindPage answers -1 for a window that is not a page. Checking here keeps that value out of
    // the cast to size_t below.
    ASSERT_GE(nPage, 0);
    p->m_pNotebook->SetSelection(static_cast<size_t>(nPage));
    p->CorpusSearchPage()->StartSearch("apple");
    wxGrid* pGrid = p->CorpusSearchPage()->GetGrid();
    // Hits reach the grid while events are pumped, so the row count is polled rather than read
    // once after StartSearch.
    ASSERT_TRUE(qtest::PumpUntil([&] { return pGrid->GetNumberRows() == 2; }));
    EXPECT_EQ(pGrid->GetCellValue(0, 1), "apple");
    // A narrow page wraps the controls instead of squeezing them away.
    for (wxWindow* w : p->CorpusSearchPage()->GetChildren())
    {
        if (w->IsShown())
        {
            EXPECT_GT(w->GetSize().GetWidth(), 0) << wxString(w->GetClassInfo()->GetClassName());
        }
    }
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
    {
        qtest::PumpEvents(300);
        qtest::SaveScreenshot((std::string(sDir) + "/section_corpus_page.png").c_str());
    }
    // Closing the section deletes the search the grid shows.
    CloseSections();
}
// The preview is built twice from the same two texts, first without and then with a stress test
// reported as running; the corpus line may show up in the second page alone.
TEST_F(tcSectionTest, WhileStressTestsRunThePreviewStatusLineCountsTheCorpus)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    ASSERT_NE(p->Corpus(), nullptr);
    for (const char* sName : {"notes", "more"})
    {
        const std::string sText = m_sDir + "/" + sName + ".txt";
        qtest::WriteFile(sText, "An apple a day.");
        p->m_pCorpus->AddText(wxString::FromUTF8(sText).ToStdWstring(), wxString(sName).ToStdWstring(), L"", false,
                              L"", L"");
    }
    p->CreatePreviewHtml();
    EXPECT_EQ(p->m_sPreviewHTML.find("Corpus: "), std::string::npos) << "no status line outside stress runs";

    // The limit is held in bytes and shown in MB (1048576 bytes). Reading it from the cache keeps
    // the expected text right for whatever limit is set.
    const std::string sLimit = std::to_string(p->m_pCorpus->GetMemCache()->m_uSizeLimit / 1048576);
    tsStressTestHooks hooks;
    hooks.fRunning = [] { return true; };
    tServiceHooks().StressTests = hooks;
    p->CreatePreviewHtml();
    // The hooks are global. They are reset before the first ASSERT below, since a failing ASSERT
    // returns at once and would leave later tests with a stress run that seems active.
    tServiceHooks().StressTests = tsStressTestHooks();
    const std::string& sPage = p->m_sPreviewHTML;
    const size_t nAt = sPage.find("<br>Corpus:  Texts=2 MemCache[");
    ASSERT_NE(nAt, std::string::npos) << sPage.substr(sPage.find("Entries="), 600);
    const size_t nEnd = sPage.find("</div>", nAt);
    ASSERT_NE(nEnd, std::string::npos);
    const std::string sLine = sPage.substr(nAt, nEnd - nAt);
    // No search has run and no text has been read into the cache, so usage and both counters must
    // be 0.
    EXPECT_NE(sLine.find(" Memusage 0/" + sLimit + " MB] Searches=0 Cancelled=0"), std::string::npos) << sLine;
    CloseSections();
}
} // namespace
