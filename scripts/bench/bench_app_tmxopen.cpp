// Opening a translation memory as a user does: a generated TMX of 100,000
// units (or as many as the first argument says) of the shape tools write
// (three languages per unit, tuid, creationdate and creationid on every
// unit, a prop on every tenth, paired codes, placeholders and escaped
// markup in the segments, indented; about 45 MB; the DOCTYPE translation
// tools write, naming a DTD the program does not hold) opened by the program
// in a batch run (wqTerm --nouserinteraction --autoexit FILE), the whole run
// less the same run on a TMX with no units: start-up, windows and exit are
// counted once on neither side. Beside it the same file without the DOCTYPE,
// which the DOCTYPE must not slow down. Against the Python translate toolkit's
// parse call (tmxfile.parsefile, timed in its process) and libxml2's
// streaming reader (xmllint --stream --noout, a whole process) on the same
// file. Five rounds or more, interleaved, until the median of the rounds'
// ratios to the toolkit holds still; the ratio is the median of the rounds'
// ratios, the times the best.
// Targets: <= 0.8 x the toolkit's parse call, <= 5 x xmllint, peak memory
// added by the file <= 250 MiB per 100,000 units, the file with the DOCTYPE
// <= 1.1 x the one without. No verdict on a median that did not hold still.
// Needs a display (the runner gives one).
#include "vkBenchOut.h"
#include "vkBenchTiming.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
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

double Median(std::vector<double> a)
{
    std::sort(a.begin(), a.end());
    return a.empty() ? 0 : a[a.size() / 2];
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

void WriteTMX(const std::string& sPath, int nUnits, bool bDoctype)
{
    std::ofstream f(sPath);
    f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << (bDoctype ? "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n" : "")
      << "<tmx version=\"1.4\">\n"
         "  <header creationtool=\"bench\" creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"x\""
         " adminlang=\"en\" srclang=\"en-US\" datatype=\"plaintext\"/>\n  <body>\n";
    const char* const aUsers[] = {"ANNA", "BERND", "CLAIRE", "DMITRI"};
    const char* const aDomains[] = {"Law", "Medicine", "Software", "Finance", "Engineering"};
    for (int i = 0; i < nUnits; ++i)
    {
        char sDate[32];
        std::snprintf(sDate, sizeof sDate, "2024%02d%02dT%02d%02d%02dZ", 1 + i % 12, 1 + i % 28, i % 24, i % 60,
                      (i * 7) % 60);
        f << "    <tu tuid=\"" << i << "\" creationdate=\"" << sDate << "\" creationid=\"" << aUsers[i % 4]
          << "\">\n";
        if (i % 10 == 0)
            f << "      <prop type=\"x-Domain\">" << aDomains[i % 5] << "</prop>\n";
        f << "      <tuv xml:lang=\"en-US\">\n        <seg>";
        if (i % 4 == 0)
            f << "Press <bpt i=\"1\">&lt;b&gt;</bpt>Save<ept i=\"1\">&lt;/b&gt;</ept> to keep the changes of " << i;
        else if (i % 4 == 1)
            f << "The source sentence of unit " << i << "<ph x=\"1\">&lt;br/&gt;</ph>and its second line";
        else
            f << "The source sentence of unit " << i << ", which says a little more than the others do";
        f << "</seg>\n      </tuv>\n      <tuv xml:lang=\"de-DE\">\n        <seg>";
        if (i % 4 == 0)
            f << "Dr\xC3\xBC" "cken Sie <bpt i=\"1\">&lt;b&gt;</bpt>Speichern<ept i=\"1\">&lt;/b&gt;</ept>, um die "
                 "\xC3\x84nderungen zu behalten " << i;
        else if (i % 4 == 1)
            f << "Der Zielsatz der Einheit " << i << "<ph x=\"1\">&lt;br/&gt;</ph>und seine zweite Zeile";
        else
            f << "Der Zielsatz der Einheit " << i << ", der ein wenig mehr sagt als die anderen";
        f << "</seg>\n      </tuv>\n      <tuv xml:lang=\"fr-FR\">\n        <seg>";
        if (i % 4 == 0)
            f << "Appuyez sur <bpt i=\"1\">&lt;b&gt;</bpt>Enregistrer<ept i=\"1\">&lt;/b&gt;</ept> pour garder "
                 "les modifications " << i;
        else if (i % 4 == 1)
            f << "La phrase cible de l'unit\xC3\xA9 " << i << "<ph x=\"1\">&lt;br/&gt;</ph>et sa deuxi\xC3\xA8me ligne";
        else
            f << "La phrase cible de l'unit\xC3\xA9 " << i << ", qui en dit un peu plus que les autres";
        f << "</seg>\n      </tuv>\n    </tu>\n";
    }
    f << "  </body>\n</tmx>\n";
}
}

