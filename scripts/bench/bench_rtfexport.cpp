// RTF export speed and memory on one section of 50,000 entries of the
// shared generated termbase (100,000 entries in two sections), against the
// HTML export of the same section and the native save of the same document,
// measured in the same run, each the best of rounds that take turns (three
// or more, until their median ratio holds still). The body of
// an RTF file is held in memory until its header is written, so the peak
// memory growth of the export is printed against the size of the body.
// Targets: under 2 s, within 1.5 times the HTML export, memory growth at
// most 1.5 times the body.
#include "vkBenchOut.h"
#include "export/vkExportFormatted.h"
#include "export/vkExportHTML.h"
#include "export/vkHTMLGenerator.h"
#include "export/vkRTFGenerator.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkKelvoniFile.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include <wx/init.h>
#include <wx/mstream.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace qbench;

namespace
{
// The resident set now, in KiB.
long CurrentKiB()
{
    long nPages = 0, nResident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(f, "%ld %ld", &nPages, &nResident) != 2)
            nResident = 0;
        std::fclose(f);
    }
    return nResident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Samples the resident set every millisecond while it lives.
class tcMemorySampler
{
public:
    tcMemorySampler() : m_nStart(CurrentKiB()), m_nMax(m_nStart)
    {
        m_Thread = std::thread([this] {
            while (!m_bStop)
            {
                m_nMax = std::max(m_nMax.load(), CurrentKiB());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    // The largest growth seen, in KiB.
    long Stop()
    {
        m_bStop = true;
        m_Thread.join();
        m_nMax = std::max(m_nMax.load(), CurrentKiB());
        return m_nMax - m_nStart;
    }

private:
    long m_nStart;
    std::atomic<long> m_nMax;
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};

long long FileSize(const std::string& sPath)
{
    struct stat st;
    return stat(sPath.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

struct tsRTFRun
{
    double fMs = 0;
    long nGrowthKiB = 0;
    long long nFileBytes = 0;
    long long nBodyBytes = 0;
};

tsRTFRun ExportRTF(tcLanguage* pSection, const std::string& sPath8)
{
    tsRTFRun r;
    const std::wstring sPath(sPath8.begin(), sPath8.end());
    tcMemorySampler memory;
    const auto t0 = std::chrono::steady_clock::now();
    {
        tcRTFGenerator generator;
        tcExportFormatted exporter;
        SExportOptions options;
        exporter.Init(sPath.c_str(), &options, &generator);
        if (!exporter.IsOpen())
            return r;
        exporter.Export(pSection);
        // Until Done the generator writes into the exporter's memory stream:
        // the body.
        if (auto* pBody = dynamic_cast<wxMemoryOutputStream*>(generator.m_pStream))
            r.nBodyBytes = static_cast<long long>(pBody->GetLength());
        exporter.Done();
    }
    r.fMs = tMs(t0);
    r.nGrowthKiB = memory.Stop();
    r.nFileBytes = FileSize(sPath8);
    return r;
}

double ExportHTML(tcDocument& doc, tcLanguage* pSection, const std::string& sPath8)
{
    const std::wstring sPath(sPath8.begin(), sPath8.end());
    SExportOptions options;
    tsHTMLOptions html;
    const auto t0 = std::chrono::steady_clock::now();
    const int n = tExportHTMLSection(&doc, pSection, options, html, sPath);
    const double f = tMs(t0);
    return n < 0 ? -1 : f;
}

double SaveNative(tcDocument& doc, const std::string& sPath8)
{
    const std::wstring sPath(sPath8.begin(), sPath8.end());
    tcKelvoniFile file;
    file.AttachDoc(&doc);
    const auto t0 = std::chrono::steady_clock::now();
    const int n = file.SaveAs(sPath.c_str(), nullptr);
    const double f = tMs(t0);
    file.DetachDoc();
    return n < 0 ? -1 : f;
}
}

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    g_sDataPath = ".";
    const std::string sBase = "/tmp/bench_rtfexport_" + std::to_string(getpid());
    const std::string sRTF = sBase + ".rtf";
    const std::string sNative = sBase + ".wqdict";
    const std::string sHTML = sBase + ".html";

    tcDocument doc;
    tsTermbaseOptions o;
    o.nEntries = 100000; // two sections of 50,000
    BuildTermbase(doc, o);
    tcLanguage* pSection = doc.GetDictionary()->GetLanguage(0);
    const int nEntries = static_cast<int>(pSection->GetNumChildren());

    tsRTFRun best;
    best.fMs = 1e30;
    double fNative = 1e30;
    double fHTML = 1e30;
    // Rounds of the three, taking turns, until the median of the RTF
    // export's ratio to the HTML export holds still; the best of each is
    // the figure.
    const char* sFailed = nullptr;
    qbench::tStableMedian(
        [&]() -> double {
            if (sFailed)
                return 0;
            const double fH = ExportHTML(doc, pSection, sHTML);
            if (fH < 0)
            {
                sFailed = "the HTML file could not be written";
                return 0;
            }
            fHTML = std::min(fHTML, fH);
            const tsRTFRun r = ExportRTF(pSection, sRTF);
            if (r.nFileBytes < 0)
            {
                sFailed = "the RTF file could not be written";
                return 0;
            }
            if (r.fMs < best.fMs)
                best = r;
            const double f = SaveNative(doc, sNative);
            if (f < 0)
            {
                sFailed = "the native save failed";
                return 0;
            }
            fNative = std::min(fNative, f);
            return fH > 0 ? r.fMs / fH : 0;
        },
        3, 9);
    if (sFailed)
    {
        std::printf("%s\n", sFailed);
        return 1;
    }
    const long long nNativeBytes = FileSize(sNative);
    unlink(sRTF.c_str());
    unlink(sNative.c_str());
    unlink(sHTML.c_str());

    const long long nBody = best.nBodyBytes;
    const double fGrowth = double(best.nGrowthKiB) * 1024.0;
    std::printf("RTF export of one section: %d entries, %.1f MB written (body %.1f MB)\n", nEntries,
                double(best.nFileBytes) / 1e6, double(nBody) / 1e6);
    std::printf("RTF export:   %8.1f ms  (%.0f entries/s; target < 2000 ms): %s\n", best.fMs,
                nEntries / (best.fMs / 1000.0), qbench::Verdict(best.fMs < 2000));
    std::printf("HTML export:  %8.1f ms  (the same section)\n", fHTML);
    std::printf("RTF export / HTML export: %.2f (target <= 1.5): %s\n", best.fMs / fHTML,
                qbench::Verdict(best.fMs / fHTML <= 1.5));
    std::printf("native save:  %8.1f ms  (the whole document, both sections, %.1f MB)\n", fNative,
                double(nNativeBytes) / 1e6);
    std::printf("RTF export / native save: %.2f\n", best.fMs / fNative);
    std::printf("memory growth during the export: %.1f MB, %.2f times the body (target <= 1.5): %s\n", fGrowth / 1e6,
                nBody > 0 ? fGrowth / double(nBody) : 0.0, qbench::Verdict(nBody > 0 && fGrowth / double(nBody) <= 1.5));

    doc.DeleteDoc();
    doc.ClearDeleted();
    return 0;
}
