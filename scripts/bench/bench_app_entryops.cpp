// Entry creation and deletion in a section window on a 50,000-entry
// section: 5,000 pasted lines through CSection::EntryNew, then 1,000 quiet
// deletions through CSection::EntryDeleteInternal, each against the
// library's own tcLanguage::InsertEntry or tcDocument::DeleteTreeFromDoc of
// the same number of entries on an equal section in the same run, each
// round on new sections, three rounds or four when the median of the
// rounds' larger ratio has not held still; the best of each is the figure.
// Targets: each under 1 s and at most 5 times its baseline.
// Needs a display (run under xvfb-run without one).
#include "vkBenchOut.h"
#include "vkBenchGui.h"
#include "vkBenchFrame.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "section/Section.h"
#include "shell/KelvoniLexFrm.h"
#include "services/vkWindowList.h"
#include "services/vkElementCreation.h"

#include <wx/app.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace
{
using qbench::tTimeMs;


void Report(const char* sWhat, double dValue, double dBase)
{
    const double dRatio = dBase > 0 ? dValue / dBase : 0.0;
    const bool bMet = dValue < 1000.0 && dRatio <= 5.0;
    qbench::Out("%-34s %9.1f ms   baseline %8.1f ms   ratio %6.2f   target under 1000 ms and 5x %s\n", sWhat,
                dValue, dBase, dRatio, bMet ? "met" : "MISSED");
}

// Distinct pasted headwords, the same in both runs.
std::vector<std::wstring> Headwords(int n)
{
    std::mt19937 rng(4242);
    std::vector<std::wstring> a;
    for (int i = 0; i < n; ++i)
        a.push_back(qbench::Word(rng, 4, 10) + std::to_wstring(i));
    return a;
}
}

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!qbench::tStartProgram("bench_app_entryops", argc, argv))
        return 0;
    qbench::tQuietLog();
    vkLogInit(L"/dev/null");
    qbench::tsTermbaseOptions o;
    // Two sections: the first holds 50,000.
    o.nEntries = 100000;
    const std::vector<std::wstring> asWords = Headwords(5000);
    std::wstring sPaste;
    for (const std::wstring& s : asWords)
        sPaste += s + L"\r\n";

    CFrameWindow* pFrame = new CFrameWindow("bench", wxPoint(0, 0), wxSize(1000, 700));
    pFrame->Show();
    for (int i = 0; i < 20; ++i)
        wxTheApp->Yield(true);

    double dInsertBase = 1e300, dDeleteBase = 1e300, dPaste = 1e300, dDelete = 1e300;
    int nBefore = 0, nAdded = 0, nDeleted = 0;
    const qbench::tsStableMedian rounds = qbench::tStableMedian(
        [&] {
            // The baseline: the library alone on an equal section.
            double dOneInsertBase = 0, dOneDeleteBase = 0;
            {
                tcDocument doc;
                qbench::BuildTermbase(doc, o);
                auto* pSection = static_cast<tcLanguage*>(doc.GetSection(0));
                std::vector<tcEntry*> apNew;
                dOneInsertBase = tTimeMs([&] {
                    for (const std::wstring& s : asWords)
                    {
                        auto* e = static_cast<tcEntry*>(AllocateElementByIDHelper(4, &doc));
                        e->SetLemmaSign(s.c_str());
                        pSection->InsertEntry(e);
                        apNew.push_back(e);
                    }
                });
                dOneDeleteBase = tTimeMs([&] {
                    for (int i = 0; i < 1000; ++i)
                        doc.DeleteTreeFromDoc(apNew[static_cast<size_t>(i)]);
                });
                doc.DeleteDoc();
                doc.ClearDeleted();
            }

            // The program: a section window on the same kind of section.
            tcDocument doc;
            CSection* pWindow = qbench::tOpenTermbaseWindow(pFrame, doc, o);
            auto* pSection = static_cast<tcLanguage*>(doc.GetSection(0));
            nBefore = pSection->GetNumEntries();
            const double dOnePaste = tTimeMs([&] { pWindow->EntryNew(sPaste); });
            nAdded = pSection->GetNumEntries() - nBefore;
            std::vector<tcEntry*> apGone;
            for (const std::wstring& s : asWords)
            {
                std::vector<tcEntry*> a = pSection->FindEntries(s.c_str());
                if (!a.empty())
                    apGone.push_back(a[0]);
                if (apGone.size() == 1000)
                    break;
            }
            nDeleted = 0;
            const double dOneDelete = tTimeMs([&] {
                for (tcEntry* e : apGone)
                    nDeleted += pWindow->EntryDeleteInternal(e, true) ? 1 : 0;
            });
            qbench::tCloseTermbaseWindow(pWindow, doc);
            wxTheApp->Yield(true);

            dInsertBase = std::min(dInsertBase, dOneInsertBase);
            dDeleteBase = std::min(dDeleteBase, dOneDeleteBase);
            dPaste = std::min(dPaste, dOnePaste);
            dDelete = std::min(dDelete, dOneDelete);
            return std::max(dOneInsertBase > 0 ? dOnePaste / dOneInsertBase : 0.0,
                            dOneDeleteBase > 0 ? dOneDelete / dOneDeleteBase : 0.0);
        },
        3, 4);

    qbench::Out("section: %d entries; pasted lines made %d entries; quiet deletions done: %d (%s)\n", nBefore, nAdded,
                nDeleted, rounds.Said().c_str());
    Report("EntryNew, 5,000 pasted lines", dPaste, dInsertBase);
    Report("EntryDeleteInternal, 1,000 quiet", dDelete, dDeleteBase);

    pFrame->Destroy();
    wxTheApp->Yield(true);
    vkLogDone();
    return 0;
}
