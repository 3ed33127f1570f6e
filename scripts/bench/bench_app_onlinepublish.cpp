// Online publishing speed on the shared termbase of 100,000 entries in two
// sections, each against a baseline measured in the same run:
//  1. one section exported into command files against the HTML export of
//     the same section (target: within 3x), with the entries phase
//     (target: 3,000 entries/s or more) and the main index (target: 5,000
//     entries/s or more) timed on their own, and the peak memory before and
//     after;
//  2. 10 MB of text through the full-text normalisation (target: under 1 s)
//     against lower-casing the same text;
//  3. 1,000,000 statements of 200 bytes through the command-file writer
//     (target: under 1 s and within 1.5x) against fwrite of the same bytes.
// The section's two exports take turns three rounds, which say whether
// the median of their ratio held still (a round takes seconds), and the
// writers and fwrite three or more (up to six) until it holds; the text
// walk, the normalisation and the lower-casing are each the best of three
// runs or more. The best of each is the figure; the phases are those of the
// fastest online export.
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "exporters/OnlineIndexKeys.h"
#include "exporters/OnlinePublishingContext.h"
#include "exporters/OnlineSectionExport.h"
#include "exporters/tcSQLFileWriter.h"

#include "export/vkExportHTML.h"
#include "export/vkHTMLGenerator.h"
#include "foundation/vkCase.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "services/vkEntryHelpers.h"

#include <wx/init.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace qbench;

