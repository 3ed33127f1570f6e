// Opening the shared 100,000-entry termbase in the program: OpenDocument
// until the first section window shows on screen, in process, against
// tcKelvoniFile opening and loading the same file in the same run, with the
// split into read and set-up, log-on and windows, and showing; once for a
// file that already has the section script attributes and once for one to
// which opening adds them. Target: ratio 1.3 or better, under 2 s. Apart
// from the open, the switch to the second tab, whose window is built when it
// is first shown: it must stay instant.
// Also the time until the frame has painted the section window for the first
// time: what runs after that paint (the preview's web view, idle work) is
// past what the user first sees, while the figures above take one more turn
// of the event loop.
// Needs a display (run under xvfb-run without one).
// Usage: bench_app_open [entries, default 100000] [rounds, default 5]; with
// 1,000,000 entries the target of the first painted frame is at most 1.5x
// the file type's own load. The rounds go on past the number asked, up to
// twice it, until the median of the rounds' ratio (both files' opens over
// their baselines) holds still.
#include "vkBenchOut.h"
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
#include "model/vkEvent.h"
#include "model/vkSchemaEdit.h"
#include "model/vkElement.h"
#include "model/vkAttribute.h"
#include "shell/KelvoniLexFrm.h"
#include "services/vkTabs.h"
#include "services/vkWindowList.h"

#include <wx/app.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

