// The native document file on a generated termbase of 100,000 entries in
// two sections (about 2 million nodes: each entry holds five senses, each
// sense a text, a note element with its text; every tenth entry also has a
// cross-reference node): saving it, reading the file back into a new
// document, and, as the baselines, a plain write of as many bytes and a
// plain read of the file as `cat` does it (one reused 128 KiB buffer, the
// bytes dropped, the file already in the page cache), with `cat` itself
// timed beside it, and a read of the whole file into memory never touched
// before (a load fills fresh memory too: that read is its floor). Prints the times, their ratios and the peak memory of
// the process with the memory the built document takes per node. The load builds the tree the plain read only
// moves bytes for, so its ratio to the read is the cost of that tree.
// The save encodes each section's entries on up to four threads (one per
// processor).
// Targets, each against a baseline of the same run: load within 8x the read
// into fresh memory and within 50x `cat` (the former 350 ms on a machine
// where those took 42 ms and 6 ms); save within 4x a plain write of the same
// number of bytes to the same folder; peak memory at most 300 MB.
//
// The order of the steps: build, then rounds of save and plain write until
// the median of their ratio holds still, close; then rounds of
// load, plain read, fresh read and `cat` until the median of load over
// fresh read holds still. The load and the fresh read each run in a process
// of their own (this program started again for that step alone, timing the
// step itself), as a user's first open does: the load meets fresh memory as
// its baseline does, never the memory a document before gave back. The file
// is removed at the end, also when a step fails.
#include "vkBenchOut.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkKelvoniFile.h"
#include "model/vkEvent.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace qbench;

extern char** environ;

