// Speed of the corpus concordance search and the word list, against
// baselines measured in the same run:
// - 100 MB of generated text in 200 files: a rare word searched cold (new
//   corpus) and warm (searched again), against one pass of the same
//   expression over the same text held in memory (warm within 1.5x; cold
//   under 5 s, warm under 2 s); the same word as an expression, which
//   reads every text, reported beside it;
// - a common word up to 10,000 results;
// - 10,000 results inserted at their sorted place under the ten default
//   sort columns (under 0.5 s), against one stable sort of the same records;
// - the word list of 100 MB with about 5 million distinct words (under
//   20 s), against one thread counting the same text held in memory.
#include "corpus/Corpus.h"
#include "corpus/CorpusSearch.h"
#include "corpus/Wordlist.h"
#include "foundation/vkProgressDialog.h"
#include "vkBenchOut.h"
#include "vkBenchTiming.h"

#include <boost/regex.hpp>
#include <boost/regex/icu.hpp>

#include <wx/init.h>
#include <wx/string.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using qbench::Out;

void Report(const char* sWhat, double dMs, const char* sBase, double dBaseMs, const char* sTarget, bool bMet)
{
    Out("%-36s %9.1f ms   baseline %-26s %9.1f ms   ratio %6.2f   target %s %s\n", sWhat, dMs, sBase, dBaseMs,
        dBaseMs > 0 ? dMs / dBaseMs : 0.0, sTarget, bMet ? "met" : "MISSED");
}

std::vector<std::string> WordList(std::mt19937& rng)
{
    static const char* const asSyllables[] = {"ka", "lo", "mi", "tse", "ng", "ba", "ro", "di", "fu", "el", "an"};
    std::uniform_int_distribution<int> nSyll(1, 4), nPick(0, 10);
    std::vector<std::string> a;
    for (int i = 0; i < 5000; ++i)
    {
        std::string s;
        for (int n = nSyll(rng); n > 0; --n)
            s += asSyllables[nPick(rng)];
        a.push_back(s);
    }
    return a;
}

// Text of about nBytes: lines of words, "the" every eighth word, the rare
// word nRare times at random lines.
std::string Generate(std::mt19937& rng, const std::vector<std::string>& asWords, size_t nBytes, int nRare)
{
    std::uniform_int_distribution<size_t> nWord(0, asWords.size() - 1);
    std::string s;
    s.reserve(nBytes + 200);
    const size_t nLines = nBytes / 80;
    std::vector<size_t> aRare;
    for (int i = 0; i < nRare; ++i)
        aRare.push_back(rng() % nLines);
    size_t nLine = 0, nCount = 0;
    while (s.size() < nBytes)
    {
        std::string sLine;
        if (std::find(aRare.begin(), aRare.end(), nLine) != aRare.end())
            sLine += "zyqvorn ";
        while (sLine.size() < 80)
        {
            sLine += ++nCount % 8 == 0 ? std::string("the") : asWords[nWord(rng)];
            sLine += " ";
        }
        s += sLine + "\n";
        ++nLine;
    }
    return s;
}

// Distinct words made from numbers in base 26.
std::string Generate5M(std::mt19937& rng, size_t nBytes)
{
    std::uniform_int_distribution<uint32_t> nPick(0, 4999999);
    std::string s;
    s.reserve(nBytes + 100);
    size_t nInLine = 0;
    while (s.size() < nBytes)
    {
        uint32_t n = nPick(rng);
        std::string w;
        do
        {
            w += static_cast<char>('a' + n % 26);
            n /= 26;
        } while (n);
        s += w;
        s += ++nInLine % 12 == 0 ? '\n' : ' ';
    }
    return s;
}

