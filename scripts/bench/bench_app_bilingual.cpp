// The bilingual references of a two-section termbase of 100,000 generated
// entries per side (five senses each; the sense label is the translation
// equivalent of both sides), opened in the program's frame as a user
// would: one rebuild of the first window's list with the TE-linked view on,
// which walks every entry of the other side and shows the page in the other
// window, timed for 20 selected entries. Target: at most 200 ms per
// selection, and at most 1.5 times the baseline of the same run, a bare
// walk of the other side calling FindAllTEs and the comparison. The list
// alone (both modes off) is timed too.
// Needs a display (run under xvfb-run without one).
#include "vkBenchFrame.h"
#include "vkBenchGui.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "commands/vkController.h"
#include "section/vkSectionHandlers.h"
#include "foundation/vkLog.h"
#include "section/Section.h"
#include "section/vkBilingualRefs.h"
#include "io/vkFanouts.h"

#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/string.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
volatile size_t g_nSink = 0;

// The baseline: every entry of the other side, its TEs and the comparison
// with the selected lemma sign, nothing else.
size_t tBareWalk(tcDocument* pDoc, tcLanguage* pThis, tcLanguage* pOther, const wchar_t* sLemma)
{
    size_t nMatches = 0;
    std::vector<wxString> asTexts;
    for (int i = 0; i < pOther->GetNumEntries(); ++i)
    {
        tcEntry* pEntry = pOther->GetEntry(i);
        asTexts.clear();
        FindAllTEs(pDoc, pOther, pEntry, asTexts);
        for (const wxString& s : asTexts)
            if (pThis->CmpLemmaSignsSS(s.wc_str(), sLemma) == 0)
            {
                ++nMatches;
                break;
            }
    }
    return nMatches;
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!qbench::tStartProgram("bench_app_bilingual", argc, argv))
        return 0;
    vkLogInit(L"/dev/null");
    qbench::tQuietLog();

    const std::string sPath8 = "/tmp/bench_app_bilingual_" + std::to_string(getpid()) + ".wqtbase";
    const std::wstring sPath(sPath8.begin(), sPath8.end());
    {
        tcDocument doc;
        qbench::tsTermbaseOptions o;
        o.nEntries = 200000;
        qbench::BuildTermbase(doc, o);
        if (!qbench::SaveAndFreeTermbase(doc, sPath))
        {
            qbench::Out("bench_app_bilingual: save failed\n");
            return 1;
        }
    }
    CFrameWindow* pFrame = qbench::tOpenInFrame("bench_app_bilingual", sPath8);
    if (!pFrame)
        return 1;
    tcDocument* pDoc = g_App.GetDoc();
    CSection* p1 = tGetNumWQWindows() ? dynamic_cast<CSection*>(tGetWQWindow(0)) : nullptr;
    CSection* p2 = p1 ? p1->GetOtherSectionWindow() : nullptr;
    if (!p1 || !p2 || !p1->m_pBilingualRefs)
    {
        qbench::Out("bench_app_bilingual: the two section windows did not open\n");
        return 1;
    }
    tcLanguage* pThis = p1->m_pLanguage;
    tcLanguage* pOther = p2->m_pLanguage;
    for (tcLanguage* p : {pThis, pOther})
        p->m_aTEDesc = {tcAttributeDesc(qbench::ID_SENSE, qbench::ATTR_SENSE_LABEL)};
    qbench::Out("sections: %d and %d entries; %u hardware threads\n", pThis->GetNumEntries(),
                pOther->GetNumEntries(), std::thread::hardware_concurrency());

    // Selected entries with short lemma signs, which sense labels (two to
    // six letters) can equal.
    std::vector<tcEntry*> apSelected;
    for (int i = 0; i < pThis->GetNumEntries() && apSelected.size() < 20; i += 997)
    {
        tcEntry* e = pThis->GetEntry(i);
        if (e->GetLemmaSign() && std::wcslen(e->GetLemmaSign()) <= 5)
            apSelected.push_back(e);
    }

    struct tsFigures
    {
        double dListOnly = 0, dTE = 0, dBare = 0, dWorstTE = 0;
        size_t nRows = 0, nMatches = 0;
    } sum;
    for (tcEntry* pEntry : apSelected)
    {
        p1->SetSelectedEntry(pEntry->GetID());
        wxTheApp->Yield(true);
        g_bLinkedView = g_bLinkedViewTE = false;
        const double dList = qbench::tBestMs(3, [&] { p1->RecreateBilingualRefs(); });
        sum.nRows += static_cast<size_t>(p1->m_pBilingualRefs->GetItemCount());
        g_bLinkedViewTE = true;
        const double dTE = qbench::tBestMs(3, [&] { p1->RecreateBilingualRefs(); });
        g_bLinkedViewTE = false;
        size_t nMatches = 0;
        const double dBare =
            qbench::tBestMs(3, [&] { nMatches = tBareWalk(pDoc, pThis, pOther, pEntry->GetLemmaSign()); });
        g_nSink += nMatches;
        sum.dListOnly += dList;
        sum.dTE += dTE;
        sum.dBare += dBare;
        sum.dWorstTE = std::max(sum.dWorstTE, dTE);
        sum.nMatches += nMatches;
        wxTheApp->Yield(true);
    }
    const double n = static_cast<double>(apSelected.empty() ? 1 : apSelected.size());
    qbench::Out("selections: %zu; list rows %.1f and TE matches %.1f on average\n", apSelected.size(),
                double(sum.nRows) / n, double(sum.nMatches) / n);
    qbench::Out("list only (modes off):         %8.3f ms per selection\n", sum.dListOnly / n);
    qbench::Out("bare FindAllTEs walk (base):   %8.2f ms per selection\n", sum.dBare / n);
    qbench::Out("TE-linked view:                %8.2f ms per selection (worst %.2f ms)\n", sum.dTE / n,
                sum.dWorstTE);
    qbench::Out("ratio TE-linked/bare: %.2fx (target <= 1.50x): %s; under 200 ms: %s\n", sum.dTE / sum.dBare,
                qbench::Verdict(sum.dTE / sum.dBare <= 1.50), qbench::Verdict(sum.dTE / n <= 200.0));

    qbench::Out("peak memory: %ld MiB\n", qbench::PeakKiB() / 1024);
    g_bLinkedView = g_bLinkedViewTE = false;
    pFrame->Destroy();
    wxTheApp->Yield(true);
    return 0;
}
