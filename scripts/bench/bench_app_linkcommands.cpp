// The section window's link dispatcher on 100,000 mixed links (entry links,
// unknown commands, anchors, file links, result pages, media names in other
// case), each run through CSection::OnLinkClicked of a real window, and on
// 100,000 links whose rows do no window work, each against a bare walk that
// copies each link and tests its scheme prefix in the same run; the time per
// kind is printed too. The dispatch-only links and their walk take turns,
// five rounds or more until the median of their ratio holds still; the
// figures are the medians of the rounds. Target: at most 2 us per link.
// Needs a display (run under xvfb-run without one).
#include "vkBenchOut.h"
#include "vkBenchGui.h"
#include "vkBenchFrame.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkLog.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "section/Section.h"
#include "shell/KelvoniLexFrm.h"
#include "services/vkWindowList.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
using tClock = std::chrono::steady_clock;
double tMsSince(tClock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(tClock::now() - t0).count();
}

std::vector<std::wstring> MixedLinks(size_t n, unsigned nEntryID)
{
    const std::wstring aKinds[] = {
        L"vantor://L_wqcmdsep_" + std::to_wstring(nEntryID) + L"/",
        L"vantor://NO_SUCH_COMMAND_wqcmdsep_7/",
        L"vantor://ELEMENT_wqcmdsep_0/",
        L"vantor://ELEMENT_COLLAPSED_wqcmdsep_12/",
        L"vantor://page#anchor",
        L"file:///tmp/page.html",
        L"vantor://audio/a.MP3/",
        L"vantor://FILTEREDX",
        L"vantor://SEARCH_RESULTS_PAGE_wqcmdsep_0/",
        L"vantor://FILTER_CHILD_wqcmdsep_7/",
    };
    std::vector<std::wstring> a;
    a.reserve(n);
    for (size_t i = 0; i < n; ++i)
        a.push_back(aKinds[i % (sizeof aKinds / sizeof aKinds[0])]);
    return a;
}

