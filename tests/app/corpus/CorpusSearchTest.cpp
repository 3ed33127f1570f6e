// The concordance search: the worker over generated texts, the corpus's kept
// searches, the order of results and the sentence of a result.
#include "corpus/Corpus.h"
#include "corpus/CorpusSearch.h"
#include "corpus/CorpusSearchThread.h"

#include "filters/vkWordParser.h"
#include "settings/vkOptions.h"
#include "foundation/vkMemory.h"
#include "foundation/vkUtils.h"
#include "vkCaptureStdout.h"
#include "vkCorpusFixture.h"
#include "vkTestSupport.h"

#include <boost/regex.hpp>
#include <boost/regex/icu.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using qtest::CorpusFixture;

// Tests the search at three levels: a CCorpusSearch over a corpus, the bare CCorpusSearchThread,
// and the searches a corpus keeps by ID. A test writes its texts with the fixture, adds them to a
// local CCorpus, starts a search with stdout captured, polls until the worker has ended and then
// reads the rows by index. Tests about pausing, evicting or destroying add a named pipe as the
// text, so that the worker stays blocked while the state is checked. Those tests must call Release
// before anything waits for the worker's normal end.
class CorpusSearch : public CorpusFixture
{
protected:
    // Case sensitivity is not set here and keeps the struct's default; a test that needs it sets
    // the field on the returned value. A sample of 1 keeps every hit.
    static tsCorpusSearchOptions Options(bool bWholeWord = true, int nMax = 10000, int nSample = 1)
    {
        tsCorpusSearchOptions o;
        o.m_bWholeWordOnly = bWholeWord;
        o.m_nMaxResults = nMax;
        o.m_nSampleEveryNth = nSample;
        return o;
    }
    // Polls in steps of 5 ms, so the default of 20000 gives 4000 checks. A timeout answers false
    // and leaves it to the caller to fail the test.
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
    // Relies on GetResult answering false at the first index past the end, so the number of rows
    // need not be asked for first.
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
        // The capture spans both the start and the wait, because the worker writes its log lines
        // while it runs.
        std::string sLog = qtest::tCaptureStdout([&] {
            s.Start();
            // A timeout is recorded but does not stop the helper, so the caller still sees the
            // rows found so far.
            EXPECT_TRUE(WaitFinished(s));
        });
        if (psLog)
            *psLog = sLog;
        // The messages are held by the worker, which belongs to the local search, so they have to
        // be taken before this function returns.
        if (paErrors)
            *paErrors = s.GetWorker()->TakeErrors();
        return Results(s);
    }
    // A named pipe: a text whose reader waits until Release opens it.
    std::wstring Fifo(const std::string& sName)
    {
        const std::string sPath = m_sDir + "/" + sName;
        // mkfifo fails if the name already exists, so each pipe in a test's directory needs its
        // own name.
        EXPECT_EQ(mkfifo(sPath.c_str(), 0600), 0);
        // Release can only wake readers of pipes that are listed here.
        m_asFifos.push_back(sPath);
        return W(sPath);
    }
    // True once a thread of this process waits in its open of a pipe (for a
    // writer), within 10 s: a search thread is then held there.
    static bool WaitForAReaderAtAPipe()
    {
        // 1000 rounds of 10 ms make up the 10 s.
        for (int n = 0; n < 1000; ++n)
        {
            // Linux lists one directory per thread here. Where the path does not exist, the rounds
            // pass without a find and the answer is false.
            if (DIR* pDir = opendir("/proc/self/task"))
            {
                bool bWaiting = false;
                while (dirent* p = readdir(pDir))
                {
                    // wchan names the kernel function a thread sleeps in, and wait_for_partner is
                    // the one for a pipe's open that lacks its other end. A thread that ends
                    // between the listing and this read just gives no line and is passed over.
                    std::ifstream in(std::string("/proc/self/task/") + p->d_name + "/wchan");
                    std::string s;
                    if (std::getline(in, s) && s == "wait_for_partner")
                        bWaiting = true;
                }
                closedir(pDir);
                if (bWaiting)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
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
                // Without O_CREAT a missing pipe gives -1 and is skipped. Holding the descriptor
                // for 30 ms gives a woken reader time to get from its open into its read.
                const int fd = open(s.c_str(), O_RDWR | O_NONBLOCK);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                // This closes the last writing end, which is what turns the reader's blocked read
                // into an end of file.
                if (fd >= 0)
                    close(fd);
            }
    }
    // Runs the release even if a test stopped early at a failed assertion, and does so before the
    // base class tears down its part. For a test that has already released its pipes the repeat
    // does no harm, since opening and closing a pipe without readers changes nothing.
    void TearDown() override
    {
        Release();
        CorpusFixture::TearDown();
    }
    // Entries stay listed after a Release, so it can be called again for the same pipes.
    std::vector<std::string> m_asFifos;
};

