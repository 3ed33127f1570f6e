// Cross-reference cache and referrer look-ups: 200,000 entries (each with
// one sense) in one section, 50,000 cross-reference nodes in entries picked
// by a fixed pseudo-random sequence, each with one record to another entry.
// Measured: tRebuildRefCache with a full rebuild (best of 5 or more), and
// LemmaFindReferrers on an unchanged cache (mean of 1,000 calls), against
// baselines of the same run: a plain pre-order walk of the section, and a
// plain scan of 50,000 integers in a vector.
// Then the 100,000-entry termbase of the shared generator, saved and
// loaded: a forced tRebuildRefCache of each of its two sections (about a
// million nodes each; median of 9 or more), against a plain pre-order walk
// of the same section (median of 9 or more, alternating with it) in the same
// run.
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkPrompt.h"
#include "io/vkKelvoniFile.h"
#include "model/vkEvent.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"

#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kEntries = 200000;
constexpr int kRefs = 50000;
constexpr int kLookUps = 1000;

tcElement* Type(tcDTD& dtd, unsigned uID, int nClass)
{
    auto* p = new tcElement(&dtd);
    p->SetID(uID);
    p->SetClass(nClass);
    dtd.AddElementLoad(p);
    return p;
}

bool CountNode(tcNode*, void* pContext)
{
    ++*static_cast<long*>(pContext);
    return true;
}

