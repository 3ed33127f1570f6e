// The multipass conversion of 1,000 generated entries through two passes of
// an identity stylesheet: entries per second, and the share of the time
// spent outside xsltproc. The time inside is measured in the same run by
// starting xsltproc directly (posix_spawn and waitpid, no pipes) twice over
// each entry's text just before the action converts that entry; the
// processor time of this process and of its children is printed too.
// The entries go in blocks of 100, each block a round whose figure is its
// share outside xsltproc; blocks follow until the median share holds still
// within 5 % of itself (at least 5 blocks, at most all 10). Target: the
// median share outside xsltproc at most 10%.
#include "foundation/vkExternalTools.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "scripting/vkExternalPrograms.h"
#include "scripting/vkMultipass.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include <wx/init.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace qbench;

namespace
{
const int kEntries = 1000;

const char kIdentity[] =
    "<?xml version=\"1.0\"?>\n"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
    "<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/></xsl:copy>"
    "</xsl:template>\n</xsl:stylesheet>\n";

double CpuMs(int nWho)
{
    rusage ru;
    getrusage(nWho, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000.0 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000.0;
}

void Write(const std::string& sPath, const std::string& sText)
{
    std::ofstream f(sPath, std::ios::binary);
    f << sText;
}
}  // namespace

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    tInitExternalTools(L"");
    const std::wstring sTool = g_ExternalTools[L"xsltproc"];
    if (sTool.empty())
    {
        std::printf("xsltproc not found (scripts/debian-packages.txt lists it)\n");
        return 1;
    }

    tcDocument doc;
    tsTermbaseOptions o;
    o.nEntries = kEntries;
    BuildTermbase(doc, o);
    tcDTD& dtd = *doc.GetDTD();
    tcElement* pConverted = AddType(dtd, L"ConvertedEntry", dtd.AssignTypeID(), NODE_NODE);
    tcElement* pEntryType = dtd.GetElementByID(ID_ENTRY);
    pEntryType->AddChildElement(pConverted, CHILD_ZEROORMORE, 0);
    pConverted->AddChildElement(pEntryType, CHILD_ZEROORMORE, 0);
    std::vector<tcEntry*> aEntries;
    for (int s = 0; s < doc.GetDictionary()->GetNumLanguages(); ++s)
    {
        tcLanguage* pLang = doc.GetDictionary()->GetLanguage(s);
        for (int i = 0; i < pLang->GetNumEntries(); ++i)
            aEntries.push_back(pLang->GetEntry(i));
    }

    const std::string sFolder = "/tmp/bench_multipass_" + std::to_string(getpid());
    mkdir(sFolder.c_str(), 0700);
    mkdir((sFolder + "/Pass001").c_str(), 0700);
    mkdir((sFolder + "/Pass002").c_str(), 0700);
    Write(sFolder + "/Pass001/id.xslt", kIdentity);
    Write(sFolder + "/Pass002/id.xslt", kIdentity);

