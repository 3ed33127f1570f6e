// Opening a translation memory: a generated two-language TMX of 100,000
// units (about 22 MB, indented as tools write it, a quarter of the segments
// with paired inline codes) opened by the registered TMX importer as the
// program opens a file; against the Python translate toolkit's parse call
// (tmxfile.parsefile) and libxml2's streaming reader (xmllint --stream
// --noout) on the same file. Each side runs in a process of its own and is
// timed inside it, from the call to its return: neither start-up nor the
// freeing of the tree at exit is counted on either side (neither frees).
// xmllint can only be timed as a whole process. Five rounds, interleaved;
// the ratio is the median of the rounds' ratios, the times the best.
// Targets: <= 0.8 x the toolkit's parse call, <= 5 x xmllint, peak <= 250 MiB.
#include "foundation/vkPrompt.h"
#include "importers/ImportInterchange.h"
#include "io/vkIORegistry.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "vkBenchOut.h"
#include "vkBenchTiming.h"

#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace qbench;

namespace
{
struct tsRun
{
    double dMs = 1e300;
    double dPeakMiB = 0;
    bool bOK = true;
};

// Runs fChild in a fresh process, which writes the milliseconds of what it
// times to the descriptor it is given; without a figure from it, its whole
// wall time counts. Its peak resident set too.
template <class F> tsRun InChild(F fChild)
{
    tsRun r;
    int aPipe[2];
    if (pipe(aPipe) != 0)
    {
        r.bOK = false;
        return r;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(aPipe[0]);
        _exit(fChild(aPipe[1]));
    }
    close(aPipe[1]);
    std::string sFigure;
    char aBuffer[256];
    ssize_t n;
    while ((n = read(aPipe[0], aBuffer, sizeof aBuffer)) > 0)
        sFigure.append(aBuffer, static_cast<size_t>(n));
    close(aPipe[0]);
    int nStatus = 0;
    rusage ru{};
    wait4(pid, &nStatus, 0, &ru);
    r.dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!sFigure.empty())
        r.dMs = std::strtod(sFigure.c_str(), nullptr);
    r.dPeakMiB = static_cast<double>(ru.ru_maxrss) / 1024.0;
    r.bOK = WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
    return r;
}

tsRun Best(const std::vector<tsRun>& a)
{
    tsRun b;
    for (const tsRun& r : a)
    {
        if (r.dMs < b.dMs)
            b.dMs = r.dMs;
        b.dPeakMiB = std::max(b.dPeakMiB, r.dPeakMiB);
        b.bOK = b.bOK && r.bOK;
    }
    return b;
}

double MedianRatio(const std::vector<tsRun>& a, const std::vector<tsRun>& b)
{
    std::vector<double> aRatios;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        aRatios.push_back(a[i].dMs / b[i].dMs);
    std::sort(aRatios.begin(), aRatios.end());
    return aRatios.empty() ? 0 : aRatios[aRatios.size() / 2];
}

// Runs the program; its standard output to fdOut (or nowhere), its errors
// nowhere.
int Exec(const std::vector<std::string>& aArgs, int fdOut = -1)
{
    std::vector<char*> argv;
    for (const std::string& s : aArgs)
        argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    const int nNull = open("/dev/null", O_WRONLY);
    dup2(fdOut >= 0 ? fdOut : nNull, 1);
    dup2(nNull, 2);
    execv(argv[0], argv.data());
    return 127;
}

void WriteTMX(const std::string& sPath)
{
    std::ofstream f(sPath);
    f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n"
         "  <header creationtool=\"bench\" creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"x\""
         " adminlang=\"en\" srclang=\"en-US\" datatype=\"plaintext\"/>\n  <body>\n";
    for (int i = 0; i < 100000; ++i)
    {
        f << "    <tu tuid=\"" << i << "\">\n      <tuv xml:lang=\"en-US\">\n        <seg>";
        if (i % 4 == 0)
            f << "Press <bpt i=\"1\">&lt;b&gt;</bpt>Save<ept i=\"1\">&lt;/b&gt;</ept> to keep " << i;
        else
            f << "The source sentence of unit " << i;
        f << "</seg>\n      </tuv>\n      <tuv xml:lang=\"de-DE\">\n        <seg>";
        if (i % 4 == 0)
            f << "Dr\xC3\xBC" "cken Sie <bpt i=\"1\">&lt;b&gt;</bpt>Speichern<ept i=\"1\">&lt;/b&gt;</ept> " << i;
        else
            f << "Der Zielsatz der Einheit " << i;
        f << "</seg>\n      </tuv>\n    </tu>\n";
    }
    f << "  </body>\n</tmx>\n";
}
}

