// A section window whose document stores no corpus texts for it makes its
// corpus (with the conversion manager and its thread) only when something
// reaches it; one with stored texts makes it at once, so that they convert
// in the background. Either way, whoever reaches it finds it complete.
#include "../../support/vkSectionFixture.h"

#include "corpus/Corpus.h"
#include "corpus/CorpusManager.h"
#include "corpus/DlgCorpSearch.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include <functional>

namespace
{
TEST_F(tcSectionTest, TheCorpusIsMadeAtOnceOnlyWhenTheDocumentStoresTextsForTheSection)
{
    qtest::tcExportFixture& f = Doc();
    const std::string sText = m_sDir + "/notes.txt";
    qtest::WriteFile(sText, "An apple a day.\nThe apple tree.");
    const std::wstring sTextW = wxString::FromUTF8(sText).ToStdWstring();
    {
        // The first section's texts, as an earlier run stored them.
        CCorpus stored(&f.doc, f.pSection1, L"");
        stored.AddText(sTextW, L"Stored", L"", false, L"", L"");
        stored.SaveToDocument();
    }
    ASSERT_TRUE(tHasCorpusBlock(&f.doc, f.pSection1));
    ASSERT_FALSE(tHasCorpusBlock(&f.doc, f.pSection2));
    OpenFrame();

    // With stored texts: made with the window, the texts loaded.
    CSection* pStored = OpenSection(&f.doc, f.pSection1);
    ASSERT_NE(pStored->m_pCorpus, nullptr);
    EXPECT_NE(pStored->m_pCorpusManager, nullptr);
    EXPECT_EQ(pStored->m_pCorpus->GetNumTexts(), 1u);
    EXPECT_EQ(pStored->Corpus(), pStored->m_pCorpus);

    // Without: nothing until reached, idle time included.
    struct tsReach
    {
        const char* sName;
        std::function<CCorpus*(CSection*)> fReach;
    };
    const tsReach aReaches[] = {
        {"the accessor", [](CSection* p) { return p->Corpus(); }},
        {"the F6 page", [](CSection* p) { return p->CorpusSearchPage() ? p->m_pCorpus : nullptr; }},
    };
    for (const tsReach& r : aReaches)
    {
        SCOPED_TRACE(r.sName);
        CSection* p = OpenSection(&f.doc, f.pSection2);
        qtest::PumpEvents(20);
        EXPECT_EQ(p->m_pCorpus, nullptr) << "a corpus with nothing stored was made at open";
        EXPECT_EQ(p->m_pCorpusManager, nullptr);
        CCorpus* pCorpus = r.fReach(p);
        ASSERT_NE(pCorpus, nullptr);
        EXPECT_EQ(p->m_pCorpus, pCorpus);
        EXPECT_NE(p->m_pCorpusManager, nullptr);
        EXPECT_EQ(pCorpus->GetNumTexts(), 0u);
        EXPECT_EQ(p->Corpus(), pCorpus) << "a second reach made another corpus";
        CloseSection(p);
    }
    CloseSections();
}

TEST_F(tcSectionTest, ACorpusReachedBeforeItsPageIsShownIsTheOneThePageSearches)
{
    qtest::tcExportFixture& f = Doc();
    const std::string sText = m_sDir + "/notes.txt";
    qtest::WriteFile(sText, "An apple a day.\nThe apple tree.");
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection2);
    ASSERT_EQ(p->m_pCorpus, nullptr);
    // A script adds a text before anyone opened the F6 page.
    ASSERT_NE(p->Corpus(), nullptr);
    p->Corpus()->AddText(wxString::FromUTF8(sText).ToStdWstring(), L"Notes", L"", false, L"", L"");
    CDlgCorpSearch* pPage = p->CorpusSearchPage();
    ASSERT_NE(pPage, nullptr);
    const int nPage = p->m_pNotebook->FindPage(pPage);
    ASSERT_GE(nPage, 0);
    p->m_pNotebook->SetSelection(static_cast<size_t>(nPage));
    pPage->StartSearch("apple");
    wxGrid* pGrid = pPage->GetGrid();
    ASSERT_TRUE(qtest::PumpUntil([&] { return pGrid->GetNumberRows() == 2; }));
    EXPECT_EQ(pGrid->GetCellValue(0, 1), "apple");
    CloseSections();
}
} // namespace
