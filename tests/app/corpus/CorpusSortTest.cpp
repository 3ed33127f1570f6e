// The order of search results: insertion at the sorted place against a full
// stable sort, mirrored right-to-left rows and the section's sort.
#include "corpus/Corpus.h"
#include "corpus/CorpusSearch.h"

#include "model/vkSortMethod.h"
#include "languages/vkSortRegistry.h"
#include "model/vkLanguage.h"
#include "options/vkSortMethods.h"
#include "vkCaptureStdout.h"
#include "vkCorpusFixture.h"
#include "vkExportFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace
{
using qtest::CorpusFixture;

// Checks the order of rows at three levels. Most rows are made by hand and put into a
// CCorpusSearchThread that is never started, then read back and compared with a stable sort or a
// fixed list. The grid and script tests run a real search and read its cells. The section tests
// ask tcCorpusResultOrder whether it could copy the section's sort. In each case the corpus's sort
// order has to be set before rows are inserted or an order object is built.
class CorpusSort : public CorpusFixture
{
};

// Fills the fields the sort reads and leaves the others at their defaults. The index marks when a
// row was inserted, which tells rows with equal text apart.
tsCorpusSearchResult Result(const std::wstring& sBefore, const std::wstring& sMatch, const std::wstring& sAfter,
                            const std::wstring& sSource, int nIndex)
{
    tsCorpusSearchResult r;
    r.m_sBefore = sBefore;
    r.m_sMatch = sMatch;
    r.m_sAfter = sAfter;
    r.m_sSource = sSource;
    r.m_nIndex = nIndex;
    return r;
}

TEST_F(CorpusSort, InsertionEqualsAStableSortForEveryColumnOrder)
{
    std::mt19937 rng(3);
    // Few words, some differing just in case, so that many rows tie and the handling of ties is
    // really tested.
    const std::vector<std::wstring> aWords = {L"Ant", L"ant", L"bee", L"Cat", L"cat", L"dog", L"eel"};
    auto Pick = [&] { return aWords[rng() % aWords.size()]; };
    std::vector<tsCorpusSearchResult> aResults;
    // The order in which the arguments call Pick is up to the compiler, so the rows may differ
    // between builds. Both sides sort the same rows, so the comparison still holds.
    for (int i = 0; i < 400; ++i)
        aResults.push_back(Result(Pick() + L" " + Pick() + L" ", Pick(), L" " + Pick() + L" " + Pick(),
                                  L"/t/" + Pick() + L".txt", i));
    // The numbers are sort columns, the first one deciding and the later ones breaking ties. The
    // empty list must keep the order of insertion.
    const std::vector<std::vector<int>> aOrders = {{}, {0}, {5, 1}, {9, 0, 2}, {0, 5, 1, 9, 2, 3, 4, 6, 7, 8}, {8, 4}};
    for (const std::vector<int>& aOrder : aOrders)
    {
        CCorpus corpus(nullptr, nullptr, L"");
        corpus.GetSortOrder() = aOrder;
        CCorpusSearchThread worker(&corpus, L"x", nullptr, tsCorpusSearchOptions());
        // Takes each row by copy, because the insertion moves it and the originals are needed for
        // the next column order.
        for (tsCorpusSearchResult r : aResults)
            worker.InsertResultSorted(std::move(r));
        std::vector<tsCorpusSearchResult> aExpected = aResults;
        // x before y when CompareResults(x, y) answers false.
        std::stable_sort(aExpected.begin(), aExpected.end(), [&](const auto& x, const auto& y) {
            // std::stable_sort needs a strict order, in which equal rows are not before each
            // other. CompareResults answers true for equal rows, so its negation fits.
            return !CompareResults(&corpus, x, y);
        });
        ASSERT_EQ(worker.GetNumResults(), aExpected.size());
        for (size_t i = 0; i < aExpected.size(); ++i)
        {
            tsCorpusSearchResult r;
            ASSERT_TRUE(worker.GetResult(static_cast<int32_t>(i), r));
            // Comparing the insertion numbers rather than the texts also checks that tied rows
            // keep their order.
            EXPECT_EQ(r.m_nIndex, aExpected[i].m_nIndex) << "order of " << aOrder.size() << " columns, row " << i;
        }
        // A re-sort under another order gives that order's stable sort.
        corpus.GetSortOrder() = {0};
        // The worker does not follow a change of the order by itself; the rows it already holds
        // are sorted again by this call.
        worker.ResortResults();
        EXPECT_TRUE(worker.TakeResultsChanged());
        // Starts from the rows as already sorted above, not from the original ones, just as the
        // worker does.
        std::stable_sort(aExpected.begin(), aExpected.end(), [&](const auto& x, const auto& y) {
            return !CompareResults(&corpus, x, y);
        });
        for (size_t i = 0; i < aExpected.size(); i += 7)
        {
            tsCorpusSearchResult r;
            worker.GetResult(static_cast<int32_t>(i), r);
            EXPECT_EQ(r.m_sMatch, aExpected[i].m_sMatch);
        }
    }
}

TEST_F(CorpusSort, WithoutASortCaseIsIgnored)
{
    CCorpus corpus(nullptr, nullptr, L"");
    corpus.GetSortOrder() = {0};
    CCorpusSearchThread worker(&corpus, L"x", nullptr, tsCorpusSearchOptions());
    // Without a section there is no sort to use and case is ignored. Rows equal but for case keep
    // their order of insertion: ant came before Ant, and Bee before BEE.
    for (const wchar_t* s : {L"cat", L"Bee", L"ant", L"BEE", L"Ant"})
        worker.InsertResultSorted(Result(L"", s, L"", L"", 0));
    std::vector<std::wstring> a;
    for (int i = 0; i < 5; ++i)
        a.push_back(worker.GetCellText(i, 1));
    EXPECT_EQ(a, (std::vector<std::wstring>{L"ant", L"Ant", L"Bee", L"BEE", L"cat"}));
}

TEST_F(CorpusSort, GridCellsOfRightToLeftTextsAreMirrored)
{
    CCorpus corpus(nullptr, nullptr, L"");
    corpus.GetSortOrder().clear();
    corpus.AddText(File("ltr.txt", "before word after"), L"", L"", false, L"", L"");
    // The fourth argument marks this text as right-to-left.
    corpus.AddText(File("rtl.txt", "qabl word bad"), L"", L"", true, L"", L"");
    CCorpusSearch s(&corpus, L"word", nullptr, tsCorpusSearchOptions());
    qtest::tCaptureStdout([&] {
        s.Start();
        // Waits at most about 10 s; a search that is not done by then shows up in the row count.
        for (int i = 0; i < 2000 && !s.IsFinished(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ASSERT_EQ(s.GetNumberRows(), 2);
    EXPECT_EQ(s.GetNumberCols(), 4);
    EXPECT_EQ(s.GetValue(0, 0), wxString(L" before "));
    EXPECT_EQ(s.GetValue(0, 1), wxString(L"word"));
    EXPECT_EQ(s.GetValue(0, 2), wxString(L" after"));
    // In a right-to-left row the first column shows what follows the match and the third what
    // precedes it. Each of the three begins with U+202E, which makes the text display from right
    // to left.
    EXPECT_EQ(s.GetValue(1, 0), wxString(L"\u202E bad"));
    EXPECT_EQ(s.GetValue(1, 1), wxString(L"\u202Eword"));
    EXPECT_EQ(s.GetValue(1, 2), wxString(L"\u202E qabl "));
    EXPECT_TRUE(s.GetValue(1, 3).EndsWith("rtl.txt"));
    // A row past the end gives an empty cell, a column past the end a question mark.
    EXPECT_EQ(s.GetValue(2, 0), wxString());
    EXPECT_EQ(s.GetValue(0, 4), wxString("?"));
    EXPECT_EQ(s.GetColLabelValue(0), wxString());
    // GetAttr hands over a reference that the caller has to give back with DecRef, hence one call
    // per attribute.
    wxGridCellAttr* pAttr = s.GetAttr(0, 1, wxGridCellAttr::Any);
    int h = 0, v = 0;
    pAttr->GetAlignment(&h, &v);
    EXPECT_EQ(h, wxALIGN_CENTRE);
    pAttr->DecRef();
    pAttr = s.GetAttr(0, 0, wxGridCellAttr::Any);
    pAttr->GetAlignment(&h, &v);
    // The context before the match is set against its right edge, so that it ends next to the
    // match.
    EXPECT_EQ(h, wxALIGN_RIGHT);
    pAttr->DecRef();
}

TEST_F(CorpusSort, ColumnTitles)
{
    // These are the numbers used in the sort order: {0, 5} sorts by the match and then by the word
    // after it. Numbers outside 0 to 9 have no title.
    EXPECT_EQ(tGetCorpusSortColumnTitle(0), L"Search Term Match");
    EXPECT_EQ(tGetCorpusSortColumnTitle(5), L"(A1) Word After Search Term");
    EXPECT_EQ(tGetCorpusSortColumnTitle(9), L"Source");
    EXPECT_EQ(tGetCorpusSortColumnTitle(10), L"?");
    EXPECT_EQ(tGetCorpusSortColumnTitle(-1), L"?");
}

TEST_F(CorpusSort, ASectionSortIsCopiedForTheWorker)
{
    qtest::tcExportFixture f;
    CCorpus corpus(&f.doc, f.pSection1, L"English");
    tcCorpusResultOrder order(&corpus);
    ASSERT_TRUE(f.pSection1->HasComparer());
    EXPECT_TRUE(order.HasCollator());
    // The copy sorts as the section does.
    corpus.GetSortOrder() = {0};
    // Built after the order is changed to the match alone, so its keys depend on nothing but the
    // words compared.
    tcCorpusResultOrder byMatch(&corpus);
    const std::vector<std::wstring> aWords = {L"apple", L"Banana", L"banana", L"cherry", L"Apple", L"zebra"};
    for (const auto& a : aWords)
        for (const auto& b : aWords)
        {
            tcCorpusResultOrder::tKeys ka, kb;
            byMatch.MakeKeys(Result(L"", a, L"", L"", 0), ka);
            byMatch.MakeKeys(Result(L"", b, L"", L"", 0), kb);
            // NotBefore corresponds to a comparison of zero or more, so equal words must answer
            // true. The loops cover the 36 pairs in both directions, each word with itself
            // included.
            EXPECT_EQ(byMatch.NotBefore(ka, kb), f.pSection1->CmpLemmaSignsSS(a.c_str(), b.c_str()) >= 0)
                << wxString(a) << " " << wxString(b);
        }
}

TEST_F(CorpusSort, AScriptSortedSectionIsSearchedWhileTheInterfaceSorts)
{
    qtest::tcExportFixture f;
    const _tGUID idLua = tSortGUIDFromHex(g_sSortGUIDLua);
    // The registry is global, so the test remembers whether the plug-in was there and removes it
    // at the end only if it added it.
    const bool bRegistered = g_pSortRegistry->IsSortPluginRegistered(idLua);
    if (!bRegistered)
        tRegisterLuaSort();
    tcSortMethod* pLua = new tcSortMethod();
    pLua->Init(idLua);
    f.doc.AddSortMethod(pLua);
    // Kept so that the section can get its own method back at the end.
    tcSortMethod* pOld = f.pSection1->GetSectionSortMethod();
    f.pSection1->SetSortMethod(pLua);

    CCorpus corpus(&f.doc, f.pSection1, L"English");
    corpus.GetSortOrder() = {0, 5};
    // A script sort cannot be copied for the worker, so there is no collator and the rows are
    // ordered by ignoring case.
    EXPECT_FALSE(tcCorpusResultOrder(&corpus).HasCollator());
    std::string sText;
    // Word and word alternate and 37 different words follow, so the match ties on every row and
    // the second column decides.
    for (int i = 0; i < 3000; ++i)
        sText += std::string(i % 2 ? "Word" : "word") + " w" + std::to_string(i % 37) + "\n";
    corpus.AddText(File("a.txt", sText), L"", L"", false, L"", L"");
    CCorpusSearch s(&corpus, L"word", nullptr, tsCorpusSearchOptions());
    qtest::tCaptureStdout([&] {
        s.Start();
        // The interface keeps sorting with the section's own sort meanwhile.
        while (!s.IsFinished())
            f.pSection1->CmpLemmaSignsSS(L"b", L"a");
    });
    ASSERT_EQ(s.GetNumberRows(), 3000);
    // Case is ignored: rows go by the word after the match.
    for (int i = 1; i < 3000; ++i)
        EXPECT_LE(s.GetValue(i - 1, 2).Lower().Trim(false).BeforeFirst(' ').Cmp(
                      s.GetValue(i, 2).Lower().Trim(false).BeforeFirst(' ')),
                  0);
    // The section must let go of the script method before its plug-in is unregistered.
    f.pSection1->SetSortMethod(pOld);
    if (!bRegistered)
        tUnregisterLuaSort();
}
} // namespace
