// Load and query times of the character and language databases, and the
// speed of the Chinese sorts, against plain baselines in the same run:
// reading each file's bytes, scanning the names block with memmem, and
// sorting the same headwords with wcscmp.
//   bench_languages [bin folder] [headwords]
#include "languages/vkLanguageDatabase.h"
#include "languages/vkSortChinese.h"
#include "languages/vkUnicode.h"
#include "languages/vkUnihan.h"
#include "foundation/vkUtils.h"
#include "vkBenchTiming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
double Ms(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::string ReadBytes(const std::string& sPath)
{
    std::string s;
    if (FILE* f = std::fopen(sPath.c_str(), "rb"))
    {
        char aBuf[65536];
        size_t n;
        while ((n = std::fread(aBuf, 1, sizeof(aBuf), f)) > 0)
            s.append(aBuf, n);
        std::fclose(f);
    }
    return s;
}

// Stdout carries the log, which is silenced; the timings go to stderr.
template <class F> double Time(F f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    return Ms(t0);
}

void Line(const char* sWhat, double dMs, const char* sBase, double dBase)
{
    std::fprintf(stderr, "%-34s %8.1f ms   %-22s %8.1f ms   ratio %6.1f\n", sWhat, dMs, sBase, dBase,
                 dBase > 0 ? dMs / dBase : 0.0);
}
}

int main(int argc, char** argv)
{
    std::string sBin = argc > 1 ? argv[1] : ".";
    size_t nWords = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100000;
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    qbench::tOutStream() = stderr;
    std::string sChar = sBin + "/CharacterDatabase", sLang = sBin + "/LanguageRegistry";

    // Each load takes turns with its file's read in rounds, until the median
    // of their ratio holds still (three or more, at most six), each load
    // after the last one's unload; the best of each is the figure. Each
    // query is the best of three runs or more, until their median holds
    // still.
    // Names.
    std::string sNames;
    tcUnicodeDatabase& db = *tUnicodeCharDatabase();
    double dRead = 1e300, dLoad = 1e300;
    qbench::tStableMedian(
        [&] {
            if (db.GetNumChars())
                db.UnloadUnicodeDB();
            const double dRoundRead = Time([&] { sNames = ReadBytes(sChar + "/UnicodeDatabase.dat"); });
            const double dRoundLoad = Time([&] { db.LoadUnicodeDB(tFromUTF8(sChar)); });
            dRead = std::min(dRead, dRoundRead);
            dLoad = std::min(dLoad, dRoundLoad);
            return dRoundRead > 0 ? dRoundLoad / dRoundRead : 0.0;
        },
        3, 6);
    if (!db.GetNumChars())
    {
        std::fprintf(stderr, "no character names in %s\n", sChar.c_str());
        return 1;
    }
    std::fprintf(stderr, "%u character names, %zu bytes\n", db.GetNumChars(), sNames.size());
    Line("LoadUnicodeDB", dLoad, "read the file's bytes", dRead);

    std::vector<uint32_t> aHits;
    const double dSearch = qbench::tBestMs(3, [&] {
        aHits.clear();
        db.CharNameSearch(L"LATIN", aHits);
    });
    size_t nScan = 0;
    const double dScan = qbench::tBestMs(3, [&] {
        nScan = 0;
        for (const char* p = sNames.data(); (p = static_cast<const char*>(
                 memmem(p, sNames.data() + sNames.size() - p, "LATIN", 5)));
             ++p)
            ++nScan;
    });
    std::fprintf(stderr, "CharNameSearch(\"LATIN\"): %zu hits (memmem: %zu)\n", aHits.size(), nScan);
    Line("CharNameSearch(\"LATIN\")", dSearch, "memmem over the file", dScan);

    // Registry.
    std::string sReg;
    size_t nLanguages = 0;
    dRead = dLoad = 1e300;
    qbench::tStableMedian(
        [&] {
            const double dRoundRead = Time([&] { sReg = ReadBytes(sLang + "/language-subtag-registry.txt"); });
            const double dRoundLoad = Time([&] { tInitLanguageDatabase(tFromUTF8(sLang)); });
            nLanguages = tcLanguageDatabase::m_paLanguageList->size();
            tDoneLanguageDatabase();
            dRead = std::min(dRead, dRoundRead);
            dLoad = std::min(dLoad, dRoundLoad);
            return dRoundRead > 0 ? dRoundLoad / dRoundRead : 0.0;
        },
        3, 6);
    std::fprintf(stderr, "%zu language names, %zu bytes\n", nLanguages, sReg.size());
    Line("tInitLanguageDatabase", dLoad, "read the file's bytes", dRead);

    // Chinese sorts on headwords of 1 to 4 Han characters drawn from the
    // table, a few with a Latin letter or digit.
    std::string sUnihan;
    dRead = dLoad = 1e300;
    qbench::tStableMedian(
        [&] {
            if (tGetNumUnihanChars() > 0)
                UnloadUnihanDB();
            const double dRoundRead = Time([&] { sUnihan = ReadBytes(sChar + "/Unihan.dat"); });
            const double dRoundLoad = Time([&] { LoadUnihanDB(tFromUTF8(sChar)); });
            dRead = std::min(dRead, dRoundRead);
            dLoad = std::min(dLoad, dRoundLoad);
            return dRoundRead > 0 ? dRoundLoad / dRoundRead : 0.0;
        },
        3, 6);
    Line("LoadUnihanDB", dLoad, "read the file's bytes", dRead);
    int nHan = tGetNumUnihanChars();
    if (nHan <= 0)
        return 1;
    std::mt19937 rng(42);
    std::vector<std::wstring> aWords;
    aWords.reserve(nWords);
    for (size_t i = 0; i < nWords; ++i)
    {
        std::wstring s;
        size_t nLen = 1 + rng() % 4;
        for (size_t k = 0; k < nLen; ++k)
            s += static_cast<wchar_t>(tGetUnihanCharByIndex(static_cast<int>(rng() % std::min(nHan, 21000)))->m_nCode);
        if (rng() % 20 == 0)
            s += static_cast<wchar_t>(L'a' + rng() % 26);
        aWords.push_back(s);
    }
    // Each sort from the headwords' own order, the best of three or more
    // until their median holds still.
    std::vector<std::wstring> a;
    auto bestSort = [&](auto fLess) {
        return qbench::tBestOfMeasured(3, [&] {
            a = aWords;
            const auto t0 = std::chrono::steady_clock::now();
            std::sort(a.begin(), a.end(), fLess);
            return Ms(t0);
        });
    };
    const double dBase = bestSort(std::less<std::wstring>());
    tcSortChineseRadStr radstr;
    tcSortChinesePinyin pinyin;
    const double dRad =
        bestSort([&](const std::wstring& x, const std::wstring& y) { return radstr.Cmp(x.c_str(), y.c_str()) == -1; });
    const double dPin =
        bestSort([&](const std::wstring& x, const std::wstring& y) { return pinyin.Cmp(x.c_str(), y.c_str()) == -1; });
    std::fprintf(stderr, "%zu CJK headwords\n", nWords);
    Line("sort, radical / stroke count", dRad, "sort with wcscmp", dBase);
    Line("sort, Pinyin", dPin, "sort with wcscmp", dBase);
    UnloadUnihanDB();
    db.UnloadUnicodeDB();
    return 0;
}
