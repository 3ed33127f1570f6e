// Speed of the fan-out search, the pattern counts and the search-match
// report on the shared 100,000-entry termbase with terms, against baselines
// measured in the same run:
// - FindFanouts of one entry against a bare walk that collects every entry's
//   term values in its section (target: 500 ms, within 3x the walk);
// - GetChildPatternCounts and GetAttrPatternCounts of the sense type over
//   the document against a plain pre-order walk of it (target: 1 s, within
//   2x the walk);
// - genSearchMatches with a regular expression against generating the XML
//   of every entry alone (within 1.5x), with the cost per entry.
#include "foundation/vkRegEx.h"
#include "model/vkNodeHelpers.h"
#include "io/vkFanouts.h"
#include "services/vkSearchMatches.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include <wx/init.h>

#include <clocale>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
void Report(const char* sWhat, double dMs, const char* sBase, double dBaseMs, double dTargetMs, double dMaxRatio)
{
    const double dRatio = dBaseMs > 0 ? dMs / dBaseMs : 0.0;
    const bool bMet = (dTargetMs <= 0 || dMs <= dTargetMs) && dRatio <= dMaxRatio;
    std::printf("%-30s %9.1f ms   baseline %-26s %8.1f ms   ratio %5.2f   target", sWhat, dMs, sBase, dBaseMs, dRatio);
    if (dTargetMs > 0)
        std::printf(" %.0f ms,", dTargetMs);
    std::printf(" ratio %.1f %s\n", dMaxRatio, bMet ? "met" : "MISSED");
}

// Every value of the attribute on nodes of the type in the subtree.
void CollectValues(tcNode* pNode, tcElement* pElement, tcAttribute* pAttr, std::vector<std::wstring>& aOut)
{
    if (pNode->GetElement() == pElement)
        aOut.push_back(pNode->GetAttributeDisplayAsString(pAttr, nullptr));
    for (tcNode* p : pNode->GetChildren())
        if (p)
            CollectValues(p, pElement, pAttr, aOut);
}

// Visits every node; counts those of the type.
size_t Walk(tcNode* pNode, tcElement* pElement)
{
    size_t n = pNode->GetElement() == pElement;
    for (tcNode* p : pNode->GetChildren())
        if (p)
            n += Walk(p, pElement);
    return n;
}
}

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.bTerms = true;
    qbench::BuildTermbase(doc, o);
    // The generated document is a termbase by its roles.
    doc.FindSpecial(SPECIAL_TERM_LANGUAGE, true);
    tcDictionary* pRoot = doc.GetDictionary();
    tcLanguage* pSection = pRoot->GetLanguage(0);
    tcElement* pTerm = doc.GetDTD()->GetElementByID(qbench::ID_TERM);
    tcAttribute* pTermAttr = pTerm->FindAttributeByID(qbench::ATTR_TERM_TERM);
    tcElement* pSense = doc.GetDTD()->GetElementByID(qbench::ID_SENSE);
    std::printf("termbase: %d entries in section 0, %d nodes\n", pSection->GetNumEntries(),
                pRoot->GetNumDescendants() + 1);

    // Fan-outs of one entry; a second entry gets the first one's term, so
    // that something is found.
    tcEntry* pEntry = pSection->GetEntry(pSection->GetNumEntries() / 2);
    std::vector<wxString> aMine;
    FindAllAttributeValues(pEntry, pTerm, pTermAttr, aMine);
    tcNode* pShared = doc.AllocateElementByID(qbench::ID_TERM, true, false);
    pShared->SetAttributeS(pTermAttr, aMine.front().wc_str());
    pSection->GetEntry(10)->AddChildLast(pShared);
    size_t nFanouts = 0;
    const double dFanouts = qbench::tBestMs(5, [&] {
        std::vector<tcEntry*> a;
        FindFanouts(&doc, nullptr, pEntry, a);
        nFanouts = a.size();
    });
    size_t nValues = 0;
    const double dCollect = qbench::tBestMs(5, [&] {
        std::vector<std::wstring> a;
        for (int i = 0; i < pSection->GetNumEntries(); ++i)
            CollectValues(pSection->GetEntry(i), pTerm, pTermAttr, a);
        nValues = a.size();
    });
    std::printf("fan-outs found: %zu; term values collected: %zu\n", nFanouts, nValues);
    Report("FindFanouts (one entry)", dFanouts, "collect all term values", dCollect, 500, 3.0);

    // Pattern counts of the sense type over the whole document.
    size_t nWalked = 0;
    const double dWalk = qbench::tBestMs(5, [&] { nWalked = Walk(pRoot, pSense); });
    std::map<std::vector<tcElement*>, int> aChild;
    std::map<std::vector<tcAttribute*>, int> aAttr;
    const double dChild = qbench::tBestMs(5, [&] {
        aChild.clear();
        GetChildPatternCounts(&doc, pRoot, pSense, aChild, false);
    });
    const double dAttr = qbench::tBestMs(5, [&] {
        aAttr.clear();
        GetAttrPatternCounts(&doc, pRoot, pSense, aAttr);
    });
    std::printf("senses: %zu; child patterns: %zu; attribute patterns: %zu\n", nWalked, aChild.size(), aAttr.size());
    Report("GetChildPatternCounts", dChild, "pre-order walk", dWalk, 1000, 2.0);
    Report("GetAttrPatternCounts", dAttr, "pre-order walk", dWalk, 1000, 2.0);

    // The search-match report with a regular expression over every entry.
    int nEntries = 0;
    size_t nXML = 0;
    const double dXML = qbench::tBestMs(2, [&] {
        nEntries = 0;
        nXML = 0;
        for (int s = 0; s < pRoot->GetNumSections(); ++s)
        {
            tcLanguage* pLang = pRoot->GetLanguage(s);
            for (int i = 0; i < pLang->GetNumEntries(); ++i, ++nEntries)
                nXML += pLang->GetEntry(i)->GenerateXMLChildren(false, true).size();
        }
    });
    std::map<std::wstring, int> aCounts;
    tsSearchContext context;
    const double dMatches = qbench::tBestMs(2, [&] {
        aCounts.clear();
        genSearchMatches(&doc, L"Term=\"zq[a-z]*\"", &context, true, aCounts);
    });
    std::printf("entries: %d, XML: %zu characters; distinct matches: %zu\n", nEntries, nXML, aCounts.size());
    Report("genSearchMatches (regex)", dMatches, "GenerateXMLChildren alone", dXML, 0, 1.5);
    std::printf("per entry: genSearchMatches %.2f us, XML alone %.2f us\n", 1000.0 * dMatches / nEntries,
                1000.0 * dXML / nEntries);
    doc.DeleteDoc();
    doc.ClearDeleted();
    return 0;
}
