// Cost of the section windows' document-event handlers for changes outside
// the selected entry: 1,000,000 node and attribute events over the nodes of
// the generated termbase in document order (as a bulk change announces
// them), with three section windows open (each with an entry selected),
// against the same events reaching one empty handler per window. Targets:
// at most 3 times the baseline and at most 1 s.
#include "vkBenchGui.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "section/vkSectionHandlers.h"
#include "foundation/vkAppContext.h"
#include "model/vkEvent.h"
#include "section/Section.h"
#include "shell/KelvoniLexFrm.h"
#include "services/vkWindowList.h"

#include <wx/app.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int kEvents = 1000000;


volatile long g_nEmptyCalls = 0;
void EmptyHandler(tcEvent*, void*, void*, void*) { g_nEmptyCalls = g_nEmptyCalls + 1; }

template <class F> double Ms(F f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Node-modified and attribute-modified events in turn, one per node.
void Fire(const std::vector<tcNode*>& apNodes)
{
    const size_t n = apNodes.size();
    for (int i = 0; i < kEvents; ++i)
    {
        tcNode* pNode = apNodes[static_cast<size_t>(i) % n];
        if (i & 1)
            Evt_AttributeModified.Trigger(pNode, nullptr);
        else
            Evt_NodeModified.Trigger(pNode->GetParent(), pNode);
    }
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    if (!qbench::tStartToolkit("bench_app_sectionevents", argc, argv))
        return 0;

    tcDocument doc;
    qbench::BuildTermbase(doc);
    tcDictionary* pRoot = doc.GetDictionary();
    tcLanguage* pSection1 = pRoot->GetLanguage(0);
    tcLanguage* pSection2 = pRoot->GetLanguage(1);

    // Every node of the entries from the tenth on, entry by entry in
    // document order, alternating between the sections: what a bulk change
    // (an import, a replace over the document) announces. The windows
    // select entries 0 to 2, so no event concerns them.
    std::vector<tcNode*> apNodes;
    apNodes.reserve(kEvents);
    std::vector<tcNode*> apStack;
    for (int i = 10; apNodes.size() < static_cast<size_t>(kEvents) && i < pSection1->GetNumEntries(); ++i)
        for (tcLanguage* pSection : {pSection1, pSection2})
        {
            if (i >= pSection->GetNumEntries())
                continue;
            apStack.assign(1, pSection->GetEntry(i));
            while (!apStack.empty() && apNodes.size() < static_cast<size_t>(kEvents))
            {
                tcNode* p = apStack.back();
                apStack.pop_back();
                apNodes.push_back(p);
                for (int c = static_cast<int>(p->GetNumChildren()) - 1; c >= 0; --c)
                    apStack.push_back(p->GetChild(c));
            }
        }

    // For comparison only: 4,096 deep nodes of entries far apart, so that
    // nearly every walk up from a node misses the caches.
    std::vector<tcNode*> apScattered;
    for (tcLanguage* pSection : {pSection1, pSection2})
        for (int i = 100; i < pSection->GetNumEntries() && apScattered.size() < 4096; i += 37)
        {
            tcNode* pDeep = pSection->GetEntry(i);
            while (pDeep && pDeep->GetNumChildren() > 0)
                pDeep = pDeep->GetChild(static_cast<int>(pDeep->GetNumChildren()) - 1);
            if (pDeep)
                apScattered.push_back(pDeep);
        }

    CFrameWindow* pFrame = new CFrameWindow("bench", wxDefaultPosition, wxSize(1000, 700));
    std::vector<CSection*> apWindows;
    for (tcLanguage* pSection : {pSection1, pSection2, pSection1})
    {
        CSection* p = new CSection(pFrame, wxID_ANY, &doc, pSection);
        tAddWQWindow(p);
        p->m_pSelectedEntry = pSection->GetEntry(static_cast<int>(apWindows.size()));
        apWindows.push_back(p);
    }

    double dSections = 1e300, dEmpty = 1e300, dScattered = 1e300, dScatteredEmpty = 1e300;
    // Rounds of the four, taking turns, until the median of the rounds'
    // ratio holds still (five or more); the best of each is the figure.
    qbench::tStableMedian(
        [&] {
            const double dRoundSections = Ms([&] { Fire(apNodes); });
            dSections = std::min(dSections, dRoundSections);
            dScattered = std::min(dScattered, Ms([&] { Fire(apScattered); }));
            for (CSection* p : apWindows)
                p->UnregisterEventHandlers();
            for (CSection* p : apWindows)
            {
                Evt_NodeModified.AddHandler(p, &EmptyHandler);
                Evt_AttributeModified.AddHandler(p, &EmptyHandler);
            }
            const double dRoundEmpty = Ms([&] { Fire(apNodes); });
            dEmpty = std::min(dEmpty, dRoundEmpty);
            dScatteredEmpty = std::min(dScatteredEmpty, Ms([&] { Fire(apScattered); }));
            for (CSection* p : apWindows)
            {
                Evt_NodeModified.RemoveHandler(p);
                Evt_AttributeModified.RemoveHandler(p);
                p->RegisterEventHandlers();
            }
            return dRoundEmpty > 0 ? dRoundSections / dRoundEmpty : 0.0;
        },
        5, 15);

    const double dRatio = dEmpty > 0 ? dSections / dEmpty : 0;
    std::printf("%-52s %9.1f ms   baseline %-32s %9.1f ms   ratio %5.2f   target <= 3.00 and <= 1000 ms %s\n",
                "1,000,000 node/attribute events, 3 section windows", dSections, "one empty handler per window",
                dEmpty, dRatio, dRatio <= 3.0 && dSections <= 1000 ? "met" : "MISSED");
    std::printf("%-52s %9.1f ms   baseline %-32s %9.1f ms   ratio %5.2f   (no target)\n",
                "the same, 4,096 scattered deep nodes", dScattered, "one empty handler per window", dScatteredEmpty,
                dScatteredEmpty > 0 ? dScattered / dScatteredEmpty : 0);

    for (CSection* p : apWindows)
    {
        tRemoveWQWindow(p);
        delete p;
    }
    delete pFrame;
    doc.DeleteDoc();
    wxEntryCleanup();
    return 0;
}