namespace
{
// Removes the file when main ends, however it ends.
struct tsRemoveAtEnd
{
    std::string sPath;
    ~tsRemoveAtEnd()
    {
        unlink(sPath.c_str());
        unlink((sPath + ".plain").c_str());
    }
};


// The file read whole as `cat` reads it: into one buffer, over and over;
// the bytes read.
size_t PlainRead(const std::string& sPath, std::vector<char>& aBuffer)
{
    const int fd = ::open(sPath.c_str(), O_RDONLY);
    if (fd < 0)
        return 0;
    size_t nBytes = 0;
    for (ssize_t n; (n = ::read(fd, aBuffer.data(), aBuffer.size())) > 0;)
        nBytes += size_t(n);
    ::close(fd);
    return nBytes;
}

// The whole file read into fresh memory, mapped for this read and given
// back after it; the bytes read.
size_t FreshRead(const std::string& sPath)
{
    const int fd = ::open(sPath.c_str(), O_RDONLY);
    struct stat st{};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size <= 0)
    {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    const size_t nSize = size_t(st.st_size);
    void* p = mmap(nullptr, nSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    size_t nBytes = 0;
    if (p != MAP_FAILED)
    {
        for (ssize_t n; nBytes < nSize && (n = ::read(fd, static_cast<char*>(p) + nBytes, nSize - nBytes)) > 0;)
            nBytes += size_t(n);
        munmap(p, nSize);
    }
    ::close(fd);
    return nBytes;
}

// This process's peak resident set (VmHWM), in KiB.
long ProcessPeakKiB()
{
    long n = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r"))
    {
        char s[256];
        while (std::fgets(s, sizeof s, f))
            if (std::strncmp(s, "VmHWM:", 6) == 0)
                n = std::atol(s + 6);
        std::fclose(f);
    }
    return n;
}

// The load of the file into a new document; its time, its result and the
// nodes loaded.
double LoadMs(const std::wstring& sPath, int& rnResult, size_t& rnNodes)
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
    const auto t0 = std::chrono::steady_clock::now();
    do
        rnResult = file.LoadDictionary(nPercent, aMessage.data());
    while (rnResult >= 1);
    const double dLoad = tMs(t0);
    g_EvtGroupDocLoad.AllowAll();
    rnNodes = doc.GetDictionary() ? size_t(doc.GetDictionary()->GetNumDescendants()) + 1 : 0;
    file.DetachDoc();
    return dLoad;
}

// One step in a process of its own: this program with "--load" or
// "--fresh-read" and the file, which prints the step's milliseconds, the
// load's result and its nodes. Its peak resident set into rnPeakKiB;
// negative when it failed.
double InFreshProcess(const char* sMode, const std::string& sPath, long& rnPeakKiB, int& rnResult, size_t& rnNodes)
{
    char sSelf[4096];
    const ssize_t nSelf = readlink("/proc/self/exe", sSelf, sizeof sSelf - 1);
    if (nSelf <= 0)
        return -1;
    sSelf[nSelf] = 0;
    int aPipe[2];
    if (pipe(aPipe) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, aPipe[1], 1);
    posix_spawn_file_actions_addclose(&actions, aPipe[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {sSelf, sMode, sPath.c_str(), nullptr};
    pid_t pid = 0;
    const int nError = posix_spawn(&pid, sSelf, &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(aPipe[1]);
    std::string sOut;
    char a[256];
    for (ssize_t n; nError == 0 && (n = ::read(aPipe[0], a, sizeof a)) > 0;)
        sOut.append(a, size_t(n));
    ::close(aPipe[0]);
    int nStatus = 0;
    if (nError != 0 || waitpid(pid, &nStatus, 0) != pid || !WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0)
        return -1;
    // The last line: the library's log may come before it.
    const size_t nAt = sOut.rfind("step ");
    double dMs = -1;
    unsigned long long nNodes = 0;
    if (nAt == std::string::npos ||
        std::sscanf(sOut.c_str() + nAt, "step %lf %d %llu %ld", &dMs, &rnResult, &nNodes, &rnPeakKiB) != 4)
        return -1;
    rnNodes = size_t(nNodes);
    return dMs;
}

// `cat FILE > /dev/null`, from the start of the process to its end; -1 when
// it could not run.
double CatMs(const std::string& sPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"cat", sPath.c_str(), nullptr};
    pid_t pid = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const int nError = posix_spawnp(&pid, "cat", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    int nStatus = 0;
    if (nError != 0 || waitpid(pid, &nStatus, 0) != pid || !WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0)
        return -1;
    return tMs(t0);
}
}

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    g_sDataPath = ".";
    // A step of a round, in a process of its own.
    if (argc == 3 && (std::strcmp(argv[1], "--load") == 0 || std::strcmp(argv[1], "--fresh-read") == 0))
    {
        const std::string sFile = argv[2];
        int nResult = 0;
        size_t nNodes = 0;
        double dMs = 0;
        if (std::strcmp(argv[1], "--load") == 0)
            dMs = LoadMs(std::wstring(sFile.begin(), sFile.end()), nResult, nNodes);
        else
            dMs = tTimeMs([&] { FreshRead(sFile); });
        // The process's own peak: the one the system reports to the parent
        // also holds the parent's, from before this program started anew.
        std::printf("\nstep %.3f %d %zu %ld\n", dMs, nResult, nNodes, ProcessPeakKiB());
        std::fflush(stdout);
        // The document goes back to the system with the process.
        _exit(0);
    }
    const std::string sPath8 = "/tmp/bench_nativefile_" + std::to_string(getpid()) + ".wqdict";
    const std::wstring sPath(sPath8.begin(), sPath8.end());
    const tsRemoveAtEnd removeAtEnd{sPath8};

    const long nPeakStart = PeakKiB();
    double dSave = 0;
    double dWrite = 0;
    tsStableMedian perSave;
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
        // Rounds of a save and its baseline taking turns, until the median
        // of their ratio holds still. The baseline: as many bytes written to
        // a new file in the same folder, in the saver's 1 MB pieces, and
        // flushed to the disk as it does.
        bool bSaved = true;
        std::vector<double> aSave, aWrite;
        const std::string sWrite8 = sPath8 + ".plain";
        std::vector<char> aPiece(size_t(1) << 20, 'x');
        perSave = tStableMedian(
            [&] {
                tcKelvoniFile file;
                file.AttachDoc(&doc);
                auto t0 = std::chrono::steady_clock::now();
                const int n = file.SaveAs(sPath.c_str(), nullptr);
                aSave.push_back(tMs(t0));
                nPeakSaved = std::max(nPeakSaved, PeakKiB());
                file.DetachDoc();
                if (n < 0)
                {
                    bSaved = false;
                    return 0.0;
                }
                FILE* f = std::fopen(sPath8.c_str(), "rb");
                size_t nSize = 0;
                if (f)
                {
                    std::fseek(f, 0, SEEK_END);
                    nSize = size_t(std::ftell(f));
                    std::fclose(f);
                }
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
                aWrite.push_back(tMs(t0));
                unlink(sWrite8.c_str());
                return aWrite.back() > 0 ? aSave.back() / aWrite.back() : 0.0;
            },
            3, 9);
        if (!bSaved)
        {
            std::printf("save failed\n");
            return 1;
        }
        dSave = tMedianOf(aSave);
        dWrite = tMedianOf(aWrite);

        doc.DeleteDoc();
        doc.ClearDeleted();
    }

    int nResult = -1;
    size_t nLoadedNodes = 0;
    long nPeakLoaded = 0;
    size_t nBytes = 0;
    std::vector<double> aLoad, aRead, aCat, aFresh, aPerCat;
    std::vector<char> aBuffer(size_t(128) << 10);
    // The file in the page cache for every read, as for the load.
    PlainRead(sPath8, aBuffer);
    bool bStepFailed = false;
    const tsStableMedian perFresh = tStableMedian([&] {
        long nPeak = 0, nIgnored = 0;
        int nIgnoredResult = 0;
        size_t nIgnoredNodes = 0;
        const double dLoad = InFreshProcess("--load", sPath8, nPeak, nResult, nLoadedNodes);
        nPeakLoaded = std::max(nPeakLoaded, nPeak);
        aLoad.push_back(dLoad);
        auto t0 = std::chrono::steady_clock::now();
        nBytes = PlainRead(sPath8, aBuffer);
        aRead.push_back(tMs(t0));
        const double dFresh = InFreshProcess("--fresh-read", sPath8, nIgnored, nIgnoredResult, nIgnoredNodes);
        aFresh.push_back(dFresh);
        bStepFailed = bStepFailed || dLoad < 0 || dFresh < 0;
        const double dCat = CatMs(sPath8);
        if (dCat > 0 && dLoad > 0)
        {
            aCat.push_back(dCat);
            aPerCat.push_back(dLoad / dCat);
        }
        return dFresh > 0 && dLoad > 0 ? dLoad / dFresh : 0.0;
    });
    if (bStepFailed)
        std::printf("a load or fresh read in a process of its own failed\n");
    const double dLoad = tMedianOf(aLoad);
    const double dRead = tMedianOf(aRead);
    const double dCat = tMedianOf(aCat);
    const double dFresh = tMedianOf(aFresh);
    std::printf("entries: %d, nodes: %zu (loaded %zu), file: %.1f MB\n", tsTermbaseOptions().nEntries, nNodes, nLoadedNodes,
                double(nBytes) / 1e6);
    std::printf("save:        %8.1f ms (median of %d)\n", dSave, perSave.nRounds);
    std::printf("plain write: %8.1f ms\n", dWrite);
    std::printf("save / plain write: %.1f  (target <= 4, %s): %s\n", perSave.dMedian, perSave.Said().c_str(),
                qbench::Verdict(perSave.dMedian > 0 && perSave.dMedian <= 4));
    std::printf("plain read:  %8.1f ms, `cat` to /dev/null %.1f ms%s, read into fresh memory %.1f ms (medians)\n",
                dRead, dCat, aCat.empty() ? " (did not run)" : "", dFresh);
    std::printf("load:        %8.1f ms (median of %d, each in a process of its own), result %d\n", dLoad,
                perFresh.nRounds, nResult);
    std::printf("load / fresh read: %.1f  (target <= 8, %s): %s\n", perFresh.dMedian, perFresh.Said().c_str(),
                qbench::Verdict(perFresh.dMedian > 0 && perFresh.dMedian <= 8));
    std::printf("load / cat: %.1f  (target <= 50, median of %zu rounds): %s; load / plain read %.1f  (the load "
                "builds the tree the read only moves bytes for)\n",
                tMedianOf(aPerCat), aPerCat.size(), qbench::Verdict(!aPerCat.empty() && tMedianOf(aPerCat) <= 50),
                dRead > 0 ? dLoad / dRead : 0.0);
    std::printf("peak memory: %.1f MB  (target <= 300 MB: %s; at start %.1f MB, after building %.1f MB, after saving "
                "%.1f MB, a load's process %.1f MB)\n",
                double(std::max(PeakKiB(), nPeakLoaded)) / 1024.0,
                qbench::Verdict(double(std::max(PeakKiB(), nPeakLoaded)) / 1024.0 <= 300),
                double(nPeakStart) / 1024.0, double(nPeakBuilt) / 1024.0,

                double(nPeakSaved) / 1024.0, double(nPeakLoaded) / 1024.0);
    std::printf("bytes per node: %.1f (the built document's growth of the peak over its nodes; system heap in "
                "use after building: %.1f MB, the rest is node storage)\n",
                nNodes ? double(nPeakBuilt - nPeakStart) * 1024.0 / double(nNodes) : 0.0, double(nHeapBuilt) / 1048576.0);
    return nResult == 0 && !bStepFailed ? 0 : 1;
}
