// Speed of corpus text access and HTML conversion, against baselines
// measured in the same run:
// - 100 MB of generated UTF-8 text in 200 files (words from a generated word
//   list): cold GetTextAccess of every text, lines read to the end, against
//   reading the same files whole and decoding them from UTF-8 (within 2x);
// - the texts again, served from the memory cache, against their cold reads
//   (at least 5x faster);
// - HTML conversion (tHTMLToText) of 50 MB against the bare tokenizer over
//   the same characters, in rounds of both until the median of their ratio
//   holds still (within 1.5x);
// - resident memory after caching.
#include "corpus/Corpus.h"
#include "corpus/CorpusManager.h"
#include "foundation/vkMemory.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "vkBenchOut.h"
#include "vkBenchTiming.h"

#include <wx/init.h>
#include <wx/string.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using qbench::Out;

// dGivenRatio: the median of rounds' ratios, where rounds were timed.
void Report(const char* sWhat, double dMs, const char* sBase, double dBaseMs, double dMaxRatio, bool bFaster,
            double dGivenRatio = -1)
{
    const double dRatio = dGivenRatio >= 0 ? dGivenRatio : dBaseMs > 0 ? dMs / dBaseMs : 0.0;
    const bool bMet = bFaster ? (dRatio > 0 && 1.0 / dRatio >= dMaxRatio) : dRatio <= dMaxRatio;
    Out("%-30s %9.1f ms   baseline %-22s %9.1f ms   ratio %5.2f   target %s %.1f %s\n", sWhat, dMs, sBase, dBaseMs,
        dRatio, bFaster ? "speed-up >=" : "ratio <=", dMaxRatio, bMet ? "met" : "MISSED");
}

