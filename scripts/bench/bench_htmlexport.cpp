// HTML export speed on the shared termbase of 100,000 entries in two
// sections, against the native save of the same document measured in the
// same run:
//  1. the one-file HTML export of both sections (target: within 3x of the
//     save and under 3 s);
//  2. the preview path: each entry alone through WriteArticle into a memory
//     stream with a preview generator, in entries per second (target:
//     20,000/s or more, and a per-entry cost within 1.5x of the per-entry
//     cost inside the whole export).
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "export/vkExportFormatted.h"
#include "export/vkExportHTML.h"
#include "export/vkHTMLGenerator.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkExportOptions.h"
#include "io/vkKelvoniFile.h"

#include <wx/init.h>
#include <wx/mstream.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace qbench;

namespace
{
long long tFileSize(const std::string& s)
{
    struct stat st;
    return stat(s.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}
}

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    g_sDataPath = ".";
    const std::string sBase = "/tmp/bench_htmlexport_" + std::to_string(getpid());

    tcDocument doc;
    BuildTermbase(doc);
    tcDictionary* pDict = doc.GetDictionary();
    std::vector<tcLanguage*> aSections;
    size_t nEntries = 0;
    for (tcNode* p : pDict->GetChildren())
        if (p->IsKindOfClass(NODE_SECTION))
        {
            aSections.push_back(static_cast<tcLanguage*>(p));
            nEntries += p->GetNumChildren();
        }

    // Rounds of the baseline and the export, taking turns, until the median
    // of their ratio holds still (three or more, at most four); the best of
    // each is the figure.
    const std::string sNative8 = sBase + ".wqdict";
    double dSave = 1e300;
    long long nNativeBytes = 0;
    SExportOptions options;
    tsHTMLOptions html;
    double dExport = 1e300;
    long long nHTMLBytes = 0;
    int nResult = 1;
    bool bSaveFailed = false;
    qbench::tStableMedian(
        [&] {
            // Baseline: the native save.
            double dRoundSave = 0;
            {
                tcKelvoniFile file;
                file.AttachDoc(&doc);
                auto t0 = std::chrono::steady_clock::now();
                const int n = file.SaveAs(std::wstring(sNative8.begin(), sNative8.end()).c_str(), nullptr);
                dRoundSave = tMs(t0);
                file.DetachDoc();
                bSaveFailed = bSaveFailed || n < 0;
            }
            nNativeBytes = tFileSize(sNative8);
            unlink(sNative8.c_str());
            dSave = std::min(dSave, dRoundSave);

            // 1. The one-file export of both sections.
            auto t0 = std::chrono::steady_clock::now();
            for (size_t i = 0; i < aSections.size(); ++i)
            {
                const std::string s = sBase + "_" + std::to_string(i) + ".html";
                if (tExportHTMLSection(&doc, aSections[i], options, html, std::wstring(s.begin(), s.end())) != 1)
                    nResult = -1;
            }
            const double dRoundExport = tMs(t0);
            dExport = std::min(dExport, dRoundExport);
            nHTMLBytes = 0;
            for (size_t i = 0; i < aSections.size(); ++i)
            {
                const std::string s = sBase + "_" + std::to_string(i) + ".html";
                nHTMLBytes += tFileSize(s);
                unlink(s.c_str());
            }
            return dRoundSave > 0 ? dRoundExport / dRoundSave : 0.0;
        },
        3, 4);
    if (bSaveFailed)
    {
        std::printf("save failed\n");
        return 1;
    }

    // 2. The preview path, entry by entry.
    // The best of three runs or more, until their median holds still.
    unsigned long long nPreviewBytes = 0;
    const double dPreview = qbench::tBestMs(3, [&] {
        tcHTMLGenerator gen;
        gen.m_bPreview = true;
        tcExportFormatted exporter;
        nPreviewBytes = 0;
        for (tcLanguage* pSection : aSections)
            for (tcNode* p : pSection->GetChildren())
            {
                if (!p->IsKindOfClass(NODE_ENTRY))
                    continue;
                wxMemoryOutputStream mem;
                exporter.Init(&mem, &options, &gen);
                exporter.WriteArticle(static_cast<tcEntry*>(p));
                exporter.Done();
                nPreviewBytes += mem.GetLength();
            }
    });
    doc.DeleteDoc();
    doc.ClearDeleted();

    const double dPerEntryExport = dExport * 1000.0 / double(nEntries);
    const double dPerEntryPreview = dPreview * 1000.0 / double(nEntries);
    const double dRate = dPreview > 0 ? double(nEntries) / (dPreview / 1000.0) : 0.0;
    std::printf("entries: %zu in %zu sections; native file %.1f MB, HTML %.1f MB\n", nEntries, aSections.size(),
                double(nNativeBytes) / 1e6, double(nHTMLBytes) / 1e6);
    std::printf("native save (baseline): %8.1f ms\n", dSave);
    std::printf("HTML export, one file:  %8.1f ms  (target < 3000 ms): %s, result %d\n", dExport,
                qbench::Verdict(dExport < 3000), nResult);
    std::printf("export / save: %.2f  (target <= 3): %s\n", dSave > 0 ? dExport / dSave : 0.0,
                qbench::Verdict(dSave > 0 && dExport / dSave <= 3));
    std::printf("preview, entry by entry: %8.1f ms, %.0f entries/s  (target >= 20000/s): %s, %.1f MB\n", dPreview, dRate,
                qbench::Verdict(dRate >= 20000), double(nPreviewBytes) / 1e6);
    std::printf("per entry: preview %.2f us, inside the export %.2f us; preview / export: %.2f  (target <= 1.5): %s\n",
                dPerEntryPreview, dPerEntryExport, dPerEntryExport > 0 ? dPerEntryPreview / dPerEntryExport : 0.0,
                qbench::Verdict(dPerEntryExport > 0 && dPerEntryPreview / dPerEntryExport <= 1.5));

    std::printf("peak memory: %.1f MB\n", double(PeakKiB()) / 1024.0);
    return nResult == 1 ? 0 : 1;
}
