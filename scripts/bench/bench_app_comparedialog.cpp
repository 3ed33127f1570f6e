// The compare dialog's list and batch add, against baselines measured in the
// same run:
//  1. UpdateList over 200,000 items (two sections of 100,000 entries, paired
//     by headword, with different headwords), against computing the two labels of every item
//     alone (target <= 1.5x that, and under 1 s); beside it the best list of
//     the same items: a bare virtual list whose rows (item and colour) are
//     made in one pass, labels left to drawing (ratio reported, median of
//     five interleaved rounds);
//  2. "Add all" of a batch merge adding 10,000 entries only in the other
//     document, against a bare loop that allocates, inserts and clones the
//     same entries into an equal document (target <= 3x).
#include "vkBenchGui.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "compare/vkBatchMerge.h"
#include "compare/vkCompareHost.h"
#include "compare/vkCompareList.h"
#include "compare/vkDlgCompare.h"
#include "model/vkClone.h"
#include "model/vkNodeHelpers.h"

#include <algorithm>
#include <clocale>
#include <memory>
#include <vector>

using namespace qbench;

namespace
{
class tcSilentSection : public tcCompareSection
{
public:
    void EntryDelete(tcEntry*) override {}
    void OnInsertNewLemma(tcEntry*) override {}
    void MarkEntryChanged(tcEntry*) override {}
    void SetSelectedEntry(unsigned) override {}
    void Tag(tcNode*) override {}
    void RefreshAfterTagging() override {}
};

class tcSilentHost : public tcCompareHost
{
public:
    tcSilentSection m_Section;
    tcCompareSection* SectionWindowFor(tcNode*) override { return &m_Section; }
    void CompareDialogClosed(wxWindow*) override {}
};

void MakeTermbase(tcDocument& doc, int nEntries, unsigned uSeed, bool bTerms = true)
{
    tsTermbaseOptions o;
    o.nEntries = nEntries;
    o.bTerms = bTerms;
    o.uSeed = uSeed;
    BuildTermbase(doc, o);
    doc.FindSpecial(SPECIAL_TERM_LANGUAGE, true);
}

CDlgCompare* OpenOn(tcDocument& L, tcDocument& R, tcSilentHost& host)
{
    wxSize size(900, 700);
    // No file: the dialog stays empty and the documents are set here.
    auto* pDlg = new CDlgCompare(L"", nullptr, &L, size, false, &host);
    pDlg->m_Engine.m_pDocRight = &R;
    pDlg->m_Engine.m_CompareState.pDocRight = &R;
    InitCompare(pDlg->m_Engine.m_CompareState);
    return pDlg;
}

tcLanguage* Section(tcDocument& doc) { return doc.GetDictionary()->GetLanguage(0); }

// The best list of compare items: virtual, the rows' item and colour made in
// one pass, the labels when a row is drawn.
class tcBareList : public wxListCtrl
{
public:
    explicit tcBareList(wxWindow* pParent)
        : wxListCtrl(pParent, wxID_ANY, wxDefaultPosition, wxSize(400, 300), wxLC_REPORT | wxLC_VIRTUAL)
    {
        AppendColumn(L"left");
        AppendColumn(L"right");
    }
    void Fill(const std::vector<tsCompareItem*>& apItems)
    {
        m_aRows.clear();
        m_aRows.reserve(apItems.size());
        const wxColour colOnlyLeft(0, 0, 128), colOnlyRight(0, 128, 0), colNewer(164, 0, 128), colOlder(192, 0, 0);
        for (tsCompareItem* p : apItems)
        {
            tsCompareRow& r = m_aRows.emplace_back();
            r.pItem = p;
            r.bColoured = true;
            if (!p->pRight)
                r.colour = colOnlyLeft;
            else if (!p->pLeft)
                r.colour = colOnlyRight;
            else if (p->nResult == 0)
                r.bColoured = false;
            else
                r.colour = tCompareOtherIsNewer(p->pLeft, p->pRight) ? colNewer : colOlder;
        }
        SetItemCount(static_cast<long>(m_aRows.size()));
        Refresh();
    }
    std::vector<tsCompareRow> m_aRows;

protected:
    wxString OnGetItemText(long, long) const override { return wxString(); }
};

double Median(std::vector<double> a)
{
    std::sort(a.begin(), a.end());
    return a.empty() ? 0.0 : a[a.size() / 2];
}
}

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!tStartProgram("bench_app_comparedialog", argc, argv))
        return 0;
    tQuietLog();
    tcSilentHost host;

    {
        tcDocument docL, docR;
        // 100,000 entries in the compared section of each.
        MakeTermbase(docL, 200000, 12345, false);
        MakeTermbase(docR, 200000, 12345, false);
        // Headwords of their own: every entry of each side is an item.
        for (int i = 0; i < Section(docR)->GetNumEntries(); ++i)
        {
            tcEntry* e = Section(docR)->GetEntry(i);
            e->SetLemmaSign((L"zz" + e->GetLemmaSignL()).c_str());
        }
        CDlgCompare* pDlg = OpenOn(docL, docR, host);
        pDlg->m_Engine.CompareDatabases();
        // Entries of a generated pair share node IDs, by which termbases
        // pair; each pair becomes two one-sided items.
        std::vector<tsCompareItem*>& a = pDlg->m_Engine.m_apCompareItems;
        for (size_t i = 0, n = a.size(); i < n; ++i)
            if (a[i]->pLeft && a[i]->pRight)
            {
                auto* p = new tsCompareItem;
                p->nResult = 1;
                p->pRight = a[i]->pRight;
                a[i]->pRight = nullptr;
                a[i]->nResult = -1;
                a.push_back(p);
            }
        const size_t nItems = pDlg->m_Engine.m_apCompareItems.size();
        const double tList = tBestMs(3, [&] { pDlg->UpdateList(); });
        size_t nChars = 0;
        const double tLabels = tBestMs(3, [&] {
            for (const tsCompareItem* p : pDlg->m_Engine.m_apCompareItems)
            {
                nChars += pDlg->GetLemmaSignF(&docL, p->pLeft, p->nChanges, p->nOnlyLeft, false).size();
                nChars += pDlg->GetLemmaSignF(&docR, p->pRight, p->nChanges, p->nOnlyRight, false).size();
            }
        });
        std::fprintf(tOutStream(),
                     "UpdateList: %zu items in %.1f ms; labels alone %.1f ms; ratio %.2fx (target <= 1.5x the labels alone, "
                     "< 1000 ms): %s [%zu]\n",
                     nItems, tList, tLabels, tList / tLabels, qbench::Verdict(tList / tLabels <= 1.5 && tList < 1000),
                     nChars % 10);
        auto* pBare = new tcBareList(pDlg);
        std::vector<double> adList, adBare, adRatio;
        for (int r = 0; r < 5; ++r)
        {
            const double d = tTimeMs([&] { pDlg->UpdateList(); });
            const double dBare = tTimeMs([&] { pBare->Fill(pDlg->m_Engine.m_apCompareItems); });
            adList.push_back(d);
            adBare.push_back(dBare);
            adRatio.push_back(dBare > 0 ? d / dBare : 0.0);
        }
        std::fprintf(tOutStream(),
                     "UpdateList: %zu items in %.1f ms; best: a bare virtual list of the same rows %.1f ms; ratio "
                     "%.2fx (median of 5)\n",
                     nItems, Median(adList), Median(adBare), Median(adRatio));
        pBare->Destroy();
        // The other document is the bench's, not the dialog's.
        pDlg->m_Engine.m_pDocRight = nullptr;
        delete pDlg;
        std::fflush(tOutStream());
    }

    {
        // The generator splits its entries over two sections.
        const int nAdd = 20000;
        // Baseline: the same entries allocated, inserted and cloned bare.
        tcDocument docR, docBase;
        MakeTermbase(docR, nAdd, 4242);
        MakeTermbase(docBase, 0, 1);
        tcLanguage* pRight = Section(docR);
        const double tBare = tTimeMs([&] {
            tcLanguage* pTarget = Section(docBase);
            for (int i = 0; i < pRight->GetNumEntries(); ++i)
            {
                tcEntry* pSource = pRight->GetEntry(i);
                auto* pNew = static_cast<tcEntry*>(docBase.AllocateElementByID(4, true, false));
                pNew->SetLemmaSign(pSource->GetLemmaSignL().c_str());
                pTarget->InsertEntry(pNew);
                tcCloneContext ctx;
                ctx.pTargetDoc = &docBase;
                ctx.pSourceDoc = &docR;
                ctx.bOverwriteAttributes = true;
                ctx.bSkipDuplicates = false;
                pNew->CloneTree(pSource, ctx);
            }
        });
        tcDocument docL;
        MakeTermbase(docL, 0, 1);
        CDlgCompare* pDlg = OpenOn(docL, docR, host);
        pDlg->m_Engine.CompareDatabases();
        const double tAdd = tTimeMs([&] { pDlg->DoBatchMerge(tsBatchMergeOptions()); });
        std::fprintf(tOutStream(), "Add all: %d entries in %.1f ms; bare loop %.1f ms; ratio %.2fx (target <= 3x the bare loop): %s [%d]\n",
                     Section(docL)->GetNumEntries(), tAdd, tBare, tAdd / tBare, qbench::Verdict(tAdd / tBare <= 3),
                     Section(docBase)->GetNumEntries());

        // The other document is the bench's, not the dialog's.
        pDlg->m_Engine.m_pDocRight = nullptr;
        delete pDlg;
        std::fflush(tOutStream());
    }
    wxEntryCleanup();
    return 0;
}
