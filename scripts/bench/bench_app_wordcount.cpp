// Times Tools/Word count on the shared 100,000-entry termbase in a real
// frame (both sections with their windows, the report shown in the popup)
// against the bare counts in the same run: tCountWordsInNode over the tree
// and the plain-text rendering plus tCountWords of every entry, without the
// progress dialog or the page. Target: at most 1.05 times the bare counts.
// Needs a display (run under xvfb-run without one).
#include "vkBenchGui.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "filters/vkWordParser.h"
#include "foundation/vkLog.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "services/vkEntryHelpers.h"
#include "preview/vkHTMLPopup.h"
#include "shell/KelvoniLexFrm.h"
#include "statistics/vkWordCounts.h"

#include <wx/app.h>

#include <clocale>
#include <cstdint>

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

namespace
{
using qbench::Out;

void Settle()
{
    for (int i = 0; i < 20; ++i)
        wxTheApp->Yield(true);
}

// The bare counts of the command: data words of the tree, styled words of
// every entry.
uint64_t tBareCount(tcDictionary* pRoot, uint64_t& nStyled)
{
    tsWordCounts counts;
    tCountWordsInNode(&counts, pRoot);
    for (int i = 0; i < pRoot->GetNumSections(); ++i)
    {
        tcNode* pSection = pRoot->GetLanguage(i);
        for (tcNode* pEntry : pSection->GetChildren())
            nStyled += static_cast<uint64_t>(tCountWords(tExportNodeAsText(pSection, pEntry)));
    }
    return counts.nWords;
}
}

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!qbench::tStartProgram("bench_app_wordcount", argc, argv))
        return 0;
    qbench::tQuietLog();
    vkLogInit(L"/dev/null");
    tcDocument doc;
    qbench::BuildTermbase(doc);
    tcDictionary* pRoot = doc.GetDictionary();
    unsigned nEntries = 0;
    for (int i = 0; i < pRoot->GetNumSections(); ++i)
        nEntries += pRoot->GetLanguage(i)->GetNumChildren();

    CFrameWindow* pFrame = new CFrameWindow("bench", wxPoint(0, 0), wxSize(1000, 700));
    pFrame->Show();
    Settle();
    g_App.AppSetDoc(&doc);
    pFrame->OnDocumentChanged(&doc);
    Settle();

    // Alternating runs, the fastest of each kind kept, until the median of
    // the runs' ratio holds still (three or more).
    uint64_t nBareData = 0, nBareStyled = 0;
    double dBare = 1e300, dCommand = 1e300;
    qbench::tStableMedian(
        [&] {
            // Work the window set-up queued is not the command's.
            Settle();
            const double dRunBare = qbench::tTimeMs([&] {
                nBareStyled = 0;
                nBareData = tBareCount(pRoot, nBareStyled);
            });
            dBare = std::min(dBare, dRunBare);
            Settle();
            const double dRunCommand = qbench::tTimeMs([&] {
                tPostUICommand(26112);
                wxTheApp->ProcessPendingEvents();
            });
            dCommand = std::min(dCommand, dRunCommand);
            tHTMLPopupClose();
            return dRunBare > 0 ? dRunCommand / dRunBare : 0.0;
        },
        3, 9);
    const double dRatio = dCommand / dBare;
    Out("Word count, %u entries: command %.0f ms (%.2f us per entry), bare counts %.0f ms (%.2f us per entry), "
        "ratio %.3fx; target <= 1.05x: %s (data words %llu, styled words %llu)\n",
        nEntries, dCommand, dCommand * 1000.0 / nEntries, dBare, dBare * 1000.0 / nEntries, dRatio,
        dRatio <= 1.05 ? "met" : "MISSED", static_cast<unsigned long long>(nBareData),
        static_cast<unsigned long long>(nBareStyled));

    pFrame->OnDocumentChanged(nullptr);
    g_App.AppSetDoc(nullptr);
    delete pFrame;
    doc.DeleteDoc();
    doc.ClearDeleted();
    wxEntryCleanup();
    return 0;
}
