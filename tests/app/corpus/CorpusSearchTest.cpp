// The concordance search: the worker over generated texts, the corpus's kept
// searches, the order of results and the sentence of a result.
#include "corpus/Corpus.h"
#include "corpus/CorpusSearch.h"

#include "filters/vkWordParser.h"
#include "foundation/vkUtils.h"
#include "vkCaptureStdout.h"
#include "vkCorpusFixture.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using qtest::CorpusFixture;

class CorpusSearch : public CorpusFixture
{
protected:
    static tsCorpusSearchOptions Options(bool bWholeWord = true, int nMax = 10000, int nSample = 1)
    {
        tsCorpusSearchOptions o;
        o.m_bWholeWordOnly = bWholeWord;
        o.m_nMaxResults = nMax;
        o.m_nSampleEveryNth = nSample;
        return o;
    }
    static bool WaitFinished(CCorpusSearch& s, int nMs = 20000)
    {
        for (int i = 0; i < nMs / 5; ++i)
        {
            if (s.IsFinished())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    static std::vector<tsCorpusSearchResult> Results(CCorpusSearch& s)
    {
        std::vector<tsCorpusSearchResult> a;
        tsCorpusSearchResult r;
        for (int i = 0; s.GetResult(i, r); ++i)
            a.push_back(r);
        return a;
    }
    // Runs one search to its end over the corpus and answers its results.
    std::vector<tsCorpusSearchResult> Run(CCorpus& corpus, const std::wstring& sQuery, const tsCorpusSearchOptions& o,
                                          std::vector<std::wstring>* paErrors = nullptr, std::string* psLog = nullptr)
    {
        CCorpusSearch s(&corpus, sQuery, nullptr, o);
        std::string sLog = qtest::tCaptureStdout([&] {
            s.Start();
            EXPECT_TRUE(WaitFinished(s));
        });
        if (psLog)
            *psLog = sLog;
        if (paErrors)
            *paErrors = s.GetWorker()->TakeErrors();
        return Results(s);
    }
    // A named pipe: a text whose reader waits until Release opens it.
    std::wstring Fifo(const std::string& sName)
    {
        const std::string sPath = m_sDir + "/" + sName;
        EXPECT_EQ(mkfifo(sPath.c_str(), 0600), 0);
        m_asFifos.push_back(sPath);
        return W(sPath);
    }
    // Lets every reader waiting at the pipes see the end of the text.
    void Release()
    {
        // Opening for reading and writing never blocks and wakes the readers
        // waiting in their open; they see the end once it is closed. A few
        // rounds catch a reader that was not waiting yet.
        for (int nRound = 0; nRound < 3; ++nRound)
            for (const std::string& s : m_asFifos)
            {
                const int fd = open(s.c_str(), O_RDWR | O_NONBLOCK);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                if (fd >= 0)
                    close(fd);
            }
    }
    void TearDown() override
    {
        Release();
        CorpusFixture::TearDown();
    }
    std::vector<std::string> m_asFifos;
};

std::wstring After1(const tsCorpusSearchResult& r)
{
    return tGetNthWord(wxString(r.m_sAfter), 1).ToStdWstring();
}

TEST_F(CorpusSearch, SamplingKeepsEveryThirdHitCountingAcrossTexts)
{
    CCorpus corpus(nullptr, nullptr, L"");
    corpus.GetSortOrder().clear();
    corpus.AddText(File("a.txt", "cat h1 and cat h2\ncat h3 cat h4\n"), L"", L"", false, L"", L"");
    corpus.AddText(File("b.txt", "cat h5 cat h6\ncat h7"), L"", L"", false, L"", L"");
    const auto a = Run(corpus, L"cat", Options(true, 10000, 3));
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(After1(a[0]), L"h3");
    EXPECT_EQ(After1(a[1]), L"h6");
    EXPECT_EQ(a[0].m_nIndex, 0);
    EXPECT_EQ(a[1].m_nIndex, 1);
}

TEST_F(CorpusSearch, LimitEndsTheRunAtTheNextHit)
{
    CCorpus corpus(nullptr, nullptr, L"");
    std::string sText;
    for (int i = 0; i < 15; ++i)
        sText += "a cat here " + std::to_string(i) + "\n";
    corpus.AddText(File("a.txt", sText), L"", L"", false, L"", L"");
    corpus.AddText(File("b.txt", "cat again"), L"", L"", false, L"", L"");
    std::string sLog;
    const auto a = Run(corpus, L"cat", Options(true, 10), nullptr, &sLog);
    EXPECT_EQ(a.size(), 10u);
    EXPECT_NE(sLog.find("Corpus:Exiting Thread CORPUS LIMIT HIT[10] [cat]"), std::string::npos) << sLog;
}

TEST_F(CorpusSearch, WholeWordAndDotRules)
{
    struct tsCase
    {
        const char* sText;
        const wchar_t* sQuery;
        bool bWholeWord;
        size_t nHits;
    };
    const tsCase aCases[] = {
        {"The cat, the cat. A catalogue and a tomcat.", L"cat", true, 2},
        {"The cat, the cat. A catalogue and a tomcat.", L"cat", false, 4},
        {"cut cat c9t c t c,t coat", L"c.t", true, 3},
        {"cut|cot", L"c.t", false, 2},
        {"c|t", L"c.t", false, 0},
        {"Cat CAT cat", L"cat", true, 3},
    };
    for (const tsCase& c : aCases)
    {
        CCorpus corpus(nullptr, nullptr, L"");
        corpus.AddText(File("t.txt", c.sText), L"", L"", false, L"", L"");
        EXPECT_EQ(Run(corpus, c.sQuery, Options(c.bWholeWord)).size(), c.nHits)
            << c.sText << " / " << wxString(c.sQuery) << " whole " << c.bWholeWord;
    }
}

TEST_F(CorpusSearch, InvalidExpressionGivesOneMessageAfterTheFailedTexts)
{
    CCorpus corpus(nullptr, nullptr, L"");
    corpus.AddText(W(m_sDir + "/missing.txt"), L"", L"", false, L"", L"");
    corpus.AddText(File("a.txt", "some text"), L"", L"", false, L"", L"");
    std::vector<std::wstring> aErrors;
    const auto a = Run(corpus, L"(", Options(false), &aErrors);
    EXPECT_TRUE(a.empty());
    ASSERT_EQ(aErrors.size(), 2u);
    EXPECT_EQ(aErrors[0].rfind(L"File does not exist: ", 0), 0u);
    EXPECT_NE(aErrors[1].find(L"Invalid regular expression"), std::wstring::npos) << wxString(aErrors[1]);
}

TEST_F(CorpusSearch, LineBreaksAndBufferEndsDoNotChangeTheHits)
{
    // Long enough that matches fall on every kind of buffer edge.
    std::mt19937 rng(7);
    std::vector<std::string> aWords = {"alpha", "beta", "gamma", "delta", "cat", "catalogue", "tomcat"};
    std::string sSpaces, sLines;
    for (int i = 0; i < 40000; ++i)
    {
        const std::string& w = aWords[rng() % aWords.size()];
        sSpaces += (i ? " " : "") + w;
        sLines += (i ? (rng() % 5 == 0 ? "\n" : " ") : "") + w;
    }
    CCorpus c1(nullptr, nullptr, L""), c2(nullptr, nullptr, L"");
    c1.GetSortOrder().clear();
    c2.GetSortOrder().clear();
    c1.AddText(File("one.txt", sSpaces), L"", L"", false, L"", L"");
    c2.AddText(File("many.txt", sLines), L"", L"", false, L"", L"");
    for (bool bWhole : {true, false})
    {
        const auto a = Run(c1, L"cat", Options(bWhole, 100000));
        const auto b = Run(c2, L"cat", Options(bWhole, 100000));
        size_t nExpected = 0;
        for (size_t p = sSpaces.find("cat"); p != std::string::npos; p = sSpaces.find("cat", p + 1))
            if (!bWhole || ((p == 0 || sSpaces[p - 1] == ' ') && (p + 3 == sSpaces.size() || sSpaces[p + 3] == ' ')))
                ++nExpected;
        ASSERT_EQ(a.size(), nExpected);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ(a[i].m_sBefore, b[i].m_sBefore) << i;
            EXPECT_EQ(a[i].m_sMatch, b[i].m_sMatch) << i;
            EXPECT_EQ(a[i].m_sAfter, b[i].m_sAfter) << i;
            EXPECT_EQ(a[i].m_sBefore.size(), std::min<size_t>(150, a[i].m_sBefore.size()));
        }
    }
}

TEST_F(CorpusSearch, PausedMidTextResumesAtTheSamePlace)
{
    CCorpus corpus(nullptr, nullptr, L"");
    corpus.GetSortOrder().clear();
    const int nLines = 200000;
    std::string sText;
    for (int i = 0; i < nLines; ++i)
        sText += "word cat n" + std::to_string(i) + " filler text\n";
    corpus.AddText(File("big.txt", sText), L"", L"", false, L"", L"");
    CCorpusSearch s(&corpus, L"cat", nullptr, Options(true, 1000000));
    qtest::tCaptureStdout([&] {
        s.Start();
        while (s.GetNumberRows() == 0 && !s.IsFinished())
            std::this_thread::yield();
        s.Stop();
    });
    ASSERT_FALSE(s.IsFinished()) << "the text was searched before the pause";
    EXPECT_TRUE(s.IsPaused());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int nPaused = s.GetNumberRows();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(s.GetNumberRows(), nPaused);
    EXPECT_GT(nPaused, 0);
    EXPECT_LT(nPaused, nLines);
    qtest::tCaptureStdout([&] {
        s.Start();
        EXPECT_TRUE(WaitFinished(s, 60000));
    });
    const auto a = Results(s);
    ASSERT_EQ(a.size(), static_cast<size_t>(nLines));
    for (int i = 0; i < nLines; i += 997)
        EXPECT_EQ(After1(a[static_cast<size_t>(i)]), L"n" + std::to_wstring(i));
}

TEST_F(CorpusSearch, KilledWhilePausedEndsOnlyAfterTheResume)
{
    CCorpus corpus(nullptr, nullptr, L"");
    corpus.AddText(File("a.txt", "a cat"), L"", L"", false, L"", L"");
    CCorpusSearchThread worker(&corpus, L"cat", nullptr, Options());
    worker.SetPause(true);
    ASSERT_EQ(worker.Create(), wxTHREAD_NO_ERROR);
    bool bEndedWhilePaused = true;
    std::string sLog = qtest::tCaptureStdout([&] {
        worker.Run();
        // Let it reach its first check and wait there.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        worker.SetKill(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        bEndedWhilePaused = worker.HasEnded();
        worker.SetPause(false);
        worker.Wait();
    });
    EXPECT_FALSE(bEndedWhilePaused);
    EXPECT_TRUE(worker.HasEnded());
    EXPECT_EQ(worker.GetNumResults(), 0u);
    EXPECT_NE(sLog.find("CorpusThread:Exiting thread KILL [cat]"), std::string::npos) << sLog;
}

TEST_F(CorpusSearch, SearchIDsReuseAndPausing)
{
    CCorpus corpus(nullptr, nullptr, L"");
    corpus.AddText(Fifo("wait.txt"), L"", L"", false, L"", L"");
    qtest::tCaptureStdout([&] {
        EXPECT_EQ(corpus.StartSearch(L"", nullptr), 0u);
        EXPECT_EQ(corpus.StartSearch(L"one", nullptr), 101u);
        EXPECT_EQ(corpus.StartSearch(L"two", nullptr), 102u);
        CCorpusSearch* pOne = corpus.FindSearchByID(101);
        CCorpusSearch* pTwo = corpus.FindSearchByID(102);
        ASSERT_NE(pOne, nullptr);
        EXPECT_TRUE(pOne->IsPaused());
        EXPECT_FALSE(pTwo->IsPaused());
        EXPECT_EQ(corpus.StartSearch(L"one", nullptr), 103u);
        EXPECT_EQ(corpus.FindSearchByID(103), pOne);
        EXPECT_EQ(corpus.FindSearchByID(101), pOne);
        EXPECT_EQ(corpus.GetCurrentSearch(), pOne);
        EXPECT_EQ(corpus.GetNumSearches(), 2u);
        EXPECT_EQ(corpus.GetSearchIDAt(1), 101u);
        EXPECT_FALSE(pOne->IsPaused());
        EXPECT_TRUE(pTwo->IsPaused());
        EXPECT_TRUE(corpus.UpdateSearchResults());
        EXPECT_FALSE(corpus.UpdateSearchResults());
        corpus.SelectSearch(102);
        EXPECT_EQ(corpus.GetCurrentSearch(), pTwo);
        EXPECT_TRUE(pOne->IsPaused());
        EXPECT_FALSE(pTwo->IsPaused());
        EXPECT_EQ(corpus.GetNumResultsByID(999), -1);
        EXPECT_EQ(corpus.GetSearchProgressRangeByID(999), static_cast<uint32_t>(-1));
    });
    Release();
    qtest::tCaptureStdout([&] { corpus.Destroy(); });
}

TEST_F(CorpusSearch, LimitOfTwoEvictsTheOldest)
{
    CCorpus corpus(nullptr, nullptr, L"");
    corpus.AddText(Fifo("wait.txt"), L"", L"", false, L"", L"");
    corpus.m_nMaxCachedSearches = 2;
    std::vector<uint32_t> aRemoved;
    corpus.m_SigSearchRemoved.Connect([&](uint32_t u) { aRemoved.push_back(u); });
    std::string sLog = qtest::tCaptureStdout([&] {
        corpus.StartSearch(L"one", nullptr);
        corpus.StartSearch(L"two", nullptr);
        corpus.StartSearch(L"three", nullptr);
    });
    EXPECT_NE(sLog.find("CORPUS: Maximum cache size hit - removing one search from cache"), std::string::npos);
    EXPECT_EQ(aRemoved, std::vector<uint32_t>{101});
    EXPECT_EQ(corpus.GetNumSearches(), 2u);
    EXPECT_EQ(corpus.GetNumCancelledSearches(), 1u);
    EXPECT_EQ(corpus.FindSearchByID(101), nullptr);
    qtest::tCaptureStdout([&] { corpus.ClearCancelled(); });
    EXPECT_EQ(corpus.GetNumCancelledSearches(), 1u);
    Release();
    EXPECT_TRUE(qtest::PumpUntil([&] {
        qtest::tCaptureStdout([&] { corpus.ClearCancelled(); });
        return corpus.GetNumCancelledSearches() == 0;
    }));
    qtest::tCaptureStdout([&] {
        corpus.ClearSearches();
        EXPECT_EQ(corpus.GetNumSearches(), 0u);
        EXPECT_EQ(corpus.GetNumCancelledSearches(), 2u);
        EXPECT_EQ(corpus.GetCurrentSearch(), nullptr);
        EXPECT_FALSE(corpus.UpdateSearchResults());
        corpus.Destroy();
    });
}

TEST_F(CorpusSearch, WithoutKeptSearchesEveryCallMakesOne)
{
    CCorpus corpus(nullptr, nullptr, L"");
    corpus.AddText(Fifo("wait.txt"), L"", L"", false, L"", L"");
    corpus.m_nMaxCachedSearches = 0;
    qtest::tCaptureStdout([&] {
        corpus.StartSearch(L"one", nullptr);
        CCorpusSearch* pFirst = corpus.GetCurrentSearch();
        corpus.StartSearch(L"one", nullptr);
        EXPECT_NE(corpus.GetCurrentSearch(), pFirst);
        EXPECT_FALSE(pFirst->IsPaused());
        EXPECT_EQ(corpus.GetNumSearches(), 2u);
    });
    Release();
    qtest::tCaptureStdout([&] { corpus.Destroy(); });
}

TEST_F(CorpusSearch, DestroyWithAStuckWorkerWarnsAndReturns)
{
    CCorpus corpus(nullptr, nullptr, L"");
    corpus.AddText(Fifo("stuck.txt"), L"", L"", false, L"", L"");
    const auto tStart = std::chrono::steady_clock::now();
    std::string sLog = qtest::tCaptureStdout([&] {
        corpus.StartSearch(L"one", nullptr);
        // Give the worker time to reach the read that never returns.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        corpus.Destroy();
    });
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(10));
    EXPECT_NE(sLog.find("Destroy:WARNING: One or more corpus search threads failed to close on their own."),
              std::string::npos)
        << sLog;
    EXPECT_NE(sLog.find("Destroy:ForceDeleteCancelled("), std::string::npos);
    EXPECT_EQ(corpus.GetNumCancelledSearches(), 0u);
    // The left worker ends once its read returns; the corpus still exists.
    Release();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

TEST_F(CorpusSearch, ResultSentenceAndBadIndex)
{
    CCorpus corpus(nullptr, nullptr, L"");
    corpus.GetSortOrder().clear();
    corpus.AddText(File("a.txt", "One. Two. Three cat four. Five\nalpha cat beta"), L"", L"", false, L"", L"");
    qtest::tCaptureStdout([&] {
        corpus.StartSearch(L"cat", nullptr);
        ASSERT_TRUE(WaitFinished(*corpus.GetCurrentSearch()));
        EXPECT_EQ(corpus.GetResultSentence(0), L"Three cat four.");
        EXPECT_EQ(corpus.GetResultSentence(1), L"Five alpha cat beta");
        const tsCorpusSearchResult bad = corpus.GetResult(-1);
        EXPECT_EQ(bad.m_nOffset, -1);
        EXPECT_EQ(bad.m_nLength, -1);
        EXPECT_EQ(bad.m_uTextHandle, 0u);
        EXPECT_EQ(corpus.GetResultSentence(5), L"");
        corpus.Destroy();
    });
}
} // namespace
