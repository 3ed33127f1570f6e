// Times the tagged-entry word count (Tools menu) over 10,000 tagged entries
// of the shared 100,000-entry termbase in a real frame (both section windows,
// progress dialog, sorted list, report shown in the popup) against the bare
// work in the same run: each tagged entry's plain text from its section
// window and tCountWords. Targets: at most 1 s, and at most 1.5 times the
// bare work. Needs a display (run under xvfb-run without one).
#include "vkBenchGui.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "commands/vkController.h"
#include "filters/vkWordParser.h"
#include "foundation/vkLog.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "section/Section.h"
#include "preview/vkHTMLPopup.h"
#include "shell/KelvoniLexFrm.h"

#include <wx/app.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <utility>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

namespace
{
using qbench::Out;

void Settle()
{
    for (int i = 0; i < 20; ++i)
        wxTheApp->Yield(true);
}
}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!qbench::tStartProgram("bench_app_wordtagged", argc, argv))
        return 0;
    qbench::tQuietLog();
    vkLogInit(L"/dev/null");
    tcDocument doc;
    qbench::BuildTermbase(doc);

    CFrameWindow* pFrame = new CFrameWindow("bench", wxPoint(0, 0), wxSize(1000, 700));
    pFrame->Show();
    Settle();
    g_App.AppSetDoc(&doc);
    pFrame->OnDocumentChanged(&doc);
    Settle();

    // Every tenth entry of each section window is tagged: 10,000 in all.
    std::vector<CSection*> apWindows;
    for (tiSectionFace* p : CController::GetAllSectionWindows())
        apWindows.push_back(static_cast<CSection*>(p));
    size_t nTagged = 0;
    for (CSection* pWindow : apWindows)
    {
        if (!pWindow || !pWindow->m_pLanguage)
            continue;
        pWindow->m_anTagged.clear();
        unsigned n = 0;
        for (tcNode* pEntry : pWindow->m_pLanguage->GetChildren())
            if (n++ % 10 == 0)
                pWindow->m_anTagged.push_back(pEntry->GetID());
        std::sort(pWindow->m_anTagged.begin(), pWindow->m_anTagged.end());
        nTagged += pWindow->m_anTagged.size();
    }

    // The bare work starts from the entries themselves.
    std::vector<std::pair<CSection*, tcEntry*>> aTagged;
    for (CSection* pWindow : apWindows)
        for (unsigned nID : pWindow->m_anTagged)
            if (tcEntry* pEntry = pWindow->m_pLanguage->FindEntryByID(nID))
                aTagged.emplace_back(pWindow, pEntry);

    uint64_t nBareWords = 0;
    double dBare = 1e300, dCommand = 1e300;
    // Alternating runs, the fastest of each kind kept, until the median of
    // the runs' ratio holds still (three or more).
    qbench::tStableMedian(
        [&] {
            Settle();
            const double dRoundBare = qbench::tTimeMs([&] {
                nBareWords = 0;
                for (const auto& tagged : aTagged)
                {
                    const int n = tCountWords(tagged.first->GetEntryAsText(tagged.second));
                    if (n > 0)
                        nBareWords += static_cast<uint64_t>(n);
                }
            });
            dBare = std::min(dBare, dRoundBare);
            Settle();
            const double dRoundCommand = qbench::tTimeMs([&] {
                pFrame->DoWordCountToolTagged();
                wxTheApp->ProcessPendingEvents();
            });
            dCommand = std::min(dCommand, dRoundCommand);
            tHTMLPopupClose();
            return dRoundBare > 0 ? dRoundCommand / dRoundBare : 0.0;
        },
        3, 9);
    const double dRatio = dCommand / dBare;
    Out("Tagged word count, %zu tagged entries in %zu section windows: command %.0f ms (%.2f us per entry), "
        "bare texts and counts %.0f ms (%.2f us per entry), ratio %.3fx; targets <= 1000 ms: %s, <= 1.5x: %s "
        "(words %llu)\n",
        nTagged, apWindows.size(), dCommand, dCommand * 1000.0 / nTagged, dBare, dBare * 1000.0 / nTagged, dRatio,
        dCommand <= 1000 ? "met" : "MISSED", dRatio <= 1.5 ? "met" : "MISSED",
        static_cast<unsigned long long>(nBareWords));

    pFrame->OnDocumentChanged(nullptr);
    g_App.AppSetDoc(nullptr);
    delete pFrame;
    doc.DeleteDoc();
    doc.ClearDeleted();
    wxEntryCleanup();
    return 0;
}
