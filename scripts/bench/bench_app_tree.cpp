// The entry tree on one generated entry of about 1,000 nodes (250 senses,
// each with its text and a note with its text): building the tree until it
// is thawed and laid out, against a plain tree control filled with the same
// items and the same precomputed labels in the same run; and relabelling
// every node of the entry.
#include "vkBenchOut.h"
#include "vkBenchGui.h"
#include "tree/LemmaTree.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkAppContext.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

// One item of the built tree: its label and the index of its parent item
// (-1 for the root), in the order the tree added them.
struct tsItem
{
    wxString sLabel;
    int nParent;
};

void CollectItems(wxTreeCtrl* pTree, const wxTreeItemId& id, int nParent, std::vector<tsItem>& aItems)
{
    const int nIndex = int(aItems.size());
    aItems.push_back({pTree->GetItemText(id), nParent});
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = pTree->GetFirstChild(id, cookie); c.IsOk(); c = pTree->GetNextChild(id, cookie))
        CollectItems(pTree, c, nIndex, aItems);
}

void LayOut(wxWindow* pWindow)
{
    pWindow->Update();
    wxTheApp->ProcessIdle();
}

template <class F> double Ms(F f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    return qbench::tMs(t0);
}
}

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    if (!qbench::tStartToolkit("bench_app_tree", argc, argv))
        return 0;
    qbench::tQuietLog();

    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.nEntries = 2;
    o.nSenses = 250;
    qbench::BuildTermbase(doc, o);
    doc.SetCurrentStyleSet(0);
    g_App.AppSetDoc(&doc);
    tcLanguage* pLang = doc.GetDictionary()->GetLanguage(0);
    tcNode* pEntry = pLang->GetChild(0);
    std::vector<tcNode*> apNodes;
    pEntry->GetAllDescendants(apNodes);

    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(600, 800));
    CLemmaTree* pTree = new CLemmaTree(nullptr, pFrame, pLang);
    pFrame->Show();
    LayOut(pFrame);

    wxTimerEvent thaw(pTree->m_RefreshTimer);
    auto build = [&] {
        pTree->BuildTree(pEntry);
        // Thawed at once, without waiting for the timer.
        pTree->m_RefreshTimer.Stop();
        pTree->OnThaw(thaw);
        LayOut(pTree);
    };
    build();
    std::vector<tsItem> aItems;
    CollectItems(pTree, pTree->GetRootItem(), -1, aItems);
    pTree->Hide();

    wxTreeCtrl* pPlain = new wxTreeCtrl(pFrame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                        wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT);
    pFrame->Layout();
    auto fillPlain = [&] {
        pPlain->Freeze();
        pPlain->DeleteAllItems();
        std::vector<wxTreeItemId> aIds(aItems.size());
        for (size_t i = 0; i < aItems.size(); ++i)
        {
            const tsItem& item = aItems[i];
            aIds[i] = item.nParent < 0 ? pPlain->AddRoot(item.sLabel) : pPlain->AppendItem(aIds[size_t(item.nParent)], item.sLabel);
        }
        for (size_t i = 0; i < aItems.size(); ++i)
            if (pPlain->ItemHasChildren(aIds[i]))
                pPlain->Expand(aIds[i]);
        pPlain->Thaw();
        LayOut(pPlain);
    };

    double dTree = 1e300, dPlain = 1e300, dRelabel = 1e300;
    // Rounds of the three, taking turns, until the median of the rounds'
    // ratio to the plain tree holds still (fifteen or more).
    qbench::tStableMedian(
        [&] {
            pPlain->Hide();
            pTree->Show();
            const double dRoundTree = Ms(build);
            dTree = std::min(dTree, dRoundTree);
            dRelabel = std::min(dRelabel, Ms([&] {
                for (tcNode* p : apNodes)
                    pTree->RefreshNodeLabel(p);
                pTree->m_RefreshTimer.Stop();
                pTree->OnThaw(thaw);
                LayOut(pTree);
            }));
            pTree->Hide();
            pPlain->Show();
            const double dRoundPlain = Ms(fillPlain);
            dPlain = std::min(dPlain, dRoundPlain);
            return dRoundPlain > 0 ? dRoundTree / dRoundPlain : 0.0;
        },
        15, 45);

    qbench::Out("entry: %zu nodes, %zu tree items\n", apNodes.size(), aItems.size());
    qbench::Out("BuildTree until thawed:        %.2f ms (target 30 ms): %s\n", dTree, qbench::Verdict(dTree <= 30));
    qbench::Out("plain tree, same labels:       %.2f ms\n", dPlain);
    qbench::Out("ratio BuildTree / plain tree:  %.2f (target 2): %s\n", dPlain > 0 ? dTree / dPlain : 0.0,
                qbench::Verdict(dPlain > 0 && dTree / dPlain <= 2));
    qbench::Out("RefreshNodeLabel on every node: %.2f ms (target 50 ms): %s\n", dRelabel, qbench::Verdict(dRelabel <= 50));


    pFrame->Destroy();
    wxTheApp->ProcessIdle();
    g_App.AppSetDoc(nullptr);
    wxEntryCleanup();
    return 0;
}
