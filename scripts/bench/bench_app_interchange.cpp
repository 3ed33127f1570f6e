// The interchange importers: the shared 100,000-entry termbase written as
// TBX and imported, against a parse of the same file with empty handlers
// (and its end pass at half and full size, which should scale linearly); a
// TMX of 100,000 units against its bare parse; 100 KB of text segmented
// with 40 SRX rules; 120,000 CEDICT lines against reading the lines alone.
// Targets: TBX <= 3 x the bare parse and >= 20 MB/s, TMX <= 3 x, SRX
// < 0.5 s, CEDICT < 3 s.
// Each import and its baseline take turns, three rounds or more until the
// median of their ratio holds still (up to five for the larger files, nine
// for the TMX); the best of each is the figure, as it is of the half-size
// TBX's end pass and of the SRX segmentation (three runs or more).
#include "foundation/vkFile.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "importers/ImportInterchange.h"
#include "importers/ImportTBX.h"
#include "importers/ImporterCEDICT.h"
#include "importers/WQSRXDoc.h"
#include "io/vkExportTBX.h"
#include "io/vkExportXML.h"
#include "foundation/vkAppContext.h"
#include "vkBenchSAX.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/init.h>


#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace qbench;

namespace
{
// Clocks the importer's end pass apart from the rest of the load, so that its cost at two file
// sizes can be compared.
class tcTimedTBX : public CTBXImporter
{
public:
    // Wraps the base handler without changing what it does. The time is overwritten on each call,
    // so a caller that wants the best of several loads takes a new object per load and keeps the
    // minimum itself.
    void endDocument() override
    {
        auto t0 = std::chrono::steady_clock::now();
        CTBXImporter::endDocument();
        m_dEndMs = tMs(t0);
    }
    // Milliseconds spent in the last end pass; it stays 0 if a load never gets that far.
    double m_dEndMs = 0;
};

// Loads sPath through io into a document of its own and returns the time of LoadDictionary alone:
// opening the file, counting the entries and clearing the document fall outside the clock.
// nEntries is 0 after a failed load.
double LoadMs(tcIO& io, const std::wstring& sPath, int& nEntries)
{
    tcDocument doc;
    doc.CreateDoc(L"Terminology");
    io.OpenDatasource(sPath.c_str());
    io.AttachDoc(&doc);
    int n = 0;
    std::vector<wchar_t> buf(8192, 0);
    auto t0 = std::chrono::steady_clock::now();
    const int r = io.LoadDictionary(n, buf.data());
    const double d = tMs(t0);
    nEntries = 0;
    // The count is the sum over all sections of the dictionary, not the size of one language.
    if (r == 0 && doc.GetDictionary())
        for (int i = 0; i < doc.GetDictionary()->GetNumSections(); ++i)
            nEntries += static_cast<int>(doc.GetDictionary()->GetLanguage(i)->GetNumChildren());
    // Three messages at most, so that a badly failing import does not flood the report.
    for (size_t i = 0; i < io.GetLoadErrors().size() && i < 3; ++i)
        Out("load error: %s\n", tToUTF8(io.GetLoadErrors()[i]).c_str());
    // io belongs to the caller and outlives doc, so it has to let go of the document before that
    // is deleted.
    io.DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
    return d;
}

// Decimal megabytes, the unit the MB/s figures are worked out in.
double FileMB(const std::wstring& s) { return double(tGetFileSize(wxString(s))) / 1e6; }

bool WriteTBX(const std::wstring& sPath, int nEntries)
{
    // The termbase is built and written in a child process, so the memory it takes goes with the
    // child and the heap in which the imports are timed stays as it was.
    const pid_t pid = fork();
    if (pid == 0)
    {
        tcDocument doc;
        tsTermbaseOptions o;
        o.nEntries = nEntries;
        o.bTerms = true;
        o.aTermLanguages = {L"en", L"de"};
        BuildTermbase(doc, o);
        tsXMLExportOptions xo;
        const int n = OutputTBX(&doc, *doc.GetDictionary(), sPath.c_str(), SExportOptions(), &xo);
        // _exit skips the exit handlers and static destructors copied from the parent, and does
        // not flush the parent's buffered output a second time. A negative result from OutputTBX
        // becomes status 1.
        _exit(n >= 0 ? 0 : 1);
    }
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    // A child ended by a signal did not exit normally, so it counts as a failure too.
    return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}
}

