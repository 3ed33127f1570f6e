// The section preview page on a generated document of 50,000 entries (about
// 25 nodes each) in two sections with two style sets, a screen 2,000 pixels
// high in the full layout and MaxPreviewEntries 100: one page is the
// selected entry, its second style set and the 100 entries after it. Timed
// per build and per written entry against the plain formatted exporter
// writing the same 101 entries to one stream in the same run (target: at
// most 1.5 times the exporter, and under 100 ms).
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "export/vkExportFormatted.h"
#include "export/vkFormattedExporterRegistry.h"
#include "export/vkHTMLGenerator.h"
#include "export/vkSortedEntry.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkExportOptions.h"
#include "preview/vkSectionPreview.h"

#include <wx/init.h>
#include <wx/mstream.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace qbench;

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    g_sDataPath = ".";
    tSetPreviewScreenHeight(2000);

    tcDocument doc;
    tsTermbaseOptions o;
    o.nEntries = 50000;
    o.nSenses = 8;
    o.nSubentries = 2;
    BuildTermbase(doc, o);
    doc.AddStyleSet(tCloneStyleSet(doc.GetStyleSet(0), L"Second"));
    doc.SetCurrentStyleSet(0);
    auto* pSection = static_cast<tcLanguage*>(doc.GetDictionary()->GetChildren().front());
    std::vector<std::unique_ptr<tcSortedEntry>> apRows;
    std::vector<tcSortedEntry*> apList;
    for (tcNode* p : pSection->GetChildren())
        if (p->IsKindOfClass(NODE_ENTRY))
        {
            apRows.push_back(std::make_unique<tcSortedEntry>(static_cast<tcEntry*>(p)));
            apList.push_back(apRows.back().get());
        }
    const int nSelected = static_cast<int>(apList.size() / 2);

    tsSectionPreview page;
    page.Section.pDoc = &doc;
    page.Section.pLanguage = pSection;
    page.Section.pSelectedEntry = apList[static_cast<size_t>(nSelected)]->GetEntry();
    page.Section.bPreviewAllStyleSets = true;
    page.pSectionNode = pSection;
    page.papSorted = &apList;
    page.nSelectedRow = nSelected;
    page.bFullLayout = true;
    page.nMaxPreviewEntries = 100;
    page.Settings.nMaxRefreshTime = 120000;

    // Best of ten alternating rounds of both, so that a busy moment of the
    // machine does not decide the ratio. The baseline writes with the export
    // option the page uses (click-to-select, on by default), so that the
    // ratio is the page's own cost; both are also timed with it off.
    std::printf("document: %zu entries in the section, selected row %d\n", apList.size(), nSelected);
    for (bool bClick : {true, false})
    {
        page.bClickToSelect = bClick;
        double dPage = 1e30, dPlain = 1e30;
        size_t nPageBytes = 0, nPlainBytes = 0;
        // Rounds of both, taking turns, until the median of their ratio
        // holds still (ten or more).
        qbench::tStableMedian(
            [&] {
                std::string sPage;
                auto t0 = std::chrono::steady_clock::now();
                tCreateSectionPreviewHtml(page, sPage, false, false);
                const double dRoundPage = tMs(t0);
                dPage = std::min(dPage, dRoundPage);
                nPageBytes = sPage.size();

                t0 = std::chrono::steady_clock::now();
                {
                    SExportOptions options;
                    options.bClickToSelect = bClick;
                    tcHTMLGenerator generator;
                    wxMemoryOutputStream stream;
                    tcExportFormatted* pExporter = tAllocCurrentSelectedExporter(&doc);
                    pExporter->Init(&stream, &options, &generator);
                    pExporter->SetLanguage(pSection);
                    for (int i = nSelected; i <= nSelected + 100; ++i)
                        pExporter->WriteArticle(apList[static_cast<size_t>(i)]->GetEntry());
                    pExporter->Done();
                    tDelExporter(pExporter);
                    nPlainBytes = stream.GetLength();
                }
                const double dRoundPlain = tMs(t0);
                dPlain = std::min(dPlain, dRoundPlain);
                return dRoundPlain > 0 ? dRoundPage / dRoundPlain : 0.0;
            },
            10, 30);
        const size_t nWritten = page.apWritten.size();
        std::printf("-- click-to-select %s\n", bClick ? "on (default)" : "off");
        std::printf("page: %zu entries written (%d following, %d extra style set), %.1f KB\n", nWritten,
                    page.nFollowingCount, page.nExtraRenders, double(nPageBytes) / 1024.0);
        std::printf("plain exporter (baseline): %8.2f ms for 101 entries, %.1f us/entry, %.1f KB\n", dPlain,
                    dPlain * 1000.0 / 101.0, double(nPlainBytes) / 1024.0);
        std::printf("CreatePreviewHtml:         %8.2f ms per build, %.1f us/entry\n", dPage,
                    dPage * 1000.0 / double(nWritten ? nWritten : 1));
        std::printf("ratio page/plain: %.2fx (target <= 1.50x): %s; page under 100 ms: %s\n", dPage / dPlain,
                    qbench::Verdict(dPage / dPlain <= 1.5), qbench::Verdict(dPage < 100.0));

    }
    doc.DeleteDoc();
    doc.ClearDeleted();
    return 0;
}
