// The repeated-values check on one large entry: an entry of 2,000 nodes
// (the entry and 1,999 senses, each with two text attributes of 20 to 40
// characters from a fixed seed; one value in twenty repeats an earlier one
// of the same attribute). Measured: tcFilterDoubles::Pass with a highlight
// vector (every value examined, every repeat marked) and without one on an
// entry whose only repeat is its last value (so the whole entry is read
// before the answer). The baseline is one pass that reads the same values
// the same way and puts them into one hash set, measured in this run. The
// marks are checked against a comparison of every pair.
#include "vkBenchOut.h"
#include "vkBenchTiming.h"
#include "../../tests/support/vkTestSchema.h"
#include "filters/vkFilterCheck.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkNode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{
constexpr int kNodes = 2000;
constexpr int kRepeats = 5; // best of, or more until the median holds still

double tMs(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

template <typename F>
double tBest(F&& fn)
{
    return qbench::tBestMs(kRepeats, fn);
}

std::wstring tText(unsigned& uSeed)
{
    static const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz ";
    uSeed = uSeed * 1103515245u + 12345u;
    const unsigned uLen = 20 + (uSeed >> 16) % 21;
    std::wstring s;
    for (unsigned i = 0; i < uLen; ++i)
    {
        uSeed = uSeed * 1103515245u + 12345u;
        s += kLetters[(uSeed >> 16) % 27];
    }
    return s;
}

struct tsPairHash
{
    size_t operator()(const std::pair<const void*, std::wstring>& k) const
    {
        return std::hash<std::wstring>()(k.second) ^ (std::hash<const void*>()(k.first) * 31u);
    }
};
}

int main()
{
    tcDTD dtd;
    tcElement* pEntryT = qtest::AddType(dtd, L"Entry", 4, NODE_ENTRY);
    tcElement* pSenseT = qtest::AddType(dtd, L"Sense", 5, NODE_NODE);
    qtest::AddAttr(pEntryT, 1, ATTR_CDATA, L"LemmaSign");
    tcAttribute* pDef = qtest::AddAttr(pSenseT, 20, ATTR_CDATA, L"def");
    tcAttribute* pNote = qtest::AddAttr(pSenseT, 21, ATTR_CDATA, L"note");

    // bRepeats: one value in twenty repeats an earlier one; otherwise only
    // the last sense's note repeats the first sense's.
    auto build = [&](bool bRepeats) {
        std::unique_ptr<tcEntry> e(new tcEntry);
        e->SetElement(pEntryT, true);
        e->SetAttributeS(pEntryT->GetAttribute(0), L"headword");
        unsigned uSeed = 11;
        std::vector<std::wstring> aDefs, aNotes;
        for (int i = 1; i < kNodes; ++i)
        {
            tcNode* s = new tcElementNode;
            s->SetElement(pSenseT, true);
            std::wstring sDef = tText(uSeed), sNote = tText(uSeed);
            uSeed = uSeed * 1103515245u + 12345u;
            if (bRepeats && !aDefs.empty() && (uSeed >> 16) % 20 == 0)
                sDef = aDefs[(uSeed >> 8) % aDefs.size()];
            uSeed = uSeed * 1103515245u + 12345u;
            if (bRepeats && !aNotes.empty() && (uSeed >> 16) % 20 == 0)
                sNote = aNotes[(uSeed >> 8) % aNotes.size()];
            if (!bRepeats && i == kNodes - 1)
                sNote = aNotes.front();
            s->SetAttributeS(pDef, sDef.c_str());
            s->SetAttributeS(pNote, sNote.c_str());
            aDefs.push_back(sDef);
            aNotes.push_back(sNote);
            e->AddChildLast(s);
        }
        return e;
    };
    std::unique_ptr<tcEntry> pEntry = build(true);
    std::unique_ptr<tcEntry> pLate = build(false);

    // Baseline: the same values, read the same way, into one hash set.
    size_t nValues = 0;
    const double dBase = tBest([&] {
        std::vector<tcNode*> aAll;
        pEntry->GetAllDescendants(aAll);
        std::unordered_set<std::pair<const void*, std::wstring>, tsPairHash> aSet;
        nValues = 0;
        for (tcNode* p : aAll)
        {
            tcElement* el = p->GetElement();
            for (unsigned a = 0; a < el->GetNumAttributes(); ++a)
            {
                tcAttribute* pAttr = el->GetAttribute(static_cast<int>(a));
                std::wstring s = p->GetAttributeDeprecatedAsString(pAttr, L",");
                if (s.empty())
                    continue;
                aSet.emplace(pAttr, std::move(s));
                ++nValues;
            }
        }
    });

    tcFilterDoubles doubles;
    std::vector<tsHighlight> aMarks;
    bool bPassed = false;
    const double dMarked = tBest([&] {
        aMarks.clear();
        bPassed = doubles.Pass(pEntry.get(), &aMarks);
    });
    bool bLate = false;
    const double dLate = tBest([&] { bLate = doubles.Pass(pLate.get(), nullptr); });

    // Every pair compared, on values read once beforehand.
    std::vector<tcNode*> aAll;
    pEntry->GetAllDescendants(aAll);
    std::vector<std::vector<std::wstring>> aValues;
    for (tcNode* p : aAll)
    {
        std::vector<std::wstring> v;
        for (unsigned a = 0; a < p->GetElement()->GetNumAttributes(); ++a)
            v.push_back(p->GetAttributeDeprecatedAsString(p->GetElement()->GetAttribute(static_cast<int>(a)), L","));
        aValues.push_back(std::move(v));
    }
    std::vector<std::pair<const tcNode*, const tcAttribute*>> aExpected;
    const auto t0 = std::chrono::steady_clock::now();
    {
        std::unordered_set<size_t> aSeen;
        for (size_t i = 0; i < aAll.size(); ++i)
            for (size_t j = i + 1; j < aAll.size(); ++j)
            {
                if (aAll[i]->GetElement() != aAll[j]->GetElement())
                    continue;
                for (size_t a = 0; a < aValues[i].size(); ++a)
                {
                    if (aValues[i][a].empty() || aValues[i][a] != aValues[j][a])
                        continue;
                    for (size_t k : {i, j})
                        if (aSeen.insert(k * 16 + a).second)
                            aExpected.emplace_back(aAll[k], aAll[k]->GetElement()->GetAttribute(static_cast<int>(a)));
                }
            }
    }
    const double dPairs = tMs(t0);
    std::vector<std::pair<const tcNode*, const tcAttribute*>> aGot;
    for (const tsHighlight& h : aMarks)
        aGot.emplace_back(h.pNode, h.pAttribute);

    std::printf("one entry of %d nodes, %zu non-empty text values\n", kNodes, nValues);
    std::printf("%-48s %8.2f ms\n", "baseline: one hash-set pass over the values", dBase);
    std::printf("%-48s %8.2f ms  %5.2fx baseline  %zu marks\n", "tcFilterDoubles, marking every repeat", dMarked,
                dMarked / dBase, aMarks.size());
    std::printf("%-48s %8.2f ms  %5.2fx baseline\n", "tcFilterDoubles, no vector, repeat at the end", dLate,
                dLate / dBase);
    std::printf("%-48s %8.2f ms  (precomputed values, reference only)\n", "every pair compared", dPairs);
    const bool bSame = aGot == aExpected && bPassed && bLate;
    std::printf("marks %s the pairwise comparison's (%zu)\n", bSame ? "equal" : "DIFFER FROM", aExpected.size());
    std::printf("target: <= 100 ms for the marking pass: %s\n", qbench::Verdict(dMarked <= 100.0));

    return bSame ? 0 : 1;
}
