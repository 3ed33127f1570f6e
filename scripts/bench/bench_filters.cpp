// Filters over a section's entry list: Pass(entry, nullptr) once per entry,
// as the section view calls it, over 100,000 entries of 15 nodes each
// (entry, 4 senses with a definition and 2 translation equivalents each, 2
// text nodes; about 600 characters of mixed-case words per entry, from a
// fixed seed). Measured: a plain case-insensitive quick search for a word
// found in 1% of the entries, the same as a regular expression, and a
// three-leaf conjunction (element, attribute value, quick search) that asks
// every leaf of every entry; the word search filter (plain, ignoring case, and
// as a wildcard expression) and an entry-list search filter that holds the
// IDs of every other entry (50,000). The baseline is a hand-written walk over the
// same texts that lowers each into a reused buffer and looks for the word
// with wcsstr, measured in this run. Allocations are counted during each
// timed run by the program's own operator new.
#include "../../tests/support/vkTestSchema.h"
#include "filters/vkFilterElement.h"
#include "filters/vkFilterLogical.h"
#include "filters/vkFilterNode.h"
#include "filters/vkFilterSearch.h"
#include "model/vkDTD.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include "vkBenchAllocCounter.h"
#include "vkBenchTiming.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
constexpr int kEntries = 100000;
constexpr int kSenses = 4;
constexpr int kRepeats = 3; // best of, or more until the median holds still
const wchar_t* const kWord = L"zebrafish";

struct tsRun
{
    double dMs = 1e300;
    unsigned long long uAllocs = 0;
    int nPassed = 0;
};

// Best of kRepeats or more; the allocations and the count are those of the
// last run.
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

// Mixed-case words of 3 to 8 letters up to about nChars characters.
std::wstring tText(unsigned& uSeed, size_t nChars)
{
    static const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::wstring s;
    while (s.size() < nChars)
    {
        if (!s.empty())
            s += L' ';
        uSeed = uSeed * 1103515245u + 12345u;
        const unsigned uLen = 3 + (uSeed >> 16) % 6;
        for (unsigned i = 0; i < uLen; ++i)
        {
            uSeed = uSeed * 1103515245u + 12345u;
            s += kLetters[(uSeed >> 16) % 52];
        }
    }
    return s;
}

void tPrint(const char* sWhat, const tsRun& r, double dBase)
{
    std::printf("%-44s %8.1f ms  %5.2fx baseline  %6.2f allocations/entry  %d passed\n", sWhat, r.dMs,
                r.dMs / dBase, static_cast<double>(r.uAllocs) / kEntries, r.nPassed);
}
}

