// Editing a style while the termbase is shown: the shared termbase of
// 100,000 entries with three section windows, the styles page open on the
// entry style, 20 keystrokes into its inner before-text box, each with the
// idle pass that follows it; against the bare style-change announcement
// with the same idle pass, measured in the same run. Target: the previews
// coalesce to one rebuild per idle, under 16 ms per keystroke (the median
// of rounds of both, repeated until it holds still).
#include "vkBenchGui.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "dtdeditor/DlgDTD_Styles.h"
#include "foundation/vkAppContext.h"
#include "model/vkEvent.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "options/vkFieldEditControl.h"
#include "section/Section.h"
#include "shell/KelvoniLexFrm.h"
#include "services/vkWindowList.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
constexpr int kKeys = 20;

template <class F> double Ms(F f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Runs the pending events and one idle pass, as the loop does after a key.
void Idle()
{
    wxEventLoopBase* pLoop = wxEventLoopBase::GetActive();
    if (pLoop)
        while (pLoop->Pending())
            pLoop->Dispatch();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

int g_nRebuilds = 0;
void CountRebuild(tcEvent*, void*, void*, void*) { ++g_nRebuilds; }
} // namespace

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    if (!qbench::tStartProgram("bench_app_styleedit", argc, argv))
        return 0;
    qbench::tQuietLog();
    struct tcRun : wxEventLoop
    {
    } loop;
    wxEventLoopBase::SetActive(&loop);

    tcDocument doc;
    qbench::BuildTermbase(doc);
    g_App.AppSetDoc(&doc);
    if (doc.GetNumStyleSets() == 0)
        doc.AddStyleSet(new tcStyles(L"Styles"));
    if (doc.GetStyleSet(0)->GetNumStyles() == 0)
        tCreateDefaultStyles(&doc, doc.GetStyleSet(0));
    doc.SetCurrentStyleSet(0);
    tcDictionary* pRoot = doc.GetDictionary();

    CFrameWindow* pFrame = new CFrameWindow("bench", wxDefaultPosition, wxSize(1000, 700));
    std::vector<CSection*> apWindows;
    for (tcLanguage* pSection : {pRoot->GetLanguage(0), pRoot->GetLanguage(1), pRoot->GetLanguage(0)})
    {
        CSection* p = new CSection(pFrame, wxID_ANY, &doc, pSection);
        tAddWQWindow(p);
        p->m_pSelectedEntry = pSection->GetEntry(static_cast<int>(apWindows.size()));
        apWindows.push_back(p);
    }

    wxFrame* pHost = new wxFrame(nullptr, wxID_ANY, "styles", wxDefaultPosition, wxSize(900, 600));
    CStyles* pPage = new CStyles(pHost);
    pPage->Init(&doc);
    pHost->Show();
    for (int i = 0; i < 20; ++i)
        Idle();
    // The entry style's row.
    for (size_t i = 0; i < pPage->m_aRows.size(); ++i)
        if (pPage->m_aRows[i].pElement && pPage->m_aRows[i].pElement->GetID() == 4 && !pPage->m_aRows[i].pAttribute)
        {
            const long nState = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
            pPage->m_pListStyles->SetItemState(static_cast<long>(i), nState, nState);
            break;
        }
    Idle();
    tcStyle* pStyle = pPage->GetStyle(pPage->m_nCurStyle);
    if (!pStyle)
    {
        qbench::Out("bench_app_styleedit: no entry style row; skipped\n");
        return 0;
    }
    Evt_StylesChanged.AddHandler(&g_nRebuilds, &CountRebuild);

    std::vector<double> aPage, aBare;
    int nPageEvents = 0;
    // Rounds of the page's keys and the bare keys taking turns, until the
    // median of the page's time holds still.
    const qbench::tsStableMedian page = qbench::tStableMedian(
        [&] {
            wxString sText;
            g_nRebuilds = 0;
            aPage.push_back(Ms([&] {
                for (int k = 0; k < kKeys; ++k)
                {
                    sText += static_cast<wchar_t>(L'a' + k);
                    pPage->m_pTextBeforeI->SetValue(sText);
                    Idle();
                }
            }));
            nPageEvents = g_nRebuilds;
            aBare.push_back(Ms([&] {
                for (int k = 0; k < kKeys; ++k)
                {
                    pStyle->sBeforeI.push_back(L'b');
                    tStyleChanged(&doc, pStyle, true);
                    Idle();
                }
            }));
            return aPage.back();
        },
        5, 15);
    const double dPage = page.dMedian, dBare = qbench::tMedianOf(aBare);
    const double dPerKey = dPage / kKeys;
    const double dRatio = dBare > 0 ? dPage / dBare : 0;
    qbench::Out("%-52s %9.2f ms   baseline %-34s %9.2f ms   ratio %5.2f   announcements per key %.1f   target "
                "< 16 ms per key (%s) %s\n",
                "20 keys into the styles page, 3 section windows", dPerKey, "bare tStyleChanged + idle, per key",
                dBare / kKeys, dRatio, nPageEvents / static_cast<double>(kKeys), page.Said().c_str(),
                dPerKey < 16.0 ? "met" : "MISSED");
    std::fflush(stdout);

    Evt_StylesChanged.RemoveHandler(&g_nRebuilds);
    delete pHost;
    // The frame closes its current document; this one lives on the stack.
    g_App.AppSetDoc(nullptr);
    for (CSection* p : apWindows)
    {
        tRemoveWQWindow(p);
        delete p;
    }
    delete pFrame;
    Idle();
    wxEventLoopBase::SetActive(nullptr);
    doc.DeleteDoc();
    wxEntryCleanup();
    return 0;
}
