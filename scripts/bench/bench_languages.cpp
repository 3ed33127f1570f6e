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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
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
    std::string sChar = sBin + "/CharacterDatabase", sLang = sBin + "/LanguageRegistry";

    // Names.
    auto t0 = std::chrono::steady_clock::now();
    std::string sNames = ReadBytes(sChar + "/UnicodeDatabase.dat");
    double dRead = Ms(t0);
    tcUnicodeDatabase& db = *tUnicodeCharDatabase();
    double dLoad = Time([&] { db.LoadUnicodeDB(tFromUTF8(sChar)); });
    if (!db.GetNumChars())
    {
        std::fprintf(stderr, "no character names in %s\n", sChar.c_str());
        return 1;
    }
    std::fprintf(stderr, "%u character names, %zu bytes\n", db.GetNumChars(), sNames.size());
    Line("LoadUnicodeDB", dLoad, "read the file's bytes", dRead);

    std::vector<uint32_t> aHits;
    t0 = std::chrono::steady_clock::now();
    db.CharNameSearch(L"LATIN", aHits);
    double dSearch = Ms(t0);
    t0 = std::chrono::steady_clock::now();
    size_t nScan = 0;
    for (const char* p = sNames.data(); (p = static_cast<const char*>(
             memmem(p, sNames.data() + sNames.size() - p, "LATIN", 5)));
         ++p)
        ++nScan;
    double dScan = Ms(t0);
    std::fprintf(stderr, "CharNameSearch(\"LATIN\"): %zu hits (memmem: %zu)\n", aHits.size(), nScan);
    Line("CharNameSearch(\"LATIN\")", dSearch, "memmem over the file", dScan);

    // Registry.
    t0 = std::chrono::steady_clock::now();
    std::string sReg = ReadBytes(sLang + "/language-subtag-registry.txt");
    dRead = Ms(t0);
    dLoad = Time([&] { tInitLanguageDatabase(tFromUTF8(sLang)); });
    std::fprintf(stderr, "%zu language names, %zu bytes\n", tcLanguageDatabase::m_paLanguageList->size(), sReg.size());
    Line("tInitLanguageDatabase", dLoad, "read the file's bytes", dRead);
    tDoneLanguageDatabase();

    // Chinese sorts on headwords of 1 to 4 Han characters drawn from the
    // table, a few with a Latin letter or digit.
    t0 = std::chrono::steady_clock::now();
    std::string sUnihan = ReadBytes(sChar + "/Unihan.dat");
    dRead = Ms(t0);
    dLoad = Time([&] { LoadUnihanDB(tFromUTF8(sChar)); });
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
    std::vector<std::wstring> a(aWords);
    t0 = std::chrono::steady_clock::now();
    std::sort(a.begin(), a.end());
    double dBase = Ms(t0);
    tcSortChineseRadStr radstr;
    tcSortChinesePinyin pinyin;
    a = aWords;
    t0 = std::chrono::steady_clock::now();
    std::sort(a.begin(), a.end(), [&](const std::wstring& x, const std::wstring& y) { return radstr.Cmp(x.c_str(), y.c_str()) == -1; });
    double dRad = Ms(t0);
    a = aWords;
    t0 = std::chrono::steady_clock::now();
    std::sort(a.begin(), a.end(), [&](const std::wstring& x, const std::wstring& y) { return pinyin.Cmp(x.c_str(), y.c_str()) == -1; });
    double dPin = Ms(t0);
    std::fprintf(stderr, "%zu CJK headwords\n", nWords);
    Line("sort, radical / stroke count", dRad, "sort with wcscmp", dBase);
    Line("sort, Pinyin", dPin, "sort with wcscmp", dBase);
    UnloadUnihanDB();
    db.UnloadUnicodeDB();
    return 0;
}
