// Times the attribute window's rebuild: two generated entries of about 300
// rows each (headings, text fields, combo boxes, list choices, XML editors,
// and a check-list column per sense) selected alternately 50 times with the
// row pool reused, against rebuilds into an empty pool (every native
// control made anew) in the same run: rounds of one cold rebuild and five
// reused ones, ten rounds or more until the median of their ratio holds
// still; the figures are the medians of the rounds. Target: reused / cold
// at most 0.4; under 150 ms reused and 500 ms cold.
#include "vkBenchOut.h"
#include "vkBenchGui.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "panels/Section_Attributes.h"

#include "foundation/vkAppContext.h"
#include "model/vkSchemaEdit.h"
#include "settings/vkOptions.h"
#include "settings/vkShortcuts.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int kSenses = 60;
constexpr int kColdRounds = 10;
constexpr int kReusedPerRound = 5;


// Lets the toolkit lay out, draw and delete what the last rebuild left.
void Settle()
{
    for (int i = 0; i < 2; ++i)
        wxYield();
    wxTheApp->ProcessIdle();
}

double TimeRebuild(tsF1SectionState& state, tcNode* pEntry)
{
    state.pSelectedEntry = pEntry;
    const auto t0 = std::chrono::steady_clock::now();
    tRebuildAttributes(state, false);
    return qbench::tMs(t0);
}
}

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    if (!qbench::tStartToolkit("bench_app_attrpanel", argc, argv))
        return 0;
    // Two entries, one per section, of kSenses senses: each sense a heading,
    // its label field, its register choice, a colour combo box, an XML
    // editor for its text, and a column for its tags.
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.nEntries = 2;
    o.nSenses = kSenses;
    o.nMasks = 1;
    qbench::BuildTermbase(doc, o);
    tcElement* pSense = doc.GetDTD()->GetElementByID(qbench::ID_SENSE);
    tcAttribute* pColour = AddElementListAttribute(&doc, pSense, L"Colour", L"Colours", ATTR_CDATA, ATTRDEF_IMPLIED,
                                                   L"", 10100, 0);
    // A text attribute offers its list through a combo box.
    pColour->SetList(tEnsureListExists(doc.GetDTD(), L"Colours"));
    tcAttribute* pTags = AddElementListAttribute(&doc, pSense, L"Tags", L"Tags", ATTR_LISTN, ATTRDEF_IMPLIED, L"",
                                                 10101, 0);
    for (const wchar_t* s : {L"red", L"green", L"blue", L"grey"})
    {
        Helper_AddListItem(doc.GetDTD(), pColour->GetList(), s);
        Helper_AddListItem(doc.GetDTD(), pTags->GetList(), s);
    }
    g_App.AppSetDoc(&doc);
    if (g_Options.m_aUIConfig.empty())
        AddDefaultUIItems(g_Options);
    tcNode* apEntries[2] = {doc.GetSection(0)->GetChild(0), doc.GetSection(1)->GetChild(0)};
    for (tcNode* pEntry : apEntries)
        for (tcNode* pChild : pEntry->GetChildren())
            if (pChild->GetElementTypeID() == qbench::ID_SENSE)
            {
                pChild->SetAttributeS(pColour, L"green");
                pChild->AddAttributeListID(pTags, pTags->GetList()->GetItemID(1));
            }

    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, L"bench", wxDefaultPosition, wxSize(520, 760));
    tsF1SectionState state;
    CF1Controller controller;
    state.pDocument = &doc;
    state.pF1Controller = &controller;
    auto* p1 = new CAttributes1(&state, pFrame, -1, wxPoint(0, 0), wxSize(500, 500));
    auto* p2 = new CAttributes2(&state, pFrame, -1, wxPoint(0, 510), wxSize(500, 200));
    state.pAttributes1 = p1;
    state.pAttributes2 = p2;
    controller.InitF1Controller(&doc, p1, p2);
    p1->Init();
    pFrame->Show();
    Settle();

    // Warm-up: both entries once.
    TimeRebuild(state, apEntries[0]);
    Settle();
    TimeRebuild(state, apEntries[1]);
    Settle();
    const size_t nRows = p1->m_aControls.size();
    const size_t nColumns = p2->m_aCheckLists.size();
    size_t nText = 0, nCombo = 0, nChoice = 0, nXML = 0, nHeading = 0;
    for (const tsF1Control& r : p1->m_aControls)
    {
        nText += r.pText != nullptr;
        nCombo += r.pCombo != nullptr;
        nChoice += r.pChoice != nullptr;
        nXML += r.pXMLEditor != nullptr;
        nHeading += r.pHeading != nullptr;
    }

    std::vector<double> aCold, aReused;
    const qbench::tsStableMedian ratio = qbench::tStableMedian(
        [&] {
            const size_t nRound = aCold.size();
            p1->ClearControls();
            Settle();
            const double dOneCold = TimeRebuild(state, apEntries[nRound % 2]);
            Settle();
            double dOneReused = 0;
            for (size_t i = 1; i <= kReusedPerRound; ++i)
            {
                dOneReused += TimeRebuild(state, apEntries[(nRound + i) % 2]);
                Settle();
            }
            dOneReused /= kReusedPerRound;
            aCold.push_back(dOneCold);
            aReused.push_back(dOneReused);
            return dOneCold > 0 ? dOneReused / dOneCold : 0.0;
        },
        kColdRounds, 2 * kColdRounds);
    const double dCold = qbench::tMedianOf(aCold), dReused = qbench::tMedianOf(aReused);
    const int nReused = ratio.nRounds * kReusedPerRound;

    std::printf("attribute window: %zu rows (%zu headings, %zu fields, %zu combo boxes, %zu choices, %zu XML editors) "
                "and %zu check-list columns per entry\n",
                nRows, nHeading, nText, nCombo, nChoice, nXML, nColumns);
    std::printf("cold rebuild (empty pool):   %.2f ms median of %d (target under 500 ms): %s\n", dCold,
                ratio.nRounds, qbench::Verdict(dCold < 500));
    std::printf("reused rebuild (pool kept):  %.2f ms median of %d rounds' means, %d rebuilds (target under 150 ms): "
                "%s\n",
                dReused, ratio.nRounds, nReused, qbench::Verdict(dReused < 150));
    std::printf("ratio reused / cold:         %.3f, rounds' %.3f (%s) (target 0.4 or less): %s\n",
                dCold > 0 ? dReused / dCold : 0.0, ratio.dMedian, ratio.Said().c_str(),
                qbench::Verdict(dCold > 0 && dReused / dCold <= 0.4));


    p1->ClearControls();
    p2->ClearControls();
    pFrame->Destroy();
    Settle();
    g_App.AppSetDoc(nullptr);
    doc.DeleteDoc();
    wxEntryCleanup();
    return 0;
}