int main()
{
    tcDTD dtd;
    tcElement* pSectionT = qtest::AddType(dtd, L"Language", 2, NODE_SECTION);
    tcElement* pEntryT = qtest::AddType(dtd, L"Entry", 4, NODE_ENTRY);
    tcElement* pSenseT = qtest::AddType(dtd, L"Sense", 5, NODE_NODE);
    tcElement* pTET = qtest::AddType(dtd, L"TE", 8, NODE_NODE);
    tcAttribute* pLemma = qtest::AddAttr(pEntryT, 1, ATTR_CDATA, L"LemmaSign");
    tcAttribute* pNotes = qtest::AddAttr(pEntryT, 7, ATTR_CDATA, L"Notes");
    tcAttribute* pDef = qtest::AddAttr(pSenseT, 20, ATTR_CDATA, L"def");
    tcAttribute* pTE = qtest::AddAttr(pTET, 1, ATTR_CDATA, L"te");

    std::unique_ptr<tcNode> pSection(new tcElementNode);
    pSection->SetElement(pSectionT, true);
    pSection->ReserveSpaceForChildren(kEntries);
    unsigned uSeed = 7;
    size_t nChars = 0, nNodes = 0;
    auto text = [&](size_t n, bool bWord) {
        std::wstring s = tText(uSeed, n);
        if (bWord)
            s.replace(s.size() / 2, std::wcslen(kWord), L"ZebraFish");
        nChars += s.size();
        return s;
    };
    for (int i = 0; i < kEntries; ++i)
    {
        // The word sits in the last text of every hundredth entry, so a
        // search goes through the whole entry first.
        const bool bWord = i % 100 == 0;
        tcEntry* e = new tcEntry;
        e->SetElement(pEntryT, true);
        e->SetID(static_cast<unsigned>(i + 1));
        e->SetAttributeS(pLemma, text(8, false).c_str());
        e->SetAttributeS(pNotes, text(60, false).c_str());
        ++nNodes;
        const std::wstring sText1 = text(15, false);
        e->AddChildLast(new tcText(sText1.c_str(), static_cast<unsigned>(sText1.size())));
        ++nNodes;
        for (int k = 0; k < kSenses; ++k)
        {
            tcNode* s = new tcElementNode;
            s->SetElement(pSenseT, true);
            s->SetAttributeS(pDef, text(45, false).c_str());
            for (int t = 0; t < 2; ++t)
            {
                tcNode* te = new tcElementNode;
                te->SetElement(pTET, true);
                te->SetAttributeS(pTE, text(35, false).c_str());
                s->AddChildLast(te);
                ++nNodes;
            }
            e->AddChildLast(s);
            ++nNodes;
        }
        const std::wstring sText2 = text(15, bWord);
        e->AddChildLast(new tcText(sText2.c_str(), static_cast<unsigned>(sText2.size())));
        ++nNodes;
        pSection->AddChildLast(e);
    }
    std::printf("%d entries, %.1f nodes and %.0f characters per entry\n", kEntries,
                static_cast<double>(nNodes) / kEntries, static_cast<double>(nChars) / kEntries);

    const tcNodeChildren aEntries = pSection->GetChildren();

    // Baseline: every text of the entry lowered into one reused buffer and
    // searched with wcsstr; stops at the entry's first hit, as the filters do.
    std::wstring sLow;
    sLow.reserve(4096);
    std::wstring sWordLow = kWord;
    auto lowerFind = [&](const wchar_t* s) {
        sLow.assign(s);
        for (wchar_t& c : sLow)
            if (c >= L'A' && c <= L'Z')
                c = static_cast<wchar_t>(c - L'A' + L'a');
        return std::wcsstr(sLow.c_str(), sWordLow.c_str()) != nullptr;
    };
    std::vector<tcNode*> aStack;
    aStack.reserve(64);
    const tsRun base = tTime([&] {
        int n = 0;
        for (tcNode* e : aEntries)
        {
            bool bHit = false;
            aStack.assign(1, e);
            while (!aStack.empty() && !bHit)
            {
                tcNode* p = aStack.back();
                aStack.pop_back();
                if (tcText* t = dynamic_cast<tcText*>(p))
                    bHit = lowerFind(t->GetText());
                else if (tcElement* el = p->GetElement())
                    for (unsigned a = 0; a < el->GetNumAttributes() && !bHit; ++a)
                        bHit = lowerFind(p->GetAttributePStrValue(el->GetAttribute(static_cast<int>(a))));
                const tcNodeChildren c = p->GetChildren();
                for (auto it = c.rbegin(); it != c.rend(); ++it)
                    aStack.push_back(*it);
            }
            n += bHit;
        }
        return n;
    });
    tPrint("baseline walk with wcsstr", base, base.dMs);

    tcFilterSearchSection quick;
    quick.m_sSearchText = kWord;
    quick.ApplySearchSettings();
    auto passAll = [&](tcFilter& f) {
        return tTime([&] {
            int n = 0;
            for (tcNode* e : aEntries)
                n += f.Pass(e, nullptr);
            return n;
        });
    };
    tPrint("quick search, plain, ignoring case", passAll(quick), base.dMs);

    tcFilterSearchSection quickRe;
    quickRe.m_sSearchText = L"zebra[a-z]ish";
    quickRe.m_SearchContext.m_bUseRegEx = true;
    quickRe.ApplySearchSettings();
    tPrint("quick search, regular expression", passAll(quickRe), base.dMs);

    // Every entry has TE nodes and senses with definitions, so the first two
    // leaves pass and the quick search is asked of every entry too.
    tcFilterElement element;
    element.m_pElement = pTET;
    tcFilterAttribute attribute;
    attribute.m_pElement = pSenseT;
    attribute.m_pAttribute = pDef;
    std::vector<tcFilter*> aLeaves = {&element, &attribute, &quick};
    tcFilterAnd conjunction(&aLeaves);
    tPrint("AND(element, attribute value, quick search)", passAll(conjunction), base.dMs);

    tPrint("  leaf: element", passAll(element), base.dMs);
    tPrint("  leaf: attribute value", passAll(attribute), base.dMs);

    // Targets: the word search at most 250 ms and 3x the baseline walk; the
    // entry list at most 50 ms.
    tcFilterSearch word(kWord, false, false, false);
    const tsRun wordRun = passAll(word);
    tPrint("word search filter, plain, ignoring case", wordRun, base.dMs);
    tcFilterSearch wildcard(L"zebra*", false, false, true);
    tPrint("word search filter, wildcard expression", passAll(wildcard), base.dMs);
    tcFilterSearch listed(kWord, false, false, false);
    for (int i = 0; i < kEntries; i += 2)
        listed.m_anEntries.push_back(i + 1);
    const tsRun listRun = passAll(listed);
    tPrint("entry list of 50,000 IDs", listRun, base.dMs);
    std::printf("targets: word search %s (%.1f ms <= 250, %.2fx <= 3), entry list %s (%.1f ms <= 50)\n",
                wordRun.dMs <= 250 && wordRun.dMs <= 3 * base.dMs ? "met" : "MISSED", wordRun.dMs,
                wordRun.dMs / base.dMs, listRun.dMs <= 50 ? "met" : "MISSED", listRun.dMs);
    return 0;
}