// The tests put a distinct word behind each hit, so this word tells which hit a row came from: for
// "cat h3 cat h4" the first row gives h3.
std::wstring After1(const tsCorpusSearchResult& r)
{
    return tGetNthWord(wxString(r.m_sAfter), 1).ToStdWstring();
}

TEST_F(CorpusSearch, SearchSettingsAreDeclaredWithTheirDefaultsAndHelpTexts)
{
    // The settings have to be declared before they can be looked up below.
    tCorpusSearchSetupOptions();
    const tcOptions& options = *tGetOptions();
    struct
    {
        const wchar_t* sKey;
        const wchar_t* sDefault;
        const wchar_t* sHelp;
    } aRows[] = {
        {L"CaseSensitive", L"0", L"Case-sensitive search (default is case-insensitive)"},
        {L"WholeWordOnlyBoundaryTags", L"1",
         L"Whole word only search; disable to enable partial-string matching (by automatically adding regular "
         L"expression word boundary tags at front/back of search query). This is the default."},
        {L"MaxResults", L"10000", L"Maximum number of results to display (too many may cause search to take long)"},
        {L"SampleEveryNthResult", L"1",
         L"Return only every Nth result found - for a large corpus or common search word, increasing this value "
         L"will give results from a broader spread across the corpus (instead of only mostly from the first few "
         L"texts)"},
    };
    for (const auto& row : aRows)
    {
        SCOPED_TRACE(wxString(row.sKey));
        // A negative index means that the setting is not declared. The assertion must stop the
        // test there, because the cast to unsigned below would turn -1 into a huge index.
        const int nIndex = options.FindPropertyIndex(L"/Corpus/Search", row.sKey);
        ASSERT_GE(nIndex, 0);
        const tcVar var = options.GetPropertyVar(static_cast<unsigned>(nIndex));
        EXPECT_EQ(var.GetDefault(), row.sDefault);
        EXPECT_EQ(var.GetDescription(), row.sHelp);
    }
}

TEST_F(CorpusSearch, SamplingKeepsEveryThirdHitCountingAcrossTexts)
{
    CCorpus corpus(nullptr, nullptr, L"");
    // With no sort columns the rows stay in the order in which they were found, which the checks
    // by index rely on.
    corpus.GetSortOrder().clear();
    corpus.AddText(File("a.txt", "cat h1 and cat h2\ncat h3 cat h4\n"), L"", L"", false, L"", L"");
    corpus.AddText(File("b.txt", "cat h5 cat h6\ncat h7"), L"", L"", false, L"", L"");
    // The texts hold seven hits, h1 to h7, and a step of 3 keeps the third and the sixth. The
    // sixth is the second hit of b.txt; a count that began again with each text would give h7
    // there instead.
    const auto a = Run(corpus, L"cat", Options(true, 10000, 3));
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(After1(a[0]), L"h3");
    EXPECT_EQ(After1(a[1]), L"h6");
    // m_nIndex numbers the kept rows 0 and 1, not the hits that were passed over on the way.
    EXPECT_EQ(a[0].m_nIndex, 0);
    EXPECT_EQ(a[1].m_nIndex, 1);
}

TEST_F(CorpusSearch, LimitEndsTheRunAtTheNextHit)
{
    CCorpus corpus(nullptr, nullptr, L"");
    std::string sText;
    // Fifteen hits against a limit of 10 put the end of the run inside the first text, so b.txt
    // must add nothing.
    for (int i = 0; i < 15; ++i)
        sText += "a cat here " + std::to_string(i) + "\n";
    corpus.AddText(File("a.txt", sText), L"", L"", false, L"", L"");
    corpus.AddText(File("b.txt", "cat again"), L"", L"", false, L"", L"");
    std::string sLog;
    const auto a = Run(corpus, L"cat", Options(true, 10), nullptr, &sLog);
    EXPECT_EQ(a.size(), 10u);
    // The log line carries both the limit and the query, which tells this ending from a search
    // that simply ran out of text.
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
    // Without the whole-word rule "cat" is also found inside catalogue and tomcat, hence 4 instead
    // of 2. The dot stands for a letter or digit, not for a separator: "c.t" takes cut, cat and
    // c9t but not "c t", "c,t" or "c|t". The last row shows that case is ignored by default.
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
        // A new corpus for each case matters because they all write the same file name, and a
        // corpus keeps texts it has read in its own memory cache.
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
    // Whole-word matching is off so that the lone bracket is not wrapped in word boundary tags.
    const auto a = Run(corpus, L"(", Options(false), &aErrors);
    EXPECT_TRUE(a.empty());
    // One message is for the text that cannot be opened and one for the expression. The order
    // shows that the missing file was tried first.
    ASSERT_EQ(aErrors.size(), 2u);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test;
    // the path follows the prefix.
    EXPECT_EQ(aErrors[0].rfind(L"File does not exist: ", 0), 0u);
    EXPECT_NE(aErrors[1].find(L"Invalid regular expression"), std::wstring::npos) << wxString(aErrors[1]);
}

