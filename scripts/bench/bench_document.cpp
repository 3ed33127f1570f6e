// A dictionary section of 200,000 entries under the default table sort
// (SortTables.txt of the program folder): bulk creation (allocation with
// IDs and defaults, lemma signs, one bulk insertion) against allocation and
// plain appends, and exact finds of every lemma sign with
// tcLanguage::FindEntries against a binary search with the same comparer
// over a sorted vector of the texts. Lemma signs: random words of 4 to 10
// letters a-z, generated with a fixed seed, in random order.
#include "foundation/vkPaths.h"
#include "languages/vkSort.h"
#include "model/vkSortMethod.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "vkBenchTiming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kEntries = 200000;

double tMs(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

tcElement* AddType(tcDTD& dtd, const wchar_t* sName, unsigned id, int nClass)
{
    tcElement* e = new tcElement(&dtd);
    e->SetName(sName);
    e->SetID(id);
    e->SetClass(nClass);
    dtd.AddElementLoad(e);
    return e;
}

void AddAttr(tcElement* e, unsigned id, teType eType, const wchar_t* sName)
{
    tcAttribute* a = new tcAttribute(e);
    a->SetID(id);
    a->SetType(eType);
    a->SetName(sName);
    e->AddAttribute(a);
}

// A created document with a root and one section.
struct tsDoc
{
    tcDocument doc;
    tcLanguage* s = nullptr;
    tsDoc()
    {
        doc.CreateDoc(L"Vantor");
        tcDTD& dtd = *doc.GetDTD();
        AddAttr(AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY), 1, ATTR_CDATA, L"Name");
        tcElement* pSection = AddType(dtd, L"Language", 2, NODE_SECTION);
        AddAttr(pSection, 1, ATTR_CDATA, L"Name");
        AddAttr(pSection, 2, ATTR_NDATA, L"Options");
        tcElement* pEntry = AddType(dtd, L"Entry", 4, NODE_ENTRY);
        AddAttr(pEntry, 1, ATTR_CDATA, L"LemmaSign");
        AddAttr(pEntry, 3, ATTR_NDATA, L"Frequency");
        AddAttr(pEntry, 6, ATTR_NDATA, L"HomonymNumber");
        doc.SetupDefaultSorting();
        tcDictionary* pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        doc.SetDictionary(pRoot);
        pRoot->CreateMonolingual(L"Bench", L"Words", 0, L"", L"");
        s = pRoot->GetLanguage(0);
    }
    ~tsDoc() { doc.DeleteDoc(); }
    std::vector<tcEntry*> Make(const std::vector<std::wstring>& aWords)
    {
        std::vector<tcEntry*> a;
        a.reserve(aWords.size());
        for (const std::wstring& w : aWords)
        {
            tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4, true, false));
            e->SetLemmaSign(w.c_str());
            a.push_back(e);
        }
        return a;
    }
};
}

int main()
{
    g_sDataPath = ".";
    std::mt19937 rng(12345);
    std::vector<std::wstring> aWords;
    aWords.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i)
    {
        std::wstring w;
        int n = 4 + int(rng() % 7);
        for (int k = 0; k < n; ++k)
            w += wchar_t(L'a' + rng() % 26);
        aWords.push_back(w);
    }

    // One unmeasured round first, so that no measured run pays for the
    // first touch of the memory.
    {
        tsDoc d;
        for (tcEntry* e : d.Make(aWords))
            d.s->AddChildLast(e);
    }
    // Each figure is the best of three runs or more, until their median
    // holds still; each creation into a new document.
    // Baseline: the same nodes allocated and appended without ordering.
    const double dAppend = qbench::tBestOfMeasured(3, [&] {
        tsDoc d;
        auto t0 = std::chrono::steady_clock::now();
        for (tcEntry* e : d.Make(aWords))
            d.s->AddChildLast(e);
        return tMs(t0);
    });

    double dAlloc = 1e300, dInsert = 1e300;
    const double dBulk = qbench::tBestOfMeasured(3, [&] {
        tsDoc d;
        auto t0 = std::chrono::steady_clock::now();
        std::vector<tcEntry*> aEntries = d.Make(aWords);
        const double dRunAlloc = tMs(t0);
        t0 = std::chrono::steady_clock::now();
        d.s->InsertEntries(aEntries);
        const double dRunInsert = tMs(t0);
        dAlloc = std::min(dAlloc, dRunAlloc);
        dInsert = std::min(dInsert, dRunInsert);
        return dRunAlloc + dRunInsert;
    });
    // The section the finds search.
    tsDoc d;
    d.s->InsertEntries(d.Make(aWords));

    // Finds of every lemma sign, in the generated (random) order.
    size_t nFound = 0;
    std::vector<tcEntry*> aHits;
    const double dFind = qbench::tBestMs(3, [&] {
        nFound = 0;
        for (const std::wstring& w : aWords)
        {
            aHits.clear();
            d.s->FindEntries(w.c_str(), aHits);
            nFound += aHits.size();
        }
    });

    // Baseline: binary search with the same comparer over sorted texts.
    tcSort* pSort = d.s->GetSectionSort();
    std::vector<std::wstring> aSorted = aWords;
    std::stable_sort(aSorted.begin(), aSorted.end(),
                     [pSort](const std::wstring& a, const std::wstring& b) { return pSort->Cmp(a.c_str(), b.c_str()) == -1; });
    size_t nFoundBase = 0;
    const double dFindBase = qbench::tBestMs(3, [&] {
        nFoundBase = 0;
        for (const std::wstring& w : aWords)
        {
            auto lo = std::lower_bound(aSorted.begin(), aSorted.end(), w,
                                       [pSort](const std::wstring& a, const std::wstring& b) {
                                           return pSort->Cmp(a.c_str(), b.c_str()) == -1;
                                       });
            while (lo != aSorted.end() && pSort->Cmp(lo->c_str(), w.c_str()) == 0)
            {
                ++nFoundBase;
                ++lo;
            }
        }
    });

    // Sort order check: the section agrees with the baseline's order.
    bool bSame = d.s->GetNumEntries() == kEntries;
    for (int i = 0; bSame && i < kEntries; ++i)
        bSame = pSort->Cmp(d.s->GetEntry(i)->GetLemmaSign(), aSorted[size_t(i)].c_str()) == 0;

    std::printf("%d entries, default table sort, random words of 4-10 letters\n", kEntries);
    std::printf("allocate + AddChildLast (baseline)   %9.1f ms\n", dAppend);
    std::printf("allocate + InsertEntries             %9.1f ms  (%.2fx baseline; allocation %.1f ms, insertion %.1f ms)\n",
                dBulk, dBulk / dAppend, dAlloc, dInsert);
    std::printf("lower_bound over sorted texts (base) %9.1f ms  %6.3f us/find\n", dFindBase, 1000.0 * dFindBase / kEntries);
    std::printf("FindEntries                          %9.1f ms  %6.3f us/find  (%.2fx baseline)\n", dFind,
                1000.0 * dFind / kEntries, dFind / dFindBase);
    std::printf("hits: %zu (baseline %zu), order %s\n", nFound, nFoundBase, bSame ? "agrees" : "DIFFERS");
    return bSame && nFound == nFoundBase ? 0 : 1;
}
