// Tag all of the search-and-replace dialog over the shared generated
// termbase with the searched text in every entry, opened in the program's
// frame so that every section has its window: 100,000 matches (target under
// 0.2 s), against the bare find walk over the same entries in the same run;
// each the best of three runs or more, until their median holds still.
// Needs a display (run under xvfb-run without one).
#include "vkBenchFrame.h"
#include "vkBenchGui.h"
#include "vkBenchSearchWalk.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkSearch.h"
#include "options/vkFieldEditControl.h"
#include "search/DlgSearchAndReplace.h"
#include "section/Section.h"
#include "shell/KelvoniLexFrm.h"
#include "services/vkWindowList.h"

#include <wx/app.h>

#include <cstdio>
#include <unistd.h>

namespace
{
volatile long g_nSink = 0;
} // namespace

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!qbench::tStartProgram("bench_app_searchtag", argc, argv))
        return 0;
    vkLogInit(L"/dev/null");
    tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int) { return wxYES; });

    const std::string sPath8 = "/tmp/bench_app_searchtag_" + std::to_string(getpid()) + ".wqtbase";
    const std::wstring sPath(sPath8.begin(), sPath8.end());
    {
        tcDocument doc;
        qbench::tsTermbaseOptions o;
        qbench::BuildTermbase(doc, o);
        // Every entry gets the text in its headword's last word.
        tcDictionary* pDict = doc.GetDictionary();
        for (int s = 0; s < pDict->GetNumSections(); ++s)
        {
            tcNode* pSection = pDict->GetSection(s);
            for (unsigned i = 0; i < pSection->GetNumChildren(); ++i)
            {
                tcEntry* pEntry = static_cast<tcEntry*>(pSection->GetChild(static_cast<int>(i)));
                pEntry->SetLemmaSign((std::wstring(pEntry->GetLemmaSign()) + L" zqxwv").c_str());
            }
        }
        if (!qbench::SaveAndFreeTermbase(doc, sPath))
        {
            std::printf("bench_app_searchtag: save failed\n");
            return 1;
        }
    }
    CFrameWindow* pFrame = qbench::tOpenInFrame("bench_app_searchtag", sPath8);
    if (!pFrame)
        return 1;
    tcDocument* pDoc = g_App.GetDoc();
    tcDictionary* pDict = pDoc->GetDictionary();
    const int nSections = pDict->GetNumSections();
    long nEntries = 0;
    for (int s = 0; s < nSections; ++s)
        nEntries += pDict->GetSection(s)->GetNumChildren();

    // The baseline: tSearch on every entry of every section.
    const double dBase = qbench::tBareSearchWalkMs(pDict, nSections, g_nSink);

    CDlgSearchAndReplace* pDlg = new CDlgSearchAndReplace(pFrame, pDoc, true, wxDefaultPosition, wxSize(580, 450));
    pDlg->m_pFindText->ChangeValue("zqxwv");
    pDlg->m_sFind = L"zqxwv";
    pDlg->m_nSearchMode = 0;
    long nTagged = 0;
    const double dTag = qbench::tBestOfMeasured(3, [&] {
        pDlg->OnUntag();
        wxTheApp->Yield(true);
        const double d = qbench::tTimeMs([&] { pDlg->OnTag(); });
        wxTheApp->Yield(true);
        return d;
    });
    for (int s = 0; s < nSections; ++s)
    {
        tcNode* pSection = pDict->GetSection(s);
        CSection* pWindow = pFrame->GetSectionWindow(pSection);
        for (unsigned i = 0; pWindow && i < pSection->GetNumChildren(); ++i)
            nTagged += pWindow->IsTagged(pSection->GetChild(static_cast<int>(i))) ? 1 : 0;
    }
    std::printf("entries: %ld in %d sections\n", nEntries, nSections);
    std::printf("baseline walk with tSearch on every entry: %.1f ms\n", dBase);
    std::printf("Tag all of %ld matches: %.1f ms (%ld tagged), ratio %.2f against the walk   target 200 ms %s\n",
                nEntries, dTag, nTagged, dBase > 0 ? dTag / dBase : 0.0, dTag < 200.0 ? "met" : "MISSED");

    pDlg->Destroy();
    wxTheApp->Yield(true);
    pFrame->TryCloseCurrentDocument();
    pFrame->Destroy();
    wxTheApp->Yield(true);
    vkLogDone();
    return 0;
}
