// The duplicate finder and the multi-document results page on the shared
// generated termbase, each against a baseline measured in the same run:
//  1. DoFind over 100,000 entries against a plain walk that collects the
//     same term texts (target: ratio <= 3 and under 1 s);
//  2. UpdateList of 20,000 rows (10,000 groups of two; target under 1 s),
//     against a plain filled list of the same cells and, beside it, the best
//     list of them: a bare virtual list over rows made in one pass (ratio
//     reported, median of five interleaved rounds);
//  3. the results page of 2,500 matches against Entry2HTML of the 200
//     entries it renders (target: ratio <= 1.5 and under 300 ms).
#include "vkBenchGui.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "commands/vkInterfaceController.h"
#include "commands/vkController.h"
#include "foundation/vkProperties.h"
#include "model/vkNodeHelpers.h"
#include "preview/vkEntry2HTML.h"
#include "search/DlgDupFinder.h"
#include "search/vkDupFinder.h"
#include "search/vkMultiDocResults.h"
#include "shell/KelvoniLexFrm.h"

#include <wx/frame.h>
#include <wx/listctrl.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

using namespace qbench;

namespace
{
// Each part calls this straight after BuildTermbase and before anything is timed, so the setting
// costs no measured time.
void MakeTerminology(tcDocument& doc)
{
    doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", L"Terminology");
}

// The best list of the rows: virtual, its cells made once in one pass and
// read back when drawn.
class tcBareList : public wxListCtrl
{
public:
    // wxLC_VIRTUAL works only in report mode. The control then stores no cell texts and asks
    // OnGetItemText and OnGetItemAttr for a row when it draws it.
    tcBareList(wxWindow* pParent, const wxSize& size)
        : wxListCtrl(pParent, wxID_ANY, wxDefaultPosition, size, wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_VIRTUAL)
    {
        m_Grey.SetBackgroundColour(wxColour(220, 220, 220));
    }
    // nColumns must be at least 5, since cells 0, 1, 3 and 4 are written without a check; cell 2
    // stays empty. Calling it again replaces the rows of the previous round.
    void Fill(int nRows, size_t nColumns)
    {
        m_aRows.clear();
        m_aRows.reserve(static_cast<size_t>(nRows));
        for (int r = 0; r < nRows; ++r)
        {
            tsRow& row = m_aRows.emplace_back();
            // Shades whole pairs in turn: rows 0 and 1 are grey, 2 and 3 plain, 4 and 5 grey
            // again.
            row.bGrey = r % 4 < 2;
            row.aCells.resize(nColumns);
            // Only the first row of a pair carries the group number: row 0 gets 1, row 2 gets 2,
            // rows 1 and 3 stay blank.
            if (r % 2 == 0)
                row.aCells[0] = wxString::Format("%d", r / 2 + 1);
            // The place within the pair: row 4 gives "1/2", row 5 gives "2/2".
            row.aCells[1] = wxString::Format("%d/2", r % 2 + 1);
            row.aCells[3] = wxString::Format("%d", 12345 + r);
            row.aCells[4] = "2026-01-02";
            if (nColumns > 5)
                row.aCells[5] = "term";
        }
        // Set only once the rows exist, because the control may ask for the text of any row below
        // this count. Nothing may paint between the clear above and this point.
        SetItemCount(nRows);
        // Later rounds set the same count again, so the repaint is asked for explicitly; the
        // caller's Update() then carries it out.
        Refresh();
    }

protected:
    // Neither index is checked: the control must not have more columns than the nColumns given to
    // Fill.
    wxString OnGetItemText(long nItem, long nColumn) const override
    {
        return m_aRows[static_cast<size_t>(nItem)].aCells[static_cast<size_t>(nColumn)];
    }
    // The control uses the returned pointer after the call, so it points to a member and not to a
    // local. nullptr means the default look.
    wxItemAttr* OnGetItemAttr(long nItem) const override
    {
        return m_aRows[static_cast<size_t>(nItem)].bGrey ? &m_Grey : nullptr;
    }

private:
    struct tsRow
    {
        std::vector<wxString> aCells;
        bool bGrey = false;
    };
    std::vector<tsRow> m_aRows;
    // Mutable because the const OnGetItemAttr has to hand out a non-const pointer to it.
    mutable wxItemAttr m_Grey;
};

// Takes a copy, so the caller's order survives the sort. Five values give the third smallest
// (index 2); an even count gives the upper of the two middle ones, and an empty list gives 0.
double Median(std::vector<double> a)
{
    std::sort(a.begin(), a.end());
    return a.empty() ? 0.0 : a[a.size() / 2];
}

// Goes section by section in document order and skips null children and nodes that are not
// entries. The result holds bare pointers into doc, so it is of use only while doc lives.
std::vector<tcEntry*> AllEntries(tcDocument& doc)
{
    std::vector<tcEntry*> a;
    for (int s = 0; s < doc.GetNumSections(); ++s)
        for (tcNode* e : doc.GetSection(s)->GetChildren())
            if (e && e->IsKindOfClass(NODE_ENTRY))
                a.push_back(static_cast<tcEntry*>(e));
    return a;
}
}

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!tStartProgram("bench_app_dupfinder", argc, argv))
        return 0;
    tQuietLog();

    // 1. DoFind against a plain walk of the same term texts.
    {
        tcDocument doc;
        tsTermbaseOptions o;
        o.bTerms = true;
        BuildTermbase(doc, o);
        MakeTerminology(doc);
        std::vector<tcAttribute*> aTerms;
        tFindSpecialAttributes(&doc, SPECIAL_TERM_TERM, aTerms);
        // Reads aTerms[0] unchecked, so the termbase must define at least one term attribute; the
        // walk covers only the first.
        const unsigned uTermType = aTerms[0]->GetOwnerElement()->GetID();
        size_t nTexts = 0;
        const double dWalk = tBestMs(3, [&] {
            // Made anew in every run, so the baseline also pays for growing its result.
            std::vector<std::wstring> aTexts;
            std::vector<tcNode*> aNodes;
            for (int s = 0; s < doc.GetNumSections(); ++s)
                for (tcNode* e : doc.GetSection(s)->GetChildren())
                {
                    aNodes.clear();
                    e->FindDescendantsOfElementType(uTermType, aNodes);
                    for (tcNode* n : aNodes)
                        aTexts.push_back(n->GetAttributeDisplayAsString(aTerms[0], L","));
                }
            nTexts = aTexts.size();
        });
        CDupFinderController controller;
        controller.SetDocument(&doc);
        const double dFind = tBestMs(3, [&] { controller.DoFind(); });
        // Both limits must hold: 900 ms against a walk of 200 ms is under a second, but its ratio
        // of 4.5 fails.
        Out("DoFind, %zu term texts: %.1f ms; plain walk %.1f ms; ratio %.2f (target <= 3 the plain walk and < 1000 ms: "
            "%s)\n",
            nTexts, dFind, dWalk, dFind / dWalk, qbench::Verdict(dFind / dWalk <= 3 && dFind < 1000));
        // The results sit in globals and would outlive doc, which is destroyed at the end of this
        // block.
        g_DupMatchGroups.clear();
        g_DupEntryStrings.clear();
        g_DupEntries.ClearNodes();
    }

    // 2. UpdateList of 20,000 rows.
    {
        tcDocument doc;
        tsTermbaseOptions o;
        o.bTerms = true;
        o.nEntries = 20000;
        o.nSenses = 1;
        BuildTermbase(doc, o);
        MakeTerminology(doc);
        std::vector<tcAttribute*> aTerms;
        tFindSpecialAttributes(&doc, SPECIAL_TERM_TERM, aTerms);
        const unsigned uTermType = aTerms[0]->GetOwnerElement()->GetID();
        const std::vector<tcEntry*> aEntries = AllEntries(doc);
        std::vector<tcNode*> aNodes;
        for (size_t i = 0; i < aEntries.size(); ++i)
        {
            aNodes.clear();
            aEntries[i]->FindDescendantsOfElementType(uTermType, aNodes);
            // Integer division pairs neighbours: entries 0 and 1 both get "pair0", 2 and 3 get
            // "pair1", up to "pair9999".
            for (tcNode* n : aNodes)
                n->SetAttributeS(aTerms[0], (L"pair" + std::to_wstring(i / 2)).c_str());
        }
        wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, "bench");
        CDupFinderController controller;
        controller.InitDupFinder(pFrame, &doc);
        wxListCtrl* pList = controller.GetPanel()->GetDuplicateListCtrl();
        // Both timings include the first paint of the shown rows.
        const double dList = tBestMs(3, [&] {
            controller.UpdateList();
            // Update() paints at once. Without it the paint would wait for an event loop and fall
            // outside the timing.
            pList->Update();
        });
        // Taken from the list itself, so both comparison lists get as many rows as UpdateList
        // really made.
        const int nRows = pList->GetItemCount();
        // The floor: the same number of rows and cells written into a plain
        // list of the same columns with constant texts, nothing looked up.
        auto* pPlain = new wxListCtrl(controller.GetDialog(), wxID_ANY, wxDefaultPosition, pList->GetSize(),
                                      wxLC_REPORT | wxLC_SINGLE_SEL);
        for (int c = 0; c < pList->GetColumnCount(); ++c)
            pPlain->AppendColumn(L"column", wxLIST_FORMAT_LEFT, pList->GetColumnWidth(c));
        const double dFill = tBestMs(3, [&] {
            // Holds back painting while the rows go in; the Update() after Thaw() then paints
            // once, within the timing.
            pPlain->Freeze();
            pPlain->DeleteAllItems();
            for (int r = 0; r < nRows; ++r)
            {
                const long n = pPlain->InsertItem(r, r % 2 ? wxString() : wxString("1"));
                pPlain->SetItem(n, 1, "1/2");
                pPlain->SetItem(n, 3, "12345");
                pPlain->SetItem(n, 4, "2026-01-02");
                pPlain->SetItem(n, 5, "term");
                if (r % 4 < 2)
                    pPlain->SetItemBackgroundColour(n, wxColour(220, 220, 220));
            }
            pPlain->Thaw();
            pPlain->Update();
        });
        Out("UpdateList, %d rows: %.1f ms; plain fill of the list %.1f ms; ratio %.2f (target < 1000 ms: %s)\n",
            nRows, dList, dFill, dList / dFill, qbench::Verdict(dList < 1000));
        // Both include the first paint of the shown rows.
        auto* pBare = new tcBareList(controller.GetDialog(), pList->GetSize());
        for (int c = 0; c < pList->GetColumnCount(); ++c)
            pBare->AppendColumn(L"column", wxLIST_FORMAT_LEFT, pList->GetColumnWidth(c));
        // The ratio is taken per round and its median printed, which can differ from the ratio of
        // the two medians: times 10, 20, 30 against 10, 10, 30 give ratios 1, 2, 1 and so 1, not
        // 20 / 10.
        std::vector<double> adList, adBare, adRatio;
        for (int r = 0; r < 5; ++r)
        {
            const double d = tTimeMs([&] {
                controller.UpdateList();
                pList->Update();
            });
            const double dBare = tTimeMs([&] {
                pBare->Fill(nRows, static_cast<size_t>(pList->GetColumnCount()));
                pBare->Update();
            });
            adList.push_back(d);
            adBare.push_back(dBare);
            adRatio.push_back(dBare > 0 ? d / dBare : 0.0);
        }
        Out("UpdateList, %d rows: %.1f ms; best: a bare virtual list of the same cells %.1f ms; ratio %.2f (median "
            "of 5)\n",
            nRows, Median(adList), Median(adBare), Median(adRatio));
        // The plain and bare lists are children of the dialog, so wxWidgets deletes them with it
        // and they need no delete here.
        controller.DoneDupFinder();
        pFrame->Destroy();
        g_DupMatchGroups.clear();
        g_DupEntryStrings.clear();
        g_DupEntries.ClearNodes();
    }

    // 3. The results page of 2,500 matches against Entry2HTML of its 200
    // rendered entries.
    {
        tcDocument doc;
        tsTermbaseOptions o;
        o.bTerms = true;
        o.nEntries = 10000;
        BuildTermbase(doc, o);
        MakeTerminology(doc);
        tcInterfaceController controller(nullptr);
        // Points to a local, so it is set back to nullptr before the block ends.
        g_pControllerInterface = &controller;
        const std::vector<tcEntry*> aEntries = AllEntries(doc);
        tsResultsTest results;
        // Match i refers to entry i, so the termbase must hold at least 2,500 entries.
        for (size_t i = 0; i < 2500; ++i)
        {
            tsMatchInfo m;
            m.pDoc = &doc;
            m.pEntry = aEntries[i];
            m.sText = L"match " + std::to_wstring(i);
            m.aLines.push_back(tsLineInfo(m.sText, L"en", 0, 5));
            results.aMatches.push_back(m);
        }
        SFormat format;
        format.FormatUsernames = false;
        format.bIncompleteMarker = true;
        format.ShowNotes = false;
        const double dBase = tBestMs(5, [&] {
            std::string s;
            // Renders the entries of the first matches. The printed line says 200, so it stays
            // true only while this constant is 200.
            for (size_t i = 0; i < MULTIDOC_MAX_RESULT_BLOCKS; ++i)
                Entry2HTML(s, aEntries[i], format, nullptr, 0, 0, false, nullptr, nullptr);
        });
        CSearchOptions options;
        tcInterface pageInterface;
        const double dPage = tBestMs(5, [&] {
            std::string s;
            tGenerateResultsHTMLHelper(s, results, L"match", &options, &pageInterface);
        });
        // A page of 320 ms against 220 ms passes on ratio (1.45) but fails the 300 ms limit.
        Out("Results page, 2,500 matches: %.1f ms; Entry2HTML of 200 entries %.1f ms; ratio %.2f (target <= 1.5 "
            "Entry2HTML and < 300 ms: %s)\n",
            dPage, dBase, dPage / dBase, qbench::Verdict(dPage / dBase <= 1.5 && dPage < 300));
        g_pControllerInterface = nullptr;
    }
    // Comes after the three blocks, when their documents and controllers are already destroyed.
    wxEntryCleanup();
    return 0;
}
