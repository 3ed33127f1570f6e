// One keystroke in the quick-search box of a section window showing one
// section of 100,000 generated entries: from the text event to the new
// selection being done (list row selected and shown, entry selected),
// timed over 1,000 typed texts or more: rounds of 200 until the median of
// the rounds' means holds still (at most 3,000). Target: 5 ms per
// keystroke. The baseline of the same run is the bare positioning of the
// same texts in the same rows (the best of three runs or more, until their
// median holds still), so the ratio shows what the window adds to it.
// Needs a display (run under xvfb-run without one).
#include "vkBenchOut.h"
#include "vkBenchFrame.h"
#include "vkBenchGui.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "options/vkFieldEditControl.h"
#include "section/Section.h"
#include "section/vkQuickSearch.h"
#include "shell/KelvoniLexFrm.h"
#include "services/vkWindowList.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
using tClock = std::chrono::steady_clock;
double tMs(tClock::time_point t0, tClock::time_point t1)
{
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}


volatile long g_nSink = 0;
}

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!qbench::tStartProgram("bench_app_quicksearch", argc, argv))
        return 0;
    qbench::tQuietLog();
    vkLogInit(L"/dev/null");

    // Two sections of 100,000 entries each, saved and opened as a user would.
    const std::string sPath8 = "/tmp/bench_app_quicksearch_" + std::to_string(getpid()) + ".wqtbase";
    const std::wstring sPath(sPath8.begin(), sPath8.end());
    {
        tcDocument doc;
        qbench::tsTermbaseOptions o;
        o.nEntries = 200000;
        qbench::BuildTermbase(doc, o);
        if (!qbench::SaveAndFreeTermbase(doc, sPath))
        {
            qbench::Out("bench_app_quicksearch: save failed\n");
            return 1;
        }
    }
    CFrameWindow* pFrame = qbench::tOpenInFrame("bench_app_quicksearch", sPath8);
    if (!pFrame)
        return 1;
    CSection* pSection = tGetNumWQWindows() ? dynamic_cast<CSection*>(tGetWQWindow(0)) : nullptr;
    if (!pSection || !pSection->m_pQuickSearch)
    {
        qbench::Out("bench_app_quicksearch: no section window opened\n");
        return 1;
    }
    for (int i = 0; i < 50 && !pSection->IsShownOnScreen(); ++i)
        wxTheApp->Yield(true);
    wxTheApp->Yield(true);
    qbench::Out("section rows: %zu\n", pSection->m_apSorted.size());

    constexpr size_t kPerRound = 200;
    constexpr int kMinRounds = 5, kMaxRounds = 15;
    std::mt19937 rng(11);
    std::vector<std::wstring> asAllKeys;
    for (size_t i = 0; i < kPerRound * kMaxRounds; ++i)
        asAllKeys.push_back(qbench::Word(rng, 1, 6));

    // The window: each text is typed as one change of the box, which the
    // box reports as its text event; the selection is done when it returns.
    // The idle work the selection leaves (preview, panels) runs between
    // keystrokes and is not timed.
    double dWorst = 0, dTotal = 0;
    std::vector<double> adEach;
    size_t nSelected = 0;
    const qbench::tsStableMedian rounds = qbench::tStableMedian(
        [&] {
            const size_t nFrom = adEach.size();
            double dRound = 0;
            for (size_t k = nFrom; k < nFrom + kPerRound; ++k)
            {
                const auto t0 = tClock::now();
                pSection->m_pQuickSearch->SetValue(asAllKeys[k]);
                const double d = tMs(t0, tClock::now());
                adEach.push_back(d);
                dRound += d;
                dWorst = std::max(dWorst, d);
                nSelected += pSection->GetSelectedEntry() ? 1 : 0;
                wxTheApp->Yield(true);
            }
            dTotal += dRound;
            return dRound / kPerRound;
        },
        kMinRounds, kMaxRounds);
    // The texts typed, for the baseline.
    const std::vector<std::wstring> asKeys(asAllKeys.begin(), asAllKeys.begin() + adEach.size());
    std::sort(adEach.begin(), adEach.end());
    const double dMean = dTotal / static_cast<double>(asKeys.size());
    const double dMedian = adEach[adEach.size() / 2];
    const double dP99 = adEach[adEach.size() * 99 / 100];

    // The baseline: the positioning alone, on the window's own rows.
    tcLanguage* pLanguage = pSection->m_pLanguage;
    // Each run positions the texts ten times over: one pass takes about a
    // millisecond, too short a step to hold still.
    constexpr int kPasses = 10;
    const double dBaseAll = qbench::tBestMs(3, [&] {
        for (int n = 0; n < kPasses; ++n)
            for (const std::wstring& s : asKeys)
                g_nSink += tQuickSearchRow(pLanguage, pSection->m_apSorted, s.c_str());
    });
    const double dBase = dBaseAll / static_cast<double>(kPasses * asKeys.size());

    qbench::Out("keystrokes: %zu, entry selected after %zu (rounds of %zu: %s)\n", asKeys.size(), nSelected,
                kPerRound, rounds.Said().c_str());
    qbench::Out("text event to selection done: mean %.3f ms, median %.3f ms   target 5 ms %s\n", dMean, dMedian,
                dMean <= 5.0 ? "met" : "MISSED");
    qbench::Out("  99th percentile %.3f ms (%s), worst %.3f ms\n", dP99, dP99 <= 5.0 ? "within 5 ms" : "over 5 ms",
                dWorst);
    qbench::Out("baseline positioning alone: %.4f ms per keystroke   ratio (mean) %.1f\n", dBase,
                dBase > 0 ? dMean / dBase : 0.0);
    pFrame->TryCloseCurrentDocument();
    pFrame->Destroy();
    wxTheApp->Yield(true);
    vkLogDone();
    return 0;
}
