// Saving the shared 100,000-entry termbase from the program: File/Save
// (CFrameWindow::Save, in place, with its lock, busy note and upkeep of the
// section windows and recent list) against the native file's own
// tcKelvoniFile::Save of the same document in the same run, taking turns
// until the median of their ratio holds still (three rounds or more); the
// best of each is the figure. Target: ratio 1.1 or better.
// Needs a display (run under xvfb-run without one).
#include "vkBenchGui.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "shell/KelvoniLexFrm.h"

#include <wx/app.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!qbench::tStartProgram("bench_app_save", argc, argv))
        return 0;
    const std::string sPath8 = "/tmp/bench_app_save_" + std::to_string(getpid()) + ".wqtbase";
    const std::wstring sPath(sPath8.begin(), sPath8.end());
    {
        tcDocument doc;
        qbench::BuildTermbase(doc);
        if (!qbench::SaveAndFreeTermbase(doc, sPath))
        {
            std::printf("bench_app_save: save failed\n");
            return 1;
        }
    }
    if (!g_pIORegistry->GetIOFlags(g_KelvoniFileGUID))
        tRegisterKelvoniFile(g_pIORegistry, nullptr);
    vkLogInit(L"/dev/null");

    CFrameWindow* pFrame = new CFrameWindow("bench", wxPoint(0, 0), wxSize(1000, 700));
    pFrame->Show();
    for (int i = 0; i < 20; ++i)
        wxTheApp->Yield(true);
    std::wstring sName = sPath;
    pFrame->OpenDocument(sName, true, false);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tcIO* pIO = g_App.GetCurrentIO();
    if (!pDoc || !pIO)
    {
        std::printf("bench_app_save: the document did not open\n");
        return 1;
    }
    size_t nEntries = 0;
    for (int s = 0; s < pDoc->GetNumSections(); ++s)
        nEntries += pDoc->GetSection(s)->GetNumChildren();

    double dBase = 1e300, dSave = 1e300;
    bool bAllSaved = true;
    const qbench::tsStableMedian ratio = qbench::tStableMedian(
        [&] {
            // The baseline: the file type's own save of the same document.
            pDoc->SetDirty();
            std::vector<tcEntry*> aWritten;
            int n = 0;
            const double dB = qbench::tTimeMs([&] { n = pIO->Save(aWritten); });
            bAllSaved = bAllSaved && n >= 0;
            pDoc->SetDirty();
            bool b = false;
            const double dS = qbench::tTimeMs([&] { b = pFrame->Save(); });
            bAllSaved = bAllSaved && b && !pDoc->IsDirty();
            dBase = std::min(dBase, dB);
            dSave = std::min(dSave, dS);
            return dB > 0 ? dS / dB : 0.0;
        },
        3, 9);
    std::printf("entries: %zu, every save succeeded: %s\n", nEntries, bAllSaved ? "yes" : "NO");
    std::printf("baseline tcKelvoniFile::Save: %.1f ms (best of %d)\n", dBase, ratio.nRounds);
    std::printf("CFrameWindow::Save: %.1f ms (best of %d)\n", dSave, ratio.nRounds);
    std::printf("ratio of the rounds: %.2f (%s)\n", ratio.dMedian, ratio.Said().c_str());
    std::printf("ratio: %.2f (target 1.1 or better) %s\n", dSave / dBase, dSave / dBase <= 1.1 ? "met" : "MISSED");
    pFrame->TryCloseCurrentDocument();
    unlink(sPath8.c_str());
    pFrame->Destroy();
    wxTheApp->Yield(true);
    vkLogDone();
    return 0;
}
