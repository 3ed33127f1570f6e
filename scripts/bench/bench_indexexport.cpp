// The index export: one section of the generated termbase with 200,000
// sense labels, listed sorted by that attribute (one line per value) and
// written to a file, against a plain std::sort of the same keys with the
// same comparison in the same run. Target: the whole index export under
// 1 s.
#include "export/vkExportLists.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include <wx/init.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace qbench;

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    g_sDataPath = ".";
    const std::wstring sOut = tFromUTF8("/tmp/bench_indexexport_" + std::to_string(getpid()) + ".txt");

    // 40,000 entries per section with five labelled senses each.
    tcDocument doc;
    tsTermbaseOptions o;
    o.nEntries = 80000;
    o.nSenses = 5;
    BuildTermbase(doc, o);
    tcLanguage* pSection = doc.GetDictionary()->GetLanguage(0);
    tcElement* pSense = doc.GetDTD()->GetElementByID(ID_SENSE);
    tcAttribute* pLabel = pSense->FindAttributeByID(ATTR_SENSE_LABEL);

    // Rounds of the three, taking turns, until the median of the export's
    // ratio to the baseline holds still (three or more, at most six); the
    // best of each is the figure.
    std::vector<std::wstring> asKeys, asLines;
    std::vector<tcNode*> aNodes;
    SExportOptions options;
    options.pAttrSortBy = pLabel;
    bool bWritten = true;
    double dBaseline = 1e300, dLines = 1e300, dExport = 1e300;
    qbench::tStableMedian(
        [&] {
            // The baseline: the same keys, read once, sorted by the section's
            // comparison.
            auto t0 = std::chrono::steady_clock::now();
            asKeys.clear();
            for (tcNode* pEntry : pSection->GetChildren())
            {
                aNodes.clear();
                pEntry->FindDescendantsOfElementType(ID_SENSE, aNodes);
                for (tcNode* p : aNodes)
                    asKeys.push_back(p->GetAttributeDisplayAsString(pLabel, nullptr));
            }
            std::sort(asKeys.begin(), asKeys.end(), [&](const std::wstring& a, const std::wstring& b) {
                return pSection->CmpLemmaSignsSS(a.c_str(), b.c_str()) < 0;
            });
            const double dRoundBaseline = tMs(t0);

            t0 = std::chrono::steady_clock::now();
            asLines = tLemmaListLines(pSection, options);
            const double dRoundLines = tMs(t0);

            t0 = std::chrono::steady_clock::now();
            bWritten = vkExportLemmaSigns(pSection, sOut.c_str(), options) && bWritten;
            const double dRoundExport = tMs(t0);
            dBaseline = std::min(dBaseline, dRoundBaseline);
            dLines = std::min(dLines, dRoundLines);
            dExport = std::min(dExport, dRoundExport);
            return dRoundBaseline > 0 ? dRoundExport / dRoundBaseline : 0.0;
        },
        3, 6);
    std::remove(tToUTF8(sOut).c_str());

    const bool bSameOrder = asLines.size() == asKeys.size() &&
                            std::equal(asLines.begin(), asLines.end(), asKeys.begin(), [&](auto& a, auto& b) {
                                return pSection->CmpLemmaSignsSS(a.c_str(), b.c_str()) == 0;
                            });
    std::printf("index export: %zu records, sorted by attribute\n", asLines.size());
    std::printf("  std::sort of the same keys (baseline): %8.1f ms\n", dBaseline);
    std::printf("  sorted value list:                     %8.1f ms  ratio %.2f\n", dLines, dLines / dBaseline);
    std::printf("  whole index export to a file:          %8.1f ms  ratio %.2f  (target < 1000 ms: %s)\n", dExport,
                dExport / dBaseline, dExport < 1000.0 ? "met" : "MISSED");
    std::printf("  written: %s, order agrees with the baseline: %s\n", bWritten ? "yes" : "NO",
                bSameOrder ? "yes" : "NO");
    return bWritten && bSameOrder ? 0 : 1;
}
