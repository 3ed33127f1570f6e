// Selecting an entry in a section of 100,000 generated entries (five senses
// each), opened in the program's frame as a user would, with the real-time
// parser analyzer loaded (a root rule that matches every sense) against the
// same selections without it. Each selection is timed until the window is
// idle again: the tree with its labels, the panels and the preview page with
// the analyzer box all built. Target: with the analyzer at most 1.10 times
// the time without it, in the same run.
// Needs a display (run under xvfb-run without one).
#include "vkBenchFrame.h"
#include "vkBenchGui.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "commands/vkParserFilterCommands.h"
#include "filters/vkFilterParser.h"
#include "foundation/vkLog.h"
#include "section/Section.h"
#include "preview/vkSectionPreview.h"
#include "services/vkParserAnalyzerTables.h"

#include <wx/app.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
volatile size_t g_nSink = 0;

// The main thread's processor time of one call, in milliseconds: what the
// selection itself costs, whatever else the machine runs meanwhile.
template <class F> double tThreadMs(F&& f)
{
    timespec a{}, b{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    f();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_nsec - a.tv_nsec) / 1e6;
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!qbench::tStartProgram("bench_app_analyzer", argc, argv))
        return 0;
    vkLogInit(L"/dev/null");
    qbench::tQuietLog();

    const std::string sPath8 = "/tmp/bench_app_analyzer_" + std::to_string(getpid()) + ".wqtbase";
    const std::wstring sPath(sPath8.begin(), sPath8.end());
    {
        tcDocument doc;
        qbench::tsTermbaseOptions o;
        // The generator shares the entries between two sections.
        o.nEntries = 200000;
        qbench::BuildTermbase(doc, o);
        if (!qbench::SaveAndFreeTermbase(doc, sPath))
        {
            qbench::Out("bench_app_analyzer: save failed\n");
            return 1;
        }
    }
    CFrameWindow* pFrame = qbench::tOpenInFrame("bench_app_analyzer", sPath8);
    if (!pFrame)
        return 1;
    CSection* p = tGetNumWQWindows() ? dynamic_cast<CSection*>(tGetWQWindow(0)) : nullptr;
    if (!p || !p->m_pLanguage)
    {
        qbench::Out("bench_app_analyzer: the section window did not open\n");
        return 1;
    }
    tcLanguage* pSection = p->m_pLanguage;
    auto pAnalyzer = std::make_shared<tcFilterParser>();
    if (!tLoadParserRules(pAnalyzer.get(), L"root=Sense\n", std::wstring(), g_App.GetDoc(), L"PARSE-RULES-ERROR:%s"))
    {
        qbench::Out("bench_app_analyzer: the rules did not load\n");
        return 1;
    }
    qbench::Out("section: %d entries\n", pSection->GetNumEntries());

    std::vector<tcEntry*> apSelected;
    for (int i = 0; i < pSection->GetNumEntries() && apSelected.size() < 30; i += 3331)
        apSelected.push_back(pSection->GetEntry(i));
    // A selection, until the window has drawn what it shows.
    auto Select = [&](tcEntry* pEntry) {
        p->SetSelectedEntry(pEntry->GetID(), true);
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
    };
    // The best of seven rounds for each entry and mode; the modes alternate
    // within a round and their order alternates from entry to entry, so
    // that drift, load from elsewhere and warm caches favour neither.
    const size_t nEntries = apSelected.size();
    std::vector<double> adBest(2 * nEntries, 1e300), adCpu(2 * nEntries, 1e300);
    // Each round's total over all entries, per mode: their medians.
    constexpr int kRounds = 7;
    std::vector<double> adRound(2 * kRounds, 0.0);
    size_t nMarked = 0;
    bool bBox = true;
    for (int nRound = 0; nRound < kRounds; ++nRound)
        for (size_t i = 0; i < nEntries; ++i)
            for (int k = 0; k < 2; ++k)
            {
                const bool bOn = (k == 0) == ((i + static_cast<size_t>(nRound)) % 2 == 1);
                if (bOn)
                    g_pParserAnalyzer = pAnalyzer;
                else
                    g_pParserAnalyzer.reset();
                const size_t nAt = 2 * i + (bOn ? 1 : 0);
                double dCpu = 0;
                const double dWall = qbench::tTimeMs([&] { dCpu = tThreadMs([&] { Select(apSelected[i]); }); });
                adBest[nAt] = std::min(adBest[nAt], dWall);
                adRound[2 * static_cast<size_t>(nRound) + (bOn ? 1 : 0)] += dWall;
                adCpu[nAt] = std::min(adCpu[nAt], dCpu);
                if (bOn && nRound == 0)
                {
                    nMarked += g_mapParserAnalyzerMarkers.size();
                    bBox = bBox && p->m_sPreviewHTML.find("match:(rule=") != std::string::npos;
                }
            }
    double dOff = 0, dOn = 0, dCpuOff = 0, dCpuOn = 0;
    for (size_t i = 0; i < nEntries; ++i)
    {
        dOff += adBest[2 * i];
        dOn += adBest[2 * i + 1];
        dCpuOff += adCpu[2 * i];
        dCpuOn += adCpu[2 * i + 1];
    }
    // The analyzer's own work per selection, apart from the window: the
    // tables and the box, the best of seven rounds or more, until their
    // median holds still.
    const double dWork = qbench::tBestMs(7, [&] {
        for (tcEntry* pEntry : apSelected)
        {
            tRebuildParserAnalyzerTables(pAnalyzer.get(), pEntry);
            g_nSink += tAnalyzerBoxHTML(*pAnalyzer, pEntry).size();
        }
    });
    g_pParserAnalyzer.reset();
    const double n = static_cast<double>(apSelected.empty() ? 1 : apSelected.size());
    qbench::Out("selections: %zu; matched nodes %.1f per selection; analyzer box shown: %s\n", apSelected.size(),
                double(nMarked) / n, bBox ? "yes" : "no");
    auto Median = [&](int nMode) {
        std::vector<double> a;
        for (int r = 0; r < kRounds; ++r)
            a.push_back(adRound[2 * static_cast<size_t>(r) + static_cast<size_t>(nMode)]);
        std::sort(a.begin(), a.end());
        return a[a.size() / 2] / n;
    };
    qbench::Out("median of %d rounds: off %.2f ms, on %.2f ms per selection, ratio %.3fx\n", kRounds, Median(0),
                Median(1), Median(1) / Median(0));
    qbench::Out("best of %d rounds per entry:\n", kRounds);
    qbench::Out("analyzer off (base):  %8.2f ms per selection (main thread %.2f ms)\n", dOff / n, dCpuOff / n);
    qbench::Out("analyzer on:          %8.2f ms per selection (main thread %.2f ms)\n", dOn / n, dCpuOn / n);
    qbench::Out("analyzer work itself: %8.4f ms per selection (%.2f%% of the base)\n", dWork / n,
                100.0 * dWork / dOff);
    qbench::Out("ratio on/off: %.3fx wall, %.3fx main thread (target <= 1.10x): %s\n", dOn / dOff, dCpuOn / dCpuOff,
                qbench::Verdict(dOn / dOff <= 1.10));

    qbench::Out("peak memory: %ld MiB\n", qbench::PeakKiB() / 1024);
    pFrame->Destroy();
    wxTheApp->Yield(true);
    std::remove(sPath8.c_str());
    return 0;
}