TEST_F(CorpusSearch, LineBreaksAndBufferEndsDoNotChangeTheHits)
{
    // Long enough that matches fall on every kind of buffer edge.
    std::mt19937 rng(7);
    // catalogue and tomcat each contain cat once, so the partial search has more hits than the
    // whole-word search and the two counts cannot be confused.
    std::vector<std::string> aWords = {"alpha", "beta", "gamma", "delta", "cat", "catalogue", "tomcat"};
    std::string sSpaces, sLines;
    for (int i = 0; i < 40000; ++i)
    {
        const std::string& w = aWords[rng() % aWords.size()];
        // Both texts get the same words and differ only in the separator, one character either
        // way, so a hit has the same offset in both. About one separator in five of the second
        // text is a line break.
        sSpaces += (i ? " " : "") + w;
        sLines += (i ? (rng() % 5 == 0 ? "\n" : " ") : "") + w;
    }
    CCorpus c1(nullptr, nullptr, L""), c2(nullptr, nullptr, L"");
    // Rows are compared pairwise by index further down, so both searches must leave them in text
    // order.
    c1.GetSortOrder().clear();
    c2.GetSortOrder().clear();
    c1.AddText(File("one.txt", sSpaces), L"", L"", false, L"", L"");
    c2.AddText(File("many.txt", sLines), L"", L"", false, L"", L"");
    for (bool bWhole : {true, false})
    {
        // Each of the 40000 words holds cat at most once, so a limit of 100000 cannot cut the
        // result short.
        const auto a = Run(c1, L"cat", Options(bWhole, 100000));
        const auto b = Run(c2, L"cat", Options(bWhole, 100000));
        size_t nExpected = 0;
        // Counts the hits without the search engine. For whole words a hit needs a space or an end
        // of the text on both sides, which is enough because this text has no other separators.
        for (size_t p = sSpaces.find("cat"); p != std::string::npos; p = sSpaces.find("cat", p + 1))
            if (!bWhole || ((p == 0 || sSpaces[p - 1] == ' ') && (p + 3 == sSpaces.size() || sSpaces[p + 3] == ' ')))
                ++nExpected;
        ASSERT_EQ(a.size(), nExpected);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            // The first text has only spaces, so equality here also requires that a line break in
            // the second one is shown as a space in the context.
            EXPECT_EQ(a[i].m_sBefore, b[i].m_sBefore) << i;
            EXPECT_EQ(a[i].m_sMatch, b[i].m_sMatch) << i;
            EXPECT_EQ(a[i].m_sAfter, b[i].m_sAfter) << i;
            // The smaller of 150 and the size equals the size only when the size is at most 150,
            // so this checks the upper bound of the context.
            EXPECT_EQ(a[i].m_sBefore.size(), std::min<size_t>(150, a[i].m_sBefore.size()));
        }
    }
}

TEST_F(CorpusSearch, PausedMidTextResumesAtTheSamePlace)
{
    CCorpus corpus(nullptr, nullptr, L"");
    corpus.GetSortOrder().clear();
    // The text has to be long enough that the search is still running when the first rows appear
    // and the pause is asked for.
    const int nLines = 200000;
    std::string sText;
    for (int i = 0; i < nLines; ++i)
        sText += "word cat n" + std::to_string(i) + " filler text\n";
    corpus.AddText(File("big.txt", sText), L"", L"", false, L"", L"");
    CCorpusSearch s(&corpus, L"cat", nullptr, Options(true, 1000000));
    qtest::tCaptureStdout([&] {
        s.Start();
        // Waiting for a first row puts the pause inside the text rather than before it. The second
        // condition ends the loop if the search finishes without a row.
        while (s.GetNumberRows() == 0 && !s.IsFinished())
            std::this_thread::yield();
        s.Stop();
    });
    ASSERT_FALSE(s.IsFinished()) << "the text was searched before the pause";
    EXPECT_TRUE(s.IsPaused());
    // A pause takes effect when the worker next checks for it, so it may still add rows for a
    // moment. The count is read after this wait and must then stay the same over the second one.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int nPaused = s.GetNumberRows();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(s.GetNumberRows(), nPaused);
    EXPECT_GT(nPaused, 0);
    EXPECT_LT(nPaused, nLines);
    qtest::tCaptureStdout([&] {
        // Starting the paused search again continues it. Rows found before the pause are kept, so
        // the final count must be exactly one per line: fewer would mean lost hits, more would
        // mean a part read twice.
        s.Start();
        EXPECT_TRUE(WaitFinished(s, 60000));
    });
    const auto a = Results(s);
    ASSERT_EQ(a.size(), static_cast<size_t>(nLines));
    // Samples about 200 rows. Row i must carry the number of line i, so row 997 has to be followed
    // by n997; a slip at the pause would shift the later rows.
    for (int i = 0; i < nLines; i += 997)
        EXPECT_EQ(After1(a[static_cast<size_t>(i)]), L"n" + std::to_wstring(i));
}

