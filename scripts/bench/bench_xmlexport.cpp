// The XML writers on the generated termbase of 100,000 entries (with one
// term per entry in each of two languages): the document XML file and the
// TBX file, each as a ratio to the native file's Save As of the same
// document in the same run, each the best of its runs (three or more,
// until their median holds still). Prints the peak memory of the process.
// Targets: XML at most 3 times the native save and 3 s, TBX at most 5 times
// and 5 s. With BENCH_TBX_OUT set, the TBX file is written there and kept,
// so that the output of two builds can be compared.
#include "vkBenchOut.h"
#include "foundation/vkFile.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "foundation/vkPrompt.h"
#include "io/vkExportTBX.h"
#include "io/vkExportXML.h"
#include "io/vkKelvoniFile.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include <wx/init.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace qbench;

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    g_sDataPath = ".";
    const std::string sBase = "/tmp/bench_xmlexport_" + std::to_string(getpid());
    const std::wstring sNative = tFromUTF8(sBase + ".wqdict");
    const std::wstring sXML = tFromUTF8(sBase + ".xml");
    const char* sKeep = std::getenv("BENCH_TBX_OUT");
    const std::wstring sTBX = tFromUTF8(sKeep && *sKeep ? std::string(sKeep) : sBase + ".tbx");

    tcDocument doc;
    tsTermbaseOptions o;
    o.bTerms = true;
    o.aTermLanguages = {L"English", L"German"};
    BuildTermbase(doc, o);
    const long nPeakBuilt = PeakKiB();

    tcKelvoniFile file;
    file.AttachDoc(&doc);
    int nSave = 0;
    const double dSave = tBestMs(3, [&] { nSave = file.SaveAs(sNative.c_str(), nullptr); });

    tsXMLExportOptions xo;
    tcExportXML writer;
    int nXML = 0;
    const double dXML = tBestMs(3, [&] { nXML = writer.WriteXML(&doc, sXML.c_str(), SExportOptions(), &xo); });
    const long nPeakXML = PeakKiB();

    tsXMLExportOptions to;
    int nTBX = 0;
    const double dTBX =
        tBestMs(3, [&] { nTBX = OutputTBX(&doc, *doc.GetDictionary(), sTBX.c_str(), SExportOptions(), &to); });

    auto Size = [](const std::wstring& s) { return double(tGetFileSize(wxString(s))) / 1e6; };
    std::printf("entries: %d, native %.1f MB, XML %.1f MB, TBX %.1f MB\n", o.nEntries, Size(sNative), Size(sXML),
                Size(sTBX));
    std::printf("native save: %8.1f ms (result %d)\n", dSave, nSave);
    std::printf("XML:         %8.1f ms (result %d), %.2f x native  (target <= 3 x, <= 3000 ms): %s\n", dXML, nXML,
                dSave > 0 ? dXML / dSave : 0.0, qbench::Verdict(dSave > 0 && dXML / dSave <= 3 && dXML <= 3000));
    std::printf("TBX:         %8.1f ms (result %d), %.2f x native  (target <= 5 x, <= 5000 ms): %s\n", dTBX, nTBX,
                dSave > 0 ? dTBX / dSave : 0.0, qbench::Verdict(dSave > 0 && dTBX / dSave <= 5 && dTBX <= 5000));

    std::printf("peak memory: %.1f MB (document built: %.1f MB, after XML: %.1f MB)\n", double(PeakKiB()) / 1024.0,
                double(nPeakBuilt) / 1024.0, double(nPeakXML) / 1024.0);
    file.DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
    unlink((sBase + ".wqdict").c_str());
    unlink((sBase + ".xml").c_str());
    if (!sKeep || !*sKeep)
        unlink((sBase + ".tbx").c_str());
    return nSave == 0 && nXML == 0 && nTBX == 0 ? 0 : 1;
}
