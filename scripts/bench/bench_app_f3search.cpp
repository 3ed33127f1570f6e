// The search panel's section search over the shared generated termbase with
// the searched text in every headword, in the program's frame: DoSearch
// plain and regular-expression against tSearch over the same entries in a
// bare loop (target ratio 1.2, under 1 s and 3 s), the results page at 200
// entries per page (under 300 ms), and the delete filter action on 50,000
// senses against DeleteTreeFromDoc of the same nodes (ratio 2, under 2 s),
// with what the action adds per node measured alone.
// Needs a display (run under xvfb-run without one).
#include "vkBenchGui.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkRegEx.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"
#include "model/vkSearch.h"
#include "panels/Section_Search.h"
#include "panels/vkNodeListActions.h"
#include "section/Section.h"
#include "shell/KelvoniLexFrm.h"
#include "services/vkWindowList.h"

#include <wx/app.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <unistd.h>

namespace
{
volatile long g_nSink = 0;

// tSearch on every entry of the section, each entry's hits into a fresh
// list, best of three.
double BareWalkMs(tcNode* pSection, const wchar_t* sText, bool bRegEx)
{
    std::unique_ptr<tcRegEx> pRegEx(bRegEx ? tAllocRegEx(sText, false) : nullptr);
    return qbench::tBestMs(3, [&] {
        tsSearchContext context;
        context.m_bFindAll = true;
        context.m_bUseRegEx = bRegEx;
        context.m_pRegEx = pRegEx.get();
        for (unsigned i = 0; i < pSection->GetNumChildren(); ++i)
        {
            std::vector<tsSearchResult> a;
            g_nSink += tSearch(sText, pSection->GetChild(static_cast<int>(i)), a, context) ? 1 : 0;
        }
    });
}

// The allocator defers merging the small blocks freed so far until a large
// request comes; a window that frees nodes ends with one, so that it pays for
// the merging of its own frees and not for those of the steps before it.
void SettleFreedBlocks()
{
    void* volatile p = std::malloc(4096);
    std::free(p);
}

// Row 1 of the filter actions against the bare removal of the same nodes,
// each on its own freshly generated document, three of each in turn and the
// fastest of each reported. Both windows end with their frees settled: the
// action's own scratch lists are large enough that freeing them does it,
// and the bare loop would leave it to later.
void BenchDeleteAction()
{
    qbench::tsTermbaseOptions o;
    auto fSenses = [](tcDocument& doc, std::vector<tcNode*>& a) {
        tcNode* pSection = doc.GetDictionary()->GetSection(0);
        for (unsigned i = 0; i < pSection->GetNumChildren() && a.size() < 50000; ++i)
        {
            tcNode* pEntry = pSection->GetChild(static_cast<int>(i));
            if (pEntry->GetNumChildren())
                a.push_back(pEntry->GetChild(0));
        }
    };
    size_t nNodes = 0;
    auto fRun = [&](bool bAction) {
        tcDocument doc;
        qbench::BuildTermbase(doc, o);
        std::vector<tcNode*> a;
        fSenses(doc, a);
        nNodes = a.size();
        SettleFreedBlocks();
        const auto t0 = std::chrono::steady_clock::now();
        if (bAction)
            Action_Delete_List(&doc, a);
        else
            for (tcNode* p : a)
            {
                doc.DeleteTreeFromDoc(p);
                doc.DeleteTreeFromMem(p);
            }
        SettleFreedBlocks();
        return qbench::tMs(t0);
    };
    double dBase = 1e300, dAction = 1e300;
    for (int i = 0; i < 3; ++i)
    {
        dBase = std::min(dBase, fRun(false));
        dAction = std::min(dAction, fRun(true));
    }
    // What the action adds per node, measured alone on a document of its own:
    // the change event of each entry and one walk for the references.
    double dEvents = 0, dWalk = 0;
    {
        tcDocument doc;
        qbench::BuildTermbase(doc, o);
        tcNode* pSection = doc.GetDictionary()->GetSection(0);
        auto t0 = std::chrono::steady_clock::now();
        for (unsigned i = 0; i < pSection->GetNumChildren() && i < nNodes; ++i)
            Evt_EntryChanged.Trigger(nullptr, pSection->GetChild(static_cast<int>(i)));
        dEvents = qbench::tMs(t0);
        t0 = std::chrono::steady_clock::now();
        std::vector<tcReferences*> apRefs;
        for (unsigned i = 0; i < pSection->GetNumChildren() && i < nNodes; ++i)
            LemmaFindReferrers(static_cast<tcEntry*>(pSection->GetChild(static_cast<int>(i))), apRefs);
        dWalk = qbench::tMs(t0);
        g_nSink += static_cast<long>(apRefs.size());
    }
    std::printf("of which: %zu change events %.1f ms, the referrers of %zu entries (for their senses' references) "
                "%.1f ms\n",
                nNodes, dEvents, nNodes, dWalk);
    std::printf("baseline DeleteTreeFromDoc of %zu senses: %.1f ms\n", nNodes, dBase);
    std::printf("filter action 1 (delete) on %zu senses: %.1f ms, ratio %.2f   target ratio 2 and 2000 ms %s\n",
                nNodes, dAction, dBase > 0 ? dAction / dBase : 0.0,
                dAction <= 2 * dBase && dAction < 2000.0 ? "met" : "MISSED");
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!qbench::tStartProgram("bench_app_f3search", argc, argv))
        return 0;
    vkLogInit(L"/dev/null");
    tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int) { return wxYES; });
    std::printf("hardware threads: %u (the search runs on the GUI thread)\n", std::thread::hardware_concurrency());

    BenchDeleteAction();
    if (argc > 1 && std::string(argv[1]) == "--delete-only")
        return 0;

    const std::string sPath8 = "/tmp/bench_app_f3search_" + std::to_string(getpid()) + ".wqtbase";
    const std::wstring sPath(sPath8.begin(), sPath8.end());
    {
        tcDocument doc;
        qbench::BuildTermbase(doc, qbench::tsTermbaseOptions());
        tcDictionary* pDict = doc.GetDictionary();
        tcNode* pSection = pDict->GetSection(0);
        for (unsigned i = 0; i < pSection->GetNumChildren(); ++i)
        {
            tcEntry* pEntry = static_cast<tcEntry*>(pSection->GetChild(static_cast<int>(i)));
            pEntry->SetLemmaSign((std::wstring(pEntry->GetLemmaSign()) + L" zqxwv").c_str());
        }
        if (!qbench::SaveAndFreeTermbase(doc, sPath))
        {
            std::printf("bench_app_f3search: save failed\n");
            return 1;
        }
    }
    if (!g_pIORegistry->GetIOFlags(g_KelvoniFileGUID))
        tRegisterKelvoniFile(g_pIORegistry, nullptr);
    CFrameWindow* pFrame = new CFrameWindow("bench", wxPoint(0, 0), wxSize(1000, 700));
    pFrame->Show();
    std::wstring sName = sPath;
    pFrame->OpenDocument(sName, true, false);
    unlink(sPath8.c_str());
    tcDocument* pDoc = g_App.GetDoc();
    if (!pDoc || !pDoc->GetDictionary() || tGetNumWQWindows() == 0)
    {
        std::printf("bench_app_f3search: the document did not open\n");
        return 1;
    }
    for (int i = 0; i < 20; ++i)
        wxTheApp->Yield(true);
    tcNode* pSection = pDoc->GetDictionary()->GetSection(0);
    CSection* pWindow = pFrame->GetSectionWindow(pSection);
    if (!pWindow)
    {
        std::printf("bench_app_f3search: no section window\n");
        return 1;
    }
    // The search page is built when first shown, as F3 shows it.
    if (!pWindow->SearchPage())
    {
        std::printf("bench_app_f3search: the section window has no search page\n");
        return 1;
    }
    for (int i = 0; i < 5; ++i)
        wxTheApp->Yield(true);

    const long nEntries = static_cast<long>(pSection->GetNumChildren());
    std::printf("entries: %ld, all matching\n", nEntries);

    struct
    {
        const char* sName;
        const wchar_t* sText;
        bool bRegEx;
        double dTarget;
    } aRuns[] = {{"plain", L"zqxwv", false, 1000.0}, {"regular expression", L"zq.wv", true, 3000.0}};
    for (const auto& run : aRuns)
    {
        const double dBase = BareWalkMs(pSection, run.sText, run.bRegEx);
        pWindow->m_SearchContext.m_bUseRegEx = run.bRegEx;
        const double dSearch = qbench::tBestMs(3, [&] {
            pWindow->m_SearchContext.m_bUseRegEx = run.bRegEx;
            pWindow->DoSearch(run.sText, false);
        });
        const double dPage = qbench::tBestMs(3, [&] { pWindow->RefreshSearchResultsHTML(); });
        std::printf("baseline tSearch loop (%s): %.1f ms\n", run.sName, dBase);
        std::printf("DoSearch %s: %.1f ms for %u matches (with its results page of %.1f ms), ratio %.2f; "
                    "search alone %.1f ms, ratio %.2f   target ratio 1.2 and %.0f ms %s\n",
                    run.sName, dSearch, pWindow->m_SearchResults.m_nEntries, dPage,
                    dBase > 0 ? dSearch / dBase : 0.0, dSearch - dPage,
                    dBase > 0 ? (dSearch - dPage) / dBase : 0.0, run.dTarget,
                    (dSearch - dPage) <= 1.2 * dBase && dSearch < run.dTarget ? "met" : "MISSED");
        std::printf("results page at P = %u: %.1f ms   target 300 ms %s\n", tSectionSearchResultsPerPage(), dPage,
                    dPage < 300.0 ? "met" : "MISSED");
    }
    pFrame->TryCloseCurrentDocument();
    pFrame->Destroy();
    wxTheApp->Yield(true);
    vkLogDone();
    return 0;
}
