// Opening a translation memory: a generated two-language TMX of 100,000
// units (about 22 MB, indented as tools write it, a quarter of the segments
// with paired inline codes) opened by the registered TMX importer as the
// program opens a file, in a process of its own; against libxml2's
// streaming reader (xmllint --stream --noout) and the Python translate
// toolkit's TMX store on the same file. Each runs three times, best wall
// time and its peak resident memory counted.
// Targets: <= 1.0 x the toolkit, <= 5 x xmllint, peak <= 250 MiB.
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
#include <fstream>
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

// Runs fChild in a fresh process; its wall time and peak resident set.
template <class F> tsRun InChild(F fChild)
{
    tsRun r;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
        _exit(fChild());
    int nStatus = 0;
    rusage ru{};
    wait4(pid, &nStatus, 0, &ru);
    r.dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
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

int Exec(const std::vector<std::string>& aArgs)
{
    std::vector<char*> argv;
    for (const std::string& s : aArgs)
        argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    const int nNull = open("/dev/null", O_WRONLY);
    dup2(nNull, 1);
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
    for (int i = 0; i < 3; ++i)
    {
        aOpen.push_back(InChild([&]() {
            std::unique_ptr<tcIO> pIO(g_pIORegistry->AllocateIO(type));
            tcDocument doc;
            doc.CreateDoc(L"Vantor");
            pIO->OpenDatasource(sWide.wc_str());
            pIO->AttachDoc(&doc);
            int nPercent = 0;
            wchar_t sMessage[256] = {0};
            const int n = pIO->LoadDictionary(nPercent, sMessage);
            // Freeing the tree is not part of opening it: the process ends
            // with the document loaded.
            _exit(n == 0 ? 0 : 1);
            return 1;
        }));
        aLint.push_back(InChild([&]() { return Exec({"/usr/bin/xmllint", "--stream", "--noout", sTMX}); }));
        aToolkit.push_back(InChild([&]() {
            return Exec({"/usr/bin/python3", "-c",
                         "import sys\nfrom translate.storage import tmx\n"
                         "s = tmx.tmxfile.parsefile(sys.argv[1])\n"
                         "sys.exit(0 if len(s.units) == 100000 else 1)\n",
                         sTMX});
        }));
    }
    const tsRun open = Best(aOpen), lint = Best(aLint), toolkit = Best(aToolkit);
    std::ifstream f(sTMX, std::ios::binary | std::ios::ate);
    const double dMB = static_cast<double>(f.tellg()) / 1e6;
    Out("TMX open: 100,000 units, %.1f MB\n", dMB);
    Out("  program's TMX importer: %8.1f ms, peak %6.1f MiB%s\n", open.dMs, open.dPeakMiB, open.bOK ? "" : " (FAILED)");
    Out("  xmllint --stream:       %8.1f ms, peak %6.1f MiB%s\n", lint.dMs, lint.dPeakMiB, lint.bOK ? "" : " (FAILED)");
    Out("  translate toolkit:      %8.1f ms, peak %6.1f MiB%s\n", toolkit.dMs, toolkit.dPeakMiB,
        toolkit.bOK ? "" : " (FAILED, is python3-translate installed?)");
    Out("  ratio to the toolkit %.2f x (target <= 1.0), to xmllint %.2f x (target <= 5), peak %.0f MiB (target <= "
        "250)\n",
        open.dMs / toolkit.dMs, open.dMs / lint.dMs, open.dPeakMiB);
    unlink(sTMX.c_str());
    rmdir(sDir.c_str());
    return open.bOK ? 0 : 1;
}
