// Speed of field splitting and of the related-entries look-up, against
// baselines measured in the same run:
// - tSplitField over a 100,000-entry termbase whose one sense per entry holds
//   a label of ten parts, against a walk of the same tree that only reads
//   that label (target: 1 s, within 5x the walk);
// - tGetRelatedReferences for an entry that 20,000 entries refer to, against
//   the same answer (the referring nodes and their entries, each once) from
//   a plain map of entry ID to referrers made beforehand; rounds of the two
//   taking turns until the median of their ratio holds still (target: within
//   1.5x).
#include "foundation/vkAppContext.h"
#include "model/vkNodeHelpers.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"
#include "options/vkFieldLists.h"
#include "services/vkRelatedEntries.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include <wx/init.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace
{
template <class F> double Ms(F f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    return qbench::tMs(t0);
}

void Report(const char* sWhat, double dMs, const char* sBase, double dBaseMs, double dTargetMs, double dMaxRatio)
{
    const double dRatio = dBaseMs > 0 ? dMs / dBaseMs : 0.0;
    const bool bMet = dMs <= dTargetMs && (dMaxRatio <= 0 || dRatio <= dMaxRatio);
    std::printf("%-34s %9.1f ms   baseline %-24s %8.1f ms   ratio %6.2f   target %.0f ms", sWhat, dMs, sBase, dBaseMs,
                dRatio, dTargetMs);
    if (dMaxRatio > 0)
        std::printf(", ratio %.0f", dMaxRatio);
    std::printf(" %s\n", bMet ? "met" : "MISSED");
}

// Reads the label of every sense, walking the tree as the split does.
size_t ReadWalk(tcNode* pNode, tcAttribute* pLabel, tcElement* pSense)
{
    size_t n = 0;
    for (tcNode* p : pNode->GetChildren())
        if (p && p->GetElement())
            n += ReadWalk(p, pLabel, pSense);
    if (pNode->GetElement() == pSense)
        n += pNode->GetAttributeDisplayAsString(pLabel, L",").size();
    return n;
}

void BenchSplit()
{
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.nSenses = 1;
    qbench::BuildTermbase(doc, o);
    tcElement* pSense = doc.GetDTD()->GetElementByID(qbench::ID_SENSE);
    tcAttribute* pLabel = pSense->FindAttributeByID(qbench::ATTR_SENSE_LABEL);
    const wchar_t* sTen = L"p0;p1;p2;p3;p4;p5;p6;p7;p8;p9";
    std::vector<tcNode*> aSenses;
    doc.GetDocumentRoot()->FindDescendantsOfElementType(qbench::ID_SENSE, aSenses);
    for (tcNode* p : aSenses)
        p->SetAttributeS(pLabel, sTen);
    g_App.AppSetDoc(&doc);

    // The walk reads only, so its best of three runs is the baseline.
    size_t nRead = 0;
    double dWalk = 0;
    for (int i = 0; i < 3; ++i)
    {
        const double d = Ms([&] { nRead = ReadWalk(doc.GetDocumentRoot(), pLabel, pSense); });
        dWalk = i ? std::min(dWalk, d) : d;
    }
    bool bOK = false;
    const double dSplit = Ms([&] {
        bOK = tSplitField(&doc, doc.GetDocumentRoot(), pSense, pLabel, L";", nullptr, nullptr, nullptr, false, false,
                          false);
    });
    std::vector<tcNode*> aAfter;
    doc.GetDocumentRoot()->FindDescendantsOfElementType(qbench::ID_SENSE, aAfter);
    std::printf("split %s: %zu senses became %zu (read %zu characters)\n", bOK ? "done" : "FAILED", aSenses.size(),
                aAfter.size(), nRead);
    Report("tSplitField, 100,000 x 10 parts", dSplit, "read-only walk", dWalk, 1000, 5);
    g_App.AppDeleteDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
}

void BenchReferrers()
{
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.nEntries = 40002;
    o.nSenses = 1;
    qbench::BuildTermbase(doc, o);
    g_App.AppSetDoc(&doc);
    auto* pSection = static_cast<tcLanguage*>(doc.GetSection(0));
    tcEntry* pTarget = pSection->GetEntry(0);
    // 20,000 entries of the section each point to the target.
    for (int i = 1; i <= 20000; ++i)
    {
        auto* pRefs = static_cast<tcReferences*>(doc.AllocateElementByID(qbench::ID_REFS, true, false));
        pRefs->AddRefEntry(pTarget->GetID(), 1);
        pSection->GetEntry(i)->AddChildLast(pRefs);
    }
    pSection->m_bRebuildRefCache = true;
    tRebuildRefCache(pSection, true);
    // The plain map: every referrer under the ID it points to.
    std::unordered_map<unsigned, std::vector<tcReferences*>> mapReferrers;
    for (tcReferences* pRefs : pSection->m_apRefCache)
        for (const tcRef& r : pRefs->GetRefRecords())
            mapReferrers[r.idEntry].push_back(pRefs);
    std::vector<tcEntry*> aReferenced, aReferring, aPlainEntries;
    std::set<tcNode*> referringNodes, plainNodes;
    std::vector<double> aBase, aRelated;
    const qbench::tsStableMedian ratio = qbench::tStableMedian([&] {
        // Both answers start empty, their old contents freed off the clock.
        plainNodes.clear();
        aPlainEntries.clear();
        referringNodes.clear();
        aBase.push_back(Ms([&] {
            std::unordered_set<tcEntry*> seen;
            auto it = mapReferrers.find(pTarget->GetID());
            if (it != mapReferrers.end())
                for (tcReferences* p : it->second)
                {
                    plainNodes.insert(p);
                    auto* pEntry = static_cast<tcEntry*>(tGetNodeEntry(p));
                    if (seen.insert(pEntry).second)
                        aPlainEntries.push_back(pEntry);
                }
        }));
        aRelated.push_back(
            Ms([&] { tGetRelatedReferences(pTarget, aReferenced, aReferring, nullptr, &referringNodes); }));
        return aBase.back() > 0 ? aRelated.back() / aBase.back() : 0.0;
    });
    std::printf("referrers: %zu nodes, %zu referring entries (the plain map: %zu, %zu)\n", referringNodes.size(),
                aReferring.size(), plainNodes.size(), aPlainEntries.size());
    const double dRelated = qbench::tMedianOf(aRelated), dBase = qbench::tMedianOf(aBase);
    const bool bMet = ratio.dMedian <= 1.5 && aReferring.size() == aPlainEntries.size();
    std::printf("%-34s %9.2f ms   baseline %-24s %8.2f ms   ratio %6.2f   target ratio 1.5 (%s) %s\n",
                "tGetRelatedReferences, 20,000", dRelated, "plain map of referrers", dBase, ratio.dMedian,
                ratio.Said().c_str(), qbench::Verdict(bMet));
    g_App.AppDeleteDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
}
}

int main()
{
    wxInitializer init;
    BenchSplit();
    BenchReferrers();
    return 0;
}
