// The document error check on one generated section of 100,000 entries
// (about 2.1 million nodes) with a fault in every hundredth entry, without
// user interaction, against the child-relation walk of the DTD validation
// alone over the same section in the same run:
//  1. all walks of the check (the eleven lists), median of three runs or
//     more until it holds still (targets: under 2 s, and at most 3 times the
//     child-relation walk);
//  2. the report with every category at its cap of 400 entries, 4,400
//     rendered entries, median as in 1 (target: under 3 s).
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTDValidate.h"
#include "model/vkElement.h"
#include "tools/vkErrCheck.h"

#include <wx/init.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace qbench;

namespace
{
bool BrokenConstraintVisitor(tcNode* pNode, void* pOut)
{
    tDTDValidate_BrokenConstraint(pNode, *static_cast<std::vector<SConstraintViolation>*>(pOut));
    return true;
}

// The median of three runs or more, until it holds still.
template <class F> double MedianMs(F&& f) { return tStableMedianMs(f, 3, 9).dMedian; }
} // namespace

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    g_App.SetNoUserInteraction(true);
    g_sDataPath = ".";
    tQuietLog();

    tcDocument doc;
    tsTermbaseOptions o;
    // Two sections of 100,000 entries each; the check runs on the first.
    o.nEntries = 200000;
    BuildTermbase(doc, o);
    tcLanguage* pSection = nullptr;
    for (tcNode* p : doc.GetDictionary()->GetChildren())
        if (p->IsKindOfClass(NODE_SECTION))
        {
            pSection = static_cast<tcLanguage*>(p);
            break;
        }
    if (!pSection)
        return 1;

    // A fault in every hundredth entry, in turn a blank run, an open
    // bracket, an undefined entity and a text directly in the entry.
    const tcNodeChildren apEntries = pSection->GetChildren();
    size_t nNodes = 0;
    for (size_t i = 0; i < apEntries.size(); ++i)
    {
        tcNode* pEntry = apEntries[i];
        std::vector<tcNode*> apAll;
        pEntry->GetAllDescendants(apAll);
        nNodes += apAll.size();
        if (i % 100 != 0)
            continue;
        tcText* pText = nullptr;
        for (tcNode* p : apAll)
            if ((pText = dynamic_cast<tcText*>(p)))
                break;
        if (!pText)
            continue;
        switch ((i / 100) % 4)
        {
        case 0:
            pText->SetText(L"two  blanks");
            break;
        case 1:
            pText->SetText(L"(open");
            break;
        case 2:
            pText->SetText(L"AT&amp;T");
            break;
        default:
        {
            tcText* pLoose = static_cast<tcText*>(doc.AllocateTextNode());
            pLoose->SetText(L"loose");
            pEntry->AddChildLast(pLoose);
            break;
        }
        }
    }

    std::vector<SConstraintViolation> aBase;
    const double dBase = MedianMs([&] {
        aBase.clear();
        pSection->ForAllNodes(&BrokenConstraintVisitor, &aBase);
    });
    if (std::getenv("QUARN_BENCH_STEPS"))
    {
        auto Step = [&](const char* sName, const std::function<void()>& f) {
            Out("  step %-12s median %.1f ms\n", sName, MedianMs(f));
        };
        std::vector<SOrderViolation> aOrder;
        std::vector<SRequiredAttribute> aReq;
        std::vector<tcNode*> ap;
        std::vector<tsMarkupError> am;
        Step("order", [&] { aOrder.clear(); pSection->ForAllNodes([](tcNode* n, void* p) { tDTDValidate_BrokenOrder(n, *static_cast<std::vector<SOrderViolation>*>(p)); return true; }, &aOrder); });
        Step("required", [&] { aReq.clear(); pSection->ForAllNodes([](tcNode* n, void* p) { tDTDValidate_MissingRequired(n, *static_cast<std::vector<SRequiredAttribute>*>(p)); return true; }, &aReq); });
        Step("entities", [&] { ap.clear(); tFindUndefinedEntities(pSection, ap); });
        Step("inlinerefs", [&] { ap.clear(); tFindInvalidInlineReferences(pSection, ap); });
        Step("markup", [&] { am.clear(); pSection->ForAllNodes(&tCollectMarkupErrorsVisitor, &am); });
        Step("blanks", [&] { for (tcNode* e : apEntries) tFixRedundantWhitespace(&doc, e, false); });
        Step("duplicates", [&] { for (tcNode* e : apEntries) tHasDuplicateTranslations(static_cast<tcEntry*>(e)); });
        Step("parse", [&] { for (tcNode* e : apEntries) { ap.clear(); e->FindDescendantsOfClassType(NODE_ERROR, ap); } });
    }
    tsErrorCheckLists lists;
    const double dWalks = MedianMs([&] {
        lists = tsErrorCheckLists();
        tRunErrorCheckWalks(&doc, pSection, lists, nullptr);
    });

    // Every category at its cap.
    tsErrorCheckLists full;
    tcElement* pEntryType = doc.GetDTD()->GetElementByID(ID_ENTRY);
    tcAttribute* pAttr = pEntryType->GetNumAttributes() ? pEntryType->GetAttribute(0) : nullptr;
    for (size_t i = 0; i < static_cast<size_t>(ERRORCHECK_MAX_SHOWN) && i * 11 + 10 < apEntries.size(); ++i)
    {
        auto At = [&](size_t k) { return apEntries[i * 11 + k]; };
        full.bc.emplace_back(At(0), pEntryType, nullptr, NODE_TEXTNODE, CHILD_MAXIMUM);
        full.bo.emplace_back(pEntryType, pEntryType, pEntryType, At(1)->GetChild(0));
        full.mr.emplace_back(At(2), pEntryType, pAttr);
        full.pa.push_back(At(3));
        full.paFirstError.push_back(At(3)->GetChild(0));
        full.ue.push_back(At(4)->GetChild(0));
        full.ir.push_back(At(5));
        full.ed.push_back(At(6));
        full.el.push_back(At(7));
        full.bm.push_back({At(8), pAttr, {L"UNCLOSED ("}});
        full.rw.push_back(At(9));
        full.dt.push_back(At(10));
    }
    size_t nBytes = 0;
    const double dReport = MedianMs([&] {
        std::string s;
        s.reserve(full.Total() * 100 + 32768);
        tBuildErrorCheckReport(nullptr, &doc, full, s);
        nBytes = s.size();
    });

    const double dRatio = dBase > 0 ? dWalks / dBase : 0.0;
    Out("error check: one section of %zu entries, %zu nodes, %zu faults found\n", apEntries.size(), nNodes,
        lists.Total());
    Out("baseline child-relation walk: median %.1f ms\n", dBase);
    Out("all walks of the check:       median %.1f ms, ratio %.2f x the baseline (target <= 3.00): %s; "
        "under 2000 ms: %s\n",
        dWalks, dRatio, qbench::Verdict(dRatio <= 3.0), qbench::Verdict(dWalks < 2000));
    Out("report of %zu entries (%zu bytes): median %.1f ms (target < 3000 ms): %s\n", full.Total(), nBytes, dReport,
        qbench::Verdict(dReport < 3000));

    return 0;
}
