// Speed of the corpus concordance search and the word list, against
// baselines measured in the same run:
// - 100 MB of generated text in 200 files: a rare word searched cold (new
//   corpus) and warm (searched again), against one pass of the same
//   expression over the same text held in memory (warm within 1.5x; cold
//   under 5 s, warm under 2 s); beside the cold search its best: each file
//   read whole, its ASCII letters folded, the word found by memmem and its
//   bounds checked (median of five interleaved rounds);
//   the same word as an expression, which reads every text, reported
//   beside it;
// - a common word up to 10,000 results;
// - 10,000 results inserted at their sorted place under the ten default
//   sort columns (under 0.5 s), against one stable sort of the same records;
// - the word list of 100 MB with about 5 million distinct words (under
//   20 s), against one thread counting the same text held in memory, and
//   its best: as many threads as the list uses each counting a part of that
//   text in hash maps by share of the words, each share summed and sorted
//   on a thread of its own, then merged (median of three interleaved
//   rounds).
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
#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using qbench::Out;

void Report(const char* sWhat, double dMs, const char* sBase, double dBaseMs, const char* sTarget, bool bMet)
{
    Out("%-36s %9.1f ms   baseline %-26s %9.1f ms   ratio %6.2f   target %s %s\n", sWhat, dMs, sBase, dBaseMs,
        dBaseMs > 0 ? dMs / dBaseMs : 0.0, sTarget, qbench::Verdict(bMet));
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

double Median(std::vector<double> a)
{
    std::sort(a.begin(), a.end());
    return a.empty() ? 0.0 : a[a.size() / 2];
}

bool tWordByte(unsigned char c) { return c >= 0x80 || std::isalnum(c) || c == '_'; }

// The best cold search for one lower-case ASCII word: every file read whole,
// its ASCII letters folded to lower case in place, the word found by memmem,
// its bounds checked.
int tBestColdSearch(const std::vector<std::wstring>& asPaths, const std::string& sWord)
{
    int nHits = 0;
    std::string sBytes;
    for (const std::wstring& sPath : asPaths)
    {
        FILE* f = std::fopen(fs::path(sPath).c_str(), "rb");
        if (!f)
            continue;
        std::fseek(f, 0, SEEK_END);
        sBytes.resize(static_cast<size_t>(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        sBytes.resize(std::fread(sBytes.data(), 1, sBytes.size(), f));
        std::fclose(f);
        for (char& c : sBytes)
            c = static_cast<unsigned char>(c - 'A') < 26 ? static_cast<char>(c | 0x20) : c;
        const char* const pBegin = sBytes.data();
        const char* const pEnd = pBegin + sBytes.size();
        for (const char* p = pBegin;
             (p = static_cast<const char*>(memmem(p, static_cast<size_t>(pEnd - p), sWord.data(), sWord.size())));)
        {
            const char* const q = p + sWord.size();
            nHits += (p == pBegin || !tWordByte(static_cast<unsigned char>(p[-1]))) &&
                     (q == pEnd || !tWordByte(static_cast<unsigned char>(*q)));
            p = q;
        }
    }
    return nHits;
}

typedef std::pair<std::wstring, uint64_t> tWordCount;

typedef std::unordered_map<std::wstring, uint64_t> tWordMap;

// Counts a part's words in hash maps of its own, one per share of the words
// (by hash), so that each share is summed on a thread of its own later.
class tcHashCounter : public tcWordParserReceiver
{
public:
    explicit tcHashCounter(size_t nShares) : m_aShares(nShares) {}
    void GotWord(const wchar_t* sWord) override
    {
        // One key buffer, reused: a word already counted costs no allocation.
        m_sKey.assign(sWord);
        tWordMap& m = m_aShares[std::hash<std::wstring>()(m_sKey) % m_aShares.size()];
        auto it = m.find(m_sKey);
        if (it != m.end())
            ++it->second;
        else
            m.emplace(m_sKey, 1);
    }
    std::vector<tWordMap> m_aShares;

private:
    std::wstring m_sKey;
};

// The best word list of a text in memory on nThreads: each thread cuts a
// part of the text (parts end at line ends) into words with the same parser
// and counts them in hash maps of its own, one per share of the words; then
// each thread sums one share from every part and sorts it by count
// descending, then word; one merge of the sorted shares makes the list.
size_t tBestWordList(const std::wstring& sText, unsigned nThreads)
{
    std::vector<std::pair<size_t, size_t>> aParts;
    for (size_t nFrom = 0; nFrom < sText.size();)
    {
        size_t nTo = std::min(sText.size(), nFrom + sText.size() / nThreads + 1);
        nTo = sText.find(L'\n', nTo);
        nTo = nTo == std::wstring::npos ? sText.size() : nTo + 1;
        aParts.emplace_back(nFrom, nTo);
        nFrom = nTo;
    }
    auto Parallel = [](size_t n, const std::function<void(size_t)>& f) {
        std::vector<std::thread> a;
        for (size_t i = 0; i < n; ++i)
            a.emplace_back(f, i);
        for (std::thread& t : a)
            t.join();
    };
    const size_t nShares = nThreads;
    std::vector<tcHashCounter> aCounters(aParts.size(), tcHashCounter(nShares));
    Parallel(aParts.size(), [&](size_t i) {
        tcWordParser parser;
        parser.Start(&aCounters[i], true);
        parser.ParseWordsNext(sText.data() + aParts[i].first, static_cast<unsigned>(aParts[i].second - aParts[i].first));
        parser.ParseWordsEnd();
    });
    auto Before = [](const tWordCount& x, const tWordCount& y) {
        return x.second != y.second ? x.second > y.second : x.first < y.first;
    };
    std::vector<std::vector<tWordCount>> aShares(nShares);
    Parallel(nShares, [&](size_t j) {
        // The parts' nodes move into one map: nothing is copied.
        tWordMap share = std::move(aCounters[0].m_aShares[j]);
        for (size_t i = 1; i < aCounters.size(); ++i)
        {
            tWordMap& m = aCounters[i].m_aShares[j];
            while (!m.empty())
            {
                auto node = m.extract(m.begin());
                auto it = share.find(node.key());
                if (it != share.end())
                    it->second += node.mapped();
                else
                    share.insert(std::move(node));
            }
        }
        std::vector<tWordCount>& v = aShares[j];
        v.reserve(share.size());
        while (!share.empty())
        {
            auto node = share.extract(share.begin());
            v.emplace_back(std::move(node.key()), node.mapped());
        }
        std::sort(v.begin(), v.end(), Before);
    });
    std::vector<tWordCount> aAll;
    aAll.reserve([&] {
        size_t n = 0;
        for (const auto& v : aShares)
            n += v.size();
        return n;
    }());
    typedef std::pair<size_t, size_t> tPos;
    auto Later = [&](const tPos& x, const tPos& y) { return Before(aShares[y.first][y.second], aShares[x.first][x.second]); };
    std::vector<tPos> heap;
    for (size_t i = 0; i < aShares.size(); ++i)
        if (!aShares[i].empty())
            heap.emplace_back(i, 0);
    std::make_heap(heap.begin(), heap.end(), Later);
    while (!heap.empty())
    {
        std::pop_heap(heap.begin(), heap.end(), Later);
        tPos& p = heap.back();
        aAll.push_back(std::move(aShares[p.first][p.second]));
        if (++p.second < aShares[p.first].size())
            std::push_heap(heap.begin(), heap.end(), Later);
        else
            heap.pop_back();
    }
    return aAll.size();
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
    {
        std::vector<double> adCold, adBest, adRatio;
        int nColdRound = 0, nBestHits = 0;
        for (int r = 0; r < 5; ++r)
        {
            CCorpus fresh(nullptr, nullptr, L"");
            for (const std::wstring& sPath : asPaths)
                fresh.AddText(sPath, L"", L"", false, L"", L"utf-8");
            const double d = RunSearch(fresh, L"zyqvorn", 10000, &nColdRound);
            const double dBest = qbench::tTimeMs([&] { nBestHits = tBestColdSearch(asPaths, "zyqvorn"); });
            adCold.push_back(d);
            adBest.push_back(dBest);
            adRatio.push_back(dBest > 0 ? d / dBest : 0.0);
        }
        Out("%-36s %9.1f ms   best: files read whole, folded, memmem %9.1f ms   ratio %6.2f (median of 5; hits "
            "%d/%d)\n",
            "rare word, cold (new corpus)", Median(adCold), Median(adBest), Median(adRatio), nColdRound, nBestHits);
    }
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
    const unsigned nThreads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    tcProgress silent;
    std::vector<double> adList, adBest, adRatio;
    size_t nList = 0, nBestDistinct = 0;
    for (int r = 0; r < 3; ++r)
    {
        const double d = qbench::tTimeMs([&] {
            tSortedWordlist list;
            tGenerateWordlist(&words, list, 1, &silent);
            nList = list.size();
        });
        const double dBest = qbench::tTimeMs([&] { nBestDistinct = tBestWordList(sWords, nThreads); });
        adList.push_back(d);
        adBest.push_back(dBest);
        adRatio.push_back(dBest > 0 ? d / dBest : 0.0);
    }
    sWords.clear();
    sWords.shrink_to_fit();
    const double dList = Median(adList);
    Out("word list: %zu distinct words (one-thread count %zu, %u-thread count %zu), %u threads\n", nList,
        nDistinctBase, nThreads, nBestDistinct, nThreads);
    Report("word list, 100 MB", dList, "one thread, in memory", dCount, "< 20000 ms", dList < 20000);
    Out("%-36s %9.1f ms   best: %u threads in memory, hashed %9.1f ms   ratio %6.2f (median of 3)\n",
        "word list, 100 MB", dList, nThreads, Median(adBest), Median(adRatio));

    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
