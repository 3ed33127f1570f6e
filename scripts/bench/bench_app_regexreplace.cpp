// The XML bulk replace over 50,000 generated entries with 20 rules, one of
// which changes every entry. Baseline: each entry's XML written and parsed
// back in its place without rules, in the same run. Targets: under 10 s,
// and at most 3 times the baseline.
//
// Also the text-node re-parse (tParseTextNodes) over the 100,000-entry
// termbase against parsing the same text nodes collected beforehand, in the
// same run. Target: at most 1.3 times the baseline.
//
// Each pair runs on new termbases, three runs or more until the median of
// their ratio holds still; the figures are the medians of the runs.
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkTextNode.h"
#include "settings/vkConfig.h"
#include "tools/vkTools.h"
#include "tools/vkToolsUtilities.h"

#include <wx/filename.h>
#include <wx/init.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace qbench;

namespace
{
// Rewrites every entry in place through its XML, without rules: the work
// the tool does for an entry that a rule changed.
void tRewriteAllWithoutRules(tcDocument& doc)
{
    for (int s = 0; s < doc.GetNumSections(); ++s)
        for (tcNode* pEntry : std::vector<tcNode*>(doc.GetSection(s)->GetChildren()))
        {
            const std::wstring sXML = pEntry->GenerateXMLChildren(false, false);
            std::vector<tcNode*> apParsed;
            pEntry->ParseXML(wxString(sXML), &doc, -1, &apParsed);
            for (tcNode* p : std::vector<tcNode*>(pEntry->GetChildren()))
                tDelFromDoc(&doc, p);
            for (tcNode* p : apParsed)
                pEntry->AddChildLast(p);
        }
}

void tCollectTexts(tcNode* pNode, std::vector<tcText*>& a)
{
    for (tcNode* p : pNode->GetChildren())
    {
        if (tIsTextNode(p))
            a.push_back(static_cast<tcText*>(p));
        tCollectTexts(p, a);
    }
}

using qbench::tMedianOf;
}  // namespace

int main(int argc, char** argv)
{
    qbench::tQuietLog();
    const std::string sDir = "/tmp/bench_regexreplace_" + std::to_string(getpid());
    mkdir(sDir.c_str(), 0700);
    setenv("HOME", sDir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (sDir + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (sDir + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (sDir + "/state").c_str(), 1);
    wxInitializer init(argc, argv);
    tCreateSettingsFile(wxString::FromUTF8(sDir + "/bench.conf"));

    // 19 rules that find nothing in generated text and one that changes
    // every sense label once (the new label no longer matches).
    const std::string sRules = sDir + "/rules.txt";
    {
        std::ofstream f(sRules);
        f << "# bench rules\n";
        for (int i = 0; i < 19; ++i)
            f << "zq" << i << "x([0-9]+)_qz" << i << "$1\n";
        f << "Label=\"([a-z]+)\"_Label=\"$1-1\"\n";
    }
    tPromptSetNoUserInteraction(false);
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>& a) {
        a.push_back(wxString::FromUTF8(sRules).ToStdWstring());
        return true;
    });

    tsTermbaseOptions options;
    options.nEntries = 50000;
    std::vector<double> aBase, aTool;
    const qbench::tsStableMedian replaceRatio = qbench::tStableMedian(
        [&] {
            const int run = static_cast<int>(aBase.size());
            {
                tcDocument doc;
                BuildTermbase(doc, options);
                if (run == 0)
                    qbench::Out(
                        "first entry: %ls\n",
                        doc.GetSection(0)->GetChild(0)->GenerateXMLChildren(false, false).substr(0, 160).c_str());
                const auto t0 = std::chrono::steady_clock::now();
                tRewriteAllWithoutRules(doc);
                aBase.push_back(tMs(t0));
                doc.DeleteDoc();
                doc.ClearDeleted();
            }
            {
                tcDocument doc;
                BuildTermbase(doc, options);
                g_App.AppSetDoc(&doc);
                const auto t0 = std::chrono::steady_clock::now();
                Tools_XMLRegexReplaceAll();
                aTool.push_back(tMs(t0));
                size_t nChanged = 0;
                for (int s = 0; s < doc.GetNumSections(); ++s)
                    for (tcNode* p : doc.GetSection(s)->GetChildren())
                        nChanged += static_cast<tcEntry*>(p)->HasChanged();
                qbench::Out("run %d: %zu entries changed\n", run, nChanged);
                g_App.AppSetDoc(nullptr);
                doc.DeleteDoc();
                doc.ClearDeleted();
            }
            return aBase.back() > 0 ? aTool.back() / aBase.back() : 0.0;
        },
        3, 9);
    const double base = tMedianOf(aBase), tool = tMedianOf(aTool);
    qbench::Out("XML bulk replace, %d entries, 20 rules (%s)\n", options.nEntries, replaceRatio.Said().c_str());
    qbench::Out("  baseline write and re-parse without rules: %.1f ms\n", base);
    qbench::Out("  tool run: %.1f ms (ratio %.2f); under 10000 ms: %s; at most 3x: %s\n", tool, tool / base,
                qbench::Verdict(tool < 10000.0), qbench::Verdict(tool <= 3.0 * base));
    tPromptSetFileAnswerer({});

    // The text-node re-parse over the 100,000-entry termbase.
    std::vector<double> aCollected, aParse;
    const qbench::tsStableMedian parseRatio = qbench::tStableMedian(
        [&] {
            const int run = static_cast<int>(aCollected.size());
            {
                tcDocument doc;
                BuildTermbase(doc);
                std::vector<tcText*> apTexts;
                tCollectTexts(doc.GetDocumentRoot(), apTexts);
                const auto t0 = std::chrono::steady_clock::now();
                for (tcText* p : apTexts)
                    p->ParseXML(wxString(p->GetText()), &doc, 0, nullptr);
                aCollected.push_back(tMs(t0));
                if (run == 0)
                    qbench::Out("text nodes: %zu\n", apTexts.size());
                doc.DeleteDoc();
                doc.ClearDeleted();
            }
            {
                tcDocument doc;
                BuildTermbase(doc);
                const auto t0 = std::chrono::steady_clock::now();
                tParseTextNodes(&doc, doc.GetDocumentRoot());
                aParse.push_back(tMs(t0));
                doc.DeleteDoc();
                doc.ClearDeleted();
            }
            return aCollected.back() > 0 ? aParse.back() / aCollected.back() : 0.0;
        },
        3, 9);
    const double collected = tMedianOf(aCollected), parse = tMedianOf(aParse);
    qbench::Out("text-node re-parse, 100000 entries (%s)\n", parseRatio.Said().c_str());
    qbench::Out("  baseline parse of the collected text nodes: %.1f ms\n", collected);
    qbench::Out("  tParseTextNodes: %.1f ms (ratio %.2f); at most 1.3x: %s\n", parse, parse / collected,
                qbench::Verdict(parse <= 1.3 * collected));


    tDeleteSettingsFile();
    wxFileName::Rmdir(wxString::FromUTF8(sDir), wxPATH_RMDIR_RECURSIVE);
    return 0;
}
