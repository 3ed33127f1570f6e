// The common entry renderer on a generated document of 50,000 entries (about
// 25 nodes each) in two sections, against the one-file HTML export of the
// same entries measured in the same run:
//  1. Entry2HTML over 10,000 entries, entries per second, as a ratio of the
//     export's per-entry rate (target >= 0.7, and >= 7,000 entries/s);
//  2. the same 10,000 entries split over 8 threads (the renderer is
//     serialised, so the target is a total time within 10% of one thread);
//  3. repeated-value highlights of one entry with 500 same-type nodes of 5
//     text attributes each (target < 50 ms).
// The export and the highlights are each the best of three runs or more,
// until their median holds still; 1 and 2 take turns, five rounds or more
// until the median of their ratio holds still, the best of each the figure.
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "export/vkExportHTML.h"
#include "export/vkHTMLGenerator.h"
#include "model/vkHighlight.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkExportOptions.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "preview/vkEntry2HTML.h"
#include "preview/vkPreviewDisplay.h"

#include <wx/init.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <algorithm>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qbench;

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    g_sDataPath = ".";
    const std::string sBase = "/tmp/bench_entry2html_" + std::to_string(getpid());

    tcDocument doc;
    tsTermbaseOptions o;
    o.nEntries = 50000;
    o.nSenses = 8;
    o.nSubentries = 2;
    BuildTermbase(doc, o);
    std::vector<tcLanguage*> aSections;
    std::vector<tcEntry*> aEntries;
    size_t nAll = 0;
    for (tcNode* p : doc.GetDictionary()->GetChildren())
        if (p->IsKindOfClass(NODE_SECTION))
        {
            aSections.push_back(static_cast<tcLanguage*>(p));
            for (tcNode* e : p->GetChildren())
                if (e->IsKindOfClass(NODE_ENTRY))
                {
                    ++nAll;
                    if (aEntries.size() < 10000)
                        aEntries.push_back(static_cast<tcEntry*>(e));
                }
        }

    // Baseline: the one-file export of every entry.
    SExportOptions options;
    tsHTMLOptions html;
    const double dExport = tBestMs(3, [&] {
        for (size_t i = 0; i < aSections.size(); ++i)
        {
            const std::string s = sBase + "_" + std::to_string(i) + ".html";
            tExportHTMLSection(&doc, aSections[i], options, html, std::wstring(s.begin(), s.end()));
            unlink(s.c_str());
        }
    });
    const double dExportRate = dExport > 0 ? double(nAll) / (dExport / 1000.0) : 0.0;

    // 1. One thread, and 2. eight threads sharing the same entries; each the
    // best of five alternating rounds or more, so that a busy moment of the
    // machine does not decide the ratio.
    const SFormat format;
    size_t nBytes = 0;
    double dOne = 1e30, dEight = 1e30;
    tStableMedian(
        [&] {
            nBytes = 0;
            const double d1 = tTimeMs([&] {
                for (tcEntry* p : aEntries)
                {
                    std::string s;
                    Entry2HTML(s, p, format, nullptr, 0, 0, false, nullptr, nullptr);
                    nBytes += s.size();
                }
            });
            const double d8 = tTimeMs([&] {
                std::vector<std::thread> aThreads;
                for (size_t t = 0; t < 8; ++t)
                    aThreads.emplace_back([&, t] {
                        for (size_t i = t; i < aEntries.size(); i += 8)
                        {
                            std::string s;
                            Entry2HTML(s, aEntries[i], format, nullptr, 0, 0, false, nullptr, nullptr);
                        }
                    });
                for (auto& th : aThreads)
                    th.join();
            });
            dOne = std::min(dOne, d1);
            dEight = std::min(dEight, d8);
            return d1 > 0 ? d8 / d1 : 0.0;
        },
        5, 15);
    const double dRate = dOne > 0 ? double(aEntries.size()) / (dOne / 1000.0) : 0.0;

    // 3. Repeated values in one large entry.
    tcDTD* pDTD = doc.GetDTD();
    auto* pType = new tcElement(pDTD);
    pType->SetName(L"BenchField");
    pType->SetID(9100);
    pType->SetClass(NODE_NODE);
    pDTD->AddElementLoad(pType);
    for (unsigned a = 0; a < 5; ++a)
    {
        auto* pAttr = new tcAttribute(pType);
        pAttr->SetID(9101 + a);
        pAttr->SetType(ATTR_CDATA);
        pAttr->SetName((L"F" + std::to_wstring(a)).c_str());
        pType->AddAttribute(pAttr);
    }
    tcEntry* pBig = aEntries.front();
    for (int i = 0; i < 500; ++i)
    {
        tcNode* pNode = doc.AllocateElementByID(9100, true, true);
        for (unsigned a = 0; a < 5; ++a)
            pNode->SetAttributeSByID(9101 + a, (L"value " + std::to_wstring((i * 7 + a) % 50)).c_str());
        pBig->AddChildLast(pNode);
    }
    tsPreviewSection section;
    section.pDoc = &doc;
    section.pLanguage = aSections.front();
    section.bHighlightDuplicates = true;
    std::vector<tsHighlight> aHighlights;
    const double dDup = tBestMs(3, [&] {
        aHighlights.clear();
        tAddHighlights(section, pBig, aHighlights);
    });

    doc.DeleteDoc();
    doc.ClearDeleted();
    std::printf("entries: %zu in %zu sections, %zu rendered (%.1f MB)\n", nAll, aSections.size(), aEntries.size(),
                double(nBytes) / 1e6);
    std::printf("HTML export (baseline): %8.1f ms, %.0f entries/s\n", dExport, dExportRate);
    std::printf("Entry2HTML, one thread: %8.1f ms, %.0f entries/s (target >= 7000/s); ratio to export %.2f "
                "(target >= 0.7): %s\n",
                dOne, dRate, dExportRate > 0 ? dRate / dExportRate : 0.0,
                qbench::Verdict(dRate >= 7000 && dExportRate > 0 && dRate / dExportRate >= 0.7));
    std::printf("Entry2HTML, 8 threads:  %8.1f ms; 8 threads / one: %.2f (target <= 1.10): %s\n", dEight,
                dOne > 0 ? dEight / dOne : 0.0, qbench::Verdict(dOne > 0 && dEight / dOne <= 1.10));
    std::printf("duplicate highlights, 500 nodes x 5 attributes: %.1f ms, %zu records (target < 50 ms): %s\n", dDup,
                aHighlights.size(), qbench::Verdict(dDup < 50));

    return 0;
}