TEST_F(CorpusSearch, KilledWhilePausedEndsOnlyAfterTheResume)
{
    CCorpus corpus(nullptr, nullptr, L"");
    corpus.AddText(File("a.txt", "a cat"), L"", L"", false, L"", L"");
    CCorpusSearchThread worker(&corpus, L"cat", nullptr, Options());
    // Set before the thread runs, so that the worker is held at its first check and cannot search
    // the text beforehand.
    worker.SetPause(true);
    ASSERT_EQ(worker.Create(), wxTHREAD_NO_ERROR);
    // Starts as true, so the test fails if the value is never read from the worker.
    bool bEndedWhilePaused = true;
    std::string sLog = qtest::tCaptureStdout([&] {
        worker.Run();
        // Let it reach its first check and wait there.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The kill is only a flag to the worker. While paused it does not act on it, so the thread
        // is still there 300 ms later and ends after the pause is lifted.
        worker.SetKill(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        bEndedWhilePaused = worker.HasEnded();
        worker.SetPause(false);
        // Joins the thread, so the checks that follow read its final state.
        worker.Wait();
    });
    EXPECT_FALSE(bEndedWhilePaused);
    EXPECT_TRUE(worker.HasEnded());
    // The text holds one hit, so zero rows show that the kill was honoured before the text was
    // searched.
    EXPECT_EQ(worker.GetNumResults(), 0u);
    EXPECT_NE(sLog.find("CorpusThread:Exiting thread KILL [cat]"), std::string::npos) << sLog;
}

TEST_F(CorpusSearch, SearchIDsReuseAndPausing)
{
    CCorpus corpus(nullptr, nullptr, L"");
    // The pipe keeps the searches from finishing, so whether they are paused can be checked
    // without racing their end.
    corpus.AddText(Fifo("wait.txt"), L"", L"", false, L"", L"");
    qtest::tCaptureStdout([&] {
        // An empty query starts nothing and gives 0, which is no valid ID. It also uses up no
        // number: the first real search gets 101.
        EXPECT_EQ(corpus.StartSearch(L"", nullptr), 0u);
        EXPECT_EQ(corpus.StartSearch(L"one", nullptr), 101u);
        EXPECT_EQ(corpus.StartSearch(L"two", nullptr), 102u);
        CCorpusSearch* pOne = corpus.FindSearchByID(101);
        CCorpusSearch* pTwo = corpus.FindSearchByID(102);
        // Inside the lambda a failed assertion leaves just the lambda, so the release and the
        // destruction below still take place.
        ASSERT_NE(pOne, nullptr);
        EXPECT_TRUE(pOne->IsPaused());
        EXPECT_FALSE(pTwo->IsPaused());
        // The same query finds the kept search again and makes it current under a new ID. The old
        // ID still leads to the same object, and the number of searches stays at 2.
        EXPECT_EQ(corpus.StartSearch(L"one", nullptr), 103u);
        EXPECT_EQ(corpus.FindSearchByID(103), pOne);
        EXPECT_EQ(corpus.FindSearchByID(101), pOne);
        EXPECT_EQ(corpus.GetCurrentSearch(), pOne);
        EXPECT_EQ(corpus.GetNumSearches(), 2u);
        // The reused search has moved behind "two" and is still listed under its first ID.
        EXPECT_EQ(corpus.GetSearchIDAt(1), 101u);
        EXPECT_FALSE(pOne->IsPaused());
        EXPECT_TRUE(pTwo->IsPaused());
        // The first call reports the changes made so far and clears them, so a second call right
        // after it has nothing to report.
        EXPECT_TRUE(corpus.UpdateSearchResults());
        EXPECT_FALSE(corpus.UpdateSearchResults());
        corpus.SelectSearch(102);
        EXPECT_EQ(corpus.GetCurrentSearch(), pTwo);
        EXPECT_TRUE(pOne->IsPaused());
        EXPECT_FALSE(pTwo->IsPaused());
        // An ID that is not known gives -1. The progress range is unsigned, so the same value
        // reads there as 4294967295.
        EXPECT_EQ(corpus.GetNumResultsByID(999), -1);
        EXPECT_EQ(corpus.GetSearchProgressRangeByID(999), static_cast<uint32_t>(-1));
    });
    // Comes before Destroy so that the workers can leave the pipe and end by themselves.
    Release();
    qtest::tCaptureStdout([&] { corpus.Destroy(); });
}

TEST_F(CorpusSearch, LimitOfTwoEvictsTheOldest)
{
    CCorpus corpus(nullptr, nullptr, L"");
    corpus.AddText(Fifo("wait.txt"), L"", L"", false, L"", L"");
    // Two searches fit, so the third call is the one that has to drop the oldest, 101.
    corpus.m_nMaxCachedSearches = 2;
    std::vector<uint32_t> aRemoved;
    corpus.m_SigSearchRemoved.Connect([&](uint32_t u) { aRemoved.push_back(u); });
    std::string sLog = qtest::tCaptureStdout([&] {
        corpus.StartSearch(L"one", nullptr);
        // Held in the pipe's open, the first search cannot end when it is
        // dropped; a thread not there yet would end at once.
        EXPECT_TRUE(WaitForAReaderAtAPipe());
        corpus.StartSearch(L"two", nullptr);
        corpus.StartSearch(L"three", nullptr);
    });
    EXPECT_NE(sLog.find("CORPUS: Maximum cache size hit - removing one search from cache"), std::string::npos);
    EXPECT_EQ(aRemoved, std::vector<uint32_t>{101});
    EXPECT_EQ(corpus.GetNumSearches(), 2u);
    // A dropped search cannot be deleted while its thread runs. It moves to a list of cancelled
    // searches, where its ID no longer finds it.
    EXPECT_EQ(corpus.GetNumCancelledSearches(), 1u);
    EXPECT_EQ(corpus.FindSearchByID(101), nullptr);
    // Clearing frees only cancelled searches whose thread has ended. This one is still held at the
    // pipe, so the count must stay at 1.
    qtest::tCaptureStdout([&] { corpus.ClearCancelled(); });
    EXPECT_EQ(corpus.GetNumCancelledSearches(), 1u);
    Release();
    // The thread needs a moment to end after the release, so the clearing is repeated until the
    // list is empty.
    EXPECT_TRUE(qtest::PumpUntil([&] {
        qtest::tCaptureStdout([&] { corpus.ClearCancelled(); });
        return corpus.GetNumCancelledSearches() == 0;
    }));
    qtest::tCaptureStdout([&] {
        corpus.ClearSearches();
        EXPECT_EQ(corpus.GetNumSearches(), 0u);
        // ClearSearches also just moves the two remaining searches to the cancelled list; they are
        // left to Destroy.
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
    // Zero does not mean that no search is held: both remain counted below. It turns off the reuse
    // of an equal query and the pausing of the earlier search.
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
    // A steady clock is not moved by changes of the system time, so the limit below measures real
    // waiting.
    const auto tStart = std::chrono::steady_clock::now();
    std::string sLog = qtest::tCaptureStdout([&] {
        corpus.StartSearch(L"one", nullptr);
        // Give the worker time to reach the read that never returns.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        corpus.Destroy();
    });
    // The pipe is not released until later, so returning within this time proves that Destroy
    // gives up on the worker instead of waiting for its end.
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(10));
    EXPECT_NE(sLog.find("Destroy:WARNING: One or more corpus search threads failed to close on their own."),
              std::string::npos)
        << sLog;
    EXPECT_NE(sLog.find("Destroy:ForceDeleteCancelled("), std::string::npos);
    // The stuck search has been dropped from the list although its thread has not ended.
    EXPECT_EQ(corpus.GetNumCancelledSearches(), 0u);
    // The left worker ends once its read returns; the corpus still exists.
    Release();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

TEST_F(CorpusSearch, ResultSentenceAndBadIndex)
{
    CCorpus corpus(nullptr, nullptr, L"");
    corpus.GetSortOrder().clear();
    // The second hit's sentence runs across the line break, and the result joins the two lines
    // with a space.
    corpus.AddText(File("a.txt", "One. Two. Three cat four. Five\nalpha cat beta"), L"", L"", false, L"", L"");
    qtest::tCaptureStdout([&] {
        corpus.StartSearch(L"cat", nullptr);
        // The assertion guards the rows read below; the sentences can be asked for once both hits
        // are in.
        ASSERT_TRUE(WaitFinished(*corpus.GetCurrentSearch()));
        EXPECT_EQ(corpus.GetResultSentence(0), L"Three cat four.");
        EXPECT_EQ(corpus.GetResultSentence(1), L"Five alpha cat beta");
        // An index outside the results gives a recognisable empty result, with -1 for place and
        // length and 0 for the text, and no error.
        const tsCorpusSearchResult bad = corpus.GetResult(-1);
        EXPECT_EQ(bad.m_nOffset, -1);
        EXPECT_EQ(bad.m_nLength, -1);
        EXPECT_EQ(bad.m_uTextHandle, 0u);
        EXPECT_EQ(corpus.GetResultSentence(5), L"");
        corpus.Destroy();
    });
}
TEST_F(CorpusSearch, PlainWordShortcutMatchesTheEnginesCaseFolding)
{
    // The texts a plain word skips are judged by ASCII case plus the two
    // characters beyond ASCII that the engine, ignoring case, takes for a
    // letter or digit; the engine itself must agree.
    std::wstring sAll;
    // Collects every code point beyond ASCII except the surrogates, which are no characters of
    // their own. This needs a wchar_t wide enough for 0x10FFFF, as on Linux.
    for (wchar_t c = 0x80; c < 0x110000; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            sAll += c;
    for (const char* p = "abcdefghijklmnopqrstuvwxyzIKSZ0123456789"; *p; ++p)
    {
        const boost::u32regex re = boost::make_u32regex(std::wstring(1, static_cast<wchar_t>(*p)),
                                                        boost::regex_constants::perl | boost::regex_constants::icase);
        std::vector<unsigned> aFound;
        boost::match_results<const wchar_t*> m;
        const wchar_t* const pEnd = sAll.data() + sAll.size();
        // The next search begins where the last match ended. A match here is one character long,
        // so the loop moves forward and each character is reported at most once.
        for (const wchar_t* q = sAll.data(); boost::u32regex_search(q, pEnd, m, re); q = m[0].second)
            aFound.push_back(static_cast<unsigned>(*m[0].first));
        const std::vector<unsigned> aExpected =
            (*p | 0x20) == 'i' ? std::vector<unsigned>{0x130} : (*p | 0x20) == 'k' ? std::vector<unsigned>{0x212A} : std::vector<unsigned>{};
        EXPECT_EQ(aFound, aExpected) << *p;
    }
}

TEST_F(CorpusSearch, PlainWordTestOverBytesAndCharacters)
{
    struct tsCase
    {
        std::string sBytes;
        const char* sWord;
        bool bCase;
        // The answer is one-sided: true means the text has to be searched, false promises that the
        // word is not in it. A wrong false would lose hits, a needless true merely costs time.
        bool bMay;
    };
    // The letters must stand side by side, so a line break or space within them gives false.
    // Accented letters and well-formed three- and four-byte characters do not force a true. An
    // overlong form such as E0 81 A1 carries the bits of 0x61, the letter a, and so must give true
    // even when case counts.
    const tsCase aCases[] = {
        {"a dog and a bird", "cat", false, false},
        {"a dog and a CaT", "cat", false, true},
        {"a dog and a CaT", "cat", true, false},
        {"a dog and a CaT", "CaT", true, true},
        {"ca\nt c at", "cat", false, false},
        {"caf\xC3\xA9 d\xC3\xA9j\xC3\xA0", "cat", false, false},
        // The dotted capital I and the Kelvin sign match i and k.
        {"\xC4\xB0nk", "ink", false, true},
        {"\xC4\xB0nk", "ink", true, false},
        {"\xC5\xBFtar", "star", false, false},
        {"\xE2\x84\xAAit", "kit", false, true},
        {"\xE2\x84\xAAit", "bit", false, false},
        // Overlong three- and four-byte forms of a.
        {"c\xE0\x81\xA1t", "cat", false, true},
        {"c\xF0\x80\x81\xA1t", "cat", true, true},
        {"\xE0\xA4\x95\xF0\x9F\x98\x80", "cat", false, false},
        {"", "a", false, false},
        {"a", "a", false, true},
    };
    for (const tsCase& c : aCases)
        EXPECT_EQ(tCorpusUTF8MayHoldWord(c.sBytes.data(), c.sBytes.size(), c.sWord, c.bCase), c.bMay)
            << c.sBytes << " / " << c.sWord;
    // The wide form sees decoded characters: no byte forms to fear.
    EXPECT_TRUE(tCorpusTextMayHoldWord(L"\u0130nk", 3, "ink", false));
    EXPECT_FALSE(tCorpusTextMayHoldWord(L"\u0130nk", 3, "ink", true));
    EXPECT_TRUE(tCorpusTextMayHoldWord(L"\u212Ait", 3, "kit", false));
    // The low byte of U+0163 is 0x63, the letter c. Cutting the wide characters down to bytes
    // would read "cat" here, so the test has to compare whole characters.
    EXPECT_FALSE(tCorpusTextMayHoldWord(L"caf\u00E9 \u0163at", 8, "cat", false));
    // Every place in and around the blocks the test reads at once.
    for (size_t nLength : {1u, 3u, 7u, 16u, 17u})
    {
        // A run of q that ends in z: length 3 gives "qqz", length 1 just "z". The repeated letter
        // offers many near matches when the word is shifted by one.
        const std::string sWord = std::string(nLength - 1, 'q') + "z";
        for (size_t nAt = 0; nAt + nLength <= 50; ++nAt)
        {
            std::string s(50, 'x');
            // Even places get the small spelling and odd places the capitals. Ignoring case must
            // find both, respecting case just the even ones, as the checks below expect.
            s.replace(nAt, nLength, nAt % 2 ? std::string(nLength - 1, 'Q') + "Z" : sWord);
            const std::wstring w(s.begin(), s.end());
            EXPECT_TRUE(tCorpusUTF8MayHoldWord(s.data(), s.size(), sWord, false)) << nLength << " at " << nAt;
            EXPECT_TRUE(tCorpusTextMayHoldWord(w.data(), w.size(), sWord, false)) << nLength << " at " << nAt;
            EXPECT_EQ(tCorpusUTF8MayHoldWord(s.data(), s.size(), sWord, true), nAt % 2 == 0) << nLength;
            EXPECT_EQ(tCorpusTextMayHoldWord(w.data(), w.size(), sWord, true), nAt % 2 == 0) << nLength;
            // Spoils only the last letter, so a test that stopped one character early would still
            // answer true.
            s[nAt + nLength - 1] = 'y';
            const std::wstring w2(s.begin(), s.end());
            EXPECT_FALSE(tCorpusUTF8MayHoldWord(s.data(), s.size(), sWord, false)) << nLength << " at " << nAt;
            EXPECT_FALSE(tCorpusTextMayHoldWord(w2.data(), w2.size(), sWord, false)) << nLength << " at " << nAt;
        }
    }
}

TEST_F(CorpusSearch, PlainWordsFindWhatTheirExpressionsFind)
{
    // A plain word may skip texts; the same word as an expression ("[c]at")
    // reads every one. Both must give the same hits in the same order, from
    // the memory cache and from the files.
    std::string sLong;
    for (int i = 0; i < 3000; ++i)
        sLong += i % 700 == 5 ? "Cat\r\n" : "dog bird fish\n";
    struct tsText
    {
        const char* sName;
        std::string sBytes;
        const wchar_t* sEncoding;
    };
    // The lengths are given because the text contains zero bytes, at which a plain literal would
    // be cut off.
    const std::string sUTF16 = std::string("\xFF\xFE", 2) + std::string("c\0a\0t\0 \0\xE9\0\n\0", 12);
    const tsText aTexts[] = {
        {"plain.txt", "no such animal here\nnor here", L"utf-8"},
        {"ends.txt", "a cat\r\nCAT\rcAt\n\ncat", L"utf-8"},
        {"long.txt", sLong, L"utf-8"},
        {"bom.txt", "\xEF\xBB\xBF" "caf\xC3\xA9 cat d\xC3\xA9j\xC3\xA0", L""},
        {"folds.txt", "the \xC5\xBFtar, the \xC4\xB0nk and the \xE2\x84\xAAit", L"utf-8"},
        {"overlong.txt", "a c\xE0\x81\xA1t and a c\xF0\x80\x81\xA1t", L"utf-8"},
        {"broken.txt", std::string("a cat \xFF here\nthe dog\0cat\nend cat", 32), L"utf-8"},
        {"latin1.txt", "caf\xE9 cat \xC5\xBFtar", L"iso-8859-1"},
        {"utf16.txt", sUTF16, L""},
        {"tomcat.txt", "tomcat catalogue star kit 42x 42", L"utf-8"},
    };
    CCorpus cached(nullptr, nullptr, L""), read(nullptr, nullptr, L"");
    // Nothing enters a cache without room: every search reads the files.
    read.GetMemCache()->m_uSizeLimit = 0;
    // Protected texts are read through their deciphering stream.
    const std::wstring sSecretCat = Protected("cat.wqcrypt", "a secret Cat\nand a cat", L"pw");
    const std::wstring sSecretDog = Protected("dog.wqcrypt", "a secret dog", L"pw");
    for (CCorpus* p : {&cached, &read})
    {
        p->GetSortOrder().clear();
        for (const tsText& t : aTexts)
            p->AddText(File(t.sName, t.sBytes), L"", L"", false, L"", t.sEncoding);
        // The password belongs to the text entry of one corpus, so it is set anew for both.
        for (const std::wstring& sPath : {sSecretCat, sSecretDog})
            p->AddText(sPath, L"", L"", false, L"", L"utf-8")->SetPassword(L"pw");
    }
    struct tsQuery
    {
        const wchar_t* sWord;
        const wchar_t* sExpression;
        bool bWholeWord;
        bool bCase;
    };
    // Putting the first letter in brackets keeps the meaning but makes the query an expression,
    // which rules out the shortcut for plain words.
    const tsQuery aQueries[] = {
        {L"cat", L"[c]at", true, false},   {L"cat", L"[c]at", false, false}, {L"Cat", L"[C]at", true, true},
        {L"CAT", L"[C]AT", false, false},  {L"star", L"[s]tar", true, false}, {L"kit", L"[k]it", true, false},
        {L"ink", L"[i]nk", true, false},   {L"ink", L"[i]nk", true, true},  {L"42", L"[4]2", true, false},    {L"a", L"[a]", true, false},
        {L"zebra", L"[z]ebra", true, false},
    };
    // Turns a row into one string of file name, context and match, so that whole result lists can
    // be compared at once and a failure shows the rows.
    auto Texts = [](const std::vector<tsCorpusSearchResult>& a) {
        std::vector<std::wstring> as;
        for (const tsCorpusSearchResult& r : a)
            as.push_back(r.m_sSource.substr(r.m_sSource.rfind(L'/') + 1) + L"|" + r.m_sBefore + L"[" + r.m_sMatch +
                         L"]" + r.m_sAfter);
        return as;
    };
    std::map<std::wstring, size_t> mapHits;
    for (const tsQuery& q : aQueries)
    {
        tsCorpusSearchOptions o = Options(q.bWholeWord, 100000);
        o.m_bCaseSensitive = q.bCase;
        // This list is the yardstick: the expression from memory and both forms from the files are
        // compared with it.
        const auto aWord = Texts(Run(cached, q.sWord, o));
        EXPECT_EQ(aWord, Texts(Run(cached, q.sExpression, o))) << wxString(q.sWord) << " from memory";
        EXPECT_EQ(Texts(Run(read, q.sWord, o)), aWord) << wxString(q.sWord) << " from the files";
        EXPECT_EQ(Texts(Run(read, q.sExpression, o)), aWord) << wxString(q.sWord) << " from the files";
        // The key joins the word with its settings, as in "ink whole case", because the same word
        // is searched under several of them.
        mapHits[std::wstring(q.sWord) + (q.bWholeWord ? L" whole" : L"") + (q.bCase ? L" case" : L"")] =
            aWord.size();
    }
    // Had a text entered this cache, the runs meant to read files would have read from memory
    // instead.
    EXPECT_EQ(read.GetMemCache()->GetNumCacheItems(), 0u);
    EXPECT_GT(cached.GetMemCache()->GetNumCacheItems(), 0u);
    // The awkward spellings are found at all: a comparison of two empty
    // lists would prove nothing.
    EXPECT_EQ(mapHits[L"star whole"], 1u); // the engine keeps long s apart
    // The hit is the spelling with the dotted capital I, which is lost once case counts.
    EXPECT_EQ(mapHits[L"ink whole"], 1u);
    EXPECT_EQ(mapHits[L"ink whole case"], 0u);
    // One hit is spelt with the Kelvin sign in folds.txt, the other is the plain kit in
    // tomcat.txt.
    EXPECT_EQ(mapHits[L"kit whole"], 2u);
    EXPECT_EQ(mapHits[L"zebra whole"], 0u);
    const auto aCat = Texts(Run(read, L"cat", Options(true, 100000)));
    // Compares the start of each row. The bar after the file name makes the whole name count.
    auto Count = [&](const std::wstring& sName) {
        return std::count_if(aCat.begin(), aCat.end(), [&](const std::wstring& s) { return s.rfind(sName, 0) == 0; });
    };
    // The four stand before CR LF, before a lone CR, before LF and at the very end of the text.
    EXPECT_EQ(Count(L"ends.txt|"), 4);
    EXPECT_EQ(Count(L"long.txt|"), 5);
    // Both overlong spellings of a are read as the letter, so each gives a hit.
    EXPECT_EQ(Count(L"overlong.txt|"), 2);
    EXPECT_EQ(Count(L"broken.txt|"), 1);
    EXPECT_EQ(Count(L"utf16.txt|"), 1);
    EXPECT_EQ(Count(L"latin1.txt|"), 1);
    EXPECT_EQ(Count(L"cat.wqcrypt|"), 2);
}

} // namespace