// The termbase as a section window finds it: saved and loaded again, so
// that its nodes lie in the loader's order in memory.
void TermbaseRebuilds()
{
    const std::string sPath8 = "/tmp/bench_refs_" + std::to_string(getpid()) + ".wqdict";
    const std::wstring sPath(sPath8.begin(), sPath8.end());
    {
        tcDocument built;
        qbench::BuildTermbase(built);
        if (!qbench::SaveAndFreeTermbase(built, sPath))
        {
            std::printf("saving the termbase failed\n");
            return;
        }
    }
    tcDocument doc;
    doc.CreateDoc(L"");
    tcKelvoniFile file;
    file.AttachDoc(&doc);
    file.OpenDatasource(sPath.c_str());
    std::vector<wchar_t> aMessage(8192, 0);
    int nPercent = 0;
    g_EvtGroupDocLoad.SuppressAll();
    while (file.LoadDictionary(nPercent, aMessage.data()) >= 1)
    {
    }
    g_EvtGroupDocLoad.AllowAll();
    file.DetachDoc();
    unlink(sPath8.c_str());
    for (int s = 0; s < 2; ++s)
    {
        auto* pSection = static_cast<tcLanguage*>(doc.GetSection(s));
        long nNodes = 0;
        pSection->ForAllNodes(CountNode, &nNodes);
        // Alternating, so that a load of the machine falls on both.
        // Nine rounds or more, until the median of their ratio holds still.
        std::vector<double> aWalk, aRebuild;
        qbench::tStableMedian(
            [&] {
                aWalk.push_back(qbench::tTimeMs([&] {
                    long n = 0;
                    pSection->ForAllNodes(CountNode, &n);
                }));
                aRebuild.push_back(qbench::tTimeMs([&] { tRebuildRefCache(pSection, true); }));
                return aWalk.back() > 0 ? aRebuild.back() / aWalk.back() : 0.0;
            },
            9, 15);
        const double dWalk = qbench::tMedianOf(aWalk);
        const double dRebuild = qbench::tMedianOf(aRebuild);
        std::printf("termbase section %d: nodes %ld, cross-reference nodes %zu\n", s + 1, nNodes,
                    pSection->m_apRefCache.size());
        std::printf("  pre-order walk (baseline)      %8.3f ms\n", dWalk);
        std::printf("  tRebuildRefCache(true)         %8.3f ms  ratio %.2f\n", dRebuild, dRebuild / dWalk);
    }
    doc.DeleteDoc();
    doc.ClearDeleted();
}
}

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    tcDTD dtd;
    tcElement* pRootT = Type(dtd, 1, NODE_DICTIONARY);
    for (unsigned id = 1; id <= 5; ++id)
    {
        auto* a = new tcAttribute(pRootT);
        a->SetID(id);
        pRootT->AddAttribute(a);
    }
    tcElement* pSectionT = Type(dtd, 2, NODE_SECTION);
    tcElement* pEntryT = Type(dtd, 4, NODE_ENTRY);
    tcElement* pSenseT = Type(dtd, 5, NODE_NODE);
    tcElement* pRefsT = Type(dtd, 20, NODE_REFERENCES);
    pEntryT->AddChildElement(pSenseT, CHILD_ZEROORMORE, 0);
    pEntryT->AddChildElement(pRefsT, CHILD_ZEROORMORE, 0);

    auto* pRoot = new tcDictionary;
    pRoot->SetElement(pRootT, true);
    auto* pSection = new tcLanguage;
    pSection->SetElement(pSectionT, true);
    pRoot->AddChildLast(pSection);

    unsigned uID = 1;
    std::vector<tcEntry*> apEntries;
    apEntries.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i)
    {
        auto* e = new tcEntry;
        e->SetElement(pEntryT, true);
        e->SetID(uID++);
        auto* s = new tcElementNode;
        s->SetElement(pSenseT, true);
        s->SetID(uID++);
        e->AddChildLast(s);
        pSection->AddChildLast(e);
        apEntries.push_back(e);
    }
    unsigned long long x = 88172645463325252ull; // xorshift
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    std::vector<unsigned> aTargets;
    for (int i = 0; i < kRefs; ++i)
    {
        tcEntry* pFrom = apEntries[next() % kEntries];
        tcEntry* pTo = apEntries[next() % kEntries];
        auto* r = new tcReferences;
        r->SetElement(pRefsT, true);
        r->SetID(uID++);
        r->AddRefEntry(pTo->GetID(), 0);
        pFrom->AddChildLast(r);
        aTargets.push_back(pTo->GetID());
    }

    // Each figure the best of five runs (three for the look-ups) or more,
    // until their median holds still.
    // Baseline 1: a plain walk of every node of the section.
    long nNodes = 0;
    const double dWalk = qbench::tBestMs(5, [&] {
        nNodes = 0;
        pSection->ForAllNodes(CountNode, &nNodes);
    });
    const double dRebuild = qbench::tBestMs(5, [&] { tRebuildRefCache(pSection, true); });

    // Baseline 2: a scan of as many integers as there are records.
    volatile unsigned uSink = 0;
    const double dScan = qbench::tBestMs(3, [&] {
        for (int k = 0; k < kLookUps; ++k)
        {
            const unsigned uWanted = apEntries[(k * 7919) % kEntries]->GetID();
            unsigned n = 0;
            for (unsigned t : aTargets)
                n += t == uWanted;
            uSink = uSink + n;
        }
    }) / kLookUps;

    size_t uFound = 0;
    const double dLookUp = qbench::tBestMs(3, [&] {
        uFound = 0;
        for (int k = 0; k < kLookUps; ++k)
        {
            std::vector<tcReferences*> out;
            LemmaFindReferrers(apEntries[(k * 7919) % kEntries], out);
            uFound += out.size();
        }
    }) / kLookUps;

    std::printf("nodes %ld, cross-reference nodes %zu\n", nNodes, pSection->m_apRefCache.size());
    std::printf("pre-order walk (baseline)      %8.3f ms\n", dWalk);
    std::printf("tRebuildRefCache (full)        %8.3f ms  ratio %.2f  (goal 50 ms)\n", dRebuild, dRebuild / dWalk);
    std::printf("integer scan (baseline)        %8.4f ms\n", dScan);
    std::printf("LemmaFindReferrers (unchanged) %8.4f ms  ratio %.2f  (goal 1 ms), %zu found\n", dLookUp,
                dLookUp / dScan, uFound);

    pRoot->RemoveChild(pSection);
    delete pSection;
    delete pRoot;

    TermbaseRebuilds();
    return 0;
}
