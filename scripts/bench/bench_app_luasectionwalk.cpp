// A script's walk over every row of a section window of the shared
// 100,000-entry termbase opened in the program's frame: GetSortedEntry and
// the row's headword (GetEntry, GetLemmaSign) for each row, against the same
// walk in C++ in the same run. Targets: at most 3 times the C++ walk and
// under 0.5 s. Also prints the floor that tolua++ itself sets: a row costs
// three binding calls and two new objects, timed here with the library's own
// push. Needs a display (run under xvfb-run without one).
#include "vkBenchFrame.h"
#include "vkBenchGui.h"
#include "vkBenchLua.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "export/vkSortedEntry.h"
#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"
#include "foundation/vkPrompt.h"
#include "lua/vkLuaOwnership.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "section/Section.h"
#include "shell/KelvoniLexFrm.h"
#include "shell/vkShellScriptBindings.h"

#include <wx/app.h>

#include <tolua++.h>

#include <cstdio>
#include <cwchar>
#include <unistd.h>

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

namespace
{
volatile size_t g_nSink = 0;
CSection* g_pWindow = nullptr;

// The row's two new objects through tolua++'s own push, without the program's
// reference record.
int tPushRowObjects(lua_State* L)
{
    tcSortedEntry* pRow = g_pWindow->m_apSorted[size_t(lua_tonumber(L, 1))];
    tolua_pushusertype(L, pRow, "tcSortedEntry");
    tolua_pushusertype(L, pRow->GetEntry(), "tcEntry");
    return 2;
}
// The same C call pushing nothing that Lua must allocate.
int tPushNothing(lua_State* L)
{
    lua_pushboolean(L, g_pWindow->m_apSorted[size_t(lua_tonumber(L, 1))] != nullptr);
    return 1;
}
}

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!qbench::tStartProgram("bench_app_luasectionwalk", argc, argv))
        return 0;
    vkLogInit(L"/dev/null");
    tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int) { return wxYES; });

    const std::string sPath8 = "/tmp/bench_app_luasectionwalk_" + std::to_string(getpid()) + ".wqtbase";
    const std::wstring sPath(sPath8.begin(), sPath8.end());
    {
        tcDocument doc;
        qbench::BuildTermbase(doc, qbench::tsTermbaseOptions());
        if (!qbench::SaveAndFreeTermbase(doc, sPath))
        {
            std::printf("bench_app_luasectionwalk: save failed\n");
            return 1;
        }
    }
    CFrameWindow* pFrame = qbench::tOpenInFrame("bench_app_luasectionwalk", sPath8);
    if (!pFrame)
        return 1;
    tcDocument* pDoc = g_App.GetDoc();
    CSection* pWindow = pFrame->GetSectionWindow(pDoc->GetDictionary()->GetSection(0));
    tAddShellScriptBindings();
    lua_State* L = qbench::tBenchLuaState();
    if (!pWindow || !L)
    {
        qbench::Out("bench_app_luasectionwalk: no section window or no Lua state\n");
        return 1;
    }
    const unsigned nRows = static_cast<unsigned>(pWindow->m_apSorted.size());

    // C++: the same calls the bindings make, row by row, down to the UTF-8
    // text a script receives.
    const double dNative = qbench::tBestMs(5, [&] {
        size_t nChars = 0;
        for (unsigned i = 0; i < nRows; ++i)
        {
            tcSortedEntry* pRow = i < pWindow->m_apSorted.size() ? pWindow->m_apSorted[i] : nullptr;
            if (tcEntry* pEntry = pRow ? pRow->GetEntry() : nullptr)
                nChars += tToUTF8(std::wstring(pEntry->GetLemmaSign())).size();
        }
        g_nSink = nChars;
    });

    tLuaPushUserType(L, pWindow, "CSection");
    lua_setglobal(L, "w");
    const double dLua = qbench::tRunChunkMs(L,
                                            "local n = 0 for i = 0, w:GetNumLemmaListEntries() - 1 do"
                                            " n = n + #w:GetSortedEntry(i):GetEntry():GetLemmaSign() end chars = n",
                                            5, true);
    lua_getglobal(L, "chars");
    const long nLuaChars = long(lua_tonumber(L, -1));
    lua_pop(L, 1);

    const double dRatio = dNative > 0 ? dLua / dNative : 0;
    qbench::Out("rows in the section window: %u\n", nRows);
    qbench::Out("C++ walk (sorted entry, entry, headword as UTF-8): %.2f ms, %zu characters\n", dNative, size_t(g_nSink));
    qbench::Out("Lua walk (GetSortedEntry, GetEntry, GetLemmaSign): %.2f ms, %ld characters%s\n", dLua, nLuaChars,
                size_t(nLuaChars) == size_t(g_nSink) ? "" : " WRONG RESULT");
    qbench::Out("ratio %.2f   targets <= 3x and < 500 ms: %s\n", dRatio,
                dRatio <= 3.0 && dLua < 500.0 ? "met" : "MISSED");

    // The floor: the C++ walk plus tolua++'s share of a row.
    g_pWindow = pWindow;
    lua_register(L, "bench_pushrow", tPushRowObjects);
    lua_register(L, "bench_pushnothing", tPushNothing);
    const double dCalls = qbench::tRunChunkMs(L,
                                              "local n = 0 for i = 0, w:GetNumLemmaListEntries() - 1 do"
                                              " n = w:GetNumLemmaListEntries() end",
                                              5, true);
    const double dPushes = qbench::tRunChunkMs(L, "for i = 0, w:GetNumLemmaListEntries() - 1 do local a, b = bench_pushrow(i) end", 5, true);
    const double dNoPush = qbench::tRunChunkMs(L, "for i = 0, w:GetNumLemmaListEntries() - 1 do local a = bench_pushnothing(i) end", 5, true);
    lua_gc(L, LUA_GCCOLLECT, 0);
    const double dFloor = dNative + 3 * dCalls + std::max(0.0, dPushes - dNoPush);
    qbench::Out("one binding call per row, no new object: %.2f ms (%.3f us per call)\n", dCalls, 1000 * dCalls / nRows);
    qbench::Out("tolua++'s own push of the row's two new objects: %.2f ms (%.2f ms for the bare C call)\n", dPushes,
                dNoPush);
    qbench::Out("floor of C++ walk + 3 calls + 2 tolua++ pushes per row: %.2f ms, %.2f x the C++ walk\n", dFloor,
                dNative > 0 ? dFloor / dNative : 0);

    pFrame->TryCloseCurrentDocument();
    pFrame->Destroy();
    wxTheApp->Yield(true);
    vkLogDone();
    return 0;
}
