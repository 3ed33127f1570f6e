// The native document file on generated termbases of 100,000 and 1,000,000
// entries in two sections (about 21 nodes an entry: each entry holds five
// senses, each sense a text, a note element with its text; every tenth
// entry also has a cross-reference node): saving it, reading the file back
// into a new document, and, as the baselines, a plain write of as many bytes
// and a plain read of the file as `cat` does it (one reused 128 KiB buffer,
// the bytes dropped, the file already in the page cache), with `cat` itself
// timed beside it, and a read of the whole file into memory never touched
// before (a load fills fresh memory too: that read is its floor). Prints the
// times, their ratios and the peak memory of the process with the memory the
// built document takes per node. The load builds the tree the plain read
// only moves bytes for, so its ratio to the read is the cost of that tree.
// The save encodes each section's entries on up to four threads (one per
// processor).
// Targets, each against a baseline of the same run: load within 3x the read
// into fresh memory and within 50x `cat`; at most 1.2 KB of resident memory
// an entry after a load; the save within 4x a plain write of the same number
// of bytes to the same folder, and a save in a process of its own (on fresh
// memory, as a user's first save after an open) within 3x `cp` of the file
// with its copy flushed to the disk as the save flushes; a load of the larger
// size takes at most 1.25x the time an entry of the smaller (no bend); peak
// memory at most 3 KB an entry.
//
//   bench_nativefile [SIZES]      the entry counts, "100000,1000000" by default
//   bench_nativefile --write FILE ENTRIES
//                                 only writes the generated termbase to FILE
//                                 (for a profile of `wqdictinfo FILE`)
//
// The order of the steps for each size: build, then rounds of save and
// plain write until the median of their ratio holds still, close; then
// rounds of load, plain read, fresh read and `cat` until the median of load
// over fresh read holds still; then rounds of a save in a process of its own
// and `cp` until their ratio holds still. The load, the fresh read and that
// save each run in a process of their own (this program started again for
// that step alone, timing the step itself), as a user's first open does: the
// load meets fresh memory as its baseline does, never the memory a document
// before gave back. The files are removed at the end, also when a step
// fails.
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
        for (const char* sTail : {".plain", ".saved", ".copy"})
            unlink((sPath + sTail).c_str());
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

