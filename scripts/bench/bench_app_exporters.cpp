// The CSV, formatted XML and raw XML exports on the shared termbase of
// 100,000 entries in two sections, each against a baseline measured in the
// same run:
//  1. CSV and formatted XML of the first section against the HTML export of
//     the same section (target: each within 1.5x);
//  2. raw XML, one file per entry of the first section, named by a document
//     naming script (so the Lua collection after every entry has garbage to
//     collect), in files per second (target: 2,000/s or more), and its ratio
//     to writing the same bytes with plain file writes;
//  3. raw XML of all entries as one file against generating the same XML
//     into memory (target: within 1.3x).
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "export/vkExportHTML.h"
#include "export/vkHTMLGenerator.h"
#include "exporters/ExportTarget.h"
#include "exporters/ExportXMLFormatted.h"
#include "exporters/ExporterCSV.h"
#include "exporters/RawXMLExporter.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "foundation/vkAppContext.h"
#include "library/vkLibInit.h"
#include "scripting/vkLua.h"
#include "scripting/vkScriptTrust.h"

#include <wx/init.h>

#include <clocale>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace qbench;

namespace
{
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

void tClearFolder(const std::string& sDir) { std::system(("rm -rf '" + sDir + "'").c_str()); }

bool tWritePlain(const std::string& sPath, const std::string& sBytes)
{
    const int fd = ::open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool bOK = ::write(fd, "\xEF\xBB\xBF", 3) == 3;
    bOK = bOK && ::write(fd, sBytes.data(), sBytes.size()) == static_cast<ssize_t>(sBytes.size());
    return (::close(fd) == 0) && bOK;
}
}

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tQuietLog();
    tPromptSetNoUserInteraction(true);
    g_sDataPath = ".";
    tLibInit();
    Lua_Init();
    const std::string sBase = "/tmp/bench_app_exporters_" + std::to_string(getpid());

    tcDocument doc;
    BuildTermbase(doc);
    g_App.AppSetDoc(&doc);
    tcDictionary* pDict = doc.GetDictionary();
    tcLanguage* pSection = pDict->GetLanguage(0);
    std::vector<tcEntry*> apSection, apAll;
    for (int s = 0; s < pDict->GetNumLanguages(); ++s)
        for (int i = 0; i < pDict->GetLanguage(s)->GetNumEntries(); ++i)
        {
            apAll.push_back(pDict->GetLanguage(s)->GetEntry(i));
            if (s == 0)
                apSection.push_back(apAll.back());
        }
    SExportOptions options;
    options.bIncludeIncomplete = true;

    // 1. One section: HTML (baseline), CSV, formatted XML.
    const std::string sHTML = sBase + ".html", sCSV = sBase + ".csv", sXMLF = sBase + ".xml";
    tsHTMLOptions html;
    const double dHTML = tBestMs(3, [&] { tExportHTMLSection(&doc, pSection, options, html, W(sHTML)); });
    g_App.nSelectedSection = 0;
    const double dCSV = tBestMs(3, [&] {
        CExporterCSV io;
        io.AttachDoc(&doc);
        io.ExportDictionary(W(sCSV).c_str(), options, nullptr);
        io.DetachDoc();
    });
    const double dXMLF = tBestMs(3, [&] {
        bool bRaw = false;
        CXMLF exporter(L"", L"", &bRaw);
        CXMLFGenerator generator(tDefaultXMLFTags(), &bRaw);
        exporter.Init(W(sXMLF).c_str(), &options, &generator);
        exporter.Export(pSection);
        exporter.Done();
    });
    struct stat st;
    const double dCSVMB = stat(sCSV.c_str(), &st) == 0 ? double(st.st_size) / 1e6 : 0;
    const double dXMLFMB = stat(sXMLF.c_str(), &st) == 0 ? double(st.st_size) / 1e6 : 0;
    unlink(sHTML.c_str());
    unlink(sCSV.c_str());
    unlink(sXMLF.c_str());

    // 2. One file per entry of the section, named by a script, and the same
    // bytes written plainly.
    tScriptTrustSetAllowWithoutUser(true);
    doc.GetProperties()->SetProperty(tTYPE_STRING, L"/Exporters/RawXML", L"OutputFolderStructureLua",
                                     L"function GetFileOutputName(s)%n return 'd' .. math.random(1, 100) .. '/' .. "
                                     L"math.random(1, 1000000000) .. '.xml'%nend");
    const std::string sRawDir = sBase + "_raw", sPlainDir = sBase + "_plain";
    double dRaw = 1e300, dPlain = 1e300;
    for (int nRun = 0; nRun < 3; ++nRun)
    {
        tClearFolder(sRawDir);
        mkdir(sRawDir.c_str(), 0755);
        CExportTargetDisk target;
        target.m_sFolder = sRawDir;
        dRaw = std::min(dRaw, tTimeMs([&] { tExport_RawXMLEntries(&doc, apSection, &target, true); }));
        tClearFolder(sPlainDir);
        mkdir(sPlainDir.c_str(), 0755);
        std::vector<std::string> asXML;
        asXML.reserve(apSection.size());
        for (tcEntry* p : apSection)
            asXML.push_back(tToUTF8(p->GenerateXML(true, false, true)));
        dPlain = std::min(dPlain, tTimeMs([&] {
                              for (size_t i = 0; i < apSection.size(); ++i)
                                  tWritePlain(sPlainDir + "/" + std::to_string(apSection[i]->GetID()) + ".xml",
                                              asXML[i]);
                          }));
    }
    tClearFolder(sRawDir);
    tClearFolder(sPlainDir);
    doc.GetProperties()->SetString(L"/Exporters/RawXML", L"OutputFolderStructureLua", L"");
    const double dFilesPerSecond = double(apSection.size()) / (dRaw / 1000.0);

    // 3. All entries as one file, against their XML generated into memory.
    const std::string sOne = sBase + "_one.xml";
    const double dOne = tBestMs(3, [&] { tExport_RawXMLEntriesAsOneFile(W(sOne), &doc, apAll); });
    size_t nBytes = 0;
    const double dGenerate = tBestMs(3, [&] {
        std::string s;
        for (tcEntry* p : apAll)
            s += tToUTF8(p->GenerateXML(true, false, true)) + "\n";
        nBytes = s.size();
    });
    unlink(sOne.c_str());

    // What a full Lua collection after every entry would cost on its own.
    const double dGC = tTimeMs([&] {
        for (size_t i = 0; i < apAll.size(); ++i)
            tcLua::CollectGarbage();
    });
    Out("entries: %zu in the section, %zu in all\n", apSection.size(), apAll.size());
    Out("HTML export of the section (baseline): %8.1f ms\n", dHTML);
    Out("CSV export of the section:            %8.1f ms, %.1f MB; CSV / HTML: %.2f  (target <= 1.5): %s\n", dCSV,
        dCSVMB, dCSV / dHTML, qbench::Verdict(dCSV / dHTML <= 1.5));
    Out("formatted XML export of the section:  %8.1f ms, %.1f MB; XMLF / HTML: %.2f  (target <= 1.5): %s\n", dXMLF,
        dXMLFMB, dXMLF / dHTML, qbench::Verdict(dXMLF / dHTML <= 1.5));
    Out("raw XML, one file per entry (script-named): %8.1f ms, %.0f files/s  (target >= 2000/s): %s\n", dRaw,
        dFilesPerSecond, qbench::Verdict(dFilesPerSecond >= 2000));
    Out("plain writes of the same bytes (baseline): %8.1f ms; raw / plain: %.2f\n", dPlain, dRaw / dPlain);
    Out("raw XML as one file: %8.1f ms; XML into memory (baseline): %8.1f ms, %.1f MB; one file / memory: %.2f  "
        "(target <= 1.3): %s\n",
        dOne, dGenerate, double(nBytes) / 1e6, dOne / dGenerate, qbench::Verdict(dOne / dGenerate <= 1.3));

    Out("a full Lua collection after each of the %zu entries, alone: %8.1f ms (%.2f of the memory baseline)\n",
        apAll.size(), dGC, dGC / dGenerate);
    g_App.AppSetDoc(nullptr);
    doc.DeleteDoc();
    doc.ClearDeleted();
    return 0;
}