int main(int argc, char** argv)
{
    setlocale(LC_CTYPE, "C.UTF-8");
    const int nUnits = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    if (!std::getenv("DISPLAY"))
    {
        std::printf("bench_app_tmxopen: needs a display (DISPLAY is not set); skipped\n");
        return 0;
    }
    char sSelf[4096];
    const ssize_t nSelf = readlink("/proc/self/exe", sSelf, sizeof sSelf - 1);
    const std::string sSelfPath = nSelf > 0 ? std::string(sSelf, static_cast<size_t>(nSelf)) : std::string(argv[0]);
    const std::string sProgram = sSelfPath.substr(0, sSelfPath.rfind('/')) + "/wqTerm";
    if (access(sProgram.c_str(), X_OK) != 0)
    {
        std::printf("bench_app_tmxopen: %s is not built\n", sProgram.c_str());
        return 1;
    }
    // The folder is removed whole at the end: it must be the run's own.
    char sTemplate[] = "/tmp/bench-tmxopen-XXXXXX";
    if (!mkdtemp(sTemplate))
    {
        std::printf("bench_app_tmxopen: no folder of its own in /tmp\n");
        return 1;
    }
    const std::string sDir = sTemplate;
    const std::string sTMX = sDir + "/memory.tmx", sEmpty = sDir + "/empty.tmx", sPlain = sDir + "/plain.tmx",
                      sPlainEmpty = sDir + "/plain-empty.tmx";
    WriteTMX(sTMX, nUnits, true);
    WriteTMX(sEmpty, 0, true);
    WriteTMX(sPlain, nUnits, false);
    WriteTMX(sPlainEmpty, 0, false);
    // The program's settings, logs and recent files stay in the run's folder.
    setenv("HOME", sDir.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_STATE_HOME");
    unsetenv("XDG_DATA_HOME");
    const auto Batch = [&](const std::string& sFile) {
        return InChild([&](int) { return Exec({sProgram, "--nouserinteraction", "--autoexit", sFile}); });
    };
    // One run first: the program's files into the page cache for both.
    Batch(sEmpty);
    std::vector<tsRun> aOpen, aPlain, aLint, aToolkit;
    std::vector<double> aEmptyMs;
    // The open of a file less the open of its empty twin.
    const auto Open = [&](const std::string& sFile, const std::string& sEmptyFile, bool bKeepEmpty) {
        const tsRun empty = Batch(sEmptyFile);
        tsRun open = Batch(sFile);
        if (bKeepEmpty)
            aEmptyMs.push_back(empty.dMs);
        open.bOK = open.bOK && empty.bOK;
        open.dMs -= empty.dMs;
        open.dPeakMiB -= empty.dPeakMiB;
        return open;
    };
    // Rounds until the medians of the rounds' ratios to the toolkit and of
    // the DOCTYPE's cost hold still: five or more, at most nine, as a round
    // takes seconds.
    std::vector<std::vector<double>> aSeries(2);
    const std::vector<qbench::tsStableMedian> aSettled = qbench::tStableMedians(
        aSeries,
        [&] {
            // The two files take turns at going first.
            if (aOpen.size() % 2 == 0)
            {
                aOpen.push_back(Open(sTMX, sEmpty, true));
                aPlain.push_back(Open(sPlain, sPlainEmpty, false));
            }
            else
            {
                aPlain.push_back(Open(sPlain, sPlainEmpty, false));
                aOpen.push_back(Open(sTMX, sEmpty, true));
            }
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
                             "os._exit(0 if n == int(sys.argv[2]) else 1)\n",
                             sTMX, std::to_string(nUnits)},
                            fdFigure);
            }));
            aSeries[0].push_back(aToolkit.back().dMs > 0 ? aOpen.back().dMs / aToolkit.back().dMs : 0.0);
            aSeries[1].push_back(aPlain.back().dMs > 0 ? aOpen.back().dMs / aPlain.back().dMs : 0.0);
        },
        5, 9, 0.05);
    const bool bStable = aSettled[0].bStable && aSettled[1].bStable;
    tsRun open = Best(aOpen);
    const tsRun lint = Best(aLint), toolkit = Best(aToolkit);
    // A difference of two runs: its median, as the best of differences
    // would take the noise of the empty run for speed.
    std::vector<double> aOpenMs, aPlainMs;
    for (const tsRun& r : aOpen)
        aOpenMs.push_back(r.dMs);
    for (const tsRun& r : aPlain)
        aPlainMs.push_back(r.dMs);
    open.dMs = Median(aOpenMs);
    tsRun plain = Best(aPlain);
    plain.dMs = Median(aPlainMs);
    std::ifstream f(sTMX, std::ios::binary | std::ios::ate);
    const double dMB = static_cast<double>(f.tellg()) / 1e6;
    const double dToolkit = MedianRatio(aOpen, aToolkit), dLint = MedianRatio(aOpen, aLint),
                 dDoctype = MedianRatio(aOpen, aPlain);
    Out("TMX open: %d units in 3 languages, %.1f MB (best of %zu, the program's the median; ratios the median of "
        "the rounds)\n",
        nUnits, dMB, aOpen.size());
    Out("  program's batch open less an empty file's (%.1f ms, the median):  %8.1f ms, peak %6.1f MiB more%s\n",
        Median(aEmptyMs), open.dMs, open.dPeakMiB, open.bOK ? "" : " (FAILED)");
    Out("  the same without the DOCTYPE line:                        %8.1f ms, peak %6.1f MiB more%s\n", plain.dMs,
        plain.dPeakMiB, plain.bOK ? "" : " (FAILED)");
    Out("  translate toolkit's parse call (timed in its process):   %8.1f ms, peak %6.1f MiB%s\n", toolkit.dMs,
        toolkit.dPeakMiB, toolkit.bOK ? "" : " (FAILED, is python3-translate installed?)");
    Out("  xmllint --stream (whole process):                        %8.1f ms, peak %6.1f MiB%s\n", lint.dMs,
        lint.dPeakMiB, lint.bOK ? "" : " (FAILED)");
    const double dPeakTarget = 250.0 * nUnits / 100000.0;
    const bool bMet = dToolkit <= 0.8 && dLint <= 5.0 && open.dPeakMiB <= dPeakTarget && dDoctype <= 1.1;
    Out("  ratio to the toolkit's parse call %.2f x (target <= 0.8), to xmllint %.2f x (target <= 5), to the file "
        "without the DOCTYPE %.2f x (target <= 1.1), peak %.0f MiB more (target <= %.0f); %s, %d rounds: %s\n",
        dToolkit, dLint, dDoctype, open.dPeakMiB, dPeakTarget, bStable ? "stable" : "NOT stable",
        static_cast<int>(aOpen.size()), qbench::Verdict(bMet, bStable));
    for (const std::string& s : {sEmpty, sTMX, sPlain, sPlainEmpty})
        unlink(s.c_str());
    std::error_code error;
    std::filesystem::remove_all(sDir, error);
    return open.bOK && plain.bOK && toolkit.bOK && lint.bOK ? 0 : 1;
}