int main(int argc, char** argv)
{
    setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init(argc, argv);
    tPromptSetNoUserInteraction(true);
    tApp()->SetNoUserInteraction(true);
    tQuietLog();
    char sTemplate[] = "/tmp/bench-tmxopen-XXXXXX";
    const std::string sDir = mkdtemp(sTemplate) ? sTemplate : "/tmp";
    const std::string sTMX = sDir + "/memory.tmx";
    WriteTMX(sTMX);
    Init_TMXImporter();
    _tGUID type{};
    if (!g_pIORegistry || !g_pIORegistry->GetIOTypeFromTag(L"TMXImporter", type))
    {
        Out("TMX open: the TMX importer is not registered\n");
        return 1;
    }
    const wxString sWide = wxString::FromUTF8(sTMX.c_str());
    std::vector<tsRun> aOpen, aLint, aToolkit;
    for (int i = 0; i < 5; ++i)
    {
        aOpen.push_back(InChild([&](int fdFigure) {
            const auto t0 = std::chrono::steady_clock::now();
            std::unique_ptr<tcIO> pIO(g_pIORegistry->AllocateIO(type));
            tcDocument doc;
            doc.CreateDoc(L"Vantor");
            pIO->OpenDatasource(sWide.wc_str());
            pIO->AttachDoc(&doc);
            int nPercent = 0;
            wchar_t sMessage[256] = {0};
            const int n = pIO->LoadDictionary(nPercent, sMessage);
            const double dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            const std::string sFigure = std::to_string(dMs);
            (void)!write(fdFigure, sFigure.data(), sFigure.size());
            // As the toolkit's side: the tree is not freed.
            _exit(n == 0 && doc.GetNumSections() > 0 ? 0 : 1);
            return 1;
        }));
        aLint.push_back(InChild([&](int) { return Exec({"/usr/bin/xmllint", "--stream", "--noout", sTMX}); }));
        aToolkit.push_back(InChild([&](int fdFigure) {
            return Exec({"/usr/bin/python3", "-c",
                         "import os, sys, time\nfrom translate.storage import tmx\n"
                         "t0 = time.perf_counter()\n"
                         "s = tmx.tmxfile.parsefile(sys.argv[1])\n"
                         "t1 = time.perf_counter()\n"
                         "n = len(s.units)\n"
                         "sys.stdout.write('%.3f' % ((t1 - t0) * 1000.0))\n"
                         "sys.stdout.flush()\n"
                         "os._exit(0 if n == 100000 else 1)\n",
                         sTMX},
                        fdFigure);
        }));
    }
    const tsRun open = Best(aOpen), lint = Best(aLint), toolkit = Best(aToolkit);
    std::ifstream f(sTMX, std::ios::binary | std::ios::ate);
    const double dMB = static_cast<double>(f.tellg()) / 1e6;
    const double dToolkit = MedianRatio(aOpen, aToolkit), dLint = MedianRatio(aOpen, aLint);
    Out("TMX open: 100,000 units, %.1f MB (best of 5; ratios the median of the rounds)\n", dMB);
    Out("  program's TMX importer (the open, timed in its process): %8.1f ms, peak %6.1f MiB%s\n", open.dMs,
        open.dPeakMiB, open.bOK ? "" : " (FAILED)");
    Out("  translate toolkit's parse call (timed in its process):   %8.1f ms, peak %6.1f MiB%s\n", toolkit.dMs,
        toolkit.dPeakMiB, toolkit.bOK ? "" : " (FAILED, is python3-translate installed?)");
    Out("  xmllint --stream (whole process):                        %8.1f ms, peak %6.1f MiB%s\n", lint.dMs,
        lint.dPeakMiB, lint.bOK ? "" : " (FAILED)");
    const bool bMet = dToolkit <= 0.8 && dLint <= 5.0 && open.dPeakMiB <= 250;
    Out("  ratio to the toolkit's parse call %.2f x (target <= 0.8), to xmllint %.2f x (target <= 5), peak %.0f MiB "
        "(target <= 250)%s\n",
        dToolkit, dLint, open.dPeakMiB, bMet ? "" : ": target missed");
    unlink(sTMX.c_str());
    rmdir(sDir.c_str());
    return open.bOK && toolkit.bOK && lint.bOK ? 0 : 1;
}
