// Times the value and character tables of every field of the shared
// 100,000-entry termbase against a plain walk that reads every attribute
// value in the same run (target: each under 10 s and at most 3 times the
// walk), and the field distribution of a 10,000-entry section (target:
// under 2 s), with its page size and the time the web view takes to load it.
#include "vkBenchGui.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "preview/vkHtmlProvider.h"
#include "statistics/vkStatsClick.h"
#include "statistics/vkStatsDocPages.h"
#include "statistics/vkStatsView.h"

#include <wx/frame.h>
#include <wx/utils.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{
using qbench::Out;

// Reports nothing and never cancels, as a batch run does.
struct tcSilent : tcProgress
{
};

// Registers its document with the application, takes the walk as the common base, then times both
// tables against it. The walk comes first because both verdicts divide by or multiply its time.
void BenchInventories()
{
    tcDocument doc;
    qbench::BuildTermbase(doc);
    g_App.AppSetDoc(&doc);
    tcNode* pRoot = doc.GetDocumentRoot();
    // The floor: one walk reading every attribute value, counting nothing.
    size_t nChars = 0;
    const double dWalk = qbench::tBestMs(3, [&] {
        // An explicit stack replaces recursion, so depth costs heap rather than call stack.
        // Siblings come off in reverse, which a plain sum doesn't notice.
        std::vector<tcNode*> aStack{pRoot};
        while (!aStack.empty())
        {
            tcNode* p = aStack.back();
            aStack.pop_back();
            for (tcNode* c : p->GetChildren())
                aStack.push_back(c);
            // A node without an element has no attributes to read, but its children are already on
            // the stack and still get visited.
            if (tcElement* e = p->GetElement())
                for (unsigned k = 0; k < e->GetNumAttributes(); ++k)
                    nChars += p->GetAttributeDisplayAsString(e->GetAttribute(static_cast<int>(k)), L",").size();
        }
    });
    tcSilent silent;
    size_t nValues = 0, nCharacters = 0;
    const double dValues = qbench::tBestMs(3, [&] {
        // A fresh string in each run makes every run pay for growing the buffer, and leaves the
        // size of one page rather than three.
        std::string s;
        tStatsAppendAllValues(&doc, s, &silent);
        nValues = s.size();
    });
    const double dCharacters = qbench::tBestMs(3, [&] {
        std::string s;
        tStatsAppendAllCharacters(&doc, s, &silent);
        nCharacters = s.size();
    });
    Out("Plain walk reading every attribute value (%zu characters): %.0f ms\n", nChars, dWalk);
    // The two targets are judged separately: with a walk of 400 ms, a table of 1300 ms meets the
    // first but misses the second, at ratio 3.25.
    Out("SHOW_VALUES, every field, one walk: %.0f ms (%zu page bytes), ratio %.2f; targets under 10000 ms: %s, "
        "at most 3x: %s\n",
        dValues, nValues, dValues / dWalk, dValues < 10000 ? "met" : "MISSED", dValues <= 3 * dWalk ? "met" : "MISSED");
    Out("SHOW_CHARACTERS, every field and the texts, one walk: %.0f ms (%zu page bytes), ratio %.2f; targets under "
        "10000 ms: %s, at most 3x: %s\n",
        dCharacters, nCharacters, dCharacters / dWalk, dCharacters < 10000 ? "met" : "MISSED",
        dCharacters <= 3 * dWalk ? "met" : "MISSED");
    // The document is local to this function, so the application must let go of it before it is
    // destroyed.
    g_App.AppSetDoc(nullptr);
}

void BenchFieldDistribution()
{
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    // The count covers the whole termbase; split over its two sections, it gives the measured one
    // 10,000 entries.
    o.nEntries = 20000;
    qbench::BuildTermbase(doc, o);
    tcNode* pSection = doc.GetSection(0);
    tcStatsView view(&doc, nullptr);
    std::string sPage;
    const double dSection = qbench::tBestMs(3, [&] {
        // The string outlives the timed runs because the web view loads it below; without
        // clearing, each run would append another page.
        sPage.clear();
        StatsViewAppendPageHeader(sPage);
        DoStatsFieldDistribution_Section(&view, sPage, pSection);
        sPage += "</body></html>";
    });
    Out("Field distribution of a %zu-entry section: %.0f ms, %zu page bytes; target under 2000 ms: %s\n",
        pSection->GetChildren().size(), dSection, sPage.size(), dSection < 2000 ? "met" : "MISSED");

    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1200, 800));
    CHtmlProvider* pView = CreateHTMLWindow(pFrame, nullptr, nullptr, nullptr, 2);
    pView->SetSize(0, 0, 1200, 800);
    pFrame->Show();
    if (!pView->SupportsScripts())
        Out("  web view: not available\n");
    else
    {
        // A small page goes first, so that starting the web engine is not counted as load time. If
        // it doesn't answer within 30 seconds, the measurement goes ahead anyway.
        pView->SetPage8("<html><body>start</body></html>");
        const auto tReady = std::chrono::steady_clock::now();
        while (pView->RunScriptWithResult("document.body.innerText") != "start" &&
               std::chrono::steady_clock::now() - tReady < std::chrono::seconds(30))
            wxYield();
        const auto t0 = std::chrono::steady_clock::now();
        pView->SetPage8(sPage);
        std::string sCount;
        while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(60))
        {
            // No main loop runs here, so events are handled by hand between polls.
            wxYield();
            sCount = pView->RunScriptWithResult(
                "document.readyState == 'complete' ? String(document.querySelectorAll('div[style*=absolute]').length) : ''");
            // An empty result means the page is still loading. "0" can come from the start page,
            // which is complete but has no plot columns, so both keep the loop waiting, up to 60
            // seconds.
            if (!sCount.empty() && sCount != "0")
                break;
        }
        Out("  web view load of that page: %.0f ms (%s plot columns)\n",
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(), sCount.c_str());
    }
    // The view goes before its parent frame, while that frame still exists.
    DeleteHTMLWindow(pView);
    pFrame->Destroy();
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    if (!qbench::tStartProgram("bench_app_statslinks", argc, argv))
        return 0;
    qbench::tQuietLog();
    vkLogInit(L"/dev/null");
    BenchInventories();
    BenchFieldDistribution();
    // This program has its own main instead of the library's entry point, so it has to shut
    // wxWidgets down itself.
    wxEntryCleanup();
    return 0;
}
