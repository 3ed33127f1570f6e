// The filter panel's commands on a section window over the generated
// termbase (100,000 entries): (a) ApplyFilter with three ticked conditions
// combined by "any of", "all of" and "all on the same node", against a bare
// loop calling the same combined filter's Pass on every entry in the same
// run (target 1.3x and under 0.5 s each), and against the same loop
// counting the filter's marks as the entry-list rebuild does, with the time
// of the reference-cache rebuild it also runs; (b) the condition catalogue
// rebuilt for a schema of 300 elements with 15 attributes each and 50 lists
// of 100 items, both panel lists filled (target under 500 ms), with its
// ratio to building the conditions alone printed.
#include "vkBenchGui.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "filters/vkFilterElement.h"
#include "foundation/vkAppContext.h"
#include "panels/Section_Filter.h"
#include "panels/Section_FilterPanel.h"
#include "panels/vkSpecialFilters.h"
#include "section/Section.h"
#include "shell/KelvoniLexFrm.h"
#include "services/vkWindowList.h"

#include <wx/app.h>
#include <wx/checklst.h>
#include <wx/listctrl.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace qbench;

namespace
{
volatile long g_nSink = 0;

void Report(const char* sWhat, double dValue, double dBase, double dTargetRatio, double dTargetMs)
{
    const double dRatio = dBase > 0 ? dValue / dBase : 0.0;
    const bool bMet = dRatio <= dTargetRatio && dValue < dTargetMs;
    std::printf("%-44s %9.1f ms   baseline %9.1f ms   ratio %5.2f   target <= %.1fx and < %.0f ms %s\n", sWhat,
                dValue, dBase, dRatio, dTargetRatio, dTargetMs, bMet ? "met" : "MISSED");
}

tcFilter* FindCondition(CSection* p, const std::wstring& sText)
{
    for (const tsFilterCondition& c : p->m_aFilterConditions)
        if (c.pFilter->GetFilterString() == sText)
            return c.pFilter;
    return nullptr;
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    if (!tStartProgram("bench_app_filterpanel", argc, argv))
        return 0;
    CFrameWindow* pFrame = new CFrameWindow("bench", wxDefaultPosition, wxSize(1200, 800));

    // (a) applying.
    {
        tcDocument doc;
        BuildTermbase(doc);
        tcLanguage* pSection = doc.GetDictionary()->GetLanguage(0);
        CSection* p = new CSection(pFrame, wxID_ANY, &doc, pSection);
        tAddWQWindow(p);
        p->SetSize(0, 0, 1100, 700);
        // References (every tenth entry), Note elements and nodes with one
        // text child: the three combine differently.
        tcFilter* aConditions[3] = {FindCondition(p, L"References"), FindCondition(p, L"Note"),
                                    FindCondition(p, L"[match node if it has just 1 text child]")};
        for (tcFilter* c : aConditions)
            if (!c)
            {
                std::printf("bench_app_filterpanel: a condition is missing\n");
                return 1;
            }
        static const char* const asModes[] = {"", "ApplyFilter, any of three conditions",
                                              "ApplyFilter, all of three conditions",
                                              "ApplyFilter, three on the same node"};
        for (int nMode = 1; nMode <= 3; ++nMode)
        {
            p->m_SpecialFilters.Clear();
            p->m_SpecialFilters.apInclude.assign(aConditions, aConditions + 3);
            p->m_SpecialFilters.nIncludeMode = nMode;
            double dApply = 1e300;
            double dLoop = 1e300;
            double dLoopMarks = 1e300;
            double dRefCache = 1e300;
            long nRows = 0;
            long nPassed = 0;
            for (int nRun = 0; nRun < 3; ++nRun)
            {
                p->UnapplyFilter();
                dApply = std::min(dApply, tTimeMs([&] { p->ApplyFilter(); }));
                nRows = p->m_pEntryList->GetItemCount();
                std::vector<tcFilter*> apToDelete;
                tcFilter* pFilter = BuildFilterTree(p->m_SpecialFilters, apToDelete);
                dLoop = std::min(dLoop, tTimeMs([&] {
                                     nPassed = 0;
                                     for (int i = 0; i < pSection->GetNumEntries(); ++i)
                                         nPassed += pFilter->Pass(pSection->GetEntry(i), nullptr) ? 1 : 0;
                                 }));
                // The list rebuild also counts the filter's marks per entry.
                std::vector<tsHighlight> aScratch;
                dLoopMarks = std::min(dLoopMarks, tTimeMs([&] {
                                          for (int i = 0; i < pSection->GetNumEntries(); ++i)
                                          {
                                              int nMarks = 0;
                                              if (pFilter->CountMarks(pSection->GetEntry(i), nMarks, aScratch))
                                                  g_nSink = g_nSink + nMarks;
                                          }
                                      }));
                for (tcFilter* f : apToDelete)
                    delete f;
                dRefCache = std::min(dRefCache, tTimeMs([&] { pSection->RebuildRefCache(true); }));
            }
            g_nSink = g_nSink + nPassed;
            Report(asModes[nMode], dApply, dLoop, 1.3, 500);
            Report("    against the loop counting marks", dApply, dLoopMarks, 1.3, 500);
            std::printf("    %ld rows shown, %ld entries pass; the forced reference-cache rebuild it includes: %.1f ms\n",
                        nRows, nPassed, dRefCache);
        }
        p->UnapplyFilter();
        tRemoveWQWindow(p);
        delete p;
    }

    // (b) rebuilding the catalogue.
    {
        tcDocument doc;
        tsTermbaseOptions o;
        o.nEntries = 20;
        BuildTermbase(doc, o);
        tcDTD& dtd = *doc.GetDTD();
        for (int nList = 0; nList < 50; ++nList)
        {
            tcAttrList* pList = new tcAttrList((L"List" + std::to_wstring(nList)).c_str());
            pList->SetID(dtd.AssignListID());
            for (int k = 0; k < 100; ++k)
                pList->AddListItem(static_cast<int>(dtd.AssignListID()), (L"item" + std::to_wstring(k)).c_str(),
                                   true);
            dtd.AddAttrListLoad(pList);
        }
        for (unsigned e = 0; e < 300; ++e)
        {
            tcElement* pElement = AddType(dtd, (L"E" + std::to_wstring(e)).c_str(), 1000 + e, NODE_NODE,
                                          e % 2 ? ELEMENTFLAG_PCDATA : 0);
            for (unsigned a = 0; a < 15; ++a)
                AddAttr(pElement, 100 + a, ATTR_CDATA, (L"A" + std::to_wstring(a)).c_str());
            if (e > 0)
                pElement->AddChildElement(dtd.GetElementByID(1000 + e - 1), CHILD_ZEROORMORE, 0);
        }
        CSection* p = new CSection(pFrame, wxID_ANY, &doc, doc.GetDictionary()->GetLanguage(0));
        tAddWQWindow(p);
        p->SetSize(0, 0, 1100, 700);
        // The filter page is built when first shown; its lists are what a
        // rebuild fills.
        if (!p->FilterPage())
        {
            std::printf("bench_app_filterpanel: the filter page was not built\n");
            return 1;
        }
        const double dRebuild = tBestMs(3, [&] { p->RebuildAllFilters(); });

        const size_t nConditions = p->m_aFilterConditions.size();
        const unsigned nRows = p->m_pFilterPanel->m_pFilterFieldsI->GetCount() +
                               p->m_pFilterPanel->m_pFilterFieldsE->GetCount();
        const double dRecreate = tBestMs(3, [&] {
            p->FiltersNew_Delete();
            p->FiltersNew_Recreate();
        });
        p->RebuildAllFilters();
        const double dRatio = dRecreate > 0 ? dRebuild / dRecreate : 0.0;
        std::printf("%-44s %9.1f ms   FiltersNew_Recreate %9.1f ms   ratio %5.2f   target < 500 ms %s\n",
                    "catalogue rebuild, both lists filled", dRebuild, dRecreate, dRatio,
                    dRebuild < 500 ? "met" : "MISSED");
        std::printf("    %zu conditions, %u list rows\n", nConditions, nRows);
        tRemoveWQWindow(p);
        delete p;
    }
    delete pFrame;
    return 0;
}