namespace
{
// Notes when each phase's first progress text arrived (at most every 81 ms).
class tcPhaseClock : public tcProgress
{
public:
    bool Update(unsigned, const std::wstring& sMessage) override
    {
        const std::wstring sPhase = sMessage.substr(0, sMessage.find(L':'));
        if (m_aPhases.empty() || m_aPhases.back().first != sPhase)
            m_aPhases.emplace_back(sPhase, tMs(m_t0));
        return true;
    }
    // Milliseconds from the phase's first report to the next phase's.
    double PhaseMs(const std::wstring& sPhase, double dEnd) const
    {
        for (size_t i = 0; i < m_aPhases.size(); ++i)
            if (m_aPhases[i].first == sPhase)
                return (i + 1 < m_aPhases.size() ? m_aPhases[i + 1].second : dEnd) - m_aPhases[i].second;
        return 0;
    }
    std::chrono::steady_clock::time_point m_t0 = std::chrono::steady_clock::now();
    std::vector<std::pair<std::wstring, double>> m_aPhases;
};
}

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    g_sDataPath = ".";
    tQuietLog();
    const std::string sBase = "/tmp/bench_onlinepublish_" + std::to_string(getpid());
    std::filesystem::create_directories(sBase);

    tcDocument doc;
    BuildTermbase(doc);
    tcLanguage* pSection = doc.GetDictionary()->GetLanguage(0);
    const size_t nEntries = pSection->GetNumChildren();
    const long nKiBBefore = PeakKiB();

    // Baseline: the HTML export of the same section.
    SExportOptions options;
    tsHTMLOptions html;
    const std::string sHTML = sBase + "/section.html";
    int nHTML = 0;

    // 1. The section into command files, on a context of its own each time.
    tsOnlinePublishingOptions o;
    o.m_sOutputFolder = tFromUTF8(sBase + "/sql");
    o.m_sTablePrefix = L"t";
    GetDefaultReplacements(o.m_aReplacements);
    o.m_aSuffixes = {L"!", L"?"};
    double dHTML = 1e300, dOnline = 1e300;
    int nOnline = 0;
    bool bPrepared = true;
    tcPhaseClock clock;
    std::vector<std::wstring> asFiles;
    const tsStableMedian ratio = tStableMedian(
        [&] {
            const double dOneHTML =
                tTimeMs([&] { nHTML = tExportHTMLSection(&doc, pSection, options, html, tFromUTF8(sHTML)); });
            tsOnlinePublishingContext ctx;
            std::wstring sError;
            if (!tPrepareOnlineContext(ctx, &doc, o, sError))
            {
                bPrepared = false;
                return 0.0;
            }
            for (tcNode* p : pSection->GetChildren())
                ctx.m_aEntryIDs[p->GetID()] = ctx.m_nNextEntryID++;
            tcPhaseClock roundClock;
            ctx.m_pProgress = &roundClock;
            roundClock.m_t0 = std::chrono::steady_clock::now();
            int nResult = 0;
            const double dOneOnline = tTimeMs([&] { nResult = ExportSection(ctx, &doc, pSection); });
            ctx.m_Writer.Close();
            dHTML = std::min(dHTML, dOneHTML);
            if (dOneOnline < dOnline)
            {
                dOnline = dOneOnline;
                clock.m_aPhases = roundClock.m_aPhases;
            }
            nOnline = nResult;
            asFiles = ctx.m_Writer.m_asFiles;
            return dOneHTML > 0 ? dOneOnline / dOneHTML : 0.0;
        },
        3, 3);
    if (!bPrepared)
    {
        Out("prepare failed\n");
        return 1;
    }
    const long nKiBAfter = PeakKiB();
    const double dEntries = clock.PhaseMs(L"Generating entries [view 1/1]", dOnline);
    const double dMain = clock.PhaseMs(L"Generating forward index", dOnline);
    long long nSQLBytes = 0;
    for (const std::wstring& s : asFiles)
        nSQLBytes += static_cast<long long>(std::filesystem::file_size(tToUTF8(s)));
    Out("section: %zu entries; HTML %.1f MB, command files %zu, %.1f MB\n", nEntries,
        double(std::filesystem::file_size(sHTML)) / 1e6, asFiles.size(), double(nSQLBytes) / 1e6);
    Out("HTML export of the section (baseline): %8.1f ms, result %d\n", dHTML, nHTML);
    Out("online export of the section:          %8.1f ms, result %d\n", dOnline, nOnline);
    Out("online / HTML: %.2f, rounds' %.2f (%s)  (target <= 3): %s\n", dHTML > 0 ? dOnline / dHTML : 0.0,
        ratio.dMedian, ratio.Said().c_str(), qbench::Verdict(dHTML > 0 && dOnline / dHTML <= 3));
    const double dEntriesRate = dEntries > 0 ? double(nEntries) / (dEntries / 1000.0) : 0.0;
    Out("entries phase: %8.1f ms, %.0f entries/s  (target >= 3000/s): %s\n", dEntries, dEntriesRate,
        qbench::Verdict(dEntriesRate >= 3000));
    const double dMainRate = dMain > 0 ? double(nEntries) / (dMain / 1000.0) : 0.0;
    Out("main index:    %8.1f ms, %.0f entries/s  (target >= 5000/s): %s\n", dMain, dMainRate,
        qbench::Verdict(dMainRate >= 5000));
    for (const auto& [sPhase, d] : clock.m_aPhases)
        Out("  phase from %8.1f ms: %s\n", d, tToUTF8(sPhase).c_str());
    Out("peak memory: %.1f MB after building, %.1f MB after the export\n", double(nKiBBefore) / 1024.0,
        double(nKiBAfter) / 1024.0);
    // What one plain-text walk of every entry costs (the index and the
    // full text share one on top of the HTML walk): with the HTML walk, the
    // floor of the ratio, since both walks run on the calling thread and
    // only the key and row work goes to helper threads.
    size_t nTextChars = 0;
    const double dTextWalk = tBestMs(3, [&] {
        nTextChars = 0;
        for (tcNode* p : pSection->GetChildren())
            nTextChars += tExportNodeAsText(pSection, p, nullptr, true).size();
    });
    Out("one text walk of every entry: %8.1f ms (%zu characters); HTML + text walks / HTML export: %.2f\n", dTextWalk,
        nTextChars, dHTML > 0 ? (dEntries + dTextWalk) / dHTML : 0.0);
    doc.DeleteDoc();
    doc.ClearDeleted();

    // 2. Normalisation of 10 MB of text.
    std::wstring sText;
    const wchar_t* kWords[] = {L"Dog's", L"(n.)", L"-", L"a", L"pet.", L"Caf\u00E9", L"2", L"x", L"to", L"be",
                               L"organisation", L"World+Health", L"well-known", L"of"};
    for (size_t i = 0; sText.size() < 10000000; ++i)
    {
        sText += kWords[i % (sizeof kWords / sizeof kWords[0])];
        sText += L' ';
    }
    std::wstring sLower, sNorm;
    const double dLower = tBestMs(3, [&] { sLower = tStrToLower(sText); });
    const double dNorm = tBestMs(3, [&] { sNorm = tNormaliseOnlineFullText(sText); });
    Out("10 MB lower-cased (baseline): %8.1f ms\n", dLower);
    Out("10 MB normalised:             %8.1f ms  (target < 1000 ms): %s; ratio %.2f, %zu characters\n", dNorm,
        qbench::Verdict(dNorm < 1000), dLower > 0 ? dNorm / dLower : 0.0, sNorm.size() + sLower.size() * 0);

    // 3. The writer against fwrite.
    const std::string sStatement = "INSERT INTO `ti` VALUES('" + std::string(170, 'k') + "',1,2,3,4);";
    const std::string sLine = sStatement.substr(0, 199) + "\n";
    const int nStatements = 1000000;
    const std::string sPlain = sBase + "/plain.sql";
    const std::string sRaw = sLine;
    const std::string sBody = sLine.substr(0, 199);
    double dFwrite = 1e300, dRaw = 1e300, dFormat = 1e300;
    size_t nRawFiles = 0;
    tStableMedian(
        [&] {
            const double dOneFwrite = tTimeMs([&] {
                FILE* p = std::fopen(sPlain.c_str(), "wb");
                for (int i = 0; i < nStatements; ++i)
                    std::fwrite(sLine.data(), 1, sLine.size(), p);
                std::fclose(p);
            });
            double dOneRaw = 0, dOneFormat = 0;
            {
                tcSQLFileWriter writer;
                dOneRaw = tTimeMs([&] {
                    writer.Open(tFromUTF8(sBase + "/raw"));
                    for (int i = 0; i < nStatements; ++i)
                        writer.WriteRaw(sRaw);
                    writer.Close();
                });
                nRawFiles = writer.m_asFiles.size();
            }
            {
                tcSQLFileWriter writer;
                dOneFormat = tTimeMs([&] {
                    writer.Open(tFromUTF8(sBase + "/line"));
                    for (int i = 0; i < nStatements; ++i)
                        writer.WriteLine("%s", sBody.c_str());
                    writer.Close();
                });
            }
            dFwrite = std::min(dFwrite, dOneFwrite);
            dRaw = std::min(dRaw, dOneRaw);
            dFormat = std::min(dFormat, dOneFormat);
            return dOneFwrite > 0 ? std::max(dOneRaw, dOneFormat) / dOneFwrite : 0.0;
        },
        3, 6);
    Out("1,000,000 statements of 200 bytes: fwrite (baseline) %.1f ms\n", dFwrite);
    Out("  writer, WriteRaw:  %8.1f ms  (target < 1000 ms); ratio %.2f  (target <= 1.5): %s, %zu files\n", dRaw,
        dFwrite > 0 ? dRaw / dFwrite : 0.0, qbench::Verdict(dRaw < 1000 && dFwrite > 0 && dRaw / dFwrite <= 1.5),
        nRawFiles);
    Out("  writer, WriteLine: %8.1f ms  (target < 1000 ms); ratio %.2f  (target <= 1.5): %s\n", dFormat,
        dFwrite > 0 ? dFormat / dFwrite : 0.0,
        qbench::Verdict(dFormat < 1000 && dFwrite > 0 && dFormat / dFwrite <= 1.5));

    std::error_code ec;
    std::filesystem::remove_all(sBase, ec);
    return nOnline == 1 ? 0 : 1;
}
