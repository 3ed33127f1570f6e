// Tags and entry-list actions over the shared 100,000-entry termbase opened
// in the program's frame:
// - tag every listed row, then invert the tags, against std::sort of the
//   same IDs (targets: at most 3 times the sort and 50 ms);
// - the action driver with an action that does nothing, against a plain
//   loop calling it (target: at most 5 us per entry more);
// - a text and HTML line export of 50,000 entries, against the two
//   renderers alone (target: at most 10 % outside the renderers).
// Needs a display (run under xvfb-run without one).
#include "vkBenchFrame.h"
#include "vkBenchGui.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "commands/vkController.h"
#include "commands/vkEntryExportActions.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "services/vkEntryHelpers.h"
#include "section/Section.h"
#include "shell/KelvoniLexFrm.h"
#include "services/vkWindowList.h"

#include <wx/app.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <unistd.h>

namespace
{
volatile long g_nSink = 0;

class tcNoOpAction : public tcActionEntries
{
public:
    void DoStuffToEntry(tcDocument*, tcEntry* pEntry, int) override { g_nSink = g_nSink + (pEntry ? 1 : 0); }
};
} // namespace

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!qbench::tStartProgram("bench_app_tags", argc, argv))
        return 0;
    vkLogInit(L"/dev/null");
    tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int) { return wxYES; });

    const std::string sPath8 = "/tmp/bench_app_tags_" + std::to_string(getpid()) + ".wqtbase";
    const std::wstring sPath(sPath8.begin(), sPath8.end());
    {
        tcDocument doc;
        qbench::BuildTermbase(doc, qbench::tsTermbaseOptions());
        if (!qbench::SaveAndFreeTermbase(doc, sPath))
        {
            std::printf("bench_app_tags: save failed\n");
            return 1;
        }
    }
    CFrameWindow* pFrame = qbench::tOpenInFrame("bench_app_tags", sPath8);
    if (!pFrame)
        return 1;
    tcDocument* pDoc = g_App.GetDoc();
    tcNode* pSectionNode = pDoc->GetDictionary()->GetSection(0);
    CSection* pWindow = pFrame->GetSectionWindow(pSectionNode);
    if (!pWindow)
    {
        std::printf("bench_app_tags: no section window\n");
        return 1;
    }
    const size_t nRows = pWindow->m_apSorted.size();
    std::printf("rows listed in the first section: %zu\n", nRows);

    // 1. Tag all, then invert, in every section window (the Edit menu's
    // commands 0 and 3), against sorting the same IDs.
    std::vector<CSection*> apWindows;
    for (tiSectionFace* p : CController::GetAllSectionWindows())
        apWindows.push_back(static_cast<CSection*>(p));
    std::vector<unsigned> anIDs;
    for (CSection* pW : apWindows)
        for (size_t i = 0; i < pW->m_apSorted.size(); ++i)
            if (tcNode* p = pW->GetSortedEntryAt(static_cast<unsigned>(i)))
                anIDs.push_back(p->GetID());
    std::shuffle(anIDs.begin(), anIDs.end(), std::mt19937(7));
    const double dSort = qbench::tBestMs(5, [&] {
        std::vector<unsigned> an = anIDs;
        std::sort(an.begin(), an.end());
        g_nSink = g_nSink + static_cast<long>(an.front());
    });
    CController controller;
    const double dTags = qbench::tBestMs(5, [&] {
        for (CSection* pW : apWindows)
        {
            pW->ClearAllTags();
            controller.DoSectionCommand(pW, 0);
            controller.DoSectionCommand(pW, 3);
            g_nSink = g_nSink + static_cast<long>(pW->m_anTagged.size());
        }
    });
    std::printf("section windows: %zu, rows tagged: %zu\n", apWindows.size(), anIDs.size());
    std::printf("std::sort of %zu shuffled IDs: %.2f ms\n", anIDs.size(), dSort);
    std::printf("tag all + invert: %.2f ms, ratio %.2f   targets <= 3x and <= 50 ms: %s\n", dTags,
                dSort > 0 ? dTags / dSort : 0.0, dTags <= 3 * dSort && dTags <= 50 ? "met" : "MISSED");
    for (CSection* pW : apWindows)
        pW->ClearAllTags();

    // 2. The driver against a plain loop.
    std::vector<tcEntry*> apAll;
    pWindow->GetAllEntries(apAll);
    tcNoOpAction action;
    const double dLoop = qbench::tBestMs(3, [&] {
        for (tcEntry* p : apAll)
            action.DoStuffToEntry(pDoc, p, 0);
    });
    tcProgress silent;
    const double dDriver = qbench::tBestMs(3, [&] { tDoStuff_Generic(pDoc, apAll, &action, nullptr, &silent); });
    const double dPerEntryUs = apAll.empty() ? 0.0 : (dDriver - dLoop) * 1000.0 / static_cast<double>(apAll.size());
    std::printf("plain loop over %zu entries: %.2f ms\n", apAll.size(), dLoop);
    std::printf("tDoStuff_Generic: %.2f ms, overhead %.3f us per entry   target <= 5 us: %s\n", dDriver, dPerEntryUs,
                dPerEntryUs <= 5.0 ? "met" : "MISSED");

    // 3. A text and HTML line export of 50,000 entries against the renderers.
    std::vector<tcEntry*> ap50(apAll.begin(), apAll.begin() + static_cast<long>(std::min<size_t>(50000, apAll.size())));
    tcLanguage* pLanguage = static_cast<tcLanguage*>(pSectionNode);
    auto fnRender = [&] {
        size_t n = 0;
        for (tcEntry* p : ap50)
        {
            n += tExportNodeAsText(pLanguage, p).size();
            n += pWindow->GetEntryHTML(p, true).size();
        }
        g_nSink = g_nSink + static_cast<long>(n);
    };
    const std::string sOut = "/tmp/bench_app_tags_" + std::to_string(getpid());
    auto fnExport = [&] {
        tcActionEntriesBatch batch;
        auto pText = std::make_unique<tcEntryListActionExport>(pWindow, EXPORT_LINE_TEXT, true);
        auto pHTML = std::make_unique<tcEntryListActionExport>(pWindow, EXPORT_LINE_HTML, true);
        pText->OpenFile(wxString(sOut + ".txt").ToStdWstring());
        pHTML->OpenFile(wxString(sOut + ".html").ToStdWstring());
        batch.m_apActions.push_back(std::move(pText));
        batch.m_apActions.push_back(std::move(pHTML));
        tDoStuff_Generic(pDoc, ap50, &batch, nullptr, &silent);
    };
    // Interleaved, best of each: the machine's load shifts between runs.
    double dRender = 1e300, dExport = 1e300;
    for (int r = 0; r < 3; ++r)
    {
        dRender = std::min(dRender, qbench::tTimeMs(fnRender));
        dExport = std::min(dExport, qbench::tTimeMs(fnExport));
    }
    unlink((sOut + ".txt").c_str());
    unlink((sOut + ".html").c_str());
    const double dOutside = dExport > 0 ? (dExport - dRender) / dExport : 0.0;
    std::printf("text + HTML renderers alone over %zu entries: %.1f ms\n", ap50.size(), dRender);
    std::printf("text + HTML line export: %.1f ms, %.1f %% outside the renderers   target <= 10 %%: %s\n", dExport,
                dOutside * 100.0, dOutside <= 0.10 ? "met" : "MISSED");

    pFrame->TryCloseCurrentDocument();
    pFrame->Destroy();
    wxTheApp->Yield(true);
    vkLogDone();
    return 0;
}
