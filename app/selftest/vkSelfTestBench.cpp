#include "selftest/vkSelfTestTools.h"

#include "export/vkExportText.h"
#include "foundation/vkDebug.h"
#include "foundation/vkExternalTools.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProgressDialog.h"
#include "io/vkExportOptions.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "services/vkLoadGuards.h"
#include "tools/vkToolsUtilities.h"

#include <wx/filename.h>
#include <wx/string.h>

#include <cstdint>

const std::vector<tsDocumentBenchmark>& tDocumentBenchmarks()
{
    static const std::vector<tsDocumentBenchmark> a = {
        {L"Export document to text file", &tBenchmarkExportText, 10},
        {L"Reparse all text nodes", &tBenchmarkReparseTextNodes, 100},
    };
    return a;
}

std::wstring tBenchmarkExportFolder()
{
    // A folder of our own, not a fixed drive path that names a file in
    // whatever folder the program happens to run in.
    std::wstring s = tPrivateTempFolder();
    if (s.empty())
        s = wxFileName::GetTempDir().ToStdWstring();
    return s;
}

void tBenchmarkExportText(tcDocument* pDoc)
{
    if (!pDoc)
        return;
    const SExportOptions options;
    const std::wstring sFolder = tBenchmarkExportFolder();
    // The export is a measurement: the user's current style set stays.
    const int nOldCurrent = pDoc->GetCurrentStyleSet();
    for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
    {
        const std::wstring sName =
            tMakeValidFilenameW(L"delmeExportBenchmarkTest_" + wxString::Format(L"%d", i + 1).ToStdWstring() + L".txt");
        pDoc->SetCurrentStyleSet(i);
        tExportTextFile(pDoc, tPathCombineW(sFolder, sName), pDoc->GetStyleSet(i), options);
    }
    pDoc->SetCurrentStyleSet(nOldCurrent);
}

void tBenchmarkReparseTextNodes(tcDocument* pDoc)
{
    if (tcNode* pRoot = pDoc ? pDoc->GetDictionary() : nullptr)
        tParseTextNodes(pDoc, pRoot);
}

void tBenchmark_DocumentBenchmarks()
{
    tcDebugInfo debug("tBenchmark_DocumentBenchmarks");
    vkLog(L"tBenchmark_DocumentBenchmarks");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        return;
    const bool bOldNoUser = g_App.GetNoUserInteraction();
    g_App.SetNoUserInteraction(true);
    if (tRequestLoadAll() > 0)
    {
        for (const tsDocumentBenchmark& b : tDocumentBenchmarks())
        {
            vkLogVisibleWarning(L"BENCHMARK: %s", b.sName);
            int64_t nTotal = 0;
            for (int nRun = 0; nRun < 10; ++nRun)
            {
                tcStopWatch sw;
                sw.Reset();
                sw.Resume();
                for (int i = 0; i < b.nCalls; ++i)
                    b.fn(pDoc);
                const int64_t nMs = sw.GetTimeLastSession();
                nTotal += nMs;
                vkLogVisibleWarning(L"Benchmark (%s): %dms", b.sName, static_cast<int>(nMs));
            }
            vkLogVisibleWarning(L"Benchmark (%s): Average: %dms (Total: %dms)", b.sName,
                                static_cast<int>(static_cast<double>(nTotal) / 10.0), static_cast<int>(nTotal));
        }
    }
    g_App.SetNoUserInteraction(bOldNoUser);
}

void tBenchmark_SystemRun(int nRuns, int nInnerLoops)
{
    int64_t nTotal = 0;
    for (int nRun = 0; nRun < nRuns; ++nRun)
    {
        tcStopWatch sw;
        sw.Reset();
        sw.Resume();
        for (int i = 0; i < nInnerLoops; ++i)
        {
            // volatile: the pair must not be optimised away.
            tcStyle* volatile p = new tcStyle();
            delete p;
        }
        const int64_t nMs = sw.GetTimeLastSession();
        nTotal += nMs;
        vkLogVisibleWarning(L"tBenchmark_System: %dms", static_cast<int>(nMs));
    }
    vkLogVisibleWarning(L"tBenchmark_System: Average: %dms (Total: %dms InnerLoops:%d)",
                        static_cast<int>(static_cast<double>(nTotal) / nRuns), static_cast<int>(nTotal), nInnerLoops);
}

void tBenchmark_System()
{
    tcDebugInfo debug("tBenchmark_System");
    vkLog(L"tBenchmark_System");
    tBenchmark_SystemRun(12, 2000000);
}