double Median(std::vector<double> a)
{
    std::sort(a.begin(), a.end());
    return a[a.size() / 2];
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!qbench::tStartProgram("bench_app_linkcommands", argc, argv))
        return 0;
    qbench::tQuietLog();
    vkLogInit(L"/dev/null");
    qbench::tsTermbaseOptions o;
    o.nEntries = 2000;
    CFrameWindow* pFrame = new CFrameWindow("bench", wxPoint(0, 0), wxSize(1000, 700));
    pFrame->Show();
    for (int i = 0; i < 20; ++i)
        wxTheApp->Yield(true);
    tcDocument doc;
    CSection* pWindow = qbench::tOpenTermbaseWindow(pFrame, doc, o);
    auto* pSection = static_cast<tcLanguage*>(doc.GetSection(0));
    const unsigned nEntryID = pSection->GetEntry(0)->GetID();
    pWindow->SetSelectedEntry(nEntryID, true);

    const size_t nLinks = 100000;
    const std::vector<std::wstring> asLinks = MixedLinks(nLinks, nEntryID);
    std::vector<double> aRun, aBase;
    size_t nTaken = 0, nScheme = 0;
    for (int nRound = 0; nRound < 1; ++nRound)
    {
        const auto t0 = tClock::now();
        for (const std::wstring& s : asLinks)
        {
            std::wstring sCopy = s;
            nScheme += sCopy.compare(0, 9, L"vantor://") == 0 ? 1 : 0;
        }
        aBase.push_back(tMsSince(t0));
        const auto t1 = tClock::now();
        for (const std::wstring& s : asLinks)
            nTaken += pWindow->OnLinkClicked(s.c_str()) ? 1 : 0;
        aRun.push_back(tMsSince(t1));
    }
    // Per kind, so that a slow handler shows apart from the dispatch.
    for (size_t k = 0; k < 10; ++k)
    {
        const auto t = tClock::now();
        for (int i = 0; i < 1000; ++i)
            pWindow->OnLinkClicked(asLinks[k].c_str());
        qbench::Out("  %-45ls %8.3f us per link\n", asLinks[k].c_str(), tMsSince(t));
    }
    // The window work the rows of the mix ask for, called without the
    // dispatcher: an entry link re-selects the entry (list row, tree, MRU,
    // bilingual rows), a results-page link rebuilds the page, the rest do
    // nothing here. What the mix costs above this is the dispatch.
    {
        const auto t = tClock::now();
        for (size_t i = 0; i < nLinks; ++i)
        {
            const size_t k = i % 10;
            if (k == 0)
                pWindow->SetSelectedEntry(nEntryID, true);
            else if (k == 8)
                pWindow->SetSearchResultsPage(0);
        }
        const double dWork = tMsSince(t);
        qbench::Out("handler window work of the same mix, no dispatch   %8.1f ms   %6.3f us per link (entry "
                    "re-select and results page, as the rows do them)\n",
                    dWork, dWork * 1000.0 / static_cast<double>(nLinks));
    }
    // Of that, what the toolkit alone takes: the busy cursor that every
    // results page shows until the page is handed to the view, spread over
    // the mix (one link in ten is a results page).
    {
        const auto t = tClock::now();
        for (size_t i = 0; i < nLinks / 10; ++i)
        {
            wxBusyCursor busy;
        }
        const double dBusy = tMsSince(t);
        qbench::Out("of which the toolkit's busy cursor alone            %8.1f ms   %6.3f us per link (floor; "
                    "target at most 2 us per link %s)\n",
                    dBusy, dBusy * 1000.0 / static_cast<double>(nLinks),
                    dBusy * 1000.0 / static_cast<double>(nLinks) <= 2.0 ? "reachable" : "UNREACHABLE");
    }
    // The same count of links whose rows do no window work: the dispatch
    // alone (parse, token check, table, refusal or no-op).
    std::vector<std::wstring> asDispatch;
    for (const std::wstring& sLink : asLinks)
        if (sLink.find(L"L_wqcmdsep_") == std::wstring::npos && sLink.find(L"SEARCH_RESULTS_PAGE") == std::wstring::npos &&
            sLink.find(L"ELEMENT_COLLAPSED") == std::wstring::npos)
            asDispatch.push_back(sLink);
    while (asDispatch.size() < nLinks)
        asDispatch.push_back(asDispatch[asDispatch.size() % 7]);
    std::vector<double> aDispatch, aDispatchBase;
    const qbench::tsStableMedian dispatchRatio = qbench::tStableMedian(
        [&] {
            aDispatchBase.push_back(qbench::tTimeMs([&] {
                for (const std::wstring& sLink : asDispatch)
                {
                    std::wstring sCopy = sLink;
                    nScheme += sCopy.compare(0, 9, L"vantor://") == 0 ? 1 : 0;
                }
            }));
            aDispatch.push_back(qbench::tTimeMs([&] {
                for (const std::wstring& sLink : asDispatch)
                    nTaken += pWindow->OnLinkClicked(sLink.c_str()) ? 1 : 0;
            }));
            return aDispatchBase.back() > 0 ? aDispatch.back() / aDispatchBase.back() : 0.0;
        },
        5, 15);
    const double dDispatch = Median(aDispatch);
    const double dDispatchBase = Median(aDispatchBase);
    const double dDispatchPer = dDispatch * 1000.0 / static_cast<double>(nLinks);
    qbench::Out("OnLinkClicked, 100,000 dispatch-only links   median %8.1f ms   %6.3f us per link   baseline (copy and "
                "prefix test) %6.2f ms   ratio %6.1f   target at most 2 us per link %s\n",
                dDispatch, dDispatchPer, dDispatchBase, dDispatchBase > 0 ? dDispatch / dDispatchBase : 0.0,
                dDispatchPer <= 2.0 ? "met" : "MISSED");
    const double dRun = Median(aRun);
    const double dBase = Median(aBase);
    const double dPerLink = dRun * 1000.0 / static_cast<double>(nLinks);
    qbench::Out("links: %zu per round (full mix: 1 round, dispatch-only: %s)\n", nLinks,
                dispatchRatio.Said().c_str());
    qbench::Out("OnLinkClicked, 100,000 mixed links (one round) %8.1f ms   %6.3f us per link   baseline (copy and "
                "prefix test) %6.2f ms   ratio %6.1f   target at most 2 us per link %s\n",
                dRun, dPerLink, dBase, dBase > 0 ? dRun / dBase : 0.0, dPerLink <= 2.0 ? "met" : "MISSED");

    qbench::tCloseTermbaseWindow(pWindow, doc);
    pFrame->Destroy();
    wxTheApp->Yield(true);
    vkLogDone();
    return 0;
}
