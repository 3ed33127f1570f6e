// The program's own sort methods against their bare baselines in the same
// run: the Welsh sort against a table sort of the same passes on words whose
// digraphs were replaced beforehand; the Lua sort re-sorting a section
// against as many bare calls of a trivial main in the same Lua state.
#include "foundation/vkPaths.h"
#include "languages/vkSortMethod.h"
#include "languages/vkSortTable.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkLibInit.h"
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

    const double dWelsh = qbench::tBestMs(3, [&] {
        std::vector<std::wstring> a = aWords;
        std::sort(a.begin(), a.end(),
                  [&](const std::wstring& x, const std::wstring& y) { return welsh.Cmp(x.c_str(), y.c_str()) < 0; });
    });
    const double dBare = qbench::tBestMs(3, [&] {
        std::vector<std::wstring> a = aReplaced;
        std::sort(a.begin(), a.end(),
                  [&](const std::wstring& x, const std::wstring& y) { return bare.Cmp(x.c_str(), y.c_str()) < 0; });
    });
    Out("welsh: std::sort of %zu words: CWelshSort::Cmp %.1f ms, bare table on replaced words %.1f ms, ratio "
        "%.2fx\n",
        aWords.size(), dWelsh, dBare, dWelsh / dBare);
}
// The Lua sort as a section uses it, counting the comparisons it answers.
class tcCountingLuaSort : public tcSortLua
{
public:
    int Cmp(const wchar_t* a, const wchar_t* b) override
    {
        ++m_nComparisons;
        return tcSortLua::Cmp(a, b);
    }
    size_t m_nComparisons = 0;
};

void tLuaRow()
{
    tLibInit();
    Lua_Init();
    tScriptTrustSetAllowWithoutUser(true);

    // Run from the program's folder, where the default sort tables lie.
    g_sDataPath = ".";
    tcDocument doc;
    qbench::tsTermbaseOptions options;
    options.nEntries = 20000;
    options.nSenses = 0;
    qbench::BuildTermbase(doc, options);
    tcLanguage* pSection = doc.GetDictionary()->GetLanguage(0);
    auto* pSort = new tcCountingLuaSort;
    pSort->SetScript(L"function main(a, b)%n if a < b then return -1 elseif a > b then return 1 end%n return 0%nend");
    tcSortMethod method;
    method.SetSort(pSort);
    pSection->SetSortMethod(&method);
    const double dSort = qbench::tTimeMs([&] { pSection->ResortEntries(true, true, true); });
    const size_t nComparisons = pSort->m_nComparisons;
    const int nEntries = pSection->GetNumEntries();
    pSection->SetSortMethod(nullptr);

    double dBare = 0;
    {
        lua_State* L = g_pLua;
        tcLuaLock lock(tLuaMutex());
        luaL_dostring(L, "function bench_main(a, b) return 0 end");
        dBare = qbench::tTimeMs([&] {
            for (size_t i = 0; i < nComparisons; ++i)
            {
                lua_getglobal(L, "bench_main");
                lua_pushstring(L, "abc");
                lua_pushstring(L, "abd");
                lua_pcall(L, 2, 1, 0);
                lua_pop(L, 1);
            }
        });
    }
    Out("lua: re-sort of a %d-entry section, %zu comparisons: tcSortLua %.1f ms, bare lua_pcall %.1f ms, ratio "
        "%.2fx\n",
        nEntries, nComparisons, dSort, dBare, dSort / dBare);
    doc.DeleteDoc();
    doc.ClearDeleted();
}
}  // namespace

int main()
{
    qbench::tQuietLog();
    tWelshRow();
    tLuaRow();
    return 0;
}