    // The action as the runner drives it, entry by entry; before each entry
    // xsltproc runs alone over the same text twice, so that load on the
    // machine hits both measurements alike. The log goes to a file.
    const std::string sTool8 = tToUTF8(sTool), sSheet = sFolder + "/Pass001/id.xslt";
    const std::string sIn = sFolder + "/in.xml", sOut = sFolder + "/out.xml";
    std::fflush(stdout);
    const int fdSaved = dup(1);
    FILE* pLog = std::freopen((sFolder + "/log.txt").c_str(), "w", stdout);
    tcProperties props;
    props.SetProperty(tTYPE_STRING, L"/Custom/XSLT", L"ScriptFolder", tFromUTF8(sFolder));
    tcActionEntriesXSLTConv action;
    const bool bConfigured = action.InitialConfigure(&doc, &props) && action.Begin(&doc);
    double dInside = 0, dTotal = 0, dSelfCpu = 0, dChildCpu = 0, dSpawnCpu = 0;
    size_t nNext = 0;
    const size_t kBlock = 100;
    const qbench::tsStableMedian share = qbench::tStableMedian(
        [&] {
            const double dBlockInside = dInside, dBlockTotal = dTotal;
            for (size_t nEnd = std::min(aEntries.size(), nNext + kBlock); nNext < nEnd; ++nNext)
            {
                tcEntry* e = aEntries[nNext];
                if (!bConfigured)
                    break;
                Write(sIn, "\xEF\xBB\xBF" + tToUTF8(e->GenerateXML(true, false, false)));
                for (int nPass = 0; nPass < 2; ++nPass)
                {
                    std::vector<std::string> asArgs = {sTool8, "-o", sOut, sSheet, sIn};
                    std::vector<char*> apArgv;
                    for (std::string& s : asArgs)
                        apArgv.push_back(&s[0]);
                    apArgv.push_back(nullptr);
                    const double dSpawn0 = CpuMs(RUSAGE_SELF);
                    const auto t0 = std::chrono::steady_clock::now();
                    pid_t pid = 0;
                    if (posix_spawn(&pid, apArgv[0], nullptr, nullptr, apArgv.data(), environ) == 0)
                    {
                        int nStatus = 0;
                        waitpid(pid, &nStatus, 0);
                    }
                    dInside += tMs(t0);
                    dSpawnCpu += CpuMs(RUSAGE_SELF) - dSpawn0;
                }
                const double dSelf0 = CpuMs(RUSAGE_SELF), dChild0 = CpuMs(RUSAGE_CHILDREN);
                const auto t0 = std::chrono::steady_clock::now();
                action.DoStuffPreEntry(&doc, e);
                for (unsigned n = 0; n < action.GetNumPasses(); ++n)
                    action.DoStuffToEntry(&doc, e, static_cast<int>(n));
                action.DoStuffPostEntry(&doc, e);
                dTotal += tMs(t0);
                dSelfCpu += CpuMs(RUSAGE_SELF) - dSelf0;
                dChildCpu += CpuMs(RUSAGE_CHILDREN) - dChild0;
            }
            const double dBlock = dTotal - dBlockTotal;
            return dBlock > 0 ? (dBlock - (dInside - dBlockInside)) / dBlock : 0.0;
        },
        5, static_cast<int>((aEntries.size() + kBlock - 1) / kBlock), 0.05);
    action.Finish(&doc);
    std::fflush(stdout);
    if (pLog)
        dup2(fdSaved, 1);
    close(fdSaved);

    int nConverted = 0;
    for (size_t i = 0; i < nNext; ++i)
        if (tcEntry* e = aEntries[i]; e->GetNumChildren() > 0 && e->GetChildren().back()->GetElement() == pConverted)
            ++nConverted;
    const double dOutside = dTotal - dInside;
    const double dShare = share.dMedian;
    std::printf("entries: %zu of %zu, passes: %u, converted: %d, configured: %s\n", nNext, aEntries.size(),
                action.GetNumPasses(), nConverted, bConfigured ? "yes" : "no");
    std::printf("multipass total: %.1f ms, %.1f entries/s\n", dTotal, nNext * 1000.0 / dTotal);
    std::printf("xsltproc alone (same %zu runs): %.1f ms\n", nNext * 2, dInside);
    std::printf("outside xsltproc: %.1f ms = %.1f%% of the total; in blocks of %zu entries %.1f%% (%s) "
                "(target <= 10%%) %s\n",
                dOutside, dOutside * 100.0 / dTotal, kBlock, dShare * 100.0, share.Said().c_str(),
                dShare <= 0.10 ? "OK" : "MISSED");
    // Starting a program costs this process processor time too; the plain
    // runs measure that part, which belongs to xsltproc's side.
    const double dOwnCpu = dSelfCpu - dSpawnCpu;
    std::printf("processor time: this process %.1f ms (of which starting xsltproc, as in the plain runs, %.1f ms), "
                "xsltproc %.1f ms: %.1f%% outside xsltproc\n",
                dSelfCpu, dSpawnCpu, dChildCpu, dOwnCpu * 100.0 / (dSelfCpu + dChildCpu));
    std::error_code ec;
    if (!std::getenv("BENCH_KEEP"))
        std::filesystem::remove_all(sFolder, ec);
    return 0;
}
