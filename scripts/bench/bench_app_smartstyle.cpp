// A smart style in the HTML export: one section of the shared termbase of
// 100,000 entries written with a one-line Lua modifier on the headword
// style, against the same export without it, measured in the same run
// (target: within 2x of the plain export and under 3 s).
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "export/vkExportHTML.h"
#include "export/vkHTMLGenerator.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkExportOptions.h"
#include "lua/vkLuaAPI.h"
#include "model/vkStyle.h"
#include "scripting/vkLua.h"
#include "scripting/vkScriptTrust.h"

#include <wx/init.h>

#include <clocale>
#include <string>
#include <unistd.h>

using namespace qbench;

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    tQuietLog();
    g_sDataPath = ".";
    if (tLuaRegisterAPI() != 1)
    {
        Out("API registration failed\n");
        return 1;
    }
    tScriptTrustSetAllowWithoutUser(true);
    // The process ID in the name keeps two runs at the same time from writing the same file.
    const std::string sPath = "/tmp/bench_smartstyle_" + std::to_string(getpid()) + ".html";
    const std::wstring wPath(sPath.begin(), sPath.end());

    tcDocument doc;
    BuildTermbase(doc);
    tcLanguage* pSection = nullptr;
    // Only the first section among the dictionary's children is exported; if there is none,
    // pSection stays null and the check below ends the run.
    for (tcNode* p : doc.GetDictionary()->GetChildren())
        if (p->IsKindOfClass(NODE_SECTION))
        {
            pSection = static_cast<tcLanguage*>(p);
            break;
        }
    tcStyles* pStyles = doc.GetStyleSet(doc.GetCurrentStyleSet());
    tcElement* pEntry = doc.GetDTD()->GetElementByID(4);
    // A missing style set or element gives null here without being dereferenced, so one check
    // covers all the lookups.
    tcStyleAttribute* pHeadword =
        pStyles && pEntry ? pStyles->FindAttributeStyle(pEntry, pEntry->FindAttributeByName(L"LemmaSign")) : nullptr;
    if (!pSection || !pHeadword)
    {
        Out("no section or headword style\n");
        return 1;
    }

    SExportOptions options;
    tsHTMLOptions html;
    int nFailed = 0;
    // Failures are only counted here, and nFailed is tested once both timings are done.
    auto Export = [&] {
        if (tExportHTMLSection(&doc, pSection, options, html, wPath) != 1)
            ++nFailed;
    };
    // The plain timing has to come first: the modifier set on the next line stays on the style for
    // every later export.
    const double dPlain = tBestMs(3, Export);
    pHeadword->SetLuaModifier(L"gCurrentStyle:SetBold(1)");
    const double dSmart = tBestMs(3, Export);
    // Removed before the failure test, so that the early return leaves no file behind either.
    unlink(sPath.c_str());
    if (nFailed)
    {
        Out("export failed\n");
        return 1;
    }
    Out("entries in the section: %d\n", pSection->GetNumChildren());
    Out("HTML export without modifier (baseline): %.0f ms\n", dPlain);
    Out("HTML export with a one-line headword modifier: %.0f ms\n", dSmart);
    // Both limits must hold: 1800 ms plain and 3200 ms smart give a ratio of 1.78, yet miss the
    // target. The verdict is only printed; the exit code stays 0.
    Out("ratio: %.2f (target <= 2.00, and < 3000 ms): %s\n", dSmart / dPlain,
        qbench::Verdict(dSmart / dPlain <= 2.0 && dSmart < 3000));

    return 0;
}
