// Parser match actions and subtree statistics:
// - "ParserApplyActions" with a wrap rule (root=Sense, InsertParent) over
//   10,000 generated entries through the action driver, against the
//   analyzer's pass over the same entries (tcParser::Parse at every node)
//   alone, without building marks (targets: at most 5 s and 3 times the
//   pass; the fastest of five runs, each on a document of its own); the
//   ratio to the pass with marks is printed too;
// - "SimilarSubtreeStats" for the senses of the shared 100,000-entry
//   termbase, against tcNode::FindDescendantsOfElementType alone (target:
//   at most 2 s; the ratio is printed).
// Needs a display (run under xvfb-run without one).
#include "vkBenchGui.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "commands/vkEntryListActions.h"
#include "commands/vkParserActions.h"
#include "commands/vkParserFilterCommands.h"
#include "commands/vkSimilarSubtrees.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "filters/vkFilterParser.h"

#include <wx/app.h>
#include <wx/filename.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

namespace
{
volatile long g_nSink = 0;

class tcNoOpAction : public tcActionEntries
{
public:
    void DoStuffToEntry(tcDocument*, tcEntry* pEntry, int) override { g_nSink = g_nSink + (pEntry ? 1 : 0); }
};

std::vector<tcEntry*> AllEntries(tcDocument& doc)
{
    std::vector<tcEntry*> ap;
    for (int s = 0; s < doc.GetNumSections(); ++s)
        if (auto* pSection = dynamic_cast<tcLanguage*>(doc.GetSection(s)))
            for (int i = 0; i < pSection->GetNumEntries(); ++i)
                ap.push_back(pSection->GetEntry(i));
    return ap;
}

void Report(const char* sWhat, double dValue, double dBase, double dLimitMs, double dRatioLimit,
            const char* sBaseline = nullptr)
{
    const double dRatio = dBase > 0 ? dValue / dBase : 0.0;
    const bool bMet = dValue <= dLimitMs && (dRatioLimit <= 0 || dRatio <= dRatioLimit);
    std::fprintf(qbench::tOutStream(), "%-30s %9.1f ms   baseline %8.1f ms   ratio %6.2f   target %.0f ms", sWhat,
                 dValue, dBase, dRatio, dLimitMs);
    if (dRatioLimit > 0)
        std::fprintf(qbench::tOutStream(), " and ratio <= %.0fx", dRatioLimit);
    std::fprintf(qbench::tOutStream(), " %s\n", bMet ? "met" : "MISSED");
    if (sBaseline)
        std::fprintf(qbench::tOutStream(), "%-30s baseline: %s\n", "", sBaseline);
}
} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!qbench::tStartProgram("bench_app_parseractions", argc, argv))
        return 0;
    vkLogInit(L"/dev/null");
    qbench::tQuietLog();
    tPromptSetNoUserInteraction(true);
    const std::string sDir = "/tmp/bench_app_parseractions_" + std::to_string(getpid());
    if (mkdir(sDir.c_str(), 0700) != 0 || chdir(sDir.c_str()) != 0)
        return 1;
    setenv("HOME", sDir.c_str(), 1);

    // 1. The wrap rule over 10,000 entries. The action changes the entries,
    // so each run gets a document of its own, built alike, and times the
    // passes, the driver alone and the action on it one after the other:
    // the figures of one run see the machine alike. Each figure is the
    // fastest of the runs.
    {
        const std::wstring sRules = L"root=Sense\naction:Sense=InsertParent,Wrap";
        constexpr int kRuns = 5;
        double dPasses = 1e300, dPassNodes = 1e300, dDriver = 1e300, dApply = 1e300, dPassNodesAfter = 1e300;
        double dPreTested = 1e300;
        long nPassed = 0;
        size_t nEntries = 0, nMinWrapped = SIZE_MAX;
        int nLastRounds = 0;
        // The action against the pass on the same document, run by run.
        std::vector<double> adRunRatios;
        for (int nRun = 0; nRun < kRuns; ++nRun)
        {
            tcDocument doc;
            qbench::tsTermbaseOptions o;
            o.nEntries = 10000;
            qbench::BuildTermbase(doc, o);
            qbench::AddType(*doc.GetDTD(), L"Wrap", 90, NODE_NODE);
            std::vector<tcEntry*> apEntries = AllEntries(doc);
            nEntries = apEntries.size();
            // The rules name the element types of one document.
            g_pParserAnalyzer = std::make_shared<tcFilterParser>();
            if (!tLoadParserRules(g_pParserAnalyzer.get(), sRules, std::wstring(), &doc, L"%s"))
                return 1;
            // The analyzer's pass as the filter makes it, with marks.
            nPassed = 0;
            dPasses = std::min(dPasses, qbench::tTimeMs([&] {
                std::vector<tsHighlight> aMarks;
                for (tcEntry* p : apEntries)
                {
                    aMarks.clear();
                    nPassed += g_pParserAnalyzer->Pass(p, &aMarks) ? 1 : 0;
                }
            }));
            // The same walk and matching without building the marks.
            auto passNodes = [&] {
                std::vector<tcNode*> apMarks;
                for (tcEntry* p : apEntries)
                {
                    apMarks.clear();
                    g_pParserAnalyzer->PassNodes(p, apMarks);
                }
            };
            const double dPN = qbench::tTimeMs(passNodes);
            dPassNodes = std::min(dPassNodes, dPN);
            // The action's own pass, which skips the nodes the root rule
            // cannot begin at.
            dPreTested = std::min(dPreTested, qbench::tTimeMs([&] {
                tcFilterParserStartTest start;
                std::vector<tcNode*> apMarks;
                for (tcEntry* p : apEntries)
                {
                    apMarks.clear();
                    start.PassNodes(*g_pParserAnalyzer, p, apMarks);
                }
            }));
            tcProgress silent;
            // The driver's own cost per entry, with an action that does nothing.
            dDriver = std::min(dDriver, qbench::tTimeMs([&] {
                tcNoOpAction noop;
                tDoStuff_Generic(&doc, apEntries, &noop, nullptr, &silent);
            }));
            tcActionEntriesParserApplyActions action;
            const double dAp = qbench::tTimeMs([&] { tDoStuff_Generic(&doc, apEntries, &action, nullptr, &silent); });
            if (dPN > 0)
                adRunRatios.push_back(dAp / dPN);
            dApply = std::min(dApply, dAp);
            nLastRounds = action.m_nLastRounds;
            std::vector<tcNode*> apWraps;
            doc.GetDictionary()->FindDescendantsOfElementType(90, apWraps);
            nMinWrapped = std::min(nMinWrapped, apWraps.size());
            // The second pass the loop must make to see that nothing is
            // left: over the wrapped entries, with their new nodes.
            dPassNodesAfter = std::min(dPassNodesAfter, qbench::tTimeMs(passNodes));
            g_pParserAnalyzer.reset();
            doc.DeleteDoc();
            doc.ClearDeleted();
        }
        std::fprintf(qbench::tOutStream(),
                     "%zu entries, %ld passed, %zu senses wrapped (fewest of the runs), last entry %d rounds\n",
                     nEntries, nPassed, nMinWrapped, nLastRounds);
        // The baseline is the pass without marks: the action needs only the
        // matched nodes, so building marks would be work it never does.
        Report("ParserApplyActions (wrap)", dApply, dPassNodes, 5000, 3,
               "the analyzer's pass without marks (tcParser::Parse at every node)");
        if (!adRunRatios.empty())
        {
            std::sort(adRunRatios.begin(), adRunRatios.end());
            std::fprintf(qbench::tOutStream(), "%-30s ratio median %.2f (%.2f to %.2f)\n", "  run by run",
                         adRunRatios[adRunRatios.size() / 2], adRunRatios.front(), adRunRatios.back());
        }
        std::fprintf(qbench::tOutStream(), "%-30s %9.1f ms   ratio %6.2f (the same pass building its marks)\n",
                     "  pass with marks", dPasses, dPasses > 0 ? dApply / dPasses : 0.0);
        std::fprintf(qbench::tOutStream(),
                     "%-30s %9.1f ms   %6.2f of the pass without marks (the action's own pass, skipping where "
                     "the root cannot begin)\n",
                     "  pre-tested pass", dPreTested, dPassNodes > 0 ? dPreTested / dPassNodes : 0.0);
        // What the action adds up from: the second pass every entry needs
        // (it sees that nothing is left) and the driver, which also fetches
        // the trees of the entries ahead; with an action that does nothing
        // that fetching is all it waits on.
        std::fprintf(qbench::tOutStream(), "%-30s %9.1f ms   (the pass without marks over the wrapped entries)\n",
                     "  second pass", dPassNodesAfter);
        std::fprintf(qbench::tOutStream(), "%-30s %9.1f ms   (the driver with an action that does nothing)\n",
                     "  driver", dDriver);
    }

    // 2. Subtree statistics of the senses of the shared termbase ("actions"
    // as the argument runs the first part alone, for profiling).
    if (argc < 2 || std::string(argv[1]) != "actions")
    {
        tcDocument doc;
        qbench::BuildTermbase(doc, qbench::tsTermbaseOptions());
        g_App.AppSetDoc(&doc);
        tcNode* pRoot = doc.GetDictionary();
        tcNode* pSense = nullptr;
        for (tcNode* p = pRoot; p && !pSense; p = p->GetNumChildren() ? p->GetChild(0) : nullptr)
            if (p->GetElementTypeID() == qbench::ID_SENSE)
                pSense = p;
        std::vector<tcNode*> apFound;
        pRoot->FindDescendantsOfElementType(qbench::ID_SENSE, apFound);
        const size_t nSenses = apFound.size();
        const double dFind = qbench::tBestMs(3, [&] {
            apFound.clear();
            pRoot->FindDescendantsOfElementType(qbench::ID_SENSE, apFound);
        });
        const double dStats = qbench::tBestMs(3, [&] { tSimilarSubtreeStats(pSense, false); });
        std::fprintf(qbench::tOutStream(), "%zu senses, %zu distinct shapes\n", nSenses, g_aSubtreeShapes.size());
        Report("SimilarSubtreeStats", dStats, dFind, 2000, 0);
        g_App.AppSetDoc(nullptr);
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    if (chdir("/") == 0)
        wxFileName::Rmdir(wxString::FromUTF8(sDir), wxPATH_RMDIR_RECURSIVE);
    return 0;
}
