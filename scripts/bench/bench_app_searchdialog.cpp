// The find engine of the search-and-replace dialog on the shared generated
// termbase of 100,000 entries with the searched text only in the last
// entry: one Find next per search mode, against a bare walk that calls
// tSearch on every entry in the same run. Targets: mode 0 at most 1.5 times
// the walk and under 0.3 s, mode 1 under 3 s, mode 2 under 5 s. Then
// Replace all over 10,000 matching entries (target under 2 s).
// Needs a display (run under xvfb-run without one).
#include "vkBenchGui.h"
#include "vkBenchSearchWalk.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "options/vkFieldEditControl.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkSearch.h"
#include "model/vkTextNode.h"
#include "search/DlgSearchAndReplace.h"

#include <wx/app.h>

#include <cstdio>

namespace
{
volatile long g_nSink = 0;

// Progress that never shows anything.
class tcSilentProgress : public tcProgress
{
public:
    void Init(const std::wstring&, const std::wstring&, unsigned, unsigned) override {}
    bool Update(unsigned, const std::wstring&) override { return true; }
};
} // namespace

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!qbench::tStartProgram("bench_app_searchdialog", argc, argv))
        return 0;
    vkLogInit(L"/dev/null");
    tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int) { return wxYES; });

    tcDocument doc;
    qbench::tsTermbaseOptions o;
    qbench::BuildTermbase(doc, o);
    g_App.AppSetDoc(&doc);
    tcDictionary* pDict = doc.GetDictionary();
    const int nSections = pDict->GetNumSections();
    tcNode* pLastSection = pDict->GetSection(nSections - 1);
    tcNode* pLast = pLastSection->GetChild(static_cast<int>(pLastSection->GetNumChildren()) - 1);
    // The text goes into the last text of the last entry.
    std::vector<tcNode*> aTexts;
    pLast->FindDescendantsOfClassType(NODE_TEXTNODE, aTexts);
    static_cast<tcText*>(aTexts.back())->SetText(L"the zqxwv word");
    long nEntries = 0;
    for (int s = 0; s < nSections; ++s)
        nEntries += pDict->GetSection(s)->GetNumChildren();
    std::printf("entries: %ld in %d sections\n", nEntries, nSections);

    // The baseline: tSearch on every entry of every section.
    const double dBase = qbench::tBareSearchWalkMs(pDict, nSections, g_nSink);
    std::printf("baseline walk with tSearch on every entry: %.1f ms\n", dBase);

    CDlgSearchAndReplace* pDlg = new CDlgSearchAndReplace(nullptr, &doc, true, wxDefaultPosition, wxSize(580, 450));
    pDlg->m_fnMakeProgress = []() -> std::unique_ptr<tcProgress> { return std::make_unique<tcSilentProgress>(); };
    pDlg->m_pFindText->ChangeValue("zqxwv");
    pDlg->m_sFind = L"zqxwv";
    const double adTarget[] = {300.0, 3000.0, 5000.0};
    for (int nMode = 0; nMode < 3; ++nMode)
    {
        pDlg->m_nSearchMode = nMode;
        bool bFound = false;
        // The best of three finds or more, until their median holds still.
        const double dBest = qbench::tBestOfMeasured(3, [&] {
            pDlg->ResetMatch();
            const auto t0 = std::chrono::steady_clock::now();
            pDlg->DoFind();
            const double d = qbench::tMs(t0);
            bFound = pDlg->m_nMatchSection == nSections - 1;
            return d;
        });
        const double dRatio = dBase > 0 ? dBest / dBase : 0.0;
        const bool bMet = dBest < adTarget[nMode] && (nMode != 0 || dRatio <= 1.5);
        std::printf("DoFind mode %d: %.1f ms, ratio %.2f against the walk, found %s   target %s%.0f ms %s\n", nMode,
                    dBest, dRatio, bFound ? "yes" : "NO", nMode == 0 ? "ratio 1.5 and " : "", adTarget[nMode],
                    bMet ? "met" : "MISSED");
    }

    // Replace all: the text in the lemma of 10,000 entries.
    pDlg->m_nSearchMode = 0;
    tcNode* pFirst = pDict->GetSection(0);
    const int nReplace = std::min(10000, static_cast<int>(pFirst->GetNumChildren()));
    for (int i = 0; i < nReplace; ++i)
        static_cast<tcEntry*>(pFirst->GetChild(i))->SetLemmaSign(L"zqxwv lemma");
    pDlg->m_sReplace = L"replaced";
    // The confirmations go to the scripted answer.
    tPromptSetNoUserInteraction(false);
    const auto t0 = std::chrono::steady_clock::now();
    pDlg->OnReplaceAll();
    const double dReplace = qbench::tMs(t0);
    int nReplaced = 0;
    for (int i = 0; i < static_cast<int>(pFirst->GetNumChildren()); ++i)
        if (std::wstring(static_cast<tcEntry*>(pFirst->GetChild(i))->GetLemmaSign()).find(L"replaced") == 0)
            ++nReplaced;
    std::printf("Replace all over %d matching entries: %.1f ms (%d replaced), %.3f ms per entry   target 2000 ms %s\n",
                nReplace, dReplace, nReplaced, dReplace / nReplace, dReplace < 2000.0 ? "met" : "MISSED");

    // The same over a field that is not the headword, so no entry moves in
    // its section.
    for (int i = 0; i < nReplace; ++i)
    {
        std::vector<tcNode*> aSenses;
        pFirst->GetChild(i)->FindDescendantsOfElementType(qbench::ID_SENSE, aSenses);
        if (!aSenses.empty())
            aSenses.front()->SetAttributeSByID(qbench::ATTR_SENSE_LABEL, L"qqyyz label");
    }
    pDlg->m_sFind = L"qqyyz";
    const auto t1 = std::chrono::steady_clock::now();
    pDlg->OnReplaceAll();
    const double dLabels = qbench::tMs(t1);
    std::printf("Replace all over %d matching sense labels (no re-sort): %.1f ms, %.3f ms per entry   target 2000 ms %s\n",
                nReplace, dLabels, dLabels / nReplace, dLabels < 2000.0 ? "met" : "MISSED");

    // Headwords that stay distinct, in a section in sort order as a loaded
    // one is: each changed entry moves on its own, with no homonym run.
    tcLanguage* pSecond = static_cast<tcLanguage*>(pDict->GetSection(nSections - 1));
    const int nDistinct = std::min(10000, static_cast<int>(pSecond->GetNumChildren()));
    for (int i = 0; i < nDistinct; ++i)
        pSecond->GetEntry(i)->SetLemmaSign((L"wvxqz " + std::to_wstring(i)).c_str());
    pSecond->ResortEntries(true, false, false);
    pDlg->m_sFind = L"wvxqz";
    pDlg->m_sReplace = L"distinct";
    const auto t2 = std::chrono::steady_clock::now();
    pDlg->OnReplaceAll();
    const double dDistinct = qbench::tMs(t2);
    std::printf("Replace all over %d distinct headwords: %.1f ms, %.3f ms per entry   target 2000 ms %s\n", nDistinct,
                dDistinct, dDistinct / nDistinct, dDistinct < 2000.0 ? "met" : "MISSED");

    pDlg->Destroy();
    wxTheApp->Yield(true);
    g_App.AppSetDoc(nullptr);
    vkLogDone();
    return 0;
}