// Runs the chosen parts one after the other. A missed target is only printed; the exit code is 1
// only when the TBX files could not be written.
int main(int argc, char** argv)
{
    // One part alone when named ("tbx", "tmx", "srx" or "cedict"), for a
    // profile of it.
    const std::string sOnly = argc > 1 ? argv[1] : "";
    // With no argument every part runs; a name that matches no part measures nothing.
    auto Runs = [&](const char* s) { return sOnly.empty() || sOnly == s; };
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    tApp()->SetNoUserInteraction(true);
    tQuietLog();
    // The TBX writer names languages through the registry beside the program.
    g_sDataPath = wxFileName(wxString(tFromUTF8(std::string(realpath("/proc/self/exe", nullptr))))).GetPath();
    // The process id keeps the files of two runs at the same time apart.
    const std::string sBase = "/tmp/bench_interchange_" + std::to_string(getpid());
    if (Runs("tbx") && !wxFileExists(g_sDataPath + "/language-subtag-registry.txt"))
        Out("note: no language-subtag-registry.txt beside the program (build the data targets): the TBX file's "
            "language sets get no xml:lang and the import skips them\n");

    // TBX: full and half size, for the end pass.
    const std::wstring sTBX = tFromUTF8(sBase + ".tbx");
    const std::wstring sTBXHalf = tFromUTF8(sBase + "_half.tbx");
    // The writers are called only when this part is wanted, and the half-size file only once the
    // full one has succeeded.
    if (Runs("tbx") && (!WriteTBX(sTBX, 100000) || !WriteTBX(sTBXHalf, 50000)))
    {
        Out("writing the TBX files failed\n");
        return 1;
    }
    if (Runs("tbx"))
    {
        // The best of the rounds: the machine is shared.
        const double dMB = FileMB(sTBX);
        double dBare = 0, dLoad = 0;
        tcTimedTBX full;
        // Starts far above any real time, so the first round's end pass replaces it.
        full.m_dEndMs = 1e300;
        int nEntries = 0;
        tBestInTurns([&] { return tBareParseMs(sTBX); },
                     [&] {
                         // A new importer each round, so nothing from the previous load carries
                         // over; only its end pass time is folded into full.
                         tcTimedTBX run;
                         const double dOneLoad = LoadMs(run, sTBX, nEntries);
                         full.m_dEndMs = std::min(full.m_dEndMs, run.m_dEndMs);
                         return dOneLoad;
                     },
                     dBare, dLoad, 3, 5);
        tcTimedTBX half;
        int nHalf = 0;
        // This load only warms up: the time it leaves in half is replaced by the best of the runs
        // below.
        LoadMs(half, sTBXHalf, nHalf);
        half.m_dEndMs = tBestOfMeasured(2, [&] {
            tcTimedTBX run;
            LoadMs(run, sTBXHalf, nHalf);
            // Returns the end pass, not the whole load, as the figure to take the best of.
            return run.m_dEndMs;
        });
        // Both targets must hold. For example, 60 MB imported in 2000 ms is 60 * 1000 / 2000 = 30
        // MB/s, which passes the second; against a bare parse of 800 ms it is 2.5 x, which passes
        // the first.
        Out("TBX: %.1f MB, %d entries; bare parse %.1f ms; import %.1f ms = %.2f x (target <= 3 x), %.1f MB/s "
            "(target >= 20): %s\n",
            dMB, nEntries, dBare, dLoad, dBare > 0 ? dLoad / dBare : 0.0, dLoad > 0 ? dMB * 1000 / dLoad : 0.0,
            qbench::Verdict(dBare > 0 && dLoad / dBare <= 3 && dLoad > 0 && dMB * 1000 / dLoad >= 20));
        // If the half file takes 40 ms and the full one 80 ms, this prints 2.00; a quadratic pass
        // would come out near 4.
        Out("TBX end pass: %.1f ms for %d entries, %.1f ms for %d = %.2f x for 2 x the entries (linear: about 2)\n",
            full.m_dEndMs, nEntries, half.m_dEndMs, nHalf, half.m_dEndMs > 0 ? full.m_dEndMs / half.m_dEndMs : 0.0);
    }

    // TMX of 100,000 units.
    const std::string sTMX = sBase + ".tmx";
    if (Runs("tmx"))
    {
        // The stream closes at the end of this block, so the file is complete before the next
        // block parses it.
        std::ofstream f(sTMX);
        f << "<?xml version=\"1.0\"?>\n<tmx version=\"1.4\"><header srclang=\"en\"/><body>\n";
        for (int i = 0; i < 100000; ++i)
            f << "<tu tuid=\"" << i << "\"><tuv xml:lang=\"en\"><seg>source text " << i
              << "</seg></tuv><tuv xml:lang=\"de\"><seg>Zieltext " << i << "</seg></tuv></tu>\n";
        f << "</body></tmx>\n";
    }
    if (Runs("tmx"))
    {
        const std::wstring s = tFromUTF8(sTMX);
        double dBare = 0, dLoad = 0;
        int nEntries = 0;
        tBestInTurns([&] { return tBareParseMs(s); },
                     [&] {
                         // Made inside the round for the same reason as the TBX importer, but
                         // outside the time LoadMs takes.
                         CTMXImporter tmx;
                         return LoadMs(tmx, s, nEntries);
                     },
                     dBare, dLoad, 3, 9);
        Out("TMX: 100,000 tu, %.1f MB; bare parse %.1f ms; import %.1f ms = %.2f x (target <= 3 x): %s\n", FileMB(s),
            dBare, dLoad, dBare > 0 ? dLoad / dBare : 0.0, qbench::Verdict(dBare > 0 && dLoad / dBare <= 3));
    }

    // SRX: 40 rules over 100 KB, fed sentence by sentence.
    if (Runs("srx"))
    {
        Init_SRXImporter();
        std::string sRules;
        // 38 exceptions, which the two rules below bring to 40. The letters repeat after 26 but
        // the number keeps the patterns different: i = 1 gives Bb1 and i = 27 gives Bb27.
        for (int i = 0; i < 38; ++i)
            sRules += "<rule break=\"no\"><beforebreak>\\b" + std::string(1, char('A' + i % 26)) +
                      std::string(1, char('a' + i % 26)) + std::to_string(i) +
                      "\\.</beforebreak><afterbreak>\\s</afterbreak></rule>";
        sRules += "<rule break=\"no\"><beforebreak>\\bMr\\.</beforebreak><afterbreak>\\s</afterbreak></rule>";
        // The breaking rule comes last because the first rule that matches a position decides;
        // ahead of the exceptions it would also break after "Mr.".
        sRules += "<rule break=\"yes\"><beforebreak>[\\.\\?!]+</beforebreak><afterbreak>\\s</afterbreak></rule>";
        const std::string sSRX = sBase + ".srx";
        // The temporary stream is destroyed at the end of this statement, which flushes the file
        // before the rules are read from it.
        std::ofstream(sSRX) << "<srx version=\"2.0\"><body><languagerules><languagerule languagerulename=\"R\">"
                            << sRules
                            << "</languagerule></languagerules><maprules><maprule maprulename=\"m\">"
                               "<languagemap languagepattern=\".*\" languagerulename=\"R\"/></maprule></maprules>"
                               "</body></srx>";
        std::wstring sText;
        // The fixed seed repeats the same number sequence, so the break counts of separate runs
        // can be compared.
        std::mt19937 rng(7);
        while (sText.size() < 100000)
        {
            for (int w = 0; w < 12; ++w)
                sText += Word(rng, 2, 9) + L" ";
            // About one sentence in five contains "Mr. ", a full stop and space that must not
            // break, so an exception rule really gets to match.
            sText += (rng() % 5 == 0) ? L"Mr. Smith said so. " : L"end. ";
        }
        CWQSRXDoc doc(tFromUTF8(sSRX));
        doc.SetLanguage(L"en");
        int nBreaks = 0;
        const double d = tBestMs(3, [&] {
            const wchar_t* p = sText.data();
            const wchar_t* pEnd = sText.data() + sText.size();
            // Reset per run, so the printed count is that of one pass and not the sum of them all.
            nBreaks = 0;
            for (;;)
            {
                doc.Clear();
                const int n = doc.FindNextSegmentBreak(p, pEnd);
                if (n < 0)
                    break;
                ++nBreaks;
                // The result is an offset from p, so the next search starts where this segment
                // ended; a negative one means no break is left and ends the pass.
                p += n;
            }
        });
        Out("SRX: %zu characters, 40 rules, %d breaks in %.1f ms (target < 500 ms): %s\n", sText.size(), nBreaks, d,
            qbench::Verdict(d < 500));
        Done_SRXImporter();
        unlink(sSRX.c_str());
    }

    // CEDICT: 120,000 lines.
    const std::string sU8 = sBase + ".u8";
    if (Runs("cedict"))
    {
        // As with the TMX, the block's end closes the file before it is read. The number in each
        // line makes every headword different.
        std::ofstream f(sU8);
        f << "# CEDICT\n";
        std::mt19937 rng(3);
        for (int i = 0; i < 120000; ++i)
            f << "\xe4\xb8\xad" << i << " \xe4\xb8\xad" << i << " [zhong1 guo2 ren2] /person " << i
              << "/Chinese/\n";
    }
    if (Runs("cedict"))
    {
        const std::wstring s = tFromUTF8(sU8);
        size_t nLines = 0;
        // Both are running minimums. They are kept apart from the ratio the lambda returns, which
        // only decides when enough rounds have been run.
        double dRead = 1e300, d = 1e300;
        int r = 0;
        tStableMedian(
            [&] {
                // Counted afresh each round, as the lambda runs several times.
                nLines = 0;
                const double dOneRead = tTimeMs([&] {
                    tForEachTextFileLine(wxString(s), 29, [&](const std::wstring&) {
                        ++nLines;
                        return true;
                    });
                });
                tcDocument doc;
                doc.CreateDoc(L"Vantor");
                CImporterCEDICT io;
                io.OpenDatasource(s.c_str());
                io.AttachDoc(&doc);
                int n = 0;
                wchar_t buf[16] = {0};
                // Only the load is timed, not setting up or clearing the document. r keeps the
                // result of the last round for the report.
                const double dOneImport = tTimeMs([&] { r = io.LoadDictionary(n, buf); });
                io.DetachDoc();
                doc.DeleteDoc();
                doc.ClearDeleted();
                dRead = std::min(dRead, dOneRead);
                d = std::min(d, dOneImport);
                return dOneRead > 0 ? dOneImport / dOneRead : 0.0;
            },
            3, 5);
        // The verdict rests on the import time alone. The ratio shown divides the two best times,
        // which may come from different rounds.
        Out("CEDICT: %zu lines, read alone %.1f ms, imported %.1f ms (result %d) = %.1f x reading (target < 3000 ms): "
            "%s\n",
            nLines, dRead, d, r, dRead > 0 ? d / dRead : 0.0, qbench::Verdict(d < 3000));
    }
    // Names of parts that did not run have no file; unlink then just fails, and its result is
    // ignored. The SRX part removes its own file.
    unlink((sBase + ".tbx").c_str());
    unlink((sBase + "_half.tbx").c_str());
    unlink(sTMX.c_str());
    unlink(sU8.c_str());
    return 0;
}