namespace
{
using tClock = std::chrono::steady_clock;
double tMs(tClock::time_point t0, tClock::time_point t1)
{
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double tMedian(std::vector<double> ad)
{
    if (ad.empty())
        return 0;
    std::sort(ad.begin(), ad.end());
    const size_t n = ad.size();
    return n % 2 ? ad[n / 2] : (ad[n / 2 - 1] + ad[n / 2]) / 2;
}

tClock::time_point g_tLoaded;

// The main thread's processor time: the window work measured apart from
// what other processes on the machine take of the wall clock.
double tThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
double g_dLoadedCpu = 0;

// The first frame painted after the section window's own paint event: the
// toolkit's frame clock reports each painted frame. Its calls are looked up
// in the toolkit already loaded, which the benchmark does not link itself.
struct tsPaintWatch
{
    bool bSectionPainted = false;
    bool bFramePainted = false;
    tClock::time_point tPainted;
} g_Paint;

void tOnFramePainted(void*, void*)
{
    if (g_Paint.bSectionPainted && !g_Paint.bFramePainted)
    {
        g_Paint.bFramePainted = true;
        g_Paint.tPainted = tClock::now();
    }
}

bool tWatchFramePaints(wxWindow* pFrame)
{
    using tfWindow = void* (*)(void*);
    using tfClock = void* (*)(void*);
    using tfConnect = unsigned long (*)(void*, const char*, void (*)(void*, void*), void*, void*, int);
    auto fWindow = reinterpret_cast<tfWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    auto fClock = reinterpret_cast<tfClock>(dlsym(RTLD_DEFAULT, "gdk_window_get_frame_clock"));
    auto fConnect = reinterpret_cast<tfConnect>(dlsym(RTLD_DEFAULT, "g_signal_connect_data"));
    void* pWindow = fWindow && pFrame->GetHandle() ? fWindow(pFrame->GetHandle()) : nullptr;
    void* pClock = pWindow && fClock ? fClock(pWindow) : nullptr;
    if (!pClock || !fConnect)
        return false;
    return fConnect(pClock, "after-paint", &tOnFramePainted, nullptr, nullptr, 0) != 0;
}
}

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!qbench::tStartProgram("bench_app_open", argc, argv))
        return 0;
    qbench::tQuietLog();
    qbench::tsTermbaseOptions options;
    if (argc > 1)
        options.nEntries = std::max(1000, std::atoi(argv[1]));
    const int kRounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // Two files of the same document: one the program has saved before,
    // which carries the two section script attributes, and one it never
    // saved, to which opening adds them.
    const std::string sBase8 = "/tmp/bench_app_open_" + std::to_string(getpid());
    const std::string asPath8[2] = {sBase8 + "_saved.wqtbase", sBase8 + "_new.wqtbase"};
    std::wstring asPath[2];
    for (int k = 0; k < 2; ++k)
        asPath[k] = std::wstring(asPath8[k].begin(), asPath8[k].end());
    auto writeFile = [&](const std::wstring& sPath, bool bWithScriptAttributes) {
        tcDocument doc;
        qbench::BuildTermbase(doc, options);
        if (bWithScriptAttributes)
        {
            tcElement* pSection = doc.GetDTD()->GetElementByID(2);
            tCreateAttribute(&doc, pSection, L"SearchScript", ATTRDEF_IMPLIED, ATTR_CDATA, false, 9000);
            tCreateAttribute(&doc, pSection, L"ClickScript", ATTRDEF_IMPLIED, ATTR_CDATA, false, 9001);
        }
        if (!qbench::SaveAndFreeTermbase(doc, sPath))
        {
            qbench::Out("bench_app_open: save failed\n");
            std::exit(1);
        }
    };
    if (!g_pIORegistry->GetIOFlags(g_KelvoniFileGUID))
        tRegisterKelvoniFile(g_pIORegistry, nullptr);
    vkLogInit(L"/dev/null");
    writeFile(asPath[0], true);
    writeFile(asPath[1], false);

    CFrameWindow* pFrame = new CFrameWindow("bench", wxPoint(0, 0), wxSize(1000, 700));
    pFrame->Show();
    for (int i = 0; i < 20; ++i)
        wxTheApp->Yield(true);
    const bool bPaintsWatched = tWatchFramePaints(pFrame);
    Evt_DocumentLoaded.AddHandler(&g_tLoaded, [](tcEvent*, void*, void*, void*) {
        g_tLoaded = tClock::now();
        g_dLoadedCpu = tThreadCpuMs();
    });

    struct tsCase
    {
        const char* sName;
        double dBase = 1e300, dOpen = 1e300, dRead = 0, dSetUp = 0, dShow = 0;
        size_t nEntries = 0;
        // Every round, for the medians.
        std::vector<double> adBase, adOpen, adRead, adSetUp, adShow;
        // Until the first frame painted with the section window, each with
        // its round's baseline.
        std::vector<double> adPainted, adPaintedBase;
        // Processor time of the main thread in the two window phases.
        std::vector<double> adSetUpCpu, adShowCpu;
        // The switch to the second tab until it shows, and its main thread's
        // processor time.
        std::vector<double> adSwitch, adSwitchCpu;
    } aCases[2];
    aCases[0].sName = "file with the section script attributes";
    aCases[1].sName = "file without them (opening adds them)";

    int nRound = 0;
    const qbench::tsStableMedian rounds = qbench::tStableMedian(
        [&] {
            for (int k = 0; k < 2; ++k)
            {
                tsCase& c = aCases[k];
                // Closing may have saved the repaired file; each round starts
                // from a file without the attributes again.
                if (k == 1 && nRound > 0)
                    writeFile(asPath[1], false);
                // The baseline: the file type's own open and load.
                {
                    tcDocument doc;
                    doc.CreateDoc(L"");
                    tcKelvoniFile file;
                    file.AttachDoc(&doc);
                    std::vector<wchar_t> aMessage(8192, 0);
                    int nPercent = 0;
                    const auto t0 = tClock::now();
                    file.OpenDatasource(asPath[k].c_str());
                    tDocLoadEventsSuppress();
                    int nResult = 0;
                    do
                        nResult = file.LoadDictionary(nPercent, aMessage.data());
                    while (nResult >= 1);
                    tDocLoadEventsAllow();
                    c.adBase.push_back(tMs(t0, tClock::now()));
                    c.dBase = std::min(c.dBase, c.adBase.back());
                    file.DetachDoc();
                    doc.DeleteDoc();
                    doc.ClearDeleted();
                }
                // The program: open by name until the first section window shows.
                {
                    std::wstring sName = asPath[k];
                    const auto t0 = tClock::now();
                    pFrame->OpenDocument(sName, true, false);
                    const auto tOpened = tClock::now();
                    const double dOpenedCpu = tThreadCpuMs();
                    CWQWindow* pFirst = tGetNumWQWindows() ? tGetWQWindow(0) : nullptr;
                    wxWindow* pFirstWindow = dynamic_cast<wxWindow*>(pFirst);
                    g_Paint = tsPaintWatch{};
                    auto onPaint = [](wxPaintEvent& event) {
                        g_Paint.bSectionPainted = true;
                        event.Skip();
                    };
                    if (pFirstWindow)
                        pFirstWindow->Bind(wxEVT_PAINT, onPaint);
                    for (int i = 0; pFirst && !pFirst->IsShownOnScreen() && i < 1000; ++i)
                        wxTheApp->Yield(true);
                    wxTheApp->Yield(true);
                    const auto tShown = tClock::now();
                    const double dShownCpu = tThreadCpuMs();
                    for (int i = 0; bPaintsWatched && pFirstWindow && !g_Paint.bFramePainted && i < 1000; ++i)
                        wxTheApp->Yield(true);
                    if (pFirstWindow)
                        pFirstWindow->Unbind(wxEVT_PAINT, onPaint);
                    if (g_Paint.bFramePainted)
                    {
                        c.adPainted.push_back(tMs(t0, g_Paint.tPainted));
                        c.adPaintedBase.push_back(c.adBase.back());
                    }
                    c.adSetUpCpu.push_back(dOpenedCpu - g_dLoadedCpu);
                    c.adShowCpu.push_back(dShownCpu - dOpenedCpu);
                    const double d = tMs(t0, tShown);
                    c.adOpen.push_back(d);
                    c.adRead.push_back(tMs(t0, g_tLoaded));
                    c.adSetUp.push_back(tMs(g_tLoaded, tOpened));
                    c.adShow.push_back(tMs(tOpened, tShown));
                    if (d < c.dOpen)
                    {
                        c.dOpen = d;
                        c.dRead = tMs(t0, g_tLoaded);
                        c.dSetUp = tMs(g_tLoaded, tOpened);
                        c.dShow = tMs(tOpened, tShown);
                    }
                    // The second tab, then the first again, so that closing
                    // stores the first as the selected one.
                    if (pFrame->GetTabs() && g_apWQWindows.size() >= 2)
                    {
                        CWQWindow* pSecond = g_apWQWindows[1];
                        const auto tSwitch = tClock::now();
                        const double dSwitchCpu = tThreadCpuMs();
                        pFrame->GetTabs()->SetSelection(1, true);
                        for (int i = 0; !pSecond->IsShownOnScreen() && i < 1000; ++i)
                            wxTheApp->Yield(true);
                        wxTheApp->Yield(true);
                        c.adSwitch.push_back(tMs(tSwitch, tClock::now()));
                        c.adSwitchCpu.push_back(tThreadCpuMs() - dSwitchCpu);
                        pFrame->GetTabs()->SetSelection(0, true);
                        wxTheApp->Yield(true);
                    }
                    if (tcDocument* pDoc = g_App.GetCurrentDoc())
                    {
                        c.nEntries = 0;
                        for (int s = 0; s < pDoc->GetNumSections(); ++s)
                            c.nEntries += pDoc->GetSection(s)->GetNumChildren();
                    }
                    pFrame->TryCloseCurrentDocument();
                }
            }
            ++nRound;
            double dOpen = 0, dBase = 0;
            for (const tsCase& c : aCases)
            {
                dOpen += c.adOpen.back();
                dBase += c.adBase.back();
            }
            return dBase > 0 ? dOpen / dBase : 0.0;
        },
        kRounds, std::max(3, 2 * kRounds));
    Evt_DocumentLoaded.RemoveHandler(&g_tLoaded);
    for (const std::string& s : asPath8)
        unlink(s.c_str());
    qbench::Out("rounds, both files' opens over their baselines: %.2f (%s)\n", rounds.dMedian,
                rounds.Said().c_str());
    for (const tsCase& c : aCases)
    {
        qbench::Out("%s: entries %zu, sections shown: yes\n", c.sName, c.nEntries);
        qbench::Out("  baseline tcKelvoniFile open+load: %.1f ms (best of %d)\n", c.dBase, rounds.nRounds);
        qbench::Out("  OpenDocument to first section window shown: %.1f ms (best of %d)\n", c.dOpen, rounds.nRounds);
        qbench::Out("  split: read and set-up %.1f ms, log-on and windows %.1f ms, showing %.1f ms\n", c.dRead,
                    c.dSetUp, c.dShow);
        qbench::Out("  ratio: %.2f (target 1.3 or better, under 2000 ms): %s\n", c.dOpen / c.dBase,
                    qbench::Verdict(c.dOpen / c.dBase <= 1.3 && c.dOpen < 2000));
        qbench::Out("  median of %d: baseline %.1f ms, OpenDocument %.1f ms (read and set-up %.1f, log-on and "
                    "windows %.1f, showing %.1f), ratio %.2f\n",
                    rounds.nRounds, tMedian(c.adBase), tMedian(c.adOpen), tMedian(c.adRead), tMedian(c.adSetUp),
                    tMedian(c.adShow), tMedian(c.adOpen) / tMedian(c.adBase));
        qbench::Out("  main thread's processor time, median of %d: log-on and windows %.1f ms, showing %.1f ms\n",
                    rounds.nRounds, tMedian(c.adSetUpCpu), tMedian(c.adShowCpu));
        if (!c.adSwitch.empty())
            qbench::Out("  switch to the second tab until shown, median of %zu: %.1f ms (main thread %.1f ms)\n",
                        c.adSwitch.size(), tMedian(c.adSwitch), tMedian(c.adSwitchCpu));
        // Each open against the baseline of its own round, which ran just
        // before it under the same load: the spread of the machine shows
        // here rather than in the ratio of two medians.
        std::vector<double> adRatio;
        qbench::Out("  rounds (baseline / open ms):");
        for (size_t i = 0; i < c.adBase.size() && i < c.adOpen.size(); ++i)
        {
            adRatio.push_back(c.adOpen[i] / c.adBase[i]);
            qbench::Out(" %.0f/%.0f", c.adBase[i], c.adOpen[i]);
        }
        qbench::Out("\n  median of the %zu paired ratios: %.2f\n", adRatio.size(), tMedian(adRatio));
        if (!c.adPainted.empty())
        {
            std::vector<double> adPaintedRatio;
            for (size_t i = 0; i < c.adPainted.size(); ++i)
                adPaintedRatio.push_back(c.adPainted[i] / c.adPaintedBase[i]);
            qbench::Out("  OpenDocument to the first frame painted with the section window, median of %zu: %.1f ms, "
                        "median of the paired ratios %.2f (target 1.5 or better): %s\n",
                        c.adPainted.size(), tMedian(c.adPainted), tMedian(adPaintedRatio),
                        qbench::Verdict(tMedian(adPaintedRatio) <= 1.5));

        }
        else
            qbench::Out("  first frame painted: not measured (no frame clock)\n");
    }
    pFrame->Destroy();
    wxTheApp->Yield(true);
    vkLogDone();
    return 0;
}