double RunSearch(CCorpus& corpus, const std::wstring& sQuery, int nMax, int* pnResults)
{
    tsCorpusSearchOptions o;
    o.m_nMaxResults = nMax;
    CCorpusSearch s(&corpus, sQuery, nullptr, o);
    const double d = qbench::tTimeMs([&] {
        s.Start();
        while (!s.IsFinished())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
    *pnResults = s.GetNumberRows();
    return d;
}

std::wstring Decode(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()).ToStdWstring(); }

tsCorpusSearchResult RandomResult(std::mt19937& rng, const std::vector<std::string>& asWords, int nIndex)
{
    auto W = [&] { return Decode(asWords[rng() % asWords.size()]); };
    tsCorpusSearchResult r;
    for (int i = 0; i < 12; ++i)
        r.m_sBefore += W() + L" ";
    r.m_sMatch = W();
    for (int i = 0; i < 12; ++i)
        r.m_sAfter += L" " + W();
    r.m_sSource = L"/texts/" + W() + L".txt";
    r.m_nIndex = nIndex;
    return r;
}
} // namespace

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    qbench::tQuietLog();
    const fs::path dir = fs::temp_directory_path() / ("bench_corpussearch_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::mt19937 rng(23);
    const std::vector<std::string> asWords = WordList(rng);

    const int nFiles = 200;
    const size_t nPerFile = 100u * 1000u * 1000u / nFiles;
    std::vector<std::wstring> asPaths;
    std::wstring sAll;
    for (int i = 0; i < nFiles; ++i)
    {
        const fs::path p = dir / ("text" + std::to_string(i) + ".txt");
        const std::string s = Generate(rng, asWords, nPerFile, i % 40 == 0 ? 1 : 0);
        std::ofstream(p, std::ios::binary) << s;
        asPaths.push_back(p.wstring());
        // The in-memory copy as the search sees it: lines joined by blanks.
        std::wstring w = Decode(s);
        std::replace(w.begin(), w.end(), L'\n', L' ');
        sAll += L' ';
        sAll += w;
    }

    // Baseline: the same expression over the text in memory, one pass.
    const boost::u32regex re = boost::make_u32regex(std::wstring(L"(\\b)zyqvorn(\\b)"),
                                                    boost::regex_constants::perl | boost::regex_constants::icase);
    int nBaseHits = 0;
    const double dBase = qbench::tBestMs(2, [&] {
        nBaseHits = 0;
        boost::match_results<const wchar_t*> m;
        const wchar_t* p = sAll.data();
        const wchar_t* pEnd = sAll.data() + sAll.size();
        while (boost::u32regex_search(p, pEnd, m, re))
        {
            ++nBaseHits;
            p = m[0].second;
        }
    });

    CCorpus corpus(nullptr, nullptr, L"");
    for (const std::wstring& s : asPaths)
        corpus.AddText(s, L"", L"", false, L"", L"utf-8");
    int nCold = 0, nWarm = 0, nCommon = 0;
    const double dCold = RunSearch(corpus, L"zyqvorn", 10000, &nCold);
    double dWarm = 1e300;
    for (int i = 0; i < 2; ++i)
        dWarm = std::min(dWarm, RunSearch(corpus, L"zyqvorn", 10000, &nWarm));
    Out("rare word: %d hits (in memory %d); text %.1f M characters\n", nWarm, nBaseHits,
        static_cast<double>(sAll.size()) / 1e6);
    Report("rare word, cold", dCold, "one pass in memory", dBase, "< 5000 ms", dCold < 5000);
    Report("rare word, warm", dWarm, "one pass in memory", dBase, "< 2000 ms and ratio <= 1.5",
           dWarm < 2000 && dWarm <= 1.5 * dBase);
    // A plain word skips the texts that cannot hold it; an expression reads
    // every text. Its floor: the texts read line by line through text
    // access, as the search reads them, without searching.
    int nExpression = 0;
    double dExpression = 1e300;
    for (int i = 0; i < 2; ++i)
        dExpression = std::min(dExpression, RunSearch(corpus, L"zyqvor[n]", 10000, &nExpression));
    // Its baseline: the same expression, one pass over the text in memory.
    const boost::u32regex reExpression = boost::make_u32regex(
        std::wstring(L"(\\b)zyqvor[n](\\b)"), boost::regex_constants::perl | boost::regex_constants::icase);
    const double dBaseExpression = qbench::tBestMs(2, [&] {
        boost::match_results<const wchar_t*> m;
        const wchar_t* p = sAll.data();
        const wchar_t* pEnd = sAll.data() + sAll.size();
        while (boost::u32regex_search(p, pEnd, m, reExpression))
            p = m[0].second;
    });
    Out("rare word as an expression (zyqvor[n]): %d hits\n", nExpression);
    Report("rare expression, warm", dExpression, "its one pass in memory", dBaseExpression, "(reported)", true);
    size_t nRead = 0;
    const double dRead = qbench::tBestMs(2, [&] {
        for (unsigned i = 0; i < corpus.GetNumTexts(); ++i)
        {
            tcCorpusTextReader reader;
            reader.GetTextAccess(&corpus, corpus.GetText(i)->GetHandle());
            if (!reader.m_bOK || !reader.m_pTextStream)
                continue;
            for (;;)
            {
                wxString sLine = reader.m_pTextStream->GetLine();
                if (reader.m_pTextStream->LastRead() == 0)
                    break;
                nRead += sLine.length();
            }
        }
    });
    Report("rare expression, warm", dExpression, "text access reads alone", dRead, "(the floor)", true);
    Report("one pass in memory + reads", dBase + dRead, "rare expression, warm", dExpression, "(reported)", true);
    const double dCommon = RunSearch(corpus, L"the", 10000, &nCommon);
    Out("common word: %d results\n", nCommon);
    Report("common word, 10,000 results", dCommon, "one pass in memory", dBase, "(reported)", true);

    // 10,000 results under the ten default sort columns.
    std::vector<tsCorpusSearchResult> aResults;
    for (int i = 0; i < 10000; ++i)
        aResults.push_back(RandomResult(rng, asWords, i));
    CCorpus sorted(nullptr, nullptr, L"");
    const double dInsert = qbench::tBestMs(3, [&] {
        CCorpusSearchThread worker(&sorted, L"x", nullptr, tsCorpusSearchOptions());
        for (const tsCorpusSearchResult& r : aResults)
            worker.InsertResultSorted(tsCorpusSearchResult(r));
    });
    const double dSort = qbench::tBestMs(3, [&] {
        tcCorpusResultOrder order(&sorted);
        std::vector<std::pair<tcCorpusResultOrder::tKeys, int>> a(aResults.size());
        for (size_t i = 0; i < aResults.size(); ++i)
        {
            order.MakeKeys(aResults[i], a[i].first);
            a[i].second = static_cast<int>(i);
        }
        std::stable_sort(a.begin(), a.end(),
                         [&](const auto& x, const auto& y) { return !order.NotBefore(x.first, y.first); });
    });
    Report("insert 10,000 results, 10 columns", dInsert, "keys + one stable sort", dSort, "< 500 ms",
           dInsert < 500);

    // The word list of about 5 million distinct words.
    CCorpus words(nullptr, nullptr, L"");
    std::wstring sWords;
    for (int i = 0; i < nFiles; ++i)
    {
        const fs::path p = dir / ("words" + std::to_string(i) + ".txt");
        const std::string s = Generate5M(rng, nPerFile);
        std::ofstream(p, std::ios::binary) << s;
        words.AddText(p.wstring(), L"", L"", false, L"", L"utf-8");
        sWords += Decode(s);
        sWords += L'\n';
    }
    size_t nDistinctBase = 0;
    const double dCount = qbench::tTimeMs([&] {
        tcWordCounter counter;
        counter.Reset();
        counter.m_uMaxWords = static_cast<size_t>(-1);
        counter.CountWords(sWords, true);
        nDistinctBase = counter.m_Words.size();
    });
    sWords.clear();
    sWords.shrink_to_fit();
    tSortedWordlist list;
    tcProgress silent;
    const double dList = qbench::tTimeMs([&] { tGenerateWordlist(&words, list, 1, &silent); });
    Out("word list: %zu distinct words (one-thread count %zu), %u threads\n", list.size(), nDistinctBase,
        std::min(8u, std::thread::hardware_concurrency()));
    Report("word list, 100 MB", dList, "one thread, in memory", dCount, "< 20000 ms", dList < 20000);

    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
