// The native document file on a generated termbase of 100,000 entries in
// two sections (about 2 million nodes: each entry holds five senses, each
// sense a text, a note element with its text; every tenth entry also has a
// cross-reference node): saving it, reading the file back into a new
// document, and, as the baseline, a plain read of the same file into
// memory. Prints the times, their ratios and the peak memory of the process
// with the memory the built document takes per node.
// The save encodes each section's entries on up to four threads (one per
// processor).
// Targets: load within 15x the plain read and at most 350 ms; save within 4x
// a plain write of the same number of bytes to the same folder and at most
// 250 ms; peak memory at most 300 MB.
//
// The order of the steps: build, save, plain write, close; load, close; plain
// read. The load comes before the plain read so that it reuses the memory
// the first document gave back (as a program opening one document after
// another does), and the kept memory is handed back before the plain read's
// 60 MB buffer is taken, so that the peak is that of a document, not of a
// document's leftovers plus the baseline's buffer.
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkKelvoniFile.h"
#include "model/vkEvent.h"
#include "model/vkNodeStore.h"
#include "vkBenchTermbase.h"

#include <wx/init.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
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

    const long nPeakStart = PeakKiB();
    double dSave = 0;
    double dWrite = 0;
    size_t nNodes = 0;
    long nPeakBuilt = 0;
    long nPeakSaved = 0;
    size_t nHeapBuilt = 0;
    {
        tcDocument doc;
        BuildTermbase(doc);
        nNodes = size_t(doc.GetDictionary()->GetNumDescendants()) + 1;
        nPeakBuilt = PeakKiB();
        // Nodes, child lists, values and texts live in node storage; the
        // system heap holds what the document keeps beside its tree.
        nHeapBuilt = mallinfo2().uordblks;
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        auto t0 = std::chrono::steady_clock::now();
        int n = file.SaveAs(sPath.c_str(), nullptr);
        dSave = tMs(t0);
        nPeakSaved = PeakKiB();
        if (n < 0)
        {
            std::printf("save failed\n");
            return 1;
        }
        file.DetachDoc();

        // Baseline: as many bytes written to a new file in the same folder,
        // in the saver's 1 MB pieces, and flushed to the disk as it does.
        FILE* f = std::fopen(sPath8.c_str(), "rb");
        size_t nSize = 0;
        if (f)
        {
            std::fseek(f, 0, SEEK_END);
            nSize = size_t(std::ftell(f));
            std::fclose(f);
        }
        const std::string sWrite8 = sPath8 + ".plain";
        std::vector<char> aPiece(size_t(1) << 20, 'x');
        t0 = std::chrono::steady_clock::now();
        int fd = ::open(sWrite8.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (size_t nDone = 0; fd >= 0 && nDone < nSize;)
        {
            ssize_t w = ::write(fd, aPiece.data(), std::min(aPiece.size(), nSize - nDone));
            if (w <= 0)
                break;
            nDone += size_t(w);
        }
        if (fd >= 0)
        {
            ::fsync(fd);
            ::close(fd);
        }
        dWrite = tMs(t0);
        unlink(sWrite8.c_str());

        doc.DeleteDoc();
        doc.ClearDeleted();
    }

    double dLoad = 0;
    int nResult = -1;
    size_t nLoadedNodes = 0;
    long nPeakLoaded = 0;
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
        nPeakLoaded = PeakKiB();
        if (doc.GetDictionary())
            nLoadedNodes = size_t(doc.GetDictionary()->GetNumDescendants()) + 1;
        file.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    tNodeStoreTrim();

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
    unlink(sPath8.c_str());

    std::printf("entries: %d, nodes: %zu (loaded %zu), file: %.1f MB\n", tsTermbaseOptions().nEntries, nNodes, nLoadedNodes,
                double(nBytes) / 1e6);
    std::printf("save:        %8.1f ms  (target <= 250 ms)\n", dSave);
    std::printf("plain write: %8.1f ms\n", dWrite);
    std::printf("save / plain write: %.1f  (target <= 4)\n", dWrite > 0 ? dSave / dWrite : 0.0);
    std::printf("plain read:  %8.1f ms\n", dRead);
    std::printf("load:        %8.1f ms  (target <= 350 ms), result %d\n", dLoad, nResult);
    std::printf("load / plain read: %.1f  (target <= 15)\n", dRead > 0 ? dLoad / dRead : 0.0);
    std::printf("peak memory: %.1f MB  (target <= 300 MB; at start %.1f MB, after building %.1f MB, after saving "
                "%.1f MB, after loading %.1f MB)\n",
                double(PeakKiB()) / 1024.0, double(nPeakStart) / 1024.0, double(nPeakBuilt) / 1024.0,
                double(nPeakSaved) / 1024.0, double(nPeakLoaded) / 1024.0);
    std::printf("bytes per node: %.1f (the built document's growth of the peak over its nodes; system heap in "
                "use after building: %.1f MB, the rest is node storage)\n",
                nNodes ? double(nPeakBuilt - nPeakStart) * 1024.0 / double(nNodes) : 0.0, double(nHeapBuilt) / 1048576.0);
    return nResult == 0 ? 0 : 1;
}
