// The program's own sort methods against their bare baselines in the same
// run: the Welsh sort against a table sort of the same passes on words whose
// digraphs were replaced beforehand; the Lua sort re-sorting a section
// against as many bare calls of a trivial main in the same Lua state. The
// Lua sort must run the script's whole chunk before every call of main, so
// a third figure replays exactly that, bare, for the same comparisons: the
// floor any implementation of that sort stands on.
//
// The machine is shared: each figure is the median of several rounds, the
// two sides of a ratio timed in turn within each round (order alternating),
// and the ratio is the median of the rounds' ratios.
#include "foundation/vkPaths.h"
#include "model/vkSortMethod.h"
#include "languages/vkSortTable.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "library/vkLibInit.h"
#include "options/vkSortMethods.h"
#include "scripting/vkLua.h"
#include "scripting/vkScriptTrust.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using qbench::Out;

namespace
{
// Rounds: at least kRounds, more until the median ratio holds still, at
// most kMaxRounds.
constexpr int kRounds = 9;
constexpr int kMaxRounds = 27;

double tMedian(std::vector<double> a)
{
    std::sort(a.begin(), a.end());
    return a[a.size() / 2];
}

// Medians of timings of a and b taken in turn, and of their ratios, over
// rounds until the median ratio holds still.
struct tsPaired
{
    double dA, dB, dRatio;
    qbench::tsStableMedian settled;
};

template <class A, class B> tsPaired tPaired(A&& a, B&& b)
{
    std::vector<double> aA, aB, aRatio;
    qbench::tsStableMedian settled;
    for (int i = 0; i < kMaxRounds; ++i)
    {
        double dA, dB;
        if (i % 2 == 0)
        {
            dA = qbench::tTimeMs(a);
            dB = qbench::tTimeMs(b);
        }
        else
        {
            dB = qbench::tTimeMs(b);
            dA = qbench::tTimeMs(a);
        }
        aA.push_back(dA);
        aB.push_back(dB);
        aRatio.push_back(dA / dB);
        settled = qbench::tSettledOf(aRatio);
        if (i + 1 >= kRounds && settled.bStable)
            break;
    }
    qbench::tCountSettled(settled.bStable);
    return {tMedian(aA), tMedian(aB), tMedian(aRatio), settled};
}

std::vector<std::wstring> tWelshWords(size_t nCount)
{
    static const wchar_t* const aPieces[] = {
        L"a",  L"b",  L"c",  L"ch", L"Ch", L"d",  L"dd", L"e",  L"f",  L"ff", L"g",  L"ng", L"h",
        L"i",  L"l",  L"ll", L"Ll", L"m",  L"n",  L"o",  L"p",  L"ph", L"r",  L"rh", L"s",  L"t",
        L"th", L"u",  L"w",  L"y",  L"\u0175", L"\u00e2", L"\u00e9", L"\u00f4", L"\u0177", L"-", L"'"};
    std::mt19937 rng(42);
    std::uniform_int_distribution<size_t> piece(0, std::size(aPieces) - 1);
    std::uniform_int_distribution<int> length(3, 9);
    std::vector<std::wstring> a;
    a.reserve(nCount);
    for (size_t i = 0; i < nCount; ++i)
    {
        std::wstring s;
        for (int n = length(rng); n > 0; --n)
            s += aPieces[piece(rng)];
        a.push_back(std::move(s));
    }
    return a;
}

void tWelshRow()
{
    CWelshSort welsh;
    welsh.InitializeSort(nullptr, 0);
    tcSortTable bare = welsh.GetTable();
    const std::vector<std::wstring> aWords = tWelshWords(100000);
    std::vector<std::wstring> aReplaced;
    for (const std::wstring& s : aWords)
        aReplaced.push_back(welsh.ReplaceDigraphs(s.c_str()));

    const tsPaired t = tPaired(
        [&] {
            std::vector<std::wstring> a = aWords;
            std::sort(a.begin(), a.end(), [&](const std::wstring& x, const std::wstring& y) {
                return welsh.Cmp(x.c_str(), y.c_str()) < 0;
            });
        },
        [&] {
            std::vector<std::wstring> a = aReplaced;
            std::sort(a.begin(), a.end(), [&](const std::wstring& x, const std::wstring& y) {
                return bare.Cmp(x.c_str(), y.c_str()) < 0;
            });
        });
    Out("welsh: std::sort of %zu words, %s: CWelshSort::Cmp %.1f ms, bare table on replaced words "
        "%.1f ms, ratio %.2fx\n",
        aWords.size(), t.settled.Said().c_str(), t.dA, t.dB, t.dRatio);
}
const wchar_t* const g_sLuaScript =
    L"function main(a, b)%n if a < b then return -1 elseif a > b then return 1 end%n return 0%nend";

// The Lua sort as a section uses it, counting the comparisons it answers
// and, when asked, keeping the texts of each as UTF-8.
class tcCountingLuaSort : public tcSortLua
{
public:
    int Cmp(const wchar_t* a, const wchar_t* b) override
    {
        ++m_nComparisons;
        if (m_pPairs)
            m_pPairs->emplace_back(wxString(a).utf8_string(), wxString(b).utf8_string());
        return tcSortLua::Cmp(a, b);
    }
    size_t m_nComparisons = 0;
    std::vector<std::pair<std::string, std::string>>* m_pPairs = nullptr;
};

// A fresh section (the same one each time) re-sorted by the Lua sort: the
// time, the comparisons answered and the entries.
struct tsLuaSort
{
    double dMs = 0;
    size_t nComparisons = 0;
    int nEntries = 0;
};

tsLuaSort tSortFreshSection(std::vector<std::pair<std::string, std::string>>* pPairs)
{
    tcDocument doc;
    qbench::tsTermbaseOptions options;
    options.nEntries = 20000;
    options.nSenses = 0;
    qbench::BuildTermbase(doc, options);
    tcLanguage* pSection = doc.GetDictionary()->GetLanguage(0);
    auto* pSort = new tcCountingLuaSort;
    pSort->SetScript(g_sLuaScript);
    pSort->m_pPairs = pPairs;
    tcSortMethod method;
    method.SetSort(pSort);
    pSection->SetSortMethod(&method);
    tsLuaSort r;
    r.dMs = qbench::tTimeMs([&] { pSection->ResortEntries(true, true, true); });
    r.nComparisons = pSort->m_nComparisons;
    r.nEntries = pSection->GetNumEntries();
    pSection->SetSortMethod(nullptr);
    doc.DeleteDoc();
    doc.ClearDeleted();
    return r;
}

void tLuaRow()
{
    tLibInit();
    Lua_Init();
    tScriptTrustSetAllowWithoutUser(true);

    // Run from the program's folder, where the default sort tables lie.
    g_sDataPath = ".";
    // The comparisons a re-sort makes, recorded once (outside any timing)
    // for the floor to replay.
    std::vector<std::pair<std::string, std::string>> aPairs;
    const tsLuaSort recorded = tSortFreshSection(&aPairs);
    const size_t nComparisons = recorded.nComparisons;

    lua_State* L = g_pLua;
    std::vector<double> aSort, aBare, aFloor, aRatio, aRatioFloor;
    qbench::tsStableMedian settled;
    for (int i = 0; i < kMaxRounds; ++i)
    {
        const tsLuaSort sorted = tSortFreshSection(nullptr);
        aSort.push_back(sorted.dMs);

        tcLuaLock lock(tLuaMutex());
        const int nTop = lua_gettop(L);
        luaL_dostring(L, "function bench_main(a, b) return 0 end");
        const double dBare = qbench::tTimeMs([&] {
            for (size_t n = 0; n < nComparisons; ++n)
            {
                lua_getglobal(L, "bench_main");
                lua_pushstring(L, "abc");
                lua_pushstring(L, "abd");
                lua_pcall(L, 2, 1, 0);
                lua_pop(L, 1);
            }
        });

        // The floor: the same chunk compiled once, run in its own
        // environment before each call of its main on the same texts.
        wxString sChunk(g_sLuaScript);
        sChunk.Replace(L"%n", L"\n");
        const wxScopedCharBuffer sUTF8 = sChunk.utf8_str();
        luaL_loadbuffer(L, sUTF8.data(), sUTF8.length(), "");
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfenv(L, -3);
        const int nChunk = lua_gettop(L) - 1;
        const int nEnv = nChunk + 1;
        const double dFloor = qbench::tTimeMs([&] {
            for (const auto& [sA, sB] : aPairs)
            {
                lua_pushvalue(L, nChunk);
                lua_pcall(L, 0, 0, 0);
                lua_getfield(L, nEnv, "main");
                lua_pushlstring(L, sA.data(), sA.size());
                lua_pushlstring(L, sB.data(), sB.size());
                lua_pcall(L, 2, 1, 0);
                lua_tonumber(L, -1);
                lua_settop(L, nEnv);
            }
        });
        lua_settop(L, nTop);
        aBare.push_back(dBare);
        aFloor.push_back(dFloor);
        aRatio.push_back(sorted.dMs / dBare);
        aRatioFloor.push_back(sorted.dMs / dFloor);
        settled = qbench::tSettledOf(aRatio);
        if (i + 1 >= kRounds && settled.bStable)
            break;
    }
    qbench::tCountSettled(settled.bStable);
    Out("lua: re-sort of a %d-entry section, %zu comparisons, medians of rounds (%s): tcSortLua %.1f ms, bare "
        "lua_pcall %.1f ms, ratio %.2fx\n",
        recorded.nEntries, nComparisons, settled.Said().c_str(), tMedian(aSort), tMedian(aBare), tMedian(aRatio));
    Out("lua floor: the chunk run before each call of main, bare, for the same %zu comparisons: %.1f ms, %.2fx the "
        "bare lua_pcall; tcSortLua %.2fx this floor\n",
        aPairs.size(), tMedian(aFloor), tMedian(aFloor) / tMedian(aBare), tMedian(aRatioFloor));
}
}  // namespace

int main()
{
    qbench::tQuietLog();
    tWelshRow();
    tLuaRow();
    return 0;
}
