// The native document file on a generated termbase of 100,000 entries in
// two sections (about 2 million nodes: each entry holds five senses, each
// sense a text, a note element with its text; every tenth entry also has a
// cross-reference node): saving it, reading the file back into a new
// document, and, as the baseline, a plain read of the same file into
// memory. Prints the times, their ratio and the peak memory of the process.
// Targets: load 1.5 s or better, save 1 s or better.
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkKelvoniFile.h"
#include "model/vkEvent.h"
#include "vkBenchTermbase.h"

#include <wx/init.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace qbench;

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    g_sDataPath = ".";
    const std::string sPath8 = "/tmp/bench_nativefile_" + std::to_string(getpid()) + ".wqdict";
    const std::wstring sPath(sPath8.begin(), sPath8.end());

    double dSave = 0;
    size_t nNodes = 0;
    long nPeakBuilt = 0;
    {
        tcDocument doc;
        BuildTermbase(doc);
        nNodes = size_t(doc.GetDictionary()->GetNumDescendants()) + 1;
        nPeakBuilt = PeakKiB();
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        auto t0 = std::chrono::steady_clock::now();
        int n = file.SaveAs(sPath.c_str(), nullptr);
        dSave = tMs(t0);
        if (n < 0)
        {
            std::printf("save failed\n");
            return 1;
        }
        file.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }

    // Baseline: the whole file read into memory.
    double dRead = 0;
    size_t nBytes = 0;
    {
        auto t0 = std::chrono::steady_clock::now();
        FILE* f = std::fopen(sPath8.c_str(), "rb");
        std::vector<char> a;
        if (f)
        {
            std::fseek(f, 0, SEEK_END);
            a.resize(size_t(std::ftell(f)));
            std::fseek(f, 0, SEEK_SET);
            nBytes = std::fread(a.data(), 1, a.size(), f);
            std::fclose(f);
        }
        dRead = tMs(t0);
    }

    double dLoad = 0;
    int nResult = -1;
    size_t nLoadedNodes = 0;
    {
        tcDocument doc;
        doc.CreateDoc(L"");
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        file.OpenDatasource(sPath.c_str());
        std::vector<wchar_t> aMessage(8192, 0);
        int nPercent = 0;
        // As the shell does, the document-load events are held back meanwhile.
        g_EvtGroupDocLoad.SuppressAll();
        auto t0 = std::chrono::steady_clock::now();
        do
            nResult = file.LoadDictionary(nPercent, aMessage.data());
        while (nResult >= 1);
        dLoad = tMs(t0);
        g_EvtGroupDocLoad.AllowAll();
        if (doc.GetDictionary())
            nLoadedNodes = size_t(doc.GetDictionary()->GetNumDescendants()) + 1;
        file.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    unlink(sPath8.c_str());

    std::printf("entries: %d, nodes: %zu (loaded %zu), file: %.1f MB\n", tsTermbaseOptions().nEntries, nNodes, nLoadedNodes,
                double(nBytes) / 1e6);
    std::printf("save:       %8.1f ms  (target <= 1000 ms)\n", dSave);
    std::printf("plain read: %8.1f ms\n", dRead);
    std::printf("load:       %8.1f ms  (target <= 1500 ms), result %d\n", dLoad, nResult);
    std::printf("load / plain read: %.1f\n", dRead > 0 ? dLoad / dRead : 0.0);
    std::printf("peak memory: %.1f MB (after building the document: %.1f MB)\n", double(PeakKiB()) / 1024.0,
                double(nPeakBuilt) / 1024.0);
    return nResult == 0 ? 0 : 1;
}
