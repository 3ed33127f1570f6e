// The self-test benchmarks on the shared generated termbase (100,000
// entries by default; the first argument gives another count): the document
// benchmarks tool itself, its figures read back from the log, each
// repetition's time put against a plain text export of the same document
// measured in the same run (per call of the step); then the new/delete
// benchmark, whose twelve runs are targeted below 1 s each. The tool's
// fixed call counts (100 exports, 1,000 re-parses) grow with the document:
// about a quarter of an hour on the full termbase, which the benchmark run
// by itself measures; the benchmark runner passes 4,000 entries (about a
// minute), and "bench_app_selftestbench 2000" is a quick look.
#include "vkBenchGui.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "export/vkExportText.h"
#include "foundation/vkExternalTools.h"
#include "foundation/vkPaths.h"
#include "io/vkExportOptions.h"
#include "foundation/vkAppContext.h"
#include "selftest/vkSelfTestTools.h"

#include <wx/filefn.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
// Runs f with the program's log (the standard output) going into sFile.
template <class F> void tLogInto(const std::string& sFile, F&& f)
{
    std::fflush(stdout);
    const int nSaved = dup(1);
    const int nFile = open(sFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (nSaved < 0 || nFile < 0)
    {
        f();
        return;
    }
    dup2(nFile, 1);
    close(nFile);
    f();
    std::fflush(stdout);
    dup2(nSaved, 1);
    close(nSaved);
}

// The number after sKey in the line, or -1.
double tNumberAfter(const std::string& sLine, const std::string& sKey)
{
    const size_t n = sLine.find(sKey);
    if (n == std::string::npos)
        return -1;
    return std::atof(sLine.c_str() + n + sKey.size());
}
}  // namespace

int main(int argc, char** argv)
{
    // The toolkit takes no arguments of ours.
    const int nEntries = argc > 1 ? std::atoi(argv[1]) : 100000;
    int nToolkitArgs = 1;
    if (!qbench::tStartProgram("bench_app_selftestbench", nToolkitArgs, argv))
        return 0;
    qbench::tQuietLog();
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.nEntries = nEntries > 0 ? nEntries : 100000;
    qbench::BuildTermbase(doc, o);
    g_App.AppSetDoc(&doc);
    qbench::Out("termbase: %d entries, %d style set(s)\n", o.nEntries, doc.GetNumStyleSets());

    // Baseline: one plain text export of the whole document.
    const std::wstring sPlain = tPathCombineW(tPrivateTempFolder(), L"bench_selftest_plain.txt");
    const SExportOptions options;
    const double dExport = qbench::tBestMs(3, [&] { tExportTextFile(&doc, sPlain, doc.GetStyleSet(0), options); });
    wxRemoveFile(sPlain);
    qbench::Out("baseline: plain text export %.1f ms (best of 3)\n", dExport);

    const std::string sLog = wxString(tPathCombineW(tPrivateTempFolder(), L"bench_selftest.log")).ToStdString();
    double dTool = 0;
    // The tool's figures go to its log and are shown when it ends.
    qbench::Out("document benchmarks tool running...\n");
    tLogInto(sLog, [&] { dTool = qbench::tTimeMs([] { tBenchmark_DocumentBenchmarks(); }); });
    std::ifstream in(sLog);
    std::string sLine;
    int nCalls = 1;
    while (std::getline(in, sLine))
    {
        if (sLine.find("BENCHMARK: ") != std::string::npos)
        {
            const std::string sName = sLine.substr(sLine.find("BENCHMARK: ") + 11);
            for (const tsDocumentBenchmark& b : tDocumentBenchmarks())
                if (wxString(b.sName).ToStdString() == sName)
                    nCalls = b.nCalls;
            qbench::Out("%s (%d calls per repetition)\n", sName.c_str(), nCalls);
            continue;
        }
        if (sLine.find("Benchmark (") == std::string::npos)
            continue;
        const double dAverage = tNumberAfter(sLine, "Average: ");
        const double dMs = dAverage >= 0 ? dAverage : tNumberAfter(sLine, "): ");
        const std::string sShown = sLine.substr(sLine.find("Benchmark ("));
        qbench::Out("  %-70s ratio per call to the plain export: %.2f\n", sShown.c_str(),
                    dExport > 0 ? dMs / nCalls / dExport : 0.0);
    }
    in.close();
    std::remove(sLog.c_str());
    qbench::Out("document benchmarks tool: %.0f ms in all\n", dTool);

    tLogInto(sLog, [] { tBenchmark_System(); });
    std::ifstream inSystem(sLog);
    double dWorst = 0;
    while (std::getline(inSystem, sLine))
    {
        if (sLine.find("tBenchmark_System: ") == std::string::npos)
            continue;
        const std::string sShown = sLine.substr(sLine.find("tBenchmark_System: "));
        qbench::Out("  %s\n", sShown.c_str());
        if (sShown.find("Average") == std::string::npos)
            dWorst = std::max(dWorst, tNumberAfter(sShown, "tBenchmark_System: "));
    }
    std::remove(sLog.c_str());
    qbench::Out("new/delete: slowest run %.0f ms (target below 1000 ms): %s\n", dWorst,
                qbench::Verdict(dWorst < 1000));

    g_App.AppSetDoc(nullptr);
    return 0;
}