// The time of the whole file read into fresh memory, mapped for this read;
// -1 when it failed. The memory is given back after the time is taken, as
// the load's time does not include giving back the document.
double FreshReadMs(const std::string& sPath)
{
    const auto t0 = std::chrono::steady_clock::now();
    const int fd = ::open(sPath.c_str(), O_RDONLY);
    struct stat st{};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size <= 0)
    {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    const size_t nSize = size_t(st.st_size);
    void* p = mmap(nullptr, nSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    size_t nBytes = 0;
    if (p != MAP_FAILED)
        for (ssize_t n; nBytes < nSize && (n = ::read(fd, static_cast<char*>(p) + nBytes, nSize - nBytes)) > 0;)
            nBytes += size_t(n);
    ::close(fd);
    const double dMs = tMs(t0);
    if (p != MAP_FAILED)
        munmap(p, nSize);
    return nBytes == nSize ? dMs : -1;
}

// A figure of this process's /proc/self/status ("VmHWM:", the peak resident
// set, or "VmRSS:", the resident set now), in KiB.
long ProcessKiB(const char* sKey)
{
    long n = 0;
    const size_t nKey = std::strlen(sKey);
    if (FILE* f = std::fopen("/proc/self/status", "r"))
    {
        char s[256];
        while (std::fgets(s, sizeof s, f))
            if (std::strncmp(s, sKey, nKey) == 0)
                n = std::atol(s + nKey);
        std::fclose(f);
    }
    return n;
}

// The load of the file into the document, which must be new; its time, its
// result and the nodes loaded.
double LoadMs(tcDocument& doc, const std::wstring& sPath, int& rnResult, size_t& rnNodes)
{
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

// The figures of a step in a process of its own.
struct tsStep
{
    double dMs = -1;
    int nResult = -1;
    size_t nNodes = 0;
    // The process's peak resident set, and its resident set right after
    // the step, in KiB.
    long nPeakKiB = 0;
    long nAfterKiB = 0;
};

// One step in a process of its own: this program with the mode and its
// arguments, which prints the step's milliseconds, the load's result, its
// nodes and its memory. dMs is negative when it failed.
tsStep InFreshProcess(const std::vector<std::string>& aArgs)
{
    tsStep step;
    char sSelf[4096];
    const ssize_t nSelf = readlink("/proc/self/exe", sSelf, sizeof sSelf - 1);
    if (nSelf <= 0)
        return step;
    sSelf[nSelf] = 0;
    int aPipe[2];
    if (pipe(aPipe) != 0)
        return step;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, aPipe[1], 1);
    posix_spawn_file_actions_addclose(&actions, aPipe[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<const char*> argv{sSelf};
    for (const std::string& s : aArgs)
        argv.push_back(s.c_str());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int nError = posix_spawn(&pid, sSelf, &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(aPipe[1]);
    std::string sOut;
    char a[256];
    for (ssize_t n; nError == 0 && (n = ::read(aPipe[0], a, sizeof a)) > 0;)
        sOut.append(a, size_t(n));
    ::close(aPipe[0]);
    int nStatus = 0;
    if (nError != 0 || waitpid(pid, &nStatus, 0) != pid || !WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0)
        return step;
    // The last line: the library's log may come before it.
    const size_t nAt = sOut.rfind("step ");
    unsigned long long nNodes = 0;
    tsStep parsed;
    if (nAt == std::string::npos || std::sscanf(sOut.c_str() + nAt, "step %lf %d %llu %ld %ld", &parsed.dMs,
                                                &parsed.nResult, &nNodes, &parsed.nPeakKiB, &parsed.nAfterKiB) != 5)
        return step;
    parsed.nNodes = size_t(nNodes);
    return parsed;
}

// A program run to its end, its time from its start; -1 when it could not
// run or failed.
double ProgramMs(const std::vector<std::string>& aArgs)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<const char*> argv;
    for (const std::string& s : aArgs)
        argv.push_back(s.c_str());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const int nError =
        posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    int nStatus = 0;
    if (nError != 0 || waitpid(pid, &nStatus, 0) != pid || !WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0)
        return -1;
    return tMs(t0);
}

// `cp FROM TO` and then the copy flushed to the disk, as a save flushes its
// file; -1 when it failed.
double CopyMs(const std::string& sFrom, const std::string& sTo)
{
    const auto t0 = std::chrono::steady_clock::now();
    if (ProgramMs({"cp", sFrom, sTo}) < 0)
        return -1;
    const int fd = ::open(sTo.c_str(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0)
    {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    ::close(fd);
    return tMs(t0);
}

// A step of a round in a process of its own: "--load FILE", "--fresh-read
// FILE" or "--save FILE OUT" (the file loaded, then the save timed).
int RunStep(int argc, char** argv)
{
    const std::string sFile = argv[2];
    const std::wstring sPath(sFile.begin(), sFile.end());
    int nResult = 0;
    size_t nNodes = 0;
    double dMs = 0;
    tcDocument doc;
    if (std::strcmp(argv[1], "--load") == 0)
        dMs = LoadMs(doc, sPath, nResult, nNodes);
    else if (std::strcmp(argv[1], "--save") == 0 && argc == 4)
    {
        LoadMs(doc, sPath, nResult, nNodes);
        const std::string sOut8 = argv[3];
        const std::wstring sOut(sOut8.begin(), sOut8.end());
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        const auto t0 = std::chrono::steady_clock::now();
        if (nResult == 0 && file.SaveAs(sOut.c_str(), nullptr) < 0)
            nResult = -1;
        dMs = tMs(t0);
        file.DetachDoc();
    }
    else
    {
        dMs = FreshReadMs(sFile);
        nResult = dMs < 0 ? -1 : 0;
    }
    // The process's own figures: the peak the system reports to the parent
    // also holds the parent's, from before this program started anew.
    std::printf("\nstep %.3f %d %zu %ld %ld\n", dMs, nResult, nNodes, ProcessKiB("VmHWM:"), ProcessKiB("VmRSS:"));
    std::fflush(stdout);
    // The document goes back to the system with the process.
    _exit(0);
}

// The generated termbase of nEntries saved to sFile8, nothing measured.
int WriteOnly(const std::string& sFile8, int nEntries)
{
    if (nEntries < 2)
        return 2;
    tsTermbaseOptions options;
    options.nEntries = nEntries;
    tcDocument doc;
    BuildTermbase(doc, options);
    const std::wstring sFile(sFile8.begin(), sFile8.end());
    tcKelvoniFile file;
    file.AttachDoc(&doc);
    const int n = file.SaveAs(sFile.c_str(), nullptr);
    file.DetachDoc();
    return n < 0 ? 1 : 0;
}

// Memory is counted, not timed: its verdict holds whether or not the
// machine was busy.
const char* MemoryVerdict(bool bMet) { return bMet ? "met" : "MISSED"; }

// What one size leaves for the comparison across sizes.
struct tsSizeResult
{
    int nEntries = 0;
    double dLoadMs = 0;
    bool bStable = false;
    bool bOK = false;
};

tsSizeResult RunSize(int nEntries)
{
    tsSizeResult result;
    result.nEntries = nEntries;
    const std::string sPath8 = "/tmp/bench_nativefile_" + std::to_string(getpid()) + ".wqdict";
    const std::wstring sPath(sPath8.begin(), sPath8.end());
    const tsRemoveAtEnd removeAtEnd{sPath8};
    tsTermbaseOptions options;
    options.nEntries = nEntries;
    std::printf("== %d entries\n", nEntries);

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
        BuildTermbase(doc, options);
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
            return result;
        }
        dSave = tMedianOf(aSave);
        dWrite = tMedianOf(aWrite);

        doc.DeleteDoc();
        doc.ClearDeleted();
    }

    int nResult = -1;
    size_t nLoadedNodes = 0;
    long nPeakLoaded = 0;
    long nAfterLoad = 0;
    size_t nBytes = 0;
    std::vector<double> aLoad, aRead, aCat, aFresh, aPerCat;
    std::vector<char> aBuffer(size_t(128) << 10);
    // The file in the page cache for every read, as for the load.
    PlainRead(sPath8, aBuffer);
    bool bStepFailed = false;
    const tsStableMedian perFresh = tStableMedian([&] {
        const tsStep load = InFreshProcess({"--load", sPath8});
        nResult = load.nResult;
        nLoadedNodes = load.nNodes;
        nPeakLoaded = std::max(nPeakLoaded, load.nPeakKiB);
        nAfterLoad = std::max(nAfterLoad, load.nAfterKiB);
        aLoad.push_back(load.dMs);
        auto t0 = std::chrono::steady_clock::now();
        nBytes = PlainRead(sPath8, aBuffer);
        aRead.push_back(tMs(t0));
        const double dFresh = InFreshProcess({"--fresh-read", sPath8}).dMs;
        aFresh.push_back(dFresh);
        bStepFailed = bStepFailed || load.dMs < 0 || dFresh < 0;
        const double dCat = ProgramMs({"cat", sPath8});
        if (dCat > 0 && load.dMs > 0)
        {
            aCat.push_back(dCat);
            aPerCat.push_back(load.dMs / dCat);
        }
        return dFresh > 0 && load.dMs > 0 ? load.dMs / dFresh : 0.0;
    });

    // A save in a process of its own against `cp` of the file, taking turns.
    std::vector<double> aFreshSave, aCopy;
    const std::string sSaved8 = sPath8 + ".saved";
    const std::string sCopy8 = sPath8 + ".copy";
    const tsStableMedian perCopy = tStableMedian(
        [&] {
            const tsStep save = InFreshProcess({"--save", sPath8, sSaved8});
            const double dCopy = CopyMs(sPath8, sCopy8);
            unlink(sSaved8.c_str());
            unlink(sCopy8.c_str());
            bStepFailed = bStepFailed || save.dMs < 0 || save.nResult != 0 || dCopy < 0;
            aFreshSave.push_back(save.dMs);
            aCopy.push_back(dCopy);
            return save.dMs > 0 && dCopy > 0 ? save.dMs / dCopy : 0.0;
        },
        3, 9);

    if (bStepFailed)
        std::printf("a load, fresh read or save in a process of its own failed\n");
    const double dLoad = tMedianOf(aLoad);
    const double dRead = tMedianOf(aRead);
    const double dCat = tMedianOf(aCat);
    const double dFresh = tMedianOf(aFresh);
    const double dPerEntryKB = double(nAfterLoad) * 1024.0 / 1000.0 / double(nEntries);
    const double dPeakMB = double(std::max(PeakKiB(), nPeakLoaded)) / 1024.0;
    const double dPeakLimitMB = 3.0 * 1000.0 * double(nEntries) / 1048576.0;
    std::printf("entries: %d, nodes: %zu (loaded %zu), file: %.1f MB\n", nEntries, nNodes, nLoadedNodes,
                double(nBytes) / 1e6);
    std::printf("save:        %8.1f ms (median of %d)\n", dSave, perSave.nRounds);
    std::printf("plain write: %8.1f ms\n", dWrite);
    std::printf("save / plain write: %.1f  (target <= 4, %s): %s\n", perSave.dMedian, perSave.Said().c_str(),
                qbench::Verdict(perSave.dMedian > 0 && perSave.dMedian <= 4, perSave.bStable));
    std::printf("save in a process of its own: %.1f ms, `cp` and flush %.1f ms (medians)\n", tMedianOf(aFreshSave),
                tMedianOf(aCopy));
    std::printf("fresh save / cp: %.1f  (target <= 3, %s): %s\n", perCopy.dMedian, perCopy.Said().c_str(),
                qbench::Verdict(perCopy.dMedian > 0 && perCopy.dMedian <= 3, perCopy.bStable));
    std::printf("plain read:  %8.1f ms, `cat` to /dev/null %.1f ms%s, read into fresh memory %.1f ms (medians)\n",
                dRead, dCat, aCat.empty() ? " (did not run)" : "", dFresh);
    std::printf("load:        %8.1f ms (median of %d, each in a process of its own), result %d\n", dLoad,
                perFresh.nRounds, nResult);
    std::printf("load / fresh read: %.1f  (target <= 3, %s): %s\n", perFresh.dMedian, perFresh.Said().c_str(),
                qbench::Verdict(perFresh.dMedian > 0 && perFresh.dMedian <= 3, perFresh.bStable));
    std::printf("load / cat: %.1f  (target <= 50, median of %zu rounds): %s; load / plain read %.1f  (the load "
                "builds the tree the read only moves bytes for)\n",
                tMedianOf(aPerCat), aPerCat.size(),
                qbench::Verdict(!aPerCat.empty() && tMedianOf(aPerCat) <= 50, perFresh.bStable),
                dRead > 0 ? dLoad / dRead : 0.0);
    std::printf("resident after a load: %.2f KB an entry (target <= 1.2: %s; %.1f MB, its peak %.1f MB)\n",
                dPerEntryKB, MemoryVerdict(nAfterLoad > 0 && dPerEntryKB <= 1.2),
                double(nAfterLoad) / 1024.0, double(nPeakLoaded) / 1024.0);
    std::printf("peak memory: %.1f MB  (target <= %.0f MB: %s; at start %.1f MB, after building %.1f MB, after "
                "saving %.1f MB, a load's process %.1f MB)\n",
                dPeakMB, dPeakLimitMB, MemoryVerdict(dPeakMB <= dPeakLimitMB), double(nPeakStart) / 1024.0,
                double(nPeakBuilt) / 1024.0, double(nPeakSaved) / 1024.0, double(nPeakLoaded) / 1024.0);
    std::printf("bytes per node: %.1f (the built document's growth of the peak over its nodes; system heap in "
                "use after building: %.1f MB, the rest is node storage)\n",
                nNodes ? double(nPeakBuilt - nPeakStart) * 1024.0 / double(nNodes) : 0.0,
                double(nHeapBuilt) / 1048576.0);
    result.dLoadMs = dLoad;
    result.bStable = perFresh.bStable;
    result.bOK = nResult == 0 && !bStepFailed;
    return result;
}
}

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    g_sDataPath = ".";
    if (argc == 4 && std::strcmp(argv[1], "--write") == 0)
        return WriteOnly(argv[2], std::atoi(argv[3]));
    if (argc >= 3 && (std::strcmp(argv[1], "--load") == 0 || std::strcmp(argv[1], "--fresh-read") == 0 ||
                      std::strcmp(argv[1], "--save") == 0))
        return RunStep(argc, argv);
    std::vector<int> aSizes;
    for (const char* p = argc > 1 ? argv[1] : "100000,1000000"; *p;)
    {
        char* pEnd = nullptr;
        const long n = std::strtol(p, &pEnd, 10);
        if (pEnd == p || n < 2)
        {
            std::printf("usage: bench_nativefile [SIZES]  (entry counts, \"100000,1000000\" by default)\n");
            return 2;
        }
        aSizes.push_back(int(n));
        p = *pEnd == ',' ? pEnd + 1 : pEnd;
    }
    std::vector<tsSizeResult> aResults;
    bool bOK = true;
    for (int n : aSizes)
    {
        aResults.push_back(RunSize(n));
        bOK = bOK && aResults.back().bOK;
    }
    // A load's time an entry at the largest size against the smallest: the
    // same work an entry, so no more than a little above 1.
    if (aResults.size() >= 2 && aResults.front().dLoadMs > 0 && aResults.back().dLoadMs > 0)
    {
        const tsSizeResult& small = aResults.front();
        const tsSizeResult& large = aResults.back();
        const double dBend = (large.dLoadMs / large.nEntries) / (small.dLoadMs / small.nEntries);
        std::printf("load an entry at %d over at %d entries: %.2f  (no bend: target <= 1.25): %s\n", large.nEntries,
                    small.nEntries, dBend, qbench::Verdict(dBend <= 1.25, small.bStable && large.bStable));
    }
    return bOK ? 0 : 1;
}
