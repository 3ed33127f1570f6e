// A script's walk over every row of a section window of the shared
// 100,000-entry termbase opened in the program's frame: GetSortedEntry and
// the row's headword (GetEntry, GetLemmaSign) for each row, against the same
// walk in C++ in the same run. Targets: at most 3 times the C++ walk and
// under 0.5 s. Needs a display (run under xvfb-run without one).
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
#include "model/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "section/Section.h"
#include "shell/KelvoniLexFrm.h"

#include <wx/app.h>

#include <cstdio>
#include <cwchar>
#include <unistd.h>

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

namespace
{
volatile size_t g_nSink = 0;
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

    pFrame->TryCloseCurrentDocument();
    pFrame->Destroy();
    wxTheApp->Yield(true);
    vkLogDone();
    return 0;
}
