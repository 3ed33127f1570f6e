// The parser filter over a section's entry list: tcFilterParser::Pass(entry,
// nullptr) once per entry, as the section view calls it, over 50,000 entries
// of 20 nodes each (3 subentries, 4 senses each with a text and a note with
// its text; every tenth entry also has a references node), from the shared
// benchmark generator. The rule set has 10 rules (alternatives, optional
// repetition, child rules, a text condition, "nil"); entries pass when a run
// of senses is followed by a references node, so about one in ten passes
// and every other entry is walked to its last node. The baseline, measured
// in the same run, is a tcFilterNode whose NodeMatch only compares the
// element type with the references type: the same walk, passing the same
// entries. Allocations are counted during each timed run by the program's
// own operator new; the parse itself must make none.
#include "vkBenchTermbase.h"

#include "filters/vkFilterNode.h"
#include "filters/vkFilterParser.h"
#include "filters/vkParserRulesLoader.h"

#include "vkBenchAllocCounter.h"
#include "vkBenchTiming.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace
{
constexpr int kEntries = 50000;
constexpr int kRepeats = 5; // best of, or more until the median holds still
constexpr int kThreads = 8;

const wchar_t* const kRules = L"root=SubThenSense|SenseRun|NoteText\n"
                              L"SubThenSense=Subentry,[MoreSubs],Sense,Note\n"
                              L"MoreSubs=Subentry,[MoreSubs]\n"
                              L"SenseRun=elem:Sense>SenseKids,[MoreSenses],References\n"
                              L"SenseKids=textnode,Note\n"
                              L"MoreSenses=elem:Sense>SenseKids,[MoreSenses]\n"
                              L"NoteText=elem:Note>NoteKids,nil\n"
                              L"NoteKids=text-startswith:zzz\n"
                              L"Refs=References,nil\n"
                              L"Unused=anynode,anynode\n";

// The baseline: the node walk of tcFilterNode with a type comparison.
class tcFilterIsType : public tcFilterNode
{
public:
    explicit tcFilterIsType(tcElement* pElement) : m_pElement(pElement) {}
    bool NodeMatch(tcNode* pNode) override { return pNode->GetElement() == m_pElement; }
    tcElement* m_pElement;
};

struct tsRun
{
    double dMs = 1e300;
    unsigned long long uAllocs = 0;
    int nPassed = 0;
};

template <typename F>
tsRun tTime(F&& fn)
{
    tsRun r;
    r.dMs = qbench::tBestMs(kRepeats, [&] {
        const unsigned long long u0 = qbench::g_uAllocations.load();
        r.nPassed = fn();
        r.uAllocs = qbench::g_uAllocations.load() - u0;
    });
    return r;
}

void tPrint(const char* sWhat, const tsRun& r, double dBase, double dNodes)
{
    std::printf("%-46s %8.1f ms  %5.2fx baseline  %.4f allocations/node  %d passed\n", sWhat, r.dMs,
                r.dMs / dBase, static_cast<double>(r.uAllocs) / dNodes, r.nPassed);
}
} // namespace

int main()
{
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.nEntries = kEntries;
    o.nSenses = 4;
    o.nSubentries = 3;
    qbench::BuildTermbase(doc, o);

    std::vector<tcNode*> aEntries;
    tcDictionary* pDict = doc.GetDictionary();
    size_t nNodes = 0;
    for (int s = 0; s < pDict->GetNumLanguages(); ++s)
    {
        tcLanguage* pLang = pDict->GetLanguage(s);
        for (int i = 0; i < pLang->GetNumEntries(); ++i)
        {
            aEntries.push_back(pLang->GetEntry(i));
            tFilterVisitSubtree(aEntries.back(), [&](tcNode*) {
                ++nNodes;
                return true;
            });
        }
    }
    std::printf("%zu entries, %.1f nodes per entry, %d user rules\n", aEntries.size(),
                static_cast<double>(nNodes) / aEntries.size(), 10);

    tcFilterParser parser;
    tcParserRulesLoader loader;
    std::vector<std::wstring> asErrors;
    if (!loader.LoadRulesFromMultiLineString(&parser.m_Parser.m_Rules, kRules, &doc) ||
        !parser.m_Parser.PrepParseGraph(asErrors) || !loader.m_asErrors.empty())
    {
        std::printf("rules did not load\n");
        for (const std::wstring& s : asErrors)
            std::printf("  %ls\n", s.c_str());
        return 1;
    }
    parser.IMPORTANTOnRulesLoaded();

    tcFilterIsType baseline(doc.GetDTD()->GetElementByID(qbench::ID_REFS));

    auto passAll = [&](tcFilter& f) {
        return tTime([&] {
            int n = 0;
            for (tcNode* e : aEntries)
                n += f.Pass(e, nullptr);
            return n;
        });
    };
    // The entries split into kThreads parts, one thread each; the filter
    // only reads once the root rule is stored.
    auto passParallel = [&](tcFilter& f) {
        return tTime([&] {
            std::atomic<int> nPassed{0};
            std::vector<std::thread> aThreads;
            const size_t nPart = (aEntries.size() + kThreads - 1) / kThreads;
            for (int t = 0; t < kThreads; ++t)
                aThreads.emplace_back([&, t] {
                    int n = 0;
                    const size_t nEnd = std::min(aEntries.size(), (t + 1) * nPart);
                    for (size_t i = t * nPart; i < nEnd; ++i)
                        n += f.Pass(aEntries[i], nullptr);
                    nPassed += n;
                });
            for (std::thread& th : aThreads)
                th.join();
            return nPassed.load();
        });
    };

    const tsRun base = passAll(baseline);
    tPrint("baseline: tcFilterNode comparing the type", base, base.dMs, static_cast<double>(nNodes));
    const tsRun run = passAll(parser);
    tPrint("tcFilterParser::Pass, 10 rules, no match info", run, base.dMs, static_cast<double>(nNodes));
    const tsRun baseMT = passParallel(baseline);
    tPrint("baseline on 8 threads", baseMT, baseMT.dMs, static_cast<double>(nNodes));
    const tsRun runMT = passParallel(parser);
    tPrint("tcFilterParser::Pass on 8 threads", runMT, baseMT.dMs, static_cast<double>(nNodes));
    doc.DeleteDoc();
    doc.ClearDeleted();
    return 0;
}