std::vector<std::string> WordList(std::mt19937& rng)
{
    static const char* const asSyllables[] = {"ka", "lo", "mi", "tse", "ng", "ba", "ro", "di", "fu", "\xC3\xA4",
                                              "\xC3\xB6" "r", "\xC5\xA1" "a", "qu", "el", "an", "th", "\xE2\x82\xAC"};
    std::uniform_int_distribution<int> nSyll(1, 4), nPick(0, 16);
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

std::string Generate(std::mt19937& rng, const std::vector<std::string>& asWords, size_t nBytes, bool bHTML)
{
    std::uniform_int_distribution<size_t> nWord(0, asWords.size() - 1);
    std::string s;
    s.reserve(nBytes + 200);
    if (bHTML)
        s += "<html><head><title>t</title><style>p { margin: 0 }</style></head><body>\n";
    while (s.size() < nBytes)
    {
        std::string sLine;
        if (bHTML)
            sLine += "<p class=\"x\">";
        while (sLine.size() < 80)
        {
            sLine += asWords[nWord(rng)];
            sLine += bHTML && sLine.size() % 7 == 0 ? " <b>&amp;</b> " : " ";
        }
        if (bHTML)
            sLine += "</p><br>";
        s += sLine + "\n";
    }
    if (bHTML)
        s += "</body></html>\n";
    return s;
}

long ResidentKB()
{
    std::ifstream in("/proc/self/status");
    std::string sLine;
    while (std::getline(in, sLine))
        if (sLine.rfind("VmRSS:", 0) == 0)
            return std::atol(sLine.c_str() + 6);
    return -1;
}

size_t ReadLines(tcCorpusTextReader& reader)
{
    size_t n = 0;
    for (;;)
    {
        wxString s = reader.m_pTextStream->GetLine();
        if (reader.m_pTextStream->LastRead() == 0)
            break;
        n += s.length();
    }
    return n;
}

// A tokenizer with no hooks: what conversion costs beyond tokenizing.
class tcBareParser : public tcHTMLParser
{
};
} // namespace

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    qbench::tQuietLog();
    const fs::path dir = fs::temp_directory_path() / ("bench_corpus_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::mt19937 rng(17);
    const std::vector<std::string> asWords = WordList(rng);

    const int nFiles = 200;
    const size_t nPerFile = 100u * 1000u * 1000u / nFiles;
    std::vector<std::wstring> asPaths;
    for (int i = 0; i < nFiles; ++i)
    {
        const fs::path p = dir / ("text" + std::to_string(i) + ".txt");
        std::ofstream(p, std::ios::binary) << Generate(rng, asWords, nPerFile, false);
        asPaths.push_back(p.wstring());
    }

    // Baseline: each file read whole and decoded.
    size_t nChars = 0;
    const double dPlain = qbench::tTimeMs([&] {
        for (const std::wstring& sPath : asPaths)
        {
            std::ifstream in(fs::path(sPath), std::ios::binary);
            std::string sBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::wstring sText(sBytes.size() + 1, L'\0');
            const size_t n = std::mbstowcs(&sText[0], sBytes.c_str(), sText.size());
            nChars += n == static_cast<size_t>(-1) ? 0 : n;
        }
    });

    CCorpus corpus(nullptr, nullptr, L"");
    std::vector<tTEXT_HANDLE> aHandles;
    for (const std::wstring& sPath : asPaths)
        aHandles.push_back(corpus.AddText(sPath, L"", L"", false, L"", L"utf-8")->GetHandle());
    std::vector<double> adCold(aHandles.size());
    size_t nRead = 0;
    const double dCold = qbench::tTimeMs([&] {
        for (size_t i = 0; i < aHandles.size(); ++i)
            adCold[i] = qbench::tTimeMs([&] {
                tcCorpusTextReader reader;
                reader.GetTextAccess(&corpus, aHandles[i]);
                if (reader.m_bOK)
                    nRead += ReadLines(reader);
            });
    });
    Report("cold GetTextAccess, 100 MB", dCold, "read + UTF-8 decode", dPlain, 2.0, false);

    // Warm: the texts the cache took (it takes texts while it holds less
    // than its limit), against their own cold reads.
    tcMemoryCache* pCache = corpus.GetMemCache();
    double dColdCached = 0;
    std::vector<tTEXT_HANDLE> aCached;
    for (size_t i = 0; i < aHandles.size(); ++i)
        if (pCache->IsCached(static_cast<int64_t>(aHandles[i])))
        {
            aCached.push_back(aHandles[i]);
            dColdCached += adCold[i];
        }
    const double dWarm = qbench::tBestMs(3, [&] {
        for (tTEXT_HANDLE u : aCached)
        {
            tcCorpusTextReader reader;
            reader.GetTextAccess(&corpus, u);
            if (reader.m_bOK)
                nRead += ReadLines(reader);
        }
    });
    Out("memory cache: %u of %d texts, %.1f MB of characters\n", pCache->GetNumCacheItems(), nFiles,
        static_cast<double>(pCache->m_uTotalBytes) / 1e6);
    Report("warm GetTextAccess (cached)", dWarm, "cold, same texts", dColdCached, 5.0, true);
    Out("resident memory after caching: %.1f MB\n", static_cast<double>(ResidentKB()) / 1024.0);

    // HTML: 50 MB in 10 files.
    std::vector<std::wstring> asHTML;
    for (int i = 0; i < 10; ++i)
    {
        const fs::path p = dir / ("page" + std::to_string(i) + ".html");
        std::ofstream(p, std::ios::binary) << Generate(rng, asWords, 5u * 1000u * 1000u, true);
        asHTML.push_back(p.wstring());
    }
    // Rounds of the bare tokenizer and the conversion taking turns, until
    // the median of their ratio holds still.
    std::vector<double> aBare, aConvert;
    const qbench::tsStableMedian ratio = qbench::tStableMedian(
        [&] {
            aBare.push_back(qbench::tTimeMs([&] {
                std::vector<wchar_t> aBuf(4096);
                for (const std::wstring& sPath : asHTML)
                {
                    int nKind = 0;
                    FILE* pFile = tOpenTextFile(wxString(sPath), nKind, 29);
                    tcBareParser parser;
                    parser.Reset();
                    while (unsigned n = tReadChars(nKind, pFile, 29, aBuf.data(), 4096))
                        parser.Parse(aBuf.data(), n);
                    parser.Finish();
                    tCloseTextFile(pFile);
                }
            }));
            aConvert.push_back(qbench::tTimeMs([&] {
                for (const std::wstring& sPath : asHTML)
                    tHTMLToText(sPath, sPath + L".txt");
            }));
            return aBare.back() > 0 ? aConvert.back() / aBare.back() : 0.0;
        },
        5, 11);
    Report("tHTMLToText, 50 MB", qbench::tMedianOf(aConvert), "bare tokenizer", qbench::tMedianOf(aBare), 1.5, false,
           ratio.dMedian);
    Out("(tHTMLToText: %s)\n", ratio.Said().c_str());
    Out("(%zu characters decoded, %zu read through the corpus)\n", nChars, nRead);
    fs::remove_all(dir);
    return 0;
}
